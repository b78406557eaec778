// The stand-in workbook. It loads the takeoff control (libTallyvaneXL.so beside it, or TVXL_LIBRARY) and opens the
// sheet file it is given; without one it starts on an empty project.

#include "host/crash_notice.h"
#include "host/workbook_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace {

struct TakeoffKind
{
    const char *Name;
    const char *Member; // nullptr: the scale, the drawing manager or the print preview, by name
};

const TakeoffKind kKinds[] = {
    {"area", "digitize_Area"}, {"count", "digitize_Count"}, {"length", "digitize_ContLen"},
    {"section", "digitize_SecLen"}, {"scale", nullptr}, {"manager", nullptr}, {"print", nullptr},
};

void printRows(const TWorkbookWindow &window)
{
    const QLocale locale;
    for (const TSheetRow &r : window.Project().Rows)
        std::fprintf(stdout, "workbook: %s %s: %s %s, %s, factor %s\n", qPrintable(r.Reference),
                     qPrintable(r.Description),
                     r.Quantity ? qPrintable(locale.toString(*r.Quantity, 'f', 2)) : "-", qPrintable(r.Type),
                     qPrintable(r.Scale), qPrintable(r.Factor));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallyvane XL Workbook"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A sheet of takeoff cells measured through the takeoff control."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("sheet"), QStringLiteral("The sheet file to open (*.json)."));
    parser.addPositionalArgument(QStringLiteral("drawing"),
                                 QStringLiteral("A drawing file to enter into the sheet's project and take new rows "
                                                "off on (any other file named)."),
                                 QStringLiteral("[drawing]"));
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Saves the window to <file> once it is shown, then quits."),
                                  QStringLiteral("file"));
    parser.addOption(screenshot);
    QCommandLineOption takeoff(QStringLiteral("takeoff"),
                               QStringLiteral("Takes off <kind> (area, count, length, section, scale) on the sheet's "
                                              "empty row and shows the result; the sheet is not saved. \"manager\" "
                                              "opens the drawing manager, \"print\" the first row's print preview."),
                               QStringLiteral("kind"));
    parser.addOption(takeoff);
    parser.process(app);

    const TakeoffKind *kind = nullptr;
    if (parser.isSet(takeoff)) {
        for (const TakeoffKind &k : kKinds)
            if (parser.value(takeoff).compare(QLatin1String(k.Name), Qt::CaseInsensitive) == 0)
                kind = &k;
        if (!kind) {
            std::fprintf(stderr, "workbook: unknown takeoff \"%s\": use area, count, length, section, scale, manager "
                                 "or print\n",
                         qPrintable(parser.value(takeoff)));
            return 2;
        }
    }

    TWorkbookWindow window;
    QString error;
    // Nobody watches a screenshot run: the control's windows and messages must not wait for a click (the release
    // notes of a first start would).
    if (parser.isSet(screenshot))
        if (TTallyvaneLibrary *library = TTallyvaneLibrary::Load(&error))
            library->SetInteractive(0);
    if (!window.StartControl(&error)) {
        std::fprintf(stderr, "workbook: %s\n", qPrintable(error));
        if (!parser.isSet(screenshot))
            QMessageBox::critical(nullptr, QStringLiteral("Tallyvane XL Workbook"), error);
        return 1;
    }
    // Sheet files end in .json (the workbook saves them so); any other file named is a drawing.
    QString sheet, drawing;
    for (const QString &a : parser.positionalArguments())
        (a.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ? sheet : drawing) = a;
    const auto failed = [&](const QString &title) {
        std::fprintf(stderr, "workbook: %s\n", qPrintable(error));
        if (!parser.isSet(screenshot))
            QTimer::singleShot(0, &window, [&window, title, error] { QMessageBox::warning(&window, title, error); });
        return parser.isSet(screenshot);
    };
    if (!sheet.isEmpty() && !window.OpenProject(sheet, &error) && failed(QStringLiteral("Open Sheet")))
        return 1;
    if (!drawing.isEmpty() && !window.AddDrawingFile(drawing, &error) && failed(QStringLiteral("Open Drawing")))
        return 1;
    window.show();
    printRows(window);
    // The control ended with an error when it last ran: the user hears once that its report is there, and where.
    if (!parser.isSet(screenshot))
        if (const QString notice = TakeCrashNotice(CrashReportFolder()); !notice.isEmpty()) {
            std::fprintf(stderr, "workbook: %s\n", qPrintable(notice));
            QTimer::singleShot(0, &window, [&window, notice] {
                QMessageBox::information(&window, QStringLiteral("Tallyvane XL Workbook"), notice);
            });
        }
    if (parser.isSet(screenshot)) {
        // A check of the run command without a person watching: open, show, save what is on screen, quit.
        const QString file = parser.value(screenshot);
        QTimer::singleShot(500, &window, [&window, file] {
            const bool saved = window.grab().save(file);
            std::fprintf(saved ? stdout : stderr, "workbook: %s %s\n", saved ? "saved" : "could not save",
                         qPrintable(file));
            QApplication::exit(saved ? 0 : 1);
        });
        return QApplication::exec();
    }
    if (kind) {
        QTimer::singleShot(0, &window, [&window, kind] {
            const QLatin1String name(kind->Name);
            // The print preview shows the first row's takeoffs; the rest act on the empty row.
            window.SelectRow(name == QLatin1String("print") ? 0 : int(window.Project().Rows.size()));
            const int result = kind->Member                        ? window.Digitize(kind->Member)
                               : name == QLatin1String("manager") ? int(window.ManageDrawings())
                               : name == QLatin1String("print")   ? window.Print()
                                                                   : window.SetScale();
            QString text = QStringLiteral("Result %1").arg(result);
            if (result == 1 && kind->Member) {
                const TSheetRow &r = window.Project().Rows.last();
                text += QStringLiteral(", %1 %2: %3").arg(r.Reference, r.Type, QLocale().toString(*r.Quantity, 'f', 2));
            }
            std::fprintf(stdout, "workbook: %s\n", qPrintable(text));
            QMessageBox::information(&window, QStringLiteral("Takeoff"), text);
        });
    }
    return QApplication::exec();
}
