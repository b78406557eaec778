/*
 * Builds the print options and page margins dialogs on the shared panel dialog and lays their
 * controls out by hand whenever the main panel resizes. The options dialog is a set of getters and
 * setters over its controls' states. The margins dialog holds each of its three margins as a trio
 * of radio buttons reached through a Choices record. read and write turn a trio into inches and
 * back. FormShow runs after the owner has filled in the printer's strips and resolution, and
 * disables the widths the printer cannot reach.
 */
#include "printing/print_option_dialogs.h"

#include "platform/vcl/modal_result.h"
#include "ui/focused_help.h"
#include "ui/dialog_setup.h"
#include "ui/themed_controls.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QVariant>
#include <QSpinBox>

#include <algorithm>

// --- print options ----------------------------------------------------------------------------------------------

TdlgAdvPrintOptions::TdlgAdvPrintOptions(QWidget *parent) : TdlgAdvBasePanelNP(parent)
{
    SetUpDialog(*this, {QStringLiteral("dlgAdvPrintOptions"), QStringLiteral("Print Options"),
                        QStringLiteral("Print Options"), QSize(338, 234), QSize(338, 234)});
    HelpContext = 5780;

    cbStyle_2nd = new TAdvOfficeCheckBox(QStringLiteral("Print Style Legend on 2nd Page"), pnlDlgMain);
    rgLegendLocation = new TNXWAdvOfficeRadioGroup(pnlDlgMain);
    rgLegendLocation->SetCaption(QStringLiteral("Style Legend Location"));
    rgLegendLocation->SetItems({QStringLiteral("Upper Left"), QStringLiteral("Lower Left"),
                                QStringLiteral("Upper Right"), QStringLiteral("Lower Right")});
    // Index 1, lower left, stays the location until a caller sets another.
    rgLegendLocation->SetItemIndex(1);
    cbCompressPDF = new TAdvOfficeCheckBox(QStringLiteral("Compress PDF Files"), pnlDlgMain);
    lblDecimalPlaces = new QLabel(QStringLiteral("Decimal Places:"), pnlDlgMain);
    edtDecimalPlaces = new QSpinBox(pnlDlgMain);
    edtDecimalPlaces->setRange(1, 4);
    edtDecimalPlaces->setValue(1);
    lblDecimalSep = new QLabel(QStringLiteral("Decimal Separator:"), pnlDlgMain);
    cmbDecimalSep = new QComboBox(pnlDlgMain);
    cmbDecimalSep->addItems({QStringLiteral("Default"), QStringLiteral("."), QStringLiteral(",")});
    cmbDecimalSep->setCurrentIndex(0);
    // These controls carry help pages of their own for FormHelp's F1 lookup; the other controls
    // fall back to the form's 5780.
    cbStyle_2nd->setProperty("HelpContext", 2140);
    cbCompressPDF->setProperty("HelpContext", 2140);
    edtDecimalPlaces->setProperty("HelpContext", 1080);

    setTabOrder(btnOK, btnCancel);
    LayOutOnResize(pnlDlgMain, [this] { pnlDlgMainResize(); });
    // Run once here so the controls have their places before the first resize arrives.
    pnlDlgMainResize();
}

bool TdlgAdvPrintOptions::FormHelp(int helpContext)
{
    // F1 on a control with a context of its own opens that page; elsewhere the form's.
    return TdlgAdvBasePanelNP::FormHelp(FocusedHelpContext(this, helpContext));
}

bool TdlgAdvPrintOptions::PrintStyle_2nd() const
{
    return cbStyle_2nd->isChecked();
}

void TdlgAdvPrintOptions::SetPrintStyle_2nd(bool Value)
{
    cbStyle_2nd->setChecked(Value);
}

int TdlgAdvPrintOptions::StyleLegendLocation() const
{
    return rgLegendLocation->ItemIndex();
}

void TdlgAdvPrintOptions::SetStyleLegendLocation(int Value)
{
    rgLegendLocation->SetItemIndex(Value);
}

bool TdlgAdvPrintOptions::CompressPDF() const
{
    return cbCompressPDF->isChecked();
}

