// The takeoff window's entity selection and its CAD and PDF display controls, offscreen: whole CAD entities clicked
// as takeoffs (refused ones with their message), the selection strictness per action, "Select Layers" giving back
// the modes it found, the paired colour, line and background actions stored with the drawing, hatches, layouts,
// external references and the layer panel.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/drawing_list.h"
#include "core/point_list.h"
#include "fixtures/dxf_writer.h"
#include "fixtures/pdf_writer.h"
#include "platform/cad/load.h"
#include "platform/uipack/controls.h"
#include "platform/vcl/screen.h"
#include "takeoff/os_takeoff_multi.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/cad_view.h"
#include "viewers/layer_panel.h"
#include "viewers/layers_dialog.h"
#include "viewers/pdf_library.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

namespace {

// Test window that exposes the protected takeoff action and button state, and records each message
// box instead of showing one.
class EntityWindow : public TfrmAdvOSTakeoffMulti
{
public:
    // Each MessageDlg call appends its caption and text here in call order, so a test can clear
    // Messages before a click and then compare the exact list of messages that click raised.
    QStringList Captions, Messages;
    // Only writes the field. begin() follows it with UpdateMouseAction and BeginTakeoff, but the
    // strictness and panel tests rely on the bare field alone.
    void SetAction(TTabletAction A) { fTabletAction = A; }
    TButtonAction Button() const { return fButton; }

protected:
    // Returns mrOk without opening a modal box, so an offscreen run never waits on a dialog. Code
    // that branches on the answer always takes the OK path.
    int MessageDlg(const QString &Caption, const QString &Text, TMsgDlgType, TMsgDlgButtons, int) override
    {
        Captions << Caption;
        Messages << Text;
        return mrOk;
    }
};

// Layer A: a closed 400 x 200 rectangle; B: an open polyline of three points; C: a line; D: an empty layer. A paper
// layout holds a line of its own.
cad::TDrawingPtr CadPlan()
{
    tvxlfixtures::TDxfWriter w(1, true);
    w.Layer(QStringLiteral("A"), 1);
    w.Layer(QStringLiteral("B"), 2);
    w.Layer(QStringLiteral("C"), 3);
    w.Layer(QStringLiteral("D"), 4);
    w.Polyline(QStringLiteral("A"), {{0, 0}, {400, 0}, {400, 200}, {0, 200}}, true);
    w.Polyline(QStringLiteral("B"), {{0, 400}, {300, 400}, {300, 600}}, false);
    w.Line(QStringLiteral("C"), 600, 0, 600, 300);
    // A second line on layer C, written with an extra true argument. Picking at x = 600 therefore
    // has this line as well as the vertical one on layer C.
    w.Line(QStringLiteral("C"), 0, 0, 100, 100, true);
    w.Viewport(100, 100, 200, 200, 300, 300, 600, 2);
    // Loaded under the same path that SetUp gives setFileInfo and that showCad passes to
    // setFileNamePaged.
    return cad::LoadFromMemory(w.Finish(), QStringLiteral("/plans/plan.dxf"));
}

// A 300 x 200 page with one black, 2-wide rectangle from (50,50) to (250,150). It is stroked with
// the closing "s" operator and carries no optional content, so the page has no layers to list.
QByteArray UnlayeredPdfPage()
{
    tvxltest::PdfFixtureWriter w;
    w.AddPage("0 0 0 RG 2 w 50 50 m 250 50 l 250 150 l 50 150 l s", "0 0 300 200");
    return w.Finish();
}

class EntityDisplayTest : public ::testing::Test
{
protected:
    // Pins the screen at 96 dpi and 1920 x 1080, so pixel counts such as the highlight width come
    // out the same on every machine.
    TScreenOverride Screen96{TScreenInfo{QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)}};
    // The drawing list the window's list is bound to in SetUp. Per-drawing settings such as
    // colours, hatches, layout index and layer strings are read back from here.
    TNXWDrawingListOS Drawings;
    EntityWindow W;
    cad::TDrawingPtr Cad;

    void SetUp() override
    {
        // Binds the window's list to Drawings first. The starting cell and the file path are then
        // set on that same list.
        W.NXWDrawListOS1.SetDrawingList(&Drawings);
        W.NXWDrawListOS1.SetSRC(QStringLiteral("Sheet1!$C$3"));
        W.setFileInfo(QStringLiteral("/plans/plan.dxf"), 1);
        // A fixed size, so drawing coordinates map to the same screen pixels in each run.
        W.resize(1000, 800);
    }

    // Loads CadPlan and shows the window, waiting until it is exposed before giving the drawing to
    // the DXF viewer. It then marks the list as CAD, activates the viewer and fits the drawing.
    // The 100 ms wait and event pass let painting and layout settle before screenOf maps any
    // coordinates.
    void showCad()
    {
        Cad = CadPlan();
        W.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
        W.DXFViewer->setFileNamePaged(QStringLiteral("/plans/plan.dxf"), 1, Cad.get());
        W.NXWDrawListOS1.SetViewerType(tv_CAD);
        W.ActivateViewer(W.DXFViewer);
        W.DXFViewer->RestoreToFullSize();
        QTest::qWait(100);
        QCoreApplication::processEvents();
    }
    // A takeoff of this kind begins in a new cell.
    void begin(TTabletAction Action, const QString &Cell)
    {
        W.NXWDrawListOS1.ChangeSRC(Cell);
        W.SetAction(Action);
        // Lets the viewer's mouse handling follow the new action before the takeoff begins, so the
        // next click is read under that action.
        W.UpdateMouseAction();
        W.BeginTakeoff();
    }
    // Maps a CAD drawing point to the DXF viewer's screen pixel. clickAt and the pixel tests aim
    // from this mapping.
    QPoint screenOf(double X, double Y) { return W.DXFViewer->GetPoint(TFPoint{X, Y, 0}); }
    // The estimator points at the drawing point (the viewer picks the entity under the pointer) and clicks.
    void clickAt(double X, double Y)
    {
        // Aims 2 pixels right and 1 down from the exact point, so picking must accept a pointer
        // near, not on, the entity. GetDrawingCoords is called first with that position, as a
        // pointer move would, and the units text it returns is not used.
        const QPoint p = screenOf(X, Y) + QPoint(2, 1);
        QString units;
        W.DXFViewer->GetDrawingCoords(p.x(), p.y(), units);
        // The click goes to the viewer's navigation widget, the widget that receives the viewer's
        // mouse events.
        QTest::mouseClick(W.DXFViewer->NXWImage()->Nav(), Qt::LeftButton, {}, p);
        QCoreApplication::processEvents();
    }
    // One draw action per point of the current list, in order. This is empty when there is no
    // current list, so a refused pick compares as an empty vector.
    std::vector<int> actions()
    {
        std::vector<int> a;
        TNXWPointList *pl = W.NXWDrawListOS1.CurrentList();
        for (int i = 0; pl && i < pl->Count(); ++i)
            a.push_back(W.NXWDrawListOS1.GetAction(i));
        return a;
    }
    // Counts the points of the current list. It gives 0 rather than failing when no list exists.
    int points() { return W.NXWDrawListOS1.CurrentList() ? W.NXWDrawListOS1.CurrentList()->Count() : 0; }
};

