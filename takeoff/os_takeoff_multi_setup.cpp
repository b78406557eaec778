// The concrete takeoff window's life: its components and their wiring, creation and destruction, the options it keeps
// in its settings section, showing and hiding (toolbar widths follow the screen), Shift and the viewer's popup, the
// mouse wheel, the tool windows on minimise and restore, the switch between its two viewers, the drawing name in the
// status bar, the drawing cache and the PNG copy of a changed raster drawing.
#include "takeoff/os_takeoff_multi.h"

#include "core/drawing_list.h"
#include "core/text_fields.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/ini/ini_file.h"
#include "platform/uipack/toolbar.h"
#include "platform/vcl/fit_texts.h"
#include "platform/vcl/minimize_name.h"
#include "platform/vcl/interaction.h"
#include "platform/vcl/screen.h"
#include "takeoff/dig_ctrl_vb_sets.h"
#include "takeoff/open_drawing_dialog.h"
#include "viewers/draw_mode_tools.h"
#include "ui/annotate_dialog.h"
#include "ui/busy_dialog.h"
#include "ui/style_legend.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/layer_panel.h"
#include "viewers/lead_image.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QToolButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

namespace {

// Builds the concrete takeoff window around two stacked viewers: a raster/vector viewer and a CAD
// viewer. ActivateViewer shows one of them and makes it fSelectedViewer. The draw list's
// coordinate callbacks, the annotation, the rubberband and the pan and magnifier actions all go
// through fSelectedViewer, so each conversion and each paint follows whichever viewer was
// activated last. fIgnoreViewChanges is set at construction and on hide, and is cleared again when
// the window is shown. SaveSettings writes nothing until RestoreSettings has run once. The
// destructor detaches every viewer callback before the widgets, and with them the viewers, are
// destroyed.
constexpr TCursor kTakeoffCrossCursor = 1781;

// Returns the status bar's label at position index among its direct QLabel children, or nullptr
// when there are fewer. ShowDrawingName uses position 0 for the drawing name and position 2 for
// the viewer type.
QLabel *infoPanel(QStatusBar *bar, int index)
{
    const QList<QLabel *> panels = bar->findChildren<QLabel *>(Qt::FindDirectChildrenOnly);
    return index < panels.size() ? panels[index] : nullptr;
}

// The actions whose rubberband is switched on when the window is shown (formShow).
bool bandAction(TTabletAction a)
{
    return a == taScale || a == taCount || a == taContLine || a == taSecLine || a == taArea || a == taDeskew ||
           a == taHighlight;
}

// A subset of bandAction without deskew and highlight: the actions for which the pan and magnifier
// windows come back after a minimise or maximise (showToolWindows(true)).
bool toolWindowAction(TTabletAction a)
{
    return a == taScale || a == taCount || a == taContLine || a == taSecLine || a == taArea;
}

// Alt alone would open the menu bar while the pointer is over a viewer, where Alt changes what a click does.
class AltKeyFilter : public QObject
{
public:
    // The filter is a child of the window, and it holds the window's flag by reference, so the
    // flag is read live at every event and setting it needs no reinstall.
    AltKeyFilter(QWidget *window, const bool &suppress) : QObject(window), fWindow(window), fSuppress(suppress) {}

protected:
    // Swallows an event only when the flag is set, the event is a key press, key release or
    // shortcut check, the key is Alt, and the target is this window's native window, the window
    // itself or a widget inside it; Alt in any other window passes untouched.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // The menu bar arms itself on the shortcut check of Alt and opens on its release.
        if (!fSuppress || (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease &&
                           e->type() != QEvent::ShortcutOverride))
            return false;
        // The three event types that reach this point are all key events, so the cast reads their
        // key.
        if (static_cast<QKeyEvent *>(e)->key() != Qt::Key_Alt)
            return false;
        // The menu bar listens at the window's native window as well as at its widgets.
        if (watched == fWindow->windowHandle())
            return true;
        auto *w = qobject_cast<QWidget *>(watched);
        // qobject_cast gives null for objects that are not widgets, such as other native windows,
        // and those pass through.
        return w && (w == fWindow || fWindow->isAncestorOf(w));
    }

private:
    QWidget *fWindow;
    // A reference into the window, so the filter must not outlive the window; the destructor
    // deletes the filter first.
    const bool &fSuppress;
};

} // namespace

// The order of the steps matters: the draw list is attached before anything can draw, the widgets
// exist before the actions that refer to the viewers, and the viewer and draw-list events are
// bound before ActivateViewer runs.
TfrmAdvOSTakeoffMulti::TfrmAdvOSTakeoffMulti(QWidget *parent)
    : TfrmAdvOSTakeoff_Base(parent), NXWDrawListOS1(this)
{
    // Viewer size and status changes mean nothing until the window is first shown.
    fIgnoreViewChanges = true;
    SetDrawList(&NXWDrawListOS1);
    // The edit object's message requests become modal message dialogs, and the button pressed is
    // passed back through Result.
    fEditObject.OnMessage = [this](const QString &Caption, const QString &Text, TMsgDlgType Type,
                                   TMsgDlgButtons Buttons, qint32 HelpCtx, TMsgDlgBtn, qint32 &Result, void *) {
        Result = MessageDlg(Caption, Text, Type, Buttons, HelpCtx);
    };
    ChangeMouseAction(osm_None);
    createComponents();
    createActions();
    createEntityDisplayControls();
    createObjectActions();
    createViewOptions();
    // This first pass sizes only the toolbars that exist so far; the null check skips the rest.
    setToolbarWidths(false);
    NXWDrawListOS1.SetDrawScale(1.0);
    // New drawings start without style sets; SetUseStyles changes this later.
    NXWDrawListOS1.UseStyles = false;

    // The timers are only given intervals (2000, 200 and 100 ms) and handlers here; they are
    // started elsewhere, and the destructor stops them.
    timScroll.setInterval(2000);
    connect(&timScroll, &QTimer::timeout, this, &TfrmAdvOSTakeoffMulti::timScrollTimer);
    timDraw.setInterval(200);
    connect(&timDraw, &QTimer::timeout, this, &TfrmAdvOSTakeoffMulti::timDrawTimer);
    timSelect.setInterval(100);
    connect(&timSelect, &QTimer::timeout, this, &TfrmAdvOSTakeoffMulti::timSelectTimer);
    // The notice's time is up: the name stands alone again.
    timNotice.setSingleShot(true);
    // A drawing name is redrawn only when one is loaded; otherwise the text clears and the panel
    // keeps what it shows.
    connect(&timNotice, &QTimer::timeout, this, [this] {
        fNotice.clear();
        if (fSelectedViewer && fSelectedViewer->DrawingLoaded())
            ShowDrawingName(fSelectedViewer->FullFileName(), fSelectedViewer->PageNo(), NXWDrawListOS1.ViewerType());
    });

    // Both viewers get the same handlers, so which one is shown is decided by visibility alone and
    // not by rebinding.
    bindViewer(LEADViewer);
    bindViewer(DXFViewer);
    // The draw list's events.
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    // Every drawing-to-screen conversion asks fSelectedViewer, so coordinates change meaning as
    // soon as ActivateViewer switches viewers.
    dl.OnGetScaledPoint = [this](double X, double Y, bool, QPoint &P, void *) {
        P = fSelectedViewer->PointDrawingToScreen(TNXWRealPoint{X, Y});
    };
    // One axis is converted by converting a point whose other coordinate is 0 and keeping this
    // coordinate only; OnGetScaledY does the same with x set to 0.
    dl.OnGetScaledX = [this](double X, int &scaled, void *) {
        scaled = fSelectedViewer->PointDrawingToScreen(TNXWRealPoint{X, 0}).x();
    };
    dl.OnGetScaledY = [this](double Y, int &scaled, void *) {
        scaled = fSelectedViewer->PointDrawingToScreen(TNXWRealPoint{0, Y}).y();
    };
    dl.OnChangeLastPoint = [this](void *) { NXWDrawListOS1ChangeLastPoint(); };
    Annotation1.OffsetScalePointEvent = [this](double X, double Y, QPoint &P, void *) {
        P = fSelectedViewer->PointDrawingToScreen(TNXWRealPoint{X, Y});
    };
    Rubberband().OnGetScaledPoint = [this](double X, double Y, QPoint &P, void *) {
        P = fSelectedViewer->PointDrawingToScreen(TNXWRealPoint{X, Y});
    };
    // The band repaints through the selected viewer's canvas, for the changed region only.
    Rubberband().SetCanvas([this](const QRegion &Changed) { return fSelectedViewer->DrawCanvasPart(Changed); });
    bindDrawListEvents();
    bindLoadEvents();
    createWindowActions();
    createStyleTools();
    // A second pass: bars created by createWindowActions and createStyleTools were still null at
    // the first pass and get their design widths now.
    setToolbarWidths(false);

    // The annotation dialog may not exist, in which case no help context is set.
    if (AnnotateDlg())
        AnnotateDlg()->HelpContext = 1440;
    // The band stays off until formShow switches it on for an action listed in bandAction.
    Rubberband().SetEnabled(false);
    // The filter is installed on the application rather than on the window, because the menu bar
    // can receive Alt through objects other than this window's widgets. showEvent reinstalls it.
    fAltFilter = new AltKeyFilter(this, fSuppressAlt);
    qApp->installEventFilter(fAltFilter);
    // The form's own close handling runs after this level's.
    OnClose = [this, lower = OnClose](TCloseAction &Action) {
        formClose();
        if (lower)
            lower(Action);
    };
    // fSelectedViewer is set first so that ActivateViewer sees the same viewer and skips its
    // RubberBandOff on this first call.
    fSelectedViewer = LEADViewer;
    ActivateViewer(LEADViewer);
    createSettingsComponents();
}

