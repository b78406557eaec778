/*
 * Tests the base dialogs. The wrapper TNXWAdvBasePanelDlgNP, used here through TestDialog, owns a
 * TdlgAdvBasePanelNP form and runs it modally; the form saves its placement and screen resolution
 * to an INI file when it closes. BaseDialogTest gives each test its own temporary folder for that
 * file, and put writes a prepared section before a dialog reads it. TScreenOverride fixes the
 * screen size, dots per inch and desktop, so placement and scaling come out as known numbers. The
 * help and message tests stub the URL opener or set OnMessageEvent to see what the form would
 * show.
 */
#include "ui/base_dialog.h"

#include "platform/common/numbers.h"
#include "platform/help/help.h"
#include "platform/ini/ini_file.h"
#include "platform/vcl/screen.h"
#include "support/modal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <utility>

namespace {

using tvxltest::WhenShown;

// Builds the form the wrapper runs: its name dlgTest is the section the placement is saved under
// while the wrapper names none, the border style is chosen per test, and 265 x 218 is the design
// size for a first show.
class TestDialog : public TNXWAdvBasePanelDlgNP
{
public:
    explicit TestDialog(TFormBorderStyle border = bsDialog)
    {
        auto form = std::make_unique<TdlgAdvBasePanelNP>();
        form->SetName(u"dlgTest"_qs);
        form->SetBorderStyle(border);
        form->SetINISection(u"Resource Section"_qs);
        form->PosSaver->DefaultWidth = 265;
        form->PosSaver->DefaultHeight = 218;
        // SetDialog receives ownership of the form through the moved unique_ptr.
        SetDialog(std::move(form));
    }
    // The cast holds because the constructor is the only place a form is set.
    TdlgAdvBasePanelNP *Form() const { return static_cast<TdlgAdvBasePanelNP *>(Dialog()); }
};

class BaseDialogTest : public ::testing::Test
{
protected:
    // Path of the settings file inside this test's temporary folder.
    QString ini() const { return dir.filePath(u"TallyvaneXL.ini"_qs); }
    // Writes raw INI text. An ASSERT failure here returns only from put, not from the calling
    // test.
    void put(const QByteArray &bytes)
    {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

// Shows the dialog, waits for its first activation to place it, records where it is, and presses a button.
QRect showAndPlace(TestDialog &dlg, bool ok, int *result)
{
    QRect placed;
    WhenShown<TdlgAdvBasePanelNP>([&](TdlgAdvBasePanelNP *f) {
        // The position saver holds the rectangle the form should end at. Waiting up to two seconds
        // lets the window manager apply it before the real geometry is read.
        const TRectLTRB r = f->PosSaver->WindowPlacement.rcNormalPosition;
        const QRect expected(r.left, r.top, r.Width(), r.Height());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QRect(f->pos(), f->size()) == expected; }, 2000));
        placed = QRect(f->pos(), f->size());
        QTest::mouseClick(ok ? f->btnOK : f->btnCancel, Qt::LeftButton);
    });
    *result = dlg.Execute_Int();
    return placed;
}

// The saved section (Left 1100, Top 100, 100 x 80) is scaled by 144/96 = 1.5. A fixed-size dialog
// ignores the saved size, opens at its scaled design size, and is moved left to end at 1920: 1920
// - 398 = 1522. A sizeable dialog takes the saved size, scaled to 150 x 120 at (1650, 150), which
// fits on the desktop.
TEST_F(BaseDialogTest, FixedSizeDialogsOpenAtTheirDesignSizeInsideTheDesktop)
{
    const TScreenOverride screen({QSize(1920, 1080), 144, QRect(0, 0, 1920, 1080)});
    const struct {
        TFormBorderStyle border;
        QRect expected;
    } cases[] = {
        // 265 x 218 at 144 dpi is 397.5 (to the even 398) x 327; moved left to end at the desktop's edge.
        {bsDialog, QRect(1522, 150, 398, 327)},
        {bsSizeable, QRect(1650, 150, 150, 120)},
    };
    for (const auto &c : cases) {
        // The section is written again before each case, because closing the previous dialog saved
        // over it.
        put("[dlgTest]\nTop=100\nLeft=1100\nWidth=100\nHeight=80\n");
        TestDialog dlg(c.border);
        dlg.SetINIFile(ini());
        int result;
        EXPECT_EQ(showAndPlace(dlg, true, &result), c.expected) << c.border;
        EXPECT_EQ(result, mrOk);
    }
}

