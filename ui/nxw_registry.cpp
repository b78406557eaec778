/*
 * Wraps a TRegistry store behind a root key and at most one open key, which is tracked by its path
 * below the root and by a handle number that grows with each open. Key names are resolved to a
 * path below the root and passed to the store with a leading backslash. Values travel as a type
 * plus raw bytes: integers as four little-endian bytes, text read back as little-endian 16-bit
 * units, and floats, currency and dates as eight binary bytes. Key copies point the store at other
 * keys for a while, and restoreStore points it back at the current key afterwards.
 */
#include "ui/nxw_registry.h"

#include "platform/common/scope_guard.h"

#include <QDebug>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace {

// Day 0 of the eight-byte date format: 1 January 1900 is day 2, so noon on that day is stored as
// 2.5.
const QDate kDayZero(1899, 12, 30);
constexpr double kMsecsPerDay = 86400000.0;

[[noreturn]] void invalidType(const QString &name)
{
    throw ERegistryException(QStringLiteral("Invalid data type for '") + name + QStringLiteral("'"));
}

QString absolute(const QString &path)
{
    // Turns a resolved path back into one the store takes from the root. resolve strips the
    // leading backslash and this adds it again, so the store never receives a path relative to the
    // current key.
    return QLatin1Char('\\') + path;
}

QByteArray eightBytes(double value)
{
    QByteArray data(8, Qt::Uninitialized);
    // Always little-endian, so the stored bytes do not depend on the host's byte order.
    qToLittleEndian(value, data.data());
    return data;
}

} // namespace

// The store gets the name as given, even when it is empty. fFileName, with the empty case filled
// in, is read only for GetKeyInfo's FileTime.
TNXWRegistry::TNXWRegistry(const QString &fileName)
    : fStore(std::make_unique<TRegistry>(fileName)), fFileName(fileName.isEmpty() ? RegistryFileName() : fileName)
{
}

TNXWRegistry::~TNXWRegistry()
{
    // CloseKey can raise when the store's file cannot be written; a destructor must not let that
    // escape, so the failure is logged.
    try {
        CloseKey();
    } catch (const Exception &e) {
        qWarning().noquote() << e.Message();
    }
}

void TNXWRegistry::SetRootKey(HKEY root)
{
    // The same root keeps the open key. Another root closes the key first, and that close can
    // raise before the root changes.
    if (root == fRootKey)
        return;
    CloseKey();
    fRootKey = root;
    fStore->SetRootKey(root);
}

// Slashes are treated as backslashes. With Software\App open, "Sub/" becomes Software\App\Sub,
// "\Other" becomes Other, and "" becomes Software\App itself; trailing backslashes are dropped.
// With no key open, the name is taken from the root as it stands.
QString TNXWRegistry::resolve(const QString &Key) const
{
    QString key = Key;
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    QString path;
    if (key.startsWith(QLatin1Char('\\')))
        path = key.mid(1);
    else if (fCurrentKey && !fCurrentPath.isEmpty())
        path = key.isEmpty() ? fCurrentPath : fCurrentPath + QLatin1Char('\\') + key;
    else
        path = key;
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return path;
}

void TNXWRegistry::CloseKey()
{
    // The stand-in writes its file when a key is closed; with LazyWrite off that write is the flush.
    fCurrentKey = 0;
    fCurrentPath.clear();
    fReadOnly = false;
    fStore->CloseKey();
}

bool TNXWRegistry::CreateKey(const QString &Key)
{
    // The root itself (an empty path) cannot be created. The error names Key as the caller gave
    // it, not the resolved path.
    const QString path = resolve(Key);
    if (path.isEmpty() || !fStore->StoreWritable())
        throw ERegistryException(QStringLiteral("Failed to create key ") + Key);
    try {
        fStore->CreateKey(absolute(path));
    } catch (const ERegistryException &) {
        throw ERegistryException(QStringLiteral("Failed to create key ") + Key);
    }
    return true;
}