// --- whole entities as takeoffs ----------------------------------------------------------------------------------

TEST_F(EntityDisplayTest, EntitiesWithTooFewOrOtherPointsAreRefusedAndNothingIsAdded)
{
    showCad();
    W.DXFViewer->SetSelectEntityEnable(true);
    // Each case clicks a drawing point under one action and expects exactly one refusal text.
    struct Case
    {
        TTabletAction Action;
        double X, Y;
        QString Text;
    } cases[] = {
        {taArea, 600, 150, QStringLiteral("The selected entity (Line Entity) is invalid for an area.")},
        {taCount, 600, 150, QStringLiteral("The selected entity (Line Entity) is invalid for a count.")},
        {taCount, 400, 100, QStringLiteral("The selected entity (PolyLine Entity) is invalid for a count.")},
    };
    // Each case starts its own cell, Sheet1!$D$1 to $D$3, so a refusal is checked against an empty
    // list of its own.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        begin(c.Action, QStringLiteral("Sheet1!$D$%1").arg(++n));
        W.Messages.clear();
        // (600,150) is the middle of layer C's vertical line, and (400,100) the middle of the
        // rectangle's right edge. Each pick must be refused under its case's action.
        clickAt(c.X, c.Y);
        // Exactly one message: the refusal text, with no further boxes raised by the same click.
        ASSERT_EQ(W.Messages, QStringList{c.Text});
        EXPECT_EQ(W.Captions.last(), QStringLiteral("Select Entity"));
        // A refused entity adds no point, leaves no button held and starts no rubber band.
        EXPECT_EQ(points(), 0);
        EXPECT_EQ(W.Button(), ba_NoButton);
        EXPECT_FALSE(W.Rubberband().RubberBandOn());
    }
    // Leaves the window with no takeoff action, so closing the fixture does not run a takeoff.
    W.SetAction(taNone);
}

TEST_F(EntityDisplayTest, AThreePointPolylineAsASectionLineMakesTwoSections)
{
    showCad();
    W.DXFViewer->SetSelectEntityEnable(true);
    begin(taSecLine, QStringLiteral("Sheet1!$E$1"));
    W.OpenTabletContext();
    // (300,500) lies on the second segment of layer B's polyline (0,400)-(300,400)-(300,600). The
    // whole three-point entity is taken.
    clickAt(300, 500);
    EXPECT_TRUE(W.Messages.isEmpty()) << W.Messages.join(';').toStdString();
    // Three vertices give two sections. Each section is a move then a line, so the shared vertex
    // (300,400) appears twice: (0,400) move, (300,400) line, (300,400) move, (300,600) line.
    EXPECT_EQ(actions(), (std::vector<int>{daMove, daLine, daMove, daLine}));
    // Reads a default point when no current list exists, so the checks below fail rather than
    // crash.
    const TNXWRealPoint first = W.NXWDrawListOS1.CurrentList() ? W.NXWDrawListOS1.LastPoint() : TNXWRealPoint{};
    EXPECT_DOUBLE_EQ(first.X, 300);
    EXPECT_DOUBLE_EQ(first.Y, 600);
    // The count box shows the four stored points, not the two sections.
    EXPECT_EQ(W.edtCount->text(), QStringLiteral("4"));
    // The next click starts a new section, and the run may be ended.
    EXPECT_TRUE(W.GetFirstPoint());
    EXPECT_TRUE(W.actCloseArea_EndLine->isEnabled());
    EXPECT_EQ(W.DXFViewer->TakeoffMode(), tm_Line);
    // The two sections measure as the same points clicked one by one.
    const double entityLength = W.NXWDrawListOS1.digLength;
    EXPECT_GT(entityLength, 0);
    // With entity selection off, AddTakeoffPoint stores each coordinate as given. Here the third
    // argument is false on every point. The area test passes true on its closing point.
    W.DXFViewer->SetSelectEntityEnable(false);
    begin(taSecLine, QStringLiteral("Sheet1!$E$2"));
    for (auto [x, y] : {std::pair{0.0, 400.0}, {300.0, 400.0}, {300.0, 400.0}, {300.0, 600.0}})
        W.AddTakeoffPoint(x, y, false);
    // Both runs sum the same two segments, 300 and 200 drawing units long, so their lengths agree
    // to 1e-9.
    EXPECT_NEAR(W.NXWDrawListOS1.digLength, entityLength, 1e-9);
    W.SetAction(taNone);
}

