// Object commands of the takeoff window on the sample plan, driven as an estimator drives them: Select Object, the
// pointer over a vertex, the right-click popup and its entries, drags of vertices, clicks that place copies. The
// view is at 100 % so every drawing pixel is a screen pixel and the stored points are exact.
#include "support/modal.h"
#include "sample_plan_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "core/drawing_list.h"
#include "core/point_list.h"
#include "fixtures/sample_plan.h"
#include "platform/uipack/toolbar.h"
#include "takeoff/os_takeoff_multi.h"
#include "ui/annotate_dialog.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

constexpr int kDpi = 200;

struct Shown
{
    QString Caption, Text;
};

class ObjectWindow : public TfrmAdvOSTakeoffMulti
{
public:
    std::vector<Shown> Messages;

protected:
    int MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType, TMsgDlgButtons, int) override
    {
        Messages.push_back({Caption, Text});
        return mrOk;
    }
};

// A point line of the cell.
QString L(int Action, int X, int Y)
{
    return QStringLiteral("%1,%2,%3").arg(Action).arg(X).arg(Y);
}

// A closed rectangle figure: start, three corners, close.
QStringList rect(int X, int Y, int W, int H)
{
    return {L(1, X, Y), L(3, X + W, Y), L(3, X + W, Y + H), L(3, X, Y + H), L(4, X, Y)};
}

class ObjectsOnPlan : public SamplePlanWindowTest<ObjectWindow, kDpi>
{
protected:
    // The building's top-left corner in drawing pixels: the figures are laid out from it.
    int OX = 0, OY = 0;

    void SetUp() override
    {
        const QPointF origin = tvxlfixtures::BuildingOrigin({36, 24, kDpi, tvxlfixtures::PlanStyle::Bilevel});
        OX = qRound(origin.x());
        OY = qRound(origin.y());
        showPlan({3600, 2600});
        W.NXWDrawListOS1.SetFactor(48);
    }

    // The cell of the takeoff holds these lines before the takeoff starts.
    void setCell(TTabletAction Kind, const QStringList &Lines)
    {
        TNXWAdvDrawListN &dl = W.NXWDrawListOS1;
        dl.SetTabletAction(Kind);
        dl.CurrentList()->SetText(Lines.join(QStringLiteral("\r\n")));
    }
    QStringList cell() const
    {
        return W.NXWDrawListOS1.CurrentList()->Text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    // Runs the takeoff of this kind modally; Steps run once the window shows, then the takeoff is closed with OK.
    void run(TTabletAction Kind, const std::function<void(ObjectWindow *)> &Steps)
    {
        tvxltest::WhenShown<TfrmAdvOSTakeoffMulti>([this, Steps](TfrmAdvOSTakeoffMulti *w) {
            w->LEADViewer->RestoreToFullSize();
            w->LEADViewer->ZoomCenter(OX + 1600, OY + 1000, 100);
            // A window closed by Ctrl+F4 before this one never heard Ctrl let go.
            QTest::keyRelease(w, Qt::Key_Control);
            QCoreApplication::processEvents();
            Steps(static_cast<ObjectWindow *>(w));
            // The "Close (OK)" button (its key would leave Ctrl held for the next window: the release goes to a
            // window already hidden).
            w->actClose->trigger();
            // A takeoff that may not end yet must not hold the test in the window.
            if (w->isVisible())
                w->actCancel->trigger();
        });
        EXPECT_EQ(W.StartFunction(QStringLiteral("Takeoff"), Kind), mrOk);
    }

    QWidget *box() const { return W.LEADViewer->PaintBox(); }
    QPoint screen(int X, int Y) const { return W.LEADViewer->PointDrawingToScreen({double(X), double(Y)}); }
    TNXWRealPoint drawing(QPoint P) const { return W.LEADViewer->PointScreenToDrawing(P); }
    // The pointer comes to (X, Y) from a few pixels away, as a hand brings it.
    void hover(int X, int Y) { arrive(screen(X, Y)); }
    void arrive(QPoint P)
    {
        QTest::mouseMove(box(), P + QPoint(3, 2));
        QTest::mouseMove(box(), P);
    }
    void click(QPoint P)
    {
        arrive(P);
        QTest::mousePress(box(), Qt::LeftButton, {}, P);
        QTest::mouseRelease(box(), Qt::LeftButton, {}, P);
    }
    // A vertex dragged from where it is to (X, Y) with the left button.
    void drag(int FromX, int FromY, int X, int Y)
    {
        const QPoint from = screen(FromX, FromY), to = screen(X, Y);
        arrive(from);
        QTest::mousePress(box(), Qt::LeftButton, {}, from);
        QTest::mouseMove(box(), (from + to) / 2);
        QTest::mouseMove(box(), to);
        QTest::mouseRelease(box(), Qt::LeftButton, {}, to);
    }

    // The right-click popup of the viewer over drawing point (X, Y), as it is for the window's state (left open).
    QMenu *popup(int X, int Y)
    {
        const QPoint at = screen(X, Y);
        arrive(at);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, box()->mapToGlobal(at));
        QApplication::sendEvent(box(), &e);
        QMenu *menu = W.LEADViewer->ViewPopupMenu();
        return menu && menu->isVisible() ? menu : nullptr;
    }
    static QAction *entry(QMenu *Menu, const QString &Caption)
    {
        for (QAction *a : Menu->actions())
            if (a->text() == Caption && a->isVisible())
                return a;
        return nullptr;
    }
    // Right click over (X, Y) and a click on the entry (inside the submenu when one is named).
    void choose(int X, int Y, const QString &Caption, const QString &Submenu = {})
    {
        QMenu *menu = popup(X, Y);
        ASSERT_NE(menu, nullptr) << Caption.toStdString();
        if (!Submenu.isEmpty()) {
            QAction *sub = entry(menu, Submenu);
            ASSERT_NE(sub, nullptr) << Submenu.toStdString();
            ASSERT_TRUE(sub->isEnabled());
            // The pointer rests on the submenu's entry until it opens.
            QTest::mouseMove(menu, menu->actionGeometry(sub).center());
            for (int waited = 0; waited < 2000 && !sub->menu()->isVisible(); waited += 20)
                QTest::qWait(20);
            menu = sub->menu();
            ASSERT_TRUE(menu->isVisible());
        }
        QAction *a = entry(menu, Caption);
        ASSERT_NE(a, nullptr) << Caption.toStdString();
        ASSERT_TRUE(a->isEnabled()) << Caption.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        QCoreApplication::processEvents();
        // The window is active again once the popup is gone (offscreen there is no window manager to do it).
        W.activateWindow();
        QCoreApplication::processEvents();
    }
    // Select Object, the pointer on the vertex: the object is picked.
    void pick(ObjectWindow *w, int X, int Y)
    {
        if (!w->NXWDrawListOS1.ShowPoints())
            w->actSelectObject->trigger();
        hover(X, Y);
        ASSERT_NE(w->NXWDrawListOS1.SelectedPoint, -1);
    }
};

