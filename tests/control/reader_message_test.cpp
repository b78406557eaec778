// A stored text that names a drawing the project does not have, handed to the control form: the reader's "Missing
// Information" reaches the form's message dialog while the estimator is at one of our modal windows, and joins the
// log of hidden messages when the workbook hands the text over with nothing of ours on screen, so that loading a
// sheet never stops at a box.
#include "form_driving.h"

#include "platform/vcl/interaction.h"
#include "ui/message_dialog.h"

#include <QDialog>
#include <QTemporaryDir>

namespace {

const QString kMarker = QStringLiteral("//Drawing Data//\r\n");
// Drawing 0 of a project that has none.
const QString kText = kMarker + QStringLiteral("1,Sheet1=1,1/8\" = 1',96,4,OS\r\n") +
                      QStringLiteral("2,B7=0,0,10,10,1,255,5,0,0,4,0,0,1/8\" = 1',96,1,0,3\r\n3,0,100,100\r\n");
const QString kCaption = QStringLiteral("Missing Information");

QString missingMessage(const QString &Cell)
{
    return QStringLiteral("The default cell containing drawing information appears to be missing. Tallyvane is "
                          "unable to correctly process takeoff cell ") +
           Cell + QLatin1Char('.');
}

// Runs Call inside a modal dialog of the test's own, as a member runs while one of our windows is up.
void insideModalWindow(const std::function<void()> &Call)
{
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        Call();
        dialog.accept();
    });
    dialog.exec();
}

class ReaderMessageTest : public testing::Test
{
protected:
    void SetUp() override { interaction::TakeMessages(); }
    void TearDown() override { interaction::TakeMessages(); }
    QTemporaryDir dir;
};

TEST_F(ReaderMessageTest, ToldByTheFormInsideAModalWindowAndLoggedOtherwise)
{
    enum class Member { Append, Load };
    const struct
    {
        const char *Name;
        Member Call;
        bool Modal;
        QString Cell; // the reference the message names: the one handed over, none for Load
    } cases[] = {
        {"Append from the workbook", Member::Append, false, QStringLiteral("B7")},
        {"DrawingData put from the workbook", Member::Load, false, QString()},
        {"Append inside a modal window", Member::Append, true, QStringLiteral("B7")},
        {"DrawingData put inside a modal window", Member::Load, true, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TTallyvane_IF_Adv form;
        formtest::useSettingsFile(form, dir.filePath(QStringLiteral("user.ini")));
        QStringList shown;
        formtest::WindowWatch<TdlgAdvMessage> watch([&shown](TdlgAdvMessage *m) {
            shown << m->windowTitle() + QLatin1Char('|') + m->Message();
            QTest::mouseClick(m->btnOK, Qt::LeftButton);
        });
        const auto call = [&] {
            // Twice: told once until the project is emptied again (a put of DrawingData empties it first).
            for (int i = 0; i < 2; ++i)
                c.Call == Member::Append ? form.Append(QStringLiteral("Sheet1!$B$7"), kText) : form.Load(kText);
        };
        if (c.Modal)
            insideModalWindow(call);
        else
            call();
        const QStringList logged = interaction::TakeMessages();
        const QString message = missingMessage(c.Cell);
        const int times = c.Call == Member::Load ? 2 : 1;
        EXPECT_EQ(shown, c.Modal ? QStringList(times, kCaption + QLatin1Char('|') + message) : QStringList());
        EXPECT_EQ(logged, c.Modal ? QStringList() : QStringList(times, kCaption + QStringLiteral(": ") + message));
    }
}

// A form whose messages are answered by its own handler: the handler gets the reader's message inside a modal
// window, with its caption, an error's type and OK alone.
TEST_F(ReaderMessageTest, TheFormsHandlerGetsItInsideAModalWindow)
{
    formtest::ScriptedForm form;
    formtest::useSettingsFile(form, dir.filePath(QStringLiteral("user.ini")));
    insideModalWindow([&] { form.Append(QStringLiteral("Sheet1!$B$7"), kText); });
    ASSERT_EQ(form.Messages.size(), 1u) << form.captions().toStdString();
    EXPECT_EQ(form.Messages[0].Caption, kCaption);
    EXPECT_EQ(form.Messages[0].Message, missingMessage(QStringLiteral("B7")));
    EXPECT_EQ(form.Messages[0].Type, mtError);
    EXPECT_EQ(form.Messages[0].Buttons, TMsgDlgButtons{mbOK});
    EXPECT_TRUE(interaction::TakeMessages().isEmpty());
}

} // namespace
