// The control form as the workbook drives it: cells selected, appended, recognised and summarised, and the project
// texts, on the takeoff adapter's own engine.
#include "control/cell_texts.h"
#include "control/control_form.h"
#include "core/cell_info.h"
#include "core/cell_list.h"
#include "core/drawing_list.h"
#include "core/drawing_numbers.h"
#include "core/stored_text.h"
#include "core/text_fields.h"
#include "platform/common/numbers.h"
#include "takeoff/digitizer_adapter.h"
#include "ui/draw_list_os.h"
#include "ui/settings_saver.h"

#include "platform/common/exception.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

// The form with its messages recorded instead of shown.
class RecordingForm : public TTallyvane_IF_Adv
{
public:
    QStringList Messages;

protected:
    int ShowMessage(const QString &Caption, const QString &Message, TMsgDlgType, TMsgDlgButtons, int) override
    {
        Messages << Caption + QLatin1Char('|') + Message;
        return 1;
    }
};

struct StoredCell
{
    QString Key;
    int Drawing = 0;
    TTabletAction Kind = taArea;
    int Style = 1;
    double Factor = 96;
    int Units = 1;
};

// A stored takeoff text as the control writes it: the marker, the level-1 line, the cell line and one point.
QString storedText(const StoredCell &S)
{
    TNXWCellInfoOS c(S.Units);
    c.CellRef = S.Key;
    c.DrawingIndex = S.Drawing;
    c.TabletAction = S.Kind;
    c.Style = S.Style;
    c.Units = S.Units;
    c.Scale = QStringLiteral("1/8\" = 1'");
    c.Factor = S.Factor;
    return QStringLiteral("//Drawing Data//\r\n1,Sheet1=") + QString::number(S.Units) + QStringLiteral(",1/8\" = 1',") +
           FloatToStr(S.Factor) + QStringLiteral(",4,OS\r\n2,") + c.MakeCellInfoString() + QStringLiteral("\r\n");
}

class ControlFormTest : public testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<RecordingForm>();
        drawings = form->IF_Takeoff()->DrawingList();
        ASSERT_NE(drawings, nullptr);
    }

    // Adds drawings by file name; the last one added is current.
    void addDrawings(std::initializer_list<const char *> Files)
    {
        for (const char *f : Files)
            drawings->AddDrawing(QString::fromLatin1(f), 1, 4, 1);
    }

    int cellsOn(int Drawing) const { return drawings->getCellCount(Drawing); }

    std::unique_ptr<RecordingForm> form;
    TNXWDrawingListOS *drawings = nullptr;
};

TEST_F(ControlFormTest, SrcFindsACellOnTheCurrentDrawing)
{
    addDrawings({"/plans/a.tif"});
    form->Append(QStringLiteral("Sheet1!$B$7"), storedText({QStringLiteral("B7"), 0, taContLine, 6}));
    ASSERT_EQ(cellsOn(0), 1);
    form->SetSRC(QStringLiteral("'My Sheet'!$B$7"));
    EXPECT_EQ(form->SRC(), QStringLiteral("B7"));
    EXPECT_EQ(form->CurrentCell().TabletAction, taContLine);
    EXPECT_EQ(form->CellStyle(), 6);
    EXPECT_EQ(form->CellType(), QStringLiteral("Cont. Ln."));
    EXPECT_FALSE(form->NewCell());
    EXPECT_TRUE(form->Messages.isEmpty());
}

TEST_F(ControlFormTest, SrcFindsACellOnAnotherDrawing)
{
    addDrawings({"/plans/a.tif", "/plans/b.tif"});
    form->Append(QStringLiteral("Sheet1!C3"), storedText({QStringLiteral("C3"), 0, taCount, 9}));
    drawings->SetDrawingNo(1);
    ASSERT_EQ(cellsOn(0), 1);
    // The engine shows drawing 1; the cell lives on drawing 0 and must not pass for a new cell.
    form->SetSRC(QStringLiteral("Sheet1!C3"));
    EXPECT_EQ(form->CurrentCell().DrawingIndex, 0);
    EXPECT_EQ(form->CurrentCell().TabletAction, taCount);
    EXPECT_EQ(form->CellStyle(), 9);
    EXPECT_FALSE(form->NewCell());
    EXPECT_EQ(drawings->DrawingNo(), 0);
}

TEST_F(ControlFormTest, SrcOfANewKeyOrNoCellDescribesANewCellOnTheCurrentDrawing)
{
    addDrawings({"/plans/a.tif", "/plans/b.tif"});
    drawings->SetScale(QStringLiteral("1/4\" = 1'"));
    for (const QString &ref : {QStringLiteral("Sheet1!Z99"), QStringLiteral("**")}) {
        form->SetSRC(ref);
        EXPECT_EQ(form->SRC(), ref.section(QLatin1Char('!'), -1));
        EXPECT_EQ(form->CurrentCell().DrawingIndex, 1);
        EXPECT_EQ(form->CurrentCell().TabletAction, taNone);
        EXPECT_TRUE(form->NewCell());
    }
}

