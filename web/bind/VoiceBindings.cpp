// "Stimme" for the page: the window's voice choice installed into its unit,
// as the desktop windows do; the page lists the voices and hands a choice
// back once it has written the file's bytes again.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <memory>
#include <string>

#include "TextFile.h"
#include "VoiceChoice.h"
#include "WebForm.h"

namespace liedtaster::web {

namespace {

using emscripten::val;

class Voices {
public:
    explicit Voices(WebForm& form) : choice_(std::make_unique<form::VoiceChoice>(form.Unit(), form)) {
        choice_->Changed = [this] {
            if (!changed_.isUndefined()) changed_();
        };
    }

    // Called after every song the song box took from the unit.
    void OnChanged(val callback) { changed_ = std::move(callback); }

    // Every voice ({number, text, current}); none when there is nothing to choose.
    val Items() const {
        val items = val::array();
        for (const form::VoiceItem& item : choice_->Items()) {
            val entry = val::object();
            entry.set("number", item.number);
            entry.set("text", Utf16ToUtf8(item.text));
            entry.set("current", item.current);
            items.call<void>("push", entry);
        }
        return items;
    }
    // The file the voices are of, where the page writes its bytes again
    // before a choice; empty when there is nothing to choose.
    std::u16string File() const { return choice_->File(); }
    // Opens the file again with the voice; errors in the error box.
    void Choose(int number) { choice_->Choose(number); }

    static std::string MenuText() { return Utf16ToUtf8(form::VoiceMenuText); }

private:
    std::unique_ptr<form::VoiceChoice> choice_;
    val changed_ = val::undefined();
};

}  // namespace

}  // namespace liedtaster::web

EMSCRIPTEN_BINDINGS(liedtaster_voices) {
    using liedtaster::web::Voices;
    emscripten::class_<Voices>("Voices")
        .constructor<liedtaster::web::WebForm&>()
        .function("onChanged", &Voices::OnChanged)
        .function("items", &Voices::Items)
        .function("file", &Voices::File)
        .function("choose", &Voices::Choose)
        .class_function("menuText", &Voices::MenuText);
}
