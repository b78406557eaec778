// The first two levels of the takeoff adapter: takeoff calls, the scale and cell properties of the draw list, and
// the stored texts, print hooks and help events every takeoff engine shares.
#include "takeoff/digitizer_adapter.h"

#include "core/draw_list.h"
#include "takeoff/dig_ctrl_vb.h"
#include "ui/draw_list_os.h"

#include <cmath>

// =====================================================================================================================
// TNXWAdvCustomDigitizerInterface
// =====================================================================================================================

TNXWAdvCustomDigitizerInterface::TNXWAdvCustomDigitizerInterface(QObject *AOwner) : QObject(AOwner)
{
    // Starts from the application's default font; SetFont keeps later values and passes them on to
    // the window only when one exists.
    fFont = QFont();
}

TNXWAdvCustomDigitizerInterface::~TNXWAdvCustomDigitizerInterface() = default;

void TNXWAdvCustomDigitizerInterface::Loaded()
{
    // RunTakeoffFunction puts the caption in front of every window title, so an empty caption is
    // replaced here; a count then reads "Digitizer Control (Count)" instead of just "(Count)".
    if (fCaption.isEmpty())
        fCaption = kDefaultCaption;
}

TNXWCustomDrawList *TNXWAdvCustomDigitizerInterface::drawList() const
{
    // Every draw-list getter and setter below goes through this pointer, so each one answers its
    // neutral value or drops the write while there is no window.
    return fFrmDigCtrl ? fFrmDigCtrl->DrawList() : nullptr;
}

bool TNXWAdvCustomDigitizerInterface::windowBusy() const
{
    // A visible window means a takeoff is already running, so RunTakeoffFunction refuses a second
    // one.
    return fFrmDigCtrl && fFrmDigCtrl->isVisible();
}

double TNXWAdvCustomDigitizerInterface::adjustedFactor(double Factor) const
{
    // With metric units a factor of 50 becomes 0.5; otherwise a factor of 48 becomes 4. Without a
    // draw list, Units() answers architectural, so the divisor is 12.
    return Units() == kUnitsMetric ? Factor / 100 : Factor / 12;
}

int TNXWAdvCustomDigitizerInterface::message(const QString &Caption, const QString &Message, TMsgDlgType Type)
{
    // Reset before raising the event, so a call with no handler assigned answers 0 and not a stale
    // result.
    FMessageResult = 0;
    // The default-button argument is mbRetry although only OK is offered: callers pass it through unchanged.
    if (OnMessageEvent)
        OnMessageEvent(Caption, Message, Type, {mbOK}, 0, mbRetry, FMessageResult, this);
    return FMessageResult;
}

// --- virtual operations -------------------------------------------------------------------------------------------

void TNXWAdvCustomDigitizerInterface::SetRounding(int Value)
{
    // Without a window the rounding is dropped, not stored, and Rounding() then answers 0.
    if (TNXWCustomDrawList *dl = drawList())
        dl->SetRounding(Value);
}

int TNXWAdvCustomDigitizerInterface::Rounding() const
{
    const TNXWCustomDrawList *dl = drawList();
    return dl ? dl->Rounding() : 0;
}

int TNXWAdvCustomDigitizerInterface::RunTakeoffFunction(const QString &Suffix, TTabletAction Action)
{
    // Both "no window" and "takeoff already running" answer 3, the failure code.
    if (!fFrmDigCtrl || windowBusy())
        return 3;
    // Help file and hint flag are copied on every run, so the window uses the adapter's current
    // values.
    fFrmDigCtrl->HelpFile = fHelpFile;
    fFrmDigCtrl->ShowHint = fShowHint;
    // The window's result, 1, 2 or 3, is passed back unchanged; the title is the caption followed
    // by the suffix.
    return fFrmDigCtrl->StartFunction(fCaption + Suffix, Action);
}

void TNXWAdvCustomDigitizerInterface::SetFactor(double Value)
{
    // A factor that is not a number would be written into every stored text of the cell; 0 is allowed (a new
    // drawing has no scale yet).
    if (!std::isfinite(Value))
        return;
    TNXWCustomDrawList *dl = drawList();
    if (!dl)
        return;
    dl->SetFactor(Value);
    // The label shows the factor to two decimals: 48 shows as "48.00".
    fFrmDigCtrl->Label3->setText(QString::number(Value, 'f', 2));
    // The adjusted factor is kept in step with the factor; 48 in non-metric units stores 4.
    dl->SetAdjFactor(adjustedFactor(Value));
}

