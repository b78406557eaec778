/*
 * Provides the pan window, the magnifier window and the components that own them. The free
 * functions in magpan do the rectangle arithmetic, and the forms call them. TMagPanPaintBox hands
 * painting and mouse input to its form. TfrmAdvMagPan_Base is a tool window with a zoom slider
 * along its bottom. TfrmAdvLMagPan_Base adds the paint box and the 1 to 200 zoom range. The pan
 * form has the owner paint the whole drawing through OnPaintDrawing, with a blue rectangle on it
 * that the user drags; each move is reported as a drawing centre through OnPan. The magnifier
 * paints the zoomed region around the point given to PanTo, with a red cross on it. The TNXW
 * components keep events and settings while no window exists. Their ShowWindow creates the form,
 * passes everything on, then shows it, and their HideWindow frees the form again.
 */
#include "viewers/mag_pan_windows.h"

#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/gdi/gdi.h"
#include "platform/uipack/win_color.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

// The component keeps an event and hands it to its window whenever there is one.
template <typename Event, typename Form> void keepAndPass(Event &kept, Event value, Form *form, Event Form::*member)
{
    // The kept copy outlives the form, so a later ShowWindow can pass the event again; when a form
    // exists it receives a copy at once.
    kept = std::move(value);
    if (form)
        form->*member = kept;
}

// The slider is laid out 2 pixels inside this height, at 22 pixels tall.
constexpr int kBottomPanelHeight = 26;
// The pan form does not paint its drawing until this long after the last resize, because each
// resize restarts the single-shot timer.
constexpr int kResizeSettleMs = 1000;
constexpr int kDefaultMagnifierZoom = 100;
// Stored magnifier zooms below this are raised to it on restore.
constexpr int kLowestMagnifierZoom = 10;
// PosSaver key under which the magnifier's zoom is saved and restored.
const QString kMagnifierKey = QStringLiteral("Magnifier");

