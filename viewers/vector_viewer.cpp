/*
 * Adds vector snapping and wheel zooming to the raster viewer for PDF pages, plus a variant with
 * magnifier and pan tool windows. After each paint a 250 ms timer rebuilds a grid the size of the
 * drawing area. Each cell holds the layer, entity number and drawing point of a parsed page vertex
 * that lands on that screen pixel. Pointer lookups search the grid within a radius, fetch that
 * entity from the PDF library, pick its nearest vertex and toggle the host's highlight. Any pan,
 * zoom, resize, status change or layer switch marks the grid invalid, so lookups stop snapping
 * until the next rebuild. Wheel steps are gathered for 200 ms, then applied as one zoom about the
 * pointer.
 */
#include "viewers/vector_viewer.h"

#include "core/text_fields.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/screen.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Scale factor per whole wheel step, compounded: three steps up give 1.2^3 = 1.728 times the
// scale, and two up with one down net 1.2.
constexpr double kWheelStep = 1.2;

// These are the two control points of a curve segment (A0 and A1 in DrawSelectedEntity), so
// snapping and the nearest-vertex search skip them.
bool isControlPoint(TNXWEntityPointType t)
{
    return t == ept_Curve2 || t == ept_Curve3;
}

// Drops to the host's point type with a zero third coordinate.
TFPoint toF(const TNXWRealPoint &p)
{
    return TFPoint{p.X, p.Y, 0};
}

} // namespace

// --- Snap matrix.

void TNXWSnapMatrix::SetSize(int ACols, int ARows)
{
    // Negative sizes become an empty grid rather than a failed allocation.
    fColCount = std::max(0, ACols);
    fRowCount = std::max(0, ARows);
    // Every slot starts at -1 (empty). The product is taken in size_t so a large area cannot
    // overflow int.
    fSlots.assign(static_cast<size_t>(fColCount) * static_cast<size_t>(fRowCount), -1);
    // Entries are cleared together with the slots, so no slot keeps an index into entries that are
    // gone.
    fEntries.clear();
}

// Outside the grid, or on an empty slot, the answer is a default entry, the same one FindClosest
// gives when nothing is near.
TNXWSnapMatrixEntry TNXWSnapMatrix::Cell(int ACol, int ARow) const
{
    if (ACol < 0 || ARow < 0 || ACol >= fColCount || ARow >= fRowCount)
        return TNXWSnapMatrixEntry();
    const qint32 slot = slotAt(ACol, ARow);
    return slot >= 0 ? fEntries[static_cast<size_t>(slot)] : TNXWSnapMatrixEntry();
}

// Worked example: at 96 ppi the radius is 48, so cells count only while dc² + dr² < 49² = 2401. A
// cell 30 across and 30 down (1800) is accepted, but the square's corner at 48, 48 (4608) is not,
// so the search covers a disc rather than the whole square. Equal distances keep the first cell
// found, because the comparison is strict.
TNXWSnapMatrixEntry TNXWSnapMatrix::FindClosest(int ACol, int ARow) const
{
    const int R = fFindRadius;
    // Squared whole-pixel distances order the cells exactly as their Euclidean distances do.
    long long best = static_cast<long long>(R + 1) * (R + 1);
    // Index into fEntries of the best cell so far; -1 while none.
    qint32 found = -1;
    // Only the part of the square that lies in the grid is visited; the order (columns, then rows within a
    // column) decides ties.
    const int c0 = std::max(ACol - R, 0), c1 = std::min(ACol + R, fColCount - 1);
    // When the grid has no columns or rows, the clamped upper bound falls below the lower one and
    // no cell is visited.
    const int r0 = std::max(ARow - R, 0), r1 = std::min(ARow + R, fRowCount - 1);
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r) {
            const qint32 slot = slotAt(c, r);
            // A slot whose entry carries layer -1 counts as empty.
            if (slot < 0 || fEntries[static_cast<size_t>(slot)].Layer == -1)
                continue;
            const long long dc = c - ACol, dr = r - ARow;
            const long long d = dc * dc + dr * dr;
            if (d < best) {
                best = d;
                found = slot;
            }
        }
    return found >= 0 ? fEntries[static_cast<size_t>(found)] : TNXWSnapMatrixEntry();
}

// --- Viewer.

TNXWVectorViewer_Base::TNXWVectorViewer_Base(QWidget *parent) : TNXWLEADViewer(parent)
{
    // Snap radius is half an inch in screen pixels, for example 48 at 96 ppi.
    fSnapMatrix.SetFindRadius(Screen().PixelsPerInch / 2);
    // The entity types snapped to until BuildSnapMatrix picks a set for the current selection
    // mode.
    fEntitySet = {pde_Point, pde_Line, pde_PolyLine, pde_Polygon};
    fWheelTimer = new QTimer(this);
    // Single-shot and restarted on every wheel step, so the zoom happens 200 ms after the last
    // step of a burst.
    fWheelTimer->setSingleShot(true);
    fWheelTimer->setInterval(200);
    connect(fWheelTimer, &QTimer::timeout, this, [this] { WheelTimerFired(); });
    // Wheel and resize events that reach the drawing area itself are seen in eventFilter.
    PaintBox()->installEventFilter(this);
    // Started after each paint. The grid is rebuilt only for a vector page, only when it is
    // invalid, and never while a build is running.
    fTimPanZoom = new QTimer(this);
    fTimPanZoom->setSingleShot(true);
    fTimPanZoom->setInterval(250);
    connect(fTimPanZoom, &QTimer::timeout, this, [this] {
        if (IsVector() && !fSnapMatrix.Valid() && !fGetting)
            BuildSnapMatrix();
    });
}

TNXWVectorViewer_Base::~TNXWVectorViewer_Base()
{
    // Both timers are stopped before the members they touch are destroyed.
    fWheelTimer->stop();
    fTimPanZoom->stop();
}

