/*
 * Lists a viewer's layers in a grid, with a colour swatch, a visibility bulb, a frozen/thawed
 * image for CAD drawings and the name, and turns clicks and the show, hide, freeze and thaw
 * buttons into layer changes on the viewer through TViewerLayers. CAD rows address a layer by its
 * index; PDF rows address an OCG of the current page, while the host's strings are indexed by
 * layer. The host owns the visibility and frozen strings, one character per layer: the panel reads
 * them through OnGetLayerVisibility/OnGetLayerFreeze, edits them and hands them back through the
 * OnUpdate events. Handle*Layers rebuilds the rows and Update*Layers reapplies a string to
 * existing rows. Rows are sorted by name after filling, so a display row reaches its fOCGArray
 * entry through the grid's real row index.
 */
#include "viewers/layer_panel.h"

#include "core/drawing_primitives.h"
#include "platform/common/numbers.h"
#include "platform/uipack/theme.h"
#include "platform/uipack/win_color.h"
#include "platform/vcl/align_layout.h"
#include "platform/vcl/screen.h"
#include "viewers/custom_viewer.h"
#include "viewers/layers_dialog.h"
#include "viewers/viewer_layers.h"

#include <QEvent>
#include <QLabel>
#include <QStyle>

#include <algorithm>
#include <memory>

namespace {

// The program's style list orders Olive before Silver, the UI pack's Silver before Olive; the rest agree.
TTMSStyle TMSStyleOfNXW(int AStyle)
{
    switch (AStyle) {
    case fsOffice2003Olive: return tsOffice2003Olive;
    case fsOffice2003Silver: return tsOffice2003Silver;
    // All other styles have the same place in both lists and pass through unchanged.
    default: return TMSStyleOf(AStyle);
    }
}

// The inverse of TMSStyleOfNXW: Olive and Silver swap back and every other value is cast directly.
// A style therefore survives the round trip through SetComponentStyle and SetStyle unchanged.
TAdvNXWStyle NXWStyleOfTMS(TTMSStyle AStyle)
{
    switch (AStyle) {
    case tsOffice2003Olive: return fsOffice2003Olive;
    case tsOffice2003Silver: return fsOffice2003Silver;
    default: return static_cast<TAdvNXWStyle>(AStyle);
    }
}

// A flat, square button showing one image of the list. Its side is the image height plus 2,
// leaving a one-pixel margin round the icon. With NoFocus, clicking it leaves keyboard focus where
// it was.
TAdvGlowButton *imageButton(QWidget *parent, const TImageList *images, int image, const QString &hint)
{
    auto *b = new TAdvGlowButton(QString(), parent);
    b->SetImages(images);
    b->SetImageIndex(image);
    b->setToolTip(hint);
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    const int side = images->Height() + 2;
    b->setFixedSize(side, side);
    b->setIconSize(QSize(images->Width(), images->Height()));
    return b;
}

} // namespace

TNXWLayerPanel_II::TNXWLayerPanel_II(QWidget *parent)
    : QWidget(parent), ilLayers(kLayerImageSize, kLayerImageSize), FFont(parent ? parent->font() : font())
{
    // Starts 80 wide and never narrower, so the four buttons keep room to sit side by side.
    resize(80, 300);
    setMinimumWidth(80);
    Loaded();
}

TNXWLayerPanel_II::~TNXWLayerPanel_II()
{
    fOCGArray.clear();
    fViewer = nullptr;
    if (asgLayers)
        asgLayers->ClearCells();
}

