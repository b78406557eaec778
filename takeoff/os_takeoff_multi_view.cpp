// The takeoff window's view options: the View and Options entries it adds (magnifier and pan windows, point
// numbers, grid, anti-aliasing, rubber-band width, panning, entity-selection strictness, auto-scroll and tracing),
// the states they show as their menus open, and the main menu button's additions.
#include "takeoff/os_takeoff_multi.h"

#include "platform/common/scope_guard.h"
#include "takeoff/trace_resolution.h"
#include "ui/color_select.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/vector_viewer.h"

#include <QActionGroup>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace {

// A checkable entry with its tag, in the group when one is given.
QAction *addTagged(QMenu *Menu, const QString &Caption, int Tag, QActionGroup *Group)
{
    // The tag goes into the action's data, where the group's triggered handlers read it back to
    // tell the entries apart.
    QAction *a = Menu->addAction(Caption);
    a->setCheckable(true);
    a->setData(Tag);
    if (Group)
        Group->addAction(a);
    return a;
}

} // namespace

// --- the grid sizes ---------------------------------------------------------------------------------------------

std::array<TfrmAdvOSTakeoffMulti::TGridMenuEntry, 3> TfrmAdvOSTakeoffMulti::GridMenuEntries(double Factor,
                                                                                            int Units)
{
    // Only a positive, finite factor gives a length; anything else would never normalise (infinity) or has no
    // rounding (NaN), and offers the smallest series.
    // A factor so large that the paper length overflows is no length either.
    const bool usable = std::isfinite(Factor * 5) && Factor > 0;
    // The starting suffix and multiplier are the imperial ones: feet, with a tag of a hundred per
    // foot. The metric branch replaces both.
    QString suffix = QStringLiteral("'");
    double multiplier = 100;
    double v = 0;
    // The metric paper length v is in millimetres. Above 100 it is shown in centimetres and above
    // 1000 in metres, and the multiplier turns the caption's number back into millimetres for the
    // tag. For example, Factor 40 gives v = 200, which becomes 20 cm with multiplier 10.
    if (Units == kUnitsMetric) {
        // An unusable factor leaves v at 0, so c becomes 0 and the series is 1, 2, 4 with e = 1.
        v = usable ? Factor * 5 : 0;
        multiplier = 1;
        suffix = QStringLiteral("mm");
        if (v > 1000) {
            v /= 1000;
            suffix = QStringLiteral("m");
            multiplier = 1000;
        } else if (v > 100) {
            v /= 10;
            suffix = QStringLiteral("cm");
            multiplier = 10;
        }
    } else if (usable) {
        v = Factor * 0.25 / 12;
    }
    // nearbyint rounds halves to even in the default rounding mode and, unlike an int conversion, takes any size.
    double e = 1;
    // Divides by ten until v rounds to 10 or less, keeping the power of ten in e. For example, 20
    // cm gives v = 2 and e = 10; the imperial Factor 480 gives v = 10, which stays as it is.
    while (std::nearbyint(v) > 10) {
        v /= 10;
        e *= 10;
    }
    // v is never negative, so c lies between 0 and 10. A c of 0 or 1 keeps the 1, 2, 4 series.
    const int c = int(std::nearbyint(v));
    // The leading digit picks a series of three doubling steps: 20 cm (c = 2) gives 20, 40, 80,
    // and 10 feet (c = 10) gives 10, 20, 40.
    int steps[3] = {1, 2, 4};
    if (c >= 9)
        steps[0] = 10, steps[1] = 20, steps[2] = 40;
    else if (c >= 7)
        steps[0] = 8, steps[1] = 16, steps[2] = 32;
    else if (c >= 4)
        steps[0] = 5, steps[1] = 10, steps[2] = 20;
    else if (c >= 2)
        steps[0] = 2, steps[1] = 4, steps[2] = 8;
    std::array<TGridMenuEntry, 3> entries;
    for (int i = 0; i < 3; ++i) {
        const double size = steps[i] * e;
        // Each step is an integer times a power of ten, so a caption with no decimals loses
        // nothing. The 20 cm case reads "20cm", "40cm" and "80cm".
        entries[size_t(i)].Caption = QString::number(size, 'f', 0) + suffix;
        // The tag is the caption's number in the base unit: 20 cm times 10 gives 200, and 10 feet
        // times 100 gives 1000.
        entries[size_t(i)].Tag = size * multiplier;
    }
    return entries;
}

