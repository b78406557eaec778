#pragma once
// The scale dialogs. A drawing's scale is a scale text the estimator recognises ("1/8"", "1:100", "foot") and the
// factor that turns paper or drawing units into real units. The form offers three ways to it: a standard scale or
// drawing unit from a list, a typed factor (Manual, the factor dialogs), or a known distance digitized on the
// drawing (AutoScale, run by the owner through OnDigitizeScale while the form waits).
//
// TdlgAdvScale_v2 serves raster and PDF drawings (factor: real length per paper length), TdlgAdvScale_cad CAD
// drawings (internally real feet or metres per drawing unit, towards its owner 1200 times that). The wrapper
// components create one form per showing, hand the values in and read them back on OK.
//
// Modal results: 1 OK (or a double click on the list), 3 Cancel, -1 when AutoScale on the raster form did not
// complete, and on the CAD form whatever other answer AutoScale gave.

#include <QLabel>
#include <functional>
#include <memory>
#include <optional>

#include "ui/base_dialog.h"

class QCheckBox;
class TdlgAdvBaseNP;
class TdlgAdvScale_base;
class TNXWAdvComboBox;
class TNXWAdvOfficeRadioButton;
class TNXWAdvOfficeRadioGroup;

using TDigScaleChangeEvent = std::function<void(void *Sender, const QString &NewScale, double NewFactor, int NewUnits)>;
using TDigUnitChangeEvent = std::function<void(void *Sender, int Units)>;
// AutoScale: the owner digitizes on the drawing, writes Units, Scale and Factor into the form and answers 1; any
// other answer ends the form.
using TDigScaleClickEvent = std::function<int(TdlgAdvScale_base *Sender)>;

// The posted message after showing that fills the list.
constexpr int WM_SCALE_AFTER_SHOW = 0x0400 + 25;
// Help contexts of the forms and of the Manual factor dialogs.
constexpr int ScaleDialogHelpContext = 263;
constexpr int CADScaleDialogHelpContext = 270;
constexpr int ManualFactorHelpContext = 5430;
// The architectural default scale text, 1/8 inch to the foot.
extern const QString DefaultArchitecturalScale;

class TdlgAdvScale_base : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TdlgAdvScale_base(QWidget *parent = nullptr);
    ~TdlgAdvScale_base() override;

    int Units() const { return fUnits; }
    virtual void SetUnits(int Value);
    QString Scale() const { return fScale; }
    virtual void SetScale(const QString &Value) = 0;
    virtual double Factor() const { return fFactor; }
    virtual void SetFactor(double Value) { ApplyFactor(Value, false); }
    // The factor as the owner stores it, the one Factor gives back: OK without a change gives back what came in.
    virtual void SetOwnerFactor(double Value) { SetFactor(Value); }
    double AutoScaleFactor() const { return Factor(); }
    virtual void SetAutoScaleFactor(double Value) { SetFactor(Value); }
    double ScaleSkew() const { return fScaleSkew; }
    void SetScaleSkew(double Value) { fScaleSkew = Value; }
    bool DualScales() const { return fDualScales; }
    void SetDualScales(bool Value);
    bool XScale() const { return fXScale; }
    void SetXScale(bool Value);
    bool OnScreen() const { return fOnScreen; }
    void SetOnScreen(bool Value) { fOnScreen = Value; }
    bool Phase_2() const { return fPhase_2; }
    void SetPhase_2(bool Value) { fPhase_2 = Value; }
    int OldIndex() const { return fOldIndex; }

    TDigUnitChangeEvent OnChangeUnits;
    TDigScaleClickEvent OnDigitizeScale;

    virtual void FillScaleList(bool WithExtra) = 0;
    virtual void UnitsChanged() = 0;
    virtual void ApplyFactor(double Value, bool Flag) = 0;
    virtual void UpdateDualScaleControls();
    // The factor label: 4 decimals, real units per drawing unit as the manager and the sheet show it; for metric
    // units with Flag "Unknown" for 0.
    void ShowFactor(double Value, bool Flag);

    // The factor dialog of a Manual entry while it is open.
    TdlgAdvBaseNP *ManualDialog() const { return fManualDialog; }

    // Presses of the controls, as a click does.
    void btnDigScaleClick();
    void btnManualClick();
    void cmbScaleSelect(int Index);

    TNXWAdvOfficeRadioGroup *rgUnits = nullptr;
    TNXWAdvGroupBox *gbAutoScale = nullptr;
    TAdvGlowButton *btnDigScale = nullptr;
    TNXWAdvGroupBox *gbManual = nullptr;
    TAdvGlowButton *btnManual = nullptr;
    TNXWAdvGroupBox *gbSelect = nullptr;
    TNXWAdvComboBox *cmbScale = nullptr;
    TNXWAdvOfficeRadioButton *rbArch = nullptr;
    TNXWAdvOfficeRadioButton *rbEng = nullptr;
    QLabel *lblFactorCaption = nullptr;
    QLabel *lblFactor = nullptr;
    TAdvGlowButton *btnHelp = nullptr;

