#pragma once
// Standard MIDI Files for the measurements: read into events with their
// full status bytes, written back, and the voices' notes as the program
// reads them (a voice: one channel other than 10 of one track chunk).

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "MelodyVoice.h"

namespace liedtaster::bench {

struct Event {
    std::uint32_t tick = 0;
    std::string bytes;  // status byte (FF type for meta events) and data
};

struct Song {
    int format = 1, division = 480;
    std::vector<std::vector<Event>> tracks;
};

inline std::uint32_t Be(std::string_view b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

inline std::string BeBytes(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

inline std::string Vlq(std::uint32_t value) {
    std::string out(1, static_cast<char>(value & 0x7F));
    while (value >>= 7) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return out;
}

inline std::optional<std::uint32_t> ReadVlq(std::string_view b, std::size_t& p, std::size_t end) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && p < end; ++i) {
        const auto byte = static_cast<std::uint8_t>(b[p++]);
        v = (v << 7) | (byte & 0x7Fu);
        if (!(byte & 0x80u)) return v;
    }
    return std::nullopt;
}

inline std::optional<Song> Parse(std::string_view b) {
    if (b.size() < 14 || b.substr(0, 4) != "MThd") return std::nullopt;
    Song song;
    const std::uint32_t headerLength = Be(b, 4, 4);
    song.format = static_cast<int>(Be(b, 8, 2));
    const int trackCount = static_cast<int>(Be(b, 10, 2));
    song.division = static_cast<int>(Be(b, 12, 2));
    if (song.format > 1 || (song.division & 0x8000) || song.division == 0) return std::nullopt;
    std::size_t p = 8 + std::size_t{headerLength};
    while (static_cast<int>(song.tracks.size()) < trackCount) {
        if (p + 8 > b.size()) return std::nullopt;
        const std::uint32_t length = Be(b, p + 4, 4);
        if (length > b.size() - p - 8) return std::nullopt;
        const bool isTrack = b.substr(p, 4) == "MTrk";
        std::size_t q = p + 8;
        const std::size_t end = q + length;
        p = end;
        if (!isTrack) continue;
        auto& events = song.tracks.emplace_back();
        std::uint32_t tick = 0;
        std::uint8_t running = 0;
        while (q < end) {
            const auto delta = ReadVlq(b, q, end);
            if (!delta || q >= end) return std::nullopt;
            tick += *delta;
            std::uint8_t status = static_cast<std::uint8_t>(b[q]);
            if (status < 0x80) {
                if (!running) return std::nullopt;
                status = running;
            } else {
                ++q;
            }
            Event e{tick, std::string(1, static_cast<char>(status))};
            if (status < 0xF0) {
                running = status;
                const std::size_t n = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
                if (end - q < n) return std::nullopt;
                e.bytes += b.substr(q, n);
                q += n;
            } else if (status == 0xFF || status == 0xF0 || status == 0xF7) {
                const std::size_t from = q;
                if (status == 0xFF) ++q;
                const auto length = ReadVlq(b, q, end);
                if (!length || *length > end - q) return std::nullopt;
                q += *length;
                e.bytes += b.substr(from, q - from);
                if (status == 0xFF && static_cast<std::uint8_t>(b[from]) == 0x2F) {
                    events.push_back(std::move(e));
                    break;
                }
            } else {
                return std::nullopt;
            }
            events.push_back(std::move(e));
        }
    }
    return song;
}

inline std::string Write(const Song& song) {
    std::string out = "MThd" + BeBytes(6, 4) + BeBytes(static_cast<std::uint32_t>(song.format), 2) +
                      BeBytes(static_cast<std::uint32_t>(song.tracks.size()), 2) +
                      BeBytes(static_cast<std::uint32_t>(song.division), 2);
    for (const auto& events : song.tracks) {
        std::string body;
        std::uint32_t now = 0;
        for (const auto& e : events) {
            body += Vlq(e.tick - now) + e.bytes;
            now = e.tick;
        }
        out += "MTrk" + BeBytes(static_cast<std::uint32_t>(body.size()), 4) + body;
    }
    return out;
}

inline bool IsText(const Event& e) {
    return e.bytes.size() >= 2 && static_cast<std::uint8_t>(e.bytes[0]) == 0xFF &&
           static_cast<std::uint8_t>(e.bytes[1]) >= 0x01 && static_cast<std::uint8_t>(e.bytes[1]) <= 0x07;
}

inline bool IsChannel(const Event& e) { return static_cast<std::uint8_t>(e.bytes[0]) < 0xF0; }
inline int ChannelOf(const Event& e) { return static_cast<std::uint8_t>(e.bytes[0]) & 0x0F; }

inline std::string TrackName(const std::vector<Event>& events) {
    for (const auto& e : events) {
        if (e.bytes.size() < 2 || static_cast<std::uint8_t>(e.bytes[0]) != 0xFF || e.bytes[1] != 0x03) continue;
        std::size_t p = 2;
        const auto length = ReadVlq(e.bytes, p, e.bytes.size());
        if (!length) return {};
        return e.bytes.substr(p, *length);
    }
    return {};
}

using VoiceKey = std::pair<int, int>;  // track, channel 0 to 15

inline std::map<VoiceKey, std::vector<VoiceNote>> VoicesOf(const Song& song) {
    std::map<VoiceKey, std::vector<VoiceNote>> voices;
    for (int track = 0; track < static_cast<int>(song.tracks.size()); ++track) {
        std::array<NotePairing, 16> pairings;
        std::uint32_t last = 0;
        for (const auto& e : song.tracks[static_cast<std::size_t>(track)]) {
            last = e.tick;
            if (!IsChannel(e) || ChannelOf(e) == 9) continue;
            const auto type = static_cast<std::uint8_t>(e.bytes[0]) & 0xF0;
            const int key = static_cast<std::uint8_t>(e.bytes[1]);
            const int velocity = e.bytes.size() > 2 ? static_cast<std::uint8_t>(e.bytes[2]) : 0;
            const VoiceKey voice{track, ChannelOf(e)};
            if (type == 0x90 && velocity > 0)
                pairings[static_cast<std::size_t>(voice.second)].On(voices[voice], e.tick, key, velocity);
            else if ((type == 0x80 || type == 0x90) && voices.count(voice))
                pairings[static_cast<std::size_t>(voice.second)].Off(voices[voice], e.tick, key);
        }
        for (int channel = 0; channel < 16; ++channel)
            if (const auto it = voices.find({track, channel}); it != voices.end())
                pairings[static_cast<std::size_t>(channel)].End(it->second, last);
    }
    return voices;
}

inline std::int64_t BarTicks(const Song& song) {
    for (const auto& events : song.tracks)
        for (const auto& e : events)
            if (e.bytes.size() >= 5 && static_cast<std::uint8_t>(e.bytes[0]) == 0xFF && e.bytes[1] == 0x58)
                return std::max<std::int64_t>(1, (std::int64_t{static_cast<std::uint8_t>(e.bytes[3])} * 4 *
                                                  song.division) >> static_cast<std::uint8_t>(e.bytes[4]));
    return 4 * std::int64_t{song.division};
}

}  // namespace liedtaster::bench
