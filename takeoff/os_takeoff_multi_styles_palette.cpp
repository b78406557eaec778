// The style palette beside the drawing, the selection colour's swatch and the window's theme. The palette floats
// over the drawing panel at its narrow dock: the dock's button shows it, its title's button hides it, and once the
// pointer went into the drawing it shrinks away in small steps (auto-hide).
#include "takeoff/os_takeoff_multi.h"

#include "platform/common/scope_guard.h"
#include "platform/help/help.h"
#include "platform/uipack/stylers.h"
#include "platform/uipack/toolbar.h"
#include "platform/uipack/win_color.h"
#include "ui/color_lookup.h"
#include "ui/fill_style.h"
#include "ui/style_combos.h"
#include "ui/style_palette.h"
#include "ui/themed_controls.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace {

constexpr int kAutoHideDelay = 2000;
constexpr int kAutoHideStep = 30;
constexpr int kPaletteTitleHelpContext = 3100;
constexpr int kSelectionColorHelpContext = 0;
constexpr int kDockWidth = 22;

// The pointer over the dock and the dock's size changes reach the window through this.
class TDockWatch : public QObject
{
public:
    TDockWatch(QObject *Parent, std::function<void()> Enter, std::function<void()> Resize, std::function<void()> Click)
        : QObject(Parent), fEnter(std::move(Enter)), fResize(std::move(Resize)), fClick(std::move(Click))
    {
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *E) override
    {
        switch (E->type()) {
        case QEvent::Enter:
            if (fEnter && Watched->property("dock").toBool())
                fEnter();
            break;
        case QEvent::Resize:
            if (fResize && Watched->property("dock").toBool())
                fResize();
            break;
        case QEvent::MouseButtonPress:
            if (fClick && Watched->property("title").toBool())
                fClick();
            break;
        default:
            break;
        }
        return QObject::eventFilter(Watched, E);
    }

private:
    std::function<void()> fEnter, fResize, fClick;
};

} // namespace

void TfrmAdvOSTakeoffMulti::createStylePalette()
{
    actStyleShowPalette = alMain->Add(QStringLiteral("Show Style Palette"));
    actStyleHidePalette = alMain->Add(QStringLiteral("Hide Style Palette"));
    actStyleAutohidePalette = alMain->Add(QStringLiteral("Autohide Style Palette"));
    OnExecute(actStyleShowPalette, [this] { ShowStylePaletteExecute(); });
    OnExecute(actStyleHidePalette, [this] { HideStylePaletteExecute(); });
    OnExecute(actStyleAutohidePalette, [this] { StartStylePaletteAutoHide(); });

    // The dock: a narrow strip at the drawing panel's left edge with the show button.
    pnlStylePaletteDock = new QWidget(pnlMain);
    pnlStylePaletteDock->setProperty("dock", true);
    pnlStylePaletteDock->setFixedWidth(kDockWidth);
    auto *dockLayout = new QVBoxLayout(pnlStylePaletteDock);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    btnStylePaletteShow = new QToolButton(pnlStylePaletteDock);
    btnStylePaletteShow->setDefaultAction(actStyleShowPalette);
    btnStylePaletteShow->setText(QStringLiteral(">"));
    dockLayout->addWidget(btnStylePaletteShow);
    dockLayout->addStretch(1);
    if (auto *mainLayout = qobject_cast<QBoxLayout *>(pnlMain->layout())) {
        // Beside the takeoff panel: the main panel's column becomes a row of dock and drawing.
        mainLayout->setDirection(QBoxLayout::LeftToRight);
        mainLayout->insertWidget(0, pnlStylePaletteDock);
    }
    pnlStylePaletteDock->hide();

    // The floating panel: title bar ("Styles", hint "Style Palette") with the hide button, then the palette.
    pnlStylePalette = new QWidget(pnlMain);
    pnlStylePalette->setToolTip(QStringLiteral("Style Palette"));
    pnlStylePalette->setAutoFillBackground(true);
    auto *panelLayout = new QVBoxLayout(pnlStylePalette);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    auto *title = new QHBoxLayout;
    pnlStylePaletteTop = new QLabel(QStringLiteral("Styles"), pnlStylePalette);
    pnlStylePaletteTop->setProperty("title", true);
    pnlStylePaletteTop->setProperty("HelpContext", kPaletteTitleHelpContext);
    btnStylePaletteHide = new QToolButton(pnlStylePalette);
    btnStylePaletteHide->setDefaultAction(actStyleHidePalette);
    btnStylePaletteHide->setText(QStringLiteral("<"));
    btnStylePaletteHide->setFixedWidth(kDockWidth);
    title->addWidget(pnlStylePaletteTop, 1);
    title->addWidget(btnStylePaletteHide);
    panelLayout->addLayout(title);
    StylePalette->setParent(pnlStylePalette);
    panelLayout->addWidget(StylePalette, 1);
    StylePalette->show();
    pnlStylePalette->hide();

    auto *watch = new TDockWatch(
        this, [this] { pnlStylePaletteDockMouseEnter(); }, [this] { pnlStylePaletteDockResize(); },
        [this] { pnlStylePaletteTopClick(); });
    pnlStylePaletteDock->installEventFilter(watch);
    pnlStylePaletteTop->installEventFilter(watch);
    connect(StylePalette, &TNXWADVStylePalette::OnGroupSelect, this, [this] { placeStylePalette(); });

    timAutoHide.setInterval(5000);
    timAutoHide.setSingleShot(false);
    connect(&timAutoHide, &QTimer::timeout, this, &TfrmAdvOSTakeoffMulti::timAutoHideTimer);

    afsTakeoff = new TAdvFormStyler(this);
    afsTakeoff->SetStyle(Theme);
    connect(afsTakeoff, &TAdvFormStyler::StyleChanged, this, [this] { afsTakeoffChange(); });
}