// Builds every control. The images are scaled from 96 dpi to the screen and every height below
// derives from the scaled image height. For example, with 24-pixel images the caption is 26 high,
// the button strip 30 and each grid row 26.
void TNXWLayerPanel_II::Loaded()
{
    ilLayers.SetSize(kLayerImageSize, kLayerImageSize);
    AddLayerImages(ilLayers);
    ScaleImageListDpi(ilLayers, 96, Screen().PixelsPerInch, false);
    const int imageHeight = ilLayers.Height();
    // Caption and button strip stack at the top. The no-layers panel and the grid both take the
    // rest, and showListOrNone keeps only one of them visible.
    auto *layout = new TAlignLayout(this);

    pnlCaption = new TAdvPanel(this);
    pnlCaption->setObjectName(QStringLiteral("pnlCaption"));
    pnlCaption->setFixedHeight(imageHeight + 2);
    layout->SetAlign(pnlCaption, alTop);
    Label1 = new QLabel(QStringLiteral("Layers"), pnlCaption);
    Label1->move(3, 0);
    Label1->setFixedHeight(imageHeight + 2);
    // As wide as its caption: a narrow panel's close button stands beside it, not over it.
    Label1->adjustSize();
    sbClosePanel = imageButton(pnlCaption, &ilLayers, liClosePanel, QStringLiteral("Close Layer Panel"));
    auto *captionLayout = new TAlignLayout(pnlCaption);
    captionLayout->SetAlign(sbClosePanel, alRight);
    // In help mode the click only goes to help and the close event is not raised.
    connect(sbClosePanel, &QPushButton::clicked, this, [this] {
        if (!helpClick() && OnCloseClick)
            OnCloseClick(this);
    });

    pnlButtons = new TAdvPanel(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedHeight(imageHeight + 6);
    layout->SetAlign(pnlButtons, alTop);
    sbShow = imageButton(pnlButtons, &ilLayers, liBulbOn, QStringLiteral("Show All Layers"));
    sbHide = imageButton(pnlButtons, &ilLayers, liBulbOff, QStringLiteral("Hide All Layers"));
    sbFreeze = imageButton(pnlButtons, &ilLayers, liFrozen, QStringLiteral("Freeze All Layers"));
    sbThaw = imageButton(pnlButtons, &ilLayers, liThawed, QStringLiteral("Thaw All Layers"));
    connect(sbShow, &QPushButton::clicked, this, [this] { sbShowClick(); });
    connect(sbHide, &QPushButton::clicked, this, [this] { sbHideClick(); });
    connect(sbFreeze, &QPushButton::clicked, this, [this] { sbFreezeClick(); });
    connect(sbThaw, &QPushButton::clicked, this, [this] { sbThawClick(); });

    pnlNoLayers = new TAdvPanel(this);
    pnlNoLayers->setObjectName(QStringLiteral("pnlNoLayers"));
    layout->SetAlign(pnlNoLayers, alClient);
    Label2 = new QLabel(QStringLiteral("This drawing has no usable layers"), pnlNoLayers);
    Label2->setWordWrap(true);
    Label2->move(8, 16);

    // The grid stays hidden until a list has rows.
    asgLayers = new TAdvStringGrid(this);
    asgLayers->setObjectName(QStringLiteral("asgLayers"));
    layout->SetAlign(asgLayers, alClient);
    asgLayers->hide();
    asgLayers->setFrameShape(QFrame::NoFrame);
    // Three columns to start; SetViewer sets four when a CAD drawing adds the frozen column.
    asgLayers->SetColCount(3);
    asgLayers->SetRowCount(0);
    asgLayers->SetFixedRows(0);
    asgLayers->SetFixedCols(0);
    asgLayers->SetDefaultColWidth(150);
    asgLayers->SetDefaultRowHeight(imageHeight + 2);
    // Whole rows select, but asgLayersGetCellColor paints the selection colour on the name cell
    // only.
    asgLayers->SetOptions(TGridOptions(goRowSelect));
    asgLayers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    asgLayers->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    asgLayers->setShowGrid(false);
    asgLayers->SetShowSelection(false);
    asgLayers->SetSelectionColor(WinColor(0xED9564));
    // A fixed small face for the names; asgLayersGetCellColor replaces its size with the panel
    // font's size cell by cell.
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    asgLayers->setFont(tahoma);
    asgLayers->SetGridImages(&ilLayers);
    asgLayers->OnClickCell = [this](int ARow, int ACol) { asgLayersClickCell(ARow, ACol); };
    asgLayers->OnGetCellColor = [this](int ARow, int ACol, TGridDrawState AState, QBrush &ABrush, QFont &AFont,
                                       QColor &AFontColor) {
        asgLayersGetCellColor(ARow, ACol, AState, ABrush, AFont, AFontColor);
    };
    // Cells are never edited; a click only toggles.
    asgLayers->OnCanEditCell = [](int, int, bool &CanEdit) { CanEdit = false; };
    // The first two columns are as wide as a row is high, so the swatch and the bulb sit in square
    // cells.
    asgLayers->SetColWidths(0, asgLayers->DefaultRowHeight());
    asgLayers->SetColWidths(1, asgLayers->DefaultRowHeight());

    // Every click on the panel's controls is offered to context help first.
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *w : children)
        w->installEventFilter(this);
    // The grid's mouse presses arrive at its viewport, not at the grid widget itself. findChildren
    // only sees controls that exist at this point, so a control created later gets no filter.
    asgLayers->viewport()->installEventFilter(this);
    installEventFilter(this);
    // Places the buttons and sizes the name column once before any resize event arrives.
    pnlButtonsResize();
    asgLayersResize();
}

// --- The viewer and the list.

void TNXWLayerPanel_II::SetViewer(TNXWCustomViewer *value)
{
    // A null viewer is ignored and the previous one stays.
    if (!value)
        return;
    fViewer = value;
    const TViewerLayers layers(value);
    fIsCADLayout = layers.IsCAD();
    // Freezing only applies to CAD layers, so the freeze and thaw buttons show only for them.
    sbFreeze->setVisible(fIsCADLayout);
    sbThaw->setVisible(fIsCADLayout);
    fOCGArray.clear();
    FButtonCount = 0;
    asgLayers->ClearCells();
    asgLayers->SetRowCount(0);
    asgLayers->SetColCount(fIsCADLayout ? 4 : 3);
    const int swatch = asgLayers->DefaultRowHeight();
    // Each column before the name column gets the swatch width.
    for (int c = 0; c < NameCol(); ++c)
        asgLayers->SetColWidths(c, swatch);
    asgLayersResize();
    pnlButtonsResize();
}

// Empties rows and entries but leaves the grid or the no-layers panel as shown; callers follow
// with showListOrNone or a refill. fCleared stays true until the next fill.
void TNXWLayerPanel_II::Clear()
{
    fOCGArray.clear();
    FButtonCount = 0;
    asgLayers->ClearCells();
    asgLayers->SetRowCount(0);
    fCleared = true;
}

// Maps a display row through the sort to the unsorted index that also indexes fOCGArray; after
// sorting, display row 0 may be entry 3. Rows outside the entries answer null.
const TOCGArrayEntry *TNXWLayerPanel_II::EntryOfRow(int ARow) const
{
    const int r = asgLayers->RealRowIndex(ARow);
    return r >= 0 && size_t(r) < fOCGArray.size() ? &fOCGArray[size_t(r)] : nullptr;
}

// Answers -1 when the layer has no row, as for an empty layer left out; selectRow then falls back
// to row 0.
int TNXWLayerPanel_II::RowOfLayer(int ALayer) const
{
    for (size_t i = 0; i < fOCGArray.size(); ++i)
        if (fOCGArray[i].Layer == ALayer)
            return asgLayers->DisplayRowIndex(int(i));
    return -1;
}

