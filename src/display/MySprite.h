#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace zuvalo::display {

class PictureItem;
class TDXSpriteEngine;

// `value` rounded to the nearest whole number, halves to the even neighbour, without a library
// call or a branch: adding and taking away 2^52 leaves a whole number in the default rounding
// mode. Magnitudes of 2^52 and more are whole already.
inline double RoundHalfEven(double value) {
    constexpr double kTwo52 = 4503599627370496.0;
    const double magnitude = std::fabs(value);
    const double rounded = std::copysign((magnitude + kTwo52) - kTwo52, value);
    return magnitude < kTwo52 ? rounded : value;
}

// The row a sprite's bottom edge must pass for a move to turn a falling sprite upward.
inline constexpr int kTurnRow = 121;

// The move rule of the note sprite, on its fields. Y and X are rounded to the nearest whole
// number (halves to even) before the speeds are added. A move that leaves Y + Height greater
// than kTurnRow makes SpeedY negative (minus its absolute value) from the next move on: the
// move itself still uses the speed it had on entry.
inline void MoveRule(double& x, double& y, std::int32_t speedX, std::int32_t& speedY,
                     std::int32_t height) {
    const double newY = RoundHalfEven(y) + speedY;
    // Written without a branch so that a loop over many sprites vectorises.
    const bool turn = (newY + height > kTurnRow) & (speedY > 0);
    speedY = turn ? -speedY : speedY;
    const double newX = RoundHalfEven(x) + speedX;
    if (newX != x) { // X rarely changes: leave its memory clean
        x = newX;
    }
    y = newY;
}

// The note sprite: a picture on a sprite engine with a position, a size, a draw-order depth and
// a per-move speed. It is a handle: the engine that made it holds its fields (column by
// column, so a frame's pass over many sprites stays small) and owns it until the engine goes.
// UI thread.
class TMySprite {
public:
    TMySprite(TDXSpriteEngine& engine, std::size_t index)
        : m_engine(&engine)
        , m_index(index) {}

    // Left and top edge in pixels from the surface's top-left corner, Y growing downward.
    double X() const;
    double Y() const;
    void SetX(double x);
    void SetY(double y);
    // The sprite's rectangle.
    std::int32_t Width() const;
    std::int32_t Height() const;
    void SetWidth(std::int32_t width);
    void SetHeight(std::int32_t height);
    // Pixels added to X and Y at each move.
    std::int32_t SpeedX() const;
    std::int32_t SpeedY() const;
    void SetSpeedX(std::int32_t speed);
    void SetSpeedY(std::int32_t speed);
    // The picture shown (pattern 0), not owned; nullptr: never drawn.
    const PictureItem* Image() const;
    void SetImage(const PictureItem* image);
    bool Visible() const;
    void SetVisible(bool visible);
    // Draw-order key, fixed when the sprite is made.
    int Z() const;

    // The move hook the engine calls once per move: MoveRule. The move count is ignored.
    void MoveStep(int moveCount);

    std::size_t index() const { return m_index; }

private:
    TDXSpriteEngine* m_engine;
    std::size_t m_index;
};

} // namespace zuvalo::display
