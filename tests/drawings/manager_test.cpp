// The drawing manager driven as an estimator drives it, over a real open-drawing dialog and drawings written by the
// tests: the list with hidden drawings, the hidden box, Hide All and Show All, descriptions, per-drawing settings on
// several drawings, missing files, "Load...", the viewers and their tools, settings, and OK and Cancel as the
// control form reads them.
#include "drawings/manager.h"

#include "drawings/manager_rules.h"
#include "drawings/open_dialog.h"
#include "drawings/small_dialogs.h"
#include "fixtures/dxf_writer.h"
#include "fixtures/pdf_writer.h"
#include "platform/ini/ini_file.h"
#include "platform/uipack/edits.h"
#include "platform/vcl/modal_result.h"
#include "platform/vcl/screen.h"
#include "support/modal.h"
#include "support/test_images.h"
#include "ui/message_dialog.h"
#include "ui/settings_saver.h"
#include "ui/style_combos.h"
#include "ui/themed_controls.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/layer_panel.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using tvxltest::WhenShown;

// A radio button takes clicks on its circle and its text only.
void clickRadio(QRadioButton *b)
{
    // Clicks 6 pixels in from the left edge and halfway down, which puts the click on the
    // indicator circle; a 20-pixel-high button, for example, is clicked at (6, 10).
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// A drawing's comment lines holding one comment.
QString commentLines(double X, double Y, const QString &Text)
{
    // The text is built by TAnnotation itself, so it has the form the annotation class writes and
    // the manager reads, whatever that form is.
    TAnnotation a;
    TCommentInfo c;
    c.X = X;
    c.Y = Y;
    // Comment holds the comment's lines, and here there is one line.
    c.Comment = {Text};
    a.AddComment(c);
    return a.Text();
}

// ASSERT_TRUE in a void helper returns from this helper only, so a failed open records a fatal
// failure but the calling test goes on with no file on disk.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Answers the next themed message with the given button and records it.
struct MessageLog
{
    // count and texts grow once for each message answered, so a test can check both how many
    // messages came up and what the last one said.
    int count = 0;
    QStringList texts;
    void answerNext(TMsgDlgBtn button)
    {
        // Call this before the click that raises the message, so the handler is already waiting
        // when the message appears and can close it.
        WhenShown<TdlgAdvMessage>([this, button](TdlgAdvMessage *d) {
            ++count;
            texts << d->Message();
            // mbYes presses Yes and mbNo presses No. Any other value, such as mbOK or mbCancel,
            // presses OK.
            TAdvGlowButton *b = button == mbYes ? d->btnYes : button == mbNo ? d->btnNo : d->btnOK;
            QTest::mouseClick(b, Qt::LeftButton);
        });
    }
};

// Each test first adds drawings to engine with add, then builds the manager with fill, then
// usually puts it on screen with show. fill and show may run again later in the same test, and
// each fill builds a new manager.
class ManagerTest : public ::testing::Test
{
protected:
    // Holds the images, drawing files and settings.ini that the tests write. QTemporaryDir deletes
    // it at the end of each test, so saved settings never carry from one test to the next.
    QTemporaryDir dir;
    TNXWDrawingListOS engine; // the project's drawings, as the control form holds them
    // Runs in step with engine: cells[i] is the cell count of drawing i. fill indexes it for every
    // drawing, so each add must push one entry.
    std::vector<int> cells;
    // dialog is declared before m, so m is destroyed first. The manager, which keeps the raw
    // pointer passed in fill, never outlives the dialog.
    std::unique_ptr<TdlgShellOpenAdv> dialog = std::make_unique<TdlgShellOpenAdv>();
    std::unique_ptr<TdlgAdvDwgMgr_OS> m;

    QString path(const QString &name) const { return dir.filePath(name); }

    // mkpath creates any subfolder in the name, such as "old/" in "old/a.png". The image is a w by
    // h cross page centred at (w/2, h/2), so the defaults give 160 by 120 centred at (80, 60).
    QString png(const QString &name, int w = 160, int h = 120)
    {
        const QString p = path(name);
        QDir().mkpath(QFileInfo(p).path());
        // EXPECT rather than ASSERT, so the path comes back even when saving fails, and later
        // checks report the missing file.
        EXPECT_TRUE(imagingtest::CrossPage(w, h, QImage::Format_RGB32, w / 2, h / 2).save(p, "PNG"));
        return p;
    }

    // Returns the new drawing's index, which is also its position in engine.
    int add(const QString &file, int cellCount = 0, bool hidden = false, const QString &comments = {})
    {
        engine.AddDrawing(file, 1, 4, 4);
        const int i = engine.Count() - 1;
        // SetHide and SetFirstOpen act on the current drawing, so the new drawing has to be made
        // current first.
        engine.SetDrawingIndex(i);
        engine.SetHide(hidden);
        // With FirstOpen set, the manager treats the drawing as never opened. The raster test
        // shows what that means: OnResizeTif is asked for the drawing, and the flag is cleared
        // afterwards.
        engine.SetFirstOpen(true);
        if (!comments.isEmpty())
            engine.setDrawingComments(i, comments);
        cells.push_back(cellCount);
        return i;
    }

    // The control form's sequence: settings, events (by the test), the project data, the drawings, then the
    // drawing of the current cell.
    void fill(int current, const std::function<void(TdlgAdvDwgMgr_OS &)> &events = {})
    {
        // Replacing m destroys any manager an earlier fill built in the same test.
        m = std::make_unique<TdlgAdvDwgMgr_OS>();
        m->SetINIFile(path(QStringLiteral("settings.ini")));
        m->SetINISection(QStringLiteral("Drawing Manager"));
        m->SetUseINI(true);
        m->SetHelpContextProject(5900);
        m->SetHelpContextDrawing(5910);
        // Handlers must be in place before SetDrawingIndex below. That call already opens the
        // current drawing, as the raster test shows: OnResizeTif is asked during fill, before
        // show.
        if (events)
            events(*m);
        m->SetVisibleTab(1);
        m->SetOpenDialog(dialog.get());
        m->SetPathData(engine.PathData());
        // The list is cleared first, and the loop then sets drawings 0, 1, 2 in order.
        // SetCellCount on the index just past the end appends, as the project properties test
        // shows, so going upward from an empty list builds it in order.
        m->ClearDrawingList();
        for (int i = 0; i < engine.Count(); ++i) {
            m->SetDrawingInfo(i, engine.getDrawingInfo(i));
            m->SetXRefSearchPaths(i, engine.getXRefSearchPaths(i));
            m->SetCellCount(i, cells[size_t(i)]);
        }
        // -1 is passed when there are no drawings, and 7 when the index is past the end. Both
        // cases are handled in the empty and all-hidden test.
        m->SetDrawingIndex(current);
    }

    void show()
    {
        m->show();
        // Waiting for the window to be exposed and then processing events lets layout and any
        // deferred fitting finish before the test reads sizes or viewer state.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m.get()));
        QCoreApplication::processEvents();
    }

    // Each row holds its drawing's index under Qt::UserRole. With hidden drawings left out, rows
    // and drawing indexes differ: in {0, 2}, row 1 is drawing 2.
    QList<int> listed() const
    {
        QList<int> out;
        for (int k = 0; k < m->lbDrawings->count(); ++k)
            out << m->lbDrawings->item(k)->data(Qt::UserRole).toInt();
        return out;
    }

    void clickItem(int row, Qt::KeyboardModifiers mods = {})
    {
        QListWidget *lb = m->lbDrawings;
        // visualItemRect is in viewport coordinates, so the click goes to the viewport at the
        // item's centre. Pass Qt::ControlModifier to add a row to the selection or take it out.
        QTest::mouseClick(lb->viewport(), Qt::LeftButton, mods, lb->visualItemRect(lb->item(row)).center());
    }

    void hideHiddenDrawings()
    {
        // agbShowHidden toggles actShowHidden, which starts out checked. It is clicked only while
        // checked, because a second click would list hidden drawings again.
        if (m->actShowHidden->isChecked())
            QTest::mouseClick(m->agbShowHidden, Qt::LeftButton);
        ASSERT_FALSE(m->actShowHidden->isChecked());
    }

    // The manager's record string for drawing i. It is empty when i is past the end and throws for
    // a negative i.
    QString recordOf(int i) const { return m->DrawingInfo(i); }
};

} // namespace

