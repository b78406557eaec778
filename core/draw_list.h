#pragma once
// The takeoff engine: works on the current cell of the drawing list it is given (it owns no takeoff data), adds,
// edits and deletes the cell's points, measures them, paints and hit-tests them through virtual primitives, and
// reads and writes the stored takeoff text. The owners (takeoff window, print preview, drawing manager) use it through
// descendants that supply the screen mapping, printing and the whole-project model.
//
// Painting goes to DrawCanvas, a QPainter the owner keeps open on its back buffer; the linked control only gives the
// size of the painted area and is asked to repaint after a change. Nothing here pumps the event loop.

#include "core/annotation.h"
#include "core/cell_paint_list.h"
#include "core/drawing_list.h"
#include "core/drawing_primitives.h"
#include "core/geometry.h"
#include "core/point_list.h"
#include "core/vocabulary.h"
#include "platform/common/exception.h"

#include <algorithm>
#include <QFont>
#include <QLocale>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QPainter;
class QWidget;

// Raised by the length and area measurements when the drawing has no resolution.
TVXL_DECLARE_EXCEPTION(eNXWCalcEngineException);

// Text of the custom count symbol of a style.
using TOnGetPointText = std::function<void(int StyleIndex, QString &sPointText, void *Sender)>;

class TNXWCustomDrawList
{
public:
    TNXWCustomDrawList();
    virtual ~TNXWCustomDrawList();
    TNXWCustomDrawList(const TNXWCustomDrawList &) = delete;
    TNXWCustomDrawList &operator=(const TNXWCustomDrawList &) = delete;

    // --- the model worked on ------------------------------------------------------------------------------------

    // Not owned; nullptr leaves most operations without effect.
    TNXWCustomDrawingList *DrawingList() const { return fDrawingList; }
    void SetDrawingList(TNXWCustomDrawingList *Value);
    // The current cell's point list; nullptr without drawing list or current cell.
    TNXWPointList *CurrentList() const;
    // The current drawing's cell list when it has a current cell, else nullptr.
    TNXWCustomCellList *CurrentCellList() const;

    QString SRC() const { return fSRC; }
    void SetSRC(const QString &Value);
    QString SheetDescription() const { return fSheetDescription; }
    void SetSheetDescription(const QString &Value);

    QString Job, Location, Measurement, AppProgram;
    // Stored-text version read last (level 0 or 1); above 0 ChangeSRC carries scale and factor.
    int Version = 0;
    int CreationVersion = 0;

    TTabletAction TabletAction() const;
    void SetTabletAction(TTabletAction Value);

    // --- scale, units and style (the drawing list's values where set, else the draw list's own copies) ----------

    virtual int Units() const;
    virtual void SetUnits(int Value);
    virtual QString Scale() const;
    virtual void SetScale(const QString &Value);
    QString YScale() const;
    void SetYScale(const QString &Value);
    virtual double Factor() const;
    virtual void SetFactor(double Value);
    double FactorY() const;
    void SetFactorY(double Value);
    bool DualScale() const;
    void SetDualScale(bool Value);
    // Skew of the measuring axes in radians; writing also turns the axes.
    double ScaleSkew() const;
    void SetScaleSkew(double Value);
    virtual int Rounding() const;
    virtual void SetRounding(int Value);
    // The current cell's round-up flag (false without a cell).
    virtual bool RoundUp() const;
    virtual void SetRoundUp(bool Value);
    virtual TColor LineColor() const;
    virtual void SetLineColor(TColor Value);
    virtual TKVPointStyle PointStyle() const;
    virtual void SetPointStyle(TKVPointStyle Value);
    virtual quint8 LineStyle() const;
    virtual void SetLineStyle(quint8 Value);
    virtual int LineWidth() const;
    virtual void SetLineWidth(int Value);
    virtual int FillStyle() const;
    virtual void SetFillStyle(int Value);

