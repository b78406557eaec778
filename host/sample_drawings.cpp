/*
 * Gives paths to the sample plan drawings in a per-user roaming folder and creates that folder
 * first. Each function answers an empty string when the folder or its file cannot be made. The PDF
 * and DXF files are written only when they are absent, so later calls return the existing files
 * unchanged.
 */
#include "host/sample_drawings.h"

#include "fixtures/sample_plan.h"
#include "fixtures/sample_plan_dxf.h"
#include "platform/ini/safe_rewrite.h"
#include "platform/shellfolders/shell_folders.h"

#include <QDir>
#include <QFileInfo>

QString SamplePlanFolder()
{
    return ProductFolder(TShellFolder::RoamingAppData) + QStringLiteral("/Sample Plans");
}

QString SamplePlanFile()
{
    const QString folder = SamplePlanFolder();
    if (!QDir().mkpath(folder))
        return {};
    const tvxlfixtures::SamplePlans plans = tvxlfixtures::WriteSamplePlans(folder);
    // The written plans are checked on disk: an empty path results when the G4 TIFF was not
    // produced.
    return QFileInfo::exists(plans.G4Tiff) ? plans.G4Tiff : QString();
}

QString SamplePlanPdfFile()
{
    const QString folder = SamplePlanFolder();
    if (!QDir().mkpath(folder))
        return {};
    const QString path = QDir(folder).filePath(QStringLiteral("sample-plan.pdf"));
    if (QFileInfo::exists(path))
        return path;
    try {
        SafeRewriteFile(path, tvxlfixtures::PlanPdf(36, 24));
    } catch (const Exception &) {
        return {};
    }
    return path;
}

QString SamplePlanDxfFile()
{
    const QString folder = SamplePlanFolder();
    if (!QDir().mkpath(folder))
        return {};
    const QString path = QDir(folder).filePath(QStringLiteral("sample-plan.dxf"));
    if (QFileInfo::exists(path))
        return path;
    try {
        SafeRewriteFile(path, tvxlfixtures::SamplePlanDxf());
    } catch (const Exception &) {
        return {};
    }
    return path;
}

QStringList SamplePlanForms()
{
    QStringList forms;
    // The PDF comes before the TIFF, and any form whose function answered empty is left out, so
    // the list holds zero to two paths.
    for (const QString &file : {SamplePlanPdfFile(), SamplePlanFile()})
        if (!file.isEmpty())
            forms << file;
    return forms;
}
