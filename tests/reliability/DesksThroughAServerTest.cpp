// Desks of one practice that work through a Firebird server on one computer (each desk's
// options name it, "localhost:"), each desk the real program (q7-kill-child) in a process of its
// own. The server has the shared client database open for every desk at once: nothing of the
// file keeps two desks' synchronisations apart, only the lock the synchronisation takes in the
// shared database. The desks start together round after round, having accepted or changed cards
// while the share was away: every start goes through without an error, no code is given twice,
// nothing owed is left, and in the end every desk holds the same list.
//
// Skipped, saying why, only where the server cannot start; with Q7_REQUIRE_DB_SERVER set (CI)
// that is a failure.

#include "core/DataModule1.h"
#include "tests/reliability/DeskSupport.h"
#include "tests/server/FirebirdServer.h"
#include "tests/support/DbSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {


class DesksThroughAServer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { q7test::SuiteServer::start(); }
    static void TearDownTestSuite() { q7test::SuiteServer::stop(); }

    void SetUp() override { Q7_NEEDS_SUITE_SERVER(); }

    static desks::Road road() { return {QStringLiteral("localhost:"), QLatin1String(kDefaultDatabasePassword)}; }
};

} // namespace

TEST_F(DesksThroughAServer, TwoDesksStartingTogetherRoundAfterRoundEndWithOneListAndNothingOwed)
{
    desks::startTogether(road(), 2, 4);
}

TEST_F(DesksThroughAServer, FourDesksStartingTogetherRoundAfterRoundEndWithOneListAndNothingOwed)
{
    desks::startTogether(road(), 4, 3);
}

// A desk's program killed inside its synchronisation, the lock held, holds nothing: the server
// rolls its transactions back, and the desk that waited for it goes on at once.
TEST_F(DesksThroughAServer, ADeskKilledInsideItsSynchronisationHoldsNothing)
{
    QTemporaryDir share;
    QFile::setPermissions(share.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString shared = q7test::freshSharedDatabase(share.path());
    ASSERT_FALSE(shared.isEmpty());
    desks::Desk holder(shared, road()), waiter(shared, road());
    {
        desks::DeskRun run(waiter, QStringLiteral("add"), QStringLiteral("Waiter"));
        ASSERT_TRUE(run.finished()) << run.output();
    }
    desks::DeskRun holding(holder, QStringLiteral("start"), QString(), QString(), QStringLiteral("shared merge written"));
    ASSERT_TRUE(holding.reached("AT ")) << holding.output();
    waiter.clearLogs();
    desks::DeskRun waiting(waiter, QStringLiteral("add"), QStringLiteral("Later"));
    ASSERT_TRUE(waiting.reached("PASS shared base waited for")) << waiting.output();
    holding.kill();
    ASSERT_TRUE(waiting.finished()) << waiting.output();
    const QStringList log = waiter.logLines();
    EXPECT_TRUE(log.filter(QStringLiteral("ERROR")).isEmpty()) << log.join(u'\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("is in use by another desk: waiting for it")).size(), 1) << log.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(waiter.owedRecord()));
    const QStringList names = desks::namesByCode(road(), shared, QStringLiteral("TABLE1")).values();
    EXPECT_TRUE(names.contains(QStringLiteral("Waiter")) && names.contains(QStringLiteral("Later"))) << names.join(u' ').toStdString();
}
