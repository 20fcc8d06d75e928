#pragma once
// The one clock of the program. Everything that depends on the time of day (the log's
// name and lines, the open point, reminders, dates of new records) reads it here, so that
// tests can set it.

#include <QDateTime>

namespace plat {

class Clock {
public:
    static QDateTime now();           // local date and time
    static void set(const QDateTime &t); // freeze the clock at t
    static void advance(qint64 ms);   // move a frozen clock on
    static void reset();              // back to the system clock
    static bool isFrozen();

    // Milliseconds on a clock that never goes back, from an arbitrary start: for intervals
    // only. It stands still while the clock is frozen (set() again does not move it: a change
    // of the time of day is no interval) and moves with advance(); after reset() it goes on
    // from where it stood, never back.
    static qint64 monotonicMs();
};

} // namespace plat
