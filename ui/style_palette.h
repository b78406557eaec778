#pragma once
// The style palette beside the drawing: the style sets as an accordion, one header row per group and, under the
// open group only, one row per style with a swatch of its marker, line and fill. A click on a style reports its
// number; a click on a header opens that group.

#include "ui/style_file.h"

#include <QList>
#include <QPixmap>
#include <QTableWidget>
#include <QWidget>

class TNXWADVStylePalette : public QWidget
{
    Q_OBJECT
public:
    explicit TNXWADVStylePalette(QWidget *parent = nullptr);

    // Grid columns: caption, swatch, row kind ("G" group, "S" style), style number.
    enum Column { colCaption, colSwatch, colKind, colNumber };

    void Clear();
    void AddGroup(const QString &ButtonCaption);
    void AddStyle(const QString &StyleCaption, const TNXWStyleInfo &StyleInfo);
    void CompleteGroup() {}
    // Opens the group of the first row.
    void CompleteGroups();

    int SelectedStyle() const { return fSelectedStyle; }
    // Opens the group that holds the style numbered N and selects its row; a number no row carries leaves the open
    // group as it was.
    void SetSelectedStyle(int N);

    int ButtonHeight() const { return fButtonHeight; }
    void SetButtonHeight(int Height);
    int ButtonWidth() const { return fButtonWidth; }
    void SetButtonWidth(int Width) { fButtonWidth = Width; }
    int ComponentStyle() const { return fComponentStyle; }
    void SetComponentStyle(int Style) { fComponentStyle = Style; }

    QTableWidget *Grid() const { return fGrid; }
    // Grid row of the open group's header (-1 before any) and of the last row clicked or selected (-1 for none).
    int LastGroup() const { return fLastGroup; }
    int SelectedRow() const { return fSelectedRow; }

Q_SIGNALS:
    void OnStyleSelect(int StyleIndex);
    void OnGroupSelect();
    void OnHelpClick();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void cellClicked(int row, int column);
    void openGroup(int groupRow);
    QString kind(int row) const;
    void setText(int row, int column, const QString &text);
    QPixmap swatchPicture(const TNXWStyleInfo &style) const;
    void fitCaptionColumn();

    QTableWidget *fGrid = nullptr;
    int fButtonHeight = 20;
    int fButtonWidth = 0;
    int fComponentStyle = 0;
    int fSelectedStyle = 0;
    int fLastGroup = -1;
    bool fInitialRowUnused = true; // the one row a cleared grid has, not yet taken by a group
    int fSelectedRow = 0;
};
