/*
 * Groups the parsed point lines into figures by reading them one at a time while holding at most
 * one open path, one open annotation run and one open curve. The figures a line completes are
 * queued in fReady, and Next drains that queue before it reads another line. At the end of the
 * list the open figures are flushed in a fixed order: annotation first, then curve, then path.
 * TFigureRules decides the contested cases, which are count points, shapes begun inside a part,
 * comment lines and highlight lines. FigureAt replays the whole reader and keeps the first figure
 * whose span holds the line.
 */
#include "core/point_figures.h"

TFigureReader::TFigureReader(const TPointLines &Lines, TFigureRules Rules)
    : fLines(Lines)
    , fRules(Rules)
{
}

bool TFigureReader::Next(TFigure &Figure)
{
    const int count = static_cast<int>(fLines.size());
    while (fReadyBegin == fReadyEnd) {
        // The queue is empty here, so both indexes go back to 0 and the next line's figures fill
        // fReady from its start.
        fReadyBegin = fReadyEnd = 0;
        if (fNext < count) {
            readLine(fNext++);
        } else if (fNext == count) {
            ++fNext;
            endAnnotation();
            endCurve();
            endPath(TPathEnd::ListEnd);
        } else {
            return false;
        }
    }
    Figure = fReady[static_cast<std::size_t>(fReadyBegin++)];
    return true;
}

void TFigureReader::put(const TFigure &F)
{
    fReady[static_cast<std::size_t>(fReadyEnd++)] = F;
}

void TFigureReader::endPath(TPathEnd End)
{
    // Without an open path there is nothing to end, so callers may end the path without checking
    // first.
    if (!fHavePath)
        return;
    fPath.End = End;
    put(fPath);
    fHavePath = false;
}

void TFigureReader::endAnnotation()
{
    if (fHaveAnnotation)
        put(fAnnotation);
    fHaveAnnotation = false;
}

void TFigureReader::endCurve()
{
    if (fHaveCurve)
        put(fCurve);
    fHaveCurve = false;
}

TFigure FigureAt(const TPointLines &Lines, int Line, TFigureRules Rules)
{
    // Last -1 below First 0 marks the empty answer for a line outside Lines.
    TFigure found{TFigureKind::Path, 0, -1, false, TPathEnd::ListEnd};
    if (Line < 0 || Line >= static_cast<int>(Lines.size()))
        return found;
    // Figures come in the order they end, so an item inside a path comes before the path and the first figure that
    // holds the line is the innermost.
    TFigureReader reader(Lines, Rules);
    TFigure f;
    while (reader.Next(f))
        if (f.First <= Line && Line <= f.Last)
            return f;
    return found;
}

bool TFigureReader::readHighlightLine(int i, TDrawAction a)
{
    if (fRules.Highlights != THighlightLines::Path || a < daHighlightStart || a > daHighlightEnd)
        return false;
    endAnnotation();
    endCurve();
    // A highlight line with no open path starts a path of its own, for example after a comment has
    // cut the previous one. A start line also ends any open path as NextPart.
    if (a == daHighlightStart || !fHavePath) {
        endPath(TPathEnd::NextPart);
        fPath = TFigure{TFigureKind::Path, i, i, false, TPathEnd::ListEnd};
        fHavePath = true;
    }
    fPath.Last = i;
    if (a == daHighlightEnd)
        endPath(TPathEnd::Closed);
    return true;
}

void TFigureReader::readLine(int i)
{
    const TDrawAction a = fLines[static_cast<std::size_t>(i)].Action;
    if (readHighlightLine(i, a))
        return;
    if (IsAnnotationAction(a)) {
        // The part ends on the line before the comment, so the comment falls in no path. Under
        // Passes, the comment instead becomes an item inside the path's span.
        if (fHavePath && fRules.Comments == TCommentInPart::CutsPart) {
            fPath.Last = i - 1;
            endPath(TPathEnd::Cut);
        }
        // Consecutive annotation lines extend one item; the first non-annotation line ends it
        // below.
        if (!fHaveAnnotation)
            fAnnotation = TFigure{TFigureKind::Annotation, i, i, false, TPathEnd::ListEnd};
        fHaveAnnotation = true;
        fAnnotation.Last = i;
        return;
    }
    endAnnotation();
    // Any other line ends a loose curve, so a curve cut short by a move still comes out with the
    // lines it has.
    if (fHaveCurve && (a < daBez1 || a > daBez4))
        endCurve();
    const bool figures = fRules.Points == TPointsInPart::Figures;
    const auto startPath = [this, i](bool negative) {
        fPath = TFigure{TFigureKind::Path, i, i, negative, TPathEnd::ListEnd};
        fHavePath = true;
    };
    const auto extendPath = [this, i, &startPath] {
        if (!fHavePath)
            startPath(false);
        fPath.Last = i;
    };
    switch (a) {
    case daMove:
    case daNegMove:
        endPath(TPathEnd::NextPart);
        startPath(a == daNegMove);
        break;
    case daCircle1:
    case daRect1:
    case daNegCircle1:
    case daNegRect1:
        // Example under Painting: a move at 0, a line at 1 and a circle start at 2 give the path
        // 0..1 ending NextPart. They also open a path at 2, which the circle's end line turns into
        // the circle.
        endPath(fRules.Shapes == TShapeStart::EndsPart ? TPathEnd::NextPart : TPathEnd::Broken);
        startPath(a == daNegCircle1 || a == daNegRect1);
        break;
    case daClose:
        extendPath();
        endPath(TPathEnd::Closed);
        break;
    case daCircle3:
    case daRect3:
        // The shape takes whatever is open: its start and middle normally, the lines of a broken one otherwise.
        extendPath();
        // The path's End keeps the ListEnd it was started with; End is read for paths only.
        fPath.Kind = a == daCircle3 ? TFigureKind::Circle : TFigureKind::Rectangle;
        put(fPath);
        fHavePath = false;
        break;
    case daPoint:
    case daNegPoint:
        if (fRules.Points == TPointsInPart::Vertices) {
            extendPath();
            break;
        }
        // Under Figures, the open path goes on around the count point, whose figure is queued
        // before the path ends.
        if (fRules.Points == TPointsInPart::EndsRun)
            endPath(TPathEnd::Broken);
        put(TFigure{TFigureKind::Count, i, i, a == daNegPoint, TPathEnd::ListEnd});
        break;
    case daBez1:
    case daBez2:
    case daBez3:
    case daBez4:
        // A curve drawn inside an open part goes with the part (it is painted in the part's colours); on its own it is
        // a figure.
        if (!figures || fHavePath) {
            extendPath();
            break;
        }
        // A new first point ends an unfinished curve and a fourth point completes one, so a whole
        // curve spans its Bez1 to Bez4 lines.
        if (a == daBez1)
            endCurve();
        if (!fHaveCurve)
            fCurve = TFigure{TFigureKind::Curve, i, i, false, TPathEnd::ListEnd};
        fHaveCurve = true;
        fCurve.Last = i;
        if (a == daBez4)
            endCurve();
        break;
    default:
        extendPath();
        break;
    }
}
