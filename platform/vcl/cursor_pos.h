#pragma once
// Puts the mouse pointer at a point of the screen, as the pointer-placing commands of the takeoff window do.
//
// Qt moves the pointer through QCursor::setPos. The offscreen platform has no pointer to move and Wayland does not
// let a client move it, so there the call does nothing; a test that wants to know where the pointer was sent puts a
// hook in place of the platform call.

#include <QPoint>

#include <functional>

using TCursorPosHook = std::function<void(const QPoint &Global)>;

// Replaces what MoveCursorTo does; returns the previous hook. An empty hook restores QCursor::setPos.
TCursorPosHook SetCursorPosHook(TCursorPosHook Hook);

// Moves the pointer to the global (screen) position.
void MoveCursorTo(const QPoint &Global);
