/*
 * A string grid on a QTableView. TStringGridModel reports the grid's shape and sends every cell
 * question to the grid's virtual text and edit operations. TStringGridDelegate builds the cell
 * editors and paints cells that need images, swatches or custom colours. Texts, image indexes and
 * swatches live in maps keyed by (column, row). Sorting re-keys all three maps and records which
 * real row each displayed row holds. Between BeginUpdate and the last EndUpdate, changes are
 * stored without repainting; the last EndUpdate refreshes the whole grid.
 */
#include "platform/uipack/string_grid.h"

#include "platform/common/exception.h"
#include "platform/uipack/theme.h"
#include "platform/uipack/win_color.h"
#include "platform/vcl/image_list.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>

// The grid's cells as Qt sees them: every question goes back to the grid's virtual operations.
class TStringGridModel : public QAbstractTableModel
{
public:
    // The model is parented to the grid, so Qt deletes it with the grid.
    explicit TStringGridModel(TAdvStringGrid *grid)
        : QAbstractTableModel(grid), fGrid(grid)
    {
    }

    // A flat table: no index has child rows or columns.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : fRows; }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : fCols; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const bool fixed = isFixed(index);
        switch (role) {
        case Qt::DisplayRole:
            // The grid's operations take the column before the row, the reverse of QModelIndex's
            // order.
            return fGrid->GetCellText(index.column(), index.row());
        case Qt::EditRole:
            return fGrid->GetEditText(index.column(), index.row());
        case Qt::BackgroundRole:
            // Only fixed cells get a background; others return an invalid value and use the view's
            // palette.
            return fixed ? QVariant(FixedColor) : QVariant();
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Fixed cells can be neither selected nor edited.
        if (isFixed(index))
            return Qt::ItemIsEnabled;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (fGrid->CanEditCell(index.column(), index.row()))
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        QString error;
        // An exception from SetEditText, for example from a derived grid refusing the value, is
        // caught. It is reported through OnEditError and no dataChanged is sent.
        try {
            fGrid->SetEditText(index.column(), index.row(), value.toString());
        } catch (const Exception &e) {
            error = e.Message();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!error.isEmpty()) {
            if (fGrid->OnEditError)
                fGrid->OnEditError(error);
            return false;
        }
        Q_EMIT dataChanged(index, index);
        return true;
    }

    void setShape(int rows, int cols)
    {
        // A change in column count resets the whole model; SetColCount then sets every column
        // width back to the default. A change in row count only inserts or removes rows at the
        // end. For example, going from 5 to 8 rows inserts rows 5 to 7.
        if (cols != fCols) {
            beginResetModel();
            fRows = rows;
            fCols = cols;
            endResetModel();
            return;
        }
        if (rows > fRows) {
            beginInsertRows({}, fRows, rows - 1);
            fRows = rows;
            endInsertRows();
        } else if (rows < fRows) {
            beginRemoveRows({}, rows, fRows - 1);
            fRows = rows;
            endRemoveRows();
        }
    }

    void refresh()
    {
        // An empty shape has no cells to refresh, and index(0, 0) would be invalid.
        if (fRows > 0 && fCols > 0)
            Q_EMIT dataChanged(index(0, 0), index(fRows - 1, fCols - 1));
    }

    // Background of fixed cells; SetComponentStyle sets it from the theme's Panel colour.
    QColor FixedColor = QColor(0xF0, 0xF0, 0xF0);

private:
    bool isFixed(const QModelIndex &index) const
    {
        return index.row() < fGrid->FixedRows() || index.column() < fGrid->FixedCols();
    }

    TAdvStringGrid *fGrid;
    int fRows = 0;
    int fCols = 0;
};

