#pragma once
// The base form of the print preview: one printed page at screen size with its margins, title block and legend
// area, the scale list, orientation, printer set-up, font, margins and print options, and the page printed or
// written to a PDF file. What depends on the drawing (which part of it a page shows, rotation, painting, the print
// itself) is left to the takeoff preview that derives from it; the base form is never shown by itself.

#include "core/vocabulary.h"
#include "platform/printers/printers.h"
#include "platform/vcl/form.h"
#include "printing/print_page_math.h"
#include "ui/message_dialog.h"
#include "ui/settings_saver.h"

#include <QFont>
#include <QPointer>

#include <memory>

class QComboBox;
class QLabel;
class QStatusBar;
class TAdvGlowButton;
class TNXWAdvDrawListOS;
class TNXWAdvStyleSet;
class TPrintDialogs;

class TfrmAdvPrintPrvw : public TForm
{
    Q_OBJECT

public:
    explicit TfrmAdvPrintPrvw(QWidget *parent = nullptr);
    ~TfrmAdvPrintPrvw() override;

    // --- what the takeoff adapter sets before showing the form ----------------------------------------------------
    QString Job() const;
    void SetJob(const QString &Value);
    QString Location() const;
    void SetLocation(const QString &Value);
    QString Measurement() const;
    void SetMeasurement(const QString &Value);
    QString AppProgram() const;
    void SetAppProgram(const QString &Value);
    QString ReportTitle1() const;
    void SetReportTitle1(const QString &Value);
    QString ReportTitle2() const;
    void SetReportTitle2(const QString &Value);
    QString ReportTitle3() const;
    void SetReportTitle3(const QString &Value);
    TAXIS XAxis() const;
    void SetXAxis(const TAXIS &Value);
    TAXIS YAxis() const;
    void SetYAxis(const TAXIS &Value);
    QString PrintScale() const { return fPrintScale; }
    void SetPrintScale(const QString &Value) { fPrintScale = Value; }
    double PrintFactor() const { return fPrintFactor; }
    virtual void SetPrintFactor(double Value);
    double PrintFactorY() const { return fPrintFactorY; }
    virtual void SetPrintFactorY(double Value);
    bool UseStyles() const;
    virtual void SetUseStyles(bool Value);
    int Style() const { return fStyle; }
    void SetStyle(int Value) { fStyle = Value; }
    QString INIFile() const { return FormPosSaver1->IniName; }
    virtual void SetINIFile(const QString &Value);
    QString INISection() const { return FormPosSaver1->IniSection(); }
    virtual void SetINISection(const QString &Value);
    bool UseINI() const { return !FormPosSaver1->UseRegistry; }
    virtual void SetUseINI(bool Value);
    QString RegKey() const { return FormPosSaver1->RegKey; }
    virtual void SetRegKey(const QString &Value);
    // Meta-file printing is always off.
    bool PrintMetaFiles() const { return false; }
    void SetPrintMetaFiles(bool Value);
    // The takeoffs' style sets (not owned).
    TNXWAdvStyleSet *StyleControl() const;
    void SetStyleControl(TNXWAdvStyleSet *Value);
    bool Rotated() const;
    virtual bool MultiDrawingPrint() const = 0;

    // Restores every preview setting; once, after the settings file and section are set.
    void Initialize();
    // Clears the takeoffs to print.
    void PrintClear();
    // Adds the stored takeoff text of one cell to the print.
    virtual void PrintAppend(const QString &Buffer, const QString &AppendCell) = 0;

    // Public fields the adapter sets and reads back.
    bool fDetectPDFPrinter = false;
    QString fPrintScaleY;
    bool FPrintDualScale = false;
    double fPrintFactorY = 0;
    bool fCompressPDF = false;
    int fPrintUnits = 1;
    bool fPrintStyle_2nd = false;
    // The printer the page goes to, by index (-1: the default); the set-up dialog changes it.
    int fPrinterIndex = -1;
    // The system dialogs (tests stand in their own).
    TPrintDialogs *Dialogs = nullptr;
    // Messages go here when set, instead of the message dialog (caption, text, type).
    std::function<void(const QString &, const QString &, TMsgDlgType)> OnShowMessage;

