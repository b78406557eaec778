/*
 * Keeps one parsed record in step with the current line of a list of cell lines. Making a cell
 * current parses its line into fCellInfo and points the record at the point list that the line
 * owns, without taking it over. Every setter changes the record and writes the whole line back
 * through UpdateCellString. Parsing is cached per line index in fExtracted, keyed by the line's
 * stamp and the list's Version. Insert, Delete, Move and Exchange shift fCellIndex so it stays on
 * its cell. The derived lists pick the record class through CreateCellInfo and turn newCellInfo
 * into "append a new cell and make it current".
 */
#include "core/cell_list.h"

#include <algorithm>

#include "platform/common/numbers.h"

#include <cmath>
#include <limits>
#include <typeinfo>

namespace {

// The text of the eCellRefException raised by SetCellIndex and Delete for an index outside -1 ..
// Count() - 1.
QString indexMessage(int Index)
{
    return QStringLiteral("Invalid Cell List index: ") + QString::number(Index);
}

// The extents of a cell that never had any.
constexpr double UnsetExtent = -2147483648.0;

} // namespace

// Raises a different exception type from eCellRefException, with the index in brackets, e.g. "List
// index out of bounds (-1)".
void RaiseListIndexError(int Index)
{
    throw EListIndexError(QStringLiteral("List index out of bounds (") + QString::number(Index) + QLatin1Char(')'));
}

// --- TNXWCustomCellList ---------------------------------------------------------------------------------------------

TNXWCustomCellList::TNXWCustomCellList()
    : fCellInfo(TNXWCustomCellList::CreateCellInfo(0))
{
    // Lines read as name=value with the cell reference as the name, which is what lets
    // FindCellInfo look a cell up with IndexOfName.
    fLines.SetNameValueSeparator(QLatin1Char('='));
}

TNXWCustomCellList::~TNXWCustomCellList()
{
    // The record must not outlive, even briefly, a reference into the lines' point lists.
    fCellInfo->SetPointList(nullptr);
}

// The constructor calls this qualified, because a virtual call made during construction only
// reaches the base version anyway. The derived constructors then replace the record with their own
// class.
std::unique_ptr<TNXWCustomCellInfo> TNXWCustomCellList::CreateCellInfo(int DefaultUnits) const
{
    return std::make_unique<TNXWCellInfo>(DefaultUnits);
}

// Writes through fLines directly rather than through SetStrings, so the record just written is not
// parsed back again. The line's stamp still changes, so the next visit to this cell parses it once
// more.
void TNXWCustomCellList::UpdateCellString()
{
    if (HasCurrentCell())
        fLines.SetStrings(fCellIndex, fCellInfo->MakeCellInfoString());
}

void TNXWCustomCellList::SetStrings(int Index, const QString &Text)
{
    fLines.SetStrings(Index, Text);
    // Re-parsing keeps the record equal to the new text; otherwise the next setter would write the
    // stale record back over it.
    if (Index == fCellIndex && HasCurrentCell())
        extractCellInfo();
}

void TNXWCustomCellList::extractCellInfo()
{
    if (fCellIndex == -1)
        throw eCellRefException(QStringLiteral("Sheet List entry does not exist"));
    TListObject *object = Objects(fCellIndex);
    // The record only refers to the line's list. It is nullptr when the line has no object or the
    // object is not a point list.
    fCellInfo->SetPointList(object ? object->AsPointList() : nullptr);
    const quint64 stamp = fLines.LineStamp(fCellIndex);
    // Grows lazily to the line count; entries are addressed by line index.
    if (fExtracted.size() < static_cast<std::size_t>(Count()))
        fExtracted.resize(static_cast<std::size_t>(Count()));
    ExtractedCell &kept = fExtracted[static_cast<std::size_t>(fCellIndex)];
    const TNXWCustomCellInfo *const current = fCellInfo.get();
    const bool sameClass = kept.Record && SameClass(*kept.Record, *current);
    // The line's stamp changes whenever its text is set: an unchanged line is known without touching its text.
    const bool sameText = kept.Version == Version && kept.Stamp == stamp;
    if (sameClass && sameText) {
        fCellInfo->CopyExtracted(*kept.Record);
        return;
    }
    // StringRef returns a copy of the line, and ExtractFromString reads from a view of that copy.
    fCellInfo->ExtractFromString(Version, fLines.StringRef(fCellIndex));
    // A line read for the first time is only remembered; its record is kept when it is read again. A workbook
    // reload reads each cell once as it files it, and most are not read again until their drawing is shown: a
    // record for each would add an allocation and a copy of every field to the filing of every cell.
    if (!kept.Record && !sameText) {
        kept.Stamp = stamp;
        kept.Version = Version;
        return;
    }
    if (!sameClass) {
        // CreateCellInfo is virtual, so this is the list's own class. If that still differs from
        // fCellInfo's class, nothing is kept.
        kept.Record = CreateCellInfo(0);
        // A record of another class than the list's own is read every time.
        if (!SameClass(*kept.Record, *current)) {
            kept.Record.reset();
            return;
        }
    }
    // The kept record takes what was just parsed, and the stamp ties it to this exact text.
    kept.Record->CopyExtracted(*fCellInfo);
    kept.Stamp = stamp;
    kept.Version = Version;
}

