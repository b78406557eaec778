#pragma once
// The CAD viewer's magnifier and pan window. Unlike the raster family, which paints through its viewer, each of
// these windows holds a CAD drawing view of its own over the same shared drawing, so the magnifier zooms and the
// pan window fits without touching the viewer's view. The wrapper keeps what it was handed (file, page, initial
// scale, zoom, drawing, events, pan rectangle) and hands it to every form it creates at show.

#include "platform/cad/drawing.h"
#include "viewers/cad_view.h"
#include "viewers/mag_pan_windows.h"

#include <functional>

// The CAD windows' pan and zoom requests: a drawing point and a zoom that is a scale, not a percentage.
using TCADPanNotifyEvent = std::function<void(const TFPoint &PanOrigin, void *Sender)>;
using TCADZoomNotifyEvent = std::function<void(double Zoom, void *Sender)>;

namespace cadmagpan {

// The track bar's zoom for an initial scale x: position p gives p * Factor + Min, so 100 gives 10 x.
struct ZoomScale
{
    double Min = 0;
    double Factor = 0;
};
ZoomScale ZoomScaleFor(double initialScale);
double ZoomAtPosition(int position, const ZoomScale &scale);
// The track position of a zoom, clamped to 1..100; -1 while no scale is known (the position is then kept).
int PositionOfZoom(double zoom, const ZoomScale &scale);
// The magnifier's track position for a view scale: Round(scale * 100 / maxZoom), at most 100, 0 below 1.
int MagnifierPositionOfScale(double viewScale, double maxZoom);

} // namespace cadmagpan

// ---------------------------------------------------------------------------------------------------------------
// Forms

class TfrmAdvCMagPan_Base : public TfrmAdvMagPan_Base
{
    Q_OBJECT

public:
    explicit TfrmAdvCMagPan_Base(QWidget *parent = nullptr);

    TNXWsgImage *PaintBox1;

    bool InvertVertical() const { return fInvertVertical; }
    void SetInvertVertical(bool value) { fInvertVertical = value; }
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &value) { FFileName = value; }
    int Page() const { return FPage; }
    void SetPage(int value) { FPage = value; }
    double InitialScale() const { return FInitialScale; }
    void SetInitialScale(double value);
    double Zoom() const;
    // Sets the track bar without zoom events; kept as it is while no scale is known.
    void SetZoom(double value);
    cad::TDrawingPtr CADGraphic() const { return fGraphic; }
    virtual void SetCADGraphic(const cad::TDrawingPtr &value);
    // 50 times the view's fitted scale once the window has set itself up; -1 before.
    double MaxZoom() const { return FMaxZoom; }
    int DrawingWidth() const { return fDrawingWidth; }
    int DrawingHeight() const { return fDrawingHeight; }

    TNotifyEvent OnFormClose;

    // The track position is kept in the window's settings section.
    void PosSaverRestoring(void *Sender) override;
    void PosSaverSaving(void *Sender) override;

protected:
    void FormShow() override;
    void FormClose(TCloseAction &Action) override;
    void timResizeTimer() override;
    // The set-up after the window is on screen (queued from show, so the view has its final size).
    virtual void SetUp();
    virtual void TrackBar1Change(int position) = 0;
    virtual void FitToDrawing() {}
    void applyGraphic(const cad::TDrawingPtr &value);

    bool fInvertVertical = true;
    QString FFileName;
    int FPage = 0;
    double FInitialScale = 0;
    cad::TDrawingPtr fGraphic;
    int fDrawingHeight = 0;
    int fDrawingWidth = 0;
    bool fZoomChange = false;
    bool fResizing = false;
    double FMaxZoom = -1;
    cadmagpan::ZoomScale fScale;
};

class TfrmAdvCPan : public TfrmAdvCMagPan_Base
{
    Q_OBJECT

public:
    explicit TfrmAdvCPan(QWidget *parent = nullptr);

    TCADPanNotifyEvent OnPan;
    TNotifyEvent OnResize;
    TNotifyEvent OnZoom;
    bool ContinuousPanning() const { return FContinuousPanning; }
    void SetContinuousPanning(bool value) { FContinuousPanning = value; }

