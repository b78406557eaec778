// The stand-in workbook with CAD drawings: a DXF, a DWF sheet and a DWG open in the CAD viewer, whose magnifier and
// pan window show the same drawing each in a view of its own; the view tools act on the CAD viewer while it is
// shown; switching between CAD and raster drawings moves the tool windows and frees the drawing left.
#include "host/workbook_window.h"

#include "drawings/open_dialog.h"
#include "fixtures/dwf_writer.h"
#include "fixtures/dxf_writer.h"
#include "fixtures/sample_plan.h"
#include "platform/shellbrowser/shell_browser.h"
#include "support/modal.h"
#include "support/test_env.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/vector_viewer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Fatal assertions in a helper return only from that helper, so a file that fails to open ends
// this function but not the calling test. The size written is not checked.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Drawing files shared by every test of the program: written once.
struct CadFiles
{
    // Holds the three files below, and the unreadable files of the error test are written beside
    // them.
    QTemporaryDir Dir;
    QString Plan;   // a DXF: a 400 x 200 room outline on "WALLS", a diagonal on "NOTES"
    QString Sheets; // a DWF with an empty model and the sheets "A1" and "A2"
    QString Scan;   // a raster drawing, 12 x 8 in at 50 dpi
};

// Built by the lambda on the first call only. The pointer is never deleted, so the folder and its
// files last for every test of the run, whichever test asks first.
CadFiles &files()
{
    static CadFiles *f = [] {
        auto *n = new CadFiles;
        // The closed polyline is the 400 x 200 outline and the single line runs corner to corner,
        // which gives the diagonal; with layer "0" this is where the count of 3 checked later
        // comes from.
        tvxlfixtures::TDxfWriter w(1, true);
        w.Layer(QStringLiteral("WALLS"), 1);
        w.Layer(QStringLiteral("NOTES"), 5);
        w.Polyline(QStringLiteral("WALLS"), {{0, 0}, {400, 0}, {400, 200}, {0, 200}}, true);
        w.Line(QStringLiteral("NOTES"), 0, 0, 400, 200);
        n->Plan = n->Dir.filePath(QStringLiteral("plan.dxf"));
        writeFile(n->Plan, w.Finish());
        // Sheet i draws one line from the origin to (1000 (i + 1), 500): A1 reaches x = 1000 and
        // A2 reaches x = 2000. The titles are the names the layout checks compare against.
        std::vector<tvxlfixtures::TDwfSheet> sheets(2);
        for (int i = 0; i < 2; ++i) {
            sheets[size_t(i)].Title = QStringLiteral("A%1").arg(i + 1);
            sheets[size_t(i)].W2d = tvxlfixtures::TW2dWriter().Line32(0, 0, 1000 * (i + 1), 500).Bytes();
        }
        n->Sheets = n->Dir.filePath(QStringLiteral("sheets.dwf"));
        writeFile(n->Sheets, tvxlfixtures::MakeDwfPackage(sheets));
        n->Scan = n->Dir.filePath(QStringLiteral("scan.tif"));
        // 12 x 8 in at 50 dpi makes a page of 600 x 400 pixels.
        tvxlfixtures::WritePlanG4Tiff(n->Scan, 12, 8, 50);
        return n;
    }();
    return *f;
}