// Enter takes what was typed (OK), Escape throws it away (Cancel), on both forms of the base dialog.
TEST_F(BaseDialogTest, EnterAcceptsAndEscapeCancels)
{
    // Return and keypad Enter are different keys, so both are tried for OK.
    for (const auto &[key, expected] : {std::pair{Qt::Key_Return, mrOk}, std::pair{Qt::Key_Enter, mrOk},
                                        std::pair{Qt::Key_Escape, mrCancel}}) {
        SCOPED_TRACE(key);
        TestDialog panel;
        panel.SetINIFile(ini());
        // OK must be the default button and Cancel must not be, or Return would not mean OK.
        WhenShown<TdlgAdvBasePanelNP>([key](TdlgAdvBasePanelNP *f) {
            EXPECT_TRUE(f->btnOK->isDefault());
            EXPECT_FALSE(f->btnCancel->isDefault());
            QTest::keyClick(f, key);
        });
        EXPECT_EQ(panel.Execute_Int(), expected);

        TdlgAdvBaseNP plain;
        WhenShown<TdlgAdvBaseNP>([key](TdlgAdvBaseNP *f) { QTest::keyClick(f, key); });
        EXPECT_EQ(plain.ShowModal(), expected);
    }
}

TEST_F(BaseDialogTest, SavesPlacementAndResolutionInTheFormsSectionWhenTheWrapperNamesNone)
{
    const TScreenOverride screen({QSize(1920, 1080), 96, {}});
    // At 96 dpi the design size centres at (827, 431): (1920 - 265) / 2 = 827.5 drops to 827, and
    // (1080 - 218) / 2 = 431.
    TestDialog dlg;
    dlg.SetINIFile(ini());
    int result;
    // First show: the design size centred on the screen.
    EXPECT_EQ(showAndPlace(dlg, false, &result), QRect(827, 431, 265, 218));
    EXPECT_EQ(result, mrCancel);
    // Closing with the window's close box counts as Cancel, and the placement is still saved.
    WhenShown<TdlgAdvBasePanelNP>([](TdlgAdvBasePanelNP *f) { f->close(); });
    EXPECT_FALSE(dlg.Execute()); // the close box cancels
    const TMemIniFile file(ini());
    // Only the form's own section is written, with no Resource Section. It holds the position,
    // window state, a height-adjusted flag and the dpi the dialog was last shown at.
    EXPECT_EQ(file.ReadSections(), QStringList({u"dlgTest"_qs}));
    EXPECT_EQ(file.ReadSectionValues(u"dlgTest"_qs),
              QStringList({u"Top=431"_qs, u"Left=827"_qs, u"Width=265"_qs, u"Height=218"_qs, u"WindowState=0"_qs,
                           u"Height Adjusted=1"_qs, u"Last Screen Pixels per Inch=96"_qs}));

    // Once the wrapper names a section, the next save goes there instead.
    dlg.SetINISection(u"Named"_qs);
    WhenShown<TdlgAdvBasePanelNP>([](TdlgAdvBasePanelNP *f) { QTest::mouseClick(f->btnOK, Qt::LeftButton); });
    EXPECT_TRUE(dlg.Execute());
    EXPECT_TRUE(TMemIniFile(ini()).SectionExists(u"Named"_qs));
}

// A form with no handler returns 0 from DoMessage. With the wrapper's handler set, the form passes
// every argument on, gives the wrapper as sender, and returns the handler's result.
TEST_F(BaseDialogTest, MessagesGoThroughTheWrappersHandler)
{
    TdlgAdvBaseNP form;
    EXPECT_EQ(form.DoMessage(u"C"_qs, u"M"_qs, mtError, {mbOK}, 0, mbOK), 0);

    TestDialog dlg;
    QString seen;
    dlg.OnMessageEvent = [&](const QString &caption, const QString &message, TMsgDlgType type, TMsgDlgButtons buttons,
                             qint32 help, TMsgDlgBtn def, qint32 &result, void *sender) {
        seen = caption + u'|' + message + u'|' + QString::number(type) + u'|' + QString::number(buttons.ToBits()) +
               u'|' + QString::number(help) + u'|' + QString::number(def);
        EXPECT_EQ(sender, &dlg);
        result = mrYes;
    };
    // The form is prepared with InitDialog before its DoMessage is called directly.
    dlg.InitDialog();
    EXPECT_EQ(dlg.Form()->DoMessage(u"Q"_qs, u"Sure?"_qs, mtConfirmation, {mbYes, mbNo}, 12, mbNo), mrYes);
    EXPECT_EQ(seen, u"Q|Sure?|3|3|12|1"_qs);
}

