/*
 * Keeps an INI file in memory as a vector of Line records, each holding the text as read plus its
 * parsed kind, name and value. load fetches the bytes through ReadRewrittenFile, decodes them, and
 * parse and addLine classify each line. Lookups find the first section whose name matches without
 * regard to case and search only up to the next header. Edits go through applyWrite, applyDelete
 * and applyErase, which set fModified. TIniFile also records each edit as a Change, and its
 * UpdateFile reloads the file from disk and replays those changes before the base UpdateFile
 * writes the result.
 */
#include "platform/ini/ini_file.h"

#include "platform/common/numbers.h"
#include "platform/ini/safe_rewrite.h"

#include <QDebug>
#include <QFileInfo>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A key or value must stay on its line.
QString oneLine(const QString &text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString out = text;
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

} // namespace

TMemIniFile::TMemIniFile(const QString &fileName)
    : fFileName(fileName)
{
    load();
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::load()
{
    fLines.clear();
    fEncoding = TTextEncoding::Utf8;
    fLineBreak = QStringLiteral("\n");
    fModified = false;
    fUnreadable = false;
    if (fFileName.isEmpty())
        return;
    QByteArray bytes;
    if (!ReadRewrittenFile(fFileName, &bytes)) {
        // A missing file with no backup leaves fUnreadable false, so the first UpdateFile may
        // create it; only an existing file or backup that failed to read blocks writing.
        fUnreadable = QFileInfo::exists(fFileName) || QFileInfo::exists(SafeRewriteBackupName(fFileName));
        return;
    }
    // DecodeText returns the encoding through fEncoding, and UpdateFile later encodes with it.
    parse(DecodeText(bytes, &fEncoding));
    // Every character survives in UTF-8, and that is what this program writes.
    if (fEncoding == TTextEncoding::Windows1252)
        fEncoding = TTextEncoding::Utf8;
}

void TMemIniFile::parse(const QString &text)
{
    // The line break style comes from the first LF alone: "a\r\nb\nc" is written back with CR LF
    // throughout. The check on firstBreak > 0 keeps a text that starts with LF from reading
    // at(-1).
    const qsizetype firstBreak = text.indexOf(QLatin1Char('\n'));
    if (firstBreak > 0 && text.at(firstBreak - 1) == QLatin1Char('\r'))
        fLineBreak = QStringLiteral("\r\n");
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        addLine(text.mid(start, end - start));
        // A CR directly followed by LF is one break, while a lone CR ends a line by itself. For
        // "a\r\nb", end stops at 1, steps to 2, and start becomes 3, giving "a" and "b". A final
        // break leaves start == n, so no empty line is added.
        if (end < n && text.at(end) == QLatin1Char('\r') && end + 1 < n && text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
}

void TMemIniFile::addLine(const QString &raw)
{
    Line line;
    // A blank line that was read gets a non-null empty raw, so GetStrings treats it as read text
    // rather than as a line this program built.
    line.raw = raw.isNull() ? QString(u""_qs) : raw;
    const QStringView t = QStringView(line.raw).trimmed();
    if (t.startsWith(QLatin1Char('['))) {
        line.kind = Line::Section;
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        // The name is the text between '[' and the first ']', trimmed, so "[ Main ] ;x" gives
        // "Main". Without a ']' the rest of the line is used.
        line.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed().toString();
    } else if (!t.startsWith(QLatin1Char(';'))) {
        // The line splits at the first '=', so "a=b=c" gives key "a" and value "b=c". Comments and
        // lines without '=' stay Other and are kept but never matched.
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            line.kind = Line::Entry;
            line.name = t.left(eq).trimmed().toString();
            line.value = t.mid(eq + 1).trimmed().toString();
        }
    }
    fLines.push_back(std::move(line));
}

QStringList TMemIniFile::GetStrings() const
{
    QStringList out;
    out.reserve(static_cast<qsizetype>(fLines.size()));
    for (const Line &l : fLines) {
        // Read lines come back exactly as read. A rebuilt line has no blanks around '=' or inside
        // the brackets.
        if (!l.raw.isNull())
            out.append(l.raw);
        else if (l.kind == Line::Section)
            out.append(QLatin1Char('[') + l.name + QLatin1Char(']'));
        else if (l.kind == Line::Entry)
            out.append(l.name + QLatin1Char('=') + l.value);
        else
            out.append(QString());
    }
    return out;
}

QString TMemIniFile::render() const
{
    QString text;
    for (const QString &l : GetStrings()) {
        text += l;
        // The last line also gets a break; parse adds no empty line for a final break, so
        // reloading gives the same lines.
        text += fLineBreak;
    }
    return text;
}

void TMemIniFile::SetStrings(const QStringList &lines)
{
    fLines.clear();
    for (const QString &l : lines) {
        // A string holding breaks goes through parse, which may also switch fLineBreak to CR LF.
        if (l.contains(QLatin1Char('\n')) || l.contains(QLatin1Char('\r')))
            parse(l);
        else
            addLine(l);
    }
    fModified = true;
}

void TMemIniFile::Clear()
{
    fLines.clear();
    fModified = true;
}

int TMemIniFile::findSection(const QString &section, int *end) const
{
    const int count = static_cast<int>(fLines.size());
    for (int i = 0; i < count; ++i) {
        if (fLines[i].kind == Line::Section && sameName(fLines[i].name, section)) {
            // The section ends at the next header of any name. A later section with the same name
            // is never searched, so with [A] k=1 [B] [A] k=2, ReadString("A","k") gives "1".
            int e = i + 1;
            while (e < count && fLines[e].kind != Line::Section)
                ++e;
            *end = e;
            return i;
        }
    }
    *end = -1;
    return -1;
}

int TMemIniFile::findKey(int header, int end, const QString &ident) const
{
    // Only entries strictly inside the range are checked, and the first match wins among
    // duplicates.
    for (int i = header + 1; i < end; ++i)
        if (fLines[i].kind == Line::Entry && sameName(fLines[i].name, ident))
            return i;
    return -1;
}

bool TMemIniFile::SectionExists(const QString &section) const
{
    int end;
    return findSection(section, &end) >= 0;
}

bool TMemIniFile::ValueExists(const QString &section, const QString &ident) const
{
    int end;
    const int h = findSection(section, &end);
    return h >= 0 && findKey(h, end, ident) >= 0;
}

QString TMemIniFile::ReadString(const QString &section, const QString &ident, const QString &def) const
{
    int end;
    const int h = findSection(section, &end);
    const int k = h >= 0 ? findKey(h, end, ident) : -1;
    return k >= 0 ? fLines[k].value : def;
}

int TMemIniFile::ReadInteger(const QString &section, const QString &ident, int def) const
{
    const QString s = ReadString(section, ident, QString());
    // An empty value counts as missing here, so "k=" gives def, unlike ReadString.
    return s.isEmpty() ? def : StrToIntDef(s, def);
}

bool TMemIniFile::ReadBool(const QString &section, const QString &ident, bool def) const
{
    // def goes in as 1 or 0, so a value that is no integer returns def unchanged.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double TMemIniFile::ReadFloat(const QString &section, const QString &ident, double def) const
{
    const QString s = ReadString(section, ident, QString());
    return s.isEmpty() ? def : StrToFloatDef(s, def);
}

void TMemIniFile::applyWrite(const QString &section, const QString &ident, const QString &value)
{
    // Trimmed because addLine trims on reading, so a reload sees exactly what was written.
    const QString key = oneLine(ident).trimmed();
    const QString val = oneLine(value).trimmed();
    int end;
    int h = findSection(section, &end);
    if (h < 0) {
        Line header;
        header.kind = Line::Section;
        header.name = oneLine(section).trimmed();
        fLines.push_back(std::move(header));
        // The new header is the last line, so its range ends right after it.
        h = static_cast<int>(fLines.size()) - 1;
        end = h + 1;
    }
    const int k = findKey(h, end, key);
    if (k >= 0) {
        // An equal value changes nothing, so the line keeps its original spacing and the file is
        // not marked modified. A found key keeps its first spelling.
        if (fLines[k].value == val)
            return;
        fLines[k].value = val;
        // A null raw makes GetStrings rebuild the line as name=value.
        fLines[k].raw = QString();
    } else {
        // After the section's last key, so comments and blank lines that close the section stay where they are.
        int at = h + 1;
        // With header 3, entry 4, comment 5 and end 6, at becomes 5. In a section with no entries,
        // at is h + 1.
        for (int i = h + 1; i < end; ++i)
            if (fLines[i].kind == Line::Entry)
                at = i + 1;
        Line entry;
        entry.kind = Line::Entry;
        entry.name = key;
        entry.value = val;
        fLines.insert(fLines.begin() + at, std::move(entry));
    }
    fModified = true;
}

void TMemIniFile::applyDelete(const QString &section, const QString &ident)
{
    int end;
    const int h = findSection(section, &end);
    if (h < 0)
        return;
    // Walks backwards so each erase shifts only lines already visited. Every copy of the key in
    // the first matching section goes.
    for (int i = end - 1; i > h; --i) {
        if (fLines[i].kind == Line::Entry && sameName(fLines[i].name, ident)) {
            fLines.erase(fLines.begin() + i);
            fModified = true;
        }
    }
}

void TMemIniFile::applyErase(const QString &section)
{
    int end;
    // Searches again after each erase because indices shift, until no section of that name is
    // left.
    for (int h = findSection(section, &end); h >= 0; h = findSection(section, &end)) {
        fLines.erase(fLines.begin() + h, fLines.begin() + end);
        fModified = true;
    }
}

void TMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    // In the base class a write changes only memory until UpdateFile is called.
    applyWrite(section, ident, value);
}

void TMemIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TMemIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    WriteString(section, ident, FloatToStr(value));
}

