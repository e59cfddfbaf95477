#include "SongBytes.h"

#include <algorithm>
#include <array>

#include "IntegerText.h"

namespace liedtaster {

namespace {

// For 8-bit encodings: bytes that may end a line or the text (NUL, LF, CR,
// and in UTF-8 the lead byte E2 of U+2028 and U+2029).
constexpr std::array<bool, 256> StopBytes(bool utf8) {
    std::array<bool, 256> stop{};
    stop[0] = stop['\n'] = stop['\r'] = true;
    stop[0xE2] = utf8;
    return stop;
}
constexpr std::array<bool, 256> kUtf8Stops = StopBytes(true);
constexpr std::array<bool, 256> kByteStops = StopBytes(false);
constexpr std::size_t kMarkLength[] = {2, 2, 3, 0, 0};  // in TextEncoding order

bool IsWide(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
}

}  // namespace

bool SongRecord::HasTilde() const {
    if (decoded) return syllableText.find(u'~') != std::u16string_view::npos;
    if (!IsWide(encoding)) return syllableBytes.find('~') != std::string_view::npos;
    const bool little = encoding == TextEncoding::Utf16LE;
    for (std::size_t i = 0; i + 1 < syllableBytes.size(); i += 2)
        if (syllableBytes[i + (little ? 0 : 1)] == '~' && syllableBytes[i + (little ? 1 : 0)] == 0) return true;
    return false;
}

void SongRecord::SyllableTo(std::u16string& out) const {
    out.clear();
    if (decoded) {
        out.assign(syllableText);
        return;
    }
    AppendDecodedPiece(out, syllableBytes, encoding);
}

SongByteReader::SongByteReader(std::string_view bytes, const SongFileEncoding& encoding)
    : encoding_(encoding.encoding), wide_(IsWide(encoding.encoding)), done_(!encoding.ok) {
    const std::size_t mark = std::min(bytes.size(), kMarkLength[static_cast<int>(encoding.encoding)]);
    p_ = reinterpret_cast<const unsigned char*>(bytes.data()) + mark;
    size_ = (bytes.size() - mark) / (wide_ ? 2 : 1);  // an odd last byte of UTF-16 is ignored
}

char16_t SongByteReader::UnitAt(std::size_t i) const {
    if (!wide_) return p_[i];  // only ever compared with ASCII characters
    return encoding_ == TextEncoding::Utf16LE ? static_cast<char16_t>(p_[2 * i + 1] << 8 | p_[2 * i])
                                              : static_cast<char16_t>(p_[2 * i] << 8 | p_[2 * i + 1]);
}

// The next line [start, end) in units, as the song box splits its text: at
// CR LF, a lone CR or LF, U+2028 and U+2029; the text ends at the first NUL;
// a final empty line does not count.
bool SongByteReader::NextLine(std::size_t& start, std::size_t& end) {
    if (done_ || pos_ >= size_) {
        done_ = true;
        return false;
    }
    start = pos_;
    std::size_t i = pos_;
    std::size_t breakLength = 0;  // 0: the text ends here
    if (!wide_) {
        const bool* stop = encoding_ == TextEncoding::Windows1252 ? kByteStops.data() : kUtf8Stops.data();
        for (;; ++i) {
            while (i < size_ && !stop[p_[i]]) ++i;
            if (i == size_ || p_[i] == 0) break;
            if (p_[i] == 0xE2) {
                if (i + 2 < size_ && p_[i + 1] == 0x80 && (p_[i + 2] == 0xA8 || p_[i + 2] == 0xA9)) {
                    breakLength = 3;
                    break;
                }
                continue;
            }
            breakLength = p_[i] == '\r' && i + 1 < size_ && p_[i + 1] == '\n' ? 2 : 1;
            break;
        }
    } else {
        for (; i < size_; ++i) {
            const char16_t c = UnitAt(i);
            if (c == 0) break;
            if (c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029') {
                breakLength = c == u'\r' && i + 1 < size_ && UnitAt(i + 1) == u'\n' ? 2 : 1;
                break;
            }
        }
    }
    end = i;
    if (breakLength == 0) {
        done_ = true;
        return end > start;  // a final empty line does not count
    }
    pos_ = i + breakLength;
    return true;
}

bool SongByteReader::Next(SongRecord& record) {
    std::size_t start = 0, end = 0;
    while (NextLine(start, end))
        if (RecordOfLine(start, end, record)) return true;
    return false;
}

bool SongByteReader::RecordOfLine(std::size_t start, std::size_t end, SongRecord& record) {
    if (start == end) return false;
    const char16_t first = UnitAt(start);
    if (first == u'-') {
        record = {LineBreakMark, {}, {}, false, encoding_};
        return true;
    }
    if (first != u':' && first != u'*' && first != u'g') return false;
    // Every unit is at least one byte, so a line of up to 4096 bytes is
    // within the box's cut; a longer one is decoded and cut first.
    if (end - start > MaxSongBoxLineLength) return RecordOfLongLine(start, end, record);

    std::size_t spaceAt[4];
    int spaces = 0;
    for (std::size_t i = start; i < end && spaces < 4; ++i)
        if (UnitAt(i) == u' ') spaceAt[spaces++] = i;
    const std::size_t unit = wide_ ? 2 : 1;
    const auto piece = [&](std::size_t from, std::size_t to) {
        return std::string_view(reinterpret_cast<const char*>(p_ + from * unit), (to - from) * unit);
    };
    record = {0, {}, {}, false, encoding_};
    if (spaces == 4) record.syllableBytes = piece(spaceAt[3] + 1, end);

    // Plain decimal pitches (at most 9 digits, so they always fit) are read
    // here; anything else goes through the lenient reading.
    std::int32_t value = LineBreakMark;
    if (spaces >= 3) {
        const std::size_t from = spaceAt[2] + 1;
        const std::size_t to = spaces == 4 ? spaceAt[3] : end;
        std::size_t i = from;
        const bool negative = i < to && UnitAt(i) == u'-';
        if (i < to && (UnitAt(i) == u'-' || UnitAt(i) == u'+')) ++i;
        std::int32_t magnitude = 0;
        std::size_t digits = 0;
        for (; i < to && digits <= 9; ++i, ++digits) {
            const char16_t c = UnitAt(i);
            if (c < u'0' || c > u'9') break;
            magnitude = digits < 9 ? magnitude * 10 + (c - u'0') : magnitude;
        }
        if (i == to && digits >= 1 && digits <= 9) {
            value = negative ? -magnitude : magnitude;
        } else {
            std::u16string text;
            AppendDecodedPiece(text, piece(from, to), encoding_);
            value = StrToIntDef(text, LineBreakMark);
        }
    }
    record.Pitch = LowByte(value);
    return true;
}

bool SongByteReader::RecordOfLongLine(std::size_t start, std::size_t end, SongRecord& record) {
    const std::size_t unit = wide_ ? 2 : 1;
    longLine_.clear();
    AppendDecodedPiece(longLine_,
                       std::string_view(reinterpret_cast<const char*>(p_ + start * unit), (end - start) * unit),
                       encoding_);
    const std::u16string_view line = std::u16string_view(longLine_).substr(0, MaxSongBoxLineLength);
    auto read = ReadSongLine(line);
    if (!read) return false;
    longSyllable_ = std::move(read->Syllable);
    record = {read->Pitch, {}, longSyllable_, true, encoding_};
    return true;
}

TSongLines ReadSongBytes(std::string_view bytes, const SongFileEncoding& encoding) {
    TSongLines lines;
    SongByteReader reader(bytes, encoding);
    SongRecord record;
    while (reader.Next(record)) {
        TLine& line = lines.emplace_back();
        line.Pitch = record.Pitch;
        record.SyllableTo(line.Syllable);
    }
    return lines;
}

std::vector<std::int8_t> LookedUpPitches(std::string_view bytes, const SongFileEncoding& encoding,
                                         const ConversionSettings& settings) {
    std::vector<std::int8_t> pitches;
    SongByteReader reader(bytes, encoding);
    SongRecord record;
    while (reader.Next(record))
        if (record.Pitch != LineBreakMark && (settings.Tildes || !record.HasTilde())) pitches.push_back(record.Pitch);
    return pitches;
}

void AddSongBytes(ConversionPass& pass, std::string_view bytes, const SongFileEncoding& encoding,
                  const ConversionSettings& settings, bool showResult) {
    const bool syllablesShown = showResult && settings.Lyrics;
    SongByteReader reader(bytes, encoding);
    SongRecord record;
    TLine line;  // reused, so its syllable keeps its capacity
    while (reader.Next(record)) {
        line.Pitch = record.Pitch;
        if (record.Pitch == LineBreakMark) {
            line.Syllable.clear();
        } else if (syllablesShown) {
            record.SyllableTo(line.Syllable);
        } else {
            // Unseen, the syllable matters only for the tilde option.
            line.Syllable.assign(record.HasTilde() ? u"~" : u"");
        }
        pass.Add(line);
    }
}

}  // namespace liedtaster
