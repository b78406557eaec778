// Markup in the drawing manager, driven on its raster viewer as an estimator drives it: the toolbar, the comment
// and line-style dialogs, clicks and pointer moves on the drawing, the pop-up menu. What counts is what the drawing's
// record holds afterwards: its comment lines are read back from the record the manager hands to the control form.
#include "drawings/manager.h"

#include "drawings/open_dialog.h"
#include "fixtures/dxf_writer.h"
#include "support/modal.h"
#include "support/test_images.h"
#include "ui/color_lookup.h"
#include "ui/line_style_dialog.h"
#include "ui/themed_controls.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/cad_view.h"
#include "viewers/vector_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using tvxltest::WhenShown;

// What the estimator answers in the arrow or highlight dialog.
struct LineAnswer
{
    // True presses OK in the dialog, false presses Cancel, and a cancelled style dialog starts no
    // input.
    bool ok = true;
    // Only a value of 0 or more touches the attachment controls: the check box is ticked if it is
    // clear, and this index is chosen in the comment list. -1 leaves the dialog's own choice.
    int attachTo = -1; // comment to attach an arrow to
    // Goes to the dialog's position spin box only when attachTo selects a comment. For example,
    // {.attachTo = 1, .location = 3} attaches to the second comment at position 3.
    int location = 0;
    int width = 0;     // 0 keeps the dialog's width
    // When set, the answer writes the dialog's window title here and the section name into
    // section. The pointers must stay valid until the dialog has been answered, so tests point
    // them at locals of the test body.
    QString *caption = nullptr;
    QString *section = nullptr;
};

// The fixture builds drawing records in engine, copies them into a fresh manager in open(), and
// drives that manager through real widgets. Records are read back by switching drawings in
// readBack().
class ManagerAnnotationsTest : public ::testing::Test
{
protected:
    // Holds the generated images and settings.ini. Each test gets a new directory, so no stored
    // manager settings carry over between tests.
    QTemporaryDir dir;
    // Source of the drawing records handed to the manager. open() appends to it, so a test that
    // calls open() more than once clears it first.
    TNXWDrawingListOS engine;
    // Declared before m, so it is destroyed after the manager that was given a pointer to it by
    // SetOpenDialog.
    std::unique_ptr<TdlgShellOpenAdv> dialog = std::make_unique<TdlgShellOpenAdv>();
    // Empty until open() builds the manager.
    std::unique_ptr<TdlgAdvDwgMgr_OS> m;

    // Writes a 400×300 RGB32 cross page under the given name and returns its path. A failed save
    // is reported but the path is still returned.
    QString png(const QString &name)
    {
        const QString p = dir.filePath(name);
        EXPECT_TRUE(imagingtest::CrossPage(400, 300, QImage::Format_RGB32, 200, 150).save(p, "PNG"));
        return p;
    }

