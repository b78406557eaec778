#include "platform/pdf/pdf_renderer.h"

#include "platform/pdf/pdf_document.h"
#include "platform/pdf/qpdf_compat.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

std::atomic<qint64> gMaxPixels{qint64(1) << 28};
std::atomic<qint64> gTilePixels{qint64(1) << 26};
constexpr int kTileMaxWidth = 8192;

struct PageGeometry
{
    double Left = 0, Bottom = 0; // lower-left corner of the shown part, user space
    double Width = 612, Height = 792; // shown part before rotation
    int Rotation = 0;
    double ShownWidth() const { return Rotation % 180 ? Height : Width; }
    double ShownHeight() const { return Rotation % 180 ? Width : Height; }
};

bool readBox(QPDFObjectHandle obj, double &l, double &b, double &r, double &t)
{
    if (!obj.isArray() || obj.getArrayNItems() != 4)
        return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        QPDFObjectHandle item = obj.getArrayItem(i);
        if (!item.isNumber())
            return false;
        v[i] = item.getNumericValue();
        if (!std::isfinite(v[i]))
            return false;
    }
    l = std::min(v[0], v[2]);
    r = std::max(v[0], v[2]);
    b = std::min(v[1], v[3]);
    t = std::max(v[1], v[3]);
    return true;
}

// The same shown part and rotation the renderer itself uses: an unreadable or empty MediaBox is a letter page, an
// unreadable or empty CropBox is the MediaBox.
PageGeometry geometryOf(QPDFPageObjectHelper page)
{
    PageGeometry g;
    double ml = 0, mb = 0, mr = 612, mt = 792;
    if (!readBox(page.getAttribute("/MediaBox", false), ml, mb, mr, mt) || mr <= ml || mt <= mb) {
        ml = mb = 0;
        mr = 612;
        mt = 792;
    }
    double cl, cb, cr, ct;
    if (readBox(page.getAttribute("/CropBox", false), cl, cb, cr, ct) && cr > cl && ct > cb) {
        cl = std::max(cl, ml);
        cb = std::max(cb, mb);
        cr = std::min(cr, mr);
        ct = std::min(ct, mt);
    } else {
        cl = ml, cb = mb, cr = mr, ct = mt;
    }
    g.Left = cl;
    g.Bottom = cb;
    g.Width = std::max(0.0, cr - cl);
    g.Height = std::max(0.0, ct - cb);
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (rotate.isNumber()) {
        const double v = rotate.getNumericValue();
        const long long quarter = std::isfinite(v) && std::abs(v) < 1e9 ? static_cast<long long>(v) / 90 : 0;
        g.Rotation = static_cast<int>(((quarter % 4) + 4) % 4) * 90;
    }
    return g;
}

// The user-space rectangle that shows exactly the frame pixels of r (frame coordinates, Y down) at scale s.
void userBoxOf(const PageGeometry &g, double s, int frameHeight, const QRect &r, double box[4])
{
    const double u0 = r.left() / s, u1 = (r.right() + 1) / s;
    const double v0 = (frameHeight - (r.bottom() + 1)) / s, v1 = (frameHeight - r.top()) / s;
    const double W = g.ShownWidth(), H = g.ShownHeight();
    double x0, x1, y0, y1;
    switch (g.Rotation) {
    case 90: // shown (u, v) = (y, H - x)
        x0 = H - v1, x1 = H - v0, y0 = u0, y1 = u1;
        break;
    case 180: // (W - x, H - y)
        x0 = W - u1, x1 = W - u0, y0 = H - v1, y1 = H - v0;
        break;
    case 270: // (W - y, x)
        x0 = v0, x1 = v1, y0 = W - u1, y1 = W - u0;
        break;
    default:
        x0 = u0, x1 = u1, y0 = v0, y1 = v1;
    }
    box[0] = g.Left + x0;
    box[1] = g.Bottom + y0;
    box[2] = g.Left + x1;
    box[3] = g.Bottom + y1;
}

