/*
 * A test gives a RecordingTakeoffWindow to TestAdapter, which moves it into the adapter's base.
 * Before each call the test sets the window's Result, During, Loaded and LoadOk to steer the
 * adapter's takeoffs, and afterwards reads Runs, Loads and FullSizeRestores to see what the
 * adapter asked. TestAdapter swaps the modal setup dialog for the AnswerSetup function, so no
 * dialog blocks a test. RecordingPreview writes one line per call, including its creation and
 * destruction, into a log the test owns, so a test can compare the whole order of calls. Its
 * getters answer from plain fields the test sets beforehand.
 */
#pragma once
// Test doubles around the takeoff adapter: a takeoff window that records the takeoffs it is asked to run and answers
// them as a test says, an adapter that takes such a window and answers its setup dialog itself, and a print preview
// that records every member the adapter calls on it. Not shipped.

#include "core/drawing_list.h"
#include "takeoff/digitizer_adapter.h"
#include "takeoff/os_takeoff_multi.h"

#include <functional>
#include <memory>

namespace tvxltest {

// A takeoff run asked of the window.
struct RunRecord
{
    QString Caption;
    TTabletAction Action = taNone;
};

class RecordingTakeoffWindow : public TfrmAdvOSTakeoffMulti
{
public:
    std::vector<RunRecord> Runs;
    // What the next takeoffs answer; Before runs inside the takeoff (the quantity set, the state looked at).
    int Result = 1;
    std::function<void(RecordingTakeoffWindow &)> During;
    bool Loaded = true;
    bool LoadOk = true;
    QStringList Loads;
    // Counts calls to doRestoretoFullSize, so a test can see how often the adapter reset the view.
    int FullSizeRestores = 0;

    // The run is recorded before During is called, so During already sees this run in Runs. Result
    // is read only after During returns, so During may still change what this very call answers.
    int StartFunction(const QString &sCaption, TTabletAction tAction) override
    {
        Runs.push_back({sCaption, tAction});
        if (During)
            During(*this);
        return Result;
    }
    bool DrawingLoaded() const override { return Loaded; }
    bool LoadDrawingFile(const QString &sFileName, int iPage, bool) override
    {
        // Each load is kept as file, '#', page; for example "plan.tif" with page 2 gives
        // "plan.tif#2". The third argument is not recorded.
        Loads << sFileName + QLatin1Char('#') + QString::number(iPage);
        return LoadOk;
    }
    void doRestoretoFullSize() override { ++FullSizeRestores; }
    // Writes the inherited FSkew field directly, so a test can give the window a skew without
    // running a deskew.
    void SetSkew(double Value) { FSkew = Value; }
};

// The concrete adapter over a window of the test's making, with the setup dialog answered by a function.
class TestAdapter : public TNXWAdvDigitizer_InterfaceOSM
{
public:
    // The window is moved into the base, so a test that wants to read its records later must keep
    // a raw pointer taken before the move.
    explicit TestAdapter(std::unique_ptr<TfrmAdvOSTakeoffMulti> Window, QObject *Owner = nullptr)
        : TNXWAdvDigitizer_InterfaceOSM(Owner, std::move(Window))
    {
    }
    std::function<int(TdlgAdvOSSetup_V4 &)> AnswerSetup;

protected:
    int ShowSetupDialog(TdlgAdvOSSetup_V4 &Dialog) override
    {
        // With no AnswerSetup set, the dialog counts as cancelled (mrCancel), so a test that never
        // sets it takes the adapter's cancel path.
        return AnswerSetup ? AnswerSetup(Dialog) : mrCancel;
    }
};

// Every call as a line "Member value"; what it answers is set by the test.
class RecordingPreview : public ITakeoffPrintPreview
{
public:
    // Log is held by reference, so the list must outlive the preview. The "created" and "freed"
    // lines show when the preview lives, relative to the other calls.
    explicit RecordingPreview(QStringList &Log) : Log(Log) { Log << QStringLiteral("created"); }
    ~RecordingPreview() override { Log << QStringLiteral("freed"); }

    QStringList &Log;
    bool LoadOk = true;
    bool Compress = false, Style2nd = false;
    bool Multi = false;
    bool ThrowOnAppend = false;
    // Keeps the last viewer passed to SetLEADViewer, so a test can check which viewer was lent.
    // The preview never deletes it.
    TNXWLEADViewer *LentViewer = nullptr;
    bool Raster = true;
    int ModalShows = 0;

