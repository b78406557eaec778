/*
 * Owns a drawing list, attaches it, and passes most drawing settings through to it, with fixed
 * defaults when no list is attached. Each drawing entry is stored as a file name and page plus an
 * index into a folder table. Cell queries find a cell's drawing by its key. ChangeSRC makes that
 * drawing and cell current, and ApplySettings then copies the cell's scale, zoom, rounding and
 * style into the draw list. ConvertPDF rescales each Acrobat cell's points once and the drawing
 * itself once, keeping converted drawings in fConvertedDrawings, which Empty leaves as it is.
 */
#include "ui/draw_list_os.h"

#include "core/drawing_list.h"
#include "ui/style_sets.h"

#include <algorithm>
#include <cmath>

namespace {

// Folder (with its last separator) and file name; both separators are accepted, as stored names may come from
// Windows projects.
void splitFileName(const QString &path, QString &folder, QString &name)
{
    // lastIndexOf gives -1 for an absent separator, so with neither separator at is -1, the folder
    // is empty and the name is the whole path; for "C:\plans/a.pdf" at is 8, the folder
    // "C:\plans/" and the name "a.pdf".
    const qsizetype at = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    folder = path.left(at + 1);
    name = path.mid(at + 1);
}

int roundInt(double v)
{
    // Rounds to the nearest integer under the current rounding mode; with the default mode halves
    // go to even, so 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v));
}

// Line of the folder in the folder table at or after from (case ignored), -1 when none.
int findFolder(const TNXWDrawingListOS &dl, const QString &folder, int from = 0)
{
    // A negative from counts as 0; calling again from the last match plus one walks every line
    // holding the same folder.
    for (int k = std::max(0, from); k < dl.PathCount(); ++k)
        if (dl.PathList().Strings(k).compare(folder, Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

int folderIndex(TNXWDrawingListOS &dl, const QString &folder)
{
    const int found = findFolder(dl, folder);
    // Adds the folder only when no line matches it case-insensitively, and returns the index
    // AddPath gives the new line.
    return found != -1 ? found : dl.AddPath(folder);
}

} // namespace

TNXWAdvDrawListOS::TNXWAdvDrawListOS(QWidget *Owner)
    : TNXWAdvCustomDrawListVB(Owner), fOwnedDrawingList(std::make_unique<TNXWDrawingListOS>())
{
    DrawAnnotateCursor = false;
    // The owned list gets the message handler as it stands at construction time.
    fOwnedDrawingList->OnMessageEvent = OnMessageEvent();
    SetDrawingList(fOwnedDrawingList.get());
    SetDrawScale(1.0);
}

TNXWAdvDrawListOS::~TNXWAdvDrawListOS()
{
    // The list is detached before it is emptied, so the base class no longer refers to it while it
    // is cleared and then freed with the unique_ptr.
    SetDrawingList(nullptr);
    if (fOwnedDrawingList)
        fOwnedDrawingList->Empty();
}

TNXWDrawingListOS *TNXWAdvDrawListOS::DrawingListOS() const
{
    // Null when no list is attached or the attached list is not a TNXWDrawingListOS; accessors
    // below that dereference it without a check need such a list attached.
    return dynamic_cast<TNXWDrawingListOS *>(DrawingList());
}

TNXWCellListOS *TNXWAdvDrawListOS::cellListOS() const
{
    return DrawingList() ? dynamic_cast<TNXWCellListOS *>(DrawingList()->celllist()) : nullptr;
}

void TNXWAdvDrawListOS::SetOnDescriptionChange(TDescriptionChangeEvent Value)
{
    // The handler is kept locally even with no list attached, and the local copy is made before
    // Value is moved into the list.
    fOnDescriptionChange = Value;
    if (TNXWDrawingListOS *dl = DrawingListOS())
        dl->OnDescriptionChange = std::move(Value);
}

// --- forwarded drawing state ------------------------------------------------------------------------------------

int TNXWAdvDrawListOS::DpiX() const
{
    // With no list attached, the resolution and size getters return the same defaults that new
    // entries get: 200 by 200 dpi and 17000 by 22000.
    return DrawingListOS() ? DrawingListOS()->DpiX() : 200;
}

void TNXWAdvDrawListOS::SetDpiX(int Value)
{
    // The list's setter is called only on a change, so writing the current value reaches no
    // further than the comparison.
    if (DrawingListOS() && DrawingListOS()->DpiX() != Value)
        DrawingListOS()->SetDpiX(Value);
}

int TNXWAdvDrawListOS::DpiY() const
{
    return DrawingListOS() ? DrawingListOS()->DpiY() : 200;
}

void TNXWAdvDrawListOS::SetDpiY(int Value)
{
    if (DrawingListOS() && DrawingListOS()->DpiY() != Value)
        DrawingListOS()->SetDpiY(Value);
}

int TNXWAdvDrawListOS::SizeX() const
{
    return DrawingListOS() ? DrawingListOS()->SizeX() : 17000;
}

void TNXWAdvDrawListOS::SetSizeX(int Value)
{
    if (DrawingListOS() && DrawingListOS()->SizeX() != Value)
        DrawingListOS()->SetSizeX(Value);
}

int TNXWAdvDrawListOS::SizeY() const
{
    return DrawingListOS() ? DrawingListOS()->SizeY() : 22000;
}

void TNXWAdvDrawListOS::SetSizeY(int Value)
{
    if (DrawingListOS() && DrawingListOS()->SizeY() != Value)
        DrawingListOS()->SetSizeY(Value);
}

int TNXWAdvDrawListOS::Rotation() const
{
    return DrawingListOS() ? DrawingListOS()->Rotation() : 0;
}

void TNXWAdvDrawListOS::SetRotation(int Value)
{
    if (DrawingListOS() && DrawingListOS()->Rotation() != Value)
        DrawingListOS()->SetRotation(Value);
}

TNXWViewerType TNXWAdvDrawListOS::ViewerType() const
{
    return DrawingListOS() ? DrawingListOS()->ViewerType() : tv_Default;
}

void TNXWAdvDrawListOS::SetViewerType(TNXWViewerType Value)
{
    if (DrawingListOS())
        DrawingListOS()->SetViewerType(Value);
}

int TNXWAdvDrawListOS::ViewerVersion() const
{
    return DrawingListOS() ? DrawingListOS()->ViewerVersion() : 4;
}

void TNXWAdvDrawListOS::SetViewerVersion(int Value)
{
    if (DrawingListOS())
        DrawingListOS()->SetViewerVersion(Value);
}

bool TNXWAdvDrawListOS::WhiteBackground() const
{
    return DrawingListOS() ? DrawingListOS()->WhiteBackground() : true;
}

void TNXWAdvDrawListOS::SetWhiteBackground(bool Value)
{
    if (DrawingListOS())
        DrawingListOS()->SetWhiteBackground(Value);
}

bool TNXWAdvDrawListOS::ShowColors() const
{
    return DrawingListOS() ? DrawingListOS()->ShowColors() : true;
}

void TNXWAdvDrawListOS::SetShowColors(bool Value)
{
    if (DrawingListOS())
        DrawingListOS()->SetShowColors(Value);
}

bool TNXWAdvDrawListOS::ShowThickLines() const
{
    return DrawingListOS() ? DrawingListOS()->ShowThickLines() : true;
}

void TNXWAdvDrawListOS::SetShowThickLines(bool Value)
{
    if (DrawingListOS())
        DrawingListOS()->SetShowThickLines(Value);
}

QString TNXWAdvDrawListOS::LayersVisible() const
{
    return DrawingListOS() ? DrawingListOS()->LayersVisible() : QStringLiteral("1");
}

void TNXWAdvDrawListOS::SetLayersVisible(const QString &Value)
{
    if (DrawingListOS())
        DrawingListOS()->SetLayersVisible(Value);
}

double TNXWAdvDrawListOS::Zoom() const
{
    // Without a list, Zoom answers from the local copy; SetZoom always updates that copy, so the
    // value is kept even with no list attached.
    return DrawingListOS() ? DrawingListOS()->Zoom() : fZoom;
}

void TNXWAdvDrawListOS::SetZoom(double Value)
{
    fZoom = Value;
    if (DrawingListOS())
        DrawingListOS()->SetZoom(Value);
}

QPoint TNXWAdvDrawListOS::ZoomOrigin() const
{
    return DrawingListOS() ? DrawingListOS()->ZoomOrigin() : fZoomOriginOwn;
}

void TNXWAdvDrawListOS::SetZoomOrigin(const QPoint &Value)
{
    if (fZoomOriginOwn != Value)
        fZoomOriginOwn = Value;
    if (DrawingListOS())
        DrawingListOS()->SetZoomOrigin(Value);
}

int TNXWAdvDrawListOS::Page() const
{
    return DrawingListOS() ? DrawingListOS()->Page() : 0;
}

QString TNXWAdvDrawListOS::FileName() const
{
    return DrawingListOS() ? DrawingListOS()->FileName() : QString();
}

QString TNXWAdvDrawListOS::DrawingScale() const
{
    return DrawingList() ? DrawingList()->Scale() : QString();
}

int TNXWAdvDrawListOS::DrawingIndex() const
{
    return DrawingList() ? DrawingList()->DrawingIndex() : -1;
}

void TNXWAdvDrawListOS::SetDrawingIndex(int Value)
{
    // The full file name follows the new drawing only when the index is valid and both the stored
    // path and the list's file name are non-empty; otherwise the previous full name stays.
    TNXWDrawingListOS *dl = DrawingListOS();
    if (!dl)
        return;
    dl->SetDrawingIndex(Value);
    if (dl->DrawingIndex() >= 0) {
        const QString path = dl->getDrawingAndPath(dl->DrawingIndex());
        if (!path.isEmpty() && !dl->FileName().isEmpty())
            fFullDrawingFileName = path;
    }
}

int TNXWAdvDrawListOS::LayoutIndex() const
{
    // Needs an attached TNXWDrawingListOS, as do the other accessors here that call
    // DrawingListOS() without a check.
    return DrawingListOS()->LayoutIndex();
}

void TNXWAdvDrawListOS::SetLayoutIndex(int Value)
{
    DrawingListOS()->SetLayoutIndex(Value);
}

double TNXWAdvDrawListOS::Acrobat_Multiplier() const
{
    return DrawingListOS()->getAcrobatMultiplier();
}

void TNXWAdvDrawListOS::SetAcrobat_Multiplier(double Value)
{
    DrawingListOS()->SetAcrobat_Multiplier(Value);
}

bool TNXWAdvDrawListOS::EnableHatches() const
{
    return DrawingListOS()->EnableHatches();
}

void TNXWAdvDrawListOS::SetEnableHatches(bool Value)
{
    DrawingListOS()->SetEnableHatches(Value);
}

int TNXWAdvDrawListOS::Rounding() const
{
    // Rounding and RoundUp go through the generic DrawingList, so they work with any attached list
    // type.
    return DrawingList() ? DrawingList()->Rounding() : 0;
}

void TNXWAdvDrawListOS::SetRounding(int Value)
{
    if (DrawingList())
        DrawingList()->SetRounding(Value);
}

bool TNXWAdvDrawListOS::RoundUp() const
{
    return DrawingList() && DrawingList()->RoundUp();
}

void TNXWAdvDrawListOS::SetRoundUp(bool Value)
{
    if (DrawingList())
        DrawingList()->SetRoundUp(Value);
}

int TNXWAdvDrawListOS::LayerCount() const
{
    return DrawingListOS()->LayerCount();
}

int TNXWAdvDrawListOS::PathCount() const
{
    return DrawingListOS()->PathCount();
}

QString TNXWAdvDrawListOS::PathData() const
{
    return DrawingListOS()->PathData();
}

bool TNXWAdvDrawListOS::getLayerVisible(int Index) const
{
    return DrawingListOS() ? DrawingListOS()->getLayerVisible(Index) : true;
}

void TNXWAdvDrawListOS::setLayerVisible(int Index, bool Value)
{
    if (DrawingListOS())
        DrawingListOS()->setLayerVisible(Index, Value);
}

QString TNXWAdvDrawListOS::getDrawing_Page(int iDwg) const
{
    return DrawingListOS() ? DrawingListOS()->getDrawing_Page(iDwg) : QString();
}

void TNXWAdvDrawListOS::UpdateDrawingPaths(const QString &sFileName, int iPage, int UpdateType)
{
    DrawingListOS()->UpdateDrawingPaths(sFileName, iPage, UpdateType);
}

void TNXWAdvDrawListOS::SetOrgX(double Value)
{
    if (fOrgX != Value)
        fOrgX = Value;
    // The local origin keeps the exact value while the list gets it rounded, e.g. 12.5 is stored
    // as 12.
    if (DrawingListOS())
        DrawingListOS()->SetOriginX(roundInt(Value));
}

void TNXWAdvDrawListOS::SetOrgY(double Value)
{
    if (fOrgY != Value)
        fOrgY = Value;
    if (DrawingListOS())
        DrawingListOS()->SetOriginY(roundInt(Value));
}

TNXWRealPoint TNXWAdvDrawListOS::LastPoint() const
{
    TNXWPointList *pl = CurrentList();
    // An absent or empty current point list gives (-1, -1) without asking the base class.
    if (!pl || pl->Count() == 0)
        return TNXWRealPoint{-1, -1};
    return TNXWCustomDrawList::LastPoint();
}

// --- drawing file entries ---------------------------------------------------------------------------------------

void TNXWAdvDrawListOS::setFileInfo(const QString &file_name, int APage, bool ANoAdd)
{
    TNXWDrawingListOS *dl = DrawingListOS();
    // The full name and page are remembered before the search, so they change even when the entry
    // is neither found nor added.
    fFullDrawingFileName = file_name;
    fPage = APage;
    QString folder, name;
    splitFileName(file_name, folder, name);
    // The same folder may sit on several lines of the folder table, so each matching line is
    // searched for the name and page before anything is added.
    for (int p = findFolder(*dl, folder); p != -1; p = findFolder(*dl, folder, p + 1)) {
        const int i = dl->IndexOf(name, APage, p);
        if (i != -1) {
            dl->SetDrawingIndex(i);
            return;
        }
    }
    // With ANoAdd, an unknown file leaves the current drawing index and the list unchanged.
    if (ANoAdd)
        return;
    const int p = folderIndex(*dl, folder);
    // A new entry gets the default 200 dpi and 17000 by 22000 size and, as the last entry, becomes
    // current.
    dl->AddDrawingEntry(name, APage, 200, 200, 17000, 22000, p);
    dl->SetDrawingIndex(dl->Count() - 1);
}

void TNXWAdvDrawListOS::setDrawingFileInfo(const QString &file_name, int newPage, int iDpiX, int iDpiY, int iSizeX,
                                           int iSizeY)
{
    TNXWDrawingListOS *dl = DrawingListOS();
    QString folder, name;
    splitFileName(file_name, folder, name);
    const int p = folderIndex(*dl, folder);
    fPathIndex = p;
    // The lookup uses the previously remembered page fPage and only the first matching folder
    // line; a found entry becomes current and gets the new resolution and size, while its page in
    // the list is left alone.
    const int i = dl->IndexOf(name, fPage, p);
    if (i == -1) {
        dl->AddDrawingEntry(name, newPage, iDpiX, iDpiY, iSizeX, iSizeY, p);
        dl->SetDrawingIndex(dl->Count() - 1);
    } else {
        dl->SetDrawingIndex(i);
        dl->SetDpiX(iDpiX);
        dl->SetDpiY(iDpiY);
        dl->SetSizeX(iSizeX);
        dl->SetSizeY(iSizeY);
    }
    fFullDrawingFileName = file_name;
    fPage = newPage;
    // XRes and YRes take the given resolution whether the entry was found or added.
    XRes = iDpiX;
    YRes = iDpiY;
}

void TNXWAdvDrawListOS::ReplaceDrawingFileInfo(const QString &file_name, const QString &name, int AOldPage,
                                               int ANewPage, TNXWViewerType AViewerType)
{
    TNXWDrawingListOS *dl = DrawingListOS();
    QString oldFolder, oldName, newFolder, newName;
    splitFileName(file_name, oldFolder, oldName);
    splitFileName(name, newFolder, newName);
    // Both folders are added to the folder table when absent, even if the old entry then turns out
    // not to exist.
    const int oldPath = folderIndex(*dl, oldFolder);
    const int i = dl->IndexOf(oldName, AOldPage, oldPath);
    const int newPath = folderIndex(*dl, newFolder);
    if (i == -1) {
        dl->AddDrawingEntry(newName, ANewPage, 200, 200, 17000, 22000, newPath);
        dl->SetDrawingIndex(dl->Count() - 1);
    } else {
        QString keyName, values;
        int page = 0, path = 0;
        // Only the values string of the old key is reused; name, page and folder come from the new
        // arguments.
        dl->GetDrawingKey(i, keyName, values, page, path);
        dl->ReplaceDrawingKey(i, newName, values, ANewPage, newPath);
        dl->SetDrawingIndex(i);
        // fPathIndex changes only when an existing entry is replaced, not when one is added.
        fPathIndex = newPath;
    }
    // The viewer type is set on whichever drawing is current after the lookup, found or added.
    dl->SetViewerType(AViewerType);
    fFullDrawingFileName = name;
    fPage = ANewPage;
}

// --- cell queries -----------------------------------------------------------------------------------------------

int TNXWAdvDrawListOS::drawingOfCell(const QString &ref)
{
    TNXWDrawingListOS *dl = DrawingListOS();
    // -1 when no list is attached or no drawing holds the cell's key.
    return dl ? dl->FindDrawingNo(CellKey(ref)) : -1;
}

QString TNXWAdvDrawListOS::getFullDrawingName(const QString &newSRC)
{
    TNXWDrawingListOS *dl = DrawingListOS();
    if (!dl || dl->Count() == 0)
        return QString();
    const int d = drawingOfCell(newSRC);
    // A cell held by no drawing falls back to the current drawing's full name.
    return dl->getFullDrawingFileName(d != -1 ? d : dl->DrawingIndex());
}

QString TNXWAdvDrawListOS::ExtFileName(const QString &newSRC)
{
    return getFullDrawingName(newSRC);
}

QString TNXWAdvDrawListOS::ExtDrawingName(const QString &newSRC)
{
    TNXWDrawingListOS *dl = DrawingListOS();
    if (!dl || dl->Count() == 0)
        return QString();
    int d = drawingOfCell(newSRC);
    if (d == -1)
        d = dl->DrawingIndex();
    // Empty when the index lies outside the list, e.g. -1 with no drawing current, or when the
    // drawing has no file name.
    if (d < 0 || d >= dl->Count() || dl->getDrawingFileName(d).isEmpty())
        return QString();
    return dl->getDrawing_Page(d);
}

QString TNXWAdvDrawListOS::ExtDescription(const QString &newSRC)
{
    const int d = drawingOfCell(newSRC);
    // DrawingListOS() is non-null here, because drawingOfCell gives -1 whenever no list is
    // attached.
    return d == -1 ? QString() : DrawingListOS()->getDescription(d);
}

void TNXWAdvDrawListOS::getFileInfo(const QString &ref, QString &PrintFileName, int &Page, int &Rotation)
{
    // The current full name, page 0 and rotation 0 are what the caller gets when no drawing holds
    // the cell.
    PrintFileName = fFullDrawingFileName;
    Page = 0;
    Rotation = 0;
    TNXWDrawingListOS *dl = DrawingListOS();
    if (!dl)
        return;
    const QString key = CellKey(ref);
    // Each drawing's cell list is searched in order and the first one holding the key wins.
    for (int i = 0; i < dl->Count(); ++i) {
        TNXWCellListOS *cells = dl->getCells(i);
        if (!cells || cells->FindCellInfo(key) == -1)
            continue;
        // The drawing that holds the cell is the cell's drawing, wherever it stands in the list and whatever number
        // it carries.
        PrintFileName = dl->getFullDrawingFileName(i);
        Rotation = dl->getDrawing_Rotation(i);
        Page = dl->getPage(i);
        return;
    }
}

void TNXWAdvDrawListOS::get_CellInfo(const QString &ref, QString &Scale, QString &DwgFileName, QString &kind,
                                     TColor &LineColor, bool &NewCell, int &Drawing_Index)
{
    TNXWDrawingListOS *dl = DrawingListOS();
    // The current drawing index is cleared at the start and not set again here; the cell's drawing
    // is read by index.
    if (dl)
        dl->SetDrawingIndex(-1);
    Scale.clear();
    DwgFileName.clear();
    kind = QStringLiteral("None");
    LineColor = 0;
    NewCell = false;
    Drawing_Index = drawingOfCell(ref);
    NewCell = Drawing_Index == -1;
    if (NewCell)
        return;
    // dl is non-null here, because drawingOfCell returns -1 without a list.
    DwgFileName = dl->getFullDrawingFileName(Drawing_Index);
    TNXWCellListOS *cells = dl->getCells(Drawing_Index);
    // The reads below take the scale, colour and tablet action of the cell FindCellInfo found; its
    // result is not checked, since drawingOfCell already found the key.
    cells->FindCellInfo(CellKey(ref));
    Scale = cells->Scale();
    LineColor = cells->LineColor();
    // Any other tablet action leaves kind as "None".
    switch (cells->TabletAction()) {
    case taCount:
        kind = QStringLiteral("Count");
        break;
    case taContLine:
        kind = QStringLiteral("Cont. Ln.");
        break;
    case taSecLine:
        kind = QStringLiteral("Sec. Ln.");
        break;
    case taArea:
        kind = QStringLiteral("Area");
        break;
    default:
        break;
    }
}

void TNXWAdvDrawListOS::get_ScaleInfo(const QString &ref, QString &Scale, int &Units, double &Factor, bool &NewCell)
{
    // An empty reference returns without writing any output, so the caller's values stay as they
    // were.
    if (ref.isEmpty())
        return;
    const int d = drawingOfCell(ref);
    NewCell = d == -1;
    if (NewCell) {
        // A cell held by no drawing reports the draw list's own scale, units and factor.
        Scale = TNXWAdvCustomDrawListVB::Scale();
        Units = TNXWAdvCustomDrawListVB::Units();
        Factor = TNXWAdvCustomDrawListVB::Factor();
        return;
    }
    TNXWCellListOS *cells = DrawingListOS()->getCells(d);
    cells->FindCellInfo(CellKey(ref));
    Scale = cells->Scale();
    Units = cells->Units();
    Factor = cells->Factor();
}

bool TNXWAdvDrawListOS::IsNewCell(const QString &ref)
{
    // An empty reference or a missing list counts as a new cell.
    if (ref.isEmpty() || !DrawingListOS())
        return true;
    return drawingOfCell(ref) == -1;
}

// --- the current cell -------------------------------------------------------------------------------------------

void TNXWAdvDrawListOS::ChangeSRC(const QString &newSRC)
{
    // An empty reference is ignored entirely: fSRC and the current cell stay as they were.
    if (newSRC.isEmpty())
        return;
    fSRC = newSRC;
    TNXWDrawingListOS *dl = DrawingListOS();
    if (dl) {
        const QString key = CellKey(newSRC);
        const int d = dl->FindDrawingNo(key);
        if (d != -1) {
            // A drawing already holding the key becomes current. If none holds it and none is
            // current, a drawing is added from the remembered full name and page, unless the key
            // is "**", which returns before the base class makes a cell. Otherwise the current
            // drawing stays and gets the new cell.
            dl->SetDrawingIndex(d);
        } else if (dl->DrawingIndex() == -1) {
            if (key == QStringLiteral("**"))
                return;
            dl->AddDrawing(fFullDrawingFileName, fPage, 4, 2);
        }
        // The full name follows the drawing made current: the owner makes sure of that drawing by it.
        if (dl->DrawingIndex() >= 0 && !dl->FileName().isEmpty())
            fFullDrawingFileName = dl->getDrawingAndPath(dl->DrawingIndex());
    }
    // Makes the cell current, creating it in the current drawing when absent.
    TNXWAdvCustomDrawListVB::ChangeSRC(newSRC);
}

void TNXWAdvDrawListOS::ApplySettings()
{
    // Scale, zoom, rounding and style are copied only when the current drawing has a current cell;
    // origin and resolution come from the list in any case.
    TNXWCellListOS *cl = cellListOS();
    if (cl && cl->HasCurrentCell()) {
        SetUnits(cl->Units());
        SetScale(cl->Scale());
        SetFactor(cl->Factor());
        SetDualScale(cl->DualScale());
        // Without a dual scale the Y values mirror the X ones and the skew is 0, so Y conversions
        // match X.
        if (cl->DualScale()) {
            SetScaleSkew(cl->ScaleSkew());
            SetYScale(cl->ScaleY());
            SetFactorY(cl->FactorY());
        } else {
            SetScaleSkew(0);
            SetYScale(cl->Scale());
            SetFactorY(cl->Factor());
        }
        // Zoom and origin go to the local fields directly, not through SetZoom or SetZoomOrigin,
        // so nothing is written back to the list.
        fZoom = cl->Zoom();
        fZoomOriginOwn = cl->ZoomOrigin();
        SetRounding(cl->Rounding());
        SetRoundUp(cl->RoundUp());
        // With styles in use, the style control's values for the cell's style replace the fill,
        // line and point settings stored in the cell.
        if (UseStyles && StyleControl) {
            SetStyle(cl->Style());
            StyleControl->SetStyleIndex(cl->Style());
            SetFillStyle(StyleControl->FillStyle());
            SetLineColor(StyleControl->LineColor());
            SetLineStyle(StyleControl->LineStyle());
            SetLineWidth(StyleControl->LineWidth());
            SetPointStyle(StyleControl->PointStyle());
        } else {
            SetFillStyle(cl->FillStyle());
            SetLineColor(cl->LineColor());
            SetLineStyle(cl->LineStyle());
            SetLineWidth(cl->LineWidth());
            SetPointStyle(cl->PointStyle());
        }
    }
    if (TNXWDrawingListOS *dl = DrawingListOS()) {
        fOrgX = dl->OriginX();
        fOrgY = dl->OriginY();
        XRes = dl->DpiX();
        YRes = dl->DpiY();
    }
    // AdjFactor is the factor divided by 100 in metric units and by 12 otherwise, e.g. a factor of
    // 48 gives 4.
    const double divisor = Units() == kUnitsMetric ? 100 : 12;
    SetAdjFactor(Factor() / divisor);
    // Without a dual scale AdjFactorY keeps its earlier value.
    if (DualScale())
        SetAdjFactorY(FactorY() / divisor);
    bool loaded = false;
    // loaded starts false, so the cell and style handlers run only when OnTestDrawingLoaded is
    // assigned and reports the drawing loaded.
    if (OnTestDrawingLoaded)
        OnTestDrawingLoaded(loaded, this);
    if (loaded) {
        if (OnChangeCell)
            OnChangeCell(this);
        if (OnGetStyle)
            OnGetStyle(this);
    }
}

int TNXWAdvDrawListOS::ChangeStyle(int iNewStyle)
{
    // Returns 3 and changes nothing without a list, with styles off or without a style control; it
    // returns 1 once the style is applied.
    if (!DrawingList() || !UseStyles || !StyleControl)
        return 3;
    DrawingList()->SetStyle(iNewStyle);
    StyleControl->SetStyleIndex(iNewStyle);
    SetFillStyle(StyleControl->FillStyle());
    SetLineColor(StyleControl->LineColor());
    SetLineStyle(StyleControl->LineStyle());
    SetLineWidth(StyleControl->LineWidth());
    SetPointStyle(StyleControl->PointStyle());
    return 1;
}

void TNXWAdvDrawListOS::ConvertPDF()
{
    TNXWDrawingListOS *dl = DrawingListOS();
    TNXWCellListOS *cl = dl ? dl->getCells(dl->DrawingIndex()) : nullptr;
    // Only Acrobat drawings whose current cell list has at least one cell are converted.
    if (!cl || dl->ViewerType() != tv_Acrobat || cl->Count() == 0)
        return;
    const double m = dl->getAcrobatMultiplier();
    // The cell index is remembered because the loop moves it through every cell.
    const int remembered = cl->CellIndex();
    // A drawing rescaled by an earlier run keeps its size and resolution: a cell appended later from an old text
    // has its points converted, but must not rescale the drawing a second time.
    const std::optional<TConvertedDrawing> before = convertedDrawing();
    const bool drawingConverted =
        before && std::find(fConvertedDrawings.cbegin(), fConvertedDrawings.cend(), *before) != fConvertedDrawings.cend();
    bool anyConverted = false;
    for (int i = 0; i < cl->Count(); ++i) {
        cl->SetCellIndex(i);
        // Cells already marked converted are skipped, so running again scales none of their points
        // a second time.
        if (cl->PDFConverted())
            continue;
        if (TNXWPointList *pl = cl->pointlist()) {
            // Only the coordinates are in drawing units: colours, widths, styles, texts and the links of arrows to
            // their comments stay as they stand.
            for (int k = 0; k < pl->Count(); ++k)
                pl->SetStrings(k, TNXWPointList::ScaleLineCoords(pl->Strings(k), m));
            // After the lines are rewritten, the point list's index is set back to the first line.
            if (pl->Count() > 0)
                pl->SetIndex(0);
        }
        cl->SetPDFConverted(true);
        anyConverted = true;
    }
    // Restores the remembered cell, kept within the list: a remembered 5 with 3 cells gives 2.
    cl->SetCellIndex(remembered < cl->Count() ? remembered : cl->Count() - 1);
    if (anyConverted && !drawingConverted) {
        // Size and resolution are scaled by the same multiplier as the points, e.g. m = 1.5 turns
        // 200 dpi into 300 and a width of 17000 into 25500.
        dl->SetSizeX(roundInt(m * dl->SizeX()));
        dl->SetSizeY(roundInt(m * dl->SizeY()));
        dl->SetDpiX(roundInt(m * dl->DpiX()));
        dl->SetDpiY(roundInt(m * dl->DpiY()));
        // The current cell's zoom origin is scaled along with the drawing, using the same
        // rounding.
        if (cl->HasCurrentCell()) {
            const QPoint o = cl->ZoomOrigin();
            cl->SetZoomOrigin(QPoint(roundInt(m * o.x()), roundInt(m * o.y())));
            cl->SetPDFConverted(true);
        }
        // The record is taken after rescaling, so a later run on the same drawing compares against
        // the rescaled size and resolution and finds it converted.
        fConvertedDrawings.push_back(*convertedDrawing());
    }
}

std::optional<TNXWAdvDrawListOS::TConvertedDrawing> TNXWAdvDrawListOS::convertedDrawing() const
{
    const TNXWDrawingListOS *dl = DrawingListOS();
    if (!dl || dl->DrawingIndex() < 0)
        return std::nullopt;
    // The record holds stored index, page, size and resolution, so a drawing counts as converted
    // only while all six values still match.
    return TConvertedDrawing{dl->StoredDrawingIndex(), dl->Page(), dl->SizeX(), dl->SizeY(), dl->DpiX(), dl->DpiY()};
}

void TNXWAdvDrawListOS::DeletePoint(double X, double Y)
{
    TNXWAdvCustomDrawListVB::DeletePoint(X, Y);
    ClearCanvas();
}

void TNXWAdvDrawListOS::Empty()
{
    TNXWCustomDrawList::Empty();
    SetDrawScale(1.0);
    if (DrawingListOS())
        DrawingListOS()->Empty();
    fCellRef.clear();
    fSRC.clear();
    fDefaultCellMessage = false;
    // The drawings ConvertPDF rescaled stay remembered: a project loaded again holds them rescaled already.
}

void TNXWAdvDrawListOS::ClearCellLists()
{
    TNXWAdvCustomDrawListVB::ClearCellLists();
    // The local cell selection is cleared together with the base class's cell lists.
    CellSelection.clear();
}

void TNXWAdvDrawListOS::getPrintScale(int iPPIX, int iPPIY, double nScale)
{
    TNXWAdvCustomDrawListVB::getPrintScale(iPPIX, iPPIY, nScale);
    // Metric units divide the print pixel scale by 2.54, as GridSpacing does for the grid, except
    // in PDF mode, where the scale stays as the base class computed it.
    if (Units() == kUnitsMetric && !PDFMode) {
        fPixelX /= 2.54;
        fPixelY /= 2.54;
    }
}