// --- the palette ------------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::UpdateStylePaletteDock()
{
    if (!fStyleToolsCreated)
        return;
    const TTabletAction a = NXWDrawListOS1.TabletAction();
    const bool measured = a == taCount || a == taContLine || a == taSecLine || a == taArea;
    pnlStylePaletteDock->setVisible(ShowStylePalette && UseStyles() && measured);
    if (pnlStylePaletteDock->isHidden() || AutoHideStylePalette) {
        timAutoHide.stop();
        pnlStylePalette->hide();
    } else {
        ShowStylePaletteExecute();
    }
}

int TfrmAdvOSTakeoffMulti::stylePaletteWidth() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) + NXWStyleSet1->StylePaletteWidth();
}

void TfrmAdvOSTakeoffMulti::placeStylePalette()
{
    const int width = stylePaletteWidth();
    pnlStylePalette->setGeometry(pnlStylePaletteDock->x(), pnlStylePaletteDock->y(), width,
                                 pnlStylePaletteDock->height());
    StylePalette->setFixedWidth(width);
}

void TfrmAdvOSTakeoffMulti::ShowStylePaletteExecute()
{
    timAutoHide.stop();
    pnlStylePaletteDock->show();
    placeStylePalette();
    pnlStylePalette->show();
    pnlStylePalette->raise();
}

void TfrmAdvOSTakeoffMulti::HideStylePaletteExecute()
{
    timAutoHide.stop();
    pnlStylePaletteDock->setProperty("Tag", 1);
    pnlStylePalette->hide();
}

void TfrmAdvOSTakeoffMulti::pnlStylePaletteDockMouseEnter()
{
    // The pointer that has just left the hide button is still over the dock: that entry does not re-open it.
    if (pnlStylePaletteDock->property("Tag").toInt() == 0 && AutoHideStylePalette && pnlStylePalette->isHidden())
        ShowStylePaletteExecute();
    pnlStylePaletteDock->setProperty("Tag", 0);
}

void TfrmAdvOSTakeoffMulti::StartStylePaletteAutoHide()
{
    if (pnlStylePalette->isHidden())
        return;
    timAutoHide.stop();
    // A palette narrower than 16 steps past its button would shrink by nothing per tick and never go.
    fWidthDelta = std::max(1, (pnlStylePalette->width() - btnStylePaletteHide->width()) / 16);
    timAutoHide.start(kAutoHideDelay);
}

void TfrmAdvOSTakeoffMulti::timAutoHideTimer()
{
    timAutoHide.stop();
    pnlStylePalette->resize(pnlStylePalette->width() - fWidthDelta, pnlStylePalette->height());
    if (pnlStylePalette->width() < btnStylePaletteHide->width() + 1)
        pnlStylePalette->hide();
    else
        timAutoHide.start(kAutoHideStep);
}

void TfrmAdvOSTakeoffMulti::pnlStylePaletteDockResize()
{
    if (pnlStylePalette->isVisible())
        placeStylePalette();
}

