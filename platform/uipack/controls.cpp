/*
 * Qt widgets with fills, borders and captions in Windows-style colour values, which are converted
 * through WinColor; clNone means that part is not painted. The panel and the group box paint
 * themselves. The combo boxes let the style paint and then draw a border on top. The glow button
 * passes its ModalResult to the form it sits on and takes up the glow style sheet when it is
 * polished. The tree combo box shows a header-less tree of a standard item model and can tint its
 * arrow area.
 */
#include "platform/uipack/controls.h"

#include "platform/uipack/theme.h"
#include "platform/vcl/form.h"
#include "platform/vcl/image_list.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QTreeView>

void DrawControlBorder(QWidget *w, qint32 color)
{
    if (color == clNone)
        return;
    // Four strips a pixel wide rather than a line: a line is thinner than the pixel at a scale above 100 % and lets
    // the style's frame show inside it.
    QPainter p(w);
    const QColor c = WinColor(color);
    const QRect r = w->rect();
    // Strips for top, bottom, left and right; r.bottom() and r.right() are the last pixel row and
    // column.
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
}

// --- TAdvPanel

TAdvPanel::TAdvPanel(QWidget *parent)
    : QWidget(parent)
{
}

void TAdvPanel::SetColor(qint32 color)
{
    fColor = color;
    update();
}

void TAdvPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), WinColor(fColor));
}

// --- TAdvGlowButton

TAdvGlowButton::TAdvGlowButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        // A ModalResult of 0 does nothing. Any other value goes to the window if it is a TForm.
        if (ModalResult == 0)
            return;
        if (auto *form = qobject_cast<TForm *>(window()))
            form->SetModalResult(ModalResult);
    });
}

bool TAdvGlowButton::event(QEvent *e)
{
    // A button made on a form after the form's style changed takes that style up before its first showing.
    if (e->type() == QEvent::Polish) {
        const QString sheet = GlowButtonStyleSheet(this);
        // The sheet is set only when it differs, so it is not re-applied on every polish.
        if (styleSheet() != sheet)
            setStyleSheet(sheet);
    }
    return QPushButton::event(e);
}

void TAdvGlowButton::SetImages(const TImageList *images)
{
    fImages = images;
    updateGlyph();
}

void TAdvGlowButton::SetImageIndex(int index)
{
    fImageIndex = index;
    updateGlyph();
}

void TAdvGlowButton::updateGlyph()
{
    // A missing image list or an index out of range clears the icon.
    if (!fImages || fImageIndex < 0 || fImageIndex >= fImages->Count()) {
        setIcon(QIcon());
        return;
    }
    setIcon(QIcon(QPixmap::fromImage(fImages->Image(fImageIndex))));
    // The icon size follows the image list, not the button.
    setIconSize(QSize(fImages->Width(), fImages->Height()));
}

// --- TAdvGroupBox

TAdvGroupBox::TAdvGroupBox(QWidget *parent)
    : QWidget(parent)
{
}

void TAdvGroupBox::SetCaption(const QString &caption)
{
    fCaption = caption;
    update();
}

void TAdvGroupBox::SetShowBorder(bool show)
{
    fShowBorder = show;
    update();
}

void TAdvGroupBox::SetBorderColor(qint32 color)
{
    fBorderColor = color;
    update();
}

void TAdvGroupBox::SetColor(qint32 color)
{
    fColor = color;
    update();
}

QColor TAdvGroupBox::FontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TAdvGroupBox::SetFontColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void TAdvGroupBox::SetComponentStyle(TTMSStyle AStyle)
{
    SetColor(WinColorOf(ThemeOf(AStyle).Panel));
}

void TAdvGroupBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (fColor != clNone)
        p.fillRect(rect(), WinColor(fColor));
    // The border starts at half the caption height, so its top line runs through the caption's
    // middle; a 16-pixel font puts it at y 8.
    const int captionHeight = fCaption.isEmpty() ? 0 : fontMetrics().height();
    if (fShowBorder && fBorderColor != clNone) {
        p.setPen(WinColor(fBorderColor));
        p.drawRect(rect().adjusted(0, captionHeight / 2, -1, -1));
    }
    if (!fCaption.isEmpty()) {
        // The caption box starts at x 8 and is the text width plus 8 wide. It is filled with the
        // box colour, or with the palette's window colour, so the border line is hidden behind the
        // text.
        const int w = fontMetrics().horizontalAdvance(fCaption) + 8;
        const QRect r(8, 0, w, captionHeight);
        if (fColor != clNone)
            p.fillRect(r, WinColor(fColor));
        else
            p.fillRect(r, palette().color(QPalette::Window));
        p.setPen(FontColor());
        p.drawText(r, Qt::AlignCenter, fCaption);
    }
}

// --- TAdvComboBox

TAdvComboBox::TAdvComboBox(QWidget *parent)
    : QComboBox(parent)
{
}

void TAdvComboBox::SetBorderColor(qint32 color)
{
    fBorderColor = color;
    update();
}

void TAdvComboBox::SetColor(qint32 color)
{
    fColor = color;
    QPalette p = palette();
    // The colour is written to both Base and Button, covering the field and the drop button.
    p.setColor(QPalette::Base, WinColor(color));
    p.setColor(QPalette::Button, WinColor(color));
    setPalette(p);
}

QColor TAdvComboBox::FontColor() const
{
    return palette().color(QPalette::Text);
}

void TAdvComboBox::SetFontColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    p.setColor(QPalette::ButtonText, color);
    setPalette(p);
}

void TAdvComboBox::SetComponentStyle(TTMSStyle AStyle)
{
    SetFontColor(ThemeOf(AStyle).Text);
}

void TAdvComboBox::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    // The border is drawn after the style's painting, so it lies on top.
    DrawControlBorder(this, fBorderColor);
}

// --- TAdvTreeComboBox

TAdvTreeComboBox::TAdvTreeComboBox(QWidget *parent)
    : TAdvComboBox(parent), fModel(new QStandardItemModel(this)), fTree(new QTreeView)
{
    fTree->header()->hide();
    setModel(fModel);
    // setView makes the combo box the tree view's owner; the view was created without a parent.
    setView(fTree);
}

void TAdvTreeComboBox::SetButtonColor(qint32 color)
{
    fButtonColor = color;
    update();
}

void TAdvTreeComboBox::paintEvent(QPaintEvent *event)
{
    TAdvComboBox::paintEvent(event);
    if (fButtonColor == clNone)
        return;
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The arrow rectangle comes from the current style.
    const QRect arrow = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, this);
    QPainter p(this);
    // The fill is inset by one pixel, leaving the border visible.
    p.fillRect(arrow.adjusted(0, 1, -1, -1), WinColor(fButtonColor));
    QStyleOption a;
    a.initFrom(this);
    // The arrow is drawn in the middle half of that area.
    a.rect = arrow.adjusted(arrow.width() / 4, arrow.height() / 4, -arrow.width() / 4, -arrow.height() / 4);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &a, &p, this);
}
