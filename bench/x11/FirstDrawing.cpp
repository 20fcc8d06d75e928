/*
 * Starts a private Xvfb that reports its display number through a pipe, and watches a display's
 * top-level windows through the DAMAGE extension. The watcher selects root substructure events,
 * gives each new top-level window a damage object and drops it when the window is destroyed. A
 * damage report counts as a first drawing when its window carries the process's pid and is of the
 * normal kind, or has no kind. reset drains the queued events with pid 0, keeping only that
 * bookkeeping; waitForFirstDrawing then reads events until one matches or the timeout passes.
 */
#include "FirstDrawing.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace q7bench {

namespace {

// A window gone between its event and a question about it is no fault of the benchmark's.
int ignoreXErrors(Display *, XErrorEvent *)
{
    // Xlib ignores the handler's return value. The error is dropped rather than passed to the
    // default handler, which would end the benchmark.
    return 0;
}

} // namespace

VirtualDisplay::VirtualDisplay()
{
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe");
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // The X server dies with the benchmark, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, the death signal would never come, so the
        // child ends itself.
        if (::getppid() != parent)
            ::_exit(127);
        ::close(fds[0]);
        // Only Xvfb's own output is silenced. fds[1] stays open for -displayfd, which writes the
        // number and a newline.
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 "-noreset", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    // Each byte may wait up to 20 s. End of file (Xvfb exited) or a timeout stops the loop. For
    // "99\n" the name becomes ":99".
    while (::poll(&p, 1, 20000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not start (is the package xvfb installed?)");
    }
    name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay()
{
    // The server is reaped so no zombie remains.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

struct FirstDrawingWatcher::State {
    Display *dpy = nullptr;
    int damageEvent = 0;
    Atom pid = 0;
    Atom type = 0;
    Atom normal = 0;
    // Each top-level window maps to its damage object.
    std::map<Window, Damage> watched;

    long cardinal(Window w, Atom property) const
    {
        Atom actual = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char *data = nullptr;
        // -1 means the property is missing or is not a single 32-bit item. Xlib hands format-32
        // items back as long.
        long value = -1;
        if (XGetWindowProperty(dpy, w, property, 0, 1, False, AnyPropertyType, &actual, &format, &n, &after, &data) ==
                Success &&
            data && n == 1 && format == 32)
            value = *reinterpret_cast<long *>(data);
        if (data)
            XFree(data);
        return value;
    }

    bool mainWindowOf(Window w, pid_t process) const
    {
        if (cardinal(w, pid) != long(process))
            return false;
        // Only the first listed type is checked. A window without the type property counts as a
        // main window.
        const long kind = cardinal(w, type); // the first of the window's kinds
        return kind == -1 || Atom(kind) == normal;
    }

    // Answers whether the event is the first drawing of the main window of `process`.
    bool handle(XEvent &e, pid_t process)
    {
        // With XDamageReportNonEmpty the server reports once, when the damage first becomes
        // non-empty. Nothing here subtracts damage, so each window yields one report: its first
        // drawing.
        if (e.type == CreateNotify && e.xcreatewindow.parent == DefaultRootWindow(dpy)) {
            watched[e.xcreatewindow.window] = XDamageCreate(dpy, e.xcreatewindow.window, XDamageReportNonEmpty);
        } else if (e.type == DestroyNotify) {
            watched.erase(e.xdestroywindow.window); // its damage went with it
        } else if (e.type == damageEvent + XDamageNotify) {
            const auto &damage = reinterpret_cast<XDamageNotifyEvent &>(e);
            // Process 0, as passed by reset, never matches.
            return process > 0 && mainWindowOf(damage.drawable, process);
        }
        return false;
    }
};

FirstDrawingWatcher::FirstDrawingWatcher(const std::string &display) : d_(std::make_unique<State>())
{
    XSetErrorHandler(ignoreXErrors);
    d_->dpy = XOpenDisplay(display.c_str());
    if (!d_->dpy)
        throw std::runtime_error("cannot open the display " + display);
    int error = 0;
    if (!XDamageQueryExtension(d_->dpy, &d_->damageEvent, &error))
        throw std::runtime_error("the X server has no DAMAGE extension");
    d_->pid = XInternAtom(d_->dpy, "_NET_WM_PID", False);
    d_->type = XInternAtom(d_->dpy, "_NET_WM_WINDOW_TYPE", False);
    d_->normal = XInternAtom(d_->dpy, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    // XSync makes the selection take effect before the constructor returns, so no window made
    // later is missed.
    XSelectInput(d_->dpy, DefaultRootWindow(d_->dpy), SubstructureNotifyMask);
    XSync(d_->dpy, False);
}

FirstDrawingWatcher::~FirstDrawingWatcher()
{
    if (d_->dpy)
        XCloseDisplay(d_->dpy);
}

void FirstDrawingWatcher::reset()
{
    // Flushes and waits so that every event up to now is queued before draining.
    XSync(d_->dpy, False);
    XEvent e;
    while (XPending(d_->dpy)) {
        XNextEvent(d_->dpy, &e);
        d_->handle(e, 0);
    }
}

std::optional<std::chrono::steady_clock::time_point> FirstDrawingWatcher::waitForFirstDrawing(pid_t pid,
                                                                                               std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    XEvent e;
    for (;;) {
        while (XPending(d_->dpy)) {
            XNextEvent(d_->dpy, &e);
            if (d_->handle(e, pid))
                return std::chrono::steady_clock::now();
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd p{ConnectionNumber(d_->dpy), POLLIN, 0};
        ::poll(&p, 1, int(left.count()));
    }
}

} // namespace q7bench
