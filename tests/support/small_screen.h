#pragma once

#include <QString>

namespace tvxltest {

// The smallest screen the windows must serve at twice the scale.
inline constexpr int kSmallScreenWidth = 1366;
inline constexpr int kSmallScreenHeight = 768;

struct ChildRun
{
    bool Finished = false; // false: it did not end within four minutes
    int ExitCode = -1;
    QString Output; // standard output and error together
};

// The common desktop screen the windows must serve at 100 %.
inline constexpr int kLargeScreenWidth = 1920;
inline constexpr int kLargeScreenHeight = 1080;

// Runs the tests that `Filter` names (a --gtest_filter value) again in a process of this test program of its own, on
// a single 1366 x 768 screen at 200 %, 683 x 384 in the windows' units: the ratio is fixed when the application
// starts, so it cannot be changed within this process. The child runs unsharded.
ChildRun RunOnTheSmallScreenAtTwiceTheScale(const QString &Filter);

// The same on a single 1920 x 1080 screen at 100 %.
ChildRun RunOnTheLargeScreen(const QString &Filter);

// True in the process RunOnTheSmallScreenAtTwiceTheScale started.
bool AtTwiceTheScale();

// True in the process RunOnTheLargeScreen started.
bool OnTheLargeScreen();

} // namespace tvxltest
