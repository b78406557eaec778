#include "platform/cad/dwg_reader.h"
#include "platform/cad/readers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>

#ifndef TVXL_DWG_CONVERTER_DIR
#define TVXL_DWG_CONVERTER_DIR ""
#endif

namespace cad {

namespace {

constexpr qsizetype kMaxNoteBytes = 64 * 1024;

bool runsUnderNode(const QString &script)
{
    return script.endsWith(QLatin1String(".mjs")) || script.endsWith(QLatin1String(".js"));
}

// Kills the converter on every way out, so a cancelled or failed load leaves no process behind.
struct TConverterProcess
{
    QProcess Process;
    ~TConverterProcess()
    {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished(2000);
        }
    }
};

QString firstErrorLine(const QByteArray &err)
{
    const QList<QByteArray> lines = err.split('\n');
    for (const QByteArray &l : lines)
        if (l.startsWith("error:"))
            return QString::fromUtf8(l.mid(6).trimmed());
    for (const QByteArray &l : lines)
        if (!l.trimmed().isEmpty() && !l.startsWith("warning:"))
            return QString::fromUtf8(l.trimmed()).left(500);
    return {};
}

} // namespace

qint64 TDwgConverterSettings::OutputCap(qint64 fileBytes) const
{
    const qint64 file = std::max<qint64>(0, fileBytes);
    const qint64 proportional = OutputBytesPerFileByte > 0 && file > (MaxOutputBytes - MinOutputBytes) / OutputBytesPerFileByte
                                    ? MaxOutputBytes
                                    : MinOutputBytes + file * std::max<qint64>(0, OutputBytesPerFileByte);
    return std::min(proportional, MaxOutputBytes);
}

TDwgConverterSettings DwgConverterFromEnvironment()
{
    TDwgConverterSettings s;
    s.Script = QString::fromLocal8Bit(qgetenv("TVXL_DWG_CONVERTER"));
    if (s.Script.isEmpty())
        s.Script = QStringLiteral(TVXL_DWG_CONVERTER_DIR "/convert.mjs");
    s.Node = QString::fromLocal8Bit(qgetenv("TVXL_DWG_NODE"));
    bool ok = false;
    const int timeout = qEnvironmentVariableIntValue("TVXL_DWG_TIMEOUT_MS", &ok);
    if (ok && timeout > 0)
        s.TimeoutMs = timeout;
    return s;
}

void ReadDwgFile(const QString &path, TCADDrawing &d, const TLoadOptions &options, const TDwgConverterSettings &s,
                 QStringList *notes)
{
    QString program = s.Script;
    QStringList args{path};
    if (runsUnderNode(s.Script)) {
        program = s.Node.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("node")) : s.Node;
        if (program.isEmpty() || !QFileInfo(program).isExecutable())
            throw ECADLoadError(QStringLiteral(
                "Reading DWG drawings needs Node.js: install the Debian package nodejs, or run scripts/setup"));
        const QString folder = QFileInfo(s.Script).absolutePath();
        if (!QFileInfo::exists(s.Script) ||
            !QFileInfo::exists(folder + QStringLiteral("/node_modules/@mlightcad/libredwg-web/package.json")))
            throw ECADLoadError(QStringLiteral("Reading DWG drawings needs the converter's packages: run npm ci in "
                                               "%1, or run scripts/setup")
                                    .arg(QDir::toNativeSeparators(folder)));
        args.prepend(s.Script);
    }
    TConverterProcess converter;
    QProcess &p = converter.Process;
    p.setProgram(program);
    p.setArguments(args);
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(10'000))
        throw ECADLoadError(QStringLiteral("The DWG converter could not be started: %1").arg(p.errorString()));

    TDwgRecordMapper mapper(d, options);
    QElapsedTimer clock;
    clock.start();
    const qint64 cap = s.OutputCap(QFileInfo(path).size());
    qint64 total = 0;
    QByteArray pending, err;
    const auto drain = [&] {
        const QByteArray chunk = p.readAllStandardOutput();
        total += chunk.size();
        if (total > cap)
            throw ECADLoadError(QStringLiteral("The DWG converter wrote more than a drawing of this size can hold "
                                               "(%1 MB); it was stopped")
                                    .arg(cap >> 20));
        pending += chunk;
        qsizetype start = 0;
        for (qsizetype nl; (nl = pending.indexOf('\n', start)) >= 0; start = nl + 1)
            mapper.AddLine(QByteArray::fromRawData(pending.constData() + start, nl - start));
        pending.remove(0, start);
        if (err.size() < kMaxNoteBytes)
            err += p.readAllStandardError().left(kMaxNoteBytes - err.size());
        else
            p.readAllStandardError();
    };
    while (p.state() != QProcess::NotRunning) {
        CheckCancel(options);
        if (clock.elapsed() > s.TimeoutMs)
            throw ECADLoadError(QStringLiteral("The DWG converter did not finish within %1 seconds")
                                    .arg(s.TimeoutMs / 1000.0));
        p.waitForReadyRead(100);
        drain();
    }
    drain();
    mapper.AddLine(pending);
    const QString error = firstErrorLine(err);
    if (p.exitStatus() != QProcess::NormalExit)
        throw ECADLoadError(QStringLiteral("The DWG converter crashed%1")
                                .arg(error.isEmpty() ? QString() : QStringLiteral(": ") + error));
    if (p.exitCode() != 0)
        throw ECADLoadError(error.isEmpty() ? QStringLiteral("The DWG converter failed (exit code %1)").arg(p.exitCode())
                                            : QStringLiteral("The DWG drawing cannot be read: %1").arg(error));
    mapper.Finish();
    if (notes)
        for (const QByteArray &l : err.split('\n'))
            if (l.startsWith("warning:"))
                notes->append(QString::fromUtf8(l.mid(8).trimmed()));
}

void ReadDwg(const QByteArray &bytes, TCADDrawing &d, const TLoadOptions &options)
{
    const TDwgConverterSettings s = DwgConverterFromEnvironment();
    const QFileInfo info(d.FileName);
    if (info.isFile() && info.size() == bytes.size()) {
        ReadDwgFile(info.absoluteFilePath(), d, options, s, &d.LoadNotes);
        return;
    }
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/tvxl-XXXXXX.dwg"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        throw ECADLoadError(QStringLiteral("Cannot write a temporary copy of %1").arg(d.FileName));
    ReadDwgFile(file.fileName(), d, options, s, &d.LoadNotes);
}

} // namespace cad
