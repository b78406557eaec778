#pragma once
// The magnifier and the pan window that float beside a raster or PDF drawing. Each is a wrapper that creates its
// stay-on-top tool window when shown and frees it when hidden, keeping what it was handed (rectangles, events,
// size) for the next window. The windows paint through their viewer (OnPaintDrawing); the pan window's rectangle,
// dragged by the user, pans the viewer, and both windows carry a "Zoom:" track bar.
//
// When the user closes a window with its close button, the wrapper emits UserClosed() and posts an event of type
// MessageEventType(WM_USER + 32) to MessageHandle, so the host can uncheck its menu item; a window the program
// closes (hide, CloseWindow, destruction) announces nothing.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "platform/common/exception.h"
#include "platform/vcl/rect.h"
#include "platform/vcl/window_message.h"
#include "ui/base_dialog.h"

class QLabel;
class QSlider;
class QPainter;

TVXL_DECLARE_EXCEPTION(eNXWMissingEvent);

// The message a tool window posts to its host's MessageHandle when the user closed it.
constexpr int WM_MAGPAN_USERCLOSE = WM_USER + 32;

// The viewer paints the drawing's SrcRect (drawing pixels, inclusive) into DestRect of Canvas.
using TNXWMagPanPaintEvent =
    std::function<void(QPainter &Canvas, const TRect &SrcRect, const TRect &DestRect, void *Sender)>;
using TZoomNotifyEvent = std::function<void(int Zoom, void *Sender)>;
using TPanNotifyEvent = std::function<void(const QPoint &PanOrigin, void *Sender)>;

namespace magpan {

// The pan window's aspect step: how much the form must grow (width or height, the other stays 0) so the paint box
// of `paintBox` keeps the drawing's proportions.
struct AspectGrowth
{
    int Width = 0;
    int Height = 0;
};
AspectGrowth PanAspectGrowth(const QSize &paintBox, const TRect &drawing);

// The pan rectangle (paint-box pixels, inclusive) of size w x h centred on (X, Y) and kept inside the paint box.
TRect CentrePanRect(const TRect &current, int X, int Y, const QSize &paintBox);

// Paint-box pixels <-> drawing pixels for a picture rectangle and a scale (paint-box pixels per drawing pixel).
int DrawingToPaintBox(int v, int pictureOrigin, double scale);
int PaintBoxToDrawing(int v, int pictureOrigin, double scale);

// The magnifier's source rectangle (drawing pixels) and destination rectangle (paint-box pixels) for a centre, a
// zoom in percent and a paint box, with the shift of the cross where the view meets the drawing's edge.
struct MagRects
{
    TRect Src;
    TRect Dest;
    int CursorOffsetX = 0;
    int CursorOffsetY = 0;
};
MagRects MagnifierRects(double centreX, double centreY, int zoomPercent, const QSize &paintBox,
                        const TRect &drawing);

// The stored magnifier zoom: below 10 becomes 10.
int RestoredMagnifierZoom(int stored);

} // namespace magpan

// ---------------------------------------------------------------------------------------------------------------
// Forms

class TfrmAdvMagPan_Base : public TdlgAdvBaseNP
{
    Q_OBJECT

public:
    explicit TfrmAdvMagPan_Base(QWidget *parent = nullptr);

    TAdvPanel *Panel1;
    QLabel *Label1;
    QSlider *TrackBar1;
    QTimer timResize;

    bool AllowCloseButton() const { return FAllowCloseButton; }
    void SetAllowCloseButton(bool value);
    QObject *MessageHandle() const { return FMessageHandle; }
    void SetMessageHandle(QObject *value) { FMessageHandle = value; }
    int SavedWidth() const { return FSavedWidth; }
    void SetSavedWidth(int value) { FSavedWidth = value; }
    int SavedHeight() const { return FSavedHeight; }
    void SetSavedHeight(int value) { FSavedHeight = value; }
    bool ProgramClose() const { return FProgramClose; }
    void SetProgramClose(bool value) { FProgramClose = value; }
    bool HaveShown() const { return fHaveShown; }

Q_SIGNALS:
    // The user closed the window (never emitted for a close by the program).
    void UserClosed();

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormCloseQuery(bool &CanClose) override;
    virtual void FormClose(TCloseAction &Action);
    virtual void FormResize();
    virtual void timResizeTimer();
    void Panel1Resize();
    void themeApplied();
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    bool fBusy = false;
    bool fHaveShown = false;
    bool FAllowCloseButton = true;
    QPointer<QObject> FMessageHandle;
    int FSavedWidth = -1;
    int FSavedHeight = -1;
    bool FProgramClose = false;
};

