#pragma once
// Reading back rendered WAV files and measuring them: loudness of a stretch
// and the fundamental frequency of a held note.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace audio_testing {

struct Wav {
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::vector<double> mono;  // channels averaged, -1 to 1
    double Seconds() const { return rate ? static_cast<double>(mono.size()) / rate : 0; }
};

inline std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// The canonical 44-byte header our writer produces, checked field by field.
inline Wav ReadWav(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Wav wav;
    EXPECT_GE(b.size(), 44u);
    if (b.size() < 44) return wav;
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(Le(b, 4, 4), b.size() - 8);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    wav.format = static_cast<std::uint16_t>(Le(b, 20, 2));
    wav.channels = static_cast<std::uint16_t>(Le(b, 22, 2));
    wav.rate = Le(b, 24, 4);
    EXPECT_EQ(Le(b, 28, 4), wav.rate * 4);
    EXPECT_EQ(Le(b, 32, 2), 4u);
    wav.bits = static_cast<std::uint16_t>(Le(b, 34, 2));
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(Le(b, 40, 4), b.size() - 44);
    for (std::size_t at = 44; at + 4 <= b.size(); at += 4) {
        const auto l = static_cast<std::int16_t>(Le(b, at, 2));
        const auto r = static_cast<std::int16_t>(Le(b, at + 2, 2));
        wav.mono.push_back((l + r) / 65536.0);
    }
    return wav;
}

// Root mean square of [from, to) seconds.
inline double Rms(const Wav& wav, double from, double to) {
    const auto a = static_cast<std::size_t>(from * wav.rate);
    const auto z = std::min(wav.mono.size(), static_cast<std::size_t>(to * wav.rate));
    double sum = 0;
    for (std::size_t i = a; i < z; ++i) sum += wav.mono[i] * wav.mono[i];
    return z > a ? std::sqrt(sum / static_cast<double>(z - a)) : 0;
}

// Where the sound first rises above threshold, in seconds from `from`.
inline double Onset(const Wav& wav, double from, double threshold = 0.001) {
    for (auto i = static_cast<std::size_t>(from * wav.rate); i < wav.mono.size(); ++i)
        if (std::abs(wav.mono[i]) > threshold) return static_cast<double>(i) / wav.rate;
    return -1;
}

// Fundamental frequency around `at` seconds: the first clear dip of the
// normalised difference function (after de Cheveigné and Kawahara's YIN),
// refined by a parabola through its neighbours.
inline double Fundamental(const Wav& wav, double at) {
    constexpr std::size_t kWindow = 2048, kMaxLag = 1200, kMinLag = 16;
    const auto start = static_cast<std::size_t>(at * wav.rate) - (kWindow + kMaxLag) / 2;
    if (start + kWindow + kMaxLag > wav.mono.size()) return 0;
    std::vector<double> d(kMaxLag, 0.0);
    for (std::size_t lag = 1; lag < kMaxLag; ++lag)
        for (std::size_t j = 0; j < kWindow; ++j) {
            const double diff = wav.mono[start + j] - wav.mono[start + j + lag];
            d[lag] += diff * diff;
        }
    std::vector<double> n(kMaxLag, 1.0);
    double running = 0;
    for (std::size_t lag = 1; lag < kMaxLag; ++lag) {
        running += d[lag];
        n[lag] = running > 0 ? d[lag] * static_cast<double>(lag) / running : 1.0;
    }
    std::size_t best = 0;
    for (std::size_t lag = kMinLag; lag + 1 < kMaxLag; ++lag)
        if (n[lag] < 0.15) {
            while (lag + 1 < kMaxLag && n[lag + 1] < n[lag]) ++lag;
            best = lag;
            break;
        }
    if (best == 0) return 0;
    const double a = n[best - 1], b = n[best], c = n[best + 1];
    const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
    return wav.rate / (static_cast<double>(best) + shift);
}

inline double MidiFrequency(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Distance in cents; a quarter tone is 50.
inline double Cents(double frequency, double expected) { return 1200.0 * std::log2(frequency / expected); }

}  // namespace audio_testing
