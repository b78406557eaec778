#pragma once
// The UI pack's edit, spin edit and Office-look radio and check controls. Each carries the colours a theme sets on
// it (border, font) and takes the style of its form through ITMSStyle; the edit adds the pack's validation with an
// error marker under the offending part of the text.

#include <QCheckBox>
#include <QLineEdit>
#include <QList>
#include <QRadioButton>
#include <QSpinBox>
#include <functional>

#include "platform/uipack/controls.h"
#include "platform/uipack/tms_style.h"
#include "platform/uipack/win_color.h"

class TAdvEdit : public QLineEdit, public ITMSStyle
{
    Q_OBJECT

public:
    explicit TAdvEdit(QWidget *parent = nullptr);

    qint32 BorderColor() const { return fBorderColor; }
    void SetBorderColor(qint32 color);

    // The owner's check of a text; the edit's own check runs first.
    std::function<void(const QString &Value, bool &IsValid)> OnValidate;

    // Checks the current text, sets or clears the error marker and answers whether the text is valid. The edit
    // checks itself when it loses the focus.
    bool Validate();

    // The part of the text marked as wrong (characters from ErrorMarkerPos, ErrorMarkerLen of them; none at 0).
    int ErrorMarkerPos = 0;
    int ErrorMarkerLen = 0;

    void SetComponentStyle(TTMSStyle AStyle) override;

protected:
    // The validation hook: the pack's check is the owner's OnValidate. A derived edit adds its own check after
    // calling this one.
    virtual void ValidateValue(const QString &Value, bool &IsValid);

    void paintEvent(QPaintEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    qint32 fBorderColor = 0xB99D7F;
};

class TAdvSpinEdit : public QSpinBox, public ITMSStyle
{
    Q_OBJECT

public:
    explicit TAdvSpinEdit(QWidget *parent = nullptr);

    qint32 BorderColor() const { return fBorderColor; }
    void SetBorderColor(qint32 color);

    void SetComponentStyle(TTMSStyle AStyle) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint32 fBorderColor = 0xB99D7F;
};

class TAdvOfficeRadioButton : public QRadioButton, public ITMSStyle
{
    Q_OBJECT

public:
    explicit TAdvOfficeRadioButton(const QString &caption = QString(), QWidget *parent = nullptr);

    QColor FontColor() const;
    void SetFontColor(const QColor &color);

    void SetComponentStyle(TTMSStyle AStyle) override;
};

class TAdvOfficeCheckBox : public QCheckBox, public ITMSStyle
{
    Q_OBJECT

public:
    explicit TAdvOfficeCheckBox(const QString &caption = QString(), QWidget *parent = nullptr);

    QColor FontColor() const;
    void SetFontColor(const QColor &color);

    void SetComponentStyle(TTMSStyle AStyle) override;
};

// A group box of radio buttons, one per item, stacked in a column; ItemIndex is the checked one (-1: none).
class TAdvOfficeRadioGroup : public TAdvGroupBox
{
    Q_OBJECT

public:
    explicit TAdvOfficeRadioGroup(QWidget *parent = nullptr);

    QStringList Items() const { return fItems; }
    void SetItems(const QStringList &items);
    int ItemIndex() const { return fItemIndex; }
    void SetItemIndex(int index);
    // The button of an item (nullptr outside the items).
    QRadioButton *Button(int index) const { return index >= 0 && index < fButtons.size() ? fButtons[index] : nullptr; }
    // The items fill the columns one after the other, top to bottom (1 column unless set).
    int Columns() const { return fColumns; }
    void SetColumns(int columns);

    std::function<void()> OnClick;

    void SetComponentStyle(TTMSStyle AStyle) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutButtons();

    QStringList fItems;
    QList<QRadioButton *> fButtons;
    int fItemIndex = -1;
    int fColumns = 1;
};
