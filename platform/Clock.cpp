#include "platform/Clock.h"

#include <algorithm>
#include <chrono>

namespace plat {
namespace {
QDateTime &frozen()
{
    static QDateTime t;
    return t;
}

// The monotonic side: the system's steady clock plus an offset that keeps it from going back
// after a frozen stretch; while frozen, the value it stands at.
struct Steady {
    qint64 offset = 0;
    qint64 frozenAt = 0;
};
Steady &steady()
{
    static Steady s;
    return s;
}
qint64 systemSteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

QDateTime Clock::now()
{
    return frozen().isValid() ? frozen() : QDateTime::currentDateTime();
}

void Clock::set(const QDateTime &t)
{
    if (!isFrozen())
        steady().frozenAt = monotonicMs();
    frozen() = t;
}

void Clock::advance(qint64 ms)
{
    if (frozen().isValid()) {
        frozen() = frozen().addMSecs(ms);
        steady().frozenAt += std::max<qint64>(ms, 0);
    }
}

void Clock::reset()
{
    if (isFrozen()) {
        Steady &s = steady();
        s.offset = std::max(s.offset, s.frozenAt - systemSteadyMs());
    }
    frozen() = QDateTime();
}

bool Clock::isFrozen()
{
    return frozen().isValid();
}

qint64 Clock::monotonicMs()
{
    return isFrozen() ? steady().frozenAt : systemSteadyMs() + steady().offset;
}

} // namespace plat
