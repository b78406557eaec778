#pragma once
// The figures of a point list: the one reader of how "action,x,y" lines group into runs and parts, circles,
// rectangles, curves, count points and annotation items. Measuring, painting, printing and extents all walk a cell
// through it, so what ends a part is decided here and nowhere else.

#include "core/point_list.h"

#include <array>

enum class TFigureKind : quint8 {
    Path,       // a run of lines and arcs, or a part of an area (move … close)
    Circle,     // circle start, middle, end
    Rectangle,  // corner, middle, opposite corner
    Curve,      // the four points of a Bézier curve that stands outside any part (inside one, they are part lines)
    Count,      // one count point
    Annotation, // consecutive comment, highlight and arrow lines
};

// How a path ended.
enum class TPathEnd : quint8 {
    Closed,   // on its own close line
    NextPart, // where the next part (or, under TShapeStart::EndsPart, a circle or rectangle) begins: that line's
              // point is where an area part returns, painted closed and measured through it
    Broken,   // where a circle or rectangle begins, under TShapeStart::BreaksRun, or a count point stands, under
              // TPointsInPart::EndsRun: the run just stops
    Cut,      // by a comment line, under TCommentInPart::CutsPart; the part is left out
    ListEnd,  // with the last line, still open
};

struct TFigure
{
    TFigureKind Kind = TFigureKind::Path;
    int First = 0;  // its first line
    int Last = -1;  // its last line; comment lines inside a path that they do not cut lie within First..Last
    bool Negative = false; // begun by a negative move, circle, rectangle or count point
    TPathEnd End = TPathEnd::ListEnd; // paths only
};

// The readers do not agree on four things, and their results have always differed there: each one names how it
// reads them, so the disagreement stays visible in one place instead of in seven loops.
//  - A count point inside an open part is a corner of the part for the area and length measurements, but a symbol
//    of its own for painting and printing, with the part going on around it. A click picks out what was drawn as one
//    stroke: a count point (a negative one too) was taken in between, so it ends the run it interrupts, and what
//    follows it is a run of its own.
//  - A circle or rectangle that begins while a part is open ends that part as a new part would (the area measures
//    the part through the shape's first point, painting closes it), but for the lengths it only breaks the run.
//  - A comment line inside an open part leaves the part out of the area, but painting draws the part whole.
//  - A highlight's outline is an annotation item for measuring and painting (the annotation painter draws it), but
//    for a click and the edit outline it is a path like an area's part: its vertices are picked, moved and deleted
//    one by one, and its end line closes it.
enum class TPointsInPart : quint8 { Vertices, Figures, EndsRun };
enum class TShapeStart : quint8 { EndsPart, BreaksRun };
enum class TCommentInPart : quint8 { Passes, CutsPart };
enum class THighlightLines : quint8 { Annotation, Path };

struct TFigureRules
{
    TPointsInPart Points = TPointsInPart::Figures;
    TShapeStart Shapes = TShapeStart::EndsPart;
    TCommentInPart Comments = TCommentInPart::Passes;
    THighlightLines Highlights = THighlightLines::Annotation;

    static constexpr TFigureRules Painting() { return {}; }
    static constexpr TFigureRules Area()
    {
        return {TPointsInPart::Vertices, TShapeStart::EndsPart, TCommentInPart::CutsPart};
    }
    static constexpr TFigureRules Lengths()
    {
        return {TPointsInPart::Vertices, TShapeStart::BreaksRun, TCommentInPart::Passes};
    }
    // Hit testing and the edit outline.
    static constexpr TFigureRules Selection()
    {
        return {TPointsInPart::EndsRun, TShapeStart::EndsPart, TCommentInPart::CutsPart, THighlightLines::Path};
    }
};

// Comment, highlight, font and arrow lines: annotation items, not geometry of the cell.
constexpr bool IsAnnotationAction(TDrawAction a)
{
    return (a >= daAnnotateStart && a <= daHighlightEnd) || (a >= daAnnotateFont && a <= daCircleRad);
}

// A move, negative move, circle or rectangle: the first line of a part or a shape.
constexpr bool IsPartStart(TDrawAction a)
{
    return a == daMove || a == daNegMove || a == daCircle1 || a == daRect1 || a == daNegCircle1 || a == daNegRect1;
}

// Walks the parsed lines of a point list and hands out its figures in the order they end (a count point or an
// annotation item met inside an open part comes before that part). Every line belongs to exactly one figure; a path's
// First..Last may enclose the lines of such items, which the path's readers pass over.
class TFigureReader
{
public:
    explicit TFigureReader(const TPointLines &Lines, TFigureRules Rules = {});
    // The next figure; false after the last one.
    bool Next(TFigure &Figure);

private:
    void readLine(int i);
    // Under THighlightLines::Path: reads a highlight line as a path's and answers true.
    bool readHighlightLine(int i, TDrawAction a);
    void put(const TFigure &F);
    void endPath(TPathEnd End);
    void endAnnotation();
    void endCurve();

    const TPointLines &fLines;
    TFigureRules fRules;
    int fNext = 0;
    bool fHavePath = false, fHaveAnnotation = false, fHaveCurve = false;
    TFigure fPath, fAnnotation, fCurve;
    // A line ends at most an annotation run, a curve and a part and completes one figure of its own.
    std::array<TFigure, 4> fReady{};
    int fReadyBegin = 0, fReadyEnd = 0;
};

// The figure that holds line Line (the count point or annotation item itself where one stands inside a path); a
// figure with Last < First when Line is not a line of Lines.
TFigure FigureAt(const TPointLines &Lines, int Line, TFigureRules Rules);

// Calls Visit(const TFigure &) for every figure of Lines.
template <typename F> void ForEachFigure(const TPointLines &Lines, TFigureRules Rules, F &&Visit)
{
    TFigureReader reader(Lines, Rules);
    TFigure figure;
    while (reader.Next(figure))
        Visit(figure);
}
