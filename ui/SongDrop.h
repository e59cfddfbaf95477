#pragma once
// Songs dragged onto the main window: a local file dropped anywhere on it,
// its text boxes included, opens as a file chosen in "Öffnen..." does.
// Anything else dropped (plain text, web addresses) is left to the control
// under the pointer, so the text boxes insert it as usual.

#include <QObject>
#include <QString>
#include <functional>

class QDropEvent;
class QMimeData;

namespace liedtaster::ui {

class TForm1;

class SongDrop : public QObject {
    Q_OBJECT
public:
    // Watches the window and every control of it that takes drops.
    explicit SongDrop(TForm1& form);

    // The installed drop handler of a window, or null.
    static SongDrop* Of(const TForm1& form);

    // When set and returning true, takes a dropped folder; otherwise a folder
    // is opened like any chosen path (and fails as one).
    std::function<bool(const QString& folder)> TakeFolder;

    // The first local file a drag carries, or empty when it carries none.
    static QString DroppedPath(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Open(const QString& path);

    TForm1& form_;
};

}  // namespace liedtaster::ui
