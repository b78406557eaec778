#pragma once
// The takeoff window as the takeoff benchmarks show it: a page in the raster/PDF viewer, the viewer's drawing area
// at the size asked for whatever the bars around it take, the view at full size.

#include "takeoff/os_takeoff_multi.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

#include <QCoreApplication>
#include <QSize>

namespace tvxlbench {

inline void ShowTakeoffWindow(TfrmAdvOSTakeoffMulti &Window, TNXWVectorImage &Image, TNXWViewerType Type,
                              QSize ViewSize)
{
    TNXWAdvVectorViewer *v = Window.LEADViewer;
    v->SetLEADImage(&Image);
    v->SetDrawingLoaded(true);
    v->SetViewerType(Type);
    v->SetViewScrollBars(false);
    Window.resize(ViewSize + QSize(40, 300));
    Window.show();
    QCoreApplication::processEvents();
    Window.resize(Window.size() + ViewSize - v->PaintBox()->size());
    QCoreApplication::processEvents();
    v->RestoreToFullSize();
}

} // namespace tvxlbench
