/*
 * Checks the scale-factor formulas and three factor dialogs. The free functions FactorFromLengths,
 * DistanceWithFraction and DistanceInMeters are tested with worked numbers. The dialogs are driven
 * by typing into their edits with QTest, and modal runs are steered by a WhenShown callback, set
 * before ShowModal, that types and clicks on the shown dialog; ShowModal's mrOk or mrCancel is
 * then checked.
 */
#include "platform/uipack/calculator_dropdown.h"
#include "platform/uipack/numeric_edit.h"
#include "support/modal.h"
#include "takeoff/factor_dialogs.h"
#include "ui/themed_controls.h"

#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

using tvxltest::WhenShown;

// Selects and deletes the old text first so it never mixes with the new text; text the edit
// refuses, such as "abc", leaves it empty.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

TEST(FactorFormulas, LengthsGiveTheFactor)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Units 1 and 3 give real*12/paper: 1*12/0.25 = 48 and 20*12/1 = 240. Units 2 give
    // real*100/paper: 5*100/2 = 250. A zero or NaN input, or a result that is not finite, keeps
    // the current factor 77, while a real length of 0 gives 0.
    const struct {
        int units;
        double paper, real, current, factor;
    } cases[] = {
        {1, 0.25, 1, 12, 48},      // a quarter inch to the foot
        {1, 1.0 / 8, 1, 12, 96},   // an eighth
        {3, 1, 20, 12, 240},       // engineering measures like architectural
        {2, 1, 1, 12, 100},        // 1 cm = 1 m
        {2, 2, 5, 12, 250},        // 2 cm = 5 m
        {1, 0, 1, 77, 77},         // no paper length: the factor stays
        {1, 1e-320, 1e308, 77, 77}, // no finite result: the factor stays
        {1, nan, 1, 77, 77},
        {1, 1, nan, 77, 77},
        {1, 1, 0, 77, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FactorFromLengths(c.units, c.paper, c.real, c.current), c.factor)
            << c.units << " " << c.paper << " " << c.real;
}

TEST(FactorFormulas, DistancesWithFractionsAndMillimetres)
{
    // The whole part of the distance plus numerator/denominator: 7+3/12 = 7.25, 10.9 gives 10+6/12
    // = 10.5, and -7.5 gives -7+3/12 = -6.75.
    EXPECT_EQ(DistanceWithFraction(7, 3, 12), 7.25);
    EXPECT_EQ(DistanceWithFraction(10.9, 6, 12), 10.5); // the whole part counts, the old fraction does not
    EXPECT_EQ(DistanceWithFraction(10.9, 6, 0), 10.9);   // no denominator: left as it is
    EXPECT_EQ(DistanceWithFraction(-7.5, 3, 12), -6.75);
    // 1/1e-320 overflows to infinity, so the distance is returned unchanged.
    EXPECT_EQ(DistanceWithFraction(1, 1, 1e-320), 1.0); // no finite result: left as it is
    EXPECT_EQ(DistanceInMeters(2500, true), 2.5);
    EXPECT_EQ(DistanceInMeters(2500, false), 2500);
}

TEST(GetFactorDialog, LengthsAndTheFractionCalculator)
{
    TdlgAdvGetFactor d;
    EXPECT_EQ(d.Caption(), u"Enter Scale Factor"_qs);
    EXPECT_EQ(d.INISection(), u"Scale Factor Dialog"_qs);
    d.SetUnits(1);
    EXPECT_EQ(d.Label1->text(), u"in"_qs);
    EXPECT_EQ(d.Label3->text(), u"ft"_qs);
    // With units 1 the dialog starts at a factor of 12.
    EXPECT_EQ(d.Factor(), 12);
    typeInto(d.numInches, u"0.25"_qs);
    EXPECT_EQ(d.Factor(), 48);
    EXPECT_EQ(d.numFactor->text(), u"48.0000"_qs);
    typeInto(d.numInches, u"0"_qs); // paper length 0: the factor keeps its value
    EXPECT_EQ(d.Factor(), 48);
    typeInto(d.numInches, QString()); // no number at all: the same
    EXPECT_EQ(d.Factor(), 48);

    typeInto(d.numNumerator, u"1"_qs);
    typeInto(d.numDenominator, u"8"_qs);
    EXPECT_EQ(d.numInches->text(), u"0.12"_qs);
    // 1/8 is shown rounded as "0.12", but the factor is 12/0.125 = 96, not 12/0.12 = 100.
    EXPECT_EQ(d.Factor(), 96); // from the exact eighth, not from the two decimals shown
    // A denominator of 0 leaves both the shown inches and the factor as they were.
    typeInto(d.numDenominator, u"0"_qs);
    EXPECT_EQ(d.numInches->text(), u"0.12"_qs);
    EXPECT_EQ(d.Factor(), 96);
}

