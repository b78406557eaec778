#pragma once
// Gives a network path a drive form before the program uses it: a mapping this mapper made earlier, else a drive
// already connected to that share (with the rest of the path below it), else a new connection on the highest free
// letter. The mapper remembers the connections it made and cancels them when asked or when it goes, so the program
// leaves no drives behind. Failures reach the owner through OnMessageEvent.

#include <QString>
#include <memory>
#include <vector>

#include "core/vocabulary.h"
#include "platform/drivemap/drive_map.h"

struct TNXWMap
{
    QChar Drive;  // the letter
    QString Path; // the network path as it was given
};

using TNXWMapCollection = std::vector<TNXWMap>;

class TNXWDriveMapper
{
public:
    // Works on the given connections; without any, on the shares mounted on this machine.
    explicit TNXWDriveMapper(std::unique_ptr<IDriveConnections> connections = nullptr);
    ~TNXWDriveMapper();
    TNXWDriveMapper(const TNXWDriveMapper &) = delete;
    TNXWDriveMapper &operator=(const TNXWDriveMapper &) = delete;

    bool SuppressErrors = false;
    TNXWMessageDialogEvent OnMessageEvent;

    // The drive form of thePath, or the empty text when no letter could be connected.
    QString MapDrive(const QString &thePath);
    // Cancels and forgets this mapper's first mapping on the drive's letter; other drives are not touched.
    void UnMapDrive(const QString &theDrive);
    void UnMapAll();

    const TNXWMapCollection &Maps() const { return fMaps; }
    IDriveConnections &Connections() const { return *fConnections; }

private:
    std::unique_ptr<IDriveConnections> fConnections;
    TNXWMapCollection fMaps;
};