// r is the unsorted row and the entry index at once. Rows are added before sorting, so row r and
// entry r describe the same layer.
void TNXWLayerPanel_II::addRow(int r, const QString &AName, TColor AColor, int AOCG, int ALayer, bool AVisible,
                               bool AFrozen)
{
    asgLayers->AddSquare(0, r, AColor, AColor);
    asgLayers->SetCells(NameCol(), r, AName);
    fOCGArray[size_t(r)] = TOCGArrayEntry{AOCG, ALayer};
    setVisibleImage(r, AVisible);
    if (fIsCADLayout)
        setFrozenImage(r, AFrozen);
}

void TNXWLayerPanel_II::setVisibleImage(int ARow, bool AVisible)
{
    asgLayers->AddImageIdx(VisibleCol(), ARow, AVisible ? liBulbOn : liBulbOff);
}

// Without the frozen column there is nowhere to draw the image, so PDF rows skip it.
void TNXWLayerPanel_II::setFrozenImage(int ARow, bool AFrozen)
{
    if (fIsCADLayout)
        asgLayers->AddImageIdx(FrozenCol(), ARow, AFrozen ? liFrozen : liThawed);
}

void TNXWLayerPanel_II::showListOrNone()
{
    const bool rows = FButtonCount > 0;
    asgLayers->setVisible(rows);
    pnlNoLayers->setVisible(!rows);
    for (TAdvGlowButton *b : {sbShow, sbHide, sbFreeze, sbThaw})
        b->setEnabled(rows);
}

// Any row out of range, including -1 from RowOfLayer or applyVisibility, selects row 0; an empty
// grid is left alone.
void TNXWLayerPanel_II::selectRow(int ARow)
{
    if (asgLayers->RowCount() == 0)
        return;
    asgLayers->SetRow(ARow >= 0 && ARow < asgLayers->RowCount() ? ARow : 0);
}

// Rebuilds the rows from a CAD viewer and brings AVisibility and the viewer into agreement: the
// string is extended to the layer count, each listed layer takes its character, or AShow when
// AShowHideAll is set, and each layer's character is then rewritten from the viewer.
void TNXWLayerPanel_II::HandleCADLayers(TNXWCustomViewer *AViewer, QString &AVisibility, bool AShowHideAll,
                                        bool AShow)
{
    SetViewer(AViewer);
    const TViewerLayers layers(AViewer);
    const int count = layers.LayerCount();
    // Layers the string does not reach show as the drawing has them: one switched off in the file stays hidden.
    for (int i = int(AVisibility.size()); i < count; ++i)
        AVisibility += layers.getLayerVisible(i) ? QLatin1Char('1') : QLatin1Char('0');
    PadLayerString(AVisibility, count);
    Clear();

    // With empty layers hidden, only layers holding entities get rows. For example, with 5 layers
    // where layers 1 and 3 are empty, 3 rows are listed and layers 1 and 3 are switched off.
    std::vector<char> listed(size_t(count), 1);
    if (fHideEmptyLayers)
        for (int i = 0; i < count; ++i)
            listed[size_t(i)] = layers.getHasEntities(i);
    FButtonCount = int(std::count(listed.begin(), listed.end(), 1));
    fOCGArray.assign(size_t(FButtonCount), TOCGArrayEntry{});
    asgLayers->SetRowCount(FButtonCount);
    showListOrNone();
    // With no rows the no-layers panel shows; the string has been extended but no layer's
    // visibility changes.
    if (FButtonCount == 0)
        return;

    asgLayers->BeginUpdate();
    {
        // Brackets all layer changes of the loop in one viewer update.
        const TViewerUpdateScope update(layers);
        int r = 0;
        for (int i = 0; i < count; ++i) {
            if (listed[size_t(i)]) {
                const bool visible = AShowHideAll ? AShow : LayerCharIsOne(AVisibility, i);
                layers.setLayerVisible(i, visible);
                addRow(r++, layers.getLayerName(i), layers.getLayerColor(i), -1, i, visible, layers.getIsFrozen(i));
            } else {
                // An unlisted layer is switched off so that nothing drawn hides behind a missing
                // row.
                layers.setLayerVisible(i, false);
            }
            // Written from what the viewer now reports, so the string matches the viewer even if a
            // change did not take.
            SetLayerChar(AVisibility, i, layers.getLayerVisible(i), count);
        }
    }
    asgLayersResize();
    // Sorting comes last, after every row r has been stored with entry r.
    asgLayers->SortByColumn(NameCol());
    asgLayers->EndUpdate();
    fCleared = false;
}

