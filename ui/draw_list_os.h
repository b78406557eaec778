#pragma once
// The draw list of the on-screen takeoff: the style-set draw list bound to a whole project. It owns the drawing
// list with every drawing, its cells and points, forwards the viewer state of the current drawing to that
// drawing's descriptor, keeps drawing file entries, answers questions about cells, takes over a cell's settings
// when it becomes current, and paints the takeoffs of the current drawing through the owner's screen mapping, for
// the preview and for print.

#include "ui/draw_list_vb.h"

#include <QBrush>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class TNXWDrawingListOS;

// Drawing point to screen point; P stays as it is when the owner has no answer.
using TGetScaledPointEvent = std::function<void(double X, double Y, bool fRotate, QPoint &P, void *Sender)>;
using TGetScaleRealXYEvent = std::function<void(double XY, int &scaledXY, void *Sender)>;
using TOSTestLoadedEvent = std::function<void(bool &bLoaded, void *Sender)>;
// Paints the drawing image on the canvas for the page, pixel factors, rotation, origin and view.
using TPrintDrawingEvent = std::function<void(QPainter *Canvas, int lPageWidth, int lPageHeight, double nPixelX,
                                              double nPixelY, bool bRotate, double OriginX, double OriginY,
                                              QRect View, void *Sender)>;

// The sizes of a takeoff's marks, kept in one unit, the printed inch, and converted once for the device that shows
// a printed inch in Ppi pixels: the print preview (its pixels per printed inch) and the printed page (its
// resolution) take their sizes from the same rules, so that a mark measures the same on screen and on paper.
struct TMarkScale {
    // The pixels of the screen's own resolution are the unit of a cell's line width and of the hatch pattern.
    static constexpr int HatchTile = 8;
    double Ppi = 0;

    // A line of the cell's width: a width of 1 is a pixel of the screen at the page's actual size.
    int PenWidth(int Width) const;
    // A count symbol's half-size: (width / 2 + 0.5) eighths of an inch.
    int SymbolHalfSize(int Width) const;
    // The hatch pattern's period in whole device pixels, its tile of the screen's pixels at the page's actual size.
    int HatchPeriod() const;
    // The hatching brush of a fill style drawn at that period; the brush itself without a resolution.
    QBrush Hatch(TColor Colour, int FillStyle, bool White) const;
};

class TNXWAdvDrawListOS : public TNXWAdvCustomDrawListVB
{
public:
    explicit TNXWAdvDrawListOS(QWidget *Owner = nullptr);
    ~TNXWAdvDrawListOS() override;

    // The owned drawing list (nullptr only when an owner replaced it by none).
    TNXWDrawingListOS *DrawingListOS() const;

    QString FullDrawingFileName() const { return fFullDrawingFileName; }
    double OrgX() const { return fOrgX; }
    void SetOrgX(double Value);
    double OrgY() const { return fOrgY; }
    void SetOrgY(double Value);
    bool PDFMode = false;
    bool UsingBlank_or_NameChanged = false;
    QRect AnnotateCursor;
    bool DrawAnnotateCursor = false;
    QStringList CellSelection;
    bool SelectedCells = false;
    // The print resolution that scales preview line widths and printed count symbols; 0 (unset) prints count
    // symbols by the printer's own resolution.
    double PrintUnitLength = 0;
    void AddSelectedCell(const QString &Ref) { CellSelection << Ref; }

    TGetScaledPointEvent OnGetScaledPoint;
    TGetScaleRealXYEvent OnGetScaledX;
    TGetScaleRealXYEvent OnGetScaledY;
    TNotifyEvent OnClearBitMap;
    TOSTestLoadedEvent OnTestDrawingLoaded;
    TPrintDrawingEvent OnPrintDrawing;
    TNotifyEvent OnChangeDrawingFile;
    const TDescriptionChangeEvent &OnDescriptionChange() const { return fOnDescriptionChange; }
    void SetOnDescriptionChange(TDescriptionChangeEvent Value);

