/*
 * Checks the number helpers that convert between doubles, ints and text with a point separator
 * whatever the locale. FloatToStr keeps at most fifteen significant digits and switches to E
 * notation for large and small magnitudes, and its text parses back to the same text. FloatToStrF
 * and the rounding helpers take exact halves to the even neighbour. The parsers return an empty
 * optional for text they refuse, and RoundHalfEven and TruncToInt saturate at the int limits and
 * give 0 for NaN.
 */
#include "platform/common/numbers.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cmath>

namespace {

// Fifteen digits decide the form: 1e14 prints in full, but 1e15 and 999999999999999.9, which
// rounds up to it, switch to E. At the small end 0.00001 stays plain while -9.9E-6 does not.
// Negative zero and NaN both print as 0.
TEST(Numbers, FloatToStrWritesShortestWithPoint)
{
    struct Case
    {
        double v;
        const char *text;
    } cases[] = {
        {0, "0"},          {12, "12"},         {-3, "-3"},           {48.5, "48.5"},
        {0.1, "0.1"},      {1.0 / 3, "0.333333333333333"},              {21.33, "21.33"},
        {3936.9996, "3936.9996"}, {1e20, "1E20"}, {1.5e-7, "1.5E-7"}, {-0.0, "0"},
        {123456.789, "123456.789"}, {16711680, "16711680"}, {1e14, "100000000000000"}, {1e15, "1E15"},
        {0.00001, "0.00001"}, {-0.0000099, "-9.9E-6"}, {-179769313.4826232, "-179769313.482623"},
        {999999999999999.9, "1E15"}, {1e-300, "1E-300"}, {2.5e300, "2.5E300"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToStr(c.v), QString::fromLatin1(c.text)) << c.v;
    EXPECT_EQ(FloatToStr(std::nan("")), QStringLiteral("0"));
}

// Only the text is compared: 4503599627370497 needs sixteen digits, so its text stands for a
// neighbouring double, and that double prints the same text again.
TEST(Numbers, FloatToStrTextsReadBackToThemselves)
{
    for (double v : {16711680.0, -179769313.4826232, 0.1 + 0.2, 1.0 / 3, 1e14 / 3, 123.456e-6, 7e-6, 6.02214076e23,
                     5e-324, 1.5e308, 4503599627370497.0}) {
        const QString once = FloatToStr(v);
        EXPECT_EQ(FloatToStr(StrToFloatDef(once, 0)), once) << v;
    }
}

TEST(Numbers, DecimalSeparatorIgnoresTheLocale)
{
    // The default locale is put back by hand; a failing EXPECT does not end the test, so the reset
    // is still reached.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(FloatToStr(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(StrToFloatDef(u"2.5", 0), 2.5);
    QLocale::setDefault(before);
}

// 0.125 and 0.375 are exact in binary, so they are true ties: the 2 is even and stays, the 7 goes
// up to 8. A negative value that rounds to zero loses its sign.
TEST(Numbers, FloatToStrFRoundsHalfToEvenOnTheDigit)
{
    EXPECT_EQ(FloatToStrF(2.0, 2), QStringLiteral("2.00"));
    EXPECT_EQ(FloatToStrF(0.125, 2), QStringLiteral("0.12"));
    EXPECT_EQ(FloatToStrF(0.375, 2), QStringLiteral("0.38"));
    EXPECT_EQ(FloatToStrF(-0.001, 2), QStringLiteral("0.00"));
    EXPECT_EQ(FloatToStrF(1234.5, 0), QStringLiteral("1234"));
}

// Text is trimmed and may carry a sign; $ and 0x mark hexadecimal read as a 32-bit pattern, so
// $FFFFFFFF is -1. Values beyond int and non-ASCII digits are refused.
TEST(Numbers, IntegerParsing)
{
    struct Case
    {
        const char16_t *text;
        std::optional<int> value;
    } cases[] = {
        {u"12", 12},      {u" -7 ", -7},        {u"+3", 3},       {u"$1F", 31},    {u"0x10", 16},
        {u"$FFFFFFFF", -1}, {u"", std::nullopt}, {u"1.5", std::nullopt}, {u"12a", std::nullopt},
        {u"-", std::nullopt}, {u"99999999999", std::nullopt}, {u"\u0661", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TryStrToInt(c.text), c.value) << QString::fromUtf16(c.text).toStdString();
    EXPECT_EQ(StrToIntDef(u"x", 5), 5);
}

// A comma, nan, inf and an overflowing exponent are refused, while a bare leading point is taken.
TEST(Numbers, FloatParsing)
{
    struct Case
    {
        const char16_t *text;
        std::optional<double> value;
    } cases[] = {
        {u"1.25", 1.25}, {u" 3 ", 3.0},  {u"-0.5", -0.5}, {u"1E3", 1000.0}, {u"+2", 2.0},
        {u"1,5", std::nullopt}, {u"nan", std::nullopt}, {u"inf", std::nullopt}, {u"", std::nullopt},
        {u"1e999", std::nullopt}, {u".5", 0.5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TryStrToFloat(c.text), c.value) << QString::fromUtf16(c.text).toStdString();
}

TEST(Numbers, RoundHalfEven)
{
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
}

// Truncation goes toward zero for either sign; 2147483646.5 lies just below the int limit and must
// not saturate.
TEST(Numbers, TruncToIntDropsTheFractionAndSaturates)
{
    const struct {
        double value;
        int expected;
    } cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {2147483646.5, 2147483646},
        {3e9, std::numeric_limits<int>::max()},
        {-3e9, std::numeric_limits<int>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max()},
        {-std::numeric_limits<double>::infinity(), std::numeric_limits<int>::min()},
        {std::nan(""), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TruncToInt(c.value), c.expected) << c.value;
}

} // namespace

// 0.00025 is stored slightly off its decimal value, yet it counts as a tie and goes to the even 2.
// 0.12345 goes down to 4, while 0.123456 is past the half and goes up.
TEST(Numbers, RoundToDecimalsTakesHalvesToTheEvenPlace)
{
    const struct {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {0.00025, 4, 0.0002}, // away from zero would give 0.0003
        {0.00035, 4, 0.0004},
        {-0.00025, 4, -0.0002},
        {0.12345, 4, 0.1234},
        {0.123456, 4, 0.1235},
        {2.5, 0, 2},
        {3.5, 0, 4},
        {217.0069, 2, 217.01},
        {1e300, 4, 1e300},
        {std::numeric_limits<double>::infinity(), 2, std::numeric_limits<double>::infinity()},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(RoundToDecimals(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
    EXPECT_TRUE(std::isnan(RoundToDecimals(std::nan(""), 4)));
}

// 2.5 goes to 2 and -3.5 to -4; magnitudes past the limit, infinity included, stop at plus or
// minus kDeviceCoordLimit, and NaN gives 0.
TEST(Numbers, ToDeviceCoordRoundsHalvesToEvenAndStaysWhereSumsCannotOverflow)
{
    const struct {
        double value;
        int expected;
    } cases[] = {
        {2.5, 2},
        {-3.5, -4},
        {1e308, kDeviceCoordLimit},
        {-1e308, -kDeviceCoordLimit},
        {std::numeric_limits<double>::infinity(), kDeviceCoordLimit},
        {std::nan(""), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ToDeviceCoord(c.value), c.expected) << c.value;
    // Two limits and an offset of another limit still fit an int.
    EXPECT_LT(3.0 * kDeviceCoordLimit, static_cast<double>(std::numeric_limits<int>::max()));
}