TEST_F(ManagerTest, HiddenDrawingsAreNotListedAndItemsCarryTheirDrawing)
{
    add(png("a.png"));
    add(png("b.png"), 0, true);
    add(png("c.png"));
    fill(0);
    show();
    hideHiddenDrawings();
    // Drawing 1 is hidden, so only drawings 0 and 2 are listed.
    EXPECT_EQ(listed(), (QList<int>{0, 2}));

    // Row 1 holds drawing 2 here, so DrawingIndex becomes 2, not 1, and drawing 2's file is
    // loaded.
    clickItem(1);
    EXPECT_EQ(m->DrawingIndex(), 2);
    EXPECT_EQ(m->SelectedViewer(), m->LEADViewer);
    EXPECT_EQ(dialog->LoadedFileLEAD(), path(QStringLiteral("c.png")));
    EXPECT_EQ(m->DrawingFileName(), path(QStringLiteral("c.png")));

    // Listed again, the selection stays on the same drawing at its own position.
    QTest::mouseClick(m->agbShowHidden, Qt::LeftButton);
    // All three are listed again, and the current row moves from 1 to 2, the row drawing 2 now
    // has.
    EXPECT_EQ(listed(), (QList<int>{0, 1, 2}));
    EXPECT_EQ(m->lbDrawings->currentRow(), 2);
    EXPECT_EQ(m->DrawingIndex(), 2);
}

TEST_F(ManagerTest, HidingThroughTheBoxSelectsTheDrawingNowAtThatPlace)
{
    for (const char *n : {"a.png", "b.png", "c.png"})
        add(png(QString::fromLatin1(n)));
    fill(0);
    show();
    hideHiddenDrawings();
    clickItem(1);
    ASSERT_EQ(m->DrawingIndex(), 1);
    // Checking the box hides drawing 1. Its row goes away, and row 1 now holds drawing 2, which
    // becomes current and is loaded.
    QTest::mouseClick(m->cbDeleted, Qt::LeftButton);
    EXPECT_EQ(listed(), (QList<int>{0, 2}));
    EXPECT_EQ(m->lbDrawings->currentRow(), 1);
    EXPECT_EQ(m->DrawingIndex(), 2);
    EXPECT_EQ(dialog->LoadedFileLEAD(), path(QStringLiteral("c.png")));
    EXPECT_TRUE(m->Drawings()->getHidden(1));
    // The box now shows drawing 2, which is not hidden.
    EXPECT_FALSE(m->cbDeleted->isChecked());

    // With hidden drawings listed the box only marks the drawing.
    QTest::mouseClick(m->agbShowHidden, Qt::LeftButton);
    clickItem(0);
    // With all drawings listed, hiding drawing 0 keeps its row and its selection.
    QTest::mouseClick(m->cbDeleted, Qt::LeftButton);
    EXPECT_EQ(listed(), (QList<int>{0, 1, 2}));
    EXPECT_TRUE(m->Drawings()->getHidden(0));
    EXPECT_EQ(m->DrawingIndex(), 0);
}

TEST_F(ManagerTest, HideAllSparesDrawingsWithCellsAndShowAllAsksFirst)
{
    // Drawings 0 and 2 hold cells (3 and 1), and drawing 1 holds none.
    add(png("a.png"), 3);
    add(png("b.png"));
    add(png("c.png"), 1);
    fill(0);
    show();
    ASSERT_TRUE(m->actShowHidden->isChecked());
    ASSERT_TRUE(m->actDeleteAll->isEnabled());
    MessageLog log;
    // Answering No to the first question leaves every drawing shown.
    log.answerNext(mbNo);
    QTest::mouseClick(m->sbDeleteAll, Qt::LeftButton);
    EXPECT_EQ(log.count, 1);
    EXPECT_FALSE(m->Drawings()->getHidden(1));

    log.answerNext(mbYes);
    QTest::mouseClick(m->sbDeleteAll, Qt::LeftButton);
    EXPECT_EQ(log.texts.last(),
              QStringLiteral("This action will check (hide) all shown drawings. Do you want to hide all drawings?"));
    // Hide All hides only drawing 1, the one without cells. Drawing 0 stays shown, so the
    // selection stays on it.
    EXPECT_FALSE(m->Drawings()->getHidden(0));
    EXPECT_TRUE(m->Drawings()->getHidden(1));
    EXPECT_FALSE(m->Drawings()->getHidden(2));
    EXPECT_EQ(m->DrawingIndex(), 0);

    log.answerNext(mbYes);
    // Show All asks as well. Answered Yes, it clears the hidden flag on all three drawings.
    QTest::mouseClick(m->sbUndeleteAll, Qt::LeftButton);
    EXPECT_EQ(log.texts.last(),
              QStringLiteral("This action will uncheck (show) all hidden drawings. Do you want to show all drawings?"));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(m->Drawings()->getHidden(i)) << i;
}

TEST_F(ManagerTest, DescriptionsKeepNoCommasAndTheRecordStaysReadable)
{
    add(png("a.png"));
    add(png("b.png"));
    fill(0);
    show();
    MessageLog log;
    // Answers the message that the typed comma raises.
    log.answerNext(mbOK);
    m->edtDescription->clear();
    // Typed one key at a time, the comma is dropped as it arrives, and the message shows once.
    QTest::keyClicks(m->edtDescription, QStringLiteral("A,B"));
    EXPECT_EQ(m->edtDescription->text(), QStringLiteral("AB"));
    EXPECT_EQ(log.count, 1);
    EXPECT_EQ(log.texts.value(0), QStringLiteral("Commas are not allowed in the description."));
    EXPECT_EQ(m->Drawings()->getDescription(0), QStringLiteral("AB"));

    // Pasted text: commas go, "=" and line breaks cannot break the record.
    m->edtDescription->setText(QStringLiteral("x,y=z\r\nw"));
    const QString stored = m->Drawings()->getDescription(0);
    EXPECT_FALSE(stored.contains(QLatin1Char(',')));
    EXPECT_FALSE(stored.contains(QLatin1Char('\n')));
    // A fresh list with the same path data reads the record back. The file name and the
    // description come out whole, so nothing in the stored description split the record.
    TNXWDrawingListOS back;
    back.SetPathData(m->PathData());
    back.AddDrawingString(recordOf(0));
    back.SetDrawingIndex(0);
    EXPECT_EQ(back.FileName(), path(QStringLiteral("a.png")));
    EXPECT_EQ(back.Description(), stored);
    // The other drawing kept its own.
    EXPECT_TRUE(m->Drawings()->getDescription(1).isEmpty());
}

