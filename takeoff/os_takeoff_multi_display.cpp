// The CAD and Vector PDF display controls of the concrete takeoff window: colour, line weights, background and
// hatches of the CAD drawing (each stored with the drawing, so it looks the same when opened again), its layouts and
// external references, and the layer panel beside the viewers.
#include "takeoff/os_takeoff_multi.h"

#include "core/drawing_list.h"
#include "platform/cad/drawing.h"
#include "platform/common/scope_guard.h"
#include "platform/help/help.h"
#include "platform/uipack/toolbar.h"
#include "platform/vcl/cursors.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/layer_panel.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {

// Help topic given to the layer dialog when the Layers action opens it; the panel's help button
// instead reads the panel's HelpContext property, which LoadCADLayers and LoadPDFLayers set.
constexpr int kLayersDialogHelpContext = 4870;

// The layouts label and list sit after the CAD toolbar's buttons, which the bar lays out itself.
class TTrailingControls : public QObject
{
public:
    // Parented to the bar, so the filter is deleted with it; the controls widget is only moved
    // here and never deleted by this object.
    TTrailingControls(TAdvToolBar *Bar, QWidget *Controls) : QObject(Bar), fBar(Bar), fControls(Controls)
    {
        Bar->installEventFilter(this);
    }

protected:
    // Any of these three events can move buttons. A burst of them queues several placements, each
    // of which reads the geometry current when it runs, so the last one wins.
    bool eventFilter(QObject *, QEvent *e) override
    {
        // The bar lays its buttons out after its filters have seen the event: the controls follow once it has.
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show || e->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(this, [this] { place(); }, Qt::QueuedConnection);
        // The event is never consumed, so the bar still resizes, shows and lays out its buttons as
        // usual.
        return false;
    }

private:
    void place()
    {
        // After the last button in sight: a compact bar keeps the buttons it has no room for beyond its end.
        const QRect area = fBar->ButtonAreaRect();
        // Starts at the area's left edge, so with no button in sight the controls sit at the start
        // of the area.
        int x = area.left();
        // Takes the rightmost right edge among visible buttons whose left edge lies inside the
        // area; e.g. buttons spanning 0–23 and 24–47 give x = 48, and the controls go at 50.
        for (int i = 0; i < fBar->ButtonCount(); ++i)
            if (QToolButton *b = fBar->Button(i); !b->isHidden() && b->geometry().left() <= area.right())
                x = std::max(x, b->geometry().right() + 1);
        if (QToolButton *more = fBar->CompactButton(); more && !more->isHidden())
            x = std::max(x, more->geometry().right() + 1);
        // Sizing to the label and list first gives the height used for the vertical centring
        // below.
        fControls->adjustSize();
        // Centred in the button area, and clamped to its top when taller than it; e.g. area top 2,
        // height 30, controls 22 high gives y = 2 + 4 = 6.
        fControls->move(x + 2, area.top() + std::max(0, (area.height() - fControls->height()) / 2));
    }

    TAdvToolBar *fBar;
    QWidget *fControls;
};

bool isDwgFile(const QString &FileName)
{
    // Only the last suffix is compared, case-insensitively: "plan.DWG" matches, while
    // "plan.dwg.bak" and a name without a dot do not.
    return QFileInfo(FileName).suffix().compare(QStringLiteral("dwg"), Qt::CaseInsensitive) == 0;
}

} // namespace

