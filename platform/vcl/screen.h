#pragma once
// What the windows need to know of the screen: the primary screen's size and resolution, and the desktop rectangle
// over all monitors. Tests replace them with TScreenOverride so placement arithmetic does not depend on the machine.

#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

struct TScreenInfo
{
    QSize Size;             // primary screen, pixels
    int PixelsPerInch = 96; // logical resolution
    QRect Desktop;          // all monitors together
};

TScreenInfo Screen();

// Replaces what Screen() answers for as long as it lives (nested overrides restore the previous one).
class TScreenOverride
{
public:
    explicit TScreenOverride(const TScreenInfo &info);
    ~TScreenOverride();
    TScreenOverride(const TScreenOverride &) = delete;
    TScreenOverride &operator=(const TScreenOverride &) = delete;

private:
    std::optional<TScreenInfo> fPrevious;
};

// The application's main form (none until the host or the control sets one); forms centre over it.
QWidget *ApplicationMainForm();
void SetApplicationMainForm(QWidget *form);

// Shows the default arrow while a modal window runs over a busy cursor, and puts the previous cursor back when it
// goes, also when the modal loop raises.
class TDefaultCursorScope
{
public:
    TDefaultCursorScope();
    ~TDefaultCursorScope();
    TDefaultCursorScope(const TDefaultCursorScope &) = delete;
    TDefaultCursorScope &operator=(const TDefaultCursorScope &) = delete;

private:
    bool fPushed = false;
};
