// Preloaded (LD_PRELOAD) into the Firebird tools the test programs start (gbak, gfix, isql, the
// server: support/ChildProcesses.cpp): answers the engine's lookups of ICU by the full path in
// the folder Q7_ICU_FOLDER names, as the program answers its own engine's (EngineIcu.h).
//
// Each tool's engine looks for ICU by trying about a hundred version names with a bare file
// name; every miss walks the library search path and maps and unmaps the loader's cache, and
// in a process of several threads each unmapping flushes the address translations of every
// processor it ran on: most of a short tool's time. Every other name goes to the C library as
// asked. Unset, every name does.

#include "platform/db/EngineIcu.h"

#include <cstdlib>
#include <dlfcn.h>
#include <string>

extern "C" __attribute__((visibility("default"))) void *dlopen(const char *file, int mode) noexcept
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
