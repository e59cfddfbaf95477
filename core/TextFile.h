#pragma once
// Song text as it comes in: file bytes to UTF-16 text, and that text to the
// lines the song box hands over.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace liedtaster {

enum class TextEncoding { Utf16LE, Utf16BE, Utf8WithMark, Utf8, Windows1252 };

struct DecodedText {
    bool ok = true;           // false only for a UTF-8 mark followed by invalid UTF-8
    TextEncoding encoding = TextEncoding::Utf8;
    std::u16string text;      // every line break as CR LF
};

// A mark (FF FE, FE FF, EF BB BF, tested in that order) selects the encoding
// and is dropped. Without a mark: UTF-8 when all bytes are valid UTF-8,
// otherwise Windows-1252. An odd last byte of UTF-16 is ignored. CR LF,
// lone LF and lone CR all become CR LF.
DecodedText DecodeSongFile(std::string_view bytes);

struct SongFileEncoding {
    bool ok = true;  // false for a UTF-8 mark followed by invalid UTF-8
    TextEncoding encoding = TextEncoding::Utf8;
};
SongFileEncoding DetectSongFileEncoding(std::string_view bytes);

// The lines the song box hands over once the file's text is in it, one at a
// time and without holding the whole text: the same lines as
// SongBoxLines(UpToFirstNul(DecodeSongFile(bytes).text)). The view passed to
// onLine is valid only during the call.
void ForEachSongFileLine(std::string_view bytes, const SongFileEncoding& encoding,
                         const std::function<void(std::u16string_view)>& onLine);

bool IsValidUtf8(std::string_view bytes);

// Appends the UTF-16 text of a piece of a song file's text, after its mark:
// whole units for UTF-16; invalid UTF-8 becomes U+FFFD as in DecodeSongFile.
// Line breaks are kept as they stand.
void AppendDecodedPiece(std::u16string& out, std::string_view piece, TextEncoding encoding);

// Lenient conversions for the command line: invalid sequences and unpaired
// surrogates become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view bytes);
std::string Utf16ToUtf8(std::u16string_view text);
void AppendUtf8(std::string& out, std::u16string_view text);

// The song box keeps text up to its first NUL, as the clipboard hands it over.
std::u16string_view UpToFirstNul(std::u16string_view text);

constexpr std::size_t MaxSongBoxLineLength = 4096;

// The song box's lines: split at CR LF (and at a lone CR, a lone LF and the
// paragraph and line separators U+2029/U+2028 that typed or pasted text may
// hold), a final empty line not counted, each line cut to its first 4096
// UTF-16 units. The views point into text.
std::vector<std::u16string_view> SongBoxLines(std::u16string_view text);

// Reads a whole file. On failure reason holds the German system message
// (without a final full stop) and ok is false.
struct FileBytes {
    bool ok = false;
    std::string bytes;
    std::u16string reason;
};
// More than maxBytes fails with the out-of-memory reason instead of reading on.
FileBytes ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes = SIZE_MAX);
FileBytes ReadStreamBytes(std::FILE* stream, std::size_t maxBytes = SIZE_MAX);

// Absolute path as the error messages show it.
std::u16string FullPathText(const std::filesystem::path& path);

// German text for an errno value, without a final full stop.
std::u16string SystemErrorReason(int errorNumber);

}  // namespace liedtaster
