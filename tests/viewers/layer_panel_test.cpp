// The layer panel against a recording viewer: rebuilding the list (empty layers left out and hidden, rows sorted by
// name and mapped back to their layers), every single-layer and list command as a table of string, viewer calls
// and selected row, re-applying strings, the no-layers state, help-cursor clicks and styles.
#include "viewers/layer_panel.h"

#include "layer_recording_viewer.h"
#include "platform/vcl/screen.h"
#include "viewers/layers_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <functional>

using tvxltest::TFakeLayer;
using tvxltest::TFakePageLayer;
using tvxltest::TRecordingLayerViewer;

namespace {

// Four CAD layers; the fourth holds no entities. Sorted by name the rows are Annex (2), Doors (1), Walls (0).
std::vector<TFakeLayer> CadLayers()
{
    // The second initializer is HasEntities; Visible and Frozen keep their defaults, so every
    // layer starts shown and thawed.
    return {{QStringLiteral("Walls")}, {QStringLiteral("Doors")}, {QStringLiteral("Annex")},
            {QStringLiteral("Empty"), false}};
}

// A PDF page: the content outside groups (layer 0), Walls (group 11) and Notes (group 12) with entities, Legend
// (group 13) without. Sorted rows: "(none)" (0), Notes (2), Walls (1).
std::unique_ptr<TRecordingLayerViewer> PdfViewer()
{
    // Each page entry's Layer indexes the first vector, and every OCG listed starts visible.
    // LayerCount reports three, because index 0 (content outside groups) is not counted.
    return std::make_unique<TRecordingLayerViewer>(
        std::vector<TFakeLayer>{{QStringLiteral("(none)")},
                                {QStringLiteral("Walls")},
                                {QStringLiteral("Notes")},
                                {QStringLiteral("Legend"), false}},
        std::vector<TFakePageLayer>{{0, 0, QStringLiteral("(none)")},
                                    {11, 1, QStringLiteral("Walls")},
                                    {12, 2, QStringLiteral("Notes")},
                                    {13, 3, QStringLiteral("Legend")}});
}

// Returns -1 if GetImageIdx leaves idx untouched, so a missing image compares unequal to every
// image constant.
int Image(const TNXWLayerPanel_II &panel, int col, int row)
{
    int idx = -1;
    panel.asgLayers->GetImageIdx(col, row, idx);
    return idx;
}

// Reads the name column in grid order, so a comparison also checks the sorted order the panel
// shows.
QStringList RowNames(const TNXWLayerPanel_II &panel)
{
    QStringList names;
    for (int r = 0; r < panel.asgLayers->RowCount(); ++r)
        names << panel.asgLayers->Cells(panel.NameCol(), r);
    return names;
}

// Every row's images agree with the viewer it lists.
void ExpectImagesFollowViewer(const TNXWLayerPanel_II &panel, const TRecordingLayerViewer &viewer)
{
    for (int r = 0; r < panel.asgLayers->RowCount(); ++r) {
        const TOCGArrayEntry *e = panel.EntryOfRow(r);
        ASSERT_NE(e, nullptr);
        // A vector viewer addresses visibility by group, so the row's OCG is asked; a CAD viewer
        // is asked by layer number.
        const bool pdf = viewer.ViewerType() == tv_Vector;
        EXPECT_EQ(Image(panel, panel.VisibleCol(), r) == liBulbOn,
                  viewer.getLayerVisible(pdf ? e->OCG : e->Layer))
            << "row " << r;
        // Frozen images are checked only for CAD lists; the PDF grid has one column fewer and no
        // freeze button.
        if (!pdf) {
            EXPECT_EQ(Image(panel, panel.FrozenCol(), r) == liFrozen, viewer.getIsFrozen(e->Layer)) << "row " << r;
        }
    }
}

// A panel 200 x 400 on a 96 dpi screen (20 x 20 images).
class LayerPanelTest : public ::testing::Test
{
protected:
    // screen is declared before panel, so the 96 dpi override is already in place when the panel
    // is constructed.
    LayerPanelTest() : screen(TScreenInfo{QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)}), panel()
    {
        panel.resize(200, 400);
        // Shown, so isVisible on child widgets reflects the panel's own choices and not a hidden
        // parent.
        panel.show();
    }

