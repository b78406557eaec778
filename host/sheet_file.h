#pragma once
// The workbook's own file: one JSON document that holds what the control hands out and needs back to reopen a
// project. Its rows are the takeoff cells (reference, description, quantity, takeoff kind, scale, factor and the
// stored takeoff text); beside them the project header text, the folder table text and one drawing record text per
// drawing, each exactly as the control gave it.
//
//   { "format": 1,
//     "header": "<DefaultHeader>", "folders": "<PathData>", "drawings": ["<DrawingInfo 0>", ...],
//     "rows": [ { "reference": "C5", "description": "...", "quantity": 405.66, "type": "Area",
//                 "scale": "1/4\"", "factor": "48.0000", "cell": "//Drawing Data//..." }, ... ] }
//
// A row that was never measured has no "quantity" (or null). Reading refuses, with a message and nothing opened, a
// file that is cut short or is not JSON, one written in a later format, one whose texts are longer than a worksheet
// cell holds (32,767 characters), and one whose rows repeat a reference or name none.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct TSheetRow
{
    QString Reference;
    QString Description;
    std::optional<double> Quantity;
    QString Type;
    QString Scale;
    QString Factor;
    QString StoredText; // the cell's text as DrawingData handed it out, marker line included
};

struct TSheetProject
{
    QString Header;         // DefaultHeader
    QString Folders;        // PathData
    QStringList Drawings;   // DrawingInfo of each drawing, in order
    QList<TSheetRow> Rows;
};

// The format this workbook writes; files of a later one are refused.
constexpr int kSheetFormat = 1;
// The most characters one worksheet cell holds.
constexpr int kSheetTextLimit = 32767;

struct TSheetRead
{
    bool Ok = false;
    QString Error; // why nothing was opened
    TSheetProject Project;
};

// Reads a sheet file's bytes; `fileName` is only named in the messages.
TSheetRead ReadSheet(const QByteArray &bytes, const QString &fileName);
// The bytes of a sheet file (indented JSON, UTF-8).
QByteArray WriteSheet(const TSheetProject &project);

// The project data text the control reads back (DefaultData): the header's keys with the folder and drawing counts,
// then the folder table and the first (descriptor) line of every drawing record.
QString ProjectDataText(const TSheetProject &project);

// The scale a stored takeoff text was measured at, from its level-1 line ("1,=1,1/4\",48,4,OS"): the units code
// (1 architectural, 2 metric, 3 engineering), the scale text and the factor; units 0 when the text has no such line.
struct TTakeoffScale
{
    int Units = 0;
    QString Scale;
    double Factor = 0;
};
TTakeoffScale StoredTakeoffScale(const QString &storedText);
inline int TakeoffUnits(const QString &storedText)
{
    return StoredTakeoffScale(storedText).Units;
}
// The unit a quantity is in, by its takeoff kind (the control's CellType text) and units code: "sq ft" and "ft" for
// architectural and engineering scales, "m²" and "m" for metric ones, "count" for a count; empty for a kind
// without one. A row shows it beside its quantity, so that square feet and feet are never read as one.
QString QuantityUnit(const QString &kind, int units);

// A worksheet reference the sheet accepts: one to three letters and a row number, at most 9 characters ("C5").
bool IsSheetReference(const QString &reference);
// The reference of the row after the last one: the next row number in the column of the last reference ("C8" after
// "C7"), "C5" for an empty sheet; empty when that column has no row number left.
QString NextSheetReference(const QList<TSheetRow> &rows);
