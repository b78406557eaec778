#pragma once
// The drag tools a viewer has in drawing mode, shared by the takeoff window and the drawing manager.

#include "viewers/custom_viewer.h"

// The pointer-tool codes of the drawing mode: plain, Shift, Ctrl, Ctrl+Shift (pan with Ctrl, as the middle button).
// A viewer switch and unchecking zoom or pan both set these, so a Ctrl+Shift drag zooms whatever came before.
constexpr TTool kDrawModeTools[4] = {ttNone, ttZoom, ttPan, ttZoom};

inline void SetDrawModeTools(TNXWCustomViewer &Viewer)
{
    Viewer.setAllTools(kDrawModeTools[0], kDrawModeTools[1], kDrawModeTools[2], kDrawModeTools[3]);
}
