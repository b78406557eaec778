#pragma once
// The drawing navigator: a widget that shows one shared CAD drawing at a scale (device pixels per drawing unit) and
// a picture rectangle (where the drawing's extents lie on the widget), and moves and scales that view. It renders
// through the CAD renderer into square tiles it keeps, several at a time on several threads, and shows the view as
// the tiles it covers: a pan by whole pixels renders only the tiles it uncovers. A frame waits only for tiles drawn
// within a frame's budget of visits; what that leaves undrawn, the tiles around the view and those of the wheel's
// next zoom levels are rendered on worker threads while the GUI thread goes on, and handed back to it when done, so
// that the next pan or wheel step finds its tiles made. A render whose view changed is abandoned. OnPaint gets a
// painter on a back buffer holding the drawing so that what a host draws over the drawing (takeoffs, not-xor
// highlights) stays until the drawing is shown again.
//
// Worker threads read the drawing: whatever changes it (layers, layouts, display settings) calls the drawing's
// StopReaders first, which moves its revision on (no tile drawn before is shown again), then InvalidateDrawing.
//
// Coordinates: "drawing" coordinates are the current layout's, turned by the drawing's Rotation (what the renderer
// shows); Y grows upwards. The object snap works on unturned layout coordinates; GetDrawingCoords converts.

#include "platform/cad/drawing.h"
#include "platform/cad/load.h"
#include "platform/cad/snap.h"
#include "platform/cad/tiles.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/input.h"
#include "platform/vcl/notify_event.h"
#include "platform/vcl/rect.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

class QPainter;
class QRegion;
class QTimer;

namespace cad {

// The navigator's state flags (ordinals 0 to 15); callers set and clear them around multi-step changes.
enum TNavigatorState : int {
    nsScrollChanging = 0, // scroll bars are being brought in step with the view
    nsZooming = 1,        // a zoom or a scroll-bar drag is under way
    nsMoving = 2,         // the picture is being moved
    nsSettingView = 3,    // a view (fit, viewport) is being set up
    nsLoading = 4,
    nsPainting = 5,
};

using TNavigatorPaintEvent = std::function<void(void *Sender, QPainter &Canvas, const QRect &ClientRect)>;

class TDrawingNavigator : public QWidget
{
    Q_OBJECT

public:
    explicit TDrawingNavigator(QWidget *parent = nullptr);
    ~TDrawingNavigator() override;

    // --- The picture.
    const TDrawingPtr &Drawing() const { return fDrawing; }
    // Shows another drawing (or none); raises OnPictureChange when it differs from the one shown. The tiles the
    // view shows are kept with the drawing it showed, and a drawing shown again unchanged shows the tiles kept of it.
    // Renders of the drawing before still running on worker threads are cancelled, not waited for: they end on their
    // own, reading that drawing (and keeping it) until they do.
    void SetDrawing(TDrawingPtr drawing);
    // Reads a file through the CAD readers and shows it; the view is not fitted. Raises ECADLoadError.
    void LoadFromFile(const QString &path, const TLoadOptions &options);

    // --- The view. Scale: device pixels per drawing unit.
    double Scale() const { return fScale; }
    // The screen rectangle of the drawing's extents, in client pixels (doubles), and rounded (saturated).
    TFRect PictureRect2D() const { return fPicture; }
    TRect PictureRect() const;
    QPoint PictureRectCenter() const;
    int PictureWidth() const;
    int PictureHeight() const;
    // Extents of what is drawn (turned with the drawing), and their size in drawing units.
    TFRect Extents() const;
    double AbsWidth() const;
    double AbsHeight() const;

    // Scales by factor (or to it when absolute) about a client point, which keeps its drawing point.
    virtual void AlterScale(double factor, bool absolute, const QPointF &position);
    // Moves the picture by whole or fractional pixels (positive: right, down).
    void MovePictureRect(int dx, int dy);
    void MovePictureRect2D(double dx, double dy);
    // The whole drawing in the client area, centred.
    virtual void FitToSize();
    // The model layout's active view (its centre and height); the extents when there is none. True when a view
    // was opened.
    virtual bool OpenVPort();
    // The drawing rectangle (drawing units) shown as large as the client area allows, centred.
    void ZoomToRect(const TFRect &r);
    // While on, a drag with the left button spans a rectangle that is zoomed to when the button is released.
    bool RectZooming = false;
    // The largest scale at which every pixel coordinate of the view still fits an int with room to add.
    double MaxScale() const;

    // --- Conversions between client pixels and drawing coordinates.
    TFPoint ScreenToDrawing(const QPointF &p) const;
    QPointF DrawingToScreen(const TFPoint &p) const;
    // Rounded and kept within the device coordinate limit.
    QPoint GetPoint(const TFPoint &p) const;
    // The drawing point of a client pixel, snapped when snapping is on; AUnits takes the drawing's unit name.
    TFPoint GetDrawingCoords(int x, int y, QString &AUnits);
    // The snap answered by the last GetDrawingCoords (in unturned layout coordinates).
    const TSnapResult &LastSnap() const { return fLastSnap; }
    bool SnapEnabled = false;
    unsigned SnapMask = smAll;
    double SnapRadiusPixels = 8;
    // The unit name of an $INSUNITS code ("Inches", "Millimeters" ...); empty for none.
    static QString UnitName(int units);