bool TNXWRegistry::OpenKey(const QString &Key, bool CanCreate)
{
    // Resolved before the CloseKey below, which clears fCurrentPath, so a relative Key names a
    // subkey of the key that is open now.
    const QString path = resolve(Key);
    // Full access, and the narrower set-and-query access tried after it, both need a store that can be written.
    if (!fStore->StoreWritable())
        return false;
    // An empty Key names the current key (or the root), and that key is never created.
    if (CanCreate && !Key.isEmpty() && !fStore->KeyExists(absolute(path))) {
        try {
            fStore->CreateKey(absolute(path));
        } catch (const ERegistryException &) {
            return false;
        }
    }
    if (!fStore->KeyExists(absolute(path)))
        return false;
    if (fCurrentKey)
        CloseKey();
    if (!fStore->OpenKey(absolute(path), false))
        return false;
    fCurrentPath = path;
    // Each successful open takes the next number, and 0 is kept to mean that no key is open.
    fCurrentKey = fNextHandle++;
    fReadOnly = false;
    return true;
}

bool TNXWRegistry::OpenKeyReadOnly(const QString &Key)
{
    const QString path = resolve(Key);
    if (!fStore->KeyExists(absolute(path)))
        return false;
    if (fCurrentKey)
        CloseKey();
    if (!fStore->OpenKeyReadOnly(absolute(path)))
        return false;
    fCurrentPath = path;
    fCurrentKey = fNextHandle++;
    fReadOnly = true;
    return true;
}

bool TNXWRegistry::KeyExists(const QString &Key) const
{
    // Asked with read access: a key that may only be read exists as well.
    return fStore->KeyExists(absolute(resolve(Key)));
}

bool TNXWRegistry::DeleteKey(const QString &Key)
{
    const QString path = resolve(Key);
    if (path.isEmpty() || !fStore->StoreWritable())
        return false;
    return fStore->DeleteKey(absolute(path));
}

bool TNXWRegistry::DeleteValue(const QString &Name)
{
    if (!fCurrentKey || fReadOnly)
        return false;
    return fStore->DeleteValue(Name);
}

// Name lengths count characters, while MaxDataLen counts bytes; each value is read once through
// GetDataSize. With no key open, every field stays zero and the answer is False.
bool TNXWRegistry::GetKeyInfo(TRegKeyInfo &Value) const
{
    Value = TRegKeyInfo();
    if (!fCurrentKey)
        return false;
    const QStringList keys = fStore->GetKeyNames();
    const QStringList values = fStore->GetValueNames();
    Value.NumSubKeys = static_cast<int>(keys.size());
    Value.NumValues = static_cast<int>(values.size());
    for (const QString &k : keys)
        Value.MaxSubKeyLen = std::max(Value.MaxSubKeyLen, static_cast<int>(k.size()));
    for (const QString &v : values) {
        Value.MaxValueLen = std::max(Value.MaxValueLen, static_cast<int>(v.size()));
        Value.MaxDataLen = std::max(Value.MaxDataLen, GetDataSize(v));
    }
    // This is the time of the store's file, so a write under any key changes it.
    Value.FileTime = QFileInfo(fFileName).lastModified();
    return true;
}

void TNXWRegistry::GetKeyNames(QStringList &Strings) const
{
    Strings.clear();
    if (fCurrentKey)
        Strings = fStore->GetKeyNames();
}

void TNXWRegistry::GetValueNames(QStringList &Strings) const
{
    Strings.clear();
    if (fCurrentKey)
        Strings = fStore->GetValueNames();
}

// Every typed read goes through here. With no key open it answers False, with rdUnknown and no
// data, without asking the store.
bool TNXWRegistry::readData(const QString &Name, TRegDataType *type, QByteArray *data) const
{
    if (!fCurrentKey) {
        *type = rdUnknown;
        data->clear();
        return false;
    }
    return fStore->ReadData(Name, type, data);
}

bool TNXWRegistry::GetDataInfo(const QString &ValueName, TRegDataInfo &Value) const
{
    QByteArray data;
    const bool found = readData(ValueName, &Value.RegData, &data);
    Value.DataSize = static_cast<int>(data.size());
    return found;
}

