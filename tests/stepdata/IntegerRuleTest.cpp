/*
 * Pins down which texts ParseInteger turns into a 32-bit value and which it refuses by returning
 * an empty result. Two parameterised suites drive it: one pairs a text with its number, the other
 * lists texts that must give nothing. The accepted form is leading spaces, one optional sign, then
 * decimal digits, or hex digits after $, x or 0x in either case.
 */
#include "stepdata/IntegerRule.h"

#include "fakes/CaseName.h"

#include <gtest/gtest.h>

#include <climits>

namespace zuvalo {
namespace {

struct Accepted {
    const char* text;
    std::int32_t value;
};

void PrintTo(const Accepted& c, std::ostream* os) {
    *os << '"' << c.text << "\" -> " << c.value;
}

class IntegerRuleAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(IntegerRuleAccepts, Value) {
    const auto result = ParseInteger(GetParam().text);
    // The assertion ends the test on an empty result, which the next line must not dereference.
    ASSERT_TRUE(result.has_value()) << '"' << GetParam().text << '"';
    EXPECT_EQ(*result, GetParam().value);
}

// Hex is read as a 32-bit pattern, so $FFFFFFFF is -1 and -$FFFFFFFF negates that to 1. Leading
// zeros do not count towards overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerRuleAccepts,
    testing::Values(Accepted{"0", 0}, Accepted{"1520", 1520}, Accepted{"-40", -40},
                    Accepted{"+42", 42}, Accepted{" 42", 42}, Accepted{"   7", 7},
                    Accepted{"007", 7}, Accepted{"-0", 0}, Accepted{"2147483647", INT_MAX},
                    Accepted{"-2147483648", INT_MIN}, Accepted{"0000000002147483647", INT_MAX},
                    Accepted{"$1F", 31}, Accepted{"$1f", 31}, Accepted{"x10", 16},
                    Accepted{"X10", 16}, Accepted{"0x10", 16}, Accepted{"0XfF", 255},
                    Accepted{"$FFFFFFFF", -1}, Accepted{"$80000000", INT_MIN},
                    Accepted{"$7FFFFFFF", INT_MAX}, Accepted{"-$1", -1}, Accepted{"-$FFFFFFFF", 1},
                    Accepted{"$00000000000001", 1}, Accepted{"+$10", 16}, Accepted{" -0x10", -16}),
    fakes::RowName{});

class IntegerRuleRejects : public testing::TestWithParam<const char*> {};

TEST_P(IntegerRuleRejects, Text) {
    EXPECT_FALSE(ParseInteger(GetParam()).has_value()) << '"' << GetParam() << '"';
}

// Spaces may stand only before the sign, and a tab not even there.
INSTANTIATE_TEST_SUITE_P(Cases, IntegerRuleRejects,
                         testing::Values("", " ", "   ", "+", "-", "$", "x", "0x", "-$", "42 ",
                                         "1520 ", "\t42", "4 2", "--4", "+-4", "-+4", "2147483648",
                                         "-2147483649", "99999999999999999999", "$100000000",
                                         "$FFFFFFFFF", "$G", "0x1G", "1.5", "1e3", "12a", "$ 1",
                                         "- 1", "0b1", "$1F "),
                         fakes::RowName{});

} // namespace
} // namespace zuvalo
