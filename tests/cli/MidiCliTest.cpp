// A karaoke MIDI file through the real liedtaster-cli.

#include <gtest/gtest.h>

#include <string>

#include "../core/MidiBuilder.h"
#include "CliFixture.h"

using namespace cli_testing;
using namespace midi_testing;

namespace {

TEST_F(Cli, KaraokeMidiFileGivesTheKeyText) {
    // The song of the worked example: Hel-lo / world ~ x, as text events of a .kar file.
    Track melody;
    melody.Name("Beispiel").Note(0, 240, 60).Note(240, 240, 64).Note(720, 240, 72).Note(960, 240, 59).Note(1200, 240, 61);
    Track words;
    words.Text(0, "@KMIDI KARAOKE FILE").Text(0, "Hel").Text(240, "lo ").Text(720, "/world").Text(1200, "x");
    const auto song = File("song.kar", Smf(1, 480, {melody, words}));
    auto run = Exec({song.string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "13" + std::string(46, ' ') + "Hello \n91887X" + std::string(38, ' ') + "world~x\n");
    EXPECT_EQ(run.err, "Transponieren: 0 (C-Dur)\nUnspielbare Noten: 1\nOktavenwechsel: 3\n");

    // A broken one: cut inside its last track.
    const std::string bytes = Smf(1, 480, {melody, words});
    const auto broken = File("kaputt.kar", bytes.substr(0, bytes.size() - 3));
    run = Exec({broken.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Datei " + fs::absolute(broken).string() + " ist keine g\xC3\xBCltige MIDI-Datei.\n");
}

}  // namespace
