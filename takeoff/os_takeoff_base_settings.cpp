// The second level's settings: the keys it keeps in the window's settings section.
#include "takeoff/os_takeoff_base.h"

#include "platform/ini/ini_file.h"
#include "core/drawing_list.h"
#include "ui/draw_list_os.h"

#include <QComboBox>
#include <QToolButton>

bool TfrmAdvOSTakeoff_Base::EnableScrollBars() const
{
    // The Scroll Bars action's checked state is the only store of this setting:
    // RestoreBaseSettings sets it and SaveBaseSettings writes it back.
    return actScrollBars->isChecked();
}

bool TfrmAdvOSTakeoff_Base::TakeoffSelection() const
{
    return actViewTakeoffSelection->isChecked();
}

// A false value moves the group to Current only when Selection was checked, so a checked All stays
// as it is; either way the buttons and the engine flags are then refreshed from the actions.
void TfrmAdvOSTakeoff_Base::SetTakeoffSelection(bool Value)
{
    if (Value)
        actViewTakeoffSelection->setChecked(true);
    else if (actViewTakeoffSelection->isChecked())
        actViewTakeoffCurrent->setChecked(true); // the group then unchecks Selection
    UpdateViewTakeoffButtons();
}

// After the first level sets the cells, the view buttons and engine flags are derived again from
// the actions, so they agree with the new state.
void TfrmAdvOSTakeoff_Base::SetAllCells(bool Value)
{
    TfrmAdvDigCtrl_VB::SetAllCells(Value);
    UpdateViewTakeoffButtons();
}

void TfrmAdvOSTakeoff_Base::UpdateViewTakeoffButtons()
{
    const bool all = actViewTakeoffAll->isChecked();
    const bool selection = actViewTakeoffSelection->isChecked();
    btnViewTakeoffAll->setDown(all);
    btnViewTakeoffSelection->setDown(selection);
    // Current has no state of its own read here: its button is down exactly when neither All nor
    // Selection is checked.
    btnViewTakeoffCurrent->setDown(!all && !selection);
    // The on-screen engine takes both flags; a first-level VB draw list takes only AllCells; with
    // neither engine, only the buttons change.
    if (TNXWAdvDrawListOS *os = OSDrawList()) {
        os->AllCells = all;
        os->SelectedCells = selection;
    } else if (auto *vb = dynamic_cast<TNXWAdvCustomDrawListVB *>(DrawList())) {
        vb->AllCells = all;
    }
}

// --- the engine's drawing and cell queries -------------------------------------------------------------------------

QString TfrmAdvOSTakeoff_Base::extFileName(const QString &SRC) const
{
    TNXWAdvDrawListOS *os = OSDrawList();
    return os ? os->ExtFileName(SRC) : QString();
}

QString TfrmAdvOSTakeoff_Base::getFullDrawingName(const QString &SRC) const
{
    TNXWAdvDrawListOS *os = OSDrawList();
    return os ? os->getFullDrawingName(SRC) : QString();
}

QString TfrmAdvOSTakeoff_Base::getDrawing_Page(int iDwg) const
{
    TNXWAdvDrawListOS *os = OSDrawList();
    return os ? os->getDrawing_Page(iDwg) : QString();
}

void TfrmAdvOSTakeoff_Base::setFileInfo(const QString &FileName, int Page)
{
    if (TNXWAdvDrawListOS *os = OSDrawList())
        os->setFileInfo(FileName, Page, false);
}

void TfrmAdvOSTakeoff_Base::getFileInfo(const QString &SRC, QString &PrintFileName, int &Page, int &Rotation) const
{
    if (TNXWAdvDrawListOS *os = OSDrawList())
        os->getFileInfo(SRC, PrintFileName, Page, Rotation);
}

