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

#include <cstdint>
#include <optional>
#include <span>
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

// Points the references to dlopen of the object loaded as handle (dlopen's answer) at target:
// the slots the loader filled for it are written, a page that is not writable lifted to
// writable for the moment and given back exactly the protection it had. Answers how many
// references it pointed (none where this cannot be done).
int redirectDlopenOf(void *handle, void *(*target)(const char *, int));
// The same for the references of that object to any function named symbol.
int redirectReferencesOf(void *handle, const char *symbol, const void *target);

// The embedded engine's library, loaded on the first call and kept for the life of the process
// (the one the client library loads for the engine's first attachment); null where it cannot
// be loaded.
void *engineLibrary();

// A program header of a loaded object, as much of it as says how the loader protects its
// pages: a loadable segment (PT_LOAD, its flags PF_R, PF_W, PF_X) or the range that is made
// read-only after relocation (PT_GNU_RELRO). Addresses as the headers give them.
struct SegmentHeader {
    unsigned type = 0;
    unsigned flags = 0;
    std::uintptr_t begin = 0; // p_vaddr
    std::uintptr_t end = 0;   // p_vaddr + p_memsz
};

// The protection (PROT_READ, PROT_WRITE, PROT_EXEC) that the loader leaves on the page of
// pageSize bytes that holds address, once the object is relocated: each loadable segment is
// mapped over whole pages in order, so that the last one reaching into the page gives it its
// protection; then the pages from the one the read-only range begins in up to, not including,
// the one it ends in lose PROT_WRITE. The page it ends in keeps its segment's protection: where
// pages are larger than the range's alignment, the writable data after the range lies there.
// Empty when no loadable segment reaches into the page.
std::optional<int> loadedPageProtection(std::span<const SegmentHeader> headers, std::uintptr_t address,
                                        std::uintptr_t pageSize);

// How many lookups were answered in that folder (tests).
int engineIcuLookupsRedirected();
void countEngineIcuLookupRedirected();

} // namespace plat::db
