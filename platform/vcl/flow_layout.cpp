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
    return limitedFlow(QRect(0, 0, width, 0), false);
}

void TFlowLayout::SetHeightLimit(int Limit)
{
    Limit = std::max(0, Limit);
    if (Limit == fHeightLimit)
        return;
    fHeightLimit = Limit;
    invalidate();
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
    // narrow as its own least width, one with a compact form as its compact width.
    QSize size;
    const QList<Unit> all = units();
    for (const Unit &u : all)
        size = size.expandedTo(QSize(std::min(u.Wraps ? u.Least : u.Width, u.Compact), u.Height));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    limitedFlow(rect, true);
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
               item->hasHeightForWidth() ? std::min(s.width(), least.width()) : s.width(), s.width()};
        if (auto *c = dynamic_cast<const TCompactWidth *>(item->widget()))
            u.Compact = std::clamp(c->CompactWidth(), 1, s.width());
        auto *label = qobject_cast<QLabel *>(item->widget());
        if (label && label->buddy() && i + 1 < fItems.size() && fItems[i + 1]->widget() == label->buddy() &&
            !fItems[i + 1]->isEmpty()) {
            const QSize b = fItems[++i]->sizeHint();
            u.Items.append(fItems[i]);
            u.Width += spacing() + b.width();
            u.Least = u.Width;
            u.Compact = u.Width;
            u.Height = std::max(u.Height, b.height());
        }
        all.append(u);
    }
    return all;
}

int TFlowLayout::rowHeight() const
{
    // Every row is as tall as the tallest item, shown or not: a bar that appears or goes leaves the rows' height,
    // and what lies below them, where it was.
    int tallest = 0;
    for (QLayoutItem *item : fItems)
        if (QWidget *w = item->widget())
            tallest = std::max(tallest, w->sizeHint().expandedTo(w->minimumSize()).height());
    return tallest;
}

bool TFlowLayout::Limits(int Width) const
{
    return fHeightLimit > 0 && flow(QRect(0, 0, Width, 0), false, 0) > fHeightLimit;
}

int TFlowLayout::limitedFlow(const QRect &rect, bool apply) const
{
    if (fHeightLimit <= 0)
        return flow(rect, apply, 0);
    const int free = flow(rect, false, 0);
    if (free <= fHeightLimit)
        return apply ? flow(rect, true, 0) : free;
    // The most rows that stay within the limit; one when even that does not.
    int rows = 1;
    const int most = std::max(1, static_cast<int>(fItems.size()));
    for (int r = 2; r <= most && flow(rect, false, r) <= fHeightLimit; ++r)
        rows = r;
    return flow(rect, apply, rows);
}

int TFlowLayout::flow(const QRect &rect, bool apply, int rows) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int tallest = rowHeight(), gap = spacing();
    struct Placed
    {
        const Unit *U;
        int Width;
        int Height;
    };
    QList<QList<Placed>> lines(1);
    const QList<Unit> all = units();
    int x = area.x();
    for (const Unit &u : all) {
        // Within a number of rows, a unit with a compact form stays on one row instead of wrapping inside itself.
        const bool wraps = u.Wraps && (rows == 0 || u.Compact >= u.Width);
        int width = u.Width, height = u.Height;
        const int rest = area.x() + area.width() - x;
        // A unit that wraps inside itself takes what is left of a row where it can: a row less.
        if (wraps && x > area.x() && width > rest && rest >= u.Least) {
            width = rest;
            height = u.Items.first()->heightForWidth(width);
        } else if (x > area.x() && width > rest && (rows == 0 || lines.size() < rows)) {
            lines.append(QList<Placed>());
            x = area.x();
        }
        // Alone on a row too narrow for it, a unit that wraps inside itself takes the row's width and the height it
        // then needs.
        if (wraps && width > area.width()) {
            width = std::max(u.Least, area.width());
            height = u.Items.first()->heightForWidth(width);
        } else if (width > area.width()) {
            // One that does not wrap but has a compact form takes it.
            width = std::max(u.Compact, area.width());
        }
        lines.last().append({&u, width, height});
        x += width + gap;
    }
    // The last row allowed holds the rest: its compact units share its width down to their compact widths, in
    // proportion to what each gives up; what even that cannot hold goes on further rows.
    if (rows > 0 && lines.size() == rows) {
        QList<Placed> rest = lines.takeLast();
        while (!rest.isEmpty()) {
            QList<Placed> line;
            int full = 0, least = 0;
            while (!rest.isEmpty()) {
                const Placed &p = rest.first();
                const int addGap = line.isEmpty() ? 0 : gap;
                const int compact = std::min(p.Width, p.U->Compact);
                if (!line.isEmpty() && least + addGap + compact > area.width())
                    break;
                full += addGap + p.Width;
                least += addGap + compact;
                line.append(rest.takeFirst());
            }
            if (full > area.width()) {
                const int spare = std::max(0, area.width() - least);
                const int givenUp = full - least;
                int handedOut = 0, givenUpSoFar = 0;
                for (Placed &p : line) {
                    const int compact = std::min(p.Width, p.U->Compact);
                    if (givenUp <= 0 || compact >= p.Width)
                        continue;
                    // Cumulative shares, so that the widths add up to the row's width exactly.
                    givenUpSoFar += p.Width - compact;
                    const int upTo = static_cast<int>(static_cast<qint64>(spare) * givenUpSoFar / givenUp);
                    const int width = compact + std::min(p.Width - compact, upTo - handedOut);
                    handedOut += width - compact;
                    p.Width = width;
                    p.Height = std::min(p.Height, tallest);
                }
            }
            lines.append(line);
        }
    }
    // Items of one row share its height, centred on it.
    int y = area.y();
    for (qsizetype r = 0; r < lines.size(); ++r) {
        int rowHeight = tallest;
        for (const Placed &p : std::as_const(lines[r]))
            rowHeight = std::max(rowHeight, p.Height);
        if (apply) {
            int at = area.x();
            for (const Placed &p : std::as_const(lines[r])) {
                if (p.U->Items.size() == 1) {
                    p.U->Items.first()->setGeometry(
                        QRect(at, y + (rowHeight - p.Height) / 2, p.Width, p.Height));
                } else {
                    int itemAt = at;
                    for (QLayoutItem *item : p.U->Items) {
                        const QSize s = item->sizeHint();
                        item->setGeometry(QRect(QPoint(itemAt, y + (rowHeight - s.height()) / 2), s));
                        itemAt += s.width() + gap;
                    }
                }
                at += p.Width + gap;
            }
        }
        y += rowHeight + (r + 1 < lines.size() ? gap : 0);
    }
    const QMargins m = contentsMargins();
    return y - rect.y() + m.bottom();
}
