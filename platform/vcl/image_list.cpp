/*
 * Keeps images of one size: each added image goes through fitted, which draws it at the top left
 * of a transparent canvas of fWidth by fHeight, cutting or padding it. AddMasked clears the pixels
 * of the mask colour before handing the image to Add. Image answers a blank canvas for an index
 * outside the list, and Draw then draws nothing.
 */
#include "platform/vcl/image_list.h"

#include <QPainter>

#include <algorithm>

// Sizes below 1 become 1, so a zero or negative size still gives a canvas with pixels.
TImageList::TImageList(int width, int height) : fWidth(std::max(width, 1)), fHeight(std::max(height, 1)) {}

void TImageList::SetSize(int width, int height)
{
    fWidth = std::max(width, 1);
    fHeight = std::max(height, 1);
    fImages.clear();
}

void TImageList::Clear()
{
    fImages.clear();
}

QImage TImageList::fitted(const QImage &image) const
{
    QImage out(fWidth, fHeight, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter p(&out);
        // Source copies the image's pixels with their own alpha instead of blending them over the
        // transparent fill.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, image);
    }
    return out;
}

int TImageList::Add(const QImage &image)
{
    fImages.append(fitted(image));
    return Count() - 1;
}

int TImageList::AddMasked(const QImage &image, const QColor &maskColor)
{
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    // Only the colour bits are compared and alpha is ignored: for a mask colour of 0xFFFF00FF, a
    // pixel 0x80FF00FF also matches and becomes 0.
    const QRgb mask = maskColor.rgb() & 0x00FFFFFF;
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == mask)
                line[x] = 0;
    }
    return Add(img);
}

QImage TImageList::Image(int index) const
{
    if (index < 0 || index >= Count())
        return fitted(QImage());
    return fImages[index];
}

void TImageList::Draw(QPainter &painter, int x, int y, int index) const
{
    if (index >= 0 && index < Count())
        painter.drawImage(x, y, fImages[index]);
}