protected:
    void FormShow() override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void pnlButtonsResize() override;
    void reject() override;

    virtual void WMAfterShow();
    // The list entry's handling after the skew was cleared.
    virtual void ScaleSelected(int Index) = 0;
    virtual void AutoScaleAnswered(int Result) = 0;
    virtual void ManualEntry() = 0;
    virtual QString BaseCaption() const = 0;
    virtual QString HorizontalCaption() const = 0;
    virtual QString VerticalCaption() const = 0;
    // Runs a Manual factor dialog set up from this form; answers its factor when confirmed with a usable one.
    std::optional<double> RunManualDialog(std::unique_ptr<TdlgAdvBaseNP> dialog);
    // Selects the entry of a text (exactly, or case-insensitively), else Fallback; answers the index selected.
    int SelectEntry(const QString &Text, bool CaseInsensitive, int Fallback);
    void rbArchClick();
    void rbEngClick();
    virtual void rgUnitsClick();
    void layoutMain();
    // The window as tall as its groups and the margin below them.
    void fitHeight();

    int fUnits = 1;
    QString fScale;
    double fFactor = 0;
    int fOldIndex = -1;
    bool fInhibitChanges = false;
    bool fOnScreen = false;
    bool fPhase_2 = false;
    bool fDualScales = false;
    bool fXScale = false;
    double fScaleSkew = 0;
    TdlgAdvBaseNP *fManualDialog = nullptr;
};

class TdlgAdvScale_v2 : public TdlgAdvScale_base
{
    Q_OBJECT

public:
    explicit TdlgAdvScale_v2(QWidget *parent = nullptr);

    void SetUnits(int Value) override;
    void SetScale(const QString &Value) override;
    void FillScaleList(bool WithExtra) override;
    void UnitsChanged() override;
    void ApplyFactor(double Value, bool Flag) override;

protected:
    void FormShow() override;
    void ScaleSelected(int Index) override;
    void AutoScaleAnswered(int Result) override;
    void ManualEntry() override;
    QString BaseCaption() const override { return QStringLiteral("Scale"); }
    QString HorizontalCaption() const override { return QStringLiteral("Horizontal Scale"); }
    QString VerticalCaption() const override { return QStringLiteral("Vertical Scale"); }

private:
    void applyRow(const QString &Scale, double Factor);
};

class TdlgAdvScale_cad : public TdlgAdvScale_base
{
    Q_OBJECT

public:
    explicit TdlgAdvScale_cad(QWidget *parent = nullptr);

    void SetUnits(int Value) override;
    void SetScale(const QString &Value) override;
    // Towards the owner: 1200 × feet per drawing unit (metric: × 3.280833 more).
    double Factor() const override;
    void SetOwnerFactor(double Value) override;
    // The factor the owner stores for a drawing unit of RealPerUnit feet (English) or metres (metric).
    static double OwnerFactor(int Units, double RealPerUnit);
    void SetAutoScaleFactor(double Value) override;
    void FillScaleList(bool WithExtra) override;
    void UnitsChanged() override;
    void ApplyFactor(double Value, bool Flag) override;
    // After a measured or typed factor: offers the drawing unit the factor is close to.
    void DetectDrawingUnit();
    // Real feet or metres per drawing unit.
    double InternalFactor() const { return fFactor; }

