// The takeoff window joined to the real open-drawing dialog by the control's wiring, on real files: the sample plan
// as G4 TIFF, a two-page PDF, a PDF without vector content, a DXF with an empty layout between two others and a
// DWF. Each is opened, left for another drawing and shown again, from the drawing cache where the window keeps one.
#include "control/takeoff_wiring.h"
#include "core/drawing_list.h"
#include "drawings/open_dialog.h"
#include "fixtures/dwf_writer.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/sample_plan.h"
#include "printing/print_preview_os.h"
#include "platform/shellbrowser/shell_browser.h"
#include "platform/uipack/toolbar.h"
#include "support/modal.h"
#include "support/test_images.h"
#include "drawings/small_dialogs.h"
#include "drawings/xrefs_dialog.h"
#include "ui/themed_controls.h"
#include "takeoff/open_drawing_dialog.h"
#include "takeoff/os_takeoff_multi.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/layer_panel.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <functional>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {

using tvxltest::WhenShown;

void writeFile(const QString &Path, const QByteArray &Bytes)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// Model and "Sheet" hold a line each; "Empty", between them by tab order, holds nothing.
QByteArray threeLayoutDxf()
{
    const char *text =
        "0\nSECTION\n2\nTABLES\n"
        "0\nTABLE\n2\nLAYER\n0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n0\nLAYER\n2\nWALLS\n70\n0\n62\n1\n6\n"
        "CONTINUOUS\n0\nENDTAB\n"
        "0\nTABLE\n2\nBLOCK_RECORD\n0\nBLOCK_RECORD\n5\n1F\n2\n*Model_Space\n0\nBLOCK_RECORD\n5\n20\n2\n"
        "*Paper_Space\n0\nBLOCK_RECORD\n5\n21\n2\n*Paper_Space0\n0\nENDTAB\n0\nENDSEC\n"
        "0\nSECTION\n2\nBLOCKS\n"
        "0\nBLOCK\n2\n*Model_Space\n0\nENDBLK\n"
        "0\nBLOCK\n2\n*Paper_Space\n0\nENDBLK\n"
        "0\nBLOCK\n2\n*Paper_Space0\n0\nLINE\n8\nWALLS\n10\n0\n20\n0\n11\n10\n21\n8\n0\nENDBLK\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\nWALLS\n10\n0\n20\n0\n11\n100\n21\n50\n0\nENDSEC\n"
        "0\nSECTION\n2\nOBJECTS\n"
        "0\nLAYOUT\n100\nAcDbLayout\n1\nModel\n71\n0\n330\n1F\n"
        "0\nLAYOUT\n100\nAcDbLayout\n1\nEmpty\n71\n1\n330\n20\n"
        "0\nLAYOUT\n100\nAcDbLayout\n1\nSheet\n71\n2\n330\n21\n"
        "0\nENDSEC\n0\nEOF\n";
    return QByteArray(text);
}

QByteArray twoSheetDwf()
{
    using tvxlfixtures::TW2dWriter;
    tvxlfixtures::TDwfSheet first, second;
    first.Title = QStringLiteral("First Floor");
    first.W2d = TW2dWriter().Line32(0, 0, 4000, 3000).Bytes();
    second.Title = QStringLiteral("Second Floor");
    second.W2d = TW2dWriter().Line32(0, 3000, 4000, 0).Line32(100, 100, 200, 200).Bytes();
    return tvxlfixtures::MakeDwfPackage({first, second});
}

QByteArray twoPagePdf()
{
    tvxltest::PdfFixtureWriter pdf;
    pdf.AddPage("0 0 m 300 300 l S 20 20 m 280 20 l S", "0 0 400 300");
    pdf.AddPage("0 300 m 300 0 l S", "0 0 500 300");
    return pdf.Finish();
}