namespace {

// Cell editors are line edits limited to what the grid allows for the cell: its length, its mask, and an ellipsis
// button or a drop-down list as its edit style asks.
class TStringGridDelegate : public QStyledItemDelegate
{
public:
    explicit TStringGridDelegate(TAdvStringGrid *grid)
        : QStyledItemDelegate(grid), fGrid(grid)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        const int col = index.column(), row = index.row();
        QLineEdit *line = nullptr;
        QWidget *editor = nullptr;
        // A pick-list cell gets an editable combo that does not add typed text to its list. Its
        // line edit gets the same limits as a plain editor.
        if (fGrid->GetEditStyle(col, row) == esPickList) {
            auto *combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            line = combo->lineEdit();
            editor = combo;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
            line = qobject_cast<QLineEdit *>(editor);
        }
        // Without a line edit, none of the length, mask or ellipsis settings apply.
        if (!line)
            return editor;
        const int max = fGrid->EditMaxLength(col, row);
        // A maximum of 0 means no limit.
        if (max > 0)
            line->setMaxLength(max);
        // The grid's edit mask is converted to Qt's input-mask syntax by EditMaskToInputMask.
        const QString mask = EditMaskToInputMask(fGrid->GetEditMask(col, row));
        if (!mask.isEmpty())
            line->setInputMask(mask);
        if (fGrid->GetEditStyle(col, row) == esEllipsis) {
            // A trailing action in the line edit acts as the ellipsis button; it has no icon, only
            // the "..." text.
            QAction *ellipsis = line->addAction(QIcon(), QLineEdit::TrailingPosition);
            ellipsis->setText(QStringLiteral("..."));
            ellipsis->setObjectName(QStringLiteral("EllipsisButton"));
            // The grid, not the delegate, is the connection's context, so the connection ends when
            // the grid is destroyed.
            TAdvStringGrid *grid = fGrid;
            QObject::connect(ellipsis, &QAction::triggered, grid, [grid] {
                if (grid->OnEditButtonClick)
                    grid->OnEditButtonClick();
            });
        }
        return editor;
    }

    // The style's own drawing serves grids that ask nothing of it; cells with an image or a square, a grid with a
    // cell-colour handler or without drawn selection are drawn here.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int col = index.column(), row = index.row();
        int image = -1;
        // An image is drawn only when the cell has an index and the grid has an image list.
        const bool hasImage = fGrid->GetImageIdx(col, row, image) && fGrid->GridImages();
        const bool hasSquare = fGrid->HasSquare(col, row);
        // The style's own painting is used only when none of the four conditions for custom
        // drawing holds.
        if (!hasImage && !hasSquare && !fGrid->OnGetCellColor && fGrid->ShowSelection()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        TGridDrawState state;
        if (opt.state & QStyle::State_Selected)
            state |= gdSelected;
        if (opt.state & QStyle::State_HasFocus)
            state |= gdFocused;
        const bool fixed = row < fGrid->FixedRows() || col < fGrid->FixedCols();
        if (fixed)
            state |= gdFixed;
        const QVariant background = index.data(Qt::BackgroundRole);
        // The model's background (set for fixed cells) wins; other cells start with the palette's
        // Base colour.
        QBrush brush = background.isValid() ? background.value<QColor>() : opt.palette.color(QPalette::Base);
        QColor fontColor = opt.palette.color(QPalette::Text);
        // The grid's selection colours apply only to selected non-fixed cells while ShowSelection
        // is on; fixed cells never look selected.
        if (state.testFlag(gdSelected) && fGrid->ShowSelection() && !fixed) {
            brush = fGrid->SelectionColor();
            fontColor = fGrid->SelectionTextColor();
        }
        QFont font = opt.font;
        // The handler is passed the row before the column, unlike the grid's ACol, ARow
        // operations. It gets the brush, font and font colour chosen so far.
        if (fGrid->OnGetCellColor)
            fGrid->OnGetCellColor(row, col, state, brush, font, fontColor);

        // The painter's state is restored at the end, so the font and pen set here do not leak
        // into other cells.
        painter->save();
        painter->fillRect(opt.rect, brush);
        const QRect r = opt.rect;
        if (hasSquare)
            fGrid->PaintSquare(*painter, col, row, r);
        if (hasImage) {
            const TImageList *images = fGrid->GridImages();
            // The image is centred in the cell. For example, a 40x20 cell with 16x16 images draws
            // at x+12, y+2.
            images->Draw(*painter, r.x() + (r.width() - images->Width()) / 2,
                         r.y() + (r.height() - images->Height()) / 2, image);
        }
        const QString text = opt.text;
        // Text is drawn last, over any swatch or image. It sits 2 pixels in from each side and is
        // elided on the right to fit.
        if (!text.isEmpty()) {
            painter->setFont(font);
            painter->setPen(fontColor);
            const QRect textRect = r.adjusted(2, 0, -2, 0);
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width()));
        }
        painter->restore();
    }

