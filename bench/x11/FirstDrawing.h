#pragma once
// The start-up on a real X display: a virtual X server (Xvfb) of the benchmark's own, and a
// watcher that tells when a process's main window is first drawn, as the X server sees it
// (the damage report of the window's first contents, XDamage). Kept apart from Qt's headers:
// Xlib's macros clash with Qt's names.

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace q7bench {

// An Xvfb on a free display number, ended with the object. Throws when it cannot start.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // ":N", for DISPLAY.
    const std::string &name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// Watches the top-level windows of a display from its construction on: every window made
// is watched for drawing. A process's main window is its top-level window of the normal
// kind (_NET_WM_WINDOW_TYPE_NORMAL; a wait box or tool window is not one).
class FirstDrawingWatcher {
public:
    explicit FirstDrawingWatcher(const std::string &display); // throws without XDamage
    ~FirstDrawingWatcher();
    FirstDrawingWatcher(const FirstDrawingWatcher &) = delete;
    FirstDrawingWatcher &operator=(const FirstDrawingWatcher &) = delete;

    // Forgets the events so far (call it before starting the process watched).
    void reset();
    // Waits for the first drawing of the main window of process `pid`; answers when the
    // X server reported it, nothing after `timeout`.
    std::optional<std::chrono::steady_clock::time_point> waitForFirstDrawing(pid_t pid, std::chrono::milliseconds timeout);

private:
    struct State;
    std::unique_ptr<State> d_;
};

} // namespace q7bench