class TfrmAdvLMagPan_Base : public TfrmAdvMagPan_Base
{
    Q_OBJECT

public:
    explicit TfrmAdvLMagPan_Base(QWidget *parent = nullptr);

    QWidget *PaintBox1;

    TNXWMagPanPaintEvent OnPaintDrawing;
    TZoomNotifyEvent OnZoom;

    const TRect &DrawingRect() const { return fDrawingRect; }
    virtual void SetDrawingRect(const TRect &value);
    const TRect &PictureRect() const { return fPictureRect; }
    void SetPictureRect(const TRect &value) { fPictureRect = value; }
    int Zoom() const;
    // Sets the track bar without raising OnZoom.
    virtual void SetZoom(int value);
    double Scale() const { return fScale; }

protected:
    friend class TMagPanPaintBox;
    virtual void PaintBox1Paint(QPainter &canvas) = 0;
    virtual void PaintBox1MouseDown(QMouseEvent *) {}
    virtual void PaintBox1MouseMove(QMouseEvent *) {}
    virtual void PaintBox1MouseUp(QMouseEvent *) {}
    virtual void PaintBox1MouseLeave() {}
    virtual void PaintBox1Resize() {}
    virtual void TrackBar1Change(int position);
    bool isEmptyRect(const TRect &r) const { return r.Right <= r.Left || r.Bottom <= r.Top; }

    TRect fDrawingRect;
    TRect fPictureRect;
    double fScale = 1.0;
    bool fZoomChange = false;
};

class TfrmAdvLPan : public TfrmAdvLMagPan_Base
{
    Q_OBJECT

public:
    explicit TfrmAdvLPan(QWidget *parent = nullptr);

    TPanNotifyEvent OnPan;
    TNotifyEvent OnStartPan;
    TNotifyEvent OnStopPan;

    void SetDrawingRect(const TRect &value) override;
    const TRect &PanRect() const { return fPanRect; }
    void SetPanRect(const TRect &value) { fPanRect = value; }
    void setPanRectZoom(const TRect &NewPanRect, int NewZoom);
    // The pan rectangle in paint-box pixels; Left is INT_MIN while there is none.
    TRect PaintBoxPanRect() const { return {fPanRectLeft, fPanRectTop, fPanRectRight, fPanRectBottom}; }

protected:
    void PaintBox1Paint(QPainter &canvas) override;
    void PaintBox1MouseDown(QMouseEvent *event) override;
    void PaintBox1MouseMove(QMouseEvent *event) override;
    void PaintBox1MouseUp(QMouseEvent *event) override;
    void PaintBox1MouseLeave() override;
    void FormResize() override;
    void timResizeTimer() override;
    void hideEvent(QHideEvent *event) override;

private:
    void fitToAspect();
    // The pan rectangle in paint-box pixels, from fPanRect at the current scale.
    void mapPanRect();
    void drawPanRect();
    void centreOn(int X, int Y);

    bool fPanning = false;
    // OnStartPan was sent and OnStopPan not yet.
    bool fStartSent = false;
    int fMouseButtons = 0;
    TRect fPanRect;
    int fPanRectLeft = INT_MIN;
    int fPanRectTop = 0;
    int fPanRectRight = 0;
    int fPanRectBottom = 0;
    bool fResizing = false;
    int fPanX = 0;
    int fPanY = 0;
};

class TfrmAdvLMag : public TfrmAdvLMagPan_Base
{
    Q_OBJECT

public:
    explicit TfrmAdvLMag(QWidget *parent = nullptr);

    void SetDrawingRect(const TRect &value) override;
    void SetZoom(int value) override;
    void PanTo(double X, double Y);
    bool PanInhibit() const { return fPanInhibit; }
    void SetPanInhibit(bool value) { fPanInhibit = value; }
    const TRect &SrcRect() const { return fSrcRect; }
    const TRect &DestRect() const { return fDestRect; }
    QPoint CursorOffset() const { return {fCursorOffsetX, fCursorOffsetY}; }

    void PosSaverRestoring(void *Sender) override;
    void PosSaverSaving(void *Sender) override;

protected:
    void PaintBox1Paint(QPainter &canvas) override;
    void PaintBox1Resize() override;
    void TrackBar1Change(int position) override;

private:
    void calcRects();