    TScreenOverride screen;
    TNXWLayerPanel_II panel;
};

TEST_F(LayerPanelTest, CadListLeavesOutEmptyLayersHidesThemAndSortsByName)
{
    TRecordingLayerViewer viewer(CadLayers());
    QString s;
    panel.HandleCADLayers(&viewer, s, false, false);
    // Padded to layer count + 2, then the empty layer hidden in the viewer and the string.
    EXPECT_EQ(s, QStringLiteral("111011"));
    EXPECT_FALSE(viewer.Layer(3).Visible);
    EXPECT_EQ(panel.ButtonCount(), 3);
    EXPECT_EQ(RowNames(panel), QStringList({"Annex", "Doors", "Walls"}));
    // Row 0 is Annex, layer 2. Layer holds the viewer's index, and OCG stays -1 for a CAD list.
    EXPECT_EQ(panel.EntryOfRow(0)->Layer, 2);
    EXPECT_EQ(panel.EntryOfRow(2)->Layer, 0);
    EXPECT_EQ(panel.EntryOfRow(0)->OCG, -1);
    // RowOfLayer is the inverse mapping: layer 1 (Doors) sits at row 1.
    EXPECT_EQ(panel.RowOfLayer(1), 1);
    // CAD lists get four columns and PDF lists three (see the PDF test), matching sbFreeze being
    // visible only here.
    EXPECT_EQ(panel.asgLayers->ColCount(), 4);
    EXPECT_TRUE(panel.asgLayers->isVisible());
    EXPECT_FALSE(panel.pnlNoLayers->isVisible());
    EXPECT_TRUE(panel.sbFreeze->isVisible());
    EXPECT_FALSE(panel.Cleared());
    // The rebuild is bracketed by BeginUpdate and EndUpdate on the viewer.
    EXPECT_EQ(viewer.Log.first(), QStringLiteral("begin"));
    EXPECT_EQ(viewer.Log.last(), QStringLiteral("end"));
    ExpectImagesFollowViewer(panel, viewer);

    // Without hiding empty layers all four are listed and the string decides.
    viewer.Log.clear();
    QString host = QStringLiteral("0101");
    // The rebuild that SetHideEmptyLayers triggers fetches the string through
    // OnGetLayerVisibility. With 0101, layers 0 and 2 are hidden and layers 1 and 3 are shown.
    panel.OnGetLayerVisibility = [&](QString &v, void *) { v = host; };
    panel.SetHideEmptyLayers(false);
    EXPECT_EQ(panel.ButtonCount(), 4);
    EXPECT_EQ(RowNames(panel), QStringList({"Annex", "Doors", "Empty", "Walls"}));
    EXPECT_FALSE(viewer.Layer(0).Visible);
    EXPECT_TRUE(viewer.Layer(1).Visible);
    EXPECT_FALSE(viewer.Layer(2).Visible);
    EXPECT_TRUE(viewer.Layer(3).Visible);
    ExpectImagesFollowViewer(panel, viewer);

    // Showing or hiding all overrides the string.
    s = QStringLiteral("0000");
    // With the first flag set, the second chooses show (true) or hide (false) for every layer. The
    // two trailing padding characters stay 1 in both cases.
    panel.HandleCADLayers(&viewer, s, true, true);
    EXPECT_EQ(s, QStringLiteral("111111"));
    panel.HandleCADLayers(&viewer, s, true, false);
    EXPECT_EQ(s, QStringLiteral("000011"));
}

TEST_F(LayerPanelTest, HideEmptyLayersIsIgnoredWithoutAViewerOrWithAPdfViewer)
{
    // With no viewer the setting cannot be turned off and reads back true.
    panel.SetHideEmptyLayers(false);
    EXPECT_TRUE(panel.HideEmptyLayers());
    auto pdf = PdfViewer();
    QString s;
    panel.HandlePDFLayers(pdf.get(), s, false);
    // With a PDF list loaded, turning it off is still refused.
    panel.SetHideEmptyLayers(false);
    EXPECT_TRUE(panel.HideEmptyLayers());
}

