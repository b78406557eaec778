// The open dialog's selection handling: the posted selection message, the previews per kind of drawing, the page
// spin and its timer, and what OK, Pages and Files allow afterwards.
#include "drawings/open_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include <utility>

#include "core/text_fields.h"
#include "drawings/open_dialog_resolve.h"
#include "drawings/jam_shell_combo.h"
#include "drawings/open_dialog_tables.h"
#include "drawings/preview_worker.h"
#include "platform/cad/drawing.h"
#include "platform/common/scope_guard.h"
#include "platform/uipack/win_color.h"
#include "platform/vcl/cursors.h"
#include "platform/shellbrowser/shell_browser.h"
#include "ui/themed_controls.h"
#include "viewers/cad_view.h"
#include "viewers/pdf_library.h"
#include "viewers/vector_image.h"

// OK, Pages and Files are switched off at every selection. Only one message waits at a time:
// PreviewSelected reads the list's selection when it runs, so after several quick clicks only the
// last item is previewed.
void TdlgShellOpenAdv::PostPreviewSelected()
{
    // Until the message is handled OK belongs to the item selected before: it must not accept this one.
    btnOK->setEnabled(false);
    OpenPagesBtn->setEnabled(false);
    OpenFilesBtn->setEnabled(false);
    if (fPreviewPosted)
        return;
    fPreviewPosted = true;
    QCoreApplication::postEvent(this, new QEvent(MessageEventType(WM_PREVIEW_SELECTED)));
}

// True from the posting until PreviewSelected runs, and while fPendingPreview names a worker read.
// The ready handlers clear it, and so does a newer selection.
bool TdlgShellOpenAdv::PreviewPending() const
{
    return fPreviewPosted || !fPendingPreview.isEmpty();
}

// Only the file-name part is tested, and only when fLookForInvalid is set. For example,
// "C:\a=b\plan.tif" passes, while "C:\plans\plan=1.tif" is refused.
bool TdlgShellOpenAdv::NameInvalid(const QString &APath) const
{
    return fLookForInvalid && QFileInfo(APath).fileName().contains(u'=');
}

bool TdlgShellOpenAdv::LookupAccepts(const QString &APath) const
{
    // A lookup matches a name written on another system: case does not count there.
    return !fIsLookup || QFileInfo(APath).fileName().compare(fLookupFile, Qt::CaseInsensitive) == 0;
}

