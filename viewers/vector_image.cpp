#include "viewers/vector_image.h"

#include "viewers/imaging_errors.h"

#include "platform/common/numbers.h"
#include "platform/pdf/pdf_renderer.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Halves to even, as every rounding of the resolution rule.
double round2(double v)
{
    return std::nearbyint(v * 100) / 100;
}

} // namespace

QSize ShownSize(const QSize &page, const QSize &screen)
{
    if (page.isEmpty())
        return page;
    const QSize within = screen.isEmpty() ? QSize(1920, 1080) : screen;
    const double k = std::min({1.0, double(within.width()) / page.width(), double(within.height()) / page.height()});
    if (k >= 1)
        return page;
    return QSize(std::max(1, static_cast<int>(std::lround(page.width() * k))),
                 std::max(1, static_cast<int>(std::lround(page.height() * k))));
}

QSize ShownSizeOnScreen(const QSize &page)
{
    const TScreenInfo screen = Screen();
    return ShownSize(page, (screen.Size.toSizeF() * ScreenPixelRatio()).toSize());
}

QString PDFErrorText(int code)
{
    const char *text = nullptr;
    switch (code) {
    case 101: text = "The Strength parameter passed to the Encrypt function was invalid"; break;
    case 102:
        text = "The Permissions parameter passed to the Encrypt function was invalid. Use the EncodePermissions "
               "function to construct a value for this parameter";
        break;
    case 103: text = "The Encrypt function was used on a document that was already encrypted"; break;
    case 104: text = "The Encrypt function failed for an unknown reason"; break;
    case 201: text = "The SetInformation function failed because the document is encrypted"; break;
    case 202: text = "The Key parameter passed to the SetInformation function was out of range"; break;
    case 301: text = "An invalid combination of barcode and option was sent to the DrawBarcode function"; break;
    case 302: text = "Non-numeric characters were sent to DrawBarcode using EAN-13"; break;
    case 303: text = "The EAN-13 barcode has an invalid checksum character"; break;
    case 401: text = "Could not open input file"; break;
    case 402: text = "Output file already exists and could not be deleted"; break;
    case 403: text = "Could not open output file"; break;
    case 404: text = "Invalid password"; break;
    case 405: text = "Document is not encrypted"; break;
    case 406: text = "Document is already encrypted"; break;
    case 407: text = "Invalid encryption strength"; break;
    case 408: text = "Invalid permissions"; break;
    case 409: text = "Invalid file structure, file is damaged"; break;
    case 410: text = "One of the input files is encrypted"; break;
    case 411: text = "File not found"; break;
    case 412: text = "Invalid page range list"; break;
    case 501: text = "The specified FileHandle was invalid"; break;
    default: return QStringLiteral("Unknown error");
    }
    return QString::fromLatin1(text) + QStringLiteral(" (") + QString::number(code) + QLatin1Char(')');
}

TNXWVectorImage::TNXWVectorImage(QWidget *parent) : TNXWLEADImage(parent) {}

void TNXWVectorImage::selectOwn() const
{
    if (fQuickPDF && fPDFDocument > 0 && fQuickPDF->SelectedDocument() != fPDFDocument)
        fQuickPDF->SelectDocument(fPDFDocument);
}

bool TNXWVectorImage::fail(int code)
{
    SetLastReturnCode(code);
    return false;
}

void TNXWVectorImage::SetPDFDocument(int value)
{
    SelectDocument(value);
    fPDFDocument = value;
    TNXWLEADImage::SetPage(-1);
}

void TNXWVectorImage::SetPDFPaintInhibit(bool value)
{
    if (value == fPDFPaintInhibit)
        return;
    fPDFPaintInhibit = value;
    if (!value)
        QuickPDFToBitmap(true, false);
}

int TNXWVectorImage::DocumentIndex() const
{
    return fQuickPDF ? fQuickPDF->DocumentIndex() : 0;
}

int TNXWVectorImage::EntityCount() const
{
    return fQuickPDF ? fQuickPDF->EntityCount() : 0;
}

TRect TNXWVectorImage::ImageRect() const
{
    return Rect(0, 0, BitmapWidth() - 1, BitmapHeight() - 1);
}

