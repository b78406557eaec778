// The stand-in workbook's window: the sample plan in the raster/PDF viewer with the sample sheet's takeoffs painted
// where their points map, PDF and raster drawings, bad files, the view tools and the magnifier and pan windows.
#include "host/workbook_window.h"

#include "drawings/open_dialog.h"
#include "platform/shellbrowser/shell_browser.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/sample_plan.h"
#include "fixtures/sample_takeoffs.h"
#include "printing/print_dialogs.h"
#include "printing/print_preview_os.h"
#include "support/pdf_readback.h"
#include "viewers/pdf_library.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"
#include "support/modal.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

using tvxlfixtures::kSampleTakeoffDpi;

// Drawing files shared by every test of the program: written once.
struct Plans
{
    QTemporaryDir Dir;
    QString SamplePdf;  // the sample plan as a vector PDF sheet
    QString SampleScan; // the same sheet scanned at 50 dpi: a quarter of the project's resolution
    QString SmallPlan;  // another drawing: 12 x 8 in at 50 dpi, 600 x 400 pixels
};

Plans &plans()
{
    static Plans *p = [] {
        auto *n = new Plans;
        n->SamplePdf = n->Dir.filePath(QStringLiteral("sample-plan.pdf"));
        QFile f(n->SamplePdf);
        if (f.open(QIODevice::WriteOnly))
            f.write(tvxlfixtures::PlanPdf(36, 24));
        f.close();
        n->SampleScan = n->Dir.filePath(QStringLiteral("sample-plan-scan.tif"));
        tvxlfixtures::WritePlanG4Tiff(n->SampleScan, 36, 24, 50);
        n->SmallPlan = n->Dir.filePath(QStringLiteral("plan.tif"));
        tvxlfixtures::WritePlanG4Tiff(n->SmallPlan, 12, 8, 50);
        return n;
    }();
    return *p;
}

TTakeoffSheet sampleSheet()
{
    TTakeoffSheet sheet;
    sheet.DrawingFiles = {plans().SamplePdf, plans().SampleScan};
    sheet.Dpi = kSampleTakeoffDpi;
    for (const tvxlfixtures::SampleTakeoff &t : tvxlfixtures::SampleTakeoffs())
        sheet.Cells << TSheetCell{t.Ref, t.Description, t.StoredText};
    return sheet;
}

// A point of the building, in feet from its top-left outside corner, as a pixel of the sample project's drawing.
TNXWRealPoint buildingPoint(double feetX, double feetY)
{
    tvxlfixtures::PlanSpec spec;
    spec.Dpi = kSampleTakeoffDpi;
    const QPointF o = tvxlfixtures::BuildingOrigin(spec);
    const double ft = tvxlfixtures::kInchesPerFoot * kSampleTakeoffDpi;
    return TNXWRealPoint{o.x() + feetX * ft, o.y() + feetY * ft};
}

// Windows colours of the three sample cells (red in the low byte).
constexpr TColor AreaColour = 0x3050E0;
constexpr TColor LengthColour = 0xC07000;
constexpr TColor CountColour = 0x00A000;

bool isColour(QRgb pixel, TColor c)
{
    return qRed(pixel) == int(c & 0xFF) && qGreen(pixel) == int((c >> 8) & 0xFF) &&
           qBlue(pixel) == int((c >> 16) & 0xFF);
}

// Pixels of that colour in the square of half-size r around p.
int colourAround(const QImage &img, QPoint p, int r, TColor c)
{
    int n = 0;
    for (int y = p.y() - r; y <= p.y() + r; ++y)
        for (int x = p.x() - r; x <= p.x() + r; ++x)
            if (img.rect().contains(x, y) && isColour(img.pixel(x, y), c))
                ++n;
    return n;
}

class WorkbookWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<TWorkbookWindow>();
        window->SetTakeoffSheet(sampleSheet());
        window->resize(1000, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override { window.reset(); }

    void open(const QString &file)
    {
        QString error;
        ASSERT_TRUE(window->OpenDrawing(file, &error)) << error.toStdString();
    }
    TNXWAdvVectorViewer *viewer() { return window->Viewer(); }
    QWidget *box() { return viewer()->PaintBox(); }
    // Where a point of the project's drawing lands on screen.
    QPoint onScreen(const TNXWRealPoint &p)
    {
        const double s = window->PageScale();
        return viewer()->PointDrawingToScreen(TNXWRealPoint{p.X * s, p.Y * s});
    }
    QImage shown()
    {
        viewer()->InvalidateControl();
        return box()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<TWorkbookWindow> window;
};

TEST_F(WorkbookWindowTest, OpensTheSamplePdfInTheVectorViewerWithTheSheetMeasured)
{
    open(plans().SamplePdf);
    EXPECT_EQ(viewer()->ViewerType(), tv_Vector);
    EXPECT_TRUE(viewer()->DrawingLoaded());
    EXPECT_TRUE(viewer()->Restored());
    // A 36 x 24 in sheet gets the automatic 216 dpi, so the page is 1.08 times the project's drawing.
    EXPECT_EQ(window->Image()->DPI(), 216);
    EXPECT_EQ(QSize(window->Image()->BitmapWidth(), window->Image()->BitmapHeight()), QSize(7776, 5184));
    EXPECT_DOUBLE_EQ(window->PageScale(), 216.0 / 200);
    EXPECT_TRUE(window->SheetErrors().isEmpty()) << window->SheetErrors().join(u'\n').toStdString();

    // At 200 dpi and 1/4" = 1'-0" a drawing pixel is 1/50 ft.
    //   area: the living room inside its walls, 3109..4291 x 1173..2031: 23.64 x 17.16 = 405.66 sq ft
    //   length: 2033 -> 4300 along y 2340, then down to 3107: (2267 + 767) / 50 = 60.68 ft
    //   count: the nine doors of the plan
    const struct
    {
        QString ref;
        TTabletAction kind;
        double value;
        QString text;
    } expected[] = {
        {u"C5"_qs, taArea, 405.6624, u"405.66 sq ft"_qs},
        {u"C6"_qs, taContLine, 60.68, u"60.68 ft"_qs},
        {u"C7"_qs, taCount, 9, u"9 ea"_qs},
    };
    const QList<TCellQuantity> &q = window->Quantities();
    ASSERT_EQ(q.size(), int(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].ref.toStdString());
        EXPECT_EQ(q[int(i)].Ref, expected[i].ref);
        EXPECT_EQ(q[int(i)].Kind, expected[i].kind);
        EXPECT_NEAR(q[int(i)].Value, expected[i].value, 1e-6);
        EXPECT_EQ(q[int(i)].Text, expected[i].text);
        EXPECT_TRUE(window->StatusText().contains(expected[i].ref + u' ' + q[int(i)].Description + u": "_qs +
                                                  expected[i].text))
            << window->StatusText().toStdString();
    }
    EXPECT_TRUE(window->StatusText().contains(u"sample-plan.pdf   7776 x 5184 px, 216 dpi"_qs))
        << window->StatusText().toStdString();
}

// Each takeoff is painted over its feature of the plan, on either form of the sheet, fitted and zoomed.
TEST_F(WorkbookWindowTest, TakeoffsArePaintedWhereTheirPointsMap)
{
    const struct
    {
        const char *name;
        QString file;
        int zoomSteps;
    } cases[] = {
        {"PDF, fitted", plans().SamplePdf, 0},
        {"PDF, zoomed in twice", plans().SamplePdf, 2},
        {"scan, fitted", plans().SampleScan, 0},
        {"scan, zoomed in once", plans().SampleScan, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.file);
        for (int i = 0; i < c.zoomSteps; ++i)
            window->ZoomIn();
        const QImage img = shown();
        // The living room's floor, hatched; the kitchen beside it is not.
        EXPECT_GT(colourAround(img, onScreen(buildingPoint(27, 5)), 6, AreaColour), 4);
        EXPECT_GT(colourAround(img, onScreen(buildingPoint(42, 14)), 6, AreaColour), 4);
        EXPECT_EQ(colourAround(img, onScreen(buildingPoint(55, 7)), 6, AreaColour), 0);
        // The wall run: along the wall between the garage and bedroom 2, and down the bedroom 3 wall.
        EXPECT_GT(colourAround(img, onScreen(buildingPoint(12, 24)), 2, LengthColour), 0);
        EXPECT_GT(colourAround(img, onScreen(buildingPoint(46, 33)), 2, LengthColour), 0);
        EXPECT_EQ(colourAround(img, onScreen(buildingPoint(12, 30)), 4, LengthColour), 0);
        // A symbol on the front door and on the bedroom 3 door, none in the middle of the garage.
        EXPECT_GT(colourAround(img, onScreen(buildingPoint(31.75, 1.0 / 3)), 8, CountColour), 3);
        EXPECT_GT(colourAround(img, onScreen(buildingPoint(28, 36.25)), 8, CountColour), 3);
        EXPECT_EQ(colourAround(img, onScreen(buildingPoint(11, 12)), 8, CountColour), 0);
    }
}

