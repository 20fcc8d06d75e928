#pragma once
// Keeps the client list of the working database in step with the shared client database
// (SharedBaseDir/Commora.fdb, table TABLE1) through the data module Data (core/Data.h).
//
// The shared side is the master of the list: a full pull brings new and changed clients in
// and deletes local clients that the shared table lacks; a push writes one client (or its
// deletion) to the shared table. Three rules keep a client from being lost:
//  - when the shared file was just copied from its template (it was missing), or TABLE1 is
//    empty, the two lists are merged instead: every local client is written to TABLE1 (the
//    local values win), clients only in TABLE1 come into CLIENTS, and nothing is deleted;
//    a copy made by a call that then fails is removed again, so the next call merges too;
//  - a push that cannot be made (no shared file, an error) leaves the client's code in the
//    pending list beside the working database (PendingPushesPath); every synchronisation
//    pushes the pending codes first, before a pull, and a pull that cannot push them does
//    nothing at all;
//  - codes are compared without leading and trailing blanks on both sides.
// All work of one call runs in one transaction per database: an error rolls both back and
// is logged as "ERROR DURING SYNCHR. " + the message; both connections are committed and
// closed when a call ends, so nothing stays attached between calls.

#include <QString>
#include <QStringList>

// localPath: the working database file (DataDir + "/BASE.fdb"); tableName: "CLIENTS";
// clientCode: empty or "0" pulls the whole shared list, any other code pushes that client
// (or its deletion) to the shared table. Errors are logged; nothing is thrown.
void SynchronizeTable(const QString &localPath, const QString &tableName, const QString &clientCode);

// True when TABLE1 holds the client code (compared without surrounding blanks). Uses the
// shared database the last synchronisation connected, else the one in SharedBaseDir; false
// when there is no shared database file at all. Database errors are thrown
// (plat::db::Error) to the caller.
bool IsInGeneralTable(const QString &code);

// Provides folder + "/Commora.fdb": true when it exists or was copied there now (then
// *copied is set) from the installed shared database (SystemSharedBaseSource) or, without
// one, from the template beside the program (defCommoraDB/Commora.fdb). Creates the folder.
bool EnsureGeneralBaseFile(const QString &folder, bool *copied = nullptr);

// The shared client database installed for every user of the computer, the first source of
// a missing Commora.fdb: "/opt/Commora Base/Commora.fdb". Tests point it elsewhere.
QString SystemSharedBaseSource();
void SetSystemSharedBaseSource(const QString &path);

// The list of codes whose push is still owed to the shared database: a text file beside the
// working database (one code per line, UTF-8), absent when nothing is owed.
QString PendingPushesPath(const QString &localPath);
QStringList PendingPushes(const QString &localPath);

// The connection prefix in effect (ConnectionPrefix of the main window, or Options.ini
// [settings] ConnectionPrefix before there is one).
QString CurrentConnectionPrefix();
