#pragma once
// The host's window the control's windows belong to. A host that does not share the control's process (a
// spreadsheet talking to the control server) names its frame window by the window system's id; while a call of
// that host runs, a window the control shows without an owner of its own is made transient for that window, so
// that the window manager keeps it above the host's frame and with it. A window the control shows by itself,
// outside any call (the release notes, once a host's reload is done), belongs to the window named last.

#include <QtGui/qwindowdefs.h>

class QWindow;

namespace hostwindow
{
// The host window of the call that runs now; outside a call, the window named last by a host that still has it
// named; 0 when none.
WId Current();

// The window for an id: the application's own top-level window of that id when there is one, else a foreign window
// wrapping the id (made once and kept). nullptr for 0, or where the platform cannot wrap another program's windows.
QWindow *WindowFor(WId Id);

// Namer (a control) names Id as its host's window, 0 for none; Forget when the namer goes. Outside a call the
// window of the latest naming that stands is the current one.
void Name(const void *Namer, WId Id);
void Forget(const void *Namer);

// Names the host window of a call for as long as it lives (0: none), and puts back what was current before.
class Scope
{
public:
    explicit Scope(WId Id);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    WId fPrevious;
    bool fPreviousInCall;
};
} // namespace hostwindow
