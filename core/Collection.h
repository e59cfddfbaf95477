#pragma once
// Ranking a song collection: one song file's bytes become one row per
// template (the best transposition and its counts, as "Optimieren" finds
// them); rows are sorted and written as a terminal table, CSV or JSON.
// Pure: the caller reads the files (platform/SongScan.h does it in parallel).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "Conversion.h"

namespace liedtaster {

// Items 0 to 4 of the template list: the built-in templates.
inline constexpr int RankTemplateCount = 5;

struct ScanOptions {
    std::vector<int> templates{0, 1, 2, 3, 4};  // items 0 to 4; order and repeats do not matter
    bool octaveSwitch = true;                   // "Oktavenwechsel"
    bool tildes = true;                         // "Tilden"
};

struct RankRow {
    std::u16string path;    // as the caller named the file
    std::u16string artist;  // text after the first "#ARTIST:", spaces trimmed
    std::u16string title;   // text after the first "#TITLE:", spaces trimmed
    int templateItem = 0;
    int notes = 0;          // notes the sweep looks up
    int transposition = 0;  // the best one
    std::u16string key;     // key label without brackets; empty for item 4
    int unplayable = 0;
    int octaveChanges = 0;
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

// Unplayable notes ascending, then octave changes, then path (byte order of
// the UTF-8 form), then template item.
bool RankLess(const RankRow& a, const RankRow& b);
void SortRows(std::vector<RankRow>& rows);

// The table's columns, shared by the terminal table and the collection window.
enum class RankColumn {
    Playable, Unplayable, OctaveChanges, Template, Transposition, Key, Notes, Artist, Title, Path
};
inline constexpr int RankColumnCount = 10;
inline constexpr std::array<RankColumn, RankColumnCount> RankColumns{
    RankColumn::Playable,      RankColumn::Unplayable, RankColumn::OctaveChanges, RankColumn::Template,
    RankColumn::Transposition, RankColumn::Key,        RankColumn::Notes,         RankColumn::Artist,
    RankColumn::Title,         RankColumn::Path};
std::u16string_view ColumnHeading(RankColumn column);
bool IsNumericColumn(RankColumn column);  // right-aligned in the table
std::u16string CellText(const RankRow& row, RankColumn column);

// Share of playable notes with one decimal, rounded down: "99,8 %"; "-" for
// a song without notes.
std::u16string PlayableShareText(const RankRow& row);

// Columns a terminal shows for UTF-16 text: combining marks take none, wide
// East Asian characters two.
int DisplayWidth(std::u16string_view text);

// Output texts, UTF-8 with LF line ends.
std::string TableText(const std::vector<RankRow>& rows);  // aligned, control characters shown as U+FFFD
std::string CsvText(const std::vector<RankRow>& rows);    // header line, then RFC 4180 rows
std::string JsonText(const std::vector<RankRow>& rows);   // one array of objects

// A message as one line for a terminal: control characters become U+FFFD.
std::u16string OneLine(std::u16string_view text);

}  // namespace liedtaster
