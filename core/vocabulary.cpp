/*
 * Builds the standard-scale tables once, as function-local statics, and picks one by units code.
 * The scale functions work over those tables in two ways. FindStandardScale takes the nearest row
 * within 10 %. ScaleNameOfFactor accepts only a row whose factor matches to within its rounding,
 * and otherwise falls back to ScaleRatioText. ShownScaleName checks a stored scale text against
 * its factor through ScaleNameOfFactor. The rest are independent values and helpers: the
 * named-colour table, point distances, units radio-index mapping and visual-style colours.
 */
#include "core/vocabulary.h"

#include <cmath>

namespace {

// Entries left out of a table's braced initializer are value-initialized, so an unused row has an
// empty Scale and a Factor of 0.
TScaleInfo row(const char *scale, double factor)
{
    return TScaleInfo{QString::fromLatin1(scale), factor};
}

} // namespace

const TScaleInfoArray &ArchitecturalScales()
{
    // Row 1 ends in two inch marks; stored cell texts hold it in that form and scale texts compare as texts.
    static const TScaleInfoArray table = {
        row("3\"", 4),         row("1 1/2\"\"", 8),  row("1\"", 12),        row("15/16\"", 12.8),
        row("7/8\"", 13.71),   row("13/16\"", 14.77), row("3/4\"", 16),     row("11/16\"", 17.45),
        row("5/8\"", 19.2),    row("9/16\"", 21.33), row("1/2\"", 24),      row("7/16\"", 27.43),
        row("3/8\"", 32),      row("5/16\"", 38.4),  row("1/4\"", 48),      row("3/16\"", 64),
        row("1/8\"", 96),      row("3/32\"", 128),   row("1/16\"", 192),    row("1/24\"", 288),
        row("1/32\"", 384),    row("1/48\"", 576),   row("1/64\"", 768),    row("1/96\"", 1152),
        row("1/128\"", 1536),  row("1/256\"", 3072), row("1/512\"", 6144),
    };
    return table;
}

const TScaleInfoArray &MetricScales()
{
    // The factor is the ratio itself. Only 22 rows are listed, so the last 5 of the 27 are empty
    // rows.
    static const TScaleInfoArray table = {
        row("1:10", 10),       row("1:20", 20),       row("1:25", 25),       row("1:50", 50),
        row("1:100", 100),     row("1:150", 150),     row("1:200", 200),     row("1:250", 250),
        row("1:300", 300),     row("1:400", 400),     row("1:500", 500),     row("1:1000", 1000),
        row("1:1250", 1250),   row("1:1500", 1500),   row("1:2000", 2000),   row("1:2500", 2500),
        row("1:3000", 3000),   row("1:4000", 4000),   row("1:5000", 5000),   row("1:10000", 10000),
        row("1:20000", 20000), row("1:50000", 50000),
    };
    return table;
}

const TScaleInfoArray &EngineeringScales()
{
    // The factor is the ratio times 12: 1:10 means ten feet per paper inch, 120 inches. 23 rows
    // are listed, leaving 4 empty rows.
    static const TScaleInfoArray table = {
        row("1:10", 120),      row("1:15", 180),       row("1:20", 240),     row("1:25", 300),
        row("1:30", 360),      row("1:40", 480),       row("1:50", 600),     row("1:60", 720),
        row("1:70", 840),      row("1:75", 900),       row("1:80", 960),     row("1:100", 1200),
        row("1:150", 1800),    row("1:200", 2400),     row("1:250", 3000),   row("1:500", 6000),
        row("1:750", 9000),    row("1:1000", 12000),   row("1:1500", 18000), row("1:2000", 24000),
        row("1:5000", 60000),  row("1:7500", 90000),   row("1:10000", 120000),
    };
    return table;
}

const TScaleInfoArray &StandardScales(int Units)
{
    // Engineering serves code 3 and also any code outside 1 to 3.
    switch (Units) {
    case kUnitsArchitectural:
        return ArchitecturalScales();
    case kUnitsMetric:
        return MetricScales();
    default:
        return EngineeringScales();
    }
}

QString NonstandardScaleText()
{
    return QStringLiteral("Nonstandard");
}