TNXWVectorImage *TNXWVectorViewer_Base::VectorImage() const
{
    // Null when the viewer holds a raster image rather than a vector one. Every delegating member
    // below checks for that.
    return qobject_cast<TNXWVectorImage *>(fLEADImage);
}

void TNXWVectorViewer_Base::SetLEADImage(TNXWLEADImage *value)
{
    TNXWLEADViewer::SetLEADImage(value);
    // The grid names points of the image that was left.
    fSnapMatrix.SetValid(false);
}

// --- Entities.

void TNXWVectorViewer_Base::DrawSelectedEntity(const TNXWPDFEntity &theEntity)
{
    // All three callbacks must be assigned. An entity number below zero means there is nothing to
    // draw.
    if (!OnDrawSelectedPoint || !OnDrawSelectedLine || !OnDrawSelectedCurve || theEntity.FEntityNumber < 0)
        return;
    const TNXWObjPointArray &path = theEntity.fPath;
    // In point takeoff only the selected vertex is drawn, when its index lies inside the path.
    if (TakeoffMode() == tm_Point) {
        const int i = theEntity.FSelectedPoint;
        if (i >= 0 && static_cast<size_t>(i) < path.size())
            OnDrawSelectedPoint(toF(path[static_cast<size_t>(i)].Point), this);
        return;
    }
    if (theEntity.FEntityType == pde_Point) {
        for (const TNXWEntityPoint &p : path)
            OnDrawSelectedPoint(toF(p.Point), this);
        return;
    }
    // P0 is the pen position. A0 and A1 collect the curve's control points until the ept_Curve4
    // point ends the segment and the whole curve is handed over.
    TFPoint P0, A0, A1;
    for (const TNXWEntityPoint &p : path) {
        switch (p.PointType) {
        case ept_Move:
            P0 = toF(p.Point);
            break;
        case ept_Line:
            OnDrawSelectedLine(P0, toF(p.Point), this);
            P0 = toF(p.Point);
            break;
        case ept_Curve2:
            A0 = toF(p.Point);
            break;
        case ept_Curve3:
            A1 = toF(p.Point);
            break;
        case ept_Curve4:
            OnDrawSelectedCurve(P0, toF(p.Point), A0, A1, this);
            P0 = toF(p.Point);
            break;
        default:
            break;
        }
    }
}

void TNXWVectorViewer_Base::SetWorkingEntity()
{
    fWorkingEntity.CopyEntity(fClosestPt.Entity);
}

void TNXWVectorViewer_Base::AddSelectedPath()
{
    // A copy, so that turning its moves into lines leaves the closest entity's own path unchanged.
    TNXWObjPointArray taken = fClosestPt.Entity.fPath;
    if (taken.empty())
        return;
    for (TNXWEntityPoint &p : taken)
        if (p.PointType == ept_Move)
            p.PointType = ept_Line;
    TNXWObjPointArray &path = fWorkingEntity.fPath;
    if (path.empty()) {
        path = taken;
        return;
    }
    // Worked example: the working path runs from (0,0) to (10,0) and the new one from (11,0) to
    // (50,0). Then toEnd is 1 and toStart is 50, so the new path is appended. Otherwise it is put
    // in front, in its own order.
    const auto dist = [](const TNXWRealPoint &a, const TNXWRealPoint &b) { return std::hypot(a.X - b.X, a.Y - b.Y); };
    const double toEnd = dist(path.back().Point, fClosestPt.Entity.fPath.front().Point);
    const double toStart = dist(path.front().Point, fClosestPt.Entity.fPath.back().Point);
    if (toEnd < toStart)
        path.insert(path.end(), taken.begin(), taken.end());
    else
        path.insert(path.begin(), taken.begin(), taken.end());
}

void TNXWVectorViewer_Base::NextEntity(qint32 Value)
{
    fEntityList.push_back(Value);
    // Forgets the highlighted entity, so the next lookup draws its highlight afresh.
    fLastEntity.FEntityNumber = -1;
}

void TNXWVectorViewer_Base::ResetEntitySelection()
{
    // Clears the picked entities, the first entity and the highlight record together.
    fEntityList.clear();
    fFirstEntity = -1;
    fLastEntity.FEntityNumber = -1;
}

void TNXWVectorViewer_Base::SetFirstEntity(int value)
{
    fFirstEntity = value;
    fEntityList.clear();
    fLastEntity.FEntityNumber = -1;
}

void TNXWVectorViewer_Base::SetLastEntity(const TNXWPDFEntity &value)
{
    // Picking a last entity ends the list of entities picked in between.
    fLastEntity.CopyEntity(value);
    fEntityList.clear();
}

bool TNXWVectorViewer_Base::IsVector() const
{
    const TNXWVectorImage *img = VectorImage();
    return img && img->IsVector();
}

bool TNXWVectorViewer_Base::HasLayers() const
{
    const TNXWVectorImage *img = VectorImage();
    // A page without optional content still reports one layer, so it takes more than one to count
    // as layered.
    return img && img->LayerCount() > 1;
}

int TNXWVectorViewer_Base::PDFDocument() const
{
    const TNXWVectorImage *img = VectorImage();
    return img ? img->PDFDocument() : -1;
}

void TNXWVectorViewer_Base::SetPDFDocument(int value)
{
    if (TNXWVectorImage *img = VectorImage())
        img->SetPDFDocument(value);
}

bool TNXWVectorViewer_Base::PDFPaintInhibit() const
{
    const TNXWVectorImage *img = VectorImage();
    return img && img->PDFPaintInhibit();
}

void TNXWVectorViewer_Base::SetPDFPaintInhibit(bool value)
{
    if (TNXWVectorImage *img = VectorImage())
        img->SetPDFPaintInhibit(value);
}

// These layer queries go straight to the library's currently selected document; they do not select
// the image's own document first.
int TNXWVectorViewer_Base::GetPageLayerCount(int APage) const
{
    const TNXWVectorImage *img = VectorImage();
    return img && img->QuickPDF() ? img->QuickPDF()->GetPageLayerCount(APage) : 0;
}