    // Drawing dots per axis unit; the axes say whether that unit is the inch (1) or the centimetre (2).
    double XRes = 0;
    double YRes = 0;
    TAXIS *XAxis() { return &fXAxis; }
    TAXIS *YAxis() { return &fYAxis; }

    // Real-world units per paper unit.
    double AdjFactor() const { return fAdjFactor; }
    void SetAdjFactor(double Value);
    double AdjFactorY() const { return fAdjFactorY; }
    // Ignored unless DualScale.
    void SetAdjFactorY(double Value);

    // Decimals of result texts, and their separator: 0 the user's locale, 1 ".", 2 ",".
    int NumDecimals = 2;
    int DecimalSeparator() const { return fDecimalSeparator; }
    void SetDecimalSeparator(int Value);
    // A result value as the result texts show it: fixed, NumDecimals decimals, no thousands separators.
    QString FormatResult(double Value) const;

    // --- results ------------------------------------------------------------------------------------------------

    double digArea = 0;
    QString digAreaString;
    double digLength = 0;
    QString digLengthString;
    // The live number of non-comment lines of the current list; values written are kept but not read back.
    double digCount() const;
    QString digCountString() const;
    void SetdigCount(double Value) { fdigCount = Value; }
    void SetdigCountString(const QString &Value) { fdigCountString = Value; }
    double digSubTotal = 0;
    QString digSubTotalString;
    QString digSegmentString;
    TNXWRealPoint digAveCoord;
    bool ComplexAreaDetected = false;

    // --- points -------------------------------------------------------------------------------------------------

    TDrawAction LastDrawAction = daNone;
    bool Negative = false;
    // Last point of the current list, (0, 0) when empty.
    virtual TNXWRealPoint LastPoint() const;
    int PointCount() const;
    TNXWRealPoint StartPoint;

    int SelectedPoint = -1;
    int SelectedPolyStart = -1;
    int SelectedPolyEnd = -1;
    bool PointSelected() const { return SelectedPoint != -1; }
    TDrawAction SelectedPointType() const;
    TNXWRealPoint SelectedPointXY() const;

    bool ShowPoints() const { return fShowPoints; }
    void SetShowPoints(bool Value);
    TTabletAction ShowPointAction = taNone;
    bool EditObject() const { return fEditObject; }
    void SetEditObject(bool Value);
    // The owner's variable that holds the figure being edited (it may hold nullptr).
    TNXWEditPointList **EditPointList = nullptr;
    bool CopyObject() const { return fCopyObject; }
    void SetCopyObject(bool Value);
    const TCopyCursor &CopyCursor() const { return fCopyCursor; }
    TColor SelectionColor = 0xFFFF00;
    bool NumberPoints = false;

    QWidget *LinkedControl() const { return fLinkedControl; }
    void SetLinkedControl(QWidget *Value);
    QPainter *DrawCanvas() const { return fDrawCanvas; }
    virtual void SetDrawCanvas(QPainter *Value) { fDrawCanvas = Value; }
    // Set when the extents grew or a repaint is due: the next point redraws everything.
    bool Redraw = false;
    double DrawScale() const { return fDrawScale; }
    void SetDrawScale(double Value) { fDrawScale = Value; }

    // Between the host's ClearCells and CellsLoaded appended cells do not replace cells of the same key.
    bool ListCleared = false;
    // The drawing shown is a CAD drawing, a PDF (set by the owner).
    bool IsCAD = false;
    bool IsPDF = false;

    // Print options read by the printing descendants.
    bool PrintCells = false, PrintBorders = false, PrintLandscape = false, PrintMeasure = false;
    bool PrintStyleLegend = false, PrintStyle_2nd = false, PrintToPDF = false, CompressPDF = false;
    bool PrintMetaFiles = false, PrintTakeoff = true, PrintMarkup = false, PrintDrawing = false;
    int StyleLegendLocation = 0;
    QString ReportTitle1, ReportTitle2, ReportTitle3;
    double PointUnitLength = 0;

    // The cell's markup: its comment, highlight and arrow lines are handed to it as text for painting.
    TAnnotation *Annotation() const { return fAnnotation.get(); }

