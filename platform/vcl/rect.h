#pragma once
// The rectangle of the old control library: four edges, with width Right - Left and height Bottom - Top. Pixel
// rectangles in the viewers are inclusive, so a page W pixels wide spans Left 0 to Right W - 1 and is W - 1 wide;
// QRect counts the other way, which is why the viewers keep this type.

#include <QRect>

struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    friend constexpr bool operator==(const TRect &a, const TRect &b)
    {
        return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
    }
};

constexpr TRect Rect(int left, int top, int right, int bottom)
{
    return TRect{left, top, right, bottom};
}

// The pixels [Left, Right) x [Top, Bottom), as the old library fills and copies a rectangle.
inline QRect ToQRect(const TRect &r)
{
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}
