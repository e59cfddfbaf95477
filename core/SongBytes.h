#pragma once
// Reading a song straight from its file's bytes: the records the song box
// gives once the file's text is in it, without a UTF-16 copy of every line.
// Only what a caller asks for (a syllable, a pitch text that is not plain
// decimal, a line past the box's 4096-unit cut) is decoded.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Conversion.h"
#include "SongReader.h"
#include "TextFile.h"

namespace liedtaster {

// One record of the song: a note or a line break (Pitch == LineBreakMark).
// Its views hold until the reader's next call.
struct SongRecord {
    std::int8_t Pitch = 0;
    // The syllable in the file's encoding (for UTF-16 without a mark, whole
    // units), or, for a line cut to the song box's limit, already decoded.
    std::string_view syllableBytes;
    std::u16string_view syllableText;
    bool decoded = false;
    TextEncoding encoding = TextEncoding::Utf8;
    // For a decoded record: its whole line in the file's bytes.
    std::string_view lineBytes;

    bool HasTilde() const;
    // Replaces out with the syllable's UTF-16 text.
    void SyllableTo(std::u16string& out) const;
    // The syllable as UTF-8: a view of the file's bytes where they are that
    // already, otherwise of scratch, which holds the converted text.
    std::string_view SyllableUtf8(std::string& scratch) const;
};

// The records of ReadSongLines(SongBoxLines(UpToFirstNul(DecodeSongFile(bytes).text)))
// in order, one at a time. A failed encoding (a UTF-8 mark over invalid
// bytes) gives no records, as its song box is empty.
class SongByteReader {
public:
    SongByteReader(std::string_view bytes, const SongFileEncoding& encoding);
    // The next record; false at the end of the song.
    bool Next(SongRecord& record);

private:
    bool NextLine(std::size_t& start, std::size_t& end);
    bool EndLineAt(std::size_t start, std::size_t end, std::size_t breakLength);
    template <bool Utf8>
    std::size_t NarrowLineEnd(std::size_t i, std::size_t& breakLength) const;
    template <bool Utf8>
    bool NarrowNext(SongRecord& record);
    bool RecordOfLine(std::size_t start, std::size_t end, SongRecord& record);
    template <bool Wide>
    void NoteFields(std::size_t end, const std::size_t* spaceAt, int spaces, SongRecord& record);
    bool RecordOfLongLine(std::size_t start, std::size_t end, SongRecord& record);
    char16_t UnitAt(std::size_t i) const;

    const unsigned char* p_;
    std::size_t size_;  // in units: bytes, or byte pairs for UTF-16
    std::size_t pos_ = 0;
    TextEncoding encoding_;
    bool wide_;
    bool done_;
    std::u16string longLine_;
    std::u16string longSyllable_;
};

// All records, syllables decoded: what the window keeps as its song.
TSongLines ReadSongBytes(std::string_view bytes, const SongFileEncoding& encoding);

// The pitches of the notes the pass looks up (IsLookedUp), in song order:
// all a sweep needs.
std::vector<std::int8_t> LookedUpPitches(std::string_view bytes, const SongFileEncoding& encoding,
                                         const ConversionSettings& settings);

// Feeds every record to the pass. Syllables are decoded only where the
// pass's output can show them (showResult with the lyrics option on).
void AddSongBytes(ConversionPass& pass, std::string_view bytes, const SongFileEncoding& encoding,
                  const ConversionSettings& settings, bool showResult);

// The same for the UTF-8 pass. Whenever the pass's output holds at least
// flushAt bytes it goes to flush (which empties it); the rest stays there.
void AddSongBytes(Utf8ConversionPass& pass, std::string_view bytes, const SongFileEncoding& encoding,
                  const ConversionSettings& settings, std::size_t flushAt,
                  const std::function<void(std::string&)>& flush);

// A song read once from its bytes and kept compactly: the looked-up
// pitches for a sweep, and every record as its pitch and the place of its
// syllable in the bytes, to feed a pass later without reading the text
// again (two bytes for a usual note line). The bytes must outlive it.
class PackedSong {
public:
    PackedSong(std::string_view bytes, const SongFileEncoding& encoding, const ConversionSettings& settings);
    // The same as LookedUpPitches(bytes, encoding, settings).
    const std::vector<std::int8_t>& LookedUpPitches() const { return pitches_; }
    // Where each line of the key text ends in LookedUpPitches (a line break
    // starts the next line): line i holds [LineEnds()[i-1], LineEnds()[i]).
    const std::vector<std::uint32_t>& LineEnds() const { return lineEnds_; }
    // The same as AddSongBytes for the UTF-8 pass; settings as given here.
    void AddTo(Utf8ConversionPass& pass, const ConversionSettings& settings, std::size_t flushAt,
               const std::function<void(std::string&)>& flush) const;

private:
    std::string_view bytes_;
    TextEncoding encoding_;
    std::vector<std::int8_t> pitches_;
    std::vector<std::uint32_t> lineEnds_;
    std::unique_ptr<unsigned char[]> records_;
    std::size_t recordCount_ = 0;
};

}  // namespace liedtaster
