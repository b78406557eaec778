// The concrete takeoff window's checks and reports: the warning when a cell's stored text nears its limit, the
// drawing information and the memory report, named styles applied to the takeoff, and the view switches that
// follow the lower levels' handling.
#include "takeoff/os_takeoff_multi.h"

#include "core/drawing_list.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/help/help.h"
#include "platform/vcl/cursors.h"
#include "ui/busy_dialog.h"
#include "ui/message_dialog.h"
#include "ui/style_palette.h"
#include "ui/style_sets.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/vector_viewer.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLocale>

#include <cmath>

namespace {

// The longest stored text a cell may have.
constexpr double kMaxTakeoffSize = 32767;

// Fixed notation rounded to `precision` significant digits with `digits` decimals, in the user's number format
// without group separators; a value with more integer digits than the precision is written with an exponent.
QString fixedText(double value, int precision, int digits)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (value == 0 || !std::isfinite(value))
        return locale.toString(0.0, 'f', digits);
    const int intDigits = static_cast<int>(std::floor(std::log10(std::abs(value)))) + 1;
    if (intDigits > precision)
        return locale.toString(value, 'E', precision - 1);
    const double scale = std::pow(10.0, precision - intDigits);
    return locale.toString(std::round(value * scale) / scale, 'f', digits);
}

QString megabytes(quint64 bytes)
{
    return QString::number(RoundHalfEven(static_cast<double>(bytes) / 1048576));
}

} // namespace

// --- the size of a cell's stored text -----------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::CheckTakeoffSize()
{
    const double P = NXWDrawListOS1.compressDrawing().size() / kMaxTakeoffSize * 100;
    if (!(P > 75))
        return;
    MessageDlg(QStringLiteral("Takeoff Size"),
               QStringLiteral("Takeoff size is at ") + fixedText(P, 3, 1) + QStringLiteral("%of Maximum. ") +
                   QStringLiteral("\n\n") + (P > 90 ? QStringLiteral("Strongly suggest") : QStringLiteral("Suggest")) +
                   QStringLiteral(" using an additional cell for more takeoffs."),
               mtWarning, TMsgDlgButtons{mbOK}, 0);
}

// --- drawing and memory information --------------------------------------------------------------------------------

int TfrmAdvOSTakeoffMulti::WideMessageDlg(const QString &Caption, const QString &Text, TMsgDlgType Type,
                                          TMsgDlgButtons Buttons, int HelpContext)
{
    TNXWAdvMessageDlg dialog(this);
    dialog.Wide = true;
    dialog.HelpFile = HelpFile;
    return dialog.NXWMessageDlg(Caption, Text, Type, Buttons, HelpContext);
}

QString TfrmAdvOSTakeoffMulti::GetDrawingInfoText()
{
    if (!DrawingLoaded())
        return QStringLiteral("No drawing loaded.");
    const TNXWAdvDrawListN &dl = NXWDrawListOS1;
    QString text = fSelectedViewer->DrawingInfo();
    switch (dl.Units()) {
    case 1: text += QStringLiteral("\nUnits: English (Arch)\n"); break;
    case 2: text += QStringLiteral("\nUnits: Metric\n"); break;
    case 3: text += QStringLiteral("\nUnits: English (Eng)\n"); break;
    default: break;
    }
    text += QStringLiteral("X Scale: ") + dl.Scale() + QLatin1Char('\n') + QStringLiteral("X Factor: ") +
            fixedText(dl.Factor(), 8, 2) + QLatin1Char('\n') + QStringLiteral("Adj X Factor: ") +
            fixedText(dl.AdjFactor(), 8, 2) + QLatin1Char('\n') + QStringLiteral("Y Scale: ") + dl.YScale() +
            QLatin1Char('\n') + QStringLiteral("Y Factor: ") + fixedText(dl.FactorY(), 8, 2) + QLatin1Char('\n') +
            QStringLiteral("Adj Y Factor: ") + fixedText(dl.AdjFactorY(), 8, 2) + QLatin1Char('\n');
    return text;
}

void TfrmAdvOSTakeoffMulti::ShowDrawingInfo()
{
    WideMessageDlg(QStringLiteral("Drawing Information"), GetDrawingInfoText(), mtInformation,
                   TMsgDlgButtons{mbOK}, 0);
    SetScreenCursor(crDefault);
}

QString TfrmAdvOSTakeoffMulti::MemoryReportText(const TMemoryStatus &S)
{
    const QStringList lines = {
        QString::number(S.MemoryLoad) + QStringLiteral("% memory in use"),
        megabytes(S.TotalPhys) + QStringLiteral(" MB of physical memory"),
        megabytes(S.AvailPhys) + QStringLiteral(" MB of available physical memory"),
        megabytes(S.TotalPageFile) + QStringLiteral(" MB that can be stored in the paging file"),
        megabytes(S.AvailPageFile) + QStringLiteral(" MB available in the paging file"),
        megabytes(S.TotalVirtual) + QStringLiteral(" MB virtual memory"),
        megabytes(S.AvailVirtual) + QStringLiteral(" MB available virtual memory"),
        megabytes(S.AvailExtendedVirtual) + QStringLiteral(" MB available extended virtual memory"),
    };
    return lines.join(QLatin1Char('\n'));
}