QString TNXWVectorViewer_Base::GetPageLayerName(int APage, int ALayer) const
{
    const TNXWVectorImage *img = VectorImage();
    return img && img->QuickPDF() ? img->QuickPDF()->GetPageLayerName(APage, ALayer) : QString();
}

int TNXWVectorViewer_Base::GetPageLayerLayer(int APage, int ALayer) const
{
    const TNXWVectorImage *img = VectorImage();
    return img && img->QuickPDF() ? img->QuickPDF()->GetPageLayerLayer(APage, ALayer) : -1;
}

int TNXWVectorViewer_Base::GetPageLayerOCG(int APage, int ALayer) const
{
    const TNXWVectorImage *img = VectorImage();
    return img && img->QuickPDF() ? img->QuickPDF()->GetPageLayerOCG(APage, ALayer) : -1;
}

int TNXWVectorViewer_Base::GetPDFOCGItemID(int Layer) const
{
    const TNXWVectorImage *img = VectorImage();
    // This asks the library's GetLayerOCG, not the image's optional-content order, and gives -1
    // rather than 0 when there is no library.
    return img && img->QuickPDF() ? img->QuickPDF()->GetLayerOCG(Layer) : -1;
}

void TNXWVectorViewer_Base::DeleteDrawing(const QString &AFileName, int APage)
{
    TNXWVectorImage *img = VectorImage();
    // The extension is compared ignoring case, so "plan.PDF" is passed on, while a name without a
    // dot is never passed on.
    const int dot = AFileName.lastIndexOf(QLatin1Char('.'));
    if (img && dot >= 0 && AFileName.mid(dot).toLower() == QLatin1String(".pdf"))
        img->DeleteDrawing(AFileName, APage);
}

// --- Snapping.

void TNXWVectorViewer_Base::BuildSnapMatrix()
{
    TNXWVectorImage *img = VectorImage();
    // fGetting also stops a paint-timer build from starting while another build runs.
    if (!img || !img->QuickPDF() || fGetting)
        return;
    const THourGlassScope cursor;
    fGetting = true;
    // Also when a build fails part way: the grid counts as built, so the timer does not start one after another.
    const tvxl::ScopeExit finish([this] {
        fGetting = false;
        fSnapMatrix.SetValid(true);
    });

    fSnapMatrix.SetSize(PaintBox()->width() - 1, PaintBox()->height() - 1);
    // Modes 0 and 1 use the default set, mode 2 narrows the set by takeoff mode, and mode 3 adds
    // text. Any other value keeps the set from the last build.
    switch (SelectEntity()) {
    case 0:
    case 1:
        fEntitySet = {pde_Point, pde_Line, pde_PolyLine, pde_Polygon};
        break;
    case 2:
        switch (TakeoffMode()) {
        case tm_None: fEntitySet = {pde_Point, pde_Line, pde_PolyLine, pde_Polygon, pde_Text}; break;
        case tm_Line: fEntitySet = {pde_Line, pde_PolyLine, pde_Polygon}; break;
        case tm_Point: fEntitySet = {pde_Point}; break;
        case tm_Area: fEntitySet = {pde_PolyLine, pde_Polygon}; break;
        case tm_SelectLayer: fEntitySet = {pde_Point, pde_Line, pde_PolyLine, pde_Polygon}; break;
        }
        break;
    case 3:
        fEntitySet = {pde_Point, pde_Line, pde_PolyLine, pde_Polygon, pde_Text};
        break;
    default:
        break;
    }
    // The image's pages count from 1, while the layer queries here take a 0-based page. Page 0 or
    // less clamps to the first page.
    const int page = std::max(img->Page() - 1, 0);
    // Each entity the image enumerates during this build is passed to addToMatrix.
    const tvxl::Temporarily<TNXWEnumerateEntityEvent> enumerate(
        img->OnEnumerateEntity, [this](const TNXWPDFEntity &e, void *) { addToMatrix(e); });
    // Hidden groups are skipped, so the pointer never snaps to content that is not shown.
    const int layers = img->GetPageLayerCount(page);
    for (int i = 0; i < layers; ++i) {
        const int ocg = GetPageLayerOCG(page, i);
        // Content outside any group has no group to switch off.
        if (ocg <= 0 || img->getLayerVisible(ocg))
            img->IterateEntities(GetPageLayerLayer(page, i));
    }
}

void TNXWVectorViewer_Base::addToMatrix(const TNXWPDFEntity &theEntity)
{
    // Only the entity types chosen for the current mode are entered, and only entities with a
    // number.
    if (!fEntitySet.Contains(theEntity.FEntityType) || theEntity.FEntityNumber < 0)
        return;
    const int w = PaintBox()->width(), h = PaintBox()->height();
    const double left = fPictureRect.Left, top = fPictureRect.Top, zoom = fZoom;
    const int destLeft = fDestRect.Left, destTop = fDestRect.Top;
    // Scaled offsets that may still round into the drawing area; a pixel of slack on each side.
    const double minX = -destLeft - 1.0, maxX = w - destLeft + 1.0;
    const double minY = -destTop - 1.0, maxY = h - destTop + 1.0;
    for (const TNXWEntityPoint &p : theEntity.fPath) {
        if (isControlPoint(p.PointType))
            continue;
        // The drawing-to-screen conversion of the viewer, its invariants taken out of the loop: a page holds
        // hundreds of thousands of points, most of them outside the view once zoomed in.
        const double sx = (p.Point.X - left) * zoom, sy = (p.Point.Y - top) * zoom;
        // Written as a negated range test so that a NaN coordinate is rejected as well.
        if (!(sx >= minX && sx <= maxX && sy >= minY && sy <= maxY))
            continue;
        const int x = static_cast<int>(std::nearbyint(sx)) + destLeft;
        const int y = static_cast<int>(std::nearbyint(sy)) + destTop;
        // The slack above can round a point just outside the area; this final test keeps it out of
        // the grid.
        if (x >= 0 && x < w && y >= 0 && y < h)
            fSnapMatrix.SetCell(x, y, TNXWSnapMatrixEntry{theEntity.FLayer, theEntity.FEntityNumber, p.Point});
    }
}

