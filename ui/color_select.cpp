/*
 * The colour selection dialog and its parts: a grid of standard colours, a scrollable grid of
 * additional colours that grows with its list, and a "More Colors" panel with a wheel picture, a
 * strip picture, a value slider and three RGB spin boxes. Clicks on a grid select the colour of
 * the cell, while picks on the wheel, strip, slider and spin boxes go through ChooseColor, which
 * points at the matching cell when the colour is already standard or additional, and otherwise
 * makes it the selection and enables adding it. fillSpinEdits and placeMarkers then bring the spin
 * boxes, slider and markers in line with the selection. The additional colours and the expanded
 * state are restored from the position saver and saved to it; the close-colours form offers
 * alternatives to the current colour, and TSelectColorDlg copies its settings into a new dialog on
 * each Execute and copies the answer back on OK.
 */
#include "ui/color_select.h"

#include "platform/common/scope_guard.h"
#include "platform/vcl/align_layout.h"
#include "ui/color_wheel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

// A colour rectangle with a black outline.
class ColorSwatch : public QWidget
{
public:
    // The swatch holds a getter rather than a colour, so update() alone repaints it with its
    // owner's current value.
    ColorSwatch(std::function<TColor()> color, QWidget *parent) : QWidget(parent), fColor(std::move(color)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(Qt::black);
        p.setBrush(ColorToQColor(fColor()));
        // Width - 1 and height - 1 keep the outline's right and bottom edges inside the widget.
        p.drawRect(0, 0, width() - 1, height() - 1);
    }

private:
    std::function<TColor()> fColor;
};

QLabel *label(const QString &text, QWidget *parent, int x, int y)
{
    auto *l = new QLabel(text, parent);
    l->move(x, y);
    // The label is sized to its first text; a later setText needs another adjustSize, as
    // showSelection does.
    l->adjustSize();
    return l;
}

QPushButton *button(const QString &text, QWidget *parent, const QRect &geometry)
{
    auto *b = new QPushButton(text, parent);
    b->setGeometry(geometry);
    return b;
}

QSpinBox *spinEdit(QWidget *parent, const QRect &geometry)
{
    auto *s = new QSpinBox(parent);
    // One colour channel per box, 0 to 255.
    s->setRange(0, 255);
    s->setGeometry(geometry);
    return s;
}

QColor buttonFace(const QWidget *w)
{
    return w->palette().color(QPalette::Button);
}

} // namespace

// --- colour cell grid -------------------------------------------------------------------------------------------

TColorCellGrid::TColorCellGrid(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // A grid starts with one row, never with zero.
    SetRowCount(1);
}

void TColorCellGrid::SetRowCount(int rows)
{
    // At least one row, so an empty additional list still shows a row of empty cells.
    fRows = std::max(rows, 1);
    // The dialog builds the scroll area around the additional grid with this same width and height
    // formula.
    setFixedSize(Columns * CellSize + 1, fRows * CellSize + 1);
    update();
}

void TColorCellGrid::SetCursor(int index)
{
    // Any index is stored unchecked; one outside the cells draws no highlight.
    fCursor = index;
    update();
}

void TColorCellGrid::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Mid));
    for (int i = 0; i < fRows * Columns; ++i) {
        const QRect cell((i % Columns) * CellSize, (i / Columns) * CellSize, CellSize, CellSize);
        // Cells for which CellColor gives nothing, or every cell when no CellColor is assigned,
        // stay background; the cursor frame is still drawn over them.
        const std::optional<TColor> c = CellColor ? CellColor(i) : std::nullopt;
        if (c) {
            p.setPen(Qt::black);
            p.setBrush(ColorToQColor(*c));
            // The swatch is inset 3 pixels, leaving room for the 2-pixel cursor frame drawn at
            // inset 1.
            p.drawRect(cell.adjusted(3, 3, -4, -4));
        }
        if (i == fCursor) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(cell.adjusted(1, 1, -1, -1));
        }
    }
}

void TColorCellGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    // With cells 18 pixels wide, a click at (40, 20) falls in column 2, row 1.
    const int row = p.y() / CellSize, column = p.x() / CellSize;
    // Only left clicks count, and clicks past the last row or column (the extra pixel of the fixed
    // size) are ignored.
    if (event->button() != Qt::LeftButton || row >= fRows || column >= Columns)
        return;
    // The cursor moves even onto an empty cell; the dialog's handlers decide what an empty cell
    // means.
    SetCursor(row * Columns + column);
    Q_EMIT CellClicked(row, column);
}

// --- pictures and value bar -------------------------------------------------------------------------------------

TColorPicture::TColorPicture(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
}

void TColorPicture::SetPicture(const QImage &picture)
{
    fPicture = picture;
    // The widget takes the picture's size, so mouse positions are picture coordinates, as
    // WheelPick and StripPick receive them.
    setFixedSize(picture.size());
    update();
}

void TColorPicture::paintEvent(QPaintEvent *)
{
    QPainter(this).drawImage(0, 0, fPicture);
}

void TColorPicture::mousePressEvent(QMouseEvent *)
{
    // Takes the focus from the colour edits, so their pending edit ends.
    setFocus(Qt::MouseFocusReason);
}

void TColorPicture::mouseReleaseEvent(QMouseEvent *event)
{
    // Every button is reported; the dialog acts on the left one only.
    Q_EMIT Released(event->button(), event->position().toPoint());
}

TValueTrackBar::TValueTrackBar(QWidget *parent) : QSlider(Qt::Vertical, parent)
{
    setRange(0, 255);
    // The slider starts at full value.
    setValue(255);
    setInvertedAppearance(false);
}

void TValueTrackBar::mouseReleaseEvent(QMouseEvent *event)
{
    QSlider::mouseReleaseEvent(event);
    // Emitted after the base handling, so value() already holds the position the slider was
    // released at.
    Q_EMIT Released();
}

// --- the dialog ---------------------------------------------------------------------------------------------------

