#include "control/takeoff_cursors.h"

#include "control/control_resources.h"
#include "platform/vcl/screen.h"

#include <QPixmap>

TTakeoffCursorSet TakeoffCursorSet(int PixelsPerInch, bool Blue)
{
    TTakeoffCursorSet set;
    set.ColorSuffix = Blue ? QStringLiteral("_B") : QString();
    const double scale = PixelsPerInch / 96.0;
    if (scale > 1.75) {
        set.SizeSuffix = QStringLiteral("_64");
        set.HotSpot = 31;
    } else if (scale > 1.25) {
        set.SizeSuffix = QStringLiteral("_48");
        set.HotSpot = 23;
    }
    return set;
}

QString TakeoffCursorMaskName(int Index, const TTakeoffCursorSet &Set)
{
    return TakeoffCursorBaseNames().value(Index) + QStringLiteral("_MASK") + Set.SizeSuffix;
}

QString TakeoffCursorColorName(int Index, const TTakeoffCursorSet &Set)
{
    return TakeoffCursorBaseNames().value(Index) + QStringLiteral("_XOR") + Set.SizeSuffix + Set.ColorSuffix;
}

void BuildTakeoffCursors(bool Blue)
{
    const TTakeoffCursorSet set = TakeoffCursorSet(Screen().PixelsPerInch, Blue);
    for (int i = 0; i < TakeoffCursorCount; ++i) {
        const QImage mask = ControlBitmapResource(TakeoffCursorMaskName(i, set));
        QImage colour = ControlBitmapResource(TakeoffCursorColorName(i, set)).convertToFormat(QImage::Format_ARGB32);
        // The mask decides which pixels of the colour bitmap show; the rest lets the drawing through.
        for (int y = 0; y < colour.height(); ++y)
            for (int x = 0; x < colour.width(); ++x)
                if (mask.pixelIndex(x, y) == 0)
                    colour.setPixel(x, y, qRgba(0, 0, 0, 0));
        RegisterCursor(FirstTakeoffCursor + i, QCursor(QPixmap::fromImage(colour), set.HotSpot, set.HotSpot));
    }
}

void DestroyTakeoffCursors()
{
    // An empty cursor in the place of each frees its image; the number shows the arrow again, as an unknown one does.
    for (int i = 0; i < TakeoffCursorCount; ++i)
        RegisterCursor(FirstTakeoffCursor + i, QCursor());
}
