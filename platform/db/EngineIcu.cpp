/*
 * Holds the parts of the engine's ICU redirect that need no loader changes: which library names
 * are rewritten to a full path, where the loaded ICU common library lives, and which protection
 * the loader leaves on a page. It also counts redirected lookups. loadedIcuFolder works out its
 * answer once and reuses it for every later call.
 */
#include "platform/db/EngineIcu.h"

#include <atomic>
#include <cstdlib>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>

namespace plat::db {

namespace {

std::atomic<int> redirected{0};

constexpr std::string_view kCommonStem = "libicuuc.so.";
constexpr std::string_view kI18nStem = "libicui18n.so.";

// Accepts digits and underscores only, with no underscore at either end: "74" and "4_2" pass,
// while "", "_74" and "74_" fail.
bool isVersion(std::string_view v)
{
    if (v.empty() || v.front() == '_' || v.back() == '_')
        return false;
    for (char c : v) {
        if (!(c >= '0' && c <= '9') && c != '_')
            return false;
    }
    return true;
}

} // namespace

std::string engineIcuLibraryPath(std::string_view name, std::string_view icuFolder)
{
    if (icuFolder.empty())
        return {};
    for (std::string_view stem : {kCommonStem, kI18nStem}) {
        // The size check rejects a bare stem with no version. For example, "libicuuc.so.74" with
        // folder "/usr/lib" becomes "/usr/lib/libicuuc.so.74".
        if (name.size() > stem.size() && name.substr(0, stem.size()) == stem && isVersion(name.substr(stem.size()))) {
            std::string path(icuFolder);
            path += '/';
            path += name;
            return path;
        }
    }
    return {};
}

const std::string &loadedIcuFolder()
{
    static const std::string folder = [] {
        std::string found;
        const char *libraryPath = std::getenv("LD_LIBRARY_PATH");
        if (libraryPath && *libraryPath)
            return found;
        dl_iterate_phdr(
            [](dl_phdr_info *info, size_t, void *data) {
                const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
                const size_t slash = path.rfind('/');
                // Skips entries without a folder (no slash), and a file at the root, whose folder
                // would be empty.
                if (slash == std::string_view::npos || slash == 0)
                    return 0;
                if (path.substr(slash + 1, kCommonStem.size()) != kCommonStem)
                    return 0;
                *static_cast<std::string *>(data) = std::string(path.substr(0, slash));
                // Returning 1 stops dl_iterate_phdr at the first match.
                return 1;
            },
            &found);
        return found;
    }();
    return folder;
}

std::optional<int> loadedPageProtection(std::span<const SegmentHeader> headers, std::uintptr_t address,
                                        std::uintptr_t pageSize)
{
    // Masks to the page start, which needs pageSize to be a power of two: with 4096, 0x1234
    // becomes 0x1000.
    const auto down = [pageSize](std::uintptr_t a) { return a & ~(pageSize - 1); };
    const std::uintptr_t page = down(address);
    std::optional<int> protection;
    for (const SegmentHeader &h : headers) {
        // Each later matching segment overwrites the previous one, so the last segment reaching
        // into the page sets its protection.
        if (h.type == PT_LOAD && h.end > h.begin && down(h.begin) <= page && page < h.end)
            protection = ((h.flags & PF_R) ? PROT_READ : 0) | ((h.flags & PF_W) ? PROT_WRITE : 0) |
                         ((h.flags & PF_X) ? PROT_EXEC : 0);
    }
    for (const SegmentHeader &h : headers) {
        // With 4096-byte pages and RELRO 0x3e00..0x4100, page 0x3000 loses write access but page
        // 0x4000 keeps it.
        if (protection && h.type == PT_GNU_RELRO && down(h.begin) <= page && page < down(h.end))
            *protection &= ~PROT_WRITE;
    }
    return protection;
}

int engineIcuLookupsRedirected()
{
    return redirected.load();
}

void countEngineIcuLookupRedirected()
{
    ++redirected;
}

} // namespace plat::db