private:
    TAdvStringGrid *fGrid;
};

} // namespace

TAdvStringGrid::TAdvStringGrid(QWidget *parent)
    : QTableView(parent), fModel(new TStringGridModel(this))
{
    setModel(fModel);
    setItemDelegate(new TStringGridDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // A minimum section size of 0 lets columns and rows be set narrower than the header's usual
    // minimum, down to nothing.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Any change of column width, whether by the user or by code, reaches the virtual
    // ColWidthsChanged.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] { ColWidthsChanged(); });
    // OnClickCell receives the row before the column.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (OnClickCell && index.isValid())
            OnClickCell(index.row(), index.column());
    });
    // Selection colours start from the palette's highlight colours until they are set.
    fSelectionColor = palette().color(QPalette::Highlight);
    fSelectionTextColor = palette().color(QPalette::HighlightedText);
    // The model's shape and the sizes are applied only after the model and delegate are installed.
    fModel->setShape(fRowCount, fColCount);
    SetDefaultColWidth(fDefaultColWidth);
    SetDefaultRowHeight(fDefaultRowHeight);
    applyOptions();
}

TAdvStringGrid::~TAdvStringGrid() = default;

void TAdvStringGrid::SetColCount(int count)
{
    fColCount = std::max(0, count);
    fModel->setShape(fRowCount, fColCount);
    // Every column goes back to the default width, including columns set with SetColWidths.
    for (int c = 0; c < fColCount; ++c)
        setColumnWidth(c, fDefaultColWidth);
}

void TAdvStringGrid::SetRowCount(int count)
{
    fRowCount = std::max(0, count);
    // A row map exists only after a sort. When growing, new rows map to themselves; for example,
    // [0,2,1] grown to 5 rows becomes [0,2,1,3,4].
    if (!fRowMap.empty()) {
        // Rows added after sorting are their own; rows cut off take their place in the map with them.
        const size_t old = fRowMap.size();
        fRowMap.resize(size_t(fRowCount));
        for (size_t r = old; r < fRowMap.size(); ++r)
            fRowMap[r] = int(r);
    }
    fModel->setShape(fRowCount, fColCount);
}

void TAdvStringGrid::SetFixedRows(int count)
{
    // At least one row stays non-fixed whenever the grid has rows. For example, SetFixedRows(9) on
    // 5 rows gives 4, and with no rows the result is 0.
    fFixedRows = std::clamp(count, 0, std::max(0, fRowCount - 1));
    fModel->refresh();
}

void TAdvStringGrid::SetFixedCols(int count)
{
    fFixedCols = std::clamp(count, 0, std::max(0, fColCount - 1));
    fModel->refresh();
}

void TAdvStringGrid::SetDefaultColWidth(int width)
{
    fDefaultColWidth = width;
    // The default size covers columns the header adds later; the loop resizes the existing ones.
    horizontalHeader()->setDefaultSectionSize(width);
    for (int c = 0; c < fColCount; ++c)
        setColumnWidth(c, width);
}

void TAdvStringGrid::SetDefaultRowHeight(int height)
{
    fDefaultRowHeight = height;
    verticalHeader()->setDefaultSectionSize(height);
}

void TAdvStringGrid::SetColWidths(int col, int width)
{
    setColumnWidth(col, width);
}

void TAdvStringGrid::SetOptions(TGridOptions options)
{
    fOptions = options;
    applyOptions();
}

void TAdvStringGrid::applyOptions()
{
    // Either line option turns on all of the view's grid lines.
    setShowGrid(fOptions & (goVertLine | goHorzLine));
    setTabKeyNavigation(fOptions.testFlag(goTabs));
    setSelectionBehavior(fOptions.testFlag(goRowSelect) ? SelectRows : SelectItems);
    setSelectionMode(fOptions.testFlag(goRangeSelect) ? ContiguousSelection : SingleSelection);
    EditTriggers triggers = NoEditTriggers;
    if (fOptions.testFlag(goEditing)) {
        // Editing starts on a double click, the edit key, any typed key or a click on the selected
        // cell. goAlwaysShowEditor also opens the editor whenever the current cell changes.
        triggers = DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked;
        if (fOptions.testFlag(goAlwaysShowEditor))
            triggers |= CurrentChanged;
    }
    setEditTriggers(triggers);
}

