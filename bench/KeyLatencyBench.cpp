// The delay from a key press to its sound: a key event posted to a widget
// that plays the live instrument, timed until the first block holding
// sound leaves the device the audio output pulls from.
//
// key-latency-bench [PRESSES] [TEMPLATE_ITEM]; prints the figures in ms.

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "LiveAudio.h"
#include "ProcessExit.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The practice window's part: a digit key plays a note at once.
class KeyTarget : public QWidget {
public:
    explicit KeyTarget(liedtaster::audio::LiveSynth& synth) : synth_(synth) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_1) synth_.PlayerNoteOn(69);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_1) synth_.PlayerNoteOff(69);
    }

private:
    liedtaster::audio::LiveSynth& synth_;
};

// Shared with the thread that pulls the audio.
struct Probe {
    std::atomic<std::int64_t> pressedNs{0};  // 0: no press waiting to be heard
    std::atomic<std::int64_t> heardNs{0};
    std::atomic<int> silentBlocks{0};        // in a row, the latest included
    std::atomic<std::int64_t> blocks{0}, frames{0};
};

double Ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

}  // namespace

int Measure(int argc, char** argv) {
    QApplication app(argc, argv);
    const int presses = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 10000) : 100;
    const int item = argc > 2 ? std::atoi(argv[2]) : 1;

    QString error;
    auto live = liedtaster::ui::LiveAudio::Start(item, error);
    if (!live) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    QObject::connect(live.get(), &liedtaster::ui::LiveAudio::Failed, &app, [&](const QString& message) {
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
        app.exit(1);
    });

    Probe probe;
    live->SetBlockHook([&probe](const std::int16_t* samples, std::size_t frames) {
        const bool sound = std::any_of(samples, samples + 2 * frames, [](std::int16_t s) { return s != 0; });
        probe.silentBlocks = sound ? 0 : probe.silentBlocks + 1;
        ++probe.blocks;
        probe.frames += static_cast<std::int64_t>(frames);
        if (sound && probe.pressedNs.load() != 0 && probe.heardNs.load() == 0) probe.heardNs = NowNs();
    });

    KeyTarget target(live->Synth());
    target.resize(100, 100);
    target.show();

    std::vector<double> delays;
    int unheard = 0;
    std::mt19937 random(18);
    std::uniform_int_distribution<int> phase(0, 25);  // ms: against the output's 20 ms pulls

    // One press: wait for silence, a random moment, press, wait to hear
    // it, release.
    QTimer step;
    step.setSingleShot(true);
    enum class Stage { Silence, Press, Hear, Release } stage = Stage::Silence;
    QElapsedTimer waited;
    QObject::connect(&step, &QTimer::timeout, &app, [&] {
        switch (stage) {
        case Stage::Silence:
            if (probe.silentBlocks.load() >= 3) {
                stage = Stage::Press;
                step.start(phase(random));
            } else {
                step.start(5);
            }
            return;
        case Stage::Press:
            probe.heardNs = 0;
            probe.pressedNs = NowNs();
            QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1"));
            waited.start();
            stage = Stage::Hear;
            step.start(1);
            return;
        case Stage::Hear:
            if (probe.heardNs.load() != 0) {
                delays.push_back(Ms(probe.heardNs - probe.pressedNs));
            } else if (waited.elapsed() < 1000) {
                step.start(1);
                return;
            } else {
                ++unheard;
            }
            probe.pressedNs = 0;
            stage = Stage::Release;
            step.start(80);
            return;
        case Stage::Release:
            QCoreApplication::postEvent(&target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, "1"));
            if (static_cast<int>(delays.size()) + unheard >= presses) {
                app.quit();
                return;
            }
            stage = Stage::Silence;
            step.start(5);
            return;
        }
    });
    // The output settles first.
    QTimer::singleShot(500, &app, [&] { step.start(0); });
    const int result = app.exec();
    if (result != 0 || delays.empty()) return result ? result : 1;

    std::sort(delays.begin(), delays.end());
    const auto at = [&](double q) { return delays[static_cast<std::size_t>(q * static_cast<double>(delays.size() - 1) + 0.5)]; };
    double sum = 0;
    for (double d : delays) sum += d;
    std::printf("key event to the first block with sound handed to the output, %zu presses (%d unheard):\n",
                delays.size(), unheard);
    std::printf("  min %.2f ms, median %.2f ms, mean %.2f ms, 90%% %.2f ms, max %.2f ms\n", delays.front(), at(0.5),
                sum / static_cast<double>(delays.size()), at(0.9), delays.back());
    const double handedMs = 1000.0 * static_cast<double>(probe.frames.load()) / 44100.0;
    std::printf("then the output's buffer: %.1f ms; %lld blocks of %.1f ms on average\n",
                static_cast<double>(live->BufferUSecs()) / 1000.0, static_cast<long long>(probe.blocks.load()),
                probe.blocks ? handedMs / static_cast<double>(probe.blocks.load()) : 0.0);
    return unheard ? 2 : 0;
}

// Ends as the window program does, past Qt Multimedia's exit handler.
int main(int argc, char** argv) { liedtaster::ui::ExitProcess(Measure(argc, argv)); }
