/*
 * Checks the session log against a clock fixed by plat::Clock::set. It checks the log's file name,
 * which is built from that time, and the three header lines stamped with it before each entry. It
 * checks that lines written before StartLog are kept, that each start in the same second gets a
 * numbered file of its own, and that .txt files older than 31 days are removed when the log
 * starts. A logs folder that cannot be made makes StartLog fail. The fixture closes the log and
 * resets the clock after each test, so no open log or frozen time reaches the next one.
 */
#include "core/SessionLog.h"
#include "platform/Clock.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes one byte and then sets the modification time that retention judges by; the file must be
// open for setFileTime to work, and a failed ASSERT here ends only this helper.
void touch(const QString &path, const QDateTime &mtime)
{
    q7test::writeFile(path, "x");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(mtime, QFileDevice::FileModificationTime));
}

class SessionLogTest : public ::testing::Test {
protected:
    // CloseLog comes first so the next test's StartLog begins with no log open; resetting the
    // clock stops the frozen time from leaking into other tests.
    void TearDown() override
    {
        CloseLog();
        plat::Clock::reset();
    }
    QTemporaryDir dir;
    // Every fixture test freezes the clock here, so both the header stamps and the file names
    // follow from this one value.
    const QDateTime start{QDate(2026, 12, 11), QTime(6, 12, 41)};
};

} // namespace

TEST(SessionLogName, YearMonthDayHourMinuteSecond)
{
    // Two-digit year, then month, day, hour, minute and second, each zero-padded to two digits,
    // then "log.txt"; the 2009 case gives the leading "09".
    EXPECT_EQ(LogFileName(QDateTime(QDate(2026, 12, 11), QTime(6, 12, 41))), "261211061241log.txt");
    EXPECT_EQ(LogFileName(QDateTime(QDate(2009, 1, 2), QTime(3, 4, 5))), "090102030405log.txt");
    EXPECT_EQ(LogFileName(QDateTime(QDate(2026, 1, 1), QTime(23, 59, 59))), "260101235959log.txt");
}

TEST_F(SessionLogTest, HeaderAndEntryFormat)
{
    plat::Clock::set(start);
    ASSERT_TRUE(StartLog(dir.path()));
    EXPECT_EQ(SessionLogPath(), dir.path() + "/logs/261211061241log.txt");
    WriteLog("Closing form:");
    // An empty entry still gets its time stamp, and every line ends in CRLF.
    WriteLog("");
    const QByteArray log = q7test::readFile(SessionLogPath());
    EXPECT_EQ(log, QByteArray("[06:12:41] If you read this, probably an error occured. Please, contact with program "
                              "maintainer for details\r\n"
                              "[06:12:41] Log started at 11.12.2026\r\n"
                              "[06:12:41] Program version: 2.53\r\n"
                              "[06:12:41] Closing form:\r\n"
                              "[06:12:41] \r\n"));
    // The log may name clients and paths: the owner's alone (owner, group, others).
    EXPECT_EQ(QFile::permissions(SessionLogPath()) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    // The folder keeps execute for its owner so that it can be entered; the 0x7077 mask leaves out
    // Qt's bits for the current user.
    EXPECT_EQ(QFile::permissions(dir.path() + "/logs") & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(SessionLogTest, LinesBeforeStartAreKeptAfterTheHeader)
{
    plat::Clock::set(start);
    // The line is held back and written after the header, so it lands at index 3 behind the three
    // header lines.
    WriteLog("early line"); // must not crash
    ASSERT_TRUE(StartLog(dir.path()));
    const QList<QByteArray> lines = q7test::readFile(SessionLogPath()).split('\n');
    ASSERT_GE(lines.size(), 4);
    // Splitting on '\n' leaves the '\r' of each CRLF at the end of the line.
    EXPECT_EQ(lines[3], "[06:12:41] early line\r");
}

TEST_F(SessionLogTest, EveryStartWithinOneSecondGetsALogOfItsOwn)
{
    plat::Clock::set(start);
    // The clock never moves in this loop, so all three starts fall in the same second and must not
    // share one file.
    for (const char *run : {"first run", "second run", "third run"}) {
        ASSERT_TRUE(StartLog(dir.path()));
        WriteLog(QLatin1String(run));
        CloseLog();
    }
    const QString logs = dir.path() + "/logs/";
    EXPECT_EQ(QDir(logs).entryList(QDir::Files, QDir::Name),
              (QStringList{"261211061241log.txt", "261211061241log2.txt", "261211061241log3.txt"}));
    EXPECT_TRUE(q7test::readFile(logs + "261211061241log.txt").endsWith("] first run\r\n"));
    EXPECT_TRUE(q7test::readFile(logs + "261211061241log2.txt").startsWith("[06:12:41] If you read this"));
    EXPECT_TRUE(q7test::readFile(logs + "261211061241log2.txt").endsWith("] second run\r\n"));
    EXPECT_TRUE(q7test::readFile(logs + "261211061241log3.txt").endsWith("] third run\r\n"));
}

TEST_F(SessionLogTest, RetentionDeletesOnlyTextFilesOlderThan31Days)
{
    const QString logs = dir.path() + "/logs";
    QDir().mkpath(logs);
    // One second past 31 days is deleted, while exactly 31 days is kept, so only files strictly
    // older go.
    touch(logs + "/old.txt", start.addDays(-31).addSecs(-1));
    touch(logs + "/exactly31.txt", start.addDays(-31));
    touch(logs + "/recent.txt", start.addDays(-2));
    // Files not ending in .txt are kept at any age.
    touch(logs + "/old.log", start.addDays(-400));
    plat::Clock::set(start);
    ASSERT_TRUE(StartLog(dir.path()));
    EXPECT_FALSE(QFile::exists(logs + "/old.txt"));
    EXPECT_TRUE(QFile::exists(logs + "/exactly31.txt"));
    EXPECT_TRUE(QFile::exists(logs + "/recent.txt"));
    EXPECT_TRUE(QFile::exists(logs + "/old.log"));
}

TEST_F(SessionLogTest, UncreatableLogFolderIsReported)
{
    // A plain file at the logs path makes creating the folder fail.
    q7test::writeFile(dir.path() + "/logs", "a file where the folder should be");
    EXPECT_FALSE(StartLog(dir.path()));
    WriteLog("no crash without a log");
}
