#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

namespace zuvalo::artgen {

// The previewer's backdrop: a dark stage in `base` colour with dancer silhouettes under soft
// spotlights. The upper part stays plain so the receptors and rising notes read clearly; the
// corners and most of the picture are exactly `base`. Opaque, RGB32.
QImage PaintStage(QSize size, QColor base);

} // namespace zuvalo::artgen
