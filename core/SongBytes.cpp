#include "SongBytes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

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

// Whether the UTF-8 bytes at p (of which available remain) are U+2028 or U+2029.
bool IsUtf8Separator(const unsigned char* p, std::size_t available) {
    return available >= 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9);
}
constexpr std::size_t kMarkLength[] = {2, 2, 3, 0, 0};  // in TextEncoding order

bool IsWide(TextEncoding encoding) {
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
}

// The record of a note line longer than the song box's cut: decoded, cut,
// then read as the box's line.
std::optional<TLine> ReadLongLine(std::string_view lineBytes, TextEncoding encoding, std::u16string& scratch) {
    scratch.clear();
    AppendDecodedPiece(scratch, lineBytes, encoding);
    return ReadSongLine(std::u16string_view(scratch).substr(0, MaxSongBoxLineLength));
}

// Hands a record to the UTF-8 pass; scratch and wide are reused buffers.
void AddRecord(Utf8ConversionPass& pass, const SongRecord& record, const ConversionSettings& settings,
               std::string& scratch, std::u16string& wide) {
    if (record.Pitch == LineBreakMark) {
        pass.AddLineBreak();
    } else if (settings.Lyrics && IsWide(record.encoding)) {
        record.SyllableTo(wide);
        pass.AddNote(record.Pitch, std::u16string_view(wide));
    } else if (settings.Lyrics) {
        pass.AddNote(record.Pitch, record.SyllableUtf8(scratch));
    } else {
        // Unseen, the syllable matters only for the tilde option.
        pass.AddNote(record.Pitch, !settings.Tildes && record.HasTilde() ? "~" : "");
    }
}

void WriteVarint(unsigned char*& out, std::size_t value) {
    for (; value >= 0x80; value >>= 7) *out++ = static_cast<unsigned char>(value | 0x80);
    *out++ = static_cast<unsigned char>(value);
}

std::size_t ReadVarint(const unsigned char*& in) {
    std::size_t value = 0;
    for (int shift = 0;; shift += 7) {
        const unsigned char b = *in++;
        value |= static_cast<std::size_t>(b & 0x7F) << shift;
        if (b < 0x80) return value;
    }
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
    if (!IsWide(encoding)) {
        // Plain ASCII (the usual syllable) is the same in every 8-bit encoding.
        std::size_t ascii = 0;
        while (ascii < syllableBytes.size() && static_cast<unsigned char>(syllableBytes[ascii]) < 0x80) ++ascii;
        if (ascii == syllableBytes.size()) {
            out.resize(ascii);
            for (std::size_t i = 0; i < ascii; ++i) out[i] = static_cast<char16_t>(syllableBytes[i]);
            return;
        }
    }
    AppendDecodedPiece(out, syllableBytes, encoding);
}

std::string_view SongRecord::SyllableUtf8(std::string& scratch) const {
    if (!decoded) {
        if (!IsWide(encoding)) {
            // ASCII is the same in every 8-bit encoding, and valid UTF-8 of a
            // UTF-8 file is its own text.
            std::size_t ascii = 0;
            while (ascii < syllableBytes.size() && static_cast<unsigned char>(syllableBytes[ascii]) < 0x80) ++ascii;
            if (ascii == syllableBytes.size()) return syllableBytes;
            if (encoding != TextEncoding::Windows1252 && IsValidUtf8(syllableBytes.substr(ascii)))
                return syllableBytes;
        }
    }
    std::u16string text;
    SyllableTo(text);
    scratch.clear();
    AppendUtf8(scratch, text);
    return scratch;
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
    std::size_t breakLength = 0;
    if (!wide_) {
        end = encoding_ == TextEncoding::Windows1252 ? NarrowLineEnd<false>(start, breakLength)
                                                      : NarrowLineEnd<true>(start, breakLength);
    } else {
        std::size_t i = start;
        for (; i < size_; ++i) {
            const char16_t c = UnitAt(i);
            if (c == 0) break;
            if (c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029') {
                breakLength = c == u'\r' && i + 1 < size_ && UnitAt(i + 1) == u'\n' ? 2 : 1;
                break;
            }
        }
        end = i;
    }
    return EndLineAt(start, end, breakLength);
}

// Moves past the line [start, end) and its break; breakLength 0 means the
// text ends there. Whether the line counts: a final empty line does not.
bool SongByteReader::EndLineAt(std::size_t start, std::size_t end, std::size_t breakLength) {
    if (breakLength == 0) {
        done_ = true;
        return end > start;
    }
    pos_ = end + breakLength;
    return true;
}

