// The takeoffs of the control form as the workbook asks for them: the two gates, the takeoff in the real takeoff
// window on the sample plan (36 x 24 in at 200 dpi, 1/4" = 1'-0", viewed at 100 % so that each click lands on its
// drawing pixel), the cell read back, and the size check of the stored text.
#include "form_driving.h"

#include "control/cell_texts.h"
#include "core/cell_info.h"
#include "core/stored_text.h"
#include "fixtures/sample_plan.h"
#include "ui/style_sets.h"

#include <QTemporaryDir>

namespace {

using formtest::answerScaleDialog;
using formtest::answerTakeoffWindow;
using formtest::WindowWatch;
using formtest::pickInOpenDialog;
using formtest::ScriptedForm;

constexpr int kDpi = 200;
// One drawing pixel is 1/200 in of paper, at 1/4" = 1'-0" that is 4/200 ft of building: 0.02 ft.
constexpr double kFeetPerPixel = 0.02;

// The living room of the sample takeoffs: 1182 x 858 pixels.
const std::vector<QPointF> kLivingRoom = {{3109, 1173}, {4291, 1173}, {4291, 2031}, {3109, 2031}};

void clickPixel(TfrmAdvOSTakeoffMulti *W, QPointF P)
{
    const QPoint p = W->LEADViewer->PointDrawingToScreen({P.x(), P.y()});
    QWidget *box = W->LEADViewer->PaintBox();
    QTest::mouseMove(box, p);
    QTest::mousePress(box, Qt::LeftButton, {}, p);
    QTest::mouseRelease(box, Qt::LeftButton, {}, p);
}

// When the takeoff window shows: the sheet at 100 %, the points clicked, then OK or Cancel.
void clickInTakeoffWindow(std::vector<QPointF> Points, bool Keep = true)
{
    answerTakeoffWindow(Keep, [Points](TfrmAdvOSTakeoffMulti *w) {
        // The window opens at the placement its settings file keeps; 100 % comes out exactly 1:1 (as the clicks
        // need) only from the fit into a 3600 x 2600 window, so it is sized once shown.
        w->resize(3600, 2600);
        QCoreApplication::processEvents();
        w->LEADViewer->RestoreToFullSize();
        w->LEADViewer->ZoomCenter(3600, 2000, 100);
        QCoreApplication::processEvents();
        for (const QPointF &p : Points)
            clickPixel(w, p);
    });
}

std::vector<QPointF> closedLivingRoom()
{
    std::vector<QPointF> clicks = kLivingRoom;
    clicks.push_back(kLivingRoom.front());
    return clicks;
}

class DigitizeFlowTest : public formtest::DrawingFolderTest
{
protected:
    static inline QString Plan;
    static void SetUpTestSuite()
    {
        MakeFolder();
        Plan = WritePlan(QStringLiteral("plan.tif"), 36, 24, kDpi);
    }

    void SetUp() override
    {
        startForm(Dir->path());
        form->SetSRC(QStringLiteral("Sheet1!$C$5"));
    }

