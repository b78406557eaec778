#pragma once
// A row of widgets at their size hints that continues on a new row where the next widget does not fit, so that a
// strip of tool bars or buttons never cuts a caption in a narrow window: the strip grows taller instead
// (height-for-width, so the layout above gives it the rows it needs). Hidden widgets take no room. A label stays on
// the row of the field it names (its buddy, placed right after it), and a widget that wraps inside itself (height
// for width) is narrowed to a row too narrow for it.
//
// Given a height limit (a window that must keep room for what lies below the strip), a strip whose rows would be
// taller than the limit stops wrapping: it takes as many rows as the limit holds, each unit on one row, and the
// widgets on its last row that can show themselves narrower (TCompactWidth: a tool bar that offers the buttons it has
// no room for in a pop-up) share that row's width down to their compact widths. Only what even that cannot hold goes
// on further rows.

#include <QLayout>
#include <QList>

// A widget that can be shown on one row narrower than its size hint, down to CompactWidth, still offering all it holds.
class TCompactWidth
{
public:
    virtual ~TCompactWidth() = default;
    // The least width on one row; the size hint's width or more when the widget cannot be made narrower.
    virtual int CompactWidth() const = 0;
};

class TFlowLayout : public QLayout
{
public:
    explicit TFlowLayout(QWidget *parent = nullptr, int spacing = 2);
    ~TFlowLayout() override;

    // The height the rows should not exceed; 0, the default, for none.
    int HeightLimit() const { return fHeightLimit; }
    void SetHeightLimit(int Limit);
    // True when the rows the items take at the width are taller than the limit.
    bool Limits(int Width) const;

    // Puts a widget at index (at the end when index is out of range).
    void insertWidget(int index, QWidget *widget);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // What is placed as one: an item, or a label and its field.
    struct Unit
    {
        QList<QLayoutItem *> Items;
        int Width;
        int Height;
        bool Wraps;
        // The least width a unit that wraps can be narrowed to.
        int Least;
        // The least width it can be shown at on one row (Width when it cannot be made narrower).
        int Compact;
    };
    QList<Unit> units() const;

    // Lays the items out in rect (or only measures when apply is false) and answers the height used; with `rows` more
    // than 0, in that many rows where the units fit in them at their compact widths.
    int flow(const QRect &rect, bool apply, int rows) const;
    // The height of the rows the items take at the width, within the height limit where that can be done.
    int limitedFlow(const QRect &rect, bool apply) const;
    // The height of every row: that of the tallest item, shown or not.
    int rowHeight() const;

    QList<QLayoutItem *> fItems;
    int fHeightLimit = 0;
};
