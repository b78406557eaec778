#pragma once
// The takeoff print preview: the base preview completed with the drawing under the takeoffs. TfrmAdvPrintPrvwOS
// adds what every takeoff preview needs (the "Show Drawing" and "Show Takeoff" switches, the initial scale from the
// takeoffs' extents, the adjustment factors); TfrmAdvPrintPrvwOSM is the one the takeoff adapter creates: it shows
// the takeoff window's raster page (or, through the CAD seam, a CAD drawing) in its paint box and paints the same
// part of it onto the printed page.

#include "printing/preview_paint_box.h"
#include "printing/print_preview.h"
#include "takeoff/takeoff_print_preview.h"

#include "viewers/lead_image.h"

#include <memory>
#include <optional>

class TNXWAdvDrawListN;
class TNXWLEADViewer;

class TfrmAdvPrintPrvwOS : public TfrmAdvPrintPrvw
{
    Q_OBJECT

public:
    explicit TfrmAdvPrintPrvwOS(QWidget *parent = nullptr);

    TAdvGlowButton *sbTakeoff = nullptr;
    TAdvGlowButton *sbDrawing = nullptr;
    QString fPrintFileName;
    bool fInhibitPainting = false;
    bool fPaintRequired = false;
    TNXWRealPoint fCenterPoint;

    void SetPrintFactor(double Value) override;
    void SetPrintFactorY(double Value) override;
    void SetUseStyles(bool Value) override;
    void cmbScaleClick() override;

    virtual void CalcScaledRect(TFRect &Rect, double Factor, double CentreX, double CentreY) = 0;
    virtual void UpdateDrawListView() = 0;
    virtual double CalcFitFactor(double MinX, double MinY, double MaxX, double MaxY) = 0;
    virtual bool LoadDrawingFile(const QString &sFileName, int iPage, int iRotation) = 0;
    // The initial scale: the first standard scale that holds the takeoffs' extents.
    void OnPreview(double MinX, double MinY, double MaxX, double MaxY);

protected:
    // Help for the focused control when it has a topic of its own, else the preview's, from the help file.
    bool FormHelp(int helpContext) override;
    // The descendant's draw list, typed.
    TNXWAdvDrawListN *drawList() const;
    void PosSaverRestoring() override;
    void PosSaverSaving() override;
    QList<QWidget *> viewButtons() const override;
};

class TfrmAdvPrintPrvwOSM : public TfrmAdvPrintPrvwOS, public ITakeoffPrintPreview
{
    Q_OBJECT
    // The quantity labels of the page printed last, for a host's tests, which reach the preview only through its
    // meta-object.
    Q_PROPERTY(QStringList printedLabels READ PrintedLabels)

public:
    explicit TfrmAdvPrintPrvwOSM(QWidget *parent = nullptr);
    ~TfrmAdvPrintPrvwOSM() override;

    TNXWAdvDrawListN &DrawList() const { return *fOwnDrawList; }
    QStringList PrintedLabels() const;
    IPreviewPaintBox &PaintBox() const { return *fPaintBox; }
    bool CADMode() const;
    bool RasterMode() const override;
    // A too small raster print scale only warns; this switch keeps even the warning away.
    bool SuppressPrintScaleWarning = false;
    bool fEnableAcrobat = false;
    // 0 or -9000: what the preview has turned the takeoff window's raster page by, hundredths of a degree.
    int fRasterRotation = 0;
    TNXWRealPoint fUnrotatedCenter;
    TqzFileType fFileType = qzft_Unknown;

    // --- the preview's virtual operations ---------------------------------------------------------------------------
    void SetupPage() override;
    void DoPrint(bool ToFile, const QString &FileName) override;
    void ScaleDrawingRect(TFRect &Rect, double Factor) override;
    void ShowDrawingRect(const TFRect &Rect) override;
    void RotateCCW() override;
    void RotateCW() override;
    void InvalidatePreview() override;
    bool MultiDrawingPrint() const override;
    void PrintAppend(const QString &Buffer, const QString &AppendCell) override;
    void CalcScaledRect(TFRect &Rect, double Factor, double CentreX, double CentreY) override;
    void UpdateDrawListView() override;
    double CalcFitFactor(double MinX, double MinY, double MaxX, double MaxY) override;
    bool LoadDrawingFile(const QString &sFileName, int iPage, int iRotation) override;
    virtual bool SetupCADDrawing();
    virtual bool SetupRasterDrawing();
    virtual void PaintOverlay(QPainter &) {}
    void SetFileType(TqzFileType Value) override;
    // The draw list's drawing handler of each printed page.
    void PaintDrawing(QPainter *Canvas, int PageWidth, int PageHeight, double PixelX, double PixelY, bool Rotate,
                      double OriginX, double OriginY, QRect View);
    void InitDrawingRect();

    void cmbScaleClick() override;
    void sbPort_LandClick() override;
    void sbRotCCWClick() override;
    void sbRotCWClick() override;
    void sbFontClick() override;
    void sbOptionsClick() override;

