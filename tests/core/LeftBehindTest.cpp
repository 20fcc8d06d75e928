// The real program, started as the other tests start it and closed by SIGTERM, leaves
// nothing behind that its next run would not take up again: no trace configuration file of
// the database engine (fb_trace_*) in its lock folder (and the one a killed run left is
// removed), and no session bus started for the keyring on a display without one (D-Bus's
// autolaunch through dbus-launch).

#include "platform/IniFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// The processes of a session bus: the bus itself and dbus-launch, which starts one.
QSet<qint64> sessionBusProcesses()
{
    QSet<qint64> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QByteArray name = q7test::readFile(QStringLiteral("/proc/%1/comm").arg(entry)).trimmed();
        if (name == "dbus-daemon" || name == "dbus-launch")
            found.insert(pid);
    }
    return found;
}

// An X display of our own (Xvfb), as a desktop without a session bus has one.
class Display {
public:
    Display()
    {
        xvfb_.setProgram(QStringLiteral("Xvfb"));
        xvfb_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("640x480x24")});
        xvfb_.start();
        if (!xvfb_.waitForStarted(10000))
            return;
        q7test::waitFor([this] {
            xvfb_.waitForReadyRead(50);
            number_ += QString::fromLatin1(xvfb_.readAllStandardOutput());
            return number_.contains(u'\n') || xvfb_.state() == QProcess::NotRunning;
        }, 20000);
        number_ = number_.trimmed();
    }
    ~Display()
    {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000))
            xvfb_.kill();
        xvfb_.waitForFinished(5000);
    }
    QString name() const { return number_.isEmpty() ? QString() : u':' + number_; }

private:
    QProcess xvfb_;
    QString number_;
};

} // namespace

TEST(LeftBehind, ARunLeavesNoEngineTraceFileAndNoSessionBus)
{
    q7test::TempProfile profile;
    Display display;
    ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";

    // The proxy is on, so the start asks the keyring for its password.
    QDir().mkpath(profile.dataDir());
    ASSERT_TRUE(QFile::copy(q7test::programDir() + QStringLiteral("/Q7/Options.ini"), profile.dataDir() + QStringLiteral("/Options.ini")));
    QFile::setPermissions(profile.dataDir() + QStringLiteral("/Options.ini"), QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(plat::IniFile(profile.dataDir() + QStringLiteral("/Options.ini")).writeString(QStringLiteral("Update"), QStringLiteral("Check"), QStringLiteral("1")));

    // What a killed run of the engine left in the lock folder.
    const QString lockFolder = profile.makerDir() + QStringLiteral("/.firebird");
    QDir().mkpath(lockFolder);
    ASSERT_TRUE(q7test::writeFile(lockFolder + QStringLiteral("/fb_trace_Kil1ed"), QByteArray()));

    const QSet<qint64> busesBefore = sessionBusProcesses();
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("USERPROFILE"), profile.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("XDG_RUNTIME_DIR")); // no user bus; the engine's lock folder is in the profile
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    program.setProcessEnvironment(env);
    program.setProgram(q7test::programDir() + QStringLiteral("/q7"));
    program.start();
    ASSERT_TRUE(program.waitForStarted(10000));
    const QString logs = profile.dataDir() + QStringLiteral("/logs");
    auto log = [&] {
        const QStringList files = QDir(logs).entryList({QStringLiteral("*.txt")}, QDir::Files);
        return files.isEmpty() ? QByteArray() : q7test::readFile(logs + u'/' + files.first());
    };
    const bool started = q7test::waitFor([&] { return log().contains("Proxy password:") && log().contains("ConnectionPrefix="); }, 60000);
    program.terminate(); // SIGTERM: the normal closing path
    const bool ended = program.waitForFinished(30000);
    if (!ended)
        program.kill();
    ASSERT_TRUE(started) << log().toStdString();
    ASSERT_TRUE(ended);
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(log().contains("Proxy password: no desktop keyring")) << log().toStdString();

    const QStringList traceFiles = QDir(lockFolder).entryList({QStringLiteral("fb_trace_*")}, QDir::Files | QDir::System);
    EXPECT_TRUE(traceFiles.isEmpty()) << traceFiles.join(u' ').toStdString();

    const QSet<qint64> leftBuses = sessionBusProcesses() - busesBefore;
    EXPECT_TRUE(leftBuses.isEmpty()) << leftBuses.size() << " session bus processes outlived the program";
    for (qint64 pid : leftBuses)
        ::kill(pid_t(pid), SIGKILL); // started by this run: not left for the next test
}
