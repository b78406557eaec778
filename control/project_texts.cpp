/*
 * Converts a project's data text to and from its fields: the block after the drawing-data header
 * holds "name=value" lines. WriteProjectHeader writes the keys in a fixed order with CR LF line
 * ends, and ReadProjectHeader reads them back, falling back to the project defaults and to the
 * current fields. ReadProjectData parses a whole text: what comes before the header becomes the
 * default header, and after a "Part 2" marker line come PathCount folder lines and then
 * DrawingCount drawing records. KeyValues answers every key in one pass over the lines, and
 * ApplyProjectDefaults copies the defaults into the fields.
 */
#include "control/project_texts.h"

#include "control/cell_texts.h"

#include "core/cell_list.h"
#include "core/stored_text.h"
#include "platform/common/numbers.h"
#include "platform/version/version_info.h"

#include <QHash>

#include <algorithm>

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString Part2Marker = QStringLiteral("//Drawing Data Part 2//");

// The values of the keys a reader asks for, found in one pass: names before the first "=", compared without
// regard to case, the first line of a name winning. Project data texts can hold many drawing records, so the lines
// are not searched once per key.
class KeyValues
{
public:
    // Each wanted name starts at -1, meaning not found yet; the scan stops early once every wanted
    // name has a value.
    KeyValues(const QStringList &Lines, std::initializer_list<const char *> Keys)
    {
        for (const char *key : Keys)
            fWanted.insert(QString::fromLatin1(key).toCaseFolded(), -1);
        qsizetype left = fWanted.size();
        for (qsizetype i = 0; i < Lines.size() && left > 0; ++i) {
            const QString &line = Lines.at(i);
            const qsizetype k = line.indexOf(QLatin1Char('='));
            if (k < 0)
                continue;
            auto it = fWanted.find(line.left(k).toCaseFolded());
            // A line whose name is not wanted, or is already answered, is skipped, so a repeated
            // key keeps the value of its first line.
            if (it == fWanted.end() || it.value() >= 0)
                continue;
            // The hash stores an index into fValues, not the value itself.
            it.value() = static_cast<int>(fValues.size());
            fValues.append(line.mid(k + 1));
            --left;
        }
    }

    // Tells a missing key from an empty value: "PrintCaption1=" gives Has true and an empty Value.
    bool Has(const char *Key) const { return fWanted.value(QString::fromLatin1(Key).toCaseFolded(), -1) >= 0; }
    QString Value(const char *Key) const
    {
        const int i = fWanted.value(QString::fromLatin1(Key).toCaseFolded(), -1);
        return i >= 0 ? fValues.at(i) : QString();
    }
    int Int(const char *Key, int Def) const { return StrToIntDef(Value(Key), Def); }
    // A flag stored as an integer: set when it reads as 1.
    bool IntFlag(const char *Key, bool Def) const { return Int(Key, Def ? 1 : 0) == 1; }
    // A flag that only the text "1" sets.
    bool OneFlag(const char *Key) const { return Value(Key) == QLatin1String("1"); }

private:
    QHash<QString, int> fWanted;
    QStringList fValues;
};

// line("Job", "A") gives "Job=A\r\n".
QString line(const char *Key, const QString &Value)
{
    return QString::fromLatin1(Key) + QLatin1Char('=') + Value + CRLF;
}

QString flag(bool Value)
{
    return Value ? QStringLiteral("1") : QStringLiteral("0");
}

QString number(long long Value)
{
    return QString::number(Value);
}

[[noreturn]] void outOfBounds(qint64 Index)
{
    // E.g. "List index out of bounds (12)".
    throw EListIndexError(QStringLiteral("List index out of bounds (") + QString::number(Index) + QLatin1Char(')'));
}

} // namespace

// The three CAD flags are copied only when WithCADFlags is set; otherwise F keeps its own.
void ApplyProjectDefaults(TProjectFields &F, const TProjectDefaults &D, bool WithCADFlags)
{
    F.ProjectUnits = D.DefaultUnits;
    F.PrintCaption1 = D.ReportTitle1;
    F.PrintCaption2 = D.ReportTitle2;
    F.PrintCaption3 = D.ReportTitle3;
    F.ProjectLengthRounding = D.DefaultLengthRounding;
    F.ProjectRoundUp = D.DefaultRoundUp;
    F.UseDualScaleProject = D.UseDualScaleDefault;
    F.DualScaleProject = D.DualScaleDefault;
    if (WithCADFlags) {
        F.ProjectCADColor = D.DefaultCADColor;
        F.ProjectCADBonW = D.DefaultCADBonW;
        F.ProjectCADThickLines = D.DefaultCADThickLines;
    }
}

