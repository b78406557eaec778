#pragma once
// DWF drawings: DWF 6 packages ("(DWF V06.00)" then a ZIP holding manifest.xml, each sheet's descriptor and its W2D
// stream) and older single-stream files ("(DWF V00.xx)" ... "(EndOfDWF)"). A DWF drawing has an empty layout "Model"
// at index 0 and sheet k, in the package's page order, as layout k; one drawing unit is 1/100 inch of paper.

#include "platform/cad/drawing.h"
#include "platform/cad/load.h"

#include <QByteArray>

#include <cstdint>

namespace cad {

// Limits against decompression bombs: each entry, all entries read, and how much an entry may grow when inflated.
struct TDwfLimits
{
    uint64_t MaxEntryBytes = uint64_t(1) << 30;
    uint64_t MaxTotalBytes = uint64_t(4) << 30;
    uint64_t MaxRatio = 1000;           // checked for entries over 1 MB
    int MaxXmlDepth = 64;
};

void ReadDwf(const QByteArray &bytes, TCADDrawing &d, const TLoadOptions &options);
void ReadDwf(const QByteArray &bytes, TCADDrawing &d, const TLoadOptions &options, const TDwfLimits &limits);

} // namespace cad
