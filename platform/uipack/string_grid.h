#pragma once
// The UI pack's string grid: a table of text cells in columns and rows, the first FixedRows rows and FixedCols
// columns fixed (titles, not selectable or editable). What a cell shows, what its editor starts with and what an
// edit writes back are asked of GetCellText, GetEditText and SetEditText, which a derived grid answers from its own
// data; the plain grid keeps the cells itself. An exception from SetEditText refuses the edit: the cell keeps its
// text and OnEditError gets the message.
//
// Cells the grid keeps may also show an image of the grid's image list and a filled square (a colour swatch), both
// centred. Sorting by a column moves the kept cells, images and squares; RealRowIndex answers which row a displayed
// row was before sorting, so data kept beside the grid in the order of its rows stays addressable.

#include <QBrush>
#include <QColor>
#include <QFlags>
#include <QFont>
#include <QHash>
#include <QTableView>
#include <functional>
#include <vector>

#include "platform/uipack/tms_style.h"
#include "platform/vcl/free_notification.h"

enum TGridOption {
    goFixedVertLine = 0x0001,
    goFixedHorzLine = 0x0002,
    goVertLine = 0x0004,
    goHorzLine = 0x0008,
    goRangeSelect = 0x0010,
    goColSizing = 0x0020,
    goEditing = 0x0040,
    goTabs = 0x0080,
    goRowSelect = 0x0100,
    goAlwaysShowEditor = 0x0200,
    goThumbTracking = 0x0400,
};
Q_DECLARE_FLAGS(TGridOptions, TGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridOptions)

// The kind of cell editor: a plain edit, an edit with an ellipsis button, or an edit with a drop-down list.
enum TEditStyle : quint8 { esSimple, esEllipsis, esPickList };

// An edit mask of the class library ("mask;keep literals;blank", with 0/9 digits, L/l letters, A/a letters or
// digits, C/c any character, # digit or sign, > < <> case, \ literal, ! and _ ) as a Qt input mask; empty for empty.
QString EditMaskToInputMask(const QString &editMask);

// The state of a cell being drawn, handed to OnGetCellColor.
enum TGridDrawStateFlag { gdSelected = 0x1, gdFocused = 0x2, gdFixed = 0x4 };
Q_DECLARE_FLAGS(TGridDrawState, TGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridDrawState)

// Asked for every cell drawn: the brush of its background, its font and its font colour, preset to what the grid
// would use; the handler may change them.
using TGridCellColorEvent =
    std::function<void(int ARow, int ACol, TGridDrawState AState, QBrush &ABrush, QFont &AFont, QColor &AFontColor)>;
// A click on a cell (press and release on the same cell).
using TGridClickCellEvent = std::function<void(int ARow, int ACol)>;
// Whether a cell may be edited; preset to what the grid's options allow.
using TGridCanEditCellEvent = std::function<void(int ARow, int ACol, bool &CanEdit)>;

class QPainter;
class TImageList;
class TStringGridModel;

class TAdvStringGrid : public QTableView, public ITMSStyle
{
    Q_OBJECT

public:
    explicit TAdvStringGrid(QWidget *parent = nullptr);
    ~TAdvStringGrid() override;

    int ColCount() const { return fColCount; }
    void SetColCount(int count);
    int RowCount() const { return fRowCount; }
    void SetRowCount(int count);
    int FixedRows() const { return fFixedRows; }
    void SetFixedRows(int count);
    int FixedCols() const { return fFixedCols; }
    void SetFixedCols(int count);

