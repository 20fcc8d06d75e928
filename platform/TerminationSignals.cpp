#include "platform/TerminationSignals.h"

#include <csignal>
#include <pthread.h>

namespace plat {

namespace {

int holds = 0;
sigset_t unblockAtEnd;      // of the two, those not blocked before this round's first hold
sigset_t unblockInChildren; // of the two, those not blocked before the process's first hold
bool firstHoldMade = false;

// In a child made by fork(): the two signals as the process had them before the first hold.
void unblockInChild()
{
    pthread_sigmask(SIG_UNBLOCK, &unblockInChildren, nullptr);
}

sigset_t both()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

} // namespace

TerminationSignalHold::TerminationSignalHold()
{
    if (holds++ > 0)
        return;
    const sigset_t set = both();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &set, &before);
    sigemptyset(&unblockAtEnd);
    if (!sigismember(&before, SIGTERM))
        sigaddset(&unblockAtEnd, SIGTERM);
    if (!sigismember(&before, SIGINT))
        sigaddset(&unblockAtEnd, SIGINT);
    if (!firstHoldMade) {
        firstHoldMade = true;
        unblockInChildren = unblockAtEnd;
        pthread_atfork(nullptr, nullptr, unblockInChild);
    }
}

void TerminationSignalHold::release()
{
    if (!held_)
        return;
    held_ = false;
    if (--holds == 0)
        pthread_sigmask(SIG_UNBLOCK, &unblockAtEnd, nullptr);
}

} // namespace plat
