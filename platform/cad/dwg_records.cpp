/*
 * Maps the converter's newline-delimited JSON records into a TCADDrawing. AddLine parses each line
 * into one reused TJsonRecord and dispatches on its "rec" field to TState, which fills layers,
 * line types, text styles, image definitions and blocks, and appends each entity with its points
 * to the block that owns it. Tables keyed by handle or name, looked up through string views, link
 * records that refer to each other, so a record is found only by records that come after it.
 * Vertices of long light polylines may arrive ahead of their entity; their outline is built at
 * once and kept by handle until the entity comes. Finish, after the last line, builds the model
 * and paper layouts.
 */
#include "platform/cad/dwg_reader.h"
#include "platform/cad/readers.h"
#include "platform/cad/dxf_text.h"
#include "platform/cad/spline.h"

#include "platform/cad/dwg_json.h"

#include <QtEndian>

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace cad {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// A record larger than this is not a drawing entity anyone can use; it is skipped unparsed.
constexpr qsizetype kMaxRecordBytes = qsizetype(64) << 20;

TFPoint pointOf(const TJsonValue &o)
{
    return {o.value("x").toDouble(), o.value("y").toDouble(), o.value("z").toDouble()};
}

double num(const TJsonValue &o, std::string_view key, double fallback = 0)
{
    return o.value(key).toDouble(fallback);
}

// Flags, counts and codes: out-of-range and non-finite values are clamped, as converting them is undefined.
int integer(const TJsonValue &o, std::string_view key, double fallback = 0)
{
    // Example: 3e9 clamps to 1e9 and -5e12 to -1e9 before the int conversion; NaN or infinity
    // gives int(fallback) instead.
    const double v = num(o, key, fallback);
    return std::isfinite(v) ? int(std::clamp(v, -1e9, 1e9)) : int(fallback);
}

QString str(const TJsonValue &o, std::string_view key)
{
    return o.value(key).toString();
}

// A view into the parsed record, not a copy; the maps below keep their keys as std::string, so a
// handle or name is copied only where it is stored.
std::string_view view(const TJsonValue &o, std::string_view key)
{
    return o.value(key).view();
}

// Handles and names as UTF-8 keys, looked up by view so that no string is made for each entity.
struct TStrHash
{
    using is_transparent = void;
    // is_transparent lets find() on the maps and sets below take a std::string_view directly, so
    // no std::string is built for a lookup.
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
// String-keyed map and set that hash and compare heterogeneously, so they can be searched with a
// view while owning their keys.
template <class V>
using TStrMap = std::unordered_map<std::string, V, TStrHash, std::equal_to<>>;
using TStrSet = std::unordered_set<std::string, TStrHash, std::equal_to<>>;

// Model space of a large drawing grows to hundreds of megabytes, first written page by page as it grows; in huge
// pages that costs a fault per 2 MB instead of per 4 kB.
template <class T>
void makeRoom(std::vector<T> &v, size_t more)
{
    // Nothing to do while the spare capacity already holds `more` elements, so most calls return
    // here at no cost.
    if (v.capacity() - v.size() >= more)
        return;
    // At least doubling keeps appends amortised constant; reserving only size + more would
    // reallocate on every call once the vector is full.
    v.reserve(std::max(v.size() + more, v.capacity() * 2));
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const size_t bytes = v.capacity() * sizeof(T);
    // Buffers under four huge pages (8 MB) are left alone; the advice only pays on the large
    // model-space vectors.
    if (bytes < 4 * kHuge)
        return;
    // Only whole 2 MB pages inside the buffer are advised. Example: data at 3 MiB with 9 MiB of
    // capacity rounds start up to 4 MiB and the end (12 MiB) down to 12 MiB, so 8 MiB is advised.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(v.data()) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(v.data()) + bytes) & ~(kHuge - 1);
    // When the buffer spans no whole aligned huge page, start is not below end and no call is
    // made.
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
}

// Entity handles taken, as numbers where a handle is in the converter's form (upper-case hex without leading zeros;
// anything else is kept as text, so that two spellings stay two handles). A drawing of a million entities is common,
// and a node per handle in a standard set cost more than reading the records.
class THandleSet
{
public:
    // True when the handle was not taken before. A canonical handle goes into the numeric table,
    // any other spelling into fOther as text, so "1A3" and "01A3" count as two handles.
    bool Insert(std::string_view handle)
    {
        // Empty text, more than 16 hex digits (more than 64 bits), or a leading zero on a
        // multi-digit handle is not the converter's form and is kept as text.
        if (handle.empty() || handle.size() > 16 || (handle[0] == '0' && handle.size() > 1))
            return fOther.emplace(handle).second;
        uint64_t v = 0;
        for (const char c : handle) {
            // Only upper-case hex digits are accepted; a lower-case "a" or any other character
            // sends the handle to the text set.
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                return fOther.emplace(handle).second;
            // Example: "1A3" builds 0x1 → 0x1A → 0x1A3 = 419.
            v = v << 4 | uint64_t(digit);
        }
        // Value 0 marks a free slot in fSlots, so handle "0" is tracked by a flag: the first
        // insert returns true, later ones false.
        if (v == 0)
            return !std::exchange(fZero, true);
        // Keeps the table at most half full, which bounds probe lengths and guarantees place()
        // finds a free slot. The first insert grows an empty table to 1024 slots.
        if ((fCount + 1) * 2 > fSlots.size())
            grow();
        return place(v);
    }

private:
    // Linear probing from a multiplicative hash; returns false when the value is already present,
    // else stores it and counts it.
    bool place(uint64_t v)
    {
        // The slot count is always a power of two (1024, then doubled), so masking with size - 1
        // wraps the index.
        const size_t mask = fSlots.size() - 1;
        // Multiplying by an odd 64-bit constant spreads sequential handles; bits from 20 upward
        // are masked into an index, and probing steps one slot at a time with wrap-around.
        for (size_t i = size_t((v * 0x9E3779B97F4A7C15ull) >> 20) & mask;; i = (i + 1) & mask) {
            if (fSlots[i] == v)
                return false;
            if (fSlots[i] == 0) {
                fSlots[i] = v;
                ++fCount;
                return true;
            }
        }
    }
    // Rehashes every stored value into a table twice the size; fCount is reset because place()
    // counts each value again as it is reinserted.
    void grow()
    {
        std::vector<uint64_t> old = std::move(fSlots);
        fSlots.assign(std::max<size_t>(old.size() * 2, 1024), 0);
        fCount = 0;
        for (const uint64_t v : old)
            if (v != 0)
                place(v);
    }

    // Kept sparse at no more than half full by Insert before each placement.
    std::vector<uint64_t> fSlots; // open addressing; 0 marks a free slot, so handle 0 is kept apart
    size_t fCount = 0;
    bool fZero = false;
    // Handles not in canonical form, compared as exact text.
    TStrSet fOther;
};

// Index stored for the key, or -1 when absent; callers test for a negative result.
int find(const TStrMap<int> &map, std::string_view key)
{
    auto it = map.find(key);
    return it == map.end() ? -1 : it->second;
}

// Arc points between two polyline vertices with a bulge, the start point left out (as DXF's reader does).
void addBulge(const TFPoint &a, const TFPoint &b, double bulge, std::vector<TFPoint> &out)
{
    const double dx = b.X - a.X, dy = b.Y - a.Y, chord = std::hypot(dx, dy);
    // Non-finite, near-zero or huge bulges and coincident endpoints give a straight segment: only
    // b is appended.
    if (!std::isfinite(bulge) || std::abs(bulge) < 1e-12 || std::abs(bulge) > 1e6 || chord == 0) {
        out.push_back(b);
        return;
    }
    // Example: bulge 1 gives sweep 4·atan(1) = π, a half circle; r = chord / (2·sin(π/2)) = chord
    // / 2.
    const double sweep = 4 * std::atan(bulge);
    const double r = chord / (2 * std::sin(std::abs(sweep) / 2));
    // Signed distance from the chord's midpoint to the centre along the chord's left normal; for
    // bulge 1 it is 0, so the centre is the midpoint.
    const double off = chord / 2 * (1 - bulge * bulge) / (2 * bulge);
    const double cx = (a.X + b.X) / 2 - dy / chord * off, cy = (a.Y + b.Y) / 2 + dx / chord * off;
    const double sa = std::atan2(a.Y - cy, a.X - cx);
    std::vector<TFPoint> arc;
    if (sweep > 0)
        ArcPoints({cx, cy, a.Z}, r, r, 0, sa, sa + sweep, arc);
    else {
        ArcPoints({cx, cy, a.Z}, r, r, 0, sa + sweep, sa, arc);
        std::reverse(arc.begin(), arc.end());
    }
    // Fewer than two points means no arc was sampled; the segment degrades to a straight line to
    // b.
    if (arc.size() < 2) {
        out.push_back(b);
        return;
    }
    // The last sample is set to b exactly, so rounding in the arc does not leave a gap before the
    // next segment starts at b.
    arc.back() = b;
    // The first sample (a) is left out because the caller has already appended it.
    out.insert(out.end(), arc.begin() + 1, arc.end());
}

// A light polyline's vertices as the converter packs long ones: its points (x and y of each) and its bulges, each
// base64 of little-endian doubles; vertices past the last bulge have none (0). A value JSON cannot hold (not finite)
// reads as the written form's null does, as 0, and -0 as the written form's 0. False when the texts are not such
// lists.
bool unpackLightPolyline(std::string_view pointsText, std::string_view bulgesText, double z, std::vector<TFPoint> &pts,
                         std::vector<double> &bulges)
{
    // Decodes base64, refusing malformed input, and accepts only whole units: 16 bytes for an x, y
    // pair, 8 for one bulge.
    const auto decode = [](std::string_view text, qsizetype unit, QByteArray &out) {
        QByteArray::FromBase64Result r = QByteArray::fromBase64Encoding(
            QByteArray::fromRawData(text.data(), qsizetype(text.size())), QByteArray::AbortOnBase64DecodingErrors);
        if (!r || r.decoded.size() % unit != 0)
            return false;
        out = std::move(r.decoded);
        return true;
    };
    QByteArray points, bulgeBytes;
    if (!decode(pointsText, 16, points) || !decode(bulgesText, 8, bulgeBytes))
        return false;
    // Non-finite values and -0 both read as +0.0, since v != 0 is false for -0.
    const auto value = [](const char *at) {
        const double v = qFromLittleEndian<double>(at);
        return std::isfinite(v) && v != 0 ? v : 0.0;
    };
    // n points come from the point bytes; `stored` bulges may be fewer, and the loop pads the rest
    // with 0, a straight segment.
    const size_t n = size_t(points.size()) / 16, stored = size_t(bulgeBytes.size()) / 8;
    pts.reserve(n);
    bulges.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // Every point gets the polyline's elevation as its z.
        pts.push_back({value(points.constData() + 16 * i), value(points.constData() + 16 * i + 8), z});
        bulges.push_back(i < stored ? value(bulgeBytes.constData() + 8 * i) : 0.0);
    }
    // Decoding an empty text yields no points; callers reject a polyline with no points
    // themselves.
    return true;
}

// A polyline's outline: its first vertex, then each segment to the next (the arc of its bulge), and closed with a
// bulge on its last vertex the arc back to the first (without that first point again).
void polylineOutline(const std::vector<TFPoint> &pts, const std::vector<double> &bulges, bool closed,
                     std::vector<TFPoint> &out)
{
    out.assign(1, pts[0]);
    for (size_t i = 1; i < pts.size(); ++i)
        addBulge(pts[i - 1], pts[i], bulges[i - 1], out);
    // Only a closed polyline of more than two vertices with a nonzero last bulge gets an explicit
    // closing arc; a straight closing segment is left to the efClosed flag. pop_back drops the
    // arc's final point, which addBulge set equal to pts[0], already the first point.
    if (closed && pts.size() > 2 && bulges.back() != 0)
        addBulge(pts.back(), pts[0], bulges.back(), out), out.pop_back();
}

// A tolerance's text: its frame separators ("%%v") as bars, its symbol font switches and other codes left out.
QString ToleranceText(const QString &raw)
{
    // Replacement order matters: "%%v" and "^J" are rewritten before StripMTextCodes, which would
    // otherwise remove or misread them.
    QString t = raw;
    t.replace(QLatin1String("%%v"), QLatin1String(" | "), Qt::CaseInsensitive);
    t.replace(QLatin1String("^J"), QLatin1String("\n"));
    return StripMTextCodes(t).trimmed();
}

// Text the converter decoded as UTF-16 though its bytes were single-byte: every character then pairs two printable
// ASCII bytes ("xx" as U+7878). Such text is read again as the bytes it holds; any other text is kept.
QString RepairedText(const QString &t)
{
    // An empty text is returned unchanged.
    if (t.isEmpty())
        return t;
    QByteArray bytes;
    for (const QChar c : t) {
        // Each UTF-16 unit is split into its low and high byte; the low byte is emitted first,
        // matching little-endian pairs. Example: U+6241 becomes "Ab".
        const unsigned lo = c.unicode() & 0xFF, hi = c.unicode() >> 8;
        const auto printable = [](unsigned b) { return (b >= 0x20 && b < 0x7F) || b == '\n' || b == '\r' || b == '\t'; };
        // A single character whose bytes are not both printable (or a printable low byte with a
        // zero high byte) means the text is genuine and is returned as it came.
        if (!printable(lo) || !(printable(hi) || hi == 0))
            return t;
        bytes += char(lo);
        // A zero high byte adds no byte, so plain ASCII text comes out the same as it went in.
        if (hi)
            bytes += char(hi);
    }
    return QString::fromLatin1(bytes);
}

} // namespace

