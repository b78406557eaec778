/*
 * Wires the fill-pattern grid and preview into the dialog, and runs the lookup edit that shows and
 * changes a fill code. The grid box writes the pointer position into the dialog on every move and
 * press. A left release inside the box makes the dialog turn that position into a cell and then a
 * code, and setting the code repaints the preview, which reads the code and line colour back from
 * the dialog. The lookup keeps its own code, hands it to the dialog when its button is pressed and
 * takes the choice back after OK.
 */
#include "ui/fill_style.h"

#include "platform/common/numbers.h"
#include "ui/color_wheel.h"
#include "ui/fill_pattern_grid.h"
#include "ui/style_swatch.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

// The grid of patterns: keeps the pointer's last position, a click picks the cell under it.
class TFillPatternBox : public QWidget
{
public:
    explicit TFillPatternBox(TdlgAdvFillStyle *owner, QWidget *parent) : QWidget(parent), fOwner(owner)
    {
        // Tracking makes moves report even with no button held, so the stored position is current
        // when the release arrives.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        PaintFillPatternGrid(p, size(), palette().color(QPalette::Window));
    }
    void mouseMoveEvent(QMouseEvent *e) override { fOwner->fLastPos = e->position().toPoint(); }
    void mousePressEvent(QMouseEvent *e) override { fOwner->fLastPos = e->position().toPoint(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The release point only has to lie inside the box; the cell is taken from the last stored
        // position.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            fOwner->gridClicked();
    }

private:
    TdlgAdvFillStyle *fOwner;
};

namespace {

// The fill preview: the swatch of the chosen code over the whole box.
class FillPreview : public QWidget
{
public:
    FillPreview(const TdlgAdvFillStyle *owner, QWidget *parent) : QWidget(parent), fOwner(owner) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const int code = fOwner->FillPattern();
        // A code outside the grid's range leaves the preview unpainted.
        if (code < 0 || code >= FillCodeCount)
            return;
        QPainter p(this);
        DrawFillSwatch(p, QRect(QPoint(0, 0), QPoint(width(), height())), code, fOwner->LineColor());
    }

private:
    const TdlgAdvFillStyle *fOwner;
};

} // namespace

TdlgAdvFillStyle::TdlgAdvFillStyle(QWidget *parent) : TdlgAdvBasePanelNP(parent)
{
    SetName(QStringLiteral("dlgAdvFillStyle"));
    SetCaption(QStringLiteral("Select Fill Pattern"));
    SetINISection(QStringLiteral("Fill Style Dialog"));
    SetUseINI(true);
    PosSaver->DefaultWidth = 428;
    PosSaver->DefaultHeight = 327;
    resize(428, 327);

    fGrid = new TFillPatternBox(this, pnlDlgMain);
    auto *main = new QVBoxLayout(pnlDlgMain);
    main->setContentsMargins(8, 8, 8, 8);
    main->addWidget(fGrid);

    fPreviewPanel = new QFrame(pnlButtons);
    static_cast<QFrame *>(fPreviewPanel)->setFrameShape(QFrame::Box);
    lblSelected = new QLabel(QStringLiteral("Selected:"), fPreviewPanel);
    fPreview = new FillPreview(this, fPreviewPanel);
    auto *side = new QVBoxLayout(fPreviewPanel);
    side->setContentsMargins(4, 4, 4, 4);
    side->addWidget(lblSelected);
    side->addWidget(fPreview, 1);
    // Places the preview panel now that it exists; the override returns early while it does not.
    pnlButtonsResize();
}

void TdlgAdvFillStyle::SetFillPattern(int code)
{
    fFillPattern = code;
    fPreview->update();
}

void TdlgAdvFillStyle::SetLineColor(TColor color)
{
    fLineColor = color;
    fPreview->update();
}

void TdlgAdvFillStyle::gridClicked()
{
    // With a 400 by 350 grid each cell is 50 by 50, so a last position of (120, 60) is row 1,
    // column 2, which is cell 10 and code 11. The blank block and points off the cells give -1 and
    // change nothing.
    const int code = FillCodeOfCell(FillGridCellAt(fLastPos, fGrid->size()));
    if (code >= 0)
        SetFillPattern(code);
}

void TdlgAdvFillStyle::pnlButtonsResize()
{
    TdlgAdvBasePanelNP::pnlButtonsResize();
    if (!fPreviewPanel)
        return;
    // The panel starts 16 pixels below Cancel and keeps its right edge 8 pixels inside the button
    // bar. Its height runs to 16 pixels above the bar's bottom and never goes below zero.
    const int top = btnCancel->y() + btnCancel->height() + 16;
    // As wide as the buttons, or as its caption needs.
    const int width = std::max(btnCancel->width(), fPreviewPanel->sizeHint().width());
    pnlButtons->setMinimumWidth(std::max(pnlButtons->minimumWidth(), width + 16));
    fPreviewPanel->setGeometry(std::min(btnCancel->x(), pnlButtons->width() - width - 8), top, width,
                               std::max(pnlButtons->height() - 16 - top, 0));
}

TNXWAdvFillStyleLookup::TNXWAdvFillStyleLookup(QWidget *parent) : TAdvEditBtn(parent)
{
    SetStyle(fsWindows10);
}

void TNXWAdvFillStyleLookup::SetSelectedFill(int code)
{
    if (code == fSelectedFill)
        return;
    fSelectedFill = code;
    update();
}

void TNXWAdvFillStyleLookup::SetFillColor(TColor color)
{
    fFillColor = color;
    update();
}

void TNXWAdvFillStyleLookup::SetSelection(int AFill)
{
    // While the flag is set, DoChange does not read a code from the text.
    fInhibitChange = true;
    SetSelectedFill(AFill);
    fInhibitChange = false;
}

void TNXWAdvFillStyleLookup::SetStyle(int AStyle)
{
    SetBorderColor(ColorToQColor(StyleFormColor(AStyle)));
}

void TNXWAdvFillStyleLookup::DoClickBtn()
{
    if (OnClickBtn) {
        OnClickBtn();
        return;
    }
    if (!fFillDialog)
        return;
    // The dialog opens on the current code, and only an OK with a different code is taken over.
    fFillDialog->SetFillPattern(fSelectedFill);
    if (fFillDialog->ShowModal() == mrOk && fFillDialog->FillPattern() != fSelectedFill) {
        fInhibitChange = true;
        SetSelectedFill(fFillDialog->FillPattern());
        fInhibitChange = false;
        update();
    }
}

void TNXWAdvFillStyleLookup::DoChange()
{
    if (!fInhibitChange) {
        // Codes 0 (solid) and 53 are chosen in the dialog only.
        const std::optional<int> code = TryStrToInt(text());
        // Text that is not a number gives no code and leaves the selection as it is.
        if (code && *code >= 1 && *code <= 52)
            SetSelectedFill(*code);
    }
    update();
    TAdvEditBtn::DoChange();
}

void TNXWAdvFillStyleLookup::paintEvent(QPaintEvent *event)
{
    TAdvEditBtn::paintEvent(event);
    QPainter p(this);
    const QRect r = EditRect().adjusted(2, 2, -2, -2);
    // The corner is passed one past the inset rectangle's right and bottom, which QRect counts as
    // inside.
    DrawFillSwatch(p, QRect(r.topLeft(), QPoint(r.right() + 1, r.bottom() + 1)), fSelectedFill, fFillColor);
}
