// The members through which the workbook announces itself, opens the setup dialog, copies ribbon pictures and
// prints under a title block.
#include "control/control_form.h"

#include "control/control_themes.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/interaction.h"
#include "platform/version/version_info.h"
#include "takeoff/digitizer_adapter.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>

void TTallyvane_IF_Adv::digitize_setVersion(const QString &Version, bool Use_XLAM)
{
    fXLAVersion = Version;
    fGetVersionInfo1->OnGetRevisionNumber = [this](const QString &, QString &Revision, void *) {
        Revision = fXLAVersion;
    };
    fXLAName = fInstallPath + (Use_XLAM ? QStringLiteral("TallyvaneXL_7.xlam") : QStringLiteral("TallyvaneXL.xla"));
    fAboutCaption = QStringLiteral("About Tallyvane XL");
    InitializeStartup();
}

int TTallyvane_IF_Adv::digitize_Setup()
{
    TNXWAdvDigitizer_InterfaceOSM &a = *fIF_Takeoff;
    try {
        a.SetSetupTheme(fSetupTheme);
        a.SetInstallPath(fInstallPath);
        a.SetTakeoffCursorColorBlue(FTakeoffCursorColorBlue);
        interaction::RequireInteractive();
        const int result = a.Digitize_Setup();
        if (result != mrOk)
            return result;
        fSetupTheme = a.SetupTheme();
        ::ApplyProjectDefaults(fProject, programDefaults(), false);
        if (fSetupTheme != fTheme) {
            if (ThemeChangeWaitsForRestart(fTheme, fSetupTheme)) {
                ShowMessage(QStringLiteral("Change Theme"),
                            QStringLiteral("The selected theme change will be applied the next time Excel is started."),
                            mtInformation, TMsgDlgButtons{mbOK}, 0);
            } else {
                fTheme = fSetupTheme;
                ApplyTheme();
            }
        }
        // The style file and cursor colour are taken over before the settings are written, so a host that ends
        // without closing the control properly still finds them in the file.
        fStyleFile = a.StyleFile();
        fInternalStyleFile = MapUNCPath(fStyleFile);
        a.SetInternalStyleFile(fInternalStyleFile);
        if (a.TakeoffCursorColorBlue() != FTakeoffCursorColorBlue) {
            FTakeoffCursorColorBlue = a.TakeoffCursorColorBlue();
            BuildTakeoffCursors();
        }
        saveSettings();
        return result;
    } catch (const std::exception &e) {
        ShowException(e);
        return 3;
    }
}

void TTallyvane_IF_Adv::CopyImage(int ImageIndex)
{
    // Only the pictures the list holds; any other index, negative ones too, gives an empty picture.
    const QImage picture =
        ImageIndex >= 0 && ImageIndex < fImageList1->Count() ? fImageList1->Image(ImageIndex) : QImage();
    QApplication::clipboard()->setImage(picture);
}

void TTallyvane_IF_Adv::ExecuteTitleDialog(int &Result, void *)
{
    Result = mrOk;
    if (!fProject.ShowPrintTitleDialog)
        return;
    TNXWAdvDigitizer_InterfaceOSM &a = *fIF_Takeoff;
    if (a.OnlyShowTitleNew() &&
        (!a.Job().isEmpty() || !a.Location().isEmpty() || !a.Measurement().isEmpty()))
        return;
    if (!OnShowTitleDialog)
        return;
    TTitleBlockEntries e;
    e.ProjectCaption = a.ReportTitle1();
    e.LocationCaption = a.ReportTitle2();
    e.MeasurementCaption = a.ReportTitle3();
    e.Project = a.Job();
    e.Location = a.Location();
    e.Measurement = a.Measurement();
    e.OnlyShowNew = a.OnlyShowTitleNew();
    Result = mrCancel;
    if (OnShowTitleDialog(e) != mrOk)
        return;
    Result = mrOk;
    a.SetJob(e.Project);
    a.SetLocation(e.Location);
    a.SetMeasurement(e.Measurement);
    a.SetOnlyShowTitleNew(e.OnlyShowNew);
}
