#pragma once
// The tones of one sound output, without the output itself: the samples are handed to a sink
// (Qt Multimedia's audio sink in the tone plugin, a recording sink in tests), and the sink is
// stopped only once it has played them all. A sink falls idle as soon as it has taken the last
// sample, while the sound server still holds up to a buffer of them; stopping it then cuts the
// tone short, at full amplitude. So an idle sink is stopped when its played time reaches the
// length of what it was given, or, should its clock stand still, once twice its buffer (the
// whole length given, for a sink that tells no buffer) has passed since it fell idle.

#include "treatment/Tone.h"

#include <QByteArray>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace treat {

// What the tones need of a sound output's sink.
class ToneSink {
public:
    enum class State { Active, Idle, Stopped };
    virtual ~ToneSink() = default;

    // The format the samples must have.
    virtual ToneFormat format() const = 0;
    // Samples to play after those given before (also while the sink plays).
    virtual void append(const QByteArray &samples) = 0;
    // Starts pulling the samples given; the sink may stop at once (no output).
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual State state() const = 0;
    virtual bool failed() const = 0;
    // Microseconds played since the start.
    virtual qint64 playedUSecs() const = 0;
    // Microseconds of sound the sink's buffer holds; 0 when it does not tell.
    virtual qint64 bufferUSecs() const = 0;
    // Ends the sink once control has left it (it may be inside one of its own signals); it
    // calls stateChanged no more.
    virtual void dispose() = 0;

    // Called by the sink whenever its state changes.
    std::function<void()> stateChanged;
};

// How long an idle sink still needs to play what it was given, in microseconds; 0: stop it
// now. givenUSecs is the length of all samples given, idleUSecs the time since it fell idle.
qint64 PlayOutWaitUSecs(qint64 givenUSecs, qint64 playedUSecs, qint64 bufferUSecs, qint64 idleUSecs);

class TonePlayback {
public:
    // Opens a sink on the default sound output; nullptr when there is none.
    using OpenSink = std::function<ToneSink *()>;
    // A steady clock in microseconds.
    using Clock = std::function<qint64()>;
    // Asks for check() to be called after ms milliseconds (a single-shot timer; a new request
    // replaces the one before).
    using Wake = std::function<void(qint64 ms)>;

    TonePlayback(OpenSink open, Clock clock, Wake wake);
    ~TonePlayback();
    TonePlayback(const TonePlayback &) = delete;
    TonePlayback &operator=(const TonePlayback &) = delete;

    // Plays a sine of hz for ms milliseconds after what still sounds; false when there is no
    // sound output or the sink stops at once.
    bool play(int hz, int ms);
    // Looks whether the idle sink has played everything (the wake-up's call).
    void check();
    // Whether a sink is open (a tone sounds or is still being played out).
    bool sounding() const { return sink_ != nullptr; }

private:
    // Hands a tone to the open sink.
    void give(int hz, int ms);
    void sinkStateChanged();
    void finish();
    qint64 givenUSecs() const;

    OpenSink open_;
    Clock clock_;
    Wake wake_;
    ToneSink *sink_ = nullptr;
    ToneFormat format_;
    qint64 givenFrames_ = 0;
    qint64 idleSince_ = -1; // clock time the sink fell idle, -1 while it plays
};

} // namespace treat