void TNXWCustomCellList::PrefetchCell(int Index) const
{
    // Each step needs what the step before loaded one cell earlier: a cell's objects two cells ahead, the
    // bookkeeping of its parsed lines one ahead, the lines themselves for the next cell.
    const auto points = [this](int i) -> const TNXWPointList * {
        // An index outside the lines yields nullptr, so the callers below need no range checks of
        // their own.
        TListObject *object = i >= 0 && i < Count() ? Objects(i) : nullptr;
        return object ? object->AsPointList() : nullptr;
    };
    if (const int ahead = Index + 2; ahead >= 0 && ahead < Count()) {
        // __builtin_prefetch is only a hint to the processor; it reads and changes nothing.
        if (const TListObject *object = Objects(ahead))
            __builtin_prefetch(object);
        if (static_cast<std::size_t>(ahead) < fExtracted.size())
            if (const TNXWCustomCellInfo *kept = fExtracted[static_cast<std::size_t>(ahead)].Record.get())
                __builtin_prefetch(kept);
    }
    if (const TNXWPointList *next = points(Index + 1))
        next->PrefetchParsed(false);
    if (const TNXWPointList *next = points(Index))
        next->PrefetchParsed(true);
}

// Reference is not used here. The record's earlier owned list, if any, is freed, while a list it
// only referred to stays with its line.
void TNXWCustomCellList::newCellInfo(const QString & /*Reference*/)
{
    fCellInfo->TakePointList(std::make_unique<TNXWPointList>());
}

void TNXWCustomCellList::appendNewCell(const QString &Reference)
{
    // The call is qualified because the derived overrides call appendNewCell themselves; a virtual
    // call here would recurse without end.
    TNXWCustomCellList::newCellInfo(Reference);
    // The new line is always written with version 4, whatever the list's Version is.
    const QString line = fCellInfo->MakeDefaultString(4, Reference);
    // The line becomes the owner of the points. The record still refers to them until SetCellIndex
    // points it at the line's object.
    AddObject(line, fCellInfo->ReleasePointList());
    SetCellIndex(Count() - 1);
}

void TNXWCustomCellList::SetCellInfo(const TNXWCustomCellInfo &Info)
{
    if (&Info == fCellInfo.get())
        return;
    // assign leaves the record owning a private copy of Info's points. That is why the line's old
    // list can be freed below while the record does not refer to it.
    fCellInfo->assign(Info);
    // The copied points belong with the cell's line, in place of the line's old list.
    if (HasCurrentCell()) {
        // With a current cell, the copy is moved to the line and the record goes back to only
        // referring to it. With none, the record keeps owning the copy.
        std::unique_ptr<TNXWPointList> points = fCellInfo->ReleasePointList();
        TNXWPointList *raw = points.get();
        fLines.SetObject(fCellIndex, std::move(points));
        fCellInfo->SetPointList(raw);
    }
    UpdateCellString();
}

void TNXWCustomCellList::Assign(const TNXWCustomCellList &Source)
{
    // Only the current record crosses over; Source's lines and other cells are untouched.
    SetCellInfo(Source.CellInfo());
}

