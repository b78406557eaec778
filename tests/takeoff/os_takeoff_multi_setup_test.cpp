// The concrete takeoff window's set-up and point-entry hooks, offscreen: the options of "Main" with their reading
// rules and bad values, toolbar widths at another screen resolution, Shift and the viewer's popup, the wheel, tool
// windows on minimise and restore, the switch between the raster/PDF and the CAD viewer, snapping precedence, the
// drawing name in the status bar, the CAD factor label and the PNG copy of a changed raster drawing.
#include "fake_open_dialog.h"
#include "support/quiet_takeoff_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QMenuBar>
#include <QStyle>
#include <QTest>

#include "core/drawing_list.h"
#include "core/point_list.h"
#include "fixtures/dxf_writer.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/sample_plan.h"
#include "platform/cad/load.h"
#include "platform/common/scope_guard.h"
#include "platform/ini/ini_file.h"
#include "platform/uipack/toolbar.h"
#include "platform/vcl/screen.h"
#include "support/modal.h"
#include "takeoff/open_drawing_dialog.h"
#include "ui/annotate_dialog.h"
#include "takeoff/os_takeoff_multi.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/layer_panel.h"
#include "viewers/pdf_library.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

namespace {

// The open dialog as far as the window uses it: a raster page in its image, and what the window tells it.
// The chooser and the rest of the loader answer as the shared fake does.
class FakeOpenDialog : public tvxltest::FakeOpenDialog
{
public:
    // The page the raster viewer is given through LeadImage; the PNG tests load the TIFF into it
    // so the window has an image to write.
    TNXWVectorImage Image;
    // Answered by LoadedDrawing as the file the dialog last loaded; it stays empty unless a test
    // sets it.
    QString Loaded;
    // Acrobat answers AcrobatEnabled, AcrobatOn is the switch the window turns through
    // SetEnableAcrobat and reads back through EnableAcrobat, and Pages answers MultiplePage.
    bool Acrobat = false, AcrobatOn = false, Pages = false;
    // Starts at -1 so a test can tell whether the window ever called SetAcrobatMultiplier; a
    // written copy expects 1 here.
    double Multiplier = -1;
    QString RasterFile, ConvertedFile;
    // RasterFile and ConvertedFile record what the window passes to SetLoadedRaster and
    // ConvertToRaster; an empty RasterFile means the window never registered a written copy.
    // Resizes counts ResizeTIF calls.
    int RasterPage = 0, ConvertedPage = 0, Resizes = 0;

    // Every loader reports failure, so nothing in these tests is loaded through the dialog; each
    // test puts its drawing into the viewers directly.
    bool LoadLead(const QString &, int) override { return false; }
    bool LoadPDF(const QString &, int) override { return false; }
    int LoadVector(const QString &, int, int, bool) override { return -1; }
    bool LoadCAD(const QString &, int, bool) override { return false; }
    // The interface method is const but hands out a mutable pointer, hence the const_cast; the
    // image stays owned by the fake, so the fake must outlive any viewer that was given this
    // pointer.
    TNXWVectorImage *LeadImage() const override { return const_cast<TNXWVectorImage *>(&Image); }
    TGraphic *CADGraphic() const override { return nullptr; }
    void ReleaseBuffers(TqzFileType) override {}
    bool Reloaded() const override { return false; }
    QString LoadedDrawing() const override { return Loaded; }
    int LoadedPage() const override { return 1; }
    bool MultiplePage() const override { return Pages; }
    // Whatever multiplier comes in, the answer is 1, and the call is counted.
    void ResizeTIF(double &M, bool) override
    {
        ++Resizes;
        M = 1;
    }
    double AcrobatMultiplier() const override { return Multiplier; }
    void SetAcrobatMultiplier(double Value) override { Multiplier = Value; }
    void SetLoadedRaster(const QString &F, int P) override
    {
        RasterFile = F;
        RasterPage = P;
    }
    void ConvertToRaster(const QString &F, int P) override
    {
        ConvertedFile = F;
        ConvertedPage = P;
    }
    bool AcrobatEnabled() const override { return Acrobat; }
    bool EnableAcrobat() const override { return AcrobatOn; }
    void SetEnableAcrobat(bool Value) override { AcrobatOn = Value; }
    void SetTheme(int) override {}
};

// Replaces the save chooser, the entity takeoff and the end of move mode with recorders, and opens
// the protected action field and first-point setter to the tests.
class SetupWindow : public tvxltest::QuietTakeoffWindow
{
public:
    // The PNG chooser's answer: empty cancels.
    QString SaveAnswer;
    // The name the window offered the chooser; the cancel test expects the drawing's own name with
    // a .png suffix in the same folder.
    QString SaveProposed;
    // Counts of TakeoffFromEntity and EndMoveMode calls, which stand in for the real work so a
    // test can see that a click reached them.
    int EntityTakeoffs = 0, MoveEnds = 0;

    // On an empty answer FileName keeps the proposed name and false comes back, as from a
    // cancelled dialog; otherwise the answer replaces it.
    bool ChooseSaveDrawingFile(QString &FileName) override
    {
        SaveProposed = FileName;
        if (SaveAnswer.isEmpty())
            return false;
        FileName = SaveAnswer;
        return true;
    }
    void TakeoffFromEntity() override { ++EntityTakeoffs; }
    void EndMoveMode() override { ++MoveEnds; }
    // Writes the protected action field directly, so a test can put the window into any takeoff
    // action without going through a start.
    void SetAction(TTabletAction A) { fTabletAction = A; }
    // Used by the snap tests to mark the next point as a takeoff's first one, where the rows
    // expect no angle snapping.
    void SetFirst(bool F) { SetFirstPoint(F); }
};

// A 300 x 200 point page: an outline on the walls group, a line on the notes group (or both unlayered).
QByteArray VectorPage(bool Layers)
{
    // The media box is 300 x 200 points; the outline runs from (50, 50) to (250, 150), stroked at
    // width 2 and closed by s, and the line runs from (100, 100) to (200, 100) at width 1.
    tvxltest::PdfFixtureWriter w;
    // Without layers both shapes share one content stream and the file has no optional content at
    // all.
    if (!Layers) {
        w.AddPage("0 0 0 RG 2 w 50 50 m 250 50 l 250 150 l 50 150 l s 1 w 100 100 m 200 100 l S", "0 0 300 200");
        return w.Finish();
    }
    // Two optional content groups; their object numbers are used below to refer to them.
    const int walls = w.AddObject("<< /Type /OCG /Name (Walls) >>");
    const int notes = w.AddObject("<< /Type /OCG /Name (Notes) >>");
    // Turns an object number into an indirect reference, for example 5 becomes "5 0 R".
    auto ref = [](int n) { return QByteArray::number(n) + " 0 R"; };
    // The catalog lists both groups and gives them an order in the default configuration, Walls
    // before Notes.
    w.SetCatalogKeys("/OCProperties << /OCGs [" + ref(walls) + " " + ref(notes) + "] /D << /Order [" + ref(walls) +
                     " " + ref(notes) + "] >> >>");
    // Each shape sits in a marked-content section tagged /OC; the page's resource names /W and /N
    // map to the two groups, so the outline belongs to Walls and the line to Notes.
    w.AddPage("/OC /W BDC 0 0 0 RG 2 w 50 50 m 250 50 l 250 150 l 50 150 l s EMC "
              "/OC /N BDC 0 0 0 RG 1 w 100 100 m 200 100 l S EMC",
              "0 0 300 200", "/Resources << /Properties << /W " + ref(walls) + " /N " + ref(notes) + " >> >>");
    return w.Finish();
}

cad::TDrawingPtr CadPlan()
{
    tvxlfixtures::TDxfWriter w(1, true);
    // One layer named A holding a closed rectangle 400 wide and 200 high.
    w.Layer(QStringLiteral("A"), 1);
    w.Polyline(QStringLiteral("A"), {{0, 0}, {400, 0}, {400, 200}, {0, 200}}, true);
    // The drawing gets the same path that loadCad registers as the current file, so the viewer's
    // file and the list's record name the same drawing.
    return cad::LoadFromMemory(w.Finish(), QStringLiteral("/plans/plan.dxf"));
}

QLabel *panel(QStatusBar *bar, int i)
{
    // Only direct QLabel children are counted, so labels nested inside other widgets are ignored;
    // QList::value gives nullptr for an index past the end, which lets a test assert on a missing
    // panel instead of crashing.
    return bar->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).value(i);
}

class MultiWindowTest : public ::testing::Test
{
protected:
    // Each test starts at 96 dpi on a 1920 x 1080 screen; a test that needs another resolution
    // puts a local override on top for its own scope.
    TScreenOverride Screen96{TScreenInfo{QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)}};
    // Declared before W, so W, which keeps a pointer to this list through SetDrawingList, is
    // destroyed first.
    TNXWDrawingListOS Drawings;
    SetupWindow W;
    // Lib and Page are declared after W and so are destroyed before it; this is why TearDown takes
    // Page out of the viewer.
    TNXWPDFLibrary Lib;
    TNXWVectorImage Page;
    // Keeps the CAD drawing alive while the CAD viewer works on the raw pointer that loadCad hands
    // it.
    cad::TDrawingPtr Cad;

    void SetUp() override
    {
        // The PDF's record: page 1 at 576 dpi, 2400 x 1600 pixels, which is the 300 x 200 point
        // page times 8 (576 / 72).
        Drawings.AddDrawingEntry(QStringLiteral("/plans/page.pdf"), 1, 576, 576, 2400, 1600, -1);
        W.NXWDrawListOS1.SetDrawingList(&Drawings);
        // The current cell; the tests that add points move to another cell first with ChangeSRC.
        W.NXWDrawListOS1.SetSRC(QStringLiteral("Sheet1!$C$3"));
        // A fixed size, so toolbars and status bar panels are laid out the same way on every run.
        W.resize(900, 700);
    }
    // Page is destroyed before W, so the viewer must not keep a pointer to it after the test.
    void TearDown() override { W.LEADViewer->SetLEADImage(nullptr); }

    void loadVectorPage(bool Layers)
    {
        // The library is attached and put to use before the stream is loaded; the page is then
        // rendered so the viewer has a bitmap to show and to snap on.
        Page.SetQuickPDF(&Lib);
        Page.SetUsingPDFLibrary(true);
        ASSERT_TRUE(Page.LoadPDFStream(VectorPage(Layers), 1));
        Page.SetPage(1);
        ASSERT_TRUE(Page.QuickPDFToBitmap(true, true));
        W.LEADViewer->SetLEADImage(&Page);
        W.LEADViewer->SetDrawingLoaded(true);
        // Viewer and drawing list are given the same type so they agree on what is shown.
        W.LEADViewer->SetViewerType(tv_Vector);
        W.NXWDrawListOS1.SetViewerType(tv_Vector);
    }
    void loadCad()
    {
        Cad = CadPlan();
        // CAD files are opened at page 0.
        W.DXFViewer->setFileNamePaged(QStringLiteral("/plans/plan.dxf"), 0, Cad.get());
        // The drawing on screen is the current drawing's file and page.
        W.NXWDrawListOS1.setFileInfo(QStringLiteral("/plans/plan.dxf"), 0, false);
        W.NXWDrawListOS1.SetViewerType(tv_CAD);
    }
    void showWindow()
    {
        // Waits until the window is exposed, then runs pending events, so work queued by the show
        // is done before anything is checked.
        W.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
        QCoreApplication::processEvents();
    }
};

