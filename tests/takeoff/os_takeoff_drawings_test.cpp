// The takeoff window making sure the current cell's drawing is on screen (the page shown, a located file, a blank
// sheet for a missing one), adding a folder's files or a file's pages to the project, and repairing and checking
// areas whose edges cross. The loaders and the open dialog are the test's own; files are real files in a temporary
// folder.
#include "fake_open_dialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <deque>
#include <stdexcept>
#include <tiffio.h>

#include "core/drawing_list.h"
#include "core/point_list.h"
#include "fixtures/blank_sheets.h"
#include "platform/imaging/imaging.h"
#include "takeoff/blank_sheets.h"
#include "takeoff/os_takeoff_multi.h"
#include "ui/busy_dialog.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/vector_viewer.h"

namespace {

// Holds one message the window raised through MessageDlg, so a test can check its caption, text,
// kind and help context after the call.
struct Shown
{
    QString Caption, Text;
    TMsgDlgType Type;
    int HelpContext;
};

// The window with its loaders, file chooser, previews and messages answered by the test.
class DrawingsWindow : public TfrmAdvOSTakeoffMulti
{
public:
    // Each (file, page) passed to LoadDrawing, in call order. The pair is recorded before any
    // throw or failure, so a failed or raised load still shows up here.
    std::vector<std::pair<QString, int>> Loads;
    // Sets what LoadDrawing returns. Only a true result puts the page on screen.
    bool LoadResult = true;
    // When set, LoadDrawing throws after recording the call and before LoadResult is looked at, so
    // a raised load never shows anything.
    bool LoadThrows = false;
    // Each (missing drawing, blank sheet path) pair passed to LoadBlank.
    std::vector<std::pair<QString, QString>> Blanks;
    // Optional hook for LoadDrawingFile. When it is empty, every file counts as loaded.
    std::function<bool(const QString &, int)> OnLoadFile;
    QStringList FilesLoaded;
    // Queue of results that StartFunction hands out, front first. Once it is empty, every preview
    // answers mrOk.
    std::deque<int> PreviewAnswers;
    QStringList PreviewCaptions;
    QString Located;
    int LocatedPage = 1;
    // BrowseDrawingFile fills in Located and LocatedPage only when this is 1. Any other value
    // leaves the caller's file and page untouched and is returned as is.
    int BrowseResult = 1;
    std::vector<Shown> Messages;
    // Queue of answers for MessageDlg, used the same way as PreviewAnswers: front first, then mrOk
    // once it is empty.
    std::deque<int> Answers;

    // What a loader leaves behind: the raster viewer shows the page under the current drawing's index.
    void show(const QString &File, int Page, int Index)
    {
        // All four fields together decide what counts as shown. Showing page 2 of the same file
        // makes DrawingLoaded false, so file, page and drawing index are all compared with the
        // current cell.
        LEADViewer->SetFullFileName(File);
        LEADViewer->SetPageNo(Page);
        LEADViewer->SetDrawingIndex(Index);
        LEADViewer->SetDrawingLoaded(true);
    }

    // A successful load shows the page under the current DrawingIndex, so afterwards the viewer
    // matches the current cell.
    bool LoadDrawing(const QString &File, int Page) override
    {
        Loads.emplace_back(File, Page);
        if (LoadThrows)
            throw std::runtime_error("unreadable");
        if (LoadResult)
            show(File, Page, DrawingIndex());
        return LoadResult;
    }
    // Overwrites the draw list's resolution, factor and scale, then loads the blank as page 1 of
    // the vector image. Because the blank-sheet test expects the cell's own values back
    // afterwards, these overwrites make it visible whether the window restores them.
    bool LoadBlank(const QString &File, const QString &Blank, int Page) override
    {
        Blanks.emplace_back(File, Blank);
        // The loader takes the blank sheet's own resolution and knows no scale.
        NXWDrawListOS1.SetDpiX(200);
        NXWDrawListOS1.SetDpiY(200);
        NXWDrawListOS1.SetFactor(1);
        NXWDrawListOS1.SetScale(QString());
        LEADViewer->VectorImage()->LoadFile(Blank, 1);
        show(Blank, Page, DrawingIndex());
        return true;
    }
    // Records each file as "path#page" for the preview paths of OpenFiles and OpenPages. The bool
    // argument is ignored.
    bool LoadDrawingFile(const QString &File, int Page, bool) override
    {
        FilesLoaded << File + QStringLiteral("#") + QString::number(Page);
        return OnLoadFile ? OnLoadFile(File, Page) : true;
    }
    // Stands in for the locate-file browser. It answers with the file and page the test placed in
    // Located and LocatedPage.
    int BrowseDrawingFile(QString &File, int &Page, bool, bool) override
    {
        if (BrowseResult == 1) {
            File = Located;
            Page = LocatedPage;
        }
        return BrowseResult;
    }
    // Stands in for the preview step. It records the caption and returns the next queued answer,
    // so a test decides which previews are accepted.
    int StartFunction(const QString &Caption, TTabletAction) override
    {
        PreviewCaptions << Caption;
        const int r = PreviewAnswers.empty() ? mrOk : PreviewAnswers.front();
        if (!PreviewAnswers.empty())
            PreviewAnswers.pop_front();
        return r;
    }

protected:
    // Every message the window shows is recorded rather than displayed, and the next queued answer
    // is returned as the user's choice.
    int MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type, TMsgDlgButtons,
                   int HelpContext) override
    {
        Messages.push_back({Caption, Text, Type, HelpContext});
        const int r = Answers.empty() ? mrOk : Answers.front();
        if (!Answers.empty())
            Answers.pop_front();
        return r;
    }
};

