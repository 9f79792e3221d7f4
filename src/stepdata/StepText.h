#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zuvalo {

// A chart as text: step lines in order, each a string of single-byte characters.
using StepList = std::vector<std::string>;

// The most memory the lines of one step file may take: far beyond any real chart, and small
// enough that a huge or endless file fails with a message instead of exhausting memory.
inline constexpr std::size_t kMaxStepListBytes = std::size_t{256} * 1024 * 1024;

// Splits step file bytes into lines as they arrive, in pieces of any size: CR LF, LF alone and
// CR alone each end a line, a NUL byte ends the text, nothing is trimmed. Each line kept counts
// its characters plus the bookkeeping of one string against `maxBytes`.
class StepTextSplitter {
public:
    enum class Status {
        More,     // wants the next bytes
        Ended,    // a NUL byte ended the text; later bytes are ignored
        TooLarge, // the lines would take more than maxBytes; nothing more is taken
    };

    explicit StepTextSplitter(std::size_t maxBytes = kMaxStepListBytes)
        : m_maxBytes(maxBytes) {}

    // Takes the next bytes of the file.
    Status feed(std::string_view bytes);
    // Ends the text (end of file) and hands over the lines.
    StepList finish();

private:
    enum class State { LineStart, InLine, AfterCr };

    bool grow(std::size_t bytes);
    void endLine();

    std::size_t m_maxBytes;
    std::size_t m_used = 0;
    State m_state = State::LineStart;
    Status m_status = Status::More;
    std::string m_line;
    StepList m_lines;
};

// Splits a whole step file by the rule above, with no size limit.
StepList SplitStepText(std::string_view bytes);

} // namespace zuvalo
