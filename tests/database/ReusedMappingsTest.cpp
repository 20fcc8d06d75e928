// The database engine's released memory, kept for the engine's reuse (the program's keeping,
// platform/db/EngineMemory.h, which every test program keeps for the whole run): the engine's
// own requests are served again, the memory comes back zeroed and whole, nothing else of the
// process is served so, what is kept stays within its limit and goes back to the system when
// given back; with Q7_KEEP_ENGINE_MEMORY=0 nothing is kept.

#include "platform/db/Db.h"
#include "platform/db/EngineMemory.h"
#include "tests/support/DbSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using namespace q7test;
using plat::db::engineMappingsHandedOutAgain;
using plat::db::engineMemoryKeptNow;
using plat::db::keepingEngineMemory;

namespace {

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

void *mapAsTheEngine(size_t length)
{
    return plat::db::mapForEngine(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

// Whether the system still has any page of the range mapped: mincore refuses an unmapped one.
bool mapped(void *p, size_t length)
{
    std::vector<unsigned char> resident(length / size_t(sysconf(_SC_PAGESIZE)) + 1);
    errno = 0;
    return mincore(p, length, resident.data()) == 0 || errno != ENOMEM;
}

class ReusedMappings : public ::testing::Test {
protected:
    void SetUp() override
    {
        file = freshWorkingDatabase(dir.path());
        ASSERT_FALSE(file.isEmpty());
        attachAndDetach(file);
        if (!keepingEngineMemory())
            GTEST_SKIP() << "this run keeps no engine memory (Q7_KEEP_ENGINE_MEMORY=0)";
    }
    void TearDown() override { plat::db::setEngineMemoryKept(size_t(128) << 20, false); }
    QTemporaryDir dir;
    QString file;
};

} // namespace

TEST_F(ReusedMappings, TheEngineIsServedAgainWithWhatItGaveBack)
{
    const size_t before = engineMappingsHandedOutAgain();
    for (int i = 0; i < 3; ++i)
        attachAndDetach(file);
    EXPECT_GT(engineMappingsHandedOutAgain(), before);
}

TEST_F(ReusedMappings, AMappingServedAgainIsZeroedAndWhole)
{
    auto *p = static_cast<unsigned char *>(mapAsTheEngine(kOdd));
    ASSERT_NE(p, MAP_FAILED);
    std::memset(p, 0xAB, kOdd);
    ASSERT_EQ(plat::db::unmapForEngine(p, kOdd), 0);
    const size_t before = engineMappingsHandedOutAgain();
    auto *q = static_cast<unsigned char *>(mapAsTheEngine(kOdd));
    ASSERT_EQ(q, p);
    EXPECT_EQ(engineMappingsHandedOutAgain(), before + 1);
    size_t nonZero = 0;
    for (size_t i = 0; i < kOdd; ++i)
        nonZero += q[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    ASSERT_EQ(plat::db::unmapForEngine(q, kOdd), 0);
}

TEST_F(ReusedMappings, APartlyUnmappedMappingGoesBackToTheSystem)
{
    auto *p = static_cast<char *>(mapAsTheEngine(kOdd));
    ASSERT_NE(p, MAP_FAILED);
    ASSERT_EQ(plat::db::unmapForEngine(p, 65536), 0); // the first extent only: the rest is still mapped
    EXPECT_FALSE(mapped(p, 65536));
    ASSERT_EQ(plat::db::unmapForEngine(p + 65536, kOdd - 65536), 0);
    EXPECT_FALSE(mapped(p + 65536, kOdd - 65536));
    const size_t before = engineMappingsHandedOutAgain();
    auto *q = static_cast<char *>(mapAsTheEngine(kOdd));
    ASSERT_NE(q, MAP_FAILED);
    EXPECT_EQ(engineMappingsHandedOutAgain(), before);
    std::memset(q, 1, kOdd); // whole: no page of it unmapped
    ASSERT_EQ(plat::db::unmapForEngine(q, kOdd), 0);
}

// Only the engine's references lead to the keeping: a mapping of other code goes to the system.
TEST_F(ReusedMappings, OtherCodeIsLeftToTheSystem)
{
    const size_t before = engineMappingsHandedOutAgain();
    for (int i = 0; i < 2; ++i) {
        void *p = mmap(nullptr, kOdd, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(p, MAP_FAILED);
        ASSERT_EQ(munmap(p, kOdd), 0);
        EXPECT_FALSE(mapped(p, kOdd));
    }
    EXPECT_EQ(engineMappingsHandedOutAgain(), before);
}

// Beyond its limit a mapping given back goes to the system; what is kept goes there when given
// back, the mappings side by side in one unmapping.
TEST_F(ReusedMappings, WhatIsKeptStaysWithinItsLimitAndGoesBackWhenGivenBack)
{
    plat::db::giveBackKeptEngineMemory();
    plat::db::setEngineMemoryKept(2 * kOdd, false);
    std::vector<void *> maps;
    for (int i = 0; i < 3; ++i) {
        maps.push_back(mapAsTheEngine(kOdd));
        ASSERT_NE(maps.back(), MAP_FAILED);
    }
    for (void *p : maps)
        ASSERT_EQ(plat::db::unmapForEngine(p, kOdd), 0);
    EXPECT_TRUE(mapped(maps[0], kOdd));
    EXPECT_TRUE(mapped(maps[1], kOdd));
    EXPECT_FALSE(mapped(maps[2], kOdd)) << "the third is beyond the limit";
    EXPECT_EQ(engineMemoryKeptNow(), 2 * kOdd);
    plat::db::giveBackKeptEngineMemory();
    EXPECT_EQ(engineMemoryKeptNow(), 0u);
    EXPECT_FALSE(mapped(maps[0], kOdd));
    EXPECT_FALSE(mapped(maps[1], kOdd));
}

namespace {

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

} // namespace

// With Q7_KEEP_ENGINE_MEMORY=0 a mapping the engine gives back goes back to the system at once
// (its pages are no longer mapped) and no request of the engine is served from kept memory.
// Run in a second run of this program with the variable set, unless this run has it.
TEST(EngineMemoryNotKept, AMappingTheEngineGivesBackIsUnmappedAndNoneIsServedAgain)
{
    if (qgetenv("Q7_KEEP_ENGINE_MEMORY") != "0") {
        runWithoutKeeping(QStringLiteral("EngineMemoryNotKept.*"));
        return;
    }
    QTemporaryDir dir;
    const QString file = freshWorkingDatabase(dir.path());
    ASSERT_FALSE(file.isEmpty());
    attachAndDetach(file);
    EXPECT_FALSE(keepingEngineMemory());

    auto *p = static_cast<unsigned char *>(mapAsTheEngine(kOdd));
    ASSERT_NE(p, MAP_FAILED);
    std::memset(p, 0xAB, kOdd);
    ASSERT_EQ(plat::db::unmapForEngine(p, kOdd), 0);
    EXPECT_FALSE(mapped(p, kOdd)) << "the given-back mapping is still mapped";

    void *q = mapAsTheEngine(kOdd);
    ASSERT_NE(q, MAP_FAILED);
    ASSERT_EQ(plat::db::unmapForEngine(q, kOdd), 0);
    for (int i = 0; i < 3; ++i)
        attachAndDetach(file);
    EXPECT_EQ(engineMappingsHandedOutAgain(), 0u);
}