    // --- controls ---------------------------------------------------------------------------------------------------
    QWidget *pnlControl = nullptr;
    TAdvGlowButton *sbPrint = nullptr, *sbPDF = nullptr, *sbPrintSetup = nullptr, *sbOptions = nullptr;
    TAdvGlowButton *sbMargins = nullptr, *sbPort_Land = nullptr, *sbFont = nullptr, *sbRotCCW = nullptr;
    TAdvGlowButton *sbRotCW = nullptr, *sbBorder = nullptr, *sbMeasurements = nullptr, *sbStyles = nullptr;
    TAdvGlowButton *sbHelp = nullptr, *sbClose = nullptr;
    QComboBox *cmbScale = nullptr;
    QWidget *pnlPage = nullptr;
    QWidget *pnlMarginTop = nullptr, *pnlMarginLeft = nullptr, *pnlMarginBottom = nullptr, *pnlMarginRight = nullptr;
    QWidget *pnlPrintableArea = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr, *StatusPanel1 = nullptr;
    std::unique_ptr<TFormPosSaver> FormPosSaver1;
    TNXWAdvMessageDlg NXWAdvMsgDlg;

    // --- page state, read by the takeoff preview and the tests ---------------------------------------------------
    int iPPIX = 0, iPPIY = 0;
    int fPageWidth = 0, fPageHeight = 0;
    double fTOFactor = 1;
    double fScrnToPrnt = 1;
    QString fPrintScale;
    double fPrintFactor = 1;
    const TScaleInfoArray *fScaleArray = nullptr;
    int fOldIndex = -1;
    bool fRotated = false;
    bool fPortrait = true;
    QRect fTitleBlockRect;
    // The window's place as last saved (-1: none in that direction, the window is centred that way).
    QPoint fSavedPosition{-1, -1};
    QSize fChrome;    // the window less its page
    QSize fSheetSize; // the sheet in printer dots, as it lies
    bool fHelpAlt = false;
    bool fPlaced = false; // placed since it was shown: a new layout keeps the window where it is
    bool fLayingOutPage = false; // inside SetupPage: its own resizing lays nothing out again
    bool fKeepWindowSize = false; // the page is laid out for the window as it is, which keeps its size
    QSize fPageRoom;              // the page panel's size the page was last laid out for
    QRect fStyleRect;
    QFont fPrintFont;
    TColor fPrintFontColor = 0;
    bool fNothingToPrint = false;
    double fMargin_T = 0.5, fMargin_L = 0.5, fMargin_B = 0.5, fMargin_R = 0.5;
    int fMarginDialogHelpContext = 0;
    bool btnBusy = false;
    bool fIgnoreViewChanges = true;
    int fShowCount = 0;
    PrinterCaps fPrinter;

    // --- the page and its handlers ----------------------------------------------------------------------------------
    virtual void SetupPage();
    virtual void DoPrint(bool ToFile, const QString &FileName) = 0;
    virtual void ScaleDrawingRect(TFRect &Rect, double Factor) = 0;
    virtual void ShowDrawingRect(const TFRect &Rect) = 0;
    virtual void RotateCCW() = 0;
    virtual void RotateCW() = 0;
    virtual void InvalidatePreview() = 0;

    void UpdatePrintButtons();
    void CheckPrintFont();
    virtual void cmbScaleClick();
    void ApplyScale(int Row);
    virtual void sbPort_LandClick();
    virtual void sbPrintSetupClick();
    void sbPrintClick();
    // Asks for the PDF file's name, then prints the page into it.
    void sbPDFClick();
    virtual void sbRotCCWClick();
    virtual void sbRotCWClick();
    void sbBorderClick();
    void sbCloseClick();
    virtual void sbFontClick();
    void sbMarginsClick();
    virtual void sbOptionsClick();
    // Help at the form's context; with Alt held, the box of the sizes the page was laid out from.
    void sbHelpClick();
    void ShowSizeInformation();

protected:
    // The creation steps that need the draw list: the descendant calls it once it has made its list.
    void FormCreate(TNXWAdvDrawListOS *DrawList);
    virtual void FormShow();
    virtual void FormActivate();
    virtual void FormClose();
    void FormCloseQuery(bool &CanClose);
    void ShowMessageBox(const QString &Caption, const QString &Text, TMsgDlgType Type);
    TPrintDialogs &dialogs();
    // Reads and writes the preview's settings through the saver.
    virtual void PosSaverRestoring();
    virtual void PosSaverSaving();
    void saveMargins();
    void readMargins();
    // Inside an open store.
    void readMarginKeys();
    void saveMarginKeys();
    void layoutToolbar();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void customEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void layoutForm();
    // The buttons of the view group, in their order on the toolbar.
    virtual QList<QWidget *> viewButtons() const;
    // The folder of the drawing printed (empty when there is none), where the PDF file chooser opens.
    virtual QString DrawingFolder() const { return {}; }

    TNXWAdvDrawListOS *fDrawlist = nullptr;
    int fStyle = 0;
    // Where the last PDF file printed from this preview went (empty before the first).
    QString fLastPdfFolder;

private:
    TAdvGlowButton *button(const QString &name, const QString &hint, bool checkable);
    // Runs an action unless busy, busy and with the hourglass while it runs.
    void guardedAction(const std::function<void()> &action);
};
