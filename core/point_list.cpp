#include "core/point_list.h"

#include "core/geometry.h"
#include "core/point_figures.h"
#include "core/text_fields.h"
#include "platform/common/numbers.h"

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr double noDistance = std::numeric_limits<double>::max();

QString invalidIndex()
{
    return QStringLiteral("Invalid Point List index");
}

// Writes value in fixed notation into out (at least 64 chars); a negative value that shows as zero loses its
// sign. Returns the end of the text.
char *fixedChars(double value, int decimals, char *out)
{
    const auto res = std::to_chars(out, out + 64, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) {
        *out = '0';
        return out + 1;
    }
    if (*out == '-') {
        bool zero = true;
        for (const char *c = out + 1; c < res.ptr; ++c)
            if (*c >= '1' && *c <= '9')
                zero = false;
        if (zero) {
            std::memmove(out, out + 1, static_cast<size_t>(res.ptr - out - 1));
            return res.ptr - 1;
        }
    }
    return res.ptr;
}

// A value under 1e7 to three decimals, the same text fixedChars writes, without its general conversion: a turned or
// moved figure writes two such coordinates for every one of its lines. value * 1000 is p + e exactly (the product's
// rounding error e is itself a double), and p - n is exact for n = p rounded to the nearest integer. Only where p is
// a half does e decide: past the half goes up, short of it down, and a true tie stays with the even n, as fixedChars
// rounds the exact binary value.
char *thousandthsChars(double value, char *out)
{
    const double p = value * 1000.0;
    const double e = std::fma(value, 1000.0, -p);
    double n = std::nearbyint(p);
    const double f = p - n;
    if (f == 0.5 && e > 0)
        n += 1;
    else if (f == -0.5 && e < 0)
        n -= 1;
    auto digits = static_cast<unsigned long long>(std::fabs(n));
    // A negative value that shows as zero loses its sign.
    if (n < 0)
        *out++ = '-';
    char buf[24];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    } while (digits != 0 || len < 4);
    for (int k = len - 1; k >= 3; --k)
        *out++ = buf[k];
    *out++ = '.';
    for (int k = 2; k >= 0; --k)
        *out++ = buf[k];
    return out;
}

// The text of a coordinate in a point line, written into out (at least 64 chars); returns its end.
char *coordChars(double value, char *out)
{
    if (!std::isfinite(value)) {
        *out = '0';
        return out + 1;
    }
    if (value == std::trunc(value)) {
        if (std::fabs(value) < 9.2e18)
            return std::to_chars(out, out + 64, static_cast<long long>(value)).ptr;
        // Shortest form that reads back exactly; no integer type holds the value.
        const auto res = std::to_chars(out, out + 64, value, std::chars_format::scientific);
        for (char *c = out; c < res.ptr; ++c)
            if (*c == 'e')
                *c = 'E';
        return res.ptr;
    }
    const double magnitude = std::fabs(value);
    if (magnitude < 1e7)
        return thousandthsChars(value, out);
    // At most 10 significant digits: fewer decimals as the integer part grows, then the exponent form.
    if (magnitude < 1e10) {
        const int intDigits = static_cast<int>(std::floor(std::log10(magnitude))) + 1;
        char *end = fixedChars(value, std::max(0, 10 - intDigits), out);
        const char *dot = static_cast<const char *>(std::memchr(out, '.', static_cast<size_t>(end - out)));
        int decimals = dot ? static_cast<int>(end - dot - 1) : 0;
        if (!dot)
            *end++ = '.';
        for (; decimals < 3; ++decimals)
            *end++ = '0';
        return end;
    }
    const auto res = std::to_chars(out, out + 64, value, std::chars_format::scientific, 9);
    for (char *c = out; c < res.ptr; ++c)
        if (*c == 'e')
            *c = 'E';
    return res.ptr;
}

// The circle through three points: false when they are collinear or coincident, or too far apart to measure.
bool circleThrough(const TNXWRealPoint &a, const TNXWRealPoint &b, const TNXWRealPoint &c, TNXWRealPoint &centre,
                   double &radius)
{
    RCircle circle;
    CircleEquation(1, a, b, c, circle);
    if (GetGeoError() != geoNoError)
        return false;
    centre = {circle.X, circle.Y};
    radius = circle.R;
    return std::isfinite(circle.X) && std::isfinite(circle.Y) && std::isfinite(circle.R);
}