    // --- Rotation of the drawing about Z (degrees); the picture keeps its top left corner and takes the size of
    // the turned extents.
    void SetDrawingRotation(double degrees);

    // --- State flags and update brackets.
    void IncludeState(int state);
    void ExcludeState(int state);
    bool HasState(int state) const;
    // Changes made between these paint once, when the outermost bracket ends.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return fUpdateCount > 0; }

    // --- Painting.
    // The painter on the back buffer the host draws over the drawing with. Outside a paint, drawing with it shows
    // at the next paint, which is requested.
    QPainter *Canvas();
    QPainter *CanvasPart(const QRegion &changed);
    const QImage &Buffer() const { return fBuffer; }
    // The drawing must be rendered again at the next paint (layer or display changes).
    void InvalidateDrawing();
    // The drawing as rendered is shown again at the next paint, with OnPaint raised over it.
    void Refresh();
    // The drawing as rendered is shown again with OnPaint raised over it, now; nothing is rendered.
    void Recompose();
    // Number of frames that had to render tiles of the drawing before they could be shown (tiles rendered ahead
    // do not count); for tests and benchmarks.
    uint64_t RenderCount() const { return fRenderCount; }
    // Tiles rendered ahead of the view so far, and whether some are still to be rendered.
    uint64_t TilesRenderedAhead() const { return fTilesAhead; }
    bool RenderingAhead() const { return !fAhead.empty() || !fRefine.empty() || !fJobs.empty(); }
    size_t TilesKept() const { return fTiles.size(); }
    // Renders every tile still due ahead now (what the workers would do batch by batch) and waits for them; for
    // tests and benchmarks.
    void FinishRenderingAhead();
    // Cancels the renders of this view running on worker threads and waits until they have stopped.
    void StopRendering();
    // Called on a worker thread before each tile it renders ahead or refines for this view, with the drawing it
    // reads; for tests that hold such a render in flight. Each render takes the one set when it starts.
    std::function<void(const TCADDrawing &)> OnWorkerTile;
    // Entities and copies looked at so far by the renders the GUI thread waited for (those of the frames).
    uint64_t VisitsWaitedFor() const { return fVisitsWaitedFor; }
    // Renders on worker threads abandoned before they were shown (the view or the drawing changed meanwhile).
    uint64_t RendersAbandoned() const { return fAbandoned; }
    // Tiles are rendered ahead only for a drawing whose view takes longer than this to render (seconds of one
    // thread): a small drawing renders any view faster than a frame lasts.
    double RenderAheadAbove = 0.004;
    // A zoom whose missing tiles would take longer than this to render (seconds of wall time, by what tiles cost
    // lately; a frame by default) is shown at once as the last frame scaled to it, and its tiles are rendered as
    // soon as the input waiting has been handled: wheel notches in quick succession each show at once, and the
    // last one is refined. Negative: never.
    double ProvisionalAbove = 0.016;
    // Whether the frame shown is such a stand-in, its tiles still to come.
    bool ShowingProvisional() const { return fProvisional; }
    // Side of a tile in pixels.
    static constexpr int kTile = 256;
    // Entities and copies a tile looks at before the copies still to come are drawn as their extents, for a frame
    // the user waits for, and at most when tiles so drawn are rendered again on worker threads (each time with a
    // budget four times the last): nested blocks and arrays can hold more copies than any frame could visit, and
    // the view shows them at once, refined while the user goes on.
    static constexpr uint64_t kFrameBudget = 250'000;
    static constexpr uint64_t kRefineBudget = 8'000'000;
    // Tiles of the view still drawn in part (some copies as their extents).
    size_t TilesIncomplete() const;

    // --- Cursor by number (the program's cursors).
    TCursor CursorId() const { return fCursorId; }
    void SetCursorId(TCursor id);

