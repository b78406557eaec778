/*
 * Implements TRegistry on top of a TIniFile. Each key path is an INI section, named by the root's
 * text and the escaped path parts joined with backslashes. Each value is an entry whose text
 * carries a type prefix. resolve builds section names, relative to fCurrentPath while a key is
 * open, and store creates the TIniFile on first use. While a key is open, changes collect in that
 * TIniFile until CloseKey writes it out and drops it; CreateKey and DeleteKey write at once when
 * no key is open. Reads go through rawValue and typeOf, which split off the prefix and undo the
 * %XX escapes.
 */
#include "platform/registry/registry.h"

#include "platform/ini/ini_file.h"
#include "platform/shellfolders/shell_folders.h"

#include <QDebug>
#include <QFileInfo>
#include <QtEndian>

namespace {

// The array is indexed by the handle minus HKEY_CLASSES_ROOT, so its order must follow the
// constants 0x80000000 to 0x80000006.
const char *const kRootNames[] = {
    "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE", "HKEY_USERS",
    "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA",
};

QString rootName(HKEY root)
{
    // A handle outside that range gives an empty name, which resolve passes on as an empty
    // section, and callers then fail.
    if (root < HKEY_CLASSES_ROOT || root > HKEY_DYN_DATA)
        return QString();
    return QString::fromLatin1(kRootNames[root - HKEY_CLASSES_ROOT]);
}

// Characters that would change how the INI line reads are written as %XX; so is "%" itself.
QString escapeName(const QString &name, const QString &special)
{
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool atEdge = i == 0 || i == name.size() - 1;
        // Blanks are escaped only at either end, and ';' or '[' only as the first character. For
        // example, ' a;b' becomes '%20a;b' and ';x' becomes '%3Bx'.
        if (c == QLatin1Char('%') || special.contains(c) || c == QLatin1Char('\r') || c == QLatin1Char('\n') ||
            (atEdge && c.isSpace()) || (i == 0 && (c == QLatin1Char(';') || c == QLatin1Char('['))))
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString unescapeName(const QString &name)
{
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A '%' that is not followed by two hexadecimal digits is copied as it is, so '%zz' reads
        // back as '%zz'.
        if (name.at(i) == QLatin1Char('%') && i + 2 < name.size()) {
            bool ok = false;
            const uint code = name.mid(i + 1, 2).toUInt(&ok, 16);
            if (ok) {
                out += QChar(static_cast<char16_t>(code));
                i += 2;
                continue;
            }
        }
        out += name.at(i);
    }
    return out;
}

QString valueKey(const QString &name)
{
    // Value names also escape '=', the INI separator between an entry's name and its data.
    return escapeName(name, QStringLiteral("="));
}

// Key paths: "\" separated, no empty parts.
QStringList splitPath(const QString &path)
{
    QString p = path;
    // Forward slashes count as separators too, and empty parts are dropped, so "\a\\b\" splits
    // into a and b.
    p.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return p.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

TRegDataType typeOf(const QString &data, QString *payload)
{
    const struct {
        const char *prefix;
        TRegDataType type;
    } kinds[] = {{"sz:", rdString}, {"expand_sz:", rdExpandString}, {"dword:", rdInteger}, {"hex:", rdBinary}};
    // Data with none of these prefixes is rdUnknown, and its payload is the stored text with no
    // %XX decoding.
    for (const auto &k : kinds) {
        const QLatin1String prefix(k.prefix);
        if (data.startsWith(prefix)) {
            *payload = unescapeName(data.mid(prefix.size()));
            return k.type;
        }
    }
    *payload = data;
    return rdUnknown;
}

} // namespace

QString RegistryFileName()
{
    return ShellFolderPath(TShellFolder::LocalAppData) + QStringLiteral("/Quarnstead/registry.ini");
}

TRegistry::TRegistry(const QString &fileName)
    : fFileName(fileName.isEmpty() ? RegistryFileName() : fileName)
{
}

TRegistry::~TRegistry()
{
    // A destructor must not throw, so a failed final write can only be logged here.
    try {
        CloseKey();
    } catch (const Exception &e) {
        qWarning().noquote() << e.Message();
    }
}

TIniFile &TRegistry::store()
{
    // CloseKey and the failed immediate writes release the TIniFile, so the next use builds a new
    // one for the file.
    if (!fStore)
        fStore = std::make_unique<TIniFile>(fFileName);
    return *fStore;
}

void TRegistry::SetRootKey(HKEY root)
{
    // The open key belongs to the old root, so it is closed, and its changes written, before
    // switching.
    CloseKey();
    fRootKey = root;
}

QString TRegistry::resolve(const QString &key) const
{
    const QString root = rootName(fRootKey);
    if (root.isEmpty())
        return QString();
    QStringList parts;
    // A leading separator makes the path absolute; otherwise the open key's path comes first. For
    // example, with Software open under HKEY_CURRENT_USER, App resolves to
    // HKEY_CURRENT_USER\Software\App.
    if (fOpen && !key.startsWith(QLatin1Char('\\')) && !key.startsWith(QLatin1Char('/')))
        parts = splitPath(fCurrentPath);
    parts += splitPath(key);
    QString section = root;
    // '[' and ']' are escaped in every part because they delimit the section header. The root's
    // name is never escaped.
    for (const QString &p : parts)
        section += QLatin1Char('\\') + escapeName(p, QStringLiteral("[]"));
    return section;
}

bool TRegistry::KeyExists(const QString &key)
{
    const QString section = resolve(key);
    if (section.isEmpty())
        return false;
    // A key also exists when only deeper sections were written: a file holding just ...\A\B still
    // makes ...\A exist. The prefix match ignores case.
    if (store().SectionExists(section))
        return true;
    const QString prefix = section + QLatin1Char('\\');
    for (const QString &s : store().ReadSections())
        if (s.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

bool TRegistry::CreateKey(const QString &key)
{
    const QString section = resolve(key);
    // With no key open, an empty path would name only the root, which is refused. With a key open,
    // an empty path names the open key itself.
    if (section.isEmpty() || (splitPath(key).isEmpty() && !fOpen))
        throw ERegistryException(QStringLiteral("Failed to create key ") + key);
    // Every level gets its header, so parents exist as keys of their own.
    const QStringList parts = section.split(QLatin1Char('\\'));
    TIniFile &ini = store();
    QString path;
    for (const QString &p : parts) {
        // The first level is the root alone, so the root's section gets a header too.
        path += (path.isEmpty() ? QString() : QStringLiteral("\\")) + p;
        if (!ini.SectionExists(path)) {
            // A section is written with one entry at least; the placeholder is removed again, keeping the header.
            ini.WriteString(path, QStringLiteral("%"), QString());
            ini.DeleteKey(path, QStringLiteral("%"));
        }
    }
    // With a key open, the new sections wait for CloseKey. Otherwise they are written now, and a
    // failure drops both the unwritten changes and the TIniFile.
    if (!fOpen) {
        try {
            ini.UpdateFile();
        } catch (const Exception &e) {
            fStore->DiscardChanges();
            fStore.reset();
            throw ERegistryException(QStringLiteral("Failed to create key ") + key + QStringLiteral(": ") +
                                     e.Message());
        }
    }
    return true;
}

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    const QString section = resolve(key);
    if (section.isEmpty())
        return false;
    if (!KeyExists(key)) {
        if (!canCreate)
            return false;
        // CreateKey either succeeds or throws; a throw leaves fCurrentPath and fOpen as they were.
        CreateKey(key);
    }
    QStringList parts;
    if (fOpen && !key.startsWith(QLatin1Char('\\')) && !key.startsWith(QLatin1Char('/')))
        parts = splitPath(fCurrentPath);
    parts += splitPath(key);
    // fCurrentPath holds the plain parts without the root, and resolve escapes them on each use.
    // The previous key is not closed here: its pending changes stay in the same TIniFile until the
    // next CloseKey.
    fCurrentPath = parts.join(QLatin1Char('\\'));
    fOpen = true;
    // Opening always clears the read-only flag, which is why OpenKeyReadOnly sets it only after
    // the open succeeds.
    fReadOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString &key)
{
    const bool ok = OpenKey(key, false);
    if (ok)
        fReadOnly = true;
    return ok;
}

bool TRegistry::DeleteKey(const QString &key)
{
    const QString section = resolve(key);
    // An empty path is refused, so neither the root nor the open key itself can be deleted this
    // way.
    if (section.isEmpty() || splitPath(key).isEmpty() || !KeyExists(key))
        return false;
    TIniFile &ini = store();
    const QString prefix = section + QLatin1Char('\\');
    // Erases the key's own section and every section below it, ignoring case. Deleting A removes
    // A\B and A\B\C, but not AB, because the prefix ends in a backslash.
    for (const QString &s : ini.ReadSections())
        if (s.compare(section, Qt::CaseInsensitive) == 0 || s.startsWith(prefix, Qt::CaseInsensitive))
            ini.EraseSection(s);
    if (!fOpen) {
        try {
            ini.UpdateFile();
        } catch (const Exception &e) {
            fStore->DiscardChanges();
            fStore.reset();
            throw ERegistryException(e.Message());
        }
    }
    return true;
}

void TRegistry::CloseKey()
{
    // The key is marked closed before writing, so a failed write still leaves no key open.
    fOpen = false;
    fReadOnly = false;
    fCurrentPath.clear();
    if (!fStore)
        return;
    // fStore is moved out first, so it is empty even when the write throws; the local TIniFile is
    // destroyed on the way out either way.
    std::unique_ptr<TIniFile> ini = std::move(fStore);
    try {
        ini->UpdateFile();
    } catch (const Exception &e) {
        // Changes that cannot be written are dropped with the report, not retried behind the caller's back.
        ini->DiscardChanges();
        throw ERegistryException(QStringLiteral("Unable to write registry file - ") + e.Message());
    }
}

QString TRegistry::rawValue(const QString &name, bool *found) const
{
    *found = false;
    // store() is not const, so the reads use fStore directly. A successful OpenKey has already
    // loaded it through KeyExists.
    if (!fOpen || !fStore)
        return QString();
    // The leading backslash makes resolve take fCurrentPath as absolute rather than prepending it
    // a second time.
    const QString section = resolve(QStringLiteral("\\") + fCurrentPath);
    const QString key = valueKey(name);
    *found = fStore->ValueExists(section, key);
    // A read with an empty default cannot tell a missing value from an empty one, hence the
    // separate ValueExists check.
    return fStore->ReadString(section, key, QString());
}

bool TRegistry::ValueExists(const QString &name) const
{
    bool found;
    rawValue(name, &found);
    return found;
}

TRegDataType TRegistry::GetDataType(const QString &name) const
{
    bool found;
    const QString data = rawValue(name, &found);
    QString payload;
    // A missing value reports rdUnknown, the same as a value with an unknown prefix.
    return found ? typeOf(data, &payload) : rdUnknown;
}

bool TRegistry::DeleteValue(const QString &name)
{
    // A read-only or closed key answers false here instead of raising as the writes do. The
    // deletion reaches the file only at CloseKey.
    if (!fOpen || fReadOnly || !ValueExists(name))
        return false;
    store().DeleteKey(resolve(QStringLiteral("\\") + fCurrentPath), valueKey(name));
    return true;
}

QStringList TRegistry::GetValueNames() const
{
    QStringList out;
    if (!fOpen || !fStore)
        return out;
    // These are the entry names of the open key's own section only, unescaped; values of subkeys
    // are not included.
    for (const QString &k : fStore->ReadSection(resolve(QStringLiteral("\\") + fCurrentPath)))
        out.append(unescapeName(k));
    return out;
}

QStringList TRegistry::GetKeyNames() const
{
    QStringList out;
    if (!fOpen || !fStore)
        return out;
    const QString prefix = resolve(QStringLiteral("\\") + fCurrentPath) + QLatin1Char('\\');
    for (const QString &s : fStore->ReadSections()) {
        if (!s.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // Only the first part below the open key is kept, and duplicates are dropped ignoring
        // case. For example, sections A\B and A\b\C under A give B once.
        const QString child = unescapeName(s.mid(prefix.size()).section(QLatin1Char('\\'), 0, 0));
        if (!child.isEmpty() && !out.contains(child, Qt::CaseInsensitive))
            out.append(child);
    }
    return out;
}

void TRegistry::write(const QString &name, const QString &data)
{
    constexpr int kMaxValueName = 16383;
    // Writes go only into the loaded TIniFile; the file itself changes at CloseKey.
    if (!fOpen || fReadOnly || name.size() > kMaxValueName)
        throw ERegistryException(QStringLiteral("Failed to set data for '") + name + QStringLiteral("'"));
    store().WriteString(resolve(QStringLiteral("\\") + fCurrentPath), valueKey(name), data);
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    write(name, QStringLiteral("sz:") + escapeName(value, QString()));
}

void TRegistry::WriteExpandString(const QString &name, const QString &value)
{
    write(name, QStringLiteral("expand_sz:") + escapeName(value, QString()));
}

void TRegistry::WriteInteger(const QString &name, int value)
{
    // The int is written as its unsigned 32-bit pattern in eight hex digits. For example, -1 is
    // stored as dword:ffffffff, and ReadInteger casts it back to -1.
    write(name, QStringLiteral("dword:%1").arg(static_cast<quint32>(value), 8, 16, QLatin1Char('0')));
}

void TRegistry::WriteBool(const QString &name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

QString TRegistry::ReadString(const QString &name) const
{
    bool found;
    const QString data = rawValue(name, &found);
    if (!found)
        return QString();
    QString payload;
    const TRegDataType type = typeOf(data, &payload);
    // Both string kinds are read alike; expand_sz text is returned without expanding anything.
    if (type != rdString && type != rdExpandString)
        throw ERegistryException(QStringLiteral("Invalid data type for '") + name + QStringLiteral("'"));
    return payload;
}

int TRegistry::ReadInteger(const QString &name) const
{
    bool found;
    const QString data = rawValue(name, &found);
    if (!found)
        throw ERegistryException(QStringLiteral("Failed to get data for '") + name + QStringLiteral("'"));
    QString payload;
    bool ok = false;
    // Any type other than dword leaves ok false, so it raises the same type error as a malformed
    // hex payload.
    const quint32 v = typeOf(data, &payload) == rdInteger ? payload.toUInt(&ok, 16) : 0;
    if (!ok)
        throw ERegistryException(QStringLiteral("Invalid data type for '") + name + QStringLiteral("'"));
    return static_cast<int>(v);
}

bool TRegistry::ReadBool(const QString &name) const
{
    return ReadInteger(name) != 0;
}

bool TRegistry::ReadData(const QString &name, TRegDataType *type, QByteArray *data) const
{
    bool found;
    const QString raw = rawValue(name, &found);
    *type = rdUnknown;
    data->clear();
    if (!found)
        return false;
    QString payload;
    *type = typeOf(raw, &payload);
    switch (*type) {
    case rdString:
    case rdExpandString:
        *data = QByteArray(reinterpret_cast<const char *>(payload.utf16()), payload.size() * 2);
        if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
            for (qsizetype i = 0; i + 1 < data->size(); i += 2)
                std::swap((*data)[i], (*data)[i + 1]);
        break;
    case rdInteger: {
        bool ok = false;
        const quint32 v = payload.toUInt(&ok, 16);
        // A dword payload that is not hex comes back as rdUnknown with the whole stored text,
        // prefix included.
        if (!ok) {
            *type = rdUnknown;
            *data = raw.toUtf8();
            break;
        }
        data->resize(4);
        // The four bytes are written low byte first: 0x00000102 gives 02 01 00 00.
        qToLittleEndian(v, data->data());
        break;
    }
    case rdBinary:
        *data = QByteArray::fromHex(payload.toLatin1());
        break;
    case rdUnknown:
        *data = raw.toUtf8();
        break;
    }
    return true;
}

void TRegistry::WriteData(const QString &name, TRegDataType type, const QByteArray &data)
{
    switch (type) {
    case rdString:
    case rdExpandString: {
        // Bytes are taken in pairs, low byte first, and an odd last byte is ignored. For example,
        // 41 00 42 gives 'A'.
        QString text(data.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(qFromLittleEndian<quint16>(data.constData() + 2 * i));
        if (type == rdString)
            WriteString(name, text);
        else
            WriteExpandString(name, text);
        return;
    }
    case rdInteger:
        // Anything other than exactly four bytes is refused before anything is written.
        if (data.size() != 4)
            throw ERegistryException(QStringLiteral("Failed to set data for '") + name + QStringLiteral("'"));
        WriteInteger(name, static_cast<int>(qFromLittleEndian<quint32>(data.constData())));
        return;
    case rdBinary:
        // toHex writes lowercase digits, which QByteArray::fromHex reads back in ReadData.
        write(name, QStringLiteral("hex:") + QString::fromLatin1(data.toHex()));
        return;
    case rdUnknown:
        // The text is stored with no prefix, so ReadData reports it as rdUnknown again unless it
        // happens to begin with a known prefix.
        write(name, QString::fromUtf8(data));
        return;
    }
}

bool TRegistry::StoreWritable() const
{
    const QFileInfo file(fFileName);
    // A missing file counts as writable because it can still be created. Only the owner's write
    // bit is looked at.
    return !file.exists() || (file.permissions() & QFileDevice::WriteOwner);
}
