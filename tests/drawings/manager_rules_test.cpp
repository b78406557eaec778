// The drawing manager's tables: units items and codes, the page it opens on, its window at another resolution, the
// scale and factor texts, the turn to a drawing's rotation and the zoom limit of a page.
#include "drawings/manager_rules.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ManagerRules, UnitsItemsAndCodes)
{
    const struct
    {
        int item, code;
    } rows[] = {{0, 1}, {1, 3}, {2, 2}};
    // Each row is checked in both directions, so item and code must stay a one-to-one pair: item 1
    // goes with code 3 and item 2 with code 2.
    for (const auto &r : rows) {
        EXPECT_EQ(ManagerUnitsCodeOfItem(r.item), r.code) << r.item;
        EXPECT_EQ(ManagerUnitsItemOfCode(r.code), r.item) << r.code;
    }
    // Values the groups do not have fall back to English Architectural.
    EXPECT_EQ(ManagerUnitsCodeOfItem(-1), 1);
    EXPECT_EQ(ManagerUnitsCodeOfItem(3), 1);
    EXPECT_EQ(ManagerUnitsItemOfCode(0), 0);
    EXPECT_EQ(ManagerUnitsItemOfCode(7), 0);
}

TEST(ManagerRules, DefaultTabAndVisibleTab)
{
    const struct
    {
        int defaultTab, visibleTab, page;
    } rows[] = {
        {0, 1, 1}, {0, 0, 0}, {0, 2, 0}, {0, -1, 0}, // 0: the page the control form asked for, Drawings only for 1
        {1, 1, 0}, {1, 0, 0},                         // 1: Project
        {2, 0, 1}, {2, 1, 1},                         // 2: Drawings
        {7, 1, 1}, {-3, 0, 0},                        // out of range: as 0
    };
    // The visible tab matters only when the default tab is 0. In every other row the default tab
    // alone picks the page, and an out-of-range default tab acts as 0.
    for (const auto &r : rows)
        EXPECT_EQ(ManagerStartPage(r.defaultTab, r.visibleTab), r.page) << r.defaultTab << " " << r.visibleTab;
}

