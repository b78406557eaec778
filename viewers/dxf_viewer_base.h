#pragma once
// The CAD viewer completed with what the host asks of a loaded drawing: showing a page of a graphic loaded
// elsewhere (for DWF a page is a layout), the layer interface (names, colours, visibility and frozen strings, which
// layers hold entities in the current layout), layouts, display settings, and auto-scrolling.

#include "platform/uipack/stylers.h"
#include "viewers/custom_dxf_viewer.h"

#include <QSet>

#include <vector>

// One external reference of a drawing: a referenced drawing or an image.
struct TXRefInfo
{
    QString FileName; // without folder
    bool Loaded = false;
    QString Path;     // folder with its trailing separator, or empty
};
using TXRefCollection = std::vector<TXRefInfo>;

// The entity under the snap: where it lives, how its block maps to the layout, and the last point snapped.
struct TCADClosestPoint
{
    const cad::TBlock *Block = nullptr;
    const cad::TEntity *Entity = nullptr;
    cad::TMatrix Matrix;
    int Layer = -1;
    TFPoint Point;
};

using TOnImportEntity = std::function<void(const cad::TEntity *AEntity, bool &UseEntity, void *Sender)>;
using TOnAfterImportEntity = std::function<void(const cad::TEntity *AEntity, int AIndex, void *Sender)>;

class TNXWDXFViewer_Base : public TNXWCustomDXFViewer
{
    Q_OBJECT

public:
    TOnImportEntity OnImportEntity;
    TOnAfterImportEntity OnAfterImportEntity;

    explicit TNXWDXFViewer_Base(QWidget *parent = nullptr);
    ~TNXWDXFViewer_Base() override;

    // --- Showing a drawing. The graphic is a CAD drawing held by a TDrawingPtr; anything else leaves the viewer
    // empty.
    using TNXWCustomViewer::setFileNamePaged;
    void setFileNamePaged(const QString &AFileName, int APage, TGraphic *ACADGraphic) override;
    cad::TDrawingPtr CADGraphic() const;
    cad::TCADDrawing *CADImage() const;

    // --- Layers, in the drawing's order; indexes at or past the count answer the defaults.
    int LayerCount() const override;
    QString getLayerName(int Index) const override;
    TColor getLayerColor(int Index) const override;
    bool getLayerVisible(int Index) const override;
    void setLayerVisible(int Index, bool value) override;
    bool getIsFrozen(int Index) const;
    cad::TLayer *getLayer(int Index) const;
    int getLayerIndex(const cad::TLayer *ALayer) const;
    // Sets the frozen flag without repainting.
    void FreezeLayer(int ALayer, bool AFreeze);
    bool getHasEntities(int ALayer) const override;
    QString CreateFrozenLayerString() const;
    void FreezeLayers(const QString &ALayersFrozen);
    void UpdateLayersVisible(QString &AVisibility) override;
    bool LayerChangeInhibit() const { return FLayerChangeInhibit; }
    void SetLayerChangeInhibit(bool value);
    virtual void UpdateLayout();
    // Entities per layer of the current layout, inserted blocks' entities included.
    void CountEntitiesByLayer();
    const std::vector<int> &EntitiesByLayer() const { return FEntitiesByLayer; }
    int EntitiesCount() const;

    // --- Layouts.
    int LayoutCount() const;
    int DefaultLayoutIndex() const;
    const cad::TLayout *CurrentLayout() const;
    const cad::TLayout *getLayouts(int Index) const;
    // Shows another layout of the drawing; one of the same name as the current one (or of another drawing) is
    // ignored.
    void ChangeLayout(const cad::TLayout *newLayout);

    // --- Display.
    bool DisplayColor() const;
    void SetDisplayColor(bool value);
    bool DisplayWeighted() const;
    void SetDisplayWeighted(bool value);
    bool DisplayWhiteBackground() const { return fWhiteBackground; }
    void SetDisplayWhiteBackground(bool value);
    bool EnableHatches() const;
    void SetEnableHatches(bool value);
    bool CustomDraw() const;
    void SetCustomDraw(bool value);
    TFRect DrawingRectangle() const override;
    TNXWRealPoint DrawingExtents() const override;
    TNXWRealPoint DrawingOrigin() const override;
    int DpiX() const override;
    void SetDpiX(int value) override;
    int DpiY() const override;
    void SetDpiY(int value) override;
    double FitScale() const override;
    QPoint ViewerSize() const override;
    // The drawing's SourceRect (drawing units) into DestRect of a painter.
    virtual void DrawRect(QPainter &theCanvas, const TFRect &SourceRect, const QRect &DestRect, bool Rotated);

