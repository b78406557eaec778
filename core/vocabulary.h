#pragma once
// The shared vocabulary of the takeoff model: enumerations whose ordinals are stored in cell and project texts and
// exchanged with the host (never renumber them), the small records passed between subsystems, the standard-scale
// and named-colour tables and a few pure numeric helpers.

#include <QPoint>
#include <QString>

#include <array>
#include <functional>
#include <initializer_list>
#include <vector>

// A Windows colour value: red in the low byte, then green, then blue. Negative values are system colours (high byte
// set), kept as they are until painted.
using TColor = qint32;
// The system colour of a button face, as the platform encodes it.
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);

// The kind of a takeoff cell or the current pointer action.
enum TTabletAction : quint8 {
    taNone,
    taScale,
    taCount,
    taContLine,
    taSecLine,
    taArea,
    taPrint,
    taDeskew,
    taAnnotate,
    taHighlight,
    taMovePoint,
    taRotateDeskew,
    taMarkup,
    taDisplay,
    taEditObject,
    taSelectLayer,
    taCopyObject,
    taMoveObject,
};

// The action of one stored point; its ordinal is the first field of a point line.
enum TDrawAction : quint8 {
    daNone,
    daMove,
    daPoint,
    daLine,
    daClose,
    daNegMove,
    daArc2,
    daArc3,
    daCircle1,
    daCircle2,
    daCircle3,
    daRect1,
    daRect2,
    daRect3,
    daNegCircle1,
    daNegRect1,
    daArc0,
    daCircle0,
    daRect0,
    daCloseArea,
    daAnnotateStart,
    daAnnotateLine,
    daAnnotateEnd,
    daHighlightStart,
    daHighlightLine,
    daHighlightEnd,
    daNegPoint,
    daAnnotateFont,
    daArrowStart,
    daArrowPoint,
    daArrowEnd,
    daCircleCtr,
    daCircleRad,
    daBez1,
    daBez2,
    daBez3,
    daBez4,
};

// What a pointer button does.
enum TButtonAction : quint8 {
    ba_NoAction,
    ba_Point,
    ba_Stop,
    ba_Close,
    ba_Backspace,
    ba_Suspend,
    ba_NegArea,
    ba_Arc,
    ba_Circle,
    ba_Rectangle,
    ba_Popup,
    ba_Annotate,
    ba_NoButton,
};

// The marker of a count point (the style-set file stores kvpsCustom as -1).
enum TKVPointStyle : quint8 {
    kvpsCross,
    kvpsX,
    kvpsBox,
    kvpsCircle,
    kvpsTriangle,
    kvpsDiamond,
    kvpsBoxCross,
    kvpsBoxX,
    kvpsCircleCross,
    kvpsCircleX,
    kvpsDiamondCross,
    kvpsDiamondX,
    kvpsCustom,
};

enum TOSMouseAction : quint8 { osm_None, osm_Draw, osm_ZoomIn, osm_ZoomOut, osm_ZoomSel, osm_Pan };

enum TNXWZoomMode : quint8 { zm_None, zm_In, zm_Out, zm_Selection, zm_Pan, zm_Zoom };

// How a vertex of a vector entity joins the previous one.
enum TNXWEntityPointType : quint8 { ept_Move, ept_Line, ept_Curve2, ept_Curve3, ept_Curve4, ept_Arc2, ept_Arc3, ept_Rect };

// The visual styles of dialogs and controls.
enum TAdvNXWStyle : quint8 {
    fsOffice2003Blue,
    fsOffice2003Olive,
    fsOffice2003Silver,
    fsOffice2003Classic,
    fsOffice2007Luna,
    fsOffice2007Obsidian,
    fsWindowsXP,
    fsWhidbey,
    fsCustom,
    fsOffice2007Silver,
    fsWindowsVista,
    fsWindows7,
    fsTerminal,
    fsOffice2010Blue,
    fsOffice2010Silver,
    fsOffice2010Black,
    fsWindows8,
    fsOffice2013White,
    fsOffice2013LightGray,
    fsOffice2013Gray,
    fsWindows10,
    fsOffice2016White,
    fsOffice2016Gray,
    fsOffice2016Black,
    fsOffice2019White,
    fsOffice2019Gray,
    fsOffice2019Black,
};

// The directions in which the takeoff window scrolls by itself.
enum TNXWScrollDir : quint8 { sm_Left, sm_Right, sm_Up, sm_Down };

