#pragma once
// The CAD layer's point and rectangle, which every viewer's interface uses: three 64-bit coordinates per point,
// drawing Y growing upwards in CAD drawings (raster and PDF viewers use only X and Y, Y down). A normalised
// rectangle has Left <= Right and Top >= Bottom.

struct TFPoint
{
    double X = 0;
    double Y = 0;
    double Z = 0;
    friend constexpr bool operator==(const TFPoint &a, const TFPoint &b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }
};

struct TFRect
{
    double Left = 0;
    double Top = 0;
    double Z1 = 0;
    double Right = 0;
    double Bottom = 0;
    double Z2 = 0;

    constexpr TFPoint TopLeft() const { return {Left, Top, Z1}; }
    constexpr TFPoint BottomRight() const { return {Right, Bottom, Z2}; }
    friend constexpr bool operator==(const TFRect &a, const TFRect &b)
    {
        return a.Left == b.Left && a.Top == b.Top && a.Z1 == b.Z1 && a.Right == b.Right && a.Bottom == b.Bottom &&
               a.Z2 == b.Z2;
    }
};