    // --- Snapping and the entity under it. The snap mask: $100FF while snapping or selecting, $200 otherwise.
    static constexpr unsigned kSnapMaskOn = 0x100FF;
    static constexpr unsigned kSnapMaskOff = 0x200;
    void SetEntitySnap(bool value) override;
    void SetSelectEntityEnable(bool value) override;
    unsigned SnapMask() const { return fSnapMask; }
    int SnapMaskChanges() const { return fSnapMaskChanges; }
    TFPoint GetDrawingCoords(int ACoordX, int ACoordY, QString &AUnits) override;
    const TCADClosestPoint &ClosestPoint() const { return fClosestPt; }
    const cad::TEntity *SelectedEntity() const { return liveEntity(fClosestPt); }
    void ResetSelectedEntity(bool APaint) override;
    int PenWidth() const { return FPenWidth; }
    bool ShowElevation() const { return FShowElevation; }
    void SetShowElevation(bool value) { FShowElevation = value; }
    QString EntityType() const override;
    int EntityCount() const override;
    void IterateEntityPoints() override;
    // Every entity of the current layout, inserted ones included: each is offered to OnImportEntity (those on a
    // missing, hidden or frozen layer, inserts and proxies with UseEntity false), an accepted one's points go to
    // OnIteratePoint, then OnAfterImportEntity follows.
    void IterateEntities();
    void SetTakeoffMode(TViewerTakeoffMode value) override;
    void InvalidateControl() override;

    // --- What the drawing refers to and holds.
    QString XRefSearchPaths() const;
    // Rebuilt on each call; only DWG drawings list their references.
    const TXRefCollection &ExternalReferences();
    QString DrawingInfo() const override;
    // What the drawing shown holds that is not drawn (kinds the readers skip, with counts) and what the reader
    // noted while reading it: one line for a status bar, and the details behind it; empty when nothing.
    QString NotShownText() const;
    QString NotShownDetails() const;
    // The line once per drawing file: the first call after a drawing is shown answers it, later calls for the same
    // file answer nothing, so the user is told once and not at every page turn.
    QString TakeNotShownText();
    void SetPaintInhibit(bool value) override;
    // The styler whose theme the tool windows take; one that is freed is forgotten.
    TAdvFormStyler *FormStyler() const { return fFormStyler; }
    virtual void SetFormStyler(TAdvFormStyler *value) { fFormStyler = value; }

    // --- View.
    void ResetDrawing() override;
    void DoAutoScroll(TNXWScrollMode AScrollMode) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void SaveToBMP(const QString &) {}

private:
    void updateSnapMask();
    // The entity's points in the viewer's drawing coordinates (turned with the drawing), its polyline form for
    // curves; closed tells whether a closing segment belongs to it.
    std::vector<TFPoint> entityPoints(const TCADClosestPoint &c, bool &closed) const;
    void drawSelected(const TCADClosestPoint &c);
    bool layerShown(int layer) const;
    // The snapped entity when it still lies in the drawing shown, else null.
    const cad::TEntity *liveEntity(const TCADClosestPoint &c) const;

    TXRefCollection fXRefCollection;
    QPointer<TAdvFormStyler> fFormStyler;
    TCADClosestPoint fClosestPt;
    TCADClosestPoint fLastEntity;
    unsigned fSnapMask = 0;
    int fSnapMaskChanges = 0;
    int FPenWidth = 3;
    bool FShowElevation = true;
    bool fDisplayWeighted = true;
    bool FLayerChangeInhibit = false;
    bool fWhiteBackground = true;
    mutable int fEntityCount = 0; // the last count, kept as the host reads it
    std::vector<int> FEntitiesByLayer;
    QSet<QString> fNotShownTold;
};