// Three vertices dragged; Cancel Edit leaves the cell as it was to the byte, Finish Edit keeps the three drags.
TEST_F(ObjectsOnPlan, CancelEditDropsThreeDragsAndFinishEditKeepsThem)
{
    const QStringList other = rect(OX + 600, OY + 100, 100, 100);
    const QStringList edited = rect(OX + 100, OY + 100, 200, 150);
    for (const QString &finish : {QStringLiteral("Cancel Edit"), QStringLiteral("Finish Edit")}) {
        setCell(taArea, other + edited);
        const QStringList before = cell();
        run(taArea, [&](ObjectWindow *w) {
            pick(w, OX + 300, OY + 100);
            choose(OX + 300, OY + 100, QStringLiteral("Edit Selected Object"));
            ASSERT_TRUE(w->NXWDrawListOS1.EditObject());
            EXPECT_EQ(w->TabletAction(), taEditObject);
            EXPECT_EQ(w->LEADViewer->TakeoffCursor(), 1789);
            drag(OX + 300, OY + 100, OX + 320, OY + 90);
            drag(OX + 300, OY + 250, OX + 330, OY + 270);
            drag(OX + 100, OY + 250, OX + 90, OY + 260);
            EXPECT_EQ(w->EditObjectEditor()->UndoStack().size(), 3u);
            EXPECT_EQ(cell(), before) << "the cell is untouched until the edit ends";
            choose(OX + 200, OY + 175, finish);
            EXPECT_FALSE(w->NXWDrawListOS1.EditObject());
            EXPECT_TRUE(w->NXWDrawListOS1.ShowPoints());
            EXPECT_EQ(w->TabletAction(), taArea);
            EXPECT_EQ(w->LEADViewer->TakeoffCursor(), 1784);
            EXPECT_EQ(w->LEADViewer->ViewPopupMenu(), w->popView);
        });
        if (finish == QStringLiteral("Cancel Edit")) {
            const QString bytes = before.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
            EXPECT_EQ(W.NXWDrawListOS1.CurrentList()->Text(), bytes) << "byte for byte";
        } else {
            const QStringList dragged = {L(1, OX + 100, OY + 100), L(3, OX + 320, OY + 90),
                                         L(3, OX + 330, OY + 270), L(3, OX + 90, OY + 260),
                                         L(4, OX + 100, OY + 100)};
            EXPECT_EQ(cell(), other + dragged);
        }
    }
}

