// WAV and FLAC files through libsndfile, streamed a block at a time.
#include "media/DecoderKinds.h"

#include "base/Error.h"
#include "media/FlacFrames.h"

#include <sndfile.h>

#include <algorithm>

namespace zuvalo::decoders {
namespace {

// Keeps m_position in step with the libsndfile handle, so read() can stop at m_length, which may
// be shorter than the frame count in m_info. Not copyable, since the destructor closes the one
// handle the object owns.
class SndfileDecoder final : public Decoder {
public:
    // Throws Error when the file cannot be used. The destructor does not run for a constructor
    // that throws, so the checks below close the handle themselves before throwing.
    SndfileDecoder(const std::string& fileName, const char* kind, bool (*acceptsType)(int))
        : m_fileName(fileName) {
        const std::string invalid = Quoted(fileName) + " is not a valid " + kind + " file";
        m_file = sf_open(fileName.c_str(), SFM_READ, &m_info);
        if (m_file == nullptr) {
            throw Error(invalid + " (" + sf_strerror(nullptr) + ")");
        }
        // The mask strips the sample encoding, leaving the container type for the caller's
        // predicate. A count of zero frames passes and gives an empty track.
        if (!acceptsType(m_info.format & SF_FORMAT_TYPEMASK) || m_info.channels < 1 ||
            m_info.samplerate < kMinRate || m_info.samplerate > kMaxRate || m_info.frames < 0) {
            sf_close(m_file);
            throw Error(invalid);
        }
        m_length = m_info.frames;
        // Decode the first block now so a damaged stream fails here, not during playback.
        if (m_info.frames > 0) {
            std::vector<float> probe(static_cast<std::size_t>(m_info.channels) * 256U);
            // The seek back to 0 matters: m_position starts at 0, and without it the first read()
            // would begin 256 frames in.
            if (sf_readf_float(m_file, probe.data(), 256) <= 0 ||
                sf_seek(m_file, 0, SEEK_SET) != 0) {
                sf_close(m_file);
                throw Error(invalid + " (its audio data cannot be decoded)");
            }
        }
        if ((m_info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && m_length > 0) {
            m_length = decodableLength();
        }
    }
    ~SndfileDecoder() override { sf_close(m_file); }
    SndfileDecoder(const SndfileDecoder&) = delete;
    SndfileDecoder& operator=(const SndfileDecoder&) = delete;

    int sampleRate() const noexcept override { return m_info.samplerate; }
    int channels() const noexcept override { return m_info.channels; }
    std::int64_t lengthFrames() const noexcept override { return m_length; }

    // Asks again after a short read, until the request is filled, m_length is reached or
    // libsndfile gives nothing. With m_length 1000 and m_position 900, a request for 256 asks for
    // 100 and returns 100. Once m_ended is set, further calls return 0 until a seek succeeds.
    std::size_t read(float* out, std::size_t frames) noexcept override {
        std::size_t done = 0;
        while (!m_ended && done < frames && m_position < m_length) {
            const sf_count_t got =
                sf_readf_float(m_file, out + done * static_cast<std::size_t>(m_info.channels),
                               std::min<sf_count_t>(static_cast<sf_count_t>(frames - done),
                                                    m_length - m_position));
            if (got <= 0) {
                m_ended = true;
            } else {
                done += static_cast<std::size_t>(got);
                m_position += got;
            }
        }
        return done;
    }

    // A failed seek does not throw: it sets m_ended, so read() returns 0. A later successful seek
    // clears it.
    void seek(std::int64_t frame) override {
        m_ended = sf_seek(m_file, frame, SEEK_SET) < 0;
        m_position = frame;
    }

private:
    // The length of a FLAC file as it is: its stream info's, unless the file is cut short, when
    // it ends with its last whole frame. Known from the frame headers at the end of the file;
    // failing that, by decoding the whole file, after which it stands at its start again.
    std::int64_t decodableLength() {
        const std::int64_t known = FlacDecodableSamples(m_fileName);
        if (known >= 0) {
            return std::min(known, m_info.frames);
        }
        std::vector<float> block(static_cast<std::size_t>(m_info.channels) * 4096U);
        std::int64_t length = 0;
        // The starting 1 just lets the loop in; it is overwritten before being added to the
        // length. Raising a negative result to 0 ends the loop without shortening the count. A
        // stream of 10000 frames adds 4096, 4096 and 1808.
        for (sf_count_t got = 1; got > 0 && length < m_info.frames; length += got) {
            got = std::max<sf_count_t>(sf_readf_float(m_file, block.data(), 4096), 0);
        }
        reopen();
        return std::min(length, m_info.frames);
    }

    // A new handle stands at frame 0, matching m_position. The file's details go to a local, so
    // m_info keeps those of the first open.
    void reopen() {
        sf_close(m_file);
        SF_INFO info{};
        m_file = sf_open(m_fileName.c_str(), SFM_READ, &info);
        if (m_file == nullptr) {
            throw Error(Quoted(m_fileName) + " cannot be read (" + sf_strerror(nullptr) + ")");
        }
    }

    std::string m_fileName;
    SF_INFO m_info{};
    SNDFILE* m_file = nullptr;
    std::int64_t m_length = 0;
    std::int64_t m_position = 0;
    bool m_ended = false;
};

bool IsWaveType(int type) {
    // RF64 and W64 are the variants for files too large for plain WAV's 32-bit sizes.
    return type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX || type == SF_FORMAT_RF64 ||
           type == SF_FORMAT_W64;
}
bool IsFlacType(int type) {
    return type == SF_FORMAT_FLAC;
}

} // namespace

// The kind sets both the name used in error messages and the container types accepted, so a FLAC
// file opened as WAV is refused.
std::unique_ptr<Decoder> OpenSndfile(const std::string& fileName, SndfileKind kind) {
    if (kind == SndfileKind::Flac) {
        return std::make_unique<SndfileDecoder>(fileName, "FLAC", IsFlacType);
    }
    return std::make_unique<SndfileDecoder>(fileName, "WAV", IsWaveType);
}

} // namespace zuvalo::decoders
