/*
 * Draws the five layer icons, keeps the per-layer "1"/"0" visibility strings, and runs the dialog
 * that lists the layers in a grid and toggles them in the viewer. The caller sets the viewer,
 * fOCGArray, fLayersVisible and fIsCAD before FormShow, which builds one row per array entry from
 * them. A cell click or an All button then changes the layer through TViewerLayers, swaps the
 * row's icon and writes the new state into fLayersVisible. fShown stays false outside FormShow and
 * FormClose, so column widths are only worked out while rows exist. FormClose empties the array,
 * so later clicks find no entry and do nothing.
 */
#include "viewers/layers_dialog.h"

#include "core/drawing_primitives.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/screen.h"
#include "viewers/custom_viewer.h"
#include "viewers/viewer_layers.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// ---------------------------------------------------------------------------------------------------------------
// Layer images and strings

namespace {

QImage blankImage()
{
    // Premultiplied ARGB filled transparent, so only the strokes drawn later show over the grid
    // cell behind.
    QImage img(kLayerImageSize, kLayerImageSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// All coordinates are on the 20 x 20 grid of kLayerImageSize; the same outline serves both states,
// and only the colours and the rays differ.
QImage bulbImage(bool on)
{
    QImage img = blankImage();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (on) {
        // A few short rays say "lit" even where the colours are hard to tell apart.
        p.setPen(QPen(QColor(0xF2, 0xB8, 0x00), 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 0.8), QPointF(10, 2.2));
        p.drawLine(QPointF(3.2, 3.4), QPointF(4.3, 4.5));
        p.drawLine(QPointF(16.8, 3.4), QPointF(15.7, 4.5));
    }
    QPainterPath glass;
    glass.addEllipse(QRectF(5, 3.5, 10, 10));
    glass.addRect(QRectF(7.5, 11, 5, 3.5));
    p.setPen(QPen(on ? QColor(0xB0, 0x80, 0x00) : QColor(0x60, 0x60, 0x60), 1));
    p.setBrush(on ? QColor(0xFF, 0xE0, 0x40) : QColor(0xC8, 0xC8, 0xC8));
    // simplified() merges the overlapping ellipse and neck into one outline, so no seam is stroked
    // where they meet.
    p.drawPath(glass.simplified());
    // The screw base.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x70, 0x70, 0x70));
    p.drawRect(QRectF(7.5, 15, 5, 1.5));
    p.drawRect(QRectF(8, 17.2, 4, 1.5));
    return img;
}

QImage thawedImage()
{
    // A sun: round, warm, with rays.
    QImage img = blankImage();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xE8, 0x8A, 0x00), 1.4, Qt::SolidLine, Qt::RoundCap));
    // Eight rays at 45° steps run from radius 6 to 8.6 around (10, 10); i = 0 gives (16, 10) to
    // (18.6, 10). The disc of radius 4.2 does not reach them.
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        p.drawLine(QPointF(10 + 6 * std::cos(a), 10 + 6 * std::sin(a)),
                   QPointF(10 + 8.6 * std::cos(a), 10 + 8.6 * std::sin(a)));
    }
    p.setPen(QPen(QColor(0xC0, 0x70, 0x00), 1));
    p.setBrush(QColor(0xFF, 0xC0, 0x30));
    p.drawEllipse(QPointF(10, 10), 4.2, 4.2);
    return img;
}

QImage frozenImage()
{
    // A snowflake: three crossing strokes with small barbs.
    QImage img = blankImage();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1E, 0x6E, 0xC8), 1.5, Qt::SolidLine, Qt::RoundCap));
    // Six arms at 60° steps; the first, at π/2, points straight down in the image's y-down
    // coordinates, ending at (10, 18.5). Each arm gets two 2.5-long barbs at radius 5.5, turned
    // 0.8 rad to either side.
    for (int i = 0; i < 6; ++i) {
        const double a = i * M_PI / 3 + M_PI / 2;
        const QPointF tip(10 + 8.5 * std::cos(a), 10 + 8.5 * std::sin(a));
        p.drawLine(QPointF(10, 10), tip);
        const QPointF mid(10 + 5.5 * std::cos(a), 10 + 5.5 * std::sin(a));
        p.drawLine(mid, QPointF(mid.x() + 2.5 * std::cos(a + 0.8), mid.y() + 2.5 * std::sin(a + 0.8)));
        p.drawLine(mid, QPointF(mid.x() + 2.5 * std::cos(a - 0.8), mid.y() + 2.5 * std::sin(a - 0.8)));
    }
    return img;
}

