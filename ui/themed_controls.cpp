/*
 * Subclasses of themed controls and labels that change one visual detail or add one behaviour. The
 * style overrides let the base class apply the style first and then replace the border or font
 * colour. The labels paint their own background and text, and keep an integer font height in
 * fFontHeight; ChangeScale rescales from that value and raises fScaling while it sets the font, so
 * changeEvent does not read the height back. The up-down and the tool bar let the base class paint
 * first and then draw their border, caption band or separator on top. The list box routes its rows
 * through a delegate to DrawItem.
 */
#include "ui/themed_controls.h"

#include "core/drawing_primitives.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/image_list.h"
#include "platform/vcl/screen.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// The system colour of window text, as the platform encodes it.
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);
// Font colour given to the radio and check controls under tsOffice2019Gray only; it goes through
// WinColor like every other TColor here.
constexpr TColor kOffice2019GrayFont = 0x232425;

} // namespace

// --- TNXWAdvEdit

TNXWAdvEdit::TNXWAdvEdit(QWidget *parent)
    : TAdvEdit(parent)
{
}

void TNXWAdvEdit::SetComponentStyle(TTMSStyle AStyle)
{
    // The base class applies the style first; only the border colour is then replaced, with the
    // form colour of the same style.
    TAdvEdit::SetComponentStyle(AStyle);
    SetBorderColor(StyleFormColor(AStyle));
}

void TNXWAdvEdit::ValidateValue(const QString &Value, bool &IsValid)
{
    // The range check runs only when the base validation passed and MinMaxEnable is set, so a
    // refusal by the base is never overridden.
    TAdvEdit::ValidateValue(Value, IsValid);
    if (!IsValid || !MinMaxEnable)
        return;
    const std::optional<double> v = TryStrToFloat(Value);
    // An unparsable text gives an empty optional and fails. Both bounds are inclusive: with 0 to
    // 10, "10" passes and "10.5" fails. When MinValue is above MaxValue, no number passes.
    IsValid = v && MinValue <= *v && *v <= MaxValue;
    if (!IsValid) {
        // The error marker covers the whole text, for example position 0 and length 3 for "abc".
        ErrorMarkerPos = 0;
        ErrorMarkerLen = static_cast<int>(Value.size());
    }
}

// --- radio and check controls

void TNXWAdvOfficeRadioButton::SetComponentStyle(TTMSStyle AStyle)
{
    TAdvOfficeRadioButton::SetComponentStyle(AStyle);
    // Other styles keep the font colour the base class chose.
    if (AStyle == tsOffice2019Gray)
        SetFontColor(WinColor(kOffice2019GrayFont));
}

void TNXWAdvOfficeCheckBox::SetComponentStyle(TTMSStyle AStyle)
{
    TAdvOfficeCheckBox::SetComponentStyle(AStyle);
    if (AStyle == tsOffice2019Gray)
        SetFontColor(WinColor(kOffice2019GrayFont));
}

void TNXWAdvOfficeRadioGroup::SetComponentStyle(TTMSStyle AStyle)
{
    TAdvOfficeRadioGroup::SetComponentStyle(AStyle);
    // The border follows every style, but the font colour is replaced only for the two styles
    // below; update() repaints for the border change.
    SetBorderColor(StyleFormColor(AStyle));
    if (AStyle == tsOffice2019Gray)
        SetFontColor(WinColor(kOffice2019GrayFont));
    else if (AStyle == tsOffice2016Gray)
        SetFontColor(WinColor(clWindowText));
    update();
}

// --- TNXWCustomLabel

TNXWCustomLabel::TNXWCustomLabel(QWidget *parent)
    : QLabel(parent)
{
    // Takes the starting height from the initial font, so that the first ChangeScale has a base.
    rememberFontHeight();
}

void TNXWCustomLabel::SetColor(TColor color)
{
    fColor = color;
    update();
}

void TNXWCustomLabel::rememberFontHeight()
{
    // QFontInfo gives the pixel size of the font as resolved, even when the font was given in
    // points.
    fFontHeight = QFontInfo(font()).pixelSize();
}

