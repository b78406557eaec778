// The open-drawing dialog as the takeoff window asks for it: the members that are not plain forwards (a raster
// recorded without being read, the image's options, the reference folders as a list, the busy dialog of a resize,
// the caption, help file and theme) and the chooser's modal result read through it.
#include "drawings/open_dialog.h"
#include "drawings/takeoff_open_dialog.h"
#include "fixtures/g4_tiff.h"
#include "fixtures/dxf_writer.h"
#include "platform/shellbrowser/shell_browser.h"
#include "platform/vcl/cursors.h"
#include "support/modal.h"
#include "ui/busy_dialog.h"
#include "viewers/vector_image.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

using tvxltest::WhenShown;

class TakeoffOpenDialogTest : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    TdlgShellOpenAdv Real;
    TTakeoffOpenDialog Dialog{Real};

    QString tiff(const char *Name, int Width, int Height)
    {
        const QString path = Dir.filePath(QString::fromLatin1(Name));
        tvxlfixtures::G4TiffSpec spec;
        spec.Width = Width;
        spec.Height = Height;
        spec.Dpi = 200;
        const bool written = tvxlfixtures::WriteG4Tiff(path, spec, [Width](int, int rows) {
            QImage band(Width, rows, QImage::Format_Grayscale8);
            band.fill(255);
            QPainter(&band).fillRect(10, 0, 20, rows, Qt::black);
            return band;
        });
        EXPECT_TRUE(written);
        return path;
    }
};

// A raster written out of the image (a rotated page saved as PNG) is that file's page from now on: the file is not
// read again, so a load of it finds the page already held.
TEST_F(TakeoffOpenDialogTest, ARasterRecordedAsAnotherFileIsNotReadAgain)
{
    const QString plan = tiff("plan.tif", 400, 300);
    ASSERT_TRUE(Dialog.LoadLead(plan, 1));
    const QString copy = Dir.filePath(u"never written.png"_qs);
    Dialog.SetLastOpen(fo_Vector);
    Dialog.SetLoadedRaster(copy, 1);
    EXPECT_EQ(Dialog.LastOpen(), fo_LEAD);
    EXPECT_EQ(Dialog.LoadedDrawing(), copy);
    EXPECT_EQ(Dialog.LoadedFileLEAD(), copy);
    EXPECT_EQ(Dialog.LoadedPageLEAD(), 1);
    // The file does not exist: only a page already held can answer True.
    EXPECT_TRUE(Dialog.LoadLead(copy, 1));
    EXPECT_FALSE(Dialog.Reloaded());
    EXPECT_EQ(Dialog.LeadImage()->BitmapWidth(), 400);
}

TEST_F(TakeoffOpenDialogTest, ImageOptionsAreTheDialogImagesOwn)
{
    for (const bool on : {true, false}) {
        Dialog.SetDoNotParse(on);
        EXPECT_EQ(Real.LeadImage()->DoNotParse(), on);
        EXPECT_EQ(Dialog.DoNotParse(), on);
        Dialog.SetUsePDFEngine(on);
        EXPECT_EQ(Real.LeadImage()->UsePDFEngine(), on);
        EXPECT_EQ(Dialog.UsePDFEngine(), on);
    }
}

TEST_F(TakeoffOpenDialogTest, ReferenceFoldersAreEmptyWithoutACADDrawingAndTheDrawingsOtherwise)
{
    Dialog.SetXRefSearchPath(u"/refs/a\n/refs/b"_qs);
    EXPECT_TRUE(Dialog.XRefSearchPath().isEmpty());

    tvxlfixtures::TDxfWriter dxf(1, true);
    dxf.Layer(u"WALLS"_qs, 1);
    dxf.Line(u"WALLS"_qs, 0, 0, 100, 50);
    const QString file = Dir.filePath(u"plan.dxf"_qs);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dxf.Finish());
    f.close();
    ASSERT_TRUE(Dialog.LoadCAD(file, 0, false));
    ASSERT_NE(Real.XRefSearchPath(), nullptr);
    EXPECT_EQ(Dialog.XRefSearchPath(), *Real.XRefSearchPath());
    EXPECT_NE(Dialog.CADGraphic(), nullptr);
}

// What the busy dialog of a resize shows: its caption and Cancel as it comes up, then its status line and gauge at
// every step. Cancel can be pressed the moment it is shown, before the resampling starts.
class BusyWatch : public QObject
{
public:
    bool PressCancel = false;
    QString Caption, Status;
    bool CancelShown = false, ProgressShown = false;
    QList<int> Steps;

    BusyWatch() { qApp->installEventFilter(this); }
    ~BusyWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *busy = qobject_cast<TdlgAdvBusy *>(watched);
        if (busy && event->type() == QEvent::Show) {
            Caption = busy->windowTitle();
            CancelShown = busy->CancelVisible();
            ProgressShown = busy->ProgressVisible();
            connect(busy->Gauge1, &QProgressBar::valueChanged, this, [this, busy](int value) {
                Steps << value;
                Status = busy->StatusMessage();
            });
            if (PressCancel && CancelShown)
                busy->btnCancelClick();
        }
        return false;
    }
};