// --- the options of "Main" ---------------------------------------------------------------------------------------

TEST_F(MultiWindowTest, NothingIsWrittenBeforeTheOptionsWereRead)
{
    // An empty file name keeps the settings in memory only.
    TMemIniFile ini{QString()};
    // Before RestoreSettings the window has read nothing, so saving must leave Main empty instead
    // of writing values that were never set up.
    W.SaveSettings(ini);
    EXPECT_TRUE(ini.ReadSection(QStringLiteral("Main")).isEmpty());
    // Restoring from the empty file gives each option its default; the save after that must write
    // all the keys below.
    W.RestoreSettings(ini);
    W.SaveSettings(ini);
    const QStringList keys = ini.ReadSection(QStringLiteral("Main"));
    // Each name is looked up case-insensitively, so only the key's spelling matters, not its case.
    for (const char *key : {"Antialiasing", "Continuous Panning", "Show Pan Window", "Show Magnifier Window",
                            "Show Layer Panel", "Layer Panel Width", "Snap to Object", "CAD Snap Entity Point",
                            "CAD Entity Selection Type", "CAD Entity Selection", "PDF Snap Entity Point",
                            "PDF Entity Selection Type", "PDF Entity Selection", "Use Acrobat", "Use Vector PDF",
                            "Show Drawing Comments", "Enable Auto Scroll", "Hide Empty Layers", "Grid Color",
                            "Show Point Numbers", "Rubberband Width", "Show Takeoff While Panning", "Last Line Color",
                            "Last Line Width", "Last Line Style", "Last Fill Pattern", "Last Point Style",
                            "Enable Trace", "Trace Resolution"})
        EXPECT_TRUE(keys.contains(QString::fromLatin1(key), Qt::CaseInsensitive)) << key;
    // The lower level's keys go to the same section.
    EXPECT_TRUE(keys.contains(QStringLiteral("Snap Angle"), Qt::CaseInsensitive));
}

TEST_F(MultiWindowTest, StoredOptionsComeBackAndAreWrittenAgain)
{
    TMemIniFile in{QString()};
    const QString S = QStringLiteral("Main");
    // Values a restore must carry into the window, its viewers and the drawing list, and a save
    // must write back as the same text.
    const std::pair<const char *, const char *> stored[] = {
        {"Continuous Panning", "0"}, {"Show Pan Window", "1"},        {"Show Layer Panel", "0"},
        {"CAD Snap Entity Point", "0"}, {"CAD Entity Selection Type", "1"}, {"PDF Entity Selection", "1"},
        {"Show Drawing Comments", "0"}, {"Enable Auto Scroll", "0"},  {"Hide Empty Layers", "0"},
        {"Grid Color", "255"},          {"Show Point Numbers", "0"},  {"Rubberband Width", "2"},
        {"Show Takeoff While Panning", "0"}, {"Last Line Color", "255"}, {"Last Line Width", "3"},
        {"Last Fill Pattern", "7"},     {"Enable Trace", "0"},        {"Trace Resolution", "2"},
    };
    for (const auto &[k, v] : stored)
        in.WriteString(S, QString::fromLatin1(k), QString::fromLatin1(v));
    W.RestoreSettings(in);
    // Continuous panning off reaches both viewers, not just the one shown.
    EXPECT_FALSE(W.LEADViewer->PanContDisplay());
    EXPECT_FALSE(W.DXFViewer->PanContDisplay());
    EXPECT_TRUE(W.actPanWindow->isChecked());
    EXPECT_FALSE(W.ShowLayerPanel());
    EXPECT_EQ(W.DXFViewer->SelectEntity(), 1);
    EXPECT_TRUE(W.LEADViewer->SelectEntityEnable());
    EXPECT_FALSE(W.HideEmptyLayers());
    EXPECT_FALSE(W.LEADViewer->HideEmptyLayers());
    // The layer panel follows the active viewer, so the CAD layer list can only be checked after
    // switching to it.
    W.ActivateViewer(W.DXFViewer);
    EXPECT_FALSE(W.LayerPanel->HideEmptyLayers()) << "the CAD layer list shows empty layers";
    EXPECT_EQ(W.NXWDrawListOS1.GridColor, 255u);
    EXPECT_EQ(W.RubberbandWidth(), 2);
    EXPECT_FALSE(W.EnableTrace);
    EXPECT_EQ(W.TraceResolution, 2);
    // The Last Line keys end up as the drawing list's defaults, not as fields of the window.
    EXPECT_EQ(Drawings.DefaultLineColor(), 255u);
    EXPECT_EQ(Drawings.DefaultLineWidth(), 3);
    TMemIniFile out{QString()};
    W.SaveSettings(out);
    // Each stored value comes back as exactly the text that was written.
    for (const auto &[k, v] : stored)
        EXPECT_EQ(out.ReadString(S, QString::fromLatin1(k), QString()), QString::fromLatin1(v)) << k;
    // The raster viewer always smooths: written as it is, never read.
    EXPECT_EQ(out.ReadString(S, QStringLiteral("Antialiasing"), QString()), QStringLiteral("1"));
}

TEST_F(MultiWindowTest, VectorPdfWinsOverAcrobat)
{
    // Acrobat and Vector are the stored texts; DialogHasAcrobat is what the dialog offers; the
    // rest are the expected vector choice, the stored Acrobat field and the dialog's switch.
    struct Row
    {
        const char *Acrobat, *Vector; // nullptr: not stored
        bool DialogHasAcrobat;
        bool UseVector, UseAcrobatField, DialogEnabled;
    };
    // Only "Use Acrobat" 1 together with "Use Vector PDF" 0 turns Acrobat on; absent keys or
    // vector on give vector PDF, and then the Acrobat field written back is false.
    const Row rows[] = {
        {nullptr, nullptr, true, true, false, false},
        {"1", "1", true, true, false, false},
        {"0", "0", true, true, false, false},
        {"1", "0", true, false, true, true},
        {"1", "0", false, false, true, false}, // no Acrobat here: the dialog stays off
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << (r.Acrobat ? r.Acrobat : "-") << (r.Vector ? r.Vector : "-"));
        // A fresh dialog for each row, so AcrobatOn starts false and only this row's restore can
        // turn it on.
        FakeOpenDialog dialog;
        dialog.Acrobat = r.DialogHasAcrobat;
        W.SetOpenDialog(&dialog);
        TMemIniFile ini{QString()};
        if (r.Acrobat)
            ini.WriteString(QStringLiteral("Main"), QStringLiteral("Use Acrobat"), QString::fromLatin1(r.Acrobat));
        if (r.Vector)
            ini.WriteString(QStringLiteral("Main"), QStringLiteral("Use Vector PDF"), QString::fromLatin1(r.Vector));
        W.RestoreSettings(ini);
        EXPECT_EQ(W.UseVector(), r.UseVector);
        EXPECT_EQ(dialog.AcrobatOn, r.DialogEnabled);
        // UseAcrobat holds only when the stored field is on and the dialog offers Acrobat.
        EXPECT_EQ(W.UseAcrobat(), r.UseAcrobatField && r.DialogHasAcrobat);
        TMemIniFile out{QString()};
        W.SaveSettings(out);
        // Read with a default of true, so a missing key would fail the rows that expect false.
        EXPECT_EQ(out.ReadBool(QStringLiteral("Main"), QStringLiteral("Use Acrobat"), true), r.UseAcrobatField);
        // Detaches the dialog before it goes out of scope at the end of the row.
        W.SetOpenDialog(nullptr);
    }
}

TEST_F(MultiWindowTest, LastStyleKeysWithAndWithoutStyleSets)
{
    const QString S = QStringLiteral("Main");
    // With style sets: an absent key gives the table's default, a present one leaves the list's own.
    W.NXWDrawListOS1.UseStyles = true;
    // Preset defaults that a restore must either keep or replace.
    Drawings.SetDefaultLineColor(0x00FF00);
    Drawings.SetDefaultLineWidth(5);
    TMemIniFile withKey{QString()};
    // Only the colour is stored; the width key is absent.
    withKey.WriteInteger(S, QStringLiteral("Last Line Color"), 0x0000FF);
    W.RestoreSettings(withKey);
    EXPECT_EQ(Drawings.DefaultLineColor(), 0x00FF00u) << "present: kept";
    EXPECT_EQ(Drawings.DefaultLineWidth(), 2) << "absent: the default";
    TMemIniFile none{QString()};
    // With no keys at all the colour falls back to its table default as well.
    W.RestoreSettings(none);
    EXPECT_EQ(Drawings.DefaultLineColor(), 0xFF0000u) << "blue";
    TMemIniFile written{QString()};
    W.SaveSettings(written);
    EXPECT_FALSE(written.ValueExists(S, QStringLiteral("Last Line Color"))) << "the style sets keep them";
    // Without: read with the defaults, and written.
    W.NXWDrawListOS1.UseStyles = false;
    // The same file with style sets off: now the stored colour is read.
    W.RestoreSettings(withKey);
    EXPECT_EQ(Drawings.DefaultLineColor(), 0x0000FFu);
    // Saving into the same file again now writes the colour key.
    W.SaveSettings(written);
    EXPECT_EQ(written.ReadInteger(S, QStringLiteral("Last Line Color"), -1), 0x0000FF);
}

