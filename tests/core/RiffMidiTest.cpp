// RIFF MIDI files (".rmi"): the Standard MIDI File in the data chunk is read
// as the plain file is, wherever MIDI files are read; a wrapper without one
// is a broken MIDI file.

#include "RiffMidi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MidiBuilder.h"
#include "MidiSong.h"
#include "SongSource.h"

using namespace liedtaster;
using namespace midi_testing;
using namespace std::string_literals;

namespace {

std::string Le32(std::uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

std::string Chunk(const std::string& id, const std::string& body, bool pad = true) {
    return id + Le32(static_cast<std::uint32_t>(body.size())) + body + (pad && body.size() % 2 ? "\0"s : ""s);
}

// "RIFF", the size of what follows (unless given), "RMID", the chunks.
std::string Riff(const std::string& chunks, long long size = -1, const std::string& form = "RMID") {
    const auto declared = size < 0 ? static_cast<std::uint32_t>(4 + chunks.size()) : static_cast<std::uint32_t>(size);
    return "RIFF" + Le32(declared) + form + chunks;
}

// Two voices with lyrics, one an odd number of bytes long.
std::string Song() {
    Track melody, bass;
    melody.Name("Melodie").Tempo(0, 600'000);
    bass.Name("Bass");
    for (std::uint32_t i = 0; i < 8; ++i) {
        melody.Note(i * 480, 480, 64 + static_cast<int>(i % 3)).Lyric(i * 480, i % 2 ? "la " : "lu");
        bass.Note(i * 960, 960, 40, 1);
    }
    std::string smf = Smf(1, 480, {melody, bass});
    if (smf.size() % 2 == 0) smf = Smf(1, 480, {melody.Text(0, "x"), bass});
    return smf;
}

TEST(RiffMidi, AWrappedFileReadsAsThePlainOne) {
    const std::string smf = Song();
    ASSERT_EQ(smf.size() % 2, 1u);
    const std::string info = Chunk("LIST", "INFOINAM" + Le32(5) + "Lied\0"s + "\0"s);  // odd inner size, padded
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"data chunk alone", Riff(Chunk("data", smf))},
        {"after an odd-sized chunk and its pad byte", Riff(Chunk("DISP", "abc") + Chunk("data", smf))},
        {"after a list, another chunk after it", Riff(info + Chunk("data", smf) + Chunk("DISP", "xy"))},
        {"without the pad byte at the end", Riff(Chunk("data", smf, false))},
        {"RIFF size 0", Riff(Chunk("data", smf), 0)},
        {"RIFF size beyond the file", Riff(Chunk("data", smf), 0xFFFFFFFF)},
        {"RIFF size too small for the data", Riff(Chunk("data", smf), 20)},
        {"data size beyond the file", Riff("data" + Le32(0xFFFFFFF0) + smf)},
        {"data size a little too large", Riff("data" + Le32(static_cast<std::uint32_t>(smf.size() + 9)) + smf)},
    };
    const std::u16string name = u"lied.rmi";
    const std::string plainText = MidiToUltraStar(smf, name).text;
    const std::u16string plainVoices = MidiVoicesText(ListMidiVoices(smf, name));
    ASSERT_NE(plainText.find(" lu\n"), std::string::npos) << plainText;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(IsRiffMidi(c.bytes));
        EXPECT_TRUE(IsMidiFile(c.bytes));
        const auto data = RiffMidiData(c.bytes);
        ASSERT_TRUE(data);
        EXPECT_EQ(*data, smf);
        EXPECT_EQ(MidiVoicesText(ListMidiVoices(c.bytes, name)), plainVoices);
        EXPECT_EQ(MidiToUltraStar(c.bytes, name).text, plainText);
        EXPECT_EQ(MidiToUltraStar(c.bytes, name, {2, true}).text, MidiToUltraStar(smf, name, {2, true}).text);
        EXPECT_EQ(MidiToUltraStar(c.bytes, name, {3, false}).status, MidiStatus::NoSuchVoice);
        const PreparedSong prepared = PrepareSong(c.bytes, name, {2});
        EXPECT_TRUE(prepared.ok);
        EXPECT_TRUE(prepared.converted);
        EXPECT_EQ(prepared.text, MidiToUltraStar(smf, name, {2, false}).text);
        const SongText text = SongUltraStarText(c.bytes, name);
        EXPECT_EQ(text.status, SongTextStatus::Ok);
        EXPECT_EQ(text.text, plainText);
    }
}

TEST(RiffMidi, AWrapperWithoutMidiDataIsABrokenMidiFile) {
    const std::string smf = Song();
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"no chunks", Riff("")},
        {"no data chunk", Riff(Chunk("LIST", "INFO") + Chunk("DISP", "abc"))},
        {"data chunk not a MIDI file", Riff(Chunk("data", "RIFF" + smf))},
        {"data chunk empty", Riff(Chunk("data", ""))},
        {"data chunk header cut", Riff("dat")},
        {"data chunk size cut", Riff("data" + Le32(100).substr(0, 2))},
        {"chunk around the data reaching past the file", Riff("LIST" + Le32(1000) + "INFO" + Chunk("data", smf))},
        {"chunk size overflowing", Riff("LIST" + Le32(0xFFFFFFFF) + Chunk("data", smf))},
        {"data size cutting the MIDI file", Riff("data" + Le32(40) + smf)},
        {"MIDI file cut with the RIFF file", Riff(Chunk("data", smf)).substr(0, 60)},
        {"data a MIDI file without notes", Riff(Chunk("data", Smf(0, 480, {Track{}.Lyric(0, "la")})))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(IsMidiFile(c.bytes));
        EXPECT_EQ(ListMidiVoices(c.bytes, u"x.rmi").status, MidiStatus::Broken);
        EXPECT_EQ(MidiToUltraStar(c.bytes, u"x.rmi").status, MidiStatus::Broken);
        EXPECT_EQ(MidiToUltraStar(c.bytes, u"x.rmi", {1, false}).status, MidiStatus::Broken);
        const PreparedSong prepared = PrepareSong(c.bytes, u"x.rmi");
        EXPECT_TRUE(prepared.converted);
        EXPECT_FALSE(prepared.ok);
        EXPECT_EQ(SongUltraStarText(c.bytes, u"x.rmi").status, SongTextStatus::BrokenMidi);
    }
}

TEST(RiffMidi, OtherRiffFilesAndTextAreNoMidiFiles) {
    const std::string smf = Song();
    const std::string others[] = {
        Riff(Chunk("data", smf), -1, "WAVE"),  // a sound file, whatever it holds
        "RIFF" + Le32(4),                      // cut before the form type
        "RIFF",
        ": 0 4 0 RIFF\n",
    };
    for (const std::string& bytes : others) {
        EXPECT_FALSE(IsRiffMidi(bytes)) << bytes;
        EXPECT_FALSE(IsMidiFile(bytes)) << bytes;
        EXPECT_FALSE(RiffMidiData(bytes)) << bytes;
        EXPECT_EQ(UnwrapRiffMidi(bytes), bytes);
        EXPECT_FALSE(PrepareSong(bytes, u"x.rmi").converted) << bytes;
    }
    // A plain MIDI file is read as it is, whatever its name.
    EXPECT_EQ(UnwrapRiffMidi(smf), smf);
    EXPECT_EQ(MidiToUltraStar(smf, u"x.rmi").status, MidiStatus::Ok);
}

}  // namespace
