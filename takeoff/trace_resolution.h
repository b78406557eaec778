#pragma once
// The three tracing steps a streamed line can take: one point every 0.05, 0.1 or 0.2 inch of drawing. The setup
// dialog's list and the takeoff window's "Trace Resolution" menu show them from this one table.

#include <QString>

constexpr int TraceResolutionCount = 3;
// The setting's value outside 0 to 2 means the middle step.
constexpr int DefaultTraceResolution = 1;

// A stored value as an index of the table: 0 to 2 stay, anything else gives 1.
int TraceResolutionIndex(int Value);
// The step in inches of an index (0.05, 0.1, 0.2; any other value as 1).
double TraceResolutionInches(int Index);
// The caption of an index: the step in inches, an inch mark, " - " and the step in millimetres to one decimal.
QString TraceResolutionCaption(int Index);