// A wrapper that never calls SetDialog has no form: Execute_Int reports mrCancel and Execute
// returns false.
TEST_F(BaseDialogTest, WithoutAFormExecuteCancels)
{
    class Empty : public TNXWAdvBaseDlgNP
    {
    } empty;
    EXPECT_EQ(empty.Execute_Int(), mrCancel);
    EXPECT_FALSE(empty.Execute());
}

// By default the button panel is a right-hand column 88 wide, with OK at (8, 8) and Cancel 41
// pixels lower. Aligned to the bottom, the panel spans the form's full width and keeps both
// buttons right-aligned with 8-pixel margins and gaps at every width tried.
TEST_F(BaseDialogTest, ButtonRowAndColumn)
{
    TestDialog dlg;
    dlg.SetINIFile(ini());
    dlg.InitDialog();
    TdlgAdvBasePanelNP *f = dlg.Form();
    f->resize(400, 300);
    f->show();
    QCoreApplication::processEvents(); // the first activation places the dialog
    EXPECT_EQ(f->pnlButtons->width(), 88);
    EXPECT_EQ(f->btnOK->pos(), QPoint(8, 8));
    EXPECT_EQ(f->btnCancel->pos(), QPoint(8, 49));

    // The panel is cut to one button row before the alignment is switched.
    f->pnlButtons->resize(f->pnlButtons->width(), 49);
    f->SetButtonsAlign(alBottom);
    for (int width : {400, 520, 333}) {
        f->resize(width, 300);
        QCoreApplication::processEvents();
        EXPECT_EQ(f->pnlButtons->width(), width);
        EXPECT_EQ(f->btnCancel->x() + f->btnCancel->width(), width - 8) << width;
        EXPECT_EQ(f->btnOK->x() + f->btnOK->width(), f->btnCancel->x() - 8) << width;
        EXPECT_EQ(f->btnOK->y(), 8);
        EXPECT_EQ(f->btnCancel->y(), 8);
    }
    f->hide();
}

// With no HelpFile, F1 opens nothing. With a help folder, context 0 opens index.html and context
// 1160 opens 1160.html. A HelpFile that names a missing file is reported once through
// OnMessageEvent, and the message names that file.
TEST_F(BaseDialogTest, HelpOpensTheContentsOrTheContextPage)
{
    QTemporaryDir help;
    // Empty files are enough for these pages to be found.
    for (const char *page : {"index.html", "1160.html"}) {
        QFile f(help.filePath(QString::fromLatin1(page)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QList<QUrl> opened;
    const TOpenUrlFunction previous = SetOpenUrlFunction([&](const QUrl &url) {
        opened << url;
        return true;
    });
    QStringList messages;
    TdlgAdvBaseNP form;
    form.OnMessageEvent = [&](const QString &, const QString &message, TMsgDlgType, TMsgDlgButtons, qint32,
                              TMsgDlgBtn, qint32 &, void *) { messages << message; };

    form.HelpContext = 0;
    QTest::keyClick(&form, Qt::Key_F1); // no help file: nothing
    EXPECT_TRUE(opened.isEmpty());

    form.HelpFile = help.path();
    QTest::keyClick(&form, Qt::Key_F1);
    form.HelpContext = 1160;
    QTest::keyClick(&form, Qt::Key_F1);
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(help.filePath(u"index.html"_qs)),
                                   QUrl::fromLocalFile(help.filePath(u"1160.html"_qs))}));
    EXPECT_TRUE(messages.isEmpty());

    form.HelpFile = help.filePath(u"missing.chm"_qs);
    QTest::keyClick(&form, Qt::Key_F1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(u"missing.chm"_qs));
    SetOpenUrlFunction(previous);
}

// Pointing the INI file at a folder makes the save fail. The failure is reported once as an error,
// and Execute still returns true after OK.
TEST_F(BaseDialogTest, SettingsThatCannotBeWrittenAreReportedAndTheDialogStillCloses)
{
    TestDialog dlg;
    dlg.SetINIFile(dir.path()); // a folder: it cannot be read or written as a file
    QStringList messages;
    dlg.OnMessageEvent = [&](const QString &, const QString &message, TMsgDlgType type, TMsgDlgButtons, qint32,
                             TMsgDlgBtn, qint32 &, void *) {
        EXPECT_EQ(type, mtError);
        messages << message;
    };
    WhenShown<TdlgAdvBasePanelNP>([](TdlgAdvBasePanelNP *f) { QTest::mouseClick(f->btnOK, Qt::LeftButton); });
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(messages.size(), 1);
}

