// Quantities of the current cell: areas, continuous and section lengths and counts. The geometry is done in paper
// units (drawing units over the resolution, in inches or centimetres) and scaled to real-world units by the
// adjustment factors at the end, so that dual scale and skewed axes only touch the final step.
#include "core/draw_list.h"

#include "core/geometry_rings.h"
#include "core/point_figures.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <numbers>

namespace {

constexpr double CmPerInch = 2.54;
// Parts with more ring vertices are refused: the crossing test is quadratic.
constexpr int MaxAreaVertices = 10000;
constexpr double TwoDegrees = 0.03490658503988659;

} // namespace

bool TNXWCustomDrawList::finiteQuantity(double &Value, const QString &Caption, bool Show)
{
    if (std::isfinite(Value))
        return true;
    // Factors or coordinates far beyond any drawing overflow the arithmetic: the quantity is refused, never handed
    // on as infinity under a text that shows a number.
    Value = 0;
    if (Show)
        SendMessage(Caption, QStringLiteral("The quantity is too large to calculate. Check the scale and the "
                                            "points of the takeoff."));
    return false;
}

// --- paper units ----------------------------------------------------------------------------------------------------

// Inches on paper to the units of each axis: centimetres under metric units, inches otherwise.
static RXYCoord PaperUnits(double x, double y, int units, int xAxisUnits, int yAxisUnits)
{
    RXYCoord r{x, y};
    if (units == kUnitsMetric) {
        if (xAxisUnits == kAxisInches)
            r.X *= CmPerInch;
        if (yAxisUnits == kAxisInches)
            r.Y *= CmPerInch;
    } else if (IsEnglishUnits(units)) {
        if (xAxisUnits == kAxisCentimetres)
            r.X /= CmPerInch;
        if (yAxisUnits == kAxisCentimetres)
            r.Y /= CmPerInch;
    }
    return r;
}

void TNXWCustomDrawList::checkResolution() const
{
    if (XRes * YRes == 0)
        throw eNXWCalcEngineException(QStringLiteral("XRes and/or YRes is 0."));
}

RXYCoord TNXWCustomDrawList::LongPointRXY(QPoint P) const
{
    // Without a resolution there are no paper units; the measurements refuse such a drawing before they get here.
    if (XRes * YRes == 0)
        return {};
    return PaperUnits(P.x() / XRes, P.y() / YRes, Units(), fXAxis.axUnits, fYAxis.axUnits);
}

RXYCoord TNXWCustomDrawList::PointRXY(const TNXWRealPoint &P) const
{
    if (XRes * YRes == 0)
        return {};
    const RXYCoord r = PaperUnits(P.X / XRes, P.Y / YRes, fPaperUnits >= 0 ? fPaperUnits : Units(), fXAxis.axUnits,
                                  fYAxis.axUnits);
    return {Round4(r.X), Round4(r.Y)};
}

RXYCoord TNXWCustomDrawList::MakeRXY(const QString &Line) const
{
    TDrawAction a = daNone;
    TNXWRealPoint p;
    TNXWPointList::SplitPointLine(Line, a, p);
    return PointRXY({Round4(p.X), Round4(p.Y)});
}

void TNXWCustomDrawList::unRXY(double rX, double rY, double &dX, double &dY) const
{
    const int u = Units();
    if (u == kUnitsMetric) {
        if (fXAxis.axUnits == kAxisInches)
            rX /= CmPerInch;
        if (fYAxis.axUnits == kAxisInches)
            rY /= CmPerInch;
    } else if (IsEnglishUnits(u)) {
        if (fXAxis.axUnits == kAxisCentimetres)
            rX *= CmPerInch;
        if (fYAxis.axUnits == kAxisCentimetres)
            rY *= CmPerInch;
    }
    dX = rX * XRes;
    dY = rY * YRes;
}

double TNXWCustomDrawList::DualDistance(const RXYCoord &P1, const RXYCoord &P2) const
{
    double f, g;
    if (ScaleSkew() == 0) {
        // The general formula below gives the same without skew, but through tan(π/2) ≈ 1.6E16.
        f = std::abs(P2.X - P1.X);
        g = std::abs(P2.Y - P1.Y);
    } else {
        const double cx = (P2.Y - P1.Y - fSlopeY * P2.X + fSlopeX * P1.X) / (fSlopeX - fSlopeY);
        const double cy = P1.Y + fSlopeX * (cx - P1.X);
        f = std::hypot(cx - P1.X, cy - P1.Y);
        g = std::hypot(P2.X - cx, P2.Y - cy);
    }
    return std::hypot(f * fAdjFactor, g * fAdjFactorY);
}