// Clears the posted flag first, so a selection made while this runs posts a new message. The typed
// flag is taken and reset here, so it applies only to this one handling. The early returns (busy,
// nothing selected, a folder, a file never previewed, a name that is not a drawing) leave OK
// enabled unless this is a lookup, and leave Pages and Files disabled as the posting left them.
void TdlgShellOpenAdv::PreviewSelected()
{
    fPreviewPosted = false;
    const bool typed = std::exchange(fTypedPreview, false);
    btnOK->setEnabled(!fIsLookup);
    const QString path = JamShellList1->SelectedPath();
    if (fBusy || path.isEmpty())
        return;
    const QFileInfo info(path);
    if (info.isDir() || IsNeverPreviewed(path))
        return;
    if (path == fSelItemPath) {
        // Selected again: what its preview decided still holds (a failed preview must not become acceptable).
        btnOK->setEnabled(fVerdictOK);
        OpenPagesBtn->setEnabled(fVerdictPages);
        OpenFilesBtn->setEnabled(fVerdictFiles);
        return;
    }
    if (!IsDrawingFileName(path))
        return;
    // The scope guard clears fBusy and restores the default cursor on every return below. That
    // includes the returns that leave a worker read pending; the ready handlers then run without
    // fBusy set.
    fBusy = true;
    const tvxl::ScopeExit done([this] {
        fBusy = false;
        SetScreenCursor(crDefault);
    });

    agbAlreadyOpen->hide();
    fAlreadyOpen = false;
    // The previous vector preview's document is removed from the PDF library only when the image
    // allows it. Either way the dialog stops tracking it (-1).
    if (fLoadedDocVector > 0 && LEADImage1->CanRemove(fLoadedDocVector)) {
        QuickPDF()->RemoveDocument(fLoadedDocVector);
        ForgetVectorFile();
    }
    fLoadedDocVector = -1;
    // A preview still being read is for an item no longer selected.
    fWorker->Cancel();
    fPendingPreview.clear();
    // A page change still waiting for the previous item must not fire against the new one.
    timPageChange->stop();

    // The path is recorded before the existence check. A missing file that is selected again
    // therefore returns at the reselection test with all three verdicts false.
    fSelItemPath = path;
    fVerdictOK = fVerdictPages = fVerdictFiles = false;
    fFileType = GetFileType(path);
    LEADImage1->hide();
    FsgPaintBox->hide();
    lblLoadError->hide();
    fLastLoadError.clear();
    if (!info.exists())
        return;

    const bool invalid = NameInvalid(path);
    // This is provisional. The previews below end in EnableAfterPreview, which decides again.
    // Other file types return from the switch with this value.
    btnOK->setEnabled(!invalid && LookupAccepts(path));
    OpenFilesBtn->setEnabled(false);
    if (invalid) {
        DoMessage(QStringLiteral("Invalid Filename"),
                  QStringLiteral("The selected filename (") + info.fileName() +
                      QStringLiteral(") contains an equal sign (=). ") + AppName +
                      QStringLiteral(" can not process filenames containing an equal sign. Please change the file "
                                     "name."),
                  mtError, {mbOK}, 0, mbOK);
        return;
    }

    FilenameEd->setText(path);
    pnlPage->hide();
    switch (fFileType) {
    case qzft_LEAD: {
        // Reuses the page last shown for the same file. For example, reselecting plan.tif after
        // viewing its page 3 previews page 3, while any other file starts at page 1.
        const bool loaded = path == fLoadedFileLEAD && fLoadedPageLEAD > 0;
        PreviewLead(path, loaded ? fLoadedPageLEAD : 1);
        if (!fPendingPreview.isEmpty())
            return; // steps 10 and 11 follow when the worker has read the page
        break;
    }
    case qzft_PDF:
        // No external PDF viewer can be automated here, so only the PDF library previews.
        if (fEnableVector)
            PreviewVector(path, path == fLoadedFileVector && fLoadedPageVector > 0 ? fLoadedPageVector : 1);
        break;
    case qzft_CAD:
    case qzft_CAD2:
        // Reference questions are deferred only when this preview came from typing in the name
        // field. Any file left deferred by an earlier read is dropped.
        fDeferReferenceQuestions = typed;
        fDeferredReferencesFile.clear();
        // For the layout-based kind (qzft_CAD2) the reused page is the layout entry last shown.
        // The other CAD kind always starts at 1.
        PreviewCAD(path, fFileType == qzft_CAD2 && path == fLoadedFileCAD && fLoadedPageCAD > 0 ? fLoadedPageCAD : 1);
        if (!fPendingPreview.isEmpty())
            return; // steps 10 and 11 follow when the worker has read the drawing
        break;
    default:
        return;
    }
    // Reached for previews finished on this thread, and for a PDF when vector is off.
    TestAlreadyOpen(path, Page());
    EnableAfterPreview(path);
}

// The ready handlers accept only a result that matches this file and page. Clearing
// fPendingPreview, as a new selection does, makes any later result stale.
void TdlgShellOpenAdv::AwaitPreview(const QString &AFile, int APage)
{
    fPendingPreview = AFile;
    fPendingPage = APage;
    btnOK->setEnabled(false);
    OpenPagesBtn->setEnabled(false);
    OpenFilesBtn->setEnabled(false);
    pnlPreview->setCursor(Qt::BusyCursor);
}

void TdlgShellOpenAdv::PreviewLead(const QString &AFile, int APage)
{
    // Redrawn on this thread only when the image buffer already holds this file's LEAD page.
    // Otherwise the page is read on the worker at the panel's size.
    if (AFile == fLoadedFileLEAD && fLEADBufferContents == fo_LEAD && APage == fLoadedPageLEAD) {
        // Already in the image: shown again at once.
        LEADImage1->SetUsingPDFLibrary(false);
        // ShowLeadPage runs only if OpenLeadFile succeeds; either failure shows the load error.
        FinishLeadPreview(OpenLeadFile(AFile) && ShowLeadPage(APage), APage);
        return;
    }
    AwaitPreview(AFile, APage);
    // The preview paints the page fitted into the panel, above the already-open strip.
    fWorker->RequestRaster(AFile, APage, QSize(pnlPreview->width(), pnlPreview->height()));
}

