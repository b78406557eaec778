#pragma once
// The points of one takeoff cell, held as their stored text: one point line per point ("action,X,Y", no spaces,
// "." as the decimal separator) with one parsed current line. The text is what goes back to the workbook, so the
// lines are the truth and the parsed fields only a view of the line at Index.

#include "core/string_list.h"
#include "core/vocabulary.h"
#include "platform/common/exception.h"

#include <QString>

#include <vector>

// A bad point or cell index.
TVXL_DECLARE_EXCEPTION(eCellRefException);
// A stored takeoff text the draw list cannot read.
TVXL_DECLARE_EXCEPTION(eDrawListException);

// Action and point of one point line, as the list's reader gives them.
struct TPointLine
{
    TDrawAction Action = daNone;
    TNXWRealPoint Point;
};
using TPointLines = std::vector<TPointLine>;

// The suffix the takeoff window shows after "Point Number: " and the point number.
QString DrawActionCaption(TDrawAction Action);

class TNXWPointList : public TStringList, public TListObject
{
public:
    TNXWPointList() = default;
    ~TNXWPointList() override;
    TNXWPointList *AsPointList() override { return this; }

    // Splits a point line into Action and RealPoint; a missing or unreadable field reads as 0.
    virtual void ParsePoint(const QString &Line);
    // Writes Action and RealPoint into the line at Index; raises eCellRefException when there is no such line.
    virtual void StorePoint();
    // Extents of the points: circles count with their rounded circumcircle box, comment text lines not at all.
    // An empty list gives inverted extents (Min = largest double, Max = its negative).
    virtual void GetMinMax(double &MinX, double &MinY, double &MaxX, double &MaxY);

    // Removes every line; Index -1, PointCount 0. (Hides the plain list's Clear, which knows no Index.)
    void Clear();
    // Replaces the lines by those of text, as Clear followed by adding them.
    void SetText(const QString &Text);

    void AddPoint(TDrawAction Action, const TNXWRealPoint &Point);

    // The current line, -1 for none. A new list starts at 0.
    int Index() const { return fIndex; }
    // -1 .. Count() - 1; a line index parses that line. Anything else raises eCellRefException.
    void SetIndex(int Value);

    TDrawAction Action() const { return fAction; }
    void SetAction(TDrawAction Value);
    TNXWRealPoint RealPoint() const { return fRealPoint; }
    void SetRealPoint(const TNXWRealPoint &Value);

    // A counter kept by the draw list: raised by adding and inserting, lowered by single deletes, reset by group
    // deletes and Clear. It is not the number of lines.
    int PointCount() const { return fPointCount; }
    void SetPointCount(int Value) { fPointCount = Value; }

    // Number of points of the figure still open at the end of the list (0 when it is complete).
    int GetCurrentPointCount();
    int CurrentPointCount() { return GetCurrentPointCount(); }

    // A coordinate as written in a point line: integers bare, anything else fixed with 3 decimals and at most 10
    // significant digits; getCoord reads one back, 0 when the text is no number.
    static QString CoordToStr(double Coordinate);
    static double getCoord(const QString &Text);
    static QString PointLine(TDrawAction Action, const TNXWRealPoint &Point);
    // The line with its coordinates (fields 2 and 3) multiplied by Factor and rounded to whole numbers (halves to
    // even); the action text and every later field are kept as they stand.
    static QString ScaleLineCoords(const QString &Line, double Factor);
    // Action and point of a point line, read as ParsePoint reads them, without touching any list.
    static void SplitPointLine(const QString &Line, TDrawAction &Action, TNXWRealPoint &Point)
    {
        ReadLine(Line, Action, Point);
    }

    // Every line read as SplitPointLine reads it, in order. The lines stay the truth: the view is read once and
    // again only after the text changed (painting, measuring and hit testing all read it many times a second); a
    // line set, added or deleted while the view is read mends just that line of it.
    const TPointLines &Parsed() const;
    // Action and point of line i from the parsed view; i must be a line of the list.
    const TPointLine &Line(int i) const { return Parsed()[static_cast<std::size_t>(i)]; }
    // Starts loading the parsed view ahead of reading it: its bookkeeping (Lines false) or, once that is in, the
    // lines themselves. Changes nothing.
    void PrefetchParsed(bool Lines) const
    {
        if (Lines)
            __builtin_prefetch(fParsed.data());
        else
            __builtin_prefetch(&fParsed);
    }

    // Copies the lines of another list (and, from a point list, its Action and RealPoint); Index ends at -1 and
    // PointCount at 0.
    void Assign(const TStringList &Source);

    // Deletes the point at i, with the whole circle, rectangle or figure it belongs to; Index then stays on a line
    // of the list (or -1 when none is left).
    void DeletePoint(int i);
    // First and last line of the figure that holds line i; line i is current afterwards.
    int FindFirst(int i);
    int FindLast(int i);

protected:
    static bool IsStartAction(TDrawAction Action);
    static void ReadLine(QStringView Line, TDrawAction &Action, TNXWRealPoint &Point);
    void RequireLine(int i) const;

    int fIndex = 0;
    TDrawAction fAction = daNone;
    TNXWRealPoint fRealPoint;
    int fPointCount = 0;

    void LinesChanged(TLineChange Change, int Line, quint64 Before) override;

private:
    mutable TPointLines fParsed;
    mutable quint64 fParsedGeneration = 0;
    void deleteLines(int first, int last);
};

// The working copy of a figure being edited: indexed access and the searches of object editing.
class TNXWEditPointList : public TNXWPointList
{
public:
    // Point and action of line i, read without touching Index, Action or RealPoint.
    TNXWRealPoint getPoint(int i) const;
    TDrawAction getPointAction(int i) const;
    // Rewrite the coordinates (keeping the action text) or the action (keeping the coordinate texts) of line i.
    void setPoint(int i, const TNXWRealPoint &Point);
    void setPointAction(int i, TDrawAction Action);
    // Inserts a point line before line i (i == Count() appends) and makes it current.
    void InsertPoint(TDrawAction Action, const TNXWRealPoint &Point, int i);

    // Distance from P to the line through points i and j, when P lies strictly within the segment's X or Y span
    // and both points are path points; otherwise the largest double.
    double PointLineDistance(const TNXWRealPoint &P, int i, int j) const;
    // Nearest segment (areas and highlights also test the closing one); the largest double when none qualifies,
    // leaving the indices unchanged.
    double ClosestLineDistance(const TNXWRealPoint &P, int &StartIndex, int &EndIndex, TTabletAction TakeoffType) const;
    // Nearest point; the largest double for an empty list, leaving Index unchanged.
    double ClosestPointDistance(const TNXWRealPoint &P, int &Index) const;
};
