// The database engine's memory pools take their memory from the system in extents of 64 KiB
// (and a little more) and give each back as soon as the pool that held it goes, keeping very
// few for reuse. A test program makes and frees thousands of pools (every attachment,
// transaction and statement has its own), and on a virtual machine every unmapping is a
// flush of the address translation caches of every processor that ran the process, through
// the hypervisor: a quarter of the whole test suite's processor time went there.
//
// Every test program keeps the engine's anonymous mappings when the engine gives them back and
// hands them out again, zeroed, for its next request of the same size: the mapping the engine
// gets is one the system could have given it. Only the engine's requests and the client
// library's are kept (the caller's address tells), so no other code of the process ever meets
// a mapping used before. A process keeps at most kMostKept bytes this way; the rest goes back
// to the system as before.
//
// What this hides: a use of engine memory after the engine gave it back. The system would have
// unmapped it, and the access would crash the program a practitioner runs; here the memory is
// still mapped, kept or handed out again, so a read finds the old data or, once handed out
// (zeroed), zeros or its next user's data, and a write lands unnoticed. Q7_KEEP_ENGINE_MEMORY=0
// in a test program's environment sends every mapping and unmapping straight to the system
// (docs/developing.md, "Tests"). The kill tests' program, which runs the program's code as a
// desk runs it, is built without this file.

#include "tests/support/ReusedMappings.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <link.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr size_t kLargestKept = size_t(4) << 20;
constexpr size_t kMostKept = size_t(128) << 20;

struct Kept {
    std::mutex lock;
    std::map<char *, size_t> handedOut;                        // start -> length (page multiple)
    std::unordered_map<size_t, std::vector<void *>> free;      // length -> mappings given back
    size_t freeBytes = 0;
    size_t handedOutAgain = 0;
};

Kept &kept()
{
    static Kept *k = new Kept; // never destroyed: the engine unmaps from its threads until the end
    return *k;
}

// Whether the engine's released memory is kept: not with Q7_KEEP_ENGINE_MEMORY=0. Read once, at
// the process's first mapping or unmapping through this file, and never changed after.
bool keeping()
{
    static const bool keep = [] {
        const char *value = std::getenv("Q7_KEEP_ENGINE_MEMORY");
        return value == nullptr || std::strcmp(value, "0") != 0;
    }();
    return keep;
}

// A mapping's length as the system keeps it: whole pages.
size_t wholePages(size_t length)
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (length + page - 1) / page * page;
}

void *systemMap(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    return reinterpret_cast<void *>(syscall(SYS_mmap, addr, length, prot, flags, fd, offset));
}

int systemUnmap(void *addr, size_t length)
{
    return int(syscall(SYS_munmap, addr, length));
}

// Whether the code at address belongs to the database engine or its client library. The
// loaded objects are walked under the loader's list lock only (dladdr would take the lock
// the loader holds while it runs a library's constructors and destructors).
bool fromTheEngine(const void *address)
{
    struct Search {
        ElfW(Addr) address;
        bool engine;
    } search{reinterpret_cast<ElfW(Addr)>(address), false};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr) &h = info->dlpi_phdr[i];
                const ElfW(Addr) start = info->dlpi_addr + h.p_vaddr;
                if (h.p_type == PT_LOAD && s->address >= start && s->address < start + h.p_memsz) {
                    const char *name = info->dlpi_name ? info->dlpi_name : "";
                    s->engine = std::strstr(name, "libEngine12") != nullptr || std::strstr(name, "libfbclient") != nullptr;
                    return 1;
                }
            }
            return 0;
        },
        &search);
    return search.engine;
}

void *map(void *addr, size_t length, int prot, int flags, int fd, off_t offset, const void *caller)
{
    const bool keepable = keeping() && addr == nullptr && prot == (PROT_READ | PROT_WRITE) &&
                          flags == (MAP_PRIVATE | MAP_ANONYMOUS) && fd == -1 && offset == 0 && length > 0 &&
                          length <= kLargestKept && fromTheEngine(caller);
    if (!keepable)
        return systemMap(addr, length, prot, flags, fd, offset);
    const size_t size = wholePages(length);
    Kept &k = kept();
    {
        std::lock_guard<std::mutex> guard(k.lock);
        auto it = k.free.find(size);
        if (it != k.free.end() && !it->second.empty()) {
            void *p = it->second.back();
            it->second.pop_back();
            k.freeBytes -= size;
            ++k.handedOutAgain;
            k.handedOut.emplace(static_cast<char *>(p), size);
            std::memset(p, 0, size);
            return p;
        }
    }
    void *p = systemMap(nullptr, size, prot, flags, fd, offset);
    if (p != MAP_FAILED) {
        std::lock_guard<std::mutex> guard(k.lock);
        k.handedOut.emplace(static_cast<char *>(p), size);
    }
    return p;
}

} // namespace

namespace q7test {

bool keepingEngineMemory()
{
    return keeping();
}

std::size_t mappingsHandedOutAgain()
{
    Kept &k = kept();
    std::lock_guard<std::mutex> guard(k.lock);
    return k.handedOutAgain;
}

void *mapAsIfFrom(const void *caller, std::size_t length)
{
    return map(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0, caller);
}

} // namespace q7test

extern "C" {

void *mmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset) noexcept
{
    return map(addr, length, prot, flags, fd, offset, __builtin_return_address(0));
}

void *mmap64(void *addr, size_t length, int prot, int flags, int fd, off64_t offset) noexcept
{
    return map(addr, length, prot, flags, fd, off_t(offset), __builtin_return_address(0));
}

int munmap(void *addr, size_t length) noexcept
{
    if (!keeping())
        return systemUnmap(addr, length);
    Kept &k = kept();
    char *const start = static_cast<char *>(addr);
    const size_t size = wholePages(length);
    {
        std::lock_guard<std::mutex> guard(k.lock);
        if (!k.handedOut.empty() && size > 0) {
            auto exact = k.handedOut.find(start);
            if (exact != k.handedOut.end() && exact->second == size && k.freeBytes + size <= kMostKept) {
                k.handedOut.erase(exact);
                k.free[size].push_back(addr);
                k.freeBytes += size;
                return 0;
            }
            // Any other unmapping that meets a mapping handed out ends its keeping.
            auto it = k.handedOut.upper_bound(start);
            if (it != k.handedOut.begin())
                --it;
            while (it != k.handedOut.end() && it->first < start + size) {
                if (it->first + it->second > start)
                    it = k.handedOut.erase(it);
                else
                    ++it;
            }
        }
    }
    return systemUnmap(addr, length);
}

} // extern "C"
