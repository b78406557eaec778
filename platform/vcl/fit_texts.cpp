#include "platform/vcl/fit_texts.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace {

bool placedByLayout(const QWidget *w)
{
    const QWidget *p = w->parentWidget();
    return p && p->layout() && p->layout()->indexOf(const_cast<QWidget *>(w)) >= 0;
}

// Inside a list, a table or another view that draws and scrolls its own items. A page a scroll area holds is a
// hand-placed form like any other: its captions are fitted, and the page asks for their room.
bool insideScrollArea(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QScrollArea *>(p))
            return false;
        if (qobject_cast<const QAbstractScrollArea *>(p))
            return true;
    }
    return false;
}

// The size the widget's caption needs, or an empty size when it is not a captioned control that is fitted here.
QSize captionSize(const QWidget *w)
{
    if (const auto *l = qobject_cast<const QLabel *>(w)) {
        if (l->text().isEmpty() || l->wordWrap())
            return {};
        return l->sizeHint();
    }
    if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w) ||
        qobject_cast<const QPushButton *>(w)) {
        if (static_cast<const QAbstractButton *>(w)->text().isEmpty())
            return {};
        return w->sizeHint();
    }
    return {};
}

// Widens w to its caption; siblings that begin where w ended, on the same row, move over by the same amount.
void fitCaption(QWidget *w)
{
    const QSize need = captionSize(w);
    if (need.isEmpty() || need.width() <= w->width())
        return;
    const int grow = need.width() - w->width();
    const QRect old = w->geometry();
    QWidget *parent = w->parentWidget();
    // A button in the right half of its parent (OK, Cancel) keeps its right edge.
    const bool keepRight = qobject_cast<QPushButton *>(w) && parent && old.center().x() > parent->width() / 2;
    const auto *label = qobject_cast<QLabel *>(w);
    const bool rightAligned = label && label->alignment().testFlag(Qt::AlignRight);
    if (keepRight || rightAligned) {
        w->setGeometry(old.adjusted(-grow, 0, 0, 0));
        return;
    }
    w->setGeometry(old.x(), old.y(), need.width(), std::max(old.height(), need.height()));
    if (!parent)
        return;
    for (QWidget *s : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (s == w || s->isWindow() || placedByLayout(s))
            continue;
        const QRect g = s->geometry();
        const bool sameRow = g.top() < old.bottom() && g.bottom() > old.top();
        if (sameRow && g.left() >= old.right() - 2)
            s->move(g.x() + grow, g.y());
    }
}

// A control placed over the end of a caption on its row (an edit box drawn for a shorter label) moves over, with
// whatever follows it on the row.
void clearCaption(QWidget *w)
{
    QWidget *parent = w->parentWidget();
    const QSize need = captionSize(w);
    if (need.isEmpty() || !parent || w->isHidden())
        return;
    // Only where the caption is drawn: a label wider than its text may lie under the next control harmlessly.
    const auto *label = qobject_cast<const QLabel *>(w);
    QRect r = w->geometry();
    if (label && !label->alignment().testFlag(Qt::AlignRight) && !label->alignment().testFlag(Qt::AlignHCenter))
        r.setWidth(std::min(r.width(), need.width()));
    for (QWidget *s : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (s == w || s->isHidden() || s->isWindow() || placedByLayout(s))
            continue;
        const QRect g = s->geometry();
        const bool sameRow = g.top() < r.bottom() && g.bottom() > r.top();
        if (!sameRow || g.left() <= r.left() || g.left() > r.right())
            continue;
        const int shift = r.right() + 4 - g.left();
        for (QWidget *t : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            const QRect h = t->geometry();
            if (t != w && !t->isWindow() && !placedByLayout(t) && h.top() < r.bottom() && h.bottom() > r.top() &&
                h.left() >= g.left())
                t->move(h.x() + shift, h.y());
        }
    }
}