TEST_F(ManagerTest, ScaleUnitsGoToEverySelectedDrawingAndNothingElseChanges)
{
    for (const char *n : {"a.png", "b.png", "c.png"})
        add(png(QString::fromLatin1(n)));
    for (int i = 0; i < 3; ++i) {
        engine.SetDrawingIndex(i);
        // Each drawing gets its own rounding (1, 2, 3), and RoundUp is set only on drawing 1. A
        // value copied from one drawing to another would therefore show up.
        engine.SetRounding(i + 1);
        engine.SetRoundUp(i == 1);
    }
    fill(0);
    show();
    clickItem(0);
    clickItem(1, Qt::ControlModifier);
    clickItem(2, Qt::ControlModifier);
    ASSERT_EQ(m->lbDrawings->selectedItems().size(), 3);
    // Button 2 of the drawing's units group sets kUnitsMetric, as the checks below read it.
    clickRadio(m->rgUnits_Dwg->Button(2));
    for (int i = 0; i < 3; ++i) {
        // The units reach all three selected drawings, while rounding and RoundUp keep their
        // per-drawing values.
        EXPECT_EQ(m->Drawings()->getDrawingUnits(i), kUnitsMetric) << i;
        m->Drawings()->SetDrawingIndex(i);
        EXPECT_EQ(m->Drawings()->Rounding(), i + 1) << i;
        EXPECT_EQ(m->Drawings()->RoundUp(), i == 1) << i;
    }
    // Two selected: the drawing toolbars that need one drawing are off.
    EXPECT_FALSE(m->atbAnnotate->isEnabled());
}

