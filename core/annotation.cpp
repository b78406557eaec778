// The annotation's items, selection and text form. Painting and hit testing are in annotation_paint.cpp.

#include "core/annotation.h"

#include "core/string_list.h"
#include "platform/common/numbers.h"

#include <optional>

namespace {

const QLatin1String CRLF("\r\n");
const QLatin1Char Comma(',');

// The check is done on the signed index before the cast to size_t, so a negative index raises
// instead of wrapping to a huge position.
template <typename List> void checkItemIndex(const List &Items, int i)
{
    if (i < 0 || i >= static_cast<int>(Items.size()))
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
}

// Coordinates are written through this double overload; codes, widths, styles and colours go
// through the int overload.
QString num(double Value)
{
    return FloatToStr(Value);
}

QString num(int Value)
{
    return QString::number(Value);
}

// The codes that open an item. readBlock stops at any of them, so an item whose end line is
// missing cannot take in the next item.
bool isBlockStart(int Code)
{
    switch (Code) {
    case daAnnotateStart:
    case daArrowStart:
    case daCircle1:
    case daRect1:
    case daHighlightStart:
    case daCircleCtr:
        return true;
    default:
        return false;
    }
}

// One annotation line taken apart: its code, and the fields after it read from the left.
struct TLineReader
{
    explicit TLineReader(const QString &Line)
        : rest(Line)
    {
        // Takes the code off the front; rest keeps every later field for the readers below.
        codeText = SplitComma(rest);
    }
    // Empty when the code is missing or not an integer, which readBlock treats as a spoiled item.
    std::optional<int> code() const { return TryStrToInt(codeText); }
    // A missing or malformed field reads as 0.
    double real() { return StrToFloatDef(SplitComma(rest), 0); }
    int integer(int Default) { return StrToIntDef(SplitComma(rest), Default); }
    TNXWRealPoint point()
    {
        TNXWRealPoint p;
        p.X = real();
        p.Y = real();
        return p;
    }
    // What follows the two placeholder fields of a font or text line, commas included.
    QString tail()
    {
        // Drops the two placeholder fields and returns the rest unsplit, so commas inside a
        // comment's text or a font string survive: "N,0,0,red, green" gives "red, green".
        SplitComma(rest);
        SplitComma(rest);
        return rest;
    }

