#pragma once
// The window's unit: the state the conversion works on, the handlers, and
// which handler each control event runs. It reaches the controls only
// through a Front, so the Qt window and the Windows window share it.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Conversion.h"
#include "FormControls.h"
#include "KeyLayouts.h"
#include "SongReader.h"
#include "SongSource.h"

namespace liedtaster::form {

// What a front gives the unit: its controls by ID, and the system's dialogs.
class Front {
public:
    // The text of an edit box, the spin box, a label or a text box (a text
    // box's lines separated by CR LF, or by its own separators).
    virtual std::u16string Text(int id) const = 0;
    // Writes a control's text. When the text differs from the one shown, the
    // control's change event reaches the unit before this returns.
    virtual void SetText(int id, std::u16string_view text) = 0;
    virtual bool Checked(int id) const = 0;
    virtual int ItemIndex(int id) const = 0;  // -1: none selected
    virtual void SetVisible(int id, bool visible) = 0;

    // The open dialog, with the previously chosen path in its name field and
    // the song file types; the chosen path, or nothing on cancel.
    virtual std::optional<std::u16string> ChooseSongFile(std::u16string_view previous) = 0;
    // The clipboard's Unicode text (empty when it holds none), or the
    // system's reason why it cannot be opened.
    struct Clipboard {
        bool opened = true;
        std::u16string text;
        std::u16string reason;
    };
    virtual Clipboard ClipboardText() = 0;
    // The error box, with the message as raised; the box adds the full stop.
    virtual void ShowError(std::u16string_view message) = 0;

    // Whether the song box shows this text with exactly these lines (a text
    // box may turn some characters into line breaks).
    virtual bool KeepsLines(std::u16string_view) const { return true; }

protected:
    ~Front() = default;
};

// The events a front reports for its controls.
enum class Event : std::uint8_t {
    Changed,  // a text box's or the spin box's text really changed
    Clicked,  // a button or check box (already toggled)
    Picked,   // the user chose a template list item (never from code)
    Exited,   // the focus left the control for another control of the window
};

// What the program adds to the unit's conversion, installed by a front's
// Extend; without one the unit converts exactly as the window always has.
class ConversionExtension {
public:
    // Runs in place of the conversion pass of Button3Click; nothing leaves
    // the pass to the unit.
    virtual std::optional<ConversionResult> Convert(const ConversionSettings& settings, bool ShowResult) = 0;
    // Button4Click asks first: a transposition to put into the spin box in
    // place of the sweep's best, or nothing for the sweep.
    virtual std::optional<std::int8_t> Optimise(const ConversionSettings& settings) = 0;
    // SpinEdit1Change is about to convert: put there by Button4Click, or by
    // the user (typing, stepping).
    virtual void TranspositionChanging(bool byOptimiser) = 0;
    // Button4Click ended without putting anything into effect.
    virtual void OptimiseFailed() = 0;
    // The user picked a template or the song box handed over a new song.
    virtual void TemplatePicked() = 0;
    virtual void SongChanged() = 0;

protected:
    ~ConversionExtension() = default;
};

// A song the unit has just put into the song box: from a file, with the
// file's bytes as read, or (fullPath empty) from the clipboard.
struct LoadedSong {
    std::u16string_view fullPath;
    std::u16string_view fileName;  // without folders
    std::string_view fileBytes;
    bool midi = false;  // converted from a MIDI file
    int voice = 0;      // the MIDI voice asked for; 0: the melody voice
};

class Unit1 {
public:
    explicit Unit1(Front& front) : front_(front) {}
    Unit1(const Unit1&) = delete;
    Unit1& operator=(const Unit1&) = delete;

    // Unit state, zero at start.
    TSongLines SongLines;
    liedtaster::KeyLayout KeyLayout = liedtaster::KeyLayout::Layout3x7;
    std::array<std::int8_t, 21> Keys3x7{};
    std::array<std::int8_t, 16> Keys2x8{};
    std::array<std::int8_t, 24> Keys3x8{};
    std::int8_t Transposition = 0;
    std::int32_t UnplayableCount = 0;
    std::int32_t OctaveChangeCount = 0;

    // The window's create event, once its controls hold their initial states.
    void FormCreate();
    // A control's event: runs the handler wired to it; an error the handler
    // raises ends it and goes to the error box.
    void Raise(int id, Event event);

    // Handlers.
    void ComboBox2Change();
    void EditChange();
    void Memo1Exit();
    void Button3Click(bool ShowResult = true);
    void SpinEdit1Change();
    void Button4Click();
    void Button2Click();
    void Button5Click();
    // The spin box left for another control: its clamping rule.
    void SpinEdit1Exit();

    // Reads, decodes and shows a song file as "Öffnen..." does once a file
    // is chosen, a MIDI file with the voice asked for; errors go to the
    // error box.
    void OpenSong(std::u16string_view path, const SongSourceOptions& source = {});
    // A file the user chose (in the dialog, by dropping it or naming it when
    // starting the program): the dialog preselects it next time, then it is
    // opened.
    void OpenChosenFile(std::u16string_view path);
    // Full path of the file whose song the song box holds (edits typed into
    // the box keep it); empty for a pasted song or none.
    const std::u16string& OpenedFile() const { return openedFile_; }
    // The conversion's settings as the controls hold them.
    ConversionSettings CurrentSettings() const;

    // Called once the song box holds a song the unit put there (a file
    // opened, the clipboard's text), after the song has been read.
    std::function<void(const LoadedSong&)> SongLoaded;

    // The extension of the conversion, or null; the unit does not own it.
    void SetExtension(ConversionExtension* extension) { extension_ = extension; }
    ConversionExtension* Extension() const { return extension_; }

    // Runs an action as a handler runs: an error it raises ends it and is
    // shown in the error box.
    void Handle(const std::function<void()>& action);

    // Files larger than this are refused: far larger than any song, and the
    // song box would take minutes to show them.
    static constexpr std::size_t MaxSongFileSize = std::size_t{64} << 20;

private:
    void ShowLayoutBoxes();
    void PutIntoEffect(std::int8_t chosen);
    void LoadSongText(std::u16string_view text);

    Front& front_;
    ConversionExtension* extension_ = nullptr;
    bool optimising_ = false;  // Button4Click is putting its choice into effect
    std::u16string lastOpened_;  // full path of the previously chosen file
    std::u16string openedFile_;
};

}  // namespace liedtaster::form
