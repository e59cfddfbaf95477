/*
 * Turns a song file's bytes into UTF-16 text or lines, converts between UTF-8 and UTF-16, and
 * reads the bytes from disk or a stream. DetectSongFileEncoding picks the encoding from the
 * leading mark or from whether the bytes are valid UTF-8, and DecodeUnits then feeds UTF-16 units
 * one at a time to a callback. DecodeSongFile uses it to build the whole text with uniform CR LF
 * breaks, while ForEachSongFileLine uses it to deliver lines without that copy. Both must agree on
 * line breaks, so a change to one belongs in the other and in SongBoxLines. Failed reads come back
 * as a reason text in the result.
 */
#include "TextFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#ifdef _WIN32
#include <share.h>
#endif

namespace liedtaster {

namespace {

// Windows-1252 for 0x80..0x9F; the five bytes the code page leaves
// undefined (81, 8D, 8F, 90, 9D) map to the code point of the same value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Length of the well-formed UTF-8 sequence at p (1 to 4), or 0 when the
// bytes there are not one (overlong forms, surrogates and code points past
// U+10FFFF are not).
std::size_t Utf8SequenceLength(const unsigned char* p, std::size_t available, char32_t& codePoint) {
    const unsigned char b0 = p[0];
    if (b0 < 0x80) {
        codePoint = b0;
        return 1;
    }
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes, so none of
    // them begins a sequence.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        codePoint = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        codePoint = b0 & 0x0Fu;
        // After E0 a second byte below A0 would encode something under U+0800, and after ED one
        // above 9F would encode a surrogate.
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        codePoint = b0 & 0x07u;
        // After F0 a second byte below 90 would fit in three bytes; after F4 one above 8F would
        // pass U+10FFFF.
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes counts as invalid, and the loop below cannot read
    // past them.
    if (available < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char b = p[i];
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return 0;
        // Each continuation byte adds six bits: for E2 82 AC the value goes 2, 0x82, 0x20AC.
        codePoint = (codePoint << 6) | (b & 0x3Fu);
    }
    return length;
}

// Hands the UTF-16 units of the text to put, in order, until put returns
// false. Line breaks are passed on as they stand; an invalid UTF-8 sequence
// becomes U+FFFD one byte at a time. With skipMark the mark the encoding was
// chosen by is passed over (a whole file starts with one, a piece does not).
template <typename Put>
void DecodeUnits(std::string_view bytes, TextEncoding encoding, Put&& put, bool skipMark = true) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    switch (encoding) {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        const bool little = encoding == TextEncoding::Utf16LE;
        // Units pass through unchecked, unpaired surrogates included.
        for (std::size_t i = skipMark ? 2 : 0; i + 1 < n; i += 2)  // an odd last byte is ignored
            if (!put(static_cast<char16_t>(little ? (p[i + 1] << 8 | p[i]) : (p[i] << 8 | p[i + 1])))) return;
        return;
    }
    case TextEncoding::Windows1252:
        for (std::size_t i = 0; i < n; ++i)
            if (!put(p[i] >= 0x80 && p[i] <= 0x9F ? kCp1252High[p[i] - 0x80] : static_cast<char16_t>(p[i]))) return;
        return;
    case TextEncoding::Utf8WithMark:
    case TextEncoding::Utf8:
        // Only Utf8WithMark has three bytes to pass over; with plain Utf8, i starts at 0 whatever
        // skipMark says.
        for (std::size_t i = skipMark && encoding == TextEncoding::Utf8WithMark ? 3 : 0; i < n;) {
            if (p[i] < 0x80) {
                if (!put(static_cast<char16_t>(p[i++]))) return;
                continue;
            }
            char32_t cp = 0xFFFD;
            const std::size_t length = Utf8SequenceLength(p + i, n - i, cp);
            // A rejected sequence may have left a partly built value in cp, so it is set back to
            // U+FFFD.
            if (length == 0) cp = 0xFFFD;
            i += length == 0 ? 1 : length;
            if (cp < 0x10000) {
                if (!put(static_cast<char16_t>(cp))) return;
            } else {
                // For U+1F600 the remainder is 0xF600: its upper bits 0x3D give D83D, its lower
                // ten bits 0x200 give DE00.
                cp -= 0x10000;
                if (!put(static_cast<char16_t>(0xD800 + (cp >> 10)))) return;
                if (!put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)))) return;
            }
        }
        return;
    }
}

}  // namespace

