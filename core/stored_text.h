#pragma once
// The stored takeoff text as the workbook keeps it: the header line "//Drawing Data//", CR LF, then the body that the
// draw list writes (compressDrawing) and reads (Load, Append). The control adds and removes the header, refuses a
// text longer than a worksheet cell holds, and drops blank lines that a user's edit left in the cell.

#include "platform/common/exception.h"

#include <QString>
#include <QStringList>

// A stored takeoff text longer than a worksheet cell can hold.
TVXL_DECLARE_EXCEPTION(eDwgTooLargeException);

// Characters a stored takeoff text may have, header included.
constexpr int MaxDrawingDataLength = 32760;

QString DrawingDataHeader();

// Header, CR LF and the body; raises eDwgTooLargeException when the whole is longer than MaxDrawingDataLength.
QString MakeDrawingData(const QString &Body);

// The body of a stored text: what follows the header and its line break (empty without the header), without the
// lines that are blank after trimming, each remaining line followed by CR LF.
QString DrawingDataBody(const QString &Text);

// Lines of a body: breaks at CR LF, CR or LF; a break at the very end adds no empty line.
QStringList SplitBodyLines(const QString &Body);