    const TFRect &PanRect() const { return fPanRect; }
    void SetPanRect(const TFRect &value);
    // The pan rectangle in view pixels.
    QRect PixelPanRect() const { return {fPanRectLeft, fPanRectTop, fPanWidth, fPanHeight}; }
    void SetCADGraphic(const cad::TDrawingPtr &value) override;

protected:
    void SetUp() override;
    void TrackBar1Change(int position) override;
    void FitToDrawing() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void mapPanRect();
    void paintPanRect(QPainter &canvas) const;
    void moveTo(int X, int Y, bool panning);

    TFRect fPanRect{};
    int fPanRectLeft = 0, fPanRectTop = 0, fPanRectRight = 0, fPanRectBottom = 0;
    int fMDPanRectLeft = 0, fMDPanRectTop = 0;
    bool fPanning = false;
    bool fMouseDown = false;
    int fPanHalfWidth = 0, fPanHalfHeight = 0, fPanWidth = 0, fPanHeight = 0;
    bool FContinuousPanning = false;
};

class TfrmAdvCMag : public TfrmAdvCMagPan_Base
{
    Q_OBJECT

public:
    explicit TfrmAdvCMag(QWidget *parent = nullptr);

    // The cursor at (0, drawing height), panning allowed.
    void Initialise();
    void PanTo(double X, double Y);
    bool ObjectSnap() const { return fObjectSnap; }
    void SetObjectSnap(bool value);
    bool PanInhibit() const { return fPanInhibit; }
    void SetCADGraphic(const cad::TDrawingPtr &value) override;

protected:
    void SetUp() override;
    void TrackBar1Change(int position) override;

private:
    void paintMark(QPainter &canvas) const;

    double fCursorX = 0;
    double fCursorY = 0;
    bool fPanInhibit = true;
    bool fObjectSnap = false;
};

// ---------------------------------------------------------------------------------------------------------------
// Wrappers

class TNXWAdvCMagPan_Base : public TNXWAdvMagPan_Base
{
    Q_OBJECT

public:
    using TNXWAdvMagPan_Base::TNXWAdvMagPan_Base;

    virtual double Zoom();
    virtual void SetZoom(double value);
    cad::TDrawingPtr CADGraphic() const;
    virtual void SetCADGraphic(const cad::TDrawingPtr &value);
    double MaxZoom() const;
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &value);
    int Page() const { return FPage; }
    void SetPage(int value);
    double InitialScale() const { return FInitialScale; }
    void SetInitialScale(double value);
    bool InvertVertical() const { return fInvertVertical; }
    void SetInvertVertical(bool value) { fInvertVertical = value; }
    TfrmAdvCMagPan_Base *CADForm() const { return static_cast<TfrmAdvCMagPan_Base *>(Form()); }

protected:
    void ShowWindow() override;

    QString FFileName;
    int FPage = 0;
    double FInitialScale = 0;
    double fZoom = 0;
    bool fInvertVertical = true;
    cad::TDrawingPtr FCADGraphic;
};

class TNXWAdvCPan : public TNXWAdvCMagPan_Base
{
    Q_OBJECT

public:
    using TNXWAdvCMagPan_Base::TNXWAdvCMagPan_Base;

    TFRect PanRect() const;
    void SetPanRect(const TFRect &value);
    bool ContinuousPanning() const { return FContinuousPanning; }
    void SetContinuousPanning(bool value);
    TCADPanNotifyEvent OnPan;
    TCADZoomNotifyEvent OnZoom;
    TNotifyEvent OnResize;
    TfrmAdvCPan *PanForm() const { return static_cast<TfrmAdvCPan *>(Form()); }

protected:
    // Raises eNXWMissingEvent without OnPan, OnResize or OnZoom.
    void ShowWindow() override;
    void HideWindow() override;

private:
    TFRect fPanRect{};
    bool FContinuousPanning = false;
};

class TNXWAdvCMag : public TNXWAdvCMagPan_Base
{
    Q_OBJECT

public:
    using TNXWAdvCMagPan_Base::TNXWAdvCMagPan_Base;

    void PanTo(double X, double Y);
    bool ObjectSnap() const { return fObjectSnap; }
    void SetObjectSnap(bool value);
    QRect DrawArea() const;
    TfrmAdvCMag *MagForm() const { return static_cast<TfrmAdvCMag *>(Form()); }

protected:
    void ShowWindow() override;
    void HideWindow() override;

private:
    bool fObjectSnap = false;
};