// --- creation -----------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::createViewOptions()
{
    // The lower levels' handlers stay: these replace only the plain show/hide of the tool windows.
    disconnect(actPanWindow, &QAction::triggered, this, nullptr);
    disconnect(actMagWindow, &QAction::triggered, this, nullptr);
    // The new handlers make the two tool windows exclusive: showing one hides the other.
    connect(actPanWindow, &QAction::triggered, this, &TfrmAdvOSTakeoffMulti::mnuViewPanWindowClick);
    connect(actMagWindow, &QAction::triggered, this, &TfrmAdvOSTakeoffMulti::mnuViewMagnifierWindowClick);
    connect(mnuViewDrawingComments, &QAction::triggered, this, &TfrmAdvOSTakeoffMulti::mnuViewDrawingCommentsClick);

    mnuViewPointNumbers = mnuView->addAction(QStringLiteral("Point Numbers"));
    mnuViewPointNumbers->setCheckable(true);
    mnuViewPointNumbers->setProperty("HelpContext", 7140);
    connect(mnuViewPointNumbers, &QAction::triggered, this, &TfrmAdvOSTakeoffMulti::mnuViewPointNumbersClick);

    mnuViewGrid = mnuView->addMenu(QStringLiteral("Grid"));
    mnuViewGrid->menuAction()->setProperty("HelpContext", 7150);
    // The group makes None and the sizes exclusive and is owned by the submenu. None carries tag
    // 0, which means no grid.
    auto *grid = new QActionGroup(mnuViewGrid);
    mnuViewGridNone = addTagged(mnuViewGrid, QStringLiteral("None"), 0, grid);
    // Design captions; the real ones follow the scale each time the submenu opens.
    const QString design[3] = {QStringLiteral("1'"), QStringLiteral("2'"), QStringLiteral("5'")};
    // The placeholder tags 100, 200 and 300 last only until the first time the submenu opens, when
    // mnuViewGridClick replaces both captions and tags.
    for (int i = 0; i < 3; ++i)
        mnuViewGridSizes[size_t(i)] = addTagged(mnuViewGrid, design[i], (i + 1) * 100, grid);
    mnuViewGrid->addSeparator();
    mnuViewGridColor = mnuViewGrid->addAction(QStringLiteral("Color"));
    mnuViewGridColor->setToolTip(QStringLiteral("Select the grid color"));
    mnuViewGridColor->setStatusTip(mnuViewGridColor->toolTip());
    // Every open of the submenu rebuilds the captions and marks from the drawing's scale. One
    // group handler serves None and the sizes alike.
    connect(mnuViewGrid, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::mnuViewGridClick);
    connect(grid, &QActionGroup::triggered, this, &TfrmAdvOSTakeoffMulti::mnuViewGrid10Click);
    connect(mnuViewGridColor, &QAction::triggered, this, &TfrmAdvOSTakeoffMulti::mnuViewGridColorClick);

    mnuViewAliasing = mnuView->addAction(QStringLiteral("&Anti-Aliasing"));
    mnuViewAliasing->setCheckable(true);
    mnuViewAliasing->setProperty("HelpContext", 352);
    // The entry starts hidden. mnuViewClick only enables and checks it, so making it visible is
    // left to code outside this file.
    mnuViewAliasing->setVisible(false);
    connect(mnuViewAliasing, &QAction::triggered, this, &TfrmAdvOSTakeoffMulti::mnuViewAliasingClick);
    connect(mnuView, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::mnuViewClick);

    mnuOptRubberbandWidth = mnuOptions->addMenu(QStringLiteral("Rubberband Width"));
    auto *widths = new QActionGroup(mnuOptRubberbandWidth);
    // Widths 1 to 3 carry their own width as the tag, which mnuOptRubberbandWidth_3Click passes
    // straight to SetRubberbandWidth.
    for (int i = 0; i < 3; ++i)
        mnuOptRubberbandWidths[size_t(i)] = addTagged(mnuOptRubberbandWidth, QString::number(i + 1), i + 1, widths);
    connect(mnuOptRubberbandWidth, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::mnuOptRubberbandWidthClick);
    connect(widths, &QActionGroup::triggered, this, &TfrmAdvOSTakeoffMulti::mnuOptRubberbandWidth_3Click);

    // Continuous and Delayed go before the lower level's Show Takeoff.
    auto *panning = new QActionGroup(mnuOptPanning);
    // Continuous carries tag 1 and Delayed tag 0. mnuOptPanningDelayedClick only tests the tag for
    // 1.
    mnuOptPanningContinuous = new QAction(QStringLiteral("Continuous"), mnuOptPanning);
    mnuOptPanningDelayed = new QAction(QStringLiteral("Delayed"), mnuOptPanning);
    mnuOptPanningContinuous->setData(1);
    mnuOptPanningDelayed->setData(0);
    for (QAction *a : {mnuOptPanningContinuous, mnuOptPanningDelayed}) {
        a->setCheckable(true);
        panning->addAction(a);
        mnuOptPanning->insertAction(mnuOptPanningShowTakeoff, a);
    }
    // The starting mark is only a default: mnuOptPanningClick sets it from the selected viewer
    // each time the submenu opens.
    mnuOptPanningContinuous->setChecked(true);
    connect(mnuOptPanning, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::mnuOptPanningClick);
    connect(panning, &QActionGroup::triggered, this, &TfrmAdvOSTakeoffMulti::mnuOptPanningDelayedClick);

    connect(mnuOptEntitySelection, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::mnuOptEntitySelectionClick);
    // Relaxed and Strict share one handler, which is told which entry fired by the action passed
    // in. The strictness comes from that action's data.
    connect(mnuOptEntitySelectionRelaxed, &QAction::triggered, this,
            [this] { mnuOptEntitySelectionRelaxedClick(mnuOptEntitySelectionRelaxed); });
    connect(mnuOptEntitySelectionStrict, &QAction::triggered, this,
            [this] { mnuOptEntitySelectionRelaxedClick(mnuOptEntitySelectionStrict); });
    connect(mnuOptEntitySelectionRecommended, &QAction::triggered, this,
            &TfrmAdvOSTakeoffMulti::mnumnuOptEntitySelectionRelaxedClick);

    mnuOptAutoScroll = mnuOptions->addAction(QStringLiteral("AutoScroll"));
    mnuOptAutoScroll->setCheckable(true);
    connect(mnuOptAutoScroll, &QAction::triggered, this, &TfrmAdvOSTakeoffMulti::mnuOptAutoScrollClick);
    mnuOptEnableTracing = mnuOptions->addAction(QStringLiteral("Enable Tracing"));
    mnuOptEnableTracing->setCheckable(true);
    connect(mnuOptEnableTracing, &QAction::triggered, this, &TfrmAdvOSTakeoffMulti::mnuOptEnableTracingClick);
    mnuOptTraceResolution = mnuOptions->addMenu(QStringLiteral("Trace Resolution"));
    auto *trace = new QActionGroup(mnuOptTraceResolution);
    // Each resolution's entry carries its position as the tag. mnuOptTraceResolution_3Click stores
    // that tag as TraceResolution.
    for (int i = 0; i < TraceResolutionCount; ++i)
        mnuOptTraceResolutions[size_t(i)] = addTagged(mnuOptTraceResolution, TraceResolutionCaption(i), i, trace);
    connect(trace, &QActionGroup::triggered, this, &TfrmAdvOSTakeoffMulti::mnuOptTraceResolution_3Click);
    connect(mnuOptions, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::mnuOptClick);

    // These handlers refresh the marks and enabled states as each menu opens, not when the
    // underlying values change.
    connect(apmMain, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::apmMainPopupMulti);
    connect(mnuDrawing, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::mnuDrawingClick);
    createPopupEntries();
    createLayerPopup();
}

