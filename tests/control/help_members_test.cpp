// The form's help members as the takeoff window and the workbook reach them: the About box with its credits, the
// title block dialog before a print, the help pages, the default browser and the web pages.
#include "control/about_box.h"
#include "control/control_form.h"
#include "control/credits_dialog.h"
#include "control/title_dialog.h"
#include "platform/desktop/desktop.h"
#include "platform/help/help.h"
#include "ui/themed_controls.h"
#include "support/modal.h"
#include "support/test_env.h"
#include "takeoff/digitizer_adapter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Every message is recorded as "Caption|Message" and answered with 1 instead of showing a dialog.
// Type, buttons and help context are dropped, so the tests compare only caption and text, and an
// empty list means the form said nothing.
class RecordingForm : public TTallyvane_IF_Adv
{
public:
    QStringList Messages;

protected:
    int ShowMessage(const QString &Caption, const QString &Message, TMsgDlgType, TMsgDlgButtons, int) override
    {
        Messages << Caption + QLatin1Char('|') + Message;
        return 1;
    }
};

// The parent folders are made first, so a page nested under a subfolder of the help folder can be
// written directly. Truncate replaces any file already there. A failed open fails the test, but
// ASSERT_TRUE in a void helper only returns from the helper, not from the test.
void writeFile(const QString &Name, const QByteArray &Text)
{
    QDir().mkpath(QFileInfo(Name).absolutePath());
    QFile f(Name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Text);
}

// An environment variable for the life of the object.
class ScopedEnv
{
public:
    // Whether the variable was set is taken before it is read, because qgetenv gives an empty
    // array both for an unset variable and for an empty one. The destructor needs that difference
    // to unset the variable again rather than leave it set to an empty value.
    ScopedEnv(const char *Name, const QByteArray &Value) : fName(Name), fHad(qEnvironmentVariableIsSet(Name))
    {
        fOld = qgetenv(Name);
        qputenv(Name, Value);
    }
    ~ScopedEnv()
    {
        if (fHad)
            qputenv(fName, fOld);
        else
            qunsetenv(fName);
    }

private:
    // Only the pointer is kept, so Name must outlive the object; the callers here pass string
    // literals.
    const char *fName;
    bool fHad;
    QByteArray fOld;
};

// Each test gets a new form. folders is declared before form, so it is built first and destroyed
// last, and the form never outlives the folders it may use.
class HelpMembersTest : public testing::Test
{
protected:
    tvxltest::ScopedFolders folders;
    RecordingForm form;
};

// The credits watcher is scheduled only from inside the About box's callback, so it cannot catch a
// window before the box is up. Closing the About box is posted with singleShot(0), so it runs on a
// later turn of the event loop rather than inside the credits dialog's click.
TEST_F(HelpMembersTest, TheWindowsAboutRequestShowsTheBoxWhosePictureOpensTheCredits)
{
    QString creditsTitle;
    QString creditText;
    tvxltest::WhenShown<TKVAdvAbout_Dlg>([&](TKVAdvAbout_Dlg *f) {
        tvxltest::WhenShown<Tdlg_AdvCredits>([&](Tdlg_AdvCredits *c) {
            creditsTitle = c->windowTitle();
            creditText = c->memCredits->toPlainText();
            QTest::mouseClick(c->btnOK, Qt::LeftButton);
            QTimer::singleShot(0, f, [f] { QTest::mouseClick(f->btnOK, Qt::LeftButton); });
        });
        QTest::mouseDClick(f->ProgramIcon, Qt::LeftButton);
    });
    // OnHelpAbout is a handler that must be assigned before it can be called; the ASSERT stops the
    // test instead of calling an empty one. The call below passes a null sender.
    ASSERT_TRUE(form.IF_Takeoff()->OnHelpAbout());
    form.IF_Takeoff()->OnHelpAbout()(nullptr);
    EXPECT_EQ(creditsTitle, QStringLiteral("TallyvaneXL Credits"));
    // Only the first credit line is checked, so the list may grow without breaking the test.
    EXPECT_TRUE(creditText.contains(TallyvaneCredits().first())) << creditText.toStdString();
    EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join(QLatin1Char('\n')).toStdString();
}

