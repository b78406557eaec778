#pragma once
// The project's own texts that the workbook keeps: the project header (written by the control, read back when a
// project is reopened) and the project data (the header lines again plus the folder table and one drawing record
// per drawing). Reading and writing here touches nothing else: the form applies what comes back to itself and to
// the engine.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>

// The program defaults that stand in for keys a project text lacks (the settings' section "Main").
struct TProjectDefaults
{
    int DefaultUnits = 1;
    int DefaultLengthRounding = 0;
    bool DefaultRoundUp = false;
    bool UseDualScaleDefault = false;
    bool DualScaleDefault = false;
    bool DefaultCADColor = true;
    bool DefaultCADBonW = true;
    bool DefaultCADThickLines = true;
    QString ReportTitle1, ReportTitle2, ReportTitle3;
};

// A text kept as the UTF-8 bytes a host handed over, made a QString only when something reads it as one: a project
// text without project data can run to many megabytes, which a workbook puts and later gets back unread.
class TUtf8Text
{
public:
    TUtf8Text() = default;
    TUtf8Text(const QString &Text) : fText(Text), fHasText(true) {}
    // Bytes must be well-formed UTF-8.
    static TUtf8Text FromUtf8(std::string Bytes)
    {
        TUtf8Text t;
        t.fBytes = std::make_shared<const std::string>(std::move(Bytes));
        return t;
    }
    const QString &Text() const
    {
        if (!fHasText && fBytes) {
            fText = QString::fromUtf8(fBytes->data(), qsizetype(fBytes->size()));
            fHasText = true;
        }
        return fText;
    }
    // The bytes it was made from; null when it was made from a QString.
    const std::string *Utf8() const { return fBytes.get(); }
    // The same bytes, shared: a reader may keep them while the text is replaced.
    const std::shared_ptr<const std::string> &SharedUtf8() const { return fBytes; }

private:
    std::shared_ptr<const std::string> fBytes;
    mutable QString fText;
    mutable bool fHasText = false;
};

// The control form's project fields.
struct TProjectFields
{
    int LastDrawing = -1;
    bool UpdateRequired = false;
    bool DualScale = false;
    // Version text of the control that created the project.
    QString CreationVersion;
    bool ShowPrintTitleDialog = true;
    QString PrintCaption1, PrintCaption2, PrintCaption3;
    int ProjectUnits = 1;
    int ProjectLengthRounding = 0;
    bool ProjectRoundUp = false;
    bool UseDualScaleProject = false;
    bool DualScaleProject = false;
    // What preceded the marker in the last project data text.
    TUtf8Text DefaultHeader;
    bool ProjectCADColor = true;
    bool ProjectCADBonW = true;
    bool ProjectCADThickLines = true;
    int DwgMgrVisibleTab = 0;
};

// The project values the engine keeps (the adapter's properties of the same names).
struct TProjectTexts
{
    QString Job, Location, Measurement;
    int Version = 0;
    // Packed version of the control that created the project.
    quint32 CreationVersion = 0;
};

// The program defaults copied into the project fields; the CAD display flags only WithCADFlags.
void ApplyProjectDefaults(TProjectFields &F, const TProjectDefaults &D, bool WithCADFlags = true);

// The project header: the marker, "Source=OS", then the keys in their fixed order, each line ended by CR LF.
// LastDrawing is the current cell's drawing; ControlVersion the control's own version text "a.b.c.d".
QString WriteProjectHeader(const TProjectFields &F, const TProjectTexts &T, int LastDrawing, int DrawingCount,
                           const QString &ControlVersion);

// The text a project reopens with when its creator is unknown.
inline constexpr char UnknownCreationVersion[] = "Earlier than 9.0.1.14";

struct TProjectHeaderRead
{
    TProjectFields Fields;
    TProjectTexts Texts;
};

// Reads a project header over the present fields. Keys are matched without regard to case, the first line of a
// name wins, and a key that is missing or not a number takes its default. Without the marker the header is that
// of a new project made by this control.
TProjectHeaderRead ReadProjectHeader(const QString &Text, const TProjectFields &Current, const TProjectDefaults &D,
                                     const QString &ControlVersion);

// A project data text read: what to apply and which lines to hand to the folder table and the drawing records.
struct TProjectData
{
    // Fields and texts are meaningful only with the marker; without it only DefaultHeader (the whole text) is.
    bool HasMarker = false;
    QString DefaultHeader;
    TProjectTexts Texts;
    int LastDrawing = -1;
    QString CreationVersion;
    bool UpdateRequired = false;
    QStringList PathLines;
    QStringList DrawingLines;
    // The drawing to make current once the records are in; none when the text brings no drawings.
    std::optional<int> DrawingIndex;
};

// The folder lines and drawing records follow the line "//Drawing Data Part 2//"; without that line there are
// none. Counts that announce more lines than the text holds raise EListIndexError ("List index out of bounds (N)",
// N the first missing line) before anything is returned, so a project is never loaded in part.
TProjectData ReadProjectData(const QString &Text);
