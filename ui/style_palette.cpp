/*
 * Presents the style sets as an accordion in a four-column table, where each group header row is
 * followed by its style rows and only one group's styles are visible at a time. Rows carry their
 * kind ("G" or "S") and style number in two hidden columns, which openGroup, cellClicked and
 * SetSelectedStyle read back. The builder calls Clear, then AddGroup and AddStyle in file order,
 * and finally CompleteGroups. Clicks emit OnGroupSelect or OnStyleSelect, and SetSelectedStyle
 * lets the program pick a style and open its group.
 */
#include "ui/style_palette.h"

#include "platform/common/numbers.h"
#include "ui/color_wheel.h"
#include "ui/style_swatch.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Holds the rendered swatch pixmap; only style rows set it, and it tells the delegate to draw a
// picture instead of text.
constexpr int swatchRole = Qt::UserRole + 1;

// Paints the swatch picture of a style row centred in its cell; other cells paint as usual.
class SwatchDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QVariant v = index.data(swatchRole);
        if (!v.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // With the text removed, the style draws only the cell's background and selection, and the
        // pixmap is drawn over them.
        o.text.clear();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        const QPixmap pm = v.value<QPixmap>();
        const QSize size = pm.deviceIndependentSize().toSize();
        painter->drawPixmap(QRect(QPoint(o.rect.left() + (o.rect.width() - size.width()) / 2,
                                         o.rect.top() + (o.rect.height() - size.height()) / 2),
                                  size),
                            pm);
    }
};

int scaledFrom96(const QWidget *w, int pixels)
{
    // Converts a size given at 96 dpi to the widget's logical dpi: 36 at 120 dpi gives 45, and 64
    // at 144 dpi gives 96.
    return RoundHalfEven(pixels * w->logicalDpiY() / 96.0);
}

} // namespace

TNXWADVStylePalette::TNXWADVStylePalette(QWidget *parent) : QWidget(parent)
{
    fButtonHeight = scaledFrom96(this, 36);
    fGrid = new QTableWidget(1, 4, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fGrid);
    fGrid->setFrameShape(QFrame::NoFrame);
    fGrid->horizontalHeader()->hide();
    fGrid->verticalHeader()->hide();
    fGrid->setShowGrid(false);
    fGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    fGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    fGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fGrid->setItemDelegate(new SwatchDelegate(fGrid));
    QPalette pal = fGrid->palette();
    pal.setColor(QPalette::Highlight, ColorToQColor(0xED9564));
    fGrid->setPalette(pal);
    fGrid->horizontalHeader()->setDefaultSectionSize(scaledFrom96(this, 64));
    fGrid->verticalHeader()->setDefaultSectionSize(fButtonHeight);
    fGrid->verticalHeader()->setMinimumSectionSize(1);
    // These columns hold only the row's kind and style number for lookups and are never shown.
    fGrid->setColumnHidden(colKind, true);
    fGrid->setColumnHidden(colNumber, true);
    connect(fGrid, &QTableWidget::cellClicked, this, &TNXWADVStylePalette::cellClicked);
}

void TNXWADVStylePalette::setText(int row, int column, const QString &text)
{
    // Cells are created on first write, so rows inserted empty can be filled in any order.
    auto *item = fGrid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        fGrid->setItem(row, column, item);
    }
    item->setText(text);
}

QString TNXWADVStylePalette::kind(int row) const
{
    const auto *item = fGrid->item(row, colKind);
    return item ? item->text() : QString();
}

void TNXWADVStylePalette::Clear()
{
    // The grid is reset to the single empty row that the first AddGroup takes over.
    fGrid->clearSpans();
    fGrid->clearContents();
    fGrid->setRowCount(1);
    fGrid->setRowHidden(0, false);
    fInitialRowUnused = true;
    fLastGroup = -1;
    fSelectedRow = 0;
}

void TNXWADVStylePalette::AddGroup(const QString &ButtonCaption)
{
    // Rows hidden by an earlier openGroup are shown again while the list is being rebuilt.
    for (int r = 0; r < fGrid->rowCount(); ++r)
        fGrid->setRowHidden(r, false);
    int row;
    // Only the empty row of a cleared grid is taken over; a group without styles before this one keeps its header.
    if (fGrid->rowCount() == 1 && fInitialRowUnused) {
        row = 0;
        fLastGroup = 0;
    } else {
        row = fGrid->rowCount();
        fGrid->insertRow(row);
    }
    fInitialRowUnused = false;
    setText(row, colCaption, ButtonCaption);
    setText(row, colKind, QStringLiteral("G"));
    setText(row, colNumber, QString());
    // A group header's caption spans the caption and swatch columns, so it has no swatch cell.
    fGrid->setSpan(row, colCaption, 1, 2);
}

