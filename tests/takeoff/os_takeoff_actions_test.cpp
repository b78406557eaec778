// The takeoff window's actions on the sample plan (200 dpi, 1/4" = 1'-0", so 50 sheet pixels to the foot), driven
// offscreen as the estimator drives them: aligning the sheet by two points, turning it, saving the turned page,
// the size warning of a nearly full cell, printing the chosen cells and the drawing and memory reports.
#include "support/help_pages.h"
#include "support/modal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTableWidget>
#include <QUrl>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "core/cell_list.h"
#include "core/drawing_list.h"
#include "core/point_list.h"
#include "fake_open_dialog.h"
#include "fixtures/sample_plan.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/cursors.h"
#include "platform/sysinfo/memory_status.h"
#include "takeoff/os_takeoff_multi.h"
#include "ui/annotate_dialog.h"
#include "ui/message_dialog.h"
#include "ui/style_example.h"
#include "ui/style_palette.h"
#include "platform/uipack/controls.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

namespace {

constexpr int kDpi = 200;
constexpr double kPixelsPerFoot = tvxlfixtures::kInchesPerFoot * kDpi;

struct Shown
{
    QString Caption, Text;
};

// The window with its messages answered and recorded (the drawing, the pointer and the file dialog stay real).
class ActionsWindow : public TfrmAdvOSTakeoffMulti
{
public:
    std::vector<Shown> Messages;
    int Answer = mrOk;
    // Set, a message is recorded and then shown in the window's own message dialog for the test to answer.
    bool ShowBoxes = false;

    // "Edit Selected Object" on point Vertex of the current cell: the figure round it in the editor, the action
    // taEditObject, the action before it kept for the end of the edit.
    void StartObjectEdit(int Vertex)
    {
        NXWDrawListOS1.SelectedPoint = Vertex;
        actToEditExecute();
    }
    TNXWEditObject &Editor() { return fEditObject; }

protected:
    int MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                   int HelpContext) override
    {
        Messages.push_back({Caption, Text});
        if (ShowBoxes)
            return TfrmAdvOSTakeoffMulti::MessageDlg(Caption, Text, Type, Buttons, HelpContext);
        return Answer;
    }
    int WideMessageDlg(const QString &Caption, const QString &Text, TMsgDlgType, TMsgDlgButtons, int) override
    {
        Messages.push_back({Caption, Text});
        return mrOk;
    }
};

// The open dialog after a PNG copy: the copy is the drawing it has loaded, as the real dialog's record says.
class OpenDialog : public tvxltest::FakeOpenDialog
{
public:
    void SetLoadedRaster(const QString &FileName, int Page) override
    {
        FakeOpenDialog::SetLoadedRaster(FileName, Page);
        Loaded = FileName;
    }
};

void whenShown(std::function<void(ActionsWindow *)> action)
{
    tvxltest::WhenShown<TfrmAdvOSTakeoffMulti>(
        [action](TfrmAdvOSTakeoffMulti *w) { action(static_cast<ActionsWindow *>(w)); });
}

class WindowActions : public ::testing::Test
{
protected:
    static inline QTemporaryDir *Dir = nullptr;
    static inline QString Plan;
    QTemporaryDir Work;
    QString Tiff;
    TNXWDrawingListOS Drawings;
    ActionsWindow W;
    OpenDialog Dialog;
    QPointF Origin;

    static void SetUpTestSuite()
    {
        Dir = new QTemporaryDir;
        Plan = Dir->filePath(QStringLiteral("plan.tif"));
        ASSERT_TRUE(tvxlfixtures::WritePlanG4Tiff(Plan, 36, 24, kDpi));
    }
    static void TearDownTestSuite()
    {
        delete Dir;
        Dir = nullptr;
    }

    void SetUp() override
    {
        // A copy per test: saving writes beside it.
        Tiff = Work.filePath(QStringLiteral("plan.tif"));
        ASSERT_TRUE(QFile::copy(Plan, Tiff));
        Origin = tvxlfixtures::BuildingOrigin({36, 24, kDpi, tvxlfixtures::PlanStyle::Bilevel});
        TNXWVectorImage &image = Dialog.Image;
        ASSERT_TRUE(image.LoadFile(Tiff, 1));
        image.SetFullFileName(Tiff);
        image.UpdateFileInfo(Tiff, 1, image.InfoTotalPages());
        image.UpdateDrawingBitmap();
        Dialog.Loaded = Tiff;
        Dialog.LoadedPageNo = 1;
        Drawings.AddDrawingEntry(Tiff, 1, kDpi, kDpi, 36 * kDpi, 24 * kDpi, -1);
        TNXWAdvDrawListN &dl = W.NXWDrawListOS1;
        dl.SetDrawingList(&Drawings);
        dl.SetUnits(1);
        dl.SetFactor(48);
        dl.SetScale(QStringLiteral("1/4\""));
        dl.ChangeSRC(QStringLiteral("Sheet1!$C$3"));
        dl.ApplySettings();
        W.SetOpenDialog(&Dialog);
        TNXWAdvVectorViewer *v = W.LEADViewer;
        v->SetLEADImage(&image);
        v->SetViewerType(tv_Raster);
        v->SetDrawingLoaded(true);
        v->SetFullFileName(Tiff);
        W.resize(3600, 2600);
    }
    void TearDown() override
    {
        W.LEADViewer->SetLEADImage(nullptr);
        W.SetOpenDialog(nullptr);
    }