TEST_F(MultiWindowTest, OptionsThatAreNoNumbersOrOutOfRangeReadAsTheirDefaults)
{
    struct Row
    {
        const char *Key, *Value;
    };
    // Every value is either out of range or not a number at all.
    const Row rows[] = {{"Rubberband Width", "99"},          {"Trace Resolution", "7"},
                        {"CAD Entity Selection Type", "-3"}, {"PDF Entity Selection Type", "x"},
                        {"Grid Color", "-5"},                {"Layer Panel Width", "wide"},
                        {"Last Line Width", "0"}};
    TMemIniFile ini{QString()};
    for (const Row &r : rows)
        ini.WriteString(QStringLiteral("Main"), QString::fromLatin1(r.Key), QString::fromLatin1(r.Value));
    W.RestoreSettings(ini);
    EXPECT_EQ(W.RubberbandWidth(), 3) << "a width is clamped to 1-3";
    // 7 is out of range and reads as resolution 1.
    EXPECT_EQ(W.TraceResolution, 1);
    // -3 and "x" both read as selection type 2, on the CAD viewer and on the raster viewer alike.
    EXPECT_EQ(W.DXFViewer->SelectEntity(), 2);
    EXPECT_EQ(W.LEADViewer->SelectEntity(), 2);
    // -5 is no colour, so the grid gets its default colour.
    EXPECT_EQ(W.NXWDrawListOS1.GridColor, 0xC0DCC0u);
    // A line width of 0 reads as 2.
    EXPECT_EQ(Drawings.DefaultLineWidth(), 2);
    TMemIniFile out{QString()};
    W.SaveSettings(out);
    // "wide" is not read, so the panel keeps its own width, and that width is what gets written.
    EXPECT_EQ(out.ReadInteger(QStringLiteral("Main"), QStringLiteral("Layer Panel Width"), -1), W.LayerPanel->width());
    // The clamped 3 is written, not the stored 99.
    EXPECT_EQ(out.ReadInteger(QStringLiteral("Main"), QStringLiteral("Rubberband Width"), -1), 3);
}

// --- showing, keys, wheel, minimise ------------------------------------------------------------------------------

TEST_F(MultiWindowTest, ToolbarWidthsFollowTheScreenWhileShown)
{
    // 144 dpi is 1.5 times the fixture's 96, and applies only while the window is shown.
    const TScreenOverride screen144(TScreenInfo{QSize(2880, 1620), 144, QRect(0, 0, 2880, 1620)});
    showWindow();
    // The measurement bar's design width 310 times 1.5 gives 465.
    EXPECT_EQ(W.atbMeasurement->minimumWidth(), 465);
    EXPECT_EQ(W.atbMeasurement->maximumWidth(), QWIDGETSIZE_MAX) << "the design width is the least, never a clip";
    EXPECT_EQ(W.atbZoom->minimumWidth(), 106); // 71 x 1.5 = 106.5, to even
    EXPECT_EQ(W.atbCAD->minimumWidth(), 200) << "a hidden toolbar keeps its design width";
    // Hiding the window gives back the design widths: 310 and 71.
    W.hide();
    EXPECT_EQ(W.atbMeasurement->minimumWidth(), 310);
    EXPECT_EQ(W.atbZoom->minimumWidth(), 71);
}

TEST_F(MultiWindowTest, ShowingWithoutASelectionFallsBackToAllCells)
{
    // A count runs and the selection view is asked for, but no cell is selected yet.
    W.SetAction(taCount);
    W.SetTakeoffSelection(true);
    ASSERT_TRUE(W.TakeoffSelection());
    // With no selected cell the show turns the selection off and falls back to All.
    showWindow();
    EXPECT_FALSE(W.actViewTakeoffSelection->isEnabled());
    EXPECT_FALSE(W.TakeoffSelection());
    EXPECT_TRUE(W.actViewTakeoffAll->isChecked());
    EXPECT_TRUE(W.NXWDrawListOS1.AllCells);
    EXPECT_FALSE(W.NXWDrawListOS1.SelectedCells);
    W.hide();
    // With one cell selected the same show keeps the selection and offers the action.
    W.NXWDrawListOS1.AddSelectedCell(QStringLiteral("Sheet1!$C$3"));
    W.SetTakeoffSelection(true);
    showWindow();
    EXPECT_TRUE(W.actViewTakeoffSelection->isEnabled());
    EXPECT_TRUE(W.NXWDrawListOS1.SelectedCells);
    W.hide();
    W.SetAction(taNone);
}

// With View > Takeoff "All" checked the other cells are painted only for a measuring or display run; the choice
// itself stays as the estimator left it.
TEST_F(MultiWindowTest, ShowingPaintsTheOtherCellsOnlyWhileMeasuringOrDisplaying)
{
    // Each action and whether the other cells are painted during it: the measuring actions and
    // display do, scale, print, rotate and no action do not.
    const std::pair<TTabletAction, bool> cases[] = {
        {taCount, true}, {taContLine, true}, {taSecLine, true}, {taArea, true}, {taDisplay, true},
        {taNone, false}, {taScale, false},   {taPrint, false},  {taRotateDeskew, false},
    };
    for (const auto &[action, painted] : cases) {
        SCOPED_TRACE(int(action));
        W.SetAllCells(true);
        W.SetAction(action);
        // Starts from the opposite value, so the show has to set it.
        W.NXWDrawListOS1.AllCells = !painted;
        showWindow();
        EXPECT_EQ(W.NXWDrawListOS1.AllCells, painted);
        EXPECT_TRUE(W.AllCells()) << "the View choice is kept";
        W.hide();
    }
    // With All unchecked nothing else is painted, even during a count.
    W.SetAllCells(false);
    W.SetAction(taCount);
    showWindow();
    EXPECT_FALSE(W.NXWDrawListOS1.AllCells);
    W.hide();
    W.SetAction(taNone);
}

