#pragma once
// Ranking a song collection: one song file's bytes become one row per
// template (the best transposition and its counts, as "Optimieren" finds
// them, or with key changes the best plan of sections); rows are sorted and
// written as a terminal table, CSV or JSON.
// Pure: the caller reads the files (platform/SongScan.h does it in parallel).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Conversion.h"
#include "KeyChanges.h"

namespace liedtaster {

// Items 0 to 4 of the template list: the built-in templates.
inline constexpr int RankTemplateCount = 5;

struct ScanOptions {
    std::vector<int> templates{0, 1, 2, 3, 4};  // items 0 to 4; order and repeats do not matter
    bool octaveSwitch = true;                   // "Oktavenwechsel"
    bool tildes = true;                         // "Tilden"
    bool keyChanges = false;                    // a transposition per line (OptimiseSections)
    UnplayableChoice unplayable = UnplayableChoice::X;
};

struct RankRow {
    std::u16string path;    // as the caller named the file
    std::u16string artist;  // text after the first "#ARTIST:", spaces trimmed
    std::u16string title;   // text after the first "#TITLE:", spaces trimmed
    int templateItem = 0;
    int notes = 0;          // notes the sweep looks up
    int transposition = 0;  // the best one; with key changes the first section's
    std::u16string key;     // key label without brackets; empty for item 4
    int unplayable = 0;     // after adjusting
    int octaveChanges = 0;
    int keyChanges = 0;     // 0 without the key-change option
    int adjusted = 0;       // notes played a semitone or more off; 0 with UnplayableChoice::X
    bool operator==(const RankRow&) const = default;
};

struct SongRanking {
    bool ok = true;
    std::u16string error;       // when !ok: the error box text (one line)
    std::vector<RankRow> rows;  // one per template, by item number
};

// Ranks songs under fixed options; the key tables are made once. Rank() is
// const and keeps no state, so one ranker serves many threads.
class SongRanker {
public:
    explicit SongRanker(const ScanOptions& options);

    // fileBytes: the file as stored (the song source step runs first, as for
    // a single file). path: the rows' path; its last part is the file name
    // the song source step sees. shownPath: the path error texts name
    // (usually absolute); path when empty.
    SongRanking Rank(std::string_view fileBytes, std::u16string_view path,
                     std::u16string_view shownPath = {}) const;

    const std::vector<int>& templates() const { return templates_; }

private:
    ScanOptions options_;
    std::vector<int> templates_;  // sorted, without repeats, only 0..4
    std::vector<ConversionSettings> settings_;
};

SongRanking RankSong(std::string_view fileBytes, std::u16string_view path, const ScanOptions& options,
                     std::u16string_view shownPath = {});

// Byte order of the UTF-8 form (code point order), without converting.
bool PathTextLess(std::u16string_view a, std::u16string_view b);

// Unplayable notes ascending, then adjusted notes (a note played off its
// pitch is a fault the listener hears), then key changes (the player moves
// to another scale), then octave changes, then path (byte order of the
// UTF-8 form), then template item. Without the two options the new counts
// are 0 and the order is the plain one.
bool RankLess(const RankRow& a, const RankRow& b);
void SortRows(std::vector<RankRow>& rows);

// The table's columns, shared by the terminal table and the collection window.
// RankColumns are those without the two options; RankColumnsFor adds
// Adjusted and KeyChanges after Unplayable where the options are on.
enum class RankColumn {
    Playable, Unplayable, OctaveChanges, Template, Transposition, Key, Notes, Artist, Title, Path, Adjusted,
    KeyChanges
};
inline constexpr int RankColumnCount = 10;
inline constexpr std::array<RankColumn, RankColumnCount> RankColumns{
    RankColumn::Playable,      RankColumn::Unplayable, RankColumn::OctaveChanges, RankColumn::Template,
    RankColumn::Transposition, RankColumn::Key,        RankColumn::Notes,         RankColumn::Artist,
    RankColumn::Title,         RankColumn::Path};
std::vector<RankColumn> RankColumnsFor(const ScanOptions& options);
std::u16string_view ColumnHeading(RankColumn column);
bool IsNumericColumn(RankColumn column);  // right-aligned in the table
std::u16string CellText(const RankRow& row, RankColumn column);

// Share of playable notes with one decimal, rounded down: "99,8 %"; "-" for
// a song without notes.
std::u16string PlayableShareText(const RankRow& row);

// Columns a terminal shows for UTF-16 text: combining marks take none, wide
// East Asian characters two.
int DisplayWidth(std::u16string_view text);

// Output texts, UTF-8 with LF line ends. The options decide only which
// columns appear: key_changes and adjusted (CSV, JSON) after octave_changes.
// Aligned, control characters shown as U+FFFD:
std::string TableText(const std::vector<RankRow>& rows, const ScanOptions& options = {});
// A header line, then RFC 4180 rows:
std::string CsvText(const std::vector<RankRow>& rows, const ScanOptions& options = {});
// One array of objects:
std::string JsonText(const std::vector<RankRow>& rows, const ScanOptions& options = {});

// A message as one line for a terminal: control characters become U+FFFD.
std::u16string OneLine(std::u16string_view text);

}  // namespace liedtaster
