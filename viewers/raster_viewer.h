#pragma once
// The viewer of raster drawing pages. The page (a TNXWLEADImage the host owns) is mapped into the drawing area by a
// picture rectangle (page pixels in view), a destination rectangle (where they go, possibly beyond the area) and
// one zoom factor. The viewer fits the page, zooms on clicks and to a dragged rectangle, pans by dragging and with
// its scroll bars, rotates and deskews the page, reports it, and follows drawn lines; every other mouse action goes
// to the host. It paints the page and then OnDraw into a back buffer, so what the host draws on DrawCanvas (also
// outside a paint, such as a rubber band) stays until the next repaint of the page.

#include "viewers/custom_viewer.h"
#include "viewers/lead_image.h"
#include "viewers/raster_trace.h"
#include "viewers/raster_view_math.h"

#include <QImage>
#include <QPointer>

#include <memory>
#include <vector>

class QScrollBar;
class QMenu;
class TNXWPaintBox;

using TResetDrawingEvent = std::function<void(bool &result, void *Sender)>;
using TTestBoundaryEvent = std::function<void(bool &result, const QPoint &ptTest, void *Sender)>;

TVXL_DECLARE_EXCEPTION(eLEADViewerException);

class TNXWLEADViewer : public TNXWCustomViewer
{
    Q_OBJECT

public:
    explicit TNXWLEADViewer(QWidget *parent = nullptr);
    ~TNXWLEADViewer() override;

    TResetDrawingEvent OnResetDrawing;
    TOnUpdateCursorEvent OnUpdateCursor;
    TTestBoundaryEvent OnTestBoundary; // published; never raised

    // --- Own properties.
    TNXWLEADImage *LEADImage() const { return fLEADImage; }
    virtual void SetLEADImage(TNXWLEADImage *value);
    int BitsPerPixel() const;
    QPoint Center() const;
    TRect DrawingRect() const;
    TRect PanRect() const;
    TRect DestRect() const { return fDestRect; }
    void SetDestRect(const TRect &value) { fDestRect = value; }
    bool MouseRect() const { return fMouseRect; }
    void SetMouseRect(bool value) { fMouseRect = value; }
    bool ClipToView = false;
    double MaxColorVar = 0;
    bool TraceIgnoreBoundaries = false;
    // The drawing area: all mouse input and painting happen there.
    QWidget *PaintBox() const;
    QScrollBar *ScrollBarH() const { return fScrollBarH; }
    QScrollBar *ScrollBarV() const { return fScrollBarV; }
    // Screen pixels per page pixel.
    double Zoom() const { return fZoom; }
    // True after a fit, false after any zoom.
    bool Restored() const { return fRestored; }

    void CopyToClipboard();
    // Colour of the page pixel under a screen point; white when there is no page.
    TColor GetColor(const QPoint &thePoint) const;
    THSV RGBToHSV(TColor Color) const { return TraceRGBToHSV(Color); }
    int AutoTrace(const TNXWRealPoint &AStart, const TNXWRealPoint &ADir, const TNXWRealPoint &AEnd, int ATraceRes,
                  TColor BackColor, std::vector<QPoint> &APoints);
    void InitializeDrawingRects();
    void UpdateDrawingBitmap();
    void GetDrawingInfo(QString &Text) const;
    void LoadFromBitmap(const QImage &ABitmap);
    void SaveToBMP(const QString &AFileName);

    // --- View changes. The zoom entries limit the zoom to MinZoom and MaxZoom (percent).
    virtual void DragPan(int X, int Y, int LastX, int LastY);
    virtual void PaintDrawing();
    virtual void ScrollBy(int dx, int dy, bool UpdateScrollBars);
    virtual void ZoomToRubberRect();
    virtual double MaxZoom() const;
    virtual void ZoomFinish(const TNXWRealPoint &ANewCenter, double AZoom, bool AIsPan, bool AScrollBars,
                            bool ANoCursor);
    using TNXWCustomViewer::ZoomAt;
    virtual void ZoomAt(double OrgX, double OrgY, double newZoom, bool ANoCursor);
    void PanTo(const TNXWRealPoint &ANewCenter);
    void Zoom100(double AZoom);
    bool Zooming() const { return FZooming; }