Tdlg_SelectColor::Tdlg_SelectColor(QWidget *parent) : TdlgAdvBasePanelNP(parent)
{
    SetName(QStringLiteral("dlg_SelectColor"));
    SetCaption(QStringLiteral("Select Color"));
    // The design size is the collapsed one; "More Colors" adds the panel's height.
    SetBorderStyle(bsSizeable);
    PosSaver->DefaultWidth = 556;
    PosSaver->DefaultHeight = 342;
    resize(556, 342);

    // The top part takes the client area and the fixed-height panel sits at the bottom; the panel
    // is hidden until More Colors is pressed.
    auto *top = new QWidget(pnlDlgMain);
    pnlMore = new QWidget(pnlDlgMain);
    pnlMore->setFixedHeight(MorePanelHeight);
    auto *layout = new TAlignLayout(pnlDlgMain);
    layout->SetAlign(pnlMore, alBottom);
    layout->SetAlign(top, alClient);

    label(QStringLiteral("Standard:"), top, 8, 8);
    gridStandard = new TColorCellGrid(top);
    gridStandard->SetRowCount(StandardColorRows);
    gridStandard->move(8, 26);
    // Cell index i is split by StandardColorColumns into row and column; a negative standard index
    // leaves the cell empty.
    gridStandard->CellColor = [](int i) -> std::optional<TColor> {
        const int s = StandardColorAt(i / StandardColorColumns, i % StandardColorColumns);
        return s < 0 ? std::nullopt : std::optional<TColor>(StandardColors()[s].Color);
    };

    label(QStringLiteral("Additional:"), top, 216, 8);
    fAdditionalScroll = new QScrollArea(top);
    fAdditionalScroll->setFrameShape(QFrame::NoFrame);
    fAdditionalScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wide enough for the grid plus the vertical scroll bar, and as high as the standard grid, so
    // the additional grid scrolls once it has more than StandardColorRows rows.
    fAdditionalScroll->setGeometry(216, 26, TColorCellGrid::Columns * TColorCellGrid::CellSize + 1 +
                                                fAdditionalScroll->verticalScrollBar()->sizeHint().width(),
                                   StandardColorRows * TColorCellGrid::CellSize + 1);
    // Created without a parent; setWidget places it inside the scroll area.
    gridAdditional = new TColorCellGrid;
    // fAdditional is read at paint time, so after a list change the grid needs only its row count
    // updated and a repaint.
    gridAdditional->CellColor = [this](int i) -> std::optional<TColor> {
        return i < fAdditional.size() ? std::optional<TColor>(fAdditional[i].Color) : std::nullopt;
    };
    fAdditionalScroll->setWidget(gridAdditional);

    label(QStringLiteral("Selected Color:"), top, 8, 160);
    shpSelected = new ColorSwatch([this] { return fSelectedColor; }, top);
    shpSelected->setGeometry(8, 178, 40, 24);
    lblSelectedName = label(QString(), top, 56, 182);
    lblSelectedName->setMinimumWidth(150);

    btnMoreColors = button(QStringLiteral("More Colors"), top, QRect(216, 160, 120, 26));
    // Checkable, so its toggled signal drives moreColorsToggled.
    btnMoreColors->setCheckable(true);
    btnAddAdditional = button(QStringLiteral("Add to Additional"), top, QRect(216, 192, 120, 26));
    btnDeleteAdditional = button(QStringLiteral("Delete Additional"), top, QRect(344, 192, 120, 26));
    // Add and Show Close start disabled; only ChooseColor, with a colour in neither list, enables
    // them.
    btnAddAdditional->setEnabled(false);

    imgWheel = new TColorPicture(pnlMore);
    imgWheel->move(8, 8);
    imgStrip = new TColorPicture(pnlMore);
    imgStrip->move(8, 160);
    tbValue = new TValueTrackBar(pnlMore);
    tbValue->setGeometry(160, 8, 24, 176);
    label(QStringLiteral("Red:"), pnlMore, 200, 16);
    seRed = spinEdit(pnlMore, QRect(250, 12, 64, 24));
    label(QStringLiteral("Green:"), pnlMore, 200, 48);
    seGreen = spinEdit(pnlMore, QRect(250, 44, 64, 24));
    label(QStringLiteral("Blue:"), pnlMore, 200, 80);
    seBlue = spinEdit(pnlMore, QRect(250, 76, 64, 24));
    btnShowClose = button(QStringLiteral("Show Close Colors"), pnlMore, QRect(200, 120, 140, 26));
    btnShowClose->setEnabled(false);
    pnlMore->hide();

    // A single-shot 5 ms timer that each spin change restarts, so setting red, green and blue in
    // turn runs ChooseColor once, after the last change.
    fSpinTimer.setSingleShot(true);
    fSpinTimer.setInterval(5);

    connect(gridStandard, &TColorCellGrid::CellClicked, this, &Tdlg_SelectColor::standardClicked);
    connect(gridAdditional, &TColorCellGrid::CellClicked, this, &Tdlg_SelectColor::additionalClicked);
    connect(btnMoreColors, &QPushButton::toggled, this, &Tdlg_SelectColor::moreColorsToggled);
    connect(btnAddAdditional, &QPushButton::clicked, this, &Tdlg_SelectColor::addAdditional);
    connect(btnDeleteAdditional, &QPushButton::clicked, this, &Tdlg_SelectColor::deleteAdditional);
    connect(btnShowClose, &QPushButton::clicked, this, &Tdlg_SelectColor::showCloseColors);
    connect(imgWheel, &TColorPicture::Released, this, &Tdlg_SelectColor::wheelReleased);
    connect(imgStrip, &TColorPicture::Released, this, &Tdlg_SelectColor::stripReleased);
    connect(tbValue, &TValueTrackBar::Released, this, &Tdlg_SelectColor::trackBarReleased);
    for (QSpinBox *s : {seRed, seGreen, seBlue})
        connect(s, &QSpinBox::valueChanged, this, &Tdlg_SelectColor::spinChanged);
    connect(&fSpinTimer, &QTimer::timeout, this, &Tdlg_SelectColor::spinTimer);
    // Double-clicks on the main panel and the top part go to eventFilter.
    pnlDlgMain->installEventFilter(this);
    top->installEventFilter(this);

    // The grid shows one empty row, and the wheel and strip are drawn without markers.
    fAdditional.clear();
    updateAdditionalRows();
    drawWheel(std::nullopt);
    drawStrip(std::nullopt);
}