    // --- the current drawing's state, forwarded to its descriptor ----------------------------------------------
    int DpiX() const;
    void SetDpiX(int Value);
    int DpiY() const;
    void SetDpiY(int Value);
    int SizeX() const;
    void SetSizeX(int Value);
    int SizeY() const;
    void SetSizeY(int Value);
    int Rotation() const;
    void SetRotation(int Value);
    TNXWViewerType ViewerType() const;
    void SetViewerType(TNXWViewerType Value);
    int ViewerVersion() const;
    void SetViewerVersion(int Value);
    bool WhiteBackground() const;
    void SetWhiteBackground(bool Value);
    bool ShowColors() const;
    void SetShowColors(bool Value);
    bool ShowThickLines() const;
    void SetShowThickLines(bool Value);
    QString LayersVisible() const;
    void SetLayersVisible(const QString &Value);
    double Zoom() const;
    void SetZoom(double Value);
    QPoint ZoomOrigin() const;
    void SetZoomOrigin(const QPoint &Value);
    int Page() const;
    QString FileName() const;
    QString DrawingScale() const;
    int DrawingIndex() const;
    void SetDrawingIndex(int Value);
    int LayoutIndex() const;
    void SetLayoutIndex(int Value);
    double Acrobat_Multiplier() const;
    void SetAcrobat_Multiplier(double Value);
    bool EnableHatches() const;
    void SetEnableHatches(bool Value);
    int Rounding() const override;
    void SetRounding(int Value) override;
    bool RoundUp() const override;
    void SetRoundUp(bool Value) override;
    int LayerCount() const;
    int PathCount() const;
    QString PathData() const;
    bool getLayerVisible(int Index) const;
    void setLayerVisible(int Index, bool Value);
    QString getDrawing_Page(int iDwg) const;
    void UpdateDrawingPaths(const QString &sFileName, int iPage, int UpdateType);
    // The last point of the current list, (-1, -1) without points.
    TNXWRealPoint LastPoint() const override;
    QWidget *PaintBox() const { return LinkedControl(); }

    // --- drawing file entries -----------------------------------------------------------------------------------
    void setFileInfo(const QString &file_name, int APage, bool ANoAdd);
    virtual void setDrawingFileInfo(const QString &file_name, int newPage, int iDpiX, int iDpiY, int iSizeX,
                                    int iSizeY);
    void ReplaceDrawingFileInfo(const QString &file_name, const QString &name, int AOldPage, int ANewPage,
                                TNXWViewerType AViewerType);

    // --- cell queries (host references) ------------------------------------------------------------------------
    QString getFullDrawingName(const QString &newSRC);
    virtual QString ExtFileName(const QString &newSRC);
    QString ExtDrawingName(const QString &newSRC);
    virtual QString ExtDescription(const QString &newSRC);
    void getFileInfo(const QString &ref, QString &PrintFileName, int &Page, int &Rotation);
    void get_CellInfo(const QString &ref, QString &Scale, QString &DwgFileName, QString &kind, TColor &LineColor,
                      bool &NewCell, int &Drawing_Index);
    void get_ScaleInfo(const QString &ref, QString &Scale, int &Units, double &Factor, bool &NewCell);
    bool IsNewCell(const QString &ref);

    // --- the current cell ---------------------------------------------------------------------------------------
    void ChangeSRC(const QString &newSRC) override;
    // Takes over the settings of the cell just made current.
    virtual void ApplySettings();
    // 1 when the style was changed, 3 when there are no style sets to change it from.
    int ChangeStyle(int iNewStyle);
    // Rescales the cells of a drawing shown by the document viewer into the page-image pixels, each cell once and
    // the drawing once.
    void ConvertPDF();
    void DeletePoint(double X, double Y) override;
    void Empty() override;
    void ClearCellLists() override;
    void getPrintScale(int iPPIX, int iPPIY, double nScale) override;