QStringList TMemIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    int end;
    const int h = findSection(section, &end);
    if (h < 0)
        return keys;
    for (int i = h + 1; i < end; ++i)
        if (fLines[i].kind == Line::Entry && !keys.contains(fLines[i].name, Qt::CaseInsensitive))
            keys.append(fLines[i].name);
    return keys;
}

QStringList TMemIniFile::ReadSections() const
{
    QStringList names;
    for (const Line &l : fLines)
        if (l.kind == Line::Section && !names.contains(l.name, Qt::CaseInsensitive))
            names.append(l.name);
    return names;
}

QStringList TMemIniFile::ReadSectionValues(const QString &section) const
{
    QStringList out;
    for (const QString &key : ReadSection(section))
        out.append(key + QLatin1Char('=') + ReadString(section, key, QString()));
    return out;
}

void TMemIniFile::EraseSection(const QString &section)
{
    applyErase(section);
}

void TMemIniFile::DeleteKey(const QString &section, const QString &ident)
{
    applyDelete(section, ident);
}

void TMemIniFile::UpdateFile()
{
    if (fFileName.isEmpty())
        throw EIniFileException(QStringLiteral("INI file not assigned."));
    // Writing what little was read over a file that could not be read would push its settings out of the backup.
    if (fUnreadable)
        throw EIniFileException(QStringLiteral("Unable to write to ") + fFileName);
    // fModified is cleared only when SafeRewriteFile returns without raising.
    SafeRewriteFile(fFileName, EncodeText(render(), fEncoding));
    fModified = false;
}