int TAdvStringGrid::Row() const
{
    // With no current cell, Row and Col answer the first non-fixed row and column.
    return currentIndex().isValid() ? currentIndex().row() : fFixedRows;
}

void TAdvStringGrid::SetRow(int row)
{
    // Moving the row keeps the current column, and SetCol keeps the current row.
    setCurrentIndex(fModel->index(row, Col()));
}

int TAdvStringGrid::Col() const
{
    return currentIndex().isValid() ? currentIndex().column() : fFixedCols;
}

void TAdvStringGrid::SetCol(int col)
{
    setCurrentIndex(fModel->index(Row(), col));
}

void TAdvStringGrid::SetCells(int col, int row, const QString &text)
{
    // Text is stored even outside the current shape and appears if the grid grows to reach it.
    fCells.insert(qMakePair(col, row), text);
    // Inside BeginUpdate the cell is only stored; the last EndUpdate refreshes the whole grid.
    if (fUpdateCount > 0)
        return;
    const QModelIndex i = fModel->index(row, col);
    // The index is valid only within the current shape; other cells have nothing to repaint.
    if (i.isValid())
        Q_EMIT fModel->dataChanged(i, i);
}

void TAdvStringGrid::SetGridImages(const TImageList *images)
{
    fImages = images;
    viewport()->update();
}

const TImageList *TAdvStringGrid::GridImages() const
{
    return fImages.get();
}

void TAdvStringGrid::AddImageIdx(int ACol, int ARow, int AIdx)
{
    fImageIdx.insert(qMakePair(ACol, ARow), AIdx);
    // Only the cell's own rectangle is repainted.
    if (fUpdateCount == 0)
        viewport()->update(visualRect(fModel->index(ARow, ACol)));
}

void TAdvStringGrid::RemoveImageIdx(int ACol, int ARow)
{
    // Repaints only when an entry was actually removed.
    if (fImageIdx.remove(qMakePair(ACol, ARow)) && fUpdateCount == 0)
        viewport()->update(visualRect(fModel->index(ARow, ACol)));
}

bool TAdvStringGrid::GetImageIdx(int ACol, int ARow, int &AIdx) const
{
    const auto it = fImageIdx.constFind(qMakePair(ACol, ARow));
    if (it == fImageIdx.constEnd())
        return false;
    AIdx = *it;
    return true;
}

void TAdvStringGrid::AddSquare(int ACol, int ARow, qint32 Fill, qint32 Border)
{
    fSquares.insert(qMakePair(ACol, ARow), TSquare{Fill, Border});
    if (fUpdateCount == 0)
        viewport()->update(visualRect(fModel->index(ARow, ACol)));
}

void TAdvStringGrid::RemoveSquare(int ACol, int ARow)
{
    if (fSquares.remove(qMakePair(ACol, ARow)) && fUpdateCount == 0)
        viewport()->update(visualRect(fModel->index(ARow, ACol)));
}

void TAdvStringGrid::PaintSquare(QPainter &painter, int ACol, int ARow, const QRect &cell) const
{
    const auto it = fSquares.constFind(qMakePair(ACol, ARow));
    if (it == fSquares.constEnd())
        return;
    // Half the cell's smaller side, so that neighbouring swatches never touch.
    const int side = std::max(2, std::min(cell.width(), cell.height()) / 2);
    // For example, a 64x20 cell gives side 10 at x+27, y+5; the side is never below 2.
    const QRect square(cell.x() + (cell.width() - side) / 2, cell.y() + (cell.height() - side) / 2, side, side);
    painter.fillRect(square, WinColor(it->Fill));
    painter.setPen(WinColor(it->Border));
    painter.setBrush(Qt::NoBrush);
    // Shrinking by one pixel keeps the one-pixel outline on the square's filled area.
    painter.drawRect(square.adjusted(0, 0, -1, -1));
}

