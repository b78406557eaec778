#pragma once
// Angle and grid snapping of the pointer against the start of the rubber band (the last point placed). Both the
// takeoff window and the viewer mouse interface snap through these, so a snapped point is the same whichever of
// them takes it.

#include "core/vocabulary.h"

// Angle step in hundredths of a degree for an angle-list entry: 1 "30 deg", 2 "45 deg", any other "90 deg".
int SnapAngleStep(int AngleEntry);

// The pointer (X, Y) projected onto the nearest ray from Start whose direction is a multiple of the entry's step.
// The direction is taken in whole hundredths of a degree (halves to even) and the nearest multiple is chosen with
// halves away from zero, so 22.50 degrees goes to 45 and -22.50 to -45 on a 45-degree step.
TNXWRealPoint SnapToAngle(double X, double Y, const TNXWRealPoint &Start, int AngleEntry);

// The measuring axis a resolution R is counted in: drawing dots per inch or per centimetre.
enum class TSnapAxis { Inch, Centimetre };

// Spacing of a grid-list entry in drawing dots. Units 1 and 3 (architectural, engineering) give 1/8, 1/4, 1/2 and
// 1 inch of paper; any other units 0.25, 0.5, 1 and 2 cm. Entries 1 to 3 are the first three; any other entry is
// the last spacing. 0 when R is no positive number (no grid can be laid).
double SnapGridSpacing(int GridEntry, int Units, double R, TSnapAxis Axis);

// The pointer moved to the nearest node of a square grid through Start (nodes rounded halves to even). Without a
// usable spacing the pointer is returned unchanged.
TNXWRealPoint SnapToGrid(double X, double Y, const TNXWRealPoint &Start, int GridEntry, int Units, double R,
                         TSnapAxis Axis);
