// Proxy graphics: a size, a command count, then commands of (size, type, data), little-endian. We decode what
// draws (lines, polygons, circles, arcs, texts) and the state that changes how (colour, layer, line type, weight,
// transforms); every other command is stepped over by its size. A size that does not fit ends the decoding.

#include "platform/cad/readers.h"

#include <QStringDecoder>

#include <cmath>
#include <cstring>

namespace cad {

namespace {

// A bounds-checked cursor over a byte range. A read past the end returns 0, moves the cursor to
// the end and sets a flag that stays set, so a run of reads can be checked once afterwards.
class TReader
{
public:
    TReader(const char *p, size_t n) : fP(p), fEnd(p + n) {}
    bool Has(size_t n) const { return size_t(fEnd - fP) >= n; }
    int32_t I32()
    {
        // memcpy copies the four bytes in host byte order.
        int32_t v = 0;
        if (Has(4))
            std::memcpy(&v, fP, 4), fP += 4;
        else
            fP = fEnd, fBad = true;
        return v;
    }
    double D()
    {
        double v = 0;
        if (Has(8))
            std::memcpy(&v, fP, 8), fP += 8;
        else
            fP = fEnd, fBad = true;
        return v;
    }
    TFPoint P()
    {
        // Reading into named locals first keeps the three doubles in file order: x, then y, then
        // z.
        const double x = D(), y = D(), z = D();
        return {x, y, z};
    }
    bool Bad() const { return fBad; }
    const char *Pos() const { return fP; }
    size_t Left() const { return size_t(fEnd - fP); }
    // Clamped to what is left, so the cursor never moves past the end.
    void Skip(size_t n) { fP += std::min(n, Left()); }

private:
    const char *fP, *fEnd;
    bool fBad = false;
};

} // namespace

int DecodeProxyGraphics(const QByteArray &data, TCADDrawing &d, TBlock &target, int32_t layer)
{
    TReader in(data.constData(), size_t(data.size()));
    // The header needs eight bytes: the total size, which is ignored, and the command count.
    if (!in.Has(8))
        return 0;
    in.I32(); // total size
    const int32_t commands = in.I32();
    int made = 0;
    // Drawing state starts as by-layer, and commands 14, 16, 18, 22 and 23 change it for every
    // entity that follows.
    int32_t colour = kColourByLayer, lineType = kLineTypeByLayer;
    int16_t weight = kWeightByLayer;
    int32_t currentLayer = layer;
    // The stack starts with one default-constructed matrix, and command 31 never pops below it.
    std::vector<TMatrix> transforms{TMatrix{}};
    // Each point is mapped by the transform on top of the stack. If any point fails SanePoint, the
    // whole entity is dropped and nullptr is returned, leaving target untouched. Otherwise the
    // points are appended to target.Points, the entity records their range as First and Count, and
    // its layer is marked in use.
    const auto add = [&](TEntityKind kind, std::vector<TFPoint> pts, uint8_t flags = 0) -> TEntity * {
        for (TFPoint &p : pts) {
            p = transforms.back().Apply(p);
            if (!SanePoint(p))
                return nullptr;
        }
        TEntity e;
        e.Kind = kind;
        e.Flags = flags;
        e.Layer = currentLayer;
        e.Colour = colour;
        e.LineType = lineType;
        e.LineWeight = weight;
        e.First = uint32_t(target.Points.size());
        e.Count = uint32_t(pts.size());
        target.Points.insert(target.Points.end(), pts.begin(), pts.end());
        target.Entities.push_back(e);
        if (currentLayer >= 0 && currentLayer < int(d.Layers.size()))
            d.Layers[size_t(currentLayer)].InUse = true;
        ++made;
        return &target.Entities.back();
    };
    // Stops after the declared count, or earlier when fewer than eight bytes remain for a command
    // header.
    for (int32_t c = 0; c < commands && in.Has(8); ++c) {
        const char *start = in.Pos();
        const int32_t size = in.I32();
        const int32_t type = in.I32();
        // The size includes its own eight-byte header, so a size of 40 leaves a 32-byte body.
        // Subtracting before comparing avoids overflow from adding to the position.
        if (size < 8 || size_t(size) - 8 > in.Left())
            break;
        // A separate reader confines this command's reads to its body, so a short body cannot read
        // into the next command.
        TReader body(in.Pos(), size_t(size) - 8);
        switch (type) {
        case 2: { // circle: centre, radius, normal
            const TFPoint ctr = body.P();
            const double r = body.D();
            // !(r > 0) also rejects NaN.
            if (body.Bad() || !(r > 0) || r > 1e15)
                break;
            std::vector<TFPoint> pts;
            ArcPoints(ctr, r, r, 0, 0, 6.283185307179586, pts);
            add(TEntityKind::Polyline, pts, efClosed);
            break;
        }
        case 4: { // circular arc: centre, radius, normal, start vector, sweep, arc type
            const TFPoint ctr = body.P();
            const double r = body.D();
            body.P();
            const TFPoint sv = body.P();
            const double sweep = body.D();
            if (body.Bad() || !(r > 0) || r > 1e15 || !std::isfinite(sweep))
                break;
            // The start angle is the direction of the start vector.
            const double a = std::atan2(sv.Y, sv.X);
            std::vector<TFPoint> pts;
            // For a negative sweep the points are made from a + sweep up to a and then reversed,
            // so the polyline still runs from the start. For example, a = 0 and sweep = -1 yields
            // points from -1 to 0, reversed to run from 0 to -1.
            if (sweep >= 0)
                ArcPoints(ctr, r, r, 0, a, a + sweep, pts);
            else {
                ArcPoints(ctr, r, r, 0, a + sweep, a, pts);
                std::reverse(pts.begin(), pts.end());
            }
            add(TEntityKind::Polyline, pts);
            break;
        }
        case 6:   // polyline
        case 7: { // polygon
            const int32_t n = body.I32();
            // Each point takes 24 bytes, so the count is bounded by the body's bytes. With 100
            // bytes left, at most 4 points are allowed.
            if (n < 0 || size_t(n) > body.Left() / 24)
                break;
            std::vector<TFPoint> pts;
            for (int32_t i = 0; i < n; ++i)
                pts.push_back(body.P());
            // An open two-point polyline becomes a Line, and a count of zero makes nothing.
            if (n == 2 && type == 6)
                add(TEntityKind::Line, pts);
            else if (n >= 1)
                add(TEntityKind::Polyline, pts, type == 7 ? efClosed : 0);
            break;
        }
        case 10:   // text: position, normal, direction, height, width factor, oblique, text
        case 11:   // text2: position, normal, direction, text, length, raw, height, width, oblique, tracking
        case 38: { // unicode text2
            const TFPoint pos = body.P();
            body.P();
            const TFPoint dir = body.P();
            TText t;
            if (type == 10) {
                t.Height = body.D();
                t.WidthFactor = body.D();
                t.Oblique = body.D();
            }
            const char *s = body.Pos();
            size_t len = 0;
            if (type == 38) {
                // Scans UTF-16 units two bytes at a time until a zero pair or the end of the body.
                while (len + 1 < body.Left() && (s[len] || s[len + 1]))
                    len += 2;
                t.Text = QString::fromUtf16(reinterpret_cast<const char16_t *>(s), qsizetype(len / 2));
                // Steps over the string and its two-byte terminator, rounded up to a multiple of
                // four: len 6 gives (6 + 2 + 3) & ~3 = 8.
                body.Skip((len + 2 + 3) & ~size_t(3));
            } else {
                while (len < body.Left() && s[len])
                    ++len;
                t.Text = QString::fromLatin1(s, qsizetype(len));
                // The string and its terminator, rounded up to four: "abc" gives (3 + 1 + 3) & ~3
                // = 4.
                body.Skip((len + 1 + 3) & ~size_t(3));
            }
            if (type != 10) {
                // Types 11 and 38 carry two integers before the height.
                body.I32(), body.I32();
                t.Height = body.D();
                t.WidthFactor = body.D();
                t.Oblique = body.D();
            }
            if (body.Bad() || !std::isfinite(t.Height) || !std::isfinite(t.WidthFactor) || !std::isfinite(t.Oblique))
                break;
            t.Rotation = std::atan2(dir.Y, dir.X);
            SaneTextShape(t.WidthFactor, t.Oblique);
            // e is null only when the position was rejected. No text is stored then, so Data stays
            // aligned with target.Texts.
            TEntity *e = add(TEntityKind::Text, {pos});
            if (e) {
                e->Data = uint32_t(target.Texts.size());
                target.Texts.push_back(t);
            }
            break;
        }
        // The colour index is clamped to 0..256.
        case 14: colour = std::clamp(body.I32(), 0, 256); break;
        case 16: {
            const int32_t l = body.I32();
            // An index outside the layer table is ignored and the current layer stays.
            if (l >= 0 && l < int32_t(d.Layers.size()))
                currentLayer = l;
            break;
        }
        // The index is consumed, but the line type always returns to by-layer.
        case 18: lineType = kLineTypeByLayer, body.I32(); break;
        // Only the low 24 bits are kept, tagged with kTrueColour.
        case 22: colour = kTrueColour | (body.I32() & 0xFFFFFF); break;
        case 23: weight = int16_t(std::clamp(body.I32(), -3, 211)); break;
        case 29:   // push model transform: a 4 x 4 matrix by rows
        case 30: {
            double m[16];
            for (double &v : m)
                v = body.D();
            if (body.Bad())
                break;
            TMatrix t;
            // Only these entries of the row-major matrix are kept. The others, including the
            // bottom row, are dropped.
            t.A = m[0], t.C = m[1], t.E = m[3], t.B = m[4], t.D = m[5], t.F = m[7], t.SZ = m[10], t.G = m[11];
            // The stack is capped at 64 entries, and further pushes are ignored.
            if (transforms.size() < 64)
                transforms.push_back(transforms.back() * t);
            break;
        }
        case 31:
            if (transforms.size() > 1)
                transforms.pop_back();
            break;
        default: break;
        }
        // The body is read through its own reader, so the outer cursor is still just past the
        // header. It moves to start + size whatever the body consumed: size 40 skips 32.
        in.Skip(size_t(size) - size_t(in.Pos() - start));
    }
    return made;
}

} // namespace cad
