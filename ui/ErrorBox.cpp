#include "ErrorBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include "Messages.h"

namespace liedtaster::ui {

QString ApplicationTitle() {
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.isEmpty() && QCoreApplication::instance())
        name = QCoreApplication::arguments().value(0).section(u'/', -1);
    name = name.section(u'.', 0, 0);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name;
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
