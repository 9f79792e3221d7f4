/*
 * Checks the text form of one step in both directions. FormatStepLine joins a lane's letter and a
 * signed decimal time with one space. ParseStepLine splits by position: the first character is the
 * letter, the second is skipped whatever it is, and the rest must be a valid integer, or an Error
 * quoting that rest is thrown.
 */
#include "stepdata/StepLine.h"

#include "base/Error.h"

#include "fakes/CaseName.h"

#include <gtest/gtest.h>

#include <climits>

namespace zuvalo {
namespace {

TEST(FormatStepLine, LetterSpaceSignedDecimal) {
    const struct {
        char letter;
        std::int32_t time;
        const char* line;
    } cases[] = {
        {'L', 1520, "L 1520"},
        {'A', 0, "A 0"},
        {'R', -15, "R -15"},
        {'B', INT_MAX, "B 2147483647"},
        {'X', INT_MIN, "X -2147483648"},
        {'Y', 7, "Y 7"},
    };
    for (const auto& c : cases) {
        const Lane* lane = LaneForLetter(std::string(1, c.letter));
        ASSERT_NE(lane, nullptr);
        EXPECT_EQ(FormatStepLine(*lane, c.time), c.line);
    }
}

struct Parsed {
    const char* line;
    const char* letter;
    std::int32_t time;
};

// GoogleTest finds this overload through the argument's namespace and shows the line in failure
// messages instead of the struct's raw bytes.
void PrintTo(const Parsed& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}

class ParseStepLineAccepts : public testing::TestWithParam<Parsed> {};

TEST_P(ParseStepLineAccepts, LetterAndTime) {
    const ParsedStep step = ParseStepLine(GetParam().line);
    EXPECT_EQ(step.letter, GetParam().letter);
    EXPECT_EQ(step.timeMs, GetParam().time);
}

// The skipped second character changes the number when the space is absent: A1520 gives 520, and
// A-1520 gives positive 1520. The letter is not checked against the lanes, so q passes.
INSTANTIATE_TEST_SUITE_P(Cases, ParseStepLineAccepts,
                         testing::Values(Parsed{"A 1520", "A", 1520}, Parsed{"A1520", "A", 520},
                                         Parsed{"B  300", "B", 300}, Parsed{"X $1F", "X", 31},
                                         Parsed{"Y -40", "Y", -40}, Parsed{"A-1520", "A", 1520},
                                         Parsed{"L  42", "L", 42}, Parsed{"R +42", "R", 42},
                                         Parsed{"q 5", "q", 5}, Parsed{"A $FFFFFFFF", "A", -1},
                                         Parsed{"L -2147483648", "L", INT_MIN}),
                         fakes::RowName{});

struct Rejected {
    const char* line;
    const char* message;
};

void PrintTo(const Rejected& c, std::ostream* os) {
    *os << '"' << c.line << '"';
}

class ParseStepLineRejects : public testing::TestWithParam<Rejected> {};

TEST_P(ParseStepLineRejects, WithMessage) {
    try {
        ParseStepLine(GetParam().line);
        // FAIL records the failure and returns, so a missing error is reported here without
        // reaching the catch block.
        FAIL() << "no error for \"" << GetParam().line << '"';
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

// The quoted text starts at the third character. A9 therefore reports an empty text, its 9 having
// been skipped, while a trailing space or a leading tab stays visible between the quotes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseStepLineRejects,
    testing::Values(Rejected{"L 1520 ", "'1520 ' is not a valid integer value"},
                    Rejected{"R", "'' is not a valid integer value"},
                    Rejected{"", "'' is not a valid integer value"},
                    Rejected{"A9", "'' is not a valid integer value"},
                    Rejected{"A 42 ", "'42 ' is not a valid integer value"},
                    Rejected{"A 2147483648", "'2147483648' is not a valid integer value"},
                    Rejected{"B \t5", "'\t5' is not a valid integer value"},
                    Rejected{"X abc", "'abc' is not a valid integer value"}),
    fakes::RowName{});

} // namespace
} // namespace zuvalo
