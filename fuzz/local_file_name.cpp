// Stored drawing names come from project files written anywhere: any text must resolve without a crash or a hang,
// and a name that resolves must name something that exists.
#include "platform/drivemap/drive_map.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// A small tree with a mounted share and a drive connection to it, made once.
struct Sandbox
{
    QTemporaryDir dir;
    std::unique_ptr<TMountedShares> shares;

    Sandbox()
    {
        QDir(dir.path()).mkpath(QStringLiteral("share/Job 7/Sheets"));
        QDir(dir.path()).mkpath(QStringLiteral("share/job 8"));
        QDir(dir.path()).mkpath(QStringLiteral("share/JOB 8"));
        QFile(dir.filePath(QStringLiteral("share/Job 7/Sheets/A-101.tif"))).open(QIODevice::WriteOnly);
        QFile mounts(dir.filePath(QStringLiteral("mounts")));
        if (mounts.open(QIODevice::WriteOnly))
            mounts.write("//server/plans " + dir.path().toUtf8() + "/share cifs rw 0 0\n");
        mounts.close();
        shares = std::make_unique<TMountedShares>(dir.filePath(QStringLiteral("mounts")), QString());
        shares->AddConnection(QStringLiteral("\\\\server\\plans"), QStringLiteral("P:"));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Sandbox sandbox;
    QString name = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // Names below the sandbox keep the search inside it; the others are tried as written.
    if (name.startsWith(QLatin1Char('~')))
        name = sandbox.dir.path() + name.mid(1);
    for (const TMountedShares *connections : {static_cast<const TMountedShares *>(nullptr),
                                              static_cast<const TMountedShares *>(sandbox.shares.get())}) {
        const QString local = LocalFileName(name, connections);
        if (!local.isEmpty() && !QFileInfo::exists(local))
            __builtin_trap();
    }
    return 0;
}
