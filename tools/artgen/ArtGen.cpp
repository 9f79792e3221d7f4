#include "ArtGen.h"

#include "Stage.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace zuvalo::artgen {

namespace {

constexpr int kIndicatorCount = 6;
constexpr int kKeepAlpha = 128; // coverage at or above which an edge pixel is kept

// Sizes of the six lane buttons, indicator 1..6 (L A X Y B R).
constexpr std::array<QSize, kIndicatorCount> kSizes{
    {{58, 55}, {52, 56}, {56, 55}, {56, 55}, {53, 57}, {59, 55}}};

enum class Kind { BadgeLeft, BadgeRight, ArrowLeft, ArrowDown, ArrowUp, ArrowRight };

struct ButtonArt {
    Kind kind;
    double hue;        // degrees
    double saturation; // 0..1
};

// L blue badge, A green arrow left, X red arrow down, Y pink arrow up, B cyan arrow right,
// R yellow badge.
constexpr std::array<ButtonArt, kIndicatorCount> kButtons{{
    {Kind::BadgeLeft, 214.0, 0.80},
    {Kind::ArrowLeft, 128.0, 0.92},
    {Kind::ArrowDown, 2.0, 0.88},
    {Kind::ArrowUp, 328.0, 0.52},
    {Kind::ArrowRight, 188.0, 0.86},
    {Kind::BadgeRight, 50.0, 0.90},
}};

// The colours one button is painted with.
struct Palette {
    QColor highlight; // bevel rim, lit side
    QColor light;     // face, top
    QColor base;      // face, bottom
    QColor shadow;    // bevel rim, far side
    QColor outline;
    double gloss; // opacity of the gloss over the face
};

QColor Hsv(double hue, double saturation, double value) {
    return QColor::fromHsvF(static_cast<float>(hue / 360.0),
                            static_cast<float>(std::clamp(saturation, 0.0, 1.0)),
                            static_cast<float>(std::clamp(value, 0.0, 1.0)));
}

QColor Mix(const QColor& a, const QColor& b, double t) {
    auto channel = [t](int x, int y) {
        return static_cast<int>(std::lround(x + (y - x) * t));
    };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

Palette PaletteFor(const ButtonArt& art, Look look) {
    const double h = art.hue;
    const double s = art.saturation;
    Palette p{Hsv(h, s * 0.35, 1.0), Hsv(h, s * 0.75, 1.0), Hsv(h, s, 0.86),
              Hsv(h, s, 0.42),       QColor(0, 0, 0),       0.55};
    switch (look) {
    case Look::Rest:
        break;
    case Look::Pale: {
        const QColor white(255, 255, 255);
        p.highlight = Mix(p.highlight, white, 0.6);
        p.light = Mix(p.light, white, 0.55);
        p.base = Mix(p.base, white, 0.5);
        p.shadow = Mix(p.shadow, white, 0.45);
        p.outline = white;
        p.gloss = 0.45;
        break;
    }
    case Look::Dark:
        p.highlight = Hsv(h, s * 0.8, 0.55);
        p.light = Hsv(h, s, 0.48);
        p.base = Hsv(h, s, 0.36);
        p.shadow = Hsv(h, s, 0.2);
        p.gloss = 0.2;
        break;
    }
    return p;
}

// Where the shape sits in the picture and how heavy its outline is, by look.
struct Frame {
    double margin;  // from the picture edge to the shape's edge
    double outline; // pen width, centred on the shape's edge
    double bevel;   // width of the rim between the edge and the face
};

Frame FrameFor(Look look) {
    switch (look) {
    case Look::Pale:
        return {2.1, 3.2, 3.2};
    case Look::Dark:
        return {3.4, 5.6, 4.6};
    case Look::Rest:
        break;
    }
    return {3.6, 1.2, 3.2};
}

// A closed polygon whose corners are rounded with the given radii (pixels), one per corner.
QPainterPath RoundedPolygon(const QPolygonF& points, const std::vector<double>& radii) {
    QPainterPath path;
    const auto n = static_cast<int>(points.size());
    auto along = [](QPointF from, QPointF to, double distance) {
        const QPointF d = to - from;
        const double length = std::hypot(d.x(), d.y());
        const double t = length > 0.0 ? std::min(0.5, distance / length) : 0.0;
        return from + d * t;
    };
    for (int i = 0; i < n; ++i) {
        const QPointF prev = points[(i + n - 1) % n];
        const QPointF corner = points[i];
        const QPointF next = points[(i + 1) % n];
        const double r = radii[static_cast<std::size_t>(i)];
        const QPointF in = along(corner, prev, r);
        const QPointF out = along(corner, next, r);
        if (i == 0) {
            path.moveTo(in);
        } else {
            path.lineTo(in);
        }
        path.quadTo(corner, out);
    }
    path.closeSubpath();
    return path;
}

// Maps the unit square onto `box`, after turning it by `degrees` about its centre.
QTransform UnitToBox(const QRectF& box, double degrees) {
    QTransform t;
    t.translate(box.center().x(), box.center().y());
    t.scale(box.width(), box.height());
    t.rotate(degrees);
    t.translate(-0.5, -0.5);
    return t;
}

// An arrow pointing up in the unit square, turned to `degrees` and fitted to `box`.
QPainterPath ArrowPath(const QRectF& box, double degrees) {
    const QPolygonF unit{{0.5, 0.0},  {1.0, 0.53},  {0.69, 0.53}, {0.69, 1.0},
                         {0.31, 1.0}, {0.31, 0.53}, {0.0, 0.53}};
    const QPolygonF points = UnitToBox(box, degrees).map(unit);
    return RoundedPolygon(points, {3.0, 3.5, 2.0, 3.0, 3.0, 2.0, 3.5});
}

// A shoulder-button badge: a tab with its outer top corner cut away, fitted to `box`.
QPainterPath BadgePath(const QRectF& box, bool mirrored) {
    QPolygonF unit{{0.30, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}, {0.0, 0.34}};
    if (mirrored) {
        for (QPointF& p : unit) {
            p.setX(1.0 - p.x());
        }
    }
    const QPolygonF points = UnitToBox(box, 0.0).map(unit);
    return RoundedPolygon(points, {7.0, 6.0, 6.0, 6.0, 7.0});
}

// The capital letter L or R in a unit square, as a filled outline (no font is involved, so the
// result is the same on every machine).
QPainterPath LetterPath(char letter) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    if (letter == 'L') {
        path.addRect(QRectF(0.14, 0.0, 0.34, 1.0));
        path.addRect(QRectF(0.14, 0.72, 0.78, 0.28));
        return path.simplified();
    }
    // R: a stem, a round bowl with its counter, and a slanted leg.
    QPainterPath stem;
    stem.addRect(QRectF(0.06, 0.0, 0.33, 1.0));
    QPainterPath bowl;
    bowl.moveTo(0.06, 0.0);
    bowl.lineTo(0.55, 0.0);
    bowl.arcTo(QRectF(0.25, 0.0, 0.6, 0.6), 90.0, -180.0);
    bowl.lineTo(0.06, 0.6);
    bowl.closeSubpath();
    QPainterPath counter;
    counter.moveTo(0.39, 0.19);
    counter.lineTo(0.55, 0.19);
    counter.arcTo(QRectF(0.44, 0.19, 0.22, 0.22), 90.0, -180.0);
    counter.lineTo(0.39, 0.41);
    counter.closeSubpath();
    QPainterPath leg;
    leg.addPolygon(QPolygonF{{0.42, 0.52}, {0.72, 0.52}, {1.0, 1.0}, {0.66, 1.0}});
    leg.closeSubpath();
    return stem.united(bowl).united(leg).subtracted(counter);
}

// The part of `shape` that lies further than `inset` pixels inside its edge.
QPainterPath InsetPath(const QPainterPath& shape, double inset) {
    QPainterPathStroker stroker;
    stroker.setWidth(2.0 * inset);
    stroker.setJoinStyle(Qt::RoundJoin);
    return shape.subtracted(stroker.createStroke(shape));
}

// How the gloss is kept inside the face: by clipping (the committed pictures), or by drawing
// only the shapes' intersection (for outputs that cannot clip, such as SVG).
enum class GlossFit { Clip, Intersect };

void PaintButton(QPainter& painter, const QSize& size, const ButtonArt& art, Look look,
                 GlossFit fit = GlossFit::Clip) {
    const Palette pal = PaletteFor(art, look);
    const Frame frame = FrameFor(look);
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(size))
                           .adjusted(frame.margin, frame.margin, -frame.margin, -frame.margin);