struct Files
{
    QTemporaryDir Dir;
    QString Plan, Other, TwoPages, NoVectors, Layouts, Dwf, TwoPageTiff;
    Files()
    {
        TwoPageTiff = Dir.filePath(u"two pages.tif"_qs);
        imagingtest::TiffSpec spec;
        spec.width = 300;
        spec.pages = 2;
        spec.sample = [](int x, int y, int, int page) { return (x + y * (page + 1)) % 5 == 0; };
        EXPECT_TRUE(imagingtest::WriteTiff(TwoPageTiff, spec));
        Plan = Dir.filePath(u"plan.tif"_qs);
        EXPECT_TRUE(tvxlfixtures::WritePlanG4Tiff(Plan, 12, 9, 100));
        Other = Dir.filePath(u"other.tif"_qs);
        EXPECT_TRUE(tvxlfixtures::WritePlanG4Tiff(Other, 8, 6, 100));
        TwoPages = Dir.filePath(u"two pages.pdf"_qs);
        writeFile(TwoPages, twoPagePdf());
        NoVectors = Dir.filePath(u"scan.pdf"_qs);
        writeFile(NoVectors, tvxltest::SinglePagePdf("q Q"));
        Layouts = Dir.filePath(u"layouts.dxf"_qs);
        writeFile(Layouts, threeLayoutDxf());
        Dwf = Dir.filePath(u"floors.dwf"_qs);
        writeFile(Dwf, twoSheetDwf());
    }
};

class TakeoffWiringTest : public ::testing::Test
{
protected:
    static Files *F;
    static void SetUpTestSuite() { F = new Files; }
    static void TearDownTestSuite()
    {
        delete F;
        F = nullptr;
    }

    QTemporaryDir Settings;
    TNXWDrawingListOS Drawings;
    TfrmAdvOSTakeoffMulti W;
    TTakeoffWiring Wiring{nullptr, Settings.filePath(u"user.ini"_qs)};

    void SetUp() override
    {
        Wiring.WireWindow(W);
        W.NXWDrawListOS1.SetDrawingList(&Drawings);
        W.SetUseVector(true);
        W.resize(1000, 800);
        W.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    }
    void TearDown() override
    {
        W.hide();
        W.LEADViewer->SetLEADImage(nullptr);
    }

    // The drawing opened for a cell that has none yet: a new drawing of the project; answers its index.
    int open(const QString &File, int Page)
    {
        W.SetDrawingIndex(-1);
        EXPECT_TRUE(W.LoadDrawingFile(File, Page, false)) << File.toStdString();
        return W.DrawingIndex();
    }
    // The drawing of a cell the estimator moved to, as the draw list asks for it.
    bool show(int Index)
    {
        W.NXWDrawListOS1.SetDrawingIndex(Index);
        return W.EnsureDrawingLoaded(W.NXWDrawListOS1.FullDrawingFileName(), W.NXWDrawListOS1.Page());
    }
    IOpenDrawingDialog &dialog() { return Wiring.TakeoffOpenDialog(); }
};

Files *TakeoffWiringTest::F = nullptr;

TEST_F(TakeoffWiringTest, TheWindowHoldsTheRealDialogAndItsSmallDialogs)
{
    EXPECT_EQ(W.OpenDialog(), &Wiring.TakeoffOpenDialog());
    EXPECT_TRUE(W.OnNoFileDialog && W.OnSelectPageDialog && W.OnUpdateDrawingDialog && W.OnRotateDialog);
    EXPECT_EQ(Wiring.OpenDialog().Caption(), u"Open Drawing File"_qs);
    EXPECT_EQ(Wiring.OpenDialog().INISection(), u"Open Dialog"_qs);
    EXPECT_EQ(Wiring.OpenDialog().FilterIndex(), 13);

    // The adapter's print previews: printing's takeoff preview over the window, freed by whoever asked for it.
    std::unique_ptr<ITakeoffPrintPreview> preview = TakeoffPrintPreviewFactory()(&W);
    auto *form = dynamic_cast<TfrmAdvPrintPrvwOSM *>(preview.get());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->parentWidget(), &W);
    preview.reset();
    EXPECT_TRUE(W.findChildren<TfrmAdvPrintPrvwOSM *>().isEmpty());
}

// The "Rotation" dialog opens with the help topic and theme the window hands it.
TEST_F(TakeoffWiringTest, TheRotationDialogTakesTheWindowsHelpContextAndTheme)
{
    TDrawingDialogSettings settings;
    settings.Theme = tsOffice2007Obsidian;
    settings.HelpContext = 5660;
    int helpContext = 0;
    TTMSStyle theme = tsCustom;
    tvxltest::WhenShown<TdlgAdvRotate>([&](TdlgAdvRotate *d) {
        helpContext = d->HelpContext;
        theme = d->Theme();
        d->SetModalResult(mrCancel);
    });
    int rotation = 0;
    EXPECT_EQ(W.OnRotateDialog(settings, rotation), mrCancel);
    EXPECT_EQ(helpContext, 5660);
    EXPECT_EQ(theme, tsOffice2007Obsidian);
}

