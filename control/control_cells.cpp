// The cell text exchange of the control form: which cell the workbook works on, the stored texts handed in and out,
// recognition and the summaries written beside a takeoff.
#include "control/cell_texts.h"
#include "control/control_form.h"

#include "core/drawing_numbers.h"
#include "core/cell_info.h"
#include "core/cell_list.h"
#include "core/drawing_list.h"
#include "core/stored_text.h"
#include "core/text_fields.h"
#include "takeoff/digitizer_adapter.h"
#include "ui/draw_list_os.h"
#include "ui/settings_saver.h"

#include <QLocale>

#include <limits>

namespace {

// The decimal separator of the summaries: the user's own (display texts that nothing reads back).
QChar userDecimal()
{
    // The system locale is read once per process (Qt keeps it as it found it at start), so asking it for every
    // recognised cell only cost time: a workbook's reload recognises every cell of the sheet.
    static const QChar decimal = [] {
        const QString point = QLocale::system().decimalPoint();
        return point.isEmpty() ? QLatin1Char('.') : point.at(0);
    }();
    return decimal;
}

// The drawing the engine shows and the line current on it (none for a row without a takeoff).
struct TEngineCell
{
    int Drawing = -1;
    QString Key;
};

TEngineCell engineCell(TNXWDrawingListOS *Drawings)
{
    if (!Drawings)
        return {};
    const TNXWCustomCellList *cells = Drawings->celllist();
    return {Drawings->DrawingNo(), cells && cells->HasCurrentCell() ? cells->CellRef() : QString()};
}

// The fields of a cell line the summary of a stored cell reads, numbered as the cell records write them (the
// reference, "=", then field 1 onwards).
enum TSummaryField {
    sfAction = 6,
    sfScale = 11,
    sfFactor = 12,
    sfDrawing = 27,
    sfUnits = 30,
    sfDualScale = 39,
    sfScaleY = 41,
    sfFactorY = 42,
};

// What the summary shows of a stored cell, read into C (a record just initialised) as TNXWCellInfoOS's
// ExtractFromString reads the same fields: split at the first "=" and at every comma alike (a field past the line's
// end is null, one at its end empty), and each field read by the same reader. The other fields are passed over: the
// record's own reader makes texts of the reference and the layers and reads every number, which recognising the
// cells of a whole sheet has no use for.
void readSummaryFields(QStringView Line, TNXWCustomCellInfo &C)
{
    QStringView rest = Line;
    SplitEquals(rest);
    QStringView fields[sfFactorY + 1];
    const char16_t *p = rest.utf16();
    const qsizetype n = rest.size();
    qsizetype at = 0;
    for (int f = 1; f <= sfFactorY && !rest.isNull(); ++f) {
        qsizetype end = at;
        while (end < n && p[end] != u',')
            ++end;
        fields[f] = rest.sliced(at, end - at);
        if (end == n)
            break; // the last field: those after it stay null
        at = end + 1;
    }
    const auto readInt = [](QStringView Field, int Def) { return ReadCommaInt(Field, Def); };
    const auto readFloat = [](QStringView Field, double Def) { return ReadCommaFloat(Field, Def); };
    C.TabletAction = OrdinalToEnum(readInt(fields[sfAction], 0), taNone);
    // An empty scale field leaves the record's scale and factor as they are.
    if (!fields[sfScale].isEmpty()) {
        C.Scale = fields[sfScale].toString();
        C.Factor = StrToFloatDef(fields[sfFactor], 0);
    }
    C.DrawingIndex = readInt(fields[sfDrawing], 0);
    C.Units = readInt(fields[sfUnits], 1);
    C.DualScale = fields[sfDualScale] == QLatin1String("1");
    C.ScaleY = fields[sfScaleY].toString();
    C.FactorY = readFloat(fields[sfFactorY], 0);
}

void putEngineCellBack(TNXWDrawingListOS *Drawings, const TEngineCell &Was)
{
    if (!Drawings || Was.Drawing >= Drawings->Count())
        return;
    if (Drawings->DrawingNo() != Was.Drawing)
        Drawings->SetDrawingIndex(Was.Drawing);
    TNXWCustomCellList *cells = Drawings->celllist();
    if (!cells)
        return;
    if (const int line = Was.Key.isEmpty() ? -1 : cells->IndexOfName(Was.Key); cells->CellIndex() != line)
        cells->SetCellIndex(line);
}

} // namespace

