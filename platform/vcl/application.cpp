#include "platform/vcl/application.h"

#include "platform/common/exception.h"
#include "platform/vcl/form.h"
#include "platform/vcl/interaction.h"

#include <QDebug>

TApplication &Application()
{
    // Never destroyed: a static object's destructor (the crash log's uninstall) may still reach it at exit.
    static TApplication *const instance = new TApplication;
    return *instance;
}

QString ExceptionMessage(const std::exception &E)
{
    if (const auto *own = dynamic_cast<const Exception *>(&E))
        return own->Message();
    return QString::fromUtf8(E.what());
}

void TApplication::HandleException(QObject *Sender, const std::exception &E)
{
    if (OnException) {
        // A copy: the handler may replace itself (an uninstall) while it runs.
        const TExceptionEvent handler = OnException;
        handler(Sender, E);
        return;
    }
    ShowException(Sender, E);
}

void TApplication::ShowException(QObject *Sender, const std::exception &E)
{
    if (auto *form = qobject_cast<TForm *>(Sender)) {
        form->HandleException(ExceptionMessage(E));
        return;
    }
    const QString message = ExceptionMessage(E);
    // Without anybody to read the warning the host learns of it from the log of hidden messages.
    if (!interaction::Interactive())
        interaction::LogMessage(QString(), message);
    qWarning().noquote() << (Sender ? Sender->objectName() : QString()) << message;
}