    // The sheet's pixels one to one, the building in the middle.
    void fullSizeView(ActionsWindow *w)
    {
        w->LEADViewer->RestoreToFullSize();
        w->LEADViewer->ZoomCenter(Origin.x() + 32 * kPixelsPerFoot, Origin.y() + 20 * kPixelsPerFoot, 100);
        QCoreApplication::processEvents();
    }
    QPoint corner(ActionsWindow *w, double Xft, double Yft) const
    {
        return w->LEADViewer->PointDrawingToScreen(
            {Origin.x() + Xft * kPixelsPerFoot, Origin.y() + Yft * kPixelsPerFoot});
    }
    void clickFeet(ActionsWindow *w, double Xft, double Yft)
    {
        QWidget *box = w->LEADViewer->PaintBox();
        const QPoint p = corner(w, Xft, Yft);
        QTest::mouseMove(box, p);
        QTest::mousePress(box, Qt::LeftButton, {}, p);
        QTest::mouseRelease(box, Qt::LeftButton, {}, p);
    }
    int openDrawing() { return W.StartFunction(QStringLiteral("Digitizer Control (Open Drawing)"), taNone); }
    // Two style groups, Default and Walls, of one style each, in the style set and the palette. Fields: colour,
    // point style, line style, width, fill, number, 4, marker text.
    void loadStyleSets()
    {
        W.NXWStyleSet1->StyleFile = Work.filePath(QStringLiteral("StyleSets.ini"));
        QFile file(W.NXWStyleSet1->StyleFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Default]=0\r\n  Default=0,0,0,1,2,1,4,\r\n[Walls]=2\r\n  Partition=65280,3,1,4,5,3,4,\r\n");
        file.close();
        W.NXWStyleSet1->LoadStyleSets();
        W.NXWStyleSet1->CreatePalette(W.StylePalette);
    }
};

// --- deskew and rotation --------------------------------------------------------------------------------------------

// Two points 40 ft apart, the second 2 ft lower on the sheet: the line falls by atan(2 / 40) = 2.862 degrees, and
// the sheet is turned back by that much (positive: counter-clockwise), whichever point is taken first.
TEST_F(WindowActions, DeskewTurnsTheSheetByTheLineWhicheverEndComesFirst)
{
    struct Case
    {
        const char *Name;
        QPointF First, Second;
        int Rotation;
    };
    const Case cases[] = {
        {"same height", {10, 10}, {50, 10}, 0},
        {"left to right", {10, 10}, {50, 12}, 286},
        {"right to left", {50, 12}, {10, 10}, 286},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        W.LEADViewer->SetRotation(0);
        W.NXWDrawListOS1.SetRotation(0);
        W.Messages.clear();
        int afterRotate = 0;
        W.OnAfterRotate = [&afterRotate](void *) { ++afterRotate; };
        whenShown([this, c](ActionsWindow *w) {
            fullSizeView(w);
            w->mnuDrawingDeskew->trigger();
            EXPECT_EQ(w->TabletAction(), taDeskew);
            clickFeet(w, c.First.x(), c.First.y());
            clickFeet(w, c.Second.x(), c.Second.y());
            // The second point ends the input once pending events ran; the page is turned then.
            QCoreApplication::sendPostedEvents(w, WM_EndInput);
            EXPECT_EQ(w->TabletAction(), taNone);
            // "&Close (OK)" clicked (the turn's progress window may still hold the keyboard).
            w->actClose->trigger();
        });
        EXPECT_EQ(openDrawing(), mrOk);
        ASSERT_FALSE(W.Messages.empty());
        EXPECT_EQ(W.Messages[0].Caption, QStringLiteral("Align Drawing"));
        EXPECT_EQ(W.LEADViewer->Rotation(), c.Rotation);
        EXPECT_EQ(W.NXWDrawListOS1.Rotation(), c.Rotation);
        EXPECT_EQ(afterRotate, c.Rotation != 0 ? 1 : 0);
        // The alignment points went into no workbook cell, and no cell of theirs is left.
        TNXWCustomCellList *cells = W.NXWDrawListOS1.DrawingList()->celllist();
        for (int i = 0; i < cells->Count(); ++i) {
            cells->SetCellIndex(i);
            if (cells->CellRef() != QStringLiteral("**")) {
                EXPECT_EQ(cells->pointlist()->Count(), 0) << cells->CellRef().toStdString();
            }
        }
    }
}

