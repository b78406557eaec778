#pragma once
// The base of every themed dialog and the wrapper component dialogs are shown through. The form brings the look
// (form styler, white dialog panel, OK and Cancel glow buttons), the settings saver with the dialog's placement,
// help, and the message event through which a dialog asks its owner to show a message. The wrapper copies its
// properties into the form, shows it modally and reports the modal result.

#include <QFont>
#include <QPointer>
#include <memory>

#include "core/vocabulary.h"
#include "platform/uipack/controls.h"
#include "platform/uipack/stylers.h"
#include "platform/vcl/align_layout.h"
#include "platform/vcl/form.h"
#include "platform/vcl/free_notification.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/screen.h"
#include "ui/settings_saver.h"
#include "ui/style_combos.h"


class TdlgAdvBaseNP : public TForm
{
    Q_OBJECT

public:
    explicit TdlgAdvBaseNP(QWidget *parent = nullptr);
    ~TdlgAdvBaseNP() override;

    qint32 AppColor() const { return afsDialog->AppColor(); }
    void SetAppColor(qint32 color);
    TAdvFormStyler *DialogFormStyler() const { return afsDialog; }
    QString INIFile() const { return PosSaver->IniName; }
    virtual void SetINIFile(const QString &value);
    QString RegKey() const { return PosSaver->RegKey; }
    virtual void SetRegKey(const QString &value);
    bool UseINI() const { return !PosSaver->UseRegistry; }
    virtual void SetUseINI(bool value);
    QString INISection() const { return PosSaver->IniSection(); }
    virtual void SetINISection(const QString &value);
    TTMSStyle Theme() const { return afsDialog->Style(); }
    void SetTheme(TTMSStyle style) { afsDialog->SetStyle(style); }
    TNXWMessageDialogEvent OnMessageEvent;

    void SetDialogCaption(const QString &caption) { SetCaption(caption); }

    // Raises OnMessageEvent and answers what its handler left in AResult; 0 without a handler.
    int DoMessage(const QString &ACaption, const QString &AMessage, TMsgDlgType ADlgType, TMsgDlgButtons AButtons,
                  int AHelpContext, TMsgDlgBtn ADefaultButton);

    // The settings saver's handlers; dialogs with settings of their own extend them, calling these first.
    virtual void PosSaverRestoring(void *Sender);
    virtual void PosSaverSaving(void *Sender);

    TAdvPanel *pnlDialog;
    TNXWAdvGroupBox *pnlDlgMain;
    TAdvGlowButton *btnOK;
    TAdvGlowButton *btnCancel;
    TAdvFormStyler *afsDialog;
    TAdvPanelStyler *apsDialog;
    TImageList ilBase;
    std::unique_ptr<TFormPosSaver> PosSaver;

    // The window is now shown at newDpi (its sizes were made for oldDpi): the size constraints and the size are
    // scaled, and the button glyphs drawn again for the new resolution.
    virtual void ResolutionChanged(int oldDpi, int newDpi);
    TScreenResolutionWatch *ResolutionWatch() const { return fResolutionWatch; }

protected:
    void Loaded() override;
    virtual void FormShow();
    virtual void FormActivate();
    virtual void FormCloseQuery(bool &CanClose);
    bool FormHelp(int helpContext) override;
    // Failures inside the form's handlers (settings that cannot be written, say) go to the owner as an error message.
    void HandleException(const QString &message) override;

    // Docks the panels inside the dialog panel.
    TAlignLayout *DialogLayout() const { return fDialogLayout; }

    bool fWindows8 = false;
    TTMSStyle fCurrentTheme = tsCustom;
    bool fHeightAdjusted = false;
    bool fActivated = false;
    int fLastScreenPixelsPerInch = 0;

private:
    // The OK and Cancel glyphs, drawn for 96 dpi and scaled to dpi.
    void makeGlyphs(int dpi);

    TAlignLayout *fDialogLayout;
    TScreenResolutionWatch *fResolutionWatch;
    // Shown and not yet activated: its place is checked once the window system has framed it.
    bool fPlaceWhenFramed = false;
};

