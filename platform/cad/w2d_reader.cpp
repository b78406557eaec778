// W2D opcodes into entities. The reader trusts no count: every operand is read through bounds checks, counts are
// checked against the bytes left before anything is reserved, and an opcode it cannot size ends the stream (an
// unknown extended opcode carries its own size or closing parenthesis and is stepped over).

#include "platform/cad/w2d_reader.h"
#include "platform/cad/readers.h"
#include "platform/imaging/imaging.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>


namespace cad {

namespace {

constexpr double kPi = 3.14159265358979323846;
// 16384 units is a quarter turn: 16384 · 2π / 65536 = π/2.
constexpr double kAngleUnit = 2 * kPi / 65536; // angles are 360/65,536ths of a degree
// Images with more pixels than this, columns times rows, are dropped.
constexpr int64_t kMaxImagePixels = int64_t(1) << 26;

// A line weight in layout units (1/100 inch) as 1/100 mm, within what drawings allow.
int16_t weightOf(double hundredthsOfInch)
{
    // Capped at 1e6 before rounding so that lround cannot overflow, then clamped to 0 to 211: a
    // weight of 2 hundredths of an inch gives 50.8, rounded to 51.
    return int16_t(std::clamp(std::lround(std::min(hundredthsOfInch * 25.4, 1e6)), 0L, 211L));
}

// Thrown by need and by opcodes that cannot be sized; Run catches it to end the stream, and image
// catches it to drop only its own picture.
struct TEndOfData // the stream ends here: truncated operands or an opcode that cannot be sized
{
};

// Reads a W2D stream into one block. Attribute opcodes set colour, fill, visibility, weight, layer
// and font state, and each entity made afterwards takes that state.
class TW2dParser
{
public:
    TW2dParser(const QByteArray &s, TCADDrawing &d, int block, const TLoadOptions &o, TW2dResult &r,
               const TMatrix *placement)
        : fP(reinterpret_cast<const uint8_t *>(s.constData())), fEnd(fP + s.size()), d(d), fBlock(block), o(o), r(r)
    {
        // With a placement, points are mapped while reading; fLinear is its linear part without
        // translation, used for an image's pixel vectors, and fScale and fAngle adjust radii,
        // heights and angles.
        if (placement) {
            fMapped = true;
            fM = *placement;
            fLinear = {fM.A, fM.B, fM.C, fM.D, 0, 0, 1, 0};
            fScale = fM.ScaleFactor();
            fAngle = std::atan2(fM.B, fM.A);
        }
    }
    void Run();

private:
    // Operands.
    void need(size_t n) const
    {
        // Every read checks first, so a truncated operand ends the stream instead of reading past
        // its end.
        if (size_t(fEnd - fP) < n)
            throw TEndOfData{};
    }
    uint8_t u8() { need(1); return *fP++; }
    // Operands are little-endian.
    uint16_t u16() { need(2); const uint16_t v = uint16_t(fP[0] | (fP[1] << 8)); fP += 2; return v; }
    int16_t i16() { return int16_t(u16()); }
    uint32_t u32()
    {
        need(4);
        const uint32_t v = uint32_t(fP[0]) | (uint32_t(fP[1]) << 8) | (uint32_t(fP[2]) << 16) | (uint32_t(fP[3]) << 24);
        fP += 4;
        return v;
    }
    int32_t i32() { return int32_t(u32()); }
    // A count byte; 0 announces a 16-bit count of 256 and more.
    uint32_t count() { const uint32_t c = u8(); return c ? c : 256u + u16(); }
    // Each binary point is an offset from the last: with last point (100, 50), operands (5, -3)
    // give (105, 47), which becomes the new last point.
    TFPoint rel16() { fX += i16(), fY += i16(); return {fX, fY, 0}; }
    TFPoint rel32() { fX += i32(), fY += i32(); return {fX, fY, 0}; }
    std::vector<TFPoint> points(uint32_t n, bool wide);

    // Opcodes.
    void binary(uint8_t op);
    void asciiOpcode(uint8_t op);
    void extendedAscii();
    void extendedBinary();
    bool number(const char *&p, const char *end, double &v) const;
    std::vector<double> numbers(const char *p, const char *end, size_t max) const;
    bool asciiNumbers(size_t n, std::vector<double> &v);
    void image(uint16_t op, const uint8_t *data, const uint8_t *end);
    void text(const TFPoint &at, double height, double rotation, const QString &s);
    void plotInfo(const QByteArray &operands);

    // Output.
    int32_t colour() const;
    int32_t layer();
    int32_t layerIndex();
    void add(TEntityKind kind, std::initializer_list<TFPoint> pts, uint8_t flags = 0, const TCurve *curve = nullptr,
             const TText *text = nullptr, const TImage *image = nullptr)
    {
        // Every overload funnels into the pointer form, which does the checks and the storing.
        add(kind, pts.begin(), pts.size(), flags, curve, text, image);
    }
    void add(TEntityKind kind, const std::vector<TFPoint> &pts, uint8_t flags = 0)
    {
        add(kind, pts.data(), pts.size(), flags, nullptr, nullptr, nullptr);
    }
    void add(TEntityKind kind, const TFPoint *pts, size_t n, uint8_t flags, const TCurve *curve, const TText *text,
             const TImage *image);
    void polyline(std::vector<TFPoint> pts);
    void circle(const TFPoint &c, double r, double start, double end);
    void ellipse(const TFPoint &c, double rh, double rv, double start, double end, double tilt);

