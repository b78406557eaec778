/*
 * Keeps a list of drawing records, each a text line "name,page,folder=fields" with a cell list
 * object attached, and one current drawing whose record is unpacked into fields.
 * TNXWCustomDrawingList maps positions among shown drawings to absolute positions through each
 * record's hidden flag, and passes shared scale and style values to the current cell list.
 * TNXWDrawingListOS reads the current record through ParseDrawingString when SetDrawingNo selects
 * it, keeping a snapshot so that selecting it again unchanged skips the read. Its setters write
 * back through UpdateDrawingString, which rebuilds the whole record in the order the reader uses.
 * Delete, Insert, Move and Exchange keep the search-path vector beside the lines and shift
 * fDrawingNo so that the same drawing stays current. The indexed queries read single fields from
 * the stored text by position, without parsing the record.
 */
#include "core/drawing_list.h"

#include "core/drawing_primitives.h"
#include "core/text_fields.h"
#include "platform/common/numbers.h"

#include <algorithm>
#include <tuple>
#include <type_traits>
#include <utility>

namespace {

QLatin1Char comma()
{
    return QLatin1Char(',');
}

// Flags are written as "1" or "0"; getHidden and getDrawingDualScale count a flag as set only when
// the stored field is exactly "1".
QString boolText(bool Value)
{
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

// Kept as stored, known or not: the open names a viewer it cannot use, and the record is written back unchanged.
TNXWViewerType viewerTypeOf(int Ordinal)
{
    return static_cast<TNXWViewerType>(Ordinal);
}


// The key of a drawing record read in place, as ParseKeyString reads it: "name,page,folder=rest", commas taken from
// the right. Rest is a view into Line.
void parseKeyView(QStringView Line, QString &Name, QStringView &Rest, int &First, int &Second)
{
    // Example: for "plan,1,2=rest", second is "plan,1,2"; cutting its last comma leaves first
    // "plan,1" and second "2", and cutting again gives Name "plan" and First 1. Because commas are
    // taken from the right, a name such as "a,b" survives. A key with no comma gives Name the
    // whole key, First 0 and Second -1 (no folder), since the lambda hands back the whole text and
    // leaves an empty one.
    Rest = Line;
    QStringView second = SplitEquals(Rest);
    const auto splitLastComma = [](QStringView &Text) {
        const qsizetype at = Text.lastIndexOf(QLatin1Char(','));
        if (at < 0)
            return std::exchange(Text, QStringView());
        const QStringView field = Text.first(at);
        Text = Text.sliced(at + 1);
        return field;
    };
    QStringView first = splitLastComma(second);
    Name = splitLastComma(first).toString();
    First = StrToIntDef(first, 0);
    Second = StrToIntDef(second, -1);
}

} // namespace

// --- TNXWCustomDrawingList ------------------------------------------------------------------------------------------

TNXWCustomDrawingList::TNXWCustomDrawingList()
{
    // The key of each record (name,page,folder) stands before "="; the rest holds the numbered
    // fields.
    fLines.SetNameValueSeparator(QLatin1Char('='));
}

TNXWCustomDrawingList::~TNXWCustomDrawingList() = default;

// nullptr while no drawing is current (fDrawingNo is -1 after SetDrawingIndex(-1)), when the
// number is past the list, or when the drawing carries no cell list.
TNXWCustomCellList *TNXWCustomDrawingList::Getcelllist() const
{
    if (fDrawingNo < 0 || fDrawingNo >= Count())
        return nullptr;
    TListObject *object = Objects(fDrawingNo);
    return object ? object->AsCellList() : nullptr;
}

TNXWCellListOS *TNXWCustomDrawingList::cellListOS() const
{
    return dynamic_cast<TNXWCellListOS *>(Getcelllist());
}

bool TNXWCustomDrawingList::cellHasLines() const
{
    const TNXWCustomCellList *cl = Getcelllist();
    return cl && cl->Count() > 0;
}

// Stricter than cellHasLines: the cell list must also have a current cell. The shared getters
// below read the cell's value only in this case.
bool TNXWCustomDrawingList::cellIsCurrent() const
{
    const TNXWCustomCellList *cl = Getcelllist();
    return cl && cl->Count() > 0 && cl->HasCurrentCell();
}

// Only widens the values the caller passes in, so the caller must seed them first. Objects that
// are not point lists are skipped, and without a cell list the values come back untouched.
void TNXWCustomDrawingList::MinMax(double &MinX, double &MaxX, double &MinY, double &MaxY) const
{
    const TNXWCustomCellList *cl = Getcelllist();
    if (!cl)
        return;
    for (int k = 0; k < cl->Count(); ++k) {
        auto *points = dynamic_cast<TNXWPointList *>(cl->Objects(k));
        if (!points)
            continue;
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        points->GetMinMax(minX, minY, maxX, maxY);
        MinX = std::min(MinX, minX);
        MinY = std::min(MinY, minY);
        MaxX = std::max(MaxX, maxX);
        MaxY = std::max(MaxY, maxY);
    }
}

// Runs over the cell list of every drawing, not only the current one.
void TNXWCustomDrawingList::PurgePhantoms()
{
    for (int i = 0; i < Count(); ++i)
        if (auto *cl = dynamic_cast<TNXWCustomCellList *>(Objects(i)))
            cl->PurgePhantoms();
}

// Example: with drawings 0..3 where only 1 is hidden, Index 3 passes one hidden drawing and maps
// to 2; Index 1 gives -1. A negative Index is handed back unchanged.
int TNXWCustomDrawingList::AbsoluteToVisible(int Index) const
{
    if (Index < 0)
        return Index;
    // A hidden drawing, or a number past the list, has no place among the drawings shown: counting on would name
    // the drawing shown before it.
    if (Index >= Count() || getHidden(Index))
        return -1;
    int hidden = 0;
    for (int k = 0; k < Index; ++k)
        if (getHidden(k))
            ++hidden;
    return Index - hidden;
}

// The inverse of AbsoluteToVisible. The post-increment compares before counting, so with only
// drawing 1 hidden, Index 2 matches at k = 3. An Index at or past the shown count gives -1.
int TNXWCustomDrawingList::VisibleToAbsolute(int Index) const
{
    if (Index < 0)
        return -1;
    for (int k = 0, shown = 0; k < Count(); ++k)
        if (!getHidden(k) && shown++ == Index)
            return k;
    return -1;
}

int TNXWCustomDrawingList::VisibleDrawingCount() const
{
    int n = 0;
    for (int k = 0; k < Count(); ++k)
        if (!getHidden(k))
            ++n;
    return n;
}

// Values a drawing shares with its current cell: read from the cell when there is one, written to both.
#define TVXL_SHARED(Name, Type, Field, ArgType)                                                                               \
    Type TNXWCustomDrawingList::Name() const                                                                       \
    {                                                                                                              \
        return cellIsCurrent() ? Getcelllist()->Name() : Field;                                                    \
    }                                                                                                              \
    void TNXWCustomDrawingList::Set##Name(ArgType Value)                                                           \
    {                                                                                                              \
        Field = Value;                                                                                             \
        if (TNXWCustomCellList *cl = Getcelllist()) {                                                              \
            cl->Set##Name(Value);                                                                                  \
            UpdateDrawingString();                                                                                 \
        }                                                                                                          \
    }

// Each getter answers the current cell's value only while cellIsCurrent holds, and otherwise the
// drawing's own field. Each setter always stores the field, and when a cell list exists (even one
// with no current cell) also passes the value to it and rewrites the record. Without a cell list
// the record text is not rewritten.
TVXL_SHARED(Scale, QString, fScale, const QString &)
TVXL_SHARED(ScaleY, QString, fScaleY, const QString &)
TVXL_SHARED(ScaleSkew, double, fScaleSkew, double)
TVXL_SHARED(Factor, double, fFactor, double)
TVXL_SHARED(FactorY, double, fFactorY, double)
TVXL_SHARED(DualScale, bool, fDualScale, bool)
TVXL_SHARED(LineColor, TColor, fLineColor, TColor)
TVXL_SHARED(LineStyle, quint8, fLineStyle, quint8)
TVXL_SHARED(LineWidth, int, fLineWidth, int)
TVXL_SHARED(PointStyle, TKVPointStyle, fPointStyle, TKVPointStyle)
TVXL_SHARED(FillStyle, int, fFillStyle, int)
TVXL_SHARED(Units, int, fUnits, int)
TVXL_SHARED(Style, int, fStyle, int)
TVXL_SHARED(Rounding, int, fRounding, int)
TVXL_SHARED(RoundUp, bool, fRoundUp, bool)

#undef TVXL_SHARED

void TNXWCustomDrawingList::SetLastTakeoffCell(const QString &Value)
{
    // The value is compared after FieldText has been applied, so a value that comes out equal to
    // the stored one leaves the record alone.
    const QString v = FieldText(Value);
    if (fLastTakeoffCell != v) {
        fLastTakeoffCell = v;
        UpdateDrawingString();
    }
}

// A default also becomes the live value only while the list holds no drawings.
// MakeDefaultDrawingString reads the defaults for the placeholder record.
#define TVXL_DEFAULT_STYLE(Name, Type)                                                                               \
    void TNXWCustomDrawingList::SetDefault##Name(Type Value)                                                       \
    {                                                                                                              \
        fDefault##Name = Value;                                                                                    \
        if (Count() == 0)                                                                                          \
            f##Name = Value;                                                                                       \
    }

TVXL_DEFAULT_STYLE(FillStyle, int)
TVXL_DEFAULT_STYLE(LineStyle, quint8)
TVXL_DEFAULT_STYLE(PointStyle, TKVPointStyle)
TVXL_DEFAULT_STYLE(LineWidth, int)
TVXL_DEFAULT_STYLE(LineColor, TColor)

#undef TVXL_DEFAULT_STYLE

// --- TNXWDrawingListOS: the current drawing -------------------------------------------------------------------------

// Every field ParseDrawingString sets.
struct TNXWDrawingListOS::ParsedFieldsOf
{
    // Ties references to every field the reader sets. It is used both to copy a snapshot and to
    // compare that snapshot with the live fields.
    static auto tie(const TNXWDrawingListOS &d)
    {
        return std::tie(d.fKeyName, d.fPage, d.fPathIdx, d.fFileName, d.fDrawingIndex, d.fDpiX, d.fDpiY, d.fSizeX,
                        d.fSizeY, d.fRotation, d.fUnits, d.fScale, d.fFactor, d.fStyle, d.fLineStyle, d.fPointStyle,
                        d.fLineColor, d.fLineWidth, d.fFillStyle, d.fRounding, d.fRoundUp, d.fDeleted, d.fShowColors,
                        d.fWhiteBackground, d.fShowThickLines, d.fLayersVisible, d.fLayoutIndex, d.fZoom,
                        d.fZoomOrigin, d.fViewerVersion, d.fViewerType, d.fAcrobat_Multiplier, d.fHide,
                        d.fListVersion, d.fDescription, d.fLastTakeoffCell, d.fDualScale, d.fScaleSkew, d.fScaleY,
                        d.fFactorY, d.fFirstOpen, d.fPanWindowHeight, d.fPanWindowWidth, d.fDrawGrid, d.fGridSize,
                        d.fLayersFrozen, d.fEnableHatches);
    }
    // Declared only to name a tuple of decayed copies inside decltype; it is never called.
    template <class... T>
    static std::tuple<std::decay_t<T>...> copied(const std::tuple<T...> &);
};

struct TNXWDrawingListOS::ParsedSnapshot
{
    decltype(ParsedFieldsOf::copied(ParsedFieldsOf::tie(std::declval<const TNXWDrawingListOS &>()))) Values;
};

TNXWDrawingListOS::TNXWDrawingListOS()
{
    // Path records are also key=value lines; fPathIdx indexes this list.
    fPathList.SetNameValueSeparator(QLatin1Char('='));
    // Starts with no current drawing: the placeholder record is parsed so that every field holds
    // its default.
    SetDrawingIndex(-1);
}

TNXWDrawingListOS::~TNXWDrawingListOS() = default;

// A number outside the list is ignored and the current drawing stays as it was.
void TNXWDrawingListOS::SetDrawingNo(int Value)
{
    if (Value < 0 || Value >= Count())
        return;
    // A snapshot that still matches lets the record go unread.
    if (parseIsCurrent(Value))
        return;
    // Set before reading, because the bad-path branch reports fDrawingNo and UpdateDrawingString
    // writes to that line.
    fDrawingNo = Value;
    const quint64 stamp = Generation();
    const quint64 pathStamp = fPathList.Generation();
    ParseDrawingString(Strings(Value));
    // A read that rewrote the descriptor (a folder index out of range) or told its owner is not kept.
    if (Generation() == stamp && fPathList.Generation() == pathStamp && fDrawingNo == Value) {
        // Kept only after a read that changed neither list and left the same drawing current.
        fParsed = std::make_unique<ParsedSnapshot>(ParsedSnapshot{ParsedFieldsOf::tie(*this)});
        fParsedNo = Value;
        fParsedStamp = stamp;
        fParsedPathStamp = pathStamp;
    }
}

// Besides an unchanged drawing number and generation stamps, every field must still equal the
// snapshot. A field changed in memory without rewriting the record (SetOriginX, SetDescription)
// therefore makes the next selection read the record again. The fLastDrawingIndex test fails once
// Empty has reset it to -1.
bool TNXWDrawingListOS::parseIsCurrent(int Value) const
{
    return fParsed && fParsedNo == Value && fDrawingNo == Value && fParsedStamp == Generation() &&
           fParsedPathStamp == fPathList.Generation() && fLastDrawingIndex >= fDrawingIndex &&
           fParsed->Values == ParsedFieldsOf::tie(*this);
}

void TNXWDrawingListOS::SetDrawingIndex(int Value)
{
    // -1 means no drawing; any other value goes through SetDrawingNo, which ignores numbers
    // outside the list.
    if (Value == -1) {
        fDrawingNo = -1;
        parsePlaceholder();
    } else {
        SetDrawingNo(Value);
    }
}

void TNXWDrawingListOS::parsePlaceholder()
{
    // Placeholder key "(None)", page 0, folder -1. Field 1 is fLastDrawingIndex, so the std::max
    // in the reader leaves the highest drawing number as it was. With fDrawingNo at -1,
    // UpdateDrawingString writes nothing for it.
    ParseDrawingString(QStringLiteral("(None),0,-1=") + QString::number(fLastDrawingIndex) +
                       MakeDefaultDrawingString(200, 200, 1700, 2200, 4));
}

// Returns fields 2 to 43, each led by a comma, so the caller prepends the key and field 1. The
// line, point, colour, width and fill fields come from the defaults. Its list-version field of 4
// makes the reader pass both layer fields through HexToBitString.
QString TNXWDrawingListOS::MakeDefaultDrawingString(int DpiX, int DpiY, int SizeX, int SizeY, int ViewerVersion) const
{
    QString s;
    s.reserve(160);
    s += comma() + QString::number(DpiX);
    s += comma() + QString::number(DpiY);
    s += comma() + QString::number(SizeX);
    s += comma() + QString::number(SizeY);
    s += QLatin1String(",0,1,,0.0,1,");
    s += QString::number(fDefaultLineStyle);
    s += comma() + QString::number(fDefaultPointStyle);
    s += comma() + QString::number(fDefaultLineColor);
    s += comma() + QString::number(fDefaultLineWidth);
    s += comma() + QString::number(fDefaultFillStyle);
    s += QLatin1String(",0,0,0,3,1,FF,-1,-1,0,0,");
    s += QString::number(ViewerVersion);
    s += QLatin1String(",0,-1,0,4,,**,0,0.0,,0.0,1,200,200,0,10.0,0,1");
    return s;
}

void TNXWDrawingListOS::ParseDrawingString(const QString &Descriptor)
{
    // Drops the snapshot first, so an old snapshot can never vouch for fields this read is about
    // to change.
    fParsed.reset();
    QString name;
    // Read in place: a record has over forty fields, and cutting each off the front of a copy moved the rest of it.
    QStringView rest;
    int page = 0;
    int pathIdx = -1;
    parseKeyView(Descriptor, name, rest, page, pathIdx);
    fKeyName = name;
    fPage = page;
    fPathIdx = pathIdx;
    // Any folder index other than -1 that is not a position in fPathList counts as bad and is read
    // as -1.
    const bool badPath = fPathIdx != -1 && (fPathIdx < 0 || fPathIdx >= fPathList.Count());
    if (badPath)
        fPathIdx = -1;
    fFileName = folderOf(fPathIdx) + name;

    fDrawingIndex = ReadCommaInt(rest, 0);
    // Tracks the highest drawing number read. Example: reading numbers 3, 7 and 5 leaves it at 7.
    fLastDrawingIndex = std::max(fLastDrawingIndex, fDrawingIndex);
    fDpiX = ReadCommaInt(rest, 0);
    fDpiY = ReadCommaInt(rest, 0);
    fSizeX = ReadCommaInt(rest, 0);
    fSizeY = ReadCommaInt(rest, 0);
    fRotation = ReadCommaInt(rest, 0);
    fUnits = ReadCommaInt(rest, 1);
    fScale = SplitComma(rest).toString();
    fFactor = ReadCommaFloat(rest, 0);
    fStyle = ReadCommaInt(rest, 0);
    const int lineStyle = ReadCommaInt(rest, 0);
    // A line style outside 0..255 is read as 0 rather than narrowed into quint8.
    fLineStyle = lineStyle >= 0 && lineStyle <= 255 ? static_cast<quint8>(lineStyle) : 0;
    fPointStyle = OrdinalToEnum(ReadCommaInt(rest, 0), kvpsCross);
    fLineColor = ReadCommaInt(rest, 0);
    fLineWidth = ReadCommaInt(rest, 1);
    fFillStyle = ReadCommaInt(rest, 4);
    fRounding = ReadCommaInt(rest, 0);
    fRoundUp = ReadCommaBool(rest);
    fDeleted = ReadCommaBool(rest);
    // Bit 1 is "show colours" and bit 2 is "white background"; the default 3 sets both. Field 19
    // is written back as white*2 + colours. Example: 2 means white background only.
    const int colourFlags = ReadCommaInt(rest, 3);
    fShowColors = (colourFlags & 1) != 0;
    fWhiteBackground = (colourFlags & 2) != 0;
    // Only exactly 1 turns thick lines on.
    fShowThickLines = ReadCommaInt(rest, 1) == 1;
    // The layer texts are kept raw because how to read them depends on the list version, field 30,
    // which comes later.
    const QString layersVisible = SplitComma(rest).toString();
    fLayoutIndex = ReadCommaInt(rest, -1);
    fZoom = ReadCommaFloat(rest, 1);
    const int originX = ReadCommaInt(rest, 0);
    const int originY = ReadCommaInt(rest, 0);
    fZoomOrigin = QPoint(originX, originY);
    fViewerVersion = ReadCommaInt(rest, 1);
    fViewerType = viewerTypeOf(ReadCommaInt(rest, 0));
    fAcrobat_Multiplier = ReadCommaFloat(rest, -1);
    fHide = ReadCommaBool(rest);
    fListVersion = ReadCommaInt(rest, 1);
    fDescription = SplitComma(rest).toString();
    fLastTakeoffCell = SplitComma(rest).toString();
    fDualScale = ReadCommaBool(rest);
    fScaleSkew = ReadCommaFloat(rest, 0);
    fScaleY = SplitComma(rest).toString();
    fFactorY = ReadCommaFloat(rest, 0);
    fFirstOpen = ReadCommaBool(rest);
    fPanWindowHeight = ReadCommaInt(rest, 200);
    fPanWindowWidth = ReadCommaInt(rest, 280);
    fDrawGrid = ReadCommaBool(rest);
    fGridSize = ReadCommaFloat(rest, 0);
    const QString layersFrozen = SplitComma(rest).toString();
    // Any text but "0", an empty field included, leaves hatches enabled.
    fEnableHatches = SplitComma(rest) != QLatin1String("0");

    // Records above version 3 hold layers in hex and are normalised to 4. Older records keep the
    // text as stored until a rewrite, which always writes version 4 with packed layers.
    if (fListVersion > 3) {
        fLayersVisible = HexToBitString(layersVisible);
        fLayersFrozen = HexToBitString(layersFrozen);
        fListVersion = 4;
    } else {
        fLayersVisible = layersVisible;
        fLayersFrozen = layersFrozen;
    }

    // The rewrite stores folder -1, so the bad index is not read again. Because it changes the
    // list, SetDrawingNo keeps no snapshot of this read.
    if (badPath) {
        // Told once every field is read, so that the owner sees the drawing concerned with its own description.
        if (OnDescriptionChange)
            OnDescriptionChange(fDrawingNo, fDescription, this);
        if (OnMessageEvent)
            OnMessageEvent(QStringLiteral("Drawing Information"),
                           QStringLiteral("Invalid path for drawing ") + name + QStringLiteral(".\nDefaulting to no path."),
                           mtWarning, TMsgDlgButtons{mbOK}, 0, mbRetry, FMessageResult, this);
        UpdateDrawingString();
    }
}

void TNXWDrawingListOS::UpdateDrawingString()
{
    // Nothing is written while no drawing is current, which covers the placeholder.
    if (Count() == 0 || fDrawingNo < 0 || fDrawingNo >= Count())
        return;
    QString s;
    s.reserve(256);
    s += fKeyName + comma() + QString::number(fPage) + comma() + QString::number(fPathIdx) + QLatin1Char('=');
    // Field 1 is the drawing's number, given once when it was added: it stays with the drawing wherever the
    // drawing moves in the list, so that whatever knows a drawing by it keeps finding the same one.
    s += QString::number(fDrawingIndex);                                        // 1
    s += comma() + QString::number(fDpiX);                                      // 2
    s += comma() + QString::number(fDpiY);                                      // 3
    s += comma() + QString::number(fSizeX);                                     // 4
    s += comma() + QString::number(fSizeY);                                     // 5
    s += comma() + QString::number(fRotation);                                  // 6
    s += comma() + QString::number(fUnits);                                     // 7
    s += comma() + FieldText(fScale);                                           // 8
    s += comma() + FloatToStr(fFactor);                                         // 9
    s += comma() + QString::number(fStyle);                                     // 10
    s += comma() + QString::number(fLineStyle);                                 // 11
    s += comma() + QString::number(fPointStyle);                                // 12
    s += comma() + QString::number(fLineColor);                                 // 13
    s += comma() + QString::number(fLineWidth);                                 // 14
    s += comma() + QString::number(fFillStyle);                                 // 15
    s += comma() + QString::number(fRounding);                                  // 16
    s += comma() + boolText(fRoundUp);                                          // 17
    s += comma() + boolText(fDeleted);                                          // 18
    // The inverse of the reader's colour flags. Example: white background on and colours off
    // writes 2.
    s += comma() + QString::number(int(fWhiteBackground) * 2 + int(fShowColors)); // 19
    s += comma() + boolText(fShowThickLines);                                   // 20
    // Layers past the end of the text are shown, so the last group is filled with shown layers.
    s += comma() + PackLayerString(fLayersVisible, QLatin1Char('1'));           // 21
    s += comma() + QString::number(fLayoutIndex);                               // 22
    s += comma() + FloatToStr(fZoom);                                           // 23
    s += comma() + QString::number(fZoomOrigin.x());                            // 24
    s += comma() + QString::number(fZoomOrigin.y());                            // 25
    s += comma() + QString::number(fViewerVersion);                             // 26
    s += comma() + QString::number(fViewerType);                                // 27
    s += comma() + FloatToStr(fAcrobat_Multiplier);                             // 28
    s += comma() + boolText(fHide);                                             // 29
    // Always version 4, matching the hex packing of fields 21 and 42.
    s += QLatin1String(",4");                                                   // 30
    s += comma() + FieldText(fDescription);                                     // 31
    s += comma() + FieldText(fLastTakeoffCell);                                 // 32
    s += comma() + boolText(fDualScale);                                        // 33
    s += comma() + FloatToStr(fScaleSkew);                                      // 34
    s += comma() + FieldText(fScaleY);                                          // 35
    s += comma() + FloatToStr(fFactorY);                                        // 36
    s += comma() + boolText(fFirstOpen);                                        // 37
    s += comma() + QString::number(fPanWindowHeight);                           // 38
    s += comma() + QString::number(fPanWindowWidth);                            // 39
    s += comma() + boolText(fDrawGrid);                                         // 40
    s += comma() + FloatToStr(fGridSize);                                       // 41
    s += comma() + PackLayerString(fLayersFrozen, QLatin1Char('0'));            // 42
    s += comma() + boolText(fEnableHatches);                                    // 43
    SetStrings(fDrawingNo, s);
}

// Empties the cell lists of every drawing; the drawing records stay.
void TNXWDrawingListOS::ClearCellLists()
{
    for (int i = 0; i < Count(); ++i)
        if (auto *cl = dynamic_cast<TNXWCustomCellList *>(Objects(i)))
            cl->Clear();
}

// Unlike Clear, this also drops the paths and resets the drawing numbering. The path list is
// emptied before the placeholder is read, so its folder -1 is not flagged.
void TNXWDrawingListOS::Empty()
{
    fLines.Clear();
    fLastDrawingIndex = -1;
    fPathList.Clear();
    fXRefSearchPaths.clear();
    SetDrawingIndex(-1);
}

void TNXWDrawingListOS::Delete(int Index)
{
    checkIndex(Index);
    fLines.Delete(Index);
    // The search paths belong to the drawing's position: they go with it.
    if (Index < static_cast<int>(fXRefSearchPaths.size()))
        fXRefSearchPaths.erase(fXRefSearchPaths.begin() + Index);
    // Keep the current drawing the same drawing, or none when it was this one.
    if (Index == fDrawingNo)
        SetDrawingIndex(-1);
    else if (Index < fDrawingNo)
        --fDrawingNo;
}

void TNXWDrawingListOS::Insert(int Index, const QString &Text)
{
    InsertObject(Index, Text, nullptr);
}

void TNXWDrawingListOS::InsertObject(int Index, const QString &Text, std::unique_ptr<TListObject> Object)
{
    // Out-of-range positions are clamped, so a position past the end appends.
    Index = std::clamp(Index, 0, Count());
    fLines.InsertObject(Index, Text, std::move(Object));
    // The search-path vector may be shorter than the lines. An entry is inserted only when the
    // position falls within it, so paths stay aligned with the drawings they belong to.
    if (Index <= static_cast<int>(fXRefSearchPaths.size()))
        fXRefSearchPaths.insert(fXRefSearchPaths.begin() + Index, QString());
    // Example: with drawing 2 current, inserting at 2 makes it drawing 3.
    if (fDrawingNo >= 0 && Index <= fDrawingNo)
        ++fDrawingNo;
}

void TNXWDrawingListOS::Move(int From, int To)
{
    if (From == To || From < 0 || To < 0 || From >= Count() || To >= Count())
        return;
    fLines.Move(From, To);
    // Grown to the line count so that both From and To name entries.
    fXRefSearchPaths.resize(std::max(fXRefSearchPaths.size(), static_cast<size_t>(Count())));
    QString paths = std::move(fXRefSearchPaths[static_cast<size_t>(From)]);
    fXRefSearchPaths.erase(fXRefSearchPaths.begin() + From);
    fXRefSearchPaths.insert(fXRefSearchPaths.begin() + To, std::move(paths));
    // Example: moving 1 to 4 with drawing 3 current makes it 2; moving 4 to 1 with drawing 2
    // current makes it 3.
    if (fDrawingNo == From)
        fDrawingNo = To;
    else if (From < fDrawingNo && fDrawingNo <= To)
        --fDrawingNo;
    else if (To <= fDrawingNo && fDrawingNo < From)
        ++fDrawingNo;
}

void TNXWDrawingListOS::Exchange(int A, int B)
{
    if (A == B || A < 0 || B < 0 || A >= Count() || B >= Count())
        return;
    fLines.Exchange(A, B);
    fXRefSearchPaths.resize(std::max(fXRefSearchPaths.size(), static_cast<size_t>(Count())));
    std::swap(fXRefSearchPaths[static_cast<size_t>(A)], fXRefSearchPaths[static_cast<size_t>(B)]);
    if (fDrawingNo == A)
        fDrawingNo = B;
    else if (fDrawingNo == B)
        fDrawingNo = A;
}

// Keeps the path list and fLastDrawingIndex, so the numbering of drawings added later continues
// from the last one.
void TNXWDrawingListOS::Clear()
{
    fLines.Clear();
    fXRefSearchPaths.clear();
    SetDrawingIndex(-1);
}

void TNXWDrawingListOS::SetText(const QString &Text)
{
    // Clearing first resets the search paths and the current drawing; no drawing is current after
    // the new lines are set.
    Clear();
    fLines.SetText(Text);
}

void TNXWDrawingListOS::SetDrawingCount(int Value)
{
    if (Value < 0)
        Value = 0;
    // Removes from the end through Delete, so the search paths and the current drawing are kept
    // consistent.
    while (Count() > Value)
        Delete(Count() - 1);
    while (Count() < Value)
        Add(QString());
    // Trims or pads the search paths to exactly one entry per drawing.
    fXRefSearchPaths.resize(static_cast<size_t>(Count()));
}

// --- shared values that only the on-screen list has ----------------------------------------------------------------

int TNXWDrawingListOS::Units() const
{
    // A cell made for a reference that holds no takeoff yet has no units of its own: it measures in the drawing's.
    // Reading its 0 here would hand 0 back to whoever sets the units from this value and wipe the drawing's scale.
    if (cellHasLines()) {
        const int u = Getcelllist()->Units();
        if (IsUnitsCode(u))
            return u;
    }
    return fUnits;
}

int TNXWDrawingListOS::StoredUnits() const
{
    // The cell list's raw units, 0 included, which Units() would replace with the drawing's.
    return cellHasLines() ? Getcelllist()->Units() : fUnits;
}

void TNXWDrawingListOS::SetUnits(int Value)
{
    TNXWCustomDrawingList::SetUnits(Value);
}

// Unlike the base getters, these answer the cell list's value as soon as it has cells, even with
// no current cell.
int TNXWDrawingListOS::Style() const
{
    return cellHasLines() ? Getcelllist()->Style() : fStyle;
}

void TNXWDrawingListOS::SetStyle(int Value)
{
    fStyle = Value;
    // Without cells only the field changes and the record is not rewritten.
    if (cellHasLines()) {
        Getcelllist()->SetStyle(Value);
        UpdateDrawingString();
    }
}

int TNXWDrawingListOS::Rounding() const
{
    return cellHasLines() ? Getcelllist()->Rounding() : fRounding;
}

void TNXWDrawingListOS::SetRounding(int Value)
{
    TNXWCustomDrawingList::SetRounding(Value);
}

bool TNXWDrawingListOS::RoundUp() const
{
    return cellHasLines() ? Getcelllist()->RoundUp() : fRoundUp;
}

void TNXWDrawingListOS::SetRoundUp(bool Value)
{
    TNXWCustomDrawingList::SetRoundUp(Value);
}

double TNXWDrawingListOS::Zoom() const
{
    TNXWCellListOS *cl = cellListOS();
    // Takes the cell's zoom only when a cell is current, while ZoomOrigin needs only cells to be
    // present.
    return cl && cl->Count() > 0 && cl->HasCurrentCell() ? cl->Zoom() : fZoom;
}

void TNXWDrawingListOS::SetZoom(double Value)
{
    fZoom = Value;
    TNXWCellListOS *cl = cellListOS();
    if (cl && cl->Count() > 0 && cl->HasCurrentCell())
        cl->SetZoom(Value);
    UpdateDrawingString();
}

QPoint TNXWDrawingListOS::ZoomOrigin() const
{
    TNXWCellListOS *cl = cellListOS();
    return cl && cl->Count() > 0 ? cl->ZoomOrigin() : fZoomOrigin;
}

void TNXWDrawingListOS::SetZoomOrigin(const QPoint &Value)
{
    fZoomOrigin = Value;
    // The origin goes to any cell list, and the record is always rewritten with fields 24 and 25.
    if (TNXWCellListOS *cl = cellListOS())
        cl->SetZoomOrigin(Value);
    UpdateDrawingString();
}

// The getter reads a cell list that has cells; the setter passes the value on only when a cell is
// also current. The record is rewritten either way.
#define TVXL_DISPLAY(Name)                                                                                           \
    bool TNXWDrawingListOS::Name() const                                                                           \
    {                                                                                                              \
        TNXWCellListOS *cl = cellListOS();                                                                         \
        return cl && cl->Count() > 0 ? cl->Name() : f##Name;                                                       \
    }                                                                                                              \
    void TNXWDrawingListOS::Set##Name(bool Value)                                                                  \
    {                                                                                                              \
        f##Name = Value;                                                                                           \
        /* The getter answers the current cell's value: a choice kept only in the drawing would not be seen. */   \
        TNXWCellListOS *cl = cellListOS();                                                                         \
        if (cl && cl->Count() > 0 && cl->HasCurrentCell())                                                         \
            cl->Set##Name(Value);                                                                                  \
        UpdateDrawingString();                                                                                     \
    }

TVXL_DISPLAY(ShowColors)
TVXL_DISPLAY(ShowThickLines)
TVXL_DISPLAY(WhiteBackground)

#undef TVXL_DISPLAY

// --- fields of the current drawing ---------------------------------------------------------------------------------

#define TVXL_FIELD_IF_CHANGED(Name, Type)                                                                            \
    void TNXWDrawingListOS::Set##Name(Type Value)                                                                  \
    {                                                                                                              \
        if (f##Name != Value) {                                                                                    \
            f##Name = Value;                                                                                       \
            UpdateDrawingString();                                                                                 \
        }                                                                                                          \
    }

TVXL_FIELD_IF_CHANGED(DpiX, int)
TVXL_FIELD_IF_CHANGED(DpiY, int)
TVXL_FIELD_IF_CHANGED(SizeX, int)
TVXL_FIELD_IF_CHANGED(SizeY, int)
TVXL_FIELD_IF_CHANGED(Rotation, int)
TVXL_FIELD_IF_CHANGED(DrawGrid, bool)
TVXL_FIELD_IF_CHANGED(GridSize, double)
TVXL_FIELD_IF_CHANGED(LayoutIndex, int)
TVXL_FIELD_IF_CHANGED(ViewerVersion, int)
TVXL_FIELD_IF_CHANGED(ViewerType, TNXWViewerType)
TVXL_FIELD_IF_CHANGED(EnableHatches, bool)
TVXL_FIELD_IF_CHANGED(FirstOpen, bool)
TVXL_FIELD_IF_CHANGED(PanWindowHeight, int)
TVXL_FIELD_IF_CHANGED(PanWindowWidth, int)
TVXL_FIELD_IF_CHANGED(Hide, bool)

#undef TVXL_FIELD_IF_CHANGED

void TNXWDrawingListOS::SetLastTakeoffCell(const QString &Value)
{
    TNXWCustomDrawingList::SetLastTakeoffCell(Value);
}

void TNXWDrawingListOS::SetLayersVisible(const QString &Value)
{
    fLayersVisible = Value;
    UpdateDrawingString();
}

void TNXWDrawingListOS::SetLayersFrozen(const QString &Value)
{
    fLayersFrozen = Value;
    UpdateDrawingString();
}

void TNXWDrawingListOS::SetPathIdx(int Value)
{
    fPathIdx = Value;
    UpdateDrawingString();
}

void TNXWDrawingListOS::SetDeleted(bool Value)
{
    fDeleted = Value;
    UpdateDrawingString();
}

double TNXWDrawingListOS::getAcrobatMultiplier()
{
    // -1 is the unset value written by the placeholder. The first read adopts DefaultMultiplier
    // and writes it into the record.
    if (fAcrobat_Multiplier == -1)
        SetAcrobat_Multiplier(DefaultMultiplier);
    return fAcrobat_Multiplier;
}

void TNXWDrawingListOS::SetAcrobat_Multiplier(double Value)
{
    fAcrobat_Multiplier = Value;
    // The value also becomes the default for later drawings that read back as unset.
    DefaultMultiplier = Value;
    UpdateDrawingString();
}

void TNXWDrawingListOS::SetOriginX(double Value)
{
    // Goes through RoundHalfEven into the integer origin. The record is not rewritten here, so the
    // text keeps the old origin until another setter rebuilds it.
    fZoomOrigin.setX(RoundHalfEven(Value));
}

void TNXWDrawingListOS::SetOriginY(double Value)
{
    fZoomOrigin.setY(RoundHalfEven(Value));
}

bool TNXWDrawingListOS::getLayerVisible(int i) const
{
    return LayerShownIn(fLayersVisible, i);
}

void TNXWDrawingListOS::setLayerVisible(int i, bool Shown)
{
    // The record is rewritten only when SetLayerShownIn reports a change.
    if (SetLayerShownIn(fLayersVisible, i, Shown))
        UpdateDrawingString();
}

int TNXWDrawingListOS::LayerCount() const
{
    // At least 1, even while the visible-layer text is empty.
    return std::max<int>(1, static_cast<int>(fLayersVisible.size()));
}

void TNXWDrawingListOS::SetDescription(const QString &Value)
{
    // Passes through FieldText. The record is not rewritten here, so the description reaches the
    // text only with the next rewrite.
    fDescription = FieldText(Value);
}

// --- queries --------------------------------------------------------------------------------------------------------

TNXWCellListOS *TNXWDrawingListOS::getCells(int i) const
{
    if (i < 0 || i >= Count())
        return nullptr;
    // nullptr for a number outside the list or for a drawing whose object is not an on-screen cell
    // list.
    return dynamic_cast<TNXWCellListOS *>(Objects(i));
}

int TNXWDrawingListOS::getCellCount(int i) const
{
    const TNXWCellListOS *cl = getCells(i);
    return cl ? cl->Count() : 0;
}

bool TNXWDrawingListOS::HavePoints() const
{
    // True as soon as any cell of the current drawing holds a point.
    const TNXWCustomCellList *cl = Getcelllist();
    if (!cl)
        return false;
    for (int k = 0; k < cl->Count(); ++k)
        if (const auto *points = dynamic_cast<const TNXWPointList *>(cl->Objects(k)); points && points->Count() > 0)
            return true;
    return false;
}

int TNXWDrawingListOS::FindDrawingNo(const QString &CellRef)
{
    // Returns the first drawing whose cell list knows the reference; the current drawing is not
    // changed.
    for (int i = 0; i < Count(); ++i)
        if (auto *cl = dynamic_cast<TNXWCustomCellList *>(Objects(i)); cl && cl->FindCellInfo(CellRef) != -1)
            return i;
    return -1;
}

bool TNXWDrawingListOS::MultipleScales()
{
    TNXWCustomCellList *cl = Getcelllist();
    if (!cl)
        return false;
    // Each cell is made current in turn to read its scale, and the original index is restored
    // afterwards. An index no longer in range falls back to -1. The comparison is against the
    // scale read before the walk.
    const int saved = cl->CellIndex();
    const QString scale = cl->Scale();
    bool multiple = false;
    for (int k = 0; k < cl->Count() && !multiple; ++k) {
        cl->SetCellIndex(k);
        multiple = cl->Scale() != scale;
    }
    cl->SetCellIndex(saved >= -1 && saved < cl->Count() ? saved : -1);
    return multiple;
}

// Reads field Field (1-based, counted after "=") by commas, with no parse. Example: for
// "a,0,-1=7,200,300", Field 1 gives "7" and Field 3 gives "300"; Field 5 gives an empty text once
// the commas run out.
QString TNXWDrawingListOS::valueField(int i, int Field) const
{
    const QString &line = Strings(i);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return QString();
    qsizetype start = eq + 1;
    for (int f = 1; f < Field; ++f) {
        const qsizetype c = line.indexOf(QLatin1Char(','), start);
        if (c < 0)
            return QString();
        start = c + 1;
    }
    const qsizetype end = line.indexOf(QLatin1Char(','), start);
    return line.mid(start, end < 0 ? -1 : end - start);
}

bool TNXWDrawingListOS::getHidden(int i) const
{
    // Field 29, set only by an exact "1".
    return i >= 0 && i < Count() && valueField(i, 29) == QLatin1String("1");
}

int TNXWDrawingListOS::getDrawing_Rotation(int i) const
{
    // The fallbacks for a missing field match the reader's defaults: rotation 0, units 1, factor
    // 0.
    return i >= 0 && i < Count() ? StrToIntDef(valueField(i, 6), 0) : 0;
}

int TNXWDrawingListOS::getDrawingUnits(int i) const
{
    return i >= 0 && i < Count() ? StrToIntDef(valueField(i, 7), 1) : 1;
}

QString TNXWDrawingListOS::getDrawingScale(int i) const
{
    return i >= 0 && i < Count() ? valueField(i, 8) : QString();
}

double TNXWDrawingListOS::getDrawingFactor(int i) const
{
    return i >= 0 && i < Count() ? StrToFloatDef(valueField(i, 9), 0) : 0;
}

bool TNXWDrawingListOS::getDrawingDualScale(int i) const
{
    return i >= 0 && i < Count() && valueField(i, 33) == QLatin1String("1");
}

double TNXWDrawingListOS::getDrawingScaleSkew(int i) const
{
    return i >= 0 && i < Count() ? StrToFloatDef(valueField(i, 34), 0) : 0;
}

QString TNXWDrawingListOS::getDrawingScaleY(int i) const
{
    return i >= 0 && i < Count() ? valueField(i, 35) : QString();
}

double TNXWDrawingListOS::getDrawingFactorY(int i) const
{
    return i >= 0 && i < Count() ? StrToFloatDef(valueField(i, 36), 0) : 0;
}

// Looks a drawing up by the number in field 1, which stays with it when it moves, and returns its
// position. Empty lines are skipped.
int TNXWDrawingListOS::IndexOfDrawingIndex(int N) const
{
    for (int i = 0; i < Count(); ++i) {
        if (Strings(i).isEmpty())
            continue;
        // A line whose number does not read is not the one asked for; it does not stop the search.
        if (const auto n = TryStrToInt(valueField(i, 1)); n && *n == N)
            return i;
    }
    return -1;
}

QString TNXWDrawingListOS::GetLastTakeoffCellInfo()
{
    TNXWCustomCellList *cl = Getcelllist();
    // Empty when no last cell is recorded, when there is no cell list, or when the cell list does
    // not find the reference.
    if (fLastTakeoffCell.isEmpty() || !cl)
        return QString();
    return cl->FindCellInfo(fLastTakeoffCell) != -1 ? cl->CellString() : QString();
}
