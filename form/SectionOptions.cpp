/*
 * Extends the unit's conversion with key changes and a choice for unplayable notes. Optimise parks
 * a plan in pending_, the spin box change that follows moves it to plan_ through
 * TranspositionChanging, and Convert then uses it; a change by hand, a new song or a picked
 * template drops it. Summary describes the last result shown, not the current settings.
 */
#include "SectionOptions.h"

#include "ControlRules.h"
#include "IntegerText.h"

namespace liedtaster::form {

SectionOptions::SectionOptions(Unit1& unit) : unit_(unit) { unit_.SetExtension(this); }

SectionOptions::~SectionOptions() {
    // An extension installed since then stays in place.
    if (unit_.Extension() == this) unit_.SetExtension(nullptr);
}

// Neither converts nor notifies, unlike the setters below.
void SectionOptions::Restore(bool keyChanges, UnplayableChoice choice) {
    keyChanges_ = keyChanges;
    choice_ = choice;
}

void SectionOptions::SetKeyChanges(bool on) {
    keyChanges_ = on;
    Notify();
}

void SectionOptions::SetUnplayable(UnplayableChoice choice) {
    choice_ = choice;
    // Handle catches a failed conversion, so Notify still runs.
    unit_.Handle([this] { unit_.Button3Click(true); });
    Notify();
}

SectionPlan SectionOptions::PlanInEffect() const { return plan_.size() > 1 ? plan_ : WholeSong(unit_.Transposition); }

std::u16string SectionOptions::Summary() const {
    std::u16string text;
    if (shownPlan_.size() > 1) {
        text += u"Tonartwechsel: " + IntToStr(static_cast<std::int32_t>(shownPlan_.size() - 1));
        // Section 0 is the song's start, not a change: three sections give a count of 2 and two
        // lines.
        for (std::size_t i = 1; i < shownPlan_.size(); ++i) text += u"\n" + SectionText(shownPlan_[i], templateItem_);
    }
    if (shownChoice_ != UnplayableChoice::X) {
        if (!text.empty()) text += u"\n";
        text += u"Angepasste Noten: " + IntToStr(adjusted_);
    }
    return text;
}

std::optional<ConversionResult> SectionOptions::Convert(const ConversionSettings& settings, bool ShowResult) {
    if (plan_.size() <= 1 && choice_ == UnplayableChoice::X) {
        if (ShowResult) Shown(settings, 0);
        return std::nullopt;  // the described conversion
    }
    SectionResult sections = ConvertSections(unit_.SongLines, settings, PlanInEffect(), choice_, ShowResult);
    ConversionResult result;
    result.OutputText = std::move(sections.OutputText);
    result.UnplayableCount = sections.UnplayableCount;
    result.OctaveChangeCount = sections.OctaveChangeCount;
    if (ShowResult) Shown(settings, sections.AdjustedCount);
    return result;
}

void SectionOptions::Shown(const ConversionSettings& settings, std::int32_t adjusted) {
    shownPlan_ = plan_;
    shownChoice_ = choice_;
    adjusted_ = adjusted;
    templateItem_ = settings.TemplateItem;
    // Runs before Button3Click has written the output box and the counts.
    Notify();
}

std::optional<std::int8_t> SectionOptions::Optimise(const ConversionSettings& settings) {
    // Sends Button4Click to its own sweep.
    if (!keyChanges_) return std::nullopt;
    pending_ = OptimiseSections(unit_.SongLines, settings).Plan;
    return pending_.front().Transposition;
}

void SectionOptions::TranspositionChanging(bool byOptimiser) {
    // By hand, the song goes back to one transposition.
    plan_ = byOptimiser ? std::move(pending_) : SectionPlan{};
    // A moved-from plan need not be empty.
    pending_.clear();
    // One section says no more than the spin box does, so Convert can leave the pass to the unit.
    if (plan_.size() <= 1) plan_.clear();
}

void SectionOptions::OptimiseFailed() { pending_.clear(); }

void SectionOptions::TemplatePicked() { plan_.clear(); }

void SectionOptions::SongChanged() { plan_.clear(); }

}  // namespace liedtaster::form