int roundi(double v)
{
    // All rounding in this file goes through here, so mapping drawing to paint box and back rounds
    // the same way.
    return RoundHalfEven(v);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Rectangle arithmetic

namespace magpan {

AspectGrowth PanAspectGrowth(const QSize &paintBox, const TRect &drawing)
{
    // Answers how far the paint box must grow, in one direction only, to take the drawing's
    // aspect; the growth is never negative. Example: box 200x100 with drawing 400x100 gives 1 >
    // 0.5, so Width grows by 400-200=200; box 200x100 with drawing 100x100 gives Height growth
    // 200-100=100.
    AspectGrowth g;
    const double dw = drawing.Width(), dh = drawing.Height();
    // Any empty size means no growth, which also avoids dividing by zero.
    if (dw <= 0 || dh <= 0 || paintBox.width() <= 0 || paintBox.height() <= 0)
        return g;
    const double pw = paintBox.width(), ph = paintBox.height();
    if (ph / dh > pw / dw)
        g.Width = roundi(dw * ph / dh) - paintBox.width();
    else
        g.Height = roundi(dh * pw / dw) - paintBox.height();
    return g;
}

TRect CentrePanRect(const TRect &current, int X, int Y, const QSize &paintBox)
{
    // The rectangle keeps its size in pixels (inclusive edges) and is pushed back inside at the far edges.
    const int w = current.Right - current.Left + 1;
    const int h = current.Bottom - current.Top + 1;
    TRect r;
    // Example: a rectangle 50 wide in a box 300 wide, centred at X=290, starts at Left=265; 265+50
    // > 300, so Right=299 and Left is pulled back to 250.
    r.Left = std::max(0, X - w / 2);
    r.Top = std::max(0, Y - h / 2);
    r.Right = r.Left + w > paintBox.width() ? paintBox.width() - 1 : r.Left + w - 1;
    r.Bottom = r.Top + h > paintBox.height() ? paintBox.height() - 1 : r.Top + h - 1;
    // Left and Top are recomputed from the far edges, so a rectangle pushed in at the right or
    // bottom keeps its width and height.
    r.Left = r.Right - w + 1;
    r.Top = r.Bottom - h + 1;
    return r;
}

int DrawingToPaintBox(int v, int pictureOrigin, double scale)
{
    // Example: origin 100 and scale 0.5 put drawing x=300 at paint-box x=100.
    return roundi((v - pictureOrigin) * scale);
}

int PaintBoxToDrawing(int v, int pictureOrigin, double scale)
{
    // The inverse of DrawingToPaintBox: 100 at scale 0.5 and origin 100 gives back 300. A scale of
    // zero or less answers the origin instead of dividing.
    return scale > 0 ? roundi(v / scale) + pictureOrigin : pictureOrigin;
}

namespace {

// One axis of the magnifier: source span [lo, hi] in drawing pixels, the destination's far edge and the cross shift.
void magAxis(double centre, double f, int paintBoxSize, int drawingSize, int &lo, int &hi, int &destFar, int &offset)
{
    // The span is how many drawing pixels fill the box at this zoom; a box of 200 at f=2 shows
    // 100.
    const double span = paintBoxSize / f;
    lo = roundi(centre - span / 2);
    // Example: centre 30, span 100 gives lo=-20; the source is clamped to 0, and offset=-40 moves
    // the cross left to dest 100-40=60, which is 30*2.
    if (lo < 0) {
        offset = roundi(lo * f);
        lo = 0;
    }
    hi = roundi(lo + span);
    // Example: a drawing 60 wide with span 100 gives hi=60 and destFar=round(200*0.6)=120;
    // offset=60-60=0 puts the cross at 120/2=60.
    if (drawingSize < roundi(span)) {
        // The whole drawing is smaller than the view: show all of it at the chosen zoom, not stretched to fill.
        hi = drawingSize;
        destFar = roundi(destFar * (drawingSize / span));
        // The cross marks the centre on the drawing as it is now placed.
        offset = roundi(centre * f) - destFar / 2;
    } else if (hi > drawingSize) {
        offset = roundi((hi - drawingSize) * f);
        hi = drawingSize;
        lo = drawingSize - roundi(span);
    }
}

} // namespace

MagRects MagnifierRects(double centreX, double centreY, int zoomPercent, const QSize &paintBox, const TRect &drawing)
{
    MagRects m;
    // Dest begins as the whole box; magAxis may shrink its far edges when the drawing is smaller
    // than the view.
    m.Dest = Rect(0, 0, paintBox.width(), paintBox.height());
    // A zoom of zero or less, or an empty box, answers only this Dest, with Src and the offsets
    // untouched.
    if (zoomPercent <= 0 || paintBox.isEmpty())
        return m;
    // The percent becomes a factor, so 200 shows each drawing pixel 2 box pixels wide.
    const double f = zoomPercent / 100.0;
    magAxis(centreX, f, paintBox.width(), drawing.Width(), m.Src.Left, m.Src.Right, m.Dest.Right, m.CursorOffsetX);
    magAxis(centreY, f, paintBox.height(), drawing.Height(), m.Src.Top, m.Src.Bottom, m.Dest.Bottom, m.CursorOffsetY);
    return m;
}

int RestoredMagnifierZoom(int stored)
{
    return std::max(stored, kLowestMagnifierZoom);
}

} // namespace magpan

// ---------------------------------------------------------------------------------------------------------------
// The paint box: paints and takes the mouse for its form.

class TMagPanPaintBox : public QWidget
{
public:
    explicit TMagPanPaintBox(TfrmAdvLMagPan_Base *form, QWidget *parent)
        : QWidget(parent), fForm(form)
    {
        // Opaque is correct because paintEvent fills the whole box white before the form paints.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Move events arrive without a held button too; the pan form checks its own drag state
        // before acting on them.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        fForm->PaintBox1Paint(p);
    }
    void mousePressEvent(QMouseEvent *e) override { fForm->PaintBox1MouseDown(e); }
    void mouseMoveEvent(QMouseEvent *e) override { fForm->PaintBox1MouseMove(e); }
    void mouseReleaseEvent(QMouseEvent *e) override { fForm->PaintBox1MouseUp(e); }
    void leaveEvent(QEvent *) override { fForm->PaintBox1MouseLeave(); }
    void resizeEvent(QResizeEvent *) override { fForm->PaintBox1Resize(); }

private:
    TfrmAdvLMagPan_Base *fForm;
};

// ---------------------------------------------------------------------------------------------------------------
// TfrmAdvMagPan_Base

TfrmAdvMagPan_Base::TfrmAdvMagPan_Base(QWidget *parent)
    : TdlgAdvBaseNP(parent)
{
    SetName(QStringLiteral("frmAdvMagPan_Base"));
    SetCaption(QStringLiteral("Tallyvane Pan Window"));
    // A tool window of the window that owns it: above that window only, never above other programs or the
    // program's own dialogs.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetBorderStyle(bsSizeToolWin);
    setModal(false);
    resize(262, 188);
    // Room for the title and the title bar's buttons: the window manager cuts a title that does not fit.
    setMinimumWidth(QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(Caption()) + 120);
    // The PosSaver defaults match the starting size set just above.
    PosSaver->DefaultWidth = 262;
    PosSaver->DefaultHeight = 188;

    // A tool window has no OK or Cancel.
    btnOK->hide();
    btnCancel->hide();

    Panel1 = new TAdvPanel(pnlDialog);
    Panel1->SetColor(0xFFFFFF);
    Panel1->resize(width(), kBottomPanelHeight);
    // The zoom panel sits along the bottom of the dialog's panel, beneath the paint area that
    // subclasses add.
    DialogLayout()->SetAlign(Panel1, alBottom);
    Label1 = new QLabel(QStringLiteral("Zoom:"), Panel1);
    Label1->adjustSize();
    Label1->move(8, (kBottomPanelHeight - Label1->height()) / 2);
    TrackBar1 = new QSlider(Qt::Horizontal, Panel1);
    TrackBar1->setGeometry(56, 2, 150, kBottomPanelHeight - 4);
    // Subclasses set their own range; TfrmAdvLMagPan_Base uses 1..200.
    TrackBar1->setRange(0, 100);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    // The filter sees the panel's resizes, so Panel1Resize lays the slider out again (see
    // eventFilter).
    Panel1->installEventFilter(this);

    // Each resize restarts this timer (FormResize), and its timeout only stops it; the pan form
    // repaints on the timeout.
    timResize.setSingleShot(true);
    timResize.setInterval(kResizeSettleMs);
    QObject::connect(&timResize, &QTimer::timeout, this, [this] { timResizeTimer(); });

    // FormClose always turns a close into a hide.
    OnClose = [this](TCloseAction &Action) { FormClose(Action); };
    QObject::connect(afsDialog, &TAdvFormStyler::StyleChanged, this, [this](TTMSStyle) { themeApplied(); });
    // Lays the slider out once for the panel's starting width.
    Panel1Resize();
}

void TfrmAdvMagPan_Base::themeApplied()
{
    // The track bar's marks and thumb take the theme's application colour.
    if (AppColor() == 0)
        return;
    QPalette pal = TrackBar1->palette();
    const QColor c = WinColor(AppColor());
    pal.setColor(QPalette::Highlight, c);
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::Button, c);
    TrackBar1->setPalette(pal);
}