    // Two drawings, the first (a plan, or the given file) shown with the given comment lines; the manager on screen.
    void open(const QString &lines = {}, const QString &first = {})
    {
        // Both files are created before the loop runs: the first is either the given file or
        // plan.png, and other.png is always the second drawing, which readBack switches to.
        for (const QString &file : {first.isEmpty() ? png(QStringLiteral("plan.png")) : first,
                                    png(QStringLiteral("other.png"))}) {
            // Page 1 of the file; the drawing is appended to engine's list.
            engine.AddDrawing(file, 1, 4, 4);
            // Makes the drawing just added current, so SetFirstOpen applies to it and not to an
            // earlier one.
            engine.SetDrawingIndex(engine.Count() - 1);
            engine.SetFirstOpen(true);
        }
        // Only drawing 0 receives the given comment lines. An empty string gives it no markup.
        engine.setDrawingComments(0, lines);
        // Replaces any earlier manager, which is destroyed by this assignment.
        m = std::make_unique<TdlgAdvDwgMgr_OS>();
        // The settings file lives in the temporary directory, so every test starts from the
        // manager's defaults.
        m->SetINIFile(dir.filePath(QStringLiteral("settings.ini")));
        m->SetINISection(QStringLiteral("Drawing Manager"));
        m->SetUseINI(true);
        m->SetVisibleTab(1);
        m->SetOpenDialog(dialog.get());
        // The manager gets the same path data and a copy of each record, in the same order as
        // engine. Index 0 is the annotated drawing.
        m->SetPathData(engine.PathData());
        m->ClearDrawingList();
        for (int i = 0; i < engine.Count(); ++i) {
            m->SetDrawingInfo(i, engine.getDrawingInfo(i));
            m->SetCellCount(i, 0);
        }
        // The first drawing is shown, so its markup is what the toolbar and pointer act on.
        m->SetDrawingIndex(0);
        m->resize(1000, 700);
        m->show();
        // Waits for exposure and activation, because the Enter key in the scripted test and the
        // pointer events need an active, painted window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m.get()));
        m->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m.get()));
        // A short wait lets pending paint and layout events run before the first assertion.
        QTest::qWait(20);
        // A raster first drawing must land in LEADViewer and a given file in DXFViewer. box(),
        // at() and screen() all depend on this choice.
        ASSERT_EQ(m->SelectedViewer(), first.isEmpty() ? static_cast<TNXWCustomViewer *>(m->LEADViewer)
                                                       : static_cast<TNXWCustomViewer *>(m->DXFViewer));
    }

    // The widget of the shown viewer that takes the pointer.
    QWidget *box() const
    {
        // The CAD viewer takes the pointer on the navigation widget of its image, while the raster
        // viewer takes it on its paint box.
        if (m->SelectedViewer() == m->DXFViewer)
            return m->DXFViewer->NXWImage()->Nav();
        return m->LEADViewer->PaintBox();
    }
    // Converts through whichever viewer is shown, so expected drawing points follow the current
    // zoom and offset rather than fixed numbers.
    TNXWRealPoint at(QPoint p) const { return m->SelectedViewer()->PointScreenToDrawing(p); }
    // Inverse of at(): a drawing point to the widget coordinates used by click() and move().
    QPoint screen(TNXWRealPoint p) const { return m->SelectedViewer()->PointDrawingToScreen(p); }

    // Moves before clicking, so the manager's hover handling has seen the point before the press
    // arrives.
    void click(QPoint p)
    {
        QTest::mouseMove(box(), p);
        QTest::mouseClick(box(), Qt::LeftButton, {}, p);
        // Processes the events queued by the click, so the manager's state is settled before the
        // caller asserts on it.
        QCoreApplication::processEvents();
    }
    void move(QPoint p)
    {
        QTest::mouseMove(box(), p);
        QCoreApplication::processEvents();
    }

    // Finds the annotate toolbar's button whose default action is a. Returns nullptr if the
    // toolbar has no such button.
    QToolButton *button(QAction *a) const
    {
        for (QToolButton *b : m->atbAnnotate->findChildren<QToolButton *>())
            if (b->defaultAction() == a)
                return b;
        return nullptr;
    }

    // Clicks the real button rather than triggering the action, so a disabled button fails the
    // test instead of being bypassed.
    void press(QAction *a)
    {
        QToolButton *b = button(a);
        ASSERT_NE(b, nullptr) << a->text().toStdString();
        ASSERT_TRUE(b->isEnabled()) << a->text().toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        QCoreApplication::processEvents();
    }

    // A comment entered through the toolbar and its dialog; the dialog's colour is the one picked.
    void answerComment(const QString &text, TColor colour = TColor(-1), bool ok = true)
    {
        // The answer is armed before the press that opens the dialog and runs once the annotate
        // dialog is shown. The captured values are copies, because the lambda outlives this call.
        WhenShown<TdlgAdvAnnotate>([=](TdlgAdvAnnotate *d) {
            d->memAnnotate->clear();
            // Each '\n' becomes a Return key between typed lines. For example, "Check\nthis wall"
            // is typed as "Check", Return, "this wall", and the record later holds {"Check", "this
            // wall"}.
            const QStringList lines = text.split(QLatin1Char('\n'));
            for (qsizetype k = 0; k < lines.size(); ++k) {
                if (k > 0)
                    QTest::keyClick(d->memAnnotate, Qt::Key_Return);
                QTest::keyClicks(d->memAnnotate, lines[k]);
            }
            // TColor(-1) means the colour already offered by the dialog is kept.
            if (colour != TColor(-1))
                d->cmbLineColor->SetSelectedColor(colour);
            QTest::mouseClick(ok ? d->btnOK : d->btnCancel, Qt::LeftButton);
        });
    }

    void answerLine(const LineAnswer &a)
    {
        // a is captured by value because the dialog shows after answerLine has returned.
        WhenShown<TdlgAdvLineStyle>([a](TdlgAdvLineStyle *d) {
            if (a.caption)
                *a.caption = d->windowTitle();
            if (a.section)
                *a.section = d->INISection();
            if (a.attachTo >= 0) {
                if (!d->chkAttach->isChecked())
                    QTest::mouseClick(d->chkAttach, Qt::LeftButton, {}, QPoint(6, d->chkAttach->height() / 2));
                d->cmbComment->setCurrentIndex(a.attachTo);
                d->udComment->setValue(a.location);
            }
            // A width of 0 or less leaves the width the dialog offers, which is the manager's last
            // confirmed width.
            if (a.width > 0)
                d->seLineWidth->setValue(a.width);
            QTest::mouseClick(a.ok ? d->btnOK : d->btnCancel, Qt::LeftButton);
        });
    }

    // Opens the pop-up menu at p as a right click does.
    QMenu *popup(QPoint p)
    {
        // Delivers the context-menu event straight to the pointer widget at p, with the matching
        // global position, as a right click would.
        QContextMenuEvent e(QContextMenuEvent::Mouse, p, box()->mapToGlobal(p));
        QCoreApplication::sendEvent(box(), &e);
        QElapsedTimer t;
        t.start();
        // Polls for up to 2000 ms. The menu is returned even if it never showed; choose() asserts
        // that it is visible.
        while (!m->popDrawing->isVisible() && t.elapsed() < 2000)
            QTest::qWait(5);
        return m->popDrawing;
    }

    void choose(QAction *a)
    {
        QMenu *menu = m->popDrawing;
        ASSERT_TRUE(menu->isVisible());
        ASSERT_TRUE(a->isEnabled()) << a->text().toStdString();
        // Clicks the centre of the action's rectangle in the open menu. The action must be
        // enabled, or the click would not run it.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        QCoreApplication::processEvents();
    }

    void closeMenu()
    {
        // Dismisses the menu without running any action.
        m->popDrawing->hide();
        QCoreApplication::processEvents();
    }

    // Selection mode, the pointer resting on p.
    void selectAt(QPoint p)
    {
        // Entering selection mode takes a toolbar press, so the button must be enabled, which
        // needs markup on the drawing.
        press(m->actSelectObject);
        // The pointer first goes 3 px aside and then onto p, so a move event arrives at p even
        // when the pointer already rested there.
        move(p + QPoint(3, 0));
        move(p);
    }

    // The markup as the record handed to the control form holds it, once another drawing is shown.
    void readBack(TAnnotation &Out)
    {
        // Showing drawing 1 makes the manager store drawing 0's markup in its record. After this,
        // Annotation1 and the shown viewer belong to the other drawing.
        QListWidget *lb = m->lbDrawings;
        QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(lb->item(1)).center());
        QCoreApplication::processEvents();
        // A separate list decodes the record text of drawing 0, so the markup is checked as
        // stored, not as held in the manager's memory.
        TNXWDrawingListOS record;
        record.setDrawingInfo(0, m->DrawingInfo(0));
        Out.SetText(record.getDrawingComments(0));
    }
};