void TdlgAdvPrintOptions::SetCompressPDF(bool Value)
{
    cbCompressPDF->setChecked(Value);
}

int TdlgAdvPrintOptions::DecimalPlaces() const
{
    return edtDecimalPlaces->value();
}

void TdlgAdvPrintOptions::SetDecimalPlaces(int Value)
{
    edtDecimalPlaces->setValue(Value); // the edit keeps it within 1..4
}

int TdlgAdvPrintOptions::DecimalSeparator() const
{
    return cmbDecimalSep->currentIndex();
}

void TdlgAdvPrintOptions::SetDecimalSeparator(int Value)
{
    // Any index the combo box does not hold falls back to 0, the locale's separator: 5 or -1 both
    // give 0.
    cmbDecimalSep->setCurrentIndex(Value >= 0 && Value < cmbDecimalSep->count() ? Value : 0);
}

void TdlgAdvPrintOptions::pnlDlgMainResize()
{
    const int left = 8;
    // Controls stretch across the panel less 8 pixels on each side, never below zero; rows sit at
    // fixed heights, and the last row ends 228 pixels down.
    const int width = std::max(0, pnlDlgMain->width() - 2 * left);
    cbStyle_2nd->setGeometry(left, 8, width, 20);
    rgLegendLocation->setGeometry(left, 32, width, 112);
    cbCompressPDF->setGeometry(left, 150, width, 20);
    lblDecimalPlaces->setGeometry(left, 178, 110, 22);
    edtDecimalPlaces->setGeometry(left + 114, 176, 48, 24);
    lblDecimalSep->setGeometry(left, 206, 110, 22);
    cmbDecimalSep->setGeometry(left + 114, 204, 80, 24);
}

// --- page margins -----------------------------------------------------------------------------------------------

TdlgAdvMargins::TdlgAdvMargins(QWidget *parent) : TdlgAdvBasePanelNP(parent)
{
    SetUpDialog(*this, {QStringLiteral("dlgAdvMargins"), QStringLiteral("Page Margins"),
                        QStringLiteral("Print Margin Dialog"), QSize(420, 170)});

    // Builds one group box of three width choices with the half inch checked. The buttons come
    // back through the references so each trio lands in its named fields.
    const auto group = [this](const QString &title, TAdvOfficeRadioButton *&q, TAdvOfficeRadioButton *&h,
                              TAdvOfficeRadioButton *&o) {
        auto *box = new TNXWAdvGroupBox(pnlDlgMain);
        box->SetCaption(title);
        q = new TAdvOfficeRadioButton(QStringLiteral("1/4\" (6.3mm)"), box);
        h = new TAdvOfficeRadioButton(QStringLiteral("1/2\" (12.7mm)"), box);
        o = new TAdvOfficeRadioButton(QStringLiteral("1\" (25mm)"), box);
        q->setProperty("Tag", 1);
        h->setProperty("Tag", 2);
        o->setProperty("Tag", 4);
        h->setChecked(true);
        return box;
    };
    GroupBox1 = group(QStringLiteral("Left"), rbLeft_1, rbLeft_2, rbLeft_4);
    GroupBox2 = group(QStringLiteral("Top"), rbTop_1, rbTop_2, rbTop_4);
    GroupBox3 = group(QStringLiteral("Right and Bottom"), rbOther_1, rbOther_2, rbOther_4);
    // The Choices records copy the pointers, so they must be filled after the buttons exist; read,
    // write and adjust reach the buttons only through them.
    fLeft = {rbLeft_1, rbLeft_2, rbLeft_4};
    fTop = {rbTop_1, rbTop_2, rbTop_4};
    fOther = {rbOther_1, rbOther_2, rbOther_4};

    LayOutOnResize(pnlDlgMain, [this] { pnlDlgMainResize(); });
    pnlDlgMainResize();
}

double TdlgAdvMargins::read(const Choices &c)
{
    // The quarter inch wins when checked. The inch counts only while the half inch is not checked.
    // Any other state, including none checked, reads as 0.5.
    if (c.Quarter->isChecked())
        return 0.25;
    if (c.One->isChecked() && !c.Half->isChecked())
        return 1.0;
    return 0.5;
}