// A stored rectangle is scaled by screenDpi / storedDpi. If either resolution is zero or negative,
// the rectangle comes back unchanged.
TEST(ManagerRules, WindowRectangleAtAnotherResolution)
{
    const struct
    {
        TRectLTRB stored;
        int storedDpi, screenDpi;
        TRectLTRB shown;
    } rows[] = {
        // 500 x 400 saved at 96 dpi opens 750 x 600 at 144 dpi, every edge scaled from the stored rectangle.
        {{100, 100, 600, 500}, 96, 144, {150, 150, 900, 750}},
        {{150, 150, 900, 750}, 144, 96, {100, 100, 600, 500}},
        {{100, 100, 600, 500}, 96, 96, {100, 100, 600, 500}},
        {{10, 20, 30, 40}, 0, 144, {10, 20, 30, 40}},
        {{10, 20, 30, 40}, 96, -5, {10, 20, 30, 40}},
        // Halves go to even.
        {{1, 3, 5, 7}, 2, 1, {0, 2, 2, 4}},
    };
    // In the rounding row the ratio is 1/2, so the edges 1, 3, 5 and 7 become 0.5, 1.5, 2.5 and
    // 3.5, which round to 0, 2, 2 and 4.
    for (const auto &r : rows) {
        const TRectLTRB got = ManagerPlacementForDpi(r.stored, r.storedDpi, r.screenDpi);
        EXPECT_EQ(got, r.shown) << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
}

// The scale and factor texts join the X and Y values with "-", and the factor always has four
// decimals.
TEST(ManagerRules, ScaleAndFactorTexts)
{
    const struct
    {
        const char *scale, *scaleY;
        double factor, factorY;
        bool cad;
        int units;
        bool dual;
        const char *scaleText, *factorText;
    } rows[] = {
        {"1/4\" = 1'", "", 48, 0, false, 1, false, "Scale: 1/4\" = 1'", "Factor: 48.0000"},
        {"1/4\" = 1'", "1/8\" = 1'", 48, 96, false, 1, true, "Scale: 1/4\" = 1'-1/8\" = 1'", "Factor: 48.0000-96.0000"},
        // Dual-scaled without a Y scale text shows one scale.
        {"1:50", "", 50, 100, false, 2, true, "Scale: 1:50", "Factor: 50.0000"},
        {"1\" = 10'", "", 1200, 0, true, 1, false, "Scale: 1\" = 10'", "Factor: 1.0000"},
        {"1:1", "1:2", 3936.9996, 7873.9992, true, 2, true, "Scale: 1:1-1:2", "Factor: 1.0000-2.0000"},
        {"1:1", "1:2", 3936.9996, 7873.9992, true, 2, false, "Scale: 1:1", "Factor: 1.0000"},
        // Rasters are not divided.
        {"1:1", "", 3936.9996, 0, false, 2, false, "Scale: 1:1", "Factor: 3936.9996"},
    };
    // For CAD drawings the factor is divided per units code: 1200 / 1200 = 1.0000 for code 1, and
    // 3936.9996 / 3936.9996 = 1.0000 for code 2. The raster row keeps 3936.9996.
    for (const auto &r : rows) {
        const TManagerScaleText t = ManagerScaleText(QString::fromUtf8(r.scale), QString::fromUtf8(r.scaleY), r.factor,
                                                     r.factorY, r.cad, r.units, r.dual);
        EXPECT_EQ(t.Scale, QString::fromUtf8(r.scaleText));
        EXPECT_EQ(t.Factor, QString::fromUtf8(r.factorText));
    }
}

// The expected turn is drawing minus viewer, wrapped into 0 to 36000. For example, 0 - 9000 =
// -9000 becomes 27000, and 18000 + 36000 = 54000 becomes 18000. An exact 36000 stays 36000, while
// -36000 becomes 0.
TEST(ManagerRules, RotationDifference)
{
    const struct
    {
        int drawing, viewer, turn;
    } rows[] = {{27000, 0, 27000}, {0, 9000, 27000}, {9000, 9000, 0}, {0, 36000, 0}, {36000, 0, 36000},
                {-9000, 27000, 0}, {18000, -36000, 18000}};
    for (const auto &r : rows)
        EXPECT_EQ(ManagerRotationDifference(r.drawing, r.viewer), r.turn) << r.drawing << " over " << r.viewer;
}

// The limit is 262144 divided by the larger side, times 100 and rounded: 262144 / 2200 gives
// 11916, 262144 / 262144 gives 100, and 262144 / 3 gives 8738133. A page with no size gives 0.
TEST(ManagerRules, MaxZoomOfAPage)
{
    EXPECT_NEAR(ManagerMaxZoom(1700, 2200), 11916, 1e-6); // 262144 / 2200 = 119.156... -> 119.16
    EXPECT_NEAR(ManagerMaxZoom(262144, 10), 100, 1e-9);
    EXPECT_NEAR(ManagerMaxZoom(3, 2), 8738133, 1e-6);
    EXPECT_EQ(ManagerMaxZoom(0, 0), 0);
}

// Every comma is removed and all other characters, including a newline, are kept. The shortcut key
// is the text with " Shortcut" appended, and "&&" stays as written.
TEST(ManagerRules, DescriptionsAndShortcutKeys)
{
    EXPECT_EQ(ManagerStripCommas(QStringLiteral("A,B,,C")), QStringLiteral("ABC"));
    EXPECT_EQ(ManagerStripCommas(QStringLiteral("x=1\n")), QStringLiteral("x=1\n"));
    EXPECT_EQ(ManagerShortcutKey(QStringLiteral("Circle - Center && Radius")),
              QStringLiteral("Circle - Center && Radius Shortcut"));
}

// Some styles have no caption colours and return an empty optional. The others supply Text,
// CaptionHot and TextHot values, which are compared as plain integers.
TEST(ManagerRules, CaptionColoursOfTheStyles)
{
    EXPECT_FALSE(ManagerCaptionColors(tsOffice2013LightGray).has_value());
    EXPECT_FALSE(ManagerCaptionColors(tsOffice2007Luna).has_value());
    const auto blue = ManagerCaptionColors(tsOffice2010Blue);
    ASSERT_TRUE(blue.has_value());
    EXPECT_EQ(blue->Text, 5978398);
    const auto gray = ManagerCaptionColors(tsOffice2019Gray);
    ASSERT_TRUE(gray.has_value());
    EXPECT_EQ(gray->CaptionHot, 9672087);
    EXPECT_EQ(gray->TextHot, 1974048);
    EXPECT_TRUE(ManagerMixedCaseCaptions(tsOffice2010Black));
    EXPECT_FALSE(ManagerMixedCaseCaptions(tsWindows10));
}
