#pragma once
// The small pictures of a style: a fill swatch, a line swatch, and the whole style (marker, line and area) as the
// palette rows and the style examples show it. Rectangles are given by their corner coordinates: r.left(), r.top()
// and r.right(), r.bottom() are the corners the outline runs through.

#include "ui/style_file.h"

#include <QFont>
#include <QRect>

class QPainter;

// White, then solid in the colour (code 0), nothing more (code 1), or the hatch of the code in the colour.
void DrawFillSwatch(QPainter &Painter, const QRect &Rect, int FillCode, TColor Color);
// The rectangle's outline with the style pen of the colour, width and line style.
void DrawLineSwatch(QPainter &Painter, const QRect &Rect, TColor Color, int Width, int LineStyle);

// Half-size of the count marker of a swatch: (width + 1) times the screen resolution divided by 32.
int SwatchMarkerHalfSize(int LineWidth, int Dpi);

// The marker of a point style centred at (cx, cy) with half-size s: the twelve shapes, or for the custom marker
// (12) its text in a white box at half-width 3s/2 and half-height s; any other value draws nothing.
void DrawStyleMarker(QPainter &Painter, const TNXWStyleInfo &Style, int Cx, int Cy, int S, const QFont &Font);

// The area sample: filled solid (code 0), left empty (1) or hatched in the colour, then outlined with the style pen.
void DrawStyleAreaBox(QPainter &Painter, const QRect &Box, const TNXWStyleInfo &Style);

// The whole swatch of a style: white, the marker a quarter in from the left, the rectangle's outline in the style's
// pen, and the area sample in the right half. Large examples use a marker as tall as the rectangle and an area
// sample filling the right half.
struct TStyleSwatchOptions
{
    int Dpi = 96;
    bool Large = false;
    QFont Font;
};
void PaintStyleSwatch(QPainter &Painter, const QRect &Rect, const TNXWStyleInfo &Style,
                      const TStyleSwatchOptions &Options);
