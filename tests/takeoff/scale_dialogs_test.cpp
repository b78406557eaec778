/*
 * Tests the scale dialogs. The raster form maps a factor to a standard scale name in
 * architectural, metric or engineering units. The CAD form proposes a drawing unit from its
 * internal factor. The wrappers run a form modally and pass its values back, and the manual-factor
 * dialogs are opened from a form. Forms are built directly and driven through their setters and
 * controls. Modal forms are reached through WhenShown callbacks, registered before the blocking
 * Execute_Int, Execute_2 or btnManualClick call, which act on the shown form and close it. Some
 * tests change the default QLocale and set it back.
 */
#include "platform/uipack/calculator_dropdown.h"
#include "platform/uipack/numeric_edit.h"
#include "support/modal.h"
#include "takeoff/factor_dialogs.h"
#include "platform/common/scope_guard.h"
#include "takeoff/scale_dialogs.h"
#include "ui/style_combos.h"
#include "ui/themed_controls.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QMessageBox>
#include <QTest>

#include <cstring>

namespace {

using tvxltest::WhenShown;

// In units 1 these entries pair with factors 48 and 96, as the tests below check.
const QString kQuarter = u"1/4\""_qs;
const QString kEighth = u"1/8\""_qs;

// Shows the form as its owner does, for the message after showing to fill the list.
void showAndSettle(TdlgAdvScale_base &f)
{
    f.show();
    // The wait lets the event loop deliver the message the form handles after showing. lblFactor
    // and OldIndex are read only after it.
    QTest::qWait(30);
}

TEST(RasterScaleForm, AFactorSelectsTheNearestStandardScale)
{
    // The C locale fixes the label's decimal point, so it reads "48.00". ScopeExit restores the
    // previous default even when the test returns early.
    const QLocale was;
    QLocale::setDefault(QLocale::c());
    const tvxl::ScopeExit back([&was] { QLocale::setDefault(was); });
    TdlgAdvScale_v2 f;
    f.SetUnits(1);
    // An empty scale leaves the factor alone to choose the entry.
    f.SetScale(QString());
    f.SetFactor(48);
    EXPECT_EQ(f.Scale(), kQuarter);
    EXPECT_EQ(f.cmbScale->currentText(), kQuarter);
    // The list runs from 1/512" to 3", and "Nonstandard" is always the last entry.
    EXPECT_EQ(f.cmbScale->itemText(0), u"1/512\""_qs);
    EXPECT_EQ(f.cmbScale->itemText(f.cmbScale->count() - 2), u"3\""_qs);
    EXPECT_EQ(f.cmbScale->itemText(f.cmbScale->count() - 1), u"Nonstandard"_qs);
    showAndSettle(f);
    EXPECT_EQ(f.lblFactor->text(), u"48.00"_qs);
    EXPECT_EQ(f.OldIndex(), f.cmbScale->findText(kQuarter));
}

// The factor label groups no thousands, in any locale.
TEST(RasterScaleForm, TheFactorLabelGroupsNoThousands)
{
    const QLocale was;
    // Each locale is paired with its expected label. German uses a decimal comma, but neither
    // locale groups the thousands of 1536.
    for (const auto &[locale, text] : {std::pair{QLocale(QLocale::English, QLocale::UnitedStates), "1536.00"},
                                       std::pair{QLocale(QLocale::German, QLocale::Germany), "1536,00"}}) {
        QLocale::setDefault(locale);
        TdlgAdvScale_v2 f;
        f.SetUnits(1);
        f.SetScale(QString());
        f.SetFactor(1536);
        showAndSettle(f);
        EXPECT_EQ(f.lblFactor->text(), QString::fromLatin1(text)) << locale.name().toStdString();
    }
    QLocale::setDefault(was);
}

// A factor near a standard scale but not on it is named by its ratio, beside the "Nonstandard" entry; the standard
// scale chosen from the list applies its own factor.
TEST(RasterScaleForm, ANearFactorIsNamedByItsRatioUntilAScaleIsChosen)
{
    TdlgAdvScale_v2 f;
    f.SetUnits(1);
    f.SetScale(kQuarter);
    f.SetFactor(50);
    // A factor off the standard list is named by its ratio: 50 / 12 = 4.1667 feet per inch, shown
    // as 4.17'.
    EXPECT_EQ(f.Scale(), u"1\" = 4.17'"_qs);
    EXPECT_EQ(f.Factor(), 50);
    EXPECT_EQ(f.cmbScale->currentText(), u"Nonstandard"_qs);
    showAndSettle(f);
    // Picking a list entry replaces the typed 50 with that scale's own factor, 48.
    f.cmbScaleSelect(f.cmbScale->findText(kQuarter));
    EXPECT_EQ(f.Factor(), 48);
    EXPECT_EQ(f.Scale(), kQuarter);
    f.cmbScaleSelect(f.cmbScale->findText(kEighth));
    EXPECT_EQ(f.Factor(), 96);
    EXPECT_EQ(f.Scale(), kEighth);
}

TEST(RasterScaleForm, DefaultsAndUnitChanges)
{
    TdlgAdvScale_v2 f;
    f.SetUnits(3);
    f.SetScale(QString());
    // With units 3, a zero factor falls back to 240, named 1:20 because 240 / 12 = 20.
    f.SetFactor(0);
    EXPECT_EQ(f.Factor(), 240);
    EXPECT_EQ(f.Scale(), u"1:20"_qs);
    EXPECT_EQ(f.cmbScale->currentText(), u"1:20"_qs);

    std::vector<int> changes;
    f.OnChangeUnits = [&](void *, int units) { changes.push_back(units); };
    showAndSettle(f);
    // Button 1 means metric (units 2). It resets the scale to 1:1000 with factor 1000, hides the
    // architectural radio and clears OldIndex to -1.
    f.rgUnits->Button(1)->click();
    EXPECT_EQ(f.Units(), 2);
    EXPECT_EQ(f.Scale(), u"1:1000"_qs);
    EXPECT_EQ(f.Factor(), 1000);
    EXPECT_EQ(f.cmbScale->currentText(), u"1:1000"_qs);
    EXPECT_FALSE(f.rbArch->isVisible());
    EXPECT_EQ(f.OldIndex(), -1);
    // Button 0 goes back to English as engineering units 3, with factor 1200, that is 1200 / 12 =
    // 100 feet per inch.
    f.rgUnits->Button(0)->click();
    EXPECT_EQ(f.Units(), 3); // back to English as the radio buttons say
    EXPECT_EQ(f.Factor(), 1200);
    f.rbArch->click();
    EXPECT_EQ(f.Units(), 1);
    EXPECT_EQ(f.Scale(), kEighth);
    EXPECT_EQ(f.Factor(), 96);
    // OnChangeUnits reports each change in the order it was clicked.
    EXPECT_EQ(changes, (std::vector<int>{2, 3, 1}));

    // Units outside 1..3 fall back to 1.
    f.SetUnits(9); // outside 1..3
    EXPECT_EQ(f.Units(), 1);
}

TEST(RasterScaleForm, NonstandardKeepsTheFactor)
{
    TdlgAdvScale_v2 f;
    f.SetUnits(1);
    f.SetFactor(80); // between 3/16" (64) and 1/8" (96)
    // 80 / 12 = 6.667, so the name is 6.67'.
    EXPECT_EQ(f.Scale(), u"1\" = 6.67'"_qs);
    f.SetFactor(88.79); // within 10 % of 1/8", which it is not
    // 88.79 / 12 = 7.399, rounded to 7.4'. A factor near a standard scale is still not named by
    // it.
    EXPECT_EQ(f.Scale(), u"1\" = 7.4'"_qs);
    // Choosing "Nonstandard" keeps the factor, and the name stays the factor's.
    f.cmbScaleSelect(f.cmbScale->count() - 1);
    EXPECT_EQ(f.Scale(), u"1\" = 7.4'"_qs);
    EXPECT_EQ(f.Factor(), 88.79);
    f.SetFactor(48);
    // Choosing "Nonstandard" while the factor is exactly a standard scale's gives that scale's
    // name.
    f.cmbScaleSelect(f.cmbScale->count() - 1);
    EXPECT_EQ(f.Scale(), kQuarter);
    EXPECT_EQ(f.Factor(), 48);
}

TEST(RasterScaleForm, DualScalesCaptionsAndControls)
{
    // The cases are a single scale, the horizontal scale of a dual pair and the vertical one. Only
    // the vertical one disables the unit controls.
    const struct {
        bool dual, x;
        const char *caption;
        bool enabled;
    } cases[] = {
        {false, false, "Scale", true},
        {true, true, "Horizontal Scale", true},
        {true, false, "Vertical Scale", false},
    };
    for (const auto &c : cases) {
        TdlgAdvScale_v2 f;
        f.SetDualScales(c.dual);
        f.SetXScale(c.x);
        EXPECT_EQ(f.Caption(), QLatin1String(c.caption));
        EXPECT_EQ(f.rgUnits->isEnabled(), c.enabled);
        EXPECT_EQ(f.rbArch->isEnabled(), c.enabled);
        EXPECT_EQ(f.rbEng->isEnabled(), c.enabled);
    }
}

TEST(CadScaleForm, DetectsAMeter)
{
    TdlgAdvScale_cad f;
    f.SetUnits(2);
    QStringList asked;
    f.OnMessageEvent = [&](const QString &caption, const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                           qint32 help, TMsgDlgBtn, qint32 &result, void *) {
        asked << caption + u"|"_qs + text;
        EXPECT_EQ(type, mtConfirmation);
        EXPECT_TRUE(buttons.Contains(mbYes) && buttons.Contains(mbNo));
        EXPECT_EQ(help, 0);
        result = mrYes;
    };
    // SetFactor stores the factor divided by 1200, so 1.01 * 1200 gives an internal factor of
    // 1.01.
    f.SetFactor(1.01 * 1200);
    EXPECT_DOUBLE_EQ(f.InternalFactor(), 1.01);
    // Detection asks one Yes/No confirmation with help context 0. The "Yes" answer switches the
    // form to the meter entry.
    f.DetectDrawingUnit();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], u"Set Drawing Unit|The drawing unit appears to be a meter. Press \"Yes\" if you want to set "
                        "the drawing unit to a meter."_qs);
    EXPECT_EQ(f.cmbScale->currentText(), u"meter"_qs);
    EXPECT_EQ(f.Scale(), u"meter"_qs);
    const double expected = 3936.9995999999996;
    const double factor = f.Factor();
    // memcmp compares the exact bit pattern, so even a difference in the last bit fails, unlike a
    // tolerant double comparison.
    EXPECT_EQ(std::memcmp(&factor, &expected, sizeof factor), 0) << factor;
    // The label shows the internal factor to four places.
    EXPECT_EQ(f.lblFactor->text(), u"1.0000"_qs);
}

