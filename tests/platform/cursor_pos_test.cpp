// Placing the pointer goes through one call that a test can watch.
#include "platform/vcl/cursor_pos.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CursorPos, MovesGoThroughTheHookUntilItIsRestored)
{
    std::vector<QPoint> moved;
    const TCursorPosHook previous = SetCursorPosHook([&moved](const QPoint &P) { moved.push_back(P); });
    MoveCursorTo({120, 45});
    MoveCursorTo({-3, 7});
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0], QPoint(120, 45));
    EXPECT_EQ(moved[1], QPoint(-3, 7));
    // The platform call again: the offscreen platform moves nothing, and the watch hears nothing more.
    SetCursorPosHook(previous);
    MoveCursorTo({1, 1});
    SetCursorPosHook({});
    MoveCursorTo({2, 2});
    EXPECT_EQ(moved.size(), 2u);
}
