/*
 * Builds a sine tone as 16-bit little-endian PCM, with linear fades at both ends.
 */
#include "treatment/Tone.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace treat {

QByteArray ToneSamples(int hz, int ms, const ToneFormat &format)
{
    if (hz <= 0 || ms <= 0 || format.sampleRate <= 0 || format.channels <= 0)
        return {};
    // For example, 100 ms at 48000 Hz mono gives 4800 frames, or 9600 bytes.
    const qint64 frames = qint64(format.sampleRate) * ms / 1000;
    // 5 ms at 48000 Hz gives a fade of 240 frames, and at least 1 so that the gain is never
    // divided by zero.
    const qint64 fade = std::max<qint64>(1, qint64(format.sampleRate) * kToneFadeMs / 1000);
    QByteArray out(qsizetype(frames * format.channels * 2), Qt::Uninitialized);
    char *p = out.data();
    for (qint64 i = 0; i < frames; ++i) {
        // Gain rises from 0 over the first fade frames and falls to 0 at the last frame, with full
        // gain in between.
        const double gain = std::min({1.0, double(i) / double(fade), double(frames - 1 - i) / double(fade)});
        const double v = std::sin(2.0 * std::numbers::pi * double(hz) * double(i) / double(format.sampleRate));
        const auto sample = qint16(std::lround(kToneAmplitude * gain * v));
        // Every channel of a frame gets the same sample.
        for (int c = 0; c < format.channels; ++c, p += 2)
            qToLittleEndian(sample, p);
    }
    return out;
}

} // namespace treat