double TNXWCustomDrawList::RoundLength(double x)
{
    double d = 0;
    const int code = Rounding();
    if (code == 0)
        return x;
    if (Units() == kUnitsMetric) {
        switch (code) {
        case 1: d = 1; break;
        case 2: d = 2; break;
        case 3: d = 10; break;
        case 4: d = 100; break;
        default: return x;
        }
    } else {
        switch (code) {
        case 1: d = 1; break;
        case 2: d = 2; break;
        case 3: d = 3; break;
        case 4: d = 4; break;
        case 5: d = 1.5; break;
        case 6: d = 12; break;
        case 7: d = 0.5; break;
        default: return x;
        }
    }
    const double v = x * d;
    if (RoundUp()) {
        // Up to the next step; a length already on a step (within the noise of the factor arithmetic) stays.
        return std::ceil(v - 1e-9 * std::max(1.0, std::abs(v))) / d;
    }
    return std::nearbyint(v) / d;
}

TNXWRealPoint TNXWCustomDrawList::linePoint(int i) const
{
    const TNXWPointList *pl = fMeasured ? fMeasured : CurrentList();
    return pl && i >= 0 && i < pl->Count() ? pl->Line(i).Point : TNXWRealPoint{};
}

TDrawAction TNXWCustomDrawList::lineActionAt(int i) const
{
    const TNXWPointList *pl = fMeasured ? fMeasured : CurrentList();
    return pl && i >= 0 && i < pl->Count() ? pl->Line(i).Action : daNone;
}

RXYCoord TNXWCustomDrawList::lineRXY(int i) const
{
    const TNXWRealPoint p = linePoint(i);
    // Bit for bit, as ringFacts compares: the conversion is the same for the same point and settings.
    const RXYMemo key{std::bit_cast<quint64>(p.X),
                      std::bit_cast<quint64>(p.Y),
                      std::bit_cast<quint64>(XRes),
                      std::bit_cast<quint64>(YRes),
                      fPaperUnits >= 0 ? fPaperUnits : Units(),
                      fXAxis.axUnits,
                      fYAxis.axUnits};
    if (fRXYKept && key == fRXYKey)
        return fRXYValue;
    fRXYValue = PointRXY({Round4(p.X), Round4(p.Y)});
    fRXYKey = key;
    fRXYKept = true;
    return fRXYValue;
}

double TNXWCustomDrawList::SegmentLength(int iLine, bool bNegative)
{
    const TNXWPointList *pl = fMeasured ? fMeasured : CurrentList();
    if (!pl || pl->Count() < 2 || iLine < 1 || iLine >= pl->Count())
        return 0;
    // The start first: it is the end the segment before converted.
    const RXYCoord from = lineRXY(iLine - 1);
    const RXYCoord to = lineRXY(iLine);
    double len = RoundLength(DualDistance(from, to));
    if (bNegative)
        len = -len;
    // A length beyond measure shows as 0; the total that sums it reports the error.
    if (fSegmentTextLater)
        fSegmentPending = std::isfinite(len) ? len : 0;
    else
        digSegmentString = FormatResult(std::isfinite(len) ? len : 0);
    return len;
}

// A whole length formats only the segment text that is left to be read: the last one, or the one a sub-total's
// handler may read.
void TNXWCustomDrawList::formatPendingSegment()
{
    if (fSegmentPending) {
        digSegmentString = FormatResult(*fSegmentPending);
        fSegmentPending.reset();
    }
}

void TNXWCustomDrawList::clearSegmentText()
{
    fSegmentPending.reset();
    digSegmentString.clear();
}

double TNXWCustomDrawList::LineLength(int iIndex, bool bNegative)
{
    digLength += SegmentLength(iIndex, bNegative);
    digLengthString = FormatResult(digLength);
    return digLength;
}

// --- area -----------------------------------------------------------------------------------------------------------

void TNXWCustomDrawList::AreaState::reset()
{
    MinX = MinY = std::numeric_limits<double>::max();
    MaxX = MaxY = -std::numeric_limits<double>::max();
    Counter = 0;
}

