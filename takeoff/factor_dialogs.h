#pragma once
// The three small dialogs that give a scale its numbers by hand: "Enter Scale Factor" as a paper length equal to a
// real length (with a fraction calculator for the paper length), "Enter Scale Factor" as a bare factor for CAD
// drawings and metric or engineering units, and "Scale Distance", the real length of a line digitized for a scale.
// The arithmetic is in free functions so it is checked without a window.

#include <QLabel>

#include "ui/base_dialog.h"

class TAdvCalculatorDropdown;
class TAdvNumericEdit;
class TNXWAdvOfficeRadioGroup;

// Real length per paper length as a scale factor: inches per inch (real feet × 12) or centimetres per centimetre
// (real metres × 100) for metric units (2). A paper length of 0, or a result that is no finite number, keeps
// Current.
double FactorFromLengths(int Units, double Paper, double Real, double Current);
// A distance with a fraction: its whole part (truncated) plus Numerator / Denominator; a denominator of 0, or a
// result that is no finite number, keeps Distance.
double DistanceWithFraction(double Distance, double Numerator, double Denominator);
// A typed distance in metres: millimetres are divided by 1000.
double DistanceInMeters(double Value, bool Millimeters);

class TdlgAdvGetFactor : public TdlgAdvBaseNP
{
    Q_OBJECT

public:
    explicit TdlgAdvGetFactor(QWidget *parent = nullptr);

    int Units() const { return fUnits; }
    // Metric (2) measures in cm and m with the factor 100; every other code in inches and feet with 12.
    void SetUnits(int Value);
    double Factor() const;

    TNXWAdvGroupBox *gbScale = nullptr;
    QLabel *lblEnter = nullptr;
    TAdvNumericEdit *numInches = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lblEquals = nullptr;
    TAdvNumericEdit *numFeet = nullptr;
    QLabel *Label3 = nullptr;
    TAdvNumericEdit *numNumerator = nullptr;
    QLabel *lblSlash = nullptr;
    TAdvNumericEdit *numDenominator = nullptr;
    QLabel *lblFraction = nullptr;
    TNXWAdvGroupBox *gbFactor = nullptr;
    QLabel *lblFactor = nullptr;
    TAdvCalculatorDropdown *numFactor = nullptr;

private:
    void numInchesChange();
    void numNumeratorChange();
    void afsDialogChange(TTMSStyle style);
    void pnlDlgMainResize();

    int fUnits = 1;
    bool fSettingPaper = false;
};

class TdlgAdvGetFactorCAD : public TdlgAdvBaseNP
{
    Q_OBJECT

public:
    explicit TdlgAdvGetFactorCAD(QWidget *parent = nullptr);

    int Units() const { return fUnits; }
    void SetUnits(int Value) { fUnits = Value; }
    double Factor() const;

    TNXWAdvGroupBox *gbFactor = nullptr;
    QLabel *lblFactor = nullptr;
    TAdvCalculatorDropdown *numFactor = nullptr;

protected:
    void FormShow() override;

private:
    void afsDialogChange(TTMSStyle style);
    void pnlDlgMainResize();

    int fUnits = 1;
};

class TdlgAdvScaleDist : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TdlgAdvScaleDist(QWidget *parent = nullptr);

    int Units() const { return fUnits; }
    void SetUnits(int Value) { fUnits = Value; }
    bool AllowMillimeters() const { return FAllowMillimeters; }
    void SetAllowMillimeters(bool Value) { FAllowMillimeters = Value; }
    QString Instruction() const { return lblInstruction->text(); }
    void SetInstruction(const QString &Value) { lblInstruction->setText(Value); }
    // The typed distance (metres for metric units when millimetres were allowed and chosen). Zero and negative
    // values are handed on as typed: the caller decides what it accepts.
    double Distance() const;
    // The distance edit holds a number.
    bool DistanceIsNumber() const;

    QLabel *lblInstruction = nullptr;
    TAdvNumericEdit *numDistance = nullptr;
    TNXWAdvOfficeRadioGroup *rgUnits = nullptr;
    TNXWAdvGroupBox *pnlFraction = nullptr;
    TAdvNumericEdit *numNumerator = nullptr;
    QLabel *lblSlash = nullptr;
    TAdvNumericEdit *numDenominator = nullptr;

protected:
    void FormShow() override;

private:
    void numNumeratorChange();
    void layoutMain();

    int fUnits = 1;
    bool FAllowMillimeters = false;
};
