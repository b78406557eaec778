#include "platform/cad/render.h"
#include "platform/cad/drawing_cache.h"

#include "platform/common/scope_guard.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace cad {

namespace {

// The family's first font, without fallbacks, at 64 pixels; kept per thread for the last 32 families asked for.
const QRawFont &OwnFont(const QString &family)
{
    thread_local QHash<QString, QRawFont> fonts;
    auto it = fonts.constFind(family);
    if (it == fonts.constEnd()) {
        if (fonts.size() >= 32)
            fonts.clear();
        QFont f(family);
        f.setPixelSize(64);
        f.setStyleStrategy(QFont::NoFontMerging);
        it = fonts.insert(family, QRawFont::fromFont(f));
    }
    return *it;
}

// How many of the printable characters of `text` the font has, and how many there are.
std::pair<qsizetype, qsizetype> Coverage(const QRawFont &font, const QString &text)
{
    qsizetype has = 0, all = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        }
        if (c < 0x20)
            continue;
        ++all;
        if (font.isValid() && font.supportsCharacter(c))
            ++has;
    }
    return {has, all};
}

// The installed families and their first fonts, loaded once per thread, when a text first needs a font other than
// its own.
const std::vector<std::pair<QString, QRawFont>> &InstalledFonts()
{
    thread_local const std::vector<std::pair<QString, QRawFont>> fonts = [] {
        std::vector<std::pair<QString, QRawFont>> v;
        for (const QString &family : QFontDatabase::families()) {
            QFont f(family);
            f.setPixelSize(64);
            f.setStyleStrategy(QFont::NoFontMerging);
            QRawFont raw = QRawFont::fromFont(f);
            if (raw.isValid())
                v.emplace_back(family, std::move(raw));
        }
        return v;
    }();
    return fonts;
}

// Qt's own fallback for a character the font lacks searches the installed fonts again for every family it is asked
// for and every script: loading each font, and for complex scripts its layout tables, about 70 ms a time. A drawing
// names its families itself, so a damaged or hostile one with many names and scripts spent minutes there. The text
// is drawn from one font without Qt's fallbacks instead: the family's own when it has every character, else the
// first installed family that has them all, else the one that has most (the rest show as missing glyphs). The
// installed fonts are loaded once, and the choice is kept per text. `whole` tells whether the family's own font has
// every character.
QFont ChooseTextFont(const QString &family, const QString &text, bool &whole)
{
    QString chosen = family;
    const auto [has, all] = Coverage(OwnFont(family), text);
    whole = has == all;
    if (!whole) {
        thread_local QHash<QString, QString> choices; // text -> family, for texts the family lacks
        const QString key = family + QChar(0) + text;
        auto it = choices.constFind(key);
        if (it == choices.constEnd()) {
            qsizetype best = has;
            for (const auto &[name, raw] : InstalledFonts()) {
                const qsizetype n = Coverage(raw, text).first;
                if (n > best)
                    best = n, chosen = name;
                if (n == all)
                    break;
            }
            if (choices.size() >= 256)
                choices.clear();
            it = choices.insert(key, chosen);
        }
        chosen = *it;
    }
    QFont f(chosen);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

} // namespace

QFont TextFont(const QString &family, const QString &text)
{
    bool whole = false;
    return ChooseTextFont(family, text, whole);
}

