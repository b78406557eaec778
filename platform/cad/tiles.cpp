#include "platform/cad/tiles.h"

#include "platform/cad/drawing_cache.h"

namespace cad {

namespace {

// Tiles a drawing keeps beside those of the view that kept tiles last: the rest of a view or two, and the small
// views of the magnifier and pan windows.
constexpr size_t kKeptBeside = 96;

} // namespace

uint64_t TCADDrawing::NextRevision()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void TCADDrawing::KeepTiles(TTileMap tiles) const
{
    const uint64_t revision = Revision();
    for (auto it = tiles.begin(); it != tiles.end();)
        it = it->first.Level.Drawing != this || it->first.Level.Revision != revision ? tiles.erase(it) : std::next(it);
    TCache &c = Cache();
    const std::lock_guard lock(c.KeptLock);
    // A change since the tiles kept before moved the revision on and dropped them: those left are of this one.
    if (c.Kept.size() <= kKeptBeside)
        tiles.merge(c.Kept);
    c.Kept = std::move(tiles);
}

TTileMap TCADDrawing::KeptTiles() const
{
    TCache &c = Cache();
    const std::lock_guard lock(c.KeptLock);
    TTileMap tiles;
    const uint64_t revision = Revision();
    for (const auto &[key, tile] : c.Kept)
        if (key.Level.Revision == revision)
            tiles.emplace(key, tile);
    return tiles;
}

void TCADDrawing::DropKeptTiles() const
{
    TCache &c = Cache();
    TTileMap dropped;
    {
        const std::lock_guard lock(c.KeptLock);
        dropped.swap(c.Kept);
    }
}

} // namespace cad