QImage closeImage()
{
    QImage img = blankImage();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.5, 5.5), QPointF(14.5, 14.5));
    p.drawLine(QPointF(14.5, 5.5), QPointF(5.5, 14.5));
    return img;
}

} // namespace

// The order of the Add calls fixes the indexes: bulb off 0, on 1, thawed 2, frozen 3, close 4,
// matching liBulbOff to liClosePanel.
void AddLayerImages(TImageList &list)
{
    list.Add(bulbImage(false));
    list.Add(bulbImage(true));
    list.Add(thawedImage());
    list.Add(frozenImage());
    list.Add(closeImage());
}

void PadLayerString(QString &s, int LayerCount)
{
    // Only a string shorter than LayerCount + 1 is padded, and then up to LayerCount + 2. For
    // example, "10" with LayerCount 3 gets three "1"s and becomes "10111", while a 4-character
    // string is left as it is.
    if (s.size() < LayerCount + 1)
        s += QString(LayerCount + 2 - s.size(), QLatin1Char('1'));
}

bool LayerCharIsOne(const QString &s, int Layer)
{
    // The last character is read like any other: for a PDF page (layers from 1) it belongs to the last layer.
    if (Layer < 0 || Layer >= s.size())
        return true;
    return s.at(Layer) == QLatin1Char('1');
}

void SetLayerChar(QString &s, int Layer, bool value, int LayerCount)
{
    // Padding comes first, so a short string still reads as all shown for the layers not touched.
    // For example, "" with LayerCount 2 and Layer 5 becomes "1111" and then "111111", and index 5
    // is then set.
    if (Layer < 0)
        return;
    PadLayerString(s, LayerCount);
    if (s.size() < qsizetype(Layer) + 1)
        s += QString(qsizetype(Layer) + 1 - s.size(), QLatin1Char('1'));
    s[Layer] = value ? QLatin1Char('1') : QLatin1Char('0');
}

// ---------------------------------------------------------------------------------------------------------------
// TfrmAdvLayers_II

namespace {

// Each row is 24 pixels: the 20-pixel icon plus 4 pixels of room.
constexpr int kRowHeight = kLayerImageSize + 4;

TAdvGlowButton *layerButton(const QString &caption, const TImageList *images, int image, QWidget *parent)
{
    auto *b = new TAdvGlowButton(caption, parent);
    // The parent takes ownership of the button through Qt's parent-child rule, so the dialog never
    // deletes it itself.
    b->resize(72, 33);
    b->SetImages(images);
    b->SetImageIndex(image);
    return b;
}

} // namespace

