/*
 * Holds the interaction switch and the log of hidden message boxes. RequireInteractive throws,
 * with a message chosen from the platform's name. LogMessage and TakeMessages share gLog under
 * gLogLock, so a take empties the log in one step and later appends start a new log.
 */
#include "platform/vcl/interaction.h"

#include <QGuiApplication>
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

QString NotInteractiveMessage()
{
    return QStringLiteral("Tallyvane XL shows no window: the control was set not to be interactive.");
}

QString RefusalMessage(const QString &PlatformName)
{
    // An empty name, or offscreen or minimal, counts as no display; "xcb", for example, gives
    // NotInteractiveMessage.
    const bool display = !PlatformName.isEmpty() && PlatformName != QLatin1String("offscreen") &&
                         PlatformName != QLatin1String("minimal");
    return display ? NotInteractiveMessage() : NoDisplayMessage();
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
    // Outside a QGuiApplication the platform name passed on is empty, which gives the no-display
    // message.
    if (!gInteractive)
        throw EInteractionRequired(
            RefusalMessage(qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::platformName()
                                                                                         : QString()));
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
    // The swap hands over the whole list and leaves gLog empty while the lock is held, so no
    // message is lost or taken twice.
    taken.swap(gLog);
    return taken;
}
} // namespace interaction