// Pixels that are not the white background.
int inked(const QImage &img)
{
    // Converting to RGB32 lets any format of grab be compared the same way. Masking with 0xFFFFFF
    // drops the alpha byte, so only pure white counts as background. Callers test against a floor
    // rather than an exact count, so anti-aliasing does not matter.
    int n = 0;
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if ((rgb.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                ++n;
    return n;
}

class WorkbookCadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh window for each test, so no drawing or tool window carries over. The wait for
        // exposure comes before any grab or tool window is used, and a failed wait ends the test
        // in SetUp.
        window = std::make_unique<TWorkbookWindow>();
        window->resize(1000, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Destroying the window here releases whatever drawings it holds before the next test builds
    // its own.
    void TearDown() override { window.reset(); }

    // A layout of -1 asks for no sheet in particular; the DWF cases show it opening the first
    // sheet.
    void open(const QString &file, int layout = -1)
    {
        QString error;
        ASSERT_TRUE(window->OpenDrawing(file, &error, layout)) << error.toStdString();
    }
    TNXWAdvDXFViewer *cad() { return window->CADViewer(); }
    // The widget that paints the drawing and takes mouse input; grabs and simulated clicks go to
    // it, not to the viewer itself.
    QWidget *cadArea() { return cad()->NXWImage()->Nav(); }
    // The tool windows set themselves up once they are on screen.
    static void settle() { QTest::qWait(150); }

    std::unique_ptr<TWorkbookWindow> window;
};

} // namespace

TEST_F(WorkbookCadTest, ADxfOpensInTheCadViewerWithItsMagnifierAndPanWindowEachInAViewOfItsOwn)
{
    open(files().Plan);
    ASSERT_TRUE(window->CADShown());
    EXPECT_EQ(window->CurrentViewer(), cad());
    EXPECT_TRUE(cad()->isVisible());
    EXPECT_FALSE(window->Viewer()->isVisible());
    EXPECT_TRUE(cad()->DrawingLoaded());
    EXPECT_EQ(cad()->FileName(), files().Plan);
    EXPECT_EQ(cad()->CADGraphic(), window->CADDrawing());
    EXPECT_EQ(cad()->LayerCount(), 3); // "0" and the two of the drawing
    EXPECT_EQ(window->windowTitle(), u"plan.dxf - Tallyvane XL Workbook"_qs);
    EXPECT_TRUE(window->StatusText().startsWith(u"plan.dxf   CAD drawing, layout "_qs)) << window->StatusText().toStdString();
    EXPECT_TRUE(window->Quantities().isEmpty());
    // 200 non-white pixels is the floor for "something was painted"; a blank area gives 0.
    EXPECT_GT(inked(cadArea()->grab().toImage()), 200) << "the drawing is painted";

    window->MagnifierAction()->trigger();
    window->PanWindowAction()->trigger();
    settle();
    ASSERT_TRUE(cad()->MagWindowVisible());
    ASSERT_TRUE(cad()->PanWindowVisible());
    EXPECT_FALSE(window->Viewer()->MagWindowVisible());
    EXPECT_FALSE(window->Viewer()->PanWindowVisible());
    TfrmAdvCMag *mag = cad()->MagWindow()->MagForm();
    TfrmAdvCPan *pan = cad()->PanWindow()->PanForm();
    ASSERT_NE(mag, nullptr);
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(mag->windowTitle(), u"Workbook Mag. Window"_qs);
    EXPECT_EQ(pan->windowTitle(), u"Workbook Pan Window"_qs);
    // One drawing, three views: each window zooms and pans without touching the viewer's view.
    for (TNXWsgImage *view : {mag->PaintBox1, pan->PaintBox1}) {
        EXPECT_NE(view, cad()->NXWImage());
        EXPECT_EQ(view->Picture(), window->CADDrawing());
    }
    // The magnifier's scale must exceed twice the pan window's; with a pan scale of 0.5 that means
    // a magnifier scale above 1.0.
    EXPECT_GT(mag->PaintBox1->Scale(), 2 * pan->PaintBox1->Scale()) << "the magnifier shows a part enlarged";
    EXPECT_GT(inked(pan->PaintBox1->Nav()->grab().toImage()), 50) << "the pan window paints the drawing";
    // Changing the magnifier's own scale by a factor of 2 must leave the viewer's scale as it was,
    // which shows the two views are separate even though they share the drawing.
    const double before = cad()->NXWImage()->Scale();
    mag->PaintBox1->AlterScale(2, false, QPointF(10, 10));
    EXPECT_DOUBLE_EQ(cad()->NXWImage()->Scale(), before);
}

TEST_F(WorkbookCadTest, ViewToolsActOnTheCadViewerAndThePanWindowFollows)
{
    open(files().Plan);
    window->PanWindowAction()->trigger();
    settle();
    // Fitted with the scroll bars in place, as every later fit is.
    window->Fit();
    const double fitted = cad()->Scale();
    // The width of the rectangle the pan window marks as in view; abs covers a rectangle whose
    // Right lies left of its Left.
    const auto panWidth = [this] {
        const TFRect r = cad()->PanWindow()->PanRect();
        return std::abs(r.Right - r.Left);
    };
    const double wholeWidth = panWidth();
    window->ZoomIn();
    // Each zoom step multiplies or divides the scale by 1.2, and the tolerance is relative to the
    // fitted scale.
    EXPECT_NEAR(cad()->Scale(), fitted * 1.2, fitted * 1e-6);
    // The pan rectangle shrinks by the same factor; the looser 1e-3 tolerance allows for rounding
    // in the pan window.
    EXPECT_NEAR(panWidth(), wholeWidth / 1.2, wholeWidth * 1e-3) << "the pan rectangle shows the part in view";
    window->ZoomOut();
    // Two steps out from fitted * 1.2 give fitted / 1.2: with fitted = 1, 1.2 becomes 1.0 and then
    // about 0.833.
    window->ZoomOut();
    EXPECT_NEAR(cad()->Scale(), fitted / 1.2, fitted * 1e-6);
    window->Fit();
    EXPECT_NEAR(cad()->Scale(), fitted, fitted * 1e-6);
    // A CAD drawing has no pixels to show one to one; the raster drawing has.
    EXPECT_FALSE(window->ActualSizeAction()->isEnabled());
    // A disabled QAction ignores trigger(), so the scale must stay at the fitted value.
    window->ActualSizeAction()->trigger();
    EXPECT_NEAR(cad()->Scale(), fitted, fitted * 1e-6);
    open(files().Scan);
    EXPECT_TRUE(window->ActualSizeAction()->isEnabled());

    // The pointer tools reach the CAD viewer: a click with the zoom tool zooms it.
    open(files().Plan);
    window->SetPointerTool(TWorkbookWindow::PointerTool::Zoom);
    // The pointer is moved to the click point first, so the viewer sees the pointer where the
    // click lands.
    const double now = cad()->Scale();
    QTest::mouseMove(cadArea(), QPoint(200, 200));
    QTest::mouseClick(cadArea(), Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_NEAR(cad()->Scale(), now * 1.2, now * 1e-3);
}

TEST_F(WorkbookCadTest, TheMagnifierFollowsThePointerOverTheCadDrawing)
{
    open(files().Plan);
    window->MagnifierAction()->trigger();
    settle();
    TfrmAdvCMag *mag = cad()->MagWindow()->MagForm();
    ASSERT_NE(mag, nullptr);
    TNXWCustomNav *magNav = mag->PaintBox1->Nav();
    for (const QPoint at : {QPoint(300, 250), QPoint(500, 350)}) {
        SCOPED_TRACE(at.x());
        QTest::mouseMove(cadArea(), at);
        const TNXWRealPoint wanted = cad()->PointScreenToDrawing(at);
        const TFPoint centre = magNav->ScreenToDrawing(QPointF(magNav->width() / 2.0, magNav->height() / 2.0));
        // At a magnifier scale of 4, two pixels are 0.5 drawing units, so the centre may sit that
        // far from the point under the pointer.
        const double tolerance = 2 / magNav->Scale(); // two of the magnifier's pixels
        EXPECT_NEAR(centre.X, wanted.X, tolerance);
        EXPECT_NEAR(centre.Y, wanted.Y, tolerance);
    }
}

TEST_F(WorkbookCadTest, SwitchingBetweenRasterAndCadMovesTheToolWindowsAndFreesTheDrawingLeft)
{
    open(files().Scan);
    window->MagnifierAction()->trigger();
    window->PanWindowAction()->trigger();
    ASSERT_TRUE(window->Viewer()->MagWindowVisible());
    ASSERT_TRUE(window->Viewer()->PanWindowVisible());
    // Counts the raster magnifier's UserClosed signals, so the check below can tell a close by the
    // program from one by the user.
    QSignalSpy rasterClosed(window->Viewer()->MagWindow(), &TNXWAdvMagPan_Base::UserClosed);

    open(files().Plan);
    EXPECT_FALSE(window->Viewer()->MagWindowVisible());
    EXPECT_FALSE(window->Viewer()->PanWindowVisible());
    EXPECT_TRUE(cad()->MagWindowVisible());
    EXPECT_TRUE(cad()->PanWindowVisible());
    EXPECT_TRUE(window->MagnifierAction()->isChecked());
    EXPECT_EQ(rasterClosed.count(), 0) << "a close by the program is not announced";
    EXPECT_EQ(window->Image(), nullptr) << "the raster page is let go";
    EXPECT_FALSE(window->Viewer()->DrawingLoaded());

    // A second CAD drawing replaces the first in the viewer and both windows.
    const std::weak_ptr<cad::TCADDrawing> first = window->CADDrawing();
    open(files().Sheets);
    settle();
    EXPECT_TRUE(first.expired()) << "nothing holds the drawing shown before";
    EXPECT_EQ(cad()->PanWindow()->PanForm()->PaintBox1->Picture(), window->CADDrawing());
    EXPECT_EQ(cad()->MagWindow()->MagForm()->PaintBox1->Picture(), window->CADDrawing());

    const std::weak_ptr<cad::TCADDrawing> second = window->CADDrawing();
    open(files().Scan);
    EXPECT_FALSE(window->CADShown());
    EXPECT_TRUE(second.expired());
    EXPECT_FALSE(cad()->DrawingLoaded());
    EXPECT_FALSE(cad()->MagWindowVisible());
    EXPECT_FALSE(cad()->PanWindowVisible());
    EXPECT_TRUE(window->Viewer()->MagWindowVisible());
    EXPECT_TRUE(window->Viewer()->PanWindowVisible());
    EXPECT_TRUE(window->StatusText().startsWith(u"scan.tif"_qs));

    // A window the user closes on the CAD viewer unchecks its action.
    open(files().Plan);
    ASSERT_NE(cad()->PanWindow()->PanForm(), nullptr);
    // The close is handled through events, so they are processed before the action's checked state
    // is read.
    cad()->PanWindow()->PanForm()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->PanWindowAction()->isChecked());
    EXPECT_FALSE(cad()->PanWindowVisible());
}

TEST_F(WorkbookCadTest, ADwfOpensOnItsFirstSheetOrTheSheetAskedFor)
{
    const struct
    {
        int asked;
        int shown;
    } cases[] = {{-1, 1}, {2, 2}, {1, 1}, {7, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.asked);
        open(files().Sheets, c.asked);
        ASSERT_NE(cad()->CurrentLayout(), nullptr);
        EXPECT_EQ(cad()->CurrentLayout()->Name, QStringLiteral("A%1").arg(c.shown));
        EXPECT_EQ(cad()->PageNo(), c.shown);
    }
}

TEST_F(WorkbookCadTest, ACadFileThatCannotBeReadIsReportedAndTheDrawingOnScreenStays)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty.dxf", QByteArray()},
        {"garbage.dwg", QByteArray("not a drawing at all")},
        {"cut.dwf", tvxlfixtures::MakeDwfPackage({}).left(40)},
        {"half.dxf", QByteArray("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n")},
    };
    // Run once from each state, so a failed open is shown to leave either a CAD drawing or a
    // raster page untouched.
    for (const bool cadOnScreen : {true, false}) {
        SCOPED_TRACE(cadOnScreen ? "CAD on screen" : "raster on screen");
        open(cadOnScreen ? files().Plan : files().Scan);
        // Captured before the failing opens; every failure must leave both pointers equal to
        // these.
        const cad::TDrawingPtr drawing = window->CADDrawing();
        const TNXWVectorImage *image = window->Image();
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            const QString path = files().Dir.filePath(QString::fromLatin1(c.name));
            // Written into the shared folder, so the second pass overwrites the files the first
            // pass made.
            writeFile(path, c.bytes);
            QString error;
            EXPECT_FALSE(window->OpenDrawing(path, &error));
            EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.name) + u": "_qs)) << error.toStdString();
            // The message must hold more than its "name: " prefix, that is, some reason after the
            // file name.
            EXPECT_GT(error.size(), int(qstrlen(c.name)) + 2);
            EXPECT_EQ(window->CADShown(), cadOnScreen);
            EXPECT_EQ(window->CADDrawing(), drawing);
            EXPECT_EQ(window->Image(), image);
        }
        QString error;
        // A path with no file behind it is reported with the same "name: " prefix.
        EXPECT_FALSE(window->OpenDrawing(files().Dir.filePath(QStringLiteral("missing.dxf")), &error));
        EXPECT_TRUE(error.startsWith(u"missing.dxf: "_qs)) << error.toStdString();
    }
}

