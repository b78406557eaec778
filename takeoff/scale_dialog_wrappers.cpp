/*
 * Wraps the scale forms as dialogs that keep units, scale and factor while no form exists and
 * report the form's own values while one is up. run builds a fresh form, hands it the settings,
 * shows it modally, and on OK copies the results back and calls OnChangeScale. The form is taken
 * back at scope exit whatever the result. The v2 and CAD classes supply the form type and each
 * unit system's default scale and factor; the CAD class also passes extra settings in and out.
 */
#include "platform/common/scope_guard.h"
#include "core/vocabulary.h"
#include "platform/vcl/screen.h"
#include "takeoff/scale_dialogs.h"

TNXWAdvScaleDlg_base::TNXWAdvScaleDlg_base(QWidget *AOwner) : TNXWAdvBasePanelDlgNP(AOwner) {}

int TNXWAdvScaleDlg_base::Units() const
{
    // With a form up these come from it, so an owner asking during the modal loop sees its current
    // values.
    return Form() ? Form()->Units() : fUnits;
}

void TNXWAdvScaleDlg_base::SetUnits(int Value)
{
    // Units outside 1..3 become 1.
    fUnits = Value >= 1 && Value <= 3 ? Value : 1;
}

QString TNXWAdvScaleDlg_base::Scale() const
{
    return Form() ? Form()->Scale() : fScale;
}

double TNXWAdvScaleDlg_base::Factor() const
{
    return Form() ? Form()->Factor() : fFactor;
}

int TNXWAdvScaleDlg_base::Execute_Int()
{
    return run(false);
}

int TNXWAdvScaleDlg_base::Execute_2()
{
    return run(true);
}

int TNXWAdvScaleDlg_base::run(bool phase2)
{
    // TakeDialog runs at scope exit on every path, including after ShowModal returns.
    SetDialog(CreateForm());
    const tvxl::ScopeExit freeForm([this] { TakeDialog(); });
    TdlgAdvScale_base *form = Form();
    InitDialog();
    form->SetDualScales(DualScales);
    form->SetXScale(XScale);
    TransferIn(form);
    form->OnDigitizeScale = OnDigitizeScale;
    form->OnChangeUnits = OnChangeUnits;
    // Units go in before scale and factor: the form's SetScale picks its default by units, and its
    // SetOwnerFactor converts by them.
    form->SetUnits(fUnits >= 1 && fUnits <= 3 ? fUnits : 1);
    form->SetScale(fScale);
    form->SetOwnerFactor(fFactor);
    form->SetScaleSkew(ScaleSkew);
    form->btnHelp->setVisible(ShowHelpButton);
    form->SetPhase_2(phase2);

    const TDefaultCursorScope cursor;
    const int result = form->ShowModal();
    // On Cancel or any other result the stored values stay as they were.
    if (result == mrOk) {
        fScale = form->Scale();
        fUnits = form->Units();
        fFactor = form->Factor();
        ScaleSkew = form->ScaleSkew();
        TransferOut(form);
        if (OnChangeScale)
            OnChangeScale(this, fScale, fFactor, fUnits);
    }
    return result;
}

TNXWAdvScaleDlg_v2::TNXWAdvScaleDlg_v2(QWidget *AOwner) : TNXWAdvScaleDlg_base(AOwner)
{
    HelpContext = ScaleDialogHelpContext;
}

void TNXWAdvScaleDlg_v2::SetUnits(int Value)
{
    TNXWAdvScaleDlg_base::SetUnits(Value);
    // The defaults follow the clamped units, not the value passed in.
    switch (fUnits) {
    case 2:
        fScale = QStringLiteral("1:1000");
        fFactor = 1000;
        break;
    case 3:
        fScale = QStringLiteral("1:100");
        fFactor = 1200;
        break;
    default:
        fScale = DefaultArchitecturalScale;
        fFactor = 96;
        break;
    }
}

std::unique_ptr<TdlgAdvScale_base> TNXWAdvScaleDlg_v2::CreateForm()
{
    return std::make_unique<TdlgAdvScale_v2>(Owner());
}

TNXWAdvScaleDlg_CAD::TNXWAdvScaleDlg_CAD(QWidget *AOwner) : TNXWAdvScaleDlg_base(AOwner)
{
    HelpContext = CADScaleDialogHelpContext;
}

void TNXWAdvScaleDlg_CAD::SetUnits(int Value)
{
    TNXWAdvScaleDlg_base::SetUnits(Value);
    // The CAD form takes its scale as a unit name.
    fScale = fUnits == kUnitsMetric ? QStringLiteral("meter") : QStringLiteral("foot");
    fFactor = 1.0;
}

std::unique_ptr<TdlgAdvScale_base> TNXWAdvScaleDlg_CAD::CreateForm()
{
    return std::make_unique<TdlgAdvScale_cad>(Owner());
}

void TNXWAdvScaleDlg_CAD::TransferIn(TdlgAdvScale_base *form)
{
    // CreateForm of this class makes a TdlgAdvScale_cad, which this cast assumes.
    auto *cad = static_cast<TdlgAdvScale_cad *>(form);
    cad->DPI = DPI;
    cad->SetOnScreen(OnScreen);
    cad->SetAllowDisplayFeet(AllowDisplayFeet);
    cad->SetDisplayFeet(DisplayFeet);
}

void TNXWAdvScaleDlg_CAD::TransferOut(TdlgAdvScale_base *form)
{
    auto *cad = static_cast<TdlgAdvScale_cad *>(form);
    DisplayFeet = cad->DisplayFeet();
    StandardElevation = cad->StandardElevation();
}