void TAdvStringGrid::SortByColumn(int ACol)
{
    // Fixed rows stay in place; if they cover every row, there is nothing to sort.
    const int first = std::min(fFixedRows, fRowCount);
    std::vector<int> order(static_cast<size_t>(fRowCount - first));
    std::iota(order.begin(), order.end(), first);
    // Keys are indexed by displayed row and read through the virtual GetCellText, so a derived
    // grid's texts decide the order.
    std::vector<QString> keys(static_cast<size_t>(fRowCount));
    for (int r = first; r < fRowCount; ++r)
        keys[size_t(r)] = GetCellText(ACol, r);
    // A stable, case-insensitive comparison, so rows with equal keys keep their current order.
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
        return QString::compare(keys[size_t(a)], keys[size_t(b)], Qt::CaseInsensitive) < 0;
    });

    // Everything the grid keeps per cell moves with its row.
    const auto moved = [&](const auto &table) {
        // displayedOf maps each old displayed row to its new one. For example, with row 0 fixed,
        // row 1 "b" and row 2 "a", order is [2,1], so rows 2 and 1 move to 1 and 2. Entries
        // outside the row range keep their row.
        std::remove_cvref_t<decltype(table)> out;
        std::vector<int> displayedOf(static_cast<size_t>(fRowCount));
        std::iota(displayedOf.begin(), displayedOf.end(), 0);
        for (size_t i = 0; i < order.size(); ++i)
            displayedOf[size_t(order[i])] = first + int(i);
        for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
            const int row = it.key().second;
            const int to = row >= 0 && row < fRowCount ? displayedOf[size_t(row)] : row;
            out.insert(qMakePair(it.key().first, to), it.value());
        }
        return out;
    };
    fCells = moved(fCells);
    fImageIdx = moved(fImageIdx);
    fSquares = moved(fSquares);

    // The new map is built on top of the previous one, so after repeated sorts each displayed row
    // still names its original real row. The example above gives [0,2,1].
    std::vector<int> map(static_cast<size_t>(fRowCount));
    for (int r = 0; r < fRowCount; ++r)
        map[size_t(r)] = RealRowIndex(r);
    fRowMap.assign(size_t(fRowCount), 0);
    for (int r = 0; r < first; ++r)
        fRowMap[size_t(r)] = map[size_t(r)];
    for (size_t i = 0; i < order.size(); ++i)
        fRowMap[size_t(first) + i] = map[size_t(order[i])];
    InvalidateGrid();
}

int TAdvStringGrid::RealRowIndex(int ADisplayedRow) const
{
    // Out-of-range rows answer -1. With no map, displayed and real rows are the same.
    if (ADisplayedRow < 0 || ADisplayedRow >= fRowCount)
        return -1;
    return size_t(ADisplayedRow) < fRowMap.size() ? fRowMap[size_t(ADisplayedRow)] : ADisplayedRow;
}

int TAdvStringGrid::DisplayRowIndex(int ARealRow) const
{
    if (fRowMap.empty())
        return ARealRow >= 0 && ARealRow < fRowCount ? ARealRow : -1;
    // A linear search through the map; a real row not in the map answers -1.
    const auto it = std::find(fRowMap.begin(), fRowMap.end(), ARealRow);
    return it == fRowMap.end() ? -1 : int(it - fRowMap.begin());
}

void TAdvStringGrid::ClearCells()
{
    fCells.clear();
    fImageIdx.clear();
    fSquares.clear();
    // Dropping the map returns every row to its real position.
    fRowMap.clear();
    InvalidateGrid();
}

void TAdvStringGrid::BeginUpdate()
{
    ++fUpdateCount;
}

void TAdvStringGrid::EndUpdate()
{
    // Only the EndUpdate that brings the count to 0 refreshes. An extra EndUpdate at 0 does
    // nothing.
    if (fUpdateCount > 0 && --fUpdateCount == 0)
        InvalidateGrid();
}

void TAdvStringGrid::SetShowSelection(bool value)
{
    fShowSelection = value;
    viewport()->update();
}

void TAdvStringGrid::SetSelectionColor(const QColor &value)
{
    fSelectionColor = value;
    viewport()->update();
}

void TAdvStringGrid::SetSelectionTextColor(const QColor &value)
{
    fSelectionTextColor = value;
    viewport()->update();
}

int TAdvStringGrid::ClientWidth() const
{
    return viewport()->width();
}

bool TAdvStringGrid::EditorMode() const
{
    return state() == EditingState;
}