void TNXWCustomLabel::ChangeScale(int M, int D)
{
    // A zero divisor would make the scaled values meaningless, so the call does nothing.
    if (D == 0)
        return;
    // The class library's own rescaling: position and size.
    const auto scaled = [M, D](int v) { return RoundHalfEven(static_cast<double>(v) * M / D); };
    setGeometry(scaled(x()), scaled(y()), scaled(width()), scaled(height()));
    // Scaled from the kept integer height, not the current font, and never below 1 pixel. For
    // example, a kept height of 15 with M = 120 and D = 96 gives 18.75, which rounds to 19.
    const int height = std::max(1, RoundHalfEven(static_cast<double>(M) * fFontHeight / D));
    QFont f = font();
    f.setPixelSize(height);
    {
        // fScaling is true only while setFont runs, so the FontChange event it causes does not
        // overwrite fFontHeight; the new height is stored explicitly on the next line.
        const tvxl::Temporarily<bool> scaling(fScaling, true);
        setFont(f);
    }
    fFontHeight = height;
}

void TNXWCustomLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // A font set from outside ChangeScale becomes the new kept height.
    if (event->type() == QEvent::FontChange && !fScaling)
        rememberFontHeight();
}

QColor TNXWCustomLabel::TextColor() const
{
    // The default text colour is the palette's window text; TNXWNegLabel overrides it.
    return palette().color(QPalette::WindowText);
}

void TNXWCustomLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // With clNone the background is left unpainted.
    if (fColor != clNone)
        p.fillRect(rect(), WinColor(fColor));
    // The label's margin is taken off every side, on top of the contents rectangle.
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    // TextShowMnemonic draws an '&' as an underline under the next character instead of printing
    // it.
    int flags = static_cast<int>(alignment()) | Qt::TextShowMnemonic;
    QString t = text();
    if (wordWrap()) {
        flags |= Qt::TextWordWrap;
        // Text that does not fit is cut at its last blank or tab that leaves room for the ellipsis.
        const QFontMetrics fm = fontMetrics();
        // Each pass cuts at the last blank or tab, tries the cut text with "...", and stops if
        // that fits. Otherwise it drops the "..." so the next pass searches the plain text. For
        // "one two three", it tries "one two...", then "one...".
        while (!t.isEmpty() && fm.boundingRect(r, flags, t).height() > r.height()) {
            const int cut = std::max(t.lastIndexOf(QLatin1Char(' ')), t.lastIndexOf(QLatin1Char('\t')));
            // No blank, or a blank only at position 0, leaves nothing to cut at; the text is
            // elided to the rectangle's width instead.
            if (cut <= 0) {
                t = fm.elidedText(t, Qt::ElideRight, r.width());
                break;
            }
            t = t.left(cut) + QStringLiteral("...");
            if (fm.boundingRect(r, flags, t).height() <= r.height())
                break;
            t = t.left(cut);
        }
    }
    p.setFont(font());
    // A disabled label draws the text twice, light offset by one pixel to the right and down, then
    // dark on top, giving an engraved look.
    if (!isEnabled()) {
        p.setPen(palette().color(QPalette::Light));
        p.drawText(r.translated(1, 1), flags, t);
        p.setPen(palette().color(QPalette::Dark));
        p.drawText(r, flags, t);
        return;
    }
    // An enabled label goes through the virtual TextColor, which lets subclasses choose the colour
    // per state.
    p.setPen(TextColor());
    p.drawText(r, flags, t);
}

// --- TNXWNegLabel

TNXWNegLabel::TNXWNegLabel(QWidget *parent)
    : TNXWCustomLabel(parent)
{
    // Starts from the palette's window text; WinColorOf turns the QColor back into a TColor.
    fPositiveFontColor = WinColorOf(palette().color(QPalette::WindowText));
}

void TNXWNegLabel::SetNegativeColor(TColor color)
{
    fNegativeColor = color;
    update();
}

void TNXWNegLabel::SetNegativeFontColor(TColor color)
{
    fNegativeFontColor = color;
    update();
}

void TNXWNegLabel::SetPositiveFontColor(TColor color)
{
    fPositiveFontColor = color;
    update();
}

void TNXWNegLabel::SetFontColor(TColor color)
{
    QPalette p = palette();
    // setPalette causes a PaletteChange event, which changeEvent below uses to copy this colour
    // into fPositiveFontColor as well.
    p.setColor(QPalette::WindowText, WinColor(color));
    setPalette(p);
}

