// The database engine's released memory, which every test program keeps for the engine's
// reuse (tests/support/ReusedMappings.cpp): the engine's own requests are served again, the
// memory comes back zeroed and whole, and nothing else of the process is served so; with
// Q7_KEEP_ENGINE_MEMORY=0 nothing is kept.

#include "platform/db/Db.h"
#include "tests/support/DbSupport.h"
#include "tests/support/ReusedMappings.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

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

// A size the engine never asks for, so that no engine thread takes the mapping meanwhile.
constexpr size_t kOdd = 3 * 65536 + 4096;

class ReusedMappings : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!keepingEngineMemory())
            GTEST_SKIP() << "this run keeps no engine memory (Q7_KEEP_ENGINE_MEMORY=0)";
        file = freshWorkingDatabase(dir.path());
        ASSERT_FALSE(file.isEmpty());
        attachAndDetach(file);
        engine = engineCode();
        ASSERT_NE(engine, nullptr) << "the engine is not loaded";
    }
    QTemporaryDir dir;
    QString file;
    const void *engine = nullptr;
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

// Runs the tests of this test program that match filter in a second run of it whose
// environment has Q7_KEEP_ENGINE_MEMORY=0 (the layer reads it once, at the process's first
// mapping), and reports its failures as the calling test's.
void runWithoutKeeping(const QString &filter)
{
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("Q7_KEEP_ENGINE_MEMORY"), QStringLiteral("0"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(run.waitForStarted(10000)) << run.errorString().toStdString();
    const bool ended = run.waitForFinished(120000);
    if (!ended) {
        run.kill();
        run.waitForFinished(5000);
    }
    const std::string output = run.readAll().toStdString();
    ASSERT_TRUE(ended) << "the run without kept memory did not end:\n" << output;
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(run.exitCode(), 0) << output;
    EXPECT_NE(output.find("[       OK ]"), std::string::npos) << "no test ran:\n" << output;
    EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << output;
}

// With Q7_KEEP_ENGINE_MEMORY=0 a mapping the engine gives back goes back to the system at once
// (its pages are no longer mapped) and no request of the engine is served from kept memory.
// Run in a second run of this program with the variable set, unless this run has it.
TEST(EngineMemoryNotKept, AMappingTheEngineGivesBackIsUnmappedAndNoneIsServedAgain)
{
    if (qgetenv("Q7_KEEP_ENGINE_MEMORY") != "0") {
        runWithoutKeeping(QStringLiteral("EngineMemoryNotKept.*"));
        return;
    }
    EXPECT_FALSE(keepingEngineMemory());
    QTemporaryDir dir;
    const QString file = freshWorkingDatabase(dir.path());
    ASSERT_FALSE(file.isEmpty());
    attachAndDetach(file);
    const void *engine = engineCode();
    ASSERT_NE(engine, nullptr) << "the engine is not loaded";

    auto *p = static_cast<unsigned char *>(mapAsIfFrom(engine, kOdd));
    ASSERT_NE(p, MAP_FAILED);
    std::memset(p, 0xAB, kOdd);
    ASSERT_EQ(munmap(p, kOdd), 0);
    // The system knows no page of the range: mincore refuses an unmapped one.
    std::vector<unsigned char> resident(kOdd / size_t(sysconf(_SC_PAGESIZE)) + 1);
    errno = 0;
    EXPECT_EQ(mincore(p, kOdd, resident.data()), -1) << "the given-back mapping is still mapped";
    EXPECT_EQ(errno, ENOMEM);

    void *q = mapAsIfFrom(engine, kOdd);
    ASSERT_NE(q, MAP_FAILED);
    ASSERT_EQ(munmap(q, kOdd), 0);
    for (int i = 0; i < 3; ++i)
        attachAndDetach(file);
    EXPECT_EQ(mappingsHandedOutAgain(), 0u);
}

} // namespace
