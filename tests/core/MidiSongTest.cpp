// Karaoke MIDI files into UltraStar text. Every file is built byte by byte
// here; division 480 unless said otherwise, so one UltraStar beat (a
// sixteenth note) is 120 ticks and a 32nd note 60.

#include "MidiSong.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "MidiBuilder.h"
#include "MidiPhrases.h"
#include "SongReader.h"
#include "SongSource.h"
#include "TestHelpers.h"

using namespace liedtaster;
using namespace liedtaster::testing;
using namespace midi_testing;

namespace {

std::string Convert(const std::string& bytes, std::u16string_view name = u"lied.mid", int voice = 0) {
    const MidiUltraStar song = MidiToUltraStar(bytes, name, {voice, false});
    EXPECT_EQ(song.status, MidiStatus::Ok);
    return song.text;
}

// The note and break lines of a converted song: everything between the
// header and the end line.
std::string Body(const std::string& text) {
    const auto first = text.find("#GAP:0\n");
    const auto end = text.rfind("E\n");
    if (first == std::string::npos || end == std::string::npos) return "(no song) " + text;
    return text.substr(first + 7, end - first - 7);
}

// A melody of one note per beat pair: key 60 + i at i x 240 ticks, 240 long.
Track Steps(int count, int channel = 0) {
    Track t;
    for (int i = 0; i < count; ++i) t.Note(static_cast<std::uint32_t>(i) * 240, 240, 60 + i, channel);
    return t;
}

TEST(MidiSong, Format0WithLyricsAndTempo) {
    Track t;
    t.Tempo(0, 640'000)  // 93.75 quarter notes per minute
        .Note(0, 480, 60).Note(480, 240, 62).Note(720, 240, 64)
        .Lyric(0, "Hel").Lyric(480, "lo ").Lyric(720, " world");
    const std::string file = Smf(0, 480, {t});
    const std::string expected =
        "#TITLE:Mein Lied\n#BPM:93.75\n#GAP:0\n"
        ": 0 4 0 Hel\n: 4 2 2 lo \n: 6 2 4  world\nE\n";
    EXPECT_EQ(Convert(file, u"Mein Lied.mid"), expected);

    std::string crlf = expected;
    for (std::size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2) crlf.insert(at, "\r");
    EXPECT_EQ(MidiToUltraStar(file, u"Mein Lied.mid", {0, true}).text, crlf);

    // Through the song pipeline: the text reads back note by note, spaces kept.
    const PreparedSong prepared = PrepareSong(file, u"Mein Lied.mid");
    ASSERT_TRUE(prepared.ok && prepared.converted);
    const TSongLines lines = ReadSongText(DecodeSongFile(prepared.Bytes(file)).text);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Pitch, 0);
    EXPECT_EQ(lines[2].Pitch, 4);
    EXPECT_EQ(S(lines[1].Syllable), "lo ");
    EXPECT_EQ(S(lines[2].Syllable), " world");
}

TEST(MidiSong, Format1HeaderTextsAndLyricsInTheirOwnTrack) {
    Track conductor;
    conductor.Name("Steuerspur")
        .Meta(0, 0x02, "(c) 2026 Jemand")
        .Text(0, "@KMIDI KARAOKE FILE")
        .Text(0, "@LGERM")
        .Text(0, "@TKleines Lied")
        .Text(0, "@T Eine S\xC3\xA4ngerin ")
        .Text(0, "@TSequenced by somebody")
        .TimeSignature(0, 4, 2);
    Track melody;
    melody.Name("Melodie").Note(0, 240, 67, 2).Note(240, 240, 65, 2).Note(480, 480, 64, 2);
    Track words;
    words.Name("Words").Lyric(0, "Al").Lyric(240, "le ").Lyric(480, "mei");
    Track echo;  // the lyrics repeated in part: never shown twice
    echo.Lyric(0, "Al").Lyric(240, "le ");
    EXPECT_EQ(Convert(Smf(1, 480, {conductor, melody, words, echo})),
              "#TITLE:Kleines Lied\n#ARTIST:Eine S\xC3\xA4ngerin\n#LANGUAGE:GERM\n#BPM:120\n#GAP:0\n"
              ": 0 2 7 Al\n: 2 2 5 le \n: 4 4 4 mei\nE\n");
}

TEST(MidiSong, TitleFromFirstTrackNameElseFileName) {
    Track named;
    named.Name("Erste Spur\r\n").Note(0, 480, 60);
    EXPECT_EQ(Convert(Smf(0, 480, {named}), u"x.mid"), "#TITLE:Erste Spur\n#BPM:120\n#GAP:0\n: 0 4 0 ~\nE\n");

    // A name in a later track is no title.
    Track notes;
    notes.Note(0, 480, 60);
    Track second;
    second.Name("Zweite");
    EXPECT_EQ(Convert(Smf(1, 480, {notes, second}), u"Sommer.Lied.MID"),
              "#TITLE:Sommer.Lied\n#BPM:120\n#GAP:0\n: 0 4 0 ~\nE\n");
    EXPECT_EQ(Convert(Smf(1, 480, {notes, second}), u""), "#TITLE:\n#BPM:120\n#GAP:0\n: 0 4 0 ~\nE\n");
}

TEST(MidiSong, TextEventsAreLyricsOnlyInKaraokeFiles) {
    struct Case {
        const char* name;
        std::u16string fileName;
        bool headerText;
        std::string body;
    };
    const Case cases[] = {
        {"plain MIDI file: comments stay out", u"lied.mid", false, ": 0 2 0 ~\n: 2 2 1 ~\n"},
        {".kar name", u"lied.kar", false, ": 0 2 0 La\n: 2 2 1 la\n"},
        {".KAR name", u"LIED.KAR", false, ": 0 2 0 La\n: 2 2 1 la\n"},
        {"an @ text", u"lied.mid", true, ": 0 2 0 La\n: 2 2 1 la\n"},
    };
    for (const auto& c : cases) {
        Track t = Steps(2);
        t.Text(0, "La").Text(240, "la");
        if (c.headerText) t.Text(0, "@IInfo");
        EXPECT_EQ(Body(Convert(Smf(0, 480, {t}), c.fileName)), c.body) << c.name;
    }

    // Lyric events win over text events; text events then are never syllables.
    Track both = Steps(2);
    both.Text(0, "Text").Lyric(0, "Ly").Text(240, "Text").Lyric(240, "rik");
    EXPECT_EQ(Body(Convert(Smf(0, 480, {both}), u"lied.kar")), ": 0 2 0 Ly\n: 2 2 1 rik\n");

    // Unless the lyric events mark no line and the text events, at least
    // half as many, do: then the text events are the karaoke file's lyrics.
    struct Marks {
        const char* name;
        std::u16string fileName;
        std::vector<const char*> texts;
        std::vector<const char*> lyrics;
        std::string body;
    };
    const Marks marks[] = {
        {"lines in the text events of a karaoke file", u"lied.kar", {"Eins", " zwei", "/drei", " vier"},
         {"one", "two", "three", "four"}, ": 0 2 0 Eins\n: 2 2 1  zwei\n- 4\n: 4 2 2 drei\n: 6 2 3  vier\n"},
        {"a line break ending a text counts", u"lied.kar", {"Eins", " zwei\r\n", "drei", " vier"},
         {"one", "two", "three", "four"}, ": 0 2 0 Eins\n: 2 2 1  zwei\n- 4\n: 4 2 2 drei\n: 6 2 3  vier\n"},
        {"a plain MIDI file keeps its lyric events", u"lied.mid", {"Eins", " zwei", "/drei", " vier"},
         {"one", "two", "three", "four"}, ": 0 2 0 one\n: 2 2 1 two\n: 4 2 2 three\n: 6 2 3 four\n"},
        {"lyric events with lines of their own", u"lied.kar", {"Eins", " zwei", "/drei", " vier"},
         {"one", "two", "three\r", "four"}, ": 0 2 0 one\n: 2 2 1 two\n: 4 2 2 three\n- 6\n: 6 2 3 four\n"},
        {"one marked comment is no lyrics", u"lied.kar", {"Kommentar\r\n"}, {"one", "two", "three", "four"},
         ": 0 2 0 one\n: 2 2 1 two\n: 4 2 2 three\n: 6 2 3 four\n"},
    };
    for (const auto& c : marks) {
        Track words = Steps(4);
        for (std::size_t i = 0; i < c.texts.size(); ++i) words.Text(static_cast<std::uint32_t>(i) * 240, c.texts[i]);
        for (std::size_t i = 0; i < c.lyrics.size(); ++i) words.Lyric(static_cast<std::uint32_t>(i) * 240, c.lyrics[i]);
        EXPECT_EQ(Body(Convert(Smf(0, 480, {words}), c.fileName)), c.body) << c.name;
    }

    // Of several text tracks the one with the most texts not starting with "@".
    Track meta;
    meta.Text(0, "@TTitel").Text(0, "@IEins").Text(0, "@IZwei").Text(0, "Kommentar");
    Track texts = Steps(2);
    texts.Text(0, "Wort").Text(240, "gut");
    EXPECT_EQ(Convert(Smf(1, 480, {meta, texts}), u"lied.kar"),
              "#TITLE:Titel\n#BPM:120\n#GAP:0\n: 0 2 0 Wort\n: 2 2 1 gut\nE\n");
}

TEST(MidiSong, OneNoteAtATime) {
    Track t;
    // A chord: the highest of the notes starting together is kept.
    t.On(0, 60).On(0, 67).On(0, 64).Off(480, 60).Off(480, 67).Off(480, 64);
    // A note starting while another sounds ends it; note-on with velocity 0 is a note-off.
    t.On(480, 62).On(720, 65).Raw(960, Bytes({0x90, 62, 0})).Raw(1200, Bytes({0x90, 65, 0}));
    // A lower note starting with a note that has already ended on that tick is dropped too.
    t.On(1440, 72).Off(1440, 72).On(1440, 70).Off(1920, 70);
    // Percussion (channel 10) is never a voice, however many notes it has.
    for (std::uint32_t i = 0; i < 20; ++i) t.Note(i * 60, 30, 36, 9);
    // Channel 2 has fewer notes than channel 1.
    t.Note(0, 1920, 40, 1);
    EXPECT_EQ(Body(Convert(Smf(0, 480, {t}))), ": 0 4 7 ~\n: 4 2 2 ~\n: 6 4 5 ~\n: 12 1 12 ~\n");
}

TEST(MidiSong, RunningStatus) {
    Track t;
    t.Raw(0, Bytes({0x90, 60, 100}))
        .Raw(240, Bytes({62, 100}))   // running note-on
        .Lyric(240, "x")              // a meta event in between keeps the running status
        .Raw(480, Bytes({60, 0}))     // running note-on, velocity 0: off for a note that no longer sounds
        .Raw(480, Bytes({64, 100}))
        .Raw(600, Bytes({0xC0, 5}))   // program change: one data byte
        .Raw(700, Bytes({0xB0, 7, 90}))
        .Raw(720, Bytes({7, 80}));    // running controller change
    // The last note sounds to the end of the track (tick 720).
    EXPECT_EQ(Body(Convert(Smf(0, 480, {t}))), ": 0 2 0 ~\n: 2 2 2 x\n: 4 2 4 ~\n");
}

TEST(MidiSong, LineMarksFromLyrics) {
    Track t = Steps(8);
    t.Lyric(0, "/Hel")       // a mark on the first note gives no break
        .Lyric(240, "lo\r\n") // ends its line
        .Lyric(480, "Next ")
        .Lyric(720, "li\rne") // CR inside is removed
        .Lyric(960, "\\Para")
        .Lyric(1200, "graph")
        .Lyric(1200, "\n")    // a text of only LF after the line's last syllable
        .Lyric(1440, "/end")  // and a mark right after it: still one break
        .Lyric(1800, "late"); // after the last note: dropped
    EXPECT_EQ(Body(Convert(Smf(0, 480, {t}))),
              ": 0 2 0 Hel\n: 2 2 1 lo\n- 4\n: 4 2 2 Next \n: 6 2 3 line\n- 8\n: 8 2 4 Para\n: 10 2 5 graph\n"
              "- 12\n: 12 2 6 end\n: 14 2 7 ~\n");

    // A CR LF text between two lines, some time before the next line's first note.
    Track gap = Steps(3);
    gap.Lyric(0, "a").Lyric(240, "b").Lyric(400, "\r\n").Lyric(480, "c");
    EXPECT_EQ(Body(Convert(Smf(0, 480, {gap}))), ": 0 2 0 a\n: 2 2 1 b\n- 4\n: 4 2 2 c\n");

    // A line's end marked twice, by a CR after a held note's first part and
    // by a "/" on the next line's first syllable: one break, before that.
    Track twice = Steps(5);
    twice.Lyric(0, "a").Lyric(240, "b").Lyric(480, "\r").Lyric(720, "/c").Lyric(960, "d");
    EXPECT_EQ(Body(Convert(Smf(0, 480, {twice}))), ": 0 2 0 a\n: 2 2 1 b\n: 4 2 2 ~\n- 6\n: 6 2 3 c\n: 8 2 4 d\n");

    // A CR after a line's last syllable, then a fill the voice plays between
    // the lines: the next line starts with its first syllable, not the fill.
    Track fill = Steps(4);
    fill.Lyric(0, "a").Lyric(240, "b\r").Lyric(720, "c");
    EXPECT_EQ(Body(Convert(Smf(0, 480, {fill}))), ": 0 2 0 a\n: 2 2 1 b\n: 4 2 2 ~\n- 6\n: 6 2 3 c\n");

    // One lyric event a letter, spread over the held note (the line's last
    // letter in its second half), then a CR LF alone: the letters stay on
    // their note and the break falls before the next.
    Track letters;
    letters.Note(0, 480, 60).Note(960, 480, 62);
    letters.Lyric(0, "w").Lyric(120, "o").Lyric(300, "d").Lyric(300, "\r\n").Lyric(960, "x");
    EXPECT_EQ(Body(Convert(Smf(0, 480, {letters}))), ": 0 4 0 wod\n- 8\n: 8 4 2 x\n");

    // Lines before the first note (a title and a credit, each ended by a
    // CR): their texts go to the first note, and the first line is not
    // broken after it.
    Track titled;
    titled.Note(960, 240, 60).Note(1200, 240, 62).Note(1440, 240, 64).Note(1680, 240, 65);
    titled.Lyric(0, "Title").Lyric(0, "\r").Lyric(240, "By").Lyric(240, "\r");
    titled.Lyric(960, "a ").Lyric(1200, "b ").Lyric(1440, "c ").Lyric(1680, "d");
    EXPECT_EQ(Body(Convert(Smf(0, 480, {titled}))), ": 8 2 0 TitleBya \n: 10 2 2 b \n: 12 2 4 c \n: 14 2 5 d\n");
}

TEST(MidiSong, LineBreaksInsideAWordMoveToItsEnd) {
    // Words end with a space, the lines' last syllables too; a CR given
    // before a line's last syllable, on its tick, splits the word: the break
    // goes after it. Where lines end without a space (or words start with
    // one), a break between two syllables is a word's end and stays.
    struct Case {
        const char* name;
        std::vector<const char*> syllables;  // one a note, the CR on the tick of the one after it
        std::string body;
    };
    const Case cases[] = {
        {"split word", {"Ein ", "Lie", "\r", "der ", "und ", "Tan", "ze ", "\r", "mehr "},
         ": 0 2 0 Ein \n: 2 2 1 Lie\n: 4 2 2 der \n- 6\n: 6 2 3 und \n: 8 2 4 Tan\n: 10 2 5 ze \n- 12\n"
         ": 12 2 6 mehr \n"},
        {"lines ending without a space", {"Ein ", "Lie", "\r", "der ", "und ", "Tan", "ze", "\r", "mehr "},
         ": 0 2 0 Ein \n: 2 2 1 Lie\n- 4\n: 4 2 2 der \n: 6 2 3 und \n: 8 2 4 Tan\n: 10 2 5 ze\n- 12\n"
         ": 12 2 6 mehr \n"},
        {"words starting with a space", {"Ein", " Lie", "\r", "der", " und", " Tan", "ze ", "\r", "mehr"},
         ": 0 2 0 Ein\n: 2 2 1  Lie\n- 4\n: 4 2 2 der\n: 6 2 3  und\n: 8 2 4  Tan\n: 10 2 5 ze \n- 12\n"
         ": 12 2 6 mehr\n"},
    };
    for (const auto& c : cases) {
        Track t = Steps(7);
        std::uint32_t tick = 0;
        for (const char* s : c.syllables) {
            t.Lyric(tick, s);
            if (std::string(s) != "\r") tick += 240;
        }
        EXPECT_EQ(Body(Convert(Smf(0, 480, {t}))), c.body) << c.name;
    }
}

TEST(MidiSong, SyllablesFindTheirNotes) {
    Track t;
    t.Note(0, 480, 60).Note(480, 480, 62).Note(960, 480, 64);
    t.Lyric(0, "a")
        .Lyric(60, "b")        // a 32nd note after the start: this note, appended
        .Lyric(200, "c")       // in the first half of the held note: still this note
        .Lyric(300, "d")       // in its second half: the next note
        .Lyric(850, "e")       // more than a 32nd before a note, late in the one before: the next note still
        .Lyric(1000, " f g ")  // appended with its spaces
        .Lyric(1441, "h");     // no note starts after it
    const std::string text = Convert(Smf(0, 480, {t}));
    EXPECT_EQ(Body(text), ": 0 4 0 abc\n: 4 4 2 d\n: 8 4 4 e f g \n");
    const TSongLines lines = ReadSongText(U(text));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(S(lines[2].Syllable), "e f g ");

    // A syllable up to a 32nd before its note.
    Track early;
    early.Note(480, 480, 60).Lyric(420, "x");
    EXPECT_EQ(Body(Convert(Smf(0, 480, {early}))), ": 4 4 0 x\n");
}

TEST(MidiSong, LinesByPhraseWithoutLyrics) {
    // 24 quarter notes, legato, a rest after the eighth and the sixteenth:
    // the lines are the phrase finder's on the voice's notes and the file's
    // time signatures (ticks as the file has them).
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, int>> signatures;  // tick, numerator (quarter notes)
    };
    const Case cases[] = {
        {"4/4 without a time signature", {}},
        {"3/4", {{0, 3}}},
        {"4/4, then 3/4 from the second bar", {{1920, 3}}},
        {"4/4, then 2/4 in the middle of the first bar", {{960, 2}}},
    };
    for (const auto& c : cases) {
        Track conductor;
        std::vector<PhraseMeter> meters;
        for (const auto& [tick, numerator] : c.signatures) {
            conductor.TimeSignature(tick, numerator, 2);
            meters.push_back({tick, numerator, 2});
        }
        Track notes;
        PhraseFinder finder(480, meters);
        for (std::uint32_t i = 0; i < 24; ++i) {
            const std::uint32_t length = i == 7 || i == 15 ? 240 : 480;
            notes.Note(i * 480, length, 60 + static_cast<int>(i % 12));
            finder.Add(i * 480, i * 480 + length, 60 + static_cast<int>(i % 12));
        }
        std::string expected;
        for (const std::size_t at : finder.LineStarts()) expected += "- " + std::to_string(at * 4) + "\n";
        const std::string text = Convert(Smf(1, 480, {conductor, notes}));
        std::string breaks;
        for (std::size_t at = text.find("\n- "); at != std::string::npos; at = text.find("\n- ", at + 1))
            breaks += text.substr(at + 1, text.find('\n', at + 1) - at);
        EXPECT_FALSE(breaks.empty()) << c.name;
        EXPECT_EQ(breaks, expected) << c.name;
    }
}

