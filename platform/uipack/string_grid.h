#pragma once
// The UI pack's string grid: a table of text cells in columns and rows, the first FixedRows rows and FixedCols
// columns fixed (titles, not selectable or editable). What a cell shows, what its editor starts with and what an
// edit writes back are asked of GetCellText, GetEditText and SetEditText, which a derived grid answers from its own
// data; the plain grid keeps the cells itself. An exception from SetEditText refuses the edit: the cell keeps its
// text and OnEditError gets the message.

#include <QFlags>
#include <QHash>
#include <QTableView>
#include <functional>

#include "platform/uipack/tms_style.h"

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
};