void TdlgShellOpenAdv::LeadPreviewReady(const TRasterPreview &Result)
{
    // A result for an older request is dropped. For example, page 2 is requested, then the spin
    // moves to 5: the timer asks for page 5, so the page-2 result no longer matches fPendingPage.
    if (fPendingPreview.isEmpty() || Result.FileName != fPendingPreview || Result.Page != fPendingPage)
        return;
    fPendingPreview.clear();
    pnlPreview->unsetCursor();
    const bool ok = InstallLeadPreview(Result);
    FinishLeadPreview(ok, Result.Page);
    TestAlreadyOpen(Result.FileName, Result.Page);
    // The name checks of step 11 use the selected item, which may differ from the file the worker
    // read.
    EnableAfterPreview(fSelItemPath);
}

// fLastOpen becomes LEAD only when the page was shown.
void TdlgShellOpenAdv::FinishLeadPreview(bool ok, int APage)
{
    if (!ok) {
        ShowLoadError();
        return;
    }
    lblLoadError->hide();
    LEADImage1->show();
    ShowPagePanel(LEADImage1->InfoTotalPages(), APage);
    fLastOpen = fo_LEAD;
}

// The library document is opened on this thread. The page is drawn on the worker only when the
// last preview was already vector; the first vector page after a LEAD preview is drawn here.
void TdlgShellOpenAdv::PreviewVector(const QString &AFile, int APage)
{
    LEADImage1->SetUsingPDFLibrary(true);
    fDefaultPDFOpen = fo_Vector;
    // Always opened again; a document of that file still loaded is reused by the open.
    ForgetVectorFile();
    if (!OpenVectorFile(AFile, -1)) {
        ShowLoadError();
        return;
    }
    if (fLastOpen != fo_Vector) {
        fLoadedPageLEAD = -1;
        if (!ShowLeadPage(APage)) {
            ShowLoadError();
            return;
        }
        FinishVectorPreview(APage);
        return;
    }
    RequestVectorPage(AFile, APage);
}

void TdlgShellOpenAdv::RequestVectorPage(const QString &AFile, int APage)
{
    int dpi = 0;
    QSize frame;
    // If no frame can be worked out, nothing is awaited. fPendingPreview stays empty, so the
    // callers go straight on to steps 10 and 11 with the error shown.
    if (!VectorRenderFrame(APage, dpi, frame)) {
        ShowLoadError();
        return;
    }
    AwaitPreview(AFile, APage);
    fWorker->RequestPdf(AFile, APage, dpi, frame, QSize(pnlPreview->width(), pnlPreview->height()));
}

void TdlgShellOpenAdv::VectorPreviewReady(const TPdfPreview &Result)
{
    if (fPendingPreview.isEmpty() || Result.FileName != fPendingPreview || Result.Page != fPendingPage)
        return;
    // Unlike the LEAD handler, a failed install goes directly to the load error.
    fPendingPreview.clear();
    pnlPreview->unsetCursor();
    if (InstallVectorPreview(Result))
        FinishVectorPreview(Result.Page);
    else
        ShowLoadError();
    TestAlreadyOpen(Result.FileName, Result.Page);
    EnableAfterPreview(fSelItemPath);
}

void TdlgShellOpenAdv::FinishVectorPreview(int APage)
{
    // Recorded so that the next selection can remove this document from the library.
    fLoadedDocVector = LEADImage1->PDFDocument();
    lblLoadError->hide();
    LEADImage1->show();
    ShowPagePanel(LEADImage1->InfoTotalPages(), APage);
}

void TdlgShellOpenAdv::ShowPagePanel(int APageCount, int APage)
{
    // While the spin is set, its change does not start the page timer. The page falls back to 1
    // when out of range: with 5 pages, 7 or 0 gives 1. The maximum stays at least 1 when the count
    // is 0, and the panel shows only for two or more pages.
    const tvxl::Temporarily<bool> ignore(fIgnorePageChange, true);
    sePage->setMaximum(std::max(1, APageCount));
    sePage->setValue(APage > APageCount || APage <= 0 ? 1 : APage);
    pnlPage->setVisible(APageCount > 1);
    sePage->show();
    lblPage->show();
    cmbLayouts->hide();
    lblLayout->hide();
}

