#include "platform/uipack/toolbar.h"

#include "platform/uipack/theme.h"

#include <algorithm>

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QScopedValueRollback>
#include <QToolButton>

TAdvToolBar::TAdvToolBar(QWidget *parent)
    : QWidget(parent)
{
    auto *compact = new QToolButton(this);
    compact->setText(QStringLiteral("\u00BB"));
    compact->setAutoRaise(true);
    compact->hide();
    connect(compact, &QToolButton::clicked, this, &TAdvToolBar::ShowCompactWindow);
    fCompactButton = compact;
}

void TAdvToolBar::SetFoldable(bool Value)
{
    fFoldable = Value;
    fitFolding();
    updateGeometry();
}

QLayout *TAdvToolBar::controlsLayout() const
{
    return layout() ? layout() : fFolded ? fFolded->layout() : nullptr;
}

void TAdvToolBar::fitFolding()
{
    QLayout *l = controlsLayout();
    // Moving the layout adds and removes children, which lays the bar out again: not while it moves.
    if (!l || column() || width() <= 0 || fFolding)
        return;
    const QScopedValueRollback<bool> folding(fFolding, true);
    // The controls need their one row's width, or the height their layout takes at the bar's width.
    const QRect area = ButtonAreaRect();
    const bool room = area.width() >= l->sizeHint().width() ||
                      (l->hasHeightForWidth() && area.height() >= l->totalHeightForWidth(area.width()));
    if (!fFolded && fFoldable && !room) {
        auto *window = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
        window->setFrameShape(QFrame::StyledPanel);
        // The window takes the layout and with it the controls it places.
        window->setLayout(l);
        fFolded = window;
        updateGeometry();
    } else if (fFolded && (room || !fFoldable)) {
        QWidget *window = fFolded;
        fFolded = nullptr;
        window->hide();
        // The bar takes its layout back; the controls come with it and show again unless hidden on purpose.
        setLayout(window->layout());
        delete window;
        fCompactButton->hide();
        // Placed in the bar at once: a bar that keeps its size gets no resize that would place them, and they would
        // stay where the window had them, one over another.
        if (QLayout *back = layout()) {
            back->invalidate();
            back->activate();
        }
        updateGeometry();
    }
}

void TAdvToolBar::ShowCompactWindow()
{
    if (!Compact())
        return;
    if (fFolded) {
        const QRect at = fCompactButton->geometry();
        placeOnScreen(fFolded, QRect(mapToGlobal(at.topLeft()), at.size()), false);
        fFolded->show();
        Q_EMIT CompactShow(this);
        return;
    }
    // Made again at each opening from the buttons left out now: which ones depends on the room the bar has.
    delete fCompactWindow;
    auto *window = new QFrame(this, Qt::Popup | Qt::FramelessWindowHint);
    window->setFrameShape(QFrame::StyledPanel);
    const bool down = column();
    auto *row = new QBoxLayout(down ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, window);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(1);
    QList<QToolButton *> shown;
    for (QToolButton *b : std::as_const(fButtons))
        if (!b->isHidden())
            shown.append(b);
    for (qsizetype k = shown.size() - fCompactCount; k < shown.size(); ++k) {
        QToolButton *source = shown[k];
        auto *copy = new QToolButton(window);
        copy->setAutoRaise(true);
        copy->setToolButtonStyle(source->toolButtonStyle());
        if (QAction *a = source->defaultAction()) {
            copy->setDefaultAction(a);
        } else {
            copy->setText(source->text());
            copy->setIcon(source->icon());
            connect(copy, &QToolButton::clicked, source, &QToolButton::click);
        }
        // A command run from the window closes it, as a menu closes.
        connect(copy, &QToolButton::clicked, window, &QWidget::hide);
        row->addWidget(copy);
    }
    fCompactWindow = window;
    // A row wider than the screen stands as a column instead, so that every button in it can be reached.
    const QRect free = screen()->availableGeometry();
    if (!down && window->sizeHint().width() > free.width())
        row->setDirection(QBoxLayout::TopToBottom);
    const QRect at = fCompactButton->geometry();
    placeOnScreen(window, QRect(mapToGlobal(at.topLeft()), at.size()), down);
    window->show();
    Q_EMIT CompactShow(this);
}

void TAdvToolBar::placeOnScreen(QWidget *Popup, const QRect &Button, bool Beside) const
{
    // Polished first, its buttons take the font and margins they are shown with.
    Popup->ensurePolished();
    if (QLayout *l = Popup->layout())
        l->activate();
    Popup->adjustSize();
    const QSize size = Popup->size();
    const QRect free = screen()->availableGeometry();
    // Under the compact button (beside it for a bar standing as a column), moved back inside the screen where it
    // would run past an edge; above the button where there is no room under it.
    QPoint at = Beside ? Button.topRight() : Button.bottomLeft();
    if (!Beside && at.y() + size.height() > free.bottom() + 1 && Button.top() - size.height() >= free.top())
        at.setY(Button.top() - size.height());
    if (Beside && at.x() + size.width() > free.right() + 1 && Button.left() - size.width() >= free.left())
        at.setX(Button.left() - size.width());
    at.setX(std::max(free.left(), std::min(at.x(), free.right() + 1 - size.width())));
    at.setY(std::max(free.top(), std::min(at.y(), free.bottom() + 1 - size.height())));
    Popup->move(at);
}

