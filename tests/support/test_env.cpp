/*
 * Points the settings, data, runtime, machine and home folders at throw-away sub-folders through
 * environment variables, either for the whole process (PointFoldersAt) or for a scope
 * (ScopedFolders, which saves each variable first and puts it back when destroyed), and finds the
 * source tree.
 */
#include "support/test_env.h"

#include <QDir>
#include <QTemporaryDir>

#include <utility>
#include <vector>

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

namespace {
// The same variables as the table in PointFoldersAt: a name missing here would not be put back by
// ~ScopedFolders.
const char *const kFolderVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                        "XDG_RUNTIME_DIR", "TVXL_MACHINE_DIR", "HOME"};
} // namespace

struct ScopedFolders::Data
{
    QTemporaryDir Root;
    std::vector<std::pair<QByteArray, QByteArray>> Previous;
};

ScopedFolders::ScopedFolders() : fData(new Data)
{
    for (const char *v : kFolderVariables)
        fData->Previous.emplace_back(v, qgetenv(v));
    PointFoldersAt(fData->Root.path());
}

ScopedFolders::~ScopedFolders()
{
    // Variables are restored before the delete, so the temporary root, removed along with Data, is
    // no longer named by any of them.
    for (const auto &[name, value] : fData->Previous)
        qputenv(name.constData(), value);
    delete fData;
}

QString ScopedFolders::Path() const
{
    return fData->Root.path();
}

QString ScopedFolders::FilePath(const QString &name) const
{
    return fData->Root.filePath(name);
}

QString SourceDir()
{
    const QByteArray fromEnvironment = qgetenv("TVXL_SOURCE_DIR");
    // TVXL_SOURCE_DIR in the environment wins over the path built in.
    return fromEnvironment.isEmpty() ? QStringLiteral(TVXL_SOURCE_DIR_BUILT) : QString::fromLocal8Bit(fromEnvironment);
}

} // namespace tvxltest
