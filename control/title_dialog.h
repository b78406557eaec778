#pragma once
// "Title Block Entries": the three title-block texts of a printed report (project, location, measurement), asked
// before a print. The project text becomes part of the drawing's title, which keeps its parts apart with "|", so a
// project text with that character is refused. "Use Previous Values" (kept in the dialog's settings) decides whether
// the dialog opens with the texts handed in or blank.

#include "ui/base_dialog.h"

class QCheckBox;
class QLabel;
class TNXWAdvEdit;

class TfrmAdvTitle : public TdlgAdvBaseNP
{
    Q_OBJECT

public:
    explicit TfrmAdvTitle(QWidget *parent = nullptr);

    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    TNXWAdvEdit *Edit1;
    TNXWAdvEdit *Edit2;
    TNXWAdvEdit *Edit3;
    QCheckBox *cbOnlyNew;
    QCheckBox *cbUsePreviousValues;
    TAdvGlowButton *btnHelp;

    void PosSaverRestoring(void *Sender) override;
    void PosSaverSaving(void *Sender) override;
    // Places the controls; run again whenever the captions change.
    void LayoutControls();

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnOKClick();
};

class TAdvTitleDlg : public TNXWAdvBaseDlgNP
{
public:
    explicit TAdvTitleDlg(QWidget *AOwner = nullptr);

    QString Project;
    QString Location;
    QString Measurement;
    QString ProjectCaption = QStringLiteral("Project:");
    QString LocationCaption = QStringLiteral("Location:");
    QString MeasurementCaption = QStringLiteral("Measurement:");
    bool OnlyShowNew = true;
    bool ShowHelpButton = true;

    // Shows the dialog; on OK (1) the texts and OnlyShowNew are read back. Answers the modal result.
    int Execute_Int() override;

    TfrmAdvTitle *Form() const { return static_cast<TfrmAdvTitle *>(Dialog()); }
};
