#pragma once
// The arithmetic of the raster viewer, kept free of widgets so it can be checked case by case: fitting a page into
// the drawing area, the scroll-bar model, scaling the destination rectangle about a point, and keeping its aspect.
// Rectangles are inclusive pixel rectangles (width Right - Left); zoom is screen pixels per page pixel.

#include "platform/vcl/rect.h"

struct TRasterFit
{
    TRect Picture;
    TRect Dest;
    double Zoom = 0;
};

// Screen pixels per page pixel of a destination: its width over the picture's, or its height over the picture's
// where the page is one pixel wide or its width rounds to nothing on screen; fallback when neither axis has extent.
double DestZoom(const TRect &dest, const TRect &picture, double fallback);

// The whole W x H page fitted into a paint box, centred; false when there is nothing to fit. The zoom is never
// negative, also for a page one pixel wide or high.
bool FitPicture(int bitmapWidth, int bitmapHeight, int paintWidth, int paintHeight, TRasterFit &fit);

// One scroll bar, in the control library's terms: positions run from Min to Max - PageSize + 1.
struct TScrollBarModel
{
    bool Enabled = false;
    int Tag = 0;
    int Min = 0;
    int Max = 0;
    int PageSize = 2;
    int LargeChange = 2;
    int SmallChange = 1;
    int Position = 0;
};

// The bar of one axis: the destination's first and last pixel and the paint box's extent along that axis.
TScrollBarModel ScrollBarFor(int destStart, int destEnd, int paintExtent);

// Scales dest about `centre` (page pixels) from `zoom` to `newZoom`, keeping the centre's screen position and the
// picture's aspect; answers the new zoom (dest width / picture width).
double ScaleDest(TRect &dest, const TRect &picture, double zoom, double newZoom, double centreX, double centreY);

// Widens or narrows dest so its aspect is the picture's again, when it drifted by more than a pixel.
void CorrectAspect(TRect &dest, const TRect &picture);

// Resizes dest to the picture at `zoom` about dest's own middle (halves rounded to even), then corrects its aspect.
void ZoomDestAboutItsMiddle(TRect &dest, const TRect &picture, double zoom);
