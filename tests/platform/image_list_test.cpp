/*
 * Tests TImageList: images are kept at the list's width and height, the mask colour turns
 * transparent, an index with no image gives a transparent image of the list size, and Draw paints
 * nothing for such an index.
 */
#include "platform/vcl/image_list.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

TEST(ImageList, MaskColourBecomesTransparent)
{
    TImageList list(4, 4);
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(QColor(128, 128, 0));
    img.setPixel(1, 2, qRgb(255, 0, 0));
    // AddMasked returns the new index, 0 for the first image; every olive pixel turns to alpha 0
    // while the red one stays.
    EXPECT_EQ(list.AddMasked(img, QColor(128, 128, 0)), 0);
    const QImage got = list.Image(0);
    EXPECT_EQ(qAlpha(got.pixel(0, 0)), 0);
    EXPECT_EQ(got.pixel(1, 2), qRgb(255, 0, 0));
}

TEST(ImageList, ImagesAreHeldInTheListSize)
{
    TImageList list(4, 3);
    QImage big(6, 6, QImage::Format_RGB32);
    big.fill(Qt::blue);
    QImage small(2, 2, QImage::Format_RGB32);
    small.fill(Qt::red);
    // The 6 x 6 image is cut to 4 x 3, keeping blue at (3, 2); the 2 x 2 image fills only its
    // corner, so (3, 2) of it is transparent.
    list.Add(big);
    list.Add(small);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Image(0).size(), QSize(4, 3));
    EXPECT_EQ(list.Image(0).pixel(3, 2), qRgb(0, 0, 255));
    EXPECT_EQ(list.Image(1).pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(list.Image(1).pixel(3, 2)), 0);

    // Indexes 5 and -1 hold no image but still give a transparent image of the list size.
    const QImage none = list.Image(5);
    EXPECT_EQ(none.size(), QSize(4, 3));
    EXPECT_EQ(qAlpha(none.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(list.Image(-1).pixel(0, 0)), 0);

    // Changing the size empties the list.
    list.SetSize(8, 8);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Width(), 8);
}

TEST(ImageList, DrawPaintsOnlyExistingImages)
{
    TImageList list(2, 2);
    QImage red(2, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    list.Add(red);
    QImage canvas(4, 4, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        list.Draw(p, 1, 1, 0);
        // Index 3 holds no image, so (0, 0) stays white.
        list.Draw(p, 0, 0, 3);
    }
    EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(canvas.pixel(2, 2), qRgb(255, 0, 0));
}

} // namespace
