#pragma once
// Child controls docked to the edges of their parent, the way forms are designed: top, bottom, left and right
// controls take their strip of the remaining area in that order, keeping their height (top, bottom) or width (left,
// right); a client control fills what is left. Hidden controls take no space.

#include <QLayout>
#include <QList>

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TAlignLayout : public QLayout
{
public:
    explicit TAlignLayout(QWidget *parent);
    ~TAlignLayout() override;

    // Docks a child of the parent widget; alNone takes it out of the layout (it keeps its geometry).
    void SetAlign(QWidget *widget, TAlign align);
    TAlign AlignOf(const QWidget *widget) const;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    struct Entry
    {
        QLayoutItem *item;
        TAlign align;
    };
    QList<Entry> fEntries;
};