    // --- events -------------------------------------------------------------------------------------------------

    const TNXWMessageDialogEvent &OnMessageEvent() const { return fOnMessageEvent; }
    // Also given to the drawing list.
    void SetOnMessageEvent(TNXWMessageDialogEvent Value);
    int MessageResult = 0;
    // Where the stored-text reader's "Missing Information" goes, before OnMessageEvent: the owner that shows the
    // program's messages hands its route here. With neither, the application's message box shows it.
    TNXWMessageDialogEvent OnReaderMessage;
    TNotifyEvent OnSetEdit;
    TNotifyEvent OnStatusChange;
    TNotifyEvent OnChangeLastPoint;
    TNotifyEvent OnChangeCell;
    TNotifyEvent OnGetStyle;
    TNotifyEvent OnSubCalculation;
    TOnGetPointText OnGetPointText;

    // --- point entry and editing --------------------------------------------------------------------------------

    // Appends the point to the current cell and draws the new piece (everything when Redraw was set).
    void AddPoint(double X, double Y, TDrawAction theAction);
    void AddCopyPoint(int AIndex, QPoint APoint);
    void InitCopyCursor();
    void FinalizeCopyCursor();

    virtual void DeletePoint(double X, double Y);
    void DeleteSelectedPoint();
    void DeleteLast();
    void DeleteAll();
    void DeleteAnnotation(int a);
    QString GetAnnotateLine(int iLine, bool &bReturn);
    void ChangeSelectedPointXY(const TNXWRealPoint &P);
    int GetAction(int iLine) const;

    // --- cells and life cycle -----------------------------------------------------------------------------------

    virtual void ChangeSRC(const QString &newSRC);
    // Sheet before the last "!" (quotes kept), and the key: the rest without "$".
    static void ParseCellRef(const QString &sCellRef, QString &sSheet, QString &sRowCol);
    // The key of a host reference.
    static QString CellKey(const QString &sCellRef);
    void Clear();
    virtual void Empty();
    virtual void ClearCellLists();

    // --- stored takeoff text ------------------------------------------------------------------------------------

    // Empties the draw list and files the cells of the body text.
    virtual void Load(const QString &Buffer);
    void LoadW(const std::u16string &Buffer);
    // Files the cells of the body text under the cell key of AppendCell; an empty body removes that cell.
    virtual void Append(const QString &Buffer, const QString &AppendCell);
    // Files every cell of the lines (views into the body text); raises eDrawListException on a malformed line.
    virtual void ParseDrawing(std::span<const QStringView> Lines, const QString &CellRef = QString());
    // The body text of the current cell, empty when no drawing is current.
    virtual QString compressDrawing();

    // --- measurement --------------------------------------------------------------------------------------------

    RXYCoord PointRXY(const TNXWRealPoint &P) const;
    RXYCoord MakeRXY(const QString &Line) const;
    RXYCoord LongPointRXY(QPoint P) const;
    void unRXY(double rX, double rY, double &dX, double &dY) const;
    double DualDistance(const RXYCoord &P1, const RXYCoord &P2) const;
    double SegmentLength(int iLine, bool bNegative);
    double LineLength(int iIndex, bool bNegative);
    virtual double RoundLength(double x);
    int CalcArea(bool ShowErrors);
    int CalcContLength();
    int CalcSecLength();
    int CalcCount();

    // --- painting and hit testing -------------------------------------------------------------------------------

    virtual QPoint ScreenPoint(double X, double Y);
    virtual int ScreenX(double X);
    virtual int ScreenY(double Y);
    virtual void ExtendExtentX(int X);
    virtual void ExtendExtentY(int Y);