// Lists the OCGs of the current page whose layers hold entities and sets each OCG to its layer's
// character in AVisibility. Only OCGs whose state differs are changed, and that is recorded.
void TNXWLayerPanel_II::HandlePDFLayers(TNXWCustomViewer *AViewer, QString &AVisibility, bool AShow)
{
    const TViewerLayers layers(AViewer);
    if (!layers.HoldsPDFImage()) {
        // Nothing to list; the rows of an earlier page must not stay to be clicked.
        SetViewer(AViewer);
        Clear();
        showListOrNone();
        return;
    }
    SetViewer(AViewer);
    Clear();
    // FPage counts from 1; a page of 0 or less reads page 0.
    const int page = std::max(FPage - 1, 0);
    PadLayerString(AVisibility, layers.LayerCount());

    struct Row
    {
        int OCG, Layer;
        QString Name;
        bool Visible;
    };
    std::vector<Row> rows;
    bool changed = false;
    const int pageLayers = layers.GetPageLayerCount(page);
    for (int i = 0; i < pageLayers; ++i) {
        const int ocg = layers.GetPageLayerOCG(page, i);
        const int layer = layers.GetPageLayerLayer(page, i);
        if (!layers.getHasEntities(layer))
            continue;
        const bool visible = LayerCharIsOne(AVisibility, layer);
        if (layers.getLayerVisible(ocg) != visible) {
            layers.setLayerVisible(ocg, visible);
            changed = true;
        }
        // The name comes from the page's list and the colour from the layer.
        rows.push_back({ocg, layer, layers.GetPageLayerName(page, i), visible});
    }

    FButtonCount = int(rows.size());
    fOCGArray.assign(rows.size(), TOCGArrayEntry{});
    asgLayers->SetRowCount(FButtonCount);
    showListOrNone();
    asgLayers->BeginUpdate();
    for (int r = 0; r < FButtonCount; ++r) {
        const Row &row = rows[size_t(r)];
        addRow(r, row.Name, layers.getLayerColor(row.Layer), row.OCG, row.Layer, row.Visible, false);
    }
    asgLayersResize();
    asgLayers->SortByColumn(NameCol());
    asgLayers->EndUpdate();
    // When an OCG changed or a show was asked for, the host hears that the snap matrix is stale,
    // and paint inhibit is set and released at once.
    if (changed || AShow) {
        if (OnInvalidateSnapMatrix)
            OnInvalidateSnapMatrix(this);
        layers.SetPDFPaintInhibit(true);
        layers.SetPDFPaintInhibit(false);
    }
    fCleared = false;
    layers.Invalidate();
}

// Reapplies AVisibility, or AShow when AShowHideAll is set, to the existing CAD rows without
// rebuilding them. With no rows or another kind of viewer only the string is padded.
void TNXWLayerPanel_II::UpdateCADLayers(TNXWCustomViewer *AViewer, QString &AVisibility, bool AShowHideAll,
                                        bool AShow)
{
    const TViewerLayers layers(AViewer);
    PadLayerString(AVisibility, layers.LayerCount());
    if (FButtonCount == 0 || !fIsCADLayout || !layers.IsCAD())
        return;
    const TViewerUpdateScope update(layers);
    const TLayerChangeInhibitScope inhibit(layers);
    applyVisibility(layers, &AVisibility, false,
                    [&](const TOCGArrayEntry &e) -> std::optional<bool> {
                        // A frozen layer is skipped, so both its visibility and its character stay
                        // as they were.
                        if (layers.getIsFrozen(e.Layer))
                            return std::nullopt;
                        return AShowHideAll ? AShow : LayerCharIsOne(AVisibility, e.Layer);
                    },
                    true);
}

// Reapplies the string to the existing PDF rows by OCG, under paint inhibit and an hourglass
// cursor.
void TNXWLayerPanel_II::UpdatePDFLayers(TNXWCustomViewer *AViewer, QString &AVisibility, bool AShowHideAll,
                                        bool AShow)
{
    const TViewerLayers layers(AViewer);
    if (!layers.HoldsPDFImage())
        return;
    const THourGlassScope cursor;
    PadLayerString(AVisibility, layers.LayerCount());
    if (FButtonCount == 0 || fIsCADLayout)
        return;
    {
        // The inhibit ends with this block, before the snap matrix event, so the host acts on a
        // viewer that paints again.
        const TPDFPaintInhibitScope inhibit(layers);
        applyVisibility(layers, &AVisibility, true,
                        [&](const TOCGArrayEntry &e) -> std::optional<bool> {
                            if (AShowHideAll)
                                return AShow;
                            return e.Layer <= 0 || LayerCharIsOne(AVisibility, e.Layer);
                        },
                        true);
    }
    if (OnInvalidateSnapMatrix)
        OnInvalidateSnapMatrix(this);
}

// The loop shared by every visibility change. state answers a row's new visibility, or nullopt to
// leave the row alone. byOCG chooses whether the viewer is addressed by OCG or by layer, while the
// string is always written at the layer index. Rows are walked in display order, so the answer is
// the first row, by name, whose new state equals named, or -1. For example, HideOtherLayers passes
// named true and gets the row of the one layer left shown.
int TNXWLayerPanel_II::applyVisibility(const TViewerLayers &layers, QString *AVisibility, bool byOCG,
                                       const TRowState &state, bool named)
{
    int first = -1;
    const int count = layers.LayerCount();
    for (int r = 0; r < asgLayers->RowCount(); ++r) {
        const TOCGArrayEntry *e = EntryOfRow(r);
        if (!e)
            continue;
        const std::optional<bool> visible = state(*e);
        if (!visible)
            continue;
        layers.setLayerVisible(byOCG ? e->OCG : e->Layer, *visible);
        setVisibleImage(r, *visible);
        if (AVisibility)
            SetLayerChar(*AVisibility, e->Layer, *visible, count);
        if (first < 0 && *visible == named)
            first = r;
    }
    return first;
}

// The same loop for freezing: a row's layer is frozen or thawed as state says, and the answer is
// the first display row whose new state equals named, or -1.
int TNXWLayerPanel_II::applyFrozen(const TViewerLayers &layers, QString *AFrozen, const TRowState &state,
                                   bool named)
{
    int first = -1;
    const int count = layers.LayerCount();
    for (int r = 0; r < asgLayers->RowCount(); ++r) {
        const TOCGArrayEntry *e = EntryOfRow(r);
        if (!e)
            continue;
        const std::optional<bool> frozen = state(*e);
        if (!frozen)
            continue;
        layers.FreezeLayer(e->Layer, *frozen);
        setFrozenImage(r, *frozen);
        if (AFrozen)
            SetLayerChar(*AFrozen, e->Layer, *frozen, count);
        if (first < 0 && *frozen == named)
            first = r;
    }
    return first;
}

