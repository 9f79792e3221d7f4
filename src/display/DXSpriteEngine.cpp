/*
 * Moves sprites and draws those in view, keeping their fields in parallel columns. A TMySprite is
 * a handle that reads and writes the engine's columns at its own index, so changes made through it
 * are seen by the next pass. Add appends to every column together, which keeps an index valid in
 * all of them. Draw follows the sorted m_drawOrder, while moveAndDraw collects the visible sprites
 * during the move and then puts them into the same order.
 */
#include "display/DXSpriteEngine.h"

#include "base/Error.h"
#include "display/DXImageList.h"

#include <algorithm>
#include <limits>

namespace zuvalo::display {

double TMySprite::X() const {
    return m_engine->m_x[m_index];
}
double TMySprite::Y() const {
    return m_engine->m_y[m_index];
}
void TMySprite::SetX(double x) {
    m_engine->m_x[m_index] = x;
}
void TMySprite::SetY(double y) {
    m_engine->m_y[m_index] = y;
}
std::int32_t TMySprite::Width() const {
    return m_engine->m_width[m_index];
}
std::int32_t TMySprite::Height() const {
    return m_engine->m_height[m_index];
}
void TMySprite::SetWidth(std::int32_t width) {
    m_engine->m_width[m_index] = width;
}
void TMySprite::SetHeight(std::int32_t height) {
    m_engine->m_height[m_index] = height;
}
std::int32_t TMySprite::SpeedX() const {
    return m_engine->m_speedX[m_index];
}
std::int32_t TMySprite::SpeedY() const {
    return m_engine->m_speedY[m_index];
}
void TMySprite::SetSpeedX(std::int32_t speed) {
    m_engine->m_speedX[m_index] = speed;
}
void TMySprite::SetSpeedY(std::int32_t speed) {
    m_engine->m_speedY[m_index] = speed;
}
const PictureItem* TMySprite::Image() const {
    return m_engine->m_image[m_index];
}
// The engine keeps the bare pointer and draws through it later, so the picture must outlive its
// use here. With nullptr the sprite still moves but is not drawn.
void TMySprite::SetImage(const PictureItem* image) {
    m_engine->m_image[m_index] = image;
}
bool TMySprite::Visible() const {
    return m_engine->m_visible[m_index] != 0;
}
void TMySprite::SetVisible(bool visible) {
    m_engine->m_visible[m_index] = visible ? 1 : 0;
}
int TMySprite::Z() const {
    return m_engine->m_z[m_index];
}

// Makes the same MoveRule call as Move and moveAndDraw; keep the three alike, or a sprite stepped
// through its handle would move differently.
void TMySprite::MoveStep(int moveCount) {
    static_cast<void>(moveCount);
    TDXSpriteEngine& e = *m_engine;
    MoveRule(e.m_x[m_index], e.m_y[m_index], e.m_speedX[m_index], e.m_speedY[m_index],
             e.m_height[m_index]);
}

TMySprite& TDXSpriteEngine::Add(int z) {
    const std::size_t index = m_x.size();
    // The draw order and the in-view list store 32-bit indexes, so a new index has to fit in one.
    if (index >= std::numeric_limits<Index>::max()) {
        throw Error("Too many sprites");
    }
    m_x.push_back(0);
    m_y.push_back(0);
    m_speedX.push_back(0);
    m_speedY.push_back(0);
    m_width.push_back(0);
    m_height.push_back(0);
    m_z.push_back(z);
    m_image.push_back(nullptr);
    m_visible.push_back(1);
    TMySprite& sprite = m_handles.emplace_back(*this, index);
    // Compared with the first sprite's depth, which the push above guarantees exists; the first
    // sprite compares with itself and leaves the flag false.
    m_mixedDepths = m_mixedDepths || z != m_z.front();

    // With depths 0, 5, 5 in draw order, a new sprite of depth 5 goes to position 1, before both
    // others of its depth. The search relies on m_drawOrder already being sorted by depth.
    const auto place = std::lower_bound(m_drawOrder.begin(), m_drawOrder.end(), z,
                                        [this](Index i, int depth) { return m_z[i] < depth; });
    m_drawOrder.insert(place, static_cast<Index>(index));
    return sprite;
}

void TDXSpriteEngine::Move(int moveCount) {
    static_cast<void>(moveCount); // the only sprite kind ignores it
    const std::size_t n = m_x.size();
    for (std::size_t i = 0; i < n; ++i) {
        MoveRule(m_x[i], m_y[i], m_speedX[i], m_speedY[i], m_height[i]);
    }
}

// The rectangle test, strict on every edge, on X and Y truncated, against the target's size in
// pixels of the layout. Positions far beyond any surface (or not numbers) are out of view
// without converting them.
bool TDXSpriteEngine::inView(std::size_t i, int width, int height) const {
    constexpr double kFar = 1e9;
    const double x = m_x[i];
    const double y = m_y[i];
    // Written as a negated range test because comparisons with NaN are false, so NaN is rejected
    // too. The limit also keeps the conversions to int in drawSprite within range.
    if (!(x > -kFar && x < kFar && y > -kFar && y < kFar)) {
        return false;
    }
    const auto left = static_cast<long long>(x);
    const auto top = static_cast<long long>(y);
    // A sprite 10 wide at X -10 ends at 0 and is out of view; at X -9.5 it truncates to -9, ends
    // at 1 and is in view.
    return left < width && left + m_width[i] > 0 && top < height && top + m_height[i] > 0;
}

// Centres the picture in the sprite's rectangle: a picture 32 wide in a sprite 50 wide starts 9
// pixels in, and one 50 wide in a sprite 32 wide starts 9 pixels before it. Callers check the
// picture pointer and inView first.
void TDXSpriteEngine::drawSprite(std::size_t i, Bitmap& target) const {
    const PictureItem& image = *m_image[i];
    const int x = static_cast<int>(m_x[i]) + (m_width[i] - image.Width()) / 2;
    const int y = static_cast<int>(m_y[i]) + (m_height[i] - image.Height()) / 2;
    image.Draw(target, x, y, 0);
}

void TDXSpriteEngine::Draw() {
    // Reset before the target check, so drawnCount reports 0 when there is nothing to draw on.
    m_drawn = 0;
    if (m_target == nullptr) {
        return;
    }
    Bitmap& target = *m_target;
    const int width = target.layoutWidth();
    const int height = target.layoutHeight();
    for (const Index i : m_drawOrder) {
        if (m_visible[i] != 0 && m_image[i] != nullptr && inView(i, width, height)) {
            drawSprite(i, target);
            ++m_drawn;
        }
    }
}

void TDXSpriteEngine::moveAndDraw(int moveCount) {
    // Sprites keep moving while the surface is not initialised; only the drawing is left out.
    if (m_target == nullptr) {
        Move(moveCount);
        m_drawn = 0;
        return;
    }
    Bitmap& target = *m_target;
    const int width = target.layoutWidth();
    const int height = target.layoutHeight();
    m_inView.clear();
    const std::size_t n = m_x.size();
    // Block by block: the move loop runs without branches on the sprites' data, then the
    // rectangle test reads the same block again while it is still in the cache.
    constexpr std::size_t kBlock = 1024;
    for (std::size_t begin = 0; begin < n; begin += kBlock) {
        // With 2500 sprites the blocks are 0 to 1023, 1024 to 2047 and 2048 to 2499.
        const std::size_t end = std::min(n, begin + kBlock);
        for (std::size_t i = begin; i < end; ++i) {
            MoveRule(m_x[i], m_y[i], m_speedX[i], m_speedY[i], m_height[i]);
        }
        for (std::size_t i = begin; i < end; ++i) {
            if (inView(i, width, height) && m_visible[i] != 0 && m_image[i] != nullptr) {
                m_inView.push_back(static_cast<Index>(i));
            }
        }
    }
    // Draw order is ascending depth, newest first among equal depths (see Add): with one depth
    // that is the reverse of creation order.
    std::reverse(m_inView.begin(), m_inView.end());
    if (m_mixedDepths) {
        // The sort must be stable to keep newest first among equal depths. Sprites 0, 1, 2 with
        // depths 5, 0, 5 are reversed to 2, 1, 0 and sorted to 1, 2, 0, the order m_drawOrder
        // holds.
        std::stable_sort(m_inView.begin(), m_inView.end(),
                         [this](Index a, Index b) { return m_z[a] < m_z[b]; });
    }
    for (const Index i : m_inView) {
        drawSprite(i, target);
    }
    m_drawn = m_inView.size();
}

} // namespace zuvalo::display