TEST_F(WindowActions, DeskewCancelledAtItsQuestionTakesNoPoints)
{
    W.Answer = mrCancel;
    whenShown([this](ActionsWindow *w) {
        fullSizeView(w);
        w->actDeskew->trigger();
        EXPECT_EQ(w->TabletAction(), taNone);
        EXPECT_EQ(w->MouseAction(), osm_None);
        QTest::keyClick(w, Qt::Key_F4, Qt::ControlModifier);
    });
    EXPECT_EQ(openDrawing(), mrOk);
    EXPECT_EQ(W.LEADViewer->Rotation(), 0);
}

TEST_F(WindowActions, ASecondClockwise90DuringARotationIsIgnored)
{
    int afterRotate = 0;
    W.OnAfterRotate = [&afterRotate](void *) { ++afterRotate; };
    whenShown([this](ActionsWindow *w) {
        fullSizeView(w);
        // The estimator clicks "Clockwise 90" twice; the second click arrives while the first turn shows its
        // prompt.
        QMetaObject::invokeMethod(w->actRotCW90, &QAction::trigger, Qt::QueuedConnection);
        w->actRotCW90->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(w->LEADViewer->Rotation(), -9000);
        // Once the turn is over the action works again.
        w->actRotCW90->trigger();
        EXPECT_EQ(w->LEADViewer->Rotation(), -18000);
        QTest::keyClick(w, Qt::Key_F4, Qt::ControlModifier);
    });
    EXPECT_EQ(openDrawing(), mrOk);
    EXPECT_EQ(afterRotate, 2);
    EXPECT_EQ(W.NXWDrawListOS1.Rotation(), -18000);
    // A quarter turn lays the 36 x 24 in sheet on its side; the half turn brings it back.
    EXPECT_EQ(W.NXWDrawListOS1.SizeX(), 36 * kDpi);
    EXPECT_EQ(W.NXWDrawListOS1.SizeY(), 24 * kDpi);
}

TEST_F(WindowActions, RotationDialogTurnsByItsAngleOnOkOnly)
{
    W.SetTheme(tsOffice2007Obsidian);
    for (int answer : {mrCancel, mrOk}) {
        W.LEADViewer->SetRotation(0);
        TDrawingDialogSettings given;
        W.OnRotateDialog = [answer, &given](const TDrawingDialogSettings &Settings, int &Rotation) {
            given = Settings;
            Rotation = 9000;
            return answer;
        };
        whenShown([this](ActionsWindow *w) {
            fullSizeView(w);
            w->actRotOther->trigger();
            w->actClose->trigger();
        });
        EXPECT_EQ(openDrawing(), mrOk);
        EXPECT_EQ(W.LEADViewer->Rotation(), answer == mrOk ? 9000 : 0);
        EXPECT_EQ(W.NXWDrawListOS1.SizeX(), answer == mrOk ? 24 * kDpi : 36 * kDpi);
        // The "Rotation" dialog opens its own help topic in the window's theme.
        EXPECT_EQ(given.HelpContext, 5660);
        EXPECT_EQ(given.Theme, tsOffice2007Obsidian);
    }
}

// --- saving the turned page --------------------------------------------------------------------------------------

TEST_F(WindowActions, SaveBeforeSaveAsAsksForANameThenSaveWritesThere)
{
    QString proposed, written;
    whenShown([&, this](ActionsWindow *w) {
        fullSizeView(w);
        w->actRotCCW90->trigger();
        // Ctrl+S on a page never saved: the file dialog opens instead of overwriting the sheet.
        tvxltest::WhenShown<QFileDialog>([&](QFileDialog *d) {
            proposed = QFileInfo(d->selectedFiles().value(0)).fileName();
            written = Work.filePath(QStringLiteral("turned.png"));
            d->selectFile(written);
            QMetaObject::invokeMethod(d, "accept");
        });
        QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(w->FileSaved());
        Q_EMIT w->mnuFile->aboutToShow();
        EXPECT_TRUE(w->actFileSave->isEnabled());
        // The saved copy is the drawing now; turning it again and saving writes there without asking.
        EXPECT_EQ(QImageReader(written).size(), QSize(24 * kDpi, 36 * kDpi));
        w->actRotCCW90->trigger();
        w->mnuFile->popup(w->mapToGlobal(QPoint(0, 0)));
        w->actFileSave->trigger();
        w->mnuFile->close();
        EXPECT_EQ(QImageReader(written).size(), QSize(36 * kDpi, 24 * kDpi));
        EXPECT_EQ(w->LEADViewer->Rotation(), 0);
        w->actClose->trigger();
    });
    EXPECT_EQ(openDrawing(), mrOk);
    EXPECT_EQ(proposed, QStringLiteral("plan.png"));
    EXPECT_TRUE(QFileInfo::exists(written));
    EXPECT_EQ(Dialog.LeadFile, written);
    // The sheet itself was never written.
    QFile original(Tiff), source(Plan);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), source.readAll());
}