// Emitting logicalDotsPerInchChanged on the dialog's screen stands for a change of resolution.
// Going from 96 to 144 scales the minimum size, the size and the button glyphs by 1.5: 200 x 150
// becomes 300 x 225 and 16-pixel icons become 24. Going back restores each value exactly.
TEST_F(BaseDialogTest, FollowsAChangeOfScreenResolution)
{
    const TScreenOverride screen({QSize(1920, 1080), 96, {}});
    TdlgAdvBasePanelNP dlg;
    dlg.SetINIFile(ini());
    // The minimum size is set so the test can see the constraints scale along with the size.
    dlg.setMinimumSize(200, 150);
    dlg.resize(265, 218);
    EXPECT_EQ(dlg.ilBase.Width(), 16);
    EXPECT_EQ(dlg.btnOK->iconSize(), QSize(16, 16));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));

    // The screen the dialog is on now shows 144 dots per inch: constraints, size and glyphs follow.
    QScreen *on = dlg.windowHandle()->screen();
    ASSERT_NE(on, nullptr);
    const QSize shown = dlg.size();
    Q_EMIT on->logicalDotsPerInchChanged(144);
    EXPECT_EQ(dlg.minimumSize(), QSize(300, 225));
    EXPECT_EQ(dlg.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(dlg.size(), QSize(RoundHalfEven(shown.width() * 1.5), RoundHalfEven(shown.height() * 1.5)));
    EXPECT_EQ(dlg.ilBase.Width(), 24);
    // The image list still holds its two glyphs after being drawn again at the new size.
    EXPECT_EQ(dlg.ilBase.Count(), 2);
    EXPECT_EQ(dlg.btnOK->iconSize(), QSize(24, 24));
    EXPECT_EQ(dlg.btnCancel->iconSize(), QSize(24, 24));

    // And back: nothing grows on the way.
    Q_EMIT on->logicalDotsPerInchChanged(96);
    EXPECT_EQ(dlg.minimumSize(), QSize(200, 150));
    EXPECT_EQ(dlg.size(), shown);
    EXPECT_EQ(dlg.btnOK->iconSize(), QSize(16, 16));
    dlg.hide();
}

// A form built while the screen reports 192 dpi draws its glyphs at 32 pixels, twice the 16 used
// at 96.
TEST_F(BaseDialogTest, GlyphsAreDrawnForTheScreensResolution)
{
    const TScreenOverride screen({QSize(1920, 1080), 192, {}});
    TdlgAdvBaseNP dlg;
    EXPECT_EQ(dlg.ilBase.Width(), 32);
    EXPECT_EQ(dlg.btnOK->iconSize(), QSize(32, 32));
}

} // namespace

// A window manager may put a dialog's client where its frame was to go, its title bar above the screen; or a dialog may
// open lower than the screen's free area leaves for it. Once framed, the dialog's frame lies on the free area again,
// centred on its owner where it fits there; a dialog that does lie on it stays where it is.
TEST(BaseDialogPlacement, AFrameOffTheScreensFreeAreaComesBackCentredOnItsOwner)
{
    // The owner is centred on the free area, so a dialog centred on the owner fits there too.
    QWidget owner;
    owner.resize(500, 300);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const QRect free = owner.screen()->availableGeometry();
    owner.move(free.center() - QPoint(250, 150));
    QCoreApplication::processEvents();
    struct Case
    {
        const char *Name;
        QPoint ClientAt; // where the client is put before the dialog shows
        bool Moves;
    };
    // The first case puts the client at the top of the free area, so the frame's title bar would
    // lie above it. The second puts the client 100 pixels above the bottom, so the 160-high dialog
    // ends below it. The third lies fully inside.
    const Case cases[] = {
        {"title bar above the screen", QPoint(free.left() + 40, free.top()), true},
        {"bottom below the screen", QPoint(free.left() + 40, free.bottom() - 100), true},
        {"on the screen", QPoint(free.left() + 40, free.top() + 40), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TdlgAdvBaseNP d(&owner);
        d.SetBorderStyle(bsSizeable);
        d.setGeometry(QRect(c.ClientAt, QSize(240, 160)));
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        // The short wait lets the first activation move the window before its frame is read.
        QTest::qWait(20);
        const QRect frame = d.frameGeometry();
        EXPECT_TRUE(free.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << " x "
                                          << frame.height();
        // A moved dialog must be centred on its owner to within two pixels of rounding. An unmoved
        // one keeps its client at ClientAt, so its position is ClientAt less the offset from the
        // frame's corner to the client's.
        if (c.Moves)
            EXPECT_LE((frame.center() - owner.frameGeometry().center()).manhattanLength(), 2);
        else
            EXPECT_EQ(d.pos(), c.ClientAt - (d.geometry().topLeft() - d.frameGeometry().topLeft()));
        d.hide();
    }
}
