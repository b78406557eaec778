#pragma once
// The square tiles a drawing navigator shows a drawing as, and the tiles a drawing keeps of the views that showed
// it, so that a view showing it again (a drawing switched back to from the drawing cache) shows them at once.
//
// A tile is named by its level, which holds the drawing's revision it was drawn at: a drawing changed since (a layer
// switched off or frozen, another colour mode, an edit) has moved its revision on, and no tile of an older revision
// is ever found for it again.

#include <QImage>

#include <cstdint>
#include <map>
#include <tuple>

namespace cad {

class TCADDrawing;

// A view's pixel grid: the drawing at a revision, the scale, turn and layout, and where the drawing's extents
// start within a pixel. Views differing only by whole pixels share their tiles.
struct TTileLevel
{
    const TCADDrawing *Drawing = nullptr;
    uint64_t Revision = 0;
    double Scale = 0, Rotation = 0;
    int Layout = -1;
    double PhaseX = 0, PhaseY = 0;
    auto Tie() const { return std::tie(Drawing, Revision, Scale, Rotation, Layout, PhaseX, PhaseY); }
};

struct TTileKey
{
    TTileLevel Level;
    int64_t I = 0, J = 0; // the tile's column and row: its pixels are I * side ... on the level's grid
    bool operator<(const TTileKey &b) const
    {
        return std::tuple_cat(Level.Tie(), std::tie(I, J)) < std::tuple_cat(b.Level.Tie(), std::tie(b.I, b.J));
    }
    bool operator==(const TTileKey &b) const { return !(*this < b) && !(b < *this); }
};

struct TTile
{
    QImage Image;
    uint64_t Used = 0;
    uint64_t Budget = 0;  // the visit budget it was rendered with
    bool Complete = true; // every copy drawn as it is
};

using TTileMap = std::map<TTileKey, TTile>;

} // namespace cad