// What the hand-placed children of w need of it: room for every caption, and for every container its least size.
// Other controls are left out: a form that stretches them with itself would otherwise ask for ever more room.
QSize childrenNeed(const QWidget *w)
{
    QRect used;
    for (const QWidget *c : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (c->isHidden() || c->isWindow() || placedByLayout(c))
            continue;
        if (!captionSize(c).isEmpty())
            used |= c->geometry();
        else if (!c->minimumSize().isEmpty() && !c->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty())
            used |= QRect(c->pos(), c->minimumSize());
    }
    if (used.isEmpty())
        return {};
    return QSize(used.right() + 1 + 4, used.bottom() + 1 + 4);
}

void fitContainer(QWidget *w)
{
    for (QWidget *c : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!c->isWindow())
            fitContainer(c);
    for (QWidget *c : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!c->isWindow() && !placedByLayout(c) && !insideScrollArea(c)) {
            fitCaption(c);
            clearCaption(c);
        }
    // A scroll area's viewport is as large as the area makes it, whatever it shows.
    if (w->layout() || qobject_cast<QAbstractScrollArea *>(w) || qobject_cast<QAbstractScrollArea *>(w->parentWidget()) ||
        insideScrollArea(w))
        return;
    const QSize need = childrenNeed(w);
    if (need.isEmpty())
        return;
    // A widget too small for its captions says so in its minimum, for a layout above it (one that holds them keeps
    // its own); a hand-placed one grows now.
    if (w->width() >= need.width() && w->height() >= need.height())
        return;
    w->setMinimumSize(w->minimumSize().expandedTo(need));
    if (!w->isWindow() && !placedByLayout(w))
        w->resize(w->size().expandedTo(need));
}

} // namespace

void FitTexts(QWidget *Root)
{
    if (!Root)
        return;
    // A form that lays its controls out again when it grows puts them back at their design widths: the captions are
    // fitted again after each growth, until the form needs no more room.
    for (int pass = 0; pass < 4; ++pass) {
        fitContainer(Root);
        if (Root->layout())
            Root->layout()->activate();
        const QSize minimum = Root->minimumSize().expandedTo(Root->minimumSizeHint());
        if (Root->width() >= minimum.width() && Root->height() >= minimum.height())
            break;
        Root->resize(Root->size().expandedTo(minimum));
    }
}

namespace {

// The frame's extra size beside the window; before the window is first shown its frame is not known, and a title
// bar's height is kept free for it.
QSize decorationOf(const QWidget *Window)
{
    const QSize frame = Window->frameGeometry().size() - Window->size();
    return frame.isEmpty() ? QSize(8, 32) : frame;
}

} // namespace

void KeepWindowOnScreen(QWidget *Window)
{
    const QScreen *s = Window->screen();
    if (!s || Window->isMaximized() || Window->isFullScreen())
        return;
    const QSize decoration = decorationOf(Window);
    const QRect free = s->availableGeometry();
    const QSize room = (free.size() - decoration).expandedTo(QSize(1, 1));
    const QSize size = Window->size().boundedTo(room);
    if (size != Window->size())
        Window->resize(size);
    // The frame's top left corner is the window's position.
    const QSize outer = size + decoration;
    const QPoint at(std::clamp(Window->x(), free.left(), std::max(free.left(), free.right() + 1 - outer.width())),
                    std::clamp(Window->y(), free.top(), std::max(free.top(), free.bottom() + 1 - outer.height())));
    if (at != Window->pos())
        Window->move(at);
}

void FitWindowToScreen(QWidget *Window, const QSize &DesignLeast)
{
    const QScreen *s = Window->screen();
    if (!s) {
        Window->setMinimumSize(DesignLeast);
        return;
    }
    const QSize room = (s->availableGeometry().size() - decorationOf(Window)).expandedTo(QSize(1, 1));
    Window->setMinimumSize(DesignLeast.boundedTo(room));
    // On a screen that holds the design's least size the window keeps the size and place it was given.
    if (DesignLeast.boundedTo(room) == DesignLeast)
        return;
    KeepWindowOnScreen(Window);
}
