// The stand-in workbook's layer panel, docked beside a CAD drawing or a PDF page with layers: clicks in its
// visibility and frozen columns hide and freeze the layers, the drawing on screen is painted again without them, and
// the workbook's layer strings follow; a drawing without layers has no panel.
#include "host/workbook_window.h"

#include "fixtures/dxf_writer.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/sample_plan.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/layer_panel.h"
#include "viewers/vector_viewer.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Drawing files shared by every test of the program: written once.
struct LayerFiles
{
    QTemporaryDir Dir;
    QString Cad;  // layers "0", "WALLS" (red outline), "NOTES" (blue diagonal), "SPARE" (nothing on it)
    QString Pdf;  // a page with the groups "Walls" (red outline) and "Notes" (blue line)
    QString Flat; // a PDF page without groups
    QString Scan; // a raster drawing
};

LayerFiles &files()
{
    static LayerFiles *f = [] {
        auto *n = new LayerFiles;
        tvxlfixtures::TDxfWriter w(1, true);
        w.Layer(QStringLiteral("WALLS"), 1);
        w.Layer(QStringLiteral("NOTES"), 5);
        w.Layer(QStringLiteral("SPARE"), 3);
        w.Polyline(QStringLiteral("WALLS"), {{0, 0}, {400, 0}, {400, 200}, {0, 200}}, true);
        w.Line(QStringLiteral("NOTES"), 20, 20, 380, 180);
        n->Cad = n->Dir.filePath(QStringLiteral("layers.dxf"));
        writeFile(n->Cad, w.Finish());

        tvxltest::PdfFixtureWriter p;
        const int walls = p.AddObject("<< /Type /OCG /Name (Walls) >>");
        const int notes = p.AddObject("<< /Type /OCG /Name (Notes) >>");
        const auto ref = [](int k) { return QByteArray::number(k) + " 0 R"; };
        p.SetCatalogKeys("/OCProperties << /OCGs [" + ref(walls) + " " + ref(notes) + "] /D << /Order [" +
                         ref(walls) + " " + ref(notes) + "] >> >>");
        p.AddPage("/OC /W BDC 1 0 0 RG 4 w 50 50 m 250 50 l 250 150 l 50 150 l s EMC "
                  "/OC /N BDC 0 0 1 RG 4 w 80 100 m 220 100 l S EMC",
                  "0 0 300 200", "/Resources << /Properties << /W " + ref(walls) + " /N " + ref(notes) + " >> >>");
        n->Pdf = n->Dir.filePath(QStringLiteral("layers.pdf"));
        writeFile(n->Pdf, p.Finish());
        n->Flat = n->Dir.filePath(QStringLiteral("flat.pdf"));
        writeFile(n->Flat, tvxltest::SinglePagePdf("1 0 0 RG 4 w 50 50 m 250 150 l S", "0 0 300 200"));
        n->Scan = n->Dir.filePath(QStringLiteral("scan.tif"));
        tvxlfixtures::WritePlanG4Tiff(n->Scan, 12, 8, 50);
        return n;
    }();
    return *f;
}

bool reddish(QRgb p) { return qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90; }
bool bluish(QRgb p) { return qBlue(p) > 180 && qRed(p) < 90 && qGreen(p) < 90; }

int count(const QImage &img, const std::function<bool(QRgb)> &is)
{
    const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            n += is(rgb.pixel(x, y));
    return n;
}

class WorkbookLayersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<TWorkbookWindow>();
        window->resize(1000, 760);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override { window.reset(); }

    void open(const QString &file)
    {
        QString error;
        ASSERT_TRUE(window->OpenDrawing(file, &error)) << error.toStdString();
        QCoreApplication::processEvents();
    }
    TNXWLayerPanel_II *panel() { return window->LayerPanel(); }
    void click(int row, int col)
    {
        TAdvStringGrid *grid = panel()->asgLayers;
        const QRect r = grid->visualRect(grid->model()->index(row, col));
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    int rowNamed(const QString &name)
    {
        for (int r = 0; r < panel()->ButtonCount(); ++r)
            if (panel()->asgLayers->Cells(panel()->NameCol(), r) == name)
                return r;
        return -1;
    }
    // What is on screen now, painted again first.
    QImage cadShown()
    {
        QWidget *nav = window->CADViewer()->NXWImage()->Nav();
        QCoreApplication::processEvents();
        return nav->grab().toImage();
    }
    QImage pdfShown()
    {
        window->Viewer()->InvalidateControl();
        return window->Viewer()->PaintBox()->grab().toImage();
    }

    std::unique_ptr<TWorkbookWindow> window;
};

} // namespace