void TfrmAdvMagPan_Base::SetAllowCloseButton(bool value)
{
    // The value is stored even when the flags already match; only a real change touches the
    // window.
    FAllowCloseButton = value;
    if (value == windowFlags().testFlag(Qt::WindowCloseButtonHint))
        return;
    // Changing the flags of a shown window hides it; show it again where it was.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowCloseButtonHint, value);
    setWindowFlag(Qt::WindowSystemMenuHint, value);
    if (shown)
        show();
}

void TfrmAdvMagPan_Base::FormShow()
{
    TdlgAdvBaseNP::FormShow();
    themeApplied();
    // HaveShown gates CloseAndFreeForm, HideWindow and CloseWindow in the component, so a form
    // that was never shown is not closed.
    fHaveShown = true;
    // Cleared here so that a later close by the user is reported again; a close started by the
    // component sets it first.
    FProgramClose = false;
}

void TfrmAdvMagPan_Base::FormActivate()
{
    // Sizes here are client sizes on both sides, so the kept size needs no allowance for the caption.
    if (FSavedHeight != -1 && FSavedWidth != -1) {
        PosSaver->SetWindowHeight(FSavedHeight);
        PosSaver->SetWindowWidth(FSavedWidth);
    }
    TdlgAdvBaseNP::FormActivate();
    // Later activations must not move the window back to where it was first placed.
    PosSaver->UsePlacement = false;
}

void TfrmAdvMagPan_Base::FormCloseQuery(bool &CanClose)
{
    // The size is kept before the base query runs, for FormActivate to hand back to PosSaver at
    // the next showing.
    FSavedHeight = height();
    FSavedWidth = width();
    TdlgAdvBaseNP::FormCloseQuery(CanClose);
    // Turned back on so the next activation places the window again; FormActivate turns it off
    // after that placement.
    PosSaver->UsePlacement = true;
}

void TfrmAdvMagPan_Base::FormClose(TCloseAction &Action)
{
    // The form is only hidden; the component decides when to free it.
    Action = caHide;
    if (FProgramClose)
        return;
    // Only a close by the user reaches here; the notice goes out as a signal, which AdoptForm
    // connects queued, and as a posted message to the message handle, when one is set.
    Q_EMIT UserClosed();
    if (FMessageHandle)
        QCoreApplication::postEvent(FMessageHandle, new QEvent(MessageEventType(WM_MAGPAN_USERCLOSE)));
}

void TfrmAdvMagPan_Base::FormResize()
{
    // A stream of resizes keeps restarting the timer, so it times out once, about 1 second after
    // the last one.
    timResize.start();
}

void TfrmAdvMagPan_Base::timResizeTimer()
{
    timResize.stop();
}

void TfrmAdvMagPan_Base::Panel1Resize()
{
    // The slider starts 16 pixels past the label's width and keeps 8 pixels free on the right; its
    // width never goes below zero.
    const int left = Label1->width() + 16;
    TrackBar1->setGeometry(left, TrackBar1->y(), std::max(0, Panel1->width() - left - 8), TrackBar1->height());
    // Over the 1..200 range, this gives a tick every 5 on a panel at least 240 wide and every 10
    // on a narrower one.
    TrackBar1->setTickInterval(Panel1->width() >= 240 ? 5 : 10);
}

void TfrmAdvMagPan_Base::resizeEvent(QResizeEvent *event)
{
    TdlgAdvBaseNP::resizeEvent(event);
    // While fBusy is set, resizes do not restart the settle timer or run a subclass's FormResize.
    if (!fBusy)
        FormResize();
}

bool TfrmAdvMagPan_Base::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel1 && event->type() == QEvent::Resize)
        Panel1Resize();
    return TdlgAdvBaseNP::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------------
// TfrmAdvLMagPan_Base

