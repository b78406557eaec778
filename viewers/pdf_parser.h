#pragma once
// The content-stream parser of PDF pages: turns the content of one page into vector entities by layer, in pixels
// of the page bitmap at the parse resolution.
//
// TQuickPDFParser prepares a page (layers, optional-content order, page box) and keeps per-document tables of the
// layers, the layers used by each page and which pages are parsed; TPDFParser interprets the content; and
// TPDFParsePicasso collects the path being built.

#include "viewers/pdf_entity.h"

#include "platform/pdf/pdf_colour.h"
#include "platform/pdf/pdf_document.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class TNXWPDFLibrary;

// A 2-D affine matrix: X' = m11 x + m21 y + dx, Y' = m12 x + m22 y + dy.
struct TPDFMatrix
{
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    TNXWRealPoint Transform(double x, double y) const
    {
        return {m11 * x + m21 * y + dx, m12 * x + m22 * y + dy};
    }
    // The matrix that applies a first, then b.
    static TPDFMatrix Multiply(const TPDFMatrix &a, const TPDFMatrix &b);
};

// A layer of a document: the optional-content group behind it (0 for the default layer), the group's object number
// (-1 when unknown) and its name.
struct TLayerOCGArrayEntry
{
    qint32 OCG = 0;
    qint32 ObjectNumber = -1;
    QString Name;
};
using TLayerOCGArray = std::vector<TLayerOCGArrayEntry>;

struct TLayerArrayEntry
{
    qint32 LayerNo = 0;
    qint32 OCG = 0;
    QString Name;
};
using TLayerArray = std::vector<TLayerArrayEntry>;

// The layers that hold content on one page, ascending.
struct TPageLayerArrayEntry
{
    qint32 Page = 0; // not filled
    TLayerArray Layers;
};
using TPageLayerArray = std::vector<TPageLayerArrayEntry>;

// The graphics state saved by q and restored by Q.
struct TNXWPDFGraphicsState
{
    double XPos = 110, YPos = 700; // current point in bitmap pixels
    TColor FillColor = 0;
    TColor StrokeColor = 0;
    QString FillColorSpace = QStringLiteral("DeviceGray");
    QString StrokeColorSpace = QStringLiteral("DeviceGray");
    PdfColourSpace FillSpace;
    PdfColourSpace StrokeSpace;
    double LineWidth = 1;
    qint32 LineCap = 0;
    qint32 LineJoin = 0;
    double MiterLimit = 10;
    TPDFMatrix CTM;
    TPDFMatrix TM;
    TPDFMatrix TLM;
    double TextScaling = 100;
    double TextSize = 12;
    QString TextFont; // with its leading "/"; empty: no font selected
    double TextLeading = 0;
    double CharSpacing = 0;
    double WordSpacing = 0;
    double TextRise = 0;
    qint32 TextRenderingMode = 0;
    double StrokeAlpha = 1;
    double FillAlpha = 1;
    TPDFFillMode FillMode = pfUnknown;
    double DashPhase = 0;
    std::vector<double> DashArray;
};

struct TNXWMCStackEntry
{
    bool Visible = true;
    qint32 Layer = 1;
};
using TNXWMCStack = std::vector<TNXWMCStackEntry>;

// Collects the path being built, vertex by vertex, in bitmap pixels.
class TPDFParsePicasso
{
public:
    void BeginPath() { FPath.clear(); }
    void MoveTo(double NewX, double NewY) { FPath.push_back({{NewX, NewY}, ept_Move}); }
    void AddLineToPath(double EndX, double EndY) { FPath.push_back({{EndX, EndY}, ept_Line}); }
    void AddBezierToPath(double CtAX, double CtAY, double CtBX, double CtBY, double EndX, double EndY);
    // Back to the start of the subpath (the last move, else the first vertex) unless already there.
    void ClosePath();
    void NullPath() { FPath.clear(); }
    void SetLineWidth(double Width) { FLineWidth = Width; }
    void SetStrokeColor(TColor Color) { FLineColor = Color; }
    void SetFillMode(TPDFFillMode Mode) { FFillMode = Mode; }
    void SetClippingPath(TPDFFillMode Mode)
    {
        FFillMode = Mode;
        FIsClippingPath = true;
    }

    double FLineWidth = 0;
    TNXWObjPointArray FPath;
    TColor FLineColor = 0;
    TPDFFillMode FFillMode = pfUnknown;
    bool FIsClippingPath = false;
};

