/*
 * Line edit, spin edit, radio, check box and radio group controls that take their colours from a
 * TMS style theme. Border colours are painted by DrawControlBorder after the base class has
 * painted. Font colours are written into the palette by setTextColor. SetComponentStyle maps the
 * theme's Border colour onto borders and its Text colour onto captions. TAdvEdit validates on
 * focus loss through the virtual ValidateValue and underlines the ErrorMarker range in red. The
 * radio group builds one auto-exclusive button per item and lays them out down columns.
 */
#include "platform/uipack/edits.h"

#include "platform/uipack/theme.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// All three text roles are set, so the colour reaches whichever role the widget's style paints its
// caption or text with.
void setTextColor(QWidget *w, const QColor &color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    w->setPalette(p);
    w->update();
}

} // namespace

// --- TAdvEdit

TAdvEdit::TAdvEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

void TAdvEdit::SetBorderColor(qint32 color)
{
    fBorderColor = color;
    update();
}

bool TAdvEdit::Validate()
{
    // The text starts out valid, so without an OnValidate handler (or a derived check) every text
    // passes.
    bool valid = true;
    ValidateValue(text(), valid);
    // Only a passing check clears the marker. A failing one leaves ErrorMarkerPos and
    // ErrorMarkerLen as they were, so a mark set by a handler stays shown.
    if (valid) {
        ErrorMarkerPos = 0;
        ErrorMarkerLen = 0;
    }
    // Repaints so the marker appears or disappears at once.
    update();
    return valid;
}

void TAdvEdit::ValidateValue(const QString &Value, bool &IsValid)
{
    if (OnValidate)
        OnValidate(Value, IsValid);
}

void TAdvEdit::SetComponentStyle(TTMSStyle AStyle)
{
    SetBorderColor(WinColorOf(ThemeOf(AStyle).Border));
}

void TAdvEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    DrawControlBorder(this, fBorderColor);
    if (ErrorMarkerLen <= 0)
        return;
    // A red line under the marked characters, where the text is drawn.
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    const QFontMetrics fm = fontMetrics();
    // The displayed text is used so the measurement matches what is drawn, including echo modes
    // other than Normal.
    const QString t = displayText();
    // Both ends are clamped into the text, and the end never comes before the start. For example,
    // with "abc", pos 2 and len 5 give from 2 and to 3; pos 5 gives 3 and 3, which draws a
    // zero-length line.
    const int from = std::clamp(ErrorMarkerPos, 0, static_cast<int>(t.size()));
    const int to = std::clamp(ErrorMarkerPos + ErrorMarkerLen, from, static_cast<int>(t.size()));
    // The 2 pixels approximate the line edit's inner horizontal text margin, so the line starts
    // under the first marked character.
    const int x0 = contents.left() + 2 + fm.horizontalAdvance(t.left(from));
    const int x1 = contents.left() + 2 + fm.horizontalAdvance(t.left(to));
    // Half the ascent below the vertical centre lands near the baseline; the extra 2 pixels put
    // the line just under it.
    const int y = contents.center().y() + fm.ascent() / 2 + 2;
    QPainter p(this);
    p.setPen(QPen(Qt::red, 1));
    p.drawLine(x0, y, std::max(x0, x1), y);
}

void TAdvEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // The result is not used here; losing the focus only updates the marker.
    Validate();
}

// --- TAdvSpinEdit

TAdvSpinEdit::TAdvSpinEdit(QWidget *parent)
    : QSpinBox(parent)
{
}

void TAdvSpinEdit::SetBorderColor(qint32 color)
{
    fBorderColor = color;
    update();
}

void TAdvSpinEdit::SetComponentStyle(TTMSStyle AStyle)
{
    SetBorderColor(WinColorOf(ThemeOf(AStyle).Border));
}

void TAdvSpinEdit::paintEvent(QPaintEvent *event)
{
    QSpinBox::paintEvent(event);
    DrawControlBorder(this, fBorderColor);
}

// --- TAdvOfficeRadioButton

TAdvOfficeRadioButton::TAdvOfficeRadioButton(const QString &caption, QWidget *parent)
    : QRadioButton(caption, parent)
{
}