    // --- The viewer interface.
    int PaletteSize() const override;
    int ViewBufferID() const override;
    bool SupportsTrace() const override;
    bool Allow_Anti_Aliasing() const override;
    bool Allow_Deskew() const override;
    bool Allow_Dithering() const override;
    bool Allow_Rotation() const override;
    bool Allow_Save() const override;
    bool Enable_ScrollBars() const override;
    bool Anti_Aliasing() const override;
    void SetAnti_Aliasing(bool value) override;
    bool Dithering() const override;
    void SetDithering(bool value) override;
    bool DrawingLoadError() const override;
    int DpiX() const override;
    void SetDpiX(int value) override;
    int DpiY() const override;
    void SetDpiY(int value) override;
    QPainter *DrawCanvas() override;
    QPainter *DrawCanvasPart(const QRegion &Changed) override;
    TNXWRealPoint DrawingExtents() const override;
    TNXWRealPoint DrawingOrigin() const override;
    int OriginX() const override;
    int OriginY() const override;
    QPoint ZoomOrigin() const override;
    TFRect DrawingRectangle() const override;
    QString DrawingInfo() const override;
    QString FileName() const override;
    void SetFileName(const QString &value) override;
    QString FullFileName() const override;
    void SetFullFileName(const QString &value) override;
    double FitScale() const override;
    int ImageHeight() const override;
    int ImageWidth() const override;
    int LogicalHeight() const override;
    int LogicalWidth() const override;
    QPoint ViewerSize() const override;
    int PageNo() const override;
    void SetPageNo(int value) override;
    int Pages() const override;
    void SetPages(int value) override;
    TRect PictureRect() const override;
    void SetPictureRect(const TRect &value) override;
    QPoint PictureRectCenter() const override;
    int Rotation() const override;
    void SetRotation(int value) override;
    double Scale() const override;
    void SetScale(double value) override;
    int SizeX() const override;
    int SizeY() const override;
    TCursor TakeoffCursor() const override;
    void SetTakeoffCursor(TCursor value) override;
    QMenu *ViewPopupMenu() const override;
    void SetViewPopupMenu(QMenu *value) override;
    bool ViewScrollBars() const override;
    void SetViewScrollBars(bool value) override;
    bool ShowTakeoffWhilePanning() const override;
    void SetShowTakeoffWhilePanning(bool value) override;
    void SetZoomRectangle(bool value) override;
    void ChangeTakeoffCursor(TCursor Value) override;
    QPoint GetPoint(const TFPoint &P) override;
    void setAllTools(TTool newTool, TTool newToolShift, TTool newToolControl, TTool newToolControlShift) override;
    using TNXWCustomViewer::setFileNamePaged;
    void setFileNamePaged(const QString &AFileName, int APage) override;
    void InvalidateControl() override;
    void UpdateMagWindow(const TNXWRealPoint &AMagCenter) override;
    void UpdatePanWindow() override;
    bool Error(QString &ErrorMess) override;
    QPoint PointDrawingToScreen(const TNXWRealPoint &inPoint) const override;
    TNXWRealPoint PointScreenToDrawing(const QPoint &InPoint) const override;
    QPoint FindTracePoint(double x, double y, TColor BackColor) override;
    void RestoreToFullSize() override;
    void ResetDrawing() override;
    void ReloadDrawing() override;
    void doRotate(int newRotation, TColor Color) override;
    void ZoomAtScreen(int OrgX, int OrgY, double newZoom) override;
    void ZoomCenter(double CtrX, double CtrY, double Zoom) override;
    void ZoomCenterScreen(int CtrX, int CtrY, double Zoom) override;

protected:
    friend class TNXWPaintBox;
    // Paint-box events.
    void paintBoxPaint(QPaintEvent *event);
    void paintBoxResized();
    void paintBoxMouseDown(QMouseEvent *event);
    void paintBoxMouseMove(QMouseEvent *event);
    void paintBoxMouseUp(QMouseEvent *event);
    void paintBoxContextMenu(QContextMenuEvent *event);
    void imagePanelResized();
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The tool for the modifier keys down, and the cursor it shows.
    void chooseTool(TShiftState Shift);
    void setPaintBoxCursor(TCursor cursor);
    void updateScrollBars();
    void scrollBarAction(QScrollBar *bar, int action);
    void scrollBarReleased(QScrollBar *bar);
    void drawRubberRect();
    // A render of the page and the host's drawing is due at the next paint.
    void requestRender();
    // Brings fPageBuffer up to the current view: a view moved by whole pixels at the same zoom keeps what it already
    // shows and renders only the strips that came into view; anything else renders the whole area.
    void renderPage(const QSize &size);
    // At the end of a pan: the host's takeoffs, left out of the pan's frames, are painted again.
    void resumeTakeoffs();
    // Turns the page by a free angle in the busy window; false when it failed or was cancelled.
    bool rotateInBusyDialog(int newRotation);

