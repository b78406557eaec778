#include "core/vocabulary.h"

#include <gtest/gtest.h>

#include <QSet>
#include <limits>

namespace {

TEST(Vocabulary, StoredOrdinalsStayFixed)
{
    EXPECT_EQ(taArea, 5);
    EXPECT_EQ(taMoveObject, 17);
    EXPECT_EQ(daClose, 4);
    EXPECT_EQ(daNegPoint, 26);
    EXPECT_EQ(daAnnotateFont, 27);
    EXPECT_EQ(daBez4, 36);
    EXPECT_EQ(ba_NoButton, 12);
    EXPECT_EQ(kvpsCustom, 12);
    EXPECT_EQ(fsOffice2019Black, 26);
    EXPECT_EQ(mbRetry, 5);
    EXPECT_EQ(mtCustom, 4);
}

TEST(Vocabulary, OrdinalsOutsideAnEnumerationTakeTheDefault)
{
    EXPECT_EQ(OrdinalToEnum<TDrawAction>(36, daNone), daBez4);
    EXPECT_EQ(OrdinalToEnum<TDrawAction>(37, daNone), daNone);
    EXPECT_EQ(OrdinalToEnum<TDrawAction>(-1, daNone), daNone);
    EXPECT_EQ(OrdinalToEnum<TTabletAction>(258, taNone), taNone); // not wrapped to a byte
}

TEST(Vocabulary, EnumSetsHoldTheirMembers)
{
    TMsgDlgButtons b{mbOK, mbCancel};
    EXPECT_TRUE(b.Contains(mbOK));
    EXPECT_FALSE(b.Contains(mbYes));
    EXPECT_EQ(b.ToBits(), (1 << mbOK) | (1 << mbCancel));
    b.Exclude(mbOK).Include(mbClose);
    EXPECT_EQ(b, (TMsgDlgButtons{mbCancel, mbClose}));
    EXPECT_EQ(TNXWScrollMode::FromBits(0xFF).ToBits(), 0x0F); // bits beyond sm_Down are no directions
}

TEST(Vocabulary, FindStandardScaleTakesTheNearestRowWithinTenPercent)
{
    struct Case
    {
        int units;
        double factor;
        const char *text;
        int index;
    } cases[] = {
        {1, 48, "1/4\"", 14},
        {1, 50, "1/4\"", 14},
        {1, 8, "1 1/2\"\"", 1},
        {3, 1200, "1:100", 11},
        {2, 1200, "1:1250", 12},
        {3, 930, "1:75", 9},        // halfway between two rows: the earlier wins
        {1, 13.2, "15/16\"", 3},    // within reach of rows 2, 3 and 4
        {7, 1200, "1:100", 11},     // any other units code is engineering
        {1, 0, "Nonstandard", -1},
        {2, 0, "Nonstandard", -1},  // the empty rows of a table name no scale
        {3, 0, "Nonstandard", -1},
        {1, -48, "Nonstandard", -1},
        {1, 2, "Nonstandard", -1},
        {2, std::numeric_limits<double>::quiet_NaN(), "Nonstandard", -1},
    };
    for (const Case &c : cases) {
        int index = 99;
        EXPECT_EQ(FindStandardScale(c.units, c.factor, index), QString::fromLatin1(c.text)) << c.units << " " << c.factor;
        EXPECT_EQ(index, c.index) << c.units << " " << c.factor;
    }
    QString text;
    int index = 0;
    FindStandardScale(2, text, 100, index);
    EXPECT_EQ(text, QStringLiteral("1:100"));
    EXPECT_EQ(index, 4);
}

// A scale's name is the scale its factor is: a standard name only for that row's factor, else the ratio.
TEST(Vocabulary, AScalesNameIsTheScaleItsFactorIs)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        int units;
        double factor;
        const char *name;
    } cases[] = {
        // standard rows
        {1, 96, "1/8\""},
        {1, 64, "3/16\""},
        {1, 96.0 / 7, "7/8\""},            // the table holds 13.71
        {1, 95.97, "1/8\""},               // within the table's rounding
        {2, 100, "1:100"},
        {3, 1200, "1:100"},
        // measured by two points (AutoScale): near a standard row, not on it
        {1, 88.79, "1\" = 7.4'"},
        {1, 59.46, "1\" = 4.96'"},
        {1, 95.8, "1\" = 7.98'"},
        {1, 80, "1\" = 6.67'"},
        {3, 888, "1:74"},                   // engineering: feet to the inch, as its 1:75 is 900
        {3, 1000, "1:83.33"},
        // metric: centimetre, millimetre and metre drawings measured to paper
        {2, 88.79, "1:88.79"},
        {2, 75, "1:75"},
        {2, 1, "1:1"},
        {2, 0.1, "1:0.1"},
        {2, 1000.4, "1:1000"},              // within the rounding of 1:1000
        {2, 1002, "1:1002"},
        // no scale at all
        {1, 0, "Nonstandard"},
        {2, -100, "Nonstandard"},
        {3, nan, "Nonstandard"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScaleNameOfFactor(c.units, c.factor).toStdString(), c.name) << c.units << " " << c.factor;
}

