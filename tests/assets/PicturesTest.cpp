// The committed pictures and icons: that the generator reproduces them exactly, that the program
// embeds them, and that they keep the rules the windows rely on (sizes, 24-bit, fuchsia key, strip
// order).
#include "ArtGen.h"
#include "AssetPaths.h"
#include "Icon.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace {

using zuvalo::artgen::kKeyColour;
using zuvalo::artgen::kNavy;

// The macro has to expand to a string literal, as QStringLiteral accepts nothing else.
const QString kAssets = QStringLiteral(ZUVALO_ASSETS_DIR);

// Gives an empty array for a file that cannot be opened, so a missing file looks like an empty
// one. Callers that compare two files therefore check one of them for being empty first; otherwise
// two missing files would count as equal.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// Brings each picture to one 32-bit format without alpha, so that pixels can be compared directly
// with opaque colours such as kKeyColour and pictures with each other.
QImage Load(const QString& relative) {
    return QImage(QDir(kAssets).filePath(relative)).convertToFormat(QImage::Format_RGB32);
}

// For failure messages and trace labels, which take standard strings.
std::string Str(const QString& s) {
    return s.toStdString();
}

// Weighted brightness in whole numbers from 0 (black) to 255 (white). The weights add up to 1000;
// pure green, for example, gives 587 * 255 / 1000 = 149.
int Luminance(QRgb c) {
    return (299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c)) / 1000;
}

// Facts about one keyed picture that the checks below compare.
struct KeyedStats {
    int opaque = 0;
    long long luminanceSum = 0;
    int edge = 0;      // opaque pixels next to a fuchsia pixel (or the picture's border)
    int edgeLight = 0; // ... of which near white
    int edgeDark = 0;  // ... of which near black
    // A picture without opaque pixels gives 0 instead of dividing by zero.
    double meanLuminance() const { return opaque ? double(luminanceSum) / opaque : 0.0; }
};

// Gathers the facts in one pass over the picture. Pixels of the key colour are skipped, so the
// sums describe the drawing alone.
KeyedStats StatsOf(const QImage& image) {
    KeyedStats s;
    const int w = image.width();
    const int h = image.height();
    // Positions outside the picture count as key, so a drawing that touches the border has an edge
    // there. The bounds are tested first, which keeps pixel() from being called outside the image.
    auto keyAt = [&](int x, int y) {
        return x < 0 || y < 0 || x >= w || y >= h || image.pixel(x, y) == kKeyColour;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            if (c == kKeyColour) {
                continue;
            }
            ++s.opaque;
            s.luminanceSum += Luminance(c);
            // Only the four direct neighbours decide; a pixel that meets the key colour just at a
            // corner is not an edge pixel.
            if (keyAt(x - 1, y) || keyAt(x + 1, y) || keyAt(x, y - 1) || keyAt(x, y + 1)) {
                ++s.edge;
                // No pixel can pass both limits, and one between 50 and 200 passes neither. So
                // edgeLight + edgeDark equals edge exactly when the whole outline is near white or
                // near black.
                s.edgeLight += Luminance(c) >= 200 ? 1 : 0;
                s.edgeDark += Luminance(c) <= 50 ? 1 : 0;
            }
        }
    }
    return s;
}

// The keyed pictures of the set, each as its own image (strips cut into their three pictures).
struct Keyed {
    std::string name;
    QImage image;
};

// Returns 30 pictures: 6 lanes, 6 indicators and 3 from each of the 6 strips. The names serve as
// labels in failure messages.
std::vector<Keyed> KeyedPictures() {
    std::vector<Keyed> out;
    for (const char* lane : {"il", "ia", "ir", "iu", "id", "rb"}) {
        out.push_back({lane, Load(QStringLiteral("lanes/%1.bmp").arg(QLatin1String(lane)))});
    }
    for (int n = 1; n <= 6; ++n) {
        out.push_back(
            {"Image" + std::to_string(n), Load(QStringLiteral("indicators/Image%1.bmp").arg(n))});
        const QImage strip = Load(QStringLiteral("strips/ImageList%1.bmp").arg(n));
        // The three pictures lie side by side at equal width. ImageList1 is 174 wide, so each is
        // 58 wide and they start at x = 0, 58 and 116.
        const int w = strip.width() / 3;
        for (int i = 0; i < 3; ++i) {
            out.push_back({"ImageList" + std::to_string(n) + "[" + std::to_string(i) + "]",
                           strip.copy(i * w, 0, w, strip.height())});
        }
    }
    return out;
}

