#pragma once
// The docked layer panel beside the drawing: lists the layers of the current drawing (CAD layers with visibility
// and frozen state, or the optional-content groups of a PDF page that hold entities) and lets the user show, hide,
// freeze and thaw them, one by one, all at once or in the modal layers dialog.
//
// The panel does not own the layer state: the host keeps a visibility string and a frozen string per drawing and
// hands them over through the events or as parameters; the panel applies changes to the viewer and writes them
// back into the strings (character Layer + 1 belongs to layer Layer, "1" shown or frozen).

#include "core/vocabulary.h"
#include "platform/uipack/controls.h"
#include "platform/uipack/stylers.h"
#include "platform/uipack/string_grid.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/notify_event.h"
#include "viewers/custom_viewer.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

class TViewerLayers;

using TNXWLayerStringGetEvent = std::function<void(QString &ALayersVisible, void *Sender)>;
using TNXWLayerStringUpdateEvent = std::function<void(const QString &ALayersVisible, void *Sender)>;
using TNXWLayerClickEvent = std::function<void(int Layer, bool LayerVisible, void *Sender)>;

class TNXWLayerPanel_II : public QWidget, public ITMSStyle
{
    Q_OBJECT

public:
    // The screen cursor of context-help mode: a click then only asks for help.
    static constexpr TCursor crHelp = -20;

    explicit TNXWLayerPanel_II(QWidget *parent = nullptr);
    ~TNXWLayerPanel_II() override;

    // --- Events.
    TNXWLayerStringGetEvent OnGetLayerVisibility;
    TNXWLayerStringUpdateEvent OnUpdateLayerVisibility;
    TNXWLayerStringGetEvent OnGetLayerFreeze;
    TNXWLayerStringUpdateEvent OnUpdateLayerFreeze;
    TNXWLayerClickEvent OnLayerClick;
    TNotifyEvent OnShowAllClick;
    TNotifyEvent OnShowNoneClick;
    TNotifyEvent OnInvalidateSnapMatrix;
    TNotifyEvent OnCloseClick;
    TNotifyEvent OnHelpClick;

    // --- Properties.
    TNXWCustomViewer *Viewer() const { return fViewer; }
    // nullptr is ignored.
    void SetViewer(TNXWCustomViewer *value);
    bool HideEmptyLayers() const { return fHideEmptyLayers; }
    // Only with a viewer that is not a PDF viewer: rebuilds the list (not handed back to the host).
    void SetHideEmptyLayers(bool value);
    int Page() const { return FPage; }
    void SetPage(int value) { FPage = value; }
    int ButtonCount() const { return FButtonCount; }
    bool Cleared() const { return fCleared; }
    QString DebugInfo() const { return QString(); }
    const TOCGArray &OCGArray() const { return fOCGArray; }
    qint32 AppColor() const { return FAppColor; }
    void SetAppColor(qint32 value) { FAppColor = value; }
    QString INIFile() const { return FINIFile; }
    void SetINIFile(const QString &value) { FINIFile = value; }
    QString INISection() const { return FINISection; }
    void SetINISection(const QString &value) { FINISection = value; }
    QString RegKey() const { return FRegKey; }
    void SetRegKey(const QString &value) { FRegKey = value; }
    bool UseINI() const { return FUseINI; }
    void SetUseINI(bool value) { FUseINI = value; }
    TTMSStyle Theme() const { return FTheme; }
    void SetTheme(TTMSStyle value) { FTheme = value; }
    // The layer dialog's help topic and font (the owner window's).
    int DialogHelpContext = 0;
    void SetFont(const QFont &value) { FFont = value; }
    TAdvFormStyler *DialogFormStyler() const { return FDialogFormStyler; }
    void SetDialogFormStyler(TAdvFormStyler *value) { FDialogFormStyler = value; }
    TAdvPanelStyler *PanelStyler() const { return FPanelStyler; }
    void SetPanelStyler(TAdvPanelStyler *value);
    TTMSStyle Style() const { return fStyle; }
    const QFont &Font() const { return FFont; }

    // --- Rebuilding and re-applying the list.
    void HandleCADLayers(TNXWCustomViewer *AViewer, QString &AVisibility, bool AShowHideAll, bool AShow);
    void HandlePDFLayers(TNXWCustomViewer *AViewer, QString &AVisibility, bool AShow);
    void UpdateCADLayers(TNXWCustomViewer *AViewer, QString &AVisibility, bool AShowHideAll, bool AShow);
    void UpdatePDFLayers(TNXWCustomViewer *AViewer, QString &AVisibility, bool AShowHideAll, bool AShow);
    void Clear();

    // --- The buttons' and the dialog's work.
    void ShowClick(bool AShow);
    void FreezeClick(bool AFreeze);
    void ShowDialog();

