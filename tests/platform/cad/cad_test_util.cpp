/*
 * Helpers behind the CAD tests' declarations: RunEzdxf runs a Python snippet as a child process
 * and turns its outcome into an empty string or a reason, KindCounts tallies a layout's entity
 * kinds in one unexpanded walk, WriteFile drops bytes into the test folder and returns the path,
 * and NestedDiagonalDxf assembles DXF text by hand, group code and value on alternating lines.
 */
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
    // A run over 120 seconds is reported as unfinished before stderr or the exit code are looked
    // at.
    if (!p.waitForFinished(120000))
        return QStringLiteral("python3 did not finish");
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The missing-module text is checked before the exit status, so a missing ezdxf gets its own
    // message rather than the generic failure.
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
    // An empty return means the file could not be opened for writing.
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(bytes);
    return path;
}

QByteArray NestedDiagonalDxf(int levels)
{
    // L0 holds the single line from (0,0,0) to (1,1,0), given by codes 10/20/30 and 11/21/31.
    QByteArray blocks = "0\nBLOCK\n2\nL0\n8\n0\n70\n0\n10\n0\n20\n0\n"
                        "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDBLK\n";
    for (int level = 1; level <= levels; ++level) {
        blocks += "0\nBLOCK\n2\nL" + QByteArray::number(level) + "\n8\n0\n70\n0\n10\n0\n20\n0\n";
        // Ten inserts of the level below per block; for level 1 they sit at (0,0), (2,1) up to
        // (18,9).
        for (int k = 0; k < 10; ++k)
            blocks += "0\nINSERT\n8\n0\n2\nL" + QByteArray::number(level - 1) + "\n10\n" + QByteArray::number(2 * k) +
                      "\n20\n" + QByteArray::number(k) + "\n";
        blocks += "0\nENDBLK\n";
    }
    // Tables, then the blocks built above, then one insert of the top block L`levels` at the
    // origin as the only layout entity.
    return "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n5\n30\n2\n0\n62\n7\n70\n0\n370\n-3\n"
           "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n" +
           blocks + "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nL" + QByteArray::number(levels) +
           "\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n";
}

} // namespace cadtest
