/*
 * Implements the host interface by forwarding each member to the control form it owns, converting
 * texts at the boundary: std::string arguments are read as UTF-8 into QString, and results go back
 * as UTF-8 bytes. In/out arguments are copied into locals of the form's own types, passed by
 * reference and copied back; in/out texts are written back only when changed. The default data
 * text has a separate byte path, so a large text the form keeps as UTF-8 crosses without
 * conversion. Construction queues the what's-new check for the event loop instead of running it in
 * the constructor.
 */
#include "control/tallyvane_if.h"

#include "control/control_form.h"
#include "control/whats_new.h"

#include <QCoreApplication>
#include <QString>
#include <QUtf8StringView>
#include <QTimer>

namespace {

// The length is passed explicitly, so the whole string is converted, including any NUL bytes
// inside it, and no terminator is looked for.
QString q(const std::string &Text)
{
    return QString::fromUtf8(Text.data(), qsizetype(Text.size()));
}

// QString::toStdString yields UTF-8, the encoding every text of the interface uses.
std::string s(const QString &Text)
{
    return Text.toStdString();
}

// An in/out text is written back only when the member changed it, so a caller's bytes stay as they were otherwise.
void writeBack(std::string &Target, const QString &Before, const QString &After)
{
    // Comparing decoded texts rather than bytes keeps a caller's text that does not decode
    // cleanly: its original bytes survive unless the member changed the text, whereas re-encoding
    // the decoded form could give different bytes.
    if (After != Before)
        Target = s(After);
}

} // namespace

IITallyvane_IF::~IITallyvane_IF() = default;

// The form must exist before InitializeControl runs, and it is freed with this object, since the
// unique_ptr owns it.
TITallyvane_IF::TITallyvane_IF()
    : FControlForm(std::make_unique<TTallyvane_IF_Adv>())
{
    InitializeControl();
}

TITallyvane_IF::~TITallyvane_IF() = default;

void TITallyvane_IF::InitializeControl()
{
    // A zero-delay single shot runs no earlier than the next pass of the application's event loop,
    // so never inside this constructor; with the application as its context, it is dropped if the
    // application is destroyed first.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { ShowWhatsNewWhenReady(); });
}

// --- digitize, scale and open members ------------------------------------------------------------------------------

int32_t TITallyvane_IF::digitize_Area(double &Area)
{
    return FControlForm->digitize_Area(Area);
}

int32_t TITallyvane_IF::digitize_ContLen(double &Length)
{
    return FControlForm->digitize_ContLen(Length);
}

int32_t TITallyvane_IF::digitize_Count(double &Count)
{
    return FControlForm->digitize_Count(Count);
}

bool TITallyvane_IF::digitize_OpenDwgFile()
{
    return FControlForm->digitize_OpenDwgFile();
}

bool TITallyvane_IF::digitize_BrowseDwgFile()
{
    return FControlForm->digitize_BrowseDwgFile();
}

bool TITallyvane_IF::digitize_OpenRefFile()
{
    return FControlForm->digitize_OpenRefFile();
}

bool TITallyvane_IF::digitize_BrowseRefFile()
{
    return FControlForm->digitize_BrowseRefFile();
}

int32_t TITallyvane_IF::digitize_Print()
{
    return FControlForm->digitize_Print();
}

int32_t TITallyvane_IF::digitize_Scale()
{
    return FControlForm->digitize_Scale();
}

int32_t TITallyvane_IF::digitize_SecLen(double &Length)
{
    return FControlForm->digitize_SecLen(Length);
}

int32_t TITallyvane_IF::digitize_Setup()
{
    return FControlForm->digitize_Setup();
}

bool TITallyvane_IF::digitize_Test()
{
    return FControlForm->digitize_Test();
}

// Both scale texts are decoded from UTF-8, while the units and the two factors pass through as
// they are.
double TITallyvane_IF::digitize_ChangeScale(int32_t iUnits, const std::string &sScale, const std::string &sScaleY,
                                            double fFactor, double fFactorY)
{
    return FControlForm->digitize_ChangeScale(iUnits, q(sScale), q(sScaleY), fFactor, fFactorY);
}

// --- cell text exchange --------------------------------------------------------------------------------------------

void TITallyvane_IF::Append(const std::string &SRC, const std::string &DwgData)
{
    FControlForm->Append(q(SRC), q(DwgData));
}

