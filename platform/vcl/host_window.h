#pragma once
// The host's window the control's windows belong to. A host that does not share the control's process (a
// spreadsheet talking to the control server) names its frame window by the window system's id; while a call of
// that host runs, a window the control shows without an owner of its own is made transient for that window, so
// that the window manager keeps it above the host's frame and with it.

#include <QtGui/qwindowdefs.h>

class QWindow;

namespace hostwindow
{
// The host window of the call that runs now; 0 when none was named.
WId Current();

// The window for an id: the application's own top-level window of that id when there is one, else a foreign window
// wrapping the id (made once and kept). nullptr for 0, or where the platform cannot wrap another program's windows.
QWindow *WindowFor(WId Id);

// Names the host window for as long as it lives (0: none), and puts back the one named before.
class Scope
{
public:
    explicit Scope(WId Id);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    WId fPrevious;
};
} // namespace hostwindow