TEST_F(EntityDisplayTest, AClosedPolylineAsAnAreaIsClosedAndShowsItsArea)
{
    showCad();
    W.DXFViewer->SetSelectEntityEnable(true);
    begin(taArea, QStringLiteral("Sheet1!$F$1"));
    W.OpenTabletContext();
    // (400,100) is the middle of the right edge of layer A's closed 400 x 200 rectangle.
    clickAt(400, 100);
    ASSERT_TRUE(W.Messages.isEmpty()) << W.Messages.join(';').toStdString();
    // The CAD viewer repeats the first vertex and marks no point the last: the repeat closes the figure.
    EXPECT_EQ(actions(), (std::vector<int>{daMove, daLine, daLine, daLine, daClose}));
    EXPECT_TRUE(W.GetFirstPoint());
    const QString shown = W.edtArea->text();
    EXPECT_FALSE(shown.isEmpty());
    // The area box shows exactly the string the drawing list formatted for its area.
    EXPECT_EQ(shown, W.NXWDrawListOS1.digAreaString);
    EXPECT_GT(W.NXWDrawListOS1.digArea, 0);
    // The same area digitised corner by corner.
    const double entityArea = W.NXWDrawListOS1.digArea;
    W.DXFViewer->SetSelectEntityEnable(false);
    begin(taArea, QStringLiteral("Sheet1!$F$2"));
    for (auto [x, y] : {std::pair{0.0, 0.0}, {400.0, 0.0}, {400.0, 200.0}, {0.0, 200.0}})
        W.AddTakeoffPoint(x, y, false);
    // The corners (0,0), (400,0), (400,200) and (0,200) are added, then (0,0) again with true,
    // which closes the figure. This area must match the picked entity's area to 1e-6.
    W.AddTakeoffPoint(0, 0, true);
    EXPECT_NEAR(W.NXWDrawListOS1.digArea, entityArea, 1e-6);
    W.SetAction(taNone);
}

TEST_F(EntityDisplayTest, AnOpenPolylineAsAContinuousLineEndsAtItsLastVertex)
{
    showCad();
    W.DXFViewer->SetSelectEntityEnable(true);
    begin(taContLine, QStringLiteral("Sheet1!$G$1"));
    // With the list's Negative flag set, the first point is stored as daNegMove instead of daMove.
    W.NXWDrawListOS1.Negative = true;
    // (150,400) is on the first segment of layer B's open polyline. Its three vertices become
    // NegMove, Line, and Close on the last vertex, and the count box shows 3.
    clickAt(150, 400);
    EXPECT_EQ(actions(), (std::vector<int>{daNegMove, daLine, daClose}));
    EXPECT_TRUE(W.GetFirstPoint());
    EXPECT_EQ(W.edtCount->text(), QStringLiteral("3"));
    // Reset so later takeoffs in this fixture are not negative.
    W.NXWDrawListOS1.Negative = false;
    W.SetAction(taNone);
}

TEST_F(EntityDisplayTest, StrictnessFollowsTheEntitySelectionMenu)
{
    showCad();
    W.SetAction(taCount);
    // Prepares the window's menus and actions before the radio items are checked.
    W.PrepareShow();
    struct Case
    {
        QAction *Item;
        TTabletAction Action;
        // The strictness the viewer must hold after either action is switched on under this menu
        // item and takeoff action.
        int Strictness;
    } cases[] = {
        {W.mnuOptEntitySelectionRecommended, taCount, 2},
        {W.mnuOptEntitySelectionRecommended, taContLine, 1},
        {W.mnuOptEntitySelectionRecommended, taArea, 1},
        {W.mnuOptEntitySelectionStrict, taContLine, 2},
        {W.mnuOptEntitySelectionRelaxed, taCount, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Item->text().toStdString() + " " + std::to_string(c.Action));
        // Checking one item of the radio group unchecks the others. After the last case only
        // Relaxed is checked.
        c.Item->setChecked(true);
        W.SetAction(c.Action);
        // Zeroed before each trigger, so a matching value can only come from the trigger itself.
        W.DXFViewer->SetSelectEntity(0);
        // The first trigger switches entity selection on and sets the strictness. The second
        // trigger switches it off again, so the next case starts from off.
        W.actSelectEntity->trigger();
        ASSERT_TRUE(W.DXFViewer->SelectEntityEnable());
        EXPECT_EQ(W.DXFViewer->SelectEntity(), c.Strictness);
        W.actSelectEntity->trigger();
        W.DXFViewer->SetSelectEntity(0);
        // Entity snap is toggled the same way. It must set the same strictness for the same item
        // and action.
        W.actSnapEntityPoint->trigger();
        EXPECT_EQ(W.DXFViewer->SelectEntity(), c.Strictness) << "entity snap applies the same rule";
        W.actSnapEntityPoint->trigger();
    }
    EXPECT_FALSE(W.mnuOptEntitySelectionRecommended->isChecked()) << "one radio group";
    W.SetAction(taNone);
}

TEST_F(EntityDisplayTest, SelectLayersOnAndOffGivesBackTheActionAndTheModes)
{
    showCad();
    // A continuous line in its own cell, with entity snap switched on next. These are the modes
    // Select Layers must give back.
    begin(taContLine, QStringLiteral("Sheet1!$H$1"));
    W.PrepareShow();
    W.actSnapEntityPoint->trigger();
    ASSERT_TRUE(W.DXFViewer->EntitySnap());
    // Remembered so the check after Select Layers is switched off can compare against it.
    const int strictness = W.DXFViewer->SelectEntity();

    // Switching Select Layers on turns the takeoff action into taSelectLayer, sets strictness 3,
    // enables entity selection and drops entity snap. It also swaps the viewer's popup for the
    // layer menu, sets the band colour to 255 and unchecks zoom.
    W.actSelectLayers->trigger();
    EXPECT_TRUE(W.actSelectLayers->isChecked());
    EXPECT_EQ(W.TabletAction(), taSelectLayer);
    EXPECT_EQ(W.DXFViewer->SelectEntity(), 3);
    EXPECT_TRUE(W.DXFViewer->SelectEntityEnable());
    EXPECT_FALSE(W.DXFViewer->EntitySnap());
    EXPECT_EQ(W.DXFViewer->ViewPopupMenu(), W.apmSelectLayer);
    EXPECT_EQ(W.Rubberband().LineColor(), 255);
    EXPECT_FALSE(W.actZoom->isChecked());

    // Switching it off gives back taContLine, entity snap with its checked action, the strictness
    // saved above, the normal popView popup and band colour 0. Entity selection stays off, as it
    // was before.
    W.actSelectLayers->trigger();
    EXPECT_FALSE(W.actSelectLayers->isChecked());
    EXPECT_EQ(W.TabletAction(), taContLine);
    EXPECT_TRUE(W.DXFViewer->EntitySnap()) << "entity snap was on before";
    EXPECT_TRUE(W.actSnapEntityPoint->isChecked());
    EXPECT_FALSE(W.DXFViewer->SelectEntityEnable());
    EXPECT_FALSE(W.actSelectEntity->isChecked());
    EXPECT_EQ(W.DXFViewer->SelectEntity(), strictness);
    EXPECT_EQ(W.DXFViewer->ViewPopupMenu(), W.popView);
    EXPECT_EQ(W.Rubberband().LineColor(), 0);

    // With entity selection on before, it stays on; closing the window switches the mode off too.
    W.actSnapEntityPoint->trigger();
    W.actSelectEntity->trigger();
    W.actSelectLayers->trigger();
    // Closing the window also clears Select Layers and the layer-selection action. Entity
    // selection, on before, stays on and snap stays off.
    W.close();
    EXPECT_FALSE(W.actSelectLayers->isChecked());
    EXPECT_NE(W.TabletAction(), taSelectLayer);
    EXPECT_TRUE(W.DXFViewer->SelectEntityEnable());
    EXPECT_FALSE(W.DXFViewer->EntitySnap());
    W.SetAction(taNone);
}

