// Measurement and stored-text speed: areas and lengths of a 10,000-point cell with arcs, reading and writing a
// stored takeoff text at the worksheet cell's limit, and hit testing across 1,000 cells.
#include "core/draw_list.h"
#include "core/stored_text.h"
#include "paired.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <functional>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

class BenchDrawList : public TNXWCustomDrawList
{
public:
    void Draw() override {}

protected:
    void CircleHook(int, int, int) override {}
};

struct Project
{
    TNXWDrawingListOS Drawings;
    BenchDrawList List;
    Project()
    {
        SetTolerance(1e-5);
        Drawings.AddDrawingEntry(QStringLiteral("plan.tif"), 1, 200, 200, 17000, 22000, -1);
        List.SetDrawingList(&Drawings);
        List.Version = 4;
        List.SetSRC(QStringLiteral("Sheet1!$B$7"));
        List.XRes = List.YRes = 200;
        List.SetUnits(1);
        List.SetAdjFactor(4);
        List.SetTabletAction(taArea);
    }
};

// 20 rings of 500 points each (a move, lines, an arc through every tenth pair of points, a close back on the move's
// point): 10,000 points.
// One part of 10,000 points with arcs would pass the 10,000-vertex cap once its arcs are flattened.
QString ringsWithArcs()
{
    TNXWPointList l;
    constexpr int Rings = 20, PerRing = 500;
    for (int r = 0; r < Rings; ++r) {
        const double cx = 1000 + (r % 5) * 3000, cy = 1000 + (r / 5) * 3000, radius = 1200;
        for (int j = 0; j < PerRing; ++j) {
            const double t = 2 * std::numbers::pi * j / PerRing;
            const double s = j == PerRing - 1 ? 0 : t; // the close returns to the start
            const TNXWRealPoint p{std::round((cx + radius * std::cos(s)) * 1000) / 1000,
                                  std::round((cy + radius * std::sin(s)) * 1000) / 1000};
            TDrawAction a = daLine;
            if (j == 0)
                a = daMove;
            else if (j == PerRing - 1)
                a = daClose;
            else if (j % 10 == 5)
                a = daArc2;
            else if (j % 10 == 6)
                a = daArc3;
            l.AddPoint(a, p);
        }
    }
    return l.Text();
}

// One ring of 10,000 points without arcs: a wavy outline around a centre, closed back on its first point.
QString onePartOf10000()
{
    TNXWPointList l;
    constexpr int Points = 10000;
    for (int j = 0; j < Points; ++j) {
        const double t = 2 * std::numbers::pi * (j == Points - 1 ? 0 : j) / (Points - 1);
        const double radius = 4000 + 150 * std::sin(t * 60);
        const TNXWRealPoint p{std::round((8000 + radius * std::cos(t)) * 1000) / 1000,
                              std::round((8000 + radius * std::sin(t)) * 1000) / 1000};
        l.AddPoint(j == 0 ? daMove : j == Points - 1 ? daClose : daLine, p);
    }
    return l.Text();
}

// The same figure moved by half a unit: every line differs from the figure's own.
QString shifted(const QString &Text)
{
    TNXWPointList l;
    l.SetText(Text);
    for (int i = 0; i < l.Count(); ++i) {
        const TPointLine line = l.Line(i);
        l.SetStrings(i, TNXWPointList::PointLine(line.Action, {line.Point.X + 0.5, line.Point.Y + 0.5}));
    }
    return l.Text();
}

// The anchor's points: every line read once with from_chars (action, X, Y).
struct AnchorPoint
{
    int Action = 0;
    double X = 0, Y = 0;
};

void readAnchorPoints(const std::vector<QByteArray> &Bytes, std::vector<AnchorPoint> &Out)
{
    Out.resize(Bytes.size());
    for (std::size_t i = 0; i < Bytes.size(); ++i) {
        const char *c = Bytes[i].constData(), *end = c + Bytes[i].size();
        AnchorPoint &p = Out[i];
        c = std::from_chars(c, end, p.Action).ptr + 1;
        c = std::from_chars(c, end, p.X).ptr + 1;
        std::from_chars(c, end, p.Y);
    }
}

