/*
 * Opens drawings of three kinds and keeps track of what each engine holds: PDF pages go through a
 * lazily created PDF library object attached to the image widget LEADImage1, rasters are read by
 * that same widget, and CAD files are read by the paint box FsgPaintBox. Each engine has its own
 * loaded file and page fields, so a request for what is already shown returns early. fLastOpen
 * picks which of those fields LoadedDrawing, LoadedPage and MultiplePage report, while
 * fLEADBufferContents records whether the shared image currently holds a vector page or a raster.
 * The Open methods read a file, the Show methods draw one page, and the Load methods chain the
 * two; the Install methods adopt a page prepared elsewhere and leave the same state behind. Every
 * error text is kept in fLastLoadError, and it reaches OnMessageEvent only when a handler is set
 * and the loader is not previewing quietly.
 */
#include "drawings/drawing_loader.h"

#include <algorithm>

#include <QGuiApplication>

#include "drawings/preview_worker.h"
#include "drawings/resize_dimensions.h"
#include "platform/common/numbers.h"
#include "platform/vcl/screen.h"
#include "core/text_fields.h"
#include "platform/cad/drawing.h"
#include "platform/cad/load.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/cursors.h"
#include "viewers/cad_view.h"
#include "viewers/imaging_errors.h"
#include "viewers/pdf_library.h"
#include "viewers/vector_image.h"
#include "ui/busy_dialog.h"

#include <QCoreApplication>

namespace {

// Display mode set on the image before each vector load and whenever a raster page is finished.
constexpr int kDisplayModeFlags = 1096;
constexpr int kResampleMode = 2;
// Error codes of the PDF library that have a text of their own.
constexpr int kFirstLibraryError = 101;
constexpr int kLastLibraryError = 998;

} // namespace

// Used by both the direct raster open and the preview install, so the two paths report a
// resolution mismatch with the same text.
QString TNXWDrawingLoader::UnequalResolutionText(const imaging::FileInfo &Info) const
{
    // The double blank is the message as the users know it.
    return QStringLiteral("This drawing has a horizontal resolution of %1 dpi and a vertical resolution of %2 dpi. "
                          "%3 does  not support drawings with different horizontal and vertical resolutions.")
        .arg(Info.XResolution)
        .arg(Info.YResolution)
        .arg(AppName);
}

// The image and the paint box take previewParent as their Qt parent, and both start hidden until a
// page is installed in them. The resolver lambdas capture this, so the box sends reference and
// font lookups back to this loader.
TNXWDrawingLoader::TNXWDrawingLoader(QWidget *previewParent)
    : LEADImage1(new TNXWVectorImage(previewParent)), fPreviewParent(previewParent),
      fBusyDialog(std::make_unique<TAdvBusyDialog>(previewParent))
{
    LEADImage1->hide();
    // The box shows the whole drawing fitted, with neither scroll bars nor mouse zooming of its own.
    FsgPaintBox = new TNXWsgImage(previewParent);
    // With a parent, Qt's parent-child ownership deletes the box; without one, fOwnedPaintBox owns
    // it.
    if (!previewParent)
        fOwnedPaintBox.reset(FsgPaintBox);
    FsgPaintBox->setAutoFillBackground(true);
    FsgPaintBox->SetShowScrollBars(false);
    FsgPaintBox->SetRectZooming(false);
    FsgPaintBox->hide();
    FsgPaintBox->CADXRefResolver = [this](QString &name) { return ResolveXRef(name); };
    FsgPaintBox->CADSHXResolver = [this](const QString &style, bool big, QString &font) {
        return ResolveSHXFont(style, big, font);
    };
}

TNXWDrawingLoader::~TNXWDrawingLoader()
{
    // The image refers to the document object: it goes first.
    LEADImage1->SetQuickPDF(nullptr);
    // Without a parent nobody else frees the image.
    if (!fPreviewParent)
        delete LEADImage1;
}

// Created on first use and then kept for the loader's lifetime. Vector paths call this only for
// its side effect, so that the image has a library attached before any load.
TNXWPDFLibrary *TNXWDrawingLoader::QuickPDF()
{
    if (!fQuickPDF) {
        fQuickPDF = std::make_unique<TNXWPDFLibrary>();
        LEADImage1->SetQuickPDF(fQuickPDF.get());
    }
    return fQuickPDF.get();
}

// The text is stored before the quiet and no-handler checks, so a quiet preview can still show why
// a load failed. The answer from the handler is not used.
void TNXWDrawingLoader::RaiseOwnerMessage(const QString &ACaption, const QString &AText)
{
    fLastLoadError = AText;
    if (!OnMessageEvent || PreviewingQuietly())
        return;
    TDefaultCursorScope cursor;
    qint32 answer = 0;
    OnMessageEvent(ACaption, AText, mtError, {mbOK}, 0, mbOK, answer, this);
}

// Setting the name to empty and the page to -1 makes the cache checks in OpenVectorFile and
// ShowVectorPage miss, so the next request reads again.
void TNXWDrawingLoader::ForgetVectorFile()
{
    fLoadedFileVector.clear();
    fLoadedPageVector = -1;
}

