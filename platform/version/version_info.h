#pragma once
// The version reader: the version texts of a file, of the control's own module, and the packed form of a version
// "a.b.c.d" (a x 2^24 + b x 2^16 + c x 2^8 + d) in which projects stamp and compare versions.
//
// Linux files carry no version resource. The control's own module answers the version compiled in from the
// build (platform/version/version.h); any other file has none.

#include "platform/common/exception.h"

#include <QString>

#include <functional>

TVXL_DECLARE_EXCEPTION(eGetVerException);

using TGetRevisionNumberEvent = std::function<void(const QString &FileName, QString &Revision, void *Sender)>;

class TNXWGetVersionInfo
{
public:
    QString FileName() const { return fFileName; }
    void SetFileName(const QString &Value) { fFileName = Value; }

    // Reads the version texts of FileName. A missing file raises eGetVerException; a file without version
    // information leaves FileVerNum and ProdVerNum as they were.
    void Execute();
    QString FileVerNum() const { return fFileVerNum; }
    QString ProdVerNum() const { return fProdVerNum; }

    // The file version of the control's own module.
    static QString InstanceVerNum();
    // The event's answer for FileName when one is set, else the stored text (empty).
    QString RevisionNumber();
    TGetRevisionNumberEvent OnGetRevisionNumber;

    // Split at "," when the text holds one, else at "."; four parts, each 0 unless a valid integer, a fifth and
    // later ignored, missing ones 0. A part above 255 carries into the next higher byte.
    static quint32 StringToVersion(const QString &theVersion);
    static QString VersionAsString(quint32 Version);

    // The file the running control was loaded from (the shared library, or the program it is linked into).
    static QString OwnModuleFileName();

private:
    QString fFileVerNum;
    QString fProdVerNum;
    QString fRevisionNumber;
    QString fFileName;
};