TEST(MidiSong, TimingRoundsHalvesUp) {
    // Division 96: a sixteenth is 24 ticks. Starts and ends are rounded, not lengths.
    Track t;
    t.Note(11, 12, 60)   // start 0.46 -> 0, end 0.96 -> 1
        .Note(36, 11, 61)  // start 1.5 -> 2, end 1.96 -> 2: no length, so one beat
        .Note(84, 36, 62)  // start 3.5 -> 4, end 5 -> 5 (its length, 1.5, alone would give 2)
        .Note(200, 0, 63); // a note of no length still lasts a beat
    EXPECT_EQ(Body(Convert(Smf(0, 96, {t}))), ": 0 1 0 ~\n: 2 1 1 ~\n: 4 1 2 ~\n: 8 1 3 ~\n");
}

TEST(MidiSong, BpmFromTheFirstTempo) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {500'000, "120"}, {640'000, "93.75"}, {700'000, "85.71"}, {533'333, "112.5"},
        {652'173, "92"},  {1'000'000, "60"},  {0xFFFFFF, "3.58"}, {250'000, "240"},
    };
    for (const auto& [microseconds, bpm] : cases) {
        Track t;
        t.Tempo(0, microseconds).Note(0, 480, 60);
        const std::string text = Convert(Smf(0, 480, {t}));
        EXPECT_NE(text.find(std::string("\n#BPM:") + bpm + "\n"), std::string::npos) << microseconds << "\n" << text;
    }
    // The earliest tempo of the file, whichever track holds it; a tempo of 0 is no tempo.
    Track late;
    late.Tempo(0, 0).Tempo(480, 500'000);
    Track early;
    early.Tempo(240, 600'000).Tempo(960, 400'000).Note(0, 480, 60);
    EXPECT_NE(Convert(Smf(1, 480, {late, early})).find("\n#BPM:100\n"), std::string::npos);
}

