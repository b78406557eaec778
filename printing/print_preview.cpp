/*
 * Runs the print preview window: a wrapping bar of buttons and a scale list, a page panel with
 * four white margin strips around the printable area, and a two-label status bar. Most state lives
 * in the draw list handed to FormCreate, so FormCreate must run before any property accessor,
 * Initialize or showing. Initialize restores settings through the saver's Restoring callback,
 * FormShow fills the scale list and calls SetupPage, and FormClose saves them again. SetupPage
 * turns printer, margins and screen into a layout via LayoutPrintPage and sizes, places and fills
 * the window. Each toolbar action that relays or rescales goes through guardedAction, whose
 * btnBusy flag blocks nested actions, resize relayouts and closing.
 */
#include "printing/print_preview.h"

#include "platform/vcl/flow_layout.h"

#include "core/drawing_list.h"
#include "core/text_fields.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/shellfolders/shell_folders.h"
#include "platform/uipack/controls.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/screen.h"
#include "printing/print_dialogs.h"
#include "printing/print_option_dialogs.h"
#include "ui/draw_list_os.h"
#include "ui/style_sets.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The close countdown of a preview with nothing to print.
const QEvent::Type kShowCountEvent = QEvent::Type(QEvent::User + 25);

// The bar's least height; layoutForm uses the flow layout's height for the current width when that
// is larger.
constexpr int kToolbarHeight = 36;
// Fixed height of the status bar, taken off the bottom of the page panel and counted in each least
// height.
constexpr int kStatusHeight = 22;

// Settings are stored and read back under these key strings, so renaming one leaves the stored
// value unread and its default in use.
const QString kDrawBorders = QStringLiteral("Draw Borders");
const QString kStyleLegend = QStringLiteral("Style Legend");
const QString kPortrait = QStringLiteral("Portrait Orientation");
const QString kPrintFont = QStringLiteral("Print Font");
const QString kLegendLocation = QStringLiteral("Style Legend Location");
const QString kDecimalPlaces = QStringLiteral("Decimal Places");
const QString kSeparator = QStringLiteral("Thousands Seperator");
const QString kTopMargin = QStringLiteral("Top Margin");
const QString kLeftMargin = QStringLiteral("Left Margin");
const QString kRightMargin = QStringLiteral("Right Margin");

// A stored margin: "." as the separator; anything that is no number of 0 or more inches is the default.
double marginFromText(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) && v >= 0 ? v : 0.5;
}

QString marginText(double v)
{
    // Margins are stored with two decimals, so 0.333 is written "0.33" and reads back as 0.33.
    return QString::number(v, 'f', 2);
}

bool isBasicColour(TColor c)
{
    // A colour passes only when it equals one of these sixteen values exactly; sbFontClick resets
    // any other colour to 0.
    static const TColor basic[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
                                   0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (TColor b : basic)
        if (b == c)
            return true;
    return false;
}

} // namespace

