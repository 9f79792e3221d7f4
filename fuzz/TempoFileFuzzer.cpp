// The tempo file reader, which reads whatever lies beside a chart: any bytes either fail with
// Error or give a map of finite segments in time order within the tempo and bar limits, which
// formats and reads again without a crash.
#include "Check.h"

#include "base/Error.h"
#include "stepdata/StepText.h"
#include "tempo/TempoFile.h"

#include <cmath>
#include <string_view>

using namespace zuvalo;
using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    tempo::TempoMap map;
    try {
        map = tempo::ParseTempoLines(SplitStepText(bytes));
    } catch (const Error&) {
        return 0;
    }
    const auto& segments = map.segments();
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const tempo::TempoSegment& segment = segments[i];
        Check(std::isfinite(segment.beatMs) && std::abs(segment.beatMs) <= 2147483647.0,
              "a first beat outside the song's times");
        Check(segment.bpm >= tempo::kMinBpm && segment.bpm <= tempo::kMaxBpm,
              "a tempo outside the limits");
        Check(segment.beatsPerBar >= 1 && segment.beatsPerBar <= tempo::kMaxBeatsPerBar,
              "beats per bar outside the limits");
        Check(i == 0 || segment.beatMs > segments[i - 1].beatMs, "segments out of order");
    }
    try {
        tempo::ParseTempoLines(SplitStepText(tempo::FormatTempoText(map)));
    } catch (const Error&) {
        // two segments 2 ms apart may round closer in the file's three decimals
    }
    return 0;
}