// Track 1: an accompaniment with many notes off the syllables; track 2 (channel
// 4): the sung voice; track 3: the lyrics.
std::string TwoVoiceSong(bool withLyrics) {
    Track accompaniment;
    accompaniment.Name("Begleitung");
    for (std::uint32_t i = 0; i < 8; ++i) accompaniment.Note(120 + i * 240, 120, 48 + static_cast<int>(i));
    Track voice;
    voice.Name("Gesang").Note(0, 480, 64, 3).Note(480, 480, 67, 3).Note(960, 480, 65, 3).Note(1440, 480, 62, 3);
    Track lyrics;
    lyrics.Lyric(0, "eins ").Lyric(480, "zwei ").Lyric(960, "drei ").Lyric(1440, "vier");
    std::vector<Track> tracks{Track{}.Tempo(0, 500'000), accompaniment, voice};
    if (withLyrics) tracks.push_back(lyrics);
    return Smf(1, 480, tracks);
}

TEST(MidiSong, MelodyVoiceAndVoiceList) {
    const std::string song = TwoVoiceSong(true);
    EXPECT_EQ(Body(Convert(song)), ": 0 4 4 eins \n: 4 4 7 zwei \n: 8 4 5 drei \n: 12 4 2 vier\n");

    const MidiVoices list = ListMidiVoices(song, u"lied.mid");
    ASSERT_EQ(list.status, MidiStatus::Ok);
    ASSERT_EQ(list.voices.size(), 2u);
    EXPECT_EQ(list.melody, 2);
    const MidiVoice& first = list.voices[0];
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.track, 1);
    EXPECT_EQ(first.channel, 1);
    EXPECT_EQ(S(first.trackName), "Begleitung");
    EXPECT_EQ(first.notes, 8);
    EXPECT_EQ(first.lowestPitch, -12);
    EXPECT_EQ(first.highestPitch, -5);
    EXPECT_EQ(S(MidiVoicesText(list)),
              "Stimme\tSpur\tKanal\tNoten\tTiefste\tH\xC3\xB6" "chste\tMelodie\tSilben\tInstrument\n"
              "1\tBegleitung\t1\t8\t-12\t-5\t\t0\tAkustischer Fl\xC3\xBCgel\n"
              "2\tGesang\t4\t4\t2\t7\t*\t4\tAkustischer Fl\xC3\xBCgel\n");

    // --voice 1: the accompaniment; each syllable goes to its first note at or after it.
    EXPECT_EQ(Body(Convert(song, u"lied.mid", 1)),
              ": 1 1 -12 eins \n: 3 1 -11 ~\n: 5 1 -10 zwei \n: 7 1 -9 ~\n: 9 1 -8 drei \n: 11 1 -7 ~\n"
              ": 13 1 -6 vier\n: 15 1 -5 ~\n");
    EXPECT_EQ(Convert(song, u"lied.mid", 2), Convert(song));
    for (int voice : {3, -1}) {
        EXPECT_EQ(MidiToUltraStar(song, u"lied.mid", {voice, false}).status, MidiStatus::NoSuchVoice) << voice;
        EXPECT_FALSE(PrepareSong(song, u"lied.mid", {voice}).ok) << voice;
    }

    // Without lyrics the track named as sung, though the other has more notes;
    // no syllable column then.
    const MidiVoices unsung = ListMidiVoices(TwoVoiceSong(false), u"lied.mid");
    EXPECT_EQ(unsung.melody, 2);
    EXPECT_EQ(S(MidiVoicesText(unsung)),
              "Stimme\tSpur\tKanal\tNoten\tTiefste\tH\xC3\xB6" "chste\tMelodie\tSilben\tInstrument\n"
              "1\tBegleitung\t1\t8\t-12\t-5\t\t\tAkustischer Fl\xC3\xBCgel\n"
              "2\tGesang\t4\t4\t2\t7\t*\t\tAkustischer Fl\xC3\xBCgel\n");
}

// Each voice's (channel, program).
std::vector<std::pair<int, int>> Programs(const std::string& bytes) {
    const MidiVoices list = ListMidiVoices(bytes, u"lied.mid");
    EXPECT_EQ(list.status, MidiStatus::Ok);
    std::vector<std::pair<int, int>> programs;
    for (const MidiVoice& v : list.voices) programs.emplace_back(v.channel, v.program);
    return programs;
}

TEST(MidiSong, VoicesAreNamedByTheirFirstProgramChange) {
    // Format 0: one track, a voice per channel.
    Track one;
    one.Program(0, 48, 1).Note(0, 480, 60, 1);                        // strings
    one.Program(0, 24, 2).Program(0, 25, 2).Note(0, 480, 62, 2);      // the first of two: nylon
    one.Note(0, 480, 64, 3).Program(0, 56, 3).Note(480, 480, 65, 3);  // after its first note: piano
    one.Program(0, 40, 6).Note(0, 480, 67, 4);                        // another channel's: piano
    one.Program(960, 33, 5).Note(960, 480, 69, 5);                    // a voice starting later
    one.Program(0, 73, 9).Note(0, 480, 36, 9);                        // a drum kit: no voice
    EXPECT_EQ(Programs(Smf(0, 480, {one})), (std::vector<std::pair<int, int>>{{2, 48}, {3, 24}, {4, 0}, {5, 0}, {6, 33}}));

    // Format 1: a voice's own track first; else another track's program
    // change for its channel at or before its first note, the earliest.
    Track setup, own, later, plain, late, extra;
    setup.Name("Setup").Program(0, 19, 1).Program(120, 80, 2).Program(480, 68, 3).Program(960, 71, 4);
    own.Program(0, 73, 1).Note(480, 480, 60, 1);  // its own flute, not the setup's organ
    later.Note(480, 480, 62, 2);                   // the earlier of two elsewhere: the extra track's
    plain.Note(480, 480, 64, 3);                   // the setup's oboe, on its first note's tick
    late.Note(0, 480, 66, 4).Program(0, 72, 4);    // its own after its first note: the extra track's
    extra.Program(0, 81, 2).Program(0, 50, 4);
    EXPECT_EQ(Programs(Smf(1, 480, {setup, own, later, plain, late, extra})),
              (std::vector<std::pair<int, int>>{{2, 73}, {3, 81}, {4, 68}, {5, 50}}));
    // Without the extra track: the setup's comes after it, so a piano.
    EXPECT_EQ(Programs(Smf(1, 480, {setup, own, later, plain, late})),
              (std::vector<std::pair<int, int>>{{2, 73}, {3, 80}, {4, 68}, {5, 0}}));

    // The listing's last column names them.
    MidiVoices list;
    list.voices = {MidiVoice{1, 0, 1, u"Gitarre", 3, -5, 2, 0, 24}, MidiVoice{2, 1, 2, u"", 1, 0, 0, 0, 127}};
    list.melody = 2;
    EXPECT_EQ(S(MidiVoicesText(list)),
              "Stimme\tSpur\tKanal\tNoten\tTiefste\tH\xC3\xB6" "chste\tMelodie\tSilben\tInstrument\n"
              "1\tGitarre\t1\t3\t-5\t2\t\t\tAkustische Gitarre (Nylon)\n"
              "2\t\t2\t1\t0\t0\t*\t\tSchuss\n");
}

TEST(MidiSong, MelodyChoiceCountsOnsetsNotChordNotes) {
    // Three-note chords on every other syllable would outnumber the sung
    // notes if every chord note counted.
    Track chords;
    for (std::uint32_t tick : {0u, 480u})
        for (int key : {48, 52, 55}) chords.Note(tick, 960, key);
    Track voice = Steps(4);
    for (std::uint32_t i = 0; i < 4; ++i) voice.Lyric(i * 240, "la");
    const std::string song = Smf(1, 480, {chords, voice});
    EXPECT_EQ(ListMidiVoices(song, u"lied.mid").melody, 2);

    // Ties: the lower track, then the lower channel.
    Track a = Steps(2, 5), b = Steps(2, 2);
    Track words;
    words.Lyric(0, "x").Lyric(240, "y");
    EXPECT_EQ(ListMidiVoices(Smf(1, 480, {words, a, b}), u"lied.mid").melody, 1);
    Track both = Steps(2, 5);
    both.Note(0, 240, 70, 2).Note(240, 240, 71, 2).Lyric(0, "x").Lyric(240, "y");
    const MidiVoices tied = ListMidiVoices(Smf(0, 480, {both}), u"lied.mid");
    ASSERT_EQ(tied.voices.size(), 2u);
    EXPECT_EQ(tied.voices[0].channel, 3);
    EXPECT_EQ(tied.melody, 1);
}

TEST(MidiSong, SyllablesMatchedByAVoice) {
    // One voice (track 1) with notes at the given ticks, the syllables in
    // track 2; division 480, so a 32nd note is 60 ticks.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> starts, syllables;
        int matched;
    };
    const Case cases[] = {
        {"every syllable on a start", {0, 240, 480}, {0, 240, 480}, 3},
        {"a 32nd note either side", {60, 420}, {0, 480}, 2},
        {"further off", {61, 419}, {0, 480}, 0},
        {"a start serves one syllable", {0}, {0, 20}, 1},
        {"notes on one tick are one start", {0, 0, 0}, {0, 20}, 1},
        // The first syllable takes the earlier of two starts as near, the
        // second the later one.
        {"between two starts", {0, 100}, {50, 55}, 2},
        {"the nearest start, later ones left to later syllables", {0, 70, 140}, {50, 120}, 2},
    };
    for (const auto& c : cases) {
        Track voice, words;
        for (std::uint32_t tick : c.starts) voice.Note(tick, 30, 60);
        for (std::uint32_t tick : c.syllables) words.Lyric(tick, "la");
        const MidiVoices list = ListMidiVoices(Smf(1, 480, {voice, words}), u"lied.mid");
        ASSERT_EQ(list.voices.size(), 1u) << c.name;
        EXPECT_TRUE(list.lyrics) << c.name;
        EXPECT_EQ(list.voices[0].syllables, c.matched) << c.name;
    }
}