// One row of non-premultiplied ARGB pixels as 24-bit pixels on white. Most of a drawing is paper the renderer left
// transparent, and most ink is opaque: runs of either are written whole; only the edges of anti-aliased strokes are
// blended. `out` may be the same memory as `in`: each pixel is read before its three bytes, which never reach past
// it, are written.
void composeRowOnWhite(const QRgb *in, uchar *out, int w)
{
    int x = 0;
    while (x < w) {
        int run = x;
        while (run < w && (in[run] >> 24) == 0)
            ++run;
        if (run > x) {
            std::memset(out + 3 * x, 0xff, static_cast<size_t>(run - x) * 3);
            x = run;
            continue;
        }
        const QRgb p = in[x];
        const unsigned a = p >> 24;
        unsigned r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
        if (a != 255) {
            const unsigned white = 255 * (255 - a);
            r = (r * a + white + 127) / 255;
            g = (g * a + white + 127) / 255;
            b = (b * a + white + 127) / 255;
        }
        out[3 * x] = static_cast<uchar>(r);
        out[3 * x + 1] = static_cast<uchar>(g);
        out[3 * x + 2] = static_cast<uchar>(b);
        ++x;
    }
}

// PDFium hands back non-premultiplied ARGB with the page background transparent; the result is opaque on white.
// Every pixel of the tile is written, so the result needs no fill of its own.
void paintOnWhite(QImage &out, const QImage &tile, QPoint at)
{
    const QImage src = tile.format() == QImage::Format_ARGB32 ? tile : tile.convertToFormat(QImage::Format_ARGB32);
    const int w = std::min(src.width(), out.width() - at.x());
    const int h = std::min(src.height(), out.height() - at.y());
    const qsizetype inStride = src.bytesPerLine();
    const qsizetype outStride = out.bytesPerLine();
    const uchar *inBits = src.constBits();
    uchar *outBits = out.bits() + at.y() * outStride + 3 * at.x();
    for (int y = 0; y < h; ++y) {
        composeRowOnWhite(reinterpret_cast<const QRgb *>(inBits + y * inStride), outBits + y * outStride, w);
    }
}

// The renderer's whole-page image made the 24-bit page on white in its own pixels: every row is rewritten three
// bytes a pixel from its start, always behind the four-byte pixels still to be read, so the page is neither
// allocated nor copied a second time. The result keeps the renderer's image alive as its buffer.
QImage onWhiteInPlace(QImage rendered)
{
    if (rendered.format() != QImage::Format_ARGB32)
        rendered = rendered.convertToFormat(QImage::Format_ARGB32);
    uchar *bits = rendered.bits();
    if (!bits)
        return {};
    const int w = rendered.width(), h = rendered.height();
    const qsizetype bpl = rendered.bytesPerLine();
    for (int y = 0; y < h; ++y) {
        uchar *row = bits + y * bpl;
        composeRowOnWhite(reinterpret_cast<const QRgb *>(row), row, w);
    }
    auto *owner = new QImage(rendered);
    return QImage(bits, w, h, bpl, QImage::Format_RGB888, [](void *p) { delete static_cast<QImage *>(p); }, owner);
}

QString loadErrorText(QPdfDocument::Error e)
{
    switch (e) {
    case QPdfDocument::Error::IncorrectPassword:
        return QStringLiteral("The document is protected by a password.");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("The document is encrypted in a way that is not supported.");
    case QPdfDocument::Error::FileNotFound:
        return QStringLiteral("File not found.");
    case QPdfDocument::Error::InvalidFileFormat:
        return QStringLiteral("The file is not a readable PDF document.");
    default:
        return QStringLiteral("The document could not be opened.");
    }
}

// A PDF held in memory and opened by the renderer; the bytes outlive the document that reads them.
struct RenderDocument
{
    QByteArray Bytes;
    std::shared_ptr<Buffer> Owner; // keeps Bytes valid when they wrap a writer's buffer
    QBuffer Device;
    QPdfDocument Doc;

    QPdfDocument::Error Open(const QByteArray &bytes, const QByteArray &password)
    {
        Bytes = bytes;
        Device.setData(Bytes);
        if (!Device.open(QIODevice::ReadOnly))
            return QPdfDocument::Error::Unknown;
        if (!password.isEmpty())
            Doc.setPassword(QString::fromUtf8(password));
        Doc.load(&Device);
        if (Doc.status() != QPdfDocument::Status::Ready)
            return Doc.error() == QPdfDocument::Error::None ? QPdfDocument::Error::Unknown : Doc.error();
        return QPdfDocument::Error::None;
    }
};

} // namespace

