/*
 * Runs the line and arrow properties dialog: line style, width and colour controls, plus an arrow
 * group that attaches the arrow to one of the given comments at one of eight points. The comment
 * text is parsed into a combo box and a list of colours kept in the same order, and choosing a
 * comment copies its colour into the line colour. The attachment point comes from either an
 * up-down or a click on the picker box. Steps past either end are wrapped by an event posted back
 * to the form, and resize events on both panels drive the fixed layout.
 */
#include "ui/line_style_dialog.h"

#include "core/annotation.h"
#include "core/string_list.h"
#include "platform/common/numbers.h"
#include "platform/vcl/window_message.h"
#include "ui/color_lookup.h"
#include "ui/color_select.h"
#include "ui/color_wheel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>

#include <cmath>
#include <limits>

namespace {

// The up-down posts this to the form so that stepping past either end wraps round after the step is done.
constexpr int WM_UPDOWN_STEP = WM_USER + 10;

// The arrow group's height is used both to place it at the bottom of the main panel and to shrink
// the form when the group is hidden.
constexpr int ArrowGroupHeight = 170;

} // namespace

// Checks the eight points 0 to 7 in turn. The strict comparison keeps the lowest index when two
// points are equally close.
int NearestAttachmentPoint(const QRect &Box, const QPoint &P)
{
    int best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (int k = 0; k < 8; ++k) {
        const QPoint a = CommentAttachmentPoint(Box, k);
        const double d = std::hypot(double(a.x() - P.x()), double(a.y() - P.y()));
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

// The stand-in for a comment box: the box, and a red square round the chosen attachment point.
class TCommentPositionBox : public QWidget
{
public:
    explicit TCommentPositionBox(TdlgAdvLineStyle *owner, QWidget *parent) : QWidget(parent), fOwner(owner) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const QRect box = fOwner->PickerBox();
        p.setPen(QPen(Qt::black, 2));
        p.drawRect(box);
        const int position = fOwner->AssociatedLocation();
        // Positions 1 to 7 go through CommentAttachmentPoint; any other value, 0 included, marks
        // the box's top-left corner.
        const QPoint at = position >= 1 && position <= 7 ? CommentAttachmentPoint(box, position) : box.topLeft();
        p.setPen(QPen(Qt::red, 1));
        // The marker is a square reaching 8 pixels out from the point on each side.
        p.drawRect(QRect(at - QPoint(8, 8), at + QPoint(8, 8)));
    }
    // The press position is what pickerClicked uses; the release only has to land inside the box.
    void mousePressEvent(QMouseEvent *e) override { fOwner->fPressPos = e->position().toPoint(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            fOwner->pickerClicked();
    }

private:
    TdlgAdvLineStyle *fOwner;
};

TdlgAdvLineStyle::TdlgAdvLineStyle(QWidget *parent) : TdlgAdvBasePanelNP(parent)
{
    SetName(QStringLiteral("dlgAdvLineStyle"));
    SetBorderStyle(bsSizeable);
    SetINISection(QStringLiteral("Line Style Dialog"));
    PosSaver->UsePlacement = false;
    PosSaver->DefaultWidth = 332;
    PosSaver->DefaultHeight = 400;
    setMinimumSize(330, 400);
    // This size is below the minimum just set, so Qt raises it to 330 by 400.
    resize(312, 370);

    lblLineStyle = new QLabel(QStringLiteral("Style:"), pnlDlgMain);
    cmbLineStyle = new TNXWAdvComboBox(pnlDlgMain);
    cmbLineStyle->addItems({QStringLiteral("Solid"), QStringLiteral("Dash"), QStringLiteral("Dot"),
                            QStringLiteral("Dash Dot"), QStringLiteral("Dash Dot Dot")});
    lblLineWidth = new QLabel(QStringLiteral("Width:"), pnlDlgMain);
    seLineWidth = new QSpinBox(pnlDlgMain);
    seLineWidth->setRange(1, 8);
    seLineWidth->setValue(2);
    lblLineColor = new QLabel(QStringLiteral("Color:"), pnlDlgMain);
    cmbLineColor = new TNXWAdvColorLookup(pnlDlgMain);

    pnlArrow = new QWidget(pnlDlgMain);
    chkAttach = new QCheckBox(QStringLiteral("Attach Arrow to Comment"), pnlArrow);
    chkAttach->setChecked(true);
    lblSelectComment = new QLabel(QStringLiteral("Select Comment:"), pnlArrow);
    cmbComment = new QComboBox(pnlArrow);
    lblArrowStart = new QLabel(QStringLiteral("Arrow Start Postion:"), pnlArrow);
    pbComment = new TCommentPositionBox(this, pnlArrow);
    udComment = new QSpinBox(pnlArrow);
    // The range reaches one past each end of 0 to 7, so a step past an end lands on -1 or 8, which
    // event() then wraps round.
    udComment->setRange(-1, 8);
    udComment->setValue(0);
    lblSelectComment->hide();
    cmbComment->hide();
    // Both panels are laid out by hand from their resize events, which eventFilter forwards to
    // layoutMain and layoutArrowGroup.
    pnlDlgMain->installEventFilter(this);
    pnlArrow->installEventFilter(this);

    // OK and Cancel sit in the button bar, centred as a pair.
    pnlButtons->resize(pnlButtons->width(), 41);
    SetButtonsAlign(alBottom);
    setTabOrder(btnOK, btnCancel);

    connect(chkAttach, &QCheckBox::toggled, this, [this] { attachToggled(); });
    connect(cmbComment, qOverload<int>(&QComboBox::activated), this, [this](int i) { commentChosen(i); });
    // The flag stops a value set from code, including the wrap itself, from posting another step.
    connect(udComment, qOverload<int>(&QSpinBox::valueChanged), this, [this] {
        if (!fSettingLocation)
            QApplication::postEvent(this, new QEvent(MessageEventType(WM_UPDOWN_STEP)));
    });
    ThemeLineControls(afsDialog, cmbLineStyle, cmbLineColor, seLineWidth);

    SetShowArrow(true);
    updatePositionControls();
    layoutMain();
}

int TdlgAdvLineStyle::LineStyle() const
{
    return cmbLineStyle->currentIndex();
}

void TdlgAdvLineStyle::SetLineStyle(int Value)
{
    // An out-of-range value clears the selection, and LineStyle then returns -1.
    cmbLineStyle->setCurrentIndex(Value >= 0 && Value < cmbLineStyle->count() ? Value : -1);
}

int TdlgAdvLineStyle::LineWidth() const
{
    return seLineWidth->value();
}

void TdlgAdvLineStyle::SetLineWidth(int Value)
{
    // A width outside 1 to 8 is ignored and the spin box keeps its value.
    if (Value >= 1 && Value <= 8)
        seLineWidth->setValue(Value);
}

TColor TdlgAdvLineStyle::LineColor() const
{
    return cmbLineColor->SelectedColor();
}

void TdlgAdvLineStyle::SetLineColor(TColor Value)
{
    cmbLineColor->SetSelection(Value, QString());
}

TSelectColorDlg *TdlgAdvLineStyle::SelectColorDlg() const
{
    return cmbLineColor->SelectColorDialog();
}

void TdlgAdvLineStyle::SetSelectColorDlg(TSelectColorDlg *Value)
{
    cmbLineColor->SetSelectColorDialog(Value);
}

bool TdlgAdvLineStyle::ShowArrow() const
{
    // isHidden reads the panel's own flag, so the answer holds even before the form is shown.
    return !pnlArrow->isHidden();
}

void TdlgAdvLineStyle::SetShowArrow(bool Value)
{
    pnlArrow->setVisible(Value);
    if (Value) {
        SetCaption(QStringLiteral("Arrow Properties"));
        HelpContext = 6450;
    } else {
        SetCaption(QStringLiteral("Annotation Line Properties"));
        HelpContext = 6470;
        // Hiding the arrow group takes its height off the minimum and the default: a 400-pixel
        // form becomes 230.
        const int h = height() - ArrowGroupHeight;
        setMinimumHeight(h);
        PosSaver->DefaultHeight = h;
    }
}

void TdlgAdvLineStyle::SetCommentLines(const QString &Value)
{
    fCommentLines = Value;
    lColors.clear();
    cmbComment->clear();
    TStringList lines;
    // Each line is "colour,text": for "255,Note A" the colour is 255 and the item reads "Note A".
    // A line with no comma gets empty text and is read whole as the colour, which falls back to 0
    // when it is not a number. lColors stays index-aligned with the combo items.
    lines.SetText(Value);
    slComments = lines.Lines();
    // Unchecking emits toggled when the box was checked, and attachToggled then hides the comment
    // chooser.
    chkAttach->setChecked(false);
    chkAttach->setEnabled(!slComments.isEmpty());
    for (const QString &line : std::as_const(slComments)) {
        QString rest = line;
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        const QString colourText = comma < 0 ? rest : rest.left(comma);
        rest = comma < 0 ? QString() : rest.mid(comma + 1);
        const TColor colour = StrToIntDef(colourText, 0);
        cmbComment->addItem(rest);
        // Each comment is listed in its own colour.
        cmbComment->setItemData(cmbComment->count() - 1, ColorToQColor(colour), Qt::ForegroundRole);
        lColors.append(colour);
    }
    // With no comment chosen, the position controls stay hidden.
    cmbComment->setCurrentIndex(-1);
    updatePositionControls();
}

bool TdlgAdvLineStyle::AssociatedArrow() const
{
    return chkAttach->isChecked();
}

void TdlgAdvLineStyle::SetAssociatedArrow(bool Value)
{
    chkAttach->setChecked(Value);
}

int TdlgAdvLineStyle::AssociatedComment() const
{
    // Gives -1 when the arrow is not attached or no comment is selected.
    return chkAttach->isChecked() ? cmbComment->currentIndex() : -1;
}

void TdlgAdvLineStyle::SetAssociatedComment(int Value)
{
    // A negative value unchecks attachment. A value past the last comment leaves attachment on
    // with no comment selected.
    chkAttach->setChecked(Value >= 0);
    if (chkAttach->isChecked() && Value < cmbComment->count())
        cmbComment->setCurrentIndex(Value);
    else
        cmbComment->setCurrentIndex(-1);
    updatePositionControls();
}

int TdlgAdvLineStyle::AssociatedLocation() const
{
    return udComment->value();
}

void TdlgAdvLineStyle::SetAssociatedLocation(int Value)
{
    // The flag keeps setValue from posting the wrap event.
    fSettingLocation = true;
    udComment->setValue(Value);
    fSettingLocation = false;
    pbComment->update();
}

void TdlgAdvLineStyle::attachToggled()
{
    const bool on = chkAttach->isChecked();
    lblSelectComment->setVisible(on);
    cmbComment->setVisible(on);
    updatePositionControls();
}

void TdlgAdvLineStyle::updatePositionControls()
{
    // The label's own hidden flag stands for the attach box being on. The position controls show
    // only when that is so and a comment is chosen.
    const bool show = !lblSelectComment->isHidden() && cmbComment->currentIndex() >= 0;
    lblArrowStart->setVisible(show);
    pbComment->setVisible(show);
    udComment->setVisible(show);
}

void TdlgAdvLineStyle::commentChosen(int Index)
{
    // The chosen comment's colour becomes the line colour, provided the index has an entry in
    // lColors.
    if (Index >= 0 && Index < lColors.size())
        SetLineColor(lColors.at(Index));
    updatePositionControls();
}

QRect TdlgAdvLineStyle::PickerBox() const
{
    // The box is inset 12 pixels from each edge of the picker.
    return QRect(QPoint(12, 12), QPoint(pbComment->width() - 12, pbComment->height() - 12));
}

void TdlgAdvLineStyle::pickerClicked()
{
    // Sets the nearest of the eight points, 0 to 7, as the location and repaints the picker.
    SetAssociatedLocation(NearestAttachmentPoint(PickerBox(), fPressPos));
}

bool TdlgAdvLineStyle::event(QEvent *event)
{
    // A step up from 7 arrives as 8 and becomes 0, and a step down from 0 arrives as -1 and
    // becomes 7. The event is consumed here.
    if (event->type() == MessageEventType(WM_UPDOWN_STEP)) {
        const int position = udComment->value();
        if (position >= 8)
            SetAssociatedLocation(0);
        else if (position <= -1)
            SetAssociatedLocation(7);
        else
            pbComment->update();
        return true;
    }
    return TdlgAdvBasePanelNP::event(event);
}

void TdlgAdvLineStyle::pnlButtonsResize()
{
    // OK ends 4 pixels left of the bar's centre and Cancel starts 8 pixels after it, so equal
    // buttons straddle the centre.
    btnOK->move(pnlButtons->width() / 2 - btnOK->width() - 4, 4);
    btnCancel->move(btnOK->x() + btnOK->width() + 8, 4);
}

bool TdlgAdvLineStyle::eventFilter(QObject *watched, QEvent *event)
{
    // The resize is still passed on to the base filter after the layout.
    if (event->type() == QEvent::Resize) {
        if (watched == pnlDlgMain)
            layoutMain();
        else if (watched == pnlArrow)
            layoutArrowGroup();
    }
    return TdlgAdvBasePanelNP::eventFilter(watched, event);
}

void TdlgAdvLineStyle::layoutMain()
{
    // Returns until the arrow panel has been created.
    if (!pnlArrow)
        return;
    const int w = pnlDlgMain->width();
    const int indent = kLineControlsIndent;
    LayoutLineControls(w, lblLineStyle, lblLineWidth, lblLineColor, cmbLineStyle, seLineWidth);
    // The colour lookup sits at y 74 and runs from the indent to the width spin box's right edge,
    // at least 20 pixels wide.
    cmbLineColor->setGeometry(indent, 74, std::max(seLineWidth->x() + seLineWidth->width() - indent, 20), 22);
    // The arrow group sits at the bottom, but its top never rises above 104: a main height of 300
    // puts it at 130.
    pnlArrow->setGeometry(0, std::max(pnlDlgMain->height() - ArrowGroupHeight, 104), w, ArrowGroupHeight);
}

void TdlgAdvLineStyle::layoutArrowGroup()
{
    const int margin = 8;
    const int w = pnlArrow->width();
    chkAttach->setGeometry(margin, 4, std::max(w - 2 * margin, 20), 20);
    lblSelectComment->move(margin, 28);
    cmbComment->setGeometry(margin, 44, chkAttach->width(), 22);
    lblArrowStart->move(margin, 72);
    // The up-down is right-aligned with the check box. The picker fills the space to its left,
    // leaving an 8-pixel gap before it.
    udComment->setGeometry(chkAttach->x() + chkAttach->width() - 40, 88, 40, 24);
    const int top = 88;
    // The picker's height stops 14 pixels above the group's bottom, with a floor of 20: a
    // 170-pixel group gives 68.
    pbComment->setGeometry(margin, top, std::max(udComment->x() - 2 * margin, 20),
                           std::max(pnlArrow->height() - top - 6 - margin, 20));
}