TfrmAdvLMagPan_Base::TfrmAdvLMagPan_Base(QWidget *parent)
    : TfrmAdvMagPan_Base(parent)
{
    SetName(QStringLiteral("frmAdvLMagPan_Base"));
    resize(316, 200);
    // The paint box fills the main panel and routes painting and mouse input to this form's
    // PaintBox1 handlers.
    PaintBox1 = new TMagPanPaintBox(this, pnlDlgMain);
    auto *layout = new TAlignLayout(pnlDlgMain);
    layout->SetAlign(PaintBox1, alClient);
    // Zoom is a percent from 1 to 200, and the slider's value is the zoom.
    TrackBar1->setRange(1, 200);
    TrackBar1->setValue(1);
    // The lambda calls the virtual TrackBar1Change, so subclass overrides also run for moves made
    // by SetZoom.
    QObject::connect(TrackBar1, &QSlider::valueChanged, this, [this](int position) { TrackBar1Change(position); });
}

void TfrmAdvLMagPan_Base::SetDrawingRect(const TRect &value)
{
    fDrawingRect = value;
}

int TfrmAdvLMagPan_Base::Zoom() const
{
    return TrackBar1->value();
}

void TfrmAdvLMagPan_Base::SetZoom(int value)
{
    // Moving the bar from here is no zoom of the user's.
    const tvxl::Temporarily<bool> quiet(fZoomChange, true);
    TrackBar1->setValue(value);
}

void TfrmAdvLMagPan_Base::TrackBar1Change(int position)
{
    // Ignored while a zoom change is already in progress, while the window is hidden, or when no
    // one listens.
    if (fZoomChange || !isVisible() || !OnZoom)
        return;
    // Set while OnZoom runs, so that a handler moving the bar (SetZoom) or calling setPanRectZoom
    // does not start another zoom.
    const tvxl::Temporarily<bool> zooming(fZoomChange, true);
    OnZoom(position, this);
}

// ---------------------------------------------------------------------------------------------------------------
// TfrmAdvLPan

TfrmAdvLPan::TfrmAdvLPan(QWidget *parent)
    : TfrmAdvLMagPan_Base(parent)
{
    SetName(QStringLiteral("frmAdvLPan"));
    resize(295, 195);
    // The minimum size keeps the paint box usable when the window is shrunk.
    setMinimumSize(130, 120);
    PosSaver->DefaultWidth = 295;
    PosSaver->DefaultHeight = 195;
    PaintBox1->setCursor(Qt::SizeAllCursor);
}

void TfrmAdvLPan::SetDrawingRect(const TRect &value)
{
    fDrawingRect = value;
    // The picture rectangle starts equal to the drawing rectangle; it is the origin for mapping
    // between drawing and paint box.
    fPictureRect = value;
    if (!isEmptyRect(value)) {
        fitToAspect();
        // The scale is paint-box pixels per drawing pixel, taken from the height: a box 150 high
        // over a drawing 600 high gives 0.25.
        fScale = static_cast<double>(PaintBox1->height()) / value.Height();
    }
    // INT_MIN marks that no pan rectangle is mapped, and it is set even for an empty drawing; it
    // stays until setPanRectZoom maps one, and until then nothing is drawn and clicks move
    // nothing.
    fPanRectLeft = INT_MIN;
    PaintBox1->update();
}

void TfrmAdvLPan::fitToAspect()
{
    // fResizing guards against re-entry: the resize below can lead back into FormResize and so
    // into this function.
    if (fResizing || isEmptyRect(fDrawingRect))
        return;
    const tvxl::Temporarily<bool> resizing(fResizing, true);
    // The layout must have placed the paint box for its size to count.
    const auto placePaintBox = [this] {
        for (QLayout *l : {layout(), pnlDialog->layout(), pnlDlgMain->layout()})
            if (l)
                l->activate();
    };
    placePaintBox();
    // The box grows in one direction only, so the window's new size is its old size plus that
    // growth.
    const magpan::AspectGrowth g = magpan::PanAspectGrowth(PaintBox1->size(), fDrawingRect);
    if (g.Width != 0 || g.Height != 0) {
        resize(width() + g.Width, height() + g.Height);
        // Layouts are placed again, so the caller's scale is read from the paint box's new height.
        placePaintBox();
    }
}

void TfrmAdvLPan::FormResize()
{
    // The base call restarts the settle timer before the window is refitted.
    TfrmAdvLMagPan_Base::FormResize();
    if (fResizing || isEmptyRect(fDrawingRect))
        return;
    fitToAspect();
    fScale = static_cast<double>(PaintBox1->height()) / fDrawingRect.Height();
    // The rectangle follows the new scale.
    if (fPanRectLeft != INT_MIN)
        mapPanRect();
}

void TfrmAdvLPan::mapPanRect()
{
    // Horizontal edges use the picture's Left and vertical edges its Top as origin, all at the one
    // scale.
    fPanRectLeft = magpan::DrawingToPaintBox(fPanRect.Left, fPictureRect.Left, fScale);
    fPanRectTop = magpan::DrawingToPaintBox(fPanRect.Top, fPictureRect.Top, fScale);
    fPanRectRight = magpan::DrawingToPaintBox(fPanRect.Right, fPictureRect.Left, fScale);
    fPanRectBottom = magpan::DrawingToPaintBox(fPanRect.Bottom, fPictureRect.Top, fScale);
}

