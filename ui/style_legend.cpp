/*
 * Shows one sample per distinct style that a drawing's cells resolve to, in a non-blocking tool
 * window. TdlgAdvStyleLegend is that window: RefreshStyles walks the cells and, through the shared
 * Styleset's current index, adds a sample for each style not yet recorded in fShown, while
 * ClearStyles empties both the samples and that record. TAdvStyleLegendDlg is the component that
 * owns the window's life. It creates the window on open, copies its own settings and callbacks
 * into it, forwards refresh and clear calls, and either frees the window (hide) or detaches from
 * it (close).
 */
#include "ui/style_legend.h"

#include "core/cell_list.h"
#include "ui/color_wheel.h"
#include "ui/style_example.h"
#include "ui/style_sets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int sampleHeight = 74;
constexpr int sampleSpacing = 5;
constexpr int exampleWidth = 112;

// Both sides are framed by ";" so only whole entries match: for record "11;" the search text ";1;"
// is not found in ";11;", but for record "1;11;" it is found at the start of ";1;11;".
bool recordHolds(const QString &record, int number)
{
    // Whole entries only: "1;" must not be found inside "11;".
    return (QLatin1Char(';') + record).contains(QLatin1Char(';') + QString::number(number) + QLatin1Char(';'));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TdlgAdvStyleLegend

TdlgAdvStyleLegend::TdlgAdvStyleLegend(QWidget *parent) : TdlgAdvBasePanelNP(parent)
{
    SetName(QStringLiteral("dlgAdvStyleLegend"));
    SetCaption(QStringLiteral("Style Legend"));
    // A tool window of its owner, above that window only.
    SetBorderStyle(bsSizeToolWin);
    setWindowFlag(Qt::Tool);
    setMinimumSize(300, 160);
    SetINISection(QStringLiteral("Style Legend"));
    PosSaver->DefaultWidth = 300;
    PosSaver->DefaultHeight = 160;
    resize(300, 160);

    // The scroll area resizes its inner widget to its own width, so samples stretch across while
    // the column scrolls vertically.
    fScrollBox = new QScrollArea(pnlDlgMain);
    fScrollBox->setWidgetResizable(true);
    fScrollBox->setFrameShape(QFrame::Box);
    fSampleArea = new QWidget;
    fSampleLayout = new QVBoxLayout(fSampleArea);
    fSampleLayout->setContentsMargins(0, 0, 0, 0);
    fSampleLayout->setSpacing(sampleSpacing);
    // This stretch stays the last layout item; addSample inserts before it, so the samples stay
    // packed at the top.
    fSampleLayout->addStretch(1);
    fScrollBox->setWidget(fSampleArea);
    auto *layout = new QVBoxLayout(pnlDlgMain);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fScrollBox);

    btnOK->setText(QStringLiteral("Close"));
    // With no modal result the button does not end the dialog; it only runs closeClick.
    btnOK->ModalResult = mrNone;
    btnCancel->hide();
    connect(btnOK, &QPushButton::clicked, this, [this] { closeClick(); });
    connect(afsDialog, &TAdvFormStyler::StyleChanged, this, [this](TTMSStyle style) { themeChanged(style); });

    // The button panel is sized to the button plus 16 pixels of padding.
    pnlButtons->resize(pnlButtons->width(), btnOK->height() + 16);
    SetButtonsAlign(alBottom);
}

void TdlgAdvStyleLegend::pnlButtonsResize()
{
    // After the base layout runs, a bottom button row gets the single Close button centred
    // horizontally.
    TdlgAdvBasePanelNP::pnlButtonsResize();
    if (ButtonsAlign() == alBottom)
        btnOK->move((pnlButtons->width() - btnOK->width()) / 2, btnOK->y());
}

void TdlgAdvStyleLegend::themeChanged(TTMSStyle style)
{
    QPalette p = fScrollBox->palette();
    // Only the scroll box's WindowText colour follows the theme, which is the colour its box frame
    // is drawn with.
    p.setColor(QPalette::WindowText, ColorToQColor(StyleFormColor(style)));
    fScrollBox->setPalette(p);
}

void TdlgAdvStyleLegend::closeClick()
{
    if (OnCloseDialog)
        OnCloseDialog();
    else
        Close();
}

// Needs both a cell list and a style set, and does nothing without either. It drives both objects'
// current indexes as cursors, so their previous positions are saved and put back afterwards.
void TdlgAdvStyleLegend::RefreshStyles(TNXWCustomCellList *CellList)
{
    if (!CellList || !Styleset)
        return;
    const int keptStyle = Styleset->StyleIndex();
    const int keptCell = CellList->CellIndex();
    for (int i = 0; i < CellList->Count(); ++i) {
        CellList->SetCellIndex(i);
        // Setting a number the style set does not hold leaves it on whichever style it resolves
        // to, and that resolved index is read back on the next line.
        Styleset->SetStyleIndex(CellList->Style());
        // The style the number resolves to is what the sample shows, so it is also what counts as shown.
        const int resolved = Styleset->StyleIndex();
        if (recordHolds(fShown, resolved))
            continue;
        addSample();
        fShown += QString::number(resolved) + QLatin1Char(';');
    }
    Styleset->SetStyleIndex(keptStyle);
    // A saved cell index outside the list is restored as -1.
    CellList->SetCellIndex(keptCell >= 0 && keptCell < CellList->Count() ? keptCell : -1);
    fScrollBox->update();
}