TEST_F(WorkbookCadTest, ADwgOpensInTheCadViewer)
{
    const QString source = tvxltest::SourceDir();
    // The DWG fixture is looked for beside the source tree; with no source dir, or no file there,
    // the test is skipped rather than failed.
    const QString dwg = QDir(source + QStringLiteral("/../shared/fixtures/dwg")).absoluteFilePath("example_2000.dwg");
    if (source.isEmpty() || !QFileInfo::exists(dwg))
        GTEST_SKIP() << "DWG fixtures not found (TVXL_SOURCE_DIR/../shared/fixtures/dwg)";
    QString error;
    // An error that mentions "Node" is taken as the converter being absent, and the test skips
    // instead of failing.
    if (!window->OpenDrawing(dwg, &error) && error.contains(u"Node"_qs, Qt::CaseInsensitive))
        GTEST_SKIP() << "the DWG converter is not installed: " << error.toStdString();
    ASSERT_TRUE(window->CADShown()) << error.toStdString();
    EXPECT_TRUE(cad()->DrawingLoaded());
    EXPECT_GT(cad()->LayerCount(), 0);
    EXPECT_GT(inked(cadArea()->grab().toImage()), 50);
}

TEST_F(WorkbookCadTest, TheOpenDialogsCadChoiceOpensInTheCadViewer)
{
    open(files().Scan);
    bool shown = false;
    // The lambda works the dialog; `shown` records whether it ran at all while the Open action was
    // being handled.
    tvxltest::WhenShown<TdlgShellOpenAdv>([&](TdlgShellOpenAdv *dlg) {
        shown = true;
        const QString folder = QFileInfo(files().Sheets).absolutePath();
        QFileSystemModel *model = dlg->JamShellList1->Model();
        QElapsedTimer t;
        t.start();
        // Waits up to 10 s for the folder's model to list at least the three drawing files before
        // typing.
        while (model->rowCount(model->index(folder)) < 3 && t.elapsed() < 10000)
            QTest::qWait(5);
        // Typed again whenever the preview of the first selection, arriving late, writes over it.
        while ((dlg->FileName() != files().Sheets || dlg->PreviewPending() || !dlg->btnOK->isEnabled()) &&
               t.elapsed() < 20000) {
            if (dlg->FilenameEd->text() != files().Sheets) {
                dlg->activateWindow();
                dlg->FilenameEd->setFocus();
                dlg->FilenameEd->clear();
                QTest::keyClicks(dlg->FilenameEd, files().Sheets);
            } else if (dlg->FileName() != files().Sheets && !dlg->PreviewPending()) {
                // A typed name is taken only while the name field has the focus; the user then clicks the file.
                dlg->JamShellList1->SelectName(QFileInfo(files().Sheets).fileName());
            }
            QTest::qWait(5);
        }
        // The second sheet chosen in the preview's list of sheets.
        EXPECT_EQ(dlg->cmbLayouts->count(), 2);
        // One step down moves the sheet list from A1 to A2.
        QTest::keyClick(dlg->cmbLayouts, Qt::Key_Down);
        EXPECT_EQ(dlg->cmbLayouts->currentText(), u"A2"_qs);
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        // If OK did not close the dialog, it is closed here so the modal loop ends and the test
        // fails on its checks instead of hanging.
        if (dlg->ModalResult() == 0)
            dlg->close();
    });
    // The Open action is found by its text; every action with that text is triggered.
    for (QAction *a : window->findChildren<QAction *>())
        if (a->text() == u"Open..."_qs)
            a->trigger();
    EXPECT_TRUE(shown);
    ASSERT_TRUE(window->CADShown());
    EXPECT_EQ(cad()->FileName(), files().Sheets);
    ASSERT_NE(cad()->CurrentLayout(), nullptr);
    EXPECT_EQ(cad()->CurrentLayout()->Name, u"A2"_qs);
}