void TNXWAdvCustomDigitizerInterface::SetSRC(const QString &Value)
{
    // The sheet-change event fires even when there is no draw list to receive the value.
    if (TNXWCustomDrawList *dl = drawList())
        dl->SetSRC(Value);
    if (OnSheetChange)
        OnSheetChange(this);
}

void TNXWAdvCustomDigitizerInterface::SetRegKey(const QString &Value)
{
    // At this level the key is only stored; nothing is forwarded to the window.
    fRegKey = Value;
}

void TNXWAdvCustomDigitizerInterface::SetINIFile(const QString &Value)
{
    fINIFile = Value;
    // While Loading is set, the value is only stored and the window is not told.
    if (!fLoading && fFrmDigCtrl)
        fFrmDigCtrl->SetINIFile(Value);
}

void TNXWAdvCustomDigitizerInterface::SetINISection(const QString &Value)
{
    fINISection = Value;
    if (!fLoading && fFrmDigCtrl)
        fFrmDigCtrl->SetINISection(Value);
}

void TNXWAdvCustomDigitizerInterface::SetUseRegistry(bool Value)
{
    fUseRegistry = Value;
    if (!fLoading && fFrmDigCtrl)
        fFrmDigCtrl->SetUseRegistry(Value);
}

void TNXWAdvCustomDigitizerInterface::SetButtonKey(const QString &Value)
{
    fBtnKey = Value;
    // The window's key is the button key with "Control Form" appended.
    if (!fLoading && fFrmDigCtrl)
        fFrmDigCtrl->SetRegKey(Value + QStringLiteral("Control Form"));
}

bool TNXWAdvCustomDigitizerInterface::Digitize_Test()
{
    return fFrmDigCtrl != nullptr;
}

// The first class's takeoffs start the window without the loaded-drawing gate; the on-screen classes add it.
int TNXWAdvCustomDigitizerInterface::Digitize_Count(double &nCount)
{
    // The quantity is read only on 1. On 2 or 3 the caller's variable keeps whatever it held.
    const int result = RunTakeoffFunction(QStringLiteral("(Count)"), taCount);
    if (result == 1)
        nCount = drawList()->digCount();
    return result;
}

int TNXWAdvCustomDigitizerInterface::Digitize_SecLength(double &nLength)
{
    // Section and continuous lengths both read digLength; only the tablet action passed to the
    // window differs.
    const int result = RunTakeoffFunction(QStringLiteral("(Section Length)"), taSecLine);
    if (result == 1)
        nLength = drawList()->digLength;
    return result;
}

int TNXWAdvCustomDigitizerInterface::Digitize_ContLength(double &nLength)
{
    const int result = RunTakeoffFunction(QStringLiteral("(Continuous Length)"), taContLine);
    if (result == 1)
        nLength = drawList()->digLength;
    return result;
}

int TNXWAdvCustomDigitizerInterface::Digitize_Area(double &nArea)
{
    // Area follows the same pattern as the count: the result is read only when the takeoff closed
    // with OK.
    const int result = RunTakeoffFunction(QStringLiteral("(Area)"), taArea);
    if (result == 1)
        nArea = drawList()->digArea;
    return result;
}

int TNXWAdvCustomDigitizerInterface::Digitize_Print(const QStringList &sPrintCells)
{
    // Without a draw list the print fails with 3 before any window is started.
    TNXWCustomDrawList *dl = drawList();
    if (!dl)
        return 3;
    // The cell selection is handed over only when the draw list is the on-screen kind; any other
    // draw list prints without receiving the list.
    if (auto *os = dynamic_cast<TNXWAdvDrawListOS *>(dl))
        os->CellSelection = sPrintCells;
    return RunTakeoffFunction(QStringLiteral("(Print)"), taPrint);
}

double TNXWAdvCustomDigitizerInterface::Digitize_ChangeScale()
{
    if (!fFrmDigCtrl) {
        // The failure is reported through OnMessageEvent, never a dialog, and 0 comes back in
        // place of a factor.
        message(QStringLiteral("ChangeScale"), QStringLiteral("Digitize Test failed."), mtInformation);
        return 0;
    }
    fFrmDigCtrl->ShowHint = fShowHint;
    return fFrmDigCtrl->ReScale();
}

