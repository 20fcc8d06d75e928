// Preloaded (LD_PRELOAD) into the Firebird tools the test programs start (gbak, gfix, isql, the
// server: support/ChildProcesses.cpp), so that their engine spends what the program's engine
// spends, no more:
//  - its lookups of ICU are answered by the full path in the folder Q7_ICU_FOLDER names, as the
//    program answers its own engine's (EngineIcu.h). Each tool's engine looks for ICU by trying
//    about a hundred version names with a bare file name; every miss walks the library search
//    path and maps and unmaps the loader's cache. Every other name goes to the C library as
//    asked; unset, every name does.
//  - its released memory is kept for its reuse, as the program keeps its own engine's
//    (EngineMemory.h): the server's engine gives back extents of every attachment, statement
//    and transaction.
// In a process of several threads each unmapping flushes the address translations of every
// processor it ran on: most of a short tool's time, and a fifth of the server's.

#include "platform/db/EngineIcu.h"
#include "platform/db/EngineMemory.h"

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <sys/mman.h>

#define Q7_EXPORT extern "C" __attribute__((visibility("default")))

Q7_EXPORT void *dlopen(const char *file, int mode) noexcept
{
    using Open = void *(*)(const char *, int);
    static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    static const std::string folder = [] {
        const char *f = std::getenv("Q7_ICU_FOLDER");
        return std::string(f ? f : "");
    }();
    if (file) {
        const std::string path = plat::db::engineIcuLibraryPath(file, folder);
        if (!path.empty())
            return real(path.c_str(), mode);
    }
    return real(file, mode);
}

Q7_EXPORT void *mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset) noexcept
{
    return plat::db::mapForEngine(addr, length, prot, flags, fd, long(offset));
}

Q7_EXPORT void *mmap64(void *addr, size_t length, int prot, int flags, int fd, off64_t offset) noexcept
{
    return plat::db::mapForEngine(addr, length, prot, flags, fd, long(offset));
}

Q7_EXPORT int munmap(void *addr, size_t length) noexcept
{
    return plat::db::unmapForEngine(addr, length);
}