// -1 marks a missing value; an existing empty value answers 0.
int TNXWRegistry::GetDataSize(const QString &ValueName) const
{
    TRegDataInfo info;
    return GetDataInfo(ValueName, info) ? info.DataSize : -1;
}

TRegDataType TNXWRegistry::GetDataType(const QString &ValueName) const
{
    TRegDataInfo info;
    return GetDataInfo(ValueName, info) ? info.RegData : rdUnknown;
}

bool TNXWRegistry::ValueExists(const QString &Name) const
{
    TRegDataInfo info;
    return GetDataInfo(Name, info);
}

bool TNXWRegistry::HasSubKeys() const
{
    TRegKeyInfo info;
    return GetKeyInfo(info) && info.NumSubKeys > 0;
}

void TNXWRegistry::writeData(const QString &Name, TRegDataType type, const QByteArray &data)
{
    if (!fCurrentKey || fReadOnly)
        throw ERegistryException(QStringLiteral("Failed to set data for '") + Name + QStringLiteral("'"));
    fStore->WriteData(Name, type, data);
}

void TNXWRegistry::WriteString(const QString &Name, const QString &Value)
{
    if (!fCurrentKey || fReadOnly)
        throw ERegistryException(QStringLiteral("Failed to set data for '") + Name + QStringLiteral("'"));
    fStore->WriteString(Name, Value);
}

void TNXWRegistry::WriteExpandString(const QString &Name, const QString &Value)
{
    if (!fCurrentKey || fReadOnly)
        throw ERegistryException(QStringLiteral("Failed to set data for '") + Name + QStringLiteral("'"));
    fStore->WriteExpandString(Name, Value);
}

QString TNXWRegistry::ReadString(const QString &Name) const
{
    TRegDataType type;
    QByteArray data;
    // A missing value and a value with no bytes both read as empty text before the type is
    // checked, so an empty value of any type gives empty text.
    if (!readData(Name, &type, &data) || data.isEmpty())
        return QString();
    if (type != rdString && type != rdExpandString)
        invalidType(Name);
    // Two bytes make one character, low byte first, and an odd last byte is ignored. A stored zero
    // and anything after it are cut off: six bytes holding a, b and a zero give three characters,
    // which become "ab".
    QString text(data.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromLittleEndian<quint16>(data.constData() + 2 * i));
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}

QString TNXWRegistry::RestoreString(const QString &Token, const QString &Def) const
{
    try {
        const QString value = ReadString(Token);
        // Any registry error, a wrong type included, gives Def. An empty text also gives Def, so a
        // stored empty text cannot be told apart from a missing one.
        return value.isEmpty() ? Def : value;
    } catch (const ERegistryException &) {
        return Def;
    }
}

void TNXWRegistry::WriteInteger(const QString &Name, int Value)
{
    QByteArray data(4, Qt::Uninitialized);
    // Written as unsigned so that a negative number keeps its bits: -1 is stored as four 0xFF
    // bytes and reads back as -1.
    qToLittleEndian(static_cast<quint32>(Value), data.data());
    writeData(Name, rdInteger, data);
}

int TNXWRegistry::ReadInteger(const QString &Name) const
{
    TRegDataType type;
    QByteArray data;
    if (!readData(Name, &type, &data))
        throw ERegistryException(QStringLiteral("Failed to get data for '") + Name + QStringLiteral("'"));
    // Needs exactly four bytes of type rdInteger; binary data of the same size is refused as well.
    if (type != rdInteger || data.size() != 4)
        invalidType(Name);
    return static_cast<int>(qFromLittleEndian<quint32>(data.constData()));
}

int TNXWRegistry::RestoreInteger(const QString &Token, int Def) const
{
    try {
        return ReadInteger(Token);
    } catch (const ERegistryException &) {
        return Def;
    }
}

void TNXWRegistry::WriteBool(const QString &Name, bool Value)
{
    WriteInteger(Name, Value ? 1 : 0);
}

bool TNXWRegistry::ReadBool(const QString &Name) const
{
    return ReadInteger(Name) != 0;
}