TFPoint TNXWVectorViewer_Base::GetDrawingCoords(int ACoordX, int ACoordY, QString &AUnits)
{
    // Always cleared; no unit text is given back.
    AUnits.clear();
    // A grid left from before the last pan or zoom names points that are no longer under the pointer.
    const TNXWSnapMatrixEntry e =
        fSnapMatrix.Valid() ? fSnapMatrix.FindClosest(ACoordX, ACoordY) : TNXWSnapMatrixEntry();
    const TNXWRealPoint D = PointScreenToDrawing(QPoint(ACoordX, ACoordY));
    TFPoint result = toF(D);
    TNXWVectorImage *img = VectorImage();
    // No cell within reach, or no library: nothing is selected and the plain drawing point under
    // the pointer is returned.
    if (e.Layer == -1 || !img || !img->QuickPDF()) {
        fClosestPt.Entity.FEntityNumber = -1;
    } else {
        fClosestPt.X = e.DrawingPoint.X;
        fClosestPt.Y = e.DrawingPoint.Y;
        TNXWPDFLibrary *lib = img->QuickPDF();
        // Entities are read from the library's selected document, so the image's own document is
        // selected first.
        if (lib->SelectedDocument() != img->PDFDocument())
            lib->SelectDocument(img->PDFDocument());
        if (lib->GetEntity(e.Layer, e.EntityNo, fClosestPt.Entity)) {
            double best = -1;
            int index = -1;
            const TNXWObjPointArray &path = fClosestPt.Entity.fPath;
            // The vertex nearest to the pointer's drawing point, not to the snapped cell, becomes
            // the selected point. The first of equal distances wins.
            for (size_t i = 0; i < path.size(); ++i) {
                if (isControlPoint(path[i].PointType))
                    continue;
                const double d = std::hypot(path[i].Point.X - D.X, path[i].Point.Y - D.Y);
                if (index < 0 || d < best) {
                    best = d;
                    index = static_cast<int>(i);
                }
            }
            fClosestPt.Entity.FSelectedPoint = index;
            // The returned point is the grid's vertex, so the caller gets the snapped position.
            result.X = e.DrawingPoint.X;
            result.Y = e.DrawingPoint.Y;
        } else {
            fClosestPt.Entity.FEntityNumber = -1;
        }
    }
    // Runs on every lookup, including those that found nothing, so an old highlight is removed
    // when the pointer leaves it.
    updateHighlight();
    return result;
}

TNXWRealPoint TNXWVectorViewer_Base::GetObjectPoint(const TNXWRealPoint &InPoint)
{
    // A grid left from before the last pan or zoom names points that are no longer under the pointer.
    if (!fSnapMatrix.Valid())
        return InPoint;
    // The drawing point goes to the screen first, because the grid is indexed by screen pixel.
    const QPoint at = PointDrawingToScreen(InPoint);
    const TNXWSnapMatrixEntry e = fSnapMatrix.FindClosest(at.x(), at.y());
    return e.Layer == -1 ? InPoint : e.DrawingPoint;
}

void TNXWVectorViewer_Base::updateHighlight()
{
    const TNXWPDFEntity &sel = fClosestPt.Entity;
    // The highlight is left alone while the pointer stays on the same entity. The exception is
    // point takeoff, where a different vertex of it must be shown.
    if (fLastEntity.FEntityNumber == sel.FEntityNumber &&
        !(TakeoffMode() == tm_Point && fLastEntity.FSelectedPoint != sel.FSelectedPoint))
        return;
    // Drawing the old entity again removes the host's inverting highlight.
    if (fLastEntity.FEntityNumber >= 0)
        DrawSelectedEntity(fLastEntity);
    fLastEntity.FEntityNumber = -1;
    // With selection disabled, nothing is recorded as highlighted, so the next lookup has nothing
    // to remove.
    if (SelectEntityEnable()) {
        fLastEntity.CopyEntity(sel);
        DrawSelectedEntity(fLastEntity);
    }
}

void TNXWVectorViewer_Base::ResetSelectedEntity(bool APaint)
{
    if (fClosestPt.Entity.FEntityNumber < 0)
        return;
    // With APaint, the entity is drawn once more, which removes its inverting highlight before the
    // selection is forgotten.
    if (APaint)
        DrawSelectedEntity(fClosestPt.Entity);
    fClosestPt.Entity.FEntityNumber = -1;
    fLastEntity.FEntityNumber = -1;
}

void TNXWVectorViewer_Base::IterateEntityPoints()
{
    if (fWorkingEntity.FEntityNumber < 0 || !OnIteratePoint)
        return;
    const TNXWObjPointArray &path = fWorkingEntity.fPath;
    if (path.empty())
        return;
    // The first and last flags let the host open and close its figure. The point type goes out as
    // its integer value.
    const auto send = [this](const TNXWEntityPoint &p, bool first, bool last) {
        OnIteratePoint(toF(p.Point), first, last, static_cast<int>(p.PointType), this);
    };
    // A point sends its one vertex. Lines, polylines and polygons send every vertex, or only the
    // selected one in point takeoff. Other types, text included, send nothing.
    switch (fWorkingEntity.FEntityType) {
    case pde_Point:
        send(path.front(), true, true);
        break;
    case pde_Line:
    case pde_PolyLine:
    case pde_Polygon:
        if (TakeoffMode() == tm_Point) {
            const int i = fWorkingEntity.FSelectedPoint;
            if (i >= 0 && static_cast<size_t>(i) < path.size())
                send(path[static_cast<size_t>(i)], true, true);
        } else {
            for (size_t i = 0; i < path.size(); ++i)
                send(path[i], i == 0, i + 1 == path.size());
        }
        break;
    default:
        break;
    }
}

