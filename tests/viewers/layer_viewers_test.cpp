// The layer panel on the real viewers: the CAD viewer on a DXF with three layers of which only the second holds
// entities, and the PDF viewer on a page with two optional-content groups.
#include "viewers/layer_panel.h"

#include "fixtures/dxf_writer.h"
#include "fixtures/pdf_writer.h"
#include "platform/cad/load.h"
#include "platform/vcl/screen.h"
#include "support/modal.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/layers_dialog.h"
#include "viewers/vector_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <optional>

namespace {

void ClickCell(TAdvStringGrid *grid, int row, int col)
{
    const QRect r = grid->visualRect(grid->model()->index(row, col));
    ASSERT_TRUE(r.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

// Layers "0", "Walls" (two lines) and "Spare", in that order.
cad::TDrawingPtr ThreeLayerPlan()
{
    tvxlfixtures::TDxfWriter w(1, true);
    w.Layer(QStringLiteral("Walls"), 1);
    w.Layer(QStringLiteral("Spare"), 3);
    w.Line(QStringLiteral("Walls"), 0, 0, 400, 0);
    w.Line(QStringLiteral("Walls"), 400, 0, 400, 200);
    return cad::LoadFromMemory(w.Finish(), QStringLiteral("/plans/layers.dxf"));
}

TEST(LayerPanelOnCadViewer, ListsOnlyTheLayerWithEntitiesAndHidesTheOthers)
{
    const TScreenOverride screen(TScreenInfo{QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
    cad::TDrawingPtr drawing = ThreeLayerPlan();
    ASSERT_TRUE(drawing);
    TNXWAdvDXFViewer viewer;
    viewer.Initialize();
    viewer.resize(400, 300);
    viewer.show();
    viewer.setFileNamePaged(QStringLiteral("/plans/layers.dxf"), 0, drawing.get());
    ASSERT_EQ(viewer.LayerCount(), 3);
    ASSERT_EQ(viewer.getLayerName(1), QStringLiteral("Walls"));

    TNXWLayerPanel_II panel;
    panel.resize(200, 300);
    panel.show();
    QString visibility;
    QString frozen;
    panel.OnGetLayerVisibility = [&](QString &s, void *) { s = visibility; };
    panel.OnUpdateLayerVisibility = [&](const QString &s, void *) { visibility = s; };
    panel.OnGetLayerFreeze = [&](QString &s, void *) { s = frozen; };
    panel.OnUpdateLayerFreeze = [&](const QString &s, void *) { frozen = s; };
    panel.HandleCADLayers(&viewer, visibility, false, false);
    QCoreApplication::processEvents();

    EXPECT_EQ(panel.ButtonCount(), 1);
    EXPECT_EQ(panel.asgLayers->Cells(panel.NameCol(), 0), QStringLiteral("Walls"));
    EXPECT_EQ(panel.EntryOfRow(0)->Layer, 1);
    EXPECT_FALSE(viewer.getLayerVisible(0));
    EXPECT_TRUE(viewer.getLayerVisible(1));
    EXPECT_FALSE(viewer.getLayerVisible(2));
    EXPECT_EQ(visibility, QStringLiteral("01011"));

    // All three listed once empty layers are no longer hidden; the string brings them back.
    visibility = QStringLiteral("111");
    panel.SetHideEmptyLayers(false);
    EXPECT_EQ(panel.ButtonCount(), 3);
    EXPECT_TRUE(viewer.getLayerVisible(0));
    EXPECT_TRUE(viewer.getLayerVisible(2));
    visibility = QStringLiteral("111");
    panel.SetHideEmptyLayers(true);
    EXPECT_EQ(panel.ButtonCount(), 1);

    // Clicks reach the drawing's layers. The host still holds "111" (a rebuild from HideEmptyLayers is not handed
    // back): padded, then character 2 written.
    ClickCell(panel.asgLayers, 0, panel.VisibleCol());
    EXPECT_FALSE(viewer.getLayerVisible(1));
    EXPECT_EQ(visibility, QStringLiteral("10111"));
    ClickCell(panel.asgLayers, 0, panel.FrozenCol());
    EXPECT_TRUE(viewer.getIsFrozen(1));
    // Frozen, the layer ignores a visibility click.
    ClickCell(panel.asgLayers, 0, panel.VisibleCol());
    EXPECT_FALSE(viewer.getLayerVisible(1));

    // Thawed in the dialog: the host's frozen string follows the viewer.
    frozen = QStringLiteral("010");
    bool shown = false;
    tvxltest::WhenShown<TfrmAdvLayers_II>([&](TfrmAdvLayers_II *d) {
        shown = true;
        ClickCell(d->asgLayers, 0, d->FrozenCol());
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    panel.ShowDialog();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(viewer.getIsFrozen(1));
    EXPECT_EQ(frozen, viewer.CreateFrozenLayerString());
    EXPECT_EQ(frozen, QStringLiteral("000"));
}

// A 300 x 200 point page: an outline in group Walls, a line in group Notes.
class LayerPanelOnPdfViewer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        screen.emplace(TScreenInfo{QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
        image.SetQuickPDF(&lib);
        image.SetUsingPDFLibrary(true);
        tvxltest::PdfFixtureWriter w;
        const int walls = w.AddObject("<< /Type /OCG /Name (Walls) >>");
        const int notes = w.AddObject("<< /Type /OCG /Name (Notes) >>");
        auto ref = [](int n) { return QByteArray::number(n) + " 0 R"; };
        w.SetCatalogKeys("/OCProperties << /OCGs [" + ref(walls) + " " + ref(notes) + "] /D << /Order [" +
                         ref(walls) + " " + ref(notes) + "] >> >>");
        w.AddPage("/OC /W BDC 0 0 0 RG 2 w 50 50 m 250 50 l 250 150 l 50 150 l s EMC "
                  "/OC /N BDC 0 0 0 RG 1 w 100 100 m 200 100 l S EMC",
                  "0 0 300 200", "/Resources << /Properties << /W " + ref(walls) + " /N " + ref(notes) + " >> >>");
        ASSERT_TRUE(image.LoadPDFStream(w.Finish(), 1));
        image.SetPage(1);
        ASSERT_TRUE(image.QuickPDFToBitmap(true, true));
        viewer = std::make_unique<TNXWAdvVectorViewer>();
        viewer->SetLEADImage(&image);
        viewer->SetDrawingLoaded(true);
        viewer->SetViewerType(tv_Vector);
        viewer->resize(500, 500);
        viewer->show();
        QCoreApplication::processEvents();
    }

    void TearDown() override { viewer.reset(); }

    std::optional<TScreenOverride> screen;
    TNXWPDFLibrary lib;
    TNXWVectorImage image;
    std::unique_ptr<TNXWAdvVectorViewer> viewer;
};

TEST_F(LayerPanelOnPdfViewer, ListsTheGroupsSortedAndClicksActOnTheRightGroup)
{
    TNXWLayerPanel_II panel;
    panel.resize(200, 300);
    panel.show();
    panel.SetPage(1);
    QString visibility;
    int snapInvalidated = 0;
    panel.OnGetLayerVisibility = [&](QString &s, void *) { s = visibility; };
    panel.OnUpdateLayerVisibility = [&](const QString &s, void *) { visibility = s; };
    panel.OnInvalidateSnapMatrix = [&](void *) { ++snapInvalidated; };
    panel.HandlePDFLayers(viewer.get(), visibility, true);
    QCoreApplication::processEvents();

    ASSERT_EQ(panel.ButtonCount(), 2);
    EXPECT_EQ(panel.asgLayers->ColCount(), 3);
    EXPECT_EQ(panel.asgLayers->Cells(panel.NameCol(), 0), QStringLiteral("Notes"));
    EXPECT_EQ(panel.asgLayers->Cells(panel.NameCol(), 1), QStringLiteral("Walls"));
    EXPECT_EQ(snapInvalidated, 1);
    const int notesOCG = panel.EntryOfRow(0)->OCG;
    const int wallsOCG = panel.EntryOfRow(1)->OCG;
    EXPECT_NE(notesOCG, wallsOCG);
    EXPECT_TRUE(viewer->getLayerVisible(notesOCG));

    // The sorted first row is Notes: a click hides the Notes group and writes its layer's character.
    ClickCell(panel.asgLayers, 0, panel.VisibleCol());
    EXPECT_FALSE(viewer->getLayerVisible(notesOCG));
    EXPECT_TRUE(viewer->getLayerVisible(wallsOCG));
    const int notesLayer = panel.EntryOfRow(0)->Layer;
    ASSERT_GE(notesLayer, 0);
    ASSERT_LT(notesLayer, visibility.size());
    EXPECT_EQ(visibility.at(notesLayer), QLatin1Char('0'));
    EXPECT_FALSE(viewer->PDFPaintInhibit());

    // Rebuilding from the string keeps Notes hidden; showing all shows it again.
    panel.HandlePDFLayers(viewer.get(), visibility, false);
    EXPECT_FALSE(viewer->getLayerVisible(notesOCG));
    panel.ShowClick(true);
    EXPECT_TRUE(viewer->getLayerVisible(notesOCG));
    EXPECT_FALSE(visibility.contains(QLatin1Char('0')));

    // The dialog lists the same groups sorted and hides Walls through its own row.
    tvxltest::WhenShown<TfrmAdvLayers_II>([&](TfrmAdvLayers_II *d) {
        ASSERT_EQ(d->asgLayers->RowCount(), 2);
        EXPECT_EQ(d->asgLayers->Cells(d->NameCol(), 1), QStringLiteral("Walls"));
        ClickCell(d->asgLayers, 1, d->VisibleCol());
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    panel.ShowDialog();
    EXPECT_FALSE(viewer->getLayerVisible(wallsOCG));
    EXPECT_TRUE(viewer->getLayerVisible(notesOCG));
    EXPECT_EQ(visibility.at(panel.EntryOfRow(1)->Layer), QLatin1Char('0'));
}

} // namespace
