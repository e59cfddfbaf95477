// The window's description and its browser front, as the page's JavaScript
// sees them: the control table, the tab order, the window, the template list
// and the song file types, and the WebForm class.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>

#include "ControlRules.h"
#include "FormControls.h"
#include "KeyLayouts.h"
#include "TextFile.h"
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

// Text as a JSON string (UTF-8).
std::string JsonString(std::u16string_view text) {
    std::string json = "\"";
    for (const char c : Utf16ToUtf8(text)) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            constexpr char hex[] = "0123456789abcdef";
            json += "\\u00";
            json += hex[(c >> 4) & 0xF];
            json += hex[c & 0xF];
        } else {
            json += c;
        }
    }
    return json + '"';
}

// Every control, parents before children and children in tab order, as
// JSON: one call, where an object per control would cost the page's start
// a thousand calls across.
std::string Controls() {
    std::string json = "[";
    for (const form::ControlSpec& c : form::Controls()) {
        if (json.size() > 1) json += ',';
        json += "{\"id\":" + std::to_string(c.id) + ",\"kind\":\"" + KindName(c.kind) + "\",\"name\":\"" +
                std::string(c.name) + "\",\"caption\":" + JsonString(c.caption) +
                ",\"parent\":" + std::to_string(c.parent) + ",\"left\":" + std::to_string(c.left) +
                ",\"top\":" + std::to_string(c.top) + ",\"width\":" + std::to_string(c.width) +
                ",\"height\":" + std::to_string(c.height) + ",\"visible\":" + (c.visible ? "true" : "false") +
                ",\"enabled\":" + (c.enabled ? "true" : "false") + ",\"checked\":" +
                (c.checked ? "true" : "false") + "}";
    }
    return json + "]";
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
    emscripten::function("controlsJson", &Controls);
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