// Everything the mapper keeps between lines. Indices in its maps point into D's vectors, which
// only grow while records are mapped, so a stored index stays valid.
struct TDwgRecordMapper::TState
{
    TCADDrawing &D;
    // Copied, not referred to: a mapper may outlive the options it was made with.
    const uint64_t MaxEntities;
    // Block records by handle: entity owners, layout blocks and table blocks are resolved through
    // it.
    TStrMap<int> BlockByHandle;
    // Inserts and dimensions name their block; names are matched case-insensitively by
    // lower-casing both the stored key and the lookup.
    std::unordered_map<QString, int> BlockByName; // lower case
    // Keyed by the name exactly as written; layers made on demand by entities and layers from the
    // table share it.
    TStrMap<int> LayerByName;
    // Only filled for layer records with a handle; used to resolve a viewport's frozen layers.
    TStrMap<int> LayerByHandle;
    TStrMap<int> ImageDefByHandle;
    // Counter behind the *PROXYn names of the blocks made for proxy graphics.
    int ProxyBlocks = 0;
    // Handles of entities and attributes already mapped, so a record repeated by the converter is
    // drawn once.
    THandleSet SeenEntities;
    TJsonRecord Record; // reused, so that its buffers are too
    // Light polylines whose vertices came ahead of their entity, by handle, with their outline made as they came for
    // the flag and elevation sent with them.
    struct TAheadOutline
    {
        std::vector<TFPoint> Pts, Outline;
        std::vector<double> Bulges;
        bool Closed = false;
        double Z = 0;
    };
    // Removed when its entity arrives; an entry whose entity never comes stays here unused.
    TStrMap<TAheadOutline> AheadOutlines;
    struct TLayoutRec { QString Name; std::string Block; int Tab = 0; };
    // Gathered from layout records and resolved to blocks only in Finish, once all block records
    // are known.
    std::vector<TLayoutRec> Layouts;
    // View of the "*Active" viewport record, given to the model layout in Finish.
    TFPoint ActiveCentre;
    double ActiveHeight = 0, ActiveAspect = 1;
    // Header's current layout name; Finish makes the paper layout of that name the active one.
    QString CurrentLayoutName;
    // Records dropped: unparsable, oversized, unknown kinds of record, entities without a known
    // owner, and entities that failed to map.
    int Skipped = 0;
    // Counts every attempted add that passes the point check, including failed ones after it,
    // against MaxEntities.
    uint64_t Entities = 0;
    double WasmMs = 0, ReadMs = 0, ConvertMs = 0;

    TState(TCADDrawing &d, const TLoadOptions &o) : D(d), MaxEntities(o.MaxEntities) {}