// Every widget is parented to the form or a panel of it; the position saver is held by a
// unique_ptr, so the form owns it.
TfrmAdvPrintPrvw::TfrmAdvPrintPrvw(QWidget *parent) : TForm(parent), NXWAdvMsgDlg(this)
{
    SetName(QStringLiteral("frmAdvPrintPrvw"));
    pnlControl = new QWidget(this);
    sbPrint = button(QStringLiteral("sbPrint"), QStringLiteral("Print"), false);
    sbPDF = button(QStringLiteral("sbPDF"), QStringLiteral("Print to file."), false);
    sbPrintSetup = button(QStringLiteral("sbPrintSetup"), QStringLiteral("Print Setup"), false);
    sbOptions = button(QStringLiteral("sbOptions"), QStringLiteral("Print Options"), false);
    sbMargins = button(QStringLiteral("sbMargins"), QStringLiteral("Set Page Margins"), false);
    // The orientation, rotate, border, measurement and legend buttons are checkable; the others
    // act once per click.
    sbPort_Land = button(QStringLiteral("sbPort_Land"), QStringLiteral("Toggle Portrait / Landscape"), true);
    sbFont = button(QStringLiteral("sbFont"), QStringLiteral("Select Font"), false);
    sbRotCCW = button(QStringLiteral("sbRotCCW"), QStringLiteral("Rotate Counter Clockwise"), true);
    sbRotCW = button(QStringLiteral("sbRotCW"), QStringLiteral("Rotate Clockwise"), true);
    sbBorder = button(QStringLiteral("sbBorder"), QStringLiteral("Show Border"), true);
    sbMeasurements = button(QStringLiteral("sbMeasurements"), QStringLiteral("Show Measurements"), true);
    sbStyles = button(QStringLiteral("sbStyles"), QStringLiteral("Show Style Legend"), true);
    sbHelp = button(QStringLiteral("sbHelp"), QStringLiteral("Help on Printing"), false);
    sbClose = button(QStringLiteral("sbClose"), QStringLiteral("Close Preview Form"), false);
    // The rotate buttons are a radio pair: one of them is always down.
    sbRotCW->setChecked(true);
    sbBorder->setChecked(true);
    sbMeasurements->setChecked(true);
    // sbStyles is kept hidden; its enabled state is what UseStyles reads and sets, and what
    // decides whether the legend setting is read or saved.
    sbStyles->hide();
    cmbScale = new QComboBox(pnlControl);
    cmbScale->setObjectName(QStringLiteral("cmbScale"));
    cmbScale->setToolTip(QStringLiteral("Select Scale"));
    // Wheel events on the scale list go to the form's wheelEvent, and clicks on the help button
    // are watched so sbHelpClick can see Alt.
    cmbScale->installEventFilter(this);
    sbHelp->installEventFilter(this);
    // The buttons show their captions whole: in a narrow window they go on as a second row.
    auto *bar = new TFlowLayout(pnlControl);
    bar->setContentsMargins(4, 4, 4, 4);
    for (QWidget *w : std::initializer_list<QWidget *>{sbPrint, sbPDF, sbPrintSetup, sbOptions, sbMargins, sbPort_Land,
                                                      sbFont, sbRotCCW, sbRotCW, sbBorder, sbMeasurements, sbStyles,
                                                      cmbScale, sbHelp, sbClose})
        bar->addWidget(w);

    pnlPage = new QWidget(this);
    pnlPage->setAutoFillBackground(true);
    // The four strips get their sizes only in SetupPage; here they are created and painted white
    // like paper.
    for (QWidget **strip : {&pnlMarginTop, &pnlMarginLeft, &pnlMarginBottom, &pnlMarginRight}) {
        *strip = new QWidget(pnlPage);
        (*strip)->setAutoFillBackground(true);
        QPalette pal = (*strip)->palette();
        pal.setColor(QPalette::Window, Qt::white);
        (*strip)->setPalette(pal);
    }
    pnlPrintableArea = new QWidget(pnlPage);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(QStringLiteral("Dwg"), StatusBar1);
    StatusPanel1 = new QLabel(QStringLiteral("Scale:"), StatusBar1);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1);

    // Settings reach the form only through these two callbacks, called by Restore in Initialize
    // and by Save in FormClose.
    FormPosSaver1 = std::make_unique<TFormPosSaver>(this);
    FormPosSaver1->HookShowClose = false;
    FormPosSaver1->UsePlacement = false;
    FormPosSaver1->Restoring = [this](void *) { PosSaverRestoring(); };
    FormPosSaver1->Saving = [this](void *) { PosSaverSaving(); };
    // The default print font, replaced in PosSaverRestoring when a stored font is found.
    fPrintFont = QFont(QStringLiteral("Arial"));
    fPrintFont.setBold(true);
    fPrintFont.setPointSizeF(11.25); // 15 pixels at 96 dpi, and the same size on paper

    connect(sbPrint, &QPushButton::clicked, this, [this] { sbPrintClick(); });
    connect(sbPDF, &QPushButton::clicked, this, [this] { sbPDFClick(); });
    connect(sbPrintSetup, &QPushButton::clicked, this, [this] { sbPrintSetupClick(); });
    connect(sbOptions, &QPushButton::clicked, this, [this] { sbOptionsClick(); });
    connect(sbMargins, &QPushButton::clicked, this, [this] { sbMarginsClick(); });
    connect(sbPort_Land, &QPushButton::clicked, this, [this] { sbPort_LandClick(); });
    connect(sbFont, &QPushButton::clicked, this, [this] { sbFontClick(); });
    connect(sbRotCCW, &QPushButton::clicked, this, [this] { sbRotCCWClick(); });
    connect(sbRotCW, &QPushButton::clicked, this, [this] { sbRotCWClick(); });
    connect(sbBorder, &QPushButton::clicked, this, [this] { sbBorderClick(); });
    connect(sbHelp, &QPushButton::clicked, this, [this] { sbHelpClick(); });
    connect(sbClose, &QPushButton::clicked, this, [this] { sbCloseClick(); });
    // activated fires only on a user's choice, not on setCurrentIndex, so wheelEvent calls
    // cmbScaleClick itself.
    connect(cmbScale, qOverload<int>(&QComboBox::activated), this, [this] { cmbScaleClick(); });

    OnShow = [this] { FormShow(); };
    OnActivate = [this] { FormActivate(); };
    OnClose = [this](TCloseAction &) { FormClose(); };
    OnCloseQuery = [this](bool &CanClose) { FormCloseQuery(CanClose); };
    // Only a first size; SetupPage resizes the window to fit the sheet.
    resize(800, 600);
}

TfrmAdvPrintPrvw::~TfrmAdvPrintPrvw() = default;

TAdvGlowButton *TfrmAdvPrintPrvw::button(const QString &name, const QString &hint, bool checkable)
{
    auto *b = new TAdvGlowButton(QString(), pnlControl);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setText(hint);
    b->setCheckable(checkable);
    return b;
}

// The draw list is not owned here. Its margin callback reads the preview's fields each time it is
// called, so margins changed in sbMarginsClick reach the next drawing without being copied over.
void TfrmAdvPrintPrvw::FormCreate(TNXWAdvDrawListOS *DrawList)
{
    fDrawlist = DrawList;
    fDrawlist->UseStyles = false;
    fDrawlist->OnGetPrinterMargins = [this](double &l, double &r, double &t, double &b, void *) {
        l = fMargin_L;
        r = fMargin_R;
        t = fMargin_T;
        b = fMargin_B;
    };
    fDrawlist->OnGetPointText = [this](int StyleIndex, QString &text, void *) {
        if (TNXWAdvStyleSet *styles = fDrawlist->StyleControl)
            text = styles->GetPointText(StyleIndex);
    };
    // The scale list's least width is 120 pixels at 96 dpi and grows with the screen, e.g. 180 at
    // 144 dpi.
    cmbScale->setMinimumWidth(RoundHalfEven(120 * Screen().PixelsPerInch / 96.0));
}

// --- properties -------------------------------------------------------------------------------------------------

QString TfrmAdvPrintPrvw::Job() const { return fDrawlist->Job; }
void TfrmAdvPrintPrvw::SetJob(const QString &Value) { fDrawlist->Job = Value; }
QString TfrmAdvPrintPrvw::Location() const { return fDrawlist->Location; }
void TfrmAdvPrintPrvw::SetLocation(const QString &Value) { fDrawlist->Location = Value; }
QString TfrmAdvPrintPrvw::Measurement() const { return fDrawlist->Measurement; }
void TfrmAdvPrintPrvw::SetMeasurement(const QString &Value) { fDrawlist->Measurement = Value; }
QString TfrmAdvPrintPrvw::AppProgram() const { return fDrawlist->AppProgram; }
void TfrmAdvPrintPrvw::SetAppProgram(const QString &Value) { fDrawlist->AppProgram = Value; }
QString TfrmAdvPrintPrvw::ReportTitle1() const { return fDrawlist->ReportTitle1; }
void TfrmAdvPrintPrvw::SetReportTitle1(const QString &Value) { fDrawlist->ReportTitle1 = Value; }
QString TfrmAdvPrintPrvw::ReportTitle2() const { return fDrawlist->ReportTitle2; }
void TfrmAdvPrintPrvw::SetReportTitle2(const QString &Value) { fDrawlist->ReportTitle2 = Value; }
QString TfrmAdvPrintPrvw::ReportTitle3() const { return fDrawlist->ReportTitle3; }
void TfrmAdvPrintPrvw::SetReportTitle3(const QString &Value) { fDrawlist->ReportTitle3 = Value; }
TAXIS TfrmAdvPrintPrvw::XAxis() const { return *fDrawlist->XAxis(); }
void TfrmAdvPrintPrvw::SetXAxis(const TAXIS &Value) { *fDrawlist->XAxis() = Value; }
TAXIS TfrmAdvPrintPrvw::YAxis() const { return *fDrawlist->YAxis(); }
void TfrmAdvPrintPrvw::SetYAxis(const TAXIS &Value) { *fDrawlist->YAxis() = Value; }