// Cuts one picture out of a strip: indicator runs from 1 to 6 as in the file names, index from 0
// to 2 from the left.
QImage StripPicture(int indicator, int index) {
    const QImage strip = Load(QStringLiteral("strips/ImageList%1.bmp").arg(indicator));
    const int w = strip.width() / 3;
    return strip.copy(index * w, 0, w, strip.height());
}

// Fails when the file the generator wrote under `folder` is not the committed one, keeping the
// generator's file beside the build as "<path>.actual" for a reviewer to compare.
void ExpectCommitted(const QString& folder, const QString& path) {
    const QByteArray actual = ReadAll(QDir(folder).filePath(path));
    const QByteArray committed = ReadAll(QDir(kAssets).filePath(path));
    // An empty result here means the generator did not write the file. The assertion leaves this
    // function only, so the caller goes on to its next picture.
    ASSERT_FALSE(actual.isEmpty()) << Str(path);
    if (actual != committed) {
        const QString keep =
            QDir(QStringLiteral(ZUVALO_ACTUAL_DIR)).filePath(path) + QStringLiteral(".actual");
        // The paths contain a subfolder such as "lanes/", which has to exist before the file can
        // be opened for writing.
        QDir().mkpath(QFileInfo(keep).absolutePath());
        QFile out(keep);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(actual);
        }
        ADD_FAILURE() << Str(path) << " differs from what the generator draws; "
                      << "its output is in " << Str(keep) << " (run `make assets`)";
    }
}

TEST(Pictures, GeneratorReproducesTheCommittedFilesByteForByte) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // WriteAll returns an error text, and an empty one means success.
    ASSERT_EQ(zuvalo::artgen::WriteAll(temp.path()), QString());

    QStringList written;
    for (const auto& picture : zuvalo::artgen::AllPictures()) {
        written << picture.path;
        ExpectCommitted(temp.path(), picture.path);
    }
    // No committed picture is left over that the generator no longer makes.
    QDirIterator it(kAssets, {QStringLiteral("*.bmp")}, QDir::Files, QDirIterator::Subdirectories);
    // The reverse check: the loop above finds files that are missing or differ, this one finds
    // committed files the generator does not list. The relative path has the same form as
    // picture.path, for example "lanes/il.bmp".
    while (it.hasNext()) {
        const QString relative = QDir(kAssets).relativeFilePath(it.next());
        EXPECT_TRUE(written.contains(relative)) << Str(relative) << " is not made by the generator";
    }
}

TEST(Pictures, EveryPictureIsEmbeddedAsAResource) {
    for (const auto& picture : zuvalo::artgen::AllPictures()) {
        // QFile reads embedded resources through the ":/" prefix, so the same helper serves both
        // sides. The emptiness check keeps two failed reads from passing as equal.
        const QByteArray embedded = ReadAll(QStringLiteral(":/assets/") + picture.path);
        EXPECT_FALSE(embedded.isEmpty()) << Str(picture.path);
        EXPECT_EQ(embedded, ReadAll(QDir(kAssets).filePath(picture.path))) << Str(picture.path);
    }
    // Samples of the paths built by the asset helpers: each has to lead to an embedded picture
    // that decodes.
    EXPECT_FALSE(QImage(zuvalo::assets::LanePicturePath(u"rb")).isNull());
    EXPECT_FALSE(QImage(zuvalo::assets::IndicatorPicturePath(6)).isNull());
    EXPECT_FALSE(QImage(zuvalo::assets::IndicatorStripPath(1)).isNull());
    EXPECT_FALSE(QImage(QString::fromLatin1(zuvalo::assets::kPreviewerBackgroundPath)).isNull());
    EXPECT_FALSE(QImage(QString::fromLatin1(zuvalo::assets::kRecorderBackgroundPath)).isNull());
}

struct SizeCase {
    const char* path;
    int width;
    int height;
};

