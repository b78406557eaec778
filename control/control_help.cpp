// The form's help, About box, credits and title block dialog, the default browser and the web pages.
#include "control/control_form.h"

#include "control/about_box.h"
#include "control/credits_dialog.h"
#include "control/title_dialog.h"
#include "platform/desktop/desktop.h"
#include "platform/help/help.h"
#include "platform/vcl/cursors.h"
#include "takeoff/digitizer_adapter.h"
#include "ui/message_dialog.h"

// The addresses are build settings (empty unless the build names them).
#ifndef TVXL_WEB_MEETING_URL
#define TVXL_WEB_MEETING_URL ""
#endif
#ifndef TVXL_PRODUCT_URL
#define TVXL_PRODUCT_URL ""
#endif
#ifndef TVXL_SUPPORT_URL
#define TVXL_SUPPORT_URL ""
#endif

namespace {

constexpr int kTitleDlgHelpContext = 1270;
const QString kBrowseCaption = QStringLiteral("Browse for Drawing");

} // namespace

// Builds the title block, credits and About dialogs. It gives them the form's settings file, font
// and the adapter's message handler, then points the adapter's help menu items back at this form.
// fSettingsFile and fFont must be set before this runs, because the dialogs are handed them here.
void TTallyvane_IF_Adv::createHelpComponents()
{
    // The order here is the index SetWebShell takes: 0 is the meeting address, 1 the product
    // address and 2 the support address.
    WebShellAddresses = {QStringLiteral(TVXL_WEB_MEETING_URL), QStringLiteral(TVXL_PRODUCT_URL),
                         QStringLiteral(TVXL_SUPPORT_URL)};
    // This is a copy, so each dialog keeps the handler the adapter had at this moment, and a later
    // change to the adapter's handler does not reach them.
    const auto message = fIF_Takeoff->OnMessageEvent;

    fTitleDlg = std::make_unique<TAdvTitleDlg>(this);
    fTitleDlg->Caption = QStringLiteral("Title Block Entries");
    fTitleDlg->HelpContext = kTitleDlgHelpContext;
    fTitleDlg->SetINISection(QStringLiteral("Report Title Dialog"));
    fTitleDlg->SetINIFile(fSettingsFile);
    fTitleDlg->SetFont(&fFont);
    fTitleDlg->OnMessageEvent = message;
    // The adapter's title block request goes through runTitleDlg, so the entries are changed only
    // when the estimator presses OK.
    OnShowTitleDialog = [this](TTitleBlockEntries &Entries) { return runTitleDlg(Entries); };

    fCreditsDlg = std::make_unique<TNXWAdvCreditsDlg>(this);
    fCreditsDlg->Caption = QStringLiteral("TallyvaneXL Credits");
    fCreditsDlg->SetINISection(QStringLiteral("Credits Dialog"));
    fCreditsDlg->SetINIFile(fSettingsFile);
    fCreditsDlg->SetFont(&fFont);
    fCreditsDlg->SetCredits(TallyvaneCredits());
    fCreditsDlg->OnMessageEvent = message;

    fAboutBox = std::make_unique<TKVAdvAboutBox>(this);
    fAboutBox->OnMessageEvent = message;
    // Double-clicking the About box opens the credits dialog on top of it.
    fAboutBox->OnDoubleClick = [this](void *) { fCreditsDlg->Execute_Int(); };

    TNXWAdvDigitizer_InterfaceOSM &a = *fIF_Takeoff;
    a.SetOnHelpAbout([this](void *) { ShowAboutBox(); });
    a.SetOnHelpContents([this](void *) { ShowHelpContents(); });
    a.SetOnHelpIndex([this](void *) { ShowHelpIndex(); });
}

// The three captions only go into the dialog. Project, location, measurement and OnlyShowNew come
// back, and only on mrOk. Cancel leaves Entries as it was, and the dialog's result is returned
// either way so the caller can tell which happened.
int TTallyvane_IF_Adv::runTitleDlg(TTitleBlockEntries &Entries)
{
    TAdvTitleDlg &d = *fTitleDlg;
    d.ProjectCaption = Entries.ProjectCaption;
    d.LocationCaption = Entries.LocationCaption;
    d.MeasurementCaption = Entries.MeasurementCaption;
    d.Project = Entries.Project;
    d.Location = Entries.Location;
    d.Measurement = Entries.Measurement;
    d.OnlyShowNew = Entries.OnlyShowNew;
    d.SetFormStyler(fAfsMain);
    const int result = d.Execute_Int();
    if (result == mrOk) {
        Entries.Project = d.Project;
        Entries.Location = d.Location;
        Entries.Measurement = d.Measurement;
        Entries.OnlyShowNew = d.OnlyShowNew;
    }
    return result;
}

// The fields are filled again on each call, so a version, name, program file or font set after
// creation shows. An empty fAboutCaption falls back to "About".
void TTallyvane_IF_Adv::ShowAboutBox()
{
    // Like every member of the print and help group, a failure is shown and the call returns normally.
    try {
        // The scope object restores the cursor when the block is left, also when an exception
        // passes to the handler below.
        const THourGlassScope hourglass;
        TKVAdvAboutBox &b = *fAboutBox;
        b.Caption = fAboutCaption.isEmpty() ? QStringLiteral("About") : fAboutCaption;
        b.XLAVersion = fXLAVersion;
        b.XLAName = fXLAName;
        b.EXEName = fAppFile;
        b.SetINIFile(fSettingsFile);
        b.SetFont(&fFont);
        b.SetFormStyler(fAfsMain);
        b.Execute_Int();
    } catch (const std::exception &E) {
        ShowException(E);
    }
}

// If the help file cannot show the context, the reason from ShowHelpContext goes into an error box
// instead of being lost.
void TTallyvane_IF_Adv::showHelpPage(int Context)
{
    QString error;
    if (!ShowHelpContext(fHelpFile, Context, &error))
        ShowMessage(QStringLiteral("Help"), error, mtError, TMsgDlgButtons{mbOK}, 0);
}

void TTallyvane_IF_Adv::ShowHelpContents()
{
    showHelpPage(0);
}

void TTallyvane_IF_Adv::ShowHelpIndex()
{
    showHelpPage(0);
}

// Returns true only when the default browser started. A start that fails, or one that throws,
// shows the reason and returns false.
bool TTallyvane_IF_Adv::digitize_BrowseDwgFile()
{
    try {
        QString error;
        if (StartDefaultBrowser(&error))
            return true;
        ShowMessage(kBrowseCaption, error, mtError, TMsgDlgButtons{mbOK}, 0);
    } catch (const std::exception &E) {
        ShowException(E);
    }
    return false;
}

void TTallyvane_IF_Adv::SetWebShell(int N)
{
    // An index outside the list or an empty address opens nothing. For example, N = 3 with the
    // three addresses above returns at once.
    if (N < 0 || N >= int(WebShellAddresses.size()) || WebShellAddresses[N].isEmpty())
        return;
    OpenUrl(QUrl(WebShellAddresses[N]));
}
