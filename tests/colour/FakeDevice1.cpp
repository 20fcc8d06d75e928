// A stand-in for device1.so with only the light: SETCOLOR records its calls.

#include <cstdint>
#include <cstring>
#include <vector>

namespace {
std::vector<uint8_t> calls; // four bytes per call
}

extern "C" {

__attribute__((visibility("default"))) uint8_t SETCOLOR(uint8_t c1, uint8_t c2, uint8_t c3, uint8_t frequency)
{
    calls.insert(calls.end(), {c1, c2, c3, frequency});
    return 1;
}

// Copies the recorded calls (four bytes each) into out and forgets them; answers the count.
__attribute__((visibility("default"))) int FAKE_TAKE_CALLS(uint8_t *out, int maxCalls)
{
    const int n = int(calls.size() / 4) < maxCalls ? int(calls.size() / 4) : maxCalls;
    std::memcpy(out, calls.data(), std::size_t(n) * 4);
    calls.clear();
    return n;
}
}
