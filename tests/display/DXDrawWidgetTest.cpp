/*
 * Drives a real TDXDraw widget through initialising, drawing, flipping, resizing and hiding, and
 * judges it by grabbing what it paints. Drawing goes to the surface, and a flip turns the surface
 * into the frame that later repaints show. The picture tests write bitmaps to a temporary folder,
 * load them into a TDXImageList, and check names, transparency and the error for a missing path.
 */
#include "fakes/TestPictures.h"

#include "base/Error.h"
#include "display/DXDraw.h"
#include "display/Pictures.h"

#include <QTemporaryDir>
#include <QtTest>

namespace zuvalo::display {

class DXDrawWidgetTest : public QObject {
    Q_OBJECT
private slots:
    void firstShowingInitialisesUnlessRequestedBefore();
    void flipShowsTheFrameAndRepaintShowsTheLastOne();
    void smallerSurfaceIsCentred();
    void heightIsTheControlsBeforeShowing();
    void picturesLoadFromFilesWithFuchsiaKey();
    void missingPictureFailsWithThePath();
};

namespace {

// Grabbing makes the widget paint itself into an image, so this also works before it is shown. The
// coordinates index image pixels, which equal widget coordinates only at a device pixel ratio of
// 1.
QRgb ShownAt(QWidget& widget, int x, int y) {
    return widget.grab().toImage().pixel(x, y);
}

} // namespace

void DXDrawWidgetTest::firstShowingInitialisesUnlessRequestedBefore() {
    int initialisations = 0;
    TDXDraw automatic;
    automatic.resize(30, 20);
    automatic.OnInitialize = [&] {
        ++initialisations;
    };
    automatic.show();
    QCOMPARE(initialisations, 1);
    QVERIFY(automatic.initialized());
    QCOMPARE(automatic.surface().width(), 30);
    automatic.hide();
    automatic.show();
    QCOMPARE(initialisations, 1);

    int requested = 0;
    TDXDraw early;
    early.resize(30, 20);
    early.OnInitialize = [&] {
        ++requested;
    };
    // An explicit initialisation counts as the first one, even when it is finalised again before
    // showing. The show below must therefore neither call the handler again nor bring the surface
    // back.
    early.initialize();
    early.finalize();
    early.show();
    QCOMPARE(requested, 1);
    QVERIFY(!early.initialized());
    QCOMPARE(ShownAt(early, 5, 5), qRgb(0, 0, 0)); // nothing drawn while not initialised
}

void DXDrawWidgetTest::flipShowsTheFrameAndRepaintShowsTheLastOne() {
    TDXDraw draw;
    draw.resize(40, 30);
    draw.initialize();
    draw.show();
    QCOMPARE(ShownAt(draw, 39, 29), qRgb(0, 0, 0));
    draw.surface().fill(Rgb(10, 20, 30));
    QCOMPARE(ShownAt(draw, 39, 29), qRgb(0, 0, 0)); // not shown before the flip
    draw.flip();
    QCOMPARE(draw.screenImage().pixel(0, 0), qRgb(10, 20, 30));
    draw.surface().fill(Rgb(99, 99, 99));
    draw.repaint();
    QCOMPARE(ShownAt(draw, 39, 29), qRgb(10, 20, 30));
    draw.initialize();
    QCOMPARE(ShownAt(draw, 39, 29), qRgb(0, 0, 0)); // black at every initialisation
}

void DXDrawWidgetTest::smallerSurfaceIsCentred() {
    TDXDraw draw;
    draw.resize(100, 50);
    draw.initialize();
    draw.surface().fill(Rgb(200, 0, 0));
    draw.flip();
    // Resizing after the flip leaves the 100 x 50 surface as it was. The margins are (200 - 100) /
    // 2 = 50 and (100 - 50) / 2 = 25, so the frame covers columns 50 to 149 and rows 25 to 74.
    draw.resize(200, 100);
    draw.show();
    QCOMPARE(ShownAt(draw, 50, 25), qRgb(200, 0, 0));
    QCOMPARE(ShownAt(draw, 149, 74), qRgb(200, 0, 0));
    QCOMPARE(ShownAt(draw, 49, 25), qRgb(0, 0, 0));
    QCOMPARE(ShownAt(draw, 150, 75), qRgb(0, 0, 0));
}

void DXDrawWidgetTest::heightIsTheControlsBeforeShowing() {
    QWidget window;
    auto* draw = new TDXDraw(&window);
    draw->setGeometry(8, 8, 413, 153);
    QCOMPARE(draw->Height(), 153);
    draw->initialize();
    QCOMPARE(draw->surface().width(), 413);
    QCOMPARE(draw->surface().height(), 153);
}

void DXDrawWidgetTest::picturesLoadFromFilesWithFuchsiaKey() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + QLatin1Char('/');
    QImage background(4, 3, QImage::Format_RGB888);
    background.fill(QColor(8, 15, 25));
    QVERIFY(background.save(folder + QStringLiteral("background.bmp"), "BMP"));
    // The background takes index 0 and the lanes follow in this order, which puts "ir" at index 3.
    for (const char* name : {"il", "ia", "ir", "iu", "id", "rb"}) {
        const QImage lane =
            ImageFromBitmap(fakes::TestPicture(10, 5, 1)).convertToFormat(QImage::Format_RGB888);
        QVERIFY(lane.save(folder + QLatin1String(name) + QStringLiteral(".bmp"), "BMP"));
    }
    TDXImageList list;
    LoadWindowPictures(list, folder + QStringLiteral("background.bmp"), folder);
    QCOMPARE(list.Count(), 7);
    QCOMPARE(list.Item(0).Name(), std::string("Background"));
    QVERIFY(!list.Item(0).Transparent());
    QCOMPARE(list.Item(3).Name(), std::string("ir"));
    QVERIFY(list.Item(3).Transparent());
    QCOMPARE(list.Item(3).Width(), 10);

    list.Load();
    Bitmap target(10, 5, Rgb(1, 1, 1));
    list.Item(3).Draw(target, 0, 0, 0);
    // The test picture stores row, column and tag as red, green and blue, so column 2 of row 3
    // with tag 1 gives (3, 2, 1).
    QCOMPARE(target.pixel(2, 3), Rgb(3, 2, 1));
    QCOMPARE(target.pixel(9, 0), Rgb(1, 1, 1)); // fuchsia is transparent
}

void DXDrawWidgetTest::missingPictureFailsWithThePath() {
    TDXImageList list;
    try {
        LoadWindowPictures(list, QStringLiteral(":/no/such.bmp"), QStringLiteral(":/no/"));
        QFAIL("no error");
    } catch (const Error& e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("Cannot load picture \":/no/such.bmp\""));
    }
    // The background is the first picture to fail, and the list must not keep a partial entry for
    // it.
    QCOMPARE(list.Count(), 0);
}

} // namespace zuvalo::display

QTEST_MAIN(zuvalo::display::DXDrawWidgetTest)
#include "DXDrawWidgetTest.moc"
