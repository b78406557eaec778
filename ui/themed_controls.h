#pragma once
// The program's own thin subclasses of the pack's and the class library's controls: each follows the visual style
// of its form (border and font colours) or adds one small behaviour: a range-checked edit, labels that keep their
// font size across resolution changes, a label that swaps its font colour on a "negative" background, an up-down
// with a themed border, a list box with a glyph per row and a tool bar whose caption band scales with the screen.

#include <QLabel>
#include <QListWidget>
#include <functional>
#include <optional>

#include "core/vocabulary.h"
#include "platform/uipack/controls.h"
#include "platform/uipack/edits.h"
#include "platform/uipack/toolbar.h"
#include "platform/vcl/up_down.h"

class TImageList;

class TNXWAdvGlowButton : public TAdvGlowButton
{
    Q_OBJECT

public:
    using TAdvGlowButton::TAdvGlowButton;
};

// An edit that, with MinMaxEnable, takes only decimal numbers ("." as separator) from MinValue to MaxValue.
class TNXWAdvEdit : public TAdvEdit
{
    Q_OBJECT

public:
    explicit TNXWAdvEdit(QWidget *parent = nullptr);

    double MaxValue = 0;
    double MinValue = 0;
    bool MinMaxEnable = false;

    void SetStyle(TTMSStyle AStyle) { SetComponentStyle(AStyle); }
    void SetComponentStyle(TTMSStyle AStyle) override;

protected:
    void ValidateValue(const QString &Value, bool &IsValid) override;
};

class TNXWAdvSpinEdit : public TAdvSpinEdit
{
    Q_OBJECT

public:
    using TAdvSpinEdit::TAdvSpinEdit;
};

class TNXWAdvOfficeRadioButton : public TAdvOfficeRadioButton
{
    Q_OBJECT

public:
    using TAdvOfficeRadioButton::TAdvOfficeRadioButton;
    void SetComponentStyle(TTMSStyle AStyle) override;
};

class TNXWAdvOfficeCheckBox : public TAdvOfficeCheckBox
{
    Q_OBJECT

public:
    using TAdvOfficeCheckBox::TAdvOfficeCheckBox;
    void SetComponentStyle(TTMSStyle AStyle) override;
};

class TNXWAdvOfficeRadioGroup : public TAdvOfficeRadioGroup
{
    Q_OBJECT

public:
    using TAdvOfficeRadioGroup::TAdvOfficeRadioGroup;
    void SetComponentStyle(TTMSStyle AStyle) override;
};

// A label with a background colour of its own (clNone: the parent shows through) whose font height survives
// repeated rescaling without collecting rounding errors.
class TNXWCustomLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TNXWCustomLabel(QWidget *parent = nullptr);

    TColor Color() const { return fColor; }
    void SetColor(TColor color);
    // The font height in pixels this label keeps.
    int FontHeight() const { return fFontHeight; }

    // A resolution change by M/D: the font height becomes Round(M × kept height ÷ D), from the kept height rather
    // than from the already rounded font.
    virtual void ChangeScale(int M, int D);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // The colour the text is drawn in when the label is enabled.
    virtual QColor TextColor() const;

private:
    void rememberFontHeight();

    TColor fColor = clNone;
    int fFontHeight = 0;
    bool fScaling = false;
};

class TNXWNegLabel : public TNXWCustomLabel
{
    Q_OBJECT

public:
    explicit TNXWNegLabel(QWidget *parent = nullptr);

    TColor NegativeColor() const { return fNegativeColor; }
    void SetNegativeColor(TColor color);
    TColor NegativeFontColor() const { return fNegativeFontColor; }
    void SetNegativeFontColor(TColor color);
    // Follows every change of the font's colour.
    TColor PositiveFontColor() const { return fPositiveFontColor; }
    void SetPositiveFontColor(TColor color);
    // The font's colour (a label's font colour is its palette's window text).
    void SetFontColor(TColor color);

    // After the form has given the label its design size (at 96 pixels per inch): scales it to the screen.
    void Loaded();

    QColor TextColor() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    TColor fNegativeColor = 0x0000FF;
    TColor fNegativeFontColor = 0x00FFFF;
    TColor fPositiveFontColor = 0;
};

class TNXWAdvLabel : public TNXWCustomLabel, public ITMSStyle
{
    Q_OBJECT

public:
    using TNXWCustomLabel::TNXWCustomLabel;
    void SetComponentStyle(TTMSStyle AStyle) override;
};

// An up-down with a one-pixel border in the style's panel colour.
class TNXWAdvUpDown : public TUpDown, public ITMSStyle
{
    Q_OBJECT

public:
    using TUpDown::TUpDown;

    // clNone: no border.
    TColor BorderColor() const { return fBorderColor; }
    void SetBorderColor(TColor color);

    void SetStyle(TAdvNXWStyle AStyle);
    void SetComponentStyle(TTMSStyle AStyle) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TColor fBorderColor = clNone;
};

using TNXWGetImageIndexEvent = std::function<void(int Index, int &ImageIndex, void *Sender)>;

// A list box that draws a glyph of its image list before each row's text; the owner picks the glyph per row.
class TNXWImageListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit TNXWImageListBox(QWidget *parent = nullptr);

    const TImageList *ImageList() const { return fImageList; }
    void SetImageList(const TImageList *list);
    TNXWGetImageIndexEvent OnGetImageIndex;
    // The owner's drawing of a row; when assigned it draws instead of the list box.
    std::function<void(int Index, QPainter &Canvas, const QRect &Rect, bool Selected)> OnDrawItem;

    // Draws one row as the list box shows it: with image list and handler, the glyph (or an empty space of the
    // list's size for a negative index) at left + 1 and the text 5 pixels right of it; otherwise plain text.
    void DrawItem(int Index, QPainter &Canvas, const QRect &Rect, bool Selected) const;

private:
    const TImageList *fImageList = nullptr;
};

// The caption band's own colours, Windows colour values (a negative value is none): its border, its fill (shading
// into CaptionTo when there is one) and its text, each with the colour it takes while the pointer is over the bar.
// The fill shades into CaptionHot itself while the pointer is over the bar.
struct TToolbarCaptionColors
{
    qint32 Border, BorderHot, Caption, CaptionHot, CaptionTo, Text, TextHot;
};

// A tool bar whose caption band scales with the screen's resolution and sits on the side the bar is docked to; a
// separator line in BarColor closes the button area on the right.
class TNXWAdvToolbar : public TAdvToolBar
{
    Q_OBJECT

public:
    explicit TNXWAdvToolbar(QWidget *parent = nullptr);

    TColor BarColor() const { return fBarColor; }
    void SetBarColor(TColor color);
    // Without colours of its own the band takes the style's.
    const std::optional<TToolbarCaptionColors> &CaptionColors() const { return fCaptionColors; }
    void SetCaptionColors(const std::optional<TToolbarCaptionColors> &Colors);

    QRect CaptionRect() const override;
    QRect ButtonAreaRect() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    enum TBandSide { bsNoBand, bsTopBand, bsBottomBand, bsLeftBand, bsRightBand };
    TBandSide BandSide() const;
    // The caption band in the bar's own colours, over the style's.
    void paintOwnCaption(QPainter &Painter) const;

    TColor fBarColor = clBtnFace;
    std::optional<TToolbarCaptionColors> fCaptionColors;
};