void TfrmAdvLPan::timResizeTimer()
{
    TfrmAdvLMagPan_Base::timResizeTimer();
    // The paint skipped while resizing is done now that the size has settled.
    PaintBox1->update();
}

void TfrmAdvLPan::setPanRectZoom(const TRect &NewPanRect, int NewZoom)
{
    // Ignored during a zoom the user started here, so the viewer's reply does not move the slider
    // back. Also ignored for a zero-height drawing, which would divide by zero.
    if (fZoomChange || fDrawingRect.Height() == 0)
        return;
    fPanRect = NewPanRect;
    // SetZoom moves the slider quietly, so no OnZoom goes back to the viewer.
    SetZoom(NewZoom);
    fScale = static_cast<double>(PaintBox1->height()) / fDrawingRect.Height();
    mapPanRect();
    PaintBox1->update();
}

void TfrmAdvLPan::drawPanRect()
{
    PaintBox1->update();
}

void TfrmAdvLPan::centreOn(int X, int Y)
{
    // Without a rectangle there is nothing to move (and no size to keep).
    if (fPanRectLeft == INT_MIN)
        return;
    // The rectangle keeps its current pixel size and is only moved.
    const TRect r = magpan::CentrePanRect(PaintBoxPanRect(), X, Y, PaintBox1->size());
    fPanRectLeft = r.Left;
    fPanRectTop = r.Top;
    fPanRectRight = r.Right;
    fPanRectBottom = r.Bottom;
    drawPanRect();
    // The moved rectangle is converted back into drawing coordinates. At scale 0.25 and origin 0,
    // a paint-box Left of 10 becomes drawing x 40.
    fPanRect = Rect(magpan::PaintBoxToDrawing(r.Left, fPictureRect.Left, fScale),
                    magpan::PaintBoxToDrawing(r.Top, fPictureRect.Top, fScale),
                    magpan::PaintBoxToDrawing(r.Right, fPictureRect.Left, fScale),
                    magpan::PaintBoxToDrawing(r.Bottom, fPictureRect.Top, fScale));
    if (OnPan)
        OnPan(QPoint((fPanRect.Left + fPanRect.Right) / 2, (fPanRect.Top + fPanRect.Bottom) / 2), this);
}

void TfrmAdvLPan::PaintBox1MouseDown(QMouseEvent *event)
{
    // OnStartPan fires for any button; fStartSent records it so that a later hide can balance it
    // with OnStopPan.
    if (OnStartPan) {
        fStartSent = true;
        OnStartPan(this);
    }
    if (event->button() != Qt::LeftButton)
        return;
    // -1 marks a drag with the left button, which the move and release handlers check for.
    fMouseButtons = -1;
    fPanning = true;
    const QPoint p = event->position().toPoint();
    fPanX = p.x();
    fPanY = p.y();
    // A click alone moves the rectangle to centre on the click.
    centreOn(p.x(), p.y());
}

void TfrmAdvLPan::PaintBox1MouseMove(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // Moves outside a left drag, or to the same pixel as before, do nothing.
    if (fMouseButtons != -1 || (p.x() == fPanX && p.y() == fPanY))
        return;
    fPanX = p.x();
    fPanY = p.y();
    centreOn(p.x(), p.y());
}

void TfrmAdvLPan::PaintBox1MouseUp(QMouseEvent *event)
{
    // Only the release of a drag that began here moves the rectangle.
    const bool dragging = fMouseButtons == -1;
    fMouseButtons = 0;
    fPanning = false;
    fStartSent = false;
    // OnStopPan fires on every release, whether or not a drag was under way.
    if (OnStopPan)
        OnStopPan(this);
    if (dragging) {
        const QPoint p = event->position().toPoint();
        centreOn(p.x(), p.y());
    }
}

void TfrmAdvLPan::PaintBox1MouseLeave()
{
    // Leaving ends the pan notice, but the drag state is left as it is.
    fStartSent = false;
    if (OnStopPan)
        OnStopPan(this);
}

void TfrmAdvLPan::hideEvent(QHideEvent *event)
{
    // A window closed while its button is held gets no release: the viewer must not stay paused for a pan that
    // has ended.
    fMouseButtons = 0;
    fPanning = false;
    // OnStopPan is sent only when a start notice is still open, and the exchange clears it in the
    // same step.
    if (std::exchange(fStartSent, false) && OnStopPan)
        OnStopPan(this);
    TfrmAdvLMagPan_Base::hideEvent(event);
}

