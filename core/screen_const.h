#pragma once
// The viewer and file kinds of a drawing; their ordinals are stored in drawing descriptors and passed to the host.

#include <QtGlobal>

// The viewer of a drawing. A stored ordinal outside the list is kept as read (the open refuses it by name).
enum TNXWViewerType : int {
    tv_Default,
    tv_Raster,
    tv_Acrobat,
    tv_CAD,
    tv_Unknown,
    tv_Vector,
    tv_RFU,
    tv_RasterPDF,
    tv_RasterPDF_L,
};

// The kind of a drawing file, chosen from its extension.
enum TqzFileType : quint8 {
    qzft_Unknown,
    qzft_LEAD, // raster
    qzft_CAD,
    qzft_PDF,
    qzft_CAD2, // DWF
};

// The engine of the open-drawing dialog that holds a drawing.
enum TNXWOpenType { fo_None, fo_LEAD, fo_Acrobat, fo_CAD, fo_Vector };
