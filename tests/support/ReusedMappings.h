#pragma once
// The database engine's released memory, kept by every test program for the engine's reuse
// (ReusedMappings.cpp).

#include <cstddef>

namespace q7test {

// Whether this process keeps the engine's released memory: unless Q7_KEEP_ENGINE_MEMORY=0 was
// in its environment when it started.
bool keepingEngineMemory();
// How many mappings were handed out again to the engine since the process started.
std::size_t mappingsHandedOutAgain();
// An anonymous read-write mapping of length bytes, mapped as a request of the code at caller
// would be (only the engine's and its client library's are kept); MAP_FAILED when refused.
void *mapAsIfFrom(const void *caller, std::size_t length);

} // namespace q7test
