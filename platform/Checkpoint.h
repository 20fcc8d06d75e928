#pragma once
// Named moments where a crash matters most: between a durable write and the commit that
// depends on it (a client accepted but not yet in the shared database, a shared database
// written but not committed, a test posted but not committed ...). The program passes them
// without doing anything; the kill test installs a hook that stops the process there, so
// that it can be killed at exactly that moment and the restart checked. The hook runs on the
// thread that passes the checkpoint: "font configuration" on the thread that reads it at
// the start (platform/FontConfiguration.h), "engine started" (the database engine's first
// attachment made, its signal handlers in place of the program's) on the warm-up's thread
// (platform/db/EngineWarmUp.h), "new file synced" (a copy that never replaces, its bytes on the
// disk and not yet under its name: platform/Folders.h) on the thread that makes the copy,
// "versions part committed" and "versions prepared" on the thread that gives the cards of a
// database their records (the shared database's may be a thread of its own, core/CardStore.h),
// every other one on the main thread.

#include <functional>

namespace plat {

void checkpoint(const char *name);

// Installs the hook (an empty function removes it).
void setCheckpointHook(std::function<void(const char *name)> hook);

} // namespace plat
