/*
 * Gives the viewer widget its base behaviour: stored properties, neutral "not supported" answers,
 * and a call to Abstract for every member only a concrete viewer can answer, which throws
 * eAbstractError naming the runtime class. The zoom, rotate and restore operations here do no work
 * of their own and only run SizeChange. SizeChange first calls UpdatePanWindow, which is abstract
 * here, and then OnStatusChange, so a concrete viewer must override UpdatePanWindow before any of
 * them can finish. Key events are passed on twice: as a synthetic pointer move so the cursor
 * follows the modifier keys, and as single characters to OnKeyPress.
 */
#include "viewers/custom_viewer.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

// With tracking on, pointer moves reach the widget even when no button is held.
TNXWCustomViewer::TNXWCustomViewer(QWidget *parent) : QWidget(parent)
{
    // Mouse input is captured while a button is down and double clicks arrive as such: Qt's defaults.
    setMouseTracking(true);
}

TNXWCustomViewer::~TNXWCustomViewer() = default;

// The class name comes from metaObject(), so it is the subclass that was called, not this base; a
// subclass without its own Scale gives "Abstract Error: <that class>.Scale". The function never
// returns, which is why the stubs below that call it need no return statement.
void TNXWCustomViewer::Abstract(const char *member) const
{
    throw eAbstractError(QStringLiteral("Abstract Error: ") + QString::fromLatin1(metaObject()->className()) +
                         QStringLiteral(".") + QString::fromLatin1(member));
}

// --- Plain properties and neutral answers.

int TNXWCustomViewer::PaletteSize() const { return 255; }
// Every Supports* and Allow_* answer here is false until a viewer with the feature overrides it;
// the paired getters and setters only read and write their field and redraw nothing.
int TNXWCustomViewer::ViewBufferID() const { return 0; }
bool TNXWCustomViewer::SupportsEntitySnap() const { return false; }
bool TNXWCustomViewer::SupportsTrace() const { return false; }
bool TNXWCustomViewer::SupportsZoomRectangle() const { return false; }
bool TNXWCustomViewer::EntitySnap() const { return fEntitySnap; }
void TNXWCustomViewer::SetEntitySnap(bool value) { fEntitySnap = value; }
bool TNXWCustomViewer::ZoomRectangle() const { return fZoomRectangle; }
void TNXWCustomViewer::SetZoomRectangle(bool value) { fZoomRectangle = value; }
bool TNXWCustomViewer::Allow_Anti_Aliasing() const { return false; }
bool TNXWCustomViewer::Anti_Aliasing() const { return fAnti_Aliasing; }
void TNXWCustomViewer::SetAnti_Aliasing(bool value) { fAnti_Aliasing = value; }
bool TNXWCustomViewer::Allow_Dithering() const { return false; }
bool TNXWCustomViewer::Dithering() const { return fDithering; }
void TNXWCustomViewer::SetDithering(bool value) { fDithering = value; }
bool TNXWCustomViewer::Allow_Deskew() const { return false; }
bool TNXWCustomViewer::Allow_Rotation() const { return false; }
// Rotation is 0 whatever SetRotation was given, because the setter below discards its value.
int TNXWCustomViewer::Rotation() const { return 0; }
void TNXWCustomViewer::SetRotation(int) {}
bool TNXWCustomViewer::Allow_Save() const { return false; }
int TNXWCustomViewer::ColorCount() const { return fColorCount; }
void TNXWCustomViewer::SetColorCount(int value) { fColorCount = value; }
void TNXWCustomViewer::SetFont(const QFont &value) { fFont = value; }
void TNXWCustomViewer::SetSubWindowCaption(const QString &value) { fSubWindowCaption = value; }
void TNXWCustomViewer::SetTakeoffMode(TViewerTakeoffMode value) { fTakeoffMode = value; }
void TNXWCustomViewer::SetMagPanMessageHandle(QObject *value) { fMagPanMessageHandle = value; }
void TNXWCustomViewer::SetDrawingLoaded(bool value) { fDrawingLoaded = value; }
bool TNXWCustomViewer::DrawingLoaded() const { return fDrawingLoaded; }
bool TNXWCustomViewer::PanEnable() const { return true; }
// The widget's own size in pixels, with width as x and height as y.
QPoint TNXWCustomViewer::ViewerSize() const { return QPoint(width(), height()); }
void TNXWCustomViewer::SetSelectEntityEnable(bool value) { fSelectEntityEnable = value; }
bool TNXWCustomViewer::PaintInhibit() const { return fPaintInhibit; }

