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
QString ThemeStyleSheet(TTMSStyle style);

// Gives root and its children the palette and style sheet of the style, then tells every child control that follows
// styles (ITMSStyle) the new style.
void ApplyTheme(QWidget *root, TTMSStyle style);
