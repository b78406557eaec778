#pragma once
// The "Style Legend": a small stay-on-top tool window beside the takeoff window with one sample per style the
// cells of the current drawing use. It does not block; the takeoff window refreshes it after the user changes a
// style.

#include "ui/base_dialog.h"

#include <QList>
#include <QPointer>
#include <functional>

class QFrame;
class QScrollArea;
class QVBoxLayout;
class TNXWAdvStyleSet;
class TNXWCustomCellList;

class TdlgAdvStyleLegend : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TdlgAdvStyleLegend(QWidget *parent = nullptr);

    // The style sets the samples come from; not owned.
    TComponentRef<TNXWAdvStyleSet> Styleset;
    // The "Close" button's handler; without one the button closes the window.
    std::function<void()> OnCloseDialog;
    QString RegistryKey() const { return RegKey(); }
    void SetRegistryKey(const QString &key) { SetRegKey(key); }

    // Adds a sample for every style the cells use that is not shown yet. Cells are keyed by the style they resolve
    // to, so numbers the style sets do not hold share the one sample of the default style.
    void RefreshStyles(TNXWCustomCellList *CellList);
    // Removes every sample.
    void ClearStyles();

    // The numbers shown, each followed by ";".
    QString ShownStyles() const { return fShown; }
    // The sample panels, top to bottom; each carries its style number as the property "Tag".
    QList<QFrame *> Samples() const { return fSamples; }
    QScrollArea *ScrollBox() const { return fScrollBox; }

protected:
    void pnlButtonsResize() override;

private:
    void addSample();
    void closeClick();
    void themeChanged(TTMSStyle style);

    QScrollArea *fScrollBox;
    QWidget *fSampleArea;
    QVBoxLayout *fSampleLayout;
    QList<QFrame *> fSamples;
    QString fShown;
};

class TAdvStyleLegendDlg : public TNXWAdvBasePanelDlgNP
{
public:
    explicit TAdvStyleLegendDlg(QWidget *AOwner = nullptr);
    ~TAdvStyleLegendDlg() override;

    std::function<void()> OnDialogClose;
    // Not owned; forgotten when its owner frees it.
    TComponentRef<TNXWAdvStyleSet> Styleset;
    // A legend window exists.
    bool LegendVisible() const { return !fLegend.isNull(); }
    TdlgAdvStyleLegend *Legend() const { return fLegend; }

    // Creates the window when there is none (owned by AOwner, else by this component's owner), adds the samples of
    // the cells and shows it without waiting.
    void StyleLegendOpen(TNXWCustomCellList *CellList, QWidget *AOwner = nullptr);
    void StyleLegendRefresh(TNXWCustomCellList *CellList);
    void StyleLegendClear();
    // Closes and frees the window.
    void StyleLegendHide();
    // Closes the window and forgets it; its owner frees it.
    void StyleLegendClose();
    // A minimised window gets its normal state.
    void StyleLegendRestore();

private:
    void initLegend();

    QPointer<TdlgAdvStyleLegend> fLegend;
};
