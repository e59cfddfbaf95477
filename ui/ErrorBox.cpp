/*
 * Builds the application title from the program's path and shows modal message boxes under it.
 * Both public box functions go through one helper, which blocks until the user closes the box; the
 * error variant first passes its text through ErrorBoxText, while the note variant hands it on
 * unchanged.
 */
#include "ErrorBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "ControlRules.h"
#include "Messages.h"

namespace liedtaster::ui {

QString ApplicationTitle() {
    QString path = QCoreApplication::applicationFilePath();
    // Without a file name in the path, the first program argument stands in for it. The argument
    // list needs an application object, hence the instance check, and value(0) yields an empty
    // string when the list is empty.
    if (QFileInfo(path).fileName().isEmpty() && QCoreApplication::instance())
        path = QCoreApplication::arguments().value(0);
    return QString::fromStdU16String(form::ApplicationTitle(path.toStdU16String()));
}

namespace {

// Modal, plain text, titled after the program, one OK button without an icon.
void ShowBox(QWidget* parent, const QString& objectName, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(parent);
    box.setObjectName(objectName);
    box.setIcon(icon);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(ApplicationTitle());
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.setStyleSheet(QStringLiteral("* { dialogbuttonbox-buttons-have-icons: 0; }"));
    box.exec();
}

}  // namespace

void ShowErrorBox(QWidget* parent, const QString& message) {
    ShowBox(parent, QStringLiteral("ErrorBox"), QMessageBox::Critical,
            QString::fromStdU16String(ErrorBoxText(message.toStdU16String())));
}

void ShowNoteBox(QWidget* parent, const QString& objectName, const QString& message) {
    ShowBox(parent, objectName, QMessageBox::Information, message);
}

}  // namespace liedtaster::ui