void TNXWCustomViewer::SetPaintInhibit(bool value)
{
    // Setting the same value again returns at once, so repeated calls with false do not repaint
    // again and again.
    if (value == fPaintInhibit)
        return;
    fPaintInhibit = value;
    // The paint that was held back happens now; setting it never paints.
    if (!value)
        InvalidateControl();
}

void TNXWCustomViewer::SetININame(const QString &value) { fININame = value; }
void TNXWCustomViewer::SetRegistryKey(const QString &value) { fRegistryKey = value; }
void TNXWCustomViewer::SetUseRegistry(bool value) { fUseRegistry = value; }
void TNXWCustomViewer::SetPanContDisplay(bool value) { fPanContDisplay = value; }
TNXWViewerType TNXWCustomViewer::ViewerType() const { return fViewerType; }
void TNXWCustomViewer::SetMinZoom(double value) { fMinZoom = value; }
// Every layer counts as having entities, so hiding empty layers hides none on a viewer that cannot
// tell.
bool TNXWCustomViewer::getHasEntities(int) const { return true; }

// --- What only a concrete viewer answers.

bool TNXWCustomViewer::ShowTakeoffWhilePanning() const { Abstract("ShowTakeoffWhilePanning"); }
// Each member in this group calls Abstract and throws, except DrawCanvasPart, which falls back to
// DrawCanvas.
void TNXWCustomViewer::SetShowTakeoffWhilePanning(bool) { Abstract("SetShowTakeoffWhilePanning"); }
TFRect TNXWCustomViewer::DrawingRectangle() const { Abstract("DrawingRectangle"); }
QPainter *TNXWCustomViewer::DrawCanvas() { Abstract("DrawCanvas"); }
// Without an override, the changed region is ignored and the caller gets the full canvas; the
// whole drawing area is then shown again.
QPainter *TNXWCustomViewer::DrawCanvasPart(const QRegion &) { return DrawCanvas(); }
int TNXWCustomViewer::DpiX() const { Abstract("DpiX"); }
void TNXWCustomViewer::SetDpiX(int) { Abstract("SetDpiX"); }
int TNXWCustomViewer::DpiY() const { Abstract("DpiY"); }
void TNXWCustomViewer::SetDpiY(int) { Abstract("SetDpiY"); }
QString TNXWCustomViewer::DrawingInfo() const { Abstract("DrawingInfo"); }
bool TNXWCustomViewer::DrawingLoadError() const { Abstract("DrawingLoadError"); }
bool TNXWCustomViewer::Enable_ScrollBars() const { Abstract("Enable_ScrollBars"); }
QString TNXWCustomViewer::EntityType() const { Abstract("EntityType"); }
QString TNXWCustomViewer::FileName() const { Abstract("FileName"); }
void TNXWCustomViewer::SetFileName(const QString &) { Abstract("SetFileName"); }
double TNXWCustomViewer::FitScale() const { Abstract("FitScale"); }
int TNXWCustomViewer::LogicalHeight() const { Abstract("LogicalHeight"); }
int TNXWCustomViewer::LogicalWidth() const { Abstract("LogicalWidth"); }
bool TNXWCustomViewer::MagWindowVisible() const { Abstract("MagWindowVisible"); }
void TNXWCustomViewer::SetMagWindowVisible(bool) { Abstract("SetMagWindowVisible"); }
double TNXWCustomViewer::MagWindowZoom() const { Abstract("MagWindowZoom"); }
void TNXWCustomViewer::SetMagWindowZoom(double) { Abstract("SetMagWindowZoom"); }
int TNXWCustomViewer::OriginX() const { Abstract("OriginX"); }
int TNXWCustomViewer::OriginY() const { Abstract("OriginY"); }
bool TNXWCustomViewer::PanWindowVisible() const { Abstract("PanWindowVisible"); }
void TNXWCustomViewer::SetPanWindowVisible(bool) { Abstract("SetPanWindowVisible"); }
int TNXWCustomViewer::Pages() const { Abstract("Pages"); }
void TNXWCustomViewer::SetPages(int) { Abstract("SetPages"); }
int TNXWCustomViewer::PageNo() const { Abstract("PageNo"); }
void TNXWCustomViewer::SetPageNo(int) { Abstract("SetPageNo"); }
double TNXWCustomViewer::Scale() const { Abstract("Scale"); }
void TNXWCustomViewer::SetScale(double) { Abstract("SetScale"); }
int TNXWCustomViewer::SizeX() const { Abstract("SizeX"); }
int TNXWCustomViewer::SizeY() const { Abstract("SizeY"); }
bool TNXWCustomViewer::ViewScrollBars() const { Abstract("ViewScrollBars"); }
void TNXWCustomViewer::SetViewScrollBars(bool) { Abstract("SetViewScrollBars"); }
QMenu *TNXWCustomViewer::ViewPopupMenu() const { Abstract("ViewPopupMenu"); }
void TNXWCustomViewer::SetViewPopupMenu(QMenu *) { Abstract("SetViewPopupMenu"); }
TCursor TNXWCustomViewer::TakeoffCursor() const { Abstract("TakeoffCursor"); }
void TNXWCustomViewer::SetTakeoffCursor(TCursor) { Abstract("SetTakeoffCursor"); }
// SetPaintInhibit(false) reaches this, so a viewer that turns inhibiting off must override it.
void TNXWCustomViewer::InvalidateControl() { Abstract("InvalidateControl"); }
QPoint TNXWCustomViewer::ZoomOrigin() const { Abstract("ZoomOrigin"); }
TNXWRealPoint TNXWCustomViewer::DrawingExtents() const { Abstract("DrawingExtents"); }
TNXWRealPoint TNXWCustomViewer::DrawingOrigin() const { Abstract("DrawingOrigin"); }
TRect TNXWCustomViewer::PictureRect() const { Abstract("PictureRect"); }
void TNXWCustomViewer::SetPictureRect(const TRect &) { Abstract("SetPictureRect"); }
QPoint TNXWCustomViewer::PictureRectCenter() const { Abstract("PictureRectCenter"); }
int TNXWCustomViewer::LayerCount() const { Abstract("LayerCount"); }
QString TNXWCustomViewer::getLayerName(int) const { Abstract("getLayerName"); }
bool TNXWCustomViewer::getLayerVisible(int) const { Abstract("getLayerVisible"); }
void TNXWCustomViewer::setLayerVisible(int, bool) { Abstract("setLayerVisible"); }
int TNXWCustomViewer::EntityCount() const { Abstract("EntityCount"); }
QString TNXWCustomViewer::FullFileName() const { Abstract("FullFileName"); }
void TNXWCustomViewer::SetFullFileName(const QString &) { Abstract("SetFullFileName"); }
int TNXWCustomViewer::PanWindowHeight() const { Abstract("PanWindowHeight"); }
void TNXWCustomViewer::SetPanWindowHeight(int) { Abstract("SetPanWindowHeight"); }
int TNXWCustomViewer::PanWindowWidth() const { Abstract("PanWindowWidth"); }
void TNXWCustomViewer::SetPanWindowWidth(int) { Abstract("SetPanWindowWidth"); }
TColor TNXWCustomViewer::getLayerColor(int) const { Abstract("getLayerColor"); }
int TNXWCustomViewer::ImageHeight() const { Abstract("ImageHeight"); }
int TNXWCustomViewer::ImageWidth() const { Abstract("ImageWidth"); }

