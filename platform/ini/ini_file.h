#pragma once
// INI files with the semantics of Windows profile files: sections and keys compare without regard to case, the
// order of sections, keys, comments and blank lines is kept, keys may hold blanks and "&" and are written back with
// the spelling they were first given, values are plain text (no quoting, no escaping, no splitting at commas), and
// blanks around keys and values are not part of them. Reading never fails: a missing, empty, truncated or undecodable
// file reads as what could be read; a file missing after a failed rewrite is read from its ".~ini" backup.
//
// TMemIniFile works on its copy in memory and writes it whole with UpdateFile. TIniFile writes only its own changes:
// UpdateFile (or destruction) merges them into the file as it is on disk at that moment, so two owners of the same
// file keep each other's keys. Both write through SafeRewriteFile.

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/common/exception.h"
#include "platform/ini/text_encoding.h"

TVXL_DECLARE_EXCEPTION(EIniFileException);

class TMemIniFile
{
public:
    // Loads fileName (an empty name gives an empty file that UpdateFile cannot write).
    explicit TMemIniFile(const QString &fileName);
    virtual ~TMemIniFile();
    TMemIniFile(const TMemIniFile &) = delete;
    TMemIniFile &operator=(const TMemIniFile &) = delete;

    const QString &FileName() const { return fFileName; }

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &ident) const;

    // A key that exists gives its value, also when that is empty; a missing key gives the default.
    QString ReadString(const QString &section, const QString &ident, const QString &def) const;
    // Decimal, or hexadecimal after "$" or "0x"; anything else gives the default.
    int ReadInteger(const QString &section, const QString &ident, int def) const;
    // True exactly when the value reads as a non-zero integer; a value that is no integer gives the default.
    bool ReadBool(const QString &section, const QString &ident, bool def) const;
    // "." as the decimal separator whatever the locale.
    double ReadFloat(const QString &section, const QString &ident, double def) const;

    // Line breaks in keys and values are written as blanks: they would end the line and could plant other keys.
    virtual void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);
    void WriteBool(const QString &section, const QString &ident, bool value);
    void WriteFloat(const QString &section, const QString &ident, double value);

    // Keys of a section in file order (first spelling of each), section names in file order, "key=value" lines.
    QStringList ReadSection(const QString &section) const;
    QStringList ReadSections() const;
    QStringList ReadSectionValues(const QString &section) const;

    // Removes every section of that name with its keys.
    virtual void EraseSection(const QString &section);
    // Removes the key from the section.
    virtual void DeleteKey(const QString &section, const QString &ident);

    // The whole file as lines, and replacing it (a line holding line breaks counts as the lines it holds).
    QStringList GetStrings() const;
    void SetStrings(const QStringList &lines);
    void Clear();

    bool Modified() const { return fModified; }

    // Writes the file through SafeRewriteFile; raises what that raises, or EIniFileException without a file name or
    // when the file exists but could not be read (its content would be lost).
    virtual void UpdateFile();

protected:
    struct Line
    {
        enum Kind { Other, Section, Entry };
        Kind kind = Other;
        QString raw;    // the text as read; empty for a line this program changed or added
        QString name;   // section name or key
        QString value;  // entry value
    };

    void load();
    // Appends the lines of text (split at CR LF, LF or CR; a final line break adds no empty line).
    void parse(const QString &text);
    void addLine(const QString &raw);
    QString render() const;
    // Line index range of the first section of that name: header index and one past its last line; -1 when none.
    int findSection(const QString &section, int *end) const;
    int findKey(int header, int end, const QString &ident) const;
    void applyWrite(const QString &section, const QString &ident, const QString &value);
    void applyDelete(const QString &section, const QString &ident);
    void applyErase(const QString &section);

    QString fFileName;
    std::vector<Line> fLines;
    TTextEncoding fEncoding = TTextEncoding::Utf8;
    QString fLineBreak = QStringLiteral("\n");
    bool fModified = false;
    bool fUnreadable = false; // the file exists but could not be read
};

class TIniFile : public TMemIniFile
{
public:
    explicit TIniFile(const QString &fileName);
    // Writes pending changes; a failure here can only be logged, so owners that must know call UpdateFile first.
    ~TIniFile() override;

    void WriteString(const QString &section, const QString &ident, const QString &value) override;
    void EraseSection(const QString &section) override;
    void DeleteKey(const QString &section, const QString &ident) override;
    // Re-reads the file, applies the changes made through this object since the last update, and writes it.
    void UpdateFile() override;
    // Forgets the changes not yet written, so an owner that has reported a failed update is not written behind.
    void DiscardChanges() { fChanges.clear(); }

private:
    struct Change
    {
        enum Kind { Write, Delete, Erase };
        Kind kind;
        QString section, ident, value;
    };
    std::vector<Change> fChanges;
};