// Also resets the current factor, so the preview starts at the takeoff factor until a scale is
// chosen, e.g. 0 or NaN gives 1 for both.
void TfrmAdvPrintPrvw::SetPrintFactor(double Value)
{
    // A factor that is no positive number would scale the page to nothing or to infinity: it prints at 1.
    fTOFactor = std::isfinite(Value) && Value > 0 ? Value : 1.0;
    fPrintFactor = fTOFactor;
}

void TfrmAdvPrintPrvw::SetPrintFactorY(double Value)
{
    fPrintFactorY = Value;
}

// UseStyles has no field of its own: it is the enabled state of the hidden legend button.
bool TfrmAdvPrintPrvw::UseStyles() const
{
    return sbStyles->isEnabled();
}

void TfrmAdvPrintPrvw::SetUseStyles(bool Value)
{
    sbStyles->setEnabled(Value);
}

void TfrmAdvPrintPrvw::SetINIFile(const QString &Value) { FormPosSaver1->IniName = Value; }
void TfrmAdvPrintPrvw::SetINISection(const QString &Value) { FormPosSaver1->SetIniSection(Value); }
// INI use and registry use are opposites: turning one on turns the other off.
void TfrmAdvPrintPrvw::SetUseINI(bool Value) { FormPosSaver1->UseRegistry = !Value; }
void TfrmAdvPrintPrvw::SetRegKey(const QString &Value) { FormPosSaver1->RegKey = Value; }

void TfrmAdvPrintPrvw::SetPrintMetaFiles(bool)
{
    fDrawlist->PrintMetaFiles = false;
}

TNXWAdvStyleSet *TfrmAdvPrintPrvw::StyleControl() const
{
    return fDrawlist->StyleControl;
}

void TfrmAdvPrintPrvw::SetStyleControl(TNXWAdvStyleSet *Value)
{
    fDrawlist->StyleControl = Value;
}

// Reads the CCW button, which the two rotate handlers keep down exactly when fRotated is true.
bool TfrmAdvPrintPrvw::Rotated() const
{
    return sbRotCCW->isChecked();
}

// Must come after FormCreate: restoring writes legend location, decimals and separator into the
// draw list.
void TfrmAdvPrintPrvw::Initialize()
{
    FormPosSaver1->Restore();
}

void TfrmAdvPrintPrvw::PrintClear()
{
    fDrawlist->Clear();
}

// --- settings ---------------------------------------------------------------------------------------------------

void TfrmAdvPrintPrvw::PosSaverRestoring()
{
    // The saver reads these positions at the PPI it saved them with; f rescales them, e.g. saved
    // at 96 and now 144 gives f = 1.5 and a stored Left of 200 becomes 300.
    TFormPosSaver &s = *FormPosSaver1;
    {
        // The saver's own keys, at this screen's resolution as the saver reads them.
        const double f = s.PixelsPerInch != 0 ? double(Screen().PixelsPerInch) / s.PixelsPerInch : 1.0;
        const int left = s.restoreInteger(QStringLiteral("Left"), -1);
        const int top = s.restoreInteger(QStringLiteral("Top"), -1);
        // A missing or negative coordinate stays -1, which SetupPage reads as no saved position
        // and centres the window on that axis.
        fSavedPosition = QPoint(left < 0 ? -1 : RoundHalfEven(left * f), top < 0 ? -1 : RoundHalfEven(top * f));
    }
    sbBorder->setChecked(s.restoreBool(kDrawBorders, true));
    // The legend choice is read only when styles are in use; otherwise the legend is switched off.
    if (sbStyles->isEnabled())
        sbStyles->setChecked(s.restoreBool(kStyleLegend, false));
    else
        sbStyles->setChecked(false);
    fPortrait = s.restoreBool(kPortrait, true);
    // The button is down for landscape, so it holds the inverse of fPortrait.
    sbPort_Land->setChecked(!fPortrait);
    const QString font = s.restoreString(kPrintFont, QString());
    // An empty stored font keeps the bold Arial default; a stored one also brings back its colour.
    if (!font.isEmpty()) {
        TFontExtras extras;
        StringToFont(fPrintFont, font, &extras);
        fPrintFontColor = extras.Color;
    }
    // Out-of-range stored values fall back to the defaults: location 0..3 else 1, decimals 1..4
    // else 2, separator 0..2 else 0.
    const int location = s.restoreInteger(kLegendLocation, 1);
    fDrawlist->StyleLegendLocation = location >= 0 && location <= 3 ? location : 1;
    const int decimals = s.restoreInteger(kDecimalPlaces, 2);
    fDrawlist->NumDecimals = decimals >= 1 && decimals <= 4 ? decimals : 2;
    const int separator = s.restoreInteger(kSeparator, 0);
    fDrawlist->SetDecimalSeparator(separator >= 0 && separator <= 2 ? separator : 0);
    readMarginKeys();
}

