#pragma once
// Helpers for driving the real window in tests.

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <functional>

#include "ProcessExit.h"
#include "Unit1.h"

namespace liedtaster::ui::testing {

// Style and font as the program sets them.
void UseProgramLook();

// What the windows remember (QSettings) goes into a folder of this test
// process's own, removed when it ends: never the user's settings, and never
// those of another test program running at the same time, which would read,
// overwrite or clear them in the middle of a test. Before any QSettings.
void UseOwnSettings();

// A shown, active window with the error box replaced by a recorder.
struct Window {
    Window();
    TForm1 form;
    QStringList errors;

    template <typename T = QWidget>
    T* Control(const QString& name) {
        return form.findChild<T*>(name);
    }
    void Click(QWidget* widget, QPoint at = {});
    void ClickCheckBox(const QString& name);
    // Selects the box's whole text and types over it.
    void TypeInto(QWidget* widget, const QString& text);
    QString Output() const;
    // The syllables of the song the window read, in order.
    QStringList Syllables() const;
    // The file "Öffnen..." preselects when clicked now (the dialog is cancelled).
    QStringList Preselected();
};

// Runs action while closing the first modal widget that appears; returns
// its window title and, for a message box, its text.
struct ModalSeen {
    QString title, text;
};
ModalSeen CloseModalDuring(const std::function<void()>& action);

}  // namespace liedtaster::ui::testing

// A test program's main, as QTEST_MAIN's, ending as the program does
// (ExitProcess) once the tests' objects and the application are gone.
#define LIEDTASTER_TEST_MAIN(TestObject)                                     \
    static int RunTestObject(int argc, char* argv[]) {                      \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();  \
        QTEST_MAIN_SETUP()                                                  \
        TestObject tc;                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                          \
        return QTest::qExec(&tc, argc, argv);                               \
    }                                                                       \
    int main(int argc, char* argv[]) { liedtaster::ui::ExitProcess(RunTestObject(argc, argv)); }
