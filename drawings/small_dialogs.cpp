/*
 * Builds five small dialogs of the drawing-open path, each on the shared base dialog with
 * hand-placed controls. They cover a missing drawing file, a page picker with a live preview, and
 * a rotation entry in hundredths of a degree. The other two are a save-changes question with two
 * remembered choices and a choice of how widely an updated drawing location applies. Layout is
 * redone in resize handlers that the constructors hook up and FormShow calls again.
 * RotationFromText and RotationText convert between the edit's text and an int count of
 * hundredths, for the rotation dialog's getter, stepping and up-down sync.
 */
#include "drawings/small_dialogs.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyle>
#include <limits>

#include "platform/common/scope_guard.h"
#include "platform/uipack/numeric_edit.h"
#include "platform/vcl/cursors.h"
#include "ui/dialog_setup.h"
#include "ui/themed_controls.h"
#include "viewers/lead_image.h"

namespace {

// Saturation bound for the rotation parsing's qint64 arithmetic, so every result fits an int.
constexpr qint64 kIntMax = std::numeric_limits<int>::max();

// Height of a word-wrapped label's text at a given width.
int wrappedHeight(const QLabel *label, int width)
{
    // When heightForWidth gives no positive height for the label, its size hint's height is used
    // instead.
    return label->heightForWidth(width) > 0 ? label->heightForWidth(width) : label->sizeHint().height();
}

} // namespace

int RotationFromText(const QString &text)
{
    const QString t = text.trimmed();
    // Text that the typed-number parser refuses counts as no rotation.
    if (!ParseTypedNumber(t))
        return 0;
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    qint64 hundredths = 0;
    for (; i < t.size() && t[i].isDigit(); ++i)
        hundredths = std::min(hundredths * 10 + t[i].digitValue(), kIntMax);
    hundredths = std::min(hundredths * 100, kIntMax);
    // Whatever separator the edit accepted, the digits after it are the fraction; past the hundredths they only
    // truncate.
    if (i < t.size() && !t[i].isDigit())
        ++i;
    // scale runs 10, then 1, then 0, so at most two fraction digits count. Example: "-12.345"
    // gives 12, then 1200, then 1230 and 1234 with the 5 dropped, and finally -1234.
    for (int scale = 10; scale > 0 && i < t.size() && t[i].isDigit(); scale /= 10, ++i)
        hundredths = std::min(hundredths + t[i].digitValue() * scale, kIntMax);
    // Negating a value no larger than kIntMax always fits an int.
    return int(negative ? -hundredths : hundredths);
}

QString RotationText(int hundredths)
{
    const qint64 v = hundredths;
    // Widened first, so the sign can be taken off even the lowest int.
    const qint64 a = v < 0 ? -v : v;
    // Example: -1234 gives "-12.34" and 5 gives "0.05", the remainder padded to two digits.
    return QStringLiteral("%1%2.%3").arg(v < 0 ? QStringLiteral("-") : QString()).arg(a / 100).arg(a % 100, 2, 10,
                                                                                                    QChar(u'0'));
}

// ---------------------------------------------------------------------------------------------------------------
// TdlgAdvNoFile

TdlgAdvNoFile::TdlgAdvNoFile(QWidget *parent) : TdlgAdvBasePanelNP(parent)
{
    SetUpDialog(*this, {QStringLiteral("dlgAdvNoFile"), QStringLiteral("File Does Not Exist"),
                        QStringLiteral("dlgAdvNoFile"), QSize(362, 224), QSize(293, 179)});

    lblFileName = new QLabel(pnlDlgMain);
    lblFileName->setWordWrap(true);
    lblInstructions = new QLabel(pnlDlgMain);
    lblInstructions->setWordWrap(true);
    lblInstructions->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    btnBrowse = new TNXWAdvGlowButton(QStringLiteral("Browse"), pnlButtons);
    // Browse and Blank close the dialog with their own modal results; OK is hidden, so Cancel is
    // the only other way out.
    btnBrowse->ModalResult = mrBrowse;
    btnBlank = new TNXWAdvGlowButton(QStringLiteral("Blank"), pnlButtons);
    btnBlank->ModalResult = mrBlank;
    btnOK->hide();
    setTabOrder(btnBrowse, btnBlank);
    setTabOrder(btnBlank, btnCancel);

    SetButtonsAlign(alBottom);
    pnlButtons->resize(pnlButtons->width(), 41);
    SetShowBlank(true);
    LayOutOnResize(pnlDlgMain, [this] { pnlDlgMainResize(); });
    pnlDlgMainResize();
}

