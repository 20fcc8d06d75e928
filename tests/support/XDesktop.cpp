/*
 * Runs a private X display with a window manager on it, so that tests can rerun themselves on a
 * real desktop. XDisplay starts Xvfb and learns the display name it picks. XDesktop builds on
 * that: it starts openbox with a generated configuration in a temporary home and waits until
 * openbox manages the screen. runTests then reruns the given tests of this program on that
 * display, marked by an environment variable that onXDesktop() reads. Each constructor leaves
 * error_ set instead of throwing, and each destructor stops the process it started.
 */
#include "tests/support/XDesktop.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace q7test {

namespace {

constexpr char kDesktopVariable[] = "Q7_TEST_DESKTOP";

// What the window manager reads instead of the user's own configuration: the margins kept free.
QByteArray windowManagerConfig(QMargins reserved)
{
    // An openbox configuration with the reserved margins and a single desktop; for example,
    // margins of 0, 40, 0, 0 keep a 40-pixel strip at the bottom free of windows.
    return QStringLiteral("<?xml version=\"1.0\"?>\n"
                          "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                          "  <margins><top>%1</top><bottom>%2</bottom><left>%3</left><right>%4</right></margins>\n"
                          "  <desktops><number>1</number></desktops>\n"
                          "</openbox_config>\n")
        .arg(reserved.top())
        .arg(reserved.bottom())
        .arg(reserved.left())
        .arg(reserved.right())
        .toUtf8();
}

} // namespace

bool onXDesktop()
{
    // Counts as set even with an empty value; runTests sets it for the runs it starts.
    return qEnvironmentVariableIsSet(kDesktopVariable);
}

XDisplay::XDisplay(QSize screen)
{
    xvfb_.setProgram(QStringLiteral("Xvfb"));
    // -displayfd 1 makes Xvfb pick a free display and write its number and a newline to its
    // standard output; the screen is 24-bit at the given size.
    xvfb_.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height())});
    xvfb_.start();
    if (!xvfb_.waitForStarted(10000)) {
        error_ = QStringLiteral("Xvfb did not start (scripts/install-deps.sh installs it): ") + xvfb_.errorString();
        return;
    }
    QString number;
    // Output may arrive in pieces, so it is gathered until a newline appears or Xvfb exits, for up
    // to 20 s; waitForReadyRead is what lets the output in, since waitFor itself only sleeps.
    waitFor([&] {
        xvfb_.waitForReadyRead(50);
        number += QString::fromLatin1(xvfb_.readAllStandardOutput());
        return number.contains(u'\n') || xvfb_.state() == QProcess::NotRunning;
    }, 20000);
    if (!number.contains(u'\n')) {
        error_ = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(xvfb_.readAllStandardError());
        return;
    }
    // For example, output "3\n" gives the name ":3".
    name_ = u':' + number.trimmed();
}

XDisplay::~XDisplay()
{
    stopProcess(xvfb_);
}

XDesktop::XDesktop(QSize screen, QMargins reserved) : display_(screen)
{
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    if (!display_.running()) {
        error_ = display_.error();
        return;
    }
    const QString config = dir_.filePath(QStringLiteral("rc.xml"));
    const QString ready = dir_.filePath(QStringLiteral("managing"));
    writeFile(config, windowManagerConfig(reserved));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_.name());
    env.insert(QStringLiteral("HOME"), dir_.path()); // no user's menus, autostart or session
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir_.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir_.path());
    // The bus address names a file in the temporary folder that this code never makes.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("no-bus")));
    windowManager_.setProcessEnvironment(env);
    windowManager_.setProgram(QStringLiteral("openbox"));
    // --startup runs once the window manager manages the screen.
    windowManager_.setArguments({QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), config,
                                 QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
    windowManager_.start();
    if (!windowManager_.waitForStarted(10000)) {
        error_ = QStringLiteral("openbox did not start (scripts/install-deps.sh installs it): ") + windowManager_.errorString();
        return;
    }
    // Waits up to 30 s; the second check tells a managed screen apart from a timeout or from
    // openbox exiting before it managed the screen.
    if (!waitFor([&] { return QFile::exists(ready) || windowManager_.state() == QProcess::NotRunning; }, 30000) ||
        !QFile::exists(ready))
        error_ = QStringLiteral("openbox does not manage the display: ") +
                 QString::fromLocal8Bit(windowManager_.readAllStandardError());
}

XDesktop::~XDesktop()
{
    stopProcess(windowManager_);
}

void XDesktop::runTests(const QString &filter, int timeoutMs)
{
    // ASSERT_TRUE returns from this function on failure, so no child runs without a working
    // desktop.
    ASSERT_TRUE(running()) << error().toStdString();
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The marker makes the child's main() choose xcb; WAYLAND_DISPLAY is removed so that the child
    // uses this X display.
    env.insert(QLatin1String(kDesktopVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display_.name());
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // No session bus: none may be started for the run (accessibility, the web engine).
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("no-bus")));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(run.waitForStarted(10000)) << run.errorString().toStdString();
    // A run past timeoutMs is killed, so that its output can still be read and reported.
    const bool ended = run.waitForFinished(timeoutMs);
    if (!ended) {
        run.kill();
        run.waitForFinished(5000);
    }
    const QByteArray output = run.readAll();
    ASSERT_TRUE(ended) << "the run on the desktop did not end within " << timeoutMs << " ms:\n" << output.toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
    // A filter that matches no test, or a run in which a test skips, counts as a failure, not as a
    // pass.
    EXPECT_TRUE(output.contains("[ RUN      ]")) << "no test ran on the desktop:\n" << output.toStdString();
    EXPECT_FALSE(output.contains("[  SKIPPED ]")) << output.toStdString();
}

} // namespace q7test
