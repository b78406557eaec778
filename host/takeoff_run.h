#pragma once
// The run command's takeoff: the sample plan (or a given drawing) opened through the takeoff adapter and the
// control's wiring, on a scratch cell at the plan's scale, 1/4" = 1'-0". The cell is not stored; the window's own
// settings are, in the per-user settings file. The result, the quantity and the cell's stored text are handed back.

#include <QString>

class QWidget;

struct TTakeoffRunResult
{
    int Result = 3;   // 1 closed with OK, 2 cancelled, 3 failed
    double Quantity = 0;
    QString Text;     // what the workbook shows
    QString StoredText; // the cell's stored takeoff text, header included (empty for a scale or without OK)
};

// kind: "area", "count", "length" or "scale". An unknown kind or a drawing that does not load fails with its reason.
TTakeoffRunResult RunTakeoff(const QString &kind, const QString &drawing);
