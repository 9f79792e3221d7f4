// Ogg Vorbis through libvorbisfile and Ogg Opus through libopusfile. A chained file (files
// joined one after the other) plays every link in turn: the links are found by their first
// pages, not by their serial numbers, which files of one encoder often share, and each is
// opened on its own bytes. Each link's length comes from its last page, so a file cut short
// reports the length that actually plays.
#include "media/DecoderKinds.h"

#include "base/Error.h"

#include <opusfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>

namespace zuvalo::decoders {
namespace {

// The bytes of one link, read through the file all links share. The links are read one at a
// time (by the decoding thread, or during open and seek), so each read places the file anew.
class ByteRange {
public:
    ByteRange(std::FILE* file, std::int64_t begin, std::int64_t end)
        : m_file(file)
        , m_begin(begin)
        , m_end(end) {}

    std::size_t read(void* out, std::size_t bytes) {
        const auto wanted = static_cast<std::size_t>(std::clamp<std::int64_t>(
            m_end - m_begin - m_position, 0, static_cast<std::int64_t>(bytes)));
        if (wanted == 0 ||
            fseeko(m_file, static_cast<off_t>(m_begin + m_position), SEEK_SET) != 0) {
            return 0;
        }
        const std::size_t got = std::fread(out, 1, wanted, m_file);
        m_position += static_cast<std::int64_t>(got);
        return got;
    }
    int seek(std::int64_t offset, int whence) {
        const std::int64_t base = whence == SEEK_SET   ? 0
                                  : whence == SEEK_CUR ? m_position
                                                       : m_end - m_begin;
        const std::int64_t to = base + offset;
        if (to < 0) {
            return -1;
        }
        m_position = to;
        return 0;
    }
    std::int64_t tell() const { return m_position; }

private:
    std::FILE* m_file;
    std::int64_t m_begin;
    std::int64_t m_end;
    std::int64_t m_position = 0;
};

// One link of the file, decoded by its codec's library.
class OggLink {
public:
    virtual ~OggLink() = default;
    virtual int rate() const noexcept = 0;
    virtual int channels() const noexcept = 0;
    virtual std::int64_t length() const noexcept = 0;
    // Up to `frames` frames of `outChannels` channels into `out`; 0 at the end or on a fatal
    // error, < 0 for a hole in the stream.
    virtual long readSome(float* out, std::size_t frames, int outChannels) noexcept = 0;
    virtual bool seekTo(std::int64_t frame) noexcept = 0;
};

class VorbisLink final : public OggLink {
public:
    // Throws the message `invalid` when the bytes hold no Vorbis stream.
    VorbisLink(ByteRange range, const std::string& invalid)
        : m_range(range) {
        const ov_callbacks callbacks{
            [](void* out, std::size_t size, std::size_t count, void* source) {
                return static_cast<ByteRange*>(source)->read(out, size * count) /
                       std::max<std::size_t>(size, 1);
            },
            [](void* source, ogg_int64_t offset, int whence) {
                return static_cast<ByteRange*>(source)->seek(offset, whence);
            },
            nullptr,
            [](void* source) {
                return static_cast<long>(static_cast<ByteRange*>(source)->tell());
            }};
        if (ov_open_callbacks(&m_range, &m_file, nullptr, 0, callbacks) != 0) {
            throw Error(invalid);
        }
        m_opened = true;
        m_info = ov_info(&m_file, 0);
        if (m_info == nullptr || ov_seekable(&m_file) == 0) {
            throw Error(invalid);
        }
    }
    ~VorbisLink() override {
        if (m_opened) {
            ov_clear(&m_file);
        }
    }
    VorbisLink(const VorbisLink&) = delete;
    VorbisLink& operator=(const VorbisLink&) = delete;

    int rate() const noexcept override { return static_cast<int>(m_info->rate); }
    int channels() const noexcept override { return m_info->channels; }
    std::int64_t length() const noexcept override { return ov_pcm_total(&m_file, -1); }

