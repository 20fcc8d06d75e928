#pragma once
// Where the embedded database engine finds its ICU library.
//
// On its first attachment the engine looks for ICU by trying about a hundred version names
// (libicuuc.so.52, then 4.19 down to 7.3, each in three spellings) with a bare file name, so
// that every miss walks the whole library search path and maps and unmaps the loader's cache.
// That search costs a fifth of the program's start. The program already holds the ICU that
// Qt links; the engine's lookups of ICU libraries are answered in that library's folder, by
// the full path: a version that folder lacks is missed at once, the one present is found.
//
// Only the engine's own lookups are answered so (EngineIcuLookup.cpp): its library is loaded
// before the first attachment and its reference to dlopen is pointed at one that rewrites those
// names. The program does not interpose dlopen: every other library's lookups are the C
// library's, made on behalf of the library that asks (its RUNPATH and $ORIGIN apply).

#include <string>
#include <string_view>

namespace plat::db {

// The full path under which a library name the engine asks for is looked up, or an empty text
// to look it up as asked: only the bare names of ICU's common and i18n libraries
// ("libicuuc.so.<version>", "libicui18n.so.<version>", the version digits and "_") are
// rewritten, and only when icuFolder is known.
std::string engineIcuLibraryPath(std::string_view name, std::string_view icuFolder);

// The folder of the ICU common library loaded in this process (found once), or an empty text
// when none is loaded or LD_LIBRARY_PATH is set (the search path then chooses, as the engine
// expects).
const std::string &loadedIcuFolder();

// Before an attachment of the embedded engine (the first in the process does the work, later
// calls return at once): loads the engine's library and answers its ICU lookups in the folder
// above. Without a known folder, or where this cannot be done, the engine searches as it
// always does.
void prepareEngineIcuLookup();
// Whether the engine's lookups are answered so (tests).
bool engineIcuLookupPrepared();

// How many lookups were answered in that folder (tests).
int engineIcuLookupsRedirected();
void countEngineIcuLookupRedirected();

} // namespace plat::db