// The shoelace sum of every ring, arcs taken as their chords. What CalcArea does beyond this is the price of its
// rules (arcs, crossing test, units, sub-totals).
double shoelace(const std::vector<AnchorPoint> &Points)
{
    double total = 0, ring = 0, x0 = 0, y0 = 0, px = 0, py = 0;
    for (const AnchorPoint &p : Points) {
        if (p.Action == daMove) {
            total += std::abs(ring) / 2;
            ring = 0;
            x0 = p.X;
            y0 = p.Y;
        } else {
            ring += px * p.Y - p.X * py;
        }
        px = p.X;
        py = p.Y;
    }
    ring += px * y0 - x0 * py;
    return total + std::abs(ring) / 2;
}

// The cell's lines as Latin-1 bytes, as the anchor reads them.
std::vector<QByteArray> anchorBytes(const QString &Text)
{
    TNXWPointList l;
    l.SetText(Text);
    std::vector<QByteArray> bytes;
    bytes.reserve(static_cast<std::size_t>(l.Count()));
    for (int i = 0; i < l.Count(); ++i)
        bytes.push_back(l.Strings(i).toLatin1());
    return bytes;
}

// Points read before: CalcArea on points it has read, against the shoelace sum over points read before.
void BM_CalcArea(benchmark::State &state)
{
    Project p;
    const QString text = ringsWithArcs();
    p.List.CurrentList()->SetText(text);
    p.List.CalcArea(true);
    std::vector<AnchorPoint> points;
    readAnchorPoints(anchorBytes(text), points);
    double anchorArea = 0;
    tvxlbench::RunPaired(
        state,
        [&] {
            p.List.CalcArea(true);
            benchmark::DoNotOptimize(p.List.digArea);
        },
        [&] {
            anchorArea = shoelace(points);
            benchmark::DoNotOptimize(anchorArea);
        });
    state.SetItemsProcessed(state.iterations() * p.List.CurrentList()->Count());
}
BENCHMARK(BM_CalcArea)->Unit(benchmark::kMillisecond)->UseManualTime();

// One line of a cell's text (a point in the middle) changed, and back at the next turn, with CalcArea after each
// change, against reading every line with from_chars and the shoelace sum, the least any reader of the text can do.
// Moved gives the changed line from the line as it was; answers the last area measured.
double runAfterEdit(benchmark::State &state, const QString &Text, const std::function<QString(const TPointLine &)> &Moved)
{
    Project p;
    TNXWPointList *pl = p.List.CurrentList();
    pl->SetText(Text);
    p.List.CalcArea(true);
    const int edited = pl->Count() / 2 + 3;
    const QString lines[2] = {pl->Strings(edited), Moved(pl->Line(edited))};
    const std::vector<QByteArray> bytes = anchorBytes(Text);
    std::vector<AnchorPoint> points;
    int turn = 0;
    tvxlbench::RunPaired(
        state,
        [&] {
            pl->SetStrings(edited, lines[++turn % 2]);
            p.List.CalcArea(true);
            benchmark::DoNotOptimize(p.List.digArea);
        },
        [&] {
            readAnchorPoints(bytes, points);
            benchmark::DoNotOptimize(shoelace(points));
        });
    state.SetItemsProcessed(state.iterations() * pl->Count());
    return p.List.digArea;
}

// Twenty rings with arcs, one point moved far.
void BM_CalcAreaAfterEdit(benchmark::State &state)
{
    runAfterEdit(state, ringsWithArcs(),
                 [](const TPointLine &) { return TNXWPointList::PointLine(daLine, {7000.125, 7000.5}); });
}
BENCHMARK(BM_CalcAreaAfterEdit)->Unit(benchmark::kMillisecond)->UseManualTime();

