#pragma once
// The registry stand-in: one INI file in the per-user settings folder, one section per key path (the root's name,
// "\", then the path: "HKEY_CURRENT_USER\Software\Quarnstead"). Values keep their registry type in front of the
// data ("sz:", "expand_sz:", "dword:" and eight hexadecimal digits, "hex:" and the bytes of binary data in
// hexadecimal), so a value of the wrong type is told apart from a missing one; "%", line breaks and blanks at either
// end are written as %XX so every text comes back as it was. Changes are written to the file when the key is closed.

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/common/exception.h"

TVXL_DECLARE_EXCEPTION(ERegistryException);

using HKEY = quint32;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

class TIniFile;

// <local application data>/Quarnstead/registry.ini
QString RegistryFileName();

class TRegistry
{
public:
    // Root HKEY_CURRENT_USER, no key open. The file name is for tests; empty means RegistryFileName().
    explicit TRegistry(const QString &fileName = QString());
    // Closes the open key; a failure to write it can only be logged here, so owners that must know call CloseKey.
    ~TRegistry();
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    HKEY RootKey() const { return fRootKey; }
    // Closes the open key first. A handle that names no root makes every later key operation fail.
    void SetRootKey(HKEY root);
    QString CurrentPath() const { return fCurrentPath; }

    // A key path is relative to the open key unless it begins with "\". OpenKey answers False when the key is
    // missing and may not be created, or the root is invalid.
    bool OpenKey(const QString &key, bool canCreate);
    bool OpenKeyReadOnly(const QString &key);
    // Creates the key and its parents; raises "Failed to create key <key>" when it cannot.
    bool CreateKey(const QString &key);
    bool KeyExists(const QString &key);
    // Deletes the key with its subkeys; False when there was none.
    bool DeleteKey(const QString &key);
    // Writes the changes made under the open key; raises ERegistryException when the file cannot be written (the
    // key is closed either way).
    void CloseKey();

    bool ValueExists(const QString &name) const;
    TRegDataType GetDataType(const QString &name) const;
    bool DeleteValue(const QString &name);
    QStringList GetValueNames() const;
    QStringList GetKeyNames() const;

    // Writes raise "Failed to set data for '<name>'" when no key is open or the key is read-only.
    void WriteString(const QString &name, const QString &value);
    void WriteExpandString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, int value);
    void WriteBool(const QString &name, bool value);

    // The value's type and data as the registry holds them: texts in UTF-16 (two bytes a character, no terminating
    // zero), integers in four bytes (low byte first), binary data as it is, a value of a type this store does not
    // know as its text. False when the value does not exist.
    bool ReadData(const QString &name, TRegDataType *type, QByteArray *data) const;
    // Writes data of that type (rdUnknown: the text of a value read as unknown, kept as it was). Raises as the
    // typed writes do; value names longer than the registry allows (16,383 characters) cannot be written either.
    void WriteData(const QString &name, TRegDataType type, const QByteArray &data);

    // False when the store's file is marked read-only (no owner write permission): keys can then be opened for
    // reading only, as another user's keys can on Windows.
    bool StoreWritable() const;

    // The empty text for a missing value; raises "Invalid data type for '<name>'" for a value of another type.
    QString ReadString(const QString &name) const;
    // Raise "Failed to get data for '<name>'" for a missing value and "Invalid data type for '<name>'" for a
    // value of another type.
    int ReadInteger(const QString &name) const;
    bool ReadBool(const QString &name) const;

private:
    TIniFile &store();
    QString resolve(const QString &key) const; // full section name, empty when the root is invalid
    QString rawValue(const QString &name, bool *found) const;
    void write(const QString &name, const QString &data);

    QString fFileName;
    HKEY fRootKey = HKEY_CURRENT_USER;
    QString fCurrentPath; // path of the open key below the root, empty when none
    bool fOpen = false;
    bool fReadOnly = false;
    std::unique_ptr<TIniFile> fStore;
};