// --- Operations.

void TNXWCustomViewer::BeginUpdate() {}
// Update brackets and buffer changes do nothing here, so BeginUpdate and EndUpdate need not be
// balanced on this base.
void TNXWCustomViewer::ChangeBuffer() {}
void TNXWCustomViewer::EndUpdate() {}

// Always reports no error and leaves the message empty.
bool TNXWCustomViewer::Error(QString &ErrorMess)
{
    ErrorMess.clear();
    return false;
}

// Identity mapping: the point comes back unchanged.
TNXWRealPoint TNXWCustomViewer::GetObjectPoint(const TNXWRealPoint &InPoint)
{
    return InPoint;
}

// The shift state argument is unused; the modifiers are read again below when the move is built.
void TNXWCustomViewer::KeyPressed(TShiftState)
{
    // A pointer that stays put sends no move, so one is sent for it: the viewer and its host then choose the cursor
    // for the modifier keys now down.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // A plain QCoreApplication has no widgets to search, hence the return above; widgetAt finds
    // the innermost widget under the pointer.
    const QPoint global = QCursor::pos();
    QWidget *target = QApplication::widgetAt(global);
    // No event is sent when the pointer is over nothing, or over a widget outside this viewer and
    // its children.
    if (!target || (target != this && !isAncestorOf(target)))
        return;
    // queryKeyboardModifiers asks the window system for the keys down now rather than the last
    // event's state, so the key just pressed or released is already counted; Qt::NoButton marks a
    // move, while mouseButtons() keeps any held buttons.
    QMouseEvent move(QEvent::MouseMove, target->mapFromGlobal(QPointF(global)), QPointF(global), Qt::NoButton,
                     QGuiApplication::mouseButtons(), QGuiApplication::queryKeyboardModifiers());
    // sendEvent delivers at once, before returning, which the stack-allocated event requires.
    QCoreApplication::sendEvent(target, &move);
}