void TNXWCustomCellList::AddCell(TNXWCustomCellList &Other, const QString &NewReference)
{
    // With the same list, Other.CellInfo() would be the very record that newCellInfo and assign
    // change.
    if (&Other == this)
        throw eCellRefException(QStringLiteral("Can not addCell within the same TNXWCustomCellList"));
    // In the derived lists this appends NewReference and makes it current, so the copy below lands
    // on the new line.
    newCellInfo(NewReference);
    fCellInfo->assign(Other.CellInfo());
    fCellInfo->CellRef = NewReference;
    if (HasCurrentCell()) {
        std::unique_ptr<TNXWPointList> points = fCellInfo->ReleasePointList();
        TNXWPointList *raw = points.get();
        fLines.SetObject(fCellIndex, std::move(points));
        fCellInfo->SetPointList(raw);
    }
    UpdateCellString();
}

void TNXWCustomCellList::removeLine(int Index)
{
    // The record must drop its reference before Delete frees the line's object, or it would point
    // at freed memory.
    if (Objects(Index) == fCellInfo->PointList() && fCellInfo->PointList() != nullptr)
        fCellInfo->SetPointList(nullptr);
    fLines.Delete(Index);
}

void TNXWCustomCellList::PurgePhantoms()
{
    // Here is a trace. Lines A, B, C are given, B is a phantom and C (index 2) is current.
    // Removing B at i = 1 gives s = 1, C slides to index 1 and is kept, and C is made current
    // again at the end.
    int s = fCellIndex;
    int i = 0;
    while (i < Count()) {
        // Every line is parsed in turn, since the reference and the kind are only known from the
        // record.
        SetCellIndex(i);
        if (fCellInfo->CellRef != QLatin1String("**") && fCellInfo->TabletAction != taNone) {
            ++i;
        } else {
            removeLine(i);
            // When the current cell itself is removed, s moves to the cell before it. If that was
            // cell 0, s becomes -1 and no cell is current afterwards.
            if (s >= i)
                --s;
        }
    }
    if (s < Count())
        SetCellIndex(s);
}

int TNXWCustomCellList::FindCellInfo(const QString &Reference)
{
    // An empty list clears the current index and touches neither the record nor the lines.
    if (IsEmpty()) {
        fCellIndex = -1;
        return fCellIndex;
    }
    fCellIndex = IndexOfName(Reference);
    // When no line matches, the record keeps the contents of the cell that was current before.
    if (fCellIndex != -1)
        extractCellInfo();
    return fCellIndex;
}

void TNXWCustomCellList::SetCellIndex(int Index)
{
    if (Index < -1 || Index >= Count())
        throw eCellRefException(indexMessage(Index));
    fCellIndex = Index;
    // With -1 the record is neither cleared nor detached; it still holds the last parsed cell.
    if (Index != -1) {
        extractCellInfo();
        TNXWPointList *points = fCellInfo->PointList();
        // Each time its cell becomes current, the point list's own position starts again at the
        // first point.
        if (points && points->Count() > 0)
            points->SetIndex(0);
    }
}

void TNXWCustomCellList::Delete(int Index)
{
    if (Index < -1 || Index >= Count())
        throw eCellRefException(indexMessage(Index));
    if (Index == -1)
        RaiseListIndexError(Index);
    // Keep the current index on the same cell: a stale index would make the next setter overwrite a neighbour.
    if (Index == fCellIndex)
        fCellIndex = -1;
    else if (Index < fCellIndex)
        --fCellIndex;
    removeLine(Index);
}

void TNXWCustomCellList::Clear()
{
    // The record is detached first because the lines free their point lists. The cached records
    // and the paint list are dropped as well, since their indexes no longer mean anything.
    fCellInfo->SetPointList(nullptr);
    while (Count() > 0)
        fLines.Delete(Count() - 1);
    fCellIndex = -1;
    fExtracted.clear();
    fPaintList.Clear();
}

void TNXWCustomCellList::Insert(int Index, const QString &Text)
{
    InsertObject(Index, Text, nullptr);
}

void TNXWCustomCellList::InsertObject(int Index, const QString &Text, std::unique_ptr<TListObject> Object)
{
    // An out-of-range index is clamped: -3 inserts at the front, and anything past the end
    // appends.
    Index = std::clamp(Index, 0, Count());
    fLines.InsertObject(Index, Text, std::move(Object));
    // Inserting at or before the current cell shifts it: with cell 2 current, an insert at 2 makes
    // it 3.
    if (fCellIndex >= 0 && Index <= fCellIndex)
        ++fCellIndex;
}

