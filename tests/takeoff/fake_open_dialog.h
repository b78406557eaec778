#pragma once
// An open-drawing dialog for tests of the takeoff window: it holds what the window sets, answers what a test puts in
// it, and records the calls the window makes. Not shipped.

#include "takeoff/open_drawing_dialog.h"
#include "viewers/vector_image.h"

#include <QStringList>

namespace tvxltest {

class FakeOpenDialog : public IOpenDrawingDialog
{
public:
    TNXWVectorImage Image;
    QString CaptionText, HelpFile, InitialPath, CustomPath, Chosen, Loaded;
    QStringList XRefs;
    // ShowModal returns ModalResult as the test set it. LeadPage starts at -1, the same value
    // ForgetImageContents restores, so a fresh fake and a forgotten one look alike.
    int Theme = 0, ChosenPage = 1, Pages = 1, ModalResult = 2, LoadedPageNo = 0, LeadPage = -1;
    bool Acrobat = false, EnableAcrobatOn = false, EnableVectorOn = true, Single = false, Preview = false;
    bool AllFiles = false, AllPages = false, ReloadedFlag = false, PdfEngine = false, NoParse = false;
    // AcrobatMultiplier returns this value unchanged, so it stays -1 until SetAcrobatMultiplier is
    // called.
    double Multiplier = -1;
    TNXWOpenType Last = fo_None;
    QString LeadFile, PdfFile, VectorFile;
    // ReleaseBuffers appends one entry per call in call order, keeping duplicates, so a test can
    // check both the count and the sequence.
    std::vector<TqzFileType> Released;

    bool LoadLead(const QString &FileName, int Page) override { return record(FileName, Page); }
    bool LoadPDF(const QString &FileName, int Page) override { return record(FileName, Page); }
    // Because record always returns true, LoadVector always returns 1.
    int LoadVector(const QString &FileName, int Page, int, bool) override { return record(FileName, Page) ? 1 : -1; }
    bool LoadCAD(const QString &FileName, int Page, bool) override { return record(FileName, Page); }
    // The const_cast lets the const getter hand out the fake's own Image, and callers may change
    // it through this pointer. The pointer is valid only while the fake exists.
    TNXWVectorImage *LeadImage() const override { return const_cast<TNXWVectorImage *>(&Image); }
    TGraphic *CADGraphic() const override { return nullptr; }
    void ReleaseBuffers(TqzFileType FileType) override { Released.push_back(FileType); }
    bool Reloaded() const override { return ReloadedFlag; }
    QString LoadedDrawing() const override { return Loaded; }
    int LoadedPage() const override { return LoadedPageNo; }
    // Derived from Pages, not stored: 1 gives false and 2 gives true.
    bool MultiplePage() const override { return Pages > 1; }
    // Only a negative multiplier is replaced, with 1. For example, -1 becomes 1, while 0 and 0.5
    // are left as they are.
    void ResizeTIF(double &M, bool) override { M = M < 0 ? 1 : M; }
    double AcrobatMultiplier() const override { return Multiplier; }
    void SetAcrobatMultiplier(double Value) override { Multiplier = Value; }
    // Loaded and LoadedPageNo are left untouched, so LoadedDrawing still reports the last Load
    // call.
    void SetLoadedRaster(const QString &FileName, int Page) override
    {
        LeadFile = FileName;
        LeadPage = Page;
        Last = fo_LEAD;
    }
    // Goes through the virtual SetLoadedRaster, so a subclass override also applies to
    // conversions.
    void ConvertToRaster(const QString &FileName, int Page) override { SetLoadedRaster(FileName, Page); }
    // Resets only the LEAD fields to their starting values; PdfFile and VectorFile keep what was
    // set.
    void ForgetImageContents() override
    {
        LeadFile.clear();
        LeadPage = -1;
        Last = fo_None;
    }
    bool AcrobatEnabled() const override { return Acrobat; }
    bool EnableAcrobat() const override { return EnableAcrobatOn; }
    void SetEnableAcrobat(bool Value) override { EnableAcrobatOn = Value; }
    void SetTheme(int Value) override { Theme = Value; }

    QString Caption() const override { return CaptionText; }
    void SetCaption(const QString &Value) override { CaptionText = Value; }
    void SetHelpFile(const QString &Value) override { HelpFile = Value; }
    void SetSingleFileMode(bool Value) override { Single = Value; }
    void SetInitialPath(const QString &Value) override { InitialPath = Value; }
    void SetPreviewEnabled(bool Value) override { Preview = Value; }
    QString CustomButtonPath() const override { return CustomPath; }
    void SetCustomButtonPath(const QString &Value) override { CustomPath = Value; }
    bool EnableVector() const override { return EnableVectorOn; }
    void SetEnableVector(bool Value) override { EnableVectorOn = Value; }
    int ShowModal() override { return ModalResult; }
    QString FileName() const override { return Chosen; }
    int Page() const override { return ChosenPage; }
    int PageCount() const override { return Pages; }
    bool LoadAllFiles() const override { return AllFiles; }
    bool LoadAllPages() const override { return AllPages; }

    TNXWOpenType LastOpen() const override { return Last; }
    void SetLastOpen(TNXWOpenType Value) override { Last = Value; }
    void SetLoadedPage(int Value) override { LoadedPageNo = Value; }
    QString LoadedFileLEAD() const override { return LeadFile; }
    void SetLoadedFileLEAD(const QString &Value) override { LeadFile = Value; }
    int LoadedPageLEAD() const override { return LeadPage; }
    QString LoadedFilePDF() const override { return PdfFile; }
    void SetLoadedFilePDF(const QString &Value) override { PdfFile = Value; }
    QString LoadedFileVector() const override { return VectorFile; }
    void SetLoadedFileVector(const QString &Value) override { VectorFile = Value; }
    bool UsePDFEngine() const override { return PdfEngine; }
    void SetUsePDFEngine(bool Value) override { PdfEngine = Value; }
    bool DoNotParse() const override { return NoParse; }
    void SetDoNotParse(bool Value) override { NoParse = Value; }
    // Read from Image on every call, so it follows whatever file the test loaded into it.
    int DPI() const override { return Image.BitmapXRes(); }
    int DefaultLayout() const override { return 0; }
    QStringList XRefSearchPath() const override { return XRefs; }
    // Splits on newlines and keeps empty parts: "a\nb" gives two entries, and an empty string
    // gives one empty entry.
    void SetXRefSearchPath(const QString &Value) override { XRefs = Value.split(QLatin1Char('\n')); }

private:
    // Overwrites the previous file and page and never fails.
    bool record(const QString &FileName, int Page)
    {
        Loaded = FileName;
        LoadedPageNo = Page;
        return true;
    }
};

} // namespace tvxltest
