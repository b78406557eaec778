/*
 * Themes the dialogs' combo boxes and group box, and draws the owner-drawn style list. Each
 * SetComponentStyle lets the base class apply the style first, then overrides the border and, for
 * the two gray styles, the fill and text colours, and ends with update(). The style combo paints
 * each open-list row through its delegate, and the closed field through paintEvent, with
 * OnDrawItem when assigned, else DrawItem. The rounding combo rebuilds its rows only when the
 * units code differs from Tag. It maps row indexes to rounding codes through kEnglishCodes for
 * architectural and engineering units.
 */
#include "ui/style_combos.h"

#include "core/vocabulary.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/image_list.h"
#include "ui/color_lookup.h"
#include "ui/color_wheel.h"

#include <QAbstractItemView>
#include <algorithm>
#include <QPainter>
#include <QLabel>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

namespace {

constexpr qint32 kWindowText = static_cast<qint32>(0xFF000008u); // the system's window-text colour

// English rounding rows 1 to 7 and the codes they stand for.
constexpr int kEnglishCodes[8] = {0, 7, 1, 5, 2, 3, 4, 6};

// Does not call the base paint, so the whole row, background included, comes from OnDrawItem or
// DrawItem.
class StyleItemDelegate : public QStyledItemDelegate
{
public:
    // The combo is the delegate's Qt parent, so fCombo outlives the delegate.
    explicit StyleItemDelegate(TNXWAdvStyleComboBox *combo)
        : QStyledItemDelegate(combo), fCombo(combo)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const tvxl::PainterState state(painter);
        if (fCombo->OnDrawItem)
            fCombo->OnDrawItem(index.row(), *painter, option.rect, selected);
        else
            fCombo->DrawItem(index.row(), *painter, option.rect, selected);
    }

private:
    TNXWAdvStyleComboBox *fCombo;
};

} // namespace

// --- TNXWAdvComboBox

TNXWAdvComboBox::TNXWAdvComboBox(QWidget *parent)
    : TAdvComboBox(parent)
{
}

void TNXWAdvComboBox::SetComponentStyle(TTMSStyle AStyle)
{
    TAdvComboBox::SetComponentStyle(AStyle);
    SetBorderColor(StyleFormColor(AStyle));
    if (AStyle == tsOffice2019Gray) {
        const QWidget *parent = parentWidget();
        // A flat combo with a parent takes the parent's background colour so it blends into it;
        // otherwise, or with no parent, it gets the fixed fill.
        SetColor(Flat() && parent ? WinColorOf(parent->palette().color(parent->backgroundRole())) : 0xB8BBBE);
        SetFontColor(WinColor(0x232425));
        SetLabelFontColor(WinColor(0x232425));
    } else if (AStyle == tsOffice2016Gray) {
        SetColor(0xB2B2B2);
        SetFontColor(WinColor(kWindowText));
        SetLabelFontColor(WinColor(kWindowText));
    }
    update();
}

// --- TNXWAdvStyleComboBox

TNXWAdvStyleComboBox::TNXWAdvStyleComboBox(QWidget *parent)
    : TAdvComboBox(parent)
{
    setItemDelegate(new StyleItemDelegate(this));
}

void TNXWAdvStyleComboBox::SetImageList(const TImageList *list)
{
    fImageList = list;
    update();
}

void TNXWAdvStyleComboBox::SetImageOffset(int offset)
{
    fImageOffset = offset;
    update();
}

void TNXWAdvStyleComboBox::SetStyler(TAdvPanelStyler *styler)
{
    fStyler = styler;
    update();
}

void TNXWAdvStyleComboBox::SetComponentStyle(TTMSStyle AStyle)
{
    TAdvComboBox::SetComponentStyle(AStyle);
    SetBorderColor(StyleFormColor(AStyle));
    update();
}

