#pragma once
// The embedded engine's shared files in the program's lock folder (FIREBIRD_LOCK, see
// FbInternal.h). The program's end shuts the engine down (plat::runBeforeExit), which removes
// the run's trace configuration file (fb_trace_*); a run that was killed leaves its one
// behind, which no later run takes up again.

namespace plat::db {

// Removes the trace configuration files of earlier runs from the program's own lock folder.
// Called while this process is attached: the engine's trace storage (fb12_trace) then names
// the file in use, and no other process can set it up anew. Does nothing in a lock folder
// FIREBIRD_LOCK named before the start, or when the storage names none of the files.
void removeStaleEngineFiles();

} // namespace plat::db
