/*
 * Checks that each scope guard undoes its work. Temporarily puts a value back, ScopeExit runs on
 * any exit, ScopeFail runs only when the scope ends by an exception, PainterState restores a
 * painter, and Dismiss cancels a ScopeExit.
 */
#include "platform/common/scope_guard.h"

#include <gtest/gtest.h>

#include <QImage>
#include <stdexcept>

namespace {

TEST(ScopeGuardTest, EveryGuardPutsBackWhatItChangedWhenTheScopeThrows)
{
    bool flag = false;
    int exits = 0;
    int failures = 0;
    QImage image(4, 4, QImage::Format_ARGB32);
    QPainter painter(&image);
    // A known starting opacity, so the check after the throw shows PainterState put 1.0 back
    // rather than keeping 0.25.
    painter.setOpacity(1.0);
    try
    {
        tvxl::Temporarily<bool> busy(flag, true);
        tvxl::ScopeExit onExit([&] { ++exits; });
        tvxl::ScopeFail onFail([&] { ++failures; });
        tvxl::PainterState state(painter);
        painter.setOpacity(0.25);
        EXPECT_TRUE(flag);
        throw std::runtime_error("host callback failed");
    }
    catch (const std::runtime_error &)
    {
    }
    EXPECT_FALSE(flag);
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(failures, 1);
    EXPECT_DOUBLE_EQ(painter.opacity(), 1.0);
}

TEST(ScopeGuardTest, ANormalEndRunsTheExitActionButNotTheFailureAction)
{
    int exits = 0;
    int failures = 0;
    {
        tvxl::ScopeExit onExit([&] { ++exits; });
        tvxl::ScopeFail onFail([&] { ++failures; });
    }
    {
        tvxl::ScopeExit dismissed([&] { ++exits; });
        // Dismissed before its scope ends, this guard adds nothing, so exits stays at 1 from the
        // first block.
        dismissed.Dismiss();
    }
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(failures, 0);
}

} // namespace
