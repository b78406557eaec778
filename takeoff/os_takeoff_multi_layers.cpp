// The layer popup of select-layer mode: the layer of the entity the estimator picked, the other layers, every
// layer or a display list of picked layers hidden, shown, frozen or thawed through the layer panel, and the
// drawing's layer strings stored as the panel leaves them.
#include "takeoff/os_takeoff_multi.h"

#include "core/drawing_list.h"
#include "platform/vcl/cursors.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/layer_panel.h"
#include "viewers/vector_viewer.h"
#include "viewers/viewer_layers.h"

#include <QMenu>

// Each menu item is kept in a member so apmSelectLayerPopup can enable or hide it, and aboutToShow
// is connected so those states are worked out again every time the menu opens.
void TfrmAdvOSTakeoffMulti::createLayerPopup()
{
    apmSelectLayer->setProperty("HelpContext", 262);
    // Adds an action with the caption, connects its triggered signal to the given member slot of
    // this window, and returns the action for the caller to keep.
    auto item = [this](const QString &Caption, void (TfrmAdvOSTakeoffMulti::*Click)()) {
        QAction *a = apmSelectLayer->addAction(Caption);
        connect(a, &QAction::triggered, this, Click);
        return a;
    };
    using W = TfrmAdvOSTakeoffMulti;
    apmSelectLayerHideOtherLayers = item(QStringLiteral("Hide Other Layers"), &W::apmSelectLayerHideOtherLayersClick);
    apmSelectLayerHideLayer = item(QStringLiteral("Hide Layer"), &W::apmSelectLayerHideLayerClick);
    apmSelectLayerShowAll = item(QStringLiteral("Show All"), &W::apmSelectLayerShowAllClick);
    apmSelectLayerFreezeOtherLayers =
        item(QStringLiteral("Freeze Other Layers"), &W::apmSelectLayerFreezeOtherLayersClick);
    apmSelectLayerFreezeLayer = item(QStringLiteral("Freeze Layer"), &W::apmSelectLayerFreezeLayerClick);
    apmSelectLayerThawAllLayers = item(QStringLiteral("Thaw All Layers"), &W::apmSelectLayerThawAllLayersClick);
    apmSelectLayer->addSeparator();
    apmSelectLayerAddLayertoList =
        item(QStringLiteral("Add Layer to Display List"), &W::apmSelectLayerAddLayertoListClick);
    apmSelectLayerClearList = item(QStringLiteral("Clear Display List"), &W::apmSelectLayerClearListClick);
    apmSelectLayer->addSeparator();
    apmSelectLayerShowList = item(QStringLiteral("Show Display List"), &W::apmSelectLayerShowListClick);
    apmSelectLayerHideDisplayList = item(QStringLiteral("Hide Display List"), &W::apmSelectLayerHideDisplayListClick);
    apmSelectLayerThawDisplayList = item(QStringLiteral("Thaw Display List"), &W::apmSelectLayerThawDisplayListClick);
    apmSelectLayerFreezeDisplayList =
        item(QStringLiteral("Freeze Display List"), &W::apmSelectLayerFreezeDisplayListClick);
    apmSelectLayer->addSeparator();
    apmSelectLayerCancel = item(QStringLiteral("Cancel"), &W::apmSelectLayerCancelClick);
    connect(apmSelectLayer, &QMenu::aboutToShow, this, &TfrmAdvOSTakeoffMulti::apmSelectLayerPopup);
}

// --- the picked entity --------------------------------------------------------------------------------------------

bool TfrmAdvOSTakeoffMulti::cadSelected() const
{
    // Only DXFViewer counts as the CAD side; any other selected viewer is handled as the PDF side
    // by the methods below.
    return fSelectedViewer == DXFViewer;
}

bool TfrmAdvOSTakeoffMulti::pdfEntitySelected() const
{
    // An entity number above zero means something is picked; zero or below means nothing is.
    return !cadSelected() && LEADViewer->SelectedEntity().FEntityNumber > 0;
}

