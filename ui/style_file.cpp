#include "ui/style_file.h"

#include "core/cell_info.h"
#include "core/text_fields.h"
#include "platform/common/numbers.h"
#include "platform/ini/safe_rewrite.h"
#include "platform/shellfolders/shell_folders.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString twoBlanks = QStringLiteral("  ");

// Rewrites the point style of one style line from From to To; false when the line is not such a line. A line that
// had no comma after its point style gets none added, so a load and save leave the file's text as it was.
bool replaceLinePointStyle(QString &line, int From, int To)
{
    QString rest = line;
    const QString name = SplitEquals(rest);
    if (IsBracketGroup(name))
        return false;
    const QString f1 = SplitComma(rest);
    const bool moreFields = rest.contains(QLatin1Char(','));
    const QString f2 = SplitComma(rest);
    if (StrToIntDef(f2, 0) != From)
        return false;
    line = name + QLatin1Char('=') + f1 + QLatin1Char(',') + QString::number(To);
    if (moreFields)
        line += QLatin1Char(',') + rest;
    return true;
}

QString withoutLineBreaks(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Reads a whole file, giving the system error number on failure.
bool readFileBytes(const QString &path, QByteArray *bytes, int *error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    bytes->clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        bytes->append(buffer, n);
    }
    ::close(fd);
    return true;
}

// The error number at the end of a rewrite step's text ("... - Error 13"), else the last system error.
int rewriteErrorCode(const Exception &e)
{
    static const QRegularExpression trailingCode(QStringLiteral("Error (\\d+)$"));
    const QRegularExpressionMatch m = trailingCode.match(e.Message());
    if (m.hasMatch())
        return m.captured(1).toInt();
    return errno != 0 ? errno : EIO;
}

constexpr int maxReportedLines = 10;
constexpr int maxReportedLineLength = 80;

} // namespace

// --- one line -------------------------------------------------------------------------------------------------

QString StyleLineNamePart(const QString &Line)
{
    QString rest = Line;
    return SplitEquals(rest);
}

bool IsBracketGroup(const QString &NamePart)
{
    return NamePart.startsWith(QLatin1Char('[')) && NamePart.endsWith(QLatin1Char(']'));
}

bool IsBlankStyle(const QString &NamePart)
{
    return NamePart.startsWith(twoBlanks);
}

QString StyleGroupName(const QString &NamePart)
{
    return NamePart.size() < 2 ? QString() : NamePart.mid(1, NamePart.size() - 2);
}

QString StyleNameOf(const QString &NamePart)
{
    return NamePart.mid(2);
}

int StyleLineNumber(const QString &Line, int Default)
{
    QString rest = Line;
    if (IsBracketGroup(SplitEquals(rest)))
        return StrToIntDef(rest, Default);
    for (int i = 0; i < 5; ++i)
        SplitComma(rest);
    return StrToIntDef(SplitComma(rest), Default);
}

TNXWStyleInfo ReadStyleInfo(const QString &Line, int Position)
{
    QString rest = Line;
    SplitEquals(rest);
    TNXWStyleInfo s;
    s.LineColor = StrToIntDef(SplitComma(rest), 0);
    s.PointStyle = static_cast<TKVPointStyle>(quint8(StrToIntDef(SplitComma(rest), 0)));
    s.LineStyle = quint8(StrToIntDef(SplitComma(rest), 0));
    // Bounded as a cell's width is: a style hands its width to every cell taken off in it.
    s.LineWidth = std::clamp(StrToIntDef(SplitComma(rest), 1), 0, kMaxLineWidth);
    s.FillStyle = StrToIntDef(SplitComma(rest), 4);
    s.StyleIndex = StrToIntDef(SplitComma(rest), Position);
    SplitComma(rest);
    s.PointText = SplitComma(rest);
    return s;
}

bool IsValidStyleName(const QString &Name)
{
    return !Name.contains(QLatin1Char('=')) && !Name.contains(QLatin1Char('\r')) && !Name.contains(QLatin1Char('\n'));
}

bool IsValidPointText(const QString &Text)
{
    return !Text.contains(QLatin1Char(',')) && !Text.contains(QLatin1Char('\r')) && !Text.contains(QLatin1Char('\n'));
}