// --- Clicks and buttons.

bool TNXWLayerPanel_II::helpClick()
{
    if (!helpMode())
        return false;
    if (OnHelpClick)
        OnHelpClick(this);
    return true;
}

void TNXWLayerPanel_II::asgLayersClickCell(int ARow, int ACol)
{
    if (helpClick())
        return;
    const TOCGArrayEntry *entry = EntryOfRow(ARow);
    if (!fViewer || !entry)
        return;
    // Copied so the click works on a value that stays fixed while the host events below run.
    const TOCGArrayEntry e = *entry;
    const TViewerLayers layers(fViewer);
    // Rows built for one kind of viewer are not applied to the other.
    if (layers.IsCAD() != fIsCADLayout)
        return; // rows of another kind of viewer
    {
        const THourGlassScope cursor;
        if (ACol == VisibleCol())
            clickVisibility(layers, e, ARow);
        else if (fIsCADLayout && ACol == FrozenCol())
            clickFrozen(layers, e, ARow);
    }
    selectRow(ARow);
}

// Toggles one row: CAD by layer index, PDF by OCG under paint inhibit. The host's string is
// fetched, the layer's character changed and the string handed back. OnLayerClick then reports the
// state the click asked for.
void TNXWLayerPanel_II::clickVisibility(const TViewerLayers &layers, const TOCGArrayEntry &e, int ARow)
{
    QString s;
    if (OnGetLayerVisibility)
        OnGetLayerVisibility(s, this);
    const int count = layers.LayerCount();
    bool now = false;
    if (fIsCADLayout) {
        now = !layers.getLayerVisible(e.Layer);
        // A frozen layer keeps its visibility; the host still hears of the click.
        if (!layers.getIsFrozen(e.Layer)) {
            layers.setLayerVisible(e.Layer, now);
            SetLayerChar(s, e.Layer, now, count);
            setVisibleImage(ARow, now);
            layers.UpdateLayout();
        }
    } else {
        const TPDFPaintInhibitScope inhibit(layers);
        now = !layers.getLayerVisible(e.OCG);
        layers.setLayerVisible(e.OCG, now);
        SetLayerChar(s, e.Layer, now, count);
        setVisibleImage(ARow, now);
    }
    if (OnUpdateLayerVisibility)
        OnUpdateLayerVisibility(s, this);
    if (OnLayerClick)
        OnLayerClick(e.Layer, now, this);
}

// Toggles one CAD layer's frozen state, its image and its character inside one viewer update, then
// hands the string back.
void TNXWLayerPanel_II::clickFrozen(const TViewerLayers &layers, const TOCGArrayEntry &e, int ARow)
{
    QString s;
    if (OnGetLayerFreeze)
        OnGetLayerFreeze(s, this);
    {
        const TViewerUpdateScope update(layers);
        const bool now = !layers.getIsFrozen(e.Layer);
        setFrozenImage(ARow, now);
        layers.FreezeLayer(e.Layer, now);
        SetLayerChar(s, e.Layer, now, layers.LayerCount());
        layers.UpdateLayout();
    }
    if (OnUpdateLayerFreeze)
        OnUpdateLayerFreeze(s, this);
}

// Shows or hides every row through Update*Layers with the show-all flag. For CAD rows, frozen
// layers are skipped.
void TNXWLayerPanel_II::ShowClick(bool AShow)
{
    if (!fViewer)
        return;
    QString s;
    if (OnGetLayerVisibility)
        OnGetLayerVisibility(s, this);
    if (fIsCADLayout)
        UpdateCADLayers(fViewer, s, true, AShow);
    else
        UpdatePDFLayers(fViewer, s, true, AShow);
    if (OnUpdateLayerVisibility)
        OnUpdateLayerVisibility(s, this);
    selectRow(0);
}

// Freezes or thaws every row. The first row whose state matches AFreeze is found but the selection
// goes to row 0.
void TNXWLayerPanel_II::FreezeClick(bool AFreeze)
{
    const TViewerLayers layers(fViewer);
    if (!layers.IsCAD() || !fIsCADLayout)
        return;
    const THourGlassScope cursor;
    QString s;
    if (OnGetLayerFreeze)
        OnGetLayerFreeze(s, this);
    // Padded first so SetLayerChar always has a character to write at any layer index.
    PadLayerString(s, layers.LayerCount());
    {
        const TViewerUpdateScope update(layers);
        if (FButtonCount > 0) {
            applyFrozen(layers, &s, [AFreeze](const TOCGArrayEntry &) { return std::optional<bool>(AFreeze); },
                        AFreeze);
            layers.UpdateLayout();
        }
    }
    selectRow(0);
    if (OnUpdateLayerFreeze)
        OnUpdateLayerFreeze(s, this);
}

void TNXWLayerPanel_II::sbShowClick()
{
    showAllClick(true);
}

void TNXWLayerPanel_II::sbHideClick()
{
    showAllClick(false);
}

void TNXWLayerPanel_II::showAllClick(bool Show)
{
    if (helpClick() || !fViewer)
        return;
    {
        const THourGlassScope cursor;
        ShowClick(Show);
    }
    // The work runs first, then one of two events chosen by Show.
    const auto &event = Show ? OnShowAllClick : OnShowNoneClick;
    if (event)
        event(this);
}