void Tdlg_SelectColor::SetAdditionalColors(const QStringList &text)
{
    // The list is replaced and the grid's rows follow; the cursor is left where it was.
    fAdditional = AdditionalColorsFromText(text);
    updateAdditionalRows();
}

bool Tdlg_SelectColor::Expanded() const
{
    return btnMoreColors->isChecked();
}

void Tdlg_SelectColor::SetExpanded(bool expanded)
{
    // setChecked emits toggled; moreColorsToggled ignores it until the dialog has been shown, so
    // setting this before showing resizes nothing.
    btnMoreColors->setChecked(expanded);
}

void Tdlg_SelectColor::message(const QString &text, const QString &caption)
{
    DoMessage(caption, text, mtInformation, {mbOK}, 0, mbOK);
}

void Tdlg_SelectColor::showSelection(TColor color, const QString &name)
{
    fSelectedColor = color;
    fSelectedColorName = name;
    lblSelectedName->setText(name);
    // Resized to the new name's length.
    lblSelectedName->adjustSize();
    shpSelected->update();
}

bool Tdlg_SelectColor::ChooseColor(TColor color)
{
    // Returns true only for a colour in neither list: it then becomes the selection under its
    // generated name, Add is enabled while the list has room, and Show Close is enabled. A
    // standard or additional colour is announced, selected with its stored name and given the
    // cursor, and false tells callers to draw no pick marker.
    const int s = FindStandardColor(color);
    if (s >= 0) {
        message(QStringLiteral("This color is in the standard color array."));
        showSelection(StandardColors()[s].Color, StandardColors()[s].ColorName);
        const auto [row, column] = StandardColorCell(s);
        // Grid index row * StandardColorColumns + column, the reverse of the grid's CellColor
        // split.
        gridStandard->SetCursor(row * StandardColorColumns + column);
        return false;
    }
    const int a = FindAdditionalColor(fAdditional, color);
    if (a >= 0) {
        message(QStringLiteral("This color is in the additional color array."));
        showSelection(fAdditional[a].Color, fAdditional[a].ColorName);
        gridAdditional->SetCursor(a);
        return false;
    }
    showSelection(color, GetColorName(color));
    btnAddAdditional->setEnabled(fAdditional.size() < MaxAdditionalColors);
    btnShowClose->setEnabled(true);
    return true;
}

void Tdlg_SelectColor::fillSpinEdits()
{
    // fInhibitRGB is raised so these three setValue calls don't start the spin timer and run
    // ChooseColor again on the colour just shown.
    const tvxl::Temporarily<bool> inhibit(fInhibitRGB, true);
    seRed->setValue(ColorRed(fSelectedColor));
    seGreen->setValue(ColorGreen(fSelectedColor));
    seBlue->setValue(ColorBlue(fSelectedColor));
}

void Tdlg_SelectColor::drawWheel(std::optional<QPoint> cross)
{
    // The wheel is drawn at the slider's current value, with a cross only when one is given.
    imgWheel->SetPicture(DrawWheelImage(tbValue->value(), buttonFace(this), cross));
}

void Tdlg_SelectColor::drawStrip(std::optional<int> marker)
{
    imgStrip->SetPicture(DrawStripImage(buttonFace(this), marker));
}

void Tdlg_SelectColor::placeMarkers()
{
    // Markers are placed only while the panel is shown; moreColorsToggled and FormShow place them
    // when it appears.
    if (!pnlMore->isVisible())
        return;
    const TColorMarkers m = PlaceColorMarkers(fSelectedColor, imgWheel->width(), imgStrip->width());
    // Without a slider value or strip position the slider and strip keep what they show; the wheel
    // is always redrawn, with or without a cross.
    if (m.TrackValue)
        tbValue->setValue(*m.TrackValue);
    drawWheel(m.Cross);
    if (m.StripX)
        drawStrip(m.StripX);
}