TEST_F(MultiWindowTest, ShiftParksTheViewersPopupOnceUntilReleased)
{
    showWindow();
    // Before Shift the viewer's popup is the window's view menu.
    QMenu *popup = W.LEADViewer->ViewPopupMenu();
    ASSERT_EQ(popup, W.popView);
    // While Shift is down the viewer has no popup at all.
    QTest::keyPress(&W, Qt::Key_Shift);
    EXPECT_TRUE(W.ShiftDown());
    EXPECT_EQ(W.LEADViewer->ViewPopupMenu(), nullptr);
    // Held down, the key repeats: nothing more is parked (the popup is not lost).
    QTest::keyPress(&W, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(W.LEADViewer->ViewPopupMenu(), nullptr);
    // Releasing Shift puts the same menu back.
    QTest::keyRelease(&W, Qt::Key_Shift);
    EXPECT_FALSE(W.ShiftDown());
    EXPECT_EQ(W.LEADViewer->ViewPopupMenu(), popup);
}

TEST_F(MultiWindowTest, TheWheelIsTheWindowsOnlyOverTheRasterViewersDrawing)
{
    loadVectorPage(false);
    showWindow();
    QWidget *box = W.LEADViewer->PaintBox();
    // The centre of the paint box in global coordinates, as FormMouseWheel takes them.
    const QPoint inside = box->mapToGlobal(box->rect().center());
    // Over the drawing the window takes the wheel and hands one step to the raster viewer.
    EXPECT_TRUE(W.FormMouseWheel(inside, 120));
    EXPECT_EQ(W.LEADViewer->WheelCount(), 1);
    // Runs the viewer's wheel timer handler by hand instead of waiting for the timer.
    W.LEADViewer->WheelTimerFired();
    // Over a toolbar: outside the takeoff panel.
    EXPECT_FALSE(W.FormMouseWheel(W.atbMeasurement->mapToGlobal(QPoint(5, 5)), 120));
    W.ActivateViewer(W.DXFViewer);
    QCoreApplication::processEvents();
    EXPECT_FALSE(W.FormMouseWheel(W.DXFViewer->mapToGlobal(W.DXFViewer->rect().center()), 120))
        << "the CAD viewer takes its own wheel";
}

TEST_F(MultiWindowTest, RestoreAfterMinimiseShowsOnlyTheCheckedToolWindows)
{
    loadVectorPage(false);
    W.SetAction(taCount);
    showWindow();
    for (bool checked : {true, false}) {
        SCOPED_TRACE(checked);
        // The magnifier is checked in the first round and unchecked in the second, with the viewer
        // set to match.
        W.actMagWindow->setChecked(checked);
        W.LEADViewer->SetMagWindowVisible(checked);
        QWidget *mag = W.LEADViewer->MagWindow()->PanWindow();
        W.setWindowState(Qt::WindowMinimized);
        // Minimising either hides the magnifier or minimises it with the window.
        EXPECT_TRUE(!W.LEADViewer->MagWindowVisible() || mag->isMinimized());
        W.setWindowState(Qt::WindowNoState);
        // After the restore it shows only in the round where it was checked.
        EXPECT_EQ(W.LEADViewer->MagWindowVisible() && !mag->isMinimized(), checked);
        // The pan window, never checked here, stays hidden in both rounds.
        EXPECT_FALSE(W.LEADViewer->PanWindowVisible());
    }
    W.SetAction(taNone);
}

// --- the viewer switch --------------------------------------------------------------------------------------------

TEST_F(MultiWindowTest, ActivateViewerSetsToolbarsActionsCanvasAndTools)
{
    struct Row
    {
        // The kind of drawing loaded, then the expected CAD bar, vector bar and layer list states.
        const char *Name;
        bool Cad, Vector, Layers;
        bool CadBar, VectorBar, LayerList;
    };
    const Row rows[] = {
        {"raster", false, false, false, false, false, false},
        {"vector PDF without layers", false, true, false, false, true, true},
        {"vector PDF with layers", false, true, true, false, true, true},
        {"CAD", true, false, false, true, false, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Name);
        // The rows run one after another without a reset: each one loads its own drawing over the
        // last, the raster row only sets the type.
        if (r.Cad) {
            loadCad();
        } else if (r.Vector) {
            loadVectorPage(r.Layers);
        } else {
            W.LEADViewer->SetViewerType(tv_Raster);
            W.NXWDrawListOS1.SetViewerType(tv_Raster);
        }
        // The CAD row activates the CAD viewer, the others the raster viewer.
        TNXWCustomViewer *v = r.Cad ? static_cast<TNXWCustomViewer *>(W.DXFViewer) : W.LEADViewer;
        W.ActivateViewer(v);
        EXPECT_EQ(W.SelectedViewer(), v);
        // Only one viewer is visible at a time.
        EXPECT_EQ(W.DXFViewer->isVisibleTo(&W), r.Cad);
        EXPECT_EQ(W.LEADViewer->isVisibleTo(&W), !r.Cad);
        EXPECT_EQ(W.atbCAD->isVisibleTo(&W), r.CadBar);
        EXPECT_EQ(W.mnuCAD->menuAction()->isVisible(), r.CadBar);
        EXPECT_EQ(W.actCADColor->isEnabled(), r.CadBar);
        EXPECT_EQ(W.atbVector->isVisibleTo(&W), r.VectorBar);
        // The layer list is offered for vector PDF and CAD, whether or not the page has layers.
        EXPECT_EQ(W.actViewLayerList->isEnabled(), r.LayerList);
        EXPECT_EQ(W.actSelectLayers->isEnabled(), r.LayerList);
        // Layer List is checked by default, so the layer dialog is not offered.
        EXPECT_FALSE(W.actLayers->isEnabled());
        // Entity selection is offered exactly when the layer dialog is.
        EXPECT_EQ(W.actSelectEntity->isEnabled(), W.actLayers->isEnabled());
        EXPECT_EQ(W.mnuDrawingDeskew->isEnabled(), !r.Cad);
        // The list knows the kind of drawing and paints on the active viewer's canvas: the CAD
        // viewer itself or the raster viewer's paint box.
        EXPECT_EQ(W.NXWDrawListOS1.IsCAD, r.Cad);
        EXPECT_EQ(W.NXWDrawListOS1.LinkedControl(),
                  r.Cad ? static_cast<QWidget *>(W.DXFViewer) : W.LEADViewer->PaintBox());
        if (r.Cad) { // the raster viewer answers the cursor it shows, which follows the pointer
            EXPECT_EQ(v->TakeoffCursor(), W.actCursorThinCross->Tag);
        }
        EXPECT_EQ(v->ViewPopupMenu(), W.popView);
        EXPECT_EQ(W.LayerPanel->Viewer(), v);
        // The panel's help context differs by viewer; the numbers are compared as they stand.
        EXPECT_EQ(W.LayerPanel->property("HelpContext").toInt(), r.Cad ? 7260 : 6870);
    }
    // Layer List unchecked: the layer dialog is offered where there are layers.
    W.actViewLayerList->setChecked(false);
    // The CAD viewer is activated again so the unchecked Layer List takes effect.
    W.ActivateViewer(W.DXFViewer);
    EXPECT_TRUE(W.actLayers->isEnabled());
    EXPECT_TRUE(W.actSnapEntityPoint->isEnabled());
}

TEST_F(MultiWindowTest, DragToolsAfterASwitchAndWithZoomOrPan)
{
    loadCad();
    W.ActivateViewer(W.DXFViewer);
    TNXWsgImage *nav = W.DXFViewer->NXWImage();
    // Presses the given keys on the CAD viewer and reads the cursor its navigator shows.
    const auto cursorWith = [&](TShiftState s) {
        W.DXFViewer->KeyPressed(s);
        return nav->Cursor();
    };
    struct Row
    {
        TShiftState Keys;
        TCursor Drawing, Zooming;
    };
    const TCursor takeoff = W.DXFViewer->TakeoffCursor();
    // Drawing: no keys give the takeoff cursor, Shift zoom, Ctrl the hand, both zoom; with Zoom
    // checked every combination gives zoom.
    const Row rows[] = {{TShiftState(), takeoff, crZoomTool},
                        {ssShift, crZoomTool, crZoomTool},
                        {ssCtrl, crHandTool, crZoomTool},
                        {TShiftState(ssCtrl) | ssShift, crZoomTool, crZoomTool}};
    for (const Row &r : rows)
        EXPECT_EQ(cursorWith(r.Keys), r.Drawing) << "drawing mode, keys " << int(r.Keys);
    // Triggering toggles the checked state.
    W.actZoom->trigger();
    ASSERT_TRUE(W.actZoom->isChecked());
    for (const Row &r : rows)
        EXPECT_EQ(cursorWith(r.Keys), r.Zooming) << "zoom checked, keys " << int(r.Keys);
    // Unchecking gives back the drawing table exactly, so zoom leaves no key state behind.
    W.actZoom->trigger();
    ASSERT_FALSE(W.actZoom->isChecked());
    for (const Row &r : rows)
        EXPECT_EQ(cursorWith(r.Keys), r.Drawing) << "zoom unchecked again, keys " << int(r.Keys);
}

TEST_F(MultiWindowTest, TheLayerPanelShowsForLayeredDrawingsWhileAnActionRuns)
{
    struct Row
    {
        const char *Name;
        bool Layers;
        TTabletAction Action;
        bool LayerList, Shown;
    };
    // Only a layered page, with an action running and Layer List on, shows the panel.
    const Row rows[] = {{"layers, count", true, taCount, true, true},
                        {"layers, Layer List off", true, taCount, false, false},
                        {"layers, no action", true, taNone, true, false},
                        {"no layers", false, taCount, true, false}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Name);
        loadVectorPage(r.Layers);
        W.SetAction(r.Action);
        // The switch is set before activating the viewer, so the viewer switch decides whether the
        // panel shows.
        W.SetShowLayerPanel(r.LayerList);
        W.ActivateViewer(W.LEADViewer);
        showWindow();
        EXPECT_EQ(W.LayerPanel->isVisible(), r.Shown);
        W.hide();
    }
    W.SetAction(taNone);
}

// --- snapping and points ------------------------------------------------------------------------------------------

TEST_F(MultiWindowTest, SnapPrecedenceEntityAngleGridAndTheFirstAndClosingPoints)
{
    loadVectorPage(true);
    showWindow();
    W.ActivateViewer(W.LEADViewer);
    W.LEADViewer->RestoreToFullSize();
    W.LEADViewer->BuildSnapMatrix();
    W.NXWDrawListOS1.SetUnits(1);
    W.OpenTabletContext();
    // The outline's lower-left corner is page point (50, 50): drawing (400, 1200) at 576 dpi.
    const TNXWRealPoint corner{400, 1200};
    // Offset by (+6, -5) from the corner, close enough for an entity snap to reach it.
    const TNXWRealPoint nearCorner{corner.X + 6, corner.Y - 5};
    // The band starts at the origin, which is where angle snapping measures from.
    W.SetBandStart({0, 0});
    struct Row
    {
        const char *Name;
        bool Entity;
        int Angle, Grid;
        bool First, Closing;
        TTabletAction Action;
        TNXWRealPoint In, Out;
    };
    // Near the 45 degree line: projected onto x = y it gives (100 + 96) / 2 = 98 for both
    // coordinates.
    const TNXWRealPoint diag{100, 96};
    // Entity snap wins over angle and grid; a closing point is never moved; angle snapping is
    // skipped for a first point and in a count.
    const Row rows[] = {
        {"entity point", true, 0, 0, false, false, taArea, nearCorner, corner},
        {"entity point on the first point", true, 0, 0, true, false, taArea, nearCorner, corner},
        {"closing: no entity", true, 0, 0, false, true, taArea, nearCorner, nearCorner},
        {"closing: no angle", false, 2, 0, false, true, taArea, diag, diag},
        {"angle", false, 2, 0, false, false, taArea, diag, {98, 98}},
        {"grid", false, 0, 1, false, false, taContLine, {80, 75}, {72, 72}},
        {"first point: no angle", false, 2, 0, true, false, taArea, diag, diag},
        {"count: no angle", false, 2, 0, false, false, taCount, diag, diag},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Name);
        W.actSnapEntityPoint->setEnabled(true);
        W.SetSnapEntityPoint(r.Entity);
        // Index 0 of either list leaves the point as it is, as the rows with both at 0 show.
        W.cmbAngle->setCurrentIndex(r.Angle);
        W.cmbGrid->setCurrentIndex(r.Grid);
        W.SetFirst(r.First);
        const TNXWRealPoint P = W.SnapPoint(r.In.X, r.In.Y, r.Closing, r.Action);
        // Angles are taken to hundredths of a degree.
        EXPECT_NEAR(P.X, r.Out.X, 1e-3);
        EXPECT_NEAR(P.Y, r.Out.Y, 1e-3);
    }
}