QColor TAdvOfficeRadioButton::FontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TAdvOfficeRadioButton::SetFontColor(const QColor &color)
{
    setTextColor(this, color);
}

void TAdvOfficeRadioButton::SetComponentStyle(TTMSStyle AStyle)
{
    SetFontColor(ThemeOf(AStyle).Text);
}

// --- TAdvOfficeCheckBox

TAdvOfficeCheckBox::TAdvOfficeCheckBox(const QString &caption, QWidget *parent)
    : QCheckBox(caption, parent)
{
}

QColor TAdvOfficeCheckBox::FontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TAdvOfficeCheckBox::SetFontColor(const QColor &color)
{
    setTextColor(this, color);
}

void TAdvOfficeCheckBox::SetComponentStyle(TTMSStyle AStyle)
{
    SetFontColor(ThemeOf(AStyle).Text);
}

// --- TAdvOfficeRadioGroup

TAdvOfficeRadioGroup::TAdvOfficeRadioGroup(QWidget *parent)
    : TAdvGroupBox(parent)
{
}

void TAdvOfficeRadioGroup::SetItems(const QStringList &items)
{
    // The old buttons are deleted before new ones are built, and the checked item resets to -1
    // further down.
    qDeleteAll(fButtons);
    fButtons.clear();
    fItems = items;
    for (int i = 0; i < fItems.size(); ++i) {
        auto *b = new QRadioButton(fItems[i], this);
        b->setAutoExclusive(true);
        // Each button captures its own index, so a click records which item it was before OnClick
        // runs.
        connect(b, &QRadioButton::clicked, this, [this, i] {
            fItemIndex = i;
            if (OnClick)
                OnClick();
        });
        // Buttons created after the group is already visible would otherwise stay hidden.
        b->show();
        fButtons.append(b);
    }
    fItemIndex = -1;
    layoutButtons();
}

void TAdvOfficeRadioGroup::SetItemIndex(int index)
{
    // Any index outside the items is treated as -1, so every button ends up unchecked.
    if (index < -1 || index >= fButtons.size())
        index = -1;
    fItemIndex = index;
    if (index >= 0) {
        fButtons[index]->setChecked(true);
        return;
    }
    // Auto-exclusive buttons cannot all be unchecked without switching exclusivity off for a moment.
    for (QRadioButton *b : std::as_const(fButtons)) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

void TAdvOfficeRadioGroup::SetComponentStyle(TTMSStyle AStyle)
{
    TAdvGroupBox::SetComponentStyle(AStyle);
    SetFontColor(ThemeOf(AStyle).Text);
}

void TAdvOfficeRadioGroup::resizeEvent(QResizeEvent *event)
{
    TAdvGroupBox::resizeEvent(event);
    layoutButtons();
}

void TAdvOfficeRadioGroup::layoutButtons()
{
    if (fButtons.isEmpty())
        return;
    // Buttons start below the caption text when there is one, or 4 pixels from the top when there
    // is not.
    const int top = Caption().isEmpty() ? 4 : fontMetrics().height() + 2;
    const int count = static_cast<int>(fButtons.size());
    const int columns = std::min(fColumns, count);
    // Rows are the item count divided by the columns, rounded up, and items fill each column top
    // to bottom. For example, 5 items in 2 columns give 3 rows, item 3 goes to column 1, row 0,
    // and a height of 100 with top 4 gives rows (100-4-4)/3 = 30 pixels high.
    const int rows = (count + columns - 1) / columns;
    const int rowHeight = std::max(1, (height() - top - 4) / rows);
    const int columnWidth = std::max(1, (width() - 16) / columns);
    for (int i = 0; i < count; ++i)
        fButtons[i]->setGeometry(8 + (i / rows) * columnWidth, top + (i % rows) * rowHeight, columnWidth, rowHeight);
}

void TAdvOfficeRadioGroup::SetColumns(int columns)
{
    // At least one column, so layoutButtons never divides by zero.
    fColumns = std::max(1, columns);
    layoutButtons();
}
