// The keeping of the embedded engine's released memory (EngineMemory.h), without Qt: the
// program points its engine's references at it (EngineMemory.cpp), and the test programs
// preload it into the database tools they start (tests/support/FirebirdToolShim.cpp).

#include "platform/db/EngineMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat::db {

namespace {

// Mappings larger than this are never kept, so one large release cannot use up most of the limit.
constexpr std::size_t kLargestKept = std::size_t(4) << 20;

// Every field is read and written only under lock. A keepable mapping is recorded in handedOut
// while the engine holds it and moves to free when it is given back whole, so it is never in both
// at once. freeBytes is the sum of the lengths in free.
struct Keeping {
    std::mutex lock;
    std::map<char *, std::size_t> handedOut;                        // start -> length (whole pages)
    std::unordered_map<std::size_t, std::vector<void *>> free;      // length -> mappings given back
    std::size_t freeBytes = 0;
    std::size_t handedOutAgain = 0;
    std::size_t most = std::size_t(32) << 20;
    bool givenBackWhenIdle = true;
    void (*notice)() = nullptr; // after a keeping, where kept memory is given back when idle
};

Keeping &keeping()
{
    static Keeping *k = new Keeping; // never destroyed: the engine unmaps from its threads until the end
    return *k;
}

// Whether the environment forbids keeping: read once, and never changed after.
bool forbidden()
{
    return !engineMemoryMayBeKept();
}

// Rounds up to whole pages: with 4096-byte pages, 65600 becomes 69632 (17 pages), the size the
// kernel maps anyway.
std::size_t wholePages(std::size_t length)
{
    static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    return (length + page - 1) / page * page;
}

// Goes to the kernel by syscall rather than through the C library's mmap symbol, so an mmap that a
// preloaded copy of this code stands behind is never reached again from here. A failure returns
// -1, which is MAP_FAILED.
void *systemMap(void *addr, std::size_t length, int prot, int flags, int fd, long offset)
{
    return reinterpret_cast<void *>(syscall(SYS_mmap, addr, length, prot, flags, fd, offset));
}

int systemUnmap(void *addr, std::size_t length)
{
    return int(syscall(SYS_munmap, addr, length));
}

// Gives the kept mappings back, the ones that lie side by side in one unmapping.
void unmapAll(std::vector<std::pair<char *, std::size_t>> mappings)
{
    // Sorting by start puts neighbours side by side: mappings at A and A + 64 KiB are given back
    // in one 128 KiB unmapping, one flush instead of two.
    std::sort(mappings.begin(), mappings.end());
    for (std::size_t i = 0; i < mappings.size();) {
        char *const start = mappings[i].first;
        char *end = start + mappings[i].second;
        std::size_t j = i + 1;
        for (; j < mappings.size() && mappings[j].first == end; ++j)
            end += mappings[j].second;
        systemUnmap(start, std::size_t(end - start));
        i = j;
    }
}

} // namespace

bool engineMemoryMayBeKept()
{
    static const bool may = [] {
        const char *value = std::getenv("Q7_KEEP_ENGINE_MEMORY");
        // Unset, or any value other than exactly "0", allows keeping.
        return value == nullptr || std::strcmp(value, "0") != 0;
    }();
    return may;
}

void setEngineMemoryKeptNotice(void (*notice)())
{
    Keeping &k = keeping();
    std::lock_guard guard(k.lock);
    k.notice = notice;
}

void setEngineMemoryKept(std::size_t mostBytes, bool givenBackWhenIdle)
{
    Keeping &k = keeping();
    std::lock_guard guard(k.lock);
    k.most = mostBytes;
    k.givenBackWhenIdle = givenBackWhenIdle;
}

void engineMemoryIdle()
{
    // The flag is read under the lock and the giving back runs after it is released, since
    // giveBackKeptEngineMemory takes the same non-recursive mutex.
    bool giveBack = false;
    {
        Keeping &k = keeping();
        std::lock_guard guard(k.lock);
        giveBack = k.givenBackWhenIdle;
    }
    if (giveBack)
        giveBackKeptEngineMemory();
}