void TdlgAdvNoFile::SetFileName(const QString &value)
{
    fFileName = value;
    lblFileName->setText(value);
    // Relaid because the name's wrapped height decides where the instructions start.
    pnlDlgMainResize();
}

void TdlgAdvNoFile::SetShowBlank(bool value)
{
    // An unchanged value returns early, so the text and layout are rebuilt only on a change.
    if (value == fShowBlank)
        return;
    fShowBlank = value;
    btnBlank->setVisible(value);
    lblInstructions->setText(value ? QStringLiteral("The drawing file does not exist. Press Browse to locate the file "
                                                    "manually. Press Blank to load an empty drawing file. Press Cancel "
                                                    "to abort.")
                                   : QStringLiteral("The drawing file does not exist. Press Browse to locate the file "
                                                    "manually. Press Cancel to abort."));
    pnlDlgMainResize();
}

void TdlgAdvNoFile::FormShow()
{
    TdlgAdvBasePanelNP::FormShow();
    pnlDlgMainResize();
    pnlButtonsResize();
}

void TdlgAdvNoFile::pnlButtonsResize()
{
    TdlgAdvBasePanelNP::pnlButtonsResize();
    // Returns while btnBrowse is still null, before the constructor has created it.
    if (!btnBrowse)
        return;
    btnCancel->move(btnCancel->x(), 8);
    btnBrowse->move(8, 8);
    // Browse and Blank start at the left edge, 8 apart; Cancel keeps the x the base gave it and
    // only moves to y 8.
    btnBlank->move(btnBrowse->x() + btnBrowse->width() + 8, 8);
}

void TdlgAdvNoFile::pnlDlgMainResize()
{
    const int w = std::max(0, pnlDlgMain->width() - 32);
    lblFileName->setGeometry(16, 16, w, wrappedHeight(lblFileName, w));
    // The instructions start 12 below the name and take the rest of the panel down to 4 from its
    // bottom.
    const int top = lblFileName->y() + lblFileName->height() + 12;
    lblInstructions->setGeometry(16, top, w, std::max(0, pnlDlgMain->height() - 4 - top));
}

// ---------------------------------------------------------------------------------------------------------------
// TdlgAdvSelPageL

TdlgAdvSelPageL::TdlgAdvSelPageL(QWidget *parent) : TdlgAdvBasePanelNP(parent)
{
    SetUpDialog(*this, {QStringLiteral("dlgAdvSelPageL"), QStringLiteral("SelectPage"),
                        QStringLiteral("dlgAdvSelPageL"), QSize(392, 248)});

    NXWLEADImage1 = new TNXWLEADImage(pnlDlgMain);
    auto *layout = new TAlignLayout(pnlDlgMain);
    layout->SetAlign(NXWLEADImage1, alClient);

    lblPage = new QLabel(QStringLiteral("Page No:"), pnlButtons);
    sePage = new TNXWAdvSpinEdit(pnlButtons);
    // The spin's range doubles as the page count: its maximum is what NumPages reports and
    // SetNumPages writes.
    sePage->setRange(1, 9999);
    btnCancel->setDefault(false);
    btnCancel->setAutoDefault(false);
    setTabOrder(sePage, btnOK);
    // Every value change reloads the preview, including the one Qt makes itself when SetNumPages
    // lowers the maximum below the current page.
    connect(sePage, &QSpinBox::valueChanged, this, [this] { sePageChange(); });
    pnlButtonsResize();
}

TdlgAdvSelPageL::~TdlgAdvSelPageL() = default;

int TdlgAdvSelPageL::NumPages() const
{
    return sePage->maximum();
}

void TdlgAdvSelPageL::SetNumPages(int value)
{
    sePage->setMaximum(value);
}

int TdlgAdvSelPageL::PageNo() const
{
    return sePage->value();
}

void TdlgAdvSelPageL::FormShow()
{
    TdlgAdvBasePanelNP::FormShow();
    // Created on show and destroyed in hideEvent, so whatever it holds lasts exactly while the
    // dialog is visible.
    fOldCursor.emplace();
}

void TdlgAdvSelPageL::hideEvent(QHideEvent *event)
{
    fOldCursor.reset();
    TdlgAdvBasePanelNP::hideEvent(event);
}

void TdlgAdvSelPageL::pnlButtonsResize()
{
    TdlgAdvBasePanelNP::pnlButtonsResize();
    if (!sePage)
        return;
    // The page label goes 16 below Cancel and the spin just under it, both aligned with OK and the
    // spin as wide as it.
    lblPage->move(btnOK->x(), btnCancel->y() + btnCancel->height() + 16);
    sePage->setGeometry(btnOK->x(), lblPage->y() + lblPage->sizeHint().height() + 4, btnOK->width(),
                        sePage->sizeHint().height());
}