void TITallyvane_IF::Clear()
{
    FControlForm->Clear(false);
}

void TITallyvane_IF::CopyImage(int32_t ImageIndex)
{
    FControlForm->CopyImage(ImageIndex);
}

void TITallyvane_IF::Load(const std::string &DwgData)
{
    FControlForm->Load(q(DwgData));
}

void TITallyvane_IF::Print_Append(const std::string &DwgData)
{
    FControlForm->Print_Append(q(DwgData));
}

void TITallyvane_IF::Print_Initiate()
{
    FControlForm->Print_Initiate();
}

void TITallyvane_IF::Print_Setup()
{
    FControlForm->Print_Setup();
}

void TITallyvane_IF::digitize_ChangeStyle(int32_t &Style)
{
    // The style goes in; what the form makes of it is not handed back.
    int style = Style;
    FControlForm->digitize_ChangeStyle(style);
}

// The int32_t reference is copied into an int for the form and copied back afterwards, whatever
// the result; digitize_SelectDrawing and get_IsSameScaleType follow the same pattern.
bool TITallyvane_IF::IsSameDrawingType(int32_t &OldType)
{
    int oldType = OldType;
    const bool result = FControlForm->IsSameDrawingType(oldType);
    OldType = oldType;
    return result;
}

// The drawing number and the new-cell flag are always written back, the three texts only when the
// form changed them; each text's value before the call is kept so that writeBack can compare it
// with what the form left.
bool TITallyvane_IF::IsTallyvaneCell(const std::string &DwgData, int32_t &DrawingNo, std::string &CellScale,
                                     std::string &FactorString, std::string &CellType, bool &NewCell)
{
    int drawingNo = DrawingNo;
    const QString scaleBefore = q(CellScale), factorBefore = q(FactorString), typeBefore = q(CellType);
    QString scale = scaleBefore, factor = factorBefore, type = typeBefore;
    bool newCell = NewCell;
    const bool result = FControlForm->IsTallyvaneCell(q(DwgData), drawingNo, scale, factor, type, newCell);
    DrawingNo = drawingNo;
    writeBack(CellScale, scaleBefore, scale);
    writeBack(FactorString, factorBefore, factor);
    writeBack(CellType, typeBefore, type);
    NewCell = newCell;
    return result;
}

bool TITallyvane_IF::ReplaceDrawing()
{
    return FControlForm->ReplaceDrawing();
}

bool TITallyvane_IF::digitize_SelectDrawing(int32_t &Drawing)
{
    int drawing = Drawing;
    const bool result = FControlForm->digitize_SelectDrawing(drawing);
    Drawing = drawing;
    return result;
}

void TITallyvane_IF::digitize_HelpAbout()
{
    FControlForm->digitize_HelpAbout();
}

void TITallyvane_IF::digitize_setVersion(const std::string &Version, bool Use_XLAM)
{
    FControlForm->digitize_setVersion(q(Version), Use_XLAM);
}

// --- life cycle and settings ---------------------------------------------------------------------------------------

std::string TITallyvane_IF::get_AppFile()
{
    return s(FControlForm->AppFile());
}

void TITallyvane_IF::put_AppFile(const std::string &value)
{
    FControlForm->SetAppFile(q(value));
}

std::string TITallyvane_IF::get_HelpFile()
{
    return s(FControlForm->HelpFile());
}

void TITallyvane_IF::put_HelpFile(const std::string &value)
{
    FControlForm->SetHelpFile(q(value));
}

std::string TITallyvane_IF::get_InstallPath()
{
    return s(FControlForm->InstallPath());
}

void TITallyvane_IF::put_InstallPath(const std::string &value)
{
    FControlForm->SetInstallPath(q(value));
}

// --- summaries of the current cell ---------------------------------------------------------------------------------

std::string TITallyvane_IF::get_CellType()
{
    return s(FControlForm->CellType());
}

std::string TITallyvane_IF::get_CellScale()
{
    return s(FControlForm->CellScale());
}

// The cast gives the form's colour the unsigned 32-bit type the host's Windows colour values use.
uint32_t TITallyvane_IF::get_LineColor()
{
    return uint32_t(FControlForm->LineColor());
}

double TITallyvane_IF::get_Factor()
{
    return FControlForm->Factor();
}

std::string TITallyvane_IF::get_DrawingData()
{
    return s(FControlForm->DrawingData());
}