void TNXWNegLabel::Loaded()
{
    const int ppi = Screen().PixelsPerInch;
    // Only the size is scaled, by the screen's pixels per inch over 96: a 100-pixel width at 144
    // becomes 150. The position and the font are left alone.
    resize(RoundHalfEven(static_cast<double>(width()) * ppi / 96), RoundHalfEven(static_cast<double>(height()) * ppi / 96));
}

QColor TNXWNegLabel::TextColor() const
{
    // The negative font colour is used only when the background colour equals fNegativeColor
    // exactly; any other background uses the positive one.
    return WinColor(Color() == fNegativeColor ? fNegativeFontColor : fPositiveFontColor);
}

void TNXWNegLabel::changeEvent(QEvent *event)
{
    // The base handler runs first, so a font change still updates the kept height. A palette
    // change then overwrites any value given to SetPositiveFontColor.
    TNXWCustomLabel::changeEvent(event);
    // The font colour of a label is its palette's window text.
    if (event->type() == QEvent::PaletteChange)
        fPositiveFontColor = WinColorOf(palette().color(QPalette::WindowText));
}

// --- TNXWAdvLabel

void TNXWAdvLabel::SetComponentStyle(TTMSStyle AStyle)
{
    // Styles not listed below fall back to the system window-text colour.
    TColor c = clWindowText;
    switch (AStyle) {
    case tsOffice2016White:
    case tsOffice2019White:
        c = 0x505050;
        break;
    case tsOffice2016Black:
    case tsOffice2019Black:
        c = 0xA6A6A6;
        break;
    case tsOffice2019Gray:
        c = 0x424242;
        break;
    default:
        break;
    }
    // The colour goes into the palette's window text, which the base TextColor reads; setPalette
    // causes the repaint.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, WinColor(c));
    setPalette(p);
}

// --- TNXWAdvUpDown

void TNXWAdvUpDown::SetBorderColor(TColor color)
{
    fBorderColor = color;
    update();
}

void TNXWAdvUpDown::SetStyle(TAdvNXWStyle AStyle)
{
    // Both style setters do the same thing: only the border colour follows the style.
    SetBorderColor(StyleFormColor(AStyle));
}

void TNXWAdvUpDown::SetComponentStyle(TTMSStyle AStyle)
{
    SetBorderColor(StyleFormColor(AStyle));
}

void TNXWAdvUpDown::paintEvent(QPaintEvent *event)
{
    // The up-down paints itself first; the border is drawn over its edge afterwards.
    TUpDown::paintEvent(event);
    if (fBorderColor == clNone)
        return;
    QPainter p(this);
    // The pen has width 1, and its line style is code 0.
    p.setPen(CreateStylePen(fBorderColor, 1, 0));
    p.setBrush(Qt::NoBrush);
    const QRect r = rect();
    // Right and bottom are exclusive, as the outline's corners assume.
    const int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    // For a 20 × 10 widget the outline runs through (0,0), (19,0), (19,9) and (0,9), the outermost
    // pixels inside the widget.
    const QPointF corners[] = {QPointF(left, top), QPointF(right - 1, top), QPointF(right - 1, bottom - 1),
                               QPointF(left, bottom - 1)};
    p.drawPolygon(corners, 4);
}

// --- TNXWImageListBox

namespace {

// The box is the delegate's Qt parent, so the delegate is destroyed with the box, and the back
// pointer fBox stays valid as long as the delegate exists.
class ImageListBoxDelegate : public QStyledItemDelegate
{
public:
    explicit ImageListBoxDelegate(TNXWImageListBox *box)
        : QStyledItemDelegate(box), fBox(box)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Custom drawing is used when the owner draws rows, or when both an image list and an
        // image-index handler are present. Otherwise the default delegate paints the row.
        const bool custom = fBox->OnDrawItem || (fBox->ImageList() && fBox->OnGetImageIndex);
        if (!custom) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const tvxl::PainterState state(painter);
        // The model row is the list box's item index; selection comes from the view's option
        // state.
        fBox->DrawItem(index.row(), *painter, option.rect, option.state & QStyle::State_Selected);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Rows are at least 2 pixels taller than the glyphs, for example 18 for a 16-pixel image
        // list. A taller default height is kept.
        if (fBox->ImageList())
            s.setHeight(std::max(s.height(), fBox->ImageList()->Height() + 2));
        return s;
    }

private:
    TNXWImageListBox *fBox;
};

} // namespace

