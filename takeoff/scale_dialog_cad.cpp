/*
 * Runs the drawing-unit form for CAD drawings. The list holds drawing units (millimeter,
 * centimeter, meter, or inch, foot, plus "unknown"), and fFactor is one drawing unit in metres or
 * feet. The owner sees that value times 1200, and for metric also times feet per metre;
 * SetOwnerFactor and SetAutoScaleFactor undo this on the way in through ApplyFactor. After
 * AutoScale or a Manual entry, DetectDrawingUnit matches the factor against the listed units
 * within 2 % and asks before selecting one. The elevation-units choice is offered only when the
 * owner allows it; it is hidden when a metric unit is confirmed or the factor is near a foot.
 */
#include "platform/common/numbers.h"
#include "core/vocabulary.h"
#include "platform/common/scope_guard.h"
#include "takeoff/factor_dialogs.h"
#include "takeoff/scale_dialogs.h"
#include "ui/style_combos.h"
#include "ui/themed_controls.h"

#include <QCheckBox>

#include <cmath>

namespace {

// Feet per metre as stored factors have always been read and written: the two differ in the sixth digit, and
// factors in existing workbooks depend on both.
constexpr double kReadFeetPerMeter = 3.280833;
// The divisor SetAutoScaleFactor applies to metric AutoScale results; SetOwnerFactor and
// OwnerFactor use the read value instead.
constexpr double kWriteFeetPerMeter = 3.28084;
// Owner factor = drawing-unit factor × 1200: a foot (1) is 1200 to the owner, an inch (1/12) is
// 100.
constexpr double kOwnerFactor = 1200;

} // namespace

TdlgAdvScale_cad::TdlgAdvScale_cad(QWidget *parent) : TdlgAdvScale_base(parent)
{
    SetName(QStringLiteral("dlgAdvScale_cad"));
    SetCaption(QStringLiteral("CAD Drawing Unit"));
    HelpContext = CADScaleDialogHelpContext;
    PosSaver->DefaultHeight = 328;
    resize(403, 328);
    // The check box never shows in this form, and SetAllowDisplayFeet hides it again; it only
    // carries the checked state the wrapper reads back.
    cbDisplayFeet = new QCheckBox(QStringLiteral("Display Feet"), gbSelect);
    cbDisplayFeet->hide();
    // Item 0 is relabelled Meters for metric units; StandardElevation looks at item 1 only while
    // the group is shown.
    rgElevation = new TNXWAdvOfficeRadioGroup(gbSelect);
    rgElevation->SetCaption(QStringLiteral("Elevation Units"));
    rgElevation->SetItems({QStringLiteral("Feet"), QStringLiteral("Drawing Units")});
    rgElevation->SetItemIndex(0);
    rgElevation->setGeometry(10, 84, 200, 48);
    rgElevation->hide();
}

void TdlgAdvScale_cad::FillScaleList(bool WithExtra)
{
    cmbScale->clear();
    if (fUnits == kUnitsMetric)
        cmbScale->addItems({QStringLiteral("millimeter"), QStringLiteral("centimeter"), QStringLiteral("meter")});
    else
        cmbScale->addItems({QStringLiteral("inch"), QStringLiteral("foot")});
    if (WithExtra)
        cmbScale->addItem(QStringLiteral("unknown"));
    // A scale not in the list selects "unknown" when that entry was added, otherwise the first
    // entry.
    SelectEntry(fScale, true, WithExtra ? cmbScale->count() - 1 : 0);
}

void TdlgAdvScale_cad::SetScale(const QString &Value)
{
    // An empty value falls back to the system's whole unit, meter or foot.
    if (Value != fScale || fScale.isEmpty())
        fScale = Value.isEmpty() ? (fUnits == kUnitsMetric ? QStringLiteral("meter") : QStringLiteral("foot")) : Value;
    FillScaleList(true);
}

void TdlgAdvScale_cad::SetUnits(int Value)
{
    // Units outside 1..3 become 1.
    if (Value < 1 || Value > 3)
        Value = 1;
    TdlgAdvScale_base::SetUnits(Value);
    FillScaleList(true);
    // While the radio group is set, rgUnitsClick sees fInhibitChanges and does not treat it as a
    // user's click.
    const tvxl::Temporarily inhibit(fInhibitChanges, true);
    rgUnits->SetItemIndex(Value == 2 ? 1 : 0);
    rgElevation->Button(0)->setText(Value == 2 ? QStringLiteral("Meters") : QStringLiteral("Feet"));
}

