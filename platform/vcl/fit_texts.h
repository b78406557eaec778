#pragma once
// Forms designed with fixed positions (a label at x, an edit box after it) cut their captions once the font is
// larger than the one they were drawn for. FitTexts gives every hand-placed label, check box, radio button and push
// button the width its caption takes (controls after it on the same row move over by as much), and every hand-placed
// container at least the size of what it holds, up to the window: so a caption is shown whole at any font and
// scaling, and the window's minimum size says what its contents need. Widgets a layout places are left to it.

class QWidget;

void FitTexts(QWidget *Root);

class QSize;

// A window designed larger than its screen (a small screen, a large scaling): its least size is the design's as far
// as the screen's free area holds it beside the window's frame, and the window is made no larger than that area and
// moved into it (KeepWindowOnScreen), so that its frame is on the screen whole. On a screen that holds the design's
// least size the window keeps the size and place it was given.
void FitWindowToScreen(QWidget *Window, const QSize &DesignLeast);

// The window made no larger than its screen's free area beside its frame and moved into it (a maximised or full-screen
// window is left as it is).
void KeepWindowOnScreen(QWidget *Window);