// Both coordinates must agree within 0.01 drawing units.
void expectNear(const TNXWRealPoint &a, const TNXWRealPoint &b)
{
    EXPECT_NEAR(a.X, b.X, 0.01);
    EXPECT_NEAR(a.Y, b.Y, 0.01);
}

// Two comments, the second with an arrow attached at position 3 and a loose three-point arrow.
QString twoCommentsAndArrows()
{
    // The fixed markup is comment 0 "Door" at (40,40) and comment 1 "Sink" at (240,60). Arrow 0 is
    // attached to comment 1 at position 3, arrow 1 is a loose arrow through (60,200), (120,240),
    // (180,200), and the one highlight is a rectangle. Later tests select items by these points
    // and indexes.
    TAnnotation a;
    for (const auto &[x, y, t] : {std::tuple{40.0, 40.0, QStringLiteral("Door")}, {240.0, 60.0, QStringLiteral("Sink")}}) {
        TCommentInfo c;
        c.X = x;
        c.Y = y;
        c.Comment = {t};
        a.AddComment(c);
    }
    TArrowInfo attached;
    attached.PointList = {{250, 70}, {300, 200}};
    // Index 1 is the "Sink" comment, so deleting or editing that comment affects this arrow.
    attached.Associated = 1;
    attached.AssociatedPosition = 3;
    a.AddArrow(attached);
    TArrowInfo loose;
    loose.PointList = {{60, 200}, {120, 240}, {180, 200}};
    a.AddArrow(loose);
    THighlightInfo h;
    // A rectangle is given by three points, matching the three clicks that complete one.
    h.Action = daRect1;
    h.PointList = {{300, 20}, {380, 20}, {380, 60}};
    a.AddHighlight(h);
    return a.Text();
}

} // namespace

// Each script leaves one item in the record; its points are where the clicks fell on the drawing.
TEST_F(ManagerAnnotationsTest, ScriptedMarkupEndsUpInTheDrawingsCommentLines)
{
    struct Case
    {
        const char *name;
        // A pointer to the manager's member, so each case presses its own toolbar action on
        // whichever manager is current.
        TAction *TdlgAdvDwgMgr_OS::*action;
        TDrawAction code;
        std::vector<QPoint> clicks;
        // Arrows and polygons stay open after their clicks and need Enter. Circles and rectangles
        // complete on their last click.
        bool pressEnd; // "End Arrow/Close Highlight" after the clicks
    };
    const std::vector<Case> cases = {
        {"arrow", &TdlgAdvDwgMgr_OS::actAddArrow, daArrowStart, {{100, 100}, {180, 140}, {220, 90}}, true},
        {"polygon", &TdlgAdvDwgMgr_OS::actAddHighlightPolygon, daHighlightStart, {{100, 100}, {200, 100}, {150, 180}},
         true},
        {"circle by centre and radius", &TdlgAdvDwgMgr_OS::actAddHighlightCircleCR, daCircleCtr,
         {{150, 150}, {190, 150}}, false},
        {"circle through three points", &TdlgAdvDwgMgr_OS::actAddHighlightCircle3Pt, daCircle1,
         {{100, 150}, {150, 100}, {200, 150}}, false},
        {"rectangle", &TdlgAdvDwgMgr_OS::actAddHighlightRectangle, daRect1, {{100, 100}, {200, 100}, {200, 160}},
         false},
    };
    // Every case starts over: engine is cleared so open() adds exactly two drawings, and the
    // manager is dropped at the end of the case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        engine.Clear();
        open();
        // Accepts the style dialog as offered, giving the defaults: red, width 2, solid.
        answerLine({});
        press(m.get()->*c.action);
        // An enabled mouse interface shows that the style dialog was accepted and point input has
        // begun.
        ASSERT_TRUE(m->ViewerMouseIF.Enabled());
        for (const QPoint &p : c.clicks) {
            // A move before each click lets the band follow the pointer, as it does during real
            // input.
            move(p);
            click(p);
        }
        if (c.pressEnd) {
            // Enter is only meaningful once the kind has enough points. The action's enabled state
            // is checked first.
            ASSERT_TRUE(m->actClose->isEnabled());
            // "End Arrow/Close Highlight" is Enter. The window is active again once its dialog has gone, as the
            // desktop would make it.
            m->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(m.get()));
            QTest::keyClick(box(), Qt::Key_Return);
            QCoreApplication::processEvents();
        }
        // The circle and the rectangle were completed by their last click.
        EXPECT_FALSE(m->ViewerMouseIF.Enabled());
        EXPECT_EQ(m->AnnotationType(), at_None);
        // Expected points are computed here, while drawing 0 is still shown, because at() uses the
        // shown viewer and readBack() switches drawings.
        std::vector<TNXWRealPoint> expected;
        for (const QPoint &p : c.clicks)
            expected.push_back(at(p));
        TAnnotation back;
        readBack(back);
        TRealPointVector points;
        if (c.code == daArrowStart) {
            ASSERT_EQ(back.ArrowCount(), 1);
            const TArrowInfo a = back.getArrowInfo(0);
            EXPECT_EQ(a.Associated, -1);
            // TColor(255) is the manager's first line colour, which the style test also reads as
            // LastLineColor.
            EXPECT_EQ(a.Color, TColor(255));
            EXPECT_EQ(a.Width, 2);
            EXPECT_EQ(a.Style, psSolid);
            points = a.PointList;
        } else {
            ASSERT_EQ(back.HighlightCount(), 1);
            const THighlightInfo h = back.getHighlightInfo(0);
            EXPECT_EQ(h.Action, c.code);
            EXPECT_EQ(h.Color, TColor(255));
            points = h.PointList;
        }
        // One stored point per click: no point is added or dropped by completing the item.
        ASSERT_EQ(points.size(), expected.size());
        for (size_t k = 0; k < points.size(); ++k)
            expectNear(points[k], expected[k]);
        // Destroying the manager before the next case lets open() build a new one over the cleared
        // engine.
        m.reset();
    }
}

