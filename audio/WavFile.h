#pragma once
// 16-bit stereo PCM WAV files, written piece by piece.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace liedtaster::audio {

// Fills up to frames stereo frames (left, right interleaved) and returns
// how many it filled; 0 ends the data.
using FrameSource = std::function<std::size_t(std::int16_t* interleaved, std::size_t frames)>;

// Writes frameCount frames from source as a 16-bit stereo WAV file. A
// regular file is written beside the target and renamed over it only when
// complete, so a failure leaves an existing file as it was; anything else
// (a device, a pipe) is written directly. Returns an empty string on
// success, else the German message "Datei <path> kann nicht geschrieben
// werden. <reason>".
std::u16string WriteWavFile(const std::filesystem::path& path, std::uint32_t sampleRate, std::uint32_t frameCount,
                            const FrameSource& source);

// "Datei <path> kann nicht geschrieben werden. <reason>"
std::u16string FileWriteErrorMessage(std::u16string_view fullPath, std::u16string_view reason);

}  // namespace liedtaster::audio