// Expects the saver's files open: the Restoring callback or readMargins provides that.
void TfrmAdvPrintPrvw::readMarginKeys()
{
    TFormPosSaver &s = *FormPosSaver1;
    fMargin_T = marginFromText(s.restoreString(kTopMargin, QStringLiteral("0.5")));
    fMargin_L = marginFromText(s.restoreString(kLeftMargin, QStringLiteral("0.5")));
    fMargin_R = marginFromText(s.restoreString(kRightMargin, QStringLiteral("0.5")));
    // No bottom key is stored: the bottom margin is always the right margin, here and wherever the
    // dialog sets margins.
    fMargin_B = fMargin_R;
}

void TfrmAdvPrintPrvw::saveMarginKeys()
{
    TFormPosSaver &s = *FormPosSaver1;
    s.saveString(kTopMargin, marginText(fMargin_T));
    s.saveString(kLeftMargin, marginText(fMargin_L));
    s.saveString(kRightMargin, marginText(fMargin_R));
}

// Mirrors PosSaverRestoring key for key; the legend choice is written only when styles are in use,
// so a preview without styles leaves the stored choice alone.
void TfrmAdvPrintPrvw::PosSaverSaving()
{
    TFormPosSaver &s = *FormPosSaver1;
    s.saveBool(kDrawBorders, sbBorder->isChecked());
    if (sbStyles->isEnabled())
        s.saveBool(kStyleLegend, sbStyles->isChecked());
    s.saveBool(kPortrait, fPortrait);
    TFontExtras extras;
    extras.Color = fPrintFontColor;
    s.saveString(kPrintFont, FontToString(fPrintFont, extras));
    s.saveInteger(kLegendLocation, fDrawlist->StyleLegendLocation);
    s.saveInteger(kDecimalPlaces, fDrawlist->NumDecimals);
    s.saveInteger(kSeparator, fDrawlist->DecimalSeparator());
    saveMarginKeys();
}

// Writes just the three margin keys outside a full save; the ScopeExit closes the files even when
// a write throws. A disabled saver stores nothing.
void TfrmAdvPrintPrvw::saveMargins()
{
    if (!FormPosSaver1->Enabled)
        return;
    FormPosSaver1->OpenFiles();
    const tvxl::ScopeExit close([this] { FormPosSaver1->closeFiles(true); });
    saveMarginKeys();
}

// Rereads the stored margins into the fields; sbMarginsClick uses it when the margin dialog is
// cancelled.
void TfrmAdvPrintPrvw::readMargins()
{
    if (!FormPosSaver1->Enabled)
        return;
    FormPosSaver1->OpenFiles();
    const tvxl::ScopeExit close([this] { FormPosSaver1->closeFiles(true); });
    readMarginKeys();
}

// --- showing and closing ----------------------------------------------------------------------------------------

void TfrmAdvPrintPrvw::FormShow()
{
    // A list of drawings with several scales has no single scale to measure by: measurements are
    // locked on but disabled, the draw list prints none, and the scale text is "Multiple", which
    // ApplyScale keeps.
    TNXWDrawingListOS *drawings = fDrawlist->DrawingListOS();
    if (drawings && drawings->MultipleScales()) {
        sbMeasurements->setEnabled(false);
        sbMeasurements->setChecked(true);
        fDrawlist->PrintMeasure = false;
        fPrintScale = QStringLiteral("Multiple");
    }
    // Any units other than metric or architectural take the engineering table.
    fScaleArray = &StandardScales(fPrintUnits == kUnitsMetric       ? kUnitsMetric
                                  : fPrintUnits == kUnitsArchitectural ? kUnitsArchitectural
                                                                       : kUnitsEngineering);
    cmbScale->clear();
    // The list is filled from the table's last row to its first and skips empty scale texts, so a
    // list index is not a table row; cmbScaleClick maps back by text.
    for (int row = int(fScaleArray->size()) - 1; row >= 0; --row)
        if (!(*fScaleArray)[row].Scale.isEmpty())
            cmbScale->addItem((*fScaleArray)[row].Scale);
    // No entry chosen and fOldIndex at -1, so the first pick always differs and is applied.
    cmbScale->setCurrentIndex(-1);
    fOldIndex = -1;
    // Printer capabilities first: SetupPage reads fPrinter and the orientation button's enabled
    // state.
    UpdatePrintButtons();
    SetupPage();
    CheckPrintFont();
}

void TfrmAdvPrintPrvw::FormActivate()
{
    // With nothing to print, the window counts down five posted events and then closes; the zero
    // check keeps a second activation from starting a second chain.
    if (fNothingToPrint && fShowCount == 0) {
        fShowCount = 5;
        QCoreApplication::postEvent(this, new QEvent(kShowCountEvent));
    }
}

void TfrmAdvPrintPrvw::customEvent(QEvent *event)
{
    if (event->type() != kShowCountEvent)
        return TForm::customEvent(event);
    // Each step lets pending events run, then posts the next; from 5, steps leave 4, 3, 2 and 1,
    // and the fifth reaches 0 and closes.
    QCoreApplication::processEvents();
    if (--fShowCount > 0)
        QCoreApplication::postEvent(this, new QEvent(kShowCountEvent));
    else
        Close();
}

void TfrmAdvPrintPrvw::FormClose()
{
    // Settings are saved on every close; clearing fPlaced makes the next SetupPage place the
    // window from the saved position, not its current one.
    FormPosSaver1->Save();
    fPlaced = false;
}

void TfrmAdvPrintPrvw::FormCloseQuery(bool &CanClose)
{
    // Closing is refused while a guarded action runs.
    CanClose = !btnBusy;
}

void TfrmAdvPrintPrvw::ShowMessageBox(const QString &Caption, const QString &Text, TMsgDlgType Type)
{
    // A host that sets OnShowMessage takes every message box instead of the built-in dialog.
    if (OnShowMessage) {
        OnShowMessage(Caption, Text, Type);
        return;
    }
    NXWAdvMsgDlg.NXWMessageDlg(Caption, Text, Type, TMsgDlgButtons{mbOK}, 0);
}