TIniFile::TIniFile(const QString &fileName)
    : TMemIniFile(fileName)
{
}

TIniFile::~TIniFile()
{
    // Edits made by SetStrings or Clear are no Change, so they alone cause no write here.
    if (fChanges.empty())
        return;
    try {
        UpdateFile();
    } catch (const Exception &e) {
        // Errors of type Exception are logged, so none leaves the destructor.
        qWarning().noquote() << e.Message();
    }
}

void TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    applyWrite(section, ident, value);
    // Applied at once so reads through this object see it, and recorded for replay on the file as
    // it is on disk later.
    fChanges.push_back({Change::Write, section, ident, value});
}

void TIniFile::EraseSection(const QString &section)
{
    applyErase(section);
    fChanges.push_back({Change::Erase, section, QString(), QString()});
}

void TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    applyDelete(section, ident);
    fChanges.push_back({Change::Delete, section, ident, QString()});
}

void TIniFile::UpdateFile()
{
    if (fChanges.empty())
        return;
    if (FileName().isEmpty())
        throw EIniFileException(QStringLiteral("INI file not assigned."));
    // load drops the memory copy, including any SetStrings or Clear content, and re-checks
    // readability. The changes then replay in recorded order, so a write followed by an erase of
    // the same section leaves the section erased.
    load();
    for (const Change &c : fChanges) {
        switch (c.kind) {
        case Change::Write:
            applyWrite(c.section, c.ident, c.value);
            break;
        case Change::Delete:
            applyDelete(c.section, c.ident);
            break;
        case Change::Erase:
            applyErase(c.section);
            break;
        }
    }
    // Kept on failure, so a later update can still write them.
    TMemIniFile::UpdateFile();
    // Reached only after a successful write, so a failed update keeps the changes for the next
    // attempt or the destructor.
    fChanges.clear();
}