// While a figure is edited the keys of point entry do nothing: Enter would close and Backspace delete a point.
TEST_F(ObjectsOnPlan, EnterAndBackspaceDoNothingWhileEditing)
{
    setCell(taArea, rect(OX + 100, OY + 100, 200, 150) + rect(OX + 600, OY + 100, 100, 100));
    const QStringList before = cell();
    run(taArea, [&](ObjectWindow *w) {
        pick(w, OX + 600, OY + 100);
        choose(OX + 600, OY + 100, QStringLiteral("Edit Selected Object"));
        const int vertices = w->EditObjectEditor()->PointCount();
        for (TAction *a : {w->actCloseArea_EndLine, w->actDeleteLast, w->actArc, w->actCircle, w->actRectangle,
                           w->actNegative, w->actAnnotate, w->actSelectObject})
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        EXPECT_FALSE(w->cmbAngle->isEnabled());
        EXPECT_FALSE(w->atbMeasurement->isEnabled());
        // Nor can the figure's cell be restyled meanwhile.
        EXPECT_FALSE(w->atbStyle->isEnabled());
        EXPECT_FALSE(w->atbStyle_Simple->isEnabled());
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClick(w, Qt::Key_Backspace);
        QTest::keyClick(w->LEADViewer->PaintBox(), Qt::Key_Backspace);
        EXPECT_EQ(w->EditObjectEditor()->PointCount(), vertices);
        EXPECT_TRUE(w->NXWDrawListOS1.EditObject());
        EXPECT_EQ(cell(), before);
        choose(OX + 650, OY + 150, QStringLiteral("Finish Edit"));
        EXPECT_TRUE(w->actSelectObject->isEnabled());
    });
    EXPECT_EQ(cell(), before);
}

// Move: the figure is taken out and put back last, its first vertex at the click, nothing else changed.
TEST_F(ObjectsOnPlan, MoveMakesTheFigureLast)
{
    const QStringList a = rect(OX + 100, OY + 100, 100, 100), b = rect(OX + 300, OY + 100, 50, 80),
                      c = rect(OX + 500, OY + 100, 100, 100);
    setCell(taArea, a + b + c);
    run(taArea, [&](ObjectWindow *w) {
        pick(w, OX + 350, OY + 180);
        choose(OX + 350, OY + 180, QStringLiteral("Move Selected Object"));
        EXPECT_EQ(w->TabletAction(), taMoveObject);
        EXPECT_TRUE(w->NXWDrawListOS1.CopyObject());
        EXPECT_EQ(w->LEADViewer->ViewPopupMenu(), w->apmCopyMove);
        EXPECT_EQ(w->mnuStopCancel->text(), QStringLiteral("Cancel Move"));
        click(screen(OX + 300, OY + 400));
        EXPECT_EQ(w->TabletAction(), taArea);
        EXPECT_FALSE(w->NXWDrawListOS1.CopyObject());
        EXPECT_TRUE(w->NXWDrawListOS1.ShowPoints());
        EXPECT_EQ(w->LEADViewer->ViewPopupMenu(), w->popView);
    });
    EXPECT_EQ(cell(), a + c + rect(OX + 300, OY + 400, 50, 80));
}