TfrmAdvOSTakeoffMulti::~TfrmAdvOSTakeoffMulti()
{
    // Set first, so any code reached during the teardown below can tell that the window is going.
    fDestroying = true;
    // The filter reads this window's flag: it goes before the flag does.
    delete fAltFilter;
    fAltFilter = nullptr;
    // Stopped so that no timeout lands on a window that is partly destroyed.
    timScroll.stop();
    timDraw.stop();
    timSelect.stop();
    PurgeCache();
    // Only the pointer is dropped here; from now on UseAcrobat, EnableAcrobat and the save methods
    // see no dialog.
    fOpenDialog = nullptr;
    // The viewers go with the window's widgets, after this part of the window is gone: hiding a window that is
    // still shown sends its viewers enter and leave events on the way, so none of them may call back into it.
    for (TNXWCustomViewer *v : {static_cast<TNXWCustomViewer *>(LEADViewer), static_cast<TNXWCustomViewer *>(DXFViewer)})
        unbindViewer(v);
    // The draw list is detached from the viewer widgets and their canvas, and its last-point
    // callback is cleared, so it neither paints into nor calls back into the widgets that are
    // about to go.
    NXWDrawListOS1.SetLinkedControl(nullptr);
    NXWDrawListOS1.SetDrawCanvas(nullptr);
    NXWDrawListOS1.OnChangeLastPoint = nullptr;
}