// Skips ASCII in blocks and checks every other sequence with Utf8SequenceLength, stopping at the
// first bad one. Empty input is valid.
bool IsValidUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        // ASCII runs go by 16 bytes at a time, then by words.
        constexpr std::uint64_t kHigh = 0x8080808080808080ull;
        std::uint64_t w[2];
        for (; i + 16 <= n; i += 16) {
            // memcpy because p + i need not be aligned for a 64-bit read. The mask is the same in
            // every byte, so byte order does not matter.
            std::memcpy(w, p + i, 16);
            if (((w[0] | w[1]) & kHigh) != 0) break;
        }
        for (; i + 8 <= n; i += 8) {
            std::memcpy(w, p + i, 8);
            if ((w[0] & kHigh) != 0) break;
        }
        // The block loops can end exactly at n, as with 16 ASCII bytes; p[i] would then lie past
        // the end.
        if (i == n) break;
        // An ASCII byte in a block that also holds a non-ASCII one, or in a tail shorter than
        // eight bytes, is stepped over singly.
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t length = Utf8SequenceLength(p + i, n - i, cp);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// Marks are tested before the content. The UTF-8 mark is itself valid UTF-8, so a later test would
// report plain Utf8 and leave U+FEFF at the start of the text.
SongFileEncoding DetectSongFileEncoding(std::string_view bytes) {
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 2 && byteAt(0) == 0xFF && byteAt(1) == 0xFE) return {true, TextEncoding::Utf16LE};
    if (bytes.size() >= 2 && byteAt(0) == 0xFE && byteAt(1) == 0xFF) return {true, TextEncoding::Utf16BE};
    // Invalid bytes after this mark make the result not ok; there is no fallback to Windows-1252
    // as there is for unmarked text.
    if (bytes.size() >= 3 && byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF)
        return {IsValidUtf8(bytes.substr(3)), TextEncoding::Utf8WithMark};
    // Empty and pure ASCII files come out as Utf8.
    return {true, IsValidUtf8(bytes) ? TextEncoding::Utf8 : TextEncoding::Windows1252};
}

// Decodes twice with the same rules, first to count and then to write. The two callbacks must
// treat every unit alike, since the second writes through a raw pointer into a buffer sized by the
// first.
DecodedText DecodeSongFile(std::string_view bytes) {
    const auto detected = DetectSongFileEncoding(bytes);
    DecodedText result;
    result.ok = detected.ok;
    result.encoding = detected.encoding;
    if (!detected.ok) return result;

    // Count first so the text is allocated once at its final size.
    std::size_t length = 0;
    char16_t previous = 0;
    DecodeUnits(bytes, detected.encoding, [&](char16_t c) {
        // CR, LF and CR LF each become one CR LF: the LF after a CR adds nothing because the CR
        // has already counted for both. "a\r\nb" and "a\nb" both give four units.
        if (c == u'\r' || (c == u'\n' && previous != u'\r')) length += 2;
        else if (c != u'\n') length += 1;
        previous = c;
        return true;
    });
    result.text.resize(length);
    char16_t* out = result.text.data();
    // Must be reset, or a text ending in CR would make the second pass drop an LF at its start.
    previous = 0;
    DecodeUnits(bytes, detected.encoding, [&](char16_t c) {
        if (c == u'\r' || (c == u'\n' && previous != u'\r')) {
            *out++ = u'\r';
            *out++ = u'\n';
        } else if (c != u'\n') {
            *out++ = c;
        }
        previous = c;
        return true;
    });
    return result;
}