void Tdlg_SelectColor::updateAdditionalRows()
{
    // Ceiling division: with 8 columns, 17 colours need (17 + 7) / 8 = 3 rows; an empty list gives
    // 0, raised to 1.
    const int needed = int((fAdditional.size() + TColorCellGrid::Columns - 1) / TColorCellGrid::Columns);
    gridAdditional->SetRowCount(std::max(needed, 1));
}

void Tdlg_SelectColor::standardClicked(int row, int column)
{
    // A clicked cell holds a known colour, so Add and Show Close go off; an empty cell leaves the
    // selection, but the spin boxes and markers are still refreshed.
    btnAddAdditional->setEnabled(false);
    btnShowClose->setEnabled(false);
    const int s = StandardColorAt(row, column);
    if (s >= 0)
        showSelection(StandardColors()[s].Color, StandardColors()[s].ColorName);
    fillSpinEdits();
    placeMarkers();
}

void Tdlg_SelectColor::additionalClicked(int row, int column)
{
    btnAddAdditional->setEnabled(false);
    btnShowClose->setEnabled(false);
    // The grid's own Columns turns the cell back into a list index, the same split its CellColor
    // uses.
    const int i = row * TColorCellGrid::Columns + column;
    if (i < fAdditional.size())
        showSelection(fAdditional[i].Color, fAdditional[i].ColorName);
    fillSpinEdits();
    placeMarkers();
}

void Tdlg_SelectColor::wheelReleased(Qt::MouseButton button, QPoint p)
{
    if (button != Qt::LeftButton)
        return;
    const std::optional<TColor> c = WheelPick(imgWheel->Picture(), p);
    // A point outside the wheel gives no colour and changes nothing.
    if (!c)
        return;
    // The old cross goes first; a new cross at p and a cleared strip marker come only when the
    // pick is a new colour.
    drawWheel(std::nullopt);
    if (ChooseColor(*c)) {
        drawWheel(p);
        drawStrip(std::nullopt);
    }
    fillSpinEdits();
}

void Tdlg_SelectColor::stripReleased(Qt::MouseButton button, QPoint p)
{
    if (button != Qt::LeftButton)
        return;
    drawStrip(std::nullopt);
    // A strip pick always yields a colour; the strip marker is drawn at its x only when the colour
    // is new.
    if (ChooseColor(StripPick(imgStrip->Picture(), p))) {
        drawStrip(p.x());
        drawWheel(std::nullopt);
    }
    fillSpinEdits();
}

void Tdlg_SelectColor::trackBarReleased()
{
    // Hue and saturation of the selection are kept and value is taken from the slider;
    // placeMarkers then moves the wheel cross to match.
    const THSVColor hsv = RGBToHSV(fSelectedColor);
    ChooseColor(HSVToRGB(hsv.H, hsv.S, tbValue->value()));
    fillSpinEdits();
    placeMarkers();
}

void Tdlg_SelectColor::spinChanged()
{
    // Changes made by fillSpinEdits are ignored; each user change restarts the timer.
    if (!fInhibitRGB)
        fSpinTimer.start();
}

void Tdlg_SelectColor::spinTimer()
{
    // The spin boxes are not refilled here, so the typed values stay as they are.
    ChooseColor(RGBToColor(seRed->value(), seGreen->value(), seBlue->value()));
    placeMarkers();
}

void Tdlg_SelectColor::addAdditional()
{
    // A full list adds nothing, the same limit ChooseColor uses when enabling Add.
    if (fAdditional.size() >= MaxAdditionalColors)
        return;
    // The selection is appended under its current name, the generated one that ChooseColor gave
    // it.
    fAdditional << TNXWColorEntry{fSelectedColorName, fSelectedColor};
    updateAdditionalRows();
    gridAdditional->SetCursor(int(fAdditional.size()) - 1);
    // Scrolls to the new cell's row: with 8 columns the 17th colour is in row 2, at y = 2 *
    // CellSize.
    fAdditionalScroll->ensureVisible(0, (int(fAdditional.size()) - 1) / TColorCellGrid::Columns *
                                            TColorCellGrid::CellSize);
    // The colour is now in the list, so adding it again or showing close colours waits for a new
    // pick.
    btnAddAdditional->setEnabled(false);
    btnShowClose->setEnabled(false);
}

