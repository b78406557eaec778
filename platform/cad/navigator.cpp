#include "platform/cad/navigator.h"
#include "platform/cad/render.h"

#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <atomic>
#include <exception>
#include <mutex>

#include <time.h>

namespace cad {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Pixel extents of the scale limit: a quarter of the device coordinate limit, so that offsets, sums and the
// doubled scroll area of a view at the largest scale still fit.
constexpr double kMaxPictureExtent = double(kDeviceCoordLimit) / 4;
constexpr double kMinScale = 1e-300;
// Tiles kept while rendering ahead: the view and the ring around it this many times over (the ring, and the wheel's
// next levels in and out). Otherwise the view and its ring only: a drawing that renders fast needs no more.
constexpr size_t kKeptViews = 3;

// The whole pixels of a picture offset; far beyond any view none, and the whole offset stands as the phase.
double wholePixels(double offset)
{
    return std::abs(offset) < 1e15 ? std::floor(offset) : 0;
}

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The threads that render tiles a frame waits for. They live as long as the program: the renderer keeps its batch
// memory per thread, and fresh threads would grow it again for every frame.
QThreadPool &renderPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 8));
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

// The threads that render while the GUI thread goes on. A job takes as many as renderPool has; the pool has room
// for several views' jobs at once, so that a cancelled job never queues behind another view's and waiting for it to
// stop takes no longer than its renderer needs to see the flag.
QThreadPool &backgroundPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(4 * renderPool().maxThreadCount());
        return p;
    }();
    return *pool;
}

TFPoint rotated(const TFPoint &p, double degrees)
{
    if (degrees == 0)
        return p;
    const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
    return {c * p.X - s * p.Y, s * p.X + c * p.Y, p.Z};
}

} // namespace

TDrawingNavigator::TDrawingNavigator(QWidget *parent)
    : QWidget(parent), fAheadTimer(new QTimer(this)), fProvisionalTimer(new QTimer(this))
{
    fProvisionalTimer->setSingleShot(true);
    fProvisionalTimer->setInterval(0);
    connect(fProvisionalTimer, &QTimer::timeout, this, [this] {
        if (!fProvisional)
            return;
        fRenderNow = true;
        fTilesRefined = true;
        update();
    });
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tiles ahead are rendered a batch at a time on worker threads, the next batch started when the last one is
    // handed back.
    fAheadTimer->setSingleShot(true);
    fAheadTimer->setInterval(0);
    connect(fAheadTimer, &QTimer::timeout, this, [this] {
        if (!isVisible()) {
            fAhead.clear();
            return;
        }
        renderAheadStep();
    });
}

TDrawingNavigator::~TDrawingNavigator()
{
    cancelJobs(true);
}

// --- The picture.

void TDrawingNavigator::SetDrawing(TDrawingPtr drawing)
{
    if (drawing == fDrawing)
        return;
    // The renders in flight of the drawing before are told to stop and left to end on their own: nothing they make
    // is shown (their tiles name that drawing and its revision, and their hand-over finds them cancelled), and they
    // stay the drawing's readers until they end, so that whatever changes or frees it still waits for them. The new
    // drawing's first frame need not wait for them.
    cancelJobs(false);
    // The tiles of the view go with the drawing they show, and those it kept come back with the next one: a
    // drawing shown again unchanged is shown at once.
    if (fDrawing) {
        TTileMap shown;
        for (const TTileKey &k : fViewKeys)
            if (const auto it = fTiles.find(k); it != fTiles.end())
                shown.insert(*it);
        fDrawing->KeepTiles(std::move(shown));
    }
    dropTiles();
    fDrawing = std::move(drawing);
    fRendered = {};
    if (fDrawing)
        for (auto &[key, tile] : fDrawing->KeptTiles()) {
            tile.Used = ++fTileClock;
            fTiles.emplace(key, std::move(tile));
        }
    fLastSnap = {};
    // A new drawing starts at one pixel per unit with its extents at the client's top left, until it is fitted.
    fScale = 1;
    const TFRect e = Extents();
    fPicture = {0, 0, 0, std::max(0.0, e.Right - e.Left), std::max(0.0, e.Top - e.Bottom), 0};
    Refresh();
    if (OnPictureChange)
        OnPictureChange(this);
}

void TDrawingNavigator::LoadFromFile(const QString &path, const TLoadOptions &options)
{
    SetDrawing(Load(path, options));
}

// --- The view.

TFRect TDrawingNavigator::Extents() const
{
    if (!fDrawing)
        return {};
    return turned(fDrawing->Extents(), fDrawing->Rotation);
}

TFRect TDrawingNavigator::turned(const TFRect &e, double rot)
{
    if (rot == 0)
        return e;
    // The bounds of the turned extents' corners.
    TFRect r;
    bool first = true;
    for (const TFPoint &c : {TFPoint{e.Left, e.Top}, TFPoint{e.Right, e.Top}, TFPoint{e.Left, e.Bottom},
                             TFPoint{e.Right, e.Bottom}}) {
        const TFPoint p = rotated(c, rot);
        if (first) {
            r.Left = r.Right = p.X, r.Top = r.Bottom = p.Y;
            first = false;
        }
        r.Left = std::min(r.Left, p.X), r.Right = std::max(r.Right, p.X);
        r.Bottom = std::min(r.Bottom, p.Y), r.Top = std::max(r.Top, p.Y);
    }
    return r;
}