TEST_F(ManagerTest, SelectingTheShownDrawingReadsNothingAndAMissingFileShowsTheNotFoundPanel)
{
    add(png("a.png"));
    add(png("b.png"));
    fill(0);
    show();
    ASSERT_EQ(m->SelectedViewer(), m->LEADViewer);
    // The file goes away while drawing 0 is already shown.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("a.png"))));
    int asked = 0;
    QString named;
    WhenShown<TdlgAdvNoFile>([&](TdlgAdvNoFile *d) {
        ++asked;
        named = d->FileName();
        EXPECT_FALSE(d->ShowBlank());
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    // Clicking the drawing that is already shown reads nothing, so no not-found dialog comes up.
    // The wait gives a dialog that would appear late the time to do so.
    clickItem(0);
    QTest::qWait(50);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(m->SelectedViewer(), m->LEADViewer);

    clickItem(1);
    EXPECT_EQ(m->DrawingIndex(), 1);
    // Coming back from drawing 1 loads drawing 0 again. The missing file raises the dialog once,
    // it is cancelled, no viewer is selected, and the not-found panel shows.
    clickItem(0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(named, path(QStringLiteral("a.png")));
    EXPECT_EQ(m->SelectedViewer(), nullptr);
    EXPECT_TRUE(m->pnlNoFile->isVisible());
    EXPECT_EQ(m->DrawingIndex(), 0);
}

TEST_F(ManagerTest, BrowsingToTheSameNameElsewhereAsksHowFarTheFolderApplies)
{
    add(png("old/a.png"));
    add(png("old/b.png"));
    // Drawing 1 is shown first, so drawing 0's missing file is only met on the click below, after
    // the handlers are in place.
    fill(1);
    show();
    const QString moved = png(QStringLiteral("new/a.png"));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("old/a.png"))));
    int browsed = 0;
    // Receives the missing file's full path and page 1. It answers with the same name in another
    // folder and result 1.
    m->OnBrowseDrawingFile = [&](QString &file, int &page, int &result, bool single, bool manager, void *) {
        ++browsed;
        EXPECT_EQ(file, path(QStringLiteral("old/a.png")));
        EXPECT_EQ(page, 1);
        EXPECT_TRUE(single);
        EXPECT_TRUE(manager);
        file = moved;
        result = 1;
    };
    bool offeredAll = false;
    // In the not-found dialog, Browse is chosen. That leads to OnBrowseDrawingFile and then the
    // update dialog.
    WhenShown<TdlgAdvNoFile>([](TdlgAdvNoFile *d) { QTest::mouseClick(d->btnBrowse, Qt::LeftButton); });
    WhenShown<TdlgAdvUpdateDrawing>([&](TdlgAdvUpdateDrawing *d) {
        offeredAll = d->AllDrawings();
        // With update type 0, only drawing 0 takes the new folder. Drawing 1 keeps its old path,
        // as the last check shows.
        d->SetupdateType(0);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    clickItem(0);
    EXPECT_EQ(browsed, 1);
    EXPECT_TRUE(offeredAll); // one folder in the project
    EXPECT_EQ(m->SelectedViewer(), m->LEADViewer);
    EXPECT_EQ(dialog->LoadedFileLEAD(), moved);
    EXPECT_EQ(m->Drawings()->getDrawingAndPath(0), moved);
    EXPECT_EQ(m->Drawings()->getDrawingAndPath(1), path(QStringLiteral("old/b.png")));
}

TEST_F(ManagerTest, ARastersFirstOpeningAsksForItsReductionAndKeepsItsSize)
{
    add(png("a.png", 320, 200));
    QList<double> asked;
    fill(0, [&](TdlgAdvDwgMgr_OS &mgr) {
        // The handler is set before the first drawing opens. It is asked with -1 and answers 1.
        mgr.OnResizeTif = [&](double &multiplier, void *) {
            asked << multiplier;
            multiplier = 1;
        };
    });
    // It was asked once, during fill, because SetDrawingIndex opens the drawing with FirstOpen
    // set.
    EXPECT_EQ(asked, (QList<double>{-1}));
    m->Drawings()->SetDrawingIndex(0);
    EXPECT_EQ(m->Drawings()->Acrobat_Multiplier(), 1);
    // The stored size is the image's own, 320 by 200, and FirstOpen is cleared.
    EXPECT_EQ(m->Drawings()->SizeX(), 320);
    EXPECT_EQ(m->Drawings()->SizeY(), 200);
    EXPECT_FALSE(m->Drawings()->FirstOpen());
    EXPECT_GT(dialog->LeadImage()->MaxZoom(), 0);
    // Shown before the form was on screen: fitted once it is.
    show();
    EXPECT_TRUE(m->LEADViewer->Restored());
}

TEST_F(ManagerTest, LoadGivesNewDrawingsTheProjectDefaultsAndSelectsTheFirst)
{
    add(png("a.png"));
    add(png("b.png"), 0, true);
    // c and d are written to disk but not added to engine. Only the Load handler adds them.
    const QString c = png("c.png"), d = png("d.png");
    fill(0, [&](TdlgAdvDwgMgr_OS &mgr) {
        // This handler stands for the control form's file dialog. It adds two drawings straight to
        // the manager's own list.
        mgr.OnOpenDrawing = [&mgr, c, d](void *) {
            mgr.Drawings()->AddDrawing(c, 1, 4, 4);
            mgr.Drawings()->AddDrawing(d, 1, 4, 4);
        };
    });
    // Defaults set after fill but before Load apply to the drawings Load adds.
    m->SetDefaultUnits(kUnitsMetric);
    m->SetUseDualScaleDefault(true);
    m->SetDualScaleDefault(true);
    m->SetDefaultRoundUp(true);
    m->SetDefaultCADThickLines(false);
    show();
    hideHiddenDrawings();
    QTest::mouseClick(m->btnOpenDrawing, Qt::LeftButton);
    // Drawing 1 stays hidden. The new drawings 2 and 3 are listed, and row 1, the first new
    // drawing, is selected and loaded.
    EXPECT_EQ(listed(), (QList<int>{0, 2, 3}));
    EXPECT_EQ(m->lbDrawings->currentRow(), 1);
    EXPECT_EQ(m->DrawingIndex(), 2);
    EXPECT_EQ(dialog->LoadedFileLEAD(), c);
    // The cell counts grow to four entries, and each new drawing has 0 cells.
    EXPECT_EQ(m->CellCountSize(), 4);
    EXPECT_EQ(m->CellCount(3), 0);
    for (int i : {2, 3}) {
        m->Drawings()->SetDrawingIndex(i);
        EXPECT_EQ(m->Drawings()->Units(), kUnitsMetric) << i;
        EXPECT_TRUE(m->Drawings()->DualScale()) << i;
        EXPECT_TRUE(m->Drawings()->RoundUp()) << i;
        EXPECT_FALSE(m->Drawings()->ShowThickLines()) << i;
        // Hatches are on even though no hatch default was set.
        EXPECT_TRUE(m->Drawings()->EnableHatches()) << i;
    }
    // Without a handler nothing is added.
    m->OnOpenDrawing = nullptr;
    QTest::mouseClick(m->btnOpenDrawing, Qt::LeftButton);
    EXPECT_EQ(m->Drawings()->Count(), 4);
}

TEST_F(ManagerTest, AFailedLoadKeepsEveryDrawingsAnnotations)
{
    const QString first = commentLines(10, 20, QStringLiteral("First note"));
    const QString second = commentLines(30, 40, QStringLiteral("Second note"));
    add(png("a.png"), 0, false, first);
    // This drawing has comments but no file on disk.
    add(path(QStringLiteral("missing.png")), 0, false, second);
    const QString corrupt = path(QStringLiteral("corrupt.png"));
    // Its contents are bytes the viewer cannot load, so selecting it leaves no viewer selected.
    writeFile(corrupt, "\x89PNG\r\n\x1a\n garbage");
    add(corrupt);
    add(png("d.png"));
    fill(0);
    show();
    // The stored form is read after the manager has the drawings, so the checks below compare it
    // with what the manager itself stored, not with the input strings.
    const QString firstStored = m->Drawings()->getDrawingComments(0);
    const QString secondStored = m->Drawings()->getDrawingComments(1);
    WhenShown<TdlgAdvNoFile>([](TdlgAdvNoFile *d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); });
    clickItem(1);
    EXPECT_EQ(m->SelectedViewer(), nullptr);
    clickItem(2);
    EXPECT_EQ(m->SelectedViewer(), nullptr);
    clickItem(3);
    EXPECT_EQ(m->SelectedViewer(), m->LEADViewer);
    // After the missing file, the corrupt file and a good one have each been shown, each drawing's
    // comments are unchanged, and the drawings with no comments still have none.
    clickItem(0);
    EXPECT_EQ(m->Drawings()->getDrawingComments(0), firstStored);
    EXPECT_EQ(m->Drawings()->getDrawingComments(1), secondStored);
    EXPECT_TRUE(m->Drawings()->getDrawingComments(2).isEmpty());
    EXPECT_TRUE(m->Drawings()->getDrawingComments(3).isEmpty());
    EXPECT_TRUE(secondStored.contains(QStringLiteral("Second note")));
}

TEST_F(ManagerTest, AnAcrobatPageIsShownInItsOwnFrameAndItsRecordReadsBackUnchanged)
{
    tvxltest::PdfFixtureWriter pdf;
    pdf.AddPage("0 0 m 300 300 l S", "0 0 400 300");
    const QString file = path(QStringLiteral("plan.pdf"));
    writeFile(file, pdf.Finish());
    add(file);
    engine.SetDrawingIndex(0);
    // FirstOpen is off, so no reduction is asked. The given DPI, size and multiplier are meant to
    // be used as stored.
    engine.SetFirstOpen(false);
    engine.SetViewerType(tv_Acrobat);
    engine.SetDpiX(150);
    engine.SetDpiY(150);
    engine.SetSizeX(833);
    engine.SetSizeY(625);
    engine.SetAcrobat_Multiplier(0.75);
    // Taken before fill, so it is the record exactly as handed in.
    const QString given = engine.getDrawingInfo(0);
    fill(0);
    show();
    EXPECT_EQ(m->SelectedViewer(), m->LEADViewer);
    // The page is read at the stored 150 DPI.
    EXPECT_EQ(dialog->LeadImage()->BitmapXRes(), 150);
    // Showing the drawing wrote nothing back into its record.
    EXPECT_EQ(recordOf(0), given);
}

TEST_F(ManagerTest, APdfPageOpensAsAVectorPage)
{
    tvxltest::PdfFixtureWriter pdf;
    pdf.AddPage("0 0 m 300 300 l S", "0 0 400 300");
    const QString file = path(QStringLiteral("plan.pdf"));
    writeFile(file, pdf.Finish());
    // Added with FirstOpen set and no viewer type chosen.
    add(file);
    fill(0);
    show();
    EXPECT_EQ(m->SelectedViewer(), m->LEADViewer);
    m->Drawings()->SetDrawingIndex(0);
    // Opening the PDF sets the viewer type to tv_Vector and fills in a size.
    EXPECT_EQ(m->Drawings()->ViewerType(), tv_Vector);
    EXPECT_GT(m->Drawings()->SizeX(), 0);
    EXPECT_EQ(m->LEADViewer->ViewerType(), tv_Vector);
}

TEST_F(ManagerTest, ACadDrawingOpensInTheCadViewerWithItsLayouts)
{
    tvxlfixtures::TDxfWriter dxf(1, true);
    dxf.Layer(QStringLiteral("WALLS"), 1);
    dxf.Line(QStringLiteral("WALLS"), 0, 0, 100, 50);
    const QString file = path(QStringLiteral("plan.dxf"));
    writeFile(file, dxf.Finish());
    add(png("a.png"));
    add(file);
    fill(0);
    show();
    // Selecting the DXF drawing swaps viewers: the CAD viewer and its toolbar show, and the raster
    // viewer hides.
    clickItem(1);
    EXPECT_EQ(m->SelectedViewer(), m->DXFViewer);
    EXPECT_TRUE(m->DXFViewer->isVisible());
    EXPECT_FALSE(m->LEADViewer->isVisible());
    EXPECT_TRUE(m->atbCAD->isVisible());
    EXPECT_GE(m->cmbLayouts->count(), 1);
    EXPECT_TRUE(m->cbCADColor_Dwg->isEnabled());
    EXPECT_TRUE(m->lblScale->text().startsWith(QStringLiteral("Scale:")));
    // Going back to the raster drawing hides the CAD toolbar again.
    clickItem(0);
    EXPECT_EQ(m->SelectedViewer(), m->LEADViewer);
    EXPECT_FALSE(m->atbCAD->isVisible());
}

TEST_F(ManagerTest, ZoomPanAndZoomToSelectionAreExclusiveAndFitTurnsThemOff)
{
    add(png("a.png", 400, 300));
    fill(0);
    show();
    ASSERT_TRUE(m->actZoomInOut->isEnabled());
    // Zoom, Pan and Zoom to Selection are exclusive: checking one clears the one before it.
    QTest::mouseClick(m->agbZoom, Qt::LeftButton);
    EXPECT_TRUE(m->actZoomInOut->isChecked());
    QTest::mouseClick(m->agbPan, Qt::LeftButton);
    EXPECT_TRUE(m->actPan->isChecked());
    EXPECT_FALSE(m->actZoomInOut->isChecked());
    QTest::mouseClick(m->agbZoomSelection, Qt::LeftButton);
    EXPECT_TRUE(m->actZoomSel->isChecked());
    EXPECT_FALSE(m->actPan->isChecked());
    EXPECT_TRUE(m->LEADViewer->ZoomRectangle());
    // Zooming by 4 around (50, 50) leaves the view no longer restored.
    m->LEADViewer->ZoomAtScreen(50, 50, 4);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m->LEADViewer->Restored());
    // AdvToolBarButton15 fits the page. It ends Zoom to Selection and restores the view.
    QTest::mouseClick(m->AdvToolBarButton15, Qt::LeftButton);
    EXPECT_FALSE(m->actZoomSel->isChecked());
    EXPECT_FALSE(m->LEADViewer->ZoomRectangle());
    EXPECT_TRUE(m->LEADViewer->Restored());
    // AdvToolBarButton16 turns scroll bars on, for both the form and the viewer.
    QTest::mouseClick(m->AdvToolBarButton16, Qt::LeftButton);
    EXPECT_TRUE(m->ShowScrollBars());
    EXPECT_TRUE(m->LEADViewer->ViewScrollBars());
}

