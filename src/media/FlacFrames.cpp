#include "media/FlacFrames.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <string_view>
#include <vector>

namespace zuvalo {
namespace {

// What the frames are checked against, from the STREAMINFO block.
struct StreamInfo {
    int minBlock = 0;
    int maxBlock = 0;
    int maxFrameBytes = 0;
    int rate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::uint64_t totalSamples = 0; // 0: not known
};

unsigned Byte(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

bool ReadStreamInfo(std::ifstream& file, StreamInfo& info) {
    std::array<char, 8 + 34> head{};
    file.read(head.data(), head.size());
    const std::string_view bytes(head.data(), static_cast<std::size_t>(file.gcount()));
    // "fLaC", then the first metadata block, which is always STREAMINFO (type 0, 34 bytes).
    if (bytes.size() < head.size() || bytes.substr(0, 4) != "fLaC" ||
        (Byte(bytes, 4) & 0x7FU) != 0) {
        return false;
    }
    const auto field = [&](std::size_t at, std::size_t count) {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            value = (value << 8) | Byte(bytes, at + i);
        }
        return value;
    };
    info.minBlock = static_cast<int>(field(8, 2));
    info.maxBlock = static_cast<int>(field(10, 2));
    info.maxFrameBytes = static_cast<int>(field(15, 3));
    const std::uint64_t packed = field(18, 8); // rate 20, channels 3, bits 5, samples 36
    info.rate = static_cast<int>(packed >> 44);
    info.channels = static_cast<int>((packed >> 41) & 7U) + 1;
    info.bitsPerSample = static_cast<int>((packed >> 36) & 31U) + 1;
    info.totalSamples = packed & 0xFFFFFFFFFULL;
    return info.rate > 0;
}

// The checksums of FLAC frames: CRC-8 (polynomial 0x07) of a header, CRC-16 (0x8005) of a
// whole frame, both starting from 0.
unsigned Crc(std::string_view bytes, unsigned bits, unsigned polynomial) {
    const unsigned top = 1U << (bits - 1);
    const unsigned mask = (1U << bits) - 1;
    unsigned crc = 0;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned>(static_cast<unsigned char>(c)) << (bits - 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = ((crc << 1) ^ ((crc & top) != 0 ? polynomial : 0U)) & mask;
        }
    }
    return crc;
}

// A frame header: the frame's first sample and its samples (per channel).
struct FrameHeader {
    std::int64_t start = -1; // -1: no frame header
    std::int64_t samples = 0;
};

// The frame header that starts `bytes`, if it is one.
FrameHeader ReadFrameHeader(std::string_view bytes, const StreamInfo& info) {
    if (bytes.size() < 6 || Byte(bytes, 0) != 0xFF || (Byte(bytes, 1) & 0xFEU) != 0xF8) {
        return {};
    }
    const bool variable = (Byte(bytes, 1) & 1U) != 0;
    const unsigned blockCode = Byte(bytes, 2) >> 4;
    const unsigned rateCode = Byte(bytes, 2) & 15U;
    const unsigned channelCode = Byte(bytes, 3) >> 4;
    const unsigned sizeCode = (Byte(bytes, 3) >> 1) & 7U;
    if (blockCode == 0 || rateCode == 15 || channelCode > 10 || sizeCode == 3 ||
        (Byte(bytes, 3) & 1U) != 0) {
        return {};
    }
    const int channels = channelCode < 8 ? static_cast<int>(channelCode) + 1 : 2;
    constexpr std::array<int, 8> kSizes{0, 8, 12, 0, 16, 20, 24, 32};
    if (channels != info.channels || (sizeCode != 0 && kSizes[sizeCode] != info.bitsPerSample)) {
        return {};
    }
    // The frame or sample number, UTF-8 coded in 1 to 7 bytes.
    std::size_t at = 4;
    const unsigned lead = Byte(bytes, at);
    int more = 0;
    while (more < 8 && (lead & (0x80U >> more)) != 0) {
        ++more;
    }
    if (more == 1 || more == 8) {
        return {};
    }
    more = more == 0 ? 0 : more - 1;
    std::uint64_t number = lead & (0x7FU >> (more == 0 ? 0 : more + 1));
    if (at + 1 + static_cast<std::size_t>(more) > bytes.size()) {
        return {};
    }
    for (int i = 0; i < more; ++i) {
        const unsigned next = Byte(bytes, ++at);
        if ((next & 0xC0U) != 0x80U) {
            return {};
        }
        number = (number << 6) | (next & 0x3FU);
    }
    ++at;
    // The block size and the rate, some of them in bytes of their own.
    const auto extra = [&](std::size_t count) -> std::int64_t {
        if (at + count > bytes.size()) {
            return -1;
        }
        std::int64_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            value = (value << 8) | Byte(bytes, at++);
        }
        return value;
    };
    std::int64_t block = 0;
    if (blockCode == 1) {
        block = 192;
    } else if (blockCode <= 5) {
        block = 576LL << (blockCode - 2);
    } else if (blockCode <= 7) {
        block = extra(blockCode == 6 ? 1 : 2) + 1;
    } else {
        block = 256LL << (blockCode - 8);
    }
    constexpr std::array<int, 12> kRates{0,     88200, 176400, 192000, 8000,  16000,
                                         22050, 24000, 32000,  44100,  48000, 96000};
    std::int64_t rate = info.rate;
    if (rateCode >= 1 && rateCode <= 11) {
        rate = kRates[rateCode];
    } else if (rateCode == 12) {
        rate = extra(1) * 1000;
    } else if (rateCode >= 13) {
        rate = extra(2) * (rateCode == 14 ? 10 : 1);
    }
    if (block <= 0 || rate != info.rate || at >= bytes.size() ||
        Crc(bytes.substr(0, at), 8, 0x07U) != Byte(bytes, at)) {
        return {};
    }
    const std::int64_t fixedBlock = info.minBlock == info.maxBlock ? info.minBlock : block;
    const auto start = variable ? static_cast<std::int64_t>(number)
                                : static_cast<std::int64_t>(number) * fixedBlock;
    if (info.totalSamples != 0 && start >= static_cast<std::int64_t>(info.totalSamples)) {
        return {};
    }
    return {start, block};
}

} // namespace

