#pragma once
// A row of widgets at their size hints that continues on a new row where the next widget does not fit, so that a
// strip of tool bars or buttons never cuts a caption in a narrow window: the strip grows taller instead
// (height-for-width, so the layout above gives it the rows it needs). Hidden widgets take no room. A label stays on
// the row of the field it names (its buddy, placed right after it), and a widget that wraps inside itself (height
// for width) is narrowed to a row too narrow for it.

#include <QLayout>
#include <QList>

class TFlowLayout : public QLayout
{
public:
    explicit TFlowLayout(QWidget *parent = nullptr, int spacing = 2);
    ~TFlowLayout() override;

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
    };
    QList<Unit> units() const;

    // Lays the items out in rect (or only measures when apply is false) and answers the height used.
    int flow(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> fItems;
};
