#pragma once
// The program's look: Qt's own "Windows" style and the classic font on every
// platform, so captions sit in their frame lines and fit their controls as
// the window's fixed layout expects.

class QApplication;

namespace liedtaster::ui {

void ApplyClassicLook(QApplication& app);

}  // namespace liedtaster::ui