TEST_F(MultiWindowTest, TheBandSnapsToEntitiesAndKeepsItsMarkerWhenSwitchedOff)
{
    loadVectorPage(true);
    showWindow();
    W.ActivateViewer(W.LEADViewer);
    W.LEADViewer->RestoreToFullSize();
    W.LEADViewer->BuildSnapMatrix();
    W.SetAction(taContLine);
    W.Rubberband().SetEnabled(true);
    W.SetFirst(false);
    W.SetBandStart({0, 0});
    W.LEADViewer->SetEntitySnap(true);
    ASSERT_TRUE(W.LEADViewer->EntitySnap());
    TNXWRealPoint P;
    // (406, 1195) lies near the corner (400, 1200), so the band's end snaps onto it.
    W.SnapAndBand(P, 406, 1195);
    EXPECT_DOUBLE_EQ(P.X, 400);
    EXPECT_DOUBLE_EQ(P.Y, 1200);
    EXPECT_TRUE(W.Rubberband().RubberBandOn());
    EXPECT_TRUE(W.Rubberband().Snap()) << "the band marks the snapped point";
    W.RubberBandOff();
    EXPECT_FALSE(W.Rubberband().RubberBandOn());
    EXPECT_TRUE(W.Rubberband().Snap()) << "kept while entity snap is on and no magnifier shows";
    // Without entity snap the lower level's angle snap applies.
    W.LEADViewer->SetEntitySnap(false);
    W.cmbAngle->setCurrentIndex(2);
    // With entity snap off, angle index 2 puts (406, 400) on a 45 degree ray, so |X| equals |Y|.
    W.SnapAndBand(P, 406, 400);
    EXPECT_NEAR(P.X, P.Y * 406 / 400, 200) << "some 45 degree ray";
    EXPECT_NEAR(std::abs(P.X), std::abs(P.Y), 1e-3);
    W.RubberBandOff();
    // Without entity snap the marker goes off with the band.
    EXPECT_FALSE(W.Rubberband().Snap());
    // The band is off: nothing is snapped.
    W.Rubberband().SetEnabled(false);
    W.LEADViewer->SetEntitySnap(true);
    // A disabled band returns the point unsnapped, X stays 406.
    W.SnapAndBand(P, 406, 1195);
    EXPECT_DOUBLE_EQ(P.X, 406);
    W.SetAction(taNone);
}

// A band of two segments drawn on one viewer does not carry its segment count to the next one.
TEST_F(MultiWindowTest, SwitchingTheViewerStartsTheBandAgain)
{
    loadVectorPage(false);
    showWindow();
    W.ActivateViewer(W.LEADViewer);
    W.LEADViewer->RestoreToFullSize();
    W.Rubberband().SetEnabled(true);
    // A band of two segments.
    W.Rubberband().Rubberband({0, 0}, {400, 400}, {800, 0}, true, false, 2);
    ASSERT_TRUE(W.Rubberband().RubberBandOn());
    ASSERT_EQ(W.Rubberband().BandCount(), 2);
    // Switching to either viewer ends the band and clears the count; each round draws a
    // one-segment band, so the next switch has something to clear.
    for (TNXWCustomViewer *v : {static_cast<TNXWCustomViewer *>(W.DXFViewer), static_cast<TNXWCustomViewer *>(W.LEADViewer)}) {
        W.ActivateViewer(v);
        EXPECT_FALSE(W.Rubberband().RubberBandOn());
        EXPECT_EQ(W.Rubberband().BandCount(), 0);
        W.Rubberband().Rubberband({0, 0}, {400, 400}, {800, 0}, true, false, 1);
    }
    // The same viewer again resets the count too: the band is begun anew.
    W.ActivateViewer(W.LEADViewer);
    EXPECT_EQ(W.Rubberband().BandCount(), 0);
}

// A button other than a press, a release or a move (here Stop) ends the display of a takeoff's points, and the
// viewer's right-click menu is the takeoff's own again.
TEST_F(MultiWindowTest, EndingThePointDisplayGivesTheViewerItsMenuBack)
{
    loadVectorPage(false);
    showWindow();
    W.ActivateViewer(W.LEADViewer);
    // A count cell with two points, its objects selected.
    W.NXWDrawListOS1.SetTabletAction(taCount);
    // Two count points in the list's text form, one per CR-LF line.
    W.NXWDrawListOS1.CurrentList()->SetText(QStringLiteral("1,100,100\r\n1,200,200"));
    W.SetAction(taCount);
    // Selecting the object turns on the display of its points, which the Stop then ends.
    W.actSelectObject->trigger();
    ASSERT_TRUE(W.NXWDrawListOS1.ShowPoints());
    W.ChangeMouseAction(osm_Draw);
    // Gives the viewer the edit menu, so the return of the view menu can be seen.
    W.LEADViewer->SetViewPopupMenu(W.apmViewEdit);
    W.HandleTakeoffButton(ba_Stop, {}, 10, 10);
    EXPECT_FALSE(W.NXWDrawListOS1.ShowPoints());
    EXPECT_EQ(W.LEADViewer->ViewPopupMenu(), W.popView);
    W.ChangeMouseAction(osm_None);
    W.SetAction(taNone);
}

// The switches a scale put aside go back to the viewer they came from, and the buttons show the viewer shown then:
// when another viewer shows by that time (the scale moved to a raster drawing), it keeps its own switches.
TEST_F(MultiWindowTest, EntityOptionsAreSavedAndGivenBack)
{
    loadCad();
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another viewer shown" : "the same viewer shown");
        // Each round starts on the CAD viewer with snap off and selection on, and saves that
        // state.
        W.ActivateViewer(W.DXFViewer);
        W.DXFViewer->SetEntitySnap(false);
        W.DXFViewer->SetSelectEntityEnable(true);
        W.SaveEntityOptions();
        // A scale takes entity points.
        W.DXFViewer->SetSelectEntityEnable(false);
        W.DXFViewer->SetEntitySnap(true);
        bool leadSnap = false;
        // In the second round the raster viewer is shown when the options come back, with switches
        // of its own.
        if (another) {
            W.ActivateViewer(W.LEADViewer);
            W.LEADViewer->SetEntitySnap(true);
            W.LEADViewer->SetSelectEntityEnable(false);
            leadSnap = W.LEADViewer->EntitySnap();
        }
        // The options go back to the CAD viewer they were taken from.
        W.RestoreEntityOptions();
        EXPECT_FALSE(W.DXFViewer->EntitySnap());
        EXPECT_TRUE(W.DXFViewer->SelectEntityEnable());
        // The buttons show the CAD viewer's restored state only while it is still shown; otherwise
        // they show the raster viewer, whose selection is off.
        EXPECT_EQ(W.actSelectEntity->isChecked(), !another);
        if (another) {
            // The raster viewer's snap and selection stay as it had them.
            EXPECT_EQ(W.LEADViewer->EntitySnap(), leadSnap);
            EXPECT_FALSE(W.LEADViewer->SelectEntityEnable());
        } else {
            EXPECT_FALSE(W.actSnapEntityPoint->isChecked());
        }
    }
}

// A scale, a deskew or a rotation takes entity points; however it ends, the estimator's switches come back and are
// what the window saves.
TEST_F(MultiWindowTest, AScaleTakesEntityPointsNotEntities)
{
    QTemporaryDir dir;
    // A throwaway settings file, so what the window saves on the way can be read back below.
    W.SetINIFile(dir.filePath(QStringLiteral("takeoff.ini")));
    // Reading the still-empty file gives every option its default.
    W.RestoreSettings(TMemIniFile(W.INIFile()));
    loadCad();
    W.DXFViewer->SetDrawingLoaded(true);
    W.ActivateViewer(W.DXFViewer);
    for (TTabletAction action : {taScale, taRotateDeskew}) {
        SCOPED_TRACE(int(action));
        W.DXFViewer->SetSelectEntityEnable(true);
        W.DXFViewer->SetEntitySnap(false);
        bool snapped = false, selecting = true, checked = false;
        // The callback runs when the scale window appears, records how the CAD viewer and its
        // buttons stand during it, and presses Escape to cancel.
        tvxltest::WhenShown<TfrmAdvOSTakeoffMulti>([&](TfrmAdvOSTakeoffMulti *w) {
            snapped = w->DXFViewer->EntitySnap();
            selecting = w->DXFViewer->SelectEntityEnable();
            checked = w->actSnapEntityPoint->isChecked() && !w->actSelectEntity->isChecked();
            QTest::keyClick(w, Qt::Key_Escape);
        });
        // Cancelled by Escape, the function answers mrCancel.
        EXPECT_EQ(W.StartFunction(QStringLiteral("Scale"), action), mrCancel);
        EXPECT_TRUE(snapped);
        EXPECT_FALSE(selecting);
        EXPECT_TRUE(checked);
        // Cancelled: what the estimator had comes back, and was saved as it was.
        EXPECT_TRUE(W.DXFViewer->SelectEntityEnable());
        EXPECT_FALSE(W.DXFViewer->EntitySnap());
        EXPECT_TRUE(W.actSelectEntity->isChecked());
        EXPECT_FALSE(W.actSnapEntityPoint->isChecked());
        TMemIniFile saved(W.INIFile());
        // Read with the opposite defaults, so a missing key fails too.
        EXPECT_FALSE(saved.ReadBool(QStringLiteral("Main"), QStringLiteral("CAD Snap Entity Point"), true));
        EXPECT_TRUE(saved.ReadBool(QStringLiteral("Main"), QStringLiteral("CAD Entity Selection"), false));
        EXPECT_FALSE(saved.ReadBool(QStringLiteral("Main"), QStringLiteral("Snap to Object"), true));
    }
}