double TNXWCustomDrawList::paperArea(double a) const
{
    double p = a / (XRes * YRes);
    const int u = Units();
    if (u == kUnitsMetric) {
        if (fXAxis.axUnits == kAxisInches)
            p *= CmPerInch;
        if (fYAxis.axUnits == kAxisInches)
            p *= CmPerInch;
    } else if (IsEnglishUnits(u)) {
        if (fXAxis.axUnits == kAxisCentimetres)
            p /= CmPerInch;
        if (fYAxis.axUnits == kAxisCentimetres)
            p /= CmPerInch;
    }
    return Round4(p);
}

void TNXWCustomDrawList::reportSubTotal(double a, bool Convert, AreaState &st)
{
    if (!PrintMeasure)
        return;
    digSubTotal = fAdjFactor * fAdjFactorY * a;
    if (!std::isfinite(digSubTotal))
        digSubTotal = 0; // the area's total reports the error
    // A converted part is labelled as the area counts it: its paper area kept to four decimals, then scaled. Rounding
    // after the scale would print the last cent off the quantity the workbook holds.
    double label = Convert ? fAdjFactor * fAdjFactorY * paperArea(a) : digSubTotal;
    if (!std::isfinite(label))
        label = 0;
    digSubTotalString = FormatResult(label);
    digAveCoord = {(st.MinX + st.MaxX) / 2, (st.MinY + st.MaxY) / 2};
    if (OnSubCalculation)
        OnSubCalculation(this);
    st.reset();
}

// The ring of lines s..e (drawing units, arcs flattened once) and the vertex count the 10,000 cap is checked
// against, over lines s..counted: one for every line, and for an arc end the number of points its flattening
// counts in paper units.
int TNXWCustomDrawList::partRing(int s, int e, int counted, TNewPolyArray &ring) const
{
    const TPointLines &lines = fMeasured->Parsed();
    ring.assign(1, TPolyArrayEntry{});
    ring.reserve(static_cast<std::size_t>(e - s) + 2);
    int count = 1;
    int n = 0, arcs = 0;
    TNXWRealPoint middle;
    bool haveMiddle = false;
    for (int j = s; j <= e; ++j) {
        const TDrawAction a = lines[static_cast<std::size_t>(j)].Action;
        const TNXWRealPoint &p = lines[static_cast<std::size_t>(j)].Point;
        if (a == daArc2) {
            middle = p;
            haveMiddle = true;
        } else if (a == daArc3 && haveMiddle && count > 1) {
            int k = 1;
            FlattenArc(ring, count, ring[static_cast<std::size_t>(count - 1)].Coord, middle, p, &k);
            haveMiddle = false;
            if (j >= 2 && j <= counted) {
                n += k;
                ++arcs;
            }
            continue;
        } else {
            ring.push_back({p, false});
            ++count;
        }
        if (j > counted)
            continue;
        if (a != daArc3) {
            ++n;
        } else if (j >= 2) {
            ++n;
            ++arcs;
        }
    }
    // An arc's point count in paper units may round one off its count in drawing units (and differ more when the
    // axes are scaled apart); only near the cap does that matter, and there it is counted as it always was.
    const RXYCoord unit = PaperUnits(1, 1, Units(), fXAxis.axUnits, fYAxis.axUnits);
    if (arcs > 0 && (XRes != YRes || unit.X != unit.Y || n + 2 * arcs > MaxAreaVertices)) {
        n = 0;
        for (int j = s; j <= counted; ++j) {
            const TDrawAction a = lines[static_cast<std::size_t>(j)].Action;
            if (a == daArc3) {
                if (j >= 2) {
                    RCircle c;
                    int k = 1;
                    double start = 0, end = 0, sweep = 0, step = 0;
                    ArcStep(lineRXY(j - 2), lineRXY(j - 1), lineRXY(j), c, k, start, end, sweep, step);
                    n += k;
                }
            } else {
                ++n;
            }
        }
    }
    return n;
}

// The points before a circle's or rectangle's last line, counted as a part's are (an arc end counts the points of
// its flattening): its start and middle make two.
int TNXWCustomDrawList::shapePointCount(int s, int e) const
{
    const TPointLines &lines = fMeasured->Parsed();
    int n = 0;
    for (int j = s; j <= e; ++j) {
        if (lines[static_cast<std::size_t>(j)].Action != daArc3) {
            ++n;
        } else if (j >= 2) {
            RCircle c;
            int k = 1;
            double start = 0, end = 0, sweep = 0, step = 0;
            ArcStep(lineRXY(j - 2), lineRXY(j - 1), lineRXY(j), c, k, start, end, sweep, step);
            n += k;
        }
    }
    return n;
}

