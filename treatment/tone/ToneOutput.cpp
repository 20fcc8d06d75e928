// The reminders' tone on Qt Multimedia's default audio output, as a plugin of the program
// (TonePlayer.h). The samples are pulled from a buffer that a further tone lengthens; when
// the sink stops is decided by treat::TonePlayback (it waits until the sink has played the
// whole tone out).

#include "treatment/Tone.h"
#include "treatment/TonePlayback.h"
#include "treatment/TonePlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>
#include <QTimer>
#include <cstring>

namespace {

// The samples still to play; read by the sink, lengthened by the next tone.
class ToneSource : public QIODevice {
public:
    // Opened at construction so the sink can read as soon as start is called.
    explicit ToneSource(QObject *parent) : QIODevice(parent) { open(QIODevice::ReadOnly); }
    void append(const QByteArray &samples)
    {
        data_.append(samples);
        // Tells a reader that may have drained the buffer that more samples are there.
        emit readyRead();
    }
    // The sink reads the samples as a stream and never seeks.
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return data_.size() - pos_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        // Returns 0 once every appended sample is read, which the sink meets as an underrun until
        // the next append.
        const qint64 n = qMin(max, qint64(data_.size()) - pos_);
        std::memcpy(out, data_.constData() + pos_, size_t(n));
        pos_ += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 pos_ = 0;
};

// Qt Multimedia's audio sink as the tones drive it.
class AudioToneSink : public QObject, public treat::ToneSink {
public:
    AudioToneSink(const QAudioDevice &device, const QAudioFormat &format, QObject *parent)
        : QObject(parent), sink_(new QAudioSink(device, format, this)), source_(new ToneSource(this)), format_(format)
    {
        // Forwards each state change to ToneSink's stateChanged callback when one is set.
        connect(sink_, &QAudioSink::stateChanged, this, [this] {
            if (stateChanged)
                stateChanged();
        });
    }

    treat::ToneFormat format() const override { return {format_.sampleRate(), format_.channelCount()}; }
    void append(const QByteArray &samples) override { source_->append(samples); }
    void start() override { sink_->start(source_); }
    void stop() override { sink_->stop(); }
    // Suspended and any other running state count as Active.
    State state() const override
    {
        switch (sink_->state()) {
        case QAudio::IdleState:
            return State::Idle;
        case QAudio::StoppedState:
            return State::Stopped;
        default:
            return State::Active;
        }
    }
    bool failed() const override
    {
        // An underrun only means the samples ran out, which is how every tone ends, so it is not a
        // failure.
        return sink_->error() != QAudio::NoError && sink_->error() != QAudio::UnderrunError;
    }
    qint64 playedUSecs() const override { return sink_->processedUSecs(); }
    // Bytes to microseconds in the chosen format: 9600 bytes of 48000 Hz mono Int16 are 4800
    // frames, 100000 µs.
    qint64 bufferUSecs() const override { return format_.durationForBytes(qint32(sink_->bufferSize())); }
    void dispose() override
    {
        // No further state change reaches playback after it has given the sink up; deletion waits
        // for the event loop.
        sink_->disconnect(this);
        deleteLater();
    }

private:
    QAudioSink *sink_;
    ToneSource *source_;
    QAudioFormat format_;
};

class ToneOutput : public QObject, public TonePlayer {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID Q7TonePlayer_iid)
    Q_INTERFACES(TonePlayer)

public:
    ToneOutput()
    {
        clock_.start();
        wake_.setSingleShot(true);
        // Playback arms this single-shot timer through its third callback and re-checks the sink
        // when it fires.
        connect(&wake_, &QTimer::timeout, this, [this] { playback_.check(); });
    }

    bool play(int hz, int ms) override { return playback_.play(hz, ms); }

private:
    treat::ToneSink *openSink()
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return nullptr;
        QAudioFormat f;
        // First 48 kHz mono 16-bit; if the device refuses, its preferred rate and channel count
        // with Int16, and if that is refused too, no sink.
        f.setSampleRate(48000);
        f.setChannelCount(1);
        f.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(f)) {
            f.setSampleRate(device.preferredFormat().sampleRate());
            f.setChannelCount(device.preferredFormat().channelCount());
        }
        if (!device.isFormatSupported(f))
            return nullptr;
        return new AudioToneSink(device, f, this);
    }

    QElapsedTimer clock_;
    QTimer wake_;
    // Callbacks to open a sink, read the clock in microseconds and arm the wake timer; declared
    // after clock_ and wake_ so both exist when playback_ is built.
    treat::TonePlayback playback_{[this] { return openSink(); }, [this] { return clock_.nsecsElapsed() / 1000; },
                                  [this](qint64 ms) { wake_.start(int(ms)); }};
};

} // namespace

#include "ToneOutput.moc"
