#pragma once
// Network drive connections: which remote path a drive letter is connected to, connecting a letter to a remote path
// and cancelling a connection, with the error numbers of the Windows network calls. The drive mapper works on this
// interface only; tests give it a table of their own.
//
// TMountedShares is the Linux side. Linux has no drive letters: a network path ("\\server\share\folder" or
// "//server/share/folder") can be used only where its share is mounted, through a CIFS entry of the mount table or a
// GVFS mount under $XDG_RUNTIME_DIR/gvfs. Connecting a letter to a path therefore succeeds exactly when its share is
// mounted, and LocalPath turns a drive form such as "Z:\plans\a.tif" into the file's path under that mount.

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

// Error numbers of the network calls.
constexpr int NO_ERROR_NET = 0;
constexpr int ERROR_BAD_NETPATH = 53;
constexpr int ERROR_BAD_NET_NAME = 67;
constexpr int ERROR_ALREADY_ASSIGNED = 85;
constexpr int ERROR_DEVICE_ALREADY_REMEMBERED = 1202;

class IDriveConnections
{
public:
    virtual ~IDriveConnections() = default;
    // The remote path the drive ("S:") is connected to; empty when none.
    virtual QString RemoteName(const QString &drive) const = 0;
    // Connects the drive ("Z:") to the remote path; 0 or an error number.
    virtual int AddConnection(const QString &remote, const QString &drive) = 0;
    // Cancels the drive's connection; the result is of no use to callers.
    virtual int CancelConnection(const QString &drive, bool force) = 0;
};

// A mounted network share: server and share as the mount names them, and the folder it is mounted on.
struct TMountedShare
{
    QString Server;
    QString Share;
    QString MountPoint;
};

// The CIFS and SMB entries of a mount table's text (lines of source, mount point, type, ...; blanks and backslashes
// in octal escapes).
std::vector<TMountedShare> ParseMountTable(const QByteArray &text);

// The mounted shares: CIFS and SMB entries of a mount table in the format of /proc/self/mounts, and GVFS SMB mounts
// (folders named "smb-share:server=<server>,share=<share>[,...]") in a GVFS folder.
std::vector<TMountedShare> ReadMountedShares(const QString &mountTable, const QString &gvfsFolder);

// Splits "\\server\share\rest" or "//server/share/rest" (either separator) into its parts; False for anything that
// is not a network path.
bool SplitNetworkPath(const QString &path, QString *server, QString *share, QStringList *rest);

class TMountedShares : public IDriveConnections
{
public:
    // The system's mount table and the user's GVFS folder; tests give files of their own.
    TMountedShares();
    TMountedShares(const QString &mountTable, const QString &gvfsFolder);

    QString RemoteName(const QString &drive) const override;
    // ERROR_ALREADY_ASSIGNED for a letter in use, ERROR_BAD_NET_NAME for a path that is no network path or whose
    // share is not mounted (the mounts are read again on every call).
    int AddConnection(const QString &remote, const QString &drive) override;
    int CancelConnection(const QString &drive, bool force) override;

    // Where a drive form of a connected letter ("z:", "Z:\plans\a.tif") is on this machine; empty when the letter
    // is not connected.
    QString LocalPath(const QString &drivePath) const;
    // Where a network path ("\\server\share\a.tif", either separator) is on this machine: below the mount that
    // holds the most of it; empty when its share is not mounted.
    QString NetworkLocalPath(const QString &networkPath) const;

private:
    struct Connection
    {
        QString remote;
        QString local; // the mount point with the rest of the remote path below it
    };
    QString fMountTable;
    QString fGvfsFolder;
    QHash<QChar, Connection> fConnections; // by upper-case letter
};

// Where a stored file name (a drawing of a project written on this machine or on Windows) is on this machine, or
// empty when it is not here. "\\" and "/" both separate. A network name resolves through its mounted share; a drive
// letter only through a connection made by the drive mapper (connections; none when null); any other name is taken
// as it is. When the exact path does not exist, each missing component is matched without case, and only a unique
// match counts. The stored text itself is never changed by this.
QString LocalFileName(const QString &storedName, const TMountedShares *connections);
// The same with the system's mounts and no drive connections.
QString LocalFileName(const QString &storedName);

// The component-wise match of a local path: an existing path as it is, else each missing component matched without
// case where exactly one entry of its folder matches; empty otherwise. Components from fixedPrefix on are matched,
// the prefix itself (a mount point) must exist as written.
QString MatchPathCase(const QString &localPath, const QString &fixedPrefix = QString());
