#include "platform/vcl/host_window.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <map>

namespace hostwindow
{
namespace
{
// Only ever touched on the application's thread.
WId gCurrent = 0;
} // namespace

WId Current()
{
    return gCurrent;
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
    QWindow *w = QWindow::fromWinId(Id);
    if (w)
        static_cast<QObject *>(w)->setParent(QCoreApplication::instance());
    foreign[Id] = w;
    return w;
}

Scope::Scope(WId Id) : fPrevious(gCurrent)
{
    gCurrent = Id;
}

Scope::~Scope()
{
    gCurrent = fPrevious;
}
} // namespace hostwindow