struct PdfPageRenderer::Data
{
    QByteArray Bytes;
    QByteArray Password;
    std::unique_ptr<RenderDocument> Original;
    std::unique_ptr<QPDF> Pdf; // geometry, and the source of every edited copy
    std::vector<QPDFPageObjectHelper> Pages;
    std::map<std::pair<int, int>, bool> Layers;
    QString Error;

    QImage Fail(const QString &text)
    {
        Error = text;
        return QImage();
    }
    std::unique_ptr<RenderDocument> MakeCopy(int page, double s, int frameHeight, const std::vector<QRect> &tiles);
};

PdfPageRenderer::PdfPageRenderer() : d(std::make_unique<Data>()) {}
PdfPageRenderer::~PdfPageRenderer() = default;

qint64 PdfPageRenderer::MaxPixels()
{
    return gMaxPixels.load();
}

void PdfPageRenderer::SetMaxPixels(qint64 pixels)
{
    gMaxPixels.store(std::max<qint64>(1, pixels));
}

qint64 PdfPageRenderer::TilePixels()
{
    return gTilePixels.load();
}

void PdfPageRenderer::SetTilePixels(qint64 pixels)
{
    gTilePixels.store(std::max<qint64>(65536, pixels));
}

void PdfPageRenderer::Clear()
{
    d->Original.reset();
    d->Pages.clear();
    d->Pdf.reset();
    d->Bytes.clear();
    d->Password.clear();
    d->Layers.clear();
}

bool PdfPageRenderer::IsLoaded() const
{
    return d->Original != nullptr;
}

bool PdfPageRenderer::LoadFile(const QString &fileName, const QByteArray &password)
{
    Clear();
    if (!QFileInfo::exists(fileName)) {
        d->Error = QStringLiteral("File not found.");
        return false;
    }
    QByteArray bytes;
    QString error;
    if (!ReadPdfFile(fileName, &bytes, nullptr, &error)) {
        d->Error = error;
        return false;
    }
    return Load(bytes, password);
}

bool PdfPageRenderer::Load(const QByteArray &bytes, const QByteArray &password)
{
    Clear();
    d->Error.clear();
    // qpdf looks first: Qt's PDF module leaks a little on every document its renderer refuses, so what qpdf
    // already refuses never gets there.
    std::unique_ptr<QPDF> pdf;
    try {
        pdf = std::make_unique<QPDF>();
        pdf->setSuppressWarnings(true);
        pdf->processMemoryFile("document", bytes.constData(), static_cast<size_t>(bytes.size()),
                               password.isEmpty() ? nullptr : password.constData());
        d->Pages = QPDFPageDocumentHelper(*pdf).getAllPages();
    } catch (const QPDFExc &ex) {
        d->Pages.clear();
        d->Error = ex.getErrorCode() == qpdf_e_password ? loadErrorText(QPdfDocument::Error::IncorrectPassword)
                                                         : loadErrorText(QPdfDocument::Error::InvalidFileFormat);
        return false;
    } catch (const std::exception &ex) {
        d->Pages.clear();
        d->Error = QStringLiteral("The document could not be read: %1").arg(QString::fromUtf8(ex.what()));
        return false;
    }
    if (d->Pages.empty()) {
        d->Error = QStringLiteral("The document has no pages.");
        return false;
    }
    auto original = std::make_unique<RenderDocument>();
    const QPdfDocument::Error e = original->Open(bytes, password);
    if (e != QPdfDocument::Error::None) {
        d->Pages.clear();
        d->Error = loadErrorText(e);
        return false;
    }
    // Both readers must agree on the pages, or a page number would name different pages to each of them.
    if (d->Pages.size() != static_cast<size_t>(original->Doc.pageCount())) {
        d->Pages.clear();
        d->Error = QStringLiteral("The document's page tree is damaged.");
        return false;
    }
    d->Pdf = std::move(pdf);
    d->Bytes = bytes;
    d->Password = password;
    d->Original = std::move(original);
    return true;
}

int PdfPageRenderer::PageCount() const
{
    return IsLoaded() ? static_cast<int>(d->Pages.size()) : 0;
}

QSizeF PdfPageRenderer::PageSize(int page) const
{
    if (page < 1 || page > PageCount())
        return QSizeF();
    try {
        const PageGeometry g = geometryOf(d->Pages[page - 1]);
        return QSizeF(g.ShownWidth(), g.ShownHeight());
    } catch (const std::exception &) {
        return QSizeF();
    }
}