TEST_F(WindowActions, SaveAsCancelledChangesNothing)
{
    whenShown([this](ActionsWindow *w) {
        fullSizeView(w);
        w->actRotCCW90->trigger();
        Q_EMIT w->mnuFile->aboutToShow();
        EXPECT_TRUE(w->actFileSaveAs->isEnabled());
        EXPECT_FALSE(w->actFileSave->isEnabled()) << "Save waits for a Save As";
        tvxltest::WhenShown<QFileDialog>([](QFileDialog *d) { d->reject(); });
        w->actFileSaveAs->trigger();
        EXPECT_FALSE(w->FileSaved());
        EXPECT_FALSE(w->HaveSaved());
        EXPECT_EQ(w->LEADViewer->Rotation(), 9000);
        Q_EMIT w->mnuFile->aboutToShow();
        EXPECT_FALSE(w->actFileSave->isEnabled());
        w->actCancel->trigger();
    });
    EXPECT_EQ(openDrawing(), mrCancel);
}

// --- the size of a cell's stored text ------------------------------------------------------------------------------

// A count cell whose stored text is exactly Length characters long (its points and one comment line as padding).
void fillCellText(TNXWAdvDrawListN &dl, int Length)
{
    TNXWPointList *pl = dl.CurrentList();
    pl->Clear();
    dl.AddPoint(100, 100, daPoint);
    const QString head = QString::number(int(daAnnotateLine)) + QStringLiteral(",0,0,");
    const int rest = Length - static_cast<int>(dl.compressDrawing().size()) - 4 - static_cast<int>(head.size());
    pl->Add(head + QString(rest, QLatin1Char('x')));
    ASSERT_EQ(dl.compressDrawing().size(), Length);
}

TEST_F(WindowActions, SizeWarningByTheLengthOfTheStoredText)
{
    struct Case
    {
        int Length;
        const char *Shown; // the per cent shown, or nothing
        const char *Advice;
    };
    const Case cases[] = {
        {24575, nullptr, nullptr},       // 74.999 %
        {24576, "75.0", "Suggest"},      // 75.0015 %
        {29490, "90.0", "Suggest"},      // 89.999 %
        {29491, "90.0", "Strongly suggest"},
        {32767, "100.0", "Strongly suggest"},
    };
    TNXWAdvDrawListN &dl = W.NXWDrawListOS1;
    dl.DrawingList()->celllist()->SetTabletAction(taCount);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Length);
        fillCellText(dl, c.Length);
        W.Messages.clear();
        W.CheckTakeoffSize();
        if (!c.Shown) {
            EXPECT_TRUE(W.Messages.empty());
            continue;
        }
        ASSERT_EQ(W.Messages.size(), 1u);
        EXPECT_EQ(W.Messages[0].Caption, QStringLiteral("Takeoff Size"));
        EXPECT_EQ(W.Messages[0].Text, QStringLiteral("Takeoff size is at ") + QLatin1String(c.Shown) +
                                          QStringLiteral("%of Maximum. \n\n") + QLatin1String(c.Advice) +
                                          QStringLiteral(" using an additional cell for more takeoffs."));
    }
}

TEST_F(WindowActions, SizeWarningWritesThePerCentInTheUsersNumberFormat)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const tvxl::ScopeExit restore([before] { QLocale::setDefault(before); });
    fillCellText(W.NXWDrawListOS1, 24576);
    W.CheckTakeoffSize();
    ASSERT_EQ(W.Messages.size(), 1u);
    EXPECT_TRUE(W.Messages[0].Text.startsWith(QStringLiteral("Takeoff size is at 75,0%of Maximum. ")));
}