// Copy stays on for further copies, each with its first vertex at the click; the outline follows the pointer on
// screen; Stop Copying from the popup goes back to object selection.
TEST_F(ObjectsOnPlan, TwoCopiesAndTheOutlineAtThePointer)
{
    const QStringList a = rect(OX + 100, OY + 100, 100, 60);
    setCell(taArea, a);
    run(taArea, [&](ObjectWindow *w) {
        pick(w, OX + 100, OY + 100);
        choose(OX + 100, OY + 100, QStringLiteral("Copy Selected Object"));
        EXPECT_EQ(w->TabletAction(), taCopyObject);
        EXPECT_EQ(w->LEADViewer->TakeoffCursor(), 1789);
        QCoreApplication::processEvents();
        // The outline's top edge runs right from the pointer: a pixel half way along it, on the living room's
        // open floor.
        const auto pixel = [&](QPoint p) { return box()->grab().toImage().pixelColor(p); };
        const QPoint p1 = screen(OX + 1450, OY + 300), p2 = screen(OX + 1450, OY + 350);
        const QPoint edge(50, 0);
        ASSERT_EQ(pixel(p1 + edge), QColor(Qt::white));
        ASSERT_EQ(pixel(p2 + edge), QColor(Qt::white));
        QTest::mouseMove(box(), p1);
        QCoreApplication::processEvents();
        EXPECT_NE(pixel(p1 + edge), QColor(Qt::white)) << "the outline is drawn at the pointer";
        QTest::mouseMove(box(), p2);
        QCoreApplication::processEvents();
        EXPECT_EQ(pixel(p1 + edge), QColor(Qt::white)) << "and erased where it was";
        EXPECT_NE(pixel(p2 + edge), QColor(Qt::white));
        click(p1);
        click(p2);
        QCoreApplication::processEvents();
        // Away from the copies: their lines show as drawn, not spoiled by an outline erased twice.
        QTest::mouseMove(box(), p2 + QPoint(0, 200));
        QCoreApplication::processEvents();
        EXPECT_EQ(pixel(p1 + edge), pixel(p2 + edge));
        EXPECT_NE(pixel(p1 + edge), QColor(Qt::white)) << "the first copy's top edge";
        EXPECT_NE(pixel(p2 + QPoint(0, 200) + edge), QColor(Qt::white)) << "the outline at the pointer";
        EXPECT_EQ(w->TabletAction(), taCopyObject);
        EXPECT_EQ(w->mnuStopCancel->text(), QStringLiteral("Stop Copying"));
        choose(OX + 700, OY + 700, QStringLiteral("Stop Copying"));
        EXPECT_EQ(w->TabletAction(), taArea);
        EXPECT_TRUE(w->NXWDrawListOS1.ShowPoints());
        EXPECT_FALSE(w->NXWDrawListOS1.CopyObject());
        EXPECT_EQ(w->LEADViewer->TakeoffCursor(), 1784);
    });
    EXPECT_EQ(cell(), a + rect(OX + 1450, OY + 300, 100, 60) + rect(OX + 1450, OY + 350, 100, 60));
}

// The turns by table: each figure goes last with its vertices turned about their mean; a figure ending in a
// three-point circle stays as it is, and every turn returns to object selection.
TEST_F(ObjectsOnPlan, RotateAndFlipTurnTheFigureButNotAThreePointCircle)
{
    // A 200 x 100 rectangle with its corners' mean at (OX + 200, OY + 150) (the closing point counts too).
    struct Case
    {
        const char *Entry;
        QStringList Figure;
        QList<QPointF> Expected; // relative to OX, OY; empty: the cell unchanged
    };
    const QStringList circle = {L(8, OX + 200, OY + 100), L(9, OX + 300, OY + 200), L(10, OX + 200, OY + 300)};
    const QStringList bar = {L(1, OX + 100, OY + 100), L(3, OX + 300, OY + 100), L(3, OX + 300, OY + 200)};
    // The mean of the bar's three vertices is (OX + 233.33, OY + 133.33).
    const double cx = 700.0 / 3, cy = 400.0 / 3;
    const Case cases[] = {
        {"Rotate CW 90", circle, {}},
        {"Rotate CW 90", bar, {{cx + (cy - 100), cy + (100 - cx)}, {cx + (cy - 100), cy + (300 - cx)},
                               {cx + (cy - 200), cy + (300 - cx)}}},
        {"Rotate CCW 90", bar, {{cx - (cy - 100), cy - (100 - cx)}, {cx - (cy - 100), cy - (300 - cx)},
                                {cx - (cy - 200), cy - (300 - cx)}}},
        {"Rotate CW 180", bar,
         {{2 * cx - 100, 2 * cy - 100}, {2 * cx - 300, 2 * cy - 100}, {2 * cx - 300, 2 * cy - 200}}},
        {"Flip Vertically", bar, {{100, 2 * cy - 100}, {300, 2 * cy - 100}, {300, 2 * cy - 200}}},
        {"Flip Horizontally", bar, {{2 * cx - 100, 100}, {2 * cx - 300, 100}, {2 * cx - 300, 200}}},
    };
    const QStringList other = rect(OX + 600, OY + 100, 100, 100);
    for (const Case &c : cases) {
        setCell(taContLine, c.Figure + other);
        const QStringList before = cell();
        run(taContLine, [&](ObjectWindow *w) {
            pick(w, OX + 300, OY + 200);
            choose(OX + 300, OY + 200, QString::fromLatin1(c.Entry), QStringLiteral("Rotate Selected Object"));
            EXPECT_TRUE(w->NXWDrawListOS1.ShowPoints()) << c.Entry;
            EXPECT_EQ(w->TabletAction(), taContLine) << c.Entry;
            EXPECT_EQ(w->LEADViewer->TakeoffCursor(), 1784) << c.Entry;
        });
        if (c.Expected.isEmpty()) {
            EXPECT_EQ(cell(), before) << c.Entry;
            continue;
        }
        TNXWPointList &pl = *W.NXWDrawListOS1.CurrentList();
        ASSERT_EQ(pl.Count(), 8) << c.Entry;
        EXPECT_EQ(cell().mid(0, 5), other) << c.Entry;
        for (int k = 0; k < 3; ++k) {
            pl.SetIndex(5 + k);
            EXPECT_NEAR(pl.RealPoint().X, OX + c.Expected[k].x(), 1e-3) << c.Entry << " " << k;
            EXPECT_NEAR(pl.RealPoint().Y, OY + c.Expected[k].y(), 1e-3) << c.Entry << " " << k;
        }
    }
}