// With fo_None in the buffer, neither OpenLeadFile nor OpenVectorFile can take its early return,
// whatever names they are given.
void TNXWDrawingLoader::ForgetImageContents()
{
    ForgetVectorFile();
    fLoadedFileLEAD.clear();
    fLoadedPageLEAD = -1;
    fPageOneHeld = false;
    fLEADBufferContents = fo_None;
}

// Records a freshly opened vector document. A page of -1 lets ShowVectorPage draw whatever page is
// asked for next, including page 1.
void TNXWDrawingLoader::VectorOpened(const QString &AFileName)
{
    LEADImage1->SetPage(-1);
    fLoadedFileVector = AFileName;
    fLoadedPageVector = -1;
    fAcrobatMultiplier = -1;
    fPageOneHeld = false;
    fLEADBufferContents = fo_Vector;
    fLastOpen = fo_Vector;
}

// Returns true when the document is usable, whether it was already open or has just been read; a
// file with no vector content may end up opened as a raster through OpenLeadFile.
bool TNXWDrawingLoader::OpenVectorFile(const QString &AFileName, int ADPI)
{
    QuickPDF();
    // A document of that file already in the object is reused, whoever loaded it.
    const int id = LEADImage1->IsPDFLoaded(AFileName);
    if (id > 0)
        LEADImage1->SelectDocument(id);
    // Cache hit only for the same non-empty name, with a vector in the buffer, at a matching or
    // unspecified resolution. For example, a document shown at 200 dpi and requested at 300 is
    // read again.
    if (!AFileName.isEmpty() && AFileName == fLoadedFileVector && fLEADBufferContents == fo_Vector &&
        (ADPI == -1 || ADPI == LEADImage1->BitmapXRes()))
        return true;
    LEADImage1->SetDisplayMode(kDisplayModeFlags);
    // Reads starting at page 1, into the existing document id when one was found, otherwise into a
    // new one (-1).
    const bool loaded = LEADImage1->LoadPDFFile(AFileName, 1, id > 0 ? id : -1);
    const int code = LEADImage1->LastReturnCode();
    // kPDFNotVector is not treated as a failure here; it falls through to the raster fallback
    // check below.
    if (!loaded && code != kPDFNotVector) {
        // Library errors are encoded below kPDFLoadFailed. For example, a code equal to
        // kPDFLoadFailed - 150 gives 150, which lies in 101..998, so PDFErrorText(150) is shown; a
        // result outside that range gets the generic image error instead.
        const int libraryError = kPDFLoadFailed - code;
        if (code <= kPDFLoadFailed && libraryError >= kFirstLibraryError && libraryError <= kLastLibraryError) {
            // The library's number, and the reader's own reason beside it (a file too large, damaged, changed).
            const QString reason = QuickPDF()->LastErrorText();
            RaiseOwnerMessage(QStringLiteral("PDF Error"),
                              reason.isEmpty() ? PDFErrorText(libraryError)
                                               : PDFErrorText(libraryError) + QStringLiteral("\n\n") + reason);
        } else {
            ShowImageError(AFileName);
        }
        return false;
    }
    // When fDefaultPDFOpen is fo_Vector, as LoadVector sets it, a file with no vector content is
    // still recorded as a vector open below.
    if (!loaded && fDefaultPDFOpen != fo_Vector) {
        // No vector content: the imaging layer's own PDF engine reads the page as a raster instead.
        LEADImage1->SetUsePDFEngine(true);
        return OpenLeadFile(AFileName);
    }
    VectorOpened(AFileName);
    return true;
}

// Draws one page of the open document into the image and records it. With AFromMainForm the bitmap
// is not rendered here, because LoadVector renders it afterwards.
bool TNXWDrawingLoader::ShowVectorPage(int APage, int ADPI, bool AFromMainForm)
{
    if (APage == fLoadedPageVector && fLEADBufferContents == fo_Vector)
        return true;
    // A resolution can only be forced on a page already drawn; a fresh document always chooses its own.
    LEADImage1->UpdateDPI(ADPI, ADPI);
    // Tells the caller that a page was actually drawn rather than served from the cache.
    FReloaded = true;
    LEADImage1->SetPage(APage);
    if (!AFromMainForm && !LEADImage1->QuickPDFToBitmap(true, false)) {
        // Only a render failure is ours to report: a page the library refused was already said by the image.
        if (LEADImage1->LastReturnCode() == kPDFRenderFailed)
            RaiseOwnerMessage(QStringLiteral("PDF Library"), LEADImage1->ErrorMsg());
        return false;
    }
    LEADImage1->update();
    fLoadedPageVector = APage;
    fLEADBufferContents = fo_Vector;
    LEADImage1->UpdateFileInfo(fLoadedFileVector, APage, LEADImage1->InfoTotalPages());
    LEADImage1->update();
    return true;
}