void TdlgShellOpenAdv::PreviewCAD(const QString &AFile, int APage)
{
    pnlPage->hide();
    // A lookup never asks about missing references. The search list is cleared for each load.
    fIgnoreMissingRefs = fIsLookup;
    fXRefSearchList.clear();
    // A drawing already open is finished here. Otherwise its cached copy is dropped, its name is
    // shown in the name field and it is read on the worker.
    if (CADFileOpen(AFile)) {
        const THourGlassScope busy;
        FinishCADPreview(APage);
        return;
    }
    ForgetCADFile(AFile);
    ShowOpeningFile(AFile);
    AwaitPreview(AFile, APage);
    fWorker->RequestCad(AFile, CADLoadOptions(AFile));
}

void TdlgShellOpenAdv::CadPreviewReady(const TCadPreview &Result)
{
    // Matched on the file only: the page is not part of a drawing read, and fPendingPage is
    // applied once the drawing is in.
    if (fPendingPreview.isEmpty() || Result.FileName != fPendingPreview)
        return;
    fPendingPreview.clear();
    pnlPreview->unsetCursor();
    {
        const THourGlassScope busy;
        if (InstallCADPreview(Result))
            FinishCADPreview(fPendingPage);
        else
            ShowLoadError();
    }
    // Page() is read after the finish, so for the layout kind it is the layout entry chosen.
    TestAlreadyOpen(Result.FileName, Page());
    EnableAfterPreview(fSelItemPath);
}

void TdlgShellOpenAdv::FinishCADPreview(int APage)
{
    // Nothing in the paint box counts as a failed load. The display settings are set before the
    // box is shown.
    const cad::TDrawingPtr drawing = FsgPaintBox->Picture();
    if (!drawing) {
        ShowLoadError();
        return;
    }
    drawing->StopReaders();
    cad::TDisplaySettings &display = drawing->Display;
    display.LineWeights = true;
    display.EllipseMode = 1;
    display.Background = 0xFFFFFF;
    display.DefaultColour = 0;
    display.Show3DAxes = false;
    FsgPaintBox->show();
    FsgPaintBox->raise();
    lblLoadError->hide();
    if (fFileType == qzft_CAD2) {
        FillLayoutList(*drawing, APage);
    } else {
        const int layout = DefaultLayout();
        display.CustomDraw = false;
        // The viewport flag is reset only when the current layout actually changes.
        if (drawing->CurrentLayout != layout) {
            drawing->CurrentLayout = layout;
            FsgPaintBox->Nav()->FVportOpened = false;
        }
        // A DWG is read without being drawn, and the box was hidden while any drawing was read: the view is fitted
        // to the box as it is shown now.
        FsgPaintBox->FitToSize();
        FsgPaintBox->OpenDrawing();
        FsgPaintBox->Nav()->InvalidateDrawing();
    }
    fLastOpen = fo_CAD;
}

void TdlgShellOpenAdv::FillLayoutList(const cad::TCADDrawing &ADrawing, int APage)
{
    // Layouts [0 empty, 1 "A", 2 empty, 3 "C"] give the entries {1, 3}. Then APage 2 picks entry 1
    // (layout 3), and APage 5 falls back to entry 0 (layout 1). Each combo item carries its layout
    // index. With no entries nothing is selected, and the panel shows only for two or more
    // entries.
    fLayoutEntries.clear();
    cmbLayouts->clear();
    for (size_t i = 0; i < ADrawing.Layouts.size(); ++i)
        if (!ADrawing.Layouts[i].Empty) {
            fLayoutEntries.push_back(int(i));
            cmbLayouts->addItem(ADrawing.Layouts[i].Name, int(i));
        }
    const int entry = APage >= 1 && APage <= int(fLayoutEntries.size()) ? APage - 1 : 0;
    if (!fLayoutEntries.empty()) {
        cmbLayouts->setCurrentIndex(entry);
        SelectCADLayout(fLayoutEntries[entry]);
    }
    sePage->hide();
    lblPage->hide();
    cmbLayouts->show();
    lblLayout->show();
    pnlPage->setVisible(fLayoutEntries.size() > 1);
}

