/*
 * Builds the credits box: a list of credit lines, a resizable form that shows them in a read-only
 * memo inside a group box, and a dialog object that holds the lines and fills the form's memo.
 * Execute_Int hands a new form to a TDialogCall, then runs the base dialog; InitDialog puts the
 * lines, joined by newlines, into the memo only when Form() answers a form.
 */
#include "control/credits_dialog.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

QStringList TallyvaneCredits()
{
    // Each empty QString is a blank line once the lines are joined. The Qt line carries the
    // version of the Qt library loaded at run time, as qVersion answers it.
    return {
        QStringLiteral("Tallyvane XL was made for construction estimators by Quarnstead."),
        QString(),
        QStringLiteral("With help from the following:"),
        QString(),
        QStringLiteral("Qt %1 (Widgets, Print Support, PDF with PDFium, Multimedia): The Qt Company, LGPL-3.0")
            .arg(QString::fromLatin1(qVersion())),
        QStringLiteral("qpdf: PDF structure and content streams, Apache-2.0"),
        QStringLiteral("LibTIFF: TIFF images, including CCITT G3 and G4, libtiff licence"),
        QStringLiteral("GraphicsMagick (Magick++): the other raster formats, MIT licence"),
        QStringLiteral("libzip: DWF and DWFx packages, BSD-3-Clause"),
        QStringLiteral("LibreDWG, as @mlightcad/libredwg-web under Node.js: DWG drawings, GPL-3.0"),
    };
}

// ---------------------------------------------------------------------------------------------------------------
// Tdlg_AdvCredits

Tdlg_AdvCredits::Tdlg_AdvCredits(QWidget *parent)
    : TdlgAdvBasePanelNP(parent)
{
    SetName(QStringLiteral("dlg_AdvCredits"));
    SetCaption(QStringLiteral("Credits"));
    SetBorderStyle(bsSizeable);
    setMinimumSize(500, 400);
    resize(500, 400);
    PosSaver->DefaultWidth = 500;
    PosSaver->DefaultHeight = 400;

    NXWagbMemoCredits = new TNXWAdvGroupBox(pnlDlgMain);
    memCredits = new QPlainTextEdit(NXWagbMemoCredits);
    memCredits->setReadOnly(true);
    memCredits->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *memo = new QVBoxLayout(NXWagbMemoCredits);
    memo->setContentsMargins(8, 8, 8, 8);
    memo->addWidget(memCredits);
    auto *main = new QVBoxLayout(pnlDlgMain);
    main->setContentsMargins(8, 8, 8, 0);
    main->addWidget(NXWagbMemoCredits);

    // Only OK remains, and it is the default button, so Enter closes the box.
    btnCancel->hide();
    btnOK->SetDefault(true);
    pnlButtons->resize(pnlButtons->width(), 49);
    SetButtonsAlign(alBottom);

    // The memo's group box follows every later style change; the current style is applied at once
    // on the next line.
    connect(afsDialog, &TAdvFormStyler::StyleChanged, this, [this](TTMSStyle Style) { applyTheme(Style); });
    applyTheme(afsDialog->Style());
}

void Tdlg_AdvCredits::applyTheme(TTMSStyle Style)
{
    NXWagbMemoCredits->SetComponentStyle(Style);
    // The memo's text takes the dialog's window-text colour, so it matches the theme just applied.
    QPalette p = memCredits->palette();
    p.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    memCredits->setPalette(p);
}

void Tdlg_AdvCredits::pnlButtonsResize()
{
    // Centres OK in the button panel; e.g. a panel 500 by 49 and a button 75 by 25 give x = (500 -
    // 75) / 2 = 212 and y = (49 - 25) / 2 = 12, integer division.
    btnOK->move((pnlButtons->width() - btnOK->width()) / 2, (pnlButtons->height() - btnOK->height()) / 2);
}

// ---------------------------------------------------------------------------------------------------------------
// TNXWAdvCreditsDlg

TNXWAdvCreditsDlg::TNXWAdvCreditsDlg(QWidget *AOwner)
    : TNXWAdvBasePanelDlgNP(AOwner)
{
    Caption = QStringLiteral("Credits");
}

void TNXWAdvCreditsDlg::InitDialog()
{
    TNXWAdvBasePanelDlgNP::InitDialog();
    if (Tdlg_AdvCredits *f = Form())
        f->memCredits->setPlainText(fCredits.join(QLatin1Char('\n')));
}

int TNXWAdvCreditsDlg::Execute_Int()
{
    // The TDialogCall lives to the end of this function, through the base Execute_Int; that call's
    // result is dropped.
    const TDialogCall call(*this, std::make_unique<Tdlg_AdvCredits>(Owner()));
    TNXWAdvBasePanelDlgNP::Execute_Int();
    return 0;
}