TPrintDialogs &TfrmAdvPrintPrvw::dialogs()
{
    // Injected dialogs when given, else the system ones.
    return Dialogs ? *Dialogs : SystemPrintDialogs();
}

void TfrmAdvPrintPrvw::UpdatePrintButtons()
{
    // Reloads the capabilities of the chosen printer; the orientation toggle is enabled only when
    // they report Portrait, and a disabled toggle makes the status read " (Printer)".
    fPrinter = PrinterCapabilities(fPrinterIndex);
    sbPrint->setEnabled(true);
    sbPDF->setEnabled(sbPrint->isEnabled());
    sbPort_Land->setEnabled(fPrinter.Portrait);
}

// --- the page ---------------------------------------------------------------------------------------------------

void TfrmAdvPrintPrvw::layoutForm()
{
    // Every button in the bar before its rows are counted.
    layoutToolbar();
    // Never narrower than the widest button and the status texts, never lower than the bar's rows and a page.
    const int least = std::max(pnlControl->layout()->minimumSize().width(),
                               StatusPanel0->sizeHint().width() + StatusPanel1->sizeHint().width() + 48);
    // The least height is the one for the window's width now, so that a window widened again, whose bar takes fewer
    // rows, may be as low as before; and never more than the screen's free height beside the window's frame (a title
    // bar's height before the frame is known), which would put the status bar below the screen's edge.
    int leastHeight = pnlControl->layout()->heightForWidth(std::max(least, width())) + kStatusHeight + 120;
    if (const QScreen *s = screen()) {
        const QSize frame = frameGeometry().size() - size();
        const int decoration = frame.isEmpty() ? 32 : frame.height();
        leastHeight = std::max(1, std::min(leastHeight, s->availableGeometry().height() - decoration));
    }
    const QSize leastSize(std::max(minimumWidth(), least), leastHeight);
    if (minimumSize() != leastSize)
        setMinimumSize(leastSize);
    const int w = width(), h = height();
    // The bar takes as many rows as the flow layout needs at the window's width, but never less
    // than kToolbarHeight.
    const int bar = std::max(kToolbarHeight, pnlControl->layout()->heightForWidth(w));
    pnlControl->setGeometry(0, 0, w, bar);
    pnlPage->setGeometry(0, bar, w, std::max(0, h - bar - kStatusHeight));
    StatusBar1->setGeometry(0, h - kStatusHeight, w, kStatusHeight);
    // At least 1, so the scaling below never divides by zero.
    const double dpi = std::max(1, Screen().PixelsPerInch);
    // The paper panel at least as wide as its text; the drawing's name takes the rest.
    const int paper = std::max(StatusPanel1->sizeHint().width(), RoundHalfEven(w / 3.0 * 96 / dpi));
    StatusPanel1->setFixedWidth(std::min(paper, std::max(1, w - 24)));
    StatusPanel0->setFixedWidth(std::max(1, std::min(RoundHalfEven(w * 2.0 / 3 * 96 / dpi), w - StatusPanel1->width() - 24)));
    // Places the bar's buttons at the geometry just set.
    pnlControl->layout()->activate();
}

void TfrmAdvPrintPrvw::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    layoutForm();
    // Narrowed or widened by the estimator or the window manager: the bar's rows change and so does the room for the
    // sheet, which is laid out again so that it is shown whole.
    if (fPlaced && !fLayingOutPage && !btnBusy && isVisible() && pnlPage->size() != fPageRoom) {
        // Keeping the window size makes SetupPage fit the sheet into the current panel and neither
        // resize nor move the window.
        const tvxl::Temporarily<bool> keep(fKeepWindowSize, true);
        SetupPage();
        TFRect rect;
        ScaleDrawingRect(rect, fPrintFactor);
        ShowDrawingRect(rect);
    }
}

void TfrmAdvPrintPrvw::layoutToolbar()
{
    // The bar's flow layout places the buttons; a button shown or hidden takes or gives back its place. View buttons
    // a derived preview adds join them before the scale list.
    auto *bar = static_cast<TFlowLayout *>(pnlControl->layout());
    // Only buttons not yet in the bar are inserted, each just before the scale list, so repeated
    // calls add nothing twice; the base buttons are already there.
    for (QWidget *b : viewButtons())
        if (bar->indexOf(b) < 0)
            bar->insertWidget(bar->indexOf(cmbScale), b);
    bar->activate();
}

QList<QWidget *> TfrmAdvPrintPrvw::viewButtons() const
{
    return {sbRotCCW, sbRotCW, sbBorder, sbMeasurements, sbStyles};
}