    // The plan opened for the current cell through the open road: accepted, scale 1/4" from the prompt.
    void openPlan()
    {
        openThroughDialog(Plan, QStringLiteral("1/4\""));
        ASSERT_EQ(form->CurrentCell().Factor, 48);
        form->Messages.clear();
    }
};

// The whole road from a cell without a drawing: "Load Drawing", the open dialog, the acceptance view, the scale
// prompt, then the rectangle of the living room clicked and closed.
TEST_F(DigitizeFlowTest, AnAreaFromACellWithoutDrawingThroughBothGates)
{
    ASSERT_EQ(form->CurrentCell().DrawingIndex, -1);
    pickInOpenDialog(Plan);
    answerTakeoffWindow(true);
    // The takeoff window comes up a second time, for the area: answered once the acceptance view is gone.
    answerScaleDialog<TdlgAdvScale_v2>(nullptr, QStringLiteral("1/4\""), true,
                                       [] { clickInTakeoffWindow(closedLivingRoom()); });
    double area = -1;
    ASSERT_EQ(form->digitize_Area(area), 1) << form->captions().toStdString();

    // 1182 x 858 pixels of 0.02 ft: 23.64 ft x 17.16 ft = 405.6624 sq ft.
    EXPECT_NEAR(area, 405.6624, 1e-6);
    const TNXWCellInfoOS &cell = form->CurrentCell();
    EXPECT_EQ(cell.CellRef, QStringLiteral("C5"));
    EXPECT_EQ(cell.TabletAction, taArea);
    EXPECT_EQ(int(cell.TabletAction), 5);
    EXPECT_EQ(cell.DrawingIndex, 0);
    EXPECT_EQ(drawings->LastTakeoffCell(), QStringLiteral("C5"));
    EXPECT_EQ(form->CellType(), CellTypeText(taArea));
    const QString stored = form->DrawingData();
    for (const QPointF &p : kLivingRoom)
        EXPECT_TRUE(stored.contains(QStringLiteral(",%1,%2\r\n").arg(p.x()).arg(p.y()))) << p.x();
    ASSERT_GE(form->Messages.size(), 1u);
    const formtest::Asked &load = form->Messages.front();
    EXPECT_EQ(load.Caption, QStringLiteral("Load Drawing"));
    EXPECT_EQ(load.Message, QStringLiteral("Please load a drawing before digitizing."));
    EXPECT_EQ(load.Type, mtConfirmation);
    EXPECT_EQ(load.Buttons, (TMsgDlgButtons{mbOK, mbCancel}));
    EXPECT_EQ(load.HelpContext, 0);
    // The raster page's AutoScale warning came with the scale prompt; nothing asked for a scale again.
    EXPECT_EQ(form->captions().count(QStringLiteral("Set Scale")), 0) << form->captions().toStdString();
}

// The living room taken off on a new cell, C6, of the opened plan with the style sets on or off: the cell as stored,
// and the takeoff window it was drawn in.
struct FirstArea
{
    TNXWCellInfoOS Stored{1};
    TfrmAdvOSTakeoffMulti *Window = nullptr;
};

class FirstAreaTest : public DigitizeFlowTest
{
protected:
    void takeOff(bool Styles, FirstArea &r)
    {
        form->IF_Takeoff()->SetUseStyles(Styles);
        form->SetSRC(QStringLiteral("Sheet1!$C$6"));
        answerTakeoffWindow(true, [&r](TfrmAdvOSTakeoffMulti *w) {
            r.Window = w;
            w->resize(3600, 2600);
            QCoreApplication::processEvents();
            w->LEADViewer->RestoreToFullSize();
            w->LEADViewer->ZoomCenter(3600, 2000, 100);
            QCoreApplication::processEvents();
            for (const QPointF &p : closedLivingRoom())
                clickPixel(w, p);
        });
        double area = -1;
        EXPECT_EQ(form->digitize_Area(area), 1) << form->captions().toStdString();
        const QString text = form->DrawingData();
        const qsizetype at = text.indexOf(QStringLiteral("C6="));
        EXPECT_GE(at, 0) << text.toStdString();
        if (at >= 0)
            r.Stored.ExtractFromString(4, text.mid(at, text.indexOf(QLatin1Char('\r'), at) - at));
    }
};

// With the style sets on, a new cell is drawn in its style whatever pen the drawing's record holds: a record without
// one (black, no width, solid fill, as the sample project's plan had) painted the first area as an opaque black
// block over the room.
TEST_F(FirstAreaTest, WithStylesItIsStoredInItsStylesColourAndFill)
{
    openPlan();
    drawings->SetLineColor(0);
    drawings->SetLineWidth(0);
    drawings->SetFillStyle(0);
    FirstArea a;
    takeOff(true, a);
    ASSERT_NE(a.Window, nullptr);
    EXPECT_TRUE(a.Window->UseStyles());
    a.Window->NXWStyleSet1->SetStyleIndex(a.Stored.Style);
    EXPECT_EQ(a.Stored.LineColor, a.Window->NXWStyleSet1->LineColor());
    EXPECT_EQ(a.Stored.FillStyle, a.Window->NXWStyleSet1->FillStyle());
    EXPECT_EQ(a.Stored.LineWidth, a.Window->NXWStyleSet1->LineWidth());
    // The built-in style is a hatch, not a solid fill.
    EXPECT_NE(a.Stored.FillStyle, 0);
}

// Cancel at either gate: 2, and the takeoff window never shows.
TEST_F(DigitizeFlowTest, CancelAtEitherGateReturnsTwoWithoutTheTakeoffWindow)
{
    drawings->AddDrawing(Dir->filePath(QStringLiteral("plan.tif")), 1, 4, 1);
    const struct
    {
        const char *Name;
        int Drawing;
        QString Scale;
        int Units;
        double Factor;
        const char *Asked;
    } cases[] = {
        {"no drawing", -1, QStringLiteral("1/4\""), 1, 48, "Load Drawing"},
        {"no scale text", 0, QString(), 1, 48, "Set Scale"},
        {"units 0", 0, QStringLiteral("1/4\""), 0, 48, "Set Scale"},
        {"units 4", 0, QStringLiteral("1/4\""), 4, 48, "Set Scale"},
        {"factor 0", 0, QStringLiteral("1/4\""), 1, 0, "Set Scale"},
    };
    const WindowWatch<TfrmAdvOSTakeoffMulti> window([](TfrmAdvOSTakeoffMulti *w) { w->actCancel->trigger(); });
    for (const auto &c : cases) {
        TNXWCellInfoOS &cell = form->CurrentCell();
        cell.DrawingIndex = c.Drawing;
        cell.Scale = c.Scale;
        cell.Units = c.Units;
        cell.Factor = c.Factor;
        form->Messages.clear();
        form->Answers = {mrCancel};
        double value = -7;
        EXPECT_EQ(form->digitize_Count(value), 2) << c.Name;
        EXPECT_EQ(value, -7) << c.Name;
        ASSERT_EQ(form->Messages.size(), 1u) << c.Name << ": " << form->captions().toStdString();
        EXPECT_EQ(form->Messages[0].Caption, QString::fromLatin1(c.Asked)) << c.Name;
        EXPECT_EQ(form->Messages[0].Buttons, (TMsgDlgButtons{mbOK, mbCancel})) << c.Name;
        EXPECT_EQ(form->CurrentCell().TabletAction, taNone) << c.Name;
    }
    EXPECT_EQ(form->Messages.back().Message, QStringLiteral("Please set scale before digitizing."));
    EXPECT_FALSE(window.Shown());
}

// "Set Scale" answered OK: the scale dialog sets the scale, and the takeoff starts.
TEST_F(DigitizeFlowTest, AScaleSetAtTheGateLetsTheTakeoffStart)
{
    openPlan();
    TNXWCellInfoOS &cell = form->CurrentCell();
    cell.Scale.clear();
    formtest::ScaleShown seen;
    answerScaleDialog<TdlgAdvScale_v2>(&seen, QStringLiteral("1/4\""), true,
                                       [] { clickInTakeoffWindow({{3588, 1157}, {5183, 1415}}); });
    double count = -1;
    ASSERT_EQ(form->digitize_Count(count), 1) << form->captions().toStdString();
    EXPECT_TRUE(seen.Shown);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(cell.Scale, QStringLiteral("1/4\""));
    EXPECT_EQ(cell.Factor, 48);
    EXPECT_EQ(cell.TabletAction, taCount);
    EXPECT_TRUE(form->captions().startsWith(QStringLiteral("Set Scale"))) << form->captions().toStdString();
}

// Each member records its own kind in the re-read cell; a cancelled takeoff changes neither the record nor the last
// takeoff cell.
TEST_F(DigitizeFlowTest, EachMemberRecordsItsKindAndACancelChangesNothing)
{
    openPlan();
    using Member = int (TTallyvane_IF_Adv::*)(double &);
    const struct
    {
        const char *Ref;
        Member Digitize;
        std::vector<QPointF> Clicks;
        TTabletAction Kind;
        double Expected;
    } cases[] = {
        // Two doors.
        {"Sheet1!C7", &TTallyvane_IF_Adv::digitize_Count, {{3588, 1157}, {5183, 1415}}, taCount, 2},
        // 2267 + 767 pixels of wall.
        {"Sheet1!C6", &TTallyvane_IF_Adv::digitize_ContLen, {{2033, 2340}, {4300, 2340}, {4300, 3107}}, taContLine,
         (2267 + 767) * kFeetPerPixel},
        // The same two walls as two sections.
        {"Sheet1!C8", &TTallyvane_IF_Adv::digitize_SecLen,
         {{2033, 2340}, {4300, 2340}, {4300, 2340}, {4300, 3107}}, taSecLine, (2267 + 767) * kFeetPerPixel},
    };
    for (const auto &c : cases) {
        form->SetSRC(QString::fromLatin1(c.Ref));
        clickInTakeoffWindow(c.Clicks);
        double value = -1;
        ASSERT_EQ((form.get()->*c.Digitize)(value), 1) << c.Ref;
        EXPECT_NEAR(value, c.Expected, 1e-6) << c.Ref;
        EXPECT_EQ(form->CurrentCell().TabletAction, c.Kind) << c.Ref;
        EXPECT_EQ(drawings->LastTakeoffCell(), form->SRC()) << c.Ref;
    }

    form->SetSRC(QStringLiteral("Sheet1!C7"));
    const QString before = form->CurrentCell().MakeCellInfoString();
    clickInTakeoffWindow({{3100, 2165}}, false);
    double value = -3;
    EXPECT_EQ(form->digitize_Count(value), 2);
    EXPECT_EQ(value, -3);
    EXPECT_EQ(form->CurrentCell().MakeCellInfoString(), before);
    EXPECT_EQ(form->CurrentCell().TabletAction, taCount);
    EXPECT_EQ(drawings->LastTakeoffCell(), QStringLiteral("C8"));
    EXPECT_TRUE(form->Messages.empty()) << form->captions().toStdString();
}

// The re-read takes the engine's cell and gives it the member's kind, whatever kind it held; only after a
// completed takeoff.
TEST_F(DigitizeFlowTest, TheReReadHappensOnlyAfterACompletedTakeoffAndSetsTheKind)
{
    drawings->AddDrawing(Dir->filePath(QStringLiteral("plan.tif")), 1, 4, 1);
    form->SetSRC(QStringLiteral("Sheet1!D4"));
    TNXWCellInfoOS &cell = form->CurrentCell();
    cell.TabletAction = taCount;
    cell.Style = 12;
    form->SyncCurrentCell();
    cell.Style = 3;
    const QString last = drawings->LastTakeoffCell();
    for (int result : {2, 3, 0}) {
        form->UpdateCellAfterTakeoff(result, taSecLine);
        EXPECT_EQ(cell.Style, 3) << result;
        EXPECT_EQ(cell.TabletAction, taCount) << result;
        EXPECT_EQ(drawings->LastTakeoffCell(), last) << result;
    }
    form->UpdateCellAfterTakeoff(1, taSecLine);
    EXPECT_EQ(cell.Style, 12);
    EXPECT_EQ(cell.TabletAction, taSecLine);
    EXPECT_EQ(cell.CellRef, QStringLiteral("D4"));
    EXPECT_EQ(drawings->LastTakeoffCell(), QStringLiteral("D4"));
}

// A stored count text on drawing 0 with Points points, Wide of them with a two-digit x, so that its length can be
// set to the code unit.
QString countText(int Points, int Wide)
{
    TNXWCellInfoOS c(kUnitsArchitectural);
    c.CellRef = QStringLiteral("C7");
    c.DrawingIndex = 0;
    c.TabletAction = taCount;
    c.Units = kUnitsArchitectural;
    c.Scale = QStringLiteral("1/4\"");
    c.Factor = 48;
    QString text = QStringLiteral("//Drawing Data//\r\n1,Sheet1=1,1/4\",48,4,OS\r\n2,") + c.MakeCellInfoString() +
                   QStringLiteral("\r\n");
    for (int i = 0; i < Points; ++i)
        text += QStringLiteral("3,2,%1,1\r\n").arg(i < Wide ? 10 : 1);
    return text;
}

// The size check runs after every outcome, here after a refusal at the drawing gate: a stored text of exactly
// 32,760 code units passes, one more is refused with the error and help context 376 (3), and the engine still
// holds it.
TEST_F(DigitizeFlowTest, StoredTextsOf32760And32761CodeUnits)
{
    drawings->AddDrawing(Dir->filePath(QStringLiteral("plan.tif")), 1, 4, 1);
    const int points = 3400;
    const auto load = [this](int Wide) {
        form->Append(QStringLiteral("Sheet1!C7"), countText(points, Wide));
        form->SetSRC(QStringLiteral("Sheet1!C7"));
        return form->DrawingData().size();
    };
    const qsizetype narrow = load(0);
    ASSERT_LT(narrow, 32760);
    ASSERT_GT(narrow + points, 32761);
    const int wide = int(32760 - narrow);
    ASSERT_EQ(load(wide), 32760);

    const struct
    {
        int Wide, Result;
        qsizetype Length;
    } cases[] = {{wide, 2, 32760}, {wide + 1, 3, 32761}};
    for (const auto &c : cases) {
        ASSERT_EQ(load(c.Wide), c.Length);
        form->CurrentCell().DrawingIndex = -1;
        form->Messages.clear();
        form->Answers = {mrCancel};
        double value = 0;
        EXPECT_EQ(form->digitize_Count(value), c.Result) << c.Length;
        EXPECT_EQ(form->DrawingData().size(), c.Length);
        EXPECT_EQ(form->Messages.front().Caption, QStringLiteral("Load Drawing"));
        if (c.Result != 3) {
            EXPECT_EQ(form->Messages.size(), 1u);
            continue;
        }
        ASSERT_EQ(form->Messages.size(), 2u);
        const formtest::Asked &error = form->Messages.back();
        EXPECT_EQ(error.Caption, QString());
        EXPECT_EQ(error.Message,
                  QStringLiteral("Drawing data is larger than allowed. Try breaking the measurement into several parts"));
        EXPECT_EQ(error.Type, mtError);
        EXPECT_EQ(error.Buttons, TMsgDlgButtons{mbOK});
        EXPECT_EQ(error.HelpContext, 376);
    }
}

TEST_F(DigitizeFlowTest, TheSelfTestAnswersWhetherTheWindowExists)
{
    EXPECT_TRUE(form->digitize_Test());
}

} // namespace

