/*
 * Drives the colour selection dialog, its wrapper and the colour lookup edit through mouse clicks
 * and button presses, then checks the resulting colour, name, grid cursor, button states and
 * messages. A fixture points each dialog at a settings file in a fresh temporary directory. It
 * also routes every message the dialog raises into a list, answering each with OK, so tests can
 * count and read them without a message box appearing. Tests that need a form opened by a call
 * register a tvxltest::WhenShown callback before that call. The callback inspects the form and
 * closes it with OK or Cancel, so the call can return.
 */
#include "ui/color_select.h"

#include "platform/ini/ini_file.h"
#include "support/modal.h"
#include "ui/color_lookup.h"
#include "ui/color_wheel.h"

#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// One message as the dialog asked its owner to show it; only caption and text are kept for
// comparison.
struct Message
{
    QString caption, text;
};

// Collects the messages a dialog asks its owner to show, answering OK.
TNXWMessageDialogEvent collect(QList<Message> *messages)
{
    // Each call appends caption and text and sets AResult to mrOk, so the dialog carries on as if
    // OK had been pressed; the dialog type, buttons and other arguments are ignored.
    return [messages](const QString &ACaption, const QString &AMessage, TMsgDlgType, TMsgDlgButtons, qint32,
                      TMsgDlgBtn, qint32 &AResult, void *) {
        *messages << Message{ACaption, AMessage};
        AResult = mrOk;
    };
}

// Builds n lines in the additional colours' text form, value then name; for i = 2 the line is
// "1048578, Colour 2", since 0x100002 prints in decimal, and all values differ so each entry can
// be found by value.
QStringList someColors(int n)
{
    QStringList text;
    for (int i = 0; i < n; ++i)
        text << QStringLiteral("%1, Colour %2").arg(0x100000 + i).arg(i);
    return text;
}

// Clicks 12 pixels right of and below the cell's top left corner, aiming inside the cell given by
// CellSize rather than on its edge.
void clickCell(TColorCellGrid *grid, int row, int column)
{
    QTest::mouseClick(grid, Qt::LeftButton, {},
                      QPoint(column * TColorCellGrid::CellSize + 12, row * TColorCellGrid::CellSize + 12));
}

class SelectColor : public ::testing::Test
{
protected:
    // Runs before any test shows the dialog; the settings file does not exist yet, so the dialog
    // starts from empty settings, which is why a list handed over earlier comes back empty.
    void SetUp() override
    {
        dlg.OnMessageEvent = collect(&messages);
        dlg.SetINIFile(dir.filePath(QStringLiteral("settings.ini")));
    }
    // The expanded state is set before showing, and the wait until the window is exposed lets the
    // later clicks land on laid-out widgets; a failed ASSERT_TRUE here returns from this helper
    // only, not from the calling test.
    void show(bool expanded)
    {
        dlg.SetExpanded(expanded);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }

    // Declared first, so it is destroyed last, after the dialog whose settings file it holds.
    QTemporaryDir dir;
    Tdlg_SelectColor dlg;
    QList<Message> messages;
};