TEST_F(ControlFormTest, SrcKeysOfWorkbookReferences)
{
    addDrawings({"/plans/a.tif"});
    const struct
    {
        const char *Reference, *Key;
    } cases[] = {
        {"'My Sheet'!$C$5", "C5"},
        {"Sheet1!$ABC$1048576", "ABC1048576"},
        {"'Wall!Sheet'!$D$9", "D9"},
        {"$E$12", "E12"},
        {"**", "**"},
        {"", ""},
        {"Takeoff!B7", "B7"},
    };
    for (const auto &c : cases) {
        form->SetSRC(QString::fromLatin1(c.Reference));
        EXPECT_EQ(form->SRC(), QString::fromLatin1(c.Key)) << c.Reference;
        EXPECT_TRUE(form->NewCell());
    }
    EXPECT_TRUE(form->Messages.isEmpty());
}

TEST_F(ControlFormTest, BadCellTextsChangeNoOtherCell)
{
    addDrawings({"/plans/a.tif"});
    form->Append(QStringLiteral("A1"), storedText({QStringLiteral("A1"), 0, taArea, 3}));
    form->Append(QStringLiteral("A2"), storedText({QStringLiteral("A2"), 0, taCount, 4}));
    const QString bad[] = {
        QStringLiteral("//Drawing Data//"),
        QStringLiteral("//Drawing Data//\r\n3,1,2\r\n2,A1=1\r\n"),
        QStringLiteral("//Drawing Data//\r\n1,S=1,s,96,4,OS\r\n2,A1\r\n3,x,y\r\n"),
        QStringLiteral("//Drawing Data//\r\n1,S=1,s,96,4,OS\r2,A1=a,b,c\n3,1,1,1"),
    };
    for (const QString &text : bad)
        form->Append(QStringLiteral("A1"), text);
    EXPECT_TRUE(form->Messages.isEmpty()) << form->Messages.join(QLatin1Char('\n')).toStdString();
    form->SetSRC(QStringLiteral("A2"));
    EXPECT_EQ(form->CellStyle(), 4);
    EXPECT_EQ(form->CurrentCell().TabletAction, taCount);
}

TEST_F(ControlFormTest, SrcOfTheCurrentCellChangesNothing)
{
    addDrawings({"/plans/a.tif"});
    form->Append(QStringLiteral("A1"), storedText({QStringLiteral("A1"), 0, taArea, 3}));
    form->SetSRC(QStringLiteral("A1"));
    // Selecting the same cell again keeps the record.
    form->CurrentCell().Style = 5;
    form->SetSRC(QStringLiteral("Other!$A$1"));
    EXPECT_EQ(form->CellStyle(), 5);
    EXPECT_EQ(form->CurrentCell().TabletAction, taArea);
    // A text handed in for the current cell is what the form works on from then on: a host that hands each row's
    // text before working on it must never have the old one measured or written back.
    form->Append(QStringLiteral("A1"), storedText({QStringLiteral("A1"), 0, taCount, 7}));
    form->SetSRC(QStringLiteral("Other!$A$1"));
    EXPECT_EQ(form->CellStyle(), 7);
    EXPECT_EQ(form->CurrentCell().TabletAction, taCount);
}