TEST(MidiSong, NotesWithinA32ndAreOneOnset) {
    // One voice's notes as (tick, key), the syllables' ticks, and how many of
    // them the voice matches: notes up to a 32nd note (60 ticks) after an
    // onset's first note join it, and its top note's time is matched.
    struct Note {
        std::uint32_t tick;
        int key;
    };
    struct Case {
        const char* name;
        std::vector<Note> notes;
        std::vector<std::uint32_t> syllables;
        int matched;
    };
    const Case cases[] = {
        {"a strum up to a 32nd note long is one onset", {{0, 60}, {30, 64}, {60, 67}}, {0, 60}, 1},
        {"a note after that starts the next onset", {{0, 60}, {61, 64}}, {0, 61}, 2},
        {"reach counts from the onset's first note, not the last", {{0, 60}, {40, 64}, {80, 67}}, {40, 80}, 2},
        {"matched at the top note's time, strummed up", {{0, 60}, {50, 72}}, {110}, 1},
        {"matched at the top note's time, strummed down", {{0, 72}, {50, 60}}, {110}, 0},
        {"of equal top notes the earlier", {{0, 67}, {50, 67}}, {110}, 0},
    };
    for (const auto& c : cases) {
        Track voice, words;
        for (const Note& n : c.notes) voice.Note(n.tick, 30, n.key);
        for (std::uint32_t tick : c.syllables) words.Lyric(tick, "la");
        const MidiVoices list = ListMidiVoices(Smf(1, 480, {voice, words}), u"lied.mid");
        ASSERT_EQ(list.voices.size(), 1u) << c.name;
        EXPECT_EQ(list.voices[0].notes, static_cast<int>(c.notes.size())) << c.name;
        EXPECT_EQ(list.voices[0].syllables, c.matched) << c.name;
    }
}