TNXWCustomDrawList::RingFacts TNXWCustomDrawList::ringFacts(int s, int e, int counted, int fewest)
{
    const TPointLines &lines = fMeasured->Parsed();
    // An arc end reads the two lines before it, and whether a line has two before it counts: the lines from two
    // before the part on are what its facts are worked out from, wherever the part sits in the list.
    const int lo = std::max(0, s - 2);
    const int offsets[4] = {s - lo, e - lo, counted - lo, fewest};
    const double settings[6] = {XRes, YRes, static_cast<double>(Units()), static_cast<double>(fXAxis.axUnits),
                                static_cast<double>(fYAxis.axUnits), GetTolerance()};
    const auto from = lines.begin() + lo, to = lines.begin() + e + 1;
    // Bit for bit: a coordinate of -0 or a NaN is a change like any other.
    const auto sameLine = [](const TPointLine &a, const TPointLine &b) {
        return a.Action == b.Action && std::bit_cast<quint64>(a.Point.X) == std::bit_cast<quint64>(b.Point.X) &&
               std::bit_cast<quint64>(a.Point.Y) == std::bit_cast<quint64>(b.Point.Y);
    };
    const auto sameSettings = [&](const double (&kept)[6]) {
        for (int k = 0; k < 6; ++k)
            if (std::bit_cast<quint64>(kept[k]) != std::bit_cast<quint64>(settings[k]))
                return false;
        return true;
    };
    if (fRingMemoNext >= fRingMemo.size())
        fRingMemo.resize(fRingMemoNext + 1);
    RingMemo &m = fRingMemo[fRingMemoNext++];
    const bool samePart = m.Valid && std::equal(std::begin(offsets), std::end(offsets), std::begin(m.Offsets)) &&
                          sameSettings(m.Settings);
    if (samePart && std::equal(m.Lines.begin(), m.Lines.end(), from, to, sameLine)) {
        SetGeoRoutine(m.Facts.GeoRoutine);
        SetGeoError(m.Facts.GeoError);
        return m.Facts;
    }
    // The same part with some of its lines changed, which was simple: its unchanged edges still do not cross.
    const bool wasSimple = samePart && m.Facts.Simple && !m.Edges.empty();
    m.Valid = false;
    RingFacts f;
    TNewPolyArray ring;
    TLineArray edges;
    f.Vertices = partRing(s, e, counted, ring);
    if (f.Vertices >= fewest && f.Vertices <= MaxAreaVertices) {
        // The ring is measured as entered: a part that does not end on its start point is not closed, and the
        // kernel says so (estimators rely on that warning to find an outline they never closed).
        const int vertices = static_cast<int>(ring.size()) - 1;
        BuildPolygonEdges(edges, ring, vertices);
        const std::optional<bool> stays = wasSimple ? StaysSimple(m.Edges, edges) : std::nullopt;
        f.Simple = stays ? *stays : IsSimpleEdges(edges);
        if (f.Simple)
            f.Area = AreaPolyN(ring, vertices);
    }
    f.GeoError = GetGeoError();
    f.GeoRoutine = GetGeoRoutine();
    std::copy(std::begin(offsets), std::end(offsets), std::begin(m.Offsets));
    std::copy(std::begin(settings), std::end(settings), std::begin(m.Settings));
    m.Lines.assign(from, to);
    m.Facts = f;
    m.Edges = std::move(edges);
    m.Valid = true;
    return f;
}

double TNXWCustomDrawList::polygonArea(int s, int e, int counted, int fewest, bool ShowErrors, AreaState &st)
{
    const RingFacts f = ringFacts(s, e, counted, fewest);
    const int n = f.Vertices;
    if (n < fewest)
        return 0;
    if (n > MaxAreaVertices) {
        SendMessage(QStringLiteral("Area Calculation"), QStringLiteral("Too many points (") + QString::number(n) +
                                                            QStringLiteral(") to calculate area. Break area into "
                                                                           "several sub areas."));
        return 0;
    }
    if (!f.Simple) {
        ComplexAreaDetected = true;
        reportSubTotal(0, true, st);
        return 0;
    }
    double a = f.Area;
    if (lineActionAt(s) == daNegMove)
        a = -a;
    const int err = GetGeoError();
    if (err != geoNoError) {
        a = 0;
        if (ShowErrors) {
            QString msg;
            if (err == geoTooFewEntries)
                msg = QStringLiteral("Not enough points to calculate area.");
            else if (err == geoRingNotClosed)
                msg = QStringLiteral("Area not closed - can't calculate area.");
            else
                msg = QStringLiteral("Unknown error - ") + QString::number(err) + QLatin1Char('.');
            SendMessage(QStringLiteral("Area Error"), msg);
        }
        return 0;
    }
    reportSubTotal(a, true, st);
    return paperArea(a);
}

