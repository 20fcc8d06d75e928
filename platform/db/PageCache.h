#pragma once
// The page cache the embedded engine gives a database file this process opens.
//
// How the engine (Firebird 3, the embedded engine's "Super" mode) keeps it, as measured here:
// the cache belongs to the open database, not to an attachment. Every attachment of the
// process to the same file shares it; its size is fixed by the attachment that opens the file
// (that attachment's DefaultDbCachePages, else the engine's default of 2048 pages: 16 MB of
// 8 KB pages), and an attachment made while the file is open does not change it (its
// isc_dpb_num_buffers is not taken: MON$PAGE_BUFFERS stays where the first one set it). The
// cache's memory is freed only when the last attachment closes the file. A buffer is touched
// when a page is first read into it, and a scan of more pages than the cache holds touches
// every buffer before any is used again: the resident memory of the cache grows to its whole
// size with the first such scan, and stays while the file is open.
//
// So a scan made on an attachment of its own (the start-up's check of the client rows)
// fills the cache of the working database as much as one made on the program's connection,
// and the memory stays for the whole run: the only size that holds for the idle program is
// the one the working database is opened with.
//
// A small cache costs little where pages are read (a page not in it is read again from the
// system's file cache, which holds the file anyway), but much where many pages are written in
// one transaction: each dirty page pushed out is written, and with forced writes waited for.
// The first comparison of an older database (every card given its record) took ten times as
// long with 128 pages as with 2048. Such a start is told by a statement (keepWhile) the
// warm-up's attachment asks as soon as it has opened the file: when it answers 0 or fails, the
// file is closed and opened again with the cache for every file, for the rest of the run.

#include <QByteArray>
#include <QString>

namespace plat::db {

// The cache the program's warm-up gives the working and the shared client database
// (core/Form1.cpp): 128 pages, 1 MB of 8 KB pages, against the engine's default of 2048.
inline constexpr int kSmallPageCache = 128;

// The cache (pages) file is given when this process opens it on the embedded road from now on
// (the attachment that opens it passes it; a file already open keeps its cache), in place of
// the engine's default or the one Q7_DB_CACHE_PAGES sets for every file (FbInternal.h).
// keepWhile, when given: a statement answering one number. Then only the engine's warm-up
// (EngineWarmUp.h) opens the file with that cache and asks the statement right after; 0 or an
// error drops the file's own cache and opens the file again. Any other connection that opens
// the file (the warm-up off, or the file replaced since) opens it with the cache for every file.
void setPageCache(const QString &file, int pages, const QByteArray &keepWhile = {});

} // namespace plat::db