void TNXWCustomViewer::RegisterCallbacks() {}

// On this base SetRotation ignores its value, so this only takes effect in a viewer that overrides
// SetRotation.
void TNXWCustomViewer::ResetDrawing()
{
    SetRotation(0);
}

void TNXWCustomViewer::ResetView() {}

void TNXWCustomViewer::RestoreToFullSize()
{
    SizeChange();
}

// The status callback runs only after UpdatePanWindow returns; on this base UpdatePanWindow throws
// first, so OnStatusChange is never reached.
void TNXWCustomViewer::SizeChange()
{
    UpdatePanWindow();
    if (OnStatusChange)
        OnStatusChange(this);
}

// The same notification as SizeChange, without refreshing the pan window.
void TNXWCustomViewer::StatusChange()
{
    if (OnStatusChange)
        OnStatusChange(this);
}

// The arguments are ignored; a concrete viewer does the zooming, and here only the size change is
// reported.
void TNXWCustomViewer::ZoomAt(double, double, double) { SizeChange(); }
void TNXWCustomViewer::ZoomAtScreen(int, int, double) { SizeChange(); }
void TNXWCustomViewer::ZoomCenter(double, double, double) { SizeChange(); }
void TNXWCustomViewer::ZoomCenterScreen(int, int, double) { SizeChange(); }

