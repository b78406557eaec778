#include "cad_test_util.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace cadtest {

QString RunEzdxf(const QString &folder, const QString &script)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    if (!p.waitForFinished(120000))
        return QStringLiteral("python3 did not finish");
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (err.contains(QLatin1String("No module named 'ezdxf'")))
        return QStringLiteral("ezdxf is missing: install the Debian package python3-ezdxf (scripts/setup)");
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("ezdxf script failed: ") + err;
    return {};
}

std::map<cad::TEntityKind, int> KindCounts(const cad::TCADDrawing &d, int layout)
{
    std::map<cad::TEntityKind, int> counts;
    d.ForEach(layout, false, [&](const cad::TEntityVisit &v) {
        ++counts[v.Entity->Kind];
        return cad::TWalk::Continue;
    });
    return counts;
}

QString WriteFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return path;
}

} // namespace cadtest
