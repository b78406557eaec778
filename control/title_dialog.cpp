/*
 * Builds the "Title Block Entries" form and the dialog object that drives it. Execute_Int makes a
 * fresh TfrmAdvTitle, copies captions, texts and the only-new flag into its controls, shows it
 * modally, and reads the texts and flag back only on mrOk. The form places its controls by hand
 * from the main panel's size, on construction, on show and on every panel resize. It keeps "Use
 * Previous Values" through PosSaver, and accepts OK only when the project text has no "|".
 */
#include "control/title_dialog.h"

#include "ui/themed_controls.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>

#include <utility>

namespace {

// The caption doubles as the settings key in PosSaverRestoring and PosSaverSaving, so changing its
// text loses the stored choice.
const QString kUsePreviousValues = QStringLiteral("Use Previous Values");

} // namespace

TfrmAdvTitle::TfrmAdvTitle(QWidget *parent)
    : TdlgAdvBaseNP(parent)
{
    SetName(QStringLiteral("frmAdvTitle"));
    SetCaption(QStringLiteral("Title Block Entries"));
    SetBorderStyle(bsSizeable);
    setMinimumSize(555, 227);
    resize(555, 227);
    PosSaver->DefaultWidth = 555;
    PosSaver->DefaultHeight = 227;

    Label1 = new QLabel(QStringLiteral("Project:"), pnlDlgMain);
    Label2 = new QLabel(QStringLiteral("Location:"), pnlDlgMain);
    Label3 = new QLabel(QStringLiteral("Measurement:"), pnlDlgMain);
    Edit1 = new TNXWAdvEdit(pnlDlgMain);
    Edit2 = new TNXWAdvEdit(pnlDlgMain);
    Edit3 = new TNXWAdvEdit(pnlDlgMain);
    cbOnlyNew = new QCheckBox(QStringLiteral("Only Show for New Projects"), pnlDlgMain);
    cbOnlyNew->setChecked(true);
    cbUsePreviousValues = new QCheckBox(kUsePreviousValues, pnlDlgMain);
    cbUsePreviousValues->setChecked(true);
    btnHelp = new TAdvGlowButton(QStringLiteral("Help"), pnlDlgMain);
    btnHelp->resize(btnOK->size());

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, cbOnlyNew);
    setTabOrder(cbOnlyNew, cbUsePreviousValues);
    setTabOrder(cbUsePreviousValues, btnOK);
    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, btnHelp);
    btnOK->SetDefault(true);
    btnCancel->SetDefault(false);

    // OK decides its own result: a project text with "|" keeps the dialog open.
    btnOK->ModalResult = mrNone;
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { FormHelp(HelpContext); });
    // Panel resizes reach LayoutControls through eventFilter; the call below gives the controls
    // positions before the first show.
    pnlDlgMain->installEventFilter(this);
    LayoutControls();
}

void TfrmAdvTitle::PosSaverRestoring(void *Sender)
{
    TdlgAdvBaseNP::PosSaverRestoring(Sender);
    // With nothing stored yet, the box starts checked.
    cbUsePreviousValues->setChecked(PosSaver->restoreBool(kUsePreviousValues, true));
}

void TfrmAdvTitle::PosSaverSaving(void *Sender)
{
    TdlgAdvBaseNP::PosSaverSaving(Sender);
    PosSaver->saveBool(kUsePreviousValues, cbUsePreviousValues->isChecked());
}

void TfrmAdvTitle::FormShow()
{
    TdlgAdvBaseNP::FormShow();
    LayoutControls();
    // This runs after Execute_Int filled the edits, so an unchecked box discards the handed-in
    // texts; pressing OK then reads back blanks.
    if (!cbUsePreviousValues->isChecked()) {
        Edit1->clear();
        Edit2->clear();
        Edit3->clear();
    }
}

bool TfrmAdvTitle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlDlgMain && event->type() == QEvent::Resize)
        LayoutControls();
    return TdlgAdvBaseNP::eventFilter(watched, event);
}

void TfrmAdvTitle::LayoutControls()
{
    const int w = pnlDlgMain->width();
    const int h = pnlDlgMain->height();
    int labelWidth = 0;
    for (QLabel *l : {Label1, Label2, Label3}) {
        l->adjustSize();
        labelWidth = std::max(labelWidth, l->width());
    }
    // Edits start 19 px right of the widest label: with a 70 px label, editLeft is 89, and a 555
    // px panel gives editWidth 555 - 8 - 89 = 458, never below 40.
    const int editLeft = 8 + labelWidth + 11;
    const int editWidth = std::max(w - 8 - editLeft, 40);
    int y = 12;
    // Rows are 22 px high at a 32 px pitch, so the edits sit at y 12, 44 and 76 and the check
    // boxes at 112; each label is centred on its edit.
    for (auto [label, edit] : {std::pair{Label1, Edit1}, std::pair{Label2, Edit2}, std::pair{Label3, Edit3}}) {
        edit->setGeometry(editLeft, y, editWidth, 22);
        label->move(8, y + (22 - label->height()) / 2);
        y += 32;
    }
    cbUsePreviousValues->adjustSize();
    cbUsePreviousValues->move(w / 2, y + 4);
    cbOnlyNew->setGeometry(8, y + 4, std::max(w / 2 - 16, 40), cbUsePreviousValues->height());
    // Cancel sits at the bottom right with an 8 px margin, OK to its left, and Help at the left
    // edge.
    const int buttonTop = h - btnOK->height() - 8;
    btnCancel->move(w - btnCancel->width() - 8, buttonTop);
    btnOK->move(btnCancel->x() - btnOK->width() - 8, buttonTop);
    btnHelp->move(8, buttonTop);
}

void TfrmAdvTitle::btnOKClick()
{
    // Returning without a modal result keeps the dialog open, with focus on the project edit.
    if (Edit1->text().contains(QLatin1Char('|'))) {
        DoMessage(QStringLiteral("Title Error"), QStringLiteral("The drawing title can not contain the \"|\" character."),
                  mtError, {mbOK}, 0, mbOK);
        Edit1->setFocus();
        return;
    }
    SetModalResult(mrOk);
}

// ---------------------------------------------------------------------------------------------------------------
// TAdvTitleDlg

TAdvTitleDlg::TAdvTitleDlg(QWidget *AOwner)
    : TNXWAdvBaseDlgNP(AOwner)
{
    Caption = QStringLiteral("Title Block Entries");
}

int TAdvTitleDlg::Execute_Int()
{
    auto form = std::make_unique<TfrmAdvTitle>(Owner());
    TfrmAdvTitle *f = form.get();
    // From here the call owns the form, so f stays valid until this method returns.
    const TDialogCall call(*this, std::move(form));
    InitDialog();
    f->Label1->setText(ProjectCaption);
    f->Label2->setText(LocationCaption);
    f->Label3->setText(MeasurementCaption);
    f->Edit1->setText(Project);
    f->Edit2->setText(Location);
    f->Edit3->setText(Measurement);
    f->btnHelp->setVisible(ShowHelpButton);
    f->cbOnlyNew->setChecked(OnlyShowNew);
    // Layout must follow the caption changes, because the widest label decides where the edits
    // start.
    f->LayoutControls();
    const int result = [f] {
        const TDefaultCursorScope cursor;
        return f->ShowModal();
    }();
    // Any other result leaves Project, Location, Measurement and OnlyShowNew as they were.
    if (result == mrOk) {
        Project = f->Edit1->text();
        Location = f->Edit2->text();
        Measurement = f->Edit3->text();
        OnlyShowNew = f->cbOnlyNew->isChecked();
    }
    return result;
}
