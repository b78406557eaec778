/*
 * Tests the drawing module's small dialogs: the rotation text to hundredths conversion and the
 * rotate dialog's digit up-downs, the no-file dialog's Blank choice, the save dialog's two coupled
 * checkboxes, the update dialog's optional third choice and the page selector's preview. Modal
 * runs are driven through WhenShown, whose callback acts on the dialog once it is shown and closes
 * it so ShowModal returns. Each modal test points the dialog's settings at a file in a temporary
 * folder.
 */
#include "drawings/small_dialogs.h"
#include "platform/uipack/numeric_edit.h"
#include "support/modal.h"
#include "support/test_images.h"
#include "viewers/lead_image.h"
#include "ui/themed_controls.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

namespace {

using tvxltest::WhenShown;

TEST(RotationText, HundredthsComeFromTheDecimalDigits)
{
    // Digits past the second decimal are dropped, not rounded ("0.999" gives 99, "-0.009" gives
    // 0). Surrounding spaces are ignored, unparsable or empty text gives 0, and overflow clamps to
    // INT_MAX or -INT_MAX.
    const struct {
        const char *text;
        int hundredths;
    } cases[] = {
        {"12.34", 1234}, {"-0.5", -50},   {"0.29", 29},         {"1.15", 115},         {"-1.15", -115},
        {"200", 20000},  {"0.999", 99},   {"-0.009", 0},        {"", 0},               {"-", 0},
        {".", 0},        {".5", 50},      {"  7.1 ", 710},      {"99999999999", INT_MAX}, {"-99999999999", -INT_MAX},
        {"abc", 0},      {"0.00", 0},     {"-180.00", -18000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RotationFromText(QString::fromLatin1(c.text)), c.hundredths) << c.text;
    // Each value must survive formatting and parsing back.
    for (int v : {0, 5, -5, 50, -50, 1234, -525, 18000, -18000})
        EXPECT_EQ(RotationFromText(RotationText(v)), v) << v;
    // Values under one unit keep their sign and a leading zero, always with two decimals.
    EXPECT_EQ(RotationText(-50), u"-0.50"_qs);
    EXPECT_EQ(RotationText(-525), u"-5.25"_qs);
    EXPECT_EQ(RotationText(7), u"0.07"_qs);
}

TEST(RotateDialog, UpDownsStepWholeHundredthsAcrossZero)
{
    TdlgAdvRotate d;
    EXPECT_EQ(d.Caption(), u"Rotation"_qs);
    EXPECT_EQ(d.INISection(), u"Rotation Dialog"_qs);
    EXPECT_EQ(d.numRotate->text(), u"0.00"_qs);
    EXPECT_EQ(d.Rotation(), 0);

    // The value acts as one signed number: each press adds or subtracts its digit's place value,
    // carrying, borrowing and crossing zero as needed, e.g. -0.05 + 0.10 = 0.05.
    const struct {
        const char *start;
        // A pointer to member picks which of the dialog's three up-downs each case clicks.
        TNXWAdvUpDown *TdlgAdvRotate::*ud;
        TUDBtnType button;
        const char *after;
    } cases[] = {
        {"0.00", &TdlgAdvRotate::udHundredths, btPrev, "-0.01"},
        {"0.00", &TdlgAdvRotate::udTenths, btPrev, "-0.10"},
        {"0.00", &TdlgAdvRotate::udUnits, btPrev, "-1.00"},
        {"-5.20", &TdlgAdvRotate::udTenths, btNext, "-5.10"},  // up raises the value below zero too
        {"-5.90", &TdlgAdvRotate::udTenths, btNext, "-5.80"},
        {"-0.50", &TdlgAdvRotate::udHundredths, btPrev, "-0.51"}, // the sign stays
        {"-0.05", &TdlgAdvRotate::udTenths, btNext, "0.05"},
        {"1.90", &TdlgAdvRotate::udTenths, btNext, "2.00"},   // tenths at 9 carry into the units
        {"1.20", &TdlgAdvRotate::udHundredths, btPrev, "1.19"}, // hundredths at 0 borrow from the tenths
        {"-5.25", &TdlgAdvRotate::udUnits, btNext, "-4.25"},
        {"12.34", &TdlgAdvRotate::udUnits, btNext, "13.34"},
    };
    for (const auto &c : cases) {
        // The text is reset before each case, so no case depends on the previous one's result.
        d.numRotate->setText(QString::fromLatin1(c.start));
        (d.*c.ud)->Click(c.button);
        EXPECT_EQ(d.numRotate->text(), QString::fromLatin1(c.after)) << c.start;
        // a second press in the same direction keeps stepping (the positions never sit at an end)
        const int before = d.Rotation();
        (d.*c.ud)->Click(c.button);
        // The second press must still move the value, so no up-down is left stuck at the end of
        // its range.
        EXPECT_NE(d.Rotation(), before) << c.start;
    }
}

TEST(RotateDialog, TypedValueAndEnterGiveTheRotation)
{
    QTemporaryDir dir;
    TdlgAdvRotate d;
    d.SetINIFile(dir.filePath(u"settings.ini"_qs));
    WhenShown<TdlgAdvRotate>([](TdlgAdvRotate *f) {
        f->numRotate->setFocus();
        f->numRotate->selectAll();
        // Deleting the selected "0.00" first means only the typed digits remain.
        QTest::keyClick(f->numRotate, Qt::Key_Delete);
        QTest::keyClicks(f->numRotate, u"0.29"_qs);
        QTest::keyClick(f->numRotate, Qt::Key_Return);
    });
    EXPECT_EQ(d.ShowModal(), mrOk);
    EXPECT_EQ(d.Rotation(), 29);

    // Escape closes with mrCancel, after Return closed the previous run with mrOk.
    WhenShown<TdlgAdvRotate>([](TdlgAdvRotate *f) { QTest::keyClick(f->numRotate, Qt::Key_Escape); });
    EXPECT_EQ(d.ShowModal(), mrCancel);
}

TEST(NoFileDialog, BlankChoiceAndResults)
{
    TdlgAdvNoFile d;
    EXPECT_EQ(d.Caption(), u"File Does Not Exist"_qs);
    // By default Blank is offered and the OK button stays hidden.
    EXPECT_TRUE(d.ShowBlank());
    EXPECT_FALSE(d.btnOK->isVisibleTo(&d));
    EXPECT_TRUE(d.btnBlank->isVisibleTo(&d));
    EXPECT_EQ(d.lblInstructions->text(),
              u"The drawing file does not exist. Press Browse to locate the file manually. Press Blank to load an "
              "empty drawing file. Press Cancel to abort."_qs);
    // Hiding Blank also removes its sentence from the instructions.
    d.SetShowBlank(false);
    EXPECT_FALSE(d.btnBlank->isVisibleTo(&d));
    const QString shortText = d.lblInstructions->text();
    EXPECT_EQ(shortText, u"The drawing file does not exist. Press Browse to locate the file manually. Press Cancel "
                         "to abort."_qs);
    d.lblInstructions->setText(u"marker"_qs);
    // Setting the value it already holds leaves the label alone, so the marker text survives.
    d.SetShowBlank(false); // no change: nothing is touched
    EXPECT_EQ(d.lblInstructions->text(), u"marker"_qs);
    d.SetShowBlank(true);

    d.SetFileName(u"/plans/a very long folder name/sheet 1.tif, Page 2"_qs);
    EXPECT_EQ(d.lblFileName->text(), u"/plans/a very long folder name/sheet 1.tif, Page 2"_qs);
    // The file name label stays at (16, 16), and the instructions sit at least 12 pixels below its
    // bottom whatever its height.
    EXPECT_EQ(d.lblFileName->pos(), QPoint(16, 16));
    EXPECT_GE(d.lblInstructions->y(), d.lblFileName->y() + d.lblFileName->height() + 12);

    QTemporaryDir dir;
    d.SetINIFile(dir.filePath(u"settings.ini"_qs));
    // Browse closes with result 1, Blank with 5, and Cancel below with 2.
    for (auto [button, result] : {std::pair{&TdlgAdvNoFile::btnBrowse, 1}, {&TdlgAdvNoFile::btnBlank, 5}}) {
        WhenShown<TdlgAdvNoFile>([button](TdlgAdvNoFile *f) { QTest::mouseClick(f->*button, Qt::LeftButton); });
        EXPECT_EQ(d.ShowModal(), result);
    }
    WhenShown<TdlgAdvNoFile>([](TdlgAdvNoFile *f) { QTest::mouseClick(f->btnCancel, Qt::LeftButton); });
    EXPECT_EQ(d.ShowModal(), 2);
}

TEST(SaveDrawingDialog, AlwaysSaveFollowsDoNotShow)
{
    Tdlg_AdvSaveDrawing d;
    EXPECT_EQ(d.Caption(), u"Save Drawing Changes"_qs);
    EXPECT_EQ(d.INISection(), u"Save Changed Drawing Dialog"_qs);
    EXPECT_TRUE(d.Label1->text().contains(u"Saving the changes  makes"_qs));
    EXPECT_EQ(d.btnOK->text(), u"&Yes"_qs);
    EXPECT_EQ(d.btnCancel->text(), u"&No"_qs);

    d.SetShowAgain(true);
    d.SetAlwaysSave(true);
    EXPECT_TRUE(d.ShowAgain());
    EXPECT_TRUE(d.AlwaysSave());
    // CheckBox2 is disabled while ShowAgain is true, even when AlwaysSave is set.
    EXPECT_FALSE(d.CheckBox2->isEnabled()); // whatever AlwaysSave holds

    QTemporaryDir dir;
    d.SetINIFile(dir.filePath(u"settings.ini"_qs));
    WhenShown<Tdlg_AdvSaveDrawing>([](Tdlg_AdvSaveDrawing *f) {
        EXPECT_FALSE(f->CheckBox2->isEnabled());
        // The click at x = 6 lands on the check indicator; it clears ShowAgain and enables
        // CheckBox2.
        QTest::mouseClick(f->CheckBox1, Qt::LeftButton, {}, QPoint(6, f->CheckBox1->height() / 2));
        EXPECT_TRUE(f->CheckBox2->isEnabled());
        QTest::mouseClick(f->btnCancel, Qt::LeftButton);
    });
    // No closes with 7; in the second dialog Return picks Yes, which gives 6.
    EXPECT_EQ(d.ShowModal(), 7);
    EXPECT_FALSE(d.ShowAgain());

    Tdlg_AdvSaveDrawing e;
    e.SetINIFile(dir.filePath(u"settings.ini"_qs));
    e.SetShowAgain(false);
    // SetShowAgain(false) checks CheckBox1 and enables CheckBox2 without showing the dialog.
    EXPECT_TRUE(e.CheckBox1->isChecked());
    EXPECT_TRUE(e.CheckBox2->isEnabled());
    WhenShown<Tdlg_AdvSaveDrawing>([](Tdlg_AdvSaveDrawing *f) { QTest::keyClick(f, Qt::Key_Return); });
    EXPECT_EQ(e.ShowModal(), 6);
}

TEST(UpdateDrawingDialog, ThirdChoiceComesAndGoes)
{
    TdlgAdvUpdateDrawing d;
    EXPECT_EQ(d.Caption(), u"Update Drawing Location"_qs);
    EXPECT_EQ(d.updateType(), 1);
    EXPECT_TRUE(d.AllDrawings());
    d.SetAllDrawings(false);
    EXPECT_FALSE(d.AllDrawings());
    // Without all drawings only two choices remain, and SetupdateType ignores any index outside
    // them.
    EXPECT_EQ(d.rgUpdateType->Items().size(), 2);
    EXPECT_EQ(d.updateType(), 1);
    d.SetupdateType(2); // out of range now: ignored
    EXPECT_EQ(d.updateType(), 1);
    d.SetupdateType(-1);
    EXPECT_EQ(d.updateType(), 1);
    d.SetupdateType(0);
    EXPECT_EQ(d.updateType(), 0);
    d.SetAllDrawings(true);
    EXPECT_EQ(d.rgUpdateType->Items().last(), u"Change path for all drawings"_qs);
    // A second SetAllDrawings(true) appends nothing, and the chosen index is kept.
    d.SetAllDrawings(true); // already three: nothing appended
    EXPECT_EQ(d.rgUpdateType->Items().size(), 3);
    EXPECT_EQ(d.updateType(), 0);

    QTemporaryDir dir;
    d.SetINIFile(dir.filePath(u"settings.ini"_qs));
    WhenShown<TdlgAdvUpdateDrawing>([](TdlgAdvUpdateDrawing *f) {
        QTest::mouseClick(f->rgUpdateType->Button(2), Qt::LeftButton);
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    // Clicking the third button then OK closes with 1 and leaves updateType at 2.
    EXPECT_EQ(d.ShowModal(), 1);
    EXPECT_EQ(d.updateType(), 2);
}

TEST(SelectPageDialog, PreviewFollowsTheSpinOnly)
{
    QTemporaryDir dir;
    const QString tif = dir.filePath(u"two pages.tif"_qs);
    imagingtest::TiffSpec spec;
    spec.pages = 2;
    spec.sample = [](int x, int y, int, int page) { return (x + y + page) % 2; };
    ASSERT_TRUE(imagingtest::WriteTiff(tif, spec));

    TdlgAdvSelPageL d;
    EXPECT_EQ(d.Caption(), u"SelectPage"_qs);
    d.SetINIFile(dir.filePath(u"settings.ini"_qs));
    d.SetFileName(tif);
    d.SetNumPages(2);
    EXPECT_EQ(d.NumPages(), 2);
    EXPECT_EQ(d.PageNo(), 1);
    WhenShown<TdlgAdvSelPageL>([](TdlgAdvSelPageL *f) {
        // The preview is empty until the spin changes; setting the file name and page count reads
        // nothing.
        EXPECT_EQ(f->NXWLEADImage1->BitmapWidth(), 0); // nothing until the spin changes
        f->sePage->setFocus();
        QTest::keyClick(f->sePage, Qt::Key_Up);
        EXPECT_EQ(f->PageNo(), 2);
        EXPECT_EQ(f->NXWLEADImage1->BitmapWidth(), 64);
        EXPECT_EQ(f->NXWLEADImage1->LoadOptions().PageNumber, 2);
        // The spin stops at the page count, so a second Up keeps page 2.
        QTest::keyClick(f->sePage, Qt::Key_Up); // the page count is the maximum
        EXPECT_EQ(f->PageNo(), 2);
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(d.ShowModal(), 1);
    EXPECT_EQ(d.PageNo(), 2);
    // After the preview load no override cursor is left in place.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A file that went away leaves the preview as it was and reports nothing of its own.
    QFile::remove(tif);
    WhenShown<TdlgAdvSelPageL>([](TdlgAdvSelPageL *f) {
        QTest::keyClick(f->sePage, Qt::Key_Down);
        EXPECT_EQ(f->PageNo(), 1);
        QTest::mouseClick(f->btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(d.ShowModal(), 2);
    EXPECT_EQ(d.PageNo(), 1);
}

} // namespace
