#include "RiffMidi.h"

#include <cstddef>
#include <cstdint>

namespace liedtaster {

namespace {

// RIFF sizes are little-endian.
std::uint32_t Le32(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

constexpr std::size_t kRiffHeader = 12;  // "RIFF", size, form type
constexpr std::size_t kChunkHeader = 8;  // id, size

}  // namespace

bool IsRiffMidi(std::string_view bytes) {
    return bytes.size() >= kRiffHeader && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "RMID";
}

std::optional<std::string_view> RiffMidiData(std::string_view bytes) {
    if (!IsRiffMidi(bytes)) return std::nullopt;
    // The chunks are walked to the end of the file, whatever the RIFF size
    // says: a wrong one does not keep a whole data chunk from being read.
    const std::size_t end = bytes.size();
    std::size_t p = kRiffHeader;
    while (p <= end && end - p >= kChunkHeader) {
        const std::string_view id = bytes.substr(p, 4);
        const std::size_t size = std::size_t{Le32(bytes, p + 4)};
        const std::size_t body = p + kChunkHeader;
        const std::size_t available = end - body;
        if (id == "data") {
            const std::string_view data = bytes.substr(body, size < available ? size : available);
            if (data.substr(0, 4) != "MThd") return std::nullopt;
            return data;
        }
        if (size >= available) break;
        // A chunk of odd size is followed by a pad byte.
        p = body + size + (size & 1);
    }
    return std::nullopt;
}

std::string_view UnwrapRiffMidi(std::string_view bytes) {
    if (!IsRiffMidi(bytes)) return bytes;
    return RiffMidiData(bytes).value_or(std::string_view());
}

}  // namespace liedtaster
