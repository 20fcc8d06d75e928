// Every test program keeps the engine's released memory (platform/db/EngineMemory.h) for the
// whole run and more of it than the program does: a test program makes and frees thousands of
// attachments, transactions and statements, and the program's limit and its giving back when
// idle would send most of their memory back to the system between two tests.
//
// What this hides, as in the program: a use of engine memory after the engine gave it back.
// Q7_KEEP_ENGINE_MEMORY=0 in a test program's environment sends every mapping and unmapping
// straight to the system (docs/developing.md, "Tests").

#include "platform/db/EngineMemory.h"

namespace {

const bool keptForTheRun = [] {
    plat::db::setEngineMemoryKept(std::size_t(128) << 20, false);
    return true;
}();

} // namespace
