/*
 * A line edit with a "..." tool button inside its right end and a one-pixel frame it paints itself
 * in fBorderColor. Button clicks, text changes and focus loss each go through a virtual Do...
 * operation, which calls the owner's function handler when one is set. layoutButton keeps the
 * button square to the inner height and reserves a right text margin so the text stays clear of
 * it; it runs again on every resize and whenever the extra right margin changes.
 */
#include "platform/uipack/edit_button.h"

#include <QFocusEvent>
#include <QPainter>
#include <QToolButton>

TAdvEditBtn::TAdvEditBtn(QWidget *parent) : QLineEdit(parent), fButton(new QToolButton(this))
{
    // The native frame is switched off because paintEvent draws the border instead.
    setFrame(false);
    fButton->setText(QStringLiteral("..."));
    fButton->setCursor(Qt::ArrowCursor);
    // Clicking the button leaves the focus in the edit, so a click does not run focusOutEvent and
    // fire OnExit.
    fButton->setFocusPolicy(Qt::NoFocus);
    connect(fButton, &QToolButton::clicked, this, [this] { DoClickBtn(); });
    connect(this, &QLineEdit::textChanged, this, [this] { DoChange(); });
    // Lays the button out for the starting size; resizeEvent keeps it in place afterwards.
    layoutButton();
}

void TAdvEditBtn::SetBorderColor(const QColor &color)
{
    fBorderColor = color;
    update();
}

QRect TAdvEditBtn::EditRect() const
{
    // The area runs from inside the left border up to the button's left edge. Both sides are
    // clamped at 0 for very small widgets.
    return QRect(1, 1, std::max(fButton->x() - 1, 0), std::max(height() - 2, 0));
}

void TAdvEditBtn::DoClickBtn()
{
    if (OnClickBtn)
        OnClickBtn();
}

void TAdvEditBtn::DoChange()
{
    if (OnChange)
        OnChange();
}

void TAdvEditBtn::DoExit()
{
    if (OnExit)
        OnExit();
}

void TAdvEditBtn::SetExtraRightMargin(int pixels)
{
    fExtraRight = pixels;
    layoutButton();
}

void TAdvEditBtn::layoutButton()
{
    // The button fills the height inside the border. For example, a height of 22 gives side 20,
    // the button at x = width-21, and a right text margin of 21 plus fExtraRight.
    const int side = std::max(height() - 2, 1);
    fButton->setGeometry(width() - 1 - side, 1, side, side);
    setTextMargins(3, 0, side + 1 + fExtraRight, 0);
}

void TAdvEditBtn::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    layoutButton();
}

void TAdvEditBtn::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter p(this);
    p.setPen(fBorderColor);
    // The rectangle ends at width-1 and height-1 so that the one-pixel outline lands on the
    // widget's last column and row.
    p.drawRect(0, 0, width() - 1, height() - 1);
}

void TAdvEditBtn::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // The base handling runs first, then the derived control's DoExit and the owner's OnExit.
    DoExit();
}
