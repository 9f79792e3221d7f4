#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zuvalo {

// The length in bytes of the MPEG audio frame whose 4-byte header starts `bytes`, or 0 when
// those bytes are no valid frame header. `format` receives the frame's version, layer and rate
// bits, which stay the same from frame to frame of one stream.
std::size_t MpegFrameLength(std::string_view bytes, unsigned& format);

// Samples per channel in one frame of the given `format` (as MpegFrameLength gives it).
int MpegSamplesPerFrame(unsigned format);

// Counts the samples (per channel) of the MPEG audio stream in the file, walking from frame
// header to frame header: an ID3v2 tag at the start is skipped, junk between frames is passed
// over to the next run of frames, and the walk ends at the end of the stream (or at a trailing
// tag). Returns 0 when no stream is found or the file cannot be read. Reads the file in large
// blocks: a fraction of the time a decoder's scan takes.
long long CountMpegSamples(const std::string& fileName);

// The bytes an ID3v2 tag takes at the start of `head` (its header, body and footer), or 0 when
// `head` does not start with one. Needs the tag's first 10 bytes.
std::size_t Id3v2TagBytes(std::string_view head);

// What the encoder's tag (Xing or Info, inside the stream's first frame) says of the stream:
// its frames and its bytes, counted from the tag's own frame. Zero where the tag says nothing.
struct MpegEncoderTag {
    bool found = false;
    std::size_t streamStart = 0; // where the tag's frame starts in the file
    int samplesPerFrame = 0;
    long long frames = 0;
    long long bytes = 0;
};

// Reads the encoder's tag of the MPEG audio file `fileName`; `found` is false when the file's
// first frame (right after any ID3v2 tag) holds none or the file cannot be read.
MpegEncoderTag ReadMpegEncoderTag(const std::string& fileName);

// True when `bytes` begin with a run of `frames` consecutive MPEG audio frames of one format:
// a stream, not a chance match of a frame header in other data.
bool StartsWithMpegFrames(std::string_view bytes, int frames = 3);

} // namespace zuvalo