TEST_F(SelectColor, AStandardColourIsReportedAndSelectedInItsGrid)
{
    show(true);
    // Pure red on the wheel: the right edge of the circle.
    QTest::mouseClick(dlg.imgWheel, Qt::LeftButton, {}, QPoint(136, 72));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Select Color"));
    EXPECT_EQ(messages[0].text, QStringLiteral("This color is in the standard color array."));
    // TColor keeps red in the low byte, so pure red is 0x0000FF.
    EXPECT_EQ(dlg.SelectedColor(), 0x0000FF);
    EXPECT_EQ(dlg.SelectedColorName(), QStringLiteral("Red"));
    // The cursor counts cells row by row over eight columns: red's cell at row 2, column 5 is 2 *
    // 8 + 5 = 21.
    EXPECT_EQ(dlg.gridStandard->Cursor(), 2 * 8 + 5);
    // A colour already among the standard ones cannot be added to the additional list.
    EXPECT_FALSE(dlg.btnAddAdditional->isEnabled());
    // A right click, or one outside the circle, does nothing.
    QTest::mouseClick(dlg.imgWheel, Qt::RightButton, {}, QPoint(100, 72));
    QTest::mouseClick(dlg.imgWheel, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(dlg.SelectedColor(), 0x0000FF);
}

TEST_F(SelectColor, NewColoursFromWheelStripAndEdits)
{
    show(true);
    // This point is inside the wheel but off every standard colour, so no message is raised and
    // the name is built by GetColorName.
    QTest::mouseClick(dlg.imgWheel, Qt::LeftButton, {}, QPoint(100, 60));
    EXPECT_TRUE(messages.isEmpty());
    const TColor picked = dlg.SelectedColor();
    EXPECT_EQ(dlg.SelectedColorName(), GetColorName(picked));
    EXPECT_EQ(dlg.seRed->value(), ColorRed(picked));
    // A new colour enables both adding it to the additional list and asking for close colours.
    EXPECT_TRUE(dlg.btnAddAdditional->isEnabled());
    EXPECT_TRUE(dlg.btnShowClose->isEnabled());
    // The strip: black at its left end (in the standard colours), a grey in the ramp.
    QTest::mouseClick(dlg.imgStrip, Qt::LeftButton, {}, QPoint(3, 10));
    // Black is a standard colour, so this pick raises the one message counted next.
    EXPECT_EQ(dlg.SelectedColor(), 0);
    EXPECT_EQ(messages.size(), 1);
    QTest::mouseClick(dlg.imgStrip, Qt::LeftButton, {}, QPoint(40, 10));
    const TColor grey = dlg.SelectedColor();
    // A grey has equal channels; no further message means this grey is not a standard colour.
    EXPECT_EQ(ColorRed(grey), ColorBlue(grey));
    EXPECT_EQ(messages.size(), 1);
    // The edits choose their colour after a short delay.
    dlg.seRed->setValue(10);
    dlg.seGreen->setValue(20);
    dlg.seBlue->setValue(30);
    QTRY_COMPARE(dlg.SelectedColor(), RGBToColor(10, 20, 30));
    // No named colour has this value, so the name lists the channels, red first.
    EXPECT_EQ(dlg.SelectedColorName(), QStringLiteral("RGB: 10, 20, 30"));
    // The value bar keeps hue and saturation.
    dlg.tbValue->setValue(128);
    // The test emits Released itself, the signal after which the bar's value is applied, then
    // checks that the new colour's V is the bar's 128.
    Q_EMIT dlg.tbValue->Released();
    const THSVColor hsv = RGBToHSV(dlg.SelectedColor());
    EXPECT_EQ(hsv.V, 128);
}

TEST_F(SelectColor, AdditionalColours)
{
    show(false);
    // (The settings' list, empty here, replaced any list handed over before the dialog was shown.)
    EXPECT_TRUE(dlg.AdditionalColorList().isEmpty());
    // Forty-one entries fill five rows of eight plus one cell of a sixth, so RowCount is 6 and the
    // 41st, index 40, sits at row 5, column 0.
    dlg.SetAdditionalColors(someColors(41));
    // The 41st colour is in row 5 and can be selected there.
    EXPECT_EQ(dlg.gridAdditional->RowCount(), 6);
    clickCell(dlg.gridAdditional, 5, 0);
    EXPECT_EQ(dlg.SelectedColor(), 0x100000 + 40);
    EXPECT_EQ(dlg.SelectedColorName(), QStringLiteral("Colour 40"));
    // A colour taken from the additional list cannot be added again.
    EXPECT_FALSE(dlg.btnAddAdditional->isEnabled());
    // An empty cell selects nothing.
    clickCell(dlg.gridAdditional, 5, 3);
    EXPECT_EQ(dlg.SelectedColor(), 0x100000 + 40);
    // Choosing a colour of the list says so.
    EXPECT_FALSE(dlg.ChooseColor(0x100000 + 7));
    EXPECT_EQ(messages.back().text, QStringLiteral("This color is in the additional color array."));
    EXPECT_EQ(dlg.gridAdditional->Cursor(), 7);
    // Add and delete.
    EXPECT_TRUE(dlg.ChooseColor(0x123456));
    dlg.btnAddAdditional->click();
    ASSERT_EQ(dlg.AdditionalColorList().size(), 42);
    // The added entry is named like GetColorName: 0x123456 reads as red 0x56 = 86, green 0x34 =
    // 52, blue 0x12 = 18.
    EXPECT_EQ(dlg.AdditionalColorList().back(), (TNXWColorEntry{QStringLiteral("RGB: 86, 52, 18"), 0x123456}));
    // The cursor follows the new entry, the 42nd, at index 41.
    EXPECT_EQ(dlg.gridAdditional->Cursor(), 41);
    EXPECT_FALSE(dlg.btnAddAdditional->isEnabled());
    dlg.btnDeleteAdditional->click();
    EXPECT_EQ(dlg.AdditionalColorList().size(), 41);
    EXPECT_EQ(dlg.gridAdditional->Cursor(), 0); // beyond the last entry: back to the first cell
    dlg.gridAdditional->SetCursor(60);
    dlg.btnDeleteAdditional->click();           // an empty cell: nothing removed
    EXPECT_EQ(dlg.AdditionalColorList().size(), 41);
    // The text form passes through unchanged.
    EXPECT_EQ(dlg.AdditionalColors(), someColors(41));
}

TEST_F(SelectColor, AFullListOfAdditionalColoursTakesNoMore)
{
    show(false);
    // With 128 entries adding is refused even for a new colour, while close colours can still be
    // asked for.
    dlg.SetAdditionalColors(someColors(128));
    EXPECT_TRUE(dlg.ChooseColor(0x123456));
    EXPECT_FALSE(dlg.btnAddAdditional->isEnabled());
    EXPECT_TRUE(dlg.btnShowClose->isEnabled());
}

TEST_F(SelectColor, CloseColours)
{
    show(true);
    // No named colour lies close enough to this green, so the button reports that in a message
    // instead of opening a form.
    EXPECT_TRUE(dlg.ChooseColor(0x40C000));
    dlg.btnShowClose->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].text, QStringLiteral("No close colors found."));

    // One below pure red, so the close colours form should offer Red first and preselected.
    EXPECT_TRUE(dlg.ChooseColor(0x0000FE));
    bool shown = false;
    // Registered before the click that opens the form; the callback closes it with OK so the click
    // returns.
    tvxltest::WhenShown<Tfrm_CloseColors>([&](Tfrm_CloseColors *f) {
        shown = true;
        // The form is given a settings section of its own, separate from the dialog's.
        EXPECT_EQ(f->INISection(), QStringLiteral("Alternate Color Dialog"));
        EXPECT_EQ(f->SelectedColor(), 0x0000FE);
        ASSERT_FALSE(f->Items().isEmpty());
        EXPECT_EQ(f->Items().front()->text(), QStringLiteral("Red"));
        EXPECT_TRUE(f->Items().front()->isChecked());
        EXPECT_EQ(f->AlternateColor(), 0x0000FF);
        f->btnOK->click();
    });
    dlg.btnShowClose->click();
    EXPECT_TRUE(shown);
    // OK with the alternate colour replaces the selection, its name and the red edit's value.
    EXPECT_EQ(dlg.SelectedColor(), 0x0000FF);
    EXPECT_EQ(dlg.SelectedColorName(), QStringLiteral("Red"));
    EXPECT_EQ(dlg.seRed->value(), 255);
}

