#include "host/sample_drawings.h"

#include "fixtures/sample_plan.h"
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
    return QFileInfo::exists(plans.G4Tiff) ? plans.G4Tiff : QString();
}