    void SetINIFile(const QString &V) override { Log << QStringLiteral("INIFile ") + V; }
    void SetINISection(const QString &V) override { Log << QStringLiteral("INISection ") + V; }
    void SetHelpFile(const QString &V) override { Log << QStringLiteral("HelpFile ") + V; }
    void SetUseINI(bool V) override { Log << QStringLiteral("UseINI %1").arg(V); }
    void SetPrintMetaFiles(bool V) override { Log << QStringLiteral("PrintMetaFiles %1").arg(V); }
    bool PrintStyle_2nd() const override { return Style2nd; }
    void SetPrintStyle_2nd(bool V) override { Log << QStringLiteral("PrintStyle_2nd %1").arg(V); }
    bool CompressPDF() const override { return Compress; }
    void SetCompressPDF(bool V) override { Log << QStringLiteral("CompressPDF %1").arg(V); }
    void SetEnableAcrobat(bool V) override { Log << QStringLiteral("EnableAcrobat %1").arg(V); }
    void SetShowHint(bool V) override { Log << QStringLiteral("ShowHint %1").arg(V); }
    void SetSuppressPrintScaleWarning(bool V) override { Log << QStringLiteral("SuppressPrintScaleWarning %1").arg(V); }
    void Initialize() override { Log << QStringLiteral("Initialize"); }
    void PrintClear() override { Log << QStringLiteral("PrintClear"); }
    void SetXAxis(const TAXIS &) override { Log << QStringLiteral("XAxis"); }
    void SetYAxis(const TAXIS &) override { Log << QStringLiteral("YAxis"); }
    void SetPrintUnits(int V) override { Log << QStringLiteral("PrintUnits %1").arg(V); }
    void SetPrintDualScale(bool V) override { Log << QStringLiteral("PrintDualScale %1").arg(V); }
    void SetPrintScale(const QString &V) override { Log << QStringLiteral("PrintScale ") + V; }
    void SetPrintScaleY(const QString &V) override { Log << QStringLiteral("PrintScaleY ") + V; }
    void SetPrintFactor(double V) override { Log << QStringLiteral("PrintFactor %1").arg(V); }
    void SetPrintFactorY(double V) override { Log << QStringLiteral("PrintFactorY %1").arg(V); }
    void SetUseStyles(bool V) override { Log << QStringLiteral("UseStyles %1").arg(V); }
    void SetDrawListUnits(int V) override { Log << QStringLiteral("DrawListUnits %1").arg(V); }
    // Only the number of drawings is logged; for example, a one-entry list gives "AssignDrawings
    // 1".
    void AssignDrawings(const TNXWDrawingListOS &D) override { Log << QStringLiteral("AssignDrawings %1").arg(D.Count()); }
    TNXWAdvStyleSet *StyleControl() const override { return nullptr; }
    void SetStyleControl(TNXWAdvStyleSet *) override { Log << QStringLiteral("StyleControl"); }
    void PrintAppend(const QString &Buffer, const QString &Cell) override
    {
        // Throws before anything is logged, so a failed append leaves no PrintAppend line. This
        // lets a test check how the adapter handles the failure.
        if (ThrowOnAppend)
            throw std::runtime_error("append failed");
        // Only the buffer's length is logged, not its text; for example, cell "A1" with a
        // 5-character buffer gives "PrintAppend A1 5".
        Log << QStringLiteral("PrintAppend ") + Cell + QLatin1Char(' ') + QString::number(Buffer.size());
    }
    bool MultiDrawingPrint() const override { return Multi; }
    void SetLocation(const QString &V) override { Log << QStringLiteral("Location ") + V; }
    void SetJob(const QString &V) override { Log << QStringLiteral("Job ") + V; }
    void SetMeasurement(const QString &V) override { Log << QStringLiteral("Measurement ") + V; }
    void SetAppProgram(const QString &V) override { Log << QStringLiteral("AppProgram ") + V; }
    void SetReportTitle1(const QString &V) override { Log << QStringLiteral("ReportTitle1 ") + V; }
    void SetReportTitle2(const QString &V) override { Log << QStringLiteral("ReportTitle2 ") + V; }
    void SetReportTitle3(const QString &V) override { Log << QStringLiteral("ReportTitle3 ") + V; }
    void SetSelectedViewer(TNXWCustomViewer *) override { Log << QStringLiteral("SelectedViewer"); }
    void SetSRC(const QString &V) override { Log << QStringLiteral("SRC ") + V; }
    void SetXRes(double V) override { Log << QStringLiteral("XRes %1").arg(V); }
    void SetYRes(double V) override { Log << QStringLiteral("YRes %1").arg(V); }
    void SetStyle(int V) override { Log << QStringLiteral("Style %1").arg(V); }
    void SetFileType(TqzFileType V) override { Log << QStringLiteral("FileType %1").arg(int(V)); }
    bool RasterMode() const override { return Raster; }
    void SetLEADViewer(TNXWLEADViewer *V) override
    {
        LentViewer = V;
        Log << QStringLiteral("LEADViewer");
    }
    bool LoadDrawingFile(const QString &File, int Page, int Rotation) override
    {
        // Page and rotation are logged in argument order; for example, "a.tif" with page 1 and
        // rotation 90 gives "LoadDrawingFile a.tif 1 90".
        Log << QStringLiteral("LoadDrawingFile %1 %2 %3").arg(File).arg(Page).arg(Rotation);
        return LoadOk;
    }
    void SetDrawingRect(const TFRect &) override { Log << QStringLiteral("DrawingRect"); }
    int ShowModal() override
    {
        // Counts showings and always answers 1 without entering a modal loop, so the adapter's
        // preview step returns at once.
        ++ModalShows;
        Log << QStringLiteral("ShowModal");
        return 1;
    }
};

} // namespace tvxltest
