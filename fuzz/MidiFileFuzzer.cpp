// The Standard MIDI File parser: any bytes either fail with Error or give a file whose timing
// is finite and never runs backwards.
#include "Check.h"

#include "base/Error.h"
#include "media/MidiFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace zuvalo;
using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const MidiFile file = MidiFile::parse({data, size});
        Check(file.trackCount() >= 1 && file.endTick() >= 0, "counts");
        const double half = file.secondsAtTick(file.endTick() / 2);
        const double end = file.secondsAtTick(file.endTick());
        Check(std::isfinite(file.lengthMs()) && file.lengthMs() >= 0, "length");
        Check(file.secondsAtTick(0) == 0 && half <= end, "time runs backwards");
        Check(file.tickAtSeconds(end) <= file.endTick() + 1, "tick of the end");
    } catch (const Error&) {
        // refused with a reason: fine
    }
    return 0;
}
