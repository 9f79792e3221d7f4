// MPEG audio files through libmpg123, streamed a block at a time.
#include "media/DecoderKinds.h"

#include "base/Error.h"
#include "media/MpegFrames.h"

#include <mpg123.h>

#include <algorithm>
#include <filesystem>
#include <utility>

namespace zuvalo::decoders {
namespace {

class Mpg123Decoder final : public Decoder {
public:
    explicit Mpg123Decoder(const std::string& fileName) {
        const std::string invalid = Quoted(fileName) + " is not a valid MP3 file";
        int error = MPG123_OK;
        m_handle = mpg123_new(nullptr, &error);
        if (m_handle == nullptr) {
            throw Error("Cannot decode " + Quoted(fileName) + " (" + mpg123_plain_strerror(error) +
                        ")");
        }
        mpg123_param(m_handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_FLOAT,
                     0.0);
        mpg123_format_none(m_handle);
        const long* rates = nullptr;
        std::size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (std::size_t i = 0; i < rateCount; ++i) {
            mpg123_format(m_handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
        }
        long rate = 0;
        int encoding = 0;
        if (mpg123_open(m_handle, fileName.c_str()) != MPG123_OK ||
            mpg123_getformat(m_handle, &rate, &m_channels, &encoding) != MPG123_OK) {
            fail(invalid + " (" + mpg123_strerror(m_handle) + ")");
        }
        m_rate = static_cast<int>(rate);
        const auto [length, frames] = measure(fileName);
        if (length <= 0 || m_channels < 1 || encoding != MPG123_ENC_FLOAT_32 ||
            frames < kMinFrames || mpg123_seek(m_handle, 0, SEEK_SET) < 0) {
            fail(invalid);
        }
        m_length = static_cast<std::int64_t>(length);
    }
    ~Mpg123Decoder() override { mpg123_delete(m_handle); }
    Mpg123Decoder(const Mpg123Decoder&) = delete;
    Mpg123Decoder& operator=(const Mpg123Decoder&) = delete;

    int sampleRate() const noexcept override { return m_rate; }
    int channels() const noexcept override { return m_channels; }
    std::int64_t lengthFrames() const noexcept override { return m_length; }

    std::size_t read(float* out, std::size_t frames) noexcept override {
        const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(m_channels);
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        std::size_t filled = 0;
        const std::size_t wanted = frames * frameBytes;
        while (!m_ended && filled < wanted) {
            std::size_t got = 0;
            const int result = mpg123_read(m_handle, bytes + filled, wanted - filled, &got);
            filled += got;
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0;
                int encoding = 0;
                mpg123_getformat(m_handle, &rate, &channels, &encoding);
                m_ended = rate != m_rate || channels != m_channels;
            } else if (result != MPG123_OK) {
                m_ended = true;
            }
        }
        return filled / frameBytes;
    }

    void seek(std::int64_t frame) override {
        m_ended = mpg123_seek(m_handle, static_cast<off_t>(frame), SEEK_SET) < 0;
    }

private:
    // Fewer frames than this is no stream but a chance match of frame headers in other data.
    static constexpr off_t kMinFrames = 4;
    // Samples the layer III decoder lags behind its input; a gapless decode leaves them out.
    static constexpr long kDecoderDelay = 529;

    [[noreturn]] void fail(const std::string& message) {
        mpg123_delete(m_handle);
        m_handle = nullptr;
        throw Error(message);
    }

    // The length in samples and in MPEG frames. The encoder's tag (with the encoder's delay
    // and padding, so the length is exact) gives it at once when the file holds all the bytes
    // the tag counts; a file cut short, or a tag that does not count its bytes, is walked frame
    // by frame, and the length is what a decode yields: up to the end of its last whole frame.
    std::pair<off_t, off_t> measure(const std::string& fileName) {
        long delay = -1;
        const bool gapless =
            mpg123_getstate(m_handle, MPG123_ENC_DELAY, &delay, nullptr) == MPG123_OK && delay >= 0;
        const MpegEncoderTag tag = ReadMpegEncoderTag(fileName);
        std::error_code error;
        const auto fileBytes = static_cast<long long>(std::filesystem::file_size(fileName, error));
        if (gapless && tag.bytes > 0 && !error &&
            fileBytes - static_cast<long long>(tag.streamStart) >= tag.bytes) {
            return {mpg123_length(m_handle), mpg123_framelength(m_handle)};
        }
        long long samples = CountMpegSamples(fileName);
        const off_t frames = static_cast<off_t>(samples / 1152);
        // The decoder leaves out the tag's own frame, and with the encoder's delay known it
        // drops that and its own delay at the start and the padding at the end.
        if (tag.found) {
            samples -= tag.samplesPerFrame;
        }
        if (gapless) {
            samples = std::min<long long>(samples - delay - kDecoderDelay, mpg123_length(m_handle));
        }
        return {static_cast<off_t>(std::max(0LL, samples)), frames};
    }

    mpg123_handle* m_handle = nullptr;
    int m_rate = 0;
    int m_channels = 0;
    std::int64_t m_length = 0;
    bool m_ended = false;
};

} // namespace

std::unique_ptr<Decoder> OpenMp3(const std::string& fileName) {
    return std::make_unique<Mpg123Decoder>(fileName);
}

} // namespace zuvalo::decoders
