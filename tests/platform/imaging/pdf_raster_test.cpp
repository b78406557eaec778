// PDF pages read through the imaging layer: rendered at 200 dpi, page by page, with the lines where the page puts
// them; damaged documents and missing pages fail with the codes a raster file would give.
#include "fixtures/pdf_writer.h"
#include "platform/imaging/imaging.h"

#include <gtest/gtest.h>

namespace {

QByteArray twoPages()
{
    tvxltest::PdfFixtureWriter pdf;
    // Page 1: 400 x 300 points with a thick horizontal line 72 points above the bottom edge.
    pdf.AddPage("10 w 0 72 m 400 72 l S", "0 0 400 300");
    pdf.AddPage("0 0 m 10 10 l S", "0 0 612 792");
    return pdf.Finish();
}

TEST(PdfRaster, PagesAreRasterisedAt200Dpi)
{
    imaging::FileInfo info;
    ASSERT_EQ(imaging::ReadFileInfo(twoPages(), u"plan.pdf"_qs, info), imaging::code::Success);
    EXPECT_EQ(info.Format, imaging::FormatPdf);
    EXPECT_EQ(info.TotalPages, 2);
    EXPECT_EQ(info.XResolution, 200);
    EXPECT_EQ(info.YResolution, 200);
    EXPECT_EQ(info.Width, 1112); // 400 points at 200 dpi, rounded up
    EXPECT_EQ(info.Height, 834);

    imaging::Bitmap page;
    ASSERT_EQ(imaging::LoadBitmap(twoPages(), u"plan.pdf"_qs, 8, 1, page, info), imaging::code::Success);
    EXPECT_EQ(page.Width(), 1112);
    EXPECT_EQ(page.Height(), 834);
    EXPECT_EQ(page.BitsPerPixel(), 8);
    EXPECT_EQ(page.XResolution(), 200);
    // One inch above the bottom edge is 200 pixels up from the last row; the line is dark there, not elsewhere.
    const QImage img = page.Image();
    EXPECT_LT(qGray(img.pixel(556, 834 - 200)), 100);
    EXPECT_GT(qGray(img.pixel(556, 100)), 200);

    ASSERT_EQ(imaging::LoadBitmap(twoPages(), u"plan.pdf"_qs, 24, 2, page, info), imaging::code::Success);
    EXPECT_EQ(page.Width(), 1700); // 612 points
    EXPECT_EQ(page.Height(), 2200);
}

TEST(PdfRaster, DamagedDocumentsAndMissingPagesFail)
{
    imaging::FileInfo info;
    imaging::Bitmap page;
    EXPECT_EQ(imaging::LoadBitmap(twoPages(), u"plan.pdf"_qs, 8, 3, page, info), imaging::code::PageNotFound);
    EXPECT_FALSE(page.IsAllocated());
    const QByteArray damaged("%PDF-1.4\nnothing of a document\n%%EOF\n");
    EXPECT_EQ(imaging::ReadFileInfo(damaged, u"bad.pdf"_qs, info), imaging::code::FileFormat);
    EXPECT_EQ(imaging::LoadBitmap(damaged, u"bad.pdf"_qs, 8, 1, page, info), imaging::code::FileFormat);
}

} // namespace