void TfrmAdvPrintPrvw::SetupPage()
{
    // While set, resizeEvent does not start another SetupPage from the resizes and moves made
    // here.
    const tvxl::Temporarily<bool> layingOut(fLayingOutPage, true);
    layoutForm();
    // The bar in two or three rows where the screen allows: a window only as wide as a portrait sheet on a small
    // screen (or at a large scaling) stacked its buttons in eight rows over a sheet left tiny.
    int leastBarWidth = 0;
    if (!fKeepWindowSize) {
        const TScreenInfo shown = Screen();
        const QRect room = shown.Desktop.isValid() ? shown.Desktop : QRect(QPoint(0, 0), shown.Size);
        // Half the bar's one-row width plus its widest item, at most 95% of the screen: a bar
        // wanting 1400 with a widest item of 120 gives 820, capped at 1298 on a 1366 screen.
        leastBarWidth = std::min(RoundHalfEven(room.width() * 0.95),
                                 pnlControl->layout()->sizeHint().width() / 2 + pnlControl->layout()->minimumSize().width());
        if (width() < leastBarWidth) {
            resize(leastBarWidth, height());
            layoutForm();
        }
    }
    // Chrome is what the window adds around the page panel: the bar, the status bar and any width
    // difference.
    const QSize chrome(width() - pnlPage->width(), height() - pnlPage->height());
    // A printer that reports no resolution would leave no page to show: the PDF pseudo-printer stands in.
    PrinterCaps printer = fPrinter;
    // A printer with no resolution or no physical size is replaced here, and the PDF
    // pseudo-printer's values also go into the status text.
    if (printer.DpiX <= 0 || printer.DpiY <= 0 || printer.PhysicalWidth <= 0 || printer.PhysicalHeight <= 0)
        printer = PdfPseudoPrinterCapabilities();
    const TScreenInfo screen = Screen();
    // Room stays empty unless the window size is kept; then the sheet is shrunk to fit the current
    // page panel.
    TPrintPageInput in{printer, fMargin_T, fMargin_L, fMargin_B, fMargin_R, fPortrait, chrome,
                       screen.Size.height(), screen.PixelsPerInch, fKeepWindowSize ? pnlPage->size() : QSize()};
    TPrintPageLayout L = LayoutPrintPage(in);
    // Fewer than one inch of printer dots in the page height is treated as no room; at 600 dpi, an
    // 11 inch sheet with 5 inch top and bottom margins would leave about 600 dots and be reset.
    if (L.PageWidth <= 0 || L.PageHeight - L.PPIY <= 0) {
        // Margins that leave no room for the drawing above the title block (read from settings, say) go back
        // to the half inch.
        fMargin_T = fMargin_L = fMargin_B = fMargin_R = 0.5;
        in.MarginTop = in.MarginLeft = in.MarginBottom = in.MarginRight = 0.5;
        L = LayoutPrintPage(in);
    }
    iPPIX = L.PPIX;
    iPPIY = L.PPIY;
    fChrome = chrome;
    fSheetSize = QSize(L.SheetWidth, L.SheetHeight);
    fPageWidth = L.PageWidth;
    fPageHeight = L.PageHeight;
    fScrnToPrnt = L.ScrnToPrnt;
    // The sheet's size on screen: the laid-out window size less the chrome.
    QSize sheet = L.FormSize - in.Chrome;
    if (!fKeepWindowSize) {
        // The window never gets narrower than the bar's least width worked out above.
        L.FormSize.setWidth(std::max(L.FormSize.width(), leastBarWidth));
        resize(L.FormSize);
    }
    const QRect avail = screen.Desktop.isValid() ? screen.Desktop : QRect(QPoint(0, 0), screen.Size);
    const QPoint centred = avail.center() - QPoint(L.FormSize.width() / 2, L.FormSize.height() / 2);
    // Opening, the window goes where it was last closed; laid out again while shown, it stays where it is. Either
    // way the new size is kept on the screen.
    QPoint at = fPlaced ? pos()
                        : QPoint(fSavedPosition.x() >= 0 ? fSavedPosition.x() : centred.x(),
                                 fSavedPosition.y() >= 0 ? fSavedPosition.y() : centred.y());
    // Set before the later resizes, so a close is needed before the saved position is used again.
    fPlaced = true;
    at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() + 1 - L.FormSize.width())));
    at.setY(std::clamp(at.y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - L.FormSize.height())));
    if (!fKeepWindowSize)
        move(at);
    layoutForm();
    // At the window's new width the bar may take more rows than it did, or the window manager may keep the window
    // smaller than asked (a small screen, a large scaling): the sheet is laid out again for the room that is left.
    if (sheet.width() > pnlPage->width() || sheet.height() > pnlPage->height()) {
        // The second layout uses the chrome the window really has now and the panel's actual size
        // as the room.
        in.Chrome = QSize(width() - pnlPage->width(), height() - pnlPage->height());
        in.Room = pnlPage->size();
        L = LayoutPrintPage(in);
        fScrnToPrnt = L.ScrnToPrnt;
        sheet = L.FormSize - in.Chrome;
    }
    fChrome = in.Chrome;
    fPageRoom = pnlPage->size();
    // Strips and printable area are placed inside whichever is smaller, the sheet or the panel, so
    // the bottom and right strips stay visible.
    const int pw = std::min(sheet.width(), pnlPage->width()), ph = std::min(sheet.height(), pnlPage->height());
    pnlMarginTop->setGeometry(0, 0, pw, L.StripTop);
    pnlMarginBottom->setGeometry(0, ph - L.StripBottom, pw, L.StripBottom);
    pnlMarginLeft->setGeometry(0, L.StripTop, L.StripLeft, ph - L.StripTop - L.StripBottom);
    pnlMarginRight->setGeometry(pw - L.StripRight, L.StripTop, L.StripRight, ph - L.StripTop - L.StripBottom);
    pnlPrintableArea->setGeometry(L.StripLeft, L.StripTop, L.PrintableArea.width(), L.PrintableArea.height());
    fTitleBlockRect = L.TitleBlockRect;
    fStyleRect = L.StyleRect;
    // The status text tells the paper size and orientation, with the orientation fixed when the
    // toggle is disabled.
    StatusPanel1->setText(PaperStatusText(printer, !sbPort_Land->isEnabled(), fPortrait));
    layoutForm();
    // The window may have come out larger than the page's layout asked for (its least size), and a frame the window
    // manager has told of is the window's too: the frame is kept on the screen at the size it has.
    if (!fKeepWindowSize) {
        // The frame's size when the window manager has reported one, else the client size, so the
        // decorated window is what stays on screen.
        const QSize outer = frameGeometry().size().expandedTo(size());
        const QPoint kept(std::clamp(x(), avail.left(), std::max(avail.left(), avail.right() + 1 - outer.width())),
                          std::clamp(y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - outer.height())));
        if (kept != pos())
            move(kept);
    }
}

// --- scale list -------------------------------------------------------------------------------------------------

void TfrmAdvPrintPrvw::guardedAction(const std::function<void()> &action)
{
    // A second action while one runs is dropped, not queued; the hourglass cursor shows for the
    // action's length.
    if (btnBusy)
        return;
    const tvxl::Temporarily<bool> busy(btnBusy, true);
    const THourGlassScope hourglass;
    action();
}