QByteArray TNXWRegistry::readEight(const QString &Name) const
{
    TRegDataType type;
    QByteArray data;
    if (!readData(Name, &type, &data))
        throw ERegistryException(QStringLiteral("Failed to get data for '") + Name + QStringLiteral("'"));
    // Shared by the float, currency and date reads, which differ only in how they take the eight
    // bytes.
    if (type != rdBinary || data.size() != 8)
        invalidType(Name);
    return data;
}

void TNXWRegistry::WriteFloat(const QString &Name, double Value)
{
    writeData(Name, rdBinary, eightBytes(Value));
}

double TNXWRegistry::ReadFloat(const QString &Name) const
{
    return qFromLittleEndian<double>(readEight(Name).constData());
}

void TNXWRegistry::WriteCurrency(const QString &Name, double Value)
{
    QByteArray data(8, Qt::Uninitialized);
    // Rounded to the nearest ten-thousandth: 1.23456 is stored as 12346 and reads back as 1.2346.
    qToLittleEndian(static_cast<qint64>(std::llround(Value * 10000.0)), data.data());
    writeData(Name, rdBinary, data);
}

double TNXWRegistry::ReadCurrency(const QString &Name) const
{
    return static_cast<double>(qFromLittleEndian<qint64>(readEight(Name).constData())) / 10000.0;
}

void TNXWRegistry::WriteDateTime(const QString &Name, const QDateTime &Value)
{
    // Whole days since kDayZero, plus the day's milliseconds as a fraction: 1 January 1900 at
    // 18:00 is 2 + 0.75 = 2.75.
    const double days = static_cast<double>(kDayZero.daysTo(Value.date())) +
                        Value.time().msecsSinceStartOfDay() / kMsecsPerDay;
    WriteFloat(Name, days);
}

QDateTime TNXWRegistry::ReadDateTime(const QString &Name) const
{
    const double value = ReadFloat(Name);
    // floor, not truncation, keeps the fraction positive before day 0: -0.25 is day -1 at 18:00,
    // which is 29 December 1899.
    const double days = std::floor(value);
    const int msecs = static_cast<int>(std::lround((value - days) * kMsecsPerDay));
    return QDateTime(kDayZero.addDays(static_cast<qint64>(days)), QTime(0, 0).addMSecs(msecs));
}

void TNXWRegistry::WriteDate(const QString &Name, const QDate &Value)
{
    WriteFloat(Name, static_cast<double>(kDayZero.daysTo(Value)));
}

QDate TNXWRegistry::ReadDate(const QString &Name) const
{
    // Only the whole days count; a stored time of day is dropped.
    return kDayZero.addDays(static_cast<qint64>(std::floor(ReadFloat(Name))));
}

void TNXWRegistry::WriteTime(const QString &Name, const QTime &Value)
{
    WriteFloat(Name, Value.msecsSinceStartOfDay() / kMsecsPerDay);
}

QTime TNXWRegistry::ReadTime(const QString &Name) const
{
    const double value = ReadFloat(Name);
    // Only the fraction counts, so the date part of a stored date and time is ignored.
    return QTime(0, 0).addMSecs(static_cast<int>(std::lround((value - std::floor(value)) * kMsecsPerDay)));
}

void TNXWRegistry::WriteBinaryData(const QString &Name, const void *Buffer, int BufSize)
{
    // A negative size writes an empty value and reads nothing from Buffer.
    writeData(Name, rdBinary, QByteArray(static_cast<const char *>(Buffer), std::max(0, BufSize)));
}

int TNXWRegistry::ReadBinaryData(const QString &Name, void *Buffer, int BufSize) const
{
    TRegDataType type;
    QByteArray data;
    if (!readData(Name, &type, &data))
        return 0;
    // rdUnknown is accepted as binary. A buffer that is too small raises the error, so no part of
    // the data is copied.
    if ((type != rdBinary && type != rdUnknown) || BufSize < data.size())
        invalidType(Name);
    // Nothing is copied for an empty value, so Buffer is not touched.
    if (!data.isEmpty())
        std::memcpy(Buffer, data.constData(), static_cast<size_t>(data.size()));
    return static_cast<int>(data.size());
}

