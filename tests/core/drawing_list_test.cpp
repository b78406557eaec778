/*
 * Tests the drawing list, which keeps one line per drawing: a key of file, page and folder index,
 * then '=' and comma-separated value fields numbered from 1, with field 1 holding the drawing's
 * number. The current drawing's line is parsed into getters, and most setters write that line back
 * at once. Scale, units and style answer from the current cell when one is selected. Descriptors
 * are built by editing single fields of busyDescriptor and read back with valuesOf. The checks
 * cover defaults for missing or garbled fields, drawing numbers that survive moves and deletes,
 * visible-to-absolute index mapping, and a current drawing and search paths that follow moved
 * lines.
 */
#include "core/drawing_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

// Lets gtest print QString values as quoted text when an expectation fails.
static void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A descriptor with every field away from its default (folder index 0).
QString busyDescriptor(int FolderIndex = 0)
{
    // The key "plan.pdf,2,N" holds file, page and folder index, with N taken from the argument.
    // The 43 values after '=' start with drawing number 5. Callers that load no folder table pass
    // -1.
    return QStringLiteral("plan.pdf,2,%1=5,150,160,1700,2200,9000,2,1/4\",48,7,2,3,16711680,4,12,3,1,1,2,0,"
                          "A5,1,1.25,10,-20,3,5,2.5,1,4,Level 2 east,B12,1,0.125,1:50,96,1,180,320,1,2.5,0F,0")
        .arg(FolderIndex);
}

// The values of line i as fields 1 to n.
QStringList valuesOf(const TStringList &List, int i)
{
    // Takes the text after the first '=' and splits it at every comma, so index 0 is field 1, the
    // drawing number, and index n - 1 is field n. A comma inside a value would shift every later
    // index.
    const QString line = List.Strings(i);
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).split(QLatin1Char(','));
}

// The default string begins with a comma because field 1, the drawing number, is left empty for
// AddDrawingEntry to fill. The style defaults set afterwards appear in fields 11 to 15, where the
// first string has zeros.
TEST(DrawingList, NewDrawingDescriptorIsTheDocumentedOne)
{
    TNXWDrawingListOS list;
    EXPECT_EQ(list.MakeDefaultDrawingString(200, 200, 1700, 2200, 4),
              QStringLiteral(",200,200,1700,2200,0,1,,0.0,1,0,0,0,0,0,0,0,0,3,1,FF,-1,-1,0,0,4,0,-1,0,4,,**,0,0.0,,0.0,"
                             "1,200,200,0,10.0,0,1"));
    list.SetDefaultLineStyle(1);
    list.SetDefaultPointStyle(kvpsBox);
    list.SetDefaultLineColor(255);
    list.SetDefaultLineWidth(3);
    list.SetDefaultFillStyle(9);
    EXPECT_EQ(list.LineColor(), 255); // no drawing yet: the list's own value follows the default
    EXPECT_TRUE(list.MakeDefaultDrawingString(96, 72, 10, 20, 7)
                    .startsWith(QStringLiteral(",96,72,10,20,0,1,,0.0,1,1,2,255,3,9,0,0,0,3,1,FF,-1,-1,0,0,7,")));

    // AddDrawingEntry builds the key "a.tif,0,-1" from its file, page and last argument, gives the
    // first drawing number 0, and appends the same default string. The getters below then read
    // that drawing, such as zoom -1 and layout -1.
    list.AddDrawingEntry(QStringLiteral("a.tif"), 0, 300, 300, 100, 200, -1);
    EXPECT_EQ(list.Strings(0), QStringLiteral("a.tif,0,-1=0") + list.MakeDefaultDrawingString(300, 300, 100, 200, 4));
    EXPECT_EQ(list.Rotation(), 0);
    EXPECT_EQ(list.Units(), 1);
    EXPECT_EQ(list.Zoom(), -1);
    EXPECT_EQ(list.LayoutIndex(), -1);
    EXPECT_EQ(list.LastTakeoffCell(), QStringLiteral("**"));
    EXPECT_TRUE(list.FirstOpen());
    EXPECT_EQ(list.PanWindowWidth(), 200);
    EXPECT_EQ(list.GridSize(), 10);
    EXPECT_EQ(list.LayersVisible(), QStringLiteral("11111111"));
    EXPECT_EQ(list.LayersFrozen(), QStringLiteral("00000000"));
    EXPECT_TRUE(list.EnableHatches());
    EXPECT_EQ(list.DefaultMultiplier, -1);
}

// With no drawing, the getters answer from a placeholder: number -1, "(None)", and the DPI and
// height used in the first default string above. A setter then adds no line, and the cell and
// takeoff queries come back empty.
TEST(DrawingList, WithoutADrawingThePlaceholderAnswers)
{
    TNXWDrawingListOS list;
    EXPECT_EQ(list.DrawingNo(), -1);
    EXPECT_EQ(list.FileName(), QStringLiteral("(None)"));
    EXPECT_EQ(list.LastTakeoffCell(), QStringLiteral("**"));
    EXPECT_EQ(list.DpiX(), 200);
    EXPECT_EQ(list.SizeY(), 2200);
    EXPECT_EQ(list.celllist(), nullptr);
    list.SetDpiX(96);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.MultipleScales());
    EXPECT_FALSE(list.HavePoints());
    EXPECT_EQ(list.GetLastTakeoffCellInfo(), QString());
}