// Returns 1 when a vector page is shown, 0 when the file fell back to a raster page, and -1 on
// failure or when NewPage is -1 and the file was only opened.
int TNXWDrawingLoader::LoadVector(const QString &NewFileName, int NewPage, int DPI, bool AFromMainForm)
{
    LEADImage1->SetUsingPDFLibrary(true);
    fDefaultPDFOpen = fo_Vector;
    FReloaded = false;
    if (!OpenVectorFile(NewFileName, DPI))
        return -1;
    if (NewPage == -1) {
        fLoadedPageVector = -1;
        return -1;
    }
    // After OpenVectorFile, the buffer contents say which path was taken: OpenLeadFile leaves
    // fo_LEAD after a raster fallback.
    if (fLEADBufferContents == fo_Vector) {
        if (!ShowVectorPage(NewPage, DPI, AFromMainForm))
            return -1;
        fLastOpen = fo_Vector;
        if (AFromMainForm) {
            // For the main form the bitmap is rendered here in two passes; the second pass's first
            // argument depends on whether the page has vector content.
            LEADImage1->QuickPDFToBitmap(false, true);
            LEADImage1->QuickPDFToBitmap(!LEADImage1->IsVector(), true);
            LEADImage1->show();
        }
    } else {
        // Clearing the page forces ShowLeadPage past its cache check, even if the same page number
        // was shown before.
        fLoadedPageLEAD = -1;
        if (!ShowLeadPage(NewPage))
            return -1;
        fLoadedFileLEAD = NewFileName;
        fLastOpen = fo_LEAD;
    }
    return fLastOpen == fo_Vector ? 1 : 0;
}

// Works out the resolution and the pixel size of the page without drawing it, presumably so that
// the page can be drawn elsewhere at that size and installed with InstallVectorPreview.
bool TNXWDrawingLoader::VectorRenderFrame(int APage, int &ADPI, QSize &AFrame)
{
    // The preview lets the image choose the resolution, as ShowVectorPage does for -1.
    LEADImage1->UpdateDPI(-1, -1);
    LEADImage1->SetPage(APage);
    // Works out the resolution and the zoom limit without drawing.
    if (!LEADImage1->QuickPDFToBitmap(false, false))
        return false;
    ADPI = LEADImage1->DPI();
    TNXWPDFLibrary *pdf = QuickPDF();
    // Page sizes are divided by 72 points per inch. For example, a 612-point width at 150 dpi
    // gives 1275, and adding 0.4999 before rounding pushes any fractional result up to the next
    // whole pixel.
    int width = RoundHalfEven(pdf->PageWidth() * ADPI / 72 + 0.4999);
    int height = RoundHalfEven(pdf->PageHeight() * ADPI / 72 + 0.4999);
    // Quarter turns swap the sides, so a 1275 x 1650 frame becomes 1650 x 1275.
    if (pdf->PageRotation() == 90 || pdf->PageRotation() == 270)
        std::swap(width, height);
    AFrame = QSize(width, height);
    return true;
}

// Adopts a page drawn elsewhere, leaving the same state that ShowVectorPage leaves. A null Drawn
// image means the drawing failed, and Preview.Error says why.
bool TNXWDrawingLoader::InstallVectorPreview(const TPdfPreview &Preview)
{
    FReloaded = true;
    if (Preview.Drawn.isNull()) {
        RaiseOwnerMessage(QStringLiteral("PDF Library"), QStringLiteral("Error rendering image - ") + Preview.Error);
        return false;
    }
    LEADImage1->SetPage(Preview.Page);
    // What drawing the page on this thread leaves: the page drawn as shown, the rest on request.
    if (!LEADImage1->InstallShownPage(Preview.Drawn, Preview.DPI, Preview.Frame)) {
        RaiseOwnerMessage(QStringLiteral("PDF Library"), LEADImage1->ErrorMsg());
        return false;
    }
    if (Preview.Display)
        LEADImage1->AdoptDisplay(std::move(*Preview.Display));
    LEADImage1->update();
    fLoadedPageVector = Preview.Page;
    fLEADBufferContents = fo_Vector;
    LEADImage1->UpdateFileInfo(fLoadedFileVector, Preview.Page, LEADImage1->InfoTotalPages());
    return true;
}

// Unlike OpenVectorFile, this has no cache check and sets the resolution before the load. A stream
// without vector content is recorded as a vector open, with no raster fallback.
bool TNXWDrawingLoader::OpenVectorStream(const QByteArray &AStream, int ADPI)
{
    QuickPDF();
    LEADImage1->SetDisplayMode(kDisplayModeFlags);
    LEADImage1->UpdateDPI(ADPI, ADPI);
    if (!LEADImage1->LoadPDFStream(AStream, 1) && LEADImage1->LastReturnCode() != kPDFNotVector) {
        ShowImageError(QStringLiteral("Stream"));
        return false;
    }
    // The fixed name "Stream" stands in for the file name both in messages and in the vector file
    // record.
    VectorOpened(QStringLiteral("Stream"));
    return true;
}

// Returns true for an open-only request (NewPage -1), unlike LoadVector, which reports -1 in that
// case.
bool TNXWDrawingLoader::LoadVectorStream(const QByteArray &AStream, int NewPage, int DPI)
{
    LEADImage1->SetUsingPDFLibrary(true);
    fDefaultPDFOpen = fo_Vector;
    if (!OpenVectorStream(AStream, DPI))
        return false;
    if (NewPage == -1) {
        fLoadedPageVector = -1;
        return true;
    }
    if (!ShowVectorPage(NewPage, DPI, false))
        return false;
    fLastOpen = fo_Vector;
    return true;
}

