/*
 * Paints a dim stage with three back-lit dancers onto an opaque image of the requested size.
 * PaintStage works in 464 x 452 design units and lets the painter's scale fit them to the image.
 * It layers from back to front: floor, speakers, beams, light pools, glints and last the dancers,
 * so the order of the steps decides what covers what. Each dancer starts as a pose in body-height
 * units, which Silhouette merges into one outline and PaintStage then scales, mirrors if asked and
 * sets down at the dancer's feet.
 */
#include "Stage.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTransform>

#include <array>
#include <cmath>
#include <vector>

namespace zuvalo::artgen {

namespace {

// Drawn for a 464 x 452 stage and scaled to other sizes.
constexpr double kDesignWidth = 464.0;
constexpr double kDesignHeight = 452.0;

// A dancer's pose in units of body height: feet on y = 0, up is negative.
struct Pose {
    QPointF head;
    double headRadius;
    QPointF neck;
    QPointF pelvis;
    // Left is the side of smaller x as the pose is written; a mirrored dancer swaps the sides in
    // the picture.
    std::array<QPointF, 3> armLeft; // shoulder, elbow, hand
    std::array<QPointF, 3> armRight;
    std::array<QPointF, 3> legLeft; // hip, knee, foot
    std::array<QPointF, 3> legRight;
    bool ponytail;
    bool skirt;
};

// Arms up in a V, one knee lifted.
const Pose kCheer{{0.0, -0.915},
                  0.062,
                  {0.0, -0.835},
                  {0.0, -0.50},
                  {{{-0.08, -0.81}, {-0.19, -0.95}, {-0.25, -1.10}}},
                  {{{0.08, -0.81}, {0.19, -0.95}, {0.25, -1.10}}},
                  {{{-0.045, -0.50}, {-0.07, -0.25}, {-0.08, 0.0}}},
                  {{{0.045, -0.50}, {0.19, -0.37}, {0.13, -0.17}}},
                  true,
                  true};

// A lunge with one arm pointing high.
const Pose kPoint{{0.03, -0.905},
                  0.06,
                  {0.02, -0.825},
                  {-0.02, -0.47},
                  {{{-0.07, -0.80}, {-0.20, -0.70}, {-0.33, -0.64}}},
                  {{{0.10, -0.80}, {0.22, -0.92}, {0.33, -1.04}}},
                  {{{-0.06, -0.47}, {-0.22, -0.28}, {-0.32, -0.02}}},
                  {{{0.03, -0.47}, {0.13, -0.23}, {0.16, 0.0}}},
                  false,
                  false};

// Hand on hip, the other arm up, one leg kicked out.
const Pose kKick{{0.0, -0.915},
                 0.062,
                 {0.0, -0.835},
                 {0.0, -0.50},
                 {{{-0.08, -0.81}, {-0.17, -0.68}, {-0.07, -0.57}}},
                 {{{0.08, -0.81}, {0.15, -0.97}, {0.11, -1.13}}},
                 {{{-0.045, -0.50}, {-0.09, -0.26}, {-0.10, 0.0}}},
                 {{{0.045, -0.50}, {0.24, -0.38}, {0.42, -0.34}}},
                 true,
                 false};

// A tapered capsule from `a` (radius ra) to `b` (radius rb).
QPainterPath Capsule(QPointF a, double ra, QPointF b, double rb) {
    QPainterPath ends;
    ends.addEllipse(a, ra, ra);
    QPainterPath other;
    other.addEllipse(b, rb, rb);
    ends = ends.united(other);
    const QPointF d = b - a;
    const double length = std::hypot(d.x(), d.y());
    // Coincident centres give no direction for a normal, and the division below needs a length
    // above zero, so the two discs alone are the result.
    if (length <= 0.0) {
        return ends;
    }
    // The unit normal to the axis puts the side polygon's corners on each circle at its own
    // radius.
    const QPointF n(-d.y() / length, d.x() / length);
    QPainterPath side;
    side.addPolygon(QPolygonF{a + n * ra, b + n * rb, b - n * rb, a - n * ra});
    side.closeSubpath();
    return ends.united(side);
}

// An arm or leg through three joints, narrowing from `root` to `tip` width.
QPainterPath Limb(const std::array<QPointF, 3>& joints, double root, double middle, double tip) {
    // Both capsules share the middle joint and its radius, so the bend is round and has no step.
    // Widths are halved because Capsule takes radii.
    return Capsule(joints[0], root / 2.0, joints[1], middle / 2.0)
        .united(Capsule(joints[1], middle / 2.0, joints[2], tip / 2.0));
}

// A foot at the end of a leg, pointing away from the hip.
QPainterPath Foot(const std::array<QPointF, 3>& leg) {
    // Compared in pose units, before any mirroring: kCheer's lifted leg has its hip at 0.045 and
    // its foot at 0.13, so that foot points towards larger x.
    const double outward = leg[2].x() >= leg[0].x() ? 1.0 : -1.0;
    QPainterPath path;
    path.addEllipse(leg[2] + QPointF(0.03 * outward, 0.004), 0.05, 0.022);
    return path;
}

QPainterPath Ellipse(QPointF centre, double rx, double ry) {
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return path;
}

QPainterPath Polygon(const QPolygonF& points) {
    QPainterPath path;
    path.addPolygon(points);
    path.closeSubpath();
    return path;
}

// The silhouette of a pose, in pose units: the union of its parts.
QPainterPath Silhouette(const Pose& pose) {
    std::vector<QPainterPath> parts;
    parts.push_back(Ellipse(pose.head, pose.headRadius * 0.9, pose.headRadius));
    if (pose.ponytail) {
        parts.push_back(Ellipse(pose.head + QPointF(0.06, 0.0), 0.03, 0.055));
    }
    // The neck ends 0.03 below its joint, past the torso's top edge at 0.025, so the two overlap
    // and leave no gap.
    parts.push_back(Capsule(pose.head, 0.02, pose.neck + QPointF(0.0, 0.03), 0.022));

    const QPainterPath torso =
        Polygon({pose.neck + QPointF(-0.08, 0.025), pose.neck + QPointF(0.08, 0.025),
                 pose.pelvis + QPointF(0.05, -0.12), pose.pelvis + QPointF(0.065, 0.0),
                 pose.pelvis + QPointF(-0.065, 0.0), pose.pelvis + QPointF(-0.05, -0.12)});
    // The stroke is centred on the torso's edge, so adding it grows the torso by half the width,
    // 0.0175, and rounds its corners.
    QPainterPathStroker soft;
    soft.setWidth(0.035);
    soft.setJoinStyle(Qt::RoundJoin);
    parts.push_back(torso.united(soft.createStroke(torso)));
    if (pose.skirt) {
        parts.push_back(
            Polygon({pose.pelvis + QPointF(-0.065, -0.07), pose.pelvis + QPointF(0.065, -0.07),
                     pose.pelvis + QPointF(0.14, 0.08), pose.pelvis + QPointF(-0.14, 0.08)}));
    }
    for (const auto* arm : {&pose.armLeft, &pose.armRight}) {
        parts.push_back(Limb(*arm, 0.064, 0.048, 0.036));
        parts.push_back(Ellipse((*arm)[2], 0.026, 0.026));
    }
    for (const auto* leg : {&pose.legLeft, &pose.legRight}) {
        parts.push_back(Limb(*leg, 0.1, 0.07, 0.05));
        parts.push_back(Foot(*leg));
    }
    // One merged outline lets the caller fill and shift the body as a single shape.
    QPainterPath body;
    for (const QPainterPath& part : parts) {
        body = body.united(part);
    }
    return body;
}

// The pose is only pointed to, so it must outlive the entry; those in kDancers are constants.
struct Dancer {
    const Pose* pose;
    QPointF feet; // design pixels
    double height;
    bool mirrored;
};

// Mirroring turns the third dancer's kick inwards: the foot at 0.42 lands at 354 - 0.42 * 138,
// about x 296. Unmirrored it would reach 412, where the right speaker begins.
const std::array<Dancer, 3> kDancers{{
    {&kPoint, {112.0, 408.0}, 138.0, false},
    {&kCheer, {232.0, 418.0}, 160.0, false},
    {&kKick, {354.0, 408.0}, 138.0, true},
}};

const QColor kBeam(78, 124, 196);
const QColor kRim(96, 150, 224);
const QColor kShadowBody(3, 6, 12);

// Cone and ellipse are united before filling, so the translucent light is not laid twice where
// they overlap.
void PaintBeam(QPainter& painter, double x, double floorY) {
    // A cone from a lamp above the stage, landing on the floor as a flat ellipse.
    const QPainterPath beam =
        Polygon({{x - 8.0, 40.0}, {x + 8.0, 40.0}, {x + 54.0, floorY}, {x - 54.0, floorY}})
            .united(Ellipse(QPointF(x, floorY), 54.0, 9.0));
    // With the floor at 408 the fade runs from y 40 to 417, and its first 35 percent, down to
    // about y 172, stays fully clear.
    QLinearGradient fade(QPointF(x, 40.0), QPointF(x, floorY + 9.0));
    QColor clear = kBeam;
    clear.setAlpha(0);
    QColor lit = kBeam;
    lit.setAlpha(34);
    fade.setColorAt(0.0, clear);
    fade.setColorAt(0.35, clear);
    fade.setColorAt(1.0, lit);
    painter.fillPath(beam, fade);
}

// The glow is a circle of radius rx squashed about its centre, so shape and gradient flatten
// together and the light reaches zero at the ellipse's edge. For rx 80 and ry 9 the vertical scale
// is 0.1125; rx must not be zero.
void PaintPool(QPainter& painter, QPointF centre, double rx, double ry) {
    QRadialGradient glow(centre, rx);
    QColor lit = kBeam;
    lit.setAlpha(80);
    QColor clear = kBeam;
    clear.setAlpha(0);
    glow.setColorAt(0.0, lit);
    glow.setColorAt(1.0, clear);
    painter.save();
    painter.translate(centre);
    painter.scale(1.0, ry / rx);
    painter.translate(-centre);
    QPainterPath pool;
    pool.addEllipse(centre, rx, rx);
    painter.fillPath(pool, glow);
    painter.restore();
}

// Changes the painter's pen and brush and leaves them changed. The later steps of PaintStage pass
// a brush or pen with each path, so they don't depend on that state.
void PaintSpeaker(QPainter& painter, const QRectF& box) {
    painter.setPen(QPen(QColor(26, 42, 64), 1.2));
    painter.setBrush(QColor(12, 21, 33));
    painter.drawRoundedRect(box, 3.0, 3.0);
    painter.setBrush(QColor(6, 11, 18));
    const double r = box.width() * 0.32;
    painter.drawEllipse(QPointF(box.center().x(), box.top() + box.height() * 0.3), r, r);
    painter.drawEllipse(QPointF(box.center().x(), box.top() + box.height() * 0.72), r * 1.15,
                        r * 1.15);
    painter.setBrush(QColor(20, 34, 52));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(box.center().x(), box.top() + box.height() * 0.3), r * 0.35,
                        r * 0.35);
    painter.drawEllipse(QPointF(box.center().x(), box.top() + box.height() * 0.72), r * 0.4,
                        r * 0.4);
}

void PaintSparkle(QPainter& painter, QPointF at, double size, int alpha) {
    QColor c(120, 160, 220, alpha);
    QPainterPath star;
    star.moveTo(at + QPointF(0.0, -size));
    // Each curve has the centre as its control point, which pulls the sides inwards and leaves
    // four thin tips at distance `size`.
    star.quadTo(at, at + QPointF(size, 0.0));
    star.quadTo(at, at + QPointF(0.0, size));
    star.quadTo(at, at + QPointF(-size, 0.0));
    star.quadTo(at, at + QPointF(0.0, -size));
    star.closeSubpath();
    painter.fillPath(star, c);
}

} // namespace

