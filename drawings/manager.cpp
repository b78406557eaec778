// The drawing manager: its components, the drawing list and the per-drawing properties, settings and closing.
// Loading the selected drawing into the viewers is in manager_loading.cpp.

#include "drawings/manager.h"

#include "drawings/manager_rules.h"
#include "drawings/open_dialog.h"
#include "platform/common/scope_guard.h"
#include "platform/uipack/edits.h"
#include "platform/vcl/modal_result.h"
#include "platform/vcl/screen.h"
#include "platform/vcl/window_message.h"
#include "ui/message_dialog.h"
#include "ui/settings_saver.h"
#include "ui/style_combos.h"
#include "ui/themed_controls.h"
#include "platform/help/help.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/layer_panel.h"
#include "viewers/vector_viewer.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The pager page that holds the drawing list and the viewers. The posted focus event and
// PageChanged act only while this page is current.
constexpr int kDrawingsPage = 1;
constexpr int kTakeoffCursor = 1781;
constexpr int kRasterViewerHelpContext = 3530;
// FormShow posts an event of this type. It is handled only after the show has finished, and it
// then moves focus to the drawing list.
const QEvent::Type kFocusListEvent = MessageEventType(WM_USER + kManagerFocusListMessage);

// Keeps everything up to and including the last slash of either kind, so "D:\jobs/plan.tif" gives
// "D:\jobs/". A path with no slash gives an empty string, because lastIndexOf answers -1 and
// left(0) is empty.
QString folderOf(const QString &Path)
{
    const qsizetype cut = std::max(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf(QLatin1Char('\\')));
    return Path.left(cut + 1);
}

} // namespace

TdlgAdvDwgMgr_OS::TdlgAdvDwgMgr_OS(QWidget *parent)
    : TdlgAdvDwgMgr_Base(parent)
{
    // fLoading stays true while the components are built, so PageChanged does nothing until the
    // end of the constructor.
    fLoading = true;
    SetName(QStringLiteral("dlgAdvDwgMgr_OS"));
    fDrawingListOS = std::make_unique<TNXWDrawingListOS>();
    fDrawingList = fDrawingListOS.get();
    // Messages raised by the drawing list are shown through the shared message dialog, and the
    // button pressed is handed back in R.
    fDrawingListOS->OnMessageEvent = [this](const QString &C, const QString &M, TMsgDlgType T, TMsgDlgButtons B,
                                            qint32 H, TMsgDlgBtn D, qint32 &R, void *) {
        R = NXWAdvMessageDlg->NXWMessageDlg(C, M, T, B, H, D);
    };
    PosSaver->DefaultWidth = 735;
    PosSaver->DefaultHeight = 649;
    afsManager->SetStyle(tsWindows10);

    // The order matters. Actions come first, because the toolbars, the popup menu and the layer
    // panel refer to them. Wiring comes after the components, because it connects widgets that
    // createComponents makes (the help button, the list and the Hidden box).
    createManagerActions();
    createComponents();
    wireManager();
    wireDrawingChanges();
    createAnnotations();

    // The popup menu exists only after createComponents. The mouse interface starts disabled.
    ViewerMouseIF.SetPopupMenu(popDrawing);
    ViewerMouseIF.SetEnabled(false);
    Annotation1.SelectionColor = FSelectionColor;
    fLoading = false;
}

TdlgAdvDwgMgr_OS::~TdlgAdvDwgMgr_OS()
{
    // Detached before the pager, and with it the viewers it holds, is deleted below.
    ViewerMouseIF.SetViewer(nullptr);
    // The image belongs to the open dialog.
    LEADViewer->SetLEADImage(nullptr);
    // The pages' controls report to this form (the list's drawing, the viewers' and the layer panel's events): they
    // go while the drawing list they report on still exists.
    aoPagerManager->blockSignals(true);
    // Blocking the pager does not block its descendants, so every child object is silenced as well
    // before the deletion.
    for (QObject *o : aoPagerManager->findChildren<QObject *>())
        o->blockSignals(true);
    delete aoPagerManager;
    aoPagerManager = nullptr;
    // The list is cleared last, when nothing is left that could report on it.
    fDrawingListOS->Clear();
}

// --- Components -----------------------------------------------------------------------------------------------------

void TdlgAdvDwgMgr_OS::createManagerActions()
{
    // add makes a new action in ActionList. An empty hint becomes the caption with "&&" collapsed
    // to "&". A shortcut is set only for a non-empty key, and it works anywhere in this window. A
    // Help of 0 leaves the action without a context. The action is also added to the form so that
    // its shortcut fires.
    auto add = [this](const QString &Caption, const QString &Category, const QString &Hint, const QString &Key,
                      int Tag, int Help, bool Enabled) {
        TAction *a = ActionList->Add(Caption, Category);
        a->setToolTip(Hint.isEmpty() ? QString(Caption).replace(QStringLiteral("&&"), QStringLiteral("&")) : Hint);
        a->setStatusTip(Hint);
        if (!Key.isEmpty())
            a->SetShortCut(TextToShortCut(Key));
        a->setShortcutContext(Qt::WindowShortcut);
        a->Tag = Tag;
        a->setEnabled(Enabled);
        if (Help)
            SetHelpContext(a, Help);
        addAction(a);
        return a;
    };
    // set finishes actions that already exist. An empty hint leaves the action's tool and status
    // tips as they were, and the help context is always set.
    auto set = [this](TAction *a, const QString &Category, const QString &Hint, int Tag, int Help) {
        a->Category = Category;
        if (!Hint.isEmpty()) {
            a->setToolTip(Hint);
            a->setStatusTip(Hint);
        }
        a->Tag = Tag;
        SetHelpContext(a, Help);
    };
    set(actDeleteAll, QStringLiteral("Drawing List"), QStringLiteral("Hide all drawings w/o takeoffs"), 0, 6090);
    set(actUndeleteAll, QStringLiteral("Drawing List"), QStringLiteral("Show all drawings"), 0, 6080);
    set(actOK, QStringLiteral("File"), QStringLiteral("Close Window, Accepting Changes"), -1, 6790);
    set(actCancel, QStringLiteral("File"), QStringLiteral("Close Window, Dsicarding Changes"), -1, 6800);
    set(actHelp, QStringLiteral("File"), QStringLiteral("Open Tallyvane XL Help"), 1000, 1520);
    set(actDefault, QStringLiteral("Project"), QStringLiteral("Restore Default Settings"), 0, 6540);
    set(actScaleDrawing, QStringLiteral("Drawing"), QStringLiteral("Scale Selected Drawing"), 0, 6140);
    // Scale starts disabled; UpdateDrawingProperties enables it once a drawing is selected.
    actScaleDrawing->setEnabled(false);

    const QString list = QStringLiteral("Drawing List"), dwg = QStringLiteral("Drawing"), zoom = QStringLiteral("Zoom"),
                  ann = QStringLiteral("Annotate/Highlight"), sel = QStringLiteral("Annotation Select"),
                  cad = QStringLiteral("CAD/PDF");
    actShowHidden = add(QStringLiteral("Show Hidden"), list, {}, {}, 1000, 6860, true);
    actOpenDrawing = add(QStringLiteral("Load..."), dwg, QStringLiteral("Open a Drawing"), QStringLiteral("Alt+O"), 0,
                         6120, true);
    actRotateDrawing = add(QStringLiteral("Rotate..."), dwg, QStringLiteral("Rotate/Deskew Selected Drawing"),
                           QStringLiteral("Alt+R"), 0, 6130, false);
    actDrawingInfo = add(QStringLiteral("Info..."), dwg, QStringLiteral("Show Information About the Drawing"), {}, 0,
                         6370, true);
    actFitInWindow = add(QStringLiteral("Fit in Window"), zoom, QStringLiteral("Fit Dawing in Window"),
                         QStringLiteral("Alt+F"), 0, 6360, false);
    actZoomInOut = add(QStringLiteral("Zoom In/Out"), zoom, QStringLiteral("Zoom In and Out"), {}, 0, 4420, false);
    actPan = add(QStringLiteral("Pan"), zoom, QStringLiteral("Pan"), {}, 0, 4410, false);
    actScrollBars = add(QStringLiteral("Scroll Bars"), zoom, {}, {}, 0, 4490, false);
    // The resource gives Alt+S to "Scale..." as well; Qt fires neither of two actions on one key, so "Scale..."
    // keeps it and this starts without one.
    actZoomSel = add(QStringLiteral("Zoom to Selection"), zoom, QStringLiteral("Zoom to Selection"), {}, 0, 4430, false);
    actAddComment = add(QStringLiteral("Add Comment"), ann, QStringLiteral("Add a Comment"),
                        QStringLiteral("Ctrl+Alt+C"), 0, 6310, false);
    actAddArrow = add(QStringLiteral("Add Arrow"), ann, QStringLiteral("Add an Arrow"), QStringLiteral("Ctrl+Alt+A"), 0,
                      6300, false);
    actAddHighlight = add(QStringLiteral("Add Highlight"), ann, QStringLiteral("Add a Highlight"),
                          QStringLiteral("Ctrl+Alt+H"), -1, 0, false);
    actAddHighlightPolygon = add(QStringLiteral("Polygon"), ann, QStringLiteral("Add a Highlight Polygon"),
                                 QStringLiteral("Ctrl+Alt+P"), 0, 6340, false);
    actAddHighlightCircleCR = add(QStringLiteral("Circle - Center && Radius"), ann,
                                  QStringLiteral("Add a Highlight Circle - Center && Radius"),
                                  QStringLiteral("Ctrl+Alt+E"), 0, 6320, false);
    actAddHighlightCircle3Pt = add(QStringLiteral("Circle - 3 Points"), ann,
                                   QStringLiteral("Add a Highlight Circle - 3 Points"), QStringLiteral("Alt+C"), 0,
                                   6330, false);
    // Alt+R stays with "Rotate..." (see "Zoom to Selection").
    actAddHighlightRectangle = add(QStringLiteral("Rectangle"), ann, QStringLiteral("Add a Highlight Rectangle - 3 Pts"),
                                   {}, 0, 6350, false);
    actSelectObject = add(QStringLiteral("Select Object"), ann, QStringLiteral("Select Object for Editing or Deletion"),
                          {}, 0, 6380, false);
    actEditObject = add(QStringLiteral("Edit Object"), sel, QStringLiteral("Edit Selected Object"), {}, 0, 0, false);
    actDeleteObject = add(QStringLiteral("Delete Object"), sel, QStringLiteral("Delete Selected Object"), {}, 0, 0,
                          false);
    actMoveObject = add(QStringLiteral("Move Point/Object"), sel, {}, {}, 0, 0, false);
    actClose = add(QStringLiteral("End Arrow/Close Highlight"), sel, {}, QStringLiteral("Enter"), 0, 0, false);
    actCancelAnnotation = add(QStringLiteral("Cancel"), sel, {}, {}, 0, 0, false);
    actShowLayers = add(QStringLiteral("Show Layers"), cad, QStringLiteral("Show Layer List"), {}, 1000, 6870, true);
    actLayers = add(QStringLiteral("Layers..."), cad, QStringLiteral("Display Layer Selection Dialog"), {}, 1000, 4870,
                    true);
    actHideEmpty = add(QStringLiteral("Hide Empty"), cad, {}, {}, 1000, 0, true);
    actCADShowHatches = add(QStringLiteral("Show Hatches"), cad, QStringLiteral("Enable/Disable Hatches"), {}, 0, 0,
                            true);
    // These actions act as toggles. Their checked state is read by the handlers in wireManager and
    // is saved with the settings.
    for (TAction *a : {actShowHidden, actZoomInOut, actPan, actScrollBars, actZoomSel, actShowLayers, actHideEmpty,
                       actCADShowHatches})
        a->setCheckable(true);
    // Layers and hatches start on and hidden drawings start off. RestoreSettings may change the
    // Layers and Show Hidden choices from saved values.
    actShowLayers->setChecked(true);
    actCADShowHatches->setChecked(true);
    actShowHidden->setChecked(false);
    // Names are what "Set to Takeoff Window" and the shortcut editor go by.
    const std::pair<TAction *, const char *> names[] = {
        {actDeleteAll, "actDeleteAll"}, {actUndeleteAll, "actUndeleteAll"}, {actOK, "actOK"},
        {actCancel, "actCancel"}, {actScaleDrawing, "actScaleDrawing"}, {actHelp, "actHelp"},
        {actDefault, "actDefault"}, {actShowHidden, "actShowHidden"}, {actOpenDrawing, "actOpenDrawing"},
        {actRotateDrawing, "actRotateDrawing"}, {actDrawingInfo, "actDrawingInfo"},
        {actFitInWindow, "actFitInWindow"}, {actZoomInOut, "actZoomInOut"}, {actPan, "actPan"},
        {actScrollBars, "actScrollBars"}, {actZoomSel, "actZoomSel"}, {actAddComment, "actAddComment"},
        {actAddArrow, "actAddArrow"}, {actAddHighlight, "actAddHighlight"},
        {actAddHighlightPolygon, "actAddHighlightPolygon"}, {actAddHighlightCircleCR, "actAddHighlightCircleCR"},
        {actAddHighlightCircle3Pt, "actAddHighlightCircle3Pt"}, {actAddHighlightRectangle, "actAddHighlightRectangle"},
        {actSelectObject, "actSelectObject"}, {actEditObject, "actEditObject"}, {actDeleteObject, "actDeleteObject"},
        {actMoveObject, "actMoveObject"}, {actClose, "actClose"}, {actCancelAnnotation, "actCancelAnnotation"},
        {actShowLayers, "actShowLayers"}, {actLayers, "actLayers"}, {actHideEmpty, "actHideEmpty"},
        {actCADShowHatches, "actCADShowHatches"}};
    for (const auto &[a, n] : names)
        a->setObjectName(QString::fromLatin1(n));
}

