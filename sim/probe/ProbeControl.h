#pragma once
// Control entry points of the simulated measuring probe (device1.so and lite-probe.so).
// The program never calls them; tests resolve them by name to script the probe and to read
// back the calls it received.
//
// GETDATA answers, in this order of precedence:
//  1. samples queued with q7probe_push / q7probe_push_reading;
//  2. the control window, when it is open (Q7_PROBE_WINDOW=1 and a Qt application runs);
//  3. the script: the file named in Q7_PROBE_SCRIPT when the library is loaded, or the
//     built-in demo (every point of a 24-point test touched for 3.5 s with a varying
//     reading, then lifted for 1.5 s).
// After q7probe_reset only queued samples are answered (no script) until a script is set.
// Without a sample GETDATA answers 1 with status 0 (no new sample); while the probe is
// unplugged it answers 0.
//
// Script lines ('#' starts a comment):
//   open-delay N          OPEN answers 0 for its first N calls
//   id TEXT               the identifier GETHID returns (at most 11 characters)
//   touch N READING [J]   N samples touching with READING (0..200), varying by up to +-J
//   touch N raw RAW [J]   the same with a raw ADC value (0..65535)
//   lift N                N samples without contact (raw 0)
//   idle N                N calls without a new sample (status 0)
//   gone N                N calls answering 0 (the device is gone)
//   repeat                start over from the first sample line

#include <cstdint>

extern "C" {

// Back to the state after loading, without script: empty queue and call log, OPEN answers
// at once, identifier "Q7SIM-0001", plugged in, not open.
void q7probe_reset(void);
// Sets the script from text (lines as above); answers the number of sample lines, or -1
// (and keeps the old script) when a line cannot be read.
int q7probe_set_script(const char *text);
void q7probe_set_open_delay(int calls);
// The GETHID bytes: count bytes (at most 12) are copied, the rest of the 12 are zero. Twelve
// bytes without a zero make an identifier without terminator.
void q7probe_set_id(const uint8_t *bytes, int count);
// Unplugged: OPEN and GETDATA answer 0.
void q7probe_set_plugged(int plugged);
// Queues `times` GETDATA answers: result byte, status byte, raw reading, flag byte.
void q7probe_push(uint8_t result, uint8_t status, unsigned raw, uint8_t flag, int times);
// Queues `times` touching samples whose calibrated reading is `reading` (0 = lifted).
void q7probe_push_reading(int reading, int times);
int q7probe_queued(void);
// The calls received, as text: "OPEN", "GETHID", "DEBLOCK 1", "SETBEEP 10 10 1",
// "SETCOLOR 1 2 3 0" (three numbers on lite-probe.so), "GETDATA", "CLOSE", "GETDLLINFO".
int q7probe_call_count(void);
const char *q7probe_call(int index);
void q7probe_clear_calls(void);
// Whether OPEN has answered and CLOSE has not been called since.
int q7probe_is_open(void);
}