// One part of 10,000 points, one point moved a little (the part stays simple).
void BM_CalcAreaOnePartAfterEdit(benchmark::State &state)
{
    const double area = runAfterEdit(state, onePartOf10000(), [](const TPointLine &l) {
        return TNXWPointList::PointLine(daLine, {l.Point.X + 0.5, l.Point.Y - 0.25});
    });
    if (!(area > 0))
        state.SkipWithError("the figure measured no area");
}
BENCHMARK(BM_CalcAreaOnePartAfterEdit)->Unit(benchmark::kMillisecond)->UseManualTime();

// Every line read again (the cell's text set anew, as from a stored text, the figure moved by turns so that no
// line is the one measured before): CalcArea against the same anchor.
void BM_CalcAreaAfterNewText(benchmark::State &state)
{
    Project p;
    TNXWPointList *pl = p.List.CurrentList();
    const QString texts[2] = {ringsWithArcs(), shifted(ringsWithArcs())};
    pl->SetText(texts[0]);
    const std::vector<QByteArray> bytes = anchorBytes(texts[0]);
    std::vector<AnchorPoint> points;
    int turn = 0;
    tvxlbench::RunPaired(
        state,
        [&] {
            pl->SetText(texts[++turn % 2]);
            p.List.CalcArea(true);
            benchmark::DoNotOptimize(p.List.digArea);
        },
        [&] {
            readAnchorPoints(bytes, points);
            benchmark::DoNotOptimize(shoelace(points));
        });
    state.SetItemsProcessed(state.iterations() * pl->Count());
}
BENCHMARK(BM_CalcAreaAfterNewText)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_CalcContLength(benchmark::State &state)
{
    Project p;
    p.List.CurrentList()->SetText(ringsWithArcs());
    p.List.SetTabletAction(taContLine);
    for (auto _ : state) {
        p.List.CalcContLength();
        benchmark::DoNotOptimize(p.List.digLength);
    }
    state.SetItemsProcessed(state.iterations() * p.List.CurrentList()->Count());
}
BENCHMARK(BM_CalcContLength)->Unit(benchmark::kMillisecond);

// A stored text filled with point lines up to the 32,760 characters a worksheet cell takes.
QString fullStoredText()
{
    Project p;
    TNXWPointList *pl = p.List.CurrentList();
    const QString header = DrawingDataHeader() + QStringLiteral("\r\n");
    for (int k = 0;; ++k) {
        pl->AddPoint(k == 0 ? daMove : daLine, {1000.125 + k, 2000.5 + (k % 37)});
        if (header.size() + p.List.compressDrawing().size() > MaxDrawingDataLength) {
            pl->Delete(pl->Count() - 1);
            break;
        }
    }
    return MakeDrawingData(p.List.compressDrawing());
}

void BM_StoredTextParseCompress(benchmark::State &state)
{
    const QString text = fullStoredText();
    const QString body = DrawingDataBody(text);
    Project p;
    for (auto _ : state) {
        p.List.Append(body, QStringLiteral("Sheet1!$B$7"));
        benchmark::DoNotOptimize(p.List.compressDrawing());
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
    state.counters["chars"] = static_cast<double>(text.size());
}
BENCHMARK(BM_StoredTextParseCompress)->Unit(benchmark::kMicrosecond);

void BM_TestPoint1000Cells(benchmark::State &state)
{
    Project p;
    p.List.SetTabletAction(taCount);
    for (int c = 0; c < 1000; ++c) {
        p.List.SetSRC(QStringLiteral("Sheet1!$A$%1").arg(c + 1));
        for (int k = 0; k < 5; ++k)
            p.List.CurrentList()->AddPoint(daPoint, {double(c * 10 + k), double(k * 7)});
    }
    p.List.SetSelectRadius(3);
    TNXWCustomCellList *cells = p.Drawings.celllist();
    for (auto _ : state) {
        int hits = 0;
        for (int c = 0; c < cells->Count(); ++c) {
            cells->SetCellIndex(c);
            p.List.TestPoint(c * 10 + 2, 14);
            hits += p.List.SelectedPoint != -1;
            p.List.SelectedPoint = -1;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TestPoint1000Cells)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
