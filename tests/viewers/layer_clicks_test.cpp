// Clicks as the user makes them, offscreen: in the panel's visibility and frozen columns (a frozen layer's
// visibility stays), its buttons and the help cursor; in the layers dialog opened from the panel (sorted PDF rows
// acting on the right group, "Hide All" then OK, freezing reaching the host's frozen string whatever the result).
#include "viewers/layer_panel.h"

#include "layer_recording_viewer.h"
#include "platform/vcl/screen.h"
#include "support/modal.h"
#include "viewers/layers_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

using tvxltest::TFakeLayer;
using tvxltest::TFakePageLayer;
using tvxltest::TRecordingLayerViewer;

namespace {

void ClickCell(TAdvStringGrid *grid, int row, int col)
{
    const QRect r = grid->visualRect(grid->model()->index(row, col));
    ASSERT_TRUE(r.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

int Image(TAdvStringGrid *grid, int col, int row)
{
    int idx = -1;
    grid->GetImageIdx(col, row, idx);
    return idx;
}

// Three CAD layers, the middle one frozen: rows sorted Annex (2), Doors (1), Walls (0).
std::vector<TFakeLayer> CadLayers()
{
    std::vector<TFakeLayer> l{{QStringLiteral("Walls")}, {QStringLiteral("Doors")}, {QStringLiteral("Annex")}};
    l[1].Frozen = true;
    return l;
}

std::unique_ptr<TRecordingLayerViewer> PdfViewer()
{
    return std::make_unique<TRecordingLayerViewer>(
        std::vector<TFakeLayer>{{QStringLiteral("")}, {QStringLiteral("Walls")}, {QStringLiteral("Notes")}},
        std::vector<TFakePageLayer>{{11, 1, QStringLiteral("Walls")}, {12, 2, QStringLiteral("Notes")}});
}

// The panel with the host's two strings behind its events, every event counted.
class LayerClicksTest : public ::testing::Test
{
protected:
    LayerClicksTest() : screen(TScreenInfo{QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)})
    {
        panel.resize(220, 400);
        panel.OnGetLayerVisibility = [this](QString &s, void *) { s = visibility; };
        panel.OnUpdateLayerVisibility = [this](const QString &s, void *) {
            visibility = s;
            events << QStringLiteral("visibility ") + s;
        };
        panel.OnGetLayerFreeze = [this](QString &s, void *) { s = frozen; };
        panel.OnUpdateLayerFreeze = [this](const QString &s, void *) {
            frozen = s;
            events << QStringLiteral("frozen ") + s;
        };
        panel.OnLayerClick = [this](int layer, bool visible, void *) {
            events << QStringLiteral("layer %1 %2").arg(layer).arg(int(visible));
        };
        panel.OnShowAllClick = [this](void *) { events << QStringLiteral("show all"); };
        panel.OnShowNoneClick = [this](void *) { events << QStringLiteral("show none"); };
        panel.OnCloseClick = [this](void *) { events << QStringLiteral("close"); };
        panel.OnHelpClick = [this](void *) { events << QStringLiteral("help"); };
        panel.show();
    }

    void Build(TRecordingLayerViewer &viewer)
    {
        if (viewer.ViewerType() == tv_CAD)
            panel.HandleCADLayers(&viewer, visibility, false, false);
        else
            panel.HandlePDFLayers(&viewer, visibility, false);
        QCoreApplication::processEvents();
        events.clear();
    }

    TScreenOverride screen;
    TNXWLayerPanel_II panel;
    QString visibility = QStringLiteral("1111");
    QString frozen = QStringLiteral("010");
    QStringList events;
};

TEST_F(LayerClicksTest, PanelVisibilityAndFrozenColumns)
{
    TRecordingLayerViewer viewer(CadLayers());
    Build(viewer);
    TAdvStringGrid *grid = panel.asgLayers;

    ClickCell(grid, 0, panel.VisibleCol()); // Annex
    EXPECT_FALSE(viewer.Layer(2).Visible);
    EXPECT_EQ(Image(grid, panel.VisibleCol(), 0), liBulbOff);
    EXPECT_EQ(visibility, QStringLiteral("1101"));
    EXPECT_EQ(events, QStringList({"visibility 1101", "layer 2 0"}));
    EXPECT_EQ(grid->Row(), 0);

    // The frozen layer keeps its visibility and the string, but the host hears of the toggled value.
    events.clear();
    ClickCell(grid, 1, panel.VisibleCol()); // Doors, frozen
    EXPECT_TRUE(viewer.Layer(1).Visible);
    EXPECT_EQ(Image(grid, panel.VisibleCol(), 1), liBulbOn);
    EXPECT_EQ(events, QStringList({"visibility 1101", "layer 1 0"}));
    EXPECT_EQ(grid->Row(), 1);

    // Thawing it through the frozen column writes the frozen string.
    events.clear();
    ClickCell(grid, 1, panel.FrozenCol());
    EXPECT_FALSE(viewer.Layer(1).Frozen);
    EXPECT_EQ(Image(grid, panel.FrozenCol(), 1), liThawed);
    EXPECT_EQ(events, QStringList({"frozen 00011"})); // padded with "1" before it was written
    // The name and swatch columns do nothing.
    events.clear();
    viewer.Log.clear();
    ClickCell(grid, 2, panel.NameCol());
    ClickCell(grid, 2, 0);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(viewer.Log.isEmpty());
    EXPECT_EQ(grid->Row(), 2);
}

TEST_F(LayerClicksTest, PanelButtonsAndTheHelpCursor)
{
    TRecordingLayerViewer viewer(CadLayers());
    Build(viewer);

    QTest::mouseClick(panel.sbHide, Qt::LeftButton);
    EXPECT_EQ(events, QStringList({"visibility 0101", "show none"})); // the frozen Doors stays shown
    events.clear();
    QTest::mouseClick(panel.sbFreeze, Qt::LeftButton);
    EXPECT_EQ(events, QStringList({"frozen 11111", "show all"}));
    EXPECT_TRUE(viewer.Layer(0).Frozen && viewer.Layer(2).Frozen);
    events.clear();
    QTest::mouseClick(panel.sbThaw, Qt::LeftButton);
    EXPECT_EQ(events, QStringList({"frozen 00011", "show all"}));
    events.clear();
    QTest::mouseClick(panel.sbShow, Qt::LeftButton);
    EXPECT_EQ(events, QStringList({"visibility 1111", "show all"}));
    events.clear();
    QTest::mouseClick(panel.sbClosePanel, Qt::LeftButton);
    EXPECT_EQ(events, QStringList({"close"}));

    // Under the help cursor every click only asks for help.
    events.clear();
    viewer.Log.clear();
    SetScreenCursor(TNXWLayerPanel_II::crHelp);
    ClickCell(panel.asgLayers, 0, panel.VisibleCol());
    QTest::mouseClick(panel.sbHide, Qt::LeftButton);
    QTest::mouseClick(panel.sbClosePanel, Qt::LeftButton);
    QTest::mouseClick(panel.Label1, Qt::LeftButton);
    SetScreenCursor(crDefault);
    EXPECT_EQ(events, QStringList({"help", "help", "help", "help"}));
    EXPECT_TRUE(viewer.Log.isEmpty());
}

TEST_F(LayerClicksTest, PanelWithoutLayersHasItsButtonsDisabled)
{
    TRecordingLayerViewer viewer(std::vector<TFakeLayer>{{QStringLiteral("A"), false}});
    Build(viewer);
    EXPECT_TRUE(panel.pnlNoLayers->isVisible());
    EXPECT_FALSE(panel.asgLayers->isVisible());
    QTest::mouseClick(panel.sbShow, Qt::LeftButton);
    QTest::mouseClick(panel.sbFreeze, Qt::LeftButton);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(LayerClicksTest, DialogFreezeReachesTheHostWhateverTheResult)
{
    for (const int button : {mrOk, mrCancel}) {
        SCOPED_TRACE(button == mrOk ? "OK" : "Cancel");
        TRecordingLayerViewer viewer(CadLayers());
        frozen = QStringLiteral("010");
        Build(viewer);
        bool shown = false;
        tvxltest::WhenShown<TfrmAdvLayers_II>([&](TfrmAdvLayers_II *d) {
            shown = true;
            EXPECT_EQ(d->Caption(), QStringLiteral("Layers"));
            EXPECT_EQ(d->asgLayers->ColCount(), 4);
            EXPECT_TRUE(d->btnFreeze->isVisible());
            // Rows in the panel's order of entries: Walls (0), Doors (1), Annex (2). Freeze Walls.
            EXPECT_EQ(d->asgLayers->Cells(d->NameCol(), 0), QStringLiteral("Walls"));
            ClickCell(d->asgLayers, 0, d->FrozenCol());
            EXPECT_EQ(Image(d->asgLayers, d->FrozenCol(), 0), liFrozen);
            // A frozen layer's visibility does not change.
            ClickCell(d->asgLayers, 0, d->VisibleCol());
            EXPECT_TRUE(viewer.Layer(0).Visible);
            QTest::mouseClick(button == mrOk ? d->btnOK : d->btnCancel, Qt::LeftButton);
        });
        panel.ShowDialog();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(viewer.Layer(0).Frozen);
        EXPECT_EQ(frozen, QStringLiteral("110"));
        EXPECT_TRUE(events.contains(QStringLiteral("frozen 110")));
        // The panel's frozen image follows the viewer (Walls is the panel's row 2).
        EXPECT_EQ(Image(panel.asgLayers, panel.FrozenCol(), 2), liFrozen);
    }
}

TEST_F(LayerClicksTest, DialogHideAllThenOkHandsBackZeroAtEveryListedLayer)
{
    std::vector<TFakeLayer> layers = CadLayers();
    layers[1].Frozen = false;
    layers.push_back({QStringLiteral("Empty"), false});
    TRecordingLayerViewer viewer(layers);
    visibility = QString();
    frozen = QString();
    Build(viewer);
    tvxltest::WhenShown<TfrmAdvLayers_II>([&](TfrmAdvLayers_II *d) {
        QTest::mouseClick(d->btnHide, Qt::LeftButton);
        for (int r = 0; r < d->asgLayers->RowCount(); ++r)
            EXPECT_EQ(Image(d->asgLayers, d->VisibleCol(), r), liBulbOff);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    panel.ShowDialog();
    EXPECT_EQ(visibility, QStringLiteral("000011"));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(viewer.Layer(i).Visible);
    EXPECT_TRUE(events.contains(QStringLiteral("visibility 000011")));
    // Nothing frozen changed: the frozen string is not handed back.
    for (const QString &e : events)
        EXPECT_FALSE(e.startsWith(QStringLiteral("frozen"))) << e.toStdString();
}

TEST_F(LayerClicksTest, DialogSortsPdfRowsAndActsOnTheRightGroup)
{
    auto viewer = PdfViewer();
    visibility = QStringLiteral("111");
    Build(*viewer);
    tvxltest::WhenShown<TfrmAdvLayers_II>([&](TfrmAdvLayers_II *d) {
        EXPECT_EQ(d->asgLayers->ColCount(), 3);
        EXPECT_FALSE(d->btnFreeze->isVisible());
        EXPECT_FALSE(d->btnThaw->isVisible());
        ASSERT_EQ(d->asgLayers->Cells(d->NameCol(), 0), QStringLiteral("Notes"));
        EXPECT_EQ(d->EntryOfRow(0)->OCG, 12);
        viewer->Log.clear();
        ClickCell(d->asgLayers, 0, d->VisibleCol());
        EXPECT_EQ(viewer->Log, QStringList({"pdfinhibit 1", "vis 12 0", "pdfinhibit 0"}));
        EXPECT_EQ(d->LayersVisible(), QStringLiteral("110"));
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    panel.ShowDialog();
    EXPECT_FALSE(viewer->GroupVisible(12));
    EXPECT_TRUE(viewer->GroupVisible(11));
    EXPECT_EQ(visibility, QStringLiteral("110"));
    // The panel's rows are sorted the same way and follow.
    EXPECT_EQ(panel.asgLayers->Cells(panel.NameCol(), 0), QStringLiteral("Notes"));
    EXPECT_EQ(Image(panel.asgLayers, panel.VisibleCol(), 0), liBulbOff);
}

// The dialog on its own: five layers and an empty string, "Show All" and "Hide All" pad to seven characters.
TEST(LayersDialog, ShowAndHideAllPadAndCloseEmptiesTheGrid)
{
    std::vector<TFakeLayer> layers(5, TFakeLayer{QStringLiteral("L")});
    layers[3].Frozen = true;
    TRecordingLayerViewer viewer(layers);
    TfrmAdvLayers_II d;
    d.SetViewer(&viewer);
    d.SetIsCAD(true);
    d.SetOCGArray({{-1, 0}, {-1, 1}, {-1, 3}});
    d.SetLayersVisible(QString());
    d.show();
    QCoreApplication::processEvents();
    EXPECT_GE(d.width(), 382);
    EXPECT_EQ(d.minimumSize(), QSize(382, 305));
    EXPECT_EQ(d.asgLayers->RowCount(), 3);
    QTest::mouseClick(d.btnHide, Qt::LeftButton);
    // The frozen layer 3 keeps its character.
    EXPECT_EQ(d.LayersVisible(), QStringLiteral("0011111"));
    EXPECT_TRUE(viewer.Layer(3).Visible);
    QTest::mouseClick(d.btnShow, Qt::LeftButton);
    EXPECT_EQ(d.LayersVisible(), QStringLiteral("1111111"));
    // The buttons stand above one another at the OK button's left.
    EXPECT_EQ(d.btnHide->x(), d.btnOK->x());
    EXPECT_EQ(d.btnHide->y() + d.btnHide->height(), d.pnlButtons->height() - 8);
    EXPECT_EQ(d.btnShow->y() + d.btnShow->height(), d.btnHide->y() - 4);
    EXPECT_EQ(d.btnFreeze->y() + d.btnFreeze->height(), d.btnShow->y() - 8);
    EXPECT_EQ(d.btnThaw->y() + d.btnThaw->height(), d.btnFreeze->y() - 4);
    d.Close();
    EXPECT_TRUE(d.OCGArray().empty());
    EXPECT_EQ(d.asgLayers->RowCount(), 1);
    int idx = -1;
    EXPECT_FALSE(d.asgLayers->GetImageIdx(1, 0, idx));

    // A PDF dialog without a page image: "Show All" does nothing.
    auto pdf = PdfViewer();
    pdf->PDFImage = false;
    TfrmAdvLayers_II p;
    p.SetViewer(pdf.get());
    p.SetOCGArray({{11, 1}});
    p.SetLayersVisible(QStringLiteral("101"));
    p.show();
    QCoreApplication::processEvents();
    QTest::mouseClick(p.btnShow, Qt::LeftButton);
    EXPECT_TRUE(pdf->Log.isEmpty());
    p.Close();
}

} // namespace