TEST(MidiSong, StrummedAccompanimentLosesToTheSungLine) {
    // Two bars at division 480 with no track named as sung: a guitar strums
    // six strings 10 ticks apart on every eighth (96 notes, each on its own
    // tick), a line plays quarter notes (8). Counted note by note, the guitar
    // had 96 starts outside chords to the line's 8; as 16 chords it has none.
    Track guitar, line, words;
    guitar.Name("Gitarre");
    line.Name("Floete");
    for (std::uint32_t eighth = 0; eighth < 16; ++eighth)
        guitar.Strum(eighth * 240, 230, {40, 45, 50, 55, 59, 64}, 10, 1);
    for (std::uint32_t quarter = 0; quarter < 8; ++quarter) {
        line.Note(quarter * 480, 480, 67 + static_cast<int>(quarter % 3), 2);
        words.Lyric(quarter * 480, "la");
    }
    const std::string unsung = Smf(1, 480, {guitar, line});
    const MidiVoices list = ListMidiVoices(unsung, u"lied.mid");
    ASSERT_EQ(list.voices.size(), 2u);
    EXPECT_FALSE(list.lyrics);
    EXPECT_EQ(list.voices[0].notes, 96);
    EXPECT_EQ(list.melody, 2);
    const std::string firstNotes = ": 0 4 7 ~\n: 4 4 8 ~\n";
    EXPECT_EQ(Body(Convert(unsung)).substr(0, firstNotes.size()), firstNotes);

    // With lyrics on the line's notes the line is chosen as well: the guitar's
    // strums reach every syllable, but twice as many onsets lower its balance.
    const MidiVoices sung = ListMidiVoices(Smf(1, 480, {guitar, line, words}), u"lied.mid");
    ASSERT_TRUE(sung.lyrics);
    EXPECT_EQ(sung.voices[0].syllables, 8);
    EXPECT_EQ(sung.melody, 2);
}