namespace {

constexpr double kPi = 3.14159265358979323846;

QColor windows(unsigned c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

// Everything one paint needs, kept for the length of the paint.
class TRenderer
{
public:
    TRenderer(QPainter &p, const TCADDrawing &d, const TRenderOptions &o) : p(p), d(d), o(o)
    {
        fDpi = o.Dpi > 0 ? o.Dpi : (p.device() ? p.device()->logicalDpiX() : 96);
        fDefault = windows(d.Display.DefaultColour);
        fBackground = windows(d.Display.Background);
        fDefaultRgb = fDefault.rgb();
        for (auto &[style, lines] : fLines)
            lines.clear(); // left over only when a paint before ended by an exception
        for (auto &[colour, dots] : fDots)
            dots.clear();
    }
    void Layout(int layout, const TMatrix &m, const QRectF &clip);
    TRenderStats Stats() const { return {fVisits, !fIncomplete, fStopped}; }

private:
    struct TStyle
    {
        QRgb Colour;
        int Width;     // device pixels x 16, 0 cosmetic
        int LineType;  // -1 solid
        bool operator<(const TStyle &b) const
        {
            return std::tie(Colour, Width, LineType) < std::tie(b.Colour, b.Width, b.LineType);
        }
    };
    void block(int block, const TMatrix &m, const TEntityVisit *parent, std::vector<int> &stack);
    void inserted(const TBlock &b, const TEntity &e, const TEntityVisit &v, const TMatrix &m, std::vector<int> &stack);
    // One more entity or copy looked at; true when the paint is to stop.
    bool tick()
    {
        if (fStopped)
            return true;
        if (++fVisits >= fNextCancelCheck) {
            fNextCancelCheck = fVisits + 4096;
            if (o.Cancel && o.Cancel->load(std::memory_order_relaxed))
                fStopped = true;
        }
        return fStopped;
    }
    // Work beyond the visit itself, counted as visits: the glyphs of a text, the vertices of a long polyline, the
    // lines of a hatch pattern, the cells of a block's index. A visit stands for a line drawn; what costs many
    // times that counts as many, so that the budget bounds what a paint costs, not only how many things it meets.
    void charge(uint64_t visits) { fVisits += visits; }
    bool overBudget() const { return o.VisitBudget && fVisits >= o.VisitBudget; }
    uint64_t expandedCount(int block);
    // Whether a block holds what costs far more to draw than a line: texts, hatches, polylines of many vertices.
    bool costly(int block);
    // The outline of a block's bounds where a copy of it stands, for a copy the budget left undrawn.
    void outline(const TFRect &bounds, const TMatrix &m, QRgb colour);
    void entity(const TBlock &b, const TEntity &e, const TEntityVisit &v, const TMatrix &m, double scale,
                std::vector<int> &stack, const TBox &box);
    bool visible(const TEntityVisit &v, const TEntity &e) const;
    QColor colourOf(int32_t aci) const { return QColor::fromRgb(rgbOf(aci)); }
    QRgb rgbOf(int32_t aci) const;
    TStyle styleOf(const TEntityVisit &v, double scale);
    void polyline(const TStyle &s, const std::vector<TFPoint> &pts, bool closed, const TMatrix &m);
    void flushLines();
    void dot(QRgb c, const QPointF &pt)
    {
        if (!fLastDots || c != fLastDotColour) {
            fLastDotColour = c;
            fLastDots = &fDots[fLastDotColour];
        }
        fLastDots->push_back(pt);
    }
    std::vector<QLineF> &lines(const TStyle &s)
    {
        if (!fLastLines || s.Colour != fLastStyle.Colour || s.Width != fLastStyle.Width || s.LineType != fLastStyle.LineType) {
            fLastStyle = s;
            fLastLines = &fLines[s];
        }
        return *fLastLines;
    }
    void flushDots();
    bool rasteriseDots();
    void text(const TBlock &b, const TEntity &e, const TEntityVisit &v, const TMatrix &m);
    void hatch(const TBlock &b, const TEntity &e, const TEntityVisit &v, const TMatrix &m);
    void image(const TBlock &b, const TEntity &e, const TMatrix &m);
    void viewport(const TBlock &b, const TEntity &e, const TMatrix &m);
    void infinite(const TBlock &b, const TEntity &e, const TEntityVisit &v, const TMatrix &m);
    QPointF dev(const TMatrix &m, const TFPoint &pt) const
    {
        const TFPoint q = m.Apply(pt);
        return {q.X, q.Y};
    }

    QPainter &p;
    const TCADDrawing &d;
    const TRenderOptions &o;
    double fDpi;
    QColor fDefault, fBackground;
    QRgb fDefaultRgb;
    QRectF fClip;
    TBox fClipBox;
    const std::vector<int32_t> *fFrozen = nullptr; // layers frozen in the viewport being drawn
    // Batches of lines and dots by look. Their memory is kept per thread from one paint to the next: growing it again
    // for every frame cost more than the drawing (page faults on fresh memory).
    struct TBatches
    {
        std::map<TStyle, std::vector<QLineF>> Lines;
        std::map<QRgb, std::vector<QPointF>> Dots;
        bool InUse = false;
    };
    static TBatches &batches()
    {
        thread_local TBatches kept;
        return kept;
    }
    TBatches fOwn;
    TBatches &fBatches = batches().InUse ? fOwn : batches();
    const tvxl::Temporarily<bool> fBatchesInUse{fBatches.InUse, true};
    std::map<TStyle, std::vector<QLineF>> &fLines = fBatches.Lines;
    std::map<QRgb, std::vector<QPointF>> &fDots = fBatches.Dots;
    std::vector<TFPoint> fScratch;
    TStyle fLastStyle{};
    bool fStyleValid = false;
    int32_t fStyleColour = 0, fStyleLineType = 0;
    int16_t fStyleWeight = 0;
    double fStyleScale = 0;
    TStyle fStyleLast{};
    std::vector<QLineF> *fLastLines = nullptr;
    QRgb fLastDotColour = 0;
    std::vector<QPointF> *fLastDots = nullptr;
    std::vector<QPointF> fPoly;
    uint64_t fVisits = 0;
    // Per level of nested blocks: the entities to draw and the state of the index cells (a deque, so that a level
    // added deeper down leaves those of the levels above where they are).
    struct TScratchLists
    {
        std::vector<uint32_t> Todo;
        std::vector<uint8_t> CellState;
    };
    std::deque<TScratchLists> fScratchLists;
    size_t fDepth = 0;
    uint64_t fNextCancelCheck = 4096;
    bool fIncomplete = false, fStopped = false;
    bool fEconomising = false; // within the copies of an insert the budget cannot afford in full
    std::vector<uint64_t> fExpanded; // per block, its expanded count (at least 1); 0 not yet asked
    std::vector<int8_t> fCostly;     // per block, costly(): 1 or 0; -1 not yet asked
    // Copies of expanding blocks drawn this paint where the budget is short, by where they stand on the device and
    // how they are resolved: nested blocks can place the same copy many times over (blocks inserting the level
    // below along a line meet themselves at every level), and a copy drawn again adds nothing.
    struct TCopyKey
    {
        int Block;
        float A, B, C, D;
        double E, F;
        int32_t Layer, Colour, LineType;
        int16_t Weight;
        bool operator==(const TCopyKey &) const = default;
    };
    struct TCopyHash
    {
        size_t operator()(const TCopyKey &k) const
        {
            size_t h = std::hash<int>()(k.Block);
            const auto mix = [&h](size_t x) { h ^= x + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
            mix(std::hash<float>()(k.A)), mix(std::hash<float>()(k.B)), mix(std::hash<float>()(k.C));
            mix(std::hash<float>()(k.D)), mix(std::hash<double>()(k.E)), mix(std::hash<double>()(k.F));
            mix(std::hash<int64_t>()(int64_t(k.Layer) << 32 | uint32_t(k.Colour)));
            mix(std::hash<int64_t>()(int64_t(k.LineType) << 16 | uint16_t(k.Weight)));
            return h;
        }
    };
    std::unordered_set<TCopyKey, TCopyHash> fDrawn;
};

QRgb TRenderer::rgbOf(int32_t aci) const
{
    if (!d.Display.Colour)
        return fDefaultRgb;
    if (!(aci & kTrueColour) && (aci == 7 || aci == -7))
        return fDefaultRgb;
    return 0xFF000000u | (AciToRgb(aci) & 0xFFFFFFu);
}

bool TRenderer::visible(const TEntityVisit &v, const TEntity &e) const
{
    if (e.Flags & efInvisible)
        return false;
    if (v.Layer < 0 || v.Layer >= int(d.Layers.size()))
        return true;
    const TLayer &l = d.Layers[size_t(v.Layer)];
    if (!l.Visible || l.Frozen)
        return false;
    if (fFrozen && std::find(fFrozen->begin(), fFrozen->end(), v.Layer) != fFrozen->end())
        return false;
    return true;
}

TRenderer::TStyle TRenderer::styleOf(const TEntityVisit &v, double scale)
{
    // Neighbouring entities mostly share their look: the last answer is kept.
    if (fStyleValid && v.Colour == fStyleColour && v.LineWeight == fStyleWeight && v.LineType == fStyleLineType &&
        scale == fStyleScale)
        return fStyleLast;
    fStyleValid = true;
    fStyleColour = v.Colour, fStyleWeight = v.LineWeight, fStyleLineType = v.LineType, fStyleScale = scale;
    TStyle &s = fStyleLast;
    s.Colour = rgbOf(v.Colour);
    s.Width = 0;
    if (d.Display.LineWeights) {
        const double px = v.LineWeight / 100.0 / 25.4 * fDpi;
        // Up to a pixel and a half a line is a hairline; beyond, its width in pixels.
        if (px >= 1.5)
            s.Width = int(std::lround(px * 16));
    }
    s.LineType = -1;
    if (v.LineType >= 0 && v.LineType < int(d.LineTypes.size())) {
        const double len = d.LineTypes[size_t(v.LineType)].PatternLength() * scale;
        // Dashes closer than a few pixels read as a solid line and cost far more to draw.
        if (len >= 4 && std::isfinite(len) && len < 1e6)
            s.LineType = v.LineType;
    }
    return s;
}

void TRenderer::polyline(const TStyle &s, const std::vector<TFPoint> &pts, bool closed, const TMatrix &m)
{
    if (pts.empty())
        return;
    charge((pts.size() - 1) / 2);
    if (s.LineType < 0) {
        auto &lines = this->lines(s);
        QPointF prev = dev(m, pts[0]);
        const QPointF first = prev;
        for (size_t i = 1; i < pts.size(); ++i) {
            const QPointF q = dev(m, pts[i]);
            lines.emplace_back(prev, q);
            prev = q;
        }
        if (closed && pts.size() > 2)
            lines.emplace_back(prev, first);
        if (pts.size() == 1)
            lines.emplace_back(prev, prev);
        return;
    }
    // Dashed: one path so that the pattern runs on across vertices.
    const TLineType &lt = d.LineTypes[size_t(s.LineType)];
    const double scale = m.ScaleFactor();
    const double width = s.Width ? s.Width / 16.0 : 1.0;
    QVector<qreal> pattern;
    for (size_t i = 0; i < lt.Dashes.size(); ++i) {
        const double v = std::max(std::abs(lt.Dashes[i]) * scale / width, 0.5);
        // Qt patterns alternate dash, gap; a file's two dashes in a row are joined by an empty gap.
        const bool dash = lt.Dashes[i] >= 0;
        if (bool(pattern.size() % 2) == dash)
            pattern << 0.0001;
        pattern << v;
    }
    if (pattern.size() % 2)
        pattern << 0.0001;
    QPen pen(QColor::fromRgb(s.Colour));
    pen.setWidthF(s.Width ? width : 0);
    pen.setCapStyle(Qt::FlatCap);
    if (!pattern.isEmpty())
        pen.setDashPattern(pattern);
    p.setPen(pen);
    fPoly.clear();
    for (const TFPoint &pt : pts)
        fPoly.push_back(dev(m, pt));
    if (closed && pts.size() > 2)
        fPoly.push_back(fPoly.front());
    p.drawPolyline(fPoly.data(), int(fPoly.size()));
}

void TRenderer::flushLines()
{
    for (auto &[s, lines] : fLines) {
        if (lines.empty())
            continue;
        QPen pen(QColor::fromRgb(s.Colour));
        pen.setWidthF(s.Width / 16.0);
        pen.setCapStyle(s.Width ? Qt::RoundCap : Qt::SquareCap);
        p.setPen(pen);
        p.drawLines(lines.data(), int(lines.size()));
        lines.clear();
    }
}

// Dots straight into the image, each pixel set as QPainter's aliased one-pixel point would set it (to the nearest
// pixel, halves away from zero). A fitted view of a large drawing is mostly dots, and the painter spends on each one
// many times what the store costs. Only where nothing but an opaque store can happen; otherwise the painter draws.
bool TRenderer::rasteriseDots()
{
    if (p.device() == nullptr || p.device()->devType() != QInternal::Image || !p.paintEngine() ||
        p.paintEngine()->type() != QPaintEngine::Raster || p.compositionMode() != QPainter::CompositionMode_SourceOver ||
        p.opacity() != 1.0 || !p.worldTransform().isIdentity())
        return false;
    auto *img = static_cast<QImage *>(p.device());
    const QImage::Format format = img->format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
         format != QImage::Format_ARGB32_Premultiplied) || !img->isDetached() || img->devicePixelRatio() != 1.0)
        return false;
    QRect area = img->rect();
    if (p.hasClipping()) {
        const QRegion clip = p.clipRegion();
        if (clip.rectCount() != 1)
            return false;
        area &= clip.boundingRect();
    }
    if (area.isEmpty())
        return true;
    uchar *const bits = img->bits();
    const qsizetype stride = img->bytesPerLine();
    const double x0 = area.left() - 0.5, x1 = area.right() + 0.5, y0 = area.top() - 0.5, y1 = area.bottom() + 0.5;
    for (const auto &[c, pts] : fDots) {
        for (const QPointF &pt : pts) {
            // Rounding ties away from zero can reach the pixel past the edge: checked again after rounding.
            if (!(pt.x() >= x0 && pt.x() <= x1 && pt.y() >= y0 && pt.y() <= y1))
                continue;
            const long x = std::lround(pt.x()), y = std::lround(pt.y());
            if (x < area.left() || x > area.right() || y < area.top() || y > area.bottom())
                continue;
            reinterpret_cast<QRgb *>(bits + y * stride)[x] = c;
        }
    }
    return true;
}

void TRenderer::flushDots()
{
    flushLines();
    if (!fDots.empty() && rasteriseDots()) {
        for (auto &[c, pts] : fDots)
            pts.clear();
        return;
    }
    for (auto &[c, pts] : fDots) {
        if (pts.empty())
            continue;
        p.setPen(QPen(QColor::fromRgb(c), 0));
        p.drawPoints(pts.data(), int(pts.size()));
        pts.clear();
    }
}

void TRenderer::Layout(int layout, const TMatrix &m, const QRectF &clip)
{
    if (layout < 0 || layout >= int(d.Layouts.size()))
        return;
    fClip = clip;
    fClipBox = {clip.left(), clip.top(), clip.right(), clip.bottom()};
    std::vector<int> stack;
    block(d.Layouts[size_t(layout)].Block, m, nullptr, stack);
    flushDots();
}

void TRenderer::block(int blockIndex, const TMatrix &m, const TEntityVisit *parent, std::vector<int> &stack)
{
    if (blockIndex < 0 || blockIndex >= int(d.Blocks.size()))
        return;
    const TBlock &b = d.Blocks[size_t(blockIndex)];
    const TSpatialIndex &idx = d.Cache().IndexOf(d, blockIndex);
    TMatrix inv;
    if (!m.Invert(inv))
        return;
    const TBox query = fClipBox.Transformed(inv);
    const double scale = m.ScaleFactor();
    const double pixel = 1.0 / std::max(scale, 1e-300); // drawing units per device pixel
    stack.push_back(blockIndex);
    // Each level of blocks being drawn keeps its lists from one copy to the next: a paint enters blocks as often as
    // it draws copies, and fresh lists each time cost more than the copies.
    const size_t depth = fDepth++;
    const auto guard = tvxl::ScopeExit([this, &stack] {
        stack.pop_back();
        --fDepth;
    });
    if (fScratchLists.size() <= depth)
        fScratchLists.resize(depth + 1);
    std::vector<uint32_t> &todo = fScratchLists[depth].Todo;
    todo.clear();
    TEntityVisit v;
    v.Block = &b;
    v.Transform = m;
    v.Depth = int(stack.size()) - 1;
    // Cells first: outside, drawn as one dot, or to be visited entity by entity.
    std::vector<uint8_t> &cellState = fScratchLists[depth].CellState;
    cellState.assign(idx.Cells.size(), 0);
    charge(idx.Cells.size() / 16);
    size_t toVisit = 0;
    for (size_t ci = 0; ci < idx.Cells.size(); ++ci) {
        const TSpatialIndex::TCell &cell = idx.Cells[ci];
        if (!cell.Box.Intersects(query))
            continue;
        if (o.LevelOfDetail && cell.Box.Width() < pixel && cell.Box.Height() < pixel) {
            // The whole cell is within a pixel: one dot in the colour of its first visible entity.
            if (tick())
                return;
            for (uint32_t k = cell.Begin; k < cell.End; ++k) {
                const TEntity &e = b.Entities[idx.Order[k]];
                d.Resolve(e, parent, v);
                if (!visible(v, e) || e.Kind == TEntityKind::Viewport)
                    continue;
                if (e.Kind == TEntityKind::AttDef && parent)
                    continue;
                dot(rgbOf(v.Colour), dev(m, {(cell.Box.X0 + cell.Box.X1) / 2, (cell.Box.Y0 + cell.Box.Y1) / 2, 0}));
                break;
            }
            continue;
        }
        cellState[ci] = 1;
        toVisit += cell.End - cell.Begin;
    }
    // File order, since later entities cover earlier ones. Where much of the block is in view, a pass over the block
    // in file order, which reads it in sequence. Otherwise what the cells give is marked in a bit set over the block
    // and read back in order: that costs what the cells give plus a word per 64 entities, where sorting cost a
    // logarithm more per entity (a tile of a view meets a small part of a large block).
    if (toVisit * 4 > b.Entities.size()) {
        for (uint32_t i = 0; i < b.Entities.size(); ++i) {
            const uint32_t ci = i < idx.CellOf.size() ? idx.CellOf[i] : UINT32_MAX;
            if (ci != UINT32_MAX && cellState[ci] && idx.EntityBox(i).Intersects(query))
                todo.push_back(i);
        }
        todo.insert(todo.end(), idx.Unbounded.begin(), idx.Unbounded.end());
        std::inplace_merge(todo.begin(), todo.end() - long(idx.Unbounded.size()), todo.end());
    } else {
        thread_local std::vector<uint64_t> marks;
        if (marks.size() < b.Entities.size() / 64 + 1)
            marks.resize(b.Entities.size() / 64 + 1, 0);
        size_t firstWord = marks.size(), lastWord = 0;
        const auto mark = [&](uint32_t i) {
            marks[i >> 6] |= uint64_t(1) << (i & 63);
            firstWord = std::min<size_t>(firstWord, i >> 6), lastWord = std::max<size_t>(lastWord, i >> 6);
        };
        // The set is empty again before the entities are drawn (an insert's block uses it too), and also when
        // this raises.
        const auto clearMarks = tvxl::ScopeExit([&] {
            if (firstWord <= lastWord)
                std::fill(marks.begin() + long(firstWord), marks.begin() + long(lastWord) + 1, 0);
        });
        for (size_t ci = 0; ci < idx.Cells.size(); ++ci)
            if (cellState[ci])
                for (uint32_t k = idx.Cells[ci].Begin; k < idx.Cells[ci].End; ++k)
                    if (idx.EntityBox(idx.Order[k]).Intersects(query))
                        mark(idx.Order[k]);
        for (const uint32_t i : idx.Unbounded)
            if (i < b.Entities.size())
                mark(i);
        for (size_t w = firstWord; w <= lastWord; ++w)
            for (uint64_t bits = marks[w]; bits; bits &= bits - 1)
                todo.push_back(uint32_t(w * 64 + size_t(__builtin_ctzll(bits))));
    }
    for (uint32_t i : todo) {
        if (tick())
            return;
        const TEntity &e = b.Entities[i];
        d.Resolve(e, parent, v);
        v.Index = i;
        v.Entity = &e;
        v.Insert = parent ? (parent->Insert ? parent->Insert : parent->Entity) : nullptr;
        if (e.Kind == TEntityKind::AttDef && parent)
            continue; // definitions show only in the block itself, their values come with each insert
        entity(b, e, v, m, scale, stack, idx.EntityBox(i));
    }
}

uint64_t TRenderer::expandedCount(int block)
{
    if (fExpanded.size() != d.Blocks.size())
        fExpanded.assign(d.Blocks.size(), 0);
    uint64_t &n = fExpanded[size_t(block)];
    if (n == 0)
        n = std::max<uint64_t>(d.ExpandedCount(block), 1);
    return n;
}

bool TRenderer::costly(int block)
{
    if (fCostly.size() != d.Blocks.size())
        fCostly.assign(d.Blocks.size(), -1);
    int8_t &known = fCostly[size_t(block)];
    if (known < 0) {
        known = 0;
        for (const TEntity &e : d.Blocks[size_t(block)].Entities)
            if (e.Kind == TEntityKind::Text || e.Kind == TEntityKind::MText || e.Kind == TEntityKind::Attrib ||
                e.Kind == TEntityKind::Hatch || e.Count > 64) {
                known = 1;
                break;
            }
    }
    return known == 1;
}

void TRenderer::outline(const TFRect &bounds, const TMatrix &m, QRgb colour)
{
    const QPointF a = dev(m, {bounds.Left, bounds.Bottom, 0}), b = dev(m, {bounds.Right, bounds.Bottom, 0}),
                  c = dev(m, {bounds.Right, bounds.Top, 0}), dd = dev(m, {bounds.Left, bounds.Top, 0});
    auto &out = lines({colour, 0, -1});
    out.emplace_back(a, b), out.emplace_back(b, c), out.emplace_back(c, dd), out.emplace_back(dd, a);
}

void TRenderer::inserted(const TBlock &b, const TEntity &e, const TEntityVisit &v, const TMatrix &m,
                         std::vector<int> &stack)
{
    if (e.Data >= b.Inserts.size())
        return;
    const TLayer *layer = v.Layer >= 0 && v.Layer < int(d.Layers.size()) ? &d.Layers[size_t(v.Layer)] : nullptr;
    if ((layer && layer->Frozen) || (fFrozen && std::find(fFrozen->begin(), fFrozen->end(), v.Layer) != fFrozen->end()))
        return;
    const TInsert &ins = b.Inserts[e.Data];
    const int child = ins.Block;
    if (child < 0 || child >= int(d.Blocks.size()) || int(stack.size()) >= TCADDrawing::kMaxNesting ||
        std::find(stack.begin(), stack.end(), child) != stack.end())
        return;
    TFRect childBounds;
    if (!d.BlockBounds(child, childBounds))
        return;
    const TFPoint base = e.Kind == TEntityKind::Insert ? d.Blocks[size_t(child)].Base : TFPoint{};
    // Only the copies of an array that reach the clip are looked at.
    const TCopyRange cr = CopiesMeeting(e, ins, base, childBounds, m, fClipBox);
    if (cr.Empty())
        return;
    const bool proxy = e.Kind == TEntityKind::Proxy;
    const double cs = proxy ? 0 : ins.ColumnSpacing, rs = proxy ? 0 : ins.RowSpacing;
    const double colStep = std::hypot(cr.Grid.A * cs, cr.Grid.B * cs);
    const double rowStep = std::hypot(cr.Grid.C * rs, cr.Grid.D * rs);
    // A copy closer than a pixel to the one drawn before it adds nothing one could see: every k-th is drawn,
    // which keeps what an array costs to about one copy per pixel it covers, however many it holds.
    const auto stride = [](double step, int k0, int k1) {
        if (k1 <= k0 || step >= 1 || !std::isfinite(step))
            return 1;
        return step > 0 ? int(std::min(std::ceil(1 / step), double(k1 - k0))) : std::max(1, k1 - k0);
    };
    int colStride = stride(colStep, cr.C0, cr.C1), rowStride = stride(rowStep, cr.R0, cr.R1);
    const TBox first = cr.Copy.Transformed(cr.Grid * TMatrix::Translate(cr.C0 * cs, cr.R0 * rs));
    const bool denseCols = cr.C1 == cr.C0 || colStep < 1, denseRows = cr.R1 == cr.R0 || rowStep < 1;
    // The outline of the copies in range: how an array too dense or too costly to draw copy by copy shows.
    const auto rangeOutline = [&] {
        const double x0 = cr.Copy.X0 + std::min(cr.C0 * cs, cr.C1 * cs), x1 = cr.Copy.X1 + std::max(cr.C0 * cs, cr.C1 * cs);
        const double y0 = cr.Copy.Y0 + std::min(cr.R0 * rs, cr.R1 * rs), y1 = cr.Copy.Y1 + std::max(cr.R0 * rs, cr.R1 * rs);
        outline(TFRect{x0, y1, 0, x1, y0, 0}, cr.Grid, rgbOf(v.Colour));
    };
    if (o.LevelOfDetail && first.Width() < 1 && first.Height() < 1 && denseCols && denseRows &&
        (cr.C1 > cr.C0 || cr.R1 > cr.R0)) {
        // Copies under a pixel, packed closer than a pixel: the array is drawn as its outline.
        rangeOutline();
        return;
    }
    // What the copies would cost: the copies in range, each with everything its block expands to.
    const auto visited = [](int k0, int k1, int step) { return k1 > k0 ? double((k1 - k0 + step - 1) / step + 1) : 1.0; };
    double copies = visited(cr.C0, cr.C1, colStride) * visited(cr.R0, cr.R1, rowStride);
    const double childCost = double(expandedCount(child)) + 1;
    const bool economise = o.VisitBudget && double(fVisits) + copies * childCost > double(o.VisitBudget);
    const double own = double(d.Blocks[size_t(child)].Entities.size()) + 1;
    // Within such an insert, copies of blocks that expand further are drawn once where they stand, however few; so
    // are copies of blocks that cost more than their count of entities says (texts, hatches, long polylines).
    const bool dedupe = (economise || fEconomising) && (childCost > own || costly(child));
    if (economise) {
        const double left = double(o.VisitBudget) - double(fVisits);
        if (left < 1) {
            fIncomplete = true;
            rangeOutline();
            return;
        }
        // An array thinned to the copies the budget left affords, each at least its own entities' worth.
        const double affordable = std::max(1.0, left / own);
        if (copies > affordable) {
            fIncomplete = true;
            const bool cols = cr.C1 > cr.C0, rows = cr.R1 > cr.R0;
            const double k = cols && rows ? std::sqrt(copies / affordable) : copies / affordable;
            const auto thin = [k](int s, int k0, int k1) {
                return k1 > k0 ? int(std::min(std::ceil(s * k), double(k1 - k0))) : s;
            };
            colStride = thin(colStride, cr.C0, cr.C1), rowStride = thin(rowStride, cr.R0, cr.R1);
        }
    }
    const tvxl::Temporarily<bool> economising(fEconomising, fEconomising || economise);
    const auto next = [](int k, int stride, int last) { return k == last ? last + 1 : std::min(k + stride, last); };
    for (int row = cr.R0; row <= cr.R1; row = next(row, rowStride, cr.R1))
        for (int col = cr.C0; col <= cr.C1; col = next(col, colStride, cr.C1)) {
            if (tick())
                return;
            const TMatrix cm = proxy ? m : m * ins.Transform(base, col, row, (e.Flags & efMirrored) != 0);
            const TBox box = ToBox(childBounds).Transformed(cm);
            if (!box.Intersects(fClipBox))
                continue;
            if (o.LevelOfDetail && box.Width() < 1 && box.Height() < 1) {
                dot(rgbOf(v.Colour), {(box.X0 + box.X1) / 2, (box.Y0 + box.Y1) / 2});
                continue;
            }
            if (dedupe) {
                const auto at = [](double x) { return std::abs(x) < 1e12 ? std::round(x * 64) / 64 : x; };
                const TCopyKey key{child, float(cm.A), float(cm.B), float(cm.C), float(cm.D), at(cm.E), at(cm.F),
                                   v.Layer, v.Colour, v.LineType, v.LineWeight};
                if (!fDrawn.insert(key).second)
                    continue;
            }
            // Past the budget a copy shows as its outline, however the estimate above went: what a block costs is more
            // than its count of entities where they are texts, hatches, long polylines or viewports.
            if (overBudget()) {
                fIncomplete = true;
                outline(childBounds, cm, rgbOf(v.Colour));
                continue;
            }
            block(child, cm, &v, stack);
        }
}

void TRenderer::entity(const TBlock &b, const TEntity &e, const TEntityVisit &v, const TMatrix &m, double scale,
                       std::vector<int> &stack, const TBox &box)
{
    const bool isInsert = e.Kind == TEntityKind::Insert || e.Kind == TEntityKind::Dimension ||
                          e.Kind == TEntityKind::Table || e.Kind == TEntityKind::Proxy;
    if (isInsert) {
        inserted(b, e, v, m, stack);
        return;
    }
    if (!visible(v, e))
        return;
    switch (e.Kind) {
    case TEntityKind::Text:
    case TEntityKind::MText:
    case TEntityKind::Attrib:
    case TEntityKind::AttDef:
        text(b, e, v, m);
        return;
    case TEntityKind::Hatch:
        hatch(b, e, v, m);
        return;
    case TEntityKind::Image:
    case TEntityKind::Wipeout:
        image(b, e, m);
        return;
    case TEntityKind::Viewport:
        viewport(b, e, m);
        return;
    case TEntityKind::XLine:
    case TEntityKind::Ray:
        infinite(b, e, v, m);
        return;
    default:
        break;
    }
    const TStyle s = styleOf(v, scale);
    if (o.LevelOfDetail && e.Kind != TEntityKind::Point && !box.Empty() && box.Width() * scale < 1 &&
        box.Height() * scale < 1) {
        dot(s.Colour, dev(m, {(box.X0 + box.X1) / 2, (box.Y0 + box.Y1) / 2, 0}));
        return;
    }
    if (o.LevelOfDetail && (e.Kind == TEntityKind::Circle || e.Kind == TEntityKind::Arc ||
                            e.Kind == TEntityKind::Ellipse) && e.Data < b.Curves.size() && e.Count >= 1) {
        // Small curves need fewer segments: about one per two pixels of circumference.
        const TCurve &c = b.Curves[e.Data];
        const double px = c.Radius * scale;
        const int perTurn = int(std::clamp(px * 3, 8.0, 144.0)); // NaN-free: the radius was checked at load
        fScratch.clear();
        const bool full = e.Kind == TEntityKind::Circle;
        ArcPoints(b.PointsOf(e)[0], c.Radius, c.Radius * (e.Kind == TEntityKind::Ellipse ? c.Ratio : 1), c.Rotation,
                  full ? 0 : c.Start, full ? 2 * kPi : c.End, fScratch, perTurn);
        if (e.Flags & efMirrored)
            for (TFPoint &q : fScratch)
                q.X = 2 * b.PointsOf(e)[0].X - q.X;
        polyline(s, fScratch, false, m);
        return;
    }
    if (e.Kind == TEntityKind::Line && e.Count == 2 && s.LineType < 0) {
        lines(s).emplace_back(dev(m, b.PointsOf(e)[0]), dev(m, b.PointsOf(e)[1]));
        return;
    }
    if (e.Kind == TEntityKind::Solid || e.Kind == TEntityKind::Trace) {
        d.OutlineInto(b, e, fScratch);
        flushDots();
        QPolygonF poly;
        for (const TFPoint &pt : fScratch)
            poly << dev(m, pt);
        p.setPen(QPen(QColor::fromRgb(s.Colour), 0));
        p.setBrush(QColor::fromRgb(s.Colour));
        p.drawPolygon(poly);
        p.setBrush(Qt::NoBrush);
        return;
    }
    d.OutlineInto(b, e, fScratch);
    const bool closed = (e.Flags & efClosed) || e.Kind == TEntityKind::Face3D;
    polyline(s, fScratch, closed, m);
}

void TRenderer::infinite(const TBlock &b, const TEntity &e, const TEntityVisit &v, const TMatrix &m)
{
    if (e.Count < 2)
        return;
    const TFPoint *pt = b.PointsOf(e);
    const QPointF a = dev(m, pt[0]);
    const QPointF dir = dev(m, {pt[0].X + pt[1].X, pt[0].Y + pt[1].Y, 0}) - a;
    const double len = std::hypot(dir.x(), dir.y());
    if (!(len > 0))
        return;
    // Far enough to leave the clip on every side.
    const double reach = (std::abs(fClip.width()) + std::abs(fClip.height()) +
                          std::hypot(a.x() - fClip.center().x(), a.y() - fClip.center().y())) * 2 / len;
    const QPointF from = e.Kind == TEntityKind::Ray ? a : a - dir * reach;
    const TStyle s = styleOf(v, m.ScaleFactor());
    fLines[{s.Colour, s.Width, -1}].emplace_back(from, a + dir * reach);
}

void TRenderer::text(const TBlock &b, const TEntity &e, const TEntityVisit &v, const TMatrix &m)
{
    if (e.Data >= b.Texts.size() || e.Count < 1)
        return;
    const TText &t = b.Texts[e.Data];
    if (t.Text.isEmpty())
        return;
    const QRgb c = rgbOf(v.Colour);
    const QPointF at = dev(m, b.PointsOf(e)[0]);
    const double h = std::abs(t.Height) * m.ScaleFactor();
    if (o.LevelOfDetail && h * t.Text.size() * t.WidthFactor < 1) {
        dot(c, at);
        return;
    }
    // Rotation on the device: the drawing's angle through the transform, Y flipped.
    const QPointF along = dev(m, {b.PointsOf(e)[0].X + std::cos(t.Rotation), b.PointsOf(e)[0].Y + std::sin(t.Rotation), 0}) - at;
    // The longest line without splitting: most text of a large drawing ends as a bar and is never split.
    qsizetype longest = 0;
    for (qsizetype from = 0; from <= t.Text.size();) {
        qsizetype nl = t.Text.indexOf(QLatin1Char('\n'), from);
        if (nl < 0)
            nl = t.Text.size();
        longest = std::max(longest, nl - from);
        from = nl + 1;
    }
    if (!(h > 0) || !std::isfinite(h))
        return;
    const double width = longest * h * 0.7 * t.WidthFactor;
    if (o.LevelOfDetail && h < 3) {
        // Unreadable text: a bar where it stands.
        if (width < 1) {
            dot(c, at);
            return;
        }
        const double dx = 0 - (t.HAlign == 1 ? width / 2 : t.HAlign == 2 ? width : 0);
        const double len = std::hypot(along.x(), along.y());
        const double cs = len > 0 ? along.x() / len : 1, sn = len > 0 ? along.y() / len : 0;
        const QPointF s = at + QPointF(dx * cs, dx * sn) + QPointF(sn, -cs) * (h / 2);
        this->lines({c, 0, -1}).emplace_back(s, s + QPointF(width * cs, width * sn));
        return;
    }
    const double angle = std::atan2(along.y(), along.x()) * 180 / kPi;
    if (h > 20000)
        return;
    // A text in glyphs (its font chosen, its lines measured and shaped, drawn) costs what some hundreds of lines cost.
    charge(256 + 16 * uint64_t(t.Text.size()));
    flushDots();
    const QStringList lines = t.Text.split(QLatin1Char('\n'));
    QString family = QStringLiteral("DejaVu Sans");
    if (t.Style >= 0 && t.Style < int(d.TextStyles.size()) && !d.TextStyles[size_t(t.Style)].Family.isEmpty())
        family = d.TextStyles[size_t(t.Style)].Family;
    // Fonts are asked for at 64 pixel sizes at most: each size is a font Qt looks up, loads and keeps on its own,
    // and texts of thousands of heights (a large drawing, a damaged file) spent their time there. Up to 64 pixels a
    // text the family's font covers gets its own size; above, Qt draws glyphs from their outlines, and a 64-pixel
    // font is scaled by the painter to the text's exact height. Such smaller texts are not scaled: every scale of
    // the painter is a glyph cache of its own. A text that needs other fonts for some of its characters is always
    // drawn from the 64-pixel font of the family that has them, scaled (see TextFont).
    const double px = h / 0.72;
    bool own = false;
    QFont f = ChooseTextFont(family, t.Text, own);
    const int size = own ? int(std::clamp<long>(std::lround(px), 1, 64)) : 64;
    const double k = own ? (px > 64 ? px / 64 : 1) : px / 64;
    f.setPixelSize(size);
    const tvxl::PainterState state(p);
    p.setFont(f);
    p.setPen(QColor::fromRgb(c));
    p.translate(at);
    p.rotate(angle);
    p.scale(t.WidthFactor, 1);
    if (t.Oblique != 0 && std::isfinite(std::tan(t.Oblique)))
        p.shear(-std::tan(t.Oblique), 0);
    p.scale(k, k);
    const double hf = h / k; // the text's height where the font's sizes are
    const QFontMetricsF fm(f);
    const double lineStep = hf * 1.667;
    const double block = lineStep * double(lines.size() - 1);
    double y0 = 0;
    switch (t.VAlign) {
    case 3: y0 = hf; break;                         // top
    case 2: y0 = hf / 2 - block / 2; break;         // middle
    case 1: y0 = -fm.descent() - block; break;      // bottom
    default: y0 = e.Kind == TEntityKind::MText ? -block : 0; break;
    }
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const double w = fm.horizontalAdvance(lines[i]);
        const double x = t.HAlign == 1 ? -w / 2 : t.HAlign == 2 ? -w : 0;
        p.drawText(QPointF(x, y0 + lineStep * double(i)), lines[i]);
    }
}