// FileName joins folder 0 of the loaded table with the key's file name. Field 1, drawing number 5,
// becomes both the stored index and the list's last index. Writing the line back must reproduce it
// exactly, so the number is not replaced by the line's position 0.
TEST(DrawingList, ParsesTheKeyAndKeepsTheNumberItRead)
{
    TNXWDrawingListOS list;
    list.LoadPathInfo(QStringLiteral("C:\\Plans\\"));
    list.setDrawingInfo(0, busyDescriptor());
    EXPECT_EQ(list.FileName(), QStringLiteral("C:\\Plans\\plan.pdf"));
    EXPECT_EQ(list.Page(), 2);
    EXPECT_EQ(list.PathIdx(), 0);
    EXPECT_EQ(list.StoredDrawingIndex(), 5);
    EXPECT_EQ(list.LastDrawingIndex(), 5);
    EXPECT_EQ(list.DpiX(), 150);
    EXPECT_EQ(list.DpiY(), 160);
    EXPECT_EQ(list.Rotation(), 9000);
    EXPECT_EQ(list.Units_Dwg(), 2);
    EXPECT_EQ(list.Scale_Dwg(), QStringLiteral("1/4\""));
    EXPECT_EQ(list.Factor_Dwg(), 48);
    EXPECT_EQ(list.Style(), 7);
    EXPECT_EQ(list.LineStyle(), 2);
    EXPECT_EQ(list.PointStyle(), kvpsCircle);
    EXPECT_EQ(list.LineColor(), 16711680);
    EXPECT_EQ(list.LineWidth(), 4);
    EXPECT_EQ(list.FillStyle(), 12);
    EXPECT_EQ(list.Rounding(), 3);
    EXPECT_TRUE(list.RoundUp());
    EXPECT_TRUE(list.Deleted());
    EXPECT_FALSE(list.ShowColors());
    EXPECT_TRUE(list.WhiteBackground());
    EXPECT_FALSE(list.ShowThickLines());
    EXPECT_EQ(list.LayersVisible(), QStringLiteral("10100101"));
    EXPECT_EQ(list.LayoutIndex(), 1);
    EXPECT_EQ(list.Zoom(), 1.25);
    EXPECT_EQ(list.ZoomOrigin(), QPoint(10, -20));
    EXPECT_EQ(list.ViewerVersion(), 3);
    EXPECT_EQ(list.ViewerType(), tv_Vector);
    EXPECT_EQ(list.Acrobat_Multiplier(), 2.5);
    EXPECT_TRUE(list.Hide());
    EXPECT_EQ(list.ListVersion(), 4);
    EXPECT_EQ(list.Description(), QStringLiteral("Level 2 east"));
    EXPECT_EQ(list.LastTakeoffCell(), QStringLiteral("B12"));
    EXPECT_TRUE(list.DualScale());
    EXPECT_EQ(list.ScaleSkew(), 0.125);
    EXPECT_EQ(list.ScaleY(), QStringLiteral("1:50"));
    EXPECT_EQ(list.FactorY(), 96);
    EXPECT_TRUE(list.FirstOpen());
    EXPECT_EQ(list.PanWindowHeight(), 180);
    EXPECT_EQ(list.PanWindowWidth(), 320);
    EXPECT_TRUE(list.DrawGrid());
    EXPECT_EQ(list.GridSize(), 2.5);
    EXPECT_EQ(list.LayersFrozen(), QStringLiteral("00001111"));
    EXPECT_FALSE(list.EnableHatches());

    // Written back as read: the number is the drawing's own, not its position.
    list.UpdateDrawingString();
    EXPECT_EQ(list.Strings(0), busyDescriptor());
}

