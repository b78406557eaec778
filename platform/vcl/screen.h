#pragma once
// What the windows need to know of the screen: the primary screen's size and resolution, and the desktop rectangle
// over all monitors. Tests replace them with TScreenOverride so placement arithmetic does not depend on the machine.

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>

class QScreen;
class QWidget;
class QWindow;

struct TScreenInfo
{
    QSize Size;             // primary screen, pixels
    int PixelsPerInch = 96; // logical resolution
    QRect Desktop;          // all monitors together
};

TScreenInfo Screen();

// Device pixels per unit of the windows' sizes on the primary screen (2 at 200 %); 1 without a screen.
double ScreenPixelRatio();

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

// Tells a window that the resolution it is shown at changed: the screen it is on got another logical resolution, or
// the window moved to a screen of another one (what the resolution-change message tells a window elsewhere).
class TScreenResolutionWatch : public QObject
{
    Q_OBJECT

public:
    // Starts at the resolution Screen() reports.
    explicit TScreenResolutionWatch(QWidget *window);

    // Raised with the resolution the window's sizes were made for and the new one.
    std::function<void(int OldDpi, int NewDpi)> OnChange;
    int Dpi() const { return fDpi; }

    // Follows the window's screen from now on; call once the window has its native window (on show).
    void Attach();
    // The window is now shown at newDpi: raises OnChange when that differs.
    void ResolutionChanged(int newDpi);

private:
    void followScreen(QScreen *screen);

    QPointer<QWidget> fWindow;
    QPointer<QWindow> fHandle;
    QMetaObject::Connection fScreenConnection;
    int fDpi;
};

// Scales a window's minimum and maximum sizes from one resolution to another (halves to even); an unlimited maximum
// stays unlimited.
void ScaleSizeConstraints(QWidget *window, int oldDpi, int newDpi);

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