double TdlgAdvScale_cad::OwnerFactor(int Units, double RealPerUnit)
{
    // Example: a meter (1) gives 1 × 1200 × 3.280833 = 3936.9996.
    if (Units == kUnitsMetric)
        return RealPerUnit * kOwnerFactor * kReadFeetPerMeter;
    return RealPerUnit * kOwnerFactor;
}

double TdlgAdvScale_cad::Factor() const
{
    return OwnerFactor(fUnits, fFactor);
}

void TdlgAdvScale_cad::SetOwnerFactor(double Value)
{
    // A stored metric factor counts feet: the form works in metres.
    ApplyFactor(fUnits == kUnitsMetric ? Value / kReadFeetPerMeter : Value, false);
}

void TdlgAdvScale_cad::SetAutoScaleFactor(double Value)
{
    // Metric results are converted from feet with the write constant, not the read one
    // SetOwnerFactor uses, and are shown with ShowFactor's metric flag.
    if (fUnits == kUnitsMetric)
        ApplyFactor(Value / kWriteFeetPerMeter, true);
    else
        ApplyFactor(Value, false);
}

double TdlgAdvScale_cad::entryFactor(int Index) const
{
    const QString unit = cmbScale->itemText(Index);
    // "unknown" and any other text count as a meter in metric and as an inch otherwise.
    if (fUnits == kUnitsMetric) {
        if (unit == QLatin1String("millimeter"))
            return 0.001;
        return unit == QLatin1String("centimeter") ? 0.01 : 1;
    }
    return unit == QLatin1String("foot") ? 1 : 1.0 / 12;
}

void TdlgAdvScale_cad::selectUnit(const QString &Unit)
{
    SelectEntry(Unit, true, cmbScale->count() - 1);
}

void TdlgAdvScale_cad::ApplyFactor(double Value, bool Flag)
{
    // Example: an owner factor of 100 gives 100 / 1200 = 1/12, an inch.
    double v = Value / kOwnerFactor;
    if (!std::isfinite(v))
        v = 0;
    // A zero or non-finite value never becomes the factor: the selected entry's factor takes its
    // place, or 1 with nothing selected. So with "foot" selected a 0 gives 1, with "inch" 1/12.
    if (v != fFactor || fFactor == 0) {
        if (v != 0)
            fFactor = v;
        else
            fFactor = cmbScale->currentIndex() < 0 ? 1 : entryFactor(cmbScale->currentIndex());
    }
    ShowFactor(fFactor, Flag);
}

void TdlgAdvScale_cad::UnitsChanged()
{
    FillScaleList(true);
    QString unit;
    // Each unit system restarts at its usual drawing unit: 2 at a meter, 3 at a foot, any other at
    // an inch (1/12).
    switch (fUnits) {
    case 2:
        unit = QStringLiteral("meter");
        fFactor = 1;
        break;
    case 3:
        unit = QStringLiteral("foot");
        fFactor = 1;
        break;
    default:
        unit = QStringLiteral("inch");
        fFactor = 1.0 / 12;
        break;
    }
    fScale = unit;
    SelectEntry(fScale, true, cmbScale->count() - 1);
    rgElevation->Button(0)->setText(fUnits == kUnitsMetric ? QStringLiteral("Meters") : QStringLiteral("Feet"));
    cbDisplayFeet->hide();
    ShowFactor(fFactor, false);
    // The owner hears of the change only after the list, factor and label have followed the new
    // units.
    if (OnChangeUnits)
        OnChangeUnits(this, fUnits);
}

void TdlgAdvScale_cad::rgUnitsClick()
{
    if (fInhibitChanges)
        return;
    TdlgAdvScale_base::rgUnitsClick();
    // Reapplying the current entry makes the factor follow the list just refilled for the new
    // units.
    cmbScaleSelect(cmbScale->currentIndex());
}

void TdlgAdvScale_cad::ScaleSelected(int Index)
{
    // With nothing selected, scale and factor stay as they were.
    if (Index < 0)
        return;
    fScale = cmbScale->itemText(Index);
    fFactor = entryFactor(Index);
    rgElevation->Button(0)->setText(fUnits == kUnitsMetric ? QStringLiteral("Meters") : QStringLiteral("Feet"));
    ShowFactor(fFactor, false);
}

bool TdlgAdvScale_cad::askUnit(const QString &Unit)
{
    const QString text = QStringLiteral("The drawing unit appears to be ") + Unit + QStringLiteral(". Press \"Yes\" if "
                                                                                                  "you want to set the "
                                                                                                  "drawing unit to ") +
                         Unit + QLatin1Char('.');
    return DoMessage(QStringLiteral("Set Drawing Unit"), text, mtConfirmation, {mbYes, mbNo}, 0, mbYes) == mrYes;
}

