#pragma once
// "Open Drawing File": the dialog in which the estimator chooses a drawing file and page, with a folder tree, a file
// list, a path combo, a folder history and a live preview. The same object is the drawing loader of the whole
// control (TNXWDrawingLoader): what the preview loaded is what the takeoff window and the manager take afterwards.
//
// A selection is handled by a posted message, so a click returns at once; the file work of a raster preview runs
// on a worker and the page is installed on this thread when it is ready. OK stays disabled until then, and a newer
// selection makes an older one moot.

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <functional>
#include <memory>

#include "drawings/drawing_loader.h"
#include "platform/common/exception.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/notify_event.h"
#include "platform/vcl/window_message.h"
#include "ui/base_dialog.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QSplitter;
class QTimer;
class QToolButton;
class TMRUFileList;
class TNXWAdvMessageDlg;
class TNXWAdvSpinEdit;
class TNXWJamShellCombo;
class TPreviewWorker;
namespace cad {
class TCADDrawing;
}
class TShellLink;
class TShellList;
class TShellTree;
struct TCadPreview;
struct TPdfPreview;
struct TRasterPreview;
class TAdvComboBox;

// The owner answers whether that file and page is already a drawing of the project.
using TTestAlreadyOpenEvent =
    std::function<void(void *Sender, const QString &AFileName, int APage, bool &AlreadyOpen)>;

TVXL_DECLARE_EXCEPTION(eMissinguimException);

// The help cursor of context-help mode: the next click on a control opens that control's help topic.
constexpr TCursor crHelp = -20;

constexpr int WM_PREVIEW_SELECTED = WM_USER + 64;

class TdlgShellOpenAdv : public TdlgAdvBasePanelNP, public TNXWDrawingLoader
{
    Q_OBJECT
    // For a host's tests, which reach the dialog only through its meta-object.
    Q_PROPERTY(bool previewPending READ PreviewPending)

public:
    explicit TdlgShellOpenAdv(QWidget *parent = nullptr);
    ~TdlgShellOpenAdv() override;

    // Both bases have a message route; the dialog's is the one callers set, and the loader's messages go through it.
    using TdlgAdvBaseNP::OnMessageEvent;

    // Forgets every loaded drawing and the selection, and gives the preview image its PDF document object.
    void Initialize();

    QString FileName() const;
    QString Filter() const;
    void SetFilter(const QString &value);
    int FilterIndex() const;
    void SetFilterIndex(int value);
    QString CustomButtonCaption() const;
    void SetCustomButtonCaption(const QString &value);
    QString CustomButtonPath() const { return fCustomButtonPath; }
    void SetCustomButtonPath(const QString &value) { fCustomButtonPath = value; }
    QString InitialPath() const { return fInitialPath; }
    void SetInitialPath(const QString &value) { fInitialPath = value; }
    bool IsLookup() const { return fIsLookup; }
    void SetIsLookup(bool value);
    QString LookupFile() const { return fLookupFile; }
    void SetLookupFile(const QString &value) { fLookupFile = value; }
    QString LocateName() const { return fLocateName; }
    void SetLocateName(const QString &value);
    bool SingleFileMode() const;
    void SetSingleFileMode(bool value);
    bool PreviewEnabled() const;
    void SetPreviewEnabled(bool value);
    bool ShowPreviewButton() const { return fShowPreviewButton; }
    void SetShowPreviewButton(bool value);
    bool ShowListHint() const { return fShowListHint; }
    void SetShowListHint(bool value);
    int PreviewWidth() const { return fPreviewWidth; }
    void SetPreviewWidth(int value) { fPreviewWidth = value; }
    int FormBaseWidth() const { return fFormBaseWidth; }
    void SetFormBaseWidth(int value) { fFormBaseWidth = value; }
    bool LookForInvalid() const { return fLookForInvalid; }
    void SetLookForInvalid(bool value) { fLookForInvalid = value; }
    bool EnableAcrobat() const { return fEnableAcrobat; }
    void SetEnableAcrobat(bool value) { fEnableAcrobat = value; }
    bool EnableVector() const { return fEnableVector; }
    void SetEnableVector(bool value) { fEnableVector = value; }
    bool LoadAllPages() const { return fLoadAllPages; }
    bool LoadAllFiles() const { return fLoadAllFiles; }
    // The page spin's value (CAD: the default layout; DWF: the position of the chosen layout).
    int Page() const;
    void SetPage(int value);
    int PageCount() const;