double TNXWCustomDrawList::circleArea(int s, AreaState &st)
{
    RCircle c;
    CircleEquation(1, lineRXY(s), lineRXY(s + 1), lineRXY(s + 2), c);
    // Collinear points have no circle; point entry refuses them, a hand-edited text measures 0.
    double a = GetGeoError() == geoNoError ? std::numbers::pi * c.R * c.R : 0;
    if (lineActionAt(s) != daCircle1)
        a = -a;
    st.reset();
    for (int k = s; k <= s + 2; ++k)
        st.extend(linePoint(k));
    reportSubTotal(a, false, st);
    return a;
}

double TNXWCustomDrawList::rectangleArea(int s, AreaState &st)
{
    TNewPolyArray ring(5);
    ring[1].Coord = lineRXY(s);
    ring[2].Coord = lineRXY(s + 1);
    ring[3].Coord = lineRXY(s + 2);
    ring[4].Coord = ring[1].Coord;
    // The three corners span half the rectangle.
    double a = 2 * AreaPolyN(ring, 4);
    if (GetGeoError() != geoNoError)
        return 0;
    if (lineActionAt(s) != daRect1)
        a = -a;
    st.reset();
    st.extend(linePoint(s));
    st.extend(linePoint(s + 2));
    reportSubTotal(a, false, st);
    return a;
}

int TNXWCustomDrawList::CalcArea(bool ShowErrors)
{
    const tvxl::Temporarily<const TNXWPointList *> measured(fMeasured, CurrentList());
    ComplexAreaDetected = false;
    checkResolution();
    const tvxl::Temporarily<int> paper(fPaperUnits, Units());
    AreaState st;
    st.reset();

    const TNXWPointList *pl = CurrentList();
    const int count = pl ? pl->Count() : 0;
    int result = 1;
    if (count < 3) {
        if (count == 0)
            digArea = 0;
        else
            result = 2;
        digAreaString = FormatResult(digArea);
        return result;
    }

    double area = 0;
    fRingMemoNext = 0;
    const TPointLines &lines = pl->Parsed();
    ForEachFigure(lines, TFigureRules::Area(), [&](const TFigure &f) {
        if (f.Kind == TFigureKind::Annotation)
            return;
        // The sub-total's label sits amid the points the part was entered with (its close line aside).
        const int last = f.Kind == TFigureKind::Path ? f.Last : f.Last - 1;
        for (int j = f.First; j <= last; ++j) {
            const TDrawAction a = lines[static_cast<std::size_t>(j)].Action;
            if (a != daClose && (a != daArc3 || j >= 2))
                st.extend(lines[static_cast<std::size_t>(j)].Point);
        }
        switch (f.Kind) {
        case TFigureKind::Path:
            switch (f.End) {
            case TPathEnd::Closed:
                area += polygonArea(f.First, f.Last, f.Last - 1, 1, ShowErrors, st);
                break;
            case TPathEnd::NextPart:
                // An open part ends where the next begins, with the new part's first point: only a part that
                // returns to its own start there is closed.
                area += polygonArea(f.First, f.Last + 1, f.Last, 1, ShowErrors, st);
                break;
            case TPathEnd::ListEnd:
                area += polygonArea(f.First, f.Last, f.Last, 3, ShowErrors, st);
                break;
            default:
                break;
            }
            break;
        case TFigureKind::Circle:
        case TFigureKind::Rectangle: {
            const bool circle = f.Kind == TFigureKind::Circle;
            const int n = shapePointCount(f.First, f.Last - 1);
            if (n == 2) {
                area += circle ? circleArea(f.First, st) : rectangleArea(f.First, st);
            } else {
                SendMessage(circle ? QStringLiteral("Circle Error") : QStringLiteral("Rectangle Error"),
                            (circle ? QStringLiteral("Trying to calculate circle area with ")
                                    : QStringLiteral("Trying to calculate rectangle area with ")) +
                                QString::number(n) + QStringLiteral(" points."));
            }
            break;
        }
        default:
            break;
        }
    });

    // Parts the list no longer has keep nothing.
    fRingMemo.resize(fRingMemoNext);
    digArea = fAdjFactor * fAdjFactorY * area;
    finiteQuantity(digArea, QStringLiteral("Area Error"), ShowErrors);
    digAreaString = FormatResult(digArea);
    return result;
}