QString MakeGroupLine(const QString &Name, int Index)
{
    QString name = withoutLineBreaks(Name);
    name.replace(QLatin1Char('='), QLatin1Char('-'));
    return QLatin1Char('[') + name + QStringLiteral("]=") + QString::number(Index);
}

QString MakeStyleLine(const QString &Name, const TNXWStyleInfo &Style)
{
    QString name = withoutLineBreaks(Name);
    name.replace(QLatin1Char('='), QLatin1Char('-'));
    QString text = withoutLineBreaks(Style.PointText.left(MaxPointTextLength));
    text.replace(QLatin1Char(','), QLatin1Char(';'));
    return twoBlanks + name + QLatin1Char('=') +
           QStringList{QString::number(Style.LineColor), QString::number(int(Style.PointStyle)),
                       QString::number(int(Style.LineStyle)), QString::number(Style.LineWidth),
                       QString::number(Style.FillStyle), QString::number(Style.StyleIndex), QStringLiteral("4"), text}
               .join(QLatin1Char(','));
}

// --- the list ---------------------------------------------------------------------------------------------------

QString TStyleLoadReport::Message(const QString &FileName) const
{
    QStringList parts;
    if (ReadFromBackup)
        parts << QStringLiteral("The style file \"%1\" was missing after an interrupted save; the styles were read "
                                "from its backup \"%2\".")
                     .arg(FileName, SafeRewriteBackupName(FileName));
    if (!SkippedLines.isEmpty()) {
        QString text = QStringLiteral("%1 line(s) of the style file \"%2\" are neither style groups nor styles and "
                                      "were skipped. They stay in the file until the style sets are saved:")
                           .arg(SkippedLines.size())
                           .arg(FileName);
        for (int i = 0; i < std::min<int>(maxReportedLines, SkippedLines.size()); ++i) {
            QString line = SkippedLines[i];
            if (line.size() > maxReportedLineLength)
                line = line.left(maxReportedLineLength) + QStringLiteral("...");
            text += QLatin1Char('\n') + line;
        }
        if (SkippedLines.size() > maxReportedLines)
            text += QStringLiteral("\n...");
        parts << text;
    }
    if (DefaultSet && (ReadFromBackup || !SkippedLines.isEmpty()))
        parts << QStringLiteral("The file holds no styles; the default style set is used.");
    return parts.join(QStringLiteral("\n\n"));
}

void TStyleStringList::LoadFromFile(const QString &FileName, bool *ReadFromBackup)
{
    QByteArray bytes;
    int error = 0;
    bool fromBackup = false;
    if (!readFileBytes(FileName, &bytes, &error)) {
        // Only a file that is missing may be stood in for by the backup an interrupted save left.
        if (error != ENOENT || !QFileInfo::exists(SafeRewriteBackupName(FileName)) ||
            !readFileBytes(SafeRewriteBackupName(FileName), &bytes, &error))
            throw Exception(QStringLiteral("Cannot open file \"%1\". %2")
                                .arg(FileName, QString::fromLocal8Bit(std::strerror(error))));
        fromBackup = true;
    }
    LoadFromBytes(bytes);
    if (ReadFromBackup)
        *ReadFromBackup = fromBackup;
}

void TStyleStringList::LoadFromBytes(const QByteArray &Bytes)
{
    TTextEncoding encoding = TTextEncoding::Utf8;
    const QString text = DecodeText(Bytes, &encoding);
    SetText(text);
    fEncoding = encoding;
    ReplacePointStyle(StyleFileCustomPointStyle, kvpsCustom);
}

QByteArray TStyleStringList::SaveToBytes(TTextEncoding *Written) const
{
    QString text;
    for (int i = 0; i < Count(); ++i) {
        QString line = withoutLineBreaks(Strings(i));
        replaceLinePointStyle(line, kvpsCustom, StyleFileCustomPointStyle);
        text += line + QStringLiteral("\r\n");
    }
    // The encoding read is kept as long as the file reads back as written: a name the code page cannot hold, or
    // code-page text that would now pass for UTF-8 (the lines that made it invalid were dropped), is written in
    // UTF-8 instead.
    QByteArray bytes;
    TTextEncoding written = fEncoding;
    for (TTextEncoding e : {fEncoding, TTextEncoding::Utf8, TTextEncoding::Utf8Bom}) {
        written = e;
        bytes = EncodeText(text, e);
        if (DecodeText(bytes) == text)
            break;
    }
    if (Written)
        *Written = written;
    return bytes;
}