void TRenderer::hatch(const TBlock &b, const TEntity &e, const TEntityVisit &v, const TMatrix &m)
{
    if (e.Data >= b.Hatches.size() || !d.Display.Hatches)
        return;
    const THatch &h = b.Hatches[e.Data];
    const TFPoint *pts = b.PointsOf(e);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    uint32_t start = 0;
    for (uint32_t end : h.LoopEnds) {
        end = std::min(end, e.Count);
        if (end > start) {
            path.moveTo(dev(m, pts[start]));
            for (uint32_t i = start + 1; i < end; ++i)
                path.lineTo(dev(m, pts[i]));
            path.closeSubpath();
        }
        start = end;
    }
    if (path.isEmpty())
        return;
    const QColor c = colourOf(v.Colour);
    flushDots();
    if (h.Solid || (e.Flags & efFilled)) {
        p.fillPath(path, c);
        return;
    }
    const double scale = m.ScaleFactor();
    const tvxl::PainterState state(p);
    p.setClipPath(path, Qt::IntersectClip);
    // Bounds of the boundary in block coordinates: the pattern lines are laid across them.
    TBox bb;
    for (uint32_t i = 0; i < e.Count; ++i)
        bb.Add(pts[i].X, pts[i].Y);
    const double diag = std::hypot(bb.Width(), bb.Height());
    charge(e.Count / 2);
    // The pattern's lines in all its families: a pattern of many families is as costly as one of many lines.
    double total = 0;
    for (const THatchLine &l : h.Lines) {
        const double spacing = std::abs(-std::sin(l.Angle) * l.OffsetX + std::cos(l.Angle) * l.OffsetY);
        total += spacing > 0 ? diag / spacing : INFINITY;
    }
    for (const THatchLine &l : h.Lines) {
        const double ux = std::cos(l.Angle), uy = std::sin(l.Angle);
        const double spacing = std::abs(-uy * l.OffsetX + ux * l.OffsetY); // between neighbouring lines
        const double count = spacing > 0 ? diag / spacing : INFINITY;
        if (spacing * scale < 3 || count > 4000 || total > 16000) {
            // Lines closer than a few pixels: the hatch as a tint of its colour.
            QColor tint = c;
            tint.setAlphaF(0.35);
            p.fillPath(path, tint);
            return;
        }
        QPen pen(c, 0);
        double patternLength = 0;
        QVector<qreal> pattern;
        for (double dsh : l.Dashes) {
            const double px = std::max(std::abs(dsh) * scale, 0.5);
            if (bool(pattern.size() % 2) == (dsh >= 0))
                pattern << 0.0001;
            pattern << px;
            patternLength += std::abs(dsh) * scale;
        }
        if (pattern.size() % 2)
            pattern << 0.0001;
        if (!pattern.isEmpty() && patternLength >= 4)
            pen.setDashPattern(pattern);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        // Index range of lines crossing the bounds, measured along the normal from the base point.
        const double nx = -uy, ny = ux;
        const double offN = nx * l.OffsetX + ny * l.OffsetY;
        double lo = INFINITY, hi = -INFINITY;
        for (const auto &[x, y] : {std::pair{bb.X0, bb.Y0}, std::pair{bb.X1, bb.Y0}, std::pair{bb.X0, bb.Y1}, std::pair{bb.X1, bb.Y1}}) {
            const double dn = (x - l.Base.X) * nx + (y - l.Base.Y) * ny;
            lo = std::min(lo, dn / offN), hi = std::max(hi, dn / offN);
        }
        // Counted in whole lines: far from the base point (a base a long way off, a tiny spacing) adding one to the
        // line's number no longer changes it.
        const double first = std::floor(lo), lines = std::ceil(hi) - first + 1;
        if (!(lines >= 1) || lines > 4002)
            continue;
        charge(uint64_t(lines));
        for (int i = 0; i < int(lines); ++i) {
            const double k = first + i;
            const double bx = l.Base.X + k * l.OffsetX, by = l.Base.Y + k * l.OffsetY;
            // Start the line a whole number of pattern lengths before the bounds so that dashes line up.
            const double t0 = (bb.X0 - bx) * ux + (bb.Y0 - by) * uy - diag;
            const TFPoint a{bx + ux * t0, by + uy * t0, 0};
            const TFPoint z{bx + ux * (t0 + 3 * diag), by + uy * (t0 + 3 * diag), 0};
            p.drawLine(dev(m, a), dev(m, z));
        }
    }
}

