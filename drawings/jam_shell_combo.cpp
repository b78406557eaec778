/*
 * Paints the shell combo as its base class does, then, within the same paint event, draws a
 * one-pixel frame in the border colour around the control's outer pixels and finally calls
 * OnAfterPaint. A colour change only schedules that paint with update(), while PaintBorder forces
 * it at once with repaint(). With clNone no frame is drawn, but OnAfterPaint still runs after
 * every paint.
 */
#include "drawings/jam_shell_combo.h"

#include <QPainter>

#include "core/drawing_primitives.h"
#include "platform/uipack/win_color.h"

TNXWJamShellCombo::TNXWJamShellCombo(QWidget *parent) : TShellCombo(parent), fBorderColor(clNone)
{
}

void TNXWJamShellCombo::SetBorderColor(TColor value)
{
    // An unchanged colour asks for no repaint.
    if (value == fBorderColor)
        return;
    fBorderColor = value;
    update();
}

void TNXWJamShellCombo::PaintBorder()
{
    // Qt draws only inside a paint event: ask for one now, the frame follows the control's own painting there.
    if (fBorderColor != clNone)
        repaint();
}

void TNXWJamShellCombo::paintEvent(QPaintEvent *event)
{
    TShellCombo::paintEvent(event);
    drawBorder();
    if (OnAfterPaint)
        OnAfterPaint(this);
}

void TNXWJamShellCombo::drawBorder()
{
    if (fBorderColor == clNone)
        return;
    QPainter painter(this);
    painter.setPen(CreateStylePen(fBorderColor, 1, 0));
    painter.setBrush(Qt::NoBrush);
    const QRect r = rect();
    const QPoint outline[] = {{r.left(), r.top()}, {r.right(), r.top()}, {r.right(), r.bottom()}, {r.left(), r.bottom()}};
    painter.drawPolygon(outline, 4);
}