// What is shown for a stored scale: a standard name that contradicts its factor is replaced, other texts stand.
TEST(Vocabulary, AStoredNameIsShownAsTheScaleItsFactorIs)
{
    const struct
    {
        int units;
        const char *stored;
        double factor;
        const char *shown;
    } cases[] = {
        {1, "1/8\"", 96, "1/8\""},
        {1, "1/8\"", 88.79, "1\" = 7.4'"},  // AutoScaled beside a standard name
        {1, "3/16\"", 59.46, "1\" = 4.96'"},
        {1, "Nonstandard", 96, "1/8\""},
        {1, "Nonstandard", 80, "1\" = 6.67'"},
        {2, "1:100", 100, "1:100"},
        {2, "1:100", 98, "1:98"},
        {1, "1\" = 7.4'", 88.79, "1\" = 7.4'"},
        {2, "meter", 3936.9996, "meter"},      // a CAD drawing unit is no ratio
        {2, "centimeter", 39.37, "centimeter"},
        {1, "", 96, ""},
        {1, "Elevation A", 96, "Elevation A"}, // a host's own name
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShownScaleName(c.units, QString::fromUtf8(c.stored), c.factor).toStdString(), c.shown)
            << c.stored << " " << c.factor;
}

TEST(Vocabulary, ScaleTablesHaveTheirUsedAndEmptyRows)
{
    struct Case
    {
        int units;
        int used;
    } cases[] = {{1, 27}, {2, 22}, {3, 23}};
    for (const Case &c : cases) {
        const TScaleInfoArray &t = StandardScales(c.units);
        for (int i = 0; i < 27; ++i) {
            const TScaleInfo &r = t[static_cast<size_t>(i)];
            EXPECT_EQ(r.Scale.isEmpty(), i >= c.used) << c.units << " row " << i;
            EXPECT_EQ(r.Factor == 0, i >= c.used) << c.units << " row " << i;
            EXPECT_LE(r.Scale.size(), ScaleStringMaxLength);
        }
    }
    EXPECT_EQ(ArchitecturalScales()[9].Factor, 21.33);
    EXPECT_EQ(MetricScales()[21].Scale, QStringLiteral("1:50000"));
    EXPECT_EQ(EngineeringScales()[22].Factor, 120000);
}

TEST(Vocabulary, NamedColoursAreUniqueAndInOrder)
{
    QSet<TColor> values;
    QSet<QString> names;
    for (const TNamedColor &c : NamedColors) {
        values.insert(c.Color);
        names.insert(QString::fromLatin1(c.Name).toLower());
    }
    EXPECT_EQ(values.size(), 137);
    EXPECT_EQ(names.size(), 137);
    EXPECT_STREQ(NamedColors[0].Name, "Alice Blue");
    EXPECT_EQ(NamedColors[20].Color, 0xA9A9A9);
    EXPECT_STREQ(NamedColors[20].Name, "Pale Gray");
    EXPECT_EQ(NamedColors[124].Color, 0x606060);
    EXPECT_STREQ(NamedColors[125].Name, "Fuschia");
    EXPECT_EQ(NamedColors[133].Color, 0x0000FF); // red in the low byte
    EXPECT_STREQ(NamedColors[136].Name, "Yellow");
}

TEST(Vocabulary, DistancesAreEuclidean)
{
    EXPECT_DOUBLE_EQ(RealPointDistance({0, 0}, {3, 4}), 5);
    EXPECT_DOUBLE_EQ(RealPointDistance({-1.5, 2}, {-1.5, 2}), 0);
    // Integer points are subtracted in floating point, so extreme coordinates do not overflow.
    EXPECT_DOUBLE_EQ(PointDistance(QPoint(std::numeric_limits<int>::min(), 0), QPoint(std::numeric_limits<int>::max(), 0)),
                     4294967295.0);
}

TEST(Vocabulary, UnitsIndexAndCodeMapBothWays)
{
    const int toCode[][2] = {{0, 1}, {1, 3}, {2, 2}, {5, 1}, {-1, 1}};
    for (const auto &c : toCode)
        EXPECT_EQ(UnitsIndexToCode(c[0]), c[1]) << c[0];
    const int toIndex[][2] = {{1, 0}, {2, 2}, {3, 1}, {0, 0}, {9, 0}};
    for (const auto &c : toIndex)
        EXPECT_EQ(UnitsCodeToIndex(c[0]), c[1]) << c[0];
}

TEST(Vocabulary, StyleColours)
{
    EXPECT_EQ(StyleFormColor(fsOffice2019Gray), 0xD4D4D4);
    EXPECT_EQ(StyleFormColor(fsOffice2016Black), 0xE4E3E2);
    const std::pair<int, TColor> base[] = {
        {fsOffice2007Luna, 0xFDEADA}, {fsOffice2016Black, 0x000000}, {fsOffice2003Blue, 0xE3B28D},
        {fsTerminal, clBtnFace},      {fsCustom, 0xFDEADA},          {fsWindows10, 0xFDEADA},
        {fsOffice2019Gray, 0xE5E5E5}, {200, 0xFDEADA},
    };
    for (const auto &c : base)
        EXPECT_EQ(StyleBaseColor(c.first), c.second) << c.first;
}

} // namespace