TEST(Pictures, SizesAndTwentyFourBitDepth) {
    // 20 single-size pictures and 8 at double size. A strip is three times as wide as its
    // indicator: Image2 is 52 wide and ImageList2 is 156.
    const std::array<SizeCase, 28> cases{{
        {"lanes/il.bmp", 58, 55},
        {"lanes/ia.bmp", 52, 56},
        {"lanes/ir.bmp", 53, 57},
        {"lanes/iu.bmp", 56, 55},
        {"lanes/id.bmp", 56, 55},
        {"lanes/rb.bmp", 59, 55},
        {"indicators/Image1.bmp", 58, 55},
        {"indicators/Image2.bmp", 52, 56},
        {"indicators/Image3.bmp", 56, 55},
        {"indicators/Image4.bmp", 56, 55},
        {"indicators/Image5.bmp", 53, 57},
        {"indicators/Image6.bmp", 59, 55},
        {"strips/ImageList1.bmp", 174, 55},
        {"strips/ImageList2.bmp", 156, 56},
        {"strips/ImageList3.bmp", 168, 55},
        {"strips/ImageList4.bmp", 168, 55},
        {"strips/ImageList5.bmp", 159, 57},
        {"strips/ImageList6.bmp", 177, 55},
        {"backgrounds/recorder.bmp", 1, 1},
        {"backgrounds/previewer.bmp", 464, 452},
        {"lanes/il@2x.bmp", 116, 110},
        {"lanes/ia@2x.bmp", 104, 112},
        {"lanes/ir@2x.bmp", 106, 114},
        {"lanes/iu@2x.bmp", 112, 110},
        {"lanes/id@2x.bmp", 112, 110},
        {"lanes/rb@2x.bmp", 118, 110},
        {"backgrounds/recorder@2x.bmp", 2, 2},
        {"backgrounds/previewer@2x.bmp", 928, 904},
    }};
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.path);
        // Works on the raw bytes, because Load() converts to 32 bits and would hide the depth
        // stored in the file.
        const QByteArray bytes = ReadAll(QDir(kAssets).filePath(QLatin1String(c.path)));
        // A BMP file starts with a 14-byte file header and a 40-byte information header. The check
        // also makes the reads at offsets 28 and 29 valid.
        ASSERT_GE(bytes.size(), 54);
        EXPECT_EQ(bytes.left(2), QByteArray("BM"));
        // The depth is a 16-bit number with its low byte first: bytes 24 and 0 give 24 | (0 << 8)
        // = 24. The casts keep a byte of 128 or more from turning negative where char is signed.
        const int bitsPerPixel =
            static_cast<unsigned char>(bytes[28]) | (static_cast<unsigned char>(bytes[29]) << 8);
        EXPECT_EQ(bitsPerPixel, 24);
        const QImage image = QImage::fromData(bytes, "BMP");
        EXPECT_EQ(image.size(), QSize(c.width, c.height));
        EXPECT_FALSE(image.hasAlphaChannel());
    }
}

TEST(Pictures, KeyedPicturesHaveFuchsiaCornersAndCleanEdges) {
    for (const Keyed& k : KeyedPictures()) {
        SCOPED_TRACE(k.name);
        const QImage& im = k.image;
        const int r = im.width() - 1;
        const int b = im.height() - 1;
        for (const QPoint corner : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)}) {
            EXPECT_EQ(im.pixel(corner), kKeyColour) << corner.x() << "," << corner.y();
        }
        int nearKey = 0;
        for (int y = 0; y < im.height(); ++y) {
            for (int x = 0; x < im.width(); ++x) {
                const QRgb c = im.pixel(x, y);
                // Counts pixels that belong to the drawing but are close to fuchsia. The exact key
                // colour is left out, as it is the background.
                nearKey += c != kKeyColour && zuvalo::artgen::IsNearKey(c) ? 1 : 0;
            }
        }
        EXPECT_EQ(nearKey, 0) << "opaque pixels that read as the key colour";

        const KeyedStats s = StatsOf(im);
        // The bound is a third of the area; for a 58 x 55 picture that is 3190 / 3 = 1063, so at
        // least 1064 pixels must be opaque.
        EXPECT_GT(s.opaque, im.width() * im.height() / 3) << "the drawing fills the picture";
        // The edge is the outline itself (black or white), never a blend toward fuchsia.
        EXPECT_EQ(s.edgeLight + s.edgeDark, s.edge);
    }
}

