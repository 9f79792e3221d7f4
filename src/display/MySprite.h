#pragma once

#include "display/Bitmap.h"

#include <cmath>
#include <cstdint>

namespace zuvalo::display {

class PictureItem;

// A picture on a sprite engine: position, size, picture, draw-order key. Owned by its engine.
// UI thread.
class TImageSprite {
public:
    TImageSprite() = default;
    TImageSprite(const TImageSprite&) = delete;
    TImageSprite& operator=(const TImageSprite&) = delete;
    virtual ~TImageSprite() = default;

    double X = 0;   // left edge in pixels from the surface's left edge
    double Y = 0;   // top edge in pixels from the surface's top edge, growing downward
    int Width = 0;  // width of the sprite's rectangle
    int Height = 0; // height of the sprite's rectangle
    const PictureItem* Image = nullptr; // not owned; nullptr: never drawn
    bool Visible = true;

    int Z() const { return m_z; } // draw-order key

    // The move hook, called once per move of the engine. The base animates nothing: the
    // animation speed is 0, so pattern 0 is always shown.
    virtual void MoveStep(int moveCount) { static_cast<void>(moveCount); }

    // Draws pattern 0 of the picture onto `target` when the sprite's rectangle (X and Y
    // truncated) overlaps it; returns whether it did.
    bool Draw(Bitmap& target) const;

protected:
    explicit TImageSprite(int z)
        : m_z(z) {}

private:
    int m_z = 0;
};

// The note sprite: a picture sprite with a per-move speed and the move rule below.
class TMySprite final : public TImageSprite {
public:
    explicit TMySprite(int z = 0)
        : TImageSprite(z) {}

    std::int32_t SpeedX = 0; // pixels added to X at each move
    std::int32_t SpeedY = 0; // pixels added to Y at each move; see MoveStep

    // The move rule. Y and X are rounded to the nearest whole number (halves to even) before the
    // speeds are added. A move that leaves Y + Height greater than kTurnRow makes SpeedY negative
    // from the next move on. The move count is ignored.
    void MoveStep(int moveCount) override {
        static_cast<void>(moveCount);
        const double newY = std::nearbyint(Y) + SpeedY;
        if (newY + Height > kTurnRow && SpeedY > 0) {
            SpeedY = -SpeedY;
        }
        X = std::nearbyint(X) + SpeedX;
        Y = newY;
    }

    static constexpr int kTurnRow = 121;
};

} // namespace zuvalo::display