void TfrmAdvOSTakeoffMulti::createPopupEntries()
{
    // The popup shows its entries up to Select Object while taking off and those after it while selecting
    // objects (up to Cancel): Select Layers belongs to the first part, the figure's commands to the second.
    QAction *selectEntry = nullptr;
    // The last entry whose shared action is actSelectObject becomes the insertion point. If there
    // is none, selectEntry stays null and insertAction appends Select Layers at the end.
    for (QAction *a : popView->actions())
        if (a->property("shared").value<QObject *>() == actSelectObject)
            selectEntry = a;
    popViewSelectLayer = new QAction(actSelectLayers->text(), popView);
    popView->insertAction(selectEntry, popViewSelectLayer);
    // The popup entry only triggers the shared action, so Select Layers has a single handler.
    connect(popViewSelectLayer, &QAction::triggered, this, [this] { actSelectLayers->trigger(); });
    popViewChangeSign = new QAction(QStringLiteral("Change Sign"), popView);
    popViewCheckComplexArea = new QAction(QStringLiteral("Check Complex Area"), popView);
    // Both commands go just before Cancel, in the part of the popup shown while selecting objects.
    popView->insertActions(popCancel, {popViewChangeSign, popViewCheckComplexArea});
    connect(popViewChangeSign, &QAction::triggered, this, &TfrmAdvOSTakeoffMulti::popViewChangeSignClick);
    connect(popViewCheckComplexArea, &QAction::triggered, this,
            &TfrmAdvOSTakeoffMulti::popViewCheckComplexAreaClick);
    connect(popView, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::popViewPopupMulti);
}

