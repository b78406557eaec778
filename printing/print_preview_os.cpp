/*
 * Puts a drawing and its takeoffs on the print preview page and prints them. TfrmAdvPrintPrvwOS
 * adds the Show Drawing and Show Takeoff toggles, per-control help topics and saved toggle states,
 * and passes the print factors and style flag on to the draw list. TfrmAdvPrintPrvwOSM owns that
 * draw list and a paint box, either from the CAD factory or a raster box, and hooks the list's
 * callbacks so takeoff points map through the paint box onto the screen. LoadDrawingFile sets up a
 * raster or CAD drawing before the form is shown; FormShow fits the view. Rotating a raster turns
 * the takeoff window's own image, and FormClose or the destructor puts it back. Printing goes
 * through the draw list's NewPrint, which calls back into PaintDrawing, and the paint box's source
 * and destination rects are shared by the screen paint and the print.
 */
#include "printing/print_preview_os.h"

#include "printing/printed_plan.h"

#include "platform/help/help.h"

#include "core/drawing_list.h"
#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/uipack/controls.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/screen.h"
#include "ui/focused_help.h"
#include "ui/draw_list_n.h"
#include "ui/style_sets.h"
#include "viewers/raster_viewer.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>

#include <cmath>

namespace {

// Keys under which the two view toggles' checked states are saved and restored, with the same text
// as their hints.
const QString kShowDrawing = QStringLiteral("Show Drawing");
const QString kShowTakeoff = QStringLiteral("Show Takeoff");

// Every toggle starts checked, so the drawing and the takeoffs both show until restored settings
// say otherwise.
TAdvGlowButton *toggle(QWidget *parent, const QString &name, const QString &hint)
{
    auto *b = new TAdvGlowButton(hint, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setCheckable(true);
    b->setChecked(true);
    return b;
}

} // namespace

// --- the takeoff preview ----------------------------------------------------------------------------------------

TfrmAdvPrintPrvwOS::TfrmAdvPrintPrvwOS(QWidget *parent) : TfrmAdvPrintPrvw(parent)
{
    SetCaption(QStringLiteral("Tallyvane XL Print Preview"));
    sbDrawing = toggle(pnlControl, QStringLiteral("sbDrawing"), QStringLiteral("Show Drawing"));
    sbTakeoff = toggle(pnlControl, QStringLiteral("sbTakeoff"), QStringLiteral("Show Takeoff"));
    sbPDF->setToolTip(QStringLiteral("Print to PDF file."));
    sbStyles->show();
    // The toggles only repaint; pbCADPaint and DoPrint read their checked state when they run.
    connect(sbDrawing, &QPushButton::clicked, this, [this] { InvalidatePreview(); });
    connect(sbTakeoff, &QPushButton::clicked, this, [this] { InvalidatePreview(); });
    connect(sbStyles, &QPushButton::clicked, this, [this] { InvalidatePreview(); });
    // Help topic numbers, one per control, stored as the control's HelpContext property.
    const std::pair<QWidget *, int> topics[] = {
        {sbPrint, 244}, {sbPrintSetup, 245}, {sbPDF, 246},            {sbFont, 247},   {sbRotCCW, 248},
        {sbRotCW, 249}, {sbBorder, 250},     {sbMeasurements, 253}, {sbStyles, 254}, {cmbScale, 255}};
    for (const auto &[control, topic] : topics)
        control->setProperty("HelpContext", topic);
}

// Returns false only when no help file is set; once one is, the request counts as handled even if
// the help failed to show, and the error appears in a message.
bool TfrmAdvPrintPrvwOS::FormHelp(int helpContext)
{
    if (HelpFile.isEmpty())
        return false;
    QString error;
    if (!ShowHelpContext(HelpFile, FocusedHelpContext(this, helpContext), &error))
        ShowMessageBox(QStringLiteral("Help"), error, mtError);
    return true;
}

QList<QWidget *> TfrmAdvPrintPrvwOS::viewButtons() const
{
    // The order here is the order of the view group on the toolbar.
    return {sbDrawing, sbTakeoff, sbRotCCW, sbRotCW, sbBorder, sbMeasurements, sbStyles};
}

TNXWAdvDrawListN *TfrmAdvPrintPrvwOS::drawList() const
{
    // Assumes the list given to FormCreate is a TNXWAdvDrawListN, which is what
    // TfrmAdvPrintPrvwOSM's constructor passes.
    return static_cast<TNXWAdvDrawListN *>(fDrawlist);
}

void TfrmAdvPrintPrvwOS::SetPrintFactor(double Value)
{
    TfrmAdvPrintPrvw::SetPrintFactor(Value);
    // From the factor actually used, so that a factor of 0 does not make every quantity 0.
    const double adj = fTOFactor / (fPrintUnits == kUnitsMetric ? 100.0 : 12.0);
    // Both axes get the same factor here, and SetPrintFactorY may then override the vertical one.
    // For example, fTOFactor 48 gives 48 / 12 = 4 in imperial units, while fTOFactor 100 gives 100
    // / 100 = 1 in metric.
    fDrawlist->SetAdjFactor(adj);
    fDrawlist->SetAdjFactorY(adj);
}

void TfrmAdvPrintPrvwOSM::SetPrintDualScale(bool Value)
{
    // Sets the public field, then tells the draw list, so the form and the list agree on dual
    // scale.
    FPrintDualScale = Value;
    // The labels measure vertical distances at the vertical factor only on a dual-scale draw list.
    fDrawlist->SetDualScale(Value);
}

void TfrmAdvPrintPrvwOS::SetPrintFactorY(double Value)
{
    TfrmAdvPrintPrvw::SetPrintFactorY(Value);
    // A zero, negative or non-finite vertical factor leaves the draw list's vertical factor at
    // what SetPrintFactor gave it. A value of 24 in imperial units gives 24 / 12 = 2.
    if (std::isfinite(Value) && Value > 0)
        fDrawlist->SetAdjFactorY(Value / (fPrintUnits == kUnitsMetric ? 100.0 : 12.0));
}

void TfrmAdvPrintPrvwOS::SetUseStyles(bool Value)
{
    TfrmAdvPrintPrvw::SetUseStyles(Value);
    // Keeps the draw list's style flag matching the form's.
    fDrawlist->UseStyles = Value;
}

void TfrmAdvPrintPrvwOS::cmbScaleClick()
{
    TfrmAdvPrintPrvw::cmbScaleClick();
    // After the base handler applies the new scale, the draw list's origin and zoom are taken
    // again from the view.
    UpdateDrawListView();
}

void TfrmAdvPrintPrvwOS::PosSaverRestoring()
{
    TfrmAdvPrintPrvw::PosSaverRestoring();
    // A missing key restores as checked, the same as a new toggle.
    sbDrawing->setChecked(FormPosSaver1->restoreBool(kShowDrawing, true));
    sbTakeoff->setChecked(FormPosSaver1->restoreBool(kShowTakeoff, true));
}

void TfrmAdvPrintPrvwOS::PosSaverSaving()
{
    TfrmAdvPrintPrvw::PosSaverSaving();
    FormPosSaver1->saveBool(kShowDrawing, sbDrawing->isChecked());
    FormPosSaver1->saveBool(kShowTakeoff, sbTakeoff->isChecked());
}

void TfrmAdvPrintPrvwOS::OnPreview(double MinX, double MinY, double MaxX, double MaxY)
{
    // Called by the draw list with the takeoffs' extents, and centres the view on the middle of
    // them. For example, X 0..100 and Y 0..50 give a centre of (50, 25).
    fCenterPoint = TNXWRealPoint{(MinX + MaxX) / 2, (MinY + MaxY) / 2};
    const double fit = CalcFitFactor(MinX, MinY, MaxX, MaxY);
    fDrawlist->PrintMeasure = sbMeasurements->isChecked();
    // Picks the listed scale that suits the fitted factor, and shows the page at that factor
    // around the centre.
    const TInitialScale initial = InitialPrintScale(*fScaleArray, fit);
    TFRect rect;
    CalcScaledRect(rect, initial.Factor, fCenterPoint.X, fCenterPoint.Y);
    ShowDrawingRect(rect);
    // When the Measurements button is disabled, the title block shows "Multiple" instead of a
    // single scale's text.
    fPrintScale = sbMeasurements->isEnabled() ? initial.Text : QStringLiteral("Multiple");
    fPrintFactor = initial.Factor;
    // A factor that matches no row leaves the combo box without a selection; findText can also
    // give -1.
    fOldIndex = initial.Row < 0 ? -1 : cmbScale->findText(initial.Text);
    cmbScale->setCurrentIndex(fOldIndex);
}

// --- over the drawing -------------------------------------------------------------------------------------------

TfrmAdvPrintPrvwOSM::TfrmAdvPrintPrvwOSM(QWidget *parent)
    : TfrmAdvPrintPrvwOS(parent), fOwnDrawList(std::make_unique<TNXWAdvDrawListN>(this))
{
    SetName(QStringLiteral("frmAdvPrintPrvwOSM"));
    HelpContext = 5500;
    // The list must be set up before FormCreate, which uses it for the creation steps that need a
    // draw list.
    TNXWAdvDrawListN &dl = *fOwnDrawList;
    dl.AllCells = true;
    dl.SetDrawScale(1);
    dl.UseStyles = false;
    FormCreate(&dl);

    // When the CAD factory gives parts, the CAD seam and its paint box come from it; release()
    // leaves fPaintBox as a raw pointer, held in the printable area.
    if (const TCADPreviewFactory &factory = CADPreviewFactory()) {
        TCADPreviewParts parts = factory(pnlPrintableArea);
        fCADNav = std::move(parts.Drawing);
        fPaintBox = parts.PaintBox.release();
    }
    // Raster box when there is no factory or it made no paint box.
    if (!fPaintBox)
        fPaintBox = new TRasterPreviewBox(pnlPrintableArea);
    // The box always sits in the printable area, so the event filter can keep it at that panel's
    // size.
    fPaintBox->Widget()->setParent(pnlPrintableArea);
    fPaintBox->OnPaint = [this](QPainter &canvas) { pbCADPaint(canvas); };
    pnlPrintableArea->installEventFilter(this);

    // A change of cell only maps the view again; the scale and the page stay as they are.
    dl.OnChangeCell = [this](void *) { UpdateDrawListView(); };
    dl.OnPreview = [this](double minX, double minY, double maxX, double maxY, void *) {
        OnPreview(minX, minY, maxX, maxY);
    };
    dl.OnClearBitMap = [this](void *) { fPaintBox->Widget()->update(); };
    dl.OnPrintDrawing = [this](QPainter *canvas, int w, int h, double px, double py, bool rotate, double ox,
                               double oy, QRect view, void *) { PaintDrawing(canvas, w, h, px, py, rotate, ox, oy, view); };
    // Takes the rotation from the caller's argument, while toDevice below takes it from the form's
    // fRotated at the moment of the call.
    dl.OnGetScaledPoint = [this](double x, double y, bool rotate, QPoint &p, void *) {
        p = fPaintBox->PrintDrawingToScreen(TNXWRealPoint{x, y}, rotate);
    };
    const auto toDevice = [this](int &x, int &y, double dx, double dy, void *) {
        const QPoint p = fPaintBox->PrintDrawingToScreen(TNXWRealPoint{dx, dy}, fRotated);
        x = p.x();
        y = p.y();
    };
    dl.OnGetCADPoint = toDevice;
    dl.OnGetRasterPoint = toDevice;
    connect(sbMeasurements, &QPushButton::clicked, this, [this] { showMeasurementsClick(); });
    fRasterRotation = 0;
    // Sets raster mode on the paint box and links it to the draw list, unless fFileType already
    // holds this type, because SetFileType returns early on an unchanged type.
    SetFileType(qzft_LEAD);
    fMarginDialogHelpContext = 5500;
    fInhibitPainting = false;
}

TfrmAdvPrintPrvwOSM::~TfrmAdvPrintPrvwOSM()
{
    // Also when the preview is freed without having been shown or closed: the takeoff window gets its page back.
    restoreRaster();
    // Detaches the style sets, which the list does not own, before it is destroyed.
    fOwnDrawList->StyleControl = nullptr;
}

QStringList TfrmAdvPrintPrvwOSM::PrintedLabels() const
{
    return fOwnDrawList->PrintedLabels();
}

bool TfrmAdvPrintPrvwOSM::CADMode() const
{
    // CAD when the file type is CAD, or CAD2 with a CAD viewer or a default viewer above version
    // 2; for example, CAD2 with a default viewer at version 3 is CAD.
    const TNXWViewerType type = fOwnDrawList->ViewerType();
    const int version = fOwnDrawList->ViewerVersion();
    return fFileType == qzft_CAD ||
           (fFileType == qzft_CAD2 && (type == tv_CAD || (type == tv_Default && version > 2)));
}

bool TfrmAdvPrintPrvwOSM::RasterMode() const
{
    const TNXWViewerType type = fOwnDrawList->ViewerType();
    const int version = fOwnDrawList->ViewerVersion();
    // Raster for LEAD or PDF files, or CAD2 with a raster viewer or a default viewer up to version
    // 2.
    return fFileType == qzft_LEAD || fFileType == qzft_PDF ||
           (fFileType == qzft_CAD2 && (type == tv_Raster || (type == tv_Default && version <= 2)));
}

bool TfrmAdvPrintPrvwOSM::cadFitFormula() const
{
    const TNXWViewerType type = fOwnDrawList->ViewerType();
    const int version = fOwnDrawList->ViewerVersion();
    // The CAD fit formula also covers CAD2 with a viewer type that is neither CAD, raster nor
    // default, where CADMode is false.
    return fFileType == qzft_CAD ||
           (fFileType == qzft_CAD2 && !(type == tv_Raster || (type == tv_Default && version <= 2)));
}

void TfrmAdvPrintPrvwOSM::SetFileType(TqzFileType Value)
{
    // A version 1 viewer, or a PDF without fEnableAcrobat, falls back to LEAD.
    if (fOwnDrawList->ViewerVersion() == 1 || (Value == qzft_PDF && !fEnableAcrobat))
        Value = qzft_LEAD;
    if (Value == fFileType)
        return;
    fFileType = Value;
    // The paint box, the list's CAD flag and the link all follow the new mode; IsPDF is cleared
    // whatever the type is.
    const bool cad = CADMode();
    fPaintBox->SetRasterMode(!cad);
    fOwnDrawList->IsCAD = cad;
    fOwnDrawList->IsPDF = false;
    fOwnDrawList->SetLinkedControl(fPaintBox->Widget());
}

void TfrmAdvPrintPrvwOSM::SetDrawListUnits(int Value)
{
    fOwnDrawList->SetUnits(Value);
}

void TfrmAdvPrintPrvwOSM::AssignDrawings(const TNXWDrawingListOS &Drawings)
{
    // Copies only when the own list has a drawing list; otherwise nothing happens.
    if (TNXWDrawingListOS *own = fOwnDrawList->DrawingListOS())
        Drawings.CopyDrawingInfo(*own);
}

void TfrmAdvPrintPrvwOSM::SetSRC(const QString &Value)
{
    fOwnDrawList->SetSRC(Value);
}

void TfrmAdvPrintPrvwOSM::SetXRes(double Value)
{
    fOwnDrawList->XRes = Value;
}

void TfrmAdvPrintPrvwOSM::SetYRes(double Value)
{
    fOwnDrawList->YRes = Value;
}

void TfrmAdvPrintPrvwOSM::SetDrawingRect(const TFRect &Value)
{
    // The destination is set first, so the drawing rect is taken against the area above the title
    // block.
    fPaintBox->SetDestRect(screenDestRect());
    fPaintBox->SetDrawingRect(Value);
}

bool TfrmAdvPrintPrvwOSM::MultiDrawingPrint() const
{
    const TNXWDrawingListOS *drawings = fOwnDrawList->DrawingListOS();
    if (!drawings)
        return false;
    // Counts the drawings that hold at least one cell. For example, cell counts 0, 2 and 5 give 2,
    // which makes a multi-drawing print.
    int holding = 0;
    for (int i = 0; i < drawings->Count(); ++i)
        if (drawings->getCellCount(i) > 0)
            ++holding;
    return holding > 1;
}

void TfrmAdvPrintPrvwOSM::PrintAppend(const QString &Buffer, const QString &AppendCell)
{
    // A text the cell cannot take is reported and skipped; the other cells still print.
    try {
        fOwnDrawList->Append(Buffer, AppendCell);
    } catch (const Exception &e) {
        ShowMessageBox(QStringLiteral("Print Error"), e.Message(), mtError);
    }
}

bool TfrmAdvPrintPrvwOSM::eventFilter(QObject *watched, QEvent *event)
{
    // Keeps the paint box filling the printable area; the event still goes to the base filter and
    // is not consumed.
    if (watched == pnlPrintableArea && event->type() == QEvent::Resize)
        fPaintBox->Widget()->setGeometry(pnlPrintableArea->rect());
    return TfrmAdvPrintPrvwOS::eventFilter(watched, event);
}

// --- drawing set-up ---------------------------------------------------------------------------------------------

bool TfrmAdvPrintPrvwOSM::LoadDrawingFile(const QString &sFileName, int, int)
{
    fDrawingFileName = sFileName;
    const TNXWViewerType type = fOwnDrawList->ViewerType();
    const int version = fOwnDrawList->ViewerVersion();
    bool cad = false;
    // Unlike CADMode, a CAD file with a version 1 viewer loads as raster, and any type other than
    // CAD or CAD2 loads as raster.
    if (fFileType == qzft_CAD)
        cad = version != 1;
    else if (fFileType == qzft_CAD2)
        cad = !(type == tv_Raster || (type == tv_Default && version <= 2));
    const bool result = cad ? SetupCADDrawing() : SetupRasterDrawing();
    const QString label = QStringLiteral("Drawing: ");
    const QFontMetrics fm(StatusPanel0->font());
    // The file name is shortened in the middle to fit the panel's width less the label; a clamp at
    // 0 keeps the width from going negative when the label alone overfills the panel.
    const int room = std::max(0, StatusPanel0->width() - fm.horizontalAdvance(label));
    StatusPanel0->setText(label + fm.elidedText(sFileName, Qt::ElideMiddle, room));
    return result;
}

QString TfrmAdvPrintPrvwOSM::DrawingFolder() const
{
    // Absolute folder of the drawing loaded, or empty before any load.
    return fDrawingFileName.isEmpty() ? QString() : QFileInfo(fDrawingFileName).absolutePath();
}

bool TfrmAdvPrintPrvwOSM::SetupRasterDrawing()
{
    // The page shown is the takeoff window's: without it there is nothing to show.
    if (!fLEADViewer || !fLEADViewer->LEADImage() || fLEADViewer->SizeX() <= 0 || fLEADViewer->SizeY() <= 0)
        return false;
    TNXWAdvDrawListN &dl = *fOwnDrawList;
    dl.PDFMode = false;
    quint16 unit = kAxisInches;
    const int dpiX = fLEADViewer->DpiX(), dpiY = fLEADViewer->DpiY();
    // In metric units, dots per inch become dots per centimetre, so 300 dpi gives 300 / 2.54 ≈
    // 118.11. A zero resolution on either axis falls back to the screen's pixels per inch, with
    // the axes in inches.
    if (dpiX != 0 && dpiY != 0) {
        if (dl.Units() == kUnitsMetric) {
            dl.XRes = dpiX / 2.54;
            dl.YRes = dpiY / 2.54;
            unit = kAxisCentimetres;
        } else {
            dl.XRes = dpiX;
            dl.YRes = dpiY;
        }
    } else {
        dl.XRes = dl.YRes = Screen().PixelsPerInch;
    }
    dl.XAxis()->axUnits = unit;
    dl.YAxis()->axUnits = unit;
    // View changes count only from here on, once a drawing is set up; the rotate button is enabled
    // with it.
    fIgnoreViewChanges = false;
    sbRotCCW->setEnabled(true);
    return true;
}

bool TfrmAdvPrintPrvwOSM::SetupCADDrawing()
{
    // CAD drawings are shown only through the CAD layer's seam.
    if (!fCADNav)
        return false;
    // The seam reads its own copy of the file: a file gone since the takeoff window read it fails here, where the
    // caller says it cannot load the drawing. Without the viewer yet, the copy is read when the preview is shown.
    fCADLoaded = false;
    if (fSelectedViewer && !(fCADLoaded = fCADNav->Load(fSelectedViewer)))
        return false;
    TNXWAdvDrawListN &dl = *fOwnDrawList;
    dl.PDFMode = false;
    const bool metric = dl.Units() == kUnitsMetric;
    // CAD coordinates are taken as 100 per inch, or 100 / 2.54 ≈ 39.37 per centimetre in metric.
    dl.XRes = dl.YRes = metric ? 100 / 2.54 : 100;
    dl.XAxis()->axUnits = dl.YAxis()->axUnits = metric ? kAxisCentimetres : kAxisInches;
    fIgnoreViewChanges = false;
    sbRotCCW->setEnabled(true);
    // Only the CAD set-up enables the Show Drawing toggle.
    sbDrawing->setEnabled(true);
    return true;
}

// --- showing ----------------------------------------------------------------------------------------------------

void TfrmAdvPrintPrvwOSM::SetupPage()
{
    TfrmAdvPrintPrvwOS::SetupPage();
    // The page set-up can resize the printable area, so the box is fitted again here as well as in
    // the event filter.
    fPaintBox->Widget()->setGeometry(pnlPrintableArea->rect());
    // Printer dots per inch over the screen-to-print ratio, for example 600 / 6.25 = 96; a ratio
    // that is not positive gives 0.
    fOwnDrawList->PrintUnitLength = fScrnToPrnt > 0 ? iPPIX / fScrnToPrnt : 0;
}

void TfrmAdvPrintPrvwOSM::FormShow()
{
    TfrmAdvPrintPrvwOS::FormShow();
    // Preparation failing marks the page as having nothing to print.
    fNothingToPrint = !fOwnDrawList->PreviewPrep();
    // Loads the CAD copy that SetupCADDrawing deferred because no viewer was selected yet.
    if (CADMode() && fCADNav && !fCADLoaded) {
        fCADLoaded = fSelectedViewer && fCADNav->Load(fSelectedViewer);
        if (!fCADLoaded) {
            // Not a blank page in silence: the estimator is told, and the preview closes as with nothing to print.
            ShowMessageBox(QStringLiteral("Print"),
                           QStringLiteral("Unable to load drawing file - ") + fDrawingFileName + QStringLiteral("."),
                           mtError);
            fNothingToPrint = true;
        }
    }
    // The box is raised above the printable area's other children, so the paint is not hidden by
    // them.
    fPaintBox->Widget()->show();
    fPaintBox->Widget()->raise();
    // The drawing rect is reset to the whole drawing, then scaled around the current centre at the
    // current factor.
    InitDrawingRect();
    TFRect rect;
    ScaleDrawingRect(rect, fPrintFactor);
    ShowDrawingRect(rect);
}

void TfrmAdvPrintPrvwOSM::FormClose()
{
    // The selection is cleared and the style sets detached, and the takeoff window's page is put
    // back before the base close runs.
    fOwnDrawList->CellSelection.clear();
    fOwnDrawList->StyleControl = nullptr;
    restoreRaster();
    TfrmAdvPrintPrvwOS::FormClose();
}

QRect TfrmAdvPrintPrvwOSM::screenDestRect() const
{
    const QWidget *box = fPaintBox->Widget();
    // The drawing area is the box's width, down to the top of the title block; a negative top
    // gives an empty area.
    return QRect(0, 0, box->width(), std::max(0, fTitleBlockRect.top()));
}

void TfrmAdvPrintPrvwOSM::InitDrawingRect()
{
    TFRect r;
    // CAD extents when there is a CAD seam, otherwise the raster's pixels, so 2000×1500 gives
    // Right 1999 and Bottom 1499; with neither, r stays as default-constructed.
    if (CADMode() && fCADNav) {
        r = fCADNav->Extents();
    } else if (fLEADViewer) {
        r.Right = fLEADViewer->SizeX() - 1;
        r.Bottom = fLEADViewer->SizeY() - 1;
    }
    r.Z1 = r.Z2 = 0;
    SetDrawingRect(r);
}

void TfrmAdvPrintPrvwOSM::ScaleDrawingRect(TFRect &Rect, double Factor)
{
    CalcScaledRect(Rect, Factor, fCenterPoint.X, fCenterPoint.Y);
}

void TfrmAdvPrintPrvwOSM::CalcScaledRect(TFRect &Rect, double Factor, double CentreX, double CentreY)
{
    Rect.Z1 = Rect.Z2 = 0;
    // In CAD mode the paint box's scale is set and the list's view is mapped again here; the
    // raster path does neither.
    if (CADMode()) {
        const TCADScaledRect r = CADScaledRect(fPageWidth, fPageHeight, iPPIX, iPPIY, fOwnDrawList->XRes, Factor,
                                               fTOFactor, CentreX, CentreY, fPaintBox->DrawingRect());
        fPaintBox->SetScale(r.Scale);
        Rect = r.Rect;
        UpdateDrawListView();
        return;
    }
    // With no viewer, Rect keeps its coordinates and only its Z values are zeroed.
    if (!fLEADViewer)
        return;
    // A raster with no resolution is taken at the screen's pixels per inch.
    const double dpi = fLEADViewer->DpiX() > 0 ? fLEADViewer->DpiX() : Screen().PixelsPerInch;
    const TRasterScaledRect r = RasterScaledRect(fPageWidth, fPageHeight, iPPIX, iPPIY, dpi, Factor, fTOFactor,
                                                 CentreX, CentreY, fLEADViewer->SizeX(), fLEADViewer->SizeY());
    // The warning can be turned off with SuppressPrintScaleWarning; the rect is still applied
    // either way.
    if (r.TooSmall && !SuppressPrintScaleWarning)
        ShowMessageBox(QStringLiteral("Invald Scale"),
                       QStringLiteral("Selected scale is too small. Please select a larger scale."), mtWarning);
    Rect.Left = r.Rect.left();
    Rect.Top = r.Rect.top();
    Rect.Right = r.Rect.right();
    Rect.Bottom = r.Rect.bottom();
}

double TfrmAdvPrintPrvwOSM::CalcFitFactor(double MinX, double MinY, double MaxX, double MaxY)
{
    const TFitInput in{fPageWidth, fPageHeight, iPPIX, iPPIY, fOwnDrawList->XRes, fOwnDrawList->YRes, fTOFactor};
    // The fit formula can differ from the view mode; see cadFitFormula.
    return cadFitFormula() ? CADFitFactor(in, MinX, MinY, MaxX, MaxY) : RasterFitFactor(in, MinX, MinY, MaxX, MaxY);
}

void TfrmAdvPrintPrvwOSM::UpdateDrawListView()
{
    // The scale comes from the paint box in CAD mode and from the viewer otherwise; with neither,
    // or a zero or non-finite scale, the list keeps its last mapping.
    const double scale = CADMode() ? fPaintBox->Scale() : (fLEADViewer ? fLEADViewer->Scale() : 0);
    if (scale == 0 || !std::isfinite(scale))
        return;
    TNXWAdvDrawListN &dl = *fOwnDrawList;
    // The list's draw scale is the inverse percentage, so a zoom of 0.5 gives 200; the origin is
    // the view's top-left, rounded.
    dl.SetDrawScale(100 / scale);
    dl.SetOrgX(std::nearbyint(fPaintBox->SourceRect().Left));
    dl.SetOrgY(std::nearbyint(fPaintBox->SourceRect().Top));
    dl.SetZoom(scale);
}

void TfrmAdvPrintPrvwOSM::ShowDrawingRect(const TFRect &Rect)
{
    fPaintBox->SetDestRect(screenDestRect());
    const bool rotated = Rotated();
    if (CADMode()) {
        if (fCADNav) {
            const int rotation = rotated ? 9000 : 0;
            // The seam is only told to rotate when its rotation differs from what the page's
            // orientation needs.
            if (fCADNav->Rotation() != rotation)
                fCADNav->SetRotation(rotation);
            fPaintBox->SetRotated(rotated);
            fPaintBox->SetSourceRect(RotatedCADRect(Rect, fCADNav->Rotation()));
        }
    } else {
        // The raster is turned once when the page becomes rotated and turned back once when it
        // stops being rotated; fRasterRotation changes only when the turn succeeds.
        if (rotated && fRasterRotation != -9000 && turnRaster())
            fRasterRotation = -9000;
        else if (!rotated && fRasterRotation != 0 && unturnRaster())
            fRasterRotation = 0;
        fPaintBox->SetRotated(rotated);
        fPaintBox->SetSourceRect(Rect);
    }
    fPaintBox->Widget()->update();
}

bool TfrmAdvPrintPrvwOSM::turnRaster()
{
    if (!fLEADViewer || !fLEADViewer->LEADImage())
        return false;
    TNXWLEADImage *image = fLEADViewer->LEADImage();
    // The page as the takeoff window holds it comes back as it was, not turned back: a turn may change how the
    // pixels are stored (a 1-bit page comes back as 8-bit grey).
    imaging::Bitmap unturned = image->BitmapHdl();
    // When the turn fails, the saved page is dropped and fUnturnedPage keeps what it held.
    if (!image->RotateBitmap(-9000, TColor(0xFFFFFF)))
        return false;
    fUnturnedPage = std::move(unturned);
    image->UpdateDrawingBitmap();
    return true;
}

bool TfrmAdvPrintPrvwOSM::unturnRaster()
{
    if (!fLEADViewer || !fLEADViewer->LEADImage() || !fUnturnedPage)
        return false;
    TNXWLEADImage *image = fLEADViewer->LEADImage();
    image->SetBitmapHdl(*fUnturnedPage);
    // The saved page is used up, so a second call returns false until the next turn.
    fUnturnedPage.reset();
    image->UpdateDrawingBitmap();
    return true;
}

void TfrmAdvPrintPrvwOSM::restoreRaster()
{
    if (fRasterRotation != 0 && unturnRaster()) {
        fRasterRotation = 0;
        // The form's rotation is cleared along with the page, so the two stay in step.
        fRotated = false;
    }
}

void TfrmAdvPrintPrvwOSM::RotateCCW()
{
    fRotated = true;
    fPaintBox->SetRotated(true);
    if (CADMode()) {
        if (fCADNav)
            fCADNav->SetRotation(fCADNav->Rotation() + 9000);
    } else {
        const int width = fLEADViewer ? fLEADViewer->SizeX() : 0;
        fUnrotatedCenter = fCenterPoint;
        // The centre turns with the page, (x, y) → (y, width − x). With a width of 2000, (500,
        // 300) becomes (300, 1500). The unrotated centre is kept for RotateCW.
        fCenterPoint = TNXWRealPoint{fUnrotatedCenter.Y, width - fUnrotatedCenter.X};
        if (fRasterRotation == 0 && turnRaster())
            fRasterRotation = -9000;
        InitDrawingRect();
    }
    // Either way the view is scaled again at the current factor, about the current centre.
    TFRect rect;
    ScaleDrawingRect(rect, fPrintFactor);
    ShowDrawingRect(rect);
}

void TfrmAdvPrintPrvwOSM::RotateCW()
{
    fRotated = false;
    fPaintBox->SetRotated(false);
    if (CADMode()) {
        if (fCADNav)
            fCADNav->SetRotation(fCADNav->Rotation() - 9000);
    } else {
        // Returns to the centre saved by RotateCCW; without an earlier RotateCCW it is whatever
        // fUnrotatedCenter already held.
        fCenterPoint = fUnrotatedCenter;
        if (fRasterRotation != 0 && unturnRaster())
            fRasterRotation = 0;
        InitDrawingRect();
    }
    TFRect rect;
    ScaleDrawingRect(rect, fPrintFactor);
    ShowDrawingRect(rect);
}

void TfrmAdvPrintPrvwOSM::InvalidatePreview()
{
    fPaintBox->Widget()->update();
}

// --- toolbar ----------------------------------------------------------------------------------------------------

void TfrmAdvPrintPrvwOSM::cmbScaleClick()
{
    // A new row goes through the base scale path. Picking the same row again in CAD mode instead
    // keeps the factor and centres on the view's current middle, so a panned view keeps its place.
    if (cmbScale->currentIndex() != fOldIndex) {
        TfrmAdvPrintPrvwOS::cmbScaleClick();
    } else if (CADMode() && !btnBusy) {
        TFRect rect = fPaintBox->SourceRect();
        const double cx = (rect.Left + rect.Right) / 2, cy = (rect.Top + rect.Bottom) / 2;
        CalcScaledRect(rect, fPrintFactor, cx, cy);
        ShowDrawingRect(rect);
    }
}

void TfrmAdvPrintPrvwOSM::sbPort_LandClick()
{
    if (btnBusy)
        return;
    // The CAD rotation is reset before the orientation changes.
    if (CADMode() && fCADNav)
        fCADNav->SetRotation(0);
    TfrmAdvPrintPrvwOS::sbPort_LandClick();
}

void TfrmAdvPrintPrvwOSM::sbRotCCWClick()
{
    if (btnBusy)
        return;
    // The paint box's rotation is set before the base handler runs, so the box is already turned
    // when the base redraws.
    fPaintBox->SetRotated(true);
    TfrmAdvPrintPrvwOS::sbRotCCWClick();
}

void TfrmAdvPrintPrvwOSM::sbRotCWClick()
{
    if (btnBusy)
        return;
    fPaintBox->SetRotated(false);
    TfrmAdvPrintPrvwOS::sbRotCWClick();
}

void TfrmAdvPrintPrvwOSM::sbFontClick()
{
    TfrmAdvPrintPrvwOS::sbFontClick();
    InvalidatePreview();
}

void TfrmAdvPrintPrvwOSM::sbOptionsClick()
{
    TfrmAdvPrintPrvwOS::sbOptionsClick();
    InvalidatePreview();
}

void TfrmAdvPrintPrvwOSM::showMeasurementsClick()
{
    if (btnBusy)
        return;
    // Ignored while busy; otherwise the list takes the button's state and the page repaints.
    fOwnDrawList->PrintMeasure = sbMeasurements->isChecked();
    InvalidatePreview();
}

// --- painting ---------------------------------------------------------------------------------------------------

void TfrmAdvPrintPrvwOSM::paintDrawingImage(QPainter &Canvas)
{
    const TFRect s = fPaintBox->SourceRect();
    const QRect d = fPaintBox->DestRect();
    if (CADMode()) {
        if (fCADNav)
            fCADNav->Paint(Canvas, s, d);
        return;
    }
    if (!fLEADViewer || !fLEADViewer->LEADImage())
        return;
    // Whole pixels of the page, mapped by the factor the takeoffs are mapped by.
    const TRect src = Rect(int(std::nearbyint(s.Left)), int(std::nearbyint(s.Top)), int(std::nearbyint(s.Right)),
                           int(std::nearbyint(s.Bottom)));
    const double f = fPaintBox->CnvFactor();
    const int left = d.left() + int(std::nearbyint((src.Left - s.Left) * f));
    const int top = d.top() + int(std::nearbyint((src.Top - s.Top) * f));
    const TRect dest = Rect(left, top, left + int(std::nearbyint(src.Width() * f)),
                            top + int(std::nearbyint(src.Height() * f)));
    const tvxl::PainterState keep(&Canvas);
    // Whole pixels of the page may reach past the view (zoomed in); only then is the paint clipped to it, since a
    // clip keeps the page from being drawn straight into a printed page's pixels.
    if (!d.contains(ToQRect(dest)))
        Canvas.setClipRect(d);
    fLEADViewer->LEADImage()->PaintDC(Canvas, src, dest, dest);
}

void TfrmAdvPrintPrvwOSM::paintPrintedPlan(QPainter &Canvas, int Ppi)
{
    if (!fLEADViewer || !fLEADViewer->LEADImage())
        return;
    TNXWLEADImage &page = *fLEADViewer->LEADImage();
    const TFRect s = fPaintBox->SourceRect();
    const QRect d = fPaintBox->DestRect();
    // Whole pixels of the page, mapped by the factor the takeoffs are mapped by, as on screen.
    const QRect src(QPoint(int(std::nearbyint(s.Left)), int(std::nearbyint(s.Top))),
                    QPoint(int(std::nearbyint(s.Right)) - 1, int(std::nearbyint(s.Bottom)) - 1));
    const double f = fPaintBox->CnvFactor();
    const QRect dest(d.left() + int(std::nearbyint((src.left() - s.Left) * f)),
                     d.top() + int(std::nearbyint((src.top() - s.Top) * f)), int(std::nearbyint(src.width() * f)),
                     int(std::nearbyint(src.height() * f)));
    const imaging::Bitmap &bitmap = page.BitmapHdl();
    // A bitmap drawn on request gives an empty image, so PrintedPlanImage draws through the
    // callback instead.
    const QImage held = bitmap.IsDrawnOnRequest() ? QImage() : bitmap.DisplayImage();
    const TPrintedPlanImage plan =
        PrintedPlanImage(held, src, dest, d, Ppi, [&page](QPainter &canvas, const QRect &from, const QRect &to) {
            const TRect r = Rect(to.left(), to.top(), to.left() + to.width(), to.top() + to.height());
            page.PaintDC(canvas, Rect(from.left(), from.top(), from.left() + from.width(), from.top() + from.height()),
                         r, r);
        });
    // An empty result prints no plan; the takeoffs still print over the blank area.
    if (plan.Image.isNull())
        return;
    const tvxl::PainterState keep(&Canvas);
    // Intersects with any clip already set rather than replacing it.
    Canvas.setClipRect(d, Qt::IntersectClip);
    // A black-and-white plan is written as its bits; a grey or colour one as a photograph is.
    Canvas.setRenderHint(QPainter::LosslessImageRendering, plan.Image.depth() == 1);
    Canvas.drawImage(plan.Target, plan.Image);
}

void TfrmAdvPrintPrvwOSM::pbCADPaint(QPainter &Canvas)
{
    // While printing, a paint is not done but is recorded as needed.
    if (fInhibitPainting) {
        fPaintRequired = true;
        return;
    }
    QWidget *box = fPaintBox->Widget();
    // Layer order is white, then drawing, then overlay, then takeoffs, then title block, then
    // legend, then border, with each layer over the one before.
    Canvas.fillRect(box->rect(), Qt::white);
    Canvas.setFont(fPrintFont);
    const bool drawing = sbDrawing->isChecked() && sbDrawing->isEnabled();
    if (drawing)
        paintDrawingImage(Canvas);
    PaintOverlay(Canvas);
    TNXWAdvDrawListN &dl = *fOwnDrawList;
    QPainter *previous = dl.DrawCanvas();
    dl.SetDrawCanvas(&Canvas);
    // The list draws on this painter only for this paint; the earlier canvas is restored on any
    // exit.
    const tvxl::ScopeExit detach([&dl, previous] { dl.SetDrawCanvas(previous); });
    if (sbTakeoff->isChecked())
        dl.NewPreview(fRotated);
    Canvas.setFont(fPrintFont);
    // The title block's inset is the screen's pixels per inch over 24, so 96 gives 4.
    dl.PrintTitleBlock(&Canvas, fTitleBlockRect, Screen().PixelsPerInch / 24, fPrintScale);
    if (sbStyles->isEnabled() && sbStyles->isChecked())
        dl.PrintStyles(&Canvas, fStyleRect, !drawing && !sbTakeoff->isChecked());
    if (sbBorder->isChecked()) {
        const tvxl::PainterState keep(&Canvas);
        Canvas.setPen(QPen(Qt::black, 1));
        Canvas.setBrush(Qt::NoBrush);
        // Pulled in by one pixel so the right and bottom edges fall inside the box.
        Canvas.drawRect(box->rect().adjusted(0, 0, -1, -1));
    }
}

// --- printing ---------------------------------------------------------------------------------------------------

void TfrmAdvPrintPrvwOSM::DoPrint(bool ToFile, const QString &FileName)
{
    // A print started while one is running is ignored.
    if (btnBusy)
        return;
    {
        // Busy, painting off and the hourglass last only until this block ends, including when the
        // print throws.
        const tvxl::Temporarily<bool> busy(btnBusy, true);
        const tvxl::Temporarily<bool> inhibit(fInhibitPainting, true);
        const THourGlassScope hourglass;
        const QRect dest = fPaintBox->DestRect();
        // The view the screen showed comes back whichever way the print ends.
        const tvxl::ScopeExit restore([this, dest] {
            fPaintBox->SetDestRect(dest);
            fPaintBox->SetSourceRect(fPaintBox->OriginalSourceRect());
            fOwnDrawList->SourceRect = QRectF();
        });
        TNXWAdvDrawListN &dl = *fOwnDrawList;
        dl.PrintBorders = sbBorder->isChecked();
        dl.PrintDrawing = sbDrawing->isChecked();
        dl.PrintTakeoff = sbTakeoff->isChecked();
        dl.PrintMeasure = sbMeasurements->isChecked();
        dl.PrintLandscape = !fPortrait;
        dl.PrintStyle_2nd = fPrintStyle_2nd;
        dl.PrintStyleLegend = sbStyles->isEnabled() && sbStyles->isChecked();
        dl.PrintMarkup = true;
        // The page's texts take the print font (in points, so they keep their size at any resolution).
        QImage fontCarrier(1, 1, QImage::Format_RGB32);
        QPainter fontCanvas(&fontCarrier);
        fontCanvas.setFont(fPrintFont);
        QPainter *previous = dl.DrawCanvas();
        dl.SetDrawCanvas(&fontCanvas);
        const tvxl::ScopeExit detach([&dl, previous] { dl.SetDrawCanvas(previous); });
        const TFRect s = fPaintBox->SourceRect();
        // Print failures are reported in a message; the view is still restored.
        try {
            dl.NewPrint(fRotated, std::nearbyint(s.Left), std::nearbyint(s.Top), fPrintScale, fPrintFactor, ToFile,
                        FileName, fPrinterIndex);
        } catch (const Exception &e) {
            ShowMessageBox(QStringLiteral("Print Error"), e.Message(), mtError);
        } catch (const std::exception &e) {
            ShowMessageBox(QStringLiteral("Print Error"), QString::fromLocal8Bit(e.what()), mtError);
        }
    }
    // With no previous row, cmbScaleClick takes the base path, and the scale is applied again to
    // the restored view.
    fOldIndex = -1;
    cmbScaleClick();
    fPaintBox->Widget()->update();
    SetScreenCursor(crDefault);
}

void TfrmAdvPrintPrvwOSM::PaintDrawing(QPainter *Canvas, int PageWidth, int PageHeight, double, double, bool, double,
                                       double, QRect)
{
    // The drawing fills the page above the title block from the top, as the screen shows it; the print's
    // resolution is the draw list's print unit.
    const int ppi = int(fOwnDrawList->PointUnitLength);
    const TFRect s = fPaintBox->SourceRect();
    const QRect view = FitViewToSource(QRect(0, 0, PageWidth, std::max(1, PageHeight - ppi)),
                                       std::abs(s.Right - s.Left), std::abs(s.Bottom - s.Top));
    // The view is fitted to the page's area, and the source is set again against the new
    // destination.
    fPaintBox->SetDestRect(view);
    fPaintBox->SetSourceRect(s);
    if (Canvas && sbDrawing->isChecked() && sbDrawing->isEnabled()) {
        // A page painted into an image takes the drawing's pixels straight into its own; a page written into a PDF
        // file carries the plan as one image of its own, under the takeoffs' lines and texts.
        const QPaintDevice *device = Canvas->device();
        if (device && device->devType() != QInternal::Image && !CADMode())
            paintPrintedPlan(*Canvas, ppi);
        else
            paintDrawingImage(*Canvas);
    }
    // The source that was applied is passed to the list for the print; DoPrint clears it
    // afterwards.
    const TFRect applied = fPaintBox->SourceRect();
    fOwnDrawList->SourceRect = QRectF(QPointF(applied.Left, applied.Top), QPointF(applied.Right, applied.Bottom));
}
