/*
 * Scores a song against a set of key templates and writes the resulting rows as text. SongRanker
 * prepares one ConversionSettings per template; Rank then reads the song once into pitches and
 * line ends and runs an optimiser over them for each template. The plan the optimiser finds may be
 * counted again with an adjusting choice before the row is filled. Rows from many songs are meant
 * to be gathered, put through SortRows and handed to one of the three writers, which do not sort.
 * RankColumnsFor decides the table's columns, while the CSV and JSON writers keep their own field
 * order.
 */
#include "Collection.h"

#include <algorithm>
#include <cstdint>

#include "IntegerText.h"
#include "KeyLayouts.h"
#include "Messages.h"
#include "SongReader.h"
#include "SongSource.h"
#include "TextFile.h"
#include "Transposition.h"

namespace liedtaster {

namespace {

// song.Ends holds running totals, not line lengths: each entry is the number of pitches gathered
// up to the end of that line.
struct RankedSongText {
    std::u16string artist, title;
    bool hasArtist = false, hasTitle = false;
    LinePitches song;  // looked-up notes in song order, and where lines end
};

// The text after a header tag such as "#TITLE:" (tag in any case), spaces
// trimmed; false when the line carries another tag.
bool HeaderValue(std::u16string_view line, std::u16string_view tag, std::u16string& value) {
    if (line.size() < tag.size()) return false;
    // Only the line's letters are raised to upper case, so the tag passed in must already be in
    // upper case.
    for (std::size_t i = 0; i < tag.size(); ++i) {
        char16_t c = line[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != tag[i]) return false;
    }
    std::u16string_view rest = line.substr(tag.size());
    const auto first = rest.find_first_not_of(u' ');
    // A tag followed by nothing but spaces still counts as found, with an empty value, so a later
    // header of the same kind is not used.
    if (first == std::u16string_view::npos) {
        value.clear();
        return true;
    }
    rest = rest.substr(first);
    value.assign(rest.substr(0, rest.find_last_not_of(u' ') + 1));
    return true;
}

// The one place a song is read for ranking: the same lines, records and
// looked-up notes as the command line's --optimise reads.
RankedSongText ReadRankedSong(std::string_view songBytes, const SongFileEncoding& encoding, bool tildes) {
    RankedSongText song;
    ConversionSettings lookupRule;
    // Whether a note is looked up decides which pitches are gathered, so the tilde option has to
    // match the one in the template settings.
    lookupRule.Tildes = tildes;
    ForEachSongFileLine(songBytes, encoding, [&](std::u16string_view line) {
        if (!line.empty() && line[0] == u'#') {
            // The flag, not the text, stops the search, so the first header wins even when its
            // value is empty.
            if (!song.hasArtist) song.hasArtist = HeaderValue(line, u"#ARTIST:", song.artist);
            if (!song.hasTitle) song.hasTitle = HeaderValue(line, u"#TITLE:", song.title);
            return;
        }
        const auto record = ReadSongLine(line);
        if (!record) return;
        // A break closes the current line by storing the pitch count so far. Three notes, a break
        // and two notes give Ends {3, 5}; two breaks in a row store the same count twice, which
        // stands for a line without notes.
        if (record->Pitch == LineBreakMark)
            song.song.Ends.push_back(static_cast<std::uint32_t>(song.song.Pitches.size()));
        else if (IsLookedUp(*record, lookupRule))
            song.song.Pitches.push_back(record->Pitch);
    });
    // The last line has no break after it and is closed here. Ends therefore has at least one
    // entry, {0} for a song without notes.
    song.song.Ends.push_back(static_cast<std::uint32_t>(song.song.Pitches.size()));
    return song;
}

// The counts of a plan converted with a choice for unplayable notes: only
// the pitches and line breaks matter, as nothing is shown.
SectionResult CountWithChoice(const LinePitches& song, const ConversionSettings& settings, const SectionPlan& plan,
                              UnplayableChoice choice) {
    SectionPass pass(settings, plan, choice, false);
    TLine note, lineBreak;
    lineBreak.Pitch = LineBreakMark;
    // next runs on across the lines because Ends holds running totals. With Ends {3, 5} the first
    // line takes pitches 0 to 2 and the second 3 and 4.
    std::size_t next = 0;
    for (std::size_t line = 0; line < song.Ends.size(); ++line) {
        // Breaks go between lines only, so the pass gets one fewer than Ends has entries, just as
        // ReadRankedSong met them.
        if (line > 0) pass.Add(lineBreak);
        for (; next < song.Ends[line]; ++next) {
            note.Pitch = song.Pitches[next];
            pass.Add(note);
        }
    }
    return pass.Finish();
}

// Both kinds of slash separate parts. A path without one is returned whole, and one that ends in a
// slash gives an empty name.
std::u16string FileNameOf(std::u16string_view path) {
    const auto slash = path.find_last_of(u"/\\");
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Code point of the UTF-16 text at i; advances i.
char32_t NextCodePoint(std::u16string_view text, std::size_t& i) {
    // The caller must make sure that i is inside the text; at least one unit is consumed, so loops
    // over the text end.
    const char16_t c = text[i++];
    // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600. A surrogate without its partner is returned as it stands.
    if (c >= 0xD800 && c <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i++]) - 0xDC00);
    return c;
}

// Covers the control characters below the space, DEL, and the second control block from 0x80 to
// 0x9F.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Both range tables include their end points and do not overlap. Whatever is in neither, including
// control characters and lone surrogates, counts as one column.
int CodePointWidth(char32_t c) {
    struct Range {
        char32_t first, last;
    };
    // Combining marks and invisible format characters.
    static constexpr Range kZero[] = {{0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},
                                      {0x064B, 0x065F}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E},
                                      {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x202A, 0x202E},
                                      {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
                                      {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF}};
    // East Asian wide and full-width characters, and emoji.
    static constexpr Range kWide[] = {{0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF},
                                      {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
                                      {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},
                                      {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
                                      {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD}};
    for (const auto& r : kZero)
        if (c >= r.first && c <= r.last) return 0;
    for (const auto& r : kWide)
        if (c >= r.first && c <= r.last) return 2;
    return 1;
}

std::u16string Number(int value) { return IntToStr(value); }

void AppendCsvField(std::string& out, std::u16string_view field) {
    const std::string text = Utf16ToUtf8(field);
    // Quotes are added only when the field holds a comma, a quote or a line end. These are ASCII
    // bytes, which never occur inside a longer UTF-8 sequence, so searching byte by byte is
    // enough.
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        // A quote inside a quoted field is written twice: a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void AppendJsonString(std::string& out, std::u16string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : Utf16ToUtf8(text)) {
        // char may be signed, and then the bytes of a longer UTF-8 sequence would be negative and
        // pass the test for values below 0x20. As unsigned values they are copied unchanged.
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (b < 0x20) {
                out += "\\u00";
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

}  // namespace

// templates_ and settings_ run in parallel: settings_[k] belongs to templates_[k], and Rank relies
// on that. Items out of range are dropped without an error, so a list with no valid item gives
// rankings without rows.
SongRanker::SongRanker(const ScanOptions& options) : options_(options) {
    for (int item : options.templates)
        if (item >= 0 && item < RankTemplateCount) templates_.push_back(item);
    // std::unique removes only neighbouring repeats, so the list must be sorted first: {3, 1, 7,
    // 3} is filtered to {3, 1, 3}, sorted to {1, 3, 3} and cut to {1, 3}.
    std::sort(templates_.begin(), templates_.end());
    templates_.erase(std::unique(templates_.begin(), templates_.end()), templates_.end());
    for (int item : templates_) {
        // Key boxes as after a fresh start and choosing the item, as the
        // command line sets them up for --template N.
        const auto boxes = KeyBoxesAfterChoosing(item);
        ConversionSettings settings;
        // The dereference needs LayoutOfItem to have an answer for every item from 0 to 4; the
        // filter above keeps other items away from it.
        settings.Layout = *LayoutOfItem(item);
        settings.Tables = ReadKeyBoxes(boxes);
        settings.OctaveSwitch = options.octaveSwitch;
        settings.Tildes = options.tildes;
        settings.TemplateItem = item;
        settings_.push_back(settings);
    }
}

// A song that cannot be prepared or whose encoding is not accepted gives ok = false, an error text
// and no rows. Otherwise there is one row per template, even for a song without notes.
SongRanking SongRanker::Rank(std::string_view fileBytes, std::u16string_view path,
                             std::u16string_view shownPath) const {
    SongRanking ranking;
    if (shownPath.empty()) shownPath = path;
    const PreparedSong prepared = PrepareSong(fileBytes, FileNameOf(path));
    if (!prepared.ok) {
        ranking.ok = false;
        ranking.error = ErrorBoxText(MidiFileErrorMessage(shownPath));
        return ranking;
    }
    // songBytes is only a view, so prepared and the caller's bytes must both stay alive until the
    // song has been read.
    const std::string_view songBytes = prepared.Bytes(fileBytes);
    const auto encoding = DetectSongFileEncoding(songBytes);
    if (!encoding.ok) {
        ranking.ok = false;
        ranking.error = ErrorBoxText(FileUtf8ErrorMessage(shownPath));
        return ranking;
    }
    // The notes do not depend on the template, so one reading serves all the rows and each row
    // shows the same note count.
    const RankedSongText read = ReadRankedSong(songBytes, encoding, options_.tildes);
    const LinePitches& song = read.song;
    for (std::size_t k = 0; k < templates_.size(); ++k) {
        const ConversionSettings& settings = settings_[k];
        RankRow row;
        row.path = path;
        row.artist = read.artist;
        row.title = read.title;
        row.templateItem = templates_[k];
        row.notes = static_cast<int>(song.Pitches.size());
        SectionPlan plan;
        if (options_.keyChanges) {
            // The plan is moved out of best, but its counts are a separate member and can still be
            // read afterwards.
            PlanBest best = OptimiseSections(song, settings);
            plan = std::move(best.Plan);
            row.unplayable = best.Counts.UnplayableCount;
            row.octaveChanges = best.Counts.OctaveChangeCount;
            row.keyChanges = best.Counts.KeyChangeCount;
        } else {
            // Without key changes the sweep sees only the pitches, not the line ends, and one
            // transposition covers the whole song. row.keyChanges keeps its 0.
            const SweepBest best = BestOf(SweepPitches(song.Pitches, settings));
            plan = WholeSong(best.transposition);
            row.unplayable = best.counts.UnplayableCount;
            row.octaveChanges = best.counts.OctaveChangeCount;
        }
        // Both the recount and the calls to front() below need a plan with at least one section.
        if (plan.empty()) plan = WholeSong(0);
        // The optimisers pick by the notes before adjusting; the counts
        // shown are those after.
        if (options_.unplayable != UnplayableChoice::X) {
            // The plan stays as chosen and only its counts are taken again, so row.keyChanges
            // still holds and is not overwritten.
            const SectionResult adjusted = CountWithChoice(song, settings, plan, options_.unplayable);
            row.unplayable = adjusted.UnplayableCount;
            row.octaveChanges = adjusted.OctaveChangeCount;
            row.adjusted = adjusted.AdjustedCount;
        }
        row.transposition = plan.front().Transposition;
        const std::u16string label = KeyLabel(plan.front().Transposition, templates_[k]);
        // Cuts off the first and last character, the brackets. A label of two characters or fewer
        // has nothing between them, and the key stays empty.
        if (label.size() > 2) row.key = label.substr(1, label.size() - 2);
        ranking.rows.push_back(std::move(row));
    }
    return ranking;
}

SongRanking RankSong(std::string_view fileBytes, std::u16string_view path, const ScanOptions& options,
                     std::u16string_view shownPath) {
    // Builds the key tables anew on each call; for many songs under the same options, keep one
    // SongRanker instead.
    return SongRanker(options).Rank(fileBytes, path, shownPath);
}

// Comparing UTF-16 units would put surrogate pairs before U+E000 to U+FFFF. U+1F600 begins with
// the unit D83D, which is less than FF01, yet as a code point it comes after U+FF01.
bool PathTextLess(std::u16string_view a, std::u16string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = NextCodePoint(a, i), y = NextCodePoint(b, j);
        if (x != y) return x < y;
    }
    // No difference was found, so a is less only if it is a proper prefix of b. Equal texts give
    // false, as a strict order for sorting requires.
    return i == a.size() && j < b.size();
}

// A later count matters only when the earlier ones are equal: 2 unplayable and 9 adjusted notes
// rank before 3 unplayable and none adjusted.
bool RankLess(const RankRow& a, const RankRow& b) {
    if (a.unplayable != b.unplayable) return a.unplayable < b.unplayable;
    if (a.adjusted != b.adjusted) return a.adjusted < b.adjusted;
    if (a.keyChanges != b.keyChanges) return a.keyChanges < b.keyChanges;
    if (a.octaveChanges != b.octaveChanges) return a.octaveChanges < b.octaveChanges;
    if (a.path != b.path) return PathTextLess(a.path, b.path);
    return a.templateItem < b.templateItem;
}

// Rows that agree in every compared field, such as those of a file listed twice, keep the order
// they came in.
void SortRows(std::vector<RankRow>& rows) { std::stable_sort(rows.begin(), rows.end(), RankLess); }

std::vector<RankColumn> RankColumnsFor(const ScanOptions& options) {
    std::vector<RankColumn> columns;
    for (const RankColumn column : RankColumns) {
        columns.push_back(column);
        // Only the Unplayable column is followed by optional ones. With both options on the order
        // is Unplayable, Adjusted, KeyChanges, OctaveChanges, and the table has twelve columns.
        if (column != RankColumn::Unplayable) continue;
        if (options.unplayable != UnplayableChoice::X) columns.push_back(RankColumn::Adjusted);
        if (options.keyChanges) columns.push_back(RankColumn::KeyChanges);
    }
    return columns;
}

std::u16string_view ColumnHeading(RankColumn column) {
    switch (column) {
    case RankColumn::Adjusted: return u"Angepasst";
    case RankColumn::KeyChanges: return u"Tonartwechsel";
    case RankColumn::Playable: return u"Spielbar";
    case RankColumn::Unplayable: return u"Unspielbar";
    case RankColumn::OctaveChanges: return u"Oktavenwechsel";
    case RankColumn::Template: return u"Vorlage";
    case RankColumn::Transposition: return u"Transponieren";
    case RankColumn::Key: return u"Tonart";
    case RankColumn::Notes: return u"Noten";
    case RankColumn::Artist: return u"Interpret";
    case RankColumn::Title: return u"Titel";
    // Path leaves the switch for the return below, which also answers any value outside the enum.
    case RankColumn::Path: break;
    }
    return u"Datei";
}

bool IsNumericColumn(RankColumn column) {
    switch (column) {
    // The share is aligned like a number although its text ends in a percent sign or may be a
    // plain "-".
    case RankColumn::Playable:
    case RankColumn::Unplayable:
    case RankColumn::Adjusted:
    case RankColumn::KeyChanges:
    case RankColumn::OctaveChanges:
    case RankColumn::Transposition:
    case RankColumn::Notes: return true;
    default: return false;
    }
}

std::u16string PlayableShareText(const RankRow& row) {
    if (row.notes <= 0) return u"-";
    // Counts in tenths of a percent: 1 unplayable note of 641 gives 640 * 1000 / 641 = 998, shown
    // as "99,8 %". Because the division rounds down, "100,0 %" appears only when no note is
    // unplayable. The product is taken in 64 bits, as 32 would overflow above about two million
    // notes.
    const std::int64_t tenths = std::int64_t{row.notes - row.unplayable} * 1000 / row.notes;
    return IntToStr(static_cast<std::int32_t>(tenths / 10)) + u"," +
           IntToStr(static_cast<std::int32_t>(tenths % 10)) + u" %";
}

std::u16string CellText(const RankRow& row, RankColumn column) {
    switch (column) {
    case RankColumn::Playable: return PlayableShareText(row);
    case RankColumn::Unplayable: return Number(row.unplayable);
    case RankColumn::OctaveChanges: return Number(row.octaveChanges);
    case RankColumn::Adjusted: return Number(row.adjusted);
    case RankColumn::KeyChanges: return Number(row.keyChanges);
    case RankColumn::Template:
        // The range check protects the array access; an item without a text is shown by its
        // number.
        return row.templateItem >= 0 && row.templateItem < TemplateItemCount
                   ? std::u16string(TemplateItemTexts[static_cast<std::size_t>(row.templateItem)])
                   : Number(row.templateItem);
    case RankColumn::Transposition: return Number(row.transposition);
    case RankColumn::Key: return row.key;
    case RankColumn::Notes: return Number(row.notes);
    case RankColumn::Artist: return row.artist;
    case RankColumn::Title: return row.title;
    case RankColumn::Path: break;
    }
    return row.path;
}

int DisplayWidth(std::u16string_view text) {
    int width = 0;
    // NextCodePoint advances i, so a surrogate pair is measured once and not as two characters.
    for (std::size_t i = 0; i < text.size();) width += CodePointWidth(NextCodePoint(text, i));
    return width;
}

std::u16string OneLine(std::u16string_view text) {
    std::u16string line;
    line.reserve(text.size());
    // Works unit by unit, since no surrogate falls in the control ranges. One unit replaces one
    // unit, so the length stays the same.
    for (char16_t c : text) line += IsControl(c) ? u'\uFFFD' : c;
    return line;
}

std::string TableText(const std::vector<RankRow>& rows, const ScanOptions& options) {
    const std::vector<RankColumn> columns = RankColumnsFor(options);
    const std::size_t count = columns.size();
    std::vector<std::vector<std::u16string>> cells;
    cells.reserve(rows.size() + 1);
    std::vector<std::u16string> heading;
    for (const RankColumn column : columns) heading.emplace_back(ColumnHeading(column));
    // The heading is the first line of cells, so it takes part in the column widths and is printed
    // even when there are no rows.
    cells.push_back(std::move(heading));
    for (const auto& row : rows) {
        std::vector<std::u16string> line;
        line.reserve(count);
        // Control characters are replaced before measuring, since a line feed in a title would
        // otherwise split the row.
        for (const RankColumn column : columns) line.push_back(OneLine(CellText(row, column)));
        cells.push_back(std::move(line));
    }
    std::vector<int> widths(count, 0);
    for (const auto& line : cells)
        for (std::size_t c = 0; c < count; ++c) widths[c] = std::max(widths[c], DisplayWidth(line[c]));

    std::string out;
    for (const auto& line : cells) {
        std::u16string text;
        for (std::size_t c = 0; c < count; ++c) {
            // widths[c] is the largest width in the column, so the difference cannot be negative
            // before the cast. Padding by display width keeps columns aligned where
            // std::u16string::size() would not.
            const auto pad = std::u16string(static_cast<std::size_t>(widths[c] - DisplayWidth(line[c])), u' ');
            if (c > 0) text += u"  ";
            if (IsNumericColumn(columns[c])) {
                text += pad + line[c];
            } else {
                text += line[c];
                if (c + 1 < count) text += pad;
            }
        }
        // If the line holds only spaces, find_last_not_of gives npos, npos + 1 wraps to 0 and the
        // whole line is erased.
        text.erase(text.find_last_not_of(u' ') + 1);
        AppendUtf8(out, text);
        out += '\n';
    }
    return out;
}

std::string CsvText(const std::vector<RankRow>& rows, const ScanOptions& options) {
    const bool adjusted = options.unplayable != UnplayableChoice::X;
    // The names must stay in the order in which the loop writes the values. Here key_changes comes
    // before adjusted, the reverse of the table's columns.
    std::string out = "path,artist,title,template,notes,transposition,key,unplayable,octave_changes";
    if (options.keyChanges) out += ",key_changes";
    if (adjusted) out += ",adjusted";
    out += '\n';
    for (const auto& row : rows) {
        // Texts go out as they are, control characters included; only the table replaces them.
        AppendCsvField(out, row.path);
        out += ',';
        AppendCsvField(out, row.artist);
        out += ',';
        AppendCsvField(out, row.title);
        out += ',' + std::to_string(row.templateItem) + ',' + std::to_string(row.notes) + ',' +
               std::to_string(row.transposition) + ',';
        AppendCsvField(out, row.key);
        out += ',' + std::to_string(row.unplayable) + ',' + std::to_string(row.octaveChanges);
        if (options.keyChanges) out += ',' + std::to_string(row.keyChanges);
        if (adjusted) out += ',' + std::to_string(row.adjusted);
        out += '\n';
    }
    return out;
}

std::string JsonText(const std::vector<RankRow>& rows, const ScanOptions& options) {
    if (rows.empty()) return "[]\n";
    std::string out = "[\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        out += "  {\"path\": ";
        AppendJsonString(out, row.path);
        out += ", \"artist\": ";
        AppendJsonString(out, row.artist);
        out += ", \"title\": ";
        AppendJsonString(out, row.title);
        out += ", \"template\": " + std::to_string(row.templateItem) + ", \"notes\": " + std::to_string(row.notes) +
               ", \"transposition\": " + std::to_string(row.transposition) + ", \"key\": ";
        AppendJsonString(out, row.key);
        out += ", \"unplayable\": " + std::to_string(row.unplayable) +
               ", \"octave_changes\": " + std::to_string(row.octaveChanges);
        if (options.keyChanges) out += ", \"key_changes\": " + std::to_string(row.keyChanges);
        if (options.unplayable != UnplayableChoice::X) out += ", \"adjusted\": " + std::to_string(row.adjusted);
        out += "}";
        // JSON allows no comma after the last element, so the last object gets only a line feed.
        out += i + 1 < rows.size() ? ",\n" : "\n";
    }
    out += "]\n";
    return out;
}

}  // namespace liedtaster