// Figures with too few points go, each examined in turn, and those after a removed one stay: an area needs three
// points, a line two.
TEST_F(ObjectsOnPlan, DeleteInvalidKeepsTheFiguresAfterARemovedOne)
{
    struct Case
    {
        TTabletAction Kind;
        QStringList Cell, Kept;
    };
    const QStringList a = rect(OX + 100, OY + 100, 100, 100), c = rect(OX + 500, OY + 100, 100, 100);
    const QStringList twoPoints = {L(1, OX + 300, OY + 100), L(3, OX + 400, OY + 100)};
    const QStringList onePoint = {L(1, OX + 300, OY + 300)};
    const QStringList line = {L(1, OX + 100, OY + 400), L(3, OX + 300, OY + 400)};
    const Case cases[] = {
        {taArea, a + twoPoints + c + onePoint, a + c},
        {taArea, twoPoints + onePoint + a, a},
        {taContLine, line + onePoint + twoPoints + onePoint, line + twoPoints},
    };
    for (const Case &k : cases) {
        setCell(k.Kind, k.Cell);
        run(k.Kind, [&](ObjectWindow *) {
            const QString caption =
                k.Kind == taArea ? QStringLiteral("Delete Invalid Areas") : QStringLiteral("Delete Invalid Lines");
            choose(OX + 250, OY + 600, caption);
            EXPECT_EQ(cell(), k.Kept);
        });
        EXPECT_EQ(cell(), k.Kept);
    }
}

// A comment is no figure: Edit opens the comment dialog, Copy is off, Move and Edit are on.
TEST_F(ObjectsOnPlan, EditOnACommentOpensTheCommentDialog)
{
    const QString font = QStringLiteral("27,0,0,Serif,12,0,0,0");
    const QStringList a = rect(OX + 100, OY + 100, 100, 100);
    setCell(taArea, a + QStringList{L(20, OX + 400, OY + 200), font, QStringLiteral("21,0,0,Check this wall"),
                                    QStringLiteral("22,0,0")});
    const QStringList before = cell();
    run(taArea, [&](ObjectWindow *w) {
        pick(w, OX + 400, OY + 200);
        QMenu *menu = popup(OX + 400, OY + 200);
        ASSERT_NE(menu, nullptr);
        EXPECT_FALSE(entry(menu, QStringLiteral("Copy Selected Object"))->isEnabled());
        EXPECT_TRUE(entry(menu, QStringLiteral("Move Selected Object"))->isEnabled());
        EXPECT_TRUE(entry(menu, QStringLiteral("Edit Selected Object"))->isEnabled());
        menu->close();
        // Copy and the turns refuse a comment even when reached another way.
        w->actTOCopyExecute();
        w->actTORotateCW90->trigger();
        EXPECT_EQ(w->TabletAction(), taArea);
        EXPECT_EQ(cell(), before);

        QStringList shown;
        tvxltest::WhenShown<TdlgAdvAnnotate>([&shown](TdlgAdvAnnotate *d) {
            shown << d->getLine(0);
            d->SetModalResult(mrCancel);
        });
        choose(OX + 400, OY + 200, QStringLiteral("Edit Selected Object"));
        EXPECT_EQ(shown, QStringList{QStringLiteral("Check this wall")});
        EXPECT_FALSE(w->NXWDrawListOS1.EditObject());
        EXPECT_EQ(w->TabletAction(), taArea);
    });
    EXPECT_EQ(cell(), before);
}

