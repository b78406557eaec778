// The stand-in workbook. Started without arguments it opens the sample plan (written on first run) with the sample
// sheet's takeoffs painted over it; given a file name it opens that drawing instead, a CAD drawing in the CAD viewer
// (the sheet's takeoffs show on either sheet form of the sample plan only).

#include "fixtures/sample_takeoffs.h"
#include "host/sample_drawings.h"
#include "host/takeoff_run.h"
#include "host/workbook_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace {

TTakeoffSheet sampleSheet()
{
    TTakeoffSheet sheet;
    sheet.DrawingFiles = SamplePlanForms();
    sheet.Dpi = tvxlfixtures::kSampleTakeoffDpi;
    for (const tvxlfixtures::SampleTakeoff &t : tvxlfixtures::SampleTakeoffs())
        sheet.Cells << TSheetCell{t.Ref, t.Description, t.StoredText};
    return sheet;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallyvane XL Workbook"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows a plan drawing in the takeoff control's viewer with the sample sheet's takeoffs."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("drawing"),
                                 QStringLiteral("The drawing to open: raster, PDF, or CAD (DXF, DWG, DWF, plot "
                                                "files) (default: the sample plan)."));
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Saves the window to <file> once it is shown, then quits."),
                                  QStringLiteral("file"));
    parser.addOption(screenshot);
    QCommandLineOption takeoff(QStringLiteral("takeoff"),
                               QStringLiteral("Takes off <kind> (area, count, length, scale) on the drawing in the "
                                              "takeoff window, on a scratch cell, and shows the result."),
                               QStringLiteral("kind"));
    parser.addOption(takeoff);
    parser.process(app);

    std::fprintf(stderr, "workbook: preparing the sample plan in %s\n", qPrintable(SamplePlanFolder()));
    const TTakeoffSheet sheet = sampleSheet();
    // Written beside the sheets so the CAD viewer has a plan to open.
    if (const QString dxf = SamplePlanDxfFile(); !dxf.isEmpty())
        std::fprintf(stderr, "workbook: the sample plan as a CAD drawing: %s\n", qPrintable(dxf));
    QString drawing = parser.positionalArguments().value(0);
    if (drawing.isEmpty()) {
        drawing = sheet.DrawingFiles.value(0);
        if (drawing.isEmpty()) {
            std::fprintf(stderr, "workbook: the sample plan could not be written to %s\n",
                         qPrintable(SamplePlanFolder()));
            return 1;
        }
    }

    TWorkbookWindow window;
    window.SetTakeoffSheet(sheet);
    window.show();
    if (parser.isSet(screenshot)) {
        // A check of the run command without a person watching: open, show, save what is on screen, quit.
        QString error;
        if (!window.OpenDrawing(drawing, &error)) {
            std::fprintf(stderr, "workbook: %s\n", qPrintable(error));
            return 1;
        }
        for (const QString &e : window.SheetErrors())
            std::fprintf(stderr, "workbook: %s\n", qPrintable(e));
        std::fprintf(stdout, "workbook: %s\n", qPrintable(window.StatusText()));
        const QString file = parser.value(screenshot);
        QTimer::singleShot(500, &window, [&window, file] {
            const bool saved = window.grab().save(file);
            std::fprintf(saved ? stdout : stderr, "workbook: %s %s\n", saved ? "saved" : "could not save",
                         qPrintable(file));
            QApplication::exit(saved ? 0 : 1);
        });
        return QApplication::exec();
    }
    if (parser.isSet(takeoff)) {
        // The takeoff window on a scratch cell; what came back becomes a row of the sheet shown (the sheet is not
        // saved; the window keeps its own settings).
        const QString kind = parser.value(takeoff);
        QTimer::singleShot(0, &window, [&window, drawing, kind, sheet] {
            window.OpenDrawingInteractive(drawing);
            const TTakeoffRunResult r = RunTakeoff(kind, drawing);
            std::fprintf(stdout, "workbook: %s\n", qPrintable(r.Text));
            if (!r.StoredText.isEmpty()) {
                TTakeoffSheet withTakeoff = sheet;
                withTakeoff.Cells.append({QStringLiteral("A1"), QStringLiteral("Scratch ") + kind, r.StoredText});
                window.SetTakeoffSheet(withTakeoff);
            }
            QMessageBox::information(&window, QStringLiteral("Takeoff"), r.Text);
        });
        return QApplication::exec();
    }
    // Opened once the window is on screen, so a failure's message box has its owner.
    QTimer::singleShot(0, &window, [&window, drawing] { window.OpenDrawingInteractive(drawing); });
    return QApplication::exec();
}
