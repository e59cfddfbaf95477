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
#include <future>
#include <mutex>
#include <vector>

#include "PreviewRenderer.h"
#include "QtText.h"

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

qint64 BytesToUSecs(qint64 bytes) { return bytes / kBytesPerFrame * 1000000 / audio::SampleRate; }

}  // namespace

// What the audio thread tells the window, and the window's hook.
struct LiveShared {
    std::atomic<qint64> played{0}, bufferUSecs{0};
    std::mutex hookMutex;
    LiveAudio::BlockHook hook;
};

namespace {

// Lives in the audio thread and keeps the sink's buffer full with what
// the synth renders. Qt's PulseAudio output pulls 20 ms at a time on a
// 20 ms timer, and with a short buffer it may never start; writing what
// the buffer has room for every few milliseconds avoids both.
class LiveOutput : public QObject {
public:
    LiveOutput(audio::LiveSynth& synth, LiveShared& shared, LiveAudio* owner)
        : synth_(synth), shared_(shared), owner_(owner) {}

    bool Open(const QAudioDevice& device, const QAudioFormat& format) {
        sink_ = new QAudioSink(device, format, this);
        sink_->setBufferSize(kBufferMs * audio::SampleRate / 1000 * kBytesPerFrame);
        connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state != QAudio::StoppedState || sink_->error() == QAudio::NoError) return;
            // The sink is still inside its own call here: it is closed when
            // the window's Stop ends the thread (a queued call to a deleted
            // owner is dropped).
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
        if (!input_ || sink_->error() != QAudio::NoError) return false;
        shared_.bufferUSecs = BytesToUSecs(sink_->bufferSize());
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
        }
    }

private:
    void Feed() {
        const auto frames = static_cast<std::size_t>(sink_->bytesFree() / kBytesPerFrame);
        if (frames > 0) {
            block_.resize(2 * frames);  // grows to the buffer's size once
            synth_.Render(block_.data(), frames);
            const auto bytes = static_cast<qint64>(frames) * kBytesPerFrame;
            written_ += std::max<qint64>(0, input_->write(reinterpret_cast<const char*>(block_.data()), bytes));
            const std::lock_guard lock(shared_.hookMutex);
            if (shared_.hook) shared_.hook(block_.data(), frames);
        }
        // What has been heard: the buffer is kept full, so what was
        // written less the buffer has been taken by the server (whose own
        // few milliseconds to the loudspeaker Qt does not tell). Qt 6.4's
        // processedUSecs, the server's read position, runs ahead of that
        // by up to the buffer on PulseAudio; it only caps the estimate at
        // the start and after gaps. It never goes back.
        const qint64 heard = std::min(sink_->processedUSecs(), BytesToUSecs(written_ - sink_->bufferSize()));
        shared_.played = std::max(shared_.played.load(), heard);
    }

    audio::LiveSynth& synth_;
    LiveShared& shared_;
    LiveAudio* const owner_;
    QAudioSink* sink_ = nullptr;
    QIODevice* input_ = nullptr;  // the sink's own
    QTimer* feed_ = nullptr;
    std::vector<std::int16_t> block_;
    qint64 written_ = 0;  // bytes since Open
};

// The output is made, run and closed inside the thread's run, so every
// handover with the window is the thread's start, a promise or its end,
// which the thread sanitizer sees (it does not see into Qt's queued calls).
class AudioThread : public QThread {
public:
    AudioThread(audio::LiveSynth& synth, LiveShared& shared, LiveAudio* owner, QAudioDevice device,
                QAudioFormat format)
        : QThread(owner), synth_(synth), shared_(shared), owner_(owner), device_(std::move(device)),
          format_(format) {}

    // Waits until the output is open or has failed.
    bool Opened() { return opened_.get_future().get(); }

protected:
    void run() override {
        LiveOutput output(synth_, shared_, owner_);
        const bool opened = output.Open(device_, format_);
        opened_.set_value(opened);
        if (opened) exec();  // until Stop; a quit before this returns at once
        output.Close();
    }

private:
    audio::LiveSynth& synth_;
    LiveShared& shared_;
    LiveAudio* const owner_;
    const QAudioDevice device_;
    const QAudioFormat format_;
    std::promise<bool> opened_;
};

}  // namespace

LiveAudio::LiveAudio(std::unique_ptr<audio::LiveSynth> synth, QObject* parent)
    : QObject(parent), synth_(std::move(synth)), shared_(std::make_unique<LiveShared>()) {}

LiveAudio::~LiveAudio() { Stop(); }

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
    auto* thread = new AudioThread(*live->synth_, *live->shared_, live.get(), output, format);
    live->thread_ = thread;
    thread->setObjectName(QStringLiteral("LiveAudio"));
    thread->start(QThread::TimeCriticalPriority);
    if (!thread->Opened()) {
        error = QStringLiteral("Das Audioausgabegerät %1 kann nicht geöffnet werden").arg(output.description()) +
                kWithoutSound;
        return nullptr;
    }
    return live;
}

qint64 LiveAudio::PlayedUSecs() const { return shared_->played; }
qint64 LiveAudio::BufferUSecs() const { return shared_->bufferUSecs; }

void LiveAudio::Stop() {
    if (!thread_) return;
    thread_->quit();
    thread_->wait();
}

void LiveAudio::SetBlockHook(BlockHook hook) {
    const std::lock_guard lock(shared_->hookMutex);
    shared_->hook = std::move(hook);
}

}  // namespace liedtaster::ui