void TfrmAdvOSTakeoffMulti::pnlStylePaletteTopClick()
{
    HelpContextClick(kPaletteTitleHelpContext);
}

// --- selection colour --------------------------------------------------------------------------------------------------

QPixmap TfrmAdvOSTakeoffMulti::SelectionColorSwatch(TColor Color, const QColor &Outline)
{
    QPixmap swatch(20, 20);
    swatch.fill(WinColor(static_cast<qint32>(Color)));
    QPainter p(&swatch);
    p.setPen(Outline);
    p.drawRect(0, 0, 19, 19);
    return swatch;
}

void TfrmAdvOSTakeoffMulti::updateSelectionColorSwatch()
{
    if (!fStyleToolsCreated)
        return;
    const QColor font = mnuOptions->palette().color(QPalette::Active, QPalette::Text);
    mnuOptSelectionColor->setIcon(QIcon(SelectionColorSwatch(NXWDrawListOS1.SelectionColor, font)));
}

void TfrmAdvOSTakeoffMulti::mnuOptSelectionColorClick()
{
    if (fbtnBusy)
        return;
    TColor color = NXWDrawListOS1.SelectionColor;
    bool chosen = false;
    {
        const tvxl::Temporarily<bool> busy(fbtnBusy, true);
        chosen = ExecuteColorDialog(color, kSelectionColorHelpContext);
    }
    if (chosen)
        SetSelectionColor(color);
}

// --- theme ------------------------------------------------------------------------------------------------------------

TTMSStyle TfrmAdvOSTakeoffMulti::GetTheme() const
{
    return afsTakeoff->Style();
}

void TfrmAdvOSTakeoffMulti::SetTheme(TTMSStyle Value)
{
    Theme = Value;
    if (Value == afsTakeoff->Style())
        return;
    // The three Office 2010 styles keep the system frame; every other style is framed by the ribbon.
    const bool office2010 = Value == tsOffice2010Blue || Value == tsOffice2010Silver || Value == tsOffice2010Black;
    SetBorderStyle(office2010 ? bsSizeable : bsNone);
    afsTakeoff->SetStyle(Value);
}

void TfrmAdvOSTakeoffMulti::afsTakeoffChange()
{
    if (!fStyleToolsCreated)
        return;
    const TTMSStyle s = afsTakeoff->Style();
    const qint32 border = static_cast<qint32>(StyleFormColor(s));
    // The snap lists are framed as the other lists. The live segment field paints its frame: a style sheet would
    // measure it apart from how it shows, and a count (which hides it) would move Close (OK).
    for (QLineEdit *e : {edtCount, edtLength, edtArea})
        e->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; }").arg(WinColor(border).name()));
    edtCurrent->SetBorderColor(border);
    cmbStyle->SetStyle(s);
    ColorBox1->SetStyle(s);
    for (TAdvComboBox *c : {static_cast<TAdvComboBox *>(cmbLineStyle), static_cast<TAdvComboBox *>(cmbPointStyle),
                            static_cast<TAdvComboBox *>(cmbRounding), cmbAngle, cmbGrid})
        c->SetBorderColor(border);
    FillStyleDisplay1->SetBorderColor(WinColor(border));
    // The File button keeps the ribbon's application colour in every state: green for the Office 2013 styles,
    // blue for the others.
    const bool office2013 = s == tsOffice2013White || s == tsOffice2013LightGray || s == tsOffice2013Gray;
    const QColor face = office2013 ? QColor(33, 115, 70) : QColor(0, 114, 198);
    // Its menu arrow stands in a padding of its own at the right: drawn in the corner of a centred caption, it
    // covered the caption's last letter.
    agbMainMenu->setStyleSheet(QStringLiteral("QToolButton, QToolButton:hover, QToolButton:pressed, "
                                              "QToolButton:disabled { background-color: %1; color: white; "
                                              "border: none; padding: 2px 14px 2px 4px; } "
                                              "QToolButton::menu-indicator { subcontrol-origin: padding; "
                                              "subcontrol-position: right center; right: 3px; }")
                                   .arg(face.name()));
    // The light ribbon styles show the selected menu entry in the window text colour.
    if (s == tsWindows8 || s == tsWindows10 || s == tsOffice2019White) {
        QPalette p = mnuMain->palette();
        p.setColor(QPalette::HighlightedText, QApplication::palette().color(QPalette::WindowText));
        mnuMain->setPalette(p);
    }
}