std::int64_t FlacDecodableSamples(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    StreamInfo info;
    if (!file || !ReadStreamInfo(file, info)) {
        return -1;
    }
    file.seekg(0, std::ios::end);
    const std::int64_t size = file.tellg();
    // Two of the largest frames, at least a megabyte.
    const std::int64_t tail =
        std::min<std::int64_t>(size, std::max<std::int64_t>(1 << 20, 2LL * info.maxFrameBytes));
    std::vector<char> buffer(static_cast<std::size_t>(tail));
    file.seekg(size - tail);
    file.read(buffer.data(), tail);
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(file.gcount()));
    for (std::size_t at = bytes.size(); at-- > 0;) {
        if (Byte(bytes, at) != 0xFF) {
            continue;
        }
        const FrameHeader last = ReadFrameHeader(bytes.substr(at, 16), info);
        if (last.start < 0) {
            continue;
        }
        // The last frame is whole when its checksum (its last two bytes) holds at the end of
        // the file, or before an ID3v1 tag there; else the decoder drops it.
        const std::string_view frame = bytes.substr(at);
        const auto wholeTo = [&](std::size_t end) {
            return end >= 2 && end <= frame.size() &&
                   Crc(frame.substr(0, end - 2), 16, 0x8005U) ==
                       ((Byte(frame, end - 2) << 8) | Byte(frame, end - 1));
        };
        const bool tagged = frame.size() > 128 && frame.substr(frame.size() - 128, 3) == "TAG";
        const bool whole = wholeTo(frame.size()) || (tagged && wholeTo(frame.size() - 128));
        return last.start + (whole ? last.samples : 0);
    }
    return -1;
}

} // namespace zuvalo