// The end of the 8-bit line that goes on at i, and the length of its break
// (0 at the end of the text: its end or a NUL).
template <bool Utf8>
std::size_t SongByteReader::NarrowLineEnd(std::size_t i, std::size_t& breakLength) const {
    const bool* stop = Utf8 ? kUtf8Stops.data() : kByteStops.data();
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const auto zeroBytes = [](std::uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); };
    for (;; ++i) {
        // Eight bytes at a time: exact masks of NUL, LF and CR (and in UTF-8
        // of the bytes from 0x80 on, where U+2028 and U+2029 start) lead
        // straight to the first candidate; the byte loop checks it.
        for (std::uint64_t w; i + 8 <= size_; i += 8) {
            std::memcpy(&w, p_ + i, 8);
            const std::uint64_t m = zeroBytes(w) | zeroBytes(w ^ ('\n' * kOnes)) | zeroBytes(w ^ ('\r' * kOnes)) |
                                    (Utf8 ? w & kHigh : 0);
            if (m != 0) {
                i += static_cast<std::size_t>(std::countr_zero(m)) >> 3;
                break;
            }
        }
        while (i < size_ && !stop[p_[i]]) ++i;
        if (i == size_ || p_[i] == 0) {
            breakLength = 0;
            return i;
        }
        if (p_[i] == 0xE2) {
            if (!IsUtf8Separator(p_ + i, size_ - i)) continue;
            breakLength = 3;
            return i;
        }
        breakLength = p_[i] == '\r' && i + 1 < size_ && p_[i + 1] == '\n' ? 2 : 1;
        return i;
    }
}

// The next record of an 8-bit text: one walk to each line's end finds a
// note line's spaces on the way, so each byte is looked at once.
template <bool Utf8>
bool SongByteReader::NarrowNext(SongRecord& record) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    while (!done_) {
        if (pos_ >= size_) {
            done_ = true;
            return false;
        }
        const std::size_t start = pos_;
        const unsigned char first = p_[start];
        const bool note = first == ':' || first == '*' || first == 'g';
        std::size_t spaceAt[4];
        int spaces = 0;
        std::size_t end = size_, breakLength = 0;  // the text's end unless a break comes first
        // Eight bytes at a time: a mask marks the bytes below 0x0E (NUL, LF
        // and CR among them), in UTF-8 the bytes from 0x80 on (U+2028 and
        // U+2029 start there), and while a note line's first four spaces are
        // sought the spaces; only those are looked at one by one.
        for (std::size_t i = start; i < size_; i += 8) {
            std::uint64_t stops = 0, blanks = 0;
            if (i + 8 <= size_) {
                std::uint64_t w;
                std::memcpy(&w, p_ + i, 8);
                stops = ~((w & kLow7) + 0x72 * kOnes) & ~w & kHigh;
                if (Utf8) stops |= w & kHigh;
                if (note && spaces < 4) {
                    const std::uint64_t x = w ^ (0x20 * kOnes);
                    blanks = ~(((x & kLow7) + kLow7) | x | kLow7);
                }
            } else {
                for (std::size_t k = 0; i + k < size_; ++k) {
                    const unsigned char b = p_[i + k];
                    if (b < 0x0E || (Utf8 && b >= 0x80)) stops |= std::uint64_t{0x80} << (8 * k);
                    if (note && b == ' ') blanks |= std::uint64_t{0x80} << (8 * k);
                }
            }
            // The first byte that really ends the line, if any is here.
            for (; stops != 0; stops &= stops - 1) {
                const std::size_t at = i + (static_cast<std::size_t>(std::countr_zero(stops)) >> 3);
                const unsigned char b = p_[at];
                if (b == 0) {
                    breakLength = 0;
                } else if (b == '\n') {
                    breakLength = 1;
                } else if (b == '\r') {
                    breakLength = at + 1 < size_ && p_[at + 1] == '\n' ? 2 : 1;
                } else if (Utf8 && b == 0xE2 && IsUtf8Separator(p_ + at, size_ - at)) {
                    breakLength = 3;
                } else {
                    continue;
                }
                end = at;
                blanks &= (stops & (0 - stops)) - 1;  // only the spaces before it
                break;
            }
            for (; blanks != 0 && spaces < 4; blanks &= blanks - 1)
                spaceAt[spaces++] = i + (static_cast<std::size_t>(std::countr_zero(blanks)) >> 3);
            if (end != size_) break;
        }
        if (!EndLineAt(start, end, breakLength)) return false;
        if (first == '-') {
            record = {LineBreakMark, {}, {}, false, encoding_, {}};
            return true;
        }
        if (!note) continue;
        if (end - start > MaxSongBoxLineLength) {
            if (RecordOfLongLine(start, end, record)) return true;
            continue;
        }
        NoteFields<false>(end, spaceAt, spaces, record);
        return true;
    }
    return false;
}

