/*
 * Reads and writes a takeoff cell's settings record as one comma-separated line: the cell
 * reference, '=', thirteen base fields, then fields that depend on the record's kind.
 * TNXWCustomCellInfo holds the shared fields, the point list and the extents; TNXWCellInfo appends
 * eight fields in a row, while TNXWCellInfoOS writes a numbered layout up to field 43 with empty
 * and reserved slots, zoom, snapping, colour flags and layer visibility packed as hex. Readers
 * walk a QStringView over the line without copying it, each kind reading the base part through
 * readBaseFields first and returning what it did not read. CopyExtracted moves only the parsed
 * fields between records, while assign also copies the points into a list the record owns.
 */
#include "core/cell_info.h"

#include <algorithm>

#include "core/drawing_primitives.h"
#include "core/text_fields.h"
#include "platform/common/numbers.h"

#include <QVarLengthArray>

#include <cmath>
#include <limits>

namespace {

// Min starts at the largest double and Max at its negative, so any first point sets both and an
// unset record has Min above Max.
constexpr double EmptyExtent = std::numeric_limits<double>::max();

QString boolText(bool Value)
{
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

QString num(long long Value)
{
    return QString::number(Value);
}

// The zoom with four significant digits; a zoom so large that the text would not read back as a number is
// written as what the reader would make of it, the unset zoom.
QString zoomText(double Zoom)
{
    // A NaN or infinite zoom is written as -1, the unset value that TNXWCellInfoOS::Initialize
    // gives.
    const QString text = FormatSignificant(std::isfinite(Zoom) ? Zoom : -1.0, 4);
    return TryStrToFloat(text) ? text : FormatSignificant(-1.0, 4);
}

// Older texts counted fill codes from 1 and kept the solid diamond hatch at 0.
int remapOldFillStyle(int Stored)
{
    // Traced: 0 becomes 52, 1 becomes 0 and 5 becomes 4; negatives shift down as well, -1 becoming
    // -2.
    if (Stored == 0)
        return 52;
    if (Stored == 1)
        return 0;
    return Stored - 1;
}

// Sets Target to the text of Source, keeping Target's data when the text is already the same and writing into it
// when Target alone holds it: a reload reads the same scale, layers and similar references over and over.
void assignText(QString &Target, QStringView Source)
{
    // Equal text with the same null state leaves Target untouched, so a shared buffer stays shared
    // and a null text stays distinct from an empty one.
    if (QStringView(Target) == Source && Target.isNull() == Source.isNull())
        return;
    // A plain copy when the source is null or Target's buffer is shared or too small; otherwise
    // the characters are written over Target's own buffer without a new allocation.
    if (Source.isNull() || !Target.isDetached() || Target.capacity() < Source.size()) {
        Target = Source.toString();
        return;
    }
    Target.resize(Source.size());
    std::copy(Source.begin(), Source.end(), Target.begin());
}

// HexToBitString of a view, written as assignText writes.
void assignHexBits(QString &Target, QStringView Hex)
{
    QVarLengthArray<QChar, 64> bits;
    // Each pair of digits gives eight bits, high bit first: "A5" gives 10100101; a lone last digit
    // counts as a value of its own, so "A" gives 00001010; a pair with any non-hex character gives
    // eight 1s, all shown.
    for (qsizetype at = 0; at < Hex.size(); at += 2) {
        const qsizetype len = std::min<qsizetype>(2, Hex.size() - at);
        int value = 0;
        for (qsizetype k = at; k < at + len && value >= 0; ++k) {
            const char16_t c = Hex[k].unicode();
            const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                              : c >= u'a' && c <= u'f' ? c - u'a' + 10
                              : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                       : -1;
            value = digit < 0 ? -1 : value * 16 + digit;
        }
        if (value < 0)
            value = 0xFF;
        for (int i = 0; i < 8; ++i)
            bits.append(QLatin1Char(value & (0x80 >> i) ? '1' : '0'));
    }
    // No digits: the empty (not null) text HexToBitString gives.
    if (bits.isEmpty()) {
        // An empty result is assigned only when Target is not already an empty, non-null text.
        if (!Target.isEmpty() || Target.isNull())
            Target = HexToBitString(QString());
        return;
    }
    assignText(Target, QStringView(bits.data(), bits.size()));
}

} // namespace

QString PackLayerString(const QString &Bits, QChar Pad)
{
    QString padded = Bits;
    // Padded to whole bytes with Pad before hex packing: "10110" padded with '1' becomes
    // "10110111".
    const qsizetype rem = padded.size() % 8;
    if (rem != 0)
        padded.append(QString(8 - rem, Pad));
    return BitStringToHex(padded);
}

QString FieldText(const QString &Text)
{
    // Commas become semicolons and line breaks spaces, so a free text can neither add fields nor
    // split the line; reading does not undo the change.
    QString out = Text;
    for (QChar &c : out) {
        if (c == QLatin1Char(','))
            c = QLatin1Char(';');
        else if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return out;
}

// --- TNXWCustomCellInfo ---------------------------------------------------------------------------------------------

TNXWCustomCellInfo::TNXWCustomCellInfo(int DefaultUnits)
{
    // Qualified, so the base defaults are set here; the derived constructors then run their own
    // Initialize, which sets the base defaults once more before their own.
    TNXWCustomCellInfo::Initialize(DefaultUnits);
}

TNXWCustomCellInfo::~TNXWCustomCellInfo() = default;

void TNXWCustomCellInfo::SetPointList(TNXWPointList *List)
{
    // An owned list is destroyed when a different list is set, while passing the owned list itself
    // keeps it owned. A list set here stays the caller's to keep alive.
    if (fOwnedPointList && fOwnedPointList.get() != List)
        fOwnedPointList.reset();
    fPointList = List;
}

void TNXWCustomCellInfo::TakePointList(std::unique_ptr<TNXWPointList> List)
{
    // Any list owned before is destroyed by the move; a null List leaves the record with no
    // points.
    fOwnedPointList = std::move(List);
    fPointList = fOwnedPointList.get();
}

std::unique_ptr<TNXWPointList> TNXWCustomCellInfo::ReleasePointList()
{
    // fPointList still refers to the released list, so the caller must keep it alive while the
    // record uses it, or set another list.
    return std::move(fOwnedPointList);
}

void TNXWCustomCellInfo::Initialize(int DefaultUnits)
{
    CellRef.clear();
    // Drops an owned list and leaves the record with no points.
    SetPointList(nullptr);
    MinX = MinY = EmptyExtent;
    MaxX = MaxY = -EmptyExtent;
    LineColor = 255;
    TabletAction = taNone;
    PointStyle = kvpsCross;
    LineStyle = 0;
    FillStyle = 4;
    LineWidth = 2;
    Rounding = 0;
    RoundUp = false;
    Units = DefaultUnits;
    Scale.clear();
    ScaleY.clear();
    Factor = FactorY = ScaleSkew = 0;
    DualScale = false;
    Style = 1;
    StyleModified = false;
    // -1 here; TNXWCellInfo::Initialize sets 0 after calling this.
    DrawingIndex = -1;
}

void TNXWCustomCellInfo::assignBase(const TNXWCustomCellInfo &Other)
{
    // Copy the points before letting go of ours: Other may refer to the very list this record refers to.
    auto copy = std::make_unique<TNXWPointList>();
    // An Other without points leaves this record with an empty owned list, not with none.
    if (Other.PointList())
        copy->Assign(*Other.PointList());
    TakePointList(std::move(copy));

    CellRef = Other.CellRef;
    LineColor = Other.LineColor;
    TabletAction = Other.TabletAction;
    Style = Other.Style;
    PointStyle = Other.PointStyle;
    LineStyle = Other.LineStyle;
    FillStyle = Other.FillStyle;
    Rounding = Other.Rounding;
    RoundUp = Other.RoundUp;
    Units = Other.Units;
    Scale = Other.Scale;
    Factor = Other.Factor;
    DualScale = Other.DualScale;
    ScaleY = Other.ScaleY;
    FactorY = Other.FactorY;
    ScaleSkew = Other.ScaleSkew;
    LineWidth = Other.LineWidth;
    DrawingIndex = Other.DrawingIndex;
    StyleModified = Other.StyleModified;
    // The extents travel with the points they were computed from.
    MinX = Other.MinX;
    MaxX = Other.MaxX;
    MinY = Other.MinY;
    MaxY = Other.MaxY;
}

void TNXWCustomCellInfo::assign(const TNXWCustomCellInfo &Other)
{
    // Self-assignment changes nothing.
    if (&Other == this)
        return;
    assignBase(Other);
}

QString TNXWCustomCellInfo::baseFields(TTabletAction Action) const
{
    // The field order is the order readBaseFields reads. Extents are written by FloatToStr, so
    // fractional extents come back as -1, and the action is an argument so that default lines can
    // carry taNone.
    QString s;
    s.reserve(96);
    s += FloatToStr(MinX);
    s += QLatin1Char(',') + FloatToStr(MaxX);
    s += QLatin1Char(',') + FloatToStr(MinY);
    s += QLatin1Char(',') + FloatToStr(MaxY);
    s += QLatin1Char(',') + num(LineColor);
    s += QLatin1Char(',') + num(Action);
    s += QLatin1Char(',') + num(PointStyle);
    s += QLatin1Char(',') + num(LineStyle);
    s += QLatin1Char(',') + num(FillStyle);
    s += QLatin1Char(',') + num(Rounding);
    s += QLatin1Char(',') + FieldText(Scale);
    s += QLatin1Char(',') + FloatToStr(Factor);
    s += QLatin1Char(',') + num(LineWidth);
    return s;
}

QString TNXWCustomCellInfo::ExtractFromString(int Version, QStringView Line)
{
    // Returns the part of the line after the base fields.
    return readBaseFields(Version, Line).toString();
}

QStringView TNXWCustomCellInfo::readBaseFields(int Version, QStringView Line)
{
    // Read in place: a workbook reload reads every cell's line, and cutting each field off a copy of the line
    // moved the rest of it forty times.
    QStringView rest = Line;
    // The text before '=' is the cell reference.
    assignText(CellRef, SplitEquals(rest));
    // Extents are read as whole numbers only: a fractional text reads as -1 and the extents are recomputed from
    // the points before they are used.
    MinX = ReadCommaInt(rest, -1);
    MaxX = ReadCommaInt(rest, -1);
    MinY = ReadCommaInt(rest, -1);
    MaxY = ReadCommaInt(rest, -1);
    LineColor = ReadCommaInt(rest, 0);
    TabletAction = OrdinalToEnum(ReadCommaInt(rest, 0), taNone);
    PointStyle = OrdinalToEnum(ReadCommaInt(rest, 0), kvpsCross);
    const int lineStyle = ReadCommaInt(rest, 0);
    // A line style outside 0 to 255, such as 300, reads as 0.
    LineStyle = lineStyle >= 0 && lineStyle <= 255 ? static_cast<quint8>(lineStyle) : 0;
    FillStyle = ReadCommaInt(rest, 0);
    if (Version < 2)
        FillStyle = remapOldFillStyle(FillStyle);
    Rounding = ReadCommaInt(rest, 0);
    const QStringView scale = SplitComma(rest);
    const QStringView factor = SplitComma(rest);
    // An empty scale field leaves the scale the record already has.
    fScaleRead = !scale.isEmpty();
    if (!scale.isEmpty()) {
        assignText(Scale, scale);
        Factor = StrToFloatDef(factor, 0);
    }
    // A missing width reads as 1; larger widths are clamped to kMaxLineWidth and negative ones to
    // 0.
    LineWidth = std::clamp(ReadCommaInt(rest, 1), 0, kMaxLineWidth);
    return rest;
}

void TNXWCustomCellInfo::CopyExtracted(const TNXWCustomCellInfo &Other)
{
    // Copies only the fields readBaseFields sets; the points and the kind's own fields stay as
    // they are.
    CellRef = Other.CellRef;
    MinX = Other.MinX;
    MaxX = Other.MaxX;
    MinY = Other.MinY;
    MaxY = Other.MaxY;
    LineColor = Other.LineColor;
    TabletAction = Other.TabletAction;
    PointStyle = Other.PointStyle;
    LineStyle = Other.LineStyle;
    FillStyle = Other.FillStyle;
    Rounding = Other.Rounding;
    fScaleRead = Other.fScaleRead;
    // Scale and Factor come across only when Other's line carried a scale, matching
    // readBaseFields, which keeps the old scale when the field is empty.
    if (Other.fScaleRead) {
        Scale = Other.Scale;
        Factor = Other.Factor;
    }
    LineWidth = Other.LineWidth;
}

void TNXWCustomCellInfo::copyClassFields(const TNXWCustomCellInfo &Other)
{
    // The fields that TNXWCellInfo and TNXWCellInfoOS both read after the base part.
    DrawingIndex = Other.DrawingIndex;
    Style = Other.Style;
    RoundUp = Other.RoundUp;
    Units = Other.Units;
    DualScale = Other.DualScale;
    ScaleSkew = Other.ScaleSkew;
    ScaleY = Other.ScaleY;
    FactorY = Other.FactorY;
}

QString TNXWCustomCellInfo::MakeCellInfoString() const
{
    // CellRef, '=', the base fields with the record's own action, then the fields MakeInfoSuffix
    // adds for the record's kind.
    return CellRef + QLatin1Char('=') + baseFields(TabletAction) + MakeInfoSuffix();
}

QString TNXWCustomCellInfo::MakeDefaultString(int /*Version*/, const QString &Name) const
{
    // A default line: Name in place of the cell reference, taNone as the action and no kind
    // fields; Version is not used.
    return Name + QLatin1Char('=') + baseFields(taNone);
}

// --- TNXWCellInfo ---------------------------------------------------------------------------------------------------

TNXWCellInfo::TNXWCellInfo(int DefaultUnits)
    : TNXWCustomCellInfo(DefaultUnits)
{
    // The base constructor has already run the base Initialize; this runs it again and then sets
    // the cell's own defaults, DrawingIndex 0 instead of -1.
    TNXWCellInfo::Initialize(DefaultUnits);
}

void TNXWCellInfo::Initialize(int DefaultUnits)
{
    TNXWCustomCellInfo::Initialize(DefaultUnits);
    DrawingName.clear();
    DrawingIndex = 0;
}

QString TNXWCellInfo::MakeInfoSuffix() const
{
    QString s;
    // Eight fields in the order ExtractFromString reads them; ScaleY passes through FieldText as
    // Scale does.
    s += QLatin1Char(',') + num(DrawingIndex);
    s += QLatin1Char(',') + num(Style);
    s += QLatin1Char(',') + boolText(RoundUp);
    s += QLatin1Char(',') + num(Units);
    s += QLatin1Char(',') + boolText(DualScale);
    s += QLatin1Char(',') + FloatToStr(ScaleSkew);
    s += QLatin1Char(',') + FieldText(ScaleY);
    s += QLatin1Char(',') + FloatToStr(FactorY);
    return s;
}

QString TNXWCellInfo::ExtractFromString(int Version, QStringView Line)
{
    QStringView rest = readBaseFields(Version, Line);
    DrawingIndex = ReadCommaInt(rest, 0);
    // A missing Style or Units reads as 1.
    Style = ReadCommaInt(rest, 1);
    RoundUp = ReadCommaBool(rest);
    Units = ReadCommaInt(rest, 1);
    DualScale = ReadCommaBool(rest);
    ScaleSkew = ReadCommaFloat(rest, 0);
    assignText(ScaleY, SplitComma(rest));
    FactorY = ReadCommaFloat(rest, 0);
    return rest.toString();
}

void TNXWCellInfo::CopyExtracted(const TNXWCustomCellInfo &Other)
{
    TNXWCustomCellInfo::CopyExtracted(Other);
    copyClassFields(Other);
}

QString TNXWCellInfo::MakeDefaultString(int Version, const QString &Name) const
{
    // Only the first four class fields: dual scale, skew and the second scale are left out of
    // default lines.
    return TNXWCustomCellInfo::MakeDefaultString(Version, Name) + QLatin1Char(',') + num(DrawingIndex) +
           QLatin1Char(',') + num(Style) + QLatin1Char(',') + boolText(RoundUp) + QLatin1Char(',') + num(Units);
}

// --- TNXWCellInfoOS -------------------------------------------------------------------------------------------------

TNXWCellInfoOS::TNXWCellInfoOS(int DefaultUnits)
    : TNXWCustomCellInfo(DefaultUnits)
{
    TNXWCellInfoOS::Initialize(DefaultUnits);
}

void TNXWCellInfoOS::Initialize(int DefaultUnits)
{
    TNXWCustomCellInfo::Initialize(DefaultUnits);
    // -1 is the unset zoom.
    Zoom = -1;
    ZoomOrigin = QPoint(0, 0);
    SnapAngle = 0;
    SnapGrid = 0;
    SnapObject = false;
    ShowColors = true;
    WhiteBackground = true;
    ShowThickLines = true;
    // One shown layer; layers past the end of the text count as shown too.
    LayersVisible = QStringLiteral("1");
    PDFConverted = true;
}

void TNXWCellInfoOS::assign(const TNXWCustomCellInfo &Other)
{
    if (&Other == this)
        return;
    assignBase(Other);
    // The view fields are copied only from another TNXWCellInfoOS; from another kind they keep
    // their values. CellInfoVersion is not copied either way.
    if (const auto *os = dynamic_cast<const TNXWCellInfoOS *>(&Other)) {
        Zoom = os->Zoom;
        ZoomOrigin = os->ZoomOrigin;
        SnapAngle = os->SnapAngle;
        SnapGrid = os->SnapGrid;
        SnapObject = os->SnapObject;
        ShowColors = os->ShowColors;
        ShowThickLines = os->ShowThickLines;
        LayersVisible = os->LayersVisible;
        WhiteBackground = os->WhiteBackground;
        PDFConverted = os->PDFConverted;
    }
}

QString TNXWCellInfoOS::MakeInfoSuffix() const
{
    QString s;
    s.reserve(80);
    // The numbers are field positions in the whole line; field 14 holds the text RFU and the empty
    // fields are skipped by the reader.
    s += QLatin1String(",RFU,,,");                                  // 14 to 16
    s += zoomText(Zoom);                                           // 17
    s += QLatin1String(",,,,,,");                                  // 18 to 22
    s += boolText(RoundUp);                                        // 23
    s += QLatin1String(",,") + num(SnapAngle);                     // 24, 25
    s += QLatin1Char(',') + num(SnapGrid);                         // 26
    s += QLatin1Char(',') + num(DrawingIndex);                     // 27
    s += QLatin1Char(',') + num(Style);                            // 28
    s += QLatin1String(",,") + num(Units);                         // 29, 30
    // Both flags share one field, white background counting 2 and colours 1, so both on gives 3,
    // the reader's default.
    s += QLatin1Char(',') + num(int(WhiteBackground) * 2 + int(ShowColors)); // 31
    s += QLatin1Char(',') + boolText(ShowThickLines);              // 32
    // Layers past the end of the text are shown, so the last group is filled with shown layers.
    s += QLatin1Char(',') + PackLayerString(LayersVisible, QLatin1Char('1')); // 33
    s += QLatin1String(",,") + num(ZoomOrigin.x());                // 34, 35
    s += QLatin1Char(',') + num(ZoomOrigin.y());                   // 36
    s += QLatin1Char(',') + boolText(SnapObject);                  // 37
    s += QLatin1Char(',') + boolText(PDFConverted);                // 38
    s += QLatin1Char(',') + boolText(DualScale);                   // 39
    s += QLatin1Char(',') + FloatToStr(ScaleSkew);                 // 40
    s += QLatin1Char(',') + FieldText(ScaleY);                     // 41
    s += QLatin1Char(',') + FloatToStr(FactorY);                   // 42
    // Field 43 is the layout version: 4 makes the reader decode field 33 as hex.
    s += QLatin1String(",4");                                      // 43
    return s;
}

QString TNXWCellInfoOS::ExtractFromString(int Version, QStringView Line)
{
    QStringView rest = readBaseFields(Version, Line);
    SkipComma(rest); // 14 "RFU"
    SkipComma(rest); // 15
    SkipComma(rest); // 16
    // A missing zoom reads as -1, unset.
    Zoom = ReadCommaFloat(rest, -1);
    for (int i = 18; i <= 22; ++i)
        SkipComma(rest);
    RoundUp = ReadCommaBool(rest);
    SkipComma(rest); // 24
    SnapAngle = ReadCommaInt(rest, 0);
    SnapGrid = ReadCommaInt(rest, 0);
    DrawingIndex = ReadCommaInt(rest, 0);
    Style = ReadCommaInt(rest, 1);
    SkipComma(rest); // 29
    Units = ReadCommaInt(rest, 1);
    const int colourFlags = ReadCommaInt(rest, 3);
    ShowColors = (colourFlags & 1) != 0;
    WhiteBackground = (colourFlags & 2) != 0;
    // Thick lines only when the field is exactly 1; a missing field counts as 1.
    ShowThickLines = ReadCommaInt(rest, 1) == 1;
    // The layer text is held until field 43 says how to read it.
    const QStringView layers = SplitComma(rest);
    SkipComma(rest); // 34
    const int originX = ReadCommaInt(rest, 0);
    const int originY = ReadCommaInt(rest, 0);
    ZoomOrigin = QPoint(originX, originY);
    SnapObject = ReadCommaBool(rest);
    PDFConverted = ReadCommaBool(rest);
    DualScale = ReadCommaBool(rest);
    ScaleSkew = ReadCommaFloat(rest, 0);
    assignText(ScaleY, SplitComma(rest));
    FactorY = ReadCommaFloat(rest, 0);
    // A line without field 43 reads as version 0, so its layer text is taken as it stands.
    CellInfoVersion = ReadCommaInt(rest, 0);
    // Texts before version 4 kept the layer string as it is.
    if (CellInfoVersion > 3)
        assignHexBits(LayersVisible, layers);
    else
        assignText(LayersVisible, layers);
    return rest.toString();
}

void TNXWCellInfoOS::CopyExtracted(const TNXWCustomCellInfo &Other)
{
    TNXWCustomCellInfo::CopyExtracted(Other);
    copyClassFields(Other);
    // Other must be a TNXWCellInfoOS: this cast is not checked.
    const auto &o = static_cast<const TNXWCellInfoOS &>(Other);
    Zoom = o.Zoom;
    SnapAngle = o.SnapAngle;
    SnapGrid = o.SnapGrid;
    ShowColors = o.ShowColors;
    WhiteBackground = o.WhiteBackground;
    ShowThickLines = o.ShowThickLines;
    ZoomOrigin = o.ZoomOrigin;
    SnapObject = o.SnapObject;
    PDFConverted = o.PDFConverted;
    CellInfoVersion = o.CellInfoVersion;
    LayersVisible = o.LayersVisible;
}

QString TNXWCellInfoOS::MakeDefaultString(int Version, const QString &Name) const
{
    // A default line with the full suffix of this record's fields; Version is not used.
    return TNXWCustomCellInfo::MakeDefaultString(Version, Name) + MakeInfoSuffix();
}

bool LayerShownIn(const QString &Bits, int i)
{
    // Indexes outside the text, negative ones included, count as shown: for "10", index 1 gives
    // false and index 5 true.
    if (i < 0 || i >= Bits.size())
        return true;
    return Bits.at(i) == QLatin1Char('1');
}

bool SetLayerShownIn(QString &Bits, int i, bool Shown)
{
    // No drawing has a million layers; an index that large is a caller's slip, not a reason to allocate.
    if (i < 0 || i >= MaxLayerIndex)
        return false;
    // Grows the text with shown layers to one past i: "10" with i of 4 becomes "101111" before
    // position 4 is set.
    if (i >= Bits.size())
        Bits.append(QString(i + 2 - Bits.size(), QLatin1Char('1')));
    Bits[i] = Shown ? QLatin1Char('1') : QLatin1Char('0');
    return true;
}

bool TNXWCellInfoOS::getLayerVisible(int i) const
{
    return LayerShownIn(LayersVisible, i);
}

void TNXWCellInfoOS::setLayerVisible(int i, bool Shown)
{
    // The result is dropped, so an index out of range leaves the layers unchanged without notice.
    SetLayerShownIn(LayersVisible, i, Shown);
}
