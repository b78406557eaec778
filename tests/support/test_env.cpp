#include "support/test_env.h"

#include <QDir>

namespace tvxltest {

void PointFoldersAt(const QString &root)
{
    const struct {
        const char *var;
        const char *sub;
    } folders[] = {
        {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},   {"XDG_STATE_HOME", "state"},
        {"XDG_RUNTIME_DIR", "runtime"}, {"TVXL_MACHINE_DIR", "machine"}, {"HOME", "home"},
    };
    for (const auto &f : folders) {
        const QString path = root + QLatin1Char('/') + QLatin1String(f.sub);
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(f.var, path.toLocal8Bit());
    }
}

QString SourceDir()
{
    const QByteArray fromEnvironment = qgetenv("TVXL_SOURCE_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(TVXL_SOURCE_DIR_BUILT) : QString::fromLocal8Bit(fromEnvironment);
}

} // namespace tvxltest
