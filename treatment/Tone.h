#pragma once
// A reminder's tone: a sine of one pitch and length as signed 16-bit PCM samples (little
// endian, the channels of a frame side by side), its first and last milliseconds faded so
// that it starts and ends without a click.

#include <QByteArray>

namespace treat {

struct ToneFormat {
    int sampleRate = 48000;
    int channels = 1;
};

inline constexpr int kToneAmplitude = 16000; // of 32767
inline constexpr int kToneFadeMs = 5;

// ms milliseconds of a sine at hz: sampleRate * ms / 1000 frames; empty for values that
// give no sound.
QByteArray ToneSamples(int hz, int ms, const ToneFormat &format = {});

} // namespace treat