// --- View ---------------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::mnuViewClick()
{
    // Anti-aliasing is read from the viewer on screen each time View opens.
    mnuViewAliasing->setEnabled(fSelectedViewer->Allow_Anti_Aliasing());
    mnuViewAliasing->setChecked(fSelectedViewer->Anti_Aliasing());
    const TNXWViewerType type = NXWDrawListOS1.ViewerType();
    // The layer list is offered only for tv_CAD and tv_Vector viewer types.
    actViewLayerList->setEnabled(type == tv_CAD || type == tv_Vector);
    mnuViewPointNumbers->setChecked(NXWDrawListOS1.NumberPoints);
}

void TfrmAdvOSTakeoffMulti::mnuViewPanWindowClick(bool Checked)
{
    // Unchecking the other window's action and hiding it keeps at most one tool window shown.
    // Entity snapping is then reapplied from SnapEntityPoint.
    actMagWindow->setChecked(false);
    fSelectedViewer->SetMagWindowVisible(false);
    fSelectedViewer->SetPanWindowVisible(Checked);
    fSelectedViewer->SetEntitySnap(SnapEntityPoint());
}

void TfrmAdvOSTakeoffMulti::mnuViewMagnifierWindowClick(bool Checked)
{
    actPanWindow->setChecked(false);
    fSelectedViewer->SetPanWindowVisible(false);
    fSelectedViewer->SetMagWindowVisible(Checked);
    fSelectedViewer->SetEntitySnap(SnapEntityPoint());
}

void TfrmAdvOSTakeoffMulti::mnuViewDrawingCommentsClick()
{
    // A hidden window skips the repaint; the comments appear on its next paint.
    if (isVisible())
        fSelectedViewer->InvalidateControl();
}

void TfrmAdvOSTakeoffMulti::mnuViewPointNumbersClick()
{
    // The handler flips the stored value rather than trusting the entry's mark, then copies the
    // value back, so the mark and the drawing list cannot disagree.
    NXWDrawListOS1.NumberPoints = !NXWDrawListOS1.NumberPoints;
    mnuViewPointNumbers->setChecked(NXWDrawListOS1.NumberPoints);
    if (isVisible())
        fSelectedViewer->InvalidateControl();
}

