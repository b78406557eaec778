#pragma once
// What the layer panel and the layers dialog ask of a viewer: the layer interface every viewer has, and besides it
// the frozen state and layout of a CAD viewer and the page layers and paint inhibit of a PDF viewer. The CAD and
// PDF viewers answer the extras through their own classes; a viewer of another class may answer them by
// implementing ILayerViewerExtras. A viewer of any other class has no layers here; asked of a viewer without the
// extras of a kind, frozen reads false, a page has no layers and the operations do nothing.

#include "core/vocabulary.h"

#include <QString>

class TNXWCustomViewer;
class TNXWDXFViewer_Base;
class TNXWVectorViewer_Base;

class ILayerViewerExtras
{
public:
    virtual ~ILayerViewerExtras() = default;
    // CAD.
    virtual bool getIsFrozen(int Index) const = 0;
    virtual void FreezeLayer(int ALayer, bool AFreeze) = 0;
    virtual QString CreateFrozenLayerString() const = 0;
    virtual void UpdateLayout() = 0;
    virtual void SetLayerChangeInhibit(bool value) = 0;
    // PDF.
    virtual bool HoldsPDFImage() const = 0;
    virtual void SetPDFPaintInhibit(bool value) = 0;
    virtual int GetPageLayerCount(int APage) const = 0;
    virtual QString GetPageLayerName(int APage, int ALayer) const = 0;
    virtual int GetPageLayerLayer(int APage, int ALayer) const = 0;
    virtual int GetPageLayerOCG(int APage, int ALayer) const = 0;
};

class TViewerLayers
{
public:
    explicit TViewerLayers(TNXWCustomViewer *viewer);

    TNXWCustomViewer *Viewer() const { return fViewer; }
    bool Assigned() const { return fViewer != nullptr; }
    // By the viewer's type, as the host set it.
    bool IsCAD() const;
    bool IsPDF() const;

    int LayerCount() const;
    QString getLayerName(int Index) const;
    TColor getLayerColor(int Index) const;
    bool getLayerVisible(int Index) const;
    void setLayerVisible(int Index, bool value) const;
    bool getHasEntities(int ALayer) const;
    void BeginUpdate() const;
    void EndUpdate() const;
    void Invalidate() const;

    bool getIsFrozen(int Index) const;
    void FreezeLayer(int ALayer, bool AFreeze) const;
    // Empty for a viewer without frozen layers.
    QString CreateFrozenLayerString() const;
    void UpdateLayout() const;
    void SetLayerChangeInhibit(bool value) const;

    bool HoldsPDFImage() const;
    void SetPDFPaintInhibit(bool value) const;
    int GetPageLayerCount(int APage) const;
    QString GetPageLayerName(int APage, int ALayer) const;
    int GetPageLayerLayer(int APage, int ALayer) const;
    int GetPageLayerOCG(int APage, int ALayer) const;

private:
    // Only the CAD and PDF viewers (and viewers with the extras) have layers; the base viewer's layer members are
    // abstract.
    bool layered() const { return fViewer && (fExtras || fCAD || fPDF); }

    TNXWCustomViewer *fViewer;
    ILayerViewerExtras *fExtras;
    TNXWDXFViewer_Base *fCAD;
    TNXWVectorViewer_Base *fPDF;
};

// BeginUpdate of a viewer for a scope, EndUpdate at its end whichever way it ends.
class TViewerUpdateScope
{
public:
    explicit TViewerUpdateScope(const TViewerLayers &layers) : fLayers(layers) { fLayers.BeginUpdate(); }
    ~TViewerUpdateScope() { fLayers.EndUpdate(); }
    TViewerUpdateScope(const TViewerUpdateScope &) = delete;
    TViewerUpdateScope &operator=(const TViewerUpdateScope &) = delete;

private:
    const TViewerLayers &fLayers;
};

// The PDF page's painting held back for a scope; released at its end (which renders the page again), then the
// viewer repainted.
class TPDFPaintInhibitScope
{
public:
    explicit TPDFPaintInhibitScope(const TViewerLayers &layers) : fLayers(layers) { fLayers.SetPDFPaintInhibit(true); }
    ~TPDFPaintInhibitScope()
    {
        fLayers.SetPDFPaintInhibit(false);
        fLayers.Invalidate();
    }
    TPDFPaintInhibitScope(const TPDFPaintInhibitScope &) = delete;
    TPDFPaintInhibitScope &operator=(const TPDFPaintInhibitScope &) = delete;

private:
    const TViewerLayers &fLayers;
};

// A CAD viewer's layout changes held back for a scope; releasing them applies the layout once.
class TLayerChangeInhibitScope
{
public:
    explicit TLayerChangeInhibitScope(const TViewerLayers &layers) : fLayers(layers)
    {
        fLayers.SetLayerChangeInhibit(true);
    }
    ~TLayerChangeInhibitScope() { fLayers.SetLayerChangeInhibit(false); }
    TLayerChangeInhibitScope(const TLayerChangeInhibitScope &) = delete;
    TLayerChangeInhibitScope &operator=(const TLayerChangeInhibitScope &) = delete;

private:
    const TViewerLayers &fLayers;
};