void TdlgAdvSelPageL::sePageChange()
{
    // fBusy keeps a change made while a page is loading from starting a second load inside the
    // first.
    if (fBusy)
        return;
    fBusy = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor and clears fBusy on every way out of this method, including a
    // throwing Load.
    const tvxl::ScopeExit done([this] {
        QGuiApplication::restoreOverrideCursor();
        fBusy = false;
    });
    // A page that cannot be loaded leaves the preview as it was; the image reports through its own route.
    NXWLEADImage1->Load(fFileName, fBits, PageNo(), NumPages());
}

// ---------------------------------------------------------------------------------------------------------------
// TdlgAdvRotate

TdlgAdvRotate::TdlgAdvRotate(QWidget *parent) : TdlgAdvBaseNP(parent)
{
    SetUpDialog(*this, {QStringLiteral("dlgAdvRotate"), QStringLiteral("Rotation"),
                        QStringLiteral("Rotation Dialog"), QSize(325, 252)});

    Label1 = new QLabel(QStringLiteral("Enter the desired rotation in degrees. Positive values result in a "
                                       "counterclockwise rotation. Negative values result in a clockwise rotation. "
                                       "Accuracy is 1/100th of a degree."),
                        pnlDlgMain);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label5 = new QLabel(QStringLiteral("Rotation"), pnlDlgMain);
    numRotate = new TAdvNumericEdit(pnlDlgMain);
    numRotate->SetSigned(true);
    numRotate->SetPrecision(2);
    numRotate->setText(QStringLiteral("0.00"));

    lblUnits = new QLabel(QStringLiteral("1"), pnlDlgMain);
    lblTenths = new QLabel(QStringLiteral("0.1"), pnlDlgMain);
    lblHundredths = new QLabel(QStringLiteral("0.01"), pnlDlgMain);
    udUnits = new TNXWAdvUpDown(pnlDlgMain);
    // The up-downs hold no value of their own: their clicks step the edit by 100, 10 or 1
    // hundredths through Step, and SyncUpDowns repositions them afterwards.
    udUnits->SetRange(-180, 180);
    udTenths = new TNXWAdvUpDown(pnlDlgMain);
    udTenths->SetRange(-1, 10);
    udHundredths = new TNXWAdvUpDown(pnlDlgMain);
    udHundredths->SetRange(-1, 10);
    udUnits->OnClick = [this](void *, TUDBtnType b) { Step(b == btNext ? 100 : -100); };
    udTenths->OnClick = [this](void *, TUDBtnType b) { Step(b == btNext ? 10 : -10); };
    udHundredths->OnClick = [this](void *, TUDBtnType b) { Step(b == btNext ? 1 : -1); };

    // The edit is on the dialog panel, the buttons stay where the base dialog docks them.
    btnOK->setParent(pnlDialog);
    btnCancel->setParent(pnlDialog);
    // A widget given a new parent is hidden by Qt, hence these show calls.
    btnOK->show();
    btnCancel->show();

    const int top = 100;
    Label5->move(16, top + 4);
    numRotate->setGeometry(80, top, 90, 22);
    int x = 190;
    // Each column puts its label 18 above the edit's top and its up-down 2 above, with columns 36
    // apart from x 190.
    for (auto [label, ud] : {std::pair{lblUnits, udUnits}, {lblTenths, udTenths}, {lblHundredths, udHundredths}}) {
        label->move(x, top - 18);
        ud->setGeometry(x, top - 2, 17, 26);
        x += 36;
    }
    setTabOrder(numRotate, btnOK);
    setTabOrder(btnOK, btnCancel);
    // The edit is watched for Enter and Escape, and pnlDialog for resizes that move the buttons
    // and rewrap the text.
    numRotate->installEventFilter(this);
    pnlDialog->installEventFilter(this);
    SyncUpDowns();
    pnlDialogResize();
}

int TdlgAdvRotate::Rotation() const
{
    // Answers hundredths of a degree, not degrees: "1.5" gives 150.
    return RotationFromText(numRotate->text());
}

void TdlgAdvRotate::Step(int hundredths)
{
    const qint64 v = qint64(RotationFromText(numRotate->text())) + hundredths;
    // The sum is taken in 64 bits and clamped, so a step past the int limits stays at them.
    // Example: "12.34" with the tenths up arrow gives 1244, shown as "12.44".
    numRotate->setText(RotationText(int(std::clamp<qint64>(v, -kIntMax, kIntMax))));
    SyncUpDowns();
}

