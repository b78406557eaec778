// The imaging layer's loader on every format it reads: file information, the page, the reduction to 8 bits and a
// zoomed-out paint of it. Formats without a signature are reached through the name, which the input's length picks.

#include "platform/imaging/imaging.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QPainter>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const names[] = {"page.tif", "page.tga", "page.xwd", "page.pct", "page.cal", "page.png"};
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString name = QString::fromLatin1(names[size % std::size(names)]);
    // PostScript and EPS are drawn by Ghostscript in a process of its own, which would spend seconds on each input
    // and fuzz that program rather than ours.
    if ((size >= 2 && std::memcmp(data, "%!", 2) == 0) || (size >= 4 && std::memcmp(data, "\xc5\xd0\xd3\xc6", 4) == 0))
        return 0;

    imaging::FileInfo info;
    if (imaging::ReadFileInfo(bytes, name, info) == imaging::code::Success &&
        static_cast<qint64>(info.Width) * info.Height > 4'000'000)
        return 0; // large pages are the loader's limits' business, not worth the fuzzer's time

    imaging::Bitmap bitmap;
    if (imaging::LoadBitmap(bytes, name, 0, 1 + static_cast<int>(size % 2), bitmap, info) != imaging::code::Success)
        return 0;
    imaging::ChangeViewPerspective(bitmap, imaging::TopLeft);
    if (imaging::IsGreyScale(bitmap))
        imaging::GreyScale(bitmap, 8);
    else
        imaging::ColourRes(bitmap, 8);
    QImage screen(64, 48, QImage::Format_RGB32);
    QPainter painter(&screen);
    imaging::PageRenderer renderer;
    renderer.Paint(painter, bitmap.Image(), QRectF(0, 0, bitmap.Width(), bitmap.Height()), QRectF(0, 0, 64, 48),
                   screen.rect());
    return 0;
}
