#include "drawings/drawing_loader.h"

#include <QGuiApplication>

#include "drawings/preview_worker.h"
#include "drawings/resize_dimensions.h"
#include "platform/common/numbers.h"
#include "platform/vcl/screen.h"
#include "viewers/imaging_errors.h"
#include "viewers/vector_image.h"

namespace {

constexpr int kDisplayModeFlags = 1096;
constexpr int kResampleMode = 2;

} // namespace

QString TNXWDrawingLoader::UnequalResolutionText(const imaging::FileInfo &Info) const
{
    // The double blank is the message as the users know it.
    return QStringLiteral("This drawing has a horizontal resolution of %1 dpi and a vertical resolution of %2 dpi. "
                          "%3 does  not support drawings with different horizontal and vertical resolutions.")
        .arg(Info.XResolution)
        .arg(Info.YResolution)
        .arg(AppName);
}

TNXWDrawingLoader::TNXWDrawingLoader(QWidget *previewParent)
    : LEADImage1(new TNXWVectorImage(previewParent)), fPreviewParent(previewParent)
{
    LEADImage1->hide();
}

TNXWDrawingLoader::~TNXWDrawingLoader()
{
    // Without a parent nobody else frees the image.
    if (!fPreviewParent)
        delete LEADImage1;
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

void TNXWDrawingLoader::ReleaseBuffers(TqzFileType FileType)
{
    if (FileType == qzft_PDF && !fLoadedFileAcrobat.isEmpty()) {
        fLoadedFileAcrobat.clear();
        fLoadedPageAcrobat = -1;
    }
}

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
    if (!LEADImage1->GetFileInfo(AFileName, 1)) {
        ShowImageError(AFileName);
        return false;
    }
    if (LEADImage1->InfoXRes() != LEADImage1->InfoYRes()) {
        LEADImage1->DoMessage(QStringLiteral("Error Opening Drawing"), UnequalResolutionText(LEADImage1->FileInfo()),
                              mtError, {mbOK}, 0, mbOK);
        return false;
    }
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
    // The open has just read page 1 into the image: reading it again would only cost time.
    const bool held = fPageOneHeld && APage == 1;
    fPageOneHeld = false;
    if (!held && !LEADImage1->Load(fLoadedFileLEAD, LEADImage1->InfoBits(), APage, pages)) {
        fLoadedPageLEAD = -1;
        ShowImageError(fLoadedFileLEAD);
        return false;
    }
    FinishLeadPage(APage, pages);
    return true;
}

void TNXWDrawingLoader::FinishLeadPage(int APage, int APages)
{
    fLoadedPageLEAD = APage;
    LEADImage1->QueryNewPalette();
    LEADImage1->SetDisplayMode(kDisplayModeFlags);
    LEADImage1->ChangeTo8Bit();
    const int xRes = LEADImage1->BitmapXRes();
    const int yRes = LEADImage1->BitmapYRes();
    LEADImage1->LEADToBitmap(LEADImage1->DrawingBitmap());
    LEADImage1->SetBitmapXRes(xRes);
    LEADImage1->SetBitmapYRes(yRes);
    LEADImage1->show();
    LEADImage1->UpdateFileInfo(fLoadedFileLEAD, APage, APages);
    LEADImage1->update();
    fLEADBufferContents = fo_LEAD;
}

bool TNXWDrawingLoader::InstallLeadPreview(const TRasterPreview &Preview)
{
    FReloaded = true;
    fPageOneHeld = false;
    fLoadedFileLEAD.clear();
    fLoadedPageLEAD = -1;
    if (Preview.Code == kUnequalResolution) {
        LEADImage1->DoMessage(QStringLiteral("Error Opening Drawing"), UnequalResolutionText(Preview.Info), mtError,
                              {mbOK}, 0, mbOK);
        return false;
    }
    if (Preview.Code != imaging::code::Success) {
        LEADImage1->FreeBitmap();
        ShowImageError(Preview.FileName, -Preview.Code, GetLEADErrorText(Preview.Code));
        return false;
    }
    LEADImage1->FreeBitmap();
    imaging::FileInfo info = Preview.Info;
    info.ViewPerspective = imaging::TopLeft;
    info.PageNumber = Preview.Page;
    LEADImage1->SetFileInfo(info);
    LEADImage1->SetBitmapHdl(Preview.Bitmap);
    fLoadedFileLEAD = Preview.FileName;
    fResizeMult = 1.0;
    fAcrobatMultiplier = -1;
    FinishLeadPage(Preview.Page, Preview.Info.TotalPages);
    fLastOpen = fo_LEAD;
    return true;
}

void TNXWDrawingLoader::ShowImageError(const QString &AFileName)
{
    ShowImageError(AFileName, LEADImage1->LastError(), LEADImage1->ErrorMsg());
}

void TNXWDrawingLoader::ShowImageError(const QString &AFileName, int ACode, const QString &AErrorText)
{
    if (!OnMessageEvent)
        return;
    const QString text =
        QStringLiteral("Error %1 occurred opening the drawing file \n%2\n\n%3").arg(ACode).arg(AFileName, AErrorText);
    TDefaultCursorScope cursor;
    qint32 answer = 0;
    OnMessageEvent(QStringLiteral("Error Opening Drawing"), text, mtError, {mbOK}, 0, mbOK, answer, this);
}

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

void TNXWDrawingLoader::GetLEADInfo(int &ADPI, int &AWidth, int &AHeight, const QString &AFileName, int)
{
    TNXWVectorImage info;
    info.GetFileInfo(AFileName, 1);
    ADPI = info.InfoXRes();
    AWidth = info.InfoWidth();
    AHeight = info.InfoHeight();
}

void TNXWDrawingLoader::ResizeTIF(double &Multiplier)
{
    if (Multiplier == 1 || Multiplier == fResizeMult)
        return;
    const QSize raster(LEADImage1->BitmapWidth(), LEADImage1->BitmapHeight());
    if (Multiplier == -1 && raster.width() < kMaxRasterSide && raster.height() < kMaxRasterSide) {
        Multiplier = 1;
        return;
    }
    fResizeMult = Multiplier;
    const QSize target = CalcResizeDimensions(raster, fResizeMult);
    if (target != raster && LEADImage1->Size(target.width(), target.height(), kResampleMode)) {
        const int xRes = RoundHalfEven(LEADImage1->BitmapXRes() * fResizeMult);
        const int yRes = RoundHalfEven(LEADImage1->BitmapYRes() * fResizeMult);
        LEADImage1->SetBitmapXRes(xRes);
        LEADImage1->SetBitmapYRes(yRes);
    }
    Multiplier = fResizeMult;
}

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

bool TNXWDrawingLoader::MultiplePage() const
{
    switch (fLastOpen) {
    case fo_LEAD:
    case fo_Vector:
        return LEADImage1->InfoTotalPages() > 1;
    default:
        return false;
    }
}

int TNXWDrawingLoader::DPI() const
{
    return LEADImage1->BitmapXRes();
}
