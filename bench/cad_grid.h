#pragma once
// Where the CAD benchmarks keep their drawing of a million entities (about 150 MB): bench_cad writes it once into
// the temporary folder, per user, and the other CAD benchmarks read it from there. Not in the build folder, which
// it would bloat and which backups and caches copy.
#include <QDir>
#include <QString>

#include <unistd.h>

namespace tvxlbench {

inline QString CadGridFolder()
{
    return QDir::tempPath() + QStringLiteral("/tvxl-cad-bench-") + QString::number(getuid());
}

inline QString CadGridPath()
{
    return CadGridFolder() + QStringLiteral("/plan_grid.dxf");
}

} // namespace tvxlbench