TEST_F(WorkbookWindowTest, PdfAndRasterDrawingsOpenAndOnlyTheSheetsDrawingCarriesItsTakeoffs)
{
    const struct
    {
        const char *name;
        QString file;
        TNXWViewerType type;
        QSize size;
        int cells;
    } cases[] = {
        {"sample PDF", plans().SamplePdf, tv_Vector, {7776, 5184}, 3},
        {"another raster drawing", plans().SmallPlan, tv_Raster, {600, 400}, 0},
        {"sample scan", plans().SampleScan, tv_Raster, {1800, 1200}, 3},
        {"sample PDF again", plans().SamplePdf, tv_Vector, {7776, 5184}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.file);
        EXPECT_EQ(viewer()->ViewerType(), c.type);
        EXPECT_EQ(QSize(window->Image()->BitmapWidth(), window->Image()->BitmapHeight()), c.size);
        EXPECT_EQ(window->Quantities().size(), c.cells);
        EXPECT_TRUE(window->StatusText().startsWith(QFileInfo(c.file).fileName())) << window->StatusText().toStdString();
        EXPECT_TRUE(viewer()->Restored());
    }
    // The PDF shown before was given back to the library when the next drawing replaced it.
    EXPECT_EQ(window->Image()->QuickPDF()->DocumentCount(), 1);
    // Another drawing is measured at its own resolution.
    open(plans().SmallPlan);
    EXPECT_DOUBLE_EQ(window->PageScale(), 1.0);
    EXPECT_EQ(window->DrawList().DpiX(), 50);
}

TEST_F(WorkbookWindowTest, ABadFileIsReportedAndTheDrawingWithItsTakeoffsStays)
{
    open(plans().SamplePdf);
    const TNXWVectorImage *before = window->Image();
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *reason; // part of the error, after "<name>: "
    } cases[] = {
        {"empty.tif", QByteArray(), "(-"},
        {"garbage.png", QByteArray("not an image at all"), "(-"},
        {"truncated.tif", QByteArray("II*\0\x08\0\0\0", 8), "(-"},
        {"empty.pdf", QByteArray(), "("},
        {"garbage.pdf", QByteArray("%PDF-1.4\nthis is no document"), "file is damaged"},
        {"text.pdf", QByteArray("just some text"), "("},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = plans().Dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        QString error;
        EXPECT_FALSE(window->OpenDrawing(path, &error));
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.name) + u": "_qs)) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << error.toStdString();
        EXPECT_EQ(window->Image(), before);
        EXPECT_EQ(viewer()->LEADImage(), before);
        EXPECT_EQ(window->Quantities().size(), 3);
    }
    for (const char *missing : {"missing.tif", "missing.pdf"}) {
        QString error;
        EXPECT_FALSE(window->OpenDrawing(plans().Dir.filePath(QString::fromLatin1(missing)), &error));
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(missing))) << error.toStdString();
    }
    // Nothing of the failed files stays in the library, and the drawing still paints.
    EXPECT_EQ(window->Image()->QuickPDF()->DocumentCount(), 1);
    EXPECT_GT(colourAround(shown(), onScreen(buildingPoint(27, 5)), 6, AreaColour), 4);
}