// Interprets one page's content. The caller sets the inputs (page string, DPI, crop type, page dictionary, the
// document's groups and layer table, the number of layers) and calls Parse; the results are the entities by
// layer, the layer string and the error text (empty when the content ran through).
class TPDFParser
{
public:
    TPDFParser();
    ~TPDFParser();

    // Inputs.
    double FDPI = 72;
    qint32 FCropType = 2;
    std::vector<PdfOptionalContentGroup> FOCGStateList;
    PdfObject FPageDict;
    TLayerOCGArray FLayers; // the document's layer table, indexed by layer number
    qint32 FDocument = 0;
    QByteArray FPageString;
    qint32 FLayerCount = 2; // layers of FEntities, layer 0 included

    // Results.
    QString FErrorDesc;
    qint32 FMaxX = 0, FMaxY = 0;
    TPDFMatrix StartMatrix;
    TNXWPDFEntityArrayByLayer FEntities;
    QString FLayerString;
    QByteArray FOperandString;

    void Parse();
    void ClearCachedResources();

    // Limits on what one page may produce; reaching one ends the interpretation with an error.
    static qint64 MaxEntities();
    static qint64 MaxVertices();
    static void SetLimits(qint64 maxEntities, qint64 maxVertices);

private:
    struct Interpreter;
    friend struct Interpreter;
    void SetupFrame();
};

// Runs page parses for the document object and keeps the per-document tables.
class TQuickPDFParser
{
public:
    TQuickPDFParser();
    ~TQuickPDFParser();

    void SetQuickPDF(TNXWPDFLibrary *Value) { FQuickPDF = Value; }

    qint32 Document() const { return FDocument; }
    void SetDocument(qint32 Value);
    void SetArrayLengths(qint32 ADoc, qint32 APageCount);
    // The content to parse. When none is set, the parse reads the page's own content; either way a parse uses it
    // up, so a later page is never parsed with the content of an earlier one.
    void SetPageString(const QByteArray &Value) { FPageString = Value; }

    // 1 parsed now, 2 parsed before (nothing done), 0 when the document has no pages.
    qint32 ParsePage(double DPI, qint32 Page, TNXWPDFLibrary *QuickPDF);
    // The page the last ParsePage worked on, after clamping to the document's pages.
    qint32 ParsedPage() const { return FParsedPage; }
    // The error text of the last parse: empty when its content ran through. A page that met a fault still counts
    // as parsed with the entities found before it; this says what went wrong.
    QString LastRenderError() const { return FLastRenderError; }
    void SetLastRenderError(const QString &Value) { FLastRenderError = Value; }

    bool GetDocPageParsed(qint32 ADoc, qint32 APage) const;
    void SetDocPageParsed(qint32 ADoc, qint32 APage, bool Value);
    bool Parsed(qint32 ADoc, qint32 APage) const;
    QString GetLayerName(qint32 ALayer) const;
    qint32 GetLayerOCG(qint32 ALayer) const;
    qint32 GetPageLayerCount(qint32 APage) const;
    qint32 GetPageLayerLayer(qint32 APage, qint32 ALayer) const;
    QString GetPageLayerName(qint32 APage, qint32 ALayer) const;
    qint32 GetPageLayerOCG(qint32 APage, qint32 ALayer) const;
    void AddLayer();
    void AddEntity(qint32 ALayer, const TNXWPDFEntity &AEntity);
    bool GetEntity(qint32 Layer, qint32 Ent_No, TNXWPDFEntity &theEntity) const;
    bool NextEntity(qint32 Layer, qint32 Ent_No, TNXWPDFEntity &theEntity) const;
    void RemoveDocument(qint32 ADoc);

    qint32 RenderCropType() const { return FRenderCropType; }
    void SetRenderCropType(qint32 Value) { FRenderCropType = Value; }
    const TNXWPDFEntityArrayByLayer &Entities() const { return FEntities; }
    const QByteArray &OperandString() const { return FOperandString; }

private:
    const TLayerArray *PageLayers(qint32 APage) const;

    QString FLastRenderError;
    TNXWPDFLibrary *FQuickPDF = nullptr;
    qint32 FRenderCropType = 2;
    TNXWPDFEntityArrayByLayer FEntities;
    QByteArray FOperandString;
    std::vector<TLayerOCGArray> FDocLayerOCGArray;
    std::vector<TPageLayerArray> FDocPageLayerArray;
    qint32 FDocument = 0;
    std::vector<std::vector<bool>> FDocPageParsedArray;
    QByteArray FPageString;
    std::vector<PdfOrderItem> OrderItems;
    qint32 FParsedPage = 0;
};
