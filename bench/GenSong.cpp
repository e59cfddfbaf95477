#include <cstdio>
#include <cstdlib>

#include "GeneratedSong.h"

int main(int argc, char** argv) {
    const int notes = argc > 1 ? std::atoi(argv[1]) : 200000;
    const auto text = liedtaster::bench::GeneratedSongText(notes);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}
