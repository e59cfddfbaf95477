#include "PreviewMenu.h"

#include <QAction>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QContextMenuEvent>
#include <QIODevice>
#include <QKeySequence>
#include <QMediaDevices>
#include <QMenu>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "PlayAlongWindow.h"
#include "PreviewRenderer.h"
#include "QtText.h"
#include "TextFile.h"
#include "TimedSong.h"
#include "Unit1.h"

namespace liedtaster::ui {

// The sink pulls the preview from here; it is rendered as it is played.
class PreviewDevice : public QIODevice {
public:
    explicit PreviewDevice(std::unique_ptr<audio::PreviewRenderer> renderer, QObject* parent)
        : QIODevice(parent), renderer_(std::move(renderer)) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return qint64{renderer_->TotalFrames() - renderer_->Position()} * kBytesPerFrame + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const auto frames = static_cast<std::size_t>(std::max<qint64>(0, maxSize) / kBytesPerFrame);
        buffer_.resize(frames * 2);
        const std::size_t done = renderer_->Render(buffer_.data(), frames);
        std::memcpy(data, buffer_.data(), done * kBytesPerFrame);
        return static_cast<qint64>(done * kBytesPerFrame);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr qint64 kBytesPerFrame = 4;
    std::unique_ptr<audio::PreviewRenderer> renderer_;
    std::vector<std::int16_t> buffer_;
};

PreviewMenu::PreviewMenu(TForm1& form) : QObject(&form), form_(form) {
    setObjectName(QStringLiteral("PreviewMenu"));
    // The scroll area gets the keyboard's menu request, its viewport the mouse's.
    form_.Memo2->installEventFilter(this);
    form_.Memo2->viewport()->installEventFilter(this);
    // The next conversion writes the output box anew and ends the preview.
    connect(form_.Memo2, &QPlainTextEdit::textChanged, this, &PreviewMenu::Stop);

    // Function keys: no control of the main window takes them, and the
    // practice window (a window of its own) keeps its keys for the game.
    play_ = AddEntry(QStringLiteral("Anhören"), QStringLiteral("PreviewPlay"), QKeySequence(Qt::Key_F5));
    connect(play_, &QAction::triggered, this, &PreviewMenu::Play);
    stop_ = AddEntry(QStringLiteral("Anhalten"), QStringLiteral("PreviewStop"), QKeySequence(Qt::SHIFT | Qt::Key_F5));
    stop_->setEnabled(false);
    connect(stop_, &QAction::triggered, this, &PreviewMenu::Stop);
    practise_ = AddEntry(QStringLiteral("Mitspielen..."), QStringLiteral("PlayAlongOpen"), QKeySequence(Qt::Key_F6));
    OpenPractice = [this] { OpenPlayAlongWindow(form_); };
    // The window comes once the menu has closed.
    connect(practise_, &QAction::triggered, this, [this] {
        QMetaObject::invokeMethod(this, [this] { if (OpenPractice) OpenPractice(); }, Qt::QueuedConnection);
    });
}

QAction* PreviewMenu::AddEntry(const QString& text, const QString& name, const QKeySequence& key) {
    auto* action = new QAction(text, this);
    action->setObjectName(name);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setShortcutVisibleInContextMenu(true);
    form_.addAction(action);
    return action;
}

PreviewMenu::~PreviewMenu() { Stop(); }

bool PreviewMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ContextMenu) return QObject::eventFilter(watched, event);
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    QPoint pos = menuEvent->pos();
    if (watched == form_.Memo2) pos = form_.Memo2->viewport()->mapFrom(form_.Memo2, pos);
    std::unique_ptr<QMenu> menu(CreateContextMenu(pos));
    menu->exec(menuEvent->globalPos());
    return true;
}

QMenu* PreviewMenu::CreateContextMenu(const QPoint& pos) {
    QMenu* menu = form_.Memo2->createStandardContextMenu(pos);
    menu->addSeparator();
    menu->addAction(play_);
    menu->addAction(stop_);
    menu->addAction(practise_);
    return menu;
}

bool PreviewMenu::IsPlaying() const { return sink_ != nullptr; }

void PreviewMenu::Stop() {
    // Deleted later: Stop also runs from the sink's own signal.
    if (sink_) {
        sink_->disconnect(this);
        sink_->stop();
        sink_->deleteLater();
        sink_ = nullptr;
    }
    if (device_) {
        device_->close();
        device_->deleteLater();
        device_ = nullptr;
    }
    if (stop_) stop_->setEnabled(false);
}

void PreviewMenu::Play() {
    Stop();
    try {
        StartPlaying();
    } catch (const std::bad_alloc&) {  // no exception may reach the event loop
        Stop();
        form_.ShowError(QStringLiteral("Zu wenig Arbeitsspeicher"));
    } catch (const std::exception& error) {
        Stop();
        form_.ShowError(QString::fromLocal8Bit(error.what()));
    }
}

void PreviewMenu::StartPlaying() {
    // The conversion as the output box shows it: the window's song records
    // and settings, with the timing of the song box's lines.
    const std::u16string text = form_.Memo1->RawText();
    const TimedSong song = ReadTimedSong(SongBoxLines(text));
    if (!song.Bpm) {
        form_.ShowError(Q(audio::NoBpmMessage()));
        return;
    }
    const ConversionSettings settings = form_.CurrentSettings();

    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull()) {
        form_.ShowError(QStringLiteral("Kein Audioausgabegerät gefunden; die Vorschau kann nicht abgespielt werden"));
        return;
    }
    QAudioFormat format;
    format.setSampleRate(audio::SampleRate);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!output.isFormatSupported(format)) {
        form_.ShowError(QStringLiteral("Das Audioausgabegerät %1 kann 16-Bit-Stereo mit 44100 Hz nicht abspielen")
                            .arg(output.description()));
        return;
    }

    auto created = audio::PreviewRenderer::Create(
        PreviewNotes(form_.SongLines, song, settings, form_.Transposition), settings.TemplateItem);
    if (!created.renderer) {
        form_.ShowError(Q(created.error));
        return;
    }
    device_ = new PreviewDevice(std::move(created.renderer), this);
    device_->open(QIODevice::ReadOnly);
    sink_ = new QAudioSink(output, format, this);
    connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (!sink_) return;
        if (state == QAudio::IdleState) {  // everything played
            Stop();
        } else if (state == QAudio::StoppedState && sink_->error() != QAudio::NoError) {
            Stop();
            form_.ShowError(QStringLiteral("Die Vorschau kann nicht abgespielt werden: das Audioausgabegerät meldet einen Fehler"));
        }
    });
    sink_->start(device_);
    stop_->setEnabled(IsPlaying());  // a sink that failed at once has already stopped
}

void InstallPreviewMenu(TForm1& form) { new PreviewMenu(form); }

}  // namespace liedtaster::ui