void TfrmAdvOSTakeoff_Base::get_CellInfo(const QString &SRC, QString &Scale, QString &DwgName, QString &CellType,
                                         TColor &LineColor, bool &NewCell, int &Drawing_Index) const
{
    if (TNXWAdvDrawListOS *os = OSDrawList())
        os->get_CellInfo(SRC, Scale, DwgName, CellType, LineColor, NewCell, Drawing_Index);
}

void TfrmAdvOSTakeoff_Base::get_ScaleInfo(const QString &SRC, QString &Scale, int &Units, double &Factor,
                                          bool &NewCell) const
{
    if (TNXWAdvDrawListOS *os = OSDrawList())
        os->get_ScaleInfo(SRC, Scale, Units, Factor, NewCell);
}

bool TfrmAdvOSTakeoff_Base::IsNewCell(const QString &SRC) const
{
    TNXWAdvDrawListOS *os = OSDrawList();
    // Without an engine every cell counts as new, while the other queries answer an empty string
    // or leave their out-values untouched.
    return os ? os->IsNewCell(SRC) : true;
}

void TfrmAdvOSTakeoff_Base::InitDrawingData()
{
    // The drawing list is cleared only when both the engine and its drawing list exist; otherwise
    // nothing happens.
    if (TNXWAdvDrawListOS *os = OSDrawList())
        if (TNXWDrawingListOS *drawings = os->DrawingListOS())
            drawings->Clear();
}

void TfrmAdvOSTakeoff_Base::RestoreBaseSettings(const TMemIniFile &Ini, const QString &Section)
{
    ShowSnapToolbar = Ini.ReadBool(Section, QStringLiteral("Show Snap Toolbar"), false);
    // Older settings hid the view toolbar by default: until the update mark is written, it is shown.
    ShowViewToolbar = !Ini.ReadBool(Section, QStringLiteral("Show View Toolbar Update"), false) ||
                      Ini.ReadBool(Section, QStringLiteral("Show View Toolbar"), true);
    actScrollBars->setChecked(Ini.ReadBool(Section, QStringLiteral("Scroll Bars"), true));
    actCursorCrossBox->setChecked(Ini.ReadBool(Section, QStringLiteral("Cursor 1"), false));
    actCursorShadowCross->setChecked(Ini.ReadBool(Section, QStringLiteral("Cursor 2"), false));
    actCursorThinCross->setChecked(Ini.ReadBool(Section, QStringLiteral("Cursor 3"), true));
    // If the file leaves both other cursors unchecked, the thin cross is checked even when its own
    // key says false.
    if (!actCursorCrossBox->isChecked() && !actCursorShadowCross->isChecked())
        actCursorThinCross->setChecked(true);
    ScalePrompt = Ini.ReadBool(Section, QStringLiteral("Prompt for Scale"), true);
    // The stored index is kept as read, but the list moves only for an index from 1 to count-1;
    // for example, 7 with five entries keeps fSnapAngle at 7 and leaves the list as it was.
    fSnapAngle = Ini.ReadInteger(Section, QStringLiteral("Snap Angle"), 0);
    if (fSnapAngle > 0 && fSnapAngle < cmbAngle->count())
        cmbAngle->setCurrentIndex(fSnapAngle);
    fSnapGrid = Ini.ReadInteger(Section, QStringLiteral("Snap Grid"), 0);
    if (fSnapGrid > 0 && fSnapGrid < cmbGrid->count())
        cmbGrid->setCurrentIndex(fSnapGrid);
    ShowClosePrompt = Ini.ReadBool(Section, QStringLiteral("Show Close Save Prompt"), true);
    AlwaysSaveChanges = Ini.ReadBool(Section, QStringLiteral("Always Save Changes"), false);
    // DefaultDrawingFilePath must be set before this call to serve as the default when the key is
    // absent.
    DrawingFilePath = Ini.ReadString(Section, QStringLiteral("Drawing File Path"), DefaultDrawingFilePath);
    // The key is read and written with the same spelling; changing it on one side alone would lose
    // the stored value.
    MultiPreview = Ini.ReadBool(Section, QStringLiteral("Multiiple Drawing Preview"), false);
    SuppressAcrobat = Ini.ReadBool(Section, QStringLiteral("Suppress Acrobat Messages"), false);
    SuppressAcceptDrawing = Ini.ReadBool(Section, QStringLiteral("Suppress Accept Drawing Dialog"), false);
    SuppressScaleMessage = Ini.ReadBool(Section, QStringLiteral("Suppress Print Scale Warning"), false);
    // Going through SetTakeoffSelection means a false value leaves a checked All alone and also
    // updates the view buttons and the engine flags.
    SetTakeoffSelection(Ini.ReadBool(Section, QStringLiteral("Takeoff View Selection"), false));
    SoundAction = Ini.ReadInteger(Section, QStringLiteral("Takeoff Point Sound"), 0);
    SoundFile = Ini.ReadString(Section, QStringLiteral("Takeoff Sound File"), QString());
    // Marks the settings as read, which lets SaveBaseSettings write from now on.
    fBaseSettingsRestored = true;
}

