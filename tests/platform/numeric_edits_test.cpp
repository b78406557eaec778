/*
 * Checks the number entry widgets: ParseTypedNumber, the key filter and stored value of
 * TAdvNumericEdit, the key sequences of TCalculatorEngine, and TAdvCalculatorDropdown, which opens
 * a calculator on the edit's value and writes the result back. The calculator works strictly left
 * to right on single-character keys and holds an Error state until it is cleared.
 */
#include "platform/uipack/calculator_dropdown.h"
#include "platform/uipack/numeric_edit.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTest>
#include <QToolButton>

namespace {

// Sets a default locale for one scope; fOld is taken before the constructor body changes it, and
// the destructor restores it even when an assertion ends the test early.
class LocaleGuard
{
public:
    explicit LocaleGuard(const QLocale &l) : fOld(QLocale()) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(fOld); }

private:
    QLocale fOld;
};

TEST(NumericEdits, TypedNumbers)
{
    // German uses a comma, yet both separators parse here. A leading plus, which TryStrToFloat
    // takes, is refused.
    const LocaleGuard locale(QLocale(QLocale::German));
    const struct {
        const char *text;
        std::optional<double> value;
    } cases[] = {
        {"12.5", 12.5}, {"12,5", 12.5}, {" 3 ", 3.0}, {"-0.25", -0.25}, {".5", 0.5}, {"7.", 7.0},
        {"", std::nullopt}, {"abc", std::nullopt}, {".", std::nullopt}, {",", std::nullopt}, {"-", std::nullopt},
        {"1e308", std::nullopt}, {"+3", std::nullopt}, {"1.2.3", std::nullopt}, {"nan", std::nullopt},
        {"inf", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseTypedNumber(QLatin1String(c.text)), c.value) << c.text;
    // Digits alone can still be more than a double holds.
    EXPECT_EQ(ParseTypedNumber(QString(400, u'9')), std::nullopt);
}

TEST(NumericEdits, TheEditTakesOnlyWhatCanBecomeANumber)
{
    TAdvNumericEdit unsignedEdit;
    unsignedEdit.SetPrecision(2);
    // The unsigned edit drops the minus, the letters, the second point and the e. Precision 2 does
    // not shorten typed digits, so three decimals remain.
    QTest::keyClicks(&unsignedEdit, u"-1a2.5x.7e3"_qs);
    EXPECT_EQ(unsignedEdit.text(), u"12.573"_qs);
    EXPECT_DOUBLE_EQ(unsignedEdit.FloatValue(), 12.573);

    TAdvNumericEdit signedEdit;
    signedEdit.SetSigned(true);
    QTest::keyClicks(&signedEdit, u"-4.5"_qs);
    EXPECT_DOUBLE_EQ(signedEdit.FloatValue(), -4.5);
    // An empty edit is no number: FloatValue falls back to 0 and Validate fails.
    signedEdit.clear();
    EXPECT_FALSE(signedEdit.IsNumber());
    EXPECT_EQ(signedEdit.FloatValue(), 0);
    EXPECT_FALSE(signedEdit.Validate());
}

TEST(NumericEdits, ASetValueIsKeptWhileItsTextShows)
{
    TAdvNumericEdit e;
    e.SetPrecision(2);
    // The exact 0.125 is kept behind the text 0.12; only a different text replaces it with that
    // text's parsed value.
    e.SetFloatValue(1.0 / 8);
    EXPECT_EQ(e.text(), u"0.12"_qs); // halves to even
    EXPECT_EQ(e.FloatValue(), 0.125);
    e.setText(u"0.12"_qs); // the same text typed again keeps the exact value
    EXPECT_EQ(e.FloatValue(), 0.125);
    e.setText(u"0.13"_qs);
    EXPECT_EQ(e.FloatValue(), 0.13);
    e.SetFloatValue(-3); // an unsigned edit shows no negative value
    EXPECT_EQ(e.text(), u"0.00"_qs);
}

// Keys: = evaluates, \b deletes a digit, ~ negates, C clears. 2+3*4 gives 5, then 20. Extra
// backspaces and points are ignored, the display stops at twenty digits, and an overflow shows
// Error with no value.
TEST(Calculator, Arithmetic)
{
    const struct {
        double start;
        const char *keys;
        const char *display;
        std::optional<double> value;
    } cases[] = {
        {0, "12+3=", "15", 15.0},
        {48, "*2=", "96", 96.0},
        {0, "1/8=", "0.125", 0.125},
        {0, "2+3*4=", "20", 20.0},       // left to right, as a pocket calculator
        {0, "9/0=", "Error", std::nullopt},
        {0, "9/0=C5", "5", 5.0},         // clear ends the error
        {0, "9/0=5+", "Error", std::nullopt},
        {0, "12\b\b\b7", "7", 7.0},
        {5, "~", "-5", -5.0},
        {0, "1..5", "1.5", 1.5},
        {0, "99999999999999999999999", "99999999999999999999", 1e20},
        {1e308, "*10=", "Error", std::nullopt}, // no infinity
        {12, "=", "12", 12.0},
    };
    for (const auto &c : cases) {
        // A fresh engine for each case, started on the case's value, so no error or pending
        // operator carries over.
        TCalculatorEngine e;
        e.Start(c.start);
        for (const char *k = c.keys; *k; ++k)
            e.Press(QLatin1Char(*k));
        EXPECT_EQ(e.Display(), QLatin1String(c.display)) << c.keys;
        EXPECT_EQ(e.Value(), c.value) << c.keys;
    }
}

TEST(Calculator, TheDropDownPutsTheResultIntoTheEdit)
{
    TAdvCalculatorDropdown d;
    d.SetPrecision(4);
    d.SetFloatValue(12);
    // Clicking the button opens the calculator on 12; *8= gives 96, which the dropdown writes back
    // with four decimals before it closes.
    EXPECT_EQ(d.text(), u"12.0000"_qs);
    d.show();
    QTest::mouseClick(d.Button(), Qt::LeftButton);
    ASSERT_TRUE(d.Calculator());
    for (QChar k : u"*8="_qs)
        d.PressKey(k);
    EXPECT_FALSE(d.Calculator());
    EXPECT_EQ(d.text(), u"96.0000"_qs);
    EXPECT_EQ(d.FloatValue(), 96);

    // Escape keeps the edit; a division by zero is never taken.
    d.DropDown();
    d.PressKey(u'/');
    d.PressKey(u'0');
    // Escape after /0 leaves 96. The later /0= reaches Error, which is not written back, and the
    // calculator closes.
    d.PressKey(u'\x1b');
    EXPECT_EQ(d.FloatValue(), 96);
    d.DropDown();
    for (QChar k : u"/0="_qs)
        d.PressKey(k);
    EXPECT_EQ(d.FloatValue(), 96);
    EXPECT_FALSE(d.Calculator());

    // Keys typed into the open calculator.
    d.DropDown();
    // Keys are sent to the calculator widget itself, and Return acts as =, so 96+4 gives 100.
    QTest::keyClicks(d.Calculator(), u"+4"_qs);
    QTest::keyClick(d.Calculator(), Qt::Key_Return);
    EXPECT_EQ(d.FloatValue(), 100);
}

} // namespace