// A document that loads but has no page to show (also what is left of some cut-off files) is refused with its reason,
// not with the last code of a load that succeeded.
TEST_F(WorkbookWindowTest, APdfWithoutAShowablePageIsReportedWithItsReason)
{
    open(plans().SamplePdf);
    const TNXWVectorImage *before = window->Image();
    const auto write = [](const QString &name, const QByteArray &bytes) {
        const QString path = plans().Dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        return path;
    };

    QString error;
    EXPECT_FALSE(window->OpenDrawing(write(u"no-pages.pdf"_qs, tvxltest::PdfFixtureWriter().Finish()), &error));
    EXPECT_EQ(error.toStdString(), "no-pages.pdf: The document has no pages");
    EXPECT_EQ(window->Image(), before);
    EXPECT_EQ(window->Quantities().size(), 3);

    QFile sample(plans().SamplePdf);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray whole = sample.readAll();
    for (int part = 1; part < 8; ++part) {
        const qsizetype cut = whole.size() * part / 8;
        SCOPED_TRACE(cut);
        error.clear();
        if (window->OpenDrawing(write(u"cut.pdf"_qs, whole.left(cut)), &error)) {
            open(plans().SamplePdf);
            before = window->Image();
            continue;
        }
        EXPECT_TRUE(error.startsWith(u"cut.pdf: "_qs)) << error.toStdString();
        EXPECT_FALSE(error.contains(u"Failure"_qs)) << error.toStdString();
        EXPECT_EQ(window->Image(), before);
    }
    EXPECT_EQ(window->Image()->QuickPDF()->DocumentCount(), 1);
}

TEST_F(WorkbookWindowTest, ZoomButtonsFitAndActualSize)
{
    open(plans().SmallPlan);
    const double fit = viewer()->Scale();
    // The whole page in view: the smaller of the two ratios of drawing area to page.
    const QSize area = box()->size();
    EXPECT_NEAR(fit, std::min(area.width() / 600.0, area.height() / 400.0) * 100, 1.0);
    window->ZoomIn();
    EXPECT_NEAR(viewer()->Scale(), fit * 1.2, 0.05);
    window->ZoomOut();
    EXPECT_NEAR(viewer()->Scale(), fit, 0.05);
    window->ActualSize();
    EXPECT_NEAR(viewer()->Scale(), 100, 0.01);
    EXPECT_TRUE(window->StatusText().contains(u"Zoom 100.0 %"_qs)) << window->StatusText().toStdString();
    window->Fit();
    EXPECT_TRUE(viewer()->Restored());
    EXPECT_NEAR(viewer()->Scale(), fit, 0.01);
}

TEST_F(WorkbookWindowTest, PointerToolsPanZoomAndZoomToARectangle)
{
    open(plans().SmallPlan);
    // Pan: at 300 % the page is larger than the drawing area, so there is room to pan.
    viewer()->ZoomCenterScreen(box()->width() / 2, box()->height() / 2, 300);
    const TNXWRealPoint before = viewer()->PointScreenToDrawing(QPoint(100, 100));
    QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    QTest::mouseMove(box(), QPoint(230, 220));
    QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 240));
    const TNXWRealPoint after = viewer()->PointScreenToDrawing(QPoint(100, 100));
    EXPECT_NEAR((before.X - after.X) * 3, 50, 3);
    EXPECT_NEAR((before.Y - after.Y) * 3, 40, 3);

    // Zoom tool: a click zooms in by 1.2, a right click back.
    window->Fit();
    window->SetPointerTool(TWorkbookWindow::PointerTool::Zoom);
    const double fit = viewer()->Scale();
    QTest::mouseClick(box(), Qt::LeftButton, Qt::NoModifier, box()->rect().center());
    EXPECT_NEAR(viewer()->Scale(), fit * 1.2, 0.05);
    QTest::mouseClick(box(), Qt::RightButton, Qt::NoModifier, box()->rect().center());
    EXPECT_NEAR(viewer()->Scale(), fit, 0.05);

    // Zoom rectangle: the dragged rectangle of a quarter of the page's width fills the drawing area's width.
    window->Fit();
    window->SetPointerTool(TWorkbookWindow::PointerTool::ZoomRectangle);
    const QPoint a = viewer()->PointDrawingToScreen({150, 100});
    const QPoint b = viewer()->PointDrawingToScreen({300, 200});
    QTest::mousePress(box(), Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(box(), (a + b) / 2);
    QTest::mouseMove(box(), b);
    QTest::mouseRelease(box(), Qt::LeftButton, Qt::NoModifier, b);
    const TNXWRealPoint centre = viewer()->PointScreenToDrawing(box()->rect().center());
    EXPECT_NEAR(centre.X, 225, 3);
    EXPECT_NEAR(centre.Y, 150, 3);
    EXPECT_GT(viewer()->Scale(), fit * 2.5);
}