// The entity under the pointer is highlighted with the pen of its own line weight on this screen, not the fixed
// pen of a raster drawing: a 2 mm layer is marked about 8 pixels wide where the fixed pen is 3.
TEST_F(EntityDisplayTest, AHighlightedEntityTakesItsLineWeightsPen)
{
    showCad();
    cad::TCADDrawing *image = W.DXFViewer->CADImage();
    ASSERT_NE(image, nullptr);
    // Layer C is found by name. A weight of 200 is the 2 mm of the comment above, and at 96 dpi 2
    // / 25.4 x 96 is about 7.6, so about 8 pixels.
    for (cad::TLayer &layer : image->Layers)
        if (layer.Name == QStringLiteral("C"))
            layer.LineWeight = 200;
    W.DXFViewer->SetSelectEntityEnable(true);
    QWidget *nav = W.DXFViewer->NXWImage()->Nav();
    // The pointer rests away from every entity first, then on line C (x = 600) near its middle.
    const QPoint away = screenOf(500, 500);
    QString units;
    // The pointer first rests at (500,500), away from every entity, so the "before" image has no
    // highlight.
    QTest::mouseMove(nav, away);
    W.DXFViewer->GetDrawingCoords(away.x(), away.y(), units);
    QCoreApplication::processEvents();
    const QImage before = nav->grab().toImage();
    // (600,150) is the middle of the vertical line on layer C, one pixel right of its centre.
    const QPoint on = screenOf(600, 150) + QPoint(1, 0);
    QTest::mouseMove(nav, on);
    W.DXFViewer->GetDrawingCoords(on.x(), on.y(), units);
    QCoreApplication::processEvents();
    const QImage after = nav->grab().toImage();
    // Across the line, away from the pointer's row: the pixels the highlight changed.
    const int row = screenOf(600, 60).y(), x = screenOf(600, 60).x();
    int changed = 0;
    // 41 pixels across the line, 20 on each side. Only the highlight changes pixels between the
    // two grabs, so the count lies between 6 and 10.
    for (int dx = -20; dx <= 20; ++dx)
        if (before.pixel(x + dx, row) != after.pixel(x + dx, row))
            ++changed;
    EXPECT_GE(changed, 6) << "the highlight is as wide as the layer's weight";
    EXPECT_LE(changed, 10);
    W.DXFViewer->SetSelectEntityEnable(false);
}

// A vertex dragged while entity snap is on is marked by the band as a snapped point, as a clicked point is.
TEST_F(EntityDisplayTest, AVertexDraggedWithEntitySnapIsMarked)
{
    showCad();
    W.DXFViewer->SetSelectEntityEnable(false);
    // Entity snap on and entity selection off, so the pointer can snap to entities without picking
    // whole ones.
    W.DXFViewer->SetEntitySnap(true);
    ASSERT_TRUE(W.DXFViewer->EntitySnap());
    begin(taArea, QStringLiteral("Sheet1!$D$4"));
    TNXWAdvDrawListN &dl = W.NXWDrawListOS1;
    ASSERT_NE(dl.CurrentList(), nullptr);
    // A figure beside line C, in the window's drawing coordinates.
    const auto drawing = [this](double X, double Y) {
        const QPoint s = screenOf(X, Y);
        return W.ScreenToDrawing(s.x(), s.y());
    };
    // A 100 x 150 rectangle from x = 450 to 550 and y = 100 to 250, left of line C at x = 600.
    const TNXWRealPoint corners[] = {drawing(450, 100), drawing(550, 100), drawing(550, 250), drawing(450, 250)};
    QStringList lines;
    // Five lines "code,x,y" with three decimals: i = 0 takes code 1, i = 1 to 3 take code 3, and i
    // = 4 repeats the first corner with code 4.
    for (int i = 0; i <= 4; ++i) {
        const TNXWRealPoint &p = corners[i % 4];
        lines << QStringLiteral("%1,%2,%3").arg(i == 0 ? 1 : i == 4 ? 4 : 3).arg(p.X, 0, 'f', 3).arg(p.Y, 0, 'f', 3);
    }
    dl.CurrentList()->SetText(lines.join(QStringLiteral("\r\n")));
    TNXWEditObject &editor = *W.EditObjectEditor();
    // The editor takes the current list from point 0 as an area. Its working copy is the list the
    // drag moves.
    editor.Initialize(dl.CurrentList(), 0, taArea, true);
    // WorkingPointList is const, hence the cast. The list stores the address of the local working,
    // so EditPointList must be cleared before this test returns, as it is after the release.
    auto *working = const_cast<TNXWEditPointList *>(editor.WorkingPointList());
    dl.EditPointList = &working;
    dl.SetEditObject(true);
    // No point is selected yet, so a later selection can only come from hovering the vertex.
    dl.SelectedPoint = -1;

    // The pointer comes onto the second vertex, presses and drags it towards line C.
    QWidget *nav = W.DXFViewer->NXWImage()->Nav();
    const QPoint from = screenOf(550, 100), to = screenOf(590, 150);
    // A move to a nearby pixel and then onto the vertex gives the viewer a real motion onto it,
    // which selects vertex 1, the corner (550,100).
    QTest::mouseMove(nav, from + QPoint(3, 2));
    QTest::mouseMove(nav, from);
    QCoreApplication::processEvents();
    ASSERT_EQ(dl.SelectedPoint, 1) << from.x() << "," << from.y() << " in " << nav->width() << "x" << nav->height();
    const QImage before = nav->grab().toImage();
    QTest::mousePress(nav, Qt::LeftButton, {}, from);
    // The drag goes via the midpoint to (590,150), 10 units left of line C, where entity snap can
    // catch it.
    QTest::mouseMove(nav, (from + to) / 2);
    QTest::mouseMove(nav, to);
    QCoreApplication::processEvents();
    EXPECT_TRUE(W.Rubberband().RubberBandOn());
    EXPECT_TRUE(W.Rubberband().Snap()) << "the dragged vertex's band carries the snap marker";
    // The marker is a square around the dragged vertex: its left side is painted, where the band's lines only cross.
    const TNXWRealPoint vertex = W.Rubberband().RubberBand2();
    const QPoint c = W.Rubberband().OffsetScalePoint(vertex.X, vertex.Y);
    // With a line width of 1, h = 5. The column 5 pixels left of the vertex is checked over rows
    // c.y - 4 to c.y + 4, nine rows, and at least five of them must have changed.
    const int h = 5 * std::max(W.Rubberband().LineWidth(), 1);
    const QImage during = nav->grab().toImage();
    int painted = 0;
    for (int y = c.y() - h + 1; y < c.y() + h; ++y)
        if (before.pixel(c.x() - h, y) != during.pixel(c.x() - h, y))
            ++painted;
    EXPECT_GE(painted, h) << "the square around the vertex is on screen";
    QTest::mouseRelease(nav, Qt::LeftButton, {}, to);
    QCoreApplication::processEvents();
    // Cleared before FinishEdit, so the list no longer holds the address of the local working.
    dl.EditPointList = nullptr;
    editor.FinishEdit(false);
    dl.SetEditObject(false);
}

