#pragma once
// The live instrument on the audio output: a LiveSynth pulled by a
// QAudioSink with a short buffer, so a key press is heard at once.

#include <QObject>
#include <QPointer>
#include <QString>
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
    void Stop();

signals:
    // The output stopped with an error; the German text for the error box.
    void Failed(const QString& message);

private:
    LiveAudio(std::unique_ptr<audio::LiveSynth> synth, QObject* parent);
    std::unique_ptr<audio::LiveSynth> synth_;
    QPointer<QAudioSink> sink_;
    QPointer<LiveSynthDevice> device_;
};

}  // namespace liedtaster::ui
