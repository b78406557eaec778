/*
 * Tests TNXWAdvMessageDlg by registering a WhenShown handler before each call, because the call
 * returns only once its TdlgAdvMessage box closes. The handler reads the box's size, texts,
 * buttons and icon, then presses a button or the close box. Cases cover button layout and box
 * width, results per button, default button, caption and icon, and text layout. They also cover
 * the non-interactive path that logs instead of showing, a nested call while a box is up, and a
 * change of screen resolution.
 */
#include "ui/message_dialog.h"

#include "platform/common/scope_guard.h"
#include "platform/vcl/interaction.h"
#include "platform/vcl/modal_result.h"
#include "platform/vcl/screen.h"
#include "support/modal.h"
#include "ui/style_combos.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

using tvxltest::WhenShown;

struct Shown
{
    int width = 0, height = 0;
    QString title, label;
    QMap<QString, int> lefts;     // visible buttons by caption
    QString defaultButton;        // caption of the default button, empty when none
    QImage icon;
    int labelHeight = 0;
};

// Shows a box, records what it looks like, and closes it with the button of closeWith (empty: the close box).
Shown show(TNXWAdvMessageDlg &dlg, const QString &caption, const QString &message, TMsgDlgType type,
           TMsgDlgButtons buttons, TMsgDlgBtn def, const QString &closeWith, int *result)
{
    Shown s;
    WhenShown<TdlgAdvMessage>([&](TdlgAdvMessage *f) {
        s.width = f->width();
        s.height = f->height();
        s.title = f->windowTitle();
        s.label = f->Label1->text();
        s.labelHeight = f->Label1->height();
        s.icon = f->Image1->pixmap().toImage();
        // Stays null when closeWith is empty or matches no button caption, and the box is then
        // closed through its close box.
        TAdvGlowButton *closer = nullptr;
        for (TAdvGlowButton *b : {f->btnYes, f->btnNo, f->btnOK, f->btnCancel, f->btnHelp}) {
            if (b->isVisible())
                s.lefts[b->text()] = b->x();
            if (b->isDefault())
                s.defaultButton = b->text();
            if (b->text() == closeWith)
                closer = b;
        }
        if (closer)
            QTest::mouseClick(closer, Qt::LeftButton);
        else
            f->close();
    });
    *result = dlg.NXWMessageDlg(caption, message, type, buttons, 0, def);
    return s;
}

TMsgDlgButtons bits(quint16 b)
{
    return TMsgDlgButtons::FromBits(b);
}

TEST(MessageDialog, ButtonsSitFromTheRightAndTheBoxIsWideEnoughForThem)
{
    // At 96 dpi, buttons sit 80 pixels apart and the last one starts at 212 in a 300-wide box, so
    // with three the first is at 52. Help goes to 16 on the left, so four buttons need 336 and
    // five need 416, and the box widens to that.
    const TScreenOverride screen({QSize(1920, 1080), 96, {}});
    TNXWAdvMessageDlg dlg;
    struct Case
    {
        quint16 set;
        bool wide;
        int width;
        QMap<QString, int> lefts;
    } cases[] = {
        {4, false, 300, {{u"OK"_qs, 212}}},
        {12, false, 300, {{u"OK"_qs, 132}, {u"Cancel"_qs, 212}}},
        {11, false, 300, {{u"Yes"_qs, 52}, {u"No"_qs, 132}, {u"Cancel"_qs, 212}}},
        // Four buttons need 336 pixels; the narrow box keeps them, with Help clear of Yes.
        {0x040B, false, 336, {{u"Help"_qs, 16}, {u"Yes"_qs, 88}, {u"No"_qs, 168}, {u"Cancel"_qs, 248}}},
        {0x040F, false, 416, {{u"Help"_qs, 16}, {u"Yes"_qs, 88}, {u"No"_qs, 168}, {u"OK"_qs, 248}, {u"Cancel"_qs, 328}}},
        {12, true, 750, {{u"OK"_qs, 582}, {u"Cancel"_qs, 662}}},
    };
    for (const Case &c : cases) {
        dlg.Wide = c.wide;
        int result = -1;
        const Shown s = show(dlg, u"Q"_qs, u"Text"_qs, mtWarning, bits(c.set), mbClose, QString(), &result);
        EXPECT_EQ(s.width, c.width) << c.set;
        EXPECT_EQ(s.lefts, c.lefts) << c.set;
    }
}