void TStyleStringList::SaveToFile(const QString &FileName)
{
    TTextEncoding written = fEncoding;
    SafeRewriteFile(FileName, SaveToBytes(&written));
    fEncoding = written;
}

void TStyleStringList::RestoreFromFile(const QString &AFileName, const QString &ARestoreFileName)
{
    const auto fail = [&](int code) {
        return Exception(QStringLiteral("Unable to copy backup file %1 to %2 - Error %3")
                             .arg(ARestoreFileName, AFileName)
                             .arg(code));
    };
    QByteArray bytes;
    int error = 0;
    if (!readFileBytes(ARestoreFileName, &bytes, &error))
        throw fail(error);
    try {
        SafeRewriteFile(AFileName, bytes);
    } catch (const Exception &e) {
        throw fail(rewriteErrorCode(e));
    }
    LoadFromFile(AFileName);
}

void TStyleStringList::ReplacePointStyle(int From, int To)
{
    for (int i = 0; i < Count(); ++i) {
        QString line = Strings(i);
        if (replaceLinePointStyle(line, From, To))
            SetStrings(i, line);
    }
}

void TStyleStringList::SetDefaultStyleSet()
{
    Clear();
    Add(QStringLiteral("[Default]=0"));
    Add(QStringLiteral("  Default=0,0,0,1,2,1"));
}

void TStyleStringList::SetFactoryStyleSets()
{
    SetDefaultStyleSet();
    // The default style of the installed sets is red, not the built-in set's black, so that takeoffs in it show on
    // plans drawn in black lines and labels; its horizontal hatch has clear gaps.
    SetStrings(1, QStringLiteral("  Default=255,0,0,1,2,1"));
    // Colours are Windows colour values (red in the low byte); fields: colour, marker, line style, width, fill code,
    // number, 4, marker text. Fill code 1 is none, 2 to 9 the hatches. Every colour stands out on white paper and on
    // the black lines and labels of a plan alike: neither near black nor near white.
    for (const char *line : {
             "[Counts]=2",
             "  Count Red Cross=255,0,0,2,1,3,4,",
             "  Count Blue Circle=16736256,3,0,2,1,4,4,",
             "  Count Green Box=32768,2,0,2,1,5,4,",
             "  Count Orange Triangle=33023,4,0,2,1,6,4,",
             "  Count Purple Diamond=15736992,5,0,2,1,7,4,",
             "[Lengths]=8",
             "  Length Red=255,0,0,3,1,9,4,",
             "  Length Blue=16736256,0,0,3,1,10,4,",
             "  Length Green Dashed=32768,0,1,2,1,11,4,",
             "  Length Orange=33023,0,0,3,1,12,4,",
             "  Length Magenta Dash-Dot=16711935,0,3,2,1,13,4,",
             "[Areas]=14",
             "  Area Red Diagonal=255,0,0,2,4,15,4,",
             "  Area Blue Back Diagonal=16736256,0,0,2,5,16,4,",
             "  Area Green Cross=32768,0,0,2,6,17,4,",
             "  Area Orange Diagonal Cross=33023,0,0,2,7,18,4,",
             "  Area Teal Horizontal=8421376,0,0,2,2,19,4,",
             "  Area Purple Outline=15736992,0,0,3,1,20,4,",
         })
        Add(QString::fromLatin1(line));
}

TStyleLoadReport TStyleStringList::LoadNormalised(const QString &StyleFile)
{
    TStyleLoadReport report;
    Clear();
    if (StyleFile.isEmpty() ||
        (!QFileInfo::exists(StyleFile) && !QFileInfo::exists(SafeRewriteBackupName(StyleFile)))) {
        SetDefaultStyleSet();
        report.DefaultSet = true;
        return report;
    }
    bool fromBackup = false;
    LoadFromFile(StyleFile, &fromBackup);
    report = Normalise();
    report.ReadFromBackup = fromBackup;
    return report;
}