    const bool badge = art.kind == Kind::BadgeLeft || art.kind == Kind::BadgeRight;
    QPainterPath shape;
    switch (art.kind) {
    case Kind::BadgeLeft:
        shape = BadgePath(box, false);
        break;
    case Kind::BadgeRight:
        shape = BadgePath(box, true);
        break;
    case Kind::ArrowLeft:
        shape = ArrowPath(box, -90.0);
        break;
    case Kind::ArrowDown:
        shape = ArrowPath(box, 180.0);
        break;
    case Kind::ArrowUp:
        shape = ArrowPath(box, 0.0);
        break;
    case Kind::ArrowRight:
        shape = ArrowPath(box, 90.0);
        break;
    }
    const QRectF bounds = shape.boundingRect();

    // Bevel rim: lit from the top left.
    QLinearGradient rim(bounds.topLeft(), bounds.bottomRight());
    rim.setColorAt(0.0, pal.highlight);
    rim.setColorAt(0.45, pal.base);
    rim.setColorAt(1.0, pal.shadow);
    painter.fillPath(shape, rim);

    // Raised face, lighter at the top.
    const QPainterPath face = InsetPath(shape, frame.bevel);
    const QRectF faceBounds = face.boundingRect();
    QLinearGradient faceFill(faceBounds.topLeft(), faceBounds.bottomLeft());
    faceFill.setColorAt(0.0, pal.light);
    faceFill.setColorAt(1.0, pal.base);
    painter.fillPath(face, faceFill);

