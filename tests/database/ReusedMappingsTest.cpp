// The database engine's released memory, which every test program keeps for the engine's
// reuse (tests/support/ReusedMappings.cpp): the engine's own requests are served again, the
// memory comes back zeroed and whole, and nothing else of the process is served so.

#include "platform/db/Db.h"
#include "tests/support/DbSupport.h"
#include "tests/support/ReusedMappings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <link.h>
#include <sys/mman.h>

using namespace q7test;

namespace {

// An address inside the engine's code (the engine is loaded by the first attachment).
const void *engineCode()
{
    const void *found = nullptr;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "libEngine12") == nullptr)
                return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr) &h = info->dlpi_phdr[i];
                if (h.p_type == PT_LOAD && (h.p_flags & PF_X) != 0) {
                    *static_cast<const void **>(data) = reinterpret_cast<const void *>(info->dlpi_addr + h.p_vaddr + 16);
                    return 1;
                }
            }
            return 0;
        },
        &found);
    return found;
}

void attachAndDetach(const QString &path)
{
    plat::db::Database db;
    db.setDatabaseName(path);
    db.setLogin(QStringLiteral("SYSDBA"), QString());
    db.Open();
    EXPECT_TRUE(db.Connected());
    db.Close();
}

class ReusedMappings : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = freshWorkingDatabase(dir.path());
        ASSERT_FALSE(file.isEmpty());
        attachAndDetach(file);
        engine = engineCode();
        ASSERT_NE(engine, nullptr) << "the engine is not loaded";
    }
    QTemporaryDir dir;
    QString file;
    const void *engine = nullptr;
    // A size the engine never asks for, so that no engine thread takes the mapping meanwhile.
    static constexpr size_t kOdd = 3 * 65536 + 4096;
};

TEST_F(ReusedMappings, TheEngineIsServedAgainWithWhatItGaveBack)
{
    const size_t before = mappingsHandedOutAgain();
    for (int i = 0; i < 3; ++i)
        attachAndDetach(file);
    EXPECT_GT(mappingsHandedOutAgain(), before);
}

TEST_F(ReusedMappings, AMappingServedAgainIsZeroedAndWhole)
{
    auto *p = static_cast<unsigned char *>(mapAsIfFrom(engine, kOdd));
    ASSERT_NE(p, MAP_FAILED);
    std::memset(p, 0xAB, kOdd);
    ASSERT_EQ(munmap(p, kOdd), 0);
    const size_t before = mappingsHandedOutAgain();
    auto *q = static_cast<unsigned char *>(mapAsIfFrom(engine, kOdd));
    ASSERT_EQ(q, p);
    EXPECT_EQ(mappingsHandedOutAgain(), before + 1);
    size_t nonZero = 0;
    for (size_t i = 0; i < kOdd; ++i)
        nonZero += q[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    ASSERT_EQ(munmap(q, kOdd), 0);
}

TEST_F(ReusedMappings, APartlyUnmappedMappingGoesBackToTheSystem)
{
    auto *p = static_cast<char *>(mapAsIfFrom(engine, kOdd));
    ASSERT_NE(p, MAP_FAILED);
    ASSERT_EQ(munmap(p, 65536), 0); // the first extent only: the rest is still mapped
    ASSERT_EQ(munmap(p + 65536, kOdd - 65536), 0);
    const size_t before = mappingsHandedOutAgain();
    auto *q = static_cast<char *>(mapAsIfFrom(engine, kOdd));
    ASSERT_NE(q, MAP_FAILED);
    EXPECT_EQ(mappingsHandedOutAgain(), before);
    std::memset(q, 1, kOdd); // whole: no page of it unmapped
    ASSERT_EQ(munmap(q, kOdd), 0);
}

TEST_F(ReusedMappings, OtherCodeIsLeftToTheSystem)
{
    const void *here = reinterpret_cast<const void *>(&engineCode);
    const size_t before = mappingsHandedOutAgain();
    for (int i = 0; i < 2; ++i) {
        void *p = mapAsIfFrom(here, kOdd);
        ASSERT_NE(p, MAP_FAILED);
        ASSERT_EQ(munmap(p, kOdd), 0);
    }
    EXPECT_EQ(mappingsHandedOutAgain(), before);
}

} // namespace