void TfrmAdvOSTakeoffMulti::createDisplayControls()
{
    // Each action is also added to the window, so its shortcut works without the menu or bar. The
    // background handlers read the tag's parity, where odd means the first choice.
    auto add = [this](const QString &caption, const QString &hint, int tag) {
        TAction *a = alMain->Add(caption, QStringLiteral("CAD/PDF"));
        a->setToolTip(hint);
        a->setCheckable(true);
        a->Tag = tag;
        addAction(a);
        return a;
    };
    // Tag 1001 is odd and gives a white background, 1000 gives black; the hatches action's tag 0
    // is not read by the handlers here.
    actCADBonW = add(QStringLiteral("Black on White"), QStringLiteral("Change background to white"), 1001);
    actCADWonB = add(QStringLiteral("White on Black"), QStringLiteral("Change background to black"), 1000);
    actCADShowHatches = add(QStringLiteral("Show Hatches"), QStringLiteral("Enable/Disable Hatches"), 0);
    actCADBonW->setChecked(true);
    actCADShowHatches->setChecked(true);
    // Both background actions share one handler, which takes its state from the sender's tag
    // rather than from which action was wired.
    OnExecute(actCADBonW, [this] { actCADBonWExecute(actCADBonW); });
    OnExecute(actCADWonB, [this] { actCADBonWExecute(actCADWonB); });
    // OnExecute answers a help question itself, before the handler.
    OnExecute(actCADShowHatches, [this] { actCADShowHatchesExecute(); });

    // The buttons get an empty caption and take their text, icon and check state from their
    // action.
    for (TAction *a : {actCADBonW, actCADWonB, actCADShowHatches})
        atbCAD->AddButton(QString())->setDefaultAction(a);
    // The label and list share one child widget of the bar, placed by TTrailingControls rather
    // than by the bar's own layout.
    auto *layouts = new QWidget(atbCAD);
    auto *row = new QHBoxLayout(layouts);
    row->setContentsMargins(0, 0, 0, 0);
    lblLayouts = new QLabel(QStringLiteral("Layouts:"), layouts);
    cmbLayouts = new QComboBox(layouts);
    cmbLayouts->setToolTip(QStringLiteral("Select layout"));
    cmbLayouts->setProperty("HelpContext", 4860);
    row->addWidget(lblLayouts);
    row->addWidget(cmbLayouts);
    new TTrailingControls(atbCAD, layouts);
    // activated is emitted only for a user's choice, not for setCurrentIndex, so code that changes
    // the index calls cmbLayoutsSelect itself.
    connect(cmbLayouts, &QComboBox::activated, this, [this] { cmbLayoutsSelect(); });

    // first is null on an empty menu, and the inserts below then append instead.
    QAction *first = mnuCAD->actions().value(0);
    mnuCADLayouts = new QMenu(QStringLiteral("Select layout"), mnuCAD);
    mnuCAD->insertMenu(first, mnuCADLayouts);
    mnuCAD->insertSeparator(first);
    mnuCAD->addSeparator();
    mnuCAD->addActions({actCADBonW, actCADWonB, actCADShowHatches});
    mnuCADExternalReferences = mnuCAD->addAction(QStringLiteral("External References..."));
    // Visibility and enabling are worked out each time the menu opens rather than kept current.
    connect(mnuCAD, &QMenu::aboutToShow, this, [this] { mnuCADClick(); });
    connect(mnuCADLayouts, &QMenu::aboutToShow, this, [this] { mnuCADLayoutsClick(); });
    // Each layout item carries its list position as data, so a menu choice takes the same path as
    // a choice in the list.
    connect(mnuCADLayouts, &QMenu::triggered, this, [this](QAction *item) { mnuCadLayoutClick(item); });
    connect(mnuCADExternalReferences, &QAction::triggered, this, [this] { mnuCADExternalReferencesClick(); });
    bindLayerPanel();
}

void TfrmAdvOSTakeoffMulti::bindLayerPanel()
{
    // Each callback ignores its trailing pointer argument; frozen layers go through the drawings
    // list, visibility through NXWDrawListOS1.
    TNXWLayerPanel_II *p = LayerPanel;
    p->OnCloseClick = [this](void *) { LayerPanelCloseClick(); };
    p->OnHelpClick = [this](void *) { LayerPanelHelpClick(); };
    p->OnGetLayerFreeze = [this](QString &s, void *) { LayerPanelGetLayerFreeze(s); };
    p->OnGetLayerVisibility = [this](QString &s, void *) { LayerPanelGetLayerVisibility(s); };
    p->OnUpdateLayerFreeze = [this](const QString &s, void *) { LayerPanelUpdateLayerFreeze(s); };
    p->OnUpdateLayerVisibility = [this](const QString &s, void *) { LayerPanelUpdateLayerVisibility(s); };
    p->OnInvalidateSnapMatrix = [this](void *) { LayerPanelInvalidateSnapMatrix(); };
    p->OnLayerClick = [this](int, bool, void *) { LayerPanelLayerClick(); };
    p->OnShowAllClick = [this](void *) { LayerPanelShowAllClick(); };
    p->OnShowNoneClick = [this](void *) { LayerPanelShowNoneClick(); };
}

