/*
 * Cuts step file bytes into lines with a small state machine. The unfinished line, the state and
 * the memory used carry over between feed() calls, so a piece may end anywhere, and finish()
 * closes the last line and moves the list out. Once the status leaves More, feed() takes nothing
 * further.
 */
#include "stepdata/StepText.h"

#include <algorithm>
#include <limits>

namespace zuvalo {

bool StepTextSplitter::grow(std::size_t bytes) {
    // Comparing with the room left avoids an overflowing sum; m_used never passes m_maxBytes, so
    // the subtraction cannot wrap.
    if (bytes > m_maxBytes - m_used) {
        m_status = Status::TooLarge;
        return false;
    }
    m_used += bytes;
    return true;
}

void StepTextSplitter::endLine() {
    m_lines.push_back(std::move(m_line));
    m_line.clear();
}

StepTextSplitter::Status StepTextSplitter::feed(std::string_view bytes) {
    std::size_t i = 0;
    while (m_status == Status::More && i < bytes.size()) {
        const char c = bytes[i];
        switch (m_state) {
        case State::AfterCr:
            // One LF right after the CR belongs to the same line break.
            m_state = State::LineStart;
            // Any other byte stays unread for LineStart; a CR LF split across two pieces still
            // makes one break.
            if (c == '\n') {
                ++i;
            }
            break;
        case State::LineStart:
            // The byte is only looked at, so a lone line break goes on to InLine and yields an
            // empty line.
            if (c == '\0') {
                m_status = Status::Ended;
            } else if (grow(sizeof(std::string))) {
                m_state = State::InLine;
            }
            break;
        case State::InLine: {
            const auto end =
                std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(),
                             [](char b) { return b == '\r' || b == '\n' || b == '\0'; });
            const auto count = static_cast<std::size_t>(end - bytes.begin()) - i;
            if (!grow(count)) {
                break;
            }
            m_line.append(bytes.substr(i, count));
            i += count;
            if (i == bytes.size()) {
                break;
            }
            endLine();
            const char stop = bytes[i++];
            m_state = stop == '\r' ? State::AfterCr : State::LineStart;
            if (stop == '\0') {
                m_status = Status::Ended;
            }
            break;
        }
        }
    }
    return m_status;
}

StepList StepTextSplitter::finish() {
    // Keeps a last line that has no break: "a\nb" gives two lines, and so does "a\nb\n".
    if (m_state == State::InLine && m_status != Status::TooLarge) {
        endLine();
    }
    m_state = State::LineStart;
    return std::move(m_lines);
}

StepList SplitStepText(std::string_view bytes) {
    StepTextSplitter splitter(std::numeric_limits<std::size_t>::max());
    splitter.feed(bytes);
    return splitter.finish();
}

} // namespace zuvalo
