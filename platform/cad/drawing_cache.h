#pragma once
// What a drawing remembers about itself once asked: expanded counts and extents per block, and the spatial index the
// renderer and the object snap search. Built lazily under a lock, dropped by TCADDrawing::Invalidate.

#include "platform/cad/drawing.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace cad {

struct TBox
{
    double X0 = 0, Y0 = 0, X1 = -1, Y1 = -1;
    bool Empty() const { return !(X0 <= X1 && Y0 <= Y1); }
    void Add(double x, double y)
    {
        if (Empty()) {
            X0 = X1 = x;
            Y0 = Y1 = y;
            return;
        }
        X0 = std::min(X0, x), X1 = std::max(X1, x), Y0 = std::min(Y0, y), Y1 = std::max(Y1, y);
    }
    void Add(const TBox &b)
    {
        if (!b.Empty())
            Add(b.X0, b.Y0), Add(b.X1, b.Y1);
    }
    bool Intersects(const TBox &b) const { return X0 <= b.X1 && b.X0 <= X1 && Y0 <= b.Y1 && b.Y0 <= Y1; }
    double Width() const { return X1 - X0; }
    double Height() const { return Y1 - Y0; }
    // Bounds of this box after a transform.
    TBox Transformed(const TMatrix &m) const;
};

TBox ToBox(const TFRect &r);
TFRect ToRect(const TBox &b);

// The copies of an insert's array, columns C0..C1 and rows R0..R1, that may meet a box. The grid lies along the
// insert's rotated axes: Grid maps grid coordinates (a copy's offset is (column x spacing, row x spacing)) to the
// coordinates the box is in, Copy is a copy's block bounds in grid coordinates at offset 0. Copies at no spacing all
// stand in one place, and one of them stands for all.
struct TCopyRange
{
    int C0 = 0, C1 = -1, R0 = 0, R1 = -1;
    TMatrix Grid;
    TBox Copy;
    bool Empty() const { return C1 < C0 || R1 < R0; }
};
// `m` maps the insert's owner block to the box's coordinates; `childBounds` are the inserted block's bounds.
TCopyRange CopiesMeeting(const TEntity &e, const TInsert &ins, const TFPoint &base, const TFRect &childBounds,
                         const TMatrix &m, const TBox &box);

// Storage that a build fills completely: elements are left uninitialised when the vector grows, so that the pages of
// a large index are first touched by the threads that fill them, not zeroed beforehand on one.
template <class T> struct TFillAllocator : std::allocator<T>
{
    template <class U> struct rebind
    {
        using other = TFillAllocator<U>;
    };
    TFillAllocator() = default;
    template <class U> TFillAllocator(const TFillAllocator<U> &) noexcept {}
    template <class U> void construct(U *p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <class U, class... A> void construct(U *p, A &&...a)
    {
        ::new (static_cast<void *>(p)) U(std::forward<A>(a)...);
    }
};
template <class T> using TFillVector = std::vector<T, TFillAllocator<T>>;

// Entities of one block grouped into cells of neighbouring entities, each cell with the bounds of its members: a
// query tests the cells, then the members of the cells it meets. Cells small on screen are drawn as one dot.
struct TSpatialIndex
{
    struct TCell
    {
        uint32_t Begin = 0, End = 0; // into Order
        TBox Box;
    };
    TFillVector<uint32_t> Order;  // entity indexes, cell by cell
    TFillVector<uint32_t> CellOf; // per entity index: its cell, or UINT32_MAX when it has no bounds
    std::vector<TCell> Cells;
    TFillVector<std::array<float, 4>> Boxes; // per entity index, rounded outwards; empty when X0 > X1
    std::vector<uint32_t> Unbounded;         // XLINE and RAY: always considered
    TBox Box;

    static std::unique_ptr<TSpatialIndex> Build(const TCADDrawing &d, int block);
    TBox EntityBox(uint32_t i) const { return {Boxes[i][0], Boxes[i][1], Boxes[i][2], Boxes[i][3]}; }
};

struct TCADDrawing::TCache
{
    std::recursive_mutex Mutex;
    std::vector<int8_t> CountState; // 0 unknown, 1 in progress, 2 known
    std::vector<uint64_t> Counts;
    std::vector<int8_t> BoundsState;
    std::vector<TBox> Bounds;
    std::vector<std::unique_ptr<TSpatialIndex>> Index;
    // Layer counts of layouts, each for the revision it was counted at.
    struct TLayerCountsKept
    {
        int Layout;
        uint64_t Revision;
        std::vector<uint64_t> Counts;
    };
    std::vector<TLayerCountsKept> LayerCountsKept;
    // The cancel flags of the renders reading the drawing on worker threads.
    std::mutex ReadersLock;
    std::condition_variable ReadersGone;
    std::vector<std::atomic<bool> *> Readers;
    // Tiles views kept of the drawing, all of one revision.
    std::mutex KeptLock;
    TTileMap Kept;

    const TSpatialIndex &IndexOf(const TCADDrawing &d, int block);
};

} // namespace cad
