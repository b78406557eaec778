/*
 * Builds and runs a file-open dialog for drawings. Its parts are a toolbar with folder history, a
 * column of place buttons, a splitter holding the folder tree, the file list and a preview pane,
 * and a button row with the name and type fields, the accept buttons and a page or layout chooser.
 * The tree, the list and the path combo are tied through one shell link, and GoToFolder moves all
 * three. The preview worker returns its results through three ready signals. FormShow reads the
 * settings at each showing, and they are written on close only after OKClick accepted a drawing
 * and a store exists.
 */
#include "drawings/open_dialog.h"
#include "ui/busy_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>

#include "drawings/jam_shell_combo.h"
#include "drawings/open_dialog_tables.h"
#include "drawings/preview_worker.h"
#include "platform/common/numbers.h"
#include "platform/drivemap/drive_map.h"
#include "platform/common/scope_guard.h"
#include "platform/help/help.h"
#include "platform/shellbrowser/shell_browser.h"
#include "ui/message_dialog.h"
#include "ui/mru_list.h"
#include "ui/themed_controls.h"
#include "viewers/cad_view.h"
#include "viewers/pdf_library.h"
#include "viewers/vector_image.h"

namespace {

constexpr int kToolButtonWidth = 26;
constexpr int kToolbarHeight = 36;
constexpr int kPlacesWidth = 84;
constexpr int kPlaceHeight = 62;
constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 33;
constexpr int kButtonRowHeight = 88;
constexpr int kLabelWidth = 84;
constexpr int kPagePanelWithoutPreview = 276;
constexpr int kMinPreviewWidth = 223;
constexpr int kDefaultTreeWidth = 200;
constexpr int kDefaultPreviewWidth = 225;
// View style values as stored under "View Style"; PosSaverRestoring turns any other stored value
// into the report style.
constexpr int kViewStyleList = 2;
constexpr int kViewStyleReport = 3;
// The folder history holds up to 100 folders while the program runs, but only its first 10 are
// written to and read from the settings.
constexpr int kHistoryMaximum = 100;
constexpr int kHistoryStored = 10;
// Widths outside these bounds come from a damaged settings file: the default is taken instead.
constexpr int kMinStoredWidth = 16;
constexpr int kMaxStoredWidth = 4000;

// A square auto-raised button of kToolButtonWidth with an icon taken from the parent's style, so
// the parent must be a widget already made.
QToolButton *toolButton(const QString &hint, QStyle::StandardPixmap icon, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setToolTip(hint);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setAutoRaise(true);
    b->resize(kToolButtonWidth, kToolButtonWidth);
    return b;
}

// No size is set here: buildPlaces gives each place button its geometry.
QToolButton *placeButton(const QString &caption, QStyle::StandardPixmap icon, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(caption);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setIconSize(QSize(32, 32));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    return b;
}

int storedWidth(int value, int fallback)
{
    // With a fallback of 200, a stored 3 or 5000 gives 200 and a stored 250 stays 250.
    return value < kMinStoredWidth || value > kMaxStoredWidth ? fallback : value;
}

} // namespace

TdlgShellOpenAdv::TdlgShellOpenAdv(QWidget *parent)
    : TdlgAdvBasePanelNP(parent), TNXWDrawingLoader(this)
{
    SetName(QStringLiteral("dlgShellOpenAdv"));
    SetCaption(QStringLiteral("Open Drawing File"));
    SetBorderStyle(bsSizeable);
    // The border style is read back after being set to sizeable, so fOriginalBorder holds that
    // sizeable style.
    fOriginalBorder = BorderStyle();
    setMinimumSize(560, 486);
    PosSaver->DefaultWidth = 880;
    PosSaver->DefaultHeight = 560;
    // Placement and settings are read at every showing and written only when a drawing was accepted.
    PosSaver->HookShowClose = false;
    resize(880, 560);
    LEADImage1->SetDoNotParse(true);

    NXWMessageDlg = std::make_unique<TNXWAdvMessageDlg>(this);
    // The loader's own messages take the dialog's route; the image's are shown by the dialog's message box.
    TNXWDrawingLoader::OnMessageEvent = [this](const QString &c, const QString &t, TMsgDlgType type,
                                               TMsgDlgButtons b, qint32 h, TMsgDlgBtn d, qint32 &r, void *) {
        if (TdlgAdvBaseNP::OnMessageEvent)
            TdlgAdvBaseNP::OnMessageEvent(c, t, type, b, h, d, r, this);
    };
    LEADImage1->OnMessageEvent = [this](const QString &c, const QString &t, TMsgDlgType type, TMsgDlgButtons b,
                                        qint32 h, TMsgDlgBtn d, qint32 &r, void *) {
        // The button chosen in the message box is handed back through r.
        r = NXWMessageDlg->NXWMessageDlg(c, t, type, b, h, d);
    };

    auto *mainLayout = new TAlignLayout(pnlDlgMain);
    buildToolbar();
    buildPlaces();
    buildCentre();
    buildButtonRow();
    mainLayout->SetAlign(Panel1, alTop);
    mainLayout->SetAlign(Panel7, alLeft);
    mainLayout->SetAlign(Splitter, alClient);
    btnOK->hide();
    btnOK->show();
    setHelpContexts();

    // The history is stored by PosSaverSaving and restored by PosSaverRestoring under their own
    // numbered keys.
    mruFolder = new TMRUFileList(this);
    mruFolder->AutoSave = false;
    mruFolder->SetMaximum(kHistoryMaximum);
    popFolder = new QMenu(this);
    popFolder->setObjectName(QStringLiteral("popFolder"));

    // Single-shot: each start gives one PageTimerFired call 100 ms later; Initialize and the
    // destructor stop it.
    timPageChange = new QTimer(this);
    timPageChange->setSingleShot(true);
    timPageChange->setInterval(100);
    connect(timPageChange, &QTimer::timeout, this, [this] { PageTimerFired(); });

    // Raster, PDF and CAD previews come back from the worker on separate signals, each to its own
    // handler; the destructor deletes the worker first.
    fWorker = new TPreviewWorker(this);
    connect(fWorker, &TPreviewWorker::RasterReady, this, [this](const TRasterPreview &r) { LeadPreviewReady(r); });
    connect(fWorker, &TPreviewWorker::PdfReady, this, [this](const TPdfPreview &r) { VectorPreviewReady(r); });
    connect(fWorker, &TPreviewWorker::CadReady, this, [this](const TCadPreview &r) { CadPreviewReady(r); });
    connect(afsDialog, &TAdvFormStyler::StyleChanged, this, [this](TTMSStyle style) { afsDialogChange(style); });

    // A dialog closed with any result other than mrOk, or with no settings store, writes nothing,
    // so Cancel leaves the stored placement, history and last path as they were.
    OnClose = [this](TCloseAction &) {
        if (ModalResult() == mrOk && HasSettingsStore())
            PosSaver->Save();
    };
    // Initialize comes after the worker and the timer are made, since it cancels the one and stops
    // the other.
    Initialize();
    UpdateHistoryButtons();
}