// A 300 x 200 point page: a closed outline and an open path ending in a curve.
QByteArray PathsPdfPage()
{
    // First path: a 2-wide rectangle from (50,50) to (250,150), closed by "s". Second path: a
    // 1-wide line from (20,180) to (120,180), then a cubic curve ending at (200,180), stroked open
    // by "S".
    tvxltest::PdfFixtureWriter w;
    w.AddPage("0 0 0 RG 2 w 50 50 m 250 50 l 250 150 l 50 150 l s "
              "1 w 20 180 m 120 180 l 150 190 180 190 200 180 c S",
              "0 0 300 200");
    return w.Finish();
}

class VectorEntityTest : public EntityDisplayTest
{
protected:
    TNXWPDFLibrary Lib;
    TNXWVectorImage Page;

    // Page and Lib are destroyed before the base fixture's window, so the viewer is detached from
    // Page first.
    void TearDown() override { W.LEADViewer->SetLEADImage(nullptr); }
    void showPage()
    {
        Page.SetQuickPDF(&Lib);
        Page.SetUsingPDFLibrary(true);
        // The page stream is loaded with QuickPDF on Lib and rendered as page 1. The renderer
        // gives the viewer its 576 dpi drawing.
        ASSERT_TRUE(Page.LoadPDFStream(PathsPdfPage(), 1));
        Page.SetPage(1);
        ASSERT_TRUE(Page.QuickPDFToBitmap(true, true));
        W.LEADViewer->SetLEADImage(&Page);
        W.LEADViewer->SetDrawingLoaded(true);
        // The viewer and the drawing list both switch to the vector type. Entity picking follows
        // this setting.
        W.LEADViewer->SetViewerType(tv_Vector);
        W.NXWDrawListOS1.SetViewerType(tv_Vector);
        W.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
        W.ActivateViewer(W.LEADViewer);
        W.LEADViewer->RestoreToFullSize();
        // The snap matrix is built after fitting the page. Entity picking reads from it.
        W.LEADViewer->BuildSnapMatrix();
        W.LEADViewer->SetSelectEntityEnable(true);
    }
    // Page points are 8 drawing pixels (576 dpi), y downwards.
    void clickAtPagePoint(double X, double Y)
    {
        // 200 is the page height: for example, the page point (250,50) becomes the drawing point
        // (2000,1200).
        const QPoint p = W.LEADViewer->PointDrawingToScreen({X * 8, (200 - Y) * 8});
        QString type;
        W.LEADViewer->GetDrawingCoords(p.x(), p.y(), type);
        QTest::mouseClick(W.LEADViewer->PaintBox(), Qt::LeftButton, {}, p);
        QCoreApplication::processEvents();
    }
};

TEST_F(VectorEntityTest, AClosedPdfPathAsAnAreaMeasuresAsItsCornersClicked)
{
    showPage();
    begin(taArea, QStringLiteral("Sheet1!$M$1"));
    W.OpenTabletContext();
    // (250,50) is the rectangle's lower right corner in page points, with y upwards.
    clickAtPagePoint(250, 50);
    ASSERT_TRUE(W.Messages.isEmpty()) << W.Messages.join(';').toStdString();
    const std::vector<int> got = actions();
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got.front(), daMove);
    EXPECT_EQ(got.back(), daClose);
    EXPECT_EQ(W.LEADViewer->TakeoffMode(), tm_Area);
    const double entityArea = W.NXWDrawListOS1.digArea;
    EXPECT_GT(entityArea, 0);
    EXPECT_EQ(W.edtArea->text(), W.NXWDrawListOS1.digAreaString);
    W.LEADViewer->SetSelectEntityEnable(false);
    begin(taArea, QStringLiteral("Sheet1!$M$2"));
    // The same corners in drawing pixels: page (50,50), (250,50), (250,150) and (50,150) become
    // (400,1200), (2000,1200), (2000,400) and (400,400). The first corner is added again with true
    // to close.
    for (auto [x, y] : {std::pair{400.0, 1200.0}, {2000.0, 1200.0}, {2000.0, 400.0}, {400.0, 400.0}})
        W.AddTakeoffPoint(x, y, false);
    W.AddTakeoffPoint(400, 1200, true);
    // The tolerance is relative, because the area is in square drawing pixels: 1600 x 800.
    EXPECT_NEAR(W.NXWDrawListOS1.digArea, entityArea, entityArea * 1e-9);
    W.SetAction(taNone);
}

