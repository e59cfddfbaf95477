#include "LiveAudio.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "PreviewRenderer.h"

namespace liedtaster::ui {

namespace {

constexpr int kBytesPerFrame = 4;  // 16-bit stereo
// Asked of the output; PulseAudio keeps three quarters as the stream's
// buffer and the rest as the sound card's. Less makes gaps likelier when
// the machine is busy.
constexpr int kBufferMs = 20;
// How often the buffer is topped up: a press waits at most this long (or
// until the server has taken a little) before it is rendered.
constexpr int kFeedMs = 2;

const QString kWithoutSound = QStringLiteral("; das Üben geht ohne Klang weiter");

QString Q(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

qint64 BytesToUSecs(qint64 bytes) { return bytes / kBytesPerFrame * 1000000 / audio::SampleRate; }

}  // namespace

// Lives in the audio thread and keeps the sink's buffer full with what
// the synth renders. Qt's PulseAudio output pulls 20 ms at a time on a
// 20 ms timer, and with a short buffer it may never start; writing what
// the buffer has room for every few milliseconds avoids both.
class LiveOutput : public QObject {
public:
    LiveOutput(audio::LiveSynth& synth, LiveAudio* owner) : synth_(synth), owner_(owner) {}

    // Both in the audio thread.
    bool Open(const QAudioDevice& device, const QAudioFormat& format) {
        sink_ = new QAudioSink(device, format, this);
        sink_->setBufferSize(kBufferMs * audio::SampleRate / 1000 * kBytesPerFrame);
        connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state == QAudio::IdleState && sink_->error() == QAudio::UnderrunError) ++underruns_;
            if (state != QAudio::StoppedState || sink_->error() == QAudio::NoError) return;
            // The sink is still inside its own call here: it is closed by
            // the window's Stop, which hears of it in its own thread (a
            // queued call to a deleted owner is dropped).
            if (feed_) feed_->stop();
            LiveAudio* owner = owner_;
            QMetaObject::invokeMethod(owner, [owner] {
                owner->Stop();
                emit owner->Failed(
                    QStringLiteral("Das Instrument ist verstummt: das Audioausgabegerät meldet einen Fehler") +
                    kWithoutSound);
            }, Qt::QueuedConnection);
        });
        input_ = sink_->start();
        if (!input_ || sink_->error() != QAudio::NoError) {
            Close();
            return false;
        }
        bufferUSecs_ = BytesToUSecs(sink_->bufferSize());
        feed_ = new QTimer(this);
        feed_->setTimerType(Qt::PreciseTimer);
        connect(feed_, &QTimer::timeout, this, &LiveOutput::Feed);
        feed_->start(kFeedMs);
        Feed();
        return true;
    }
    void Close() {
        if (feed_) feed_->stop();
        if (sink_) {
            sink_->disconnect(this);
            sink_->stop();
            delete sink_;
            sink_ = nullptr;
            input_ = nullptr;  // the sink's own
        }
    }

    // Any thread.
    qint64 Played() const { return played_; }
    qint64 BufferUSecs() const { return bufferUSecs_; }
    int Underruns() const { return underruns_; }
    void SetHook(LiveAudio::BlockHook hook) {
        const std::lock_guard lock(hookMutex_);
        hook_ = std::move(hook);
    }

private:
    void Feed() {
        if (!sink_) return;
        const auto frames = static_cast<std::size_t>(sink_->bytesFree() / kBytesPerFrame);
        if (frames > 0) {
            block_.resize(2 * frames);  // grows to the buffer's size once
            synth_.Render(block_.data(), frames);
            const auto bytes = static_cast<qint64>(frames) * kBytesPerFrame;
            written_ += std::max<qint64>(0, input_->write(reinterpret_cast<const char*>(block_.data()), bytes));
            const std::lock_guard lock(hookMutex_);
            if (hook_) hook_(block_.data(), frames);
        }
        // What has been heard: what was written less what still waits in
        // the buffer. Qt 6.4's PulseAudio output counts what was written;
        // later ones count what the server has played, less its latency,
        // which is already the smaller. It never goes back.
        const qint64 waiting = std::max<qint64>(0, sink_->bufferSize() - sink_->bytesFree());
        const qint64 heard = std::min(sink_->processedUSecs(), BytesToUSecs(written_) - BytesToUSecs(waiting));
        played_ = std::max(played_.load(), heard);
    }

    audio::LiveSynth& synth_;
    LiveAudio* const owner_;
    QAudioSink* sink_ = nullptr;
    QIODevice* input_ = nullptr;
    QTimer* feed_ = nullptr;
    std::vector<std::int16_t> block_;
    qint64 written_ = 0;  // bytes since Open
    std::atomic<qint64> played_{0}, bufferUSecs_{0};
    std::atomic<int> underruns_{0};
    std::mutex hookMutex_;
    LiveAudio::BlockHook hook_;
};

LiveAudio::LiveAudio(std::unique_ptr<audio::LiveSynth> synth, QObject* parent)
    : QObject(parent), synth_(std::move(synth)) {}

LiveAudio::~LiveAudio() {
    Stop();
    delete output_;  // its thread has ended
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
    live->output_ = new LiveOutput(*live->synth_, live.get());
    live->thread_ = new QThread(live.get());
    live->thread_->setObjectName(QStringLiteral("LiveAudio"));
    live->output_->moveToThread(live->thread_);
    live->thread_->start(QThread::TimeCriticalPriority);
    bool opened = false;
    LiveOutput* out = live->output_;
    QMetaObject::invokeMethod(out, [&] { opened = out->Open(output, format); }, Qt::BlockingQueuedConnection);
    if (!opened) {
        error = QStringLiteral("Das Audioausgabegerät %1 kann nicht geöffnet werden").arg(output.description()) +
                kWithoutSound;
        return nullptr;
    }
    return live;
}

qint64 LiveAudio::PlayedUSecs() const { return output_ ? output_->Played() : 0; }
qint64 LiveAudio::BufferUSecs() const { return output_ ? output_->BufferUSecs() : 0; }
int LiveAudio::Underruns() const { return output_ ? output_->Underruns() : 0; }

void LiveAudio::Stop() {
    if (!thread_ || !thread_->isRunning()) return;
    LiveOutput* out = output_;
    QMetaObject::invokeMethod(out, [out] { out->Close(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

void LiveAudio::SetBlockHook(BlockHook hook) {
    if (output_) output_->SetHook(std::move(hook));
}

}  // namespace liedtaster::ui