// Asked to show it, a sheet too wide to keep is reduced in the busy dialog, whose gauge follows the resampling.
TEST_F(TakeoffOpenDialogTest, ResizeRunsInTheBusyDialogWithItsStatusAndProgress)
{
    Real.SetINISection(u"Open Dialog"_qs);
    EXPECT_EQ(Real.BusyDialog1().GetINISection(), u"Open Dialog - Busy Dialog"_qs);
    const QString sheet = tiff("sheet.tif", 50000, 400);
    ASSERT_TRUE(Dialog.LoadLead(sheet, 1));
    BusyWatch watch;
    double multiplier = -1;
    Dialog.ResizeTIF(multiplier, true);
    EXPECT_DOUBLE_EQ(multiplier, 0.9);
    EXPECT_FALSE(Real.ResizeCancelled);
    EXPECT_EQ(Dialog.LeadImage()->BitmapWidth(), 45000);
    EXPECT_EQ(Dialog.LeadImage()->BitmapXRes(), 180);
    EXPECT_EQ(watch.Caption, u"Resizing Image"_qs);
    EXPECT_TRUE(watch.ProgressShown);
    EXPECT_FALSE(watch.CancelShown); // Cancel only when it is offered
    EXPECT_EQ(watch.Status, u"Resizing image from 50000 X 400\n to 45000 X 360."_qs);
    ASSERT_GE(watch.Steps.size(), 2);
    EXPECT_EQ(watch.Steps.back(), 100);
    EXPECT_TRUE(std::is_sorted(watch.Steps.begin(), watch.Steps.end()));
    // Without it, nothing is shown.
    ASSERT_TRUE(Dialog.LoadLead(tiff("other.tif", 50000, 20), 1));
    BusyWatch quiet;
    multiplier = -1;
    Dialog.ResizeTIF(multiplier, false);
    EXPECT_EQ(Dialog.LeadImage()->BitmapWidth(), 45000);
    EXPECT_TRUE(quiet.Caption.isEmpty());
}

// Cancel, when offered, stops the resampling: the raster keeps its size and resolution and the factor is 1.
TEST_F(TakeoffOpenDialogTest, ACancelledResizeLeavesTheRasterAsItWas)
{
    const QString sheet = tiff("sheet.tif", 50000, 400);
    ASSERT_TRUE(Dialog.LoadLead(sheet, 1));
    Real.ShowResizeCancel = true;
    BusyWatch watch;
    watch.PressCancel = true;
    double multiplier = -1;
    Dialog.ResizeTIF(multiplier, true);
    EXPECT_TRUE(watch.CancelShown);
    EXPECT_TRUE(Real.ResizeCancelled);
    EXPECT_DOUBLE_EQ(multiplier, 1);
    EXPECT_EQ(Dialog.LeadImage()->BitmapWidth(), 50000);
    EXPECT_EQ(Dialog.LeadImage()->BitmapXRes(), 200);
    // Asked again, it is reduced.
    watch.PressCancel = false;
    multiplier = -1;
    Dialog.ResizeTIF(multiplier, true);
    EXPECT_FALSE(Real.ResizeCancelled);
    EXPECT_DOUBLE_EQ(multiplier, 0.9);
    EXPECT_EQ(Dialog.LeadImage()->BitmapWidth(), 45000);
}

TEST_F(TakeoffOpenDialogTest, CaptionHelpFileAndThemeReachTheDialog)
{
    Dialog.SetCaption(u"Locate Drawing: plan.tif, Page 2"_qs);
    EXPECT_EQ(Real.windowTitle(), u"Locate Drawing: plan.tif, Page 2"_qs);
    EXPECT_EQ(Dialog.Caption(), u"Locate Drawing: plan.tif, Page 2"_qs);
    Dialog.SetHelpFile(u"/help/tallyvane.chm"_qs);
    EXPECT_EQ(Real.HelpFile, u"/help/tallyvane.chm"_qs);
    Dialog.SetTheme(int(tsOffice2019White));
    EXPECT_EQ(Real.Theme(), tsOffice2019White);
}

// The chooser's answer and choice as the window reads them after showing it.
TEST_F(TakeoffOpenDialogTest, ShowModalAnswersHowTheChooserClosedAndWhatWasChosen)
{
    const QString plan = tiff("plan.tif", 400, 300);
    Dialog.SetInitialPath(Dir.path());
    Dialog.SetSingleFileMode(true);
    Dialog.SetPreviewEnabled(true);
    WhenShown<TdlgShellOpenAdv>([](TdlgShellOpenAdv *d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); });
    EXPECT_EQ(Dialog.ShowModal(), mrCancel);

    WhenShown<TdlgShellOpenAdv>([&plan](TdlgShellOpenAdv *d) {
        QElapsedTimer t;
        t.start();
        QFileSystemModel *model = d->JamShellList1->Model();
        QModelIndex index;
        while (!(index = model->index(plan)).isValid() && t.elapsed() < 10000)
            QTest::qWait(5);
        QAbstractItemView *view = d->JamShellList1->View();
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        while ((d->PreviewPending() || !d->btnOK->isEnabled()) && t.elapsed() < 10000)
            QTest::qWait(5);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    ASSERT_EQ(Dialog.ShowModal(), mrOk);
    EXPECT_EQ(Dialog.FileName(), plan);
    EXPECT_EQ(Dialog.Page(), 1);
    EXPECT_EQ(Dialog.PageCount(), 1);
    EXPECT_FALSE(Dialog.LoadAllFiles());
    EXPECT_FALSE(Dialog.LoadAllPages());
    // The preview read the page: the window's load of it finds it held.
    EXPECT_EQ(Dialog.LoadedFileLEAD(), plan);
}

} // namespace
