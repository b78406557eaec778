#pragma once
// A model of an estimate kept apart from the control: what the estimator asked for (rows with their points, kind
// and drawing; drawings with their file, page, resolution and scale), the quantities worked out from it by the plain
// formulas, and small readers of the texts the control hands out (a row's stored takeoff text, a drawing record),
// written from their published layout. Walks of random actions compare what the control and the host hold with it
// after every step. Header only and Qt Core only, so that tests which link nothing of the control use it.

#include <QList>
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace tvxlmodel {

// The kinds of takeoff, by the code a cell stores.
enum class Kind { Count = 2, ContLength = 3, SecLength = 4, Area = 5 };

inline const char *KindName(Kind K)
{
    switch (K) {
    case Kind::Count: return "count";
    case Kind::ContLength: return "cont. length";
    case Kind::SecLength: return "sec. length";
    case Kind::Area: return "area";
    }
    return "?";
}

// What one point line says: how the point joins the figure, and where it is in drawing units.
enum PointAction { kMove = 1, kPoint = 2, kLine = 3, kClose = 4, kNegMove = 5 };

struct Point
{
    int Action = 0;
    double X = 0, Y = 0;
    bool operator==(const Point &) const = default;
};

// --- Reading the texts -----------------------------------------------------------------------------------------

// The lines of a text, without their breaks and without empty lines.
inline QStringList TextLines(const QString &Text)
{
    QString t = Text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

// A number field written with a point or without a fraction; nullopt when it is none.
inline std::optional<double> Number(const QString &Field)
{
    bool ok = false;
    const double v = Field.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// One row's stored takeoff text: the block's scale line, the cell line's fields this model checks, its points.
struct StoredTakeoff
{
    QString Error; // empty when the text reads as one cell of ours
    int BlockUnits = 0;
    QString BlockScale;
    double BlockFactor = 0;
    QString Key;      // the cell line's reference
    int Action = 0;   // field 6
    int Rounding = 0; // field 10
    QString Scale;    // field 11
    double Factor = 0; // field 12
    int Drawing = -1; // field 27, the number of the cell's drawing
    int Units = 0;    // field 30
    bool Dual = false; // field 39
    QString ScaleY;    // field 41
    double FactorY = 0; // field 42
    std::vector<Point> Points;
};

inline StoredTakeoff ReadStoredTakeoff(const QString &Text)
{
    StoredTakeoff t;
    const QStringList lines = TextLines(Text);
    const auto fail = [&t](const QString &why) {
        t.Error = why;
        return t;
    };
    if (lines.size() < 3 || lines.at(0) != QLatin1String("//Drawing Data//"))
        return fail(QStringLiteral("not a stored takeoff of one cell"));
    const QString block = lines.at(1);
    if (!block.startsWith(QLatin1String("1,")) || block.indexOf(QLatin1Char('=')) < 0)
        return fail(QStringLiteral("no scale line: ") + block);
    const QStringList b = block.mid(block.indexOf(QLatin1Char('=')) + 1).split(QLatin1Char(','));
    if (b.size() < 5)
        return fail(QStringLiteral("short scale line: ") + block);
    t.BlockUnits = b.at(0).toInt();
    t.BlockScale = b.at(1);
    t.BlockFactor = Number(b.at(2)).value_or(NAN);
    const QString cell = lines.at(2);
    const qsizetype eq = cell.indexOf(QLatin1Char('='));
    if (!cell.startsWith(QLatin1String("2,")) || eq < 0)
        return fail(QStringLiteral("no cell line: ") + cell);
    t.Key = cell.mid(2, eq - 2);
    const QStringList f = cell.mid(eq + 1).split(QLatin1Char(','));
    if (f.size() < 43)
        return fail(QStringLiteral("short cell line: ") + cell);
    const auto field = [&f](int n) { return f.at(n - 1); };
    t.Action = field(6).toInt();
    t.Rounding = field(10).toInt();
    t.Scale = field(11);
    t.Factor = Number(field(12)).value_or(NAN);
    t.Drawing = field(27).toInt();
    t.Units = field(30).toInt();
    t.Dual = field(39) == QLatin1String("1");
    t.ScaleY = field(41);
    t.FactorY = Number(field(42)).value_or(NAN);
    for (qsizetype i = 3; i < lines.size(); ++i) {
        const QStringList p = lines.at(i).split(QLatin1Char(','));
        if (p.size() < 4 || p.at(0) != QLatin1String("3"))
            return fail(QStringLiteral("not a point line: ") + lines.at(i));
        const auto x = Number(p.at(2)), y = Number(p.at(3));
        if (!x || !y)
            return fail(QStringLiteral("point without coordinates: ") + lines.at(i));
        t.Points.push_back({p.at(1).toInt(), *x, *y});
    }
    return t;
}

// The text with its cell line's reference replaced: the same takeoff handed over under another row.
inline QString WithCellKey(const QString &Text, const QString &Key)
{
    QStringList lines = Text.split(QStringLiteral("\r\n"));
    for (QString &l : lines)
        if (l.startsWith(QLatin1String("2,")) && l.indexOf(QLatin1Char('=')) > 0) {
            l = QStringLiteral("2,") + Key + l.mid(l.indexOf(QLatin1Char('=')));
            break;
        }
    return lines.join(QStringLiteral("\r\n"));
}

// A drawing record's descriptor: its key and the fields this model checks.
struct DrawingRecord
{
    QString Error;
    QString File;
    int Page = 0;
    int Folder = -1;
    int Number = -1; // field 1
    int DpiX = 0, DpiY = 0, SizeX = 0, SizeY = 0, Rotation = 0, Units = 0;
    QString Scale, ScaleY;
    double Factor = 0, FactorY = 0;
    bool Deleted = false, Hidden = false, Dual = false;
    QStringList Fields;
};

inline DrawingRecord ReadDrawingRecord(const QString &Record)
{
    DrawingRecord r;
    const QString line = TextLines(Record).value(0);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) {
        r.Error = QStringLiteral("no key: ") + line;
        return r;
    }
    // The file name may hold commas: page and folder are the key's last two fields.
    QStringList key = line.left(eq).split(QLatin1Char(','));
    if (key.size() < 3) {
        r.Error = QStringLiteral("short key: ") + line;
        return r;
    }
    r.Folder = key.takeLast().toInt();
    r.Page = key.takeLast().toInt();
    r.File = key.join(QLatin1Char(','));
    r.Fields = line.mid(eq + 1).split(QLatin1Char(','));
    if (r.Fields.size() < 43) {
        r.Error = QStringLiteral("short record: ") + line;
        return r;
    }
    const auto field = [&r](int n) { return r.Fields.at(n - 1); };
    r.Number = field(1).toInt();
    r.DpiX = field(2).toInt();
    r.DpiY = field(3).toInt();
    r.SizeX = field(4).toInt();
    r.SizeY = field(5).toInt();
    r.Rotation = field(6).toInt();
    r.Units = field(7).toInt();
    r.Scale = field(8);
    r.Factor = Number(field(9)).value_or(NAN);
    r.Deleted = field(18) == QLatin1String("1");
    r.Hidden = field(29) == QLatin1String("1");
    r.Dual = field(33) == QLatin1String("1");
    r.ScaleY = field(35);
    r.FactorY = Number(field(36)).value_or(NAN);
    return r;
}

// The points a takeoff stored against the drawing points under the pixels clicked: one each, in order, each within
// the reach of the object snap (40 screen pixels of UnitsPerPixel drawing units: a click near a line of a CAD plan
// lands on the line). The click on the first corner that closes an area may be stored as a line back to it and then
// the close. Answers what differs, empty when they agree.
inline QString CompareClicks(const std::vector<QPointF> &Clicked, double UnitsPerPixel, std::vector<Point> Stored)
{
    if (Stored.size() >= 2 && Stored.back().Action == kClose && Stored[Stored.size() - 2].X == Stored.back().X &&
        Stored[Stored.size() - 2].Y == Stored.back().Y)
        Stored.pop_back();
    QStringList clicked, stored;
    for (const QPointF &c : Clicked)
        clicked << QStringLiteral("%1,%2").arg(c.x(), 0, 'f', 1).arg(c.y(), 0, 'f', 1);
    for (const Point &p : Stored)
        stored << QStringLiteral("%1:%2,%3").arg(p.Action).arg(p.X).arg(p.Y);
    bool same = Stored.size() == Clicked.size();
    for (size_t i = 0; same && i < Stored.size(); ++i)
        same = std::hypot(Stored[i].X - Clicked[i].x(), Stored[i].Y - Clicked[i].y()) <= 40 * UnitsPerPixel + 1;
    if (same)
        return {};
    return QStringLiteral("%1 clicks (%2) stored as %3 points (%4)")
        .arg(Clicked.size())
        .arg(clicked.join(QLatin1Char(' ')))
        .arg(Stored.size())
        .arg(stored.join(QLatin1Char(' ')));
}

// --- The estimate ----------------------------------------------------------------------------------------------

// Units codes: 1 and 3 English (feet), 2 metric (metres).
constexpr int kMetric = 2;

struct Drawing
{
    int Id = 0; // the model's own name for it, never reused
    QString File; // file name without folder
    int Page = 0;
    int DpiX = 0, DpiY = 0;
    int SizeX = 0, SizeY = 0; // pixels (drawing units) of a raster or PDF page
    int Units = 1;
    QString Scale;
    double Factor = 0;
    // The vertical scale: a drawing of one scale measures both ways with Scale and Factor, and once scaled holds
    // them here too; a dual-scale drawing measures vertical distances with these.
    bool Dual = false;
    QString ScaleY;
    double FactorY = 0;
    bool Hidden = false;
    int Rotation = 0;
    bool Cad = false;
};

struct Row
{
    QString Ref;
    Kind Type = Kind::Area;
    int Drawing = 0; // Id
    std::vector<Point> Points;
};

// A drawing as its record states it: how the model first learns a drawing the control opened (its resolution and
// size are the loader's, its scale the one the estimator set); from then on the model says what it must stay.
inline Drawing LearnDrawing(const QString &Record)
{
    const DrawingRecord r = ReadDrawingRecord(Record);
    Drawing d;
    d.File = r.File;
    d.Page = r.Page;
    d.DpiX = r.DpiX;
    d.DpiY = r.DpiY;
    d.SizeX = r.SizeX;
    d.SizeY = r.SizeY;
    d.Units = r.Units;
    d.Scale = r.Scale;
    d.Factor = r.Factor;
    d.Dual = r.Dual;
    d.ScaleY = r.ScaleY;
    d.FactorY = r.FactorY;
    d.Hidden = r.Hidden;
    d.Rotation = r.Rotation;
    d.Cad = r.File.endsWith(QLatin1String(".dxf"), Qt::CaseInsensitive);
    return d;
}

// Where the walks click on a drawing, in drawing units: anywhere on a raster or PDF page; on the centimetre floor
// plan of the fixtures (a 12 x 8 m slab from 900,900 with a 5 x 4 m room in its corner) the open part of the slab,
// at least a metre from every line, so that the object snap leaves the clicks where they are.
inline QRectF ClickBounds(const Drawing &D)
{
    return D.Cad ? QRectF(1600, 1000, 400, 600) : QRectF(0, 0, D.SizeX, D.SizeY);
}

// Paper units of a drawing coordinate: inches (centimetres on a metric drawing), to four decimals.
inline double Paper(double Units, int Dpi, int UnitsCode)
{
    const double p = Units / Dpi * (UnitsCode == kMetric ? 2.54 : 1.0);
    return std::nearbyint(p * 10000) / 10000;
}

// A new scale of a drawing, both ways on a drawing of one scale; a dual-scale drawing's vertical one apart.
inline void SetScale(Drawing &D, const QString &Scale, double Factor, const QString &ScaleY = {}, double FactorY = 0)
{
    D.Scale = Scale;
    D.Factor = Factor;
    D.ScaleY = D.Dual && !ScaleY.isEmpty() ? ScaleY : Scale;
    D.FactorY = D.Dual && FactorY != 0 ? FactorY : Factor;
}

// Real units (feet or metres) per paper unit at the drawing's scale, across and (Vertical) down the sheet.
inline double RealPerPaper(const Drawing &D, bool Vertical = false)
{
    return (Vertical && D.Dual ? D.FactorY : D.Factor) / (D.Units == kMetric ? 100.0 : 12.0);
}

// The parts of a takeoff that a printout labels, each with its own quantity: every closed figure of an area (by the
// shoelace formula), every run of a continuous length (the sum of its segments), every segment of a section
// length. A count has none. Feet, square feet, metres or square metres.
inline std::vector<double> Parts(Kind Type, const std::vector<Point> &P, const Drawing &D)
{
    const double k = RealPerPaper(D), kY = RealPerPaper(D, true);
    const auto px = [&D](const Point &p) { return Paper(p.X, D.DpiX, D.Units); };
    const auto py = [&D](const Point &p) { return Paper(p.Y, D.DpiY, D.Units); };
    const auto segment = [&](const Point &a, const Point &b) {
        return std::hypot((px(b) - px(a)) * k, (py(b) - py(a)) * kY);
    };
    std::vector<double> parts;
    switch (Type) {
    case Kind::Count:
        break;
    case Kind::SecLength:
        for (size_t i = 1; i < P.size(); ++i)
            if (P[i].Action == kLine)
                parts.push_back(segment(P[i - 1], P[i]));
        break;
    case Kind::ContLength: {
        // A run goes from a move to the next move (or the end).
        double run = 0;
        for (size_t i = 0; i < P.size(); ++i) {
            if (P[i].Action == kMove && run != 0) {
                parts.push_back(run);
                run = 0;
            }
            if (i > 0 && (P[i].Action == kLine || P[i].Action == kClose))
                run += segment(P[i - 1], P[i]);
        }
        if (run != 0)
            parts.push_back(run);
        break;
    }
    case Kind::Area: {
        // Each figure runs from a move to the next move (or the end); one of fewer than three corners has none.
        const auto figure = [&](size_t From, size_t To) {
            if (To - From < 3)
                return;
            double twice = 0;
            for (size_t i = From; i < To; ++i) {
                const Point &a = P[i], &b = P[i + 1 < To ? i + 1 : From];
                twice += a.X * b.Y - b.X * a.Y;
            }
            const double metric = D.Units == kMetric ? 2.54 * 2.54 : 1.0;
            const double paper = std::abs(twice) / 2 / (double(D.DpiX) * D.DpiY) * metric;
            parts.push_back(std::nearbyint(paper * 10000) / 10000 * k * kY);
        };
        size_t start = 0;
        for (size_t i = 1; i <= P.size(); ++i)
            if (i == P.size() || P[i].Action == kMove) {
                figure(start, i);
                start = i;
            }
        break;
    }
    }
    return parts;
}

// The quantity of a takeoff on its drawing: the number of points of a count, else the sum of its parts.
inline double Quantity(Kind Type, const std::vector<Point> &P, const Drawing &D)
{
    if (Type == Kind::Count)
        return double(std::count_if(P.begin(), P.end(), [](const Point &p) { return p.Action == kPoint; }));
    double sum = 0;
    for (double part : Parts(Type, P, D))
        sum += part;
    return sum;
}

// How far a quantity may be from the model's: the paper units are kept to four decimals.
inline double Tolerance(Kind Type, const std::vector<Point> &P, const Drawing &D)
{
    const double k = std::max(RealPerPaper(D), RealPerPaper(D, true));
    const double step = 1e-4 * (D.Units == kMetric ? 2.54 : 1.0);
    switch (Type) {
    case Kind::Count: return 0;
    case Kind::ContLength:
    case Kind::SecLength: return 1e-9 + 2 * step * k * double(P.size());
    case Kind::Area: {
        double perimeter = 0;
        for (size_t i = 1; i < P.size(); ++i)
            perimeter += std::hypot(P[i].X - P[i - 1].X, P[i].Y - P[i - 1].Y) / std::max(1, D.DpiX);
        return 1e-9 + (perimeter + 1) * step * k * k;
    }
    }
    return 0;
}

// The whole estimate: the drawings in the project's order and the rows of the sheet.
class Estimate
{
public:
    std::vector<Drawing> Drawings;
    std::vector<Row> Rows;

    const Drawing *FindDrawing(int Id) const
    {
        for (const Drawing &d : Drawings)
            if (d.Id == Id)
                return &d;
        return nullptr;
    }
    Drawing *FindDrawing(int Id) { return const_cast<Drawing *>(std::as_const(*this).FindDrawing(Id)); }
    // The drawing's place in the project, and among the drawings shown; -1 when it has none.
    int Position(int Id) const
    {
        for (size_t i = 0; i < Drawings.size(); ++i)
            if (Drawings[i].Id == Id)
                return int(i);
        return -1;
    }
    int VisiblePosition(int Id) const
    {
        int v = 0;
        for (const Drawing &d : Drawings) {
            if (d.Id == Id)
                return d.Hidden ? -1 : v;
            if (!d.Hidden)
                ++v;
        }
        return -1;
    }
    int VisibleCount() const
    {
        return int(std::count_if(Drawings.begin(), Drawings.end(), [](const Drawing &d) { return !d.Hidden; }));
    }
    Row *FindRow(const QString &Ref)
    {
        for (Row &r : Rows)
            if (r.Ref == Ref)
                return &r;
        return nullptr;
    }
    int AddDrawing(Drawing D)
    {
        D.Id = fNextId++;
        Drawings.push_back(D);
        return D.Id;
    }
    double QuantityOf(const Row &R) const
    {
        const Drawing *d = FindDrawing(R.Drawing);
        return d ? Quantity(R.Type, R.Points, *d) : NAN;
    }
    std::vector<double> PartsOf(const Row &R) const
    {
        const Drawing *d = FindDrawing(R.Drawing);
        return d ? Parts(R.Type, R.Points, *d) : std::vector<double>{};
    }
    double ToleranceOf(const Row &R) const
    {
        const Drawing *d = FindDrawing(R.Drawing);
        return d ? Tolerance(R.Type, R.Points, *d) : 0;
    }

private:
    int fNextId = 0;
};

// What a host keeps of a row: its reference, the stored text the control handed it, and the quantity.
struct SheetRow
{
    QString Ref, Text;
    double Quantity = 0;
};

// A difference between what is held and the model: which check, and what differed.
struct Mismatch
{
    QString Check, Detail;
    explicit operator bool() const { return !Check.isEmpty(); }
};

// Every drawing record (in the project's order) is the model's drawing, no two drawings share a number, and every
// row's text names its drawing's number at that drawing's scale, holds the model's points of the model's kind, and
// its quantity is theirs by the plain formulas.
inline Mismatch Compare(const Estimate &M, const QStringList &Records, const std::vector<SheetRow> &Rows)
{
    if (Records.size() != qsizetype(M.Drawings.size()))
        return {QStringLiteral("drawings"),
                QStringLiteral("%1 drawings, the model has %2").arg(Records.size()).arg(M.Drawings.size())};
    std::vector<DrawingRecord> records;
    for (qsizetype i = 0; i < Records.size(); ++i) {
        const DrawingRecord r = ReadDrawingRecord(Records.at(i));
        const Drawing &d = M.Drawings[size_t(i)];
        const auto differs = [&](const QString &What, const QString &Has, const QString &Model) {
            return Mismatch{QStringLiteral("record ") + What,
                            QStringLiteral("drawing %1 (%2 page %3): %4 %5, the model has %6\n%7")
                                .arg(i)
                                .arg(d.File)
                                .arg(d.Page)
                                .arg(What, Has, Model, Records.at(i))};
        };
        if (!r.Error.isEmpty())
            return {QStringLiteral("record"), r.Error};
        if (r.File != d.File || r.Page != d.Page)
            return differs(QStringLiteral("file"), r.File + QStringLiteral(" page ") + QString::number(r.Page),
                           d.File + QStringLiteral(" page ") + QString::number(d.Page));
        const auto frame = [](int DX, int DY, int SX, int SY) {
            return QStringLiteral("%1x%2 dpi, %3x%4").arg(DX).arg(DY).arg(SX).arg(SY);
        };
        if (r.DpiX != d.DpiX || r.DpiY != d.DpiY || r.SizeX != d.SizeX || r.SizeY != d.SizeY)
            return differs(QStringLiteral("resolution"), frame(r.DpiX, r.DpiY, r.SizeX, r.SizeY),
                           frame(d.DpiX, d.DpiY, d.SizeX, d.SizeY));
        const auto scale = [](const QString &S, double F, int U) {
            return QStringLiteral("%1 %2 (units %3)").arg(S).arg(F, 0, 'g', 17).arg(U);
        };
        if (r.Units != d.Units || r.Scale != d.Scale || r.Factor != d.Factor)
            return differs(QStringLiteral("scale"), scale(r.Scale, r.Factor, r.Units), scale(d.Scale, d.Factor, d.Units));
        const auto vertical = [&scale](bool Dual, const QString &S, double F, int U) {
            return (Dual ? QStringLiteral("dual, vertical ") : QStringLiteral("single, vertical ")) + scale(S, F, U);
        };
        // A drawing of one scale may have its vertical scale filled in as a copy of its scale whenever a takeoff
        // is stored on it; any other vertical scale (an old one left behind by a new scale) is wrong.
        const bool verticalAsModel = r.ScaleY == d.ScaleY && r.FactorY == d.FactorY;
        const bool verticalCopy = !d.Dual && r.ScaleY == r.Scale && r.FactorY == r.Factor;
        if (r.Dual != d.Dual || !(verticalAsModel || verticalCopy))
            return differs(QStringLiteral("vertical scale"), vertical(r.Dual, r.ScaleY, r.FactorY, r.Units),
                           vertical(d.Dual, d.ScaleY, d.FactorY, d.Units));
        if (r.Hidden != d.Hidden)
            return differs(QStringLiteral("hidden"), QString::number(r.Hidden), QString::number(d.Hidden));
        if (r.Rotation != d.Rotation)
            return differs(QStringLiteral("rotation"), QString::number(r.Rotation), QString::number(d.Rotation));
        records.push_back(r);
    }
    for (size_t i = 0; i < records.size(); ++i)
        for (size_t j = i + 1; j < records.size(); ++j)
            if (records[i].Number == records[j].Number)
                return {QStringLiteral("drawing number"), QStringLiteral("drawings %1 and %2 both have the number %3")
                                                              .arg(i)
                                                              .arg(j)
                                                              .arg(records[i].Number)};
    if (Rows.size() != M.Rows.size())
        return {QStringLiteral("rows"), QStringLiteral("%1 rows, the model has %2").arg(Rows.size()).arg(M.Rows.size())};
    for (const Row &row : M.Rows) {
        const auto h = std::find_if(Rows.begin(), Rows.end(), [&row](const SheetRow &s) { return s.Ref == row.Ref; });
        if (h == Rows.end())
            return {QStringLiteral("rows"), row.Ref + QStringLiteral(" is missing")};
        const Drawing &d = *M.FindDrawing(row.Drawing);
        const auto differs = [&](const QString &What, const QString &Has, const QString &Model) {
            return Mismatch{QStringLiteral("row ") + What,
                            QStringLiteral("%1 (%2 on %3 page %4): %5 %6, the model has %7\n%8")
                                .arg(row.Ref, QString::fromLatin1(KindName(row.Type)), d.File)
                                .arg(d.Page)
                                .arg(What, Has, Model, h->Text)};
        };
        const StoredTakeoff t = ReadStoredTakeoff(h->Text);
        if (!t.Error.isEmpty())
            return differs(QStringLiteral("text"), t.Error, QString());
        if (t.Action != int(row.Type))
            return differs(QStringLiteral("kind"), QString::number(t.Action), QString::number(int(row.Type)));
        const DrawingRecord &own = records[size_t(M.Position(row.Drawing))];
        if (t.Drawing != own.Number) {
            QString named = QStringLiteral("no drawing");
            for (size_t i = 0; i < records.size(); ++i)
                if (records[i].Number == t.Drawing)
                    named = records[i].File + QStringLiteral(" page ") + QString::number(records[i].Page);
            return differs(QStringLiteral("drawing"), QStringLiteral("number %1 (%2)").arg(t.Drawing).arg(named),
                           QStringLiteral("number %1").arg(own.Number));
        }
        if (t.BlockUnits != d.Units || t.BlockScale != d.Scale || t.BlockFactor != d.Factor || t.Units != d.Units ||
            t.Scale != d.Scale || t.Factor != d.Factor)
            return differs(QStringLiteral("scale"),
                           QStringLiteral("%1 %2 (units %3), cell %4 %5 (units %6)")
                               .arg(t.BlockScale)
                               .arg(t.BlockFactor, 0, 'g', 17)
                               .arg(t.BlockUnits)
                               .arg(t.Scale)
                               .arg(t.Factor, 0, 'g', 17)
                               .arg(t.Units),
                           QStringLiteral("%1 %2 (units %3)").arg(d.Scale).arg(d.Factor, 0, 'g', 17).arg(d.Units));
        // A row on a dual-scale drawing measures vertical distances at the drawing's vertical scale.
        if (t.Dual != d.Dual || (d.Dual && (t.ScaleY != d.ScaleY || t.FactorY != d.FactorY)))
            return differs(QStringLiteral("vertical scale"),
                           QStringLiteral("%1 %2 %3").arg(t.Dual ? "dual" : "single", t.ScaleY).arg(t.FactorY, 0, 'g', 17),
                           QStringLiteral("%1 %2 %3").arg(d.Dual ? "dual" : "single", d.ScaleY).arg(d.FactorY, 0, 'g', 17));
        if (t.Points != row.Points)
            return differs(QStringLiteral("points"), QString::number(t.Points.size()), QString::number(row.Points.size()));
        if (t.Rounding != 0)
            return differs(QStringLiteral("rounding"), QString::number(t.Rounding), QStringLiteral("0"));
        const double q = M.QuantityOf(row);
        if (!(std::abs(h->Quantity - q) <= M.ToleranceOf(row)))
            return differs(QStringLiteral("quantity"), QString::number(h->Quantity, 'f', 6), QString::number(q, 'f', 6));
    }
    return {};
}

// The labels of a printout (quantities to the cent in the user's number format) against the model's parts, in any
// order. Answers what differs, empty when they agree.
inline QString CompareLabels(const QStringList &Printed, std::vector<double> Expected)
{
    std::vector<double> printed;
    for (const QString &l : Printed)
        printed.push_back(QLocale::system().toDouble(l));
    std::sort(printed.begin(), printed.end());
    std::sort(Expected.begin(), Expected.end());
    bool same = printed.size() == Expected.size();
    for (size_t i = 0; same && i < printed.size(); ++i)
        same = std::abs(printed[i] - Expected[i]) <= 0.005 + 1e-9;
    if (same)
        return {};
    QStringList expected;
    for (double e : Expected)
        expected << QString::number(e, 'f', 4);
    return QStringLiteral("printed %1, the model's parts are %2")
        .arg(Printed.join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')));
}

// Factors of the architectural scales (inches of building per inch of paper) the walks choose from.
struct StandardScale
{
    const char *Text;
    double Factor;
};
inline const std::vector<StandardScale> &ArchitecturalScales()
{
    static const std::vector<StandardScale> s = {{"1/16\"", 192}, {"3/32\"", 128}, {"1/8\"", 96}, {"3/16\"", 64},
                                                 {"1/4\"", 48},   {"3/8\"", 32},   {"1/2\"", 24}, {"3/4\"", 16},
                                                 {"1\"", 12}};
    return s;
}

} // namespace tvxlmodel
