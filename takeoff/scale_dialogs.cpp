#include "takeoff/scale_dialogs.h"
#include "takeoff/local_numbers.h"

#include "core/vocabulary.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/vcl/interaction.h"
#include "platform/vcl/window_message.h"
#include "takeoff/factor_dialogs.h"
#include "ui/style_combos.h"
#include "ui/themed_controls.h"

#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <QAbstractItemView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>

const QString DefaultArchitecturalScale = QStringLiteral("1/8\"");

namespace {

// The list opens as a drop-down; an empty one is filled first.
class ScaleCombo : public TNXWAdvComboBox
{
public:
    using TNXWAdvComboBox::TNXWAdvComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override
    {
        if (OnDropDown)
            OnDropDown();
        TNXWAdvComboBox::showPopup();
    }
};

TNXWAdvGroupBox *group(const QString &caption, QWidget *parent)
{
    auto *g = new TNXWAdvGroupBox(parent);
    g->SetCaption(caption);
    return g;
}

// The factor as the label shows it after showing: 2 decimals in the user's notation.
QString twoDecimals(double value)
{
    if (std::fabs(value) >= 1e10)
        return LocalFixedText(value, 2, 'e');
    return LocalFixedText(value, 2);
}

} // namespace

// --- base form --------------------------------------------------------------------------------------------------

TdlgAdvScale_base::TdlgAdvScale_base(QWidget *parent) : TdlgAdvBasePanelNP(parent)
{
    SetName(QStringLiteral("dlgAdvScale_base"));
    SetBorderStyle(bsSizeable);
    PosSaver->DefaultWidth = 403;
    PosSaver->DefaultHeight = 355;
    resize(403, 355);
    btnCancel->ModalResult = mrAbort;

    rgUnits = new TNXWAdvOfficeRadioGroup(pnlDlgMain);
    rgUnits->SetCaption(QStringLiteral("Units"));
    rgUnits->SetItems({QStringLiteral("English"), QStringLiteral("Metric")});
    rgUnits->SetItemIndex(0);
    gbAutoScale = group(QStringLiteral("AutoScale"), pnlDlgMain);
    btnDigScale = new TAdvGlowButton(QStringLiteral("AutoScale"), gbAutoScale);
    gbManual = group(QStringLiteral("Manual"), pnlDlgMain);
    btnManual = new TAdvGlowButton(QStringLiteral("Manual"), gbManual);
    btnManual->HelpContext = 266;
    gbSelect = group(QStringLiteral("Select"), pnlDlgMain);
    auto *combo = new ScaleCombo(gbSelect);
    combo->OnDropDown = [this] {
        if (cmbScale->count() == 0)
            FillScaleList(true);
    };
    cmbScale = combo;
    cmbScale->setProperty("HelpContext", 267);
    rbArch = new TNXWAdvOfficeRadioButton(QStringLiteral("Architectural"), gbSelect);
    rbEng = new TNXWAdvOfficeRadioButton(QStringLiteral("Engineering"), gbSelect);
    rbArch->setChecked(true);
    lblFactorCaption = new QLabel(QStringLiteral("Factor:"), gbSelect);
    lblFactor = new QLabel(gbSelect);
    lblFactor->setProperty("HelpContext", 268);

    btnHelp = new TAdvGlowButton(QStringLiteral("Help"), pnlButtons);
    btnHelp->resize(btnOK->size());
    btnHelp->show();
    btnOK->SetDefault(true);
    btnCancel->SetDefault(false);

    rgUnits->OnClick = [this] { rgUnitsClick(); };
    connect(rbArch, &QRadioButton::clicked, this, [this] { rbArchClick(); });
    connect(rbEng, &QRadioButton::clicked, this, [this] { rbEngClick(); });
    connect(cmbScale, qOverload<int>(&QComboBox::activated), this, [this](int i) { cmbScaleSelect(i); });
    connect(btnDigScale, &QPushButton::clicked, this, [this] { btnDigScaleClick(); });
    connect(btnManual, &QPushButton::clicked, this, [this] { btnManualClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { FormHelp(HelpContext); });
    cmbScale->view()->viewport()->installEventFilter(this);
    pnlDlgMain->installEventFilter(this);
    gbSelect->installEventFilter(this);
    setTabOrder(cmbScale, btnOK);
    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, btnHelp);
    layoutMain();
    pnlButtonsResize();
    // The least height is what the groups need, as they are laid out once shown (fitHeight).
    setMinimumSize(401, 0);
}