void TfrmAdvPrintPrvw::cmbScaleClick()
{
    guardedAction([this] {
        const QString text = cmbScale->currentText();
        int row = -1;
        // The table row is found by the chosen text because the list is reversed and skips empty
        // rows; unmatched text or an unchanged index changes nothing.
        for (int i = 0; i < int(fScaleArray->size()); ++i)
            if ((*fScaleArray)[i].Scale == text) {
                row = i;
                break;
            }
        if (row >= 0 && cmbScale->currentIndex() != fOldIndex) {
            ApplyScale(row);
            fOldIndex = cmbScale->currentIndex();
        }
    });
}

void TfrmAdvPrintPrvw::ApplyScale(int Row)
{
    // The page shows the drawing rectangle for the row's factor, and that factor becomes the one
    // relayouts reuse afterwards.
    const TScaleInfo &info = (*fScaleArray)[Row];
    TFRect rect;
    ScaleDrawingRect(rect, info.Factor);
    ShowDrawingRect(rect);
    // A drawing list with multiple scales keeps "Multiple" as its scale text whatever row is
    // chosen.
    fPrintScale = sbMeasurements->isEnabled() ? info.Scale : QStringLiteral("Multiple");
    fPrintFactor = info.Factor;
}

bool TfrmAdvPrintPrvw::eventFilter(QObject *watched, QEvent *event)
{
    // The click itself says whether Alt was held: the application's idea of the keys may be stale.
    if (watched == sbHelp && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease))
        fHelpAlt = static_cast<QMouseEvent *>(event)->modifiers().testFlag(Qt::AltModifier);
    // Returning true stops the combo box from also acting on the wheel, so only wheelEvent's step
    // applies.
    if (watched == cmbScale && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent *>(event));
        return true;
    }
    return TForm::eventFilter(watched, event);
}

void TfrmAdvPrintPrvw::wheelEvent(QWheelEvent *event)
{
    // The wheel steps the scale only while the list has focus and entries; otherwise the form
    // handles it as usual.
    if (QApplication::focusWidget() != cmbScale || cmbScale->count() == 0) {
        TForm::wheelEvent(event);
        return;
    }
    const int delta = event->angleDelta().y();
    int index = cmbScale->currentIndex();
    // Down moves to a lower index and up to a higher one, clamped to the ends; from no selection
    // (-1) either direction lands on 0, and a zero delta leaves the index as it was.
    if (delta < 0)
        index = std::max(0, index - 1);
    else if (delta > 0)
        index = std::min(cmbScale->count() - 1, index + 1);
    cmbScale->setCurrentIndex(index);
    // Called directly because setCurrentIndex does not emit activated; it applies the scale only
    // when the index differs from the last applied one.
    cmbScaleClick();
    event->accept();
}

// --- toolbar ----------------------------------------------------------------------------------------------------

void TfrmAdvPrintPrvw::sbPort_LandClick()
{
    guardedAction([this] {
        // The page is laid out for the new orientation, then the drawing rectangle is worked out
        // again at the current factor for the new page shape.
        fPortrait = !fPortrait;
        sbPort_Land->setChecked(!fPortrait);
        SetupPage();
        TFRect rect;
        ScaleDrawingRect(rect, fPrintFactor);
        ShowDrawingRect(rect);
    });
}

void TfrmAdvPrintPrvw::sbPrintSetupClick()
{
    guardedAction([this] {
        try {
            // A copy of the index, so a cancelled dialog leaves the printer unchanged; a printer
            // error shows a message and leaves the page as it was.
            int index = fPrinterIndex;
            if (dialogs().PrinterSetup(this, index))
                fPrinterIndex = index;
        } catch (const PrinterException &e) {
            ShowMessageBox(QStringLiteral("Print Setup"), e.Message(), mtError);
            return;
        }
        // The printer is driven in portrait whatever the dialog chose: the preview turns pages itself.
        UpdatePrintButtons();
        SetupPage();
        TFRect rect;
        ScaleDrawingRect(rect, fPrintFactor);
        ShowDrawingRect(rect);
    });
}

void TfrmAdvPrintPrvw::sbPrintClick()
{
    // DoPrint with false and no file name prints to the printer; the PDF path passes true and the
    // chosen file.
    const THourGlassScope hourglass;
    DoPrint(false, QString());
}

void TfrmAdvPrintPrvw::sbPDFClick()
{
    // The chooser opens where this preview's last PDF went, else in the drawing's folder, else where the last PDF
    // of this session went, else in the documents folder: never in whatever folder the process happened to start in.
    static QString sessionFolder;
    QString folder;
    for (const QString &candidate :
         {fLastPdfFolder, DrawingFolder(), sessionFolder, ShellFolderPath(TShellFolder::Documents), QDir::homePath()})
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir()) {
            folder = candidate;
            break;
        }
    QString name = QDir(folder).filePath(QStringLiteral("Takeoff.pdf"));
    // The dialog may rename or move the file; cancelling prints nothing and leaves remembered
    // folders unchanged.
    if (!dialogs().PdfFileName(this, name))
        return;
    // Both this preview's folder and the session's folder remember where this PDF went.
    fLastPdfFolder = sessionFolder = QFileInfo(name).absolutePath();
    const THourGlassScope hourglass;
    // The compression choice made in the options dialog is handed to the draw list only when a PDF
    // is made.
    fDrawlist->CompressPDF = fCompressPDF;
    DoPrint(true, name);
}

void TfrmAdvPrintPrvw::sbRotCCWClick()
{
    // RotateCCW runs only from the unrotated state, and the rotate handlers set fRotated to match,
    // so clicking the button already down turns nothing.
    guardedAction([this] {
        sbRotCCW->setChecked(true);
        sbRotCW->setChecked(false);
        if (!fRotated)
            RotateCCW();
        fRotated = true;
    });
}

void TfrmAdvPrintPrvw::sbRotCWClick()
{
    guardedAction([this] {
        sbRotCW->setChecked(true);
        sbRotCCW->setChecked(false);
        if (fRotated)
            RotateCW();
        fRotated = false;
    });
}

void TfrmAdvPrintPrvw::sbBorderClick()
{
    // Repaints the preview so the border button's new state shows.
    guardedAction([this] { InvalidatePreview(); });
}

