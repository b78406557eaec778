#pragma once
// The takeoff window shown on one page image with the viewer's drawing area at a given size (1920 x 1080 unless
// told), as the takeoff benchmarks set it up: the raster/PDF viewer shows the image, scroll bars off, the whole page
// in view.

#include "takeoff/os_takeoff_multi.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

#include <QCoreApplication>
#include <QSize>

namespace tvxlbench {

inline constexpr QSize kTakeoffViewSize(1920, 1080);

// A new window (the caller owns it) showing the image; type is the viewer type of the drawing shown.
inline TfrmAdvOSTakeoffMulti *ShowTakeoffWindow(TNXWVectorImage &Image, TNXWViewerType Type,
                                                QSize ViewSize = kTakeoffViewSize)
{
    auto *window = new TfrmAdvOSTakeoffMulti;
    TNXWAdvVectorViewer *v = window->LEADViewer;
    v->SetLEADImage(&Image);
    v->SetDrawingLoaded(true);
    v->SetViewerType(Type);
    v->SetViewScrollBars(false);
    window->resize(ViewSize + QSize(40, 300));
    window->show();
    QCoreApplication::processEvents();
    // The drawing area at the size asked for, whatever the bars around it take.
    window->resize(window->size() + ViewSize - v->PaintBox()->size());
    QCoreApplication::processEvents();
    v->RestoreToFullSize();
    return window;
}

} // namespace tvxlbench
