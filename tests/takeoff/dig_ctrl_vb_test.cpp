/*
 * Drives the takeoff window through its test level with real mouse clicks on the canvas and real
 * key presses, then checks the point lines the draw list stores, the prompts, the enabled and
 * checked state of actions, and the messages the level records instead of showing. The fixture
 * builds a fresh drawing list, draw list and window for each test, and begin() opens input without
 * a modal loop. The modal-run tests instead call StartFunction or StartScale and do their work in
 * a callback that WhenShown runs once the window is on screen. The table tests call the window's
 * static text helpers directly and need no window.
 */
#include "dig_ctrl_vb_level.h"
#include "support/modal.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <tuple>

#include "core/text_fields.h"
#include "platform/uipack/toolbar.h"
#include "ui/annotate_dialog.h"

using namespace tvxltest;

namespace {

// The window is on screen in its modal loop.
void whenShown(std::function<void(TakeoffTestLevel *)> action)
{
    // WhenShown hands the window over as its base type, so the cast relies on the shown window
    // being the fixture's TakeoffTestLevel.
    WhenShown<TfrmAdvDigCtrl_VB>([action](TfrmAdvDigCtrl_VB *w) { action(static_cast<TakeoffTestLevel *>(w)); });
}

class TakeoffWindowTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the window goes first, then the draw list it
    // points to, then the drawing list the draw list points to.
    TNXWDrawingListOS Drawings;
    LevelDrawList List;
    TakeoffTestLevel W;

    void SetUp() override
    {
        SetTolerance(1e-5);
        Drawings.AddDrawingEntry(QStringLiteral("plan.tif"), 1, 100, 100, 1000, 1000, -1);
        List.SetDrawingList(&Drawings);
        List.SetSRC(QStringLiteral("Sheet1!$B$7"));
        // 100 dots per inch at 1/4" = 1'-0": a 100-pixel square is four feet each way.
        List.XRes = 100;
        List.YRes = 100;
        List.SetUnits(1);
        List.SetAdjFactor(4);
        // The window gets the draw list only after its resolution, units and factor are set, so
        // the figures it shows come from this setup.
        W.SetDrawList(&List);
    }

    // Opens input for an action on the shown window, as StartFunction does without the modal loop.
    void begin(TTabletAction Action)
    {
        // The draw list and the window each keep their own tablet action, and the tests read both,
        // so both are set.
        List.SetTabletAction(Action);
        W.SetTabletAction(Action);
        W.BeginTakeoff();
        W.PrepareShow();
        W.show();
        W.activateWindow();
        // A fatal assertion here ends only begin(), not the calling test. Waiting for activation
        // matters because the key presses below go to the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&W));
    }
    // (0, 0) would be taken for the widget's centre.
    void click(int X, int Y) { QTest::mouseClick(W.Canvas, Qt::LeftButton, {}, QPoint(X, Y)); }
    // Keys go to the window itself, not the canvas, so they pass through the window's shortcuts.
    void key(Qt::Key K, Qt::KeyboardModifiers M = {}) { QTest::keyClick(&W, K, M); }
    QStringList lines() const { return List.CurrentList()->Lines(); }
    // QStringList::value returns an empty string for an out-of-range index, so an empty cell gives
    // "" instead of a crash.
    QString lastLine() const { return lines().value(lines().size() - 1); }
    QStringList actions() const
    {
        QStringList out;
        for (const QString &l : lines())
            out << l.section(QLatin1Char(','), 0, 0);
        return out;
    }
    // Corners (50,50), (150,50), (150,150), (50,150) in perimeter order. Each side is 100 pixels,
    // which is one inch at 100 dots and four feet at a factor of 4, so the closed square measures
    // 16.
    void square()
    {
        click(50, 50);
        click(150, 50);
        click(150, 150);
        click(50, 150);
    }
};

TEST_F(TakeoffWindowTest, AreaClosesAtFirstPointAndShowsTheArea)
{
    begin(taArea);
    EXPECT_EQ(W.Prompt, QStringLiteral("Select first point on perimeter of area."));
    square();
    EXPECT_EQ(W.Prompt, QStringLiteral("Select next point on perimeter of area."));
    key(Qt::Key_Return);
    // Return closes the figure with a line that repeats the first click's coordinates, not the
    // last click's.
    EXPECT_EQ(lastLine(), QStringLiteral("4,50,50"));
    EXPECT_EQ(actions(), (QStringList{"1", "3", "3", "3", "4"}));
    // 4 ft × 4 ft from the fixture's scale.
    EXPECT_NEAR(List.digArea, 16.0, 1e-6);
    EXPECT_EQ(W.edtArea->text(), List.digAreaString);
    // After closing, the window expects a new figure's first point again.
    EXPECT_TRUE(W.First);
    EXPECT_EQ(W.Prompt, QStringLiteral("Select first point on perimeter of area."));
}

// While the area is drawn its field, "Area:", shows the area measured (the figures closed so far), never the length
// of the side just drawn.
TEST_F(TakeoffWindowTest, TheAreaFieldShowsTheAreaWhileItIsDrawn)
{
    begin(taArea);
    EXPECT_EQ(W.lblArea->text(), QStringLiteral("Area:"));
    square();
    EXPECT_EQ(W.edtArea->text(), List.digAreaString);
    EXPECT_NE(W.edtArea->text(), List.digSegmentString) << "the last side";
    key(Qt::Key_Return);
    // These two points open a second figure that is not closed, so the area must still be the
    // first square's 16.
    click(60, 60);
    click(70, 60);
    EXPECT_NEAR(List.digArea, 16.0, 1e-6);
    EXPECT_EQ(W.edtArea->text(), List.digAreaString) << "the first square, while the second figure is drawn";
}

