// A library with RUNPATH $ORIGIN that opens its sibling by a bare name, as a device library
// loads a helper that lies beside it.

#include <dlfcn.h>

extern "C" __attribute__((visibility("default"))) int q7_origin_open_sibling()
{
    void *sibling = dlopen("libq7_origin_sibling.so", RTLD_NOW | RTLD_LOCAL);
    if (!sibling)
        return -1;
    using Answer = int (*)();
    const auto answer = reinterpret_cast<Answer>(dlsym(sibling, "q7_origin_sibling_answer"));
    const int result = answer ? answer() : -2;
    dlclose(sibling);
    return result;
}
