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

// Blocks L0 .. L`levels`: L0 a diagonal line, each level above inserting the one below ten times at (2k, k); the
// layout inserts the top one. 10^levels lines, all on the line y = x / 2: the copies of every level meet those of
// the others at 9 * levels + 1 places.
QByteArray NestedDiagonalDxf(int levels);

} // namespace cadtest
