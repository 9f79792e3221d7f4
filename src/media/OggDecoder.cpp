// Ogg Vorbis through libvorbisfile and Ogg Opus through libopusfile. Both read every link of a
// chained file in turn and find the length by seeking to the last page, so a file cut short
// reports the length that actually plays.
#include "media/DecoderKinds.h"

#include "base/Error.h"

#include <opusfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

namespace zuvalo::decoders {
namespace {

// Shared by both: stops at the length, and ends for good on a damaged stream until a seek.
class OggDecoderBase : public Decoder {
public:
    int sampleRate() const noexcept override { return m_rate; }
    int channels() const noexcept override { return m_channels; }
    std::int64_t lengthFrames() const noexcept override { return m_length; }

    std::size_t read(float* out, std::size_t frames) noexcept override {
        std::size_t done = 0;
        while (!m_ended && done < frames && m_position < m_length) {
            const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(
                static_cast<std::int64_t>(frames - done), m_length - m_position));
            const long got = readSome(out + done * static_cast<std::size_t>(m_channels), wanted);
            if (got < 0) {
                continue; // a hole in the stream: decoding goes on after it
            }
            if (got == 0) {
                m_ended = true;
            } else {
                done += static_cast<std::size_t>(got);
                m_position += got;
            }
        }
        return done;
    }

    void seek(std::int64_t frame) override {
        m_ended = !seekTo(frame);
        m_position = frame;
    }

protected:
    // Up to `frames` frames into `out`; 0 at the end or on a fatal error, < 0 for a hole.
    virtual long readSome(float* out, std::size_t frames) noexcept = 0;
    virtual bool seekTo(std::int64_t frame) noexcept = 0;

    // What open found. Throws Error naming the file when the stream cannot be played.
    void accept(const std::string& fileName, int rate, int channels, std::int64_t length) {
        if (rate < kMinRate || rate > kMaxRate || channels < 1 || length < 0) {
            throw Error(quoted(fileName) + " is not a valid Ogg file");
        }
        m_rate = rate;
        m_channels = channels;
        m_length = length;
        // Decode the first block now so a damaged stream fails here, not during playback.
        std::vector<float> probe(static_cast<std::size_t>(channels) * 256U);
        if (length > 0 && (read(probe.data(), 256) == 0 || !seekTo(0))) {
            throw Error(quoted(fileName) + " is not a valid Ogg file (its audio data cannot be "
                                           "decoded)");
        }
        m_position = 0;
        m_ended = false;
    }

private:
    int m_rate = 0;
    int m_channels = 0;
    std::int64_t m_length = 0;
    std::int64_t m_position = 0;
    bool m_ended = false;
};

class VorbisDecoder final : public OggDecoderBase {
public:
    explicit VorbisDecoder(const std::string& fileName) {
        if (ov_fopen(fileName.c_str(), &m_vorbis.file) != 0) {
            throw Error(quoted(fileName) + " is not a valid Ogg file");
        }
        m_vorbis.opened = true;
        const vorbis_info* first = ov_info(&m_file, 0);
        const long links = ov_streams(&m_file);
        for (long link = 1; first != nullptr && link < links; ++link) {
            const vorbis_info* info = ov_info(&m_file, static_cast<int>(link));
            if (info == nullptr || info->rate != first->rate) {
                throw Error(quoted(fileName) + " is not a valid Ogg file (its parts have "
                                               "different sample rates)");
            }
        }
        if (first == nullptr || ov_seekable(&m_file) == 0) {
            throw Error(quoted(fileName) + " is not a valid Ogg file");
        }
        accept(fileName, static_cast<int>(first->rate), first->channels, ov_pcm_total(&m_file, -1));
    }

private:
    long readSome(float* out, std::size_t frames) noexcept override {
        float** pcm = nullptr;
        int link = 0;
        const long got = ov_read_float(
            &m_file, &pcm, static_cast<int>(std::min<std::size_t>(frames, 4096)), &link);
        if (got == OV_HOLE) {
            return -1;
        }
        if (got <= 0) {
            return 0;
        }
        const vorbis_info* info = ov_info(&m_file, link);
        const int from = info != nullptr ? info->channels : 0;
        const int to = channels();
        for (long f = 0; f < got; ++f) {
            for (int c = 0; c < to; ++c) {
                const int source = c < from ? c : (from == 1 ? 0 : -1);
                out[static_cast<std::size_t>(f) * static_cast<std::size_t>(to) +
                    static_cast<std::size_t>(c)] = source < 0 ? 0.0F : pcm[source][f];
            }
        }
        return got;
    }
    bool seekTo(std::int64_t frame) noexcept override { return ov_pcm_seek(&m_file, frame) == 0; }

    // Cleared however the decoder goes, also when its constructor fails.
    struct File {
        OggVorbis_File file{};
        bool opened = false;
        File() = default;
        File(const File&) = delete;
        File& operator=(const File&) = delete;
        ~File() {
            if (opened) {
                ov_clear(&file);
            }
        }
    } m_vorbis;
    OggVorbis_File& m_file = m_vorbis.file;
};

class OpusDecoder final : public OggDecoderBase {
public:
    static constexpr int kRate = 48000; // Opus always decodes at 48 kHz

    explicit OpusDecoder(const std::string& fileName) {
        int error = 0;
        m_opus.reset(op_open_file(fileName.c_str(), &error));
        m_file = m_opus.get();
        if (m_file == nullptr || op_seekable(m_file) == 0) {
            throw Error(quoted(fileName) + " is not a valid Ogg file");
        }
        accept(fileName, kRate, 2, op_pcm_total(m_file, -1));
    }

private:
    // Every link as stereo: mono is spread to both sides, more channels are mixed down.
    long readSome(float* out, std::size_t frames) noexcept override {
        const std::size_t wanted = std::min<std::size_t>(frames, 5760);
        const int got = op_read_float_stereo(m_file, out, static_cast<int>(2 * wanted));
        if (got == OP_HOLE) {
            return -1;
        }
        return got < 0 ? 0 : got;
    }
    bool seekTo(std::int64_t frame) noexcept override { return op_pcm_seek(m_file, frame) == 0; }

    struct Free {
        void operator()(OggOpusFile* file) const { op_free(file); }
    };
    std::unique_ptr<OggOpusFile, Free> m_opus;
    OggOpusFile* m_file = nullptr;
};

// Which codec the first packet of the file's first page holds.
bool holdsOpus(const std::string& fileName) {
    std::array<char, 64> head{};
    std::ifstream file(fileName, std::ios::binary);
    file.read(head.data(), head.size());
    const auto size = static_cast<std::size_t>(file.gcount());
    if (size < 28) {
        return false;
    }
    const std::size_t packet = 27 + static_cast<unsigned char>(head[26]);
    return packet + 8 <= size && std::memcmp(head.data() + packet, "OpusHead", 8) == 0;
}

} // namespace

std::unique_ptr<Decoder> openOgg(const std::string& fileName) {
    if (holdsOpus(fileName)) {
        return std::make_unique<OpusDecoder>(fileName);
    }
    return std::make_unique<VorbisDecoder>(fileName);
}

} // namespace zuvalo::decoders