void TdlgAdvStyleLegend::addSample()
{
    // Everything comes from Styleset's current style, so the caller must select that style first;
    // the Tag records the resolved number.
    auto *sample = new QFrame(fSampleArea);
    sample->setFrameShape(QFrame::NoFrame);
    sample->setFixedHeight(sampleHeight);
    sample->setProperty("Tag", Styleset->StyleIndex());
    auto *row = new QHBoxLayout(sample);
    row->setContentsMargins(4, 4, 4, 4);
    auto *example = new TNXWStyleExample(sample);
    example->setFixedWidth(exampleWidth);
    example->SetStyle(Styleset->CurrentStyle());
    // The example draws its style only through this connection.
    connect(example, &TNXWStyleExample::OnPaint, example, &TNXWStyleExample::PaintStyle);
    auto *name = new QLabel(Styleset->StyleName().trimmed(), sample);
    name->setWordWrap(true);
    name->setMargin(4);
    row->addWidget(example);
    row->addWidget(name, 1);
    // New samples go under the ones shown, above the stretch that keeps them at the top.
    fSampleLayout->insertWidget(fSampleLayout->count() - 1, sample);
    fSamples << sample;
}

void TdlgAdvStyleLegend::ClearStyles()
{
    while (!fSamples.isEmpty())
        delete fSamples.takeLast();
    // With the record cleared, the next refresh adds a sample for every style again.
    fShown.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// TAdvStyleLegendDlg

TAdvStyleLegendDlg::TAdvStyleLegendDlg(QWidget *AOwner) : TNXWAdvBasePanelDlgNP(AOwner) {}

TAdvStyleLegendDlg::~TAdvStyleLegendDlg()
{
    // The window calls back into the component ("Close"): it must not outlive it, whichever window owns it.
    delete fLegend;
}

// The window's own defaults from its constructor are replaced only when this component has a
// non-empty INI section or caption.
void TAdvStyleLegendDlg::initLegend()
{
    TdlgAdvStyleLegend *d = fLegend;
    d->HelpContext = HelpContext;
    d->HelpFile = HelpFile;
    d->SetINIFile(GetINIFile());
    if (!GetINISection().isEmpty())
        d->SetINISection(GetINISection());
    d->SetRegKey(GetRegKey());
    d->SetUseINI(!GetUseRegistry());
    d->SetAppColor(AppColor);
    d->ShowHint = ShowHints;
    if (!Caption.isEmpty())
        d->SetCaption(Caption);
    if (Font())
        d->setFont(*Font());
    if (FormStyler())
        d->SetTheme(FormStyler()->Style());
    // Messages from the window reach this component's handler with the component passed as the
    // sender.
    d->OnMessageEvent = [this](const QString &ACaption, const QString &AMessage, TMsgDlgType AType,
                               TMsgDlgButtons AButtons, qint32 AHelpContext, TMsgDlgBtn ADefault, qint32 &AResult,
                               void *) {
        if (OnMessageEvent)
            OnMessageEvent(ACaption, AMessage, AType, AButtons, AHelpContext, ADefault, AResult, this);
    };
    d->Styleset = Styleset;
    // The Close button first detaches the window, then tells the component's user.
    d->OnCloseDialog = [this] {
        StyleLegendClose();
        if (OnDialogClose)
            OnDialogClose();
    };
}

void TAdvStyleLegendDlg::StyleLegendOpen(TNXWCustomCellList *CellList, QWidget *AOwner)
{
    if (!fLegend) {
        fLegend = new TdlgAdvStyleLegend(AOwner ? AOwner : Owner());
        initLegend();
    }
    // Set on every open so a changed style set is used; samples already shown stay, and only new
    // styles are added.
    fLegend->Styleset = Styleset;
    fLegend->RefreshStyles(CellList);
    fLegend->show();
}

void TAdvStyleLegendDlg::StyleLegendRefresh(TNXWCustomCellList *CellList)
{
    if (fLegend)
        fLegend->RefreshStyles(CellList);
}

void TAdvStyleLegendDlg::StyleLegendClear()
{
    if (fLegend)
        fLegend->ClearStyles();
}

void TAdvStyleLegendDlg::StyleLegendHide()
{
    if (!fLegend)
        return;
    // fLegend is a QPointer, so deleting the window also resets it to null.
    fLegend->Close();
    delete fLegend;
}

void TAdvStyleLegendDlg::StyleLegendClose()
{
    if (!fLegend)
        return;
    TdlgAdvStyleLegend *legend = fLegend;
    // fLegend is cleared first, so LegendVisible is false from here on and a nested call returns
    // early.
    fLegend = nullptr;
    // Forgotten, the window may outlive the component: it no longer calls back into it.
    legend->OnCloseDialog = nullptr;
    legend->OnMessageEvent = nullptr;
    legend->Close();
    // Without an owner window nobody else would free it.
    if (!legend->parentWidget())
        legend->deleteLater();
}

void TAdvStyleLegendDlg::StyleLegendRestore()
{
    // Only a minimised window is changed; a hidden or normal one is left as it is.
    if (fLegend && fLegend->isMinimized())
        fLegend->showNormal();
}