double TDrawingNavigator::AbsWidth() const
{
    const TFRect e = Extents();
    return std::abs(e.Right - e.Left);
}

double TDrawingNavigator::AbsHeight() const
{
    const TFRect e = Extents();
    return std::abs(e.Top - e.Bottom);
}

TRect TDrawingNavigator::PictureRect() const
{
    return Rect(ToDeviceCoord(fPicture.Left), ToDeviceCoord(fPicture.Top), ToDeviceCoord(fPicture.Right),
                ToDeviceCoord(fPicture.Bottom));
}

QPoint TDrawingNavigator::PictureRectCenter() const
{
    return QPoint(ToDeviceCoord((fPicture.Left + fPicture.Right) / 2), ToDeviceCoord((fPicture.Top + fPicture.Bottom) / 2));
}

int TDrawingNavigator::PictureWidth() const
{
    return ToDeviceCoord(fPicture.Right - fPicture.Left);
}

int TDrawingNavigator::PictureHeight() const
{
    return ToDeviceCoord(fPicture.Bottom - fPicture.Top);
}

double TDrawingNavigator::MaxScale() const
{
    const TFRect r = ScaleLimitRect();
    const double extent = std::max(std::abs(r.Right - r.Left), std::abs(r.Top - r.Bottom));
    // A drawing of one point has no extent to overflow with; its scale is still kept finite.
    return extent > 0 ? std::min(kMaxPictureExtent / extent, 1e300) : 1e12;
}

void TDrawingNavigator::setView(double scale, const TFRect &picture)
{
    const bool scaled = scale != fScale;
    const bool moved = !(picture == fPicture);
    if (!scaled && !moved)
        return;
    // What the workers render was asked for by the view before.
    cancelJobs(false);
    fScale = scale;
    fPicture = picture;
    Refresh();
    Change(scaled);
}

void TDrawingNavigator::AlterScale(double factor, bool absolute, const QPointF &position)
{
    if (!std::isfinite(factor) || factor <= 0)
        return;
    const double s = std::clamp(absolute ? factor : fScale * factor, kMinScale, std::max(MaxScale(), kMinScale));
    const double k = s / fScale;
    // The client point keeps its drawing point: every edge moves away from it by the ratio of the scales.
    TFRect p = fPicture;
    p.Left = position.x() + (p.Left - position.x()) * k;
    p.Right = position.x() + (p.Right - position.x()) * k;
    p.Top = position.y() + (p.Top - position.y()) * k;
    p.Bottom = position.y() + (p.Bottom - position.y()) * k;
    if (PixelAlignedZoom && std::abs(p.Left) < 1e15 && std::abs(p.Top) < 1e15) {
        const double dx = std::round(p.Left) - p.Left, dy = std::round(p.Top) - p.Top;
        p.Left += dx, p.Right += dx, p.Top += dy, p.Bottom += dy;
    }
    setView(s, p);
}

void TDrawingNavigator::MovePictureRect(int dx, int dy)
{
    MovePictureRect2D(dx, dy);
}

void TDrawingNavigator::MovePictureRect2D(double dx, double dy)
{
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0 && dy == 0))
        return;
    const tvxl::ScopeExit clear([this, was = HasState(nsMoving)] {
        if (!was)
            ExcludeState(nsMoving);
    });
    IncludeState(nsMoving);
    TFRect p = fPicture;
    p.Left += dx, p.Right += dx, p.Top += dy, p.Bottom += dy;
    setView(fScale, p);
}

void TDrawingNavigator::ZoomToRect(const TFRect &r)
{
    const double l = std::min(r.Left, r.Right), rt = std::max(r.Left, r.Right);
    const double b = std::min(r.Top, r.Bottom), t = std::max(r.Top, r.Bottom);
    if (!std::isfinite(l) || !std::isfinite(rt) || !std::isfinite(b) || !std::isfinite(t))
        return;
    const double cw = std::max(1, width()), ch = std::max(1, height());
    const double w = rt - l, h = t - b;
    // A rectangle without width or height fits along the other axis; one without both keeps the scale.
    double s = fScale;
    if (w > 0 && h > 0)
        s = std::min(cw / w, ch / h);
    else if (w > 0)
        s = cw / w;
    else if (h > 0)
        s = ch / h;
    s = std::clamp(s, kMinScale, std::max(MaxScale(), kMinScale));
    // Place the rectangle's centre at the client's centre.
    const TFRect e = Extents();
    const double cx = (l + rt) / 2, cy = (b + t) / 2;
    TFRect p;
    p.Left = cw / 2 - (cx - e.Left) * s;
    p.Top = ch / 2 - (e.Top - cy) * s;
    p.Right = p.Left + (e.Right - e.Left) * s;
    p.Bottom = p.Top + (e.Top - e.Bottom) * s;
    setView(s, p);
}

void TDrawingNavigator::FitToSize()
{
    const tvxl::ScopeExit clear([this, was = HasState(nsSettingView)] {
        if (!was)
            ExcludeState(nsSettingView);
    });
    IncludeState(nsSettingView);
    // What is shown, not what the file holds on layers switched off or frozen (often far from the rest).
    const TFRect drawn = fDrawing ? fDrawing->DrawnExtents(fDrawing->CurrentLayout) : TFRect{};
    ZoomToRect(drawn.Left <= drawn.Right && drawn.Bottom <= drawn.Top && !(drawn == TFRect{})
                   ? turned(drawn, fDrawing->Rotation)
                   : Extents());
}

