/*
 * Holds the arithmetic and the widgets of three scale dialogs. The free functions work on plain
 * doubles and return their fallback input whenever a result would not be finite. TdlgAdvGetFactor
 * recomputes its factor from the two length edits on each change. Its fraction edits first write
 * their quotient into the paper length edit and then run the same recomputation.
 * TdlgAdvGetFactorCAD offers only the factor edit, and TdlgAdvScaleDist collects one distance,
 * which can be corrected by a fraction or given in millimetres. Each dialog lays out its controls
 * by hand, once when it is built and again on each resize of pnlDlgMain.
 */
#include "takeoff/factor_dialogs.h"

#include "core/vocabulary.h"
#include "platform/uipack/calculator_dropdown.h"
#include "platform/uipack/numeric_edit.h"
#include "platform/uipack/theme.h"
#include "platform/uipack/win_color.h"
#include "ui/dialog_setup.h"
#include "ui/themed_controls.h"

#include <QEvent>

#include <cmath>

// Example: 1 in on paper equal to 10 ft real gives 10 * 12 / 1 = 120; metric 1 cm equal to 2 m
// gives 2 * 100 / 1 = 200. Every unit code other than kUnitsMetric uses the feet-and-inches form.
double FactorFromLengths(int Units, double Paper, double Real, double Current)
{
    // A zero paper length would divide by zero, and a non-finite input would spread into the
    // factor, so both return Current unchanged.
    if (Paper == 0 || !std::isfinite(Paper) || !std::isfinite(Real))
        return Current;
    const double factor = Units == kUnitsMetric ? Real * 100 / Paper : Real * 12 / Paper;
    // This check still matters with finite inputs: a huge Real over a tiny Paper can overflow to
    // infinity.
    return std::isfinite(factor) ? factor : Current;
}

// Example: 12.75 with 3 / 8 gives 12 + 0.375 = 12.375, so the fraction replaces the decimal part
// rather than adding to it. trunc goes toward zero, so -2.5 with 1 / 4 gives -1.75.
double DistanceWithFraction(double Distance, double Numerator, double Denominator)
{
    if (Denominator == 0)
        return Distance;
    const double d = std::trunc(Distance) + Numerator / Denominator;
    return std::isfinite(d) ? d : Distance;
}

double DistanceInMeters(double Value, bool Millimeters)
{
    // Example: 2500 typed as millimetres gives 2.5; without the flag the value is returned as it
    // was typed.
    return Millimeters ? Value / 1000 : Value;
}

namespace {

// Creates a child of parent with the given number of decimals; signedValues decides whether the
// edit accepts a sign. The initial text is set last, after precision and sign are in place.
TAdvNumericEdit *numberEdit(QWidget *parent, int decimals, const QString &initial, bool signedValues = false)
{
    auto *e = new TAdvNumericEdit(parent);
    e->SetPrecision(decimals);
    e->SetSigned(signedValues);
    e->setText(initial);
    return e;
}

// Applies the border colour of the style's theme to every control passed in. Group boxes and edits
// take the colour converted by WinColorOf, while calculator dropdowns take the QColor itself;
// group boxes are also repainted at once.
void setBorders(TTMSStyle style, std::initializer_list<TAdvGroupBox *> groups, std::initializer_list<TAdvEdit *> edits,
                std::initializer_list<TAdvCalculatorDropdown *> calculators)
{
    const QColor border = ThemeOf(style).Border;
    for (TAdvGroupBox *g : groups) {
        g->SetBorderColor(WinColorOf(border));
        g->update();
    }
    for (TAdvEdit *e : edits)
        e->SetBorderColor(WinColorOf(border));
    for (TAdvCalculatorDropdown *c : calculators)
        c->SetBorderColor(border);
}

} // namespace

// --- paper and real length --------------------------------------------------------------------------------------