// Putting DrawingData takes the same path as the Load method.
void TITallyvane_IF::put_DrawingData(const std::string &value)
{
    FControlForm->Load(q(value));
}

std::string TITallyvane_IF::get_SRC()
{
    return s(FControlForm->SRC());
}

void TITallyvane_IF::put_SRC(const std::string &value)
{
    FControlForm->SetSRC(q(value));
}

// --- drawings and the manager --------------------------------------------------------------------------------------

bool TITallyvane_IF::digitize_ManageDrawings(bool NewCell)
{
    return FControlForm->digitize_ManageDrawings(NewCell);
}

int32_t TITallyvane_IF::get_VisibleDrawingIndex()
{
    return FControlForm->VisibleDrawingIndex();
}

void TITallyvane_IF::put_VisibleDrawingIndex(int32_t value)
{
    FControlForm->SetVisibleDrawingIndex(value);
}

std::string TITallyvane_IF::get_PathData()
{
    return s(FControlForm->PathData());
}

void TITallyvane_IF::put_PathData(const std::string &value)
{
    FControlForm->SetPathData(q(value));
}

std::string TITallyvane_IF::get_DrawingInfo(int32_t DrawingNo)
{
    return s(FControlForm->DrawingInfo(DrawingNo));
}

void TITallyvane_IF::put_DrawingInfo(int32_t DrawingNo, const std::string &value)
{
    FControlForm->SetDrawingInfo(DrawingNo, q(value));
}

int32_t TITallyvane_IF::get_DrawingCount()
{
    return FControlForm->DrawingCount();
}

std::string TITallyvane_IF::get_ManagerDrawingInfo(int32_t DrawingNo)
{
    return s(FControlForm->ManagerDrawingInfo(DrawingNo));
}

void TITallyvane_IF::put_ManagerDrawingInfo(int32_t DrawingNo, const std::string &value)
{
    FControlForm->SetManagerDrawingInfo(DrawingNo, q(value));
}

int32_t TITallyvane_IF::get_ManagerDrawingCount()
{
    return FControlForm->ManagerDrawingCount();
}

void TITallyvane_IF::Manager_Initiate()
{
    FControlForm->Manager_Initiate();
}

void TITallyvane_IF::Manager_Terminate()
{
    FControlForm->Manager_Terminate();
}

std::string TITallyvane_IF::get_ManagerPathData()
{
    return s(FControlForm->ManagerPathData());
}

void TITallyvane_IF::put_ManagerPathData(const std::string &value)
{
    FControlForm->SetManagerPathData(q(value));
}

// --- project texts -------------------------------------------------------------------------------------------------

void TITallyvane_IF::ApplyDefaults()
{
    FControlForm->ApplyDefaults();
}

std::string TITallyvane_IF::get_DefaultData()
{
    // A text kept as it came is handed back as those bytes, without converting it there and back.
    if (const std::string *bytes = FControlForm->DefaultDataUtf8())
        return *bytes;
    return s(FControlForm->DefaultData());
}

// QString decodes invalid bytes with replacement characters, so for such input the form keeps a
// text whose UTF-8 differs from the bytes that were put.
void TITallyvane_IF::put_DefaultData(const std::string &value)
{
    // Valid UTF-8 reads back to the same bytes, so the form may keep these; anything else is read as a text is.
    if (QUtf8StringView(value).isValidUtf8())
        FControlForm->SetDefaultDataUtf8(value);
    else
        FControlForm->SetDefaultData(q(value));
}

// The bytes are taken by move, so the host's buffer passes over without a copy, and the validity
// check that put_DefaultData makes is skipped: the caller must pass well-formed UTF-8.
void TITallyvane_IF::PutDefaultDataUtf8(std::string &&Value)
{
    FControlForm->SetDefaultDataUtf8(std::move(Value));
}

// Ownership of the bytes is shared, so a reader can keep them after a later put replaces the
// form's default data.
std::shared_ptr<const std::string> TITallyvane_IF::DefaultDataUtf8() const
{
    return FControlForm->SharedDefaultDataUtf8();
}

std::string TITallyvane_IF::get_VisibleDescription(int32_t Index)
{
    return s(FControlForm->VisibleDescription(Index));
}

std::string TITallyvane_IF::get_VisibleDrawingName(int32_t Index)
{
    return s(FControlForm->VisibleDrawingName(Index));
}