TdlgAdvScale_base::~TdlgAdvScale_base() = default;

void TdlgAdvScale_base::SetUnits(int Value)
{
    fUnits = Value;
    const bool english = Value == 1 || Value == 3;
    rbArch->setVisible(english);
    rbEng->setVisible(english);
    if (Value == 1)
        rbArch->setChecked(true);
    else if (Value == 3)
        rbEng->setChecked(true);
}

void TdlgAdvScale_base::SetDualScales(bool Value)
{
    fDualScales = Value;
    UpdateDualScaleControls();
}

void TdlgAdvScale_base::SetXScale(bool Value)
{
    fXScale = Value;
    UpdateDualScaleControls();
}

void TdlgAdvScale_base::UpdateDualScaleControls()
{
    const bool vertical = fDualScales && !fXScale;
    rgUnits->setEnabled(!vertical);
    rbArch->setEnabled(!vertical);
    rbEng->setEnabled(!vertical);
    SetCaption(!fDualScales ? BaseCaption() : fXScale ? HorizontalCaption() : VerticalCaption());
}

void TdlgAdvScale_base::ShowFactor(double Value, bool Flag)
{
    if (fUnits == kUnitsMetric && Flag)
        lblFactor->setText(Value == 0 ? QStringLiteral("Unknown") : FloatToStrF(Value, 4));
    else
        lblFactor->setText(FloatToStrF(Value, 4));
}