TEST_F(SelectColor, MoreColorsChangesTheHeight)
{
    show(false);
    // Opening the more panel should add exactly MorePanelHeight to this height, and collapsing
    // should take it off again.
    const int collapsed = dlg.height();
    EXPECT_FALSE(dlg.pnlMore->isVisible());
    dlg.btnMoreColors->click();
    EXPECT_TRUE(dlg.pnlMore->isVisible());
    EXPECT_EQ(dlg.height(), collapsed + Tdlg_SelectColor::MorePanelHeight);
    dlg.SetExpanded(false);
    EXPECT_EQ(dlg.height(), collapsed);
    // Collapsed, the close colours button is disabled.
    EXPECT_FALSE(dlg.btnShowClose->isEnabled());
    // A double click on the main panel tells the window's size.
    QTest::mouseDClick(dlg.gridStandard->parentWidget(), Qt::LeftButton, {}, QPoint(400, 300));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].caption, QStringLiteral("Window Size"));
    // Width and height arrive on two lines of one message.
    EXPECT_EQ(messages[0].text, QStringLiteral("Width: %1\nHeight: %2").arg(dlg.width()).arg(dlg.height()));
}

TEST(SelectColorDialog, ExecuteHandsOverAndKeepsTheExpandedHeight)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    // The wrapper's plain fields are handed to the form Execute opens and read back from it on OK.
    TSelectColorDlg wrapper;
    wrapper.SetINIFile(ini);
    wrapper.SetINISection(QStringLiteral("Color Dialog"));
    wrapper.Expanded = true;
    wrapper.SelectedColor = 0x123456;
    wrapper.SelectedColorName = QStringLiteral("Mine");
    wrapper.AdditionalColors = someColors(3);

    int expandedHeight = 0;
    tvxltest::WhenShown<Tdlg_SelectColor>([&](Tdlg_SelectColor *d) {
        EXPECT_TRUE(d->Expanded());
        EXPECT_TRUE(d->pnlMore->isVisible());
        EXPECT_EQ(d->SelectedColorName(), QStringLiteral("Mine"));
        // The settings hold no colours yet: they replace the wrapper's list with none.
        EXPECT_TRUE(d->AdditionalColorList().isEmpty());
        EXPECT_TRUE(d->ChooseColor(0x00FF80));
        d->btnAddAdditional->click();
        expandedHeight = d->height();
        d->btnOK->click();
    });
    // Execute returns true for OK; the list comes back in text form, where 65408 is 0x00FF80 in
    // decimal.
    ASSERT_TRUE(wrapper.Execute());
    EXPECT_TRUE(wrapper.Expanded);
    EXPECT_EQ(wrapper.SelectedColor, 0x00FF80);
    EXPECT_EQ(wrapper.SelectedColorName, GetColorName(0x00FF80));
    EXPECT_EQ(wrapper.AdditionalColors, (QStringList{QStringLiteral("65408, ") + GetColorName(0x00FF80)}));
    {
        TMemIniFile f(ini);
        const QString s = QStringLiteral("Color Dialog");
        // The state recorded is the one the stored height belongs to.
        EXPECT_TRUE(f.ReadBool(s, QStringLiteral("Was Expanded"), false));
        EXPECT_FALSE(f.ReadBool(s, QStringLiteral("Height Adjusted"), true));
        // The additional colours are stored as a count plus one integer key per index.
        EXPECT_EQ(f.ReadInteger(s, QStringLiteral("Alternate Colors"), -1), 1);
        EXPECT_EQ(f.ReadInteger(s, QStringLiteral("Alternate Color 0"), -1), 0x00FF80);
    }

    // Opened collapsed next time, it is shorter by the panel; opened expanded again, as tall as before.
    wrapper.Expanded = false;
    int collapsedHeight = 0;
    tvxltest::WhenShown<Tdlg_SelectColor>([&](Tdlg_SelectColor *d) {
        // The list written on OK is read back from the settings.
        EXPECT_EQ(d->AdditionalColorList().size(), 1);
        collapsedHeight = d->height();
        d->btnCancel->click();
    });
    // Cancel makes Execute return false.
    EXPECT_FALSE(wrapper.Execute());
    EXPECT_EQ(collapsedHeight, expandedHeight - Tdlg_SelectColor::MorePanelHeight);
    wrapper.Expanded = true;
    int reopened = 0;
    tvxltest::WhenShown<Tdlg_SelectColor>([&](Tdlg_SelectColor *d) {
        reopened = d->height();
        d->btnCancel->click();
    });
    EXPECT_FALSE(wrapper.Execute());
    EXPECT_EQ(reopened, expandedHeight);
    // Cancel kept the colour list of the last OK.
    TMemIniFile f(ini);
    EXPECT_EQ(f.ReadInteger(QStringLiteral("Color Dialog"), QStringLiteral("Alternate Colors"), -1), 1);
}