TEST(GetFactorDialog, MetricLengths)
{
    TdlgAdvGetFactor d;
    d.SetUnits(2);
    EXPECT_EQ(d.Label1->text(), u"cm"_qs);
    EXPECT_EQ(d.Label3->text(), u"m"_qs);
    EXPECT_EQ(d.Factor(), 100);
    typeInto(d.numFeet, u"5"_qs);
    typeInto(d.numInches, u"2"_qs);
    EXPECT_EQ(d.Factor(), 250);
}

TEST(GetFactorDialog, OkAndCancel)
{
    for (bool ok : {true, false}) {
        TdlgAdvGetFactor d;
        d.SetUnits(1);
        WhenShown<TdlgAdvGetFactor>([&](TdlgAdvGetFactor *f) {
            typeInto(f->numInches, u"0.5"_qs);
            QTest::mouseClick(ok ? f->btnOK : f->btnCancel, Qt::LeftButton);
        });
        EXPECT_EQ(d.ShowModal(), ok ? mrOk : mrCancel);
        // 12/0.5 = 24 whether OK or Cancel closed the dialog, so Factor reads the edits regardless
        // of the modal result.
        EXPECT_EQ(d.Factor(), 24);
    }
}

TEST(GetFactorCADDialog, TheFactorIsWhatTheCalculatorHolds)
{
    TdlgAdvGetFactorCAD d;
    EXPECT_EQ(d.INISection(), u"CAD Scale Factor Dialog"_qs);
    EXPECT_EQ(d.numFactor->text(), u"0.0000"_qs);
    WhenShown<TdlgAdvGetFactorCAD>([](TdlgAdvGetFactorCAD *f) {
        // The focus is only checked when the dialog is the active window.
        EXPECT_TRUE(f->numFactor->hasFocus() || !f->isActiveWindow());
        typeInto(f->numFactor, u"0.0833"_qs);
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(d.ShowModal(), mrOk);
    EXPECT_EQ(d.Factor(), 0.0833);
}

// Shows the dialog, types Text into its edit Edit and presses Key there, as the estimator does; the dialog's answer.
template <class Dialog, class Edit> int typeAndPress(Dialog &D, Edit *Dialog::*Field, const QString &Text, Qt::Key Key)
{
    // Focus is set first so the key press after typing goes to that edit.
    WhenShown<Dialog>([&](Dialog *f) {
        (f->*Field)->setFocus();
        typeInto(f->*Field, Text);
        QTest::keyClick(f->*Field, Key);
    });
    return D.ShowModal();
}

// A factor typed and confirmed with Enter is the dialog's answer; Escape still throws it away.
TEST(FactorDialogsKeys, EnterAcceptsWhatWasTypedEscapeCancels)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        // Return and Enter both give mrOk and Escape gives mrCancel; either way the typed factor
        // can still be read afterwards.
        const int answer = key == Qt::Key_Escape ? mrCancel : mrOk;
        TdlgAdvGetFactorCAD cad;
        EXPECT_EQ(typeAndPress(cad, &TdlgAdvGetFactorCAD::numFactor, u"96"_qs, key), answer);
        EXPECT_EQ(cad.Factor(), 96);

        TdlgAdvGetFactor lengths;
        lengths.SetUnits(1);
        EXPECT_EQ(typeAndPress(lengths, &TdlgAdvGetFactor::numInches, u"0.25"_qs, key), answer);
        EXPECT_EQ(lengths.Factor(), 48);
    }
}