// A host hands other rows' texts over while a row stays selected (after a sort, every moved row's text): selected
// again, the row is still the one the control reads back and works on, never the last row handed over.
TEST_F(ControlFormTest, TextsHandedOverForOtherRowsLeaveTheSelectedRowCurrent)
{
    const struct
    {
        const char *Name;
        bool Stored;      // the selected row has a takeoff (else it is the empty row, on drawing 0)
        int OtherDrawing; // where the row handed over keeps its takeoff
    } cases[] = {
        {"stored row, other row on its drawing", true, 0},
        {"stored row, other row on another drawing", true, 1},
        {"empty row, other row on its drawing", false, 0},
        {"empty row, other row on another drawing", false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        addDrawings({"/plans/a.tif", "/plans/b.tif"});
        form->Append(QStringLiteral("B2"), storedText({QStringLiteral("B2"), c.OtherDrawing, taCount, 4}));
        if (c.Stored)
            form->Append(QStringLiteral("A1"), storedText({QStringLiteral("A1"), 0, taArea, 3}));
        else
            drawings->SetDrawingNo(0);
        form->SetSRC(QStringLiteral("A1"));
        const QString before = form->DrawingData();
        // The other row's text comes again, then another row's text onto it, as a sort hands them.
        form->Append(QStringLiteral("B2"), storedText({QStringLiteral("B2"), c.OtherDrawing, taCount, 4}));
        form->Append(QStringLiteral("B2"), storedText({QStringLiteral("B2"), c.OtherDrawing, taContLine, 6}));
        EXPECT_EQ(form->DrawingData().toStdString(), before.toStdString());
        form->SetSRC(QStringLiteral("A1"));
        EXPECT_EQ(form->DrawingData().toStdString(), before.toStdString());
        EXPECT_EQ(drawings->DrawingNo(), 0);
        EXPECT_EQ(form->CurrentCell().TabletAction, c.Stored ? taArea : taNone);
        if (c.Stored) {
            EXPECT_EQ(form->CellStyle(), 3);
        }
        // The row handed over is what it was given.
        form->SetSRC(QStringLiteral("B2"));
        EXPECT_EQ(form->CellStyle(), 6);
        EXPECT_TRUE(form->DrawingData().contains(QStringLiteral("\r\n2,B2="))) << form->DrawingData().toStdString();
        EXPECT_TRUE(form->Messages.isEmpty()) << form->Messages.join(QLatin1Char('\n')).toStdString();
    }
}

// A record put for another drawing makes that drawing the engine's; the measured row selected again reads back its
// own text all the same.
TEST_F(ControlFormTest, AMeasuredRowSelectedAgainReadsBackItsOwnTextAfterAnotherDrawingsRecordIsPut)
{
    addDrawings({"/plans/a.tif", "/plans/b.tif"});
    form->Append(QStringLiteral("B2"), storedText({QStringLiteral("B2"), 1, taCount, 4}));
    form->Append(QStringLiteral("A1"), storedText({QStringLiteral("A1"), 0, taArea, 3}));
    form->SetSRC(QStringLiteral("A1"));
    const QString before = form->DrawingData();
    form->SetDrawingInfo(1, form->DrawingInfo(1));
    form->SetSRC(QStringLiteral("A1"));
    EXPECT_EQ(form->DrawingData().toStdString(), before.toStdString());
    EXPECT_EQ(drawings->DrawingNo(), 0);
    EXPECT_EQ(form->CellStyle(), 3);
}

// Outside a reload a text replaces whatever its reference held on any drawing: a row the workbook moved onto
// another drawing's takeoff leaves no copy behind, and an emptied row leaves nothing anywhere.
TEST_F(ControlFormTest, AppendedTextsReplaceTheReferenceOnEveryDrawing)
{
    addDrawings({"/plans/a.tif", "/plans/b.tif"});
    TNXWDrawingListOS *drawings = form->IF_Takeoff()->DrawingList();
    form->Append(QStringLiteral("A1"), storedText({QStringLiteral("A1"), 0, taArea, 3}));
    form->Append(QStringLiteral("A1"), storedText({QStringLiteral("A1"), 1, taCount, 4}));
    EXPECT_EQ(drawings->getCellCount(0), 0);
    EXPECT_EQ(drawings->getCellCount(1), 1);
    form->SetSRC(QStringLiteral("A1"));
    EXPECT_EQ(form->CurrentCell().DrawingIndex, 1);
    EXPECT_EQ(form->CurrentCell().TabletAction, taCount);
    form->Append(QStringLiteral("A1"), QString());
    EXPECT_EQ(drawings->getCellCount(0), 0);
    EXPECT_EQ(drawings->getCellCount(1), 0);
}

// A drawing index past the project's drawings is refused with a reason, and the cell stays where it was.
TEST_F(ControlFormTest, AVisibleDrawingIndexPastTheDrawingsIsRefused)
{
    addDrawings({"/plans/a.tif", "/plans/b.tif"});
    form->SetSRC(QStringLiteral("A9"));
    form->SetVisibleDrawingIndex(1);
    for (int bad : {2, -1, 7}) {
        SCOPED_TRACE(bad);
        try {
            form->SetVisibleDrawingIndex(bad);
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("There is no drawing"))) << e.Message().toStdString();
        }
        EXPECT_EQ(form->CurrentCell().DrawingIndex, 1);
        EXPECT_EQ(form->VisibleDrawingIndex(), 1);
    }
}

// Without drawings the refusal says so, instead of naming a range that runs backwards.
TEST_F(ControlFormTest, AVisibleDrawingIndexWithoutDrawingsSaysThereAreNone)
{
    form->SetSRC(QStringLiteral("A9"));
    try {
        form->SetVisibleDrawingIndex(0);
        ADD_FAILURE() << "accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("There is no drawing 0: the project shows no drawings."));
    }
}

