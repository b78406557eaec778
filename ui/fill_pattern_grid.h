#pragma once
// The grid of the fill-pattern dialog: 8 columns by 7 rows of cells, each standing for one fill code. Cell 0 is "no
// fill" (code 1), cells 1 to 52 the hatches (codes 2 to 53), cell 53 solid (code 0); the last two cells form one
// blank block that stands for no code.

#include <QColor>
#include <QPoint>
#include <QSize>

class QPainter;

constexpr int FillGridColumns = 8;
constexpr int FillGridRows = 7;
constexpr int FillCodeCount = 54; // 0 solid, 1 none, 2 to 53 hatches

// Fill code of a cell; -1 for the blank block and outside the grid.
int FillCodeOfCell(int Cell);
// Cell of a fill code; -1 for a code outside 0 to 53.
int CellOfFillCode(int Code);
// Hatch style the grid shows in cells 1 to 52 (hatch style 8 is not offered); -1 for other cells.
int FillGridHatchStyle(int Cell);
// The cell under a point of a grid of the given client size (row = y div cell height, column = x div cell width);
// -1 when the point lies outside the cells.
int FillGridCellAt(QPoint Point, QSize Client);

// Paints the grid: white box, black grid lines (none between the two blank cells), the hatches in black, cell 53
// solid black, the blank block in blockColor.
void PaintFillPatternGrid(QPainter &Painter, QSize Client, const QColor &BlockColor);