    QWidget *fImagePanel = nullptr;
    TNXWPaintBox *fPaintBox = nullptr;
    QScrollBar *fScrollBarH = nullptr;
    QScrollBar *fScrollBarV = nullptr;
    TNXWLEADImage *fLEADImage = nullptr;
    bool fViewScrollBars = false;
    int fRotation = 0;
    bool fMousing = false;
    TTool fTool = 0;
    TTool fToolShift = 0;
    TTool fToolControl = 0;
    TTool fToolControlShift = 0;
    TCursor fTakeoffCursor = crDefault;
    TCursor fPaintBoxCursor = crDefault;
    bool fMouseRect = false;
    bool fPanning = false;
    bool fPanPressed = false; // the pan point comes from a press of the current drag
    bool fMiddleDown = false;
    bool fRectDrawn = false;
    int fLastX = -1;
    int fLastY = -1;
    int FHTrackPos = -1;
    int FVTrackPos = -1;
    TScrollBarModel fBarH;
    TScrollBarModel fBarV;
    TRect fPictureRect;
    TRect fDestRect;
    bool fIgnoreScrollBar = false;
    double fZoom = 0;
    bool fPanInProgress = false;
    int fPanX = 0;
    int fPanY = 0;
    bool fRestored = false;
    bool FShowTakeoffWhilePanning = false;
    bool fRectZooming = false;
    int fZoomX0 = 0;
    int fZoomY0 = 0;
    int fZoomX1 = 0;
    int fZoomY1 = 0;
    bool FZooming = false;
    QPointer<QMenu> fPopupMenu;
    bool fPopupAuto = true;

    // The back buffer the page and the host's takeoffs are painted into, and the painter on it.
    QImage fBuffer;
    std::unique_ptr<QPainter> fCanvas;
    bool fRenderPending = true;
    bool fInPaint = false;
    bool fPanFrame = false;       // the render due was asked for by a step of a pan
    bool fTakeoffsPaused = false; // the frame shown was painted without the host's takeoffs

    // The page alone as last rendered, and what it was rendered from: the host's takeoffs are painted over a copy
    // of it in fBuffer, so a pan moves the page without rendering it again.
    struct PageView
    {
        const TNXWLEADImage *Image = nullptr;
        qint64 Key = 0; // the drawing bitmap's cache key: changes whenever the bitmap does
        QRgb Colour = 0;
        TRect Picture;
        TRect Dest;
    };
    QImage fPageBuffer;
    PageView fPageView;
    QMetaObject::Connection fPartDrawn;
};
