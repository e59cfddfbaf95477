#pragma once
// The live instrument on the audio output: a LiveSynth rendered into a
// QAudioSink with a short buffer by a thread of its own, so a key press is
// heard at once whatever the window is busy with.

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "LiveSynth.h"

class QThread;

namespace liedtaster::ui {

struct LiveShared;

class LiveAudio : public QObject {
    Q_OBJECT
public:
    ~LiveAudio() override;

    // The template item's instrument on the default audio output, playing
    // from now on. Null with the German reason in error when there is no
    // audio output device, no SoundFont or no FluidSynth.
    static std::unique_ptr<LiveAudio> Start(int templateItem, QString& error, QObject* parent = nullptr);

    audio::LiveSynth& Synth() { return *synth_; }
    // Microseconds of audio the output has played since Start (what was
    // handed to it less its buffer): the clock that keeps keys and sound
    // together.
    qint64 PlayedUSecs() const;
    // The output's buffer, kept full: how long a block handed to it waits
    // before the sound server takes it.
    qint64 BufferUSecs() const;
    void Stop();

    // Sees every block once it is handed to the output, on the audio
    // thread (for measuring the delay from a key to its sound).
    using BlockHook = std::function<void(const std::int16_t* interleaved, std::size_t frames)>;
    void SetBlockHook(BlockHook hook);

signals:
    // The output stopped with an error; the German text for the error box.
    void Failed(const QString& message);

private:
    LiveAudio(std::unique_ptr<audio::LiveSynth> synth, QObject* parent);
    std::unique_ptr<audio::LiveSynth> synth_;
    std::unique_ptr<LiveShared> shared_;  // with the audio thread
    QThread* thread_ = nullptr;
};

}  // namespace liedtaster::ui