QPixmap TNXWADVStylePalette::swatchPicture(const TNXWStyleInfo &style) const
{
    // The picture fits the swatch column and the default row height with a 2-pixel border: a 64x36
    // cell gives a 60x32 image, whose corners (0,0) and (59,31) span the whole image.
    const QSize cell(fGrid->columnWidth(colSwatch), fGrid->verticalHeader()->defaultSectionSize());
    QImage img(std::max(cell.width() - 4, 1), std::max(cell.height() - 4, 1), QImage::Format_RGB888);
    img.fill(Qt::white);
    QPainter p(&img);
    TStyleSwatchOptions o;
    o.Dpi = logicalDpiY();
    o.Font = font();
    PaintStyleSwatch(p, QRect(QPoint(0, 0), QPoint(cell.width() - 5, cell.height() - 5)), style, o);
    p.end();
    return QPixmap::fromImage(img);
}

void TNXWADVStylePalette::AddStyle(const QString &StyleCaption, const TNXWStyleInfo &StyleInfo)
{
    // A style row is always appended, so it belongs to the nearest group row above it.
    const int row = fGrid->rowCount();
    fGrid->insertRow(row);
    setText(row, colCaption, StyleCaption);
    setText(row, colKind, QStringLiteral("S"));
    setText(row, colNumber, QString::number(StyleInfo.StyleIndex));
    auto *swatch = new QTableWidgetItem;
    swatch->setData(swatchRole, swatchPicture(StyleInfo));
    fGrid->setItem(row, colSwatch, swatch);
}

void TNXWADVStylePalette::CompleteGroups()
{
    // When building is done, the first row's group is opened.
    fLastGroup = 0;
    openGroup(0);
}

void TNXWADVStylePalette::openGroup(int groupRow)
{
    const int rows = fGrid->rowCount();
    for (int r = 0; r < rows; ++r)
        fGrid->setRowHidden(r, false);
    QList<int> hidden;
    for (int r = 0; r < rows;) {
        // Each row that is not a style starts a block, and its following "S" rows are hidden
        // unless that row is groupRow. A group with no styles forms a block of one row.
        const int header = r++;
        for (; r < rows && kind(r) == QLatin1String("S"); ++r)
            if (header != groupRow)
                hidden << r;
    }
    for (int r : hidden)
        fGrid->setRowHidden(r, true);
}

void TNXWADVStylePalette::cellClicked(int row, int /*column*/)
{
    // A click on the row already selected emits nothing, and this includes the open group's
    // header.
    if (row == fSelectedRow)
        return;
    const QString k = kind(row);
    if (k == QLatin1String("G")) {
        fGrid->setUpdatesEnabled(false);
        openGroup(row);
        fLastGroup = row;
        fGrid->setUpdatesEnabled(true);
        Q_EMIT OnGroupSelect();
    } else if (k == QLatin1String("S")) {
        const auto *item = fGrid->item(row, colNumber);
        // The number comes from the hidden column; a missing or non-numeric text gives 0.
        fSelectedStyle = StrToIntDef(item ? item->text() : QString(), 0);
        Q_EMIT OnStyleSelect(fSelectedStyle);
    }
    fSelectedRow = row;
}

void TNXWADVStylePalette::SetSelectedStyle(int N)
{
    fSelectedStyle = N;
    fGrid->setUpdatesEnabled(false);
    const int rows = fGrid->rowCount();
    for (int r = 0; r < rows; ++r)
        fGrid->setRowHidden(r, false);
    const QString number = QString::number(N);
    int group = 0, match = -1;
    // The first style row with this number wins, and group tracks the last header above it.
    for (int r = 0; r < rows && match < 0; ++r) {
        const QString k = kind(r);
        if (k == QLatin1String("G"))
            group = r;
        else if (k == QLatin1String("S") && fGrid->item(r, colNumber) && fGrid->item(r, colNumber)->text() == number)
            match = r;
    }
    if (match >= 0) {
        fLastGroup = group;
        openGroup(group);
        fGrid->setCurrentCell(match, colCaption);
    } else {
        // With no match, the group that was open before stays open and no row is made current.
        openGroup(fLastGroup);
    }
    // The row shown as selected is the one a click compares with: a click on the style that was selected before the
    // program chose another must select it again.
    fSelectedRow = match;
    fGrid->setUpdatesEnabled(true);
}

void TNXWADVStylePalette::SetButtonHeight(int Height)
{
    fButtonHeight = Height;
    fGrid->verticalHeader()->setDefaultSectionSize(Height);
}

void TNXWADVStylePalette::fitCaptionColumn()
{
    const int scrollBar = fGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, fGrid);
    // Room for the vertical scroll bar is always kept, since it appears only as needed and the
    // horizontal one is off; the width never goes below 0.
    fGrid->setColumnWidth(colCaption, std::max(fGrid->width() - fGrid->columnWidth(colSwatch) - scrollBar, 0));
}

void TNXWADVStylePalette::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitCaptionColumn();
}
