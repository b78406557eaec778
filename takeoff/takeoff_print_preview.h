#pragma once
// The print preview as the takeoff adapter drives it: the adapter creates one per print through its
// OnCreatePrintPreview event, fills it (settings, axes, scale, the cells to print, titles, the drawing), loads the
// drawing, shows it modally, reads the PDF and legend switches back and frees it. The preview itself lives in the
// printing layer above this one; the control's wiring sets the event.

#include "core/screen_const.h"
#include "core/vocabulary.h"
#include "platform/cad/cad_types.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TNXWAdvStyleSet;
class TNXWCustomViewer;
class TNXWDrawingListOS;
class TNXWLEADViewer;

class ITakeoffPrintPreview
{
public:
    virtual ~ITakeoffPrintPreview() = default;

    // --- set before Initialize ----------------------------------------------------------------------------------
    virtual void SetINIFile(const QString &Value) = 0;
    virtual void SetINISection(const QString &Value) = 0;
    virtual void SetHelpFile(const QString &Value) = 0;
    virtual void SetUseINI(bool Value) = 0;
    virtual void SetPrintMetaFiles(bool Value) = 0;
    virtual bool PrintStyle_2nd() const = 0;
    virtual void SetPrintStyle_2nd(bool Value) = 0;
    virtual bool CompressPDF() const = 0;
    virtual void SetCompressPDF(bool Value) = 0;
    virtual void SetEnableAcrobat(bool Value) = 0;
    virtual void SetShowHint(bool Value) = 0;
    // The takeoff window's "Suppress Print Scale Warning": no warning for too small a raster print scale.
    virtual void SetSuppressPrintScaleWarning(bool Value) = 0;
    // Restores the preview's settings.
    virtual void Initialize() = 0;

    // --- the takeoffs to print ----------------------------------------------------------------------------------
    virtual void PrintClear() = 0;
    virtual void SetXAxis(const TAXIS &Value) = 0;
    virtual void SetYAxis(const TAXIS &Value) = 0;
    virtual void SetPrintUnits(int Value) = 0;
    virtual void SetPrintDualScale(bool Value) = 0;
    virtual void SetPrintScale(const QString &Value) = 0;
    virtual void SetPrintScaleY(const QString &Value) = 0;
    virtual void SetPrintFactor(double Value) = 0;
    virtual void SetPrintFactorY(double Value) = 0;
    virtual void SetUseStyles(bool Value) = 0;
    // The preview's own draw list: the takeoff window's units, and its drawings and folders without their cells.
    virtual void SetDrawListUnits(int Value) = 0;
    virtual void AssignDrawings(const TNXWDrawingListOS &Drawings) = 0;
    virtual TNXWAdvStyleSet *StyleControl() const = 0;
    virtual void SetStyleControl(TNXWAdvStyleSet *Value) = 0;
    // One cell's stored takeoff text; a text the cell cannot take is reported as the draw list reports it.
    virtual void PrintAppend(const QString &Buffer, const QString &AppendCell) = 0;
    // More than one drawing holds cells to print.
    virtual bool MultiDrawingPrint() const = 0;

    // --- titles and the drawing -----------------------------------------------------------------------------------
    virtual void SetLocation(const QString &Value) = 0;
    virtual void SetJob(const QString &Value) = 0;
    virtual void SetMeasurement(const QString &Value) = 0;
    virtual void SetAppProgram(const QString &Value) = 0;
    virtual void SetReportTitle1(const QString &Value) = 0;
    virtual void SetReportTitle2(const QString &Value) = 0;
    virtual void SetReportTitle3(const QString &Value) = 0;
    // The takeoff window's current viewer (not owned).
    virtual void SetSelectedViewer(TNXWCustomViewer *Value) = 0;
    // The draw list's current cell and drawing resolution.
    virtual void SetSRC(const QString &Value) = 0;
    virtual void SetXRes(double Value) = 0;
    virtual void SetYRes(double Value) = 0;
    virtual void SetStyle(int Value) = 0;
    virtual void SetFileType(TqzFileType Value) = 0;
    // Whether the preview shows the drawing as a raster, by the file type and the viewer type of the cell's drawing
    // in its own draw list (a DWF sheet may be either); asked after both are set.
    virtual bool RasterMode() const = 0;
    // The takeoff window's raster viewer, whose page is shown and printed (raster drawings only; not owned).
    virtual void SetLEADViewer(TNXWLEADViewer *Value) = 0;
    // False when the drawing cannot be shown; the adapter then reports it and frees the preview.
    virtual bool LoadDrawingFile(const QString &sFileName, int iPage, int iRotation) = 0;
    virtual void SetDrawingRect(const TFRect &Value) = 0;
    virtual int ShowModal() = 0;
};

// The adapter's factory event: one preview per print, owned by the caller.
using TCreatePrintPreviewEvent = std::function<std::unique_ptr<ITakeoffPrintPreview>(QWidget *Owner)>;
