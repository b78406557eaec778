#pragma once
// Object snap: the point of an entity near the cursor that a takeoff should take, in the order an estimator
// expects: end, node, insertion, centre, quadrant, middle, intersection, else the nearest point on an entity.
// Entities on hidden or frozen layers never snap.

#include "platform/cad/drawing.h"

namespace cad {

enum class TSnapKind { None, End, Node, Insertion, Centre, Quadrant, Middle, Intersection, Nearest };

// Bits of the kinds to look for; Nearest is the fallback when nothing else is within the radius.
enum TSnapMask : unsigned {
    smEnd = 1,
    smNode = 2,
    smInsertion = 4,
    smCentre = 8,
    smQuadrant = 16,
    smMiddle = 32,
    smIntersection = 64,
    smNearest = 128,
    smAll = 255,
};

struct TSnapResult
{
    TSnapKind Kind = TSnapKind::None;
    TFPoint Point;                   // layout coordinates, Z included
    const TBlock *Block = nullptr;   // the entity's block
    uint32_t Index = 0;              // in Block->Entities
    const TEntity *Entity = nullptr;
    TMatrix Transform;               // block to layout coordinates
    const TEntity *Insert = nullptr; // outermost insert it came through, or null
    int32_t Layer = -1;              // resolved
    bool Found() const { return Kind != TSnapKind::None; }
};

// Snaps `at` (current layout's coordinates) within `radius` drawing units.
TSnapResult Snap(const TCADDrawing &d, const TFPoint &at, double radius, unsigned mask = smAll);

} // namespace cad
