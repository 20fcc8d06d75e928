#pragma once
// A desktop of a test's own, for what only a desktop decides (window states and placement, a
// modal window as the window manager keeps it): an X display (Xvfb) with a window manager
// (openbox) on it, both stopped when the object goes.
//
// A test program runs offscreen, so the part of a test that needs the desktop runs in a second
// run of the same program on that display:
//
//     TEST(Windows, OpenMaximised)                    // run by ctest, offscreen
//     {
//         q7test::XDesktop desktop;
//         ASSERT_TRUE(desktop.running()) << desktop.error();
//         desktop.runTests("WindowsOnDesktop.*");     // that run's failures are this test's
//     }
//     TEST(WindowsOnDesktop, OpenMaximised)           // runs only on the desktop
//     {
//         Q7_ON_DESKTOP_ONLY();
//         ...
//     }

#include <QMargins>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

namespace q7test {

// An X display of a test's own (Xvfb, no window manager, no session bus of its own), stopped
// when the object goes.
class XDisplay {
public:
    explicit XDisplay(QSize screen = {1024, 768});
    ~XDisplay();
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;

    bool running() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    QString name() const { return name_; } // ":N"

private:
    QProcess xvfb_;
    QString name_;
    QString error_;
};

class XDesktop {
public:
    // A screen of this size; the window manager keeps `reserved` at the screen's edges free of
    // windows (as panels do), so the work area is the screen less these margins.
    explicit XDesktop(QSize screen = {1024, 768}, QMargins reserved = {0, 24, 0, 40});
    ~XDesktop();
    XDesktop(const XDesktop &) = delete;
    XDesktop &operator=(const XDesktop &) = delete;

    bool running() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    QString display() const { return display_.name(); } // ":N"

    // Runs the tests that match the gtest filter in this test program on the display, waits
    // for them (at most timeoutMs) and reports every failure of theirs as a failure of the
    // calling test, with their output.
    void runTests(const QString &filter, int timeoutMs = 240000);

private:
    QTemporaryDir dir_;
    XDisplay display_;
    QProcess windowManager_;
    QString error_;
};

// Whether this run of the test program is the one on a test's desktop.
bool onXDesktop();

} // namespace q7test

// The first line of a test that only means something on a desktop (run through runTests).
#define Q7_ON_DESKTOP_ONLY()                                                                     \
    do {                                                                                         \
        if (!q7test::onXDesktop())                                                               \
            GTEST_SKIP() << "runs on a desktop of its own, through the test that starts one";    \
    } while (false)
