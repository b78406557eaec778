// A job of several sheets through the control form: a raster plan, page 2 of a PDF set and a metric CAD plan, each
// opened through the real open dialog and given its own scale. Whatever was shown, cached or scaled before, a
// takeoff window shows exactly its cell's drawing at that drawing's scale, the cell is stored on that drawing, and no
// drawing's record takes another drawing's scale.
#include "form_driving.h"
#include "support/stored_points.h"

#include "core/cell_info.h"
#include "core/cell_list.h"
#include "core/stored_text.h"
#include "drawings/manager.h"
#include "drawings/small_dialogs.h"
#include "fixtures/dxf_writer.h"
#include "fixtures/pdf_writer.h"
#include "fixtures/sample_plan.h"
#include "ui/busy_dialog.h"
#include "ui/themed_controls.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/vector_image.h"

#include <QEnterEvent>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>

#include <array>
#include <cmath>
#include <map>
#include <random>

namespace
{

using formtest::answerScaleDialog;
using formtest::answerTakeoffWindow;
using formtest::ScriptedForm;

// What the estimator set up for each sheet, and how a square unit of its drawing converts by hand.
struct Sheet {
    QString File;
    int Page = 1;
    QString Scale;
    double Factor = 0;
    // Quantity of one square drawing unit: raster sheets (feet at 1/4" = 1'-0") from the drawing's resolution.
    bool Cad = false;
};

// One area to take off: on which sheet, in which cell, the corners in drawing units; a new cell is put on its
// sheet first, a stored one is only selected.
struct Step {
    Sheet On;
    QString Ref;
    std::vector<QPointF> Points;
    bool NewCell = true;
};

// A takeoff on each sheet, changing sheet every time, twice round; new cells from Row on.
std::vector<Step> roundTwice(const Sheet &Plan, const Sheet &Pdf, const Sheet &Cad, int Row = 10)
{
    const auto ref = [Row](int i) { return QStringLiteral("C%1").arg(Row + i); };
    return {
        {Plan, ref(0), {{3109, 1173}, {4291, 1173}, {4291, 2031}, {3109, 2031}}},
        {Pdf, ref(1), {{200, 200}, {800, 200}, {800, 600}, {200, 600}}},
        {Cad, ref(2), {{101, 101}, {106, 101}, {106, 105}, {101, 105}}},
        {Plan, ref(3), {{1000, 1000}, {2000, 1000}, {2000, 1500}}},
        {Cad, ref(4), {{100, 100}, {112, 100}, {112, 108}, {100, 108}}},
        {Pdf, ref(5), {{100, 100}, {500, 100}, {500, 300}}},
    };
}

// A page of the PDF set, different on every page so that the page shown can be told apart.
QByteArray pdfPage(int N)
{
    return QByteArray("0 0 0 RG 4 w ") + QByteArray::number(50 * N) + " 100 200 300 re S";
}

// A scanned sheet: one PDF page that holds only a picture (gray bands), no lines to parse.
QByteArray scannedPdf()
{
    constexpr int w = 120, h = 80;
    QByteArray pixels(w * h, char(255));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x / 10 + y / 20) % 2 == 0)
                pixels[y * w + x] = char(40);
    tvxltest::PdfFixtureWriter pdf;
    const int image = pdf.AddStream("/Type /XObject /Subtype /Image /Width 120 /Height 80 /ColorSpace /DeviceGray "
                                    "/BitsPerComponent 8",
                                    pixels);
    pdf.AddPage("q 612 0 0 396 0 0 cm /Scan Do Q", "0 0 612 396",
                "/Resources << /XObject << /Scan " + QByteArray::number(image) + " 0 R >> >>");
    return pdf.Finish();
}

struct Files {
    QTemporaryDir Dir;
    QString Plan, Pdf, Dxf, Scan;
    Files()
    {
        Plan = Dir.filePath(QStringLiteral("plan.tif"));
        EXPECT_TRUE(tvxlfixtures::WritePlanG4Tiff(Plan, 36, 24, 200));
        Pdf = Dir.filePath(QStringLiteral("set.pdf"));
        tvxltest::PdfFixtureWriter pdf;
        for (int n = 1; n <= 3; ++n)
            pdf.AddPage(pdfPage(n), "0 0 612 396");
        QFile f(Pdf);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf.Finish());
        f.close();
        Scan = Dir.filePath(QStringLiteral("scan.pdf"));
        QFile scan(Scan);
        EXPECT_TRUE(scan.open(QIODevice::WriteOnly));
        scan.write(scannedPdf());
        scan.close();
        // A floor in metres: a 12 x 8 m slab with a 5 x 4 m room in it, away from the origin.
        Dxf = Dir.filePath(QStringLiteral("floor.dxf"));
        tvxlfixtures::TDxfWriter dxf(6, true);
        dxf.Layer(QStringLiteral("Walls"), 7);
        dxf.Polyline(QStringLiteral("Walls"), {{100, 100}, {112, 100}, {112, 108}, {100, 108}}, true);
        dxf.Polyline(QStringLiteral("Walls"), {{101, 101}, {106, 101}, {106, 105}, {101, 105}}, true);
        QFile g(Dxf);
        EXPECT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(dxf.Finish());
        g.close();
    }
};

using tvxltest::Shoelace;
using tvxltest::StoredPoints;

// What a takeoff window showed when it came up.
struct Shown {
    bool Seen = false;
    int DrawingIndex = -1;
    QString ViewerFile, WindowFile;
    int ViewerPage = 0, WindowPage = 0;
    int ImageWidth = 0, ImageHeight = 0; // of the page the viewer shows
    int SizeX = 0, SizeY = 0, Dpi = 0;   // of the drawing the window's engine holds
    double UnitsPerPixel = 0;            // drawing units per screen pixel at the zoom of the clicks
    bool Cad = false;
    bool VectorPage = false;
    double Factor = 0;
    QString Scale;
};

// What the window shows as it comes up.
void record(TfrmAdvOSTakeoffMulti *w, Shown *Seen)
{
    Seen->Seen = true;
    Seen->DrawingIndex = w->NXWDrawListOS1.DrawingIndex();
    Seen->WindowFile = w->NXWDrawListOS1.FullDrawingFileName();
    Seen->WindowPage = w->NXWDrawListOS1.Page();
    Seen->Factor = w->NXWDrawListOS1.Factor();
    Seen->Scale = w->NXWDrawListOS1.Scale();
    Seen->Cad = w->SelectedViewer() == w->DXFViewer;
    Seen->SizeX = w->NXWDrawListOS1.SizeX();
    Seen->SizeY = w->NXWDrawListOS1.SizeY();
    Seen->Dpi = w->NXWDrawListOS1.DpiX();
    Seen->ViewerFile = w->SelectedViewer()->FullFileName();
    Seen->ViewerPage = w->SelectedViewer()->PageNo();
    if (!Seen->Cad) {
        Seen->VectorPage = w->LEADViewer->IsVector();
        Seen->ImageWidth = w->LEADViewer->SizeX();
        Seen->ImageHeight = w->LEADViewer->SizeY();
    }
}

