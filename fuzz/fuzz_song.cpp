// A song file through everything the core does with it. The first three bytes
// choose the settings, then key box texts up to a 0x1F byte (comma separated),
// then the song file's bytes.
//
// Checked besides "no crash": the line-by-line and the byte-level reading
// agree with the whole text read through the song box, the UTF-8 pass prints
// the same text as the UTF-16 one (also from the packed song), the shipped lookup
// and every compiled sweep variant agree with the literal two-scan passes.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Conversion.h"
#include "IntegerText.h"
#include "KeyLayouts.h"
#include "SongBytes.h"
#include "TextFile.h"
#include "Transposition.h"

using namespace liedtaster;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.size() < 3) return 0;
    const int item = static_cast<std::uint8_t>(input[0]) % TemplateItemCount;
    const auto transposition = static_cast<std::int8_t>(input[1]);
    const auto options = static_cast<std::uint8_t>(input[2]);
    input.remove_prefix(3);

    ConversionSettings settings;
    settings.TemplateItem = item;
    settings.Layout = *LayoutOfItem(item);
    settings.OctaveSwitch = options & 1;
    settings.Lyrics = options & 2;
    settings.Tildes = options & 4;

    std::array<std::u16string, KeyBoxCount> boxes = KeyBoxesAfterChoosing(item);
    if (const auto end = input.find('\x1F'); end != std::string_view::npos) {
        const std::u16string keys = Utf8ToUtf16(input.substr(0, end));
        input.remove_prefix(end + 1);
        const auto shape = ShapeOf(settings.Layout);
        std::size_t start = 0;
        for (int k = 0; k < shape.keyCount() && start <= keys.size(); ++k) {
            auto comma = keys.find(u',', start);
            if (comma == std::u16string::npos) comma = keys.size();
            boxes[shape.firstBox - 1 + k] = keys.substr(start, comma - start);
            start = comma + 1;
        }
    }
    settings.Tables = ReadKeyBoxes(boxes);

    const DecodedText decoded = DecodeSongFile(input);
    const auto encoding = DetectSongFileEncoding(input);
    Check(decoded.ok == encoding.ok);
    if (!decoded.ok) return 0;

    const std::u16string_view boxText = UpToFirstNul(decoded.text);
    const auto lines = SongBoxLines(boxText);
    std::size_t streamed = 0;
    ForEachSongFileLine(input, encoding, [&](std::u16string_view line) {
        Check(streamed < lines.size() && lines[streamed] == line);
        ++streamed;
    });
    Check(streamed == lines.size());

    const TSongLines song = ReadSongLines(lines);
    // The byte-level reader gives the same records.
    const TSongLines fromBytes = ReadSongBytes(input, encoding);
    Check(fromBytes.size() == song.size());
    for (std::size_t i = 0; i < song.size(); ++i)
        Check(fromBytes[i].Pitch == song[i].Pitch && fromBytes[i].Syllable == song[i].Syllable);
    const auto shown = Convert(song, settings, transposition, true);
    const auto literal = ConvertLiteral(song, settings, transposition, true);
    Check(shown.OutputText == literal.OutputText);
    Check(shown.UnplayableCount == literal.UnplayableCount);
    Check(shown.OctaveChangeCount == literal.OctaveChangeCount);
    (void)Utf16ToUtf8(shown.OutputText);
    (void)KeyLabel(transposition, item);

    ConversionPass pass(settings, transposition, true);
    AddSongBytes(pass, input, encoding, settings, true);
    Check(pass.Finish().OutputText == shown.OutputText);

    // The UTF-8 pass the command line prints with: the same lines as UTF-8.
    for (const bool crlf : {false, true}) {
        Utf8ConversionPass utf8Pass(settings, transposition, crlf);
        std::string printed;
        AddSongBytes(utf8Pass, input, encoding, settings, options >> 3, [&](std::string& out) {
            Check(out.size() >= static_cast<std::size_t>(options >> 3));
            printed += out;
            out.clear();
        });
        const auto counts = utf8Pass.Finish();
        printed += utf8Pass.Output();
        std::string expected = Utf16ToUtf8(shown.OutputText);
        if (!crlf) {
            std::string lines;
            for (std::size_t at = 0; at < expected.size(); ++at)
                if (!(expected[at] == '\r' && at + 1 < expected.size() && expected[at + 1] == '\n')) lines += expected[at];
            expected = lines + "\n";
        }
        Check(printed == expected);
        Check(counts.UnplayableCount == shown.UnplayableCount && counts.OctaveChangeCount == shown.OctaveChangeCount);
        // Read once and packed, as the command line does with --optimise.
        const PackedSong packed(input, encoding, settings);
        Utf8ConversionPass packedPass(settings, transposition, crlf);
        std::string fromPacked;
        packed.AddTo(packedPass, settings, options >> 3, [&](std::string& out) {
            fromPacked += out;
            out.clear();
        });
        const auto packedCounts = packedPass.Finish();
        fromPacked += packedPass.Output();
        Check(fromPacked == expected);
        Check(packedCounts.UnplayableCount == shown.UnplayableCount &&
              packedCounts.OctaveChangeCount == shown.OctaveChangeCount);
        Check(packed.LookedUpPitches() == LookedUpPitches(input, encoding, settings));
    }

    const SweepCounts counts = Sweep(song, settings);
    // Every compiled lane loop this processor runs agrees.
    const auto pitches = LookedUpPitches(input, encoding, settings);
    for (const auto variant : SweepVariantsHere()) Check(SweepPitchesWith(variant, pitches, settings) == counts);
    Check(counts[transposition + 128] == (PassCounts{shown.UnplayableCount, shown.OctaveChangeCount}));
    // A few more lanes against literal passes (all 256 would slow fuzzing down).
    for (int t : {transposition + 1, -128, 127}) {
        const auto pass = ConvertLiteral(song, settings, static_cast<std::int8_t>(t), false);
        Check(counts[static_cast<std::uint8_t>(t + 128)] == (PassCounts{pass.UnplayableCount, pass.OctaveChangeCount}));
    }
    (void)BestOf(counts);
    return 0;
}
