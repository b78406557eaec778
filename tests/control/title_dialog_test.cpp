// The title-block dialog: a project text with "|" is refused and the dialog stays open, "Use Previous Values" decides
// whether it opens blank (and is kept in the settings), and only OK hands the texts back.
#include "control/title_dialog.h"

#include "platform/help/help.h"
#include "platform/ini/ini_file.h"
#include "support/modal.h"
#include "ui/themed_controls.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One message the component raised through OnMessageEvent, kept by caption and text so a test can
// check what the dialog said without a message box ever showing.
struct TMessage
{
    QString Caption;
    QString Text;
};

// Each test gets a fresh component whose settings file lies in its own temporary folder, so a "Use
// Previous Values" stored by one test never reaches another.
class TitleDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings = dir.filePath(u"TallyvaneXL.ini"_qs);
        title.SetINIFile(settings);
        title.SetINISection(u"Report Title Dialog"_qs);
        title.Project = u"Riverside Clinic"_qs;
        title.Location = u"Level 2"_qs;
        title.Measurement = u"Flooring"_qs;
        // Every message the component raises comes here instead of a modal box and is answered
        // with mrOk. The refused OK click therefore returns to the still-open form instead of
        // blocking the test.
        title.OnMessageEvent = [this](const QString &ACaption, const QString &AMessage, TMsgDlgType, TMsgDlgButtons,
                                      qint32, TMsgDlgBtn, qint32 &AResult, void *) {
            messages.push_back({ACaption, AMessage});
            AResult = mrOk;
        };
    }

    QTemporaryDir dir;
    QString settings;
    TAdvTitleDlg title;
    std::vector<TMessage> messages;
};

