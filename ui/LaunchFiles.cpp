#include "LaunchFiles.h"

#include <QFileInfo>
#include <QMetaObject>
#include <string>
#include <vector>

#include "CollectionWindow.h"
#include "ErrorBox.h"
#include "LaunchArguments.h"
#include "Unit1.h"

namespace liedtaster::ui {

void OpenLaunchFiles(TForm1& form, const QStringList& arguments, std::function<void(const QString&)> showMessage) {
    std::vector<std::u16string> given;
    given.reserve(static_cast<std::size_t>(arguments.size()));
    for (const QString& argument : arguments) given.push_back(argument.toStdU16String());
    const form::LaunchPlan plan =
        form::PlanLaunch(given, [](const std::u16string& path) { return QFileInfo(QString::fromStdU16String(path)).isDir(); });
    if (plan.open.empty() && plan.message.empty()) return;
    // A relative path names a file of the folder the program started in.
    const QString path = plan.open.empty() ? QString()
                                           : QFileInfo(QString::fromStdU16String(plan.open)).absoluteFilePath();
    const QString message = QString::fromStdU16String(plan.message);
    // Queued on the window: it goes with it, and the boxes come after it is shown.
    QMetaObject::invokeMethod(
        &form,
        [&form, path, folder = plan.openFolder, message, showMessage = std::move(showMessage)] {
            if (folder)
                OpenCollectionWindow(form, path);
            else if (!path.isEmpty())
                form.OpenChosenFile(path);
            if (message.isEmpty()) return;
            if (showMessage)
                showMessage(message);
            else
                ShowNoteBox(&form, QStringLiteral("LaunchMessage"), message);
        },
        Qt::QueuedConnection);
}

}  // namespace liedtaster::ui
