#pragma once
// Choosing an area fill: the "Select Fill Pattern" dialog (a grid of every fill code with a preview) and the
// lookup edit that shows the current fill as a swatch and opens the dialog from its button.

#include "core/vocabulary.h"
#include "platform/uipack/edit_button.h"
#include "ui/base_dialog.h"

#include <QLabel>
#include <QPointer>

class TdlgAdvFillStyle : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TdlgAdvFillStyle(QWidget *parent = nullptr);

    int FillPattern() const { return fFillPattern; }
    // Also repaints the preview at once.
    void SetFillPattern(int code);
    TColor LineColor() const { return fLineColor; }
    void SetLineColor(TColor color);

    // The pattern grid and the preview box, for the owner's layout and for tests.
    QWidget *PatternGrid() const { return fGrid; }
    QWidget *Preview() const { return fPreview; }

    QLabel *lblSelected = nullptr;

protected:
    void pnlButtonsResize() override;

private:
    friend class TFillPatternBox;
    // A click on the grid at the last pointer position over it.
    void gridClicked();

    QWidget *fGrid = nullptr;
    QWidget *fPreviewPanel = nullptr;
    QWidget *fPreview = nullptr;
    QPoint fLastPos;
    TColor fLineColor = 0;
    int fFillPattern = 1;
};

class TNXWAdvFillStyleLookup : public TAdvEditBtn
{
    Q_OBJECT

public:
    explicit TNXWAdvFillStyleLookup(QWidget *parent = nullptr);

    int SelectedFill() const { return fSelectedFill; }
    // Stores and repaints when different.
    void SetSelectedFill(int code);
    TColor FillColor() const { return fFillColor; }
    void SetFillColor(TColor color);
    // Sets the code without the change handling.
    void SetSelection(int AFill);
    // The UI pack style; the border takes the style's panel colour.
    void SetStyle(int AStyle);

    // The dialog the button opens when no button handler is assigned; not owned.
    TdlgAdvFillStyle *FillDialog() const { return fFillDialog; }
    void SetFillDialog(TdlgAdvFillStyle *dialog) { fFillDialog = dialog; }

protected:
    void DoClickBtn() override;
    void DoChange() override;
    void paintEvent(QPaintEvent *event) override;

private:
    int fSelectedFill = 1;
    TColor fFillColor = 0;
    QPointer<TdlgAdvFillStyle> fFillDialog;
    bool fInhibitChange = false;
};
