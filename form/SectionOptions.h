#pragma once
// The window's options "Tonartwechsel erlauben" and "Unspielbare Noten": key
// changes between lines found by "Optimieren", and what a note without a key
// becomes. Installed into the unit as its conversion extension.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "FormUnit.h"
#include "KeyChanges.h"

namespace liedtaster::form {

// The menu texts of the choices, in the order of UnplayableChoice.
inline constexpr std::u16string_view KeyChangesMenuText = u"Tonartwechsel erlauben";
inline constexpr std::u16string_view UnplayableMenuText = u"Unspielbare Noten";
inline constexpr std::array<std::u16string_view, 4> UnplayableChoiceTexts{
    u"X (wie beschrieben)", u"Halbton tiefer", u"Halbton höher", u"Nächste Taste"};

class SectionOptions final : public ConversionExtension {
public:
    // Installs itself into the unit, which must outlive it.
    explicit SectionOptions(Unit1& unit);
    ~SectionOptions();
    SectionOptions(const SectionOptions&) = delete;
    SectionOptions& operator=(const SectionOptions&) = delete;

    // Both as remembered from an earlier run: nothing is converted.
    void Restore(bool keyChanges, UnplayableChoice choice);

    // Takes effect at the next "Optimieren".
    bool KeyChanges() const { return keyChanges_; }
    void SetKeyChanges(bool on);

    // Converts again at once with what is in effect (errors go to the error
    // box, as a handler's).
    UnplayableChoice Unplayable() const { return choice_; }
    void SetUnplayable(UnplayableChoice choice);

    // The sections in effect: those "Optimieren" found, or one section at
    // the unit's transposition.
    SectionPlan PlanInEffect() const;
    bool HasKeyChanges() const { return plan_.size() > 1; }

    // Of the last conversion shown: its sections (one or more) and adjusted notes.
    const SectionPlan& ShownPlan() const { return shownPlan_; }
    std::int32_t AdjustedCount() const { return adjusted_; }
    // Where the key changes and how many notes were adjusted, one line each:
    // "Tonartwechsel: C", "Zeile N: T (label)"..., "Angepasste Noten: A";
    // empty when neither is in effect.
    std::u16string Summary() const;

    // Called after each conversion shown and after an option changed, for a
    // front to show Summary() and the options' state.
    std::function<void()> Changed;

    // ConversionExtension
    std::optional<ConversionResult> Convert(const ConversionSettings& settings, bool ShowResult) override;
    std::optional<std::int8_t> Optimise(const ConversionSettings& settings) override;
    void TranspositionChanging(bool byOptimiser) override;
    void OptimiseFailed() override;
    void TemplatePicked() override;
    void SongChanged() override;

private:
    void Notify() {
        if (Changed) Changed();
    }

    void Shown(const ConversionSettings& settings, std::int32_t adjusted);

    Unit1& unit_;
    bool keyChanges_ = false;
    UnplayableChoice choice_ = UnplayableChoice::X;
    SectionPlan plan_;     // more than one section only after "Optimieren" with key changes
    SectionPlan pending_;  // found by "Optimieren", until the spin box takes its first transposition
    SectionPlan shownPlan_;  // of the last conversion shown
    UnplayableChoice shownChoice_ = UnplayableChoice::X;
    std::int32_t adjusted_ = 0;
    int templateItem_ = 0;  // of the last conversion, for the summary's key labels
};

}  // namespace liedtaster::form