    virtual void SetPenStyle(QPainter *Canvas, bool Xor, TColor Colour, int Width, int Style);
    virtual void PaintLineTo(int X, int Y, TColor Colour, int Style, int Width, QPainter *Canvas, bool White);
    virtual void PaintPolyline(const std::vector<QPoint> &Points, TColor Colour, int Style, int Width, int Count,
                               QPainter *Canvas, bool White);
    virtual void PaintPolygon(const std::vector<QPoint> &Points, TColor Colour, bool White, bool Fill, int Style,
                              int FillStyle, int Width, int Count, QPainter *Canvas);
    virtual void PaintCircle(QPoint P1, QPoint P2, QPoint P3, TColor Colour, int Style, int Width, QPainter *Canvas,
                             bool Fill, bool White, int FillStyle, int &CX, int &CY, int &R);
    virtual void PaintBezier(TColor Colour, int Style, int Width, QPainter *Canvas, bool White);
    virtual void PaintPointSymbol(int X, int Y, int HalfWidth, int HalfHeight, TColor Colour,
                                  TKVPointStyle PointStyle, int Width, QPainter *Canvas, const QString &Text,
                                  bool Numbered);
    // Solid black pen of width 1 in copy mode, clear brush.
    static void ResetCanvas(QPainter *Canvas);

    // The whole current cell.
    virtual void DrawCell();
    // The figure held by the owner's edit point list, as one polyline with point marks.
    void DrawEditObject();
    // Repaints every takeoff the owner shows.
    virtual void Draw() = 0;
    // What the window shows of a print run while it prepares one: every list the window uses draws the page in its
    // print preview instead, so here it draws nothing; a list of another kind may draw its cells here.
    virtual void Preview() {}
    virtual void ClearCanvas();
    virtual void DrawCursor();
    // Cross-hair at a drawing point; (-1, -1) hides it.
    void SetCursor(double X, double Y);
    void ResetCursor() { fCursor = QPoint(-1, -1); }
    QPoint CursorPosition() const { return fCursor; }

    virtual void TestPoint(double X, double Y);
    virtual void TestEditPoint(double X, double Y);
    // Half-size of a point mark in screen pixels: a sixteenth of an inch, larger when zoomed in beyond 200 %.
    int PointMarkSize() const;
    double SelectRadius() const { return fSelectRadius; }
    void SetSelectRadius(double Value) { fSelectRadius = Value; }

protected:
    // A message through OnMessageEvent: warning, [OK], help context 0, default button mbRetry.
    void SendMessage(const QString &Caption, const QString &Message, TMsgDlgType Type = mtWarning);
    // The reader's missing-drawing message, an error with OK: through OnReaderMessage, else OnMessageEvent, else the
    // application's message box (logged instead where nobody can answer a window).
    virtual void ShowMissingInformation(const QString &Message);
    void fireSetEdit();
    void fireChangeLastPoint();

    // Incremental figures of AddPoint and DrawCell.
    void DrawMoveTo(const TNXWRealPoint &P);
    void DrawCountPoint(const TNXWRealPoint &P, bool Numbered);
    void DrawLineTo(const TNXWRealPoint &P, bool White);
    void DrawMiddlePoint(const TNXWRealPoint &P);
    void DrawArcTo(int iLine, bool White);
    void DrawCircleTo(const TNXWRealPoint &P, bool Fill, bool White);
    virtual void DrawRectangleTo(const TNXWRealPoint &P, bool Fill, bool White);
    virtual void DrawBezierTo(const TNXWRealPoint &P, TDrawAction Action, bool White);
    // Called after an incrementally drawn circle when fCircleHook is set.
    virtual void CircleHook(int X, int Y, int R) = 0;
    // Hands the comment, highlight and arrow lines of the cell to its annotation for painting.
    virtual void PaintAnnotationLines(const QString &Lines);
    // The screen points of the arc from P1 through P2 to P3 (drawing units): start, interior points two per degree,
    // end; start and end alone for collinear points.
    std::vector<QPoint> ArcScreenPoints(const TNXWRealPoint &P1, const TNXWRealPoint &P2, const TNXWRealPoint &P3);
    void PaintPointMark(const TNXWRealPoint &P, bool Selected);
    void MarkRange(int First, int Last, bool Selected);
    int FontCharWidth() const;
    // One pass of DrawCell: the area outline being gathered, whether it and the figure being drawn are negative, and
    // the markup lines collected for the annotation.
    struct CellPass
    {
        std::vector<QPoint> Poly;
        bool PolyNegative = false;
        bool Negative = false;
        QString Annotation;
    };
    void drawAreaLine(int i, TDrawAction a, const TNXWRealPoint &p, CellPass &Pass);
    void drawFigureLine(int i, TDrawAction a, const TNXWRealPoint &p, CellPass &Pass);
    void paintAreaOutline(CellPass &Pass, bool Closed);
    void countPoint();

