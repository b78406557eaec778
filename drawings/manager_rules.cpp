// The drawing manager's arithmetic and tables.

#include "drawings/manager_rules.h"

#include "core/vocabulary.h"
#include "platform/common/numbers.h"

#include <algorithm>
#include <cmath>

namespace {

// 1 / (1200 / 3936.9996) is how the drawing's metric CAD factors were made; the stored double sits one step below
// 3936.9996, and dividing by that exact double is what turns 3936.9996 back into 1.
const double kMetricCADDivisor = std::nextafter(3936.9996, 0.0);
// English CAD factors are divided by 1200 alone: a stored factor of 2400 shows as 2, while a
// metric one goes through the divisor above.
constexpr double kEnglishCADDivisor = 1200;
constexpr double kLongestScreenSide = 262144;

constexpr int clNoneColor = -1;
constexpr int clWhiteColor = 0xFFFFFF;
constexpr int clBlackColor = 0;

QString fixed4(double Value)
{
    return FloatToStrF(Value, 4);
}

} // namespace

int ManagerUnitsCodeOfItem(int Item)
{
    return UnitsIndexToCode(Item);
}

int ManagerUnitsItemOfCode(int Code)
{
    return UnitsCodeToIndex(Code);
}

// DefaultTab 1 opens Project and 2 opens Drawings; with any other value, VisibleTab 1 gives
// Drawings and every other VisibleTab gives Project, so (0, 1) gives 1 and (0, 2) gives 0.
int ManagerStartPage(int DefaultTab, int VisibleTab)
{
    switch (DefaultTab) {
    case 1:
        return 0;
    case 2:
        return 1;
    default:
        return VisibleTab == 1 ? 1 : 0;
    }
}

TRectLTRB ManagerPlacementForDpi(const TRectLTRB &Stored, int StoredDpi, int ScreenDpi)
{
    // Equal resolutions return the rectangle unchanged, so no rounding moves a window saved on the
    // same screen.
    if (StoredDpi <= 0 || ScreenDpi <= 0 || StoredDpi == ScreenDpi)
        return Stored;
    const double r = static_cast<double>(ScreenDpi) / StoredDpi;
    // Each edge is scaled and rounded on its own: a left edge of 100 saved at 96 dpi becomes 150
    // at 144 dpi, the ratio being 1.5.
    return {RoundHalfEven(Stored.left * r), RoundHalfEven(Stored.top * r), RoundHalfEven(Stored.right * r),
            RoundHalfEven(Stored.bottom * r)};
}

TManagerScaleText ManagerScaleText(const QString &Scale, const QString &ScaleY, double Factor, double FactorY,
                                   bool IsCAD, int Units, bool DualScale)
{
    QString scale = Scale, scaleY = ScaleY;
    if (IsCAD) {
        const double divisor = Units == kUnitsMetric ? kMetricCADDivisor : kEnglishCADDivisor;
        Factor /= divisor;
        FactorY /= divisor;
    } else {
        // Only non-CAD drawings have their scale texts passed through ShownScaleName; a CAD
        // drawing shows its scale texts as given, and only its factors change.
        scale = ShownScaleName(Units, Scale, Factor);
        scaleY = ShownScaleName(Units, ScaleY, FactorY);
    }
    // A dual-scaled drawing with an empty Y scale text falls through to the single scale and
    // factor.
    if (DualScale && !scaleY.isEmpty())
        return {QStringLiteral("Scale: ") + scale + QLatin1Char('-') + scaleY,
                QStringLiteral("Factor: ") + fixed4(Factor) + QLatin1Char('-') + fixed4(FactorY)};
    return {QStringLiteral("Scale: ") + scale, QStringLiteral("Factor: ") + fixed4(Factor)};
}

int ManagerRotationDifference(int DrawingRotation, int ViewerRotation)
{
    // A turn from 27000 to 9000 gives -18000, wrapped to 18000; inputs within 0..36000 never reach
    // the second correction.
    int d = DrawingRotation - ViewerRotation;
    if (d < 0)
        d += 36000;
    if (d > 36000)
        d -= 36000;
    return d;
}

double ManagerMaxZoom(int Width, int Height)
{
    const int side = std::max(Width, Height);
    // A page of zero or negative width and height returns 0 before any division.
    if (side <= 0)
        return 0;
    // 262144 / 8192 is 32, so a page 8192 pixels on its longer side may be zoomed to 3200 percent.
    return RoundToDecimals(kLongestScreenSide / side, 2) * 100;
}

QString ManagerStripCommas(const QString &Text)
{
    QString out = Text;
    out.remove(QLatin1Char(','));
    return out;
}

QString ManagerShortcutKey(const QString &Caption)
{
    return Caption + QStringLiteral(" Shortcut");
}

std::optional<TManagerCaptionColors> ManagerCaptionColors(TTMSStyle Style)
{
    // n is clNoneColor; Windows 8 and Windows 10 share one entry, and any style not listed returns
    // no colours.
    const int n = clNoneColor;
    switch (Style) {
    case tsOffice2010Blue:
        return TManagerCaptionColors{16181724, 16117737, 16181724, 16117737, 16181724, 5978398, 5978398};
    case tsOffice2010Silver:
        return TManagerCaptionColors{15921133, 15921133, 15921133, 16250355, 15921133, 6774616, 6774616};
    case tsOffice2010Black:
        return TManagerCaptionColors{10987431, 12040119, 10987431, 12040119, 10987431, 2368548, 2368548};
    case tsWindows8:
    case tsWindows10:
        return TManagerCaptionColors{n, n, 16250613, 16250613, n, clBlackColor, clBlackColor};
    case tsOffice2013White:
        return TManagerCaptionColors{n, n, 15987699, 15987699, n, 4474440, 4474440};
    case tsOffice2013Gray:
        return TManagerCaptionColors{n, n, 16448250, 16448250, n, clBlackColor, clBlackColor};
    case tsOffice2016White:
        return TManagerCaptionColors{n, n, 11711154, 11711154, n, clBlackColor, clBlackColor};
    case tsOffice2016Gray:
        return TManagerCaptionColors{n, n, 3552822, 3552822, n, clWhiteColor, clWhiteColor};
    case tsOffice2016Black:
        return TManagerCaptionColors{n, n, clWhiteColor, clWhiteColor, n, clBlackColor, clBlackColor};
    case tsOffice2019White:
        return TManagerCaptionColors{n, n, clWhiteColor, 15917525, clWhiteColor, 4474440, 4474440};
    case tsOffice2019Gray:
        return TManagerCaptionColors{n, n, 12106686, 9672087, 12106686, 2303013, 1974048};
    case tsOffice2019Black:
        return TManagerCaptionColors{657930, n, 3881787, 4474440, 3881787, clWhiteColor, clWhiteColor};
    default:
        return std::nullopt;
    }
}

bool ManagerMixedCaseCaptions(TTMSStyle Style)
{
    return Style == tsOffice2010Blue || Style == tsOffice2010Silver || Style == tsOffice2010Black;
}
