// Opening and drawing documents that arrive from outside: the page-part copies with layer states, tiles and
// frames of every shape must refuse or draw, never crash or run away.
#include "platform/pdf/pdf_renderer.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // Small bitmaps keep each run quick; the tiles still split every page.
    PdfPageRenderer::SetMaxPixels(200 * 200);
    PdfPageRenderer::SetTilePixels(65536);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PdfPageRenderer r;
    if (!r.Load(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size))))
        return 0;
    const int pages = std::min(r.PageCount(), 2);
    for (int page = 1; page <= pages; ++page) {
        const QSizeF pts = r.PageSize(page);
        const double longer = std::max({pts.width(), pts.height(), 1.0});
        const double dpi = 72.0 * 150.0 / longer;
        const QSize frame(std::max(1, int(std::ceil(pts.width() * dpi / 72))),
                          std::max(1, int(std::ceil(pts.height() * dpi / 72))));
        r.Render(page, dpi, frame);
        r.Render(page, dpi, frame, QRect(frame.width() / 3, frame.height() / 4, 40, 30));
        for (int object = 1; object <= 8; ++object)
            r.SetLayerVisible(object, 0, object % 2 == 0);
        r.Render(page, dpi, frame);
        r.ResetLayers();
    }
    return 0;
}