qsizetype TAdvToolBar::fittingButtons(const QList<QToolButton *> &Shown, int Room, int &Used) const
{
    const bool down = column();
    const auto along = [down](QSize s) { return down ? s.height() : s.width(); };
    const int compact = along(fCompactButton->sizeHint()) + 1;
    Used = 2;
    qsizetype fit = 0;
    while (fit < Shown.size() && Used + along(Shown[fit]->sizeHint()) + 1 + compact <= Room) {
        Used += along(Shown[fit]->sizeHint()) + 1;
        ++fit;
    }
    Used += compact;
    return fit;
}

int TAdvToolBar::FittedWidth(int Width) const
{
    const int whole = sizeHint().width();
    if (Width >= whole)
        return whole;
    if (column() || layout() || !fCompactButton)
        return Width;
    QList<QToolButton *> shown;
    for (QToolButton *b : std::as_const(fButtons))
        if (!b->isHidden())
            shown.append(b);
    // As the bar lays its buttons out in a button area that much narrower than the bar.
    const int besides = width() - ButtonAreaRect().width() + leadingRoom() + trailingWidth();
    int used = 0;
    fittingButtons(shown, Width - besides, used);
    return std::max(CompactWidth(), besides + used);
}

void TAdvToolBar::HideCompactWindow()
{
    if (fCompactWindow)
        fCompactWindow->hide();
    if (fFolded)
        fFolded->hide();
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

void TAdvToolBar::SetLeadingControl(QWidget *Control)
{
    if (fLeading == Control)
        return;
    if (fLeading)
        fLeading->hide();
    fLeading = Control;
    if (Control) {
        Control->setParent(this);
        Control->show();
    }
    LayoutButtons();
    updateGeometry();
}

QSize TAdvToolBar::leadingSize() const
{
    return fLeading && !fLeading->isHidden() ? fLeading->sizeHint() : QSize();
}

int TAdvToolBar::leadingRoom() const
{
    if (!fLeading || fLeading->isHidden())
        return 0;
    const QSize s = leadingSize();
    return (column() ? s.height() : s.width()) + 4;
}

bool TAdvToolBar::trailing(const QWidget *w) const
{
    return !w->isHidden() && !w->isWindow() && w != fCompactButton && w != fLeading &&
           !fButtons.contains(qobject_cast<QToolButton *>(const_cast<QWidget *>(w)));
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

bool TAdvToolBar::column() const
{
    return fState != tsFloating && (fDockAlign == daLeft || fDockAlign == daRight);
}

int TAdvToolBar::band() const
{
    return (fShowCaption || fState == tsFloating) ? fCaptionHeight : 0;
}

QSize TAdvToolBar::sizeHint() const
{
    const bool down = column();
    if (QLayout *l = controlsLayout()) {
        const QSize s = l->sizeHint();
        return QSize(s.width(), s.height() + band());
    }
    int along = 2, across = 0;
    auto add = [&](QSize s, int gap) {
        along += (down ? s.height() : s.width()) + gap;
        across = std::max(across, down ? s.width() : s.height());
    };
    if (fLeading && !fLeading->isHidden())
        add(leadingSize(), 4);
    for (QToolButton *b : fButtons)
        if (!b->isHidden())
            add(b->sizeHint(), 1);
    // Controls placed after the buttons (a label and a list, say).
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (trailing(w))
            add(w->sizeHint(), 4);
    along = std::max(along, 2 + fontMetrics().horizontalAdvance(band() > 0 ? fCaption : QString()) + 8);
    return down ? QSize(across + 2, along + band()) : QSize(along, across + 2 + band());
}

int TAdvToolBar::trailingWidth() const
{
    int width = 0;
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (trailing(w))
            width += w->sizeHint().width() + 4;
    return width;
}

int TAdvToolBar::CompactWidth() const
{
    const int whole = sizeHint().width();
    if (column() || !fCompactButton)
        return whole;
    if (controlsLayout())
        return fFoldable ? std::min(whole, 4 + fCompactButton->sizeHint().width()) : whole;
    return std::min(whole, 2 + leadingRoom() + fCompactButton->sizeHint().width() + 1 + trailingWidth());
}

QSize TAdvToolBar::minimumSizeHint() const
{
    // A bar of buttons in a row continues on a new row where its width ends: it is as narrow as its widest button.
    if (fFolded || (fFoldable && layout()))
        return QSize(CompactWidth(), sizeHint().height());
    if (!hasHeightForWidth())
        return sizeHint();
    if (layout()) {
        const QSize s = layout()->minimumSize();
        return QSize(s.width(), s.height() + band());
    }
    int widest = 0, tallest = 0;
    for (QToolButton *b : fButtons)
        if (!b->isHidden()) {
            widest = std::max(widest, b->sizeHint().width());
            tallest = std::max(tallest, b->sizeHint().height());
        }
    widest = std::max({widest + 4, leadingSize().width() + 4,
                       fontMetrics().horizontalAdvance(band() > 0 ? fCaption : QString()) + 10});
    tallest = std::max(tallest, leadingSize().height());
    return QSize(widest, tallest + 2 + band());
}

bool TAdvToolBar::hasHeightForWidth() const
{
    if (QLayout *l = controlsLayout())
        return l->hasHeightForWidth();
    // Only buttons: other controls placed after them keep their one row.
    if (column())
        return false;
    for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (trailing(w))
            return false;
    return true;
}

int TAdvToolBar::heightForWidth(int width) const
{
    if (QLayout *l = controlsLayout())
        return l->totalHeightForWidth(width) + band();
    if (!hasHeightForWidth())
        return sizeHint().height();
    return placeButtons(QRect(0, band(), width, 0), false) + 1 + band();
}

int TAdvToolBar::placeButtons(const QRect &area, bool apply) const
{
    // Rows as tall as the tallest button; a button that does not fit on a row that has one starts the next row. The
    // leading control opens the first row.
    int tallest = leadingSize().height();
    for (QToolButton *b : fButtons)
        if (!b->isHidden())
            tallest = std::max(tallest, b->sizeHint().height());
    const int rowHeight = tallest;
    int x = area.left() + 2, y = area.top() + 1;
    if (const int lead = leadingRoom(); lead > 0) {
        if (apply)
            fLeading->setGeometry(x, y, leadingSize().width(), rowHeight);
        x += lead;
    }
    for (QToolButton *b : fButtons) {
        if (b->isHidden())
            continue;
        const QSize hint = b->sizeHint();
        if (x > area.left() + 2 && x + hint.width() > area.left() + area.width() - 1) {
            x = area.left() + 2;
            y += rowHeight + 1;
        }
        if (apply)
            b->setGeometry(x, y, hint.width(), rowHeight);
        x += hint.width() + 1;
    }
    return y + rowHeight - area.top();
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
    fitFolding();
    const QRect area = ButtonAreaRect();
    if (fFolded) {
        // Only the compact button, which opens the window holding the controls.
        const QSize hint = fCompactButton->sizeHint();
        fCompactButton->setGeometry(area.left() + 2, area.top() + 1, hint.width(), std::max(1, area.height() - 2));
        fCompactButton->raise();
        fCompactButton->show();
        update();
        return;
    }
    if (!column()) {
        // A bar given the height of its rows wraps its buttons into them: all are in sight, none goes to the compact
        // window.
        if (const int rows = hasHeightForWidth() ? placeButtons(area, false) : 0;
            rows > placeButtons(QRect(area.topLeft(), QSize(QWIDGETSIZE_MAX / 2, 0)), false) &&
            rows + 1 <= area.height()) {
            placeButtons(area, true);
            fCompactCount = 0;
            if (fCompactButton) {
                fCompactButton->hide();
                HideCompactWindow();
            }
            update();
            return;
        }
    }
    const bool down = column();
    const auto along = [down](QSize s) { return down ? s.height() : s.width(); };
    QList<QToolButton *> shown;
    int need = 2;
    for (QToolButton *b : std::as_const(fButtons))
        if (!b->isHidden()) {
            shown.append(b);
            need += along(b->sizeHint()) + 1;
        }
    // The leading control and the controls placed after the buttons keep their room.
    const int lead = leadingRoom();
    const int room = along(area.size()) - lead - (down ? 0 : trailingWidth());
    qsizetype fit = shown.size();
    if (!layout() && fCompactButton && need > room && room > 0) {
        // The buttons that fit before the compact button stay; the rest go to the compact window.
        int used = 0;
        fit = fittingButtons(shown, room, used);
    }
    fCompactCount = static_cast<int>(shown.size() - fit);
    int pos = down ? area.top() + 2 : area.left() + 2;
    if (lead > 0) {
        const QSize s = leadingSize();
        if (down)
            fLeading->setGeometry(area.left() + 1, pos, std::max(1, area.width() - 2), s.height());
        else
            fLeading->setGeometry(pos, area.top() + 1, s.width(), std::max(1, area.height() - 2));
        pos += lead;
    }
    const auto place = [&](QWidget *b, QSize hint) {
        if (down) {
            b->setGeometry(area.left() + 1, pos, std::max(1, area.width() - 2), hint.height());
            pos += hint.height() + 1;
        } else {
            b->setGeometry(pos, area.top() + 1, hint.width(), std::max(1, area.height() - 2));
            pos += hint.width() + 1;
        }
    };
    for (qsizetype k = 0; k < fit; ++k)
        place(shown[k], shown[k]->sizeHint());
    if (fCompactButton) {
        if (fCompactCount > 0) {
            place(fCompactButton, fCompactButton->sizeHint());
            fCompactButton->raise();
            fCompactButton->show();
        } else {
            fCompactButton->hide();
            HideCompactWindow();
        }
    }
    // Those in the compact window are kept beyond the bar's end, out of sight.
    pos = (down ? area.bottom() : area.right()) + 1;
    for (qsizetype k = fit; k < shown.size(); ++k)
        place(shown[k], shown[k]->sizeHint());
    update();
}
