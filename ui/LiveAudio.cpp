#include "LiveAudio.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <algorithm>
#include <mutex>

#include "PreviewRenderer.h"

namespace liedtaster::ui {

namespace {

constexpr int kBytesPerFrame = 4;  // 16-bit stereo
// Qt's PulseAudio output pulls 20 ms at a time, each once that much room
// is free: twice that keeps it fed without the sound waiting longer.
constexpr int kBufferMs = 40;
const QString kWithoutSound = QStringLiteral("; das Üben geht ohne Klang weiter");

QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

qint64 BytesToUSecs(qint64 bytes) { return bytes / kBytesPerFrame * 1000000 / audio::SampleRate; }

}  // namespace

// The sink pulls the instrument from here: each read renders the synth,
// so what was played since the last read is in the block it returns.
class LiveSynthDevice : public QIODevice {
public:
    LiveSynthDevice(audio::LiveSynth& synth, QObject* parent) : QIODevice(parent), synth_(synth) {}

    bool isSequential() const override { return true; }
    // Sound is always there: silence while nothing is played.
    qint64 bytesAvailable() const override { return qint64{audio::SampleRate} * kBytesPerFrame + QIODevice::bytesAvailable(); }

    void SetHook(LiveAudio::BlockHook hook) {
        const std::lock_guard lock(hookMutex_);
        hook_ = std::move(hook);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const auto frames = static_cast<std::size_t>(std::max<qint64>(maxSize, 0) / kBytesPerFrame);
        if (frames == 0) return 0;
        // QAudioSink hands over a char buffer from new[], aligned for any
        // type; the samples are written in place.
        auto* samples = reinterpret_cast<std::int16_t*>(data);
        synth_.Render(samples, frames);
        const std::lock_guard lock(hookMutex_);
        if (hook_) hook_(samples, frames);
        return static_cast<qint64>(frames) * kBytesPerFrame;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    audio::LiveSynth& synth_;
    std::mutex hookMutex_;
    LiveAudio::BlockHook hook_;
};

LiveAudio::LiveAudio(std::unique_ptr<audio::LiveSynth> synth, QObject* parent)
    : QObject(parent), synth_(std::move(synth)) {}

LiveAudio::~LiveAudio() {
    Stop();
    delete sink_;
    delete device_;
}

std::unique_ptr<LiveAudio> LiveAudio::Start(int templateItem, QString& error, QObject* parent) {
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull()) {
        error = QStringLiteral("Kein Audioausgabegerät gefunden") + kWithoutSound;
        return nullptr;
    }
    QAudioFormat format;
    format.setSampleRate(audio::SampleRate);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!output.isFormatSupported(format)) {
        error = QStringLiteral("Das Audioausgabegerät %1 kann 16-Bit-Stereo mit 44100 Hz nicht abspielen")
                    .arg(output.description()) +
                kWithoutSound;
        return nullptr;
    }
    auto created = audio::LiveSynth::Create(templateItem);
    if (!created.synth) {
        error = Q(created.error);
        return nullptr;
    }

    std::unique_ptr<LiveAudio> live(new LiveAudio(std::move(created.synth), parent));
    live->device_ = new LiveSynthDevice(*live->synth_, live.get());
    // Unbuffered: QIODevice would otherwise read ahead and delay each key.
    live->device_->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    live->sink_ = new QAudioSink(output, format, live.get());
    live->sink_->setBufferSize(kBufferMs * audio::SampleRate / 1000 * kBytesPerFrame);
    LiveAudio* self = live.get();
    connect(live->sink_, &QAudioSink::stateChanged, self, [self](QAudio::State state) {
        // An underrun only leaves it idle until the next pull; a stop with
        // an error is the end of the sound.
        if (!self->sink_ || state != QAudio::StoppedState || self->sink_->error() == QAudio::NoError) return;
        self->Stop();
        emit self->Failed(QStringLiteral("Das Instrument ist verstummt: das Audioausgabegerät meldet einen Fehler") +
                          kWithoutSound);
    });
    live->sink_->start(live->device_);
    if (live->sink_->error() != QAudio::NoError || live->sink_->state() == QAudio::StoppedState) {
        error = QStringLiteral("Das Audioausgabegerät %1 kann nicht geöffnet werden").arg(output.description()) +
                kWithoutSound;
        return nullptr;
    }
    return live;
}

qint64 LiveAudio::PlayedUSecs() const {
    if (!sink_) return played_;
    // What the output has taken, less what still waits in its buffer.
    const qint64 buffered = std::max<qint64>(0, sink_->bufferSize() - sink_->bytesFree());
    played_ = std::max(played_, sink_->processedUSecs() - BytesToUSecs(buffered));
    return played_;
}

qint64 LiveAudio::BufferUSecs() const { return sink_ ? BytesToUSecs(sink_->bufferSize()) : 0; }

void LiveAudio::Stop() {
    if (sink_) {
        PlayedUSecs();  // the clock stays where the sound stopped
        sink_->disconnect(this);
        sink_->stop();
    }
    if (device_) device_->close();
}

void LiveAudio::SetBlockHook(BlockHook hook) {
    if (device_) device_->SetHook(std::move(hook));
}

}  // namespace liedtaster::ui