// The two tool window actions show and hide their windows; a window the user closes unchecks its action, one the
// program closes through the action stays quiet.
TEST_F(WorkbookWindowTest, MagnifierAndPanWindowFollowTheirActions)
{
    open(plans().SmallPlan);
    struct Window
    {
        const char *name;
        QAction *action;
        std::function<bool()> visible;
        std::function<QWidget *()> form;
        std::function<TNXWAdvMagPan_Base *()> wrapper;
    };
    const Window windows[] = {
        {"magnifier", window->MagnifierAction(), [this] { return viewer()->MagWindowVisible(); },
         [this] { return static_cast<QWidget *>(viewer()->MagWindow()->PanWindow()); },
         [this] { return static_cast<TNXWAdvMagPan_Base *>(viewer()->MagWindow()); }},
        {"pan window", window->PanWindowAction(), [this] { return viewer()->PanWindowVisible(); },
         [this] { return static_cast<QWidget *>(viewer()->PanWindow()->PanWindow()); },
         [this] { return static_cast<TNXWAdvMagPan_Base *>(viewer()->PanWindow()); }},
    };
    for (const Window &w : windows) {
        SCOPED_TRACE(w.name);
        QSignalSpy userClosed(w.wrapper(), &TNXWAdvMagPan_Base::UserClosed);
        EXPECT_FALSE(w.action->isChecked());
        EXPECT_FALSE(w.visible());
        w.action->trigger();
        EXPECT_TRUE(w.action->isChecked());
        EXPECT_TRUE(w.visible());
        w.action->trigger();
        EXPECT_FALSE(w.action->isChecked());
        EXPECT_FALSE(w.visible());
        QCoreApplication::processEvents();
        EXPECT_EQ(userClosed.count(), 0) << "a close by the program is not announced";

        // Shown again, then closed by the user with the window's own close button.
        w.action->trigger();
        ASSERT_TRUE(w.visible());
        ASSERT_NE(w.form(), nullptr);
        w.form()->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(userClosed.count(), 1);
        EXPECT_FALSE(w.visible());
        EXPECT_FALSE(w.action->isChecked());
        EXPECT_EQ(w.form(), nullptr) << "unchecking the action freed the window";
        // The action shows it again.
        w.action->trigger();
        EXPECT_TRUE(w.visible());
        EXPECT_TRUE(w.action->isChecked());
    }
    // The pan window shows the drawing shown now.
    open(plans().SamplePdf);
    EXPECT_EQ(viewer()->PanWindow()->DrawingRect(), Rect(0, 0, 7775, 5183));
    EXPECT_EQ(viewer()->MagWindow()->DrawingRect(), Rect(0, 0, 7775, 5183));
}

TEST_F(WorkbookWindowTest, TheMagnifierKeepsItsZoomForTheNextWindow)
{
    open(plans().SmallPlan);
    window->MagnifierAction()->trigger();
    ASSERT_NE(viewer()->MagWindow()->MagForm(), nullptr);
    viewer()->MagWindow()->MagForm()->SetZoom(150);
    window->MagnifierAction()->trigger();
    ASSERT_FALSE(viewer()->MagWindowVisible());

    window = std::make_unique<TWorkbookWindow>();
    window->show();
    open(plans().SmallPlan);
    window->MagnifierAction()->trigger();
    ASSERT_NE(viewer()->MagWindow()->MagForm(), nullptr);
    EXPECT_EQ(viewer()->MagWindow()->MagForm()->Zoom(), 150);
}

TEST_F(WorkbookWindowTest, TheMagnifierFollowsThePointer)
{
    // Points well inside the page: near its edges the magnifier keeps its view on the page instead.
    open(plans().SampleScan);
    window->MagnifierAction()->trigger();
    ASSERT_NE(viewer()->MagWindow()->MagForm(), nullptr);
    const struct
    {
        TNXWRealPoint at;
    } cases[] = {{{600, 400}}, {{1200, 800}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at.X);
        QTest::mouseMove(box(), viewer()->PointDrawingToScreen(c.at));
        const TRect src = viewer()->MagWindow()->MagForm()->SrcRect();
        EXPECT_NEAR((src.Left + src.Right) / 2.0, c.at.X, 2);
        EXPECT_NEAR((src.Top + src.Bottom) / 2.0, c.at.Y, 2);
    }
}