void TfrmAdvLPan::PaintBox1Paint(QPainter &canvas)
{
    // While resizes settle, only the white fill from the paint box shows.
    if (timResize.isActive())
        return;
    if (isVisible() && !isEmptyRect(fDrawingRect) && OnPaintDrawing)
        OnPaintDrawing(canvas, fDrawingRect, Rect(0, 0, PaintBox1->width(), PaintBox1->height()), this);
    // Without a mapped rectangle only the drawing is painted.
    if (fPanRectLeft == INT_MIN)
        return;
    // Blue, one pixel, not-xor where the device allows it, so the rectangle stays visible on any drawing.
    const tvxl::PainterState state(canvas);
    std::unique_ptr<GdiNotXorScope> notXor;
    if (GdiNotXorScope::Supported(canvas))
        notXor = std::make_unique<GdiNotXorScope>(canvas);
    canvas.setPen(QPen(QColor(0, 0, 0xFF), 1, Qt::SolidLine));
    canvas.setBrush(Qt::NoBrush);
    // The corners are the inclusive edge pixels; closing the line back at the first point gives
    // all four sides.
    const QPoint ring[] = {{fPanRectLeft, fPanRectTop}, {fPanRectRight, fPanRectTop},
                           {fPanRectRight, fPanRectBottom}, {fPanRectLeft, fPanRectBottom},
                           {fPanRectLeft, fPanRectTop}};
    canvas.drawPolyline(ring, 5);
}

// ---------------------------------------------------------------------------------------------------------------
// TfrmAdvLMag

TfrmAdvLMag::TfrmAdvLMag(QWidget *parent)
    : TfrmAdvLMagPan_Base(parent)
{
    SetName(QStringLiteral("frmAdvLMag"));
    resize(260, 240);
    setMinimumSize(260, 240);
    PosSaver->DefaultWidth = 260;
    PosSaver->DefaultHeight = 240;
    PaintBox1->setCursor(Qt::CrossCursor);
    // The magnifier starts at 100 percent until PosSaver restores a saved zoom.
    SetZoom(kDefaultMagnifierZoom);
}

void TfrmAdvLMag::PosSaverRestoring(void *Sender)
{
    TfrmAdvLMagPan_Base::PosSaverRestoring(Sender);
    // Zooms stored below 10 are raised to 10; the default is 100.
    SetZoom(magpan::RestoredMagnifierZoom(PosSaver->restoreInteger(kMagnifierKey, kDefaultMagnifierZoom)));
}

void TfrmAdvLMag::PosSaverSaving(void *Sender)
{
    TfrmAdvLMagPan_Base::PosSaverSaving(Sender);
    // Saves the slider's current value, which is the zoom percent.
    PosSaver->saveInteger(kMagnifierKey, Zoom());
}

void TfrmAdvLMag::SetDrawingRect(const TRect &value)
{
    fDrawingRect = value;
    fPictureRect = value;
    // The drawing's new size changes how the source span is clamped, so the rectangles are
    // recomputed.
    calcRects();
    PaintBox1->update();
}

void TfrmAdvLMag::SetZoom(int value)
{
    // The base moves the slider quietly; TrackBar1Change runs but skips OnZoom, and the recompute
    // here covers the new zoom.
    TfrmAdvLMagPan_Base::SetZoom(value);
    calcRects();
    PaintBox1->update();
}

void TfrmAdvLMag::TrackBar1Change(int position)
{
    // Recomputes after every slider change, including the quiet ones where the base skips OnZoom.
    TfrmAdvLMagPan_Base::TrackBar1Change(position);
    calcRects();
    PaintBox1->update();
}

void TfrmAdvLMag::PaintBox1Resize()
{
    // The span depends on the paint box's size, so a resize recomputes the rectangles; the next
    // paint shows them.
    calcRects();
}

void TfrmAdvLMag::PanTo(double X, double Y)
{
    // No recompute or repaint while inhibited, or when the point has not moved.
    if (fPanInhibit || (X == fCursorX && Y == fCursorY))
        return;
    fCursorX = X;
    fCursorY = Y;
    calcRects();
    PaintBox1->update();
}

void TfrmAdvLMag::calcRects()
{
    // With an empty drawing, the previous rectangles stay as they are.
    if (isEmptyRect(fDrawingRect))
        return;
    const magpan::MagRects m =
        magpan::MagnifierRects(fCursorX, fCursorY, Zoom(), PaintBox1->size(), fDrawingRect);
    fSrcRect = m.Src;
    fDestRect = m.Dest;
    fCursorOffsetX = m.CursorOffsetX;
    fCursorOffsetY = m.CursorOffsetY;
}

void TfrmAdvLMag::PaintBox1Paint(QPainter &canvas)
{
    // Nothing is painted for an empty source rectangle.
    if (isVisible() && OnPaintDrawing && !isEmptyRect(fSrcRect))
        OnPaintDrawing(canvas, fSrcRect, fDestRect, this);
    canvas.setPen(QPen(Qt::red, 1, Qt::SolidLine));
    // The cross sits at the middle of the destination, shifted by the offset magAxis gives when
    // the source is clamped at an edge. It is drawn even when the drawing is not painted.
    const int x = fDestRect.Width() / 2 + fCursorOffsetX;
    const int y = fDestRect.Height() / 2 + fCursorOffsetY;
    canvas.drawLine(x, 0, x, PaintBox1->height());
    canvas.drawLine(0, y, PaintBox1->width(), y);
}

// ---------------------------------------------------------------------------------------------------------------
// TNXWAdvMagPan_Base

