#include "platform/vcl/flow_layout.h"

#include <QLabel>
#include <QWidget>

TFlowLayout::TFlowLayout(QWidget *parent, int spacing)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

TFlowLayout::~TFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void TFlowLayout::insertWidget(int index, QWidget *widget)
{
    addChildWidget(widget);
    auto *item = new QWidgetItem(widget);
    if (index < 0 || index > fItems.size())
        fItems.append(item);
    else
        fItems.insert(index, item);
    invalidate();
}

void TFlowLayout::addItem(QLayoutItem *item)
{
    fItems.append(item);
    invalidate();
}

QLayoutItem *TFlowLayout::itemAt(int index) const
{
    return fItems.value(index);
}

QLayoutItem *TFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= fItems.size())
        return nullptr;
    QLayoutItem *item = fItems.takeAt(index);
    invalidate();
    return item;
}

int TFlowLayout::count() const
{
    return static_cast<int>(fItems.size());
}

Qt::Orientations TFlowLayout::expandingDirections() const
{
    return {};
}

bool TFlowLayout::hasHeightForWidth() const
{
    return true;
}

int TFlowLayout::heightForWidth(int width) const
{
    return flow(QRect(0, 0, width, 0), false);
}

QSize TFlowLayout::sizeHint() const
{
    // One row of everything.
    const QMargins m = contentsMargins();
    int width = 0, height = 0, shown = 0;
    for (QLayoutItem *item : fItems) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        width += s.width();
        height = std::max(height, s.height());
        ++shown;
    }
    width += std::max(0, shown - 1) * spacing();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize TFlowLayout::minimumSize() const
{
    // The widest unit: every other one can go on a row of its own, and a unit that wraps inside itself can be as
    // narrow as its own least width.
    QSize size;
    const QList<Unit> all = units();
    for (const Unit &u : all)
        size = size.expandedTo(QSize(u.Wraps ? u.Least : u.Width, u.Height));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    flow(rect, true);
}

// A label and the field it names are one unit: a row never ends between them.
QList<TFlowLayout::Unit> TFlowLayout::units() const
{
    QList<Unit> all;
    for (qsizetype i = 0; i < fItems.size(); ++i) {
        QLayoutItem *item = fItems[i];
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        // A widget's own least size counts even where a smaller fixed least width was set on it.
        QSize least = item->minimumSize();
        if (QWidget *w = item->widget())
            least = least.expandedTo(w->minimumSizeHint());
        Unit u{{item}, s.width(), s.height(), item->hasHeightForWidth(),
               item->hasHeightForWidth() ? std::min(s.width(), least.width()) : s.width()};
        auto *label = qobject_cast<QLabel *>(item->widget());
        if (label && label->buddy() && i + 1 < fItems.size() && fItems[i + 1]->widget() == label->buddy() &&
            !fItems[i + 1]->isEmpty()) {
            const QSize b = fItems[++i]->sizeHint();
            u.Items.append(fItems[i]);
            u.Width += spacing() + b.width();
            u.Least = u.Width;
            u.Height = std::max(u.Height, b.height());
        }
        all.append(u);
    }
    return all;
}

int TFlowLayout::flow(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Every row is as tall as the tallest item, shown or not: a bar that appears or goes leaves the rows' height,
    // and what lies below them, where it was. A bar that wraps inside itself makes its row taller.
    int tallest = 0;
    for (QLayoutItem *item : fItems)
        if (QWidget *w = item->widget())
            tallest = std::max(tallest, w->sizeHint().expandedTo(w->minimumSize()).height());
    int x = area.x(), y = area.y(), rowHeight = tallest;
    const int gap = spacing();
    // Items of one row share its height, centred on it.
    QList<QPair<QLayoutItem *, QRect>> row;
    auto placeRow = [&] {
        if (apply)
            for (const auto &[item, r] : std::as_const(row))
                item->setGeometry(QRect(r.x(), r.y() + (rowHeight - r.height()) / 2, r.width(), r.height()));
        row.clear();
    };
    const QList<Unit> all = units();
    for (const Unit &u : all) {
        int width = u.Width, height = u.Height;
        const int rest = area.x() + area.width() - x;
        // A unit that wraps inside itself takes what is left of a row where it can: a row less.
        if (u.Wraps && x > area.x() && width > rest && rest >= u.Least) {
            width = rest;
            height = u.Items.first()->heightForWidth(width);
        } else if (x > area.x() && width > rest) {
            placeRow();
            x = area.x();
            y += rowHeight + gap;
            rowHeight = tallest;
        }
        // Alone on a row too narrow for it, a unit that wraps inside itself takes the row's width and the height it
        // then needs.
        if (u.Wraps && width > area.width()) {
            width = std::max(u.Least, area.width());
            height = u.Items.first()->heightForWidth(width);
        }
        if (u.Items.size() == 1) {
            row.append({u.Items.first(), QRect(QPoint(x, y), QSize(width, height))});
        } else {
            int at = x;
            for (QLayoutItem *item : u.Items) {
                const QSize s = item->sizeHint();
                row.append({item, QRect(QPoint(at, y), s)});
                at += s.width() + gap;
            }
        }
        x += width + gap;
        rowHeight = std::max(rowHeight, height);
    }
    placeRow();
    const QMargins m = contentsMargins();
    return y + rowHeight - rect.y() + m.bottom();
}