void giveBackKeptEngineMemory()
{
    std::vector<std::pair<char *, std::size_t>> mappings;
    {
        Keeping &k = keeping();
        std::lock_guard guard(k.lock);
        // The list is taken under the lock and unmapped after it, so engine threads mapping
        // meanwhile never wait on system calls.
        for (auto &[size, list] : k.free) {
            for (void *p : list)
                mappings.emplace_back(static_cast<char *>(p), size);
        }
        k.free.clear();
        k.freeBytes = 0;
    }
    unmapAll(std::move(mappings));
}

void *mapForEngine(void *addr, std::size_t length, int prot, int flags, int fd, long offset)
{
    // Only a private anonymous read-write request with no address hint, between 1 byte and 4 MiB,
    // is recorded; every other request goes to the system exactly as asked.
    const bool keepable = !forbidden() && addr == nullptr && prot == (PROT_READ | PROT_WRITE) &&
                          flags == (MAP_PRIVATE | MAP_ANONYMOUS) && fd == -1 && offset == 0 && length > 0 &&
                          length <= kLargestKept;
    if (!keepable)
        return systemMap(addr, length, prot, flags, fd, offset);
    const std::size_t size = wholePages(length);
    Keeping &k = keeping();
    {
        std::lock_guard guard(k.lock);
        // Free lists are keyed by the rounded size, so a request of 65600 bytes can reuse any
        // given-back mapping that rounds to 69632.
        auto it = k.free.find(size);
        if (it != k.free.end() && !it->second.empty()) {
            void *p = it->second.back();
            it->second.pop_back();
            k.freeBytes -= size;
            ++k.handedOutAgain;
            k.handedOut.insert_or_assign(static_cast<char *>(p), size);
            // Zeroed to match what a fresh anonymous mapping from the system contains.
            std::memset(p, 0, size);
            return p;
        }
    }
    void *p = systemMap(nullptr, size, prot, flags, fd, offset);
    if (p != MAP_FAILED) {
        std::lock_guard guard(k.lock);
        k.handedOut.insert_or_assign(static_cast<char *>(p), size);
    }
    return p;
}

int unmapForEngine(void *addr, std::size_t length)
{
    Keeping &k = keeping();
    char *const start = static_cast<char *>(addr);
    const std::size_t size = wholePages(length);
    bool kept = false;
    void (*notice)() = nullptr;
    {
        std::lock_guard guard(k.lock);
        // With nothing handed out, or a zero length, the request goes straight to the system.
        if (!k.handedOut.empty() && size > 0) {
            auto exact = k.handedOut.find(start);
            // Kept only for the exact start and whole length and within the limit: with most at 32
            // MiB and 32 MiB - 64 KiB kept, a 64 KiB mapping is kept, while a 128 KiB one goes to
            // the system and its record is dropped below.
            if (exact != k.handedOut.end() && exact->second == size && k.freeBytes + size <= k.most) {
                k.handedOut.erase(exact);
                k.free[size].push_back(addr);
                k.freeBytes += size;
                kept = true;
                if (k.givenBackWhenIdle)
                    notice = k.notice;
            } else {
                // Any other unmapping that meets a mapping handed out ends its keeping.
                auto it = k.handedOut.upper_bound(start);
                // Steps back to the record that starts before start, which may still reach into
                // the unmapped range; each overlapping record is erased so a partly unmapped
                // mapping never reaches a free list.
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
    }
    if (!kept)
        return systemUnmap(addr, length);
    // Called after the lock is released, so the notice may call functions here that take it.
    if (notice)
        notice();
    return 0;
}

std::size_t engineMappingsHandedOutAgain()
{
    Keeping &k = keeping();
    std::lock_guard guard(k.lock);
    return k.handedOutAgain;
}

std::size_t engineMemoryKeptNow()
{
    Keeping &k = keeping();
    std::lock_guard guard(k.lock);
    return k.freeBytes;
}

} // namespace plat::db
