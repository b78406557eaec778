#pragma once
// The takeoff cursors: screen cursors 1781 to 1789, built from the control's cursor bitmaps in the size the screen's
// resolution calls for, black or blue.

#include "platform/vcl/cursors.h"

#include <QString>

constexpr TCursor FirstTakeoffCursor = 1781;
constexpr int TakeoffCursorCount = 9;

// The bitmaps for a resolution: above 1.75 times 96 dpi the 64-pixel set, above 1.25 times the 48-pixel set,
// else the 32-pixel one; the hot spot is the middle pixel of each.
struct TTakeoffCursorSet
{
    QString SizeSuffix;   // "", "_48" or "_64"
    QString ColorSuffix;  // "" or "_B"
    int HotSpot = 15;
};
TTakeoffCursorSet TakeoffCursorSet(int PixelsPerInch, bool Blue);

// The resource names of cursor Index (0 for 1781) in a set.
QString TakeoffCursorMaskName(int Index, const TTakeoffCursorSet &Set);
QString TakeoffCursorColorName(int Index, const TTakeoffCursorSet &Set);

// Registers cursors 1781 to 1789 for the screen's resolution, replacing those built before.
void BuildTakeoffCursors(bool Blue);
// Frees them: the numbers show the arrow again.
void DestroyTakeoffCursors();