// A cell whose stored text the draw list cannot read is reported with its reference; the other cells still show.
TEST_F(WorkbookWindowTest, AnUnreadableCellIsReportedAndTheOthersStay)
{
    TTakeoffSheet sheet = sampleSheet();
    sheet.Cells.insert(1, TSheetCell{u"C9"_qs, u"Broken"_qs, u"//Drawing Data//\r\n9,bad\r\n3,1,0,0\r\n"_qs});
    window->SetTakeoffSheet(sheet);
    open(plans().SamplePdf);
    ASSERT_EQ(window->SheetErrors().size(), 1);
    EXPECT_EQ(window->SheetErrors()[0],
              u"C9: Invalid drawing format in cell C9 on line 1 of 2 - \"9,bad\"."_qs);
    EXPECT_EQ(window->Quantities().size(), 3);
    EXPECT_TRUE(window->StatusText().contains(window->SheetErrors()[0]));
    EXPECT_GT(colourAround(shown(), onScreen(buildingPoint(27, 5)), 6, AreaColour), 4);
}

// A cell whose older-form text files it on a drawing of its own, named by file, is not on the drawing shown: it is
// neither measured nor painted there, and wherever it comes in the sheet the other cells still are.
TEST_F(WorkbookWindowTest, ACellFiledOnAnotherDrawingLeavesTheOthersShown)
{
    const TSheetCell foreign{u"C8"_qs, u"Elsewhere"_qs,
                             u"//Drawing Data//\r\n1,=1,1/4\",48,1,OS\r\n"
                             "2,C8=3109,4291,1173,2031,3166432,5,2,0,7,0,1/4\",48,2,other.tif,RFU,,,-1.000,,,,,,,1\r\n"
                             "3,1,3109,1173\r\n3,3,4291,1173\r\n3,3,4291,2031\r\n"_qs};
    for (const int at : {0, 3}) {
        SCOPED_TRACE(at);
        TTakeoffSheet sheet = sampleSheet();
        sheet.Cells.insert(at, foreign);
        window->SetTakeoffSheet(sheet);
        open(plans().SamplePdf);
        EXPECT_TRUE(window->SheetErrors().isEmpty()) << window->SheetErrors().join(u'\n').toStdString();
        QStringList measured;
        for (const TCellQuantity &q : window->Quantities())
            measured << q.Ref;
        EXPECT_EQ(measured, QStringList({u"C5"_qs, u"C6"_qs, u"C7"_qs}));
        const QImage img = shown();
        EXPECT_GT(colourAround(img, onScreen(buildingPoint(27, 5)), 6, AreaColour), 4);
        EXPECT_GT(colourAround(img, onScreen(buildingPoint(12, 24)), 2, LengthColour), 0);
    }
}

TEST_F(WorkbookWindowTest, APdfUnderAnotherNameOpensAsAPdf)
{
    const QString renamed = plans().Dir.filePath(u"sheet.dwgx"_qs);
    QFile::remove(renamed);
    ASSERT_TRUE(QFile::copy(plans().SamplePdf, renamed));
    open(renamed);
    EXPECT_EQ(viewer()->ViewerType(), tv_Vector);
    EXPECT_EQ(window->Image()->DPI(), 216);
    EXPECT_TRUE(window->Quantities().isEmpty()) << "not a file of the sheet's drawing";
}

// Answers the preview's PDF file dialog.
struct PdfNameDialogs : TPrintDialogs {
    QString Pdf;
    bool PrinterSetup(QWidget *, int &) override { return false; }
    bool ChooseFont(QWidget *, QFont &) override { return false; }
    bool PdfFileName(QWidget *, QString &FileName) override
    {
        FileName = Pdf;
        return true;
    }
};

