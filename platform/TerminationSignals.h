#pragma once
// SIGTERM and SIGINT held back while the start-up cannot take them as the program means to.
//
// The program closes its main window through its normal closing path on these signals
// (core/Application.cpp). Until its handlers are in place for good, a signal must not reach
// another handler: the database engine installs its own at its first attachment, made on the
// warm-up's thread while the windows are built (platform/db/EngineWarmUp.h), and the
// program's are put back only when the main thread first waits for that attachment. So the
// main thread blocks both signals before it starts any thread: every thread started then
// (the font configuration's, Qt's, the warm-up's, the engine's) inherits them blocked and
// never takes them, and the main thread unblocks them when the last hold ends, when a signal
// that came meanwhile is delivered to the handler then in place.
//
// Holds are counted and made and ended on the main thread only. The program ends its holds
// before it shows any message box of the start-up (core/Application.cpp).
//
// A thread started under a hold keeps the two signals blocked for its life, and a signal
// mask is inherited across fork and exec: a process started from such a thread would never
// take them, and a logout would not end it. So from the first hold on, every child made by
// fork() takes them again as the process did before that hold, whichever thread forks. That
// cannot reach a child whose maker sets the mask it saved before the fork again (libdbus
// does, when it starts dbus-launch from Qt's D-Bus thread: the program never lets it,
// platform/SessionBus.h) or one made without fork() (QProcess's clone, posix_spawn): the
// program starts its own children from the main thread once its holds have ended.
//
//   plat::TerminationSignalHold hold;  // first thing in the entry routine
//   ... start threads, install the handlers ...
//   hold.release();                     // or at the end of the scope

namespace plat {

class TerminationSignalHold {
public:
    TerminationSignalHold();
    ~TerminationSignalHold() { release(); }
    TerminationSignalHold(const TerminationSignalHold &) = delete;
    TerminationSignalHold &operator=(const TerminationSignalHold &) = delete;

    // Ends this hold (once); the signals come through again when it was the last.
    void release();

private:
    bool held_ = true;
};

} // namespace plat