void TNXWLayerPanel_II::sbFreezeClick()
{
    freezeAllClick(true);
}

void TNXWLayerPanel_II::sbThawClick()
{
    freezeAllClick(false);
}

// Freeze and thaw both report through OnShowAllClick.
void TNXWLayerPanel_II::freezeAllClick(bool Freeze)
{
    if (helpClick() || !TViewerLayers(fViewer).IsCAD())
        return;
    FreezeClick(Freeze);
    if (OnShowAllClick)
        OnShowAllClick(this);
}

// --- The dialog.

void TNXWLayerPanel_II::ShowDialog()
{
    if (!fViewer)
        return;
    QString s;
    if (OnGetLayerVisibility)
        OnGetLayerVisibility(s, this);
    const auto dialog = std::make_unique<TfrmAdvLayers_II>(window());
    dialog->SetAppColor(FAppColor);
    dialog->SetINIFile(FINIFile);
    dialog->SetINISection(FINISection);
    dialog->SetRegKey(FRegKey);
    // The dialog styler's current style wins over the stored theme when one is set.
    dialog->SetTheme(FDialogFormStyler ? FDialogFormStyler->Style() : FTheme);
    dialog->HelpContext = DialogHelpContext;
    dialog->setFont(FFont);
    dialog->SetUseINI(FUseINI);
    dialog->SetHideEmptyLayers(fHideEmptyLayers);
    dialog->SetLayersVisible(s);
    dialog->SetPage(FPage);
    dialog->SetOCGArray(fOCGArray);
    dialog->SetIsCAD(fIsCADLayout);
    dialog->SetViewer(fViewer);
    const bool ok = dialog->ShowModal() == mrOk;
    if (ok)
        s = dialog->LayersVisible();
    // The dialog's changes reached the viewer whatever its result; the rows follow the host's string again.
    if (!fViewer)
        return;
    if (fIsCADLayout)
        UpdateCADLayers(fViewer, s, false, false);
    else
        UpdatePDFLayers(fViewer, s, false, false);
    if (ok && OnUpdateLayerVisibility)
        OnUpdateLayerVisibility(s, this);
    syncFrozenFromViewer();
}

// Brings the frozen images in line with the viewer, then tells the host only when its string
// differs, sending a string built by the viewer.
void TNXWLayerPanel_II::syncFrozenFromViewer()
{
    const TViewerLayers layers(fViewer);
    if (!fIsCADLayout || !layers.IsCAD())
        return;
    for (int r = 0; r < asgLayers->RowCount(); ++r)
        if (const TOCGArrayEntry *e = EntryOfRow(r))
            setFrozenImage(r, layers.getIsFrozen(e->Layer));
    QString host;
    if (OnGetLayerFreeze)
        OnGetLayerFreeze(host, this);
    // Compared layer by layer: the host's string may be padded, and a layer it does not reach is thawed.
    bool changed = false;
    for (int i = 0; i < layers.LayerCount() && !changed; ++i)
        changed = (i < host.size() && host.at(i) == QLatin1Char('1')) != layers.getIsFrozen(i);
    if (changed && OnUpdateLayerFreeze)
        OnUpdateLayerFreeze(layers.CreateFrozenLayerString(), this);
}

// --- Single layers and lists.

void TNXWLayerPanel_II::HideLayerCAD(TNXWCustomViewer *AViewer, int ALayer, QString &AVisibility)
{
    const TViewerLayers layers(AViewer);
    if (!layers.IsCAD() || !fIsCADLayout || layers.LayerCount() == 0)
        return;
    applyVisibility(layers, &AVisibility, false,
                    [ALayer](const TOCGArrayEntry &e) {
                        return e.Layer == ALayer ? std::optional<bool>(false) : std::nullopt;
                    },
                    false);
    selectRow(RowOfLayer(ALayer));
}

void TNXWLayerPanel_II::HideLayerPDF(TNXWCustomViewer *AViewer, int ALayer, QString &AVisibility)
{
    const TViewerLayers layers(AViewer);
    if (!layers.Assigned() || layers.IsCAD() || fIsCADLayout)
        return;
    applyVisibility(layers, &AVisibility, true,
                    [ALayer](const TOCGArrayEntry &e) {
                        return e.Layer == ALayer ? std::optional<bool>(false) : std::nullopt;
                    },
                    false);
    selectRow(RowOfLayer(ALayer));
}

// Every row is set: the given layer shown, all others hidden, frozen ones included.
void TNXWLayerPanel_II::HideOtherLayersCAD(TNXWCustomViewer *AViewer, int ALayer, QString &AVisibility)
{
    const TViewerLayers layers(AViewer);
    if (!layers.IsCAD() || !fIsCADLayout || layers.LayerCount() == 0)
        return;
    applyVisibility(layers, &AVisibility, false,
                    [ALayer](const TOCGArrayEntry &e) { return std::optional<bool>(e.Layer == ALayer); }, true);
    selectRow(RowOfLayer(ALayer));
}

void TNXWLayerPanel_II::HideOtherLayersPDF(TNXWCustomViewer *AViewer, int ALayer, QString &AVisibility)
{
    const TViewerLayers layers(AViewer);
    if (!layers.Assigned() || layers.IsCAD() || fIsCADLayout)
        return;
    applyVisibility(layers, &AVisibility, true,
                    [ALayer](const TOCGArrayEntry &e) { return std::optional<bool>(e.Layer == ALayer); }, true);
    selectRow(RowOfLayer(ALayer));
}

