#pragma once
// How the workbook rewrites its sheet file, the same way the program rewrites its own files: the new content goes
// to "<name>.tmp" (written whole and on disk under a private name first), the current file then becomes the
// "<name>.~ini" backup (an older backup is deleted first), and the new file finally takes the name. A failure at any
// step leaves the old file, or its backup beside the complete ".tmp" file; the last readable copy is never deleted.
// The new file keeps the permission bits of the one it replaces; a name that is a symbolic link is rewritten at the
// link's target.

#include <QByteArray>
#include <QString>

// "<name>.tmp" and "<name>.~ini": the extension replaced (appended when the name has none, or has that one).
QString SheetTempName(const QString &fileName);
QString SheetBackupName(const QString &fileName);

// False with the step and the system's reason in `error` when a step fails.
bool SaveSheetFile(const QString &fileName, const QByteArray &bytes, QString *error);

// The file, else its backup (a save that failed after moving the file aside), else the complete ".tmp" file.
// False when none of them is there or the first one there cannot be read.
bool ReadSheetFile(const QString &fileName, QByteArray *bytes);
