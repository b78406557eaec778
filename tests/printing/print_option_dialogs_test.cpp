// The print options and page margins dialogs: widths the printer cannot print, a printer without a resolution,
// and the options read back as they were set.

#include "printing/print_option_dialogs.h"

#include "platform/help/help.h"
#include "platform/uipack/edits.h"
#include "support/modal.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QSpinBox>
#include <QTest>

namespace {

// Drives the print margins dialog and the print options dialog through their setters, a shown
// dialog and its OK button, then checks what their getters hand back. A test that shows a dialog
// registers a callback with WhenShown before calling ShowModal. The callback runs once the modal
// dialog is up, inspects or changes its widgets, and clicks OK, which ends ShowModal. Printer
// resolution and the unprintable strips are plain fields, set before showing. Tests that show a
// dialog switch its position saver off.
struct MarginCase {
    const char *name;
    int strip;       // dots at 600 dpi, every side
    double given;    // the margin handed in (all three)
    double expected; // what the dialog hands back after OK
    bool quarterEnabled, halfEnabled, oneEnabled;
};

TEST(MarginsDialog, ChoicesBelowTheStripAreDisabledAndMovedUp)
{
    // At 600 dpi a strip of 150 dots is exactly 0.25 in. A strip of 360 dots is 0.6 in, wider than
    // both the quarter and the half, so a given 0.25 comes back as 1.0 and only the one-inch
    // button stays enabled.
    const MarginCase cases[] = {
        {"no strip", 0, 0.25, 0.25, true, true, true},
        // Exactly a quarter inch: the quarter is no longer selectable but stays chosen.
        {"a strip of 0.25 in", 150, 0.25, 0.25, false, true, true},
        {"a strip of 0.6 in moves the quarter to one inch", 360, 0.25, 1.0, false, false, true},
        {"a stored 0.75 shows one inch", 0, 0.75, 1.0, true, true, true},
        {"half inch kept", 100, 0.5, 0.5, true, true, true},
    };
    for (const MarginCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh dialog for each case, so no choice or strip carries over from the previous one.
        TdlgAdvMargins dlg;
        dlg.PosSaver->Enabled = false;
        dlg.fPPIX = dlg.fPPIY = 600;
        // The same strip on every side, so every choice group sees it.
        dlg.fOffset_L = dlg.fOffSet_T = dlg.fOffset_R = dlg.fOffSet_B = c.strip;
        dlg.SetMargin_L(c.given);
        dlg.SetMargin_T(c.given);
        dlg.SetMargin_R(c.given);
        // The callback must be registered before ShowModal; only its click on OK ends the modal
        // loop.
        tvxltest::WhenShown<TdlgAdvMargins>([&](TdlgAdvMargins *d) {
            EXPECT_EQ(d->rbLeft_1->isEnabled(), c.quarterEnabled);
            EXPECT_EQ(d->rbTop_2->isEnabled(), c.halfEnabled);
            EXPECT_EQ(d->rbOther_4->isEnabled(), c.oneEnabled);
            QTest::mouseClick(d->btnOK, Qt::LeftButton);
        });
        EXPECT_EQ(dlg.ShowModal(), mrOk);
        EXPECT_DOUBLE_EQ(dlg.Margin_L(), c.expected);
        EXPECT_DOUBLE_EQ(dlg.Margin_T(), c.expected);
        EXPECT_DOUBLE_EQ(dlg.Margin_R(), c.expected);
    }
}

TEST(MarginsDialog, TheRightAndBottomGroupTakesTheWiderStrip)
{
    TdlgAdvMargins dlg;
    dlg.PosSaver->Enabled = false;
    dlg.fPPIX = dlg.fPPIY = 600;
    dlg.fOffset_L = dlg.fOffSet_T = dlg.fOffset_R = 0;
    // 400 dots at 600 dpi is about 0.67 in. The right margin of 0.5 moves to 1.0 while the left
    // stays 0.5, so the right choice follows the bottom strip even with no right strip.
    dlg.fOffSet_B = 400; // two thirds of an inch at the bottom
    dlg.SetMargin_R(0.5);
    tvxltest::WhenShown<TdlgAdvMargins>([](TdlgAdvMargins *d) {
        EXPECT_TRUE(d->rbLeft_1->isEnabled());
        EXPECT_FALSE(d->rbOther_2->isEnabled());
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    dlg.ShowModal();
    EXPECT_DOUBLE_EQ(dlg.Margin_R(), 1.0);
    EXPECT_DOUBLE_EQ(dlg.Margin_L(), 0.5);
}

TEST(MarginsDialog, APrinterWithoutResolutionClosesTheDialog)
{
    // Each pair has a zero in at least one axis, which is enough to close the dialog.
    for (const auto &dpi : {QPoint(0, 600), QPoint(600, 0), QPoint(0, 0)}) {
        TdlgAdvMargins dlg;
        dlg.PosSaver->Enabled = false;
        dlg.fPPIX = dpi.x();
        dlg.fPPIY = dpi.y();
        QElapsedTimer clock;
        clock.start();
        // No WhenShown callback is registered here, so a returned mrCancel shows the dialog closed
        // itself.
        EXPECT_EQ(dlg.ShowModal(), mrCancel);
        EXPECT_TRUE(dlg.fCloseWindow);
        // The four-second bound fails a dialog that stays open or waits long before closing.
        EXPECT_LT(clock.elapsed(), 4000);
    }
}

TEST(MarginsDialog, ReadingAndWritingTheChoices)
{
    TdlgAdvMargins dlg;
    const struct {
        double in, out;
    } cases[] = {{0.25, 0.25}, {0.5, 0.5}, {1, 1}, {0.75, 1}, {-3, 1}, {std::nan(""), 1}};
    for (const auto &c : cases) {
        dlg.SetMargin_T(c.in);
        EXPECT_DOUBLE_EQ(dlg.Margin_T(), c.out) << c.in;
    }
    // The Tag property holds the width in quarter inches: 1, 2 and 4.
    EXPECT_EQ(dlg.rbTop_1->property("Tag").toInt(), 1);
    EXPECT_EQ(dlg.rbTop_2->property("Tag").toInt(), 2);
    EXPECT_EQ(dlg.rbTop_4->property("Tag").toInt(), 4);
    EXPECT_EQ(dlg.rbOther_2->text(), "1/2\" (12.7mm)");
}

TEST(PrintOptionsDialog, ValuesComeBackAsSet)
{
    TdlgAdvPrintOptions dlg;
    dlg.PosSaver->Enabled = false;
    EXPECT_EQ(dlg.Caption(), "Print Options");
    // 5780 is the form's own help context; the F1 test gives it a page named 5780.html.
    EXPECT_EQ(dlg.HelpContext, 5780);
    // The defaults before any setter runs: legend location 1, separator 0.
    EXPECT_EQ(dlg.StyleLegendLocation(), 1);
    EXPECT_EQ(dlg.DecimalSeparator(), 0);
    dlg.SetPrintStyle_2nd(true);
    dlg.SetStyleLegendLocation(3);
    dlg.SetCompressPDF(true);
    dlg.SetDecimalPlaces(3);
    dlg.SetDecimalSeparator(2);
    dlg.SetPrintMetaFiles(true);
    tvxltest::WhenShown<TdlgAdvPrintOptions>([](TdlgAdvPrintOptions *d) {
        // The user turns the separator back to ".", and the places up by one.
        d->cmbDecimalSep->setCurrentIndex(1);
        d->edtDecimalPlaces->setFocus();
        // Up with focus on the places spin box raises the 3 set above to 4.
        QTest::keyClick(d->edtDecimalPlaces, Qt::Key_Up);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    EXPECT_TRUE(dlg.PrintStyle_2nd());
    EXPECT_EQ(dlg.StyleLegendLocation(), 3);
    EXPECT_TRUE(dlg.CompressPDF());
    EXPECT_EQ(dlg.DecimalPlaces(), 4);
    EXPECT_EQ(dlg.DecimalSeparator(), 1);
    EXPECT_FALSE(dlg.PrintMetaFiles());
}

// F1 on the legend and PDF check boxes opens their page, on the decimal places theirs, elsewhere the form's.
TEST(PrintOptionsDialog, ControlsWithAContextOfTheirOwnOpenItsPage)
{
    // Empty pages named after the form's context and the two control contexts, so the help opener
    // finds a file for each.
    QTemporaryDir help;
    for (const char *page : {"5780.html", "2140.html", "1080.html"}) {
        QFile f(help.filePath(QString::fromLatin1(page)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList opened;
    // Records the opened file name in place of opening it; the previous opener is put back before
    // the expectations are checked.
    const TOpenUrlFunction previous = SetOpenUrlFunction([&](const QUrl &url) {
        opened << url.fileName();
        return true;
    });
    TdlgAdvPrintOptions dlg;
    dlg.PosSaver->Enabled = false;
    dlg.HelpFile = help.path();
    dlg.show();
    // F1 is handled through the active window, so the dialog is made active before the keys are
    // sent.
    QApplication::setActiveWindow(&dlg);
    // In this order the expected pages are 2140, 2140, 1080, and then the form's 5780 for the
    // separator combo, which has no context of its own.
    for (QWidget *w : std::initializer_list<QWidget *>{dlg.cbStyle_2nd, dlg.cbCompressPDF, dlg.edtDecimalPlaces,
                                                        dlg.cmbDecimalSep}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_F1);
    }
    SetOpenUrlFunction(previous);
    dlg.hide();
    EXPECT_EQ(opened, QStringList({"2140.html", "2140.html", "1080.html", "5780.html"}));
}

TEST(PrintOptionsDialog, DecimalPlacesStayWithinOneToFour)
{
    TdlgAdvPrintOptions dlg;
    const struct {
        int in, out;
    } cases[] = {{0, 1}, {1, 1}, {4, 4}, {7, 4}, {-2, 1}};
    for (const auto &c : cases) {
        dlg.SetDecimalPlaces(c.in);
        EXPECT_EQ(dlg.DecimalPlaces(), c.out) << c.in;
    }
    dlg.SetDecimalPlaces(4);
    // Up at the top of the range leaves 4.
    QTest::keyClick(dlg.edtDecimalPlaces, Qt::Key_Up);
    EXPECT_EQ(dlg.DecimalPlaces(), 4);
    // An out-of-range separator index falls back to 0.
    dlg.SetDecimalSeparator(9);
    EXPECT_EQ(dlg.DecimalSeparator(), 0);
}

} // namespace