    int layerFor(std::string_view name);
    int blockFor(const QString &name);
    void header(const TJsonValue &o);
    void table(std::string_view rec, const TJsonValue &o);
    void block(const TJsonValue &o);
    void entity(const TJsonValue &o);
    void verticesAhead(const TJsonValue &o);
    bool entityInto(int block, const TJsonValue &o);
    TEntity common(const TJsonValue &o, TEntityKind kind);
    uint32_t add(int block, TEntity e, const TFPoint *pts, size_t n);
    uint32_t add(int block, TEntity e, std::initializer_list<TFPoint> pts) { return add(block, e, pts.begin(), pts.size()); }
    uint32_t add(int block, TEntity e, const std::vector<TFPoint> &pts) { return add(block, e, pts.data(), pts.size()); }
    bool text(int block, const TJsonValue &o, const TJsonValue &t, TEntityKind kind);
    bool insert(int block, const TJsonValue &o, TEntityKind kind);
    bool image(int block, const TJsonValue &o, TEntityKind kind);
    bool multiLeader(int block, const TJsonValue &o);
    bool multiLine(int block, const TJsonValue &o);
    bool proxy(int block, const TJsonValue &o);
};

// Index of the layer of that name, creating a default layer when none exists; an empty name means
// layer "0".
int TDwgRecordMapper::TState::layerFor(std::string_view name)
{
    const std::string_view key = name.empty() ? std::string_view("0") : name;
    auto it = LayerByName.find(key);
    if (it != LayerByName.end())
        return it->second;
    TLayer l;
    l.Name = QString::fromUtf8(key.data(), qsizetype(key.size()));
    D.Layers.push_back(l);
    const int index = int(D.Layers.size()) - 1;
    // Once a layer is made here, a later table record of the same name is ignored by table(), so
    // whichever comes first defines it.
    LayerByName.emplace(key, index);
    return index;
}

int TDwgRecordMapper::TState::blockFor(const QString &name)
{
    // -1 when no block record of that name (in any case) has been mapped yet.
    auto it = BlockByName.find(name.toLower());
    return it == BlockByName.end() ? -1 : it->second;
}

void TDwgRecordMapper::TState::header(const TJsonValue &o)
{
    D.Version = str(o, "version");
    D.Units = integer(o, "insunits");
    // A missing tilemode reads as 1, so the drawing is taken to be in model space.
    D.TileMode = num(o, "tilemode", 1) != 0;
    CurrentLayoutName = str(o, "clayout");
    WasmMs = num(o, "wasmMs");
    ReadMs = num(o, "readMs");
}

void TDwgRecordMapper::TState::table(std::string_view rec, const TJsonValue &o)
{
    if (rec == "layer") {
        const std::string_view name = view(o, "name");
        // Unnamed layers and layers already known, from the table or from an entity, are skipped.
        if (name.empty() || LayerByName.find(name) != LayerByName.end())
            return;
        TLayer l;
        l.Name = str(o, "name");
        const int aci = integer(o, "colorIndex", 7);
        // A negative colour switches the layer off and keeps its colour for when it is switched on.
        l.Colour = std::abs(aci) >= 1 && std::abs(aci) <= 255 ? std::abs(aci) : 7;
        l.Visible = !o.value("off").toBool() && aci >= 0;
        // A layer of a true colour comes without an index (256) and with its colour; the converter writes a colour
        // beside every index, which stands for nothing then.
        const int rgb = integer(o, "color", -1);
        // The true colour replaces the index only for index 256 on a visible layer with an RGB in
        // range.
        if (aci == 256 && l.Visible && rgb >= 0 && rgb <= 0xFFFFFF)
            l.Colour = kTrueColour | rgb;
        l.Frozen = o.value("frozen").toBool();
        l.Plot = num(o, "plotFlag", 1) != 0;
        const int lw = integer(o, "lineweight", -3);
        // Line weights 0 to 211 are kept; anything else, including the converter's default -3,
        // becomes kWeightDefault.
        l.LineWeight = int16_t(lw >= 0 && lw <= 211 ? lw : kWeightDefault);
        // Only line types already mapped are found, so ltype records must come before the layers
        // that use them; an unknown name falls back to continuous.
        l.LineType = D.LineTypeIndex(str(o, "lineType"));
        if (l.LineType < 0)
            l.LineType = kLineTypeContinuous;
        D.Layers.push_back(l);
        LayerByName.emplace(name, int(D.Layers.size()) - 1);
        if (!view(o, "handle").empty())
            LayerByHandle.emplace(view(o, "handle"), int(D.Layers.size()) - 1);
    } else if (rec == "ltype") {
        TLineType t;
        t.Name = str(o, "name");
        t.Description = str(o, "description");
        for (const TJsonValue &p : o.value("pattern")) {
            const double len = p.value("elementLength").toDouble();
            // Non-finite or absurd dash lengths are dropped, and at most 64 dashes are kept per
            // line type.
            if (std::isfinite(len) && std::abs(len) < 1e12 && t.Dashes.size() < 64)
                t.Dashes.push_back(len);
        }
        // A line type without a name cannot be found by LineTypeIndex and is not stored.
        if (!t.Name.isEmpty())
            D.LineTypes.push_back(std::move(t));
    } else if (rec == "style") {
        TTextStyle s;
        s.Name = str(o, "name");
        s.FontFile = str(o, "font");
        s.BigFontFile = str(o, "bigFont");
        s.Height = num(o, "fixedTextHeight");
        s.WidthFactor = num(o, "widthFactor", 1);
        s.Oblique = num(o, "obliqueAngle");
        // Width factor and oblique angle are brought into a usable range before the style is
        // stored.
        SaneTextShape(s.WidthFactor, s.Oblique);
        D.TextStyles.push_back(std::move(s));
    } else if (rec == "vport") {
        // Only the active viewport matters here; other viewport table records are ignored.
        if (str(o, "name").compare(QLatin1String("*Active"), Qt::CaseInsensitive) == 0) {
            ActiveCentre = pointOf(o.value("center"));
            ActiveHeight = num(o, "viewHeight");
            ActiveAspect = num(o, "aspectRatio", 1);
        }
    } else if (rec == "layout") {
        // The block is kept as its paper-space handle text, resolved through BlockByHandle in
        // Finish.
        Layouts.push_back({str(o, "layoutName"), std::string(view(o, "paperSpaceTableId")), integer(o, "tabOrder")});
    } else if (rec == "imagedef") {
        TImageDef def;
        def.FileName = str(o, "fileName");
        const TFPoint size = pointOf(o.value("size"));
        def.PixelsU = size.X, def.PixelsV = size.Y;
        D.ImageDefs.push_back(std::move(def));
        if (!view(o, "handle").empty())
            ImageDefByHandle.emplace(view(o, "handle"), int(D.ImageDefs.size()) - 1);
    }
}

void TDwgRecordMapper::TState::block(const TJsonValue &o)
{
    const std::string_view handle = view(o, "handle");
    const QString name = str(o, "name");
    // A block needs both a handle (for owners) and a name (for inserts); the first record of a
    // handle wins.
    if (handle.empty() || name.isEmpty() || BlockByHandle.find(handle) != BlockByHandle.end())
        return;
    TBlock b;
    b.Name = name;
    b.Base = pointOf(o.value("basePoint"));
    // A base point that SanePoint rejects becomes the origin, so the block stays usable.
    if (!SanePoint(b.Base))
        b.Base = {};
    const int flags = integer(o, "flags");
    // Flag 4 marks an external reference, 8 an overlay (also a reference).
    b.IsXRef = (flags & 4) != 0;
    b.XRefPath = str(o, "xrefPath");
    // Blocks whose names start with *Model_Space or *Paper_Space hold layout contents rather than
    // reusable geometry.
    b.IsLayoutBlock = name.startsWith(QLatin1String("*Model_Space"), Qt::CaseInsensitive) ||
                      name.startsWith(QLatin1String("*Paper_Space"), Qt::CaseInsensitive);
    D.Blocks.push_back(std::move(b));
    const int index = int(D.Blocks.size()) - 1;
    BlockByHandle.emplace(handle, index);
    // emplace keeps the first block of a name; a later block of the same name can only be reached
    // by handle.
    BlockByName.emplace(name.toLower(), index);
}