void TNXWCustomCellList::Move(int From, int To)
{
    // Invalid or equal indexes are ignored silently instead of raising.
    if (From == To || From < 0 || To < 0 || From >= Count() || To >= Count())
        return;
    fLines.Move(From, To);
    if (fCellIndex == From)
        fCellIndex = To;
    else if (From < fCellIndex && fCellIndex <= To)
        --fCellIndex;
    else if (To <= fCellIndex && fCellIndex < From)
        ++fCellIndex;
}

void TNXWCustomCellList::Exchange(int A, int B)
{
    if (A == B || A < 0 || B < 0 || A >= Count() || B >= Count())
        return;
    fLines.Exchange(A, B);
    if (fCellIndex == A)
        fCellIndex = B;
    else if (fCellIndex == B)
        fCellIndex = A;
}

void TNXWCustomCellList::SetText(const QString &Text)
{
    // Clear runs first, so the record is detached and the caches are dropped before the old lines
    // and their points go.
    Clear();
    fLines.SetText(Text);
}

QString TNXWCustomCellList::CellString() const
{
    return HasCurrentCell() ? Strings(fCellIndex) : QString();
}

void TNXWCustomCellList::SetCellString(const QString &Value)
{
    // With no current cell the value is dropped, not stored anywhere.
    if (!HasCurrentCell())
        return;
    SetStrings(fCellIndex, Value);
}

void TNXWCustomCellList::SetPointList(std::unique_ptr<TNXWPointList> List)
{
    if (List.get() == fCellInfo->PointList())
        return;
    if (HasCurrentCell()) {
        TNXWPointList *raw = List.get();
        // The record lets go before SetObject frees the line's old list, then refers to the new
        // one.
        fCellInfo->SetPointList(nullptr);
        fLines.SetObject(fCellIndex, std::move(List));
        fCellInfo->SetPointList(raw);
    } else {
        // With no cell current the record keeps the list as its own; UpdateCellString below then
        // writes nothing.
        fCellInfo->TakePointList(std::move(List));
    }
    UpdateCellString();
}

int TNXWCustomCellList::GetCurrentPointCount() const
{
    TNXWPointList *points = fCellInfo->PointList();
    return points ? points->GetCurrentPointCount() : 0;
}

// A value that is already there causes no write. This keeps the line's stamp, so the next visit
// copies the kept record instead of parsing.
#define TVXL_CELL_SETTER(Name, Type, Field)                                                                          \
    void TNXWCustomCellList::Set##Name(Type Value)                                                                  \
    {                                                                                                              \
        if (fCellInfo->Field != Value) {                                                                           \
            fCellInfo->Field = Value;                                                                              \
            UpdateCellString();                                                                                    \
        }                                                                                                          \
    }

// The five style setters here are the base versions; TNXWCellList overrides them with versions
// that also set StyleModified.
TVXL_CELL_SETTER(CellRef, const QString &, CellRef)
TVXL_CELL_SETTER(DualScale, bool, DualScale)
TVXL_CELL_SETTER(Factor, double, Factor)
TVXL_CELL_SETTER(FactorY, double, FactorY)
TVXL_CELL_SETTER(MinX, double, MinX)
TVXL_CELL_SETTER(MaxX, double, MaxX)
TVXL_CELL_SETTER(MinY, double, MinY)
TVXL_CELL_SETTER(MaxY, double, MaxY)
TVXL_CELL_SETTER(Rounding, int, Rounding)
TVXL_CELL_SETTER(RoundUp, bool, RoundUp)
TVXL_CELL_SETTER(Scale, const QString &, Scale)
TVXL_CELL_SETTER(ScaleSkew, double, ScaleSkew)
TVXL_CELL_SETTER(ScaleY, const QString &, ScaleY)
TVXL_CELL_SETTER(Style, int, Style)
TVXL_CELL_SETTER(TabletAction, TTabletAction, TabletAction)
TVXL_CELL_SETTER(Units, int, Units)
TVXL_CELL_SETTER(LineColor, TColor, LineColor)
TVXL_CELL_SETTER(PointStyle, TKVPointStyle, PointStyle)
TVXL_CELL_SETTER(LineStyle, quint8, LineStyle)
TVXL_CELL_SETTER(LineWidth, int, LineWidth)
TVXL_CELL_SETTER(FillStyle, int, FillStyle)

