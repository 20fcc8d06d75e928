#pragma once
// The probe's calibration curve: a raw reading (0..65535) becomes a reading of -1..200.
// Header-only so that the simulated probe can invert it when a script names readings.

#include <cstdint>

// trunc((2.0384019 x - 1.0301419 + 0.030242527 x^2) / (0.032656913 x + 1 + 0.00012756338 x^2)),
// then 200 when above 200. x^2 is the unsigned 32-bit product, as the device firmware forms it.
inline int CalibrationCurve(unsigned raw)
{
    const double x = static_cast<double>(raw);
    const double x2 = static_cast<double>(static_cast<uint32_t>(raw) * static_cast<uint32_t>(raw));
    const double q = (2.0384019 * x - 1.0301419 + 0.030242527 * x2) / (0.032656913 * x + 1.0 + 0.00012756338 * x2);
    const int sig = static_cast<int>(q); // toward zero
    return sig > 200 ? 200 : sig;
}

// The smallest raw reading whose calibrated reading is at least `reading` (0..200).
inline unsigned RawForReading(int reading)
{
    if (reading <= -1)
        return 0;
    for (unsigned raw = 0; raw < 1000; ++raw) {
        if (CalibrationCurve(raw) >= reading)
            return raw;
    }
    return 993;
}
