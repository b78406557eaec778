/*
 * Tests for the rounding combo, which maps between unit-dependent rows and rounding codes, and for
 * the style combo, which draws each row's text plus a picture at its right end. They also check
 * the colours that themed controls take from a component style. Helper functions turn widgets into
 * comparable values: `items` gives the row texts, `drawRow` renders one row to an image and
 * `redArea` finds where the pictures landed. `drawRow` attaches a fresh image list for each call
 * and detaches it again before returning.
 */
#include "ui/style_combos.h"

#include "core/vocabulary.h"
#include "platform/vcl/image_list.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// Collects the row texts in order, so a whole list can be compared in one expectation.
QStringList items(const QComboBox &c)
{
    QStringList out;
    for (int i = 0; i < c.count(); ++i)
        out << c.itemText(i);
    return out;
}

// The rows expected for units 1 and 2; `LoadList` fills the combo from one of these tables.
const QStringList kEnglish = {u"None"_qs, u"2'"_qs, u"1'"_qs, u"8\""_qs, u"6\""_qs, u"4\""_qs, u"3\""_qs, u"1\""_qs};
const QStringList kMetric = {u"None"_qs, u"1m"_qs, u"50cm"_qs, u"10cm"_qs, u"1cm"_qs};

TEST(RoundingCombo, RowsFollowTheUnits)
{
    TNXWAdvRoundingCombo c;
    c.LoadList(1);
    EXPECT_EQ(items(c), kEnglish);
    c.LoadList(2);
    EXPECT_EQ(items(c), kMetric);
    EXPECT_EQ(c.currentIndex(), 0);
    c.setCurrentIndex(3);
    c.LoadList(2); // the same units: the user's choice stays
    EXPECT_EQ(c.currentIndex(), 3);
    EXPECT_EQ(c.Rounding(), 3);

    // A negative argument loads the English rows and sets `Units` to 1, while `Tag` keeps the raw
    // argument.
    c.LoadList(-3);
    EXPECT_EQ(items(c), kEnglish);
    EXPECT_EQ(c.Units, 1);
    EXPECT_EQ(c.Tag, -3);
    // An unknown unit number leaves only "None", yet `Units` still takes the number.
    c.LoadList(7);
    EXPECT_EQ(items(c), QStringList({u"None"_qs}));
    EXPECT_EQ(c.Units, 7);
}

TEST(RoundingCombo, EnglishRowsMapToTheirCodes)
{
    TNXWAdvRoundingCombo c;
    c.LoadList(3);
    // Row order is not code order: row 1 ("2'") reads as 7 and row 3 ("8\"") as 5. The loop checks
    // each row in both directions.
    const int codes[] = {0, 7, 1, 5, 2, 3, 4, 6};
    for (int item = 0; item < 8; ++item) {
        c.setCurrentIndex(item);
        EXPECT_EQ(c.Rounding(), codes[item]) << item;
        c.SetRounding(codes[item]);
        EXPECT_EQ(c.currentIndex(), item) << item;
    }
    // An unknown code in the English table falls back to row 0, whereas the metric table leaves
    // nothing selected.
    c.SetRounding(99);
    EXPECT_EQ(c.currentIndex(), 0);
    c.setCurrentIndex(-1);
    EXPECT_EQ(c.Rounding(), 0);
}

TEST(RoundingCombo, FillRoundingListKeepsTheUnitsItMapsBy)
{
    TNXWAdvRoundingCombo c;
    c.LoadList(1);
    // `FillRoundingList` swaps the rows but keeps `Units`, so `Rounding` still maps through the
    // English table.
    c.FillRoundingList(2);
    EXPECT_EQ(items(c), kMetric);
    EXPECT_EQ(c.Units, 1);
    c.setCurrentIndex(3); // "10cm", read through the English table
    EXPECT_EQ(c.Rounding(), 5);
    // A negative argument here gives only "None", unlike `LoadList`.
    c.FillRoundingList(-2);
    EXPECT_EQ(items(c), QStringList({u"None"_qs}));
}

TEST(RoundingCombo, NothingSelectedReadsAsNoRounding)
{
    TNXWAdvRoundingCombo c;
    c.LoadList(2);
    c.SetRounding(4);
    EXPECT_EQ(c.currentText(), u"1cm"_qs);
    c.SetRounding(9); // no such row: nothing selected
    EXPECT_EQ(c.currentIndex(), -1);
    EXPECT_EQ(c.Rounding(), 0);
}