// A vector PDF page cannot be turned: neither by Rotate nor by Other or Deskew; a raster drawing can.
TEST_F(MultiWindowTest, TheDrawingMenuTurnsOnlyWhatRotateCan)
{
    loadVectorPage(false);
    showWindow();
    W.ActivateViewer(W.LEADViewer);
    // mnuDrawingClick sets the items' enabled states, so it runs before each group of checks.
    W.mnuDrawingClick();
    EXPECT_FALSE(W.mnuDrawingRotate->isEnabled());
    EXPECT_FALSE(W.actRotOther->isEnabled());
    EXPECT_FALSE(W.mnuDrawingDeskew->isEnabled());

    // The same viewer without the PDF page: a raster drawing.
    W.LEADViewer->SetLEADImage(nullptr);
    W.LEADViewer->SetViewerType(tv_Raster);
    W.NXWDrawListOS1.SetViewerType(tv_Raster);
    ASSERT_FALSE(W.LEADViewer->IsVector());
    W.mnuDrawingClick();
    EXPECT_TRUE(W.mnuDrawingRotate->isEnabled());
    EXPECT_TRUE(W.actRotOther->isEnabled());
    EXPECT_TRUE(W.mnuDrawingDeskew->isEnabled());

    // A DWF sheet cannot be turned either.
    W.SetFile_Type(qzft_CAD2);
    W.mnuDrawingClick();
    EXPECT_FALSE(W.mnuDrawingRotate->isEnabled());
    EXPECT_FALSE(W.mnuDrawingDeskew->isEnabled());
    W.SetFile_Type(qzft_Unknown);
}

// Turning the drawing is offered only while nothing is measured and no mouse mode runs.
TEST_F(MultiWindowTest, TheDrawingIsTurnedOnlyWhileNoActionRuns)
{
    W.LEADViewer->SetViewerType(tv_Raster);
    W.LEADViewer->SetDrawingLoaded(true);
    W.NXWDrawListOS1.SetViewerType(tv_Raster);
    showWindow();
    W.ActivateViewer(W.LEADViewer);
    struct Row
    {
        const char *Name;
        TTabletAction Action;
        TOSMouseAction Mouse;
        bool Offered;
    };
    // Only the idle row offers turning; an action or a mouse mode alone is enough to hold it back.
    const Row rows[] = {
        {"idle", taNone, osm_None, true},
        {"measuring", taArea, osm_Draw, false},
        {"an action without a mouse mode", taCount, osm_None, false},
        {"a mouse mode without an action", taNone, osm_Draw, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Name);
        W.SetAction(r.Action);
        W.ChangeMouseAction(r.Mouse);
        W.mnuDrawingClick();
        EXPECT_EQ(W.mnuDrawingRotate->isEnabled(), r.Offered);
        EXPECT_EQ(W.mnuDrawingDeskew->isEnabled(), r.Offered);
    }
    W.SetAction(taNone);
    W.ChangeMouseAction(osm_None);
}

TEST_F(MultiWindowTest, TheSnapPanelNamesTheEntityMode)
{
    loadCad();
    W.DXFViewer->SetDrawingLoaded(true);
    W.ActivateViewer(W.DXFViewer);
    W.SetAction(taCount);
    // PrepareShow builds the status panels read below.
    W.PrepareShow();
    const auto panel = [this] {
        // The second direct label of the digitizer bar; at() requires it to exist.
        return W.sbDigitizer->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).at(1)->text();
    };
    W.actSnapEntityPoint->trigger();
    ASSERT_TRUE(W.DXFViewer->EntitySnap());
    EXPECT_EQ(panel(), QStringLiteral("Snap: Entity Pt."));
    W.actSelectEntity->trigger();
    ASSERT_TRUE(W.DXFViewer->SelectEntityEnable());
    EXPECT_EQ(panel(), QStringLiteral("Select Entity"));
    // Selection off again: the panel names neither entity mode.
    W.actSelectEntity->trigger();
    EXPECT_FALSE(panel().contains(QStringLiteral("Entity"))) << panel().toStdString();
    W.SetAction(taNone);
}

TEST_F(MultiWindowTest, EntitySnapAndSelectionExcludeEachOtherAndLockTheSnapLists)
{
    loadCad();
    W.ActivateViewer(W.DXFViewer);
    W.SetAction(taCount);
    W.PrepareShow();
    ASSERT_TRUE(W.actSnapEntityPoint->isEnabled());
    // Selecting entities locks the angle list.
    W.actSelectEntity->trigger();
    EXPECT_TRUE(W.DXFViewer->SelectEntityEnable());
    EXPECT_FALSE(W.cmbAngle->isEnabled());
    // Entity snap clears the selection, so the two never run together, and the grid list is locked
    // too.
    W.actSnapEntityPoint->trigger();
    EXPECT_TRUE(W.DXFViewer->EntitySnap());
    EXPECT_FALSE(W.DXFViewer->SelectEntityEnable());
    EXPECT_FALSE(W.actSelectEntity->isChecked());
    EXPECT_FALSE(W.cmbGrid->isEnabled());
    // Preparing the next showing applies the checked switch to the viewer again, unchanged.
    W.PrepareShow();
    EXPECT_TRUE(W.DXFViewer->EntitySnap());
    EXPECT_TRUE(W.actSnapEntityPoint->isChecked());
    EXPECT_FALSE(W.cmbAngle->isEnabled());
    // Turning the snap off unlocks the lists.
    W.actSnapEntityPoint->trigger();
    EXPECT_FALSE(W.DXFViewer->EntitySnap());
    EXPECT_TRUE(W.cmbAngle->isEnabled());
    EXPECT_TRUE(W.SnapEntityPoint() == false);
    W.SetAction(taNone);
}

TEST_F(MultiWindowTest, SelectObjectModeShowsItsCursor)
{
    loadCad();
    W.ActivateViewer(W.DXFViewer);
    W.SetAction(taCount);
    W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$C$4"));
    W.AddTakeoffPoint(10, 10, false); // select-object mode needs an object
    // Select-object on shows its own cursor, compared as a raw number; turning it off gives the
    // thin cross again.
    W.ToggleSelectObject();
    ASSERT_TRUE(W.NXWDrawListOS1.ShowPoints());
    EXPECT_EQ(W.DXFViewer->TakeoffCursor(), 1784);
    W.ToggleSelectObject();
    EXPECT_EQ(W.DXFViewer->TakeoffCursor(), W.actCursorThinCross->Tag);
    W.SetAction(taNone);
}

TEST_F(MultiWindowTest, PdfViewerTypesBeforeATakeoff)
{
    struct Row
    {
        const char *Name;
        TNXWViewerType Stored;
        bool VectorPage, Acrobat;
        int Version;
        TNXWViewerType Shown;
    };
    // The stored type, whether a vector page is loaded, whether Acrobat is wanted and the list's
    // viewer version, then the type both list and viewer must show.
    const Row rows[] = {
        {"vector record, raster page", tv_Vector, false, false, 1, tv_RasterPDF},
        {"vector record, vector page", tv_Vector, true, false, 1, tv_Vector},
        {"new, vector page", tv_Default, true, true, 2, tv_Vector},
        {"new, Acrobat-era record", tv_Default, false, true, 2, tv_Acrobat},
        {"new, Acrobat not wanted", tv_Default, false, false, 2, tv_RasterPDF},
        {"new, current record", tv_Default, false, true, 1, tv_RasterPDF},
    };
    FakeOpenDialog dialog;
    // The dialog offers Acrobat in every row, so only UseAcrobat varies.
    dialog.Acrobat = true;
    W.SetOpenDialog(&dialog);
    // The PDF file type, so the PDF rules apply.
    W.SetFile_Type(qzft_PDF);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Name);
        if (r.VectorPage)
            loadVectorPage(false);
        else
            W.LEADViewer->SetLEADImage(nullptr);
        W.SetUseAcrobat(r.Acrobat);
        W.NXWDrawListOS1.SetViewerVersion(r.Version);
        W.NXWDrawListOS1.SetViewerType(r.Stored);
        W.PrepareViewOptions();
        EXPECT_EQ(W.NXWDrawListOS1.ViewerType(), r.Shown);
        EXPECT_EQ(W.LEADViewer->ViewerType(), r.Shown);
    }
    // The stored snap choices come back into the lists, angle before grid.
    W.SetSnapAngle(2);
    W.SetSnapGrid(0);
    W.PrepareViewOptions();
    EXPECT_EQ(W.cmbAngle->currentIndex(), 2);
    EXPECT_EQ(W.cmbGrid->currentIndex(), 0);
    W.SetOpenDialog(nullptr);
}

TEST_F(MultiWindowTest, AltOpensNoMenuWhileThePointerIsOverTheViewer)
{
    showWindow();
    // Entering the viewer turns on Alt suppression.
    W.ViewerMouseEnter();
    ASSERT_TRUE(W.SuppressAlt());
    ASSERT_EQ(W.mnuMain->activeAction(), nullptr);
    QTest::keyPress(&W, Qt::Key_Alt);
    EXPECT_EQ(W.mnuMain->activeAction(), nullptr);
    QTest::keyRelease(&W, Qt::Key_Alt);
    EXPECT_EQ(W.mnuMain->activeAction(), nullptr);
    W.ViewerMouseExit();
    EXPECT_FALSE(W.SuppressAlt());
    // Styles without Alt navigation cannot show the rest, so the test ends here.
    if (!W.style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, W.mnuMain))
        return;
    QTest::keyPress(&W, Qt::Key_Alt);
    QTest::keyRelease(&W, Qt::Key_Alt);
    EXPECT_NE(W.mnuMain->activeAction(), nullptr) << "away from the viewer Alt reaches the menu";
    // Escape closes the menu that Alt opened, so it does not stay active afterwards.
    QTest::keyClick(W.mnuMain, Qt::Key_Escape);
}

TEST_F(MultiWindowTest, DeferredRestoreShowsTheCheckedAndEnabledToolWindows)
{
    loadVectorPage(false);
    showWindow();
    // Pan checked and enabled, magnifier unchecked.
    W.actPanWindow->setChecked(true);
    W.actPanWindow->setEnabled(true);
    W.actMagWindow->setChecked(false);
    TRestoreToolsEvent later(0);
    QCoreApplication::sendEvent(&W, &later);
    EXPECT_FALSE(W.LEADViewer->PanWindowVisible()) << "wParam 0 only posts the restore again";
    // Delivering the posted event is what runs the restore.
    QCoreApplication::sendPostedEvents(&W, WM_RestoreTools);
    EXPECT_TRUE(W.LEADViewer->PanWindowVisible());
    EXPECT_FALSE(W.LEADViewer->MagWindowVisible());
    // Hides the pan window again so it does not outlast the test.
    W.LEADViewer->SetPanWindowVisible(false);
}

