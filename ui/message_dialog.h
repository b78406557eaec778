#pragma once
// The one message box of the program: an icon, a word-wrapped text and up to five themed buttons. Components never
// show it themselves; they raise their message event and the window that owns them answers through
// TNXWAdvMessageDlg::NXWMessageDlg, which builds the box, shows it modally, frees it and returns the modal result
// (1 OK, 2 Cancel, 6 Yes, 7 No).
//
// When nobody can answer a window (interaction::Interactive() is off) the box is not built: its caption and text go
// to the interaction log and the call answers as if the box had been dismissed (see DismissedResult).

#include <QFont>
#include <QLabel>
#include <QPointer>
#include <functional>
#include <memory>

#include "core/vocabulary.h"
#include "platform/uipack/controls.h"
#include "platform/uipack/stylers.h"
#include "platform/vcl/form.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/screen.h"
#include "ui/style_combos.h"


using TOnHelpEvent = std::function<void(int AHelpContext, void *ASender)>;

class TdlgAdvMessage : public TForm
{
    Q_OBJECT

public:
    explicit TdlgAdvMessage(QWidget *parent = nullptr);
    ~TdlgAdvMessage() override;

    static constexpr int MinimumWidth = 300;
    static constexpr int MinimumHeight = 197;

    TMsgDlgButtons ButtonSet() const { return fButtonSet; }
    void SetButtonSet(TMsgDlgButtons buttons);
    TMsgDlgBtn DefaultButton() const { return fDefaultButton; }
    void SetDefaultButton(TMsgDlgBtn button);
    TMsgDlgType DialogType() const { return fDialogType; }
    void SetDialogType(TMsgDlgType type);
    void SetImageList(const TImageList *list);
    QString Message() const { return fMessage; }
    void SetMessage(const QString &message);
    bool Wide() const { return fWide; }
    void SetWide(bool wide);
    qint32 AppColor() const { return afsDialog->AppColor(); }
    void SetAppColor(qint32 color);
    TTMSStyle Theme() const { return afsDialog->Style(); }
    void SetTheme(TTMSStyle style) { afsDialog->SetStyle(style); }
    TAdvFormStyler *DialogFormStyler() const { return afsDialog; }

    TOnHelpEvent OnHelp;

    TAdvPanel *pnlDialog;
    TNXWAdvGroupBox *pnlDlgMain;
    TNXWAdvGroupBox *pnlButtons;
    QLabel *Image1;
    QLabel *Label1;
    TAdvGlowButton *btnYes;
    TAdvGlowButton *btnNo;
    TAdvGlowButton *btnCancel;
    TAdvGlowButton *btnOK;
    TAdvGlowButton *btnHelp;
    TAdvFormStyler *afsDialog;
    TImageList ImageList1;

    // The box is now shown at newDpi (its sizes were made for oldDpi): the size constraints and the size follow.
    void ResolutionChanged(int oldDpi, int newDpi);
    TScreenResolutionWatch *ResolutionWatch() const { return fResolutionWatch; }

protected:
    bool FormHelp(int helpContext) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormShow();
    void btnHelpClick();
    void layoutButtons();
    int buttonRowWidth() const;

    TMsgDlgButtons fButtonSet;
    TMsgDlgBtn fDefaultButton = mbClose;
    TMsgDlgType fDialogType = mtWarning;
    QString fMessage;
    bool fWide = false;
    TTMSStyle fCurrentTheme = tsWindows10;
    TScreenResolutionWatch *fResolutionWatch;
};

class TNXWAdvMessageDlg
{
public:
    // The owner window is the parent of the box while it shows.
    explicit TNXWAdvMessageDlg(QWidget *AOwner = nullptr);
    virtual ~TNXWAdvMessageDlg();
    TNXWAdvMessageDlg(const TNXWAdvMessageDlg &) = delete;
    TNXWAdvMessageDlg &operator=(const TNXWAdvMessageDlg &) = delete;

    int NXWMessageDlg(const QString &ACaption, const QString &AMessage, TMsgDlgType ADialogType,
                      TMsgDlgButtons AButtonSet, int AHelpContext, TMsgDlgBtn ADefaultButton);
    // No button is the default one.
    int NXWMessageDlg(const QString &ACaption, const QString &AMessage, TMsgDlgType ADialogType,
                      TMsgDlgButtons AButtonSet, int AHelpContext);

    QString Caption;
    TAdvFormStyler *FormStyler() const { return fFormStyler; }
    void SetFormStyler(TAdvFormStyler *styler) { fFormStyler = styler; }
    TComponentRef<const TImageList> ImageList;
    TOnHelpEvent OnHelp;
    qint32 AppColor = 0;
    TMsgDlgButtons ButtonSet;
    TMsgDlgBtn DefaultButton = mbClose;
    TMsgDlgType DialogType = mtWarning;
    // Kept as a reference; copied into the box at each call. An empty reference is ignored.
    void SetFont(const QFont *font)
    {
        if (font)
            fFont = font;
    }
    const QFont *Font() const { return fFont; }
    int HelpContext = 0;
    QString HelpFile;
    QString Message;
    // Takes effect at the next NXWMessageDlg.
    bool Wide = false;

    // What a box with these buttons answers when it cannot be shown, as if it had been dismissed: Cancel when the
    // box has Cancel (OK/Cancel and Yes/No/Cancel questions), else No (Yes/No questions), else Abort, else OK (a
    // notice, with or without Help), else Close; a set with none of these answers Cancel, as the box's close
    // button does.
    static int DismissedResult(TMsgDlgButtons AButtonSet);

    // The box while NXWMessageDlg runs (none between calls).
    TdlgAdvMessage *Form() const { return fForm; }

protected:
    virtual void InitDialog();

private:
    QPointer<QWidget> fOwner;
    QPointer<TAdvFormStyler> fFormStyler;
    const QFont *fFont = nullptr;
    TdlgAdvMessage *fForm = nullptr; // owned by the NXWMessageDlg call that shows it
};
