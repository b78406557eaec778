#pragma once
// The engine behind the open dialog that also loads drawings for the takeoff window, the drawing manager and the
// control: one preview image holds the raster (or the rendered page) of the drawing last loaded, and every load
// first compares the requested file and page with what the image holds, so a drawing is never read twice.
// Rasters and PDF pages (through the PDF document object) live in that image; the CAD engine joins it with the CAD
// viewer.

#include <QByteArray>
#include <QSize>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/screen_const.h"
#include "core/vocabulary.h"

class QWidget;
class TGraphic;
struct TCadPreview;
namespace cad {
struct TLoadOptions;
}
class TNXWPDFLibrary;
class TNXWsgImage;
class TNXWVectorImage;
class TAdvBusyDialog;
struct TPdfPreview;
struct TRasterPreview;
namespace imaging {
struct FileInfo;
}

class TNXWDrawingLoader
{
public:
    // The preview image is created as a hidden child of previewParent.
    explicit TNXWDrawingLoader(QWidget *previewParent);
    virtual ~TNXWDrawingLoader();
    TNXWDrawingLoader(const TNXWDrawingLoader &) = delete;
    TNXWDrawingLoader &operator=(const TNXWDrawingLoader &) = delete;

    TNXWVectorImage *LeadImage() const { return LEADImage1; }
    // The PDF document object shared with the preview image; made when first needed.
    TNXWPDFLibrary *QuickPDF();

    // Takes a raster page read off the GUI thread into the image, leaving image and loader as LoadLead would have;
    // a failure is reported as LoadLead reports it. The page is then reused by the next LoadLead of that file.
    bool InstallLeadPreview(const TRasterPreview &Preview);
    // For a page of the open vector document drawn off the GUI thread: the resolution the image chooses for page
    // APage and the frame in pixels it draws it into. False when the page cannot be selected.
    bool VectorRenderFrame(int APage, int &ADPI, QSize &AFrame);
    // Takes that drawing into the image, leaving image and loader as ShowVectorPage would have; a failure is
    // reported as ShowVectorPage reports it.
    bool InstallVectorPreview(const TPdfPreview &Preview);
    // Loads page NewPage of a raster file, or only shows it when the image already holds it (Reloaded stays False).
    bool LoadLead(const QString &NewFileName, int NewPage);
    // No external PDF viewer can be automated here: nothing is loaded and nothing is said.
    bool LoadPDF(const QString &NewFileName, int NewPage);
    bool LoadLeadPage(const QString &FileName, int Page);
    // 1: the page is loaded as a vector page; 0: the PDF fell back to the raster engine; -1: failure, or NewPage -1
    // (the document is opened only).
    int LoadVector(const QString &NewFileName, int NewPage, int DPI, bool AFromMainForm);
    // Loads a CAD drawing (DXF, DWG, plot file, DWF) into the CAD paint box and selects layout NewPage; the drawing is
    // read again only for another file. AReload: missing external references and fonts are passed over unasked.
    bool LoadCAD(const QString &NewFileName, int NewPage, bool AReload);
    // The CAD paint box: a hidden child of the preview parent, shown by the dialog's CAD preview.
    TNXWsgImage *CADPaintBox() const { return FsgPaintBox; }
    // Replaces the reference only; the loader still frees the box it made.
    void SetCADPaintBox(TNXWsgImage *value) { FsgPaintBox = value; }
    TGraphic *CADGraphic() const;
    // Missing external references and fonts of the next CAD read are passed over without asking.
    bool IgnoreMissingReferences() const { return fIgnoreMissingRefs; }
    // The folders a DWG read next looks for its references in: the lines of Value.
    void SetXRefSearchPath(const QString &Value);
    // The search folders of the CAD drawing loaded (those located while it was read included); null without one.
    const QStringList *XRefSearchPath() const;
    // What a read of the CAD file AFileName is given: the search list (DWG only) and the paint box's resolvers.
    cad::TLoadOptions CADLoadOptions(const QString &AFileName) const;
    // Takes a CAD drawing read off the GUI thread into the paint box, leaving box and loader as OpenCADFile would
    // have; false (nothing loaded) for a read that failed. The drawing is then reused by the next LoadCAD of it.
    bool InstallCADPreview(const TCadPreview &Preview);
    // The converter's question about a missing external reference: DGN files are refused with a message, other files
    // are put to the estimator unless "Ignore All" is on. Fonts are never asked about.
    bool ResolveXRef(QString &AFileName);
    bool ResolveSHXFont(const QString &AStyle, bool ABigFont, QString &AFontName);
    // Raster images the DWG places that were not found: looked for along the search folders, else asked about.
    void ResolveImageDefinitions();
    // Proxies of more than ten entities in the current layout become plain polylines and texts.
    void ExplodeProxies();
    // A PDF held in memory; NewPage -1 opens the document only (and succeeds).
    bool LoadVectorStream(const QByteArray &AStream, int NewPage, int DPI);
    // Releases an external PDF viewer's document; none exists here.
    void ReleaseBuffers(TqzFileType FileType);
    // The drawing now lives as page APage of the raster file AFileName (rotated or resized and saved).
    void ConvertToRaster(const QString &AFileName, int APage);
    // The image's raster was just written as page APage of AFileName: it is recorded as that page without reading
    // the file again (the other engines keep what they hold).
    void SetLoadedRaster(const QString &AFileName, int APage);
    // Resolution and size of a raster file, read without touching the loaded drawing.
    void GetLEADInfo(int &ADPI, int &AWidth, int &AHeight, const QString &AFileName, int APage);
    // Reduces the loaded raster by Multiplier (-1: automatically, only when a side reaches 50000 pixels) and answers
    // the factor used in Multiplier. Nothing happens for 1 or the factor already applied since the page was loaded.
    // ShowBusy runs the resampling in the busy dialog, with its progress and, when ShowResizeCancel is set, Cancel:
    // a cancelled resize leaves the raster as it was and answers 1, and ResizeCancelled tells it apart.
    void ResizeTIF(double &Multiplier, bool ShowBusy = false);
    bool ShowResizeCancel = false;
    bool ResizeCancelled = false;
    // The resize's busy dialog; its settings section is the dialog's own followed by " - Busy Dialog".
    TAdvBusyDialog &BusyDialog1() const { return *fBusyDialog; }

