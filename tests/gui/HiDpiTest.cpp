// The recorder on a screen of double pixel density (QT_SCALE_FACTOR=2): the layout keeps its
// sizes in pixels of the layout, and the indicators show their double-size drawings.
#include "Fakes.h"

#include "gui/recorder/TForm1.h"

#include <QApplication>
#include <QTest>

using namespace zuvalo;
using namespace zuvalo::gui;
using namespace zuvalo::gui::testing;

class HiDpiTest : public QObject {
    Q_OBJECT

    FakeDialogs m_dialogs;

private slots:
    void indicatorsAreDrawnForTheScreen() {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        TForm1 form(std::make_unique<FakePlayer>(), m_dialogs);
        form.show();
        QCOMPARE(form.size(), QSize(TForm1::kClientWidth, TForm1::kClientHeight));
        const QSize sizes[] = {{58, 55}, {52, 56}, {56, 55}, {56, 55}, {53, 57}, {59, 55}};
        for (std::size_t i = 0; i < form.Images.size(); ++i) {
            const QPixmap& start = form.Images[i]->picture();
            QCOMPARE(start.devicePixelRatio(), 2.0);
            QCOMPARE(start.size(), sizes[i] * 2);
            QCOMPARE(form.Images[i]->size(), sizes[i]);
            QCOMPARE(form.ImageLists[i]->count(), 3);
            for (int p = 0; p < 3; ++p) {
                QCOMPARE(form.ImageLists[i]->picture(p).devicePixelRatio(), 2.0);
                QCOMPARE(form.ImageLists[i]->picture(p).size(), sizes[i] * 2);
            }
            // Picture 0 of the strip is the start picture, at the same density.
            QCOMPARE(form.ImageLists[i]->picture(0).toImage(), start.toImage());
        }
        form.Images[1]->setPicture(form.ImageLists[1]->picture(2));
        QCOMPARE(form.Images[1]->size(), sizes[1]);
    }
};

QTEST_MAIN(HiDpiTest)
#include "HiDpiTest.moc"
