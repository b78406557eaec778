#pragma once
// Private window messages become posted Qt events whose type is numbered after the message, so a form that posts
// WM_USER + 3 to itself receives event type MessageEventType(WM_USER + 3).

#include <QEvent>

constexpr int WM_USER = 0x0400;

constexpr QEvent::Type MessageEventType(int message)
{
    return static_cast<QEvent::Type>(QEvent::User + message);
}