void widen(double x, double y, double &minX, double &minY, double &maxX, double &maxY)
{
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
}

} // namespace

QString DrawActionCaption(TDrawAction Action)
{
    switch (Action) {
    case daMove:
    case daNegMove:
        return QStringLiteral(" - Move");
    case daLine:
        return QStringLiteral(" - Line");
    case daArc2:
        return QStringLiteral(" - Arc 2");
    case daArc3:
        return QStringLiteral(" - Arc 3");
    case daCircle1:
        return QStringLiteral(" - Circle 1");
    case daCircle2:
        return QStringLiteral(" - Circle 2");
    case daCircle3:
        return QStringLiteral(" - Circle 3");
    case daRect1:
        return QStringLiteral(" - Rectangle 1");
    case daRect2:
        return QStringLiteral(" - Rectangle 2");
    case daRect3:
        return QStringLiteral(" - Rectangle 3");
    case daHighlightStart:
        return QStringLiteral(" - Highlight Start");
    case daHighlightLine:
        return QStringLiteral(" - Highlight Line");
    case daHighlightEnd:
        return QStringLiteral(" - Highlight End");
    case daArrowStart:
        return QStringLiteral(" - Arrow Start");
    case daArrowPoint:
        return QStringLiteral("Arrow Line");
    case daArrowEnd:
        return QStringLiteral("Arrow End");
    case daBez2:
        return QStringLiteral(" - Bezier 2");
    case daBez3:
        return QStringLiteral(" - Bezier 3");
    case daBez4:
        return QStringLiteral(" - Bezier 4");
    default:
        return QStringLiteral(" - Other");
    }
}

TNXWPointList::~TNXWPointList()
{
    Clear();
}

bool TNXWPointList::IsStartAction(TDrawAction Action)
{
    switch (Action) {
    case daMove:
    case daPoint:
    case daNegMove:
    case daCircle1:
    case daRect1:
    case daNegCircle1:
    case daNegRect1:
    case daAnnotateStart:
    case daHighlightStart:
        return true;
    default:
        return false;
    }
}

namespace {

// The plain forms the writer produces (an integer action, coordinates of digits, a sign and a point) read straight
// from the characters, without a copy; anything else is left to the general reader, which gives the same for these.

// Exact powers of ten: a whole number of at most 15 digits divided by one of them is the correctly rounded value of
// the decimal, as the general reader gives it.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool fastNumber(const char16_t *begin, const char16_t *end, double &value)
{
    if (begin == end) {
        value = 0;
        return true;
    }
    const char16_t *c = begin;
    const bool negative = *c == u'-';
    if (negative)
        ++c;
    std::uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    const char16_t *intStart = c;
    for (; c < end && *c >= u'0' && *c <= u'9'; ++c, ++digits)
        mantissa = mantissa * 10 + static_cast<unsigned>(*c - u'0');
    if (c == intStart)
        return false;
    if (c < end && *c == u'.') {
        const char16_t *fracStart = ++c;
        for (; c < end && *c >= u'0' && *c <= u'9'; ++c, ++digits)
            mantissa = mantissa * 10 + static_cast<unsigned>(*c - u'0');
        decimals = static_cast<int>(c - fracStart);
        if (decimals == 0)
            return false;
    }
    if (c != end || digits > 15 || decimals > 22)
        return false;
    const double v = static_cast<double>(mantissa) / kPowersOfTen[decimals];
    value = negative ? -v : v;
    return true;
}

bool fastAction(const char16_t *begin, const char16_t *end, TDrawAction &action)
{
    if (begin == end) {
        action = daNone;
        return true;
    }
    const char16_t *c = begin;
    const bool negative = *c == u'-';
    if (negative)
        ++c;
    if (c == end || end - c > 18)
        return false;
    long long v = 0;
    for (; c < end; ++c) {
        if (*c < u'0' || *c > u'9')
            return false;
        v = v * 10 + (*c - u'0');
    }
    action = OrdinalToEnum<TDrawAction>(negative ? -v : v, daNone);
    return true;
}

bool fastReadLine(QStringView Line, TDrawAction &Action, TNXWRealPoint &Point)
{
    const char16_t *p = Line.utf16();
    const char16_t *end = p + Line.size();
    const auto field = [&](const char16_t *&from) {
        const char16_t *f = from;
        while (from < end && *from != u',')
            ++from;
        const char16_t *fieldEnd = from;
        if (from < end)
            ++from;
        return std::pair{f, fieldEnd};
    };
    const auto [a0, a1] = field(p);
    const auto [x0, x1] = field(p);
    const auto [y0, y1] = field(p);
    return fastAction(a0, a1, Action) && fastNumber(x0, x1, Point.X) && fastNumber(y0, y1, Point.Y);
}

} // namespace