QString WriteProjectHeader(const TProjectFields &F, const TProjectTexts &T, int LastDrawing, int DrawingCount,
                           const QString &ControlVersion)
{
    QString text = DrawingDataHeader() + CRLF + QStringLiteral("Source=OS") + CRLF;
    text += line("Job", T.Job);
    text += line("Location", T.Location);
    text += line("Measurement", T.Measurement);
    // Always written as 3, the lowest version that ReadProjectHeader and ReadProjectData do not
    // flag as UpdateRequired.
    text += line("Version", QStringLiteral("3"));
    // A creation version, once recorded, is kept; only a project without one takes the current
    // control version.
    text += line("Created With Version", F.CreationVersion.isEmpty() ? ControlVersion : F.CreationVersion);
    text += line("Updated With Version", ControlVersion);
    text += line("LastDrawing", number(LastDrawing));
    text += line("Last Manager Tab", number(F.DwgMgrVisibleTab));
    text += line("DualScale", flag(F.DualScale));
    text += line("ProjectUnits", number(F.ProjectUnits));
    text += line("DrawingCount", number(DrawingCount));
    text += line("DefaultCADColor", flag(F.ProjectCADColor));
    text += line("CADWhiteBackground", flag(F.ProjectCADBonW));
    text += line("DefaultCADThickLines", flag(F.ProjectCADThickLines));
    text += line("DefaultLengthRounding", number(F.ProjectLengthRounding));
    text += line("DefaultRound Up", flag(F.ProjectRoundUp));
    text += line("DefaultUseDualScale", flag(F.UseDualScaleProject));
    text += line("DefaultDualScale", flag(F.DualScaleProject));
    // When all three captions are empty, no caption lines are written and the dialog flag is
    // written as 1. On reading, the missing captions then fall back to the default report titles.
    if (F.PrintCaption1.isEmpty() && F.PrintCaption2.isEmpty() && F.PrintCaption3.isEmpty()) {
        text += line("ShowPrintTitleDialog", QStringLiteral("1"));
    } else {
        text += line("PrintCaption1", F.PrintCaption1);
        text += line("PrintCaption2", F.PrintCaption2);
        text += line("PrintCaption3", F.PrintCaption3);
        text += line("ShowPrintTitleDialog", flag(F.ShowPrintTitleDialog));
    }
    return text;
}

TProjectHeaderRead ReadProjectHeader(const QString &Text, const TProjectFields &Current, const TProjectDefaults &D,
                                     const QString &ControlVersion)
{
    // Starts from Current, so fields the header does not carry keep their values.
    TProjectHeaderRead r{Current, TProjectTexts()};
    TProjectFields &F = r.Fields;
    TProjectTexts &T = r.Texts;
    const qsizetype p = Text.indexOf(DrawingDataHeader());
    // No header in the text means a new project of this control.
    if (p < 0) {
        // A new project of this control.
        T.Version = 3;
        F.LastDrawing = -1;
        F.DualScale = false;
        ApplyProjectDefaults(F, D);
        F.ShowPrintTitleDialog = true;
        F.CreationVersion = ControlVersion;
        T.CreationVersion = TNXWGetVersionInfo::StringToVersion(ControlVersion);
        return r;
    }
    // Only the text that follows the header is read, starting DrawingDataSkip characters after
    // where the header begins.
    const KeyValues keys(SplitBodyLines(Text.mid(p + DrawingDataSkip)),
                         {"Job", "Location", "Measurement", "Version", "LastDrawing", "Created With Version",
                          "DualScale", "Last Manager Tab", "ProjectUnits", "DefaultCADColor", "CADWhiteBackground",
                          "DefaultCADThickLines", "DefaultLengthRounding", "DefaultRound Up", "DefaultUseDualScale",
                          "DefaultDualScale", "PrintCaption1", "PrintCaption2", "PrintCaption3",
                          "ShowPrintTitleDialog"});
    T.Job = keys.Value("Job");
    T.Location = keys.Value("Location");
    T.Measurement = keys.Value("Measurement");
    T.Version = keys.Int("Version", 0);
    F.LastDrawing = keys.Int("LastDrawing", -1);
    // A missing Version reads as 0 and, like 1 and 2, marks the project as needing an update.
    F.UpdateRequired = T.Version < 3;
    F.CreationVersion = keys.Value("Created With Version");
    if (F.CreationVersion.isEmpty()) {
        F.CreationVersion = QString::fromLatin1(UnknownCreationVersion);
        T.CreationVersion = 0;
    } else {
        T.CreationVersion = TNXWGetVersionInfo::StringToVersion(F.CreationVersion);
    }
    // DualScale and ShowPrintTitleDialog are set only by the text "1" and are false when missing,
    // while the default flags below fall back to D.
    F.DualScale = keys.OneFlag("DualScale");
    F.DwgMgrVisibleTab = keys.Int("Last Manager Tab", 0);
    F.ProjectUnits = keys.Int("ProjectUnits", D.DefaultUnits);
    F.ProjectCADColor = keys.IntFlag("DefaultCADColor", D.DefaultCADColor);
    F.ProjectCADBonW = keys.IntFlag("CADWhiteBackground", D.DefaultCADBonW);
    F.ProjectCADThickLines = keys.IntFlag("DefaultCADThickLines", D.DefaultCADThickLines);
    F.ProjectLengthRounding = keys.Int("DefaultLengthRounding", D.DefaultLengthRounding);
    F.ProjectRoundUp = keys.IntFlag("DefaultRound Up", D.DefaultRoundUp);
    F.UseDualScaleProject = keys.IntFlag("DefaultUseDualScale", D.UseDualScaleDefault);
    F.DualScaleProject = keys.IntFlag("DefaultDualScale", D.DualScaleDefault);
    // Has keeps a caption written empty as empty; only a missing key takes the default title.
    F.PrintCaption1 = keys.Has("PrintCaption1") ? keys.Value("PrintCaption1") : D.ReportTitle1;
    F.PrintCaption2 = keys.Has("PrintCaption2") ? keys.Value("PrintCaption2") : D.ReportTitle2;
    F.PrintCaption3 = keys.Has("PrintCaption3") ? keys.Value("PrintCaption3") : D.ReportTitle3;
    F.ShowPrintTitleDialog = keys.OneFlag("ShowPrintTitleDialog");
    return r;
}