void TfrmAdvOSTakeoffMulti::mnuViewAliasingClick(bool Checked)
{
    // The item toggled before this runs: its new mark is the opposite of the one it showed.
    LEADViewer->SetAnti_Aliasing(Checked);
}

void TfrmAdvOSTakeoffMulti::mnuViewGridClick()
{
    const int units = NXWDrawListOS1.Units();
    const auto entries = GridMenuEntries(NXWDrawListOS1.Factor(), units);
    for (size_t i = 0; i < entries.size(); ++i) {
        mnuViewGridSizes[i]->setText(entries[i].Caption);
        mnuViewGridSizes[i]->setData(entries[i].Tag);
    }
    // With the grid off, None is checked. The size entries keep their fresh captions but get no
    // mark.
    if (!NXWDrawListOS1.DrawGrid()) {
        mnuViewGridNone->setChecked(true);
        return;
    }
    // GridTagMultiplier turns the stored size into the same units as the tags. mnuViewGrid10Click
    // divides by the same multiplier, so a size picked from this menu finds its entry again.
    const double size = NXWDrawListOS1.GridSize() * GridTagMultiplier(units);
    // If the size is not finite, or no entry matches below, the exclusive group keeps whichever
    // entry was checked before.
    if (!std::isfinite(size))
        return;
    // Compared as whole tags: a size read back from text is seldom exactly the product.
    for (QAction *a : mnuViewGridSizes)
        if (std::llround(a->data().toDouble()) == std::llround(size))
            a->setChecked(true);
}

void TfrmAdvOSTakeoffMulti::mnuViewGrid10Click(QAction *Item)
{
    // Tag 0 (None) only turns the grid off and leaves the stored size as it was.
    const double tag = Item->data().toDouble();
    NXWDrawListOS1.SetDrawGrid(tag != 0);
    if (tag != 0)
        NXWDrawListOS1.SetGridSize(tag / GridTagMultiplier(NXWDrawListOS1.Units()));
    fSelectedViewer->InvalidateControl();
}

bool TfrmAdvOSTakeoffMulti::ChooseGridColor(TColor &Color)
{
    // Returns false when the dialog is cancelled, leaving Color untouched. Otherwise Color takes
    // the chosen colour.
    TSelectColorDlg dialog(this);
    dialog.HelpContext = 6940;
    dialog.SelectedColor = Color;
    if (!dialog.Execute())
        return false;
    Color = dialog.SelectedColor;
    return true;
}

void TfrmAdvOSTakeoffMulti::mnuViewGridColorClick()
{
    // fbtnBusy keeps a second click from opening another dialog while this one runs. Temporarily
    // restores the flag on every way out.
    if (fbtnBusy)
        return;
    const tvxl::Temporarily<bool> busy(fbtnBusy, true);
    TColor color = NXWDrawListOS1.GridColor;
    // The drawing is repainted only when a different colour is chosen.
    if (ChooseGridColor(color) && color != NXWDrawListOS1.GridColor) {
        NXWDrawListOS1.GridColor = color;
        fSelectedViewer->InvalidateControl();
    }
}

// --- Options ------------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::mnuOptClick()
{
    // Entity selection is offered only while the CAD or the Vector menu is showing.
    mnuOptEntitySelection->setEnabled(mnuCAD->menuAction()->isVisible() || mnuVector->menuAction()->isVisible());
    mnuOptAutoScroll->setChecked(EnableAutoScroll);
    // The menu bar opens Options without the main menu button, so the tracing marks are set here as well.
    mnuOptEnableTracing->setChecked(EnableTrace);
    mnuOptTraceResolutions[size_t(TraceResolutionIndex(TraceResolution))]->setChecked(true);
}

void TfrmAdvOSTakeoffMulti::mnuOptAutoScrollClick(bool Checked)
{
    EnableAutoScroll = Checked;
}

