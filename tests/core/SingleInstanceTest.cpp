// The real program, started twice for one user: the second start ends at once; SIGTERM closes
// the first through its normal closing path.

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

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
    return QDir(profile + "/Vantrel/Q7/logs").entryList({"*.txt"}, QDir::Files);
}

bool waitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

TEST(SingleInstance, SecondStartEndsSilentlyAndSigtermClosesTheFirst)
{
    q7test::TempProfile profile;
    QObject owner;
    QProcess *first = startProgram(profile.path(), &owner);
    ASSERT_TRUE(first->waitForStarted(10000));
    const QString log = profile.path() + "/Vantrel/Q7/logs";
    ASSERT_TRUE(waitFor([&] { return q7test::readFile(log + "/" + logFiles(profile.path()).value(0)).contains("ConnectionPrefix="); }, 30000))
        << "the first copy did not reach its first showing";

    QProcess *second = startProgram(profile.path(), &owner);
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(logFiles(profile.path()).size(), 1);
    const QByteArray firstLog = q7test::readFile(log + "/" + logFiles(profile.path()).value(0));
    EXPECT_EQ(firstLog.count("Log started at"), 1) << "the second copy wrote no log";

    first->terminate(); // SIGTERM
    ASSERT_TRUE(first->waitForFinished(20000));
    EXPECT_EQ(first->exitCode(), 0);
    const QByteArray closed = q7test::readFile(log + "/" + logFiles(profile.path()).value(0));
    EXPECT_TRUE(closed.contains("Closing form:"));
    EXPECT_TRUE(closed.trimmed().endsWith("ExitProcess(0)"));
}