void TdlgShellOpenAdv::ShowOpeningFile(const QString &AFileName)
{
    FilenameEd->setText(AFileName);
}

void TdlgShellOpenAdv::LayoutChosen(int AEntry)
{
    // A cleared combo reports -1; that and any other index outside the list are ignored.
    if (AEntry < 0 || AEntry >= cmbLayouts->count())
        return;
    SelectCADLayout(cmbLayouts->itemData(AEntry).toInt());
}

// A visible error label is what EnableAfterPreview takes as a failed preview. The text shown is
// also kept in fShownLoadError.
void TdlgShellOpenAdv::ShowLoadError()
{
    pnlPreview->unsetCursor();
    LEADImage1->hide();
    FsgPaintBox->hide();
    // The preview says why, while the name may still be being typed; a message box only comes at OK.
    fShownLoadError = fLastLoadError.trimmed();
    lblLoadError->setText(fShownLoadError.isEmpty() ? QStringLiteral("Unable to Load Drawing")
                                                    : QStringLiteral("Unable to Load Drawing\n\n") + fShownLoadError);
    lblLoadError->show();
    lblLoadError->raise();
}

// With no handler set, the file is never counted as already open. The label is centred in the
// strip, 4 pixels from its top.
void TdlgShellOpenAdv::TestAlreadyOpen(const QString &AFile, int APage)
{
    fAlreadyOpen = false;
    if (OnTestAlreadyOpened)
        OnTestAlreadyOpened(this, AFile, APage, fAlreadyOpen);
    lblAlreadyOpened->adjustSize();
    lblAlreadyOpened->move((agbAlreadyOpen->width() - lblAlreadyOpened->width()) / 2, 4);
    agbAlreadyOpen->setVisible(fAlreadyOpen);
}

// OK needs a shown preview, a file not already open, a valid name and a lookup match. Pages also
// needs the page panel visible; Files is refused for .DWG. The verdicts are kept for the
// reselection test in PreviewSelected.
void TdlgShellOpenAdv::EnableAfterPreview(const QString &APath)
{
    const bool ok = lblLoadError->isHidden() && !fAlreadyOpen && !NameInvalid(APath) && LookupAccepts(APath);
    btnOK->setEnabled(ok);
    OpenPagesBtn->setEnabled(ok && !pnlPage->isHidden());
    OpenFilesBtn->setEnabled(ok && UpperExtension(APath) != u".DWG");
    fVerdictOK = btnOK->isEnabled();
    fVerdictPages = OpenPagesBtn->isEnabled();
    fVerdictFiles = OpenFilesBtn->isEnabled();
}

void TdlgShellOpenAdv::PageChanged()
{
    if (fIgnorePageChange)
        return;
    // A page is loaded only once the estimator stops changing it; meanwhile nothing may be accepted.
    btnOK->setEnabled(false);
    OpenPagesBtn->setEnabled(false);
    OpenFilesBtn->setEnabled(false);
    // Each change restarts the timer. Stepping from 1 to 2 to 3 quickly therefore loads only page
    // 3.
    timPageChange->start();
}

void TdlgShellOpenAdv::PageTimerFired()
{
    timPageChange->stop();
    // The value is clamped to the spin's maximum and written back without starting the timer
    // again.
    const int page = std::min(sePage->value(), sePage->maximum());
    if (page <= 0 || fSelItemPath.isEmpty())
        return;
    {
        const tvxl::Temporarily<bool> ignore(fIgnorePageChange, true);
        sePage->setValue(page);
    }
    fAcrobatMultiplier = -1;
    if (fFileType == qzft_LEAD) {
        // Read on the worker like the first page; steps 10 and 11 follow when it is in.
        lblLoadError->hide();
        // Uses the loaded LEAD file if there is one, else the selected item.
        PreviewLead(fLoadedFileLEAD.isEmpty() ? fSelItemPath : fLoadedFileLEAD, page);
        if (!fPendingPreview.isEmpty())
            return;
        TestAlreadyOpen(fLoadedFileLEAD, page);
        EnableAfterPreview(fSelItemPath);
        return;
    }
    if (fFileType != qzft_PDF)
        return;
    // The worker draws the page only when both the default open and the buffer are vector and a
    // vector file is loaded. Every other PDF case is drawn on this thread under the hourglass
    // below.
    if (fDefaultPDFOpen == fo_Vector && fLEADBufferContents == fo_Vector && !fLoadedFileVector.isEmpty()) {
        // Drawn on the worker like the first page; steps 10 and 11 follow when it is in.
        lblLoadError->hide();
        // For the page already loaded no request is made, and steps 10 and 11 run at once.
        if (page != fLoadedPageVector) {
            RequestVectorPage(fLoadedFileVector, page);
            if (!fPendingPreview.isEmpty())
                return;
        }
        TestAlreadyOpen(fLoadedFileVector, page);
        EnableAfterPreview(fSelItemPath);
        return;
    }
    THourGlassScope hourglass;
    bool ok;
    QString file;
    if (fDefaultPDFOpen == fo_Vector) {
        ok = ShowVectorPage(page, -1, false);
        file = fLoadedFileVector;
    } else {
        ok = ShowLeadPage(page);
        file = fLoadedFileLEAD;
    }
    if (ok) {
        lblLoadError->hide();
        LEADImage1->show();
    } else {
        ShowLoadError();
    }
    TestAlreadyOpen(file, page);
    EnableAfterPreview(fSelItemPath);
}