// Builds the attributes shared by all entity kinds. It creates the layer on demand and marks it
// used, even when the entity is later refused by add.
TEntity TDwgRecordMapper::TState::common(const TJsonValue &o, TEntityKind kind)
{
    TEntity e;
    e.Kind = kind;
    e.Layer = layerFor(view(o, "layer"));
    D.Layers[size_t(e.Layer)].InUse = true;
    // The converter gives an entity's true colour only when it has one; its index is then the nearest ACI, which
    // would show another colour than the file's.
    const int aci = integer(o, "colorIndex", 256);
    const int rgb = integer(o, "color", -1);
    if (rgb >= 0 && rgb <= 0xFFFFFF)
        e.Colour = kTrueColour | rgb;
    else if (aci >= 0 && aci <= 256)
        e.Colour = aci;
    const int lw = integer(o, "lineweight", -1);
    // 0..211 is an explicit weight; -2 and -3 are ByBlock and default; -1 or any other value reads
    // as ByLayer.
    e.LineWeight = int16_t(lw >= 0 && lw <= 211 ? lw : lw == -2 ? kWeightByBlock : lw == -3 ? kWeightDefault
                                                                                          : kWeightByLayer);
    // The view check avoids building a QString for the common case of no line type.
    const QString lt = view(o, "lineType").empty() ? QString() : str(o, "lineType");
    if (lt.isEmpty() || lt.compare(QLatin1String("ByLayer"), Qt::CaseInsensitive) == 0)
        e.LineType = kLineTypeByLayer;
    else if (lt.compare(QLatin1String("ByBlock"), Qt::CaseInsensitive) == 0)
        e.LineType = kLineTypeByBlock;
    else
        e.LineType = std::max(D.LineTypeIndex(lt), kLineTypeContinuous);
    // Only an explicit false hides the entity; a missing or non-boolean field leaves it visible.
    if (o.value("isVisible").isBool() && !o.value("isVisible").toBool())
        e.Flags |= efInvisible;
    return e;
}

// Appends an entity and its n points to the block and returns its index, or UINT32_MAX when
// refused. Callers fill e.Data with the index into their side vector before calling and push the
// side record only on success, so the two stay in step.
uint32_t TDwgRecordMapper::TState::add(int block, TEntity e, const TFPoint *pts, size_t n)
{
    // One point that SanePoint rejects refuses the whole entity before it is counted.
    for (size_t i = 0; i < n; ++i)
        if (!SanePoint(pts[i]))
            return UINT32_MAX;
    // The count covers every block; passing the limit aborts the whole load rather than skipping
    // the entity.
    if (++Entities > MaxEntities)
        throw ECADLoadError(QStringLiteral("The drawing has too many entities to load"));
    TBlock &b = D.Blocks[size_t(block)];
    // First and Count are 32-bit, so a block's points are kept addressable by uint32_t offsets.
    if (b.Points.size() + n > UINT32_MAX)
        return UINT32_MAX;
    e.First = uint32_t(b.Points.size());
    e.Count = uint32_t(n);
    makeRoom(b.Points, n);
    makeRoom(b.Entities, 1);
    b.Points.insert(b.Points.end(), pts, pts + n);
    b.Entities.push_back(e);
    return uint32_t(b.Entities.size() - 1);
}

// TEXT, MTEXT, ATTRIB and ATTDEF: `t` holds the text fields (attributes keep them in a nested object).
bool TDwgRecordMapper::TState::text(int block, const TJsonValue &o, const TJsonValue &t, TEntityKind kind)
{
    TText tx;
    TFPoint at;
    // MText has a box width and attachment point; TEXT, ATTRIB and ATTDEF have width factor,
    // oblique angle and separate alignments.
    if (kind == TEntityKind::MText) {
        at = pointOf(t.value("insertionPoint"));
        tx.Text = StripMTextCodes(str(t, "text"));
        tx.BoxWidth = num(t, "rectWidth");
        tx.Rotation = num(t, "rotation");
        const TFPoint dir = pointOf(t.value("direction"));
        // A zero rotation with a direction vector takes its angle from the direction instead.
        if (tx.Rotation == 0 && (dir.X != 0 || dir.Y != 0))
            tx.Rotation = std::atan2(dir.Y, dir.X);
        // Attachment 1..9 runs left to right, top to bottom. Example: 5 (middle centre) gives
        // HAlign (5-1)%3 = 1 and VAlign 3-(5-1)/3 = 2; 7 gives 0 and 1.
        const int attach = std::clamp(integer(t, "attachmentPoint", 1), 1, 9);
        tx.HAlign = uint8_t((attach - 1) % 3);
        tx.VAlign = uint8_t(3 - (attach - 1) / 3);
    } else {
        at = pointOf(t.value("startPoint"));
        tx.Text = str(t, "text");
        tx.Rotation = num(t, "rotation");
        tx.WidthFactor = num(t, "xScale", 1);
        tx.Oblique = num(t, "obliqueAngle");
        SaneTextShape(tx.WidthFactor, tx.Oblique);
        tx.HAlign = uint8_t(std::clamp(integer(t, "halign"), 0, 5));
        tx.VAlign = uint8_t(std::clamp(integer(t, "valign"), 0, 3));
        if (tx.HAlign >= 3) // aligned, middle and fitted read as centred
            tx.HAlign = 1;
        // Single-line text is cut to 32760 characters; MText is not cut here.
        tx.Text = tx.Text.left(32760);
    }
    tx.Height = num(t, "textHeight");
    // The tag is read from `o`, the outer record, while the other fields come from `t`.
    tx.Tag = str(o, "tag");
    const QString style = str(t, "styleName");
    // Case-insensitive match against styles mapped so far; without a break, the last style of a
    // matching name wins.
    for (size_t i = 0; i < D.TextStyles.size(); ++i)
        if (D.TextStyles[i].Name.compare(style, Qt::CaseInsensitive) == 0)
            tx.Style = int32_t(i);
    // The checks on height and rotation come before common(), so a refused text creates no layer.
    if (!std::isfinite(tx.Height) || tx.Height < 0 || tx.Height > 1e12 || !std::isfinite(tx.Rotation))
        return false;
    TEntity e = common(o, kind);
    // Bit 1 of an attribute's flags makes it invisible.
    if ((kind == TEntityKind::Attrib || kind == TEntityKind::AttDef) && (integer(o, "flags") & 1))
        e.Flags |= efInvisible;
    TBlock &b = D.Blocks[size_t(block)];
    // Texts.size() is taken before add and pushed only after it succeeds, keeping Data the index
    // of this text.
    e.Data = uint32_t(b.Texts.size());
    if (add(block, e, {at}) == UINT32_MAX)
        return false;
    D.Blocks[size_t(block)].Texts.push_back(std::move(tx));
    return true;
}

// INSERT (with its attributes), DIMENSION and ACAD_TABLE: references to a block by name.
bool TDwgRecordMapper::TState::insert(int block, const TJsonValue &o, TEntityKind kind)
{
    TInsert ins;
    // A reference to a block not yet mapped cannot resolve; the entity is refused.
    ins.Block = blockFor(str(o, "name"));
    if (ins.Block < 0)
        return false; // a missing block draws nothing
    // Only INSERT reads position, scales, rotation and array; DIMENSION keeps the TInsert defaults
    // and references its block as it is.
    if (kind == TEntityKind::Insert) {
        ins.Position = pointOf(o.value("insertionPoint"));
        ins.SX = num(o, "xScale", 1), ins.SY = num(o, "yScale", 1), ins.SZ = num(o, "zScale", 1);
        ins.Rotation = num(o, "rotation");
        ins.Columns = std::clamp(integer(o, "columnCount", 1), 1, 100000);
        ins.Rows = std::clamp(integer(o, "rowCount", 1), 1, 100000);
        ins.ColumnSpacing = num(o, "columnSpacing"), ins.RowSpacing = num(o, "rowSpacing");
    }
    // Scales, rotation and spacings must be finite and within 1e15, or the whole insert is
    // refused.
    for (double v : {ins.SX, ins.SY, ins.SZ, ins.Rotation, ins.ColumnSpacing, ins.RowSpacing})
        if (!std::isfinite(v) || std::abs(v) > 1e15)
            return false;
    TEntity e = common(o, kind);
    TBlock &b = D.Blocks[size_t(block)];
    e.Data = uint32_t(b.Inserts.size());
    const uint32_t index = add(block, e, {ins.Position});
    if (index == UINT32_MAX)
        return false;
    D.Blocks[size_t(block)].Inserts.push_back(std::move(ins));
    // Attributes follow their insert in the same block, as the walk expects.
    const uint32_t first = uint32_t(D.Blocks[size_t(block)].Entities.size());
    uint32_t count = 0;
    for (const TJsonValue &a : o.value("attribs")) {
        const std::string_view handle = view(a, "handle");
        // An attribute already taken by handle is skipped; its loose copy is dropped in entity()
        // as well.
        if (!handle.empty() && !SeenEntities.Insert(handle))
            continue;
        if (text(block, a, a.value("text"), TEntityKind::Attrib))
            ++count;
    }
    // Fetched again by index after the attributes, whose texts were added to the block in between.
    TInsert &stored = D.Blocks[size_t(block)].Inserts[e.Data];
    stored.FirstAttrib = first;
    stored.AttribCount = count;
    return true;
}