// Setter: the same name does nothing and an empty name forgets the document; any other name is
// opened at resolution -1, so the cache check accepts whatever resolution is current.
void TNXWDrawingLoader::SetLoadedFileVector(const QString &value)
{
    if (value == fLoadedFileVector)
        return;
    if (value.isEmpty()) {
        ForgetVectorFile();
        return;
    }
    OpenVectorFile(value, -1);
}

bool TNXWDrawingLoader::LoadLead(const QString &NewFileName, int NewPage)
{
    FReloaded = false;
    if (!OpenLeadFile(NewFileName) || !ShowLeadPage(NewPage))
        return false;
    LEADImage1->QueryNewPalette();
    fLastOpen = fo_LEAD;
    fLEADBufferContents = fo_LEAD;
    return true;
}

bool TNXWDrawingLoader::LoadPDF(const QString &, int)
{
    FReloaded = false;
    return false;
}

bool TNXWDrawingLoader::LoadLeadPage(const QString &, int)
{
    return false;
}

// Only the PDF file type clears anything here: the Acrobat record, and only when a file name is
// held.
void TNXWDrawingLoader::ReleaseBuffers(TqzFileType FileType)
{
    if (FileType == qzft_PDF && !fLoadedFileAcrobat.isEmpty()) {
        fLoadedFileAcrobat.clear();
        fLoadedPageAcrobat = -1;
    }
}

// Reads page 1 of a raster and checks it. The records are cleared first, so a failure at any step
// leaves no raster recorded.
bool TNXWDrawingLoader::OpenLeadFile(const QString &AFileName)
{
    // Names of files on this machine compare exactly: two files may differ only in case.
    if (AFileName == fLoadedFileLEAD && !AFileName.isEmpty() && fLEADBufferContents == fo_LEAD) {
        fLastOpen = fo_LEAD;
        return true;
    }
    FReloaded = true;
    fPageOneHeld = false;
    fLoadedFileLEAD.clear();
    fLoadedPageLEAD = -1;
    // A raster answers pages and page counts itself, not through the PDF document a vector page left selected.
    LEADImage1->SetUsingPDFLibrary(false);
    if (!LEADImage1->GetFileInfo(AFileName, 1)) {
        ShowImageError(AFileName);
        return false;
    }
    // Rasters whose horizontal and vertical resolutions differ are refused, so a single BitmapXRes
    // can stand for both, as DPI() relies on.
    if (LEADImage1->InfoXRes() != LEADImage1->InfoYRes()) {
        fLastLoadError = UnequalResolutionText(LEADImage1->FileInfo());
        if (!PreviewingQuietly())
            LEADImage1->DoMessage(QStringLiteral("Error Opening Drawing"), fLastLoadError, mtError, {mbOK}, 0, mbOK);
        return false;
    }
    // Reads page 1, along with the file's page count, and marks it as held; fLoadedPageLEAD stays
    // -1 so ShowLeadPage does not take its cache path.
    if (!LEADImage1->Load(AFileName, LEADImage1->InfoBits(), 1, LEADImage1->InfoTotalPages())) {
        ShowImageError(AFileName);
        return false;
    }
    fLoadedFileLEAD = AFileName;
    fLoadedPageLEAD = -1;
    fPageOneHeld = true;
    fAcrobatMultiplier = -1;
    fLEADBufferContents = fo_LEAD;
    fLastOpen = fo_LEAD;
    return true;
}

// The cache check also requires a non-empty bitmap, so a freed image is read again even when its
// page number matches.
bool TNXWDrawingLoader::ShowLeadPage(int APage)
{
    if (APage == fLoadedPageLEAD && fLEADBufferContents == fo_LEAD && LEADImage1->BitmapWidth() > 0) {
        LEADImage1->show();
        LEADImage1->update();
        return true;
    }
    FReloaded = true;
    fResizeMult = 1.0;
    const int pages = LEADImage1->InfoTotalPages();
    // Page 0 is the first page of a file whose page is not chosen yet; it stays recorded as page 0.
    const int read = std::max(APage, 1);
    // The open has just read page 1 into the image: reading it again would only cost time.
    const bool held = fPageOneHeld && read == 1;
    // The held flag is cleared in either case, because any later page-1 request is met by the page
    // cache.
    fPageOneHeld = false;
    if (!held && !LEADImage1->Load(fLoadedFileLEAD, LEADImage1->InfoBits(), read, pages)) {
        fLoadedPageLEAD = -1;
        ShowImageError(fLoadedFileLEAD);
        return false;
    }
    FinishLeadPage(APage, pages);
    return true;
}