// A count a few points short of 32,760 units, the workbook's "//Drawing Data//" line included: each click answers
// the warning, OK ends the count with 1, and the text comes back whole when the workbook hands it in again.
TEST_F(WindowActions, ACountClickedUpTo32760UnitsEndsWithOkAndComesBackWhole)
{
    TNXWAdvDrawListN &dl = W.NXWDrawListOS1;
    dl.DrawingList()->celllist()->SetTabletAction(taCount);
    const int header = static_cast<int>(QStringLiteral("//Drawing Data//\r\n").size());
    const auto count = [this](int Points) {
        whenShown([this, Points](ActionsWindow *w) {
            fullSizeView(w);
            w->Messages.clear();
            for (int i = 0; i < Points; ++i)
                clickFeet(w, 5 + i, 5);
            QTest::keyClick(w, Qt::Key_F4, Qt::ControlModifier);
        });
        return W.StartFunction(QStringLiteral("Count"), taCount);
    };
    // The padding is set so that the clicks end exactly at the limit: what they add is measured by a first count
    // and, should the cell's own fields have changed their width meanwhile, by the next.
    const int points = 4;
    const int target = 32760 - header;
    int start = 20000;
    int reached = 0;
    for (int run = 0; run < 3 && reached != target; ++run) {
        fillCellText(dl, start);
        ASSERT_EQ(count(points), mrOk);
        reached = static_cast<int>(dl.compressDrawing().size());
        start += target - reached;
    }
    const QString stored = dl.compressDrawing();
    EXPECT_EQ(stored.size() + header, 32760);
    ASSERT_GE(W.Messages.size(), size_t(points));
    for (const Shown &m : W.Messages) {
        EXPECT_EQ(m.Caption, QStringLiteral("Takeoff Size"));
        EXPECT_TRUE(m.Text.contains(QStringLiteral("Strongly suggest"))) << m.Text.toStdString();
    }
    dl.Append(stored, dl.SRC());
    EXPECT_EQ(dl.compressDrawing(), stored);
    EXPECT_EQ(dl.CurrentList()->Count(), 2 + points);
}