TdlgShellOpenAdv::~TdlgShellOpenAdv()
{
    // A preview still being read must not arrive in a half-destroyed dialog.
    delete fWorker;
    fWorker = nullptr;
    timPageChange->stop();
    // The controls are freed by the base classes, after this part of the dialog is gone: what they signal while
    // they go (a selection cleared, a text changed) must not reach it.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

void TdlgShellOpenAdv::buildToolbar()
{
    Panel1 = new QWidget(pnlDlgMain);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->resize(width(), kToolbarHeight);
    // Its Resize events reach eventFilter, which lays the toolbar out again through layoutToolbar.
    Panel1->installEventFilter(this);

    AeroWizardButton1 = new QWidget(Panel1);
    BackBtn = toolButton(QStringLiteral("Back"), QStyle::SP_ArrowBack, AeroWizardButton1);
    ForwardBtn = toolButton(QStringLiteral("Forward"), QStyle::SP_ArrowForward, AeroWizardButton1);
    RecentBtn = toolButton(QStringLiteral("Recent Folders"), QStyle::SP_ArrowDown, AeroWizardButton1);
    // The recent-folders button is 16 wide, so the group holding the three buttons is 26 + 26 + 16
    // = 68 wide.
    RecentBtn->resize(16, kToolButtonWidth);
    ForwardBtn->move(kToolButtonWidth, 0);
    RecentBtn->move(2 * kToolButtonWidth, 0);
    AeroWizardButton1->resize(2 * kToolButtonWidth + 16, kToolButtonWidth);
    connect(BackBtn, &QToolButton::clicked, this, [this] { HistoryBack(); });
    connect(ForwardBtn, &QToolButton::clicked, this, [this] { HistoryForward(); });
    // The menu is rebuilt at each click so it lists the history as it stands, and it opens just
    // below the button.
    connect(RecentBtn, &QToolButton::clicked, this, [this] {
        RebuildFolderMenu();
        popFolder->popup(RecentBtn->mapToGlobal(QPoint(0, RecentBtn->height())));
    });

    JamShellCombo1 = new TNXWJamShellCombo(Panel1);
    MoveUpBtn = toolButton(QStringLiteral("Move Up"), QStyle::SP_FileDialogToParent, Panel1);
    NewFolderBtn = toolButton(QStringLiteral("New Folder"), QStyle::SP_FileDialogNewFolder, Panel1);
    NewFolderBtn->hide();
    ListBtn = toolButton(QStringLiteral("List View"), QStyle::SP_FileDialogListView, Panel1);
    DetailsBtn = toolButton(QStringLiteral("Detail View"), QStyle::SP_FileDialogDetailedView, Panel1);
    // List and Detail are the toolbar's only auto-exclusive buttons, so checking one unchecks the
    // other; Preview is checkable on its own.
    for (QToolButton *b : {ListBtn, DetailsBtn})
        b->setCheckable(true);
    ListBtn->setAutoExclusive(true);
    DetailsBtn->setAutoExclusive(true);
    ListBtn->setChecked(true);
    PreviewBtn = toolButton(QStringLiteral("Show Preview"), QStyle::SP_FileDialogContentsView, Panel1);
    PreviewBtn->setCheckable(true);
    PreviewBtn->setChecked(true);
    HelpBtn = toolButton(QStringLiteral("Help"), QStyle::SP_DialogHelpButton, Panel1);

    connect(MoveUpBtn, &QToolButton::clicked, this, [this] {
        QDir dir(JamShellList1->Path());
        // At the top of a drive cdUp fails and the dialog stays where it is.
        if (dir.cdUp())
            GoToFolder(dir.absolutePath());
    });
    connect(ListBtn, &QToolButton::clicked, this, [this] { ApplyViewStyle(kViewStyleList); });
    connect(DetailsBtn, &QToolButton::clicked, this, [this] { ApplyViewStyle(kViewStyleReport); });
    connect(PreviewBtn, &QToolButton::toggled, this, [this] { ApplyPreviewToggle(); });
    connect(HelpBtn, &QToolButton::clicked, this, [this] { FormHelp(HelpContext); });
}

void TdlgShellOpenAdv::buildPlaces()
{
    // The places scroll on a dialog too low for all of them (a small screen, a large scaling).
    auto *scroll = new QScrollArea(pnlDlgMain);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Panel7 = scroll;
    Panel7->setObjectName(QStringLiteral("Panel7"));
    auto *places = new QWidget;
    sbMyDocs = placeButton(QStringLiteral("Documents"), QStyle::SP_DirHomeIcon, places);
    sbDesktop = placeButton(QStringLiteral("Desktop"), QStyle::SP_DesktopIcon, places);
    sbMyComp = placeButton(QStringLiteral("Computer"), QStyle::SP_ComputerIcon, places);
    sbCustom = placeButton(QStringLiteral("Drawings"), QStyle::SP_DirIcon, places);
    sbTemp = placeButton(QStringLiteral("Temp"), QStyle::SP_DirClosedIcon, places);
    // Buttons are 62 high with 4 between them: their tops are 4, 70, 136, 202 and 268, leaving top
    // at 334, the height the column gets.
    int top = 4;
    for (QToolButton *b : {sbMyDocs, sbDesktop, sbMyComp, sbCustom, sbTemp}) {
        b->setGeometry(4, top, kPlacesWidth - 8, kPlaceHeight);
        top += kPlaceHeight + 4;
        // The Drawings button is left out here: it has its own handler and an event filter that
        // notes whether Alt was held.
        if (b != sbCustom)
            connect(b, &QToolButton::clicked, this, [this, b] { PlaceClicked(b); });
    }
    places->resize(kPlacesWidth, top);
    scroll->setWidget(places);
    // As wide as the places and a scroll bar beside them, whatever width their captions gave them.
    places->installEventFilter(this);
    fitPlacesWidth();
    sbCustom->installEventFilter(this);
    connect(sbCustom, &QToolButton::clicked, this, [this] { CustomClicked(); });
}

void TdlgShellOpenAdv::fitPlacesWidth()
{
    // The column is the places' own width plus the scroll bar's hinted width, e.g. 84 + 17 = 101,
    // whether or not the bar shows.
    auto *scroll = static_cast<QScrollArea *>(Panel7);
    if (QWidget *places = scroll->widget())
        Panel7->setFixedWidth(places->width() + scroll->verticalScrollBar()->sizeHint().width());
}

void TdlgShellOpenAdv::buildCentre()
{
    Splitter = new QSplitter(Qt::Horizontal, pnlDlgMain);
    Splitter->setChildrenCollapsible(false);
    JamShellTree1 = new TShellTree(Splitter);
    pnlList = new QWidget(Splitter);
    pnlList->setObjectName(QStringLiteral("pnlList"));
    JamShellList1 = new TShellList(pnlList);
    auto *listLayout = new TAlignLayout(pnlList);
    listLayout->SetAlign(JamShellList1, alClient);
    pnlList->installEventFilter(this);
    // The details header is shown from the start; ApplyViewStyle shows it again at each style
    // change.
    JamShellList1->DetailView()->header()->setVisible(true);
    // Both views' viewports are watched for button releases, double clicks and tooltips, which
    // eventFilter turns into previews and full-path hints.
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(JamShellList1->ListView()),
                                    static_cast<QAbstractItemView *>(JamShellList1->DetailView())})
        view->viewport()->installEventFilter(this);

    pnlPreview = new QWidget(Splitter);
    pnlPreview->setObjectName(QStringLiteral("pnlPreview"));
    pnlPreview->setMinimumWidth(kMinPreviewWidth);
    pnlPreview->resize(fPreviewWidth, RoundHalfEven((224.0 * 17 - 68) / 22));
    LEADImage1->setParent(pnlPreview);
    LEADImage1->hide();
    FsgPaintBox->setParent(pnlPreview);
    FsgPaintBox->hide();
    lblLoadError = new QLabel(QStringLiteral("Unable to Load Drawing"), pnlPreview);
    lblLoadError->setAlignment(Qt::AlignCenter);
    lblLoadError->setWordWrap(true);
    lblLoadError->hide();
    agbAlreadyOpen = new QWidget(pnlPreview);
    lblAlreadyOpened = new QLabel(QStringLiteral("Drawing Already Opened"), agbAlreadyOpen);
    QFont bold = font();
    bold.setBold(true);
    // A font sized in points reports a pixel size of -1, so then the bold label gets 13 pixels; a
    // pixel-sized font gets two pixels more.
    bold.setPixelSize(font().pixelSize() > 0 ? font().pixelSize() + 2 : 13);
    lblAlreadyOpened->setFont(bold);
    lblAlreadyOpened->setStyleSheet(QStringLiteral("color: red"));
    lblAlreadyOpened->adjustSize();
    agbAlreadyOpen->resize(fPreviewWidth, lblAlreadyOpened->height() + 8);
    agbAlreadyOpen->hide();
    auto *previewLayout = new TAlignLayout(pnlPreview);
    previewLayout->SetAlign(agbAlreadyOpen, alBottom);
    previewLayout->SetAlign(LEADImage1, alClient);
    previewLayout->SetAlign(FsgPaintBox, alClient);
    pnlPreview->installEventFilter(this);
    agbAlreadyOpen->installEventFilter(this);

    // Only the file list stretches when the splitter changes size; the tree and the preview keep
    // their widths, which start at 200, 400 and the preview width.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setStretchFactor(2, 0);
    Splitter->setSizes({kDefaultTreeWidth, 400, fPreviewWidth});

    // The tree, the list and the path combo share one link; GoToFolder sets the path through it.
    JamShellLink1 = new TShellLink(this);
    JamShellLink1->SetTree(JamShellTree1);
    JamShellLink1->SetList(JamShellList1);
    JamShellLink1->SetCombo(JamShellCombo1);
    connect(JamShellList1, &TShellList::SelectionChanged, this, [this] { PostPreviewSelected(); });
    // The names of a folder just read get their column's room.
    connect(JamShellList1, &TShellList::DirectoryLoaded, this, [this] {
        if (PreviewBtn->isChecked())
            fitNameColumn();
    });
    // A dialog made narrower (not a handle dragged) keeps the list's room.
    Splitter->installEventFilter(this);
    connect(JamShellList1, &TShellList::DefaultVerb, this, [this](const QString &p) { DefaultVerb(p); });
}

