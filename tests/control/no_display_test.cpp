// The control form's members when nobody can answer a window (a host without a display): no window shows and
// nothing waits for a click. Questions answer as if dismissed, every message lands in the interaction log, and a
// member that needs a window fails the way it fails on any error: with its failure value and the message
// "Tallyvane XL cannot show a window without a display." in the log, or, for a member that shows no errors itself,
// by raising it to the host.
#include "form_driving.h"

#include "core/cell_info.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/application.h"
#include "platform/vcl/interaction.h"
#include "support/test_images.h"

#include <QTemporaryDir>

namespace {

const QString kNoDisplay = QStringLiteral("Tallyvane XL cannot show a window without a display.");
const QString kAutoScale = QStringLiteral(
    "AutoScale: This drawing format does not provide enough information to guarantee that the scales shown on the "
    "drawing are correct.\n\nPlease use autoscaling to set the scale from a known dimension.");

// Every top-level window that becomes visible is recorded and closed: a window that should have been refused then
// fails the test instead of waiting for a click that never comes.
class AnyWindowWatch
{
public:
    AnyWindowWatch()
    {
        QObject::connect(&fTimer, &QTimer::timeout, &fTimer, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible()) {
                    Shown << QString::fromLatin1(w->metaObject()->className());
                    if (auto *d = qobject_cast<QDialog *>(w))
                        d->reject();
                    else
                        w->close();
                }
        });
        fTimer.start(5);
    }
    QStringList Shown;

private:
    QTimer fTimer;
};

QStringList visibleWindows()
{
    QStringList names;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            names << QString::fromLatin1(w->metaObject()->className());
    return names;
}

class NoDisplayMembersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<TTallyvane_IF_Adv>();
        a = form->IF_Takeoff();
        formtest::useSettingsFile(*form, dir.filePath(QStringLiteral("user.ini")));
        interaction::TakeMessages();
    }
    void TearDown() override
    {
        interaction::SetInteractive(true);
        interaction::TakeMessages();
    }

    // A sheet opened and accepted while somebody is at the screen; the current cell is a new one on it, with the
    // scale 1/4" = 1'-0".
    void openSheetForCell()
    {
        const QString file = dir.filePath(QStringLiteral("plan.png"));
        ASSERT_TRUE(imagingtest::CrossPage(400, 300, QImage::Format_RGB32, 200, 150).save(file, "PNG"));
        formtest::answerTakeoffWindow(true);
        ASSERT_TRUE(a->Digitize_OpenDrawingFile(file, 1, false));
        ASSERT_TRUE(a->DrawingLoaded());
        form->SetSRC(QStringLiteral("Sheet1!$C$5"));
        TNXWCellInfoOS &c = form->CurrentCell();
        ASSERT_EQ(c.DrawingIndex, 0);
        c.Units = kUnitsArchitectural;
        c.Scale = QStringLiteral("1/4\"");
        c.Factor = 48;
        ASSERT_TRUE(visibleWindows().isEmpty());
        ASSERT_TRUE(interaction::TakeMessages().isEmpty());
    }

    QTemporaryDir dir;
    std::unique_ptr<TTallyvane_IF_Adv> form;
    TNXWAdvDigitizer_InterfaceOSM *a = nullptr;
};

// A member call as the host makes it: its answer as text ("raises: " and the message when it escapes).
struct MemberCase
{
    const char *member;
    std::function<QString(TTallyvane_IF_Adv &)> call;
    QString answer;
    QStringList log;
};

QString raised(const std::function<QString()> &Call)
{
    try {
        return Call();
    } catch (const std::exception &e) {
        return QStringLiteral("raises: ") + ExceptionMessage(e);
    }
}

void runCases(TTallyvane_IF_Adv &Form, const std::vector<MemberCase> &Cases)
{
    for (const MemberCase &c : Cases) {
        SCOPED_TRACE(c.member);
        AnyWindowWatch watch;
        const QString answer = raised([&] { return c.call(Form); });
        EXPECT_EQ(answer, c.answer) << answer.toStdString();
        const QStringList log = interaction::TakeMessages();
        EXPECT_EQ(log, c.log) << log.join(u'|').toStdString();
        EXPECT_TRUE(watch.Shown.isEmpty()) << watch.Shown.join(u',').toStdString();
        EXPECT_TRUE(visibleWindows().isEmpty()) << visibleWindows().join(u',').toStdString();
    }
}

QString number(int N)
{
    return QString::number(N);
}

// A takeoff member: its result and the in/out quantity, which stays as the host passed it.
std::function<QString(TTallyvane_IF_Adv &)> takeoff(int (TTallyvane_IF_Adv::*Member)(double &))
{
    return [Member](TTallyvane_IF_Adv &F) {
        double value = 7.5;
        const int result = (F.*Member)(value);
        return number(result) + QLatin1Char(' ') + QString::number(value);
    };
}

