/*
 * Answers screen facts with fallbacks. Screen reads the primary screen unless a TScreenOverride
 * stands; overrides nest, each putting back the one it replaced. TScreenResolutionWatch follows
 * its window from screen to screen and reports each new resolution through OnChange, and
 * ScaleSizeConstraints rescales a window's size limits to it. The application's main form and an
 * arrow-cursor scope live here too.
 */
#include "platform/vcl/screen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace {

// Function-local statics, made on first use.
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
        // Without a GUI application or a primary screen, a 1024 by 768 desktop at the origin
        // stands in.
        info.Size = QSize(1024, 768);
        info.Desktop = QRect(QPoint(0, 0), info.Size);
        return info;
    }
    info.Size = screen->geometry().size();
    // The logical resolution is rounded, 95.6 giving 96; a result of 0 or less falls back to 96.
    info.PixelsPerInch = static_cast<int>(std::lround(screen->logicalDotsPerInch()));
    if (info.PixelsPerInch <= 0)
        info.PixelsPerInch = 96;
    // Desktop spans the virtual geometry of the primary screen's virtual desktop, not only the
    // primary screen.
    info.Desktop = screen->virtualGeometry();
    return info;
}

double ScreenPixelRatio()
{
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    return ratio > 0 ? ratio : 1.0;
}

TScreenOverride::TScreenOverride(const TScreenInfo &info)
    : fPrevious(screenOverride())
{
    screenOverride() = info;
    // An override with an invalid desktop gets one of its Size at the origin.
    if (!screenOverride()->Desktop.isValid())
        screenOverride()->Desktop = QRect(QPoint(0, 0), info.Size);
}

TScreenOverride::~TScreenOverride()
{
    screenOverride() = fPrevious;
}

void ScaleSizeConstraints(QWidget *window, int oldDpi, int newDpi)
{
    if (!window || oldDpi <= 0 || newDpi <= 0)
        return;
    const auto scaled = [oldDpi, newDpi](int value) {
        // QWIDGETSIZE_MAX stays as it is, so an unbounded maximum stays unbounded; a minimum of
        // 200 going from 96 to 144 dpi becomes 200 * 144 / 96 = 300.
        return value >= QWIDGETSIZE_MAX ? value
                                        : static_cast<int>(std::nearbyint(static_cast<double>(value) * newDpi / oldDpi));
    };
    const QSize min = window->minimumSize(), max = window->maximumSize();
    window->setMinimumSize(scaled(min.width()), scaled(min.height()));
    window->setMaximumSize(scaled(max.width()), scaled(max.height()));
}

// The starting resolution is taken from Screen(), so it follows an override in place.
TScreenResolutionWatch::TScreenResolutionWatch(QWidget *window)
    : QObject(window), fWindow(window), fDpi(Screen().PixelsPerInch)
{
}

void TScreenResolutionWatch::Attach()
{
    QWindow *handle = fWindow ? fWindow->windowHandle() : nullptr;
    // The window handle may not exist yet; Attach for a handle already followed does nothing.
    if (!handle || handle == fHandle)
        return;
    fHandle = handle;
    connect(handle, &QWindow::screenChanged, this, [this](QScreen *screen) {
        followScreen(screen);
        if (screen)
            ResolutionChanged(static_cast<int>(std::lround(screen->logicalDotsPerInch())));
    });
    followScreen(handle->screen());
}

void TScreenResolutionWatch::followScreen(QScreen *screen)
{
    // Only the screen now followed reports changes of resolution.
    disconnect(fScreenConnection);
    if (screen)
        fScreenConnection = connect(screen, &QScreen::logicalDotsPerInchChanged, this,
                                    [this](qreal dpi) { ResolutionChanged(static_cast<int>(std::lround(dpi))); });
}

void TScreenResolutionWatch::ResolutionChanged(int newDpi)
{
    // A repeated or non-positive value is dropped, so a screen change followed by a resolution
    // change to the same value reports once; 96 to 144 calls OnChange(96, 144).
    if (newDpi <= 0 || newDpi == fDpi)
        return;
    const int old = fDpi;
    fDpi = newDpi;
    if (OnChange)
        OnChange(old, newDpi);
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
    // Only a QApplication has an override cursor; fPushed makes the destructor restore only what
    // was pushed here.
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
