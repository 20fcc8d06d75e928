// The real program, started twice for one user: the second start ends at once; SIGTERM closes
// the first through its normal closing path and the lock goes with it. A lock that cannot be
// made at all is no second copy: it is said.

#include "core/SessionLog.h"
#include "tests/support/AppFixture.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Starts the built program against a temporary profile with no display; FIREBIRD_LOCK is removed
// so the caller's setting cannot reach the program, and the QProcess is deleted with its parent.
QProcess *startProgram(const QString &profile, QObject *parent)
{
    auto *p = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("USERPROFILE", profile);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("FIREBIRD_LOCK");
    p->setProcessEnvironment(env);
    p->setProgram(q7test::programDir() + "/q7");
    p->start();
    return p;
}

QStringList logFiles(const QString &profile)
{
    // Only the .txt files in the profile's logs folder count, which is how the tests tell whether
    // a second log was made.
    return QDir(profile + "/Vantrel/Q7/logs").entryList({"*.txt"}, QDir::Files);
}

} // namespace

TEST(SingleInstance, SecondStartEndsSilentlyAndSigtermClosesTheFirst)
{
    q7test::TempProfile profile;
    QObject owner;
    QProcess *first = startProgram(profile.path(), &owner);
    ASSERT_TRUE(first->waitForStarted(10000));
    const QString log = profile.path() + "/Vantrel/Q7/logs";
    // value(0) is empty until a log exists, so the read finds nothing and the wait goes on;
    // "ConnectionPrefix=" in the log is taken as the first copy having reached its first showing.
    ASSERT_TRUE(q7test::waitFor([&] { return q7test::readFile(log + "/" + logFiles(profile.path()).value(0)).contains("ConnectionPrefix="); }, 30000))
        << "the first copy did not reach its first showing";

    QProcess *second = startProgram(profile.path(), &owner);
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    // The second copy ends with code 0 and makes no log file of its own, so its start is seen only
    // through this count and the single header.
    EXPECT_EQ(logFiles(profile.path()).size(), 1);
    const QByteArray firstLog = q7test::readFile(log + "/" + logFiles(profile.path()).value(0));
    EXPECT_EQ(firstLog.count("Log started at"), 1) << "the second copy wrote no log";

    // terminate() sends SIGTERM, which must take the normal closing path: "Closing form:", then
    // "ExitProcess(0)" as the last thing logged.
    first->terminate(); // SIGTERM
    ASSERT_TRUE(first->waitForFinished(20000));
    EXPECT_EQ(first->exitCode(), 0);
    const QByteArray closed = q7test::readFile(log + "/" + logFiles(profile.path()).value(0));
    EXPECT_TRUE(closed.contains("Closing form:"));
    EXPECT_TRUE(closed.trimmed().endsWith("ExitProcess(0)"));
    EXPECT_FALSE(QFileInfo::exists(profile.path() + "/Vantrel/Q7/q7.lock")) << "the lock outlived a normal close";
}

class InstanceLock : public q7test::AppFixture {};

// In-process, the close is recorded as a shell Exit request with code 0 rather than ending the
// test, and the lock in the data folder must already be gone at that point.
TEST_F(InstanceLock, TheLockGoesAtANormalClose)
{
    createForms();
    showMainWindow();
    ASSERT_TRUE(QFileInfo::exists(profile.dataDir() + "/q7.lock"));
    Form1->close();
    ASSERT_FALSE(shellRequests.isEmpty());
    EXPECT_EQ(shellRequests.last().kind, plat::ShellRequest::Exit);
    EXPECT_EQ(shellRequests.last().exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(profile.dataDir() + "/q7.lock"));
}