const TPointLines &TNXWPointList::Parsed() const
{
    if (fParsedGeneration != Generation() || fParsed.size() != static_cast<std::size_t>(Count())) {
        fParsed.resize(static_cast<std::size_t>(Count()));
        for (int i = 0; i < Count(); ++i) {
            TPointLine &l = fParsed[static_cast<std::size_t>(i)];
            ReadLine(StringRef(i), l.Action, l.Point);
        }
        fParsedGeneration = Generation();
    }
    return fParsed;
}

void TNXWPointList::LinesChanged(TLineChange Change, int Line, quint64 Before)
{
    // Only a view that was true before this change can be mended; any other is read again when it is next asked.
    if (Before == 0 || fParsedGeneration != Before || Change == TLineChange::Other)
        return;
    // A line outside the view (a whole list cleared names none) leaves it to be read again.
    const auto line = static_cast<std::size_t>(Line);
    if (Line < 0 || line > fParsed.size() || (Change != TLineChange::Inserted && line == fParsed.size()))
        return;
    const auto at = fParsed.begin() + Line;
    switch (Change) {
    case TLineChange::TextSet:
        ReadLine(StringRef(Line), at->Action, at->Point);
        break;
    case TLineChange::Inserted: {
        TPointLine l;
        ReadLine(StringRef(Line), l.Action, l.Point);
        fParsed.insert(at, l);
        break;
    }
    case TLineChange::Deleted:
        fParsed.erase(at);
        break;
    case TLineChange::Other:
        return;
    }
    fParsedGeneration = Generation();
}

void TNXWPointList::ReadLine(QStringView Line, TDrawAction &Action, TNXWRealPoint &Point)
{
    if (fastReadLine(Line, Action, Point))
        return;
    QString rest = Line.toString();
    const auto ordinal = TryStrToInt64(SplitComma(rest));
    Action = ordinal ? OrdinalToEnum<TDrawAction>(*ordinal, daNone) : daNone;
    Point.X = getCoord(SplitComma(rest));
    Point.Y = getCoord(SplitComma(rest));
}

void TNXWPointList::RequireLine(int i) const
{
    if (i < 0 || i >= Count())
        throw eCellRefException(invalidIndex());
}

void TNXWPointList::ParsePoint(const QString &Line)
{
    ReadLine(Line, fAction, fRealPoint);
}

void TNXWPointList::StorePoint()
{
    RequireLine(fIndex);
    SetStrings(fIndex, PointLine(fAction, fRealPoint));
}

QString TNXWPointList::CoordToStr(double Coordinate)
{
    char buf[80];
    const char *end = coordChars(Coordinate, buf);
    return QString::fromLatin1(buf, static_cast<qsizetype>(end - buf));
}

double TNXWPointList::getCoord(const QString &Text)
{
    return StrToFloatDef(Text, 0);
}

QString TNXWPointList::PointLine(TDrawAction Action, const TNXWRealPoint &Point)
{
    char buf[200];
    char *end = std::to_chars(buf, buf + 8, static_cast<int>(Action)).ptr;
    *end++ = ',';
    end = coordChars(Point.X, end);
    *end++ = ',';
    end = coordChars(Point.Y, end);
    return QString::fromLatin1(buf, static_cast<qsizetype>(end - buf));
}