TEST(MessageDialog, WideIsLimitedByTheScreen)
{
    // A wide box is cut to the 640-pixel screen width.
    const TScreenOverride screen({QSize(640, 480), 96, {}});
    TNXWAdvMessageDlg dlg;
    dlg.Wide = true;
    int result;
    EXPECT_EQ(show(dlg, u"Q"_qs, u"T"_qs, mtWarning, bits(4), mbOK, QString(), &result).width, 640);
}

TEST(MessageDialog, ResultsOfTheButtonsAndTheCloseBox)
{
    TNXWAdvMessageDlg dlg;
    const struct {
        const char *button;
        int result;
    } cases[] = {{"Yes", 6}, {"No", 7}, {"OK", 1}, {"Cancel", 2}, {"", 2}};
    for (const auto &c : cases) {
        int result = -1;
        show(dlg, u"Q"_qs, u"T"_qs, mtConfirmation, bits(0x0F), mbYes, QString::fromLatin1(c.button), &result);
        EXPECT_EQ(result, c.result) << c.button;
        EXPECT_EQ(dlg.Form(), nullptr);
    }
    // Help does not end the box: it asks the owner for the help topic.
    int helpContext = -1;
    dlg.OnHelp = [&](int context, void *) { helpContext = context; };
    // Help and F1 both keep the box open and pass the call's help context, 4711, to OnHelp; OK
    // then ends the box with 1.
    WhenShown<TdlgAdvMessage>([](TdlgAdvMessage *f) {
        QTest::mouseClick(f->btnHelp, Qt::LeftButton);
        EXPECT_TRUE(f->isVisible());
        QTest::keyClick(f, Qt::Key_F1);
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.NXWMessageDlg(u"Q"_qs, u"T"_qs, mtInformation, bits(0x0404), 4711), 1);
    EXPECT_EQ(helpContext, 4711);
}

TEST(MessageDialog, DefaultButtonCaptionAndIcon)
{
    TNXWAdvMessageDlg dlg;
    int result;
    const struct {
        TMsgDlgBtn def;
        const char *caption;
    } defaults[] = {{mbYes, "Yes"}, {mbNo, "No"}, {mbOK, "OK"}, {mbCancel, "Cancel"}, {mbClose, ""}, {mbHelp, ""}};
    for (const auto &d : defaults)
        EXPECT_EQ(show(dlg, u"Q"_qs, u"T"_qs, mtWarning, bits(0x040F), d.def, u"OK"_qs, &result).defaultButton,
                  QString::fromLatin1(d.caption));

    EXPECT_EQ(show(dlg, QString(), u"T"_qs, mtWarning, bits(4), mbOK, u"OK"_qs, &result).title, QString());
    EXPECT_EQ(show(dlg, u"Takeoff"_qs, u"T"_qs, mtWarning, bits(4), mbOK, u"OK"_qs, &result).title, u"Takeoff"_qs);

    // Indexed by type, so the loop from mtWarning to mtCustom must stay within five entries;
    // confirmation and custom share the warning icon, while error and information each have their
    // own.
    QImage icons[5];
    for (int t = mtWarning; t <= mtCustom; ++t)
        icons[t] = show(dlg, u"Q"_qs, u"T"_qs, static_cast<TMsgDlgType>(t), bits(4), mbOK, u"OK"_qs, &result).icon;
    EXPECT_EQ(icons[mtConfirmation], icons[mtWarning]);
    EXPECT_EQ(icons[mtCustom], icons[mtWarning]);
    EXPECT_NE(icons[mtError], icons[mtWarning]);
    EXPECT_NE(icons[mtInformation], icons[mtWarning]);
    EXPECT_NE(icons[mtInformation], icons[mtError]);
}

TEST(MessageDialog, TextLayout)
{
    TNXWAdvMessageDlg dlg;
    int result;
    // Line height of the box's own font, the unit the label height is measured in.
    const int h = QFontMetrics(TdlgAdvMessage().font()).height();

    // One short line counts two and is shown on the third of four lines.
    Shown s = show(dlg, u"Q"_qs, u"Saved."_qs, mtInformation, bits(4), mbOK, u"OK"_qs, &result);
    EXPECT_EQ(s.label, u"\n\nSaved."_qs);
    EXPECT_EQ(s.labelHeight, 4 * h);
    EXPECT_EQ(s.height, TdlgAdvMessage::MinimumHeight);

    // Line breaks of every kind count; an empty line counts one.
    s = show(dlg, u"Q"_qs, u"a\r\n\rb"_qs, mtInformation, bits(4), mbOK, u"OK"_qs, &result);
    // \r\n is one break and the lone \r is another, so a and b are two breaks apart with an empty
    // line between.
    EXPECT_EQ(s.label, u"a\n\nb"_qs);

    // Ten lines, each wider than the label, grow the box.
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << QString(80, QLatin1Char('W'));
    s = show(dlg, u"Q"_qs, lines.join(u'\n'), mtInformation, bits(4), mbOK, u"OK"_qs, &result);
    EXPECT_GT(s.labelHeight, 20 * h);
    // The box grows from its minimum by the label height above six lines, plus two pixels.
    EXPECT_EQ(s.height, s.labelHeight + 2 + TdlgAdvMessage::MinimumHeight - 6 * h);
}


// Nobody to answer: no box is built, the call answers as if it had been dismissed and logs caption and text.
TEST(MessageDialog, WithoutADisplayTheBoxStaysHiddenAnswersAsDismissedAndLogs)
{
    // Clears the log before the cases; the ScopeExit restores interactive mode and clears the log
    // again, even when an expectation fails.
    interaction::SetInteractive(false);
    interaction::TakeMessages();
    const tvxl::ScopeExit back([] {
        interaction::SetInteractive(true);
        interaction::TakeMessages();
    });
    QWidget owner;
    TNXWAdvMessageDlg dlg(&owner);
    // The default button is the one Enter would press; a dismissed box never presses it.
    const struct {
        TMsgDlgButtons buttons;
        TMsgDlgBtn defaultButton;
        int result;
    } cases[] = {
        {TMsgDlgButtons{mbOK}, mbOK, mrOk},
        {TMsgDlgButtons{mbOK, mbHelp}, mbOK, mrOk},
        {TMsgDlgButtons{mbOK, mbCancel}, mbOK, mrCancel},
        {TMsgDlgButtons{mbYes, mbNo}, mbYes, mrNo},
        {TMsgDlgButtons{mbYes, mbNo, mbHelp}, mbYes, mrNo},
        {TMsgDlgButtons{mbYes, mbNo, mbCancel}, mbYes, mrCancel},
        {TMsgDlgButtons{mbYes, mbNo, mbOK, mbCancel, mbHelp}, mbOK, mrCancel},
        {TMsgDlgButtons{mbAbort, mbRetry, mbIgnore}, mbRetry, mrAbort},
        {TMsgDlgButtons{mbClose}, mbClose, mrClose},
        {TMsgDlgButtons{mbRetry}, mbRetry, mrCancel},
        {TMsgDlgButtons(), mbClose, mrCancel},
    };
    QStringList expected;
    int n = 0;
    // Across the rows, the answer never follows the default button. It is Cancel when present,
    // otherwise No beside Yes, Abort beside Retry and Ignore, or the single OK or Close; Retry
    // alone or no buttons give Cancel. DismissedResult gives the same answer without a call.
    for (const auto &c : cases) {
        const QString text = QStringLiteral("Text ") + QString::number(++n);
        EXPECT_EQ(dlg.NXWMessageDlg(u"Caption"_qs, text, mtConfirmation, c.buttons, 0, c.defaultButton), c.result)
            << "set " << c.buttons.ToBits();
        EXPECT_EQ(TNXWAdvMessageDlg::DismissedResult(c.buttons), c.result);
        expected << QStringLiteral("Caption: ") + text;
    }
    // A box without a caption logs its text alone.
    EXPECT_EQ(dlg.NXWMessageDlg(QString(), u"Drawing file not found."_qs, mtError, bits(4), 0), mrOk);
    expected << QStringLiteral("Drawing file not found.");
    EXPECT_EQ(interaction::TakeMessages(), expected);
    // No box was built under the owner.
    EXPECT_TRUE(owner.findChildren<TdlgAdvMessage *>().isEmpty());
    EXPECT_EQ(dlg.Form(), nullptr);

    // Switched back, the box shows and is answered by its buttons again.
    interaction::SetInteractive(true);
    int result = -1;
    show(dlg, u"Q"_qs, u"T"_qs, mtConfirmation, bits(0x0B), mbYes, u"Yes"_qs, &result);
    EXPECT_EQ(result, mrYes);
    EXPECT_TRUE(interaction::TakeMessages().isEmpty());
}

} // namespace

