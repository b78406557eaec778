/*
 * Finds the point an entity offers near a cursor within a radius, for the snap kinds the mask asks
 * for. Snap builds a TSnapper, and its Run first calls collect to walk the current layout's block
 * and, recursively, only the block copies that reach the square query box. Each nearby entity
 * becomes a candidate whose outline, already in layout coordinates, is appended to one shared
 * point list. Run then offers each candidate's points by kind, and offer keeps the winner by kind
 * order and then by distance. Segments for intersection and nearest points are built only when no
 * earlier kind has won.
 */
#include "platform/cad/snap.h"
#include "platform/cad/drawing_cache.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace cad {

namespace {

// A quarter turn in radians: an outline point is a quadrant when its angle divided by this is a
// whole number.
constexpr double kHalfPi = 1.5707963267948966;
constexpr size_t kMaxCandidates = 20000; // entities near the cursor; a denser spot snaps among the first ones
constexpr size_t kMaxCopies = 200000;    // array copies near the cursor searched

// A candidate's points (layout coordinates) are Count points from First in the snapper's one point list: one list
// for every candidate rather than one allocation each, as thousands may lie near the cursor at fit.
struct TCandidate
{
    // The result copied into fBest when one of this candidate's points wins; offer then sets its
    // Kind and Point.
    TSnapResult Ref;
    // Index range into fPoints: a line candidate has Count 2, an insert's insertion point has
    // Count 1.
    size_t First = 0, Count = 0;
    // Adds the segment from the last point back to the first, for middles and for the intersection
    // and nearest segments.
    bool Closed = false;
};

// The points of one candidate, read like a vector.
struct TPoints
{
    const TFPoint *P;
    size_t N;
    size_t size() const { return N; }
    bool empty() const { return N == 0; }
    const TFPoint &operator[](size_t i) const { return P[i]; }
    const TFPoint &front() const { return P[0]; }
    const TFPoint &back() const { return P[N - 1]; }
    const TFPoint *begin() const { return P; }
    const TFPoint *end() const { return P + N; }
};

// One snap query: collect fills fCandidates and fPoints, and Run must be called only once per
// instance because it reads and keeps both.
class TSnapper
{
public:
    // The query box is the square around the cursor: a cursor at (10, 5) with radius 2 gives the
    // box (8, 3) to (12, 7).
    TSnapper(const TCADDrawing &d, const TFPoint &at, double radius, unsigned mask)
        : d(d), fAt(at), fRadius(radius), fMask(mask)
    {
        fQuery = {at.X - radius, at.Y - radius, at.X + radius, at.Y + radius};
    }
    TSnapResult Run();

private:
    // The stack holds the blocks on the current path from the layout down, so a block that
    // contains itself is not entered again.
    void collect(int block, const TMatrix &m, const TEntityVisit *parent, std::vector<int> &stack);
    bool visible(const TEntityVisit &v, const TEntity &e) const;
    void offer(TSnapKind kind, const TFPoint &p, const TCandidate &c);
    // Views into fPoints are taken only after collect has finished, because its push_back calls
    // can move the vector's storage.
    TPoints pointsOf(const TCandidate &c) const { return {fPoints.data() + c.First, c.Count}; }
    // Enough looked at: the candidates found, or the copies of arrays packed denser near the cursor than anyone
    // could point at (each may hold nothing that snaps).
    bool full() const { return fCandidates.size() >= kMaxCandidates || fCopies >= kMaxCopies; }

