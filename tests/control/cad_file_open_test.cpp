// A CAD file opened through the control form into the takeoff window, as the workbook asks for it: the CAD scale
// dialog offers a drawing not scaled yet the unit its file states ($INSUNITS) with that unit's factor, a drawing
// without a stated unit the dialog's own default and a drawing already scaled its own scale; entities the reader
// could not show are told in the status bar, their kinds in its tool tip behind the drawing's name.
#include "form_driving.h"

#include "core/cell_info.h"
#include "drawings/small_dialogs.h"
#include "fixtures/dxf_writer.h"
#include "platform/cad/load.h"
#include "takeoff/factor_dialogs.h"

#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>

namespace {

using formtest::answerScaleDialog;
using formtest::ScaleShown;
using formtest::ScriptedForm;

class CadFileUnitsTest : public formtest::FormTest
{
protected:
    void SetUp() override { fresh(); }

    // A control form of its own, as a workbook that has just created it (nothing scaled, no dialog remembered).
    void fresh()
    {
        startForm(QString(), true);
        form->SetSRC(QStringLiteral("Sheet1!$C$5"));
    }

    // A plan of two walls whose header states `units` ($INSUNITS; 0 states none), with `unknown` entities of kinds
    // the reader does not know.
    QString writePlan(const QString &Name, int Units, const QByteArray &Unknown = {})
    {
        tvxlfixtures::TDxfWriter w(Units, true);
        w.Layer(QStringLiteral("WALLS"), 1);
        w.Line(QStringLiteral("WALLS"), 0, 0, 500, 0);
        w.Line(QStringLiteral("WALLS"), 500, 0, 500, 300);
        QByteArray dxf = w.Finish();
        const qsizetype entities = dxf.indexOf("ENTITIES");
        EXPECT_GT(entities, 0);
        dxf.insert(dxf.indexOf("0\nENDSEC", entities), Unknown);
        const QString path = Files.filePath(Name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dxf);
        return path;
    }

    // The plan opened in the takeoff window (kept open) as the current cell's drawing, then the scale asked for.
    ScaleShown scaleOf(const QString &Plan)
    {
        showAsCellsDrawing(Plan);
        ScaleShown seen;
        tvxltest::WhenShown<TdlgAdvScale_cad>([&seen](TdlgAdvScale_cad *d) {
            if (!QTest::qWaitFor([d] { return d->cmbScale->count() > 0; }, 15000))
                ADD_FAILURE() << "scale list never filled";
            seen.Shown = true;
            seen.Scale = d->cmbScale->currentText();
            seen.Units = d->Units();
            seen.Caption = d->lblFactor->text();
            QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        });
        form->digitize_Scale();
        return seen;
    }

    QTemporaryDir Files;
};

// A CAD file the readers refuse, opened for a takeoff, is told with the reader's reason, as a raster or a PDF that
// cannot be read is; no window opens.
TEST_F(CadFileUnitsTest, AnUnreadableDrawingIsToldWithTheReadersReason)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"garbage.dxf", "0\nBANANA\n0\nEOF\n"},
        {"cut.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n"},
        {"garbage.plt", "\x01\x02 not a plot \xff"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const QString path = Files.filePath(QString::fromLatin1(c.name));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        QString reason;
        try {
            cad::Load(path);
        } catch (const ECADLoadError &e) {
            reason = e.Message();
        }
        ASSERT_FALSE(reason.isEmpty());
        EXPECT_FALSE(form->IF_Takeoff()->Digitize_OpenDrawingFile(path, 1, false));
        const QString told = form->captions();
        EXPECT_TRUE(told.contains(QStringLiteral("Error Opening Drawing:An error occurred opening the drawing file \n") +
                                  path + QStringLiteral("\n\n") + reason))
            << told.toStdString();
    }
}