// Clicks drawing points on whichever viewer the window shows.
void clickDrawingPoints(TfrmAdvOSTakeoffMulti *W, const std::vector<QPointF> &Points)
{
    // The pointer comes onto the drawing first, as the hand brings it.
    QWidget *onto = W->SelectedViewer() == W->DXFViewer ? static_cast<QWidget *>(W->DXFViewer->NXWImage()->Nav())
                                                        : W->LEADViewer->PaintBox();
    QEnterEvent enter(QPointF(1, 1), onto->mapToGlobal(QPointF(1, 1)), onto->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(onto, &enter);
    for (const QPointF &p : Points) {
        QWidget *box = nullptr;
        QPoint s;
        if (W->SelectedViewer() == W->DXFViewer) {
            s = W->DXFViewer->PointDrawingToScreen(TNXWRealPoint{p.x(), p.y()});
            box = W->DXFViewer->NXWImage()->Nav();
        } else {
            s = W->LEADViewer->PointDrawingToScreen(TNXWRealPoint{p.x(), p.y()});
            box = W->LEADViewer->PaintBox();
        }
        // A move between the clicks, as the hand makes: a point is taken only after the pointer moved.
        QMouseEvent move(QEvent::MouseMove, QPointF(s), box->mapToGlobal(QPointF(s)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(box, &move);
        QTest::mousePress(box, Qt::LeftButton, {}, s);
        QTest::mouseRelease(box, Qt::LeftButton, {}, s);
    }
}

class MultiSheetTest : public formtest::FormTest
{
protected:
    static inline Files *F = nullptr;
    static void SetUpTestSuite() { F = new Files; }
    static void TearDownTestSuite()
    {
        delete F;
        F = nullptr;
    }

    void SetUp() override
    {
        startForm(F->Dir.path());
    }

    // The sheet opened through the open dialog for a new cell, accepted, and given its scale at the prompt.
    template <class ScaleDialog> void open(const Sheet &S, const QString &Ref)
    {
        form->SetSRC(Ref);
        openThroughDialog<ScaleDialog>(S.File, S.Scale, true, S.Page);
        form->Messages.clear();
    }

    // The plan, page 2 of the PDF set and the metric CAD plan opened for new cells C5 to C7, each given its scale;
    // the CAD plan with the factor its scale gave (the project's units switched to metric for it, as the estimator
    // does).
    std::vector<Sheet> openPlanPdfAndCad()
    {
        const Sheet plan{F->Plan, 1, QStringLiteral("1/4\""), 48, false};
        const Sheet pdf{F->Pdf, 2, QStringLiteral("1/8\""), 96, false};
        Sheet cad{F->Dxf, 0, QStringLiteral("meter"), 0, true};
        open<TdlgAdvScale_v2>(plan, QStringLiteral("C5"));
        open<TdlgAdvScale_v2>(pdf, QStringLiteral("C6"));
        form->Project().ProjectUnits = kUnitsMetric;
        open<TdlgAdvScale_cad>(cad, QStringLiteral("C7"));
        form->Project().ProjectUnits = kUnitsArchitectural;
        cad.Factor = drawings->getDrawingFactor(indexOf(cad));
        EXPECT_GT(cad.Factor, 0);
        return {plan, pdf, cad};
    }

    // The absolute index of a sheet's drawing.
    int indexOf(const Sheet &S) const
    {
        for (int i = 0; i < drawings->Count(); ++i)
            if (drawings->getDrawingAndPath(i) == S.File && drawings->getPage(i) == S.Page)
                return i;
        return -1;
    }

    // An area on the cell Ref of the sheet: a new cell is put on the sheet first (as the workbook's sheet chooser
    // does), a stored one is selected. Points in drawing units; answers the quantity and what the window showed.
    double area(const Sheet &S, const QString &Ref, const std::vector<QPointF> &Points, Shown *Seen, bool NewCell)
    {
        form->SetSRC(Ref);
        if (NewCell)
            form->SetVisibleDrawingIndex(form->IF_Takeoff()->AbsoluteToVisible(indexOf(S)));
        answerTakeoffWindow(true, [Seen, Points](TfrmAdvOSTakeoffMulti *w) {
            w->resize(1600, 1100);
            QCoreApplication::processEvents();
            w->SelectedViewer()->RestoreToFullSize();
            QCoreApplication::processEvents();
            record(w, Seen);
            const QPoint a = w->SelectedViewer()->PointDrawingToScreen(TNXWRealPoint{Points[0].x(), Points[0].y()});
            const QPoint b = w->SelectedViewer()->PointDrawingToScreen(TNXWRealPoint{Points[1].x(), Points[1].y()});
            Seen->UnitsPerPixel = QLineF(Points[0], Points[1]).length() / QLineF(a, b).length();
            std::vector<QPointF> clicks = Points;
            clicks.push_back(Points.front());
            clickDrawingPoints(w, clicks);
        });
        double quantity = 0;
        form->Messages.clear();
        QStringList modals;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&modals] {
            if (QWidget *m = QApplication::activeModalWidget())
                if (!modals.contains(QString::fromLatin1(m->metaObject()->className()) + m->windowTitle()))
                    modals << QString::fromLatin1(m->metaObject()->className()) + m->windowTitle();
        });
        watch.start(5);
        EXPECT_EQ(form->digitize_Area(quantity), 1)
            << form->captions().toStdString() << modals.join(QLatin1Char(';')).toStdString();
        return quantity;
    }

    // One area per step, each on its sheet: the window shows exactly that sheet at its scale, the quantity is the
    // one worked out by hand from the corners clicked, the cell is stored there, and every record keeps its scale.
    void takeoffs(const std::vector<Sheet> &Sheets, const std::vector<Step> &Steps)
    {
        for (const Step &step : Steps) {
            const Sheet &s = step.On;
            SCOPED_TRACE(QStringLiteral("%1 on %2 page %3").arg(step.Ref, s.File).arg(s.Page).toStdString());
            Shown seen;
            const double quantity = area(s, step.Ref, step.Points, &seen, step.NewCell);
            ASSERT_TRUE(seen.Seen);
            const int d = indexOf(s);
            EXPECT_EQ(seen.DrawingIndex, d);
            EXPECT_EQ(seen.WindowFile, s.File);
            EXPECT_EQ(seen.WindowPage, s.Page);
            EXPECT_EQ(seen.ViewerFile, s.File);
            EXPECT_EQ(seen.ViewerPage, s.Page);
            EXPECT_EQ(seen.Cad, s.Cad);
            EXPECT_DOUBLE_EQ(seen.Factor, s.Factor);
            EXPECT_EQ(seen.Scale, s.Scale);
            expectSamePage(s, seen);
            // The cell is on its sheet, at its scale.
            EXPECT_EQ(form->CurrentCell().DrawingIndex, d);
            EXPECT_DOUBLE_EQ(form->CurrentCell().Factor, s.Factor);
            // The quantity by hand from the corners clicked: raster units are pixels of 1/dpi in of paper, times the
            // factor in inches, in square feet; the CAD plan is in metres and measured in square metres. Each click
            // lands on a screen pixel, so every side may be off by one screen pixel's worth of drawing units.
            const double unit2 = s.Cad ? 1 : std::pow(s.Factor / seen.Dpi / 12, 2);
            const std::vector<QPointF> &corners = step.Points;
            double perimeter = 0;
            for (size_t i = 0; i < corners.size(); ++i)
                perimeter += std::hypot(corners[(i + 1) % corners.size()].x() - corners[i].x(),
                                        corners[(i + 1) % corners.size()].y() - corners[i].y());
            EXPECT_NEAR(quantity, Shoelace(corners) * unit2, perimeter * seen.UnitsPerPixel * unit2);
            // The points stored are on the same drawing, in its units (snapping may move them onto the plan's corners).
            const std::vector<QPointF> pts = StoredPoints(form->DrawingData());
            ASSERT_GE(pts.size(), corners.size()) << form->DrawingData().toStdString();
            EXPECT_NEAR(Shoelace(pts) * unit2, Shoelace(corners) * unit2, perimeter * seen.UnitsPerPixel * unit2);
            expectRecordsKeepTheirScales(Sheets);
        }
    }

    // A raster or PDF sheet is always shown as the same page: the image the viewer shows is the size the window's
    // record says, and size and resolution never change from the first time the sheet was shown.
    void expectSamePage(const Sheet &S, const Shown &Seen)
    {
        if (S.Cad)
            return;
        EXPECT_EQ(Seen.ImageWidth, Seen.SizeX);
        EXPECT_EQ(Seen.ImageHeight, Seen.SizeY);
        EXPECT_GT(Seen.Dpi, 0);
        const QString key = S.File + QLatin1Char('#') + QString::number(S.Page);
        const auto [first, added] = Pages.try_emplace(key, std::array<int, 3>{Seen.SizeX, Seen.SizeY, Seen.Dpi});
        if (!added) {
            EXPECT_EQ(first->second, (std::array<int, 3>{Seen.SizeX, Seen.SizeY, Seen.Dpi}))
                << "size and resolution of " << key.toStdString();
        }
    }

    // A stored cell selected and its takeoff window opened and closed again, as the estimator looks at a takeoff:
    // the window shows the cell's sheet at its scale (and a page at its size), the takeoff's points are Stored's (the
    // view kept with it may change), and every drawing keeps its scale.
    void reopenStored(const Sheet &S, const QString &Ref, const QString &Stored, const std::vector<Sheet> &Sheets)
    {
        form->SetSRC(Ref);
        Shown seen;
        answerTakeoffWindow(true, [&seen](TfrmAdvOSTakeoffMulti *w) { record(w, &seen); });
        double quantity = 0;
        EXPECT_EQ(form->digitize_Area(quantity), 1) << form->captions().toStdString();
        ASSERT_TRUE(seen.Seen);
        EXPECT_EQ(seen.DrawingIndex, indexOf(S));
        EXPECT_EQ(seen.ViewerFile, S.File);
        EXPECT_EQ(seen.ViewerPage, S.Page);
        EXPECT_DOUBLE_EQ(seen.Factor, S.Factor);
        expectSamePage(S, seen);
        EXPECT_EQ(StoredPoints(form->DrawingData()), StoredPoints(Stored));
        expectRecordsKeepTheirScales(Sheets);
    }

    // Every drawing keeps the scale set for it.
    void expectRecordsKeepTheirScales(const std::vector<Sheet> &Sheets)
    {
        for (const Sheet &s : Sheets) {
            const int i = indexOf(s);
            ASSERT_GE(i, 0) << s.File.toStdString();
            EXPECT_EQ(drawings->getDrawingScale(i), s.Scale) << s.File.toStdString() << " page " << s.Page;
            EXPECT_DOUBLE_EQ(drawings->getDrawingFactor(i), s.Factor) << s.File.toStdString() << " page " << s.Page;
        }
    }

    // The plan, the PDF page and the CAD plan opened and scaled, and one area taken off on the plan: its row.
    QString planWithARow(std::vector<Sheet> &Sheets)
    {
        Sheets = openPlanPdfAndCad();
        std::vector<Step> first = roundTwice(Sheets[0], Sheets[1], Sheets[2]);
        takeoffs(Sheets, {first[0]});
        return first[0].Ref;
    }

    // The row's takeoff window opened, Action (when given) run in it as the estimator turns the drawing, what the
    // window shows then recorded, and the window closed with OK.
    void turnInWindow(const QString &Ref, TAction *TfrmAdvOSTakeoffMulti::*Action, Shown *Seen = nullptr)
    {
        form->SetSRC(Ref);
        answerTakeoffWindow(true, [Action, Seen](TfrmAdvOSTakeoffMulti *w) {
            w->ShowClosePrompt = false;
            if (Action)
                (w->*Action)->trigger();
            if (Seen)
                record(w, Seen);
        });
        double quantity = 0;
        ASSERT_EQ(form->digitize_Area(quantity), 1) << form->captions().toStdString();
    }

    std::map<QString, std::array<int, 3>> Pages;
};

TEST_F(MultiSheetTest, EveryTakeoffIsShownMeasuredAndStoredOnItsOwnDrawing)
{
    const Sheet plan{F->Plan, 1, QStringLiteral("1/4\""), 48, false};
    const Sheet pdf{F->Pdf, 2, QStringLiteral("1/8\""), 96, false};
    const Sheet cad{F->Dxf, 0, QStringLiteral("meter"), 0, true};
    open<TdlgAdvScale_v2>(plan, QStringLiteral("C5"));
    open<TdlgAdvScale_v2>(pdf, QStringLiteral("C6"));
    // The CAD plan is metric: the estimator switches the project's units for it.
    form->Project().ProjectUnits = kUnitsMetric;
    open<TdlgAdvScale_cad>(cad, QStringLiteral("C7"));
    form->Project().ProjectUnits = kUnitsArchitectural;
    ASSERT_EQ(drawings->Count(), 3);
    Sheet cadScaled = cad;
    cadScaled.Factor = drawings->getDrawingFactor(indexOf(cad));
    ASSERT_GT(cadScaled.Factor, 0);
    const std::vector<Sheet> sheets{plan, pdf, cadScaled};
    expectRecordsKeepTheirScales(sheets);

    // A takeoff on each, changing sheet every time, twice round.
    const std::vector<Step> steps = roundTwice(plan, pdf, cadScaled);
    takeoffs(sheets, steps);
}

} // namespace

