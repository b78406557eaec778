#pragma once
// The modal "Layers" dialog: the layers of the drawing in a viewer, listed as the layer panel lists them, shown and
// hidden (and for a CAD drawing frozen and thawed) one by one or all at once. Every change reaches the viewer at
// once; OK hands the visibility string back to the opener, Cancel leaves it to the opener to apply its own again.
//
// Also here, because the panel and the dialog share them: the five layer images and the
// rules of a layer string (character Layer + 1 belongs to layer Layer; "1" shown or frozen).

#include "platform/vcl/image_list.h"
#include "platform/vcl/notify_event.h"
#include "platform/uipack/string_grid.h"
#include "ui/base_dialog.h"

#include <QPointer>
#include <vector>

class TNXWCustomViewer;
class TViewerLayers;

// Indexes of the layer images.
enum : int { liBulbOff = 0, liBulbOn = 1, liThawed = 2, liFrozen = 3, liClosePanel = 4 };
constexpr int kLayerImageSize = 20;
// Appends the five layer images, drawn at 96 dpi, to a list of 20 x 20 images.
void AddLayerImages(TImageList &list);

// A string shorter than LayerCount + 1 characters gets "1" appended until it has LayerCount + 2.
void PadLayerString(QString &s, int LayerCount);
// Character Layer + 1 is "1"; a character the string does not have counts as "1" (missing layers are shown).
bool LayerCharIsOne(const QString &s, int Layer);
// Sets character Layer + 1, padding the string first (and further with "1" when the layer lies beyond even that);
// a negative layer is ignored.
void SetLayerChar(QString &s, int Layer, bool value, int LayerCount);

class TfrmAdvLayers_II : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TfrmAdvLayers_II(QWidget *parent = nullptr);
    ~TfrmAdvLayers_II() override;

    TNXWCustomViewer *Viewer() const { return fViewer; }
    void SetViewer(TNXWCustomViewer *value) { fViewer = value; }
    const TOCGArray &OCGArray() const { return fOCGArray; }
    void SetOCGArray(const TOCGArray &value) { fOCGArray = value; }
    QString LayersVisible() const { return fLayersVisible; }
    void SetLayersVisible(const QString &value) { fLayersVisible = value; }
    bool IsCAD() const { return fIsCAD; }
    void SetIsCAD(bool value) { fIsCAD = value; }
    bool HideEmptyLayers() const { return fHideEmptyLayers; }
    void SetHideEmptyLayers(bool value) { fHideEmptyLayers = value; }
    int Page() const { return fPage; }
    void SetPage(int value) { fPage = value; }
    TNotifyEvent OnRedrawControl;

    // The grid's columns.
    int VisibleCol() const { return 1; }
    int FrozenCol() const { return fIsCAD ? 2 : -1; }
    int NameCol() const { return fIsCAD ? 3 : 2; }
    // The entry of a displayed row; nullptr outside the table.
    const TOCGArrayEntry *EntryOfRow(int ARow) const;

    TAdvStringGrid *asgLayers = nullptr;
    TImageList ImageList;
    TAdvGlowButton *btnShow = nullptr;
    TAdvGlowButton *btnHide = nullptr;
    TAdvGlowButton *btnFreeze = nullptr;
    TAdvGlowButton *btnThaw = nullptr;

protected:
    void FormShow() override;
    void FormClose(TCloseAction &Action);
    void asgLayersClickCell(int ARow, int ACol);
    void asgLayersGetCellColor(int ARow, int ACol, TGridDrawState AState, QBrush &ABrush, QFont &AFont,
                               QColor &AFontColor);
    void btnShowClick();
    void btnHideClick();
    void btnFreezeClick();
    void btnThawClick();
    void pnlButtonsResize() override;
    void pnlDlgMainResize();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showAll(bool AShow);
    void freezeAll(bool AFreeze);
    void clickVisibility(const TViewerLayers &layers, const TOCGArrayEntry &e, int ARow);
    void clickFrozen(const TViewerLayers &layers, const TOCGArrayEntry &e, int ARow);

    QPointer<TNXWCustomViewer> fViewer;
    TOCGArray fOCGArray;
    QString fLayersVisible;
    bool fIsCAD = false;
    bool fHideEmptyLayers = true;
    int fPage = 1;
    QString fLongestName;
    bool fShown = false;
};