void TNXWCustomViewer::ChangeTakeoffCursor(TCursor) { Abstract("ChangeTakeoffCursor"); }
void TNXWCustomViewer::CloseWindows() { Abstract("CloseWindows"); }
void TNXWCustomViewer::DoAutoScroll(TNXWScrollMode) { Abstract("DoAutoScroll"); }
QPoint TNXWCustomViewer::FindTracePoint(double, double, TColor) { Abstract("FindTracePoint"); }
TFPoint TNXWCustomViewer::GetDrawingCoords(int, int, QString &) { Abstract("GetDrawingCoords"); }
QPoint TNXWCustomViewer::GetPoint(const TFPoint &) { Abstract("GetPoint"); }
void TNXWCustomViewer::HideWindows() { Abstract("HideWindows"); }
// Initialize is the one plain no-op among these abstract operations, so calling it on any viewer
// is allowed.
void TNXWCustomViewer::Initialize() {}
void TNXWCustomViewer::IterateEntityPoints() { Abstract("IterateEntityPoints"); }
QPoint TNXWCustomViewer::PointDrawingToScreen(const TNXWRealPoint &) const { Abstract("PointDrawingToScreen"); }
TNXWRealPoint TNXWCustomViewer::PointScreenToDrawing(const QPoint &) const { Abstract("PointScreenToDrawing"); }
void TNXWCustomViewer::ReloadDrawing() { Abstract("ReloadDrawing"); }
void TNXWCustomViewer::ResetSelectedEntity(bool) { Abstract("ResetSelectedEntity"); }
void TNXWCustomViewer::RestoreWindows() { Abstract("RestoreWindows"); }

// Angle and colour are ignored here; only the size change is reported.
void TNXWCustomViewer::doRotate(int, TColor)
{
    SizeChange();
}

void TNXWCustomViewer::setAllTools(TTool, TTool, TTool, TTool) { Abstract("setAllTools"); }
void TNXWCustomViewer::setFileNamePaged(const QString &, int) { Abstract("setFileNamePaged"); }
void TNXWCustomViewer::setFileNamePaged(const QString &, int, TGraphic *) { Abstract("setFileNamePaged"); }
void TNXWCustomViewer::UpdateLayersVisible(QString &) { Abstract("UpdateLayersVisible"); }
void TNXWCustomViewer::UpdatePanWindow() { Abstract("UpdatePanWindow"); }
void TNXWCustomViewer::UpdateMagWindow(const TNXWRealPoint &) { Abstract("UpdateMagWindow"); }

// One wrap is enough for inputs inside -18000..18000: 17000 + 2000 = 19000 becomes -17000, and
// -17000 + -2000 = -19000 becomes 17000. Exactly 18000 or -18000 stays as it is.
int TNXWCustomViewer::addRotations(int Angle1, int Angle2)
{
    int s = Angle1 + Angle2;
    if (s > 18000)
        s -= 36000;
    if (s < -18000)
        s += 36000;
    return s;
}

// update() only schedules a paint event, and Qt merges several pending calls into one paint.
void TNXWCustomViewer::Invalidate()
{
    update();
}

void TNXWCustomViewer::keyPressEvent(QKeyEvent *event)
{
    // QWidget's handler marks the event ignored. It is accepted again only when a handler used a
    // character, so keys nobody used go on to the parent widget.
    QWidget::keyPressEvent(event);
    KeyPressed(ShiftStateOf(event->modifiers(), QGuiApplication::mouseButtons()));
    // Then the characters the key gives (Enter, Escape and Backspace as control characters), one at a time.
    if (!OnKeyPress)
        return;
    // Each character is passed through its own copy, which the handler may set to null. A key that
    // gives no text, such as Shift alone, calls OnKeyPress zero times.
    bool used = false;
    for (const QChar c : event->text()) {
        QChar key = c;
        OnKeyPress(this, key);
        used = used || key.isNull();
    }
    if (used)
        event->accept();
}

void TNXWCustomViewer::keyReleaseEvent(QKeyEvent *event)
{
    QWidget::keyReleaseEvent(event);
    // Releasing a modifier changes the cursor too, so KeyPressed runs here as well; a release
    // gives OnKeyPress nothing.
    KeyPressed(ShiftStateOf(event->modifiers(), QGuiApplication::mouseButtons()));
}