    const TCADDrawing &d;
    TFPoint fAt;
    double fRadius;
    unsigned fMask;
    // Kept in layout coordinates; collect maps it into each block through the inverse of that
    // block's transform.
    TBox fQuery;
    std::vector<TCandidate> fCandidates;
    // fOutline is scratch reused for every entity, so one allocation serves thousands of outlines.
    std::vector<TFPoint> fPoints, fOutline;
    // Counts every array copy tried, whether or not it met the query box, and is one of the two
    // limits full checks.
    size_t fCopies = 0;
    // Copies of blocks searched already, by block, where they stand and the layer they take: nested blocks can place
    // one copy at one spot many times over, and searching it again finds nothing new.
    std::set<std::tuple<int, float, float, float, float, double, double, int32_t>> fSearched;
    TSnapResult fBest;
    // Meaningful only while fBest.Kind is not None; offer compares later points against it.
    double fBestDistance = 0;
};

// An invisible flag hides the entity; a layer index outside the layer table counts as visible;
// otherwise the layer must be visible and not frozen.
bool TSnapper::visible(const TEntityVisit &v, const TEntity &e) const
{
    if (e.Flags & efInvisible)
        return false;
    if (v.Layer < 0 || v.Layer >= int(d.Layers.size()))
        return true;
    const TLayer &l = d.Layers[size_t(v.Layer)];
    return l.Visible && !l.Frozen;
}

// Gathers candidates from one block copy placed by m, then recurses into the inserts it finds,
// depth first.
void TSnapper::collect(int blockIndex, const TMatrix &m, const TEntityVisit *parent, std::vector<int> &stack)
{
    if (blockIndex < 0 || blockIndex >= int(d.Blocks.size()) || full())
        return;
    const TBlock &b = d.Blocks[size_t(blockIndex)];
    const TSpatialIndex &idx = d.Cache().IndexOf(d, blockIndex);
    TMatrix inv;
    // A placement that cannot be inverted, such as a zero scale, has no query box in block
    // coordinates, so the block is skipped.
    if (!m.Invert(inv))
        return;
    const TBox q = fQuery.Transformed(inv);
    std::vector<uint32_t> near;
    for (const TSpatialIndex::TCell &cell : idx.Cells)
        if (cell.Box.Intersects(q))
            for (uint32_t k = cell.Begin; k < cell.End; ++k)
                if (idx.EntityBox(idx.Order[k]).Intersects(q))
                    near.push_back(idx.Order[k]);
    // Entities without bounds are kept in every query, since the index cannot place them.
    near.insert(near.end(), idx.Unbounded.begin(), idx.Unbounded.end());
    // Sorting visits entities in block order, so when the candidate cap is reached it is the
    // lowest-indexed ones that were taken.
    std::sort(near.begin(), near.end());
    // Pushed before any child is searched and popped when the block is done, so the stack always
    // holds only the path being searched.
    stack.push_back(blockIndex);
    TEntityVisit v;
    v.Block = &b;
    v.Transform = m;
    for (uint32_t i : near) {
        if (full())
            break;
        const TEntity &e = b.Entities[i];
        // Resolve fills v for this entity from the parent visit before the fields below are set.
        d.Resolve(e, parent, v);
        v.Index = i;
        v.Entity = &e;
        // The outermost insert: a copy of B inside insert A gives A for every entity of B, since A
        // is handed down through each parent.
        v.Insert = parent ? (parent->Insert ? parent->Insert : parent->Entity) : nullptr;
        const bool insertLike = e.Kind == TEntityKind::Insert || e.Kind == TEntityKind::Dimension ||
                                e.Kind == TEntityKind::Table || e.Kind == TEntityKind::Proxy;
        // Viewports never snap; attribute definitions snap only at the layout level, not inside
        // inserted blocks.
        if (e.Kind == TEntityKind::Viewport || (e.Kind == TEntityKind::AttDef && parent))
            continue;
        TCandidate c;
        c.Ref.Block = &b;
        c.Ref.Index = i;
        c.Ref.Entity = &e;
        c.Ref.Transform = m;
        c.Ref.Insert = v.Insert;
        c.Ref.Layer = v.Layer;
        if (insertLike) {
            // A frozen layer hides the insert and all it holds; a hidden layer hides only the
            // insertion point, while its children are still searched.
            const TLayer *layer = v.Layer >= 0 && v.Layer < int(d.Layers.size()) ? &d.Layers[size_t(v.Layer)] : nullptr;
            if (layer && layer->Frozen)
                continue;
            if (e.Data >= b.Inserts.size())
                continue;
            const TInsert &ins = b.Inserts[e.Data];
            if (e.Kind == TEntityKind::Insert && (!layer || layer->Visible)) {
                c.First = fPoints.size(), c.Count = 1;
                fPoints.push_back(m.Apply(ins.Position));
                fCandidates.push_back(c);
            }
            const int child = ins.Block;
            // Stops at the nesting limit and at any block already on the path, which breaks cycles
            // of blocks inserting each other.
            if (child < 0 || child >= int(d.Blocks.size()) || int(stack.size()) >= TCADDrawing::kMaxNesting ||
                std::find(stack.begin(), stack.end(), child) != stack.end())
                continue;
            // Only true inserts shift by the block's base point; dimensions, tables and proxies
            // place their blocks from the origin.
            const TFPoint base = e.Kind == TEntityKind::Insert ? d.Blocks[size_t(child)].Base : TFPoint{};
            TFRect childBounds;
            // A block with no bounds has nothing that could meet the query box.
            if (!d.BlockBounds(child, childBounds))
                continue;
            // Only copies that reach the cursor: a block tree of billions is searched near it alone, and so is an
            // array of billions of copies.
            const TCopyRange cr = CopiesMeeting(e, ins, base, childBounds, m, fQuery);
            // True when the child holds nested copies; a plain block searched twice costs only its
            // own entities, so only expanding blocks are deduplicated.
            const bool expands = d.ExpandedCount(child) > d.Blocks[size_t(child)].Entities.size();
            for (int row = cr.R0; row <= cr.R1 && !full(); ++row)
                for (int col = cr.C0; col <= cr.C1 && !full(); ++col) {
                    ++fCopies;
                    // A proxy draws its block where it stands, with no transform of its own; other
                    // kinds compose the parent matrix with this copy's row and column transform,
                    // mirrored when the flag is set.
                    const TMatrix cm = e.Kind == TEntityKind::Proxy
                                           ? m
                                           : m * ins.Transform(base, col, row, (e.Flags & efMirrored) != 0);
                    // CopiesMeeting gives a rectangle of rows and columns, and within it each
                    // copy's own bounds must still meet the box.
                    if (!ToBox(childBounds).Transformed(cm).Intersects(fQuery))
                        continue;
                    // Rounds a translation to 1/4096 of the radius: with radius 1, E = 10.00001
                    // becomes round(40960.04) / 4096 = 10, so copies that far apart count as one
                    // spot.
                    const auto at = [this](double x) { return std::round(x / fRadius * 4096) * fRadius / 4096; };
                    // emplace returns true in second only for a copy not seen before, so a
                    // repeated spot is searched once.
                    if (!expands || fSearched
                                        .emplace(child, float(cm.A), float(cm.B), float(cm.C), float(cm.D), at(cm.E),
                                                 at(cm.F), v.Layer)
                                        .second)
                        collect(child, cm, &v, stack);
                }
            continue;
        }
        if (!visible(v, e))
            continue;
        std::vector<TFPoint> &outline = fOutline;
        // The outline comes in block coordinates and is mapped to layout coordinates in place.
        d.OutlineInto(b, e, outline);
        for (TFPoint &p : outline)
            p = m.Apply(p);
        c.Closed = (e.Flags & efClosed) != 0 || e.Kind == TEntityKind::Solid || e.Kind == TEntityKind::Trace ||
                   e.Kind == TEntityKind::Face3D || e.Kind == TEntityKind::Hatch || e.Kind == TEntityKind::Image ||
                   e.Kind == TEntityKind::Wipeout;
        if (e.Kind == TEntityKind::XLine || e.Kind == TEntityKind::Ray) {
            // A long stretch of the line through the query box stands in for it.
            if (outline.size() < 2)
                continue;
            const TFPoint o = outline[0];
            const double dx = outline[1].X - o.X, dy = outline[1].Y - o.Y, len = std::hypot(dx, dy);
            // A zero-length or non-finite direction gives no line to stretch.
            if (!(len > 0))
                continue;
            // Distance from the origin to the cursor plus twice the radius: with origin (0,0),
            // direction (1,0), cursor (100,0) and radius 1, reach is 102, so a ray becomes 0 to
            // 102 and an xline -102 to 102, which covers every point within the radius.
            const double reach = std::hypot(fAt.X - o.X, fAt.Y - o.Y) + 2 * fRadius;
            const double from = e.Kind == TEntityKind::Ray ? 0 : -reach;
            outline = {{o.X + dx / len * from, o.Y + dy / len * from, o.Z}, {o.X + dx / len * reach, o.Y + dy / len * reach, o.Z}};
        }
        c.First = fPoints.size(), c.Count = outline.size();
        fPoints.insert(fPoints.end(), outline.begin(), outline.end());
        fCandidates.push_back(c);
    }
    stack.pop_back();
}

void TSnapper::offer(TSnapKind kind, const TFPoint &p, const TCandidate &c)
{
    const double dx = p.X - fAt.X, dy = p.Y - fAt.Y;
    // A cheap squared test with a tiny tolerance comes first; the negated comparison also turns
    // away NaN distances.
    if (!(dx * dx + dy * dy <= fRadius * fRadius * (1 + 1e-12)))
        return;
    const double dist = std::hypot(dx, dy);
    // The exact distance must still be within the radius.
    if (!(dist <= fRadius))
        return;
    // Earlier kinds win over later ones; within a kind the nearest point.
    if (fBest.Kind != TSnapKind::None && (kind > fBest.Kind || (kind == fBest.Kind && dist >= fBestDistance)))
        return;
    fBest = c.Ref;
    fBest.Kind = kind;
    fBest.Point = p;
    fBestDistance = dist;
}

bool segmentIntersection(const TFPoint &a, const TFPoint &b, const TFPoint &c, const TFPoint &e, TFPoint &out)
{
    const double rx = b.X - a.X, ry = b.Y - a.Y, sx = e.X - c.X, sy = e.Y - c.Y;
    const double den = rx * sy - ry * sx;
    if (std::abs(den) < 1e-300)
        return false;
    const double t = ((c.X - a.X) * sy - (c.Y - a.Y) * sx) / den;
    const double u = ((c.X - a.X) * ry - (c.Y - a.Y) * rx) / den;
    if (t < -1e-9 || t > 1 + 1e-9 || u < -1e-9 || u > 1 + 1e-9)
        return false;
    // Z is taken along the first segment.
    out = {a.X + rx * t, a.Y + ry * t, a.Z + (b.Z - a.Z) * t};
    return true;
}

TSnapResult TSnapper::Run()
{
    const TLayout *layout = d.Current();
    // No layout, a radius that is not positive or is NaN, or a non-finite cursor gives an empty
    // result.
    if (!layout || !(fRadius > 0) || !std::isfinite(fAt.X) || !std::isfinite(fAt.Y))
        return {};
    std::vector<int> stack;
    // The layout block is searched with the identity transform, so its coordinates are layout
    // coordinates.
    collect(layout->Block, TMatrix{}, nullptr, stack);
    for (const TCandidate &c : fCandidates) {
        const TEntity &e = *c.Ref.Entity;
        const TPoints pts = pointsOf(c);
        if (pts.empty())
            continue;
        switch (e.Kind) {
        case TEntityKind::Point:
            if (fMask & smNode)
                offer(TSnapKind::Node, pts[0], c);
            continue;
        case TEntityKind::Insert:
        case TEntityKind::Text:
        case TEntityKind::MText:
        case TEntityKind::Attrib:
        case TEntityKind::AttDef:
            if (fMask & smInsertion)
                offer(TSnapKind::Insertion, pts[0], c);
            continue;
        case TEntityKind::Circle:
        case TEntityKind::Arc:
        case TEntityKind::Ellipse: {
            // The centre is the entity's first stored point, mapped with the candidate's
            // transform, not an outline point.
            const TCurve &cv = c.Ref.Block->Curves[e.Data];
            const TFPoint centre = c.Ref.Transform.Apply(c.Ref.Block->PointsOf(e)[0]);
            if (fMask & smCentre)
                offer(TSnapKind::Centre, centre, c);
            // A circle has no ends; arcs and ellipses give their first and last outline points.
            if (e.Kind != TEntityKind::Circle && (fMask & smEnd)) {
                offer(TSnapKind::End, pts.front(), c);
                offer(TSnapKind::End, pts.back(), c);
            }
            if (fMask & smQuadrant) {
                // Quadrants of the curve as drawn: the outline points at whole quarter turns.
                const double step = (e.Kind == TEntityKind::Circle ? 6.283185307179586 : cv.End - cv.Start) /
                                    double(pts.size() - 1);
                // Point i sits at start + step·i + rotation: a circle outlined with 65 points has
                // step 2π/64, so i = 0, 16, 32, 48 and 64 are quadrants when rotation is 0. An
                // outline whose points miss the quarter turns offers none.
                for (size_t i = 0; i < pts.size(); ++i) {
                    const double a = (e.Kind == TEntityKind::Circle ? 0 : cv.Start) + step * double(i) + cv.Rotation;
                    const double q = a / kHalfPi;
                    if (std::abs(q - std::round(q)) < 1e-9)
                        offer(TSnapKind::Quadrant, pts[i], c);
                }
            }
            if (e.Kind == TEntityKind::Arc && (fMask & smMiddle))
                offer(TSnapKind::Middle, pts[pts.size() / 2], c);
            break;
        }
        default:
            // Every outline point counts as an end: the vertices of a polyline and the corners of
            // a hatch or solid.
            if (fMask & smEnd)
                for (const TFPoint &p : pts)
                    offer(TSnapKind::End, p, c);
            if (fMask & smMiddle) {
                for (size_t i = 0; i + 1 < pts.size(); ++i)
                    offer(TSnapKind::Middle, {(pts[i].X + pts[i + 1].X) / 2, (pts[i].Y + pts[i + 1].Y) / 2,
                                              (pts[i].Z + pts[i + 1].Z) / 2}, c);
                // A closed outline also has the middle of its closing edge; two points would only
                // repeat the one edge.
                if (c.Closed && pts.size() > 2)
                    offer(TSnapKind::Middle, {(pts.back().X + pts[0].X) / 2, (pts.back().Y + pts[0].Y) / 2,
                                              (pts.back().Z + pts[0].Z) / 2}, c);
            }
            break;
        }
    }
    // Intersections and nearest points need the segments.
    if (fBest.Kind != TSnapKind::None && fBest.Kind < TSnapKind::Intersection)
        return fBest;
    // Owner is the index of the segment's candidate in fCandidates.
    struct TSeg { TFPoint A, B; size_t Owner; };
    std::vector<TSeg> segs;
    for (size_t k = 0; k < fCandidates.size(); ++k) {
        const TCandidate &c = fCandidates[k];
        const TPoints pts = pointsOf(c);
        const TEntityKind kind = c.Ref.Entity->Kind;
        // Point-like kinds have no segments.
        if (kind == TEntityKind::Insert || kind == TEntityKind::Text || kind == TEntityKind::MText ||
            kind == TEntityKind::Attrib || kind == TEntityKind::AttDef || kind == TEntityKind::Point)
            continue;
        const size_t n = pts.size();
        // n points give n - 1 segments, or n when closed: a closed square of 4 points gives
        // segments 0-1, 1-2, 2-3 and 3-0 through the modulo.
        for (size_t i = 0; i + 1 < n + (c.Closed && n > 2 ? 1 : 0); ++i) {
            const TFPoint &a = pts[i], &b = pts[(i + 1) % n];
            TBox box;
            box.Add(a.X, a.Y), box.Add(b.X, b.Y);
            // Only segments whose bounding box meets the query box can hold a point within the
            // radius.
            if (box.Intersects(fQuery))
                segs.push_back({a, b, k});
        }
    }
    if (fMask & smIntersection) {
        // Caps the pairwise test at the first 2000 segments, about two million pairs.
        const size_t n = std::min<size_t>(segs.size(), 2000);
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j) {
                // Segments of one candidate are not crossed with each other, so a polyline's own
                // corners and self-crossings do not count.
                if (segs[i].Owner == segs[j].Owner)
                    continue;
                TFPoint x;
                if (segmentIntersection(segs[i].A, segs[i].B, segs[j].A, segs[j].B, x))
                    offer(TSnapKind::Intersection, x, fCandidates[segs[i].Owner]);
            }
    }
    // Nearest is tried only when nothing else won: the projection onto segment (0,0)-(10,0) from
    // cursor (3,2) gives t = 0.3 and the point (3,0), at distance 2.
    if (fBest.Kind == TSnapKind::None && (fMask & smNearest))
        for (const TSeg &s : segs) {
            const double dx = s.B.X - s.A.X, dy = s.B.Y - s.A.Y, len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? ((fAt.X - s.A.X) * dx + (fAt.Y - s.A.Y) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            offer(TSnapKind::Nearest, {s.A.X + dx * t, s.A.Y + dy * t, s.A.Z + (s.B.Z - s.A.Z) * t}, fCandidates[s.Owner]);
        }
    return fBest;
}

} // namespace

// Snap runs one snapper per query.
TSnapResult Snap(const TCADDrawing &d, const TFPoint &at, double radius, unsigned mask)
{
    return TSnapper(d, at, radius, mask).Run();
}

} // namespace cad