    // A mono link fills every channel; a link of more channels gives its first ones.
    long readSome(float* out, std::size_t frames, int outChannels) noexcept override {
        float** pcm = nullptr;
        int section = 0;
        const long got = ov_read_float(
            &m_file, &pcm, static_cast<int>(std::min<std::size_t>(frames, 4096)), &section);
        if (got == OV_HOLE) {
            return -1;
        }
        if (got <= 0) {
            return 0;
        }
        const vorbis_info* info = ov_info(&m_file, section);
        const int from = info != nullptr ? info->channels : 0;
        for (long f = 0; f < got; ++f) {
            for (int c = 0; c < outChannels; ++c) {
                const int source = c < from ? c : (from == 1 ? 0 : -1);
                out[static_cast<std::size_t>(f) * static_cast<std::size_t>(outChannels) +
                    static_cast<std::size_t>(c)] = source < 0 ? 0.0F : pcm[source][f];
            }
        }
        return got;
    }
    bool seekTo(std::int64_t frame) noexcept override { return ov_pcm_seek(&m_file, frame) == 0; }

private:
    ByteRange m_range;
    mutable OggVorbis_File m_file{};
    bool m_opened = false;
    const vorbis_info* m_info = nullptr;
};

class OpusLink final : public OggLink {
public:
    static constexpr int kRate = 48000; // Opus always decodes at 48 kHz

    OpusLink(ByteRange range, const std::string& invalid)
        : m_range(range) {
        const OpusFileCallbacks callbacks{
            [](void* source, unsigned char* out, int bytes) {
                return static_cast<int>(static_cast<ByteRange*>(source)->read(
                    out, static_cast<std::size_t>(std::max(bytes, 0))));
            },
            [](void* source, opus_int64 offset, int whence) {
                return static_cast<ByteRange*>(source)->seek(offset, whence);
            },
            [](void* source) {
                return static_cast<opus_int64>(static_cast<ByteRange*>(source)->tell());
            },
            nullptr};
        int error = 0;
        m_file.reset(op_open_callbacks(&m_range, &callbacks, nullptr, 0, &error));
        if (m_file == nullptr || op_seekable(m_file.get()) == 0) {
            throw Error(invalid);
        }
    }

    int rate() const noexcept override { return kRate; }
    int channels() const noexcept override { return 2; }
    std::int64_t length() const noexcept override { return op_pcm_total(m_file.get(), -1); }

    // Always as stereo: mono is spread to both sides, more channels are mixed down.
    long readSome(float* out, std::size_t frames, int /*outChannels*/) noexcept override {
        const std::size_t wanted = std::min<std::size_t>(frames, 5760);
        const int got = op_read_float_stereo(m_file.get(), out, static_cast<int>(2 * wanted));
        if (got == OP_HOLE) {
            return -1;
        }
        return got < 0 ? 0 : got;
    }
    bool seekTo(std::int64_t frame) noexcept override {
        return op_pcm_seek(m_file.get(), frame) == 0;
    }

private:
    struct Free {
        void operator()(OggOpusFile* file) const { op_free(file); }
    };
    ByteRange m_range;
    std::unique_ptr<OggOpusFile, Free> m_file;
};

// Where each link of the file starts, in bytes: the first pages of a link are marked as such
// (several in a row when it holds several streams), so a link starts at a first page that
// follows a page that is not one. Walks the page headers only; a damaged stretch ends the walk
// (the links found so far stand; the decoders deal with the damage).
std::vector<std::int64_t> LinkStarts(std::FILE* file) {
    std::vector<std::int64_t> starts{0};
    std::array<unsigned char, 27 + 255> header{};
    std::int64_t at = 0;
    bool previousFirst = true;
    for (;;) {
        if (fseeko(file, static_cast<off_t>(at), SEEK_SET) != 0) {
            break;
        }
        const std::size_t got = std::fread(header.data(), 1, header.size(), file);
        if (got < 27 || std::memcmp(header.data(), "OggS", 4) != 0 || got < 27U + header[26]) {
            break;
        }
        const bool first = (header[5] & 0x02U) != 0;
        if (first && !previousFirst) {
            starts.push_back(at);
        }
        previousFirst = first;
        std::int64_t body = 0;
        for (std::size_t i = 0; i < header[26]; ++i) {
            body += header[27 + i];
        }
        at += 27 + header[26] + body;
    }
    return starts;
}

// Which codec the first packet of the link's first page holds.
bool HoldsOpus(ByteRange range) {
    std::array<char, 64> head{};
    const std::size_t size = range.read(head.data(), head.size());
    if (size < 28) {
        return false;
    }
    const std::size_t packet = 27 + static_cast<unsigned char>(head[26]);
    return packet + 8 <= size && std::memcmp(head.data() + packet, "OpusHead", 8) == 0;
}

// Plays the links one after the other; stops at the length, and ends for good on a damaged
// stream until a seek.
class OggDecoder final : public Decoder {
public:
    explicit OggDecoder(const std::string& fileName)
        : m_file(std::fopen(fileName.c_str(), "rb")) {
        const std::string invalid = Quoted(fileName) + " is not a valid Ogg file";
        if (m_file == nullptr) {
            throw Error(invalid);
        }
        fseeko(m_file.get(), 0, SEEK_END);
        const std::int64_t size = ftello(m_file.get());
        const std::vector<std::int64_t> starts = LinkStarts(m_file.get());
        const bool opus = HoldsOpus(ByteRange(m_file.get(), 0, size));
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const ByteRange range(m_file.get(), starts[i],
                                  i + 1 < starts.size() ? starts[i + 1] : size);
            if (opus) {
                m_links.push_back(std::make_unique<OpusLink>(range, invalid));
            } else {
                m_links.push_back(std::make_unique<VorbisLink>(range, invalid));
            }
            if (m_links.back()->rate() != m_links.front()->rate()) {
                throw Error(invalid + " (its parts have different sample rates)");
            }
            m_starts.push_back(m_length);
            m_length += std::max<std::int64_t>(m_links.back()->length(), 0);
        }
        m_rate = m_links.front()->rate();
        m_channels = m_links.front()->channels();
        if (m_rate < kMinRate || m_rate > kMaxRate || m_channels < 1 ||
            m_links.front()->length() < 0) {
            throw Error(invalid);
        }
        // Decode the first block now so a damaged stream fails here, not during playback.
        std::vector<float> probe(static_cast<std::size_t>(m_channels) * 256U);
        if (m_length > 0 && (read(probe.data(), 256) == 0 || !seekLink(0, 0))) {
            throw Error(invalid + " (its audio data cannot be decoded)");
        }
        m_position = 0;
        m_ended = false;
    }

