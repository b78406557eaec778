#pragma once
// The UI pack's edit with a button: a line edit with a small button inside its right end and a one-pixel border of
// its own colour. Its events are plain functions; a derived control runs its own handling in the Do... operations
// and then the handler its owner assigned.

#include <QColor>
#include <QLineEdit>
#include <functional>

class QToolButton;

class TAdvEditBtn : public QLineEdit
{
    Q_OBJECT

public:
    explicit TAdvEditBtn(QWidget *parent = nullptr);

    std::function<void()> OnClickBtn;
    std::function<void()> OnChange;
    std::function<void()> OnExit;

    QColor BorderColor() const { return fBorderColor; }
    void SetBorderColor(const QColor &color);
    QToolButton *Button() const { return fButton; }
    // The area of the edit left of the button, inside the border.
    QRect EditRect() const;

protected:
    virtual void DoClickBtn();
    virtual void DoChange();
    virtual void DoExit();

    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Room kept free right of the text for what a derived control paints there.
    void SetExtraRightMargin(int pixels);

private:
    void layoutButton();

    QToolButton *fButton;
    QColor fBorderColor = QColor(0xB9, 0x9D, 0x7F);
    int fExtraRight = 0;
};