TEST_F(ManagerTest, NoDrawingsEveryDrawingHiddenAndIndexesOutOfRange)
{
    // No drawings at all.
    fill(-1);
    show();
    EXPECT_EQ(m->lbDrawings->count(), 0);
    EXPECT_FALSE(m->actDeleteAll->isEnabled());
    // With no drawings, CellCount(0) throws, while DrawingInfo(0) just returns an empty string. A
    // negative index and an index past the end throw for both setters.
    EXPECT_THROW(m->CellCount(0), eManagerIndexError);
    EXPECT_TRUE(m->DrawingInfo(0).isEmpty());
    EXPECT_THROW(m->DrawingInfo(-1), eManagerIndexError);
    EXPECT_THROW(m->SetCellCount(-1, 2), eManagerIndexError);
    EXPECT_THROW(m->SetDrawingInfo(5, QStringLiteral("x")), eManagerIndexError);
    // Closed before the next fill replaces this manager.
    m->close();

    // Every drawing hidden, hidden drawings not listed.
    add(png("a.png"), 0, true);
    add(png("b.png"), 0, true);
    // 7 is past the end, and both drawings are hidden.
    fill(7);
    show();
    hideHiddenDrawings();
    EXPECT_EQ(m->lbDrawings->count(), 0);
    EXPECT_EQ(m->SelectedViewer(), nullptr);
    MessageLog log;
    log.answerNext(mbOK);
    // The action is forced on so the no-drawing case can be reached. It answers with a message
    // instead of the drawing's info.
    m->actDrawingInfo->setEnabled(true);
    m->actDrawingInfo->trigger();
    EXPECT_EQ(log.texts.value(0), QStringLiteral("No drawing loaded."));
}

TEST_F(ManagerTest, TheFirstRefreshBeforeAnyDrawingIsShownStartsAtTheFirstListedDrawing)
{
    add(png("a.png"), 0, true);
    add(png("b.png"));
    fill(0);
    show();
    hideHiddenDrawings();
    // Nothing shown yet: DrawingIndex -1 counts as drawing 0, which is hidden, so position 0 - drawing 1.
    m->Drawings()->SetDrawingIndex(0);
    // The qualified call runs the base class's SetDrawingIndex, not TdlgAdvDwgMgr_OS's own, so
    // only what the base class does happens.
    m->TdlgAdvDwgMgr_Base::SetDrawingIndex(-1);
    m->RefreshDrawingList();
    EXPECT_EQ(m->Drawings()->DrawingIndex(), 1);
    EXPECT_EQ(m->lbDrawings->currentRow(), 0);
}

TEST_F(ManagerTest, AFileThatVanishesWhileShownIsFoundMissingOnlyWhenSelectedAgain)
{
    add(png("a.png"));
    add(png("b.png"));
    fill(0);
    show();
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("a.png"))));
    // With the file gone, fitting and Info still work on the loaded image. Info shows its one
    // message.
    QTest::mouseClick(m->AdvToolBarButton15, Qt::LeftButton);
    MessageLog log;
    log.answerNext(mbOK);
    QTest::mouseClick(m->sbDrawingInfo, Qt::LeftButton);
    EXPECT_EQ(log.count, 1);
    clickItem(1);
    WhenShown<TdlgAdvNoFile>([](TdlgAdvNoFile *d) { QTest::mouseClick(d->btnCancel, Qt::LeftButton); });
    // Only loading the drawing again after leaving it finds the file missing.
    clickItem(0);
    EXPECT_TRUE(m->pnlNoFile->isVisible());
}

TEST_F(ManagerTest, ProjectPropertiesShareTheirBoxesAndHelpOnlyClicksAreUndone)
{
    add(png("a.png"));
    fill(0);
    // Default units 3 select item 1 of the project group, and the same 3 goes into the rounding
    // combo's Tag.
    m->SetDefaultUnits(3);
    EXPECT_EQ(m->rgUnits->ItemIndex(), 1);
    EXPECT_EQ(m->DefaultUnits(), 3);
    EXPECT_EQ(m->cmbRounding->Tag, 3);
    m->SetDualScale(true);
    m->SetUseDualScaleDefault(false);
    // With the dual-scale default off, DualScale reads false even after being set true, and its
    // group is disabled.
    EXPECT_FALSE(m->DualScale());
    EXPECT_FALSE(m->UseDualScaleDefault());
    EXPECT_FALSE(m->rgDualScales->isEnabled());
    m->SetPrintCaption1(QStringLiteral("Phase"));
    EXPECT_EQ(m->Label1->text(), QStringLiteral("Phase"));
    // With one drawing, index 5 appends at index 1, so there are now two counts.
    m->SetCellCount(5, 9); // past the end: appended
    EXPECT_EQ(m->CellCountSize(), 2);
    EXPECT_EQ(m->CellCount(1), 9);
    show();
    m->aoPagerManager->setCurrentIndex(0);
    // Typing into Edit5 updates Label2 as each key arrives.
    QTest::keyClicks(m->Edit5, QStringLiteral("Zone"));
    EXPECT_EQ(m->Label2->text(), QStringLiteral("Zone"));

    // The help button, then a click on Metric: the topic is asked for and the group stays on item 1.
    QTest::mouseClick(m->asbHelp, Qt::LeftButton);
    ASSERT_TRUE(m->ContextHelpMode());
    // In help mode the click asks for that control's topic and ends help mode, but the selection
    // does not change.
    clickRadio(m->rgUnits->Button(2));
    EXPECT_FALSE(m->ContextHelpMode());
    EXPECT_EQ(m->rgUnits->ItemIndex(), 1);
    // An action clicked for help does not run.
    bool defaults = false;
    m->OnGetDefaults = [&](void *) { defaults = true; };
    QTest::mouseClick(m->asbHelp, Qt::LeftButton);
    // The first trigger after the help button only asks for help. The second one runs the action
    // and calls OnGetDefaults.
    m->actDefault->trigger();
    EXPECT_FALSE(defaults);
    m->actDefault->trigger();
    EXPECT_TRUE(defaults);
}