// Returns -1 only on the CAD side with no selected entity; on the PDF side it returns FLayer
// unchecked, so callers test pdfEntitySelected first.
int TfrmAdvOSTakeoffMulti::selectedEntityLayer() const
{
    if (!cadSelected())
        return LEADViewer->SelectedEntity().FLayer;
    if (!DXFViewer->SelectedEntity())
        return -1;
    // The layer as resolved through the inserts the entity came through.
    return DXFViewer->getLayerIndex(DXFViewer->getLayer(DXFViewer->ClosestPoint().Layer));
}

void TfrmAdvOSTakeoffMulti::apmSelectLayerPopup()
{
    const bool cad = cadSelected();
    const bool cadEntity = cad && DXFViewer->SelectedEntity();
    const bool entity = cad ? cadEntity : pdfEntitySelected();
    // Hiding and adding to the list need a picked entity on either viewer, while the freeze items
    // below need a CAD entity.
    for (QAction *a : {apmSelectLayerAddLayertoList, apmSelectLayerHideLayer, apmSelectLayerHideOtherLayers})
        a->setEnabled(entity);
    for (QAction *a : {apmSelectLayerFreezeLayer, apmSelectLayerFreezeOtherLayers})
        a->setEnabled(cadEntity);
    // The display-list commands are enabled only while fLayerList holds at least one layer.
    for (QAction *a : {apmSelectLayerShowList, apmSelectLayerHideDisplayList, apmSelectLayerClearList,
                       apmSelectLayerFreezeDisplayList, apmSelectLayerThawDisplayList})
        a->setEnabled(!fLayerList.isEmpty());
    // Freeze and thaw items are hidden, not just disabled, when the PDF viewer is selected, since
    // they only act on CAD layers.
    for (QAction *a : {apmSelectLayerFreezeDisplayList, apmSelectLayerFreezeOtherLayers, apmSelectLayerFreezeLayer,
                       apmSelectLayerThawDisplayList, apmSelectLayerThawAllLayers})
        a->setVisible(cad);
}

// --- the frame of the commands ------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::holdLayers(const std::function<void()> &Change)
{
    // On the CAD side the update and layer-change inhibit scopes wrap Change and are released in
    // reverse order on return; on the PDF side painting is held while Change runs and the snap
    // matrix is marked invalid before the hold is released.
    const TViewerLayers layers(fSelectedViewer);
    if (cadSelected()) {
        const TViewerUpdateScope update(layers);
        const TLayerChangeInhibitScope inhibit(layers);
        Change();
        return;
    }
    const TPDFPaintInhibitScope hold(layers);
    Change();
    LEADViewer->SetSnapMatrixValid(false);
}

QString TfrmAdvOSTakeoffMulti::frozenLayers() const
{
    QString frozen = drawings() ? drawings()->LayersFrozen() : QString();
    // The panel pads a short string with "1"; for frozen layers that would freeze every layer the drawing never
    // recorded. Padded here as far as the panel pads, it is left alone.
    const int wanted = DXFViewer->LayerCount() + 2;
    // Example: with 5 layers wanted is 7; a stored string of length 3 gets 4 zeros, reaching 7,
    // while lengths 6 and up are left as they are. A missing drawing list gives seven zeros.
    if (frozen.size() < wanted - 1)
        frozen += QString(wanted - frozen.size(), QLatin1Char('0'));
    return frozen;
}

void TfrmAdvOSTakeoffMulti::storeFrozenLayers(QString Frozen)
{
    // Only layers that have a row in the panel and fall within the string are overwritten with the
    // viewer's frozen state; every other character keeps its stored value.
    for (int i = 0; i < DXFViewer->LayerCount(); ++i)
        if (LayerPanel->RowOfLayer(i) >= 0 && i < Frozen.size())
            Frozen[i] = DXFViewer->getIsFrozen(i) ? QLatin1Char('1') : QLatin1Char('0');
    if (TNXWDrawingListOS *list = drawings())
        list->SetLayersFrozen(Frozen);
}