bool TDrawingNavigator::OpenVPort()
{
    const TLayout *l = fDrawing ? fDrawing->Current() : nullptr;
    if (!l || !l->IsModel || !(l->ViewHeight > 0) || !std::isfinite(l->ViewHeight)) {
        TDrawingNavigator::FitToSize();
        return false;
    }
    const tvxl::ScopeExit clear([this, was = HasState(nsSettingView)] {
        if (!was)
            ExcludeState(nsSettingView);
    });
    IncludeState(nsSettingView);
    // The view's height fills the client height, about the view's centre.
    const TFPoint c = rotated(l->ViewCentre, fDrawing->Rotation);
    TFRect r{c.X, c.Y + l->ViewHeight / 2, 0, c.X, c.Y - l->ViewHeight / 2, 0};
    ZoomToRect(r);
    return true;
}

// --- Conversions.

TFPoint TDrawingNavigator::ScreenToDrawing(const QPointF &p) const
{
    const TFRect e = Extents();
    return {e.Left + (p.x() - fPicture.Left) / fScale, e.Top - (p.y() - fPicture.Top) / fScale, 0};
}

QPointF TDrawingNavigator::DrawingToScreen(const TFPoint &p) const
{
    const TFRect e = Extents();
    return {fPicture.Left + (p.X - e.Left) * fScale, fPicture.Top + (e.Top - p.Y) * fScale};
}

QPoint TDrawingNavigator::GetPoint(const TFPoint &p) const
{
    const QPointF s = DrawingToScreen(p);
    return QPoint(ToDeviceCoord(s.x()), ToDeviceCoord(s.y()));
}

QString TDrawingNavigator::UnitName(int units)
{
    static const char *const kNames[] = {"",           "Inches",      "Feet",        "Miles",
                                         "Millimeters", "Centimeters", "Meters",      "Kilometers",
                                         "Microinches", "Mils",        "Yards",       "Angstroms",
                                         "Nanometers",  "Microns",     "Decimeters",  "Decameters",
                                         "Hectometers", "Gigameters",  "Astronomical units", "Light years",
                                         "Parsecs"};
    if (units < 0 || units >= int(std::size(kNames)))
        return {};
    return QString::fromLatin1(kNames[units]);
}

TFPoint TDrawingNavigator::GetDrawingCoords(int x, int y, QString &AUnits)
{
    AUnits = fDrawing ? UnitName(fDrawing->Units) : QString();
    TFPoint p = ScreenToDrawing(QPointF(x, y));
    fLastSnap = {};
    if (!SnapEnabled || !fDrawing || !(fScale > 0))
        return p;
    // The snap works on the unturned layout.
    const double rot = fDrawing->Rotation;
    fLastSnap = Snap(*fDrawing, rotated(p, -rot), SnapRadiusPixels / fScale, SnapMask);
    if (fLastSnap.Found())
        p = rotated(fLastSnap.Point, rot);
    return p;
}

void TDrawingNavigator::SetDrawingRotation(double degrees)
{
    if (!fDrawing || !std::isfinite(degrees) || fDrawing->Rotation == degrees)
        return;
    fDrawing->StopReaders();
    fDrawing->Rotation = degrees;
    const TFRect e = Extents();
    fPicture.Right = fPicture.Left + (e.Right - e.Left) * fScale;
    fPicture.Bottom = fPicture.Top + (e.Top - e.Bottom) * fScale;
    InvalidateDrawing();
    Change(true);
}

// --- State and updates.

void TDrawingNavigator::IncludeState(int state)
{
    if (state >= 0 && state < 16)
        fStates = uint16_t(fStates | (1u << state));
}

void TDrawingNavigator::ExcludeState(int state)
{
    if (state >= 0 && state < 16)
        fStates = uint16_t(fStates & ~(1u << state));
}

bool TDrawingNavigator::HasState(int state) const
{
    return state >= 0 && state < 16 && (fStates >> state & 1u);
}

void TDrawingNavigator::BeginUpdate()
{
    ++fUpdateCount;
}

void TDrawingNavigator::EndUpdate()
{
    if (fUpdateCount == 0)
        return;
    if (--fUpdateCount == 0 && fPaintDue) {
        fPaintDue = false;
        update();
    }
}

void TDrawingNavigator::Change(bool scaled)
{
    ChangeEvents(scaled);
}

void TDrawingNavigator::ChangeEvents(bool scaled)
{
    if (scaled) {
        if (OnChangeScale)
            OnChangeScale(this);
    } else if (OnPictureMove) {
        OnPictureMove(this);
    }
}

// --- Painting.

void TDrawingNavigator::Refresh()
{
    fComposeDue = true;
    if (fUpdateCount > 0)
        fPaintDue = true;
    else
        update();
}

void TDrawingNavigator::InvalidateDrawing()
{
    // Callers that change the drawing stop its readers before they do; those of this view are waited for here all
    // the same (StopReaders waits for every reader), and none of their tiles is kept. Renders of drawings shown
    // before read none of this one and are left to end on their own.
    cancelJobs(false);
    if (fDrawing)
        fDrawing->StopReaders(); // moves its revision on: tiles drawn so far, here or kept, are never shown again
    dropTiles();
    Refresh();
}

QPainter *TDrawingNavigator::Canvas()
{
    if (fBuffer.isNull())
        fBuffer = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    if (!fCanvas)
        fCanvas = std::make_unique<QPainter>(&fBuffer);
    if (!fInPaint)
        update();
    return fCanvas.get();
}