// --- Wheel.

void TNXWVectorViewer_Base::WheelUp(const QPoint &MousePos)
{
    wheelStep(MousePos, 1);
}

void TNXWVectorViewer_Base::WheelDown(const QPoint &MousePos)
{
    wheelStep(MousePos, -1);
}

void TNXWVectorViewer_Base::wheelStep(const QPoint &MousePos, int Step)
{
    // The drawing area in the viewer's coordinates, the same frame MousePos is in.
    const QRect box(PaintBox()->mapTo(this, QPoint(0, 0)), PaintBox()->size());
    const auto scroll = Step > 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub;
    if (box.contains(MousePos)) {
        fWheelTimer->stop();
        // Only the first step of a burst records the position, so the whole burst zooms about
        // where the wheel started, relative to the drawing area.
        if (fWheelMousePos == QPoint(-1, -1))
            fWheelMousePos = MousePos - box.topLeft();
        fWheelCount += Step;
        fWheelTimer->start();
    } else if (fScrollBarH->isVisible() && fScrollBarH->geometry().contains(MousePos)) {
        fScrollBarH->triggerAction(scroll);
    } else if (fScrollBarV->isVisible() && fScrollBarV->geometry().contains(MousePos)) {
        fScrollBarV->triggerAction(scroll);
    }
}

void TNXWVectorViewer_Base::WheelTimerFired()
{
    fWheelTimer->stop();
    // A zoom still running defers the gathered steps: the timer is re-armed and the count kept.
    if (FZooming) {
        fWheelTimer->start();
        return;
    }
    const int steps = fWheelCount;
    const QPoint at = fWheelMousePos;
    fWheelCount = 0;
    fWheelMousePos = QPoint(-1, -1);
    // Steps taken while nothing was shown are dropped: kept, they would all land as one big zoom on the next page.
    if (!DrawingLoaded() || !fLEADImage || steps == 0)
        return;
    // Worked example: two steps down at scale 100 give 100 × 1.2^-2 ≈ 69.4.
    const double zoom = Scale() * std::pow(kWheelStep, steps);
    ZoomAt(at.x(), at.y(), zoom, true);
}

void TNXWVectorViewer_Base::wheelEvent(QWheelEvent *event)
{
    takeWheel(event, event->position().toPoint());
}

bool TNXWVectorViewer_Base::eventFilter(QObject *watched, QEvent *event)
{
    // A grid of the old size leaves what a larger drawing area shows without snapping: it is built again for the
    // new size after the paint that follows.
    if (watched == PaintBox() && event->type() == QEvent::Resize)
        fSnapMatrix.SetValid(false);
    if (watched == PaintBox() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // The position is mapped into the viewer's frame because wheelStep tests it against the
        // drawing area in that frame. The event is consumed so the drawing area does not handle it
        // as well.
        takeWheel(wheel, PaintBox()->mapTo(this, wheel->position().toPoint()));
        return true;
    }
    return TNXWLEADViewer::eventFilter(watched, event);
}

void TNXWVectorViewer_Base::takeWheel(QWheelEvent *event, const QPoint &at)
{
    // One step is 120 eighths of a degree; finer wheels add up to whole steps.
    fWheelRemainder += event->angleDelta().y();
    while (fWheelRemainder >= 120) {
        fWheelRemainder -= 120;
        WheelUp(at);
    }
    while (fWheelRemainder <= -120) {
        fWheelRemainder += 120;
        WheelDown(at);
    }
    event->accept();
}

// --- View changes.

double TNXWVectorViewer_Base::MaxZoom() const
{
    const TNXWVectorImage *img = VectorImage();
    // A page that was never drawn through the PDF library has no limit of its own: the raster viewer's applies.
    if (!img || img->MaxZoom() <= 0)
        return TNXWLEADViewer::MaxZoom();
    return img->MaxZoom();
}

void TNXWVectorViewer_Base::ZoomFinish(const TNXWRealPoint &ANewCenter, double AZoom, bool AIsPan, bool AScrollBars,
                                       bool ANoCursor)
{
    // Every pan or zoom moves the screen pixels the vertices fall on.
    fSnapMatrix.SetValid(false);
    TNXWLEADViewer::ZoomFinish(ANewCenter, AZoom, AIsPan, AScrollBars, ANoCursor);
}

void TNXWVectorViewer_Base::ZoomAt(double OrgX, double OrgY, double newZoom, bool ANoCursor)
{
    // Without an image there is nothing to zoom; the same holds for the three zoom calls below.
    if (!fLEADImage)
        return;
    TNXWLEADViewer::ZoomAt(OrgX, OrgY, newZoom, ANoCursor);
}

void TNXWVectorViewer_Base::ZoomAtScreen(int OrgX, int OrgY, double newZoom)
{
    if (!fLEADImage)
        return;
    TNXWLEADViewer::ZoomAtScreen(OrgX, OrgY, newZoom);
}

void TNXWVectorViewer_Base::ZoomCenter(double CtrX, double CtrY, double Zoom)
{
    if (!fLEADImage)
        return;
    TNXWLEADViewer::ZoomCenter(CtrX, CtrY, Zoom);
}

void TNXWVectorViewer_Base::ZoomCenterScreen(int CtrX, int CtrY, double Zoom)
{
    if (!fLEADImage)
        return;
    TNXWLEADViewer::ZoomCenterScreen(CtrX, CtrY, Zoom);
}

