// Writes the stand-in workbook's sample project (the sample plan and its sheet file) into the folder named on the
// command line, or into the per-user data folder, when its sheet file is missing, and the sample plan drawn as a DXF
// file and as a vector PDF in black lines beside it (sample-plan.dxf and sample-plan.pdf, to name to the workbook as
// drawings); prints the sheet file's path.
// The run command calls it before it opens the workbook.
#include "fixtures/sample_plan.h"
#include "fixtures/sample_plan_dxf.h"
#include "fixtures/sample_project.h"
#include "host/sheet_file.h"
#include "platform/ini/safe_rewrite.h"
#include "platform/shellfolders/shell_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // The plan is drawn with text, which needs a GUI application; nobody sees it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 2) {
        std::fprintf(stderr, "usage: tvxl-sample-project [folder]\n");
        return 2;
    }
    const QString folder =
        args.size() == 2 ? args.at(1) : ProductFolder(TShellFolder::RoamingAppData) + QStringLiteral("/Sample Project");
    const QString sheet = QDir(folder).absoluteFilePath(QStringLiteral("sample-project.json"));
    const tvxlfixtures::SampleProject p = tvxlfixtures::MakeSampleProject(folder);
    if (p.Plan.isEmpty()) {
        std::fprintf(stderr, "tvxl-sample-project: cannot write the sample plan into %s\n", qPrintable(folder));
        return 1;
    }
    const QString dxf = QDir(folder).absoluteFilePath(QStringLiteral("sample-plan.dxf"));
    const QString pdf = QDir(folder).absoluteFilePath(QStringLiteral("sample-plan.pdf"));
    try {
        if (!QFileInfo::exists(dxf))
            SafeRewriteFile(dxf, tvxlfixtures::SamplePlanDxf());
        if (!QFileInfo::exists(pdf))
            SafeRewriteFile(pdf, tvxlfixtures::PlanPdf(36, 24, tvxlfixtures::PlanStyle::Bilevel));
    } catch (const Exception &e) {
        std::fprintf(stderr, "tvxl-sample-project: %s\n", qPrintable(e.Message()));
        return 1;
    }
    // A sheet that is there is the estimator's: it is kept.
    if (!QFileInfo::exists(sheet)) {
        TSheetProject project;
        project.Header = p.Header;
        project.Folders = p.Folders;
        project.Drawings = p.Drawings;
        for (const tvxlfixtures::SampleProjectRow &r : p.Rows)
            project.Rows << TSheetRow{r.Reference, r.Description, r.Quantity, r.Type, r.Scale, r.Factor, r.StoredText};
        try {
            SafeRewriteFile(sheet, WriteSheet(project));
        } catch (const Exception &e) {
            std::fprintf(stderr, "tvxl-sample-project: %s\n", qPrintable(e.Message()));
            return 1;
        }
    }
    std::fprintf(stdout, "%s\n", qPrintable(sheet));
    return 0;
}