void Tdlg_SelectColor::deleteAdditional()
{
    btnAddAdditional->setEnabled(false);
    // The colour under the cursor is removed; a cursor outside the list removes nothing.
    const int i = gridAdditional->Cursor();
    if (i >= 0 && i < fAdditional.size()) {
        fAdditional.removeAt(i);
        updateAdditionalRows();
    }
    // A cursor past the end returns to the first cell: with 3 colours and the cursor at 2,
    // deleting leaves 2 colours and the cursor moves to 0.
    if (gridAdditional->Cursor() >= fAdditional.size())
        gridAdditional->SetCursor(0);
    // Repainted even when the cursor did not move.
    gridAdditional->update();
}

void Tdlg_SelectColor::showCloseColors()
{
    const QList<TNXWCloseColorEntry> close = FindCloseColors(fSelectedColor);
    // Without candidates only a message is shown and no form is built.
    if (close.isEmpty()) {
        message(QStringLiteral("No close colors found."));
        return;
    }
    // The form shares this dialog's font, help file, theme, settings file and message handler, and
    // keeps its placement under its own section.
    Tfrm_CloseColors dlg(this);
    dlg.setFont(font());
    dlg.HelpFile = HelpFile;
    dlg.SetTheme(Theme());
    dlg.SetINIFile(INIFile());
    dlg.SetINISection(QStringLiteral("Alternate Color Dialog"));
    dlg.OnMessageEvent = OnMessageEvent;
    dlg.SetSelectedColor(fSelectedColor);
    dlg.SetSelectedColorName(fSelectedColorName);
    dlg.SetCandidates(close);
    if (dlg.ShowModal() != mrOk)
        return;
    // The alternate becomes the selection under its name; ChooseColor on the refilled spin values
    // then enables Add and Show Close for it, or announces it and moves the cursor when it is
    // standard or additional.
    showSelection(dlg.AlternateColor(), dlg.AlternateColorName());
    fillSpinEdits();
    ChooseColor(RGBToColor(seRed->value(), seGreen->value(), seBlue->value()));
    placeMarkers();
}

void Tdlg_SelectColor::moreColorsToggled(bool down)
{
    // Before the first FormShow and after a hide, a toggle only records the state; FormShow sizes
    // the window from it.
    if (!fShown)
        return;
    if (down) {
        pnlMore->show();
        // The window grows and shrinks by the panel's height, so the top part keeps its size.
        resize(width(), height() + MorePanelHeight);
        fillSpinEdits();
        placeMarkers();
    } else {
        pnlMore->hide();
        resize(width(), height() - MorePanelHeight);
        btnAddAdditional->setEnabled(false);
        btnShowClose->setEnabled(false);
    }
}

void Tdlg_SelectColor::FormShow()
{
    TdlgAdvBasePanelNP::FormShow();
    const bool expanded = Expanded();
    // The stored height is that of the state the dialog was closed in; the panel's height makes up the difference.
    if (expanded != fWasExpanded) {
        // Closed collapsed and shown expanded, the stored height gains MorePanelHeight; closed
        // expanded and shown collapsed, it loses it.
        PosSaver->AdjustWindowHeight(expanded ? MorePanelHeight : -MorePanelHeight);
        if (!PosSaver->WindowSize().isEmpty())
            resize(PosSaver->WindowSize());
    }
    pnlMore->setVisible(expanded);
    // The cursor goes to the selected colour's cell in whichever list holds it; with neither, both
    // cursors stay.
    const int s = FindStandardColor(fSelectedColor);
    if (s >= 0) {
        const auto [row, column] = StandardColorCell(s);
        gridStandard->SetCursor(row * StandardColorColumns + column);
    } else {
        const int a = FindAdditionalColor(fAdditional, fSelectedColor);
        if (a >= 0)
            gridAdditional->SetCursor(a);
    }
    showSelection(fSelectedColor, fSelectedColorName);
    fillSpinEdits();
    placeMarkers();
    // From now on a toggle of More Colors resizes the window.
    fShown = true;
}