void TNXWLayerPanel_II::FreezeLayerCAD(TNXWCustomViewer *AViewer, int ALayer, QString &AFrozen)
{
    const TViewerLayers layers(AViewer);
    if (!layers.IsCAD() || !fIsCADLayout || layers.LayerCount() == 0)
        return;
    applyFrozen(layers, &AFrozen,
                [ALayer](const TOCGArrayEntry &e) {
                    return e.Layer == ALayer ? std::optional<bool>(true) : std::nullopt;
                },
                true);
    layers.UpdateLayout();
    selectRow(RowOfLayer(ALayer));
}

// Freezes every row but the given layer's; that layer keeps whatever frozen state it has and is
// not thawed.
void TNXWLayerPanel_II::FreezeOtherLayersCAD(TNXWCustomViewer *AViewer, int ALayer, QString &AFrozen)
{
    const TViewerLayers layers(AViewer);
    if (!layers.IsCAD() || !fIsCADLayout || layers.LayerCount() == 0)
        return;
    applyFrozen(layers, &AFrozen,
                [ALayer](const TOCGArrayEntry &e) {
                    return e.Layer != ALayer ? std::optional<bool>(true) : std::nullopt;
                },
                true);
    layers.UpdateLayout();
    selectRow(RowOfLayer(ALayer));
}

// Listed layers are shown and every other row is hidden; the first shown row by name is selected,
// or row 0.
void TNXWLayerPanel_II::ShowLayerListCAD(TNXWCustomViewer *AViewer, const QList<int> &ALayers,
                                         QString &AVisibility)
{
    const TViewerLayers layers(AViewer);
    if (!layers.IsCAD() || !fIsCADLayout || layers.LayerCount() == 0)
        return;
    selectRow(applyVisibility(
        layers, &AVisibility, false,
        [&ALayers](const TOCGArrayEntry &e) { return std::optional<bool>(ALayers.contains(e.Layer)); }, true));
}

void TNXWLayerPanel_II::ShowLayerListPDF(TNXWCustomViewer *AViewer, const QList<int> &ALayers,
                                         QString &AVisibility)
{
    const TViewerLayers layers(AViewer);
    if (!layers.Assigned() || layers.IsCAD() || fIsCADLayout)
        return;
    selectRow(applyVisibility(
        layers, &AVisibility, true,
        [&ALayers](const TOCGArrayEntry &e) { return std::optional<bool>(ALayers.contains(e.Layer)); }, true));
}

// Listed layers are hidden and every other row is shown; the first hidden row by name is selected.
void TNXWLayerPanel_II::HideLayerListCAD(TNXWCustomViewer *AViewer, const QList<int> &ALayers,
                                         QString &AVisibility)
{
    const TViewerLayers layers(AViewer);
    if (!layers.IsCAD() || !fIsCADLayout || layers.LayerCount() == 0)
        return;
    selectRow(applyVisibility(
        layers, &AVisibility, false,
        [&ALayers](const TOCGArrayEntry &e) { return std::optional<bool>(!ALayers.contains(e.Layer)); }, false));
}

void TNXWLayerPanel_II::HideLayerListPDF(TNXWCustomViewer *AViewer, const QList<int> &ALayers,
                                         QString &AVisibility)
{
    const TViewerLayers layers(AViewer);
    if (!layers.Assigned() || layers.IsCAD() || fIsCADLayout)
        return;
    selectRow(applyVisibility(
        layers, &AVisibility, true,
        [&ALayers](const TOCGArrayEntry &e) { return std::optional<bool>(!ALayers.contains(e.Layer)); }, false));
}

// Freezes the listed layers and leaves every other row alone. The string argument is not used, so
// the host's frozen string is not updated here.
void TNXWLayerPanel_II::FreezeLayerListCAD(TNXWCustomViewer *AViewer, const QList<int> &ALayers, QString &)
{
    const TViewerLayers layers(AViewer);
    if (!layers.IsCAD() || !fIsCADLayout || layers.LayerCount() == 0)
        return;
    int first = -1;
    {
        const TViewerUpdateScope update(layers);
        first = applyFrozen(layers, nullptr,
                            [&ALayers](const TOCGArrayEntry &e) {
                                return ALayers.contains(e.Layer) ? std::optional<bool>(true) : std::nullopt;
                            },
                            true);
        layers.UpdateLayout();
    }
    selectRow(first);
}

// Thaws the listed layers and freezes every other row. named is true, so the selection goes to the
// first row frozen.
void TNXWLayerPanel_II::ThawLayerListCAD(TNXWCustomViewer *AViewer, const QList<int> &ALayers, QString &)
{
    const TViewerLayers layers(AViewer);
    if (!layers.IsCAD() || !fIsCADLayout || layers.LayerCount() == 0)
        return;
    int first = -1;
    {
        const TViewerUpdateScope update(layers);
        first = applyFrozen(
            layers, nullptr,
            [&ALayers](const TOCGArrayEntry &e) { return std::optional<bool>(!ALayers.contains(e.Layer)); }, true);
        layers.UpdateLayout();
    }
    selectRow(first);
}

// Ignored without a viewer, when the value is unchanged, and for PDF, whose flag stays as it was.
// For a CAD viewer the rows are rebuilt from the host's string so empty layers appear or go.
void TNXWLayerPanel_II::SetHideEmptyLayers(bool value)
{
    if (!fViewer || value == fHideEmptyLayers)
        return;
    const TViewerLayers layers(fViewer);
    if (layers.IsPDF())
        return;
    fHideEmptyLayers = value;
    QString s;
    if (OnGetLayerVisibility)
        OnGetLayerVisibility(s, this);
    if (layers.IsCAD())
        HandleCADLayers(fViewer, s, false, false);
}

