#include "platform/vcl/window_placement.h"

#include <QWidget>

TWindowState WindowStateOf(const QWidget *window)
{
    const Qt::WindowStates s = window->windowState();
    if (s & Qt::WindowMinimized)
        return wsMinimized;
    if (s & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return wsMaximized;
    return wsNormal;
}

TWindowPlacement GetWindowPlacement(const QWidget *window)
{
    TWindowPlacement p;
    p.length = 44;
    const TWindowState state = WindowStateOf(window);
    p.showCmd = state == wsMinimized ? SW_SHOWMINIMIZED : state == wsMaximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    // Position of the window with its frame (where move() puts it), size of its client area (what resize() sets):
    // the pair round-trips whether or not the window manager has told the frame's size yet.
    QRect r(window->pos(), window->size());
    if (state != wsNormal && window->normalGeometry().isValid())
        r = window->normalGeometry();
    p.rcNormalPosition = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return p;
}

void SetWindowPlacement(QWidget *window, const TWindowPlacement &placement)
{
    if (placement.length != 44)
        return;
    const TRectLTRB &r = placement.rcNormalPosition;
    Qt::WindowStates s = window->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (s != window->windowState())
        window->setWindowState(s);
    window->move(r.left, r.top);
    window->resize(std::max(0, r.Width()), std::max(0, r.Height()));
    if (placement.showCmd == SW_SHOWMINIMIZED)
        window->setWindowState(s | Qt::WindowMinimized);
    else if (placement.showCmd == SW_SHOWMAXIMIZED)
        window->setWindowState(s | Qt::WindowMaximized);
}
