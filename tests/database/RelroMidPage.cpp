// A library whose read-only-after-relocation range ends in the middle of the page that holds
// its writable data (RelroMidPage.ld), and that opens libraries through dlopen.

#include <dlfcn.h>

namespace {
int first, second;
} // namespace

extern "C" {

// Set by the loader, read-only afterwards: a few pages of it before the global offset table.
extern int *const q7_relocated[1200];
int *const q7_relocated[1200] = {&first, &second};

// Writable data after the read-only range, on the page where it ends.
int q7_counter = 1;

int q7_bump()
{
    return ++q7_counter;
}

void *q7_open(const char *file)
{
    return dlopen(file, RTLD_NOW | RTLD_LOCAL);
}
}