int TdlgAdvScale_base::SelectEntry(const QString &Text, bool CaseInsensitive, int Fallback)
{
    int index = -1;
    if (!Text.isEmpty())
        index = cmbScale->findText(Text, CaseInsensitive ? Qt::MatchFixedString : Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        index = Fallback;
    cmbScale->setCurrentIndex(index);
    return index;
}

void TdlgAdvScale_base::FormShow()
{
    for (QObject *c : gbSelect->children())
        c->installEventFilter(this);
    TdlgAdvBasePanelNP::FormShow();
    // Laid out in the window from now on: the dialog takes the height its groups need.
    // The captions may have grown with the owner's font: the window follows once the window system has shown it.
    layoutMain();
    QTimer::singleShot(0, this, [this] { fitHeight(); });
    QApplication::postEvent(this, new QEvent(MessageEventType(WM_SCALE_AFTER_SHOW)));
}

bool TdlgAdvScale_base::event(QEvent *event)
{
    if (event->type() == MessageEventType(WM_SCALE_AFTER_SHOW)) {
        WMAfterShow();
        return true;
    }
    return TdlgAdvBasePanelNP::event(event);
}

void TdlgAdvScale_base::WMAfterShow()
{
    const tvxl::Temporarily inhibit(fInhibitChanges, true);
    if (cmbScale->count() == 0)
        FillScaleList(false);
    fOldIndex = cmbScale->currentIndex();
    lblFactor->setText(twoDecimals(fFactor));
}

void TdlgAdvScale_base::rbArchClick()
{
    if (fInhibitChanges)
        return;
    fScaleSkew = 0;
    SetUnits(1);
    UnitsChanged();
}

void TdlgAdvScale_base::rbEngClick()
{
    if (fInhibitChanges)
        return;
    fScaleSkew = 0;
    SetUnits(3);
    UnitsChanged();
}

void TdlgAdvScale_base::rgUnitsClick()
{
    if (fInhibitChanges)
        return;
    fScaleSkew = 0;
    SetUnits(rgUnits->ItemIndex() == 1 ? 2 : rbArch->isChecked() ? 1 : 3);
    UnitsChanged();
}

void TdlgAdvScale_base::cmbScaleSelect(int Index)
{
    fScaleSkew = 0;
    ScaleSelected(Index);
}

void TdlgAdvScale_base::btnDigScaleClick()
{
    if (!OnDigitizeScale)
        return;
    AutoScaleAnswered(OnDigitizeScale(this));
}

void TdlgAdvScale_base::btnManualClick()
{
    ManualEntry();
}

std::optional<double> TdlgAdvScale_base::RunManualDialog(std::unique_ptr<TdlgAdvBaseNP> dialog)
{
    dialog->setFont(font());
    dialog->HelpFile = HelpFile;
    dialog->HelpContext = HelpContext;
    dialog->SetRegKey(RegKey());
    dialog->SetINIFile(INIFile());
    // An empty section means the form's name to the settings saver; the Manual entry's section follows it.
    dialog->SetINISection((INISection().isEmpty() ? Name() : INISection()) + QStringLiteral(" Manual"));
    dialog->SetUseINI(UseINI());
    dialog->SetTheme(Theme());
    dialog->HelpContext = ManualFactorHelpContext;
    dialog->OnMessageEvent = OnMessageEvent;
    fManualDialog = dialog.get();
    const tvxl::ScopeExit forget([this] { fManualDialog = nullptr; });
    if (dialog->ShowModal() != mrOk)
        return std::nullopt;
    double factor = 0;
    if (auto *d = qobject_cast<TdlgAdvGetFactor *>(dialog.get()))
        factor = d->Factor();
    else if (auto *c = qobject_cast<TdlgAdvGetFactorCAD *>(dialog.get()))
        factor = c->Factor();
    // A factor of 0 means nothing was entered; a negative one or one that is no number would turn every
    // measurement of the drawing into nonsense.
    if (!(factor > 0) || !std::isfinite(factor))
        return std::nullopt;
    return factor;
}

void TdlgAdvScale_base::reject()
{
    // Escape is the Cancel button.
    SetModalResult(btnCancel->ModalResult);
}

void TdlgAdvScale_base::pnlButtonsResize()
{
    TdlgAdvBasePanelNP::pnlButtonsResize();
    if (btnHelp)
        btnHelp->move(btnOK->x(), pnlButtons->height() - btnHelp->height() - 8);
}

void TdlgAdvScale_base::layoutMain()
{
    const int m = 8;
    const int w = pnlDlgMain->width() - 2 * m;
    // The units row is as tall as its choices need (two rows of them under the caption at a large font).
    const int units = std::max(48, 3 * rgUnits->fontMetrics().height() + 14);
    rgUnits->setGeometry(m, m, w, units);
    const int half = (w - m) / 2;
    const int row = m + units + m;
    gbAutoScale->setGeometry(m, row, half, 64);
    gbManual->setGeometry(2 * m + half, row, w - half - m, 64);
    btnDigScale->setGeometry(10, 22, std::max(gbAutoScale->width() - 20, 20), 33);
    btnManual->setGeometry(10, 22, std::max(gbManual->width() - 20, 20), 33);
    // The design widths are the least: the choices and the caption take what their texts need, each row as tall as
    // its font makes it.
    const int select = row + 72;
    gbSelect->setGeometry(m, select, w, gbSelect->height());
    const int choice = std::max({110, rbArch->sizeHint().width(), rbEng->sizeHint().width()});
    const int listWidth = std::max(gbSelect->width() - choice - 30, 80);
    const int top = std::max(22, gbSelect->fontMetrics().height() + 8);
    const int choiceHeight = std::max(22, rbArch->sizeHint().height());
    cmbScale->setGeometry(10, top + 2, listWidth, std::max(24, cmbScale->sizeHint().height()));
    rbArch->setGeometry(listWidth + 20, top, choice, choiceHeight);
    rbEng->setGeometry(listWidth + 20, top + choiceHeight + 2, choice, choiceHeight);
    const int caption = std::max(50, lblFactorCaption->sizeHint().width());
    const int factorHeight = std::max(22, lblFactorCaption->sizeHint().height());
    const int factorTop = cmbScale->geometry().bottom() + 1 + 12;
    lblFactorCaption->setGeometry(10, factorTop, caption, factorHeight);
    lblFactor->setGeometry(14 + caption, factorTop, std::max(0, listWidth - caption - 4), factorHeight);
    // The group ends below the lowest of what it shows (a derived form may place more in it), and the dialog below
    // the group: no empty room is left in either.
    int lowest = 0;
    for (QWidget *c : gbSelect->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!c->isHidden())
            lowest = std::max(lowest, c->geometry().bottom() + 1);
    gbSelect->resize(gbSelect->width(), lowest + 10);
}

void TdlgAdvScale_base::fitHeight()
{
    // The groups and the margin below them, or the button column (OK and Cancel at its top, Help at its foot) where
    // that is taller.
    const int groups = height() - pnlDlgMain->height() + gbSelect->geometry().bottom() + 1 + 8;
    int buttons = btnCancel->geometry().bottom() + 1 + 8;
    if (btnHelp->isVisibleTo(this))
        buttons += btnHelp->height() + 8;
    // The column asks for no more than that: a least height fitted to where Help stood in a taller window would
    // keep it there, below the window's edge.
    pnlButtons->setMinimumHeight(buttons);
    const int need = std::max(groups, height() - pnlButtons->height() + buttons);
    if (need != height())
        setFixedHeight(need);
}

bool TdlgAdvScale_base::eventFilter(QObject *watched, QEvent *event)
{
    if (!cmbScale) // still being built
        return TdlgAdvBasePanelNP::eventFilter(watched, event);
    if ((watched == pnlDlgMain || watched == gbSelect) && event->type() == QEvent::Resize)
        layoutMain();
    // A control of the Select group shown or hidden (the CAD form's elevation units) changes how tall it is.
    if (watched->parent() == gbSelect && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)) {
        layoutMain();
        QTimer::singleShot(0, this, [this] { fitHeight(); });
    }
    if (watched == cmbScale->view()->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The second click of the pair closes the list; the entry under it is the one chosen.
        const QModelIndex index = cmbScale->view()->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        if (index.isValid() && index.row() != cmbScale->currentIndex()) {
            cmbScale->setCurrentIndex(index.row());
            cmbScaleSelect(index.row());
        }
        cmbScale->hidePopup();
        SetModalResult(mrOk);
        return true;
    }
    return TdlgAdvBasePanelNP::eventFilter(watched, event);
}