    const uint8_t *fP, *fEnd;
    TCADDrawing &d;
    int fBlock;
    const TLoadOptions &o;
    TW2dResult &r;
    // Binary points are relative to it, and ascii opcodes set it so later binary points follow on
    // from them.
    double fX = 0, fY = 0;       // the last point: binary points are relative to it
    bool fFill = false, fVisible = true;
    int32_t fColour = 7;         // ACI while no colour map is set, else a true colour
    // RGB of each colour index, used only once fMapSet is true.
    std::array<uint32_t, 256> fMap{};
    bool fMapSet = false;
    double fWeight = 0;          // logical units
    int fLayerNumber = 0;
    std::map<int, QString> fLayerNames;
    std::map<int, int32_t> fLayerIndex;
    // Reset to -1 whenever the layer number or its name changes, so the next entity looks its
    // layer up again.
    int32_t fCurrentLayer = -1; // of fLayerNumber, while it stays
    double fFontHeight = 0, fFontRotation = 0;
    // Counts opcodes so that cancellation is checked once every 65536 of them.
    int fChecked = 0;
    // Counted against the options' entity limit.
    uint64_t fMade = 0;
    // Where the points go, when that is known before reading: then nothing is moved afterwards.
    bool fMapped = false;
    TMatrix fM, fLinear;
    double fScale = 1, fAngle = 0;
};

void TW2dParser::Run()
{
    // Recorded so that MapW2dBlock later maps only the entities this read added.
    r.FirstEntity = uint32_t(d.Blocks[size_t(fBlock)].Entities.size());
    try {
        // Stops at the end of the bytes or once EndOfDWF has been read.
        while (fP < fEnd && !r.Ended) {
            if ((++fChecked & 0xFFFF) == 0)
                CheckCancel(o);
            const uint8_t op = *fP++;
            switch (op) {
            // Whitespace and zero bytes only separate opcodes.
            case ' ': case '\t': case '\r': case '\n': case 0: break;
            case '(': extendedAscii(); break;
            case '{': extendedBinary(); break;
            // The uppercase letters and f, v take readable operands; lowercase opcodes such as l,
            // p, r and e are binary and fall to the default.
            case 'L': case 'P': case 'R': case 'E': case 'C': case 'M': case 'F': case 'f': case 'V': case 'v':
                asciiOpcode(op);
                break;
            default: binary(op);
            }
        }
    } catch (const TEndOfData &) {
        // Entities read before the stop are kept; Stopped only reports that the stream ended
        // early.
        r.Stopped = true;
    }
}

std::vector<TFPoint> TW2dParser::points(uint32_t n, bool wide)
{
    need(size_t(n) * (wide ? 8 : 4)); // before reserving: a lying count cannot allocate
    std::vector<TFPoint> pts;
    pts.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        pts.push_back(wide ? rel32() : rel16());
    return pts;
}

void TW2dParser::binary(uint8_t op)
{
    switch (op) {
    case 0x0C: { // line, 16-bit relative
        const TFPoint a = rel16(), b = rel16();
        add(TEntityKind::Line, {a, b});
        break;
    }
    case 'l': {
        const TFPoint a = rel32(), b = rel32();
        add(TEntityKind::Line, {a, b});
        break;
    }
    case 0x8C: { // several lines, 16-bit relative
        // The count is one byte, and each line takes two 16-bit points of four bytes each, eight
        // bytes in all.
        const uint32_t n = u8();
        need(size_t(n) * 8);
        for (uint32_t i = 0; i < n; ++i) {
            const TFPoint a = rel16(), b = rel16();
            add(TEntityKind::Line, {a, b});
        }
        break;
    }
    case 0x10: polyline(points(count(), false)); break;
    case 'p': polyline(points(count(), true)); break;
    case 0x12: { // circle, 16-bit relative
        const TFPoint c = rel16();
        // A 16-bit radius with equal start and end angles draws a full circle.
        circle(c, u16(), 0, 0);
        break;
    }
    case 'r': {
        const TFPoint c = rel32();
        circle(c, u32(), 0, 0);
        break;
    }
    case 0x92: { // arc or circle, 32-bit relative
        const TFPoint c = rel32();
        const double radius = u32();
        const double start = u16(), end = u16();
        circle(c, radius, start, end);
        break;
    }
    case 'e': {
        const TFPoint c = rel32();
        const double rh = u32(), rv = u32();
        // Radii are 32-bit, and start, end and tilt are in angle units.
        const double start = u16(), end = u16(), tilt = u16();
        ellipse(c, rh, rv, start, end, tilt);
        break;
    }
    case 0x14: case 't': { // polytriangle: a strip, each point with the two before it
        // n points give n - 2 triangles: 5 points make (0,1,2), (1,2,3) and (2,3,4).
        const std::vector<TFPoint> pts = points(count(), op == 't');
        for (size_t i = 2; i < pts.size(); ++i) {
            if (fFill)
                add(TEntityKind::Hatch, {pts[i - 2], pts[i - 1], pts[i]}, efFilled | efClosed);
            else
                add(TEntityKind::Polyline, {pts[i - 2], pts[i - 1], pts[i]}, efClosed);
        }
        break;
    }
    case 0x8D: case 'm': { // polymarker
        for (const TFPoint &p : points(count(), op == 'm'))
            add(TEntityKind::Point, {p});
        break;
    }
    case 0x0B: case 'k': { // contour set: loops of one filled region
        const uint32_t loops = count();
        // Each loop's count takes at least one byte, so a larger loop count cannot fit in what is
        // left.
        need(loops);
        std::vector<uint32_t> sizes;
        uint64_t total = 0;
        for (uint32_t i = 0; i < loops; ++i) {
            sizes.push_back(count());
            total += sizes.back();
        }
        // The total is capped before multiplying so the byte count cannot overflow, and the bytes
        // are checked before points reserves anything.
        need(size_t(std::min<uint64_t>(total, uint64_t(1) << 40)) * (op == 'k' ? 8 : 4));
        std::vector<TFPoint> all = points(uint32_t(total), op == 'k');
        size_t at = 0;
        // The points are split back into loops by their sizes; each becomes a closed polyline, or
        // a filled hatch while fill is on.
        for (uint32_t n : sizes) {
            std::vector<TFPoint> loop(all.begin() + ptrdiff_t(at), all.begin() + ptrdiff_t(at + n));
            at += n;
            add(fFill ? TEntityKind::Hatch : TEntityKind::Polyline, std::move(loop),
                uint8_t(efClosed | (fFill ? efFilled : 0)));
        }
        break;
    }
    case 0x18: { // text, basic form
        // Rotation is in angle units and height in logical units.
        const double rotation = i32() * kAngleUnit;
        const double height = i32();
        const TFPoint at = rel32();
        const uint32_t n = count();
        // Each character is one 16-bit UTF-16 unit, two bytes.
        need(size_t(n) * 2);
        QString s;
        s.reserve(qsizetype(n));
        for (uint32_t i = 0; i < n; ++i)
            s.append(QChar(char16_t(u16())));
        text(at, height, rotation, s);
        break;
    }
    case 'x': { // text with options: overscore and underscore positions, bounds
        u16(), u16();  // width scale, character spacing
        i32();         // flags
        u16();         // oblique
        // Two lists are skipped: a count byte n holds n - 1 entries, or 255 plus a 16-bit count
        // when it is zero, so a byte of 3 means 2 entries; an entry byte of zero is followed by a
        // 16-bit value.
        for (int list = 0; list < 2; ++list) {
            uint32_t n = u8();
            n = n ? n - 1 : 255u + u16();
            need(n);
            for (uint32_t i = 0; i < n; ++i)
                if (u8() == 0)
                    u16();
        }
        const double rotation = i32() * kAngleUnit;
        const double height = i32();
        const TFPoint at = rel32();
        // Eight 32-bit bounds values are skipped.
        for (int i = 0; i < 8; ++i)
            i32();
        const uint32_t n = count();
        need(size_t(n) * 2);
        QString s;
        for (uint32_t i = 0; i < n; ++i)
            s.append(QChar(char16_t(u16())));
        text(at, height, rotation, s);
        break;
    }
    case 'c': {
        const uint8_t index = u8();
        // With a colour map the index picks its RGB as a true colour; without one it is kept as an
        // ACI number, except index 0, which becomes kTrueColour with no RGB bits.
        fColour = fMapSet ? int32_t(kTrueColour | fMap[index]) : (index ? index : int32_t(kTrueColour));
        break;
    }
    case 0x03: {
        const uint32_t red = u8(), green = u8(), blue = u8();
        // The fourth byte is read and ignored.
        u8();
        fColour = int32_t(kTrueColour | (red << 16) | (green << 8) | blue);
        break;
    }
    // A negative weight counts as none.
    case 0x17: fWeight = std::max<int32_t>(i32(), 0); break;
    case 0x06: { // font: name, bold and italic, character set, pitch and family; texts carry their own height
        const uint32_t n = count();
        // The name bytes and nine fixed bytes after them are stepped over.
        need(size_t(n) + 9);
        fP += n + 9;
        break;
    }
    // Object nodes group the opcodes of one source object; nothing here draws them.
    case 'N': break;
    case 0x0E: u16(); break;
    case 'n': u32(); break;
    // A new layer number forgets the cached layer index.
    case 0xAC: fLayerNumber = int(count()), fCurrentLayer = -1; break;
    default: throw TEndOfData{}; // no size to step over it by
    }
}

// Skips blanks and commas, then takes a sign, digits, points and an exponent with its own sign: "
// 12,-3.5e2" gives 12 and then -350. p moves past what was scanned even when the token does not
// convert.
bool TW2dParser::number(const char *&p, const char *end, double &v) const
{
    while (p < end && (*p == ' ' || *p == ',' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    const char *start = p;
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    while (p < end && ((*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E' ||
                       ((*p == '-' || *p == '+') && (p[-1] == 'e' || p[-1] == 'E'))))
        ++p;
    if (p == start)
        return false;
    bool ok = false;
    v = QByteArray::fromRawData(start, qsizetype(p - start)).toDouble(&ok);
    return ok && std::isfinite(v);
}

// Stops at max numbers or at the first token that is not a number.
std::vector<double> TW2dParser::numbers(const char *p, const char *end, size_t max) const
{
    std::vector<double> v;
    double x = 0;
    while (v.size() < max && number(p, end, x))
        v.push_back(x);
    return v;
}

// Readable operands: numbers separated by blanks and commas, read from the stream itself.
bool TW2dParser::asciiNumbers(size_t n, std::vector<double> &v)
{
    // Reads straight from the stream; fewer than n numbers end it, and fP moves only when all n
    // were read.
    v.clear();
    const char *p = reinterpret_cast<const char *>(fP), *end = reinterpret_cast<const char *>(fEnd);
    double x = 0;
    while (v.size() < n) {
        if (!number(p, end, x))
            throw TEndOfData{};
        v.push_back(x);
    }
    fP = reinterpret_cast<const uint8_t *>(p);
    return true;
}

void TW2dParser::asciiOpcode(uint8_t op)
{
    std::vector<double> v;
    switch (op) {
    case 'L':
        asciiNumbers(4, v);
        // The line's end becomes the current point.
        fX = v[2], fY = v[3];
        add(TEntityKind::Line, {{v[0], v[1], 0}, {v[2], v[3], 0}});
        break;
    case 'P':
    case 'M': {
        asciiNumbers(1, v);
        const double n = v[0];
        if (!(n >= 0) || n > double(fEnd - fP)) // each point takes at least two bytes
            throw TEndOfData{};
        // The count is truncated to whole points, and two numbers are read for each.
        asciiNumbers(size_t(n) * 2, v);
        std::vector<TFPoint> pts;
        for (size_t i = 0; i + 1 < v.size(); i += 2)
            pts.push_back({v[i], v[i + 1], 0});
        if (!pts.empty())
            fX = pts.back().X, fY = pts.back().Y;
        if (op == 'P')
            polyline(std::move(pts));
        else
            for (const TFPoint &p : pts)
                add(TEntityKind::Point, {p});
        break;
    }
    case 'R':
        asciiNumbers(5, v);
        fX = v[0], fY = v[1];
        // Centre, radius, then start and end angles in angle units.
        circle({v[0], v[1], 0}, v[2], v[3], v[4]);
        break;
    case 'E':
        asciiNumbers(7, v);
        fX = v[0], fY = v[1];
        ellipse({v[0], v[1], 0}, v[2], v[3], v[4], v[5], v[6]);
        break;
    case 'C': {
        asciiNumbers(1, v);
        // The index is clamped to the colour map's range.
        const int index = int(std::clamp(v[0], 0.0, 255.0));
        fColour = fMapSet ? int32_t(kTrueColour | fMap[size_t(index)]) : (index ? index : int32_t(kTrueColour));
        break;
    }
    // Fill and visibility stay in force until changed, for every entity made after.
    case 'F': fFill = true; break;
    case 'f': fFill = false; break;
    case 'V': fVisible = true; break;
    case 'v': fVisible = false; break;
    default: break;
    }
}

// "(Name operands)": nested parentheses and quoted strings are part of the operands.
void TW2dParser::extendedAscii()
{
    // The name runs up to whitespace or a parenthesis.
    const uint8_t *nameStart = fP;
    while (fP < fEnd && *fP != ' ' && *fP != '\t' && *fP != '\r' && *fP != '\n' && *fP != '(' && *fP != ')')
        ++fP;
    const QByteArray name(reinterpret_cast<const char *>(nameStart), qsizetype(fP - nameStart));
    const uint8_t *operandStart = fP;
    int depth = 1;
    uint8_t quote = 0;
    // Finds the matching close parenthesis, skipping quoted strings and their backslash escapes:
    // in (Text 1 2 'a)b') the quoted ) does not close it.
    while (fP < fEnd && depth > 0) {
        const uint8_t c = *fP++;
        if (quote) {
            if (c == '\\' && fP < fEnd)
                ++fP;
            else if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"')
            quote = c;
        else if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
    }
    // An extended opcode left unclosed ends the stream.
    if (depth > 0)
        throw TEndOfData{};
    // The operands stop before the closing parenthesis.
    const QByteArray operands(reinterpret_cast<const char *>(operandStart), qsizetype(fP - 1 - operandStart));
    const char *p = operands.constData(), *end = p + operands.size();
    if (name == "DWF" || name == "W2D") {
        // The version keeps the trimmed operands without their first character.
        r.Version = QString::fromLatin1(operands.trimmed().mid(1));
    } else if (name == "EndOfDWF") {
        // Makes Run stop after this opcode.
        r.Ended = true;
    } else if (name == "Layer") {
        double n = 0;
        if (!number(p, end, n))
            return;
        // The number is clamped to 0 to 1e9; a name may follow, and quotes around it are removed.
        fLayerNumber = int(std::clamp(n, 0.0, 1e9));
        fCurrentLayer = -1;
        QByteArray rest = QByteArray(p, qsizetype(end - p)).trimmed();
        if (rest.size() >= 2 && (rest.front() == '\'' || rest.front() == '"') && rest.back() == rest.front())
            rest = rest.mid(1, rest.size() - 2);
        if (!rest.isEmpty()) {
            fLayerNames[fLayerNumber] = QString::fromUtf8(rest);
            // A number named again forgets its cached index, so its next entity looks the layer up
            // by the new name.
            fLayerIndex.erase(fLayerNumber);
            fCurrentLayer = -1;
        }
    } else if (name == "Color") {
        // Three or more numbers are RGB, one number is a colour index; two are ignored.
        const std::vector<double> v = numbers(p, end, 4);
        if (v.size() >= 3)
            fColour = int32_t(kTrueColour | (uint32_t(std::clamp(v[0], 0.0, 255.0)) << 16) |
                              (uint32_t(std::clamp(v[1], 0.0, 255.0)) << 8) | uint32_t(std::clamp(v[2], 0.0, 255.0)));
        else if (v.size() == 1) {
            const size_t index = size_t(std::clamp(v[0], 0.0, 255.0));
            fColour = fMapSet ? int32_t(kTrueColour | fMap[index]) : (index ? int32_t(index) : int32_t(kTrueColour));
        }
    } else if (name == "LineWeight") {
        const std::vector<double> v = numbers(p, end, 1);
        if (!v.empty())
            fWeight = std::clamp(v[0], 0.0, 1e12);
    } else if (name == "ColorMap") {
        const std::vector<double> v = numbers(p, end, 1 + 256 * 4);
        if (v.size() >= 5) {
            fMap.fill(0);
            // The first number is read past and each entry takes four numbers, of which the first
            // three are RGB: nine numbers give entries 0 and 1, since 4 < 9 and 8 < 9 but 12 is
            // not.
            for (size_t i = 0; i * 4 + 4 < v.size() + 0 && i < 256; ++i)
                fMap[i] = (uint32_t(std::clamp(v[1 + i * 4], 0.0, 255.0)) << 16) |
                          (uint32_t(std::clamp(v[2 + i * 4], 0.0, 255.0)) << 8) |
                          uint32_t(std::clamp(v[3 + i * 4], 0.0, 255.0));
            fMapSet = true;
        }
    } else if (name == "PlotInfo") {
        plotInfo(operands);
    } else if (name == "Font") {
        // Finds each keyword inside the operands and reads the number after it: rotation is turned
        // into radians, height made positive.
        for (const auto &[key, target] : {std::pair{"(Height", &fFontHeight}, std::pair{"(Rotation", &fFontRotation}}) {
            const qsizetype at = operands.indexOf(key);
            if (at < 0)
                continue;
            const char *q = operands.constData() + at + qsizetype(std::strlen(key));
            double v = 0;
            if (number(q, end, v))
                *target = key[1] == 'R' ? v * kAngleUnit : std::abs(v);
        }
    } else if (name == "Text") {
        // numbers reads from a copy of p, so the two coordinates are read again below to move p
        // past them.
        const std::vector<double> v = numbers(p, end, 2);
        if (v.size() < 2)
            return;
        // Past the two coordinates: a quoted string, or one word.
        double skip = 0;
        number(p, end, skip), number(p, end, skip);
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        QByteArray s;
        if (p < end && (*p == '\'' || *p == '"')) {
            const char q = *p++;
            while (p < end && *p != q) {
                if (*p == '\\' && p + 1 < end)
                    ++p;
                s.append(*p++);
            }
        } else {
            // An unquoted string ends at a blank or a parenthesis.
            while (p < end && *p != ' ' && *p != '(')
                s.append(*p++);
        }
        fX = v[0], fY = v[1];
        // The text takes the height and rotation of the last Font opcode.
        text({v[0], v[1], 0}, fFontHeight, fFontRotation, QString::fromUtf8(s));
    }
}

// "(PlotInfo show|hide rotation in|mm width height left bottom right top ((a,b,0,0),(c,d,0,0),(0,0,1,0),(e,f,0,1)))"
void TW2dParser::plotInfo(const QByteArray &operands)
{
    // Parentheses and commas become blanks, so the tokens are: visibility, rotation, unit, width,
    // height, four margins, then 16 matrix values.
    QByteArray flat = operands;
    for (char &c : flat)
        if (c == '(' || c == ')' || c == ',')
            c = ' ';
    const QList<QByteArray> t = flat.simplified().split(' ');
    if (t.size() < 9)
        return;
    // Millimetres become inches: 210 by 297 mm gives about 8.27 by 11.69 inches.
    const double unit = t[2] == "mm" ? 1 / 25.4 : 1;
    bool okW = false, okH = false;
    const double w = t[3].toDouble(&okW), h = t[4].toDouble(&okH);
    if (okW && okH && w > 0 && h > 0 && w < 1e6 && h < 1e6) {
        r.PaperKnown = true;
        r.PaperWidth = w * unit, r.PaperHeight = h * unit;
    }
    if (t.size() < 9 + 16)
        return;
    double m[16];
    for (int i = 0; i < 16; ++i) {
        bool ok = false;
        m[i] = t[9 + i].toDouble(&ok);
        if (!ok || !std::isfinite(m[i]))
            return;
    }
    TMatrix x;
    // The 2D affine part of the 4×4 matrix, read row by row as
    // ((a,b,0,0),(c,d,0,0),(0,0,1,0),(e,f,0,1)), scaled into inches.
    x.A = m[0] * unit, x.B = m[1] * unit, x.C = m[4] * unit, x.D = m[5] * unit, x.E = m[12] * unit,
    x.F = m[13] * unit;
    TMatrix inverse;
    // Only an invertible matrix is taken, so a mapping back from inches always exists.
    if (x.Invert(inverse)) {
        r.TransformKnown = true;
        r.LogicalToInches = x;
    }
}

// "{" size opcode data "}": the size counts the opcode, the data and the closing brace.
void TW2dParser::extendedBinary()
{
    const uint32_t size = u32();
    // The size counts two opcode bytes and the closing brace, so it is at least 3.
    if (size < 3)
        throw TEndOfData{};
    // The whole block must be present, or the stream ends.
    need(size);
    const uint8_t *start = fP, *next = fP + size;
    const uint16_t op = uint16_t(start[0] | (start[1] << 8));
    const uint8_t *data = start + 2, *dataEnd = next - 1;
    // The stream moves past the block first, so whatever happens inside it, reading goes on after
    // it.
    fP = next;
    if (op == 0x0001 && dataEnd > data) { // colour map
        // A count byte of 0 means 256, and each entry needs four bytes after it; a map too short
        // is ignored and the old map kept.
        const size_t n = data[0] ? data[0] : 256;
        if (size_t(dataEnd - data - 1) < n * 4)
            return;
        fMap.fill(0);
        for (size_t i = 0; i < n; ++i)
            fMap[i] = (uint32_t(data[1 + i * 4]) << 16) | (uint32_t(data[2 + i * 4]) << 8) | data[3 + i * 4];
        fMapSet = true;
    } else if ((op >= 0x0002 && op <= 0x0009) || op == 0x000C || op == 0x000D) {
        image(op, data, dataEnd);
    }
}

void TW2dParser::image(uint16_t op, const uint8_t *data, const uint8_t *end)
{
    // Read within the opcode's own bytes: a short image is dropped, the stream goes on after it.
    const uint8_t *saveP = fP, *saveEnd = fEnd;
    // TRestore puts fP and fEnd back on every way out, return or caught throw alike.
    fP = data, fEnd = end;
    struct TRestore { TW2dParser *t; const uint8_t *p, *e; ~TRestore() { t->fP = p, t->fEnd = e; } } restore{this, saveP, saveEnd};
    try {
        const uint32_t columns = u16(), rows = u16();
        const double x1 = i32(), y1 = i32(), x2 = i32(), y2 = i32();
        const int32_t id = i32();
        std::vector<uint32_t> map;
        // These opcodes carry their own palette: a count byte, 0 meaning 256, then four bytes per
        // entry with the fourth skipped, every colour opaque.
        if (op == 0x0002 || op == 0x0003 || op == 0x0005 || op == 0x000D) {
            uint32_t n = u8();
            n = n ? n : 256;
            need(size_t(n) * 4);
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t red = u8(), green = u8(), blue = u8();
                u8();
                map.push_back(0xFF000000u | (red << 16) | (green << 8) | blue);
            }
        } else if (op == 0x0004) {
            // 0x0004 takes the current colour map, or the ACI colours when none has been set.
            for (uint32_t c : fMap)
                map.push_back(0xFF000000u | c);
            if (!fMapSet)
                for (size_t i = 0; i < map.size(); ++i)
                    map[i] = 0xFF000000u | AciToRgb(int32_t(i));
        }
        // The size of the pixel data, which must all be present.
        const uint32_t size = u32();
        need(size);
        const uint8_t *pixels = fP;
        if (columns == 0 || rows == 0 || int64_t(columns) * rows > kMaxImagePixels)
            return;
        QImage picture;
        const size_t count = size_t(columns) * rows;
        switch (op) {
        case 0x0006:
        case 0x0007: {
            // 0x0006 has three bytes per pixel and is drawn opaque; 0x0007 has a fourth byte, used
            // as alpha.
            const size_t bpp = op == 0x0006 ? 3 : 4;
            if (size < count * bpp)
                return;
            picture = QImage(int(columns), int(rows), op == 0x0006 ? QImage::Format_RGB32 : QImage::Format_ARGB32);
            for (uint32_t y = 0; y < rows; ++y) {
                auto *line = reinterpret_cast<QRgb *>(picture.scanLine(int(y)));
                for (uint32_t x = 0; x < columns; ++x) {
                    const uint8_t *px = pixels + (size_t(y) * columns + x) * bpp;
                    line[x] = qRgba(px[0], px[1], px[2], bpp == 4 ? px[3] : 255);
                }
            }
            break;
        }
        case 0x0004:
        case 0x0005:
        case 0x0002: {
            const bool bits = op == 0x0002;
            // Bitonal rows are one bit per pixel rounded up to whole bytes, most significant bit
            // first: 10 columns take 2 bytes a row.
            const size_t stride = bits ? (columns + 7) / 8 : columns;
            if (size < stride * rows || map.empty())
                return;
            picture = QImage(int(columns), int(rows), QImage::Format_ARGB32);
            for (uint32_t y = 0; y < rows; ++y) {
                auto *line = reinterpret_cast<QRgb *>(picture.scanLine(int(y)));
                for (uint32_t x = 0; x < columns; ++x) {
                    const size_t index = bits ? (pixels[y * stride + x / 8] >> (7 - x % 8)) & 1 : pixels[y * stride + x];
                    // An index past the palette is drawn opaque black.
                    line[x] = index < map.size() ? map[index] : 0xFF000000u;
                }
            }
            break;
        }
        case 0x0009: // Group 4 bitonal: black on white
        case 0x000D: { // Group 4 bitonal with its two colours mapped
            if (op == 0x0009)
                map = {0xFFFFFFFFu, 0xFF000000u};
            const QImage bits = imaging::DecodeGroup4(
                QByteArray::fromRawData(reinterpret_cast<const char *>(pixels), qsizetype(size)), int(columns),
                int(rows));
            if (bits.isNull() || map.empty())
                return;
            picture = QImage(int(columns), int(rows), QImage::Format_ARGB32);
            // Bit 0 takes the first colour and bit 1 the second, black when there is none.
            const QRgb colours[2] = {map[0], map.size() > 1 ? map[1] : 0xFF000000u};
            for (uint32_t y = 0; y < rows; ++y) {
                const uchar *in = bits.constScanLine(int(y));
                auto *line = reinterpret_cast<QRgb *>(picture.scanLine(int(y)));
                for (uint32_t x = 0; x < columns; ++x)
                    line[x] = colours[(in[x / 8] >> (7 - x % 8)) & 1];
            }
            break;
        }
        case 0x0008:
        // The bytes are handed to QImage::fromData, which tells the format from the data itself.
        case 0x000C: picture = QImage::fromData(pixels, int(std::min<uint32_t>(size, INT32_MAX))); break;
        // The remaining image opcodes are stepped over without a picture.
        default: return; // Group 3X bitonal: its coding is not described publicly, so it is stepped over
        }
        if (picture.isNull())
            return;
        TImageDef def;
        // The picture is stored in a definition named by its id and marked loaded, so no file is
        // looked for.
        def.FileName = QStringLiteral("(embedded image %1)").arg(id);
        def.PixelsU = columns, def.PixelsV = rows;
        def.Picture = picture;
        def.Loaded = true;
        d.ImageDefs.push_back(std::move(def));
        TImage im;
        im.Definition = int32_t(d.ImageDefs.size()) - 1;
        im.PixelsU = columns, im.PixelsV = rows;
        const double left = std::min(x1, x2), bottom = std::min(y1, y2);
        // Three points: the lower-left corner, then the width and height of one pixel as vectors:
        // x1 = 0, x2 = 100 and 50 columns give 2. The two vectors are why images are mapped by the
        // linear part alone.
        add(TEntityKind::Image,
            {{left, bottom, 0}, {std::abs(x2 - x1) / columns, 0, 0}, {0, std::abs(y2 - y1) / rows, 0}}, 0, nullptr,
            nullptr, &im);
    } catch (const TEndOfData &) {
    }
}

void TW2dParser::text(const TFPoint &at, double height, double rotation, const QString &s)
{
    // Empty strings make no entity.
    if (s.isEmpty())
        return;
    TText t;
    t.Text = s;
    t.Height = std::abs(height);
    t.Rotation = rotation;
    add(TEntityKind::Text, {at}, 0, nullptr, &t);
}

int32_t TW2dParser::colour() const
{
    return fColour;
}

int32_t TW2dParser::layer()
{
    // The cached index serves until the layer number or its name changes.
    if (fCurrentLayer >= 0)
        return fCurrentLayer;
    fCurrentLayer = layerIndex();
    return fCurrentLayer;
}

int32_t TW2dParser::layerIndex()
{
    auto it = fLayerIndex.find(fLayerNumber);
    if (it != fLayerIndex.end())
        return it->second;
    auto named = fLayerNames.find(fLayerNumber);
    // An unnamed layer is named "0" for number 0, otherwise "Layer" with its number.
    const QString name = named != fLayerNames.end() && !named->second.trimmed().isEmpty()
                             ? named->second.trimmed()
                             : (fLayerNumber == 0 ? QStringLiteral("0") : QStringLiteral("Layer %1").arg(fLayerNumber));
    int index = d.LayerIndex(name);
    // A new layer is added when the lookup finds none, or finds one whose name is not exactly this
    // one.
    if (index < 0 || d.Layers[size_t(index)].Name != name) {
        TLayer l;
        l.Name = name;
        d.Layers.push_back(l);
        index = int(d.Layers.size()) - 1;
    }
    fLayerIndex[fLayerNumber] = index; // forgotten when the number is named again
    return index;
}

void TW2dParser::add(TEntityKind kind, const TFPoint *pts, size_t n, uint8_t flags, const TCurve *curve,
                     const TText *text, const TImage *image)
{
    // Nothing is made while visibility is off, or with no points.
    if (!fVisible || n == 0)
        return;
    // One point that fails SanePoint drops the whole entity.
    for (size_t i = 0; i < n; ++i)
        if (!SanePoint(pts[i]))
            return;
    TBlock &b = d.Blocks[size_t(fBlock)];
    // ECADLoadError is not TEndOfData, so Run does not catch it and the whole read stops.
    if (++fMade > o.MaxEntities)
        throw ECADLoadError(QStringLiteral("The drawing has more entities than can be loaded"));
    TEntity e;
    e.Kind = kind;
    e.Flags = flags;
    e.Colour = colour();
    e.Layer = layer();
    e.LineType = kLineTypeContinuous;
    e.First = uint32_t(b.Points.size());
    e.Count = uint32_t(n);
    // Curves, texts, images and hatches go into their block arrays, and Data holds the index of
    // the record.
    if (curve) {
        e.Data = uint32_t(b.Curves.size());
        b.Curves.push_back(*curve);
        // Radius is scaled and angles turned by the placement now, since nothing is mapped
        // afterwards.
        if (fMapped) {
            TCurve &c = b.Curves.back();
            c.Radius *= fScale;
            c.Rotation += fAngle;
            if (kind == TEntityKind::Arc)
                c.Start += fAngle, c.End += fAngle;
        }
    } else if (text) {
        e.Data = uint32_t(b.Texts.size());
        b.Texts.push_back(*text);
        if (fMapped)
            b.Texts.back().Height *= fScale, b.Texts.back().Rotation += fAngle;
    } else if (image) {
        e.Data = uint32_t(b.Images.size());
        b.Images.push_back(*image);
    } else if (kind == TEntityKind::Hatch) {
        THatch h;
        h.Solid = true;
        h.Pattern = QStringLiteral("SOLID");
        // One loop holding all n points.
        h.LoopEnds.push_back(uint32_t(n));
        e.Data = uint32_t(b.Hatches.size());
        b.Hatches.push_back(std::move(h));
    }
    if (kind != TEntityKind::Image) {
        // Extents are kept in the stream's own coordinates; a text counts only its insertion
        // point, and images are not counted.
        const size_t measured = kind == TEntityKind::Text ? 1 : n;
        for (size_t i = 0; i < measured; ++i) {
            const TFPoint &p = pts[i];
            if (!r.HasExtents)
                r.Extents = {p.X, p.Y, 0, p.X, p.Y, 0}, r.HasExtents = true;
            r.Extents.Left = std::min(r.Extents.Left, p.X), r.Extents.Right = std::max(r.Extents.Right, p.X);
            r.Extents.Bottom = std::min(r.Extents.Bottom, p.Y), r.Extents.Top = std::max(r.Extents.Top, p.Y);
        }
        // Arcs and ellipses also add the square of their full radius around the centre.
        if (curve) { // the whole circle, so that a fitted sheet holds it
            const double radius = curve->Radius;
            r.Extents.Left = std::min(r.Extents.Left, pts[0].X - radius);
            r.Extents.Right = std::max(r.Extents.Right, pts[0].X + radius);
            r.Extents.Bottom = std::min(r.Extents.Bottom, pts[0].Y - radius);
            r.Extents.Top = std::max(r.Extents.Top, pts[0].Y + radius);
        }
    }
    if (fMapped) {
        for (size_t i = 0; i < n; ++i)
            b.Points.push_back(kind == TEntityKind::Image && i > 0 ? fLinear.Apply(pts[i]) : fM.Apply(pts[i]));
        if (fWeight > 0 && kind != TEntityKind::Text && kind != TEntityKind::Image)
            e.LineWeight = weightOf(fWeight * fScale);
    } else {
        b.Points.insert(b.Points.end(), pts, pts + n);
        if (fWeight > 0 && kind != TEntityKind::Text && kind != TEntityKind::Image)
            r.Weights.emplace_back(uint32_t(b.Entities.size()), fWeight);
    }
    b.Entities.push_back(e);
    // Marks the layer as used by at least one entity.
    d.Layers[size_t(e.Layer)].InUse = true;
}

void TW2dParser::polyline(std::vector<TFPoint> pts)
{
    // One point makes a Point, a filled shape of three or more a hatch, two a Line and more a
    // Polyline; an empty list makes nothing.
    if (pts.size() == 1)
        add(TEntityKind::Point, std::move(pts));
    else if (fFill && pts.size() >= 3)
        add(TEntityKind::Hatch, std::move(pts), efFilled | efClosed);
    else if (pts.size() == 2)
        add(TEntityKind::Line, std::move(pts));
    else if (pts.size() > 2)
        add(TEntityKind::Polyline, std::move(pts));
}

void TW2dParser::circle(const TFPoint &c, double radius, double start, double end)
{
    if (!(radius > 0))
        return;
    // Equal angles, or 0 to 65535 and above, mean a whole turn.
    const bool full = start == end || (start == 0 && end >= 65535);
    if (fFill) {
        std::vector<TFPoint> outline;
        // A filled circle becomes a hatch polygon, and a partial one closes through the centre as
        // a wedge.
        ArcPoints(c, radius, radius, 0, full ? 0 : start * kAngleUnit, full ? 2 * kPi : end * kAngleUnit, outline);
        if (!full)
            outline.push_back(c); // a wedge
        add(TEntityKind::Hatch, std::move(outline), efFilled | efClosed);
        return;
    }
    TCurve cv;
    cv.Radius = radius;
    cv.Start = full ? 0 : start * kAngleUnit;
    cv.End = full ? 2 * kPi : end * kAngleUnit;
    // An end not past the start wraps one turn: start 49152 (3π/2) and end 16384 (π/2) give an end
    // of 5π/2, so the arc runs through angle 0.
    if (cv.End <= cv.Start)
        cv.End += 2 * kPi;
    add(full ? TEntityKind::Circle : TEntityKind::Arc, {c}, 0, &cv);
}

void TW2dParser::ellipse(const TFPoint &c, double rh, double rv, double start, double end, double tilt)
{
    rh = std::abs(rh), rv = std::abs(rv);
    if (!(rh > 0) || !(rv > 0))
        return;
    TCurve cv;
    const bool full = start == end || (start == 0 && end >= 65535);
    // Radius is the major axis and Ratio the minor over it; a vertical major axis turns the
    // rotation a further quarter turn.
    cv.Radius = std::max(rh, rv);
    cv.Ratio = std::min(rh, rv) / cv.Radius;
    cv.Rotation = tilt * kAngleUnit + (rv > rh ? kPi / 2 : 0);
    // Angles count from the horizontal axis: from the major axis when that is the vertical one.
    const double offset = rv > rh ? kPi / 2 : 0;
    cv.Start = full ? 0 : start * kAngleUnit - offset;
    cv.End = full ? 2 * kPi : end * kAngleUnit - offset;
    if (cv.End <= cv.Start)
        cv.End += 2 * kPi;
    // A filled ellipse becomes a hatch polygon from the same angles, a wedge when partial.
    if (fFill) {
        std::vector<TFPoint> outline;
        ArcPoints(c, cv.Radius, cv.Radius * cv.Ratio, cv.Rotation, cv.Start, cv.End, outline);
        if (!full)
            outline.push_back(c);
        add(TEntityKind::Hatch, std::move(outline), efFilled | efClosed);
        return;
    }
    add(TEntityKind::Ellipse, {c}, 0, &cv);
}

} // namespace

// Room is reserved only for an empty block, since otherwise the estimate would be taken against
// entities already there.
TW2dResult ReadW2d(const QByteArray &stream, TCADDrawing &d, int block, const TLoadOptions &options,
                   const TMatrix *placement)
{
    TW2dResult r;
    TBlock &b = d.Blocks[size_t(block)];
    if (b.Entities.empty()) {
        // Binary segments take nine bytes: room for them up front spares copying the arrays as they grow (pages
        // of room never written are never touched).
        const size_t guess = std::min<size_t>(size_t(stream.size()) / 9, size_t(1) << 24);
        b.Entities.reserve(guess);
        b.Points.reserve(guess * 2);
        AdviseHugePages(b.Entities.data(), b.Entities.capacity() * sizeof(TEntity));
        AdviseHugePages(b.Points.data(), b.Points.capacity() * sizeof(TFPoint));
    }
    TW2dParser(stream, d, block, options, r, placement).Run();
    return r;
}

// Maps what a read without placement made: points by m, image pixel vectors by its linear part,
// curve radii and angles, text heights and rotations, and the weights listed in r by the scale.
void MapW2dBlock(TCADDrawing &d, int block, const TW2dResult &r, const TMatrix &m)
{
    TBlock &b = d.Blocks[size_t(block)];
    const double scale = m.ScaleFactor();
    const double angle = std::atan2(m.B, m.A);
    const TMatrix linear{m.A, m.B, m.C, m.D, 0, 0, 1, 0};
    for (uint32_t i = r.FirstEntity; i < b.Entities.size(); ++i) {
        TEntity &e = b.Entities[i];
        TFPoint *p = b.Points.data() + e.First;
        for (uint32_t k = 0; k < e.Count; ++k)
            p[k] = (e.Kind == TEntityKind::Image && k > 0) ? linear.Apply(p[k]) : m.Apply(p[k]);
        if ((e.Kind == TEntityKind::Circle || e.Kind == TEntityKind::Arc || e.Kind == TEntityKind::Ellipse) &&
            e.Data < b.Curves.size()) {
            TCurve &c = b.Curves[e.Data];
            c.Radius *= scale;
            c.Rotation += angle;
            if (e.Kind == TEntityKind::Arc)
                c.Start += angle, c.End += angle;
        } else if (e.Kind == TEntityKind::Text && e.Data < b.Texts.size()) {
            b.Texts[e.Data].Height *= scale;
            b.Texts[e.Data].Rotation += angle;
        }
    }
    for (const auto &[index, weight] : r.Weights) {
        // A listed index past the entities is skipped.
        if (index >= b.Entities.size())
            continue;
        b.Entities[index].LineWeight = weightOf(weight * scale);
    }
    // Invalidate follows the changes to the block's points and records.
    d.Invalidate();
}

} // namespace cad
