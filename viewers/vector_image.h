#pragma once
// The page image of a PDF page: a raster page image whose bitmap is drawn from a page of a document held in the
// program's one PDF document object instead of being read from a raster file. It chooses the resolution from the
// page's size, has the page parsed into vector entities on request, answers for the page's optional-content layers
// and hands the parsed entities to the viewer for snapping.
//
// The image never owns the document object: its holder creates one, hands it over through SetQuickPDF and frees it.
// Failures are kept as return codes (LastError reads them negated):
//   -100001          the page could not be drawn (ErrorMsg carries the renderer's reason)
//   -100002          the PDF has no vector content and is not to be shown through the PDF library
//   -100003 - e      the library could not load the file or stream (e is its error code)

#include "viewers/lead_image.h"
#include "viewers/pdf_library.h"

#include "platform/common/exception.h"

TVXL_DECLARE_EXCEPTION(ePDFException);

constexpr int kPDFRenderFailed = -100001;
constexpr int kPDFNotVector = -100002;
constexpr int kPDFLoadFailed = -100003;

// The size a page of `page` pixels is first drawn at: fitted into the screen, never larger than the page (a
// 1920 x 1080 screen when the size of the screen is not known).
QSize ShownSize(const QSize &page, const QSize &screen);
// The same on the primary screen, counted in its device pixels (twice its size in the windows' units at 200 %), so
// that the page fitted into a window is as sharp as the screen.
QSize ShownSizeOnScreen(const QSize &page);

// The message for a PDF library error code: the code's text, then " (code)"; "Unknown error" for other codes.
QString PDFErrorText(int code);

class TNXWVectorImage : public TNXWLEADImage
{
    Q_OBJECT

public:
    explicit TNXWVectorImage(QWidget *parent = nullptr);

    TNXWPDFLibrary *QuickPDF() const { return fQuickPDF; }
    void SetQuickPDF(TNXWPDFLibrary *value) { fQuickPDF = value; }
    int PDFDocument() const { return fPDFDocument; }
    void SetPDFDocument(int value);
    bool UsingPDFLibrary() const { return fUsingPDFLibrary; }
    void SetUsingPDFLibrary(bool value) { fUsingPDFLibrary = value; }
    bool QuickPDFError() const { return fQuickPDFError; }
    void SetQuickPDFError(bool value) { fQuickPDFError = value; }
    bool DoNotParse() const { return FDoNotParse; }
    void SetDoNotParse(bool value) { FDoNotParse = value; }
    // The highest zoom the viewer allows for this page, in percent.
    double MaxZoom() const { return FMaxZoom; }
    void SetMaxZoom(double value) { FMaxZoom = value; }
    // Set while several layers change at once; clearing it draws the page again.
    bool PDFPaintInhibit() const { return fPDFPaintInhibit; }
    void SetPDFPaintInhibit(bool value);
    TNXWEnumerateEntityEvent OnEnumerateEntity;

    // Resolution the bitmap was drawn and the page parsed at.
    int DPI() const { return FDPI; }
    // Resolution the page's shown copy was drawn at: the page fitted into the screen, DPI at most. The paint draws
    // more when zoomed in; the page's frame is DPI's whatever was drawn.
    double RenderedDPI() const { return fRenderedDPI; }
    int DocumentIndex() const;
    int EntityCount() const;
    TRect ImageRect() const;
    bool IsVector() const;
    int LayerCount() const;
    bool PageParsed() const;
    int PageRotation() const;
    // Whole inches.
    double PageWidth() const;

    int Page() const override;
    void SetPage(int value) override;
    int InfoTotalPages() const override;
    QString ErrorMsg() const override;

    // A raster file's page: the image then holds no PDF page.
    bool Load(const QString &sFileName, int iBitsPerPixel, int iPage, int iPages) override;
    // ADocument < 0 loads the file as a new document; 0 or more only selects the page of that document.
    bool LoadPDFFile(const QString &AFileName, int APage, int ADocument);
    bool LoadPDFStream(const QByteArray &AStream, int iPage);
    // Works out the resolution (unless one is forced through the bitmap's resolution), parses the page when AParse
    // and draws it when ADraw.
    bool QuickPDFToBitmap(bool ADraw, bool AParse);
    // Takes a copy of the selected page drawn elsewhere at the size it is shown at (frame: the whole page at dpi) as
    // this image's page, drawn on request from then on.
    bool InstallShownPage(const QImage &shown, int dpi, const QSize &frame);
    void SelectDocument(int Document);
    // The id of the loaded document of that file name (compared exactly), -1 when none.
    int IsPDFLoaded(const QString &sFileName);
    bool CanRemove(int ADocumentID);
    bool CanDelete(int ADocumentID, int APage);
    void DeleteDrawing(const QString &AFileName, int APage);
    void IterateEntities(int Layer);
    QString getLayerName(int Index) const;
    bool getLayerVisible(int Layer) const;
    void setLayerVisible(int Layer, bool value);
    int GetPDFOCGItemID(int Layer) const;
    int GetPDFLayer(int AOCGItemID) const;
    int GetPageEntityCount(int APage) const;
    int GetPageLayerCount(int APage) const;
    using TNXWLEADImage::Assign;
    void Assign(const TNXWVectorImage &Value);

private:
    // The document object works on its selected document: this image's one is selected before it is asked.
    void selectOwn() const;
    void dropDrawnPage();
    bool fail(int code);

    TNXWPDFLibrary *fQuickPDF = nullptr;
    int fPDFDocument = -1;
    bool fPDFPaintInhibit = false;
    bool fUsingPDFLibrary = false;
    bool fQuickPDFError = false;
    bool FDoNotParse = false;
    int FDPI = 0;
    double fRenderedDPI = 0;
    double FMaxZoom = 0;
    QString fRenderError;
    // What the page drawn by QuickPDFToBitmap was drawn of, and the picture it made: drawing the same page of the
    // same document at the same resolution and size with the same layers again would give the same pixels.
    struct TShownPage
    {
        int Document = -1;
        int Page = 0;
        int DPI = 0;
        QSize Frame, Shown;
        QString Layers;
        qint64 Picture = 0;
        bool SameDrawing(const TShownPage &o) const
        {
            return Document == o.Document && Page == o.Page && DPI == o.DPI && Frame == o.Frame && Shown == o.Shown &&
                   Layers == o.Layers;
        }
    };
    TShownPage fShownPage;
    QString layerStates() const;
};