// --- raster and PDF form ----------------------------------------------------------------------------------------

namespace {

QString defaultScaleText(int Units)
{
    if (Units == kUnitsMetric)
        return QStringLiteral("1:250");
    return Units == kUnitsEngineering ? QStringLiteral("1:20") : DefaultArchitecturalScale;
}

double defaultFactor(int Units)
{
    return Units == kUnitsMetric ? 250 : Units == kUnitsEngineering ? 240 : 96;
}

} // namespace

TdlgAdvScale_v2::TdlgAdvScale_v2(QWidget *parent) : TdlgAdvScale_base(parent)
{
    SetName(QStringLiteral("dlgAdvScale_v2"));
    SetCaption(QStringLiteral("Scale"));
    HelpContext = ScaleDialogHelpContext;
}

void TdlgAdvScale_v2::FillScaleList(bool WithExtra)
{
    cmbScale->clear();
    const TScaleInfoArray &table = StandardScales(fUnits);
    for (auto row = table.rbegin(); row != table.rend(); ++row)
        if (!row->Scale.isEmpty())
            cmbScale->addItem(row->Scale);
    if (WithExtra)
        cmbScale->addItem(NonstandardScaleText());
    SelectEntry(fScale, false, WithExtra ? cmbScale->count() - 1 : 0);
}

void TdlgAdvScale_v2::SetScale(const QString &Value)
{
    if (Value != fScale || fScale.isEmpty())
        fScale = Value.isEmpty() ? defaultScaleText(fUnits) : Value;
    FillScaleList(true);
}

