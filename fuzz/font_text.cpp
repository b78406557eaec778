// Font texts of comments and settings, as users may have edited them in workbook cells.
#include "core/text_fields.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QFont font;
    TFontExtras extras;
    StringToFont(font, text, &extras);
    if (extras.Charset < 0 || extras.Charset > 255 || extras.Pitch < 0 || extras.Pitch > 2)
        __builtin_trap();
    if (font.pointSize() < 1 || font.pointSize() > 1000)
        __builtin_trap();
    // What was read is written and read again to the same font, unless the name itself holds a comma.
    const QString written = FontToString(font, extras);
    if (!font.family().contains(QLatin1Char(','))) {
        QFont again;
        TFontExtras againExtras;
        StringToFont(again, written, &againExtras);
        if (FontToString(again, againExtras) != written)
            __builtin_trap();
    }
    return 0;
}