void TfrmAdvOSTakeoff_Base::SaveBaseSettings(TMemIniFile &Ini, const QString &Section) const
{
    // A window whose settings were never read leaves the stored keys as they were, instead of
    // overwriting them with construction defaults.
    if (!fBaseSettingsRestored)
        return;
    Ini.WriteBool(Section, QStringLiteral("Scroll Bars"), actScrollBars->isChecked());
    Ini.WriteBool(Section, QStringLiteral("Cursor 1"), actCursorCrossBox->isChecked());
    Ini.WriteBool(Section, QStringLiteral("Cursor 2"), actCursorShadowCross->isChecked());
    Ini.WriteBool(Section, QStringLiteral("Cursor 3"), actCursorThinCross->isChecked());
    Ini.WriteBool(Section, QStringLiteral("Prompt for Scale"), ScalePrompt);
    Ini.WriteBool(Section, QStringLiteral("Show Snap Toolbar"), ShowSnapToolbar);
    Ini.WriteBool(Section, QStringLiteral("Show View Toolbar"), ShowViewToolbar);
    // The update mark is always written, so from the next read on the stored "Show View Toolbar"
    // value decides.
    Ini.WriteBool(Section, QStringLiteral("Show View Toolbar Update"), true);
    // The indices kept by the setters and by RestoreBaseSettings are written, not the lists'
    // current indices.
    Ini.WriteInteger(Section, QStringLiteral("Snap Angle"), fSnapAngle);
    Ini.WriteInteger(Section, QStringLiteral("Snap Grid"), fSnapGrid);
    Ini.WriteBool(Section, QStringLiteral("Show Close Save Prompt"), ShowClosePrompt);
    Ini.WriteBool(Section, QStringLiteral("Always Save Changes"), AlwaysSaveChanges);
    Ini.WriteString(Section, QStringLiteral("Drawing File Path"), DrawingFilePath);
    Ini.WriteBool(Section, QStringLiteral("Multiiple Drawing Preview"), MultiPreview);
    Ini.WriteBool(Section, QStringLiteral("Suppress Acrobat Messages"), SuppressAcrobat);
    Ini.WriteBool(Section, QStringLiteral("Suppress Accept Drawing Dialog"), SuppressAcceptDrawing);
    Ini.WriteBool(Section, QStringLiteral("Suppress Print Scale Warning"), SuppressScaleMessage);
    // Only the Selection choice is kept here; the All choice is not written by this level.
    Ini.WriteBool(Section, QStringLiteral("Takeoff View Selection"), actViewTakeoffSelection->isChecked());
    Ini.WriteInteger(Section, QStringLiteral("Takeoff Point Sound"), SoundAction);
    Ini.WriteString(Section, QStringLiteral("Takeoff Sound File"), SoundFile);
}