void TdlgAdvRotate::SyncUpDowns()
{
    // The positions mirror the digits, kept inside the ranges so both arrows of every up-down can always step.
    const int v = RotationFromText(numRotate->text());
    // Example: -1234 puts the units at -12, the tenths at 3 and the hundredths at 4; each range
    // runs at least one past the positions used at both ends.
    udUnits->SetPosition(std::clamp(v / 100, -179, 179));
    udTenths->SetPosition(std::abs(v / 10 % 10));
    udHundredths->SetPosition(std::abs(v % 10));
}

void TdlgAdvRotate::pnlDialogResize()
{
    btnCancel->move(pnlDialog->width() - btnCancel->width() - 8, pnlDialog->height() - btnCancel->height() - 8);
    btnOK->move(btnCancel->x() - btnCancel->width() - 8, btnCancel->y());
    const int w = std::max(0, pnlDialog->width() - Label1->x() - 8);
    Label1->setGeometry(16, 12, w, wrappedHeight(Label1, w));
}

bool TdlgAdvRotate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlDialog && event->type() == QEvent::Resize)
        pnlDialogResize();
    if (watched == numRotate && event->type() == QEvent::KeyPress) {
        // Enter and Escape in the edit answer the dialog, as they do anywhere else on it.
        auto *key = static_cast<QKeyEvent *>(event);
        // Returning true consumes the key, so the edit itself never sees it.
        if (key->key() == Qt::Key_Escape) {
            SetModalResult(mrCancel);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            SetModalResult(mrOk);
            return true;
        }
    }
    return TdlgAdvBaseNP::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------------
// Tdlg_AdvSaveDrawing

Tdlg_AdvSaveDrawing::Tdlg_AdvSaveDrawing(QWidget *parent) : TdlgAdvBasePanelNP(parent)
{
    SetUpDialog(*this, {QStringLiteral("dlg_AdvSaveDrawing"), QStringLiteral("Save Drawing Changes"),
                        QStringLiteral("Save Changed Drawing Dialog"), QSize(431, 207), QSize(429, 207)});

    Image1 = new QLabel(pnlDlgMain);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    Image1->setGeometry(16, 16, 32, 32);
    // The double blank is the message as the users know it.
    Label1 = new QLabel(QStringLiteral("You have rotated or resized the drawing. Would you like to save the changes? "
                                       "Saving the changes  makes opening the file faster. Press Yes to save the "
                                       "file, No to skip saving the file."),
                        pnlDlgMain);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    CheckBox2 = new TNXWAdvOfficeCheckBox(QStringLiteral("Always save changed drawings."), pnlDlgMain);
    CheckBox1 = new TNXWAdvOfficeCheckBox(QStringLiteral("Do not show this dialog again."), pnlDlgMain);

    btnOK->setText(QStringLiteral("&Yes"));
    btnOK->ModalResult = mrYes;
    // Enter answers Yes.
    btnOK->setDefault(true);
    btnCancel->setText(QStringLiteral("&No"));
    btnCancel->ModalResult = mrNo;
    btnHelp = new TNXWAdvGlowButton(QStringLiteral("Help"), pnlButtons);
    connect(btnHelp, &QPushButton::clicked, this, [this] { FormHelp(HelpContext); });
    // Only clicks on the do-not-show box refresh the always-save box; SetShowAgain, FormShow and
    // the constructor call UpdateAlwaysSave for changes made in code.
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { UpdateAlwaysSave(); });
    setTabOrder(CheckBox2, CheckBox1);
    setTabOrder(CheckBox1, btnOK);
    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, btnHelp);

    SetButtonsAlign(alBottom);
    pnlButtons->resize(pnlButtons->width(), 41);
    UpdateAlwaysSave();
    LayOutOnResize(pnlDlgMain, [this] { pnlDlgMainResize(); });
    pnlDlgMainResize();
}

bool Tdlg_AdvSaveDrawing::ShowAgain() const
{
    return !CheckBox1->isChecked();
}

void Tdlg_AdvSaveDrawing::SetShowAgain(bool value)
{
    // Writing True leaves the box as it is: only a caller's "do not ask" is carried in.
    if (!value)
        CheckBox1->setChecked(true);
    UpdateAlwaysSave();
}

bool Tdlg_AdvSaveDrawing::AlwaysSave() const
{
    return CheckBox2->isChecked();
}

void Tdlg_AdvSaveDrawing::SetAlwaysSave(bool value)
{
    CheckBox2->setChecked(value);
}