    // A thin crease between rim and face.
    QColor crease = pal.shadow;
    crease.setAlphaF(0.6f);
    painter.strokePath(face, QPen(crease, 0.8));

    // Gloss over the upper half of the face.
    painter.save();
    if (fit == GlossFit::Clip) {
        painter.setClipPath(face);
    }
    QLinearGradient gloss(faceBounds.topLeft(),
                          QPointF(faceBounds.left(), faceBounds.center().y()));
    gloss.setColorAt(0.0, QColor(255, 255, 255, static_cast<int>(255.0 * pal.gloss)));
    gloss.setColorAt(1.0, QColor(255, 255, 255, static_cast<int>(40.0 * pal.gloss)));
    const QRectF glossArea(faceBounds.left() - faceBounds.width() * 0.3,
                           faceBounds.top() - faceBounds.height() * 0.75, faceBounds.width() * 1.6,
                           faceBounds.height() * 1.2);
    QPainterPath glossShape;
    glossShape.addEllipse(glossArea);
    painter.fillPath(fit == GlossFit::Clip ? glossShape : glossShape.intersected(face), gloss);
    painter.restore();

    if (badge) {
        const bool left = art.kind == Kind::BadgeLeft;
        // The letter sits in the square part of the tab, away from the cut corner.
        const double lw = bounds.width() * 0.44;
        const double lh = bounds.height() * 0.58;
        const double lx = bounds.left() + bounds.width() * (left ? 0.32 : 0.24);
        const double ly = bounds.top() + bounds.height() * 0.23;
        QTransform place;
        place.translate(lx, ly);
        place.shear(-0.14, 0.0);
        place.translate(lh * 0.07, 0.0);
        place.scale(lw, lh);
        const QPainterPath glyph = place.map(LetterPath(left ? 'L' : 'R'));
        // Engraved: a light edge below and right, then the black letter.
        QColor lip = pal.highlight;
        lip.setAlphaF(0.85f);
        painter.fillPath(glyph.translated(0.9, 1.1), lip);
        painter.fillPath(glyph, QColor(0, 0, 0));
    }

    QPen pen(pal.outline, frame.outline);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(shape, pen);
}

QImage DrawButton(int indicator, Look look, int scale) {
    const QSize size = IndicatorSize(indicator);
    QImage canvas(size * scale, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    PaintButton(painter, size, kButtons[static_cast<std::size_t>(indicator - 1)], look);
    painter.end();
    return canvas;
}

QImage ToRgb888(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB888);
}