TEST_F(VectorEntityTest, ACurvedPdfPathAsAContinuousLineKeepsItsCurvePoints)
{
    showPage();
    begin(taContLine, QStringLiteral("Sheet1!$N$1"));
    // (120,180) is where the straight part of the open path meets its curve.
    clickAtPagePoint(120, 180);
    ASSERT_TRUE(W.Messages.isEmpty()) << W.Messages.join(';').toStdString();
    const std::vector<int> got = actions();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), daMove);
    EXPECT_TRUE(std::find_if(got.begin(), got.end(), [](int a) {
                    return a == daBez2 || a == daBez3 || a == daBez4;
                }) != got.end())
        << "the curve's points keep their kind";
    EXPECT_EQ(W.LEADViewer->TakeoffMode(), tm_Line);
    W.SetAction(taNone);
}

// --- display controls ------------------------------------------------------------------------------------------

TEST_F(EntityDisplayTest, PairedActionsSwitchTheViewerAndAreStoredWithTheDrawing)
{
    showCad();
    // Drawings, through which each case's stored value is read.
    auto *entry = &Drawings;
    struct Case
    {
        // Sender is the action clicked and Other its pair. Viewer and Stored read the viewer's
        // flag and the value kept with the drawing.
        TAction *Sender, *Other;
        std::function<bool()> Viewer, Stored;
        bool Value;
    } cases[] = {
        {W.actCADMono, W.actCADColor, [&] { return W.DXFViewer->DisplayColor(); }, [&] { return entry->ShowColors(); },
         false},
        {W.actCADColor, W.actCADMono, [&] { return W.DXFViewer->DisplayColor(); }, [&] { return entry->ShowColors(); },
         true},
        {W.actCADThinLines, W.ACTCADThickLines, [&] { return W.DXFViewer->DisplayWeighted(); },
         [&] { return entry->ShowThickLines(); }, false},
        {W.ACTCADThickLines, W.actCADThinLines, [&] { return W.DXFViewer->DisplayWeighted(); },
         [&] { return entry->ShowThickLines(); }, true},
        {W.actCADWonB, W.actCADBonW, [&] { return W.DXFViewer->DisplayWhiteBackground(); },
         [&] { return entry->WhiteBackground(); }, false},
        {W.actCADBonW, W.actCADWonB, [&] { return W.DXFViewer->DisplayWhiteBackground(); },
         [&] { return entry->WhiteBackground(); }, true},
    };
    // The cases run in order, so each pair is first switched one way and then the other, from
    // whatever state the previous case left.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Sender->text().toStdString());
        // Clicking the checked action again keeps the pair as it is.
        for (int click = 0; click < 2; ++click) {
            c.Sender->trigger();
            EXPECT_TRUE(c.Sender->isChecked());
            EXPECT_FALSE(c.Other->isChecked());
            EXPECT_EQ(c.Viewer(), c.Value);
            EXPECT_EQ(c.Stored(), c.Value);
        }
    }
}

TEST_F(EntityDisplayTest, WhiteOnBlackIsShownAgainWhenTheDrawingComesBack)
{
    showCad();
    W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$K$1"));
    // Switching to white on black while in cell K1 stores false with the drawing.
    W.actCADWonB->trigger();
    EXPECT_FALSE(Drawings.WhiteBackground_Dwg());
    EXPECT_FALSE(W.NXWDrawListOS1.WhiteBackground()) << "what the drawing list answers for the current cell";
    // The estimator works in another cell, and the viewer shows the drawing otherwise meanwhile.
    W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$K$2"));
    // The viewer and both actions are set by hand, not through the actions, so the stored choice
    // stays false.
    W.DXFViewer->SetDisplayWhiteBackground(true);
    W.actCADBonW->setChecked(true);
    W.actCADWonB->setChecked(false);
    // Back in the cell, the drawing comes back white on black.
    W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$K$1"));
    // The cell-change handler reads the stored choice again and resets the viewer and the pair of
    // actions from it.
    W.NXWDrawListOS1ChangeCell();
    EXPECT_FALSE(W.DXFViewer->DisplayWhiteBackground());
    EXPECT_TRUE(W.actCADWonB->isChecked());
    EXPECT_FALSE(W.actCADBonW->isChecked());
}

