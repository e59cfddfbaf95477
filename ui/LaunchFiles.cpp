#include "LaunchFiles.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <string>
#include <vector>

#include "CollectionWindow.h"
#include "ErrorBox.h"
#include "LaunchArguments.h"
#include "Unit1.h"

namespace liedtaster::ui {

namespace {

void ShowLaunchMessage(QWidget* parent, const QString& message) {
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("LaunchMessage"));
    box.setIcon(QMessageBox::Information);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(ApplicationTitle());
    box.setText(message);
    box.setStandardButtons(QMessageBox::Ok);
    box.setStyleSheet(QStringLiteral("* { dialogbuttonbox-buttons-have-icons: 0; }"));
    box.exec();
}

}  // namespace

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
                ShowLaunchMessage(&form, message);
        },
        Qt::QueuedConnection);
}

}  // namespace liedtaster::ui