TEST_F(TakeoffWindowTest, BackspaceAfterCloseReopensTheRunAndKeepsItsStart)
{
    begin(taArea);
    square();
    key(Qt::Key_Return);
    // Backspace removes only the closing line. The four clicked points stay, and the run is open
    // again.
    key(Qt::Key_Backspace);
    EXPECT_EQ(actions(), (QStringList{"1", "3", "3", "3"}));
    EXPECT_FALSE(W.First);
    EXPECT_EQ(W.Prompt, QStringLiteral("Select next point on perimeter of area."));
    // Keypad Enter closes the figure just as Return does.
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(lastLine(), QStringLiteral("4,50,50"));
}

TEST_F(TakeoffWindowTest, NegativePartStartsWithNegativeMove)
{
    begin(taArea);
    square();
    key(Qt::Key_Return);
    // Keypad minus turns negative on; keypad plus, below, turns it off.
    key(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_TRUE(List.Negative);
    EXPECT_TRUE(W.actNegative->isChecked());
    click(60, 60);
    click(70, 60);
    click(70, 70);
    key(Qt::Key_Return);
    // Skips the first square's five lines. The expected codes show only what the negative part
    // writes.
    EXPECT_EQ(actions().mid(5), (QStringList{"5", "3", "3", "4"}));
    key(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_FALSE(List.Negative);
    // The Negative button turns into Positive while negative.
    W.UpdateTakeoffActions();
    // Each click flips List.Negative, and the button's checked state follows it.
    W.btnNegative->click();
    EXPECT_TRUE(List.Negative);
    EXPECT_TRUE(W.btnNegative->isChecked());
    W.btnNegative->click();
    EXPECT_FALSE(List.Negative);
    EXPECT_TRUE(W.mnuEdit->actions().contains(W.actNegative));
}

TEST_F(TakeoffWindowTest, CircleTakesThreeClicksAndCloseIsDisabledMeanwhile)
{
    begin(taArea);
    // Alt+C chooses the circle before any point is taken.
    key(Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(W.Prompt, QStringLiteral("Select first point on circle."));
    click(100, 50);
    EXPECT_EQ(W.Prompt, QStringLiteral("Select second point on circle."));
    // Closing stays disabled until the circle's third point is in.
    EXPECT_FALSE(W.actCloseArea_EndLine->isEnabled());
    click(150, 100);
    EXPECT_EQ(W.Prompt, QStringLiteral("Select last point on circle."));
    EXPECT_FALSE(W.actCloseArea_EndLine->isEnabled());
    EXPECT_TRUE(W.actCircle->isChecked());
    click(100, 150);
    // A circle writes one line per click, each with its own code, and no closing line. The run is
    // then ready for a new first point.
    EXPECT_EQ(actions(), (QStringList{"8", "9", "10"}));
    EXPECT_TRUE(W.actCloseArea_EndLine->isEnabled());
    EXPECT_TRUE(W.First);
    EXPECT_GT(List.digArea, 0.0);
}

TEST_F(TakeoffWindowTest, NegativeCircleAndRectangleStartNegative)
{
    begin(taArea);
    // Negative is on before the shapes are chosen. Compared with the plain circle's codes "8",
    // "9", "10", only each shape's first line carries a different code.
    key(Qt::Key_Minus, Qt::KeypadModifier);
    key(Qt::Key_C, Qt::AltModifier);
    click(100, 50);
    click(150, 100);
    click(100, 150);
    key(Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(W.Prompt, QStringLiteral("Select first corner of rectangle."));
    click(10, 10);
    click(20, 10);
    click(20, 20);
    // The rectangle's three clicks write three lines; the test fixes no fourth line.
    EXPECT_EQ(actions(), (QStringList{"14", "9", "10", "15", "12", "13"}));
}

TEST_F(TakeoffWindowTest, ArcAfterTwoPointsTakesTwoClicks)
{
    begin(taArea);
    key(Qt::Key_A, Qt::AltModifier);
    // Choosing the arc with no point taken writes nothing.
    EXPECT_TRUE(lines().isEmpty()) << "Arc before a first point does nothing";
    click(50, 50);
    click(150, 50);
    key(Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(W.Prompt, QStringLiteral("Select second point on arc."));
    EXPECT_TRUE(W.actArc->isChecked());
    click(200, 100);
    EXPECT_EQ(W.Prompt, QStringLiteral("Select last point of arc."));
    EXPECT_FALSE(W.actCloseArea_EndLine->isEnabled());
    click(150, 150);
    // The arc's two clicks follow the two ordinary points, and after them the run goes on as a
    // normal perimeter.
    EXPECT_EQ(actions(), (QStringList{"1", "3", "6", "7"}));
    EXPECT_TRUE(W.actCloseArea_EndLine->isEnabled());
    EXPECT_EQ(W.Prompt, QStringLiteral("Select next point on perimeter of area."));
}

TEST_F(TakeoffWindowTest, CountPointsShowTheCount)
{
    begin(taCount);
    click(10, 10);
    click(20, 10);
    click(30, 10);
    // Each count click writes one line.
    EXPECT_EQ(actions(), (QStringList{"2", "2", "2"}));
    EXPECT_EQ(W.edtCount->text(), List.digCountString());
    EXPECT_EQ(W.Prompt, QStringLiteral("Select next point."));
    key(Qt::Key_Backspace);
    // Backspace removes one count point.
    EXPECT_EQ(lines().size(), 2);
}

TEST_F(TakeoffWindowTest, ContinuousLineMeasuresAndEndsWithoutAPoint)
{
    begin(taContLine);
    click(10, 10);
    click(110, 10);
    click(110, 110);
    // Two legs of 100 pixels, 4 ft each, give 8. On failure the stored lines are printed.
    EXPECT_NEAR(List.digLength, 8.0, 1e-6) << lines().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(W.edtLength->text(), List.digLengthString);
    EXPECT_EQ(W.Prompt, QStringLiteral("Select next point on line."));
    key(Qt::Key_Return);
    // Unlike an area, ending a line with Return writes no closing line.
    EXPECT_EQ(actions(), (QStringList{"1", "3", "3"}));
    EXPECT_EQ(W.Prompt, QStringLiteral("Select first point on line."));
    EXPECT_TRUE(W.First);
}

TEST_F(TakeoffWindowTest, SectionLinesAlternatePromptsAndClose)
{
    begin(taSecLine);
    click(10, 10);
    // Section lines come in pairs: a start click, then an end click. Closing is allowed only after
    // a pair is complete.
    EXPECT_EQ(W.Prompt, QStringLiteral("Select end point of line."));
    EXPECT_FALSE(W.actCloseArea_EndLine->isEnabled());
    click(110, 10);
    EXPECT_EQ(W.Prompt, QStringLiteral("Select start point of next line."));
    EXPECT_TRUE(W.actCloseArea_EndLine->isEnabled());
    click(10, 110);
    click(10, 210);
    EXPECT_EQ(actions(), (QStringList{"1", "3", "1", "3"}));
    // (10,10)–(110,10) and (10,110)–(10,210) are each 100 pixels, 4 ft, so the total is 8.
    EXPECT_NEAR(List.digLength, 8.0, 1e-6);
}

// Taking away the end of a section must leave the section waiting for its end, not start a new one.
TEST_F(TakeoffWindowTest, SectionEndDeletedWaitsForTheEndAgain)
{
    begin(taSecLine);
    click(10, 10);
    click(100, 0);
    // Removing a section's end leaves its start waiting, so the next click is taken as that end
    // and not as a new start.
    key(Qt::Key_Backspace);
    EXPECT_FALSE(W.First);
    click(10, 110);
    // Only two lines: the click at (10,110) became the first section's end.
    EXPECT_EQ(actions(), (QStringList{"1", "3"}));
}

TEST_F(TakeoffWindowTest, CommentBlockIsAnchorFontTextAndEnd)
{
    begin(taCount);
    // The dialog's text is filled in before the action is switched to comment, so the click below
    // writes it straight away.
    W.AnnotateDlg()->Append(QStringLiteral("first"));
    W.AnnotateDlg()->Append(QStringLiteral("second"));
    // The action is switched without BeginTakeoff, so the first-point state from begin() carries
    // over.
    W.SetTabletAction(taAnnotate);
    click(30, 40);
    const QStringList l = lines();
    ASSERT_EQ(l.size(), 5);
    // The anchor holds the click's coordinates. The font, text and end lines hold zeros there, and
    // the text and end lines are matched exactly.
    EXPECT_EQ(l[0], QStringLiteral("20,30,40"));
    EXPECT_TRUE(l[1].startsWith(QStringLiteral("27,0,0,")));
    EXPECT_EQ(l[2], QStringLiteral("21,0,0,first"));
    EXPECT_EQ(l[3], QStringLiteral("21,0,0,second"));
    EXPECT_EQ(l[4], QStringLiteral("22,0,0"));
}

// The selected line may be any line of the block, not only its anchor: the font still comes from the font line.
TEST_F(TakeoffWindowTest, EditAnnotationFromATextLineKeepsTheFont)
{
    begin(taArea);
    const QString font = FontToString(QFont(QStringLiteral("Serif"), 14));
    // Stored cells use CRLF between lines. The block runs from the anchor "20,30,40" to the end
    // line "22,0,0".
    List.CurrentList()->SetText(QStringList{"1,0,0", "3,10,0", "4,0,0", "20,30,40", "27,0,0," + font,
                                            "21,0,0,first", "21,0,0,second", "22,0,0"}
                                    .join(QStringLiteral("\r\n")));
    // Index 6 is the second text line, "21,0,0,second", which is neither the anchor nor the font
    // line.
    List.SelectedPoint = 6;
    QStringList shown;
    WhenShown<TdlgAdvAnnotate>([&shown](TdlgAdvAnnotate *d) {
        // The dialog must open with every text line of the block, not just the selected one.
        shown << d->getLine(0) << d->getLine(1);
        d->SetText(QStringLiteral("changed"));
        d->SetModalResult(mrOk);
    });
    W.actTOEdit->trigger();
    EXPECT_EQ(shown, (QStringList{"first", "second"}));
    // Both old text lines are replaced by the single new line. The anchor, font line and end line
    // stay in place, and the figure before the comment is untouched.
    EXPECT_EQ(lines(), (QStringList{"1,0,0", "3,10,0", "4,0,0", "20,30,40", "27,0,0," + font, "21,0,0,changed",
                                    "22,0,0"}));
    // Editing goes back to the action in use and leaves object selection.
    EXPECT_EQ(W.TabletAction(), taArea);
    EXPECT_FALSE(List.ShowPoints());
}

// A stored comment that lost its end line: editing it replaces that comment only.
TEST_F(TakeoffWindowTest, EditAnnotationWithoutAnEndLineKeepsTheNextComment)
{
    begin(taCount);
    // The first comment has no end line of its own; the only "22,0,0" belongs to the second
    // comment.
    List.CurrentList()->SetText(QStringList{"1,0,0", "20,30,40", "21,0,0,first", "20,60,70", "21,0,0,second",
                                            "22,0,0"}
                                    .join(QStringLiteral("\r\n")));
    // Index 2 is the first comment's text line.
    List.SelectedPoint = 2;
    WhenShown<TdlgAdvAnnotate>([](TdlgAdvAnnotate *d) {
        d->SetText(QStringLiteral("changed"));
        d->SetModalResult(mrOk);
    });
    W.actTOEdit->trigger();
    const QStringList l = lines();
    ASSERT_GE(l.size(), 4);
    // The untouched comment must directly follow the first line and stay whole. Where the edited
    // comment lands is not fixed, only that it appears once and keeps its anchor.
    EXPECT_EQ(l.mid(0, 4), (QStringList{"1,0,0", "20,60,70", "21,0,0,second", "22,0,0"}));
    EXPECT_EQ(l.filter(QStringLiteral("second")).size(), 1);
    EXPECT_EQ(l.filter(QStringLiteral("changed")).size(), 1);
    EXPECT_TRUE(l.contains(QStringLiteral("20,30,40"))) << "the edited comment keeps its anchor";
}

// The comment dialog opens the window's help file and shows its messages through the window, which answers them.
TEST_F(TakeoffWindowTest, TheCommentDialogsHelpAndMessagesAreTheWindows)
{
    // Set before begin(), and the dialog is expected to report the same path.
    W.HelpFile = QStringLiteral("/help/takeoff.chm");
    begin(taCount);
    EXPECT_EQ(W.AnnotateDlg()->HelpFile, W.HelpFile);
    ASSERT_TRUE(W.AnnotateDlg()->OnMessageEvent);
    // The level's MessageDlg records each message and returns Answer. Setting mrCancel shows that
    // the answer comes from the window and not from a default.
    W.Answer = mrCancel;
    qint32 result = 0;
    W.AnnotateDlg()->OnMessageEvent(QStringLiteral("Annotation Font"), QStringLiteral("No such font."), mtWarning,
                                    TMsgDlgButtons{mbOK, mbCancel}, 0, mbOK, result, nullptr);
    ASSERT_EQ(W.Messages.size(), 1u);
    EXPECT_EQ(W.Messages[0].Caption, QStringLiteral("Annotation Font"));
    EXPECT_EQ(W.Messages[0].Text, QStringLiteral("No such font."));
    // The window's answer is written back through the event's result argument.
    EXPECT_EQ(result, mrCancel);
}

TEST_F(TakeoffWindowTest, PopupShowsEntriesForTheModeWithoutHidingTheTools)
{
    begin(taArea);
    square();
    key(Qt::Key_Return);
    // Lists only visible actions and writes separators as "-", so the popup can be compared with a
    // fixed list.
    auto shown = [this] {
        QStringList out;
        for (QAction *a : W.popView->actions())
            if (a->isVisible())
                out << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return out;
    };
    // With a finished area the popup offers the drawing entries.
    W.popViewPopup();
    EXPECT_EQ(shown(), (QStringList{"&Close Area/End Line", "Stop Takeoff", "-", "Negative area or line", "-", "Arc",
                                    "Circle", "Rectangle", "Comment", "Highlight", "-", "&Delete Last Point",
                                    "Delete &All Points", "-", "Select Object"}));
    W.actSelectObject->trigger();
    ASSERT_TRUE(List.ShowPoints());
    W.popViewPopup();
    // In selection mode the popup switches to the object entries. The toolbar's actions stay
    // visible, so the popup hides its entries without hiding the actions.
    EXPECT_EQ(shown(), (QStringList{"Edit Annotation...", "Move", "Delete Selected Object", "-", "Cancel"}));
    EXPECT_TRUE(W.actArc->isVisible()) << "the toolbar keeps its buttons";
    // The last entry, Cancel, leaves selection mode and unchecks Select Object.
    W.popView->actions().last()->trigger();
    EXPECT_FALSE(List.ShowPoints());
    EXPECT_FALSE(W.actSelectObject->isChecked());
}

TEST_F(TakeoffWindowTest, CloseAndCancelWaitWhileBusy)
{
    // Runs inside StartFunction's modal loop. While busy, both Cancel and Close are ignored and
    // the window stays up. Once busy is cleared, Cancel ends the loop.
    whenShown([](TakeoffTestLevel *w) {
        w->SetBusy(true);
        w->actCancel->trigger();
        w->actClose->trigger();
        EXPECT_TRUE(w->isVisible());
        w->SetBusy(false);
        w->actCancel->trigger();
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Count"), taCount), mrCancel);
}

TEST_F(TakeoffWindowTest, DeleteAllDoesNothingMidCircle)
{
    begin(taArea);
    key(Qt::Key_C, Qt::AltModifier);
    click(100, 50);
    click(150, 100);
    // With two of the circle's three points in, Delete All removes nothing and shows no message.
    W.actDeleteAll->trigger();
    EXPECT_EQ(lines().size(), 2);
    EXPECT_TRUE(W.Messages.empty());
}

TEST_F(TakeoffWindowTest, HighlightRunStartsLinesAndEnds)
{
    begin(taArea);
    // Triggering highlight switches the window's action to highlight. Triggering it again, below,
    // returns to area.
    W.actHighlight->trigger();
    EXPECT_EQ(W.TabletAction(), taHighlight);
    EXPECT_EQ(W.Prompt, QStringLiteral("Select first point on perimeter of hightlight."));
    click(10, 10);
    click(20, 10);
    click(20, 20);
    W.actHighlight->trigger();
    EXPECT_EQ(W.TabletAction(), taArea);
    // The highlight writes its own start, line and end codes, and ending it adds the last line
    // without a click.
    EXPECT_EQ(actions(), (QStringList{"23", "24", "24", "25"}));
}

// --- tables -----------------------------------------------------------------------------------------------------

TEST(TakeoffWindowTables, InvalidCellTextNamesBothKinds)
{
    struct Case
    {
        // Cell is the kind the cell already holds; Wanted is the kind being started.
        TTabletAction Cell, Wanted;
        const char *CellWord, *WantedWord;
    };
    for (const Case &c : {Case{taCount, taArea, "count", "area"}, Case{taArea, taContLine, "area", "continuous line"},
                          Case{taSecLine, taScale, "sectional line", "scale"}, Case{taPrint, taCount, "print", "count"},
                          Case{taHighlight, taCount, "no", "count"}}) {
        EXPECT_EQ(TfrmAdvDigCtrl_VB::InvalidCellText(c.Cell, c.Wanted),
                  QStringLiteral("This cell currently contains ") + QLatin1String(c.CellWord) +
                      QStringLiteral(" information. You are trying to digitize ") + QLatin1String(c.WantedWord) +
                      QStringLiteral(" information.\n\nPress OK to clear the current information and start "
                                     "digitizing. Press Cancel to save the current information and return to the "
                                     "workbook."));
    }
}

TEST(TakeoffWindowTables, PromptTable)
{
    struct Case
    {
        TTabletAction Action;
        TDrawAction Value;
        // A null Prompt means PromptFor must return false and leave the string as it was.
        const char *Prompt; // nullptr: unchanged
    };
    const Case cases[] = {
        {taScale, daMove, "Select end of known distance."},
        {taScale, daLine, "Select beginning of known distance."},
        {taCount, daClose, "Select next point."},
        {taSecLine, daMove, "Select end point of line."},
        {taSecLine, daNone, "Select start point of next line."},
        {taContLine, daNegMove, "Select next point on line."},
        {taArea, daArc3, "Select next point on perimeter of area."},
        {taHighlight, daClose, "Select first point on perimeter of hightlight."},
        {taArea, daArc0, "Select second point on arc."},
        {taArea, daArc2, "Select last point of arc."},
        {taContLine, daNegCircle1, "Select second point on circle."},
        {taContLine, daCircle2, "Select last point on circle."},
        {taArea, daRect0, "Select first corner of rectangle."},
        {taArea, daNegRect1, "Select second corner of rectangle."},
        {taArea, daRect2, "Select last corner of rectangle."},
        {taArea, daRect3, "Select first point on perimeter of area."},
        {taArea, daPoint, nullptr},
        {taArea, daCloseArea, nullptr},
        {taArea, daHighlightLine, nullptr},
        {taPrint, daMove, nullptr},
        {taAnnotate, daNone, nullptr},
    };
    for (const Case &c : cases) {
        // "old" is a sentinel: it must survive every pair that yields no prompt.
        QString prompt = QStringLiteral("old");
        const bool changed = TfrmAdvDigCtrl_VB::PromptFor(c.Action, c.Value, prompt);
        EXPECT_EQ(changed, c.Prompt != nullptr) << int(c.Action) << "/" << int(c.Value);
        EXPECT_EQ(prompt, c.Prompt ? QString::fromLatin1(c.Prompt) : QStringLiteral("old"));
    }
}

TEST(TakeoffWindowTables, ScaleAndFactorLabels)
{
    // With the C locale the factor uses a dot, so the expected strings are fixed.
    QLocale::setDefault(QLocale::c());
    struct Case
    {
        int Units;
        bool Dual;
        const char *Scale, *Factor;
    };
    const Case cases[] = {
        {1, false, "Scale: 1/4\" = 1'-0\"", "Factor: 12.0000"},
        {2, false, "Scale: 1/4\" = 1'-0\"(Metric)", "Factor: 12.0000"},
        {3, false, "Scale: 1/4\" = 1'-0\"(English)", "Factor: 12.0000"},
        {7, false, "Scale: 1/4\" = 1'-0\"", "Factor: 12.0000"},
        {1, true, "Scale: 1/4\" = 1'-0\"-1/8\" = 1'-0\"", "Factor: 12.0000-2.5000"},
    };
    for (const Case &c : cases) {
        // A fresh drawing list and draw list for each case, so no setting carries over between
        // cases.
        TNXWDrawingListOS drawings;
        drawings.AddDrawingEntry(QStringLiteral("plan.tif"), 1, 100, 100, 1000, 1000, -1);
        LevelDrawList list;
        list.SetDrawingList(&drawings);
        list.SetSRC(QStringLiteral("Sheet1!$B$7"));
        list.SetUnits(c.Units);
        list.SetScale(QStringLiteral("1/4\" = 1'-0\""));
        list.SetFactor(12);
        list.SetDualScale(c.Dual);
        list.SetYScale(QStringLiteral("1/8\" = 1'-0\""));
        list.SetFactorY(2.5);
        QString scale, factor;
        TfrmAdvDigCtrl_VB::ScaleLabelTexts(list, scale, factor);
        EXPECT_EQ(scale, QString::fromUtf8(c.Scale)) << c.Units;
        EXPECT_EQ(factor, QString::fromUtf8(c.Factor)) << c.Units;
    }
}

// The factor is fixed notation in the user's decimal separator: thousands are never grouped.
TEST(TakeoffWindowTables, FactorLabelsGroupNoThousands)
{
    // A default-constructed QLocale is the current default; it is restored after the loop.
    const QLocale was;
    for (const auto &[locale, single, dual] :
         {std::tuple{QLocale(QLocale::English, QLocale::UnitedStates), "Factor: 1200.0000",
                     "Factor: 1200.0000-2500.5000"},
          std::tuple{QLocale(QLocale::German, QLocale::Germany), "Factor: 1200,0000", "Factor: 1200,0000-2500,5000"}}) {
        QLocale::setDefault(locale);
        TNXWDrawingListOS drawings;
        drawings.AddDrawingEntry(QStringLiteral("plan.tif"), 1, 100, 100, 1000, 1000, -1);
        LevelDrawList list;
        list.SetDrawingList(&drawings);
        list.SetSRC(QStringLiteral("Sheet1!$B$7"));
        list.SetUnits(1);
        list.SetFactor(1200);
        list.SetFactorY(2500.5);
        QString scale, factor;
        TfrmAdvDigCtrl_VB::ScaleLabelTexts(list, scale, factor);
        // 1200 gets no group separator in either locale, and German writes the decimal comma.
        EXPECT_EQ(factor, QString::fromLatin1(single)) << locale.name().toStdString();
        list.SetDualScale(true);
        TfrmAdvDigCtrl_VB::ScaleLabelTexts(list, scale, factor);
        EXPECT_EQ(factor, QString::fromLatin1(dual)) << locale.name().toStdString();
    }
    QLocale::setDefault(was);
}

TEST(TakeoffWindowTables, ShapeIncompleteTexts)
{
    EXPECT_EQ(TfrmAdvDigCtrl_VB::ShapeIncompleteText(daArc0), QStringLiteral("Complete the arc before ending the takeoff."));
    EXPECT_EQ(TfrmAdvDigCtrl_VB::ShapeIncompleteText(daNegCircle1),
              QStringLiteral("Complete the circle before ending the takeoff."));
    EXPECT_EQ(TfrmAdvDigCtrl_VB::ShapeIncompleteText(daNegRect1),
              QStringLiteral("Complete the rectangle before ending the takeoff."));
    // A plain line has nothing to complete, so the text is empty.
    EXPECT_TRUE(TfrmAdvDigCtrl_VB::ShapeIncompleteText(daLine).isEmpty());
}

// Delete Last Point by the action of the last line of a line cell: what stays and whether the run is open.
TEST_F(TakeoffWindowTest, DeleteLastByLastAction)
{
    struct Case
    {
        QStringList Before;
        QStringList After;
        bool First;
    };
    // Each case gives a line cell's stored lines, what Backspace leaves, and whether the run then
    // waits for a first point. If the cell ends in "2,5,5", nothing is removed and First stays
    // true. Removing a run's only start point leaves the previous figure closed.
    const Case cases[] = {
        {{"1,0,0", "3,10,0", "3,10,10"}, {"1,0,0", "3,10,0"}, false},
        {{"1,0,0", "3,10,0", "4,0,0", "1,50,50", "3,60,50"}, {"1,0,0", "3,10,0", "4,0,0", "1,50,50"}, false},
        {{"1,0,0", "3,10,0", "4,0,0", "1,50,50"}, {"1,0,0", "3,10,0", "4,0,0"}, true},
        {{"1,0,0", "3,10,0", "6,20,5", "7,30,0"}, {"1,0,0", "3,10,0", "6,20,5"}, false},
        {{"8,0,0", "9,10,10", "10,0,20"}, {"8,0,0", "9,10,10"}, false},
        {{"1,0,0", "3,10,0", "2,5,5"}, {"1,0,0", "3,10,0", "2,5,5"}, true},
    };
    begin(taContLine);
    for (const Case &c : cases) {
        List.CurrentList()->SetText(c.Before.join(QStringLiteral("\r\n")));
        // First is forced to true and the actions refreshed, so the state after Backspace comes
        // only from the window's reading of the stored lines.
        W.First = true;
        W.UpdateTakeoffActions();
        key(Qt::Key_Backspace);
        EXPECT_EQ(lines(), c.After) << c.Before.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(W.First, c.First) << c.Before.join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(TakeoffWindowTest, UpdateTakeoffActionsRules)
{
    begin(taArea);
    // With no points: selection, deletion and arc are off, while the shapes, negative and comment
    // are on.
    EXPECT_FALSE(W.actSelectObject->isEnabled()) << "no points";
    EXPECT_FALSE(W.actDeleteLast->isEnabled());
    EXPECT_FALSE(W.actArc->isEnabled());
    EXPECT_TRUE(W.actCircle->isEnabled());
    EXPECT_TRUE(W.actRectangle->isEnabled());
    EXPECT_TRUE(W.actNegative->isEnabled());
    EXPECT_TRUE(W.actAnnotate->isEnabled());
    click(10, 10);
    click(20, 10);
    W.UpdateTakeoffActions();
    EXPECT_TRUE(W.actSelectObject->isEnabled());
    EXPECT_TRUE(W.actDeleteLast->isEnabled());
    EXPECT_TRUE(W.actArc->isEnabled()) << "run started";
    // Once a run is open, starting a circle, switching to negative or adding a comment is refused.
    EXPECT_FALSE(W.actCircle->isEnabled()) << "run open";
    EXPECT_FALSE(W.actNegative->isEnabled());
    EXPECT_FALSE(W.actAnnotate->isEnabled());
    EXPECT_TRUE(W.atbRounding->isEnabled());
    // SetTabletAction alone updates the rounding and measurement bars, with no
    // UpdateTakeoffActions call.
    W.SetTabletAction(taCount);
    EXPECT_FALSE(W.atbRounding->isEnabled());
    EXPECT_TRUE(W.atbMeasurement->isEnabled());
    W.SetTabletAction(taHighlight);
    EXPECT_FALSE(W.atbMeasurement->isEnabled());
}

TEST_F(TakeoffWindowTest, SelectObjectMidAreaAsksAndCancelLeavesIt)
{
    begin(taArea);
    click(10, 10);
    click(20, 10);
    click(20, 20);
    // The open area makes Select Object ask first; cancelling leaves the three points and stays
    // out of selection.
    W.Answer = mrCancel;
    W.actSelectObject->trigger();
    ASSERT_EQ(W.Messages.size(), 1u);
    EXPECT_EQ(W.Messages[0].Caption, QStringLiteral("Complete Takeoff"));
    EXPECT_FALSE(List.ShowPoints());
    EXPECT_EQ(lines().size(), 3);
    W.Answer = mrOk;
    W.actSelectObject->trigger();
    EXPECT_TRUE(List.ShowPoints());
    // On OK the area is closed at its first point before selection mode begins.
    EXPECT_EQ(lastLine(), QStringLiteral("4,10,10"));
}

// --- the modal run ----------------------------------------------------------------------------------------------

TEST_F(TakeoffWindowTest, ScaleSecondPointEndsInputWithoutFurtherClick)
{
    // The callback runs once StartScale's modal loop shows the window.
    whenShown([this](TakeoffTestLevel *w) {
        EXPECT_EQ(w->Prompt, QStringLiteral("Select beginning of known distance."));
        click(10, 10);
        EXPECT_EQ(w->Prompt, QStringLiteral("Select end of known distance."));
        // The second point ends input by itself: FinishFunction runs once and the loop returns
        // mrOk with no further action.
        click(110, 10);
    });
    EXPECT_EQ(W.StartScale(), mrOk);
    EXPECT_EQ(W.Finishes, 1);
    EXPECT_EQ(lines().size(), 2);
}

TEST_F(TakeoffWindowTest, ClosingResults)
{
    struct Case
    {
        // Close acts on the shown window and Result is what StartFunction must return.
        std::function<void(TakeoffTestLevel *)> Close;
        int Result;
        const char *Name;
    };
    const Case cases[] = {
        {[](TakeoffTestLevel *w) { QTest::keyClick(w, Qt::Key_F4, Qt::ControlModifier); }, mrOk, "Ctrl+F4"},
        {[](TakeoffTestLevel *w) { QTest::keyClick(w, Qt::Key_F4, Qt::AltModifier); }, mrCancel, "Alt+F4"},
        {[](TakeoffTestLevel *w) { QTest::keyClick(w, Qt::Key_Escape); }, mrCancel, "Escape"},
        {[](TakeoffTestLevel *w) { w->close(); }, mrCancel, "close button"},
    };
    for (const Case &c : cases) {
        // Each run starts from an empty cell and a zero finish count.
        List.CurrentList()->Clear();
        W.Finishes = 0;
        // The case is captured by reference; it stays alive because StartFunction runs the
        // callback before the loop moves on.
        whenShown([&c](TakeoffTestLevel *w) {
            // The window is activated so the key presses reach it.
            w->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(w));
            c.Close(w);
        });
        EXPECT_EQ(W.StartFunction(QStringLiteral("Area"), taArea), c.Result) << c.Name;
        EXPECT_EQ(W.Finishes, c.Result == mrOk ? 1 : 0) << c.Name;
        // Every closing path resets the window's action to taNone.
        EXPECT_EQ(W.TabletAction(), taNone) << c.Name;
    }
}

TEST_F(TakeoffWindowTest, CloseWithOpenAreaClosesItOrRefuses)
{
    List.SetTabletAction(taArea);
    whenShown([this](TakeoffTestLevel *w) {
        click(10, 10);
        click(20, 10);
        // Two points cannot close an area, so closing is refused with a message and the window
        // stays open.
        EXPECT_FALSE(w->actCloseExecute());
        ASSERT_EQ(w->Messages.size(), 1u);
        EXPECT_EQ(w->Messages[0].Caption, QStringLiteral("Area Takeoff"));
        EXPECT_EQ(w->Messages[0].Text, QStringLiteral("Complete the area before ending the takeoff."));
        EXPECT_TRUE(w->isVisible());
        click(20, 20);
        // With three points Close succeeds: the area is closed at its first point and the run
        // returns mrOk.
        w->actClose->trigger();
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Area"), taArea), mrOk);
    EXPECT_EQ(lastLine(), QStringLiteral("4,10,10"));
}

// Circle chosen, no point clicked: nothing is unfinished and OK ends the takeoff; once its first point is in, the
// circle must be completed.
TEST_F(TakeoffWindowTest, CloseWithAShapeChosenButNotStarted)
{
    List.SetTabletAction(taArea);
    whenShown([](TakeoffTestLevel *w) {
        // The circle is only chosen; with no point in, closing succeeds and shows nothing.
        w->actCircle->trigger();
        EXPECT_TRUE(w->actCloseExecute());
        EXPECT_TRUE(w->Messages.empty());
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Area"), taArea), mrOk);

    // The second run starts with no recorded messages and an empty cell.
    W.Messages.clear();
    List.CurrentList()->Clear();
    whenShown([this](TakeoffTestLevel *w) {
        w->actCircle->trigger();
        click(50, 50);
        // With one circle point in, closing is refused with the circle's text, and Cancel then
        // ends the run.
        EXPECT_FALSE(w->actCloseExecute());
        ASSERT_EQ(w->Messages.size(), 1u);
        EXPECT_EQ(w->Messages[0].Text, QStringLiteral("Complete the circle before ending the takeoff."));
        w->actCancel->trigger();
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Area"), taArea), mrCancel);
}

TEST_F(TakeoffWindowTest, InvalidCellCancelKeepsTheCount)
{
    List.SetTabletAction(taCount);
    // The cell already holds two count points.
    List.CurrentList()->SetText(QStringLiteral("2,1,1\r\n2,2,2"));
    W.Answer = mrCancel;
    // Cancelling the question returns mrCancel before any shown-window callback is set up. The
    // lines and the count action are kept.
    EXPECT_EQ(W.StartFunction(QStringLiteral("Area"), taArea), mrCancel);
    ASSERT_EQ(W.Messages.size(), 1u);
    EXPECT_EQ(W.Messages[0].Caption, QStringLiteral("Invalid Cell"));
    EXPECT_EQ(lines().size(), 2);
    EXPECT_EQ(List.TabletAction(), taCount);
}

TEST_F(TakeoffWindowTest, InvalidCellOkEmptiesAndStarts)
{
    List.SetTabletAction(taCount);
    List.CurrentList()->SetText(QStringLiteral("2,1,1\r\n2,2,2"));
    // Answer is still mrOk, so the cell is emptied and the window opens; it is then cancelled.
    whenShown([](TakeoffTestLevel *w) { w->actCancel->trigger(); });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Area"), taArea), mrCancel);
    EXPECT_EQ(W.Messages.size(), 1u);
    EXPECT_TRUE(lines().isEmpty());
    // Accepting switches the draw list to the new kind.
    EXPECT_EQ(List.TabletAction(), taArea);
}

TEST_F(TakeoffWindowTest, NoActionShowsTheWindowWithoutInput)
{
    List.CurrentList()->SetText(QStringLiteral("2,1,1"));
    whenShown([](TakeoffTestLevel *w) {
        EXPECT_FALSE(w->GetTabletOpen());
        EXPECT_FALSE(w->mnuEdit->isEnabled());
        // The stored count point is not shown when there is no action.
        EXPECT_TRUE(w->edtCount->text().isEmpty());
        EXPECT_FALSE(w->atbScale->isEnabled());
        w->actCancel->trigger();
    });
    EXPECT_EQ(W.StartFunction(QStringLiteral("Drawing"), taNone), mrCancel);
    // Unlike a cancelled area run, this run calls FinishFunction once even though it ends with
    // Cancel.
    EXPECT_EQ(W.Finishes, 1);
}

TEST_F(TakeoffWindowTest, ReScaleAnswersTheCellsOwnQuantity)
{
    struct Case
    {
        TTabletAction Kind;
        const char *Points;
        double Result;
    };
    // 100 dots a paper inch, four feet an inch.
    for (const Case &c : {Case{taCount, "2,1,1\r\n2,2,2\r\n2,3,3", 3}, Case{taContLine, "1,0,0\r\n3,100,0", 4},
                          Case{taSecLine, "1,0,0\r\n3,0,50", 2},
                          Case{taArea, "1,0,0\r\n3,100,0\r\n3,100,100\r\n3,0,100\r\n4,0,0", 16},
                          Case{taDisplay, "2,1,1", 0}}) {
        List.SetTabletAction(c.Kind);
        List.CurrentList()->SetText(QString::fromLatin1(c.Points));
        EXPECT_NEAR(W.ReScale(), c.Result, 1e-9) << int(c.Kind);
    }
}

// Round Up is a ceiling to the step, as the engine measures: a whole foot stays (Round(x + 0.5) made 3 into 4).
TEST_F(TakeoffWindowTest, RoundUpIsTheEnginesCeiling)
{
    // A rounding step of 1.
    List.SetRounding(1);
    List.SetRoundUp(true);
    // 3 and 2 stay as they are, while 2.2 and 2.5 go up to 3.
    for (const auto &[x, want] : {std::pair{3.0, 3.0}, std::pair{2.0, 2.0}, std::pair{2.2, 3.0}, std::pair{2.5, 3.0}})
        EXPECT_DOUBLE_EQ(W.RoundLength(x), want) << x;
    List.SetRoundUp(false);
    // With Round Up off, 2.5 is expected to give 2.
    EXPECT_DOUBLE_EQ(W.RoundLength(2.5), 2.0);
}

TEST_F(TakeoffWindowTest, PrintAndDisplayNeverWarn)
{
    List.SetTabletAction(taCount);
    List.CurrentList()->SetText(QStringLiteral("2,1,1"));
    whenShown([](TakeoffTestLevel *w) { w->actCancel->trigger(); });
    // A display run over a count cell asks nothing. The result is not checked, only that no
    // message was recorded.
    W.StartFunction(QStringLiteral("Display"), taDisplay);
    EXPECT_TRUE(W.Messages.empty());
}

} // namespace