TNXWAdvMagPan_Base::TNXWAdvMagPan_Base(QWidget *AOwner)
    : QObject(nullptr), TNXWAdvBaseDlgNP(AOwner)
{
}

TNXWAdvMagPan_Base::~TNXWAdvMagPan_Base()
{
    // A form that still exists is closed and freed, keeping its size first when it has been shown.
    if (Form())
        CloseAndFreeForm();
}

bool TNXWAdvMagPan_Base::Visible() const
{
    return Form() && Form()->isVisible();
}

void TNXWAdvMagPan_Base::SetVisible(bool value)
{
    // ShowWindow is virtual, so the subclasses create the form here; hiding does nothing when
    // there is no form.
    if (value)
        ShowWindow();
    else if (Form())
        HideWindow();
}

void TNXWAdvMagPan_Base::AdoptForm(std::unique_ptr<TfrmAdvMagPan_Base> form)
{
    // The raw pointer is kept for the lambda, because the unique_ptr moves into the dialog slot
    // below.
    TfrmAdvMagPan_Base *f = form.get();
    // The owner widget may go first and take its child windows with it; the wrapper then lets go of the form.
    QObject::connect(f, &QObject::destroyed, this, [this, f] {
        // release() hands the pointer over without deleting it, since Qt is already destroying the
        // form; the check skips a form that is no longer this component's dialog.
        if (Dialog() == f)
            (void)TakeDialog().release();
    });
    // Queued, so that a host hiding the window in its handler does not free the form inside its own close.
    QObject::connect(f, &TfrmAdvMagPan_Base::UserClosed, this, &TNXWAdvMagPan_Base::UserClosed,
                     Qt::QueuedConnection);
    SetDialog(std::move(form));
}

void TNXWAdvMagPan_Base::CloseAndFreeForm()
{
    TfrmAdvMagPan_Base *f = Form();
    if (!f)
        return;
    // A form never shown is not closed, and its size is not kept.
    if (f->HaveShown()) {
        // Marked as the program's own close, so FormClose sends no UserClosed.
        f->SetProgramClose(true);
        f->Close();
        FSavedHeight = f->height();
        FSavedWidth = f->width();
    }
    // The form's signals are cut before it is deleted, so its destroyed handler no longer reaches
    // this component.
    QObject::disconnect(f, nullptr, this, nullptr);
    TakeDialog().reset();
}

void TNXWAdvMagPan_Base::ShowWindow()
{
    TfrmAdvMagPan_Base *f = Form();
    if (!f)
        return;
    // Passes the kept settings to the form without showing it; each subclass calls show after its
    // own settings.
    InitDialog();
    f->SetAllowCloseButton(FAllowCloseButton);
    f->SetMessageHandle(FMessageHandle);
    f->SetSavedHeight(FSavedHeight);
    f->SetSavedWidth(FSavedWidth);
}

void TNXWAdvMagPan_Base::HideWindow()
{
    TfrmAdvMagPan_Base *f = Form();
    // Only marks the close as the program's own; the subclasses' HideWindow then calls
    // CloseAndFreeForm.
    if (f && f->HaveShown())
        f->SetProgramClose(true);
}

void TNXWAdvMagPan_Base::CloseWindow()
{
    TfrmAdvMagPan_Base *f = Form();
    if (!f || !f->HaveShown())
        return;
    // The size is kept first, so that SavedHeight and SavedWidth and the next ShowWindow still
    // have it; the form itself is kept.
    FSavedHeight = f->height();
    FSavedWidth = f->width();
    f->SetProgramClose(true);
    f->Close();
}

void TNXWAdvMagPan_Base::Restore()
{
    if (TfrmAdvMagPan_Base *f = Form())
        f->setWindowState(f->windowState() & ~Qt::WindowMinimized);
}

void TNXWAdvMagPan_Base::Minimize()
{
    if (TfrmAdvMagPan_Base *f = Form())
        f->setWindowState(f->windowState() | Qt::WindowMinimized);
}

bool TNXWAdvMagPan_Base::HaveShown() const
{
    return Form() && Form()->HaveShown();
}

int TNXWAdvMagPan_Base::SavedHeight() const
{
    // An existing form answers with its live size; otherwise the size kept at its last close is
    // used.
    return Form() ? Form()->height() : FSavedHeight;
}

int TNXWAdvMagPan_Base::SavedWidth() const
{
    return Form() ? Form()->width() : FSavedWidth;
}

void TNXWAdvMagPan_Base::SetMessageHandle(QObject *value)
{
    FMessageHandle = value;
    if (TfrmAdvMagPan_Base *f = Form())
        f->SetMessageHandle(value);
}

void TNXWAdvMagPan_Base::SetAllowCloseButton(bool value)
{
    FAllowCloseButton = value;
    if (TfrmAdvMagPan_Base *f = Form())
        f->SetAllowCloseButton(value);
}

// ---------------------------------------------------------------------------------------------------------------
// TNXWAdvLMagPan_Base

void TNXWAdvLMagPan_Base::SetDrawingRect(const TRect &value)
{
    fDrawingRect = value;
    // Stored for the next ShowWindow and passed on at once when a raster form exists.
    if (TfrmAdvLMagPan_Base *f = RasterForm())
        f->SetDrawingRect(value);
}