void TdlgAdvScale_cad::DetectDrawingUnit()
{
    rgElevation->hide();
    // The list may have been filled without "unknown" (WMAfterShow fills an empty one so), and
    // detection needs that entry as its fallback.
    if (cmbScale->findText(QStringLiteral("unknown")) < 0)
        FillScaleList(true);
    // The unit stays "unknown" unless a match below is confirmed.
    selectUnit(QStringLiteral("unknown"));
    const auto near = [](double value, double low, double high) { return value >= low && value <= high; };
    if (fUnits == kUnitsMetric) {
        rgElevation->setVisible(fAllowDisplayFeet);
        // Each test allows 2 % either way: a factor of 0.00099 counts as a millimeter, 0.0099 as a
        // centimeter.
        if (near(fFactor, 0.98, 1.02)) {
            if (askUnit(QStringLiteral("a meter"))) {
                fFactor = 1;
                selectUnit(QStringLiteral("meter"));
                rgElevation->hide();
            }
        } else if (near(1000 * fFactor, 0.98, 1.02)) {
            if (askUnit(QStringLiteral("a millimeter"))) {
                fFactor = 0.001;
                selectUnit(QStringLiteral("millimeter"));
                rgElevation->hide();
            }
        } else if (near(100 * fFactor, 0.98, 1.02)) {
            if (askUnit(QStringLiteral("a centimeter"))) {
                fFactor = 0.01;
                selectUnit(QStringLiteral("centimeter"));
                rgElevation->hide();
            }
        }
    } else {
        bool showElevation = true;
        // Near a foot the elevation choice stays hidden whether or not the user confirms.
        if (near(fFactor, 0.98, 1.02)) {
            showElevation = false;
            if (askUnit(QStringLiteral("a foot"))) {
                fFactor = 1;
                selectUnit(QStringLiteral("foot"));
            }
        } else if (near(fFactor, 0.0816667, 0.085)) {
            if (askUnit(QStringLiteral("an inch"))) {
                fFactor = 1.0 / 12;
                selectUnit(QStringLiteral("inch"));
            }
        }
        if (showElevation)
            rgElevation->setVisible(fAllowDisplayFeet);
    }
    // A refused or missing match leaves fScale "unknown" and keeps the measured factor.
    fScale = cmbScale->currentText();
    ShowFactor(fFactor, true);
}

void TdlgAdvScale_cad::FormShow()
{
    TdlgAdvScale_base::FormShow();
    rbArch->hide();
    rbEng->hide();
    // In the second phase the form opens by detecting the unit of the factor the owner passed in.
    if (fPhase_2) {
        FillScaleList(true);
        DetectDrawingUnit();
    }
}

void TdlgAdvScale_cad::WMAfterShow()
{
    TdlgAdvScale_base::WMAfterShow();
    // The base has just shown two decimals; this puts back ShowFactor's text.
    ShowFactor(fFactor, false);
}

void TdlgAdvScale_cad::AutoScaleAnswered(int Result)
{
    // Result 1 starts detection on the new factor; any other result closes the form with it.
    if (Result == 1)
        DetectDrawingUnit();
    else
        SetModalResult(Result);
}

void TdlgAdvScale_cad::ManualEntry()
{
    auto dialog = std::make_unique<TdlgAdvGetFactorCAD>(this);
    dialog->SetUnits(fUnits);
    // RunManualDialog gives nothing on Cancel or on a factor that is not a positive finite number,
    // and the form then stays as it was.
    const std::optional<double> factor = RunManualDialog(std::move(dialog));
    if (!factor)
        return;
    // The entered factor goes in as it is, not divided by kOwnerFactor as ApplyFactor would do.
    fFactor = *factor;
    ShowFactor(fFactor, false);
    DetectDrawingUnit();
}

void TdlgAdvScale_cad::SetAllowDisplayFeet(bool Value)
{
    fAllowDisplayFeet = Value;
    // Only the flag counts: DetectDrawingUnit shows rgElevation by it.
    cbDisplayFeet->hide();
}

void TdlgAdvScale_cad::SetDisplayFeet(bool Value)
{
    cbDisplayFeet->setChecked(Value);
}

bool TdlgAdvScale_cad::StandardElevation() const
{
    // True unless the elevation group is shown (its own hidden flag unset) with Drawing Units
    // chosen.
    return !(!rgElevation->isHidden() && rgElevation->ItemIndex() == 1);
}

void TdlgAdvScale_cad::SetStandardElevation(bool Value)
{
    rgElevation->SetItemIndex(Value ? 0 : 1);
}