TNXWImageListBox::TNXWImageListBox(QWidget *parent)
    : QListWidget(parent)
{
    // The delegate is given the box as its parent and is deleted with it.
    setItemDelegate(new ImageListBoxDelegate(this));
}

void TNXWImageListBox::SetImageList(const TImageList *list)
{
    fImageList = list;
    // Re-lays out the items so that the row heights ask sizeHint again with the new list's glyph
    // height.
    doItemsLayout();
    viewport()->update();
}

void TNXWImageListBox::DrawItem(int Index, QPainter &Canvas, const QRect &Rect, bool Selected) const
{
    if (OnDrawItem) {
        // The owner's handler takes over the whole row; nothing else is drawn.
        OnDrawItem(Index, Canvas, Rect, Selected);
        return;
    }
    const QPalette pal = palette();
    Canvas.fillRect(Rect, pal.color(Selected ? QPalette::Highlight : QPalette::Base));
    Canvas.setPen(pal.color(Selected ? QPalette::HighlightedText : QPalette::Text));
    // A row without an item draws an empty text.
    const QString text = item(Index) ? item(Index)->text() : QString();
    if (!fImageList || !OnGetImageIndex) {
        // Without glyphs, the text starts 2 pixels in from the left.
        Canvas.drawText(Rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        return;
    }
    int imageIndex = -1;
    // The handler's sender is a non-const pointer, so the const-ness of this method is cast away
    // for it; the handler leaves the index at -1 when it sets nothing.
    OnGetImageIndex(Index, imageIndex, const_cast<TNXWImageListBox *>(this));
    // A negative index keeps the glyph's place empty, so texts line up whether or not a row has a glyph.
    const int top = Rect.top() + (Rect.height() - fImageList->Height()) / 2;
    if (imageIndex >= 0)
        fImageList->Draw(Canvas, Rect.left() + 1, top, imageIndex);
    // With 16-pixel glyphs and the row at x = 0, the text starts at 22. Its width loses the glyph
    // width plus 6 and never goes below 0.
    const QRect textRect(Rect.left() + 1 + fImageList->Width() + 5, Rect.top(),
                         std::max(0, Rect.width() - fImageList->Width() - 6), Rect.height());
    Canvas.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
}

// --- TNXWAdvToolbar

void TNXWAdvToolbar::SetBarColor(TColor color)
{
    // The colour is used for the separator line that paintEvent draws.
    fBarColor = color;
    update();
}

TNXWAdvToolbar::TBandSide TNXWAdvToolbar::BandSide() const
{
    // A floating bar always gets a top band, even when ShowCaption is off.
    if (ToolBarState() == tsFloating)
        return bsTopBand;
    if (!ShowCaption())
        return bsNoBand;
    const bool bottom = CaptionPosition() == cpBottom;
    if (DockAlign() == daTop || DockAlign() == daBottom)
        return bottom ? bsBottomBand : bsTopBand;
    return bottom ? bsRightBand : bsLeftBand;
}

QRect TNXWAdvToolbar::CaptionRect() const
{
    // Band thickness is CaptionHeight scaled from 96 pixels per inch to the screen: 15 at 120 ppi
    // is 18.75, which rounds to 19.
    const int band = RoundHalfEven(static_cast<double>(CaptionHeight()) * Screen().PixelsPerInch / 96);
    const QRect c = rect();
    switch (BandSide()) {
    case bsTopBand:
        return QRect(c.left(), c.top(), c.width(), band);
    case bsBottomBand:
        // The bottom band takes the last rows of the bar, starting band pixels above its lower
        // edge.
        return QRect(c.left(), c.top() + c.height() - band, c.width(), band);
    case bsLeftBand:
        return QRect(c.left(), c.top(), band, c.height());
    case bsRightBand:
        return QRect(c.left() + c.width() - band, c.top(), band, c.height());
    case bsNoBand:
        break;
    }
    // No band gives an empty rectangle, which paintOwnCaption takes as nothing to paint.
    return QRect();
}

QRect TNXWAdvToolbar::ButtonAreaRect() const
{
    // The button area is the whole bar minus the band on its side. For example, a 100-pixel-tall
    // bar with a 19-pixel top band leaves an area from y = 19 with a height of 81.
    const QRect band = CaptionRect();
    QRect r = rect();
    switch (BandSide()) {
    case bsTopBand:
        r.setTop(r.top() + band.height());
        break;
    case bsBottomBand:
        // For a bottom or right band only the size shrinks; the area keeps its top-left corner.
        r.setHeight(r.height() - band.height());
        break;
    case bsLeftBand:
        r.setLeft(r.left() + band.width());
        break;
    case bsRightBand:
        r.setWidth(r.width() - band.width());
        break;
    case bsNoBand:
        break;
    }
    return r;
}

TNXWAdvToolbar::TNXWAdvToolbar(QWidget *parent) : TAdvToolBar(parent)
{
    // Entering and leaving repaint the bar: its caption has colours for the pointer being over it.
    setAttribute(Qt::WA_Hover);
}

void TNXWAdvToolbar::SetCaptionColors(const std::optional<TToolbarCaptionColors> &Colors)
{
    // With no colours, paintOwnCaption does nothing and the base class's caption stays visible.
    fCaptionColors = Colors;
    update();
}

void TNXWAdvToolbar::paintOwnCaption(QPainter &Painter) const
{
    const QRect band = CaptionRect();
    if (!fCaptionColors || band.isEmpty())
        return;
    const TToolbarCaptionColors &c = *fCaptionColors;
    // WA_UnderMouse is kept up to date because the constructor sets WA_Hover; entering and leaving
    // then repaint the bar.
    const bool hot = testAttribute(Qt::WA_UnderMouse);
    const qint32 from = hot ? c.CaptionHot : c.Caption;
    // While hot, both ends are CaptionHot, so the fill is solid.
    const qint32 to = hot ? c.CaptionHot : c.CaptionTo;
    // Along the bar the band shades from top to bottom, at its side from left to right.
    const bool along = band.width() >= band.height();
    // A negative fill colour leaves the base class's fill showing.
    if (from >= 0) {
        // A gradient is drawn only when the end colour exists and differs from the start colour;
        // otherwise the fill is solid.
        if (to >= 0 && to != from) {
            QLinearGradient shade(band.topLeft(), along ? band.bottomLeft() : band.topRight());
            shade.setColorAt(0, WinColor(from));
            shade.setColorAt(1, WinColor(to));
            Painter.fillRect(band, shade);
        } else {
            Painter.fillRect(band, WinColor(from));
        }
    }
    const qint32 border = hot ? c.BorderHot : c.Border;
    if (border >= 0) {
        Painter.setPen(QPen(WinColor(border), 1));
        Painter.setBrush(Qt::NoBrush);
        // Shrunk by one pixel on the right and bottom so that the 1-pixel outline lies inside the
        // band.
        Painter.drawRect(band.adjusted(0, 0, -1, -1));
    }
    const qint32 text = hot ? c.TextHot : c.Text;
    // With no text colour, or an empty caption, the base class's caption text is left in place.
    if (text < 0 || Caption().isEmpty())
        return;
    // save and restore keep the rotation and pen from reaching the separator line that paintEvent
    // draws afterwards.
    Painter.save();
    Painter.setPen(WinColor(text));
    if (along) {
        Painter.drawText(band.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, Caption());
    } else {
        // A band at the side carries its caption turned upwards.
        Painter.translate(band.left(), band.bottom());
        // After moving to the bottom-left corner and turning by -90 degrees, x runs up along the
        // band and y runs to the right across it. The rectangle leaves 4 pixels at each end and
        // spans the band's full width.
        Painter.rotate(-90);
        Painter.drawText(QRect(4, 0, band.height() - 8, band.width()), Qt::AlignLeft | Qt::AlignVCenter, Caption());
    }
    Painter.restore();
}

void TNXWAdvToolbar::paintEvent(QPaintEvent *event)
{
    // The base class paints first; its caption is then overpainted by paintOwnCaption.
    TAdvToolBar::paintEvent(event);
    const QRect area = ButtonAreaRect();
    QPainter p(this);
    paintOwnCaption(p);
    p.setPen(QPen(WinColor(fBarColor), 1));
    // The separator sits in the second-to-last column of the button area: for an area from x = 0
    // with a width of 100, it is at x = 98.
    const int x = area.left() + area.width() - 2;
    p.drawLine(QPointF(x, area.top()), QPointF(x, area.top() + area.height()));
}
