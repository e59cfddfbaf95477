#pragma once
// A front without any toolkit: it holds the controls' states in maps, writes
// through to the unit as a real front does (a change event before SetText
// returns, only for a real change), and records what the unit showed.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ControlRules.h"
#include "FormUnit.h"

namespace liedtaster::form::testing {

class FakeFront final : public Front {
public:
    FakeFront() {
        for (const ControlSpec& c : Controls()) {
            texts[c.id] = std::u16string(c.caption);
            visible[c.id] = c.visible;
            checked[c.id] = c.checked;
        }
        texts[ComboBox2Id].clear();
    }

    // The unit the front reports its events to; set before FormCreate.
    Unit1* unit = nullptr;

    std::map<int, std::u16string> texts;
    std::map<int, bool> visible;
    std::map<int, bool> checked;
    int itemIndex = 0;
    std::map<int, int> writes;  // SetText calls per control that changed its text

    // The dialog's answer and what it was shown.
    std::optional<std::u16string> dialogAnswer;
    std::vector<std::u16string> dialogPreselected;
    Clipboard clipboard;
    std::vector<std::u16string> errors;

    std::u16string Text(int id) const override {
        const auto it = texts.find(id);
        return it == texts.end() ? std::u16string() : it->second;
    }
    void SetText(int id, std::u16string_view text) override {
        if (texts[id] == text) return;  // as a real box: the same text raises nothing
        texts[id] = std::u16string(text);
        ++writes[id];
        if (unit && (IsKeyBox(id) || id == SpinEdit1Id)) unit->Raise(id, Event::Changed);
    }
    bool Checked(int id) const override { return checked.at(id); }
    int ItemIndex(int) const override { return itemIndex; }
    void SetVisible(int id, bool shown) override { visible[id] = shown; }
    std::optional<std::u16string> ChooseSongFile(std::u16string_view previous) override {
        dialogPreselected.emplace_back(previous);
        return dialogAnswer;
    }
    Clipboard ClipboardText() override { return clipboard; }
    void ShowError(std::u16string_view message) override { errors.emplace_back(message); }

    // A user's actions.
    void Click(int id) {
        if (FindControl(id)->kind == ControlKind::CheckBox) checked[id] = !checked[id];
        unit->Raise(id, Event::Clicked);
    }
    void Pick(int item) {
        itemIndex = item;
        unit->Raise(ComboBox2Id, Event::Picked);
    }
    void Type(int id, std::u16string_view text) { SetText(id, text); }
    void Leave(int id) { unit->Raise(id, Event::Exited); }
};

}  // namespace liedtaster::form::testing