TEST_F(MultiWindowTest, ResolutionOfTheTakeoffContext)
{
    struct Row
    {
        int Dpi, Units;
        double Res;
        quint16 Axis;
    };
    const TScreenOverride screen120(TScreenInfo{QSize(1920, 1080), 120, QRect(0, 0, 1920, 1080)});
    // dpi 0 falls back to the screen's 120 per inch in either unit; 254 dpi in units 2 gives 254 /
    // 2.54 = 100 per centimetre; 200 dpi in units 1 stays 200 per inch.
    const Row rows[] = {{0, 1, 120, kAxisInches}, {0, 2, 120, kAxisInches}, {254, 2, 100, kAxisCentimetres},
                        {200, 1, 200, kAxisInches}};
    TNXWVectorImage raster;
    // A 100 x 100 one-bit bitmap is enough for the context to open.
    ASSERT_TRUE(raster.SetDDB(QImage(100, 100, QImage::Format_Mono)));
    W.LEADViewer->SetLEADImage(&raster);
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.Dpi << " dpi, units " << r.Units);
        W.LEADViewer->SetDpiX(r.Dpi);
        W.LEADViewer->SetDpiY(r.Dpi);
        W.NXWDrawListOS1.SetUnits(r.Units);
        EXPECT_TRUE(W.OpenTabletContext());
        EXPECT_DOUBLE_EQ(W.NXWDrawListOS1.XRes, r.Res);
        EXPECT_DOUBLE_EQ(W.NXWDrawListOS1.YRes, r.Res);
        EXPECT_EQ(W.NXWDrawListOS1.XAxis()->axUnits, r.Axis);
        EXPECT_EQ(W.NXWDrawListOS1.YAxis()->axUnits, r.Axis);
    }
    W.LEADViewer->SetLEADImage(nullptr);
}

TEST_F(MultiWindowTest, EntitySelectionTakesTheEntityInsteadOfAPoint)
{
    loadCad();
    W.ActivateViewer(W.DXFViewer);
    W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$C$9"));
    W.SetAction(taArea);
    // With selection on the click becomes an entity takeoff and no point is added.
    W.DXFViewer->SetSelectEntityEnable(true);
    W.AddTakeoffPoint(10, 10, false);
    EXPECT_EQ(W.EntityTakeoffs, 1);
    EXPECT_EQ(W.NXWDrawListOS1.CurrentList()->Count(), 0);
    // Without selection the point is added.
    W.DXFViewer->SetSelectEntityEnable(false);
    W.AddTakeoffPoint(10, 10, false);
    EXPECT_EQ(W.EntityTakeoffs, 1);
    EXPECT_EQ(W.NXWDrawListOS1.CurrentList()->Count(), 1);
    W.SetAction(taNone);
}

TEST_F(MultiWindowTest, CopyAndMoveClicksPlaceTheObject)
{
    TNXWPointList list;
    list.AddPoint(daPoint, {10, 10});
    list.AddPoint(daPoint, {20, 10});
    // The editor works on point 0 of a list of two count points.
    W.EditObjectEditor()->Initialize(&list, 0, taCount, false);
    W.SetAction(taCopyObject);
    // The copy click lands at (110, 50).
    W.AddTakeoffPoint(110, 50, false);
    // A count point is an object of its own: the first one alone is copied, and the copy comes after the list.
    ASSERT_EQ(list.Count(), 3) << "the copy comes beside the original";
    // Index 2 is the appended copy, placed at the click's X of 110.
    list.SetIndex(2);
    EXPECT_EQ(list.RealPoint().X, 110);
    list.SetIndex(1);
    EXPECT_EQ(list.RealPoint().X, 20) << "the other count point stays where it was";
    EXPECT_EQ(W.MoveEnds, 0);
    W.SetAction(taMoveObject);
    // A move click ends move mode through EndMoveMode.
    W.AddTakeoffPoint(0, 0, false);
    EXPECT_EQ(W.MoveEnds, 1) << "a move ends with its click";
    W.SetAction(taNone);
}

// --- labels and names -----------------------------------------------------------------------------------------------

