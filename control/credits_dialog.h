#pragma once
// The credits box the About box opens: who the control was made for and by, and the outside libraries this build
// of it uses, in a read-only memo.

#include "ui/base_dialog.h"

#include <QStringList>

class QPlainTextEdit;

// The control's own credit lines: the makers, then each library the build uses.
QStringList TallyvaneCredits();

class Tdlg_AdvCredits : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit Tdlg_AdvCredits(QWidget *parent = nullptr);

    TNXWAdvGroupBox *NXWagbMemoCredits;
    QPlainTextEdit *memCredits;

protected:
    void pnlButtonsResize() override;

private:
    void applyTheme(TTMSStyle Style);
};

class TNXWAdvCreditsDlg : public TNXWAdvBasePanelDlgNP
{
public:
    explicit TNXWAdvCreditsDlg(QWidget *AOwner = nullptr);

    const QStringList &Credits() const { return fCredits; }
    void SetCredits(const QStringList &Lines) { fCredits = Lines; }

    void InitDialog() override;
    // Shows the lines; the memo is never read back. Always answers 0.
    int Execute_Int() override;

    Tdlg_AdvCredits *Form() const { return static_cast<Tdlg_AdvCredits *>(Dialog()); }

private:
    QStringList fCredits;
};
