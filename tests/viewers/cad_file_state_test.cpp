// A CAD drawing shown as its file says: layers frozen or switched off in the file stay so in the view, the layer
// panel, the snap and the printout, whatever short layer strings the host hands over; a drawing opens fitted (its
// model, a paper layout, after a resize, through every way to "fit"), and a new viewer's first frame is drawn at
// once. The drawings are written by ezdxf, another program's writer.
#include "viewers/dxf_viewer_base.h"
#include "viewers/layer_panel.h"

#include "platform/cad/load.h"
#include "platform/cad/render.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs an ezdxf script that saves "out.dxf" in `dir`; the drawing, or null with the reason in `why`.
cad::TDrawingPtr Ezdxf(const QTemporaryDir &dir, const QByteArray &body, QString &why)
{
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8("import ezdxf\n" + body)});
    if (!p.waitForFinished(60'000) || p.exitCode() != 0) {
        why = QString::fromUtf8(p.readAllStandardError()) + QStringLiteral(" (ezdxf: the Debian package python3-ezdxf)");
        return nullptr;
    }
    return cad::Load(dir.filePath(QStringLiteral("out.dxf")));
}

// A plan whose file freezes layer "Hatches" (a solid hatch over 0..10) and layer "0" (a diagonal), and switches
// layer "Off" off (its colour negative; a line along y = 5): only the walls (y = 20) are meant to be seen.
const char kLayeredPlan[] = R"PY(
doc = ezdxf.new('R2010')
doc.header['$INSUNITS'] = 5
doc.layers.add('Walls', color=1)
doc.layers.add('Hatches', color=3).freeze()
doc.layers.add('Off', color=5).off()
doc.layers.get('0').freeze()
msp = doc.modelspace()
msp.add_line((0, 20), (40, 20), dxfattribs={'layer': 'Walls'})
h = msp.add_hatch(color=256, dxfattribs={'layer': 'Hatches'})
h.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)
msp.add_line((0, 5), (40, 5), dxfattribs={'layer': 'Off'})
msp.add_line((20, 0), (40, 15), dxfattribs={'layer': '0'})
doc.saveas('out.dxf')
)PY";

class CadFileState : public ::testing::Test
{
protected:
    void show(const cad::TDrawingPtr &d, QSize size = QSize(400, 300))
    {
        drawing = d;
        viewer.resize(size);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
        viewer.setFileNamePaged(QStringLiteral("/plans/out.dxf"), 0, drawing.get());
        viewer.RestoreToFullSize();
        QCoreApplication::processEvents();
    }
    int layer(const char *name) const { return drawing->LayerIndex(QString::fromLatin1(name)); }
    TNXWCustomNav &nav() { return *viewer.NXWImage()->Nav(); }
    // The navigator's frame as shown, after the pending paints.
    QImage frame()
    {
        nav().repaint();
        return nav().Buffer();
    }
    QRgb at(const QImage &img, double x, double y)
    {
        const QPoint p = viewer.GetPoint(TFPoint{x, y, 0});
        return img.pixel(std::clamp(p.x(), 0, img.width() - 1), std::clamp(p.y(), 0, img.height() - 1));
    }
    // True when the frame has a non-white pixel within a pixel of the drawing point.
    bool drawnNear(const QImage &img, double x, double y)
    {
        const QPoint p = viewer.GetPoint(TFPoint{x, y, 0});
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint q = p + QPoint(dx, dy);
                if (img.rect().contains(q) && img.pixel(q) != qRgb(255, 255, 255))
                    return true;
            }
        return false;
    }

    QTemporaryDir dir;
    cad::TDrawingPtr drawing;
    TNXWDXFViewer_Base viewer;
};

