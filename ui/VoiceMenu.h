#pragma once
// "Stimme" in the song box's context menu: the voices of the MIDI file whose
// song the box holds, the one shown checked; choosing another opens the file
// again with it. Disabled for any other song.

class QMenu;

namespace liedtaster::ui {

class TForm1;

// Installs the form's voice choice and adds the submenu to every song box
// menu from now on.
void InstallVoiceMenu(TForm1& form);

// The submenu (objectName "VoiceMenu"), after a separator: one checkable
// action per voice whose data() is the voice number.
QMenu* AddVoiceMenu(TForm1& form, QMenu& menu);

}  // namespace liedtaster::ui