    // --- Events.
    TNotifyEvent OnPictureChange;
    TNotifyEvent OnChangeScale;
    TNotifyEvent OnPictureMove;
    TNavigatorPaintEvent OnPaint;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseExit;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    // The context-menu gesture (a right click on most systems), at a screen position.
    std::function<void(void *Sender, const QPoint &GlobalPos)> OnContextPopup;

protected:
    // Called whenever the picture moved or was rescaled (kind: scaled or moved only). This one raises
    // OnChangeScale or OnPictureMove; a derived navigator may replace it.
    virtual void Change(bool scaled);
    // The pack's own step of a change: the events.
    void ChangeEvents(bool scaled);
    // The rectangle the scale limit keeps representable; a derived navigator may widen it.
    virtual TFRect ScaleLimitRect() const { return Extents(); }
    // Wheel, resize and paint timing of a derived navigator.
    virtual void ResizeDelayed() {}
    virtual bool RenderDeferred() const { return false; }
    // The relative scale factors the view is likely to be zoomed by next (a wheel's notches); their tiles are
    // rendered ahead. Zooms made with PixelAlignedZoom on land where those tiles were made.
    virtual std::vector<double> LikelyZoomFactors() const { return {}; }
    // While on, AlterScale puts the picture's top left corner on whole pixels (moving it less than half a pixel):
    // views reached by such zooms share their pixel grid with the tiles rendered ahead for them.
    bool PixelAlignedZoom = false;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    using TLevel = TTileLevel;
    TLevel levelOf(double scale, double left, double top) const;
    // The bounds of a rectangle turned about the origin by `degrees`.
    static TFRect turned(const TFRect &r, double degrees);
    // The tiles of a level covering the level pixels [x0, x1) x [y0, y1).
    static void tilesCovering(const TLevel &level, double x0, double y0, double x1, double y1,
                              std::vector<TTileKey> &out);
    // Renders the tiles not yet kept on several threads while the GUI thread waits, and keeps them.
    void renderTiles(std::vector<TTileKey> keys);
    // A batch of tiles rendered on worker threads: refinements of tiles of the view drawn in part, or tiles ahead.
    struct TJob;
    std::vector<std::shared_ptr<TJob>> fJobs; // started and not yet handed back
    void startJob(std::vector<TTileKey> keys, uint64_t budget, bool refine);
    // Takes a finished job's tiles (the GUI thread's side of the hand-over); nothing when it was abandoned.
    void deliver(const std::shared_ptr<TJob> &job);
    // Cancels the jobs in flight; with wait, returns once none reads a drawing any more. Cancelled jobs stay in
    // fJobs until they are handed back, so that the view's end can wait for every one.
    void cancelJobs(bool wait);
    uint64_t fVisitsWaitedFor = 0;
    uint64_t fAbandoned = 0;
    // Brings fDrawingBuffer up to the view; true when it changed.
    bool renderDrawing();
    void scheduleAhead(const TLevel &level, int64_t ox, int64_t oy);
    void renderAheadStep();
    void dropTiles();
    void evictTiles(size_t keep);
    void setView(double scale, const TFRect &picture);

    TDrawingPtr fDrawing;
    double fScale = 1;
    TFRect fPicture; // Left, Top, Right, Bottom in client pixels (Top < Bottom)
    uint16_t fStates = 0;
    int fUpdateCount = 0;
    bool fPaintDue = false;
    TCursor fCursorId = crDefault;
    TSnapResult fLastSnap;

    // The drawing alone as last rendered, and the view it was rendered at; the buffer shown is a copy with the
    // host's OnPaint drawn over it.
    struct TRendered
    {
        const TCADDrawing *Drawing = nullptr;
        uint64_t Revision = 0;
        double Scale = 0;
        double Rotation = 0;
        int Layout = -1;
        double Left = 0, Top = 0;
        QSize Size;
    };
    QImage fDrawingBuffer;
    TRendered fRendered;
    TTileMap fTiles;
    uint64_t fTileClock = 0;
    std::vector<TTileKey> fAhead; // still to render ahead, first first
    std::vector<TTileKey> fRefine; // tiles of the view drawn in part, to render again with a larger budget
    std::vector<TTileKey> fViewKeys; // the tiles the view shows
    bool fTilesRefined = false;    // a tile of the view was rendered again: the view is to be composed again
    size_t fAheadNext = 0;
    size_t fViewTiles = 0;        // tiles the view and the ring around it cover
    size_t fKeptTiles = 0;        // tiles kept at most
    double fTileSeconds = 0;      // thread time one tile took to render, on average over the last renders
    double fTileWallSeconds = 0;  // wall time the last render took, per tile it rendered
    uint64_t fTilesAhead = 0;
    QTimer *fAheadTimer = nullptr;
    QTimer *fProvisionalTimer = nullptr; // renders the tiles of a stand-in frame once the input is handled
    bool fProvisional = false;
    bool fRenderNow = false;             // the next frame renders its tiles, no stand-in
    // Shows the last frame moved and scaled to the view now asked for; false when it cannot stand in.
    bool showProvisional(const TRendered &was, const std::vector<TTileKey> &keys, int64_t ox, int64_t oy);
    QImage fBuffer;
    std::unique_ptr<QPainter> fCanvas;
    bool fComposeDue = true;
    bool fInPaint = false;
    uint64_t fRenderCount = 0;
    // The rectangle of a rectangle zoom being dragged (client pixels), shown over the buffer; null when none.
    QRect fZoomBand;
    QPoint fZoomStart;
    bool fZoomDragging = false;
};

} // namespace cad