// --- the picked entity's layer --------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::hidePickedLayers(const std::function<void(int Layer, QString &Visible)> &OnCAD,
                                             const std::function<void(int Layer, QString &Visible)> &OnPDF)
{
    const THourGlassScope cursor;
    RubberBandOff();
    // The visible string is edited in place by the panel call and written back at the end,
    // unchanged when no branch ran.
    QString visible = NXWDrawListOS1.LayersVisible();
    const int layer = selectedEntityLayer();
    if (cadSelected()) {
        // On the CAD side nothing happens without a selected entity that resolves to a layer.
        if (DXFViewer->SelectedEntity() && layer != -1)
            holdLayers([&] { OnCAD(layer, visible); });
    } else if (pdfEntitySelected() && LEADViewer->HasLayers()) {
        holdLayers([&] { OnPDF(layer, visible); });
        // The PDF viewer is invalidated after holdLayers returns, so the repaint comes once
        // painting is allowed again.
        LEADViewer->InvalidateControl();
    }
    NXWDrawListOS1.SetLayersVisible(visible);
}

void TfrmAdvOSTakeoffMulti::apmSelectLayerHideLayerClick()
{
    hidePickedLayers([this](int Layer, QString &Visible) { LayerPanel->HideLayerCAD(DXFViewer, Layer, Visible); },
                     [this](int Layer, QString &Visible) { LayerPanel->HideLayerPDF(LEADViewer, Layer, Visible); });
}

void TfrmAdvOSTakeoffMulti::apmSelectLayerHideOtherLayersClick()
{
    hidePickedLayers(
        [this](int Layer, QString &Visible) { LayerPanel->HideOtherLayersCAD(DXFViewer, Layer, Visible); },
        [this](int Layer, QString &Visible) { LayerPanel->HideOtherLayersPDF(LEADViewer, Layer, Visible); });
}

void TfrmAdvOSTakeoffMulti::freezePickedLayers(const std::function<void(int Layer, QString &Frozen)> &Change)
{
    const THourGlassScope cursor;
    RubberBandOff();
    const int layer = selectedEntityLayer();
    // Freezing is CAD-only and needs a resolved layer; the PDF side returns without touching the
    // frozen string.
    if (!cadSelected() || !DXFViewer->SelectedEntity() || layer == -1)
        return;
    // The padded string is what the panel edits, and the result is stored directly rather than
    // through storeFrozenLayers.
    QString frozen = frozenLayers();
    holdLayers([&] { Change(layer, frozen); });
    if (TNXWDrawingListOS *list = drawings())
        list->SetLayersFrozen(frozen);
}

void TfrmAdvOSTakeoffMulti::apmSelectLayerFreezeLayerClick()
{
    freezePickedLayers([this](int Layer, QString &Frozen) { LayerPanel->FreezeLayerCAD(DXFViewer, Layer, Frozen); });
}

void TfrmAdvOSTakeoffMulti::apmSelectLayerFreezeOtherLayersClick()
{
    freezePickedLayers(
        [this](int Layer, QString &Frozen) { LayerPanel->FreezeOtherLayersCAD(DXFViewer, Layer, Frozen); });
}

// --- every layer ----------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::apmSelectLayerShowAllClick()
{
    const THourGlassScope cursor;
    RubberBandOff();
    // The pick is dropped before the panel shows every layer.
    fSelectedViewer->ResetSelectedEntity(true);
    // The panel hands the new string to LayerPanelUpdateLayerVisibility.
    LayerPanel->ShowClick(true);
}

void TfrmAdvOSTakeoffMulti::apmSelectLayerThawAllLayersClick()
{
    RubberBandOff();
    // The pick is reset on both viewers, even though thawing only goes on for CAD.
    fSelectedViewer->ResetSelectedEntity(true);
    if (!cadSelected())
        return;
    // The panel reads the string through LayerPanelGetLayerFreeze and pads it with frozen layers.
    if (TNXWDrawingListOS *list = drawings())
        list->SetLayersFrozen(frozenLayers());
    // The panel's freeze command is given false, which here thaws every layer.
    LayerPanel->FreezeClick(false);
}