TEST_F(ControlFormTest, AppendAddsReplacesAndDeletes)
{
    addDrawings({"/plans/a.tif"});
    const QString a = storedText({QStringLiteral("A1"), 0, taArea, 3});
    const QString b = storedText({QStringLiteral("A1"), 0, taCount, 4});
    // Outside the reload bracket a cell of the same key is replaced.
    form->Append(QStringLiteral("A1"), a);
    form->Append(QStringLiteral("A1"), b);
    EXPECT_EQ(cellsOn(0), 1);
    form->SetSRC(QStringLiteral("A1"));
    EXPECT_EQ(form->CellStyle(), 4);
    // A text of another product changes nothing; a text without the marker deletes the cell.
    form->Append(QStringLiteral("A1"), QStringLiteral("//Drawing Data//\r\n1,S=1,s,96,4,XL\r\n2,A1=1\r\n"));
    EXPECT_EQ(cellsOn(0), 1);
    form->Append(QStringLiteral("A1"), QStringLiteral("Walls"));
    EXPECT_EQ(cellsOn(0), 0);
    form->Append(QStringLiteral("A1"), a);
    form->Append(QStringLiteral("$A$1"), QString());
    EXPECT_EQ(cellsOn(0), 0);

    // Inside the bracket every appended cell is added.
    form->ClearCells();
    EXPECT_EQ(form->SRC(), QStringLiteral("**"));
    EXPECT_TRUE(form->IF_Takeoff()->DrawList()->ListCleared);
    form->Append(QStringLiteral("A1"), a);
    form->Append(QStringLiteral("A2"), storedText({QStringLiteral("A2"), 0, taArea, 3}));
    form->Append(QStringLiteral("A1"), b);
    EXPECT_EQ(cellsOn(0), 3);
    form->CellsLoaded();
    EXPECT_FALSE(form->IF_Takeoff()->DrawList()->ListCleared);
    form->Append(QStringLiteral("A2"), b);
    EXPECT_EQ(cellsOn(0), 3);
    EXPECT_TRUE(form->Messages.isEmpty()) << form->Messages.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ControlFormTest, ClearCellsEmptiesEveryDrawing)
{
    addDrawings({"/plans/a.tif", "/plans/b.tif"});
    form->Append(QStringLiteral("A1"), storedText({QStringLiteral("A1"), 0}));
    form->Append(QStringLiteral("A2"), storedText({QStringLiteral("A2"), 1}));
    ASSERT_EQ(cellsOn(0) + cellsOn(1), 2);
    form->ClearCells();
    EXPECT_EQ(cellsOn(0) + cellsOn(1), 0);
    form->CellsLoaded();
}

TEST_F(ControlFormTest, IsTallyvaneCellWritesOutputsOnlyWhenTrue)
{
    addDrawings({"/plans/a.tif", "/plans/b.dxf"});
    drawings->SetDrawingNo(0);
    int drawingNo = 42;
    QString scale = QStringLiteral("s"), factor = QStringLiteral("f"), type = QStringLiteral("t");
    bool newCell = false;
    EXPECT_FALSE(form->IsTallyvaneCell(QStringLiteral("//Drawing Data//"), drawingNo, scale, factor, type, newCell));
    EXPECT_EQ(drawingNo, 42);
    EXPECT_EQ(scale, QStringLiteral("s"));
    EXPECT_EQ(factor, QStringLiteral("f"));
    EXPECT_EQ(type, QStringLiteral("t"));
    EXPECT_FALSE(newCell);

    EXPECT_TRUE(form->IsTallyvaneCell(QString(), drawingNo, scale, factor, type, newCell));
    EXPECT_EQ(drawingNo, 0);
    EXPECT_EQ(type, QStringLiteral("None"));
    EXPECT_TRUE(newCell);

    // A stored cell of the CAD drawing: its factor shown per foot of drawing unit, whatever drawing is current.
    EXPECT_TRUE(form->IsTallyvaneCell(storedText({QStringLiteral("D4"), 1, taSecLine, 2, 2400}), drawingNo, scale,
                                      factor, type, newCell));
    EXPECT_EQ(drawingNo, 1);
    EXPECT_EQ(type, QStringLiteral("Sec. Ln."));
    EXPECT_EQ(scale, QStringLiteral("1/8\" = 1'"));
    EXPECT_EQ(factor, QStringLiteral("2") + QLocale::system().decimalPoint() + QStringLiteral("0000"));
    EXPECT_FALSE(newCell);
}

TEST_F(ControlFormTest, IsTallyvaneCellCountsOnlyDrawingsNotHidden)
{
    addDrawings({"/plans/a.tif", "/plans/b.tif", "/plans/c.tif"});
    drawings->SetDrawingNo(0);
    drawings->SetHide(true);
    int drawingNo = -5;
    QString scale, factor, type;
    bool newCell = true;
    ASSERT_TRUE(form->IsTallyvaneCell(storedText({QStringLiteral("F1"), 2, taArea}), drawingNo, scale, factor, type,
                                      newCell));
    EXPECT_EQ(drawingNo, 1);
    EXPECT_EQ(type, QStringLiteral("Area"));
    EXPECT_FALSE(newCell);
}

// Recognition keeps what it read of the drawing records between cells: a drawing hidden, shown again or given
// another file afterwards shows in the next answer.
TEST_F(ControlFormTest, IsTallyvaneCellFollowsTheDrawingsAsTheyChange)
{
    addDrawings({"/plans/a.tif", "/plans/b.tif", "/plans/c.tif"});
    const QString text = storedText({QStringLiteral("F1"), 2, taArea, 1, 2400});
    const QString dot = QLocale::system().decimalPoint();
    const auto recognise = [&] {
        int drawingNo = -5;
        QString scale, factor, type;
        bool newCell = true;
        EXPECT_TRUE(form->IsTallyvaneCell(text, drawingNo, scale, factor, type, newCell));
        return std::make_pair(drawingNo, factor);
    };
    EXPECT_EQ(recognise(), std::make_pair(2, QStringLiteral("2400") + dot + QStringLiteral("0000")));
    drawings->SetDrawingNo(0);
    drawings->SetHide(true);
    EXPECT_EQ(recognise().first, 1);
    drawings->SetHide(false);
    EXPECT_EQ(recognise().first, 2);
    // The cell's drawing becomes a CAD file: its factor is shown per foot of drawing unit.
    QString name, values;
    int page = 0, path = -1;
    drawings->GetDrawingKey(2, name, values, page, path);
    drawings->ReplaceDrawingKey(2, QStringLiteral("c.dxf"), values, page, path);
    ASSERT_EQ(drawings->getDrawingFileName(2), QStringLiteral("c.dxf"));
    EXPECT_EQ(recognise(), std::make_pair(2, QStringLiteral("2") + dot + QStringLiteral("0000")));
}