void Tdlg_AdvSaveDrawing::UpdateAlwaysSave()
{
    // Always-save can be changed only while the do-not-show box is ticked; disabling it leaves its
    // checked state as it was.
    CheckBox2->setEnabled(CheckBox1->isChecked());
}

void Tdlg_AdvSaveDrawing::FormShow()
{
    TdlgAdvBasePanelNP::FormShow();
    UpdateAlwaysSave();
    pnlButtonsResize();
}

void Tdlg_AdvSaveDrawing::pnlButtonsResize()
{
    TdlgAdvBasePanelNP::pnlButtonsResize();
    // Returns while btnHelp is still null, before the constructor creates it.
    if (!btnHelp)
        return;
    btnOK->move(btnOK->x(), 8);
    btnCancel->move(btnCancel->x(), 8);
    // Help goes to the left edge; Yes and No keep the x the base gave them, and all three sit at y
    // 8.
    btnHelp->move(8, 8);
}

void Tdlg_AdvSaveDrawing::pnlDlgMainResize()
{
    const int left = Image1->x() + Image1->width() + 12;
    Label1->setGeometry(left, 12, std::max(0, pnlDlgMain->width() - left - 8), std::max(0, pnlDlgMain->height() - 16));
    const int boxWidth = std::max(0, pnlDlgMain->width() - 16);
    const int boxHeight = CheckBox1->sizeHint().height();
    CheckBox1->setGeometry(8, pnlDlgMain->height() - boxHeight - 8, boxWidth, boxHeight);
    CheckBox2->setGeometry(8, CheckBox1->y() - boxHeight - 4, boxWidth, boxHeight);
    // Set last, so the text stops 16 above the always-save box, which is stacked 4 above the
    // do-not-show box at the panel's bottom.
    Label1->setFixedHeight(std::max(0, CheckBox2->y() - 16));
}

// ---------------------------------------------------------------------------------------------------------------
// TdlgAdvUpdateDrawing

TdlgAdvUpdateDrawing::TdlgAdvUpdateDrawing(QWidget *parent) : TdlgAdvBasePanelNP(parent)
{
    SetUpDialog(*this, {QStringLiteral("dlgAdvUpdateDrawing"), QStringLiteral("Update Drawing Location"),
                        QStringLiteral("Update Drawing Location Dialog"), QSize(), QSize(250, 200)});

    rgUpdateType = new TNXWAdvOfficeRadioGroup(pnlDlgMain);
    rgUpdateType->SetCaption(QStringLiteral("Update"));
    rgUpdateType->SetItems({QStringLiteral("This drawing only"), QStringLiteral("All drawings with the same path"),
                            QStringLiteral("Change path for all drawings")});
    // The second choice, all drawings with the same path, is selected by default.
    rgUpdateType->SetItemIndex(1);
    auto *layout = new TAlignLayout(pnlDlgMain);
    layout->SetAlign(rgUpdateType, alClient);
    setTabOrder(rgUpdateType, btnOK);
    setTabOrder(btnOK, btnCancel);
    SetButtonsAlign(alBottom);
    pnlButtons->resize(pnlButtons->width(), 41);
}

int TdlgAdvUpdateDrawing::updateType() const
{
    return rgUpdateType->ItemIndex();
}

void TdlgAdvUpdateDrawing::SetupdateType(int value)
{
    // Out-of-range values are ignored and the selection stays as it was.
    if (value >= 0 && value < rgUpdateType->Items().size())
        rgUpdateType->SetItemIndex(value);
}

bool TdlgAdvUpdateDrawing::AllDrawings() const
{
    // The third item's presence is the flag itself; no separate field holds it.
    return rgUpdateType->Items().size() == 3;
}

void TdlgAdvUpdateDrawing::SetAllDrawings(bool value)
{
    QStringList items = rgUpdateType->Items();
    const int index = rgUpdateType->ItemIndex();
    // Adding when three items are already there, or removing when only two are left, changes
    // nothing and returns before the items are reset.
    if (value && items.size() < 3)
        items.append(QStringLiteral("Change path for all drawings"));
    else if (!value && items.size() > 2)
        items.removeAt(2);
    else
        return;
    rgUpdateType->SetItems(items);
    // A selection that still exists is kept; removing a selected third item leaves nothing
    // selected, index -1.
    rgUpdateType->SetItemIndex(index < items.size() ? index : -1);
}

void TdlgAdvUpdateDrawing::pnlButtonsResize()
{
    TdlgAdvBasePanelNP::pnlButtonsResize();
    btnOK->move(btnOK->x(), 8);
    btnCancel->move(btnCancel->x(), 8);
}
