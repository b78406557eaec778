#pragma once
// Driving modal windows from a test: the test schedules what to do with the window, then calls the function that
// shows it modally; the action runs inside that modal loop once the window is on screen.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace tvxltest {

// Runs action once with the first visible top-level window of type T (the active modal one first), checking every
// few milliseconds for at most timeoutMs. Returns the timer so a test can see whether it ran (it is deleted after).
template <class T> void WhenShown(std::function<void(T *)> action, int timeoutMs = 5000)
{
    auto *timer = new QTimer(qApp);
    auto elapsed = std::make_shared<int>(0);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, elapsed, action, timeoutMs] {
        *elapsed += 5;
        T *found = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!found)
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
                    found = t;
        if (found && found->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(found);
        } else if (*elapsed > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace tvxltest
