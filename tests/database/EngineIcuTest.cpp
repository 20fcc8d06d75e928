// The embedded engine's ICU lookups: answered in the folder of the ICU the process holds, by
// the full path, while every other library is looked up as asked; the engine still finds its
// ICU (upper case of non-ASCII text) and its probes do reach the lookup. The program does not
// interpose dlopen: a library's own RUNPATH ($ORIGIN) still finds what lies beside it. The
// engine's slot of dlopen is written without changing the protection of any page: a page
// where the read-only-after-relocation range ends (the range aligned to less than a page, as
// with 64 KiB pages) keeps the writable data that follows. This program and its copy of the
// lookup are built without optimisation.

#include "platform/db/EngineIcu.h"
#include "tests/support/DbSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using plat::db::engineIcuLibraryPath;
using plat::db::loadedPageProtection;
using plat::db::SegmentHeader;

namespace {

// The protection of each page of a loaded object ("r-x" as in /proc/self/maps), by the page's
// distance from the object's base.
using Protections = std::map<std::uintptr_t, std::string>;

std::string letters(int protection)
{
    return std::string(protection & PROT_READ ? "r" : "-") + (protection & PROT_WRITE ? "w" : "-") +
           (protection & PROT_EXEC ? "x" : "-");
}

const std::uintptr_t kPageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));

std::uintptr_t pageOf(std::uintptr_t address)
{
    return address & ~(kPageSize - 1);
}

// An object loaded in this process: where, and its program headers.
struct Loaded {
    std::uintptr_t base = 0;
    std::vector<SegmentHeader> headers;

    // Its pages, from the first of its first segment to the last of its last.
    std::vector<std::uintptr_t> pages() const
    {
        std::vector<std::uintptr_t> all;
        std::uintptr_t begin = UINTPTR_MAX, end = 0;
        for (const SegmentHeader &h : headers) {
            if (h.type == PT_LOAD) {
                begin = std::min(begin, pageOf(base + h.begin));
                end = std::max(end, base + h.end);
            }
        }
        for (std::uintptr_t page = begin; page < end; page += kPageSize)
            all.push_back(page);
        return all;
    }

    SegmentHeader relro() const
    {
        for (const SegmentHeader &h : headers) {
            if (h.type == PT_GNU_RELRO)
                return h;
        }
        return {};
    }

    // What the loader leaves on each page, as loadedPageProtection computes it.
    Protections computed() const
    {
        Protections p;
        for (std::uintptr_t page : pages()) {
            if (const std::optional<int> protection = loadedPageProtection(headers, page - base, kPageSize))
                p[page - base] = letters(*protection);
        }
        return p;
    }

    // What each page of it has now, for the pages that computed() covers.
    Protections now() const
    {
        Protections p;
        std::ifstream maps("/proc/self/maps");
        std::string line;
        const Protections covered = computed();
        while (std::getline(maps, line)) {
            std::istringstream fields(line);
            std::uintptr_t begin = 0, end = 0;
            char dash = 0;
            std::string perms;
            fields >> std::hex >> begin >> dash >> end >> perms;
            for (const auto &entry : covered) {
                if (base + entry.first >= begin && base + entry.first < end)
                    p[entry.first] = perms.substr(0, 3);
            }
        }
        return p;
    }
};

Loaded loaded(void *handle)
{
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return {};
    Loaded object;
    object.base = map->l_addr;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *o = static_cast<Loaded *>(data);
            if (info->dlpi_addr != o->base)
                return 0;
            for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr) &ph = info->dlpi_phdr[i];
                o->headers.push_back({ph.p_type, ph.p_flags, ph.p_vaddr, ph.p_vaddr + ph.p_memsz});
            }
            return 1;
        },
        &object);
    return object;
}

// Stands in for dlopen in a library whose slot of dlopen has been pointed here.
std::vector<std::string> openedHere;
int answered;
void *openHere(const char *file, int)
{
    openedHere.emplace_back(file ? file : "");
    return &answered;
}

} // namespace

