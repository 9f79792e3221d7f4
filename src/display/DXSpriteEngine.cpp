#include "display/DXSpriteEngine.h"

#include "display/DXImageList.h"

#include <algorithm>

namespace zuvalo::display {

bool TImageSprite::Draw(Bitmap& target) const {
    if (!Visible || Image == nullptr) {
        return false;
    }
    // The rectangle test, strict on every edge, in floating point so that far-away sprites
    // cannot overflow an int.
    const double left = std::trunc(X);
    const double top = std::trunc(Y);
    if (!(left < target.width() && left + Width > 0 && top < target.height() && top + Height > 0)) {
        return false;
    }
    const int x = static_cast<int>(left) + (Width - Image->Width()) / 2;
    const int y = static_cast<int>(top) + (Height - Image->Height()) / 2;
    Image->Draw(target, x, y, 0);
    return true;
}

TMySprite& TDXSpriteEngine::Add(int z) {
    TMySprite& sprite = m_sprites.emplace_back(z);
    const auto place =
        std::lower_bound(m_drawOrder.begin(), m_drawOrder.end(), z,
                         [](const TMySprite* s, int depth) { return s->Z() < depth; });
    m_drawOrder.insert(place, &sprite);
    return sprite;
}

void TDXSpriteEngine::Move(int moveCount) {
    for (TMySprite& sprite : m_sprites) {
        sprite.MoveStep(moveCount);
    }
}

void TDXSpriteEngine::Draw() {
    m_drawn = 0;
    if (m_target == nullptr) {
        return;
    }
    Bitmap& target = *m_target;
    for (const TMySprite* sprite : m_drawOrder) {
        if (sprite->Draw(target)) {
            ++m_drawn;
        }
    }
}

} // namespace zuvalo::display