// The other small dialogs and the open dialog wear the window's theme as the Rotation dialog does.
TEST_F(TakeoffWiringTest, TheSmallDialogsAndTheOpenDialogWearTheWindowsTheme)
{
    W.SetTheme(tsOffice2007Obsidian);
    const TDrawingDialogSettings settings = W.DrawingDialogSettings();
    TTMSStyle theme = tsCustom;
    const auto seen = [&theme](TdlgAdvBaseNP *d) {
        theme = d->Theme();
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    };
    const std::pair<const char *, std::function<void()>> rows[] = {
        {"no file",
         [&] {
             WhenShown<TdlgAdvNoFile>(seen);
             W.OnNoFileDialog(settings, F->Other, true);
         }},
        {"select page",
         [&] {
             WhenShown<TdlgAdvSelPageL>(seen);
             int page = 1;
             W.OnSelectPageDialog(settings, F->Other, 2, page);
         }},
        {"update drawing",
         [&] {
             WhenShown<TdlgAdvUpdateDrawing>(seen);
             int type = 0;
             W.OnUpdateDrawingDialog(settings, true, type);
         }},
        {"save drawing",
         [&] {
             WhenShown<Tdlg_AdvSaveDrawing>(seen);
             bool always = false, again = true;
             W.OnSaveDrawingPrompt(always, again);
         }},
        {"open dialog",
         [&] {
             WhenShown<TdlgShellOpenAdv>(seen);
             QString file = F->Other;
             int page = 0;
             W.BrowseDrawingFile(file, page, true, false);
         }},
    };
    for (const auto &[name, open] : rows) {
        SCOPED_TRACE(name);
        theme = tsCustom;
        open();
        EXPECT_EQ(theme, tsOffice2007Obsidian);
    }
}

// A raster page left for another and shown again comes from the cache: the dialog reads nothing, and the view the
// estimator had is back.
TEST_F(TakeoffWiringTest, G4PlanComesBackFromTheCacheWithItsView)
{
    const int plan = open(F->Plan, 1);
    ASSERT_EQ(W.LEADViewer->FullFileName(), F->Plan);
    EXPECT_EQ(W.LEADViewer->SizeX(), 1200);
    EXPECT_EQ(W.LEADViewer->SizeY(), 900);
    EXPECT_EQ(Drawings.DpiX(), 100);
    // The view the estimator left it at, in percent, as the viewer reports it.
    W.NXWDrawListOS1.SetZoom(150);
    W.NXWDrawListOS1.SetZoomOrigin(QPoint(200, 100));

    const int other = open(F->Other, 1);
    ASSERT_NE(other, plan);
    EXPECT_EQ(W.LEADViewer->FullFileName(), F->Other);
    EXPECT_GE(W.DrawingCache.IsInCache(F->Plan, 1), 0);

    ASSERT_TRUE(show(plan));
    EXPECT_EQ(W.LEADViewer->FullFileName(), F->Plan);
    // The dialog read nothing, and no longer takes the page it read last for the one in the image.
    EXPECT_EQ(dialog().LoadedDrawing(), QString());
    EXPECT_EQ(W.LEADViewer->SizeX(), 1200);
    // The viewer works in whole pixels.
    EXPECT_NEAR(W.LEADViewer->Zoom(), 1.5, 0.01);
    EXPECT_EQ(W.DrawingIndex(), plan);
}

// Both pages of a PDF are vector pages of their own sizes; each comes back from the cache as a vector page with its
// PDF toolbar.
TEST_F(TakeoffWiringTest, TwoPagePdfPagesComeBackAsVectorPages)
{
    const int first = open(F->TwoPages, 1);
    ASSERT_TRUE(W.LEADViewer->IsVector());
    const int firstWidth = W.LEADViewer->SizeX();
    const int second = open(F->TwoPages, 2);
    ASSERT_NE(first, second);
    ASSERT_TRUE(W.LEADViewer->IsVector());
    EXPECT_EQ(W.LEADViewer->PageNo(), 2);
    // 500 against 400 points wide.
    EXPECT_EQ(W.LEADViewer->SizeX() * 4, firstWidth * 5);

    open(F->Plan, 1);
    EXPECT_FALSE(W.atbVector->isVisible());
    ASSERT_TRUE(show(first));
    EXPECT_EQ(W.LEADViewer->PageNo(), 1);
    EXPECT_TRUE(W.LEADViewer->IsVector());
    EXPECT_TRUE(W.atbVector->isVisible());
    EXPECT_EQ(W.LEADViewer->SizeX(), firstWidth);
    ASSERT_TRUE(show(second));
    EXPECT_EQ(W.LEADViewer->PageNo(), 2);
    EXPECT_EQ(W.NXWDrawListOS1.ViewerType(), tv_Vector);
}

