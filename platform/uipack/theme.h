#pragma once
// A visual style is a palette and a short style sheet for the glow buttons; nothing is drawn from images.

#include <QColor>
#include <QPalette>
#include <QString>

#include "platform/uipack/tms_style.h"

class QWidget;

struct TUIPackTheme
{
    QColor Window;     // form background
    QColor Panel;      // panels and group boxes
    QColor Button;     // glow button face
    QColor ButtonText;
    QColor Text;
    QColor Highlight;  // selection and the default button's rim
    QColor HighlightText;
    QColor Border;
};

const TUIPackTheme &ThemeOf(TTMSStyle style);
QPalette ThemePalette(TTMSStyle style);
// The glow buttons' look in a style: the sheet a form gets with its first style.
QString ThemeStyleSheet(TTMSStyle style);

// Gives root the palette of the style, the sheet of the style when root has none yet (or the glow buttons whose
// nearest themed form is root a sheet of their own when root has another style's), then tells every child control
// that follows styles (ITMSStyle) the new style. root keeps the style, so that a glow button added later takes it up
// (TAdvGlowButton asks GlowButtonStyleSheet when it is polished).
void ApplyTheme(QWidget *root, TTMSStyle style);

// The sheet a glow button on a themed form carries itself: none while the form's own sheet is of the form's style.
QString GlowButtonStyleSheet(const QWidget *button);