void TdlgShellOpenAdv::buildButtonRow()
{
    SetButtonsAlign(alBottom);
    pnlButtons->resize(pnlButtons->width(), kButtonRowHeight);
    pnlButtons->setMinimumHeight(kButtonRowHeight);
    // OK has no modal result of its own: OKClick decides, and closes the dialog through
    // SetModalResult(mrOk) only for an accepted drawing.
    btnOK->ModalResult = 0;
    btnOK->SetDefault(true);
    btnCancel->SetDefault(false);
    connect(btnOK, &QPushButton::clicked, this, [this] { OKClick(btnOK); });

    lblFileName = new QLabel(QStringLiteral("File &name:"), pnlButtons);
    FilenameEd = new QLineEdit(pnlButtons);
    lblFileName->setBuddy(FilenameEd);
    lblFileType = new QLabel(QStringLiteral("Files of &type:"), pnlButtons);
    TypeCb = new TAdvComboBox(pnlButtons);
    lblFileType->setBuddy(TypeCb);
    connect(FilenameEd, &QLineEdit::textEdited, this, [this] { FilenameEdited(); });
    // Changing the type refilters the list at once through ApplyFileTypeFilter.
    connect(TypeCb, &QComboBox::currentIndexChanged, this, [this] { ApplyFileTypeFilter(); });

    OpenPagesBtn = new TNXWAdvGlowButton(QStringLiteral("Pages"), pnlButtons);
    OpenPagesBtn->setToolTip(QStringLiteral("Open all pages of the selected file."));
    OpenFilesBtn = new TNXWAdvGlowButton(QStringLiteral("Files"), pnlButtons);
    OpenFilesBtn->setToolTip(QStringLiteral("Open all files in the folder of the same type as the selected file."));
    // Pages and Files start disabled and share one size.
    for (TAdvGlowButton *b : {OpenPagesBtn, OpenFilesBtn}) {
        b->resize(kButtonWidth, kButtonHeight);
        b->setEnabled(false);
    }
    connect(OpenPagesBtn, &QPushButton::clicked, this, [this] { OKClick(OpenPagesBtn); });
    connect(OpenFilesBtn, &QPushButton::clicked, this, [this] { OKClick(OpenFilesBtn); });

    pnlPage = new QWidget(pnlButtons);
    pnlPage->setObjectName(QStringLiteral("pnlPage"));
    lblPage = new QLabel(QStringLiteral("Page:"), pnlPage);
    sePage = new TNXWAdvSpinEdit(pnlPage);
    // The page spin starts with a single page; pnlPage and the layout chooser start hidden.
    sePage->setRange(1, 1);
    lblLayout = new QLabel(QStringLiteral("Layout:"), pnlPage);
    cmbLayouts = new QComboBox(pnlPage);
    cmbLayouts->setMinimumWidth(100);
    cmbLayouts->setMaximumWidth(200);
    lblLayout->hide();
    cmbLayouts->hide();
    pnlPage->hide();
    connect(sePage, &QSpinBox::valueChanged, this, [this] { PageChanged(); });
    // Only the estimator's choice switches the layout; filling the list does not.
    connect(cmbLayouts, &QComboBox::activated, this, [this](int entry) { LayoutChosen(entry); });
    setTabOrder(FilenameEd, TypeCb);
    setTabOrder(TypeCb, btnOK);
    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, OpenPagesBtn);
    setTabOrder(OpenPagesBtn, OpenFilesBtn);
    layoutButtonRow();
}