// One row of the command table: the starting string, the call, the expected string, the exact
// ordered viewer log, and the grid row selected afterwards.
struct CadCommand
{
    const char *Name;
    QString Before;
    std::function<void(TNXWLayerPanel_II &, TNXWCustomViewer *, QString &)> Run;
    QString After;
    QStringList Calls;
    int SelectedRow;
};

TEST_F(LayerPanelTest, CadCommandsSetStringViewerAndSelection)
{
    using P = TNXWLayerPanel_II;
    // Worked case: HideOtherLayersCAD 1 on 111011 walks the rows in sorted order, Annex (2), Doors
    // (1), Walls (0). It hides 2, shows 1 and hides 0. Characters 1 and 3 become 0, giving 010011,
    // and Doors' row 1 becomes selected.
    const CadCommand cases[] = {
        {"HideLayerCAD 2 sets character 3", "111011", [](P &p, auto *v, QString &s) { p.HideLayerCAD(v, 2, s); },
         "110011", {"vis 2 0"}, 0},
        {"HideLayerCAD pads a short string first", "1", [](P &p, auto *v, QString &s) { p.HideLayerCAD(v, 2, s); },
         "110111", {"vis 2 0"}, 0},
        {"HideLayerCAD of an unlisted layer changes nothing", "111011",
         [](P &p, auto *v, QString &s) { p.HideLayerCAD(v, 3, s); }, "111011", {}, 0},
        {"HideOtherLayersCAD 1", "111011", [](P &p, auto *v, QString &s) { p.HideOtherLayersCAD(v, 1, s); },
         "010011", {"vis 2 0", "vis 1 1", "vis 0 0"}, 1},
        {"ShowLayerListCAD selects the first row shown", "000011",
         [](P &p, auto *v, QString &s) { p.ShowLayerListCAD(v, {0}, s); }, "100011",
         {"vis 2 0", "vis 1 0", "vis 0 1"}, 2},
        {"HideLayerListCAD selects the first row hidden", "111011",
         [](P &p, auto *v, QString &s) { p.HideLayerListCAD(v, {0, 1}, s); }, "001011",
         {"vis 2 1", "vis 1 0", "vis 0 0"}, 1},
        {"HideLayerListCAD hiding nothing selects row 0", "111011",
         [](P &p, auto *v, QString &s) { p.HideLayerListCAD(v, {}, s); }, "111011",
         {"vis 2 1", "vis 1 1", "vis 0 1"}, 0},
        {"FreezeLayerCAD 1 pads the frozen string", "0000",
         [](P &p, auto *v, QString &s) { p.FreezeLayerCAD(v, 1, s); }, "010011", {"freeze 1 1", "layout"}, 1},
        {"FreezeOtherLayersCAD 1", "00000", [](P &p, auto *v, QString &s) { p.FreezeOtherLayersCAD(v, 1, s); },
         "10100", {"freeze 2 1", "freeze 0 1", "layout"}, 1},
        {"FreezeLayerListCAD leaves the string and the other rows", "111011",
         [](P &p, auto *v, QString &s) { p.FreezeLayerListCAD(v, {0, 1}, s); }, "111011",
         {"begin", "freeze 1 1", "freeze 0 1", "layout", "end"}, 1},
        {"ThawLayerListCAD selects the first row it froze", "111011",
         [](P &p, auto *v, QString &s) { p.ThawLayerListCAD(v, {2}, s); }, "111011",
         {"begin", "freeze 2 0", "freeze 1 1", "freeze 0 1", "layout", "end"}, 1},
        {"UpdateCADLayers re-applies the string inside the inhibits", "010011",
         [](P &p, auto *v, QString &s) { p.UpdateCADLayers(v, s, false, false); }, "010011",
         {"begin", "inhibit 1", "vis 2 0", "vis 1 1", "vis 0 0", "inhibit 0", "end"}, 2},
    };
    for (const CadCommand &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh viewer for each case keeps visibility and frozen flags from leaking between
        // cases; the panel itself is reused and rebuilt.
        TRecordingLayerViewer viewer(CadLayers());
        QString s;
        panel.HandleCADLayers(&viewer, s, false, false);
        // Row 2 (Walls) is selected before each command, so an expected SelectedRow of 2 means the
        // command left the selection alone.
        panel.asgLayers->SetRow(2);
        // Cleared after the rebuild, so only the command's own viewer calls are compared.
        viewer.Log.clear();
        s = c.Before;
        c.Run(panel, &viewer, s);
        EXPECT_EQ(s, c.After);
        EXPECT_EQ(viewer.Log, c.Calls);
        EXPECT_EQ(panel.asgLayers->Row(), c.SelectedRow);
        ExpectImagesFollowViewer(panel, viewer);
    }
}