TStyleLoadReport TStyleStringList::Normalise()
{
    TStyleLoadReport report;
    int fileLine = 1;
    for (int i = 0; i < Count(); ++fileLine) {
        const QString name = StyleLineNamePart(Strings(i));
        if (IsBlankStyle(name) || IsBracketGroup(name)) {
            ++i;
            continue;
        }
        report.SkippedLines << QStringLiteral("line %1: %2").arg(fileLine).arg(Strings(i));
        Delete(i);
    }
    if (Count() == 0) {
        // Nothing usable: the default set, so that takeoffs still have a style; the file stays as it is.
        SetDefaultStyleSet();
        report.DefaultSet = true;
        return report;
    }
    renumber();
    return report;
}

void TStyleStringList::renumber()
{
    // The default group and style (lines 0 and 1) keep their numbers, but their numbers and every group's count
    // when finding the next free number: a style given a number already in use could never be selected.
    if (Count() < 3)
        return;
    int highest = HighestNumber();
    QSet<int> used;
    const auto nextFree = [&] {
        if (highest < std::numeric_limits<int>::max())
            return ++highest;
        // Only a hand-edited file reaches the top of the number range: take the lowest free number instead.
        if (used.isEmpty())
            for (int i = 0; i < Count(); ++i)
                used.insert(StyleLineNumber(Strings(i), i));
        int n = 1;
        while (used.contains(n))
            ++n;
        used.insert(n);
        return n;
    };
    for (int i = 2; i < Count(); ++i) {
        QString rest = Strings(i);
        const QString name = SplitEquals(rest);
        if (IsBracketGroup(name))
            continue;
        QStringList fields;
        for (int f = 0; f < 5; ++f)
            fields << SplitComma(rest);
        int n = StrToIntDef(SplitComma(rest), i);
        if (n == 0)
            n = nextFree();
        fields << QString::number(n);
        SetStrings(i, name + QLatin1Char('=') + fields.join(QLatin1Char(',')) + QLatin1Char(',') + rest);
    }
}

int TStyleStringList::IndexOfNumber(int Number) const
{
    for (int i = 0; i < Count(); ++i)
        if (StyleLineNumber(Strings(i), i) == Number)
            return i;
    return -1;
}

int TStyleStringList::HighestNumber() const
{
    int highest = 0;
    for (int i = 0; i < Count(); ++i)
        highest = std::max(highest, StyleLineNumber(Strings(i), i));
    return highest;
}

QString StyleBackupFileName()
{
    return ProductFolder(TShellFolder::LocalAppData) + QStringLiteral("/StyleSets.ini");
}

QString DefaultStyleSetFileName()
{
    return ProductFolder(TShellFolder::CommonDocuments) + QStringLiteral("/StyleSets.ini");
}

// --- tree node --------------------------------------------------------------------------------------------------

void TStyleNode::ReadLine(const QString &Line, int Position)
{
    QString rest = Line;
    const QString name = SplitEquals(rest);
    IsGroup = !IsBlankStyle(name);
    if (IsGroup) {
        SetText(StyleGroupName(name));
        StyleIndex = StrToIntDef(rest, Position);
        return;
    }
    SetText(StyleNameOf(name).left(253));
    SetInfo(ReadStyleInfo(Line, Position));
}

QString TStyleNode::Line() const
{
    return IsGroup ? MakeGroupLine(Text(), StyleIndex) : MakeStyleLine(Text(), Info());
}

TNXWStyleInfo TStyleNode::Info() const
{
    return TNXWStyleInfo{StyleIndex, LineColor, PointStyle, LineStyle, LineWidth, FillStyle, PointText};
}

void TStyleNode::SetInfo(const TNXWStyleInfo &Info)
{
    StyleIndex = Info.StyleIndex;
    LineColor = Info.LineColor;
    PointStyle = Info.PointStyle;
    LineStyle = Info.LineStyle;
    LineWidth = Info.LineWidth;
    FillStyle = Info.FillStyle;
    PointText = Info.PointText;
}