TEST(CadScaleForm, AnInchThatIsRefused)
{
    TdlgAdvScale_cad f;
    f.SetUnits(1);
    QString asked;
    f.OnMessageEvent = [&](const QString &, const QString &text, TMsgDlgType, TMsgDlgButtons, qint32, TMsgDlgBtn,
                           qint32 &result, void *) {
        asked = text;
        result = mrNo;
    };
    // An internal factor of 0.0834 lies close to 1/12, so the form proposes an inch.
    f.SetFactor(0.0834 * 1200);
    const double before = f.InternalFactor();
    f.DetectDrawingUnit();
    EXPECT_TRUE(asked.startsWith(u"The drawing unit appears to be an inch."_qs)) << qPrintable(asked);
    // A refusal leaves the entry "unknown" and the internal factor unchanged.
    EXPECT_EQ(f.cmbScale->currentText(), u"unknown"_qs);
    EXPECT_EQ(f.Scale(), u"unknown"_qs);
    EXPECT_EQ(f.InternalFactor(), before);
}

TEST(CadScaleForm, ListEntriesAndUnits)
{
    TdlgAdvScale_cad f;
    f.SetUnits(1);
    // SetScale matches the entry whatever its case.
    f.SetScale(u"FOOT"_qs); // case-insensitive
    EXPECT_EQ(f.cmbScale->currentText(), u"foot"_qs);
    // Entry 0 in units 1 sets an internal factor of 1/12, and Factor reports 1200 / 12 = 100.
    f.cmbScaleSelect(0);
    EXPECT_EQ(f.InternalFactor(), 1.0 / 12);
    EXPECT_EQ(f.Factor(), 100);
    f.rgUnits->Button(1)->click();
    EXPECT_EQ(f.Units(), 2);
    EXPECT_EQ(f.Scale(), u"meter"_qs);
    EXPECT_EQ(f.rgElevation->Button(0)->text(), u"Meters"_qs);
    f.cmbScaleSelect(0);
    EXPECT_EQ(f.Scale(), u"millimeter"_qs);
    // In metric, entry 0 is millimeter, with an internal factor of 0.001.
    EXPECT_EQ(f.InternalFactor(), 0.001);
    // Writing the measured factor in metric units uses the other feet-per-metre constant.
    f.SetAutoScaleFactor(3.28084 * 1200);
    // 3.28084 * 1200 divided by the same constant gives exactly one meter.
    EXPECT_DOUBLE_EQ(f.InternalFactor(), 1.0);
    f.SetStandardElevation(false);
    // While the elevation group is hidden, StandardElevation reads true whatever was set. The
    // stored false shows only once the group is shown.
    EXPECT_TRUE(f.StandardElevation()); // the group is hidden
    f.rgElevation->show();
    EXPECT_FALSE(f.StandardElevation());
    EXPECT_TRUE(f.DisplayFeet());
}

