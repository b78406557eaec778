// The machine folder as the control's setup leaves it, for tests that run the real library through a host: the
// factory style sets (the copy beside the library) in the product folder and this version's release notes seen, so
// that neither the style file's warning nor the notes come between a test and its windows.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// What went wrong, or an empty text when the folder is ready.
inline QString PrepareInstalledMachine()
{
    const QString product = qEnvironmentVariable("TVXL_MACHINE_DIR") + QStringLiteral("/Quarnstead/Tallyvane XL");
    if (!QDir().mkpath(product))
        return QStringLiteral("cannot make ") + product;
    const QString styles = product + QStringLiteral("/StyleSets.ini");
    QFile::remove(styles);
    if (!QFile::copy(QFileInfo(qEnvironmentVariable("TVXL_LIBRARY")).absolutePath() + QStringLiteral("/StyleSets.ini"),
                     styles))
        return QStringLiteral("cannot copy the factory style sets to ") + styles;
    QFile settings(product + QStringLiteral("/TallyvaneXL.ini"));
    if (!settings.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + settings.fileName();
    settings.write("[Update]\r\nLastSeenVersion=" TVXL_VERSION "\r\n");
    return {};
}