void Tdlg_SelectColor::hideEvent(QHideEvent *event)
{
    // Toggles while hidden, such as InitDialog's before the next show, then resize nothing.
    fShown = false;
    TdlgAdvBasePanelNP::hideEvent(event);
}

bool Tdlg_SelectColor::eventFilter(QObject *watched, QEvent *event)
{
    // Only pnlDlgMain and top are filtered, so a double-click on the bare area of either is
    // consumed and shows the window's current size.
    if (event->type() == QEvent::MouseButtonDblClick && watched != gridStandard && watched != gridAdditional &&
        (watched == pnlDlgMain || watched->parent() == pnlDlgMain)) {
        message(QStringLiteral("Width: %1\nHeight: %2").arg(width()).arg(height()), QStringLiteral("Window Size"));
        return true;
    }
    return TdlgAdvBasePanelNP::eventFilter(watched, event);
}

void Tdlg_SelectColor::PosSaverRestoring(void *Sender)
{
    TdlgAdvBasePanelNP::PosSaverRestoring(Sender);
    // Read for FormShow, which adjusts the stored height when the expanded state differs.
    fWasExpanded = PosSaver->restoreBool(QStringLiteral("Was Expanded"), false);
    // A damaged count must not make the dialog read thousands of keys: at most the colours the grid can hold.
    const int count = std::clamp(PosSaver->restoreInteger(QStringLiteral("Alternate Colors"), 0), 0,
                                 MaxAdditionalColors);
    QList<TNXWColorEntry> colors;
    // Each entry is read under its index; a missing key gives an empty name or colour 0.
    for (int i = 0; i < count; ++i)
        colors << TNXWColorEntry{PosSaver->restoreString(QStringLiteral("Alternate Color Name %1").arg(i), QString()),
                                 PosSaver->restoreInteger(QStringLiteral("Alternate Color %1").arg(i), 0)};
    // The restored list replaces any set before, and the grid's rows follow.
    fAdditional = colors;
    updateAdditionalRows();
}

void Tdlg_SelectColor::PosSaverSaving(void *Sender)
{
    TdlgAdvBasePanelNP::PosSaverSaving(Sender);
    // The placement just written holds the height of the state the dialog is in now: that state is the one to
    // record, so that the next show adds or removes the panel's height from the right starting point.
    PosSaver->saveBool(QStringLiteral("Was Expanded"), Expanded());
    PosSaver->saveBool(QStringLiteral("Height Adjusted"), false);
    // The additional colours are written only after OK; the placement and expanded state are
    // written either way.
    if (ModalResult() != mrOk)
        return;
    PosSaver->saveInteger(QStringLiteral("Alternate Colors"), int(fAdditional.size()));
    // The count, then each colour and name under the keys PosSaverRestoring reads.
    for (int i = 0; i < fAdditional.size(); ++i) {
        PosSaver->saveInteger(QStringLiteral("Alternate Color %1").arg(i), fAdditional[i].Color);
        PosSaver->saveString(QStringLiteral("Alternate Color Name %1").arg(i), fAdditional[i].ColorName);
    }
}

// --- close colours ------------------------------------------------------------------------------------------------

