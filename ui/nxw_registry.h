#pragma once
// The program's own registry object: a root key and at most one open current key, key and value operations with
// typed reads and writes, reads with defaults (RestoreString, RestoreInteger), whole-key copies (MoveKey) and value
// renames (RenameValue). It works on the registry stand-in of platform/registry, which knows two access levels: a
// store that can be written gives every access, a store marked read-only gives read access only. Hive operations and
// connections to other computers do not exist there and answer False.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/registry/registry.h"

struct TRegDataInfo
{
    TRegDataType RegData = rdUnknown;
    int DataSize = 0; // bytes
};

struct TRegKeyInfo
{
    int NumSubKeys = 0;
    int MaxSubKeyLen = 0;
    int NumValues = 0;
    int MaxValueLen = 0;
    int MaxDataLen = 0;
    QDateTime FileTime; // when the store was last written
};

class TNXWRegistry
{
public:
    // Root HKEY_CURRENT_USER, no key open. The file name is for tests; empty means the per-user registry file.
    explicit TNXWRegistry(const QString &fileName = QString());
    // Closes the current key (a failure to write it can only be logged here; owners that must know call CloseKey).
    ~TNXWRegistry();
    TNXWRegistry(const TNXWRegistry &) = delete;
    TNXWRegistry &operator=(const TNXWRegistry &) = delete;

    HKEY RootKey() const { return fRootKey; }
    // A different root closes the current key.
    void SetRootKey(HKEY root);
    // Non-zero while a key is open; every open gives a new handle.
    quint32 CurrentKey() const { return fCurrentKey; }
    QString CurrentPath() const { return fCurrentPath; }
    bool LazyWrite = true;

    // Writes what was changed under the current key and forgets it. Raises ERegistryException when the store
    // cannot be written (the key is forgotten either way).
    void CloseKey();
    // Creates the key (and its parents); raises "Failed to create key <key>" when it cannot.
    bool CreateKey(const QString &Key);
    // A key beginning with "\" is taken from the root, any other relative to the current key when one is open.
    // Full access is refused on a store marked read-only; a refused open leaves the current key as it was.
    bool OpenKey(const QString &Key, bool CanCreate);
    bool OpenKeyReadOnly(const QString &Key);
    // Deletes the key with every subkey; False when it did not exist or cannot be changed.
    bool DeleteKey(const QString &Key);
    bool DeleteValue(const QString &Name);

    bool GetKeyInfo(TRegKeyInfo &Value) const;
    void GetKeyNames(QStringList &Strings) const;
    void GetValueNames(QStringList &Strings) const;
    bool GetDataInfo(const QString &ValueName, TRegDataInfo &Value) const;
    // Bytes, or -1 when the value does not exist.
    int GetDataSize(const QString &ValueName) const;
    // rdUnknown when the value does not exist.
    TRegDataType GetDataType(const QString &ValueName) const;
    bool ValueExists(const QString &Name) const;
    // Whether the key can be opened for reading: a key of a read-only store exists too.
    bool KeyExists(const QString &Key) const;
    bool HasSubKeys() const;

    void WriteString(const QString &Name, const QString &Value);
    void WriteExpandString(const QString &Name, const QString &Value);
    // Empty for a missing or empty value; raises "Invalid data type for '<name>'" for data that is not text.
    QString ReadString(const QString &Name) const;
    // ReadString, with Def for any registry error and for an empty text.
    QString RestoreString(const QString &Token, const QString &Def) const;
    void WriteInteger(const QString &Name, int Value);
    // Raises "Failed to get data for '<name>'" for a missing value and the invalid-type error for another type.
    int ReadInteger(const QString &Name) const;
    int RestoreInteger(const QString &Token, int Def) const;
    void WriteBool(const QString &Name, bool Value);
    bool ReadBool(const QString &Name) const;
    // Eight bytes of binary data: the double itself; currency as a count of ten-thousandths; date and time as days
    // since 30 December 1899 with the time of day as the fraction.
    void WriteFloat(const QString &Name, double Value);
    double ReadFloat(const QString &Name) const;
    void WriteCurrency(const QString &Name, double Value);
    double ReadCurrency(const QString &Name) const;
    void WriteDateTime(const QString &Name, const QDateTime &Value);
    QDateTime ReadDateTime(const QString &Name) const;
    void WriteDate(const QString &Name, const QDate &Value);
    QDate ReadDate(const QString &Name) const;
    void WriteTime(const QString &Name, const QTime &Value);
    QTime ReadTime(const QString &Name) const;
    void WriteBinaryData(const QString &Name, const void *Buffer, int BufSize);
    // 0 when the value does not exist; raises the invalid-type error for data that is neither binary nor of an
    // unknown type, or larger than BufSize; otherwise copies the data and answers its size.
    int ReadBinaryData(const QString &Name, void *Buffer, int BufSize) const;

    // Only when OldName exists and NewName does not: the data is written under NewName first, and OldName deleted
    // only once that has worked.
    void RenameValue(const QString &OldName, const QString &NewName);
    // Only when OldName exists and NewName does not: copies the key with every value (empty ones too) and subkey,
    // then deletes the old key when Delete is set. The current key is the same afterwards.
    void MoveKey(const QString &OldName, const QString &NewName, bool Delete);

    // No other computer's registry and no hive files here.
    bool RegistryConnect(const QString &UNCName);
    bool LoadKey(const QString &Key, const QString &FileName);
    bool UnLoadKey(const QString &Key);
    bool RestoreKey(const QString &Key, const QString &FileName);
    bool ReplaceKey(const QString &Key, const QString &FileName, const QString &BackUpFileName);
    bool SaveKey(const QString &Key, const QString &FileName);

private:
    // The path below the root a key names, resolved against the current key; without a leading backslash.
    QString resolve(const QString &Key) const;
    // Points the store at path (below the root) for a moment, for reads and writes of another key.
    void selectStore(const QString &path, bool readOnly) const;
    void restoreStore() const;
    void writeData(const QString &Name, TRegDataType type, const QByteArray &data);
    QByteArray readEight(const QString &Name) const;
    bool readData(const QString &Name, TRegDataType *type, QByteArray *data) const;
    void copyKey(const QString &from, const QString &to);

    std::unique_ptr<TRegistry> fStore;
    QString fFileName;
    HKEY fRootKey = HKEY_CURRENT_USER;
    quint32 fCurrentKey = 0;
    quint32 fNextHandle = 1;
    QString fCurrentPath;
    bool fReadOnly = false;
};