QPainter *TDrawingNavigator::CanvasPart(const QRegion &changed)
{
    if (fBuffer.isNull())
        fBuffer = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    if (!fCanvas)
        fCanvas = std::make_unique<QPainter>(&fBuffer);
    if (!fInPaint && !changed.isEmpty())
        update(changed);
    return fCanvas.get();
}

// --- Tiles.

TDrawingNavigator::TLevel TDrawingNavigator::levelOf(double scale, double left, double top) const
{
    // Where the extents' corner lies within its pixel.
    return {fDrawing.get(), fDrawing ? fDrawing->Revision() : 0, scale, fDrawing ? fDrawing->Rotation : 0,
            fDrawing ? fDrawing->CurrentLayout : -1, left - wholePixels(left), top - wholePixels(top)};
}

void TDrawingNavigator::tilesCovering(const TLevel &level, double x0, double y0, double x1, double y1,
                                      std::vector<TTileKey> &out)
{
    if (!(x1 > x0) || !(y1 > y0))
        return;
    const double i0 = std::floor(x0 / kTile), i1 = std::ceil(x1 / kTile), j0 = std::floor(y0 / kTile),
                 j1 = std::ceil(y1 / kTile);
    // A view covers a few dozen tiles; a range beyond any screen comes from nonsense and is left alone.
    if (!((i1 - i0) * (j1 - j0) <= 1e5))
        return;
    for (double j = j0; j < j1; ++j)
        for (double i = i0; i < i1; ++i)
            out.push_back({level, int64_t(i), int64_t(j)});
}

namespace {

// One tile: the level's pixels from (u0, v0) on, kTile square, as the view would show them.
QImage renderTile(const TCADDrawing &d, const TFRect &e, double scale, double phaseX, double phaseY, double u0,
                  double v0, int side, QRgb background, uint64_t budget, const std::atomic<bool> *cancel,
                  TRenderStats &stats)
{
    QImage tile(side, side, QImage::Format_RGB32);
    // Filled first: a tile too small to express in the drawing's units is rendered as nothing, not as garbage.
    tile.fill(background);
    const TFRect source{e.Left + (u0 - phaseX) / scale, e.Top - (v0 - phaseY) / scale, 0,
                        e.Left + (u0 + side - phaseX) / scale, e.Top - (v0 + side - phaseY) / scale, 0};
    QPainter p(&tile);
    TRenderOptions o;
    o.FillBackground = false; // filled above
    o.VisitBudget = budget;
    o.Cancel = cancel;
    stats = DrawRect(p, d, source, QRectF(0, 0, side, side), o);
    return tile;
}

QRgb backgroundOf(const TCADDrawing &d)
{
    const unsigned bg = d.Display.Background;
    return qRgb(int(bg & 0xFF), int(bg >> 8 & 0xFF), int(bg >> 16 & 0xFF));
}

} // namespace

// A batch of tiles on worker threads. The GUI thread fills it and starts it; the workers take its tiles one by one
// and write only their own slots; the last worker to finish removes the job from the drawing's readers and posts
// it back to the GUI thread, which then owns it alone.
struct TDrawingNavigator::TJob
{
    TDrawingPtr Drawing;
    uint64_t Revision = 0;
    std::vector<TTileKey> Keys;
    uint64_t Budget = 0;
    bool Refine = false;
    TFRect Extents;
    QRgb Background = 0;
    std::vector<QImage> Images;
    std::vector<TRenderStats> Stats;
    std::atomic<size_t> Next{0};
    std::atomic<bool> Cancel{false};
    std::atomic<bool> Failed{false};
    std::function<void(const TCADDrawing &)> BeforeTile;
    bool Delivered = false; // GUI thread only
    std::mutex Lock;
    std::condition_variable Done;
    int Running = 0;        // workers not yet finished, under Lock

    void Wait()
    {
        std::unique_lock lock(Lock);
        Done.wait(lock, [this] { return Running == 0; });
    }
    void Work()
    {
        try {
            for (size_t k; (k = Next.fetch_add(1)) < Keys.size();) {
                if (Cancel.load(std::memory_order_relaxed))
                    break;
                if (BeforeTile)
                    BeforeTile(*Drawing);
                const TTileKey &key = Keys[k];
                Images[k] = renderTile(*Drawing, Extents, key.Level.Scale, key.Level.PhaseX, key.Level.PhaseY,
                                       double(key.I) * kTile, double(key.J) * kTile, kTile, Background, Budget,
                                       &Cancel, Stats[k]);
            }
        } catch (...) {
            Failed = true;
            Next = Keys.size();
        }
    }
};

