/*
 * Passes each call of the takeoff window's open-drawing interface on to one TdlgShellOpenAdv, held
 * by reference and never owned. Almost every method hands its arguments over unchanged and returns
 * the dialog's answer as it stands. The takeoff side therefore sees the same loaded file, page,
 * buffers and options as every other user of that dialog, because no state is kept here.
 * Translation happens in four places: an int theme is turned into the dialog's style, the help
 * file is written straight to a field, a PDF name is acted on only when empty, and a list pointer
 * is turned into a list value.
 */
#include "drawings/takeoff_open_dialog.h"

#include "drawings/open_dialog.h"
#include "platform/uipack/tms_style.h"
#include "platform/vcl/cursors.h"
#include "viewers/vector_image.h"

#include <optional>

// The loaders return the dialog's own success flag; loading and the record of what is loaded both
// stay inside the dialog, so LoadedDrawing and LoadedPage afterwards report that dialog's state.
bool TTakeoffOpenDialog::LoadLead(const QString &FileName, int Page)
{
    return fDialog.LoadLead(FileName, Page);
}

bool TTakeoffOpenDialog::LoadPDF(const QString &FileName, int Page)
{
    return fDialog.LoadPDF(FileName, Page);
}

// This loader returns the dialog's int result as it stands; it is not reduced to a bool as the
// other loaders' results are.
int TTakeoffOpenDialog::LoadVector(const QString &FileName, int Page, int DPI, bool FromMainForm)
{
    return fDialog.LoadVector(FileName, Page, DPI, FromMainForm);
}

bool TTakeoffOpenDialog::LoadCAD(const QString &FileName, int Page, bool Reload)
{
    return fDialog.LoadCAD(FileName, Page, Reload);
}

// The image and graphic pointers are the dialog's own and are only passed through; this object
// neither holds nor frees them.
TNXWVectorImage *TTakeoffOpenDialog::LeadImage() const
{
    return fDialog.LeadImage();
}

TGraphic *TTakeoffOpenDialog::CADGraphic() const
{
    return fDialog.CADGraphic();
}

void TTakeoffOpenDialog::ReleaseBuffers(TqzFileType FileType)
{
    fDialog.ReleaseBuffers(FileType);
}

bool TTakeoffOpenDialog::Reloaded() const
{
    return fDialog.Reloaded();
}

QString TTakeoffOpenDialog::LoadedDrawing() const
{
    return fDialog.LoadedDrawing();
}

int TTakeoffOpenDialog::LoadedPage() const
{
    return fDialog.LoadedPage();
}

bool TTakeoffOpenDialog::MultiplePage() const
{
    return fDialog.MultiplePage();
}

// Multiplier is passed by reference, so whatever value the dialog writes into it reaches the
// caller's variable.
void TTakeoffOpenDialog::ResizeTIF(double &Multiplier, bool ShowBusy)
{
    fDialog.ResizeTIF(Multiplier, ShowBusy);
}

double TTakeoffOpenDialog::AcrobatMultiplier() const
{
    return fDialog.AcrobatMultiplier();
}

void TTakeoffOpenDialog::SetAcrobatMultiplier(double Value)
{
    fDialog.SetAcrobatMultiplier(Value);
}

void TTakeoffOpenDialog::SetLoadedRaster(const QString &FileName, int Page)
{
    fDialog.SetLoadedRaster(FileName, Page);
}

void TTakeoffOpenDialog::ForgetImageContents()
{
    fDialog.ForgetImageContents();
}

void TTakeoffOpenDialog::ConvertToRaster(const QString &FileName, int Page)
{
    fDialog.ConvertToRaster(FileName, Page);
}

bool TTakeoffOpenDialog::AcrobatEnabled() const
{
    return fDialog.AcrobatEnabled();
}

bool TTakeoffOpenDialog::EnableAcrobat() const
{
    return fDialog.EnableAcrobat();
}

void TTakeoffOpenDialog::SetEnableAcrobat(bool Value)
{
    fDialog.SetEnableAcrobat(Value);
}

// The interface carries the theme as a plain int, and TMSStyleOf turns it into the style value the
// dialog takes.
void TTakeoffOpenDialog::SetTheme(int Theme)
{
    fDialog.SetTheme(TMSStyleOf(Theme));
}

QString TTakeoffOpenDialog::Caption() const
{
    return fDialog.Caption();
}

void TTakeoffOpenDialog::SetCaption(const QString &Value)
{
    fDialog.SetCaption(Value);
}