QString TTallyvane_IF_Adv::SRC() const
{
    return fCurrentCell_Info->CellRef;
}

void TTallyvane_IF_Adv::SetSRC(const QString &Reference)
{
    try {
        TNXWCellInfoOS &cell = *fCurrentCell_Info;
        const QString key = TNXWCustomDrawList::CellKey(Reference);
        TNXWDrawingListOS *drawings = fIF_Takeoff->DrawingList();
        const int holder = drawings ? drawings->FindDrawingNo(key) : -1;
        // The same row selected again keeps what was done to it since, except when it was moved off its stored
        // takeoff to a drawing where it has none (a drawing chosen for it): selected again, the row is its takeoff.
        if (key == cell.CellRef && !(NewCell() && holder != -1 && holder != cell.DrawingIndex)) {
            // A measured row's text is read back from the engine: wherever a call for another row or drawing left
            // the engine, it is put back on the row's line.
            if (!NewCell() && cell.DrawingIndex >= 0)
                putEngineCellBack(drawings, {cell.DrawingIndex, key});
            return;
        }
        const int d = holder != -1 ? holder : cell.DrawingIndex;
        cell.Initialize(cell.Units);
        cell.DrawingIndex = d;
        cell.CellRef = key;
        // The cell is looked up on the drawing that holds it: on any other it would pass for a new cell, and the next
        // takeoff would overwrite its style and kind.
        if (drawings && holder != -1)
            drawings->SetDrawingNo(holder);
        TNXWCustomCellList *cells = drawings ? drawings->celllist() : nullptr;
        if (cells && cells->FindCellInfo(key) != -1) {
            cell.ExtractFromString(4, cells->CellString());
            return;
        }
        if (drawings)
            drawings->SetDrawingNo(d);
        InitCellFromDrawing(cell);
        cell.CellRef = key;
        cell.TabletAction = taNone;
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

void TTallyvane_IF_Adv::InitCellFromDrawing(TNXWCustomCellInfo &C) const
{
    const TNXWDrawingListOS *d = fIF_Takeoff->DrawingList();
    C.MinX = C.MinY = std::numeric_limits<double>::max();
    C.MaxX = C.MaxY = -std::numeric_limits<double>::max();
    C.TabletAction = taNone;
    auto *os = dynamic_cast<TNXWCellInfoOS *>(&C);
    if (os) {
        os->PDFConverted = true;
        os->ShowColors = true;
        os->ShowThickLines = true;
        os->WhiteBackground = true;
    }
    if (!d) {
        C.DrawingIndex = -1;
        return;
    }
    C.LineColor = d->LastLineColor();
    C.FillStyle = d->LastFillStyle();
    C.LineStyle = d->LastLineStyle();
    C.LineWidth = d->LastLineWidth();
    C.PointStyle = d->LastPointStyle();
    C.Style = d->Style();
    C.Units = d->Units_Dwg();
    C.Scale = d->Scale_Dwg();
    C.Factor = d->Factor_Dwg();
    C.ScaleY = d->ScaleY_Dwg();
    C.FactorY = d->FactorY_Dwg();
    C.ScaleSkew = d->ScaleSkew();
    C.DualScale = d->DualScale_Dwg();
    C.Rounding = d->Rounding_Dwg();
    C.RoundUp = d->RoundUp_Dwg();
    C.DrawingIndex = d->DrawingNo();
    if (os) {
        os->Zoom = d->Zoom();
        os->ZoomOrigin = d->ZoomOrigin();
        os->LayersVisible = d->LayersVisible();
    }
}

void TTallyvane_IF_Adv::Append(const QString &Reference, const QString &CellText)
{
    try {
        const QString key = TNXWCustomDrawList::CellKey(Reference);
        // A text without the marker counts as ours and hands over an empty body, which deletes the cell.
        if (!IsTallyvaneCellInt(CellText))
            return;
        const TNXWAdvDrawListOS *dl = fIF_Takeoff->DrawList();
        const bool reloading = dl && dl->ListCleared;
        // Outside a reload the text replaces whatever the reference held, on whichever drawing: a row the workbook
        // moved, sorted or emptied must not leave its old takeoff behind on another drawing, where the next look-up
        // of the reference would find it first.
        if (!reloading)
            forgetCell(key);
        // Filing a text makes its drawing and its line the engine's current ones. Another row's text (a host hands
        // every moved row's text over after a sort) must leave the selected row where the engine holds it: the form
        // keeps that row selected, and the text read back for it would be the other row's.
        const TEngineCell selected = reloading ? TEngineCell{} : engineCell(fIF_Takeoff->DrawingList());
        fIF_Takeoff->Append(ExtractDrawingData(CellText), key);
        if (reloading)
            return;
        if (key == fCurrentCell_Info->CellRef) {
            // The current cell handed in again is read again, so that the form never works on its old text.
            fCurrentCell_Info->CellRef.clear();
            SetSRC(key);
        } else {
            putEngineCellBack(fIF_Takeoff->DrawingList(), selected);
        }
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

void TTallyvane_IF_Adv::forgetCell(const QString &Key)
{
    TNXWDrawingListOS *drawings = fIF_Takeoff->DrawingList();
    if (!drawings)
        return;
    for (int i = 0; i < drawings->Count(); ++i)
        if (TNXWCellListOS *cells = drawings->getCells(i))
            if (const int found = cells->IndexOfName(Key); found != -1)
                cells->Delete(found);
}

void TTallyvane_IF_Adv::Load(const QString &CellText)
{
    try {
        fIF_Takeoff->Clear();
        fIF_Takeoff->Load(ExtractDrawingData(CellText));
    } catch (const std::exception &e) {
        ShowException(e);
    }
}

QString TTallyvane_IF_Adv::DrawingData()
{
    return DrawingDataHeader() + QStringLiteral("\r\n") + fIF_Takeoff->compressDrawing();
}

void TTallyvane_IF_Adv::Clear(bool ARestore)
{
    if (ARestore)
        NXWSaver1().Restore();
    fProject.UpdateRequired = false;
    fProject.LastDrawing = -1;
    fProject.ShowPrintTitleDialog = true;
    fCurrentCell_Info->Initialize(fCurrentCell_Info->Units);
    fIF_Takeoff->Clear();
    fIF_Takeoff->SetJob(QString());
    fIF_Takeoff->SetLocation(QString());
    fIF_Takeoff->SetMeasurement(QString());
    fProject.CreationVersion.clear();
}

void TTallyvane_IF_Adv::ClearCells()
{
    fIF_Takeoff->SetSRC(TNXWAdvCustomDigitizerInterface::kNoCell);
    fCurrentCell_Info->CellRef = TNXWAdvCustomDigitizerInterface::kNoCell;
    fIF_Takeoff->ClearCells();
    if (TNXWAdvDrawListOS *dl = fIF_Takeoff->DrawList())
        dl->ListCleared = true;
}

void TTallyvane_IF_Adv::CellsLoaded()
{
    if (TNXWAdvDrawListOS *dl = fIF_Takeoff->DrawList())
        dl->ListCleared = false;
}

TqzFileType TTallyvane_IF_Adv::drawingKind(int I) const
{
    const TNXWDrawingListOS *d = fIF_Takeoff->DrawingList();
    if (!d || I < 0 || I >= d->Count())
        return qzft_Unknown;
    return GetFileType(d->getDrawingFileName(I));
}

const TTallyvane_IF_Adv::TDrawingLookup &TTallyvane_IF_Adv::drawingLookup(int I) const
{
    const TNXWDrawingListOS *d = fIF_Takeoff->DrawingList();
    const quint64 generation = d ? d->Generation() : 0;
    TDrawingLookup &l = fDrawingLookup;
    if (l.List != d || l.Generation != generation || l.Index != I || !d)
        l = {d, generation, I, d ? d->AbsoluteToVisible(I) : I, drawingKind(I)};
    return l;
}

void TTallyvane_IF_Adv::fillCellSummary(const TNXWCustomCellInfo &C, int &DrawingNo, QString &CellScale,
                                        QString &FactorString) const
{
    const TDrawingLookup &drawing = drawingLookup(C.DrawingIndex);
    DrawingNo = drawing.Visible;
    // The divisor follows the cell's own drawing, not whichever drawing the engine shows.
    const TCellSummary s = SummariseCell(C, drawing.Kind, userDecimal());
    CellScale = s.CellScale;
    FactorString = s.FactorString;
}

bool TTallyvane_IF_Adv::IsTallyvaneCell(const QString &CellText, int &DrawingNo, QString &CellScale,
                                        QString &FactorString, QString &CellType, bool &NewCell)
{
    const TCellTextKind kind = RecogniseCellText(CellText);
    if (!kind.Recognised)
        return false;
    if (kind.NewCell) {
        TNXWAdvDrawListOS *dl = fIF_Takeoff->DrawList();
        TNXWCellInfoOS fresh(dl ? dl->Units() : fCurrentCell_Info->Units);
        InitCellFromDrawing(fresh);
        fillCellSummary(fresh, DrawingNo, CellScale, FactorString);
        CellType = CellTypeText(taNone);
        NewCell = true;
        return true;
    }
    TNXWCellInfoOS stored(fProject.ProjectUnits);
    readSummaryFields(kind.CellLine, stored);
    // The text names its drawing by the number in the drawing's record.
    if (const TNXWDrawingListOS *drawings = fIF_Takeoff->DrawingList())
        stored.DrawingIndex = PositionOfDrawingNumber(*drawings, stored.DrawingIndex);
    fillCellSummary(stored, DrawingNo, CellScale, FactorString);
    CellType = CellTypeText(stored.TabletAction);
    NewCell = false;
    return true;
}

bool TTallyvane_IF_Adv::IsTallyvaneCellInt(const QString &CellText)
{
    // The outputs are thrown away and reading them changes nothing, so recognition alone answers.
    return RecogniseCellText(CellText).Recognised;
}

QString TTallyvane_IF_Adv::CellType() const
{
    return CellTypeText(fCurrentCell_Info->TabletAction);
}

QString TTallyvane_IF_Adv::CellScale() const
{
    return SummariseCell(*fCurrentCell_Info, drawingKind(fCurrentCell_Info->DrawingIndex), userDecimal()).CellScale;
}

QString TTallyvane_IF_Adv::FactorString() const
{
    return SummariseCell(*fCurrentCell_Info, drawingKind(fCurrentCell_Info->DrawingIndex), userDecimal())
        .FactorString;
}

int TTallyvane_IF_Adv::Units() const
{
    return fCurrentCell_Info->Units;
}

QString TTallyvane_IF_Adv::Scale() const
{
    return fCurrentCell_Info->Scale;
}

QString TTallyvane_IF_Adv::ScaleY() const
{
    return fCurrentCell_Info->ScaleY;
}

double TTallyvane_IF_Adv::Factor() const
{
    return fCurrentCell_Info->Factor;
}

double TTallyvane_IF_Adv::FactorY() const
{
    return fCurrentCell_Info->FactorY;
}

TColor TTallyvane_IF_Adv::LineColor() const
{
    return fCurrentCell_Info->LineColor;
}

int TTallyvane_IF_Adv::CellStyle() const
{
    return fCurrentCell_Info->Style;
}

bool TTallyvane_IF_Adv::NewCell() const
{
    return fCurrentCell_Info->TabletAction == taNone || fCurrentCell_Info->TabletAction == taDisplay;
}

void TTallyvane_IF_Adv::ResetTabletAction()
{
    fCurrentCell_Info->TabletAction = taNone;
}

void TTallyvane_IF_Adv::AddSelectedCell(const QString &Reference)
{
    fIF_Takeoff->AddSelectedCell(TNXWCustomDrawList::CellKey(Reference));
}
