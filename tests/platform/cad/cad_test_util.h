#pragma once
// Helpers of the CAD layer's tests: ezdxf run as a separate program to write DXF files, a temporary folder per
// test, and a count of entity kinds.

#include "platform/cad/drawing.h"

#include <QString>
#include <QTemporaryDir>

#include <map>

namespace cadtest {

// Runs `script` with Debian's Python (ezdxf is a Debian package of it) in `folder`; empty on success, else the
// reason (naming the package when ezdxf is missing).
QString RunEzdxf(const QString &folder, const QString &script);

// Kinds of the entities of a layout (inserts not expanded).
std::map<cad::TEntityKind, int> KindCounts(const cad::TCADDrawing &d, int layout);

QString WriteFile(const QString &folder, const QString &name, const QByteArray &bytes);

} // namespace cadtest
