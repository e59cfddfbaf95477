#pragma once
// The browser front of the window: the unit's Front, answered by the page's
// JavaScript. The page creates the elements from the control table and hands
// every event here; the unit's handlers and the control rules run in C++.

#include <emscripten/val.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ControlRules.h"
#include "FormUnit.h"

namespace liedtaster::web {

class WebForm final : public form::Front {
public:
    // page: the JavaScript object that owns the elements, with the methods
    //   text(id) -> string, setText(id, text), checked(id) -> bool,
    //   itemIndex(id) -> number, setVisible(id, visible),
    //   chooseSongFile(previous) (opens the browser's chooser; the chosen file
    //   comes back later through OpenChosenFile), showError(text) (the text
    //   as the error box shows it, full stop added).
    explicit WebForm(emscripten::val page);
    WebForm(const WebForm&) = delete;
    WebForm& operator=(const WebForm&) = delete;

    liedtaster::form::Unit1& Unit() { return unit_; }

    // The window's create event, once the elements hold their initial states.
    void FormCreate() { unit_.FormCreate(); }
    // An event the page saw (form::Event's values): runs the wired handler.
    void Raise(int id, int event) { unit_.Raise(id, static_cast<form::Event>(event)); }
    // The user changed an edit box's or the spin box's text: a change event
    // when it really differs from the last text.
    void Typed(int id, const std::u16string& text);

    // A file the user chose or dropped, already written to this path in the
    // module's file system.
    void OpenChosenFile(const std::u16string& path) { unit_.OpenChosenFile(path); }
    // "Einfügen" once the page has read the clipboard: the click's handler
    // takes this text.
    void Paste(const std::u16string& text);
    // "Einfügen" where the browser does not let the page read the clipboard:
    // the error box says how to paste with the keyboard.
    void PasteRefused();

    // The spin box: whether a typed character goes in, a step by the arrows
    // or the Up and Down keys, and the arrows' hold-to-repeat, driven by the
    // page's timer (delays in milliseconds, 0: stop the timer).
    bool SpinAccepts(const std::u16string& character, bool enter, bool control,
                     const std::u16string& decimalSeparator) const;
    void SpinStep(int delta);
    int ArrowPressed(int direction) { return arrows_.Press(direction); }
    void ArrowOver(bool over) { arrows_.PointerOver(over); }
    int ArrowTimer();  // returns the next delay
    void ArrowReleased(bool over);

    // Front.
    std::u16string Text(int id) const override;
    void SetText(int id, std::u16string_view text) override;
    bool Checked(int id) const override;
    int ItemIndex(int id) const override;
    void SetVisible(int id, bool visible) override;
    std::optional<std::u16string> ChooseSongFile(std::u16string_view previous) override;
    Clipboard ClipboardText() override;
    void ShowError(std::u16string_view message) override;

private:
    emscripten::val page_;
    std::map<int, form::TextChangeFilter> filters_;  // the edit boxes and the spin box
    form::SpinArrows arrows_;
    std::optional<std::u16string> pasted_;
    form::Unit1 unit_;  // last: its handlers reach the members above
};

}  // namespace liedtaster::web