TdlgAdvGetFactor::TdlgAdvGetFactor(QWidget *parent) : TdlgAdvBaseNP(parent)
{
    SetUpDialog(*this, {QStringLiteral("dlgAdvGetFactor"), QStringLiteral("Enter Scale Factor"),
                        QStringLiteral("Scale Factor Dialog"), QSize(404, 263), QSize(404, 235)});

    gbScale = new TNXWAdvGroupBox(pnlDlgMain);
    lblEnter = new QLabel(QStringLiteral("Enter the Scale Information:"), gbScale);
    // All four edits start at 1.00, so the lengths read 1 in = 1 ft before any typing; SetUnits
    // then puts the matching factor, 12 or 100, into numFactor.
    numInches = numberEdit(gbScale, 2, QStringLiteral("1.00"));
    Label1 = new QLabel(QStringLiteral("in"), gbScale);
    lblEquals = new QLabel(QStringLiteral("="), gbScale);
    numFeet = numberEdit(gbScale, 2, QStringLiteral("1.00"));
    Label3 = new QLabel(QStringLiteral("ft"), gbScale);
    numNumerator = numberEdit(gbScale, 2, QStringLiteral("1.00"));
    lblSlash = new QLabel(QStringLiteral("/"), gbScale);
    numDenominator = numberEdit(gbScale, 2, QStringLiteral("1.00"));
    lblFraction = new QLabel(QStringLiteral("fraction calculator"), gbScale);

    gbFactor = new TNXWAdvGroupBox(pnlDlgMain);
    lblFactor = new QLabel(QStringLiteral("Factor:"), gbFactor);
    numFactor = new TAdvCalculatorDropdown(gbFactor);
    numFactor->SetPrecision(4);
    numFactor->setText(QStringLiteral("0.0000"));

    // Both lengths feed one handler and both fraction parts feed another, so editing either side
    // of a pair recomputes the same way.
    numInches->OnChange = [this] { numInchesChange(); };
    numFeet->OnChange = [this] { numInchesChange(); };
    numNumerator->OnChange = [this] { numNumeratorChange(); };
    numDenominator->OnChange = [this] { numNumeratorChange(); };
    connect(afsDialog, &TAdvFormStyler::StyleChanged, this, [this](TTMSStyle s) { afsDialogChange(s); });

    setTabOrder(numInches, numFeet);
    setTabOrder(numFeet, numNumerator);
    setTabOrder(numNumerator, numDenominator);
    setTabOrder(numDenominator, numFactor);
    setTabOrder(numFactor, btnOK);
    setTabOrder(btnOK, btnCancel);
    // The layout is registered for later resizes and also run once here, so the controls have
    // geometry before the first resize arrives.
    LayOutOnResize(pnlDlgMain, [this] { pnlDlgMainResize(); });
    pnlDlgMainResize();
}

// Only code 2 switches the labels to cm and m. The factor is reset to the value for 1 paper unit
// equal to 1 real unit (1 in = 1 ft gives 12, 1 cm = 1 m gives 100), whatever the length edits
// hold at the time.
void TdlgAdvGetFactor::SetUnits(int Value)
{
    fUnits = Value;
    const bool metric = Value == 2;
    Label1->setText(metric ? QStringLiteral("cm") : QStringLiteral("in"));
    Label3->setText(metric ? QStringLiteral("m") : QStringLiteral("ft"));
    numFactor->SetFloatValue(metric ? 100 : 12);
}

double TdlgAdvGetFactor::Factor() const
{
    return numFactor->FloatValue();
}

// Runs on each change of numInches or numFeet and at the end of numNumeratorChange. The first
// guard makes it skip while numNumeratorChange is writing numInches.
void TdlgAdvGetFactor::numInchesChange()
{
    if (fSettingPaper)
        return;
    // A length that is no number yet (empty, a lone separator) leaves the factor as it is.
    if (!numInches->IsNumber() || !numFeet->IsNumber())
        return;
    const double paper = numInches->FloatValue();
    // A paper length of 0 is caught here as well as in FactorFromLengths, so the factor edit is
    // not touched at all.
    if (paper == 0)
        return;
    const double factor = FactorFromLengths(fUnits, paper, numFeet->FloatValue(), Factor());
    // Only a changed value is written, so the edit is not reset when the same factor comes out
    // again.
    if (factor != Factor())
        numFactor->SetFloatValue(factor);
}

// Example: 3 / 8 writes 0.375 into numInches; with 10 ft real in imperial units the factor becomes
// 10 * 12 / 0.375 = 320.
void TdlgAdvGetFactor::numNumeratorChange()
{
    if (!numNumerator->IsNumber() || !numDenominator->IsNumber())
        return;
    const double denominator = numDenominator->FloatValue();
    if (denominator != 0) {
        const double paper = numNumerator->FloatValue() / denominator;
        if (std::isfinite(paper)) {
            // The flag makes any numInchesChange reached while numInches is being set return at
            // once, so the factor is computed a single time, by the call after this block.
            fSettingPaper = true;
            numInches->SetFloatValue(paper);
            fSettingPaper = false;
        }
    }
    // This call also runs when the denominator is 0 or the quotient is not finite; the paper
    // length then keeps its old value and the factor is recomputed from it.
    numInchesChange();
}