// Gives the lines SongBoxLines would find in the decoded text up to its first NUL, holding only
// one line at a time. The view passed to onLine is good only during the call, as the buffer is
// reused. A failed encoding gives no lines.
void ForEachSongFileLine(std::string_view bytes, const SongFileEncoding& encoding,
                         const std::function<void(std::u16string_view)>& onLine) {
    if (!encoding.ok) return;
    std::u16string line;
    line.reserve(MaxSongBoxLineLength);
    bool afterCr = false;
    DecodeUnits(bytes, encoding.encoding, [&](char16_t c) {
        if (c == u'\0') return false;  // the song box ends at the first NUL
        // The LF of a CR LF pair is swallowed here; otherwise it would end a second, empty line.
        if (afterCr) {
            afterCr = false;
            if (c == u'\n') return true;
        }
        if (c == u'\r' || c == u'\n' || c == u'\u2028' || c == u'\u2029') {
            onLine(line);
            line.clear();
            afterCr = c == u'\r';
        } else if (line.size() < MaxSongBoxLineLength) {
            // Units past the limit are dropped, not carried over to a further line.
            line.push_back(c);
        }
        return true;
    });
    // Reached after a NUL too, so the text before it is still delivered.
    if (!line.empty()) onLine(line);  // a final empty line is not counted
}

// Decodes a piece from within a file, so its first bytes are kept as text even if they look like a
// mark. The piece must not split a character.
void AppendDecodedPiece(std::u16string& out, std::string_view piece, TextEncoding encoding) {
    DecodeUnits(
        piece, encoding,
        [&](char16_t c) {
            out.push_back(c);
            return true;
        },
        false);
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
    std::u16string out;
    // Enough for any input: no sequence yields more units than it has bytes, four bytes giving two
    // units.
    out.reserve(bytes.size());
    DecodeUnits(bytes, TextEncoding::Utf8, [&](char16_t c) {
        out.push_back(c);
        return true;
    });
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // Only an estimate; text with many non-ASCII characters makes the string grow further.
    out.reserve(text.size() + text.size() / 4);
    AppendUtf8(out, text);
    return out;
}

// Adds to what out already holds. Surrogate pairs are joined into one four-byte sequence, and a
// surrogate without its partner becomes U+FFFD, so the appended bytes are valid UTF-8.
void AppendUtf8(std::string& out, std::u16string_view text) {
    // The ASCII start of the text (often all of it) is written in one go.
    std::size_t ascii = 0;
    while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
    const std::size_t at = out.size();
    out.resize(at + ascii);
    for (std::size_t i = 0; i < ascii; ++i) out[at + i] = static_cast<char>(text[i]);
    for (std::size_t i = ascii; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The low half is used up here,
            // hence the extra step of i.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // U+00FC splits into 3 and 0x3C, giving C3 BC.
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
}

std::u16string_view UpToFirstNul(std::u16string_view text) {
    const auto nul = text.find(u'\0');
    return nul == std::u16string_view::npos ? text : text.substr(0, nul);
}

// The lines are views into text, which must outlive them. Empty lines between breaks are kept.
std::vector<std::u16string_view> SongBoxLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    std::size_t start = 0;
    const auto push = [&](std::size_t end) {
        // An overlong line is cut to the limit and its rest is lost, though start still moves past
        // the whole line.
        lines.push_back(text.substr(start, std::min(end - start, MaxSongBoxLineLength)));
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n' || c == u'\u2028' || c == u'\u2029') {
            push(i);
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    // "a\r\n" gives one line, "a\r\n\r\n" two, the second empty.
    if (start < text.size()) push(text.size());  // a final empty line is not counted
    return lines;
}

namespace {

// Appends the rest of the stream to result.bytes; sets ok or the reason.
void ReadRest(std::FILE* stream, std::size_t maxBytes, FileBytes& result) {
    char buffer[1 << 16];
    errno = 0;
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, stream);
        // The stored size never exceeds maxBytes, so the subtraction cannot wrap. Comparing before
        // the append keeps it so.
        if (got > maxBytes - result.bytes.size()) {
            // Swapping with an empty string releases the memory, which clear() need not do, and
            // leaves no partial content in a failed result.
            std::string().swap(result.bytes);
            result.reason = SystemErrorReason(ENOMEM);
            return;
        }
        result.bytes.append(buffer, got);
        // A short count means end of file or an error; ferror below tells which.
        if (got < sizeof buffer) break;
    }
    if (std::ferror(stream)) {
        std::string().swap(result.bytes);
        // fread need not set errno, so EIO stands in when it is still 0.
        result.reason = SystemErrorReason(errno != 0 ? errno : EIO);
        return;
    }
    result.ok = true;
}

}  // namespace

