#pragma once
// "Anhören" and "Anhalten" in the output box's context menu: the current
// conversion played on the instrument through the audio output; then
// "Mitspielen...", the practice window. Each entry has a shortcut key that
// works anywhere in the main window: F5, Shift+F5 and F6.

#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QAudioSink;
class QKeySequence;
class QMenu;
class QPoint;

namespace liedtaster::ui {

class TForm1;
class PreviewDevice;

class PreviewMenu : public QObject {
    Q_OBJECT
public:
    explicit PreviewMenu(TForm1& form);
    ~PreviewMenu() override;

    // Qt's standard entries of the output box, then "Anhören", "Anhalten"
    // and "Mitspielen..."; pos in the box's viewport. The caller owns the menu.
    QMenu* CreateContextMenu(const QPoint& pos);

    // Renders the current conversion and starts playing it; problems go to
    // the window's error box.
    void Play();
    void Stop();
    bool IsPlaying() const;

    // The entries, with their shortcuts, shown in every context menu.
    QAction* PlayAction() const { return play_; }
    QAction* StopAction() const { return stop_; }
    QAction* PractiseAction() const { return practise_; }

    // What "Mitspielen..." does once the menu has closed (a seam for tests;
    // OpenPlayAlongWindow by default).
    std::function<void()> OpenPractice;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartPlaying();
    QAction* AddEntry(const QString& text, const QString& name, const QKeySequence& key);

    TForm1& form_;
    QAction* play_ = nullptr;
    QAction* stop_ = nullptr;
    QAction* practise_ = nullptr;
    QPointer<QAudioSink> sink_;
    QPointer<PreviewDevice> device_;
};

// Creates the menu's handler as a child of the window.
void InstallPreviewMenu(TForm1& form);

}  // namespace liedtaster::ui
