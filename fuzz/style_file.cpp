// The style-set file reader: whatever the bytes, loading keeps only group and style lines, numbers every style,
// and what it loaded survives a save and a second load, and a pass through the editor's tree, unchanged.
#include "ui/style_file.h"
#include "ui/style_set_editor.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TStyleStringList l;
    l.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    const int read = l.Count();
    const TStyleLoadReport report = l.Normalise();
    if (report.SkippedLines.size() > read || l.Count() < 1)
        __builtin_trap();
    for (int i = 0; i < l.Count(); ++i) {
        const QString name = StyleLineNamePart(l[i]);
        if (!IsBlankStyle(name) && !IsBracketGroup(name))
            __builtin_trap();
        const TNXWStyleInfo info = ReadStyleInfo(l[i], i);
        if (i >= 2 && !IsBracketGroup(name) && info.StyleIndex == 0)
            __builtin_trap();
        if (l.IndexOfNumber(StyleLineNumber(l[i], i)) > i)
            __builtin_trap();
    }
    (void)report.Message(QStringLiteral("StyleSets.ini"));

    // What a save writes reads back as the same styles.
    TStyleStringList again;
    again.LoadFromBytes(l.SaveToBytes());
    again.Normalise();
    if (again.Count() != l.Count())
        __builtin_trap();
    for (int i = 0; i < l.Count(); ++i)
        if (StyleLineNamePart(again[i]) != StyleLineNamePart(l[i]) || ReadStyleInfo(again[i], i) != ReadStyleInfo(l[i], i))
            __builtin_trap();

    // The style-set editor's tree takes every loaded line and writes back the same entries: names (up to the
    // length a node keeps), numbers and fields, marker texts cut to what a style keeps.
    TStyleStringList edited;
    TStyleSetTree tree;
    tree.SetList = &edited;
    edited.Append(l.Lines());
    tree.Initialize();
    tree.ReloadList();
    if (edited.Count() != l.Count())
        __builtin_trap();
    for (int i = 0; i < l.Count(); ++i) {
        const QString name = StyleLineNamePart(l[i]);
        const QString back = StyleLineNamePart(edited[i]);
        if (IsBracketGroup(name)) {
            if (back != name || StyleLineNumber(edited[i], i) != StyleLineNumber(l[i], i))
                __builtin_trap();
            continue;
        }
        if (StyleNameOf(back) != StyleNameOf(name).left(253))
            __builtin_trap();
        TNXWStyleInfo expected = ReadStyleInfo(l[i], i);
        expected.PointText = expected.PointText.left(MaxPointTextLength);
        if (ReadStyleInfo(edited[i], i) != expected)
            __builtin_trap();
    }
    return 0;
}
