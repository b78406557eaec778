// Page pixels: where the page lands in the frame for every rotation, parts of the frame, tiling, hidden layers,
// and documents that cannot be drawn.

#include "platform/pdf/pdf_renderer.h"

#include "fixtures/pdf_writer.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <string>

namespace {

using tvxltest::PdfFixtureWriter;
using tvxltest::SinglePagePdf;

// A pixel counts as ink when its gray level is below 128, the middle of 0..255.
bool isDark(QRgb p)
{
    return qGray(p) < 128;
}

// Bounds of the pixels matching a test; an invalid rectangle when none does.
QRect boundsOf(const QImage &img, const std::function<bool(QRgb)> &match)
{
    // The extremes start inverted, with left and top at the image size and right and bottom at -1,
    // so the first match sets all four. If r is still -1 at the end, nothing matched.
    int l = img.width(), t = img.height(), r = -1, b = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (match(img.pixel(x, y))) {
                l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
            }
    return r < 0 ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

// Each of the four edges is compared separately, allowing one pixel of rounding by default.
bool near(const QRect &a, const QRect &b, int tolerance = 1)
{
    return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance &&
           std::abs(a.right() - b.right()) <= tolerance && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

// Prints the rectangle for failure messages, with right and bottom inclusive as QRect gives them.
std::string str(const QRect &r)
{
    return QStringLiteral("(%1,%2)-(%3,%4)").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom()).toStdString();
}

// A 10 x 10 point black square at (110, 70) on a page whose shown part is 300.5 x 200.25 points with its lower-left
// corner at (10, 20): the fractional size and the offset are what the frame must get right.
QByteArray markerPage(int rotate)
{
    // Worked at 144 dpi (2 pixels per point) with rotation 0: the square is 100..110 x 50..60
    // points inside the crop box, so x runs 200..219. Measured down from the top at 200.25, y runs
    // from (200.25 - 60) * 2 = 280.5 to (200.25 - 50) * 2 = 300.5. This gives the 200,281 to
    // 219,300 rectangle expected for Rotate 0.
    return SinglePagePdf("0 0 0 rg 110 70 10 10 re f", "0 0 400 300",
                         "/CropBox [10 20 310.5 220.25] /Rotate " + QByteArray::number(rotate));
}

struct RotationCase {
    int rotate;
    QSize frame;   // at 144 dpi
    QRect marker;  // where the page parser puts the square, in frame pixels
};

// gtest calls this to print each parameter, so failure output names the rotation.
void PrintTo(const RotationCase &c, std::ostream *os)
{
    *os << "Rotate " << c.rotate;
}

// The tile size is static, and the test shrinks it. The fixture saves it before each case and puts
// it back afterwards.
class PdfRendererRotation : public ::testing::TestWithParam<RotationCase>
{
protected:
    void SetUp() override { fSaved = PdfPageRenderer::TilePixels(); }
    void TearDown() override { PdfPageRenderer::SetTilePixels(fSaved); }
    qint64 fSaved = 0;
};

TEST_P(PdfRendererRotation, PageLandsWhereTheParserPutsItInWholeFramesPartsAndTiles)
{
    const RotationCase &c = GetParam();
    PdfPageRenderer r;
    ASSERT_TRUE(r.Load(markerPage(c.rotate))) << r.LastError().toStdString();
    // The expected rotation is rotate moved into 0..359 and kept to quarter turns. For example,
    // -90 gives (-90 % 360 + 360) % 360 = 270, and 450 gives 90.
    EXPECT_EQ(r.PageRotation(1), ((c.rotate % 360 + 360) % 360) / 90 * 90);
    const QSizeF size = r.PageSize(1);
    // PageSize is in points, so at 144 dpi the frame is the size doubled and rounded up: 300.5 x
    // 200.25 gives 601 x 401. Quarter and three-quarter turns swap the two sides.
    EXPECT_EQ(QSize(std::ceil(size.width() * 2), std::ceil(size.height() * 2)), c.frame);

    const QImage whole = r.Render(1, 144, c.frame);
    ASSERT_EQ(whole.size(), c.frame) << r.LastError().toStdString();
    EXPECT_EQ(whole.format(), QImage::Format_RGB888);
    EXPECT_TRUE(near(boundsOf(whole, isDark), c.marker)) << str(boundsOf(whole, isDark));
    // The top-left corner is away from the square in every rotation, so it must be plain white.
    EXPECT_EQ(whole.pixel(0, 0), qRgb(255, 255, 255));

    // A part of the frame around the square, and one that leaves it out.
    const QRect part(c.marker.left() - 30, c.marker.top() - 20, 70, 50);
    const QImage clip = r.Render(1, 144, c.frame, part);
    ASSERT_EQ(clip.size(), part.size()) << r.LastError().toStdString();
    EXPECT_TRUE(near(boundsOf(clip, isDark).translated(part.topLeft()), c.marker))
        << str(boundsOf(clip, isDark).translated(part.topLeft()));
    // The 40 x 40 corner holds no part of the square in any rotation, yet it must still be a real
    // image.
    const QImage empty = r.Render(1, 144, c.frame, QRect(0, 0, 40, 40));
    ASSERT_FALSE(empty.isNull());
    EXPECT_FALSE(boundsOf(empty, isDark).isValid());

    // Drawn in many tiles, with a layer state set (which always draws from an edited copy).
    PdfPageRenderer::SetTilePixels(65536);
    // Group 999 does not exist, so nothing is hidden and the square must still be found.
    r.SetLayerVisible(999, 0, false);
    const QImage tiled = r.Render(1, 144, c.frame);
    ASSERT_EQ(tiled.size(), c.frame) << r.LastError().toStdString();
    EXPECT_TRUE(near(boundsOf(tiled, isDark), c.marker)) << str(boundsOf(tiled, isDark));
}

// -90 and 450 expect the same frames and squares as 270 and 90, matching the normalised rotation
// checked in the test.
INSTANTIATE_TEST_SUITE_P(
    Rotations, PdfRendererRotation,
    ::testing::Values(RotationCase{0, {601, 401}, QRect(QPoint(200, 281), QPoint(219, 300))},
                      RotationCase{90, {401, 601}, QRect(QPoint(100, 200), QPoint(119, 219))},
                      RotationCase{180, {601, 401}, QRect(QPoint(381, 100), QPoint(400, 120))},
                      RotationCase{270, {401, 601}, QRect(QPoint(280, 381), QPoint(300, 400))},
                      RotationCase{-90, {401, 601}, QRect(QPoint(280, 381), QPoint(300, 400))},
                      RotationCase{450, {401, 601}, QRect(QPoint(100, 200), QPoint(119, 219))}));

// Three squares on layers: red and blue on by default, green off; a black square outside any layer.
struct LayerDoc {
    QByteArray bytes;
    // These are the object numbers of the three groups, used to switch them.
    int red = 0, blue = 0, green = 0;
};

// Builds the four-square page and its catalogue. The words RED, BLUE and GREEN in config are
// replaced by references to the three groups, and the result becomes the default configuration /D.
LayerDoc layerDocument(const QByteArray &config)
{
    PdfFixtureWriter pdf;
    LayerDoc doc;
    doc.red = pdf.AddObject("<< /Type /OCG /Name (Red) >>");
    doc.blue = pdf.AddObject("<< /Type /OCG /Name (Blue) >>");
    doc.green = pdf.AddObject("<< /Type /OCG /Name (Green) >>");
    auto ref = [](int n) { return QByteArray::number(n) + " 0 R"; };
    // The squares are 40 points wide at x 20, 80, 140 and 200, with y 20..60. Each of the first
    // three sits in a marked-content section tied through /Properties to its group. The black one
    // is outside any section.
    pdf.AddPage("/OC /r BDC 1 0 0 rg 20 20 40 40 re f EMC /OC /b BDC 0 0 1 rg 80 20 40 40 re f EMC "
                "/OC /g BDC 0 1 0 rg 140 20 40 40 re f EMC 0 0 0 rg 200 20 40 40 re f",
                "0 0 260 80",
                "/Resources << /Properties << /r " + ref(doc.red) + " /b " + ref(doc.blue) + " /g " +
                    ref(doc.green) + " >> >>");
    QByteArray d = config;
    d.replace("RED", ref(doc.red)).replace("BLUE", ref(doc.blue)).replace("GREEN", ref(doc.green));
    pdf.SetCatalogKeys("/OCProperties << /OCGs [" + ref(doc.red) + " " + ref(doc.blue) + " " + ref(doc.green) +
                       "] /D " + d + " >>");
    doc.bytes = pdf.Finish();
    return doc;
}

// Which of the four squares show, as "RBGK" with '-' for a missing one (72 dpi: the squares' centres).
std::string shown(const QImage &img)
{
    // At 72 dpi one pixel is one point, so (40 + 60i, 40) is each square's centre: x is 40, 100,
    // 160 or 220. y 40 down from the 80-point top is 40 up from the bottom, the middle of 20..60.
    // An exact colour match is required.
    std::string s;
    const char names[] = "RBGK";
    const QRgb want[] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(0, 0, 0)};
    for (int i = 0; i < 4; ++i)
        s += img.pixel(40 + 60 * i, 40) == want[i] ? names[i] : '-';
    return s;
}

// The /AS entry asks for automatic states when viewing. The switched states must still show, and
// ResetLayers must bring back the document's own ON/OFF state.
TEST(PdfRendererLayers, SwitchedGroupsReallyLeaveOrJoinTheBitmap)
{
    const LayerDoc doc = layerDocument("<< /ON [RED BLUE] /OFF [GREEN] /Order [RED BLUE GREEN] /AS [<< /Event "
                                       "/View /Category [/View] /OCGs [RED BLUE GREEN] >>] >>");
    PdfPageRenderer r;
    ASSERT_TRUE(r.Load(doc.bytes)) << r.LastError().toStdString();
    const QSize frame(260, 80);
    EXPECT_EQ(shown(r.Render(1, 72, frame)), "RB-K");

    r.SetLayerVisible(doc.red, 0, false);
    EXPECT_EQ(shown(r.Render(1, 72, frame)), "-B-K");
    r.SetLayerVisible(doc.green, 0, true);
    EXPECT_EQ(shown(r.Render(1, 72, frame)), "-BGK");
    r.SetLayerVisible(doc.red, 0, true);
    r.SetLayerVisible(doc.blue, 0, false);
    EXPECT_EQ(shown(r.Render(1, 72, frame)), "R-GK");
    // A number that names no group, or names an object that is no group, changes nothing.
    r.SetLayerVisible(1, 0, false);
    r.SetLayerVisible(4242, 0, false);
    EXPECT_EQ(shown(r.Render(1, 72, frame)), "R-GK");
    r.ResetLayers();
    EXPECT_EQ(shown(r.Render(1, 72, frame)), "RB-K");
}

// With /BaseState /OFF only groups in /ON start visible, so blue is hidden although no /OFF array
// names it. Switching then works from that state.
TEST(PdfRendererLayers, BaseStateOffHidesEveryGroupNotListedOn)
{
    const LayerDoc doc = layerDocument("<< /BaseState /OFF /ON [RED] >>");
    PdfPageRenderer r;
    ASSERT_TRUE(r.Load(doc.bytes));
    EXPECT_EQ(shown(r.Render(1, 72, QSize(260, 80))), "R--K");
    r.SetLayerVisible(doc.blue, 0, true);
    r.SetLayerVisible(doc.red, 0, false);
    EXPECT_EQ(shown(r.Render(1, 72, QSize(260, 80))), "-B-K");
}

// Without /OCProperties a layer switch changes nothing, and the black square still draws.
TEST(PdfRendererLayers, DocumentWithoutOptionalContentIgnoresLayerStates)
{
    PdfPageRenderer r;
    ASSERT_TRUE(r.Load(SinglePagePdf("0 0 0 rg 200 20 40 40 re f", "0 0 260 80")));
    r.SetLayerVisible(3, 0, false);
    EXPECT_EQ(shown(r.Render(1, 72, QSize(260, 80))), "---K");
}

// A page with only the black square, encrypted with the given user and owner passwords.
QByteArray encrypted(const QByteArray &user, const QByteArray &owner)
{
    return tvxltest::EncryptedPdf(SinglePagePdf("0 0 0 rg 200 20 40 40 re f", "0 0 260 80"), user, owner);
}

// Each case must fail with its message, leave no document and report no pages. Render must then
// fail with the no-document message in place of the load error.
TEST(PdfRendererInput, DocumentsThatCannotBeDrawnGiveAClearError)
{
    const QByteArray good = markerPage(0);
    struct Case {
        const char *what;
        QByteArray bytes;
        QByteArray password;
        QString error;
    } cases[] = {
        {"empty", QByteArray(), {}, QStringLiteral("The file is not a readable PDF document.")},
        {"not a PDF", QByteArray("GIF89a this is no document"), {}, QStringLiteral("The file is not a readable PDF document.")},
        {"header only", QByteArray("%PDF-1.7\n"), {}, QStringLiteral("The file is not a readable PDF document.")},
        {"no pages", PdfFixtureWriter().Finish(), {}, QStringLiteral("The document has no pages.")},
        {"user password", encrypted("secret", "owner"), {}, QStringLiteral("The document is protected by a password.")},
        {"wrong password", encrypted("secret", "owner"), "guess", QStringLiteral("The document is protected by a password.")},
    };
    for (const Case &c : cases) {
        PdfPageRenderer r;
        EXPECT_FALSE(r.Load(c.bytes, c.password)) << c.what;
        EXPECT_EQ(r.LastError().toStdString(), c.error.toStdString()) << c.what;
        EXPECT_FALSE(r.IsLoaded());
        EXPECT_EQ(r.PageCount(), 0);
        EXPECT_TRUE(r.Render(1, 72, QSize(10, 10)).isNull()) << c.what;
        EXPECT_EQ(r.LastError().toStdString(), "No document is loaded.");
    }
    // A failed load lets go of the document loaded before.
    PdfPageRenderer r;
    ASSERT_TRUE(r.Load(good));
    EXPECT_FALSE(r.Load(QByteArray("junk")));
    EXPECT_FALSE(r.IsLoaded());
}

// Cuts at 20 bytes, a third, a half and 40 bytes short of the end. Each cut either fails to load
// with a message, or loads and then gives an image or a reason why not.
TEST(PdfRendererInput, TruncatedDocumentsAreRefusedOrDrawnNeverCrash)
{
    const QByteArray good = markerPage(0);
    for (qsizetype cut : {qsizetype(20), good.size() / 3, good.size() / 2, good.size() - 40}) {
        PdfPageRenderer r;
        if (r.Load(good.left(cut))) {
            const QImage img = r.Render(1, 72, QSize(301, 201));
            EXPECT_TRUE(!img.isNull() || !r.LastError().isEmpty()) << cut;
        } else {
            EXPECT_FALSE(r.LastError().isEmpty()) << cut;
        }
    }
}

// With the right user password the page draws in the clear, so only the black square shows.
TEST(PdfRendererInput, PasswordsOpenProtectedDocumentsAndCopiesDrawDecrypted)
{
    PdfPageRenderer r;
    ASSERT_TRUE(r.Load(encrypted("secret", "owner"), "secret")) << r.LastError().toStdString();
    EXPECT_EQ(shown(r.Render(1, 72, QSize(260, 80))), "---K");
    // Only an owner password: opens with the empty one; an edited copy draws the same.
    ASSERT_TRUE(r.Load(encrypted("", "owner"))) << r.LastError().toStdString();
    r.SetLayerVisible(77, 0, false);
    EXPECT_EQ(shown(r.Render(1, 72, QSize(260, 80))), "---K") << r.LastError().toStdString();
}

// A missing file, page numbers outside the document, zero, negative or NaN resolutions, and an
// empty frame each give a null image. The message is checked where the test states one.
TEST(PdfRendererInput, MissingFilesAndBadArguments)
{
    QTemporaryDir dir;
    PdfPageRenderer r;
    EXPECT_FALSE(r.LoadFile(dir.filePath(QStringLiteral("none.pdf"))));
    EXPECT_EQ(r.LastError().toStdString(), "File not found.");

    ASSERT_TRUE(r.Load(markerPage(0)));
    EXPECT_TRUE(r.Render(2, 72, QSize(10, 10)).isNull());
    EXPECT_EQ(r.LastError().toStdString(), "Page 2 does not exist.");
    EXPECT_TRUE(r.Render(0, 72, QSize(10, 10)).isNull());
    EXPECT_EQ(r.PageSize(2), QSizeF());
    for (double dpi : {0.0, -72.0, std::nan("")}) {
        EXPECT_TRUE(r.Render(1, dpi, QSize(10, 10)).isNull());
        EXPECT_EQ(r.LastError().toStdString(), "Invalid resolution or bitmap size.");
    }
    EXPECT_TRUE(r.Render(1, 72, QSize(0, 10)).isNull());
}

TEST(PdfRendererInput, HugePagesAreRefusedWholeButDrawnInParts)
{
    // 200 x 200 inches, the largest page the format allows, with a mark near its top-right corner.
    PdfPageRenderer r;
    ASSERT_TRUE(r.Load(SinglePagePdf("0 0 0 rg 14300 14300 50 50 re f", "0 0 14400 14400")));
    EXPECT_EQ(r.PageSize(1), QSizeF(14400, 14400));
    const qint64 saved = PdfPageRenderer::MaxPixels();
    // At 72 dpi the whole page is 14400 x 14400 = 207,360,000 pixels, over the 50,000,000 limit
    // set here, so it is refused with both sides in the message.
    PdfPageRenderer::SetMaxPixels(50'000'000);
    EXPECT_TRUE(r.Render(1, 72, QSize(14400, 14400)).isNull());
    EXPECT_EQ(r.LastError().toStdString(), "The page is too large to render: 14400 x 14400 pixels.");
    // The static limit is put back before the partial render.
    PdfPageRenderer::SetMaxPixels(saved);

    // Only the 200 x 200 pixels at the top-right are drawn. The mark spans 14300..14350, so x is
    // 100..149 in the part. y runs from 14400 - 14350 = 50 to 14400 - 14300 = 100, giving 50..99.
    const QImage corner = r.Render(1, 72, QSize(14400, 14400), QRect(14200, 0, 200, 200));
    ASSERT_EQ(corner.size(), QSize(200, 200)) << r.LastError().toStdString();
    EXPECT_TRUE(near(boundsOf(corner, isDark), QRect(QPoint(100, 50), QPoint(149, 99))))
        << str(boundsOf(corner, isDark));
}

} // namespace