// A page with nothing to take entities from is shown, but as no vector page: no PDF toolbar, no layer panel.
TEST_F(TakeoffWiringTest, PdfWithoutVectorContentIsShownWithoutVectorTools)
{
    const int scan = open(F->NoVectors, 1);
    ASSERT_TRUE(W.LEADViewer->DrawingLoaded());
    EXPECT_FALSE(W.LEADViewer->IsVector());
    EXPECT_FALSE(W.atbVector->isVisible());
    EXPECT_FALSE(W.LayerPanel->isVisible());
    open(F->Plan, 1);
    ASSERT_TRUE(show(scan));
    EXPECT_EQ(W.LEADViewer->FullFileName(), F->NoVectors);
    EXPECT_FALSE(W.LEADViewer->IsVector());
    EXPECT_FALSE(W.LayerPanel->isVisible());
}

// The empty layout is left out of both lists; each entry shows its own layout, and the choice and the background
// come back with the drawing.
TEST_F(TakeoffWiringTest, DxfListsItsNonEmptyLayoutsAndKeepsChoiceAndBackground)
{
    const int cad = open(F->Layouts, 1);
    ASSERT_EQ(W.DXFViewer->FullFileName(), F->Layouts);
    ASSERT_EQ(W.cmbLayouts->count(), 2);
    EXPECT_EQ(W.cmbLayouts->itemText(0), u"Model"_qs);
    EXPECT_EQ(W.cmbLayouts->itemText(1), u"Sheet"_qs);
    const QList<QAction *> items = W.mnuCADLayouts->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1]->text(), u"Sheet"_qs);

    items[1]->trigger();
    EXPECT_EQ(W.cmbLayouts->currentIndex(), 1);
    ASSERT_NE(W.DXFViewer->CurrentLayout(), nullptr);
    EXPECT_EQ(W.DXFViewer->CurrentLayout()->Name, u"Sheet"_qs);
    items[0]->trigger();
    EXPECT_EQ(W.DXFViewer->CurrentLayout()->Name, u"Model"_qs);
    items[1]->trigger();
    W.actCADWonB->trigger();
    EXPECT_FALSE(W.DXFViewer->DisplayWhiteBackground());
    // Every layer hidden from the layer list, which shows while a takeoff runs.
    W.SetTabletAction(taCount);
    W.LoadCADLayers();
    ASSERT_TRUE(W.LayerPanel->isVisible());
    QTest::mouseClick(W.LayerPanel->sbHide, Qt::LeftButton);
    W.SetTabletAction(taNone);
    const int walls = [this] {
        for (int i = 0; i < W.DXFViewer->LayerCount(); ++i)
            if (W.DXFViewer->getLayerName(i) == u"WALLS"_qs)
                return i;
        return -1;
    }();
    ASSERT_GE(walls, 0);
    EXPECT_FALSE(W.DXFViewer->getLayerVisible(walls));

    open(F->Plan, 1);
    ASSERT_EQ(W.LEADViewer->FullFileName(), F->Plan);
    ASSERT_TRUE(show(cad));
    EXPECT_EQ(W.DXFViewer->FullFileName(), F->Layouts);
    EXPECT_EQ(W.DXFViewer->CurrentLayout()->Name, u"Sheet"_qs);
    EXPECT_EQ(W.cmbLayouts->currentIndex(), 1);
    EXPECT_FALSE(W.DXFViewer->DisplayWhiteBackground());
    EXPECT_TRUE(W.actCADWonB->isChecked());
    EXPECT_FALSE(W.DXFViewer->getLayerVisible(walls));
    EXPECT_EQ(Drawings.LayersVisible().at(walls), u'0');
}