void TfrmAdvPrintPrvw::sbCloseClick()
{
    if (!btnBusy)
        Close();
}

void TfrmAdvPrintPrvw::sbFontClick()
{
    guardedAction([this] {
        // A colour outside the listed values is reset to 0 before the font dialog opens.
        if (!isBasicColour(fPrintFontColor))
            fPrintFontColor = 0;
        QFont font = fPrintFont;
        if (dialogs().ChooseFont(this, font))
            fPrintFont = font;
        // The font is checked whether or not the dialog was accepted.
        CheckPrintFont();
    });
}

void TfrmAdvPrintPrvw::CheckPrintFont()
{
    const QString name = fPrintFont.family();
    // Arial is always accepted, even when missing; any other missing family brings an error
    // message and a fall back to Arial that keeps the size and weight.
    if (QFontDatabase::hasFamily(name) || name == QLatin1String("Arial"))
        return;
    ShowMessageBox(QStringLiteral("Invalid Font"),
                   QStringLiteral("The selected font (") + name +
                       QStringLiteral(") is not supported. Please select a different font."),
                   mtError);
    fPrintFont.setFamily(QStringLiteral("Arial"));
}

void TfrmAdvPrintPrvw::sbMarginsClick()
{
    guardedAction([this] {
        // The dialog gets the printer's resolution and offsets along with three margins; on OK the
        // bottom takes the right margin and all are saved, on cancel the stored margins are
        // reread, and either way the page is laid out again.
        TdlgAdvMargins dlg(this);
        dlg.SetINIFile(FormPosSaver1->IniName);
        dlg.HelpFile = HelpFile;
        dlg.HelpContext = fMarginDialogHelpContext;
        dlg.SetUseINI(true);
        dlg.setFont(font());
        dlg.fPPIX = fPrinter.DpiX;
        dlg.fPPIY = fPrinter.DpiY;
        dlg.fOffset_L = fPrinter.OffsetX;
        dlg.fOffSet_T = fPrinter.OffsetY;
        dlg.fOffset_R = fPrinter.OffsetRight;
        dlg.fOffSet_B = fPrinter.OffsetBottom;
        dlg.SetMargin_L(fMargin_L);
        dlg.SetMargin_T(fMargin_T);
        dlg.SetMargin_R(fMargin_R);
        dlg.SetTheme(TTMSStyle(fStyle));
        if (dlg.ShowModal() == mrOk) {
            fMargin_L = dlg.Margin_L();
            fMargin_T = dlg.Margin_T();
            fMargin_R = dlg.Margin_R();
            fMargin_B = fMargin_R;
            saveMargins();
        } else {
            readMargins();
        }
        SetupPage();
        TFRect rect;
        ScaleDrawingRect(rect, fPrintFactor);
        ShowDrawingRect(rect);
    });
}

void TfrmAdvPrintPrvw::sbOptionsClick()
{
    guardedAction([this] {
        // Cancel keeps every option as it was; OK copies them back, and metafile printing stays
        // off either way.
        TdlgAdvPrintOptions dlg(this);
        dlg.SetINIFile(FormPosSaver1->IniName);
        dlg.HelpFile = HelpFile;
        dlg.SetUseINI(true);
        dlg.SetCompressPDF(fCompressPDF);
        dlg.SetDecimalPlaces(fDrawlist->NumDecimals);
        dlg.SetDecimalSeparator(fDrawlist->DecimalSeparator());
        dlg.SetPrintMetaFiles(false);
        dlg.SetPrintStyle_2nd(fPrintStyle_2nd);
        dlg.SetStyleLegendLocation(fDrawlist->StyleLegendLocation);
        dlg.SetTheme(TTMSStyle(fStyle));
        if (dlg.ShowModal() != mrOk)
            return;
        fDrawlist->NumDecimals = dlg.DecimalPlaces();
        fDrawlist->SetDecimalSeparator(dlg.DecimalSeparator());
        fPrintStyle_2nd = dlg.PrintStyle_2nd();
        fCompressPDF = dlg.CompressPDF();
        fDrawlist->StyleLegendLocation = dlg.StyleLegendLocation();
        fDrawlist->PrintMetaFiles = false;
    });
}

void TfrmAdvPrintPrvw::sbHelpClick()
{
    // Alt counts when either the last click or the current key state had it; the flag is cleared
    // so a later plain click shows help.
    const bool alt = fHelpAlt || QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
    fHelpAlt = false;
    if (alt)
        ShowSizeInformation();
    else
        FormHelp(HelpContext);
}

void TfrmAdvPrintPrvw::ShowSizeInformation()
{
    // Diagnostic figures for the current layout; Max Height is 95% of the screen height, e.g. 1026
    // for a 1080 pixel screen.
    constexpr int kDesignPpi = 96; // the pixels per inch the form was laid out at
    const TScreenInfo screen = Screen();
    const QString CRLF = QStringLiteral("\r\n");
    const auto line = [&](const char *name, const QString &value) { return QLatin1String(name) + value + CRLF; };
    QString text;
    text += line("Screen.Height: ", QString::number(screen.Size.height()));
    text += line("Max Height: ", QString::number(RoundHalfEven(0.95 * screen.Size.height())));
    text += line("Screen PPI: ", QString::number(screen.PixelsPerInch));
    text += line("Design Screen PPI: ", QString::number(kDesignPpi));
    text += line("DeltaX: ", QString::number(fChrome.width()));
    text += line("DeltaY: ", QString::number(fChrome.height()));
    text += line("PPIX: ", QString::number(iPPIX));
    text += line("PPIY: ", QString::number(iPPIY));
    text += line("ScrnToPrnt : ", QString::number(fScrnToPrnt, 'f', 2));
    text += line("PageSizeX : ", QString::number(fSheetSize.width()));
    text += line("PageSizeY: ", QString::number(fSheetSize.height()));
    text += line("Height: ", QString::number(height()));
    text += line("Width: ", QString::number(width()));
    ShowMessageBox(QStringLiteral("Size Information"), text, mtInformation);
}
