#pragma once
// The command line's preview: the conversion in effect, heard, as a WAV file.

#include <cstdint>
#include <string>
#include <string_view>

#include "Conversion.h"

// Reads the song's timing from its bytes (as the pipeline reads them) and
// writes the preview of the conversion at Transposition to outPath (UTF-8).
// Returns an empty string on success, else the German message.
std::u16string WritePreviewWav(std::string_view songBytes, const liedtaster::ConversionSettings& settings,
                               std::int8_t Transposition, const std::string& outPath);
