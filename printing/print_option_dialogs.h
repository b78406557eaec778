#pragma once
// The two small dialogs of the print preview: how quantities, the style legend and PDF files are printed, and the
// page margins chosen from three fixed widths, where a width the printer cannot print is not selectable.

#include "ui/base_dialog.h"

class QComboBox;
class QLabel;
class QSpinBox;
class TAdvOfficeCheckBox;
class TAdvOfficeRadioButton;
class TNXWAdvOfficeRadioGroup;

class TdlgAdvPrintOptions : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TdlgAdvPrintOptions(QWidget *parent = nullptr);

    bool PrintStyle_2nd() const;
    void SetPrintStyle_2nd(bool Value);
    // 0 upper left, 1 lower left, 2 upper right, 3 lower right.
    int StyleLegendLocation() const;
    void SetStyleLegendLocation(int Value);
    bool CompressPDF() const;
    void SetCompressPDF(bool Value);
    // 1 to 4.
    int DecimalPlaces() const;
    void SetDecimalPlaces(int Value);
    // 0 the locale's, 1 ".", 2 ",".
    int DecimalSeparator() const;
    void SetDecimalSeparator(int Value);
    // Meta-file printing is never used.
    bool PrintMetaFiles() const { return false; }
    void SetPrintMetaFiles(bool) {}
    bool FormHelp(int helpContext) override;

    TAdvOfficeCheckBox *cbStyle_2nd = nullptr;
    TNXWAdvOfficeRadioGroup *rgLegendLocation = nullptr;
    TAdvOfficeCheckBox *cbCompressPDF = nullptr;
    QLabel *lblDecimalPlaces = nullptr;
    QSpinBox *edtDecimalPlaces = nullptr;
    QLabel *lblDecimalSep = nullptr;
    QComboBox *cmbDecimalSep = nullptr;

private:
    void pnlDlgMainResize();
};

class TdlgAdvMargins : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TdlgAdvMargins(QWidget *parent = nullptr);

    // Inches; the bottom margin is the right one.
    double Margin_L() const;
    void SetMargin_L(double Value);
    double Margin_T() const;
    void SetMargin_T(double Value);
    double Margin_R() const;
    void SetMargin_R(double Value);

    // The printer's strips it cannot print on, in its dots, and its dots per inch.
    int fOffset_L = 25;
    int fOffSet_T = 25;
    int fOffset_R = 25;
    int fOffSet_B = 25;
    int fPPIX = 200;
    int fPPIY = 200;
    bool fCloseWindow = false;

    TNXWAdvGroupBox *GroupBox1 = nullptr;
    TNXWAdvGroupBox *GroupBox2 = nullptr;
    TNXWAdvGroupBox *GroupBox3 = nullptr;
    TAdvOfficeRadioButton *rbLeft_1 = nullptr, *rbLeft_2 = nullptr, *rbLeft_4 = nullptr;
    TAdvOfficeRadioButton *rbTop_1 = nullptr, *rbTop_2 = nullptr, *rbTop_4 = nullptr;
    TAdvOfficeRadioButton *rbOther_1 = nullptr, *rbOther_2 = nullptr, *rbOther_4 = nullptr;

protected:
    void FormShow() override;

private:
    struct Choices {
        TAdvOfficeRadioButton *Quarter, *Half, *One;
    };
    static double read(const Choices &c);
    static void write(const Choices &c, double Value);
    // Disables the widths below the strip d (inches) and moves a checked one up to the next it allows.
    static void adjust(const Choices &c, double d);
    void pnlDlgMainResize();

    Choices fLeft{}, fTop{}, fOther{};
};