    TTestAlreadyOpenEvent OnTestAlreadyOpened;
    // The estimator accepted the advice to open PDFs as vector drawings.
    TNotifyEvent OnChangeToVector;

    void SetINIFile(const QString &value) override;
    void SetINISection(const QString &value) override;

    // The posted selection message is waiting, or a preview is being read on the worker.
    bool PreviewPending() const;

    // --- Controls, by their design names.
    QWidget *Panel1 = nullptr;
    QWidget *AeroWizardButton1 = nullptr;
    QToolButton *BackBtn = nullptr;
    QToolButton *ForwardBtn = nullptr;
    QToolButton *RecentBtn = nullptr;
    TNXWJamShellCombo *JamShellCombo1 = nullptr;
    QToolButton *MoveUpBtn = nullptr;
    QToolButton *NewFolderBtn = nullptr;
    QToolButton *ListBtn = nullptr;
    QToolButton *DetailsBtn = nullptr;
    QToolButton *PreviewBtn = nullptr;
    QToolButton *HelpBtn = nullptr;
    QWidget *Panel7 = nullptr;
    QToolButton *sbMyDocs = nullptr;
    QToolButton *sbDesktop = nullptr;
    QToolButton *sbMyComp = nullptr;
    QToolButton *sbCustom = nullptr;
    QToolButton *sbTemp = nullptr;
    QSplitter *Splitter = nullptr;
    TShellTree *JamShellTree1 = nullptr;
    QWidget *pnlList = nullptr;
    TShellList *JamShellList1 = nullptr;
    QWidget *pnlPreview = nullptr;
    QLabel *lblLoadError = nullptr;
    QWidget *agbAlreadyOpen = nullptr;
    QLabel *lblAlreadyOpened = nullptr;
    QLabel *lblFileName = nullptr;
    QLineEdit *FilenameEd = nullptr;
    QLabel *lblFileType = nullptr;
    TAdvComboBox *TypeCb = nullptr;
    TAdvGlowButton *OpenPagesBtn = nullptr;
    TAdvGlowButton *OpenFilesBtn = nullptr;
    QWidget *pnlPage = nullptr;
    QLabel *lblPage = nullptr;
    TNXWAdvSpinEdit *sePage = nullptr;
    QLabel *lblLayout = nullptr;
    QComboBox *cmbLayouts = nullptr;
    QMenu *popFolder = nullptr;
    QTimer *timPageChange = nullptr;
    TMRUFileList *mruFolder = nullptr;
    TShellLink *JamShellLink1 = nullptr;

    // The history, newest first, and the position in it.
    QStringList FolderHistory() const;
    int FolderListIndex() const { return fFolderListIndex; }

protected:
    void FormShow() override;
    void FormActivate() override;
    void PosSaverRestoring(void *Sender) override;
    void PosSaverSaving(void *Sender) override;
    void pnlButtonsResize() override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Why the previewed drawing could not be loaded, as the preview area shows it.
    QString fShownLoadError;
    bool HasSettingsStore() const;
    void buildToolbar();
    void buildPlaces();
    // The places' panel takes their width and a scroll bar's.
    void fitPlacesWidth();
    void buildCentre();
    void buildButtonRow();
    void setHelpContexts();
    void layoutToolbar();
    void layoutButtonRow();
    void listPanelResize();
    // The details' name column: wide enough for the names shown, within the list.
    void fitNameColumn();
    // The centre's widths on a narrow dialog: the file list keeps room for its names.
    void fitCentreWidths();

    // Context help: a click while the help cursor is up opens the control's topic instead of acting.
    bool OfferContextHelp(QWidget *control);

    // Navigation.
    void GoToFolder(const QString &path);
    void AddToHistory(const QString &path);
    void UpdateHistoryButtons();
    void HistoryBack();
    void HistoryForward();
    void RebuildFolderMenu();
    void PlaceClicked(QToolButton *button);
    void CustomClicked();
    void ApplyViewStyle(int style);
    void ApplyPreviewToggle();
    void ApplyFileTypeFilter();
    void FilenameEdited();

