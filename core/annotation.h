#pragma once
// Markup drawn over a drawing or inside a takeoff cell: comments (boxed text at an anchor), arrows (polylines with a
// head, optionally starting at a comment's box) and highlights (filled polygons, circles and rectangles). The
// annotation keeps them in three lists, converts them to and from annotation lines (the same line codes as point
// lines), paints them through the owner's drawing-to-canvas mapping and finds the item under the pointer.

#include "core/text_fields.h"
#include "core/vocabulary.h"
#include "platform/common/exception.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPainter;

// An item index outside its list.
TVXL_DECLARE_EXCEPTION(EArgumentOutOfRangeException);

// Pen styles as stored in annotation lines (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot). Any other stored
// value is kept as it is and painted solid.
enum TPenStyle : int { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

// What is selected.
enum TAnnotationSelection : quint8 { ats_None, ats_Comment, ats_Arrow, ats_Highlight };

// The kinds of markup the drawing manager offers; the highlight kinds draw with daHighlightStart, daCircleCtr,
// daCircle1 and daRect1.
enum TAnnotationType : quint8 {
    at_None,
    at_Comment,
    at_Arrow,
    at_HighlightPoly,
    at_HighlightCtrRad,
    at_HighlightCirc3Pt,
    at_HighlightRect,
};

using TRealPointVector = std::vector<TNXWRealPoint>;

struct TCommentInfo
{
    TDrawAction Action = daAnnotateStart;
    double X = 0, Y = 0; // the anchor, drawing units
    TPenStyle Style = psSolid;
    int Width = 2; // box line width
    QFont Font = NewCommentFont();
    TFontExtras FontExtras = NewCommentFontExtras(); // FontExtras.Color is the comment's colour
    QRect Box;       // the screen box of the last painting; left(), top(), right(), bottom() are its edges
    QStringList Comment;

    TColor Color() const { return FontExtras.Color; }
    // A new comment's font: Tahoma 8 in black.
    static QFont NewCommentFont();
    static TFontExtras NewCommentFontExtras();
};

struct TArrowInfo
{
    TDrawAction Action = daArrowStart;
    TRealPointVector PointList; // drawing units; the first point is the tail, the last the head
    TColor Color = 255;
    TPenStyle Style = psSolid;
    int Width = 2;
    int Associated = -1;        // the comment the arrow starts at, -1 for none
    int AssociatedPosition = 0; // attachment point 0 to 7 on that comment's box
};

struct THighlightInfo
{
    // daCircle1 (circle through three points), daRect1 (rectangle from three corners), daHighlightStart (polygon)
    // or daCircleCtr (circle by centre and a point on it).
    TDrawAction Action = daHighlightStart;
    TRealPointVector PointList;
    TColor Color = 255;
    TPenStyle Style = psSolid;
    int Width = 2;
    int FillStyle = 255;
};

// Converts a drawing point to a canvas point.
using TOffsetScalePointEvent = std::function<void(double X, double Y, QPoint &thePoint, void *Sender)>;
using TNotifyEvent = std::function<void(void *Sender)>;

// Attachment point Position (0 to 7, counter-clockwise from the top-left corner) on a comment box; any other
// position gives (0, 0).
QPoint CommentAttachmentPoint(const QRect &Box, int Position);

// A comment font's size in points, whatever unit the font was given in.
double CommentFontSize(const QFont &Font);

// The rectangle a text takes when drawn at (0, 0) in the face and style of Font with an em size of PixelSize pixels;
// the lines are drawn one under the other.
QRectF MeasureCommentText(const QFont &Font, int PixelSize, const QStringList &Lines);

class TAnnotation
{
public:
    TAnnotation();
    ~TAnnotation();
    TAnnotation(const TAnnotation &) = delete;
    TAnnotation &operator=(const TAnnotation &) = delete;

    // --- items
    int Count() const;
    int CommentCount() const { return static_cast<int>(fComments.size()); }
    int ArrowCount() const { return static_cast<int>(fArrows.size()); }
    int HighlightCount() const { return static_cast<int>(fHighlights.size()); }
    void AddComment(const TCommentInfo &Info);
    void AddArrow(const TArrowInfo &Info);
    void AddHighlight(const THighlightInfo &Info);
    // An index outside the list raises EArgumentOutOfRangeException and changes nothing.
    TCommentInfo getCommentInfo(int i) const;
    TArrowInfo getArrowInfo(int i) const;
    THighlightInfo getHighlightInfo(int i) const;
    void setCommentInfo(int i, const TCommentInfo &Info);
    void setArrowInfo(int i, const TArrowInfo &Info);
    void setHighlightInfo(int i, const THighlightInfo &Info);
    void Clear();

    // --- text form
    // All markup as annotation lines, each ending in CR LF: comments, then arrows, then highlights. An item that
    // cannot be written (a circle or rectangle short of points) is left out so that the rest can still be stored.
    QString Text() const { return GetText(); }
    void SetText(const QString &Value);
    QString GetText() const;
    // Per comment one line: its colour in decimal, "," and its first text line (nothing after the comma for a
    // comment without text, so that line k still belongs to comment k).
    QString CommentLines() const;

    // --- selection
    TAnnotationSelection Selected() const { return fSelected; }
    int SelectedIndex() const { return fSelectedIndex; }
    int SelectedPoint() const { return fSelectedPoint; }
    void ClearSelection();
    // Removes the selected item; a comment takes the arrows attached to it along and the arrows of later comments
    // are re-linked to the comments' new positions.
    void DeleteSelected();
    // Selects the first arrow with a point, else the first comment whose anchor, else the first highlight with a
    // point within SelectionRadius (drawing units) of ptTest1, or nothing. ptTest2 is not used.
    void TestSelection(const TNXWRealPoint &ptTest1, const TNXWRealPoint &ptTest2 = TNXWRealPoint());

    TColor SelectionColor = 0;
    double SelectionRadius = 0;

    // --- painting
    // Paints every comment, then every arrow, then every highlight on Canvas; nothing while Canvas or
    // OffsetScalePointEvent is unset. Comment boxes are remembered for the arrows attached to them.
    void Draw();
    // The start of an arrow attached to comment Comment at ArrowStartPoint, on the box of its last painting.
    QPoint getArrowStart(int Comment, int ArrowStartPoint) const;
    // The rectangle the comment's text takes at its anchor's canvas point, neither widened nor zoomed.
    QRect CommentBox(const TCommentInfo &Comment) const;

    QPainter *Canvas = nullptr;
    bool CADCanvas = false;
    // The markup of a takeoff cell: comments and highlights are painted in LineColor.
    bool CellAnnotation = false;
    TColor LineColor = 0;
    TPenStyle LineStyle = psSolid;
    int LineWidth = 0;
    QFont AnnotationFont;
    double Zoom = 1.0;
    // View or print scale in percent and the target's resolution: they size the arrow heads.
    double Scale = 0;
    int DpiX = 0;
    TNXWRealPoint Origin;

    TOffsetScalePointEvent OffsetScalePointEvent;
    TNotifyEvent OnSelectionChange;

private:
    void setSelection(TAnnotationSelection Kind, int Index, int Point);
    void selectionChanged();
    QPoint canvasPoint(const TNXWRealPoint &P);
    QPoint canvasPoint(double X, double Y);
    void drawComment(int i);
    void drawArrow(int i);
    void drawHighlight(int i);

    std::vector<TCommentInfo> fComments;
    std::vector<TArrowInfo> fArrows;
    std::vector<THighlightInfo> fHighlights;
    TAnnotationSelection fSelected = ats_None;
    int fSelectedIndex = -1;
    int fSelectedPoint = -1;
};