    int DefaultColWidth() const { return fDefaultColWidth; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const { return fDefaultRowHeight; }
    void SetDefaultRowHeight(int height);
    int ColWidths(int col) const { return columnWidth(col); }
    void SetColWidths(int col, int width);

    TGridOptions Options() const { return fOptions; }
    void SetOptions(TGridOptions options);

    // The current cell.
    int Row() const;
    void SetRow(int row);
    int Col() const;
    void SetCol(int col);

    // The cells the plain grid keeps.
    QString Cells(int col, int row) const { return fCells.value(qMakePair(col, row)); }
    void SetCells(int col, int row, const QString &text);

    // Width of the area the cells are drawn in.
    int ClientWidth() const;
    bool EditorMode() const;
    void HideEditor();
    void ShowEditor();
    // Shows every cell's text again (after the data behind a derived grid changed).
    void InvalidateGrid();

    std::function<void(const QString &Message)> OnEditError;
    TGridCellColorEvent OnGetCellColor;
    TGridClickCellEvent OnClickCell;
    TGridCanEditCellEvent OnCanEditCell;

    // Cell images: image AIdx of GridImages, centred in the cell. The list is kept by reference and forgotten when
    // it is freed.
    void SetGridImages(const TImageList *images);
    const TImageList *GridImages() const;
    void AddImageIdx(int ACol, int ARow, int AIdx);
    void RemoveImageIdx(int ACol, int ARow);
    // False when the cell has no image.
    bool GetImageIdx(int ACol, int ARow, int &AIdx) const;
    // A filled square centred in the cell, Border round Fill (Windows colours).
    void AddSquare(int ACol, int ARow, qint32 Fill, qint32 Border);
    void RemoveSquare(int ACol, int ARow);
    bool HasSquare(int ACol, int ARow) const { return fSquares.contains(qMakePair(ACol, ARow)); }
    // Draws the square of cell (ACol, ARow), if it has one, centred in the rectangle cell.
    void PaintSquare(QPainter &painter, int ACol, int ARow, const QRect &cell) const;

    // Sorts the rows below the fixed ones by the text of column ACol, ascending and without regard to case; rows of
    // equal text keep their order.
    void SortByColumn(int ACol);
    // The row a displayed row held before sorting (rows added since count as their own); -1 outside the grid.
    int RealRowIndex(int ADisplayedRow) const;
    // The displayed row of a row as it was before sorting; -1 when there is none.
    int DisplayRowIndex(int ARealRow) const;
    // No kept cells, images or squares; the sort order forgotten.
    void ClearCells();

    // Many cells change at once: the grid is shown again only when the outermost EndUpdate comes.
    void BeginUpdate();
    void EndUpdate();

    // Whether selected cells are drawn in the selection colours (a cell-colour handler may do its own).
    bool ShowSelection() const { return fShowSelection; }
    void SetShowSelection(bool value);
    QColor SelectionColor() const { return fSelectionColor; }
    void SetSelectionColor(const QColor &value);
    QColor SelectionTextColor() const { return fSelectionTextColor; }
    void SetSelectionTextColor(const QColor &value);

    void SetComponentStyle(TTMSStyle AStyle) override;

    virtual QString GetCellText(int ACol, int ARow) const;
    virtual QString GetEditText(int ACol, int ARow) const;
    virtual void SetEditText(int ACol, int ARow, const QString &Value);
    virtual bool CanEditCell(int ACol, int ARow) const;
    // Most characters the cell editor takes (0: no limit).
    virtual int EditMaxLength(int ACol, int ARow) const;
    // The cell editor's edit mask (class library form, empty for none) and kind.
    virtual QString GetEditMask(int ACol, int ARow) const;
    virtual TEditStyle GetEditStyle(int ACol, int ARow) const;

    // The ellipsis button of a cell editor was pressed.
    std::function<void()> OnEditButtonClick;

protected:
    // After the size of the cell area or the column widths changed.
    virtual void Resize() {}
    virtual void ColWidthsChanged() {}

    bool viewportEvent(QEvent *event) override;

private:
    friend class TStringGridModel;
    void applyOptions();

    TStringGridModel *fModel;
    int fColCount = 5;
    int fRowCount = 5;
    int fFixedRows = 1;
    int fFixedCols = 1;
    int fDefaultColWidth = 64;
    int fDefaultRowHeight = 24;
    TGridOptions fOptions = TGridOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect);
    QHash<QPair<int, int>, QString> fCells;
    QHash<QPair<int, int>, int> fImageIdx;
    struct TSquare
    {
        qint32 Fill;
        qint32 Border;
    };
    QHash<QPair<int, int>, TSquare> fSquares;
    std::vector<int> fRowMap; // displayed row -> row before sorting; empty while unsorted
    TComponentRef<const TImageList> fImages;
    int fUpdateCount = 0;
    bool fShowSelection = true;
    QColor fSelectionColor;
    QColor fSelectionTextColor;
};