TEST_F(EntityDisplayTest, HatchesAndExternalReferencesOnlyForDwgFiles)
{
    showCad();
    struct Case
    {
        QString File;
        bool Dwg;
    } cases[] = {{QStringLiteral("/plans/plan.dxf"), false},
                 {QStringLiteral("/plans/plan.dwg.dxf"), false},
                 {QStringLiteral("/plans/PLAN.DWG"), true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        W.setFileInfo(c.File, 1);
        ASSERT_EQ(W.NXWDrawListOS1.FileName(), c.File);
        // Hatches were switched off while the file could have them.
        W.SetHatchesState(true, false);
        ASSERT_FALSE(W.DXFViewer->EnableHatches());
        // The CAD menu's aboutToShow handler enables external references and the hatches action
        // only for DWG files. For other files it turns hatches back on, and the drawing list
        // follows the viewer.
        Q_EMIT W.mnuCAD->aboutToShow();
        EXPECT_EQ(W.mnuCADExternalReferences->isEnabled(), c.Dwg);
        EXPECT_EQ(W.actCADShowHatches->isEnabled(), c.Dwg);
        EXPECT_EQ(W.DXFViewer->EnableHatches(), !c.Dwg) << "a disabled action leaves the hatches shown";
        EXPECT_EQ(Drawings.EnableHatches(), W.DXFViewer->EnableHatches());
        EXPECT_TRUE(W.mnuCADLayouts->menuAction()->isVisible());
    }
    // Clicking the enabled action switches hatches and its caption, and the drawing keeps the choice.
    W.actCADShowHatches->trigger();
    EXPECT_TRUE(W.DXFViewer->EnableHatches());
    EXPECT_EQ(W.actCADShowHatches->text(), QStringLiteral("Hide Hatches"));
    EXPECT_EQ(W.actCADShowHatches->toolTip(), QStringLiteral("Hide Hatches"));
    W.actCADShowHatches->trigger();
    EXPECT_FALSE(W.DXFViewer->EnableHatches());
    EXPECT_FALSE(Drawings.EnableHatches());
    EXPECT_EQ(W.actCADShowHatches->text(), QStringLiteral("Show Hatches"));
    // Set up before showing from what the drawing stored.
    Drawings.SetEnableHatches(true);
    W.SetupHatches();
    EXPECT_TRUE(W.actCADShowHatches->isChecked());
    EXPECT_TRUE(W.actCADShowHatches->isEnabled());
    // A DWF page has no layouts to choose.
    W.SetFile_Type(qzft_CAD2);
    Q_EMIT W.mnuCAD->aboutToShow();
    EXPECT_FALSE(W.mnuCADLayouts->menuAction()->isVisible());
}

TEST_F(EntityDisplayTest, ExternalReferencesGoToTheirDialogWithItsHelpContext)
{
    showCad();
    int help = 0, calls = 0;
    // A stub dialog that counts its calls, records the help context it is given and returns 1.
    W.OnExternalReferencesDialog = [&](const TDrawingDialogSettings &, const TXRefCollection &, int HelpContext) {
        ++calls;
        help = HelpContext;
        return 1;
    };
    W.mnuCADExternalReferences->trigger();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(help, 7130);
    W.OnExternalReferencesDialog = nullptr;
    // With no handler set, the menu item opens no dialog and changes nothing.
    W.mnuCADExternalReferences->trigger(); // nobody to ask: nothing happens
}

TEST_F(EntityDisplayTest, LayoutsFromTheListAndTheMenuAreShownAndStored)
{
    showCad();
    // CadPlan has a paper layout besides the model, so there are at least two layouts.
    ASSERT_GE(W.DXFViewer->LayoutCount(), 2);
    W.ClearCADLayouts();
    // One combo entry and one menu item are added per layout of the viewer, in the viewer's order.
    for (int i = 0; i < W.DXFViewer->LayoutCount(); ++i)
        W.AddCADLayout(W.DXFViewer->getLayouts(i)->Name, W.DXFViewer->getLayouts(i));
    ASSERT_EQ(W.cmbLayouts->count(), W.DXFViewer->LayoutCount());
    ASSERT_EQ(W.mnuCADLayouts->actions().size(), W.cmbLayouts->count());
    // The menu item of the second layout selects the combo's second entry.
    W.mnuCADLayouts->actions().at(1)->trigger();
    EXPECT_EQ(W.cmbLayouts->currentIndex(), 1);
    EXPECT_EQ(W.DXFViewer->CurrentLayout(), W.DXFViewer->getLayouts(1));
    EXPECT_EQ(Drawings.LayoutIndex(), 1);
    // On show, the menu checks only the item whose data equals the stored index 1.
    Q_EMIT W.mnuCADLayouts->aboutToShow();
    for (QAction *item : W.mnuCADLayouts->actions())
        EXPECT_EQ(item->isChecked(), item->data().toInt() == 1);
    // Choosing in the combo as the estimator does.
    W.cmbLayouts->setCurrentIndex(0);
    // Setting the index alone does not emit activated, so the signal is sent as a user's choice
    // would send it.
    Q_EMIT W.cmbLayouts->activated(0);
    EXPECT_EQ(W.DXFViewer->CurrentLayout(), W.DXFViewer->getLayouts(0));
    EXPECT_EQ(Drawings.LayoutIndex(), 0);
    // An entry whose layout the viewer no longer shows changes nothing.
    static const cad::TLayout Gone;
    W.AddCADLayout(QStringLiteral("Gone"), &Gone);
    W.mnuCADLayouts->actions().last()->trigger();
    EXPECT_EQ(W.DXFViewer->CurrentLayout(), W.DXFViewer->getLayouts(0));
    EXPECT_EQ(Drawings.LayoutIndex(), 0);
    // Clearing empties both the combo and the menu.
    W.ClearCADLayouts();
    EXPECT_EQ(W.cmbLayouts->count(), 0);
    EXPECT_TRUE(W.mnuCADLayouts->actions().isEmpty());
}

// Another cell of the CAD drawing: the drawing shows in the layout its record names.
TEST_F(EntityDisplayTest, AnotherCellShowsTheDrawingsLayout)
{
    showCad();
    ASSERT_GE(W.DXFViewer->LayoutCount(), 2);
    W.ClearCADLayouts();
    for (int i = 0; i < W.DXFViewer->LayoutCount(); ++i)
        W.AddCADLayout(W.DXFViewer->getLayouts(i)->Name, W.DXFViewer->getLayouts(i));
    W.cmbLayouts->setCurrentIndex(0);
    Q_EMIT W.cmbLayouts->activated(0);
    ASSERT_EQ(W.DXFViewer->CurrentLayout(), W.DXFViewer->getLayouts(0));
    // Index 1 is stored with the drawing while the viewer still shows layout 0.
    Drawings.SetLayoutIndex(1);
    // Moving to another cell of the same drawing applies the stored index to both the combo and
    // the viewer.
    W.NXWDrawListOS1.ChangeSRC(QStringLiteral("Sheet1!$D$9"));
    EXPECT_EQ(W.cmbLayouts->currentIndex(), 1);
    EXPECT_EQ(W.DXFViewer->CurrentLayout(), W.DXFViewer->getLayouts(1));
}

TEST_F(EntityDisplayTest, CadLayersFillThePanelWhichLayerListHidesAndTheCloseButtonToo)
{
    showCad();
    // A two-character string ending in a stray character, shorter than the drawing's layer list.
    Drawings.SetLayersVisible(QStringLiteral("1x"));
    W.SetAction(taCount);
    // Loading the layers fills the panel with buttons and rewrites the stored string with one '0'
    // or '1' per layer.
    W.LoadCADLayers();
    EXPECT_GT(W.LayerPanel->ButtonCount(), 0);
    // The short string with its stray character comes back with a shown or hidden mark for every layer.
    const QString stored = Drawings.LayersVisible();
    ASSERT_GE(stored.size(), W.DXFViewer->LayerCount());
    for (int i = 0; i < W.DXFViewer->LayerCount(); ++i)
        EXPECT_TRUE(stored[i] == QLatin1Char('0') || stored[i] == QLatin1Char('1')) << i;
    EXPECT_TRUE(W.LayerPanel->isVisible());
    EXPECT_TRUE(W.actSelectLayers->isEnabled());
    EXPECT_TRUE(W.actLayers->isEnabled());
    // "Layer List" off hides the panel and offers the dialog instead.
    W.actViewLayerList->trigger();
    EXPECT_FALSE(W.LayerPanel->isVisible());
    EXPECT_TRUE(W.actLayers->isEnabled());
    W.actViewLayerList->trigger();
    ASSERT_TRUE(W.LayerPanel->isVisible());
    EXPECT_FALSE(W.actLayers->isEnabled()) << "the list shows";
    // The panel's close button unchecks Layer List and hides the panel.
    QTest::mouseClick(W.LayerPanel->sbClosePanel, Qt::LeftButton);
    EXPECT_FALSE(W.actViewLayerList->isChecked());
    EXPECT_FALSE(W.LayerPanel->isVisible());
    // The panel's changes reach the drawing's strings.
    W.LayerPanel->OnUpdateLayerVisibility(QStringLiteral("0101"), W.LayerPanel);
    EXPECT_EQ(Drawings.LayersVisible(), QStringLiteral("0101"));
    W.LayerPanel->OnUpdateLayerFreeze(QStringLiteral("0010"), W.LayerPanel);
    EXPECT_EQ(Drawings.LayersFrozen(), QStringLiteral("0010"));
    QString frozen;
    W.LayerPanel->OnGetLayerFreeze(frozen, W.LayerPanel);
    EXPECT_EQ(frozen, QStringLiteral("0010"));
    W.SetAction(taNone);
}

TEST_F(EntityDisplayTest, LayersOpensThePanelsDialogWithTheWindowsSettingsFile)
{
    showCad();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Points the window's settings file into a temporary folder, so the dialog's settings do not
    // touch a real file.
    W.SetINIFile(dir.filePath(QStringLiteral("settings.ini")));
    W.SetAction(taCount);
    W.LoadCADLayers();
    // Switches Layer List off, which enables the Layers action.
    W.actViewLayerList->trigger();
    ASSERT_TRUE(W.actLayers->isEnabled());
    // The dialog wears the window's theme and font and opens its own help topic.
    W.SetTheme(tsOffice2007Obsidian);
    W.setFont(QFont(QStringLiteral("Serif"), 13));
    bool shown = false;
    int helpContext = 0;
    TTMSStyle theme = tsCustom;
    QFont font;
    // The zero-delay timer fires inside the dialog's modal loop. It records the dialog's help
    // context, theme and font, then closes it so trigger can return.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = dynamic_cast<TfrmAdvLayers_II *>(QApplication::activeModalWidget())) {
            shown = true;
            helpContext = dialog->HelpContext;
            theme = dialog->Theme();
            font = dialog->font();
            dialog->close();
        }
    });
    W.actLayers->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(helpContext, 4870);
    EXPECT_EQ(theme, tsOffice2007Obsidian);
    EXPECT_EQ(font.family(), QStringLiteral("Serif"));
    EXPECT_EQ(font.pointSize(), 13);
    // The panel takes the window's settings file, the "Layers Dialog" section and use of the file.
    EXPECT_EQ(W.LayerPanel->INIFile(), W.INIFile());
    EXPECT_EQ(W.LayerPanel->INISection(), QStringLiteral("Layers Dialog"));
    EXPECT_TRUE(W.LayerPanel->UseINI());
    W.SetAction(taNone);
}