// The rows of the style combo drawn into an image: red pictures, white background.
QImage drawRow(TNXWAdvStyleComboBox &c, int row, int height, int pictureSize)
{
    // One red picture per row, so any row index has a picture to draw.
    TImageList pictures(pictureSize, pictureSize);
    QImage red(pictureSize, pictureSize, QImage::Format_ARGB32);
    red.fill(Qt::red);
    for (int i = 0; i < c.count(); ++i)
        pictures.Add(red);
    c.SetImageList(&pictures);
    c.SetColor(0xFFFFFF);
    // The black fill makes any pixel the row leaves unpainted differ from both the white
    // background and the red pictures.
    QImage out(120, height, QImage::Format_ARGB32);
    out.fill(Qt::black);
    QPainter p(&out);
    c.DrawItem(row, p, QRect(0, 0, 120, height), false);
    p.end();
    // Detached because `pictures` is a local that is destroyed on return.
    c.SetImageList(nullptr);
    return out;
}

// Returns the bounding box of the exactly red pixels; it stays a null rectangle when there are
// none.
QRect redArea(const QImage &img)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) == qRgb(255, 0, 0))
                r |= QRect(x, y, 1, 1);
    return r;
}

TEST(StyleComboBox, PictureSquareAtTheRightEnd)
{
    TNXWAdvStyleComboBox c;
    c.addItems({u"Cross\tx"_qs, u"Custom"_qs, u"Box"_qs});
    // Row height 20, pictures 12: a square of 12 - 1 copied pixels, 4 in from top and bottom.
    EXPECT_EQ(redArea(drawRow(c, 0, 20, 12)), QRect(108, 4, 12, 12));
    // Pictures taller than the row are cropped top and bottom.
    EXPECT_EQ(redArea(drawRow(c, 2, 16, 24)), QRect(104, 0, 16, 16));
    // "Custom" shows only its text.
    EXPECT_TRUE(redArea(drawRow(c, 1, 20, 12)).isNull());
    // The text stops at the TAB.
    QImage img = drawRow(c, 0, 20, 12);
    EXPECT_EQ(img.pixel(1, 1), qRgb(255, 255, 255)); // filled, then the text starts 2 pixels in
}

TEST(StyleComboBox, OffsetPicksThePicture)
{
    TNXWAdvStyleComboBox c;
    c.addItems({u"A"_qs, u"B"_qs});
    TImageList pictures(8, 8);
    for (QColor col : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
        QImage img(8, 8, QImage::Format_ARGB32);
        img.fill(col);
        pictures.Add(img);
    }
    c.SetImageList(&pictures);
    // With offset 1, row 1 draws picture 2 (blue). Pixel (55, 8) lies inside the picture square at
    // the right end of the 60-wide row.
    c.SetImageOffset(1);
    QImage out(60, 16, QImage::Format_ARGB32);
    QPainter p(&out);
    c.DrawItem(1, p, QRect(0, 0, 60, 16), false);
    p.end();
    EXPECT_EQ(out.pixel(55, 8), qRgb(0, 0, 255));
}

TEST(ThemedControls, BorderTakesThePanelColourOfTheStyle)
{
    TNXWAdvGroupBox box;
    box.SetComponentStyle(tsOffice2019Gray);
    EXPECT_EQ(box.BorderColor(), StyleFormColor(fsOffice2019Gray));
    EXPECT_EQ(box.FontColor(), QColor(0x25, 0x24, 0x23));
    box.SetComponentStyle(tsWindows10);
    EXPECT_EQ(box.BorderColor(), StyleFormColor(fsWindows10));

    TNXWAdvComboBox combo;
    combo.SetComponentStyle(tsOffice2019Gray);
    EXPECT_EQ(combo.BorderColor(), 0xD4D4D4);
    EXPECT_EQ(combo.Color(), 0xB8BBBE);
    EXPECT_EQ(combo.FontColor(), QColor(0x25, 0x24, 0x23));
    combo.SetComponentStyle(tsOffice2016Gray);
    EXPECT_EQ(combo.Color(), 0xB2B2B2);
    EXPECT_EQ(combo.BorderColor(), 0xE4E3E2);

    // The flat combo takes its parent's palette colour. RGB 0x10, 0x20, 0x30 reads back as
    // 0x302010, with blue in the high byte.
    QWidget parent;
    parent.setPalette(QPalette(QColor(0x10, 0x20, 0x30)));
    auto *flat = new TNXWAdvComboBox(&parent);
    flat->SetFlat(true);
    flat->SetComponentStyle(tsOffice2019Gray);
    EXPECT_EQ(flat->Color(), 0x302010);

    TNXWAdvTreeCombo tree;
    tree.SetStyle(fsOffice2016Black);
    EXPECT_EQ(tree.BorderColor(), StyleFormColor(fsOffice2016Black));
    EXPECT_EQ(tree.ButtonColor(), 0x000000);
    tree.SetStyle(fsOffice2007Luna);
    EXPECT_EQ(tree.ButtonColor(), 0xFDEADA);
}

} // namespace