QString print(TTallyvane_IF_Adv &F)
{
    F.Print_Initiate();
    F.Print_Setup();
    return number(F.digitize_Print());
}

TEST_F(NoDisplayMembersTest, MembersThatNeedAWindowFailWithTheirFailureValue)
{
    openSheetForCell();
    interaction::SetInteractive(false);
    const std::vector<MemberCase> cases = {
        {"digitize_Area", takeoff(&TTallyvane_IF_Adv::digitize_Area), QStringLiteral("3 7.5"), {kNoDisplay}},
        {"digitize_ContLen", takeoff(&TTallyvane_IF_Adv::digitize_ContLen), QStringLiteral("3 7.5"), {kNoDisplay}},
        {"digitize_Count", takeoff(&TTallyvane_IF_Adv::digitize_Count), QStringLiteral("3 7.5"), {kNoDisplay}},
        {"digitize_SecLen", takeoff(&TTallyvane_IF_Adv::digitize_SecLen), QStringLiteral("3 7.5"), {kNoDisplay}},
        // The autoscale notice is a question (OK, Cancel): dismissed, it ends the scale flow.
        {"digitize_Scale", [](TTallyvane_IF_Adv &F) { return number(F.digitize_Scale()); }, QStringLiteral("2"),
         {kAutoScale}},
        {"digitize_Scale without the autoscale notice",
         [](TTallyvane_IF_Adv &F) {
             F.IF_Takeoff()->SetSuppressAutoscale(true);
             const tvxl::ScopeExit back([&F] { F.IF_Takeoff()->SetSuppressAutoscale(false); });
             return number(F.digitize_Scale());
         },
         QStringLiteral("3"), {kNoDisplay}},
        {"digitize_OpenDwgFile",
         [](TTallyvane_IF_Adv &F) { return QString::number(F.digitize_OpenDwgFile()); }, QStringLiteral("0"),
         {kNoDisplay}},
        {"digitize_Setup", [](TTallyvane_IF_Adv &F) { return number(F.digitize_Setup()); }, QStringLiteral("3"),
         {kNoDisplay}},
        {"digitize_Print", print, QStringLiteral("3"), {kNoDisplay}},
        {"digitize_HelpAbout",
         [](TTallyvane_IF_Adv &F) {
             F.digitize_HelpAbout();
             return QStringLiteral("returned");
         },
         QStringLiteral("returned"), {kNoDisplay}},
        // The manager member shows no errors of its own: the failure goes to the host, nothing is logged.
        {"digitize_ManageDrawings",
         [](TTallyvane_IF_Adv &F) { return QString::number(F.digitize_ManageDrawings(false)); },
         QStringLiteral("raises: ") + kNoDisplay, {}},
    };
    runCases(*form, cases);
    EXPECT_EQ(form->dlgDwgMgr(), nullptr);
    // The cell and its drawing are as they were.
    EXPECT_EQ(form->DrawingCount(), 1);
    EXPECT_EQ(form->CurrentCell().DrawingIndex, 0);
    EXPECT_EQ(form->CurrentCell().Factor, 48);
}

TEST_F(NoDisplayMembersTest, WithoutADrawingTheQuestionsAnswerCancelAndAreLogged)
{
    form->SetSRC(QStringLiteral("Sheet1!$C$5"));
    interaction::SetInteractive(false);
    const QString loadDrawing = QStringLiteral("Load Drawing: Please load a drawing before digitizing.");
    const std::vector<MemberCase> cases = {
        {"digitize_Area", takeoff(&TTallyvane_IF_Adv::digitize_Area), QStringLiteral("2 7.5"), {loadDrawing}},
        {"digitize_Scale", [](TTallyvane_IF_Adv &F) { return number(F.digitize_Scale()); }, QStringLiteral("3"),
         {loadDrawing}},
        {"digitize_Print", print, QStringLiteral("2"), {}},
    };
    runCases(*form, cases);
}

TEST_F(NoDisplayMembersTest, AMalformedAppendLogsItsMessage)
{
    openSheetForCell();
    interaction::SetInteractive(false);
    AnyWindowWatch watch;
    form->Append(QStringLiteral("Sheet1!A1"),
                 QStringLiteral("//Drawing Data//\r\n1,S=1,s,96,4,OS\r\n2,A1=1\r\nxyz\r\n"));
    const QStringList log = interaction::TakeMessages();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Invalid drawing format in cell A1"))) << log[0].toStdString();
    EXPECT_TRUE(watch.Shown.isEmpty());
}

} // namespace
