#pragma once
// A top-level form with the life the dialogs rely on: OnShow before it is first painted, OnActivate when it becomes
// the active window, a close query and an OnClose handler that run whichever way it is closed, and a modal result
// that ends ShowModal when it is set (the close button and Escape give mrCancel). Handlers are plain functions so a
// component such as a settings saver can keep the form's own handler and chain to it.

#include <QDialog>
#include <functional>

#include "platform/vcl/modal_result.h"

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

class TForm : public QDialog
{
    Q_OBJECT

public:
    explicit TForm(QWidget *parent = nullptr);
    ~TForm() override;

    QString Name() const { return objectName(); }
    void SetName(const QString &name) { setObjectName(name); }
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString &caption) { setWindowTitle(caption); }

    int Tag = 0;
    int HelpContext = 0;
    QString HelpFile;
    // False: the form's controls show no tool tips.
    bool ShowHint = true;

    TFormBorderStyle BorderStyle() const { return fBorderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    TFormStyle FormStyle() const { return fFormStyle; }
    void SetFormStyle(TFormStyle style);

    // Shows the form modally and answers the modal result it ended with. Raises EInteractionRequired, showing
    // nothing, when nobody can answer a window (interaction::Interactive() is off).
    int ShowModal();
    bool Modal() const { return fInModal; }
    int ModalResult() const { return fModalResult; }
    // A non-zero result ends a modal form (unless the close query or OnClose refuses); zero only records it.
    void SetModalResult(int result);
    // Closes the form: a modal one ends with mrCancel, another one is hidden.
    void Close();

    std::function<void()> OnShow;
    std::function<void()> OnActivate;
    std::function<void(bool &CanClose)> OnCloseQuery;
    std::function<void(TCloseAction &Action)> OnClose;

    void done(int result) override;
    void accept() override;
    void reject() override;

protected:
    // Runs once, before the form is first shown, when every constructor of the form's classes has finished: the
    // place for set-up that needs the final design values (a settings saver hooks the form here).
    virtual void Loaded() {}
    // How the form shows an exception that escaped one of the handlers above: Qt's event loop must not be unwound
    // by it, so the guard hands it to the application's exception event, whose standard display ends here (the
    // default writes a warning, and when nobody can answer a window also logs it as a hidden message box would).
    // Forms with a message route override this.
    virtual void HandleException(const QString &message);
    // F1 on the form: the help request with the form's help context. Answers whether it was handled.
    virtual bool FormHelp(int helpContext);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TApplication;
    // Runs a handler; an exception it raises goes to the application's exception event with the form as sender.
    template <class F> void guarded(F &&handler);
    bool closeQuery(TCloseAction *action);
    void activate();

    int fModalResult = mrNone;
    bool fInModal = false;
    bool fClosing = false;
    bool fActivatedSinceShow = false;
    bool fLoaded = false;
    TFormBorderStyle fBorderStyle = bsSizeable;
    TFormStyle fFormStyle = fsNormal;
};
