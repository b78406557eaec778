#include "platform/uipack/toolbar.h"

#include "platform/uipack/theme.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QToolButton>

TAdvToolBar::TAdvToolBar(QWidget *parent)
    : QWidget(parent)
{
}

void TAdvToolBar::SetCaption(const QString &caption)
{
    fCaption = caption;
    update();
}

void TAdvToolBar::SetShowCaption(bool show)
{
    fShowCaption = show;
    LayoutButtons();
}

void TAdvToolBar::SetCaptionHeight(int height)
{
    fCaptionHeight = std::max(0, height);
    LayoutButtons();
}

void TAdvToolBar::SetCaptionPosition(TCaptionPosition position)
{
    fCaptionPosition = position;
    LayoutButtons();
}

void TAdvToolBar::SetToolBarState(TToolBarState state)
{
    fState = state;
    LayoutButtons();
}

void TAdvToolBar::SetDockAlign(TDockAlign align)
{
    fDockAlign = align;
    LayoutButtons();
}

QToolButton *TAdvToolBar::AddButton(const QString &caption)
{
    auto *b = new QToolButton(this);
    b->setText(caption);
    b->setAutoRaise(true);
    b->show();
    fButtons.append(b);
    LayoutButtons();
    return b;
}

QRect TAdvToolBar::CaptionRect() const
{
    if (!fShowCaption && fState != tsFloating)
        return QRect();
    return QRect(0, 0, width(), std::min(fCaptionHeight, height()));
}

QRect TAdvToolBar::ButtonAreaRect() const
{
    const QRect band = CaptionRect();
    return band.isEmpty() ? rect() : rect().adjusted(0, band.height(), 0, 0);
}

void TAdvToolBar::SetComponentStyle(TTMSStyle AStyle)
{
    fStyle = AStyle;
    update();
}

void TAdvToolBar::paintEvent(QPaintEvent *)
{
    const TUIPackTheme &t = ThemeOf(fStyle);
    QPainter p(this);
    p.fillRect(rect(), t.Panel);
    const QRect band = CaptionRect();
    if (band.isEmpty())
        return;
    p.fillRect(band, t.Border);
    p.setPen(t.HighlightText);
    if (band.width() >= band.height() || fCaption.isEmpty()) {
        p.drawText(band.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, fCaption);
    } else {
        // A band at the side carries its caption turned upwards.
        p.translate(band.left(), band.bottom());
        p.rotate(-90);
        p.drawText(QRect(4, 0, band.height() - 8, band.width()), Qt::AlignLeft | Qt::AlignVCenter, fCaption);
    }
}

QSize TAdvToolBar::sizeHint() const
{
    const bool column = fState != tsFloating && (fDockAlign == daLeft || fDockAlign == daRight);
    const int band = (fShowCaption || fState == tsFloating) ? fCaptionHeight : 0;
    if (layout()) {
        const QSize s = layout()->sizeHint();
        return QSize(s.width(), s.height() + band);
    }
    int along = 2, across = 0;
    auto add = [&](QSize s, int gap) {
        along += (column ? s.height() : s.width()) + gap;
        across = std::max(across, column ? s.width() : s.height());
    };
    for (QToolButton *b : fButtons)
        if (!b->isHidden())
            add(b->sizeHint(), 1);
    // Controls placed after the buttons (a label and a list, say).
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden() && !w->isWindow() && !fButtons.contains(qobject_cast<QToolButton *>(w)))
            add(w->sizeHint(), 4);
    along = std::max(along, 2 + fontMetrics().horizontalAdvance(band > 0 ? fCaption : QString()) + 8);
    return column ? QSize(across + 2, along + band) : QSize(along, across + 2 + band);
}

QSize TAdvToolBar::minimumSizeHint() const
{
    return sizeHint();
}

bool TAdvToolBar::event(QEvent *event)
{
    // A button shown or hidden, or its text changed: the bar's size changes with it.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show ||
        event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        LayoutButtons();
        updateGeometry();
    }
    return QWidget::event(event);
}

void TAdvToolBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutButtons();
}

void TAdvToolBar::LayoutButtons()
{
    const QRect area = ButtonAreaRect();
    const bool column = fState != tsFloating && (fDockAlign == daLeft || fDockAlign == daRight);
    int pos = column ? area.top() + 2 : area.left() + 2;
    for (QToolButton *b : std::as_const(fButtons)) {
        if (b->isHidden())
            continue;
        const QSize hint = b->sizeHint();
        if (column) {
            b->setGeometry(area.left() + 1, pos, std::max(1, area.width() - 2), hint.height());
            pos += hint.height() + 1;
        } else {
            b->setGeometry(pos, area.top() + 1, hint.width(), std::max(1, area.height() - 2));
            pos += hint.width() + 1;
        }
    }
    update();
}
