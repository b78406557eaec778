#pragma once
// The workbook's cell texts as the control form reads them, without the engine: cutting the stored takeoff out of
// a cell text, recognising whether a cell text is one of ours, and the summary texts the workbook writes into the
// cells beside a takeoff. The form applies what these answer to its current cell and the engine.

#include "core/screen_const.h"
#include "core/vocabulary.h"

#include <QChar>
#include <QString>

class TNXWCustomCellInfo;

// The stored takeoff begins this many characters behind the start of the marker line (the marker and CR LF).
constexpr int DrawingDataSkip = 18;

// The text behind the marker, without its blank lines, each line ended by CR LF; empty without the marker.
QString ExtractDrawingData(const QString &T);

// What a cell text is to the control.
struct TCellTextKind
{
    // The text belongs to the control: the form may hand it to the engine and summarise it.
    bool Recognised = false;
    // No marker: the text describes no takeoff yet, the summary is that of a new cell.
    bool NewCell = false;
    // For a recognised stored takeoff: its cell line (the second line without its level "2,").
    QString CellLine;
};

// The first lines behind the marker decide: a stored takeoff of ours ("OS"), of the other product ("XL", never
// ours), or of an older source whose cell line is ours when it has more than 24 commas behind its "=". Only the
// first two lines that are not blank are read, so a text of any length is recognised in the time of its start.
TCellTextKind RecogniseCellText(const QString &T);

// Kind texts of the cell summary: "Count", "Cont. Ln.", "Sec. Ln.", "Area", else "None".
QString CellTypeText(TTabletAction Action);

// What a CAD factor is shown divided by: 1200 (feet per drawing unit), 3936.9995999999996 for metric units; 1 for a
// cell without a drawing and for drawings that are not CAD or DWF files.
double FactorDivisor(int DrawingIndex, TqzFileType DrawingKind, int Units);

// A factor as the summaries show it: rounded to 10 significant digits, then written with 4 decimals and Decimal as
// the separator, no grouping ("1234567.1230"). Values of more than 10 integer digits are written in exponent form.
QString FactorText(double Value, QChar Decimal);

// The summary of one cell record, for the cells beside a takeoff.
struct TCellSummary
{
    QString CellScale;
    QString FactorString;
};

// Scale text and factor text of C, each with "-" and the vertical one when C is dual-scaled. DrawingKind is the
// file kind of the drawing whose divisor applies.
TCellSummary SummariseCell(const TNXWCustomCellInfo &C, TqzFileType DrawingKind, QChar Decimal);
