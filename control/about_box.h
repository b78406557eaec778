#pragma once
// The About box: the product's picture, the control's product version, and two file lines: the add-in (or host
// program) that drives the control and the control's own file, each with its version. A double click on the picture
// raises OnDoubleClick (the control form opens the credits there).
//
// The add-in line names the add-in's kind by its extension ("XLAM Version:"), except for a program (".EXE"), which is
// named by its file ("HOST.EXE Ver:") and whose version is read from the file; the control line then follows the same
// style ("libTallyvaneXL.so Ver:" rather than "SO Version:").

#include "platform/vcl/notify_event.h"
#include "ui/base_dialog.h"

#include <QImage>
#include <QString>

#include <memory>

class QLabel;
class TNXWGetVersionInfo;

// The product's picture, drawn for the About box.
QImage AppLogoImage();

class TNXWAdvAbout_Base_Dlg : public TdlgAdvBaseNP
{
    Q_OBJECT

public:
    explicit TNXWAdvAbout_Base_Dlg(QWidget *parent = nullptr);
    ~TNXWAdvAbout_Base_Dlg() override;

    TNXWAdvGroupBox *Panel1;
    QLabel *ProgramIcon;
    QLabel *lblVersion;
    QLabel *labelVersion;
    std::unique_ptr<TNXWGetVersionInfo> GetVersionInfo1;

    QString fEXEName;
    QString fXLAName;
    TNotifyEvent fOnDoubleClick;

    // Shows a picture; the base form gives it the picture's own size.
    virtual void SetPicture(const QImage &Picture);

protected:
    void FormShow() override;
    void FormActivate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Places the content: Panel1 centred across the form, OK 8 pixels above the bottom.
    virtual void LayoutContent();
    // Places the picture and the rows inside Panel1.
    virtual void LayoutPanel();
};

class TKVAdvAbout_Dlg : public TNXWAdvAbout_Base_Dlg
{
    Q_OBJECT

public:
    explicit TKVAdvAbout_Dlg(QWidget *parent = nullptr);

    QLabel *lblP1;
    QLabel *lblV1;
    QLabel *lblP2;
    QLabel *lblV2;

    QString fXLAVersion;

    void SetPicture(const QImage &Picture) override;

protected:
    void FormShow() override;
    void LayoutContent() override;
    void LayoutPanel() override;
};

class TNXWAdvAboutBox_Base : public TNXWAdvBaseDlgNP
{
public:
    explicit TNXWAdvAboutBox_Base(QWidget *AOwner = nullptr);

    // The control's file and the add-in's file.
    QString EXEName;
    QString XLAName;
    TNotifyEvent OnDoubleClick;

    void InitDialog() override;
    // Shows the box; always answers 1.
    int Execute_Int() override;

    TNXWAdvAbout_Base_Dlg *Form() const { return static_cast<TNXWAdvAbout_Base_Dlg *>(Dialog()); }

protected:
    virtual std::unique_ptr<TNXWAdvAbout_Base_Dlg> CreateForm();
};

class TKVAdvAboutBox : public TNXWAdvAboutBox_Base
{
public:
    using TNXWAdvAboutBox_Base::TNXWAdvAboutBox_Base;

    // The add-in's version text, handed in by the add-in.
    QString XLAVersion;

    void InitDialog() override;

protected:
    std::unique_ptr<TNXWAdvAbout_Base_Dlg> CreateForm() override;
};