void TRenderer::image(const TBlock &b, const TEntity &e, const TMatrix &m)
{
    if (e.Data >= b.Images.size() || e.Count < 3)
        return;
    const TImage &im = b.Images[e.Data];
    const TFPoint *pt = b.PointsOf(e);
    flushDots();
    const tvxl::PainterState state(p);
    // Pixel (x, y), y from the top row, lies at origin + u * x + v * (rows - y).
    const TFPoint o0 = pt[0], u = pt[1], vv = pt[2];
    const double rows = im.PixelsV;
    const QPointF O = dev(m, {o0.X + vv.X * rows, o0.Y + vv.Y * rows, 0});
    const QPointF U = dev(m, {o0.X + vv.X * rows + u.X, o0.Y + vv.Y * rows + u.Y, 0}) - O;
    const QPointF V = dev(m, {o0.X + vv.X * (rows - 1), o0.Y + vv.Y * (rows - 1), 0}) - O;
    const QTransform pixelToDevice(U.x(), U.y(), V.x(), V.y(), O.x(), O.y());
    if (im.ClipCount >= 3) {
        QPolygonF clip;
        for (uint32_t i = 0; i < im.ClipCount && im.ClipFirst + i < e.Count; ++i) {
            const TFPoint c = pt[im.ClipFirst + i];
            clip << pixelToDevice.map(QPointF(c.X + 0.5, c.Y + 0.5));
        }
        QPainterPath clipPath;
        clipPath.addPolygon(clip);
        p.setClipPath(clipPath, Qt::IntersectClip);
    }
    if (e.Kind == TEntityKind::Wipeout) {
        QPolygonF poly;
        for (const QPointF &c : {QPointF(0, 0), QPointF(im.PixelsU, 0), QPointF(im.PixelsU, im.PixelsV), QPointF(0, im.PixelsV)})
            poly << pixelToDevice.map(c);
        p.setPen(Qt::NoPen);
        p.setBrush(fBackground);
        p.drawPolygon(poly);
        return;
    }
    if (im.Definition < 0 || im.Definition >= int(d.ImageDefs.size()))
        return;
    const TImageDef &def = d.ImageDefs[size_t(im.Definition)];
    if (!def.Loaded || def.Picture.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setTransform(QTransform::fromScale(im.PixelsU / def.Picture.width(), im.PixelsV / def.Picture.height()) *
                       pixelToDevice,
                   true);
    p.drawImage(QPointF(0, 0), d.Display.Colour ? def.Picture : def.Picture.convertToFormat(QImage::Format_Grayscale8));
}

void TRenderer::viewport(const TBlock &b, const TEntity &e, const TMatrix &m)
{
    if (e.Data >= b.Viewports.size() || e.Count < 1)
        return;
    const TViewport &vp = b.Viewports[e.Data];
    if (vp.Id == 1 || !vp.On || !(vp.Width > 0) || !(vp.Height > 0) || fFrozen)
        return; // the sheet's own view, a switched-off one, or one inside another's drawing
    const TFPoint c = b.PointsOf(e)[0];
    TBox paper;
    paper.Add(c.X - vp.Width / 2, c.Y - vp.Height / 2);
    paper.Add(c.X + vp.Width / 2, c.Y + vp.Height / 2);
    const TBox devBox = paper.Transformed(m);
    const QRectF clip = QRectF(QPointF(devBox.X0, devBox.Y0), QPointF(devBox.X1, devBox.Y1)).intersected(fClip);
    if (clip.isEmpty())
        return;
    if (overBudget()) {
        // Each view draws the model again: past the budget a view shows as its frame, to be drawn when refined.
        fIncomplete = true;
        outline(TFRect{paper.X0, paper.Y1, 0, paper.X1, paper.Y0, 0}, m, rgbOf(7));
        return;
    }
    flushDots();
    const tvxl::PainterState state(p);
    p.setClipRect(clip, Qt::IntersectClip);
    const QRectF outerClip = fClip;
    const TBox outerBox = fClipBox;
    fClip = clip;
    fClipBox = {clip.left(), clip.top(), clip.right(), clip.bottom()};
    fFrozen = &vp.FrozenLayers;
    // Copies drawn outside this viewport were clipped otherwise: none stands for one in here.
    std::unordered_set<TCopyKey, TCopyHash> outerDrawn;
    outerDrawn.swap(fDrawn);
    const auto restoreDrawn = tvxl::ScopeExit([&] { fDrawn.swap(outerDrawn); });
    std::vector<int> stack;
    if (!d.Layouts.empty())
        block(d.Layouts[0].Block, m * vp.ModelToPaper(c), nullptr, stack);
    flushDots();
    fFrozen = nullptr;
    fClip = outerClip;
    fClipBox = outerBox;
}

} // namespace

