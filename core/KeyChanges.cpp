#include "KeyChanges.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

#include "IntegerText.h"
#include "Transposition.h"

namespace liedtaster {

std::string_view UnplayableChoiceName(UnplayableChoice choice) {
    switch (choice) {
    case UnplayableChoice::Down: return "down";
    case UnplayableChoice::Up: return "up";
    case UnplayableChoice::Near: return "near";
    case UnplayableChoice::X: break;
    }
    return "x";
}

std::optional<UnplayableChoice> UnplayableChoiceFromName(std::string_view name) {
    for (const auto choice : {UnplayableChoice::X, UnplayableChoice::Down, UnplayableChoice::Up, UnplayableChoice::Near})
        if (name == UnplayableChoiceName(choice)) return choice;
    return std::nullopt;
}

std::optional<std::int8_t> AdjustedTarget(KeyLayout layout, const KeyTables& tables, UnplayableChoice choice,
                                          std::int8_t target) {
    if (choice == UnplayableChoice::X) return std::nullopt;
    // Keys holding -128 have no pitch; pitches are compared as the lookup
    // compares them, so only -127..127 can be played.
    const auto table = tables.table(layout);
    const auto plays = [&](int pitch) {
        return pitch != LineBreakMark && std::find(table.begin(), table.end(), pitch) != table.end();
    };
    if (choice == UnplayableChoice::Down || choice == UnplayableChoice::Up) {
        const int pitch = target + (choice == UnplayableChoice::Down ? -1 : 1);
        if (target == LineBreakMark || !plays(pitch)) return std::nullopt;
        return static_cast<std::int8_t>(pitch);
    }
    int lowest = std::numeric_limits<int>::max(), highest = std::numeric_limits<int>::min();
    for (const std::int8_t key : table)
        if (key != LineBreakMark) {
            lowest = std::min<int>(lowest, key);
            highest = std::max<int>(highest, key);
        }
    if (lowest > highest) return std::nullopt;  // no key plays anything
    int pitch = target;
    while (pitch > highest) pitch -= 12;
    while (pitch < lowest) pitch += 12;
    if (plays(pitch)) return static_cast<std::int8_t>(pitch);
    int nearest = 0, distance = std::numeric_limits<int>::max();
    for (const std::int8_t key : table) {
        if (key == LineBreakMark) continue;
        const int d = key > pitch ? key - pitch : pitch - key;
        if (d < distance || (d == distance && key < nearest)) {
            nearest = key;
            distance = d;
        }
    }
    return static_cast<std::int8_t>(nearest);
}

std::int8_t TranspositionOfLine(const SectionPlan& plan, std::int32_t line) {
    std::int8_t t = 0;
    for (const Section& section : plan) {
        if (section.FirstLine > line) break;
        t = section.Transposition;
    }
    return t;
}

std::u16string SectionText(const Section& section, int templateItem) {
    std::u16string text = u"Zeile " + IntToStr(section.FirstLine + 1) + u": " + IntToStr(section.Transposition);
    if (const auto label = KeyLabel(section.Transposition, templateItem); !label.empty()) text += u" " + label;
    return text;
}

LinePitches LinePitchesOf(const TSongLines& SongLines, const ConversionSettings& settings) {
    LinePitches song;
    song.Pitches.reserve(SongLines.size());
    for (const TLine& line : SongLines) {
        if (line.Pitch == LineBreakMark)
            song.Ends.push_back(static_cast<std::uint32_t>(song.Pitches.size()));
        else if (IsLookedUp(line, settings))
            song.Pitches.push_back(line.Pitch);
    }
    song.Ends.push_back(static_cast<std::uint32_t>(song.Pitches.size()));
    return song;
}

namespace {

// One step of a pass from an octave for a target: bits 0-1 the octave
// changes it counts, bits 2-3 the new octave, bit 7 set for no key.
struct StepTable {
    std::array<std::array<std::uint8_t, 256>, 3> step{};
    int octaves = 3;
    std::uint8_t startOctave = 1;
};

StepTable MakeStepTable(const ConversionSettings& settings) {
    const auto shape = ShapeOf(settings.Layout);
    const KeyLookup lookup(settings.Layout, settings.Tables);
    // The 2 x 8 layout counts a change only with the octave-switch option on.
    const bool countChanges = !(settings.Layout == KeyLayout::Layout2x8 && !settings.OctaveSwitch);
    StepTable t;
    t.octaves = shape.octaves;
    t.startOctave = static_cast<std::uint8_t>(shape.startOctave);
    for (int octave = 0; octave < shape.octaves; ++octave)
        for (int target = 0; target < 256; ++target) {
            const int key = lookup.find(static_cast<std::int8_t>(target), static_cast<std::uint8_t>(octave));
            const int next = key == NoKey ? octave : key / shape.keysPerOctave;
            const int change = countChanges ? (next > octave ? next - octave : octave - next) : 0;
            t.step[octave][target] = static_cast<std::uint8_t>(change | next << 2 | (key == NoKey ? 0x80 : 0));
        }
    return t;
}

// The order plans are ranked in: cost, then key changes, then octave changes.
struct Rank {
    std::int64_t cost = 0;
    std::int64_t keyChanges = 0;
    std::int64_t octaveChanges = 0;
    auto operator<=>(const Rank&) const = default;
};

// What one line does under every transposition from every start octave.
struct LineTable {
    std::array<std::int32_t, 256> unplayable{};
    std::array<std::array<std::int32_t, 256>, 3> changes{};
    std::array<std::array<std::uint8_t, 256>, 3> end{};
};

void FillLineTable(const StepTable& steps, std::span<const std::int8_t> pitches, LineTable& line) {
    const int octaves = steps.octaves;
    for (int j = 0; j < 256; ++j) {
        std::int32_t unplayable = 0;
        std::array<std::int32_t, 3> changes{};
        std::array<std::uint8_t, 3> octave{0, 1, 2};
        std::size_t i = 0;
        // From different start octaves the passes meet at the first key that
        // only one octave has; from there one pass stands for all.
        bool met = octaves == 1;
        for (; i < pitches.size() && !met; ++i) {
            const auto target = static_cast<std::uint8_t>(pitches[i] + j - 128);
            for (int s = 0; s < octaves; ++s) {
                const std::uint8_t step = steps.step[octave[s]][target];
                changes[s] += step & 3;
                octave[s] = static_cast<std::uint8_t>((step >> 2) & 3);
            }
            unplayable += steps.step[0][target] >> 7;  // a key exists or not, from any octave
            met = octave[0] == octave[1] && (octaves == 2 || octave[1] == octave[2]);
        }
        std::int32_t rest = 0;
        std::uint8_t o = octave[0];
        for (; i < pitches.size(); ++i) {
            const std::uint8_t step = steps.step[o][static_cast<std::uint8_t>(pitches[i] + j - 128)];
            rest += step & 3;
            unplayable += step >> 7;
            o = static_cast<std::uint8_t>((step >> 2) & 3);
        }
        line.unplayable[static_cast<std::size_t>(j)] = unplayable;
        for (int s = 0; s < octaves; ++s) {
            line.changes[static_cast<std::size_t>(s)][static_cast<std::size_t>(j)] = changes[static_cast<std::size_t>(s)] + rest;
            line.end[static_cast<std::size_t>(s)][static_cast<std::size_t>(j)] = met ? o : octave[static_cast<std::size_t>(s)];
        }
    }
}

// The end octave and counts of one line from one start octave.
struct LineRun {
    std::int32_t unplayable = 0, changes = 0;
    std::uint8_t end = 0;
};
LineRun RunLine(const StepTable& steps, std::span<const std::int8_t> pitches, std::int8_t t, std::uint8_t octave) {
    LineRun run;
    for (const std::int8_t pitch : pitches) {
        const std::uint8_t step = steps.step[octave][static_cast<std::uint8_t>(pitch + t)];
        run.changes += step & 3;
        run.unplayable += step >> 7;
        octave = static_cast<std::uint8_t>((step >> 2) & 3);
    }
    run.end = octave;
    return run;
}

std::span<const std::int8_t> PitchesOfLine(const LinePitches& song, std::size_t line) {
    const std::uint32_t from = line == 0 ? 0 : song.Ends[line - 1];
    return std::span<const std::int8_t>(song.Pitches).subspan(from, song.Ends[line] - from);
}

// Appends a plan's next line: a new section when its transposition differs.
void Extend(SectionPlan& plan, std::int32_t line, std::int8_t t) {
    if (plan.empty() || plan.back().Transposition != t) plan.push_back({line, t});
}

}  // namespace

namespace {

PlanCounts CountPlanWith(const StepTable& steps, const LinePitches& song, const SectionPlan& plan) {
    PlanCounts counts;
    std::uint8_t octave = steps.startOctave;
    std::int8_t previous = 0;
    for (std::size_t line = 0; line < song.Ends.size(); ++line) {
        const std::int8_t t = TranspositionOfLine(plan, static_cast<std::int32_t>(line));
        if (line > 0 && t != previous) ++counts.KeyChangeCount;
        previous = t;
        const LineRun run = RunLine(steps, PitchesOfLine(song, line), t, octave);
        counts.UnplayableCount += run.unplayable;
        counts.OctaveChangeCount += run.changes;
        octave = run.end;
    }
    return counts;
}

}  // namespace

PlanCounts CountPlan(const LinePitches& song, const ConversionSettings& settings, const SectionPlan& plan) {
    return CountPlanWith(MakeStepTable(settings), song, plan);
}

PlanBest OptimiseSections(const TSongLines& SongLines, const ConversionSettings& settings) {
    return OptimiseSections(LinePitchesOf(SongLines, settings), settings);
}

PlanBest OptimiseSections(const LinePitches& song, const ConversionSettings& settings) {
    std::array<std::int8_t, 256> all;
    for (int j = 0; j < 256; ++j) all[static_cast<std::size_t>(j)] = static_cast<std::int8_t>(j - 128);
    return OptimiseSectionsAmong(song, settings, all);
}

PlanBest OptimiseSectionsAmong(const LinePitches& song, const ConversionSettings& settings,
                               std::span<const std::int8_t> candidates) {
    std::array<bool, 256> allowed{};
    for (const std::int8_t t : candidates) allowed[static_cast<std::size_t>(t + 128)] = true;
    if (candidates.empty()) allowed.fill(true);
    constexpr Rank kNever{std::numeric_limits<std::int64_t>::max(), 0, 0};
    const StepTable steps = MakeStepTable(settings);
    const std::size_t lines = song.Ends.size();
    const int octaves = steps.octaves;
    // Backwards over the lines: best[s][j] is the best rank of the rest of
    // the song from the line at hand on, that line transposed by j - 128 and
    // started in octave s. For each line and j the bits of switchAfter say,
    // per start octave, whether the best rest changes key after this line
    // (to the lowest transposition of the best next line, bestNext).
    using Ranks = std::array<std::array<Rank, 256>, 3>;
    Ranks next{}, best{};
    std::vector<std::uint8_t> switchAfter(lines * 256);
    std::vector<std::array<std::uint8_t, 3>> bestNext(lines);
    LineTable table;
    for (std::size_t line = lines; line-- > 0;) {
        FillLineTable(steps, PitchesOfLine(song, line), table);
        const bool last = line + 1 == lines;
        std::array<Rank, 3> switchRank{};
        std::array<std::uint8_t, 3> switchTo{};
        if (!last)
            for (int o = 0; o < octaves; ++o) {
                int lowest = 0;
                for (int j = 1; j < 256; ++j)
                    if (next[o][j] < next[o][lowest]) lowest = j;
                switchTo[o] = static_cast<std::uint8_t>(lowest);
                switchRank[o] = next[o][lowest];
                switchRank[o].cost += KeyChangeCost;
                switchRank[o].keyChanges += 1;
            }
        bestNext[line] = switchTo;
        for (int j = 0; j < 256; ++j) {
            std::uint8_t bits = 0;
            if (!allowed[static_cast<std::size_t>(j)]) {
                for (int s = 0; s < octaves; ++s) best[s][j] = kNever;
                continue;
            }
            for (int s = 0; s < octaves; ++s) {
                Rank rank{table.unplayable[j], 0, table.changes[s][j]};
                if (!last) {
                    const int e = table.end[s][j];
                    const Rank& stay = next[e][j];
                    const Rank& change = switchRank[e];
                    // On equal ranks the lower transposition of the next line.
                    if (change < stay || (change == stay && switchTo[e] < j)) {
                        bits |= static_cast<std::uint8_t>(1 << s);
                        rank.cost += change.cost;
                        rank.keyChanges += change.keyChanges;
                        rank.octaveChanges += change.octaveChanges;
                    } else {
                        rank.cost += stay.cost;
                        rank.keyChanges += stay.keyChanges;
                        rank.octaveChanges += stay.octaveChanges;
                    }
                }
                best[s][j] = rank;
            }
            switchAfter[line * 256 + static_cast<std::size_t>(j)] = bits;
        }
        std::swap(next, best);
    }
    // Forwards: the lowest best transposition of the first line, then each
    // line's choice.
    const std::uint8_t start = steps.startOctave;
    int j = 0;
    while (!allowed[static_cast<std::size_t>(j)]) ++j;
    for (int k = 1; k < 256; ++k)
        if (next[start][k] < next[start][j]) j = k;
    PlanBest result;
    result.Counts.UnplayableCount = static_cast<std::int32_t>(next[start][j].cost - KeyChangeCost * next[start][j].keyChanges);
    result.Counts.KeyChangeCount = static_cast<std::int32_t>(next[start][j].keyChanges);
    result.Counts.OctaveChangeCount = static_cast<std::int32_t>(next[start][j].octaveChanges);
    std::uint8_t octave = start;
    for (std::size_t line = 0; line < lines; ++line) {
        const auto t = static_cast<std::int8_t>(j - 128);
        Extend(result.Plan, static_cast<std::int32_t>(line), t);
        const bool change = switchAfter[line * 256 + static_cast<std::size_t>(j)] >> octave & 1;
        octave = RunLine(steps, PitchesOfLine(song, line), t, octave).end;
        if (change) j = bestNext[line][octave];
    }
    return result;
}

PlanBest OptimiseSectionsByTrying(const LinePitches& song, const ConversionSettings& settings,
                                  std::span<const std::int8_t> candidates) {
    const std::size_t lines = song.Ends.size();
    const StepTable steps = MakeStepTable(settings);
    PlanBest best;
    bool any = false;
    std::vector<std::size_t> choice(lines, 0);
    const auto rankOf = [](const PlanCounts& c) {
        return Rank{c.Cost(), c.KeyChangeCount, c.OctaveChangeCount};
    };
    while (true) {
        SectionPlan plan;
        for (std::size_t line = 0; line < lines; ++line)
            Extend(plan, static_cast<std::int32_t>(line), candidates[choice[line]]);
        const PlanCounts counts = CountPlanWith(steps, song, plan);
        // Candidates are tried in the order given: the lower transposition at
        // the first differing line wins a tie only when they are ascending.
        if (!any || rankOf(counts) < rankOf(best.Counts)) {
            best = {plan, counts};
            any = true;
        }
        std::size_t line = lines;
        while (line > 0 && ++choice[line - 1] == candidates.size()) choice[--line] = 0;
        if (line == 0) break;
    }
    return best;
}

SectionPass::SectionPass(const ConversionSettings& settings, SectionPlan plan, UnplayableChoice choice,
                         bool ShowResult, LineSink sink)
    : settings_(settings),
      plan_(plan.empty() ? WholeSong(0) : std::move(plan)),
      choice_(choice),
      showResult_(ShowResult),
      sink_(std::move(sink)),
      presser_(settings, false) {
    transposition_ = plan_.front().Transposition;
    while (nextSection_ < plan_.size() && plan_[nextSection_].FirstLine <= 0)
        transposition_ = plan_[nextSection_++].Transposition;
}

void SectionPass::EndLine() {
    std::u16string& out = sink_ ? pending_ : result_.OutputText;
    if (sink_) pending_.clear();
    out += keyString_;
    if (settings_.Lyrics) {
        for (std::size_t n = keyString_.size(); n < 25; ++n) out += u"  ";
        out += lyricString_;
    }
    if (sink_) sink_(pending_);
    keyString_.clear();
    lyricString_.clear();
}

void SectionPass::Add(const TLine& line) {
    lastKey_ = NoKey;
    lastAdjusted_ = false;
    if (line.Pitch == LineBreakMark) {
        if (showResult_) {
            EndLine();
            if (!sink_) result_.OutputText += u"\r\n";
        }
        ++line_;
        const std::int8_t before = transposition_;
        while (nextSection_ < plan_.size() && plan_[nextSection_].FirstLine <= line_)
            transposition_ = plan_[nextSection_++].Transposition;
        if (transposition_ != before) ++result_.KeyChangeCount;
        return;
    }
    if (!IsLookedUp(line, settings_)) return;
    if (showResult_) lyricString_ += line.Syllable;
    const std::int8_t target = LowByte(line.Pitch + transposition_);
    int key = presser_.Find(settings_, target);
    if (key == NoKey)
        if (const auto adjusted = AdjustedTarget(settings_.Layout, settings_.Tables, choice_, target)) {
            key = presser_.Find(settings_, *adjusted);
            lastAdjusted_ = key != NoKey;
            if (lastAdjusted_) ++result_.AdjustedCount;
        }
    lastKey_ = presser_.PressKey(settings_, key, showResult_, keyString_);
}

SectionResult SectionPass::Finish() {
    if (showResult_) EndLine();
    result_.UnplayableCount = presser_.UnplayableCount;
    result_.OctaveChangeCount = presser_.OctaveChangeCount;
    return std::move(result_);
}

SectionResult ConvertSections(const TSongLines& SongLines, const ConversionSettings& settings,
                              const SectionPlan& plan, UnplayableChoice choice, bool ShowResult) {
    SectionPass pass(settings, plan, choice, ShowResult);
    for (const TLine& line : SongLines) pass.Add(line);
    return pass.Finish();
}

}  // namespace liedtaster
