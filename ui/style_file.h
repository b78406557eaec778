#pragma once
// The style-set file: the user's whole library of takeoff styles, kept as lines.
//
//   [Group name]=index                      a group; the style lines after it belong to it
//     Style name=color,point,line,width,fill,index,4,text
//
// Every reader parses the lines on demand; the list is written back whole through the safe rewrite (".tmp", then
// the old file becomes ".~ini", then the new file takes the name), so a failed save never costs the library. In
// memory a custom marker is point style 12; the file stores it as -1.

#include "core/string_list.h"
#include "core/vocabulary.h"
#include "platform/common/exception.h"
#include "platform/ini/text_encoding.h"

#include <QString>
#include <QStringList>
#include <QTreeWidgetItem>

TVXL_DECLARE_EXCEPTION(eStyleSetException);

// One style as the pickers and painters take it.
struct TNXWStyleInfo
{
    qint32 StyleIndex = 0;
    TColor LineColor = 0;
    TKVPointStyle PointStyle = kvpsCross;
    quint8 LineStyle = 0; // pen style: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
    qint32 LineWidth = 1;
    qint32 FillStyle = 4;
    QString PointText;
    bool operator==(const TNXWStyleInfo &) const = default;
};

// The point style the file uses for a custom marker.
constexpr int StyleFileCustomPointStyle = -1;
// Longest marker text a style keeps.
constexpr int MaxPointTextLength = 3;

// --- one line -------------------------------------------------------------------------------------------------

// The text before the first "=".
QString StyleLineNamePart(const QString &Line);
// Bracket test: "[" ... "]" is a group, anything else a style.
bool IsBracketGroup(const QString &NamePart);
// Blank test: two leading blanks make a style, anything else a group.
bool IsBlankStyle(const QString &NamePart);
// The group name without its brackets; the style name without its two leading blanks.
QString StyleGroupName(const QString &NamePart);
QString StyleNameOf(const QString &NamePart);

// The number of a line (bracket test): field 6 of a style line, the text after "=" of a group line; Default when
// missing or not an integer.
int StyleLineNumber(const QString &Line, int Default);
// All fields of a line read as a style line, each missing or non-integer field taking its read default (the number
// defaults to Position).
TNXWStyleInfo ReadStyleInfo(const QString &Line, int Position);

// Names may not hold "=" and marker texts may not hold ",": the line has no quoting, so either would be read back
// as something else. Line breaks would split the line. The editor refuses such input as typed; the line makers
// below replace it, so that nothing unreadable is ever written.
bool IsValidStyleName(const QString &Name);
bool IsValidPointText(const QString &Text);
QString MakeGroupLine(const QString &Name, int Index);
// The point style is written as its ordinal (12 for custom; the file save turns that into -1); the marker text is
// cut to MaxPointTextLength characters.
QString MakeStyleLine(const QString &Name, const TNXWStyleInfo &Style);

// --- the list ---------------------------------------------------------------------------------------------------

// What loading with normalisation found. Nothing is written while loading: skipped lines stay in the file on disk
// until the style sets are saved.
struct TStyleLoadReport
{
    bool DefaultSet = false;        // no file: the built-in default set
    bool ReadFromBackup = false;    // the file was missing after an interrupted save; its ".~ini" backup was read
    QStringList SkippedLines;       // "line <n>: <text>" for each line that is neither a group nor a style
    // A text for the user when something was skipped or recovered; empty otherwise.
    QString Message(const QString &FileName) const;
};

class TStyleStringList : public TStringList
{
public:
    // Reads the whole file as it was written (line ends CR LF, LF or CR), remembering its encoding, then holds custom
    // markers as 12. A file that exists but cannot be read raises; a file missing after an interrupted save is read
    // from its ".~ini" backup. ReadFromBackup, when given, tells whether that happened.
    void LoadFromFile(const QString &FileName, bool *ReadFromBackup = nullptr);
    // The same for the file's bytes.
    void LoadFromBytes(const QByteArray &Bytes);
    // The safe save: custom markers written as -1, every line ended by CR LF, in the encoding the file was read with
    // (UTF-8 when that encoding cannot hold the text). Raises the rewrite's step texts; the list is unchanged.
    void SaveToFile(const QString &FileName);
    // The bytes the save writes, and the encoding they are in.
    QByteArray SaveToBytes(TTextEncoding *Written = nullptr) const;
    // Copies ARestoreFileName over AFileName and loads it. The file it replaces is kept as the ".~ini" backup. A
    // failure raises "Unable to copy backup file <restore> to <file> - Error <code>" and leaves the list unchanged.
    void RestoreFromFile(const QString &AFileName, const QString &ARestoreFileName);
    // Puts To in place of a style line's point style when that reads (default 0) as From.
    void ReplacePointStyle(int From, int To);

    // Loads StyleFile the way the style sets are loaded: the built-in default set when there is no file, lines that
    // are neither groups nor styles dropped, and styles after the default one that have no number given the next
    // free number.
    TStyleLoadReport LoadNormalised(const QString &StyleFile);
    // The normalisation of loaded lines alone: the filter, the default set when nothing is left, the numbering.
    TStyleLoadReport Normalise();
    // The two lines of the built-in default set, replacing the list.
    void SetDefaultStyleSet();
    // The sets installing the control writes: the default group (its style in red rather than the built-in set's
    // black), then a group each for counts, lengths and areas of distinct colours and markers; every colour shows
    // on black lines as on white paper, and every area style is hatched or outlined, never filled solid, so the
    // plan stays readable under it.
    void SetFactoryStyleSets();

    // Position of the first line, of either kind, whose number is Number (defaulting to the position); -1 if none.
    int IndexOfNumber(int Number) const;
    // The highest line number, 0 for an empty list.
    int HighestNumber() const;

    TTextEncoding Encoding() const { return fEncoding; }

private:
    void renumber();

    TTextEncoding fEncoding = TTextEncoding::Utf8;
};

// The per-user backup copy of the style sets (beside the per-user settings file).
QString StyleBackupFileName();
// The style sets every user shares unless the settings name another file: the common documents folder's
// product folder + "StyleSets.ini".
QString DefaultStyleSetFileName();

// --- tree node --------------------------------------------------------------------------------------------------

// One group or style as a node of the style trees; the node's text is the name.
class TStyleNode : public QTreeWidgetItem
{
public:
    static constexpr int NodeType = QTreeWidgetItem::UserType + 11;
    TStyleNode() : QTreeWidgetItem(NodeType) {}
    explicit TStyleNode(const QString &Text) : QTreeWidgetItem(NodeType) { SetText(Text); }

    QString Text() const { return text(0); }
    void SetText(const QString &Text) { setText(0, Text); }

    // Reads a line by the blank test: a group takes its name and number, a style its name and every field.
    void ReadLine(const QString &Line, int Position);
    // The group or style line of this node.
    QString Line() const;
    TNXWStyleInfo Info() const;
    void SetInfo(const TNXWStyleInfo &Info);

    quint8 LineStyle = 0;
    TKVPointStyle PointStyle = kvpsCross;
    QString PointText;
    TColor LineColor = 0;
    qint32 LineWidth = 1;
    qint32 FillStyle = 4;
    bool IsGroup = false;
    qint32 StyleIndex = 0;
};