    QString rest;
    QString codeText;
};

// Reads one block from its start line. Returns the index of the line after the last one consumed; Keep tells
// whether the item is sound. A line without an integer code spoils the item; the start of another block ends this
// one, so a block that lost its end line does not swallow the items after it.
template <typename Item, typename OnLine>
int readBlock(const QStringList &Lines, int Start, Item &Info, bool &Keep, OnLine onLine)
{
    Keep = true;
    int k = Start + 1;
    while (k < Lines.size()) {
        TLineReader line(Lines.at(k));
        const std::optional<int> code = line.code();
        if (!code) {
            Keep = false;
            // The bad line is consumed together with the spoiled item, and reading resumes after
            // it.
            return k + 1;
        }
        if (isBlockStart(*code))
            return k;
        // The index moves past the line before onLine runs, so returning k after an end code also
        // consumes the end line.
        ++k;
        if (onLine(*code, line, Info))
            return k;
    }
    // Running out of lines keeps the item, because Keep is still true.
    return k;
}

void appendCommentText(QString &Out, const TCommentInfo &C)
{
    Out += num(int(daAnnotateStart)) + Comma + num(C.X) + Comma + num(C.Y) + Comma + num(C.Width) + Comma +
           num(int(C.Style)) + CRLF;
    Out += num(int(daAnnotateFont)) + QLatin1String(",0,0,") + FontToString(C.Font, C.FontExtras) + CRLF;
    for (const QString &text : C.Comment) {
        // A line break inside a text line would end the line early on reading: it becomes a line of its own.
        TStringList parts;
        parts.SetText(text);
        // An empty entry writes exactly one empty text line, so it comes back as an empty comment
        // line.
        const QStringList pieces = text.isEmpty() ? QStringList{QString()} : parts.Lines();
        for (const QString &piece : pieces)
            Out += num(int(daAnnotateLine)) + QLatin1String(",0,0,") + piece + CRLF;
    }
    Out += num(int(daAnnotateEnd)) + CRLF;
}

void appendArrowText(QString &Out, const TArrowInfo &A)
{
    // An arrow with no points writes nothing at all and so is lost on a round trip.
    if (A.PointList.empty())
        return;
    const TNXWRealPoint &p0 = A.PointList.front();
    Out += num(int(daArrowStart)) + Comma + num(p0.X) + Comma + num(p0.Y) + Comma + num(A.Width) + Comma +
           num(int(A.Style)) + Comma + num(A.Color) + Comma + num(A.Associated) + Comma + num(A.AssociatedPosition) +
           CRLF;
    for (size_t k = 1; k < A.PointList.size(); ++k)
        Out += num(int(daArrowPoint)) + Comma + num(A.PointList[k].X) + Comma + num(A.PointList[k].Y) + Comma + CRLF;
    Out += num(int(daArrowEnd)) + CRLF;
}

QString pointLine(TDrawAction Code, const TNXWRealPoint &P)
{
    return num(int(Code)) + Comma + num(P.X) + Comma + num(P.Y);
}

void appendHighlightText(QString &Out, const THighlightInfo &H)
{
    const size_t n = H.PointList.size();
    // The smallest point count each shape can be written with. A circle or rectangle with only 2
    // points is left out of the text completely.
    size_t needed = 1;
    switch (H.Action) {
    case daCircle1:
    case daRect1:
        needed = 3;
        break;
    case daCircleCtr:
        needed = 2;
        break;
    case daHighlightStart:
        needed = 1;
        break;
    default:
        return; // no reader would take it back as a highlight
    }
    if (n < needed)
        return;
    const TNXWRealPoint &p0 = H.PointList.front();
    Out += num(int(H.Action)) + Comma + num(p0.X) + Comma + num(p0.Y) + Comma + num(H.Width) + Comma +
           num(int(H.Style)) + Comma + num(H.Color) + Comma + num(H.FillStyle) + CRLF;
    switch (H.Action) {
    case daCircle1:
        Out += pointLine(daCircle2, H.PointList[1]) + CRLF + pointLine(daCircle3, H.PointList[2]) + CRLF;
        break;
    case daRect1:
        Out += pointLine(daRect2, H.PointList[1]) + CRLF + pointLine(daRect3, H.PointList[2]) + CRLF;
        break;
    case daCircleCtr:
        Out += pointLine(daCircleRad, H.PointList[1]) + CRLF;
        break;
    default:
        // A freehand highlight writes its middle points as line codes and its last point as the
        // end. With 1 point the loop does not run and that point is written twice, once on the
        // start line and again as the end, so reading it back gives 2 points.
        for (size_t k = 1; k + 1 < n; ++k)
            Out += pointLine(daHighlightLine, H.PointList[k]) + Comma + CRLF;
        Out += pointLine(daHighlightEnd, H.PointList[n - 1]) + CRLF;
        break;
    }
}

} // namespace

QFont TCommentInfo::NewCommentFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    return font;
}

TFontExtras TCommentInfo::NewCommentFontExtras()
{
    TFontExtras extras;
    // Colour 0 is the starting comment colour.
    extras.Color = 0;
    return extras;
}

TAnnotation::TAnnotation()
    : AnnotationFont(TCommentInfo::NewCommentFont())
{
}

TAnnotation::~TAnnotation() = default;

int TAnnotation::Count() const
{
    return ArrowCount() + CommentCount() + HighlightCount();
}

