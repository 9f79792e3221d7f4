/*
 * Moves an index along a fixed table of speeds and reads the fraction and its text from the entry
 * there. slower() and faster() keep the index within the table.
 */
#include "editor/PlaybackRate.h"

#include <array>

namespace zuvalo::editor {
namespace {

struct Rung {
    std::int64_t num;
    std::int64_t den;
    const char* shown;
};

// Ordered from slowest to fastest, with kRungs entries. faster() and full() take kRungs - 1 as the
// top, so a new entry means raising kRungs too, with 1x kept last.
constexpr std::array<Rung, 4> kLadder = {
    {{1, 4, "0.25x"}, {1, 2, "0.5x"}, {3, 4, "0.75x"}, {1, 1, "1x"}}};

} // namespace

std::string PlaybackRate::ladderText() {
    std::string text;
    for (const Rung& rung : kLadder) {
        text += (text.empty() ? "" : ", ") + std::string(rung.shown);
    }
    return text;
}

bool PlaybackRate::slower() {
    if (m_rung == 0) {
        return false;
    }
    --m_rung;
    return true;
}

bool PlaybackRate::faster() {
    if (m_rung == kRungs - 1) {
        return false;
    }
    ++m_rung;
    return true;
}

std::int64_t PlaybackRate::num() const {
    return kLadder.at(static_cast<std::size_t>(m_rung)).num;
}

std::int64_t PlaybackRate::den() const {
    return kLadder.at(static_cast<std::size_t>(m_rung)).den;
}

std::string PlaybackRate::label() const {
    return std::string("Rate ") + kLadder.at(static_cast<std::size_t>(m_rung)).shown +
           (m_keepPitch ? ", pitch kept" : ", tape");
}

} // namespace zuvalo::editor