// Message requests: the kind of message and the buttons offered.
enum TMsgDlgType : quint8 { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : quint8 {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose,
};

// Highest ordinal of each stored enumeration, for readers that must reject values outside it.
template <typename E> struct TEnumHigh;
template <> struct TEnumHigh<TTabletAction> { static constexpr int value = taMoveObject; };
template <> struct TEnumHigh<TDrawAction> { static constexpr int value = daBez4; };
template <> struct TEnumHigh<TButtonAction> { static constexpr int value = ba_NoButton; };
template <> struct TEnumHigh<TKVPointStyle> { static constexpr int value = kvpsCustom; };
template <> struct TEnumHigh<TOSMouseAction> { static constexpr int value = osm_Pan; };
template <> struct TEnumHigh<TNXWZoomMode> { static constexpr int value = zm_Zoom; };
template <> struct TEnumHigh<TNXWEntityPointType> { static constexpr int value = ept_Rect; };
template <> struct TEnumHigh<TAdvNXWStyle> { static constexpr int value = fsOffice2019Black; };
template <> struct TEnumHigh<TNXWScrollDir> { static constexpr int value = sm_Down; };
template <> struct TEnumHigh<TMsgDlgType> { static constexpr int value = mtCustom; };
template <> struct TEnumHigh<TMsgDlgBtn> { static constexpr int value = mbClose; };

// The enumeration value of a stored ordinal, or def when the ordinal names none (texts come from editable cells).
template <typename E> constexpr E OrdinalToEnum(long long ordinal, E def)
{
    return ordinal >= 0 && ordinal <= TEnumHigh<E>::value ? static_cast<E>(ordinal) : def;
}

// A set of enumeration values, one bit per ordinal.
template <typename E, typename Bits> class TEnumSet
{
    static_assert(TEnumHigh<E>::value < static_cast<int>(sizeof(Bits) * 8), "set too small for its enumeration");

public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> items)
    {
        for (E e : items)
            fBits = static_cast<Bits>(fBits | bit(e));
    }
    static constexpr TEnumSet FromBits(Bits bits)
    {
        TEnumSet s;
        s.fBits = static_cast<Bits>(bits & allBits());
        return s;
    }
    constexpr Bits ToBits() const { return fBits; }
    constexpr bool Contains(E e) const { return (fBits & bit(e)) != 0; }
    constexpr bool IsEmpty() const { return fBits == 0; }
    constexpr TEnumSet &Include(E e)
    {
        fBits = static_cast<Bits>(fBits | bit(e));
        return *this;
    }
    constexpr TEnumSet &Exclude(E e)
    {
        fBits = static_cast<Bits>(fBits & ~bit(e));
        return *this;
    }
    friend constexpr bool operator==(TEnumSet a, TEnumSet b) { return a.fBits == b.fBits; }

private:
    static constexpr Bits bit(E e) { return static_cast<Bits>(Bits(1) << static_cast<int>(e)); }
    static constexpr Bits allBits()
    {
        Bits b = 0;
        for (int i = 0; i <= TEnumHigh<E>::value; ++i)
            b = static_cast<Bits>(b | (Bits(1) << i));
        return b;
    }
    Bits fBits = 0;
};

using TNXWScrollMode = TEnumSet<TNXWScrollDir, quint8>;
using TMsgDlgButtons = TEnumSet<TMsgDlgBtn, quint16>;

// A point in drawing units: the point type of all takeoff geometry.
struct TNXWRealPoint
{
    double X = 0;
    double Y = 0;
    friend constexpr bool operator==(const TNXWRealPoint &a, const TNXWRealPoint &b) { return a.X == b.X && a.Y == b.Y; }
};

// The display name of a standard scale: at most 12 characters.
using TScaleString = QString;
constexpr int ScaleStringMaxLength = 12;

struct TScaleInfo
{
    TScaleString Scale; // empty in the rows that hold no scale
    double Factor = 0;  // real-world length per paper length, in the table's units
};
using TScaleInfoArray = std::array<TScaleInfo, 27>;

// A worksheet cell reference: at most 9 characters.
using TCellRef = QString;
constexpr int CellRefMaxLength = 9;

// One axis of a digitizer tablet.
struct TAXIS
{
    qint32 axMin = 0;
    qint32 axMax = 0;
    quint16 axUnits = 0; // kAxisInches or kAxisCentimetres
    qint32 axResolution = 0;
};

