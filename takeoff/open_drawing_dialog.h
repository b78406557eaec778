#pragma once
// What the takeoff window asks of the shared open-drawing dialog, the loader of every drawing. The dialog itself
// lives with the drawings (it shows folders, previews and the small drawing dialogs); the window only holds it
// through this interface, handed over by the owner of both, and never frees it.

#include "core/screen_const.h"

#include <QString>

class TGraphic;
class TNXWVectorImage;

class IOpenDrawingDialog
{
public:
    virtual ~IOpenDrawingDialog() = default;

    // --- loaders: each compares the file and page with what it holds and reads only what it lacks ----------------
    virtual bool LoadLead(const QString &FileName, int Page) = 0;
    virtual bool LoadPDF(const QString &FileName, int Page) = 0;
    // 1 vector page, 0 fell back to the raster engine, -1 failure.
    virtual int LoadVector(const QString &FileName, int Page, int DPI, bool FromMainForm) = 0;
    virtual bool LoadCAD(const QString &FileName, int Page, bool Reload) = 0;
    // The page image raster and PDF pages are loaded into; the window's raster viewer shows it.
    virtual TNXWVectorImage *LeadImage() const = 0;
    virtual TGraphic *CADGraphic() const = 0;
    // Another engine's buffers are released before a file of this kind is loaded.
    virtual void ReleaseBuffers(TqzFileType FileType) = 0;
    // The last load found the page already held (false) or read it (true).
    virtual bool Reloaded() const = 0;
    virtual QString LoadedDrawing() const = 0;
    virtual int LoadedPage() const = 0;
    virtual bool MultiplePage() const = 0;

    // --- raster copies -------------------------------------------------------------------------------------------
    // Reduces the loaded raster by Multiplier (-1: automatically) and answers the factor used.
    virtual void ResizeTIF(double &Multiplier, bool ShowBusy) = 0;
    virtual double AcrobatMultiplier() const = 0;
    virtual void SetAcrobatMultiplier(double Value) = 0;
    // The loaded raster is now page Page of FileName: the loaded raster file, its page, LastOpen fo_LEAD.
    virtual void SetLoadedRaster(const QString &FileName, int Page) = 0;
    // The drawing now lives as page Page of the raster file FileName.
    virtual void ConvertToRaster(const QString &FileName, int Page) = 0;

    // --- options -------------------------------------------------------------------------------------------------
    virtual bool AcrobatEnabled() const = 0;
    virtual bool EnableAcrobat() const = 0;
    virtual void SetEnableAcrobat(bool Value) = 0;
    virtual void SetTheme(int Theme) = 0;
};