bool TNXWVectorImage::IsVector() const
{
    // Only a page of this image's own document counts: the document object is shared, and still holds the PDFs
    // shown before (the drawing cache keeps them) when a raster page is read into this image.
    if (!fQuickPDF || fPDFDocument <= 0 || fQuickPDF->DocumentCount() == 0)
        return false;
    selectOwn();
    const int page = Page();
    if (fQuickPDF->GetOptionalContentConfigOrderCount(1) > 0) {
        if (PageParsed() && (GetPageLayerCount(page - 1) == 0 || GetPageEntityCount(page - 1) == 0))
            return false;
        return true;
    }
    if (PageParsed())
        return GetPageEntityCount(page - 1) > 0;
    return true;
}

int TNXWVectorImage::LayerCount() const
{
    if (!fQuickPDF)
        return 0;
    selectOwn();
    const int order = fQuickPDF->GetOptionalContentConfigOrderCount(1);
    if (order > 0)
        return order;
    return fQuickPDF->DocumentCount() > 0 ? 1 : 0;
}

bool TNXWVectorImage::PageParsed() const
{
    if (!fQuickPDF)
        return false;
    selectOwn();
    return fQuickPDF->GetPageParsed(Page());
}

int TNXWVectorImage::PageRotation() const
{
    if (!fUsingPDFLibrary || !fQuickPDF)
        return 0;
    selectOwn();
    return fQuickPDF->PageRotation();
}

double TNXWVectorImage::PageWidth() const
{
    if (fUsingPDFLibrary) {
        if (!fQuickPDF)
            return 11;
        selectOwn();
        return RoundHalfEven(fQuickPDF->PageWidth() / 72);
    }
    const int res = InfoXRes();
    return res > 0 ? RoundHalfEven(static_cast<double>(BitmapWidth()) / res) : 0;
}

int TNXWVectorImage::Page() const
{
    if (fUsingPDFLibrary && fQuickPDF) {
        selectOwn();
        return fQuickPDF->SelectedPage();
    }
    return TNXWLEADImage::Page();
}

void TNXWVectorImage::SetPage(int value)
{
    if (!fUsingPDFLibrary) {
        TNXWLEADImage::SetPage(value);
        return;
    }
    if (!fQuickPDF)
        return;
    TNXWLEADImage::SetPage(value);
    if (value >= 0) {
        selectOwn();
        fQuickPDF->SelectPage(value);
    }
}

int TNXWVectorImage::InfoTotalPages() const
{
    if (fUsingPDFLibrary && fQuickPDF) {
        selectOwn();
        return fQuickPDF->PageCount();
    }
    return TNXWLEADImage::InfoTotalPages();
}

QString TNXWVectorImage::ErrorMsg() const
{
    const int code = LastReturnCode();
    if (code > kPDFRenderFailed)
        return TNXWLEADImage::ErrorMsg();
    if (code == kPDFRenderFailed)
        return QStringLiteral("Error rendering image - ") + fRenderError;
    if (code == kPDFNotVector)
        return QStringLiteral("Error converting TBitmap to Dib");
    return QStringLiteral("PDF Error ") + QString::number(kPDFLoadFailed - code);
}

bool TNXWVectorImage::Load(const QString &sFileName, int iBitsPerPixel, int iPage, int iPages)
{
    // A raster page read from its file replaces whatever PDF page the image held.
    fPDFDocument = -1;
    return TNXWLEADImage::Load(sFileName, iBitsPerPixel, iPage, iPages);
}

// A document just loaded has no page drawn yet: neither the page nor the picture painted of it may still be the
// page held before (its size would be taken for this page's).
void TNXWVectorImage::dropDrawnPage()
{
    fShownPage = TShownPage();
    FreeBitmap();
    SetDrawingBitmap(QImage());
}