TEST(MidiSong, MelodyWithLyricsSingsOneNotePerSyllable) {
    // Every syllable falls on an arpeggio note and most on a chord: the solo,
    // with exactly one note per syllable, is the melody all the same.
    const std::string band = BandSong::Bytes();
    const MidiVoices list = ListMidiVoices(band, u"band.mid");
    ASSERT_EQ(list.status, MidiStatus::Ok);
    EXPECT_EQ(list.melody, 4);
    EXPECT_EQ(S(MidiVoicesText(list)),
              "Stimme\tSpur\tKanal\tNoten\tTiefste\tH\xC3\xB6" "chste\tMelodie\tSilben\tInstrument\n"
              "1\tChord\t1\t48\t-12\t-5\t\t12\tAkustischer Fl\xC3\xBCgel\n"
              "2\tArpeggio\t2\t32\t0\t4\t\t16\tAkustischer Fl\xC3\xBCgel\n"
              "3\tBass\t3\t8\t-24\t-24\t\t4\tAkustischer Fl\xC3\xBCgel\n"
              "4\tSolo\t4\t16\t7\t12\t*\t16\tAkustischer Fl\xC3\xBCgel\n");
    const std::string text = Convert(band);
    EXPECT_EQ(Body(text), BandSong::SoloBody());
    EXPECT_TRUE(NotesInOrder(text));

    // The strummed chord chosen by hand: one note per beat, the highest, and
    // no two on one beat.
    const std::string chords = Convert(band, u"band.mid", 1);
    EXPECT_TRUE(NotesInOrder(chords));
    const std::string firstBar = ": 0 4 -5 lu\n: 4 4 -5 lu\n: 8 4 -5 lu\n: 12 4 -5 lu\n";
    EXPECT_EQ(Body(chords).substr(0, firstBar.size()), firstBar);

    // A piano in sixteenths and a guitar strumming eighths (six strings 4
    // ticks apart) beside the melody, whose syllables come up to 30 ticks
    // before or after its notes.
    Track piano, guitar, melody, words;
    piano.Name("Piano");
    guitar.Name("Guitar");
    melody.Name("Melody");
    for (std::uint32_t i = 0; i < 64; ++i) piano.Note(i * 120, 120, 72 + static_cast<int>(i % 5), 0);
    for (std::uint32_t i = 0; i < 32; ++i)
        for (std::uint32_t string = 0; string < 6; ++string)
            guitar.Note(i * 240 + string * 4, 200, 40 + 5 * static_cast<int>(string), 1);
    std::string expected;
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t tick = i * 960;
        melody.Note(tick, 960, 62 + static_cast<int>(i), 2);
        words.Lyric(i % 2 ? tick + 30 : tick - std::min<std::uint32_t>(tick, 30), "na");
        expected += ": " + std::to_string(i * 8) + " 8 " + std::to_string(2 + i) + " na\n";
    }
    const std::string dense = Smf(1, 480, {piano, guitar, melody, words});
    EXPECT_EQ(ListMidiVoices(dense, u"dicht.kar").melody, 3);
    const std::string denseText = Convert(dense);
    EXPECT_EQ(Body(denseText), expected);
    EXPECT_TRUE(NotesInOrder(denseText));
}

TEST(MidiSong, MelodyWithLyricsTies) {
    Track words;
    words.Lyric(0, "a").Lyric(480, "b");
    // Equal balance, 2/3 each: one start matching one syllable (track 1), or
    // four starts matching both (track 2): more matched syllables win.
    Track one, four;
    one.Note(0, 480, 60);
    four.Note(0, 200, 62).Note(200, 280, 64).Note(480, 220, 65).Note(700, 260, 67);
    EXPECT_EQ(ListMidiVoices(Smf(1, 480, {words, one, four}), u"lied.mid").melody, 2);

    // Chords count as one start: a chord on each syllable balances better
    // than single notes with a start more.
    Track chords, singles;
    for (std::uint32_t tick : {0u, 480u})
        for (int key : {60, 64, 67}) chords.Note(tick, 480, key);
    singles.Note(0, 240, 72).Note(240, 240, 74).Note(480, 480, 76);
    EXPECT_EQ(ListMidiVoices(Smf(1, 480, {words, singles, chords}), u"lied.mid").melody, 2);
}

TEST(MidiSong, MelodyWithoutLyrics) {
    // Track 1: a piano in chords on every beat with an eighth between them,
    // 32 notes but only 8 starts outside chords; track 2: a line of 16 notes,
    // each on its own.
    const auto song = [](const std::string& firstName, const std::string& secondName) {
        Track piano, line;
        if (!firstName.empty()) piano.Name(firstName);
        if (!secondName.empty()) line.Name(secondName);
        for (std::uint32_t beat = 0; beat < 8; ++beat) {
            for (int key : {48, 52, 55}) piano.Note(beat * 480, 240, key);
            piano.Note(beat * 480 + 240, 240, 60);
        }
        for (std::uint32_t i = 0; i < 16; ++i) line.Note(i * 240, 240, 65 + static_cast<int>(i % 4), 1);
        return Smf(1, 480, {piano, line});
    };
    struct Case {
        std::string first, second;
        int melody;
    };
    // The line, whatever the names say: a name only tips a close choice.
    const Case cases[] = {
        {"Piano", "Melody", 2},
        {"Piano", "Lead Vocal", 2},
        {"KLAVIER", "Gesangsstimme", 2},
        {"Vocals", "Voice", 2},
        {"Sing along", "Flute", 2},
        {"Solo Piano", "Strings", 2},
        {"Piano", "Strings", 2},
        {"", "", 2},
    };
    for (const auto& c : cases) {
        const std::string bytes = song(c.first, c.second);
        const MidiVoices list = ListMidiVoices(bytes, u"lied.mid");
        EXPECT_FALSE(list.lyrics);
        EXPECT_EQ(list.melody, c.melody) << c.first << " / " << c.second;
        EXPECT_TRUE(NotesInOrder(Convert(bytes))) << c.first << " / " << c.second;
    }

    // Two lines in one track alike but for their keys: the higher one.
    Track both = Steps(3, 5);
    both.Note(0, 240, 70, 2).Note(240, 240, 71, 2).Note(480, 240, 72, 2);
    EXPECT_EQ(ListMidiVoices(Smf(0, 480, {both}), u"lied.mid").melody, 1);
}