TEST(ColorLookup, NamesTypingLeavingAndTheDialog)
{
    TNXWAdvColorLookup lookup;
    lookup.resize(160, 24);
    int changes = 0, exits = 0;
    lookup.OnChange = [&] { ++changes; };
    lookup.OnExit = [&] { ++exits; };

    // With an empty name the text comes from the colour's table name; a given name is shown as it
    // is, and neither call counts as a change.
    lookup.SetSelection(0xFFFFFF, QString());
    EXPECT_EQ(lookup.text(), QStringLiteral("White"));
    lookup.SetSelection(0x123456, QStringLiteral("Mine"));
    EXPECT_EQ(lookup.text(), QStringLiteral("Mine"));
    EXPECT_EQ(changes, 0);

    lookup.SetSelectedColor(0x0000FF);
    EXPECT_EQ(lookup.text(), QStringLiteral("Red"));
    EXPECT_EQ(lookup.SelectedColorName(), QStringLiteral("Red"));

    // Names are looked up regardless of case; text naming no colour keeps the last valid one, and
    // the edits raise OnChange.
    lookup.setText(QStringLiteral("dark orange"));
    EXPECT_EQ(lookup.SelectedColor(), 0x008CFF);
    lookup.setText(QStringLiteral("not a colour"));
    EXPECT_EQ(lookup.SelectedColor(), 0x008CFF);
    const int typed = changes;
    EXPECT_GE(typed, 3);
    lookup.show();
    lookup.setFocus();
    lookup.clearFocus();
    // A focus-out event is also sent directly, so leaving is seen whether or not the window held
    // focus; leaving then rewrites the text as the current colour's table name.
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(&lookup, &out);
    EXPECT_EQ(lookup.text(), QStringLiteral("Dark Orange"));
    EXPECT_GE(exits, 1);

    // The swatch at the right end of the edit area shows the colour.
    const QImage img = lookup.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // qRgb takes red first, so 0x008CFF is red 0xFF, green 0x8C, blue 0x00.
    const QPoint c = lookup.SwatchRect().center();
    EXPECT_EQ(img.pixel(c), qRgb(0xFF, 0x8C, 0x00));

    // The button runs the dialog; OK with another colour takes colour and name, and the owner hears one change.
    TSelectColorDlg dialog;
    lookup.SetSelectColorDialog(&dialog);
    tvxltest::WhenShown<Tdlg_SelectColor>([](Tdlg_SelectColor *d) {
        EXPECT_EQ(d->SelectedColor(), 0x008CFF);
        // Row 0, column 3 of the standard grid is Navy, 0x800000: with red in the low byte, only
        // blue is set.
        clickCell(d->gridStandard, 0, 3); // Navy
        d->btnOK->click();
    });
    const int before = changes;
    lookup.Button()->click();
    EXPECT_EQ(lookup.SelectedColor(), 0x800000);
    EXPECT_EQ(lookup.text(), QStringLiteral("Navy"));
    // The dialog's OK raises exactly one OnChange.
    EXPECT_EQ(changes, before + 1);
}

} // namespace

