#pragma once
// The command line's preview: the conversion in effect, heard, as a WAV file.

#include <cstdint>
#include <string>
#include <string_view>

#include "Conversion.h"
#include "KeyChanges.h"

// Reads the song's timing from its bytes (as the pipeline reads them) and
// writes the preview of the conversion with the plan's transpositions and
// the choice for unplayable notes to outPath (UTF-8). Returns an empty
// string on success, else the German message.
std::u16string WritePreviewWav(std::string_view songBytes, const liedtaster::ConversionSettings& settings,
                               const liedtaster::SectionPlan& plan, liedtaster::UnplayableChoice choice,
                               const std::string& outPath);
