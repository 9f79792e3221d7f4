#include "media/MpegFrames.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <vector>

namespace zuvalo {
namespace {

// Bit rates in kbit/s by bit-rate index; index 0 (free format) and 15 are not taken.
constexpr std::array<std::array<int, 16>, 5> kBitrates{{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}, // v1 layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},    // v1 layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},     // v1 layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},    // v2 layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},         // v2 II and III
}};

// Sample rates by version (2.5, reserved, 2, 1) and rate index.
constexpr std::array<std::array<int, 3>, 4> kRates{{
    {11025, 12000, 8000},
    {0, 0, 0},
    {22050, 24000, 16000},
    {44100, 48000, 32000},
}};

} // namespace

std::size_t MpegFrameLength(std::string_view bytes, unsigned& format) {
    if (bytes.size() < 4) {
        return 0;
    }
    const std::uint32_t header = (std::uint32_t{static_cast<unsigned char>(bytes[0])} << 24) |
                                 (std::uint32_t{static_cast<unsigned char>(bytes[1])} << 16) |
                                 (std::uint32_t{static_cast<unsigned char>(bytes[2])} << 8) |
                                 std::uint32_t{static_cast<unsigned char>(bytes[3])};
    const unsigned version = (header >> 19) & 3U; // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const unsigned layer = (header >> 17) & 3U;   // 1: III, 2: II, 3: I, 0: reserved
    const unsigned bitrateIndex = (header >> 12) & 15U;
    const unsigned rateIndex = (header >> 10) & 3U;
    const unsigned padding = (header >> 9) & 1U;
    if ((header >> 21) != 0x7FFU || version == 1 || layer == 0 || rateIndex == 3) {
        return 0;
    }
    const bool v1 = version == 3;
    const std::size_t table = v1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const int kbps = kBitrates[table][bitrateIndex];
    const int rate = kRates[version][rateIndex];
    if (kbps == 0) {
        return 0;
    }
    format = header & 0xFFFE0C00U; // sync, version, layer, rate
    const int bitsPerSecond = kbps * 1000;
    if (layer == 3) { // layer I: slots of 4 bytes
        return static_cast<std::size_t>((12 * bitsPerSecond / rate + static_cast<int>(padding)) *
                                        4);
    }
    const int perFrame = (layer == 1 && !v1) ? 72 : 144; // layer III of versions 2 and 2.5
    return static_cast<std::size_t>(perFrame * bitsPerSecond / rate + static_cast<int>(padding));
}

bool StartsWithMpegFrames(std::string_view bytes, int frames) {
    std::size_t at = 0;
    unsigned first = 0;
    for (int i = 0; i < frames; ++i) {
        unsigned format = 0;
        const std::size_t length =
            MpegFrameLength(bytes.substr(std::min(at, bytes.size())), format);
        if (length < 4 || (i > 0 && format != first)) {
            return false;
        }
        first = format;
        at += length;
    }
    return true;
}

int MpegSamplesPerFrame(unsigned format) {
    const unsigned version = (format >> 19) & 3U;
    const unsigned layer = (format >> 17) & 3U;
    if (layer == 3) {
        return 384; // layer I
    }
    if (layer == 1 && version != 3) {
        return 576; // layer III of versions 2 and 2.5
    }
    return 1152;
}

std::size_t Id3v2TagBytes(std::string_view head) {
    if (head.size() < 10 || head.substr(0, 3) != "ID3") {
        return 0;
    }
    // Its size: four bytes of seven bits each, after the ten-byte header (and a footer).
    std::size_t size = 0;
    for (std::size_t i = 6; i < 10; ++i) {
        size = (size << 7) | (static_cast<unsigned char>(head[i]) & 0x7FU);
    }
    return 10 + size + ((static_cast<unsigned char>(head[5]) & 0x10U) != 0 ? 10 : 0);
}