namespace {

// What IsTallyvaneCell answers, its outputs given values it must leave alone when it answers false.
struct Recognition
{
    bool Is = false;
    int DrawingNo = -7;
    QString Scale = QStringLiteral("s"), Factor = QStringLiteral("f"), Type = QStringLiteral("t");
    bool NewCell = false;
    bool operator==(const Recognition &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Recognition &r)
{
    return os << r.Is << " drawing " << r.DrawingNo << " scale [" << r.Scale.toStdString() << "] factor ["
              << r.Factor.toStdString() << "] type " << r.Type.toStdString() << " new " << r.NewCell;
}

Recognition recognised(TTallyvane_IF_Adv &Form, const QString &Text)
{
    Recognition r;
    r.Is = Form.IsTallyvaneCell(Text, r.DrawingNo, r.Scale, r.Factor, r.Type, r.NewCell);
    return r;
}

// The answer for a marked text read the long way: the whole cell record parsed from its cell line, its drawing
// looked up by number, and the summary of that record.
Recognition readingTheWholeRecord(const QString &Text, const TNXWDrawingListOS &Drawings, int ProjectUnits)
{
    Recognition r;
    const TCellTextKind kind = RecogniseCellText(Text);
    if (!kind.Recognised)
        return r;
    TNXWCellInfoOS stored(ProjectUnits);
    stored.ExtractFromString(4, kind.CellLine);
    stored.DrawingIndex = PositionOfDrawingNumber(Drawings, stored.DrawingIndex);
    const int i = stored.DrawingIndex;
    const TqzFileType fileType =
        i >= 0 && i < Drawings.Count() ? GetFileType(Drawings.getDrawingFileName(i)) : qzft_Unknown;
    const QString point = QLocale::system().decimalPoint();
    const TCellSummary s = SummariseCell(stored, fileType, point.isEmpty() ? QLatin1Char('.') : point.at(0));
    return {true, Drawings.AbsoluteToVisible(i), s.CellScale, s.FactorString, CellTypeText(stored.TabletAction),
            false};
}

} // namespace

// Recognition reads only the fields of the cell line that its summary shows; it answers what reading the whole
// record answers for texts of every shape: the cell line cut short anywhere, a field missing, doubled, empty, not a
// number or out of range, fields beyond the last, no "=", the lines after the marker's broken by CR, LF or both
// with blank lines between; the level-1 line cut short or of another source, and the whole text cut anywhere
// behind the marker.
TEST_F(ControlFormTest, IsTallyvaneCellAnswersAsReadingTheWholeCellRecord)
{
    addDrawings({"/plans/a.tif", "/plans/b.dxf", "/plans/c.pdf", "/plans/d.dwg"});
    drawings->SetDrawingNo(1);
    drawings->SetHide(true);
    TNXWCellInfoOS c(2);
    c.CellRef = QStringLiteral("Takeoff!$D$4");
    c.DrawingIndex = 3;
    c.TabletAction = taSecLine;
    c.Units = 2;
    c.Scale = QStringLiteral("1/8\" = 1'");
    c.Factor = 2400.5;
    c.DualScale = true;
    c.ScaleY = QStringLiteral("1:50");
    c.FactorY = 37.25;
    c.ScaleSkew = 0.5;
    const QString line = c.MakeCellInfoString();
    const QString eq = line.left(line.indexOf(QLatin1Char('=')) + 1);
    const QStringList fields = line.mid(eq.size()).split(QLatin1Char(','));
    ASSERT_GE(fields.size(), 42);

    QStringList lines; // cell lines, without their level "2,"
    for (qsizetype n = 0; n <= line.size(); ++n)
        lines << line.left(n);
    const QString odd[] = {QString(), QStringLiteral("x"), QStringLiteral(" 1"), QStringLiteral("1 "),
                           QStringLiteral("-1"), QStringLiteral("2147483648"), QStringLiteral("1e3"),
                           QStringLiteral("0x1F"), QStringLiteral("+2"), QStringLiteral("1.5"),
                           QStringLiteral("nan"), QStringLiteral("1,1"), QStringLiteral("="),
                           QStringLiteral("\u0661"), QStringLiteral("1/4\" = 1'")};
    for (qsizetype k = 0; k <= fields.size() + 1; ++k) {
        for (const QString &value : odd) {
            QStringList f = fields;
            while (f.size() <= k)
                f << QString();
            f[k] = value;
            lines << eq + f.join(QLatin1Char(','));
        }
        if (k < fields.size()) {
            QStringList fewer = fields, more = fields;
            fewer.removeAt(k);
            more.insert(k, fields.at(k));
            lines << eq + fewer.join(QLatin1Char(',')) << eq + more.join(QLatin1Char(','));
        }
    }
    // Dual scale without a vertical scale or factor, and a line that ends before the scale.
    lines << eq + fields.mid(0, 40).join(QLatin1Char(',')) << eq + fields.mid(0, 10).join(QLatin1Char(','));
    lines << line.mid(eq.size()) << QStringLiteral("=") << eq + eq + line.mid(eq.size())
          << line + QStringLiteral(",1,2,3") << line.toLower() << QStringLiteral("   ");

    const QString marker = DrawingDataHeader() + QStringLiteral("\r\n");
    const QString header = QStringLiteral("1,Sheet1=2,1/8\" = 1',96,4,OS");
    const QString breaks[] = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"),
                              QStringLiteral("\r\n \r\n\r\n")};
    const auto text = [&](const QString &Header, const QString &Break, const QString &CellLine) {
        return marker + Header + Break + QStringLiteral("2,") + CellLine + Break + QStringLiteral("3,1,1,1") + Break;
    };
    int stored = 0;
    for (const QString &cellLine : lines) {
        for (const QString &br : breaks) {
            const QString t = text(header, br, cellLine);
            SCOPED_TRACE(t.toStdString());
            const Recognition r = recognised(*form, t);
            ASSERT_EQ(r, readingTheWholeRecord(t, *drawings, 2));
            stored += r.Is;
        }
    }
    // Every one is a stored takeoff of ours (the source "OS" says so), whatever its cell line.
    EXPECT_EQ(stored, int(lines.size() * std::size(breaks)));

