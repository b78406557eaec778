/*
 * Finds crash reports in a folder that the user has not yet been told of, and builds a one-time
 * notice about them. CrashReportFolder gives the per-user folder. TakeCrashNotice lists the *.log
 * files newest first and drops those named in the told list. Before it answers, it overwrites that
 * list with the names of every report now present.
 */
#include "host/crash_notice.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

namespace {

// The names of the reports told of, one a line.
const char kToldFile[] = "reports-told.txt";

} // namespace

QString CrashReportFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) +
           QStringLiteral("/Quarnstead/TallyvaneXL/crashdumps");
}

QString TakeCrashNotice(const QString &Folder)
{
    const QDir dir(Folder);
    // An empty Folder is checked by its text, because a QDir built from an empty path stands for
    // the current directory.
    if (Folder.isEmpty() || !dir.exists())
        return QString();
    // Newest first: a report is named after the time it was written.
    const QStringList reports = dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name | QDir::Reversed);
    if (reports.isEmpty())
        return QString();
    QSet<QString> told;
    QFile toldFile(dir.filePath(QLatin1String(kToldFile)));
    // A missing or unreadable told list leaves the set empty, so every report counts as fresh.
    if (toldFile.open(QIODevice::ReadOnly))
        for (const QByteArray &line : toldFile.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                told.insert(QString::fromUtf8(line.trimmed()));
    QStringList fresh;
    for (const QString &r : reports)
        if (!told.contains(r))
            fresh << r;
    if (fresh.isEmpty())
        return QString();
    // The reports there now are the ones told of: names of reports since removed are dropped.
    QSaveFile out(dir.filePath(QLatin1String(kToldFile)));
    if (out.open(QIODevice::WriteOnly)) {
        out.write(reports.join(QLatin1Char('\n')).toUtf8() + '\n');
        out.commit();
    }
    // Fresh keeps the reports' reversed name order, so its first entry is the newest report not
    // yet told of. For example, with a.log, b.log and c.log present and a.log already told, fresh
    // is c.log then b.log: the notice names c.log and says 2 times.
    const QString newest = QDir::toNativeSeparators(dir.filePath(fresh.first()));
    QString text = fresh.size() == 1
                       ? QStringLiteral("Tallyvane XL stopped with an error when it last ran. It wrote a report of it:")
                       : QStringLiteral("Tallyvane XL stopped with an error %1 times since it last told you. The "
                                        "newest report of it:")
                             .arg(fresh.size());
    text += QStringLiteral("\n\n") + newest + QStringLiteral("\n\nThe reports are kept in the folder ") +
            QDir::toNativeSeparators(dir.absolutePath()) +
            QStringLiteral(". Sending the newest one with a word about what you were doing helps to find the cause.");
    return text;
}
