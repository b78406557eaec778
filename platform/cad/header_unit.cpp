// The unit a drawing file states, read from its header alone: a drawing entered into a project is asked for its
// scale before anything shows it, and reading the whole drawing for one header value would keep the user waiting.
#include "platform/cad/dxf_stream.h"
#include "platform/cad/load.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>

namespace cad {

bool FileUnitOfHeader(const char *data, size_t size, TFileUnit &out)
{
    out = {};
    const TFileKind kind = SniffKind(QByteArray::fromRawData(data, qsizetype(std::min<size_t>(size, 4096))));
    if (kind != TFileKind::DxfText && kind != TFileKind::DxfBinary)
        return false;
    try {
        TDxfStream stream(data, size);
        TGroup g;
        bool sectionStarts = false, inHeader = false, units = false;
        while (stream.Next(g)) {
            if (g.Code == 0) {
                // The header is the first section when there is one; its end, or another section, ends the search.
                if (inHeader || !g.Is("SECTION"))
                    return false;
                sectionStarts = true;
                continue;
            }
            if (sectionStarts) {
                sectionStarts = false;
                if (g.Code != 2 || !g.Is("HEADER"))
                    return false;
                inHeader = true;
                continue;
            }
            if (!inHeader)
                continue;
            if (g.Code == 9)
                units = g.Is("$INSUNITS");
            else if (units && g.Code == 70) {
                TCADDrawing d;
                d.Format = QStringLiteral("DXF");
                d.Units = g.I();
                return FileUnit(d, out);
            }
        }
    } catch (const ECADLoadError &) {
        // A header that cannot be read states no unit; opening the drawing tells what is wrong with it.
    }
    return false;
}

bool FileUnitOfFile(const QString &path, TFileUnit &out)
{
    out = {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return false;
    // Mapped, so that only the pages of the header are read, however large the drawing.
    uchar *map = file.map(0, file.size());
    if (!map)
        return false;
    const auto unmap = qScopeGuard([&] { file.unmap(map); });
    return FileUnitOfHeader(reinterpret_cast<const char *>(map), size_t(file.size()), out);
}

} // namespace cad
