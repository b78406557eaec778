#pragma once
#include <QString>

namespace tvxltest {

// Points XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME, XDG_RUNTIME_DIR, HOME and the machine-wide folder
// (TVXL_MACHINE_DIR) at sub-folders of root, creating them.
void PointFoldersAt(const QString &root);

// Points the folders at a fresh temporary folder for as long as it lives, then back where they were.
class ScopedFolders
{
public:
    ScopedFolders();
    ~ScopedFolders();
    ScopedFolders(const ScopedFolders &) = delete;
    ScopedFolders &operator=(const ScopedFolders &) = delete;
    // The temporary root.
    QString Path() const;
    QString FilePath(const QString &name) const;

private:
    struct Data;
    Data *fData;
};

// The source tree (for tests/fixtures); empty when unknown.
QString SourceDir();

} // namespace tvxltest
