#include "platform/vcl/flow_layout.h"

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
    // The widest item: every other one can go on a row of its own.
    QSize size;
    for (QLayoutItem *item : fItems)
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint().expandedTo(item->minimumSize()));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    flow(rect, true);
}

int TFlowLayout::flow(const QRect &rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    // Every row is as tall as the tallest item, shown or not: a bar that appears or goes leaves the rows' height,
    // and what lies below them, where it was.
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
    for (QLayoutItem *item : fItems) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        if (x > area.x() && x + s.width() > area.x() + area.width()) {
            placeRow();
            x = area.x();
            y += rowHeight + gap;
            rowHeight = tallest;
        }
        row.append({item, QRect(QPoint(x, y), s)});
        x += s.width() + gap;
        rowHeight = std::max(rowHeight, s.height());
    }
    placeRow();
    const QMargins m = contentsMargins();
    return y + rowHeight - rect.y() + m.bottom();
}
