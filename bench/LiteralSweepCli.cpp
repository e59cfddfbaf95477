#include <cstdio>
#include <string>

#include "Conversion.h"
#include "TextFile.h"
#include "Transposition.h"

using namespace liedtaster;

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const auto file = ReadFileBytes(argv[1]);
    if (!file.ok) return 1;
    const auto decoded = DecodeSongFile(file.bytes);
    const auto song = ReadSongText(decoded.text);
    ConversionSettings settings;
    settings.Tables.Keys3x7 = Template3x7Major;
    const auto best = BestOf(SweepLiteral(song, settings));
    const auto result = ConvertLiteral(song, settings, best.transposition, true);
    const std::string out = Utf16ToUtf8(result.OutputText);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fprintf(stderr, "Transponieren: %d\n", best.transposition);
    return 0;
}
