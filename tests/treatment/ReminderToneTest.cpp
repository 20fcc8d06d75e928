// A reminder's tone: its samples (pitch, length, format) and the player beside the program,
// which says when there is no sound output so that the bell rings instead.

#include "treatment/Tone.h"
#include "treatment/TonePlayer.h"

#include <QFileInfo>
#include <QPluginLoader>
#include <QtEndian>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace treat;

namespace {

std::vector<int> channelSamples(const QByteArray &pcm, int channels, int channel)
{
    std::vector<int> out;
    for (qsizetype at = 2 * channel; at + 1 < pcm.size(); at += 2 * channels)
        out.push_back(qFromLittleEndian<qint16>(pcm.constData() + at));
    return out;
}

TEST(ReminderTone, IsASineOfItsPitchForItsLength)
{
    struct Case {
        int hz, ms, rate, channels;
    };
    for (const Case &c : {Case{1000, 1000, 48000, 1}, Case{1000, 1000, 44100, 2}, Case{440, 250, 22050, 1}}) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz " << c.ms << " ms at " << c.rate << " x " << c.channels);
        const QByteArray pcm = ToneSamples(c.hz, c.ms, {c.rate, c.channels});
        const qsizetype frames = qsizetype(c.rate) * c.ms / 1000;
        ASSERT_EQ(pcm.size(), frames * c.channels * 2) << "16-bit samples, every channel";
        const std::vector<int> s = channelSamples(pcm, c.channels, 0);
        for (int ch = 1; ch < c.channels; ++ch)
            EXPECT_EQ(channelSamples(pcm, c.channels, ch), s) << "channel " << ch;
        // One rising zero crossing per period: the pitch.
        int rising = 0, peak = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            rising += s[i - 1] < 0 && s[i] >= 0 ? 1 : 0;
            peak = std::max(peak, std::abs(s[i]));
        }
        EXPECT_NEAR(rising, c.hz * c.ms / 1000, 1);
        EXPECT_GT(peak, kToneAmplitude * 99 / 100);
        EXPECT_LE(peak, kToneAmplitude);
        // Faded in and out: no click at either end.
        EXPECT_EQ(s.front(), 0);
        EXPECT_LT(std::abs(s.back()), kToneAmplitude / 50);
        EXPECT_LT(std::abs(s[size_t(c.rate) / 1000]), kToneAmplitude / 4) << "still fading in after 1 ms";
    }
    EXPECT_TRUE(ToneSamples(0, 1000).isEmpty());
    EXPECT_TRUE(ToneSamples(1000, 0).isEmpty());
}

TEST(ReminderTone, ThePlayerBesideTheProgramSaysWhenThereIsNoSoundOutput)
{
    // No sound server to reach: the player plays nothing and says so.
    qputenv("PULSE_SERVER", "unix:/nonexistent/q7-no-sound");
    ASSERT_TRUE(QFileInfo::exists(TonePlayerPath())) << TonePlayerPath().toStdString();
    QPluginLoader loader(TonePlayerPath());
    QObject *instance = loader.instance();
    ASSERT_TRUE(instance) << loader.errorString().toStdString();
    auto *player = qobject_cast<TonePlayer *>(instance);
    ASSERT_TRUE(player);
    EXPECT_FALSE(player->play(1000, 1000));
    EXPECT_FALSE(PlayTone(1000, 1000));
}

} // namespace