TEST(MidiSong, OneNotePerSixteenthNoneOverlapping) {
    // Single voices as files have them; lines after rounding to sixteenths.
    struct Case {
        const char* name;
        Track track;
        std::string body;
    };
    const Case cases[] = {
        {"chord notes a few ticks apart: the highest",
         Track{}.On(0, 60).On(4, 64).On(8, 67).Off(480, 60).Off(480, 64).Off(480, 67).Note(480, 480, 65)
             .Lyric(0, "a").Lyric(480, "b"),
         ": 0 4 7 a\n: 4 4 5 b\n"},
        {"a grace note a tick before the main note: its syllable too",
         Track{}.Note(0, 480, 60).Note(479, 1, 62).Note(480, 480, 64).Lyric(0, "Hal").Lyric(479, "l").Lyric(480, "o"),
         ": 0 4 0 Hal\n: 4 4 4 lo\n"},
        {"a grace note from above: its pitch, the main note's length",
         Track{}.Note(0, 480, 60).Note(470, 10, 67).Note(480, 480, 64),
         ": 0 4 0 ~\n: 4 4 7 ~\n"},
        {"a slide through short notes",
         Track{}.Note(0, 240, 60).Note(240, 8, 62).Note(248, 8, 63).Note(256, 224, 64),
         ": 0 2 0 ~\n: 2 2 4 ~\n"},
        // Beats 1.5 to 3 and 3 to 4.5: rounding the first one's length would
        // make it end at beat 4.
        {"notes overlapping only after rounding", Track{}.Note(180, 180, 60).Note(360, 180, 62),
         ": 2 1 0 ~\n: 3 2 2 ~\n"},
        {"a key played again before its note-off: the earlier off does not end the later note",
         Track{}.Note(0, 500, 67).Note(480, 480, 67).Note(960, 500, 64).Note(1440, 480, 67),
         ": 0 4 7 ~\n: 4 4 7 ~\n: 8 4 4 ~\n: 12 4 7 ~\n"},
        {"a short note before the next sixteenth: one beat", Track{}.Note(0, 20, 60).Note(100, 380, 62),
         ": 0 1 0 ~\n: 1 3 2 ~\n"},
    };
    for (const auto& c : cases) {
        const std::string text = Convert(Smf(0, 480, {c.track}));
        EXPECT_EQ(Body(text), c.body) << c.name;
        EXPECT_TRUE(NotesInOrder(text)) << c.name;
    }
}

// Random files: a few tracks of random notes (chords, notes a few ticks
// apart, zero lengths, notes never ended, stray note-offs, percussion),
// lyrics and a random division. Every voice of every readable one gives
// its notes in order.
TEST(MidiSong, AnyFileGivesNotesInOrder) {
    std::mt19937 random(20261215);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const std::array<int, 6> divisions{24, 96, 120, 480, 960, 7};
    int readable = 0;
    for (int file = 0; file < 300; ++file) {
        const int division = pick(0, 3) == 0 ? pick(1, 2000) : divisions[static_cast<std::size_t>(pick(0, 5))];
        std::vector<Track> tracks(static_cast<std::size_t>(pick(1, 4)));
        for (auto& t : tracks) {
            if (pick(0, 3) == 0) t.Name(pick(0, 1) ? "Melody" : "Piano");
            std::uint32_t tick = 0;
            for (int i = pick(0, 80); i > 0; --i) {
                if (pick(0, 3) != 0) tick += static_cast<std::uint32_t>(pick(0, pick(0, 1) ? 8 : division));
                const int channel = pick(0, 9) == 0 ? 9 : pick(0, 2);
                const int key = pick(30, 90);
                switch (pick(0, 6)) {
                case 0: t.On(tick, key, channel); break;
                case 1: t.Off(tick, key, channel); break;
                case 2: t.Lyric(tick, pick(0, 4) == 0 ? "/la" : "la"); break;
                default: t.Note(tick, static_cast<std::uint32_t>(pick(0, 2 * division)), key, channel);
                }
            }
        }
        const std::string bytes = Smf(tracks.size() == 1 ? pick(0, 1) : 1, division, tracks);
        const MidiVoices list = ListMidiVoices(bytes, u"lied.mid");
        if (list.status != MidiStatus::Ok) continue;
        ++readable;
        for (int voice = 0; voice <= static_cast<int>(list.voices.size()); ++voice) {
            const MidiUltraStar song = MidiToUltraStar(bytes, u"lied.mid", {voice, false});
            ASSERT_EQ(song.status, MidiStatus::Ok) << "file " << file << ", voice " << voice;
            EXPECT_TRUE(NotesInOrder(song.text)) << "file " << file << ", voice " << voice << "\n" << song.text;
        }
    }
    EXPECT_GT(readable, 250);
}

TEST(MidiSong, TextsAreDecodedTogether) {
    struct Case {
        const char* name;
        std::string title, lyric, expectedTitle, expectedLyric;
    };
    const Case cases[] = {
        {"all UTF-8", "@TK\xC3\xB6nig", "Gr\xC3\xBC\xC3\x9F", "K\xC3\xB6nig", "Gr\xC3\xBC\xC3\x9F"},
        {"Windows-1252", "@TK\xF6nig", "Gr\xFC\xDF \x80", "K\xC3\xB6nig", "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC"},
        // One text that is not UTF-8 makes all of them Windows-1252.
        {"mixed", "@TK\xF6nig", "Gr\xC3\xBC\xC3\x9F", "K\xC3\xB6nig", "Gr\xC3\x83\xC2\xBC\xC3\x83\xC5\xB8"},
    };
    for (const auto& c : cases) {
        Track t;
        t.Text(0, c.title).Note(0, 480, 60).Lyric(0, c.lyric);
        EXPECT_EQ(Convert(Smf(0, 480, {t})), "#TITLE:" + c.expectedTitle + "\n#BPM:120\n#GAP:0\n: 0 4 0 " +
                                                 c.expectedLyric + "\nE\n")
            << c.name;
    }
    // Characters that would end a song line or the song box never reach the text.
    Track t;
    t.Name(std::string("Ti\0tel", 6) + "\xE2\x80\xA8").Note(0, 480, 60).Lyric(0, std::string("a\0b\xE2\x80\xA9", 6));
    EXPECT_EQ(Convert(Smf(0, 480, {t})), "#TITLE:Titel\n#BPM:120\n#GAP:0\n: 0 4 0 ab\nE\n");
}