void TdlgAdvDwgMgr_OS::createComponents()
{
    // The help button sits in the pager's top-right corner. Its click is connected to
    // atpManagerHelpClick in wireManager.
    asbHelp = new QToolButton(aoPagerManager);
    asbHelp->setText(QStringLiteral("?"));
    asbHelp->setAutoRaise(true);
    fHelpToggle = asbHelp;
    aoPagerManager->setCornerWidget(asbHelp, Qt::TopRightCorner);
    createToolbars();

    // The default CAD display group is placed at fixed coordinates on the drawings group box. Its
    // three boxes start checked and stand 150 pixels apart on one line.
    gbCAD = new QGroupBox(QStringLiteral("CAD"), gbDrawings);
    gbCAD->setGeometry(16, 280, 648, 56);
    SetHelpContext(gbCAD, 6530);
    cbCADColor = new QCheckBox(QStringLiteral("Color"), gbCAD);
    cbCADThick = new QCheckBox(QStringLiteral("Thick Lines"), gbCAD);
    cbCADBonW = new QCheckBox(QStringLiteral("Black on White"), gbCAD);
    int x = 12;
    for (QCheckBox *c : {cbCADColor, cbCADThick, cbCADBonW}) {
        c->setChecked(true);
        c->move(x, 24);
        x += 150;
        // These only serve context help: their values are read by the control form.
        connect(c, &QCheckBox::clicked, this, [this, c](bool Checked) {
            // In context-help mode a click only asks for the topic. The box is flipped back with
            // its signals blocked, so that nothing reacts to the undo.
            if (CheckContextHelp(HelpContextOf(gbCAD))) {
                const QSignalBlocker block(c);
                c->setChecked(!Checked);
            }
        });
    }

    // Each row keeps its drawing's index in Qt::UserRole. Hidden drawings may be left out of the
    // list, and row numbers then differ from drawing indices.
    lbDrawings = new TNXWImageListBox(pnlDrawingList);
    lbDrawings->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbDrawings->setUniformItemSizes(true);
    SetHelpContext(lbDrawings, 6040);
    // The glyph is a 10-pixel square, 2 pixels in from the left and centred vertically. It is
    // filled for a shown drawing and crossed by a diagonal for a hidden one. The text starts 18
    // pixels in, so it clears the glyph.
    lbDrawings->OnDrawItem = [this](int Index, QPainter &Canvas, const QRect &Rect, bool Selected) {
        const bool hidden = fDrawingListOS->getHidden(itemDrawing(Index));
        Canvas.fillRect(Rect, Selected ? palette().highlight() : palette().base());
        // Image 0 a shown drawing, 1 a hidden one.
        const QRect glyph(Rect.left() + 2, Rect.top() + (Rect.height() - 10) / 2, 10, 10);
        Canvas.setPen(Selected ? palette().highlightedText().color() : palette().text().color());
        Canvas.drawRect(glyph);
        if (hidden)
            Canvas.drawLine(glyph.topLeft(), glyph.bottomRight());
        else
            Canvas.fillRect(glyph.adjusted(2, 2, -1, -1), Canvas.pen().color());
        Canvas.drawText(Rect.adjusted(18, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, lbDrawings->item(Index)->text());
    };
    auto *lv = new QVBoxLayout(pnlDrawingList);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(lbDrawings);
    createProperties();
    createViewers();

    // The list panel sits on the left and the layer panel with the viewer on the right. Only the
    // right side takes extra width when the window grows.
    Splitter1 = new QSplitter(Qt::Horizontal, pnlDrawings);
    Splitter1->addWidget(pnlList);
    Splitter1->addWidget(pnlLayer_Viewer);
    Splitter1->setStretchFactor(1, 1);
    auto *dv = new QHBoxLayout(pnlDrawings);
    dv->setContentsMargins(0, 0, 0, 0);
    dv->addWidget(Splitter1);
    // The list panel starts at 330 pixels, or wider if its contents need more. RestoreSettings may
    // replace this with the saved width.
    pnlList->resize(std::max(330, pnlList->minimumSizeHint().width()), pnlList->height());

    // The drawing's popup menu holds only the zoom actions. The constructor hands it to the viewer
    // mouse interface.
    popDrawing = new QMenu(this);
    popDrawing->addAction(actFitInWindow);
    popDrawing->addAction(actZoomInOut);
    popDrawing->addAction(actPan);
    popDrawing->addAction(actZoomSel);
}

void TdlgAdvDwgMgr_OS::createToolbars()
{
    // The hidden-drawings bar and the drawing bar already exist; only their buttons are added
    // here.
    sbUndeleteAll = AddActionButton(atbHidden, actUndeleteAll);
    sbDeleteAll = AddActionButton(atbHidden, actDeleteAll);
    agbShowHidden = AddActionButton(atbHidden, actShowHidden);
    SetHelpContext(atbHidden, 6810);
    sbDrawingInfo = AddActionButton(atbDrawing, actDrawingInfo);
    btnOpenDrawing = AddActionButton(atbDrawing, actOpenDrawing);
    btnScaleDrawing = AddActionButton(atbDrawing, actScaleDrawing);
    btnRotateDrawing = AddActionButton(atbDrawing, actRotateDrawing);
    SetHelpContext(atbDrawing, 6820);

    // bar makes each further toolbar on the drawings' toolbar panel, with its caption shown in a
    // 16-pixel row.
    auto bar = [this](const QString &Caption, int Help) {
        auto *t = new TNXWAdvToolbar(pnlToolbarDrawings);
        t->SetCaption(Caption);
        t->SetShowCaption(true);
        t->SetCaptionHeight(16);
        SetHelpContext(t, Help);
        return t;
    };
    atbZoom = bar(QStringLiteral("Zoom"), 7080);
    agbZoom = AddActionButton(atbZoom, actZoomInOut);
    agbPan = AddActionButton(atbZoom, actPan);
    AdvToolBarButton16 = AddActionButton(atbZoom, actScrollBars);
    agbZoomSelection = AddActionButton(atbZoom, actZoomSel);
    AdvToolBarButton15 = AddActionButton(atbZoom, actFitInWindow);
    atbAnnotate = bar(QStringLiteral("Annotate/Highlight"), 6830);
    for (TAction *a : {actAddComment, actAddArrow, actAddHighlightCircle3Pt, actAddHighlightCircleCR,
                       actAddHighlightPolygon, actAddHighlightRectangle, actSelectObject})
        AddActionButton(atbAnnotate, a);
    atbCAD = bar(QStringLiteral("CAD"), 6840);
    btnCADLayers = AddActionButton(atbCAD, actLayers);
    btnCADShowList = AddActionButton(atbCAD, actShowLayers);
    btnHideEmpty = AddActionButton(atbCAD, actHideEmpty);
    agbCADShowHatches = AddActionButton(atbCAD, actCADShowHatches);
    // The CAD bar is fitted to its buttons first, so that the layouts label can be placed 2 pixels
    // past their width. The loop below fits it again with everything in place.
    FitToolbar(atbCAD);
    lblLayouts = new QLabel(QStringLiteral("Layouts:"), atbCAD);
    lblLayouts->move(atbCAD->width() + 2, 20);
    lblLayouts->adjustSize();
    cmbLayouts = new QComboBox(atbCAD);
    cmbLayouts->setToolTip(QStringLiteral("Select layout"));
    // The layouts combo stands 4 pixels right of its label, 140 pixels wide.
    cmbLayouts->setGeometry(lblLayouts->x() + lblLayouts->width() + 4, 16, 140, 22);
    SetHelpContext(cmbLayouts, 4860);
    atbVectorPDF = bar(QStringLiteral("Vector PDF"), 6840);
    btnPDFLayers = AddActionButton(atbVectorPDF, actLayers);
    btnVectorShowList = AddActionButton(atbVectorPDF, actShowLayers);
    for (TNXWAdvToolbar *t : {atbHidden, atbDrawing, atbZoom, atbAnnotate, atbCAD, atbVectorPDF})
        FitToolbar(t);
    // The CAD and vector PDF bars start hidden. ArrangeDrawingToolbars places them only while they
    // are shown.
    atbCAD->hide();
    atbVectorPDF->hide();
}

void TdlgAdvDwgMgr_OS::createProperties()
{
    // Captions get a transparent background, so they take the panel's look whatever its style.
    auto label = [this](const QString &Text) {
        auto *l = new QLabel(Text, pnlProperties);
        l->setAttribute(Qt::WA_TranslucentBackground);
        return l;
    };
    Label7 = label(QStringLiteral("Path:"));
    edtPath = new QLineEdit(pnlProperties);
    // Read-only: the text is the drawing's folder, shortened in updatePathEdit.
    edtPath->setReadOnly(true);
    edtPath->setToolTip(QStringLiteral("Path to the drawing."));
    // The folder is shortened in its middle to the box's width, whatever width the panel gives it.
    edtPath->installEventFilter(this);
    Label8 = label(QStringLiteral("Description:"));
    edtDescription = new QLineEdit(pnlProperties);
    edtDescription->setToolTip(
        QStringLiteral("Enter description of drawing for use in drawing list. Note: Commas are not allowed."));
    // The event filter refuses a typed comma with a warning. Commas that arrive any other way are
    // stripped in descriptionChanged.
    edtDescription->installEventFilter(this);
    lblFactor = label(QStringLiteral("Factor:"));
    cbDeleted = new QCheckBox(QStringLiteral("  Hidden"), pnlProperties);
    cbDeleted->setToolTip(QStringLiteral("Check to hide drawing"));
    // Disabled until a drawing is selected; UpdateDrawingProperties enables it.
    cbDeleted->setEnabled(false);
    pnlCAD_PDF = new QWidget(pnlProperties);
    gbCAD_Dwg = new QGroupBox(QStringLiteral("CAD"), pnlCAD_PDF);
    SetHelpContext(gbCAD_Dwg, 6570);
    cbCADColor_Dwg = new QCheckBox(QStringLiteral("Color"), gbCAD_Dwg);
    cbCADThick_Dwg = new QCheckBox(QStringLiteral("Thick Lines"), gbCAD_Dwg);
    cbCADBonW_Dwg = new QCheckBox(QStringLiteral("Black on White"), gbCAD_Dwg);
    auto *cadRow = new QHBoxLayout(gbCAD_Dwg);
    for (QCheckBox *c : {cbCADColor_Dwg, cbCADThick_Dwg, cbCADBonW_Dwg})
        cadRow->addWidget(c);
    cadRow->addStretch(1);
    auto *cadPanel = new QVBoxLayout(pnlCAD_PDF);
    cadPanel->setContentsMargins(0, 0, 0, 0);
    cadPanel->addWidget(gbCAD_Dwg);
    // Only black-on-white starts checked. UpdateDrawingProperties sets all three boxes from the
    // selected drawing.
    cbCADBonW_Dwg->setChecked(true);
    pnlCAD_PDF->hide();

    // The rounding row: its caption, the list taking what is left, and Round Up.
    auto *roundingRow = new QHBoxLayout(GroupBox3);
    roundingRow->addWidget(Label9);
    roundingRow->addWidget(cmbRounding_Dwg, 1);
    roundingRow->addWidget(cbRoundUp_Dwg);
    // The rounding list keeps at least 60 pixels when the row is narrow.
    cmbRounding_Dwg->setMinimumWidth(60);

    // The properties stand one row under the other, each as tall as its font makes it: the panel is as tall as they
    // are, and as wide as the widest row needs, so the list beside the drawing never cuts one.
    auto *grid = new QGridLayout(pnlProperties);
    grid->setContentsMargins(4, 4, 0, 4);
    grid->setVerticalSpacing(4);
    grid->addWidget(Label7, 0, 0, 1, 2);
    grid->addWidget(edtPath, 1, 0, 1, 2);
    grid->addWidget(Label8, 2, 0, 1, 2);
    grid->addWidget(edtDescription, 3, 0, 1, 2);
    // Scale and factor share their rows with the dual-scale and Hidden boxes, in two columns of
    // equal stretch.
    grid->addWidget(lblScale, 4, 0);
    grid->addWidget(cbDualScale, 4, 1, Qt::AlignLeft);
    grid->addWidget(lblFactor, 5, 0);
    grid->addWidget(cbDeleted, 5, 1, Qt::AlignLeft);
    grid->addWidget(GroupBox3, 6, 0, 1, 2);
    grid->addWidget(rgUnits_Dwg, 7, 0, 1, 2);
    grid->addWidget(pnlCAD_PDF, 8, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // The scale and factor change with every drawing: their texts take the column they are given, and never widen
    // the list's panel under the drawing being shown.
    for (QLabel *l : {lblScale, lblFactor})
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pnlProperties->setMinimumHeight(0);
    pnlProperties->setMaximumHeight(QWIDGETSIZE_MAX);
    // The fixed vertical policy makes the panel as tall as the grid asks and no taller.
    pnlProperties->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // fitUnitsChoices runs again in FormShow, at the font in effect when the form shows.
    fitUnitsChoices();
}

void TdlgAdvDwgMgr_OS::fitUnitsChoices()
{
    // The units' choices stand side by side under the group's caption: the group asks for room for each at its
    // font.
    rgUnits_Dwg->setMinimumSize(RadioGroupLeast(rgUnits_Dwg) + QSize(0, 6));
}

void TdlgAdvDwgMgr_OS::createViewers()
{
    // Both panels are made without a parent. pnlLayer_Viewer gets one when Splitter1 takes it in
    // createComponents, which runs after this method.
    pnlLayer_Viewer = new QWidget;
    pnlViewer = new QWidget;
    // The drawing keeps room beside the list however narrow the window.
    pnlViewer->setMinimumWidth(150);
    SetHelpContext(pnlViewer, 6190);
    // The layer panel must exist before splLayers can take it.
    createLayerPanel();
    splLayers = new QSplitter(Qt::Horizontal, pnlLayer_Viewer);
    splLayers->addWidget(LayerPanel);
    splLayers->addWidget(pnlViewer);
    splLayers->setStretchFactor(1, 1);
    // The layer panel cannot be dragged shut. Only UpdateLayerPanel shows or hides it.
    splLayers->setCollapsible(0, false);
    auto *h = new QHBoxLayout(pnlLayer_Viewer);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(splLayers, 1);

    // Both viewers and the not-found panel are children of pnlViewer, and all three start hidden.
    // pnlViewer has no layout, so the event filter sizes all three to fill it on each resize.
    LEADViewer = new TNXWAdvVectorViewer(pnlViewer);
    LEADViewer->SetSubWindowCaption(QStringLiteral("Tallyvane XL"));
    LEADViewer->SetViewScrollBars(false);
    LEADViewer->SetTakeoffCursor(kTakeoffCursor);
    SetHelpContext(LEADViewer, kRasterViewerHelpContext);
    DXFViewer = new TNXWAdvDXFViewer(pnlViewer);
    DXFViewer->SetTakeoffCursor(kTakeoffCursor);
    pnlNoFile = new QWidget(pnlViewer);
    pnlNoFile->setAutoFillBackground(true);
    imgNotFound = new QLabel(QStringLiteral("Drawing not found"), pnlNoFile);
    imgNotFound->setAlignment(Qt::AlignCenter);
    auto *nl = new QVBoxLayout(pnlNoFile);
    nl->addWidget(imgNotFound);
    for (QWidget *w : {static_cast<QWidget *>(LEADViewer), static_cast<QWidget *>(DXFViewer), pnlNoFile})
        w->hide();
    pnlViewer->installEventFilter(this);

    // Any status or size change in either viewer goes to viewerStatusChanged.
    for (TNXWCustomViewer *v : {static_cast<TNXWCustomViewer *>(LEADViewer), static_cast<TNXWCustomViewer *>(DXFViewer)}) {
        v->OnStatusChange = [this](void *) { viewerStatusChanged(); };
        v->OnSizeChange = [this](void *) { viewerStatusChanged(); };
    }
}

void TdlgAdvDwgMgr_OS::createLayerPanel()
{
    LayerPanel = new TNXWLayerPanel_II;
    LayerPanel->setMinimumWidth(120);
    LayerPanel->hide();
    SetHelpContext(LayerPanel, 4210);
    // Closing the panel unchecks Show Layers, so UpdateLayerPanel hides the panel and the choice
    // is saved as off.
    LayerPanel->OnCloseClick = [this](void *) {
        actShowLayers->setChecked(false);
        UpdateLayerPanel();
    };
    LayerPanel->OnHelpClick = [this](void *) {
        if (!HelpFile.isEmpty())
            ShowHelpContext(HelpFile, fLayerHelpContext);
    };
    // The visibility and freeze strings belong to the list's current drawing. Writes are skipped
    // while no drawing is current (index -1).
    LayerPanel->OnGetLayerVisibility = [this](QString &Visible, void *) { Visible = fDrawingListOS->LayersVisible(); };
    LayerPanel->OnUpdateLayerVisibility = [this](const QString &Visible, void *) {
        if (fDrawingListOS->DrawingIndex() >= 0)
            fDrawingListOS->SetLayersVisible(Visible);
    };
    LayerPanel->OnGetLayerFreeze = [this](QString &Frozen, void *) { Frozen = fDrawingListOS->LayersFrozen(); };
    LayerPanel->OnUpdateLayerFreeze = [this](const QString &Frozen, void *) {
        if (fDrawingListOS->DrawingIndex() >= 0)
            fDrawingListOS->SetLayersFrozen(Frozen);
    };
    // Only the LEAD viewer's snap matrix is marked invalid, and only while it is the viewer
    // selected.
    LayerPanel->OnInvalidateSnapMatrix = [this](void *) {
        if (fSelectedViewer == LEADViewer)
            LEADViewer->SetSnapMatrixValid(false);
    };
    // Layer clicks and Show All/None repaint the LEAD viewer only while it is selected.
    const auto repaint = [this] {
        if (fSelectedViewer == LEADViewer)
            LEADViewer->Invalidate();
    };
    LayerPanel->OnLayerClick = [repaint](int, bool, void *) { repaint(); };
    LayerPanel->OnShowAllClick = [repaint](void *) { repaint(); };
    LayerPanel->OnShowNoneClick = [repaint](void *) { repaint(); };
}

void TdlgAdvDwgMgr_OS::UpdateLayerPanel()
{
    // The viewer the drawing is shown in tells what it is: a CAD drawing may come with any stored viewer type.
    bool shown = false;
    if (fSelectedViewer && fSelectedViewer == DXFViewer)
        shown = actShowLayers->isChecked();
    else if (fSelectedViewer && fSelectedViewer == LEADViewer && fDrawingListOS->ViewerType() == tv_Vector)
        shown = actShowLayers->isChecked() && LEADViewer->IsVector() && LEADViewer->HasLayers();
    // Only a change of state acts. Showing restores the remembered width, and hiding remembers the
    // width the panel had.
    if (shown && LayerPanel->isHidden()) {
        LayerPanel->show();
        // The total is kept above the panel width, so the viewer side is never zero or negative.
        // For example, a 100-pixel splitter with a 150-pixel panel gives sizes 150 and 1.
        const int total = std::max(splLayers->width(), fLayerPanelWidth + 1);
        splLayers->setSizes({fLayerPanelWidth, total - fLayerPanelWidth});
    } else if (!shown && !LayerPanel->isHidden()) {
        fLayerPanelWidth = LayerPanel->width();
        LayerPanel->hide();
    }
}

void TdlgAdvDwgMgr_OS::ShowCADLayers()
{
    {
        // The panel is updated and the CAD viewer repainted when this block ends, even by an
        // exception.
        const tvxl::ScopeExit update([this] {
            UpdateLayerPanel();
            DXFViewer->Invalidate();
        });
        // This is the topic the layer panel's help button opens while CAD layers are listed.
        fLayerHelpContext = 3650;
        LayerPanel->SetPage(fDrawingListOS->Page());
        // A drawing shown for the first time starts as its file has it, as in the takeoff window: layers switched
        // off hidden, frozen ones frozen (the record's default string would show and thaw them all).
        const bool first = fDrawingListOS->FirstOpen();
        if (first || fDrawingListOS->LayersFrozen().isEmpty())
            fDrawingListOS->SetLayersFrozen(DXFViewer->CreateFrozenLayerString());
        QString visible = fDrawingListOS->LayersVisible();
        if (first || visible.isEmpty()) {
            visible.clear();
            // One character per layer, in the viewer's order: '1' for visible and '0' for hidden.
            // Three layers with the second one off give "101".
            for (int i = 0; i < DXFViewer->LayerCount(); ++i)
                visible += DXFViewer->getLayerVisible(i) ? QLatin1Char('1') : QLatin1Char('0');
        }
        LayerPanel->HandleCADLayers(DXFViewer, visible, false, false);
        // The string, as it stands after the panel has handled it, becomes the drawing's stored
        // visibility.
        fDrawingListOS->SetLayersVisible(visible);
    }
}

void TdlgAdvDwgMgr_OS::ShowPDFLayers(int Page)
{
    const tvxl::ScopeExit update([this] { UpdateLayerPanel(); });
    TNXWVectorImage *image = LEADViewer->VectorImage();
    if (!image)
        return;
    image->QuickPDFToBitmap(false, true);
    // A page the image does not hold as vector has no layers to list. The scope exit still updates
    // the panel.
    if (!image->IsVector())
        return;
    fLayerHelpContext = 2970;
    LayerPanel->SetPage(Page);
    QString visible = fDrawingListOS->LayersVisible();
    // As with CAD, the string the panel was given is stored back as the drawing's visibility.
    LayerPanel->HandlePDFLayers(LEADViewer, visible, false);
    fDrawingListOS->SetLayersVisible(visible);
}

void TdlgAdvDwgMgr_OS::wireManager()
{
    connect(actShowLayers, &QAction::triggered, this, [this] {
        // Layers... is offered only while the layer list is not shown, and only while Show Layers
        // itself is enabled.
        RunAction(actShowLayers, [this] {
            actLayers->setEnabled(actShowLayers->isEnabled() && !actShowLayers->isChecked());
            UpdateLayerPanel();
        });
    });
    connect(actLayers, &QAction::triggered, this, [this] {
        RunAction(actLayers, [this] {
            // The layers dialog keeps its settings in this form's settings file, under its own
            // section.
            LayerPanel->SetINIFile(INIFile());
            LayerPanel->SetINISection(QStringLiteral("Layers Dialog"));
            LayerPanel->SetUseINI(true);
            fLayerHelpContext = 4870;
            LayerPanel->SetAppColor(afsManager->AppColor());
            LayerPanel->SetTheme(Style());
            LayerPanel->ShowDialog();
        });
    });
    connect(actHideEmpty, &QAction::triggered, this, [this] {
        RunAction(actHideEmpty, [this] {
            LayerPanel->SetHideEmptyLayers(!LayerPanel->HideEmptyLayers());
            actHideEmpty->setChecked(LayerPanel->HideEmptyLayers());
        });
    });
    connect(asbHelp, &QToolButton::clicked, this, [this] { atpManagerHelpClick(); });
    connect(lbDrawings, &QListWidget::itemSelectionChanged, this, [this] { listSelectionChanged(); });
    connect(actShowHidden, &QAction::triggered, this, [this] { RunAction(actShowHidden, [this] { showHiddenToggled(); }); });
    connect(actDeleteAll, &QAction::triggered, this, [this] { RunAction(actDeleteAll, [this] { hideAll(); }); });
    connect(actDrawingInfo, &QAction::triggered, this, [this] { RunAction(actDrawingInfo, [this] { drawingInfo(); }); });
    connect(actOpenDrawing, &QAction::triggered, this, [this] { RunAction(actOpenDrawing, [this] { openDrawing(); }); });
    connect(actRotateDrawing, &QAction::triggered, this, [this] {
        // The row is taken before the owner rotates the drawing. Afterwards the list is rebuilt,
        // the same row is selected again and the drawing is reloaded.
        RunAction(actRotateDrawing, [this] {
            const int p = selectedItem();
            if (OnRotateDrawing)
                OnRotateDrawing(this);
            fDrawingListOS->PurgePhantoms();
            RefreshDrawingList();
            selectItem(p);
            fIgnoreSaveTest = true;
            LoadSelectedDrawing(true);
        });
    });
    // Zoom, pan and zoom-to-selection share one handler, which toggles the tool of the action that
    // was clicked.
    for (TAction *a : {actZoomInOut, actPan, actZoomSel})
        connect(a, &QAction::triggered, this, [this, a] { RunAction(a, [this, a] { toggleTool(a); }); });
    connect(actFitInWindow, &QAction::triggered, this, [this] { RunAction(actFitInWindow, [this] { fitInWindow(); }); });
    // The scroll bars follow the action in whichever viewer is selected. With none selected, only
    // the action's state changes.
    connect(actScrollBars, &QAction::triggered, this, [this] {
        RunAction(actScrollBars, [this] {
            if (fSelectedViewer)
                fSelectedViewer->SetViewScrollBars(actScrollBars->isChecked());
        });
    });
    connect(cbDeleted, &QCheckBox::clicked, this, [this] { hiddenClicked(); });
    // The handler sees every change to the text, including text set from a record. It skips
    // changes made while fIgnoreLBChange is set, which UpdateDrawingProperties sets while filling
    // the box.
    connect(edtDescription, &QLineEdit::textChanged, this, [this] { descriptionChanged(); });
}

// --- Settings store -------------------------------------------------------------------------------------------------

void TdlgAdvDwgMgr_OS::SetINIFile(const QString &Value)
{
    TdlgAdvDwgMgr_Base::SetINIFile(Value);
}

void TdlgAdvDwgMgr_OS::SetINISection(const QString &Value)
{
    TdlgAdvDwgMgr_Base::SetINISection(Value);
}

void TdlgAdvDwgMgr_OS::SetRegKey(const QString &Value)
{
    TdlgAdvDwgMgr_Base::SetRegKey(Value);
}

void TdlgAdvDwgMgr_OS::SetUseINI(bool Value)
{
    TdlgAdvDwgMgr_Base::SetUseINI(Value);
}

void TdlgAdvDwgMgr_OS::RestoreSettings()
{
    TdlgAdvDwgMgr_Base::RestoreSettings();
    // No narrower than the drawing's properties under the list need at this font.
    const int listWidth = std::max(PosSaver->restoreInteger(QStringLiteral("List Panel Size"), 330),
                                   pnlList->minimumSizeHint().width());
    // The viewer side takes what is left, at least one pixel.
    if (listWidth > 0)
        Splitter1->setSizes({listWidth, std::max(1, Splitter1->width() - listWidth)});
    // A saved width below the panel's minimum is raised to that minimum, so the default of 78
    // becomes 120.
    fLayerPanelWidth = std::max(LayerPanel->minimumWidth(),
                                PosSaver->restoreInteger(QStringLiteral("Layer Panel Width"), 78));
    actShowLayers->setChecked(PosSaver->restoreBool(QStringLiteral("Show Layer Panel"), true));
    // Set to the opposite and toggled through its handler, so the list is refreshed on the way.
    const bool showAll = PosSaver->restoreBool(QStringLiteral("Show All Drawings"), true);
    actShowHidden->setChecked(!showAll);
    actShowHidden->setChecked(showAll);
    showHiddenToggled();
    // Hide All is offered only while hidden drawings are shown and the list has rows.
    actDeleteAll->setEnabled(actShowHidden->isChecked() && lbDrawings->count() > 0);
    UpdateLayerPanel();
}

void TdlgAdvDwgMgr_OS::SaveSettings()
{
    TdlgAdvDwgMgr_Base::SaveSettings();
    PosSaver->saveInteger(QStringLiteral("List Panel Size"), pnlList->width());
    // While the panel is hidden, the width saved is the remembered one, not the width of the
    // hidden widget.
    PosSaver->saveInteger(QStringLiteral("Layer Panel Width"),
                          LayerPanel->isHidden() ? fLayerPanelWidth : LayerPanel->width());
    PosSaver->saveBool(QStringLiteral("Show Layer Panel"), actShowLayers->isChecked());
    PosSaver->saveBool(QStringLiteral("Show All Drawings"), actShowHidden->isChecked());
}

// --- Properties -----------------------------------------------------------------------------------------------------

bool TdlgAdvDwgMgr_OS::DefaultCADColor() const { return cbCADColor->isChecked(); }
void TdlgAdvDwgMgr_OS::SetDefaultCADColor(bool Value) { cbCADColor->setChecked(Value); }
bool TdlgAdvDwgMgr_OS::DefaultCADThickLines() const { return cbCADThick->isChecked(); }
void TdlgAdvDwgMgr_OS::SetDefaultCADThickLines(bool Value) { cbCADThick->setChecked(Value); }
bool TdlgAdvDwgMgr_OS::DefaultCADBonW() const { return cbCADBonW->isChecked(); }
void TdlgAdvDwgMgr_OS::SetDefaultCADBonW(bool Value) { cbCADBonW->setChecked(Value); }

// The selected row is mapped to its drawing index through the row's stored index, not its
// position.
QString TdlgAdvDwgMgr_OS::DrawingFileName() const
{
    return fDrawingListOS->getDrawingAndPath(itemDrawing(selectedItem()));
}

int TdlgAdvDwgMgr_OS::DrawingPage() const
{
    return fDrawingListOS->getPage(itemDrawing(selectedItem()));
}

bool TdlgAdvDwgMgr_OS::HideEmptyLayers() const
{
    return actHideEmpty->isChecked();
}

void TdlgAdvDwgMgr_OS::SetHideEmptyLayers(bool Value)
{
    LayerPanel->SetHideEmptyLayers(Value);
    actHideEmpty->setChecked(LayerPanel->HideEmptyLayers());
}

void TdlgAdvDwgMgr_OS::SetOpenDialog(TdlgShellOpenAdv *Value)
{
    fOpenDialog = Value;
    // The LEAD viewer is pointed at the open dialog's image; a null dialog detaches it.
    LEADViewer->SetLEADImage(Value ? Value->LeadImage() : nullptr);
}

QString TdlgAdvDwgMgr_OS::PathData() const
{
    return fDrawingListOS->PathData();
}

void TdlgAdvDwgMgr_OS::SetPathData(const QString &Value)
{
    fDrawingListOS->SetPathData(Value);
}

bool TdlgAdvDwgMgr_OS::ShowScrollBars() const
{
    return actScrollBars->isChecked();
}

void TdlgAdvDwgMgr_OS::SetShowScrollBars(bool Value)
{
    // The choice is kept on the action and passed at once to the selected viewer, if there is one.
    actScrollBars->setChecked(Value);
    if (fSelectedViewer)
        fSelectedViewer->SetViewScrollBars(Value);
}

QString TdlgAdvDwgMgr_OS::XRefSearchPaths(int DrawingNo) const
{
    return fDrawingListOS->getXRefSearchPaths(DrawingNo);
}

void TdlgAdvDwgMgr_OS::SetXRefSearchPaths(int DrawingNo, const QString &Value)
{
    fDrawingListOS->setXRefSearchPaths(DrawingNo, Value);
}

QString TdlgAdvDwgMgr_OS::getDrawingInfo(int DrawingNo) const
{
    // Past the end the list answers an empty record.
    if (DrawingNo < 0)
        throw eManagerIndexError(QStringLiteral("Argument out of range"));
    return fDrawingListOS->getDrawingInfo(DrawingNo);
}

void TdlgAdvDwgMgr_OS::setDrawingInfo(int DrawingNo, const QString &Value)
{
    // Records are given in order; one far past the end would leave empty drawings between.
    if (DrawingNo < 0 || DrawingNo > fDrawingListOS->Count())
        throw eManagerIndexError(QStringLiteral("Argument out of range"));
    fDrawingListOS->setDrawingInfo(DrawingNo, Value);
}

void TdlgAdvDwgMgr_OS::SetSelectionColor(TColor Value)
{
    TdlgAdvDwgMgr_Base::SetSelectionColor(Value);
    // The annotations take the same selection colour as the form.
    Annotation1.SelectionColor = Value;
}

void TdlgAdvDwgMgr_OS::Clear()
{
    ClearDrawingList();
    DXFViewer->SetFileName(QString());
}

void TdlgAdvDwgMgr_OS::ClearDrawingList()
{
    // The drawing shown is gone with the list: its markup must not be stored into whatever comes in its place.
    fLastDrawing = -1;
    Annotation1.Clear();
    fDrawingListOS->Clear();
    // Cell counts are kept per drawing, so they go with the list.
    fCellCounts.clear();
    // The rows are removed with signals blocked, so no selection change reaches
    // listSelectionChanged.
    const QSignalBlocker quiet(lbDrawings);
    lbDrawings->clear();
}

void TdlgAdvDwgMgr_OS::EnableDrawingControls(bool Enabled)
{
    TdlgAdvDwgMgr_Base::EnableDrawingControls(Enabled);
    // The per-drawing CAD boxes can be changed only while the CAD viewer is showing the drawing.
    const bool cad = fSelectedViewer == DXFViewer;
    for (QCheckBox *c : {cbCADColor_Dwg, cbCADThick_Dwg, cbCADBonW_Dwg})
        c->setEnabled(cad);
}

void TdlgAdvDwgMgr_OS::SetDrawingIndex(int Value)
{
    TdlgAdvDwgMgr_Base::SetDrawingIndex(Value);
    // The list is rebuilt first, because which drawings are listed decides the row. Then the
    // drawing's row is selected if it is listed, and whatever row ends up selected is loaded.
    RefreshDrawingList();
    const int item = itemOfDrawing(Value);
    if (item >= 0)
        selectItem(item);
    LoadSelectedDrawing(false);
}

// --- The list -------------------------------------------------------------------------------------------------------

int TdlgAdvDwgMgr_OS::itemDrawing(int Item) const
{
    // Rows out of range, including -1 for no selection, answer -1. Callers can therefore pass
    // selectedItem() unchecked.
    if (Item < 0 || Item >= lbDrawings->count())
        return -1;
    return lbDrawings->item(Item)->data(Qt::UserRole).toInt();
}

int TdlgAdvDwgMgr_OS::itemOfDrawing(int Index) const
{
    // Searches the rows in turn. The answer is -1 when the drawing is not listed, for example a
    // hidden drawing while hidden ones are not shown.
    for (int k = 0; k < lbDrawings->count(); ++k)
        if (itemDrawing(k) == Index)
            return k;
    return -1;
}

int TdlgAdvDwgMgr_OS::selectedItem() const
{
    // The current row counts only while it is also selected, which may not hold after a
    // Ctrl-click. Otherwise the first selected row is used, or -1.
    const int current = lbDrawings->currentRow();
    if (current >= 0 && lbDrawings->item(current)->isSelected())
        return current;
    for (int k = 0; k < lbDrawings->count(); ++k)
        if (lbDrawings->item(k)->isSelected())
            return k;
    return -1;
}

void TdlgAdvDwgMgr_OS::selectItem(int Item)
{
    // Signals are blocked, so selecting from code never starts a load; callers load the drawing
    // themselves.
    const QSignalBlocker quiet(lbDrawings);
    lbDrawings->clearSelection();
    // A row out of range only clears the selection.
    if (Item < 0 || Item >= lbDrawings->count())
        return;
    lbDrawings->setCurrentRow(Item, QItemSelectionModel::ClearAndSelect);
    lbDrawings->scrollToItem(lbDrawings->item(Item));
}

void TdlgAdvDwgMgr_OS::listSelectionChanged()
{
    if (fIgnoreLBChange)
        return;
    LoadSelectedDrawing(false);
}

void TdlgAdvDwgMgr_OS::RefreshDrawingList()
{
    const QSignalBlocker quiet(lbDrawings);
    int t = 0;
    {
        // Together with the signal blocker, the flag keeps the clear and refill from reaching the
        // selection and description handlers.
        const tvxl::Temporarily<bool> suppressed(fIgnoreLBChange, true);
        lbDrawings->clear();
        const bool showHidden = actShowHidden->isChecked();
        for (int i = 0; i < fDrawingListOS->Count(); ++i) {
            if (!showHidden && fDrawingListOS->getHidden(i))
                continue;
            // The row's text is the drawing and its page; its user data is the drawing's index in
            // the list.
            auto *item = new QListWidgetItem(fDrawingListOS->getDrawing_Page(i));
            item->setData(Qt::UserRole, i);
            lbDrawings->addItem(item);
        }
        // No drawing shown yet (-1) counts as the first.
        t = std::max(0, DrawingIndex());
        if (showHidden) {
            fDrawingListOS->SetDrawingIndex(t);
        } else {
            // With hidden drawings left out, a hidden current drawing falls back to row 0.
            // Otherwise its position among the shown drawings becomes the row, and that position
            // is converted back for the list's current index.
            t = fDrawingListOS->getHidden(t) ? 0 : fDrawingListOS->AbsoluteToVisible(t);
            fDrawingListOS->SetDrawingIndex(fDrawingListOS->VisibleToAbsolute(t));
        }
        const bool any = lbDrawings->count() > 0;
        actDeleteAll->setEnabled(any);
        actUndeleteAll->setEnabled(any);
        actDrawingInfo->setEnabled(actDeleteAll->isEnabled());
    }
    // A row outside the rebuilt list falls back to row 0. For an empty list, selectItem then only
    // clears the selection.
    selectItem(t >= 0 && t < lbDrawings->count() ? t : 0);
}

void TdlgAdvDwgMgr_OS::forSelectedDrawings(const std::function<void(int Index)> &Apply)
{
    // The focused drawing goes first, then every other selected drawing. Each Apply sets the
    // list's current index itself.
    const int focused = itemDrawing(selectedItem());
    if (focused < 0)
        return;
    Apply(focused);
    for (int k = 0; k < lbDrawings->count(); ++k)
        if (lbDrawings->item(k)->isSelected() && itemDrawing(k) != focused)
            Apply(itemDrawing(k));
    // Apply moved the list's index, so it goes back to the drawing last shown, or to the focused
    // one when none has been shown.
    fDrawingListOS->SetDrawingIndex(fLastDrawing >= 0 ? fLastDrawing : focused);
    // The rows repaint, so a changed Hidden flag shows in the glyphs at once.
    lbDrawings->viewport()->update();
}

void TdlgAdvDwgMgr_OS::showHiddenToggled()
{
    // The target row is worked out before the rebuild. With all drawings shown it is the drawing's
    // own index. Otherwise it is the drawing's row among the shown ones, or 0 if the drawing is
    // hidden.
    const int index = std::max(0, DrawingIndex());
    int position = index;
    if (!actShowHidden->isChecked())
        position = fDrawingListOS->getHidden(index) ? 0 : fDrawingListOS->AbsoluteToVisible(index);
    RefreshDrawingList();
    selectItem(position);
    LoadSelectedDrawing(false);
    // Hide All is offered only while hidden drawings are shown.
    actDeleteAll->setEnabled(actShowHidden->isChecked() && lbDrawings->count() > 0);
}

void TdlgAdvDwgMgr_OS::hideAll()
{
    if (ShowMessage(QStringLiteral("Hide All"),
                    QStringLiteral("This action will check (hide) all shown drawings. Do you want to hide all "
                                   "drawings?"),
                    mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
        return;
    {
        const tvxl::Temporarily<bool> quiet(fIgnoreLBChange, true);
        fIgnoreSaveTest = true;
        const int current = fDrawingListOS->DrawingIndex();
        for (int i = 0; i < fDrawingListOS->Count(); ++i) {
            // Drawings with takeoffs (a non-zero cell count) stay shown. A drawing past the end of
            // the counts has no takeoffs, so it is hidden.
            if (i < CellCountSize() && CellCount(i) != 0)
                continue;
            // SetHide acts on the list's current drawing, so the index is moved to each drawing in
            // turn and restored afterwards.
            fDrawingListOS->SetDrawingIndex(i);
            fDrawingListOS->SetHide(true);
        }
        fDrawingListOS->SetDrawingIndex(current);
        RefreshDrawingList();
    }
    // The load runs outside the block, once fIgnoreLBChange is back to its earlier value.
    LoadSelectedDrawing(false);
}

void TdlgAdvDwgMgr_OS::ShowAllDrawings()
{
    if (ShowMessage(QStringLiteral("Show All"),
                    QStringLiteral("This action will uncheck (show) all hidden drawings. Do you want to show all "
                                   "drawings?"),
                    mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
        return;
    {
        const tvxl::Temporarily<bool> quiet(fIgnoreLBChange, true);
        fIgnoreSaveTest = true;
        const int current = fDrawingListOS->DrawingIndex();
        for (int i = 0; i < fDrawingListOS->Count(); ++i) {
            // Unlike Hide All, every drawing is shown, whatever its takeoffs.
            fDrawingListOS->SetDrawingIndex(i);
            fDrawingListOS->SetHide(false);
        }
        fDrawingListOS->SetDrawingIndex(current);
        RefreshDrawingList();
    }
    LoadSelectedDrawing(false);
}

void TdlgAdvDwgMgr_OS::hiddenClicked()
{
    const int position = selectedItem();
    // Applies the box to every selected drawing. It stops on a help-mode click or while changes
    // are being ignored.
    if (!setSelectedDrawingsFlag(cbDeleted, &TNXWDrawingListOS::SetHide))
        return;
    // While hidden drawings are shown, the rows stay where they are; only their glyphs change.
    if (actShowHidden->isChecked())
        return;
    {
        const tvxl::Temporarily<bool> quiet(fIgnoreLBChange, true);
        RefreshDrawingList();
        // The same row is selected again, or the last row when hiding made the list shorter. Row 4
        // of a list now 3 rows long gives row 2.
        selectItem(std::min(position, lbDrawings->count() - 1));
    }
    LoadSelectedDrawing(false);
}

void TdlgAdvDwgMgr_OS::descriptionChanged()
{
    // Only edits to the drawing last shown are stored. Nothing is stored when no drawing has been
    // shown (-1) or when that index is past the list's end.
    if (fIgnoreLBChange || fLastDrawing < 0 || fLastDrawing >= fDrawingListOS->Count())
        return;
    const QString stripped = ManagerStripCommas(edtDescription->text());
    if (stripped != edtDescription->text()) {
        const QSignalBlocker quiet(edtDescription);
        // Setting the text would move the cursor to the end. Its old position is kept instead,
        // capped at the new length.
        const int cursor = edtDescription->cursorPosition();
        edtDescription->setText(stripped);
        edtDescription->setCursorPosition(std::min<int>(cursor, stripped.size()));
    }
    fDrawingListOS->SetDrawingIndex(fLastDrawing);
    fDrawingListOS->SetDescription(stripped);
    fDrawingListOS->setDescription(fLastDrawing, stripped);
}

// The per-drawing scale settings go to every selected drawing.
bool TdlgAdvDwgMgr_OS::setSelectedDrawingsFlag(QCheckBox *Box, void (TNXWDrawingListOS::*Set)(bool))
{
    // A click in help mode only asks for the topic: the box goes back to what it showed.
    if (CheckContextHelp(HelpContextOf(Box))) {
        const QSignalBlocker block(Box);
        Box->setChecked(!Box->isChecked());
        return false;
    }
    if (fIgnoreLBChange)
        return false;
    fIgnoreSaveTest = true;
    // The box's new state is read once and given to every selected drawing.
    const bool on = Box->isChecked();
    forSelectedDrawings([this, on, Set](int i) {
        fDrawingListOS->SetDrawingIndex(i);
        (fDrawingListOS.get()->*Set)(on);
    });
    return true;
}

void TdlgAdvDwgMgr_OS::DualScaleClicked()
{
    // The scale and factor texts depend on dual scale, so they are shown again.
    if (setSelectedDrawingsFlag(cbDualScale, &TNXWDrawingListOS::SetDualScale))
        DisplayScaleandFactor();
}

void TdlgAdvDwgMgr_OS::RoundUpClicked()
{
    setSelectedDrawingsFlag(cbRoundUp_Dwg, &TNXWDrawingListOS::SetRoundUp);
}

void TdlgAdvDwgMgr_OS::RoundingClosed()
{
    if (CheckContextHelp(HelpContextOf(cmbRounding_Dwg)) || fIgnoreLBChange)
        return;
    fIgnoreSaveTest = true;
    const int code = cmbRounding_Dwg->Rounding();
    forSelectedDrawings([this, code](int i) {
        fDrawingListOS->SetDrawingIndex(i);
        fDrawingListOS->SetRounding(code);
    });
}

void TdlgAdvDwgMgr_OS::UnitsDwgClicked()
{
    if (CheckContextHelp(HelpContextOf(rgUnits_Dwg))) {
        // A help click puts the group back to the choice remembered in fUnits_DwgIndex.
        rgUnits_Dwg->SetItemIndex(fUnits_DwgIndex);
        return;
    }
    if (fIgnoreLBChange)
        return;
    fIgnoreSaveTest = true;
    fUnits_DwgIndex = rgUnits_Dwg->ItemIndex();
    // The radio position is turned into the units code the drawing list keeps.
    const int units = ManagerUnitsCodeOfItem(fUnits_DwgIndex);
    forSelectedDrawings([this, units](int i) {
        fDrawingListOS->SetDrawingIndex(i);
        fDrawingListOS->SetUnits(units);
    });
    // The rounding choices depend on the units, so the list is loaded again for the new ones.
    cmbRounding_Dwg->LoadList(units);
}

void TdlgAdvDwgMgr_OS::ScaleDrawing()
{
    fIgnoreSaveTest = true;
    // p is the row being scaled. Every other selected row then copies the result the base class
    // gave it.
    const int p = selectedItem();
    TdlgAdvDwgMgr_Base::ScaleDrawing();
    const int scaled = itemDrawing(p);
    if (scaled < 0)
        return;
    // The scale the control form gave the drawing goes to every other selected drawing.
    fDrawingListOS->SetDrawingIndex(scaled);
    const bool dual = fDrawingListOS->DualScale();
    const QString scale = fDrawingListOS->Scale();
    const double factor = fDrawingListOS->Factor();
    const int units = fDrawingListOS->Units();
    // Without dual scale the Y values are the X values, so no copy keeps an old Y.
    const QString scaleY = dual ? fDrawingListOS->ScaleY() : scale;
    const double factorY = dual ? fDrawingListOS->FactorY() : factor;
    for (int k = 0; k < lbDrawings->count(); ++k) {
        if (k == p || !lbDrawings->item(k)->isSelected())
            continue;
        fDrawingListOS->SetDrawingIndex(itemDrawing(k));
        fDrawingListOS->SetUnits(units);
        fDrawingListOS->SetDualScale(dual);
        fDrawingListOS->SetScale(scale);
        fDrawingListOS->SetFactor(factor);
        fDrawingListOS->SetScaleY(scaleY);
        fDrawingListOS->SetFactorY(factorY);
    }
    // The scaled drawing is made current again, and the list is rebuilt and reloaded on the same
    // row.
    fDrawingListOS->SetDrawingIndex(scaled);
    RefreshDrawingList();
    selectItem(p);
    LoadSelectedDrawing(false);
}

void TdlgAdvDwgMgr_OS::DisplayScaleandFactor()
{
    // With no current drawing only the bare captions are shown.
    if (fDrawingListOS->DrawingIndex() < 0) {
        lblScale->setText(QStringLiteral("Scale:"));
        lblFactor->setText(QStringLiteral("Factor:"));
        return;
    }
    const TqzFileType kind = GetFileType(fDrawingListOS->FileName());
    // Both CAD file types count as CAD for the scale texts.
    const TManagerScaleText text = ManagerScaleText(
        fDrawingListOS->Scale(), fDrawingListOS->ScaleY(), fDrawingListOS->Factor(), fDrawingListOS->FactorY(),
        kind == qzft_CAD || kind == qzft_CAD2, fDrawingListOS->Units(), fDrawingListOS->DualScale());
    lblScale->setText(text.Scale);
    lblScale->adjustSize();
    lblFactor->setText(text.Factor);
    lblFactor->adjustSize();
}

void TdlgAdvDwgMgr_OS::updatePathEdit()
{
    const QString folder = folderOf(fDrawingListOS->FileName());
    edtPath->setToolTip(folder);
    // The folder is shortened in its middle to the box's width less 4 pixels; the tooltip keeps
    // the whole folder. The event filter calls this again on every resize of the box.
    edtPath->setText(edtPath->fontMetrics().elidedText(folder, Qt::ElideMiddle, std::max(0, edtPath->width() - 4)));
    lbDrawings->setToolTip(fDrawingListOS->getDrawing_Page(fDrawingListOS->DrawingIndex()));
}

void TdlgAdvDwgMgr_OS::UpdateDrawingProperties(bool Enabled)
{
    const int selected = static_cast<int>(lbDrawings->selectedItems().size());
    // Info and the zoom tools need exactly one selected row.
    actDrawingInfo->setEnabled(Enabled && selected == 1);
    for (TAction *a : {actFitInWindow, actPan, actZoomInOut, actZoomSel, actScrollBars})
        a->setEnabled(actDrawingInfo->isEnabled());
    // The controls are filled with fIgnoreLBChange set, so their handlers do not take the new
    // values as edits.
    const tvxl::Temporarily<bool> quiet(fIgnoreLBChange, true);
    const bool current = fDrawingListOS->DrawingIndex() >= 0;
    updatePathEdit();
    edtDescription->setText(current ? fDrawingListOS->Description() : QString());
    cbDeleted->setChecked(current && fDrawingListOS->Hide());
    actRotateDrawing->setEnabled(Enabled);
    actScaleDrawing->setEnabled(Enabled);
    cbDeleted->setEnabled(Enabled);
    // The radio position is remembered so that a help-mode click can restore it.
    fUnits_DwgIndex = ManagerUnitsItemOfCode(fDrawingListOS->Units());
    rgUnits_Dwg->SetItemIndex(fUnits_DwgIndex);
    // The rounding list is loaded for the units before its choice is set.
    cmbRounding_Dwg->LoadList(fDrawingListOS->Units());
    cmbRounding_Dwg->SetRounding(fDrawingListOS->Rounding());
    cbRoundUp_Dwg->setChecked(fDrawingListOS->RoundUp());
    cbCADColor_Dwg->setChecked(fDrawingListOS->ShowColors());
    cbCADThick_Dwg->setChecked(fDrawingListOS->ShowThickLines());
    cbCADBonW_Dwg->setChecked(fDrawingListOS->WhiteBackground());
    cbDualScale->setChecked(fDrawingListOS->DualScale());
    DisplayScaleandFactor();
}

void TdlgAdvDwgMgr_OS::drawingInfo()
{
    const QString info = fSelectedViewer && fSelectedViewer->DrawingLoaded() ? fSelectedViewer->DrawingInfo()
                                                                            : QStringLiteral("No drawing loaded.");
    NXWAdvMessageDlg->Wide = true;
    // Wide is reset on leaving, even if the dialog throws.
    const tvxl::ScopeExit narrow([this] { NXWAdvMessageDlg->Wide = false; });
    ShowMessage(QStringLiteral("Drawing Information"), info, mtInformation, {mbOK}, 0);
}

void TdlgAdvDwgMgr_OS::FocusDrawingList()
{
    if (lbDrawings->count() == 0)
        return;
    const int item = selectedItem();
    // With no selection the first row is selected before the list takes focus.
    selectItem(item >= 0 ? item : 0);
    lbDrawings->setFocus();
}

// --- Show, close, pages, look ---------------------------------------------------------------------------------------

void TdlgAdvDwgMgr_OS::FormShow()
{
    // Each time the form shows, the viewers take this form's help file, font and settings file,
    // and the registry is not used.
    for (TNXWCustomViewer *v : {static_cast<TNXWCustomViewer *>(LEADViewer), static_cast<TNXWCustomViewer *>(DXFViewer)}) {
        v->SetUseRegistry(false);
        v->SetHelpFile(HelpFile);
        v->SetFont(font());
        v->SetININame(INIFile());
    }
    fitUnitsChoices();
    TdlgAdvDwgMgr_Base::FormShow();
    // If no viewer has been chosen yet, the LEAD viewer is selected and the drawing marked not
    // loaded. PageChanged then loads it on a visit to the drawings page.
    if (!fSelectedViewer) {
        SelectViewer(LEADViewer);
        fDrawingLoaded = false;
    }
    if (FRestoreOnShow && fSelectedViewer) {
        fSelectedViewer->RestoreToFullSize();
        FRestoreOnShow = false;
    }
    // Focus moves through a posted event, which is handled after the show has finished.
    QCoreApplication::postEvent(this, new QEvent(kFocusListEvent));
}

void TdlgAdvDwgMgr_OS::FormClose(TCloseAction &Action)
{
    // Only an OK close, with a drawing shown that is still in the list, stores its markup and
    // description and runs CheckSaveChanges for it.
    if (ModalResult() == mrOk && fLastDrawing >= 0 && fLastDrawing < fDrawingListOS->Count()) {
        storeShownAnnotations();
        descriptionChanged();
        CheckSaveChanges(fLastDrawing);
    }
    TdlgAdvDwgMgr_Base::FormClose(Action);
}

bool TdlgAdvDwgMgr_OS::event(QEvent *e)
{
    if (e->type() == kFocusListEvent) {
        fIgnoreSaveTest = true;
        if (aoPagerManager->currentIndex() == kDrawingsPage && lbDrawings->count() > 0)
            FocusDrawingList();
        // The posted focus event is taken here on any page; it focuses the list only on the
        // drawings page with rows in it.
        return true;
    }
    return TdlgAdvDwgMgr_Base::event(e);
}

void TdlgAdvDwgMgr_OS::PageChanged()
{
    TdlgAdvDwgMgr_Base::PageChanged();
    // Nothing happens during construction or on other pages.
    if (fLoading || aoPagerManager->currentIndex() != kDrawingsPage)
        return;
    if (lbDrawings->count() > 0)
        FocusDrawingList();
    else if (btnOpenDrawing)
        btnOpenDrawing->setFocus();
    // The selected drawing is loaded when the page is visited and nothing is loaded yet.
    if (!fDrawingLoaded)
        LoadSelectedDrawing(false);
}

void TdlgAdvDwgMgr_OS::ArrangeDrawingToolbars()
{
    int left = 1;
    // The four bars that are always there come first, then the CAD and PDF bars while they are
    // shown, then the setup and finish bars only when they sit on this panel.
    QList<TNXWAdvToolbar *> bars = {atbHidden, atbDrawing, atbZoom, atbAnnotate};
    for (TNXWAdvToolbar *t : {atbCAD, atbVectorPDF})
        if (!t->isHidden())
            bars.append(t);
    for (TNXWAdvToolbar *t : {atbSetup, atbFinish})
        if (t->parentWidget() == pnlToolbarDrawings)
            bars.append(t);
    // Fitted again on one row each time: the captions take the font and scaling the window has now, and a bar that
    // continued on a second row in a narrower window goes back to one where it fits.
    for (TNXWAdvToolbar *t : bars)
        FitToolbar(t);
    // The bars wrap into rows where the page is narrower than all of them (they are wider than the window at its
    // design size): cut off at the right, the last ones (Exit, Close and Help) could not be reached.
    const int room = pnlToolbarDrawings->width();
    int top = 1, rowHeight = 0, widest = 0;
    for (TNXWAdvToolbar *t : bars) {
        // A bar wider than the page on its own (a large scaling) continues its buttons on a second row of its own
        // rather than running past the page's edge.
        if (t->width() > room - 2 && t->hasHeightForWidth())
            t->resize(std::max(room - 2, t->minimumSizeHint().width()),
                      std::max(t->height(), t->heightForWidth(std::max(room - 2, t->minimumSizeHint().width()))));
        // A bar that would pass the right edge starts a new row, unless it is already the first
        // bar of its row.
        if (left > 1 && left + t->width() > room) {
            left = 1;
            top += rowHeight + 1;
            rowHeight = 0;
        }
        t->move(left, top);
        left += t->width() + 1;
        rowHeight = std::max(rowHeight, t->height());
        // widest is the largest width any single bar needs, plus 2. It becomes the panel's minimum
        // width.
        widest = std::max(widest, (t->hasHeightForWidth() ? t->minimumSizeHint().width() : t->width()) + 2);
    }
    pnlToolbarDrawings->setMinimumWidth(widest);
    // Each bar that starts a row below the first (x 1, y past 1) adds a row.
    const int rows = 1 + static_cast<int>(std::count_if(bars.cbegin(), bars.cend(), [](const TNXWAdvToolbar *t) {
                         return t->x() == 1 && t->y() > 1;
                     }));
    // On a short window (a small screen at a large scaling) rows of bars would leave the drawing a strip: beyond two
    // rows the bars go compact instead, offering the buttons they have no room for behind their compact button.
    const int shown = sbForm ? sbForm->viewport()->height() : 0;
    // For example, rows reaching 90 pixels in a 250-pixel view give 270 > 250, so the two compact
    // rows are tried. If they do not fit, the rows found above stay.
    if (rows > 2 && shown > 0 && (top + rowHeight + 1) * 3 > shown && ArrangeDrawingToolbarsInTwoRows(bars, room))
        return;
    pnlToolbarDrawings->setFixedHeight(top + rowHeight + 1);
}

bool TdlgAdvDwgMgr_OS::ArrangeDrawingToolbarsInTwoRows(const QList<TNXWAdvToolbar *> &Bars, int Room)
{
    for (TNXWAdvToolbar *t : Bars)
        FitToolbar(t);
    // The first row takes the bars that fit whole, the second all the others.
    qsizetype first = 0;
    int used = 1;
    // The first bar always joins row one. With room 500 and bars of 200, 180 and 150, used goes 1
    // → 202 → 383, and 383 + 150 > 500, so row one holds two bars.
    while (first < Bars.size() && (first == 0 || used + Bars[first]->width() <= Room)) {
        used += Bars[first]->width() + 1;
        ++first;
    }
    QHash<TNXWAdvToolbar *, int> widths;
    int need = 1;
    // need is the second row's width, with a 1-pixel gap after each bar, starting from 1.
    for (qsizetype i = 0; i < Bars.size(); ++i) {
        widths[Bars[i]] = Bars[i]->width();
        if (i >= first)
            need += Bars[i]->width() + 1;
    }
    // A first bar wider than the room is narrowed to the room, but not below its compact or
    // minimum width. If it still does not fit, false leaves the caller with plain rows.
    if (widths[Bars[0]] > Room - 2)
        widths[Bars[0]] = std::max({Room - 2, Bars[0]->CompactWidth(), Bars[0]->minimumWidth()});
    if (widths[Bars[0]] > Room - 2)
        return false;
    // The second row's bars give up room down to their compact widths: the annotation and layer bars first, the
    // bars the estimator needs at every visit (zoom, the drawing's own, Exit, Close and Help) last.
    const QList<TNXWAdvToolbar *> order = {atbAnnotate, atbVectorPDF, atbCAD, atbHidden,
                                           atbZoom,     atbDrawing,   atbSetup, atbFinish};
    QList<TNXWAdvToolbar *> narrowed;
    // excess is how much the second row must shrink to fit the room.
    int excess = need - Room;
    for (TNXWAdvToolbar *t : order) {
        if (excess <= 0)
            break;
        if (Bars.indexOf(t) < first)
            continue;
        // A bar holding a field of its own (the CAD bar's layouts) keeps its least width.
        const int least = std::max(t->CompactWidth(), t->minimumWidth());
        // Each bar gives up at most its width above its least width. With excess 50, width 200 and
        // least 120, the bar becomes 150. With excess 100, it stops at 120 and the next bar must
        // cut 20.
        const int cut = std::min(excess, widths[t] - std::min(widths[t], least));
        if (cut > 0)
            narrowed.append(t);
        widths[t] -= cut;
        excess -= cut;
    }
    if (excess > 0)
        return false;
    // A narrowed bar shows the buttons that fit before its compact button: the room past the last of them would stay
    // empty, so it goes back to the bars narrowed first, each taking whole buttons.
    int spare = 0;
    for (TNXWAdvToolbar *t : std::as_const(narrowed)) {
        // A bar with a field of its own places it by its least width, not by its buttons: it keeps its width.
        const int snapped = t->minimumWidth() > 0 ? widths[t] : t->FittedWidth(widths[t]);
        spare += widths[t] - snapped;
        widths[t] = snapped;
    }
    for (TNXWAdvToolbar *t : std::as_const(narrowed)) {
        if (t->minimumWidth() > 0)
            continue;
        // The narrowed bars, in the order they were narrowed, then take as much of the pool as
        // their fitting allows.
        const int wider = t->FittedWidth(widths[t] + spare);
        spare -= wider - widths[t];
        widths[t] = wider;
    }
    int left = 1, top = 1, rowHeight = 0;
    for (qsizetype i = 0; i < Bars.size(); ++i) {
        TNXWAdvToolbar *t = Bars[i];
        // The bars from index first onwards start the second row.
        if (i == first) {
            left = 1;
            top += rowHeight + 1;
            rowHeight = 0;
        }
        t->setGeometry(left, top, widths[t], t->height());
        left += widths[t] + 1;
        rowHeight = std::max(rowHeight, t->height());
    }
    pnlToolbarDrawings->setFixedHeight(top + rowHeight + 1);
    return true;
}

void TdlgAdvDwgMgr_OS::ApplyStyle(TTMSStyle S)
{
    TdlgAdvDwgMgr_Base::ApplyStyle(S);
    // In the gray and black Office styles, the list's text takes the application's window-text
    // colour.
    if (S == tsOffice2016Gray || S == tsOffice2016Black || S == tsOffice2019Gray || S == tsOffice2019Black) {
        QPalette p = lbDrawings->palette();
        p.setColor(QPalette::Text, QApplication::palette().color(QPalette::WindowText));
        lbDrawings->setPalette(p);
    }
    // The bars made here take the drawing bar's colour, so all of them match.
    for (TNXWAdvToolbar *t : {atbZoom, atbAnnotate, atbCAD, atbVectorPDF})
        t->SetBarColor(atbDrawing->BarColor());
}

void TdlgAdvDwgMgr_OS::SetToTakeoffWindow()
{
    if (!OnGetShortcut)
        return;
    // Each action is paired with the name its counterpart in the takeoff window goes by. The owner
    // answers that action's shortcut in key.
    const std::pair<TAction *, const char *> table[] = {
        {actFitInWindow, "actZoomMax"},  {actZoomSel, "actZoomSel"}, {actAddComment, "actAnnotate"},
        {actSelectObject, "actSelectObject"}, {actAddHighlightPolygon, "actHighlight"}, {actOK, "actClose"},
        {actCancel, "actCancel"}};
    for (const auto &[action, name] : table) {
        int key = 0;
        OnGetShortcut(QString::fromLatin1(name), key, this);
        // A key of 0 means there is no shortcut there, and the action keeps its own.
        if (key == 0)
            continue;
        // Any action already holding the key loses it first, the target included, so that one key
        // never serves two actions here.
        for (int i = 0; i < ActionList->ActionCount(); ++i)
            if (ActionList->Actions(i)->ShortCut() == key)
                ActionList->Actions(i)->SetShortCut(0);
        action->SetShortCut(static_cast<TShortCut>(key));
    }
}

bool TdlgAdvDwgMgr_OS::eventFilter(QObject *watched, QEvent *event)
{
    // Only the typed key's text is checked. Commas arriving some other way pass through and are
    // stripped in descriptionChanged.
    if (watched == edtDescription && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->text() == QStringLiteral(",")) {
        ShowMessage(QStringLiteral("Description"), QStringLiteral("Commas are not allowed in the description."),
                    mtWarning, {mbOK}, 0);
        // Returning true swallows the key, so the comma never reaches the box.
        return true;
    }
    if (event->type() == QEvent::Resize) {
        // pnlViewer has no layout, so both viewers and the not-found panel are sized here to cover
        // it.
        if (watched == pnlViewer) {
            for (QWidget *w : {static_cast<QWidget *>(LEADViewer), static_cast<QWidget *>(DXFViewer), pnlNoFile})
                w->setGeometry(pnlViewer->rect());
        } else if (watched == edtPath) {
            updatePathEdit();
        }
    }
    return TdlgAdvDwgMgr_Base::eventFilter(watched, event);
}
