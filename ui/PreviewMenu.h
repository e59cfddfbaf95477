#pragma once
// "Anhören" and "Anhalten" in the output box's context menu: the current
// conversion played on the instrument through the audio output; then
// "Mitspielen...", the practice window.

#include <QObject>
#include <QPointer>

class QAudioSink;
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartPlaying();

    TForm1& form_;
    QPointer<QAudioSink> sink_;
    QPointer<PreviewDevice> device_;
};

// Creates the menu's handler as a child of the window.
void InstallPreviewMenu(TForm1& form);

}  // namespace liedtaster::ui
