// The reminders' tone on Qt Multimedia's default audio output, as a plugin of the program
// (TonePlayer.h). The samples are pulled from a buffer that a further tone lengthens.

#include "treatment/Tone.h"
#include "treatment/TonePlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>
#include <cstring>

namespace {

// The samples still to play; read by the sink, lengthened by the next tone.
class ToneSource : public QIODevice {
public:
    explicit ToneSource(QObject *parent) : QIODevice(parent) { open(QIODevice::ReadOnly); }
    void append(const QByteArray &samples)
    {
        data_.append(samples);
        emit readyRead();
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return data_.size() - pos_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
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

class ToneOutput : public QObject, public TonePlayer {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID Q7TonePlayer_iid)
    Q_INTERFACES(TonePlayer)

public:
    bool play(int hz, int ms) override
    {
        if (sink_) {
            source_->append(treat::ToneSamples(hz, ms, format_));
            return true;
        }
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;
        QAudioFormat f;
        f.setSampleRate(48000);
        f.setChannelCount(1);
        f.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(f)) {
            f.setSampleRate(device.preferredFormat().sampleRate());
            f.setChannelCount(device.preferredFormat().channelCount());
        }
        if (!device.isFormatSupported(f))
            return false;
        format_ = {f.sampleRate(), f.channelCount()};
        sink_ = new QAudioSink(device, f, this);
        source_ = new ToneSource(this);
        source_->append(treat::ToneSamples(hz, ms, format_));
        connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State s) {
            if (s == QAudio::IdleState || s == QAudio::StoppedState)
                finish();
        });
        sink_->start(source_);
        if (sink_ && sink_->error() != QAudio::NoError) {
            finish();
            return false;
        }
        return true;
    }

private:
    // The tone has ended (or the output failed): the sink goes, the next tone opens another.
    void finish()
    {
        QAudioSink *sink = sink_;
        ToneSource *source = source_;
        sink_ = nullptr;
        source_ = nullptr;
        if (!sink)
            return;
        sink->disconnect(this);
        sink->stop();
        sink->deleteLater();
        source->deleteLater();
    }

    QAudioSink *sink_ = nullptr;
    ToneSource *source_ = nullptr;
    treat::ToneFormat format_;
};

} // namespace

#include "ToneOutput.moc"