TEST(Pictures, StripPicturesMatchTheStartAndLanePictures) {
    // The first picture of each strip has to equal the separate indicator picture pixel for pixel,
    // so changing from one to the other shows no jump.
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(StripPicture(n, 0), Load(QStringLiteral("indicators/Image%1.bmp").arg(n)));
    }
    // Ties each lane to its indicator number: il 1, ia 2, id 3, iu 4, ir 5, rb 6. All use the
    // resting picture at index 0 except ia, which uses index 2, the darkened one.
    EXPECT_EQ(Load(QStringLiteral("lanes/il.bmp")), StripPicture(1, 0));
    EXPECT_EQ(Load(QStringLiteral("lanes/ia.bmp")), StripPicture(2, 2));
    EXPECT_EQ(Load(QStringLiteral("lanes/id.bmp")), StripPicture(3, 0));
    EXPECT_EQ(Load(QStringLiteral("lanes/iu.bmp")), StripPicture(4, 0));
    EXPECT_EQ(Load(QStringLiteral("lanes/ir.bmp")), StripPicture(5, 0));
    EXPECT_EQ(Load(QStringLiteral("lanes/rb.bmp")), StripPicture(6, 0));
    // The A indicator starts bright; its lane picture is the darkened arrow.
    EXPECT_NE(Load(QStringLiteral("indicators/Image2.bmp")), Load(QStringLiteral("lanes/ia.bmp")));
}

TEST(Pictures, StripOrderOfPaleAndDarkenedPictures) {
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        // The L strip holds the darkened badge first; the others hold the pale one first.
        const int paleIndex = n == 1 ? 2 : 1;
        const int darkIndex = n == 1 ? 1 : 2;
        const KeyedStats rest = StatsOf(StripPicture(n, 0));
        const KeyedStats pale = StatsOf(StripPicture(n, paleIndex));
        const KeyedStats dark = StatsOf(StripPicture(n, darkIndex));

        // Brightness is compared with the resting picture of the same strip, so the order is
        // checked without fixed values for each colour.
        EXPECT_GT(pale.meanLuminance(), rest.meanLuminance());
        EXPECT_LT(dark.meanLuminance(), rest.meanLuminance());
        EXPECT_GT(pale.opaque, rest.opaque) << "the pale badge is slightly larger";
        EXPECT_EQ(pale.edgeLight, pale.edge) << "white outline";
        EXPECT_EQ(dark.edgeDark, dark.edge) << "black outline";
        EXPECT_EQ(rest.edgeDark, rest.edge) << "black outline";
    }
}

TEST(Pictures, PreviewerBackgroundIsDarkNavy) {
    const QImage bg = Load(QStringLiteral("backgrounds/previewer.bmp"));
    // Asserted before any pixel is read, since the corner positions and the average below depend
    // on the size.
    ASSERT_EQ(bg.size(), QSize(464, 452));
    const int r = bg.width() - 1;
    const int b = bg.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)}) {
        EXPECT_EQ(bg.pixel(corner), kNavy) << corner.x() << "," << corner.y();
    }
    QHash<QRgb, int> counts;
    long long sum = 0;
    for (int y = 0; y < bg.height(); ++y) {
        for (int x = 0; x < bg.width(); ++x) {
            ++counts[bg.pixel(x, y)];
            sum += Luminance(bg.pixel(x, y));
        }
    }
    // Dereferencing a QHash iterator gives the value, so this finds the largest pixel count, and
    // key() then gives the colour it belongs to.
    const auto most = std::max_element(counts.cbegin(), counts.cend());
    EXPECT_EQ(most.key(), kNavy);
    EXPECT_GT(counts.size(), 50) << "artwork, not a plain fill";
    // The average luminance on the scale of 0 to 255, over 464 x 452 = 209728 pixels.
    EXPECT_LT(double(sum) / (bg.width() * bg.height()), 30.0) << "dark and calm";

    EXPECT_EQ(Load(QStringLiteral("backgrounds/recorder.bmp")).pixel(0, 0), qRgb(0, 0, 0));
}

struct FlattenCase {
    const char* name;
    QRgb drawn; // unpremultiplied ARGB
    QRgb expected;
};