void TdlgAdvScale_v2::SetUnits(int Value)
{
    if (Value < 1 || Value > 3)
        Value = 1;
    TdlgAdvScale_base::SetUnits(Value);
    FillScaleList(true);
    const tvxl::Temporarily inhibit(fInhibitChanges, true);
    rgUnits->SetItemIndex(Value == 2 ? 1 : 0);
}

void TdlgAdvScale_v2::ApplyFactor(double Value, bool)
{
    if (!std::isfinite(Value))
        Value = 0;
    if (Value != fFactor || fFactor == 0)
        fFactor = Value == 0 ? defaultFactor(fUnits) : Value;
    ShowFactor(fFactor, false);
    // The scale the factor is: its standard entry, or the "Nonstandard" entry beside a ratio.
    fScale = ScaleNameOfFactor(fUnits, fFactor);
    SelectEntry(fScale, false, cmbScale->count() - 1);
}

void TdlgAdvScale_v2::UnitsChanged()
{
    switch (fUnits) {
    case 2: applyRow(QStringLiteral("1:1000"), 1000); break;
    case 3: applyRow(QStringLiteral("1:100"), 1200); break;
    default: applyRow(DefaultArchitecturalScale, 96); break;
    }
    fOldIndex = -1;
    const bool english = fUnits != kUnitsMetric;
    rbArch->setVisible(english);
    rbEng->setVisible(english);
    if (OnChangeUnits)
        OnChangeUnits(this, fUnits);
}

void TdlgAdvScale_v2::applyRow(const QString &Scale, double Factor)
{
    fScale = Scale;
    fFactor = Factor;
    FillScaleList(true);
    ShowFactor(fFactor, false);
}

void TdlgAdvScale_v2::ScaleSelected(int Index)
{
    const QString text = cmbScale->itemText(Index);
    const TScaleInfoArray &table = StandardScales(fUnits);
    const TScaleInfo *row = nullptr;
    for (const TScaleInfo &r : table)
        if (!r.Scale.isEmpty() && r.Scale == text) {
            row = &r;
            break;
        }
    if (!row) {
        // "Nonstandard" names no row: the factor stays, and the scale is named by it.
        fScale = ScaleNameOfFactor(fUnits, fFactor);
        return;
    }
    if (Index == fOldIndex && row->Factor != fFactor) {
        const QString question = QStringLiteral("Change scale factor to ") + FloatToStrF(row->Factor, 2) +
                                 QLatin1Char('?');
        // Nobody to ask: the question is logged and answers No, as a dismissed box would.
        if (!interaction::Interactive()) {
            interaction::LogMessage(QString(), question);
            return;
        }
        if (QMessageBox::question(this, QString(), question, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    applyRow(row->Scale, row->Factor);
}

void TdlgAdvScale_v2::FormShow()
{
    TdlgAdvScale_base::FormShow();
    if (fPhase_2)
        SetScale(ScaleNameOfFactor(fUnits, fFactor));
}

void TdlgAdvScale_v2::AutoScaleAnswered(int Result)
{
    if (Result != 1)
        SetModalResult(-1);
}

void TdlgAdvScale_v2::ManualEntry()
{
    std::unique_ptr<TdlgAdvBaseNP> dialog;
    if (fUnits == kUnitsArchitectural) {
        auto d = std::make_unique<TdlgAdvGetFactor>(this);
        d->SetUnits(fUnits);
        dialog = std::move(d);
    } else {
        auto d = std::make_unique<TdlgAdvGetFactorCAD>(this);
        d->SetUnits(fUnits);
        dialog = std::move(d);
    }
    const std::optional<double> factor = RunManualDialog(std::move(dialog));
    if (!factor)
        return;
    fFactor = *factor;
    ShowFactor(fFactor, false);
    fScale = ScaleNameOfFactor(fUnits, fFactor);
    SelectEntry(fScale, false, cmbScale->count() - 1);
}