TEST(MessageDialog, ACallWhileABoxShowsGetsABoxOfItsOwnAndTheFirstKeepsItsAnswer)
{
    // Timers and processed messages may call the component again while its box waits for the user.
    TNXWAdvMessageDlg dlg;
    int inner = -1;
    TdlgAdvMessage *second = nullptr;
    bool firstStillShown = false;
    // The inner handler is registered inside the outer one, so it catches the nested box. The
    // nested call returns No while the first box is still up and still Form(), and Yes then ends
    // the outer call.
    WhenShown<TdlgAdvMessage>([&](TdlgAdvMessage *first) {
        WhenShown<TdlgAdvMessage>([&](TdlgAdvMessage *f) {
            second = f;
            QTest::mouseClick(f->btnNo, Qt::LeftButton);
        });
        inner = dlg.NXWMessageDlg(u"Second"_qs, u"Inner"_qs, mtWarning, bits(3), 0);
        EXPECT_NE(second, first);
        EXPECT_EQ(dlg.Form(), first);
        firstStillShown = first->isVisible() && first->Label1->text().endsWith(u"Outer"_qs);
        QTest::mouseClick(first->btnYes, Qt::LeftButton);
    });
    const int outer = dlg.NXWMessageDlg(u"First"_qs, u"Outer"_qs, mtWarning, bits(3), 0);
    EXPECT_EQ(inner, mrNo);
    EXPECT_EQ(outer, mrYes);
    EXPECT_TRUE(firstStillShown);
    EXPECT_EQ(dlg.Form(), nullptr);
}

TEST(MessageDialog, SizeConstraintsFollowAChangeOfScreenResolution)
{
    const TScreenOverride screen({QSize(1920, 1080), 96, {}});
    TNXWAdvMessageDlg dlg;
    QSize minimum, size, iconSize;
    WhenShown<TdlgAdvMessage>([&](TdlgAdvMessage *f) {
        const QSize before = f->size();
        // Emitting the screen's dpi signal makes the box rescale to 144 dpi: its size must come
        // within two pixels of 3/2 of before, and 96 is sent back before closing.
        Q_EMIT f->windowHandle()->screen()->logicalDotsPerInchChanged(144);
        minimum = f->minimumSize();
        size = f->size() - before * 3 / 2;
        iconSize = f->Image1->size();
        Q_EMIT f->windowHandle()->screen()->logicalDotsPerInchChanged(96);
        f->close();
    });
    dlg.NXWMessageDlg(u"Caption"_qs, u"Text"_qs, mtInformation, bits(4), 0);
    EXPECT_EQ(minimum, QSize(450, 296)); // 295.5 rounds to the even 296
    EXPECT_LE(std::abs(size.width()) + std::abs(size.height()), 2);
    EXPECT_EQ(iconSize, QSize(32, 32)); // the box's own controls keep their size
}
