/*
 * Keeps a position within Min..Max. A left-button press on either half of the widget goes through
 * Click, which steps, clamps or wraps, and then raises OnClick. Painting draws both halves as
 * style buttons with arrows.
 */
#include "platform/vcl/up_down.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

TUpDown::TUpDown(QWidget *parent)
    : QWidget(parent)
{
    // Pressing an arrow leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    resize(17, 21);
}

void TUpDown::SetRange(int min, int max)
{
    fMin = min;
    // A max below min is raised to it, which keeps std::clamp's bounds in order: SetRange(10, 5)
    // gives 10..10 and moves the position to 10.
    fMax = std::max(min, max);
    SetPosition(fPosition);
}

void TUpDown::SetPosition(int position)
{
    fPosition = std::clamp(position, fMin, fMax);
    update();
}

void TUpDown::SetOrientation(TUDOrientation orientation)
{
    fOrientation = orientation;
    update();
}

void TUpDown::Click(TUDBtnType button)
{
    // Overshoot jumps to the far end instead of wrapping by the remainder. With 0..10, Increment 3
    // and position 9, Next gives 12, hence 0 with Wrap and 10 without. OnClick follows even when
    // the position stays put.
    int p = fPosition + (button == btNext ? Increment : -Increment);
    if (p > fMax)
        p = Wrap ? fMin : fMax;
    else if (p < fMin)
        p = Wrap ? fMax : fMin;
    SetPosition(p);
    if (OnClick)
        OnClick(this, button);
}

QRect TUpDown::ButtonRect(TUDBtnType button) const
{
    if (fOrientation == udVertical) {
        // An odd size gives the extra pixel to the lower or right button: height 21 makes Next
        // rows 0 to 9 and Prev rows 10 to 20.
        const int half = height() / 2;
        return button == btNext ? QRect(0, 0, width(), half) : QRect(0, half, width(), height() - half);
    }
    const int half = width() / 2;
    return button == btPrev ? QRect(0, 0, half, height()) : QRect(half, 0, width() - half, height());
}

QSize TUpDown::sizeHint() const
{
    return fOrientation == udVertical ? QSize(17, 21) : QSize(32, 17);
}

void TUpDown::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    for (TUDBtnType b : {btNext, btPrev}) {
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.rect = ButtonRect(b);
        style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = opt.rect.adjusted(3, 2, -3, -2);
        const QStyle::PrimitiveElement e = fOrientation == udVertical
                                               ? (b == btNext ? QStyle::PE_IndicatorArrowUp
                                                              : QStyle::PE_IndicatorArrowDown)
                                               : (b == btNext ? QStyle::PE_IndicatorArrowRight
                                                              : QStyle::PE_IndicatorArrowLeft);
        style()->drawPrimitive(e, &arrow, &p, this);
    }
}

void TUpDown::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    // Any point outside the Next rectangle counts as Prev.
    Click(ButtonRect(btNext).contains(event->position().toPoint()) ? btNext : btPrev);
}
