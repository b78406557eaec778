#pragma once
// Rings of measured figures: point equality at twice the tolerance, the edges of a ring and the test whether they
// cross, and the flattening of a three-point arc into ring vertices (two segments per degree of sweep).

#include "core/geometry.h"

#include <optional>

// Both coordinate differences within 2·eps.
bool SameRealPoint(TNXWRealPoint p, TNXWRealPoint q);
bool SamePolyPoint(const TPolyArrayEntry &p, const TPolyArrayEntry &q);

// The edges of ring entries 1..N without zero-length ones, closed from the last end back to the first start when
// the ring is open. Entries beyond the array are not read. Returns the edge count.
int BuildPolygonEdges(TLineArray &edges, const TNewPolyArray &ring, int n);

// The first pair i < j (in the order i, then j) where edge j returns along edge i (1) or the two edges cross or
// touch (3); edges joined end to start are neighbours and skipped. 0 when there is none; i and j then name the last
// pair (-1 with fewer than two edges).
int FindEdgeCrossing(const TLineArray &edges, int &i, int &j);

// True when no two edges of the ring cross; a ring of at most two edges is always simple.
bool IsSimplePolygon(const TNewPolyArray &ring, int n);
// The same for the edges BuildPolygonEdges gave.
bool IsSimpleEdges(const TLineArray &edges);
// Whether the edges `after` are simple, when `before` were and `after` holds the same number of edges, most of them
// the very same: only the edges that changed are tried, each against every other edge (a pair of unchanged edges
// gives what it gave before). Empty when the counts differ or too many edges changed for that to pay; the caller
// then tests the whole ring.
std::optional<bool> StaysSimple(const TLineArray &before, const TLineArray &after);

// Turn of p→q→r: 0 straight (exactly), 1 clockwise (with Y up), 2 counter-clockwise.
int Orientation(TNXWRealPoint p, TNXWRealPoint q, TNXWRealPoint r);
// q within the bounding box of p and r (relative tolerance).
bool OnSegment(TNXWRealPoint p, TNXWRealPoint q, TNXWRealPoint r);
// True when the two closed segments share a point.
bool SegmentsCross(const TNXWLine &edge1, const TNXWLine &edge2);

// The arc from P1 through P2 to P3: its circle, segment count n (two per degree of sweep, at least 3), start and
// end angles and the signed sweep in radians (positive counter-clockwise). Collinear or coincident points (and a
// circle too small to give directions) set the circle's R to -1 and leave every other output unchanged.
void ArcSweep(RXYCoord p1, RXYCoord p2, RXYCoord p3, RCircle &circle, int &n, double &startAngle,
              double &endAngle, double &sweep);
// ArcSweep and the angle between flattened vertices, sweep / (n - 1).
void ArcStep(RXYCoord p1, RXYCoord p2, RXYCoord p3, RCircle &circle, int &n, double &startAngle, double &endAngle,
             double &sweep, double &step);

// Appends the arc's interior vertices (rounded to 4 decimals, a vertex equal to the entry before it skipped) and
// then P3 to the ring at index count, all marked ByArc; count is the next free index (1 for an empty ring) and
// moves on past the appended entries. Each append grows the array by one entry, so room a caller reserved for the
// figure's later vertices stays ahead of count. Collinear points append P3 only. Segments, when given, receives
// ArcSweep's n (1 for collinear points).
void FlattenArc(TNewPolyArray &ring, int &count, RXYCoord p1, RXYCoord p2, RXYCoord p3, int *Segments = nullptr);