    // --- Single layers and lists of layers, by layer number.
    void HideLayerCAD(TNXWCustomViewer *AViewer, int ALayer, QString &AVisibility);
    void HideLayerPDF(TNXWCustomViewer *AViewer, int ALayer, QString &AVisibility);
    void HideOtherLayersCAD(TNXWCustomViewer *AViewer, int ALayer, QString &AVisibility);
    void HideOtherLayersPDF(TNXWCustomViewer *AViewer, int ALayer, QString &AVisibility);
    void FreezeLayerCAD(TNXWCustomViewer *AViewer, int ALayer, QString &AFrozen);
    void FreezeOtherLayersCAD(TNXWCustomViewer *AViewer, int ALayer, QString &AFrozen);
    void ShowLayerListCAD(TNXWCustomViewer *AViewer, const QList<int> &ALayers, QString &AVisibility);
    void ShowLayerListPDF(TNXWCustomViewer *AViewer, const QList<int> &ALayers, QString &AVisibility);
    void HideLayerListCAD(TNXWCustomViewer *AViewer, const QList<int> &ALayers, QString &AVisibility);
    void HideLayerListPDF(TNXWCustomViewer *AViewer, const QList<int> &ALayers, QString &AVisibility);
    void FreezeLayerListCAD(TNXWCustomViewer *AViewer, const QList<int> &ALayers, QString &AVisibility);
    void ThawLayerListCAD(TNXWCustomViewer *AViewer, const QList<int> &ALayers, QString &AVisibility);

    // --- Styles.
    void SetComponentStyle(TTMSStyle AStyle) override;
    void SetStyle(TAdvNXWStyle AStyle);

    // --- The grid's columns and rows.
    int VisibleCol() const { return 1; }
    int FrozenCol() const { return fIsCADLayout ? 2 : -1; }
    int NameCol() const { return asgLayers->ColCount() - 1; }
    // The entry of a displayed row; nullptr outside the list.
    const TOCGArrayEntry *EntryOfRow(int ARow) const;
    // The displayed row of layer ALayer; -1 when it is not listed.
    int RowOfLayer(int ALayer) const;

    // --- Controls.
    TImageList ilLayers;
    TAdvPanel *pnlCaption = nullptr;
    TAdvPanel *pnlButtons = nullptr;
    TAdvPanel *pnlNoLayers = nullptr;
    TAdvStringGrid *asgLayers = nullptr;
    TAdvGlowButton *sbClosePanel = nullptr;
    TAdvGlowButton *sbFreeze = nullptr;
    TAdvGlowButton *sbThaw = nullptr;
    TAdvGlowButton *sbShow = nullptr;
    TAdvGlowButton *sbHide = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;

    // Wide enough for the swatches and the longest layer name shown (the window gives the panel this width when
    // it shows it).
    QSize sizeHint() const override;

protected:
    // Builds the controls; runs once, from the constructor.
    virtual void Loaded();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void asgLayersClickCell(int ARow, int ACol);
    void asgLayersGetCellColor(int ARow, int ACol, TGridDrawState AState, QBrush &ABrush, QFont &AFont,
                               QColor &AFontColor);
    void clickVisibility(const TViewerLayers &layers, const TOCGArrayEntry &e, int ARow);
    void clickFrozen(const TViewerLayers &layers, const TOCGArrayEntry &e, int ARow);
    void sbShowClick();
    void sbHideClick();
    void sbFreezeClick();
    void sbThawClick();
    // The show/hide-all and freeze/thaw-all buttons: one click each way.
    void showAllClick(bool Show);
    void freezeAllClick(bool Freeze);
    void pnlButtonsResize();
    void asgLayersResize();
    bool helpMode() const { return ScreenCursor() == crHelp; }
    // In help mode a click only asks for its topic: true when it did.
    bool helpClick();

    // Adds row r of the list.
    void addRow(int r, const QString &AName, TColor AColor, int AOCG, int ALayer, bool AVisible, bool AFrozen);
    void setVisibleImage(int ARow, bool AVisible);
    void setFrozenImage(int ARow, bool AFrozen);
    // Shows the grid or the no-layers panel, and enables the buttons, after the list was rebuilt.
    void showListOrNone();
    void selectRow(int ARow);
    // The new state of a row's layer; nullopt leaves the row as it is.
    using TRowState = std::function<std::optional<bool>(const TOCGArrayEntry &)>;
    // Sets the visibility of the listed rows in the viewer (by group for a PDF viewer), their images and, when
    // given, the string; answers the first displayed row set to `named`, -1 when none.
    int applyVisibility(const TViewerLayers &layers, QString *AVisibility, bool byOCG, const TRowState &state,
                        bool named);
    // The same for the frozen state.
    int applyFrozen(const TViewerLayers &layers, QString *AFrozen, const TRowState &state, bool named);
    // After the dialog: frozen images from the viewer, and the frozen string handed to the host when it changed.
    void syncFrozenFromViewer();

    QPointer<TNXWCustomViewer> fViewer;
    TOCGArray fOCGArray;
    int FButtonCount = 0;
    bool fHideEmptyLayers = true;
    bool fCleared = true;
    bool fIsCADLayout = false;
    int FPage = 1;
    TTMSStyle fStyle = tsCustom;
    QFont FFont;
    QPointer<TAdvPanelStyler> FPanelStyler;
    qint32 FAppColor = 0;
    QString FINIFile;
    QString FINISection;
    QString FRegKey;
    bool FUseINI = true;
    TTMSStyle FTheme = tsWindows10;
    QPointer<TAdvFormStyler> FDialogFormStyler;
};
