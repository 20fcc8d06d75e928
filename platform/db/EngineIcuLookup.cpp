// The program's dlopen: the embedded engine's lookups of ICU libraries are answered in the
// folder of the ICU this process already holds (platform/db/EngineIcu.h); every other call
// goes to the system's dlopen unchanged. Linked into the program itself, which exports the
// symbol, so that it comes before the C library's for every library the process loads.

#include "platform/db/EngineIcu.h"

#include <dlfcn.h>

extern "C" void *dlopen(const char *file, int mode)
{
    using Open = void *(*)(const char *, int);
    static const Open systemOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    if (file) {
        const std::string path = plat::db::engineIcuLibraryPath(file, plat::db::loadedIcuFolder());
        if (!path.empty()) {
            plat::db::countEngineIcuLookupRedirected();
            return systemOpen(path.c_str(), mode);
        }
    }
    return systemOpen(file, mode);
}