#undef TVXL_CELL_SETTER

void TNXWCustomCellList::setStyleInfo(int FillStyle, TColor LineColor, quint8 LineStyle, int LineWidth,
                                      TKVPointStyle PointStyle)
{
    // All five fields are set and stored with a single write, even when none of them changed.
    fCellInfo->FillStyle = FillStyle;
    fCellInfo->LineColor = LineColor;
    fCellInfo->LineStyle = LineStyle;
    fCellInfo->LineWidth = LineWidth;
    fCellInfo->PointStyle = PointStyle;
    UpdateCellString();
}

void TNXWCustomCellList::setScaleInfo(int Units, const QString &Scale, double Factor)
{
    fCellInfo->Units = Units;
    fCellInfo->Scale = Scale;
    fCellInfo->Factor = Factor;
    UpdateCellString();
}

void TNXWCustomCellList::setRoundingInfo(int Rounding, bool RoundUp)
{
    fCellInfo->Rounding = Rounding;
    fCellInfo->RoundUp = RoundUp;
    UpdateCellString();
}

void TNXWCustomCellList::updateMinMax()
{
    // With no points nothing changes. Otherwise each of the four setters rewrites the line, but
    // only for the ends that actually moved.
    TNXWPointList *points = fCellInfo->PointList();
    if (!points)
        return;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    points->GetMinMax(minX, minY, maxX, maxY);
    SetMinX(minX);
    SetMinY(minY);
    SetMaxX(maxX);
    SetMaxY(maxY);
}

// --- TNXWCellList ---------------------------------------------------------------------------------------------------

TNXWCellList::TNXWCellList()
{
    // This replaces the record made by the base constructor; the old one held no point list, so
    // nothing is lost.
    fCellInfo = TNXWCellList::CreateCellInfo(0);
}

std::unique_ptr<TNXWCustomCellInfo> TNXWCellList::CreateCellInfo(int DefaultUnits) const
{
    return std::make_unique<TNXWCellInfo>(DefaultUnits);
}

void TNXWCellList::newCellInfo(const QString &Reference)
{
    appendNewCell(Reference);
}

// Setting a style by hand marks the cell, so that a later change of the style set does not overwrite it.
#define TVXL_STYLE_SETTER(Name, Type)                                                                                \
    void TNXWCellList::Set##Name(Type Value)                                                                        \
    {                                                                                                              \
        if (fCellInfo->Name != Value) {                                                                            \
            fCellInfo->Name = Value;                                                                               \
            fCellInfo->StyleModified = true;                                                                       \
            UpdateCellString();                                                                                    \
        }                                                                                                          \
    }

TVXL_STYLE_SETTER(LineColor, TColor)
TVXL_STYLE_SETTER(PointStyle, TKVPointStyle)
TVXL_STYLE_SETTER(LineStyle, quint8)
TVXL_STYLE_SETTER(LineWidth, int)
TVXL_STYLE_SETTER(FillStyle, int)

#undef TVXL_STYLE_SETTER

void TNXWCellList::SetDrawingIndex(int Value)
{
    // A record whose reference is empty does not take a drawing index. The on-screen list has no
    // such check.
    if (fCellInfo->DrawingIndex != Value && !fCellInfo->CellRef.isEmpty()) {
        fCellInfo->DrawingIndex = Value;
        UpdateCellString();
    }
}

void TNXWCellList::SetStyleModified(bool Value)
{
    if (fCellInfo->StyleModified != Value) {
        fCellInfo->StyleModified = Value;
        UpdateCellString();
    }
}

TNXWPointList *TNXWCellList::getCellInfo(const QString &Reference) const
{
    // The current cell does not change. The result is nullptr when the line's object is not a
    // point list.
    return dynamic_cast<TNXWPointList *>(Objects(IndexOfName(Reference)));
}

// --- TNXWCellListOS -------------------------------------------------------------------------------------------------

TNXWCellListOS::TNXWCellListOS()
{
    // Info() casts the record to TNXWCellInfoOS, which is only valid because the record is
    // replaced here.
    fCellInfo = TNXWCellListOS::CreateCellInfo(0);
}