TEST_F(ManagerAnnotationsTest, ACommentIsPlacedByTheClickAfterItsDialog)
{
    open();
    answerComment(QStringLiteral("Check\nthis wall"));
    press(m->actAddComment);
    // While a comment waits for its click, adding other markup and opening drawings are disabled,
    // and only cancelling is offered.
    EXPECT_EQ(m->AnnotationType(), at_Comment);
    EXPECT_TRUE(m->actCancelAnnotation->isEnabled());
    EXPECT_FALSE(m->actAddArrow->isEnabled());
    EXPECT_FALSE(m->actOpenDrawing->isEnabled());
    move({120, 80});
    // The takeoff cursor changes once the pointer is over the drawing while placing, and returns
    // to crDefault after the placing click.
    EXPECT_EQ(m->LEADViewer->TakeoffCursor(), 1781);
    EXPECT_TRUE(m->NXWDrawList.DrawAnnotateCursor);
    click({120, 80});
    // A move after the click is needed for the cursor change to show.
    move({125, 85});
    EXPECT_EQ(m->LEADViewer->TakeoffCursor(), crDefault);
    EXPECT_TRUE(m->actSelectObject->isEnabled());
    TAnnotation back;
    readBack(back);
    ASSERT_EQ(back.CommentCount(), 1);
    const TCommentInfo c = back.getCommentInfo(0);
    EXPECT_EQ(c.Action, daAnnotateStart);
    // Each typed line is a separate entry in the comment.
    EXPECT_EQ(c.Comment, (QStringList{QStringLiteral("Check"), QStringLiteral("this wall")}));
    expectNear({c.X, c.Y}, at({120, 80}));
    EXPECT_EQ(c.Color(), TColor(255)); // the first comment takes the manager's first style: red
}

TEST_F(ManagerAnnotationsTest, AnAttachedArrowStartsOnItsCommentAndEndsAfterOneClick)
{
    open(twoCommentsAndArrows());
    // Attaches the new arrow to comment 1 ("Sink") at position 3.
    answerLine({.attachTo = 1, .location = 3});
    press(m->actAddArrow);
    // The attachment point is the arrow's first point: one click makes it an arrow.
    ASSERT_EQ(m->AnnotationPoints().size(), 1u);
    EXPECT_FALSE(m->actClose->isEnabled());
    click({320, 240});
    EXPECT_TRUE(m->actClose->isEnabled());
    // The action is triggered directly here; the scripted test reaches it by the Enter key.
    m->actClose->trigger();
    TAnnotation back;
    readBack(back);
    // Two arrows come from the fixture, so the new arrow is index 2.
    ASSERT_EQ(back.ArrowCount(), 3);
    const TArrowInfo a = back.getArrowInfo(2);
    EXPECT_EQ(a.Associated, 1);
    EXPECT_EQ(a.AssociatedPosition, 3);
    ASSERT_EQ(a.PointList.size(), 2u);
    // Only the clicked end is checked; the first point is derived from the comment.
    expectNear(a.PointList[1], at({320, 240}));
}

TEST_F(ManagerAnnotationsTest, EndArrowCloseHighlightIsOfferedAfterEnoughPointsForItsKind)
{
    struct Case
    {
        TAction *TdlgAdvDwgMgr_OS::*action;
        std::vector<bool> afterClick; // availability after the 1st, 2nd, ... click
    };
    // Arrows allow ending after 2 points and polygons after 3. The circle and rectangle lists stop
    // one click short of completion, so End Arrow never becomes available for them.
    const Case cases[] = {
        {&TdlgAdvDwgMgr_OS::actAddArrow, {false, true, true}},
        {&TdlgAdvDwgMgr_OS::actAddHighlightPolygon, {false, false, true, true}},
        {&TdlgAdvDwgMgr_OS::actAddHighlightCircleCR, {false}},
        {&TdlgAdvDwgMgr_OS::actAddHighlightCircle3Pt, {false, false}},
        {&TdlgAdvDwgMgr_OS::actAddHighlightRectangle, {false, false}},
    };
    open();
    for (const Case &c : cases) {
        QAction *a = m.get()->*c.action;
        SCOPED_TRACE(a->text().toStdString());
        answerLine({});
        press(a);
        EXPECT_FALSE(m->actClose->isEnabled());
        for (size_t k = 0; k < c.afterClick.size(); ++k) {
            // The clicks alternate in height: (100,100), (130,120), (160,100), (190,120). No three
            // of them lie on one line.
            click(QPoint(100 + 30 * int(k), 100 + 20 * int(k % 2)));
            EXPECT_EQ(m->actClose->isEnabled(), c.afterClick[k]) << "click " << k + 1;
        }
        popup({60, 60});
        // Cancelling from the pop-up discards the unfinished item, so the store is still empty for
        // the next case.
        choose(m->actCancelAnnotation);
        EXPECT_FALSE(m->actClose->isEnabled());
        EXPECT_EQ(m->Annotation1.Count(), 0) << "cancelled before it was complete";
    }
}

