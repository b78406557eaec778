#include "platform/cad/drawing.h"
#include "platform/cad/drawing_cache.h"

#include "platform/imaging/imaging.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <thread>

#include <QThread>

namespace cad {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

uint64_t saturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t saturatingMul(uint64_t a, uint64_t b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

// The spatial index keeps boxes in floats, rounded outwards so that a box still holds its entity. Inserts of scaled
// inserts reach far beyond the float range, where a plain conversion is undefined: a lower bound beyond it becomes
// the largest float or minus infinity, an upper bound the lowest float or infinity. NaN stays NaN (an empty box).
float floatBelow(double v)
{
    constexpr float top = std::numeric_limits<float>::max();
    if (v >= double(top))
        return top;
    if (v < -double(top))
        return -std::numeric_limits<float>::infinity();
    const float f = float(v);
    if (!(double(f) > v))
        return f;
    // The next float down, from its bits (a call of nextafter cost more than the rest of an entity's box): f is
    // finite here, and below +0 comes the least negative float.
    if (f == 0)
        return -std::numeric_limits<float>::denorm_min();
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    return std::bit_cast<float>(f > 0 ? bits - 1 : bits + 1);
}

float floatAbove(double v) { return -floatBelow(-v); }

// Runs slice(t, from, to) for `threads` consecutive slices of [0, count), the first on this thread.
template <class F> void inSlices(size_t count, size_t threads, const F &slice)
{
    std::vector<std::jthread> workers;
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back([&slice, t, count, threads] { slice(t, count * t / threads, count * (t + 1) / threads); });
    slice(size_t(0), size_t(0), count / threads);
}

bool isInsertLike(TEntityKind k)
{
    return k == TEntityKind::Insert || k == TEntityKind::Dimension || k == TEntityKind::Table ||
           k == TEntityKind::Proxy;
}

} // namespace

// --- matrices -------------------------------------------------------------------------------------------------

TMatrix TMatrix::operator*(const TMatrix &n) const
{
    TMatrix r;
    r.A = A * n.A + C * n.B;
    r.B = B * n.A + D * n.B;
    r.C = A * n.C + C * n.D;
    r.D = B * n.C + D * n.D;
    r.E = A * n.E + C * n.F + E;
    r.F = B * n.E + D * n.F + F;
    r.SZ = SZ * n.SZ;
    r.G = SZ * n.G + G;
    return r;
}

double TMatrix::ScaleFactor() const { return std::sqrt(std::abs(A * D - B * C)); }

TMatrix TMatrix::Translate(double x, double y, double z)
{
    TMatrix m;
    m.E = x, m.F = y, m.G = z;
    return m;
}

TMatrix TMatrix::Scale(double sx, double sy, double sz)
{
    TMatrix m;
    m.A = sx, m.D = sy, m.SZ = sz;
    return m;
}

TMatrix TMatrix::Rotate(double radians)
{
    TMatrix m;
    const double c = std::cos(radians), s = std::sin(radians);
    m.A = c, m.B = s, m.C = -s, m.D = c;
    return m;
}

bool TMatrix::Invert(TMatrix &out) const
{
    const double det = A * D - B * C;
    if (det == 0 || !std::isfinite(det) || SZ == 0)
        return false;
    out.A = D / det;
    out.B = -B / det;
    out.C = -C / det;
    out.D = A / det;
    out.E = -(out.A * E + out.C * F);
    out.F = -(out.B * E + out.D * F);
    out.SZ = 1 / SZ;
    out.G = -G / SZ;
    return true;
}

TMatrix TInsert::Transform(const TFPoint &base, int column, int row, bool mirrored) const
{
    // Block base to origin, scale, rotate, then to the position plus this copy's offset along the rotated grid.
    const TMatrix offset = TMatrix::Translate(column * ColumnSpacing, row * RowSpacing);
    TMatrix m = TMatrix::Translate(Position.X, Position.Y, Position.Z) * TMatrix::Rotate(Rotation) * offset *
                TMatrix::Scale(SX, SY, SZ) * TMatrix::Translate(-base.X, -base.Y, -base.Z);
    if (mirrored)
        m = TMatrix::Scale(-1, 1) * m;
    return m;
}

TMatrix TViewport::ModelToPaper(const TFPoint &paperCentre) const
{
    if (!(ViewHeight > 0) || !(Height > 0))
        return {};
    const double s = Height / ViewHeight;
    return TMatrix::Translate(paperCentre.X, paperCentre.Y) * TMatrix::Scale(s, s) * TMatrix::Rotate(Twist) *
           TMatrix::Translate(-ViewCentre.X, -ViewCentre.Y);
}

TBox TBox::Transformed(const TMatrix &m) const
{
    TBox r;
    if (Empty())
        return r;
    for (const TFPoint &p : {TFPoint{X0, Y0, 0}, TFPoint{X1, Y0, 0}, TFPoint{X0, Y1, 0}, TFPoint{X1, Y1, 0}}) {
        const TFPoint q = m.Apply(p);
        r.Add(q.X, q.Y);
    }
    return r;
}

bool FileUnit(const TCADDrawing &d, TFileUnit &out)
{
    out = {};
    if (d.Format.compare(QLatin1String("DWF"), Qt::CaseInsensitive) == 0) {
        out = {1, QStringLiteral("unknown"), 1.0 / 1200};
        return true;
    }
    const struct
    {
        int Code, Family;
        const char *Name;
        double Real;
    } kUnits[] = {
        {1, 1, "inch", 1.0 / 12},       {2, 1, "foot", 1},           {3, 1, "unknown", 5280},
        {4, 2, "millimeter", 0.001},    {5, 2, "centimeter", 0.01},     {6, 2, "meter", 1},
        {7, 2, "unknown", 1000},        {8, 1, "unknown", 1e-6 / 12}, {9, 1, "unknown", 1e-3 / 12},
        {10, 1, "unknown", 3},          {11, 2, "unknown", 1e-10},   {12, 2, "unknown", 1e-9},
        {13, 2, "unknown", 1e-6},       {14, 2, "unknown", 0.1},     {15, 2, "unknown", 10},
        {16, 2, "unknown", 100},
    };
    for (const auto &u : kUnits)
        if (u.Code == d.Units) {
            out = {u.Family, QString::fromLatin1(u.Name), u.Real};
            return true;
        }
    return false;
}

TCopyRange CopiesMeeting(const TEntity &e, const TInsert &ins, const TFPoint &base, const TFRect &childBounds,
                         const TMatrix &m, const TBox &box)
{
    TCopyRange r;
    const bool proxy = e.Kind == TEntityKind::Proxy;
    const int cols = proxy ? 1 : std::max(1, ins.Columns), rows = proxy ? 1 : std::max(1, ins.Rows);
    // The copy at (0, 0) is Grid * Translate(offset) * Local, as TInsert::Transform composes it.
    TMatrix local;
    if (proxy) {
        r.Grid = m;
    } else {
        r.Grid = m * TMatrix::Translate(ins.Position.X, ins.Position.Y, ins.Position.Z) * TMatrix::Rotate(ins.Rotation);
        if (e.Flags & efMirrored)
            r.Grid = m * TMatrix::Scale(-1, 1) * TMatrix::Translate(ins.Position.X, ins.Position.Y, ins.Position.Z) *
                     TMatrix::Rotate(ins.Rotation);
        local = TMatrix::Scale(ins.SX, ins.SY, ins.SZ) * TMatrix::Translate(-base.X, -base.Y, -base.Z);
    }
    r.Copy = ToBox(childBounds).Transformed(local);
    TMatrix inv;
    if (r.Copy.Empty() || box.Empty() || !r.Grid.Invert(inv))
        return r;
    const TBox q = box.Transformed(inv);
    // Along one axis: the indexes k in 0..n-1 with [lo + k*step, hi + k*step] meeting [qlo, qhi].
    const auto range = [](double lo, double hi, double qlo, double qhi, double step, int n, int &k0, int &k1) {
        k0 = 0, k1 = -1;
        if (!std::isfinite(step) || step == 0 || n == 1) {
            if (hi >= qlo && lo <= qhi)
                k0 = k1 = 0;
            return;
        }
        double a = (qlo - hi) / step, b = (qhi - lo) / step;
        if (a > b)
            std::swap(a, b);
        if (!(a <= b))
            return; // NaN
        const double first = std::max(0.0, std::ceil(a)), last = std::min(double(n - 1), std::floor(b));
        if (first > last)
            return;
        k0 = int(first), k1 = int(last);
    };
    range(r.Copy.X0, r.Copy.X1, q.X0, q.X1, proxy ? 0 : ins.ColumnSpacing, cols, r.C0, r.C1);
    range(r.Copy.Y0, r.Copy.Y1, q.Y0, q.Y1, proxy ? 0 : ins.RowSpacing, rows, r.R0, r.R1);
    return r;
}

TBox ToBox(const TFRect &r)
{
    return {std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
            std::max(r.Top, r.Bottom)};
}

TFRect ToRect(const TBox &b)
{
    TFRect r;
    r.Left = b.X0, r.Right = b.X1, r.Top = b.Y1, r.Bottom = b.Y0;
    return r;
}

// --- colours, line types, arcs --------------------------------------------------------------------------------

unsigned AciToRgb(int32_t colour)
{
    if (colour & kTrueColour)
        return unsigned(colour) & 0xFFFFFF;
    colour = std::abs(colour);
    static const unsigned basic[10] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                       0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
    if (colour < 10)
        return basic[colour];
    if (colour >= 250) {
        static const unsigned grey[6] = {51, 91, 132, 173, 214, 255};
        const unsigned g = grey[std::min(colour, 255) - 250];
        return g << 16 | g << 8 | g;
    }
    // 24 hues of 15 degrees, five brightnesses, each full and half saturated.
    const int hue = (colour - 10) / 10, shade = colour % 10;
    static const int value[5] = {255, 165, 127, 76, 38};
    const int v = value[shade / 2];
    const int low = (shade % 2) ? v / 2 : 0;
    const int sector = hue / 4;
    const double f = (hue % 4) / 4.0;
    const int up = low + int((v - low) * f), down = low + int((v - low) * (1 - f));
    int r = 0, g = 0, b = 0;
    switch (sector) {
    case 0: r = v, g = up, b = low; break;
    case 1: r = down, g = v, b = low; break;
    case 2: r = low, g = v, b = up; break;
    case 3: r = low, g = down, b = v; break;
    case 4: r = up, g = low, b = v; break;
    default: r = v, g = low, b = down; break;
    }
    return unsigned(r) << 16 | unsigned(g) << 8 | unsigned(b);
}

unsigned AciToWindows(int32_t colour)
{
    const unsigned rgb = AciToRgb(colour);
    return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

unsigned TLayer::WindowsColour() const { return AciToWindows(Colour); }

double TLineType::PatternLength() const
{
    double sum = 0;
    for (double d : Dashes)
        sum += std::abs(d);
    return sum;
}

namespace {

// The vertices of an arc's outline: N segments over Sweep from Start; Vertex(i) appends the i-th.
struct TArcOutline
{
    TFPoint C;
    double Rx = 0, Ry = 0, Start = 0, Sweep = 0, Cr = 1, Sr = 0;
    int N = 0;

    bool Make(const TFPoint &c, double rx, double ry, double rotation, double start, double end, int segmentsPerTurn)
    {
        if (!std::isfinite(start) || !std::isfinite(end) || !std::isfinite(rx) || !std::isfinite(ry))
            return false;
        double sweep = end - start;
        if (sweep <= 0)
            sweep += kTwoPi * std::ceil(-sweep / kTwoPi + 1e-12);
        if (sweep > kTwoPi || sweep == 0)
            sweep = kTwoPi;
        C = c, Rx = rx, Ry = ry, Start = start, Sweep = sweep;
        N = std::max(2, int(std::ceil(segmentsPerTurn * sweep / kTwoPi - 1e-9)));
        Cr = std::cos(rotation), Sr = std::sin(rotation);
        return true;
    }
    void Vertex(int i, std::vector<TFPoint> &out) const
    {
        const double a = Start + Sweep * i / N;
        const double x = Rx * std::cos(a), y = Ry * std::sin(a);
        out.push_back({C.X + x * Cr - y * Sr, C.Y + x * Sr + y * Cr, C.Z});
    }
};

} // namespace

void ArcPoints(const TFPoint &c, double rx, double ry, double rotation, double start, double end,
               std::vector<TFPoint> &out, int segmentsPerTurn)
{
    TArcOutline arc;
    if (!arc.Make(c, rx, ry, rotation, start, end, segmentsPerTurn))
        return;
    for (int i = 0; i <= arc.N; ++i)
        arc.Vertex(i, out);
}

void ArcBoundingPoints(const TFPoint &c, double rx, double ry, double rotation, double start, double end,
                       std::vector<TFPoint> &out, int segmentsPerTurn)
{
    TArcOutline arc;
    if (!arc.Make(c, rx, ry, rotation, start, end, segmentsPerTurn))
        return;
    arc.Vertex(0, out);
    arc.Vertex(arc.N, out);
    // Along each axis the curve is a sinusoid of the angle, x = R cos(a - p): furthest at p and p + pi. Among the
    // vertices, the furthest is one of the two beside that angle. Where the angle falls within rounding of a vertex,
    // the next ones on either side are taken too, so that a near tie cannot pick the wrong one. (Every vertex costs
    // a sine and a cosine, the most of an arc's bounds.)
    for (const double phase : {std::atan2(-ry * arc.Sr, rx * arc.Cr), std::atan2(ry * arc.Cr, rx * arc.Sr)})
        for (const double p : {phase, phase + kPi}) {
            double off = std::fmod(p - arc.Start, kTwoPi);
            if (off < 0)
                off += kTwoPi;
            if (!(off <= arc.Sweep))
                continue;
            const double at = off / arc.Sweep * arc.N;
            const int k = int(std::floor(at));
            const bool nearVertex = at - k < 1e-6 || at - k > 1 - 1e-6;
            for (int i = std::max(0, nearVertex ? k - 1 : k); i <= std::min(arc.N, nearVertex ? k + 2 : k + 1); ++i)
                arc.Vertex(i, out);
        }
}

// --- drawing --------------------------------------------------------------------------------------------------

TCADDrawing::TCADDrawing() = default;
TCADDrawing::~TCADDrawing() = default;

TCADDrawing::TCache &TCADDrawing::Cache() const
{
    static std::mutex creation;
    std::lock_guard lock(creation);
    if (!fCache)
        fCache = std::make_unique<TCache>();
    return *fCache;
}

void TCADDrawing::AddReader(std::atomic<bool> *cancel) const
{
    TCache &c = Cache();
    const std::lock_guard lock(c.ReadersLock);
    c.Readers.push_back(cancel);
}

void TCADDrawing::RemoveReader(std::atomic<bool> *cancel) const
{
    TCache &c = Cache();
    const std::lock_guard lock(c.ReadersLock);
    const auto it = std::find(c.Readers.begin(), c.Readers.end(), cancel);
    if (it != c.Readers.end())
        c.Readers.erase(it);
    if (c.Readers.empty())
        c.ReadersGone.notify_all();
}

void TCADDrawing::StopReaders() const
{
    TCache &c = Cache();
    std::unique_lock lock(c.ReadersLock);
    for (std::atomic<bool> *cancel : c.Readers)
        cancel->store(true);
    c.ReadersGone.wait(lock, [&c] { return c.Readers.empty(); });
    lock.unlock();
    // The caller is about to change the drawing: no tile drawn so far may show it again.
    fRevision.store(NextRevision(), std::memory_order_release);
    DropKeptTiles();
}

size_t TCADDrawing::Readers() const
{
    TCache &c = Cache();
    const std::lock_guard lock(c.ReadersLock);
    return c.Readers.size();
}

void TCADDrawing::Invalidate() const
{
    StopReaders();
    TCache &c = Cache();
    std::lock_guard lock(c.Mutex);
    c.CountState.clear();
    c.Counts.clear();
    c.BoundsState.clear();
    c.Bounds.clear();
    c.Index.clear();
    c.LayerCountsKept.clear();
}

int TCADDrawing::LayerIndex(const QString &name) const
{
    for (size_t i = 0; i < Layers.size(); ++i)
        if (Layers[i].Name == name)
            return int(i);
    for (size_t i = 0; i < Layers.size(); ++i)
        if (Layers[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TCADDrawing::BlockIndex(const QString &name) const
{
    for (size_t i = 0; i < Blocks.size(); ++i)
        if (Blocks[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TCADDrawing::LineTypeIndex(const QString &name) const
{
    for (size_t i = 0; i < LineTypes.size(); ++i)
        if (LineTypes[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TCADDrawing::DefaultLayout() const
{
    if (!TileMode && ActivePaperLayout > 0 && ActivePaperLayout < int(Layouts.size()))
        return ActivePaperLayout;
    if (!TileMode && Layouts.size() > 1)
        return 1;
    return 0;
}

const TLayout *TCADDrawing::Current() const
{
    return CurrentLayout >= 0 && CurrentLayout < int(Layouts.size()) ? &Layouts[size_t(CurrentLayout)] : nullptr;
}

void TCADDrawing::ForEach(int layout, bool expandInserts,
                          const std::function<TWalk(const TEntityVisit &)> &visitor) const
{
    if (layout < 0 || layout >= int(Layouts.size()))
        return;
    const int block = Layouts[size_t(layout)].Block;
    std::vector<int> stack;
    ForEachIn(block, TMatrix{}, nullptr, visitor, expandInserts, stack);
}

TWalk TCADDrawing::ForEachIn(int block, const TMatrix &m, const TEntityVisit *parent,
                             const std::function<TWalk(const TEntityVisit &)> &visitor, bool expandInserts,
                             std::vector<int> &stack) const
{
    if (block < 0 || block >= int(Blocks.size()))
        return TWalk::Continue;
    const TBlock &b = Blocks[size_t(block)];
    stack.push_back(block);
    TEntityVisit v;
    v.Block = &b;
    v.Transform = m;
    v.Depth = int(stack.size()) - 1;
    for (uint32_t i = 0; i < b.Entities.size(); ++i) {
        const TEntity &e = b.Entities[i];
        v.Index = i;
        v.Entity = &e;
        v.Insert = parent ? (parent->Insert ? parent->Insert : parent->Entity) : nullptr;
        Resolve(e, parent, v);
        const TLayer *layer = v.Layer >= 0 && v.Layer < int(Layers.size()) ? &Layers[size_t(v.Layer)] : nullptr;

        const TWalk r = visitor(v);
        if (r == TWalk::Stop) {
            stack.pop_back();
            return TWalk::Stop;
        }
        if (!expandInserts || r == TWalk::SkipChildren || !isInsertLike(e.Kind) || e.Data >= b.Inserts.size())
            continue;
        if (layer && layer->Frozen)
            continue;
        const TInsert &ins = b.Inserts[e.Data];
        const int child = ins.Block;
        if (child < 0 || child >= int(Blocks.size()) || int(stack.size()) >= kMaxNesting ||
            std::find(stack.begin(), stack.end(), child) != stack.end())
            continue;
        const TFPoint base = e.Kind == TEntityKind::Insert ? Blocks[size_t(child)].Base : TFPoint{};
        const int cols = std::max(1, ins.Columns), rows = std::max(1, ins.Rows);
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < cols; ++col) {
                const TMatrix cm = e.Kind == TEntityKind::Proxy
                                       ? m
                                       : m * ins.Transform(base, col, row, (e.Flags & efMirrored) != 0);
                if (ForEachIn(child, cm, &v, visitor, expandInserts, stack) == TWalk::Stop) {
                    stack.pop_back();
                    return TWalk::Stop;
                }
            }
    }
    stack.pop_back();
    return TWalk::Continue;
}

void TCADDrawing::Resolve(const TEntity &e, const TEntityVisit *parent, TEntityVisit &v) const
{
    const int layer0 = parent ? Layer0() : -1;
    v.Layer = (parent && e.Layer == layer0) ? parent->Layer : e.Layer;
    const TLayer *layer = v.Layer >= 0 && v.Layer < int(Layers.size()) ? &Layers[size_t(v.Layer)] : nullptr;
    if (e.Colour == kColourByLayer)
        v.Colour = layer ? layer->Colour : 7;
    else if (e.Colour == kColourByBlock)
        v.Colour = parent ? parent->Colour : 7;
    else
        v.Colour = e.Colour;
    if (e.LineType == kLineTypeByLayer)
        v.LineType = layer ? layer->LineType : kLineTypeContinuous;
    else if (e.LineType == kLineTypeByBlock)
        v.LineType = parent ? parent->LineType : kLineTypeContinuous;
    else
        v.LineType = e.LineType;
    int16_t w = e.LineWeight;
    if (w == kWeightByLayer)
        w = layer ? layer->LineWeight : kWeightDefault;
    else if (w == kWeightByBlock)
        w = parent ? parent->LineWeight : kWeightDefault;
    v.LineWeight = w < 0 ? kDefaultLineWeight : w;
}

int TCADDrawing::Layer0() const
{
    for (size_t i = 0; i < Layers.size(); ++i)
        if (Layers[i].Name == QLatin1String("0"))
            return int(i);
    return -1;
}

uint64_t TCADDrawing::ExpandedCount(int block) const
{
    if (block < 0 || block >= int(Blocks.size()))
        return 0;
    TCache &c = Cache();
    std::lock_guard lock(c.Mutex);
    if (c.CountState.size() != Blocks.size()) {
        c.CountState.assign(Blocks.size(), 0);
        c.Counts.assign(Blocks.size(), 0);
    }
    // Depth-first with an explicit stack so that deep chains of blocks cannot overflow the call stack.
    struct Frame { int Block; size_t Next; uint64_t Sum; };
    std::vector<Frame> stack{{block, 0, 0}};
    if (c.CountState[size_t(block)] == 2)
        return c.Counts[size_t(block)];
    c.CountState[size_t(block)] = 1;
    while (!stack.empty()) {
        Frame &f = stack.back();
        const TBlock &b = Blocks[size_t(f.Block)];
        bool descended = false;
        while (f.Next < b.Entities.size()) {
            const TEntity &e = b.Entities[f.Next];
            if (!isInsertLike(e.Kind) || e.Data >= b.Inserts.size()) {
                f.Sum = saturatingAdd(f.Sum, 1);
                ++f.Next;
                continue;
            }
            const TInsert &ins = b.Inserts[e.Data];
            const int child = ins.Block;
            if (child < 0 || child >= int(Blocks.size()) || c.CountState[size_t(child)] == 1 ||
                stack.size() >= size_t(kMaxNesting)) {
                ++f.Next;
                continue;
            }
            if (c.CountState[size_t(child)] == 2) {
                const uint64_t copies = uint64_t(std::max(1, ins.Columns)) * uint64_t(std::max(1, ins.Rows));
                f.Sum = saturatingAdd(f.Sum, saturatingMul(copies, c.Counts[size_t(child)]));
                ++f.Next;
                continue;
            }
            c.CountState[size_t(child)] = 1;
            stack.push_back({child, 0, 0});
            descended = true;
            break;
        }
        if (descended)
            continue;
        c.Counts[size_t(f.Block)] = f.Sum;
        c.CountState[size_t(f.Block)] = 2;
        stack.pop_back();
    }
    return c.Counts[size_t(block)];
}

std::vector<uint64_t> TCADDrawing::LayerCounts(int layout) const
{
    // A view counts the layers each time it is given the drawing (a drawing restored from the cache included), so the
    // counts are kept for the drawing's revision: whatever changes the drawing moves that on first.
    TCache &c = Cache();
    const uint64_t revision = Revision();
    {
        const std::lock_guard lock(c.Mutex);
        for (const TCache::TLayerCountsKept &k : c.LayerCountsKept)
            if (k.Layout == layout && k.Revision == revision && k.Counts.size() == Layers.size())
                return k.Counts;
    }
    std::vector<uint64_t> out = countLayers(layout);
    const std::lock_guard lock(c.Mutex);
    std::erase_if(c.LayerCountsKept, [&](const TCache::TLayerCountsKept &k) {
        return k.Layout == layout || k.Revision != revision;
    });
    c.LayerCountsKept.push_back({layout, revision, out});
    return out;
}

std::vector<uint64_t> TCADDrawing::countLayers(int layout) const
{
    std::vector<uint64_t> out(Layers.size(), 0);
    if (layout < 0 || layout >= int(Layouts.size()))
        return out;
    const int top = Layouts[size_t(layout)].Block;
    if (top < 0 || top >= int(Blocks.size()))
        return out;
    const int layer0 = Layer0();
    // Per block: entities on fixed layers (sparse, by layer) and those on layer 0, which take the layer of
    // whatever inserts the block.
    struct TCounts
    {
        std::vector<std::pair<int32_t, uint64_t>> Fixed;
        uint64_t Inherited = 0;
    };
    const auto addTo = [](std::vector<std::pair<int32_t, uint64_t>> &v, int32_t layer, uint64_t n) {
        const auto it = std::lower_bound(v.begin(), v.end(), layer,
                                         [](const std::pair<int32_t, uint64_t> &p, int32_t l) { return p.first < l; });
        if (it != v.end() && it->first == layer)
            it->second = saturatingAdd(it->second, n);
        else
            v.insert(it, {layer, n});
    };
    std::vector<TCounts> counts(Blocks.size());
    // 0 not seen (or to be counted again), 1 being counted, 2 done for good, 3 counted for the insert that asked
    std::vector<uint8_t> state(Blocks.size(), 0);
    // Depth-first with an explicit stack: deep chains of blocks cannot overflow the call stack; a block met again
    // while it is being counted (a cycle) or past the nesting limit counts nothing more, as the walk would. What a
    // block counts is kept for its other inserts only when nothing in it was cut but inserts of itself: a cycle
    // through other blocks, or the nesting limit, makes what it holds depend on the blocks above it. Such a block is
    // counted again where it is met next, as the walk would count it there, while the work stays within a bound
    // (past it, counts are kept as they are).
    struct Frame { int Block; size_t Next; bool Cut; };
    constexpr uint64_t kRecountWork = 20'000'000;
    uint64_t work = 0;
    std::vector<Frame> stack{{top, 0, false}};
    state[size_t(top)] = 1;
    while (!stack.empty()) {
        Frame &f = stack.back();
        const TBlock &b = Blocks[size_t(f.Block)];
        TCounts &c = counts[size_t(f.Block)];
        bool descended = false;
        for (; f.Next < b.Entities.size(); ++f.Next) {
            const TEntity &e = b.Entities[f.Next];
            const bool inherits = e.Layer == layer0 && f.Block != top;
            if (!isInsertLike(e.Kind) || e.Data >= b.Inserts.size()) {
                if (isInsertLike(e.Kind))
                    continue;
                if (inherits)
                    c.Inherited = saturatingAdd(c.Inherited, 1);
                else
                    addTo(c.Fixed, e.Layer, 1);
                continue;
            }
            const TInsert &ins = b.Inserts[e.Data];
            const int child = ins.Block;
            if (child < 0 || child >= int(Blocks.size()))
                continue;
            if (state[size_t(child)] == 1 || stack.size() >= size_t(kMaxNesting)) {
                f.Cut = f.Cut || child != f.Block;
                continue;
            }
            if (state[size_t(child)] == 0) {
                state[size_t(child)] = 1;
                counts[size_t(child)] = {};
                stack.push_back({child, 0, false});
                descended = true;
                break;
            }
            const TCounts &cc = counts[size_t(child)];
            const uint64_t copies = e.Kind == TEntityKind::Proxy
                                        ? 1
                                        : uint64_t(std::max(1, ins.Columns)) * uint64_t(std::max(1, ins.Rows));
            for (const auto &[layer, n] : cc.Fixed)
                addTo(c.Fixed, layer, saturatingMul(copies, n));
            const uint64_t inherited = saturatingMul(copies, cc.Inherited);
            if (inherits)
                c.Inherited = saturatingAdd(c.Inherited, inherited);
            else if (inherited > 0)
                addTo(c.Fixed, e.Layer, inherited);
            if (state[size_t(child)] == 3)
                state[size_t(child)] = 0; // used where it was counted; counted again where met next
        }
        if (descended)
            continue; // the same entity is taken again once its block is counted
        work += b.Entities.size() + 1;
        const bool kept = !f.Cut || work > kRecountWork;
        state[size_t(f.Block)] = kept ? 2 : 3;
        stack.pop_back();
        if (!stack.empty() && !kept)
            stack.back().Cut = true;
    }
    const TCounts &c = counts[size_t(top)];
    for (const auto &[layer, n] : c.Fixed)
        if (layer >= 0 && layer < int(out.size()))
            out[size_t(layer)] = saturatingAdd(out[size_t(layer)], n);
    return out;
}

std::vector<TFPoint> TCADDrawing::Outline(const TBlock &b, const TEntity &e) const
{
    std::vector<TFPoint> out;
    OutlineInto(b, e, out);
    return out;
}

void TCADDrawing::OutlineInto(const TBlock &b, const TEntity &e, std::vector<TFPoint> &out) const
{
    out.clear();
    const TFPoint *p = b.PointsOf(e);
    switch (e.Kind) {
    case TEntityKind::Circle:
    case TEntityKind::Arc:
    case TEntityKind::Ellipse:
        if (e.Count >= 1 && e.Data < b.Curves.size()) {
            const TCurve &c = b.Curves[e.Data];
            const double rx = c.Radius, ry = c.Radius * (e.Kind == TEntityKind::Ellipse ? c.Ratio : 1);
            const bool full = e.Kind == TEntityKind::Circle;
            ArcPoints(p[0], rx, ry, c.Rotation, full ? 0 : c.Start, full ? kTwoPi : c.End, out);
            if (e.Flags & efMirrored)
                for (TFPoint &q : out)
                    q.X = 2 * p[0].X - q.X;
        }
        break;
    case TEntityKind::Solid:
    case TEntityKind::Trace:
        // Stored as the file gives them: the third and fourth corners are swapped against the outline order.
        if (e.Count == 4)
            out = {p[0], p[1], p[3], p[2]};
        else
            out.assign(p, p + e.Count);
        break;
    case TEntityKind::Image:
    case TEntityKind::Wipeout:
        if (e.Count >= 3 && e.Data < b.Images.size()) {
            const TImage &im = b.Images[e.Data];
            const TFPoint o = p[0], u = p[1], v = p[2];
            const double w = im.PixelsU, h = im.PixelsV;
            out = {o, {o.X + u.X * w, o.Y + u.Y * w, o.Z}, {o.X + u.X * w + v.X * h, o.Y + u.Y * w + v.Y * h, o.Z},
                   {o.X + v.X * h, o.Y + v.Y * h, o.Z}};
        }
        break;
    case TEntityKind::Viewport:
        if (e.Count >= 1 && e.Data < b.Viewports.size()) {
            const TViewport &vp = b.Viewports[e.Data];
            const double hw = vp.Width / 2, hh = vp.Height / 2;
            out = {{p[0].X - hw, p[0].Y - hh, 0}, {p[0].X + hw, p[0].Y - hh, 0}, {p[0].X + hw, p[0].Y + hh, 0},
                   {p[0].X - hw, p[0].Y + hh, 0}};
        }
        break;
    case TEntityKind::Insert:
    case TEntityKind::Dimension:
    case TEntityKind::Table:
        if (e.Data < b.Inserts.size())
            out = {b.Inserts[e.Data].Position};
        break;
    case TEntityKind::Text:
    case TEntityKind::MText:
    case TEntityKind::Attrib:
    case TEntityKind::AttDef:
        if (e.Count >= 1)
            out = {p[0]};
        break;
    default:
        out.assign(p, p + e.Count);
        break;
    }
}

bool TCADDrawing::EntityBounds(const TBlock &b, const TEntity &e, TFRect &r) const
{
    TBox box;
    switch (e.Kind) {
    case TEntityKind::XLine:
    case TEntityKind::Ray:
        return false;
    case TEntityKind::Insert:
    case TEntityKind::Dimension:
    case TEntityKind::Table:
    case TEntityKind::Proxy: {
        if (e.Data >= b.Inserts.size())
            return false;
        const TInsert &ins = b.Inserts[e.Data];
        TFRect child;
        if (!BlockBounds(ins.Block, child))
            return false;
        const TFPoint base = e.Kind == TEntityKind::Insert ? Blocks[size_t(ins.Block)].Base : TFPoint{};
        const TBox cb = ToBox(child);
        if (e.Kind == TEntityKind::Proxy) {
            box = cb;
            break;
        }
        const int cols = std::max(1, ins.Columns), rows = std::max(1, ins.Rows);
        // The outer copies of a rectangular array bound all of them.
        for (int row : {0, rows - 1})
            for (int col : {0, cols - 1})
                box.Add(cb.Transformed(ins.Transform(base, col, row, (e.Flags & efMirrored) != 0)));
        break;
    }
    case TEntityKind::Circle:
    case TEntityKind::Arc:
    case TEntityKind::Ellipse:
        if (e.Count < 1 || e.Data >= b.Curves.size())
            return false;
        if (e.Kind == TEntityKind::Circle) {
            const TFPoint c = b.PointsOf(e)[0];
            const double r = b.Curves[e.Data].Radius;
            box.Add(c.X - r, c.Y - r), box.Add(c.X + r, c.Y + r);
            break;
        }
        {
            // The bounds of the arc's polyline form, the shape every picked, snapped and fitted arc is: a padded
            // coarse outline would make the drawing's extents larger than what it holds.
            const TCurve &c = b.Curves[e.Data];
            const TFPoint ctr = b.PointsOf(e)[0];
            thread_local std::vector<TFPoint> pts;
            pts.clear();
            const double ry = c.Radius * (e.Kind == TEntityKind::Ellipse ? c.Ratio : 1);
            ArcBoundingPoints(ctr, c.Radius, ry, c.Rotation, c.Start, c.End, pts);
            for (const TFPoint &p : pts) {
                const double x = (e.Flags & efMirrored) ? 2 * ctr.X - p.X : p.X;
                box.Add(x, p.Y);
            }
        }
        break;
    case TEntityKind::Text:
    case TEntityKind::MText:
    case TEntityKind::Attrib:
    case TEntityKind::AttDef: {
        if (e.Count < 1 || e.Data >= b.Texts.size())
            return false;
        const TText &t = b.Texts[e.Data];
        const TFPoint p = b.PointsOf(e)[0];
        // Longest line and number of lines, without splitting (this runs for every text of a large drawing).
        qsizetype longest = 0, run = 0, lineCount = 1;
        for (QChar ch : t.Text) {
            if (ch == QLatin1Char('\n'))
                ++lineCount, run = 0;
            else
                longest = std::max(longest, ++run);
        }
        const double h = std::abs(t.Height) > 0 ? std::abs(t.Height) : 1;
        const double w = e.Kind == TEntityKind::MText && t.BoxWidth > 0
                             ? t.BoxWidth
                             : double(longest) * h * 0.7 * std::max(0.01, std::abs(t.WidthFactor));
        const double tall = h * 1.4 * double(lineCount);
        const double c = std::cos(t.Rotation), s = std::sin(t.Rotation);
        for (const auto &[dx, dy] : {std::pair{-w, -tall}, std::pair{w, -tall}, std::pair{-w, tall}, std::pair{w, tall}})
            box.Add(p.X + dx * c - dy * s, p.Y + dx * s + dy * c);
        break;
    }
    case TEntityKind::Point:
    case TEntityKind::Line:
    case TEntityKind::Polyline:
    case TEntityKind::Spline:
    case TEntityKind::Leader:
    case TEntityKind::Hatch:
    case TEntityKind::Solid:
    case TEntityKind::Trace:
    case TEntityKind::Face3D: {
        const TFPoint *p = b.PointsOf(e);
        for (uint32_t i = 0; i < e.Count; ++i)
            box.Add(p[i].X, p[i].Y);
        break;
    }
    default:
        for (const TFPoint &p : Outline(b, e))
            if (std::isfinite(p.X) && std::isfinite(p.Y))
                box.Add(p.X, p.Y);
        break;
    }
    if (box.Empty() || !std::isfinite(box.X0) || !std::isfinite(box.X1) || !std::isfinite(box.Y0) ||
        !std::isfinite(box.Y1))
        return false;
    r = ToRect(box);
    return true;
}

bool TCADDrawing::BlockBounds(int block, TFRect &r) const
{
    if (block < 0 || block >= int(Blocks.size()))
        return false;
    TCache &c = Cache();
    std::lock_guard lock(c.Mutex);
    if (c.BoundsState.size() != Blocks.size()) {
        c.BoundsState.assign(Blocks.size(), 0);
        c.Bounds.assign(Blocks.size(), TBox{});
    }
    const size_t bi = size_t(block);
    if (c.BoundsState[bi] == 1)
        return false; // a block inside itself adds nothing
    if (c.BoundsState[bi] == 0) {
        // Nesting is bounded by the depth of this recursion: a chain deeper than the limit stops growing.
        thread_local int depth = 0;
        if (depth >= kMaxNesting)
            return false;
        ++depth;
        c.BoundsState[bi] = 1;
        // The spatial index measures every entity once; painting and snapping need it anyway.
        c.Bounds[bi] = c.IndexOf(*this, block).Box;
        c.BoundsState[bi] = 2;
        --depth;
    }
    if (c.Bounds[bi].Empty())
        return false;
    r = ToRect(c.Bounds[bi]);
    return true;
}

TFRect TCADDrawing::Extents(int layout) const
{
    TFRect r;
    if (layout < 0 || layout >= int(Layouts.size()) || !BlockBounds(Layouts[size_t(layout)].Block, r))
        return TFRect{};
    return r;
}

TFRect TCADDrawing::DrawnExtents(int layout) const
{
    if (layout < 0 || layout >= int(Layouts.size()))
        return TFRect{};
    const int block = Layouts[size_t(layout)].Block;
    if (block < 0 || block >= int(Blocks.size()))
        return TFRect{};
    const TBlock &b = Blocks[size_t(block)];
    const auto hidden = [this](const TEntity &e) {
        return (e.Flags & efInvisible) || (e.Layer >= 0 && e.Layer < int(Layers.size()) &&
                                           (!Layers[size_t(e.Layer)].Visible || Layers[size_t(e.Layer)].Frozen));
    };
    // Mostly everything is shown: the extents as they are, to the last bit.
    if (std::none_of(b.Entities.begin(), b.Entities.end(), hidden))
        return Extents(layout);
    const TSpatialIndex &index = Cache().IndexOf(*this, block);
    TBox box;
    for (size_t i = 0; i < b.Entities.size() && i < index.Boxes.size(); ++i)
        if (!hidden(b.Entities[i]))
            box.Add(index.EntityBox(uint32_t(i)));
    return box.Empty() ? TFRect{} : ToRect(box);
}

uint32_t TCADDrawing::AddEntity(int layout, TEntity e, const std::vector<TFPoint> &points, const TText *text)
{
    StopReaders();
    TBlock &b = Blocks.at(size_t(Layouts.at(size_t(layout)).Block));
    e.First = uint32_t(b.Points.size());
    e.Count = uint32_t(points.size());
    b.Points.insert(b.Points.end(), points.begin(), points.end());
    if (text) {
        e.Data = uint32_t(b.Texts.size());
        b.Texts.push_back(*text);
    }
    if (e.Layer >= 0 && e.Layer < int(Layers.size()))
        Layers[size_t(e.Layer)].InUse = true;
    b.Entities.push_back(e);
    Invalidate();
    return uint32_t(b.Entities.size() - 1);
}

bool TCADDrawing::RemoveEntity(int layout, uint32_t index)
{
    if (layout < 0 || layout >= int(Layouts.size()))
        return false;
    StopReaders();
    const int block = Layouts[size_t(layout)].Block;
    if (block < 0 || block >= int(Blocks.size()))
        return false;
    TBlock &b = Blocks[size_t(block)];
    if (index >= b.Entities.size())
        return false;
    b.Entities.erase(b.Entities.begin() + index);
    // Attribute ranges of inserts name entity indexes of the same block.
    for (TInsert &ins : b.Inserts) {
        if (ins.AttribCount == 0)
            continue;
        if (index < ins.FirstAttrib)
            --ins.FirstAttrib;
        else if (index < ins.FirstAttrib + ins.AttribCount)
            --ins.AttribCount;
    }
    Invalidate();
    return true;
}

bool TCADDrawing::ReloadImage(int definition, const QString &path)
{
    if (definition < 0 || definition >= int(ImageDefs.size()))
        return false;
    StopReaders();
    TImageDef &def = ImageDefs[size_t(definition)];
    def.FileName = path;
    imaging::Bitmap bitmap;
    imaging::FileInfo info;
    if (imaging::LoadBitmap(path, 0, 1, bitmap, info) != imaging::code::Success || !bitmap.IsAllocated()) {
        def.Loaded = false;
        def.Picture = QImage();
        return false;
    }
    def.Picture = bitmap.Image();
    def.ResolvedPath = path;
    def.Loaded = true;
    return true;
}

// --- spatial index --------------------------------------------------------------------------------------------

std::unique_ptr<TSpatialIndex> TSpatialIndex::Build(const TCADDrawing &d, int block)
{
    auto idx = std::make_unique<TSpatialIndex>();
    if (block < 0 || block >= int(d.Blocks.size()))
        return idx;
    const TBlock &b = d.Blocks[size_t(block)];
    const size_t n = b.Entities.size();
    // The first paint of a large drawing waits for this: every pass over the entities runs in slices on several
    // threads for a large block, each slice writing only its own entities' slots (and touching their memory first).
    constexpr size_t kPerThread = 65536;
    const size_t threads = std::clamp<size_t>(n / kPerThread, 1, size_t(std::clamp(QThread::idealThreadCount(), 1, 8)));
    idx->Boxes.resize(n);
    idx->CellOf.resize(n);
    constexpr std::array<float, 4> kNoBox{1, 1, 0, 0};
    const auto bound = [&](uint32_t i, TBox &all) {
        const TEntity &e = b.Entities[i];
        auto &fb = idx->Boxes[i];
        TFRect r;
        if (e.Kind == TEntityKind::XLine || e.Kind == TEntityKind::Ray || !d.EntityBounds(b, e, r)) {
            fb = kNoBox;
            return false;
        }
        const TBox box = ToBox(r);
        fb = {floatBelow(box.X0), floatBelow(box.Y0), floatAbove(box.X1), floatAbove(box.Y1)};
        all.Add(box);
        return true;
    };
    struct TSlice
    {
        TBox Box;
        size_t Bounded = 0;
        std::vector<uint32_t> Inserts, Unbounded;
        std::vector<uint32_t> Next; // per grid cell: where the slice's next entity of the cell goes in Order
    };
    std::vector<TSlice> slices(threads);
    // Bounds of every entity. Inserts are left to this thread afterwards, because their block's bounds come from
    // the cache under the lock this thread holds while building.
    inSlices(n, threads, [&](size_t t, size_t from, size_t to) {
        TSlice &slice = slices[t];
        for (size_t i = from; i < to; ++i) {
            idx->CellOf[i] = UINT32_MAX;
            const TEntityKind kind = b.Entities[i].Kind;
            if (kind == TEntityKind::XLine || kind == TEntityKind::Ray) {
                idx->Boxes[i] = kNoBox;
                slice.Unbounded.push_back(uint32_t(i));
            } else if (isInsertLike(kind)) {
                idx->Boxes[i] = kNoBox;
                slice.Inserts.push_back(uint32_t(i));
            } else {
                slice.Bounded += bound(uint32_t(i), slice.Box);
            }
        }
    });
    size_t bounded = 0;
    for (TSlice &slice : slices) {
        for (const uint32_t i : slice.Inserts)
            slice.Bounded += bound(i, slice.Box);
        idx->Box.Add(slice.Box);
        idx->Unbounded.insert(idx->Unbounded.end(), slice.Unbounded.begin(), slice.Unbounded.end());
        bounded += slice.Bounded;
    }
    if (bounded == 0)
        return idx;
    // A grid of about 32 entities per cell over the bounds, by the centre of each box; cells keep their own bounds.
    const double cellsWanted = std::max(1.0, double(bounded) / 32);
    const TBox &all = idx->Box;
    const double w = std::max(all.Width(), 1e-300), h = std::max(all.Height(), 1e-300);
    // Coordinates may be anything up to the readers' limit: every double is clamped before it becomes an int.
    const auto toInt = [](double v, int hi) { return v >= 0 ? (v < hi ? int(v) : hi) : 0; };
    const int gx = std::max(1, toInt(std::sqrt(cellsWanted * w / h), 4096));
    const int gy = std::max(1, toInt(cellsWanted / gx, 4096));
    const size_t gridCells = size_t(gx) * size_t(gy);
    const auto hasBox = [&idx](size_t i) { return idx->Boxes[i][0] <= idx->Boxes[i][2]; };
    const auto cellOf = [&](size_t i) {
        const auto &fb = idx->Boxes[i];
        const double cx = (double(fb[0]) + fb[2]) / 2, cy = (double(fb[1]) + fb[3]) / 2;
        const int ix = toInt((cx - all.X0) / w * gx, gx - 1);
        const int iy = toInt((cy - all.Y0) / h * gy, gy - 1);
        return size_t(iy) * size_t(gx) + size_t(ix);
    };
    // A counting sort by cell: each slice counts its entities per cell; a cell's entities then follow in Order
    // slice by slice, so that within a cell they stay in file order. Until the cells are numbered, CellOf holds each
    // boxed entity's grid cell.
    inSlices(n, threads, [&](size_t t, size_t from, size_t to) {
        std::vector<uint32_t> &counts = slices[t].Next;
        counts.assign(gridCells, 0);
        for (size_t i = from; i < to; ++i)
            if (hasBox(i)) {
                const size_t c = cellOf(i);
                idx->CellOf[i] = uint32_t(c);
                ++counts[c];
            }
    });
    std::vector<uint32_t> starts(gridCells + 1);
    uint32_t at = 0;
    for (size_t c = 0; c < gridCells; ++c) {
        starts[c] = at;
        for (TSlice &slice : slices)
            at += std::exchange(slice.Next[c], at);
    }
    starts[gridCells] = at;
    idx->Order.resize(bounded);
    inSlices(n, threads, [&](size_t t, size_t from, size_t to) {
        std::vector<uint32_t> &next = slices[t].Next;
        for (size_t i = from; i < to; ++i)
            if (idx->CellOf[i] != UINT32_MAX)
                idx->Order[next[idx->CellOf[i]]++] = uint32_t(i);
    });
    // The cells that hold entities, numbered in grid order: each slice of the grid numbers its own from the count of
    // those before it, and every entity is in one cell, so the slices write apart.
    std::vector<uint32_t> firstCell(threads + 1, 0);
    for (size_t t = 0; t < threads; ++t) {
        firstCell[t + 1] = firstCell[t];
        for (size_t c = gridCells * t / threads; c < gridCells * (t + 1) / threads; ++c)
            firstCell[t + 1] += starts[c] != starts[c + 1];
    }
    idx->Cells.resize(firstCell[threads]);
    inSlices(gridCells, threads, [&](size_t t, size_t from, size_t to) {
        uint32_t number = firstCell[t];
        for (size_t c = from; c < to; ++c) {
            if (starts[c] == starts[c + 1])
                continue;
            TCell &cell = idx->Cells[number];
            cell.Begin = starts[c], cell.End = starts[c + 1];
            for (uint32_t k = cell.Begin; k < cell.End; ++k) {
                idx->CellOf[idx->Order[k]] = number;
                cell.Box.Add(idx->EntityBox(idx->Order[k]));
            }
            ++number;
        }
    });
    return idx;
}

const TSpatialIndex &TCADDrawing::TCache::IndexOf(const TCADDrawing &d, int block)
{
    std::lock_guard lock(Mutex);
    if (Index.size() != d.Blocks.size())
        Index.resize(d.Blocks.size());
    static const TSpatialIndex none;
    if (block < 0 || block >= int(Index.size()))
        return none;
    auto &slot = Index[size_t(block)];
    if (!slot)
        slot = TSpatialIndex::Build(d, block);
    return *slot;
}

} // namespace cad