void TNXWAdvStyleComboBox::DrawItem(int Index, QPainter &Canvas, const QRect &Rect, bool Selected) const
{
    // Only the text before the first TAB is shown; a row without a TAB shows whole.
    const QString text = itemText(Index).section(QLatin1Char('\t'), 0, 0);
    QColor back;
    QColor fore;
    // Colour priority: selection highlight, then the styler's colours, then the combo's own.
    if (Selected) {
        back = palette().color(QPalette::Highlight);
        fore = palette().color(QPalette::HighlightedText);
    } else if (fStyler) {
        back = fStyler->Color();
        fore = fStyler->FontColor();
    } else {
        back = WinColor(Color());
        fore = FontColor();
    }
    // Source mode makes the fill replace the pixels, alpha included, instead of blending over what
    // the delegate left; SourceOver is restored before the text and picture.
    Canvas.setCompositionMode(QPainter::CompositionMode_Source);
    Canvas.fillRect(Rect, back);
    Canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRect inner = Rect.adjusted(2, 2, -2, -2);
    Canvas.setPen(fore);
    Canvas.setFont(font());
    Canvas.drawText(inner, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);

    // A "Custom" row, or a combo without an image list, shows text only.
    if (text == QLatin1String("Custom") || !fImageList)
        return;
    const int imageIndex = Index + fImageOffset;
    if (imageIndex < 0 || imageIndex >= fImageList->Count())
        return;
    const QImage picture = fImageList->Image(imageIndex);
    const int side = Rect.height();
    QRect square(Rect.x() + Rect.width() - side, Rect.y(), side, side);
    // The picture's last column and row are not part of it.
    QRect source(0, 0, picture.width() - 1, picture.height() - 1);
    // The picture is drawn right-aligned in a square as tall as the row. With side 20 and a
    // 16-pixel-high picture, d is 2 and the square becomes 16x16, shifted 4 right and 2 down, so
    // its right edge is unchanged. With a 24-pixel-high picture, d is -2, and two rows are cut
    // from the top and bottom of the source, which is then scaled into the full square.
    const int d = (side - picture.height()) / 2;
    if (d > 0)
        square = QRect(square.x() + 2 * d, square.y() + d, side - 2 * d, side - 2 * d);
    else if (d < 0)
        source = QRect(0, -d, source.width(), source.height() + 2 * d);
    if (square.isEmpty() || source.isEmpty())
        return;
    Canvas.drawImage(square, picture, source);
}

void TNXWAdvStyleComboBox::paintEvent(QPaintEvent *event)
{
    // The base paints the frame first; the current row is then drawn over the edit field, clipped
    // to it. Nothing extra is drawn when no row is current.
    TAdvComboBox::paintEvent(event);
    if (currentIndex() < 0)
        return;
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    QPainter p(this);
    p.setClipRect(field);
    if (OnDrawItem)
        OnDrawItem(currentIndex(), p, field, false);
    else
        DrawItem(currentIndex(), p, field, false);
}

// --- TNXWAdvRoundingCombo

TNXWAdvRoundingCombo::TNXWAdvRoundingCombo(QWidget *parent)
    : TAdvComboBox(parent)
{
}

void TNXWAdvRoundingCombo::rebuild(int units)
{
    // Row 0 is always "None". Units codes that are neither English nor metric get that row alone.
    clear();
    addItem(QStringLiteral("None"));
    if (IsEnglishUnits(units)) {
        for (const char *t : {"2'", "1'", "8\"", "6\"", "4\"", "3\"", "1\""})
            addItem(QString::fromLatin1(t));
    } else if (units == kUnitsMetric) {
        for (const char *t : {"1m", "50cm", "10cm", "1cm"})
            addItem(QString::fromLatin1(t));
    }
    setCurrentIndex(0);
}

void TNXWAdvRoundingCombo::LoadList(int AUnits)
{
    // Tag holds the raw code, so LoadList(-2) followed by LoadList(1) rebuilds even though both
    // load the same rows.
    if (AUnits == Tag)
        return;
    Tag = AUnits;
    Units = (AUnits == -2 || AUnits == -3 || AUnits == -4) ? 1 : AUnits;
    rebuild(Units);
}

void TNXWAdvRoundingCombo::FillRoundingList(int AUnits)
{
    if (AUnits == Tag)
        return;
    Tag = AUnits;
    rebuild(AUnits);
}

