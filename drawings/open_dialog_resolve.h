#pragma once
// "Missing External Reference": asks the estimator where a file a CAD drawing refers to is. Browse looks for it with
// a lookup instance of the open dialog, which accepts only a file of that name; Ignore passes over this file and
// Ignore All every other one of the same load.

#include <QString>

#include "ui/base_dialog.h"

class QLabel;
class TAdvGlowButton;

class TdlgResolve : public TdlgAdvBasePanelNP
{
    Q_OBJECT

public:
    explicit TdlgResolve(QWidget *parent = nullptr);

    // In: the missing file as the drawing names it; out (modal result 1): the located file, relative to BasePath as
    // ".\..." when that is shorter.
    QString FileName() const { return FFileName; }
    void SetFileName(const QString &value) { FFileName = value; }
    // True: an external reference; False: a font.
    bool XRef() const { return FXRef; }
    void SetXRef(bool value) { FXRef = value; }
    bool IgnoreAll() const { return FIgnoreAll; }
    // Folder of the drawing being loaded.
    QString BasePath() const { return FBasePath; }
    void SetBasePath(const QString &value) { FBasePath = value; }

    // The file filter of the lookup dialog for a missing file of that name.
    static QString LookupFilter(const QString &AFileName, bool AXRef);
    // How a located file is handed back: relative to ABasePath (".\" first, "..\" for folders above) when that is
    // shorter than the full name, else the full name.
    static QString ReturnedName(const QString &AChosen, const QString &ABasePath);

    QLabel *Label1 = nullptr;
    TAdvGlowButton *btnIgnoreAll = nullptr;

protected:
    void FormShow() override;
    void pnlButtonsResize() override;

private:
    void BrowseClick();
    void pnlDlgMainResize();

    QString FFileName;
    bool FXRef = true;
    QString FName, FPath;
    bool FIgnoreAll = false;
    QString FBasePath;
};