Tfrm_CloseColors::Tfrm_CloseColors(QWidget *parent) : TdlgAdvBasePanelNP(parent)
{
    SetName(QStringLiteral("frm_CloseColors"));
    SetCaption(QStringLiteral("Select Alternate Color"));
    PosSaver->DefaultWidth = 420;
    PosSaver->DefaultHeight = 300;
    resize(420, 300);

    auto *box = new QGroupBox(QStringLiteral("Alternate Colors"), pnlDlgMain);
    box->setGeometry(8, 8, 316, 170);
    rgAlternate = box;
    // The layout belongs to the box; SetCandidates fetches it through layout().
    new QGridLayout(box);

    label(QStringLiteral("Selected Color:"), pnlDlgMain, 8, 190);
    lblSelectedName = label(QString(), pnlDlgMain, 110, 190);
    lblSelectedName->setMinimumWidth(150);
    shpSelected = new ColorSwatch([this] { return fSelectedColor; }, pnlDlgMain);
    // The swatches sit at the right edge of the group box, which is 316 wide.
    shpSelected->setGeometry(316 - 28, 188, 19, 19);
    label(QStringLiteral("Alternate Color:"), pnlDlgMain, 8, 220);
    lblAlternateName = label(QString(), pnlDlgMain, 110, 220);
    lblAlternateName->setMinimumWidth(150);
    shpAlternate = new ColorSwatch([this] { return fAlternateColor; }, pnlDlgMain);
    shpAlternate->setGeometry(316 - 28, 218, 19, 19);
}

void Tfrm_CloseColors::SetCandidates(const QList<TNXWCloseColorEntry> &candidates)
{
    fCandidates = candidates;
    // Each call deletes the earlier buttons and builds new ones.
    qDeleteAll(fItems);
    fItems.clear();
    auto *grid = static_cast<QGridLayout *>(rgAlternate->layout());
    for (int i = 0; i < candidates.size(); ++i) {
        auto *r = new QRadioButton(candidates[i].ColorName, rgAlternate);
        // Two per row: candidate 4 goes to row 2, column 0.
        grid->addWidget(r, i / 2, i % 2);
        // Radio buttons sharing a parent exclude each other, so only the newly checked one sets
        // the alternate.
        connect(r, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                itemChosen(i);
        });
        fItems << r;
    }
}

void Tfrm_CloseColors::SetSelectedColor(TColor color)
{
    fSelectedColor = color;
    shpSelected->update();
}

void Tfrm_CloseColors::SetSelectedColorName(const QString &name)
{
    fSelectedColorName = name;
    lblSelectedName->setText(name);
}

void Tfrm_CloseColors::itemChosen(int index)
{
    fAlternateColor = fCandidates[index].Color;
    fAlternateColorName = fCandidates[index].ColorName;
    lblAlternateName->setText(fAlternateColorName);
    shpAlternate->update();
}

void Tfrm_CloseColors::FormShow()
{
    TdlgAdvBasePanelNP::FormShow();
    if (!fItems.isEmpty()) {
        // The first candidate is checked on show, and itemChosen is called directly in case the
        // button was already checked and emits no toggled.
        fItems.front()->setChecked(true);
        itemChosen(0);
    }
}

// --- wrapper ------------------------------------------------------------------------------------------------------

TSelectColorDlg::TSelectColorDlg(QWidget *AOwner) : TNXWAdvBasePanelDlgNP(AOwner) {}

void TSelectColorDlg::InitDialog()
{
    TNXWAdvBasePanelDlgNP::InitDialog();
    auto *d = static_cast<Tdlg_SelectColor *>(Dialog());
    if (!d)
        return;
    // Set before the form is shown, so its toggled signal resizes nothing.
    d->SetExpanded(Expanded);
    d->SetAdditionalColors(AdditionalColors);
    d->SetSelectedColor(SelectedColor);
    d->SetSelectedColorName(SelectedColorName);
}

bool TSelectColorDlg::Execute()
{
    // A new dialog is built on every Execute and handed to call; d reads the answer after
    // Execute_Int has returned.
    auto form = std::make_unique<Tdlg_SelectColor>(Owner());
    Tdlg_SelectColor *d = form.get();
    const TDialogCall call(*this, std::move(form));
    if (Execute_Int() != mrOk)
        return false;
    Expanded = d->Expanded();
    AdditionalColors = d->AdditionalColors();
    SelectedColor = d->SelectedColor();
    SelectedColorName = d->SelectedColorName();
    return true;
}