bool SongByteReader::Next(SongRecord& record) {
    if (!wide_)
        return encoding_ == TextEncoding::Windows1252 ? NarrowNext<false>(record) : NarrowNext<true>(record);
    std::size_t start = 0, end = 0;
    while (NextLine(start, end))
        if (RecordOfLine(start, end, record)) return true;
    return false;
}

bool SongByteReader::RecordOfLine(std::size_t start, std::size_t end, SongRecord& record) {
    if (start == end) return false;
    const char16_t first = UnitAt(start);
    if (first == u'-') {
        record = {LineBreakMark, {}, {}, false, encoding_, {}};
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
    if (wide_)
        NoteFields<true>(end, spaceAt, spaces, record);
    else
        NoteFields<false>(end, spaceAt, spaces, record);
    return true;
}

// Pitch and syllable of a note line ending at end, from its first spaces
// (every space counts until four have been seen).
template <bool Wide>
[[gnu::always_inline]] inline void SongByteReader::NoteFields(std::size_t end, const std::size_t* spaceAt, int spaces, SongRecord& record) {
    const auto unitAt = [&](std::size_t i) -> char16_t {
        if constexpr (Wide) return UnitAt(i);
        return p_[i];  // only ever compared with ASCII characters
    };
    constexpr std::size_t unit = Wide ? 2 : 1;
    const auto piece = [&](std::size_t from, std::size_t to) {
        return std::string_view(reinterpret_cast<const char*>(p_ + from * unit), (to - from) * unit);
    };
    record = {0, {}, {}, false, encoding_, {}};
    if (spaces == 4) record.syllableBytes = piece(spaceAt[3] + 1, end);

    // Plain decimal pitches (at most 9 digits, so they always fit) are read
    // here; anything else goes through the lenient reading.
    std::int32_t value = LineBreakMark;
    if (spaces >= 3) {
        const std::size_t from = spaceAt[2] + 1;
        const std::size_t to = spaces == 4 ? spaceAt[3] : end;
        std::size_t i = from;
        const bool negative = i < to && unitAt(i) == u'-';
        if (i < to && (unitAt(i) == u'-' || unitAt(i) == u'+')) ++i;
        std::int32_t magnitude = 0;
        std::size_t digits = 0;
        for (; i < to && digits <= 9; ++i, ++digits) {
            const char16_t c = unitAt(i);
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
}

bool SongByteReader::RecordOfLongLine(std::size_t start, std::size_t end, SongRecord& record) {
    const std::size_t unit = wide_ ? 2 : 1;
    const std::string_view lineBytes(reinterpret_cast<const char*>(p_ + start * unit), (end - start) * unit);
    auto read = ReadLongLine(lineBytes, encoding_, longLine_);
    if (!read) return false;
    longSyllable_ = std::move(read->Syllable);
    record = {read->Pitch, {}, longSyllable_, true, encoding_, lineBytes};
    return true;
}

TSongLines ReadSongBytes(std::string_view bytes, const SongFileEncoding& encoding) {
    TSongLines lines;
    lines.reserve(bytes.size() / 16);  // note lines are rarely shorter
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
    pitches.reserve(bytes.size() / 16);  // note lines are rarely shorter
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

void AddSongBytes(Utf8ConversionPass& pass, std::string_view bytes, const SongFileEncoding& encoding,
                  const ConversionSettings& settings, std::size_t flushAt,
                  const std::function<void(std::string&)>& flush) {
    SongByteReader reader(bytes, encoding);
    SongRecord record;
    std::string scratch;
    std::u16string wide;
    std::string& out = pass.Output();
    while (reader.Next(record)) {
        AddRecord(pass, record, settings, scratch, wide);
        if (record.Pitch == LineBreakMark && out.size() >= flushAt) flush(out);
    }
}

PackedSong::PackedSong(std::string_view bytes, const SongFileEncoding& encoding,
                       const ConversionSettings& settings)
    : bytes_(bytes), encoding_(encoding.encoding) {
    // Usual songs take under a byte per four of the file; more grows the
    // buffer. Pages never written stay unused memory.
    std::size_t capacity = bytes.size() / 4 + 64;
    records_ = std::unique_ptr<unsigned char[]>(new unsigned char[capacity]);
    unsigned char* out = records_.get();
    pitches_.reserve(bytes.size() / 16);  // note lines are rarely shorter
    SongByteReader reader(bytes, encoding);
    SongRecord record;
    std::size_t cursor = 0;  // where the last syllable ended
    while (reader.Next(record)) {
        // A record takes at most 2 + 2 * 10 bytes.
        if (capacity - static_cast<std::size_t>(out - records_.get()) < 32) {
            const std::size_t used = static_cast<std::size_t>(out - records_.get());
            capacity *= 2;
            auto grown = std::unique_ptr<unsigned char[]>(new unsigned char[capacity]);
            std::memcpy(grown.get(), records_.get(), used);
            records_ = std::move(grown);
            out = records_.get() + used;
        }
        *out++ = static_cast<unsigned char>(record.Pitch);
        ++recordCount_;
        if (record.Pitch == LineBreakMark) {  // a line break, or a note the pass takes as one
            lineEnds_.push_back(static_cast<std::uint32_t>(pitches_.size()));
            continue;
        }
        if (settings.Tildes || !record.HasTilde()) pitches_.push_back(record.Pitch);
        // The syllable's place in the bytes, or for a decoded one its line's.
        const std::string_view piece = record.decoded ? record.lineBytes : record.syllableBytes;
        const std::size_t at = piece.empty() ? cursor : static_cast<std::size_t>(piece.data() - bytes.data());
        const std::size_t gap = at - cursor;
        if (gap < 32 && piece.size() < 4 && !record.decoded) {
            // The usual note line: gap and syllable length in one byte.
            *out++ = static_cast<unsigned char>(gap << 2 | piece.size());
        } else {
            *out++ = 0x80;
            WriteVarint(out, gap);
            WriteVarint(out, piece.size() << 1 | (record.decoded ? 1 : 0));
        }
        cursor = at + piece.size();
    }
    lineEnds_.push_back(static_cast<std::uint32_t>(pitches_.size()));
}

void PackedSong::AddTo(Utf8ConversionPass& pass, const ConversionSettings& settings, std::size_t flushAt,
                       const std::function<void(std::string&)>& flush) const {
    const unsigned char* in = records_.get();
    std::string scratch;
    std::u16string wide, line, decodedSyllable;
    std::string& out = pass.Output();
    SongRecord record;
    record.encoding = encoding_;
    const bool asciiShown = settings.Lyrics && !IsWide(encoding_);
    std::size_t cursor = 0;
    for (std::size_t n = 0; n < recordCount_; ++n) {
        record.Pitch = static_cast<std::int8_t>(*in++);
        if (record.Pitch == LineBreakMark) {
            pass.AddLineBreak();
            if (out.size() >= flushAt) flush(out);
            continue;
        }
        std::size_t at = cursor, sizeAndFlag = 0;
        if (const unsigned char packed = *in++; packed < 0x80) {
            at += packed >> 2;
            sizeAndFlag = static_cast<std::size_t>(packed & 3) << 1;
        } else {
            at += ReadVarint(in);
            sizeAndFlag = ReadVarint(in);
        }
        const std::string_view piece = bytes_.substr(at, sizeAndFlag >> 1);
        cursor = at + piece.size();
        if (asciiShown && sizeAndFlag < 8 && (sizeAndFlag & 1) == 0) {
            // A short 8-bit syllable: printed as it stands when it is ASCII.
            unsigned char high = 0;
            for (const char c : piece) high |= static_cast<unsigned char>(c);
            if (high < 0x80) {
                pass.AddNote(record.Pitch, piece);
                continue;
            }
        }
        record.decoded = (sizeAndFlag & 1) != 0;
        if (record.decoded) {
            // A line past the box's cut: read again, as when it was packed.
            auto read = ReadLongLine(piece, encoding_, line);
            decodedSyllable = read ? std::move(read->Syllable) : std::u16string();
            record.syllableText = decodedSyllable;
            record.syllableBytes = {};
        } else {
            record.syllableBytes = piece;
        }
        AddRecord(pass, record, settings, scratch, wide);
    }
}

}  // namespace liedtaster
