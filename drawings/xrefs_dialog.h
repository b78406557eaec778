#pragma once
// "External References": the files a CAD drawing refers to (other drawings, underlays, images), whether each was
// found and where, in a grid the estimator can copy to the clipboard.

#include "ui/base_dialog.h"
#include "viewers/dxf_viewer_base.h"

class TAdvGlowButton;
class TAdvStringGrid;
struct TDrawingDialogSettings;

class Tdlg_XRefs : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit Tdlg_XRefs(QWidget *parent = nullptr);

    // The caller's list, read when the dialog is shown; it must outlive the dialog.
    const TXRefCollection *XRefCollection() const { return FXRefCollection; }
    void SetXRefCollection(const TXRefCollection *value) { FXRefCollection = value; }

    // The grid's cells as text: a tab between cells, a line per row, the header row first.
    QString GridText() const;
    void CopyClick();

    void PosSaverRestoring(void *Sender) override;
    void PosSaverSaving(void *Sender) override;

    TAdvStringGrid *sgXRefs = nullptr;
    TAdvGlowButton *btnCopy = nullptr;

protected:
    void FormShow() override;
    void pnlButtonsResize() override;

private:
    void fillGrid();

    const TXRefCollection *FXRefCollection = nullptr;
};

// The takeoff window's "External References..." with its settings: the dialog made, shown modally and freed.
int ShowExternalReferences(const TDrawingDialogSettings &Settings, const TXRefCollection &References,
                           int HelpContext);