// Shared by the direct and the preview raster paths: it records the page, converts the image for
// display and shows it.
void TNXWDrawingLoader::FinishLeadPage(int APage, int APages)
{
    fLoadedPageLEAD = APage;
    LEADImage1->QueryNewPalette();
    LEADImage1->SetDisplayMode(kDisplayModeFlags);
    LEADImage1->ChangeTo8Bit();
    // Both resolutions are saved before the 8-bit conversion and the bitmap copy, then written
    // back, so the page keeps the values it was read with.
    const int xRes = LEADImage1->BitmapXRes();
    const int yRes = LEADImage1->BitmapYRes();
    LEADImage1->LEADToBitmap(LEADImage1->DrawingBitmap());
    LEADImage1->SetBitmapXRes(xRes);
    LEADImage1->SetBitmapYRes(yRes);
    LEADImage1->show();
    LEADImage1->UpdateFileInfo(fLoadedFileLEAD, std::max(APage, 1), APages);
    LEADImage1->update();
    fLEADBufferContents = fo_LEAD;
}

// Clears the raster records first, so an error preview leaves no raster recorded, as OpenLeadFile
// does.
bool TNXWDrawingLoader::InstallLeadPreview(const TRasterPreview &Preview)
{
    FReloaded = true;
    LEADImage1->SetUsingPDFLibrary(false);
    fPageOneHeld = false;
    fLoadedFileLEAD.clear();
    fLoadedPageLEAD = -1;
    if (Preview.Code == kUnequalResolution) {
        fLastLoadError = UnequalResolutionText(Preview.Info);
        if (!PreviewingQuietly())
            LEADImage1->DoMessage(QStringLiteral("Error Opening Drawing"), fLastLoadError, mtError, {mbOK}, 0, mbOK);
        return false;
    }
    if (Preview.Code != imaging::code::Success) {
        LEADImage1->FreeBitmap();
        // The preview reports its code negated relative to the image's own LastError, so it is
        // negated back for the message.
        ShowImageError(Preview.FileName, -Preview.Code, GetLEADErrorText(Preview.Code));
        return false;
    }
    LEADImage1->FreeBitmap();
    // The info is copied with a top-left perspective and the preview's page number before the
    // prepared bitmap handle is installed.
    imaging::FileInfo info = Preview.Info;
    info.ViewPerspective = imaging::TopLeft;
    info.PageNumber = Preview.Page;
    LEADImage1->SetFileInfo(info);
    LEADImage1->SetBitmapHdl(Preview.Bitmap);
    fLoadedFileLEAD = Preview.FileName;
    fResizeMult = 1.0;
    fAcrobatMultiplier = -1;
    FinishLeadPage(Preview.Page, Preview.Info.TotalPages);
    if (Preview.Display)
        LEADImage1->AdoptDisplay(std::move(*Preview.Display));
    fLastOpen = fo_LEAD;
    return true;
}

void TNXWDrawingLoader::ShowImageError(const QString &AFileName)
{
    ShowImageError(AFileName, LEADImage1->LastError(), LEADImage1->ErrorMsg());
}

// The message puts the code first, the file name on its own line, and the reason after a blank
// line. It is stored, then raised only when a handler is set and the loader is not previewing
// quietly.
void TNXWDrawingLoader::ShowImageError(const QString &AFileName, int ACode, const QString &AErrorText)
{
    const QString text =
        QStringLiteral("Error %1 occurred opening the drawing file \n%2\n\n%3").arg(ACode).arg(AFileName, AErrorText);
    fLastLoadError = text;
    if (!OnMessageEvent || PreviewingQuietly())
        return;
    TDefaultCursorScope cursor;
    qint32 answer = 0;
    OnMessageEvent(QStringLiteral("Error Opening Drawing"), text, mtError, {mbOK}, 0, mbOK, answer, this);
}

// Records that the image now holds page APage of AFileName as a raster, and clears the record of
// the engine that was last open. fAcrobatMultiplier becomes 1.0 here, where the open paths set -1.
void TNXWDrawingLoader::ConvertToRaster(const QString &AFileName, int APage)
{
    switch (fLastOpen) {
    case fo_Acrobat:
        fLoadedFileAcrobat.clear();
        fLoadedPageAcrobat = -1;
        break;
    case fo_CAD:
        fLoadedFileCAD.clear();
        fLoadedPageCAD = -1;
        break;
    case fo_Vector:
        fLoadedFileVector.clear();
        fLoadedPageVector = -1;
        break;
    default:
        break;
    }
    fLoadedFileLEAD = AFileName;
    fLoadedPageLEAD = APage;
    fPageOneHeld = false;
    fLastOpen = fo_LEAD;
    fLEADBufferContents = fo_LEAD;
    fAcrobatMultiplier = 1.0;
}

// Same raster record as ConvertToRaster, but leaves the other engines' records and the multiplier
// untouched.
void TNXWDrawingLoader::SetLoadedRaster(const QString &AFileName, int APage)
{
    fLoadedFileLEAD = AFileName;
    fLoadedPageLEAD = APage;
    fPageOneHeld = false;
    fLastOpen = fo_LEAD;
    fLEADBufferContents = fo_LEAD;
}

// Reads the header through a temporary image, so the information of the shown image stays as it
// is. The last argument is not used.
void TNXWDrawingLoader::GetLEADInfo(int &ADPI, int &AWidth, int &AHeight, const QString &AFileName, int)
{
    TNXWVectorImage info;
    info.GetFileInfo(AFileName, 1);
    ADPI = info.InfoXRes();
    AWidth = info.InfoWidth();
    AHeight = info.InfoHeight();
}

