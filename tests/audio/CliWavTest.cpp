// liedtaster-cli --wav: the preview of the transposition in effect.

#include <cstdlib>

#include "CliFixture.h"
#include "SoundFont.h"
#include "WavTesting.h"

namespace {

using namespace cli_testing;
using namespace audio_testing;

class CliWav : public Cli {
protected:
    void SetUp() override {
        if (!liedtaster::audio::FindSoundFont()) GTEST_SKIP() << "no SoundFont installed";
        Cli::SetUp();
    }
};

// The real song: its last note ends at beat 1584, GAP 4007 ms, BPM 300. The
// key text on standard output is the same as without --wav.
TEST_F(CliWav, RealSongAfterOptimising) {
    const std::string song = LIEDTASTER_SONGS_DIR "/o-christmas-tree.txt";
    const auto plain = Exec({"--template", "3", "--optimise", song});
    const auto wav = (dir_ / "tree.wav").string();
    const auto run = Exec({"--template", "3", "--optimise", "--wav", wav, song});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.err, plain.err);
    const Wav read = ReadWav(wav);
    EXPECT_EQ(read.mono.size(), static_cast<std::size_t>((4.007 + 1584 * 0.05 + 1.0) * 44100 + 0.5));
    EXPECT_NEAR(Onset(read, 0), 4.007, 0.01);
}

// The optimiser moves pitch 1 onto a key of the harp; the note sounds at
// the pitch of the transposition it reports.
TEST_F(CliWav, HearsTheOptimisedTransposition) {
    const auto song = File("song.txt", "#BPM:60\n: 0 6 1 la\n");
    const auto wav = (dir_ / "out.wav").string();
    const auto run = Exec({"--template=3", "--optimise", "--wav=" + wav, song.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto at = run.err.find("Transponieren: ");
    ASSERT_NE(at, std::string::npos);
    const int transposition = std::atoi(run.err.c_str() + at + 15);
    EXPECT_NE(transposition, 0);
    const Wav read = ReadWav(wav);
    EXPECT_LT(std::abs(Cents(Fundamental(read, 1.0), MidiFrequency(61 + transposition))), 50);
}

TEST_F(CliWav, Errors) {
    const auto song = File("song.txt", "#BPM:60\n: 0 6 0 la\n");
    const auto plain = Exec({song.string()});

    // Unwritable: German message, exit 1, the key text still printed.
    auto run = Exec({"--wav", (dir_ / "missing" / "x.wav").string(), song.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, plain.out);
    EXPECT_NE(run.err.find("kann nicht geschrieben werden"), std::string::npos) << run.err;

    // A SoundFont named by the environment that is not there.
    ::setenv(liedtaster::audio::SoundFontVariable, (dir_ / "none.sf2").c_str(), 1);
    run = Exec({"--wav", (dir_ / "y.wav").string(), song.string()});
    ::unsetenv(liedtaster::audio::SoundFontVariable);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("SoundFont-Datei"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "y.wav"));

    // No BPM: nothing to place in time.
    run = Exec({"--wav", (dir_ / "z.wav").string(), File("nobpm.txt", ": 0 6 0 la\n").string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("#BPM"), std::string::npos) << run.err;

    EXPECT_EQ(Exec({song.string(), "--wav"}).exitCode, 2);
}

}  // namespace