TProjectData ReadProjectData(const QString &Text)
{
    TProjectData d;
    // Without the header, the whole text is the default header and nothing else is read.
    d.DefaultHeader = Text;
    const qsizetype p = Text.indexOf(DrawingDataHeader());
    if (p < 0)
        return d;
    d.HasMarker = true;
    d.DefaultHeader = Text.left(p);
    // The keys are looked up in the lines of the whole text, not only those after the header.
    const QStringList lines = SplitBodyLines(Text);
    const KeyValues keys(lines, {"Job", "Location", "Measurement", "Version", "LastDrawing", "Created With Version",
                                 "PathCount", "DrawingCount"});
    d.Texts.Job = keys.Value("Job");
    d.Texts.Location = keys.Value("Location");
    d.Texts.Measurement = keys.Value("Measurement");
    d.Texts.Version = keys.Int("Version", 0);
    d.LastDrawing = keys.Int("LastDrawing", -1);
    d.CreationVersion = keys.Value("Created With Version");
    // A creation version containing "Earlier" counts as version 0.
    d.Texts.CreationVersion = d.CreationVersion.contains(QLatin1String("Earlier"))
                                  ? 0
                                  : TNXWGetVersionInfo::StringToVersion(d.CreationVersion);
    d.UpdateRequired = d.Texts.Version < 3;
    // Versions 0 and 1 have no folder lines and no drawing records.
    if (d.Texts.Version <= 1)
        return d;

    // Without the second marker there are no folder lines and no drawing records: counting from a missing marker
    // would take the key lines for records.
    qint64 m = -1;
    // The first marker line wins, compared without regard to case.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines.at(i).compare(Part2Marker, Qt::CaseInsensitive) == 0) {
            m = i;
            break;
        }
    if (m < 0)
        return d;
    const qint64 count = lines.size();
    // A negative count announces no lines; it must not move the records back into the key lines.
    const qint64 n = std::max(0, keys.Int("PathCount", 0));
    const qint64 drawings = keys.Int("DrawingCount", 0);
    // Folder lines are taken only when the marker is neither the first nor the last line and
    // PathCount is positive.
    const bool withPaths = m > 0 && m < count - 1 && n > 0;
    // Every line is checked to be there before any is handed over.
    if (withPaths && m + n >= count)
        outOfBounds(count);
    // PathCount lines are skipped before the records even when they are not taken as folder lines,
    // e.g. when the marker is the first line.
    const qint64 first = m + n + 1;
    if (drawings > 0 && first + drawings > count)
        outOfBounds(std::max(first, count));
    if (withPaths)
        d.PathLines = lines.mid(m + 1, n);
    if (drawings > 0) {
        d.DrawingLines = lines.mid(first, drawings);
        // LastDrawing is read again here with default 0. A value outside 0 to drawings - 1 picks
        // record 0, e.g. LastDrawing=7 with 4 drawings gives 0.
        const int last = keys.Int("LastDrawing", 0);
        d.DrawingIndex = last < 0 || last >= drawings ? 0 : last;
    }
    return d;
}