// Multiplier is in and out. 1, or the factor already applied, does nothing; -1 on a raster with
// both sides under kMaxRasterSide becomes 1; any other value is applied and written back, or 1
// when the user cancels.
void TNXWDrawingLoader::ResizeTIF(double &Multiplier, bool ShowBusy)
{
    // Reset first, so a cancel from an earlier resize does not carry over into this call.
    ResizeCancelled = false;
    if (Multiplier == 1 || Multiplier == fResizeMult)
        return;
    const QSize raster(LEADImage1->BitmapWidth(), LEADImage1->BitmapHeight());
    if (Multiplier == -1 && raster.width() < kMaxRasterSide && raster.height() < kMaxRasterSide) {
        Multiplier = 1;
        return;
    }
    fResizeMult = Multiplier;
    const QSize target = CalcResizeDimensions(raster, fResizeMult);
    const auto resize = [&] {
        // Resolutions are scaled only when the size really changed and Size succeeded. For
        // example, 300 dpi at a factor of 0.5 becomes 150 dpi.
        if (target != raster && LEADImage1->Size(target.width(), target.height(), kResampleMode)) {
            const int xRes = RoundHalfEven(LEADImage1->BitmapXRes() * fResizeMult);
            const int yRes = RoundHalfEven(LEADImage1->BitmapYRes() * fResizeMult);
            LEADImage1->SetBitmapXRes(xRes);
            LEADImage1->SetBitmapYRes(yRes);
        }
    };
    if (!ShowBusy) {
        resize();
        Multiplier = fResizeMult;
        return;
    }
    TAdvBusyDialog &busy = *fBusyDialog;
    busy.Caption = QStringLiteral("Resizing Image");
    busy.SetProgressMax(100);
    busy.SetProgress(0);
    busy.SetProgressVisible(true);
    busy.SetCancelVisible(ShowResizeCancel);
    // Runs inside the dialog's Execute. The scope guard closes the dialog on every path, including
    // the early return when no resize is needed.
    busy.OnExecute = [&](void *) {
        const tvxl::ScopeExit close([&busy] { busy.CloseDialog(); });
        busy.SetStatusMessage(QStringLiteral("Resizing image from %1 X %2\n to %3 X %4.")
                                  .arg(raster.width())
                                  .arg(raster.height())
                                  .arg(target.width())
                                  .arg(target.height()));
        // Processing events lets the dialog paint its message before the resize blocks the thread.
        QCoreApplication::processEvents();
        if (target == raster)
            return;
        // The progress handler and the progress flag are set only for the duration of the resize,
        // and are restored when the guards leave scope.
        const tvxl::Temporarily<TNXWLEADProgressEvent> progress(
            LEADImage1->OnProgress, [this, &busy](int Percent, bool &Cancel, void *) {
                busy.SetProgress(Percent);
                QCoreApplication::processEvents();
                if (ShowResizeCancel && busy.Cancelled()) {
                    Cancel = true;
                    ResizeCancelled = true;
                }
            });
        const tvxl::Temporarily<bool> reporting(LEADImage1->EnableProgressEvent, true);
        resize();
    };
    busy.Execute();
    // The lambda captures local variables by reference, so it is cleared once they go out of
    // scope.
    busy.OnExecute = nullptr;
    if (ResizeCancelled) {
        // The raster keeps its size and resolution, so the factor that applies to it is 1; a later request may
        // reduce it again.
        fResizeMult = 1;
        Multiplier = 1;
        return;
    }
    Multiplier = fResizeMult;
}

// --- CAD

TGraphic *TNXWDrawingLoader::CADGraphic() const
{
    // Returns null when there is no paint box or no drawing in it.
    return FsgPaintBox ? FsgPaintBox->Picture().get() : nullptr;
}

// True only for a non-empty name equal to the recorded CAD file while the box still holds a
// drawing.
bool TNXWDrawingLoader::CADFileOpen(const QString &AFileName) const
{
    return !fLoadedFileCAD.isEmpty() && AFileName == fLoadedFileCAD && FsgPaintBox->Picture();
}

namespace {

// Case-insensitive, so "PLAN.DWG" counts as a DWG name.
bool isDwgName(const QString &AFileName)
{
    return AFileName.endsWith(QStringLiteral(".dwg"), Qt::CaseInsensitive);
}

} // namespace

// Clears the CAD record and the box before a read, so a failed read leaves no drawing recorded.
// fCADFileOpening names the file being read.
void TNXWDrawingLoader::ForgetCADFile(const QString &AFileName)
{
    FReloaded = true;
    fLoadedFileCAD.clear();
    fLoadedPageCAD = -1;
    fLayoutEntries.clear();
    fCADFileOpening = AFileName;
    FsgPaintBox->SetPicture(nullptr);
    // Only DWG drawings look for their references in the search list; the others are drawn (fitted) as they load.
    FsgPaintBox->SetXRefSearchPath(isDwgName(AFileName) ? &fXRefSearchList : nullptr);
}