TfrmAdvLayers_II::TfrmAdvLayers_II(QWidget *parent)
    : TdlgAdvBasePanelNP(parent), ImageList(kLayerImageSize, kLayerImageSize)
{
    SetName(QStringLiteral("frmAdvLayers_II"));
    SetCaption(QStringLiteral("Layers"));
    SetBorderStyle(bsSizeable);
    setMinimumSize(382, 305);
    resize(382, 305);
    PosSaver->DefaultWidth = 330;
    PosSaver->DefaultHeight = 305;

    AddLayerImages(ImageList);
    // The icons are drawn for 96 dpi and scaled here to the screen's density before the grid and
    // the buttons use them.
    ScaleImageListDpi(ImageList, 96, Screen().PixelsPerInch, false);

    asgLayers = new TAdvStringGrid(pnlDlgMain);
    asgLayers->setObjectName(QStringLiteral("asgLayers"));
    auto *mainLayout = new TAlignLayout(pnlDlgMain);
    mainLayout->SetAlign(asgLayers, alClient);
    // Column 0 holds the colour swatch and column 1 the bulb. In the CAD layout the frozen icon is
    // in column 2 and the name in column 3; otherwise the name is in column 2. FormShow resets the
    // column count.
    asgLayers->SetColCount(4);
    asgLayers->SetRowCount(1);
    asgLayers->SetFixedRows(0);
    asgLayers->SetFixedCols(0);
    asgLayers->SetOptions(TGridOptions(goRowSelect));
    asgLayers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    asgLayers->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    asgLayers->SetDefaultRowHeight(kRowHeight);
    asgLayers->SetShowSelection(false);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    asgLayers->setFont(tahoma);
    asgLayers->SetGridImages(&ImageList);
    asgLayers->OnClickCell = [this](int ARow, int ACol) { asgLayersClickCell(ARow, ACol); };
    asgLayers->OnGetCellColor = [this](int ARow, int ACol, TGridDrawState AState, QBrush &ABrush, QFont &AFont,
                                       QColor &AFontColor) {
        asgLayersGetCellColor(ARow, ACol, AState, ABrush, AFont, AFontColor);
    };
    // Every cell is read-only; clicks only toggle states through OnClickCell.
    asgLayers->OnCanEditCell = [](int, int, bool &CanEdit) { CanEdit = false; };

    btnShow = layerButton(QStringLiteral("Show All"), &ImageList, liBulbOn, pnlButtons);
    btnHide = layerButton(QStringLiteral("Hide All"), &ImageList, liBulbOff, pnlButtons);
    btnFreeze = layerButton(QStringLiteral("Freeze All"), &ImageList, liFrozen, pnlButtons);
    btnThaw = layerButton(QStringLiteral("Thaw All"), &ImageList, liThawed, pnlButtons);
    connect(btnShow, &QPushButton::clicked, this, [this] { btnShowClick(); });
    connect(btnHide, &QPushButton::clicked, this, [this] { btnHideClick(); });
    connect(btnFreeze, &QPushButton::clicked, this, [this] { btnFreezeClick(); });
    connect(btnThaw, &QPushButton::clicked, this, [this] { btnThawClick(); });
    // The filter lets eventFilter see the main panel's resizes and widen the name column to match.
    pnlDlgMain->installEventFilter(this);
    OnClose = [this](TCloseAction &Action) { FormClose(Action); };
    pnlButtonsResize();
}

TfrmAdvLayers_II::~TfrmAdvLayers_II() = default;

const TOCGArrayEntry *TfrmAdvLayers_II::EntryOfRow(int ARow) const
{
    // The displayed row goes through RealRowIndex before it indexes fOCGArray; a negative or
    // too-large result gives nullptr, and every caller checks for that.
    const int r = asgLayers->RealRowIndex(ARow);
    return r >= 0 && size_t(r) < fOCGArray.size() ? &fOCGArray[size_t(r)] : nullptr;
}

void TfrmAdvLayers_II::FormShow()
{
    TdlgAdvBasePanelNP::FormShow();
    const TViewerLayers layers(fViewer);
    fLongestName.clear();
    // Freeze and Thaw exist only for CAD drawings; their handlers also check fIsCAD.
    btnFreeze->setVisible(fIsCAD);
    btnThaw->setVisible(fIsCAD);

    asgLayers->BeginUpdate();
    asgLayers->ClearCells();
    asgLayers->SetColCount(fIsCAD ? 4 : 3);
    asgLayers->SetRowCount(int(fOCGArray.size()));
    for (int r = 0; r < int(fOCGArray.size()); ++r) {
        const TOCGArrayEntry &e = fOCGArray[size_t(r)];
        const QString name = layers.getLayerName(e.Layer);
        const TColor colour = layers.getLayerColor(e.Layer);
        asgLayers->SetCells(NameCol(), r, name);
        asgLayers->AddSquare(0, r, colour, colour);
        // The bulb comes from fLayersVisible rather than the viewer, while the frozen state is
        // read from the viewer.
        asgLayers->AddImageIdx(VisibleCol(), r, LayerCharIsOne(fLayersVisible, e.Layer) ? liBulbOn : liBulbOff);
        if (fIsCAD)
            asgLayers->AddImageIdx(FrozenCol(), r, layers.getIsFrozen(e.Layer) ? liFrozen : liThawed);
        // The name with the most characters is kept for pnlDlgMainResize to size the name column.
        if (name.size() > fLongestName.size())
            fLongestName = name;
    }
    if (!fIsCAD)
        asgLayers->SortByColumn(NameCol());
    asgLayers->EndUpdate();

    // fShown must be true before pnlDlgMainResize, which returns early otherwise.
    fShown = true;
    pnlButtonsResize();
    pnlDlgMainResize();
}