// Change to Arc on a later vertex makes it an arc's middle; on the first vertex it is refused with a message.
// Move To First Point puts the pointer on the figure's first vertex.
TEST_F(ObjectsOnPlan, ChangeToArcAndMoveToFirstPoint)
{
    setCell(taArea, rect(OX + 100, OY + 100, 200, 150));
    run(taArea, [&](ObjectWindow *w) {
        QPoint placed(-1, -1);
        w->OnSetCursorPos = [&placed](const QPoint &P) { placed = P; };
        pick(w, OX + 300, OY + 100);
        choose(OX + 300, OY + 100, QStringLiteral("Edit Selected Object"));
        choose(OX + 200, OY + 175, QStringLiteral("Move To First Point"));
        EXPECT_EQ(placed, box()->mapToGlobal(screen(OX + 100, OY + 100)));

        // The pointer over the first vertex selects it: the arc is refused.
        w->actTOEditArc->setEnabled(true);
        hover(OX + 100, OY + 100);
        w->actTOEditArc->trigger();
        ASSERT_EQ(w->Messages.size(), 1u);
        EXPECT_EQ(w->Messages[0].Caption, QStringLiteral("Draw Arc"));
        EXPECT_EQ(w->Messages[0].Text,
                  QStringLiteral("The first point of a takeoff cannot be the middle point of an arc."));
        EXPECT_EQ(w->EditObjectEditor()->UndoStack().size(), 0u);
        choose(OX + 300, OY + 100, QStringLiteral("Change to Arc"));
        EXPECT_EQ(w->EditObjectEditor()->WorkingPointList()->getPointAction(1), daArc2);
        EXPECT_FALSE(w->EditObjectEditor()->Busy());
        choose(OX + 200, OY + 175, QStringLiteral("Undo"));
        EXPECT_EQ(w->EditObjectEditor()->WorkingPointList()->getPointAction(1), daLine);
        choose(OX + 200, OY + 175, QStringLiteral("Cancel Edit"));
    });
}

// A highlight edited in an area cell: the window goes back to taking area points, not highlight points.
TEST_F(ObjectsOnPlan, EditingAHighlightReturnsToTheCellsAction)
{
    const QStringList highlight = {L(23, OX + 100, OY + 100), L(24, OX + 300, OY + 100), L(24, OX + 300, OY + 200),
                                   L(25, OX + 100, OY + 100)};
    setCell(taArea, rect(OX + 500, OY + 100, 100, 100) + highlight);
    run(taArea, [&](ObjectWindow *w) {
        pick(w, OX + 300, OY + 200);
        choose(OX + 300, OY + 200, QStringLiteral("Edit Selected Object"));
        EXPECT_EQ(w->EditObjectEditor()->ObjectType(), taHighlight);
        choose(OX + 200, OY + 150, QStringLiteral("Finish Edit"));
        EXPECT_EQ(w->TabletAction(), taArea);
        EXPECT_FALSE(w->actHighlight->isChecked());
    });
}

// Outside an edit the lower levels decide the snap lists, except that a CAD or DWF drawing snapping to entity points
// keeps them off: an angle or grid would move the point off the entity.
TEST_F(ObjectsOnPlan, SnapListsStayOffForACadDrawingSnappingToEntities)
{
    struct Case
    {
        TqzFileType Kind;
        bool EntitySnap;
        bool Lists;
    };
    const Case cases[] = {
        {qzft_CAD, true, false}, {qzft_CAD2, true, false}, {qzft_CAD, false, true}, {qzft_PDF, true, true}};
    for (const Case &c : cases) {
        W.SetFile_Type(c.Kind);
        W.actSnapEntityPoint->setEnabled(true);
        W.SetSnapEntityPoint(c.EntitySnap);
        W.SetTabletAction(taContLine);
        EXPECT_EQ(W.cmbAngle->isEnabled(), c.Lists) << int(c.Kind) << c.EntitySnap;
        EXPECT_EQ(W.cmbGrid->isEnabled(), c.Lists) << int(c.Kind) << c.EntitySnap;
        EXPECT_TRUE(W.actToDeleteInvalid->isEnabled());
        EXPECT_EQ(W.actToDeleteInvalid->text(), QStringLiteral("Delete Invalid Lines"));
    }
}

} // namespace