    // A level-1 line cut short loses its source: the text is ours only by the commas of its cell line, which the
    // short cell line has too few of. And a whole text cut short, down to the bare marker.
    QStringList texts;
    const QString shortLine = eq + fields.mid(0, 20).join(QLatin1Char(','));
    for (qsizetype n = 0; n <= header.size(); ++n)
        texts << text(header.left(n), breaks[0], line) << text(header.left(n), breaks[0], shortLine);
    texts << text(QStringLiteral("1,Sheet1=2,s,96,4,XL"), breaks[0], line);
    const QString whole = text(header, breaks[3], line);
    for (qsizetype n = DrawingDataHeader().size(); n <= whole.size(); ++n)
        texts << whole.left(n);
    int ours = 0;
    for (const QString &t : texts) {
        SCOPED_TRACE(t.toStdString());
        const Recognition r = recognised(*form, t);
        ASSERT_EQ(r, readingTheWholeRecord(t, *drawings, 2));
        ours += r.Is;
    }
    EXPECT_GT(ours, 0);
    EXPECT_LT(ours, int(texts.size()));
}

TEST_F(ControlFormTest, FactorStringUsesTheCellsOwnDrawing)
{
    addDrawings({"/plans/a.tif", "/plans/b.dwg"});
    form->Append(QStringLiteral("E5"), storedText({QStringLiteral("E5"), 1, taArea, 1, 1200}));
    form->Append(QStringLiteral("E6"), storedText({QStringLiteral("E6"), 0, taArea, 1, 1200}));
    const QString dot = QLocale::system().decimalPoint();
    form->SetSRC(QStringLiteral("E5"));
    drawings->SetDrawingNo(0);
    EXPECT_EQ(form->FactorString(), QStringLiteral("1") + dot + QStringLiteral("0000"));
    form->SetSRC(QStringLiteral("E6"));
    drawings->SetDrawingNo(1);
    EXPECT_EQ(form->FactorString(), QStringLiteral("1200") + dot + QStringLiteral("0000"));
}

TEST_F(ControlFormTest, DrawingDataIsTheMarkerAndTheEnginesText)
{
    addDrawings({"/plans/a.tif"});
    form->Append(QStringLiteral("A1"), storedText({QStringLiteral("A1"), 0, taArea, 3}));
    form->SetSRC(QStringLiteral("A1"));
    const QString back = form->DrawingData();
    EXPECT_TRUE(back.startsWith(QStringLiteral("//Drawing Data//\r\n1,"))) << back.toStdString();
    EXPECT_TRUE(back.contains(QStringLiteral(",4,OS\r\n2,A1=")));
    EXPECT_TRUE(form->IsTallyvaneCellInt(back));
    // Loading empties the engine first, drawings included: the cell names a drawing no longer there.
    form->SetDrawingData(back);
    EXPECT_EQ(form->IF_Takeoff()->DrawingCount(), 0);
    EXPECT_EQ(form->DrawingData(), QStringLiteral("//Drawing Data//\r\n"));
}