void TfrmAdvOSTakeoffMulti::mnuOptEnableTracingClick(bool Checked)
{
    EnableTrace = Checked;
}

void TfrmAdvOSTakeoffMulti::mnuOptTraceResolution_3Click(QAction *Item)
{
    // The tag is the entry's position from createViewOptions. UpdateMoveDelta then applies the new
    // resolution.
    TraceResolution = Item->data().toInt();
    UpdateMoveDelta();
}

void TfrmAdvOSTakeoffMulti::mnuOptRubberbandWidthClick()
{
    const int width = NXWRubberband.LineWidth();
    // Widths 2 and 3 check their own entries, and every other width checks the first. For example,
    // a width of 5 or 0 marks "1".
    mnuOptRubberbandWidths[size_t(width == 2 || width == 3 ? width - 1 : 0)]->setChecked(true);
}

void TfrmAdvOSTakeoffMulti::mnuOptRubberbandWidth_3Click(QAction *Item)
{
    SetRubberbandWidth(Item->data().toInt());
}

// The mark follows the selected viewer's setting, whatever was clicked last.
void TfrmAdvOSTakeoffMulti::mnuOptPanningClick()
{
    (fSelectedViewer->PanContDisplay() ? mnuOptPanningContinuous : mnuOptPanningDelayed)->setChecked(true);
}

void TfrmAdvOSTakeoffMulti::mnuOptPanningDelayedClick(QAction *Item)
{
    LEADViewer->SetPanContDisplay(Item->data().toInt() == 1);
    // DXFViewer copies the value LEADViewer now holds, so both viewers pan the same way whichever
    // one is shown.
    DXFViewer->SetPanContDisplay(LEADViewer->PanContDisplay());
}

void TfrmAdvOSTakeoffMulti::mnuOptEntitySelectionClick()
{
    // While Recommended is checked, the manual entries keep their marks.
    if (mnuOptEntitySelectionRecommended->isChecked())
        return;
    // Strictness 1 marks Relaxed and 2 marks Strict. Any other value leaves the marks as they
    // were.
    const int strictness = fSelectedViewer->SelectEntity();
    if (strictness == 1)
        mnuOptEntitySelectionRelaxed->setChecked(true);
    else if (strictness == 2)
        mnuOptEntitySelectionStrict->setChecked(true);
}

void TfrmAdvOSTakeoffMulti::mnuOptEntitySelectionRelaxedClick(QAction *Item)
{
    const int strictness = Item->data().toInt();
    // Both viewers get the same strictness, so switching between them keeps the choice.
    LEADViewer->SetSelectEntity(strictness);
    DXFViewer->SetSelectEntity(strictness);
}

void TfrmAdvOSTakeoffMulti::mnumnuOptEntitySelectionRelaxedClick()
{
    ApplyEntitySelectionMode();
}

// --- the main menu button -----------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::apmMainPopupMulti()
{
    // The main button sets the tracing marks by comparing each entry's tag with TraceResolution.
    mnuOptEnableTracing->setChecked(EnableTrace);
    for (QAction *a : mnuOptTraceResolutions)
        if (a->data().toInt() == TraceResolution)
            a->setChecked(true);
    const TTabletAction action = TabletAction();
    // Delete Invalid is offered only during the taContLine, taSecLine and taArea actions. The
    // caption names areas for taArea and lines otherwise, even when the entry is disabled.
    const bool lines = action == taContLine || action == taSecLine || action == taArea;
    actToDeleteInvalid->setEnabled(lines);
    actToDeleteInvalid->setText(action == taArea ? QStringLiteral("Delete Invalid Areas")
                                                 : QStringLiteral("Delete Invalid Lines"));
}

