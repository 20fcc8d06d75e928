// The real program, started as the other tests start it and closed by SIGTERM, leaves
// nothing behind that its next run would not take up again: no trace configuration file of
// the database engine (fb_trace_*) in its lock folder (and the one a killed run left is
// removed), and no process at all: on a desktop without a session bus (none named, or an
// autolaunched one asked for) neither the keyring nor Qt's accessibility bridge (made on a
// real X display only) has D-Bus start one (dbus-launch's autolaunch). Every process a run
// starts carries a marker in its environment, so that one outliving the program is found
// wherever it went. The closing program it starts (WinCloseQ7, beside it) takes SIGTERM and
// SIGINT, as every process of a session must for a logout to end it.

#include "platform/IniFile.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XDesktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr char kMarker[] = "Q7_TEST_RUN";

// The processes whose environment carries marker=value.
QList<qint64> markedProcesses(const QByteArray &value)
{
    const QByteArray entry = QByteArray(kMarker) + '=' + value;
    QList<qint64> found;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        if (isPid && q7test::readFile(QStringLiteral("/proc/%1/environ").arg(name)).split('\0').contains(entry))
            found.append(pid);
    }
    return found;
}

QByteArray statusLine(qint64 pid, const QByteArray &field)
{
    for (const QByteArray &line : q7test::readFile(QStringLiteral("/proc/%1/status").arg(pid)).split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed();
    return {};
}

// SIGTERM and SIGINT in a signal mask as /proc/PID/status shows it.
constexpr quint64 termination = (quint64(1) << (SIGTERM - 1)) | (quint64(1) << (SIGINT - 1));

QString describe(const QList<qint64> &pids)
{
    QStringList lines;
    for (qint64 pid : pids)
        lines << QStringLiteral("%1 %2 SigBlk %3")
                     .arg(pid)
                     .arg(QString::fromLatin1(statusLine(pid, "Name")), QString::fromLatin1(statusLine(pid, "SigBlk")));
    return lines.join(u'\n');
}

// One run of the program in a profile of its own, on the display, marked.
class ProgramRun {
public:
    ProgramRun(const QString &platform, const QString &display, const QByteArray &busAddress)
        : marker_(QUuid::createUuid().toByteArray(QUuid::WithoutBraces)),
          folder_({})
    {
        // The closing program notes the signal mask it was started with (SignalMaskProbe.cpp).
        const QString closer = folder_.path() + QStringLiteral("/WinCloseQ7");
        QFile::copy(QStringLiteral(Q7_SIGNAL_MASK_PROBE), closer);
        QFile::setPermissions(closer, QFile::ReadOwner | QFile::ExeOwner);

        // The proxy is on, so the start asks the keyring for its password.
        QDir().mkpath(profile_.dataDir());
        const QString options = profile_.dataDir() + QStringLiteral("/Options.ini");
        QFile::copy(q7test::programDir() + QStringLiteral("/Q7/Options.ini"), options);
        QFile::setPermissions(options, QFile::ReadOwner | QFile::WriteOwner);
        plat::IniFile(options).writeString(QStringLiteral("Update"), QStringLiteral("Check"), QStringLiteral("1"));

        // What a killed run of the engine left in the lock folder.
        QDir().mkpath(lockFolder());
        q7test::writeFile(lockFolder() + QStringLiteral("/fb_trace_Kil1ed"), QByteArray());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("USERPROFILE"), profile_.path());
        env.insert(QStringLiteral("HOME"), profile_.path()); // where an autolaunched bus notes its address
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QString::fromLatin1(kMarker), QString::fromLatin1(marker_));
        if (busAddress.isNull())
            env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        else
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(busAddress));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR")); // no user bus; the engine's lock folder is in the profile
        env.remove(QStringLiteral("FIREBIRD_LOCK"));
        program_.setProcessEnvironment(env);
        program_.setProgram(folder_.program());
        program_.start();
    }
    ~ProgramRun()
    {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(10000);
        }
        for (qint64 pid : markedProcesses(marker_))
            ::kill(pid_t(pid), SIGKILL); // nothing of this run is left for the next test
    }

    QProcess &program() { return program_; }
    const QByteArray &marker() const { return marker_; }
    QString lockFolder() const { return profile_.makerDir() + QStringLiteral("/.firebird"); }
    // "SigBlk: <mask>" as the closing program found it, once it ran.
    QByteArray closingProgramMask() const { return q7test::readFile(profile_.path() + QStringLiteral("/closing program")).trimmed(); }
    QByteArray log() const
    {
        const QString logs = profile_.dataDir() + QStringLiteral("/logs");
        const QStringList files = QDir(logs).entryList({QStringLiteral("*.txt")}, QDir::Files);
        return files.isEmpty() ? QByteArray() : q7test::readFile(logs + u'/' + files.first());
    }
    // Until the start has read the proxy password and shown the main window.
    bool waitUntilStarted()
    {
        return program_.waitForStarted(10000) &&
               q7test::waitFor([this] { return log().contains("Proxy password:") && log().contains("ConnectionPrefix="); }, 60000);
    }
    // SIGTERM: the normal closing path.
    bool close()
    {
        program_.terminate();
        return program_.waitForFinished(30000);
    }

private:
    q7test::TempProfile profile_;
    QProcess program_;
    QByteArray marker_;
    q7test::ProgramFolder folder_;
};

} // namespace

TEST(LeftBehind, ARunLeavesNoEngineTraceFileAndNoProcess)
{
    // An X display of our own, as a desktop without a session bus has one.
    q7test::XDisplay display;
    ASSERT_TRUE(display.running()) << display.error().toStdString();
    struct Case {
        const char *platform;
        QByteArray busAddress; // null: none in the environment
    };
    // Offscreen, as the other tests run; on the X display, where the accessibility bridge asks
    // for the session bus while the main window is built.
    const Case cases[] = {
        {"offscreen", QByteArray()},
        {"xcb", QByteArray()},
        {"xcb", "autolaunch:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + (c.busAddress.isNull() ? "(no bus address)" : c.busAddress.constData()));
        ProgramRun run(QLatin1String(c.platform), display.name(), c.busAddress);
        const bool started = run.waitUntilStarted();
        const bool ended = run.close();
        ASSERT_TRUE(started) << run.log().toStdString();
        ASSERT_TRUE(ended);
        EXPECT_EQ(run.program().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.program().exitCode(), 0);
        EXPECT_TRUE(run.log().contains("Proxy password: no desktop keyring")) << run.log().toStdString();

        const QStringList traceFiles =
            QDir(run.lockFolder()).entryList({QStringLiteral("fb_trace_*")}, QDir::Files | QDir::System);
        EXPECT_TRUE(traceFiles.isEmpty()) << traceFiles.join(u' ').toStdString();

        // A process that is ending as the program ends (the closing program) has a moment to go.
        q7test::waitFor([&] { return markedProcesses(run.marker()).isEmpty() && !run.closingProgramMask().isEmpty(); }, 5000);
        const QList<qint64> left = markedProcesses(run.marker());
        EXPECT_TRUE(left.isEmpty()) << "outlived the program:\n" << describe(left).toStdString();

        const QByteArray mask = run.closingProgramMask();
        ASSERT_TRUE(mask.startsWith("SigBlk:")) << "the closing program did not run: " << run.log().toStdString();
        EXPECT_EQ(mask.mid(7).trimmed().toULongLong(nullptr, 16) & termination, 0u) << mask.toStdString();
    }
}