void TNXWRegistry::RenameValue(const QString &OldName, const QString &NewName)
{
    if (!ValueExists(OldName) || ValueExists(NewName))
        return;
    // A value without data (an empty text is written without a terminating zero) is not renamed.
    if (GetDataSize(OldName) <= 0)
        return;
    TRegDataType type;
    QByteArray data;
    readData(OldName, &type, &data);
    // The new value first: when it cannot be written the old one is still there.
    writeData(NewName, type, data);
    DeleteValue(OldName);
}

// const because only the store's position changes. Every caller must end with restoreStore, or
// later value calls act on the other key.
void TNXWRegistry::selectStore(const QString &path, bool readOnly) const
{
    if (readOnly)
        fStore->OpenKeyReadOnly(absolute(path));
    else
        fStore->OpenKey(absolute(path), false);
}

void TNXWRegistry::restoreStore() const
{
    // With no key open, the store is closed instead of being pointed anywhere.
    if (!fCurrentKey) {
        fStore->CloseKey();
        return;
    }
    selectStore(fCurrentPath, fReadOnly);
}

void TNXWRegistry::copyKey(const QString &from, const QString &to)
{
    struct Value
    {
        QString name;
        TRegDataType type;
        QByteArray data;
    };
    // All of the source's values are read before the store is pointed at the target, because the
    // store points at one key at a time.
    selectStore(from, true);
    QStringList names = fStore->GetValueNames();
    const QStringList keys = fStore->GetKeyNames();
    // The default value (no name) goes first, the named ones in their order.
    if (const qsizetype d = names.indexOf(QString()); d > 0)
        names.move(d, 0);
    std::vector<Value> values;
    for (const QString &name : names) {
        Value v{name, rdUnknown, {}};
        // Read straight from the store, so empty values and values of every type are copied as
        // they are.
        fStore->ReadData(name, &v.type, &v.data);
        values.push_back(std::move(v));
    }
    if (!fStore->KeyExists(absolute(to)))
        fStore->CreateKey(absolute(to));
    selectStore(to, false);
    for (const Value &v : values)
        fStore->WriteData(v.name, v.type, v.data);
    // Subkeys are copied after the values. Each recursive call points the store at its own pair of
    // keys, so the store ends at some subkey and not at to.
    for (const QString &key : keys)
        copyKey(from + QLatin1Char('\\') + key, to + QLatin1Char('\\') + key);
}

void TNXWRegistry::MoveKey(const QString &OldName, const QString &NewName, bool Delete)
{
    const QString from = resolve(OldName);
    const QString to = resolve(NewName);
    // from and to are already resolved, so absolute makes KeyExists take them from the root again
    // instead of from the current key.
    if (from.isEmpty() || to.isEmpty() || !KeyExists(absolute(from)) || KeyExists(absolute(to)) ||
        !fStore->StoreWritable())
        return;
    // A key cannot be copied into its own subtree.
    if (to.startsWith(from + QLatin1Char('\\'), Qt::CaseInsensitive))
        return;
    {
        // The store goes back to the current key before a failure is passed on; a second failure adds nothing.
        const tvxl::ScopeFail restore([this] {
            try {
                restoreStore();
            } catch (const Exception &) {
            }
        });
        copyKey(from, to);
    }
    // Without a current key this writes the copy.
    restoreStore();
    // The old key is deleted only after the copy and the return to the current key have both
    // worked. absolute(from) names the resolved path from the root, whatever key is open now.
    if (Delete)
        DeleteKey(absolute(from));
}

// Each of these operations ignores its arguments and answers False.
bool TNXWRegistry::RegistryConnect(const QString &)
{
    return false;
}

bool TNXWRegistry::LoadKey(const QString &, const QString &)
{
    return false;
}

bool TNXWRegistry::UnLoadKey(const QString &)
{
    return false;
}

bool TNXWRegistry::RestoreKey(const QString &, const QString &)
{
    return false;
}

bool TNXWRegistry::ReplaceKey(const QString &, const QString &, const QString &)
{
    return false;
}

bool TNXWRegistry::SaveKey(const QString &, const QString &)
{
    return false;
}
