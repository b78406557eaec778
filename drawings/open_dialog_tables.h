#pragma once
// What the open-drawing dialog decides from a name alone: the entries of its file-type list, the file list's
// filter for an entry, and which items are previewed, accepted or never looked at.

#include <QString>
#include <QStringList>

// The file-type entries of a filter written as description|pattern| pairs: each becomes "description(pattern)".
QStringList OpenFilterEntries(QString Filter);
// The file list's filter for an entry: the patterns between its parentheses (an entry whose description holds
// parentheses of its own, such as the TIFF entry, skips those), with shortcuts always let through.
QString OpenFilterPatterns(const QString &Entry);
// The item is a drawing file the dialog previews and accepts. The table is searched for the upper-cased extension,
// dot included, as text, so ".TIF" is found inside ".TIFF" and ".CAL" inside ".CALS"; no extension never is.
bool IsDrawingFileName(const QString &Path);
// The item is never previewed: shortcuts, internet shortcuts and programs.
bool IsNeverPreviewed(const QString &Path);
// The item is a shortcut (".lnk", any case).
bool IsShortcutName(const QString &Path);
// The upper-cased extension with its dot, or empty; a dot inside a folder name does not count.
QString UpperExtension(const QString &Path);