TEST(MidiSong, BrokenFilesAreRefused) {
    const std::string track = Track{}.Note(0, 480, 60).Chunk();
    const std::string good = Smf(0, 480, {track});
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"header only", good.substr(0, 14)},
        {"header cut short", good.substr(0, 12)},
        {"header length beyond the file", "MThd" + Be(100, 4) + good.substr(8)},
        {"format 2", Smf(2, 480, {track})},
        {"unknown format", Smf(7, 480, {track})},
        {"SMPTE division", Smf(1, 0xE728, {track})},
        {"division 0", Smf(0, 0, {track})},
        {"track chunk longer than the file", good.substr(0, good.size() - 1)},
        {"track chunk past the end", Smf(1, 480, {track}, 2)},
        {"chunk header cut short", Smf(1, 480, {track, "MTr"})},
        {"event past the end of its chunk", Smf(0, 480, {Track::ChunkOf("MTrk", Bytes({0, 0x90, 60}))})},
        {"delta time without event", Smf(0, 480, {Track::ChunkOf("MTrk", Track{}.Note(0, 480, 60).Body(false) + Bytes({0x81}))})},
        {"delta time of five bytes", Smf(0, 480, {Track::ChunkOf("MTrk", Bytes({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}))})},
        {"meta event longer than its chunk", Smf(0, 480, {Track::ChunkOf("MTrk", Bytes({0, 0xFF, 0x05, 10, 'a'}))})},
        {"SysEx longer than its chunk", Smf(0, 480, {Track::ChunkOf("MTrk", Bytes({0, 0xF0, 5, 1, 0xF7}))})},
        {"running status without status", Smf(0, 480, {Track::ChunkOf("MTrk", Bytes({0, 60, 100}) + Track{}.Note(0, 480, 60).Body())})},
        {"system message in a track", Smf(0, 480, {Track::ChunkOf("MTrk", Bytes({0, 0xF2, 0, 0}))})},
        {"no tracks", Smf(0, 480, std::vector<std::string>{})},
        {"no notes", Smf(0, 480, {Track{}.Lyric(0, "la").Tempo(0, 500'000)})},
        {"only percussion", Smf(0, 480, {Track{}.Note(0, 480, 36, 9)})},
        {"only note-ons with velocity 0", Smf(0, 480, {Track{}.On(0, 60, 0, 0)})},
    };
    ASSERT_EQ(MidiToUltraStar(good, u"x.mid").status, MidiStatus::Ok);
    for (const auto& c : cases) {
        EXPECT_EQ(MidiToUltraStar(c.bytes, u"x.kar").status, MidiStatus::Broken) << c.name;
        EXPECT_EQ(ListMidiVoices(c.bytes, u"x.kar").status, MidiStatus::Broken) << c.name;
        const PreparedSong prepared = PrepareSong(c.bytes, u"x.kar");
        EXPECT_TRUE(prepared.converted) << c.name;
        EXPECT_FALSE(prepared.ok) << c.name;
    }
}

TEST(MidiSong, ReadsWhatTheSpecificationAllows) {
    // A longer header, an unknown chunk, bytes after the end of a track and
    // after the last track: all read.
    const std::string track = Track{}.Note(0, 480, 60).Chunk();
    const std::string header = "MThd" + Be(8, 4) + Be(1, 2) + Be(2, 2) + Be(480, 2) + Be(0, 2);
    const std::string file = header + Track::ChunkOf("XFIH", "extra") + track +
                             Track::ChunkOf("MTrk", Track{}.Note(480, 480, 62).Body() + Bytes({0, 0x90})) +
                             "trailing bytes";
    EXPECT_EQ(ListMidiVoices(file, u"lied.mid").voices.size(), 2u);
    EXPECT_EQ(Body(Convert(file)), ": 0 4 0 ~\n");
    EXPECT_EQ(Body(Convert(file, u"lied.mid", 2)), ": 4 4 2 ~\n");
}

TEST(SongSource, MidiFilesAreKnownByTheirHeader) {
    const std::string midi = Smf(0, 480, {Track{}.Note(0, 480, 60)});
    const PreparedSong misnamed = PrepareSong(midi, u"lied.txt");
    EXPECT_TRUE(misnamed.ok);
    EXPECT_TRUE(misnamed.converted);
    EXPECT_EQ(misnamed.text, "#TITLE:lied\n#BPM:120\n#GAP:0\n: 0 4 0 ~\nE\n");

    const std::string text = ": 0 1 0 a\n";
    const PreparedSong plain = PrepareSong(text, u"lied.kar");
    EXPECT_TRUE(plain.ok);
    EXPECT_FALSE(plain.converted);
    EXPECT_EQ(plain.Bytes(text), text);
}

TEST(SongSource, UltraStarTextOfAnySongFile) {
    const std::string midi = Smf(0, 480, {Track{}.Note(0, 480, 60)});
    SongText song = SongUltraStarText(midi, u"a.mid");
    EXPECT_EQ(song.status, SongTextStatus::Ok);
    EXPECT_EQ(song.text, "#TITLE:a\n#BPM:120\n#GAP:0\n: 0 4 0 ~\nE\n");
    EXPECT_EQ(SongUltraStarText(midi, u"a.mid", {}, true).text, "#TITLE:a\r\n#BPM:120\r\n#GAP:0\r\n: 0 4 0 ~\r\nE\r\n");
    EXPECT_EQ(SongUltraStarText(midi, u"a.mid", {2}).status, SongTextStatus::NoSuchVoice);
    EXPECT_EQ(SongUltraStarText(midi.substr(0, 20), u"a.mid").status, SongTextStatus::BrokenMidi);

    // A text song: decoded, line breaks made uniform, up to its first NUL.
    EXPECT_EQ(SongUltraStarText(std::string(": 1 1 1 \xE4\r- 2\r\nE\n\0rest", 22), u"a.txt").text,
              ": 1 1 1 \xC3\xA4\n- 2\nE\n");
    EXPECT_EQ(SongUltraStarText(std::string("\xFF\xFE:\0 \0\xE4\0\r\0E\0\n\0", 14), u"a.txt", {}, true).text,
              ": \xC3\xA4\r\nE\r\n");
    EXPECT_EQ(SongUltraStarText("\xEF\xBB\xBF\xE4", u"a.txt").status, SongTextStatus::InvalidUtf8);
}

}  // namespace