// A second Execute, started from inside the first form's callback, must open a distinct form;
// cancelling it returns false and leaves the first form open and still the wrapper's Dialog, which
// is cleared once the outer Execute returns.
TEST(SelectColorDialog, ExecuteEnteredAgainWhileItsFormShowsLeavesTheFirstFormAlone)
{
    QTemporaryDir dir;
    TSelectColorDlg wrapper;
    wrapper.SetINIFile(dir.filePath(QStringLiteral("settings.ini")));
    bool innerResult = true;
    bool outerStillThere = false;
    tvxltest::WhenShown<Tdlg_SelectColor>([&](Tdlg_SelectColor *outer) {
        tvxltest::WhenShown<Tdlg_SelectColor>([&](Tdlg_SelectColor *inner) {
            EXPECT_NE(inner, outer);
            inner->btnCancel->click();
        });
        innerResult = wrapper.Execute();
        // Checked right after the inner Execute returns, while the outer form is still open.
        outerStillThere = wrapper.Dialog() == outer && outer->isVisible();
        EXPECT_TRUE(outer->ChooseColor(0x00FF80));
        outer->btnOK->click();
    });
    EXPECT_TRUE(wrapper.Execute());
    EXPECT_FALSE(innerResult);
    EXPECT_TRUE(outerStillThere);
    EXPECT_EQ(wrapper.SelectedColor, 0x00FF80);
    EXPECT_EQ(wrapper.Dialog(), nullptr);
}