// Each case copies the busy descriptor with folder -1, so no folder table is needed. It replaces
// one field, counted from 1, and reads one getter. A non-number for DPI reads as 0, while blank
// units, width and other fields take defaults. Case 9 puts "4,8" into the factor field, which
// becomes two fields: the factor reads 4 and every later field shifts by one.
TEST(DrawingList, MissingOrGarbledFieldsTakeTheirDefaults)
{
    struct Case
    {
        int field;
        QString text;
        std::function<void(TNXWDrawingListOS &)> check;
    };
    const std::vector<Case> cases = {
        {2, QStringLiteral("x"), [](auto &l) { EXPECT_EQ(l.DpiX(), 0); }},
        {7, QString(), [](auto &l) { EXPECT_EQ(l.Units(), 1); }},
        {9, QStringLiteral("4,8"), [](auto &l) { EXPECT_EQ(l.Factor(), 4); }},
        {12, QStringLiteral("40"), [](auto &l) { EXPECT_EQ(l.PointStyle(), kvpsCross); }},
        {14, QString(), [](auto &l) { EXPECT_EQ(l.LineWidth(), 1); }},
        {15, QStringLiteral("?"), [](auto &l) { EXPECT_EQ(l.FillStyle(), 4); }},
        {19, QString(), [](auto &l) { EXPECT_TRUE(l.ShowColors() && l.WhiteBackground()); }},
        {20, QString(), [](auto &l) { EXPECT_TRUE(l.ShowThickLines()); }},
        {22, QString(), [](auto &l) { EXPECT_EQ(l.LayoutIndex(), -1); }},
        {23, QString(), [](auto &l) { EXPECT_EQ(l.Zoom(), 1); }},
        {26, QString(), [](auto &l) { EXPECT_EQ(l.ViewerVersion(), 1); }},
        // A viewer type outside the list is kept as read, for the open to refuse, and written back unchanged.
        {27, QStringLiteral("12"),
         [](auto &l) {
             EXPECT_EQ(int(l.ViewerType()), 12);
             l.UpdateDrawingString();
             // Field n is comma section n + 1 of the whole line, because section 2 is "-1=" plus
             // field 1. So field 27 is section 28.
             EXPECT_EQ(l.Strings(0).section(QLatin1Char(','), 28, 28), QStringLiteral("12"));
         }},
        {27, QStringLiteral("-3"), [](auto &l) { EXPECT_EQ(int(l.ViewerType()), -3); }},
        {27, QStringLiteral("300"), [](auto &l) { EXPECT_EQ(int(l.ViewerType()), 300); }},
        {30, QStringLiteral("9"), [](auto &l) { EXPECT_EQ(l.ListVersion(), 4); }},
        {38, QString(), [](auto &l) { EXPECT_EQ(l.PanWindowHeight(), 200); }},
        {39, QString(), [](auto &l) { EXPECT_EQ(l.PanWindowWidth(), 280); }},
        {41, QStringLiteral("wide"), [](auto &l) { EXPECT_EQ(l.GridSize(), 0); }},
        {43, QString(), [](auto &l) { EXPECT_TRUE(l.EnableHatches()); }},
        {43, QStringLiteral("x"), [](auto &l) { EXPECT_TRUE(l.EnableHatches()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // The key and the values are split at the first '=', so fields[0] is field 1 and
        // fields[c.field - 1] is the field the case names.
        QString key = busyDescriptor(-1);
        const QString values = key.mid(key.indexOf(QLatin1Char('=')) + 1);
        key = key.left(key.indexOf(QLatin1Char('=')));
        QStringList fields = values.split(QLatin1Char(','));
        fields[c.field - 1] = c.text;
        TNXWDrawingListOS list;
        list.setDrawingInfo(0, key + QLatin1Char('=') + fields.join(QLatin1Char(',')));
        c.check(list);
    }

    // A descriptor ending after field 30.
    TNXWDrawingListOS list;
    // Sections 0 to 31 keep the key and fields 1 to 30 only. Every later field takes its default:
    // pan window 200 by 280, hatches on, first-open and grid off, and no description.
    const QString values = busyDescriptor(-1).section(QLatin1Char(','), 0, 31);
    list.setDrawingInfo(0, values);
    EXPECT_EQ(list.ListVersion(), 4);
    EXPECT_EQ(list.PanWindowHeight(), 200);
    EXPECT_EQ(list.PanWindowWidth(), 280);
    EXPECT_TRUE(list.EnableHatches());
    EXPECT_FALSE(list.FirstOpen());
    EXPECT_FALSE(list.DrawGrid());
    EXPECT_EQ(list.Description(), QString());
}

// With list version 4 in field 30, the visibility text in field 21 and the frozen text in field 42
// are decoded: "FF" gives eight shown layers and "0" none frozen. At version 3 the visibility text
// is kept as read.
TEST(DrawingList, LayerTextsAreDecodedFromVersionFour)
{
    QStringList fields = busyDescriptor(-1).split(QLatin1Char(','));
    // fields[k] holds field k - 1 after the two key commas; field n is at index n + 1.
    fields[21 + 1] = QStringLiteral("FF");
    fields[42 + 1] = QStringLiteral("0");
    TNXWDrawingListOS list;
    list.setDrawingInfo(0, fields.join(QLatin1Char(',')));
    EXPECT_EQ(list.LayersVisible(), QStringLiteral("11111111"));
    EXPECT_EQ(list.LayersFrozen(), QStringLiteral("00000000"));

    fields[30 + 1] = QStringLiteral("3");
    list.setDrawingInfo(0, fields.join(QLatin1Char(',')));
    EXPECT_EQ(list.LayersVisible(), QStringLiteral("FF"));
    EXPECT_EQ(list.ListVersion(), 3);

    // Written back, a visibility text grows with shown layers and a frozen text with thawed ones.
    list.SetLayersVisible(QStringLiteral("0"));
    list.SetLayersFrozen(QStringLiteral("1"));
    const QStringList written = valuesOf(list, 0);
    EXPECT_EQ(written[20], QStringLiteral("7F"));
    EXPECT_EQ(written[29], QStringLiteral("4"));
    EXPECT_EQ(written[41], QStringLiteral("80"));
}

// Only folder 0 is loaded, so folder 3 in drawing 1's key is refused with one warning. The warning
// has an OK button, help 0 and mbRetry as default, and its result is kept in FMessageResult. The
// path index falls back to -1 and the file name loses its folder. The rewritten key shows -1 while
// field 1 keeps number 5. OnDescriptionChange reports position 1 with the drawing's description.
TEST(DrawingList, InvalidFolderIsReportedForTheDrawingConcerned)
{
    TNXWDrawingListOS list;
    list.LoadPathInfo(QStringLiteral("C:\\Plans\\"));
    list.setDrawingInfo(0, busyDescriptor(0));
    int changed = -2;
    QString changedText;
    QString message;
    QString caption;
    list.OnDescriptionChange = [&](int n, const QString &d, void *) {
        changed = n;
        changedText = d;
    };
    list.OnMessageEvent = [&](const QString &c, const QString &m, TMsgDlgType t, TMsgDlgButtons b, qint32 help,
                              TMsgDlgBtn def, qint32 &result, void *) {
        caption = c;
        message = m;
        EXPECT_EQ(t, mtWarning);
        EXPECT_TRUE(b == TMsgDlgButtons{mbOK});
        EXPECT_EQ(help, 0);
        EXPECT_EQ(def, mbRetry);
        result = 1;
    };
    list.setDrawingInfo(1, busyDescriptor(3));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(changedText, QStringLiteral("Level 2 east"));
    EXPECT_EQ(caption, QStringLiteral("Drawing Information"));
    EXPECT_EQ(message, QStringLiteral("Invalid path for drawing plan.pdf.\nDefaulting to no path."));
    EXPECT_EQ(list.FMessageResult, 1);
    EXPECT_EQ(list.PathIdx(), -1);
    EXPECT_EQ(list.FileName(), QStringLiteral("plan.pdf"));
    EXPECT_TRUE(list.Strings(1).startsWith(QStringLiteral("plan.pdf,2,-1=5,150,"))); // its own number kept
    EXPECT_EQ(list.PanWindowWidth(), 320);
}

// Each case builds three drawings with a cell on drawing 1, makes drawing 1 current and applies
// one setter. A fresh list is then rebuilt from the folder data and the lines alone, so a value
// held only in memory fails the check. The lines of drawings 0 and 2 must come out unchanged.
TEST(DrawingList, DrawingSettersWriteTheDescriptorAtOnce)
{
    struct Case
    {
        const char *name;
        std::function<void(TNXWDrawingListOS &)> set;
        std::function<bool(TNXWDrawingListOS &)> holds;
    };
    const std::vector<Case> cases = {
        {"DpiX", [](auto &l) { l.SetDpiX(72); }, [](auto &l) { return l.DpiX() == 72; }},
        {"DpiY", [](auto &l) { l.SetDpiY(73); }, [](auto &l) { return l.DpiY() == 73; }},
        {"SizeX", [](auto &l) { l.SetSizeX(5); }, [](auto &l) { return l.SizeX() == 5; }},
        {"SizeY", [](auto &l) { l.SetSizeY(6); }, [](auto &l) { return l.SizeY() == 6; }},
        {"Rotation", [](auto &l) { l.SetRotation(-9000); }, [](auto &l) { return l.Rotation() == -9000; }},
        {"DrawGrid", [](auto &l) { l.SetDrawGrid(true); }, [](auto &l) { return l.DrawGrid(); }},
        {"GridSize", [](auto &l) { l.SetGridSize(0.5); }, [](auto &l) { return l.GridSize() == 0.5; }},
        {"LayoutIndex", [](auto &l) { l.SetLayoutIndex(2); }, [](auto &l) { return l.LayoutIndex() == 2; }},
        {"ViewerVersion", [](auto &l) { l.SetViewerVersion(9); }, [](auto &l) { return l.ViewerVersion() == 9; }},
        {"ViewerType", [](auto &l) { l.SetViewerType(tv_CAD); }, [](auto &l) { return l.ViewerType() == tv_CAD; }},
        {"EnableHatches", [](auto &l) { l.SetEnableHatches(false); }, [](auto &l) { return !l.EnableHatches(); }},
        {"FirstOpen", [](auto &l) { l.SetFirstOpen(false); }, [](auto &l) { return !l.FirstOpen(); }},
        {"PanWindowHeight", [](auto &l) { l.SetPanWindowHeight(99); }, [](auto &l) { return l.PanWindowHeight() == 99; }},
        {"PanWindowWidth", [](auto &l) { l.SetPanWindowWidth(98); }, [](auto &l) { return l.PanWindowWidth() == 98; }},
        {"Hide", [](auto &l) { l.SetHide(true); }, [](auto &l) { return l.Hide(); }},
        {"LastTakeoffCell", [](auto &l) { l.SetLastTakeoffCell(QStringLiteral("C4")); },
         [](auto &l) { return l.LastTakeoffCell() == QStringLiteral("C4"); }},
        {"LayersVisible", [](auto &l) { l.setLayerVisible(2, false); }, [](auto &l) { return !l.getLayerVisible(2); }},
        {"LayersFrozen", [](auto &l) { l.SetLayersFrozen(QStringLiteral("01")); },
         [](auto &l) { return l.LayersFrozen().startsWith(QStringLiteral("01")); }},
        {"PathIdx", [](auto &l) { l.SetPathIdx(-1); }, [](auto &l) { return l.PathIdx() == -1; }},
        {"Deleted", [](auto &l) { l.SetDeleted(true); }, [](auto &l) { return l.Deleted(); }},
        {"Acrobat_Multiplier", [](auto &l) { l.SetAcrobat_Multiplier(4); }, [](auto &l) { return l.Acrobat_Multiplier() == 4; }},
        {"Zoom", [](auto &l) { l.SetZoom(0.75); }, [](auto &l) { return l.Zoom() == 0.75; }},
        {"ZoomOrigin", [](auto &l) { l.SetZoomOrigin({7, 8}); }, [](auto &l) { return l.ZoomOrigin() == QPoint(7, 8); }},
        {"ShowColors", [](auto &l) { l.SetShowColors(false); }, [](auto &l) { return !l.ShowColors_Dwg(); }},
        {"ShowThickLines", [](auto &l) { l.SetShowThickLines(false); }, [](auto &l) { return !l.ShowThickLines_Dwg(); }},
        {"WhiteBackground", [](auto &l) { l.SetWhiteBackground(false); }, [](auto &l) { return !l.WhiteBackground_Dwg(); }},
        {"Scale", [](auto &l) { l.SetScale(QStringLiteral("1:20")); }, [](auto &l) { return l.Scale() == "1:20"; }},
        {"Factor", [](auto &l) { l.SetScale(QStringLiteral("1:20")); l.SetFactor(20); }, [](auto &l) { return l.Factor() == 20; }},
        {"Units", [](auto &l) { l.SetUnits(3); }, [](auto &l) { return l.Units() == 3; }},
        {"Style", [](auto &l) { l.SetStyle(6); }, [](auto &l) { return l.Style() == 6; }},
        {"Rounding", [](auto &l) { l.SetRounding(2); }, [](auto &l) { return l.Rounding() == 2; }},
        {"RoundUp", [](auto &l) { l.SetRoundUp(true); }, [](auto &l) { return l.RoundUp(); }},
        {"LineColor", [](auto &l) { l.SetLineColor(77); }, [](auto &l) { return l.LineColor() == 77; }},
        {"DualScale", [](auto &l) { l.SetDualScale(true); }, [](auto &l) { return l.DualScale(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TNXWDrawingListOS list;
        list.LoadPathInfo(QStringLiteral("/plans/"));
        list.AddDrawing(QStringLiteral("/plans/a.pdf"), 1, 4, 4);
        list.AddDrawing(QStringLiteral("/plans/b.pdf"), 1, 4, 4);
        list.AddDrawing(QStringLiteral("/plans/c.pdf"), 1, 4, 4);
        list.getCells(1)->newCellInfo(QStringLiteral("A1"));
        list.SetDrawingIndex(1);
        const QString before0 = list.Strings(0);
        const QString before2 = list.Strings(2);
        c.set(list);
        // A fresh list reading the lines alone sees the change.
        TNXWDrawingListOS fresh;
        fresh.SetPathData(list.PathData());
        for (int i = 0; i < list.Count(); ++i)
            fresh.setDrawingInfo(i, list.getDrawingInfo(i));
        // The cell line is copied and selected too, because getters such as Scale and Units answer
        // from the current cell when there is one.
        fresh.getCells(1)->AddObject(list.getCells(1)->Strings(0), std::make_unique<TNXWPointList>());
        fresh.getCells(1)->SetCellIndex(0);
        fresh.SetDrawingIndex(1);
        EXPECT_TRUE(c.holds(fresh)) << qPrintable(list.Strings(1));
        EXPECT_EQ(list.Strings(0), before0);
        EXPECT_EQ(list.Strings(2), before2);
    }
}

// With no cell, the scale set goes to the drawing itself. Once cell A1 exists, Scale and Units
// answer from the cell while Scale_Dwg keeps the drawing's "1:10". SetScale then writes both the
// cell line and the drawing's field 8.
TEST(DrawingList, StyleAndScaleFollowTheCurrentCell)
{
    TNXWDrawingListOS list;
    list.AddDrawing(QStringLiteral("a.pdf"), 1, 4, 4);
    list.SetScale(QStringLiteral("1:10"));
    EXPECT_EQ(list.Scale(), QStringLiteral("1:10"));

    TNXWCellListOS *cells = list.getCells(0);
    cells->newCellInfo(QStringLiteral("A1"));
    cells->SetScale(QStringLiteral("1/8\""));
    cells->SetUnits(3);
    EXPECT_EQ(list.Scale(), QStringLiteral("1/8\""));
    EXPECT_EQ(list.Scale_Dwg(), QStringLiteral("1:10"));
    EXPECT_EQ(list.Units(), 3);

    const QString descriptor = list.Strings(0);
    list.SetScale(QStringLiteral("1/4\""));
    EXPECT_TRUE(cells->Strings(0).contains(QStringLiteral(",1/4\",")));
    EXPECT_NE(list.Strings(0), descriptor);
    EXPECT_EQ(valuesOf(list, 0)[7], QStringLiteral("1/4\""));

    // No current cell: the drawing's own values, but Units still the record's while the cells have lines.
    cells->SetCellIndex(-1);
    EXPECT_EQ(list.Scale(), QStringLiteral("1/4\""));
    list.SetFactor(5);
    EXPECT_EQ(list.Factor(), 5);
    EXPECT_EQ(list.Units(), 3);

    // A drawing without a cell list: only the list's value changes and nothing is written.
    list.SetDrawingCount(2);
    list.SetDrawingIndex(1);
    const QString bare = list.Strings(1);
    list.SetScale(QStringLiteral("1:99"));
    EXPECT_EQ(list.Scale(), QStringLiteral("1:99"));
    EXPECT_EQ(list.Strings(1), bare);
}

// Field 28, the multiplier, is blanked, so Acrobat_Multiplier falls back to DefaultMultiplier and
// writes that value into field 28. Setting a multiplier also updates DefaultMultiplier.
TEST(DrawingList, AcrobatMultiplierFallsBackToTheDefault)
{
    QStringList fields = busyDescriptor(-1).split(QLatin1Char(','));
    fields[28 + 1] = QString();
    TNXWDrawingListOS list;
    list.setDrawingInfo(0, fields.join(QLatin1Char(',')));
    list.DefaultMultiplier = 3.5;
    EXPECT_EQ(list.Acrobat_Multiplier(), 3.5);
    EXPECT_EQ(valuesOf(list, 0)[27], QStringLiteral("3.5"));
    list.SetAcrobat_Multiplier(2);
    EXPECT_EQ(list.DefaultMultiplier, 2);

    // Origins are kept as whole numbers: 2.5 reads back as 2 and 3.5 as 4.
    list.SetOriginX(2.5);
    list.SetOriginY(3.5);
    EXPECT_EQ(list.OriginX(), 2);
    EXPECT_EQ(list.OriginY(), 4);
    EXPECT_EQ(valuesOf(list, 0)[23], QStringLiteral("10")); // not written
}

// Hiding drawing 1 of four moves each later drawing down one visible place, so absolute 2 is
// visible 1 and back again. A negative index is returned as given, and an index past the list is
// not hidden.
TEST(DrawingList, HiddenDrawingsMapBetweenVisibleAndAbsolute)
{
    TNXWDrawingListOS list;
    for (int k = 0; k < 4; ++k)
        list.AddDrawing(QStringLiteral("d%1.tif").arg(k), 0, 4, 4);
    list.SetDrawingIndex(1);
    list.SetHide(true);
    EXPECT_TRUE(list.getHidden(1));
    EXPECT_FALSE(list.getHidden(9));
    EXPECT_EQ(list.AbsoluteToVisible(2), 1);
    EXPECT_EQ(list.AbsoluteToVisible(0), 0);
    EXPECT_EQ(list.AbsoluteToVisible(-3), -3);
    EXPECT_EQ(list.VisibleToAbsolute(1), 2);
    EXPECT_EQ(list.VisibleToAbsolute(0), 0);
    EXPECT_EQ(list.VisibleDrawingCount(), 3);
}

// A drawing's place among the drawings shown names that drawing and no other: a hidden drawing and a number past
// the list have none, and every visible index leads back to the drawing it came from.
TEST(DrawingList, VisibleAndAbsoluteNeverNameAnotherDrawing)
{
    const struct {
        const char *name;
        std::vector<bool> hidden;
        std::vector<int> visible; // the answer of AbsoluteToVisible for each drawing
    } cases[] = {
        {"none hidden", {false, false, false}, {0, 1, 2}},
        {"the second hidden", {false, true, false, false}, {0, -1, 1, 2}},
        {"the first hidden", {true, false, false}, {-1, 0, 1}},
        {"the last hidden", {false, false, true}, {0, 1, -1}},
        {"two in a row hidden", {false, true, true, false}, {0, -1, -1, 1}},
        {"all hidden", {true, true}, {-1, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TNXWDrawingListOS list;
        for (size_t k = 0; k < c.hidden.size(); ++k) {
            list.AddDrawing(QStringLiteral("d%1.tif").arg(k), 0, 4, 4);
            // SetHide acts on the current drawing, which these expectations need to be the one
            // just added.
            list.SetHide(c.hidden[k]);
        }
        const int count = list.Count();
        int shown = 0;
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(list.AbsoluteToVisible(k), c.visible[static_cast<size_t>(k)]) << k;
            if (c.visible[static_cast<size_t>(k)] >= 0) {
                EXPECT_EQ(list.VisibleToAbsolute(c.visible[static_cast<size_t>(k)]), k) << k;
                ++shown;
            }
        }
        EXPECT_EQ(shown, list.VisibleDrawingCount());
        // One past the last drawing, one past the last visible index, and -1 all map to -1.
        EXPECT_EQ(list.AbsoluteToVisible(count), -1);
        EXPECT_EQ(list.VisibleToAbsolute(shown), -1);
        EXPECT_EQ(list.VisibleToAbsolute(-1), -1);
    }
}

// SetDrawingCount(3) adds a third drawing without a cell list, which the searches skip.
// FindDrawingNo matches "c7" to cell C7 regardless of case. getCellCount gives 0 for a drawing
// without cells or past the list.
TEST(DrawingList, CellQueriesSearchEveryDrawing)
{
    TNXWDrawingListOS list;
    list.AddDrawing(QStringLiteral("a.tif"), 0, 4, 4);
    list.AddDrawing(QStringLiteral("b.tif"), 0, 4, 4);
    list.SetDrawingCount(3); // a drawing without cells is skipped
    list.getCells(1)->newCellInfo(QStringLiteral("C7"));
    list.getCells(1)->SetScale(QStringLiteral("1:50"));
    list.getCells(1)->newCellInfo(QStringLiteral("C8"));
    list.getCells(1)->pointlist()->AddPoint(daPoint, {4, 9});
    EXPECT_EQ(list.FindDrawingNo(QStringLiteral("c7")), 1);
    EXPECT_EQ(list.FindDrawingNo(QStringLiteral("Z1")), -1);
    EXPECT_EQ(list.getCellCount(1), 2);
    EXPECT_EQ(list.getCellCount(2), 0);
    EXPECT_EQ(list.getCellCount(7), 0);

    list.SetDrawingIndex(1);
    list.celllist()->SetCellIndex(0);
    // C8's point makes HavePoints true. MultipleScales turns true only once C8 is given 1:20
    // against C7's 1:50.
    EXPECT_TRUE(list.HavePoints());
    EXPECT_FALSE(list.MultipleScales());
    EXPECT_EQ(list.celllist()->CellRef(), QStringLiteral("C7"));
    list.celllist()->SetCellIndex(1);
    list.celllist()->SetScale(QStringLiteral("1:20"));
    EXPECT_TRUE(list.MultipleScales());
    EXPECT_EQ(list.celllist()->CellIndex(), 1);

    // The extremes start far outside any point, so the single point at (4,9) sets all of them.
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    list.MinMax(minX, maxX, minY, maxY);
    EXPECT_EQ(minX, 4);
    EXPECT_EQ(maxY, 9);

    // GetLastTakeoffCellInfo returns the named cell's stored line, from "C7=" onward, and an empty
    // string for a name no cell has.
    list.SetLastTakeoffCell(QStringLiteral("C7"));
    EXPECT_TRUE(list.GetLastTakeoffCellInfo().startsWith(QStringLiteral("C7=")));
    list.SetLastTakeoffCell(QStringLiteral("nope"));
    EXPECT_EQ(list.GetLastTakeoffCellInfo(), QString());
}

// IndexOfDrawingIndex reads field 1 of each line and skips lines where it is missing or not a
// number. So neither the "x" line nor the empty line answers for 0.
TEST(DrawingList, IndexOfDrawingIndexSkipsLinesItCannotRead)
{
    TNXWDrawingListOS list;
    list.setDrawingInfo(0, QStringLiteral("a.tif,0,-1=7"));
    list.setDrawingInfo(1, QStringLiteral("b.tif,0,-1=x"));
    list.setDrawingInfo(2, QString());
    list.setDrawingInfo(3, QStringLiteral("c.tif,0,-1=9,1"));
    EXPECT_EQ(list.IndexOfDrawingIndex(9), 3);
    EXPECT_EQ(list.IndexOfDrawingIndex(4), -1);
    EXPECT_EQ(list.IndexOfDrawingIndex(0), -1);
}

// Deleting drawing 0 while drawing 2 is current keeps that drawing current at its new position 1.
// Each drawing's search paths move up with it, leaving none at position 2. SetDpiX then rewrites
// only that line, which keeps number 2.
TEST(DrawingList, DeleteKeepsTheCurrentDrawingAndDropsItsSearchPaths)
{
    TNXWDrawingListOS list;
    for (int k = 0; k < 3; ++k) {
        list.AddDrawing(QStringLiteral("d%1.tif").arg(k), 0, 4, 4);
        list.setXRefSearchPaths(k, QStringLiteral("x%1").arg(k));
    }
    list.SetDrawingIndex(2);
    const QString d1 = list.Strings(1);
    list.Delete(0);
    EXPECT_EQ(list.DrawingNo(), 1);
    EXPECT_EQ(list.getXRefSearchPaths(0), QStringLiteral("x1"));
    EXPECT_EQ(list.getXRefSearchPaths(1), QStringLiteral("x2"));
    EXPECT_EQ(list.getXRefSearchPaths(2), QString());
    list.SetDpiX(55);
    EXPECT_EQ(list.Strings(0), d1);
    EXPECT_TRUE(list.Strings(1).startsWith(QStringLiteral("d2.tif,0,0=2,55,")));

    // Deleting the current drawing leaves none current. An index past the list throws
    // EListIndexError. Empty clears the lines, the folder table and the last number.
    list.Delete(1);
    EXPECT_EQ(list.DrawingNo(), -1);
    EXPECT_EQ(list.FileName(), QStringLiteral("(None)"));
    EXPECT_THROW(list.Delete(4), EListIndexError);

    list.Empty();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.PathCount(), 0);
    EXPECT_EQ(list.LastDrawingIndex(), -1);
}

// A drawing's number is given once, when it is added, and stays with it: rewriting its record, deleting, hiding or
// moving drawings never hands it to another drawing, and a new drawing never gets a number a drawing holds or held.
TEST(DrawingList, ADrawingKeepsItsNumberWhereverItMoves)
{
    TNXWDrawingListOS list;
    for (int k = 0; k < 4; ++k)
        list.AddDrawing(QStringLiteral("d%1.tif").arg(k), 0, 4, 4);
    // Finds a drawing's line by its file name followed by a comma, or -1 if no line matches.
    const auto positionOf = [&](const QString &File) {
        for (int i = 0; i < list.Count(); ++i)
            if (list.Strings(i).startsWith(File + QLatin1Char(',')))
                return i;
        return -1;
    };
    const auto numberOf = [&](const QString &File) { return valuesOf(list, positionOf(File)).value(0).toInt(); };
    // Makes each drawing current and changes its DPI, so that every line is written again and any
    // renumbering would show.
    const auto rewriteAll = [&] {
        for (int i = 0; i < list.Count(); ++i) {
            list.SetDrawingIndex(i);
            list.SetDpiX(list.DpiX() + 1);
        }
    };
    // After d0 is deleted, the new first drawing hidden, and lines moved and exchanged, d1 to d3
    // must still hold numbers 1 to 3. IndexOfDrawingIndex must also find each one at its present
    // position.
    list.Delete(0);
    list.SetDrawingIndex(0);
    list.SetHide(true);
    list.Move(2, 0);
    list.Exchange(1, 2);
    rewriteAll();
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(numberOf(QStringLiteral("d%1.tif").arg(k)), k) << k;
        EXPECT_EQ(list.IndexOfDrawingIndex(k), positionOf(QStringLiteral("d%1.tif").arg(k))) << k;
    }
    list.AddDrawing(QStringLiteral("d4.tif"), 0, 4, 4);
    EXPECT_EQ(numberOf(QStringLiteral("d4.tif")), 4) << "not the number of the drawing deleted";

    // Records read as text are not parsed yet; a new drawing still takes a number none of them holds.
    TNXWDrawingListOS loaded;
    // The numbers here come from unparsed lines: 4 and 9 count, "x" does not, and the new drawing
    // gets 10, one past the highest.
    loaded.SetText(QStringLiteral("a.tif,0,-1=4\r\nb.tif,0,-1=9\r\nc.tif,0,-1=x\r\n"));
    loaded.AddDrawingEntry(QStringLiteral("n.tif"), 0, 100, 100, 10, 10, -1);
    EXPECT_TRUE(loaded.Strings(3).startsWith(QStringLiteral("n.tif,0,-1=10,"))) << loaded.Strings(3).toStdString();
}

TEST(DrawingList, DescriptionsCannotSplitTheDescriptor)
{
    TNXWDrawingListOS list;
    list.setDrawingInfo(0, busyDescriptor(-1));
    // Commas become semicolons and each of CR and LF becomes a space, so the line keeps its 43
    // fields.
    list.SetDescription(QStringLiteral("Level 1, east\r\nwing"));
    EXPECT_EQ(list.Description(), QStringLiteral("Level 1; east  wing"));
    list.UpdateDrawingString();
    EXPECT_EQ(valuesOf(list, 0).size(), 43);

    int events = 0;
    list.OnDescriptionChange = [&](int, const QString &, void *) { ++events; };
    // setDescription on position 0 fires OnDescriptionChange once. Storing "a;b" again, which is
    // what "a,b" became, fires nothing. The fields after the description stay at their usual
    // places.
    list.setDescription(0, QStringLiteral("a,b"));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(list.getDescription(0), QStringLiteral("a;b"));
    EXPECT_EQ(list.Description(), QStringLiteral("a;b"));
    const QStringList values = valuesOf(list, 0);
    ASSERT_EQ(values.size(), 43);
    EXPECT_EQ(values[32], QStringLiteral("1"));         // dual scale
    EXPECT_EQ(values[37], QStringLiteral("180"));       // pan window height
    EXPECT_EQ(values[40], QStringLiteral("2.5"));       // grid
    EXPECT_EQ(values[41], QStringLiteral("0F"));        // frozen layers
    list.setDescription(0, QStringLiteral("a;b"));
    EXPECT_EQ(events, 1);
    // Positions outside the list throw EListIndexError for both the setter and the getter.
    EXPECT_THROW(list.setDescription(1, QStringLiteral("x")), EListIndexError);
    EXPECT_THROW(list.getDescription(-1), EListIndexError);
}

} // namespace

namespace {

// Lines moved under the current drawing: it stays current, and each drawing's search paths go with it.
TEST(DrawingList, ReorderingKeepsTheCurrentDrawingAndItsSearchPaths)
{
    struct Case {
        const char *name;
        std::function<void(TNXWDrawingListOS &)> change;
        int expected;
        QStringList paths;
    };
    const Case cases[] = {
        {"move it down", [](TNXWDrawingListOS &l) { l.Move(1, 2); }, 2, {"x0", "x2", "x1"}},
        {"move another across it", [](TNXWDrawingListOS &l) { l.Move(0, 2); }, 0, {"x1", "x2", "x0"}},
        {"exchange it", [](TNXWDrawingListOS &l) { l.Exchange(1, 0); }, 0, {"x1", "x0", "x2"}},
        {"exchange others", [](TNXWDrawingListOS &l) { l.Exchange(0, 2); }, 1, {"x2", "x1", "x0"}},
        {"insert before it", [](TNXWDrawingListOS &l) { l.Insert(0, QStringLiteral("new.tif,0,0=9")); }, 2,
         {"", "x0", "x1", "x2"}},
    };
    // Each case starts with d1 current and search paths x0 to x2. DrawingNo must then be d1's new
    // position, and each search path must follow its drawing; an inserted line gets an empty one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TNXWDrawingListOS list;
        for (int k = 0; k < 3; ++k) {
            list.AddDrawing(QStringLiteral("d%1.tif").arg(k), 0, 4, 4);
            list.setXRefSearchPaths(k, QStringLiteral("x%1").arg(k));
        }
        list.SetDrawingIndex(1);
        c.change(list);
        EXPECT_EQ(list.DrawingNo(), c.expected);
        for (int k = 0; k < c.paths.size(); ++k)
            EXPECT_EQ(list.getXRefSearchPaths(k), c.paths[k]) << k;
        // SetDpiX rewrites the line at the current position, which must still be d1's, keeping its
        // key and folder.
        list.SetDpiX(77);
        EXPECT_TRUE(list.Strings(c.expected).startsWith(QStringLiteral("d1.tif,0,0=")));
        EXPECT_TRUE(list.Strings(c.expected).contains(QStringLiteral(",77,")));
    }
}

// Replacing the lines wholesale frees every cell list: no drawing is current afterwards.
TEST(DrawingList, SetTextLeavesNoDrawingCurrent)
{
    TNXWDrawingListOS list;
    list.AddDrawing(QStringLiteral("d0.tif"), 0, 4, 4);
    list.SetDrawingIndex(0);
    ASSERT_NE(list.celllist(), nullptr);
    // SetText replaces every line and frees the cell lists, so no drawing and no cell list stays
    // current.
    list.SetText(QStringLiteral("a.tif,0,0=0\r\nb.tif,0,0=1\r\n"));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.DrawingNo(), -1);
    EXPECT_EQ(list.celllist(), nullptr);
}

} // namespace

// Making the current drawing current again reads its descriptor again, whatever was read before: a value set
// without writing the descriptor back is undone, and a rewritten descriptor or folder table is seen.
TEST(DrawingList, MakingTheCurrentDrawingCurrentAgainReadsItsDescriptor)
{
    struct Case
    {
        const char *Name;
        std::function<void(TNXWDrawingListOS &)> Change;
        std::function<QString(const TNXWDrawingListOS &)> Read;
        QString Expected;
    };
    const std::vector<Case> cases = {
        {"description set without writing", [](TNXWDrawingListOS &l) { l.SetDescription(QStringLiteral("other")); },
         [](const TNXWDrawingListOS &l) { return l.Description(); }, QStringLiteral("Level 2 east")},
        {"origin set without writing", [](TNXWDrawingListOS &l) { l.SetOriginX(777); },
         [](const TNXWDrawingListOS &l) { return QString::number(l.OriginX()); }, QStringLiteral("10")},
        {"descriptor rewritten",
         [](TNXWDrawingListOS &l) {
             l.setDrawingInfo(0, busyDescriptor(0).replace(QStringLiteral("Level 2 east"), QStringLiteral("Level 3")));
         },
         [](const TNXWDrawingListOS &l) { return l.Description(); }, QStringLiteral("Level 3")},
        {"folder table rewritten", [](TNXWDrawingListOS &l) { l.PathList().SetStrings(0, QStringLiteral("D:\\Other\\")); },
         [](const TNXWDrawingListOS &l) { return l.FileName(); }, QStringLiteral("D:\\Other\\plan.pdf")},
        {"nothing changed", [](TNXWDrawingListOS &) {},
         [](const TNXWDrawingListOS &l) { return l.FileName() + l.Description(); },
         QStringLiteral("C:\\Plans\\plan.pdfLevel 2 east")},
    };
    // Each case selects drawing 0 twice, makes one change and selects it again. A description or
    // origin set without writing is undone by the re-read, while a rewritten line or a replaced
    // folder 0 shows up.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TNXWDrawingListOS list;
        list.LoadPathInfo(QStringLiteral("C:\\Plans\\"));
        list.setDrawingInfo(0, busyDescriptor(0));
        // Twice, so that the second time finds the first reading still standing.
        list.SetDrawingNo(0);
        list.SetDrawingNo(0);
        c.Change(list);
        list.SetDrawingNo(0);
        EXPECT_EQ(c.Read(list), c.Expected);
    }
}