    bool AcrobatEnabled() const { return false; }
    double AcrobatMultiplier() const { return fAcrobatMultiplier; }
    void SetAcrobatMultiplier(double value) { fAcrobatMultiplier = value; }
    TNXWOpenType LastOpen() const { return fLastOpen; }
    void SetLastOpen(TNXWOpenType value) { fLastOpen = value; }
    TNXWOpenType LEADBufferContents() const { return fLEADBufferContents; }
    void SetLEADBufferContents(TNXWOpenType value) { fLEADBufferContents = value; }
    // Another part of the program put a page into the image (the drawing cache restoring one): nothing read into
    // it before may be taken as still loaded.
    void ForgetImageContents();
    QString LoadedDrawing() const;
    int LoadedPage() const;
    // Stores the page for the engine of LastOpen.
    void SetLoadedPage(int value);
    QString LoadedFileLEAD() const { return fLoadedFileLEAD; }
    void SetLoadedFileLEAD(const QString &value);
    int LoadedPageLEAD() const { return fLoadedPageLEAD; }
    void SetLoadedPageLEAD(int value) { fLoadedPageLEAD = value; }
    QString LoadedFilePDF() const { return fLoadedFileAcrobat; }
    int LoadedPagePDF() const { return fLoadedPageAcrobat; }
    QString LoadedFileVector() const { return fLoadedFileVector; }
    int LoadedPageVector() const { return fLoadedPageVector; }
    QString LoadedFileCAD() const { return fLoadedFileCAD; }
    void SetLoadedFileCAD(const QString &value) { fLoadedFileCAD = value; }
    int LoadedPageCAD() const { return fLoadedPageCAD; }
    void SetLoadedPageCAD(int value) { fLoadedPageCAD = value; }
    void SetLoadedFileVector(const QString &value);
    TNXWOpenType DefaultPDFOpen() const { return fDefaultPDFOpen; }
    void SetDefaultPDFOpen(TNXWOpenType value) { fDefaultPDFOpen = value; }
    // The layout a CAD drawing (not DWF) opens on: the last layout called "model", else the drawing's own choice;
    // 0 while no such drawing is loaded.
    int DefaultLayout() const;
    bool MultiplePage() const;
    int DPI() const;
    bool Reloaded() const { return FReloaded; }
    void SetReloaded(bool value) { FReloaded = value; }
    // The preview image's own PDF engine and its choice not to parse pages into entities.
    bool UsePDFEngine() const;
    void SetUsePDFEngine(bool value);
    bool DoNotParse() const;
    void SetDoNotParse(bool value);
    // The preview is always drawn smoothed: any write turns the image's anti-aliasing on.
    bool AntiAlias() const { return true; }
    void SetAntiAlias(bool value);
    // Kept for callers that hand a multiplier and a page size to an external PDF viewer; none renders here, so no
    // page is ever acquired and PDFSize reads (-1, -1).
    double FixedAcrobatMultiplier() const { return fFixedMultiplier; }
    void SetFixedAcrobatMultiplier(double value) { fFixedMultiplier = value; }
    bool PDFReload() const { return FPDFReload; }
    void SetPDFReload(bool value) { FPDFReload = value; }
    QPoint PDFSize() const { return QPoint(-1, -1); }
    void SetPDFSize(const QPoint &value) { fPDFSize = value; }

