/*
 * Lays a parent's children out by docking them. Top strips are placed first, then bottom, left and
 * right strips, each taking its own height or width off the remaining rectangle. Client children
 * fill whatever is left. SetAlign adds, changes or removes a widget's entry, and items added
 * through the plain QLayout interface count as client. The layout owns its items and reports the
 * parent's current size as its hint.
 */
#include "platform/vcl/align_layout.h"

#include <QWidget>

TAlignLayout::TAlignLayout(QWidget *parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    setSizeConstraint(QLayout::SetNoConstraint);
}

TAlignLayout::~TAlignLayout()
{
    // Deleting a QWidgetItem leaves its widget alive, so the children stay with their parent.
    for (const Entry &e : fEntries)
        delete e.item;
}

void TAlignLayout::SetAlign(QWidget *widget, TAlign align)
{
    for (qsizetype i = 0; i < fEntries.size(); ++i) {
        if (fEntries[i].item->widget() == widget) {
            // An entry removed this way is no longer placed, so its widget keeps its last
            // geometry.
            if (align == alNone) {
                delete fEntries[i].item;
                fEntries.removeAt(i);
            } else {
                fEntries[i].align = align;
            }
            invalidate();
            return;
        }
    }
    if (align == alNone)
        return;
    addChildWidget(widget);
    fEntries.append({new QWidgetItem(widget), align});
    invalidate();
}

TAlign TAlignLayout::AlignOf(const QWidget *widget) const
{
    for (const Entry &e : fEntries)
        if (e.item->widget() == widget)
            return e.align;
    return alNone;
}

void TAlignLayout::addItem(QLayoutItem *item)
{
    // Items from addWidget or addItem fill the client area.
    fEntries.append({item, alClient});
}

QLayoutItem *TAlignLayout::itemAt(int index) const
{
    return index >= 0 && index < fEntries.size() ? fEntries[index].item : nullptr;
}

QLayoutItem *TAlignLayout::takeAt(int index)
{
    if (index < 0 || index >= fEntries.size())
        return nullptr;
    return fEntries.takeAt(index).item;
}

int TAlignLayout::count() const
{
    return static_cast<int>(fEntries.size());
}

QSize TAlignLayout::sizeHint() const
{
    return parentWidget() ? parentWidget()->size() : QSize();
}

QSize TAlignLayout::minimumSize() const
{
    // Top and bottom strips keep their heights and need their own minimum widths; left and right strips keep their
    // widths; the client needs its minimum. What the docked children need is what the parent needs.
    int stripsHeight = 0, widest = 0, sidesWidth = 0, tallest = 0;
    QSize client;
    for (const Entry &e : fEntries) {
        const QWidget *w = e.item->widget();
        if (!w || w->isHidden())
            continue;
        const QSize least = w->minimumSize().expandedTo(w->minimumSizeHint());
        switch (e.align) {
        case alTop:
        case alBottom:
            stripsHeight += w->height();
            widest = std::max(widest, least.width());
            break;
        case alLeft:
        case alRight:
            sidesWidth += w->width();
            tallest = std::max(tallest, least.height());
            break;
        case alClient:
            client = client.expandedTo(least);
            break;
        case alNone:
            break;
        }
    }
    const QMargins m = contentsMargins();
    // For example, a top strip 30 high with minimum width 200, a left strip 50 wide and a client
    // of minimum 100×80 give a width of max(200, 50+100) = 200 and a height of 30+80 = 110.
    return QSize(std::max(widest, sidesWidth + std::max(0, client.width())) + m.left() + m.right(),
                 stripsHeight + std::max(tallest, std::max(0, client.height())) + m.top() + m.bottom());
}

void TAlignLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    QRect area = rect;
    // Passes run in a fixed order, not in entry order, so every top strip is placed before any
    // bottom strip. Within one pass, entries keep the order they were added in.
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (const Entry &e : fEntries) {
            QWidget *w = e.item->widget();
            if (e.align != pass || !w || w->isHidden())
                continue;
            switch (pass) {
            case alTop: {
                // A strip keeps its own height, clipped to what is left, so strips past the space
                // get a height of zero.
                const int h = std::min(w->height(), area.height());
                w->setGeometry(area.left(), area.top(), area.width(), h);
                area.setTop(area.top() + h);
                break;
            }
            case alBottom: {
                const int h = std::min(w->height(), area.height());
                // For example, with area rows 0 to 99 and h 20, the strip starts at row 80 and the
                // area then ends at row 79.
                w->setGeometry(area.left(), area.bottom() + 1 - h, area.width(), h);
                area.setBottom(area.bottom() - h);
                break;
            }
            case alLeft: {
                const int wd = std::min(w->width(), area.width());
                w->setGeometry(area.left(), area.top(), wd, area.height());
                area.setLeft(area.left() + wd);
                break;
            }
            case alRight: {
                const int wd = std::min(w->width(), area.width());
                w->setGeometry(area.right() + 1 - wd, area.top(), wd, area.height());
                area.setRight(area.right() - wd);
                break;
            }
            case alClient:
                // Every client child gets the same remaining rectangle, so several client children
                // overlap.
                w->setGeometry(area);
                break;
            case alNone:
                break;
            }
        }
    }
}