bool TNXWVectorImage::LoadPDFFile(const QString &AFileName, int APage, int ADocument)
{
    dropDrawnPage();
    FileInfo() = imaging::FileInfo();
    fPDFDocument = ADocument;
    if (!fQuickPDF)
        throw ePDFException(QStringLiteral("QuickPDF not assigned"));
    if (ADocument < 0) {
        // A folder or a file that cannot be read is the file's fault, not the document's: said as such.
        if (!FileAccessErrorText(AFileName).isEmpty())
            return failOpening(imaging::code::FileOpen, AFileName);
        if (fQuickPDF->LoadFromFile(AFileName, QString()) != 1)
            return fail(kPDFLoadFailed - fQuickPDF->LastErrorCode());
        fPDFDocument = fQuickPDF->SelectedDocument();
    } else if (fQuickPDF->SelectDocument(ADocument) != 1) {
        // Nothing was loaded under that id: the same answer as a file that cannot be opened.
        return fail(kPDFLoadFailed - pdfErrorCannotOpen);
    }
    if (fUsingPDFLibrary || IsVector()) {
        fQuickPDF->SelectPage(APage);
        TNXWLEADImage::SetPage(-1);
        return true;
    }
    fQuickPDF->RemoveDocument(fPDFDocument);
    return fail(kPDFNotVector);
}

bool TNXWVectorImage::LoadPDFStream(const QByteArray &AStream, int iPage)
{
    dropDrawnPage();
    FileInfo() = imaging::FileInfo();
    fPDFDocument = -1;
    if (!fQuickPDF)
        throw ePDFException(QStringLiteral("QuickPDF not assigned"));
    if (fQuickPDF->LoadFromStream(AStream, QString()) != 1)
        return fail(kPDFLoadFailed - fQuickPDF->LastErrorCode());
    fPDFDocument = fQuickPDF->SelectedDocument();
    if (fUsingPDFLibrary || IsVector()) {
        fQuickPDF->SelectPage(iPage);
        TNXWLEADImage::SetPage(-1);
        return true;
    }
    fQuickPDF->RemoveDocument(fPDFDocument);
    return fail(kPDFNotVector);
}

bool TNXWVectorImage::QuickPDFToBitmap(bool ADraw, bool AParse)
{
    const THourGlassScope cursor;
    const auto refuse = [this](const char *text) {
        DoMessage(QStringLiteral("PDF Library"), QString::fromLatin1(text), mtError, TMsgDlgButtons{mbOK}, 0,
                  mbRetry);
        return false;
    };
    if (!fQuickPDF || fQuickPDF->SelectDocument(fPDFDocument) != 1)
        return refuse("Error selecting document.");
    const int page = Page();
    if (fQuickPDF->SelectPage(page) != 1)
        return refuse("Error selecting page.");

    const double ppi = Screen().PixelsPerInch > 0 ? Screen().PixelsPerInch : 96;
    const double pageWidth = fQuickPDF->PageWidth(), pageHeight = fQuickPDF->PageHeight();
    const int rotation = fQuickPDF->PageRotation();
    if (BitmapXRes() >= 1) {
        FDPI = BitmapXRes();
    } else {
        double w = RoundHalfEven(pageWidth), h = RoundHalfEven(pageHeight);
        if ((rotation / 90) % 4 == 1 || (rotation / 90) % 4 == 3)
            std::swap(w, h);
        double factor = w * h != 0 ? 10000 / std::max(w, h) : 1.5;
        if (factor > 10)
            factor = 8;
        FMaxZoom = round2(factor * 100 * (72 / ppi));
        FDPI = RoundHalfEven(FMaxZoom * ppi / 100) / 72 * 72;
        if (FDPI <= 72) {
            FDPI = 72;
        } else if (FDPI > 792) {
            FDPI = 792;
            FMaxZoom = round2(792 / (ppi / 100));
        }
        // A parse at the new resolution must replace the entities of the old one.
        fQuickPDF->SetPageParsed(page, false);
    }

    // The bitmap this render makes; the zoom cap is taken from it, not from the one it replaces.
    int width = RoundHalfEven(pageWidth * FDPI / 72 + 0.4999);
    int height = RoundHalfEven(pageHeight * FDPI / 72 + 0.4999);
    if (rotation == 90 || rotation == 270)
        std::swap(width, height);
    if (qint64(width) * height != 0)
        FMaxZoom = std::min(round2(262144.0 / std::max(width, height)) * 100, 400.0);

    if (AParse) {
        fQuickPDF->PDFParser()->SetPageString(fQuickPDF->GetPageContentToString());
        fQuickPDF->ParsePage(FDPI, page, fPDFDocument);
        fQuickPDF->SelectDocument(fPDFDocument);
    }
    if (!ADraw)
        return true;

    // Only what is shown is drawn now: the page fitted into the screen (never larger than the page at its
    // resolution). The viewers draw the part in view at the zoom's resolution when the estimator zooms in, and the
    // whole page at its resolution is drawn only for a caller that needs its pixels; the page's frame, the frame its
    // drawing coordinates are in, stays width x height whatever is drawn.
    if (qint64(width) * height > PdfPageRenderer::MaxPixels()) {
        fRenderError = QStringLiteral("The page is too large to render: %1 x %2 pixels.").arg(width).arg(height);
        return fail(kPDFRenderFailed);
    }
    const QSize full(width, height);
    const QSize shown = ShownSizeOnScreen(full);
    // The page is already drawn as it would be drawn now (a takeoff's opening asks for it more than once before its
    // first frame): the picture stays, and the parts drawn sharp for it keep coming.
    TShownPage wanted{fPDFDocument, page, FDPI, full, shown, layerStates(), 0};
    if (wanted.SameDrawing(fShownPage) && BitmapHdl().IsDrawnOnRequest() &&
        BitmapHdl().Shown().cacheKey() == fShownPage.Picture && DrawingBitmap().cacheKey() == fShownPage.Picture) {
        SetLastReturnCode(imaging::code::Success);
        return true;
    }
    const PdfDocumentLibrary::PageDrawer draw = fQuickPDF->DrawerOf(page);
    QImage drawn;
    QString why;
    if (draw)
        drawn = draw(double(FDPI) * shown.width() / width, shown, QRect(), &why);
    if (drawn.isNull()) {
        fRenderError = draw ? why : fQuickPDF->LastRenderError();
        return fail(kPDFRenderFailed);
    }
    if (!InstallShownPage(drawn, FDPI, full))
        return false;
    wanted.Picture = DrawingBitmap().cacheKey();
    fShownPage = wanted;
    return true;
}