TEST_F(ControlFormTest, ProjectHeaderOfTheFormReadsBackToTheSameText)
{
    addDrawings({"/plans/a.tif", "/plans/b.tif"});
    form->SetDefaultHeader(QStringLiteral("//Drawing Data//\r\nSource=OS\r\nJob=Hall\r\nLocation=Main\r\n"
                                          "Version=2\r\nCreated With Version=9.0.1.14\r\nCADWhiteBackground=0\r\n"
                                          "PrintCaption1=Level 1\r\nShowPrintTitleDialog=1\r\n"));
    EXPECT_EQ(form->IF_Takeoff()->Job(), QStringLiteral("Hall"));
    EXPECT_EQ(form->IF_Takeoff()->CreationVersion(), 0x0900010E);
    EXPECT_TRUE(form->UpdateRequired());
    EXPECT_FALSE(form->ProjectFields().ProjectCADBonW);
    const QString written = form->DefaultHeader();
    EXPECT_TRUE(written.contains(QStringLiteral("\r\nVersion=3\r\n")));
    EXPECT_TRUE(written.contains(QStringLiteral("\r\nUpdated With Version=") + form->ControlVersion()));
    EXPECT_FALSE(form->ControlVersion().isEmpty());
    form->SetDefaultHeader(written);
    EXPECT_FALSE(form->UpdateRequired());
    EXPECT_EQ(form->DefaultHeader(), written);
}

TEST_F(ControlFormTest, ProjectDataWithCountsBeyondItsLinesChangesNothing)
{
    addDrawings({"/plans/a.tif"});
    form->SetDefaultData(QStringLiteral("before\r\n"));
    const QString bad = QStringLiteral("x\r\n//Drawing Data//\r\nJob=New\r\nVersion=3\r\nDrawingCount=999999999\r\n"
                                       "//Drawing Data Part 2//\r\nrecord\r\n");
    EXPECT_THROW(form->SetDefaultData(bad), EListIndexError);
    EXPECT_EQ(form->IF_Takeoff()->DrawingCount(), 1);
    EXPECT_EQ(form->DefaultData(), QStringLiteral("before\r\n"));
    EXPECT_NE(form->IF_Takeoff()->Job(), QStringLiteral("New"));
}

