/*
 * Maps a stored trace resolution value to its step in inches and its caption, all read from one
 * table.
 */
#include "takeoff/trace_resolution.h"

namespace {

const struct {
    double Inches;
    const char *Caption;
} kSteps[TraceResolutionCount] = {
    {0.05, "0.05\" - 1.3mm"},
    {0.1, "0.1\" - 2.5mm"},
    {0.2, "0.2\" - 5.1mm"},
};

} // namespace

int TraceResolutionIndex(int Value)
{
    // Negative values and values of 3 or more give 1, so kSteps is never read out of bounds.
    return Value >= 0 && Value < TraceResolutionCount ? Value : DefaultTraceResolution;
}

double TraceResolutionInches(int Index)
{
    return kSteps[TraceResolutionIndex(Index)].Inches;
}

QString TraceResolutionCaption(int Index)
{
    return QString::fromLatin1(kSteps[TraceResolutionIndex(Index)].Caption);
}