void TNXWVectorViewer_Base::ZoomProjectRect(const TFRect &AProjRect)
{
    if (!fLEADImage || fPictureRect.Width() <= 0 || fPictureRect.Height() <= 0)
        return;
    // When scroll bars are in use but hidden, room is kept for them, since zooming in may show
    // them.
    int w = PaintBox()->width(), h = PaintBox()->height();
    if (ViewScrollBars()) {
        if (!fScrollBarV->isVisible())
            w -= fScrollBarV->sizeHint().width();
        if (!fScrollBarH->isVisible())
            h -= fScrollBarH->sizeHint().height();
    }
    const double rw = AProjRect.Right - AProjRect.Left, rh = AProjRect.Bottom - AProjRect.Top;
    if (rw == 0 || rh == 0)
        return;
    // Worked example: a rectangle 200 by 100 drawing units in an area 800 by 600 gives
    // min(600/100, 800/200) = 4. The absolute values let a rectangle given in any corner order
    // work.
    const double factor = std::min(std::abs(h / rh), std::abs(w / rw));
    const QPoint a = PointDrawingToScreen(TNXWRealPoint{AProjRect.Left, AProjRect.Top});
    const QPoint b = PointDrawingToScreen(TNXWRealPoint{AProjRect.Right, AProjRect.Bottom});
    // The drawing point at the rectangle's screen middle, taken before the zoom changes the
    // mapping.
    const TNXWRealPoint keep = PointScreenToDrawing(QPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2));
    ZoomDestAboutItsMiddle(fDestRect, fPictureRect, factor);
    // The zoom is read back from the rectangle the zoom produced, so it matches what is shown.
    fZoom = fDestRect.Width() / static_cast<double>(fPictureRect.Width());
    fRestored = false;
    const QPoint at = PointDrawingToScreen(keep);
    // Scrolls the kept point to the middle of the drawing area.
    ScrollBy(PaintBox()->width() / 2 - at.x(), PaintBox()->height() / 2 - at.y(), true);
}

void TNXWVectorViewer_Base::PaintDrawing()
{
    if (!fLEADImage || PaintInhibit())
        return;
    // The host's OnPaint runs before the page is painted.
    if (OnPaint)
        OnPaint(this);
    // The new frame replaced the one the host's inverting highlight was drawn on: nothing is highlighted now, so
    // the entity under the pointer is highlighted afresh and the old one is not drawn back. That holds as well
    // when the host's OnDraw broke off after the page was painted.
    const tvxl::ScopeExit frameDone([this] {
        fLastEntity.FEntityNumber = -1;
        if (FEnableResizeTimer)
            fTimPanZoom->start();
    });
    TNXWLEADViewer::PaintDrawing();
}

// Worked example: with an area 800 wide and the page's left edge at -15, one call moves it 15. It
// moves at most 40 (a twentieth of the width) and never past the page's edge. Left wins over
// right, and up over down.
void TNXWVectorViewer_Base::DoAutoScroll(TNXWScrollMode AScrollMode)
{
    const int w = PaintBox()->width(), h = PaintBox()->height();
    int dx = 0, dy = 0;
    if (AScrollMode.Contains(sm_Left)) {
        if (fDestRect.Left < 0)
            dx = std::min(w / 20, -fDestRect.Left);
    } else if (AScrollMode.Contains(sm_Right)) {
        if (fDestRect.Right > w - 1)
            dx = -std::min(w / 20, fDestRect.Right - w + 1);
    }
    if (AScrollMode.Contains(sm_Up)) {
        if (fDestRect.Top < 0)
            dy = std::min(h / 20, -fDestRect.Top);
    } else if (AScrollMode.Contains(sm_Down)) {
        if (fDestRect.Bottom > h - 1)
            dy = -std::min(h / 20, fDestRect.Bottom - h + 1);
    }
    fDestRect.Left += dx;
    fDestRect.Right += dx;
    fDestRect.Top += dy;
    fDestRect.Bottom += dy;
    if (!PaintInhibit())
        requestRender();
    UpdatePanWindow();
    StatusChange();
    // Marks the view as moved.
    FResized = true;
}

void TNXWVectorViewer_Base::RestoreToFullSize()
{
    // Any view change moves the grid's pixels, so it is invalidated before the base acts; the same
    // holds for StatusChange.
    fSnapMatrix.SetValid(false);
    TNXWLEADViewer::RestoreToFullSize();
}

void TNXWVectorViewer_Base::StatusChange()
{
    fSnapMatrix.SetValid(false);
    TNXWLEADViewer::StatusChange();
}

void TNXWVectorViewer_Base::InvalidateControl()
{
    // After the control is repainted nothing is highlighted, so the highlight record is cleared
    // without drawing.
    fLastEntity.FEntityNumber = -1;
    TNXWLEADViewer::InvalidateControl();
}

void TNXWVectorViewer_Base::Invalidate()
{
    TNXWLEADViewer::Invalidate();
    InvalidateControl();
}

// --- The viewer interface.

bool TNXWVectorViewer_Base::SupportsEntitySnap() const
{
    const TNXWVectorImage *img = VectorImage();
    // Needs a loaded document (id above 0) whose shown page has vector content.
    return img && ViewerType() == tv_Vector && img->PDFDocument() > 0 && img->IsVector();
}

bool TNXWVectorViewer_Base::SupportsZoomRectangle() const
{
    return true;
}

bool TNXWVectorViewer_Base::EntitySnap() const
{
    const TNXWVectorImage *img = VectorImage();
    // Snapping stays off while the image has no layers, even when it is enabled.
    return fEntitySnap && img && img->LayerCount() > 0;
}

void TNXWVectorViewer_Base::SetTakeoffMode(TViewerTakeoffMode value)
{
    TNXWLEADViewer::SetTakeoffMode(value);
    // The highlight record is dropped without drawing, so the next lookup draws the highlight
    // fresh.
    fLastEntity.FEntityNumber = -1;
}

void TNXWVectorViewer_Base::SetPageNo(int value)
{
    // For a vector image this also selects the page in the PDF library.
    if (fLEADImage)
        fLEADImage->SetPage(value);
}

QPoint TNXWVectorViewer_Base::ZoomOrigin() const
{
    // Integer middle of the page's screen rectangle.
    return QPoint((fDestRect.Left + fDestRect.Right) / 2, (fDestRect.Top + fDestRect.Bottom) / 2);
}

