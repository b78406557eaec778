#include "platform/vcl/interaction.h"

#include <QMutex>

namespace interaction
{
namespace
{
// The switch is read from the application's thread; the log may be read by the host from any thread that calls in.
bool gInteractive = true;
QMutex gLogLock;
QStringList gLog;
} // namespace

QString NoDisplayMessage()
{
    return QStringLiteral("Tallyvane XL cannot show a window without a display.");
}

bool Interactive()
{
    return gInteractive;
}

void SetInteractive(bool Value)
{
    gInteractive = Value;
}

void RequireInteractive()
{
    if (!gInteractive)
        throw EInteractionRequired(NoDisplayMessage());
}

void LogMessage(const QString &Caption, const QString &Text)
{
    QMutexLocker lock(&gLogLock);
    gLog.append(Caption.isEmpty() ? Text : Caption + QStringLiteral(": ") + Text);
}

QStringList TakeMessages()
{
    QMutexLocker lock(&gLogLock);
    QStringList taken;
    taken.swap(gLog);
    return taken;
}
} // namespace interaction