TEST(ScaleDistanceDialog, EnglishUnitsWithTheFractionCalculator)
{
    TdlgAdvScaleDist d;
    d.SetUnits(1);
    WhenShown<TdlgAdvScaleDist>([](TdlgAdvScaleDist *f) {
        EXPECT_EQ(f->Instruction(), u"Enter the distance in feet."_qs);
        EXPECT_TRUE(f->pnlFraction->isVisible());
        EXPECT_FALSE(f->rgUnits->isVisible());
        typeInto(f->numDistance, u"7"_qs);
        typeInto(f->numNumerator, u"3"_qs);
        // 7 plus 3 over a denominator of 12 gives 7.25; the fraction calculator starts with that
        // denominator here.
        EXPECT_EQ(f->Distance(), 7.25);
        typeInto(f->numDistance, u"10.9"_qs);
        typeInto(f->numNumerator, u"6"_qs);
        EXPECT_EQ(f->Distance(), 10.5);
        typeInto(f->numDenominator, u"0"_qs); // left as it is
        EXPECT_EQ(f->Distance(), 10.5);
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(d.ShowModal(), mrOk);
    EXPECT_EQ(d.Caption(), u"Scale Distance"_qs);
}

TEST(ScaleDistanceDialog, MetricWithAndWithoutMillimetres)
{
    for (bool allow : {false, true}) {
        TdlgAdvScaleDist d;
        d.SetUnits(2);
        d.SetAllowMillimeters(allow);
        WhenShown<TdlgAdvScaleDist>([&](TdlgAdvScaleDist *f) {
            EXPECT_FALSE(f->pnlFraction->isVisible());
            EXPECT_EQ(f->rgUnits->isVisible(), allow);
            EXPECT_EQ(f->Instruction(), allow ? u"Enter the distance in meters or millimeters."_qs
                                              : u"Enter the distance in meters."_qs);
            typeInto(f->numDistance, u"2500"_qs);
            // Without the millimetre choice, 2500 is taken as 2500 m; choosing the second unit
            // divides by 1000, which gives 2.5.
            EXPECT_EQ(f->Distance(), 2500);
            if (allow) {
                // The two units stand side by side, each readable.
                for (int i : {0, 1}) {
                    EXPECT_EQ(f->rgUnits->Button(i)->y(), f->rgUnits->Button(0)->y());
                    EXPECT_GE(f->rgUnits->Button(i)->width(), f->rgUnits->Button(i)->sizeHint().width());
                }
                f->rgUnits->Button(1)->click();
                EXPECT_EQ(f->Distance(), 2.5);
            }
            QTest::mouseClick(f->btnCancel, Qt::LeftButton);
        });
        EXPECT_EQ(d.ShowModal(), mrCancel);
    }
}

TEST(ScaleDistanceDialog, ZeroNegativeAndNoNumberAreHandedOnAsTyped)
{
    TdlgAdvScaleDist d;
    // With units 3, a negative or zero distance is returned as typed; "." leaves DistanceIsNumber
    // false, and "abc" is refused, so the edit stays empty.
    d.SetUnits(3);
    typeInto(d.numDistance, u"-12.5"_qs);
    EXPECT_EQ(d.Distance(), -12.5);
    typeInto(d.numDistance, u"0"_qs);
    EXPECT_EQ(d.Distance(), 0);
    EXPECT_TRUE(d.DistanceIsNumber());
    typeInto(d.numDistance, u"."_qs);
    EXPECT_FALSE(d.DistanceIsNumber());
    typeInto(d.numDistance, u"abc"_qs);
    EXPECT_TRUE(d.numDistance->text().isEmpty());
}

} // namespace