void TDrawingNavigator::renderTiles(std::vector<TTileKey> keys)
{
    keys.erase(std::remove_if(keys.begin(), keys.end(), [this](const TTileKey &k) { return fTiles.count(k) != 0; }),
               keys.end());
    if (keys.empty() || !fDrawing)
        return;
    const TCADDrawing &d = *fDrawing;
    const TFRect e = Extents(); // builds the spatial index before the threads start, so that none waits for it
    const QRgb background = backgroundOf(d);
    std::vector<QImage> images(keys.size());
    std::vector<double> seconds(keys.size(), 0);
    std::vector<TRenderStats> stats(keys.size());
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto work = [&] {
        try {
            for (size_t k; (k = next.fetch_add(1)) < keys.size();) {
                const double t0 = threadSeconds();
                const TTileKey &key = keys[k];
                images[k] = renderTile(d, e, key.Level.Scale, key.Level.PhaseX, key.Level.PhaseY,
                                       double(key.I) * kTile, double(key.J) * kTile, kTile, background, kFrameBudget,
                                       nullptr, stats[k]);
                seconds[k] = threadSeconds() - t0;
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            next = keys.size();
        }
    };
    const auto wall0 = std::chrono::steady_clock::now();
    const int helpers = int(std::min<size_t>(keys.size(), size_t(renderPool().maxThreadCount()))) - 1;
    // Counted under a standard mutex rather than a QSemaphore, whose futex a thread sanitizer cannot see.
    std::mutex doneLock;
    std::condition_variable doneSignal;
    int running = 0;
    {
        const std::lock_guard lock(doneLock);
        running = helpers;
    }
    for (int i = 0; i < helpers; ++i)
        renderPool().start([&] {
            {
                const std::lock_guard lock(doneLock);
            }
            work();
            const std::lock_guard lock(doneLock);
            if (--running == 0)
                doneSignal.notify_all();
        });
    work();
    {
        std::unique_lock lock(doneLock);
        doneSignal.wait(lock, [&running] { return running == 0; });
    }
    if (failure)
        std::rethrow_exception(failure);
    double total = 0;
    for (size_t k = 0; k < keys.size(); ++k) {
        fTiles[keys[k]] = TTile{std::move(images[k]), ++fTileClock, kFrameBudget, stats[k].Complete};
        total += seconds[k];
        fVisitsWaitedFor += stats[k].Visits;
    }
    fTileSeconds = total / double(keys.size());
    fTileWallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count() / double(keys.size());
}

void TDrawingNavigator::startJob(std::vector<TTileKey> keys, uint64_t budget, bool refine)
{
    if (keys.empty() || !fDrawing)
        return;
    auto job = std::make_shared<TJob>();
    job->Drawing = fDrawing;
    job->Revision = fDrawing->Revision();
    job->Keys = std::move(keys);
    job->Budget = budget;
    job->Refine = refine;
    job->Extents = Extents(); // the spatial index is built here, on the GUI thread, not by the first worker
    job->Background = backgroundOf(*fDrawing);
    job->BeforeTile = OnWorkerTile;
    job->Images.resize(job->Keys.size());
    job->Stats.resize(job->Keys.size());
    const int workers = int(std::min<size_t>(job->Keys.size(), size_t(renderPool().maxThreadCount())));
    {
        // The job as filled in is published under its lock (the pool's own locks are invisible to a thread
        // sanitizer), and each worker takes the lock once before it reads.
        const std::lock_guard lock(job->Lock);
        job->Running = workers;
    }
    fDrawing->AddReader(&job->Cancel);
    fJobs.push_back(job);
    for (int i = 0; i < workers; ++i)
        backgroundPool().start([job, nav = this] {
            {
                const std::lock_guard lock(job->Lock);
            }
            job->Work();
            const std::lock_guard lock(job->Lock);
            if (--job->Running > 0)
                return;
            job->Drawing->RemoveReader(&job->Cancel);
            // Posted before the job counts as finished: a view being destroyed waits for that (every job stays in
            // fJobs until handed over), so it is still there to post to, and the posted call dies with it.
            QMetaObject::invokeMethod(
                nav, [nav, job] { nav->deliver(job); }, Qt::QueuedConnection);
            job->Done.notify_all();
        });
}

void TDrawingNavigator::cancelJobs(bool wait)
{
    for (const auto &job : fJobs)
        job->Cancel = true;
    if (!wait)
        return;
    for (const auto &job : fJobs)
        job->Wait();
}

void TDrawingNavigator::StopRendering()
{
    cancelJobs(true);
}

void TDrawingNavigator::deliver(const std::shared_ptr<TJob> &job)
{
    if (job->Delivered)
        return;
    job->Delivered = true;
    job->Wait(); // finished already: takes the lock the workers left their tiles under
    fJobs.erase(std::remove(fJobs.begin(), fJobs.end(), job), fJobs.end());
    const auto resume = [this] {
        if (!fRefine.empty() || fAheadNext < fAhead.size())
            fAheadTimer->start();
    };
    // A job of a view or a drawing no longer shown (cancelled, or of another drawing or revision) changes nothing
    // of what is shown now or still to render for it, whether it failed or not.
    if (job->Cancel || job->Drawing != fDrawing || job->Revision != fDrawing->Revision()) {
        ++fAbandoned;
        resume();
        return;
    }
    if (job->Failed) {
        // A tile that cannot be rendered on a worker is rendered, and its failure raised, when a view needs it.
        fAhead.clear();
        fRefine.clear();
        return;
    }
    bool shown = false;
    for (size_t k = 0; k < job->Keys.size(); ++k) {
        const TTileKey &key = job->Keys[k];
        TTile tile{std::move(job->Images[k]), ++fTileClock, job->Budget, job->Stats[k].Complete};
        if (job->Refine) {
            shown = shown || std::find(fViewKeys.begin(), fViewKeys.end(), key) != fViewKeys.end();
            if (!tile.Complete && tile.Budget < kRefineBudget)
                fRefine.push_back(key);
            fTiles[key] = std::move(tile);
        } else if (fTiles.emplace(key, std::move(tile)).second) {
            ++fTilesAhead;
        }
    }
    if (shown) {
        fTilesRefined = true;
        Refresh();
    }
    if (!job->Refine)
        evictTiles(std::max(fKeptTiles, fAhead.size()));
    resume();
    if (fRefine.empty() && fAheadNext >= fAhead.size())
        fAhead.clear();
}

void TDrawingNavigator::dropTiles()
{
    fTiles.clear();
    fAhead.clear();
    fRefine.clear();
    fViewKeys.clear();
    fAheadNext = 0;
    if (fAheadTimer)
        fAheadTimer->stop();
}

void TDrawingNavigator::evictTiles(size_t keep)
{
    if (fTiles.size() <= keep)
        return;
    std::vector<uint64_t> used;
    used.reserve(fTiles.size());
    for (const auto &[key, tile] : fTiles)
        used.push_back(tile.Used);
    std::nth_element(used.begin(), used.end() - long(keep), used.end());
    const uint64_t oldestKept = used[used.size() - keep];
    for (auto it = fTiles.begin(); it != fTiles.end();)
        it = it->second.Used < oldestKept ? fTiles.erase(it) : std::next(it);
}

void TDrawingNavigator::scheduleAhead(const TLevel &level, int64_t ox, int64_t oy)
{
    fAhead.clear();
    fAheadNext = 0;
    fAheadTimer->stop();
    const QSize size = this->size().expandedTo(QSize(1, 1));
    const double w = size.width(), h = size.height();
    std::vector<TTileKey> wanted;
    // The ring of tiles around the view: what a pan uncovers first.
    tilesCovering(level, double(-ox) - kTile, double(-oy) - kTile, w - double(ox) + kTile, h - double(oy) + kTile,
                  wanted);
    fViewTiles = wanted.size();
    fKeptTiles = fViewTiles;
    // Tiles of the view drawn in part come first, whatever the drawing costs.
    fRefine.clear();
    for (const TTileKey &k : fViewKeys) {
        const auto it = fTiles.find(k);
        if (it != fTiles.end() && !it->second.Complete && it->second.Budget < kRefineBudget)
            fRefine.push_back(k);
    }
    if (!fRefine.empty())
        fAheadTimer->start();
    if (!fDrawing || !(fTileSeconds * double(fViewTiles) > RenderAheadAbove))
        return;
    fKeptTiles = fViewTiles * kKeptViews;
    // The wheel's next levels. A step in about any client point shows a part of what the view shows now; a step
    // out shows up to the difference of the views' widths more on either side. Zooms by the wheel put the
    // extents' corner on a whole pixel (phase 0), half a pixel from where the scale alone would: a pixel more.
    const TFRect e = Extents();
    const TFPoint tl = ScreenToDrawing(QPointF(0, 0)), br = ScreenToDrawing(QPointF(w, h));
    const double viewW = br.X - tl.X, viewH = tl.Y - br.Y;
    for (const double f : LikelyZoomFactors()) {
        if (!std::isfinite(f) || f <= 0)
            continue;
        const double s = std::clamp(fScale * f, kMinScale, std::max(MaxScale(), kMinScale));
        if (s == fScale)
            continue;
        const double growX = std::max(0.0, w / s - viewW), growY = std::max(0.0, h / s - viewH);
        tilesCovering(levelOf(s, 0, 0), (tl.X - growX - e.Left) * s - 1, (e.Top - tl.Y - growY) * s - 1,
                      (br.X + growX - e.Left) * s + 1, (e.Top - br.Y + growY) * s + 1, wanted);
    }
    // Tiles wanted and kept already count as used now: they are what the next step will want.
    for (const TTileKey &k : wanted) {
        const auto it = fTiles.find(k);
        if (it == fTiles.end())
            fAhead.push_back(k);
        else
            it->second.Used = ++fTileClock;
    }
    if (!fAhead.empty())
        fAheadTimer->start();
}

size_t TDrawingNavigator::TilesIncomplete() const
{
    return size_t(std::count_if(fViewKeys.begin(), fViewKeys.end(), [this](const TTileKey &k) {
        const auto it = fTiles.find(k);
        return it != fTiles.end() && !it->second.Complete;
    }));
}

void TDrawingNavigator::renderAheadStep()
{
    // One batch at a time; the hand-over of the last starts the next. Cancelled jobs still winding down do not
    // count: they stop within a few thousand entities.
    if (!fDrawing || std::any_of(fJobs.begin(), fJobs.end(), [](const auto &job) { return !job->Cancel; }))
        return;
    const size_t threads = size_t(renderPool().maxThreadCount());
    if (!fRefine.empty()) {
        // A few tiles of the view drawn in part, again with four times their budget; shown once rendered.
        const size_t n = std::min(fRefine.size(), threads);
        std::vector<TTileKey> batch(fRefine.begin(), fRefine.begin() + long(n));
        fRefine.erase(fRefine.begin(), fRefine.begin() + long(n));
        uint64_t budget = kRefineBudget;
        for (const TTileKey &k : batch)
            if (const auto it = fTiles.find(k); it != fTiles.end())
                budget = std::min(budget, std::max(it->second.Budget, kFrameBudget) * 4);
        startJob(std::move(batch), budget, true);
        return;
    }
    // Tiles ahead not kept already, as many as there are threads.
    std::vector<TTileKey> batch;
    while (fAheadNext < fAhead.size() && batch.size() < threads) {
        const TTileKey &k = fAhead[fAheadNext++];
        if (fTiles.count(k) == 0)
            batch.push_back(k);
    }
    if (batch.empty()) {
        fAhead.clear();
        return;
    }
    startJob(std::move(batch), kFrameBudget, false);
}

void TDrawingNavigator::FinishRenderingAhead()
{
    for (;;) {
        fAheadTimer->stop();
        // The jobs in flight are waited for and handed over here rather than by the event loop.
        for (const auto &job : std::vector<std::shared_ptr<TJob>>(fJobs)) {
            job->Wait();
            deliver(job);
        }
        if (!fDrawing) {
            fAhead.clear();
            fRefine.clear();
        }
        if (fRefine.empty() && fAheadNext >= fAhead.size())
            break;
        renderAheadStep();
    }
    fAhead.clear();
    fAheadTimer->stop();
}

bool TDrawingNavigator::showProvisional(const TRendered &was, const std::vector<TTileKey> &keys, int64_t ox,
                                        int64_t oy)
{
    // The frame before, of the same drawing, layout, turn and size at another scale, is what stands in (a pan
    // renders only the tiles it uncovers).
    if (!fDrawing || was.Scale == fScale || was.Drawing != fDrawing.get() ||
        was.Revision != fDrawing->Revision() || was.Layout != fDrawing->CurrentLayout ||
        was.Rotation != fDrawing->Rotation || was.Size != fDrawingBuffer.size() || !(was.Scale > 0) ||
        fDrawingBuffer.isNull())
        return false;
    // A point of the drawing at x on the old frame is at left + (x - oldLeft) * k on the new one.
    const double k = fScale / was.Scale;
    const QRectF target(fPicture.Left - was.Left * k, fPicture.Top - was.Top * k, fDrawingBuffer.width() * k,
                        fDrawingBuffer.height() * k);
    if (!std::isfinite(target.left()) || !std::isfinite(target.top()) || !std::isfinite(target.width()) ||
        std::abs(target.left()) > 1e7 || std::abs(target.top()) > 1e7 || target.width() > 1e7)
        return false;
    const QImage old = fDrawingBuffer.copy();
    const unsigned bg = fDrawing->Display.Background;
    fDrawingBuffer.fill(qRgb(int(bg & 0xFF), int(bg >> 8 & 0xFF), int(bg >> 16 & 0xFF)));
    {
        QPainter p(&fDrawingBuffer);
        p.drawImage(target, old);
        // The tiles already made for the new view are shown as they are.
        for (const TTileKey &key : keys)
            if (const auto it = fTiles.find(key); it != fTiles.end()) {
                it->second.Used = ++fTileClock;
                p.drawImage(QPointF(double(key.I * kTile + ox), double(key.J * kTile + oy)), it->second.Image);
            }
    }
    fProvisional = true;
    fProvisionalTimer->start();
    return true;
}

bool TDrawingNavigator::renderDrawing()
{
    const QSize size = this->size().expandedTo(QSize(1, 1));
    TRendered now{fDrawing.get(), fDrawing ? fDrawing->Revision() : 0, fScale, fDrawing ? fDrawing->Rotation : 0,
                  fDrawing ? fDrawing->CurrentLayout : -1, fPicture.Left, fPicture.Top, size};
    const TRendered was = fRendered;
    if (fDrawingBuffer.size() != size)
        fDrawingBuffer = QImage(size, QImage::Format_RGB32);
    const bool sameView = was.Drawing == now.Drawing && was.Revision == now.Revision && was.Scale == now.Scale &&
                          was.Rotation == now.Rotation && was.Layout == now.Layout && was.Size == now.Size;
    if (sameView && now.Left == was.Left && now.Top == was.Top && !fTilesRefined)
        return false;
    fTilesRefined = false;
    fRendered = now;
    if (!fDrawing) {
        ++fRenderCount;
        fDrawingBuffer.fill(Qt::white);
        return true;
    }
    // The view is the tiles of its level it covers, each at a whole-pixel offset.
    const TLevel level = levelOf(fScale, fPicture.Left, fPicture.Top);
    const int64_t ox = int64_t(wholePixels(fPicture.Left)), oy = int64_t(wholePixels(fPicture.Top));
    std::vector<TTileKey> keys;
    tilesCovering(level, double(-ox), double(-oy), size.width() - double(ox), size.height() - double(oy), keys);
    const size_t missing =
        size_t(std::count_if(keys.begin(), keys.end(), [this](const TTileKey &k) { return fTiles.count(k) == 0; }));
    const bool renderNow = fRenderNow;
    fRenderNow = false;
    if (missing > 0 && !renderNow && ProvisionalAbove >= 0 &&
        fTileWallSeconds * double(missing) > ProvisionalAbove &&
        showProvisional(was, keys, ox, oy)) {
        fViewKeys.clear();
        return true;
    }
    fProvisional = false;
    fProvisionalTimer->stop();
    if (missing > 0) {
        ++fRenderCount;
        renderTiles(keys);
    }
    fViewKeys = keys;
    const qsizetype bpl = fDrawingBuffer.bytesPerLine();
    for (const TTileKey &k : keys) {
        const auto it = fTiles.find(k);
        if (it == fTiles.end())
            continue; // cannot be: every tile was rendered or the render raised
        it->second.Used = ++fTileClock;
        const QImage &tile = it->second.Image;
        const int64_t tx = k.I * kTile + ox, ty = k.J * kTile + oy;
        const int64_t x0 = std::max<int64_t>(0, tx), x1 = std::min<int64_t>(size.width(), tx + kTile);
        const int64_t y0 = std::max<int64_t>(0, ty), y1 = std::min<int64_t>(size.height(), ty + kTile);
        for (int64_t y = y0; y < y1; ++y)
            std::memcpy(fDrawingBuffer.bits() + y * bpl + x0 * 4, tile.constScanLine(int(y - ty)) + (x0 - tx) * 4,
                        size_t(x1 - x0) * 4);
    }
    scheduleAhead(level, ox, oy);
    evictTiles(std::max(fKeptTiles, fAhead.size() + keys.size()));
    return true;
}

void TDrawingNavigator::Recompose()
{
    fComposeDue = true;
    if (fRendered.Size != size().expandedTo(QSize(1, 1)) || fDrawingBuffer.isNull()) {
        update();
        return;
    }
    repaint();
}

void TDrawingNavigator::paintEvent(QPaintEvent *event)
{
    const QSize size = this->size().expandedTo(QSize(1, 1));
    QPainter screen(this);
    // Only a picture already shown waits for a resize to settle; a drawing not yet rendered (a new viewer, another
    // drawing, another layout) is rendered at once rather than leaving the window white or stale until then.
    const bool shownBefore = fDrawing && fRendered.Drawing == fDrawing.get() && fRendered.Revision == fDrawing->Revision() &&
                             fRendered.Layout == fDrawing->CurrentLayout;
    if (RenderDeferred() && shownBefore && !fBuffer.isNull() && fBuffer.size() != size) {
        // A resize still settling: the last frame is shown as it was until the size holds.
        screen.fillRect(rect(), Qt::white);
        screen.drawImage(0, 0, fBuffer);
        return;
    }
    if (fBuffer.size() != size) {
        fCanvas.reset();
        fBuffer = QImage(size, QImage::Format_RGB32);
        fComposeDue = true;
    }
    const tvxl::Temporarily<bool> inPaint(fInPaint, true);
    if (renderDrawing() || fComposeDue) {
        fComposeDue = false;
        if ((fCanvas && fCanvas->isActive()) || (fBuffer.size() == fDrawingBuffer.size() &&
                                                 fBuffer.format() == fDrawingBuffer.format())) {
            // Into the buffer there is (fresh memory for every frame costs its page faults). Under an active
            // painter's feet too: its state is the host's business, the pixels are ours.
            std::memcpy(fBuffer.bits(), fDrawingBuffer.constBits(), size_t(fBuffer.sizeInBytes()));
        } else {
            fBuffer = fDrawingBuffer.copy();
        }
        if (OnPaint) {
            QPainter *canvas = Canvas();
            const tvxl::PainterState state(canvas);
            OnPaint(this, *canvas, rect());
        }
    }
    for (const QRect &r : event->region())
        screen.drawImage(r, fBuffer, r);
    if (fZoomDragging && !fZoomBand.isNull()) {
        // Over the screen only: the buffer, and what the host drew on it, stay as they are.
        screen.setPen(QPen(Qt::black, 1, Qt::DashLine));
        screen.setBrush(Qt::NoBrush);
        screen.drawRect(fZoomBand.normalized().adjusted(0, 0, -1, -1));
    }
}

void TDrawingNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ResizeDelayed();
}