// --- colour, line weights, background ------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::actCADColorExecute(TAction *Sender)
{
    RubberBandOff();
    // An odd tag means colour. The two actions are kept as opposite checks, and the choice goes to
    // the drawing's record as well as to the viewer.
    const bool color = Sender->Tag % 2 == 1;
    actCADColor->setChecked(color);
    actCADMono->setChecked(!color);
    DXFViewer->SetDisplayColor(color);
    NXWDrawListOS1.SetShowColors(color);
}

void TfrmAdvOSTakeoffMulti::actCADThickLinesExecute(TAction *Sender)
{
    RubberBandOff();
    // The same parity rule applies: an odd tag means thick lines.
    const bool thick = Sender->Tag % 2 == 1;
    ACTCADThickLines->setChecked(thick);
    actCADThinLines->setChecked(!thick);
    DXFViewer->SetDisplayWeighted(thick);
    NXWDrawListOS1.SetShowThickLines(thick);
}

void TfrmAdvOSTakeoffMulti::actCADBonWExecute(TAction *Sender)
{
    RubberBandOff();
    const bool white = Sender->Tag % 2 == 1;
    actCADBonW->setChecked(white);
    actCADWonB->setChecked(!white);
    DXFViewer->BeginUpdate();
    // EndUpdate runs even if a setter throws, so it stays paired with the BeginUpdate above.
    const tvxl::ScopeExit resume([this] { DXFViewer->EndUpdate(); });
    DXFViewer->SetDisplayWhiteBackground(white);
    NXWDrawListOS1.SetWhiteBackground(white);
}

// --- hatches ---------------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::actCADShowHatchesExecute()
{
    // The action has already taken the negated check.
    SetHatchesState(true, actCADShowHatches->isChecked());
}

void TfrmAdvOSTakeoffMulti::SetHatchesState(bool Enabled, bool Checked)
{
    // Enabled decides whether the toggle can be used (the callers here pass it only for DWG
    // files); Checked is the user's choice.
    actCADShowHatches->setEnabled(Enabled);
    actCADShowHatches->setChecked(Checked);
    // When disabled, the viewer shows hatches whatever Checked says, and the record copies the
    // viewer rather than Checked; e.g. a DXF with Checked false stores true in both.
    DXFViewer->SetEnableHatches(Enabled ? Checked : true);
    NXWDrawListOS1.SetEnableHatches(DXFViewer->EnableHatches());
    // The caption names the next click's effect: checked, with hatches shown, reads "Hide
    // Hatches".
    const QString caption = Checked ? QStringLiteral("Hide Hatches") : QStringLiteral("Show Hatches");
    actCADShowHatches->setText(caption);
    actCADShowHatches->setToolTip(caption);
    actCADShowHatches->setProperty("ImageIndex", Checked ? 51 : 52);
}

void TfrmAdvOSTakeoffMulti::SetupHatches()
{
    // The check comes from the drawing's record, and the toggle is enabled only for a DWG file
    // name.
    SetHatchesState(isDwgFile(NXWDrawListOS1.FileName()), NXWDrawListOS1.EnableHatches());
}

// --- the CAD menu, layouts, external references ------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::mnuCADClick()
{
    // The layouts submenu is hidden for qzft_CAD2 drawings.
    mnuCADLayouts->menuAction()->setVisible(fFileType != qzft_CAD2);
    const bool dwg = isDwgFile(NXWDrawListOS1.FileName());
    mnuCADExternalReferences->setEnabled(dwg);
    // A disabled hatches action leaves the hatches shown.
    SetHatchesState(dwg, actCADShowHatches->isChecked());
}

