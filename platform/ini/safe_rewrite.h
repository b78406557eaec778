#pragma once
// The one way the program rewrites a file: the new content goes to "<name>.tmp" first, the current file is then kept
// as the "<name>.~ini" backup (a second link to it, or a copy, replacing an older backup in one rename), and the new
// file finally takes the name in one rename. A crash or a failure at any step leaves the old file or the new one under
// the name; the last readable copy is never deleted. The new file keeps the permission bits of the one it replaces, and a file
// name that is a symbolic link is rewritten at the link's target, so the link stays.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/common/exception.h"
#include "platform/ini/text_encoding.h"

// The file names of the steps: the file name's extension (after the last "." of the name part; "\" and "/" both
// separate folders) is replaced by ".tmp" and ".~ini". A file that already has that extension gets it appended, so
// the steps never overwrite the file they are saving.
QString SafeRewriteTempName(const QString &fileName);
QString SafeRewriteBackupName(const QString &fileName);

// Rewrites fileName with bytes through the steps above, creating its folder when missing. Failures raise the
// project's Exception with these texts (code: the system error number in decimal):
//   "Cannot create file \"<tmp>\". <reason>"                        (.tmp not written; nothing else touched)
//   "Unable to create backup file - <backup> - Error <code>"       (the backup's copy was not made)
//   "Unable to delete old backup file - <backup> - Error <code>"   (the copy did not replace the old backup)
//   "Unable to rename temp file - <tmp> - Error <code>"
void SafeRewriteFile(const QString &fileName, const QByteArray &bytes);

// The same for a list of lines, each ended by lineBreak, in the given encoding.
void SafeRewriteLines(const QString &fileName, const QStringList &lines, TTextEncoding encoding = TTextEncoding::Utf8,
                      const QString &lineBreak = QStringLiteral("\r\n"));

// Reads a file that SafeRewriteFile maintains: the file itself, else the newer of its backup and the complete ".tmp"
// file (left by a save of an older version that stopped between its renames, or by a file removed by hand). False
// when none is there, or the one chosen is unreadable.
bool ReadRewrittenFile(const QString &fileName, QByteArray *bytes);

// Makes sure fileName exists: an existing file is left alone; a missing one is restored from the newer of its backup
// and the ".tmp" file, else created empty (with its folder). Raises "Cannot create file \"<name>\". <reason>" on failure.
void EnsureFileExists(const QString &fileName);

// Test hook: called before each step (and once after the last, with Done); a non-zero return makes that step fail
// with that error number, as the disk would. Pass an empty function to remove it.
enum class TRewriteStep { WriteTemp, DeleteBackup, MakeBackup, RenameTemp, Done };
using TRewriteFaultHook = std::function<int(TRewriteStep step, const QString &path)>;
void SetRewriteFaultHook(TRewriteFaultHook hook);