int TNXWAdvCustomDigitizerInterface::Digitize_Scale(int &, QString &, double &)
{
    throw eInvalidCall(QStringLiteral("Entry Digitize_Scale has been replaced by Digitize_Scale_N"));
}

// --- draw-list properties -----------------------------------------------------------------------------------------

QString TNXWAdvCustomDigitizerInterface::Scale() const
{
    const TNXWCustomDrawList *dl = drawList();
    return dl ? dl->Scale() : QString();
}

void TNXWAdvCustomDigitizerInterface::SetScale(const QString &Value)
{
    TNXWCustomDrawList *dl = drawList();
    if (!dl)
        return;
    // The Y scale is overwritten with the X scale unless dual scale is on, so single-scale
    // drawings keep both scales equal.
    dl->SetScale(Value);
    if (!dl->DualScale())
        dl->SetYScale(Value);
    // Whole texts compared exactly: "1/4\" " with its trailing blank names no row.
    for (const TScaleInfo &row : StandardScales(Units()))
        if (!row.Scale.isEmpty() && row.Scale == Value) {
            // The first standard row for the current units whose text equals Value sets the factor
            // through SetFactor, which also updates the label and the adjusted factor. A scale
            // text not in the table leaves the factor unchanged.
            SetFactor(row.Factor);
            break;
        }
}

QString TNXWAdvCustomDigitizerInterface::ScaleY() const
{
    const TNXWCustomDrawList *dl = drawList();
    return dl ? dl->YScale() : QString();
}

void TNXWAdvCustomDigitizerInterface::SetScaleY(const QString &Value)
{
    TNXWCustomDrawList *dl = drawList();
    if (!dl)
        return;
    dl->SetYScale(Value);
    // An empty Y scale is stored but never looked up, since empty table rows are skipped anyway.
    if (Value.isEmpty())
        return;
    for (const TScaleInfo &row : StandardScales(Units()))
        if (!row.Scale.isEmpty() && row.Scale == Value) {
            // SetFactorY does nothing unless dual scale is on, so a matching Y scale on a
            // single-scale drawing changes only the text.
            SetFactorY(row.Factor);
            break;
        }
}

double TNXWAdvCustomDigitizerInterface::ScaleSkew() const
{
    const TNXWCustomDrawList *dl = drawList();
    return dl ? dl->ScaleSkew() : 0;
}

void TNXWAdvCustomDigitizerInterface::SetScaleSkew(double Value)
{
    // A non-finite skew is ignored, just as a non-finite factor is in SetFactor.
    if (TNXWCustomDrawList *dl = drawList(); dl && std::isfinite(Value))
        dl->SetScaleSkew(Value);
}

bool TNXWAdvCustomDigitizerInterface::DualScale() const
{
    const TNXWCustomDrawList *dl = drawList();
    return dl && dl->DualScale();
}

void TNXWAdvCustomDigitizerInterface::SetDualScale(bool Value)
{
    if (TNXWCustomDrawList *dl = drawList())
        dl->SetDualScale(Value);
}

double TNXWAdvCustomDigitizerInterface::Factor() const
{
    const TNXWCustomDrawList *dl = drawList();
    // Without a draw list both factors answer 1.0, a neutral scale.
    return dl ? dl->Factor() : 1.0;
}

double TNXWAdvCustomDigitizerInterface::FactorY() const
{
    const TNXWCustomDrawList *dl = drawList();
    return dl ? dl->FactorY() : 1.0;
}

void TNXWAdvCustomDigitizerInterface::SetFactorY(double Value)
{
    TNXWCustomDrawList *dl = drawList();
    // The Y factor, and its adjusted factor, are only written for dual-scale drawings with a
    // finite value.
    if (!dl || !dl->DualScale() || !std::isfinite(Value))
        return;
    dl->SetFactorY(Value);
    dl->SetAdjFactorY(adjustedFactor(Value));
}

int TNXWAdvCustomDigitizerInterface::Units() const
{
    const TNXWCustomDrawList *dl = drawList();
    return dl ? dl->Units() : kUnitsArchitectural;
}

void TNXWAdvCustomDigitizerInterface::SetUnits(int Value)
{
    // Only the three codes exist; another value would make every later scale look-up use the engineering table.
    if (!fFrmDigCtrl || !IsUnitsCode(Value))
        return;
    // The window is told first, then its draw list, so both hold the same code.
    fFrmDigCtrl->SetUnits(Value);
    if (TNXWCustomDrawList *dl = drawList())
        dl->SetUnits(Value);
}