// Coverage decides first: alpha 100 becomes the key colour, while alpha 200 becomes fully opaque
// in its own colour. Opaque colours too close to the key are then moved away by raising green
// alone, so (230, 20, 240) becomes (230, 64, 240).
TEST(Pictures, FlattenKeepsCoveredPixelsAndKeysTheRest) {
    const std::array<FlattenCase, 6> cases{{
        {"transparent", qRgba(0, 0, 0, 0), kKeyColour},
        {"faint edge of a black outline", qRgba(0, 0, 0, 100), kKeyColour},
        {"mostly covered edge keeps its own colour", qRgba(0, 0, 0, 200), qRgb(0, 0, 0)},
        {"opaque colour", qRgba(40, 200, 90, 255), qRgb(40, 200, 90)},
        {"fuchsia drawn opaque is lifted off the key", qRgba(255, 0, 255, 255), qRgb(255, 64, 255)},
        {"near fuchsia is lifted too", qRgba(230, 20, 240, 255), qRgb(230, 64, 240)},
    }};
    for (const FlattenCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage drawing(1, 1, QImage::Format_ARGB32);
        drawing.setPixel(0, 0, c.drawn);
        // The drawing goes in premultiplied, so a half-covered colour is stored dimmed by its
        // alpha, and the expected values show it restored.
        const QImage flat = zuvalo::artgen::FlattenToKey(
            drawing.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        EXPECT_EQ(flat.format(), QImage::Format_RGB888);
        // An RGB888 image has no alpha, so pixel() reports it as opaque, which matches the qRgb
        // values in the table.
        EXPECT_EQ(flat.pixel(0, 0), c.expected);
    }
}

TEST(Pictures, GeneratorReportsAFolderItCannotWrite) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // A file where the generator wants a folder.
    QFile blocker(QDir(temp.path()).filePath(QStringLiteral("lanes")));
    // Opening for writing creates the file. With that name taken, the folder "lanes" cannot be
    // made, and the error text has to name it.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString error = zuvalo::artgen::WriteAll(temp.path());
    EXPECT_TRUE(error.contains(QStringLiteral("lanes"))) << Str(error);
}

} // namespace

// The double-size drawings of the keyed pictures (the recorder's indicators and the note
// display's lane pictures): twice the size, keyed like the others, and the same drawing (about as
// much of each picture is covered).
TEST(Pictures, DoubleSizeKeyedPicturesAreTheSameDrawings) {
    QStringList bases;
    for (const char* lane : {"il", "ia", "ir", "iu", "id", "rb"}) {
        bases << QStringLiteral("lanes/%1").arg(QLatin1String(lane));
    }
    for (int n = 1; n <= 6; ++n) {
        bases << QStringLiteral("indicators/Image%1").arg(n)
              << QStringLiteral("strips/ImageList%1").arg(n);
    }
    for (const QString& base : bases) {
        SCOPED_TRACE(Str(base));
        const QImage single = Load(base + QStringLiteral(".bmp"));
        const QImage twice = Load(base + QStringLiteral("@2x.bmp"));
        // Stops before the comparison if the sizes do not fit.
        ASSERT_EQ(twice.size(), single.size() * 2);
        EXPECT_EQ(twice.pixel(0, 0), kKeyColour);
        // Coverage is a share of the area, so both sizes can be compared directly. The tolerance
        // of 0.05 leaves room for outlines that fall differently on the finer grid.
        const double covered = double(StatsOf(single).opaque) / (single.width() * single.height());
        const double coveredTwice =
            double(StatsOf(twice).opaque) / (twice.width() * twice.height());
        EXPECT_NEAR(coveredTwice, covered, 0.05);
        // Repeated for the double-size files because they are pictures of their own, which the
        // check of the single-size set does not load.
        int nearKey = 0;
        for (int y = 0; y < twice.height(); ++y) {
            for (int x = 0; x < twice.width(); ++x) {
                const QRgb c = twice.pixel(x, y);
                nearKey += c != kKeyColour && zuvalo::artgen::IsNearKey(c) ? 1 : 0;
            }
        }
        EXPECT_EQ(nearKey, 0);
    }
}