TEST(ScaleWrappers, UnitDefaults)
{
    const struct {
        int units;
        const char *scale;
        double factor;
        int kept;
    } cases[] = {{1, "1/8\"", 96, 1}, {2, "1:1000", 1000, 2}, {3, "1:100", 1200, 3}, {0, "1/8\"", 96, 1},
                 {7, "1/8\"", 96, 1}};
    for (const auto &c : cases) {
        TNXWAdvScaleDlg_v2 w;
        w.SetUnits(c.units);
        EXPECT_EQ(w.Units(), c.kept);
        EXPECT_EQ(w.Scale(), QString::fromUtf8(c.scale));
        EXPECT_EQ(w.Factor(), c.factor);
    }
    // The CAD wrapper names the unit itself: meter with factor 1.0 in metric, and foot in units 3.
    TNXWAdvScaleDlg_CAD cad;
    cad.SetUnits(2);
    EXPECT_EQ(cad.Scale(), u"meter"_qs);
    EXPECT_EQ(cad.Factor(), 1.0);
    cad.SetUnits(3);
    EXPECT_EQ(cad.Scale(), u"foot"_qs);
}

TEST(ScaleWrappers, OkGivesTheFormsValuesAndCancelGivesThree)
{
    for (bool ok : {true, false}) {
        TNXWAdvScaleDlg_v2 w;
        w.SetUnits(1);
        w.SetFactor(48);
        int changes = 0;
        w.OnChangeScale = [&](void *, const QString &scale, double factor, int units) {
            ++changes;
            EXPECT_EQ(scale, kEighth);
            EXPECT_EQ(factor, 96);
            EXPECT_EQ(units, 1);
        };
        WhenShown<TdlgAdvScale_v2>([&](TdlgAdvScale_v2 *f) {
            EXPECT_EQ(w.Form(), f);
            f->cmbScaleSelect(f->cmbScale->findText(kEighth));
            // While the form exists, the wrapper reads the factor from it, not from its own copy.
            EXPECT_EQ(w.Factor(), 96); // read from the form while it exists
            QTest::mouseClick(ok ? f->btnOK : f->btnCancel, Qt::LeftButton);
        });
        // OK returns mrOk, commits the form's values and fires OnChangeScale once. Cancel returns
        // mrAbort, fires nothing and keeps factor 48. Either way the form is gone afterwards.
        EXPECT_EQ(w.Execute_Int(), ok ? mrOk : mrAbort);
        EXPECT_EQ(w.Form(), nullptr);
        EXPECT_EQ(changes, ok ? 1 : 0);
        EXPECT_EQ(w.Factor(), ok ? 96 : 48);
    }
}