// A count cell a few points short of the warning: each click past 75 % answers the warning, and the count ends
// with OK and all its points.
TEST_F(WindowActions, CountPointsPastThreeQuartersWarnAtEachPoint)
{
    TNXWAdvDrawListN &dl = W.NXWDrawListOS1;
    dl.DrawingList()->celllist()->SetTabletAction(taCount);
    fillCellText(dl, 24560);
    whenShown([this](ActionsWindow *w) {
        fullSizeView(w);
        w->Messages.clear();
        for (int i = 0; i < 4; ++i)
            clickFeet(w, 5 + i, 5);
        QTest::keyClick(w, Qt::Key_F4, Qt::ControlModifier);
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Count"), taCount), mrOk);
    EXPECT_EQ(dl.CurrentList()->Count(), 2 + 4);
    ASSERT_GE(W.Messages.size(), 3u);
    for (const Shown &m : W.Messages)
        EXPECT_EQ(m.Caption, QStringLiteral("Takeoff Size"));
}

// --- closing, cancelling, closing the figure, comments ---------------------------------------------------------------

TEST_F(WindowActions, CloseKeepsAndCancelDropsAVertexMovedInAnEdit)
{
    for (bool close : {true, false}) {
        SCOPED_TRACE(close ? "Close" : "Cancel");
        TNXWAdvDrawListN &dl = W.NXWDrawListOS1;
        dl.ChangeSRC(close ? QStringLiteral("Sheet1!$E$1") : QStringLiteral("Sheet1!$E$2"));
        dl.ApplySettings();
        QString before, edited;
        whenShown([&, this, close](ActionsWindow *w) {
            fullSizeView(w);
            clickFeet(w, 0, 0);
            clickFeet(w, 64, 0);
            clickFeet(w, 64, 40);
            clickFeet(w, 0, 40);
            QTest::keyClick(w, Qt::Key_Return);
            before = w->NXWDrawListOS1.compressDrawing();
            // The corner (64, 40) dragged 4 ft to the right.
            w->StartObjectEdit(2);
            w->Editor().SetSelectedPoint(2);
            w->Editor().UpdateSelectedPoint(w->ScreenToDrawing(corner(w, 68, 40).x(), corner(w, 68, 40).y()));
            (close ? w->actClose : w->actCancel)->trigger();
        });
        EXPECT_EQ(W.StartFunction(QStringLiteral("Area"), taArea), close ? mrOk : mrCancel);
        EXPECT_FALSE(dl.EditObject());
        EXPECT_EQ(W.TabletAction(), taNone);
        edited = dl.compressDrawing();
        if (close) {
            EXPECT_NE(edited, before);
            // A trapezium now: 64 ft along the top, 68 ft along the bottom.
            EXPECT_DOUBLE_EQ(dl.digArea, (64 + 68) / 2.0 * 40);
        } else {
            EXPECT_EQ(edited, before) << "the cell byte for byte";
        }
    }
}

TEST_F(WindowActions, EnterBetweenTheArcsPointsWaitsForTheArc)
{
    W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$E$3"));
    W.NXWDrawListOS1.ApplySettings();
    whenShown([this](ActionsWindow *w) {
        fullSizeView(w);
        clickFeet(w, 0, 0);
        clickFeet(w, 30, 0);
        QTest::keyClick(w, Qt::Key_A, Qt::AltModifier);
        clickFeet(w, 40, 10); // the arc's middle point
        const int count = w->NXWDrawListOS1.CurrentList()->Count();
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_EQ(w->NXWDrawListOS1.CurrentList()->Count(), count) << "nothing closed";
        EXPECT_FALSE(w->GetFirstPoint());
        clickFeet(w, 30, 20); // the arc's end
        clickFeet(w, 0, 20);
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_TRUE(w->GetFirstPoint()) << "closed once the arc was complete";
        w->actClose->trigger();
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Area"), taArea), mrOk);
    EXPECT_GT(W.NXWDrawListOS1.digArea, 30 * 20);
}

TEST_F(WindowActions, CommentIsPlacedAtTheNextClickThenTheTakeoffGoesOn)
{
    W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$E$4"));
    W.NXWDrawListOS1.ApplySettings();
    whenShown([this](ActionsWindow *w) {
        fullSizeView(w);
        clickFeet(w, 10, 10);
        tvxltest::WhenShown<TdlgAdvAnnotate>([](TdlgAdvAnnotate *d) {
            EXPECT_TRUE(d->TakeoffCell());
            d->memAnnotate->setPlainText(QStringLiteral("Check door swing"));
            QTest::mouseClick(d->btnOK, Qt::LeftButton);
        });
        QTest::keyClick(w, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(w->TabletAction(), taAnnotate);
        EXPECT_TRUE(w->actAnnotate->isChecked());
        EXPECT_TRUE(w->NXWDrawListOS1.DrawAnnotateCursor);
        clickFeet(w, 20, 10);
        EXPECT_EQ(w->TabletAction(), taCount);
        EXPECT_FALSE(w->actAnnotate->isChecked());
        EXPECT_FALSE(w->NXWDrawListOS1.DrawAnnotateCursor);
        clickFeet(w, 30, 10);
        w->actClose->trigger();
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Count"), taCount), mrOk);
    QStringList actions;
    const TNXWPointList *pl = W.NXWDrawListOS1.CurrentList();
    for (int i = 0; i < pl->Count(); ++i)
        actions << pl->Strings(i).section(QLatin1Char(','), 0, 0);
    const auto code = [](TDrawAction a) { return QString::number(int(a)); };
    EXPECT_EQ(actions, QStringList({code(daPoint), code(daAnnotateStart), code(daAnnotateFont), code(daAnnotateLine),
                                    code(daAnnotateEnd), code(daPoint)}));
    EXPECT_TRUE(pl->Strings(3).endsWith(QStringLiteral("Check door swing")));
}

// The engine's refusal to take a comment away point by point is told in the window's message dialog, and the
// comment stays.
TEST_F(WindowActions, DeleteLastOnACommentIsRefusedInTheWindowsMessageDialog)
{
    W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$E$5"));
    W.NXWDrawListOS1.ApplySettings();
    QStringList shown;
    QString before, after;
    whenShown([&, this](ActionsWindow *w) {
        fullSizeView(w);
        clickFeet(w, 10, 10);
        tvxltest::WhenShown<TdlgAdvAnnotate>([](TdlgAdvAnnotate *d) {
            d->memAnnotate->setPlainText(QStringLiteral("Check door swing"));
            QTest::mouseClick(d->btnOK, Qt::LeftButton);
        });
        QTest::keyClick(w, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier);
        clickFeet(w, 20, 10);
        before = w->NXWDrawListOS1.compressDrawing();
        w->ShowBoxes = true;
        tvxltest::WhenShown<TdlgAdvMessage>([&shown](TdlgAdvMessage *m) {
            shown << m->windowTitle() + QLatin1Char('|') + m->Message();
            QTest::mouseClick(m->btnOK, Qt::LeftButton);
        });
        // Edit > Delete Last Point.
        w->actDeleteLast->trigger();
        after = w->NXWDrawListOS1.compressDrawing();
        w->actClose->trigger();
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Count"), taCount), mrOk);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Annotation|You can not delete an annotation or highlight using delete "
                                                "last point. Select the annotation or highlight and use Delete "
                                                "Object.")});
    EXPECT_FALSE(before.isEmpty());
    EXPECT_EQ(after, before) << "the comment stays";
}

// --- named styles ---------------------------------------------------------------------------------------------------

TEST_F(WindowActions, AStyleClickedOnThePaletteIsTheTakeoffsStyle)
{
    loadStyleSets();
    // The last style of the set differs from the default one that a new cell starts with.
    const int last = W.NXWStyleSet1->MaxIndex();
    W.NXWStyleSet1->SetStyleIndex(last);
    const TNXWStyleInfo style = W.NXWStyleSet1->CurrentStyle();
    W.NXWStyleSet1->SetStyleIndex(W.NXWStyleSet1->DefaultStyleIndex());
    W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$E$5"));
    W.NXWDrawListOS1.ApplySettings();
    ASSERT_NE(W.NXWDrawListOS1.Style(), last);
    ASSERT_NE(W.NXWDrawListOS1.LineColor(), style.LineColor) << "a style that shows the change";
    whenShown([this, last](ActionsWindow *w) {
        fullSizeView(w);
        Q_EMIT w->StylePalette->OnStyleSelect(last);
        w->actClose->trigger();
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Count"), taCount), mrOk);
    const TNXWAdvDrawListN &dl = W.NXWDrawListOS1;
    EXPECT_EQ(dl.Style(), last);
    EXPECT_EQ(dl.LineColor(), style.LineColor);
    EXPECT_EQ(dl.LineWidth(), style.LineWidth);
    EXPECT_EQ(dl.PointStyle(), style.PointStyle);
    EXPECT_EQ(dl.FillStyle(), style.FillStyle);
    EXPECT_EQ(W.StylePalette->SelectedStyle(), last);
    EXPECT_EQ(W.Rubberband().LineColor(), style.LineColor) << "the band in the takeoff's colour";
}

// In help mode opening a palette group or clicking the style example asks for a topic, and help mode ends.
TEST_F(WindowActions, HelpModeOnThePalettesGroupsAndTheStyleExampleShowsTheirTopics)
{
    loadStyleSets();
    QTableWidget *grid = W.StylePalette->Grid();
    int walls = -1;
    for (int r = 1; r < grid->rowCount() && walls < 0; ++r)
        if (grid->item(r, TNXWADVStylePalette::colKind) &&
            grid->item(r, TNXWADVStylePalette::colKind)->text() == QLatin1String("G"))
            walls = r;
    ASSERT_GT(walls, 0);

    W.HelpContext = 3500;
    tvxltest::THelpPages help({QStringLiteral("3500.html"), QStringLiteral("3690.html")});
    W.HelpFile = help.Path();
    const std::vector<QString> &opened = help.Opened;
    const tvxl::ScopeExit restore([] { SetScreenCursor(crDefault); });
    // Outside help mode a group opens without a question.
    Q_EMIT grid->cellClicked(walls, 0);
    EXPECT_TRUE(opened.empty());
    Q_EMIT grid->cellClicked(0, 0);

    W.SetHelpMode(true);
    Q_EMIT grid->cellClicked(walls, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.back(), QStringLiteral("3500.html"));
    EXPECT_FALSE(W.HelpMode());

    W.NXWStyleExample1->show();
    W.SetHelpMode(true);
    QTest::mouseClick(W.NXWStyleExample1, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.back(), QStringLiteral("3690.html"));
    EXPECT_FALSE(W.HelpMode());
}

// --- printing the chosen cells ----------------------------------------------------------------------------------------

class PrintCells : public WindowActions
{
protected:
    QStringList printed;

    void SetUp() override
    {
        WindowActions::SetUp();
        TNXWAdvDrawListN &dl = W.NXWDrawListOS1;
        for (const char *ref : {"Sheet1!$C$3", "Sheet1!$C$4", "Sheet1!$C$5"}) {
            dl.ChangeSRC(QString::fromLatin1(ref));
            dl.DrawingList()->celllist()->SetTabletAction(taCount);
            dl.AddPoint(10, 10, daPoint);
        }
        dl.ChangeSRC(QStringLiteral("Sheet1!$C$4"));
        // The adapter's print pulls the cells until an empty text.
        W.OnPrintFromTakeoff = [this](void *) {
            for (int guard = 0; guard < 20; ++guard) {
                QString text, ref;
                W.GetNextPrintCell(text, ref);
                if (text.isEmpty())
                    return;
                EXPECT_TRUE(text.contains(QStringLiteral("\r\n2,"))) << "a cell's stored text";
                printed << ref;
            }
            ADD_FAILURE() << "printing did not end";
        };
    }
    QStringList print(TAction *View)
    {
        printed.clear();
        View->setEnabled(true);
        View->trigger();
        W.actFilePrint->trigger();
        return printed;
    }
};

TEST_F(PrintCells, EachViewPrintsItsCellsAndTheCurrentCellStays)
{
    TNXWAdvDrawListOS &dl = W.NXWDrawListOS1;
    EXPECT_EQ(print(W.actViewTakeoffAll), QStringList({"C3", "C4", "C5"}));
    EXPECT_EQ(print(W.actViewTakeoffCurrent), QStringList({"C4"}));
    // The workbook's selection, by cell key: the second selected cell is on another drawing; it is passed over and
    // the third still prints.
    dl.CellSelection = {"C5", "Z99", "C3"};
    EXPECT_EQ(print(W.actViewTakeoffSelection), QStringList({"C5", "C3"}));
    dl.CellSelection = {"Z99"};
    EXPECT_TRUE(print(W.actViewTakeoffSelection).isEmpty());
    EXPECT_EQ(dl.DrawingList()->celllist()->CellRef(), QStringLiteral("C4"));
}

// --- drawing information and the memory report ------------------------------------------------------------------------

TEST_F(WindowActions, ShiftWithDrawingInfoShowsOnlyTheMemoryReport)
{
    TMemoryStatus fixed;
    fixed.MemoryLoad = 63;
    fixed.TotalPhys = quint64(16) << 30;
    fixed.AvailPhys = quint64(6) << 30;
    fixed.TotalPageFile = quint64(24) << 30;
    fixed.AvailPageFile = (quint64(10) << 30) + (quint64(1) << 19); // half a megabyte over: rounds to even
    fixed.TotalVirtual = kUserAddressSpace;
    fixed.AvailVirtual = kUserAddressSpace - (quint64(3) << 30);
    const TMemoryStatusSource previous = SetMemoryStatusSource([fixed] { return fixed; });
    const tvxl::ScopeExit restore([previous] { SetMemoryStatusSource(previous); });
    whenShown([this](ActionsWindow *w) {
        fullSizeView(w);
        QTest::keyPress(w, Qt::Key_Shift, Qt::ShiftModifier);
        w->mnuHelpDrawingInfo1->trigger();
        QTest::keyRelease(w, Qt::Key_Shift);
        w->mnuHelpDrawingInfo1->trigger();
        QTest::keyClick(w, Qt::Key_F4, Qt::ControlModifier);
    });
    EXPECT_EQ(openDrawing(), mrOk);
    ASSERT_EQ(W.Messages.size(), 2u);
    EXPECT_EQ(W.Messages[0].Caption, QStringLiteral("Memory Information"));
    EXPECT_EQ(W.Messages[0].Text, QStringLiteral("63% memory in use\n"
                                                 "16384 MB of physical memory\n"
                                                 "6144 MB of available physical memory\n"
                                                 "24576 MB that can be stored in the paging file\n"
                                                 "10240 MB available in the paging file\n"
                                                 "134217728 MB virtual memory\n"
                                                 "134214656 MB available virtual memory\n"
                                                 "0 MB available extended virtual memory"));
    EXPECT_EQ(W.Messages[1].Caption, QStringLiteral("Drawing Information"));
    const QString info = W.Messages[1].Text;
    SCOPED_TRACE(info.toStdString());
    EXPECT_TRUE(info.startsWith(W.LEADViewer->DrawingInfo() + QStringLiteral("\nUnits: English (Arch)\nX Scale: ")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("\nX Factor: ") + QLocale().toString(48.0, 'f', 2) + '\n'));
    EXPECT_TRUE(info.endsWith(QStringLiteral("Adj Y Factor: ") + QLocale().toString(4.0, 'f', 2) + '\n')) << "48 / 12";
}

TEST_F(WindowActions, DrawingInfoWithoutADrawing)
{
    W.LEADViewer->SetDrawingLoaded(false);
    EXPECT_EQ(W.GetDrawingInfoText(), QStringLiteral("No drawing loaded."));
}

// --- view switches ---------------------------------------------------------------------------------------------------

TEST_F(WindowActions, NinetyDegreeSnapTogglesTheAngleList)
{
    W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$C$8"));
    W.NXWDrawListOS1.ApplySettings();
    whenShown([this](ActionsWindow *w) {
        fullSizeView(w);
        QTest::keyClick(w, Qt::Key_9, Qt::AltModifier);
        EXPECT_EQ(w->cmbAngle->currentIndex(), 3);
        EXPECT_EQ(w->SnapAngle(), 3);
        QTest::keyClick(w, Qt::Key_9, Qt::AltModifier);
        EXPECT_EQ(w->cmbAngle->currentIndex(), 0);
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Line"), taContLine), mrCancel);
}

TEST_F(WindowActions, ZoomTakesThePopupAwayAndGivesItBack)
{
    whenShown([this](ActionsWindow *w) {
        fullSizeView(w);
        w->actZoom->trigger();
        EXPECT_EQ(w->SelectedViewer()->ViewPopupMenu(), nullptr);
        w->actZoom->trigger();
        EXPECT_EQ(w->SelectedViewer()->ViewPopupMenu(), w->popView);
        QTest::keyClick(w, Qt::Key_F4, Qt::ControlModifier);
    });
    EXPECT_EQ(openDrawing(), mrOk);
}

} // namespace