QString TNXWVectorImage::layerStates() const
{
    QString states;
    const int layers = LayerCount();
    // The document's own layers (none for a page without optional content, whose one layer is always shown).
    if (fQuickPDF && fQuickPDF->GetOptionalContentConfigOrderCount(1) > 0)
        for (int i = 1; i <= layers; ++i)
            states += getLayerVisible(GetPDFOCGItemID(i)) ? QLatin1Char('1') : QLatin1Char('0');
    return states;
}

bool TNXWVectorImage::InstallShownPage(const QImage &shown, int dpi, const QSize &frame)
{
    // A page drawn elsewhere: what this image drew itself is no longer what it holds.
    fShownPage = TShownPage();
    if (!fQuickPDF || shown.isNull() || frame.isEmpty() || dpi <= 0)
        return fail(kPDFRenderFailed);
    selectOwn();
    const PdfDocumentLibrary::PageDrawer draw = fQuickPDF->DrawerOf(Page());
    if (!draw) {
        fRenderError = fQuickPDF->LastRenderError();
        return fail(kPDFRenderFailed);
    }
    const QImage drawn = shown.format() == QImage::Format_RGB888 ? shown : shown.convertToFormat(QImage::Format_RGB888);
    fRenderedDPI = double(dpi) * drawn.width() / frame.width();
    SetDrawingBitmap(drawn);
    // The page and the picture the viewers paint share one set of pixels.
    FreeBitmap();
    imaging::Bitmap bitmap;
    const int width = frame.width();
    bitmap.SetDrawnOnRequest(frame, drawn, [draw, dpi, width](const QSize &part, const QRect &clip) {
        QImage img = draw(double(dpi) * part.width() / width, part, clip, nullptr);
        if (!img.isNull() && img.format() != QImage::Format_RGB888)
            img = img.convertToFormat(QImage::Format_RGB888);
        return img;
    });
    bitmap.SetViewPerspective(imaging::TopLeft);
    SetBitmapHdl(bitmap);
    SetLastReturnCode(imaging::code::Success);
    UpdateDPI(dpi, dpi);
    return true;
}

void TNXWVectorImage::SelectDocument(int Document)
{
    if (fQuickPDF)
        fQuickPDF->SelectDocument(Document);
    fPDFDocument = Document;
}