QString TNXWVectorViewer_Base::EntityType() const
{
    if (fClosestPt.Entity.FEntityNumber < 0)
        return QStringLiteral("No Entity Selected");
    switch (fClosestPt.Entity.FEntityType) {
    case pde_Point: return QStringLiteral("Point Entity");
    case pde_Line: return QStringLiteral("Line Entity");
    case pde_PolyLine: return QStringLiteral("Polyline Entity");
    case pde_Polygon: return QStringLiteral("Polygon Entity");
    case pde_Text: return QStringLiteral("Text Entity");
    default: return QStringLiteral("Unknown Entity");
    }
}

int TNXWVectorViewer_Base::EntityCount() const
{
    if (fClosestPt.Entity.FEntityNumber < 0)
        return 0;
    switch (fClosestPt.Entity.FEntityType) {
    case pde_Point: return 1;
    // A line always counts two points. Text and unknown types count none.
    case pde_Line: return 2;
    case pde_PolyLine:
    case pde_Polygon: return static_cast<int>(fClosestPt.Entity.fPath.size());
    default: return 0;
    }
}

int TNXWVectorViewer_Base::LayerCount() const
{
    const TNXWVectorImage *img = VectorImage();
    return img ? img->LayerCount() : 0;
}

QString TNXWVectorViewer_Base::getLayerName(int Index) const
{
    const TNXWVectorImage *img = VectorImage();
    return img ? img->getLayerName(Index) : QString();
}

bool TNXWVectorViewer_Base::getLayerVisible(int Index) const
{
    const TNXWVectorImage *img = VectorImage();
    return img && img->getLayerVisible(Index);
}

void TNXWVectorViewer_Base::setLayerVisible(int Index, bool value)
{
    TNXWVectorImage *img = VectorImage();
    // An unchanged layer keeps the grid. Index is an optional-content group id here, as
    // UpdateLayersVisible passes.
    if (!img || img->getLayerVisible(Index) == value)
        return;
    fSnapMatrix.SetValid(false);
    img->setLayerVisible(Index, value);
}

TColor TNXWVectorViewer_Base::getLayerColor(int Index) const
{
    const TNXWVectorImage *img = VectorImage();
    return img && img->QuickPDF() ? img->QuickPDF()->getLayerColor(Index) : 0;
}

bool TNXWVectorViewer_Base::getHasEntities(int ALayer) const
{
    const TNXWVectorImage *img = VectorImage();
    if (!img || !img->QuickPDF())
        return false;
    TNXWPDFLibrary *lib = img->QuickPDF();
    // The library is given the document's index, as found by FindDocument, not its id.
    return lib->HasEntities(ALayer, img->Page(), lib->FindDocument(img->PDFDocument()));
}

void TNXWVectorViewer_Base::UpdateLayersVisible(QString &AVisibility)
{
    TNXWVectorImage *img = VectorImage();
    const int count = LayerCount();
    // The string is read from position 1, so position 0 is never used. It is padded with '1' to
    // count + 1 characters, so unlisted layers show. Worked example: 3 layers and "0" become
    // "0111", all three visible. The padded string goes back to the caller.
    if (AVisibility.size() < count + 1)
        AVisibility += QString(count + 1 - AVisibility.size(), QLatin1Char('1'));
    if (!img)
        return;
    for (int i = 1; i <= count; ++i)
        setLayerVisible(img->GetPDFOCGItemID(i), AVisibility.at(i) == QLatin1Char('1'));
}

QString TNXWVectorViewer_Base::DrawingInfo() const
{
    const TNXWVectorImage *img = VectorImage();
    const bool vector = IsVector();
    const int page = img ? std::max(img->Page() - 1, 0) : 0;
    // The layer and entity lines appear only for a vector page that has layers.
    const int layers = vector ? img->GetPageLayerCount(page) : 0;
    QString text;
    if (AddFileInfo())
        text += QStringLiteral("File: ") + FileName() + QStringLiteral(", Page: ") + QString::number(PageNo()) +
                QStringLiteral("\n\n");
    text += ViewerTypeName(ViewerType(), vector && layers > 0) + QStringLiteral("\n\n");
    QString lines;
    GetDrawingInfo(lines);
    text += lines;
    if (vector && layers > 0)
        text += QStringLiteral("\nLayers:   ") + QString::number(layers) + QStringLiteral("\nEntities: ") +
                QString::number(img->GetPageEntityCount(page)) + QStringLiteral("\n");
    return text;
}

// --- The viewer with its tool windows.

TNXWAdvVectorViewer::TNXWAdvVectorViewer(QWidget *parent)
    : TNXWVectorViewer_Base(parent), FMagWindow(std::make_unique<TNXWAdvLMag>(this)),
      FPanWindow(std::make_unique<TNXWAdvLPan>(this))
{
    // Settings shared by both tool windows; each keeps its own section of the ini file.
    const auto setUp = [this](TNXWAdvLMagPan_Base &w, const QString &name) {
        w.Caption = SubWindowCaption() + QLatin1Char(' ') + name;
        w.SetFont(&fFont);
        w.AppColor = static_cast<qint32>(AppColor());
        w.HelpContext = 0;
        w.SetINISection(name);
        w.SetINIFile(ININame());
        w.SetUseRegistry(false);
        w.SetAllowCloseButton(true);
    };
    setUp(*FMagWindow, QStringLiteral("Mag Window"));
    setUp(*FPanWindow, QStringLiteral("Pan Window"));
    // The magnifier follows the pointer: a page drawn on request is magnified from its shown copy until the sharp
    // part, drawn on a worker thread, arrives; the pointer's moves never wait for the page to be drawn.
    FMagWindow->SetOnPaintDrawing([this](QPainter &Canvas, const TRect &SrcRect, const TRect &DestRect, void *) {
        // Paints through the image's magnified painting rather than the viewer's part painting.
        if (fLEADImage)
            fLEADImage->PaintMagnified(Canvas, SrcRect, DestRect);
    });
    FPanWindow->SetOnPaintDrawing([this](QPainter &Canvas, const TRect &SrcRect, const TRect &DestRect, void *) {
        // The pan window shows the page through the image's own canvas painting.
        paintPart(Canvas, SrcRect, DestRect);
    });
    FPanWindow->SetOnZoom([this](int Zoom, void *) {
        // Zooms about the middle of the current view.
        const QPoint c = Center();
        ZoomCenter(c.x(), c.y(), Zoom);
    });
    FPanWindow->SetOnPan([this](const QPoint &PanOrigin, void *) {
        PanTo(TNXWRealPoint{static_cast<double>(PanOrigin.x()), static_cast<double>(PanOrigin.y())});
    });
    // The host's takeoffs pause while the pan rectangle is dragged.
    FPanWindow->SetOnStartPan([this](void *) { fPanInProgress = true; });
    // Ending the drag clears the flag before the host's takeoffs are resumed.
    FPanWindow->SetOnStopPan([this](void *) {
        fPanInProgress = false;
        resumeTakeoffs();
    });
}

