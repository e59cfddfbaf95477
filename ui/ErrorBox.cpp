#include "ErrorBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "ControlRules.h"
#include "Messages.h"

namespace liedtaster::ui {

QString ApplicationTitle() {
    QString path = QCoreApplication::applicationFilePath();
    if (QFileInfo(path).fileName().isEmpty() && QCoreApplication::instance())
        path = QCoreApplication::arguments().value(0);
    return QString::fromStdU16String(form::ApplicationTitle(path.toStdU16String()));
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.setIcon(QMessageBox::Critical);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(ApplicationTitle());
    box.setText(QString::fromStdU16String(ErrorBoxText(message.toStdU16String())));
    box.setStandardButtons(QMessageBox::Ok);
    box.setStyleSheet(QStringLiteral("* { dialogbuttonbox-buttons-have-icons: 0; }"));
    box.exec();
}

}  // namespace liedtaster::ui
