/*
 * Holds the fixed tables of judgement words and timing windows and looks entries up by exact,
 * case-sensitive name.
 */
#include "play/Judgement.h"

namespace zuvalo::play {
namespace {

// In the enum's order: both lookups cast between a Judgement and its position here.
constexpr std::array<std::string_view, kJudgementCount> kNames{"Perfect", "Great", "Good",
                                                               "Bad",     "Miss",  "Stray"};

} // namespace

std::string_view JudgementName(Judgement j) {
    return kNames[static_cast<std::size_t>(j)];
}

std::optional<Judgement> JudgementNamed(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) {
            return static_cast<Judgement>(i);
        }
    }
    return std::nullopt;
}

const std::vector<WindowSet>& WindowSets() {
    // Built once and never changed, so the pointers WindowSetNamed() hands out stay valid.
    static const std::vector<WindowSet> sets{
        {"Standard", {22, 45, 90, 135}, 180},
        {"Strict", {15, 30, 50, 100}, 160},
    };
    return sets;
}

const WindowSet* WindowSetNamed(std::string_view name) {
    for (const WindowSet& set : WindowSets()) {
        if (set.name == name) {
            return &set;
        }
    }
    return nullptr;
}

} // namespace zuvalo::play