QString TNXWPointList::ScaleLineCoords(const QString &Line, double Factor)
{
    QString rest = Line;
    const QString action = SplitComma(rest);
    const bool more = rest.count(QLatin1Char(',')) >= 2;
    const double x = getCoord(SplitComma(rest));
    const double y = getCoord(SplitComma(rest));
    const QChar comma = QLatin1Char(',');
    QString line =
        action + comma + CoordToStr(std::nearbyint(Factor * x)) + comma + CoordToStr(std::nearbyint(Factor * y));
    if (more)
        line += comma + rest;
    return line;
}

void TNXWPointList::Clear()
{
    TStringList::Clear();
    fIndex = -1;
    fPointCount = 0;
}

void TNXWPointList::SetText(const QString &Text)
{
    // As Clear then the lines added: the plain list's SetText clears them itself.
    fIndex = -1;
    fPointCount = 0;
    TStringList::SetText(Text);
}

void TNXWPointList::AddPoint(TDrawAction Action, const TNXWRealPoint &Point)
{
    Add(PointLine(Action, Point));
    ++fPointCount;
}

void TNXWPointList::SetIndex(int Value)
{
    if (Value < -1 || Value >= Count())
        throw eCellRefException(invalidIndex());
    fIndex = Value;
    if (Value < 0)
        return;
    // A repaint makes every cell's first line current; its parsed view, where still fresh, already holds the line.
    if (fParsedGeneration == Generation() && fParsed.size() == static_cast<std::size_t>(Count())) {
        const TPointLine &line = fParsed[static_cast<std::size_t>(Value)];
        fAction = line.Action;
        fRealPoint = line.Point;
        return;
    }
    ParsePoint(Strings(Value));
}

void TNXWPointList::SetAction(TDrawAction Value)
{
    if (Value == fAction)
        return;
    RequireLine(fIndex); // the field changes only when its line can take it
    fAction = Value;
    StorePoint();
}

void TNXWPointList::SetRealPoint(const TNXWRealPoint &Value)
{
    if (Value.X == fRealPoint.X && Value.Y == fRealPoint.Y)
        return;
    RequireLine(fIndex);
    fRealPoint = Value;
    StorePoint();
}

void TNXWPointList::Assign(const TStringList &Source)
{
    if (&Source == this)
        return;
    if (const auto *points = dynamic_cast<const TNXWPointList *>(&Source)) {
        fAction = points->fAction;
        fRealPoint = points->fRealPoint;
    }
    Clear();
    for (int i = 0; i < Source.Count(); ++i)
        Add(Source.Strings(i));
}

int TNXWPointList::FindFirst(int i)
{
    int first = 0;
    for (int k = i; k >= 1; --k) {
        SetIndex(k);
        if (IsStartAction(fAction)) {
            first = k;
            break;
        }
    }
    SetIndex(i);
    return first;
}

int TNXWPointList::FindLast(int i)
{
    int last = Count() - 1;
    // The last line too: when it begins something else, the figure ends before it.
    for (int k = std::max(i, 0); k < Count(); ++k) {
        SetIndex(k);
        if (fAction == daClose) {
            last = k;
            break;
        }
        if (k != i && (IsStartAction(fAction) || fAction == daNegPoint)) {
            last = k - 1;
            break;
        }
    }
    SetIndex(i);
    return last;
}

void TNXWPointList::deleteLines(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, Count() - 1);
    for (int k = last; k >= first; --k)
        Delete(k);
}

void TNXWPointList::DeletePoint(int i)
{
    RequireLine(i);
    SetIndex(i);
    switch (fAction) {
    case daNone:
    case daPoint:
    case daNegPoint:
        Delete(i);
        fPointCount = std::max(fPointCount - 1, 0);
        break;
    case daCircle1:
    case daRect1:
    case daNegCircle1:
    case daNegRect1:
        deleteLines(i, i + 2);
        fPointCount = 0;
        break;
    case daCircle2:
    case daRect2:
        deleteLines(i - 1, i + 1);
        fPointCount = 0;
        break;
    case daCircle3:
    case daRect3:
        deleteLines(i - 2, i);
        fPointCount = 0;
        break;
    case daMove:
    case daLine:
    case daClose:
    case daNegMove:
    case daArc2:
    case daArc3:
    case daAnnotateStart:
    case daAnnotateLine:
    case daAnnotateEnd:
    case daHighlightStart:
    case daHighlightLine:
    case daHighlightEnd: {
        const int first = FindFirst(i);
        const int last = FindLast(i);
        deleteLines(first, last);
        fPointCount = 0;
        break;
    }
    default: // single markers of arcs, circles, rectangles, fonts and curves are not deleted on their own
        return;
    }
    // Keep the current line on the list, so the parsed fields always describe a line that exists.
    const int index = std::min(i, Count() - 1);
    fIndex = -1;
    SetIndex(index);
}

