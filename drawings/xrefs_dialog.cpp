/*
 * Shows a drawing's external references in a three-column grid of file name, loaded state and
 * path, under a fixed header row. The grid is filled from the collection each time the dialog is
 * shown, and a Copy button puts the whole grid on the clipboard as tab-separated text. The header
 * row's column borders can be dragged, and the last column always takes up the width left over.
 * The widths of the first two columns are saved and restored with the dialog's position.
 * ShowExternalReferences builds the dialog from the caller's settings, shows it modally and
 * returns its modal result.
 */
#include "drawings/xrefs_dialog.h"

#include "platform/uipack/string_grid.h"
#include "takeoff/drawing_dialog_events.h"
#include "ui/dialog_setup.h"
#include "ui/themed_controls.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>

namespace {

enum : int { colFileName, colLoaded, colPath, kColumns };
// Starting widths for the three columns; the path column's width is replaced by whatever is left
// over as soon as the grid stretches it.
constexpr int kDesignWidths[kColumns] = {107, 64, 259};
// How near a column border a press in the header row takes the border.
constexpr int kBorderGrip = 4;
// The narrowest width any column gets, whether it is dragged, stretched or restored from saved
// settings.
constexpr int kMinColumn = 16;

// The references grid: the header row's column borders are dragged to size the columns, and the last column takes
// whatever width the others leave.
class TXRefGrid : public TAdvStringGrid
{
public:
    using TAdvStringGrid::TAdvStringGrid;

protected:
    void Resize() override { stretchLast(); }
    void ColWidthsChanged() override { stretchLast(); }

    // A press on a column border starts a drag and is kept from the base grid, so it does not
    // begin a cell selection.
    void mousePressEvent(QMouseEvent *event) override
    {
        fDragged = borderAt(event->position().toPoint());
        if (fDragged < 0)
            TAdvStringGrid::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        const QPoint at = event->position().toPoint();
        if (fDragged >= 0) {
            // The new width is the pointer's x minus the column's left edge; with the column
            // starting at 107, x = 200 gives 93, and x = 110 would give 3, which is raised to 16.
            SetColWidths(fDragged, std::max(kMinColumn, at.x() - columnViewportPosition(fDragged)));
            return;
        }
        // Outside a drag, the cursor turns into a split arrow over any border that can be grabbed.
        viewport()->setCursor(borderAt(at) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
        TAdvStringGrid::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Releasing the button ends a drag and is swallowed, matching the press the base grid
        // never saw.
        if (fDragged >= 0) {
            fDragged = -1;
            return;
        }
        TAdvStringGrid::mouseReleaseEvent(event);
    }

private:
    // The column whose right border is under the point in the header row; -1 elsewhere. The last column stretches.
    int borderAt(const QPoint &at) const
    {
        // Only the header row has grippable borders: an empty grid, or a point below row 0's
        // bottom edge, finds nothing.
        if (RowCount() == 0 || at.y() >= rowViewportPosition(0) + rowHeight(0))
            return -1;
        // With column 0 starting at 0 and 107 wide, x from 103 to 111 picks column 0. The last
        // column is left out because its width is always computed.
        for (int c = 0; c < ColCount() - 1; ++c)
            if (std::abs(at.x() - (columnViewportPosition(c) + columnWidth(c))) <= kBorderGrip)
                return c;
        return -1;
    }
    void stretchLast()
    {
        const int last = ColCount() - 1;
        if (last < 0)
            return;
        int used = 0;
        for (int c = 0; c < last; ++c)
            used += columnWidth(c);
        // With a client width of 500 and the first two columns at 107 and 64, the last column gets
        // 329; it never gets less than kMinColumn.
        const int width = std::max(kMinColumn, ClientWidth() - used);
        // The width is set only when it differs, so calling this again with an unchanged layout
        // changes nothing.
        if (columnWidth(last) != width)
            SetColWidths(last, width);
    }

    // -1 while no border is being dragged, otherwise the column being sized.
    int fDragged = -1;
};

} // namespace

Tdlg_XRefs::Tdlg_XRefs(QWidget *parent) : TdlgAdvBasePanelNP(parent)
{
    SetUpDialog(*this, {QStringLiteral("dlg_XRefs"), QStringLiteral("External References"),
                        QStringLiteral("External References Dialog"), QSize(550, 300), QSize(550, 300)});
    SetBorderStyle(bsSizeable);

    sgXRefs = new TXRefGrid(pnlDlgMain);
    sgXRefs->SetColCount(kColumns);
    sgXRefs->SetRowCount(1);
    sgXRefs->SetFixedRows(1);
    sgXRefs->SetFixedCols(0);
    sgXRefs->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect | goColSizing);
    for (int c = 0; c < kColumns; ++c)
        sgXRefs->SetColWidths(c, kDesignWidths[c]);
    // The header row keeps the grid's own font; the references are in the dialog's size.
    sgXRefs->OnGetCellColor = [this](int ARow, int, TGridDrawState, QBrush &, QFont &AFont, QColor &) {
        // Row 0 is the header and keeps its font; only the reference rows get the dialog's point
        // size.
        if (ARow > 0)
            AFont.setPointSizeF(font().pointSizeF());
    };
    auto *layout = new TAlignLayout(pnlDlgMain);
    layout->SetAlign(sgXRefs, alClient);