// --- Mouse.

void TDrawingNavigator::SetCursorId(TCursor id)
{
    fCursorId = id;
    setCursor(CursorShape(id));
}

void TDrawingNavigator::mousePressEvent(QMouseEvent *event)
{
    if (RectZooming && event->button() == Qt::LeftButton) {
        fZoomDragging = true;
        fZoomStart = event->position().toPoint();
        fZoomBand = QRect();
    }
    if (OnMouseDown) {
        const QPoint p = event->position().toPoint();
        OnMouseDown(this, MouseButtonOf(event->button()), ShiftStateOf(event->modifiers(), event->buttons()), p.x(),
                    p.y());
    }
}

void TDrawingNavigator::mouseMoveEvent(QMouseEvent *event)
{
    if (fZoomDragging) {
        const QRect old = fZoomBand.normalized();
        fZoomBand = QRect(fZoomStart, event->position().toPoint());
        update(old.united(fZoomBand.normalized()).adjusted(-1, -1, 1, 1));
    }
    if (OnMouseMove) {
        const QPoint p = event->position().toPoint();
        OnMouseMove(this, ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
    }
}

void TDrawingNavigator::mouseReleaseEvent(QMouseEvent *event)
{
    if (fZoomDragging && event->button() == Qt::LeftButton) {
        fZoomDragging = false;
        const QRect band = QRect(fZoomStart, event->position().toPoint()).normalized();
        update(band.adjusted(-1, -1, 1, 1));
        fZoomBand = QRect();
        // A click, or a band too thin to mean a rectangle, zooms nowhere.
        if (band.width() > 2 && band.height() > 2) {
            const TFPoint a = ScreenToDrawing(band.topLeft()), b = ScreenToDrawing(band.bottomRight());
            ZoomToRect(TFRect{a.X, a.Y, 0, b.X, b.Y, 0});
        }
    }
    if (OnMouseUp) {
        const QPoint p = event->position().toPoint();
        OnMouseUp(this, MouseButtonOf(event->button()), ShiftStateOf(event->modifiers(), event->buttons()), p.x(),
                  p.y());
    }
}

void TDrawingNavigator::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TDrawingNavigator::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (OnMouseExit)
        OnMouseExit(this);
}

void TDrawingNavigator::contextMenuEvent(QContextMenuEvent *event)
{
    if (OnContextPopup)
        OnContextPopup(this, event->globalPos());
}

} // namespace cad
