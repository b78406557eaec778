// What the shared test main does between tests: no test starts with a key or button held by the one before.
#include "support/held_input.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// A shift-click whose handler moves the pointer (a zoom centres it under the pointer): the window system queues a
// move carrying Shift. Once the next test spins its event loop, nothing may count as held.
TEST(HeldInput, AMoveQueuedWhileShiftWasDownLeavesNothingHeldForTheNextTest)
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mousePress(&window, Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 20));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 20));
    ASSERT_EQ(QGuiApplication::keyboardModifiers(), Qt::ShiftModifier);
    QCursor::setPos(window.mapToGlobal(QPoint(150, 100)));

    tvxltest::ReleaseHeldInput();
    QCoreApplication::processEvents(); // the next test's first event loop
    EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier);
    EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
}
