// The window's description and its browser front, as the page's JavaScript
// sees them: the control table, the tab order, the window, the template list
// and the song file types, and the WebForm class.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>

#include "ControlRules.h"
#include "FormControls.h"
#include "KeyLayouts.h"
#include "WebForm.h"

namespace liedtaster::web {

namespace {

using emscripten::val;

const char* KindName(form::ControlKind kind) {
    switch (kind) {
    case form::ControlKind::GroupBox: return "GroupBox";
    case form::ControlKind::Edit: return "Edit";
    case form::ControlKind::ComboBox: return "ComboBox";
    case form::ControlKind::Button: return "Button";
    case form::ControlKind::CheckBox: return "CheckBox";
    case form::ControlKind::SpinEdit: return "SpinEdit";
    case form::ControlKind::Memo: return "Memo";
    case form::ControlKind::Label: return "Label";
    }
    return "";
}

// Every control, parents before children and children in tab order.
val Controls() {
    val list = val::array();
    for (const form::ControlSpec& c : form::Controls()) {
        val entry = val::object();
        entry.set("id", c.id);
        entry.set("kind", std::string(KindName(c.kind)));
        entry.set("name", std::string(c.name));
        entry.set("caption", std::u16string(c.caption));
        entry.set("parent", c.parent);
        entry.set("left", c.left);
        entry.set("top", c.top);
        entry.set("width", c.width);
        entry.set("height", c.height);
        entry.set("visible", c.visible);
        entry.set("enabled", c.enabled);
        entry.set("checked", c.checked);
        list.call<void>("push", entry);
    }
    return list;
}

val TabOrder() {
    val list = val::array();
    for (const int id : form::TabOrder()) list.call<void>("push", id);
    return list;
}

val MainWindow() {
    const form::WindowSpec& w = form::MainWindow();
    val window = val::object();
    window.set("caption", std::u16string(w.caption));
    window.set("clientWidth", w.clientWidth);
    window.set("clientHeight", w.clientHeight);
    window.set("fontFamily", std::u16string(w.fontFamily));
    window.set("fontPixelHeight", w.fontPixelHeight);
    return window;
}

val TemplateItems() {
    val list = val::array();
    for (const std::u16string_view text : TemplateItemTexts) list.call<void>("push", std::u16string(text));
    return list;
}

// The open dialog's types, UltraStar first: description and patterns.
val SongFileTypes() {
    val list = val::array();
    for (const form::FileType& type : form::SongFileTypes(form::PatternStyle::Posix)) {
        val entry = val::object();
        entry.set("description", std::u16string(type.description));
        entry.set("patterns", std::u16string(type.patterns));
        list.call<void>("push", entry);
    }
    return list;
}

// The error box's title, made from the program file's name as on the desktop.
std::u16string ApplicationTitle() { return form::ApplicationTitle(u"Liedtaster.wasm"); }

val Events() {
    val events = val::object();
    events.set("Changed", static_cast<int>(form::Event::Changed));
    events.set("Clicked", static_cast<int>(form::Event::Clicked));
    events.set("Picked", static_cast<int>(form::Event::Picked));
    events.set("Exited", static_cast<int>(form::Event::Exited));
    return events;
}

// An error of the page's own (the extras), in the same box as the unit's.
void ShowError(WebForm& form, const std::u16string& message) { form.ShowError(message); }

std::u16string OpenedFile(WebForm& form) { return form.Unit().OpenedFile(); }
int Transposition(WebForm& form) { return form.Unit().Transposition; }

}  // namespace

EMSCRIPTEN_BINDINGS(liedtaster_form) {
    emscripten::function("controls", &Controls);
    emscripten::function("tabOrder", &TabOrder);
    emscripten::function("mainWindow", &MainWindow);
    emscripten::function("templateItems", &TemplateItems);
    emscripten::function("songFileTypes", &SongFileTypes);
    emscripten::function("applicationTitle", &ApplicationTitle);
    emscripten::function("events", &Events);
    emscripten::constant("spinArrowsId", form::SpinEdit1ArrowsId);
    emscripten::constant("maxSongFileSize", static_cast<int>(form::Unit1::MaxSongFileSize));

    emscripten::class_<WebForm>("WebForm")
        .constructor<val>()
        .function("formCreate", &WebForm::FormCreate)
        .function("raise", &WebForm::Raise)
        .function("typed", &WebForm::Typed)
        .function("openChosenFile", &WebForm::OpenChosenFile)
        .function("paste", &WebForm::Paste)
        .function("pasteRefused", &WebForm::PasteRefused)
        .function("showError", &ShowError)
        .function("spinAccepts", &WebForm::SpinAccepts)
        .function("spinStep", &WebForm::SpinStep)
        .function("arrowPressed", &WebForm::ArrowPressed)
        .function("arrowOver", &WebForm::ArrowOver)
        .function("arrowTimer", &WebForm::ArrowTimer)
        .function("arrowReleased", &WebForm::ArrowReleased)
        .function("openedFile", &OpenedFile)
        .function("transposition", &Transposition);
}

}  // namespace liedtaster::web
