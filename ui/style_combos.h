#pragma once
// The themed combo boxes and group box of the dialogs: a plain combo, the owner-drawn list of point or line styles
// with a picture per row, the length-rounding combo whose rows depend on the units system, the tree combo of the
// style tree, and the group box most dialogs are laid out in. Each takes the panel colour of the style it is given
// as its border colour.

#include <QPointer>
#include <functional>

#include "platform/uipack/controls.h"
#include "platform/uipack/stylers.h"
#include "platform/vcl/free_notification.h"

class QLabel;
class QSpinBox;
class TImageList;
class TNXWAdvColorLookup;

class TNXWAdvComboBox : public TAdvComboBox
{
    Q_OBJECT

public:
    explicit TNXWAdvComboBox(QWidget *parent = nullptr);

    TAdvPanelStyler *Styler() const { return fStyler; }
    void SetStyler(TAdvPanelStyler *styler) { fStyler = styler; }

    void SetComponentStyle(TTMSStyle AStyle) override;

private:
    QPointer<TAdvPanelStyler> fStyler;
};

class TNXWAdvStyleComboBox : public TAdvComboBox
{
    Q_OBJECT

public:
    explicit TNXWAdvStyleComboBox(QWidget *parent = nullptr);

    const TImageList *ImageList() const { return fImageList.get(); }
    void SetImageList(const TImageList *list);
    int ImageOffset() const { return fImageOffset; }
    void SetImageOffset(int offset);
    TAdvPanelStyler *Styler() const { return fStyler; }
    void SetStyler(TAdvPanelStyler *styler);

    // When assigned, draws the rows instead of DrawItem.
    std::function<void(int Index, QPainter &Canvas, const QRect &Rect, bool Selected)> OnDrawItem;

    // Paints one row: its text up to the first TAB at the top left, and (unless the text is "Custom") its picture
    // in a square at the right end.
    void DrawItem(int Index, QPainter &Canvas, const QRect &Rect, bool Selected) const;

    void SetComponentStyle(TTMSStyle AStyle) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TComponentRef<const TImageList> fImageList;
    int fImageOffset = 0;
    QPointer<TAdvPanelStyler> fStyler;
};

class TNXWAdvRoundingCombo : public TAdvComboBox
{
    Q_OBJECT

public:
    explicit TNXWAdvRoundingCombo(QWidget *parent = nullptr);

    // The units code the rounding codes are mapped by.
    int Units = 1;
    // The units code of the rows currently loaded (the control's tag).
    int Tag = 0;

    // Loads the rows of AUnits unless they are loaded; negative English codes (-2, -3, -4) map by the English table.
    void LoadList(int AUnits);
    // Loads the rows of AUnits itself (negative codes: "None" only) unless loaded; Units is not changed.
    void FillRoundingList(int AUnits);

    // The length-rounding code of the selected row (0 when none is selected).
    int Rounding() const;
    void SetRounding(int code);

private:
    void rebuild(int units);
};

class TNXWAdvTreeCombo : public TAdvTreeComboBox
{
    Q_OBJECT

public:
    explicit TNXWAdvTreeCombo(QWidget *parent = nullptr);

    // Border: the style's panel colour; drop button: the style's base colour.
    void SetStyle(int AStyle);
    void SetComponentStyle(TTMSStyle AStyle) override;
};

class TNXWAdvGroupBox : public TAdvGroupBox
{
    Q_OBJECT

public:
    explicit TNXWAdvGroupBox(QWidget *parent = nullptr);
    void SetComponentStyle(TTMSStyle AStyle) override;
};

// The line style combo, colour lookup and width box of the line dialogs take the form's theme now and whenever it
// changes.
void ThemeLineControls(TAdvFormStyler *Styler, TNXWAdvComboBox *LineStyle, TNXWAdvColorLookup *LineColor,
                       QSpinBox *LineWidth);

// The left edge of the line dialogs' controls.
constexpr int kLineControlsIndent = 8;
// Places the style and width controls side by side across Width, with their labels above and the colour label
// below them.
void LayoutLineControls(int Width, QLabel *StyleLabel, QLabel *WidthLabel, QLabel *ColourLabel,
                        TNXWAdvComboBox *LineStyle, QSpinBox *LineWidth);