// Maps one entity record into `block` by its type. False means the record was refused and is
// counted as skipped by the caller; unknown types return true after being tallied on the drawing.
bool TDwgRecordMapper::TState::entityInto(int block, const TJsonValue &o)
{
    const std::string_view type = view(o, "type");
    const auto P = [&](std::string_view key) { return pointOf(o.value(key)); };
    if (type == "LINE")
        return add(block, common(o, TEntityKind::Line), {P("startPoint"), P("endPoint")}) != UINT32_MAX;
    if (type == "POINT")
        return add(block, common(o, TEntityKind::Point), {P("position")}) != UINT32_MAX;
    if (type == "XLINE" || type == "RAY") {
        // The infinite line is stored as two points: its base point and the base moved one unit
        // direction away.
        const TFPoint a = P("firstPoint"), dir = P("unitDirection");
        // A direction with no x or y component cannot be drawn and is refused.
        if (dir.X == 0 && dir.Y == 0)
            return false;
        const TEntityKind kind = type == "RAY" ? TEntityKind::Ray : TEntityKind::XLine;
        return add(block, common(o, kind), {a, {a.X + dir.X, a.Y + dir.Y, a.Z + dir.Z}}) != UINT32_MAX;
    }
    if (type == "CIRCLE" || type == "ARC" || type == "ELLIPSE") {
        TCurve cv;
        TEntityKind kind = TEntityKind::Circle;
        if (type == "ELLIPSE") {
            kind = TEntityKind::Ellipse;
            const TFPoint major = P("majorAxisEndPoint");
            // The major axis is the end point relative to the centre; its length is the radius and
            // its angle the rotation.
            cv.Radius = std::hypot(major.X, major.Y);
            cv.Rotation = std::atan2(major.Y, major.X);
            cv.Ratio = num(o, "axisRatio", 1);
            cv.Start = num(o, "startAngle"), cv.End = num(o, "endAngle");
            // The ratio must be above 0 and at most 1 (with a small tolerance), or the ellipse is
            // refused.
            if (!(cv.Ratio > 0 && cv.Ratio <= 1.000001))
                return false;
            // A sweep of zero or of a full turn means a whole ellipse, stored as 0 to 2π.
            if (std::abs(cv.End - cv.Start) < 1e-12 || std::abs(cv.End - cv.Start) >= kTwoPi - 1e-9)
                cv.Start = 0, cv.End = kTwoPi;
        } else {
            cv.Radius = num(o, "radius");
            if (type == "ARC") {
                kind = TEntityKind::Arc;
                cv.Start = num(o, "startAngle"), cv.End = num(o, "endAngle");
            } else
                cv.Start = 0, cv.End = kTwoPi;
        }
        if (!(cv.Radius > 0) || cv.Radius > 1e15 || !std::isfinite(cv.Start) || !std::isfinite(cv.End))
            return false;
        // End angles not past the start are moved forward by whole turns. Example: start 5, end 1
        // gives ceil(0.637) = 1 turn, so end ≈ 7.283; start 1, end 1 gives one turn, a full
        // circle.
        if (kind == TEntityKind::Arc && cv.End <= cv.Start)
            cv.End += kTwoPi * std::ceil((cv.Start - cv.End) / kTwoPi + 1e-12);
        TEntity e = common(o, kind);
        // A negative extrusion z marks circles and arcs as mirrored; ellipses do not get the flag.
        if (kind != TEntityKind::Ellipse && P("extrusionDirection").Z < 0)
            e.Flags |= efMirrored;
        e.Data = uint32_t(D.Blocks[size_t(block)].Curves.size());
        if (add(block, e, {P("center")}) == UINT32_MAX)
            return false;
        D.Blocks[size_t(block)].Curves.push_back(cv);
        return true;
    }
    if (type == "LWPOLYLINE" || type == "POLYLINE2D" ||
        type == "POLYLINE3D") {
        const bool closed = (integer(o, "flag") & 1) != 0;
        const double z = num(o, "elevation");
        std::vector<TFPoint> pts, out;
        std::vector<double> bulges;
        const TJsonValue packed = o.value("packedPoints"), written = o.value("vertices");
        // Ahead vertices are used only for a light polyline whose record carries neither packed
        // nor written vertices.
        const auto ahead = type == "LWPOLYLINE" && !packed.isString() && !written.isArray()
                               ? AheadOutlines.find(view(o, "handle"))
                               : AheadOutlines.end();
        if (ahead != AheadOutlines.end()) {
            TAheadOutline a = std::move(ahead->second);
            AheadOutlines.erase(ahead);
            // The outline made ahead is reused only if it was built with the same closed flag and
            // elevation; otherwise it is rebuilt from the kept points at the new z.
            if (a.Closed == closed && a.Z == z)
                out = std::move(a.Outline);
            else {
                for (TFPoint &p : a.Pts)
                    p.Z = z;
                polylineOutline(a.Pts, a.Bulges, closed, out);
            }
        } else {
            if (type == "LWPOLYLINE" && packed.isString()) {
                if (!unpackLightPolyline(packed.view(), view(o, "packedBulges"), z, pts, bulges))
                    return false;
            } else
                for (const TJsonValue &v : written) {
                    const TJsonValue vo = v;
                    // Bit 16 on a 3D polyline vertex marks a control point of the spline frame,
                    // not part of the drawn line.
                    if (type == "POLYLINE3D" && (integer(vo, "flag") & 16))
                        continue; // spline frame control points
                    TFPoint p = pointOf(vo);
                    // Light polyline vertices take the entity's elevation; 2D and 3D polyline
                    // vertices keep their own z.
                    if (type == "LWPOLYLINE")
                        p.Z = z;
                    pts.push_back(p);
                    bulges.push_back(num(vo, "bulge"));
                }
            if (pts.empty())
                return false;
            polylineOutline(pts, bulges, closed, out);
        }
        TEntity e = common(o, TEntityKind::Polyline);
        if (closed)
            e.Flags |= efClosed;
        if (type == "POLYLINE3D")
            e.Flags |= ef3D;
        return add(block, e, out) != UINT32_MAX;
    }
    if (type == "SPLINE") {
        TSplineData s;
        s.Degree = integer(o, "degree", 3);
        for (const TJsonValue &v : o.value("fitPoints"))
            s.Fit.push_back(pointOf(v));
        for (const TJsonValue &v : o.value("controlPoints")) {
            s.Control.push_back(pointOf(v));
            const TJsonValue w = v.value("weight");
            if (w.isDouble())
                s.Weights.push_back(w.toDouble());
        }
        // Weights are kept only when every control point has one; otherwise the spline is
        // evaluated as non-rational.
        if (s.Weights.size() != s.Control.size())
            s.Weights.clear();
        for (const TJsonValue &v : o.value("knots"))
            s.Knots.push_back(v.toDouble());
        std::vector<TFPoint> pts;
        // A spline that SplinePoints cannot evaluate, or that yields no points, is refused.
        if (!SplinePoints(s, pts) || pts.empty())
            return false;
        TEntity e = common(o, TEntityKind::Spline);
        if (integer(o, "flag") & 1)
            e.Flags |= efClosed;
        return add(block, e, pts) != UINT32_MAX;
    }
    if (type == "TEXT" || type == "MTEXT")
        return text(block, o, o, type == "TEXT" ? TEntityKind::Text : TEntityKind::MText);
    if (type == "ATTDEF")
        return text(block, o, o.value("text"), TEntityKind::AttDef);
    if (type == "INSERT")
        return insert(block, o, TEntityKind::Insert);
    if (type == "DIMENSION")
        return insert(block, o, TEntityKind::Dimension);
    if (type == "SOLID" || type == "TRACE" || type == "3DFACE") {
        const TEntityKind kind = type == "SOLID"   ? TEntityKind::Solid
                                 : type == "TRACE" ? TEntityKind::Trace
                                                                  : TEntityKind::Face3D;
        std::vector<TFPoint> pts{P("corner1"), P("corner2"), P("corner3"), P("corner4")};
        // SOLID and TRACE corners 3 and 4 are swapped so the closed outline runs around the shape;
        // a 3D face keeps its order.
        if (kind != TEntityKind::Face3D)
            std::swap(pts[2], pts[3]); // stored in a Z order; drawn around
        TEntity e = common(o, kind);
        e.Flags |= efClosed;
        return add(block, e, pts) != UINT32_MAX;
    }
    if (type == "HATCH") {
        THatch h;
        h.Pattern = str(o, "patternName");
        h.Solid = num(o, "solidFill") != 0;
        std::vector<TFPoint> pts;
        for (const TJsonValue &pv : o.value("boundaryPaths")) {
            const TJsonValue path = pv;
            // Index where this loop starts in the shared point list; every loop is appended to
            // `pts` in turn.
            const size_t start = pts.size();
            const TJsonValue vs = path.value("vertices");
            if (!vs.isEmpty()) {
                std::vector<TFPoint> loop;
                std::vector<double> bulges;
                for (const TJsonValue &v : vs)
                    loop.push_back(pointOf(v)), bulges.push_back(num(v, "bulge"));
                pts.push_back(loop[0]);
                // Running i up to loop.size() with i % size wraps the last vertex back to the
                // first, closing the loop with its last bulge.
                for (size_t i = 1; i <= loop.size(); ++i)
                    addBulge(loop[i - 1], loop[i % loop.size()], bulges[i - 1], pts);
            } else {
                for (const TJsonValue &ev : path.value("edges")) {
                    const TJsonValue edge = ev;
                    if (integer(edge, "type") == 1) {
                        // A line edge adds its start point only when it opens the loop; later
                        // edges start where the previous one ended.
                        if (pts.size() == start)
                            pts.push_back(pointOf(edge.value("start")));
                        pts.push_back(pointOf(edge.value("end")));
                    } else if (integer(edge, "type") == 2 || integer(edge, "type") == 3) {
                        // Circular arcs, and elliptic ones: the major axis's end relative to the centre, the
                        // minor axis as a ratio of the major, and the angles as the ellipse's parameters.
                        const bool circular = integer(edge, "type") == 2;
                        const TFPoint c = pointOf(edge.value("center"));
                        const TFPoint major = circular ? TFPoint{} : pointOf(edge.value("end"));
                        const double r = circular ? num(edge, "radius") : std::hypot(major.X, major.Y);
                        const double ry = circular ? r : r * num(edge, "lengthOfMinorAxis", 1);
                        const double rotation = circular ? 0 : std::atan2(major.Y, major.X);
                        double s = num(edge, "startAngle"), en = num(edge, "endAngle");
                        if (!(r > 0) || !std::isfinite(r) || !(ry > 0) || !std::isfinite(ry) || !std::isfinite(s) ||
                            !std::isfinite(en))
                            continue;
                        // An end angle not past the start is moved one turn forward.
                        if (en <= s)
                            en += kTwoPi;
                        std::vector<TFPoint> arc;
                        if (num(edge, "isCCW", 1) != 0)
                            ArcPoints(c, r, ry, rotation, s, en, arc);
                        else {
                            // A clockwise edge is sampled with negated angles, -end to -start, and
                            // reversed to run in the edge's direction.
                            ArcPoints(c, r, ry, rotation, -en, -s, arc);
                            std::reverse(arc.begin(), arc.end());
                        }
                        pts.insert(pts.end(), arc.begin(), arc.end());
                    } else if (integer(edge, "type") == 4) {
                        // Spline edges: by their fit points when they have them, else by control points and knots.
                        TSplineData sp;
                        sp.Degree = integer(edge, "degree", 3);
                        for (const TJsonValue &v : edge.value("fitDatum"))
                            sp.Fit.push_back(pointOf(v));
                        for (const TJsonValue &v : edge.value("controlPoints")) {
                            const TJsonValue point = v.value("point");
                            // A control point may be nested under "point" or be the entry itself;
                            // the weight is read from "weight" or else "w".
                            sp.Control.push_back(pointOf(point.isObject() ? point : v));
                            for (const char *key : {"weight", "w"})
                                if (const TJsonValue w = v.value(key); w.isDouble()) {
                                    sp.Weights.push_back(w.toDouble());
                                    break;
                                }
                        }
                        // An explicit isRational false, or a missing weight for any control point,
                        // drops all the weights.
                        if (sp.Weights.size() != sp.Control.size() ||
                            (edge.value("isRational").isBool() && !edge.value("isRational").toBool()))
                            sp.Weights.clear();
                        for (const TJsonValue &v : edge.value("knots"))
                            sp.Knots.push_back(v.toDouble());
                        std::vector<TFPoint> curve;
                        if (SplinePoints(sp, curve))
                            pts.insert(pts.end(), curve.begin(), curve.end());
                    }
                }
            }
            // LoopEnds holds the cumulative end index of each loop; a path that added no points
            // adds no loop.
            if (pts.size() > start)
                h.LoopEnds.push_back(uint32_t(pts.size()));
        }
        if (pts.empty())
            return false;
        // Pattern lines as stored in the entity: already scaled and turned by the pattern's scale and angle.
        h.Angle = num(o, "patternAngle");
        h.Scale = num(o, "patternScale", 1);
        if (!h.Solid)
            for (const TJsonValue &lv : o.value("definitionLines")) {
                const TJsonValue line = lv;
                THatchLine l;
                l.Angle = num(line, "angle");
                l.Base = pointOf(line.value("base"));
                const TFPoint offset = pointOf(line.value("offset"));
                l.OffsetX = offset.X, l.OffsetY = offset.Y;
                for (const TJsonValue &dv : line.value("dashLengths"))
                    if (l.Dashes.size() < 64)
                        l.Dashes.push_back(dv.toDouble());
                // A line family without a finite spacing would never end: the hatch is filled instead.
                const bool sane = std::isfinite(l.Angle) && std::isfinite(l.OffsetX) && std::isfinite(l.OffsetY) &&
                                  (l.OffsetX != 0 || l.OffsetY != 0) && SanePoint(l.Base) &&
                                  std::all_of(l.Dashes.begin(), l.Dashes.end(), [](double v) { return std::isfinite(v); });
                // One bad line family, or more than 256 of them, switches the whole hatch to a
                // solid fill.
                if (!sane || h.Lines.size() >= 256) {
                    h.Lines.clear();
                    h.Solid = true;
                    break;
                }
                h.Lines.push_back(std::move(l));
            }
        if (!h.Solid && h.Lines.empty())
            h.Solid = true; // a pattern without lines: filled, as a DXF reader shows it
        TEntity e = common(o, TEntityKind::Hatch);
        if (h.Solid)
            e.Flags |= efFilled;
        e.Data = uint32_t(D.Blocks[size_t(block)].Hatches.size());
        if (add(block, e, pts) == UINT32_MAX)
            return false;
        D.Blocks[size_t(block)].Hatches.push_back(std::move(h));
        return true;
    }
    if (type == "VIEWPORT") {
        TViewport vp;
        vp.Width = num(o, "width"), vp.Height = num(o, "height");
        vp.ViewCentre = pointOf(o.value("displayCenter"));
        vp.ViewHeight = num(o, "viewHeight");
        vp.Twist = num(o, "viewTwistAngle");
        vp.Id = integer(o, "viewportId");
        // A negative status or bit 0x20000 of the status flags turns the viewport off.
        vp.On = num(o, "status", 1) >= 0 && !(integer(o, "statusBitFlags") & 0x20000);
        for (const TJsonValue &h : o.value("frozenLayers")) {
            auto layer = LayerByHandle.find(h.view());
            // Handles that match no known layer are skipped; the list never grows past the number
            // of layers.
            if (layer != LayerByHandle.end() && vp.FrozenLayers.size() < D.Layers.size())
                vp.FrozenLayers.push_back(layer->second);
        }
        // Width, height and view height must be finite; the view centre and twist are not checked
        // here.
        if (!std::isfinite(vp.Width) || !std::isfinite(vp.Height) || !std::isfinite(vp.ViewHeight))
            return false;
        TEntity e = common(o, TEntityKind::Viewport);
        e.Data = uint32_t(D.Blocks[size_t(block)].Viewports.size());
        if (add(block, e, {P("viewportCenter")}) == UINT32_MAX)
            return false;
        D.Blocks[size_t(block)].Viewports.push_back(std::move(vp));
        return true;
    }
    if (type == "ACAD_TABLE") {
        // The table's graphics are a block of their own, drawn where they stand.
        TInsert ins;
        // The table is drawn by its own block record, found by handle rather than by name.
        ins.Block = find(BlockByHandle, view(o, "blockRecordHandle"));
        if (ins.Block < 0)
            return false;
        TEntity e = common(o, TEntityKind::Table);
        e.Data = uint32_t(D.Blocks[size_t(block)].Inserts.size());
        if (add(block, e, {ins.Position}) == UINT32_MAX)
            return false;
        D.Blocks[size_t(block)].Inserts.push_back(std::move(ins));
        return true;
    }
    if (type == "LEADER") {
        std::vector<TFPoint> pts;
        for (const TJsonValue &v : o.value("vertices"))
            pts.push_back(pointOf(v));
        // A leader of fewer than two vertices draws nothing and is refused.
        if (pts.size() < 2)
            return false;
        return add(block, common(o, TEntityKind::Leader), pts) != UINT32_MAX;
    }
    if (type == "MULTILEADER")
        return multiLeader(block, o);
    if (type == "MLINE")
        return multiLine(block, o);
    if (type == "TOLERANCE") {
        TText tx;
        tx.Text = ToleranceText(str(o, "text"));
        const TFPoint dir = pointOf(o.value("xAxisDirection"));
        tx.Rotation = dir.X != 0 || dir.Y != 0 ? std::atan2(dir.Y, dir.X) : 0;
        // The entity stores no height (its dimension style does): the standard one of the drawing's units.
        tx.Height = D.Units == 4 || D.Units == 5 || D.Units == 6 ? 2.5 : 0.18;
        // Tolerance frames are stored as MText, aligned by their top.
        tx.VAlign = 3;
        if (tx.Text.isEmpty() || !std::isfinite(tx.Rotation))
            return false;
        TEntity e = common(o, TEntityKind::MText);
        e.Data = uint32_t(D.Blocks[size_t(block)].Texts.size());
        if (add(block, e, {P("insertionPoint")}) == UINT32_MAX)
            return false;
        D.Blocks[size_t(block)].Texts.push_back(std::move(tx));
        return true;
    }
    if (type == "IMAGE")
        return image(block, o, TEntityKind::Image);
    if (type == "WIPEOUT")
        return image(block, o, TEntityKind::Wipeout);
    if (type == "ACAD_PROXY_ENTITY")
        return proxy(block, o);
    // Unknown types are not counted as skipped records but tallied on the drawing by kind; the
    // kind text is cut to 64 characters and at most 64 distinct kinds get their own count.
    ++D.SkippedEntities;
    const QString kind = QString::fromLatin1(type.data(), qsizetype(std::min<size_t>(type.size(), 64)));
    if (D.SkippedKinds.size() < 64 || D.SkippedKinds.count(kind))
        ++D.SkippedKinds[kind];
    return true;
}