int TNXWVectorImage::IsPDFLoaded(const QString &sFileName)
{
    if (!fQuickPDF || fQuickPDF->DocumentCount() == 0)
        return -1;
    const int remembered = fQuickPDF->SelectedDocument();
    int found = -1;
    // File names are compared exactly: a drawing's identity is its canonical path, and names from Windows projects
    // (another case, drive letters, backslashes) were resolved to an existing file once, when it was opened. On
    // this system two files may differ only by the case of a letter, so a case-folded match could reuse the wrong
    // document.
    for (int i = 1; i <= fQuickPDF->DocumentCount(); ++i) {
        const int id = fQuickPDF->GetDocumentID(i);
        fQuickPDF->SelectDocument(id);
        if (fQuickPDF->GetDocumentFileName() == sFileName) {
            found = id;
            break;
        }
    }
    fQuickPDF->SelectDocument(remembered);
    return found;
}

bool TNXWVectorImage::CanRemove(int ADocumentID)
{
    return CanDelete(ADocumentID, -1);
}

bool TNXWVectorImage::CanDelete(int ADocumentID, int APage)
{
    if (!fQuickPDF)
        return false;
    const int i = fQuickPDF->FindDocument(ADocumentID);
    if (i < 0)
        return true;
    if (i == 0)
        return false;
    return !fQuickPDF->Parsed(i, APage);
}

void TNXWVectorImage::DeleteDrawing(const QString &AFileName, int APage)
{
    if (fQuickPDF && FullFileName() == AFileName && CanDelete(fPDFDocument, APage))
        fQuickPDF->RemoveDocument(fPDFDocument);
}

void TNXWVectorImage::IterateEntities(int Layer)
{
    if (!fQuickPDF)
        return;
    fQuickPDF->OnEnumerateEntity = OnEnumerateEntity;
    fQuickPDF->EnumerateEntities(Layer, Page(), fPDFDocument);
}

QString TNXWVectorImage::getLayerName(int Index) const
{
    if (!fQuickPDF)
        return QString();
    selectOwn();
    return fQuickPDF->GetOptionalContentConfigOrderItemLabel(1, Index);
}

bool TNXWVectorImage::getLayerVisible(int Layer) const
{
    if (!fQuickPDF)
        return false;
    selectOwn();
    if (fQuickPDF->GetOptionalContentConfigOrderCount(1) <= 0)
        return true;
    return fQuickPDF->GetOptionalContentGroupVisible(Layer) == 1;
}

void TNXWVectorImage::setLayerVisible(int Layer, bool value)
{
    if (fQuickPDF && IsVector()) {
        selectOwn();
        fQuickPDF->SetOptionalContentGroupVisible(Layer, value ? 1 : 0);
    }
}

int TNXWVectorImage::GetPDFOCGItemID(int Layer) const
{
    if (!fQuickPDF)
        return 0;
    selectOwn();
    return fQuickPDF->GetOptionalContentConfigOrderItemID(1, Layer);
}

int TNXWVectorImage::GetPDFLayer(int AOCGItemID) const
{
    if (!fQuickPDF)
        return -1;
    const int count = LayerCount();
    for (int i = 1; i <= count; ++i)
        if (GetPDFOCGItemID(i) == AOCGItemID)
            return i;
    return -1;
}

int TNXWVectorImage::GetPageEntityCount(int APage) const
{
    if (!fQuickPDF)
        return 0;
    selectOwn();
    return fQuickPDF->GetPageEntityCount(APage);
}

int TNXWVectorImage::GetPageLayerCount(int APage) const
{
    if (!fQuickPDF)
        return 0;
    selectOwn();
    return fQuickPDF->GetPageLayerCount(APage);
}

void TNXWVectorImage::Assign(const TNXWVectorImage &Value)
{
    TNXWLEADImage::Assign(Value);
    FMaxZoom = Value.FMaxZoom;
    if (!fQuickPDF)
        fQuickPDF = Value.fQuickPDF;
    fPDFPaintInhibit = Value.fPDFPaintInhibit;
    if (Value.fQuickPDF) {
        fPDFDocument = Value.fPDFDocument;
        Value.fQuickPDF->SelectDocument(Value.fPDFDocument);
        Value.fQuickPDF->SelectPage(Value.TNXWLEADImage::Page());
        fUsingPDFLibrary = Value.fUsingPDFLibrary;
    }
}