MpegEncoderTag ReadMpegEncoderTag(const std::string& fileName) {
    MpegEncoderTag tag;
    std::ifstream file(fileName, std::ios::binary);
    std::array<char, 10> id3{};
    file.read(id3.data(), id3.size());
    const std::size_t start = Id3v2TagBytes({id3.data(), static_cast<std::size_t>(file.gcount())});
    // The tag sits after the frame header and its side information (17 or 32 bytes in version
    // 1, 9 or 17 in versions 2 and 2.5, by mono or not).
    std::array<char, 4 + 32 + 16> frame{};
    file.clear();
    file.seekg(static_cast<std::streamoff>(start));
    file.read(frame.data(), frame.size());
    const std::string_view bytes(frame.data(), static_cast<std::size_t>(file.gcount()));
    unsigned format = 0;
    if (bytes.size() < frame.size() || MpegFrameLength(bytes, format) == 0) {
        return tag;
    }
    const bool v1 = ((format >> 19) & 3U) == 3;
    const bool mono = ((static_cast<unsigned char>(bytes[3]) >> 6) & 3U) == 3;
    const std::size_t at = 4 + (v1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    const std::string_view id = bytes.substr(at, 4);
    if (id != "Xing" && id != "Info") {
        return tag;
    }
    const auto word = [&](std::size_t offset) {
        long long value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
        }
        return value;
    };
    const long long flags = word(at + 4);
    std::size_t next = at + 8;
    tag.found = true;
    tag.streamStart = start;
    tag.samplesPerFrame = MpegSamplesPerFrame(format);
    if ((flags & 1) != 0) {
        tag.frames = word(next);
        next += 4;
    }
    if ((flags & 2) != 0) {
        tag.bytes = word(next);
    }
    return tag;
}

long long CountMpegSamples(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    if (!file) {
        return 0;
    }
    // Read a megabyte at a time, or the whole file when it is smaller.
    file.seekg(0, std::ios::end);
    const auto fileSize = static_cast<std::size_t>(std::max<std::streamoff>(0, file.tellg()));
    file.seekg(0);
    const std::size_t block = std::clamp<std::size_t>(fileSize, 16, 1 << 20);
    std::vector<char> buffer;
    std::size_t begin = 0; // where `buffer` starts in the file
    bool atEnd = false;
    // Makes [at, at + wanted) available in the buffer when the file holds it.
    const auto window = [&](std::size_t at, std::size_t wanted) -> std::string_view {
        if (at < begin) {
            return {};
        }
        while (!atEnd && at + wanted > begin + buffer.size()) {
            const std::size_t end = begin + buffer.size(); // where the file stands
            if (at >= end) {
                // Past all that is read (a large tag skipped): nothing is kept.
                buffer.clear();
                if (at > end) {
                    file.seekg(static_cast<std::streamoff>(at));
                }
            } else {
                buffer.erase(buffer.begin(), buffer.end() - static_cast<std::ptrdiff_t>(end - at));
            }
            begin = at;
            const std::size_t old = buffer.size();
            buffer.resize(old + block);
            file.read(buffer.data() + old, static_cast<std::streamsize>(block));
            buffer.resize(old + static_cast<std::size_t>(file.gcount()));
            atEnd = file.gcount() == 0 || !file;
        }
        const std::size_t offset = at - begin;
        if (offset >= buffer.size()) {
            return {};
        }
        return {buffer.data() + offset, std::min(wanted, buffer.size() - offset)};
    };

    std::size_t at = Id3v2TagBytes(window(0, 10));
    constexpr std::size_t kLargestFrame = 2881;
    constexpr std::size_t kJunkLimit = 64 * 1024;
    long long samples = 0;
    unsigned stream = 0; // the format of the stream found
    std::size_t junk = 0;
    for (;;) {
        const std::string_view bytes = window(at, 4 * kLargestFrame);
        if (bytes.size() < 4) {
            return samples;
        }
        unsigned format = 0;
        const std::size_t length = MpegFrameLength(bytes, format);
        // A frame counts when it is followed by another of the same format, ends the file, or
        // has the format of the stream found so far.
        unsigned next = 0;
        const bool last = length == bytes.size();
        if (length >= 4 && length <= bytes.size() &&
            (last || (samples > 0 && format == stream) ||
             (MpegFrameLength(bytes.substr(length), next) != 0 && next == format))) {
            stream = format;
            samples += MpegSamplesPerFrame(format);
            at += length;
            junk = 0;
        } else if (samples > 0 && (bytes.substr(0, 3) == "TAG" || bytes.substr(0, 4) == "APET")) {
            return samples; // trailing tags
        } else if (++junk > kJunkLimit) {
            return samples;
        } else {
            ++at; // junk: look for the stream again from the next byte
        }
    }
}

} // namespace zuvalo
