/*
 * The colour edit keeps a selected colour and its name, shows the name as its text and paints a
 * swatch of the colour between the text and the button. A typed text that resolves to a colour
 * name becomes the selection as it changes, and leaving the edit rewrites the text to the selected
 * colour's name. The button runs the assigned handler, or else the colour dialog, whose answer is
 * taken only when it differs from the current colour. fSilent and fInhibitChange are raised only
 * for the length of a call, so that the edit's own text writes are not read back as typed input.
 */
#include "ui/color_lookup.h"

#include "platform/common/scope_guard.h"
#include "ui/color_select.h"
#include "ui/color_tables.h"
#include "ui/color_wheel.h"

#include <QPainter>

TNXWAdvColorLookup::TNXWAdvColorLookup(QWidget *parent) : TAdvEditBtn(parent)
{
    SetStyle(fsWindows10);
}

void TNXWAdvColorLookup::showName()
{
    setText(fSelectedColorName);
    update();
}

void TNXWAdvColorLookup::SetSelectedColor(TColor color)
{
    fSelectedColor = color;
    fSelectedColorName = GetColorName(color);
    showName();
}

void TNXWAdvColorLookup::SetSelection(TColor AColor, const QString &AName)
{
    fSelectedColor = AColor;
    fSelectedColorName = AName.isEmpty() ? GetColorName(AColor) : AName;
    // With fSilent raised, DoChange returns at once, so neither the lookup nor the base change
    // handling sees this write.
    const tvxl::Temporarily<bool> silent(fSilent, true);
    showName();
}

void TNXWAdvColorLookup::SetSelectColorDialog(TSelectColorDlg *dialog)
{
    fSelectColorDialog = dialog;
}

void TNXWAdvColorLookup::SetStyle(int AStyle)
{
    SetBorderColor(ColorToQColor(StyleFormColor(AStyle)));
}

void TNXWAdvColorLookup::DoClickBtn()
{
    if (OnClickBtn) {
        OnClickBtn();
        return;
    }
    TSelectColorDlg *dialog = fSelectColorDialog;
    if (!dialog)
        return;
    dialog->SelectedColor = fSelectedColor;
    dialog->SelectedColorName = fSelectedColorName;
    // The dialog's owner may free it while it shows: its answer is read only while it is still there.
    if (dialog->Execute() && fSelectColorDialog && dialog->SelectedColor != fSelectedColor) {
        fSelectedColor = dialog->SelectedColor;
        fSelectedColorName = dialog->SelectedColorName;
        // The name just set must not be parsed back; the base change handling still runs for this
        // write.
        const tvxl::Temporarily<bool> inhibit(fInhibitChange, true);
        showName();
    }
}

void TNXWAdvColorLookup::DoChange()
{
    if (fSilent)
        return;
    if (!fInhibitChange) {
        const TColor c = ColorNameToColor(text());
        // A text that names no colour, such as a half-typed name, leaves the last valid colour and
        // name in place.
        if (c != InvalidColorName) {
            fSelectedColor = c;
            fSelectedColorName = GetColorName(c);
        }
    }
    update();
    TAdvEditBtn::DoChange();
}

void TNXWAdvColorLookup::DoExit()
{
    {
        // The kept colour's name replaces whatever was typed, without the write being parsed back.
        const tvxl::Temporarily<bool> silent(fSilent, true);
        setText(GetColorName(fSelectedColor));
    }
    TAdvEditBtn::DoExit();
}

QRect TNXWAdvColorLookup::SwatchRect() const
{
    // The client rectangle inset by 2, its right edge moved left by the client height, as wide as it is high.
    const int right = width() - 2 - height();
    const int side = height() - 4;
    // For width 200 and height 24: right = 200 - 2 - 24 = 174 and side = 20, so the swatch spans x
    // 154 to 174 and y 2 to 22.
    return QRect(QPoint(right - side, 2), QPoint(right, height() - 2));
}

void TNXWAdvColorLookup::paintEvent(QPaintEvent *event)
{
    TAdvEditBtn::paintEvent(event);
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(ColorToQColor(fSelectedColor));
    const QRect r = SwatchRect();
    // The one-pixel shrink keeps the outline's right and bottom edges inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void TNXWAdvColorLookup::resizeEvent(QResizeEvent *event)
{
    TAdvEditBtn::resizeEvent(event);
    // The text's extra right margin follows the height, which the swatch's place is derived from.
    SetExtraRightMargin(std::max(height(), 0));
}
