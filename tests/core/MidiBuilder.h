#pragma once
// Builds Standard MIDI Files byte by byte for tests. Events are given at
// absolute ticks; Chunk() orders them (stably, so events on one tick keep the
// order they were added in) and writes the delta times.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace midi_testing {

inline std::string Vlq(std::uint32_t value) {
    std::string out(1, static_cast<char>(value & 0x7F));
    while (value >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return out;
}

inline std::string Be(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

inline std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

struct Track {
    std::vector<std::pair<std::uint32_t, std::string>> events;

    // Any event bytes after the delta time, e.g. data bytes only for running status.
    Track& Raw(std::uint32_t tick, std::string bytes) {
        events.emplace_back(tick, std::move(bytes));
        return *this;
    }
    Track& On(std::uint32_t tick, int key, int channel = 0, int velocity = 100) {
        return Raw(tick, Bytes({0x90 | channel, key, velocity}));
    }
    Track& Off(std::uint32_t tick, int key, int channel = 0) { return Raw(tick, Bytes({0x80 | channel, key, 64})); }
    Track& Note(std::uint32_t tick, std::uint32_t length, int key, int channel = 0) {
        return On(tick, key, channel).Off(tick + length, key, channel);
    }
    Track& Meta(std::uint32_t tick, int type, const std::string& data) {
        return Raw(tick, Bytes({0xFF, type}) + Vlq(static_cast<std::uint32_t>(data.size())) + data);
    }
    Track& Text(std::uint32_t tick, const std::string& text) { return Meta(tick, 0x01, text); }
    Track& Lyric(std::uint32_t tick, const std::string& text) { return Meta(tick, 0x05, text); }
    Track& Name(const std::string& name) { return Meta(0, 0x03, name); }
    Track& Tempo(std::uint32_t tick, std::uint32_t microsecondsPerQuarter) {
        return Meta(tick, 0x51, Be(microsecondsPerQuarter, 3));
    }
    Track& TimeSignature(std::uint32_t tick, int numerator, int denominatorPower) {
        return Meta(tick, 0x58, Bytes({numerator, denominatorPower, 24, 8}));
    }

    // The events with their delta times, without the chunk header.
    std::string Body(bool endOfTrack = true) const {
        auto sorted = events;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string out;
        std::uint32_t now = 0;
        for (const auto& [tick, bytes] : sorted) {
            out += Vlq(tick - now) + bytes;
            now = tick;
        }
        if (endOfTrack) out += Bytes({0x00, 0xFF, 0x2F, 0x00});
        return out;
    }
    std::string Chunk() const { return ChunkOf("MTrk", Body()); }

    static std::string ChunkOf(const std::string& id, const std::string& body) {
        return id + Be(static_cast<std::uint32_t>(body.size()), 4) + body;
    }
};

// Header chunk plus the given chunks; trackCount -1: as many as chunks given.
inline std::string Smf(int format, int division, const std::vector<std::string>& chunks, int trackCount = -1) {
    std::string out = Track::ChunkOf(
        "MThd", Be(static_cast<std::uint32_t>(format), 2) +
                    Be(static_cast<std::uint32_t>(trackCount < 0 ? static_cast<int>(chunks.size()) : trackCount), 2) +
                    Be(static_cast<std::uint32_t>(division), 2));
    for (const auto& c : chunks) out += c;
    return out;
}

inline std::string Smf(int format, int division, const std::vector<Track>& tracks) {
    std::vector<std::string> chunks;
    for (const auto& t : tracks) chunks.push_back(t.Chunk());
    return Smf(format, division, chunks);
}

}  // namespace midi_testing