TEST_F(CadFileState, LayersFrozenOrOffInTheFileStaySoInViewPanelSnapAndPrint)
{
    QString why;
    const cad::TDrawingPtr d = Ezdxf(dir, kLayeredPlan, why);
    ASSERT_TRUE(d) << why.toStdString();
    show(d);
    ASSERT_GE(layer("Hatches"), 0);
    EXPECT_TRUE(viewer.getIsFrozen(layer("Hatches")));
    EXPECT_TRUE(viewer.getIsFrozen(layer("0")));
    EXPECT_FALSE(viewer.getLayerVisible(layer("Off")));
    // The host hands over short strings (a drawing it never stored layers for): the file's states hold.
    viewer.FreezeLayers(QString());
    QString visible;
    viewer.UpdateLayersVisible(visible);
    EXPECT_EQ(viewer.CreateFrozenLayerString()[layer("Hatches")], QLatin1Char('1'));
    EXPECT_EQ(viewer.CreateFrozenLayerString()[layer("0")], QLatin1Char('1'));
    EXPECT_EQ(visible[layer("Off")], QLatin1Char('0'));
    EXPECT_EQ(visible[layer("Walls")], QLatin1Char('1'));
    // The panel lists them as they are, and hands the visibility back so.
    TNXWLayerPanel_II panel;
    panel.SetHideEmptyLayers(false);
    QString panelVisible;
    panel.HandleCADLayers(&viewer, panelVisible, false, false);
    EXPECT_EQ(panelVisible[layer("Off")], QLatin1Char('0'));
    EXPECT_EQ(panelVisible[layer("Walls")], QLatin1Char('1'));
    EXPECT_FALSE(viewer.getLayerVisible(layer("Off")));
    // On screen: the walls, nothing of the hatch, the diagonal or the switched-off line.
    const QImage img = frame();
    EXPECT_TRUE(drawnNear(img, 30, 20));
    EXPECT_EQ(at(img, 5, 8), qRgb(255, 255, 255));
    EXPECT_FALSE(drawnNear(img, 30, 5));
    EXPECT_FALSE(drawnNear(img, 32, 9));
    // The snap passes them by: beside the switched-off line and the frozen diagonal nothing snaps, while beside
    // the wall the wall does.
    viewer.SetEntitySnap(true);
    QString units;
    const QPoint hidden = viewer.GetPoint(TFPoint{30, 5, 0});
    viewer.GetDrawingCoords(hidden.x(), hidden.y() + 1, units);
    EXPECT_FALSE(viewer.SelectedEntity());
    const QPoint wall = viewer.GetPoint(TFPoint{30, 20, 0});
    viewer.GetDrawingCoords(wall.x(), wall.y() + 1, units);
    ASSERT_TRUE(viewer.SelectedEntity());
    EXPECT_EQ(viewer.ClosestPoint().Layer, layer("Walls"));
    // The printout is drawn the same way.
    QImage print(400, 300, QImage::Format_RGB32);
    print.fill(Qt::white);
    {
        QPainter p(&print);
        viewer.DrawRect(p, viewer.DrawingRectangle(), print.rect(), false);
    }
    int coloured = 0;
    for (int y = 0; y < print.height(); ++y)
        for (int x = 0; x < print.width(); ++x)
            coloured += print.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(coloured, 0);
    // Drawn there: the wall; not drawn: the frozen hatch, the switched-off line, the frozen diagonal.
    const TFRect r = viewer.DrawingRectangle();
    const auto printedNear = [&](double x, double y) {
        const int px = int((x - r.Left) / (r.Right - r.Left) * 400), py = int((r.Top - y) / (r.Top - r.Bottom) * 300);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (print.pixel(std::clamp(px + dx, 0, 399), std::clamp(py + dy, 0, 299)) != qRgb(255, 255, 255))
                    return true;
        return false;
    };
    EXPECT_TRUE(printedNear(30, 20));
    EXPECT_FALSE(printedNear(5, 8));
    EXPECT_FALSE(printedNear(30, 5));
    EXPECT_FALSE(printedNear(32, 9));
}

// A 100 x 50 model whose stored view shows a 5-unit corner of it, and a paper layout of an A3-sized sheet.
const char kCornerView[] = R"PY(
doc = ezdxf.new('R2010')
msp = doc.modelspace()
msp.add_lwpolyline([(0, 0), (100, 0), (100, 50), (0, 50)], close=True)
msp.add_line((0, 0), (100, 50))
doc.set_modelspace_vport(height=5, center=(2, 2))
sheet = doc.layouts.new('Sheet')
sheet.add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], close=True)
doc.saveas('out.dxf')
)PY";

// The picture (the layout's extents on the screen) lies within the client and fills it along one axis.
void ExpectFitted(const cad::TDrawingNavigator &nav, const char *what)
{
    SCOPED_TRACE(what);
    const TFRect p = nav.PictureRect2D();
    EXPECT_GE(p.Left, -1);
    EXPECT_GE(p.Top, -1);
    EXPECT_LE(p.Right, nav.width() + 1);
    EXPECT_LE(p.Bottom, nav.height() + 1);
    const double fill = std::max((p.Right - p.Left) / nav.width(), (p.Bottom - p.Top) / nav.height());
    EXPECT_GT(fill, 0.98);
}

TEST_F(CadFileState, EveryFitShowsTheWholeLayoutAndAResizeKeepsItFitted)
{
    QString why;
    const cad::TDrawingPtr d = Ezdxf(dir, kCornerView, why);
    ASSERT_TRUE(d) << why.toStdString();
    viewer.SetViewScrollBars(false); // as the takeoff window shows it
    show(d, QSize(630, 470));
    ExpectFitted(nav(), "restore to full size");
    viewer.ZoomAt(100, 80, 300);
    viewer.ZoomAt(nav().width() / 2.0, nav().height() / 2.0, -1);
    ExpectFitted(nav(), "zoom at -1");
    // The window grows to its final size after the fit: still the whole drawing, not a corner of it.
    viewer.resize(1200, 800);
    QCoreApplication::processEvents();
    ExpectFitted(nav(), "after a resize");
    EXPECT_GT(nav().width(), 1000);
    // A paper layout is fitted too.
    const cad::TLayout *sheet = nullptr;
    for (int i = 0; i < viewer.LayoutCount(); ++i)
        if (viewer.getLayouts(i)->Name == QLatin1String("Sheet"))
            sheet = viewer.getLayouts(i);
    ASSERT_NE(sheet, nullptr);
    viewer.ChangeLayout(sheet);
    ExpectFitted(nav(), "paper layout");
    EXPECT_NEAR(nav().Extents().Right - nav().Extents().Left, 420, 1e-6);
}

TEST_F(CadFileState, ANewViewersFirstFrameIsDrawnWithoutWaitingForTheResizeToSettle)
{
    QString why;
    const cad::TDrawingPtr d = Ezdxf(dir, kCornerView, why);
    ASSERT_TRUE(d) << why.toStdString();
    // The viewer is on screen (and painted, empty) before the drawing comes; the drawing is fitted into a size
    // that has just changed, so the resize timer still runs at the first paint.
    viewer.resize(400, 300);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    QCoreApplication::processEvents();
    drawing = d;
    viewer.resize(500, 400);
    viewer.setFileNamePaged(QStringLiteral("/plans/out.dxf"), 0, drawing.get());
    viewer.RestoreToFullSize();
    ASSERT_TRUE(nav().ResizePending());
    const QImage img = frame();
    EXPECT_EQ(img.size(), nav().size());
    EXPECT_TRUE(drawnNear(img, 50, 25)); // the diagonal's middle
}

} // namespace
