#include "WebForm.h"

#include <memory>

#include "FormControls.h"
#include "Messages.h"
#include "TextFile.h"

namespace liedtaster::web {

namespace {

using emscripten::val;

// From this length on a text comes over by the browser's encoder.
constexpr std::size_t kLongText = 1024;

// A JavaScript string as UTF-16. A long one (the song box's megabytes) is
// written as UTF-8 by the browser's own encoder straight into the module's
// memory and widened here, in a fraction of the time embind's copy takes
// (one unit at a time in JavaScript). An unpaired surrogate, which UTF-8
// cannot carry, arrives as U+FFFD, as the command line reads one and as the
// page shows a long text back.
std::u16string Utf16Of(const val& text) {
    const auto units = text["length"].as<std::size_t>();
    if (units < kLongText) return text.as<std::u16string>();
    static const val encoder = val::global("TextEncoder").new_();
    const std::size_t capacity = units * 3;  // a UTF-16 unit is at most 3 bytes of UTF-8
    const std::unique_ptr<unsigned char[]> bytes(new unsigned char[capacity]);
    const val done = encoder.call<val>("encodeInto", text, val(emscripten::typed_memory_view(capacity, bytes.get())));
    const auto written = done["written"].as<std::size_t>();
    if (written == units) return std::u16string(bytes.get(), bytes.get() + written);  // ASCII
    return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.get()), written));
}

bool ReportsChanges(const form::ControlSpec& control) {
    return control.kind == form::ControlKind::Edit || control.kind == form::ControlKind::SpinEdit;
}

// A browser lets a page read the clipboard only with the user's permission,
// and some never do; pasting with the keyboard works everywhere.
constexpr std::u16string_view kPasteWithKeyboard =
    u"Die Zwischenablage kann hier nicht gelesen werden. Bitte den Songtext mit Strg+V "
    u"(auf dem Mac: Befehl+V) in das Feld einfügen";

}  // namespace

WebForm::WebForm(emscripten::val page) : page_(std::move(page)), unit_(*this) {
    for (const form::ControlSpec& control : form::Controls())
        if (ReportsChanges(control)) filters_.emplace(control.id, form::TextChangeFilter(control.caption));
}

void WebForm::Typed(int id, const std::u16string& text) {
    const auto filter = filters_.find(id);
    if (filter != filters_.end() && filter->second.Changed(text)) unit_.Raise(id, form::Event::Changed);
}

void WebForm::Paste(const std::u16string& text) {
    pasted_ = text;
    unit_.Raise(form::ButtonId(5), form::Event::Clicked);
    pasted_.reset();
}

void WebForm::PasteRefused() { unit_.Handle([this] { ShowError(kPasteWithKeyboard); }); }

bool WebForm::SpinAccepts(const std::u16string& character, bool enter, bool control,
                          const std::u16string& decimalSeparator) const {
    form::TypedKey key;
    key.character = character.empty() ? char16_t{0} : character.front();
    key.enter = enter;
    key.control = control;
    return form::SpinAcceptsKey(key, decimalSeparator);
}

void WebForm::SpinStep(int delta) {
    if (const auto stepped = form::SpinSteppedText(Text(form::SpinEdit1Id), delta))
        SetText(form::SpinEdit1Id, *stepped);
}

int WebForm::ArrowTimer() {
    const form::SpinArrows::Tick tick = arrows_.TimerFired();
    if (tick.step != 0) SpinStep(tick.step);
    return tick.nextDelayMs;
}

void WebForm::ArrowReleased(bool over) {
    if (const int step = arrows_.Release(over)) SpinStep(step);
}

std::u16string WebForm::Text(int id) const { return Utf16Of(page_.call<val>("text", id)); }

void WebForm::SetText(int id, std::u16string_view text) {
    const std::u16string written(text);
    page_.call<void>("setText", id, written);
    // As a toolkit's edit box does: a write that changes the text raises the
    // change event before it returns.
    const auto filter = filters_.find(id);
    if (filter != filters_.end() && filter->second.Changed(written)) unit_.Raise(id, form::Event::Changed);
}

bool WebForm::Checked(int id) const { return page_.call<bool>("checked", id); }

int WebForm::ItemIndex(int id) const { return page_.call<int>("itemIndex", id); }

void WebForm::SetVisible(int id, bool visible) { page_.call<void>("setVisible", id, visible); }

std::optional<std::u16string> WebForm::ChooseSongFile(std::u16string_view previous) {
    // The browser's chooser answers later; the page then calls OpenChosenFile.
    page_.call<void>("chooseSongFile", std::u16string(previous));
    return std::nullopt;
}

form::Front::Clipboard WebForm::ClipboardText() {
    if (pasted_) return {true, *pasted_, {}};
    return {true, {}, {}};
}

void WebForm::ShowError(std::u16string_view message) {
    page_.call<void>("showError", ErrorBoxText(message));
}

}  // namespace liedtaster::web