void TfrmAdvLayers_II::FormClose(TCloseAction &)
{
    // With the array empty, EntryOfRow returns nullptr for any row, so stray clicks after closing
    // do nothing.
    fOCGArray.clear();
    fShown = false;
    asgLayers->ClearCells();
    asgLayers->SetRowCount(1);
}

void TfrmAdvLayers_II::asgLayersClickCell(int ARow, int ACol)
{
    const TOCGArrayEntry *entry = EntryOfRow(ARow);
    if (!fViewer || !entry)
        return;
    // The entry is copied so the handlers work on a value of their own.
    const TOCGArrayEntry e = *entry;
    const TViewerLayers layers(fViewer);
    {
        const THourGlassScope cursor;
        if (ACol == VisibleCol())
            clickVisibility(layers, e, ARow);
        else if (fIsCAD && ACol == FrozenCol())
            clickFrozen(layers, e, ARow);
    }
    // The selection is moved back to the name column of the clicked row; asgLayersGetCellColor
    // highlights only that cell of the current row.
    asgLayers->SetRow(ARow);
    asgLayers->SetCol(NameCol());
}

void TfrmAdvLayers_II::clickVisibility(const TViewerLayers &layers, const TOCGArrayEntry &e, int ARow)
{
    if (fIsCAD) {
        // A frozen CAD layer ignores bulb clicks.
        if (layers.getIsFrozen(e.Layer))
            return;
        const bool now = !layers.getLayerVisible(e.Layer);
        layers.setLayerVisible(e.Layer, now);
        SetLayerChar(fLayersVisible, e.Layer, now, layers.LayerCount());
        asgLayers->AddImageIdx(VisibleCol(), ARow, now ? liBulbOn : liBulbOff);
        layers.UpdateLayout();
        return;
    }
    // PDF layers are switched by their OCG, but the visibility string is still indexed by e.Layer.
    // No layout update is done here, unlike the CAD branch.
    const TPDFPaintInhibitScope inhibit(layers);
    const bool now = !layers.getLayerVisible(e.OCG);
    layers.setLayerVisible(e.OCG, now);
    SetLayerChar(fLayersVisible, e.Layer, now, layers.LayerCount());
    asgLayers->AddImageIdx(VisibleCol(), ARow, now ? liBulbOn : liBulbOff);
}

void TfrmAdvLayers_II::clickFrozen(const TViewerLayers &layers, const TOCGArrayEntry &e, int ARow)
{
    const bool now = !layers.getIsFrozen(e.Layer);
    layers.FreezeLayer(e.Layer, now);
    asgLayers->AddImageIdx(FrozenCol(), ARow, now ? liFrozen : liThawed);
    // The layout is updated after each single freeze toggle.
    layers.UpdateLayout();
}

void TfrmAdvLayers_II::asgLayersGetCellColor(int ARow, int ACol, TGridDrawState AState, QBrush &ABrush,
                                             QFont &AFont, QColor &AFontColor)
{
    if (AState.testFlag(gdFixed))
        return;
    // QFont::pixelSize() is -1 for a font set in points; in that case the dialog's own font size
    // is used.
    AFont.setPixelSize(asgLayers->font().pixelSize() > 0 ? asgLayers->font().pixelSize() : font().pixelSize());
    // Only the current row, and only while the grid has a valid current index, gets its colours
    // changed here.
    if (ARow != asgLayers->Row() || !asgLayers->currentIndex().isValid())
        return;
    const QPalette &pal = asgLayers->palette();
    if (ACol == NameCol()) {
        ABrush = pal.color(QPalette::Highlight);
        AFontColor = pal.color(QPalette::HighlightedText);
    } else {
        // Icon and swatch cells of the current row keep the base colours; only the name is
        // highlighted.
        ABrush = pal.color(QPalette::Base);
        AFontColor = pal.color(QPalette::Text);
    }
}

