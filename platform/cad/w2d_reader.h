#pragma once
// W2D streams: the 2-D graphics of a DWF sheet (inside a DWF 6 package, or a whole older single-stream file).
// Opcodes come as readable ASCII ("L 0,0 100,100", "(Layer 2 Walls)") or binary (one byte and packed operands,
// or "{" size opcode data "}"); binary points are relative to the previous point. A stream is read into one block
// in its own logical coordinates; where those land on paper is known only afterwards (a package's descriptor, the
// stream's own plot information, or the extents), so MapW2dBlock places them once the reader has decided.

#include "platform/cad/drawing.h"
#include "platform/cad/load.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace cad {

struct TW2dResult
{
    QString Version;              // "06.00", "00.55" ... from the stream header
    bool Ended = false;           // "(EndOfDWF)" was met
    bool Stopped = false;         // data the reader could not make sense of ended the stream early
    bool HasExtents = false;
    TFRect Extents;               // of the points read, logical coordinates
    // The stream's own plot information: paper in inches and logical to paper inches.
    bool PaperKnown = false;
    double PaperWidth = 0, PaperHeight = 0;
    bool TransformKnown = false;
    TMatrix LogicalToInches;
    // Entities made, from FirstEntity of the block on, and their line weights in logical units.
    uint32_t FirstEntity = 0;
    std::vector<std::pair<uint32_t, double>> Weights;
};

// Reads one W2D stream (with or without its "(W2D V..)"/"(DWF V..)" header) into block `block` of the drawing: placed
// by `placement` (logical to layout units, as MapW2dBlock would) when it is known beforehand, else in logical
// coordinates for MapW2dBlock. Layers are shared by name across the streams of one drawing. Bad data ends the stream
// where it goes wrong; what was read before stays. Raises ECADLoadError only for the entity limit and cancelling.
TW2dResult ReadW2d(const QByteArray &stream, TCADDrawing &d, int block, const TLoadOptions &options,
                   const TMatrix *placement = nullptr);

// Moves what ReadW2d made by `logicalToLayout` (uniform scale and rotation; lengths, text heights and line weights
// follow its scale). Layout units are 1/100 inch of paper, so weights are converted from there to 1/100 mm.
void MapW2dBlock(TCADDrawing &d, int block, const TW2dResult &r, const TMatrix &logicalToLayout);

} // namespace cad
