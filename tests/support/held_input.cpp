#include "support/held_input.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

namespace tvxltest {

void ReleaseHeldInput()
{
    // A pointer the program moved (a zoom centres it under the pointer) comes back from the window system as a queued
    // move that carries the keys held when it was made, Shift after a shift-click say. Delivered in the next test's
    // first event loop, it would count Shift as held again there: deliver it now, before letting go.
    QCoreApplication::processEvents();
    if (QGuiApplication::keyboardModifiers() == Qt::NoModifier && QGuiApplication::mouseButtons() == Qt::NoButton)
        return;
    QWidget scratch;
    const Qt::MouseButtons held = QGuiApplication::mouseButtons();
    for (const Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (held.testFlag(b))
            QTest::mouseRelease(&scratch, b, Qt::NoModifier, QPoint(1, 1));
    // A release with no modifier resets the modifiers the application counts as held.
    QTest::mouseRelease(&scratch, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
}

} // namespace tvxltest