    // Selection handling.
    void PostPreviewSelected();
    void PreviewSelected();
    // Page APage of AFile is being read on the worker: nothing may be accepted until it is in.
    void AwaitPreview(const QString &AFile, int APage);
    void PreviewLead(const QString &AFile, int APage);
    void LeadPreviewReady(const TRasterPreview &Result);
    void FinishLeadPreview(bool ok, int APage);
    void PreviewVector(const QString &AFile, int APage);
    void RequestVectorPage(const QString &AFile, int APage);
    void VectorPreviewReady(const TPdfPreview &Result);
    void FinishVectorPreview(int APage);
    void PreviewCAD(const QString &AFile, int APage);
    void CadPreviewReady(const TCadPreview &Result);
    // Steps 3-7 of the CAD preview, once the drawing is in the paint box.
    void FinishCADPreview(int APage);
    // Asks in "Missing External Reference" where the file is; "Ignore All" there holds for the rest of the load.
    // While the drawing read was started by typing in the file-name field nothing is asked: the name may not be
    // complete yet. The question comes when the name is taken (OK) or the field is left (AskDeferredReferences).
    bool ResolveMissingReference(QString &AName) override;
    // The drawing previewed from a typed name has references nobody was asked about: it is read again, asking.
    // False when it cannot be read then.
    bool AskDeferredReferences();
    // A new style: the preview engines take the main panel's colour, the file-type list the style's frame.
    void afsDialogChange(TTMSStyle AStyle);
    // DWF: one entry per layout that is not empty, keeping its layout index; entry APage - 1 (else the first) is
    // chosen and its layout selected.
    void FillLayoutList(const cad::TCADDrawing &ADrawing, int APage);
    void LayoutChosen(int AEntry);
    void ShowOpeningFile(const QString &AFileName) override;
    void ShowPagePanel(int APageCount, int APage);
    void ShowLoadError();
    // The dialog's loads are previews while it shows: their failures are told in the preview area.
    bool PreviewingQuietly() const override { return isVisible(); }
    bool NameInvalid(const QString &APath) const;
    bool LookupAccepts(const QString &APath) const;
    void TestAlreadyOpen(const QString &AFile, int APage);
    // Step 11: OK, Pages and Files after a preview or a page change.
    void EnableAfterPreview(const QString &APath);
    void PageChanged();
    void PageTimerFired();

    // OK, Pages, Files, the list's double click and the default verb.
    void OKClick(QObject *Sender);
    void DefaultVerb(const QString &path);
    void OpenFolderOrShortcut(const QString &path);

    QString fLocateName;
    bool fIsLookup = false;
    QString fLookupFile;
    bool fLookForInvalid = false;
    QString fInitialPath;
    QString fSelItemPath;
    QString fCustomButtonPath;
    int fFolderListIndex = 0;
    TqzFileType fFileType = qzft_Unknown;
    bool fBusy = false;
    bool fIgnorePageChange = false;
    bool fLoadAllPages = false;
    bool fLoadAllFiles = false;
    bool fEnableAcrobat = false;
    bool fEnableVector = false;
    int FAcrobatNagCount = 1;
    bool FAcrobatNagShown = false;
    int fPreviewWidth = 224;
    int fFormBaseWidth = 550;
    bool fShowPreviewButton = true;
    bool fShowListHint = false;
    TFormBorderStyle fOriginalBorder = bsSizeable;
    int fLoadedDocVector = -1;
    bool fPreviewPosted = false;
    // The preview posted comes from typing; the CAD read running now was started by typing; the file previewed so
    // has references that were not asked about.
    bool fTypedPreview = false;
    bool fDeferReferenceQuestions = false;
    QString fDeferredReferencesFile;
    bool fCustomAlt = false;
    bool fDoubleClicking = false;
    bool fAlreadyOpen = false;
    // What step 11 decided for the item last previewed, given back when it is selected again.
    bool fVerdictOK = false;
    bool fVerdictPages = false;
    bool fVerdictFiles = false;
    // The selection whose raster is being read on the worker.
    QString fPendingPreview;
    int fPendingPage = 1;
    QHash<QWidget *, int> fHelpContexts;
    std::unique_ptr<TNXWAdvMessageDlg> NXWMessageDlg;
    TPreviewWorker *fWorker = nullptr;
};
