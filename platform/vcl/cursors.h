#pragma once
// Cursors by number, as the control library keeps them: negative numbers are the system's shapes, positive numbers
// are the program's own cursors, registered at start-up. The screen cursor is the one shown over every window
// while it is set (the hourglass of a long operation).

#include <QCursor>

using TCursor = int;

constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeAll = -22;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crHandPoint = -21;

// Registers (or replaces) the program's cursor with this number.
void RegisterCursor(TCursor id, const QCursor &cursor);
// The shape of a cursor number; an unregistered number shows the arrow.
QCursor CursorShape(TCursor id);

// The screen cursor: crDefault lets every window show its own.
TCursor ScreenCursor();
void SetScreenCursor(TCursor id);

// Shows the hourglass for a scope and puts the previous screen cursor back at its end, also when the work raises.
class THourGlassScope
{
public:
    THourGlassScope() : fPrevious(ScreenCursor()) { SetScreenCursor(crHourGlass); }
    ~THourGlassScope() { SetScreenCursor(fPrevious); }
    THourGlassScope(const THourGlassScope &) = delete;
    THourGlassScope &operator=(const THourGlassScope &) = delete;

private:
    TCursor fPrevious;
};