    // OK is the only way the dialog closes with a result, which is always mrOk.
    btnCancel->hide();
    btnOK->ModalResult = mrOk;
    btnCopy = new TNXWAdvGlowButton(QStringLiteral("Copy"), pnlButtons);
    btnCopy->resize(btnOK->size());
    connect(btnCopy, &QPushButton::clicked, this, [this] { CopyClick(); });
    setTabOrder(sgXRefs, btnOK);
    setTabOrder(btnOK, btnCopy);
}

void Tdlg_XRefs::fillGrid()
{
    // A null collection leaves only the header row.
    const size_t count = FXRefCollection ? FXRefCollection->size() : 0;
    sgXRefs->BeginUpdate();
    sgXRefs->ClearCells();
    sgXRefs->SetRowCount(int(count) + 1);
    sgXRefs->SetFixedRows(1);
    sgXRefs->SetCells(colFileName, 0, QStringLiteral("Filename"));
    sgXRefs->SetCells(colLoaded, 0, QStringLiteral("Loaded"));
    sgXRefs->SetCells(colPath, 0, QStringLiteral("Path"));
    for (size_t i = 0; i < count; ++i) {
        const TXRefInfo &ref = (*FXRefCollection)[i];
        const int row = int(i) + 1;
        sgXRefs->SetCells(colFileName, row, ref.FileName);
        sgXRefs->SetCells(colLoaded, row, ref.Loaded ? QStringLiteral("Yes") : QStringLiteral("No"));
        // A reference that is not loaded shows no path.
        sgXRefs->SetCells(colPath, row, ref.Loaded ? ref.Path : QString());
    }
    sgXRefs->EndUpdate();
}

void Tdlg_XRefs::FormShow()
{
    TdlgAdvBasePanelNP::FormShow();
    fillGrid();
    // Called again after filling the grid, so the Copy button is put in place under OK once the
    // dialog is showing.
    pnlButtonsResize();
}

void Tdlg_XRefs::pnlButtonsResize()
{
    TdlgAdvBasePanelNP::pnlButtonsResize();
    // btnCopy is null until the constructor creates it, so a resize before then has nothing to
    // move.
    if (btnCopy)
        btnCopy->move(btnOK->x(), btnOK->y() + btnOK->height() * 3 / 2);
}

// The header row is included, cells are separated by tabs, and every row, the last one too, ends
// in a newline.
QString Tdlg_XRefs::GridText() const
{
    QStringList rows;
    for (int r = 0; r < sgXRefs->RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < sgXRefs->ColCount(); ++c)
            cells << sgXRefs->Cells(c, r);
        rows << cells.join(QLatin1Char('\t'));
    }
    return rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void Tdlg_XRefs::CopyClick()
{
    QGuiApplication::clipboard()->setText(GridText());
}

// Only the first two columns are restored, because the path column's width comes from stretching.
// Each column falls back to its current width when nothing is saved, and a stored width below 16
// is raised to 16.
void Tdlg_XRefs::PosSaverRestoring(void *Sender)
{
    TdlgAdvBasePanelNP::PosSaverRestoring(Sender);
    for (int c : {colFileName, colLoaded}) {
        const int width = PosSaver->restoreInteger(QStringLiteral("Grid Col %1 Width").arg(c), sgXRefs->ColWidths(c));
        sgXRefs->SetColWidths(c, std::max(kMinColumn, width));
    }
}

void Tdlg_XRefs::PosSaverSaving(void *Sender)
{
    TdlgAdvBasePanelNP::PosSaverSaving(Sender);
    for (int c : {colFileName, colLoaded})
        PosSaver->saveInteger(QStringLiteral("Grid Col %1 Width").arg(c), sgXRefs->ColWidths(c));
}

// The dialog lives on this function's stack, so the pointer it keeps to References is only used
// while it is shown.
int ShowExternalReferences(const TDrawingDialogSettings &Settings, const TXRefCollection &References,
                           int HelpContext)
{
    Tdlg_XRefs dlg;
    dlg.SetTheme(Settings.Theme);
    dlg.setFont(Settings.Font);
    dlg.SetUseINI(true);
    dlg.SetINIFile(Settings.INIFile);
    dlg.HelpFile = Settings.HelpFile;
    dlg.HelpContext = HelpContext;
    dlg.SetXRefCollection(&References);
    return dlg.ShowModal();
}