TRenderStats DrawRect(QPainter &painter, const TCADDrawing &d, const TFRect &source, const QRectF &dest,
                      const TRenderOptions &options)
{
    const TBox src = ToBox(source);
    if (src.Empty() || !(src.Width() > 0) || !(src.Height() > 0) || dest.isEmpty())
        return {};
    const tvxl::PainterState state(painter);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipRect(dest, Qt::IntersectClip);
    if (options.FillBackground)
        painter.fillRect(dest, windows(d.Display.Background));
    // Drawing to device: rotation about Z, then the source rectangle onto the destination, Y turned down.
    const double sx = dest.width() / src.Width(), sy = dest.height() / src.Height();
    const TMatrix m = TMatrix::Translate(dest.left(), dest.top()) * TMatrix::Scale(sx, -sy) *
                      TMatrix::Translate(-src.X0, -src.Y1) * TMatrix::Rotate(d.Rotation * kPi / 180);
    // Painting in device coordinates: what the painter had as its transform is applied by hand.
    const QTransform world = painter.worldTransform();
    TMatrix w;
    w.A = world.m11(), w.B = world.m12(), w.C = world.m21(), w.D = world.m22(), w.E = world.dx(), w.F = world.dy();
    painter.resetTransform();
    const QRectF clip = world.mapRect(dest).intersected(painter.clipBoundingRect().isEmpty()
                                                             ? world.mapRect(dest)
                                                             : painter.clipBoundingRect());
    TRenderer r(painter, d, options);
    r.Layout(d.CurrentLayout, w * m, clip);
    return r.Stats();
}

} // namespace cad