// Expands into a getter and setter pair for a plain text field of the draw list: an empty string
// without a window, and writes dropped.
#define TVXL_DRAWLIST_TEXT(Name, Field)                                                                                \
    QString TNXWAdvCustomDigitizerInterface::Name() const                                                              \
    {                                                                                                                  \
        const TNXWCustomDrawList *dl = drawList();                                                                     \
        return dl ? dl->Field : QString();                                                                             \
    }                                                                                                                  \
    void TNXWAdvCustomDigitizerInterface::Set##Name(const QString &Value)                                              \
    {                                                                                                                  \
        if (TNXWCustomDrawList *dl = drawList())                                                                       \
            dl->Field = Value;                                                                                         \
    }
TVXL_DRAWLIST_TEXT(Job, Job)
TVXL_DRAWLIST_TEXT(Location, Location)
TVXL_DRAWLIST_TEXT(Measurement, Measurement)
TVXL_DRAWLIST_TEXT(AppProgram, AppProgram)
#undef TVXL_DRAWLIST_TEXT

QString TNXWAdvCustomDigitizerInterface::SheetDescription() const
{
    const TNXWCustomDrawList *dl = drawList();
    return dl ? dl->SheetDescription() : QString();
}

void TNXWAdvCustomDigitizerInterface::SetSheetDescription(const QString &Value)
{
    if (TNXWCustomDrawList *dl = drawList())
        dl->SetSheetDescription(Value);
}

QString TNXWAdvCustomDigitizerInterface::SRC() const
{
    const TNXWCustomDrawList *dl = drawList();
    return dl ? dl->SRC() : QString();
}

int TNXWAdvCustomDigitizerInterface::Version() const
{
    const TNXWCustomDrawList *dl = drawList();
    return dl ? dl->Version : 0;
}

void TNXWAdvCustomDigitizerInterface::SetVersion(int Value)
{
    if (TNXWCustomDrawList *dl = drawList())
        dl->Version = Value;
}

int TNXWAdvCustomDigitizerInterface::CreationVersion() const
{
    const TNXWCustomDrawList *dl = drawList();
    return dl ? dl->CreationVersion : 0;
}

void TNXWAdvCustomDigitizerInterface::SetCreationVersion(int Value)
{
    if (TNXWCustomDrawList *dl = drawList())
        dl->CreationVersion = Value;
}

TColor TNXWAdvCustomDigitizerInterface::LineColor() const
{
    const TNXWCustomDrawList *dl = drawList();
    // Without a draw list the colour answers 0.
    return dl ? dl->LineColor() : 0;
}

void TNXWAdvCustomDigitizerInterface::SetLineColor(TColor Value)
{
    // The colour is set through the window, not the draw list, although the getter reads it from
    // the draw list.
    if (fFrmDigCtrl)
        fFrmDigCtrl->SetLineColor(Value);
}

void TNXWAdvCustomDigitizerInterface::SetSheet(const QString &)
{
    // The sheet text is ignored; the adjusted factor is recomputed from the current factor and
    // units, and then listeners are told.
    if (TNXWCustomDrawList *dl = drawList())
        dl->SetAdjFactor(adjustedFactor(dl->Factor()));
    if (OnSheetChange)
        OnSheetChange(this);
}

// --- window properties --------------------------------------------------------------------------------------------

bool TNXWAdvCustomDigitizerInterface::ShowHint() const
{
    return fShowHint;
}

void TNXWAdvCustomDigitizerInterface::SetShowHint(bool Value)
{
    fShowHint = Value;
    // Stored even without a window, and copied into the window again at every takeoff start.
    if (fFrmDigCtrl)
        fFrmDigCtrl->ShowHint = Value;
}

QString TNXWAdvCustomDigitizerInterface::HelpFile() const
{
    return fHelpFile;
}

void TNXWAdvCustomDigitizerInterface::SetHelpFile(const QString &Value)
{
    fHelpFile = Value;
    // Stored even without a window; RunTakeoffFunction copies it into the window again on each
    // run.
    if (fFrmDigCtrl)
        fFrmDigCtrl->HelpFile = Value;
}

void TNXWAdvCustomDigitizerInterface::SetFont(const QFont &Value)
{
    fFont = Value;
    // Without a window only the stored font changes, and Font() returns it.
    if (fFrmDigCtrl)
        fFrmDigCtrl->setFont(Value);
}