namespace {

// The same drawing opens at the same place whatever the kind of the takeoff started on it: a new row of each kind
// shows the view the drawing was last left at.
TEST_F(DigitizeFlowTest, EveryKindOfTakeoffOpensTheDrawingAtTheSamePlace)
{
    openPlan();
    struct Seen
    {
        double Zoom = 0;
        double X = 0, Y = 0;
    };
    const auto run = [&](const char *Ref, auto Member) {
        Seen s;
        answerTakeoffWindow(false, [&s](TfrmAdvOSTakeoffMulti *w) {
            QCoreApplication::processEvents();
            s = {w->LEADViewer->Scale(), double(w->LEADViewer->OriginX()), double(w->LEADViewer->OriginY())};
        });
        form->SetSRC(QString::fromLatin1(Ref));
        double q = 0;
        (form.get()->*Member)(q);
        return s;
    };
    const Seen count = run("Sheet1!$C$6", &ScriptedForm::digitize_Count);
    const struct
    {
        const char *Ref;
        int (ScriptedForm::*Member)(double &);
        const char *Kind;
    } kinds[] = {
        {"Sheet1!$C$7", &ScriptedForm::digitize_ContLen, "continuous length"},
        {"Sheet1!$C$8", &ScriptedForm::digitize_SecLen, "section length"},
        {"Sheet1!$C$9", &ScriptedForm::digitize_Area, "area"},
    };
    for (const auto &k : kinds) {
        const Seen s = run(k.Ref, k.Member);
        EXPECT_DOUBLE_EQ(s.Zoom, count.Zoom) << k.Kind;
        EXPECT_DOUBLE_EQ(s.X, count.X) << k.Kind;
        EXPECT_DOUBLE_EQ(s.Y, count.Y) << k.Kind;
    }
}

} // namespace
