// The control form's life and its messages.
#include "control/control_form.h"

#include "control/about_box.h"
#include "control/credits_dialog.h"
#include "control/takeoff_wiring.h"
#include "control/title_dialog.h"
#include "core/cell_info.h"
#include "drawings/open_dialog.h"
#include "platform/vcl/image_list.h"
#include "platform/version/version_info.h"
#include "takeoff/digitizer_adapter.h"
#include "takeoff/os_takeoff_multi.h"
#include "takeoff/scale_dialogs.h"
#include "ui/drive_mapper.h"
#include "ui/message_dialog.h"
#include "ui/settings_saver.h"

// Builds the control form and routes the takeoff adapter's messages through the form's message
// dialog. The constructor reads the version of the control's own file, then applies the adapter's
// project defaults. Only after that does it create the components and the two scale dialogs.
// createScaleDialogs copies the adapter's message handler, so the handler must be set before it
// runs. The destructor tears down the components first and the scale dialogs after them.
TVorrel_IF_Adv::TVorrel_IF_Adv(QWidget *Parent) : QWidget(Parent)
{
}

TVorrel_IF_Adv::~TVorrel_IF_Adv() = default;

TTallyvane_IF_Adv::TTallyvane_IF_Adv(QWidget *Parent)
    : TVorrel_IF_Adv(Parent),
      fCurrentCell_Info(std::make_unique<TNXWCellInfoOS>(kUnitsArchitectural)),
      fNXWAdvMessageDlg(std::make_unique<TNXWAdvMessageDlg>(this)),
      fGetVersionInfo1(std::make_unique<TNXWGetVersionInfo>()),
      fIF_Takeoff(std::make_unique<TNXWAdvDigitizer_InterfaceOSM>())
{
    fGetVersionInfo1->SetFileName(TNXWGetVersionInfo::OwnModuleFileName());
    // The version reader runs only when the control's own file name was found; with an empty name
    // it is never executed.
    if (!fGetVersionInfo1->FileName().isEmpty())
        fGetVersionInfo1->Execute();
    // The adapter and its engines never show a message themselves.
    fIF_Takeoff->OnMessageEvent = [this](const QString &ACaption, const QString &AMessage, TMsgDlgType AMessageType,
                                         TMsgDlgButtons AButtonSet, qint32 AHelpContext, TMsgDlgBtn,
                                         qint32 &AResult, void *) {
        // The dialog's modal result reaches the adapter through AResult; the default button and
        // the last pointer are ignored.
        AResult = ShowMessage(ACaption, AMessage, AMessageType, AButtonSet, AHelpContext);
    };
    // Until the settings are read, the project starts from the adapter's own defaults.
    ApplyProjectDefaults();
    createComponents();
    // The settings file name and the help file are copied into both dialogs as they stand at this
    // point.
    createScaleDialogs();
}

void TTallyvane_IF_Adv::createScaleDialogs()
{
    // Copied once, so both dialogs share the handler the constructor set on the adapter.
    const auto message = fIF_Takeoff->OnMessageEvent;
    // Setting the units first: a wrapper's units choose its starting scale, which the values below replace.
    fScaleDlg = std::make_unique<TNXWAdvScaleDlg_v2>(this);
    fScaleDlg->Caption = QStringLiteral("Scale");
    fScaleDlg->SetINISection(QStringLiteral("CAD Scale Dialog"));
    fScaleDlg->SetUnits(kUnitsArchitectural);
    // 96 matches 1/8" to the foot: 12 in / 0.125 in = 96.
    fScaleDlg->SetFactor(96.0);
    fScaleDlg->SetScale(QStringLiteral("1/8\""));
    fScaleDlg->DualScales = false;
    fScaleDlg->XScale = false;
    fScaleDlg->ShowHelpButton = false;
    fScaleDlg->HelpContext = 5400;
    fScaleDlg_CAD = std::make_unique<TNXWAdvScaleDlg_CAD>(this);
    fScaleDlg_CAD->Caption = QStringLiteral("CAD Drawing Unit");
    fScaleDlg_CAD->HelpContext = 5400;
    fScaleDlg_CAD->SetINISection(QStringLiteral("CAD Scale Dialog"));
    fScaleDlg_CAD->SetUnits(kUnitsArchitectural);
    // A factor of 1.0 with "feet" takes one drawing unit as one foot.
    fScaleDlg_CAD->SetFactor(1.0);
    fScaleDlg_CAD->SetScale(QStringLiteral("feet"));
    // The casts give the initializer list one element type, so one loop wires both dialogs.
    for (TNXWAdvScaleDlg_base *d : {static_cast<TNXWAdvScaleDlg_base *>(fScaleDlg.get()),
                                    static_cast<TNXWAdvScaleDlg_base *>(fScaleDlg_CAD.get())}) {
        d->OnMessageEvent = message;
        d->SetINIFile(fSettingsFile);
        d->SetFont(&fFont);
        d->HelpFile = fHelpFile;
        // The lambdas capture this, so they are valid only while the form lives; the destructor
        // resets both dialogs.
        d->OnDigitizeScale = [this](TdlgAdvScale_base *Sender) { return ScaleDlgDigitizeScale(Sender); };
        d->OnChangeUnits = [this](void *Sender, int Units) { ScaleDlgChangeUnits(Sender, Units); };
    }
}

TTallyvane_IF_Adv::~TTallyvane_IF_Adv()
{
    destroyComponents();
    // The scale dialogs end after destroyComponents, while every other field of the form still
    // exists; the CAD dialog goes last.
    fScaleDlg.reset();
    fScaleDlg_CAD.reset();
}

QString TTallyvane_IF_Adv::ControlVersion() const
{
    return fGetVersionInfo1->FileVerNum();
}

int TTallyvane_IF_Adv::ShowMessage(const QString &Caption, const QString &Message, TMsgDlgType Type,
                                   TMsgDlgButtons Buttons, int HelpContext)
{
    return fNXWAdvMessageDlg->NXWMessageDlg(Caption, Message, Type, Buttons, HelpContext);
}

void TTallyvane_IF_Adv::ShowException(const std::exception &E)
{
    // An Exception shows its own Message; any other std::exception shows what() read as UTF-8.
    const auto *own = dynamic_cast<const Exception *>(&E);
    // The caption is empty, the only button is OK, and the help context is 0.
    ShowMessage(QString(), own ? own->Message() : QString::fromUtf8(E.what()), mtError, TMsgDlgButtons{mbOK}, 0);
}

TProjectDefaults TTallyvane_IF_Adv::programDefaults() const
{
    // Read from the adapter, not from fProject, so the project's own texts and settings never
    // change these values.
    TProjectDefaults d;
    d.DefaultUnits = fIF_Takeoff->DefaultUnits();
    d.DefaultLengthRounding = fIF_Takeoff->DefaultLengthRounding();
    d.DefaultRoundUp = fIF_Takeoff->DefaultRoundUp();
    d.UseDualScaleDefault = fIF_Takeoff->UseDualScaleDefault();
    d.DualScaleDefault = fIF_Takeoff->DualScaleDefault();
    d.DefaultCADColor = fIF_Takeoff->DefaultCADColor();
    d.DefaultCADBonW = fIF_Takeoff->DefaultCADBonW();
    d.DefaultCADThickLines = fIF_Takeoff->DefaultCADThickLines();
    d.ReportTitle1 = fIF_Takeoff->ReportTitle1();
    d.ReportTitle2 = fIF_Takeoff->ReportTitle2();
    d.ReportTitle3 = fIF_Takeoff->ReportTitle3();
    return d;
}
