// The embedded engine's lookups of ICU libraries, answered in the folder of the ICU this
// process already holds (platform/db/EngineIcu.h). The engine's library is loaded before its
// first attachment and its own reference to dlopen is pointed at engineDlopen below: nothing
// else in the process is touched, and every other library's dlopen stays the C library's,
// made on behalf of its real caller (whose RUNPATH, $ORIGIN included, applies).

#include "platform/db/EngineIcu.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <firebird/Interface.h>
#include <link.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace plat::db {

namespace {

// What the engine calls for dlopen. Its ICU names become full paths (found at once, or missed
// at once); everything else it opens by a full path of its configuration (plugins, character
// sets, UDF libraries), which is opened the same whoever asks.
void *engineDlopen(const char *file, int mode)
{
    if (file) {
        const std::string path = engineIcuLibraryPath(file, loadedIcuFolder());
        if (!path.empty()) {
            countEngineIcuLookupRedirected();
            return dlopen(path.c_str(), mode);
        }
    }
    return dlopen(file, mode);
}

#if defined(__x86_64__)
constexpr unsigned kJumpSlot = R_X86_64_JUMP_SLOT;
constexpr unsigned kGlobalData = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
constexpr unsigned kJumpSlot = R_AARCH64_JUMP_SLOT;
constexpr unsigned kGlobalData = R_AARCH64_GLOB_DAT;
#endif

#if defined(__x86_64__) || defined(__aarch64__)

// The program headers of the object loaded at base that say how its pages are protected.
std::vector<SegmentHeader> segmentsOf(ElfW(Addr) base)
{
    struct Search {
        ElfW(Addr) base;
        std::vector<SegmentHeader> found;
    } search{base, {}};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            if (info->dlpi_addr != s->base)
                return 0;
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr) &ph = info->dlpi_phdr[i];
                if (ph.p_type == PT_LOAD || ph.p_type == PT_GNU_RELRO)
                    s->found.push_back({ph.p_type, ph.p_flags, ph.p_vaddr, ph.p_vaddr + ph.p_memsz});
            }
            return 1;
        },
        &search);
    return search.found;
}

// Writes target into the slot (a word of the object's global offset table). A page the loader
// left without write access (relocated data made read-only) is writable for the moment and
// gets exactly its protection back: a page that holds the end of that range and writable data
// after it stays writable.
bool writeSlot(ElfW(Addr) base, ElfW(Addr) slot, const void *target, const std::vector<SegmentHeader> &segments)
{
    const auto pageSize = ElfW(Addr)(sysconf(_SC_PAGESIZE));
    const std::optional<int> protection = loadedPageProtection(segments, slot - base, pageSize);
    if (!protection)
        return false;
    void *page = reinterpret_cast<void *>(slot & ~(pageSize - 1));
    const bool lift = !(*protection & PROT_WRITE);
    if (lift && mprotect(page, pageSize, *protection | PROT_WRITE) != 0)
        return false;
    std::memcpy(reinterpret_cast<void *>(slot), &target, sizeof target);
    if (lift)
        mprotect(page, pageSize, *protection);
    return true;
}

#endif

std::atomic<bool> &prepared()
{
    static std::atomic<bool> done{false};
    return done;
}

} // namespace

#if defined(__x86_64__) || defined(__aarch64__)

int redirectReferencesOf(void *handle, const char *symbol, const void *target)
{
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return 0;
    const ElfW(Addr) base = map->l_addr;
    // The loader has made most addresses of the dynamic section absolute; where it has not,
    // they are offsets from the object's base.
    const auto at = [base](ElfW(Addr) a) { return a < base ? a + base : a; };
    const ElfW(Sym) *symbols = nullptr;
    const char *names = nullptr;
    const ElfW(Rela) *plt = nullptr;
    size_t pltSize = 0;
    const ElfW(Rela) *rela = nullptr;
    size_t relaSize = 0;
    for (const ElfW(Dyn) *d = map->l_ld; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym) *>(at(d->d_un.d_ptr)); break;
        case DT_STRTAB: names = reinterpret_cast<const char *>(at(d->d_un.d_ptr)); break;
        case DT_JMPREL: plt = reinterpret_cast<const ElfW(Rela) *>(at(d->d_un.d_ptr)); break;
        case DT_PLTRELSZ: pltSize = d->d_un.d_val; break;
        case DT_RELA: rela = reinterpret_cast<const ElfW(Rela) *>(at(d->d_un.d_ptr)); break;
        case DT_RELASZ: relaSize = d->d_un.d_val; break;
        default: break;
        }
    }
    if (!symbols || !names)
        return 0;
    const std::vector<SegmentHeader> segments = segmentsOf(base);
    int redirected = 0;
    for (const auto &[table, bytes] : {std::pair{plt, pltSize}, std::pair{rela, relaSize}}) {
        for (size_t i = 0; table && i < bytes / sizeof(ElfW(Rela)); ++i) {
            const ElfW(Rela) &r = table[i];
            const auto type = unsigned(ELF64_R_TYPE(r.r_info));
            if (type != kJumpSlot && type != kGlobalData)
                continue;
            if (std::strcmp(names + symbols[ELF64_R_SYM(r.r_info)].st_name, symbol) != 0)
                continue;
            redirected += writeSlot(base, base + r.r_offset, target, segments);
        }
    }
    return redirected;
}

#else

int redirectReferencesOf(void *, const char *, const void *)
{
    return 0; // the object calls what the loader bound
}

#endif

int redirectDlopenOf(void *handle, void *(*target)(const char *, int))
{
    return redirectReferencesOf(handle, "dlopen", reinterpret_cast<const void *>(target));
}

void *engineLibrary()
{
    static void *const engine = [] () -> void * {
        Firebird::IConfigManager *config = Firebird::fb_get_master_interface()->getConfigManager();
        const char *plugins = config ? config->getDirectory(Firebird::IConfigManager::DIR_PLUGINS) : nullptr;
        if (!plugins)
            return nullptr;
        // The library the client library loads for the engine at the first attachment: loaded
        // now, and kept for the life of the process.
        return dlopen((std::string(plugins) + "/libEngine12.so").c_str(), RTLD_LAZY);
    }();
    return engine;
}

void prepareEngineIcuLookup()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (loadedIcuFolder().empty())
            return;
        if (void *engine = engineLibrary())
            prepared() = redirectDlopenOf(engine, &engineDlopen) > 0;
    });
}

bool engineIcuLookupPrepared()
{
    return prepared();
}

} // namespace plat::db
