#include "SongDrop.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "Unit1.h"

namespace liedtaster::ui {

SongDrop::SongDrop(TForm1& form) : QObject(&form), form_(form) {
    setObjectName(QStringLiteral("SongDrop"));
    // A drag over a control that takes no drops goes on to its parents, so
    // the window itself catches drops on labels, buttons and group boxes.
    form.setAcceptDrops(true);
    form.installEventFilter(this);
    // Text boxes take drops themselves (the multi-line ones on their
    // viewport): their file drops are caught before they insert the address.
    for (QWidget* child : form.findChildren<QWidget*>())
        if (child->acceptDrops()) child->installEventFilter(this);
}

SongDrop* SongDrop::Of(const TForm1& form) {
    return form.findChild<SongDrop*>(QStringLiteral("SongDrop"), Qt::FindDirectChildrenOnly);
}

QString SongDrop::DroppedPath(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) return url.toLocalFile();
    return {};
}

bool SongDrop::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);  // DragEnter and DragMove derive from it
    const QString path = DroppedPath(drop->mimeData());
    if (path.isEmpty()) return QObject::eventFilter(watched, event);
    // Never a move: the dragging program would delete the file afterwards,
    // so a drag that offers nothing else is refused here, text boxes included.
    const Qt::DropActions possible = drop->possibleActions();
    if (!(possible & (Qt::CopyAction | Qt::LinkAction))) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(possible & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
    drop->accept();
    if (type == QEvent::Drop) {
        // Opened once the drop is over, so the error box never holds the
        // dragging program waiting for the drop to finish.
        QMetaObject::invokeMethod(
            this, [this, path] { Open(path); }, Qt::QueuedConnection);
    }
    return true;
}

void SongDrop::Open(const QString& path) {
    if (TakeFolder && QFileInfo(path).isDir() && TakeFolder(path)) return;
    form_.OpenChosenFile(path);
}

}  // namespace liedtaster::ui