TEST_F(CadFileUnitsTest, ADrawingNotScaledYetIsOfferedTheUnitItsFileStates)
{
    const struct
    {
        int InsUnits;
        int Units;            // 1 English, 2 metric
        const char *Scale;    // the entry selected in the list
        const char *Factor;   // the factor shown: real units (feet or metres) per drawing unit
    } cases[] = {
        {5, 2, "centimeter", "0.01"}, // 1 cm = 0.01 m
        {4, 2, "millimeter", "0.001"},
        {6, 2, "meter", "1"},
        {1, 1, "inch", "0.0833"},
        {2, 1, "foot", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.InsUnits);
        fresh();
        const ScaleShown seen = scaleOf(writePlan(QStringLiteral("plan%1.dxf").arg(c.InsUnits), c.InsUnits));
        ASSERT_TRUE(seen.Shown);
        EXPECT_EQ(seen.Units, c.Units);
        EXPECT_EQ(seen.Scale, QString::fromLatin1(c.Scale));
        EXPECT_TRUE(seen.Caption.startsWith(QString::fromLatin1(c.Factor))) << seen.Caption.toStdString();
    }
}

TEST_F(CadFileUnitsTest, ADrawingWithoutAStatedUnitOrAlreadyScaledKeepsWhatItHas)
{
    // No $INSUNITS: the dialog's own default, English feet.
    const ScaleShown none = scaleOf(writePlan(QStringLiteral("none.dxf"), 0));
    ASSERT_TRUE(none.Shown);
    EXPECT_EQ(none.Units, 1);
    EXPECT_EQ(none.Scale, QStringLiteral("foot"));
    fresh();

    // A centimetre plan whose drawing was scaled in inches before: its own scale stands.
    const QString plan = writePlan(QStringLiteral("cm.dxf"), 5);
    drawings->AddDrawing(plan, 1, 4, 1);
    drawings->SetDrawingIndex(drawings->Count() - 1);
    drawings->SetUnits(1);
    drawings->SetScale(QStringLiteral("inch"));
    drawings->SetFactor(100);
    TNXWCellInfoOS &cell = form->CurrentCell();
    const QString ref = cell.CellRef;
    form->InitCellFromDrawing(cell);
    cell.CellRef = ref;
    const ScaleShown scaled = scaleOf(plan);
    ASSERT_TRUE(scaled.Shown);
    EXPECT_EQ(scaled.Units, 1);
    EXPECT_EQ(scaled.Scale, QStringLiteral("inch"));
}

// A drawing entered into the project without being opened (as the workbook does with a drawing named on its
// command line) is scaled at the first takeoff's gate, before any viewer shows it: the dialog still offers the unit
// its file's header states.
TEST_F(CadFileUnitsTest, ADrawingEnteredButNotShownIsOfferedTheUnitItsHeaderStates)
{
    const struct
    {
        int InsUnits;
        int Units;
        const char *Scale;
    } cases[] = {
        {6, 2, "meter"},
        {1, 1, "inch"},
        {0, 1, "foot"}, // none stated: the dialog's own default
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.InsUnits);
        fresh();
        drawings->AddDrawing(writePlan(QStringLiteral("entered%1.dxf").arg(c.InsUnits), c.InsUnits), 1, 4, 1);
        form->CurrentCell().DrawingIndex = drawings->Count() - 1;
        form->Answers = {mrOk}; // "Please set scale before digitizing."
        ScaleShown seen;
        answerScaleDialog<TdlgAdvScale_cad>(&seen, {}, false);
        double count = -1;
        EXPECT_EQ(form->digitize_Count(count), 2);
        ASSERT_TRUE(seen.Shown) << form->captions().toStdString();
        EXPECT_EQ(seen.Units, c.Units);
        EXPECT_EQ(seen.Scale, QString::fromLatin1(c.Scale));
    }
}

