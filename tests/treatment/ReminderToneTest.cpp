// A reminder's tone: its samples (pitch, length, format), how long a sink is kept to play it
// out, and the player beside the program, which says when there is no sound output so that
// the bell rings instead.

#include "treatment/Tone.h"
#include "treatment/TonePlayback.h"
#include "treatment/TonePlayer.h"

#include <QFileInfo>
#include <QPluginLoader>
#include <QtEndian>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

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

// A sink as a sound server's would behave: it takes samples, falls idle once it has taken the
// last, and plays them at the pace the test sets.
class RecordingSink : public ToneSink {
public:
    explicit RecordingSink(ToneFormat f) : format_(f) {}
    ToneFormat format() const override { return format_; }
    void append(const QByteArray &s) override
    {
        samples.append(s);
        if (state_ == State::Idle)
            become(State::Active); // the sink pulls again
    }
    void start() override
    {
        ++starts;
        failedAtStart = failsAtStart;
        if (!stopsAtStart) {
            become(State::Active);
        } else if (stateChanged) {
            stateChanged(); // an output that refuses says it stays stopped
        }
    }
    void stop() override
    {
        ++stops;
        become(State::Stopped);
    }
    State state() const override { return state_; }
    bool failed() const override { return failedAtStart; }
    qint64 playedUSecs() const override { return played; }
    qint64 bufferUSecs() const override { return buffer; }
    void dispose() override { disposed = true; }

    void become(State s)
    {
        if (s == state_)
            return;
        state_ = s;
        if (stateChanged)
            stateChanged();
    }
    qint64 lengthUSecs() const { return qint64(samples.size()) / (2 * format_.channels) * 1000000 / format_.sampleRate; }

    QByteArray samples;
    qint64 played = 0;
    qint64 buffer = 200000;
    int starts = 0, stops = 0;
    bool stopsAtStart = false, failsAtStart = false, failedAtStart = false, disposed = false;

private:
    ToneFormat format_;
    State state_ = State::Stopped;
};

struct PlaybackRig {
    std::vector<std::unique_ptr<RecordingSink>> sinks;
    bool noOutput = false;
    bool stopsAtStart = false, failsAtStart = false;
    qint64 now = 0;
    QList<qint64> wakes;
    TonePlayback playback{[this]() -> ToneSink * {
                              if (noOutput)
                                  return nullptr;
                              sinks.push_back(std::make_unique<RecordingSink>(ToneFormat{48000, 2}));
                              sinks.back()->stopsAtStart = stopsAtStart;
                              sinks.back()->failsAtStart = failsAtStart;
                              return sinks.back().get();
                          },
                          [this] { return now; }, [this](qint64 ms) { wakes.append(ms); }};
    RecordingSink &sink() { return *sinks.back(); }
};

TEST(ReminderTone, TheSinkStopsOnlyOnceItHasPlayedTheWholeToneOut)
{
    PlaybackRig rig;
    ASSERT_TRUE(rig.playback.play(1000, 1000));
    RecordingSink &sink = rig.sink();
    EXPECT_EQ(sink.starts, 1);
    EXPECT_EQ(sink.lengthUSecs(), 1000000);
    const std::vector<int> s = channelSamples(sink.samples, 2, 0);
    ASSERT_EQ(s.size(), 48000u);
    // The tone ends in a fade: its last milliseconds grow ever quieter, down to nothing.
    const auto loudest = [&](size_t from, size_t to) {
        int peak = 0;
        for (size_t i = from; i < to; ++i)
            peak = std::max(peak, std::abs(s[i]));
        return peak;
    };
    const size_t ms = 48;
    EXPECT_GT(loudest(s.size() - 10 * ms, s.size() - 9 * ms), kToneAmplitude * 9 / 10);
    for (size_t k = kToneFadeMs; k > 1; --k)
        EXPECT_LT(loudest(s.size() - k * ms + ms, s.size() - k * ms + 2 * ms), loudest(s.size() - k * ms, s.size() - k * ms + ms))
            << k << " ms before the end";
    EXPECT_LT(loudest(s.size() - ms, s.size()), kToneAmplitude / 4);

    // The sink has taken the last sample but the server has played 0.8 s of it: it goes on.
    rig.now = 800000;
    sink.played = 800000;
    sink.become(ToneSink::State::Idle);
    EXPECT_EQ(sink.stops, 0) << "stopped before the sound server played the rest";
    ASSERT_FALSE(rig.wakes.isEmpty());
    EXPECT_EQ(rig.wakes.last(), 200) << "looks again when the rest should have played";
    rig.now += 150000;
    sink.played += 150000;
    rig.playback.check();
    EXPECT_EQ(sink.stops, 0);
    EXPECT_EQ(rig.wakes.last(), 50);
    rig.now += 50000;
    sink.played = 1000000;
    rig.playback.check();
    EXPECT_EQ(sink.stops, 1);
    EXPECT_TRUE(sink.disposed);
    EXPECT_FALSE(rig.playback.sounding());
}

TEST(ReminderTone, AFurtherToneWhilePlayingOutLengthensTheWaitAndAStillClockEndsIt)
{
    PlaybackRig rig;
    ASSERT_TRUE(rig.playback.play(1000, 1000));
    RecordingSink &sink = rig.sink();
    sink.played = 900000;
    sink.become(ToneSink::State::Idle);
    ASSERT_TRUE(rig.playback.play(1000, 1000)) << "the second tone follows on the same sink";
    EXPECT_EQ(rig.sinks.size(), 1u);
    EXPECT_EQ(sink.lengthUSecs(), 2000000);
    EXPECT_EQ(sink.state(), ToneSink::State::Active);
    sink.played = 1000000;
    sink.become(ToneSink::State::Idle);
    rig.playback.check();
    EXPECT_EQ(sink.stops, 0) << "a second of the second tone is still to play";

    // A sink whose clock stands still is stopped once twice its buffer has passed.
    rig.now += 399000;
    rig.playback.check();
    EXPECT_EQ(sink.stops, 0);
    rig.now += 1000;
    rig.playback.check();
    EXPECT_EQ(sink.stops, 1);

    // The next tone opens a sink of its own.
    ASSERT_TRUE(rig.playback.play(440, 100));
    EXPECT_EQ(rig.sinks.size(), 2u);
    EXPECT_EQ(rig.sink().lengthUSecs(), 100000);
}

TEST(ReminderTone, AnOutputThatFailsAtItsStartPlaysNothingAndSaysSo)
{
    for (const bool stopsAtStart : {true, false}) {
        SCOPED_TRACE(stopsAtStart ? "stopped within its start" : "failed at its start");
        PlaybackRig rig;
        rig.stopsAtStart = stopsAtStart;
        rig.failsAtStart = !stopsAtStart;
        EXPECT_FALSE(rig.playback.play(1000, 1000));
        EXPECT_TRUE(rig.sink().disposed);
        EXPECT_FALSE(rig.playback.sounding());
        rig.stopsAtStart = rig.failsAtStart = false;
        EXPECT_TRUE(rig.playback.play(1000, 1000)) << "the next tone tries again";
        EXPECT_EQ(rig.sinks.size(), 2u);
    }
    PlaybackRig none;
    none.noOutput = true;
    EXPECT_FALSE(none.playback.play(1000, 1000));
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