int TNXWAdvRoundingCombo::Rounding() const
{
    const int index = currentIndex();
    // English rows map through the table, so row 3 gives code 5. Other units return the row index
    // itself. The result depends on Units, which FillRoundingList leaves unchanged.
    if (Units == kUnitsArchitectural || Units == kUnitsEngineering)
        return index >= 1 && index <= 7 ? kEnglishCodes[index] : 0;
    // Nothing selected is no rounding, not a code of its own.
    return std::max(index, 0);
}

void TNXWAdvRoundingCombo::SetRounding(int code)
{
    if (Units == kUnitsArchitectural || Units == kUnitsEngineering) {
        // Reverse lookup: code 5 selects row 3. A code not in rows 1 to 7, such as 0, leaves row 0
        // ("None"). A row past the loaded count clears the selection.
        int item = 0;
        for (int i = 1; i <= 7; ++i)
            if (kEnglishCodes[i] == code)
                item = i;
        setCurrentIndex(item < count() ? item : -1);
        return;
    }
    // Outside English units the code is the row index; out-of-range codes clear the selection.
    setCurrentIndex(code >= 0 && code < count() ? code : -1);
}

// --- TNXWAdvTreeCombo

TNXWAdvTreeCombo::TNXWAdvTreeCombo(QWidget *parent)
    : TAdvTreeComboBox(parent)
{
}

void TNXWAdvTreeCombo::SetStyle(int AStyle)
{
    SetBorderColor(StyleFormColor(AStyle));
    SetButtonColor(StyleBaseColor(AStyle));
    update();
}

void TNXWAdvTreeCombo::SetComponentStyle(TTMSStyle AStyle)
{
    TAdvTreeComboBox::SetComponentStyle(AStyle);
    // The base style is applied first so SetStyle's border and button colours are not overwritten.
    SetStyle(AStyle);
}

// --- TNXWAdvGroupBox

TNXWAdvGroupBox::TNXWAdvGroupBox(QWidget *parent)
    : TAdvGroupBox(parent)
{
}

void TNXWAdvGroupBox::SetComponentStyle(TTMSStyle AStyle)
{
    TAdvGroupBox::SetComponentStyle(AStyle);
    SetBorderColor(StyleFormColor(AStyle));
    if (AStyle == tsOffice2019Gray)
        SetFontColor(WinColor(0x232425));
    else if (AStyle == tsOffice2016Gray)
        SetFontColor(WinColor(kWindowText));
    update();
}

void ThemeLineControls(TAdvFormStyler *Styler, TNXWAdvComboBox *LineStyle, TNXWAdvColorLookup *LineColor,
                       QSpinBox *LineWidth)
{
    // Captures raw pointers, so LineStyle and LineColor must outlive LineWidth, the connection's
    // context.
    const auto apply = [LineStyle, LineColor, LineWidth](TTMSStyle Style) {
        LineStyle->SetComponentStyle(Style);
        LineColor->SetStyle(Style);
        const QColor border = ColorToQColor(StyleFormColor(Style));
        LineWidth->setStyleSheet(QStringLiteral("QSpinBox { border: 1px solid %1; }").arg(border.name()));
    };
    // With LineWidth as the context object, the connection ends when the spin box is destroyed.
    QObject::connect(Styler, &TAdvFormStyler::StyleChanged, LineWidth, apply);
    // Applied once now so the controls match the form before any change is signalled.
    apply(Styler->Style());
}

void LayoutLineControls(int Width, QLabel *StyleLabel, QLabel *WidthLabel, QLabel *ColourLabel,
                        TNXWAdvComboBox *LineStyle, QSpinBox *LineWidth)
{
    const int half = Width / 2;
    const int indent = kLineControlsIndent;
    StyleLabel->move(indent, 8);
    WidthLabel->move(half, 8);
    // LineWidth is sized first because LineStyle copies its width. For Width 300: half is 150,
    // both get width 142, LineStyle spans 8 to 150, and LineWidth starts at 150, so the two meet
    // with no gap.
    LineWidth->setGeometry(half, 26, std::max(Width - half - indent, 20), 22);
    LineStyle->setGeometry(indent, 26, LineWidth->width(), 22);
    ColourLabel->move(indent, 56);
}
