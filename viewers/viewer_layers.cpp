/*
 * Adapts one viewer to what the layer panel asks of it. The base layer calls go to the viewer
 * itself, but only when it is layered. The CAD and PDF extras go first to an ILayerViewerExtras
 * the viewer implements, and otherwise to its CAD or PDF base class. The three pointers are fixed
 * at construction, so the viewer's class decides once where each call lands. Counts are clamped at
 * zero, and missing answers fall back to empty, false, 0 or -1.
 */
#include "viewers/viewer_layers.h"

#include "viewers/dxf_viewer_base.h"
#include "viewers/vector_viewer.h"

// The extras win: when the viewer implements ILayerViewerExtras, fCAD and fPDF stay null, so no
// call reaches the CAD or PDF class even if the viewer is also one. A null viewer leaves all three
// pointers null.
TViewerLayers::TViewerLayers(TNXWCustomViewer *viewer)
    : fViewer(viewer), fExtras(dynamic_cast<ILayerViewerExtras *>(viewer)),
      fCAD(fExtras ? nullptr : qobject_cast<TNXWDXFViewer_Base *>(viewer)),
      fPDF(fExtras ? nullptr : qobject_cast<TNXWVectorViewer_Base *>(viewer))
{
}

bool TViewerLayers::IsCAD() const
{
    // Reads the declared type, not the casts, so IsCAD can be true while getIsFrozen still returns
    // false for a viewer of another class.
    return fViewer && fViewer->ViewerType() == tv_CAD;
}

bool TViewerLayers::IsPDF() const
{
    return fViewer && fViewer->ViewerType() == tv_Vector;
}

int TViewerLayers::LayerCount() const
{
    // A negative count from the viewer reads as 0, so a loop from 0 to LayerCount never runs for
    // it.
    return layered() ? std::max(0, fViewer->LayerCount()) : 0;
}

QString TViewerLayers::getLayerName(int Index) const
{
    return layered() ? fViewer->getLayerName(Index) : QString();
}

TColor TViewerLayers::getLayerColor(int Index) const
{
    // 0 is the colour given for a viewer without layers.
    return layered() ? fViewer->getLayerColor(Index) : 0;
}

bool TViewerLayers::getLayerVisible(int Index) const
{
    return layered() && fViewer->getLayerVisible(Index);
}

void TViewerLayers::setLayerVisible(int Index, bool value) const
{
    if (layered())
        fViewer->setLayerVisible(Index, value);
}

bool TViewerLayers::getHasEntities(int ALayer) const
{
    return layered() && fViewer->getHasEntities(ALayer);
}

void TViewerLayers::BeginUpdate() const
{
    // Unlike the layer calls, this reaches any assigned viewer, layered or not, so BeginUpdate and
    // EndUpdate stay paired in TViewerUpdateScope.
    if (fViewer)
        fViewer->BeginUpdate();
}

void TViewerLayers::EndUpdate() const
{
    if (fViewer)
        fViewer->EndUpdate();
}

void TViewerLayers::Invalidate() const
{
    if (fViewer)
        fViewer->Invalidate();
}

bool TViewerLayers::getIsFrozen(int Index) const
{
    if (fExtras)
        return fExtras->getIsFrozen(Index);
    return fCAD && fCAD->getIsFrozen(Index);
}

void TViewerLayers::FreezeLayer(int ALayer, bool AFreeze) const
{
    if (fExtras)
        fExtras->FreezeLayer(ALayer, AFreeze);
    else if (fCAD)
        fCAD->FreezeLayer(ALayer, AFreeze);
}

QString TViewerLayers::CreateFrozenLayerString() const
{
    if (fExtras)
        return fExtras->CreateFrozenLayerString();
    return fCAD ? fCAD->CreateFrozenLayerString() : QString();
}

void TViewerLayers::UpdateLayout() const
{
    if (fExtras)
        fExtras->UpdateLayout();
    else if (fCAD)
        fCAD->UpdateLayout();
}

void TViewerLayers::SetLayerChangeInhibit(bool value) const
{
    if (fExtras)
        fExtras->SetLayerChangeInhibit(value);
    else if (fCAD)
        fCAD->SetLayerChangeInhibit(value);
}

bool TViewerLayers::HoldsPDFImage() const
{
    if (fExtras)
        return fExtras->HoldsPDFImage();
    // True only when VectorImage() of the vector viewer converts to true.
    return fPDF && fPDF->VectorImage();
}

void TViewerLayers::SetPDFPaintInhibit(bool value) const
{
    if (fExtras)
        fExtras->SetPDFPaintInhibit(value);
    else if (fPDF)
        fPDF->SetPDFPaintInhibit(value);
}

int TViewerLayers::GetPageLayerCount(int APage) const
{
    // A negative count from the extras is clamped to 0 just as one from the PDF class is.
    if (fExtras)
        return std::max(0, fExtras->GetPageLayerCount(APage));
    return fPDF ? std::max(0, fPDF->GetPageLayerCount(APage)) : 0;
}

QString TViewerLayers::GetPageLayerName(int APage, int ALayer) const
{
    if (fExtras)
        return fExtras->GetPageLayerName(APage, ALayer);
    return fPDF ? fPDF->GetPageLayerName(APage, ALayer) : QString();
}

int TViewerLayers::GetPageLayerLayer(int APage, int ALayer) const
{
    if (fExtras)
        return fExtras->GetPageLayerLayer(APage, ALayer);
    // -1 is the answer for a viewer without page layers; the extras' answer is passed on as it is.
    return fPDF ? fPDF->GetPageLayerLayer(APage, ALayer) : -1;
}

int TViewerLayers::GetPageLayerOCG(int APage, int ALayer) const
{
    if (fExtras)
        return fExtras->GetPageLayerOCG(APage, ALayer);
    return fPDF ? fPDF->GetPageLayerOCG(APage, ALayer) : -1;
}