TEST_F(LayerPanelTest, FrozenLayersKeepTheirVisibility)
{
    TRecordingLayerViewer viewer(CadLayers());
    QString s;
    panel.HandleCADLayers(&viewer, s, false, false);
    // Set directly on the fake, bypassing the panel, so UpdateCADLayers has to read the frozen
    // state from the viewer.
    viewer.Layer(1).Frozen = true;
    s = QStringLiteral("000011");
    // The string asks for every layer hidden; the frozen Doors keeps Visible true while Walls
    // (layer 0) is hidden.
    panel.UpdateCADLayers(&viewer, s, false, false);
    EXPECT_TRUE(viewer.Layer(1).Visible);
    EXPECT_EQ(s, QStringLiteral("000011")); // character 2 is not re-written for the frozen layer
    EXPECT_FALSE(viewer.Layer(0).Visible);
    s = QStringLiteral("000011");
    // Show-all writes 1 for layers 0 and 2. It leaves the frozen layer's 0, and layer 3, which has
    // no entities, also stays 0: 101011.
    panel.UpdateCADLayers(&viewer, s, true, true);
    EXPECT_EQ(s, QStringLiteral("101011"));
}

TEST_F(LayerPanelTest, ClearAndAViewerWithoutLayers)
{
    TRecordingLayerViewer viewer(std::vector<TFakeLayer>{});
    QString s = QStringLiteral("xyz");
    // With no layers at all the string comes back untouched and unpadded, unlike the all-empty
    // viewer below.
    panel.HandleCADLayers(&viewer, s, false, false);
    EXPECT_EQ(s, QStringLiteral("xyz"));
    EXPECT_EQ(panel.ButtonCount(), 0);
    EXPECT_FALSE(panel.asgLayers->isVisible());
    EXPECT_TRUE(panel.pnlNoLayers->isVisible());
    EXPECT_EQ(panel.Label2->text(), QStringLiteral("This drawing has no usable layers"));
    // All four command buttons are disabled while no rows are listed.
    for (TAdvGlowButton *b : {panel.sbShow, panel.sbHide, panel.sbFreeze, panel.sbThaw})
        EXPECT_FALSE(b->isEnabled());
    // Commands on an empty list touch nothing.
    viewer.Log.clear();
    panel.HideLayerCAD(&viewer, 0, s);
    // ShowClick with no rows must not reach the viewer at all, not even through BeginUpdate.
    panel.ShowClick(true);
    EXPECT_TRUE(viewer.Log.isEmpty()) << viewer.Log.join(',').toStdString();

    // Only layers without entities: nothing listed; the list ends there, the string only padded.
    TRecordingLayerViewer empty(std::vector<TFakeLayer>{{QStringLiteral("A"), false}, {QStringLiteral("B"), false}});
    s.clear();
    panel.HandleCADLayers(&empty, s, false, false);
    // Two layers plus two padding characters give four ones; nothing is written to 0.
    EXPECT_EQ(s, QStringLiteral("1111"));
    EXPECT_EQ(panel.ButtonCount(), 0);

    TRecordingLayerViewer full(CadLayers());
    panel.HandleCADLayers(&full, s, false, false);
    // Clear drops the rows and the entry array and sets the Cleared flag, which a fresh build
    // reports false.
    panel.Clear();
    EXPECT_EQ(panel.asgLayers->RowCount(), 0);
    EXPECT_TRUE(panel.OCGArray().empty());
    EXPECT_TRUE(panel.Cleared());
}

