#pragma once
// Pixels of PDF pages: a whole page or a part of it at a resolution, in the pixel frame the page parser uses (origin
// top left, Y down, the page's own rotation applied), with optional-content groups switched off on request. No
// renderer or PDF library type is visible here.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <memory>
#include <mutex>

class PdfPageRenderer
{
public:
    PdfPageRenderer();
    ~PdfPageRenderer();
    PdfPageRenderer(const PdfPageRenderer &) = delete;
    PdfPageRenderer &operator=(const PdfPageRenderer &) = delete;

    // Takes the document (the bytes are shared, not copied). False with LastError() for a document that cannot be
    // opened: damaged, protected by a password other than the one given, or without pages.
    bool Load(const QByteArray &bytes, const QByteArray &password = QByteArray());
    bool LoadFile(const QString &fileName, const QByteArray &password = QByteArray());
    void Clear();
    bool IsLoaded() const;
    int PageCount() const;

    // The shown part of a page (1-based): CropBox cut to the MediaBox, in points, width and height exchanged for a
    // page turned by 90 or 270 degrees. An empty size for a page out of range.
    QSizeF PageSize(int page) const;
    // The page's /Rotate as 0, 90, 180 or 270.
    int PageRotation(int page) const;

    // Switches an optional-content group (by object number and generation) on or off for the following renders;
    // a group never switched keeps the document's default state.
    void SetLayerVisible(int objectNumber, int generation, bool visible);
    void ResetLayers();

    // Renders the part clip of a page (the whole frame when clip is empty) whose frame at dpi is frame pixels: a
    // point (x, y) of the page lands at (x * dpi / 72, frame height - y * dpi / 72) after the page's rotation,
    // measured from the shown part's lower-left corner. The result is 24 bits per pixel on white, clip.size() big;
    // a null image with LastError() when the page cannot be rendered or the bitmap would be too large.
    QImage Render(int page, double dpi, const QSize &frame, const QRect &clip = QRect());

    QString LastError() const;

    // Largest bitmap Render produces, in pixels.
    static qint64 MaxPixels();
    static void SetMaxPixels(qint64 pixels);
    // Largest piece drawn at once: bigger bitmaps are drawn in tiles, so the renderer's own 32-bit buffer stays
    // this small whatever the page (at least 65536).
    static qint64 TilePixels();
    static void SetTilePixels(qint64 pixels);

    // Held by whoever switches the layers and renders as one step: the viewers draw zoomed parts of a page on a
    // worker thread while the program's own thread may render the same document.
    std::mutex &Serial() const { return fSerial; }

private:
    struct Data;
    std::unique_ptr<Data> d;
    mutable std::mutex fSerial;
};