// MULTILEADER: each leader line (its vertices, then the landing point and the dogleg), and its text.
bool TDwgRecordMapper::TState::multiLeader(int block, const TJsonValue &o)
{
    // True when any piece was drawn; a multileader whose parts all fail counts as skipped.
    bool any = false;
    for (const TJsonValue &sv : o.value("leaderSections")) {
        const TJsonValue section = sv;
        const TFPoint landing = pointOf(section.value("lastLeaderLinePoint"));
        for (const TJsonValue &lv : section.value("leaderLines")) {
            std::vector<TFPoint> pts;
            for (const TJsonValue &v : lv.value("vertices"))
                pts.push_back(pointOf(v));
            // Every leader line ends at its section's landing point, so a line of vertices always
            // gets at least that point.
            pts.push_back(landing);
            if (pts.size() >= 2 && add(block, common(o, TEntityKind::Leader), pts) != UINT32_MAX)
                any = true;
        }
        const TFPoint dir = pointOf(section.value("doglegVector"));
        // The section's dogleg length, or the multileader's own when the section has none.
        const double length = num(section, "doglegLength", num(o, "doglegLength"));
        if (o.value("doglegEnabled").toBool() && std::isfinite(length) && length > 0 && (dir.X != 0 || dir.Y != 0)) {
            // The dogleg runs from the landing point along its vector scaled by its length, at the
            // landing point's z.
            const TFPoint end{landing.X + dir.X * length, landing.Y + dir.Y * length, landing.Z};
            if (add(block, common(o, TEntityKind::Line), {landing, end}) != UINT32_MAX)
                any = true;
        }
    }
    if (o.value("hasMText").toBool()) {
        TText tx;
        // Repaired first, so the MText codes are stripped from the text as its bytes read.
        tx.Text = StripMTextCodes(RepairedText(str(o, "textContent")));
        tx.Height = num(o, "textHeight");
        tx.Rotation = num(o, "textRotation");
        tx.BoxWidth = num(o, "textWidth");
        const TFPoint dir = pointOf(o.value("textDirection"));
        if (tx.Rotation == 0 && (dir.X != 0 || dir.Y != 0))
            tx.Rotation = std::atan2(dir.Y, dir.X);
        tx.VAlign = 3;
        if (!tx.Text.isEmpty() && std::isfinite(tx.Height) && tx.Height > 0 && tx.Height < 1e12 &&
            std::isfinite(tx.Rotation)) {
            TEntity e = common(o, TEntityKind::MText);
            e.Data = uint32_t(D.Blocks[size_t(block)].Texts.size());
            if (add(block, e, {pointOf(o.value("textAnchor"))}) != UINT32_MAX) {
                D.Blocks[size_t(block)].Texts.push_back(std::move(tx));
                any = true;
            }
        }
    }
    return any;
}