TEST(ScaleWrappers, ADoubleClickOnTheListIsOk)
{
    TNXWAdvScaleDlg_v2 w;
    w.SetUnits(1);
    w.SetFactor(96);
    WhenShown<TdlgAdvScale_v2>([](TdlgAdvScale_v2 *f) {
        f->cmbScale->showPopup();
        QAbstractItemView *view = f->cmbScale->view();
        const QRect r = view->visualRect(view->model()->index(f->cmbScale->findText(kQuarter), 0));
        // A double click on a list entry both selects it and closes the dialog as OK.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
    });
    EXPECT_EQ(w.Execute_Int(), mrOk);
    EXPECT_EQ(w.Scale(), kQuarter);
    EXPECT_EQ(w.Factor(), 48);
}

TEST(ScaleWrappers, AutoScaleThatCompletesKeepsTheDialogOpen)
{
    TNXWAdvScaleDlg_v2 w;
    w.SetUnits(1);
    int calls = 0;
    w.OnDigitizeScale = [&](TdlgAdvScale_base *form) {
        ++calls;
        form->SetUnits(2);
        form->SetScale(u"1:50"_qs);
        form->SetFactor(50);
        // Returning 1 keeps the dialog open, showing what the callback set on the form.
        return 1;
    };
    bool stayed = false;
    WhenShown<TdlgAdvScale_v2>([&](TdlgAdvScale_v2 *f) {
        QTest::mouseClick(f->btnDigScale, Qt::LeftButton);
        stayed = f->isVisible();
        EXPECT_EQ(f->cmbScale->currentText(), u"1:50"_qs);
        // Metric labels use four decimal places, while architectural ones use two, as in "48.00".
        EXPECT_EQ(f->lblFactor->text(), u"50.0000"_qs);
        // ItemIndex 1 is the metric button, matching units 2.
        EXPECT_EQ(f->rgUnits->ItemIndex(), 1);
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(w.Execute_Int(), mrOk);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(w.Units(), 2);
    EXPECT_EQ(w.Scale(), u"1:50"_qs);
    EXPECT_EQ(w.Factor(), 50);
}

TEST(ScaleWrappers, AutoScaleThatFailsEndsTheDialog)
{
    TNXWAdvScaleDlg_v2 raster;
    raster.OnDigitizeScale = [](TdlgAdvScale_base *) { return 2; };
    WhenShown<TdlgAdvScale_v2>([](TdlgAdvScale_v2 *f) { QTest::mouseClick(f->btnDigScale, Qt::LeftButton); });
    // The same failing result 2 ends the raster wrapper with -1 but the CAD wrapper with 2.
    EXPECT_EQ(raster.Execute_Int(), -1);

    TNXWAdvScaleDlg_CAD cad;
    cad.OnDigitizeScale = [](TdlgAdvScale_base *) { return 2; };
    WhenShown<TdlgAdvScale_cad>([](TdlgAdvScale_cad *f) { QTest::mouseClick(f->btnDigScale, Qt::LeftButton); });
    EXPECT_EQ(cad.Execute_Int(), 2);
}

// The second phase names the factor measured before it: a standard scale only on that scale's factor.
TEST(ScaleWrappers, SecondPhaseNamesTheMeasuredScale)
{
    const struct
    {
        double Factor;
        const char *Scale;
    } cases[] = {{48, "1/4\""}, {47, "1\" = 3.92'"}};
    for (const auto &c : cases) {
        TNXWAdvScaleDlg_v2 w;
        w.SetUnits(1);
        w.SetFactor(c.Factor);
        WhenShown<TdlgAdvScale_v2>([&c](TdlgAdvScale_v2 *f) {
            EXPECT_TRUE(f->Phase_2());
            EXPECT_EQ(f->Scale(), QString::fromUtf8(c.Scale));
            QTest::mouseClick(f->btnOK, Qt::LeftButton);
        });
        // Execute_2 opens the form in its second phase, which the callback checks.
        EXPECT_EQ(w.Execute_2(), mrOk);
        EXPECT_EQ(w.Factor(), c.Factor);
        EXPECT_EQ(w.Scale(), QString::fromUtf8(c.Scale));
    }
}

TEST(ScaleManual, ATypedFactorNamesItsScale)
{
    TNXWAdvScaleDlg_v2 w;
    w.SetUnits(1);
    WhenShown<TdlgAdvScale_v2>([&](TdlgAdvScale_v2 *f) {
        WhenShown<TdlgAdvGetFactor>([f](TdlgAdvGetFactor *g) {
            // ManualDialog points to the factor dialog only while it is open, and is null again
            // once it closes.
            EXPECT_EQ(f->ManualDialog(), g);
            EXPECT_EQ(g->HelpContext, ManualFactorHelpContext);
            EXPECT_EQ(g->INISection(), u"dlgAdvScale_v2 Manual"_qs);
            // A quarter inch per foot gives 12 / 0.25 = 48, which names the 1/4" entry.
            g->numInches->setText(u"0.25"_qs);
            QTest::mouseClick(g->btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(f->btnManual, Qt::LeftButton);
        EXPECT_EQ(f->ManualDialog(), nullptr);
        EXPECT_EQ(f->Factor(), 48);
        EXPECT_EQ(f->cmbScale->currentText(), kQuarter);
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(w.Execute_Int(), mrOk);
    EXPECT_EQ(w.Scale(), kQuarter);
}

TEST(ScaleManual, ZeroNegativeAndNonstandardFactors)
{
    const struct {
        const char *typed;
        double factor;
        const char *scale;
        const char *entry;
    } cases[] = {
        {"0", 1000, "1:1000", "1:1000"},        {"-5", 1000, "1:1000", "1:1000"},
        {"7000", 7000, "1:7000", "Nonstandard"}, {"", 1000, "1:1000", "1:1000"},
        {"1050", 1050, "1:1050", "Nonstandard"}, // within 10 % of 1:1000, which it is not
    };
    for (const auto &c : cases) {
        TdlgAdvScale_v2 f;
        f.SetUnits(2);
        f.SetScale(u"1:1000"_qs);
        f.SetFactor(1000);
        WhenShown<TdlgAdvGetFactorCAD>([&](TdlgAdvGetFactorCAD *g) {
            g->numFactor->setText(QLatin1String(c.typed));
            QTest::mouseClick(g->btnOK, Qt::LeftButton);
        });
        // In metric the form opens the CAD factor dialog rather than the inch-based one.
        f.btnManualClick();
        EXPECT_EQ(f.Factor(), c.factor) << c.typed;
        EXPECT_EQ(f.Scale(), QLatin1String(c.scale)) << c.typed;
        EXPECT_EQ(f.cmbScale->currentText(), QLatin1String(c.entry)) << c.typed;
    }
}

TEST(ScaleManual, CadFactorsAreTakenAsTheyStand)
{
    TdlgAdvScale_cad f;
    f.SetUnits(1);
    int asked = 0;
    f.OnMessageEvent = [&](const QString &caption, const QString &, TMsgDlgType, TMsgDlgButtons, qint32, TMsgDlgBtn,
                           qint32 &result, void *) {
        if (caption == u"Set Drawing Unit"_qs)
            ++asked;
        result = mrYes;
    };
    WhenShown<TdlgAdvGetFactorCAD>([](TdlgAdvGetFactorCAD *g) {
        g->numFactor->setText(u"0.99"_qs);
        QTest::mouseClick(g->btnOK, Qt::LeftButton);
    });
    f.btnManualClick();
    // The typed 0.99 is taken without any rounding to a standard scale. Drawing-unit detection
    // then asks once, and the "Yes" answer sets foot, with an internal factor of 1.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(f.InternalFactor(), 1);
    EXPECT_EQ(f.Scale(), u"foot"_qs);
}

} // namespace