// The adapter's request before a print reaches the real dialog: labelled with the report titles, filled with the
// title texts, which OK hands back; Cancel answers 2 and keeps them.
TEST_F(HelpMembersTest, TheTitleBlockDialogAnswersThePrintRequest)
{
    TNXWAdvDigitizer_InterfaceOSM &a = *form.IF_Takeoff();
    a.SetReportTitle1(QStringLiteral("Job:"));
    a.SetReportTitle2(QStringLiteral("Site:"));
    a.SetReportTitle3(QStringLiteral("By:"));
    a.SetOnlyShowTitleNew(false);
    a.SetJob(QStringLiteral("Tower"));
    EXPECT_EQ(form.TitleDlg().HelpContext, 1270);
    QStringList labels;
    QString shownJob;
    tvxltest::WhenShown<TfrmAdvTitle>([&](TfrmAdvTitle *f) {
        labels = {f->Label1->text(), f->Label2->text(), f->Label3->text()};
        shownJob = f->Edit1->text();
        f->Edit2->setText(QStringLiteral("Level 3"));
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    // result is an out-parameter: the first run, closed with OK, must give 1; the second,
    // cancelled, must give 2.
    int result = 0;
    a.OnExecuteTitleDialog(result, &a);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Job:"), QStringLiteral("Site:"), QStringLiteral("By:")}));
    EXPECT_EQ(shownJob, QStringLiteral("Tower"));
    EXPECT_EQ(a.Location(), QStringLiteral("Level 3"));

    // Cancel discards the text typed into Edit2, so Location keeps "Level 3" from the accepted
    // run.
    tvxltest::WhenShown<TfrmAdvTitle>([](TfrmAdvTitle *f) {
        f->Edit2->setText(QStringLiteral("Roof"));
        QTest::mouseClick(f->btnCancel, Qt::LeftButton);
    });
    a.OnExecuteTitleDialog(result, &a);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(a.Location(), QStringLiteral("Level 3"));
}

// Contents and Index both open the help's contents page; a help file without pages is reported.
TEST_F(HelpMembersTest, ContentsAndIndexOpenTheContentsPage)
{
    // URLs are recorded instead of opened. The previous function is put back before the first
    // ASSERT below, so a failing assertion cannot leave the recorder installed for later tests.
    QList<QUrl> opened;
    const TOpenUrlFunction previous = SetOpenUrlFunction([&opened](const QUrl &Url) {
        opened << Url;
        return true;
    });
    QTemporaryDir dir;
    // The contents page is looked up in a folder named after the help file without its extension.
    // For dir/X.chm that is dir/X/index.html, which is why the page is written there.
    const QString page = dir.filePath(QStringLiteral("TallyvaneXL/index.html"));
    writeFile(page, "<html></html>");
    form.SetHelpFile(dir.filePath(QStringLiteral("TallyvaneXL.chm")));
    form.IF_Takeoff()->OnHelpContents()(nullptr);
    form.IF_Takeoff()->OnHelpIndex()(nullptr);
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(page), QUrl::fromLocalFile(page)}));
    EXPECT_TRUE(form.Messages.isEmpty());

    // The folder beside this help file does not exist, so ShowHelpContents reports under the
    // caption "Help" and opens nothing; the count of opened URLs stays at 2.
    form.SetHelpFile(dir.filePath(QStringLiteral("missing/TallyvaneXL.chm")));
    form.ShowHelpContents();
    SetOpenUrlFunction(previous);
    ASSERT_EQ(form.Messages.size(), 1);
    EXPECT_TRUE(form.Messages[0].startsWith(QStringLiteral("Help|"))) << form.Messages[0].toStdString();
    EXPECT_EQ(opened.size(), 2);
}

// F1 on the form opens the form's own page.
TEST_F(HelpMembersTest, F1OnTheFormOpensItsPage)
{
    QList<QUrl> opened;
    const TOpenUrlFunction previous = SetOpenUrlFunction([&opened](const QUrl &Url) {
        opened << Url;
        return true;
    });
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("TallyvaneXL/3400.html"));
    writeFile(page, "<html></html>");
    form.SetHelpFile(dir.filePath(QStringLiteral("TallyvaneXL.chm")));
    // The key is sent straight to the form, which does not need to be shown for F1 to reach it.
    QTest::keyClick(&form, Qt::Key_F1);
    SetOpenUrlFunction(previous);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(page)});
    EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join('\n').toStdString();
}

