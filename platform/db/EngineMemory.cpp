// The embedded engine's released memory, kept for its reuse (EngineMemory.h): the engine's
// references pointed at the keeping (EngineMemoryKeeping.cpp), and its giving back when the
// program is idle.

#include "platform/db/EngineMemory.h"

#include "platform/db/EngineIcu.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <dlfcn.h>
#include <mutex>

#include <sys/types.h>

namespace plat::db {

namespace {

// Half a second after the last keeping on the program's thread, what is kept goes back.
void giveBackWhenIdle()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown() || QThread::currentThread() != app->thread())
        return;
    static QTimer *timer = nullptr;
    if (!timer) {
        timer = new QTimer(app);
        timer->setSingleShot(true);
        timer->setInterval(500);
        QObject::connect(timer, &QTimer::timeout, [] { engineMemoryIdle(); });
        QObject::connect(app, &QObject::destroyed, [] { timer = nullptr; });
    }
    timer->start();
}

// The engine's references.
void *engineMmap(void *addr, size_t length, int prot, int flags, int fd, off_t offset)
{
    return mapForEngine(addr, length, prot, flags, fd, long(offset));
}

int engineMunmap(void *addr, size_t length)
{
    return unmapForEngine(addr, length);
}

std::atomic<bool> redirected{false};

void keepEngineMemory()
{
    if (!engineMemoryMayBeKept())
        return;
    int pointed = 0;
    for (void *library : {engineLibrary(), dlopen("libfbclient.so.2", RTLD_LAZY | RTLD_NOLOAD)}) {
        if (!library)
            continue;
        for (const char *name : {"mmap", "mmap64"})
            pointed += redirectReferencesOf(library, name, reinterpret_cast<const void *>(&engineMmap));
        pointed += redirectReferencesOf(library, "munmap", reinterpret_cast<const void *>(&engineMunmap));
    }
    redirected = pointed > 0;
    if (redirected)
        setEngineMemoryKeptNotice(&giveBackWhenIdle);
}

} // namespace

void prepareEngine()
{
    static std::once_flag once;
    std::call_once(once, [] {
        prepareEngineIcuLookup();
        keepEngineMemory();
    });
}

bool keepingEngineMemory()
{
    return engineMemoryMayBeKept() && redirected;
}

} // namespace plat::db
