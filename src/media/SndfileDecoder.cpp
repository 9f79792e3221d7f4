// WAV and FLAC files through libsndfile, streamed a block at a time.
#include "media/DecoderKinds.h"

#include "base/Error.h"

#include <sndfile.h>

namespace zuvalo::decoders {
namespace {

class SndfileDecoder final : public Decoder {
public:
    SndfileDecoder(const std::string& fileName, const char* kind, bool (*acceptsType)(int)) {
        const std::string invalid = quoted(fileName) + " is not a valid " + kind + " file";
        m_file = sf_open(fileName.c_str(), SFM_READ, &m_info);
        if (m_file == nullptr) {
            throw Error(invalid + " (" + sf_strerror(nullptr) + ")");
        }
        if (!acceptsType(m_info.format & SF_FORMAT_TYPEMASK) || m_info.channels < 1 ||
            m_info.samplerate < kMinRate || m_info.samplerate > kMaxRate || m_info.frames < 0) {
            sf_close(m_file);
            throw Error(invalid);
        }
        // Decode the first block now so a damaged stream fails here, not during playback.
        if (m_info.frames > 0) {
            std::vector<float> probe(static_cast<std::size_t>(m_info.channels) * 256U);
            if (sf_readf_float(m_file, probe.data(), 256) <= 0 ||
                sf_seek(m_file, 0, SEEK_SET) != 0) {
                sf_close(m_file);
                throw Error(invalid + " (its audio data cannot be decoded)");
            }
        }
    }
    ~SndfileDecoder() override { sf_close(m_file); }
    SndfileDecoder(const SndfileDecoder&) = delete;
    SndfileDecoder& operator=(const SndfileDecoder&) = delete;

    int sampleRate() const noexcept override { return m_info.samplerate; }
    int channels() const noexcept override { return m_info.channels; }
    std::int64_t lengthFrames() const noexcept override { return m_info.frames; }

    std::size_t read(float* out, std::size_t frames) noexcept override {
        std::size_t done = 0;
        while (!m_ended && done < frames) {
            const sf_count_t got =
                sf_readf_float(m_file, out + done * static_cast<std::size_t>(m_info.channels),
                               static_cast<sf_count_t>(frames - done));
            if (got <= 0) {
                m_ended = true;
            } else {
                done += static_cast<std::size_t>(got);
            }
        }
        return done;
    }

    void seek(std::int64_t frame) override { m_ended = sf_seek(m_file, frame, SEEK_SET) < 0; }

private:
    SF_INFO m_info{};
    SNDFILE* m_file = nullptr;
    bool m_ended = false;
};

bool isWaveType(int type) {
    return type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX || type == SF_FORMAT_RF64 ||
           type == SF_FORMAT_W64;
}
bool isFlacType(int type) {
    return type == SF_FORMAT_FLAC;
}

} // namespace

std::unique_ptr<Decoder> openSndfile(const std::string& fileName, SndfileKind kind) {
    if (kind == SndfileKind::Flac) {
        return std::make_unique<SndfileDecoder>(fileName, "FLAC", isFlacType);
    }
    return std::make_unique<SndfileDecoder>(fileName, "WAV", isWaveType);
}

} // namespace zuvalo::decoders
