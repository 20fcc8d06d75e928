/*
 * Plays tones through one sink at a time and stops the sink only when its tones have played out.
 * play opens a sink or appends to the open one, and the sink's state changes and the wake-up's
 * check calls decide when an idle sink may be finished. finish clears sink_ before stopping, so
 * callbacks from the sink it is ending are ignored.
 */
#include "treatment/TonePlayback.h"

#include <algorithm>
#include <utility>

namespace treat {

qint64 PlayOutWaitUSecs(qint64 givenUSecs, qint64 playedUSecs, qint64 bufferUSecs, qint64 idleUSecs)
{
    const qint64 longest = bufferUSecs > 0 ? 2 * bufferUSecs : givenUSecs;
    // For example, given 100000 µs, played 60000, a buffer of 20000 and 10000 idle gives
    // min(40000, 30000) = 30000 µs.
    return std::max<qint64>(0, std::min(givenUSecs - playedUSecs, longest - idleUSecs));
}

TonePlayback::TonePlayback(OpenSink open, Clock clock, Wake wake)
    : open_(std::move(open)), clock_(std::move(clock)), wake_(std::move(wake))
{
}

TonePlayback::~TonePlayback()
{
    finish();
}

qint64 TonePlayback::givenUSecs() const
{
    return format_.sampleRate > 0 ? givenFrames_ * 1000000 / format_.sampleRate : 0;
}

void TonePlayback::give(int hz, int ms)
{
    const QByteArray samples = ToneSamples(hz, ms, format_);
    // Frames are counted rather than bytes, so that givenUSecs can turn them into time at the
    // sink's rate.
    givenFrames_ += samples.size() / (2 * std::max(1, format_.channels));
    sink_->append(samples);
}

bool TonePlayback::play(int hz, int ms)
{
    if (sink_) {
        give(hz, ms);
        return true;
    }
    ToneSink *sink = open_ ? open_() : nullptr;
    if (!sink)
        return false;
    sink_ = sink;
    format_ = sink->format();
    givenFrames_ = 0;
    idleSince_ = -1;
    give(hz, ms);
    // A sink that has been finished is no longer heard, whatever it still says.
    sink->stateChanged = [this, sink] {
        if (sink_ == sink)
            sinkStateChanged();
    };
    sink->start();
    // The sink's start can call back into finish through stateChanged, so this catches a sink that
    // is already gone.
    if (sink_ != sink)
        return false; // stopped within its start: already finished
    if (sink->failed() || sink->state() == ToneSink::State::Stopped) {
        finish();
        return false;
    }
    return true;
}

void TonePlayback::sinkStateChanged()
{
    if (!sink_)
        return;
    switch (sink_->state()) {
    case ToneSink::State::Stopped:
        finish();
        break;
    case ToneSink::State::Idle:
        // Only the first idle report sets the time, so repeated Idle states do not push the
        // deadline back.
        if (idleSince_ < 0)
            idleSince_ = clock_();
        check();
        break;
    case ToneSink::State::Active:
        idleSince_ = -1; // a further tone plays
        break;
    }
}

void TonePlayback::check()
{
    if (!sink_ || sink_->state() != ToneSink::State::Idle || idleSince_ < 0)
        return;
    const qint64 wait = PlayOutWaitUSecs(givenUSecs(), sink_->playedUSecs(), sink_->bufferUSecs(), clock_() - idleSince_);
    if (wait <= 0)
        finish();
    else if (wake_)
        wake_((wait + 999) / 1000);
}

void TonePlayback::finish()
{
    // sink_ is cleared before stop(), so a stateChanged raised by stopping finds no sink and does
    // nothing.
    ToneSink *sink = std::exchange(sink_, nullptr);
    if (!sink)
        return;
    sink->stop();
    sink->dispose();
    givenFrames_ = 0;
    idleSince_ = -1;
}

} // namespace treat