// Succeeds only if the read left a drawing in the box. The layout is recorded as -1, so
// SelectCADLayout acts on any index, 0 included.
bool TNXWDrawingLoader::CADFileRead(const QString &AFileName)
{
    if (!FsgPaintBox->Picture())
        return false;
    if (isDwgName(AFileName))
        ResolveImageDefinitions();
    fLastOpen = fo_CAD;
    fLoadedFileCAD = AFileName;
    fLoadedPageCAD = -1;
    return true;
}

// Returns true at once for the file already shown. Errors the reader throws are turned into a
// message and leave the box empty.
bool TNXWDrawingLoader::OpenCADFile(const QString &AFileName)
{
    if (CADFileOpen(AFileName))
        return true;
    const THourGlassScope busy;
    ForgetCADFile(AFileName);
    ShowOpeningFile(AFileName);
    QString reason;
    try {
        FsgPaintBox->LoadFromFile(AFileName, !isDwgName(AFileName));
    } catch (const Exception &e) {
        reason = e.Message();
    } catch (const std::bad_alloc &) {
        reason = QStringLiteral("There is not enough memory to load the drawing.");
    } catch (const std::exception &e) {
        reason = QString::fromUtf8(e.what());
    }
    if (!reason.isEmpty()) {
        // A file the readers refuse leaves no graphic, and the owner hears why (as for a raster or a PDF); a preview
        // shows the reason under "Unable to Load Drawing".
        FsgPaintBox->SetPicture(nullptr);
        RaiseOwnerMessage(QStringLiteral("Error Opening Drawing"),
                          QStringLiteral("An error occurred opening the drawing file \n%1\n\n%2").arg(AFileName, reason));
        return false;
    }
    // A read that throws nothing but leaves no drawing fails in CADFileRead without a message.
    return CADFileRead(AFileName);
}

// Folders are passed only for DWG names, with blank entries skipped. The resolvers are the box's
// own, so a read done elsewhere resolves references and fonts through this loader, just as the box
// does.
cad::TLoadOptions TNXWDrawingLoader::CADLoadOptions(const QString &AFileName) const
{
    // As the paint box reads a file itself.
    cad::TLoadOptions options;
    if (isDwgName(AFileName))
        for (const QString &folder : fXRefSearchList)
            if (!folder.trimmed().isEmpty())
                options.SearchFolders << folder;
    options.OnXRefResolve = FsgPaintBox->CADXRefResolver;
    options.OnSHXResolve = FsgPaintBox->CADSHXResolver;
    return options;
}

// Adopts a drawing read elsewhere. When there is none, a message is raised only if the reader
// supplied an error.
bool TNXWDrawingLoader::InstallCADPreview(const TCadPreview &Preview)
{
    ForgetCADFile(Preview.FileName);
    if (!Preview.Drawing) {
        // The reader's reason, as a file read here directly tells it (LoadCADFile): the preview shows it under
        // "Unable to Load Drawing" and OK names it again.
        if (!Preview.Error.isEmpty())
            RaiseOwnerMessage(QStringLiteral("Error Opening Drawing"),
                              QStringLiteral("An error occurred opening the drawing file \n%1\n\n%2")
                                  .arg(Preview.FileName, Preview.Error));
        return false;
    }
    {
        cad::TDrawingNavigator &nav = *FsgPaintBox->Nav();
        nav.BeginUpdate();
        // EndUpdate runs even if a step below throws, so the navigator is never left inside an
        // update.
        const tvxl::ScopeExit endUpdate([&nav] { nav.EndUpdate(); });
        // What the box's own read leaves: the drawing, its name, and the display it is shown with.
        FsgPaintBox->SetPicture(Preview.Drawing);
        FsgPaintBox->SetFullFileName(Preview.FileName);
        FsgPaintBox->Nav()->FFullFileName = Preview.FileName;
        cad::TDisplaySettings &d = Preview.Drawing->Display;
        d.Stretch = false;
        d.LineWeights = true;
        d.EllipseMode = 1;
        d.Colour = true;
        d.Background = 0xFFFFFF;
        d.DefaultColour = 0;
        nav.InvalidateDrawing();
        if (!isDwgName(Preview.FileName)) {
            FsgPaintBox->FitToSize();
            FsgPaintBox->OpenVPort();
        }
    }
    return CADFileRead(Preview.FileName);
}

// Shows layout AIndex and records it. An exception from the drawing fails the call without
// recording the index.
bool TNXWDrawingLoader::SelectCADLayout(int AIndex)
{
    if (AIndex == fLoadedPageCAD)
        return true;
    const THourGlassScope busy;
    const cad::TDrawingPtr drawing = FsgPaintBox->Picture();
    if (!drawing)
        return false;
    try {
        // For this file type the index must name an existing layout, and switching stops the
        // drawing's readers and reopens the viewport fitted to the box.
        if (GetFileType(fLoadedFileCAD) == qzft_CAD2) {
            // A DWF sheet is a layout; a drawing of another kind keeps the layout it shows.
            if (AIndex < 0 || AIndex >= int(drawing->Layouts.size()))
                return false;
            if (drawing->CurrentLayout != AIndex) {
                drawing->StopReaders();
                drawing->CurrentLayout = AIndex;
                FsgPaintBox->Nav()->FVportOpened = false;
                FsgPaintBox->FitToSize();
                FsgPaintBox->OpenDrawing();
                FsgPaintBox->Nav()->InvalidateDrawing();
            }
        } else {
            // Any other type keeps its layout: the index is recorded after ExplodeProxies,
            // whatever its value.
            ExplodeProxies();
        }
    } catch (const std::exception &) {
        return false;
    }
    fLoadedPageCAD = AIndex;
    FReloaded = true;
    return true;
}

