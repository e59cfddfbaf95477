#pragma once
// The standard error box through which errors of user actions reach the user.

#include <QString>

class QWidget;

namespace liedtaster::ui {

// The application title: the program file's name without its folder, up to
// its first ".", first character unchanged and the rest in lower case.
QString ApplicationTitle();

// Modal box with the error icon and one OK button; the message gets a "."
// when its last character lies above ".".
void ShowErrorBox(QWidget* parent, const QString& message);

// A note for the user in the same kind of box, with the information icon;
// the message is shown as it is.
void ShowNoteBox(QWidget* parent, const QString& objectName, const QString& message);

}  // namespace liedtaster::ui
