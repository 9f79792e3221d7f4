// The step file reader's splitter, fed in pieces as reads deliver them: the same lines as the
// rule as stated, whatever the piece size, and a refusal exactly when the lines would take more
// than the limit. Input: one byte for the piece size, one for the limit, then the file.
#include "Oracles.h"

#include "stepdata/StepText.h"

#include <limits>
#include <string>

using namespace zuvalo;
using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::size_t piece = 1 + data[0];
    // Small limits reach the refusal; 255 stands for no limit.
    const std::size_t limit =
        data[1] == 255 ? std::numeric_limits<std::size_t>::max() : std::size_t{data[1]} * 16;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    const StepList expected = fuzz::ReferenceSplit(bytes);
    std::size_t cost = 0;
    for (const std::string& line : expected) {
        cost += line.size() + sizeof(std::string);
    }

    StepTextSplitter splitter(limit);
    auto status = StepTextSplitter::Status::More;
    for (std::size_t at = 0; at < bytes.size() && status == StepTextSplitter::Status::More;
         at += piece) {
        status = splitter.feed(bytes.substr(at, piece));
    }
    const StepList lines = splitter.finish();
    Check((status == StepTextSplitter::Status::TooLarge) == (cost > limit), "limit");
    if (status != StepTextSplitter::Status::TooLarge) {
        Check(lines == expected, "lines differ from the rule");
    }
    Check(SplitStepText(bytes) == expected, "whole-text split differs from the rule");
    return 0;
}