TEST(CADFactor, LabelTexts)
{
    // Confirms the constant the label divides by.
    EXPECT_EQ(1200 * 3.280833, kMetricCADFactorDivisor);
    struct Row
    {
        double Factor;
        int Units;
        const char *Text;
    };
    // Units 2 divide by the constant, so the constant reads 1.0000 and a thousandth of it 0.0010;
    // units 1 divide by 1200, so 57600 reads 48.0000; a zero factor reads Unknown in units 2 but
    // 0.0000 in units 1.
    const Row rows[] = {{1200 * 3.280833, 2, "Factor: 1.0000"},
                        {0, 2, "Factor: Unknown"},
                        {1200 * 3.280833 / 1000, 2, "Factor: 0.0010"}, // metres per millimetre
                        {1200 * 3.280833 / 100, 2, "Factor: 0.0100"},  // metres per centimetre
                        {57600, 1, "Factor: 48.0000"},
                        {0, 1, "Factor: 0.0000"}};
    // The default locale before the test, set back at the end.
    const QLocale was;
    QLocale::setDefault(QLocale::c());
    for (const Row &r : rows)
        EXPECT_EQ(CADFactorText(r.Factor, r.Units), QString::fromLatin1(r.Text)) << r.Factor;
    // The user's decimal separator, never a group separator.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // US English: 1500 shows with no comma grouping.
    EXPECT_EQ(CADFactorText(1200 * 3.280833 * 1500, 2), QStringLiteral("Factor: 1500.0000"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // German: 1200 x 1500 divided by 1200 is 1500, written with a decimal comma.
    EXPECT_EQ(CADFactorText(1200 * 1500, 1), QStringLiteral("Factor: 1500,0000"));
    QLocale::setDefault(was);
}

TEST_F(MultiWindowTest, PrepareShowPutsTheCADFactorInTheStatusBar)
{
    // The C locale fixes the decimal point; the system locale is put back at the end.
    QLocale::setDefault(QLocale::c());
    loadCad();
    W.ActivateViewer(W.DXFViewer);
    W.NXWDrawListOS1.SetUnits(2);
    // Factor equal to the divisor, so the label reads 1.0000.
    W.NXWDrawListOS1.SetFactor(1200 * 3.280833);
    W.SetAction(taArea);
    W.PrepareShow();
    EXPECT_TRUE(W.Label3->text() == QStringLiteral("Factor: 1.0000"));
    // The fourth label of the info bar ends with the factor after two spaces.
    EXPECT_TRUE(panel(W.sbInfo, 3)->text().endsWith(QStringLiteral("  Factor: 1.0000")));
    EXPECT_TRUE(W.actPanWindow->isEnabled()) << "the tool windows are offered while an action runs";
    W.SetAction(taNone);
    // Idle again: the tool windows are no longer offered.
    W.PrepareShow();
    EXPECT_FALSE(W.actPanWindow->isEnabled());
    QLocale::setDefault(QLocale::system());
}

TEST_F(MultiWindowTest, DrawingNameFitsIsShortenedOrIsCutFromTheLeft)
{
    showWindow();
    QLabel *name = panel(W.sbInfo, 0);
    ASSERT_NE(name, nullptr);
    // Widths are measured with the label's own font.
    const QFontMetrics fm(name->font());
    // The room left for the name after the prefix.
    const int room = name->contentsRect().width() - fm.horizontalAdvance(QStringLiteral("Dwg: "));
    ASSERT_GT(room, 100);

    // A short path fits whole; the tooltip adds the page, and the third panel names the viewer
    // type.
    W.ShowDrawingName(QStringLiteral("/plans/a.tif"), 1, tv_Raster);
    EXPECT_EQ(name->text(), QStringLiteral("Dwg: /plans/a.tif"));
    EXPECT_EQ(W.sbInfo->toolTip(), QStringLiteral("/plans/a.tif, Page 1"));
    EXPECT_EQ(panel(W.sbInfo, 2)->text(), ViewerTypeName(tv_Raster, false));

    QString folders;
    // Grows the folder list to twice the room, so the path cannot fit.
    while (fm.horizontalAdvance(folders) < 2 * room)
        folders += QStringLiteral("/level");
    const QString deep = QStringLiteral("/jobs") + folders + QStringLiteral("/plan.tif");
    W.ShowDrawingName(deep, 1, tv_Raster);
    // The first folder and the file name stay; the folders between give way to "...".
    EXPECT_TRUE(name->text().startsWith(QStringLiteral("Dwg: /jobs/.../"))) << name->text().toStdString();
    EXPECT_TRUE(name->text().endsWith(QStringLiteral("/plan.tif")));
    // mid(5) drops "Dwg: ", leaving only the shortened path.
    EXPECT_LE(fm.horizontalAdvance(name->text().mid(5)), room);

    // A name without folders, twice as wide as the room.
    QString single = QStringLiteral("plan");
    while (fm.horizontalAdvance(single) < 2 * room)
        single += QStringLiteral("-sheet");
    single += QStringLiteral("-end.tif");
    W.ShowDrawingName(single, 1, tv_Raster);
    // Cut from the left behind "...".
    EXPECT_TRUE(name->text().startsWith(QStringLiteral("Dwg: ..."))) << name->text().toStdString();
    EXPECT_TRUE(name->text().endsWith(QStringLiteral("-end.tif")));
    // mid(8) drops "Dwg: ..."; what remains is a tail of the name.
    EXPECT_TRUE(single.endsWith(name->text().mid(8)));
    EXPECT_LE(fm.horizontalAdvance(name->text().mid(8)),
              room - fm.horizontalAdvance(QStringLiteral(" ... ")));
}

TEST_F(MultiWindowTest, TheShownPageIsCachedUnlessItIsCADAndPurgingKeepsTheCADDrawingOnScreen)
{
    loadVectorPage(false);
    W.ActivateViewer(W.LEADViewer);
    // page.pdf is the list's first record, so its index is 0.
    ASSERT_EQ(W.DrawingIndex(), 0);
    W.CacheCurrentDrawing(QStringLiteral("/plans/page.pdf"), 1);
    // The shown PDF page lands in cache slot 0.
    EXPECT_EQ(W.DrawingCache.IsInCache(QStringLiteral("/plans/page.pdf"), 1), 0);
    EXPECT_EQ(W.DrawingCache.MaxCacheCount(), 8);

    loadCad();
    W.ActivateViewer(W.DXFViewer);
    W.CacheCurrentDrawing(QStringLiteral("/plans/plan.dxf"), 0);
    // -1: not in the cache.
    EXPECT_EQ(W.DrawingCache.IsInCache(QStringLiteral("/plans/plan.dxf"), 0), -1) << "CAD pages are not cached here";
    // Cached by the loaders, then purged: the viewer keeps showing it.
    W.DrawingCache.CacheDrawing(W.DXFViewer->FullFileName(), tv_CAD, 0, W.DXFViewer->PageNo());
    ASSERT_NE(W.DrawingCache.IsInCache(W.DXFViewer->FullFileName(), W.DXFViewer->PageNo()), -1);
    // The purge empties the cache, but the viewer keeps its graphic.
    W.PurgeCache();
    EXPECT_EQ(W.DrawingCache.DrawingCache().Count(), 0);
    EXPECT_NE(W.DXFViewer->CADGraphic(), nullptr);
}

// --- the PNG copy -------------------------------------------------------------------------------------------------

class PngCopyTest : public MultiWindowTest
{
protected:
    // Holds the TIFF and any copy; removed with the fixture.
    QTemporaryDir Dir;
    QString Tiff;
    FakeOpenDialog Dialog;

    void SetUp() override
    {
        MultiWindowTest::SetUp();
        Tiff = Dir.filePath(QStringLiteral("plan.tif"));
        // The image read back is 800 wide, and the record below gives 800 x 600 at 200 dpi.
        ASSERT_TRUE(tvxlfixtures::WritePlanG4Tiff(Tiff, 4, 3, 200));
        ASSERT_TRUE(Dialog.Image.LoadFile(Tiff, 1));
        Dialog.Loaded = Tiff;
        Drawings.AddDrawingEntry(Tiff, 1, 200, 200, 800, 600, -1);
        // The TIFF, page 1, is the current drawing.
        W.NXWDrawListOS1.setFileInfo(Tiff, 1, true);
        W.SetOpenDialog(&Dialog);
        // The viewer shows the dialog's image, so the window writes what is shown.
        W.LEADViewer->SetLEADImage(&Dialog.Image);
        // A non-zero rotation, so AWrittenCopyBecomesTheDrawing can see it go back to 0.
        W.LEADViewer->SetRotation(9000);
    }
    void TearDown() override
    {
        // Detaches the dialog first; the base TearDown then takes the image, which lives in
        // Dialog, out of the viewer.
        W.SetOpenDialog(nullptr);
        MultiWindowTest::TearDown();
    }
};

TEST_F(PngCopyTest, OnlyAWritableRasterShownOutsideATakeoffCanBeSaved)
{
    // A raster, idle and writable, can be saved.
    EXPECT_TRUE(W.CanSaveDrawing());
    W.SetAction(taCount);
    EXPECT_FALSE(W.CanSaveDrawing());
    W.SetAction(taNone);
    W.ActivateViewer(W.DXFViewer);
    EXPECT_FALSE(W.CanSaveDrawing());
    W.ActivateViewer(W.LEADViewer);
    // Read-only for the owner.
    QFile::setPermissions(Tiff, QFile::ReadOwner);
    if (!QFileInfo(Tiff).isWritable()) { // not for those who may write anywhere
        EXPECT_FALSE(W.CanSaveDrawing());
    }
    // Write permission comes back so the temporary folder can be removed.
    QFile::setPermissions(Tiff, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(PngCopyTest, CancelChangesNothingAndLetsTheWindowClose)
{
    QString name = Tiff;
    // SaveAnswer is empty, so the chooser cancels; the call still returns true, letting the window
    // close, while the drawing stays the TIFF.
    EXPECT_TRUE(W.SaveDialog(name));
    // The proposal is the TIFF's name with .png, in the same folder.
    EXPECT_EQ(W.SaveProposed, Dir.filePath(QStringLiteral("plan.png")));
    EXPECT_EQ(name, Tiff);
    EXPECT_EQ(W.NXWDrawListOS1.FileName(), Tiff);
    EXPECT_TRUE(Dialog.RasterFile.isEmpty());
    EXPECT_FALSE(W.HaveSaved());
}

TEST_F(PngCopyTest, AFolderThatCannotBeWrittenKeepsTheWindowOpen)
{
    const QString locked = Dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(locked));
    // Read and search, but no write.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    // Write permission comes back whatever the outcome, so the temporary folder can be removed.
    const tvxl::ScopeExit unlock(
        [&] { QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
    // "gone" does not exist, so writing there fails.
    QStringList targets{Dir.filePath(QStringLiteral("gone/plan.png"))};
    // Those with rights to write anywhere cannot be kept out by a read-only folder.
    if (!QFileInfo(locked).isWritable())
        targets << locked + QStringLiteral("/plan.png");
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        W.SaveAnswer = target;
        QString name = Tiff;
        // A failed write returns false, which keeps the window open, and changes nothing.
        EXPECT_FALSE(W.SaveDialog(name));
        EXPECT_EQ(name, Tiff);
        EXPECT_EQ(W.NXWDrawListOS1.FileName(), Tiff);
        EXPECT_TRUE(Dialog.RasterFile.isEmpty());
        EXPECT_FALSE(W.HaveSaved());
    }
}

TEST_F(PngCopyTest, AWrittenCopyBecomesTheDrawing)
{
    W.SaveAnswer = Dir.filePath(QStringLiteral("copy.png"));
    QString name = Tiff;
    EXPECT_TRUE(W.SaveDialog(name));
    EXPECT_EQ(name, W.SaveAnswer);
    ASSERT_TRUE(QFileInfo::exists(W.SaveAnswer));
    TNXWVectorImage written;
    ASSERT_TRUE(written.LoadFile(W.SaveAnswer, 1));
    // The copy keeps the drawing's 800 pixel width.
    EXPECT_EQ(written.BitmapWidth(), 800);
    EXPECT_EQ(Dialog.RasterFile, W.SaveAnswer);
    EXPECT_EQ(Dialog.RasterPage, 1);
    EXPECT_EQ(Dialog.ConvertedFile, W.SaveAnswer);
    // The 1 comes from the fake's ResizeTIF.
    EXPECT_EQ(Dialog.Multiplier, 1);
    EXPECT_EQ(W.NXWDrawListOS1.FileName(), W.SaveAnswer);
    EXPECT_EQ(W.NXWDrawListOS1.Page(), 1);
    // After the copy becomes the drawing, record and viewer both read rotation 0.
    EXPECT_EQ(W.NXWDrawListOS1.Rotation(), 0);
    EXPECT_EQ(W.LEADViewer->Rotation(), 0);
    // The record keeps the written image's resolution with its size.
    EXPECT_EQ(W.NXWDrawListOS1.DpiX(), 200);
    EXPECT_EQ(W.NXWDrawListOS1.SizeX(), 800);
    // The working folder becomes the copy's folder.
    EXPECT_EQ(W.WorkingDir(), Dir.path());
    EXPECT_TRUE(W.HaveSaved());
    EXPECT_TRUE(W.actFileSave->isEnabled());
}

} // namespace

// A comment on a CAD drawing is painted at the size it was laid out at: the zoom the window paints comments with is
// the one the comment dialog laid them out in, on the CAD view as on the raster one.
TEST_F(MultiWindowTest, CommentsArePaintedAtTheSizeTheDialogLaidThemOutIn)
{
    // Both drawings are loaded, so either viewer can be activated.
    loadVectorPage(false);
    loadCad();
    showWindow();
    for (TNXWCustomViewer *viewer : {static_cast<TNXWCustomViewer *>(W.DXFViewer),
                                     static_cast<TNXWCustomViewer *>(W.LEADViewer)}) {
        SCOPED_TRACE(viewer == W.DXFViewer ? "CAD" : "raster");
        W.ActivateViewer(viewer);
        W.ViewerStatusChange();
        double laidOut = 0;
        // Reads the zoom the dialog laid the comments out at, then cancels it.
        tvxltest::WhenShown<TdlgAdvAnnotate>([&laidOut, this](TdlgAdvAnnotate *d) {
            laidOut = W.AnnotateDlg()->Zoom;
            d->SetModalResult(mrCancel);
        });
        // Opens the comment dialog modally, which runs the callback above.
        W.actAnnotateExecute();
        ASSERT_GT(laidOut, 0);
        // The window paints comments at that same zoom.
        EXPECT_DOUBLE_EQ(W.Annotation1.Zoom, laidOut);
    }
}

// With the measurement bar hidden, a drawing's own bar squeezed into its compact state is shown whole again when a
// takeoff's view options are set; beside the measurement bar it stays as it is.
TEST_F(MultiWindowTest, ViewOptionsShowTheDrawingsBarWholeWithoutTheMeasurementBar)
{
    loadCad();
    showWindow();
    W.atbCAD->show();
    // The width the bar asks for with all its buttons.
    const int whole = W.atbCAD->sizeHint().width();
    for (bool measuring : {true, false}) {
        SCOPED_TRACE(measuring ? "measurement bar shown" : "measurement bar hidden");
        W.atbMeasurement->setVisible(measuring);
        // Half that width squeezes the bar into its compact state.
        W.atbCAD->resize(whole / 2, W.atbCAD->height());
        ASSERT_TRUE(W.atbCAD->Compact());
        W.PrepareViewOptions();
        // Without the measurement bar it comes back whole at its full width; beside the bar it
        // stays compact.
        EXPECT_EQ(W.atbCAD->Compact(), measuring);
        EXPECT_EQ(W.atbCAD->width() == whole, !measuring);
    }
}