// DefaultData given as UTF-8 bytes: a text without project data is kept as those bytes and reads as the text they
// spell; one with project data is read as SetDefaultData reads it; a text set after either replaces the bytes.
TEST_F(ControlFormTest, ProjectDataGivenAsUtf8)
{
    addDrawings({"/plans/a.tif"});
    const QString plain = QStringLiteral("Plan \u00e9tage \"Nord\" \U0001F4D0 1/4\" = 1'-0\"\r\n//Drawing Data/\r\n");
    QString project = QStringLiteral("Sheet \u00e9\r\n//Drawing Data//\r\nJob=J\u00e9\r\nVersion=3\r\nPathCount=");
    project += QString::number(drawings->PathCount()) + QStringLiteral("\r\nDrawingCount=1\r\n//Drawing Data Part 2//\r\n");
    project += drawings->PathData() + drawings->Strings(0) + QStringLiteral("\r\n");
    const struct
    {
        const char *name;
        QString given;
        bool asBytes;
        QString shown;
        bool keptAsBytes;
    } cases[] = {
        {"a text without project data", plain, true, plain, true},
        {"an empty one", QString(), true, QString(), true},
        {"project data", project, true, QStringLiteral("Sheet \u00e9\r\n"), false},
        {"a text set after bytes", QStringLiteral("set\r\n"), false, QStringLiteral("set\r\n"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingForm other;
        other.SetDefaultDataUtf8(plain.toStdString());
        if (c.asBytes)
            other.SetDefaultDataUtf8(c.given.toStdString());
        else
            other.SetDefaultData(c.given);
        EXPECT_EQ(other.DefaultData(), c.shown);
        const std::string *bytes = other.DefaultDataUtf8();
        ASSERT_EQ(bytes != nullptr, c.keptAsBytes);
        if (bytes) {
            EXPECT_EQ(*bytes, c.given.toStdString());
        }
        // Read as a text again, the same; the project data went where SetDefaultData puts it.
        EXPECT_EQ(other.DefaultData(), c.shown);
        if (c.given == project) {
            EXPECT_EQ(other.IF_Takeoff()->Job(), QStringLiteral("J\u00e9"));
            EXPECT_EQ(other.IF_Takeoff()->DrawingCount(), 1);
        }
    }
}

TEST_F(ControlFormTest, ProjectDataBringsFoldersAndDrawingsBack)
{
    addDrawings({"/plans/a.tif", "/plans/b.tif", "/other/c.pdf"});
    QString text = QStringLiteral("Sheet text\r\n//Drawing Data//\r\nJob=J\r\nVersion=3\r\nLastDrawing=2\r\n");
    text += QStringLiteral("PathCount=") + QString::number(drawings->PathCount()) + QStringLiteral("\r\n");
    text += QStringLiteral("DrawingCount=3\r\n//Drawing Data Part 2//\r\n") + drawings->PathData();
    for (int i = 0; i < 3; ++i)
        text += drawings->Strings(i) + QStringLiteral("\r\n");

    RecordingForm other;
    other.SetDefaultData(text);
    EXPECT_EQ(other.DefaultData(), QStringLiteral("Sheet text\r\n"));
    EXPECT_EQ(other.IF_Takeoff()->Job(), QStringLiteral("J"));
    ASSERT_EQ(other.IF_Takeoff()->DrawingCount(), 3);
    EXPECT_EQ(other.IF_Takeoff()->DrawingList()->getDrawingFileName(2), QStringLiteral("c.pdf"));
}

TEST_F(ControlFormTest, ClearResetsTheProjectAndTheEngine)
{
    addDrawings({"/plans/a.tif"});
    form->SetDefaultHeader(QStringLiteral("//Drawing Data//\r\nJob=J\r\nVersion=1\r\nLastDrawing=0\r\n"));
    form->Append(QStringLiteral("A1"), storedText({QStringLiteral("A1"), 0}));
    form->Clear(false);
    EXPECT_FALSE(form->UpdateRequired());
    EXPECT_EQ(form->ProjectFields().LastDrawing, -1);
    EXPECT_TRUE(form->ProjectFields().ShowPrintTitleDialog);
    EXPECT_TRUE(form->IF_Takeoff()->Job().isEmpty());
    EXPECT_TRUE(form->ProjectFields().CreationVersion.isEmpty());
}

TEST_F(ControlFormTest, NewProjectTakesTheProgramDefaultsAndEmptiesTheEngine)
{
    addDrawings({"/plans/a.tif", "/plans/b.tif"});
    form->Append(QStringLiteral("A1"), storedText({QStringLiteral("A1"), 1}));
    TNXWAdvDigitizer_InterfaceOSM *a = form->IF_Takeoff();
    a->SetDefaultUnits(2);
    a->SetDefaultLengthRounding(4);
    a->SetReportTitle2(QStringLiteral("Second"));
    a->SetDefaultCADBonW(false);
    form->SetDefaultHeader(QStringLiteral("//Drawing Data//\r\nJob=J\r\nProjectUnits=3\r\nPrintCaption2=x\r\n"));
    ASSERT_EQ(form->ProjectFields().ProjectUnits, 3);
    // The program defaults are the settings, which a new project reads again.
    form->NXWSaver1().Save();
    form->NewProject();
    EXPECT_EQ(form->ProjectFields().ProjectUnits, 2);
    EXPECT_EQ(form->ProjectFields().ProjectLengthRounding, 4);
    EXPECT_EQ(form->ProjectFields().PrintCaption2, QStringLiteral("Second"));
    EXPECT_FALSE(form->ProjectFields().ProjectCADBonW);
    EXPECT_EQ(a->DrawingCount(), 0);
    EXPECT_TRUE(a->Job().isEmpty());
    EXPECT_TRUE(form->NewCell());
}

TEST_F(ControlFormTest, ApplyDefaultsMakesTheLastDrawingCurrent)
{
    // The header starts a project: the engine's drawings come after it.
    form->SetDefaultHeader(QStringLiteral("//Drawing Data//\r\nVersion=3\r\nLastDrawing=1\r\n"));
    addDrawings({"/plans/a.tif", "/plans/b.tif", "/plans/c.tif"});
    form->ApplyDefaults();
    EXPECT_EQ(form->IF_Takeoff()->DrawingIndex(), 1);
}

TEST_F(ControlFormTest, SummariesOfADualScaledCell)
{
    TNXWCellInfoOS &c = form->CurrentCell();
    c.Scale = QStringLiteral("1/8\" = 1'");
    c.ScaleY = QStringLiteral("1/4\" = 1'");
    c.DualScale = true;
    EXPECT_EQ(form->CellScale(), QStringLiteral("1/8\" = 1'-1/4\" = 1'"));
    c.TabletAction = taDisplay;
    EXPECT_TRUE(form->NewCell());
    c.TabletAction = taArea;
    EXPECT_FALSE(form->NewCell());
    form->ResetTabletAction();
    EXPECT_TRUE(form->NewCell());
}

} // namespace

// The reload bracket and a new reference make cells that hold no takeoff yet; the drawing's units must survive them,
// or the next takeoff on the drawing asks for a scale it has.
TEST_F(ControlFormTest, CellsWithoutATakeoffLeaveTheDrawingsUnits)
{
    addDrawings({"/plans/a.tif"});
    const auto units = [&] { return drawings->getDrawingUnits(0); };
    ASSERT_EQ(units(), 1);
    form->ClearCells();
    EXPECT_EQ(units(), 1);
    form->Append(QStringLiteral("A1"), storedText({QStringLiteral("A1"), 0}));
    form->CellsLoaded();
    EXPECT_EQ(units(), 1);
    form->SetSRC(QStringLiteral("C8"));
    EXPECT_EQ(units(), 1);
    EXPECT_EQ(form->Units(), 1);
    EXPECT_TRUE(form->NewCell());
}
