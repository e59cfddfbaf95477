/*
 * Drives the real window in tests through synthesised clicks and keys, and reads back what it
 * shows and holds. A test program redirects QSettings first, then sets the look, then builds its
 * windows, whose errors land in a list instead of a modal box. Where an action does open a modal
 * dialog, a timer set beforehand answers it from inside the dialog's own event loop.
 */
#include "UiTesting.h"

#include <cstdlib>

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "Look.h"

namespace liedtaster::ui::testing {

void UseProgramLook() {
    ApplyClassicLook(*qApp);
}

void UseOwnSettings() {
    // Removed by the handler, as the test program ends by std::quick_exit.
    static QTemporaryDir* const dir = new QTemporaryDir;
    if (!dir->isValid()) qFatal("no folder for the test's settings");
    // A static initialiser, so further calls register no second handler. The lambda captures
    // nothing, as dir is static, and so converts to the plain function pointer at_quick_exit
    // takes.
    static const bool removedAtExit = std::at_quick_exit([] { dir->remove(); }) == 0;
    if (!removedAtExit) qWarning("the test's settings folder stays");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir->path());
}

Window::Window() {
    form.ShowError = [this](const QString& message) { errors << message; };
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) qWarning("window not active");
}

void Window::Click(QWidget* widget, QPoint at) {
    // QPoint(0, 0) is null too and also means the centre.
    if (at.isNull()) at = widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
}

void Window::ClickCheckBox(const QString& name) {
    Click(Control(name));
}

void Window::TypeInto(QWidget* widget, const QString& text) {
    widget->setFocus(Qt::TabFocusReason);
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(widget, Qt::Key_Delete);
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

QString Window::Output() const {
    return form.Memo2->Text();
}

QStringList Window::Syllables() const {
    QStringList out;
    for (const auto& line : form.SongLines) out << QString::fromStdU16String(line.Syllable);
    return out;
}

QStringList Window::Preselected() {
    QStringList preselected;
    // Queued before the click, which returns only once the dialog is closed.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        preselected = dialog->selectedFiles();
        dialog->reject();
    });
    Click(form.Button2);
    return preselected;
}

ModalSeen CloseModalDuring(const std::function<void()>& action) {
    ModalSeen seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        seen.title = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) seen.text = box->text();
        modal->close();
        poll.stop();
    });
    poll.start();
    action();
    // For an action that opened nothing modal; title and text are then empty.
    poll.stop();
    return seen;
}

}  // namespace liedtaster::ui::testing