// The dialog exposes its help file as a public field rather than a setter, so it is assigned
// directly.
void TTakeoffOpenDialog::SetHelpFile(const QString &Value)
{
    fDialog.HelpFile = Value;
}

void TTakeoffOpenDialog::SetSingleFileMode(bool Value)
{
    fDialog.SetSingleFileMode(Value);
}

void TTakeoffOpenDialog::SetInitialPath(const QString &Value)
{
    fDialog.SetInitialPath(Value);
}

void TTakeoffOpenDialog::SetPreviewEnabled(bool Value)
{
    fDialog.SetPreviewEnabled(Value);
}

QString TTakeoffOpenDialog::CustomButtonPath() const
{
    return fDialog.CustomButtonPath();
}

void TTakeoffOpenDialog::SetCustomButtonPath(const QString &Value)
{
    fDialog.SetCustomButtonPath(Value);
}

bool TTakeoffOpenDialog::EnableVector() const
{
    return fDialog.EnableVector();
}

void TTakeoffOpenDialog::SetEnableVector(bool Value)
{
    fDialog.SetEnableVector(Value);
}

// The result is the dialog's modal result; FileName, Page and PageCount are then read back from
// the same dialog.
int TTakeoffOpenDialog::ShowModal()
{
    return fDialog.ShowModal();
}

QString TTakeoffOpenDialog::FileName() const
{
    return fDialog.FileName();
}

int TTakeoffOpenDialog::Page() const
{
    return fDialog.Page();
}

int TTakeoffOpenDialog::PageCount() const
{
    return fDialog.PageCount();
}

bool TTakeoffOpenDialog::LoadAllFiles() const
{
    return fDialog.LoadAllFiles();
}

bool TTakeoffOpenDialog::LoadAllPages() const
{
    return fDialog.LoadAllPages();
}

TNXWOpenType TTakeoffOpenDialog::LastOpen() const
{
    return fDialog.LastOpen();
}

void TTakeoffOpenDialog::SetLastOpen(TNXWOpenType Value)
{
    fDialog.SetLastOpen(Value);
}

void TTakeoffOpenDialog::SetLoadedPage(int Value)
{
    fDialog.SetLoadedPage(Value);
}

QString TTakeoffOpenDialog::LoadedFileLEAD() const
{
    return fDialog.LoadedFileLEAD();
}

void TTakeoffOpenDialog::SetLoadedFileLEAD(const QString &Value)
{
    fDialog.SetLoadedFileLEAD(Value);
}

int TTakeoffOpenDialog::LoadedPageLEAD() const
{
    return fDialog.LoadedPageLEAD();
}

QString TTakeoffOpenDialog::LoadedFilePDF() const
{
    return fDialog.LoadedFilePDF();
}

// A non-empty name is dropped, so LoadedFilePDF goes on reporting whatever the dialog itself
// holds.
void TTakeoffOpenDialog::SetLoadedFilePDF(const QString &Value)
{
    // An empty name means the PDF is no longer wanted, which here frees the dialog's PDF buffers.
    if (Value.isEmpty())
        fDialog.ReleaseBuffers(qzft_PDF);
}

QString TTakeoffOpenDialog::LoadedFileVector() const
{
    return fDialog.LoadedFileVector();
}

void TTakeoffOpenDialog::SetLoadedFileVector(const QString &Value)
{
    fDialog.SetLoadedFileVector(Value);
}

bool TTakeoffOpenDialog::UsePDFEngine() const
{
    return fDialog.UsePDFEngine();
}

void TTakeoffOpenDialog::SetUsePDFEngine(bool Value)
{
    fDialog.SetUsePDFEngine(Value);
}

bool TTakeoffOpenDialog::DoNotParse() const
{
    return fDialog.DoNotParse();
}

void TTakeoffOpenDialog::SetDoNotParse(bool Value)
{
    fDialog.SetDoNotParse(Value);
}

int TTakeoffOpenDialog::DPI() const
{
    return fDialog.DPI();
}

int TTakeoffOpenDialog::DefaultLayout() const
{
    return fDialog.DefaultLayout();
}

// The dialog hands out a pointer that may be null; a null pointer gives an empty list, and a real
// one is returned by value.
QStringList TTakeoffOpenDialog::XRefSearchPath() const
{
    const QStringList *paths = fDialog.XRefSearchPath();
    return paths ? *paths : QStringList();
}

// The setter takes a single string, not a list, and passes it on as it is.
void TTakeoffOpenDialog::SetXRefSearchPath(const QString &Value)
{
    fDialog.SetXRefSearchPath(Value);
}
