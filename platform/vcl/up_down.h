#pragma once
// The class library's up-down control: two arrow buttons that step a position between Min and Max (wrapping round
// when Wrap is set) and report which arrow was pressed. Vertical by default: the upper arrow steps up.

#include <QWidget>
#include <functional>

enum TUDBtnType { btNext, btPrev };
enum TUDOrientation { udHorizontal, udVertical };

class TUpDown : public QWidget
{
    Q_OBJECT

public:
    explicit TUpDown(QWidget *parent = nullptr);

    int Min() const { return fMin; }
    int Max() const { return fMax; }
    void SetRange(int min, int max);
    // Kept inside Min..Max.
    int Position() const { return fPosition; }
    void SetPosition(int position);
    int Increment = 1;
    bool Wrap = false;
    TUDOrientation Orientation() const { return fOrientation; }
    void SetOrientation(TUDOrientation orientation);

    // After an arrow has stepped the position.
    std::function<void(void *Sender, TUDBtnType Button)> OnClick;

    // Steps as a press of the arrow does.
    void Click(TUDBtnType button);
    // The rectangle of an arrow button.
    QRect ButtonRect(TUDBtnType button) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int fMin = 0;
    int fMax = 100;
    int fPosition = 0;
    TUDOrientation fOrientation = udVertical;
};