TEST_F(EntityDisplayTest, APdfPageWithoutLayersNeverShowsThePanel)
{
    TNXWPDFLibrary lib;
    TNXWVectorImage page;
    page.SetQuickPDF(&lib);
    page.SetUsingPDFLibrary(true);
    // The unlayered page is loaded as page 1 without rendering a bitmap first.
    ASSERT_TRUE(page.LoadPDFStream(UnlayeredPdfPage(), 1));
    page.SetPage(1);
    W.LEADViewer->SetLEADImage(&page);
    W.LEADViewer->SetDrawingLoaded(true);
    W.LEADViewer->SetViewerType(tv_Vector);
    W.NXWDrawListOS1.SetViewerType(tv_Vector);
    W.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    W.ActivateViewer(W.LEADViewer);
    ASSERT_TRUE(W.LEADViewer->IsVector());
    W.SetAction(taCount);
    // The page has no layers, so the panel stays hidden even while Layer List is checked.
    W.LoadPDFLayers(1, true);
    EXPECT_FALSE(W.LayerPanel->isVisible());
    W.UpdateLayerPanelVisibility();
    EXPECT_FALSE(W.LayerPanel->isVisible()) << "Layer List is checked, yet there are no layers to list";
    // The snap matrix is built again after the panel changed a layer.
    W.LEADViewer->BuildSnapMatrix();
    ASSERT_TRUE(W.LEADViewer->SnapMatrixValid());
    // The panel's callback marks the snap matrix invalid, so it must be built again.
    W.LayerPanel->OnInvalidateSnapMatrix(W.LayerPanel);
    EXPECT_FALSE(W.LEADViewer->SnapMatrixValid());
    W.SetAction(taNone);
    // page is local and is destroyed when the test returns, while W lives on until the fixture is
    // destroyed, so the viewer is detached first.
    W.LEADViewer->SetLEADImage(nullptr);
}

} // namespace
