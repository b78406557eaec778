/*
 * Stores a style and themes the form with it while enabled; the panel styler only looks up its
 * colours in the style's theme.
 */
#include "platform/uipack/stylers.h"

#include "platform/uipack/theme.h"

#include <QWidget>

TAdvFormStyler::TAdvFormStyler(QWidget *form)
    : QObject(form), fForm(form)
{
}

void TAdvFormStyler::SetStyle(TTMSStyle style)
{
    fStyle = style;
    // The form is a guarded pointer, so a freed form is skipped while the signal still goes out.
    if (fEnabled && fForm)
        ApplyTheme(fForm, style);
    Q_EMIT StyleChanged(style);
}

void TAdvFormStyler::SetEnabled(bool enabled)
{
    // Only stored: the form's look changes at the next SetStyle.
    fEnabled = enabled;
}

TAdvPanelStyler::TAdvPanelStyler(QObject *owner)
    : QObject(owner)
{
}

QColor TAdvPanelStyler::Color() const
{
    return ThemeOf(fStyle).Panel;
}

QColor TAdvPanelStyler::FontColor() const
{
    return ThemeOf(fStyle).Text;
}