bool TdlgShellOpenAdv::AskDeferredReferences()
{
    // The deferred file and the flag are both cleared first, so the read below asks its questions.
    // An empty path means nothing was deferred.
    const QString path = std::exchange(fDeferredReferencesFile, QString());
    fDeferReferenceQuestions = false;
    if (path.isEmpty())
        return true;
    // The page is taken before the read and passed to the finish, which uses it to choose the
    // layout entry again.
    const int page = Page();
    ForgetCADFile(path);
    if (!OpenCADFile(path)) {
        ShowLoadError();
        return false;
    }
    FinishCADPreview(page);
    return true;
}

bool TdlgShellOpenAdv::ResolveMissingReference(QString &AName)
{
    // Records the file whose read met the reference and answers "not found" without asking.
    if (fDeferReferenceQuestions) {
        fDeferredReferencesFile = fCADFileOpening;
        return false;
    }
    const TCursor cursor = ScreenCursor();
    bool resolved = false;
    {
        TdlgResolve resolve(this);
        // Its placement is kept where the open dialog keeps its own; with no store, for this question only.
        if (HasSettingsStore())
            resolve.SetINIFile(INIFile());
        else
            resolve.PosSaver->HookShowClose = false;
        resolve.SetUseINI(true);
        resolve.SetAppColor(AppColor());
        resolve.SetTheme(Theme());
        // The folder of the drawing being loaded (the file-name edit showed it when its read began).
        resolve.SetBasePath(QFileInfo(fCADFileOpening).absolutePath());
        resolve.SetFileName(AName);
        resolve.SetXRef(true);
        resolve.HelpFile = HelpFile;
        resolve.HelpContext = 7120;
        resolve.OnMessageEvent = TdlgAdvBaseNP::OnMessageEvent;
        SetScreenCursor(crDefault);
        // OK gives the new name. Any other answer sets fIgnoreMissingRefs from "Ignore All",
        // replacing its previous value.
        if (resolve.ShowModal() == mrOk) {
            AName = resolve.FileName();
            resolved = true;
        } else {
            fIgnoreMissingRefs = resolve.IgnoreAll();
        }
    }
    // The cursor from before the question is restored, and the open dialog is brought back to the
    // front.
    SetScreenCursor(cursor);
    raise();
    activateWindow();
    return resolved;
}

void TdlgShellOpenAdv::afsDialogChange(TTMSStyle AStyle)
{
    // What the main panel paints: its own colour, else its background shows through.
    const QColor panel = pnlDlgMain->Color() != clNone ? WinColor(pnlDlgMain->Color())
                                                       : pnlDlgMain->palette().color(QPalette::Window);
    // Both preview engines get the same backdrop, so a raster preview and a CAD preview show on
    // the same colour.
    LEADImage1->SetColor(panel);
    QPalette box = FsgPaintBox->palette();
    box.setColor(QPalette::Window, panel);
    FsgPaintBox->setPalette(box);
    TypeCb->SetBorderColor(StyleFormColor(AStyle));
    TypeCb->update();
    // Both combos are repainted so that the new frame shows without waiting for another paint.
    JamShellCombo1->update();
}