std::string TITallyvane_IF::get_VisibleFullDrawingName(int32_t Index)
{
    return s(FControlForm->VisibleFullDrawingName(Index));
}

int32_t TITallyvane_IF::get_CellStyle()
{
    return FControlForm->CellStyle();
}

bool TITallyvane_IF::get_NewCell()
{
    return FControlForm->NewCell();
}

bool TITallyvane_IF::get_ShowHints()
{
    return FControlForm->ShowHints();
}

void TITallyvane_IF::put_ShowHints(bool value)
{
    FControlForm->SetShowHints(value);
}

std::string TITallyvane_IF::get_DefaultHeader()
{
    return s(FControlForm->DefaultHeader());
}

void TITallyvane_IF::put_DefaultHeader(const std::string &value)
{
    FControlForm->SetDefaultHeader(q(value));
}

bool TITallyvane_IF::get_Hidden(int32_t DrawingNo)
{
    return FControlForm->Hidden(DrawingNo);
}

bool TITallyvane_IF::get_FastMode()
{
    return FControlForm->FastMode();
}

int32_t TITallyvane_IF::get_VisibleDrawingCount()
{
    return FControlForm->VisibleDrawingCount();
}

bool TITallyvane_IF::get_UpdateRequired()
{
    return FControlForm->UpdateRequired();
}

int32_t TITallyvane_IF::get_AbsoluteDrawingIndex()
{
    return FControlForm->AbsoluteDrawingIndex();
}

bool TITallyvane_IF::get_DrawingListItemChange()
{
    return FControlForm->DrawingListItemChange();
}

void TITallyvane_IF::NewProject()
{
    FControlForm->NewProject();
}

int32_t TITallyvane_IF::get_Units()
{
    return FControlForm->Units();
}

void TITallyvane_IF::ClearCells()
{
    FControlForm->ClearCells();
}

std::string TITallyvane_IF::get_AbsoluteFullDrawingName(int32_t Index)
{
    return s(FControlForm->AbsoluteFullDrawingName(Index));
}

// The member named Factory answers the form's FactorY, the Y counterpart of get_Factor.
double TITallyvane_IF::get_Factory()
{
    return FControlForm->FactorY();
}

std::string TITallyvane_IF::get_Scale()
{
    return s(FControlForm->Scale());
}

std::string TITallyvane_IF::get_ScaleY()
{
    return s(FControlForm->ScaleY());
}

void TITallyvane_IF::CellsLoaded()
{
    FControlForm->CellsLoaded();
}

std::string TITallyvane_IF::get_FactorString()
{
    return s(FControlForm->FactorString());
}

std::string TITallyvane_IF::get_LastTakeoffInfo()
{
    return {};
}

void TITallyvane_IF::put_LastTakeoffInfo(const std::string &)
{
}

int32_t TITallyvane_IF::get_ExcelVersion()
{
    return FControlForm->ExcelVersion();
}

void TITallyvane_IF::put_ExcelVersion(int32_t value)
{
    FControlForm->SetExcelVersion(value);
}

bool TITallyvane_IF::get_AutomaticConversion()
{
    return FControlForm->AutomaticConversion();
}

// A get with an in/out argument: OldType is written back after the form's check, whatever the
// result.
bool TITallyvane_IF::get_IsSameScaleType(int32_t &OldType)
{
    int oldType = OldType;
    const bool result = FControlForm->IsSameScaleType(oldType);
    OldType = oldType;
    return result;
}

void TITallyvane_IF::put_WebShell(int32_t value)
{
    FControlForm->SetWebShell(value);
}

// DrawingNo goes to the form as given; this layer checks no range, here or in the put below.
std::string TITallyvane_IF::get_XRefSearchPaths(int32_t DrawingNo)
{
    return s(FControlForm->XRefSearchPaths(DrawingNo));
}

void TITallyvane_IF::put_XRefSearchPaths(int32_t DrawingNo, const std::string &value)
{
    FControlForm->SetXRefSearchPaths(DrawingNo, q(value));
}

void TITallyvane_IF::ResetTabletAction()
{
    FControlForm->ResetTabletAction();
}

// The cell reference arrives as UTF-8 and is handed to the form as text; nothing goes back to the
// host.
void TITallyvane_IF::AddSelectedCell(const std::string &SRC)
{
    FControlForm->AddSelectedCell(q(SRC));
}
