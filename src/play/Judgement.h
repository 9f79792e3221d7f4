#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace zuvalo::play {

// What a test play makes of one note or one press. Perfect..Bad: the note was hit that close;
// Miss: the note was not hit (not pressed at all, or pressed in the band between Bad's limit
// and the outermost window); Stray: a press that matched no note.
enum class Judgement { Perfect, Great, Good, Bad, Miss, Stray };
inline constexpr std::size_t kJudgementCount = 6;

// "Perfect" ... "Stray": the word the kept play file and the results use.
std::string_view JudgementName(Judgement j);
// The judgement of that exact word; none for any other text.
std::optional<Judgement> JudgementNamed(std::string_view name);

// A set of timing windows, as data. An error e (ms of real time) with |e| <= limitsMs[i] earns
// judgement i (Perfect, Great, Good, Bad: the first that holds); a press further off than Bad's
// limit but with |e| <= missBeyondMs still takes its note, as a Miss; beyond missBeyondMs a press
// matches no note. missBeyondMs is the outermost window.
struct WindowSet {
    std::string_view name;
    std::array<double, 4> limitsMs;
    double missBeyondMs;
};

// The window sets a test play offers, "Standard" first (the default):
// "Standard": 22 45 90 135, Miss beyond 180. "Strict": 15 30 50 100, Miss beyond 160.
const std::vector<WindowSet>& WindowSets();
// The set of that name (exact), or nullptr when there is none.
const WindowSet* WindowSetNamed(std::string_view name);

} // namespace zuvalo::play