// Each choice group says what it chooses, and its choices stand side by side in one row, each wholly readable.
TEST_F(ManagerTest, TheUnitsAndDualScaleGroupsAreNamedAndTheirChoicesShareARow)
{
    add(png("a.png"));
    fill(0);
    show();
    const struct {
        int page;
        TAdvOfficeRadioGroup *group;
        const char *caption;
    } cases[] = {{0, m->rgUnits, "Scale Units"}, {0, m->rgDualScales, "Dual Scales"}, {1, m->rgUnits_Dwg, "Scale Units"}};
    for (const auto &c : cases) {
        m->aoPagerManager->setCurrentIndex(c.page);
        QCoreApplication::processEvents();
        EXPECT_EQ(c.group->Caption(), QString::fromLatin1(c.caption));
        // Buttons must start below one line of the group's font, which is where the caption sits.
        const int captionBottom = c.group->fontMetrics().height();
        for (int i = 0; i < c.group->Items().size(); ++i) {
            const QRadioButton *b = c.group->Button(i);
            SCOPED_TRACE(b->text().toStdString());
            EXPECT_EQ(b->y(), c.group->Button(0)->y());
            EXPECT_GE(b->y(), captionBottom);
            EXPECT_GE(b->width(), b->sizeHint().width());
            EXPECT_GE(b->height(), b->sizeHint().height());
            EXPECT_LE(b->geometry().right(), c.group->width() - 1);
            EXPECT_LE(b->geometry().bottom(), c.group->height() - 1);
        }
    }
}

TEST_F(ManagerTest, ShortcutsScaleAndRotateKeepTheirKeysAndSettingsKeepTheCaptions)
{
    add(png("a.png"));
    fill(0);
    // The default keys: Alt+S scales and Alt+R rotates. Zoom to Selection and Add Highlight
    // Rectangle have no key.
    EXPECT_EQ(m->actScaleDrawing->ShortCut(), TextToShortCut(QStringLiteral("Alt+S")));
    EXPECT_EQ(m->actRotateDrawing->ShortCut(), TextToShortCut(QStringLiteral("Alt+R")));
    EXPECT_EQ(m->actZoomSel->ShortCut(), 0);
    EXPECT_EQ(m->actAddHighlightRectangle->ShortCut(), 0);
    int scaled = 0;
    m->OnScaleDrawing = [&](int units, void *) {
        ++scaled;
        EXPECT_EQ(units, 1);
    };
    show();
    ASSERT_TRUE(m->actScaleDrawing->isEnabled());
    // Alt+S reaches the scale action through the form, and OnScaleDrawing gets units 1.
    QTest::keyClick(m.get(), Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(scaled, 1);

    m->actAddHighlightCircleCR->SetShortCut(TextToShortCut(QStringLiteral("Ctrl+K")));
    // Closing saves each changed shortcut under its caption plus " Shortcut", with the caption's
    // "&&" as it stands. An action left at its default writes nothing, so it reads back as -1.
    m->close();
    {
        TIniFile ini(path(QStringLiteral("settings.ini")));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Drawing Manager"), QStringLiteral("Circle - Center && Radius Shortcut"), -1),
                  TextToShortCut(QStringLiteral("Ctrl+K")));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Drawing Manager"), QStringLiteral("E&xit (OK) Shortcut"), -1), -1);
        ini.WriteInteger(QStringLiteral("Drawing Manager"), QStringLiteral("Load... Shortcut"),
                         TextToShortCut(QStringLiteral("Ctrl+L")));
        // A key value that is not a valid shortcut reads back as no key (0), and a stored Default
        // Tab of 9 reads back as 0.
        ini.WriteInteger(QStringLiteral("Drawing Manager"), QStringLiteral("Info... Shortcut"), 123456789);
        ini.WriteInteger(QStringLiteral("Drawing Manager"), QStringLiteral("Default Tab"), 9);
        ini.UpdateFile();
    }
    fill(0);
    show();
    EXPECT_EQ(m->actOpenDrawing->ShortCut(), TextToShortCut(QStringLiteral("Ctrl+L")));
    EXPECT_EQ(m->actDrawingInfo->ShortCut(), 0);
    EXPECT_EQ(m->actAddHighlightCircleCR->ShortCut(), TextToShortCut(QStringLiteral("Ctrl+K")));
    EXPECT_EQ(m->DefaultTab(), 0);
}

TEST_F(ManagerTest, SetToTakeoffWindowTakesTheTakeoffWindowsKeys)
{
    add(png("a.png"));
    fill(0);
    const TShortCut ctrlK = TextToShortCut(QStringLiteral("Ctrl+K"));
    // Ctrl+K is put on Info first, so the takeoff keys can be seen taking it away.
    m->actDrawingInfo->SetShortCut(ctrlK);
    QStringList asked;
    m->OnGetShortcut = [&](const QString &name, int &key, void *) {
        asked << name;
        if (name == QLatin1String("actZoomMax"))
            key = ctrlK;
        if (name == QLatin1String("actZoomSel"))
            key = TextToShortCut(QStringLiteral("Ctrl+Z"));
    };
    // OnGetShortcut is asked for seven names in this order. Each key it returns goes to the
    // matching action.
    m->mnuSetToTakeoff->trigger();
    EXPECT_EQ(asked, (QStringList{"actZoomMax", "actZoomSel", "actAnnotate", "actSelectObject", "actHighlight",
                                  "actClose", "actCancel"}));
    // actZoomMax's key goes to Fit in Window. Info loses Ctrl+K, so no two actions share a key.
    EXPECT_EQ(m->actFitInWindow->ShortCut(), ctrlK);
    EXPECT_EQ(m->actDrawingInfo->ShortCut(), 0);
    EXPECT_EQ(m->actZoomSel->ShortCut(), TextToShortCut(QStringLiteral("Ctrl+Z")));
    // The handler left actCancel's key alone, and it ends up as Alt+F4.
    EXPECT_EQ(m->actCancel->ShortCut(), TextToShortCut(QStringLiteral("Alt+F4")));
}