    TRect fSrcRect;
    TRect fDestRect;
    bool fPanInhibit = false;
    double fCursorX = 0;
    double fCursorY = 0;
    int fCursorOffsetX = 0;
    int fCursorOffsetY = 0;
};

// ---------------------------------------------------------------------------------------------------------------
// Wrappers

class TNXWAdvMagPan_Base : public QObject, public TNXWAdvBaseDlgNP
{
    Q_OBJECT

public:
    explicit TNXWAdvMagPan_Base(QWidget *AOwner = nullptr);
    ~TNXWAdvMagPan_Base() override;

    // A window is there and on screen (a window the user or CloseWindow closed is not).
    bool Visible() const;
    void SetVisible(bool value);

    // Keeps the window's size, then closes it without telling the host; the form object stays.
    void CloseWindow();
    void Restore();
    void Minimize();
    bool HaveShown() const;
    TfrmAdvMagPan_Base *PanWindow() const { return Form(); }

    int SavedHeight() const;
    void SetSavedHeight(int value) { FSavedHeight = value; }
    int SavedWidth() const;
    void SetSavedWidth(int value) { FSavedWidth = value; }

    QObject *MessageHandle() const { return FMessageHandle; }
    void SetMessageHandle(QObject *value);
    bool AllowCloseButton() const { return FAllowCloseButton; }
    void SetAllowCloseButton(bool value);

Q_SIGNALS:
    // The user closed the window with its close button.
    void UserClosed();

protected:
    // Show: the concrete windows create their form, then call this to hand it the wrapper's settings.
    virtual void ShowWindow();
    // Hide: marks the close as the program's; the concrete windows then close and free the form.
    virtual void HideWindow();

    TfrmAdvMagPan_Base *Form() const { return static_cast<TfrmAdvMagPan_Base *>(Dialog()); }
    void AdoptForm(std::unique_ptr<TfrmAdvMagPan_Base> form);
    void CloseAndFreeForm();

    bool FAllowCloseButton = true;
    QPointer<QObject> FMessageHandle;
    int FSavedHeight = -1;
    int FSavedWidth = -1;
};

class TNXWAdvLMagPan_Base : public TNXWAdvMagPan_Base
{
    Q_OBJECT

public:
    using TNXWAdvMagPan_Base::TNXWAdvMagPan_Base;

    const TRect &DrawingRect() const { return fDrawingRect; }
    virtual void SetDrawingRect(const TRect &value);
    const TRect &PictureRect() const { return fPictureRect; }
    void SetPictureRect(const TRect &value);
    void SetOnPaintDrawing(TNXWMagPanPaintEvent value);
    void SetOnZoom(TZoomNotifyEvent value);

protected:
    TfrmAdvLMagPan_Base *RasterForm() const { return static_cast<TfrmAdvLMagPan_Base *>(Form()); }
    void ShowWindow() override;
    void HideWindow() override;

    TRect fDrawingRect;
    TRect fPictureRect;
    TNXWMagPanPaintEvent fOnPaintDrawing;
    TZoomNotifyEvent fOnZoom;
};

class TNXWAdvLPan : public TNXWAdvLMagPan_Base
{
    Q_OBJECT

public:
    using TNXWAdvLMagPan_Base::TNXWAdvLMagPan_Base;

    TRect PanRect() const;
    void SetPanRect(const TRect &value);
    void SetPanRectZoom(const TRect &NewPanRect, int NewZoom);
    void SetOnPan(TPanNotifyEvent value);
    void SetOnStartPan(TNotifyEvent value);
    void SetOnStopPan(TNotifyEvent value);
    TfrmAdvLPan *PanForm() const { return static_cast<TfrmAdvLPan *>(Form()); }

protected:
    // Raises eNXWMissingEvent without OnPaintDrawing or OnPan.
    void ShowWindow() override;
    void HideWindow() override;

private:
    TRect fPanRect;
    TPanNotifyEvent fOnPan;
    TNotifyEvent FOnStartPan;
    TNotifyEvent FOnStopPan;
};

class TNXWAdvLMag : public TNXWAdvLMagPan_Base
{
    Q_OBJECT

public:
    using TNXWAdvLMagPan_Base::TNXWAdvLMagPan_Base;

    void PanTo(double X, double Y);
    TfrmAdvLMag *MagForm() const { return static_cast<TfrmAdvLMag *>(Form()); }

protected:
    void ShowWindow() override;
    void HideWindow() override;
};