void TNXWPointList::GetMinMax(double &MinX, double &MinY, double &MaxX, double &MaxY)
{
    MinX = MinY = noDistance;
    MaxX = MaxY = -noDistance;
    if (Count() == 0)
        return;
    const int saved = fIndex;
    const TPointLines &lines = Parsed();
    // Comment text lines have no place on the drawing; the first line of a comment or highlight marks where it
    // stands, and an arrow's points are where it is drawn.
    const auto counts = [](TDrawAction a) {
        return a != daNone && a != daAnnotateLine && a != daAnnotateEnd && a != daHighlightLine &&
               a != daHighlightEnd && a != daAnnotateFont;
    };
    ForEachFigure(lines, TFigureRules::Painting(), [&](const TFigure &f) {
        int last = f.Last;
        if (f.Kind == TFigureKind::Circle && f.Last >= 2) {
            const TNXWRealPoint &p1 = lines[static_cast<std::size_t>(f.Last - 2)].Point;
            const TNXWRealPoint &p2 = lines[static_cast<std::size_t>(f.Last - 1)].Point;
            const TNXWRealPoint &p3 = lines[static_cast<std::size_t>(f.Last)].Point;
            TNXWRealPoint centre;
            double radius = 0;
            if (circleThrough(p1, p2, p3, centre, radius)) {
                // Kept as floats: CAD drawings measure in units where a whole number is far too coarse.
                widen(centre.X - radius, centre.Y - radius, MinX, MinY, MaxX, MaxY);
                widen(centre.X + radius, centre.Y + radius, MinX, MinY, MaxX, MaxY);
                --last;
            }
            // Three points on one line make no circle: the point itself still belongs to the extents.
        }
        for (int k = f.First; k <= last; ++k) {
            const TPointLine &line = lines[static_cast<std::size_t>(k)];
            // Count points inside a part are figures of their own, seen once there.
            if (counts(line.Action) &&
                (f.Kind != TFigureKind::Path || (line.Action != daPoint && line.Action != daNegPoint)))
                widen(line.Point.X, line.Point.Y, MinX, MinY, MaxX, MaxY);
        }
    });
    if (saved == -1) {
        // Action and RealPoint keep the last line's values, as when every line had been made current in turn.
        fIndex = -1;
        fAction = lines.back().Action;
        fRealPoint = lines.back().Point;
    } else
        SetIndex(std::clamp(saved, 0, Count() - 1));
}

int TNXWPointList::GetCurrentPointCount()
{
    if (Count() == 0)
        return 0;
    SetIndex(Count() - 1);
    switch (fAction) {
    case daNone:
    case daClose:
    case daCircle3:
    case daRect3:
    case daAnnotateEnd:
    case daHighlightEnd:
    case daBez4:
        return 0;
    default:
        break;
    }
    SetIndex(FindFirst(fIndex));
    return IsPartStart(fAction) || fAction == daHighlightStart ? Count() - fIndex : 0;
}

TNXWRealPoint TNXWEditPointList::getPoint(int i) const
{
    RequireLine(i);
    TDrawAction action;
    TNXWRealPoint point;
    ReadLine(StringRef(i), action, point);
    return point;
}

TDrawAction TNXWEditPointList::getPointAction(int i) const
{
    RequireLine(i);
    TDrawAction action;
    TNXWRealPoint point;
    ReadLine(StringRef(i), action, point);
    return action;
}