class TdlgAdvBasePanelNP : public TdlgAdvBaseNP
{
    Q_OBJECT

public:
    explicit TdlgAdvBasePanelNP(QWidget *parent = nullptr);

    TNXWAdvGroupBox *pnlButtons;

    // A derived dialog may dock the button panel elsewhere (bottom: a row; otherwise a column).
    void SetButtonsAlign(TAlign align);
    TAlign ButtonsAlign() const;

protected:
    virtual void pnlButtonsResize();
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Forms keep wrappers of their owners (a colour dialog, the style sets) through TComponentRef.
class TNXWAdvBaseDlgNP : public TFreeNotifier
{
public:
    explicit TNXWAdvBaseDlgNP(QWidget *AOwner = nullptr);
    virtual ~TNXWAdvBaseDlgNP();
    TNXWAdvBaseDlgNP(const TNXWAdvBaseDlgNP &) = delete;
    TNXWAdvBaseDlgNP &operator=(const TNXWAdvBaseDlgNP &) = delete;

    QString Caption;
    TAdvFormStyler *FormStyler() const { return fFormStyler; }
    void SetFormStyler(TAdvFormStyler *styler) { fFormStyler = styler; }
    TNXWMessageDialogEvent OnMessageEvent;
    qint32 AppColor = 0;
    // Kept as a reference and copied into the form at Execute; an empty reference is ignored.
    void SetFont(const QFont *font)
    {
        if (font)
            fFont = font;
    }
    const QFont *Font() const { return fFont; }
    QString HelpFile;
    bool ShowHints = false;
    int HelpContext = 0;

    virtual void SetINIFile(const QString &value) { fINIFile = value; }
    virtual void SetINISection(const QString &value) { fINISection = value; }
    virtual QString GetINIFile() const { return fINIFile; }
    virtual QString GetINISection() const { return fINISection; }
    virtual bool GetUseRegistry() const { return fUseRegistry; }
    virtual void SetUseRegistry(bool value) { fUseRegistry = value; }
    virtual void SetRegKey(const QString &value) { fRegKey = value; }
    virtual QString GetRegKey() const { return fRegKey; }
    bool GetUseINI() const { return !GetUseRegistry(); }
    void SetUseINI(bool value) { SetUseRegistry(!value); }

    virtual void InitDialog();
    virtual bool Execute();
    virtual int Execute_Int();

    TdlgAdvBaseNP *Dialog() const { return fDialog.get(); }
    QWidget *Owner() const { return fOwner; }

protected:
    // Derived wrappers create their form and hand it over here.
    void SetDialog(std::unique_ptr<TdlgAdvBaseNP> dialog) { fDialog = std::move(dialog); }
    std::unique_ptr<TdlgAdvBaseNP> TakeDialog() { return std::move(fDialog); }

    // One Execute's own form: it is the wrapper's dialog while the scope lives and is freed when the scope ends.
    // Execute may be entered again while its form shows (a timer, messages processed under the modal loop); the
    // inner call gets a form of its own, and the outer call's form is the dialog again when the inner one ends, so
    // no call ever loses the form it is waiting on.
    class TDialogCall
    {
    public:
        TDialogCall(TNXWAdvBaseDlgNP &wrapper, std::unique_ptr<TdlgAdvBaseNP> form);
        ~TDialogCall();
        TDialogCall(const TDialogCall &) = delete;
        TDialogCall &operator=(const TDialogCall &) = delete;

    private:
        TNXWAdvBaseDlgNP &fWrapper;
        std::unique_ptr<TdlgAdvBaseNP> fOuter;
    };

private:
    QPointer<QWidget> fOwner;
    QPointer<TAdvFormStyler> fFormStyler;
    const QFont *fFont = nullptr;
    QString fINIFile;
    QString fINISection;
    QString fRegKey;
    bool fUseRegistry = false;
    std::unique_ptr<TdlgAdvBaseNP> fDialog;
};

class TNXWAdvBasePanelDlgNP : public TNXWAdvBaseDlgNP
{
public:
    using TNXWAdvBaseDlgNP::TNXWAdvBaseDlgNP;
};