int PdfPageRenderer::PageRotation(int page) const
{
    if (page < 1 || page > PageCount())
        return 0;
    try {
        return geometryOf(d->Pages[page - 1]).Rotation;
    } catch (const std::exception &) {
        return 0;
    }
}

void PdfPageRenderer::SetLayerVisible(int objectNumber, int generation, bool visible)
{
    d->Layers[{objectNumber, generation}] = visible;
}

void PdfPageRenderer::ResetLayers()
{
    d->Layers.clear();
}

QString PdfPageRenderer::LastError() const
{
    return d->Error;
}

namespace {

// Writes the states asked for into the default configuration, which is the one a renderer shows. The usage
// application array could turn a group back on, so it goes.
void applyLayerStates(QPDF &pdf, const std::map<std::pair<int, int>, bool> &layers)
{
    QPDFObjectHandle ocp = pdf.getRoot().getKey("/OCProperties");
    if (!ocp.isDictionary())
        return;
    QPDFObjectHandle config = ocp.getKey("/D");
    if (!config.isDictionary()) {
        config = QPDFObjectHandle::newDictionary();
        ocp.replaceKey("/D", config);
    }
    config.removeKey("/AS");
    for (const auto &[id, visible] : layers) {
        const QPDFObjGen og(id.first, id.second);
        QPDFObjectHandle group = pdf.getObjectByObjGen(og);
        if (!group.isDictionary())
            continue;
        for (const char *key : {"/ON", "/OFF"}) {
            QPDFObjectHandle list = config.getKey(key);
            QPDFObjectHandle kept = QPDFObjectHandle::newArray();
            if (list.isArray())
                for (int i = 0; i < list.getArrayNItems(); ++i) {
                    QPDFObjectHandle item = list.getArrayItem(i);
                    if (!(item.isIndirect() && item.getObjGen() == og))
                        kept.appendItem(item);
                }
            if (key == std::string_view(visible ? "/ON" : "/OFF"))
                kept.appendItem(group);
            config.replaceKey(key, kept);
        }
    }
}

} // namespace

// A document of one page per tile, each page the asked page with its boxes set to the tile's part of the frame, so
// the renderer draws every tile at exactly the frame's scale, whatever the page's size or rotation.
std::unique_ptr<RenderDocument> PdfPageRenderer::Data::MakeCopy(int page, double s, int frameHeight,
                                                                const std::vector<QRect> &tiles)
{
    QPDF src;
    src.setSuppressWarnings(true);
    src.processMemoryFile("document", Bytes.constData(), static_cast<size_t>(Bytes.size()),
                          Password.isEmpty() ? nullptr : Password.constData());
    if (!Layers.empty())
        applyLayerStates(src, Layers);
    std::vector<QPDFPageObjectHelper> srcPages = QPDFPageDocumentHelper(src).getAllPages();
    if (page < 1 || static_cast<size_t>(page) > srcPages.size())
        throw std::runtime_error("page out of range");
    QPDFPageObjectHelper srcPage = srcPages[static_cast<size_t>(page - 1)];
    const PageGeometry g = geometryOf(srcPage);
    // Annotations are not drawn; copying them would only drag the document's forms along.
    srcPage.getObjectHandle().removeKey("/Annots");

    QPDF dst;
    dst.emptyPDF();
    dst.setSuppressWarnings(true);
    QPDFObjectHandle ocp = src.getRoot().getKey("/OCProperties");
    if (ocp.isDictionary()) {
        // Copied as one indirect object so its groups are the very objects the page's resources name.
        if (!ocp.isIndirect())
            ocp = src.makeIndirectObject(ocp);
        dst.getRoot().replaceKey("/OCProperties", dst.copyForeignObject(ocp));
    }
    QPDFPageDocumentHelper pages(dst);
    for (size_t i = 0; i < tiles.size(); ++i)
        pages.addPage(srcPage, false);
    std::vector<QPDFPageObjectHelper> dstPages = pages.getAllPages();
    for (size_t i = 0; i < tiles.size() && i < dstPages.size(); ++i) {
        double box[4];
        userBoxOf(g, s, frameHeight, tiles[i], box);
        QPDFObjectHandle rect =
            QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(box[0], box[1], box[2], box[3]));
        QPDFObjectHandle dict = dstPages[i].getObjectHandle();
        dict.replaceKey("/MediaBox", rect);
        dict.replaceKey("/CropBox", rect.shallowCopy());
    }

    QPDFWriter writer(dst);
    writer.setOutputMemory();
    writer.setCompressStreams(false);
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
    auto copy = std::make_unique<RenderDocument>();
    copy->Owner = writer.getBufferSharedPointer();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(copy->Owner->getBuffer()),
                                                     static_cast<qsizetype>(copy->Owner->getSize()));
    if (copy->Open(bytes, QByteArray()) != QPdfDocument::Error::None ||
        copy->Doc.pageCount() != static_cast<int>(tiles.size()))
        throw std::runtime_error("the prepared page could not be opened");
    return copy;
}

