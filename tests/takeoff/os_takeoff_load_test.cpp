// The takeoff window loading drawing pages through an open dialog that records what it is asked: which loader runs
// for a drawing's file type on its first load and for its stored viewer type later, what the drawing list keeps,
// the Acrobat question, the page chooser, the zoom cap, and choosing and replacing a drawing's file.
#include "fake_open_dialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <deque>
#include <stdexcept>

#include "core/drawing_list.h"
#include "core/point_list.h"
#include "platform/imaging/imaging.h"
#include "takeoff/os_takeoff_multi.h"
#include "viewers/vector_viewer.h"

namespace {

// With no slash, lastIndexOf gives -1 and the whole path is returned; this name is what each
// recorded call shows.
QString nameOf(const QString &Path)
{
    return Path.mid(Path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Keeps the trailing slash; a path with no slash gives an empty folder.
QString folderOf(const QString &Path)
{
    return Path.left(Path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Every engine call as "engine name#page", the vector engine with its resolution argument.
class RecordingDialog : public tvxltest::FakeOpenDialog
{
public:
    // Each call as a string, so tests can compare the whole call sequence with one QStringList.
    QStringList Calls;
    bool Fail = false;
    bool Throw = false;
    // What a successful vector load returns; 0 stands for a fall back to the raster engine, as
    // VectorFallbackToRasterIsAPage shows.
    int VectorAnswer = 1;
    // The multiplier the vector engine chooses when asked to (-1).
    double Chooses = -1;
    // Size and resolution of the page each load builds; a width or height of zero or less gives an
    // empty page.
    int Width = 1700, Height = 2200, Resolution = 200;

    bool LoadLead(const QString &File, int Page) override
    {
        // The call is recorded before the failure check, so failed loads still show up in Calls.
        Calls << QStringLiteral("lead ") + nameOf(File) + QLatin1Char('#') + QString::number(Page);
        if (Fail)
            return false;
        // Only a successful load records the file, the page and fo_LEAD as the last engine, which
        // OnResetDrawing later reads.
        LeadFile = File;
        LeadPage = Page;
        Last = fo_LEAD;
        page();
        return true;
    }
    bool LoadPDF(const QString &File, int Page) override
    {
        Calls << QStringLiteral("acrobat ") + nameOf(File) + QLatin1Char('#') + QString::number(Page);
        // The page is built even when the load then reports failure.
        page();
        return !Fail;
    }
    int LoadVector(const QString &File, int Page, int DPI, bool) override
    {
        Calls << QStringLiteral("vector %1#%2@%3").arg(nameOf(File)).arg(Page).arg(DPI);
        // A multiplier left at -1 means choose one, and it takes Chooses before any throw; with
        // Chooses at -1 it stays -1.
        if (Multiplier == -1 && Chooses > 0)
            Multiplier = Chooses;
        if (Throw)
            throw std::runtime_error("unreadable");
        page();
        // Fail gives -1 whatever VectorAnswer is.
        return Fail ? -1 : VectorAnswer;
    }
    bool LoadCAD(const QString &File, int Page, bool Reload) override
    {
        // Always fails, so any test that reaches the CAD engine sees a failed load.
        Calls << QStringLiteral("cad %1#%2%3").arg(nameOf(File)).arg(Page).arg(Reload ? " reload" : "");
        return false;
    }
    // The user's vector choice in the chooser: -1 leaves what the window set.
    int UserVector = -1;
    int ShowModal() override
    {
        // Throwing here stands for a chooser that fails before showing, which BrowseDrawingFile
        // has to report.
        if (Throw)
            throw std::runtime_error("no folder");
        // 0 or 1 overrides the vector choice the window set just before showing, as if the user
        // changed it in the chooser.
        if (UserVector >= 0)
            EnableVectorOn = UserVector == 1;
        return FakeOpenDialog::ShowModal();
    }

    void page()
    {
        imaging::Bitmap b;
        // The page is a white 8-bit grayscale image; with a zero size the bitmap stays
        // unallocated.
        if (Width > 0 && Height > 0) {
            QImage pixels(Width, Height, QImage::Format_Grayscale8);
            pixels.fill(255);
            b.SetImage(pixels);
            b.SetResolution(Resolution, Resolution);
        }
        Image.SetBitmapHdl(b);
        // The file read has the dialog's page count.
        Image.FileInfo().TotalPages = Pages;
        Image.UpdateDrawingBitmap();
        // An empty page also clears the drawing bitmap, which the load code should read as a page
        // with nothing on it.
        if (!b.IsAllocated())
            Image.SetDrawingBitmap(QImage());
    }
};

struct Shown
{
    QString Caption, Text;
    TMsgDlgType Type;
};

class LoadWindow : public TfrmAdvOSTakeoffMulti
{
public:
    std::vector<Shown> Messages;
    std::deque<int> Answers;
    bool FirstTime() const { return fFirstTime; }

protected:
    int MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type, TMsgDlgButtons, int) override
    {
        Messages.push_back({Caption, Text, Type});
        // Answers are used from the front one by one; an empty queue answers mrOk without popping.
        const int r = Answers.empty() ? mrOk : Answers.front();
        if (!Answers.empty())
            Answers.pop_front();
        return r;
    }
};

class DrawingLoadTest : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    TNXWDrawingListOS Drawings;
    LoadWindow W;
    RecordingDialog Dialog;

    void SetUp() override
    {
        // The window reads pages through the recording dialog, and its drawing list writes into
        // the fixture's Drawings, so each test can check both sides.
        W.SetOpenDialog(&Dialog);
        W.NXWDrawListOS1.SetDrawingList(&Drawings);
    }
    void TearDown() override { W.LEADViewer->SetLEADImage(nullptr); }

    QString touch(const QString &Relative)
    {
        // Files go into the temporary folder and any subfolders are made first; each holds one
        // byte, so it exists without being a readable image.
        const QString path = Dir.filePath(Relative);
        QDir().mkpath(folderOf(path));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("x");
        return path;
    }
    // A drawing of the project, made current, stored with this viewer type and shown once before.
    void addDrawing(const QString &Path, int Page, TNXWViewerType Type, int Dpi = 200)
    {
        // The entry is stored with a 1700 by 2200 size and the given resolution for both axes;
        // setFileInfo then makes it the current drawing.
        const int folder = Drawings.AddPath(folderOf(Path));
        Drawings.AddDrawingEntry(nameOf(Path), Page, Dpi, Dpi, 1700, 2200, folder);
        W.NXWDrawListOS1.setFileInfo(Path, Page, true);
        W.NXWDrawListOS1.SetViewerType(Type);
        // With first open cleared, loads take the later-load path that goes by the stored viewer
        // type.
        Drawings.SetFirstOpen(false);
    }
    TNXWViewerType storedType(const QString &Path, int Page)
    {
        W.NXWDrawListOS1.setFileInfo(Path, Page, true);
        // -99 marks a drawing the list does not hold, as opposed to any stored type.
        return W.NXWDrawListOS1.DrawingIndex() < 0 ? TNXWViewerType(-99) : W.NXWDrawListOS1.ViewerType();
    }
};

// --- the loader chosen ----------------------------------------------------------------------------------------------

TEST_F(DrawingLoadTest, FirstLoadChoosesTheLoaderByFileTypeAndPdfChoice)
{
    struct Case
    {
        const char *File;
        bool UseVector, UseAcrobat, Acrobat;
        const char *Call;
        TNXWViewerType Stored;
    };
    // Each case gives the vector and Acrobat choices, whether Acrobat is installed, the single
    // engine call expected and the viewer type stored; -99 means nothing is stored.
    const Case cases[] = {
        {"plan.tif", true, false, false, "lead plan.tif#1", tv_Raster},
        {"plan.tif", false, true, true, "lead plan.tif#1", tv_Raster},
        {"plan.pdf", true, false, false, "vector plan.pdf#1@-1", tv_Vector},
        {"plan.pdf", false, true, true, "acrobat plan.pdf#1", tv_Acrobat},
        // Acrobat chosen but not on this machine: neither engine was chosen.
        {"plan.pdf", false, true, false, "lead plan.pdf#1", tv_RasterPDF_L},
        {"plan.pdf", false, false, false, "lead plan.pdf#1", tv_RasterPDF_L},
        {"plan.dxf", true, false, false, "cad plan.dxf#1", TNXWViewerType(-99)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.File) + (c.UseVector ? " vector" : "") + (c.UseAcrobat ? " acrobat" : ""));
        // The list is cleared each time, so every case is a first load of a new file.
        Drawings.Clear();
        Dialog.Calls.clear();
        const QString file = touch(QString::fromLatin1(c.File));
        W.SetUseVector(c.UseVector);
        W.SetUseAcrobat(c.UseAcrobat);
        Dialog.Acrobat = c.Acrobat;
        const bool loaded = W.LoadDrawingFile(file, 1, false);
        // On a first load the vector engine gets a resolution of -1, while later loads pass the
        // stored one, as in the next test.
        EXPECT_EQ(Dialog.Calls, QStringList{QString::fromLatin1(c.Call)});
        EXPECT_FALSE(W.FirstTime());
        // The fake reads no CAD file: that load fails and adds nothing.
        EXPECT_EQ(loaded, c.Stored != TNXWViewerType(-99));
        if (loaded) {
            EXPECT_EQ(storedType(file, 1), c.Stored);
            EXPECT_EQ(W.LEADViewer->FullFileName(), file);
            // Every successful first load stores viewer version 4 and clears first open.
            EXPECT_EQ(Drawings.ViewerVersion(), 4);
            EXPECT_FALSE(Drawings.FirstOpen());
        }
    }
}

TEST_F(DrawingLoadTest, LaterLoadsChooseTheLoaderByStoredViewerType)
{
    struct Case
    {
        const char *File;
        TNXWViewerType Type;
        const char *Call;
        TNXWViewerType After;
        bool WholePage;
    };
    // A PDF stored as plain raster or as tv_RasterPDF is reread by the vector engine, stored as
    // tv_Vector and shown as a whole page (zoom -1) instead of its stored zoom of 1.5.
    const Case cases[] = {
        {"a.tif", tv_Raster, "lead a.tif#2", tv_Raster, false},
        {"b.pdf", tv_Raster, "vector b.pdf#2@300", tv_Vector, true},
        {"c.dxf", tv_CAD, "cad c.dxf#2 reload", tv_CAD, false},
        {"d.pdf", tv_Vector, "vector d.pdf#2@300", tv_Vector, false},
        {"e.pdf", tv_RasterPDF, "vector e.pdf#2@300", tv_Vector, true},
        {"f.pdf", tv_RasterPDF_L, "lead f.pdf#2", tv_RasterPDF_L, false},
        // Not known yet: from the file type and the PDF choice (vector by default).
        {"g.pdf", tv_Default, "vector g.pdf#2@300", tv_Vector, false},
        {"h.tif", tv_Default, "lead h.tif#2", tv_Raster, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.File);
        Dialog.Calls.clear();
        const QString file = touch(QString::fromLatin1(c.File));
        addDrawing(file, 2, c.Type, 300);
        // Every case stores a zoom of 1.5, so a zoom of -1 afterwards shows the load chose the
        // whole page.
        W.NXWDrawListOS1.SetZoom(1.5);
        const bool loaded = W.LoadDrawing(file, 2);
        EXPECT_EQ(Dialog.Calls, QStringList{QString::fromLatin1(c.Call)});
        // The CAD engine in the fake always fails, so only its call is checked.
        if (c.Type == tv_CAD)
            continue;
        EXPECT_TRUE(loaded);
        EXPECT_EQ(storedType(file, 2), c.After);
        EXPECT_EQ(W.NXWDrawListOS1.Zoom() == -1, c.WholePage);
        EXPECT_EQ(W.LEADViewer->PageNo(), 2);
    }
}

// A stored viewer type outside the table is refused by name, loads nothing and stays as stored.
TEST_F(DrawingLoadTest, StoredViewerTypeOutsideTheTableIsRefused)
{
    // None of these stored values names a viewer; each has to give the same error and leave the
    // stored value unchanged.
    for (const int stored : {42, 4, 6, 300}) {
        SCOPED_TRACE(stored);
        const QString odd = touch(QStringLiteral("odd%1.pdf").arg(stored));
        addDrawing(odd, 1, TNXWViewerType(stored));
        W.Messages.clear();
        Dialog.Calls.clear();
        EXPECT_FALSE(W.LoadDrawing(odd, 1));
        ASSERT_EQ(W.Messages.size(), 1u);
        EXPECT_EQ(W.Messages[0].Caption, QStringLiteral("Open Drawing"));
        EXPECT_EQ(W.Messages[0].Text,
                  QStringLiteral("An error has occurred opening %1. Unexpected viewer type.").arg(odd));
        EXPECT_EQ(W.Messages[0].Type, mtError);
        EXPECT_TRUE(Dialog.Calls.isEmpty());
        EXPECT_EQ(int(storedType(odd, 1)), stored);
    }
}

TEST_F(DrawingLoadTest, AcrobatDrawingAsksAndKeepsAcrobatOnlyOnNoWithAcrobat)
{
    const QString question =
        QStringLiteral("The drawing you have selected (%1) was previously opened with Adobe Acrobat. "
                       "Opening drawings with Acrobat does not provide vector capablities. "
                       "Quarnstead recommends opening all PDF's with vector capabilities. "
                       "Press Yes to open PDF's with vector capabilities."
                       "Press No to continue to use Acrobat to open PDF's.");
    struct Case
    {
        bool UseAcrobat, Acrobat;
        int Answer;
        bool Asked;
        const char *Engine;
        TNXWViewerType After;
    };
    // The question is asked only when Acrobat is both chosen and installed; only mrNo keeps the
    // Acrobat engine, and every other path moves the drawing to the vector viewer.
    const Case cases[] = {
        {true, true, mrNo, true, "acrobat", tv_Acrobat},
        {true, true, mrYes, true, "vector", tv_Vector},
        // Without Acrobat the choice cannot hold: UseAcrobat reads false and nothing is asked.
        {true, false, mrNo, false, "vector", tv_Vector},
        {false, true, mrNo, false, "vector", tv_Vector},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        const QString file = touch(QStringLiteral("acro%1.pdf").arg(n++));
        addDrawing(file, 1, tv_Acrobat);
        Dialog.Calls.clear();
        W.Messages.clear();
        Dialog.Acrobat = c.Acrobat;
        W.SetUseAcrobat(c.UseAcrobat);
        // The vector choice is set to the opposite of the Acrobat choice, so the case without
        // Acrobat chosen falls to vector.
        W.SetUseVector(!c.UseAcrobat);
        W.Answers = {c.Answer};
        EXPECT_TRUE(W.LoadDrawing(file, 1));
        ASSERT_EQ(W.Messages.size(), c.Asked ? 1u : 0u);
        if (c.Asked) {
            EXPECT_EQ(W.Messages[0].Caption, QStringLiteral("Open Drawing"));
            EXPECT_EQ(W.Messages[0].Text, question.arg(file));
            EXPECT_EQ(W.Messages[0].Type, mtConfirmation);
        }
        ASSERT_EQ(Dialog.Calls.size(), 1);
        EXPECT_TRUE(Dialog.Calls[0].startsWith(QString::fromLatin1(c.Engine))) << Dialog.Calls[0].toStdString();
        EXPECT_EQ(storedType(file, 1), c.After);
        // Moving to vector turns on the window's vector choice and turns off the dialog's Acrobat
        // option.
        if (c.After == tv_Vector) {
            EXPECT_TRUE(W.UseVector());
            EXPECT_FALSE(Dialog.EnableAcrobatOn);
        }
    }
}

// The cells of an Acrobat drawing were digitized on the Acrobat page: switched to the vector viewer they move into
// the page image's pixels once, and the page is drawn at the resolution that gives.
TEST_F(DrawingLoadTest, AcrobatDrawingSwitchedToVectorHasItsCellsConvertedFirst)
{
    const QString file = touch(QStringLiteral("acro.pdf"));
    addDrawing(file, 1, tv_Acrobat, 100);
    TNXWAdvDrawListN &dl = W.NXWDrawListOS1;
    dl.SetAcrobat_Multiplier(2);
    dl.SetSRC(QStringLiteral("Sheet1!$C$3"));
    dl.SetTabletAction(taCount);
    dl.CurrentList()->Add(QStringLiteral("2,10,14"));
    // The cell list is marked not yet converted, which is what makes the conversion run on the
    // first load.
    static_cast<TNXWCellListOS *>(dl.CurrentCellList())->SetPDFConverted(false);

    ASSERT_TRUE(W.LoadDrawing(file, 1));
    EXPECT_EQ(Dialog.Calls, QStringList{QStringLiteral("vector acro.pdf#1@200")});
    EXPECT_EQ(dl.CurrentList()->Strings(0), QStringLiteral("2,20,28"));
    EXPECT_EQ(dl.ViewerType(), tv_Vector);

    // Shown again, nothing moves a second time.
    ASSERT_TRUE(W.LoadDrawing(file, 1));
    // The conversion marks the list as converted, so a second load leaves 2,20,28 unchanged.
    EXPECT_EQ(dl.CurrentList()->Strings(0), QStringLiteral("2,20,28"));
}

TEST_F(DrawingLoadTest, FailedAndEmptyPagesLeaveTheShownPage)
{
    const QString shown = touch(QStringLiteral("shown.tif"));
    addDrawing(shown, 1, tv_Raster);
    // shown.tif is the page the viewer must still hold after every failed case below.
    ASSERT_TRUE(W.LoadDrawing(shown, 1));
    struct Case
    {
        const char *File;
        TNXWViewerType Type;
        bool Fail, Throw;
        int Width;
    };
    // The cases fail in three ways: the engine reports failure, the vector engine throws, or the
    // page is empty (width 0); the last case is a tv_RasterPDF_L page whose raster load fails.
    const Case cases[] = {
        {"bad.tif", tv_Raster, true, false, 1700},
        {"bad.pdf", tv_Vector, true, false, 1700},
        {"throws.pdf", tv_Vector, false, true, 1700},
        {"zero.pdf", tv_Vector, false, false, 0},
        {"zero.tif", tv_Raster, false, false, 0},
        {"acro.pdf", tv_RasterPDF_L, true, false, 1700},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.File);
        const QString file = touch(QString::fromLatin1(c.File));
        addDrawing(file, 1, c.Type);
        Dialog.Fail = c.Fail;
        Dialog.Throw = c.Throw;
        Dialog.Width = c.Width;
        EXPECT_FALSE(W.LoadDrawing(file, 1));
        EXPECT_EQ(W.LEADViewer->FullFileName(), shown);
        // Each failure path also has to turn view-change handling back on.
        EXPECT_FALSE(W.IgnoreViewChanges());
    }
}

// A vector load that fell back to the raster engine (0) still shows the page.
TEST_F(DrawingLoadTest, VectorFallbackToRasterIsAPage)
{
    const QString file = touch(QStringLiteral("scan.pdf"));
    addDrawing(file, 1, tv_Vector);
    Dialog.VectorAnswer = 0;
    EXPECT_TRUE(W.LoadDrawing(file, 1));
    EXPECT_EQ(W.LEADViewer->FullFileName(), file);
    EXPECT_FALSE(W.LEADViewer->IsVector());
}

// --- what the loaders store -------------------------------------------------------------------------------------------

TEST_F(DrawingLoadTest, RasterReloadResizesByTheStoredMultiplier)
{
    // The resize hook records the multiplier it is offered and answers 0.5 when that is -1, so the
    // choose-on-first-open path can be checked.
    struct Resize : RecordingDialog
    {
        std::vector<double> Asked;
        void ResizeTIF(double &M, bool) override
        {
            Asked.push_back(M);
            M = M < 0 ? 0.5 : M;
        }
    } dialog;
    W.SetOpenDialog(&dialog);
    struct Case
    {
        const char *File;
        TNXWViewerType Type;
        double Stored;
        int BitmapRes;
        std::vector<double> Asked;
    };
    // For PDF pages the offered value is the stored multiplier times the stored resolution over
    // the page's: 0.5 × 300/150 = 1.0, and a stored -1 gives the ratio 2.0 alone. For a TIFF a
    // stored -1 means no resize is offered.
    const std::vector<Case> cases = {
        {"a.tif", tv_Raster, 0.5, 200, {0.5}},
        {"b.tif", tv_Raster, -1, 200, {}},
        // A PDF page's multiplier is relative to the stored resolution (300) over the page's (150).
        {"c.pdf", tv_RasterPDF_L, 0.5, 150, {1.0}},
        {"d.pdf", tv_RasterPDF_L, -1, 150, {2.0}},
        // A page of unknown resolution: ratio 1, no division by zero.
        {"e.pdf", tv_RasterPDF_L, 0.5, 0, {0.5}},
        {"f.pdf", tv_RasterPDF_L, -1, 0, {1.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.File);
        const QString file = touch(QString::fromLatin1(c.File));
        addDrawing(file, 1, c.Type, 300);
        W.NXWDrawListOS1.SetAcrobat_Multiplier(c.Stored);
        dialog.Asked.clear();
        dialog.Resolution = c.BitmapRes;
        EXPECT_TRUE(W.LoadDrawing(file, 1));
        EXPECT_EQ(dialog.Asked, c.Asked);
    }

    // The first open lets the dialog choose, and its choice is stored.
    const QString fresh = touch(QStringLiteral("fresh.tif"));
    addDrawing(fresh, 1, tv_Raster);
    // With first open set, the dialog is offered -1, and its 0.5 answer is stored as the drawing's
    // multiplier.
    Drawings.SetFirstOpen(true);
    dialog.Asked.clear();
    EXPECT_TRUE(W.LoadDrawing(fresh, 1));
    EXPECT_EQ(dialog.Asked, std::vector<double>{-1});
    EXPECT_DOUBLE_EQ(W.NXWDrawListOS1.Acrobat_Multiplier(), 0.5);
    EXPECT_FALSE(Drawings.FirstOpen());
}

// The estimator cancels the reduction of a sheet: a sheet shown before, whose takeoffs are in the reduced frame its
// record states, is not shown at full size and keeps its record (whether reopened or read as a file again); a new
// sheet stays at full size, as chosen.
TEST_F(DrawingLoadTest, ACancelledReductionNeverChangesTheFrameOfASheetShownBefore)
{
    struct Cancelling : RecordingDialog
    {
        // Answering 1 refuses the reduction.
        void ResizeTIF(double &M, bool) override { M = 1; }
    } dialog;
    W.SetOpenDialog(&dialog);
    for (const bool readAsFile : {false, true}) {
        SCOPED_TRACE(readAsFile);
        const QString file = touch(readAsFile ? QStringLiteral("big-file.tif") : QStringLiteral("big.tif"));
        addDrawing(file, 1, tv_Raster, 180);
        // The sheet's record says it was shown reduced by 0.9, so its takeoffs are in that frame
        // and a full-size page would not match them.
        W.NXWDrawListOS1.SetAcrobat_Multiplier(0.9);
        Drawings.SetFirstOpen(false);
        // The record is copied before the load, so the check after it shows the cancelled load
        // changed nothing.
        const QString record = Drawings.getDrawingInfo(Drawings.DrawingIndex());
        EXPECT_FALSE(readAsFile ? W.LoadDrawingFile(file, 1, false) : W.LoadDrawing(file, 1));
        EXPECT_EQ(Drawings.getDrawingInfo(Drawings.DrawingIndex()).toStdString(), record.toStdString());
    }
    const QString fresh = touch(QStringLiteral("fresh-big.tif"));
    addDrawing(fresh, 1, tv_Raster);
    // A sheet shown for the first time has no frame to keep, so full size (multiplier 1) is
    // accepted and stored.
    Drawings.SetFirstOpen(true);
    EXPECT_TRUE(W.LoadDrawing(fresh, 1));
    EXPECT_DOUBLE_EQ(W.NXWDrawListOS1.Acrobat_Multiplier(), 1);
}

// A drawing turned a quarter is read again from its file (it left the cache, or the project was reopened): the page
// comes from the file unturned and is turned by the stored rotation, so that its cells' points land on the pixels
// they were taken on. A page the dialog only shows again, as it still holds it, is not turned a second time.
TEST_F(DrawingLoadTest, AStoredRotationTurnsAPageReadAgainFromItsFile)
{
    struct Case
    {
        const char *File;
        bool ReadAgain;
        int Width, Height;
    };
    // A page read again from the file comes unturned at 1700 by 2200 and is turned to 2200 by
    // 1700; a page shown again without rereading keeps its size as it is, and both report rotation
    // 9000.
    for (const Case &c : {Case{"turned.tif", true, 2200, 1700}, Case{"shown.tif", false, 1700, 2200}}) {
        SCOPED_TRACE(c.File);
        const QString file = touch(QString::fromLatin1(c.File));
        addDrawing(file, 1, tv_Raster);
        W.NXWDrawListOS1.SetRotation(9000);
        // ReloadedFlag tells the window whether the dialog read the page again from its file.
        Dialog.ReloadedFlag = c.ReadAgain;
        ASSERT_TRUE(W.LoadDrawing(file, 1));
        EXPECT_EQ(W.LEADViewer->Rotation(), 9000);
        EXPECT_EQ(W.LEADViewer->SizeX(), c.Width);
        EXPECT_EQ(W.LEADViewer->SizeY(), c.Height);
        EXPECT_EQ(W.NXWDrawListOS1.Rotation(), 9000);
        EXPECT_EQ(W.NXWDrawListOS1.SizeX(), c.Width);
    }
}

// A page kept in the window's drawing cache under a kind the cache cannot show again is read from its file: the
// window never answers that it shows a drawing while its viewer holds another.
TEST_F(DrawingLoadTest, ACachedPageTheCacheCannotShowIsReadFromItsFile)
{
    const QString first = touch(QStringLiteral("first.tif")), second = touch(QStringLiteral("second.tif"));
    addDrawing(first, 1, tv_Raster);
    ASSERT_TRUE(W.LoadDrawing(first, 1));
    // The first page is cached under tv_RFU, a kind the cache cannot show again.
    W.DrawingCache.CacheDrawing(first, tv_RFU, W.NXWDrawListOS1.DrawingIndex(), 1);
    addDrawing(second, 1, tv_Raster);
    ASSERT_TRUE(W.LoadDrawing(second, 1));
    ASSERT_EQ(W.LEADViewer->FullFileName(), second);

    W.NXWDrawListOS1.setFileInfo(first, 1, true);
    Dialog.Calls.clear();
    EXPECT_TRUE(W.LoadDrawing(first, 1));
    EXPECT_EQ(Dialog.Calls, QStringList{QStringLiteral("lead first.tif#1")});
    EXPECT_EQ(W.LEADViewer->FullFileName(), first);
    // After being read from the file, the page is no longer in the cache (-1).
    EXPECT_EQ(W.DrawingCache.IsInCache(first, 1), -1);
}

// A page kept in the cache before its drawing was turned again (turned while another viewer's drawing took the
// screen, so the page was not kept again) is not shown at its old turn: it is read from its file and turned as its
// record says.
TEST_F(DrawingLoadTest, ACachedPageKeptAtAnotherTurnIsReadFromItsFileAndTurned)
{
    const QString plan = touch(QStringLiteral("plan.tif")), other = touch(QStringLiteral("other.tif"));
    addDrawing(plan, 1, tv_Raster);
    ASSERT_TRUE(W.LoadDrawing(plan, 1));
    // The page is cached before the rotation changes, so the cached copy holds the old turn.
    W.DrawingCache.CacheDrawing(plan, tv_Raster, W.NXWDrawListOS1.DrawingIndex(), 1);
    W.NXWDrawListOS1.SetRotation(9000);
    addDrawing(other, 1, tv_Raster);
    ASSERT_TRUE(W.LoadDrawing(other, 1));

    W.NXWDrawListOS1.setFileInfo(plan, 1, true);
    Dialog.Calls.clear();
    // The page is reported as read from its file, so the stored 9000 turns it from 1700 by 2200 to
    // 2200 by 1700.
    Dialog.ReloadedFlag = true;
    ASSERT_TRUE(W.LoadDrawing(plan, 1));
    EXPECT_EQ(Dialog.Calls, QStringList{QStringLiteral("lead plan.tif#1")});
    EXPECT_EQ(W.LEADViewer->Rotation(), 9000);
    EXPECT_EQ(W.LEADViewer->SizeX(), 2200);
    EXPECT_EQ(W.LEADViewer->SizeY(), 1700);
}

TEST_F(DrawingLoadTest, LoadersStoreSizeResolutionAndGrid)
{
    const QString file = touch(QStringLiteral("plan.pdf"));
    addDrawing(file, 1, tv_Vector);
    // Opened the first time: the dialog chooses the resolution and the multiplier.
    Drawings.SetFirstOpen(true);
    Dialog.Width = 2400;
    Dialog.Height = 3600;
    Dialog.Resolution = 150;
    // The vector engine receives a multiplier of -1 on first open and picks 0.75, which the list
    // then stores.
    Dialog.Chooses = 0.75;
    ASSERT_TRUE(W.LoadDrawing(file, 1));
    TNXWAdvDrawListN &dl = W.NXWDrawListOS1;
    EXPECT_EQ(dl.SizeX(), 2400);
    EXPECT_EQ(dl.SizeY(), 3600);
    EXPECT_EQ(dl.DpiX(), 150);
    EXPECT_EQ(dl.DpiY(), 150);
    EXPECT_DOUBLE_EQ(dl.Acrobat_Multiplier(), 0.75);
    // The grid spans the whole page, from 0 to the page's width and height.
    EXPECT_EQ(dl.GridStart.X, 0);
    EXPECT_EQ(dl.GridEnd.X, 2400);
    EXPECT_EQ(dl.GridEnd.Y, 3600);
    EXPECT_EQ(W.LEADViewer->DrawingIndex(), dl.DrawingIndex());
    EXPECT_TRUE(W.UseAutoScale());
}

TEST_F(DrawingLoadTest, StoredViewOrWholePage)
{
    struct Case
    {
        double Zoom;
        int Creation, ViewerVersion;
        bool WholePage;
    };
    // A zoom that is not positive, or is NaN, always gives the whole page. A stored zoom of 1.5 is
    // kept, except for the drawing with the older creation value and viewer version 3.
    const Case cases[] = {
        {-1, 200000000, 4, true},
        {0, 200000000, 4, true},
        {-3, 200000000, 4, true},
        {std::nan(""), 200000000, 4, true},
        {1.5, 200000000, 4, false},
        {1.5, 200000000, 3, false},
        {1.5, 150995220, 3, true},
        {1.5, 150995220, 4, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        const QString file = touch(QStringLiteral("v%1.tif").arg(n++));
        addDrawing(file, 1, tv_Raster);
        W.NXWDrawListOS1.SetZoom(c.Zoom);
        W.NXWDrawListOS1.SetViewerVersion(c.ViewerVersion);
        W.NXWDrawListOS1.CreationVersion = c.Creation;
        ASSERT_TRUE(W.LoadDrawing(file, 1));
        // The window is hidden: a whole-page view waits for the window to show.
        EXPECT_EQ(W.NXWDrawListOS1.ViewerVersion(), c.WholePage ? 4 : c.ViewerVersion);
    }
}

// --- the zoom cap -----------------------------------------------------------------------------------------------------

TEST(DrawingLoadMaxZoom, CapFromTheLongerSide)
{
    // Sides up to 65536 get the cap of 400; doubling to 131072 halves it to 200, longer sides get
    // less, and a side of zero or less gives -1.
    const std::pair<int, double> cases[] = {
        {600000, 44}, {65536, 400}, {1000, 400}, {1, 400}, {131072, 200}, {100000, 262}, {0, -1}, {-5, -1},
    };
    for (const auto &[side, cap] : cases)
        EXPECT_EQ(TfrmAdvOSTakeoffMulti::MaxZoomForSide(side), cap) << side;
}

TEST_F(DrawingLoadTest, LoadedPageTakesItsZoomCap)
{
    const QString file = touch(QStringLiteral("long.tif"));
    addDrawing(file, 1, tv_Raster);
    Dialog.Width = 300;
    // The longer side is the height, 131072, so the cap is 200 whatever the width.
    Dialog.Height = 131072;
    ASSERT_TRUE(W.LoadDrawing(file, 1));
    EXPECT_EQ(W.LEADViewer->MaxZoom(), 200);
}

// --- page -1 ----------------------------------------------------------------------------------------------------------

TEST_F(DrawingLoadTest, PageMinusOneOfSeveralAsksForThePage)
{
    const QString file = touch(QStringLiteral("set.tif"));
    addDrawing(file, -1, tv_Raster);
    Dialog.Pages = 3;
    int asked = 0, offered = 0;
    QString askedFile;
    // The chooser is given the file and the page count, and it answers page 2 with mrOk.
    W.OnSelectPageDialog = [&](const TDrawingDialogSettings &, const QString &File, int NumPages, int &PageNo) {
        ++asked;
        askedFile = File;
        offered = NumPages;
        PageNo = 2;
        return int(mrOk);
    };
    ASSERT_TRUE(W.LoadDrawing(file, -1));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(askedFile, file);
    EXPECT_EQ(offered, 3);
    // Page -1 first reads page 0 to learn the page count, then reads the page chosen.
    EXPECT_EQ(Dialog.Calls, (QStringList{QStringLiteral("lead set.tif#0"), QStringLiteral("lead set.tif#2")}));
    EXPECT_EQ(W.LEADViewer->PageNo(), 2);

    // A single page is not asked about.
    const QString single = touch(QStringLiteral("single.tif"));
    addDrawing(single, -1, tv_Raster);
    Dialog.Pages = 1;
    Dialog.Calls.clear();
    ASSERT_TRUE(W.LoadDrawing(single, -1));
    EXPECT_EQ(asked, 1);
    // With one page there is no chooser, and the page-0 read is the only load.
    EXPECT_EQ(Dialog.Calls, QStringList{QStringLiteral("lead single.tif#0")});
}

// --- choosing a file --------------------------------------------------------------------------------------------------

TEST_F(DrawingLoadTest, BrowseAnswersByHowTheChooserClosed)
{
    const QString a = touch(QStringLiteral("set/a.tif"));
    touch(QStringLiteral("set/b.tif"));
    touch(QStringLiteral("set/c.pdf"));
    struct Case
    {
        int Modal;
        bool Files, Pages;
        int Result;
    };
    // Results: 0 for a cancelled chooser, 1 for one file picked, 2 for all files, 3 for all pages
    // of the picked file.
    const Case cases[] = {{mrCancel, false, false, 0}, {mrOk, false, false, 1}, {mrOk, true, false, 2},
                          {mrOk, false, true, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Result);
        Drawings.Clear();
        Dialog.ModalResult = c.Modal;
        Dialog.AllFiles = c.Files;
        Dialog.AllPages = c.Pages;
        Dialog.Chosen = a;
        Dialog.ChosenPage = 2;
        Dialog.Pages = 2;
        // The chooser opens in this file's folder, and the file and page change only when one file
        // is picked.
        QString file = QStringLiteral("/elsewhere/old.tif");
        int page = 1;
        EXPECT_EQ(W.BrowseDrawingFile(file, page, false, true), c.Result);
        EXPECT_EQ(Dialog.InitialPath, QStringLiteral("/elsewhere/"));
        EXPECT_TRUE(Dialog.Preview);
        EXPECT_TRUE(Dialog.NoParse);
        EXPECT_EQ(Dialog.CaptionText, QStringLiteral("Open Drawing File"));
        EXPECT_EQ(file, c.Result == 1 ? a : QStringLiteral("/elsewhere/old.tif"));
        EXPECT_EQ(page, c.Result == 1 ? 2 : 1);
        QStringList names;
        for (int i = 0; i < Drawings.Count(); ++i)
            names << Drawings.getDrawingFileName(i) + QLatin1Char('#') + QString::number(Drawings.getPage(i));
        // All files adds a.tif and b.tif but not c.pdf, each at page 1; all pages adds both pages
        // of a.tif. A single pick or a cancel adds nothing to the list.
        const QStringList expected = c.Result == 2   ? QStringList{QStringLiteral("a.tif#1"), QStringLiteral("b.tif#1")}
                                     : c.Result == 3 ? QStringList{QStringLiteral("a.tif#1"), QStringLiteral("a.tif#2")}
                                                     : QStringList{};
        EXPECT_EQ(names, expected);
        if (c.Result != 0) {
            // Each result other than a cancel remembers the picked file's folder for the next
            // browse.
            EXPECT_EQ(W.DrawingFilePath, folderOf(a));
        }
    }
}

TEST_F(DrawingLoadTest, BrowseTakesThePdfChoiceEvenWhenCancelled)
{
    Dialog.ModalResult = mrCancel;
    // The user turns vector off in the chooser and then cancels; the choice still reaches the
    // window.
    Dialog.UserVector = 0;
    W.SetUseVector(true);
    QString file;
    int page = 1;
    EXPECT_EQ(W.BrowseDrawingFile(file, page, true, false), 0);
    EXPECT_FALSE(W.UseVector());
    // With the third argument true the chooser is set to Single.
    EXPECT_TRUE(Dialog.Single);
    // Chooser's folder without a file: the last folder chosen, else the default one.
    W.DefaultDrawingFilePath = QStringLiteral("/plans/");
    W.BrowseDrawingFile(file, page, true, false);
    EXPECT_EQ(Dialog.InitialPath, QStringLiteral("/plans/"));
    W.DrawingFilePath = QStringLiteral("/last/");
    W.BrowseDrawingFile(file, page, true, false);
    EXPECT_EQ(Dialog.InitialPath, QStringLiteral("/last/"));
}

TEST_F(DrawingLoadTest, BrowseFailureIsReportedAndChangesNothing)
{
    // Throw makes ShowModal throw before the user's vector choice could apply.
    Dialog.Throw = true;
    Dialog.EnableVectorOn = false;
    W.SetUseVector(true);
    QString file = QStringLiteral("/p/plan.tif");
    int page = 4;
    EXPECT_EQ(W.BrowseDrawingFile(file, page, true, false), 0);
    ASSERT_EQ(W.Messages.size(), 1u);
    EXPECT_EQ(W.Messages[0].Caption, QStringLiteral("Load Drawing"));
    EXPECT_EQ(W.Messages[0].Text, QStringLiteral("A file open error occurred in the BrowseDrawingFile method of "
                                                 "Tallyvane XL:\n\nFile: /p/plan.tif"));
    EXPECT_EQ(file, QStringLiteral("/p/plan.tif"));
    EXPECT_EQ(page, 4);
    EXPECT_TRUE(W.UseVector());
}

// --- replacing a drawing's file ---------------------------------------------------------------------------------------

TEST_F(DrawingLoadTest, ReplaceByRenamedFileOrOtherPageAsksNothing)
{
    const QString old = touch(QStringLiteral("p/plan.tif"));
    addDrawing(old, 1, tv_Raster);
    int asked = 0;
    // The update dialog should never be shown for a file in the same folder; its calls are
    // counted.
    W.OnUpdateDrawingDialog = [&](const TDrawingDialogSettings &, bool, int &) {
        ++asked;
        return int(mrOk);
    };
    const std::pair<QString, int> cases[] = {{touch(QStringLiteral("p/renamed.tif")), 1},
                                             {touch(QStringLiteral("p/renamed.tif")), 3}};
    for (const auto &[file, page] : cases) {
        Dialog.ModalResult = mrOk;
        Dialog.Chosen = file;
        Dialog.ChosenPage = page;
        EXPECT_TRUE(W.DoReplaceDrawing());
        EXPECT_EQ(asked, 0);
        // Update type 0, with the list entry now naming the new file and page.
        EXPECT_EQ(W.DwgFileUpdateType(), 0);
        EXPECT_EQ(Drawings.getFullDrawingFileName(Drawings.DrawingIndex()), file + QStringLiteral(", Page ") + QString::number(page));
        EXPECT_EQ(Drawings.getPage(Drawings.DrawingIndex()), page);
    }
    Dialog.ModalResult = mrCancel;
    // A cancelled chooser replaces nothing and returns false.
    EXPECT_FALSE(W.DoReplaceDrawing());
}

TEST_F(DrawingLoadTest, ReplaceByMovedFileAsksHowFarAndCancelStillAnswersTrue)
{
    const QString old = touch(QStringLiteral("p/plan.tif"));
    const QString moved = touch(QStringLiteral("q/plan.tif"));
    addDrawing(old, 1, tv_Raster);
    bool offeredAll = false;
    int answer = mrCancel;
    // The dialog records whether it was offered the all-drawings choice, sets update type 1 and
    // answers with whatever answer currently holds.
    W.OnUpdateDrawingDialog = [&](const TDrawingDialogSettings &, bool AllDrawings, int &updateType) {
        offeredAll = AllDrawings;
        updateType = 1;
        return answer;
    };
    Dialog.ModalResult = mrOk;
    Dialog.Chosen = moved;
    Dialog.ChosenPage = 1;
    // The answer is mrCancel here, yet true comes back while the drawing keeps its old file and no
    // name change is flagged.
    EXPECT_TRUE(W.DoReplaceDrawing());
    EXPECT_TRUE(offeredAll);
    EXPECT_EQ(Drawings.getFullDrawingFileName(Drawings.DrawingIndex()), old + QStringLiteral(", Page 1"));
    EXPECT_FALSE(W.UsingBlank_or_NameChanged());

    // A second folder in the project: the third choice is not offered.
    const QString other = touch(QStringLiteral("r/other.tif"));
    addDrawing(other, 1, tv_Raster);
    // old is added again so that it is the current drawing; with drawings in two folders the
    // all-drawings choice is no longer offered.
    addDrawing(old, 1, tv_Raster);
    W.NXWDrawListOS1.setFileInfo(old, 1, true);
    answer = mrOk;
    EXPECT_TRUE(W.DoReplaceDrawing());
    EXPECT_FALSE(offeredAll);
    EXPECT_EQ(W.DwgFileUpdateType(), 1);
    EXPECT_EQ(Drawings.getFullDrawingFileName(Drawings.DrawingIndex()), moved + QStringLiteral(", Page 1"));
    // With mrOk, update type 1 is kept, the drawing points to the moved file and the name change
    // is flagged.
    EXPECT_TRUE(W.UsingBlank_or_NameChanged());
}

// --- types ------------------------------------------------------------------------------------------------------------

TEST_F(DrawingLoadTest, SameDrawingTypeRemembersTheFirstType)
{
    const QString tif = touch(QStringLiteral("a.tif"));
    const QString pdf = touch(QStringLiteral("b.pdf"));
    addDrawing(tif, 1, tv_Raster);
    int type = -1;
    // An out value of -1 means no type yet: the current drawing's type is stored in it, and later
    // calls compare against it.
    EXPECT_TRUE(W.IsSameDrawingType(type));
    EXPECT_EQ(type, int(qzft_LEAD));
    EXPECT_TRUE(W.IsSameDrawingType(type));
    addDrawing(pdf, 1, tv_Vector);
    EXPECT_FALSE(W.IsSameDrawingType(type));
}

TEST_F(DrawingLoadTest, AssignViewerTypeByFileType)
{
    const QString file = touch(QStringLiteral("a.pdf"));
    addDrawing(file, 1, tv_Default);
    struct Case
    {
        TqzFileType Type;
        bool Acrobat, Enabled;
        TNXWViewerType Stored;
    };
    // A PDF gets tv_Acrobat only when Acrobat is both installed and enabled, otherwise
    // tv_RasterPDF; CAD is stored in the list while the viewer stays tv_Default.
    const Case cases[] = {
        {qzft_LEAD, false, false, tv_Raster},      {qzft_CAD, false, false, tv_CAD},
        {qzft_CAD2, false, false, tv_CAD},         {qzft_PDF, true, true, tv_Acrobat},
        {qzft_PDF, true, false, tv_RasterPDF},     {qzft_PDF, false, true, tv_RasterPDF},
        {qzft_Unknown, false, false, tv_Default},
    };
    for (const Case &c : cases) {
        Dialog.Acrobat = c.Acrobat;
        Dialog.EnableAcrobatOn = c.Enabled;
        W.LEADViewer->SetViewerType(tv_Default);
        W.AssignViewerType(c.Type);
        EXPECT_EQ(W.NXWDrawListOS1.ViewerType(), c.Stored) << int(c.Type);
        EXPECT_EQ(W.LEADViewer->ViewerType(), c.Stored == tv_CAD ? tv_Default : c.Stored) << int(c.Type);
    }
}

TEST_F(DrawingLoadTest, ResizedRasterIsARasterWithAMultiplier)
{
    const QString tif = touch(QStringLiteral("a.tif"));
    const QString pdf = touch(QStringLiteral("b.pdf"));
    addDrawing(tif, 1, tv_Raster);
    // Only a raster drawing whose multiplier is not 1 counts as resized; a vector drawing with 0.5
    // does not.
    W.NXWDrawListOS1.SetAcrobat_Multiplier(1.0);
    EXPECT_FALSE(W.IsResizedRaster());
    W.NXWDrawListOS1.SetAcrobat_Multiplier(0.5);
    EXPECT_TRUE(W.IsResizedRaster());
    addDrawing(pdf, 1, tv_Vector);
    W.NXWDrawListOS1.SetAcrobat_Multiplier(0.5);
    EXPECT_FALSE(W.IsResizedRaster());
}

TEST_F(DrawingLoadTest, ResetDrawingReadsThePageAgainByTheLastEngine)
{
    const QString file = touch(QStringLiteral("plan.pdf"));
    addDrawing(file, 1, tv_Vector);
    ASSERT_TRUE(W.LoadDrawing(file, 1));
    // Each last-used engine rereads the same file and page; the vector engine is given the stored
    // resolution of 200 and answers 0 (raster fallback), which still counts as success.
    const std::pair<TNXWOpenType, const char *> cases[] = {
        {fo_LEAD, "lead plan.pdf#1"}, {fo_Acrobat, "acrobat plan.pdf#1"}, {fo_Vector, "vector plan.pdf#1@200"}};
    for (const auto &[kind, call] : cases) {
        Dialog.Calls.clear();
        Dialog.Last = kind;
        Dialog.VectorAnswer = 0;
        bool result = false;
        W.LEADViewer->OnResetDrawing(result, nullptr);
        EXPECT_TRUE(result) << call;
        EXPECT_EQ(Dialog.Calls, QStringList{QString::fromLatin1(call)});
    }
    // With no last engine nothing is read, and result reads true afterwards.
    Dialog.Last = fo_None;
    Dialog.Calls.clear();
    bool result = true;
    W.LEADViewer->OnResetDrawing(result, nullptr);
    EXPECT_TRUE(result);
    EXPECT_TRUE(Dialog.Calls.isEmpty());
}

} // namespace