TEST_F(WorkbookWindowTest, PrintPreviewPrintsTheDrawingWithTheSheetsCells)
{
    auto empty = std::make_unique<TWorkbookWindow>();
    QString error;
    EXPECT_EQ(empty->CreatePrintPreview(&error), nullptr);
    EXPECT_EQ(error, "No drawing is open.");
    if (!tvxltest::PdfToolsPresent())
        GTEST_SKIP() << "poppler-utils not installed";

    open(plans().SamplePdf);
    std::unique_ptr<TfrmAdvPrintPrvwOSM> preview = window->CreatePrintPreview(&error);
    ASSERT_NE(preview, nullptr) << error.toStdString();
    QStringList messages;
    preview->OnShowMessage = [&messages](const QString &caption, const QString &text, TMsgDlgType) {
        messages << caption + ": " + text;
    };
    QTemporaryDir dir;
    PdfNameDialogs dialogs;
    dialogs.Pdf = dir.filePath("sheet.pdf");
    preview->Dialogs = &dialogs;
    preview->show();
    QCoreApplication::processEvents();
    QTest::mouseClick(preview->sbPDF, Qt::LeftButton);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
    const QImage page = tvxltest::RenderPdfPage(dialogs.Pdf, 1, 100);
    ASSERT_FALSE(page.isNull());
    // Each of the sheet's three cells in its colour, and the drawing's walls above the title block (inside the
    // page's border).
    int area = 0, length = 0, count = 0, dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = page.pixel(x, y);
            const int r = qRed(c), g = qGreen(c), b = qBlue(c);
            area += r - g > 60 && r - b > 60;
            length += b - r > 60 && b - g > 20;
            count += g - r > 60 && g - b > 60;
            dark += qGray(c) < 140 && x > 60 && x < page.width() - 60 && y > 60 && y < 940;
        }
    EXPECT_GT(area, 100);
    EXPECT_GT(length, 20);
    EXPECT_GT(count, 20);
    EXPECT_GT(dark, 1000);
    preview->close();
}

} // namespace

// Open... shows the drawing dialog in the folder of the drawing on screen; the drawing chosen there is opened.
TEST_F(WorkbookWindowTest, OpenShowsTheDrawingDialogAndOpensTheChosenDrawing)
{
    open(plans().SmallPlan);
    QAction *openAction = nullptr;
    for (QAction *a : window->findChildren<QAction *>())
        if (a->text() == u"Open..."_qs)
            openAction = a;
    ASSERT_NE(openAction, nullptr);

    bool shown = false;
    QString listed;
    tvxltest::WhenShown<TdlgShellOpenAdv>([&](TdlgShellOpenAdv *dlg) {
        shown = true;
        listed = dlg->windowTitle();
        // The folder is read in the background; the typed file is selected once it is listed, then previewed.
        const QString folder = QFileInfo(plans().SmallPlan).absolutePath();
        QFileSystemModel *model = dlg->JamShellList1->Model();
        QElapsedTimer t;
        t.start();
        while (model->rowCount(model->index(folder)) < 3 && t.elapsed() < 10000)
            QTest::qWait(5);
        // Typed again whenever the preview of the first selection, arriving late, writes over it.
        while ((dlg->FileName() != plans().SampleScan || dlg->PreviewPending() || !dlg->btnOK->isEnabled()) &&
               t.elapsed() < 20000) {
            if (dlg->FilenameEd->text() != plans().SampleScan) {
                dlg->activateWindow();
                dlg->FilenameEd->setFocus();
                dlg->FilenameEd->clear();
                QTest::keyClicks(dlg->FilenameEd, plans().SampleScan);
            } else if (dlg->FileName() != plans().SampleScan && !dlg->PreviewPending()) {
                // A typed name is taken only while the name field has the focus; the user then clicks the file.
                dlg->JamShellList1->SelectName(QFileInfo(plans().SampleScan).fileName());
            }
            QTest::qWait(5);
        }
        EXPECT_EQ(dlg->JamShellList1->Path(), QFileInfo(plans().SmallPlan).absolutePath());
        EXPECT_TRUE(dlg->btnOK->isEnabled());
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        // Never left hanging in its modal loop.
        if (dlg->ModalResult() == 0)
            dlg->close();
    });
    openAction->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(listed, u"Open Drawing File"_qs);
    ASSERT_NE(window->Image(), nullptr);
    EXPECT_EQ(window->Image()->FullFileName(), plans().SampleScan);
}