struct PdfCommand
{
    const char *Name;
    QString Before;
    std::function<void(TNXWLayerPanel_II &, TNXWCustomViewer *, QString &)> Run;
    QString After;
    QStringList Calls;
    int SelectedRow;
};

TEST_F(LayerPanelTest, PdfListAndCommandsActOnTheGroups)
{
    auto viewer = PdfViewer();
    QString s = QStringLiteral("1101");
    int snapInvalidated = 0;
    // Counts snap-matrix invalidations; one rebuild is expected to raise exactly one.
    panel.OnInvalidateSnapMatrix = [&](void *) { ++snapInvalidated; };
    panel.HandlePDFLayers(viewer.get(), s, false);
    // Three layers in the document: four characters need no padding; Notes hidden by the string.
    EXPECT_EQ(s, QStringLiteral("1101"));
    EXPECT_EQ(RowNames(panel), QStringList({"(none)", "Notes", "Walls"}));
    EXPECT_EQ(panel.EntryOfRow(1)->OCG, 12);
    EXPECT_EQ(panel.EntryOfRow(1)->Layer, 2);
    EXPECT_EQ(panel.asgLayers->ColCount(), 3);
    EXPECT_FALSE(panel.sbFreeze->isVisible());
    EXPECT_FALSE(viewer->GroupVisible(12));
    EXPECT_EQ(snapInvalidated, 1);
    // The hidden group 12 is set before the paint inhibit is switched on and off; groups already
    // shown are not set again.
    EXPECT_EQ(viewer->Log, QStringList({"vis 12 0", "pdfinhibit 1", "pdfinhibit 0"}));
    ExpectImagesFollowViewer(panel, *viewer);

    using P = TNXWLayerPanel_II;
    // Commands take layer numbers and act on the matching group. HideOtherLayersPDF 2 keeps Notes
    // (group 12) and hides groups 0 and 11 in row order. Characters 0 and 1 become 0, giving
    // 00111, and Notes' row 1 is selected.
    const PdfCommand cases[] = {
        {"HideLayerPDF 1 hides group 11", "11111", [](P &p, auto *v, QString &t) { p.HideLayerPDF(v, 1, t); },
         "10111", {"vis 11 0"}, 2},
        {"HideOtherLayersPDF 2", "11111", [](P &p, auto *v, QString &t) { p.HideOtherLayersPDF(v, 2, t); },
         "00111", {"vis 0 0", "vis 12 1", "vis 11 0"}, 1},
        {"ShowLayerListPDF selects the first row shown", "11111",
         [](P &p, auto *v, QString &t) { p.ShowLayerListPDF(v, {1}, t); }, "01011",
         {"vis 0 0", "vis 12 0", "vis 11 1"}, 2},
        {"HideLayerListPDF", "11111", [](P &p, auto *v, QString &t) { p.HideLayerListPDF(v, {2}, t); }, "11011",
         {"vis 0 1", "vis 12 0", "vis 11 1"}, 1},
        {"UpdatePDFLayers always shows layer 0", "00000",
         [](P &p, auto *v, QString &t) { p.UpdatePDFLayers(v, t, false, false); }, "10000",
         {"pdfinhibit 1", "vis 0 1", "vis 12 0", "vis 11 0", "pdfinhibit 0"}, 0},
        {"UpdatePDFLayers hiding all hides layer 0 too", "11111",
         [](P &p, auto *v, QString &t) { p.UpdatePDFLayers(v, t, true, false); }, "00011",
         {"pdfinhibit 1", "vis 0 0", "vis 12 0", "vis 11 0", "pdfinhibit 0"}, 0},
        {"CAD commands leave a PDF list alone", "11111",
         [](P &p, auto *v, QString &t) { p.HideLayerCAD(v, 1, t); }, "11111", {}, 0},
    };
    for (const PdfCommand &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from a fresh viewer rebuilt from 11111, so hidden groups from the
        // previous case do not carry over.
        viewer = PdfViewer();
        QString t = QStringLiteral("11111");
        panel.HandlePDFLayers(viewer.get(), t, false);
        // Row 0 is selected first, so an expected SelectedRow of 0 means the command did not move
        // the selection.
        panel.asgLayers->SetRow(0);
        viewer->Log.clear();
        t = c.Before;
        c.Run(panel, viewer.get(), t);
        EXPECT_EQ(t, c.After);
        EXPECT_EQ(viewer->Log, c.Calls);
        EXPECT_EQ(panel.asgLayers->Row(), c.SelectedRow);
        ExpectImagesFollowViewer(panel, *viewer);
    }

    // Without a page image nothing is rebuilt.
    viewer = PdfViewer();
    // With HoldsPDFImage false, HandlePDFLayers builds no rows and leaves the string empty, even
    // when asked to take it from the host.
    viewer->PDFImage = false;
    panel.Clear();
    s = QString();
    panel.HandlePDFLayers(viewer.get(), s, true);
    EXPECT_EQ(panel.ButtonCount(), 0);
    EXPECT_TRUE(s.isEmpty());
}