void TNXWAdvLMagPan_Base::SetPictureRect(const TRect &value)
{
    fPictureRect = value;
    if (TfrmAdvLMagPan_Base *f = RasterForm())
        f->SetPictureRect(value);
}

void TNXWAdvLMagPan_Base::SetOnPaintDrawing(TNXWMagPanPaintEvent value)
{
    keepAndPass(fOnPaintDrawing, std::move(value), RasterForm(), &TfrmAdvLMagPan_Base::OnPaintDrawing);
}

void TNXWAdvLMagPan_Base::SetOnZoom(TZoomNotifyEvent value)
{
    keepAndPass(fOnZoom, std::move(value), RasterForm(), &TfrmAdvLMagPan_Base::OnZoom);
}

void TNXWAdvLMagPan_Base::ShowWindow()
{
    TNXWAdvMagPan_Base::ShowWindow();
    // The forms that TNXWAdvLPan and TNXWAdvLMag create are raster forms, so the cast only fails
    // when no form exists.
    TfrmAdvLMagPan_Base *f = RasterForm();
    if (!f)
        return;
    f->OnPaintDrawing = fOnPaintDrawing;
    f->OnZoom = fOnZoom;
    // For the pan form, this sets the pan rectangle back to unmapped; the caller's SetPanRect
    // follows.
    f->SetDrawingRect(fDrawingRect);
}

void TNXWAdvLMagPan_Base::HideWindow()
{
    TNXWAdvMagPan_Base::HideWindow();
    // The drawing rectangle is cleared, so the next ShowWindow passes an empty rectangle unless
    // SetDrawingRect is called again.
    fDrawingRect = TRect{};
}

// ---------------------------------------------------------------------------------------------------------------
// TNXWAdvLPan

TRect TNXWAdvLPan::PanRect() const
{
    // While a form is open, its live rectangle is answered, since dragging changes it there.
    return PanForm() ? PanForm()->PanRect() : fPanRect;
}

void TNXWAdvLPan::SetPanRect(const TRect &value)
{
    fPanRect = value;
    if (TfrmAdvLPan *f = PanForm())
        f->SetPanRect(value);
}

void TNXWAdvLPan::SetPanRectZoom(const TRect &NewPanRect, int NewZoom)
{
    // Ignored when no form exists; nothing is kept for later.
    if (TfrmAdvLPan *f = PanForm())
        f->setPanRectZoom(NewPanRect, NewZoom);
}

void TNXWAdvLPan::SetOnPan(TPanNotifyEvent value)
{
    keepAndPass(fOnPan, std::move(value), PanForm(), &TfrmAdvLPan::OnPan);
}

void TNXWAdvLPan::SetOnStartPan(TNotifyEvent value)
{
    keepAndPass(FOnStartPan, std::move(value), PanForm(), &TfrmAdvLPan::OnStartPan);
}

void TNXWAdvLPan::SetOnStopPan(TNotifyEvent value)
{
    keepAndPass(FOnStopPan, std::move(value), PanForm(), &TfrmAdvLPan::OnStopPan);
}

void TNXWAdvLPan::ShowWindow()
{
    // Both events are checked before any form is made, so a failed show leaves nothing created.
    if (!fOnPaintDrawing)
        throw eNXWMissingEvent(QStringLiteral("OnPaintDrawing not assigned"));
    if (!fOnPan)
        throw eNXWMissingEvent(QStringLiteral("OnPan not assigned"));
    // The form is created once, with the owner as its parent; AdoptForm watches for the owner
    // destroying it.
    if (!Form())
        AdoptForm(std::make_unique<TfrmAdvLPan>(Owner()));
    TNXWAdvLMagPan_Base::ShowWindow();
    TfrmAdvLPan *f = PanForm();
    f->SetPanRect(fPanRect);
    f->OnPan = fOnPan;
    f->OnStartPan = FOnStartPan;
    f->OnStopPan = FOnStopPan;
    f->show();
}

void TNXWAdvLPan::HideWindow()
{
    if (TfrmAdvLPan *f = PanForm())
        fPanRect = f->PanRect();
    TNXWAdvLMagPan_Base::HideWindow();
    CloseAndFreeForm();
}

// ---------------------------------------------------------------------------------------------------------------
// TNXWAdvLMag

void TNXWAdvLMag::PanTo(double X, double Y)
{
    // Forwarded only to an open magnifier; the point is not kept for a later form.
    if (TfrmAdvLMag *f = MagForm())
        f->PanTo(X, Y);
}

void TNXWAdvLMag::ShowWindow()
{
    if (!Form())
        AdoptForm(std::make_unique<TfrmAdvLMag>(Owner()));
    TNXWAdvLMagPan_Base::ShowWindow();
    MagForm()->show();
}

void TNXWAdvLMag::HideWindow()
{
    // Only the zoom outlives the freed form, and only through the PosSaver save.
    TNXWAdvLMagPan_Base::HideWindow();
    CloseAndFreeForm();
}
