// Without anybody to answer a window: a modal form refuses to open, the standard exception display writes into the
// log of hidden messages, and the log hands its texts over once.
#include "platform/common/exception.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/application.h"
#include "platform/vcl/form.h"
#include "platform/vcl/interaction.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace {

class NoDisplay : public testing::Test
{
protected:
    void SetUp() override
    {
        interaction::SetInteractive(false);
        interaction::TakeMessages();
    }
    void TearDown() override
    {
        interaction::SetInteractive(true);
        interaction::TakeMessages();
    }
};

TEST_F(NoDisplay, AModalFormRaisesBeforeItShowsAndOpensAgainOnceSwitchedBack)
{
    TForm form;
    bool shown = false;
    form.OnShow = [&shown] { shown = true; };
    try {
        form.ShowModal();
        ADD_FAILURE() << "ShowModal returned";
    } catch (const EInteractionRequired &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Tallyvane XL cannot show a window without a display."));
    }
    EXPECT_FALSE(shown);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Modal());
    EXPECT_TRUE(interaction::TakeMessages().isEmpty()) << "the raise itself is not a message";

    interaction::SetInteractive(true);
    QTimer::singleShot(0, &form, [&form] { form.SetModalResult(mrOk); });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_TRUE(shown);
}

TEST_F(NoDisplay, TheStandardExceptionDisplayGoesToTheLog)
{
    const tvxl::Temporarily<TExceptionEvent> none(Application().OnException, nullptr);
    TForm form;
    form.SetCaption(QStringLiteral("Scale"));
    QObject plain;
    const struct
    {
        QObject *sender;
        QString logged;
    } cases[] = {
        {nullptr, QStringLiteral("Settings file is read-only")},
        {&plain, QStringLiteral("Settings file is read-only")},
        // A form without a message route of its own: its caption heads the text, as a box's would.
        {&form, QStringLiteral("Scale: Settings file is read-only")},
    };
    const Exception failure(QStringLiteral("Settings file is read-only"));
    for (const auto &c : cases) {
        Application().HandleException(c.sender, failure);
        EXPECT_EQ(interaction::TakeMessages(), QStringList{c.logged});
    }
    // With somebody at the screen the display is a warning only.
    interaction::SetInteractive(true);
    for (const auto &c : cases)
        Application().HandleException(c.sender, failure);
    EXPECT_TRUE(interaction::TakeMessages().isEmpty());
}

TEST_F(NoDisplay, TheLogKeepsItsOrderAndIsTakenOnce)
{
    interaction::LogMessage(QStringLiteral("Set Scale"), QStringLiteral("Please set scale before digitizing."));
    interaction::LogMessage(QString(), QStringLiteral("Drawing data is larger than allowed."));
    EXPECT_EQ(interaction::TakeMessages(), (QStringList{QStringLiteral("Set Scale: Please set scale before digitizing."),
                                                        QStringLiteral("Drawing data is larger than allowed.")}));
    EXPECT_TRUE(interaction::TakeMessages().isEmpty());
}

} // namespace

// Where a display is there, the refusal does not blame the display: the host switched interaction off.
TEST(InteractionRefusal, SaysWhatIsTrueOnEachPlatform)
{
    const struct
    {
        const char *Platform;
        const char *Message;
    } cases[] = {
        {"offscreen", "Tallyvane XL cannot show a window without a display."},
        {"minimal", "Tallyvane XL cannot show a window without a display."},
        {"", "Tallyvane XL cannot show a window without a display."},
        {"xcb", "Tallyvane XL shows no window: the control was set not to be interactive."},
        {"wayland", "Tallyvane XL shows no window: the control was set not to be interactive."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(interaction::RefusalMessage(QString::fromLatin1(c.Platform)), QString::fromLatin1(c.Message))
            << c.Platform;
}