// MLINE: one polyline per element, each vertex moved along its miter by the element's offset there.
bool TDwgRecordMapper::TState::multiLine(int block, const TJsonValue &o)
{
    std::vector<std::vector<TFPoint>> elements;
    for (const TJsonValue &vv : o.value("vertices")) {
        const TJsonValue v = vv;
        const TFPoint at = pointOf(v.value("vertex")), miter = pointOf(v.value("miterDirection"));
        size_t i = 0;
        for (const TJsonValue &lv : v.value("lines")) {
            // At most 64 elements are read per vertex.
            if (i >= 64)
                break;
            // The element's first segment parameter is its offset along the miter; an element with
            // none stays on the vertex.
            double offset = 0;
            for (const TJsonValue &p : lv.value("segmentParams")) {
                offset = p.toDouble();
                break;
            }
            // elements[i] collects element i at every vertex. Example: vertex (10, 0) with miter
            // (0, 1) and offsets 0.5 and -0.5 gives (10, 0.5) and (10, -0.5).
            if (elements.size() <= i)
                elements.resize(i + 1);
            elements[i].push_back({at.X + miter.X * offset, at.Y + miter.Y * offset, at.Z});
            ++i;
        }
    }
    // Bit 2 of the flags closes every element's polyline.
    const bool closed = (integer(o, "flags") & 2) != 0;
    bool any = false;
    for (const std::vector<TFPoint> &pts : elements) {
        if (pts.size() < 2)
            continue;
        TEntity e = common(o, TEntityKind::Polyline);
        if (closed)
            e.Flags |= efClosed;
        // Each element with two or more points is added on its own, so one refused element does
        // not stop the others.
        any = add(block, e, pts) != UINT32_MAX || any;
    }
    return any;
}

// IMAGE and WIPEOUT: corner, pixel vectors and size; a clip boundary in pixel coordinates (two corners of a
// rectangle, or a polygon).
bool TDwgRecordMapper::TState::image(int block, const TJsonValue &o, TEntityKind kind)
{
    TImage im;
    const TFPoint size = pointOf(o.value("imageSize"));
    im.PixelsU = size.X, im.PixelsV = size.Y;
    // Both pixel counts must be positive and at most 1e9, or the image is refused.
    if (!(im.PixelsU > 0) || !(im.PixelsV > 0) || im.PixelsU > 1e9 || im.PixelsV > 1e9)
        return false;
    // Points 0 to 2 are the corner and the u and v pixel vectors; clip points, when kept, follow
    // from index 3.
    std::vector<TFPoint> pts{pointOf(o.value("position")), pointOf(o.value("uPixel")),
                              pointOf(o.value("vPixel"))};
    std::vector<TFPoint> clip;
    for (const TJsonValue &v : o.value("clippingBoundaryPath")) {
        if (clip.size() >= 100000)
            break;
        clip.push_back(pointOf(v));
    }
    if (num(o, "clipping") != 0 && clip.size() >= 2) {
        // Two clip points are opposite corners of a rectangle, expanded to its four corners in
        // order around it.
        if (clip.size() == 2)
            clip = {clip[0], {clip[1].X, clip[0].Y, 0}, clip[1], {clip[0].X, clip[1].Y, 0}};
        im.ClipFirst = 3;
        im.ClipCount = uint32_t(clip.size());
        pts.insert(pts.end(), clip.begin(), clip.end());
    }
    if (kind == TEntityKind::Image) {
        // -1 when the definition handle is unknown or missing; a wipeout has no definition.
        im.Definition = find(ImageDefByHandle, view(o, "imageDefHandle"));
    }
    TEntity e = common(o, kind);
    if (kind == TEntityKind::Wipeout)
        e.Flags |= efFilled;
    e.Data = uint32_t(D.Blocks[size_t(block)].Images.size());
    if (add(block, e, pts) == UINT32_MAX)
        return false;
    D.Blocks[size_t(block)].Images.push_back(im);
    return true;
}