// --- the viewer popup and the Drawing menu ---------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::popViewPopupMulti()
{
    // ShowPoints is true while selecting objects. An object counts as selected only then, and only
    // with a point type other than daNone.
    const bool selecting = NXWDrawListOS1.ShowPoints();
    const TDrawAction type = NXWDrawListOS1.SelectedPointType();
    const bool selected = selecting && type != daNone;
    actToDelSelObj->setEnabled(selected);
    actTOEdit->setEnabled(selected);
    const TTabletAction action = TabletAction();
    actToDeleteInvalid->setEnabled(action == taContLine || action == taSecLine || action == taArea);
    actToDeleteInvalid->setText(action == taArea ? QStringLiteral("Delete Invalid Areas")
                                                 : QStringLiteral("Delete Invalid Lines"));
    // A CAD drawing has a selected entity when DXFViewer reports one, and a vector drawing when
    // the entity number is 0 or more. Any other drawing never has one.
    bool layerEntity = false;
    if (cadSelected())
        layerEntity = DXFViewer->SelectedEntity() != nullptr;
    else if (LEADViewer->IsVector())
        layerEntity = LEADViewer->SelectedEntity().FEntityNumber >= 0;
    // Select Layers also needs the taking-off state, not object selection, and the shared action
    // must be enabled.
    popViewSelectLayer->setEnabled(layerEntity && !selecting && actSelectLayers->isEnabled());
    // A count point, a comment or a highlight has no sign.
    static constexpr TDrawAction unsigned_[] = {daPoint,          daAnnotateStart, daAnnotateLine, daAnnotateEnd,
                                                daHighlightStart, daHighlightLine, daHighlightEnd, daAnnotateFont};
    // Change Sign is offered for a selected object whose type is not in the unsigned list.
    popViewChangeSign->setEnabled(selected && std::find(std::begin(unsigned_), std::end(unsigned_), type) ==
                                                  std::end(unsigned_));
    actPan->setEnabled(fSelectedViewer->PanEnable());
    actScrollBars->setEnabled(fSelectedViewer->Enable_ScrollBars());
    // Checking a complex area needs a selected object while areas are being taken off.
    popViewCheckComplexArea->setEnabled(selected && action == taArea);
    // The popup's own entries follow the shared actions they run.
    for (QAction *a : popView->actions())
        if (auto *shared = qobject_cast<QAction *>(a->property("shared").value<QObject *>()))
            for (QAction *changed : {static_cast<QAction *>(actToDelSelObj), static_cast<QAction *>(actTOEdit),
                                     static_cast<QAction *>(actToDeleteInvalid)})
                if (shared == changed) {
                    // Only the three actions changed above are mirrored. Copying the text as well
                    // carries the Areas/Lines caption onto the popup's entry.
                    a->setEnabled(shared->isEnabled());
                    a->setText(shared->text());
                }
}

void TfrmAdvOSTakeoffMulti::mnuDrawingClick()
{
    // Turning by any angle, deskewing and the palette work on the pixels of a raster drawing on screen.
    // Deskew and Other turn the drawing as Rotate does: never where Rotate cannot. Turning the drawing under a
    // running takeoff or a mouse mode would move it away from the points already taken, so neither is offered then.
    const bool idle = TabletAction() == taNone && fMouseAction == osm_None;
    // ShownDrawingTurns tells whether the drawing on screen can be turned at all; everything below
    // depends on it.
    const bool rotate = ShownDrawingTurns();
    mnuDrawingRotate->setEnabled(rotate && idle);
    // Other, the palette and deskewing also need LEADViewer to be the viewer on screen, with a
    // drawing loaded.
    const bool other = rotate && fSelectedViewer == LEADViewer && LEADViewer->DrawingLoaded();
    actRotOther->setEnabled(other);
    const int colours = LEADViewer->PaletteSize();
    // The palette can be modified only with 3 to 256 colours: a two-colour drawing, or one with no
    // palette, leaves it disabled.
    mnuDrawingModifyPalette->setEnabled(other && colours > 2 && colours <= 256);
    // Restore is offered only when Modify is, and only after the palette has been modified.
    mnuDrawingRestorePalette->setEnabled(mnuDrawingModifyPalette->isEnabled() && fPaletteModified);
    // Deskew needs everything Other needs, and an idle window as well.
    mnuDrawingDeskew->setEnabled(other && idle);
}
