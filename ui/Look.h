#pragma once
// The program's look: Qt's own "Windows" style and the classic font on every
// platform, so captions sit in their frame lines and fit their controls as
// the window's fixed layout expects.

class QApplication;
class QWidget;

namespace liedtaster::ui {

void ApplyClassicLook(QApplication& app);

// A window of its own beside the main window (the collection, the practice):
// the main window's font and button-face background; it is deleted when
// closed and does not keep the program running.
void SetUpSideWindow(QWidget& window);

}  // namespace liedtaster::ui
