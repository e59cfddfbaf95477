#pragma once
// The live instrument on the audio output: a LiveSynth pulled by a
// QAudioSink with a short buffer, so a key press is heard at once.

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "LiveSynth.h"

class QAudioSink;

namespace liedtaster::ui {

class LiveSynthDevice;

class LiveAudio : public QObject {
    Q_OBJECT
public:
    ~LiveAudio() override;

    // The template item's instrument on the default audio output, playing
    // from now on. Null with the German reason in error when there is no
    // audio output device, no SoundFont or no FluidSynth.
    static std::unique_ptr<LiveAudio> Start(int templateItem, QString& error, QObject* parent = nullptr);

    audio::LiveSynth& Synth() { return *synth_; }
    // Microseconds of audio the output has played since Start: the clock
    // that keeps keys and sound together.
    qint64 PlayedUSecs() const;
    // The output's buffer: how long a block handed to it waits at most
    // before it is heard.
    qint64 BufferUSecs() const;
    void Stop();

    // Sees every block as it is handed to the output, on the thread that
    // pulls it (for measuring the delay from a key to its sound).
    using BlockHook = std::function<void(const std::int16_t* interleaved, std::size_t frames)>;
    void SetBlockHook(BlockHook hook);

signals:
    // The output stopped with an error; the German text for the error box.
    void Failed(const QString& message);

private:
    LiveAudio(std::unique_ptr<audio::LiveSynth> synth, QObject* parent);
    std::unique_ptr<audio::LiveSynth> synth_;
    QPointer<QAudioSink> sink_;
    QPointer<LiveSynthDevice> device_;
    mutable qint64 played_ = 0;  // never goes back, whatever the estimate of the buffer does
};

}  // namespace liedtaster::ui