    // A frame that paints cells other than the current one straight from their plans (TCellPaintList), without
    // making each current: what it needs of the canvas is worked out once. The painter's transform, clipping, mode
    // and font must stay as they are while it lasts.
    struct TPlainCellFrame
    {
        TPlainCellFrame(TNXWCustomDrawList &Owner, QPainter &Canvas);
        // After painting a cell the long way, which may have changed what the frame knows.
        void Refresh(TNXWCustomDrawList &Owner);

        QPainter &Canvas;
        TPaintDeviceArea Device;
        // Where count symbols can be written straight into the device's image (nullptr: nowhere).
        QImage *Image = nullptr;
        QPoint Offset;
        QRect Writable;
        // Where areas can be filled straight into that image as well (their patterns laid as Qt lays them).
        QImage *FillImage = nullptr;
        int SymbolHalf = 0;
        // The painter's pen and brush when the frame began, given back after the plain cells as DrawCell gives them
        // back after each cell.
        QPen Pen;
        QBrush Brush;
        bool Changed = false;
        std::vector<QPoint> Poly;
    };
    // Paints a cell whose plan is an Outline, a Run or Symbols exactly as DrawCell paints it with the cell current
    // and its width Width, and leaves its points and the pen position, start point and point number as DrawCell
    // leaves them. False, and nothing done, for a cell that must be painted the long way.
    bool paintPlainCell(TPlainCellFrame &Frame, TNXWPointList &Points, TCellPaintPlan &Plan, int Width);
    // Gives the painter back the pen and brush the frame began with.
    void endPlainCells(TPlainCellFrame &Frame);

    // Colour and width of the figures: the selection colour and width 1 while every point is shown.
    TColor paintColour() const;
    int paintWidth() const;

    TNXWCustomDrawingList *fDrawingList = nullptr;
    std::unique_ptr<TAnnotation> fAnnotation;
    QString fSRC, fSheetDescription, fSheetName, fCellRef;
    int fUnits = 1;
    QString fScale, fYScale;
    double fFactor = 0, fFactorY = 0, fScaleSkew = 0;
    bool fDualScale = false;
    TColor fLineColor = 0;
    double fSlopeX = 0, fSlopeY = 0;
    TAXIS fXAxis, fYAxis;
    double fAdjFactor = 1, fAdjFactorY = 1;
    int fDecimalSeparator = 0;
    QChar fDecimalChar = QLatin1Char('.');
    double fdigCount = 0;
    QString fdigCountString;
    bool fShowPoints = false, fEditObject = false, fCopyObject = false;
    TCopyCursor fCopyCursor;
    QWidget *fLinkedControl = nullptr;
    QPainter *fDrawCanvas = nullptr;
    TNXWMessageDialogEvent fOnMessageEvent;

