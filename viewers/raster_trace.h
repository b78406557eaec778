#pragma once
// Following drawn lines on a raster page: a pixel counts as line work when its colour is far enough from the
// background's in hue, saturation and value. FindTracePoint finds the line work nearest a picked point; AutoTrace
// walks a line from a start point towards an end point and returns the pixels that outline it.

#include "core/vocabulary.h"

#include <QImage>
#include <QPoint>

#include <vector>

struct THSV
{
    double Hue = 0; // degrees, 0 to 360; a grey has 300
    double Sat = 0; // percent
    double Val = 0; // percent
};

// The colour test of tracing (the viewer offers it as RGBToHSV).
THSV TraceRGBToHSV(TColor Color);
bool IsLineWork(const THSV &Background, const THSV &Pixel);

// The answer of FindTracePoint when there is no line work near the point.
constexpr QPoint kNoTracePoint(-2147483647, -2147483647);

// Reads page pixels as line work or not, caching the answer per palette entry of 8-bit pages. Pixels outside the
// page are background.
class TTracePage
{
public:
    TTracePage(const QImage &page, TColor BackColor);
    bool IsLine(int x, int y) const;
    bool IsValid() const { return !fPage.isNull(); }

private:
    QImage fPage;
    THSV fBackground;
    bool fIndexed = false;
    bool fLineByIndex[256] = {};
};

// The nearest line-work pixel to (X, Y): the pixel itself when it is line work, else the first found on square rings
// around it out to 9 screen pixels at `zoom`; kNoTracePoint when none.
QPoint FindTracePointOn(const QImage &page, double X, double Y, TColor BackColor, double zoom);

// Result codes of AutoTraceOn.
enum TAutoTraceResult { atTraced = 0, atNoStart = 1, atNoEnd = 2, atLoop = 3, atTooLong = 4 };

// Follows the line from AStart (heading towards ADir) to AEnd; APoints gets the outline pixels, no two closer than
// DpiX / ATraceRes. ATraceRes must be positive: other values are refused with atTooLong and no points.
int AutoTraceOn(const QImage &page, const TNXWRealPoint &AStart, const TNXWRealPoint &ADir,
                const TNXWRealPoint &AEnd, int ATraceRes, int DpiX, TColor BackColor, std::vector<QPoint> &APoints);