// --- lengths --------------------------------------------------------------------------------------------------------

void TNXWCustomDrawList::endRun(int j, int &r)
{
    digLength += digSubTotal;
    formatPendingSegment();
    if (PrintMeasure) {
        digSubTotalString = FormatResult(std::isfinite(digSubTotal) ? digSubTotal : 0);
        const TNXWRealPoint a = linePoint(j);
        const TNXWRealPoint b = j > 0 ? linePoint(j - 1) : a;
        digAveCoord = {(std::min(a.X, b.X) + std::max(a.X, b.X)) / 2, (std::min(a.Y, b.Y) + std::max(a.Y, b.Y)) / 2};
        if (OnSubCalculation)
            OnSubCalculation(this);
    }
    digSubTotal = 0;
    r = 0;
}

double TNXWCustomDrawList::arcLength(int k, bool Neg)
{
    const RXYCoord p1 = lineRXY(k);
    const RXYCoord p2 = lineRXY(k + 1);
    const RXYCoord p3 = lineRXY(k + 2);
    RCircle c;
    int n = 0;
    double t1 = 0, t3 = 0, sweep = 0;
    ArcSweep(p1, p2, p3, c, n, t1, t3, sweep);
    double len;
    if (c.R == -1) {
        // Three points on a line: the "arc" is the path through them.
        len = DualDistance(p1, p2) + DualDistance(p2, p3);
    } else if (!DualScale()) {
        len = fAdjFactor * std::abs(sweep) * c.R;
    } else {
        const int m = static_cast<int>(std::trunc(std::abs(sweep) / TwoDegrees));
        const double dir = sweep < 0 ? -1 : 1;
        RXYCoord prev{c.X + c.R * std::cos(t1), c.Y + c.R * std::sin(t1)};
        len = 0;
        for (int q = 1; q <= m; ++q) {
            const double t = WrapAngle(t1 + dir * q * TwoDegrees);
            const RXYCoord pt{c.X + c.R * std::cos(t), c.Y + c.R * std::sin(t)};
            len += DualDistance(prev, pt);
            prev = pt;
        }
        len += DualDistance(prev, RXYCoord{c.X + c.R * std::cos(t3), c.Y + c.R * std::sin(t3)});
    }
    return Neg && TabletAction() != taArea ? -len : len;
}

double TNXWCustomDrawList::circlePerimeter(int k, bool Neg)
{
    RCircle c;
    CircleEquation(1, lineRXY(k), lineRXY(k + 1), lineRXY(k + 2), c);
    if (GetGeoError() != geoNoError)
        return 0;
    double len = 0;
    if (!DualScale()) {
        len = fAdjFactor * 2 * std::numbers::pi * c.R;
    } else {
        RXYCoord prev{c.X + c.R, c.Y};
        for (int q = 1; q <= 180; ++q) {
            const double t = q * TwoDegrees;
            const RXYCoord pt{c.X + c.R * std::cos(t), c.Y + c.R * std::sin(t)};
            len += DualDistance(prev, pt);
            prev = pt;
        }
    }
    return Neg && TabletAction() != taArea ? -len : len;
}

