#pragma once
// The embedded engine's released memory, kept for its reuse.
//
// The engine's memory pools take their memory from the system in extents of 64 KiB (and a
// little more) and give each back as soon as the pool that held it goes: every attachment,
// transaction and statement has pools of its own, and a start of the program makes and frees
// a few hundred extents. Every unmapping is a flush of the address translation caches of every
// processor that ran the process; on a virtual machine each flush goes through the hypervisor
// and waits for processors busy with other work, and on a busy machine the flushes cost the
// program a third of its start.
//
// The engine's references to mmap and munmap (its library's and the client library's, as
// the loader bound them) are pointed at the keeping below; nothing else in the process is
// touched. A private anonymous read-write mapping of at most 4 MiB that the engine gives back
// whole is kept, up to a limit, and handed out again, zeroed, for its next request of the same
// size: the engine gets a mapping the system could have given it. Everything else goes to the
// system as asked. What is kept is given back to the system once the program is idle (the
// program's event loop half a second after the last keeping, or when the program says so).
//
// What this hides: a use of engine memory after the engine gave it back, which would crash
// where the memory went back to the system. Q7_KEEP_ENGINE_MEMORY=0 in the environment keeps
// nothing (the tests run a share of the database tests so).

#include <cstddef>

namespace plat::db {

// Before an attachment of the embedded engine (the first in the process does the work, later
// calls return at once): loads the engine's library, answers its ICU lookups (EngineIcu.h) and
// keeps its released memory.
void prepareEngine();

// How much released engine memory is kept at most, and whether it is given back when the
// program is idle: by default 32 MiB, given back; none with Q7_KEEP_ENGINE_MEMORY=0, whatever
// is set here. Test programs keep more, for the whole run.
void setEngineMemoryKept(std::size_t mostBytes, bool givenBackWhenIdle);
// Whether released engine memory is kept in this process (its references were pointed at the
// keeping, and the environment does not forbid it).
bool keepingEngineMemory();
// The program is idle (its start-up is over): what is kept goes back to the system, where it is
// given back when idle.
void engineMemoryIdle();
// Gives every kept mapping back to the system.
void giveBackKeptEngineMemory();

// The keeping itself (EngineMemoryKeeping.cpp) uses nothing of Qt: the test programs preload it
// into the database tools they start.
// Whether the environment lets released engine memory be kept (Q7_KEEP_ENGINE_MEMORY is not 0).
bool engineMemoryMayBeKept();
// Called after each keeping where kept memory is given back when idle (the program's timer).
void setEngineMemoryKeptNotice(void (*notice)());
// What the engine's references call (and the tests): a mapping, as mmap answers; an
// unmapping, as munmap answers.
void *mapForEngine(void *addr, std::size_t length, int prot, int flags, int fd, long offset);
int unmapForEngine(void *addr, std::size_t length);
// How many mappings were handed out again to the engine since the process started (tests).
std::size_t engineMappingsHandedOutAgain();
// How many bytes are kept now (tests).
std::size_t engineMemoryKeptNow();

} // namespace plat::db