    // --- ITakeoffPrintPreview -----------------------------------------------------------------------------------
    void SetINIFile(const QString &Value) override { TfrmAdvPrintPrvw::SetINIFile(Value); }
    void SetINISection(const QString &Value) override { TfrmAdvPrintPrvw::SetINISection(Value); }
    void SetHelpFile(const QString &Value) override { HelpFile = Value; }
    void SetUseINI(bool Value) override { TfrmAdvPrintPrvw::SetUseINI(Value); }
    void SetPrintMetaFiles(bool Value) override { TfrmAdvPrintPrvw::SetPrintMetaFiles(Value); }
    bool PrintStyle_2nd() const override { return fPrintStyle_2nd; }
    void SetPrintStyle_2nd(bool Value) override { fPrintStyle_2nd = Value; }
    bool CompressPDF() const override { return fCompressPDF; }
    void SetCompressPDF(bool Value) override { fCompressPDF = Value; }
    void SetEnableAcrobat(bool Value) override { fEnableAcrobat = Value; }
    void SetShowHint(bool Value) override { ShowHint = Value; }
    void SetSuppressPrintScaleWarning(bool Value) override { SuppressPrintScaleWarning = Value; }
    void Initialize() override { TfrmAdvPrintPrvw::Initialize(); }
    void PrintClear() override { TfrmAdvPrintPrvw::PrintClear(); }
    void SetXAxis(const TAXIS &Value) override { TfrmAdvPrintPrvw::SetXAxis(Value); }
    void SetYAxis(const TAXIS &Value) override { TfrmAdvPrintPrvw::SetYAxis(Value); }
    void SetPrintUnits(int Value) override { fPrintUnits = Value; }
    void SetPrintDualScale(bool Value) override;
    void SetPrintScale(const QString &Value) override { TfrmAdvPrintPrvw::SetPrintScale(Value); }
    void SetPrintScaleY(const QString &Value) override { fPrintScaleY = Value; }
    void SetPrintFactor(double Value) override { TfrmAdvPrintPrvwOS::SetPrintFactor(Value); }
    void SetPrintFactorY(double Value) override { TfrmAdvPrintPrvwOS::SetPrintFactorY(Value); }
    void SetUseStyles(bool Value) override { TfrmAdvPrintPrvwOS::SetUseStyles(Value); }
    void SetDrawListUnits(int Value) override;
    void AssignDrawings(const TNXWDrawingListOS &Drawings) override;
    TNXWAdvStyleSet *StyleControl() const override { return TfrmAdvPrintPrvw::StyleControl(); }
    void SetStyleControl(TNXWAdvStyleSet *Value) override { TfrmAdvPrintPrvw::SetStyleControl(Value); }
    void SetLocation(const QString &Value) override { TfrmAdvPrintPrvw::SetLocation(Value); }
    void SetJob(const QString &Value) override { TfrmAdvPrintPrvw::SetJob(Value); }
    void SetMeasurement(const QString &Value) override { TfrmAdvPrintPrvw::SetMeasurement(Value); }
    void SetAppProgram(const QString &Value) override { TfrmAdvPrintPrvw::SetAppProgram(Value); }
    void SetReportTitle1(const QString &Value) override { TfrmAdvPrintPrvw::SetReportTitle1(Value); }
    void SetReportTitle2(const QString &Value) override { TfrmAdvPrintPrvw::SetReportTitle2(Value); }
    void SetReportTitle3(const QString &Value) override { TfrmAdvPrintPrvw::SetReportTitle3(Value); }
    void SetSelectedViewer(TNXWCustomViewer *Value) override { fSelectedViewer = Value; }
    void SetSRC(const QString &Value) override;
    void SetXRes(double Value) override;
    void SetYRes(double Value) override;
    void SetStyle(int Value) override { TfrmAdvPrintPrvw::SetStyle(Value); }
    void SetLEADViewer(TNXWLEADViewer *Value) override { fLEADViewer = Value; }
    void SetDrawingRect(const TFRect &Value) override;
    int ShowModal() override { return TForm::ShowModal(); }

protected:
    void FormShow() override;
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QString DrawingFolder() const override;

private:
    void pbCADPaint(QPainter &Canvas);
    // The destination of the drawing on screen: the paint box above the title block.
    QRect screenDestRect() const;
    void paintDrawingImage(QPainter &Canvas);
    // The raster plan on a page written into a PDF file: one image of the part shown, at the print's resolution.
    void paintPrintedPlan(QPainter &Canvas, int Ppi);
    // Turns the takeoff window's raster page a quarter turn counter-clockwise, and gives it back; false when
    // there is none (or, turning, when it cannot be turned).
    bool turnRaster();
    bool unturnRaster();
    // Gives the takeoff window its page back unturned.
    void restoreRaster();
    bool cadFitFormula() const;
    void showMeasurementsClick();

    std::unique_ptr<TNXWAdvDrawListN> fOwnDrawList;
    // The CAD seam's drawing, when the CAD layer provides one.
    std::unique_ptr<ICADPreviewDrawing> fCADNav;
    // The CAD seam's box, or a raster box; its widget belongs to the printable area.
    IPreviewPaintBox *fPaintBox = nullptr;
    TNXWLEADViewer *fLEADViewer = nullptr;
    TNXWCustomViewer *fSelectedViewer = nullptr;
    std::optional<imaging::Bitmap> fUnturnedPage;
    // The drawing file named to LoadDrawingFile, and whether the CAD seam's copy of it is read.
    QString fDrawingFileName;
    bool fCADLoaded = false;
};
