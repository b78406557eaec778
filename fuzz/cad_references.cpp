// A CAD drawing read from a folder with its external references and images on: finding a referenced file by its
// stored name (Windows paths, search folders, the missing-reference answer), reading references of references,
// cycles and depth, merging their layers, blocks and styles, and the raster images of image definitions. The input is
// a folder of files: the main drawing, then each further file after a line "##FILE <name>" (a name of letters,
// digits, ".", "_" and "-", in the folder itself or under "refs/"). Reading never crashes, hangs or runs out of
// memory, and whatever was read can be walked, drawn and snapped.
#include "tests/platform/cad/cad_exercise.h"
#include "platform/cad/load.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>

namespace {

constexpr int kMaxFiles = 8;

bool validName(const QByteArray &name)
{
    const QByteArray base = name.startsWith("refs/") ? name.mid(5) : name;
    if (base.isEmpty() || base.size() > 40 || base.startsWith('.'))
        return false;
    for (const char c : base)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

// Files that would start another program (the DWG converter, Ghostscript): that program's start would be all the
// fuzzer measured.
bool startsAProgram(const QByteArray &bytes)
{
    return cad::SniffKind(bytes.left(64)) == cad::TFileKind::Dwg || bytes.startsWith("%!") ||
           bytes.startsWith("\xc5\xd0\xd3\xc6");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir scratch;
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QByteArray> parts = input.split('\n');
    // The files of this input: the main drawing first, then one per "##FILE" line.
    QList<QPair<QByteArray, QByteArray>> files{{"main.dxf", {}}};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray &line = parts[i];
        if (line.startsWith("##FILE ")) {
            const QByteArray name = line.mid(7).trimmed();
            if (!validName(name) || files.size() >= kMaxFiles)
                return 0;
            files.append({name, {}});
            continue;
        }
        QByteArray &content = files.last().second;
        content += line;
        if (i + 1 < parts.size())
            content += '\n';
    }
    for (const auto &f : files)
        if (startsAProgram(f.second))
            return 0;

    const QString folder = scratch.filePath(QStringLiteral("input"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/refs"));
    for (const auto &[name, content] : files) {
        QFile out(folder + QLatin1Char('/') + QString::fromLatin1(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            return 0;
    }

    cad::TLoadOptions o;
    o.LoadXRefs = true;
    o.LoadImages = true;
    o.MaxEntities = 200000;
    o.SearchFolders = {folder + QStringLiteral("/refs")};
    // The estimator points at a file of the same name in the folder, when there is one.
    o.OnXRefResolve = [&folder](QString &fileName) {
        const QString name = QFileInfo(QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        const QString here = folder + QLatin1Char('/') + name;
        if (name.isEmpty() || !QFileInfo(here).isFile())
            return false;
        fileName = here;
        return true;
    };
    o.OnSHXResolve = [](const QString &, bool, QString &) { return false; };
    try {
        const cad::TDrawingPtr d = cad::Load(folder + QStringLiteral("/main.dxf"), o);
        ExerciseDrawing(*d);
    } catch (const ECADLoadError &) {
    }
    return 0;
}