void TNXWEditPointList::setPoint(int i, const TNXWRealPoint &Point)
{
    RequireLine(i);
    // Written in one buffer from a view of the line: a figure turned or moved rewrites every one of its lines.
    const QStringView old = StringRef(i);
    const qsizetype c1 = old.indexOf(QLatin1Char(','));
    const QStringView action = c1 < 0 ? old : old.left(c1);
    const QStringView after = c1 < 0 ? QStringView() : old.mid(c1 + 1);
    // Fields after the coordinates are kept.
    const qsizetype c2 = after.indexOf(QLatin1Char(','));
    const qsizetype c3 = c2 < 0 ? -1 : after.indexOf(QLatin1Char(','), c2 + 1);
    const bool more = c3 >= 0;
    const QStringView tail = more ? after.mid(c3 + 1) : QStringView();
    char coords[160];
    char *end = coords;
    *end++ = ',';
    end = coordChars(Point.X, end);
    *end++ = ',';
    end = coordChars(Point.Y, end);
    QVarLengthArray<char16_t, 256> line;
    line.append(reinterpret_cast<const char16_t *>(action.data()), action.size());
    for (const char *c = coords; c < end; ++c)
        line.append(static_cast<char16_t>(static_cast<unsigned char>(*c)));
    if (more) {
        line.append(u',');
        line.append(reinterpret_cast<const char16_t *>(tail.data()), tail.size());
    }
    const QStringView text(line.constData(), line.size());
    SetStrings(i, text);
    if (i == fIndex)
        ParsePoint(text.toString());
}

void TNXWEditPointList::setPointAction(int i, TDrawAction Action)
{
    RequireLine(i);
    const QString old = Strings(i);
    const qsizetype comma = old.indexOf(QLatin1Char(','));
    const QString line = QString::number(static_cast<int>(Action)) + (comma < 0 ? QString() : old.mid(comma));
    SetStrings(i, line);
    if (i == fIndex)
        ParsePoint(line);
}

void TNXWEditPointList::InsertPoint(TDrawAction Action, const TNXWRealPoint &Point, int i)
{
    if (i < 0 || i > Count())
        throw eCellRefException(invalidIndex());
    Insert(i, PointLine(Action, Point));
    SetIndex(i);
    ++fPointCount;
}

double TNXWEditPointList::PointLineDistance(const TNXWRealPoint &P, int i, int j) const
{
    const auto onPath = [](TDrawAction a) {
        switch (a) {
        case daMove:
        case daPoint:
        case daLine:
        case daClose:
        case daNegMove:
        case daArc3:
        case daHighlightStart:
        case daHighlightLine:
        case daHighlightEnd:
        case daBez4:
            return true;
        default:
            return false;
        }
    };
    if (!onPath(getPointAction(i)) || !onPath(getPointAction(j)))
        return noDistance;
    const TNXWRealPoint a = getPoint(i);
    const TNXWRealPoint b = getPoint(j);
    const bool inX = std::min(a.X, b.X) < P.X && P.X < std::max(a.X, b.X);
    const bool inY = std::min(a.Y, b.Y) < P.Y && P.Y < std::max(a.Y, b.Y);
    if (!inX && !inY)
        return noDistance;
    RLineABC line;
    RLinePD unused;
    LineEquation(0, a, b, line, unused);
    const double la = line.A, lb = line.B, lc = line.C;
    const double norm = std::sqrt(la * la + lb * lb);
    if (GetGeoError() != geoNoError || !(norm > 0) || !std::isfinite(norm))
        return noDistance;
    const double d = std::fabs(la * P.X + lb * P.Y + lc) / norm;
    return std::isfinite(d) ? d : noDistance;
}

double TNXWEditPointList::ClosestLineDistance(const TNXWRealPoint &P, int &StartIndex, int &EndIndex,
                                              TTabletAction TakeoffType) const
{
    double best = noDistance;
    const auto test = [&](int i, int j) {
        const double d = PointLineDistance(P, i, j);
        if (d < best) {
            best = d;
            StartIndex = i;
            EndIndex = j;
        }
    };
    for (int k = 0; k + 1 < Count(); ++k)
        test(k, k + 1);
    if ((TakeoffType == taArea || TakeoffType == taHighlight) && Count() > 0)
        test(Count() - 1, 0);
    return best;
}

double TNXWEditPointList::ClosestPointDistance(const TNXWRealPoint &P, int &Index) const
{
    double best = noDistance;
    for (int k = 0; k < Count(); ++k) {
        const double d = RealPointDistance(P, getPoint(k));
        if (d < best) {
            best = d;
            Index = k;
        }
    }
    return best;
}