// Keeps everything up to and including the last slash: "/t/plans/plan.tif" gives "/t/plans/". With
// no slash, lastIndexOf gives -1, so left(0) returns an empty string.
QString folderOf(const QString &Path)
{
    return Path.left(Path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Takes what follows the last slash: "/t/plans/plan.tif" gives "plan.tif". With no slash the whole
// path comes back.
QString nameOf(const QString &Path)
{
    return Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Each test gets a fresh temporary folder and a project holding one drawing, plans/plan.tif page
// 1, at 200 dpi and 3400 by 2200 pixels (17 by 11 inches). An area cell at Sheet1!$C$3 is current.
class DrawingEventsTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the window goes before the drawing list its draw
    // list points at, and the temporary folder goes last.
    QTemporaryDir Dir;
    TNXWDrawingListOS Drawings;
    DrawingsWindow W;
    TNXWVectorImage Image;
    tvxltest::FakeOpenDialog Dialog;
    QString Plans, Plan;

    // plan.tif is written as a real one-byte file, so it exists on disk, unlike the missing
    // drawing added in MissingDrawingTest. The drawing entry is added before the draw list is
    // handed the list.
    void SetUp() override
    {
        SetTolerance(1e-5);
        Plans = Dir.filePath(QStringLiteral("plans"));
        QDir().mkpath(Plans);
        Plan = touch(QStringLiteral("plans/plan.tif"));
        W.SetOpenDialog(&Dialog);
        W.LEADViewer->SetLEADImage(&Image);
        addDrawing(Plan, 1, 200, 3400, 2200);
        W.NXWDrawListOS1.SetDrawingList(&Drawings);
        W.NXWDrawListOS1.SetSRC(QStringLiteral("Sheet1!$C$3"));
        W.NXWDrawListOS1.SetTabletAction(taArea);
        W.SetTabletAction(taArea);
    }
    // Image is declared after the window and so is destroyed first. Detaching it here keeps the
    // viewer from pointing at a destroyed image while the window is torn down.
    void TearDown() override { W.LEADViewer->SetLEADImage(nullptr); }

    // Creates any missing folders and writes the single byte "x". The file exists but is no
    // readable image, so tests that need real pixels use WriteBlankSheet instead.
    QString touch(const QString &Relative)
    {
        const QString path = Dir.filePath(Relative);
        QDir().mkpath(folderOf(path));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return path;
    }
    // The entry stores only the bare name and page, and refers to its folder by the index AddPath
    // returns. Both sizes share one resolution.
    void addDrawing(const QString &Path, int Page, int Dpi, int SizeX, int SizeY)
    {
        const int folder = Drawings.AddPath(folderOf(Path));
        Drawings.AddDrawingEntry(nameOf(Path), Page, Dpi, Dpi, SizeX, SizeY, folder);
    }
    // The project's drawings as "name#page", in order.
    QStringList entries() const
    {
        // Gives strings such as "plan.tif#1", which let a test compare the whole project with one
        // list.
        QStringList out;
        for (int i = 0; i < Drawings.Count(); ++i)
            out << Drawings.getDrawingFileName(i) + QStringLiteral("#") + QString::number(Drawings.getPage(i));
        return out;
    }
    bool testLoaded()
    {
        // The handler answers through the reference with a null sender. The flag starts false, so
        // a handler that never sets it reads as not loaded.
        bool loaded = false;
        W.NXWDrawListOS1.OnTestDrawingLoaded(loaded, nullptr);
        return loaded;
    }
    // Replaces the current cell's point lines with "code,x,y" strings. The point count is set
    // after the adds so it matches the number of lines.
    void setCell(const QStringList &Lines)
    {
        TNXWPointList *list = W.NXWDrawListOS1.CurrentList();
        list->Clear();
        for (const QString &l : Lines)
            list->Add(l);
        list->SetPointCount(list->Count());
    }
    QStringList cell() const { return W.NXWDrawListOS1.CurrentList()->Lines(); }
};

// --- blank sheets -------------------------------------------------------------------------------------------------

TEST(BlankSheetTest, PaperChosenByOrientationAndSize)
{
    // BlankSheetName takes both resolutions and pixel sizes. In the table, size divided by dpi
    // gives inches: 3400/200 and 2200/200 make 17 by 11.
    struct Case
    {
        int DpiX, DpiY, SizeX, SizeY;
        const char *Sheet;
    };
    // Worked rows: 6800 by 4400 at 200 dpi is 34 by 22 and gives blank_d. 14400 by 19200 at 400
    // dpi is 36 by 48 and gives blank_f. A zero or negative resolution or size falls back to
    // blank_f.
    const Case cases[] = {
        {200, 200, 3400, 2200, "blank_b.tif"},  // 17 x 11 landscape
        {200, 200, 2200, 3400, "blank_c.tif"},  // 11 x 17 portrait: by its height
        {200, 200, 3402, 2200, "blank_c.tif"},  // just over 17 wide
        {200, 200, 6800, 4400, "blank_d.tif"},  // 34 x 22
        {200, 200, 8800, 6800, "blank_e.tif"},  // 44 x 34
        {200, 200, 9000, 7200, "blank_f.tif"},  // 45 x 36
        {200, 200, 2200, 2200, "blank_b.tif"},  // square counts as portrait: 11 high
        {200, 200, 4400, 6800, "blank_e.tif"},  // 22 x 34 portrait
        {200, 200, 4400, 7000, "blank_f.tif"},  // 35 high
        {400, 400, 14400, 19200, "blank_f.tif"},
        {0, 200, 3400, 2200, "blank_f.tif"},    // no resolution: no division
        {200, 0, 3400, 2200, "blank_f.tif"},
        {200, 200, -3400, 2200, "blank_f.tif"}, // a size no page has
        {-200, -200, 3400, 2200, "blank_f.tif"},
    };
    // The failure message names the resolution and size of the row that failed.
    for (const Case &c : cases)
        EXPECT_EQ(BlankSheetName(c.DpiX, c.DpiY, c.SizeX, c.SizeY), QString::fromLatin1(c.Sheet))
            << c.DpiX << " " << c.SizeX << "x" << c.SizeY;
}

TEST(BlankSheetTest, SheetsAreWhiteOneBitG4PagesAt200Dpi)
{
    QTemporaryDir dir;
    const QString help = dir.filePath(QStringLiteral("help"));
    // An ASSERT, so nothing below reads files that were never written.
    ASSERT_TRUE(tvxlfixtures::WriteBlankSheets(help));
    for (const TBlankSheet &sheet : kBlankSheets) {
        const QString path = QDir(help).filePath(QString::fromLatin1(sheet.Name));
        imaging::FileInfo info;
        ASSERT_EQ(imaging::ReadFileInfo(path, info), imaging::code::Success) << sheet.Name;
        EXPECT_EQ(info.Format, imaging::FormatTiff);
        // Each sheet's pixel size is its stated inches times 200; 17 inches, for example, gives
        // 3400.
        EXPECT_EQ(info.Width, sheet.WidthInches * 200) << sheet.Name;
        EXPECT_EQ(info.Height, sheet.HeightInches * 200) << sheet.Name;
        EXPECT_EQ(info.BitsPerPixel, 1);
        EXPECT_EQ(info.XResolution, 200);
        EXPECT_EQ(info.YResolution, 200);
        // The compression tag is read with libtiff itself.
        TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
        ASSERT_NE(tif, nullptr);
        // Starts at zero, so a tag that cannot be read fails the CCITT G4 check rather than
        // passing.
        uint16_t compression = 0;
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFClose(tif);
        EXPECT_EQ(compression, COMPRESSION_CCITTFAX4);
    }
    imaging::Bitmap page;
    imaging::FileInfo info;
    ASSERT_EQ(imaging::LoadBitmap(QDir(help).filePath(QStringLiteral("blank_b.tif")), 0, 1, page, info),
              imaging::code::Success);
    // Checks the first pixel, the centre (1700, 1100) and the last pixel (3399, 2199) of the 3400
    // by 2200 sheet; all three must be white.
    for (const QPoint p : {QPoint(0, 0), QPoint(1700, 1100), QPoint(3399, 2199)})
        EXPECT_EQ(imaging::PixelColour(page, p.x(), p.y()), qRgb(255, 255, 255));
}

// --- the drawing on screen ----------------------------------------------------------------------------------------

TEST_F(DrawingEventsTest, ThePageAlreadyShownIsNotLoadedAgain)
{
    // The fixture's cell points at plan.tif page 1, so this test starts from that drawing.
    TNXWAdvDrawListN &dl = W.NXWDrawListOS1;
    ASSERT_EQ(dl.FullDrawingFileName(), Plan);
    // Puts plan.tif page 1 on screen under the current index, which matches the cell, so
    // EnsureDrawingLoaded succeeds without calling LoadDrawing.
    W.show(Plan, 1, W.DrawingIndex());
    EXPECT_TRUE(W.EnsureDrawingLoaded(dl.FullDrawingFileName(), dl.Page()));
    EXPECT_TRUE(W.Loads.empty());
    EXPECT_TRUE(W.DrawingLoaded());

    // Another page of the file is not the drawing shown.
    W.show(Plan, 2, W.DrawingIndex());
    EXPECT_FALSE(W.DrawingLoaded());
    // With page 2 on screen, the cell's page 1 must be fetched again through LoadDrawing.
    EXPECT_TRUE(W.EnsureDrawingLoaded(dl.FullDrawingFileName(), dl.Page()));
    ASSERT_EQ(W.Loads.size(), 1u);
    EXPECT_EQ(W.Loads[0], std::make_pair(Plan, 1));
    // After a plain reload the update type stays at -1.
    EXPECT_EQ(W.DwgFileUpdateType(), -1);

    // A changed drawing description counts as a change of the whole drawing record.
    dl.OnDescriptionChange()(0, QStringLiteral("Level 2"), &dl);
    EXPECT_EQ(W.DwgFileUpdateType(), 1);
}

TEST_F(DrawingEventsTest, ThePageOfAnotherDrawingGoesToTheCacheBeforeItIsReplaced)
{
    // Replaces the one-byte plan.tif with a real sheet. The sheet-preview test reads such a file
    // back as 300 by 200 pixels at 100 dpi, i.e. 3 by 2 inches.
    ASSERT_TRUE(tvxlfixtures::WriteBlankSheet(Plan, 3, 2, 100));
    ASSERT_TRUE(Image.LoadFile(Plan, 1));
    // The image holds a prepared page bitmap, so the cache has something to take when the drawing
    // is replaced.
    Image.UpdateDrawingBitmap();
    W.show(Plan, 1, 0);
    // Shown as its load records it: a raster page, which the cache can show again.
    W.NXWDrawListOS1.SetViewerType(tv_Raster);
    const QString other = touch(QStringLiteral("plans/other.tif"));
    addDrawing(other, 1, 200, 3400, 2200);
    // Makes other.tif, the second project entry, the current cell. The index check below confirms
    // that.
    W.NXWDrawListOS1.setFileInfo(other, 1, true);
    ASSERT_EQ(W.DrawingIndex(), 1);
    EXPECT_TRUE(W.EnsureDrawingLoaded(other, 1));
    // IsInCache gives a non-negative result when plan.tif page 1 is held, meaning it was saved
    // before other.tif replaced it.
    EXPECT_GE(W.DrawingCache.IsInCache(Plan, 1), 0);
    EXPECT_EQ(W.DrawingIndex(), 1);
    ASSERT_EQ(W.Loads.size(), 1u);
    EXPECT_EQ(W.Loads[0], std::make_pair(other, 1));
}

TEST_F(DrawingEventsTest, ACellOfTheCADDrawingShownTakesItsDisplaySettings)
{
    const QString cad = touch(QStringLiteral("plans/site.dxf"));
    addDrawing(cad, 1, 200, 3400, 2200);
    TNXWAdvDrawListN &dl = W.NXWDrawListOS1;
    dl.setFileInfo(cad, 1, true);
    // Runs with every setting off and then on, so a value left over from construction or from the
    // first pass cannot pass the second.
    for (const bool on : {false, true}) {
        dl.SetShowColors(on);
        dl.SetShowThickLines(on);
        dl.SetWhiteBackground(on);
        // The CAD viewer is made active and already holds site.dxf page 1 before OnChangeCell. The
        // cell's drawing is therefore already on screen when its settings are applied.
        W.ActivateViewer(W.DXFViewer);
        W.DXFViewer->SetFullFileName(cad);
        W.DXFViewer->SetPageNo(1);
        dl.OnChangeCell(&dl);
        // Colour is kept by a loaded CAD image (none here); the viewer keeps the other two itself.
        EXPECT_EQ(W.DXFViewer->DisplayWeighted(), on);
        EXPECT_EQ(W.DXFViewer->DisplayWhiteBackground(), on);
        // Each setting drives a pair of actions, and exactly one of each pair is checked.
        EXPECT_EQ(W.actCADColor->isChecked(), on);
        EXPECT_EQ(W.actCADMono->isChecked(), !on);
        EXPECT_EQ(W.ACTCADThickLines->isChecked(), on);
        EXPECT_EQ(W.actCADThinLines->isChecked(), !on);
    }
}

TEST_F(DrawingEventsTest, TestingTheDrawingKeepsTheActionOnlyWhenItLoaded)
{
    struct Case
    {
        const char *Name;
        bool Result, Throws;
        TTabletAction WindowAction;
        bool Loaded;
    };
    // A returned failure drops the window's action to taNone. A raised load reports not loaded but
    // leaves the window's action at taArea.
    const Case cases[] = {
        {"loads", true, false, taArea, true},
        {"fails", false, false, taNone, false},
        {"raises", false, true, taArea, false},
    };
    for (const Case &c : cases) {
        // Each case starts with nothing marked as loaded and the window on taArea, so no result
        // carries over from the case before.
        W.LEADViewer->SetDrawingLoaded(false);
        W.SetTabletAction(taArea);
        W.LoadResult = c.Result;
        W.LoadThrows = c.Throws;
        EXPECT_EQ(testLoaded(), c.Loaded) << c.Name;
        EXPECT_EQ(W.TabletAction(), c.WindowAction) << c.Name;
        // The cell keeps its kind whatever became of the load.
        EXPECT_EQ(W.NXWDrawListOS1.TabletAction(), taArea) << c.Name;
    }
}

TEST_F(DrawingEventsTest, ACellWithoutADrawingAsksForNoFile)
{
    int asked = 0;
    // Counts every request to ask for a file and answers cancel.
    W.OnNoFileDialog = [&asked](const TDrawingDialogSettings &, const QString &, bool) {
        ++asked;
        return int(mrCancel);
    };
    // With no current drawing and an empty file name, the test handler must report not loaded
    // without asking for a file or loading anything.
    Drawings.SetDrawingIndex(-1);
    W.NXWDrawListOS1.setFileInfo(QString(), 0, true);
    EXPECT_FALSE(testLoaded());
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(W.Loads.empty());
}

// Adds plans/gone.tif to the project without ever writing it, and makes an area cell of it
// current. Each test then steers the missing-file and update-scope questions through the answer
// fields.
class MissingDrawingTest : public DrawingEventsTest
{
protected:
    QString Gone;
    std::vector<std::pair<QString, bool>> Asked;
    std::vector<bool> AllDrawingsOffered;
    // Defaults: the missing-file question is cancelled, the update question is accepted, and the
    // chosen update type is 1.
    int NoFileAnswer = mrCancel, UpdateAnswer = mrOk, UpdateType = 1;

    void SetUp() override
    {
        DrawingEventsTest::SetUp();
        Gone = Dir.filePath(QStringLiteral("plans/gone.tif"));
        addDrawing(Gone, 1, 200, 3400, 2200);
        // An area cell of the missing drawing is current.
        W.NXWDrawListOS1.setFileInfo(Gone, 1, true);
        W.NXWDrawListOS1.SetSRC(QStringLiteral("Sheet1!$D$4"));
        W.NXWDrawListOS1.SetTabletAction(taArea);
        // Records the question text and whether a blank sheet was offered, then returns the test's
        // chosen answer.
        W.OnNoFileDialog = [this](const TDrawingDialogSettings &, const QString &Text, bool ShowBlank) {
            Asked.emplace_back(Text, ShowBlank);
            return NoFileAnswer;
        };
        // Records whether "all drawings" was offered and passes UpdateType back through the
        // reference.
        W.OnUpdateDrawingDialog = [this](const TDrawingDialogSettings &, bool All, int &Type) {
            AllDrawingsOffered.push_back(All);
            Type = UpdateType;
            return UpdateAnswer;
        };
    }
};

TEST_F(MissingDrawingTest, CancelLeavesTheDrawingUnloaded)
{
    EXPECT_FALSE(W.EnsureDrawingLoaded(Gone, 1));
    ASSERT_EQ(Asked.size(), 1u);
    // The question names the full path followed by ", Page 1".
    EXPECT_EQ(Asked[0].first, Gone + QStringLiteral(", Page 1"));
    EXPECT_TRUE(Asked[0].second);
    EXPECT_TRUE(W.Loads.empty());
    EXPECT_FALSE(testLoaded());
    // A cancelled load leaves the window with no action, while the cell itself keeps taArea.
    EXPECT_EQ(W.TabletAction(), taNone);
    EXPECT_EQ(W.NXWDrawListOS1.TabletAction(), taArea);
}

TEST_F(MissingDrawingTest, ARenamedFileIsLocatedForThisDrawingOnly)
{
    NoFileAnswer = kNoFileBrowse;
    W.Located = touch(QStringLiteral("plans/plan-rev2.tif"));
    EXPECT_TRUE(W.EnsureDrawingLoaded(Gone, 1));
    // The locate dialog's caption uses only the bare name and the page.
    EXPECT_EQ(Dialog.Caption(), QStringLiteral("Locate Drawing: gone.tif, Page 1"));
    // The located file has a different name, so no question about other drawings is asked and the
    // update type is 0.
    EXPECT_TRUE(AllDrawingsOffered.empty());
    EXPECT_EQ(W.DwgFileUpdateType(), 0);
    EXPECT_EQ(Dialog.LoadedPage(), -1);
    ASSERT_EQ(W.Loads.size(), 1u);
    EXPECT_EQ(W.Loads[0], std::make_pair(W.Located, 1));
    EXPECT_EQ(W.NXWDrawListOS1.FullDrawingFileName(), W.Located);
    EXPECT_TRUE(W.UsingBlank_or_NameChanged());
    // The missing drawing's entry is renamed where it stood; no entry is added after it.
    EXPECT_EQ(entries(), QStringList({"plan.tif#1", "plan-rev2.tif#1"}));
}

TEST_F(MissingDrawingTest, AMovedFileAsksHowFarTheNewFolderApplies)
{
    NoFileAnswer = kNoFileBrowse;
    // Same name in another folder, so the located file counts as moved rather than renamed.
    W.Located = touch(QStringLiteral("moved/gone.tif"));
    UpdateType = 1;
    EXPECT_TRUE(W.EnsureDrawingLoaded(Gone, 1));
    // The project knows one folder, so "all drawings" is offered.
    EXPECT_EQ(AllDrawingsOffered, std::vector<bool>{true});
    EXPECT_EQ(W.DwgFileUpdateType(), 1);
    ASSERT_EQ(W.Loads.size(), 1u);
    EXPECT_EQ(W.Loads[0].first, W.Located);
    EXPECT_EQ(W.NXWDrawListOS1.FullDrawingFileName(), W.Located);

    // Cancelling the question leaves the drawing where it was.
    W.Loads.clear();
    W.NXWDrawListOS1.setFileInfo(Dir.filePath(QStringLiteral("plans/plan.tif")), 1, true);
    const QString elsewhere = Dir.filePath(QStringLiteral("other/plan.tif"));
    addDrawing(elsewhere, 2, 200, 3400, 2200);
    W.NXWDrawListOS1.setFileInfo(elsewhere, 2, true);
    W.Located = touch(QStringLiteral("third/plan.tif"));
    W.LocatedPage = 2;
    UpdateAnswer = mrCancel;
    // Cancelling the scope question fails the load, calls no loader and keeps the old path. With
    // drawings spread over more than one folder, "all drawings" is not offered.
    EXPECT_FALSE(W.EnsureDrawingLoaded(elsewhere, 2));
    EXPECT_TRUE(W.Loads.empty());
    EXPECT_EQ(W.NXWDrawListOS1.FullDrawingFileName(), elsewhere);
    EXPECT_EQ(AllDrawingsOffered.back(), false);
}

TEST_F(MissingDrawingTest, ABlankSheetOfThePaperSizeStandsInForTheDrawing)
{
    const QString help = Dir.filePath(QStringLiteral("help"));
    ASSERT_TRUE(tvxlfixtures::WriteBlankSheets(help));
    // The blank sheets are looked for in the folder of HelpFile; each expected path is that folder
    // plus the sheet name.
    W.HelpFile = QDir(help).filePath(QStringLiteral("TallyvaneXL.chm"));
    NoFileAnswer = kNoFileBlank;
    struct Case
    {
        int Dpi, SizeX, SizeY;
        const char *Sheet;
    };
    // 17 by 11 at 200 dpi gives blank_b, 11 by 17 gives blank_c, and a zero resolution falls back
    // to blank_f.
    const Case cases[] = {{200, 3400, 2200, "blank_b.tif"}, {200, 2200, 3400, "blank_c.tif"}, {0, 3400, 2200, "blank_f.tif"}};
    for (const Case &c : cases) {
        TNXWAdvDrawListN &dl = W.NXWDrawListOS1;
        dl.SetDpiX(c.Dpi);
        dl.SetDpiY(c.Dpi);
        dl.SetSizeX(c.SizeX);
        dl.SetSizeY(c.SizeY);
        // A factor and scale that LoadBlank overwrites with 1 and empty, so restoring the
        // drawing's own values can be seen.
        dl.SetFactor(48);
        dl.SetScale(QStringLiteral("1/4\" = 1'-0\""));
        // Cleared on each pass, so every case has to set the flag again itself.
        dl.UsingBlank_or_NameChanged = false;
        W.Blanks.clear();
        EXPECT_TRUE(W.EnsureDrawingLoaded(Gone, 1)) << c.Sheet;
        ASSERT_EQ(W.Blanks.size(), 1u);
        EXPECT_EQ(W.Blanks[0].first, Gone);
        EXPECT_EQ(W.Blanks[0].second, QDir(help).filePath(QString::fromLatin1(c.Sheet)));
        // The drawing keeps its own resolution and scale under the sheet.
        EXPECT_EQ(dl.DpiX(), c.Dpi);
        EXPECT_EQ(dl.DpiY(), c.Dpi);
        EXPECT_EQ(dl.Factor(), 48);
        EXPECT_EQ(dl.Scale(), QStringLiteral("1/4\" = 1'-0\""));
        // With a zero resolution the viewer's resolution is not compared.
        if (c.Dpi > 0) {
            EXPECT_EQ(W.LEADViewer->DpiX(), c.Dpi);
        }
        EXPECT_TRUE(W.UsingBlank_or_NameChanged());
        EXPECT_TRUE(W.DrawingLoaded());
        EXPECT_EQ(dl.TabletAction(), taArea);
    }
}

TEST_F(MissingDrawingTest, AMissingBlankSheetFailsTheLoad)
{
    // The help folder is never created, so no blank sheet can be found.
    W.HelpFile = Dir.filePath(QStringLiteral("nohelp/TallyvaneXL.chm"));
    NoFileAnswer = kNoFileBlank;
    // Something else is still on screen; it must not pass for this drawing.
    W.show(Plan, 1, W.DrawingIndex());
    EXPECT_FALSE(W.EnsureDrawingLoaded(Gone, 1));
    // LoadBlank is never reached; the failure is decided before any load is tried.
    EXPECT_TRUE(W.Blanks.empty());
    EXPECT_FALSE(W.UsingBlank_or_NameChanged());
    EXPECT_FALSE(W.DrawingLoaded());
}

// --- several files or pages ---------------------------------------------------------------------------------------

TEST_F(DrawingEventsTest, OpenFilesAddsTheFolderInNameOrder)
{
    const QString folder = Dir.filePath(QStringLiteral("set"));
    // An uppercase extension, a comma and an equals sign in names, other extensions (.pdf, .tiff),
    // and below a folder named like a drawing.
    for (const char *name : {"c.TIF", "a.tif", "b,1.tif", "d=2.tif", "e.pdf", "f.tiff"})
        touch(QStringLiteral("set/") + QString::fromLatin1(name));
    QDir().mkpath(folder + QStringLiteral("/g.tif"));
    addDrawing(folder + QStringLiteral("/a.tif"), 1, 200, 3400, 2200);
    const QStringList before = entries();

    // An extension no file has leaves the project unchanged; a trailing slash on the folder is
    // accepted.
    W.OpenFiles(folder + QStringLiteral("/"), QStringLiteral(".xyz"), false);
    EXPECT_EQ(entries(), before);

    // Direct (no preview): a.tif is open already, so only c.TIF is added; names the list cannot hold are skipped.
    W.OpenFiles(folder, QStringLiteral(".tif"), false);
    // c.TIF is added, so the extension matches regardless of case. f.tiff and the g.tif folder are
    // not added.
    EXPECT_EQ(entries(), before + QStringList{"c.TIF#1"});
    EXPECT_EQ(W.File_Type(), qzft_LEAD);
    // The direct path adds entries without calling LoadDrawingFile.
    EXPECT_TRUE(W.FilesLoaded.isEmpty());
    auto &d = Drawings;
    // The list's current entry carries zoom -1, the raster viewer and the first-open mark.
    EXPECT_EQ(d.Zoom(), -1);
    EXPECT_EQ(d.ViewerType(), tv_Raster);
    EXPECT_TRUE(d.FirstOpen());
}

TEST_F(DrawingEventsTest, PreviewedFilesAreAddedOnlyWhenAccepted)
{
    const QString folder = Dir.filePath(QStringLiteral("set"));
    const QString a = Dir.filePath(QStringLiteral("set/a.tif"));
    const QString b = Dir.filePath(QStringLiteral("set/b.tif"));
    QDir().mkpath(folder);
    // Real 3 by 2 inch sheets at 100 dpi, since a previewed file has to be read.
    ASSERT_TRUE(tvxlfixtures::WriteBlankSheet(a, 3, 2, 100));
    ASSERT_TRUE(tvxlfixtures::WriteBlankSheet(b, 3, 2, 100));
    ASSERT_TRUE(Dialog.Image.LoadFile(a, 1));
    W.MultiPreview = true;
    // A one-unit timer interval for the busy dialog.
    W.BusyDialog1->TimerInterval = 1;
    // The loader hook fills the dialog's loaded file and multiplier, as a real load would.
    W.OnLoadFile = [this](const QString &File, int) {
        Dialog.Loaded = File;
        Dialog.Multiplier = 1;
        return true;
    };
    // The first preview is accepted and the second cancelled, so only a.tif is added. Both files
    // are still loaded and previewed.
    W.PreviewAnswers = {mrOk, mrCancel};
    const QStringList before = entries();
    W.OpenFiles(folder, QStringLiteral(".tif"), false);
    EXPECT_EQ(W.FilesLoaded, QStringList({a + "#1", b + "#1"}));
    EXPECT_EQ(W.PreviewCaptions, QStringList({"(Open Drawing)", "(Open Drawing)"}));
    EXPECT_EQ(entries(), before + QStringList{"a.tif#1"});
    // The accepted drawing is recorded as the loader left it.
    Drawings.SetDrawingIndex(Drawings.Count() - 1);
    // 3 inches at 100 dpi gives 300 pixels and 2 inches gives 200, taken from the loaded file
    // rather than the defaults.
    EXPECT_EQ(Drawings.DpiX(), 100);
    EXPECT_EQ(Drawings.SizeX(), 300);
    EXPECT_EQ(Drawings.SizeY(), 200);
    EXPECT_EQ(Drawings.Acrobat_Multiplier(), 1);
    EXPECT_FALSE(Drawings.FirstOpen());
    EXPECT_EQ(Dialog.Released, std::vector<TqzFileType>({qzft_LEAD}));
}

TEST_F(DrawingEventsTest, OpenPagesDirectSkipsPagesAlreadyOpen)
{
    const QString book = touch(QStringLiteral("plans/book.pdf"));
    // Page 2 is already in the project, so only pages 1 and 3 are appended after it, in page
    // order.
    addDrawing(book, 2, 200, 3400, 2200);
    W.OpenPages(book, 3, true);
    EXPECT_EQ(entries(), QStringList({"plan.tif#1", "book.pdf#2", "book.pdf#1", "book.pdf#3"}));
    // The list's current entry carries a resolution of -1.
    EXPECT_EQ(Drawings.DpiX(), -1);
    EXPECT_EQ(W.File_Type(), qzft_PDF);
}

TEST_F(DrawingEventsTest, CancelWhileOpeningPagesKeepsWhatWasAddedAndTheAction)
{
    const QString book = Dir.filePath(QStringLiteral("plans/book.tif"));
    ASSERT_TRUE(tvxlfixtures::WriteBlankSheet(book, 3, 2, 100));
    W.MultiPreview = true;
    W.BusyDialog1->TimerInterval = 1;
    // Cancels the busy dialog while page 2 loads.
    W.OnLoadFile = [this](const QString &, int Page) {
        if (Page == 2)
            W.BusyDialog1->SetCancelled(true);
        return true;
    };
    W.OpenPages(book, 3, false);
    // Page 3 is never loaded. Page 2 was loaded but is not added, so only page 1 joins the
    // project.
    EXPECT_EQ(W.FilesLoaded, QStringList({book + "#1", book + "#2"}));
    EXPECT_EQ(entries(), QStringList({"plan.tif#1", "book.tif#1"}));
    // The new page is the current drawing now; the cell of the plan has its kind back.
    EXPECT_EQ(Drawings.DrawingIndex(), 1);
    // Going back to the plan's drawing must give its cell back the area action.
    W.NXWDrawListOS1.SetDrawingIndex(0);
    EXPECT_EQ(W.NXWDrawListOS1.TabletAction(), taArea);
}

// --- complex areas ------------------------------------------------------------------------------------------------

TEST_F(DrawingEventsTest, RepairOfComplexFiguresReportsTheOutcome)
{
    // The edge (0,0)-(10,10) crosses the edge (10,0)-(0,10). bowTie2 is the same shape moved 20 to
    // the right.
    const QStringList bowTie{"1,0,0", "3,10,10", "3,10,0", "3,0,10", "4,0,0"};
    const QStringList bowTie2{"1,20,0", "3,30,10", "3,30,0", "3,20,10", "4,20,0"};
    // The edges (50,0)-(40,10) and (50,10)-(40,0) cross.
    const QStringList eight{"1,40,0", "3,50,0", "3,40,10", "3,50,10", "4,40,0"};
    // A plain 10 by 10 square with no crossings.
    const QStringList square{"1,60,0", "3,70,0", "3,70,10", "3,60,10", "4,60,0"};
    struct Case
    {
        const char *Name;
        QStringList Lines;
        int Answer;
        QStringList Texts;
    };
    const QString ask = QStringLiteral("Complex area(s) detected - can't calculate area. Attempt to repair?");
    // A simple figure raises no message. A declined repair shows only the question. One figure
    // that cannot be repaired turns the result into the failure message, even when others were
    // repaired.
    const Case cases[] = {
        {"two repaired", bowTie + square + bowTie2, mrYes, {ask, "Complex area(s) successfully repaired."}},
        {"second unrepairable", bowTie + eight + bowTie2, mrYes,
         {ask, "Unable to repair complex area. Try fixing it manually."}},
        {"declined", bowTie, mrNo, {ask}},
        {"simple", square, mrYes, {}},
    };
    for (const Case &c : cases) {
        setCell(c.Lines);
        W.Messages.clear();
        W.Answers = {c.Answer};
        // true asks for error reports, which makes the window ask about repairing.
        W.CalcAreaShow(true);
        QStringList texts;
        for (const Shown &m : W.Messages)
            texts << m.Text;
        EXPECT_EQ(texts, c.Texts) << c.Name;
        for (const Shown &m : W.Messages)
            EXPECT_EQ(m.HelpContext, 7310) << c.Name;
        // The editor's own messages stay quiet during the repair.
        if (c.Answer == mrYes && !c.Texts.isEmpty()) {
            EXPECT_EQ(W.Messages[0].Caption, QStringLiteral("Complex Area Error"));
            EXPECT_EQ(W.Messages.back().Caption, QStringLiteral("Complex Area Repair"));
        }
    }
    // Both bow ties were repaired in their places; the square between them stayed as it was.
    setCell(bowTie + square + bowTie2);
    W.Answers = {mrYes};
    W.CalcAreaShow(true);
    // Repair drops the bow tie's point (0,10), leaving the triangle (0,0), (10,10), (10,0); the
    // second bow tie loses (20,10) the same way.
    EXPECT_EQ(cell(), QStringList({"1,0,0", "3,10,10", "3,10,0", "4,0,0"}) + square +
                          QStringList({"1,20,0", "3,30,10", "3,30,0", "4,20,0"}));
    EXPECT_FALSE(W.NXWDrawListOS1.ComplexAreaDetected);
    // After the repair the complex flag is cleared and no point list is left being edited.
    EXPECT_EQ(W.NXWDrawListOS1.EditPointList, nullptr);

    // Without error reports nothing is asked.
    setCell(bowTie);
    W.Messages.clear();
    W.CalcAreaShow(false);
    EXPECT_TRUE(W.Messages.empty());
}

TEST_F(DrawingEventsTest, ChangeSignTurnsTheFigureOfTheSelectedPoint)
{
    struct Case
    {
        QStringList Lines;
        int Selected;
        QString FirstAfter;
    };
    // The first line's code changes 15 to 11, 11 to 15, 1 to 5, 5 to 1 and 8 to 14. A lone "2"
    // line and a figure starting with 16 stay as they are.
    const Case cases[] = {
        {{"15,0,0", "12,10,0", "13,10,10"}, 2, "11,0,0"},
        {{"11,0,0", "12,10,0", "13,10,10"}, 1, "15,0,0"},
        {{"1,0,0", "3,10,0", "3,10,10", "4,0,0"}, 3, "5,0,0"},
        {{"5,0,0", "3,10,0", "3,10,10", "4,0,0"}, 0, "1,0,0"},
        {{"8,0,0", "9,10,0", "10,0,10"}, 1, "14,0,0"},
        {{"2,5,5"}, 0, "2,5,5"},
        {{"16,0,0", "6,5,5", "7,10,0"}, 2, "16,0,0"},
    };
    for (const Case &c : cases) {
        setCell(c.Lines);
        // The selected point may lie anywhere in the figure; only its first line changes.
        W.NXWDrawListOS1.SelectedPoint = c.Selected;
        W.popViewChangeSignClick();
        EXPECT_EQ(cell().value(0), c.FirstAfter) << c.Lines.join(' ').toStdString();
        EXPECT_EQ(cell().mid(1), c.Lines.mid(1));
        // The selection is cleared after the change.
        EXPECT_EQ(W.NXWDrawListOS1.SelectedPoint, -1);
    }
}

TEST_F(DrawingEventsTest, CheckComplexAreaFollowsTheFlattenedArcs)
{
    struct Case
    {
        const char *Name;
        QStringList Lines;
        const char *Text;
    };
    // Each figure is checked along its flattened arcs rather than its listed points alone. A bulge
    // outside the square is fine, while one dipping below y=0 crosses the bottom edge.
    const Case cases[] = {
        {"arc bulging out", {"1,0,0", "3,10,0", "3,10,10", "6,5,12", "7,0,10", "4,0,0"}, "Area is OK."},
        // The chord from (10,10) to (0,10) crosses nothing; the arc through (5,-2) dips across the bottom edge.
        {"arc across an edge",
         {"1,0,0", "3,10,0", "3,10,10", "6,5,-2", "7,0,10", "4,0,0"},
         "Complex area detected - can't calculate area."},
        // A half circle is flattened into hundreds of vertices, many more than the figure has lines.
        {"half circle", {"1,0,0", "3,100,0", "6,50,50", "7,0,0"}, "Area is OK."},
        {"bow tie", {"1,0,0", "3,10,10", "3,10,0", "3,0,10", "4,0,0"}, "Complex area detected - can't calculate area."},
    };
    for (const Case &c : cases) {
        // A leading "2,500,500" line puts the figure one line further down, so selected point 3
        // falls inside it rather than on the first line of the cell.
        setCell(QStringList{"2,500,500"} + c.Lines);
        W.NXWDrawListOS1.SelectedPoint = 3;
        W.Messages.clear();
        W.popViewCheckComplexAreaClick();
        ASSERT_EQ(W.Messages.size(), 1u) << c.Name;
        EXPECT_EQ(W.Messages[0].Caption, QStringLiteral("Complex Area Check"));
        EXPECT_EQ(W.Messages[0].Text, QString::fromLatin1(c.Text)) << c.Name;
        EXPECT_EQ(W.Messages[0].Type, mtWarning);
        // The check's message always carries help context 0, unlike the repair messages.
        EXPECT_EQ(W.Messages[0].HelpContext, 0);
    }
}

} // namespace