void TfrmAdvLayers_II::showAll(bool AShow)
{
    const TViewerLayers layers(fViewer);
    {
        const THourGlassScope cursor;
        // The string is padded once here so every write below finds its layer's character.
        PadLayerString(fLayersVisible, layers.LayerCount());
        const auto apply = [&](int r, int layerIndex) {
            layers.setLayerVisible(layerIndex, AShow);
            asgLayers->AddImageIdx(VisibleCol(), r, AShow ? liBulbOn : liBulbOff);
            SetLayerChar(fLayersVisible, EntryOfRow(r)->Layer, AShow, layers.LayerCount());
        };
        // CAD layers are changed inside one update scope and frozen ones are skipped. A non-CAD
        // viewer is changed only when it holds a PDF image; otherwise nothing changes.
        if (fIsCAD) {
            const TViewerUpdateScope update(layers);
            for (int r = 0; r < asgLayers->RowCount(); ++r)
                if (const TOCGArrayEntry *e = EntryOfRow(r); e && !layers.getIsFrozen(e->Layer))
                    apply(r, e->Layer);
        } else if (layers.HoldsPDFImage()) {
            const TPDFPaintInhibitScope inhibit(layers);
            for (int r = 0; r < asgLayers->RowCount(); ++r)
                if (const TOCGArrayEntry *e = EntryOfRow(r))
                    apply(r, e->OCG);
        }
    }
    asgLayers->SetRow(0);
}

void TfrmAdvLayers_II::freezeAll(bool AFreeze)
{
    const TViewerLayers layers(fViewer);
    {
        const THourGlassScope cursor;
        const TViewerUpdateScope update(layers);
        for (int r = 0; r < asgLayers->RowCount(); ++r)
            if (const TOCGArrayEntry *e = EntryOfRow(r)) {
                layers.FreezeLayer(e->Layer, AFreeze);
                asgLayers->AddImageIdx(FrozenCol(), r, AFreeze ? liFrozen : liThawed);
            }
        // The layout is rebuilt once, after every row has been frozen or thawed.
        layers.UpdateLayout();
    }
    asgLayers->SetRow(0);
}

void TfrmAdvLayers_II::btnShowClick()
{
    showAll(true);
}

void TfrmAdvLayers_II::btnHideClick()
{
    showAll(false);
}

void TfrmAdvLayers_II::btnFreezeClick()
{
    if (fIsCAD)
        freezeAll(true);
}

void TfrmAdvLayers_II::btnThawClick()
{
    if (fIsCAD)
        freezeAll(false);
}

void TfrmAdvLayers_II::pnlButtonsResize()
{
    TdlgAdvBasePanelNP::pnlButtonsResize();
    // Returns until the constructor has created the buttons.
    if (!btnHide)
        return;
    const int left = btnOK->x();
    // The buttons are stacked upward from the panel's bottom, aligned with OK: Hide 8 pixels above
    // the bottom, Show 4 above Hide, Freeze 8 above Show, and Thaw 4 above Freeze. With a
    // 300-pixel panel and 33-pixel buttons, Hide is at y 259, Show at 222, Freeze at 181 and Thaw
    // at 144.
    btnHide->move(left, pnlButtons->height() - 8 - btnHide->height());
    btnShow->move(left, btnHide->y() - 4 - btnShow->height());
    btnFreeze->move(left, btnShow->y() - 8 - btnFreeze->height());
    btnThaw->move(left, btnFreeze->y() - 4 - btnThaw->height());
}

void TfrmAdvLayers_II::pnlDlgMainResize()
{
    if (!fShown)
        return;
    // Every column before the name column is square, as wide as a row is high (24).
    const int swatch = asgLayers->DefaultRowHeight();
    for (int c = 0; c < NameCol(); ++c)
        asgLayers->SetColWidths(c, swatch);
    // The name column gets the rest of the client width, but never less than the longest name plus
    // 8. For example, a non-CAD grid 300 wide gives 300 − 48 = 252.
    const int rest = asgLayers->ClientWidth() - swatch * (fIsCAD ? 3 : 2);
    const int text = QFontMetrics(asgLayers->font()).horizontalAdvance(fLongestName) + 8;
    asgLayers->SetColWidths(NameCol(), std::max(rest, text));
}

bool TfrmAdvLayers_II::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlDlgMain && event->type() == QEvent::Resize)
        pnlDlgMainResize();
    // The event is always passed on to the base class, so the resize is also handled there.
    return TdlgAdvBasePanelNP::eventFilter(watched, event);
}