void TdlgShellOpenAdv::setHelpContexts()
{
    // Controls not listed here take the topic of their nearest listed parent in OfferContextHelp.
    // The filters below are installed after the build methods have run, so only widgets that exist
    // at that point are watched.
    fHelpContexts = {{btnOK, 1170},         {OpenFilesBtn, 1180}, {OpenPagesBtn, 1190}, {MoveUpBtn, 5210},
                     {PreviewBtn, 5230},    {sbTemp, 5240},       {JamShellList1, 5250}, {TypeCb, 5260},
                     {pnlPage, 5270},       {Panel1, 5280},       {btnCancel, 5290},    {AeroWizardButton1, 5850},
                     {JamShellTree1, 5860}};
    // Every control that can be clicked is watched: in context-help mode its click opens help instead.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

// ---------------------------------------------------------------------------------------------------------------
// Properties

void TdlgShellOpenAdv::Initialize()
{
    // Cancelling the worker and clearing the pending preview first keeps a preview asked for
    // earlier from landing after the reset.
    fWorker->Cancel();
    fPendingPreview.clear();
    fLoadedFileLEAD.clear();
    // -1 marks no page loaded for each of the three loaders, and fo_None marks no last open and an
    // empty buffer.
    fLoadedPageLEAD = -1;
    fLoadedFileAcrobat.clear();
    fLoadedPageAcrobat = -1;
    fLoadedFileCAD.clear();
    fLoadedPageCAD = -1;
    fLayoutEntries.clear();
    fXRefSearchList.clear();
    ForgetVectorFile();
    fPageOneHeld = false;
    timPageChange->stop();
    fIgnorePageChange = false;
    fLastOpen = fo_None;
    fLEADBufferContents = fo_None;
    fSelItemPath.clear();
    fInitialPath.clear();
    fLoadAllPages = false;
    fLoadAllFiles = false;
    // The page renderer is linked in, so the document object is always there to be made.
    QuickPDF();
    // The image uses the PDF library only when the default PDF open mode is fo_Vector.
    LEADImage1->SetUsingPDFLibrary(fDefaultPDFOpen == fo_Vector);
}

QString TdlgShellOpenAdv::FileName() const
{
    // The list's selected path, not the text of the file-name field.
    return JamShellList1->SelectedPath();
}

QString TdlgShellOpenAdv::Filter() const
{
    QStringList entries;
    for (int i = 0; i < TypeCb->count(); ++i)
        entries << TypeCb->itemText(i);
    // The type entries joined with '|', one per combo item; SetFilter splits a filter back into
    // items through OpenFilterEntries.
    return entries.join(u'|');
}

void TdlgShellOpenAdv::SetFilter(const QString &value)
{
    TypeCb->clear();
    TypeCb->addItems(OpenFilterEntries(value));
}

int TdlgShellOpenAdv::FilterIndex() const
{
    return TypeCb->currentIndex();
}

void TdlgShellOpenAdv::SetFilterIndex(int value)
{
    // An index outside the combo's items leaves the current type as it is.
    if (value >= 0 && value < TypeCb->count())
        TypeCb->setCurrentIndex(value);
}

QString TdlgShellOpenAdv::CustomButtonCaption() const
{
    return sbCustom->text();
}

void TdlgShellOpenAdv::SetCustomButtonCaption(const QString &value)
{
    sbCustom->setText(value);
}

void TdlgShellOpenAdv::SetIsLookup(bool value)
{
    fIsLookup = value;
    // In lookup mode OK is disabled.
    btnOK->setEnabled(!value);
}

void TdlgShellOpenAdv::SetLocateName(const QString &value)
{
    // The same name changes nothing; an empty one restores the plain caption.
    if (value == fLocateName)
        return;
    fLocateName = value;
    SetCaption(value.isEmpty() ? QStringLiteral("Open Drawing File") : QStringLiteral("Locate Drawing File: ") + value);
}

bool TdlgShellOpenAdv::SingleFileMode() const
{
    // Pages and Files are hidden and shown together, so the Pages button alone answers for both.
    return OpenPagesBtn->isHidden();
}

void TdlgShellOpenAdv::SetSingleFileMode(bool value)
{
    OpenPagesBtn->setHidden(value);
    OpenFilesBtn->setHidden(value);
    layoutButtonRow();
}

bool TdlgShellOpenAdv::PreviewEnabled() const
{
    return PreviewBtn->isChecked();
}

void TdlgShellOpenAdv::SetPreviewEnabled(bool value)
{
    // The preview turns on only while its button is offered; with the button hidden it stays off
    // whatever value is asked for.
    PreviewBtn->setChecked(value && fShowPreviewButton);
    ApplyPreviewToggle();
}

void TdlgShellOpenAdv::SetShowPreviewButton(bool value)
{
    fShowPreviewButton = value;
    PreviewBtn->setVisible(value);
    if (!value)
        PreviewBtn->setChecked(false);
    layoutToolbar();
}

void TdlgShellOpenAdv::SetShowListHint(bool value)
{
    fShowListHint = value;
}

int TdlgShellOpenAdv::Page() const
{
    // A CAD file reports its default layout, a DWF file its chosen layout counted from 1 (index 2
    // gives page 3, no choice gives 0), and any other file the spin value.
    if (fFileType == qzft_CAD)
        return DefaultLayout();
    if (fFileType == qzft_CAD2)
        return cmbLayouts->currentIndex() + 1;
    return sePage->value();
}

void TdlgShellOpenAdv::SetPage(int value)
{
    // The reverse of Page for a DWF file: page 3 chooses layout index 2, but only while the layout
    // combo is shown; otherwise the spin takes the value.
    if (fFileType == qzft_CAD2 && !cmbLayouts->isHidden()) {
        cmbLayouts->setCurrentIndex(value - 1);
        return;
    }
    sePage->setValue(value);
}

int TdlgShellOpenAdv::PageCount() const
{
    // A DWF file counts its layouts; every other file gives the spin's maximum.
    if (fFileType == qzft_CAD2 && !cmbLayouts->isHidden())
        return cmbLayouts->count();
    return sePage->maximum();
}

QStringList TdlgShellOpenAdv::FolderHistory() const
{
    return mruFolder->Items();
}

// ---------------------------------------------------------------------------------------------------------------
// Settings

bool TdlgShellOpenAdv::HasSettingsStore() const
{
    // A dialog nobody gave a store keeps its settings for this run only.
    return UseINI() ? !INIFile().isEmpty() : !RegKey().isEmpty();
}

void TdlgShellOpenAdv::SetINIFile(const QString &value)
{
    // An empty name or the one already set is ignored, so the settings are read once per file.
    if (value == INIFile() || value.isEmpty())
        return;
    TdlgAdvBasePanelNP::SetINIFile(value);
    BusyDialog1().SetINIFile(value);
    PosSaver->OpenFiles();
    // The settings files are closed when this method leaves, whichever branch it takes.
    const tvxl::ScopeExit close([this] { PosSaver->closeFiles(true); });
    PreviewBtn->setChecked(PosSaver->restoreBool(QStringLiteral("Show Preview Panel"), true) && fShowPreviewButton);
    fInitialPath = PosSaver->restoreString(QStringLiteral("Last Drawing Path"), QString());
    // With the preview off the dialog loses the preview's width, but not below its base width: 880
    // wide with a 225 preview becomes 655, or fFormBaseWidth if that is larger.
    if (!PreviewBtn->isChecked()) {
        pnlPreview->hide();
        setMinimumWidth(fFormBaseWidth);
        resize(std::max(fFormBaseWidth, width() - fPreviewWidth), height());
    }
}

void TdlgShellOpenAdv::SetINISection(const QString &value)
{
    TdlgAdvBasePanelNP::SetINISection(value);
    // The busy dialog gets its own section: a section "X" gives "X - Busy Dialog".
    BusyDialog1().SetINISection(value + QStringLiteral(" - Busy Dialog"));
}

void TdlgShellOpenAdv::PosSaverRestoring(void *Sender)
{
    TdlgAdvBasePanelNP::PosSaverRestoring(Sender);
    // Items are added from 10 down to 1, so item 1, which PosSaverSaving writes from the head of
    // the history, is added last; empty entries are skipped.
    for (int n = kHistoryStored; n >= 1; --n) {
        const QString folder = PosSaver->restoreString(QStringLiteral("Folder List Item %1").arg(n), QString());
        if (!folder.isEmpty())
            mruFolder->AddItem(folder);
    }
    // Index 0 is the newest folder: Forward is off, and Back is on once there are two folders.
    fFolderListIndex = 0;
    UpdateHistoryButtons();
    const int tree = storedWidth(PosSaver->restoreInteger(QStringLiteral("Tree Width"), kDefaultTreeWidth),
                                 kDefaultTreeWidth);
    PreviewBtn->setChecked(fShowPreviewButton &&
                           PosSaver->restoreBool(QStringLiteral("Show Preview Panel"), true));
    QList<int> sizes = Splitter->sizes();
    sizes[0] = tree;
    // A stored preview width is read only while the preview shows, and never below 223: a stored
    // 100 gives 223.
    if (PreviewBtn->isChecked())
        sizes[2] = std::max(kMinPreviewWidth,
                            storedWidth(PosSaver->restoreInteger(QStringLiteral("Preview Width"),
                                                                 kDefaultPreviewWidth),
                                        kDefaultPreviewWidth));
    Splitter->setSizes(sizes);
    if (fInitialPath.isEmpty())
        fInitialPath = PosSaver->restoreString(QStringLiteral("Last Drawing Path"), QStringLiteral("C:\\"));
    int style = PosSaver->restoreInteger(QStringLiteral("View Style"), kViewStyleReport);
    if (style != kViewStyleList && style != kViewStyleReport)
        style = kViewStyleReport;
    ApplyViewStyle(style);
    // The Acrobat nag count starts at 1 when nothing is stored.
    FAcrobatNagCount = PosSaver->restoreInteger(QStringLiteral("Acrobat Nag Count"), 1);
}

void TdlgShellOpenAdv::PosSaverSaving(void *Sender)
{
    TdlgAdvBasePanelNP::PosSaverSaving(Sender);
    const QStringList &history = mruFolder->Items();
    // At most 10 items are written, and a shorter history writes no key above its length.
    for (int n = 1; n <= std::min<int>(kHistoryStored, history.size()); ++n)
        PosSaver->saveString(QStringLiteral("Folder List Item %1").arg(n), history[n - 1]);
    PosSaver->saveInteger(QStringLiteral("Tree Width"), Splitter->sizes().value(0));
    PosSaver->saveBool(QStringLiteral("Show Preview Panel"), PreviewBtn->isChecked());
    // The preview width is written only while the preview shows, so a hidden preview keeps the
    // width last saved.
    if (PreviewBtn->isChecked())
        PosSaver->saveInteger(QStringLiteral("Preview Width"), Splitter->sizes().value(2));
    PosSaver->saveString(QStringLiteral("Last Drawing Path"), fInitialPath);
    PosSaver->saveInteger(QStringLiteral("View Style"),
                          JamShellList1->ViewStyle() == TShellList::vsList ? kViewStyleList : kViewStyleReport);
    PosSaver->saveInteger(QStringLiteral("Acrobat Nag Count"), FAcrobatNagCount);
    // Height Adjusted is always written as false.
    PosSaver->saveBool(QStringLiteral("Height Adjusted"), false);
}

// ---------------------------------------------------------------------------------------------------------------
// Showing and layout

void TdlgShellOpenAdv::FormShow()
{
    TdlgAdvBasePanelNP::FormShow();
    // Placement and settings are restored at every showing, before the starting folder is chosen.
    if (HasSettingsStore())
        PosSaver->Restore();
    FAcrobatNagShown = false;
    // The dialog moves only when the list is not already at the cleaned initial path; a path that
    // is no folder here falls back to Documents.
    if (JamShellList1->Path() != QDir::cleanPath(fInitialPath)) {
        // A folder stored on another system (another case, backslashes) is looked for here; the text stays.
        const QString folder = QFileInfo(fInitialPath).isDir() ? fInitialPath : LocalFileName(fInitialPath);
        GoToFolder(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : ShellPlacePath(TShellPlace::Documents));
    }
    // Selection, pending preview, loaded vector document and file-name text are cleared, so
    // nothing from the last showing is previewed again.
    JamShellList1->ListView()->selectionModel()->clear();
    ApplyFileTypeFilter();
    fWorker->Cancel();
    fPendingPreview.clear();
    fLoadedDocVector = -1;
    fSelItemPath.clear();
    FilenameEd->clear();
    LEADImage1->hide();
    FsgPaintBox->hide();
    pnlPage->hide();
    fIgnorePageChange = false;
    ApplyPreviewToggle();
    // The five place buttons share one font, small enough for "Documents" to fit.
    QFont f = sbMyDocs->font();
    // The size drops a point at a time until "Documents" fits the button less two pixels, stopping
    // at 4 points; a font sized in pixels reports -1 points and is left alone.
    while (f.pointSizeF() > 4 && QFontMetrics(f).horizontalAdvance(sbMyDocs->text()) > sbMyDocs->width() - 2)
        f.setPointSizeF(f.pointSizeF() - 1);
    for (QToolButton *b : {sbMyDocs, sbDesktop, sbMyComp, sbCustom, sbTemp})
        b->setFont(f);
}

void TdlgShellOpenAdv::FormActivate()
{
    TdlgAdvBasePanelNP::FormActivate();
    // The list's view takes the focus, so keys go to the files first.
    JamShellList1->View()->setFocus();
}

void TdlgShellOpenAdv::layoutToolbar()
{
    // Returns while the toolbar's last button is not yet made.
    if (!HelpBtn)
        return;
    const int w = kToolButtonWidth;
    const int y = (Panel1->height() - w) / 2;
    AeroWizardButton1->move(8, y);
    // comboLeft is 8 + 68 + 8 = 84.
    const int comboLeft = AeroWizardButton1->x() + AeroWizardButton1->width() + 8;
    JamShellCombo1->move(comboLeft, y);
    JamShellCombo1->resize(JamShellCombo1->width(), w);
    const QList<QToolButton *> tools = {MoveUpBtn, ListBtn, DetailsBtn, PreviewBtn, HelpBtn};
    // The gap before each tool button, left to right.
    const QList<int> gaps = {8, 8, 1, 8, 24};
    // With room, the combo is 400 wide and the buttons follow it; with comboLeft at 84 that needs
    // a panel wider than 84 + 130 + 33 + 400 = 647. Otherwise the buttons are placed from the
    // right edge leftwards and the combo takes what is left, at least 40.
    if (Panel1->width() - (comboLeft + 5 * w) - 33 > 400) {
        JamShellCombo1->resize(400, w);
        int x = comboLeft + 400;
        for (int i = 0; i < tools.size(); ++i) {
            x += gaps[i];
            tools[i]->move(x, y);
            x += w;
        }
    } else {
        int x = Panel1->width() - 8;
        for (int i = int(tools.size()) - 1; i >= 0; --i) {
            x -= w;
            tools[i]->move(x, y);
            x -= i > 0 ? gaps[i] : 0;
        }
        JamShellCombo1->resize(std::max(40, MoveUpBtn->x() - 8 - comboLeft), w);
    }
}

void TdlgShellOpenAdv::pnlButtonsResize()
{
    TdlgAdvBasePanelNP::pnlButtonsResize();
    layoutButtonRow();
}

void TdlgShellOpenAdv::layoutButtonRow()
{
    // Returns while the page panel is not yet made.
    if (!pnlPage)
        return;
    const int row1 = 8, row2 = row1 + kButtonHeight + 6;
    // The page panel lines up under the preview, as wide as it but at least 223, and is 276 wide
    // without it.
    const int pageWidth = PreviewBtn->isChecked() ? std::max(kMinPreviewWidth, pnlPreview->width())
                                                  : kPagePanelWithoutPreview;
    pnlPage->setGeometry(pnlButtons->width() - pageWidth, 0, pageWidth, pnlButtons->height());
    lblPage->setGeometry(8, row1, 44, kButtonHeight);
    sePage->setGeometry(56, row1 + 5, 80, 24);
    lblLayout->setGeometry(8, row1, 44, kButtonHeight);
    // The layout combo fits between the label and the margin, 100 to 200 wide: a page panel of 276
    // gives 204, held to 200.
    const int layoutWidth = std::clamp(pageWidth - 16 - 56, 100, 200);
    cmbLayouts->setGeometry(pageWidth - 16 - layoutWidth, row1 + 5, layoutWidth, 24);
    // Columns are placed right to left: Pages and Files next to the page panel when shown, then OK
    // and Cancel, and the name and type fields fill the rest, at least 40 wide.
    int column = pnlPage->x() - 8 - kButtonWidth;
    if (!OpenPagesBtn->isHidden()) {
        OpenPagesBtn->move(column, row1);
        OpenFilesBtn->move(column, row2);
        column -= 8 + kButtonWidth;
    }
    btnOK->move(column, row1);
    btnCancel->move(column, row2);
    const int editLeft = 8 + kLabelWidth;
    const int editWidth = std::max(40, column - 8 - editLeft);
    lblFileName->setGeometry(8, row1, kLabelWidth, kButtonHeight);
    FilenameEd->setGeometry(editLeft, row1 + 5, editWidth, 24);
    lblFileType->setGeometry(8, row2, kLabelWidth, kButtonHeight);
    TypeCb->setGeometry(editLeft, row2 + 5, editWidth, 24);
}

void TdlgShellOpenAdv::listPanelResize()
{
    // With the preview hidden the name column and the button row are left as they are.
    if (!PreviewBtn->isChecked())
        return;
    fitNameColumn();
    layoutButtonRow();
}

void TdlgShellOpenAdv::fitNameColumn()
{
    // The details' name column takes half the list, or what the names shown need where that is more, within what
    // the list view can use: a name is read whole before the size beside it.
    QTreeView *details = JamShellList1->DetailView();
    int need = 0;
    if (const QAbstractItemModel *model = details->model()) {
        const QModelIndex folder = details->rootIndex();
        // The first rows are enough to size a column: a folder of many thousands is not measured name by name.
        const int rows = std::min(model->rowCount(folder), 2000);
        for (int r = 0; r < rows; ++r)
            need = std::max(need, details->sizeHintForIndex(model->index(r, 0, folder)).width());
        if (details->rootIsDecorated())
            need += details->indentation();
    }
    const int usable = std::max(50, details->viewport()->width() - 2);
    // A 600-wide list with names needing 180 and a 580 viewport gives max(300, 180) = 300, which
    // lies within 50 and min(750, 578).
    const int name = std::clamp(std::max(pnlList->width() / 2, need), 50, std::min(750, usable));
    QHeaderView *header = details->header();
    // The section is resized only when its width changes.
    if (header->sectionSize(0) != name)
        header->resizeSection(0, name);
}

void TdlgShellOpenAdv::fitCentreWidths()
{
    // On a narrow dialog (a small screen, a large scaling) the folder tree gives the file list room for its names:
    // the list keeps a third of the centre at least, the tree down to a fifth.
    QList<int> sizes = Splitter->sizes();
    // Nothing moves with fewer than three panes or with the preview hidden.
    if (sizes.size() < 3 || !pnlPreview->isVisible())
        return;
    // Sizes 200, 150, 225: the centre is 575, the list is 191 - 150 = 41 short, the tree may give
    // 200 - 115 = 85, so 41 moves and the sizes become 159, 191, 225.
    const int centre = sizes[0] + sizes[1] + sizes[2];
    const int short_ = centre / 3 - sizes[1];
    const int fromTree = std::clamp(short_, 0, std::max(0, sizes[0] - centre / 5));
    if (fromTree <= 0)
        return;
    sizes[0] -= fromTree;
    sizes[1] += fromTree;
    Splitter->setSizes(sizes);
}

bool TdlgShellOpenAdv::event(QEvent *event)
{
    // The preview-selected message is handled here and not passed on to the base class.
    if (event->type() == MessageEventType(WM_PREVIEW_SELECTED)) {
        PreviewSelected();
        return true;
    }
    return TdlgAdvBasePanelNP::event(event);
}

bool TdlgShellOpenAdv::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusOut:
        // The file-name field left for another control of the dialog: the typed name is complete.
        if (watched == FilenameEd && !fDeferredReferencesFile.isEmpty() && !PreviewPending() &&
            static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason &&
            static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason &&
            JamShellList1->SelectedPath() == fDeferredReferencesFile && !AskDeferredReferences())
            btnOK->setEnabled(false);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // In help mode a press on a control opens its topic and is consumed.
        if (ScreenCursor() == crHelp && watched->isWidgetType() && OfferContextHelp(static_cast<QWidget *>(watched)))
            return true;
        // Alt is noted at the press and kept through the release, so CustomClicked sees it even if
        // Alt is let go in between.
        if (watched == sbCustom)
            fCustomAlt = static_cast<QMouseEvent *>(event)->modifiers().testFlag(Qt::AltModifier);
        break;
    case QEvent::MouseButtonRelease:
        // In help mode releases are swallowed as well.
        if (ScreenCursor() == crHelp)
            return true;
        if (watched == sbCustom)
            fCustomAlt = fCustomAlt || static_cast<QMouseEvent *>(event)->modifiers().testFlag(Qt::AltModifier);
        // A released button on the list selects (a double click's second release does not).
        if ((watched == JamShellList1->ListView()->viewport() || watched == JamShellList1->DetailView()->viewport()) &&
            !fDoubleClicking)
            PostPreviewSelected();
        // The double-click flag lasts only until the next release.
        fDoubleClicking = false;
        break;
    case QEvent::ToolTip:
        // The list's hints name the item under the pointer in full, and only when asked for.
        if (watched == JamShellList1->ListView()->viewport() || watched == JamShellList1->DetailView()->viewport()) {
            auto *help = static_cast<QHelpEvent *>(event);
            const QModelIndex index = JamShellList1->View()->indexAt(help->pos());
            if (fShowListHint && index.isValid())
                QToolTip::showText(help->globalPos(), JamShellList1->Model()->filePath(index),
                                   static_cast<QWidget *>(watched));
            else
                QToolTip::hideText();
            // The views' tooltip events are always consumed, so a view's own hint never shows.
            return true;
        }
        break;
    case QEvent::Resize:
        if (Panel7 && watched == static_cast<QScrollArea *>(Panel7)->widget())
            fitPlacesWidth();
        else if (watched == Panel1)
            layoutToolbar();
        else if (watched == pnlList)
            listPanelResize();
        else if (watched == Splitter)
            fitCentreWidths();
        else if (watched == pnlPreview) {
            lblLoadError->setGeometry(0, 0, pnlPreview->width(), pnlPreview->height());
            layoutButtonRow();
        } else if (watched == agbAlreadyOpen)
            lblAlreadyOpened->move((agbAlreadyOpen->width() - lblAlreadyOpened->width()) / 2, 4);
        break;
    default:
        break;
    }
    // Set after the switch, so the flag affects the release that follows the double click, not the
    // double click itself.
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == JamShellList1->ListView()->viewport() || watched == JamShellList1->DetailView()->viewport()))
        fDoubleClicking = true;
    // Events not consumed above still reach the base class's filter.
    return TdlgAdvBasePanelNP::eventFilter(watched, event);
}

