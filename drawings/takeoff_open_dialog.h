#pragma once
// The open-drawing dialog as the takeoff window sees it. The window asks for the dialog through a narrow interface
// of its own layer; the dialog (and the loader inside it) is shared with the drawing manager and the control form,
// so it is not made a takeoff type itself: this object forwards each request to it, translating where the two
// differ in form (a field against a getter, a pointer against a list, the image's own options).

#include "takeoff/open_drawing_dialog.h"

class TdlgShellOpenAdv;

class TTakeoffOpenDialog : public IOpenDrawingDialog
{
public:
    // The dialog is not owned and must outlive this object.
    explicit TTakeoffOpenDialog(TdlgShellOpenAdv &Dialog) : fDialog(Dialog) {}

    TdlgShellOpenAdv &Dialog() const { return fDialog; }

    bool LoadLead(const QString &FileName, int Page) override;
    bool LoadPDF(const QString &FileName, int Page) override;
    int LoadVector(const QString &FileName, int Page, int DPI, bool FromMainForm) override;
    bool LoadCAD(const QString &FileName, int Page, bool Reload) override;
    TNXWVectorImage *LeadImage() const override;
    TGraphic *CADGraphic() const override;
    void ReleaseBuffers(TqzFileType FileType) override;
    bool Reloaded() const override;
    QString LoadedDrawing() const override;
    int LoadedPage() const override;
    bool MultiplePage() const override;

    // ShowBusy: the busy dialog shows the resampling's progress (a large sheet takes a noticeable time).
    void ResizeTIF(double &Multiplier, bool ShowBusy) override;
    double AcrobatMultiplier() const override;
    void SetAcrobatMultiplier(double Value) override;
    void SetLoadedRaster(const QString &FileName, int Page) override;
    void ForgetImageContents() override;
    void ConvertToRaster(const QString &FileName, int Page) override;

    bool AcrobatEnabled() const override;
    bool EnableAcrobat() const override;
    void SetEnableAcrobat(bool Value) override;
    void SetTheme(int Theme) override;

    QString Caption() const override;
    void SetCaption(const QString &Value) override;
    void SetHelpFile(const QString &Value) override;
    void SetSingleFileMode(bool Value) override;
    void SetInitialPath(const QString &Value) override;
    void SetPreviewEnabled(bool Value) override;
    QString CustomButtonPath() const override;
    void SetCustomButtonPath(const QString &Value) override;
    bool EnableVector() const override;
    void SetEnableVector(bool Value) override;
    int ShowModal() override;
    QString FileName() const override;
    int Page() const override;
    int PageCount() const override;
    bool LoadAllFiles() const override;
    bool LoadAllPages() const override;

    TNXWOpenType LastOpen() const override;
    void SetLastOpen(TNXWOpenType Value) override;
    void SetLoadedPage(int Value) override;
    QString LoadedFileLEAD() const override;
    void SetLoadedFileLEAD(const QString &Value) override;
    int LoadedPageLEAD() const override;
    QString LoadedFilePDF() const override;
    // No external PDF viewer exists to open a file in: an empty name releases what it held, any other changes nothing.
    void SetLoadedFilePDF(const QString &Value) override;
    QString LoadedFileVector() const override;
    void SetLoadedFileVector(const QString &Value) override;
    // Both are options of the dialog's page image.
    bool UsePDFEngine() const override;
    void SetUsePDFEngine(bool Value) override;
    bool DoNotParse() const override;
    void SetDoNotParse(bool Value) override;
    int DPI() const override;
    int DefaultLayout() const override;
    QStringList XRefSearchPath() const override;
    void SetXRefSearchPath(const QString &Value) override;

private:
    TdlgShellOpenAdv &fDialog;
};
