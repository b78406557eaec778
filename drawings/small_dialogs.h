#pragma once
// The small questions asked around a drawing file: a missing file ("File Does Not Exist"), the page of a multi-page
// raster ("SelectPage"), a rotation angle ("Rotation"), whether a changed raster is saved ("Save Drawing Changes")
// and which drawings take a drawing's new folder ("Update Drawing Location"). Each is created for one question,
// shown modally and freed; only its placement outlives it.

#include <QLabel>
#include <optional>

#include "platform/vcl/screen.h"
#include "ui/base_dialog.h"

class TNXWAdvOfficeCheckBox;
class TNXWAdvOfficeRadioGroup;
class TNXWAdvSpinEdit;
class TNXWAdvUpDown;
class TAdvNumericEdit;
class TNXWLEADImage;

// A rotation typed as degrees in hundredths of a degree, truncated toward zero. The hundredths come from the decimal
// digits themselves, so "0.29" gives 29 (a binary product with 100 would give 28). Text that is no number gives 0;
// values beyond the integer range are held at its ends.
int RotationFromText(const QString &text);
// Hundredths of a degree as the rotation edit shows them: "-0.50", "12.34".
QString RotationText(int hundredths);

class TdlgAdvNoFile : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TdlgAdvNoFile(QWidget *parent = nullptr);

    enum : int { mrBrowse = 1, mrBlank = 5 };

    QString FileName() const { return fFileName; }
    void SetFileName(const QString &value);
    bool ShowBlank() const { return fShowBlank; }
    void SetShowBlank(bool value);

    QLabel *lblFileName = nullptr;
    QLabel *lblInstructions = nullptr;
    TAdvGlowButton *btnBrowse = nullptr;
    TAdvGlowButton *btnBlank = nullptr;

protected:
    void FormShow() override;
    void pnlButtonsResize() override;

private:
    void pnlDlgMainResize();

    QString fFileName;
    bool fShowBlank = false;
};

class TdlgAdvSelPageL : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TdlgAdvSelPageL(QWidget *parent = nullptr);
    ~TdlgAdvSelPageL() override;

    QString FileName() const { return fFileName; }
    void SetFileName(const QString &value) { fFileName = value; }
    int Bits() const { return fBits; }
    void SetBits(int value) { fBits = value; }
    int NumPages() const;
    void SetNumPages(int value);
    int PageNo() const;

    TNXWLEADImage *NXWLEADImage1 = nullptr;
    QLabel *lblPage = nullptr;
    TNXWAdvSpinEdit *sePage = nullptr;

protected:
    void FormShow() override;
    void hideEvent(QHideEvent *event) override;
    void pnlButtonsResize() override;

private:
    void sePageChange();

    QString fFileName;
    bool fBusy = false;
    int fBits = 0;
    // The cursor found when the dialog was shown, put back when it closes.
    std::optional<TDefaultCursorScope> fOldCursor;
};

class TdlgAdvRotate : public TdlgAdvBaseNP
{
    Q_OBJECT

public:
    explicit TdlgAdvRotate(QWidget *parent = nullptr);

    // Hundredths of a degree, positive counter-clockwise; typed values are not range-checked.
    int Rotation() const;

    QLabel *Label1 = nullptr;
    QLabel *Label5 = nullptr;
    TAdvNumericEdit *numRotate = nullptr;
    QLabel *lblUnits = nullptr;
    QLabel *lblTenths = nullptr;
    QLabel *lblHundredths = nullptr;
    TNXWAdvUpDown *udUnits = nullptr;
    TNXWAdvUpDown *udTenths = nullptr;
    TNXWAdvUpDown *udHundredths = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Every arrow steps the value by whole hundredths (100, 10 or 1), so the steps run the same way on both sides of
    // zero and "-0.50" keeps its sign.
    void Step(int hundredths);
    void SyncUpDowns();
    void pnlDialogResize();
};

class Tdlg_AdvSaveDrawing : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit Tdlg_AdvSaveDrawing(QWidget *parent = nullptr);

    enum : int { mrYes = 6, mrNo = 7 };

    bool ShowAgain() const;
    void SetShowAgain(bool value);
    bool AlwaysSave() const;
    void SetAlwaysSave(bool value);

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    TNXWAdvOfficeCheckBox *CheckBox2 = nullptr;
    TNXWAdvOfficeCheckBox *CheckBox1 = nullptr;
    TAdvGlowButton *btnHelp = nullptr;

protected:
    void FormShow() override;
    void pnlButtonsResize() override;

private:
    void UpdateAlwaysSave();
    void pnlDlgMainResize();
};

class TdlgAdvUpdateDrawing : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TdlgAdvUpdateDrawing(QWidget *parent = nullptr);

    // 0 this drawing only, 1 every drawing in the same folder, 2 every drawing of the project.
    int updateType() const;
    void SetupdateType(int value);
    bool AllDrawings() const;
    void SetAllDrawings(bool value);

    TNXWAdvOfficeRadioGroup *rgUpdateType = nullptr;

protected:
    void pnlButtonsResize() override;
};
