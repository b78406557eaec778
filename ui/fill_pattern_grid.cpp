/*
 * Converts between grid cells and fill codes, finds the cell under a point and paints the grid.
 * Cell n sits at row n div 8, column n mod 8, and every cell has one size: the client size divided
 * by the column and row counts, with any remainder left unused at the right and bottom.
 */
#include "ui/fill_pattern_grid.h"

#include "platform/common/scope_guard.h"
#include "platform/gdi/gdi.h"

#include <QPainter>

int FillCodeOfCell(int Cell)
{
    if (Cell == 0)
        return 1;
    if (Cell >= 1 && Cell <= 52)
        return Cell + 1;
    if (Cell == 53)
        return 0;
    return -1;
}

int CellOfFillCode(int Code)
{
    if (Code == 1)
        return 0;
    if (Code == 0)
        return 53;
    if (Code >= 2 && Code <= 53)
        return Code - 1;
    return -1;
}

int FillGridHatchStyle(int Cell)
{
    if (Cell >= 1 && Cell <= 8)
        return Cell - 1;
    // Cells from 9 up show the style equal to their own number, so style 8 is skipped: cell 8
    // shows style 7 and cell 9 shows style 9.
    if (Cell >= 9 && Cell <= 52)
        return Cell;
    return -1;
}

int FillGridCellAt(QPoint Point, QSize Client)
{
    const int cw = Client.width() / FillGridColumns, ch = Client.height() / FillGridRows;
    if (cw <= 0 || ch <= 0 || Point.x() < 0 || Point.y() < 0)
        return -1;
    const int row = Point.y() / ch, column = Point.x() / cw;
    // Remainder pixels fall outside the cells: with a width of 403, cw is 50, so x 401 gives
    // column 8 and the result is -1.
    if (row >= FillGridRows || column >= FillGridColumns)
        return -1;
    return row * FillGridColumns + column;
}

void PaintFillPatternGrid(QPainter &Painter, QSize Client, const QColor &BlockColor)
{
    const int cw = Client.width() / FillGridColumns, ch = Client.height() / FillGridRows;
    const tvxl::PainterState state(Painter);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.fillRect(QRect(QPoint(0, 0), Client), Qt::white);
    if (cw <= 0 || ch <= 0)
        return;
    Painter.setPen(QPen(Qt::black, 1));
    for (int y = ch; y < Client.height(); y += ch)
        Painter.drawLine(0, y, FillGridColumns * cw, y);
    for (int x = cw; x < Client.width(); x += cw) {
        // No line between the two blank cells at the end of the last row.
        const int bottom = x == 7 * cw ? 6 * ch - 1 : FillGridRows * ch;
        Painter.drawLine(x, 0, x, bottom);
    }
    // Cell 0, no fill, stays white, and each painted rectangle is inset one pixel from the grid
    // lines.
    for (int cell = 1; cell <= 53; ++cell) {
        const QRect r(QPoint((cell % FillGridColumns) * cw + 1, (cell / FillGridColumns) * ch + 1),
                      QPoint((cell % FillGridColumns + 1) * cw - 1, (cell / FillGridColumns + 1) * ch - 1));
        if (cell == 53) {
            Painter.fillRect(r, Qt::black);
            continue;
        }
        // Anchoring every brush at the widget origin keeps the hatches of neighbouring cells lined
        // up.
        Painter.setBrushOrigin(0, 0);
        Painter.fillRect(r, GdiHatchBrush(FillGridHatchStyle(cell), Qt::black, QColor(255, 255, 255, 0)));
    }
    // The blank block of cells 54 and 55, not inset.
    Painter.fillRect(QRect(6 * cw, 6 * ch, 2 * cw, ch), BlockColor);
}