// Builds pnlMain, then pnlTakeoff, then a horizontal splitter holding the layer panel and
// pnlViewers. Both viewers share one layout inside pnlViewers, with the CAD viewer hidden, and
// ActivateViewer later swaps which one is visible.
void TfrmAdvOSTakeoffMulti::createComponents()
{
    pnlTakeoff = new QWidget(pnlMain);
    auto *mainLayout = new QVBoxLayout(pnlMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(pnlTakeoff);
    auto *takeoffLayout = new QVBoxLayout(pnlTakeoff);
    takeoffLayout->setContentsMargins(0, 0, 0, 0);
    splLayers = new QSplitter(Qt::Horizontal, pnlTakeoff);
    splLayers->setHandleWidth(6);
    splLayers->setChildrenCollapsible(false);
    takeoffLayout->addWidget(splLayers);
    LayerPanel = new TNXWLayerPanel_II(splLayers);
    LayerPanel->setMinimumWidth(80);
    LayerPanel->hide();
    pnlViewers = new QWidget(splLayers);
    // Adding the two children again fixes their order as layer panel first and viewers second.
    // setStretchFactor(1, 1) and the {panel, rest} sizes used elsewhere depend on that order.
    splLayers->addWidget(LayerPanel);
    splLayers->addWidget(pnlViewers);
    // When the window is resized, the extra room goes to the viewers and the layer panel keeps its
    // width.
    splLayers->setStretchFactor(1, 1);
    auto *viewers = new QVBoxLayout(pnlViewers);
    viewers->setContentsMargins(0, 0, 0, 0);

    LEADViewer = new TNXWAdvVectorViewer(pnlViewers);
    LEADViewer->SetUseRegistry(false);
    LEADViewer->SetTakeoffCursor(kTakeoffCrossCursor);
    LEADViewer->SetHelpFile(HelpFile);
    LEADViewer->setProperty("HelpContext", 3530);
    LEADViewer->SetFont(font());
    LEADViewer->Initialize();
    LEADViewer->SetSubWindowCaption(QStringLiteral("Tallyvane XL"));
    viewers->addWidget(LEADViewer);

    DXFViewer = new TNXWAdvDXFViewer(pnlViewers);
    DXFViewer->SetUseRegistry(false);
    DXFViewer->SetTakeoffCursor(kTakeoffCrossCursor);
    DXFViewer->SetHelpFile(HelpFile);
    DXFViewer->SetFont(font());
    DXFViewer->SetSubWindowCaption(QStringLiteral("Tallyvane XL"));
    DXFViewer->SetShowElevation(false);
    DXFViewer->SetViewScrollBars(false);
    DXFViewer->Initialize();
    DXFViewer->hide();
    viewers->addWidget(DXFViewer);

    // At most 8 drawings are kept. The cache knows both viewers so that a cached page can be shown
    // in the viewer of its kind.
    DrawingCache.SetMaxCacheCount(8);
    DrawingCache.SetCADViewer(DXFViewer);
    DrawingCache.SetVectorViewer(LEADViewer);
    // A cached page of the other kind brings its viewer with it.
    DrawingCache.OnChangeViewer = [this](void *, TNXWViewerType Type) {
        ActivateViewer(Type == tv_CAD ? static_cast<TNXWCustomViewer *>(DXFViewer) : LEADViewer);
        fSelectedViewer->SetViewerType(Type);
    };

    // The busy dialog keeps its own state in the "Busy Dialog" section of the same INI file and
    // stays on top, centred on the screen.
    BusyDialog1 = std::make_unique<TAdvBusyDialog>(this);
    BusyDialog1->SetINIFile(INIFile());
    BusyDialog1->SetINISection(QStringLiteral("Busy Dialog"));
    BusyDialog1->SetUseINI(true);
    BusyDialog1->HelpFile = HelpFile;
    BusyDialog1->FormStyle = fsStayOnTop;
    BusyDialog1->ScreenCenter = true;

    // The wheel over the raster viewer's drawing is the window's to route (see wheelEvent).
    LEADViewer->PaintBox()->installEventFilter(this);
    // Resizes of the status bar and of its name panel reach eventFilter, which schedules
    // sbInfoResize.
    sbInfo->installEventFilter(this);
    if (QLabel *name = infoPanel(sbInfo, 0))
        name->installEventFilter(this);
}

// Creates the CAD and vector-PDF actions, toolbars and menus. The same action objects are placed
// in both toolbars and both menus, so checking or disabling an action shows up everywhere it
// appears.
void TfrmAdvOSTakeoffMulti::createActions()
{
    // Each action is filed under "CAD/PDF" in alMain and is also added to the window, so its
    // shortcut works anywhere in the window.
    auto add = [this](const QString &caption, const QString &hint, bool checkable, int tag) {
        TAction *a = alMain->Add(caption, QStringLiteral("CAD/PDF"));
        a->setToolTip(hint);
        a->setCheckable(checkable);
        a->Tag = tag;
        addAction(a);
        return a;
    };
    actCADColor = add(QStringLiteral("Color"), QStringLiteral("Show drawing in color"), true, 1001);
    actCADMono = add(QStringLiteral("Monochrome"), QStringLiteral("Show drawing in black and white."), true, 1000);
    ACTCADThickLines =
        add(QStringLiteral("Thick Lines"), QStringLiteral("Show drawing with designed line widths."), true, 1001);
    actCADThinLines = add(QStringLiteral("Thin Lines"), QStringLiteral("Show drawing with thin lines"), true, 1000);
    actSnapEntityPoint =
        add(QStringLiteral("Snap to Entity Pt."), QStringLiteral("Enable/disable snap to entity point"), true, 0);
    actSelectEntity = add(QStringLiteral("Select Entity"), QStringLiteral("Enable/disable select entity"), true, 0);
    actSelectLayers = add(QStringLiteral("Select Layers"), QStringLiteral("Select Layers"), true, 0);
    actLayers = add(QStringLiteral("Layers..."), QStringLiteral("Display Layer Selection Dialog"), false, 1000);
    actViewLayerList = add(QStringLiteral("Layer List"), QStringLiteral("Show Layer List"), true, 1000);
    actHideEmpty = add(QStringLiteral("Hide Empty"), QStringLiteral("Hide Empty Layers"), true, 1000);
    actViewLayerList->setChecked(true);
    actHideEmpty->setChecked(true);
    actCADColor->setChecked(true);
    ACTCADThickLines->setChecked(true);

    // Color and Monochrome share one handler, which is given the action that fired; Thick and Thin
    // Lines are paired the same way.
    OnExecute(actCADColor, [this] { actCADColorExecute(actCADColor); });
    OnExecute(actCADMono, [this] { actCADColorExecute(actCADMono); });
    OnExecute(ACTCADThickLines, [this] { actCADThickLinesExecute(ACTCADThickLines); });
    OnExecute(actCADThinLines, [this] { actCADThickLinesExecute(actCADThinLines); });
    OnExecute(actSnapEntityPoint, [this] { actSnapEntityPointExecute(); });
    OnExecute(actSelectEntity, [this] { actSelectEntityExecute(); });
    OnExecute(actSelectLayers, [this] { actSelectLayersExecute(); });
    OnExecute(actLayers, [this] { actLayersExecute(); });
    OnExecute(actViewLayerList, [this] { actViewLayerListExecute(); });
    OnExecute(actHideEmpty, [this] { actHideEmptyExecute(); });

    // The CAD bar carries the four display choices plus the layer and entity actions; the vector
    // bar carries only the layer and entity actions.
    atbCAD = AddToolBar(QStringLiteral("CAD"), HelpContext);
    for (TAction *a : {actCADColor, actCADMono, ACTCADThickLines, actCADThinLines, actSnapEntityPoint,
                       actSelectEntity, actSelectLayers, actLayers, actViewLayerList})
        atbCAD->AddButton(QString())->setDefaultAction(a);
    atbVector = AddToolBar(QStringLiteral("Vector PDF"), HelpContext);
    for (TAction *a : {actSnapEntityPoint, actSelectEntity, actSelectLayers, actLayers, actViewLayerList})
        atbVector->AddButton(QString())->setDefaultAction(a);
    // Both stay hidden until ActivateViewer shows the one that matches the viewer.
    atbCAD->hide();
    atbVector->hide();
    mnuCAD = new QMenu(QStringLiteral("CAD"), this);
    mnuCAD->addActions({actCADColor, actCADMono, ACTCADThickLines, actCADThinLines});
    mnuCAD->addSeparator();
    mnuCAD->addActions({actSnapEntityPoint, actSelectEntity, actSelectLayers, actLayers, actViewLayerList,
                        actHideEmpty});
    mnuVector = new QMenu(QStringLiteral("Vector PDF"), this);
    mnuVector->addActions({actSnapEntityPoint, actSelectEntity, actSelectLayers, actLayers, actViewLayerList,
                           actHideEmpty});
    // Both menus are inserted just before Help and stay hidden until ShowCADToolbar or
    // ShowVectorToolbar reveals them.
    mnuMain->insertMenu(mnuHelp->menuAction(), mnuCAD);
    mnuMain->insertMenu(mnuHelp->menuAction(), mnuVector);
    mnuCAD->menuAction()->setVisible(false);
    mnuVector->menuAction()->setVisible(false);

    mnuViewDrawingComments = mnuView->addAction(QStringLiteral("Drawing Comments"));
    mnuViewDrawingComments->setCheckable(true);
    mnuViewDrawingComments->setChecked(true);
    actPanWindow = mnuView->addAction(QStringLiteral("&Pan Window"));
    actMagWindow = mnuView->addAction(QStringLiteral("&Magnifier Window"));
    actPanWindow->setProperty("HelpContext", 348);
    actMagWindow->setProperty("HelpContext", 347);
    for (QAction *a : {actPanWindow, actMagWindow})
        a->setCheckable(true);
    // The checked state is applied only to the selected viewer. A later switch of viewers does not
    // copy it across; showToolWindows does that.
    connect(actPanWindow, &QAction::triggered, this, [this](bool on) { fSelectedViewer->SetPanWindowVisible(on); });
    connect(actMagWindow, &QAction::triggered, this, [this](bool on) { fSelectedViewer->SetMagWindowVisible(on); });

    mnuOptPanning = mnuOptions->addMenu(QStringLiteral("Panning"));
    mnuOptPanningShowTakeoff = mnuOptPanning->addAction(QStringLiteral("Show Takeoff"));
    mnuOptPanningShowTakeoff->setCheckable(true);
    connect(mnuOptPanningShowTakeoff, &QAction::triggered, this,
            [this](bool on) { fSelectedViewer->SetShowTakeoffWhilePanning(on); });

    mnuDrawingDeskew = mnuDrawing->addAction(QStringLiteral("&Deskew..."));
    mnuDrawingModifyPalette = mnuDrawing->addAction(QStringLiteral("Modify Palette..."));
    mnuDrawingRestorePalette = mnuDrawing->addAction(QStringLiteral("Restore Palette"));
    // Hidden from the start; this file never shows them, and ActivateViewer only enables or
    // disables them.
    mnuDrawingModifyPalette->setVisible(false);
    mnuDrawingRestorePalette->setVisible(false);
    connect(mnuDrawingDeskew, &QAction::triggered, this, [this] { mnuDrawingDeskewClick(); });
    connect(mnuDrawingModifyPalette, &QAction::triggered, this, [this] { mnuDrawingModifyPaletteClick(); });
    connect(mnuDrawingRestorePalette, &QAction::triggered, this, [this] { mnuDrawingRestorePaletteClick(); });
}

// Both exit and leave go to ViewerMouseExit, and both status and size changes go to
// ViewerStatusChange. The selected line and curve handlers capture v so the handler knows which
// viewer drew them. Selected points are given an empty handler.
void TfrmAdvOSTakeoffMulti::bindViewer(TNXWCustomViewer *v)
{
    v->OnMouseDown = [this](void *, TMouseButton b, TShiftState s, int X, int Y) { ViewerMouseDown(b, s, X, Y); };
    v->OnMouseMove = [this](void *, TShiftState s, int X, int Y) { ViewerMouseMove(s, X, Y); };
    v->OnMouseUp = [this](void *, TMouseButton b, TShiftState s, int X, int Y) { ViewerMouseUp(b, s, X, Y); };
    v->OnMouseEnter = [this](void *) { ViewerMouseEnter(); };
    v->OnMouseExit = [this](void *) { ViewerMouseExit(); };
    v->OnMouseLeave = [this](void *) { ViewerMouseExit(); };
    v->OnDraw = [this](void *) { ViewerDraw(); };
    v->OnStatusChange = [this](void *) { ViewerStatusChange(); };
    v->OnSizeChange = [this](void *) { ViewerStatusChange(); };
    v->OnResize = [this](void *) { ViewerResize(); };
    v->OnDrawSelectedLine = [this, v](const TFPoint &P0, const TFPoint &P1, void *) {
        LEADViewerDrawSelectedLine(v, P0, P1);
    };
    v->OnDrawSelectedCurve = [this, v](const TFPoint &P0, const TFPoint &P1, const TFPoint &A0, const TFPoint &A1,
                                       void *) { LEADViewerDrawSelectedCurve(v, P0, P1, A0, A1); };
    v->OnDrawSelectedPoint = [](const TFPoint &, void *) {};
    // The pan and magnifier windows send their messages to this window; event() handles
    // WM_MagPanClosed.
    v->SetMagPanMessageHandle(this);
}

// Clears everything bindViewer set, so any event a viewer raises later calls nothing in this
// window.
void TfrmAdvOSTakeoffMulti::unbindViewer(TNXWCustomViewer *v)
{
    v->OnMouseDown = nullptr;
    v->OnMouseMove = nullptr;
    v->OnMouseUp = nullptr;
    v->OnMouseEnter = nullptr;
    v->OnMouseExit = nullptr;
    v->OnMouseLeave = nullptr;
    v->OnDraw = nullptr;
    v->OnStatusChange = nullptr;
    v->OnSizeChange = nullptr;
    v->OnResize = nullptr;
    v->OnDrawSelectedLine = nullptr;
    v->OnDrawSelectedCurve = nullptr;
    v->OnDrawSelectedPoint = nullptr;
    v->SetMagPanMessageHandle(nullptr);
}

// --- properties ---------------------------------------------------------------------------------------------------

bool TfrmAdvOSTakeoffMulti::UseAcrobat() const
{
    // True only when the option is on, an open dialog exists, and that dialog reports Acrobat as
    // enabled.
    return fUseAcrobat && fOpenDialog && fOpenDialog->AcrobatEnabled();
}

bool TfrmAdvOSTakeoffMulti::EnableAcrobat() const
{
    return fOpenDialog && fOpenDialog->AcrobatEnabled();
}

bool TfrmAdvOSTakeoffMulti::HideEmptyLayers() const
{
    return actHideEmpty->isChecked();
}

// Pushes the value to the panel and to both viewers, so the viewer that is not shown already holds
// it when the window switches to it.
void TfrmAdvOSTakeoffMulti::SetHideEmptyLayers(bool Value)
{
    actHideEmpty->setChecked(Value);
    LayerPanel->SetHideEmptyLayers(Value);
    LEADViewer->SetHideEmptyLayers(Value);
    DXFViewer->SetHideEmptyLayers(Value);
}

void TfrmAdvOSTakeoffMulti::SetUseStyles(bool Value)
{
    NXWDrawListOS1.UseStyles = Value;
    if (fStyleToolsCreated) {
        // Shown only for the actions that have style tools, whenever the mode is switched.
        showStyleToolbars();
        // Changing styles is allowed only while styles are in use, and only when the style set is
        // not shared or, if shared, allows writing.
        actChangeStyles->setEnabled(Value && (!NXWStyleSet1->ShareStyles || NXWStyleSet1->AllowWriting));
    }
    UpdateStylePaletteDock();
    LoadStyleControls();
}

void TfrmAdvOSTakeoffMulti::SetSelectionColor(TColor Value)
{
    // The base class applies the colour first; the annotation's selection colour and the swatch
    // then follow.
    TfrmAdvOSTakeoff_Base::SetSelectionColor(Value);
    Annotation1.SelectionColor = Value;
    updateSelectionColorSwatch();
}

int TfrmAdvOSTakeoffMulti::RubberbandWidth() const
{
    return NXWRubberband.LineWidth();
}

void TfrmAdvOSTakeoffMulti::SetRubberbandWidth(int Value)
{
    // Values outside 1 to 3 are clamped rather than rejected: 5 becomes 3, and 0 becomes 1.
    // RestoreSettings relies on this because it passes the raw INI value.
    NXWRubberband.SetLineWidth(std::clamp(Value, 1, 3));
}

bool TfrmAdvOSTakeoffMulti::ShowLayerPanel() const
{
    return actViewLayerList->isChecked();
}

void TfrmAdvOSTakeoffMulti::SetShowLayerPanel(bool Value)
{
    actViewLayerList->setChecked(Value);
}

int TfrmAdvOSTakeoffMulti::ViewBufferID() const
{
    // Always taken from the raster/vector viewer, whichever viewer is selected.
    return LEADViewer->ViewBufferID();
}

bool TfrmAdvOSTakeoffMulti::CADScaling() const
{
    return fSelectedViewer == DXFViewer;
}

// --- settings ------------------------------------------------------------------------------------------------------

namespace {

// Min and Max are inclusive. A value outside them falls back to Default instead of being clamped:
// a selection type of 7 with range 0 to 3 reads as 2.
int readRanged(const TMemIniFile &Ini, const QString &Section, const QString &Key, int Default, int Min, int Max)
{
    const int v = Ini.ReadInteger(Section, Key, Default);
    return v < Min || v > Max ? Default : v;
}

} // namespace

// The main and base settings are restored first, then this window's keys, all from the window's
// own settings section.
void TfrmAdvOSTakeoffMulti::RestoreSettings(const TMemIniFile &Ini)
{
    const QString S = SettingsSection();
    RestoreMainSettings(Ini);
    RestoreBaseSettings(Ini, S);
    // Antialiasing is switched on whatever the section holds.
    LEADViewer->SetAnti_Aliasing(true);
    // One key drives continuous panning in both viewers.
    const bool continuous = Ini.ReadBool(S, QStringLiteral("Continuous Panning"), true);
    LEADViewer->SetPanContDisplay(continuous);
    DXFViewer->SetPanContDisplay(continuous);
    actPanWindow->setChecked(Ini.ReadBool(S, QStringLiteral("Show Pan Window"), false));
    actMagWindow->setChecked(Ini.ReadBool(S, QStringLiteral("Show Magnifier Window"), false));
    actViewLayerList->setChecked(Ini.ReadBool(S, QStringLiteral("Show Layer Panel"), true));
    // The splitter gets {panel, rest}, and the rest is never below 1: with a 1000-pixel splitter
    // and a saved width of 200 the sizes are {200, 800}.
    const int panelWidth = readRanged(Ini, S, QStringLiteral("Layer Panel Width"), 78, 0, 10000);
    LayerPanel->resize(panelWidth, LayerPanel->height());
    splLayers->setSizes({panelWidth, std::max(1, splLayers->width() - panelWidth)});
    DXFViewer->SetEntitySnap(Ini.ReadBool(S, QStringLiteral("CAD Snap Entity Point"), true));
    DXFViewer->SetSelectEntity(readRanged(Ini, S, QStringLiteral("CAD Entity Selection Type"), 2, 0, 3));
    DXFViewer->SetSelectEntityEnable(Ini.ReadBool(S, QStringLiteral("CAD Entity Selection"), false));
    LEADViewer->SetEntitySnap(Ini.ReadBool(S, QStringLiteral("PDF Snap Entity Point"), true));
    LEADViewer->SetSelectEntity(readRanged(Ini, S, QStringLiteral("PDF Entity Selection Type"), 2, 0, 3));
    LEADViewer->SetSelectEntityEnable(Ini.ReadBool(S, QStringLiteral("PDF Entity Selection"), false));
    // Only the pair (Acrobat on, Vector off) keeps Acrobat: (off, off) and (on, on) both end as
    // (off, on).
    fUseAcrobat = Ini.ReadBool(S, QStringLiteral("Use Acrobat"), false);
    fUseVector = Ini.ReadBool(S, QStringLiteral("Use Vector PDF"), true);
    // Vector PDF wins: PDF drawings are never shown through nothing, nor through both.
    if (!fUseAcrobat && !fUseVector)
        fUseVector = true;
    if (fUseVector)
        fUseAcrobat = false;
    // This can only switch the dialog's Acrobat off: it stays on only if it was already enabled
    // and the option survived the step above.
    if (fOpenDialog)
        fOpenDialog->SetEnableAcrobat(fOpenDialog->AcrobatEnabled() && fUseAcrobat);
    mnuViewDrawingComments->setChecked(Ini.ReadBool(S, QStringLiteral("Show Drawing Comments"), true));
    EnableAutoScroll = Ini.ReadBool(S, QStringLiteral("Enable Auto Scroll"), true);
    SetHideEmptyLayers(Ini.ReadBool(S, QStringLiteral("Hide Empty Layers"), true));
    // Any 24-bit value is accepted as the grid colour; anything outside that range gives the
    // default.
    NXWDrawListOS1.GridColor = readRanged(Ini, S, QStringLiteral("Grid Color"), 0xC0DCC0, 0, 0xFFFFFF);
    NXWDrawListOS1.NumberPoints = Ini.ReadBool(S, QStringLiteral("Show Point Numbers"), true);
    SetRubberbandWidth(Ini.ReadInteger(S, QStringLiteral("Rubberband Width"), 1));
    mnuOptPanningShowTakeoff->setChecked(Ini.ReadBool(S, QStringLiteral("Show Takeoff While Panning"), true));
    if (TNXWCustomDrawingList *d = NXWDrawListOS1.DrawingList()) {
        // Each entry pairs an INI key with its default, its inclusive range and the setter that
        // applies it to the drawing list.
        struct LastKey
        {
            const char *Key;
            int Default, Min, Max;
            std::function<void(int)> Set;
        };
        const LastKey keys[] = {
            {"Last Line Color", 0xFF0000, 0, 0xFFFFFF, [d](int v) { d->SetDefaultLineColor(v); }},
            {"Last Line Width", 2, 1, 100, [d](int v) { d->SetDefaultLineWidth(v); }},
            {"Last Line Style", 0, 0, 255, [d](int v) { d->SetDefaultLineStyle(static_cast<quint8>(v)); }},
            {"Last Fill Pattern", 5, 0, 255, [d](int v) { d->SetDefaultFillStyle(v); }},
            {"Last Point Style", kvpsCross, 0, 255,
             [d](int v) { d->SetDefaultPointStyle(static_cast<TKVPointStyle>(v)); }},
        };
        for (const LastKey &k : keys) {
            const QString key = QString::fromLatin1(k.Key);
            // With style sets the style of new drawings comes from the sets: an absent key only gives the default.
            if (UseStyles()) {
                if (Ini.ReadInteger(S, key, -1) == -1)
                    k.Set(k.Default);
            } else {
                k.Set(readRanged(Ini, S, key, k.Default, k.Min, k.Max));
            }
        }
    }
    EnableTrace = Ini.ReadBool(S, QStringLiteral("Enable Trace"), true);
    // The trace resolution is accepted only in the range 0 to 2, with 1 as the default.
    TraceResolution = readRanged(Ini, S, QStringLiteral("Trace Resolution"), 1, 0, 2);
    UpdateMoveDelta();
    // From here on SaveSettings may write.
    fHaveRestored = true;
}

void TfrmAdvOSTakeoffMulti::SaveSettings(TMemIniFile &Ini) const
{
    // A window that never read its section does not overwrite it with the values it was
    // constructed with.
    if (!fHaveRestored)
        return;
    const QString S = SettingsSection();
    SaveMainSettings(Ini);
    SaveBaseSettings(Ini, S);
    Ini.WriteBool(S, QStringLiteral("Antialiasing"), LEADViewer->Anti_Aliasing());
    // Read from the raster/vector viewer only; RestoreSettings gives both viewers the same value
    // anyway.
    Ini.WriteBool(S, QStringLiteral("Continuous Panning"), LEADViewer->PanContDisplay());
    Ini.WriteBool(S, QStringLiteral("Show Pan Window"), actPanWindow->isChecked());
    Ini.WriteBool(S, QStringLiteral("Show Magnifier Window"), actMagWindow->isChecked());
    Ini.WriteBool(S, QStringLiteral("Show Layer Panel"), actViewLayerList->isChecked());
    Ini.WriteInteger(S, QStringLiteral("Layer Panel Width"), LayerPanel->width());
    Ini.WriteBool(S, QStringLiteral("Snap to Object"), actSnapEntityPoint->isChecked());
    Ini.WriteBool(S, QStringLiteral("CAD Snap Entity Point"), DXFViewer->EntitySnap());
    Ini.WriteInteger(S, QStringLiteral("CAD Entity Selection Type"), DXFViewer->SelectEntity());
    Ini.WriteBool(S, QStringLiteral("CAD Entity Selection"), DXFViewer->SelectEntityEnable());
    Ini.WriteBool(S, QStringLiteral("PDF Snap Entity Point"), LEADViewer->EntitySnap());
    Ini.WriteInteger(S, QStringLiteral("PDF Entity Selection Type"), LEADViewer->SelectEntity());
    Ini.WriteBool(S, QStringLiteral("PDF Entity Selection"), LEADViewer->SelectEntityEnable());
    Ini.WriteBool(S, QStringLiteral("Use Acrobat"), fUseAcrobat);
    Ini.WriteBool(S, QStringLiteral("Use Vector PDF"), fUseVector);
    Ini.WriteBool(S, QStringLiteral("Show Drawing Comments"), mnuViewDrawingComments->isChecked());
    Ini.WriteBool(S, QStringLiteral("Enable Auto Scroll"), EnableAutoScroll);
    Ini.WriteBool(S, QStringLiteral("Hide Empty Layers"), actHideEmpty->isChecked());
    Ini.WriteInteger(S, QStringLiteral("Grid Color"), NXWDrawListOS1.GridColor);
    Ini.WriteBool(S, QStringLiteral("Show Point Numbers"), NXWDrawListOS1.NumberPoints);
    Ini.WriteInteger(S, QStringLiteral("Rubberband Width"), NXWRubberband.LineWidth());
    Ini.WriteBool(S, QStringLiteral("Show Takeoff While Panning"), mnuOptPanningShowTakeoff->isChecked());
    // Mirrors RestoreSettings: with style sets these keys are left as they were, because the sets
    // supply the styles of new drawings.
    if (!UseStyles()) {
        if (TNXWCustomDrawingList *d = NXWDrawListOS1.DrawingList()) {
            Ini.WriteInteger(S, QStringLiteral("Last Line Color"), d->DefaultLineColor());
            Ini.WriteInteger(S, QStringLiteral("Last Line Width"), d->DefaultLineWidth());
            Ini.WriteInteger(S, QStringLiteral("Last Line Style"), d->DefaultLineStyle());
            Ini.WriteInteger(S, QStringLiteral("Last Fill Pattern"), d->DefaultFillStyle());
            Ini.WriteInteger(S, QStringLiteral("Last Point Style"), d->DefaultPointStyle());
        }
    }
    Ini.WriteBool(S, QStringLiteral("Enable Trace"), EnableTrace);
    Ini.WriteInteger(S, QStringLiteral("Trace Resolution"), TraceResolution);
}

// --- showing, hiding, closing -------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::setToolbarWidths(bool Scaled)
{
    namespace W = ToolbarWidth;
    // Pairs each toolbar with its design width. A bar that is still null is skipped.
    const std::pair<TAdvToolBar *, int> bars[] = {
        {atbMenu, W::Menu},         {atbMeasurement, W::Measurement}, {atbScale, W::Scale},
        {atbDrawing, W::Drawing},   {atbTakeoff, W::Takeoff},         {atbZoom, W::Zoom},
        {atbStyle, W::Style},       {atbStyle_Simple, W::StyleSimple}, {atbVector, W::Vector},
        {atbCAD, W::CAD},           {atbRounding, W::Rounding},       {atbSnap, W::Snap},
        {atbView, W::View},         {atbFinish, W::Finish},
    };
    const int ppi = Screen().PixelsPerInch;
    // The design widths are the least a bar takes: a bar whose buttons and fields need more gets more, so no caption
    // is cut whatever the font. On a short window a bar may go down to its compact width (limitToolbarRows).
    for (const auto &[bar, width] : bars) {
        if (!bar)
            continue;
        // Unscaled, every existing bar gets its design width. Scaled, only bars that are not
        // hidden get the width times the screen's pixels per inch over 96; at 120 ppi a width of
        // 150 gives 187.5, which rounds half-to-even to 188. Hidden bars keep the minimum they
        // had.
        if (!Scaled)
            bar->setMinimumWidth(width);
        else if (!bar->isHidden())
            bar->setMinimumWidth(static_cast<int>(RoundHalfEven(static_cast<double>(width) * ppi / 96)));
        // The maximum is always lifted, so a bar may grow beyond its minimum.
        bar->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void TfrmAdvOSTakeoffMulti::showEvent(QShowEvent *e)
{
    // The form's own preparation runs before the base class shows the window.
    formShow();
    TfrmAdvOSTakeoff_Base::showEvent(e);
    // The menu bar puts its own filter first again when it is shown; the Alt filter must see the key before it.
    if (fAltFilter) {
        qApp->removeEventFilter(fAltFilter);
        qApp->installEventFilter(fAltFilter);
    }
    // The pan and magnifier message target is set again for both viewers on every show.
    LEADViewer->SetMagPanMessageHandle(this);
    DXFViewer->SetMagPanMessageHandle(this);
    // Posted rather than called, so the tool windows open from the event loop after the window has
    // actually been shown; event() handles the message.
    QCoreApplication::postEvent(this, new QEvent(WM_ShowToolWindows));
}

void TfrmAdvOSTakeoffMulti::formShow()
{
    // The window is fitted to the screen before the toolbars are scaled and their rows limited, so
    // both steps work from the final size.
    restoreOnShow();
    FitWindowToScreen(this, kTakeoffWindowLeast);
    setToolbarWidths(true);
    limitToolbarRows();

    // A one-shot request: the flag is cleared before the restore to full size runs.
    if (FRestoreAfterShow) {
        FRestoreAfterShow = false;
        doRestoretoFullSize();
    }
    fScrollMode = {};
    Rubberband().SetEnabled(bandAction(TabletAction()));
    // From here on, viewer size and status changes are handled again.
    fIgnoreViewChanges = false;
    UpdateLayerPanelVisibility();
    const TNXWAdvDrawListOS *os = &NXWDrawListOS1;
    // With no cells selected, the Selection view cannot be offered; if it was the checked choice,
    // the view falls back to All.
    const bool selection = !os->CellSelection.isEmpty();
    actViewTakeoffSelection->setEnabled(selection);
    if (!selection && actViewTakeoffSelection->isChecked()) {
        actViewTakeoffSelection->setChecked(false);
        actViewTakeoffAll->setChecked(true);
        actViewTakeoffCurrent->setChecked(false);
    }
    UpdateViewTakeoffButtons();
    // The View choice is kept; what the engine paints follows the run being shown.
    NXWDrawListOS1.AllCells = tvxl::digctrl::paintsAllCells(actViewTakeoffAll->isChecked(), TabletAction());
}

void TfrmAdvOSTakeoffMulti::hideEvent(QHideEvent *e)
{
    formHide();
    TfrmAdvOSTakeoff_Base::hideEvent(e);
}

// The legend is a window of its own: it goes with the takeoff window and comes back with it.
void TfrmAdvOSTakeoffMulti::HideToolWindows()
{
    if (TdlgAdvStyleLegend *legend = StyleLegendDlg ? StyleLegendDlg->Legend() : nullptr)
        legend->hide();
}

void TfrmAdvOSTakeoffMulti::RestoreToolWindows()
{
    if (StyleLegendDlg && StyleLegendDlg->LegendVisible()) {
        StyleLegendDlg->StyleLegendRestore();
        StyleLegendDlg->StyleLegendOpen(NXWDrawListOS1.CurrentCellList(), pnlMain);
    }
}

// Hides the legend and the viewer's own windows, stops listening to viewer changes, removes the
// band, and puts the toolbars back at their design widths until the next show scales them again.
void TfrmAdvOSTakeoffMulti::formHide()
{
    HideToolWindows();
    fIgnoreViewChanges = true;
    RubberBandOff();
    fSelectedViewer->HideWindows();
    setToolbarWidths(false);
}

void TfrmAdvOSTakeoffMulti::formClose()
{
    // Closed, not only hidden: the option stays, and the next count, line or area opens the legend again.
    if (StyleLegendDlg) {
        // StyleLegendHide may change ShowStyleLegend, so the option is saved before the call and
        // put back after it.
        const bool option = ShowStyleLegend;
        StyleLegendDlg->StyleLegendHide();
        ShowStyleLegend = option;
    }
    // These handlers toggle their state, so each one is called only when its mode is on, which
    // turns it off.
    if (actSelectLayers->isChecked())
        actSelectLayersExecute();
    if (NXWDrawListOS1.ShowPoints())
        ToggleSelectObject();
    if (NXWDrawListOS1.EditObject()) {
        // An object under edit is finished with false and edit mode is left before the window
        // goes.
        fEditObject.FinishEdit(false);
        NXWDrawListOS1.SetEditObject(false);
    }
    RubberBandOff();
    // A copy or move in progress is ended before the window closes.
    if (TabletAction() == taCopyObject || TabletAction() == taMoveObject)
        EndMoveMode();
}

// --- keys, wheel, window messages ---------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::keyPressEvent(QKeyEvent *e)
{
    // The base class handles the key first.
    TfrmAdvOSTakeoff_Base::keyPressEvent(e);
    // fShiftDown lets only the first press of Shift act, so auto-repeat does not overwrite the
    // saved menu with nullptr; the release hands the menu back.
    if (e->key() == Qt::Key_Shift && !fShiftDown) {
        // A right click with Shift held is the viewer's own, not its popup menu's.
        fShiftDown = true;
        fSavedPopup = fSelectedViewer->ViewPopupMenu();
        fSelectedViewer->SetViewPopupMenu(nullptr);
    }
    // The viewer hears keys that reach it itself; those that reach the window are passed on.
    QWidget *focus = QApplication::focusWidget();
    // When focus is inside the viewer it has already received the key itself, so forwarding it
    // here as well would deliver it twice. The shift state combines the key modifiers with the
    // mouse buttons currently held.
    if (!focus || (focus != fSelectedViewer && !fSelectedViewer->isAncestorOf(focus)))
        fSelectedViewer->KeyPressed(ShiftStateOf(e->modifiers(), QGuiApplication::mouseButtons()));
}

void TfrmAdvOSTakeoffMulti::keyReleaseEvent(QKeyEvent *e)
{
    TfrmAdvOSTakeoff_Base::keyReleaseEvent(e);
    if (e->key() == Qt::Key_Shift && fShiftDown) {
        fSelectedViewer->SetViewPopupMenu(fSavedPopup);
        fSavedPopup = nullptr;
        fShiftDown = false;
    }
    QWidget *focus = QApplication::focusWidget();
    if (!focus || (focus != fSelectedViewer && !fSelectedViewer->isAncestorOf(focus)))
        fSelectedViewer->KeyPressed(ShiftStateOf(e->modifiers(), QGuiApplication::mouseButtons()));
}

// Routes the wheel only for the raster/vector viewer and only when the point lies over it;
// anything else returns false so the caller's default handling runs.
bool TfrmAdvOSTakeoffMulti::FormMouseWheel(const QPoint &GlobalPos, int Delta)
{
    if (fSelectedViewer != LEADViewer)
        return false;
    QPoint P = GlobalPos;
    // IsOverViewer is given a copy, so the position passed on below stays the original global one.
    if (!IsOverViewer(P))
        return false;
    // Zooming moves the drawing under the band, so the band is taken down first.
    RubberBandOff();
    const QPoint at = LEADViewer->PaintBox()->mapFromGlobal(GlobalPos);
    // A negative delta (the wheel turned toward the user, usually -120 per notch) zooms down, and
    // any positive delta zooms up, around the pointer's position in the paint box.
    if (Delta < 0)
        LEADViewer->WheelDown(at);
    else
        LEADViewer->WheelUp(at);
    return true;
}

void TfrmAdvOSTakeoffMulti::wheelEvent(QWheelEvent *e)
{
    const int delta = e->angleDelta().y();
    // Horizontal-only scrolling has no vertical delta and goes straight to the base class.
    if (delta != 0 && FormMouseWheel(e->globalPosition().toPoint(), delta))
        e->accept();
    else
        TfrmAdvOSTakeoff_Base::wheelEvent(e);
}

bool TfrmAdvOSTakeoffMulti::eventFilter(QObject *watched, QEvent *e)
{
    // Wheel events aimed at the paint box are handled here before the viewer sees them; an
    // unhandled one returns false so the paint box still receives it.
    if (e->type() == QEvent::Wheel && watched == LEADViewer->PaintBox()) {
        auto *w = static_cast<QWheelEvent *>(e);
        const int delta = w->angleDelta().y();
        if (delta != 0 && FormMouseWheel(w->globalPosition().toPoint(), delta)) {
            w->accept();
            return true;
        }
        return false;
    }
    if (e->type() == QEvent::Resize && (watched == sbInfo || watched == infoPanel(sbInfo, 0)))
        // The panels get their widths from the bar's layout, after this filter; the name's panel takes what the
        // others leave.
        QMetaObject::invokeMethod(this, [this] { sbInfoResize(); }, Qt::QueuedConnection);
    return TfrmAdvOSTakeoff_Base::eventFilter(watched, e);
}

// ForRestore is the minimise and maximise path: nothing comes back unless the running action is in
// toolWindowAction, and the pan and magnifier windows follow their checks alone. The show path
// also requires each action to be enabled.
void TfrmAdvOSTakeoffMulti::showToolWindows(bool ForRestore)
{
    if (!fSelectedViewer)
        return;
    if (ForRestore) {
        const bool wanted = toolWindowAction(TabletAction());
        if (!wanted)
            return;
        // They went down with the window; only those the estimator keeps come back.
        fSelectedViewer->RestoreWindows();
        if (actPanWindow->isChecked())
            fSelectedViewer->SetPanWindowVisible(true);
        if (actMagWindow->isChecked())
            fSelectedViewer->SetMagWindowVisible(true);
        return;
    }
    if (actPanWindow->isChecked() && actPanWindow->isEnabled())
        fSelectedViewer->SetPanWindowVisible(true);
    if (actMagWindow->isChecked() && actMagWindow->isEnabled())
        fSelectedViewer->SetMagWindowVisible(true);
}

// Minimising hides the viewer's windows. Leaving minimised, or changing the maximised state while
// not minimised, restores them: going from normal to maximised restores, and going from maximised
// to minimised hides.
void TfrmAdvOSTakeoffMulti::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::WindowStateChange && fSelectedViewer) {
        const auto *change = static_cast<QWindowStateChangeEvent *>(e);
        const bool wasMinimized = change->oldState().testFlag(Qt::WindowMinimized);
        if (isMinimized() && !wasMinimized)
            fSelectedViewer->HideWindows();
        else if (!isMinimized() &&
                 (wasMinimized || isMaximized() != change->oldState().testFlag(Qt::WindowMaximized)))
            showToolWindows(true);
    }
    // Each time the window becomes active, afsTakeoffChange runs.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        afsTakeoffChange();
    TfrmAdvOSTakeoff_Base::changeEvent(e);
}

// --- the viewer switch -------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::ShowCADToolbar(bool Visible)
{
    atbCAD->setVisible(Visible);
    mnuCAD->menuAction()->setVisible(Visible);
    // The four display choices are disabled along with the bar, so their shortcuts do nothing
    // while the CAD viewer is not shown.
    for (TAction *a : {actCADColor, actCADMono, ACTCADThickLines, actCADThinLines})
        a->setEnabled(Visible);
}

void TfrmAdvOSTakeoffMulti::ShowVectorToolbar(bool Visible)
{
    atbVector->setVisible(Visible);
    mnuVector->menuAction()->setVisible(Visible);
}

// A null viewer is ignored. The toolbar and menu state, the layer panel, cursors, the draw list's
// target and the entity switches are all rebuilt for the new viewer.
void TfrmAdvOSTakeoffMulti::ActivateViewer(TNXWCustomViewer *Viewer)
{
    if (!Viewer)
        return;
    // The band lives on the buffer of the viewer that drew it.
    if (fSelectedViewer && fSelectedViewer != Viewer)
        RubberBandOff();
    const bool cad = Viewer == DXFViewer;
    LEADViewer->setVisible(!cad);
    DXFViewer->setVisible(cad);
    // 2-3: the CAD and Vector PDF toolbars, the layer and entity actions.
    const bool vectorPage = NXWDrawListOS1.ViewerType() == tv_Vector && LEADViewer->IsVector();
    ShowCADToolbar(cad);
    ShowVectorToolbar(!cad && vectorPage);
    actViewLayerList->setEnabled(cad || vectorPage);
    actSelectLayers->setEnabled(actViewLayerList->isEnabled());
    // The Layers dialog is offered only when layers are possible and the layer list is not already
    // shown.
    actLayers->setEnabled(actViewLayerList->isEnabled() && !actViewLayerList->isChecked());
    // 4-5
    fSelectedViewer = Viewer;
    if (LayerPanel->Viewer() != Viewer)
        LayerPanel->SetViewer(Viewer);
    // The panel takes the choice only for a CAD viewer: one read while the PDF viewer was selected waits for it.
    LayerPanel->SetHideEmptyLayers(actHideEmpty->isChecked());
    LayerPanel->setProperty("HelpContext", cad ? 7260 : 6870);
    UpdateLayerPanelVisibility();
    // The entity switches take actLayers' enabled state, so they are disabled whenever layers are
    // impossible or the layer list is checked.
    actSelectEntity->setEnabled(actLayers->isEnabled());
    actSnapEntityPoint->setEnabled(actLayers->isEnabled());
    // 6-7: cursors, and the engine paints on the new viewer.
    ApplyCursorAction();
    RestoreTakeoffCursor();
    NXWDrawListOS1.SetLinkedControl(cad ? static_cast<QWidget *>(DXFViewer) : LEADViewer->PaintBox());
    // 8
    for (QAction *a : {mnuDrawingDeskew, mnuDrawingModifyPalette, mnuDrawingRestorePalette})
        a->setEnabled(!cad);
    // 9: the entity switches follow the viewer; one it cannot honour goes off through its action.
    Viewer->SetShowTakeoffWhilePanning(mnuOptPanningShowTakeoff->isChecked());
    Viewer->setVisible(true);
    {
        // While fInhibitChanges is set, the execute handlers return early, so these checks only
        // mirror the viewer's state and do not toggle it. The guard puts the previous value back
        // at the end of the block.
        const tvxl::Temporarily<bool> quiet(fInhibitChanges, true);
        actSelectEntity->setChecked(Viewer->SelectEntityEnable());
        actSnapEntityPoint->setChecked(Viewer->EntitySnap());
    }
    // The execute handlers toggle, so calling one turns off the switch that is on; the two
    // switches are kept exclusive, so at most one needs turning off.
    if (!Viewer->SupportsEntitySnap()) {
        if (actSnapEntityPoint->isChecked())
            actSnapEntityPointExecute();
        else if (actSelectEntity->isChecked())
            actSelectEntityExecute();
    }
    // 10
    Viewer->raise();
    Viewer->SetDithering(false);
    SetDrawModeTools(*Viewer);
    Viewer->SetViewScrollBars(actScrollBars->isChecked());
    // 11-12: the comments and the band draw on this viewer (through the selected viewer); the band starts again.
    NXWRubberband.ResetBandCount();
    // Only a drawing list of the OS kind carries pan window sizes; otherwise the viewer keeps its
    // own.
    if (auto *os = drawings()) {
        Viewer->SetPanWindowHeight(os->PanWindowHeight());
        Viewer->SetPanWindowWidth(os->PanWindowWidth());
    }
    // 13
    NXWDrawListOS1.IsCAD = cad;
    UpdateMoveDelta();
    Viewer->SetViewPopupMenu(popView);
    // The scroll bar action is offered only when the viewer allows scroll bars.
    actScrollBars->setEnabled(Viewer->Enable_ScrollBars());
}

// The panel is shown only while a takeoff action runs, the shown page has layers in the viewer
// that is selected, and the layer list action is both enabled and checked.
void TfrmAdvOSTakeoffMulti::UpdateLayerPanelVisibility()
{
    const TNXWViewerType type = NXWDrawListOS1.ViewerType();
    const bool running = TabletAction() != taNone;
    const bool layered = (type == tv_CAD && fSelectedViewer == DXFViewer) ||
                         (type == tv_Vector && fSelectedViewer == LEADViewer && LEADViewer->IsVector() &&
                          LEADViewer->HasLayers());
    LayerPanel->setVisible(running && layered && actViewLayerList->isEnabled() && actViewLayerList->isChecked());
    // The panel gets the room its layer names take (up to a third of the window); the view moves over for it. A
    // panel the user made wider keeps its width.
    if (LayerPanel->isVisibleTo(this)) {
        const QList<int> sizes = splLayers->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // wanted = min(size hint, max(minimum width, total / 3)). For a total of 1200, a hint of
        // 300 and a minimum of 80, wanted is min(300, 400) = 300, so a panel at 150 becomes {300,
        // 900}; a hint of 600 is capped at 400.
        const int wanted = std::min(LayerPanel->sizeHint().width(), std::max(LayerPanel->minimumWidth(), total / 3));
        // The panel is only ever widened here, never narrowed.
        if (total > 0 && sizes.value(0) < wanted)
            splLayers->setSizes({wanted, std::max(1, total - wanted)});
    }
}

void TfrmAdvOSTakeoffMulti::actViewLayerListExecute()
{
    // The action checks itself.
    actLayers->setEnabled(actViewLayerList->isEnabled() && !actViewLayerList->isChecked());
    UpdateLayerPanelVisibility();
}

void TfrmAdvOSTakeoffMulti::actHideEmptyExecute()
{
    SetHideEmptyLayers(actHideEmpty->isChecked());
}

// --- entity snap and selection ------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::EnableSnapControls(bool Enabled)
{
    // Grid and angle snapping are unavailable while entity snap or entity selection is on.
    cmbGrid->setEnabled(Enabled);
    cmbAngle->setEnabled(Enabled);
    mnuSnapAngle->menuAction()->setEnabled(Enabled);
    mnuSnapGrid->menuAction()->setEnabled(Enabled);
}

// Toggles the selected viewer's entity snap, then sets the check from what the viewer reports, so
// the action shows the viewer's real state. Switching snap on switches entity selection off,
// because the two are exclusive.
void TfrmAdvOSTakeoffMulti::actSnapEntityPointExecute()
{
    if (fInhibitChanges)
        return;
    RubberBandOff();
    fSelectedViewer->SetEntitySnap(!fSelectedViewer->EntitySnap());
    actSnapEntityPoint->setChecked(fSelectedViewer->EntitySnap());
    if (fSelectedViewer->EntitySnap()) {
        ApplyEntitySelectionMode();
        fSelectedViewer->SetSelectEntityEnable(false);
        actSelectEntity->setChecked(false);
    }
    EnableSnapControls(!fSelectedViewer->EntitySnap());
    UpdateSnapStatus();
}

// The mirror of actSnapEntityPointExecute: switching selection on switches snap off.
void TfrmAdvOSTakeoffMulti::actSelectEntityExecute()
{
    if (fInhibitChanges)
        return;
    RubberBandOff();
    fSelectedViewer->SetSelectEntityEnable(!fSelectedViewer->SelectEntityEnable());
    actSelectEntity->setChecked(fSelectedViewer->SelectEntityEnable());
    if (fSelectedViewer->SelectEntityEnable()) {
        ApplyEntitySelectionMode();
        fSelectedViewer->SetEntitySnap(false);
        actSnapEntityPoint->setChecked(false);
    }
    EnableSnapControls(!fSelectedViewer->SelectEntityEnable());
    UpdateSnapStatus();
}

bool TfrmAdvOSTakeoffMulti::SnapEntityPoint() const
{
    // A checked but disabled action, for example on a viewer without layers, counts as off.
    return actSnapEntityPoint->isChecked() && actSnapEntityPoint->isEnabled();
}

void TfrmAdvOSTakeoffMulti::SetSnapEntityPoint(bool Value)
{
    // Only the check changes; the viewer's own snap setting is not touched here.
    actSnapEntityPoint->setChecked(Value);
}

// --- the drawing on screen -----------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::ShowNotice(const QString &FileName, const QString &Text, int Ms)
{
    // The notice is kept together with the file it belongs to, and ShowDrawingName shows it only
    // beside that file's name. Empty text stops the timer, which clears any earlier notice's
    // countdown.
    fNotice = Text;
    fNoticeFile = FileName;
    timNotice.setSingleShot(true);
    if (!fNotice.isEmpty())
        timNotice.start(Ms);
    else
        timNotice.stop();
}

void TfrmAdvOSTakeoffMulti::ShowDrawingName(const QString &FileName, int Page, TNXWViewerType ViewerType)
{
    QLabel *panel = infoPanel(sbInfo, 0);
    if (!panel)
        return;
    const QFontMetrics fm(panel->font());
    // Room is reserved for the "Dwg: " prefix and, on drawings with more than one page, for a
    // two-digit page suffix.
    const bool paged = fSelectedViewer && fSelectedViewer->Pages() > 1;
    const int room = panel->contentsRect().width() -
                     fm.horizontalAdvance(paged ? QStringLiteral("Dwg: , Page XX") : QStringLiteral("Dwg: "));
    // The tooltip always carries the full drawing and page name, whatever the panel has room for.
    QString tip = DrawingPageName(FileName, Page);
    // What a CAD drawing holds that is not shown stays behind its name for as long as it is on screen.
    if (fSelectedViewer == DXFViewer && DXFViewer)
        if (const QString details = DXFViewer->NotShownDetails(); !details.isEmpty())
            tip += QStringLiteral("\n\n") + details;
    sbInfo->setToolTip(tip);
    QString text;
    // Three steps: the full name if it fits, then the shortened name if that fits, then only its
    // tail.
    if (fm.horizontalAdvance(FileName) <= room) {
        text = QStringLiteral("Dwg: ") + FileName;
    } else {
        QString name = vcl::MinimizeName(FileName, fm, room);
        if (fm.horizontalAdvance(name) <= room) {
            text = QStringLiteral("Dwg: ") + name;
        } else {
            // Even shortened it is too wide: its tail is what tells one drawing from another.
            name = name.right(255);
            const int tailRoom = room - fm.horizontalAdvance(QStringLiteral(" ... "));
            while (!name.isEmpty() && fm.horizontalAdvance(name) > tailRoom)
                name.remove(0, 1);
            text = QStringLiteral("Dwg: ...") + name;
        }
    }
    if (paged)
        text += QStringLiteral(", Page ") + QString::number(Page);
    if (!fNotice.isEmpty() && FileName == fNoticeFile) {
        // In the room the name leaves: the name is never covered.
        const QString gap = QStringLiteral("   ");
        // The notice gets what is left after the name and a three-space gap. It is shortened with
        // an ellipsis and dropped entirely when nothing of it fits.
        const int left = panel->contentsRect().width() - fm.horizontalAdvance(text + gap);
        const QString notice = fm.elidedText(fNotice, Qt::ElideRight, left);
        if (left > 0 && !notice.isEmpty())
            text += gap + notice;
    }
    panel->setText(text);
    // Position 2 in the status bar shows the viewer type's name.
    if (QLabel *type = infoPanel(sbInfo, 2))
        type->setText(ViewerTypeName(ViewerType, LEADViewer->IsVector()));
}

void TfrmAdvOSTakeoffMulti::sbInfoResize()
{
    // Redraws the name at the new width, but only while a drawing list exists.
    if (fSelectedViewer && NXWDrawListOS1.DrawingList())
        ShowDrawingName(fSelectedViewer->FullFileName(), fSelectedViewer->PageNo(), NXWDrawListOS1.ViewerType());
}

void TfrmAdvOSTakeoffMulti::CacheCurrentDrawing(const QString &FileName, int Page)
{
    // CAD pages are not added to the cache here.
    if (NXWDrawListOS1.ViewerType() == tv_CAD)
        return;
    DrawingCache.CacheDrawing(FileName, NXWDrawListOS1.ViewerType(), DrawingIndex(), Page);
}

TNXWDrawingListOS *TfrmAdvOSTakeoffMulti::drawings() const
{
    // Null when there is no drawing list or when it is not the OS kind.
    return dynamic_cast<TNXWDrawingListOS *>(NXWDrawListOS1.DrawingList());
}

// --- the PNG copy ------------------------------------------------------------------------------------------------

bool TfrmAdvOSTakeoffMulti::CanSaveDrawing()
{
    // Saving is possible only with no takeoff action running, an open dialog, the raster/vector
    // viewer selected, and a loaded file that exists and can be written.
    if (TabletAction() != taNone || !fOpenDialog || fSelectedViewer != LEADViewer)
        return false;
    const QFileInfo loaded(fOpenDialog->LoadedDrawing());
    return loaded.exists() && loaded.isWritable();
}

bool TfrmAdvOSTakeoffMulti::SaveDrawingChanges()
{
    if (!fOpenDialog)
        return false;
    // Passed as a copy, because SaveDialog rewrites its argument.
    QString name = fOpenDialog->LoadedDrawing();
    return SaveDialog(name);
}

// Offers a PNG save dialog that opens in FileName's folder with its file name already filled in; a
// name typed without a suffix gets ".png". FileName changes only when the dialog is accepted with
// a file chosen.
bool TfrmAdvOSTakeoffMulti::ChooseSaveDrawingFile(QString &FileName)
{
    QFileDialog dlgSaveDrawing(this, QString(), QFileInfo(FileName).absolutePath(),
                               QStringLiteral("Portable Network Graphics (*.png)"));
    dlgSaveDrawing.setOption(QFileDialog::DontUseNativeDialog);
    dlgSaveDrawing.setAcceptMode(QFileDialog::AcceptSave);
    dlgSaveDrawing.setDefaultSuffix(QStringLiteral("png"));
    dlgSaveDrawing.selectFile(QFileInfo(FileName).fileName());
    interaction::RequireInteractive();
    if (dlgSaveDrawing.exec() != QDialog::Accepted || dlgSaveDrawing.selectedFiles().isEmpty())
        return false;
    FileName = dlgSaveDrawing.selectedFiles().constFirst();
    return true;
}

bool TfrmAdvOSTakeoffMulti::WritePNGCopy(const QString &FileName)
{
    // Writes the open dialog's image bitmap to FileName; returns false when there is no dialog or
    // no image.
    TNXWVectorImage *image = fOpenDialog ? fOpenDialog->LeadImage() : nullptr;
    if (!image)
        return false;
    return image->Save(FileName, 75, image->BitmapBits(), 0, 0);
}

bool TfrmAdvOSTakeoffMulti::SaveDialog(QString &FileName)
{
    if (!fOpenDialog)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor is put back on every return path.
    const tvxl::ScopeExit hourglass([] { QApplication::restoreOverrideCursor(); });
    const QString oldName = FileName;
    const int oldPage = LEADViewer->PageNo();
    // A drawing with several pages proposes a name that carries the current page.
    if (fOpenDialog->MultiplePage())
        FileName = PagedFileName(FileName, oldPage);
    auto *os = drawings();
    // Only when the stored multiplier is plus or minus 1 is the dialog asked, with -1 passed in,
    // for a new multiplier, which is then stored in the draw list.
    if (os && std::abs(NXWDrawListOS1.Acrobat_Multiplier()) == 1.0) {
        double multiplier = -1;
        fOpenDialog->ResizeTIF(multiplier, false);
        NXWDrawListOS1.SetAcrobat_Multiplier(multiplier);
    }
    // The proposal keeps the folder and everything before the last suffix: "/d/plan.v2.tif"
    // becomes "/d/plan.v2.png".
    QString chosen = QFileInfo(FileName).path() + QLatin1Char('/') + QFileInfo(FileName).completeBaseName() +
                     QStringLiteral(".png");
    // A cancel is not a failure: the name is put back and true is returned with nothing changed. A
    // failed write also puts the name back but returns false.
    if (!ChooseSaveDrawingFile(chosen)) {
        FileName = oldName;
        return true;
    }
    if (!WritePNGCopy(chosen)) {
        FileName = oldName;
        return false;
    }
    TNXWVectorImage *image = fOpenDialog->LeadImage();
    // The image's own resolution is used where it has one, and the viewer's current DPI otherwise.
    const int xRes = image->BitmapXRes() > 0 ? image->BitmapXRes() : LEADViewer->DpiX();
    const int yRes = image->BitmapYRes() > 0 ? image->BitmapYRes() : LEADViewer->DpiY();
    LEADViewer->SetDpiX(xRes);
    LEADViewer->SetDpiY(yRes);
    FileName = chosen;
    // From here on the saved PNG, page 1, is the loaded drawing: the multiplier is reset to 1 and
    // the rotation to 0 in both the dialog and the draw list.
    fOpenDialog->SetLoadedRaster(chosen, 1);
    fOpenDialog->SetAcrobatMultiplier(1);
    NXWDrawListOS1.SetAcrobat_Multiplier(1);
    NXWDrawListOS1.SetRotation(0);
    LEADViewer->SetRotation(0);
    fWorkingDir = QFileInfo(chosen).absolutePath();
    // The draw list's record moves from the old file and page to page 1 of the PNG, now typed as
    // raster.
    NXWDrawListOS1.ReplaceDrawingFileInfo(oldName, chosen, oldPage, 1, tv_Raster);
    fOpenDialog->ConvertToRaster(chosen, 1);
    ShowDrawingName(chosen, 1, tv_Raster);
    // The written image's own resolution goes with its size: they describe the same pixels.
    NXWDrawListOS1.setDrawingFileInfo(chosen, 1, xRes, yRes, LEADViewer->SizeX(), LEADViewer->SizeY());
    NXWDrawListOS1.SetRotation(0);
    LEADViewer->SetRotation(0);
    // The save is recorded, the palette counts as unmodified again, and File Save is enabled.
    fHaveSaved = true;
    fPaletteModified = false;
    actFileSave->setEnabled(true);
    return true;
}

// --- messages -------------------------------------------------------------------------------------------------------

bool TfrmAdvOSTakeoffMulti::event(QEvent *e)
{
    // Shows the tool windows through the show path, then sets the viewer's takeoff mode from the
    // running action: count gives point, continuous or section line gives line, area gives area,
    // and every other action gives none.
    if (e->type() == WM_ShowToolWindows) {
        fIgnoreViewChanges = false;
        showToolWindows(false);
        const TTabletAction a = TabletAction();
        fSelectedViewer->SetTakeoffMode(a == taCount                      ? tm_Point
                                        : a == taContLine || a == taSecLine ? tm_Line
                                        : a == taArea                     ? tm_Area
                                                                          : tm_None);
        return true;
    }
    if (e->type() == WM_RestoreTools) {
        // A WParam of 1 asks for the tool windows at once; the base class handles the message
        // first either way.
        const bool now = static_cast<TRestoreToolsEvent *>(e)->WParam == 1;
        const bool handled = TfrmAdvOSTakeoff_Base::event(e);
        if (now)
            showToolWindows(false);
        return handled;
    }
    if (e->type() == WM_MagPanClosed) {
        // Only one action is unchecked per message, the pan window's if it is checked and the
        // magnifier's otherwise.
        QAction *a = actPanWindow->isChecked() ? actPanWindow : actMagWindow->isChecked() ? actMagWindow : nullptr;
        if (a) {
            a->setChecked(false);
            // Emitting triggered(false) runs the action's connected handler, so the selected
            // viewer hides that window the same way a menu click would.
            Q_EMIT a->triggered(false);
        }
        return true;
    }
    return TfrmAdvOSTakeoff_Base::event(e);
}

// --- the drawing cache --------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::PurgeCache()
{
    // The CAD viewer keeps showing its drawing; only the cache lets go of it.
    if (DXFViewer && DrawingCache.IsInCache(DXFViewer->FullFileName(), DXFViewer->PageNo()) != -1)
        DrawingCache.RemoveEntry(DXFViewer->FullFileName(), DXFViewer->PageNo());
    // Everything else in the cache is released.
    DrawingCache.Clear();
}