    // Painting state: pen position, pending middle point, Bezier points, cross-hair, point numbers.
    QPoint fPenPos;
    QPoint fMiddle;
    QPoint fBezier[4];
    QPoint fCursor{-1, -1};
    int fPointNumber = 0;
    bool fCellPenKept = false; // DrawCell restores the painter's pen and brush itself
    bool fCircleHook = false;
    bool fPrintRotate = false;
    double fSelectRadius = 5;
    double fDrawScale = 1.0;
    double fOrgX = 0, fOrgY = 0;
    // Zoom in percent of the view, for the size of point marks.
    double fZoom = 100;
    bool fDefaultCellMessage = false;
    int fCellIndex = 0;
    // The width of "G" in the font it was measured in (-1: not measured yet).
    mutable QFont fCharWidthFont;
    mutable int fCharWidth = -1;

private:
    // Extents and vertex counter of the area part being measured, for its sub-total label.
    struct AreaState
    {
        double MinX, MinY, MaxX, MaxY;
        int Counter = 0;
        void reset();
        // Every vertex of an area passes here.
        void extend(const TNXWRealPoint &P)
        {
            MinX = std::min(MinX, P.X);
            MinY = std::min(MinY, P.Y);
            MaxX = std::max(MaxX, P.X);
            MaxY = std::max(MaxY, P.Y);
            ++Counter;
        }
    };
    TNXWRealPoint linePoint(int i) const;
    TDrawAction lineActionAt(int i) const;
    // MakeRXY of line i, from the list's parsed view.
    RXYCoord lineRXY(int i) const;
    // The last point lineRXY converted, with all the conversion depends on: the segments of a run each convert both
    // their ends, the end of one being the start of the next.
    struct RXYMemo
    {
        quint64 X = 0, Y = 0, XRes = 0, YRes = 0;
        int Units = 0, XAxis = 0, YAxis = 0;
        bool operator==(const RXYMemo &) const = default;
    };
    mutable RXYMemo fRXYKey;
    mutable RXYCoord fRXYValue;
    mutable bool fRXYKept = false;
    // The list a measurement works through while it runs: looking the current list up through the drawing list
    // for every line took a quarter of an area's time.
    const TNXWPointList *fMeasured = nullptr;
    // The units a whole measurement converts every point with, looked up once for it (-1 outside one).
    int fPaperUnits = -1;
    bool fSegmentTextLater = false;
    std::optional<double> fSegmentPending;
    void formatPendingSegment();
    void clearSegmentText();
    int partRing(int s, int e, int counted, TNewPolyArray &ring) const;
    int shapePointCount(int s, int e) const;
    double polygonArea(int s, int e, int counted, int fewest, bool ShowErrors, AreaState &st);
    // What a part's ring gives: its vertex count, the crossing test, its area and the kernel's error state after
    // them. Each part of the last area measured keeps these with the lines and settings they were worked out from;
    // a part whose lines and settings are the same again takes them as they stand, so after an edit only the parts
    // it touched are worked out again, whichever way the lines were changed.
    struct RingFacts
    {
        int Vertices = 0;
        bool Simple = true;
        double Area = 0;
        int GeoError = 0;
        QString GeoRoutine;
    };
    struct RingMemo
    {
        bool Valid = false;
        int Offsets[4] = {};
        double Settings[6] = {};
        TPointLines Lines;
        RingFacts Facts;
        // The ring's edges when the crossing test ran on them: an edit then tests only the edges it changed.
        TLineArray Edges;
    };
    std::vector<RingMemo> fRingMemo;
    std::size_t fRingMemoNext = 0;
    RingFacts ringFacts(int s, int e, int counted, int fewest);
    double circleArea(int s, AreaState &st);
    double rectangleArea(int s, AreaState &st);
    void reportSubTotal(double a, bool Convert, AreaState &st);
    double paperArea(double a) const;
    double arcLength(int k, bool Neg);
    double circlePerimeter(int k, bool Neg);
    void endRun(int j, int &r);
    void lengthLine(int i, TDrawAction a, bool area, int &c, int &r, bool &neg);
    void checkResolution() const;
    // False, the value 0 and (when Show) a message under Caption when a quantity came out infinite or NaN.
    bool finiteQuantity(double &Value, const QString &Caption, bool Show);
    // Reads one cell (its level-2 line and level-3 lines) starting at line i, filed under Key (the key of
    // CellRef); false when reading must stop.
    bool fileCell(std::span<const QStringView> Lines, int &i, const QString &CellRef, const QString &Key);
};
