#include "platform/vcl/screen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

std::optional<TScreenInfo> &screenOverride()
{
    static std::optional<TScreenInfo> info;
    return info;
}

QPointer<QWidget> &mainForm()
{
    static QPointer<QWidget> form;
    return form;
}

} // namespace

TScreenInfo Screen()
{
    if (screenOverride())
        return *screenOverride();
    TScreenInfo info;
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    if (!screen) {
        info.Size = QSize(1024, 768);
        info.Desktop = QRect(QPoint(0, 0), info.Size);
        return info;
    }
    info.Size = screen->geometry().size();
    info.PixelsPerInch = static_cast<int>(std::lround(screen->logicalDotsPerInch()));
    if (info.PixelsPerInch <= 0)
        info.PixelsPerInch = 96;
    info.Desktop = screen->virtualGeometry();
    return info;
}

TScreenOverride::TScreenOverride(const TScreenInfo &info)
    : fPrevious(screenOverride())
{
    screenOverride() = info;
    if (!screenOverride()->Desktop.isValid())
        screenOverride()->Desktop = QRect(QPoint(0, 0), info.Size);
}

TScreenOverride::~TScreenOverride()
{
    screenOverride() = fPrevious;
}

QWidget *ApplicationMainForm()
{
    return mainForm();
}

void SetApplicationMainForm(QWidget *form)
{
    mainForm() = form;
}

TDefaultCursorScope::TDefaultCursorScope()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        fPushed = true;
    }
}

TDefaultCursorScope::~TDefaultCursorScope()
{
    if (fPushed)
        QApplication::restoreOverrideCursor();
}