void TfrmAdvOSTakeoffMulti::mnuHelpDrawingInfo1Click()
{
    // The window follows Shift itself (its popup switch); the application's state covers a Shift pressed elsewhere.
    const bool shift = fShiftDown || QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    if (!shift) {
        TfrmAdvOSTakeoff_Base::mnuHelpDrawingInfo1Click();
        return;
    }
    WideMessageDlg(QStringLiteral("Memory Information"), MemoryReportText(ReadMemoryStatus()), mtInformation,
                   TMsgDlgButtons{mbOK}, 0);
    SetScreenCursor(crDefault);
}

// --- styles ---------------------------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::applyCurrentStyle()
{
    TNXWAdvDrawListN &dl = NXWDrawListOS1;
    dl.SetFillStyle(NXWStyleSet1->FillStyle());
    dl.SetLineColor(NXWStyleSet1->LineColor());
    dl.SetLineStyle(NXWStyleSet1->LineStyle());
    dl.SetLineWidth(NXWStyleSet1->LineWidth());
    dl.SetPointStyle(NXWStyleSet1->PointStyle());
    dl.SetStyle(NXWStyleSet1->StyleIndex());
}

void TfrmAdvOSTakeoffMulti::NXWStyleSet1StyleMenuClick(int StyleIndex, QObject *)
{
    applyCurrentStyle();
    StylePalette->SetSelectedStyle(StyleIndex);
    // The tree, the status line and the legend follow the style chosen.
    SelectStyle(NXWStyleSet1->StyleIndex());
    ShowStyleName();
    if (StyleLegendDlg->LegendVisible())
        StyleLegendDlg->StyleLegendRefresh(NXWDrawListOS1.CurrentCellList());
    RubberBandOff();
    const TTabletAction a = TabletAction();
    Rubberband().SetLineColor(a == taScale || a == taDeskew ? 255 : NXWDrawListOS1.LineColor());
    if (a != taNone)
        fSelectedViewer->InvalidateControl();
}

void TfrmAdvOSTakeoffMulti::StylePaletteStyleSelect(int StyleIndex)
{
    if (HelpContextClick(HelpContextOf(StylePalette)))
        return;
    NXWStyleSet1->SetStyleIndex(StyleIndex);
    NXWStyleSet1StyleMenuClick(StyleIndex, StylePalette);
}

void TfrmAdvOSTakeoffMulti::StylePaletteGroupSelect()
{
    // The palette opens the group itself; in help mode the click is also the question about the palette.
    HelpContextClick(HelpContextOf(StylePalette));
}

void TfrmAdvOSTakeoffMulti::StylePaletteHelpClick()
{
    ShowHelpContext(HelpFile, HelpContextOf(StylePalette));
    SetScreenCursor(crDefault);
}

void TfrmAdvOSTakeoffMulti::StyleSelectionChanged()
{
    TfrmAdvOSTakeoff_Base::StyleSelectionChanged();
    StyleTreeSelectionChanged();
    NXWStyleSet1StyleMenuClick(NXWStyleSet1->StyleIndex(), this);
}

void TfrmAdvOSTakeoffMulti::ApplyCellStyle()
{
    if (UseStyles())
        StyleSelectionChanged();
    else
        ApplyStyleControls();
}

// --- view switches and settings --------------------------------------------------------------------------------------

void TfrmAdvOSTakeoffMulti::actZoomExecute()
{
    // A right click while zooming is the zoom tool's, not a menu's.
    fSelectedViewer->SetViewPopupMenu(actZoom->isChecked() ? nullptr : ViewPopupMenuForState());
}

void TfrmAdvOSTakeoffMulti::actViewTakeoffExecute()
{
    RubberBandOff();
    fSelectedViewer->InvalidateControl();
}

void TfrmAdvOSTakeoffMulti::actSnap90Execute()
{
    const int index = cmbAngle->currentIndex() == 3 ? 0 : 3;
    cmbAngle->setCurrentIndex(index);
    Q_EMIT cmbAngle->activated(index);
}

void TfrmAdvOSTakeoffMulti::UpdateViewActions()
{
    ViewChanged();
    actPan->setEnabled(fSelectedViewer->PanEnable());
    actScrollBars->setEnabled(fSelectedViewer->Enable_ScrollBars());
}

void TfrmAdvOSTakeoffMulti::SetAllCells(bool Value)
{
    TfrmAdvOSTakeoff_Base::SetAllCells(Value);
    if (fSelectedViewer)
        fSelectedViewer->InvalidateControl();
}
