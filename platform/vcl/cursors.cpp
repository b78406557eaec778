/*
 * Maps cursor numbers to shapes, with registered cursors taking precedence over the built-in
 * system shapes. The screen cursor is shown as a single Qt override cursor; gOverride records
 * whether one was pushed here, so a change pops only its own.
 */
#include "platform/vcl/cursors.h"

#include <QGuiApplication>
#include <QHash>

namespace {

QHash<TCursor, QCursor> &registry()
{
    static QHash<TCursor, QCursor> cursors;
    return cursors;
}

TCursor gScreenCursor = crDefault;
bool gOverride = false;

} // namespace

void RegisterCursor(TCursor id, const QCursor &cursor)
{
    registry().insert(id, cursor);
}

QCursor CursorShape(TCursor id)
{
    const auto it = registry().constFind(id);
    if (it != registry().constEnd())
        return *it;
    switch (id) {
    case crNone:
        return QCursor(Qt::BlankCursor);
    case crCross:
        return QCursor(Qt::CrossCursor);
    case crIBeam:
        return QCursor(Qt::IBeamCursor);
    case crSizeAll:
        return QCursor(Qt::SizeAllCursor);
    case crHourGlass:
        return QCursor(Qt::WaitCursor);
    case crHandPoint:
        return QCursor(Qt::PointingHandCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

TCursor ScreenCursor()
{
    return gScreenCursor;
}

void SetScreenCursor(TCursor id)
{
    // Repeating the current number pushes no second override.
    if (id == gScreenCursor)
        return;
    gScreenCursor = id;
    // Without a GUI application only the number is kept and nothing is pushed.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    if (gOverride) {
        QGuiApplication::restoreOverrideCursor();
        gOverride = false;
    }
    // crDefault pushes nothing, so windows show their own cursors.
    if (id != crDefault) {
        QGuiApplication::setOverrideCursor(CursorShape(id));
        gOverride = true;
    }
}