namespace
{

// What the workbook keeps of a project: the header, folders, drawing records and one stored text per cell.
struct KeptProject {
    QString Header, Folders;
    QStringList Drawings;
    std::vector<std::pair<QString, QString>> Cells;
};

KeptProject keep(TTallyvane_IF_Adv &Form, const QStringList &Refs)
{
    KeptProject p;
    p.Header = Form.DefaultHeader();
    p.Folders = Form.PathData();
    for (int i = 0; i < Form.DrawingCount(); ++i)
        p.Drawings << Form.DrawingInfo(i);
    for (const QString &ref : Refs) {
        Form.SetSRC(ref);
        p.Cells.emplace_back(ref, Form.DrawingData());
    }
    return p;
}

// The workbook's reload: the project texts, then every cell between ClearCells and CellsLoaded.
void reload(TTallyvane_IF_Adv &Form, const KeptProject &P)
{
    Form.SetDefaultHeader(P.Header);
    QStringList data = P.Header.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    data.erase(std::remove_if(data.begin(), data.end(),
                              [](const QString &l) {
                                  return l.startsWith(QLatin1String("PathCount=")) ||
                                         l.startsWith(QLatin1String("DrawingCount=")) ||
                                         l == QLatin1String("//Drawing Data Part 2//");
                              }),
               data.end());
    const QStringList folders = P.Folders.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    data << QStringLiteral("PathCount=%1").arg(folders.size())
         << QStringLiteral("DrawingCount=%1").arg(P.Drawings.size()) << QStringLiteral("//Drawing Data Part 2//");
    data += folders;
    for (const QString &r : P.Drawings)
        data << r.section(QStringLiteral("\r\n"), 0, 0);
    Form.SetDefaultData(data.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    Form.SetPathData(P.Folders);
    for (int i = 0; i < P.Drawings.size(); ++i)
        Form.SetDrawingInfo(i, P.Drawings.at(i));
    Form.ClearCells();
    for (const auto &[ref, text] : P.Cells)
        Form.Append(ref, text);
    Form.CellsLoaded();
    Form.ApplyDefaults();
}

// A new control, handed the kept project as the workbook hands it when it reopens; the drawings' records are back
// as they were kept, the pen each drawing gives its new cells included.
void reopen(std::unique_ptr<ScriptedForm> &Form, TNXWDrawingListOS *&Drawings, const QString &SettingsFile,
            const KeptProject &P)
{
    Form = formtest::newForm(SettingsFile);
    Drawings = Form->IF_Takeoff()->DrawingList();
    reload(*Form, P);
    ASSERT_EQ(Form->DrawingCount(), P.Drawings.size());
    for (int i = 0; i < P.Drawings.size(); ++i)
        EXPECT_EQ(Form->DrawingInfo(i).toStdString(), P.Drawings.at(i).toStdString()) << i;
}

} // namespace

// The project handed back to a new control as the workbook reopens it: stored cells open on their own sheets with
// the quantities they were taken with, and new cells go on the sheet chosen for them.
TEST_F(MultiSheetTest, AReloadedProjectShowsEveryCellOnItsSheet)
{
    const std::vector<Sheet> sheets = openPlanPdfAndCad();
    ASSERT_FALSE(HasFatalFailure());
    const Sheet &plan = sheets[0], &pdf = sheets[1], &cad = sheets[2];
    std::vector<Step> first = roundTwice(plan, pdf, cad);
    first.resize(3);
    takeoffs(sheets, first);
    std::map<QString, double> measured;
    for (const Step &s : first) {
        form->SetSRC(s.Ref);
        measured[s.Ref] = form->CurrentCell().Factor;
    }
    const KeptProject kept = keep(*form, {first[0].Ref, first[1].Ref, first[2].Ref});

    reopen(form, drawings, Settings.filePath(QStringLiteral("user.ini")), kept);
    ASSERT_EQ(drawings->Count(), 3);
    expectRecordsKeepTheirScales(sheets);
    // Each stored cell opens on its own sheet, in the reverse order of taking, and closes as it was.
    for (auto it = first.rbegin(); it != first.rend(); ++it) {
        SCOPED_TRACE(it->Ref.toStdString());
        reopenStored(it->On, it->Ref, kept.Cells.at(size_t(std::distance(first.begin(), it.base()) - 1)).second,
                     sheets);
    }
    // New cells after the reload, round the sheets again.
    takeoffs(sheets, roundTwice(plan, pdf, cad, 20));
}

// After the project is reopened, the workbook hands the selected row's text over again, now the text of a takeoff on
// another sheet (a row copied over it): the next takeoff of the row opens on that sheet, at its scale.
TEST_F(MultiSheetTest, ARowHandedOverAgainOnAnotherSheetOpensThere)
{
    const std::vector<Sheet> sheets = openPlanPdfAndCad();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<Step> first = roundTwice(sheets[0], sheets[1], sheets[2]);
    first.resize(2);
    takeoffs(sheets, first);
    const KeptProject kept = keep(*form, {first[0].Ref, first[1].Ref});
    reopen(form, drawings, Settings.filePath(QStringLiteral("user.ini")), kept);
    ASSERT_FALSE(HasFatalFailure());

    form->SetSRC(QStringLiteral("Sheet1!$") + first[0].Ref.left(1) + QLatin1Char('$') + first[0].Ref.mid(1));
    form->Append(first[0].Ref, kept.Cells.at(1).second);
    Shown seen;
    answerTakeoffWindow(true, [&seen](TfrmAdvOSTakeoffMulti *w) { record(w, &seen); });
    double quantity = 0;
    EXPECT_EQ(form->digitize_Area(quantity), 1) << form->captions().toStdString();
    ASSERT_TRUE(seen.Seen);
    EXPECT_EQ(seen.DrawingIndex, indexOf(sheets[1]));
    EXPECT_EQ(seen.ViewerFile, sheets[1].File);
    EXPECT_EQ(seen.ViewerPage, sheets[1].Page);
    EXPECT_DOUBLE_EQ(seen.Factor, sheets[1].Factor);
    EXPECT_EQ(form->CurrentCell().DrawingIndex, indexOf(sheets[1]));
    EXPECT_EQ(StoredPoints(form->DrawingData()), StoredPoints(kept.Cells.at(1).second));
    expectRecordsKeepTheirScales(sheets);
}

// Drawings added and scaled in the manager, as a new estimator does: Load, Scale, Exit (OK); then a takeoff on each.
TEST_F(MultiSheetTest, DrawingsLoadedAndScaledInTheManagerKeepTheirOwnScales)
{
    const Sheet plan{F->Plan, 1, QStringLiteral("1/4\""), 48, false};
    const Sheet pdf{F->Pdf, 2, QStringLiteral("1/8\""), 96, false};
    // The manager offers a drawing not scaled yet the unit its file states, in the file's units: metres here.
    Sheet cad{F->Dxf, 0, QStringLiteral("meter"), 0, true};
    open<TdlgAdvScale_v2>(plan, QStringLiteral("C5"));
    std::vector<Step> first = roundTwice(plan, pdf, cad);
    takeoffs({plan}, {first[0]});

    form->SetSRC(QStringLiteral("C8"));
    bool managed = false;
    tvxltest::WhenShown<TdlgAdvDwgMgr_OS>(
        [&](TdlgAdvDwgMgr_OS *m) {
            managed = true;
            formtest::pickInOpenDialog(pdf.File, formtest::OpenButton::OK, pdf.Page);
            m->actOpenDrawing->trigger();
            answerScaleDialog<TdlgAdvScale_v2>(nullptr, pdf.Scale, true);
            QTest::mouseClick(m->btnScaleDrawing, Qt::LeftButton);
            formtest::pickInOpenDialog(cad.File, formtest::OpenButton::OK, cad.Page);
            m->actOpenDrawing->trigger();
            answerScaleDialog<TdlgAdvScale_cad>(nullptr, cad.Scale, true);
            QTest::mouseClick(m->btnScaleDrawing, Qt::LeftButton);
            QTest::mouseClick(m->agbOK, Qt::LeftButton);
        },
        30000);
    EXPECT_TRUE(form->digitize_ManageDrawings(true)) << form->captions().toStdString();
    ASSERT_TRUE(managed);
    ASSERT_EQ(drawings->Count(), 3);
    cad.Factor = drawings->getDrawingFactor(indexOf(cad));
    ASSERT_GT(cad.Factor, 0);
    const std::vector<Sheet> sheets{plan, pdf, cad};
    expectRecordsKeepTheirScales(sheets);
    takeoffs(sheets, roundTwice(plan, pdf, cad, 20));
}

// The plan turned a quarter in the takeoff window and the window closed with OK (the turned page itself not saved):
// the project handed back to a new control reads the page again from its file, and the window shows it turned, as
// its record says, at the size it had when it was turned.
TEST_F(MultiSheetTest, ATurnedPlanIsShownTurnedAfterTheProjectIsReopened)
{
    const std::vector<Sheet> sheets = openPlanPdfAndCad();
    ASSERT_FALSE(HasFatalFailure());
    const Sheet &plan = sheets[0];
    std::vector<Step> first = roundTwice(plan, sheets[1], sheets[2]);
    first.resize(1);
    takeoffs(sheets, first);
    const QString ref = first[0].Ref;

    form->SetSRC(ref);
    Shown turned;
    int rotation = 0;
    answerTakeoffWindow(true, [&turned, &rotation](TfrmAdvOSTakeoffMulti *w) {
        w->ShowClosePrompt = false;
        w->actRotCW90->trigger();
        record(w, &turned);
        rotation = w->NXWDrawListOS1.Rotation();
    });
    double quantity = 0;
    ASSERT_EQ(form->digitize_Area(quantity), 1) << form->captions().toStdString();
    ASSERT_NE(rotation, 0);
    // The page on screen and its record are the turned page: 24 x 36 in at 200 dpi.
    EXPECT_EQ(turned.ImageWidth, 4800);
    EXPECT_EQ(turned.ImageHeight, 7200);
    EXPECT_EQ(turned.SizeX, 4800);

    const KeptProject kept = keep(*form, {ref});
    reopen(form, drawings, Settings.filePath(QStringLiteral("user.ini")), kept);
    ASSERT_FALSE(HasFatalFailure());
    form->SetSRC(ref);
    Shown again;
    int shownRotation = 0;
    answerTakeoffWindow(true, [&again, &shownRotation](TfrmAdvOSTakeoffMulti *w) {
        w->ShowClosePrompt = false;
        record(w, &again);
        shownRotation = w->LEADViewer->Rotation();
    });
    ASSERT_EQ(form->digitize_Area(quantity), 1) << form->captions().toStdString();
    EXPECT_EQ(again.DrawingIndex, indexOf(plan));
    EXPECT_EQ(shownRotation, rotation);
    EXPECT_EQ(again.ImageWidth, turned.ImageWidth);
    EXPECT_EQ(again.ImageHeight, turned.ImageHeight);
    EXPECT_EQ(again.SizeX, turned.SizeX);
    EXPECT_EQ(again.SizeY, turned.SizeY);
}

namespace
{

// Size and turn a drawing's record holds (fields 4, 5 and 6 of its descriptor).
struct RecordFrame {
    int SizeX = 0, SizeY = 0, Rotation = 0;
    bool operator==(const RecordFrame &) const = default;
};

RecordFrame recordFrame(TTallyvane_IF_Adv &Form, int D)
{
    const QString line = Form.DrawingInfo(D).section(QStringLiteral("\r\n"), 0, 0);
    const QStringList f = line.mid(line.indexOf(QLatin1Char('=')) + 1).split(QLatin1Char(','));
    EXPECT_GT(f.size(), 6) << line.toStdString();
    if (f.size() <= 6)
        return {};
    return {f[3].toInt(), f[4].toInt(), f[5].toInt()};
}

void PrintTo(const RecordFrame &R, std::ostream *Out)
{
    *Out << R.SizeX << "x" << R.SizeY << " turned " << R.Rotation;
}

} // namespace

// The plan turned in the takeoff window (OK), then the manager opened again and again, with another drawing shown in
// it in between or not: each time the manager shows the plan turned once, as its record says, and the record keeps
// the turn and the turned size.
TEST_F(MultiSheetTest, ATurnedPlanKeepsItsTurnedSizeWhenTheManagerShowsItAgain)
{
    std::vector<Sheet> sheets;
    const QString ref = planWithARow(sheets);
    ASSERT_FALSE(HasFatalFailure());
    const int d = indexOf(sheets[0]);

    struct Turn {
        TAction *TfrmAdvOSTakeoffMulti::*Action;
        RecordFrame Turned; // the record after the turn, the 36 x 24 in plan at 200 dpi
    };
    const std::vector<Turn> turns{
        {&TfrmAdvOSTakeoffMulti::actRotCW90, {4800, 7200, -9000}},
        {&TfrmAdvOSTakeoffMulti::actRotCCW90, {7200, 4800, 0}},
        {&TfrmAdvOSTakeoffMulti::actRotCW180, {7200, 4800, 18000}},
        {&TfrmAdvOSTakeoffMulti::actRotCCW90, {4800, 7200, 27000}},
    };
    // Which drawing the manager shows after the plan, before it closes: none, the CAD plan, the PDF page.
    const std::vector<int> between{-1, indexOf(sheets[2]), indexOf(sheets[1]), indexOf(sheets[2]), -1};
    for (const Turn &turn : turns) {
        SCOPED_TRACE(testing::PrintToString(turn.Turned));
        turnInWindow(ref, turn.Action);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(recordFrame(*form, d), turn.Turned);
        for (const int other : between) {
            SCOPED_TRACE(QStringLiteral("the manager shows drawing %1 after the plan").arg(other).toStdString());
            form->SetSRC(ref);
            int shownWidth = 0, shownHeight = 0;
            tvxltest::WhenShown<TdlgAdvDwgMgr_OS>(
                [&](TdlgAdvDwgMgr_OS *m) {
                    QCoreApplication::processEvents();
                    if (m->DrawingIndex() == d) {
                        shownWidth = m->LEADViewer->SizeX();
                        shownHeight = m->LEADViewer->SizeY();
                    }
                    QListWidget *lb = m->lbDrawings;
                    for (int k = 0; k < lb->count() && other >= 0; ++k)
                        if (lb->item(k)->data(Qt::UserRole).toInt() == other)
                            QTest::mouseClick(lb->viewport(), Qt::LeftButton, {},
                                              lb->visualItemRect(lb->item(k)).center());
                    QTest::mouseClick(m->agbOK, Qt::LeftButton);
                },
                30000);
            EXPECT_TRUE(form->digitize_ManageDrawings(false)) << form->captions().toStdString();
            EXPECT_EQ(shownWidth, turn.Turned.SizeX);
            EXPECT_EQ(shownHeight, turn.Turned.SizeY);
            EXPECT_EQ(recordFrame(*form, d), turn.Turned);
        }
    }
}

// A scanned PDF page turned a quarter in the takeoff window (OK), its row reopened, and the page turned again: every
// turn adds to the record's turn, and a quarter turn swaps the record's size, whether the page was shown from the
// cache of sheets, read again after another sheet, or read again in a new control given the project. A vector page
// is drawn again from its file at every zoom and is never turned: its record and the page shown stay as they were.
TEST_F(MultiSheetTest, APdfPageIsTurnedOnlyWhenItIsAScan)
{
    std::vector<Sheet> sheets = openPlanPdfAndCad();
    ASSERT_FALSE(HasFatalFailure());
    const Sheet scan{F->Scan, 1, QStringLiteral("1/8\""), 96, false};
    open<TdlgAdvScale_v2>(scan, QStringLiteral("C8"));
    sheets.push_back(scan);
    const Sheet &plan = sheets[0], &vector = sheets[1];
    std::vector<Step> first = roundTwice(plan, scan, sheets[2]);
    std::vector<Step> onVector = roundTwice(plan, vector, sheets[2], 20);
    takeoffs(sheets, {first[0], first[1], onVector[1]});

    enum class Between { Nothing, OtherSheet, Reload };
    const struct {
        const char *Name;
        TAction *TfrmAdvOSTakeoffMulti::*Action;
        int Angle;
        Between Then;
    } turns[] = {
        {"clockwise 90, reopened at once", &TfrmAdvOSTakeoffMulti::actRotCW90, -9000, Between::Nothing},
        {"clockwise 90, reopened after the plan", &TfrmAdvOSTakeoffMulti::actRotCW90, -9000, Between::OtherSheet},
        {"clockwise 180, reopened after a reload", &TfrmAdvOSTakeoffMulti::actRotCW180, 18000, Between::Reload},
        {"counterclockwise 90, reopened after a reload", &TfrmAdvOSTakeoffMulti::actRotCCW90, 9000, Between::Reload},
        {"counterclockwise 90, reopened after the plan", &TfrmAdvOSTakeoffMulti::actRotCCW90, 9000,
         Between::OtherSheet},
    };
    const struct {
        const Sheet &On;
        QString Ref;
        bool Turns;
    } pages[] = {{scan, first[1].Ref, true}, {vector, onVector[1].Ref, false}};
    for (const auto &page : pages) {
        SCOPED_TRACE(page.Turns ? "the scanned page" : "the vector page");
        const int d = indexOf(page.On);
        RecordFrame expected = recordFrame(*form, d);
        ASSERT_GT(expected.SizeX, expected.SizeY);
        ASSERT_EQ(expected.Rotation, 0);
        for (const auto &turn : turns) {
            SCOPED_TRACE(turn.Name);
            Shown seen;
            turnInWindow(page.Ref, turn.Action, &seen);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(seen.VectorPage, !page.Turns);
            if (page.Turns) {
                expected.Rotation += turn.Angle;
                if (turn.Angle % 18000 != 0)
                    std::swap(expected.SizeX, expected.SizeY);
            }
            EXPECT_EQ(recordFrame(*form, d), expected);
            EXPECT_EQ(QSize(seen.ImageWidth, seen.ImageHeight), QSize(expected.SizeX, expected.SizeY));
            if (turn.Then == Between::OtherSheet) {
                turnInWindow(first[0].Ref, nullptr);
            } else if (turn.Then == Between::Reload) {
                const KeptProject kept = keep(*form, {first[0].Ref, first[1].Ref, onVector[1].Ref});
                reopen(form, drawings, Settings.filePath(QStringLiteral("user.ini")), kept);
            }
            ASSERT_FALSE(HasFatalFailure());
            Shown again;
            turnInWindow(page.Ref, nullptr, &again);
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(recordFrame(*form, d), expected);
            EXPECT_EQ(QSize(again.ImageWidth, again.ImageHeight), QSize(expected.SizeX, expected.SizeY));
        }
    }
}

namespace
{

// While it lives, the reduction of a large raster is cancelled as soon as its busy dialog shows.
class CancelResize : public QObject
{
public:
    CancelResize() { qApp->installEventFilter(this); }
    ~CancelResize() override { qApp->removeEventFilter(this); }
    bool Shown = false;

protected:
    bool eventFilter(QObject *O, QEvent *E) override
    {
        auto *busy = qobject_cast<TdlgAdvBusy *>(O);
        if (E->type() == QEvent::Show && busy && busy->windowTitle() == QLatin1String("Resizing Image")) {
            Shown = true;
            for (QAbstractButton *b : busy->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->text().remove(QLatin1Char('&')) == QLatin1String("Cancel"))
                    QTest::mouseClick(b, Qt::LeftButton);
        }
        return false;
    }
};

} // namespace

// A large raster (reduced to 0.9 when first shown) turned a quarter, the project handed to a new control, and the
// sheet's reduction cancelled there: the takeoff is not shown and the record keeps its frame; the next takeoff window
// shows the sheet reduced and turned as its record says, and the record keeps the turned size.
TEST_F(MultiSheetTest, ATurnedLargeRasterKeepsItsTurnAfterItsReductionWasCancelled)
{
    const Sheet wide{F->Dir.filePath(QStringLiteral("wide.tif")), 1, QStringLiteral("1/4\""), 48, false};
    ASSERT_TRUE(tvxlfixtures::WritePlanG4Tiff(wide.File, 250, 2, 200));
    // The reduced sheet is not saved as a copy of its own when its first window closes.
    const formtest::WindowWatch<Tdlg_AdvSaveDrawing> noCopy(
        [](Tdlg_AdvSaveDrawing *d) { d->done(Tdlg_AdvSaveDrawing::mrNo); });
    open<TdlgAdvScale_v2>(wide, QStringLiteral("C5"));
    const Step room{wide, QStringLiteral("C6"), {{1000, 100}, {3000, 100}, {3000, 300}, {1000, 300}}};
    takeoffs({wide}, {room});
    const int d = indexOf(wide);
    ASSERT_EQ(recordFrame(*form, d), (RecordFrame{45000, 360, 0}));

    turnInWindow(room.Ref, &TfrmAdvOSTakeoffMulti::actRotCW90);
    ASSERT_FALSE(HasFatalFailure());
    const RecordFrame turned{360, 45000, -9000};
    ASSERT_EQ(recordFrame(*form, d), turned);

    reopen(form, drawings, Settings.filePath(QStringLiteral("user.ini")), keep(*form, {room.Ref}));
    ASSERT_FALSE(HasFatalFailure());
    {
        CancelResize cancel;
        const formtest::WindowWatch<TfrmAdvOSTakeoffMulti> window([](TfrmAdvOSTakeoffMulti *w) { w->reject(); });
        form->SetSRC(room.Ref);
        double quantity = 0;
        EXPECT_NE(form->digitize_Area(quantity), 1) << form->captions().toStdString();
        EXPECT_TRUE(cancel.Shown);
        EXPECT_FALSE(window.Shown());
        EXPECT_EQ(recordFrame(*form, d), turned);
    }
    Shown seen;
    turnInWindow(room.Ref, nullptr, &seen);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(QSize(seen.ImageWidth, seen.ImageHeight), QSize(turned.SizeX, turned.SizeY));
    EXPECT_EQ(recordFrame(*form, d), turned);
}

// A long day across the sheets in an order drawn at random (a fixed seed, so that a failure replays): new takeoffs,
// stored cells reopened or only selected, a drawing chosen for a new row, drawings hidden and shown again through
// their records and in the manager, pages of the set loaded and scaled in the manager, the plan turned, and the
// project handed back to a new control as the workbook reopens it. After every step each stored cell is on its page at its scale with the
// points it was taken with, and every drawing keeps its scale; each window shows its cell's page at its size,
// resolution and scale.
TEST_F(MultiSheetTest, ARandomDayAcrossTheSheetsKeepsEveryTakeoffOnItsPage)
{
    std::vector<Sheet> sheets = openPlanPdfAndCad();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<Step> shapes = roundTwice(sheets[0], sheets[1], sheets[2]);
    // Pages of the set the manager may add during the day, each at a scale of its own.
    std::vector<Sheet> later{{F->Pdf, 1, QStringLiteral("1/16\""), 192, false},
                             {F->Pdf, 3, QStringLiteral("3/32\""), 128, false}};

    std::mt19937 random(20261213);
    const auto pick = [&random](size_t N) { return size_t(random() % N); };
    std::vector<Step> taken;
    // Each stored cell's text as taken: selecting, reopening or reloading never changes its points.
    std::map<QString, QString> stored;
    int row = 10;
    // Hides or shows a drawing as the manager does, through its record's hidden field.
    const auto setHidden = [this](int D, bool Hidden) {
        QStringList lines = form->DrawingInfo(D).split(QStringLiteral("\r\n"));
        const qsizetype eq = lines[0].indexOf(QLatin1Char('='));
        QStringList fields = lines[0].mid(eq + 1).split(QLatin1Char(','));
        ASSERT_GT(fields.size(), 28);
        fields[28] = Hidden ? QStringLiteral("1") : QStringLiteral("0");
        lines[0] = lines[0].left(eq + 1) + fields.join(QLatin1Char(','));
        form->SetDrawingInfo(D, lines.join(QStringLiteral("\r\n")));
        EXPECT_EQ(drawings->getHidden(D), Hidden);
    };
    // The manager opened for the next new row, What done in it, and Exit (OK).
    const auto inManager = [&](const std::function<void(TdlgAdvDwgMgr_OS *)> &What) {
        form->SetSRC(QStringLiteral("C%1").arg(row));
        bool managed = false;
        tvxltest::WhenShown<TdlgAdvDwgMgr_OS>(
            [&](TdlgAdvDwgMgr_OS *m) {
                managed = true;
                What(m);
                QTest::mouseClick(m->agbOK, Qt::LeftButton);
            },
            30000);
        EXPECT_TRUE(form->digitize_ManageDrawings(true)) << form->captions().toStdString();
        EXPECT_TRUE(managed);
    };
    // The rule after every step: each stored cell, selected as the workbook selects a row, is on its sheet at its
    // scale with its points, and every drawing keeps its scale.
    const auto expectCellsOnTheirSheets = [&] {
        for (const Step &t : taken) {
            SCOPED_TRACE(t.Ref.toStdString());
            form->SetSRC(t.Ref);
            EXPECT_EQ(form->CurrentCell().DrawingIndex, indexOf(t.On));
            EXPECT_DOUBLE_EQ(form->CurrentCell().Factor, t.On.Factor);
            EXPECT_EQ(form->CurrentCell().Scale, t.On.Scale);
            EXPECT_EQ(StoredPoints(form->DrawingData()), StoredPoints(stored.at(t.Ref)));
        }
        expectRecordsKeepTheirScales(sheets);
    };
    for (int i = 0; i < 300 && !HasFailure(); ++i) {
        const size_t what = pick(28);
        if (what < 10 || taken.empty()) {
            std::vector<Step> open;
            for (const Step &s : shapes)
                if (!drawings->getHidden(indexOf(s.On)))
                    open.push_back(s);
            if (open.empty()) {
                // Every drawing hidden: the estimator shows one again to take off on it.
                const Step &s = shapes[pick(shapes.size())];
                setHidden(indexOf(s.On), false);
                open.push_back(s);
            }
            Step step = open[pick(open.size())];
            step.Ref = QStringLiteral("C%1").arg(row++);
            SCOPED_TRACE(QStringLiteral("step %1: new %2").arg(i).arg(step.Ref).toStdString());
            takeoffs(sheets, {step});
            taken.push_back(step);
            stored[step.Ref] = form->DrawingData();
        } else if (what < 14) {
            const Step &step = taken[pick(taken.size())];
            SCOPED_TRACE(QStringLiteral("step %1: reopen %2 on %3 page %4")
                             .arg(i)
                             .arg(step.Ref, step.On.File)
                             .arg(step.On.Page)
                             .toStdString());
            form->SetSRC(step.Ref);
            reopenStored(step.On, step.Ref, stored.at(step.Ref), sheets);
        } else if (what < 16) {
            // A row selected, as the workbook selects it when the estimator clicks it: nothing else happens.
            const Step &step = taken[pick(taken.size())];
            SCOPED_TRACE(QStringLiteral("step %1: select %2").arg(i).arg(step.Ref).toStdString());
            form->SetSRC(step.Ref);
            EXPECT_EQ(form->CurrentCell().DrawingIndex, indexOf(step.On));
            EXPECT_EQ(form->AbsoluteDrawingIndex(), indexOf(step.On));
            EXPECT_DOUBLE_EQ(form->CurrentCell().Factor, step.On.Factor);
        } else if (what < 18) {
            // A drawing chosen for the next new row without taking off on it: the row is on that drawing, at its
            // scale.
            std::vector<const Sheet *> visible;
            for (const Sheet &s : sheets)
                if (!drawings->getHidden(indexOf(s)))
                    visible.push_back(&s);
            if (visible.empty())
                continue;
            const Sheet &s = *visible[pick(visible.size())];
            SCOPED_TRACE(QStringLiteral("step %1: choose %2 page %3 for C%4").arg(i).arg(s.File).arg(s.Page).arg(row)
                             .toStdString());
            form->SetSRC(QStringLiteral("C%1").arg(row));
            form->SetVisibleDrawingIndex(form->IF_Takeoff()->AbsoluteToVisible(indexOf(s)));
            EXPECT_EQ(form->CurrentCell().DrawingIndex, indexOf(s));
            EXPECT_EQ(form->VisibleDrawingIndex(), form->IF_Takeoff()->AbsoluteToVisible(indexOf(s)));
            EXPECT_DOUBLE_EQ(form->CurrentCell().Factor, s.Factor);
            EXPECT_EQ(form->CurrentCell().Scale, s.Scale);
        } else if (what < 20) {
            const int d = int(pick(sheets.size()));
            SCOPED_TRACE(QStringLiteral("step %1: hide or show drawing %2").arg(i).arg(d).toStdString());
            setHidden(d, !drawings->getHidden(d));
        } else if (what < 22) {
            // Hidden or shown in the manager: every drawing listed (Show Hidden), the drawing clicked, Hidden
            // checked or cleared, Exit (OK).
            const int d = int(pick(sheets.size()));
            const bool hidden = drawings->getHidden(d);
            SCOPED_TRACE(QStringLiteral("step %1: manager %2 drawing %3").arg(i).arg(hidden ? "shows" : "hides").arg(d)
                             .toStdString());
            inManager([d](TdlgAdvDwgMgr_OS *m) {
                if (!m->actShowHidden->isChecked())
                    QTest::mouseClick(m->agbShowHidden, Qt::LeftButton);
                QListWidget *lb = m->lbDrawings;
                for (int k = 0; k < lb->count(); ++k)
                    if (lb->item(k)->data(Qt::UserRole).toInt() == d)
                        QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(lb->item(k)).center());
                ASSERT_EQ(m->DrawingIndex(), d);
                QTest::mouseClick(m->cbDeleted, Qt::LeftButton);
            });
            EXPECT_EQ(drawings->getHidden(d), !hidden);
        } else if (what < 24 && !later.empty()) {
            // A page of the set loaded in the manager and given its scale there; it takes part from now on.
            const Sheet s = later.front();
            later.erase(later.begin());
            SCOPED_TRACE(QStringLiteral("step %1: manager loads page %2").arg(i).arg(s.Page).toStdString());
            inManager([&s](TdlgAdvDwgMgr_OS *m) {
                formtest::pickInOpenDialog(s.File, formtest::OpenButton::OK, s.Page);
                m->actOpenDrawing->trigger();
                answerScaleDialog<TdlgAdvScale_v2>(nullptr, s.Scale, true);
                QTest::mouseClick(m->btnScaleDrawing, Qt::LeftButton);
            });
            ASSERT_EQ(drawings->Count(), int(sheets.size()) + 1);
            sheets.push_back(s);
            ASSERT_EQ(indexOf(s), int(sheets.size()) - 1);
            // Its rooms are those of the set's other pages, which share its size.
            std::vector<Step> onPage;
            for (const Step &shape : shapes)
                if (shape.On.File == s.File && shape.On.Page == 2)
                    onPage.push_back(shape);
            for (Step &shape : onPage) {
                shape.On = s;
                shapes.push_back(shape);
            }
        } else if (what >= 26) {
            // A stored cell of the plan reopened, the plan turned a quarter there and the window closed with OK:
            // every window after shows the plan turned, at its turned size, whether from the cache or, after a
            // reload, read again from its file.
            std::vector<const Step *> onPlan;
            for (const Step &t : taken)
                if (t.On.File == F->Plan)
                    onPlan.push_back(&t);
            if (onPlan.empty())
                continue;
            const Step &step = *onPlan[pick(onPlan.size())];
            SCOPED_TRACE(QStringLiteral("step %1: turn the plan at %2").arg(i).arg(step.Ref).toStdString());
            form->SetSRC(step.Ref);
            Shown turned;
            answerTakeoffWindow(true, [&turned](TfrmAdvOSTakeoffMulti *w) {
                w->ShowClosePrompt = false;
                w->actRotCW90->trigger();
                record(w, &turned);
            });
            double quantity = 0;
            EXPECT_EQ(form->digitize_Area(quantity), 1) << form->captions().toStdString();
            ASSERT_TRUE(turned.Seen);
            EXPECT_EQ(turned.ImageWidth, turned.SizeX);
            EXPECT_EQ(turned.ImageHeight, turned.SizeY);
            Pages[step.On.File + QStringLiteral("#1")] = {turned.SizeX, turned.SizeY, turned.Dpi};
        } else {
            SCOPED_TRACE(QStringLiteral("step %1: reload").arg(i).toStdString());
            QStringList refs;
            for (const Step &s : taken)
                refs << s.Ref;
            const KeptProject kept = keep(*form, refs);
            reopen(form, drawings, Settings.filePath(QStringLiteral("user.ini")), kept);
            ASSERT_EQ(drawings->Count(), int(sheets.size()));
        }
        SCOPED_TRACE(QStringLiteral("after step %1").arg(i).toStdString());
        expectCellsOnTheirSheets();
    }
    // The day went through every kind of step.
    EXPECT_TRUE(later.empty());
}