void TAnnotation::AddComment(const TCommentInfo &Info)
{
    // Each add clears the selection and always notifies, even when nothing was selected.
    fComments.push_back(Info);
    ClearSelection();
    selectionChanged();
}

void TAnnotation::AddArrow(const TArrowInfo &Info)
{
    fArrows.push_back(Info);
    ClearSelection();
    selectionChanged();
}

void TAnnotation::AddHighlight(const THighlightInfo &Info)
{
    fHighlights.push_back(Info);
    ClearSelection();
    selectionChanged();
}

TCommentInfo TAnnotation::getCommentInfo(int i) const
{
    // The getters return copies; a change to the returned item needs the matching setter.
    checkItemIndex(fComments, i);
    return fComments[static_cast<size_t>(i)];
}

TArrowInfo TAnnotation::getArrowInfo(int i) const
{
    checkItemIndex(fArrows, i);
    return fArrows[static_cast<size_t>(i)];
}

THighlightInfo TAnnotation::getHighlightInfo(int i) const
{
    checkItemIndex(fHighlights, i);
    return fHighlights[static_cast<size_t>(i)];
}

void TAnnotation::setCommentInfo(int i, const TCommentInfo &Info)
{
    checkItemIndex(fComments, i);
    // The setters neither change the selection nor notify.
    fComments[static_cast<size_t>(i)] = Info;
}

void TAnnotation::setArrowInfo(int i, const TArrowInfo &Info)
{
    checkItemIndex(fArrows, i);
    fArrows[static_cast<size_t>(i)] = Info;
}

void TAnnotation::setHighlightInfo(int i, const THighlightInfo &Info)
{
    checkItemIndex(fHighlights, i);
    fHighlights[static_cast<size_t>(i)] = Info;
}

void TAnnotation::Clear()
{
    fHighlights.clear();
    fArrows.clear();
    fComments.clear();
}

// --- text form ------------------------------------------------------------------------------------------------------

QString TAnnotation::GetText() const
{
    QString out;
    // Items are written as all comments, then all arrows, then all highlights, each kind in list
    // order. That keeps each arrow's Associated comment index valid after SetText reads the text
    // back.
    for (const TCommentInfo &c : fComments)
        appendCommentText(out, c);
    for (const TArrowInfo &a : fArrows)
        appendArrowText(out, a);
    for (const THighlightInfo &h : fHighlights)
        appendHighlightText(out, h);
    return out;
}