// The backgrounds' double-size drawings: the recorder's stays black; the previewer's stage,
// averaged over each 2 x 2 block, is the stage of the single-size picture, with more detail.
TEST(Pictures, DoubleSizeBackgroundsAreTheSameDrawings) {
    const QImage recorder = Load(QStringLiteral("backgrounds/recorder@2x.bmp"));
    ASSERT_EQ(recorder.size(), QSize(2, 2));
    for (const QPoint at : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
        EXPECT_EQ(recorder.pixel(at), qRgb(0, 0, 0));
    }

    const QImage single = Load(QStringLiteral("backgrounds/previewer.bmp"));
    const QImage twice = Load(QStringLiteral("backgrounds/previewer@2x.bmp"));
    ASSERT_EQ(twice.size(), single.size() * 2);
    EXPECT_EQ(twice.pixel(0, 0), kNavy);
    EXPECT_EQ(twice.pixel(twice.width() - 1, twice.height() - 1), kNavy);
    long long difference = 0;
    int notBlocks = 0; // 2 x 2 blocks of more than one colour: detail a blown-up picture lacks
    for (int y = 0; y < single.height(); ++y) {
        for (int x = 0; x < single.width(); ++x) {
            // The block that covers single-size pixel (x, y). For the last column, x = 463, it
            // reads columns 926 and 927, the last of the 928.
            const std::array<QRgb, 4> block{
                twice.pixel(2 * x, 2 * y), twice.pixel(2 * x + 1, 2 * y),
                twice.pixel(2 * x, 2 * y + 1), twice.pixel(2 * x + 1, 2 * y + 1)};
            int mean = 0;
            for (const QRgb c : block) {
                mean += Luminance(c);
            }
            // Four luminances are summed and averaged in whole numbers: 10, 20, 30 and 40 give 100
            // / 4 = 25, which is compared with the single pixel's own luminance.
            difference += std::abs(mean / 4 - Luminance(single.pixel(x, y)));
            // If all four pixels equal the first one, the count is 4 and the block is plain; any
            // other count means detail within the block.
            notBlocks += std::count(block.begin(), block.end(), block[0]) != 4 ? 1 : 0;
        }
    }
    // The two limits work together: the first keeps the double-size picture close to the
    // single-size one on average, the second rejects a copy that is merely enlarged, which would
    // have no mixed blocks.
    EXPECT_LT(double(difference) / (single.width() * single.height()), 1.5);
    EXPECT_GT(notBlocks, 1000);
}

TEST(Icon, GeneratorReproducesTheCommittedIconsByteForByte) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    ASSERT_EQ(zuvalo::artgen::WriteIcons(temp.path()), QString());
    // The PNG files depend on the size and the SVG does not, so it is compared once after the
    // loop.
    for (const int side : zuvalo::artgen::kIconPictureSizes) {
        ExpectCommitted(temp.path(), QStringLiteral("icons/zuvalo-stepgen-%1.png").arg(side));
    }
    ExpectCommitted(temp.path(), QStringLiteral("icons/zuvalo-stepgen.svg"));
}

TEST(Icon, EverySizeIsEmbeddedAsAResource) {
    // With both ends given, std::equal also compares the lengths. A size added to one list and not
    // to the other, or put in another order, fails here before the loop.
    ASSERT_TRUE(std::equal(zuvalo::assets::kIconSizes.begin(), zuvalo::assets::kIconSizes.end(),
                           zuvalo::artgen::kIconPictureSizes.begin(),
                           zuvalo::artgen::kIconPictureSizes.end()));
    for (const int side : zuvalo::assets::kIconSizes) {
        const QImage icon(zuvalo::assets::IconPath(side));
        EXPECT_EQ(icon.size(), QSize(side, side)) << side;
        EXPECT_TRUE(icon.hasAlphaChannel()) << side;
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0) << side; // a tile with round corners
        EXPECT_EQ(qAlpha(icon.pixel(side / 2, side / 2)), 255) << side;
    }
}

// The scalable icon is the same drawing: rendered at 256 pixels it matches the 256-pixel
// picture but for antialiasing differences at the edges.
TEST(Icon, ScalableIconDrawsLikeThePicture) {
    QSvgRenderer svg(zuvalo::artgen::IconSvg());
    ASSERT_TRUE(svg.isValid());
    QImage rendered(256, 256, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined content, and the SVG leaves parts uncovered, so those have to be
    // cleared to transparent first.
    rendered.fill(Qt::transparent);
    QPainter painter(&rendered);
    svg.render(&painter);
    // Painting is finished before the pixels are read.
    painter.end();
    // Put in the same premultiplied format as the rendering, so that both lose the same precision
    // in half-transparent pixels.
    const QImage picture =
        zuvalo::artgen::IconPicture(256).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    long long difference = 0;
    int farOff = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const QRgb a = rendered.pixel(x, y);
            const QRgb b = picture.pixel(x, y);
            // The distance between two pixels is the largest difference in any one channel, alpha
            // included. Differences of 3, 10, 0 and 5 count as 10.
            const int d =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                          std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            difference += d;
            farOff += d > 64 ? 1 : 0;
        }
    }
    // The average limit catches a slight shift over the whole icon; the limit on far-off pixels
    // catches a small part that is plainly wrong, which the average would hide. The second allows
    // fewer than 65536 / 200 = 327 pixels.
    EXPECT_LT(static_cast<double>(difference) / (256.0 * 256.0), 2.0);
    EXPECT_LT(farOff, 256 * 256 / 200); // under 0.5 % of the pixels
}
