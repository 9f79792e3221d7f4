#pragma once

#include <gtest/gtest.h>

#include <string>

namespace zuvalo::fakes {

// Names table rows by their place in the table ("row0", "row1", ...), so that test names stay
// the same from run to run.
struct RowName {
    template <typename Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const {
        return "row" + std::to_string(info.index);
    }
};

} // namespace zuvalo::fakes