// What one line adds to the running length: segments, arcs, whole circles and rectangles, and the signs.
void TNXWCustomDrawList::lengthLine(int i, TDrawAction a, bool area, int &c, int &r, bool &neg)
{
    switch (a) {
    case daMove:
    case daNegMove:
        // A move starts a run even after one that ended: otherwise a single line after it never ends its run, and a
        // circle or rectangle that follows takes its sub-total over and loses that line.
        r = 1;
        ++c;
        neg = a == daNegMove && !area;
        break;
    case daLine:
        digSubTotal += SegmentLength(i, neg);
        ++r;
        ++c;
        break;
    case daClose:
        digSubTotal += SegmentLength(i, neg);
        if (r > 1)
            endRun(i, r);
        ++c;
        break;
    case daArc3:
        if (i >= 2)
            digSubTotal += arcLength(i - 2, neg);
        r += 3;
        clearSegmentText();
        break;
    case daCircle1:
    case daRect1:
        neg = false;
        break;
    case daNegCircle1:
    case daNegRect1:
        neg = !area;
        break;
    case daCircle3:
        if (i >= 2) {
            digSubTotal = circlePerimeter(i - 2, neg);
            endRun(i, r);
        }
        c += 3;
        clearSegmentText();
        break;
    case daRect3:
        if (i >= 2) {
            const double sides = SegmentLength(i, false) + SegmentLength(i - 1, false);
            digSubTotal = 2 * (neg && !area ? -sides : sides);
            endRun(i, r);
        }
        c += 3;
        break;
    default:
        break;
    }
}

int TNXWCustomDrawList::CalcContLength()
{
    const tvxl::Temporarily<const TNXWPointList *> measured(fMeasured, CurrentList());
    checkResolution();
    const tvxl::Temporarily<int> paper(fPaperUnits, Units());
    fSegmentPending.reset();
    const tvxl::Temporarily<bool> segmentTextLater(fSegmentTextLater, true);
    const tvxl::ScopeExit lastSegment([this] { formatPendingSegment(); });
    digLength = 0;
    digSubTotal = 0;
    int c = 0;
    int r = 0;
    bool neg = false;
    const TNXWPointList *pl = CurrentList();
    const int count = pl ? pl->Count() : 0;
    fdigCount = count;

    int result = 1;
    if (count > 0) {
        result = 2;
        r = 1;
        const bool area = TabletAction() == taArea;
        const TPointLines &lines = pl->Parsed();
        ForEachFigure(lines, TFigureRules::Lengths(), [&](const TFigure &f) {
            if (f.Kind == TFigureKind::Annotation)
                return;
            // A run still open ends where the next figure begins.
            if (IsPartStart(lines[static_cast<std::size_t>(f.First)].Action) && r > 1)
                endRun(f.First - 1, r);
            for (int i = f.First; i <= f.Last; ++i)
                lengthLine(i, lines[static_cast<std::size_t>(i)].Action, area, c, r, neg);
        });
        if (r > 0 && digSubTotal != 0)
            endRun(count - 1, r);
    }
    fdigCount = c;
    fdigCountString = QString::number(c);
    finiteQuantity(digLength, QStringLiteral("Length Error"), true);
    digLengthString = FormatResult(digLength);
    return result;
}

int TNXWCustomDrawList::CalcSecLength()
{
    const tvxl::Temporarily<const TNXWPointList *> measured(fMeasured, CurrentList());
    checkResolution();
    digLength = 0;
    digSegmentString.clear();
    const TNXWPointList *pl = CurrentList();
    const int count = pl ? pl->Count() : 0;
    int result = 1;
    int counted = 0;
    if (count == 1) {
        result = 2;
    } else if (count > 1) {
        bool neg = false;
        TNXWRealPoint start;
        for (int i = 0; i < count; ++i) {
            const TDrawAction a = lineActionAt(i);
            if (a == daMove || a == daNegMove) {
                start = linePoint(i);
                neg = a == daNegMove;
                ++counted;
                result = 2;
            } else if (a == daLine) {
                LineLength(i, neg);
                ++counted;
                if (PrintMeasure) {
                    digSubTotalString = digSegmentString;
                    const TNXWRealPoint p = linePoint(i);
                    digAveCoord = {(start.X + p.X) / 2, (start.Y + p.Y) / 2};
                    if (OnSubCalculation)
                        OnSubCalculation(this);
                }
            }
        }
    }
    fdigCount = counted;
    fdigCountString = QString::number(counted);
    finiteQuantity(digLength, QStringLiteral("Length Error"), true);
    digLengthString = FormatResult(digLength);
    return result;
}

int TNXWCustomDrawList::CalcCount()
{
    const tvxl::Temporarily<const TNXWPointList *> measured(fMeasured, CurrentList());
    const TNXWPointList *pl = CurrentList();
    int n = 0;
    if (pl)
        ForEachFigure(pl->Parsed(), TFigureRules::Painting(), [&n](const TFigure &f) {
            if (f.Kind == TFigureKind::Count)
                ++n;
        });
    fdigCount = n;
    fdigCountString = QString::number(n);
    return 1;
}
