#pragma once
// What painting each cell of a cell list takes, kept with the list: the style its line gives it and the shape of its
// points, read once and read again only when the line or the points change. A frame that shows every takeoff paints
// the plain cells from here (areas and lengths of straight lines, count points) without making each one current.

#include "core/point_list.h"
#include "core/vocabulary.h"

#include <QBrush>
#include <QPen>
#include <QString>

#include <memory>
#include <vector>

class TNXWCustomCellInfo;
class TNXWCustomCellList;

enum class TCellShape : quint8 {
    Empty,   // no points: nothing is painted
    LongWay, // anything else: painted as the current cell, figure by figure
    Outline, // the parts of an area, each a move, lines and at most one close, the next part beginning with a move
    Run,     // a length: a move first, then moves, lines and closes
    Symbols, // count points only
};

// The shape of a cell's parsed lines; Area for a cell whose kind is an area.
TCellShape CellShapeOf(const TPointLines &Lines, bool Area);

struct TCellPaintPlan
{
    // What the plan was read from: the stamp of the line's text, the reader version of the list, the line's object
    // and the stamp of its points.
    quint64 LineStamp = 0;
    int Version = 0;
    const TListObject *Object = nullptr;
    quint64 PointsGeneration = 0;

    TCellShape Shape = TCellShape::LongWay;
    TTabletAction Action = taNone;
    TColor Colour = 0;
    int Width = 1;
    quint8 LineStyle = 0;
    int FillStyle = 0;
    TKVPointStyle PointStyle = kvpsCross;

    // The pen last painted with and its width, and the fill of an area: kept while the plan holds, so that a frame
    // looks none of them up.
    QPen Pen;
    int PenWidth = -1;
    QBrush Fill;
    bool HasFill = false;

    // The pixels the pen covers along the outline of an area of one part, as runs of a row relative to the
    // outline's first point, and the outline they were painted for (its points relative to the first) with the
    // pen's width: written again as they are while the outline only moves by whole pixels.
    struct TStrokeRun {
        int Y, X, Length;
    };
    std::vector<QPoint> StrokeShape;
    std::vector<TStrokeRun> StrokeRuns;
    int StrokeWidth = -1;
};

class TCellPaintList
{
public:
    TCellPaintList();
    ~TCellPaintList();
    TCellPaintList(const TCellPaintList &) = delete;
    TCellPaintList &operator=(const TCellPaintList &) = delete;

    // The plan of cell Index of List (a line of the list), read again first where its line or its points changed.
    // Points is the cell's point list, nullptr for none.
    TCellPaintPlan &Plan(const TNXWCustomCellList &List, int Index, const TNXWPointList *Points);
    void Clear();

private:
    void read(TCellPaintPlan &Plan, const TNXWCustomCellList &List, int Index, const TNXWPointList *Points);

    std::vector<TCellPaintPlan> fPlans;
    // The record a line is read into, of the list's own record class.
    std::unique_ptr<TNXWCustomCellInfo> fRecord;
};