void TfrmAdvOSTakeoffMulti::ClearCADLayouts()
{
    // Blocking signals keeps the list from reporting index changes while it is emptied; the list,
    // menu and fCADLayouts are cleared together so their positions stay aligned.
    const QSignalBlocker quiet(cmbLayouts);
    cmbLayouts->clear();
    mnuCADLayouts->clear();
    fCADLayouts.clear();
}

void TfrmAdvOSTakeoffMulti::AddCADLayout(const QString &Name, const cad::TLayout *Layout)
{
    // The new entry's index in both the list and fCADLayouts; the two stay parallel only while
    // entries are added and cleared through these two methods.
    const int position = cmbLayouts->count();
    {
        const QSignalBlocker quiet(cmbLayouts);
        cmbLayouts->addItem(Name);
    }
    // A null layout may be stored; cmbLayoutsSelect ignores such entries.
    fCADLayouts.push_back(Layout);
    QAction *item = mnuCADLayouts->addAction(Name);
    item->setCheckable(true);
    item->setData(position);
}

void TfrmAdvOSTakeoffMulti::cmbLayoutsSelect()
{
    const int position = cmbLayouts->currentIndex();
    // Rejects -1 (an empty list), an index past the vector's end and a null entry.
    if (position < 0 || position >= int(fCADLayouts.size()) || !fCADLayouts[size_t(position)])
        return;
    const cad::TLayout *layout = fCADLayouts[size_t(position)];
    // The entry may still name a layout of a drawing the viewer no longer shows.
    bool shown = false;
    // Compares pointers against the viewer's current layouts, so ChangeLayout only ever gets a
    // layout the viewer still holds.
    for (int i = 0; i < DXFViewer->LayoutCount() && !shown; ++i)
        shown = DXFViewer->getLayouts(i) == layout;
    if (!shown)
        return;
    DXFViewer->ChangeLayout(layout);
    // The record keeps the list position, not the layout pointer.
    NXWDrawListOS1.SetLayoutIndex(position);
}

void TfrmAdvOSTakeoffMulti::mnuCadLayoutClick(QAction *Item)
{
    const int position = Item->data().toInt();
    // A position outside the current list is ignored.
    if (position < 0 || position >= cmbLayouts->count())
        return;
    // setCurrentIndex emits no activated signal, hence the explicit call.
    cmbLayouts->setCurrentIndex(position);
    cmbLayoutsSelect();
}

void TfrmAdvOSTakeoffMulti::mnuCADLayoutsClick()
{
    // Checks only the item whose stored position equals the current index; with -1, none is
    // checked.
    for (QAction *item : mnuCADLayouts->actions())
        item->setChecked(item->data().toInt() == cmbLayouts->currentIndex());
}

void TfrmAdvOSTakeoffMulti::mnuCADExternalReferencesClick()
{
    // Without a handler set, the menu item does nothing.
    if (OnExternalReferencesDialog)
        OnExternalReferencesDialog(DrawingDialogSettings(), DXFViewer->ExternalReferences(), 7130);
}

// --- the layer panel ---------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::actLayersExecute()
{
    // The panel's settings are refreshed from the window on every open, so later theme, font or
    // colour changes are picked up.
    LayerPanel->SetINIFile(INIFile());
    LayerPanel->SetINISection(QStringLiteral("Layers Dialog"));
    LayerPanel->SetUseINI(true);
    LayerPanel->SetAppColor(DXFViewer->AppColor());
    LayerPanel->SetTheme(GetTheme());
    LayerPanel->SetFont(font());
    LayerPanel->DialogHelpContext = kLayersDialogHelpContext;
    LayerPanel->ShowDialog();
}

void TfrmAdvOSTakeoffMulti::LayerPanelCloseClick()
{
    // Closing the panel unchecks the layer list action and runs its handler, so the window's view
    // state follows the panel.
    actViewLayerList->setChecked(false);
    actViewLayerListExecute();
}

