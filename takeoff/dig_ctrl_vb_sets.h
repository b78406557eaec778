#pragma once
// The groups of draw actions and takeoff actions the takeoff window's first level decides by.

#include "core/point_list.h"
#include "core/vocabulary.h"

namespace tvxl::digctrl {

// The last point ended a figure: a new run or a new shape may start.
inline bool objectEnded(TDrawAction a)
{
    return a == daNone || a == daClose || a == daCircle3 || a == daRect3 || a == daAnnotateEnd || a == daBez4;
}

// An arc, circle or rectangle waits for further points (its pending step included).
inline bool shapeInProgress(TDrawAction a)
{
    switch (a) {
    case daArc2: case daCircle1: case daCircle2: case daRect1: case daRect2: case daNegCircle1: case daNegRect1:
    case daArc0: case daCircle0: case daRect0:
        return true;
    default:
        return false;
    }
}

inline bool midCircleOrRect(TDrawAction a)
{
    return a == daCircle1 || a == daCircle2 || a == daRect1 || a == daRect2;
}

inline bool countLineOrArea(TTabletAction a)
{
    return a == taCount || a == taContLine || a == taSecLine || a == taArea;
}

inline bool lineOrArea(TTabletAction a)
{
    return a == taContLine || a == taSecLine || a == taArea;
}

// The other cells of the drawing are painted beside the current one only where they help: while measuring or
// displaying, never during a scale, rotation or print run.
inline bool paintsAllCells(bool AllChecked, TTabletAction a)
{
    return AllChecked && (countLineOrArea(a) || a == taDisplay);
}

inline TDrawAction lineAction(const TNXWPointList &pl, int i)
{
    TDrawAction a = daNone;
    TNXWRealPoint p;
    TNXWPointList::SplitPointLine(pl.Strings(i), a, p);
    return a;
}

inline TNXWRealPoint linePoint(const TNXWPointList &pl, int i)
{
    TDrawAction a = daNone;
    TNXWRealPoint p;
    TNXWPointList::SplitPointLine(pl.Strings(i), a, p);
    return p;
}

} // namespace tvxl::digctrl