void TdlgShellOpenAdv::keyPressEvent(QKeyEvent *event)
{
    // Shift+F1 asks what a control is: the next click opens its help topic.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::ShiftModifier) {
        SetScreenCursor(crHelp);
        event->accept();
        return;
    }
    TdlgAdvBasePanelNP::keyPressEvent(event);
}

bool TdlgShellOpenAdv::OfferContextHelp(QWidget *control)
{
    if (ScreenCursor() != crHelp)
        return false;
    // The control or the nearest of its parents that has a topic; controls without one open none.
    int context = 0;
    // The walk stops at the dialog itself, so only its controls and their panels can supply a
    // topic.
    for (QWidget *w = control; w && w != this && !context; w = w->parentWidget())
        context = fHelpContexts.value(w, 0);
    // The cursor is reset whether or not a topic is found: one Shift+F1 gives one help click.
    SetScreenCursor(crDefault);
    if (!HelpFile.isEmpty() && context != 0) {
        QString error;
        if (!ShowHelpContext(HelpFile, context, &error))
            DoMessage(QStringLiteral("Help"), error, mtError, {mbOK}, 0, mbOK);
    }
    // The click is consumed even when no topic opens.
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Navigation

void TdlgShellOpenAdv::GoToFolder(const QString &path)
{
    JamShellLink1->SetPath(path);
}

void TdlgShellOpenAdv::AddToHistory(const QString &path)
{
    if (path.isEmpty())
        return;
    // Each new folder puts the index back on the newest entry.
    mruFolder->AddItem(path);
    fFolderListIndex = 0;
    UpdateHistoryButtons();
}

void TdlgShellOpenAdv::UpdateHistoryButtons()
{
    const int count = int(mruFolder->Items().size());
    // Forward needs a newer folder (index above 0), Back an older one: with three folders, index 0
    // turns on only Back and index 2 only Forward.
    ForwardBtn->setEnabled(fFolderListIndex > 0);
    BackBtn->setEnabled(fFolderListIndex < count - 1);
}

void TdlgShellOpenAdv::HistoryBack()
{
    const QStringList &items = mruFolder->Items();
    // Back moves to older entries, toward the end of the list; at the oldest it only refreshes the
    // buttons.
    if (fFolderListIndex < items.size() - 1) {
        ++fFolderListIndex;
        GoToFolder(items[fFolderListIndex]);
    }
    UpdateHistoryButtons();
}

void TdlgShellOpenAdv::HistoryForward()
{
    if (fFolderListIndex > 0) {
        --fFolderListIndex;
        GoToFolder(mruFolder->Items()[fFolderListIndex]);
    }
    UpdateHistoryButtons();
}

void TdlgShellOpenAdv::RebuildFolderMenu()
{
    popFolder->clear();
    for (const QString &folder : mruFolder->Items()) {
        QAction *item = popFolder->addAction(folder);
        // A folder chosen from the menu is added to the history before the dialog goes there.
        connect(item, &QAction::triggered, this, [this, folder] {
            AddToHistory(folder);
            GoToFolder(folder);
        });
    }
}

void TdlgShellOpenAdv::PlaceClicked(QToolButton *button)
{
    // Computer is visited but never added to the history.
    if (button == sbMyComp) {
        GoToFolder(ShellPlacePath(TShellPlace::Computer));
        return;
    }
    QString folder;
    if (button == sbMyDocs)
        folder = ShellPlacePath(TShellPlace::Documents);
    else if (button == sbDesktop)
        folder = ShellPlacePath(TShellPlace::Desktop);
    else if (button == sbTemp)
        folder = ShellPlacePath(TShellPlace::Temp);
    if (folder.isEmpty())
        return;
    GoToFolder(folder);
    // For Desktop and Temp, pending events are processed before the list's path is read for the
    // history.
    if (button != sbMyDocs)
        QCoreApplication::processEvents();
    AddToHistory(JamShellList1->Path());
}

void TdlgShellOpenAdv::CustomClicked()
{
    // Alt held at the click, or noted by the event filter, offers to move the Drawings button to
    // the selected item's folder; the noted Alt is cleared either way.
    const bool alt = fCustomAlt || QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
    fCustomAlt = false;
    if (!alt) {
        // Without Alt the button goes to its folder, or to Documents while none is set.
        GoToFolder(fCustomButtonPath.isEmpty() ? ShellPlacePath(TShellPlace::Documents) : fCustomButtonPath);
        QCoreApplication::processEvents();
        AddToHistory(JamShellList1->Path());
        return;
    }
    const QString selected = JamShellList1->SelectedPath();
    if (selected.isEmpty())
        return;
    const QString folder = QFileInfo(selected).absolutePath();
    const QString text = QStringLiteral("Press Yes to change the folder for the ") + sbCustom->text() +
                         QStringLiteral(" button to \n") + folder + QStringLiteral(".\n\nOtherwise Press No.");
    // Only Yes changes the folder, which is kept in fCustomButtonPath for later clicks.
    if (DoMessage(QStringLiteral("Change Folder"), text, mtConfirmation, {mbYes, mbNo}, 0, mbYes) == mrYes)
        fCustomButtonPath = folder;
}

void TdlgShellOpenAdv::ApplyViewStyle(int style)
{
    JamShellList1->DetailView()->header()->setVisible(true);
    const bool list = style == kViewStyleList;
    JamShellList1->SetViewStyle(list ? TShellList::vsList : TShellList::vsReport);
    ListBtn->setChecked(list);
    DetailsBtn->setChecked(!list);
    // Only the list style refits the name column, and then only with the preview shown.
    if (list)
        listPanelResize();
}

void TdlgShellOpenAdv::ApplyPreviewToggle()
{
    // The form keeps its width: the list gives the preview its room and takes it back.
    pnlPreview->setVisible(PreviewBtn->isChecked());
    layoutToolbar();
    layoutButtonRow();
}

void TdlgShellOpenAdv::ApplyFileTypeFilter()
{
    // With no type chosen every file shows.
    if (TypeCb->currentIndex() < 0) {
        JamShellList1->SetFilter({QStringLiteral("*")});
        return;
    }
    JamShellList1->SetFilter({OpenFilterPatterns(TypeCb->currentText())});
}

void TdlgShellOpenAdv::FilenameEdited()
{
    // Only text typed while the field has focus and the dialog is not busy is followed, and only
    // an absolute path.
    if (fBusy || !FilenameEd->hasFocus())
        return;
    const QString text = FilenameEd->text();
    const QFileInfo info(text);
    if (!info.isAbsolute())
        return;
    // The folder part is everything up to the last separator: "/plans/sub/" opens sub, "/plans/sub" not yet.
    const QString folderPart = QDir::cleanPath(text.left(text.lastIndexOf(u'/') + 1));
    if (folderPart != JamShellList1->Path() && info.isDir()) {
        GoToFolder(text);
        return;
    }
    // A complete file name in the current folder is selected in the list and previewed.
    if (info.isFile() && folderPart == JamShellList1->Path()) {
        // A name being typed may match a file before it is complete: its preview asks nothing.
        fTypedPreview = true;
        if (JamShellList1->SelectName(info.fileName()))
            PostPreviewSelected();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// OK, Pages, Files

void TdlgShellOpenAdv::OKClick(QObject *Sender)
{
    const QString path = JamShellList1->SelectedPath();
    // Nothing selected in the list ends OKClick here, before the typed text is looked at.
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (info.isDir() || IsShortcutName(path)) {
        OpenFolderOrShortcut(path);
        return;
    }
    // The two flags tell the caller whether Pages or Files was used; a double click, arriving with
    // the list as sender, sets both false.
    fLoadAllPages = Sender == OpenPagesBtn;
    fLoadAllFiles = Sender == OpenFilesBtn;
    // Whatever route asked (the button, Enter, a double click), a drawing is accepted only while OK allows it.
    if (info.isFile() && IsDrawingFileName(path)) {
        // The name is taken: the references its typed preview did not ask about are asked about now.
        if (btnOK->isEnabled() && path == fDeferredReferencesFile && !AskDeferredReferences())
            btnOK->setEnabled(false);
        if (!btnOK->isEnabled()) {
            // Asked to open a drawing the preview could not load: now the message, naming the file.
            if (!lblLoadError->isHidden())
                DoMessage(QStringLiteral("Error Opening Drawing"),
                          QStringLiteral("Unable to load the drawing\n%1").arg(QDir::toNativeSeparators(path)) +
                              (fShownLoadError.isEmpty() ? QString() : QStringLiteral("\n\n") + fShownLoadError),
                          mtError, {mbOK}, 0, mbOK);
            return;
        }
        // The drawing's folder becomes fInitialPath, which PosSaverSaving writes as the last
        // drawing path and FormShow opens at the next showing.
        fInitialPath = info.absolutePath();
        SetModalResult(mrOk);
        return;
    }
    const QString text = FilenameEd->text();
    // Empty text or text with a wildcard becomes the list's filter, so "*.dwg" lists only those
    // files.
    if (text.isEmpty() || text.contains(u'*') || text.contains(u'?')) {
        JamShellList1->SetFilter({text.isEmpty() ? QStringLiteral("*") : text});
        return;
    }
    // The text is tried as given, then relative to the current folder; if neither is a folder
    // nothing happens.
    for (const QString &candidate : {text, QDir(JamShellList1->Path()).filePath(text)})
        if (QFileInfo(candidate).isDir()) {
            GoToFolder(candidate);
            FilenameEd->selectAll();
            return;
        }
}

void TdlgShellOpenAdv::DefaultVerb(const QString &path)
{
    // Ignored while busy or with no path.
    if (fBusy || path.isEmpty())
        return;
    // Folders open, drawings go through OKClick, and any other file is ignored.
    if (QFileInfo(path).isDir() || IsShortcutName(path)) {
        OpenFolderOrShortcut(path);
        return;
    }
    // A drawing the preview could not load is refused by OK, which then says why.
    if (IsDrawingFileName(path))
        OKClick(JamShellList1);
}

void TdlgShellOpenAdv::OpenFolderOrShortcut(const QString &path)
{
    // ".lnk" files are never followed; symbolic links to folders open as folders.
    if (QFileInfo(path).isDir())
        GoToFolder(path);
}