QString FindStandardScale(int Units, double Factor, int &Index)
{
    const TScaleInfoArray &table = StandardScales(Units);
    QString text = NonstandardScaleText();
    Index = -1;
    // The first row inside the window is taken whatever best holds, because Index is still -1
    // then.
    double best = 99999;
    const double low = 0.9;
    const double high = 1.1;
    for (int i = 0; i < static_cast<int>(table.size()); ++i) {
        const TScaleInfo &r = table[static_cast<size_t>(i)];
        // The unused rows of a table hold no scale: a factor of 0 must not name one of them.
        if (r.Scale.isEmpty())
            continue;
        // The window is relative: row factor 48 accepts 43.2 to 52.8. Written as a negated test,
        // it also rejects a NaN Factor, since every comparison with NaN is false.
        if (!(r.Factor * low <= Factor && Factor <= r.Factor * high))
            continue;
        const double diff = std::fabs(Factor - r.Factor);
        // Example in the architectural table: 13.0 falls in the windows of 1" (12), 15/16" (12.8)
        // and 7/8" (13.71). The distances are 1.0, 0.2 and 0.71, so index 3 ("15/16\"") wins.
        if (Index < 0 || diff < best) {
            text = r.Scale;
            Index = i;
            best = diff;
        }
    }
    return text;
}

// Same lookup with the text written to ScaleText. Note that ScaleText comes before Factor here.
void FindStandardScale(int Units, QString &ScaleText, double Factor, int &Index)
{
    ScaleText = FindStandardScale(Units, Factor, Index);
}