// Only the per-user folders of the test tell the default browser: none, an entry whose program is missing, and a
// program that starts.
TEST_F(HelpMembersTest, BrowseForDrawingReportsABrowserThatCannotBeStarted)
{
    // The system-wide XDG folders are pointed at an empty folder and the desktop names are
    // cleared. That leaves the per-user XDG_CONFIG_HOME and XDG_DATA_HOME of the test environment
    // as the only place a default browser can be found. Each ScopedEnv restores its variable when
    // the test ends.
    QTemporaryDir empty, dir;
    ScopedEnv dataDirs("XDG_DATA_DIRS", QFile::encodeName(empty.path()));
    ScopedEnv configDirs("XDG_CONFIG_DIRS", QFile::encodeName(empty.path()));
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", QByteArray());
    ScopedEnv session("DESKTOP_SESSION", QByteArray());
    // mimeapps.list names the desktop entry as the http handler. The entry's Exec line runs
    // browser.sh, with %u standing for the URL.
    const QString mimeapps = QFile::decodeName(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/mimeapps.list");
    const QString entry =
        QFile::decodeName(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/applications/tvxl-test-browser.desktop");

    // Nothing has been written yet, so no handler is found and the first message is the one for a
    // missing browser.
    EXPECT_FALSE(form.digitize_BrowseDwgFile());
    EXPECT_EQ(form.Messages,
              QStringList{QStringLiteral("Browse for Drawing|Error opening browser - no browser found in registry")});

    const QString browser = dir.filePath(QStringLiteral("browser.sh"));
    writeFile(mimeapps, "[Default Applications]\nx-scheme-handler/http=tvxl-test-browser.desktop\n");
    writeFile(entry, "[Desktop Entry]\nType=Application\nName=Test\nExec=" + QFile::encodeName(browser) + " %u\n");
    writeFile(browser, "#!/bin/sh\nexit 0\n");
    // Owner read and execute are enough for the script to start.
    QFile::setPermissions(browser, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    form.Messages.clear();
    EXPECT_TRUE(form.digitize_BrowseDwgFile());
    EXPECT_TRUE(form.Messages.isEmpty()) << form.Messages.join(QLatin1Char('\n')).toStdString();

    // An entry whose program may no longer be run: reported under the same caption, and False.
    QFile::setPermissions(browser, QFileDevice::ReadOwner);
    // Execute is now taken away, so the entry still names the script but starting it fails.
    EXPECT_FALSE(form.digitize_BrowseDwgFile());
    ASSERT_EQ(form.Messages.size(), 1);
    EXPECT_TRUE(form.Messages[0].startsWith(QStringLiteral("Browse for Drawing|Error opening")))
        << form.Messages[0].toStdString();
}

// A different hook from the help tests is swapped in here: the web pages go through
// SetOpenUrlHandler.
TEST_F(HelpMembersTest, WebShellOpensOnlyTheThreeConfiguredPages)
{
    QList<QUrl> opened;
    const TOpenUrlHandler previous = SetOpenUrlHandler([&opened](const QUrl &Url) {
        opened << Url;
        return true;
    });
    // The build names no addresses by default: nothing opens.
    for (int n = 0; n < 3; ++n)
        form.SetWebShell(n);
    EXPECT_TRUE(opened.isEmpty());
    // The public list is assigned directly, and its order gives the index. The loop then proves
    // that 0 to 2 each open their own entry, while -1 and 3, being out of range, open nothing.
    form.WebShellAddresses = {QStringLiteral("https://example.org/join"), QStringLiteral("https://example.org/"),
                              QStringLiteral("https://example.org/support")};
    for (int n : {-1, 0, 1, 2, 3})
        form.SetWebShell(n);
    SetOpenUrlHandler(previous);
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://example.org/join")),
                                   QUrl(QStringLiteral("https://example.org/")),
                                   QUrl(QStringLiteral("https://example.org/support"))}));
}

} // namespace
