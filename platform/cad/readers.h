#pragma once
// The readers behind Load: each fills a fresh drawing from the bytes of one file. They raise ECADLoadError for
// files they cannot read, skip entities they cannot make sense of, and leave references and images to Load.

#include "platform/cad/drawing.h"
#include "platform/cad/load.h"

#include <QByteArray>

namespace cad {

void ReadDxf(const QByteArray &bytes, TCADDrawing &d, const TLoadOptions &options);
void ReadHpgl(const QByteArray &bytes, TCADDrawing &d, const TLoadOptions &options);

// Proxy graphics (the binary record of what a proxy entity looks like) decoded into entities of `target`, on
// `layer` unless the record names another by its index in the layer table. Returns the entities made; bad data
// ends the decoding where it goes wrong.
int DecodeProxyGraphics(const QByteArray &data, TCADDrawing &d, TBlock &target, int32_t layer);

// Throws ECADLoadError("Loading cancelled") when the options' cancel flag is set.
void CheckCancel(const TLoadOptions &options);

// Large arrays reserved for a drawing are first written page by page as they fill; in huge pages that costs a
// fault per 2 MB instead of per 4 kB. Only the touched part is ever backed by memory.
void AdviseHugePages(const void *data, size_t bytes);
// Maps in the pages of bytes about to be read front to back, in one call rather than by a page fault every few pages.
void PrefaultBytes(const void *data, size_t bytes);

// Adds a point, refusing non-finite or absurd coordinates (false: the entity is to be skipped).
bool SanePoint(const TFPoint &p);

// A text's shape as drawing programs allow it: a width factor of 0.01 to 100 (one that is not positive reads as 1)
// and an oblique angle within 85 degrees of upright (radians), slanting no further than makes the glyphs as wide as
// a width factor of 100 would. Beyond them the font engine would be asked for glyphs of absurd size.
void SaneTextShape(double &widthFactor, double &oblique);

} // namespace cad