void TdlgAdvGetFactor::afsDialogChange(TTMSStyle style)
{
    setBorders(style, {gbScale, gbFactor}, {numInches, numFeet, numNumerator, numDenominator}, {numFactor});
}

// OK and Cancel are stacked at the top right. The scale group fills the width to their left and is
// never narrower than 100; the factor group takes the height left below it and is never lower than
// 40. Example: a panel 396 wide with 75-wide buttons puts OK at x 313 and makes the groups 297
// wide.
void TdlgAdvGetFactor::pnlDlgMainResize()
{
    const int m = 8;
    const int w = pnlDlgMain->width();
    btnOK->move(w - btnOK->width() - m, m);
    btnCancel->move(btnOK->x(), btnOK->y() + btnOK->height() + m);
    const int groupWidth = std::max(btnOK->x() - 2 * m, 100);
    gbScale->setGeometry(m, m, groupWidth, 120);
    lblEnter->setGeometry(10, 12, groupWidth - 20, 18);
    numInches->setGeometry(10, 38, 70, 22);
    Label1->setGeometry(84, 38, 24, 22);
    lblEquals->setGeometry(110, 38, 14, 22);
    numFeet->setGeometry(126, 38, 70, 22);
    Label3->setGeometry(200, 38, 24, 22);
    numNumerator->setGeometry(10, 76, 50, 22);
    lblSlash->setGeometry(64, 76, 10, 22);
    numDenominator->setGeometry(76, 76, 50, 22);
    lblFraction->setGeometry(132, 76, groupWidth - 142, 22);
    gbFactor->setGeometry(m, gbScale->y() + gbScale->height() + m, groupWidth,
                          std::max(pnlDlgMain->height() - gbScale->height() - 3 * m, 40));
    lblFactor->setGeometry(10, 12, 50, 22);
    numFactor->setGeometry(64, 12, 120, 22);
}

// --- bare factor ------------------------------------------------------------------------------------------------

TdlgAdvGetFactorCAD::TdlgAdvGetFactorCAD(QWidget *parent) : TdlgAdvBaseNP(parent)
{
    SetUpDialog(*this, {QStringLiteral("dlgAdvGetFactorCAD"), QStringLiteral("Enter Scale Factor"),
                        QStringLiteral("CAD Scale Factor Dialog"), QSize(327, 171), QSize(319, 144)});

    gbFactor = new TNXWAdvGroupBox(pnlDlgMain);
    lblFactor = new QLabel(QStringLiteral("Factor:"), gbFactor);
    numFactor = new TAdvCalculatorDropdown(gbFactor);
    numFactor->SetPrecision(4);
    numFactor->setText(QStringLiteral("0.0000"));
    connect(afsDialog, &TAdvFormStyler::StyleChanged, this, [this](TTMSStyle s) { afsDialogChange(s); });
    setTabOrder(numFactor, btnOK);
    setTabOrder(btnOK, btnCancel);
    LayOutOnResize(pnlDlgMain, [this] { pnlDlgMainResize(); });
    pnlDlgMainResize();
}

double TdlgAdvGetFactorCAD::Factor() const
{
    return numFactor->FloatValue();
}

// Focus goes to the factor edit after the base class has shown the form, so the value can be typed
// at once.
void TdlgAdvGetFactorCAD::FormShow()
{
    TdlgAdvBaseNP::FormShow();
    numFactor->setFocus();
}

void TdlgAdvGetFactorCAD::afsDialogChange(TTMSStyle style)
{
    setBorders(style, {gbFactor}, {}, {numFactor});
}

// Cancel sits at the bottom right with OK to its left. The factor group is 200 wide, centred
// horizontally, and reaches down to just above the buttons, never lower than 40.
void TdlgAdvGetFactorCAD::pnlDlgMainResize()
{
    const int m = 8;
    btnCancel->move(pnlDlgMain->width() - btnCancel->width() - m, pnlDlgMain->height() - btnCancel->height() - m);
    btnOK->move(btnCancel->x() - btnOK->width() - m, btnCancel->y());
    const int groupWidth = 200;
    gbFactor->setGeometry((pnlDlgMain->width() - groupWidth) / 2, m, groupWidth,
                          std::max(btnOK->y() - 2 * m, 40));
    lblFactor->setGeometry(10, 14, 46, 22);
    numFactor->setGeometry(60, 14, groupWidth - 70, 22);
}

// --- known distance ---------------------------------------------------------------------------------------------