void TAdvStringGrid::HideEditor()
{
    if (!EditorMode())
        return;
    // The open editor of the current cell is closed without a hint to move to another cell.
    if (QWidget *editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TAdvStringGrid::ShowEditor()
{
    // Opens an editor only for a current cell the model marks editable.
    if (currentIndex().isValid())
        edit(currentIndex());
}

void TAdvStringGrid::InvalidateGrid()
{
    fModel->refresh();
    viewport()->update();
}

void TAdvStringGrid::SetComponentStyle(TTMSStyle AStyle)
{
    // The theme's panel colour becomes the background of fixed rows and columns.
    fModel->FixedColor = ThemeOf(AStyle).Panel;
    InvalidateGrid();
}

QString TAdvStringGrid::GetCellText(int ACol, int ARow) const
{
    // The default text and edit operations read and write the stored cells; a derived grid
    // overrides them to supply its own.
    return Cells(ACol, ARow);
}

QString TAdvStringGrid::GetEditText(int ACol, int ARow) const
{
    return GetCellText(ACol, ARow);
}

void TAdvStringGrid::SetEditText(int ACol, int ARow, const QString &Value)
{
    SetCells(ACol, ARow, Value);
}

bool TAdvStringGrid::CanEditCell(int ACol, int ARow) const
{
    // The handler gets the row before the column and may turn editing on or off against the grid's
    // own rule.
    bool can = fOptions.testFlag(goEditing) && ARow >= fFixedRows && ACol >= fFixedCols;
    if (OnCanEditCell)
        OnCanEditCell(ARow, ACol, can);
    return can;
}

int TAdvStringGrid::EditMaxLength(int, int) const
{
    // The editor defaults are: no length limit, no mask, and a plain editor with no button or
    // list.
    return 0;
}

QString TAdvStringGrid::GetEditMask(int, int) const
{
    return {};
}

TEditStyle TAdvStringGrid::GetEditStyle(int, int) const
{
    return esSimple;
}

QString EditMaskToInputMask(const QString &editMask)
{
    // "mask;keep literals;blank": only the mask and the blank character matter to an edit.
    const QStringList parts = editMask.split(QLatin1Char(';'));
    const QString mask = parts.value(0);
    if (mask.isEmpty())
        return {};
    // Each edit-mask character maps to the Qt mask character of the same meaning: '0' (required
    // digit) becomes '9', '9' (optional digit) becomes '0', and the letter and character pairs
    // likewise. For example, "!99/99;1;_" becomes "00\/00;_".
    QString out;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        switch (c.unicode()) {
        case '0': out += QLatin1Char('9'); break;
        case '9': out += QLatin1Char('0'); break;
        case 'L': out += QLatin1Char('A'); break;
        case 'l': out += QLatin1Char('a'); break;
        case 'A': out += QLatin1Char('N'); break;
        case 'a': out += QLatin1Char('n'); break;
        case 'C': out += QLatin1Char('X'); break;
        case 'c': out += QLatin1Char('x'); break;
        case '#': out += QLatin1Char('#'); break;
        case '!': break; // blanks trimmed on the left: a display matter only
        case '_': out += QStringLiteral("\\ "); break;
        case '>':
        case '<':
            // "<>" turns case conversion off, which Qt writes as '!'; a single '<' or '>' is kept
            // as it is.
            if (c == QLatin1Char('<') && i + 1 < mask.size() && mask[i + 1] == QLatin1Char('>')) {
                out += QLatin1Char('!');
                ++i;
            } else {
                out += c;
            }
            break;
        case '\\':
            // An escaped character stays escaped; a backslash at the very end is dropped.
            if (i + 1 < mask.size())
                out += QLatin1Char('\\') + mask[++i];
            break;
        default:
            // Every other character is a literal; Qt takes some of them as mask characters, so all are escaped.
            out += QLatin1Char('\\') + c;
            break;
        }
    }
    const QString blank = parts.value(2);
    // Qt takes a single blank character, so only the first character of the third field is used.
    if (!blank.isEmpty())
        out += QLatin1Char(';') + blank.at(0);
    return out;
}

bool TAdvStringGrid::viewportEvent(QEvent *event)
{
    // Resize is called after the base handling, so the view already has its new size when Resize
    // runs.
    const bool handled = QTableView::viewportEvent(event);
    // The cell area also changes size when a scroll bar comes or goes, not only with the grid.
    if (event->type() == QEvent::Resize)
        Resize();
    return handled;
}
