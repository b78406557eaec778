#include "takeoff/blank_sheets.h"

QString BlankSheetName(int DpiX, int DpiY, int SizeX, int SizeY)
{
    const QString largest = QString::fromLatin1(kBlankSheets[4].Name);
    // A record without resolution, or with a size no page has, names no paper: nothing to divide by.
    if (DpiX <= 0 || DpiY <= 0 || SizeX < 0 || SizeY < 0)
        return largest;
    const double w = double(SizeX) / DpiX;
    const double h = double(SizeY) / DpiY;
    // Landscape paper is chosen by its width, portrait (or square) paper by its height against the short sides.
    const bool landscape = w > h;
    const double side = landscape ? w : h;
    for (const TBlankSheet &sheet : kBlankSheets) {
        if (side <= (landscape ? sheet.WidthInches : sheet.HeightInches))
            return QString::fromLatin1(sheet.Name);
    }
    return largest;
}