    int sampleRate() const noexcept override { return m_rate; }
    int channels() const noexcept override { return m_channels; }
    std::int64_t lengthFrames() const noexcept override { return m_length; }

    std::size_t read(float* out, std::size_t frames) noexcept override {
        std::size_t done = 0;
        while (!m_ended && done < frames && m_position < m_length) {
            const std::int64_t linkEnd =
                m_link + 1 < m_links.size() ? m_starts[m_link + 1] : m_length;
            if (m_position >= linkEnd) {
                m_ended = !seekLink(m_link + 1, 0);
                continue;
            }
            const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(
                static_cast<std::int64_t>(frames - done), linkEnd - m_position));
            const long got = m_links[m_link]->readSome(
                out + done * static_cast<std::size_t>(m_channels), wanted, m_channels);
            if (got < 0) {
                continue; // a hole in the stream: decoding goes on after it
            }
            if (got == 0) {
                // The link gave out before its length: the next one goes on where it would.
                if (m_link + 1 >= m_links.size()) {
                    m_ended = true;
                } else {
                    m_ended = !seekLink(m_link + 1, 0);
                }
            } else {
                done += static_cast<std::size_t>(got);
                m_position += got;
            }
        }
        return done;
    }

    void seek(std::int64_t frame) override {
        const auto link = static_cast<std::size_t>(
            std::upper_bound(m_starts.begin(), m_starts.end(), frame) - m_starts.begin() - 1);
        m_ended = !seekLink(std::min(link, m_links.size() - 1), frame);
    }

private:
    // Goes on from `frame` of the track, in link `link`.
    bool seekLink(std::size_t link, std::int64_t frame) noexcept {
        m_link = link;
        m_position = std::max(frame, m_starts[link]);
        return m_links[link]->seekTo(m_position - m_starts[link]);
    }

    struct Close {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Close> m_file; // declared first: the links read through it
    std::vector<std::unique_ptr<OggLink>> m_links;
    std::vector<std::int64_t> m_starts; // each link's first frame in the track
    int m_rate = 0;
    int m_channels = 0;
    std::int64_t m_length = 0;
    std::size_t m_link = 0;
    std::int64_t m_position = 0;
    bool m_ended = false;
};

} // namespace

std::unique_ptr<Decoder> OpenOgg(const std::string& fileName) {
    return std::make_unique<OggDecoder>(fileName);
}

} // namespace zuvalo::decoders
