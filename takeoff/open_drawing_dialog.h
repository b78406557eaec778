#pragma once
// What the takeoff window asks of the shared open-drawing dialog, the loader of every drawing. The dialog itself
// lives with the drawings (it shows folders, previews and the small drawing dialogs); the window only holds it
// through this interface, handed over by the owner of both, and never frees it.

#include "core/screen_const.h"

#include <QString>
#include <QStringList>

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
    // Another page was put into LeadImage behind the dialog's back (restored from the drawing cache): nothing read
    // into it before counts as loaded any more.
    virtual void ForgetImageContents() = 0;

    // --- options -------------------------------------------------------------------------------------------------
    virtual bool AcrobatEnabled() const = 0;
    virtual bool EnableAcrobat() const = 0;
    virtual void SetEnableAcrobat(bool Value) = 0;
    virtual void SetTheme(int Theme) = 0;

    // --- the chooser: set before showing it, read after a modal result of 1 -------------------------------------
    virtual QString Caption() const = 0;
    virtual void SetCaption(const QString &Value) = 0;
    virtual void SetHelpFile(const QString &Value) = 0;
    virtual void SetSingleFileMode(bool Value) = 0;
    virtual void SetInitialPath(const QString &Value) = 0;
    virtual void SetPreviewEnabled(bool Value) = 0;
    virtual QString CustomButtonPath() const = 0;
    virtual void SetCustomButtonPath(const QString &Value) = 0;
    virtual bool EnableVector() const = 0;
    virtual void SetEnableVector(bool Value) = 0;
    // Shows the chooser modally: 1 a drawing was accepted, 2 cancelled.
    virtual int ShowModal() = 0;
    virtual QString FileName() const = 0;
    virtual int Page() const = 0;
    virtual int PageCount() const = 0;
    // The chooser was closed with its Files or its Pages button.
    virtual bool LoadAllFiles() const = 0;
    virtual bool LoadAllPages() const = 0;

    // --- what the loader holds, one engine at a time ---------------------------------------------------------------
    virtual TNXWOpenType LastOpen() const = 0;
    virtual void SetLastOpen(TNXWOpenType Value) = 0;
    // Stores the page for the engine of LastOpen; -1 makes the next request of that engine load again.
    virtual void SetLoadedPage(int Value) = 0;
    // An empty name forgets the engine's file.
    virtual QString LoadedFileLEAD() const = 0;
    virtual void SetLoadedFileLEAD(const QString &Value) = 0;
    virtual int LoadedPageLEAD() const = 0;
    virtual QString LoadedFilePDF() const = 0;
    virtual void SetLoadedFilePDF(const QString &Value) = 0;
    virtual QString LoadedFileVector() const = 0;
    virtual void SetLoadedFileVector(const QString &Value) = 0;
    virtual bool UsePDFEngine() const = 0;
    virtual void SetUsePDFEngine(bool Value) = 0;
    virtual bool DoNotParse() const = 0;
    virtual void SetDoNotParse(bool Value) = 0;
    // The horizontal resolution of the image's raster.
    virtual int DPI() const = 0;
    // The CAD layout a drawing opens on.
    virtual int DefaultLayout() const = 0;
    // The CAD graphic's reference folders, one per entry; empty without a graphic.
    virtual QStringList XRefSearchPath() const = 0;
    // The folders the next CAD read searches for references, one per line.
    virtual void SetXRefSearchPath(const QString &Value) = 0;
};
