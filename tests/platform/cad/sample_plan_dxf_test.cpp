// The sample plan as our own writer puts it in DXF reads back as the plan: inches, a layer per kind of line work,
// and a sheet whose viewport shows the building at 1/4" = 1'-0".
#include "platform/cad/load.h"
#include "platform/cad/render.h"

#include "fixtures/sample_plan_dxf.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace cad;

namespace {

TEST(SamplePlanDxf, ReadsBackAsThePlan)
{
    const TDrawingPtr d = LoadFromMemory(tvxlfixtures::SamplePlanDxf(), QStringLiteral("plan.dxf"));
    EXPECT_EQ(d->Units, 1);
    for (const char *layer : {"A-WALL", "A-DOOR", "A-GLAZ", "A-DIMS", "A-ANNO", "G-TTLB"})
        EXPECT_TRUE(d->Layers.at(size_t(d->LayerIndex(QLatin1String(layer)))).InUse) << layer;
    // The building is 64'-0" x 40'-0": the walls' extents in inches.
    const TFRect ext = d->Extents(0);
    EXPECT_LE(ext.Left, 0);
    EXPECT_GE(ext.Right, 768);
    ASSERT_EQ(d->Layouts.size(), 2u);
    const TBlock &paper = d->Blocks[size_t(d->Layouts[1].Block)];
    bool viewport = false;
    for (const TEntity &e : paper.Entities)
        if (e.Kind == TEntityKind::Viewport) {
            const TViewport &vp = paper.Viewports[e.Data];
            EXPECT_DOUBLE_EQ(vp.ViewHeight / vp.Height, tvxlfixtures::kPlanViewportScale);
            viewport = true;
        }
    EXPECT_TRUE(viewport);
    // The sheet shows walls through the viewport: ink inside the border.
    d->CurrentLayout = 1;
    QImage img(720, 480, QImage::Format_RGB32);
    {
        QPainter p(&img);
        TFRect sheet;
        sheet.Left = 0, sheet.Bottom = 0, sheet.Right = 36, sheet.Top = 24;
        DrawRect(p, *d, sheet, QRectF(0, 0, 720, 480));
    }
    int ink = 0;
    for (int y = 100; y < 380; ++y)
        for (int x = 100; x < 620; ++x)
            ink += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(ink, 1000);
}

} // namespace