// Returns 0 with no drawing or for the qzft_CAD2 type. Otherwise a layout named "model", ignoring
// case and surrounding blanks, overrides the drawing's default; with layouts "Layout1" and " Model
// " the result is 1.
int TNXWDrawingLoader::DefaultLayout() const
{
    const cad::TDrawingPtr drawing = FsgPaintBox ? FsgPaintBox->Picture() : nullptr;
    if (!drawing || GetFileType(fLoadedFileCAD) == qzft_CAD2)
        return 0;
    int result = drawing->DefaultLayout();
    for (size_t i = 0; i < drawing->Layouts.size(); ++i)
        if (drawing->Layouts[i].Name.trimmed().toLower() == QLatin1String("model"))
            result = int(i);
    return result;
}

// AReload sets fIgnoreMissingRefs before the open, so the reference resolvers can see it while the
// file is read.
bool TNXWDrawingLoader::LoadCAD(const QString &NewFileName, int NewPage, bool AReload)
{
    FReloaded = false;
    fIgnoreMissingRefs = AReload;
    if (!OpenCADFile(NewFileName) || !SelectCADLayout(NewPage))
        return false;
    fLastOpen = fo_CAD;
    return true;
}

// These accessors pass straight through to the image widget.
bool TNXWDrawingLoader::UsePDFEngine() const
{
    return LEADImage1->UsePDFEngine();
}

void TNXWDrawingLoader::SetUsePDFEngine(bool value)
{
    LEADImage1->SetUsePDFEngine(value);
}

bool TNXWDrawingLoader::DoNotParse() const
{
    return LEADImage1->DoNotParse();
}

void TNXWDrawingLoader::SetDoNotParse(bool value)
{
    LEADImage1->SetDoNotParse(value);
}

void TNXWDrawingLoader::SetAntiAlias(bool)
{
    LEADImage1->SetAntiAliasing(true);
}

// Names the file of whichever engine opened last; fo_None gives an empty string.
QString TNXWDrawingLoader::LoadedDrawing() const
{
    switch (fLastOpen) {
    case fo_LEAD:
        return fLoadedFileLEAD;
    case fo_Acrobat:
        return fLoadedFileAcrobat;
    case fo_CAD:
        return fLoadedFileCAD;
    case fo_Vector:
        return fLoadedFileVector;
    case fo_None:
        break;
    }
    return QString();
}

// Page of the engine that opened last, or 0 under fo_None, as distinct from the -1 that a
// forgotten page holds.
int TNXWDrawingLoader::LoadedPage() const
{
    switch (fLastOpen) {
    case fo_LEAD:
        return fLoadedPageLEAD;
    case fo_Acrobat:
        return fLoadedPageAcrobat;
    case fo_CAD:
        return fLoadedPageCAD;
    case fo_Vector:
        return fLoadedPageVector;
    case fo_None:
        break;
    }
    return 0;
}

void TNXWDrawingLoader::SetLoadedPage(int value)
{
    // Each engine keeps its own page: writing -1 under fo_Vector must make the next vector page request load.
    switch (fLastOpen) {
    case fo_LEAD:
        fLoadedPageLEAD = value;
        break;
    case fo_Acrobat:
        fLoadedPageAcrobat = value;
        break;
    case fo_CAD:
        fLoadedPageCAD = value;
        break;
    case fo_Vector:
        fLoadedPageVector = value;
        break;
    case fo_None:
        break;
    }
}

// Setter: an empty value clears only the name, so the page and buffer records stay; any other name
// is opened with OpenLeadFile, but no page is shown.
void TNXWDrawingLoader::SetLoadedFileLEAD(const QString &value)
{
    if (value == fLoadedFileLEAD)
        return;
    if (value.isEmpty()) {
        fLoadedFileLEAD.clear();
        return;
    }
    OpenLeadFile(value);
}

// Raster and vector documents both count pages through the image. CAD counts fLayoutEntries, which
// ForgetCADFile empties before each read.
bool TNXWDrawingLoader::MultiplePage() const
{
    switch (fLastOpen) {
    case fo_LEAD:
    case fo_Vector:
        return LEADImage1->InfoTotalPages() > 1;
    case fo_CAD:
        return fLayoutEntries.size() > 1;
    default:
        return false;
    }
}

// Returns the horizontal resolution only; rasters with unequal resolutions are refused when they
// are opened.
int TNXWDrawingLoader::DPI() const
{
    return LEADImage1->BitmapXRes();
}