// The pages of a DWF are its layouts: page 2 of the file on screen switches the layout and reads nothing.
TEST_F(TakeoffWiringTest, DwfPageTwoOfTheShownFileOnlySwitchesLayout)
{
    const int first = open(F->Dwf, 1);
    ASSERT_EQ(W.DXFViewer->FullFileName(), F->Dwf);
    EXPECT_FALSE(W.cmbLayouts->isVisible());
    const cad::TDrawingPtr shown = W.DXFViewer->CADGraphic();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(W.DXFViewer->CurrentLayout(), nullptr);
    EXPECT_EQ(W.DXFViewer->CurrentLayout()->Name, u"First Floor"_qs);

    const int second = open(F->Dwf, 2);
    ASSERT_NE(first, second);
    EXPECT_EQ(W.DXFViewer->CADGraphic(), shown);
    EXPECT_EQ(W.DXFViewer->CurrentLayout()->Name, u"Second Floor"_qs);

    ASSERT_TRUE(show(first));
    EXPECT_EQ(W.DXFViewer->CADGraphic(), shown);
    EXPECT_EQ(W.DXFViewer->CurrentLayout()->Name, u"First Floor"_qs);
}

// The estimator chooses the plan in the real dialog: the window opens what the dialog previewed.
TEST_F(TakeoffWiringTest, BrowseOpensTheFileChosenInTheDialog)
{
    WhenShown<TdlgShellOpenAdv>([](TdlgShellOpenAdv *d) {
        QFileSystemModel *model = d->JamShellList1->Model();
        QModelIndex index;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (index = model->index(F->Plan)).isValid(); }, 10000));
        QAbstractItemView *view = d->JamShellList1->View();
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        ASSERT_TRUE(QTest::qWaitFor([d] { return !d->PreviewPending() && d->btnOK->isEnabled(); }, 10000));
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    QString file = F->Other;
    int page = 0;
    ASSERT_EQ(W.BrowseDrawingFile(file, page, true, false), 1);
    EXPECT_EQ(file, F->Plan);
    EXPECT_EQ(page, 1);
    ASSERT_TRUE(W.LoadDrawingFile(file, page, false));
    EXPECT_EQ(W.LEADViewer->FullFileName(), F->Plan);
    EXPECT_EQ(W.LEADViewer->SizeX(), 1200);
}

// Page -1 of a file of two pages: the estimator is asked which page, in the real page dialog, and that page is shown.
TEST_F(TakeoffWiringTest, PageMinusOneOfATwoPageTiffAsksForThePage)
{
    int offered = 0;
    WhenShown<TdlgAdvSelPageL>([&offered](TdlgAdvSelPageL *d) {
        offered = d->NumPages();
        d->sePage->setValue(2);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    W.SetDrawingIndex(-1);
    ASSERT_TRUE(W.LoadDrawingFile(F->TwoPageTiff, -1, false));
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(W.LEADViewer->FullFileName(), F->TwoPageTiff);
    EXPECT_EQ(W.LEADViewer->PageNo(), 2);
    EXPECT_EQ(dialog().LoadedPageLEAD(), 2);
}

// A drawing whose file has gone: the real "File Does Not Exist" names it with its page, and Cancel leaves the page on
// screen.
TEST_F(TakeoffWiringTest, AMissingFileIsAskedAboutInTheRealDialog)
{
    const QString gone = F->Dir.filePath(u"gone.tif"_qs);
    ASSERT_TRUE(QFile::copy(F->Other, gone));
    const int drawing = open(gone, 1);
    open(F->Plan, 1);
    ASSERT_TRUE(QFile::remove(gone));
    QString named;
    WhenShown<TdlgAdvNoFile>([&named](TdlgAdvNoFile *d) {
        named = d->FileName();
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    // Its page waits in the cache, yet a file that is gone is asked about first.
    EXPECT_GE(W.DrawingCache.IsInCache(gone, 1), 0);
    EXPECT_FALSE(show(drawing));
    EXPECT_EQ(named, gone + u", Page 1"_qs);
    EXPECT_EQ(W.LEADViewer->FullFileName(), F->Plan);
}

// "External References..." on a CAD drawing shows the real list of its references, with the window's help context;
// a drawing that references nothing lists no row under the header.
TEST_F(TakeoffWiringTest, ExternalReferencesShowTheDrawingsListInTheRealDialog)
{
    open(F->Layouts, 1);
    ASSERT_EQ(W.DXFViewer->FullFileName(), F->Layouts);
    int help = 0, rows = -1;
    WhenShown<Tdlg_XRefs>([&](Tdlg_XRefs *d) {
        help = d->HelpContext;
        rows = d->sgXRefs->RowCount();
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    W.mnuCADExternalReferences->trigger();
    EXPECT_EQ(help, 7130);
    EXPECT_EQ(rows, 1);
}

} // namespace