// Draws a keyed picture onto `target` with fuchsia left out.
void DrawKeyed(QPainter& painter, const QPointF& at, const QImage& keyed, int scale) {
    QImage argb = keyed.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            if (argb.pixel(x, y) == kKeyColour) {
                argb.setPixel(x, y, 0u);
            }
        }
    }
    const QImage shown =
        argb.scaled(argb.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    painter.drawImage(at, shown);
}

} // namespace

QSize IndicatorSize(int indicator) {
    if (indicator < 1 || indicator > kIndicatorCount) {
        return {};
    }
    return kSizes[static_cast<std::size_t>(indicator - 1)];
}

bool IsNearKey(QRgb colour) {
    const int dr = 255 - qRed(colour);
    const int dg = qGreen(colour);
    const int db = 255 - qBlue(colour);
    return std::max({dr, dg, db}) < kNearKeyDistance;
}

QImage FlattenToKey(const QImage& drawing) {
    const QImage straight = drawing.convertToFormat(QImage::Format_ARGB32);
    QImage out(straight.size(), QImage::Format_RGB888);
    for (int y = 0; y < straight.height(); ++y) {
        for (int x = 0; x < straight.width(); ++x) {
            const QRgb p = straight.pixel(x, y);
            QRgb kept = kKeyColour;
            if (qAlpha(p) >= kKeepAlpha) {
                kept = qRgb(qRed(p), qGreen(p), qBlue(p));
                if (IsNearKey(kept)) {
                    // Lift green until the colour no longer reads as the key.
                    kept = qRgb(qRed(kept), kNearKeyDistance, qBlue(kept));
                }
            }
            out.setPixel(x, y, kept);
        }
    }
    return out;
}

void PaintLaneButton(QPainter& painter, const QRectF& target, int indicator, Look look) {
    const QSize size = IndicatorSize(indicator);
    if (size.isEmpty()) {
        return;
    }
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / size.width(), target.height() / size.height());
    PaintButton(painter, size, kButtons[static_cast<std::size_t>(indicator - 1)], look,
                GlossFit::Intersect);
    painter.restore();
}

QImage ButtonPicture(int indicator, Look look, int scale) {
    if (indicator < 1 || indicator > kIndicatorCount) {
        return {};
    }
    return FlattenToKey(DrawButton(indicator, look, scale));
}

QImage IndicatorStrip(int indicator, int scale) {
    if (indicator < 1 || indicator > kIndicatorCount) {
        return {};
    }
    // The L strip holds its darkened badge before the pale one; the others the other way round.
    const std::array<Look, 3> looks = indicator == 1
                                          ? std::array<Look, 3>{Look::Rest, Look::Dark, Look::Pale}
                                          : std::array<Look, 3>{Look::Rest, Look::Pale, Look::Dark};
    const QSize size = IndicatorSize(indicator) * scale;
    QImage strip(size.width() * 3, size.height(), QImage::Format_RGB888);
    QPainter painter(&strip);
    for (int i = 0; i < 3; ++i) {
        painter.drawImage(QPoint(i * size.width(), 0),
                          ButtonPicture(indicator, looks[static_cast<std::size_t>(i)], scale));
    }
    painter.end();
    return strip;
}

QImage RecorderBackground(int scale) {
    QImage image(scale, scale, QImage::Format_RGB888);
    image.fill(QColor(0, 0, 0));
    return image;
}

QImage PreviewerBackground(int scale) {
    return ToRgb888(PaintStage(QSize(464, 452) * scale, QColor(kNavy)));
}

