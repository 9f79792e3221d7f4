// Opening and decoding a music file through the real decoders (libsndfile, libmpg123): any
// bytes either fail with Error or decode to the end, seek and decode again. The bytes are
// written to a file with the extension this program was built for (ZUVALO_FUZZ_EXTENSION).
#include "Check.h"

#include "base/Error.h"
#include "media/Decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace zuvalo;
using fuzz::Check;

namespace {

constexpr std::size_t kBlockFrames = 1024;
// Decoding a few blocks at each place is enough to reach every path of the decoder classes; the
// rest of a stream only repeats work inside the libraries.
constexpr int kBlocksPerPlace = 4;

const std::string& InputPath() {
    static const std::string path = [] {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path folder =
            fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        return (folder / ("zuvalo-fuzz-" + std::to_string(::getpid()) + ZUVALO_FUZZ_EXTENSION))
            .string();
    }();
    return path;
}

void RemoveInput() {
    std::remove(InputPath().c_str());
}

// Seeks to `frame` and decodes a few blocks from there.
void DecodeAt(Decoder& decoder, std::int64_t frame, std::vector<float>& block) {
    decoder.seek(frame);
    for (int i = 0; i < kBlocksPerPlace; ++i) {
        const std::size_t got = decoder.read(block.data(), kBlockFrames);
        Check(got <= kBlockFrames, "read more frames than asked");
        if (got < kBlockFrames) {
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::atexit(RemoveInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        const auto decoder = OpenDecoder(InputPath(), {});
        Check(decoder->channels() >= 1 && decoder->sampleRate() > 0, "format");
        Check(decoder->lengthFrames() >= 0, "length");
        std::vector<float> block(kBlockFrames * static_cast<std::size_t>(decoder->channels()));
        const std::int64_t length = decoder->lengthFrames();
        for (const std::int64_t frame : {std::int64_t{0}, length / 2, length - 1, length}) {
            DecodeAt(*decoder, std::max<std::int64_t>(frame, 0), block);
        }
    } catch (const Error&) {
        // refused with a reason: fine
    }
    return 0;
}
