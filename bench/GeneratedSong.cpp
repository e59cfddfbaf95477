#include "GeneratedSong.h"

#include <random>

namespace liedtaster::bench {

std::string GeneratedSongText(int notes) {
    std::mt19937 random(4711);
    std::string text = "#TITLE:Generated\n#BPM:300\n";
    text.reserve(static_cast<std::size_t>(notes) * 18);
    int pitch = 5, beat = 0;
    for (int i = 0; i < notes; ++i) {
        pitch += static_cast<int>(random() % 9) - 4;
        if (pitch < -14) pitch = -14;
        if (pitch > 26) pitch = 26;
        text += random() % 10 == 0 ? "* " : ": ";
        text += std::to_string(beat) + " 2 " + std::to_string(pitch) + (random() % 16 == 0 ? " ~\n" : " la\n");
        beat += 3;
        if (i % 8 == 7) text += "- " + std::to_string(beat++) + "\n";
    }
    text += "E\n";
    return text;
}

}  // namespace liedtaster::bench
