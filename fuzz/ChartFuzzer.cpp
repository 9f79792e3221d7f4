// A chart reader of another game (the format this program was built for, ZUVALO_FUZZ_FORMAT):
// any bytes either fail with Error or give presses in chart order in lanes 1-6; what reads is
// written in the same format and read back, and .osu and .qua give back every press as it was.
#include "Check.h"

#include "base/Error.h"
#include "charts/ChartFiles.h"

#include <string_view>

using namespace zuvalo;
using fuzz::Check;

namespace {

constexpr charts::ChartFormat kFormat = charts::ChartFormat::ZUVALO_FUZZ_FORMAT;

bool InOrder(const std::vector<charts::ChartNote>& notes) {
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].lane >= charts::kChartLanes) {
            return false;
        }
        if (i > 0 &&
            (notes[i].timeMs < notes[i - 1].timeMs ||
             (notes[i].timeMs == notes[i - 1].timeMs && notes[i].lane < notes[i - 1].lane))) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const std::size_t listed = charts::ListCharts(kFormat, text).size();
        Check(listed > 0, "a listing without a chart");
    } catch (const Error&) {
        // refused with a message
    }
    charts::ReadChart read;
    try {
        read = charts::ReadChartText(kFormat, text, 0);
    } catch (const Error&) {
        return 0;
    }
    Check(InOrder(read.chart.notes), "presses out of order or outside the six lanes");
    charts::MoveReport moves;
    std::string written;
    try {
        written = charts::WriteChartText(kFormat, read.chart, moves);
    } catch (const Error&) {
        Check(charts::NeedsTempoMap(kFormat) && read.chart.map.empty(),
              "a chart that was read cannot be written");
        return 0;
    }
    const charts::ReadChart back = charts::ReadChartText(kFormat, written, 0);
    Check(InOrder(back.chart.notes), "presses read back out of order");
    if (!charts::NeedsTempoMap(kFormat)) {
        Check(back.chart.notes == read.chart.notes, "presses changed through the format");
        Check(moves.moved == 0, "a format that keeps every ms moved a note");
    } else {
        Check(back.chart.notes.size() <= read.chart.notes.size(), "presses added on the way");
    }
    return 0;
}