TNXWAdvVectorViewer::~TNXWAdvVectorViewer()
{
    // Released explicitly, the magnifier before the pan window, ahead of the base viewer's
    // destructor.
    FMagWindow.reset();
    FPanWindow.reset();
}

void TNXWAdvVectorViewer::paintPart(QPainter &Canvas, const TRect &SrcRect, const TRect &DestRect)
{
    if (fLEADImage)
        fLEADImage->PaintCanvas(Canvas, SrcRect, DestRect, DestRect);
}

void TNXWAdvVectorViewer::SetLEADImage(TNXWLEADImage *value)
{
    TNXWVectorViewer_Base::SetLEADImage(value);
    // By its handle: the image left may be gone already.
    disconnect(fMagnifiedPartDrawn);
    if (value)
        fMagnifiedPartDrawn = connect(value, &TNXWLEADImage::MagnifiedPartDrawn, this, [this] {
            // When the image reports a magnified part drawn, the magnifier form repaints so the
            // sharp part shows.
            if (TfrmAdvLMag *form = FMagWindow ? FMagWindow->MagForm() : nullptr)
                form->PaintBox1->update();
        });
}

bool TNXWAdvVectorViewer::MagWindowVisible() const
{
    // The truth: nothing stored depends on the old constant False.
    return FMagWindow && FMagWindow->Visible();
}

void TNXWAdvVectorViewer::SetMagWindowVisible(bool value)
{
    // The caption is refreshed on each show. The drawing rectangle spans the whole bitmap in
    // inclusive pixel bounds.
    FMagWindow->Caption = SubWindowCaption() + QStringLiteral(" Mag Window");
    FMagWindow->SetVisible(value);
    if (value && fLEADImage)
        FMagWindow->SetDrawingRect(Rect(0, 0, fLEADImage->BitmapWidth() - 1, fLEADImage->BitmapHeight() - 1));
}

bool TNXWAdvVectorViewer::PanWindowVisible() const
{
    return FPanWindow && FPanWindow->Visible();
}

void TNXWAdvVectorViewer::SetPanWindowVisible(bool value)
{
    FPanWindow->Caption = SubWindowCaption() + QStringLiteral(" Pan Window");
    FPanWindow->SetVisible(value);
    if (value && fLEADImage) {
        FPanWindow->SetDrawingRect(Rect(0, 0, fLEADImage->BitmapWidth() - 1, fLEADImage->BitmapHeight() - 1));
        UpdatePanWindow();
    }
}

double TNXWAdvVectorViewer::MagWindowZoom() const
{
    throw eVectorViewerException(QStringLiteral("Function not yet implimented"));
}

void TNXWAdvVectorViewer::SetMagWindowZoom(double)
{
    throw eVectorViewerException(QStringLiteral("Function not yet imlimented"));
}

int TNXWAdvVectorViewer::PanWindowHeight() const
{
    // -1 when there is no pan window.
    return FPanWindow ? FPanWindow->SavedHeight() : -1;
}

void TNXWAdvVectorViewer::SetPanWindowHeight(int value)
{
    FPanWindow->SetSavedHeight(value);
}

int TNXWAdvVectorViewer::PanWindowWidth() const
{
    return FPanWindow ? FPanWindow->SavedWidth() : -1;
}

void TNXWAdvVectorViewer::SetPanWindowWidth(int value)
{
    FPanWindow->SetSavedWidth(value);
}

void TNXWAdvVectorViewer::HideWindows()
{
    // Both tool windows are minimized or restored together, and only when showing and hiding is
    // allowed.
    if (!AllowShowHide())
        return;
    FMagWindow->Minimize();
    FPanWindow->Minimize();
}

void TNXWAdvVectorViewer::RestoreWindows()
{
    if (!AllowShowHide())
        return;
    FMagWindow->Restore();
    FPanWindow->Restore();
}

void TNXWAdvVectorViewer::SetININame(const QString &value)
{
    TNXWVectorViewer_Base::SetININame(value);
    // Both tool windows keep their settings in the viewer's ini file.
    FMagWindow->SetINIFile(value);
    FPanWindow->SetINIFile(value);
}

void TNXWAdvVectorViewer::SetMagPanMessageHandle(QObject *value)
{
    TNXWVectorViewer_Base::SetMagPanMessageHandle(value);
    // The message target is handed on to both tool windows.
    FMagWindow->SetMessageHandle(value);
    FPanWindow->SetMessageHandle(value);
}

void TNXWAdvVectorViewer::UpdateMagWindow(const TNXWRealPoint &AMagCenter)
{
    // Centers the magnifier on the given point.
    if (FMagWindow)
        FMagWindow->PanTo(AMagCenter.X, AMagCenter.Y);
}

void TNXWAdvVectorViewer::UpdatePanWindow()
{
    // Called from the base's constructor-time paints too, before the windows exist.
    if (FPanWindow)
        FPanWindow->SetPanRectZoom(PanRect(), RoundHalfEven(Scale()));
}
