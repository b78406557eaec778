#pragma once
// A list of images of one size: the icons of menus, tool bars and owner-drawn lists. Images are kept with an alpha
// channel; a mask colour given when an image is added becomes transparent.

#include <QColor>
#include <QImage>
#include <QList>

#include "platform/vcl/free_notification.h"

class QPainter;

// Forms keep image lists of their owners through TComponentRef: the owner may free one while a form still shows.
class TImageList : public TFreeNotifier
{
public:
    explicit TImageList(int width = 16, int height = 16);

    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    int Count() const { return static_cast<int>(fImages.size()); }

    // A new image size empties the list, as it always has: images of the old size do not fit it.
    void SetSize(int width, int height);
    void Clear();

    // Appends an image and returns its index. An image of another size is placed at the top left of the list's
    // size (cut or padded with transparency).
    int Add(const QImage &image);
    // As Add, with every pixel of the mask colour made transparent.
    int AddMasked(const QImage &image, const QColor &maskColor);

    // The image at index in the list's size; a transparent image for an index outside the list.
    QImage Image(int index) const;
    void Draw(QPainter &painter, int x, int y, int index) const;

private:
    QImage fitted(const QImage &image) const;

    int fWidth;
    int fHeight;
    QList<QImage> fImages;
};