TdlgAdvScaleDist::TdlgAdvScaleDist(QWidget *parent) : TdlgAdvBasePanelNP(parent)
{
    SetUpDialog(*this, {QStringLiteral("dlgAdvScaleDist"), QStringLiteral("Scale Distance"),
                        QStringLiteral("Scale Distance Dialog"), QSize(372, 266), QSize(372, 238)});

    lblInstruction = new QLabel(pnlDlgMain);
    lblInstruction->setWordWrap(true);
    numDistance = numberEdit(pnlDlgMain, 4, QStringLiteral("0.0000"), true);
    rgUnits = new TNXWAdvOfficeRadioGroup(pnlDlgMain);
    rgUnits->SetCaption(QStringLiteral("Units"));
    rgUnits->SetColumns(2);
    rgUnits->SetItems({QStringLiteral("meters"), QStringLiteral("millimeters")});
    rgUnits->SetItemIndex(0);
    // The units choice and the fraction calculator both start hidden; FormShow decides which of
    // them appears for the current units.
    rgUnits->hide();
    pnlFraction = new TNXWAdvGroupBox(pnlDlgMain);
    pnlFraction->SetCaption(QStringLiteral("Fraction Calculator"));
    numNumerator = numberEdit(pnlFraction, 0, QStringLiteral("0"));
    lblSlash = new QLabel(QStringLiteral("/"), pnlFraction);
    // The fraction starts as 0 / 12, and editing either part calls numNumeratorChange, which
    // rewrites the distance edit.
    numDenominator = numberEdit(pnlFraction, 0, QStringLiteral("12"));
    pnlFraction->hide();

    numNumerator->OnChange = [this] { numNumeratorChange(); };
    numDenominator->OnChange = [this] { numNumeratorChange(); };
    setTabOrder(numDistance, numNumerator);
    setTabOrder(numNumerator, numDenominator);
    setTabOrder(numDenominator, btnOK);
    LayOutOnResize(pnlDlgMain, [this] { layoutMain(); });
    layoutMain();
}

// Units accepted by IsEnglishUnits get the fraction calculator and a feet prompt. All other units
// hide the calculator and show the metre/millimetre choice only when FAllowMillimeters is set. The
// instruction is replaced on every show, so a text set earlier through SetInstruction does not
// survive.
void TdlgAdvScaleDist::FormShow()
{
    TdlgAdvBasePanelNP::FormShow();
    const bool english = IsEnglishUnits(fUnits);
    pnlFraction->setVisible(english);
    if (english) {
        rgUnits->hide();
        SetInstruction(QStringLiteral("Enter the distance in feet."));
    } else {
        rgUnits->setVisible(FAllowMillimeters);
        SetInstruction(FAllowMillimeters ? QStringLiteral("Enter the distance in meters or millimeters.")
                                         : QStringLiteral("Enter the distance in meters."));
    }
    // The distance is focused and fully selected so that typing replaces its whole content.
    numDistance->setFocus();
    numDistance->selectAll();
}

double TdlgAdvScaleDist::Distance() const
{
    // Millimetres count only with metric units, the option allowed and the second item chosen; in
    // every other case the typed value is returned unchanged.
    const bool millimeters = fUnits == kUnitsMetric && FAllowMillimeters && rgUnits->ItemIndex() == 1;
    return DistanceInMeters(numDistance->FloatValue(), millimeters);
}

bool TdlgAdvScaleDist::DistanceIsNumber() const
{
    return numDistance->IsNumber();
}

// Rewrites numDistance with its whole part plus the fraction on each valid change, e.g. 10.5 with
// 3 / 12 becomes 10.25. The checks here stop before DistanceWithFraction is called, so a
// denominator of 0 leaves the distance as it is.
void TdlgAdvScaleDist::numNumeratorChange()
{
    if (!numNumerator->IsNumber() || !numDenominator->IsNumber() || numDenominator->FloatValue() == 0)
        return;
    const double d = DistanceWithFraction(numDistance->FloatValue(), numNumerator->FloatValue(),
                                          numDenominator->FloatValue());
    numDistance->SetFloatValue(d);
}

// rgUnits and pnlFraction take the same place below the distance edit; FormShow shows at most one
// of them, so they never overlap on screen.
void TdlgAdvScaleDist::layoutMain()
{
    const int m = 8;
    const int w = pnlDlgMain->width() - 2 * m;
    lblInstruction->setGeometry(m, m, w, 34);
    numDistance->setGeometry(m, 48, 120, 22);
    rgUnits->setGeometry(m, 80, std::min(w, 220), 50);
    pnlFraction->setGeometry(m, 80, std::min(w, 220), 56);
    numNumerator->setGeometry(10, 24, 60, 22);
    lblSlash->setGeometry(76, 24, 10, 22);
    numDenominator->setGeometry(90, 24, 60, 22);
}
