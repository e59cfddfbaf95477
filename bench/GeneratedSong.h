#pragma once
// A reproducible song for measurements: a wandering melody over about three
// octaves, a line break every eight notes, a few tilde notes.

#include <string>

namespace liedtaster::bench {

std::string GeneratedSongText(int notes);

}  // namespace liedtaster::bench
