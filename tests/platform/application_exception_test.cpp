// An exception that escapes a form's handler reaches the application's exception event with the form as sender and
// the exception itself (its own type, not only its text); without a handler the form shows it its own way.
#include "platform/common/exception.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/application.h"
#include "platform/vcl/form.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

TVXL_DECLARE_EXCEPTION(eTestShowFailure);

class TShowingForm : public TForm
{
public:
    QStringList Shown;

protected:
    void HandleException(const QString &message) override { Shown << message; }
};

struct TSeen
{
    QObject *Sender = nullptr;
    bool OwnType = false;
    QString Message;
};

// Shows the form once; its OnShow raises what raise throws.
template <typename F> void showRaising(TShowingForm &form, F raise)
{
    form.OnShow = raise;
    form.show();
    form.hide();
}

TEST(ApplicationException, WithoutHandlerTheFormShowsIt)
{
    const tvxl::Temporarily<TExceptionEvent> none(Application().OnException, nullptr);
    TShowingForm form;
    showRaising(form, [] { throw eTestShowFailure(QStringLiteral("Settings file is read-only")); });
    showRaising(form, [] { throw std::runtime_error("plain \xC3\xA9vent"); });
    EXPECT_EQ(form.Shown, (QStringList{QStringLiteral("Settings file is read-only"), QStringLiteral("plain \u00E9vent")}));
}

TEST(ApplicationException, HandlerGetsSenderAndExceptionAndDecides)
{
    std::vector<TSeen> seen;
    const tvxl::Temporarily<TExceptionEvent> handler(
        Application().OnException, [&seen](QObject *Sender, const std::exception &E) {
            seen.push_back({Sender, dynamic_cast<const eTestShowFailure *>(&E) != nullptr, ExceptionMessage(E)});
        });
    TShowingForm form;
    showRaising(form, [] { throw eTestShowFailure(QStringLiteral("boom")); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Sender, &form);
    EXPECT_TRUE(seen[0].OwnType);
    EXPECT_EQ(seen[0].Message, QStringLiteral("boom"));
    // The handler took it over: the form showed nothing itself.
    EXPECT_TRUE(form.Shown.isEmpty());
}

TEST(ApplicationException, HandlerCanFallBackOnTheStandardDisplay)
{
    const tvxl::Temporarily<TExceptionEvent> handler(
        Application().OnException,
        [](QObject *Sender, const std::exception &E) { Application().ShowException(Sender, E); });
    TShowingForm form;
    showRaising(form, [] { throw eTestShowFailure(QStringLiteral("passed on")); });
    EXPECT_EQ(form.Shown, QStringList{QStringLiteral("passed on")});
    // Another sender, or none, is only logged: nothing to catch here, and nothing raised.
    QObject plain;
    Application().ShowException(&plain, std::runtime_error("logged"));
    Application().HandleException(nullptr, std::runtime_error("logged"));
}

} // namespace
