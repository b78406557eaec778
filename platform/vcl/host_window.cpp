#include "platform/vcl/host_window.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <map>
#include <utility>
#include <vector>

namespace hostwindow
{
namespace
{
// Only ever touched on the application's thread.
WId gCurrent = 0;
bool gInCall = false;
// The namings that stand, oldest first: at most one per namer.
std::vector<std::pair<const void *, WId>> gNamed;
} // namespace

WId Current()
{
    if (gInCall)
        return gCurrent;
    return gNamed.empty() ? 0 : gNamed.back().second;
}

void Forget(const void *Namer)
{
    std::erase_if(gNamed, [Namer](const auto &n) { return n.first == Namer; });
}

void Name(const void *Namer, WId Id)
{
    Forget(Namer);
    if (Id)
        gNamed.emplace_back(Namer, Id);
}

QWindow *WindowFor(WId Id)
{
    if (Id == 0 || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (w->type() != Qt::ForeignWindow && w->handle() && w->winId() == Id)
            return w;
    // Wrappers of another program's windows, one per id, living as long as the application; an id the platform
    // could not wrap is not tried again (the platform says why once).
    static std::map<WId, QPointer<QWindow>> foreign;
    if (const auto found = foreign.find(Id); found != foreign.end())
        return found->second;
    // An id that names no window (never did, or no longer does) may still be wrapped: a window made transient for
    // it is one the window manager finds no owner for, and shows as if it had none.
    QWindow *w = QWindow::fromWinId(Id);
    if (w)
        static_cast<QObject *>(w)->setParent(QCoreApplication::instance());
    foreign[Id] = w;
    return w;
}

Scope::Scope(WId Id) : fPrevious(gCurrent), fPreviousInCall(gInCall)
{
    gCurrent = Id;
    gInCall = true;
}

Scope::~Scope()
{
    gCurrent = fPrevious;
    gInCall = fPreviousInCall;
}
} // namespace hostwindow