// Reads a whole file of at most maxBytes. Failures are reported through ok and reason, with bytes
// left empty.
FileBytes ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes) {
    FileBytes result;
    std::error_code ec;
    // Checked first because on Linux fopen can open a directory and only the read fails. A missing
    // path is not a directory and gets its reason from the open below.
    if (std::filesystem::is_directory(path, ec)) {
        result.reason = SystemErrorReason(EISDIR);
        return result;
    }
    errno = 0;
#ifdef _WIN32
    // By the UTF-16 name; others may read the file meanwhile but not write it.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(_wfsopen(path.c_str(), L"rb", _SH_DENYWR), &std::fclose);
#else
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
#endif
    if (!file) {
        result.reason = SystemErrorReason(errno);
        return result;
    }
    // The size serves as an early refusal and a reservation only. Where it cannot be had, or the
    // file grows meanwhile, ReadRest still enforces the limit.
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size > maxBytes) {
        result.reason = SystemErrorReason(ENOMEM);
        return result;
    }
    if (!ec) result.bytes.reserve(static_cast<std::size_t>(size));
    ReadRest(file.get(), maxBytes, result);
    return result;
}

// Reads from the stream's current position and leaves closing it to the caller.
FileBytes ReadStreamBytes(std::FILE* stream, std::size_t maxBytes) {
    FileBytes result;
    ReadRest(stream, maxBytes, result);
    return result;
}

// The file need not exist; if no absolute path can be formed, the path is used as given.
std::u16string FullPathText(const std::filesystem::path& path) {
    std::error_code ec;
    auto full = std::filesystem::absolute(path, ec);
    if (ec) full = path;
#ifdef _WIN32
    // The system made it absolute and normal; its names are UTF-16 already:
    // every character kept.
    const std::wstring& wide = full.native();
    return std::u16string(wide.begin(), wide.end());
#else
    // Resolves dots by text alone, without following links: "/a/b/../c.txt" becomes "/a/c.txt".
    // Name bytes that are not UTF-8 turn into U+FFFD, so the result may not open the file again.
    const std::string utf8 = full.lexically_normal().string();
    return Utf8ToUtf16(utf8);
#endif
}

// Maps errno values to German message texts; several codes share one text, and an unlisted one, 0
// included, is shown by its number.
std::u16string SystemErrorReason(int errorNumber) {
    switch (errorNumber) {
    case ENOENT: return u"Das System kann die angegebene Datei nicht finden";
    case ENOTDIR: return u"Das System kann den angegebenen Pfad nicht finden";
    case EACCES:
    case EPERM:
    case EISDIR: return u"Zugriff verweigert";
    case ENAMETOOLONG: return u"Der Dateiname oder die Erweiterung ist zu lang";
    case ELOOP: return u"Zu viele Ebenen symbolischer Verknüpfungen";
    case EMFILE:
    case ENFILE: return u"Das System kann die Datei nicht öffnen";
    case ENOMEM: return u"Nicht genügend Speicher verfügbar, um diesen Befehl zu verarbeiten";
    case EIO: return u"Die Anforderung konnte wegen eines E/A-Gerätefehlers nicht ausgeführt werden";
    case EBUSY:
    case ETXTBSY: return u"Der Prozess kann nicht auf die Datei zugreifen, da sie von einem anderen Prozess verwendet wird";
    default: {
        std::u16string text = u"Systemfehler. Code: ";
        for (char c : std::to_string(errorNumber)) text.push_back(static_cast<char16_t>(c));
        return text;
    }
    }
}

}  // namespace liedtaster