std::unique_ptr<TNXWCustomCellInfo> TNXWCellListOS::CreateCellInfo(int DefaultUnits) const
{
    return std::make_unique<TNXWCellInfoOS>(DefaultUnits);
}

void TNXWCellListOS::newCellInfo(const QString &Reference)
{
    appendNewCell(Reference);
}

void TNXWCellListOS::SetDrawingIndex(int Value)
{
    if (fCellInfo->DrawingIndex != Value) {
        fCellInfo->DrawingIndex = Value;
        UpdateCellString();
    }
}

bool TNXWCellListOS::IsEmpty() const
{
    // This checks the current cell's points, not whether the list has lines.
    const TNXWPointList *points = fCellInfo->PointList();
    return !points || points->Count() == 0;
}

#define TVXL_OS_SETTER(Name, Type)                                                                                   \
    void TNXWCellListOS::Set##Name(Type Value)                                                                      \
    {                                                                                                              \
        if (Info().Name != Value) {                                                                                \
            Info().Name = Value;                                                                                   \
            UpdateCellString();                                                                                    \
        }                                                                                                          \
    }

TVXL_OS_SETTER(PDFConverted, bool)
TVXL_OS_SETTER(SnapAngle, int)
TVXL_OS_SETTER(SnapGrid, int)
TVXL_OS_SETTER(SnapObject, bool)
TVXL_OS_SETTER(Zoom, double)
TVXL_OS_SETTER(ZoomOrigin, const QPoint &)

#undef TVXL_OS_SETTER

void TNXWCellListOS::SetShowColors(bool Value)
{
    Info().ShowColors = Value;
    UpdateCellString();
}

void TNXWCellListOS::SetShowThickLines(bool Value)
{
    Info().ShowThickLines = Value;
    UpdateCellString();
}

void TNXWCellListOS::SetWhiteBackground(bool Value)
{
    Info().WhiteBackground = Value;
    UpdateCellString();
}

void TNXWCellListOS::setZoomInfo(int OriginX, int OriginY, double Zoom)
{
    Info().ZoomOrigin = QPoint(OriginX, OriginY);
    Info().Zoom = Zoom;
    UpdateCellString();
}

void TNXWCellListOS::setSnapInfo(int SnapAngle, int SnapGrid, bool SnapObject)
{
    Info().SnapAngle = SnapAngle;
    Info().SnapGrid = SnapGrid;
    Info().SnapObject = SnapObject;
    UpdateCellString();
}

void TNXWCellListOS::setCADInfo(bool ShowColors, bool ShowThickLines, const QString &LayersVisible)
{
    Info().ShowColors = ShowColors;
    Info().ShowThickLines = ShowThickLines;
    Info().LayersVisible = LayersVisible;
    UpdateCellString();
}

void TNXWCellListOS::setLayerVisible(int i, bool Shown)
{
    // The record's setter grows or ignores the index, and the line is then written whether or not
    // anything changed.
    Info().setLayerVisible(i, Shown);
    UpdateCellString();
}

bool TNXWCustomCellList::ExtendExtent(Qt::Orientation Axis, double V, int ViewSize)
{
    const bool x = Axis == Qt::Horizontal;
    // The horizontal axis is split into 4 parts and the vertical into 3, using integer division.
    // For example, a width of 800 gives a part of 200.
    const int parts = x ? 4 : 3;
    double lo = x ? MinX() : MinY(), hi = x ? MaxX() : MaxY();
    const double oldLo = lo, oldHi = hi;
    if (hi == UnsetExtent || hi == std::numeric_limits<double>::lowest() || (hi == -1 && lo == -1)) {
        // Here is a trace. For an unset X axis with V = 100 and a width of 800, hi = 100 + 200 * 3
        // = 700 and lo = 100 - 200 = -100.
        hi = V + (ViewSize / parts) * (parts - 1);
        lo = V - ViewSize / parts;
    }
    if (V > hi)
        hi = RoundHalfEven(V + 0.1 * std::abs(V));
    if (V < lo)
        lo = RoundHalfEven(V - 0.1 * std::abs(V));
    // Only a changed end is written, and each write stores the whole line.
    if (lo != oldLo)
        x ? SetMinX(lo) : SetMinY(lo);
    if (hi != oldHi)
        x ? SetMaxX(hi) : SetMaxY(hi);
    return lo != oldLo || hi != oldHi;
}
