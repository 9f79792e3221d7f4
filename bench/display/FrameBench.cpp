// Cost of one frame (background, move, draw, flip) with many notes, beside the same scene as
// QGraphicsPixmapItems in a QGraphicsScene, and the cost of drawing one lane picture by its
// runs beside QPainter with ARGB32 and premultiplied ARGB32. Each figure is the quietest of
// several rounds, so other work on the machine does not inflate it.
#include "BenchWindow.h"

#include "display/Pictures.h"

#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>

#include <memory>

using namespace zuvalo::display;
using namespace zuvalo::display::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 464;
constexpr int kHeight = 452;
constexpr int kVisible = 1000;
constexpr int kFramesPerRound = 50;

// Puts `total` notes in the previewer: kVisible of them spread over the surface (rising, all in
// view for kFramesPerRound frames), the rest far above it where the rectangle test skips them.
void PlaceNotes(TDXSpriteEngine& engine, std::size_t total) {
    const std::size_t stride = total / kVisible;
    std::size_t visible = 0;
    for (std::size_t i = 0; i < total; ++i) {
        TMySprite& s = engine.Sprite(i);
        if (i % stride == 0) {
            s.SetY(110 + static_cast<double>((visible * 37) % 280));
            ++visible;
        } else {
            s.SetY(-1000 - static_cast<double>(i % 5000));
        }
        s.SetSpeedY(-2);
    }
}

double OurFrameMs(std::size_t total) {
    BenchWindow window(kWidth, kHeight, BackgroundPicture(kWidth, kHeight));
    for (std::size_t i = 0; i < total; ++i) {
        const auto& lane = kLanes[i % 6];
        CreateNoteSprite(window.view(), lane.name, lane.column, RowAtBottom);
    }
    std::vector<double> rounds;
    for (int round = 0; round < 21; ++round) {
        PlaceNotes(window.DXSpriteEngine1, total);
        const auto start = Clock::now();
        for (int f = 0; f < kFramesPerRound; ++f) {
            FrameTick(window.view());
        }
        rounds.push_back(Milliseconds(Clock::now() - start) / kFramesPerRound);
        if (window.DXSpriteEngine1.drawnCount() != kVisible) {
            std::fprintf(stderr, "drew %zu sprites, expected %d\n",
                         window.DXSpriteEngine1.drawnCount(), kVisible);
            std::exit(1);
        }
    }
    return Percentile(rounds, 0.0); // the quietest round: other work on the machine only adds
}

QPixmap KeyedPixmap(const Bitmap& picture) {
    QImage image = ImageFromBitmap(picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((row[x] & 0xFFFFFFu) == (kFuchsia & 0xFFFFFFu)) {
                row[x] = 0;
            }
        }
    }
    return QPixmap::fromImage(image);
}

double SceneFrameMs(std::size_t total) {
    QGraphicsScene scene(0, 0, kWidth, kHeight);
    scene.setItemIndexMethod(QGraphicsScene::NoIndex); // the index only costs with moving items
    auto* background =
        scene.addPixmap(QPixmap::fromImage(ImageFromBitmap(BackgroundPicture(kWidth, kHeight))));
    background->setZValue(-1);
    std::vector<QPixmap> pixmaps;
    for (const auto& lane : kLanes) {
        pixmaps.push_back(KeyedPixmap(ArrowPicture(lane.width, lane.height, lane.colour)));
    }
    std::vector<QGraphicsPixmapItem*> items;
    items.reserve(total);
    const std::size_t stride = total / kVisible;
    std::size_t visible = 0;
    for (std::size_t i = 0; i < total; ++i) {
        auto* item = scene.addPixmap(pixmaps[i % 6]);
        const double y = i % stride == 0 ? 110 + static_cast<double>((visible++ * 37) % 280)
                                         : -1000 - static_cast<double>(i % 5000);
        item->setPos(kLanes[i % 6].column, y);
        items.push_back(item);
    }
    QImage target(kWidth, kHeight, QImage::Format_RGB32);
    std::vector<double> frames;
    for (int f = 0; f < 12; ++f) {
        const auto start = Clock::now();
        for (QGraphicsPixmapItem* item : items) {
            item->setPos(item->x(), item->y() - 2);
        }
        QPainter painter(&target);
        scene.render(&painter, QRectF(0, 0, kWidth, kHeight), QRectF(0, 0, kWidth, kHeight));
        painter.end();
        frames.push_back(Milliseconds(Clock::now() - start));
    }
    frames.erase(frames.begin(), frames.begin() + 2); // warm-up
    return Percentile(frames, 0.0);
}

// One lane picture drawn 1000 times onto the previewer surface, three ways.
std::map<std::string, double> PictureDrawFigures() {
    const Bitmap picture = ArrowPicture(56, 55, Rgb(80, 200, 240));
    TDXImageList list;
    PictureItem& item = list.Add("ia", picture, true);
    list.Load();
    Bitmap surface(kWidth, kHeight);
    QImage argb = KeyedPixmap(picture).toImage().convertToFormat(QImage::Format_ARGB32);
    QImage premultiplied = argb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage qtSurface(kWidth, kHeight, QImage::Format_RGB32);

    const auto time = [](auto&& draw) {
        std::vector<double> rounds;
        for (int round = 0; round < 15; ++round) {
            const auto start = Clock::now();
            for (int i = 0; i < 1000; ++i) {
                draw(i);
            }
            rounds.push_back(Milliseconds(Clock::now() - start) * 1000.0 / 1000.0);
        }
        return Percentile(rounds, 0.0); // microseconds per picture, quietest round
    };
    const double runs = time([&](int i) { item.Draw(surface, (i * 7) % 400, (i * 13) % 390, 0); });
    QPainter painter(&qtSurface);
    const double plain =
        time([&](int i) { painter.drawImage((i * 7) % 400, (i * 13) % 390, argb); });
    const double pre =
        time([&](int i) { painter.drawImage((i * 7) % 400, (i * 13) % 390, premultiplied); });
    painter.end();
    return {{"image.draw_us.runs", runs},
            {"image.draw_us.qpainter_argb32", plain},
            {"image.draw_us.qpainter_premultiplied", pre}};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::map<std::string, double> figures = PictureDrawFigures();
    figures["frame.tick_ms.n1k_visible"] = OurFrameMs(1000);
    figures["frame.tick_ms.n100k_1k_visible"] = OurFrameMs(100000);
    figures["frame.tick_ms.n1m_1k_visible"] = OurFrameMs(1000000);
    const double peer = SceneFrameMs(100000);
    figures["peer.qgraphicsscene.tick_ms.n100k_1k_visible"] = peer;
    figures["frame.speedup_vs_qgraphicsscene"] = peer / figures["frame.tick_ms.n100k_1k_visible"];
    WriteFigures("bench_display_frame", figures);
    return 0;
}
