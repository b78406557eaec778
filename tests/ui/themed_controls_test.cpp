/*
 * Tests for the themed controls: each test builds a widget, sets its properties and checks either
 * the values it reports or the pixels of a rendered image (`grab` or a `QPainter` on a `QImage`).
 * Colours given as `TColor` or plain integers are Windows values with red in the low byte, and are
 * read back as `QColor`. Tests whose results depend on screen resolution first install a
 * `TScreenOverride`, so sizes scale from a known ppi. The form test wraps every control in one
 * parent so that `ApplyTheme` on the form reaches them all.
 */
#include "ui/themed_controls.h"

#include "platform/uipack/theme.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/screen.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QTest>
#include <QToolButton>

namespace {

// The application palette's window text colour, expected wherever a style case leaves its colour
// invalid and for the group font under `tsOffice2016Gray`.
QColor windowText()
{
    return QGuiApplication::palette().color(QPalette::WindowText);
}

// With the range on, surrounding spaces and a fraction inside 0..10 pass, while a comma, trailing
// letters, empty text or a value past either end is refused; with the range off even "abc" and
// "5,5" pass.
TEST(ThemedEdit, RangeCheckTakesOnlyWholeDecimalNumbersInsideTheRange)
{
    const struct {
        const char *text;
        bool minMax;
        bool valid;
    } cases[] = {
        {"5", true, true},     {"0", true, true},      {"10", true, true},   {" 7.25 ", true, true},
        {"10.5", true, false}, {"-0.1", true, false},  {"abc", true, false}, {"5,5", true, false},
        {"5x", true, false},   {"", true, false},      {"abc", false, true}, {"5,5", false, true},
    };
    // A fresh edit per case, so no error marker from an earlier case is carried into the next.
    for (const auto &c : cases) {
        TNXWAdvEdit e;
        e.MinValue = 0;
        e.MaxValue = 10;
        e.MinMaxEnable = c.minMax;
        e.setText(QString::fromUtf8(c.text));
        EXPECT_EQ(e.Validate(), c.valid) << c.text;
        // A refused text is marked from its first character to its end.
        EXPECT_EQ(e.ErrorMarkerPos, 0) << c.text;
        // For example "10.5" is marked over 4 characters. The refused empty text gets a marker of
        // length 0, since its length is 0.
        EXPECT_EQ(e.ErrorMarkerLen, c.valid ? 0 : static_cast<int>(strlen(c.text))) << c.text;
    }
}

// Both checks must pass: the owner's refusal fails "5" though it is in range, and the owner's
// approval cannot rescue "50", which is above `MaxValue`.
TEST(ThemedEdit, OwnersRefusalStandsAndAValidTextClearsTheMarker)
{
    TNXWAdvEdit e;
    e.MinMaxEnable = true;
    e.MaxValue = 10;
    bool ownerSaysValid = false;
    // The callback reads the captured flag at each `Validate` call, so the test can change the
    // owner's answer between checks.
    e.OnValidate = [&](const QString &, bool &IsValid) { IsValid = ownerSaysValid; };
    e.setText(u"5"_qs);
    EXPECT_FALSE(e.Validate());
    ownerSaysValid = true;
    e.setText(u"50"_qs);
    EXPECT_FALSE(e.Validate());
    // The marker covers both characters of "50".
    EXPECT_EQ(e.ErrorMarkerLen, 2);
    e.setText(u"5"_qs);
    EXPECT_TRUE(e.Validate());
    EXPECT_EQ(e.ErrorMarkerLen, 0);
}

// Moving focus from the edit to another control triggers validation without an explicit `Validate`
// call; "12" is above 10, so both typed characters are marked.
TEST(ThemedEdit, LeavingTheEditChecksIt)
{
    QWidget form;
    auto *e = new TNXWAdvEdit(&form);
    auto *other = new QLineEdit(&form);
    other->move(0, 40);
    e->MinMaxEnable = true;
    e->MaxValue = 10;
    form.show();
    form.activateWindow();
    // Focus events are only delivered to an active window, so the test stops here if the window
    // never becomes active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    e->setFocus();
    // Typing goes through key events, as a user's input would, rather than through `setText`.
    QTest::keyClicks(e, u"12"_qs);
    other->setFocus();
    EXPECT_EQ(e->ErrorMarkerLen, 2);
}

// Every style-following control on one form, themed as the form styler themes it.
struct ThemedForm
{
    // The form owns every control created with it as parent, so all of them are destroyed together
    // at the end of each case.
    QWidget form;
    TNXWAdvEdit *edit = new TNXWAdvEdit(&form);
    TNXWAdvOfficeRadioButton *radio = new TNXWAdvOfficeRadioButton(u"R"_qs, &form);
    TNXWAdvOfficeCheckBox *check = new TNXWAdvOfficeCheckBox(u"C"_qs, &form);
    TNXWAdvOfficeRadioGroup *group = new TNXWAdvOfficeRadioGroup(&form);
    TNXWAdvLabel *label = new TNXWAdvLabel(&form);
    TNXWAdvUpDown *upDown = new TNXWAdvUpDown(&form);
};

TEST(ThemedControls, ColoursFollowTheStyle)
{
    const struct {
        TTMSStyle style;
        TColor panel;      // border of edit, group and up-down
        QColor labelFont;  // invalid: window text
        QColor groupFont;  // invalid: the theme's text colour
        QColor radioFont;  // invalid: the theme's text colour
    } cases[] = {
        {tsWindows10, 0xE4E3E2, QColor(), QColor(), QColor()},
        {tsOffice2016White, 0xE4E3E2, QColor(0x50, 0x50, 0x50), QColor(), QColor()},
        {tsOffice2019White, 0xE4E3E2, QColor(0x50, 0x50, 0x50), QColor(), QColor()},
        {tsOffice2016Black, 0xE4E3E2, QColor(0xA6, 0xA6, 0xA6), QColor(), QColor()},
        {tsOffice2019Black, 0xE4E3E2, QColor(0xA6, 0xA6, 0xA6), QColor(), QColor()},
        {tsOffice2019Gray, 0xD4D4D4, QColor(0x42, 0x42, 0x42), QColor(0x25, 0x24, 0x23), QColor(0x25, 0x24, 0x23)},
        {tsOffice2016Gray, 0xE4E3E2, QColor(), windowText(), QColor()},
        {tsOffice2007Obsidian, 0xE4E3E2, QColor(), QColor(), QColor()},
    };
    // A new form per case, so the theme of the previous case cannot remain on the controls.
    for (const auto &c : cases) {
        ThemedForm f;
        ApplyTheme(&f.form, c.style);
        // The fallback for the group, radio and check font colours is the theme's own text colour.
        const QColor themeText = ThemeOf(c.style).Text;
        EXPECT_EQ(f.edit->BorderColor(), c.panel) << c.style;
        EXPECT_EQ(f.group->BorderColor(), c.panel) << c.style;
        EXPECT_EQ(f.upDown->BorderColor(), c.panel) << c.style;
        EXPECT_EQ(f.label->palette().color(QPalette::WindowText), c.labelFont.isValid() ? c.labelFont : windowText())
            << c.style;
        EXPECT_EQ(f.group->FontColor(), c.groupFont.isValid() ? c.groupFont : themeText) << c.style;
        EXPECT_EQ(f.radio->FontColor(), c.radioFont.isValid() ? c.radioFont : themeText) << c.style;
        // The check box is compared against the radio column, so the table expects both to take
        // the same colour.
        EXPECT_EQ(f.check->FontColor(), c.radioFont.isValid() ? c.radioFont : themeText) << c.style;
    }
}

// No item is selected at first (-1). A click selects the item and fires `OnClick` once.
// `SetItemIndex` checks only the chosen button, and -1 unchecks every button.
TEST(ThemedControls, RadioGroupReportsTheClickedItem)
{
    TNXWAdvOfficeRadioGroup g;
    g.resize(150, 100);
    g.SetItems({u"Architectural"_qs, u"Metric"_qs, u"Engineering"_qs});
    int clicks = 0;
    g.OnClick = [&] { ++clicks; };
    g.show();
    EXPECT_EQ(g.ItemIndex(), -1);
    // The click lands 6 pixels from the button's left edge at half its height.
    QTest::mouseClick(g.Button(2), Qt::LeftButton, {}, QPoint(6, g.Button(2)->height() / 2));
    EXPECT_EQ(g.ItemIndex(), 2);
    EXPECT_EQ(clicks, 1);
    g.SetItemIndex(0);
    EXPECT_TRUE(g.Button(0)->isChecked());
    EXPECT_FALSE(g.Button(2)->isChecked());
    g.SetItemIndex(-1);
    EXPECT_FALSE(g.Button(0)->isChecked());
    EXPECT_EQ(g.ItemIndex(), -1);
}

// Each `ChangeScale` multiplies the height left by the previous step and rounds half to even:
// 11·144/96 = 16.5 → 16, then 16·96/144 ≈ 10.67 → 11, 11·1.25 = 13.75 → 14, 14·2.5 = 35, and
// 35·0.4 = 14.
TEST(ThemedLabel, FontHeightIsRescaledFromTheKeptHeight)
{
    TNXWAdvLabel l;
    QFont f = l.font();
    f.setPixelSize(11);
    l.setFont(f);
    // Under 144/96 this geometry becomes (15, 30, 150, 22): the height 15·1.5 = 22.5 rounds half
    // to even to 22.
    l.setGeometry(10, 20, 100, 15);
    ASSERT_EQ(l.FontHeight(), 11);
    const struct {
        int m, d, height;
    } steps[] = {
        {144, 96, 16}, // 16.5 to the even 16
        {96, 144, 11}, // 10.67
        {120, 96, 14}, // 13.75
        {5, 2, 35},    // 35
        {2, 5, 14},
    };
    for (const auto &s : steps) {
        l.ChangeScale(s.m, s.d);
        EXPECT_EQ(l.FontHeight(), s.height) << s.m << '/' << s.d;
        // The font actually set on the label must also have the scaled pixel size, not only the
        // value `FontHeight` reports.
        EXPECT_EQ(QFontInfo(l.font()).pixelSize(), s.height) << s.m << '/' << s.d;
        // Geometry is only checked after the first step, since the later steps keep rescaling it.
        if (s.m == 144) {
            EXPECT_EQ(l.geometry(), QRect(15, 30, 150, 22)); // position and size scale as well
        }
    }
    // Setting a font directly replaces the kept height with the new pixel size.
    f.setPixelSize(20);
    l.setFont(f);
    EXPECT_EQ(l.FontHeight(), 20);
}

// The number of pixels of the colour in the image.
int countColour(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// When the background equals the negative colour, text is drawn in the negative font colour
// (yellow by default) instead of the positive one. More than 20 pixels of the expected colour show
// that the text was really painted in it, which is why the text is large and bold.
TEST(ThemedLabel, NegativeBackgroundSwapsTheFontColour)
{
    TNXWNegLabel l;
    QFont f = l.font();
    f.setPixelSize(20);
    f.setBold(true);
    l.setFont(f);
    l.setText(u"-125.50"_qs);
    l.resize(120, 30);
    // 0x008000 has its green in the middle byte, so it reads the same in Windows order as in RGB.
    l.SetFontColor(0x008000);
    EXPECT_EQ(l.PositiveFontColor(), 0x008000);
    const QColor yellow(0xFF, 0xFF, 0x00), green(0x00, 0x80, 0x00);

    l.SetColor(0x0000FF); // red: the default negative colour
    EXPECT_EQ(l.TextColor(), yellow);
    QImage shot = l.grab().toImage();
    EXPECT_GT(countColour(shot, yellow), 20);
    EXPECT_EQ(countColour(shot, green), 0);

    // A white background differs from the negative colour, so the positive green comes back.
    l.SetColor(0xFFFFFF);
    EXPECT_EQ(l.TextColor(), green);
    shot = l.grab().toImage();
    EXPECT_GT(countColour(shot, green), 20);
    EXPECT_EQ(countColour(shot, yellow), 0);

    // The background is still white, so once white is the negative colour the text switches to the
    // new negative font colour, black.
    l.SetNegativeColor(0xFFFFFF);
    l.SetNegativeFontColor(0x000000);
    EXPECT_EQ(l.TextColor(), QColor(Qt::black));
}

TEST(ThemedLabel, LoadedScalesTheDesignSizeToTheScreen)
{
    const TScreenOverride screen({QSize(1920, 1080), 144, QRect(0, 0, 1920, 1080)});
    TNXWNegLabel l;
    l.resize(75, 13);
    // `Loaded` scales by the overridden 144 ppi against 96, a factor of 1.5.
    l.Loaded();
    EXPECT_EQ(l.size(), QSize(112, 20)); // 112.5 to the even 112, 19.5 to 20
}

// No border is drawn until a style or colour gives one. `fsOffice2019Gray` yields the same
// 0xD4D4D4 as the themed panel colour, and an explicit colour then overrides it.
TEST(ThemedUpDown, BorderOutlinesTheClientRectangle)
{
    TNXWAdvUpDown u;
    u.resize(17, 21);
    EXPECT_EQ(u.BorderColor(), clNone);
    u.SetStyle(fsOffice2019Gray);
    EXPECT_EQ(u.BorderColor(), 0xD4D4D4);
    u.SetBorderColor(0x0000FF);
    const QImage shot = u.grab().toImage();
    const QColor red(0xFF, 0, 0);
    // The four corners and two edge midpoints of the 17×21 client rectangle are red, while (8, 5)
    // inside is not, so the border is an outline only.
    for (const QPoint &p : {QPoint(0, 0), QPoint(16, 0), QPoint(16, 20), QPoint(0, 20), QPoint(8, 0), QPoint(0, 10)})
        EXPECT_EQ(shot.pixelColor(p), red) << p.x() << ',' << p.y();
    EXPECT_NE(shot.pixelColor(8, 5), red);
}

// The range is -1..8 and the position starts at 7. Clicks in the upper half (y = 3) send `btNext`
// and those in the lower half (y = 18) send `btPrev`. The second `btNext` stops at 8 but is still
// reported to `OnClick`.
TEST(ThemedUpDown, ArrowsStepThePositionInsideTheRange)
{
    TNXWAdvUpDown u;
    u.resize(17, 21);
    u.SetRange(-1, 8);
    u.SetPosition(7);
    QList<TUDBtnType> clicked;
    u.OnClick = [&](void *, TUDBtnType b) { clicked << b; };
    QTest::mouseClick(&u, Qt::LeftButton, {}, QPoint(8, 3));
    QTest::mouseClick(&u, Qt::LeftButton, {}, QPoint(8, 3));
    EXPECT_EQ(u.Position(), 8); // held at the maximum
    QTest::mouseClick(&u, Qt::LeftButton, {}, QPoint(8, 18));
    EXPECT_EQ(u.Position(), 7);
    EXPECT_EQ(clicked, QList<TUDBtnType>({btNext, btNext, btPrev}));
    u.Wrap = true;
    u.SetPosition(8);
    // With `Wrap` on, stepping past the maximum 8 goes round to the minimum -1.
    u.Click(btNext);
    EXPECT_EQ(u.Position(), -1);
}

TEST(ImageListBox, RowsWithAndWithoutGlyphKeepTheirTextInLine)
{
    TImageList images(16, 16);
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    images.Add(blue);
    TNXWImageListBox box;
    box.addItems({u"WWW"_qs, u"WWW"_qs});
    box.SetImageList(&images);
    // Every row starts with image index -1, and only row 0 is changed here.
    box.OnGetImageIndex = [](int Index, int &ImageIndex, void *) {
        if (Index == 0)
            ImageIndex = 0; // row 1 keeps the -1 it was given
    };
    // A white base and black text keep the background, the text and the blue glyph distinguishable
    // in the pixel scan below.
    QPalette pal = box.palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    box.setPalette(pal);

    int textLeft[2];
    for (int row = 0; row < 2; ++row) {
        // Pixels that `DrawItem` leaves unpainted stay green, and the scan would count them as
        // text.
        QImage img(100, 20, QImage::Format_ARGB32);
        img.fill(Qt::green);
        {
            QPainter p(&img);
            box.DrawItem(row, p, img.rect(), false);
        }
        EXPECT_EQ(img.pixelColor(1, 10), row == 0 ? QColor(Qt::blue) : QColor(Qt::white)) << row;
        EXPECT_EQ(img.pixelColor(16, 2), row == 0 ? QColor(Qt::blue) : QColor(Qt::white)) << row;
        textLeft[row] = -1;
        // Columns are scanned left to right; `break` only ends the inner loop, and the outer
        // condition stops once a text column is found.
        for (int x = 0; x < img.width() && textLeft[row] < 0; ++x)
            for (int y = 0; y < img.height(); ++y)
                if (img.pixelColor(x, y) != Qt::white && img.pixelColor(x, y) != Qt::blue) {
                    textLeft[row] = x;
                    break;
                }
        EXPECT_GE(textLeft[row], 22) << row; // 1 + 16 + 5
    }
    // A row without a glyph still leaves the glyph's space, so its text starts in the same column
    // as the row with one.
    EXPECT_EQ(textLeft[0], textLeft[1]);

    bool ownerDrew = false;
    // Once `OnDrawItem` is set, `DrawItem` passes the row to it.
    box.OnDrawItem = [&](int, QPainter &, const QRect &, bool) { ownerDrew = true; };
    QImage img(100, 20, QImage::Format_ARGB32);
    QPainter p(&img);
    box.DrawItem(0, p, img.rect(), false);
    EXPECT_TRUE(ownerDrew);
}

// The band is 15 pixels at 96 ppi and scales with ppi (22.5 → 22 at 144, 18.75 → 19 at 120).
// Horizontal bars put it on top or at the bottom according to the caption position, and left or
// right docked bars put it on the left or right edge. The button area takes the rest. In both
// floating cases the band sits on top, even with `cpBottom` and the caption switched off. A docked
// bar with the caption off has an empty band.
TEST(ThemedToolbar, CaptionBandSitsOnTheDockedSideAndScales)
{
    const struct {
        TToolBarState state;
        TDockAlign align;
        TCaptionPosition position;
        bool show;
        int ppi;
        QSize size;
        QRect band;
        QRect buttons;
    } cases[] = {
        {tsFloating, daTop, cpBottom, false, 96, {200, 40}, {0, 0, 200, 15}, {0, 15, 200, 25}},
        {tsFloating, daLeft, cpTop, true, 144, {200, 40}, {0, 0, 200, 22}, {0, 22, 200, 18}},
        {tsDocked, daTop, cpTop, true, 96, {200, 40}, {0, 0, 200, 15}, {0, 15, 200, 25}},
        {tsDocked, daBottom, cpBottom, true, 96, {200, 40}, {0, 25, 200, 15}, {0, 0, 200, 25}},
        {tsFixed, daLeft, cpTop, true, 96, {40, 200}, {0, 0, 15, 200}, {15, 0, 25, 200}},
        {tsDocked, daRight, cpBottom, true, 120, {40, 200}, {21, 0, 19, 200}, {0, 0, 21, 200}},
        {tsDocked, daTop, cpTop, false, 96, {200, 40}, {}, {0, 0, 200, 40}},
    };
    for (const auto &c : cases) {
        // The override is created inside the loop, so each bar is built under its own case's ppi.
        const TScreenOverride screen({QSize(1920, 1080), c.ppi, QRect(0, 0, 1920, 1080)});
        TNXWAdvToolbar bar;
        bar.resize(c.size);
        bar.SetToolBarState(c.state);
        bar.SetDockAlign(c.align);
        bar.SetCaptionPosition(c.position);
        bar.SetShowCaption(c.show);
        EXPECT_EQ(bar.CaptionRect(), c.band) << c.state << ' ' << c.align << ' ' << c.position;
        EXPECT_EQ(bar.ButtonAreaRect(), c.buttons) << c.state << ' ' << c.align << ' ' << c.position;
    }
}

TEST(ThemedToolbar, SeparatorLineClosesTheButtonArea)
{
    const TScreenOverride screen({QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
    TNXWAdvToolbar bar;
    bar.resize(120, 30);
    // A red bar colour in Windows order, so the separator can be found as pure red pixels.
    bar.SetBarColor(0x0000FF);
    QToolButton *b = bar.AddButton(u"Zoom"_qs);
    EXPECT_GE(b->x(), 0);
    const QImage shot = bar.grab().toImage();
    // The separator is a single column at x = 118 of the 120-wide bar, running from top to bottom.
    for (int y : {0, 15, 29})
        EXPECT_EQ(shot.pixelColor(118, y), QColor(Qt::red)) << y;
    EXPECT_NE(shot.pixelColor(117, 15), QColor(Qt::red));
}

// Caption colours of its own: the band is filled (and shaded) in them, framed by its border, and takes the hot ones
// while the pointer is over the bar; without them it keeps the style's look.
TEST(ThemedToolbar, CaptionBandTakesItsOwnAndItsHotColours)
{
    const TScreenOverride screen({QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)});
    TNXWAdvToolbar plain;
    plain.resize(200, 60);
    plain.SetShowCaption(true);
    const QRect band = plain.CaptionRect();
    ASSERT_GT(band.height(), 4);
    ASSERT_GT(band.width(), 40);
    const QPoint inside(band.right() - 4, band.center().y());
    // The plain bar's pixel is kept to show later that clearing the caption colours restores the
    // style's look.
    const QColor styled = plain.grab().toImage().pixelColor(inside);

    TNXWAdvToolbar bar;
    bar.resize(200, 60);
    bar.SetShowCaption(true);
    ASSERT_EQ(bar.CaptionRect(), band);
    // Windows colour values: red in the low byte.
    const qint32 red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
    // In the test's use, -1 leaves a slot unset: here the border is red, the fill green and the
    // hot colour blue.
    bar.SetCaptionColors(TToolbarCaptionColors{red, -1, green, blue, -1, 0, 0});
    QImage shot = bar.grab().toImage();
    EXPECT_EQ(shot.pixelColor(band.topLeft()), QColor(Qt::red)) << "the border";
    EXPECT_EQ(shot.pixelColor(inside), QColor(Qt::green));

    // Setting `WA_UnderMouse` directly makes the bar hot without moving the pointer; it is cleared
    // again so later grabs are not hot.
    bar.setAttribute(Qt::WA_UnderMouse, true);
    shot = bar.grab().toImage();
    EXPECT_EQ(shot.pixelColor(inside), QColor(Qt::blue)) << "hot";
    // With no hot border set, the band's corner pixel also takes the hot fill.
    EXPECT_EQ(shot.pixelColor(band.topLeft()), QColor(Qt::blue)) << "no hot border";
    bar.setAttribute(Qt::WA_UnderMouse, false);

    // Shaded from the caption colour at the top to the "to" colour at the bottom.
    bar.SetCaptionColors(TToolbarCaptionColors{-1, -1, green, green, blue, 0, 0});
    shot = bar.grab().toImage();
    // The top and bottom rows of the band at the same x: green fades and blue grows from top to
    // bottom.
    const QColor top = shot.pixelColor(inside.x(), band.top());
    const QColor bottom = shot.pixelColor(inside.x(), band.bottom());
    EXPECT_GT(top.green(), bottom.green());
    EXPECT_LT(top.blue(), bottom.blue());

    // Clearing the caption colours returns the band to exactly the plain bar's pixel.
    bar.SetCaptionColors(std::nullopt);
    EXPECT_EQ(bar.grab().toImage().pixelColor(inside), styled);
}

} // namespace
