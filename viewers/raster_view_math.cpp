#include "viewers/raster_view_math.h"

#include "platform/common/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A page one pixel wide or high has an inclusive width of 0; it divides as 1 so the fit stays finite.
double extentOf(int inclusiveExtent)
{
    return std::max(1, inclusiveExtent);
}

} // namespace

double DestZoom(const TRect &dest, const TRect &picture, double fallback)
{
    if (picture.Width() > 0 && dest.Width() > 0)
        return dest.Width() / static_cast<double>(picture.Width());
    if (picture.Height() > 0 && dest.Height() > 0)
        return dest.Height() / static_cast<double>(picture.Height());
    return fallback;
}

bool FitPicture(int bitmapWidth, int bitmapHeight, int paintWidth, int paintHeight, TRasterFit &fit)
{
    if (bitmapWidth <= 0 || bitmapHeight <= 0)
        return false;
    fit.Picture = Rect(0, 0, bitmapWidth - 1, bitmapHeight - 1);
    const int pw = fit.Picture.Width(), ph = fit.Picture.Height();
    // An axis along which the page is one pixel (inclusive extent 0) puts no limit on the fit: it shows as one
    // column or row at any zoom. A single pixel fills the area as one page pixel would.
    double zoom;
    if (pw > 0 && ph > 0)
        zoom = std::min(static_cast<double>(paintHeight) / ph, static_cast<double>(paintWidth) / pw);
    else if (pw > 0)
        zoom = static_cast<double>(paintWidth) / pw;
    else if (ph > 0)
        zoom = static_cast<double>(paintHeight) / ph;
    else
        zoom = std::min(paintWidth, paintHeight);
    zoom = std::max(zoom, 0.0);
    // A side that rounds to nothing on screen is one pixel there (extent 0), never a negative extent.
    fit.Dest = Rect(0, 0, std::max(0, RoundHalfEven(pw * zoom) - 1), std::max(0, RoundHalfEven(ph * zoom) - 1));
    zoom = DestZoom(fit.Dest, fit.Picture, zoom);
    if (fit.Dest.Width() < paintWidth) {
        const int dx = (paintWidth - fit.Dest.Width()) / 2;
        fit.Dest.Left += dx;
        fit.Dest.Right += dx;
    }
    if (fit.Dest.Height() < paintHeight) {
        const int dy = (paintHeight - fit.Dest.Height()) / 2;
        fit.Dest.Top += dy;
        fit.Dest.Bottom += dy;
    }
    fit.Zoom = zoom;
    return true;
}

TScrollBarModel ScrollBarFor(int destStart, int destEnd, int paintExtent)
{
    TScrollBarModel m;
    const int destExtent = destEnd - destStart;
    m.Enabled = destExtent > paintExtent || destStart < 0 || destEnd > paintExtent;
    if (!m.Enabled)
        return m;
    if (destStart >= 1)
        m.Tag = destStart;
    else if (destEnd < paintExtent)
        m.Tag = destEnd - paintExtent;
    else
        m.Tag = 0;
    m.Max = destExtent + std::abs(m.Tag) - 1;
    m.PageSize = paintExtent;
    m.LargeChange = std::min(m.Max - m.PageSize, 50);
    m.SmallChange = std::max(1, m.LargeChange / 10);
    if (m.Tag > 0) {
        m.Position = 0;
    } else if (m.Tag < 0) {
        m.Position = m.Max - m.PageSize;
    } else {
        m.Position = 0;
        const int destCentre = (destStart + destEnd) / 2;
        if (m.Max / 2 + destCentre - m.PageSize >= 0) {
            m.Position = paintExtent / 2 - destStart - m.PageSize / 2;
            if (m.Position < 1)
                m.Position = 0;
        }
    }
    return m;
}

void CorrectAspect(TRect &dest, const TRect &picture)
{
    // A page one pixel wide or high has no aspect to keep.
    if (picture.Width() <= 0 || picture.Height() <= 0)
        return;
    const double t = dest.Height() * extentOf(picture.Width()) / extentOf(picture.Height());
    if (std::abs(dest.Width() - t) > 1) {
        dest.Left -= RoundHalfEven((t - dest.Width()) / 2);
        dest.Right += static_cast<int>(std::trunc((t - dest.Width()) / 2));
    }
}

double ScaleDest(TRect &dest, const TRect &picture, double zoom, double newZoom, double centreX, double centreY)
{
    const double pw = extentOf(picture.Width()), ph = extentOf(picture.Height());
    const int gw = RoundHalfEven(dest.Width() * (newZoom / zoom - 1));
    const int gh = RoundHalfEven(dest.Height() * (newZoom / zoom - 1));
    const int e = RoundHalfEven(gw * (centreX - picture.Left) / pw);
    const int g = RoundHalfEven(gh * (centreY - picture.Top) / ph);
    dest.Left -= e;
    dest.Right += gw - e;
    dest.Top -= g;
    dest.Bottom += gh - g;
    CorrectAspect(dest, picture);
    return DestZoom(dest, picture, newZoom);
}

void ZoomDestAboutItsMiddle(TRect &dest, const TRect &picture, double zoom)
{
    const int newH = RoundHalfEven(zoom * picture.Height());
    dest.Top -= (newH - dest.Height()) / 2;
    dest.Bottom = dest.Top + newH;
    const int newW = RoundHalfEven(zoom * picture.Width());
    dest.Left -= (newW - dest.Width()) / 2;
    dest.Right = dest.Left + newW;
    CorrectAspect(dest, picture);
}
