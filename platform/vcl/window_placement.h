#pragma once
// A window's placement as Windows describes it: the show command and the "normal" rectangle the window has when it
// is neither minimized nor maximized. Settings store it, so its fields keep their Windows meaning.

#include <QPoint>
#include <QRect>

class QWidget;

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

constexpr unsigned SW_SHOWNORMAL = 1;
constexpr unsigned SW_SHOWMINIMIZED = 2;
constexpr unsigned SW_SHOWMAXIMIZED = 3;

// The normal rectangle is held as left, top, right, bottom (right and bottom exclusive, as Windows does).
struct TRectLTRB
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const TRectLTRB &, const TRectLTRB &) = default;
};

struct TWindowPlacement
{
    // 44 once filled; a placement never filled (length 0) is not applied, as Windows refuses it.
    unsigned length = 0;
    unsigned flags = 0;
    unsigned showCmd = SW_SHOWNORMAL;
    QPoint ptMinPosition{-1, -1};
    QPoint ptMaxPosition{-1, -1};
    TRectLTRB rcNormalPosition;
};

// Fills the placement from a top-level widget: the rectangle at its frame position (QWidget::pos) with its client
// size, or its normal geometry while minimized or maximized.
TWindowPlacement GetWindowPlacement(const QWidget *window);
// Gives the widget the normal rectangle and the state of the show command; nothing for a placement whose length is
// not 44.
void SetWindowPlacement(QWidget *window, const TWindowPlacement &placement);

TWindowState WindowStateOf(const QWidget *window);