QImage PaintStage(QSize size, QColor base) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(base);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The axes scale separately: 928 x 904 doubles both, while a size of other proportions
    // stretches the drawing.
    painter.scale(size.width() / kDesignWidth, size.height() / kDesignHeight);

    // Stage floor: a low ellipse whose far edge catches a little light.
    const QPointF floorCentre(232.0, 436.0);
    // The ellipse is larger than the stage, spanning x -14 to 478 and reaching down to y 476, so
    // the picture's edge cuts it. At y 452 it covers only about x 6.5 to 457.5, which leaves the
    // bottom corners in the base colour.
    QPainterPath floor;
    floor.addEllipse(floorCentre, 246.0, 40.0);
    painter.fillPath(floor, QColor(11, 20, 33));
    painter.strokePath(floor, QPen(QColor(30, 50, 78), 1.2));
    QPainterPath innerRing;
    innerRing.addEllipse(floorCentre, 200.0, 26.0);
    painter.strokePath(innerRing, QPen(QColor(16, 28, 44), 1.0));

    // Speaker stacks at the wings.
    PaintSpeaker(painter, QRectF(12.0, 322.0, 40.0, 92.0));
    PaintSpeaker(painter, QRectF(412.0, 322.0, 40.0, 92.0));

    // Spotlight beams, invisible near the top where the receptors sit.
    for (const Dancer& d : kDancers) {
        PaintBeam(painter, d.feet.x(), d.feet.y());
    }
    for (const Dancer& d : kDancers) {
        PaintPool(painter, d.feet + QPointF(0.0, 2.0), d.height * 0.5, 9.0);
    }

    // A few faint glints in the air.
    const std::array<QPointF, 9> glints{{{58.0, 190.0},
                                         {176.0, 142.0},
                                         {300.0, 170.0},
                                         {418.0, 214.0},
                                         {36.0, 262.0},
                                         {268.0, 112.0},
                                         {150.0, 236.0},
                                         {440.0, 128.0},
                                         {330.0, 250.0}}};
    for (std::size_t i = 0; i < glints.size(); ++i) {
        // Sizes cycle through three values and alphas through four, so a pair would repeat only
        // after twelve glints and all nine differ.
        PaintSparkle(painter, glints[i], 2.5 + static_cast<double>(i % 3),
                     40 + 14 * static_cast<int>(i % 4));
    }

    // Dancers, back-lit: a rim of beam light on the upper left, then the dark body.
    for (const Dancer& d : kDancers) {
        QTransform place;
        // Points are scaled first and moved second, which keeps y = 0 on the dancer's feet:
        // kCheer's head centre at -0.915 goes to 418 - 0.915 * 160 = 271.6.
        place.translate(d.feet.x(), d.feet.y());
        place.scale(d.mirrored ? -d.height : d.height, d.height);
        const QPainterPath body = place.map(Silhouette(*d.pose));
        // The shifts are made after the mapping, so the rim stays on the upper left for the
        // mirrored dancer too and doesn't vary with height. The body goes on last and leaves only
        // slivers of both shifted copies showing.
        painter.fillPath(body.translated(-1.2, -1.2), kRim);
        painter.fillPath(body.translated(1.0, 0.6), QColor(14, 24, 40));
        painter.fillPath(body, kShadowBody);
    }
    painter.end();
    return image;
}

} // namespace zuvalo::artgen
