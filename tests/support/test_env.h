#pragma once
#include <QString>

namespace tvxltest {

// Points XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME, XDG_RUNTIME_DIR, HOME and the machine-wide folder
// (TVXL_MACHINE_DIR) at sub-folders of root, creating them.
void PointFoldersAt(const QString &root);

// The source tree (for tests/fixtures); empty when unknown.
QString SourceDir();

} // namespace tvxltest