    int DPI = 100;
    bool AllowDisplayFeet() const { return fAllowDisplayFeet; }
    void SetAllowDisplayFeet(bool Value);
    bool DisplayFeet() const { return true; }
    void SetDisplayFeet(bool Value);
    bool StandardElevation() const;
    void SetStandardElevation(bool Value);

    QCheckBox *cbDisplayFeet = nullptr;
    TNXWAdvOfficeRadioGroup *rgElevation = nullptr;

protected:
    void FormShow() override;
    void WMAfterShow() override;
    void ScaleSelected(int Index) override;
    void AutoScaleAnswered(int Result) override;
    void ManualEntry() override;
    void rgUnitsClick() override;
    QString BaseCaption() const override { return QStringLiteral("CAD Drawing Unit"); }
    QString HorizontalCaption() const override { return QStringLiteral("CAD Drawing Unit (Horizontal)"); }
    QString VerticalCaption() const override { return QStringLiteral("CAD Drawing Unit (Vertical)"); }

private:
    // The factor of a list entry, as choosing it gives.
    double entryFactor(int Index) const;
    // Selects a drawing unit by its name, else the last entry ("unknown").
    void selectUnit(const QString &Unit);
    bool askUnit(const QString &Unit);

    bool fAllowDisplayFeet = false;
};

// The wrapper components: one form per showing.
class TNXWAdvScaleDlg_base : public TNXWAdvBasePanelDlgNP
{
public:
    explicit TNXWAdvScaleDlg_base(QWidget *AOwner = nullptr);

    // While the form exists these read the form.
    int Units() const;
    // Keeps 1, 2 or 3; anything else becomes 1.
    virtual void SetUnits(int Value);
    QString Scale() const;
    void SetScale(const QString &Value) { fScale = Value; }
    double Factor() const;
    void SetFactor(double Value) { fFactor = Value; }
    double ScaleSkew = 0;
    bool DualScales = false;
    bool XScale = false;
    bool ShowHelpButton = true;
    bool OnScreen = false;

    TDigScaleChangeEvent OnChangeScale;
    TDigUnitChangeEvent OnChangeUnits;
    TDigScaleClickEvent OnDigitizeScale;

    int Execute_Int() override;
    // The second phase: the form starts from a factor measured beforehand.
    int Execute_2();

    TdlgAdvScale_base *Form() const { return static_cast<TdlgAdvScale_base *>(Dialog()); }

protected:
    virtual std::unique_ptr<TdlgAdvScale_base> CreateForm() = 0;
    virtual void TransferIn(TdlgAdvScale_base *form) { (void)form; }
    virtual void TransferOut(TdlgAdvScale_base *form) { (void)form; }

    int fUnits = 1;
    QString fScale;
    double fFactor = 0;

private:
    int run(bool phase2);
};

class TNXWAdvScaleDlg_v2 : public TNXWAdvScaleDlg_base
{
public:
    explicit TNXWAdvScaleDlg_v2(QWidget *AOwner = nullptr);
    void SetUnits(int Value) override;

protected:
    std::unique_ptr<TdlgAdvScale_base> CreateForm() override;
};

class TNXWAdvScaleDlg_CAD : public TNXWAdvScaleDlg_base
{
public:
    explicit TNXWAdvScaleDlg_CAD(QWidget *AOwner = nullptr);
    void SetUnits(int Value) override;

    int DPI = 100;
    bool AllowDisplayFeet = false;
    bool DisplayFeet = false;
    bool StandardElevation = true;

protected:
    std::unique_ptr<TdlgAdvScale_base> CreateForm() override;
    void TransferIn(TdlgAdvScale_base *form) override;
    void TransferOut(TdlgAdvScale_base *form) override;
};