void TdlgAdvMargins::write(const Choices &c, double Value)
{
    // The inch is checked first, so any value other than exactly 0.25 or 0.5, such as 0.75, ends
    // on the inch; the tests are exact, so 0.2500001 also gives the inch.
    c.One->setChecked(true);
    if (Value == 0.25)
        c.Quarter->setChecked(true);
    else if (Value == 0.5)
        c.Half->setChecked(true);
}

double TdlgAdvMargins::Margin_L() const
{
    return read(fLeft);
}

void TdlgAdvMargins::SetMargin_L(double Value)
{
    write(fLeft, Value);
}

double TdlgAdvMargins::Margin_T() const
{
    return read(fTop);
}

void TdlgAdvMargins::SetMargin_T(double Value)
{
    write(fTop, Value);
}

double TdlgAdvMargins::Margin_R() const
{
    return read(fOther);
}

void TdlgAdvMargins::SetMargin_R(double Value)
{
    write(fOther, Value);
}

void TdlgAdvMargins::adjust(const Choices &c, double d)
{
    // All three are enabled first so that a smaller strip on a later call lifts the disables left
    // by an earlier one.
    c.Quarter->setEnabled(true);
    c.Half->setEnabled(true);
    c.One->setEnabled(true);
    // The moves run in order: with a strip of 0.6 a checked quarter inch goes to the half inch and
    // then on to the inch; with 0.3 it stops at the half inch and only the quarter inch is
    // disabled.
    if (d > 0.25 && c.Quarter->isChecked())
        c.Half->setChecked(true);
    c.Quarter->setEnabled(d < 0.25);
    if (d > 0.5 && c.Half->isChecked())
        c.One->setChecked(true);
    c.Half->setEnabled(d < 0.5);
    c.One->setEnabled(d < 1);
}

void TdlgAdvMargins::FormShow()
{
    TdlgAdvBasePanelNP::FormShow();
    // A printer that reports no resolution leaves nothing to choose from.
    if (fPPIX <= 0 || fPPIY <= 0) {
        fCloseWindow = true;
        // Queued, so the cancel reaches the dialog from the event loop after FormShow has
        // returned.
        QMetaObject::invokeMethod(this, [this] { SetModalResult(mrCancel); }, Qt::QueuedConnection);
        return;
    }
    // Strips become inches: 60 dots at 200 dots per inch is 0.3, which disables the quarter inch.
    adjust(fLeft, double(fOffset_L) / fPPIX);
    adjust(fTop, double(fOffSet_T) / fPPIY);
    // The right-and-bottom trio takes the larger of the two strips, divided by the vertical
    // resolution.
    adjust(fOther, double(std::max(fOffset_R, fOffSet_B)) / fPPIY);
}

void TdlgAdvMargins::pnlDlgMainResize()
{
    // Three columns, each as wide as its longest choice needs at the least.
    int widest = 0;
    for (TNXWAdvGroupBox *box : {GroupBox1, GroupBox2, GroupBox3})
        for (QObject *child : box->children())
            if (auto *rb = qobject_cast<TAdvOfficeRadioButton *>(child))
                widest = std::max(widest, rb->sizeHint().width());
    // With the widest choice 90 pixels this is 3 × 110 + 24 = 354.
    pnlDlgMain->setMinimumWidth(3 * (widest + 20) + 24);
    // Columns share the panel less 24 pixels: at 420 wide each is 132, placed at x 8, 144 and 280
    // with 4 pixels between.
    const int w = std::max(0, (pnlDlgMain->width() - 24) / 3);
    const int h = std::max(0, pnlDlgMain->height() - 12);
    TNXWAdvGroupBox *boxes[] = {GroupBox1, GroupBox2, GroupBox3};
    for (int i = 0; i < 3; ++i) {
        boxes[i]->setGeometry(8 + i * (w + 4), 8, w, h);
        int y = 24;
        for (QObject *child : boxes[i]->children())
            if (auto *rb = qobject_cast<TAdvOfficeRadioButton *>(child)) {
                // Buttons stack 26 pixels apart from 24 down, in the order they were created.
                rb->setGeometry(10, y, std::max(0, w - 20), 22);
                y += 26;
            }
    }
}