TEST_F(ManagerTest, TheWindowSavedAtAnotherResolutionKeepsItsPlaceAndInches)
{
    {
        TIniFile ini(path(QStringLiteral("settings.ini")));
        const QString s = QStringLiteral("Drawing Manager");
        ini.WriteInteger(s, QStringLiteral("Last Screen Pixels per Inch"), 96);
        ini.WriteInteger(s, QStringLiteral("Left"), 100);
        ini.WriteInteger(s, QStringLiteral("Top"), 100);
        ini.WriteInteger(s, QStringLiteral("Width"), 500);
        ini.WriteInteger(s, QStringLiteral("Height"), 400);
        ini.WriteInteger(s, QStringLiteral("Default Tab"), 2);
        ini.UpdateFile();
    }
    // Saved at 96 pixels per inch and shown at 144, everything scales by 1.5: left and top go from
    // 100 to 150, width from 500 to 750 and height from 400 to 600. That gives right 150 + 750 =
    // 900 and bottom 150 + 600 = 750.
    TScreenOverride screen({QSize(3000, 2000), 144, QRect(0, 0, 3000, 2000)});
    add(png("a.png"));
    fill(0);
    // The saved "Default Tab" wins over this call.
    m->SetVisibleTab(0);
    show();
    const TRectLTRB r = m->PosSaver->WindowPlacement.rcNormalPosition;
    EXPECT_EQ(r, (TRectLTRB{150, 150, 900, 750}));
    EXPECT_EQ(m->aoPagerManager->currentIndex(), 1); // "Default Tab" 2
}

TEST_F(ManagerTest, OkHandsBackTheChangesAndCancelNothing)
{
    add(png("a.png"));
    add(png("b.png"));
    const QString given0 = engine.getDrawingInfo(0);
    // fill builds a new manager on each run, so edits from the cancelled run do not carry into the
    // OK run.
    auto run = [&](bool ok) {
        fill(0);
        // The handler runs once the modal form is up. It edits a description, hides drawing 0,
        // sets the job, then closes with OK or Cancel.
        WhenShown<TdlgAdvDwgMgr_OS>([ok](TdlgAdvDwgMgr_OS *d) {
            d->edtDescription->setText(QStringLiteral("North wing"));
            QTest::mouseClick(d->cbDeleted, Qt::LeftButton);
            d->SetJob(QStringLiteral("Job 12"));
            QTest::mouseClick(ok ? d->agbOK : d->agbCancel, Qt::LeftButton);
        });
        const int result = m->ShowModal();
        // The control form reads the manager back only after OK.
        if (result == mrOk) {
            engine.SetPathData(m->PathData());
            for (int i = 0; i < engine.Count(); ++i)
                engine.setDrawingInfo(i, m->DrawingInfo(i));
        }
        return result;
    };
    EXPECT_EQ(run(false), mrCancel);
    // After Cancel, engine still has drawing 0's record exactly as it was given.
    EXPECT_EQ(engine.getDrawingInfo(0), given0);
    EXPECT_EQ(run(true), mrOk);
    EXPECT_EQ(engine.getDescription(0), QStringLiteral("North wing"));
    EXPECT_TRUE(engine.getHidden(0));
    EXPECT_EQ(m->Job(), QStringLiteral("Job 12"));
    // After OK, the edits are in engine and the job is kept, and LastDrawing is -1.
    EXPECT_EQ(m->LastDrawing(), -1);
}

TEST_F(ManagerTest, TheLayerPanelListsACadDrawingsLayersWithTheirStoredVisibility)
{
    tvxlfixtures::TDxfWriter dxf(1, true);
    dxf.Layer(QStringLiteral("WALLS"), 1);
    dxf.Layer(QStringLiteral("DOORS"), 3);
    dxf.Line(QStringLiteral("WALLS"), 0, 0, 100, 50);
    dxf.Line(QStringLiteral("DOORS"), 10, 0, 10, 50);
    const QString file = path(QStringLiteral("plan.dxf"));
    writeFile(file, dxf.Finish());
    add(png("a.png"));
    add(file);
    fill(0);
    show();
    // The raster drawing shown first has no layers, so the panel stays hidden.
    EXPECT_TRUE(m->LayerPanel->isHidden()); // a raster has no layers
    clickItem(1);
    ASSERT_EQ(m->SelectedViewer(), m->DXFViewer);
    EXPECT_TRUE(m->LayerPanel->isVisible());
    EXPECT_EQ(m->LayerPanel->Viewer(), m->DXFViewer);
    int doors = -1;
    for (int l = 0; l < m->DXFViewer->LayerCount(); ++l)
        if (m->DXFViewer->getLayerName(l) == QLatin1String("DOORS"))
            doors = l;
    ASSERT_GE(doors, 0);
    EXPECT_TRUE(m->DXFViewer->getLayerVisible(doors));
    EXPECT_GE(m->LayerPanel->RowOfLayer(doors), 0);

    // Stored hidden, the layer comes up hidden the next time the drawing is shown.
    QString visible(m->DXFViewer->LayerCount() + 1, QLatin1Char('1'));
    visible[doors] = QLatin1Char('0');
    m->Drawings()->SetDrawingIndex(1);
    // Stored while drawing 1 is current in the list. It only takes effect when drawing 1 is shown
    // again.
    m->Drawings()->SetLayersVisible(visible);
    clickItem(0);
    EXPECT_TRUE(m->LayerPanel->isHidden());
    clickItem(1);
    EXPECT_FALSE(m->DXFViewer->getLayerVisible(doors));

    // "Show Layers" off hides the panel and offers the dialog instead.
    QTest::mouseClick(m->btnCADShowList, Qt::LeftButton);
    EXPECT_FALSE(m->actShowLayers->isChecked());
    EXPECT_TRUE(m->LayerPanel->isHidden());
    EXPECT_TRUE(m->actLayers->isEnabled());
    // The setting reaches the panel too.
    m->SetHideEmptyLayers(false);
    EXPECT_FALSE(m->HideEmptyLayers());
    EXPECT_FALSE(m->LayerPanel->HideEmptyLayers());
}