void TfrmAdvOSTakeoffMulti::LayerPanelHelpClick()
{
    // Shows the topic last stored on the panel (3650 after CAD layers, 2970 after PDF layers),
    // then resets the screen cursor.
    ShowHelpContext(HelpFile, LayerPanel->property("HelpContext").toInt());
    SetScreenCursor(crDefault);
}

void TfrmAdvOSTakeoffMulti::LayerPanelGetLayerFreeze(QString &ALayersFrozen)
{
    const TNXWDrawingListOS *list = drawings();
    // Empty when there is no drawings list.
    ALayersFrozen = list ? list->LayersFrozen() : QString();
}

void TfrmAdvOSTakeoffMulti::LayerPanelGetLayerVisibility(QString &ALayersVisible)
{
    ALayersVisible = NXWDrawListOS1.LayersVisible();
}

void TfrmAdvOSTakeoffMulti::LayerPanelUpdateLayerFreeze(const QString &ALayersFrozen)
{
    // Without a drawings list, a change to the frozen layers is dropped.
    if (TNXWDrawingListOS *list = drawings())
        list->SetLayersFrozen(ALayersFrozen);
}

void TfrmAdvOSTakeoffMulti::LayerPanelUpdateLayerVisibility(const QString &ALayersVisible)
{
    NXWDrawListOS1.SetLayersVisible(ALayersVisible);
}

void TfrmAdvOSTakeoffMulti::LayerPanelInvalidateSnapMatrix()
{
    // Only the vector viewer is touched, and only while it is visible.
    if (LEADViewer->isVisible())
        LEADViewer->SetSnapMatrixValid(false);
}

void TfrmAdvOSTakeoffMulti::LayerPanelLayerClick()
{
    // The CAD viewer repaints itself.
    if (LEADViewer->isVisible())
        LEADViewer->InvalidateControl();
}

void TfrmAdvOSTakeoffMulti::LoadCADLayers()
{
    // Panel visibility and the CAD repaint run on every exit, including an exception from the
    // panel.
    const tvxl::ScopeExit after([this] {
        UpdateLayerPanelVisibility();
        DXFViewer->InvalidateControl();
    });
    LayerPanel->setProperty("HelpContext", 3650);
    // The panel can rewrite the visibility string in place, and the result goes back to the
    // record.
    QString visible = NXWDrawListOS1.LayersVisible();
    LayerPanel->HandleCADLayers(DXFViewer, visible, false, false);
    NXWDrawListOS1.SetLayersVisible(visible);
    // The layer actions are enabled only when the panel produced at least one button; Select
    // Layers follows Layers.
    actLayers->setEnabled(LayerPanel->ButtonCount() > 0);
    actSelectLayers->setEnabled(actLayers->isEnabled());
}

void TfrmAdvOSTakeoffMulti::LoadPDFLayers(int APage, bool AShow)
{
    TNXWVectorImage *image = LEADViewer->VectorImage();
    // Without an image, even the panel's visibility is left unchanged.
    if (!image)
        return;
    // A raster page (a TIFF, or a PDF read by the imaging engine) has no PDF page to render: asking would only
    // report a document that cannot be selected.
    if (image->UsingPDFLibrary() && image->PDFDocument() != -1)
        image->QuickPDFToBitmap(true, !image->DoNotParse());
    // For a non-vector image, the panel and the layer actions are left as they were and only the
    // panel's visibility is refreshed.
    if (image->IsVector()) {
        LayerPanel->SetPage(APage);
        LayerPanel->setProperty("HelpContext", 2970);
        QString visible = NXWDrawListOS1.LayersVisible();
        LayerPanel->HandlePDFLayers(LEADViewer, visible, AShow);
        NXWDrawListOS1.SetLayersVisible(visible);
        actLayers->setEnabled(LayerPanel->ButtonCount() > 0);
        actSelectLayers->setEnabled(actLayers->isEnabled());
    }
    UpdateLayerPanelVisibility();
}