TEST_F(WorkbookLayersTest, HidingAndFreezingCadLayersInThePanelRepaintsTheDrawingWithoutThem)
{
    open(files().Cad);
    ASSERT_TRUE(window->LayerDock()->isVisible());
    EXPECT_TRUE(window->LayersAction()->isChecked());
    EXPECT_EQ(window->dockWidgetArea(window->LayerDock()), Qt::RightDockWidgetArea);
    TNXWAdvDXFViewer *cad = window->CADViewer();
    EXPECT_EQ(panel()->Viewer(), cad);
    // The layers that hold entities are listed; the empty ones are left out.
    ASSERT_EQ(panel()->ButtonCount(), 2);
    const int walls = rowNamed(u"WALLS"_qs), notes = rowNamed(u"NOTES"_qs);
    ASSERT_GE(walls, 0);
    ASSERT_GE(notes, 0);
    EXPECT_EQ(rowNamed(u"SPARE"_qs), -1);
    EXPECT_GT(count(cadShown(), reddish), 100);
    EXPECT_GT(count(cadShown(), bluish), 50);

    // Hidden: the blue diagonal goes from the screen, and the workbook's string says so (NOTES is layer 2).
    click(notes, panel()->VisibleCol());
    EXPECT_FALSE(cad->getLayerVisible(2));
    EXPECT_EQ(window->LayerVisibility().at(2), u'0');
    EXPECT_EQ(count(cadShown(), bluish), 0);
    EXPECT_GT(count(cadShown(), reddish), 100);
    // Shown again.
    click(notes, panel()->VisibleCol());
    EXPECT_EQ(window->LayerVisibility().at(2), u'1');
    EXPECT_GT(count(cadShown(), bluish), 50);

    // Frozen: the red outline goes, and the frozen string follows (WALLS is layer 1).
    click(walls, panel()->FrozenCol());
    EXPECT_TRUE(cad->getIsFrozen(1));
    EXPECT_EQ(window->LayerFrozen().left(cad->LayerCount()), cad->CreateFrozenLayerString());
    EXPECT_EQ(window->LayerFrozen().at(1), u'1');
    EXPECT_EQ(count(cadShown(), reddish), 0);
    // Thawed by the panel's button.
    panel()->sbThaw->click();
    EXPECT_FALSE(cad->getIsFrozen(1));
    EXPECT_GT(count(cadShown(), reddish), 100);
}

TEST_F(WorkbookLayersTest, HidingAPdfGroupInThePanelRendersThePageWithoutIt)
{
    open(files().Pdf);
    ASSERT_TRUE(window->LayerDock()->isVisible());
    EXPECT_EQ(panel()->Viewer(), window->Viewer());
    ASSERT_EQ(panel()->ButtonCount(), 2);
    // Sorted by name: Notes first.
    EXPECT_EQ(panel()->asgLayers->Cells(panel()->NameCol(), 0), u"Notes"_qs);
    EXPECT_GT(count(pdfShown(), bluish), 50);
    EXPECT_GT(count(pdfShown(), reddish), 100);
    click(0, panel()->VisibleCol());
    EXPECT_EQ(count(pdfShown(), bluish), 0);
    EXPECT_GT(count(pdfShown(), reddish), 100);
    EXPECT_TRUE(window->LayerVisibility().contains(u'0'));
    panel()->sbShow->click();
    EXPECT_GT(count(pdfShown(), bluish), 50);
}

TEST_F(WorkbookLayersTest, DrawingsWithoutLayersHaveNoPanelAndAClosedPanelStaysClosed)
{
    const struct
    {
        const char *name;
        QString file;
        bool layered;
    } cases[] = {
        {"CAD", files().Cad, true}, {"raster", files().Scan, false}, {"PDF with groups", files().Pdf, true},
        {"PDF without groups", files().Flat, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.file);
        EXPECT_EQ(window->LayerDock()->isVisible(), c.layered);
        EXPECT_EQ(window->LayersAction()->isEnabled(), c.layered);
    }

    // Closed with the panel's own button, it stays closed for the next drawing until the action shows it.
    open(files().Cad);
    ASSERT_TRUE(window->LayerDock()->isVisible());
    panel()->sbClosePanel->click();
    EXPECT_FALSE(window->LayerDock()->isVisible());
    EXPECT_FALSE(window->LayersAction()->isChecked());
    open(files().Pdf);
    EXPECT_FALSE(window->LayerDock()->isVisible());
    open(files().Scan);
    open(files().Cad);
    EXPECT_FALSE(window->LayerDock()->isVisible());
    window->LayersAction()->trigger();
    EXPECT_TRUE(window->LayerDock()->isVisible());
    EXPECT_EQ(panel()->ButtonCount(), 2);
    // The action hides it too.
    window->LayersAction()->trigger();
    EXPECT_FALSE(window->LayerDock()->isVisible());
}