TEST_F(CadFileUnitsTest, OkInAnUntouchedUnitDialogKeepsTheDrawingsFactor)
{
    // The stored factor counts feet per drawing unit (x 1200); the dialog shows metres for a metric unit.
    const struct
    {
        int InsUnits;
        int Units;
        const char *Scale;
        double Factor;
    } cases[] = {
        {5, 2, "centimeter", 0.01 * 1200 * 3.280833},
        {4, 2, "millimeter", 0.001 * 1200 * 3.280833},
        {1, 1, "inch", 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.InsUnits);
        fresh();
        formtest::answerTakeoffWindow(true);
        ASSERT_TRUE(form->IF_Takeoff()->Digitize_OpenDrawingFile(
            writePlan(QStringLiteral("plan%1.dxf").arg(c.InsUnits), c.InsUnits), 1, false));
        const int d = drawings->DrawingIndex();
        form->CurrentCell().DrawingIndex = d;
        // The unit the file states, accepted.
        answerScaleDialog<TdlgAdvScale_cad>(nullptr, {}, true);
        EXPECT_EQ(form->digitize_Scale(), mrOk);
        EXPECT_EQ(drawings->getDrawingUnits(d), c.Units);
        EXPECT_EQ(drawings->getDrawingScale(d), QString::fromLatin1(c.Scale));
        const double accepted = drawings->getDrawingFactor(d);
        EXPECT_NEAR(accepted, c.Factor, 1e-9 * c.Factor);
        const QString record = drawings->getDrawingInfo(d);
        // Scale again, OK without a change: the dialog offers the drawing's factor and nothing is rewritten.
        ScaleShown seen;
        answerScaleDialog<TdlgAdvScale_cad>(&seen, {}, true);
        EXPECT_EQ(form->digitize_Scale(), mrOk);
        ASSERT_TRUE(seen.Shown);
        EXPECT_NEAR(seen.Factor, accepted, 1e-9 * accepted);
        EXPECT_EQ(drawings->getDrawingInfo(d).toStdString(), record.toStdString());
    }
}

// What a drawing holds that is not shown is told beside the drawing's name for a while, covering nothing: the name
// line still shows the name, and the bar shows no message over it.
TEST_F(CadFileUnitsTest, EntitiesNotShownAreToldInTheStatusBarWithTheirKindsBehindIt)
{
    const auto open = [this](const QString &File) {
        QString message, details;
        formtest::answerTakeoffWindow(true, [&](TfrmAdvOSTakeoffMulti *w) {
            message = w->Notice();
            details = w->sbInfo->toolTip();
            EXPECT_TRUE(w->sbInfo->currentMessage().isEmpty()) << "nothing is painted over the name";
            const QList<QLabel *> panels = w->sbInfo->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
            ASSERT_FALSE(panels.isEmpty());
            EXPECT_TRUE(panels[0]->isVisible());
            EXPECT_TRUE(panels[0]->text().startsWith(QStringLiteral("Dwg: "))) << panels[0]->text().toStdString();
            EXPECT_EQ(w->timNotice.isActive(), !message.isEmpty());
        });
        EXPECT_TRUE(form->IF_Takeoff()->Digitize_OpenDrawingFile(File, 1, false));
        return std::pair{message, details};
    };
    const QString plan = writePlan(QStringLiteral("skips.dxf"), 4,
                                   "0\nMESH\n8\nWALLS\n0\nMESH\n8\nWALLS\n0\nSURFACE\n8\nWALLS\n");
    const auto [told, behind] = open(plan);
    EXPECT_EQ(told, QStringLiteral("3 entities not shown (2 MESH, 1 SURFACE)"));
    // Behind the drawing's name, where the window's first layout (which sets the name again) leaves them.
    EXPECT_TRUE(behind.startsWith(plan)) << behind.toStdString();
    EXPECT_FALSE(behind.contains(QStringLiteral(", Page"))) << "a DXF file has no pages: " << behind.toStdString();
    EXPECT_TRUE(behind.contains(QStringLiteral("Not shown, by kind:\n  MESH: 2\n  SURFACE: 1"))) << behind.toStdString();

    // A drawing that shows everything says nothing.
    fresh();
    const auto [quiet, name] = open(writePlan(QStringLiteral("clean.dxf"), 4));
    EXPECT_TRUE(quiet.isEmpty()) << quiet.toStdString();
    EXPECT_FALSE(name.contains(QStringLiteral("Not shown"))) << name.toStdString();
}

} // namespace