// A proxy's graphics (hex) through the shared decoder into a block of its own, drawn where the proxy is.
bool TDwgRecordMapper::TState::proxy(int block, const TJsonValue &o)
{
    // The graphics arrive as hex text; decoded bytes are both drawn now and kept on the insert as
    // ProxyData.
    const QByteArray data = QByteArray::fromHex(str(o, "graphicsData").toLatin1());
    TEntity e = common(o, TEntityKind::Proxy);
    TBlock graphics;
    // Numbered from 1 per mapper, so each proxy gets a block name of its own.
    graphics.Name = QStringLiteral("*PROXY%1").arg(++ProxyBlocks);
    D.Blocks.push_back(std::move(graphics));
    const int gb = int(D.Blocks.size()) - 1;
    // The proxy's graphics are decoded into the new block, drawn on the proxy's layer.
    DecodeProxyGraphics(data, D, D.Blocks[size_t(gb)], e.Layer);
    TInsert ins;
    ins.Block = gb;
    ins.ProxyData = data;
    e.Data = uint32_t(D.Blocks[size_t(block)].Inserts.size());
    // The proxy entity itself has no points; its placement lives in the decoded graphics.
    if (add(block, e, {}) == UINT32_MAX)
        return false;
    D.Blocks[size_t(block)].Inserts.push_back(std::move(ins));
    return true;
}

void TDwgRecordMapper::TState::entity(const TJsonValue &o)
{
    const std::string_view handle = view(o, "handle");
    // Entities are placed by their owner's handle, so a block record has to come before the
    // entities it owns.
    const int owner = find(BlockByHandle, view(o, "owner"));
    if (owner < 0) {
        // Attributes arrive under their insert, and again as loose entities owned by it: the loose copy goes.
        if (view(o, "type") != "ATTRIB")
            ++Skipped;
        return;
    }
    // The converter lists some entities twice (under their block and among the drawing's): a handle is taken once.
    if (!handle.empty() && !SeenEntities.Insert(handle))
        return;
    // Mapping failures are counted; unknown types are not, since entityInto returns true for them.
    if (!entityInto(owner, o))
        ++Skipped;
}

// A long light polyline's vertices, sent ahead of its entity: its outline (the arcs of its bulges, most of the work
// of mapping such a polyline) is made now, while the converter still writes the records before the entity.
void TDwgRecordMapper::TState::verticesAhead(const TJsonValue &o)
{
    const std::string_view handle = view(o, "handle");
    TAheadOutline a;
    // Bit 1 of the flag closes the polyline; flag and elevation are kept so that the entity can
    // tell whether this outline fits it.
    a.Closed = (integer(o, "flag") & 1) != 0;
    a.Z = num(o, "elevation");
    // A vertices record without a handle could never be matched to its entity, and one without
    // usable points cannot be drawn; both are skipped.
    if (handle.empty() ||
        !unpackLightPolyline(view(o, "packedPoints"), view(o, "packedBulges"), a.Z, a.Pts, a.Bulges) || a.Pts.empty()) {
        ++Skipped;
        return;
    }
    polylineOutline(a.Pts, a.Bulges, a.Closed, a.Outline);
    // A second vertices record for the same handle replaces the first.
    if (const auto known = AheadOutlines.find(handle); known != AheadOutlines.end())
        known->second = std::move(a);
    else
        AheadOutlines.emplace(std::string(handle), std::move(a));
}

TDwgRecordMapper::TDwgRecordMapper(TCADDrawing &d, const TLoadOptions &options)
    : fState(std::make_unique<TState>(d, options))
{
    // Set when the mapper is made, before any line is fed.
    d.Format = QStringLiteral("DWG");
}

TDwgRecordMapper::~TDwgRecordMapper() = default;

void TDwgRecordMapper::AddLine(const QByteArray &line)
{
    // Blank lines are passed over without making a trimmed copy of each line.
    if (std::all_of(line.cbegin(), line.cend(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }))
        return;
    // Oversized lines are skipped before parsing, so they are never copied into the reused record.
    if (line.size() > kMaxRecordBytes) {
        ++fState->Skipped;
        return;
    }
    TJsonRecord &record = fState->Record;
    // A parse failure and a root that is not an object are both counted as one skipped record.
    const TJsonValue o = record.Parse(std::string_view(line.constData(), size_t(line.size()))) ? record.Root()
                                                                                                 : TJsonValue();
    if (!o.isObject()) {
        ++fState->Skipped;
        return;
    }
    const std::string_view rec = view(o, "rec");
    if (rec == "entity")
        fState->entity(o);
    else if (rec == "vertices")
        fState->verticesAhead(o);
    else if (rec == "block")
        fState->block(o);
    else if (rec == "header")
        fState->header(o);
    else if (rec == "end")
        fState->ConvertMs = num(o, "convertMs");
    else if (rec == "layer" || rec == "ltype" || rec == "style" ||
             rec == "vport" || rec == "layout" || rec == "imagedef")
        fState->table(rec, o);
    else
        ++fState->Skipped;
}

// Meant for once after the last line: each call appends another set of layouts.
void TDwgRecordMapper::Finish()
{
    TState &s = *fState;
    TCADDrawing &d = s.D;
    // When the converter sent no *Model_Space block record, an empty model block is made so that
    // the Model layout always exists.
    int model = s.blockFor(QStringLiteral("*Model_Space"));
    if (model < 0) {
        TBlock b;
        b.Name = QStringLiteral("*Model_Space");
        b.IsLayoutBlock = true;
        d.Blocks.push_back(std::move(b));
        model = int(d.Blocks.size()) - 1;
    }
    TLayout m;
    m.Name = QStringLiteral("Model");
    m.Block = model;
    m.IsModel = true;
    m.ViewCentre = s.ActiveCentre;
    m.ViewHeight = s.ActiveHeight;
    m.AspectRatio = s.ActiveAspect;
    d.Layouts.push_back(m);
    // stable_sort keeps layouts of equal tab order in the order their records came.
    std::stable_sort(s.Layouts.begin(), s.Layouts.end(), [](const auto &a, const auto &b) { return a.Tab < b.Tab; });
    const int paper = s.blockFor(QStringLiteral("*Paper_Space"));
    for (const auto &l : s.Layouts) {
        const int block = find(s.BlockByHandle, l.Block);
        // A layout named Model, one whose block is unknown, or one on the model block adds no
        // paper layout.
        if (l.Name.compare(QLatin1String("Model"), Qt::CaseInsensitive) == 0 || block < 0 || block == model)
            continue;
        TLayout p;
        p.Name = l.Name;
        p.Block = block;
        p.TabOrder = l.Tab;
        d.Layouts.push_back(p);
        // The paper layout on the *Paper_Space block, or one named as the header's current layout,
        // becomes active; a later match overrides an earlier one.
        if (block == paper || l.Name.compare(s.CurrentLayoutName, Qt::CaseInsensitive) == 0)
            d.ActivePaperLayout = int(d.Layouts.size()) - 1;
    }
    for (TLayout &l : d.Layouts)
        l.Empty = l.Block < 0 || d.Blocks[size_t(l.Block)].Entities.empty();
    // A drawing without layers still gets layer "0".
    if (d.Layers.empty())
        s.layerFor("0");
    d.CurrentLayout = d.DefaultLayout();
    d.Invalidate();
}

int TDwgRecordMapper::SkippedRecords() const { return fState->Skipped; }
double TDwgRecordMapper::WasmMs() const { return fState->WasmMs; }
double TDwgRecordMapper::ReadMs() const { return fState->ReadMs; }
double TDwgRecordMapper::ConvertMs() const { return fState->ConvertMs; }

} // namespace cad
