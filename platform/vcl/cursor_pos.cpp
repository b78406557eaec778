/*
 * Sends every pointer move through one replaceable hook, held in a function-local static, that
 * starts as QCursor::setPos.
 */
#include "platform/vcl/cursor_pos.h"

#include <QCursor>

namespace {

void platformSetPos(const QPoint &Global)
{
    QCursor::setPos(Global);
}

TCursorPosHook &hook()
{
    static TCursorPosHook h = platformSetPos;
    return h;
}

} // namespace

TCursorPosHook SetCursorPosHook(TCursorPosHook Hook)
{
    TCursorPosHook previous = std::move(hook());
    // An empty hook brings back the platform call, so MoveCursorTo always has something to call.
    hook() = Hook ? std::move(Hook) : TCursorPosHook(platformSetPos);
    return previous;
}

void MoveCursorTo(const QPoint &Global)
{
    hook()(Global);
}