std::vector<Picture> AllPictures() {
    std::vector<Picture> pictures;
    // Lane pictures: the indicators' rest drawings, except "ia", the darkened arrow.
    const std::array<std::pair<const char*, int>, 6> lanes{
        {{"il", 1}, {"ia", 2}, {"ir", 5}, {"iu", 4}, {"id", 3}, {"rb", 6}}};
    const auto addLanes = [&](int scale, const char* suffix) {
        for (const auto& [name, indicator] : lanes) {
            const Look look = indicator == 2 ? Look::Dark : Look::Rest;
            pictures.push_back(
                {QStringLiteral("lanes/%1%2.bmp").arg(QLatin1String(name), QLatin1String(suffix)),
                 ButtonPicture(indicator, look, scale)});
        }
    };
    addLanes(1, "");
    for (int i = 1; i <= kIndicatorCount; ++i) {
        pictures.push_back(
            {QStringLiteral("indicators/Image%1.bmp").arg(i), ButtonPicture(i, Look::Rest)});
    }
    for (int i = 1; i <= kIndicatorCount; ++i) {
        pictures.push_back({QStringLiteral("strips/ImageList%1.bmp").arg(i), IndicatorStrip(i)});
    }
    // The recorder's indicators again at twice the size, for screens of double pixel density.
    for (int i = 1; i <= kIndicatorCount; ++i) {
        pictures.push_back(
            {QStringLiteral("indicators/Image%1@2x.bmp").arg(i), ButtonPicture(i, Look::Rest, 2)});
        pictures.push_back(
            {QStringLiteral("strips/ImageList%1@2x.bmp").arg(i), IndicatorStrip(i, 2)});
    }
    pictures.push_back({QStringLiteral("backgrounds/recorder.bmp"), RecorderBackground()});
    pictures.push_back({QStringLiteral("backgrounds/previewer.bmp"), PreviewerBackground()});
    // The note display's pictures again at twice the size: the lane pictures and backgrounds.
    addLanes(2, "@2x");
    pictures.push_back({QStringLiteral("backgrounds/recorder@2x.bmp"), RecorderBackground(2)});
    pictures.push_back({QStringLiteral("backgrounds/previewer@2x.bmp"), PreviewerBackground(2)});
    return pictures;
}

QImage ContactSheet() {
    constexpr int kScale = 2;
    constexpr int kGap = 16;
    const QImage stage = PreviewerBackground();
    const int stripWidth = 177 * kScale;
    const int leftWidth = kGap + 59 * kScale + kGap + stripWidth + kGap;
    const int rowHeight = 57 * kScale + kGap;
    QImage sheet(leftWidth + stage.width() + kGap, kGap + 7 * rowHeight + kGap,
                 QImage::Format_RGB888);
    sheet.fill(QColor(0, 0, 0));
    QPainter painter(&sheet);

    // Each indicator: its start picture, then its strip.
    for (int i = 1; i <= kIndicatorCount; ++i) {
        const int top = kGap + (i - 1) * rowHeight;
        DrawKeyed(painter, QPointF(kGap, top), ButtonPicture(i, Look::Rest), kScale);
        DrawKeyed(painter, QPointF(kGap + 59 * kScale + kGap, top), IndicatorStrip(i), kScale);
    }
    // The lane pictures in the order of the picture list.
    const std::vector<Picture> pictures = AllPictures();
    int x = kGap;
    for (std::size_t n = 0; n < 6; ++n) {
        DrawKeyed(painter, QPointF(x, kGap + 6 * rowHeight), pictures[n].image, kScale);
        x += pictures[n].image.width() * kScale + kGap;
    }

    // The previewer stage with its receptors along the top and a few rising notes.
    const QPointF origin(leftWidth, kGap);
    painter.drawImage(origin, stage);
    const std::array<std::pair<std::size_t, int>, 6> receptors{
        {{0, 20}, {1, 90}, {4, 161}, {3, 232}, {2, 308}, {5, 382}}};
    for (const auto& [n, column] : receptors) {
        DrawKeyed(painter, origin + QPointF(column, 0), pictures[n].image, 1);
    }
    const std::array<std::pair<std::size_t, QPoint>, 5> notes{
        {{1, {90, 150}}, {4, {161, 240}}, {0, {20, 300}}, {5, {382, 200}}, {2, {308, 380}}}};
    for (const auto& [n, at] : notes) {
        DrawKeyed(painter, origin + QPointF(at), pictures[n].image, 1);
    }
    painter.end();
    return sheet;
}

QString WriteAll(const QString& folder) {
    for (const Picture& picture : AllPictures()) {
        const QString file = QDir(folder).filePath(picture.path);
        if (!QDir().mkpath(QFileInfo(file).absolutePath())) {
            return QStringLiteral("Cannot create folder \"%1\"")
                .arg(QFileInfo(file).absolutePath());
        }
        if (!picture.image.save(file, "BMP")) {
            return QStringLiteral("Cannot write picture \"%1\"").arg(file);
        }
    }
    return {};
}

} // namespace zuvalo::artgen
