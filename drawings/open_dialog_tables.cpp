/*
 * Makes the open-drawing dialog's name-only decisions. Filter strings are turned into list
 * entries, and list entries back into patterns. Extensions are checked by substring search against
 * fixed upper-case tables.
 */
#include "drawings/open_dialog_tables.h"

#include "core/text_fields.h"

namespace {

const QString kDrawingExtensions =
    QStringLiteral(".JPEG.JPG.PDF.EPS.TIFF.CALS.PLN.DRW.PLT.DXF.DWG.DWF.CGM.HPG.BMP.WMF.PNG.CMP");
const QString kNeverPreviewed = QStringLiteral(".LNK.URL.EXE.DLL");

} // namespace

QStringList OpenFilterEntries(QString Filter)
{
    QStringList entries;
    // Relies on each SplitBar call taking its field off the front of Filter: "AutoCAD DWG|*.dwg|"
    // gives "AutoCAD DWG(*.dwg)".
    while (!Filter.isEmpty()) {
        const QString description = SplitBar(Filter);
        const QString pattern = SplitBar(Filter);
        entries << description + u'(' + pattern + u')';
    }
    return entries;
}

QString OpenFilterPatterns(const QString &Entry)
{
    QString text = Entry;
    int open = text.indexOf(u'(');
    // With no parenthesis, open is -1 and nothing is removed; "A (B)(*.x)" loses "A (", then
    // "B)(", and the chop leaves "*.x".
    text.remove(0, open + 1);
    open = text.indexOf(u'(');
    if (open >= 0)
        text.remove(0, open + 1);
    text.chop(1);
    return text + QStringLiteral(";*.lnk");
}

QString UpperExtension(const QString &Path)
{
    const int slash = std::max(Path.lastIndexOf(u'/'), Path.lastIndexOf(u'\\'));
    const int dot = Path.lastIndexOf(u'.');
    // Covers both a name with no dot and a dot in a folder: "C:\a.b\file" has its dot before the
    // last backslash and gives an empty extension.
    if (dot <= slash)
        return QString();
    return Path.mid(dot).toUpper();
}

bool IsDrawingFileName(const QString &Path)
{
    const QString ext = UpperExtension(Path);
    // A lone "." from a name ending in a dot would be found in the table, so a one-character
    // extension is refused.
    return ext.size() > 1 && kDrawingExtensions.contains(ext);
}

bool IsNeverPreviewed(const QString &Path)
{
    const QString ext = UpperExtension(Path);
    return ext.size() > 1 && kNeverPreviewed.contains(ext);
}

bool IsShortcutName(const QString &Path)
{
    return UpperExtension(Path) == u".LNK";
}