void TAnnotation::SetText(const QString &Value)
{
    // Replaces every item. The selection is not touched and no notification is sent.
    Clear();
    TStringList split;
    split.SetText(Value);
    const QStringList lines = split.Lines();

    int k = 0;
    while (k < lines.size()) {
        TLineReader line(lines.at(k));
        // A code that is not an integer reads as 0 here, and like any code that does not open a
        // block the line is skipped by the last branch.
        const int code = StrToIntDef(line.codeText, 0);
        bool keep = true;
        if (code == daAnnotateStart) {
            TCommentInfo c;
            c.X = line.real();
            c.Y = line.real();
            // Missing fields take these defaults: width 2, style 0, and for arrows and highlights
            // colour 255 and an Associated of -1.
            c.Width = line.integer(2);
            c.Style = static_cast<TPenStyle>(line.integer(0));
            // Inside a comment block only font and text lines are used; any other code is passed
            // over until the end code.
            k = readBlock(lines, k, c, keep, [](int Code, TLineReader &L, TCommentInfo &Info) {
                if (Code == daAnnotateFont)
                    StringToFont(Info.Font, L.tail(), &Info.FontExtras);
                else if (Code == daAnnotateLine)
                    Info.Comment.append(L.tail());
                return Code == daAnnotateEnd;
            });
            if (keep)
                fComments.push_back(std::move(c));
        } else if (code == daArrowStart) {
            TArrowInfo a;
            a.PointList.push_back(line.point());
            a.Width = line.integer(2);
            a.Style = static_cast<TPenStyle>(line.integer(0));
            a.Color = line.integer(255);
            a.Associated = line.integer(-1);
            a.AssociatedPosition = line.integer(0);
            k = readBlock(lines, k, a, keep, [](int Code, TLineReader &L, TArrowInfo &Info) {
                if (Code == daArrowPoint)
                    Info.PointList.push_back(L.point());
                return Code == daArrowEnd;
            });
            if (keep)
                fArrows.push_back(std::move(a));
        } else if (code == daCircle1 || code == daRect1 || code == daHighlightStart || code == daCircleCtr) {
            THighlightInfo h;
            h.Action = static_cast<TDrawAction>(code);
            h.PointList.push_back(line.point());
            h.Width = line.integer(2);
            h.Style = static_cast<TPenStyle>(line.integer(0));
            h.Color = line.integer(255);
            h.FillStyle = line.integer(255);
            k = readBlock(lines, k, h, keep, [](int Code, TLineReader &L, THighlightInfo &Info) {
                switch (Code) {
                case daCircle2:
                case daCircle3:
                case daRect2:
                case daRect3:
                case daHighlightLine:
                case daHighlightEnd:
                case daCircleRad:
                    Info.PointList.push_back(L.point());
                    break;
                default:
                    break;
                }
                // A circle block ends at its third point even if the second is missing. Such an
                // item has 2 points, and GetText will then leave it out because it needs 3.
                return Code == daCircle3 || Code == daRect3 || Code == daHighlightEnd || Code == daCircleRad;
            });
            if (keep)
                fHighlights.push_back(std::move(h));
        } else {
            ++k;
        }
    }
}

QString TAnnotation::CommentLines() const
{
    QString out;
    for (const TCommentInfo &c : fComments)
        out += num(c.Color()) + Comma + c.Comment.value(0) + CRLF;
    return out;
}

// --- selection ------------------------------------------------------------------------------------------------------

void TAnnotation::ClearSelection()
{
    // Sends no notification of its own; the callers that need one call selectionChanged.
    fSelected = ats_None;
    fSelectedIndex = -1;
    fSelectedPoint = -1;
}

void TAnnotation::selectionChanged()
{
    if (OnSelectionChange)
        OnSelectionChange(this);
}

void TAnnotation::setSelection(TAnnotationSelection Kind, int Index, int Point)
{
    // Another point of the item already selected: the item stays, but a point edit must act on the new point.
    if (Kind == fSelected && Index == fSelectedIndex) {
        // Only the point changes, so no notification is sent.
        fSelectedPoint = Point;
        return;
    }
    fSelected = Kind;
    fSelectedIndex = Index;
    fSelectedPoint = Point;
    selectionChanged();
}

void TAnnotation::DeleteSelected()
{
    const int i = fSelectedIndex;
    switch (fSelected) {
    case ats_Comment: {
        // An index out of range deletes nothing and keeps the selection.
        if (i < 0 || i >= CommentCount())
            return;
        // Arrows tied to the deleted comment go first, then higher indices shift down. Deleting
        // comment 1 of 3 removes arrows tied to 1, ties an arrow on 2 to 1, and leaves arrows on 0
        // or -1 alone.
        std::erase_if(fArrows, [i](const TArrowInfo &a) { return a.Associated == i; });
        fComments.erase(fComments.begin() + i);
        for (TArrowInfo &a : fArrows)
            if (a.Associated > i)
                --a.Associated;
        break;
    }
    case ats_Arrow:
        if (i < 0 || i >= ArrowCount())
            return;
        fArrows.erase(fArrows.begin() + i);
        break;
    case ats_Highlight:
        if (i < 0 || i >= HighlightCount())
            return;
        fHighlights.erase(fHighlights.begin() + i);
        break;
    case ats_None:
        return;
    }
    // A deletion always happened from a real selection, so setting none differs from it and sends
    // a notification.
    setSelection(ats_None, -1, -1);
}
