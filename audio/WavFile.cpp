#include "WavFile.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>
#include <vector>

#include "TextFile.h"

namespace liedtaster::audio {

namespace {

constexpr std::uint32_t kChannels = 2;
constexpr std::uint32_t kBytesPerFrame = kChannels * 2;

void Put16(std::vector<unsigned char>& out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}
void Put32(std::vector<unsigned char>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
void PutTag(std::vector<unsigned char>& out, const char* tag) {
    // Byte by byte: GCC 12 takes a range insert into the empty header for an
    // overflow (-Wstringop-overflow, a false positive).
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(tag[i]));
}

std::vector<unsigned char> Header(std::uint32_t sampleRate, std::uint32_t dataBytes) {
    std::vector<unsigned char> h;
    h.reserve(44);
    PutTag(h, "RIFF");
    Put32(h, 36 + dataBytes);
    PutTag(h, "WAVE");
    PutTag(h, "fmt ");
    Put32(h, 16);
    Put16(h, 1);  // PCM
    Put16(h, kChannels);
    Put32(h, sampleRate);
    Put32(h, sampleRate * kBytesPerFrame);
    Put16(h, kBytesPerFrame);
    Put16(h, 16);
    PutTag(h, "data");
    Put32(h, dataBytes);
    return h;
}

// Samples are stored little-endian whatever the machine.
void ToLittleEndian(std::vector<std::int16_t>& samples, std::size_t count) {
    if constexpr (std::endian::native == std::endian::big)
        for (std::size_t i = 0; i < count; ++i) {
            const auto u = static_cast<std::uint16_t>(samples[i]);
            samples[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>((u >> 8) | (u << 8)));
        }
}

// Returns 0 or the errno of the first failure.
int WriteAll(std::FILE* file, std::uint32_t sampleRate, std::uint32_t frameCount, const FrameSource& source) {
    const std::uint32_t dataBytes = frameCount * kBytesPerFrame;
    const auto header = Header(sampleRate, dataBytes);
    errno = 0;
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return errno ? errno : EIO;
    constexpr std::size_t kChunk = 4096;
    std::vector<std::int16_t> buffer(kChunk * kChannels);
    std::uint32_t written = 0;
    while (written < frameCount) {
        const std::size_t want = std::min<std::size_t>(kChunk, frameCount - written);
        std::size_t got = source(buffer.data(), want);
        if (got == 0) {  // a source that ends early is padded with silence
            std::fill(buffer.begin(), buffer.end(), std::int16_t{0});
            got = want;
        }
        ToLittleEndian(buffer, got * kChannels);
        if (std::fwrite(buffer.data(), kBytesPerFrame, got, file) != got) return errno ? errno : EIO;
        written += static_cast<std::uint32_t>(got);
    }
    if (std::fflush(file) != 0) return errno ? errno : EIO;
    return 0;
}

std::FILE* OpenFile(const std::filesystem::path& path, const wchar_t* wideMode, const char* mode) {
#ifdef _WIN32
    (void)mode;
    return _wfopen(path.c_str(), wideMode);
#else
    (void)wideMode;
    return std::fopen(path.c_str(), mode);
#endif
}

}  // namespace

std::u16string FileWriteErrorMessage(std::u16string_view fullPath, std::u16string_view reason) {
    return u"Datei " + std::u16string(fullPath) + u" kann nicht geschrieben werden. " + std::u16string(reason);
}

std::u16string WriteWavFile(const std::filesystem::path& path, std::uint32_t sampleRate, std::uint32_t frameCount,
                            const FrameSource& source) {
    const auto fail = [&](int error) { return FileWriteErrorMessage(FullPathText(path), SystemErrorReason(error)); };
    if (std::uint64_t{frameCount} * kBytesPerFrame + 36 > UINT32_MAX) return fail(EFBIG);

    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    const bool direct = std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
    if (std::filesystem::is_directory(status)) return fail(EISDIR);

    std::filesystem::path target = path;
    std::FILE* file = nullptr;
    if (direct) {
        errno = 0;
        file = OpenFile(path, L"wb", "wb");
        if (!file) return fail(errno ? errno : EACCES);
    } else {
        // A fresh name beside the target, created exclusively so nothing
        // already there is followed or overwritten.
        std::random_device random;
        for (int attempt = 0; attempt < 16 && !file; ++attempt) {
            target = path;
            target += ".tmp" + std::to_string(random() % 1000000);
            errno = 0;
            file = OpenFile(target, L"wbx", "wbx");
            if (!file && errno != EEXIST) return fail(errno ? errno : EACCES);
        }
        if (!file) return fail(EEXIST);
    }

    int error = WriteAll(file, sampleRate, frameCount, source);
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) error = errno ? errno : EIO;
    if (!direct) {
        if (error == 0) {
            std::filesystem::rename(target, path, ec);
            if (ec) error = ec.value();
        }
        if (error != 0) std::filesystem::remove(target, ec);
    }
    return error == 0 ? std::u16string() : fail(error);
}

}  // namespace liedtaster::audio