// The outline of an object being copied, in screen points.
struct TCopyCursor
{
    bool Allocated = false;
    qint32 Count = 0;
    std::vector<QPoint> Cursor;
};

// The outline of an area being copied or moved; the arrays hold Count entries while Allocated.
struct TCopyAreaCursor
{
    bool Allocated = false;
    qint32 Count = 0;
    TNXWRealPoint RealOrigin;
    std::vector<QPoint> Cursor;
    std::vector<double> Elevations;
    std::vector<TNXWRealPoint> RealPoints;
    std::vector<qint32> Flags;
};

// An optional-content group of a PDF page and the layer it is shown as.
struct TOCGArrayEntry
{
    qint32 OCG = 0;
    qint32 Layer = 0;
};
using TOCGArray = std::vector<TOCGArrayEntry>;

// The message request a component raises instead of showing a message itself; the owner shows it and hands the
// modal result back in AResult. Sender is the component that asks.
using TNXWMessageDialogEvent =
    std::function<void(const QString &ACaption, const QString &AMessage, TMsgDlgType AMessageType,
                       TMsgDlgButtons AButtonSet, qint32 AHelpContext, TMsgDlgBtn ADefaultButton, qint32 &AResult,
                       void *Sender)>;

// Units codes of cells, drawings and the draw list, stored as these numbers: English units in feet and inches
// (architectural) or in decimal feet (engineering), and metric units.
constexpr int kUnitsArchitectural = 1;
constexpr int kUnitsMetric = 2;
constexpr int kUnitsEngineering = 3;
constexpr bool IsEnglishUnits(int Units) { return Units == kUnitsArchitectural || Units == kUnitsEngineering; }
constexpr bool IsUnitsCode(int Units) { return Units >= kUnitsArchitectural && Units <= kUnitsEngineering; }
// Units of a measuring axis (TAXIS::axUnits): the paper unit the resolution counts dots per.
constexpr quint16 kAxisInches = 1;
constexpr quint16 kAxisCentimetres = 2;

// The standard-scale tables by units code: 1 architectural, 2 metric, any other code engineering.
const TScaleInfoArray &ArchitecturalScales();
const TScaleInfoArray &MetricScales();
const TScaleInfoArray &EngineeringScales();
const TScaleInfoArray &StandardScales(int Units);

// The closest standard scale of the units' table within 10 % of factor: its text and row, else "Nonstandard"
// and -1. Of two rows at the same distance the earlier wins.
QString FindStandardScale(int Units, double Factor, int &Index);
void FindStandardScale(int Units, QString &ScaleText, double Factor, int &Index);

// The text the scale lookup gives when no standard scale is close.
QString NonstandardScaleText();

// The name of the scale a factor is: the standard scale of the units' table whose factor it is (to the table's
// two decimals), else its ratio: English units say how many feet an inch of paper is (architectural
// 1" = 7.4' for 88.79, engineering 1:7.4 as its table's 1:10 is ten feet to the inch), metric units how many
// units one is (1:88.79). Two decimals at most, no trailing zeros. A factor that is no scale (0, negative, not a
// number) is "Nonstandard".
QString ScaleNameOfFactor(int Units, double Factor);
// The ratio text alone, as above, whether or not the factor is a standard scale.
QString ScaleRatioText(int Units, double Factor);
// The name to show for a stored scale text: a standard scale's name (or "Nonstandard") that is not the scale its
// factor is becomes the factor's name; any other text (a ratio, a CAD drawing unit, a name a host wrote) is shown
// as it stands. The stored text itself is never changed by this.
QString ShownScaleName(int Units, const QString &Scale, double Factor);

struct TNamedColor
{
    TColor Color;
    const char *Name;
};
// The named colours in their display order; no value and no name occurs twice.
extern const std::array<TNamedColor, 137> NamedColors;

double RealPointDistance(const TNXWRealPoint &A, const TNXWRealPoint &B);
double PointDistance(const QPoint &A, const QPoint &B);

// Units radio-group position to units code (0→1, 1→3, 2→2, else 1), and back (2→2, 3→1, else 0).
int UnitsIndexToCode(int Index);
int UnitsCodeToIndex(int Code);

// Panel and base colours of a visual style; the style is taken as an 8-bit ordinal, unknown values allowed.
TColor StyleFormColor(int Style);
TColor StyleBaseColor(int Style);