namespace {

// A factor is a row's scale when it differs from the row's factor by no more than the table's rounding to two
// decimals (13.71 stands for 96/7): a twentieth of a percent.
bool IsRowFactor(const TScaleInfo &Row, double Factor)
{
    // For 13.71 the tolerance is 0.0069, so 96/7 = 13.7143 matches. The empty-Scale test keeps a
    // factor near 0 from matching an unused row.
    return !Row.Scale.isEmpty() && std::fabs(Factor - Row.Factor) <= Row.Factor * 5e-4;
}

QString twoDecimals(double Value)
{
    // Fixed notation with 2 decimals always contains a '.', so the zero stripping stops there and
    // never eats integer digits. 7.399 becomes "7.40" then "7.4", and 8 becomes "8.00", "8." then
    // "8".
    QString text = QString::number(Value, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

QString ScaleRatioText(int Units, double Factor)
{
    // The negated test also sends NaN to "Nonstandard". Infinity is excluded explicitly.
    if (!(Factor > 0) || !std::isfinite(Factor))
        return NonstandardScaleText();
    switch (Units) {
    case kUnitsArchitectural:
        // Architectural factors are inches per paper inch, so dividing by 12 gives feet: 88.79 /
        // 12 = 7.399, shown as 1" = 7.4'.
        return QStringLiteral("1\" = ") + twoDecimals(Factor / 12) + QLatin1Char('\'');
    case kUnitsMetric:
        // Metric factors are already the ratio: 88.79 shows as "1:88.79".
        return QStringLiteral("1:") + twoDecimals(Factor);
    default:
        // Engineering and any other code: 88.79 / 12 shows as "1:7.4".
        return QStringLiteral("1:") + twoDecimals(Factor / 12);
    }
}

QString ScaleNameOfFactor(int Units, double Factor)
{
    if (!(Factor > 0) || !std::isfinite(Factor))
        return NonstandardScaleText();
    // The first row within its rounding tolerance returns the table's stored name, not a ratio.
    for (const TScaleInfo &r : StandardScales(Units))
        if (IsRowFactor(r, Factor))
            return r.Scale;
    return ScaleRatioText(Units, Factor);
}

QString ShownScaleName(int Units, const QString &Scale, double Factor)
{
    // A stored "Nonstandard" is re-derived, so a factor that now is a row's factor shows that
    // row's name.
    if (Scale == NonstandardScaleText())
        return ScaleNameOfFactor(Units, Factor);
    // A name that is in the table is kept only while its factor still matches that row. For
    // example, stored "1/4\"" with factor 96 shows "1/8\"".
    for (const TScaleInfo &r : StandardScales(Units))
        if (!r.Scale.isEmpty() && r.Scale == Scale)
            return IsRowFactor(r, Factor) ? Scale : ScaleNameOfFactor(Units, Factor);
    // Text that is not a name in this units' table, including a row name from another units'
    // table.
    return Scale;
}

// Colours are in TColor byte order, red in the low byte, so "Red" is 0x0000FF and "Blue" 0xFF0000.
// The count 137 is part of the type in both declaration and definition. An extra entry fails to
// compile, while a missing one leaves a zeroed entry with a null Name.
const std::array<TNamedColor, 137> NamedColors = {{
    {0xFFF8F0, "Alice Blue"},
    {0xD7EBFA, "Antique White"},
    {0xD4FF7F, "Aquamarine"},
    {0xFFFFF0, "Azure"},
    {0xDCF5F5, "Beige"},
    {0xC4E4FF, "Bisque"},
    {0xCDEBFF, "Blanched Almond"},
    {0xE22B8A, "Blue Violet"},
    {0x2A2AA5, "Brown"},
    {0x87B8DE, "Burlywood"},
    {0xA09E5F, "Cadet Blue"},
    {0x00FF7F, "Chartreuse"},
    {0x1E69D2, "Chocolate"},
    {0x507FFF, "Coral"},
    {0xED9564, "Cornflower Blue"},
    {0xDCF8FF, "Cornsilk"},
    {0x3C14DC, "Crimson"},
    {0x8B0000, "Dark Blue"},
    {0x8B8B00, "Dark Cyan"},
    {0x0B86B8, "Dark Goldenrod"},
    {0xA9A9A9, "Pale Gray"},
    {0x006400, "Dark Green"},
    {0x6BB7BD, "Dark Khaki"},
    {0x8B008B, "Dark Magenta"},
    {0x2F6B55, "Dark Olive Green"},
    {0x008CFF, "Dark Orange"},
    {0xCC3299, "Dark Orchid"},
    {0x00008B, "Dark Red"},
    {0x7A96E9, "Dark Salmon"},
    {0x8FBC8F, "Dark Sea Green"},
    {0x8B3D48, "Dark Slate Blue"},
    {0x4F4F2F, "Dark Slate Gray"},
    {0xD1CE00, "Dark Turquoise"},
    {0xD30094, "Dark Violet"},
    {0x9314FF, "Deep Pink"},
    {0xFFBF00, "Deep Sky Blue"},
    {0x696969, "Dim Gray"},
    {0xFF901E, "Dodger Blue"},
    {0x2222B2, "Firebrick"},
    {0xF0FAFF, "Floral White"},
    {0x228B22, "Forest Green"},
    {0xDCDCDC, "Gainsboro"},
    {0xFFF8F8, "Ghost White"},
    {0x00D7FF, "Gold"},
    {0x20A5DA, "Goldenrod"},
    {0x2FFFAD, "Green Yellow"},
    {0xF0FFF0, "Honeydew"},
    {0xB469FF, "Hot Pink"},
    {0x5C5CCD, "Indian Red"},
    {0x82004B, "Indigo"},
    {0xF0FFFF, "Ivory"},
    {0x8CE6F0, "Khaki"},
    {0xFAE6E6, "Lavender"},
    {0xF5F0FF, "Lavender Blush"},
    {0x00FC7C, "Lawn Green"},
    {0xCDFAFF, "Lemon Chiffon"},
    {0xE6D8AD, "Light Blue"},
    {0x8080F0, "Light Coral"},
    {0xFFFFE0, "Light Cyan"},
    {0xD2FAFA, "Light Goldenrod Yellow"},
    {0xD3D3D3, "Light Gray"},
    {0x90EE90, "Light Green"},
    {0xC1B6FF, "Light Pink"},
    {0x7AA0FF, "Light Salmon"},
    {0xAAB220, "Light Sea Green"},
    {0xFACE87, "Light Sky Blue"},
    {0x998877, "Light Slate Gray"},
    {0xDEC4B0, "Light Steel Blue"},
    {0xE0FFFF, "Light Yellow"},
    {0x32CD32, "Lime Green"},
    {0xE6F0FA, "Linen"},
    {0xAACD66, "Medium Aquamarine"},
    {0xCD0000, "Medium Blue"},
    {0xD355BA, "Medium Orchid"},
    {0xDB7093, "Medium Purple"},
    {0x71B33C, "Medium Sea Green"},
    {0xEE687B, "Medium Slate Blue"},
    {0x9AFA00, "Medium Spring Green"},
    {0xCCD148, "Medium Turquoise"},
    {0x8515C7, "Medium Violet Red"},
    {0x701919, "Midnight Blue"},
    {0xFAFFF5, "Mint Cream"},
    {0xE1E4FF, "Misty Rose"},
    {0xB5E4FF, "Moccasin"},
    {0xADDEFF, "Navajo White"},
    {0xE6F5FD, "Old Lace"},
    {0x238E6B, "Olivedrab"},
    {0x00A5FF, "Orange"},
    {0x0045FF, "Orange Red"},
    {0xD670DA, "Orchid"},
    {0xAAE8EE, "Pale Goldenrod"},
    {0x98FB98, "Pale Green"},
    {0xEEEEAF, "Pale Turquoise"},
    {0x9370DB, "Pale Violet Red"},
    {0xD5EFFF, "Papaya Whip"},
    {0xB9DAFF, "Peach Puff"},
    {0x3F85CD, "Peru"},
    {0xCBC0FF, "Pink"},
    {0xDDA0DD, "Plum"},
    {0xE6E0B0, "Powder Blue"},
    {0x8F8FBC, "Rosy Brown"},
    {0xE16941, "Royal Blue"},
    {0x13458B, "Saddle Brown"},
    {0x7280FA, "Salmon"},
    {0x60A4F4, "Sandy Brown"},
    {0x578B2E, "Sea Green"},
    {0xEEF5FF, "Sea Shell"},
    {0x2D52A0, "Sienna"},
    {0xCD5A6A, "Slate Blue"},
    {0x908070, "Slate Gray"},
    {0xFAFAFF, "Snow"},
    {0x7FFF00, "Spring Green"},
    {0xB48246, "Steel Blue"},
    {0x8CB4D2, "Tan"},
    {0xD8BFD8, "Thistle"},
    {0x4763FF, "Tomato"},
    {0xD0E040, "Turquoise"},
    {0xEE82EE, "Violet"},
    {0xB3DEF5, "Wheat"},
    {0xF5F5F5, "Whitesmoke"},
    {0x32CD9A, "Yellow Green"},
    {0xFFFF00, "Aqua"},
    {0x000000, "Black"},
    {0xFF0000, "Blue"},
    {0x606060, "Dark Gray"},
    {0xFF00FF, "Fuschia"},
    {0x808080, "Gray"},
    {0x008000, "Green"},
    {0x00FF00, "Lime"},
    {0x000080, "Maroon"},
    {0x800000, "Navy"},
    {0x008080, "Olive"},
    {0x800080, "Purple"},
    {0x0000FF, "Red"},
    {0x808000, "Teal"},
    {0xFFFFFF, "White"},
    {0x00FFFF, "Yellow"},
}};

// Straight-line distance in drawing units.
double RealPointDistance(const TNXWRealPoint &A, const TNXWRealPoint &B)
{
    const double dx = A.X - B.X;
    const double dy = A.Y - B.Y;
    return std::sqrt(dx * dx + dy * dy);
}

double PointDistance(const QPoint &A, const QPoint &B)
{
    // Converting to double before subtracting keeps the difference of two extreme int coordinates
    // from overflowing.
    const double dx = static_cast<double>(A.x()) - B.x();
    const double dy = static_cast<double>(A.y()) - B.y();
    return std::sqrt(dx * dx + dy * dy);
}

int UnitsIndexToCode(int Index)
{
    // Any index other than 1 or 2, negative ones included, gives architectural.
    switch (Index) {
    case 1:
        return kUnitsEngineering;
    case 2:
        return kUnitsMetric;
    default:
        return kUnitsArchitectural;
    }
}

int UnitsCodeToIndex(int Code)
{
    // For indexes 0 to 2 this inverts UnitsIndexToCode. An invalid code maps to 0, that is
    // architectural.
    switch (Code) {
    case kUnitsMetric:
        return 2;
    case kUnitsEngineering:
        return 1;
    default:
        return 0;
    }
}

TColor StyleFormColor(int Style)
{
    // The cast keeps only the low 8 bits, so 281 is read as 25, fsOffice2019Gray.
    return static_cast<quint8>(Style) == fsOffice2019Gray ? 0xD4D4D4 : 0xE4E3E2;
}

TColor StyleBaseColor(int Style)
{
    // Values are TColor with red in the low byte, for example 0xE3B28D for fsOffice2003Blue.
    // Styles with the same look share a value: white 0xFFFFFF for the 2013, 2016 and 2019 white
    // styles.
    switch (static_cast<quint8>(Style)) {
    case fsOffice2003Blue:
        return 0xE3B28D;
    case fsOffice2003Olive:
        return 0x447A63;
    case fsOffice2003Silver:
        return 0x927476;
    case fsOffice2003Classic:
        return 0xC9D1D5;
    case fsOffice2007Obsidian:
        return 0x6E6E6D;
    case fsWindowsXP:
        return 0xB9D8DC;
    case fsWhidbey:
        return 0x828F92;
    case fsOffice2007Silver:
        return 0xE7DCD5;
    case fsWindowsVista:
        return 0xFDF8F1;
    case fsWindows7:
        return 0xFCEBDC;
    case fsTerminal:
        // A negative system colour is returned unresolved, so the caller must translate it before
        // using it as an RGB value.
        return clBtnFace;
    case fsOffice2010Blue:
        return 0xF0DAC7;
    case fsOffice2010Silver:
        return 0xEDE5E0;
    case fsOffice2010Black:
        return 0x919191;
    case fsWindows8:
        return 0xF7F6F5;
    case fsOffice2013White:
        return 0xFFFFFF;
    case fsOffice2013LightGray:
        return 0xF6F6F6;
    case fsOffice2013Gray:
        return 0xE5E5E5;
    case fsOffice2016White:
        return 0xFFFFFF;
    case fsOffice2016Gray:
        return 0xE5E5E5;
    case fsOffice2016Black:
        return 0x000000;
    case fsOffice2019White:
        return 0xFFFFFF;
    case fsOffice2019Gray:
        return 0xE5E5E5;
    case fsOffice2019Black:
        return 0x000000;
    default: // fsOffice2007Luna, fsCustom, fsWindows10 and values outside the enumeration
        return 0xFDEADA;
    }
}
