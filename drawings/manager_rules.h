#pragma once
// The drawing manager's arithmetic and tables, kept apart from its widgets: the units items of its radio groups,
// the page it opens on, its stored window rectangle at another screen resolution, the scale and factor texts of a
// drawing, the turn that brings a viewer to a drawing's rotation, the zoom limit of a page, and the toolbar caption
// colours of each style.

#include "platform/uipack/tms_style.h"
#include "platform/vcl/window_placement.h"

#include <QString>

#include <optional>

// The units radio groups list English Architectural, English Engineering, Metric; the codes are 1, 3, 2. Items
// outside the groups read as the first, codes other than 2 and 3 as item 0.
int ManagerUnitsCodeOfItem(int Item);
int ManagerUnitsItemOfCode(int Code);

// The page index (0 Project, 1 Drawings) the manager opens on: "Default Tab" 1 and 2 choose it, anything else
// follows the page the control form asked for (Drawings only for VisibleTab 1).
int ManagerStartPage(int DefaultTab, int VisibleTab);

// The window rectangle saved at StoredDpi, for a screen of ScreenDpi: every edge scaled from the stored rectangle,
// so the window keeps its place and its size in inches. A resolution of 0 or less leaves the rectangle as it is.
TRectLTRB ManagerPlacementForDpi(const TRectLTRB &Stored, int StoredDpi, int ScreenDpi);

// What the Drawings page shows of a drawing's scale.
struct TManagerScaleText
{
    QString Scale;  // "Scale: ..."
    QString Factor; // "Factor: ..."
};
// IsCAD: a CAD or DWF drawing, whose factors are kept as 1200 x feet per drawing unit (metric: divided by the
// double just below 3936.9996). A dual-scaled drawing shows both scales only when it has a Y scale text.
TManagerScaleText ManagerScaleText(const QString &Scale, const QString &ScaleY, double Factor, double FactorY,
                                   bool IsCAD, int Units, bool DualScale);

// The turn (hundredths of a degree, 0..36000) that brings a viewer at ViewerRotation to DrawingRotation.
int ManagerRotationDifference(int DrawingRotation, int ViewerRotation);

// The highest zoom (percent) of a page of Width x Height pixels: no side beyond 262144 screen pixels. A page with
// no pixels gets none.
double ManagerMaxZoom(int Width, int Height);

// The description as the manager keeps it: no commas.
QString ManagerStripCommas(const QString &Text);

// The settings key under which an action's shortcut is kept: its caption as it stands ("&&" included).
QString ManagerShortcutKey(const QString &Caption);

// The toolbar caption colours of a style (Windows colour values; -1 none). Styles without an entry keep the
// styler's colours.
struct TManagerCaptionColors
{
    int CaptionBorder;
    int CaptionBorderHot;
    int Caption;
    int CaptionHot; // also the hot "to" colour
    int CaptionTo;
    int Text;
    int TextHot;
};
std::optional<TManagerCaptionColors> ManagerCaptionColors(TTMSStyle Style);
// The page and File button captions: mixed case for the three Office 2010 styles, upper case for the others.
bool ManagerMixedCaseCaptions(TTMSStyle Style);