TEST(EngineIcu, OnlyBareIcuLibraryNamesAreAnsweredInTheIcuFolder)
{
    const std::string folder = "/usr/lib/x86_64-linux-gnu";
    const struct {
        const char *name;
        std::string expected;
    } cases[] = {
        {"libicuuc.so.72", folder + "/libicuuc.so.72"},
        {"libicuuc.so.5_2", folder + "/libicuuc.so.5_2"},
        {"libicui18n.so.419", folder + "/libicui18n.so.419"},
        {"libicuuc.so.", ""},
        {"libicuuc.so._5", ""},
        {"libicuuc.so.72.1", ""},
        {"libicuuc.so", ""},
        {"libicudata.so.72", ""},
        {"/opt/icu/libicuuc.so.72", ""},
        {"../libicuuc.so.72", ""},
        {"libfbintl.so", ""},
        {"libEngine12.so", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engineIcuLibraryPath(c.name, folder), c.expected);
    }
    EXPECT_EQ(engineIcuLibraryPath("libicuuc.so.72", ""), "") << "no ICU loaded: looked up as asked";
}

TEST(EngineIcu, TheFolderIsThatOfTheIcuThisProcessHolds)
{
    // Qt links ICU: the folder is known and holds the common library.
    const QString folder = QString::fromStdString(plat::db::loadedIcuFolder());
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(u'/'));
}

TEST(EngineIcu, TheEngineFindsItsIcuThroughTheLookup)
{
    q7test::TempDatabase db(q7test::TempDatabase::Empty);
    // Upper case of UTF-8 text is ICU's work in the engine.
    EXPECT_EQ(db.scalar(QStringLiteral("select upper(_utf8 'käse äöü') from rdb$database")).toString(),
              QStringLiteral("KÄSE ÄÖÜ"));
    EXPECT_TRUE(plat::db::engineIcuLookupPrepared());
    EXPECT_GT(plat::db::engineIcuLookupsRedirected(), 0) << "the engine's probes bypassed the lookup";
}