TEST_F(ManagerTest, AScaleGoesToEverySelectedDrawingAndNotToADrawingWithCells)
{
    for (const char *n : {"a.png", "b.png", "c.png"})
        add(png(QString::fromLatin1(n)));
    // Drawing 3 holds 4 cells, so it may not be scaled or rotated.
    add(png("d.png"), 4);
    fill(0, [](TdlgAdvDwgMgr_OS &mgr) {
        // This handler stands for the scale dialog. It writes the scale only to the drawing the
        // form is on, and the manager spreads it to the other selected drawings.
        mgr.OnScaleDrawing = [&mgr](int units, void *) {
            EXPECT_EQ(units, 1);
            TNXWDrawingListOS *d = mgr.Drawings();
            d->SetDrawingIndex(mgr.DrawingIndex());
            d->SetUnits(kUnitsMetric);
            d->SetDualScale(false);
            d->SetScale(QStringLiteral("1:50"));
            d->SetFactor(50);
        };
    });
    show();
    clickItem(3);
    EXPECT_FALSE(m->actScaleDrawing->isEnabled()); // it holds takeoffs
    EXPECT_FALSE(m->rgUnits_Dwg->isEnabled());
    // Deselected and selected again, the drawing stays on screen and still may not be scaled.
    clickItem(3, Qt::ControlModifier);
    // Ctrl-clicking twice takes drawing 3 out of the selection and puts it back. The viewer keeps
    // it shown, and scale and rotate stay off.
    clickItem(3, Qt::ControlModifier);
    EXPECT_EQ(m->SelectedViewer(), m->LEADViewer);
    EXPECT_FALSE(m->actScaleDrawing->isEnabled());
    EXPECT_FALSE(m->actRotateDrawing->isEnabled());
    clickItem(1);
    clickItem(0, Qt::ControlModifier);
    // The last Ctrl-click makes drawing 2 current, so the handler writes drawing 2 and the other
    // two selected drawings take its scale.
    clickItem(2, Qt::ControlModifier);
    ASSERT_TRUE(m->actScaleDrawing->isEnabled());
    ASSERT_EQ(m->lbDrawings->selectedItems().size(), 3);
    QTest::mouseClick(m->btnScaleDrawing, Qt::LeftButton);
    for (int i = 0; i < 3; ++i) {
        m->Drawings()->SetDrawingIndex(i);
        EXPECT_EQ(m->Drawings()->Scale(), QStringLiteral("1:50")) << i;
        EXPECT_EQ(m->Drawings()->Units(), kUnitsMetric) << i;
        // Not dual-scaled: the others' Y scale is their X scale; the scaled drawing keeps what it was given.
        if (i != 2) {
            EXPECT_EQ(m->Drawings()->ScaleY(), QStringLiteral("1:50")) << i;
            EXPECT_EQ(m->Drawings()->FactorY(), 50) << i;
        }
    }
    m->Drawings()->SetDrawingIndex(3);
    // Drawing 3 was not selected and holds cells, so it has no scale.
    EXPECT_TRUE(m->Drawings()->Scale().isEmpty());
    // The shown drawing's texts follow.
    EXPECT_EQ(m->lblScale->text(), QStringLiteral("Scale: 1:50"));
    // The factor is shown with four decimals, so 50 reads "50.0000".
    EXPECT_EQ(m->lblFactor->text(), QStringLiteral("Factor: 50.0000"));
}

TEST_F(ManagerTest, TheHelpButtonPressedAgainEndsContextHelpWithoutATopic)
{
    add(png("a.png"));
    fill(0);
    show();
    QTest::mouseClick(m->asbHelp, Qt::LeftButton);
    EXPECT_TRUE(m->ContextHelpMode());
    // Pressing the button again leaves help mode without asking for a topic.
    QTest::mouseClick(m->asbHelp, Qt::LeftButton);
    EXPECT_FALSE(m->ContextHelpMode());
    // A help-only click on a check box leaves it as it was.
    const bool hidden = m->cbDeleted->isChecked();
    QTest::mouseClick(m->asbHelp, Qt::LeftButton);
    // In help mode the click does not toggle the box or hide the drawing, and help mode ends.
    QTest::mouseClick(m->cbDeleted, Qt::LeftButton);
    EXPECT_EQ(m->cbDeleted->isChecked(), hidden);
    EXPECT_FALSE(m->Drawings()->getHidden(0));
    EXPECT_FALSE(m->ContextHelpMode());
}

// The rest of the look: the File button's colour by style group, the File menu's selected text in the window-text
// colour for the styles that ask for it, the glow buttons in the form's font, and the raster viewer's help page.
TEST_F(ManagerTest, TheFileButtonMenuGlowButtonsAndViewerTakeTheLook)
{
    fill(-1);
    const struct
    {
        TTMSStyle style;
        QRgb file;
        bool windowTextSelection;
    } rows[] = {{tsOffice2013White, qRgb(0x21, 0x73, 0x46), false},
                {tsOffice2013Gray, qRgb(0x21, 0x73, 0x46), false},
                {tsWindows10, qRgb(0x00, 0x72, 0xC6), true},
                {tsOffice2019White, qRgb(0x00, 0x72, 0xC6), true},
                {tsOffice2016Black, qRgb(0x00, 0x72, 0xC6), false}};
    for (const auto &r : rows) {
        SCOPED_TRACE(int(r.style));
        m->SetStyle(r.style);
        EXPECT_EQ(m->asbManager->palette().color(QPalette::Button).rgb(), r.file);
        const QPalette menu = m->apmFile->palette();
        EXPECT_EQ(menu.color(QPalette::HighlightedText) == menu.color(QPalette::WindowText), r.windowTextSelection);
    }
    QFont form(QStringLiteral("Liberation Serif"));
    form.setPixelSize(17);
    // The glow buttons follow the form's font, so each reads pixel size 17.
    m->setFont(form);
    for (QToolButton *b : {m->agbOK, m->agbSetup, m->agbShowHidden ? m->agbShowHidden : m->agbOK})
        EXPECT_EQ(b->font().pixelSize(), 17) << b->text().toStdString();
    // The raster viewer carries its own help context.
    EXPECT_EQ(m->LEADViewer->property("HelpContext").toInt(), 3530);
}

// The styles with caption colours of their own give every tool bar's caption its border, its hot and its "to"
// colours as well as its fill and text; the other styles leave the captions in the style's look.
TEST_F(ManagerTest, TheStyleGivesTheToolbarCaptionsTheirColours)
{
    fill(-1);
    m->SetStyle(tsOffice2019Black);
    // Styles with their own caption colours return a value here.
    const std::optional<TManagerCaptionColors> black = ManagerCaptionColors(tsOffice2019Black);
    ASSERT_TRUE(black.has_value());
    // All four toolbars take every caption colour of that style, not only fill and text.
    for (TNXWAdvToolbar *t : {m->atbDrawing, m->atbHidden, m->atbSetup, m->atbFinish}) {
        const std::optional<TToolbarCaptionColors> c = t->CaptionColors();
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(c->Border, black->CaptionBorder);
        EXPECT_EQ(c->BorderHot, black->CaptionBorderHot);
        EXPECT_EQ(c->Caption, black->Caption);
        EXPECT_EQ(c->CaptionHot, black->CaptionHot);
        EXPECT_EQ(c->CaptionTo, black->CaptionTo);
        EXPECT_EQ(c->Text, black->Text);
        EXPECT_EQ(c->TextHot, black->TextHot);
    }
    m->SetStyle(tsOffice2013LightGray);
    // For a style with no caption colours, no toolbar anywhere in the form keeps any.
    for (TNXWAdvToolbar *t : m->findChildren<TNXWAdvToolbar *>())
        EXPECT_FALSE(t->CaptionColors().has_value());
}

TEST_F(ManagerTest, TheStyleChoosesTheCaseOfThePageCaptions)
{
    fill(-1);
    const struct
    {
        TTMSStyle style;
        const char *project, *file;
    } rows[] = {{tsOffice2010Blue, "Project", "File"}, {tsOffice2019Gray, "PROJECT", "FILE"},
                {tsOffice2010Black, "Project", "File"}, {tsWindows10, "PROJECT", "FILE"}};
    for (const auto &r : rows) {
        m->SetStyle(r.style);
        EXPECT_EQ(m->Style(), r.style);
        EXPECT_EQ(m->aoPagerManager->tabText(0), QString::fromLatin1(r.project)) << int(r.style);
        EXPECT_EQ(m->asbManager->text(), QString::fromLatin1(r.file)) << int(r.style);
        // Whatever the style, the zoom toolbar has the same bar colour as the drawing toolbar.
        EXPECT_EQ(m->atbZoom->BarColor(), m->atbDrawing->BarColor());
    }
}