// --- the display list -------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::apmSelectLayerAddLayertoListClick()
{
    // The layer is appended without a check for duplicates, so picking the same layer twice lists
    // it twice.
    if (cadSelected() ? DXFViewer->SelectedEntity() != nullptr : pdfEntitySelected()) {
        const int layer = selectedEntityLayer();
        if (layer != -1)
            fLayerList.append(layer);
    }
}

void TfrmAdvOSTakeoffMulti::apmSelectLayerClearListClick()
{
    // Emptying the list disables the display-list items the next time the menu opens.
    fLayerList.clear();
}

void TfrmAdvOSTakeoffMulti::apmSelectLayerShowListClick()
{
    const THourGlassScope cursor;
    QString visible = NXWDrawListOS1.LayersVisible();
    if (cadSelected()) {
        RubberBandOff();
        holdLayers([&] {
            // The CAD pick is reset inside the hold, so the panel acts on the list with no entity
            // selected.
            DXFViewer->ResetSelectedEntity(false);
            LayerPanel->ShowLayerListCAD(DXFViewer, fLayerList, visible);
        });
    } else {
        holdLayers([&] { LayerPanel->ShowLayerListPDF(LEADViewer, fLayerList, visible); });
    }
    NXWDrawListOS1.SetLayersVisible(visible);
    // The selected viewer is invalidated only after the new visible string is stored.
    fSelectedViewer->InvalidateControl();
}

void TfrmAdvOSTakeoffMulti::apmSelectLayerHideDisplayListClick()
{
    const THourGlassScope cursor;
    QString visible = NXWDrawListOS1.LayersVisible();
    if (cadSelected()) {
        RubberBandOff();
        holdLayers([&] {
            DXFViewer->ResetSelectedEntity(false);
            LayerPanel->HideLayerListCAD(DXFViewer, fLayerList, visible);
        });
    } else {
        // Unlike Show Display List, the PDF side is not invalidated here after hiding.
        holdLayers([&] { LayerPanel->HideLayerListPDF(LEADViewer, fLayerList, visible); });
    }
    NXWDrawListOS1.SetLayersVisible(visible);
}

void TfrmAdvOSTakeoffMulti::apmSelectLayerFreezeDisplayListClick()
{
    // Display-list freezing is CAD-only, matching its menu item being hidden for PDF.
    if (!cadSelected())
        return;
    const THourGlassScope cursor;
    RubberBandOff();
    QString visible = NXWDrawListOS1.LayersVisible();
    holdLayers([&] {
        DXFViewer->ResetSelectedEntity(false);
        // The panel is given the visible string to edit; the frozen state it sets is read back
        // from the viewer by storeFrozenLayers afterwards.
        LayerPanel->FreezeLayerListCAD(DXFViewer, fLayerList, visible);
    });
    NXWDrawListOS1.SetLayersVisible(visible);
    // Recorded like Freeze Layer, so the drawing opens again with these layers frozen.
    storeFrozenLayers(frozenLayers());
}

void TfrmAdvOSTakeoffMulti::apmSelectLayerThawDisplayListClick()
{
    if (!cadSelected())
        return;
    const THourGlassScope cursor;
    RubberBandOff();
    QString visible = NXWDrawListOS1.LayersVisible();
    holdLayers([&] {
        DXFViewer->ResetSelectedEntity(false);
        // Thawing mirrors freezing: visibility is written back first, then each listed layer's
        // frozen state is recorded through storeFrozenLayers.
        LayerPanel->ThawLayerListCAD(DXFViewer, fLayerList, visible);
    });
    NXWDrawListOS1.SetLayersVisible(visible);
    storeFrozenLayers(frozenLayers());
}

void TfrmAdvOSTakeoffMulti::apmSelectLayerCancelClick()
{
    // Cancel runs the same handler as the select-layers action.
    actSelectLayersExecute();
}
