#include "platform/Clock.h"

namespace plat {
namespace {
QDateTime &frozen()
{
    static QDateTime t;
    return t;
}
} // namespace

QDateTime Clock::now()
{
    return frozen().isValid() ? frozen() : QDateTime::currentDateTime();
}

void Clock::set(const QDateTime &t)
{
    frozen() = t;
}

void Clock::advance(qint64 ms)
{
    if (frozen().isValid())
        frozen() = frozen().addMSecs(ms);
}

void Clock::reset()
{
    frozen() = QDateTime();
}

bool Clock::isFrozen()
{
    return frozen().isValid();
}

} // namespace plat