    QString AppName = QStringLiteral("Tallyvane XL");
    // The loader's own messages; the owner shows them and answers in AResult.
    TNXWMessageDialogEvent OnMessageEvent;

protected:
    bool OpenLeadFile(const QString &AFileName);
    bool ShowLeadPage(int APage);
    // What ShowLeadPage does after the page is in the image.
    void FinishLeadPage(int APage, int APages);
    QString UnequalResolutionText(const imaging::FileInfo &Info) const;
    bool OpenVectorFile(const QString &AFileName, int ADPI);
    bool ShowVectorPage(int APage, int ADPI, bool AFromMainForm);
    bool OpenVectorStream(const QByteArray &AStream, int ADPI);
    // Records the vector document as opened: no page shown yet.
    void VectorOpened(const QString &AFileName);
    void ForgetVectorFile();
    // CAD: reads the file into the paint box unless it is the open CAD file; selects a layout.
    bool OpenCADFile(const QString &AFileName);
    bool SelectCADLayout(int AIndex);
    // The CAD file is the one in the paint box: nothing to read.
    bool CADFileOpen(const QString &AFileName) const;
    // Before a read of AFileName: the CAD file is forgotten and the box emptied and given its search list. (A drawing
    // read on the worker is installed without this being shown again: the estimator may be typing in the meantime.)
    void ForgetCADFile(const QString &AFileName);
    // After it: the file is recorded when a drawing came of it.
    bool CADFileRead(const QString &AFileName);
    // Asks the estimator where the missing file AName is; answers True with AName naming it. A loader with no
    // owner to ask cannot locate anything.
    virtual bool ResolveMissingReference(QString &AName);
    // The file being opened, for an owner that shows it while the drawing is read.
    virtual void ShowOpeningFile(const QString &) {}
    // A load failed: the owner is told, unless the loads only preview (then the reason is kept in fLastLoadError
    // for the previewer to show where it shows the drawing).
    void RaiseOwnerMessage(const QString &ACaption, const QString &AText);
    virtual bool PreviewingQuietly() const { return false; }
    QString fLastLoadError;
    void ShowImageError(const QString &AFileName, int ACode, const QString &AErrorText);
    void ShowImageError(const QString &AFileName);

    TNXWVectorImage *LEADImage1;
    QWidget *fPreviewParent;
    std::unique_ptr<TNXWPDFLibrary> fQuickPDF;
    TNXWOpenType fDefaultPDFOpen = fo_Vector;
    TNXWOpenType fLastOpen = fo_None;
    TNXWOpenType fLEADBufferContents = fo_None;
    QString fLoadedFileLEAD;
    int fLoadedPageLEAD = -1;
    QString fLoadedFileAcrobat;
    int fLoadedPageAcrobat = -1;
    QString fLoadedFileVector;
    int fLoadedPageVector = -1;
    QString fLoadedFileCAD;
    int fLoadedPageCAD = -1;
    TNXWsgImage *FsgPaintBox = nullptr;
    std::unique_ptr<TNXWsgImage> fOwnedPaintBox; // the box made here when there is no preview parent
    QStringList fXRefSearchList;
    // "Ignore All" for missing references (and fonts) during one load.
    bool fIgnoreMissingRefs = false;
    // The CAD file being read: a located reference named ".\..." is relative to its folder.
    QString fCADFileOpening;
    // DWF: the layout index of each entry of the layout list (the layouts that are not empty).
    std::vector<int> fLayoutEntries;
    double fAcrobatMultiplier = -1;
    double fResizeMult = 1;
    double fFixedMultiplier = -1;
    bool FPDFReload = false;
    QPoint fPDFSize{-1, -1};
    std::unique_ptr<TAdvBusyDialog> fBusyDialog;
    bool FReloaded = false;
    // The image holds page 1 as the open read it, not yet shown.
    bool fPageOneHeld = false;
};
