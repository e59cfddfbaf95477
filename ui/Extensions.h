#pragma once
// What the program adds to the main window beyond its own controls: drops,
// context-menu entries and the windows they open. The window's layout and
// its own behaviour stay as they are.

namespace liedtaster::ui {

class TForm1;

void Extend(TForm1& form);

}  // namespace liedtaster::ui