TEST_F(LayerPanelTest, ButtonLayoutFollowsTheWidth)
{
    TRecordingLayerViewer viewer(CadLayers());
    QString s;
    panel.resize(200, 400);
    panel.HandleCADLayers(&viewer, s, false, false);
    // Lets the queued resize and layout events run before button positions are read.
    QCoreApplication::processEvents();
    // b = Round(min((200 - 80 - 8) / 5, 4)) = 4.
    const int w = panel.pnlButtons->width();
    ASSERT_EQ(w, 200);
    // The buttons sit around the centre at 100. Show ends b = 4 left of it and Hide starts b
    // before Show. Freeze starts at Show's right edge plus 2b, and Thaw starts b after Freeze.
    EXPECT_EQ(panel.sbShow->x(), w / 2 - panel.sbShow->width() - 4);
    EXPECT_EQ(panel.sbHide->x(), panel.sbShow->x() - 4 - panel.sbHide->width());
    EXPECT_EQ(panel.sbFreeze->x(), panel.sbShow->x() + panel.sbShow->width() + 8);
    EXPECT_EQ(panel.sbThaw->x(), panel.sbFreeze->x() + panel.sbFreeze->width() + 4);

    // A narrow PDF panel: b = Round(min((80 - 40 - 4) / 3, 4)) = 4; (86 - 44) / 3 = 14 too; at 46 wide: 2 / 3 -> 1.
    auto pdf = PdfViewer();
    panel.HandlePDFLayers(pdf.get(), s, false);
    // Lifts the minimum width so the 46-pixel resize actually takes effect.
    panel.setMinimumWidth(0);
    panel.resize(46, 400);
    QCoreApplication::processEvents();
    ASSERT_EQ(panel.pnlButtons->width(), 46);
    // The centre is 46 / 2 = 23. With no freeze buttons in a PDF list, Show's left edge sits on
    // the centre, and Hide lies b = 1 to its left.
    EXPECT_EQ(panel.sbShow->x(), 23 + 0);
    EXPECT_EQ(panel.sbHide->x(), panel.sbShow->x() - 1 - panel.sbHide->width());
}

TEST_F(LayerPanelTest, StylesColourTheCaptionAndMapTheStyleLists)
{
    struct Case
    {
        TTMSStyle Style;
        QColor Caption;
    };
    const Case cases[] = {
        {tsOffice2016White, QColor(0x50, 0x50, 0x50)},
        {tsOffice2016Gray, QColor(0x42, 0x42, 0x42)},
        {tsOffice2016Black, QColor(0xA6, 0xA6, 0xA6)},
    };
    for (const Case &c : cases) {
        // Each Office 2016 style gives Label1 its own caption colour, and Style() reports the
        // style back.
        panel.SetComponentStyle(c.Style);
        EXPECT_EQ(panel.Label1->palette().color(QPalette::WindowText), c.Caption);
        EXPECT_EQ(panel.Style(), c.Style);
    }
    // A style outside that table leaves Label1 on the panel's own window-text colour.
    panel.SetComponentStyle(tsWindows10);
    EXPECT_EQ(panel.Label1->palette().color(QPalette::WindowText), panel.palette().color(QPalette::WindowText));
}

} // namespace