// --- Look.

void TNXWLayerPanel_II::asgLayersGetCellColor(int, int ACol, TGridDrawState AState, QBrush &ABrush,
                                              QFont &AFont, QColor &AFontColor)
{
    // Fixed cells keep the grid's own look.
    if (AState.testFlag(gdFixed))
        return;
    // QFont answers -1 for the unit it was not set in, so only the size the panel font was given
    // is copied.
    if (FFont.pixelSize() > 0)
        AFont.setPixelSize(FFont.pixelSize());
    else if (FFont.pointSizeF() > 0)
        AFont.setPointSizeF(FFont.pointSizeF());
    if (!AState.testFlag(gdSelected))
        return;
    // Only the name cell shows the selection, so the swatch and the images keep a plain
    // background.
    if (ACol == NameCol()) {
        ABrush = asgLayers->SelectionColor();
        AFontColor = asgLayers->SelectionTextColor();
    } else {
        ABrush = asgLayers->palette().color(QPalette::Base);
        AFontColor = asgLayers->palette().color(QPalette::Text);
    }
}

// Fixed caption colours for the three Office 2016 styles; every other style uses the panel's
// window text colour.
void TNXWLayerPanel_II::SetComponentStyle(TTMSStyle AStyle)
{
    fStyle = AStyle;
    for (TAdvGlowButton *b : {sbClosePanel, sbShow, sbHide, sbFreeze, sbThaw})
        b->setPalette(ThemePalette(AStyle));
    QColor caption;
    switch (AStyle) {
    case tsOffice2016White: caption = WinColor(0x505050); break;
    case tsOffice2016Gray: caption = WinColor(0x424242); break;
    case tsOffice2016Black: caption = WinColor(0xA6A6A6); break;
    default: caption = palette().color(QPalette::WindowText); break;
    }
    QPalette pal = Label1->palette();
    pal.setColor(QPalette::WindowText, caption);
    Label1->setPalette(pal);
    // The grid takes the style of the same name.
    SetStyle(NXWStyleOfTMS(AStyle));
}

void TNXWLayerPanel_II::SetStyle(TAdvNXWStyle AStyle)
{
    asgLayers->SetComponentStyle(TMSStyleOfNXW(AStyle));
    asgLayers->viewport()->update();
}

// A null styler is stored but keeps the current panel colours.
void TNXWLayerPanel_II::SetPanelStyler(TAdvPanelStyler *value)
{
    FPanelStyler = value;
    if (!value)
        return;
    for (TAdvPanel *p : {pnlCaption, pnlButtons})
        p->SetColor(WinColorOf(value->Color()));
}

// --- Layout.

void TNXWLayerPanel_II::pnlButtonsResize()
{
    const int w = pnlButtons->width();
    const double imageHeight = ilLayers.Height();
    const int top = (pnlButtons->height() - sbShow->height()) / 2;
    if (fIsCADLayout) {
        const int b = RoundHalfEven(std::min((w - 4 * imageHeight - 8) / 5, 4.0));
        sbShow->move(w / 2 - sbShow->width() - b, top);
        sbHide->move(sbShow->x() - b - sbHide->width(), top);
        sbFreeze->move(sbShow->x() + sbShow->width() + 2 * b, top);
        sbThaw->move(sbFreeze->x() + sbFreeze->width() + b, top);
    } else {
        // Two buttons straddle the middle. For w 80 and 16-pixel images, b = min(44 / 3, 4) = 4,
        // so Show sits at 42 and Hide at 20.
        const int b = RoundHalfEven(std::min((w - 2 * imageHeight - 4) / 3, 4.0));
        sbShow->move(w / 2 + b / 2, top);
        sbHide->move(sbShow->x() - b - sbHide->width(), top);
    }
}

// Wide enough for the swatch columns, the widest name plus 8, or the caption plus two swatches,
// and a scroll bar. Never below the minimum width; the height is a fixed 300.
QSize TNXWLayerPanel_II::sizeHint() const
{
    const int swatch = asgLayers->DefaultRowHeight();
    const QFontMetrics fm = asgLayers->fontMetrics();
    int name = fm.horizontalAdvance(Label1->text()) + 2 * swatch;
    for (int row = 0; row < asgLayers->RowCount(); ++row)
        name = std::max(name, fm.horizontalAdvance(asgLayers->Cells(NameCol(), row)) + 8);
    const int scrollBar = asgLayers->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return QSize(std::max(minimumWidth(), swatch * NameCol() + name + scrollBar + 4), 300);
}

// The name column takes the width the other columns leave. A scroll bar's width is taken off only
// when the rows overflow: with rows 26 high, 10 rows fit a grid 260 high and 11 do not.
void TNXWLayerPanel_II::asgLayersResize()
{
    const int swatch = asgLayers->DefaultRowHeight();
    const bool allFit = asgLayers->RowCount() * swatch <= asgLayers->height();
    const int scrollBar = allFit ? 0 : asgLayers->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    asgLayers->SetColWidths(NameCol(), std::max(0, asgLayers->width() - swatch * NameCol() - scrollBar));
}

bool TNXWLayerPanel_II::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // In help mode a press or double click on any filtered control is swallowed after going to
        // help.
        if (helpClick())
            return true;
        break;
    case QEvent::Resize:
        if (watched == pnlButtons)
            pnlButtonsResize();
        else if (watched == asgLayers)
            asgLayersResize();
        else if (watched == pnlNoLayers)
            Label2->setFixedWidth(std::max(0, pnlNoLayers->width() - 16));
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