TEST(EngineIcu, ALibraryOpensWhatLiesBesideItThroughItsOwnRunpath)
{
    q7test::TempDatabase db(q7test::TempDatabase::Empty); // the engine running, its lookups answered
    ASSERT_TRUE(plat::db::engineIcuLookupPrepared());
    // In a folder no search path of this program names.
    QTemporaryDir folder;
    for (const char *name : {"libq7_origin_opener.so", "libq7_origin_sibling.so"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(Q7_ORIGIN_DIR "/") + QLatin1String(name), folder.filePath(QLatin1String(name))));
    void *opener = dlopen(QFile::encodeName(folder.filePath(QStringLiteral("libq7_origin_opener.so"))).constData(),
                          RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(opener) << dlerror();
    using Open = int (*)();
    const auto open = reinterpret_cast<Open>(dlsym(opener, "q7_origin_open_sibling"));
    ASSERT_TRUE(open);
    EXPECT_EQ(open(), 42) << "the sibling was looked up on behalf of another object than the one that asked";
    dlclose(opener);
}

TEST(EngineIcu, TheProgramLeavesDlopenToTheCLibrary)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                    QStringLiteral(Q7_BIN_DIR "/q7")});
    ASSERT_TRUE(nm.waitForFinished(60000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().constData();
    const QByteArray symbols = nm.readAllStandardOutput();
    EXPECT_FALSE(symbols.contains(" dlopen\n")) << "the program defines a dlopen of its own";
}

TEST(EngineIcu, APageKeepsTheProtectionTheLoaderGaveIt)
{
    // A library linked for pages of up to 64 KiB, its read-only-after-relocation range aligned
    // to 4 KiB: text, a gap, then the writable segment, which begins with that range.
    const SegmentHeader headers[] = {
        {PT_LOAD, PF_R | PF_X, 0x0, 0x1a3c0},
        {PT_LOAD, PF_R | PF_W, 0x2fd08, 0x32e10},
        {PT_GNU_RELRO, PF_R, 0x2fd08, 0x31000},
        {PT_DYNAMIC, PF_R | PF_W, 0x30c00, 0x30df0},
    };
    constexpr int text = PROT_READ | PROT_EXEC, readOnly = PROT_READ, writable = PROT_READ | PROT_WRITE;
    constexpr std::optional<int> none;
    const struct {
        const char *what;
        std::uintptr_t address;
        std::optional<int> at4k, at16k, at64k;
    } cases[] = {
        {"text", 0x100, text, text, text},
        {"gap after the text", 0x1f000, none, none, text},
        {"start of the read-only range", 0x2fd10, readOnly, readOnly, readOnly},
        {"last slot of the read-only range", 0x30ff8, readOnly, writable, writable},
        {"writable data after it", 0x31010, writable, writable, writable},
        {"past the segment", 0x33000, none, writable, writable},
        {"far past it", 0x40000, none, none, none},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(loadedPageProtection(headers, c.address, 0x1000), c.at4k) << "4 KiB pages";
        EXPECT_EQ(loadedPageProtection(headers, c.address, 0x4000), c.at16k) << "16 KiB pages";
        EXPECT_EQ(loadedPageProtection(headers, c.address, 0x10000), c.at64k) << "64 KiB pages";
    }
    // A page two segments reach into has the protection of the later one (mapped over it).
    const SegmentHeader sharing[] = {
        {PT_LOAD, PF_R | PF_X, 0x0, 0x1800},
        {PT_LOAD, PF_R | PF_W, 0x1c00, 0x2400},
    };
    EXPECT_EQ(loadedPageProtection(sharing, 0x100, 0x1000), text);
    EXPECT_EQ(loadedPageProtection(sharing, 0x1100, 0x1000), writable);
    EXPECT_EQ(loadedPageProtection(sharing, 0x2100, 0x1000), writable);
    EXPECT_EQ(loadedPageProtection(sharing, 0x100, 0x4000), writable);
}

TEST(EngineIcu, TheDataWhereTheReadOnlyRangeEndsMidPageStaysWritable)
{
    void *library = dlopen(Q7_RELRO_MID_PAGE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(library) << dlerror();
    const Loaded object = loaded(library);
    auto *counter = static_cast<int *>(dlsym(library, "q7_counter"));
    const auto bump = reinterpret_cast<int (*)()>(dlsym(library, "q7_bump"));
    const auto open = reinterpret_cast<void *(*)(const char *)>(dlsym(library, "q7_open"));
    ASSERT_TRUE(counter && bump && open);
    // The library is as it says: its read-only range ends in the middle of the page that holds
    // its writable data, and that page is writable, as the loader left it.
    const std::uintptr_t relroEnd = object.base + object.relro().end;
    ASSERT_NE(relroEnd % kPageSize, 0u);
    ASSERT_EQ(pageOf(relroEnd), pageOf(reinterpret_cast<std::uintptr_t>(counter)));
    const Protections before = object.now();
    ASSERT_EQ(before.at(pageOf(relroEnd) - object.base), "rw-");
    EXPECT_EQ(before, object.computed()) << "computed otherwise than the loader did";

    openedHere.clear();
    EXPECT_EQ(plat::db::redirectDlopenOf(library, &openHere), 1);
    ASSERT_EQ(object.now(), before) << "the protection of a page changed";
    EXPECT_EQ(bump(), 2);
    EXPECT_EQ(*counter, 2);
    EXPECT_EQ(open("libq7-none.so"), &answered);
    EXPECT_EQ(openedHere, std::vector<std::string>{"libq7-none.so"});
}

TEST(EngineIcu, TheEnginesPagesKeepTheProtectionTheLoaderGaveThem)
{
    q7test::TempDatabase db(q7test::TempDatabase::Empty); // the engine running, its lookups answered
    ASSERT_TRUE(plat::db::engineIcuLookupPrepared());
    void *engine = nullptr;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            const char *name = info->dlpi_name ? info->dlpi_name : "";
            const size_t length = std::strlen(name);
            constexpr std::string_view kEngine = "/libEngine12.so";
            if (length < kEngine.size() || name + length - kEngine.size() != kEngine)
                return 0;
            *static_cast<void **>(data) = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
            return 1;
        },
        &engine);
    ASSERT_TRUE(engine) << "the engine's library is not loaded";
    const Loaded object = loaded(engine);
    const Protections computed = object.computed();
    ASSERT_FALSE(computed.empty());
    EXPECT_EQ(object.now(), computed);
    dlclose(engine); // the reference taken here
}