TEST_F(ManagerAnnotationsTest, ThePopupOffersEditDeleteAndMoveByTheSelection)
{
    open(twoCommentsAndArrows());
    // Shadows the fixture's screen() with a version that always uses the raster viewer and takes
    // plain coordinates.
    const auto screen = [this](double x, double y) { return m->LEADViewer->PointDrawingToScreen({x, y}); };

    // Edit, Delete and Move stay disabled until selection mode is entered.
    popup(screen(10, 10));
    for (QAction *a : {m->actEditObject, m->actDeleteObject, m->actMoveObject})
        EXPECT_FALSE(a->isEnabled()) << "outside selection mode";
    closeMenu();

    struct Case
    {
        const char *name;
        TNXWRealPoint point;
        bool selected;
        QString moveCaption;
        bool moveEnabled;
    };
    // Each case points at an item of twoCommentsAndArrows(). The first point of an attached arrow
    // follows its comment and cannot be moved, and highlights offer no move. Points of arrows
    // change the caption to Move Point.
    const Case cases[] = {
        {"nothing", {10, 290}, false, QStringLiteral("Move Object"), false},
        {"comment", {40, 40}, true, QStringLiteral("Move Object"), true},
        {"first point of an attached arrow", {250, 70}, true, QStringLiteral("Move Point"), false},
        {"last point of an attached arrow", {300, 200}, true, QStringLiteral("Move Point"), true},
        {"first point of a loose arrow", {60, 200}, true, QStringLiteral("Move Point"), true},
        {"highlight", {300, 20}, true, QStringLiteral("Move Object"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        selectAt(screen(c.point.X, c.point.Y));
        // The selection-mode cursor is shown while the pointer rests on the drawing.
        EXPECT_EQ(m->LEADViewer->TakeoffCursor(), 1784);
        popup(screen(c.point.X, c.point.Y));
        EXPECT_EQ(m->actDeleteObject->isEnabled(), c.selected);
        EXPECT_EQ(m->actEditObject->isEnabled(), c.selected);
        EXPECT_FALSE(m->actSelectObject->isEnabled());
        EXPECT_TRUE(m->actCancelAnnotation->isEnabled());
        EXPECT_EQ(m->actMoveObject->text(), c.moveCaption);
        EXPECT_EQ(m->actMoveObject->isEnabled(), c.moveEnabled);
        EXPECT_FALSE(m->ShowLayerPanel1->isVisible()) << "a raster drawing has no layers";
        // Cancelling ends selection mode, which returns the cursor to crDefault for the next case.
        choose(m->actCancelAnnotation);
        EXPECT_EQ(m->LEADViewer->TakeoffCursor(), crDefault);
    }
}

TEST_F(ManagerAnnotationsTest, AnArrowAttachedToAMissingCommentCountsAsLoose)
{
    // Lines edited in the workbook: the arrow names comment 5 of a drawing with one comment.
    TAnnotation a;
    TCommentInfo c;
    c.X = 40;
    c.Y = 40;
    c.Comment = {QStringLiteral("Only")};
    a.AddComment(c);
    TArrowInfo arrow;
    arrow.PointList = {{100, 200}, {200, 250}};
    // Index 5 does not exist, as the drawing has a single comment.
    arrow.Associated = 5;
    arrow.AssociatedPosition = 2;
    a.AddArrow(arrow);
    open(a.Text());
    const QPoint first = m->LEADViewer->PointDrawingToScreen({100, 200});
    selectAt(first);
    popup(first);
    // Because the arrow counts as loose, its first point can be moved, unlike an attached arrow's.
    EXPECT_TRUE(m->actMoveObject->isEnabled()) << "its first point is its own";
    choose(m->actMoveObject);
    // This click ends the move, placing the first point at the click.
    click({150, 120});
    // The arrow dialog offers it as not attached.
    selectAt(m->LEADViewer->PointDrawingToScreen({200, 250}));
    bool attachedShown = true;
    // Records whether the edit dialog opens with the attachment ticked, then confirms the dialog.
    WhenShown<TdlgAdvLineStyle>([&attachedShown](TdlgAdvLineStyle *d) {
        attachedShown = d->chkAttach->isChecked();
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    popup(m->LEADViewer->PointDrawingToScreen({200, 250}));
    choose(m->actEditObject);
    EXPECT_FALSE(attachedShown);
    TAnnotation back;
    readBack(back);
    ASSERT_EQ(back.ArrowCount(), 1);
    expectNear(back.getArrowInfo(0).PointList[0], at({150, 120}));
    // Once edited and stored, the dangling index is replaced by -1.
    EXPECT_EQ(back.getArrowInfo(0).Associated, -1);
}

TEST_F(ManagerAnnotationsTest, MovingTheMiddlePointOfAnArrowBandsBothNeighbours)
{
    open(twoCommentsAndArrows());
    // (120,240) is the middle point of the loose arrow, arrow 1.
    const QPoint middle = m->LEADViewer->PointDrawingToScreen({120, 240});
    selectAt(middle);
    popup(middle);
    choose(m->actMoveObject);
    EXPECT_TRUE(m->Moving());
    EXPECT_EQ(m->LEADViewer->TakeoffCursor(), 1781);
    move({200, 260});
    // Moving a middle point draws two band segments, one from each neighbour. The neighbours are
    // compared directly in drawing coordinates.
    EXPECT_EQ(m->NXWRubberband1.BandCount(), 2);
    expectNear(m->NXWRubberband1.RubberBand1(), {60, 200});
    expectNear(m->NXWRubberband1.RubberBand3(), {180, 200});
    click({200, 260});
    EXPECT_FALSE(m->Moving());
    TAnnotation back;
    readBack(back);
    const TArrowInfo a = back.getArrowInfo(1);
    ASSERT_EQ(a.PointList.size(), 3u);
    expectNear(a.PointList[0], {60, 200});
    // Only the moved point changes; both neighbours keep their stored values.
    expectNear(a.PointList[1], at({200, 260}));
    expectNear(a.PointList[2], {180, 200});
}

TEST_F(ManagerAnnotationsTest, MovingACommentTakesItsAnchorToTheClick)
{
    open(twoCommentsAndArrows());
    const QPoint anchor = m->LEADViewer->PointDrawingToScreen({40, 40});
    selectAt(anchor);
    popup(anchor);
    choose(m->actMoveObject);
    move({300, 250});
    click({300, 250});
    TAnnotation back;
    readBack(back);
    const TCommentInfo c = back.getCommentInfo(0);
    // The anchor goes to the click, and the text is untouched.
    expectNear({c.X, c.Y}, at({300, 250}));
    EXPECT_EQ(c.Comment, QStringList{QStringLiteral("Door")});
}

TEST_F(ManagerAnnotationsTest, EditingACommentGivesItsTextTheLineColour)
{
    open(twoCommentsAndArrows());
    const QPoint anchor = m->LEADViewer->PointDrawingToScreen({240, 60});
    selectAt(anchor);
    popup(anchor);
    // Armed before the menu choice that opens the dialog. 0x00A000 becomes the new line colour.
    answerComment(QStringLiteral("Sink moved"), 0x00A000);
    choose(m->actEditObject);
    move(anchor + QPoint(5, 5));
    // The edit leaves selection mode, so the cursor is back to the default.
    EXPECT_EQ(m->LEADViewer->TakeoffCursor(), crDefault) << "selection mode ends";
    TAnnotation back;
    readBack(back);
    const TCommentInfo c = back.getCommentInfo(1);
    EXPECT_EQ(c.Comment, QStringList{QStringLiteral("Sink moved")});
    EXPECT_EQ(c.Color(), TColor(0x00A000));
    // The arrow stays with its comment.
    EXPECT_EQ(back.getArrowInfo(0).Associated, 1);
}

TEST_F(ManagerAnnotationsTest, DeletingACommentTakesItsArrowAndOffersTheActionsAgain)
{
    open(twoCommentsAndArrows());
    const QPoint anchor = m->LEADViewer->PointDrawingToScreen({240, 60});
    selectAt(anchor);
    popup(anchor);
    // Deleting comment 1 removes arrow 0, which is attached to it; the loose arrow and the
    // highlight remain.
    choose(m->actDeleteObject);
    EXPECT_TRUE(m->actAddComment->isEnabled());
    EXPECT_TRUE(m->actSelectObject->isEnabled()) << "markup remains";
    TAnnotation back;
    readBack(back);
    ASSERT_EQ(back.CommentCount(), 1);
    EXPECT_EQ(back.getCommentInfo(0).Comment, QStringList{QStringLiteral("Door")});
    ASSERT_EQ(back.ArrowCount(), 1);
    // The remaining arrow has the loose arrow's three points, so it is not the attached one.
    EXPECT_EQ(back.getArrowInfo(0).PointList.size(), 3u);
    EXPECT_EQ(back.HighlightCount(), 1);
}

TEST_F(ManagerAnnotationsTest, SelectObjectIsOfferedOnlyWhileMarkupRemains)
{
    TAnnotation a;
    THighlightInfo h;
    // A circle by centre and radius; selected at its centre (100,100).
    h.Action = daCircleCtr;
    h.PointList = {{100, 100}, {140, 100}};
    a.AddHighlight(h);
    open(a.Text());
    EXPECT_TRUE(m->actSelectObject->isEnabled());
    const QPoint centre = m->LEADViewer->PointDrawingToScreen({100, 100});
    selectAt(centre);
    popup(centre);
    choose(m->actDeleteObject);
    EXPECT_TRUE(m->actAddArrow->isEnabled());
    // With the only item deleted there is nothing to select, while adding is offered again.
    EXPECT_FALSE(m->actSelectObject->isEnabled());
}

TEST_F(ManagerAnnotationsTest, TheLastConfirmedStyleIsTheNextOnesAndCancelledDialogsChangeNothing)
{
    open();
    EXPECT_EQ(m->LastLineColor(), TColor(255));
    EXPECT_EQ(m->LastLineWidth(), 2);
    EXPECT_EQ(m->LastLineStyle(), psSolid);

    QString caption;
    // A cancelled dialog starts no input and leaves the last style as it was.
    answerLine({.ok = false, .caption = &caption});
    press(m->actAddHighlightCircle3Pt);
    EXPECT_EQ(caption, QStringLiteral("Circle (3 pt) Highlight Style"));
    EXPECT_FALSE(m->ViewerMouseIF.Enabled());
    EXPECT_EQ(m->AnnotationType(), at_None);

    // Width 5, confirmed and then completed by the rectangle's third click, becomes the last
    // width.
    answerLine({.width = 5, .caption = &caption});
    press(m->actAddHighlightRectangle);
    EXPECT_EQ(caption, QStringLiteral("Rectangle Highlight Style"));
    for (QPoint p : {QPoint(100, 100), QPoint(200, 100), QPoint(200, 150)})
        click(p);
    EXPECT_EQ(m->LastLineWidth(), 5);

    // The next arrow starts with width 5.
    int offered = 0;
    // Reads the width the next dialog offers, then confirms it unchanged.
    WhenShown<TdlgAdvLineStyle>([&offered](TdlgAdvLineStyle *d) {
        offered = d->seLineWidth->value();
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    press(m->actAddArrow);
    EXPECT_EQ(offered, 5);
    click({50, 50});
    click({90, 90});
    m->actClose->trigger();

    // A cancelled comment dialog starts no placing, so no comment is stored.
    answerComment(QStringLiteral("unused"), TColor(-1), false);
    press(m->actAddComment);
    EXPECT_FALSE(m->ViewerMouseIF.Enabled());

    // Editing a highlight asks under the general caption.
    const QPoint corner = m->LEADViewer->PointDrawingToScreen(m->Annotation1.getHighlightInfo(0).PointList[0]);
    selectAt(corner);
    popup(corner);
    answerLine({.caption = &caption});
    choose(m->actEditObject);
    EXPECT_EQ(caption, QStringLiteral("Change Highlight Style"));

    TAnnotation back;
    readBack(back);
    // The later dialogs confirmed width 5, so both stored items keep it, and the cancelled comment
    // left none.
    ASSERT_EQ(back.HighlightCount(), 1);
    EXPECT_EQ(back.getHighlightInfo(0).Width, 5);
    ASSERT_EQ(back.ArrowCount(), 1);
    EXPECT_EQ(back.getArrowInfo(0).Width, 5);
    EXPECT_EQ(back.CommentCount(), 0);
}

TEST_F(ManagerAnnotationsTest, AnEndedInputLeavesNoLineOnTheDrawing)
{
    open(twoCommentsAndArrows());
    // Events are processed before grabbing, so pending repaints are in the image. Pure red is the
    // default line colour, TColor(255).
    const auto red = [this](QPoint p) {
        QCoreApplication::processEvents();
        return box()->grab().toImage().pixelColor(p) == QColor(255, 0, 0);
    };
    answerLine({});
    press(m->actAddHighlightPolygon);
    click({100, 150});
    click({200, 150});
    // (150,150) lies on the side from (100,150) to (200,150) entered by the two clicks.
    EXPECT_TRUE(red({150, 150})) << "the entered side is drawn at once";
    popup({60, 60});
    choose(m->actCancelAnnotation);
    // Selection mode repaints with the mouse interface on: the cancelled sides must not come back.
    press(m->actSelectObject);
    EXPECT_FALSE(red({150, 150}));
    popup({60, 60});
    choose(m->actCancelAnnotation);
}

TEST_F(ManagerAnnotationsTest, TheLineStyleDialogIsCaptionedAndStoredByKind)
{
    struct Case
    {
        TAction *TdlgAdvDwgMgr_OS::*action;
        QString caption;
        QString section;
    };
    const Case cases[] = {
        {&TdlgAdvDwgMgr_OS::actAddArrow, QStringLiteral("Arrow Properties"), QStringLiteral("Arrow Properties Dialog")},
        {&TdlgAdvDwgMgr_OS::actAddHighlightPolygon, QStringLiteral("Polygon Highlight Style"),
         QStringLiteral("Highlight Properties Dialog")},
        {&TdlgAdvDwgMgr_OS::actAddHighlightCircleCR, QStringLiteral("Circle (Ctr && Rad) Highlight Style"),
         QStringLiteral("Highlight Properties Dialog")},
        {&TdlgAdvDwgMgr_OS::actAddHighlightCircle3Pt, QStringLiteral("Circle (3 pt) Highlight Style"),
         QStringLiteral("Highlight Properties Dialog")},
        {&TdlgAdvDwgMgr_OS::actAddHighlightRectangle, QStringLiteral("Rectangle Highlight Style"),
         QStringLiteral("Highlight Properties Dialog")},
    };
    open();
    for (const Case &c : cases) {
        QString caption, section;
        // Every dialog is cancelled after its caption and settings section are read, so no input
        // starts between cases.
        answerLine({.ok = false, .caption = &caption, .section = &section});
        press(m.get()->*c.action);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(section, c.section);
        EXPECT_FALSE(m->ViewerMouseIF.Enabled()) << "a cancelled dialog starts nothing";
    }
}

TEST_F(ManagerAnnotationsTest, TheBandFollowsThePointerFromTheLastPoint)
{
    struct Case
    {
        TAction *TdlgAdvDwgMgr_OS::*action;
        std::vector<QPoint> clicks;
        // Each case is the number of segments drawn while the pointer is at (250,220) after the
        // clicks.
        int count;       // band segments while the pointer moves on
        // Polygons with two or more points also band from the pointer back to the first point,
        // closing the shape.
        bool backToFirst; // the second segment ends at the first point
    };
    const Case cases[] = {
        {&TdlgAdvDwgMgr_OS::actAddArrow, {{100, 100}, {160, 120}}, 1, false},
        {&TdlgAdvDwgMgr_OS::actAddHighlightPolygon, {{100, 100}}, 1, false},
        {&TdlgAdvDwgMgr_OS::actAddHighlightPolygon, {{100, 100}, {160, 120}}, 2, true},
        {&TdlgAdvDwgMgr_OS::actAddHighlightPolygon, {{100, 100}, {160, 120}, {150, 200}}, 3, true},
        {&TdlgAdvDwgMgr_OS::actAddHighlightCircle3Pt, {{100, 100}, {160, 120}}, 1, false},
        {&TdlgAdvDwgMgr_OS::actAddHighlightRectangle, {{100, 100}}, 1, false},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE((m.get()->*c.action)->text().toStdString() + " after " + std::to_string(c.clicks.size()));
        answerLine({});
        press(m.get()->*c.action);
        for (QPoint p : c.clicks)
            click(p);
        // The band's moving end is this pointer position.
        move({250, 220});
        EXPECT_TRUE(m->NXWRubberband1.RubberBandOn());
        EXPECT_EQ(m->NXWRubberband1.BandCount(), c.count);
        // The band runs from the last clicked point to the pointer.
        expectNear(m->NXWRubberband1.RubberBand1(), at(c.clicks.back()));
        expectNear(m->NXWRubberband1.RubberBand2(), at({250, 220}));
        if (c.backToFirst)
            expectNear(m->NXWRubberband1.RubberBand3(), at(c.clicks.front()));
        popup({60, 60});
        // Cancelling turns the band off, and the next case starts with its own dialog.
        choose(m->actCancelAnnotation);
        EXPECT_FALSE(m->NXWRubberband1.RubberBandOn());
    }
}

TEST_F(ManagerAnnotationsTest, ShowingAnotherDrawingEndsTheInputStartedOnTheFirst)
{
    open();
    answerLine({});
    press(m->actAddArrow);
    click({100, 100});
    QListWidget *lb = m->lbDrawings;
    // Shows drawing 1 while the arrow on drawing 0 has one point.
    QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(lb->item(1)).center());
    QCoreApplication::processEvents();
    EXPECT_FALSE(m->ViewerMouseIF.Enabled());
    EXPECT_FALSE(m->actCancelAnnotation->isEnabled());
    click({150, 150});
    // Annotation1 now holds the second drawing's markup, which stays empty.
    EXPECT_EQ(m->Annotation1.Count(), 0) << "no point of the first drawing lands on the second";
    EXPECT_TRUE(m->actAddArrow->isEnabled());
}

TEST_F(ManagerAnnotationsTest, NoSecondInputStartsOverAnUnfinishedOne)
{
    open();
    answerLine({});
    press(m->actAddHighlightPolygon);
    // Every add button is disabled during an unfinished polygon, its own included.
    for (QAction *a : {m->actAddHighlightPolygon, m->actAddHighlightCircleCR, m->actAddHighlightCircle3Pt,
                       m->actAddHighlightRectangle, m->actAddArrow, m->actAddComment})
        EXPECT_FALSE(button(a)->isEnabled()) << a->text().toStdString();
}

TEST_F(ManagerAnnotationsTest, ACadDrawingIsMarkedUpAndSelectedTheSameWay)
{
    // A single line from (0,0) to (400,300) on the WALLS layer gives the CAD viewer a drawing to
    // place markup on.
    tvxlfixtures::TDxfWriter dxf(1, true);
    dxf.Layer(QStringLiteral("WALLS"), 1);
    dxf.Line(QStringLiteral("WALLS"), 0, 0, 400, 300);
    const QString file = dir.filePath(QStringLiteral("plan.dxf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dxf.Finish());
    }
    TAnnotation given;
    TCommentInfo c;
    c.X = 100;
    c.Y = 100;
    c.Comment = {QStringLiteral("Shaft")};
    given.AddComment(c);
    // Passing the file as the first drawing makes open() expect the CAD viewer, which box(), at()
    // and screen() then use.
    open(given.Text(), file);

    answerComment(QStringLiteral("Riser"));
    press(m->actAddComment);
    const QPoint place = screen({300, 200});
    move(place);
    EXPECT_EQ(m->DXFViewer->TakeoffCursor(), 1781);
    click(place);
    ASSERT_EQ(m->Annotation1.CommentCount(), 2);

    // The first comment moved through selection mode and the pop-up menu.
    const QPoint anchor = screen({100, 100});
    selectAt(anchor);
    EXPECT_EQ(m->DXFViewer->TakeoffCursor(), 1784);
    popup(anchor);
    // The pointer resting on the anchor selected the comment before Move is chosen.
    ASSERT_EQ(m->Annotation1.Selected(), ats_Comment);
    choose(m->actMoveObject);
    const QPoint target = screen({200, 50});
    move(target);
    click(target);
    // Computed while the CAD drawing is shown, since readBack() switches to the raster drawing.
    const TNXWRealPoint moved = at(target), placed = at(place);
    TAnnotation back;
    readBack(back);
    ASSERT_EQ(back.CommentCount(), 2);
    expectNear({back.getCommentInfo(0).X, back.getCommentInfo(0).Y}, moved);
    expectNear({back.getCommentInfo(1).X, back.getCommentInfo(1).Y}, placed);
    EXPECT_EQ(back.getCommentInfo(1).Comment, QStringList{QStringLiteral("Riser")});
}

TEST_F(ManagerAnnotationsTest, ASelectionWhoseItemIsGoneOffersNothing)
{
    open(twoCommentsAndArrows());
    // (180,200) is the last point of the loose arrow, arrow 1.
    const QPoint last = screen({180, 200});
    selectAt(last);
    ASSERT_EQ(m->Annotation1.Selected(), ats_Arrow);
    ASSERT_EQ(m->Annotation1.SelectedIndex(), 1);
    // The store's items replaced under the selection, as a load does.
    m->Annotation1.SetText(QString());
    popup(last);
    EXPECT_FALSE(m->actDeleteObject->isEnabled());
    EXPECT_FALSE(m->actEditObject->isEnabled());
    EXPECT_FALSE(m->actMoveObject->isEnabled());
    choose(m->actCancelAnnotation);
}