TEST_F(TitleDialog, AVerticalBarIsRefusedAndASlashAccepted)
{
    bool stayedOpen = false;
    tvxltest::WhenShown<TfrmAdvTitle>([&stayedOpen](TfrmAdvTitle *f) {
        f->Edit1->setText(u"Riverside | Clinic"_qs);
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
        // Read straight after the refused click: a "|" in Edit1 keeps the form open instead of
        // closing it with mrOk.
        stayedOpen = f->isVisible();
        f->Edit1->setText(u"Riverside/Clinic"_qs);
        f->Edit3->setText(u"Walls"_qs);
        f->cbOnlyNew->setChecked(false);
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(title.Execute_Int(), mrOk);
    EXPECT_TRUE(stayedOpen);
    // Exactly one message: only the first click is refused, and the slash text passes without
    // another.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Caption, u"Title Error"_qs);
    EXPECT_EQ(messages[0].Text, u"The drawing title can not contain the \"|\" character."_qs);
    EXPECT_EQ(title.Project, u"Riverside/Clinic"_qs);
    // Edit2 was never touched, so Location keeps the value handed in by SetUp.
    EXPECT_EQ(title.Location, u"Level 2"_qs);
    EXPECT_EQ(title.Measurement, u"Walls"_qs);
    EXPECT_FALSE(title.OnlyShowNew);
}

TEST_F(TitleDialog, UsePreviousValuesIsKeptAndUncheckedOpensBlank)
{
    // First show: the texts handed in; the user unchecks the box and confirms.
    QStringList firstShown;
    tvxltest::WhenShown<TfrmAdvTitle>([&firstShown](TfrmAdvTitle *f) {
        firstShown = {f->Edit1->text(), f->Edit2->text(), f->Edit3->text()};
        // Nothing is stored in the settings file yet, and the box starts checked, so the edits are
        // filled from Project, Location and Measurement.
        EXPECT_TRUE(f->cbUsePreviousValues->isChecked());
        f->cbUsePreviousValues->setChecked(false);
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    ASSERT_EQ(title.Execute_Int(), mrOk);
    EXPECT_EQ(firstShown, (QStringList{u"Riverside Clinic"_qs, u"Level 2"_qs, u"Flooring"_qs}));
    // ReadBool defaults to true here, so a false can only come from the dialog writing the
    // unchecked box under the section set in SetUp.
    EXPECT_FALSE(TMemIniFile(settings).ReadBool(u"Report Title Dialog"_qs, u"Use Previous Values"_qs, true));

    // Next show opens blank although texts are handed in; Cancel leaves the component's texts alone.
    QStringList secondShown;
    tvxltest::WhenShown<TfrmAdvTitle>([&secondShown](TfrmAdvTitle *f) {
        secondShown = {f->Edit1->text(), f->Edit2->text(), f->Edit3->text()};
        EXPECT_FALSE(f->cbUsePreviousValues->isChecked());
        f->Edit1->setText(u"Typed but cancelled"_qs);
        QTest::mouseClick(f->btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(title.Execute_Int(), mrCancel);
    // Three empty texts although the component still holds its values: the stored false makes the
    // dialog open blank.
    EXPECT_EQ(secondShown, (QStringList{QString(), QString(), QString()}));
    // Cancel copies nothing back, so the text typed into Edit1 is lost and Project is unchanged.
    EXPECT_EQ(title.Project, u"Riverside Clinic"_qs);
    EXPECT_EQ(title.Location, u"Level 2"_qs);
    EXPECT_EQ(title.Measurement, u"Flooring"_qs);
}

TEST_F(TitleDialog, CaptionsHelpAndLayout)
{
    // The test expects Help to open the HelpContext page (1270.html) inside a folder named after
    // the help file without its extension, not the .chm file itself.
    const QString helpSet = dir.filePath(u"TallyvaneXL"_qs);
    QDir().mkpath(helpSet);
    QFile page(helpSet + u"/1270.html"_qs);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    QList<QUrl> opened;
    const TOpenUrlFunction previous = SetOpenUrlFunction([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    title.HelpFile = dir.filePath(u"TallyvaneXL.chm"_qs);
    title.HelpContext = 1270;
    title.ProjectCaption = u"Job:"_qs;
    title.MeasurementCaption = u"Measured Quantity:"_qs;

    tvxltest::WhenShown<TfrmAdvTitle>([](TfrmAdvTitle *f) {
        EXPECT_EQ(f->Caption(), u"Title Block Entries"_qs);
        EXPECT_EQ(f->Label1->text(), u"Job:"_qs);
        EXPECT_EQ(f->Label2->text(), u"Location:"_qs);
        EXPECT_EQ(f->Label3->text(), u"Measured Quantity:"_qs);
        // The edits start 11 pixels right of the widest label and end 8 pixels from the right edge.
        EXPECT_EQ(f->Edit1->x(), 8 + f->Label3->width() + 11);
        // right() + 1 is the first pixel past the edit, so this puts its end 8 pixels inside
        // pnlDlgMain.
        EXPECT_EQ(f->Edit2->geometry().right() + 1, f->pnlDlgMain->width() - 8);
        EXPECT_EQ(f->btnCancel->x() - (f->btnOK->x() + f->btnOK->width()), 8);
        EXPECT_EQ(f->cbUsePreviousValues->x(), f->pnlDlgMain->width() / 2);
        QTest::mouseClick(f->btnHelp, Qt::LeftButton);
        QTest::mouseClick(f->btnCancel, Qt::LeftButton);
    });
    title.Execute_Int();
    SetOpenUrlFunction(previous);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].toLocalFile().endsWith(u"/TallyvaneXL/1270.html"_qs)) << qPrintable(opened[0].toString());

    // With ShowHelpButton false, the next Execute shows the form without btnHelp.
    title.ShowHelpButton = false;
    bool helpVisible = true;
    tvxltest::WhenShown<TfrmAdvTitle>([&helpVisible](TfrmAdvTitle *f) {
        helpVisible = f->btnHelp->isVisible();
        QTest::mouseClick(f->btnCancel, Qt::LeftButton);
    });
    title.Execute_Int();
    EXPECT_FALSE(helpVisible);
}

} // namespace