    // --- painting (on-screen, preview and print) ---------------------------------------------------------------
    // Every cell the view shows, the current one last. With a canvas, the other cells that are plain (see
    // TCellPaintList) are painted straight from their plans without being made current, and DrawCell is called for
    // the rest and the current cell.
    void Draw() override;
    void DrawCell() override;
    void PaintPolygon(const std::vector<QPoint> &Points, TColor Colour, bool White, bool Fill, int Style,
                      int FillStyle, int Width, int Count, QPainter *Canvas) override;
    void PaintCircle(QPoint P1, QPoint P2, QPoint P3, TColor Colour, int Style, int Width, QPainter *Canvas,
                     bool Fill, bool White, int FillStyle, int &CX, int &CY, int &R) override;
    void PaintLineTo(int X, int Y, TColor Colour, int Style, int Width, QPainter *Canvas, bool White) override;
    void PaintPolyline(const std::vector<QPoint> &Points, TColor Colour, int Style, int Width, int Count,
                       QPainter *Canvas, bool White) override;
    void PaintBezier(TColor Colour, int Style, int Width, QPainter *Canvas, bool White) override;
    void PaintPointSymbol(int X, int Y, int HalfWidth, int HalfHeight, TColor Colour, TKVPointStyle PointStyle,
                          int Width, QPainter *Canvas, const QString &Text, bool Numbered) override;
    void DrawCursor() override;
    void ClearCanvas() override;
    QPoint ScreenPoint(double X, double Y) override;
    int ScreenX(double X) override;
    int ScreenY(double Y) override;
    void ExtendExtentX(int X) override;
    void ExtendExtentY(int Y) override;
    void DrawSelectedLine(QPoint P0, QPoint P1, int APenWidth = 3);
    void DrawSelectedArc(QPoint P0, QPoint P1, QPoint P2);
    void DrawSelectedCurve(const std::vector<QPoint> &Points);
    void DrawSelectedPoint() {}
    void NewPreview(bool bRotate) override;
    void PrintDrawingImage(int lPageWidth, int lPageHeight, double nPixelX, double nPixelY, bool bRotate,
                           double OriginX, double OriginY, QRect View) override;
    void doPrintStyles(QPainter *Canvas, const QRect &Rect) override;

protected:
    void CircleHook(int, int, int) override {}
    int PrintCountHalfSize() const override;
    TNXWCellListOS *cellListOS() const;
    // The drawing whose cell list holds the cell of a host reference, -1 when none.
    int drawingOfCell(const QString &ref);
    // Pen and brush of the draw canvas around the selection painters.
    void savePen();
    void restorePen();
    // Whether the canvas is the page being printed.
    bool printingOn(const QPainter *Canvas) const;
    // The width a line of the cell's width takes on the canvas.
    int markWidthOn(const QPainter *Canvas, int Width) const;
    // The scale of the marks on the canvas: the preview's or the page's; none on the takeoff window's view.
    std::optional<TMarkScale> marksOn(const QPainter *Canvas) const;
    // Paints a hatched area with the hatching of the device, under the outline the base painting adds.
    template <class Fill>
    bool paintDeviceHatch(QPainter *Canvas, TColor Colour, int FillStyle, bool White, Fill &&Paint);
    // A cell's line width as the view paints it.
    int zoomedWidth(int Width) const;
    // Whether this frame may paint plain cells from their plans.
    bool paintsPlainCells() const;
    // Every cell of the drawing but the current one, in order.
    void drawOtherCells(TNXWCustomCellList &cl, int current);

    std::unique_ptr<TNXWDrawingListOS> fOwnedDrawingList;
    TDescriptionChangeEvent fOnDescriptionChange;
    QString fFullDrawingFileName;
    int fPage = 0;
    int fPathIndex = -1;
    QPoint fZoomOriginOwn;
    bool fPreviewing = false;
    // The preview's scale of marks and the width of the cell it paints.
    TMarkScale fPreviewMarks;
    int fPreviewCellWidth = 1;
    QPen fSavedPen;
    QBrush fSavedBrush;
    QPainter::CompositionMode fSavedMode = QPainter::CompositionMode_SourceOver;
    // A drawing ConvertPDF rescaled: its number in the project, its page, and the size and resolution the rescale
    // gave it. A drawing that still holds them is that drawing, already rescaled, also after it moved in the list
    // or the project was loaded again; the same number with other values is not.
    struct TConvertedDrawing
    {
        int Number, Page, SizeX, SizeY, DpiX, DpiY;
        bool operator==(const TConvertedDrawing &) const = default;
    };
    std::vector<TConvertedDrawing> fConvertedDrawings;
    std::optional<TConvertedDrawing> convertedDrawing() const;
};
