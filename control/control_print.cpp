// The print members of the control form. The workbook gathers a print as Print_Initiate, Print_Setup, one
// Print_Append per cell and digitize_Print; the print preview lives from Print_Initiate until digitize_Print ends
// it. For the length of digitize_Print the report titles are the project's print captions.
#include "control/cell_texts.h"
#include "control/cell_transaction.h"
#include "control/control_form.h"

#include "core/cell_info.h"
#include "platform/common/scope_guard.h"
#include "takeoff/digitizer_adapter.h"

void TTallyvane_IF_Adv::Print_Setup()
{
    try {
        fIF_Takeoff->SetSRC(fCurrentCell_Info->CellRef);
        fIF_Takeoff->PrintSetup();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

void TTallyvane_IF_Adv::Print_Initiate()
{
    try {
        fIF_Takeoff->SetShowHint(ShowHints());
        fIF_Takeoff->SetSRC(fCurrentCell_Info->CellRef);
        fIF_Takeoff->PrintInitiate();
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

void TTallyvane_IF_Adv::Print_Append(const QString &CellText)
{
    try {
        if (IsTallyvaneCellInt(CellText))
            fIF_Takeoff->PrintAppend(ExtractDrawingData(CellText), fCurrentCell_Info->CellRef);
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

int TTallyvane_IF_Adv::titleDialogResult()
{
    // Without a title dialog to ask, the print goes on as when the project turned the dialog off.
    if (!fIF_Takeoff->OnExecuteTitleDialog)
        return 1;
    int result = 1;
    fIF_Takeoff->OnExecuteTitleDialog(result, this);
    return result;
}

int TTallyvane_IF_Adv::digitize_Print()
{
    TNXWAdvDigitizer_InterfaceOSM &a = *fIF_Takeoff;
    try {
        // A print shows the takeoffs; whatever it touched on the way is put back, so it changes no stored text.
        TCellTransaction transaction(*fIF_Takeoff, *fCurrentCell_Info);
        SyncCurrentCell();
        a.SetSRC(fCurrentCell_Info->CellRef);
        // Without a drawing the preview Print_Initiate made stays for the next try.
        if (!a.DrawingLoaded())
            return 2;

        const QString title1 = a.ReportTitle1(), title2 = a.ReportTitle2(), title3 = a.ReportTitle3();
        // Whatever happens from here on, the settings' titles come back and the preview goes.
        const tvxl::ScopeExit restore([&a, title1, title2, title3] {
            a.SetReportTitle1(title1);
            a.SetReportTitle2(title2);
            a.SetReportTitle3(title3);
            a.PrintTerminate();
        });
        a.SetReportTitle1(fProject.PrintCaption1);
        a.SetReportTitle2(fProject.PrintCaption2);
        a.SetReportTitle3(fProject.PrintCaption3);
        if (a.MultiDrawingPrint()) {
            ShowMessage(QStringLiteral("Print Error"),
                        QStringLiteral("Tallyvane XL is unable to print takeoffs from multiple drawings."), mtError,
                        TMsgDlgButtons{mbOK}, 0);
            return 2;
        }
        if (titleDialogResult() != 1)
            return 2;
        const QString scale = a.Scale();
        const double factor = a.Factor();
        const int units = a.Units();
        const tvxl::ScopeExit restoreScale([&a, scale, factor, units] {
            a.SetScale(scale);
            a.SetFactor(factor);
            a.SetUnits(units);
        });
        a.SetSRC(fCurrentCell_Info->CellRef);
        return a.Digitize_Print(QStringList());
    } catch (const std::exception &e) {
        ShowException(e);
        return 3;
    }
}