QImage PdfPageRenderer::Render(int page, double dpi, const QSize &frame, const QRect &clipRect)
{
    d->Error.clear();
    if (!IsLoaded())
        return d->Fail(QStringLiteral("No document is loaded."));
    if (page < 1 || page > PageCount())
        return d->Fail(QStringLiteral("Page %1 does not exist.").arg(page));
    if (!std::isfinite(dpi) || dpi <= 0 || frame.isEmpty())
        return d->Fail(QStringLiteral("Invalid resolution or bitmap size."));
    const QRect whole(QPoint(0, 0), frame);
    const QRect clip = clipRect.isEmpty() ? whole : clipRect;
    const qint64 pixels = qint64(clip.width()) * clip.height();
    if (pixels > MaxPixels())
        return d->Fail(QStringLiteral("The page is too large to render: %1 x %2 pixels.")
                           .arg(clip.width())
                           .arg(clip.height()));
    const double s = dpi / 72.0;
    PageGeometry g;
    try {
        g = geometryOf(d->Pages[static_cast<size_t>(page - 1)]);
    } catch (const std::exception &ex) {
        return d->Fail(QStringLiteral("The page could not be read: %1").arg(QString::fromUtf8(ex.what())));
    }
    // The renderer stretches the page over the bitmap it is given: for a frame within a pixel of the page's size
    // at this resolution that is the frame itself, and the original document can be drawn as it is.
    const bool fitsFrame = std::abs(g.ShownWidth() * s - frame.width()) < 1.0 &&
                           std::abs(g.ShownHeight() * s - frame.height()) < 1.0;
    if (d->Layers.empty() && clip == whole && fitsFrame && pixels <= TilePixels()) {
        QImage img = d->Original->Doc.render(page - 1, frame);
        if (!img.isNull())
            img = onWhiteInPlace(std::move(img));
        if (img.isNull())
            return d->Fail(QStringLiteral("The page could not be rendered."));
        return img;
    }

    QImage out(clip.size(), QImage::Format_RGB888);
    if (out.isNull())
        return d->Fail(QStringLiteral("Not enough memory for a bitmap of %1 x %2 pixels.")
                           .arg(clip.width())
                           .arg(clip.height()));

    const int tileWidth = static_cast<int>(std::min<qint64>({clip.width(), kTileMaxWidth, TilePixels()}));
    const int tileHeight = static_cast<int>(std::clamp<qint64>(TilePixels() / tileWidth, 1, clip.height()));
    std::vector<QRect> tiles;
    for (int y = clip.top(); y <= clip.bottom(); y += tileHeight)
        for (int x = clip.left(); x <= clip.right(); x += tileWidth)
            tiles.emplace_back(x, y, std::min(tileWidth, clip.right() + 1 - x),
                               std::min(tileHeight, clip.bottom() + 1 - y));
    std::unique_ptr<RenderDocument> copy;
    try {
        copy = d->MakeCopy(page, s, frame.height(), tiles);
    } catch (const std::exception &ex) {
        return d->Fail(QStringLiteral("The page could not be prepared for rendering: %1")
                           .arg(QString::fromUtf8(ex.what())));
    }
    for (size_t i = 0; i < tiles.size(); ++i) {
        const QImage img = copy->Doc.render(static_cast<int>(i), tiles[i].size());
        if (img.isNull())
            return d->Fail(QStringLiteral("The page could not be rendered."));
        paintOnWhite(out, img, tiles[i].topLeft() - clip.topLeft());
    }
    return out;
}
