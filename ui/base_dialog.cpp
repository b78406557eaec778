#include "ui/base_dialog.h"

#include "core/drawing_primitives.h"
#include "platform/common/numbers.h"
#include "platform/help/help.h"
#include "platform/vcl/fit_texts.h"
#include "platform/vcl/screen.h"
#include "ui/style_combos.h"

#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVariant>

namespace {

// A dialog designed larger than the screen (a small screen, a large scaling) is made no larger than the screen's free
// area, its least size with it, and moved into that area, so that its buttons at the bottom are not left off the
// screen. The least size it was designed with is kept from the first fitting: a later one, on another screen, starts
// from it again.
// The size the dialog was asked to show at, before its last fitting to the screen.
const char *const kAskedSize = "tvxlAskedSize";

void fitToScreen(QWidget *Dialog)
{
    Dialog->setProperty(kAskedSize, Dialog->size());
    const char *const kDesignLeast = "tvxlDesignLeast";
    QVariant least = Dialog->property(kDesignLeast);
    if (!least.isValid()) {
        least = Dialog->minimumSize();
        Dialog->setProperty(kDesignLeast, least);
    }
    FitWindowToScreen(Dialog, least.toSize());
    // A dialog the screen's free area holds keeps the size and place it was given; a larger one is made to fit it.
    if (const QScreen *s = Dialog->screen()) {
        const QSize outer = Dialog->frameGeometry().size().expandedTo(Dialog->size());
        const QSize free = s->availableGeometry().size();
        if (outer.width() > free.width() || outer.height() > free.height())
            KeepWindowOnScreen(Dialog);
    }
}

// Once the window system has framed the shown dialog, its frame is known: before, it was guessed. A dialog the
// fitting cut to the guessed room takes the size it was asked for within the real room, the same at every opening;
// a frame whose top or bottom leaves the screen's free area (a title bar above the screen, a bottom below it) is
// brought back onto it, centred on the dialog's owner, or on the screen without one.
void placeFramed(QWidget *Dialog)
{
    const QScreen *s = Dialog->screen();
    if (!s || !Dialog->isVisible() || Dialog->isMaximized() || Dialog->isFullScreen())
        return;
    const QSize decoration = Dialog->frameGeometry().size() - Dialog->size();
    if (decoration.isEmpty())
        return;
    // The screen's free area; where the program is told of another desktop than the window system's (a desktop
    // set for it), that desktop, as the placement saver places within it.
    const QRect desktop = Screen().Desktop;
    const QRect free = desktop == s->virtualGeometry() ? s->availableGeometry() : desktop;
    const QSize room = (free.size() - decoration).expandedTo(QSize(1, 1));
    QSize size = Dialog->size();
    const QSize asked = Dialog->property(kAskedSize).toSize();
    if (asked.isValid() && (asked.width() > size.width() || asked.height() > size.height()))
        size = size.expandedTo(asked.boundedTo(room));
    size = size.boundedTo(room).expandedTo(Dialog->minimumSize().boundedTo(room));
    if (size != Dialog->size())
        Dialog->resize(size);
    // A title bar above the free area or a bottom below it is out of the estimator's reach; a side frame a few
    // pixels past a desktop's edge, where a placement put the window against it, is not.
    const QSize outer = size + decoration;
    const QRect frame(Dialog->pos(), outer);
    if (frame.top() >= free.top() && frame.bottom() <= free.bottom())
        return;
    const QWidget *owner = Dialog->parentWidget() ? Dialog->parentWidget()->window() : nullptr;
    const QPoint centre = owner && owner->isVisible() ? owner->frameGeometry().center() : free.center();
    const QPoint at(std::clamp(centre.x() - outer.width() / 2, free.left(),
                               std::max(free.left(), free.right() + 1 - outer.width())),
                    std::clamp(centre.y() - outer.height() / 2, free.top(),
                               std::max(free.top(), free.bottom() + 1 - outer.height())));
    Dialog->move(at);
}

constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 33;

// The glyphs of the OK and Cancel buttons: a check and a cross.
QImage glyph(bool ok)
{
    QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ok ? QColor(0x2E, 0x8B, 0x2E) : QColor(0xC6, 0x28, 0x28), 2.2, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    if (ok) {
        p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    } else {
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return img;
}

TAdvGlowButton *makeButton(const QString &caption, int modalResult, const TImageList *images, int image,
                           QWidget *parent)
{
    auto *b = new TAdvGlowButton(caption, parent);
    b->ModalResult = modalResult;
    b->resize(kButtonWidth, kButtonHeight);
    b->SetImages(images);
    b->SetImageIndex(image);
    return b;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TdlgAdvBaseNP

TdlgAdvBaseNP::TdlgAdvBaseNP(QWidget *parent)
    : TForm(parent), ilBase(16, 16)
{
    SetName(QStringLiteral("dlgAdvBaseNP"));
    SetBorderStyle(bsDialog);
    resize(265, 218);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);

    fResolutionWatch = new TScreenResolutionWatch(this);
    fResolutionWatch->OnChange = [this](int oldDpi, int newDpi) { ResolutionChanged(oldDpi, newDpi); };

    pnlDialog = new TAdvPanel(this);
    pnlDialog->SetColor(0xFFFFFF);
    auto *formLayout = new TAlignLayout(this);
    formLayout->SetAlign(pnlDialog, alClient);

    pnlDlgMain = new TNXWAdvGroupBox(pnlDialog);
    pnlDlgMain->SetShowBorder(false);
    pnlDlgMain->setFont(tahoma);
    pnlDlgMain->SetFontColor(Qt::black);
    fDialogLayout = new TAlignLayout(pnlDialog);
    fDialogLayout->SetAlign(pnlDlgMain, alClient);

    btnOK = makeButton(QStringLiteral("OK"), mrOk, &ilBase, 0, pnlDlgMain);
    btnCancel = makeButton(QStringLiteral("Cancel"), mrCancel, &ilBase, 1, pnlDlgMain);
    btnOK->move(width() - 2 * (kButtonWidth + 8), height() - kButtonHeight - 8);
    btnCancel->move(width() - kButtonWidth - 8, height() - kButtonHeight - 8);
    // Enter accepts what was typed; Escape is there to throw it away.
    btnOK->SetDefault(true);
    setTabOrder(btnOK, btnCancel);
    // The glyphs are drawn for 96 dpi and scaled to the screen's resolution.
    makeGlyphs(fResolutionWatch->Dpi());

    afsDialog = new TAdvFormStyler(this);
    apsDialog = new TAdvPanelStyler(this);
    afsDialog->SetStyle(tsWindows10);
    apsDialog->SetStyle(tsWindows10);

    PosSaver = std::make_unique<TFormPosSaver>(this);
    PosSaver->DefaultCenter = true;
    PosSaver->ApplicationCenter = false;
    PosSaver->Saving = [this](void *sender) { PosSaverSaving(sender); };
    PosSaver->Restoring = [this](void *sender) { PosSaverRestoring(sender); };

    // What the form's creation sets whatever its design said.
    fActivated = false;
    fWindows8 = false;
    fCurrentTheme = tsCustom;
    SetRegKey(QString());
    SetUseINI(true);

    OnShow = [this] { FormShow(); };
    OnActivate = [this] { FormActivate(); };
    OnCloseQuery = [this](bool &CanClose) { FormCloseQuery(CanClose); };
}

TdlgAdvBaseNP::~TdlgAdvBaseNP()
{
    // The saver goes first: it gives the form back its own show and close handlers.
    PosSaver.reset();
}

void TdlgAdvBaseNP::makeGlyphs(int dpi)
{
    ilBase.SetSize(16, 16);
    ilBase.Add(glyph(true));
    ilBase.Add(glyph(false));
    ScaleImageListDpi(ilBase, 96, dpi, false);
    // The buttons made their icons from the old images.
    btnOK->SetImages(&ilBase);
    btnCancel->SetImages(&ilBase);
}

void TdlgAdvBaseNP::ResolutionChanged(int oldDpi, int newDpi)
{
    // The size is taken first: new constraints may already have changed it.
    const double f = static_cast<double>(newDpi) / oldDpi;
    const QSize size(RoundHalfEven(width() * f), RoundHalfEven(height() * f));
    ScaleSizeConstraints(this, oldDpi, newDpi);
    resize(size);
    makeGlyphs(newDpi);
}

void TdlgAdvBaseNP::Loaded()
{
    PosSaver->Loaded();
}

void TdlgAdvBaseNP::SetAppColor(qint32 color)
{
    if (afsDialog->AppColor() != color)
        afsDialog->SetAppColor(color);
}

void TdlgAdvBaseNP::SetINIFile(const QString &value)
{
    PosSaver->IniName = value;
}

void TdlgAdvBaseNP::SetRegKey(const QString &value)
{
    PosSaver->RegKey = value;
}

void TdlgAdvBaseNP::SetUseINI(bool value)
{
    PosSaver->UseRegistry = !value;
}

void TdlgAdvBaseNP::SetINISection(const QString &value)
{
    PosSaver->SetIniSection(value);
}

int TdlgAdvBaseNP::DoMessage(const QString &ACaption, const QString &AMessage, TMsgDlgType ADlgType,
                             TMsgDlgButtons AButtons, int AHelpContext, TMsgDlgBtn ADefaultButton)
{
    qint32 result = 0;
    if (OnMessageEvent)
        OnMessageEvent(ACaption, AMessage, ADlgType, AButtons, AHelpContext, ADefaultButton, result, this);
    return result;
}

void TdlgAdvBaseNP::PosSaverRestoring(void *)
{
    const TScreenInfo screen = Screen();
    const double f = static_cast<double>(screen.PixelsPerInch) / std::max(1, PosSaver->PixelsPerInch);
    const int width = RoundHalfEven(PosSaver->DefaultWidth * f);
    const int height = RoundHalfEven(PosSaver->DefaultHeight * f);
    if (width == PosSaver->WindowSize().width() && height == PosSaver->WindowSize().height())
        return;
    // Fixed-size dialogs open at their design size; sizeable ones keep what the user made of them.
    if (BorderStyle() != bsDialog)
        return;
    PosSaver->SetWindowWidth(width);
    PosSaver->SetWindowHeight(height);

    TRectLTRB &r = PosSaver->WindowPlacement.rcNormalPosition;
    const QRect desk = screen.Desktop;
    const int dl = desk.x(), dr = desk.x() + desk.width(), dt = desk.y(), db = desk.y() + desk.height();
    if (r.left < dl) {
        r.right = dl + r.Width();
        r.left = dl;
        r.right = std::min(r.right, dr);
    } else if (r.right > dr) {
        r.left = dr - r.Width();
        r.right = dr;
        r.left = std::max(r.left, dl);
    }
    if (r.top < dt) {
        r.bottom = dt + r.Height();
        r.top = dt;
        r.bottom = std::min(r.bottom, db);
    } else if (r.bottom > db) {
        r.top = db - r.Height();
        r.bottom = db;
        r.top = std::max(r.top, dt);
    }
}

void TdlgAdvBaseNP::PosSaverSaving(void *)
{
    PosSaver->saveBool(QStringLiteral("Height Adjusted"), true);
    PosSaver->saveInteger(QStringLiteral("Last Screen Pixels per Inch"), Screen().PixelsPerInch);
}

void TdlgAdvBaseNP::FormShow()
{
    // Help needs no session of its own here: pages open in the browser on request.
    fCurrentTheme = afsDialog->Style();
    fResolutionWatch->Attach();
    // The design positions were made for another font: every caption gets its room before the dialog is seen.
    FitTexts(this);
    fitToScreen(this);
    // Placed again once framed: at the first activation, or soon after showing, as the window system frames the
    // window in its own time (a frame not known yet is not acted on).
    fPlaceWhenFramed = true;
    for (const int ms : {0, 100, 300, 800})
        QTimer::singleShot(ms, this, [this] { placeFramed(this); });
}

void TdlgAdvBaseNP::FormActivate()
{
    if (!fActivated && PosSaver->UsePlacement && PosSaver->Enabled) {
        PosSaver->PlaceWindow(this);
        // The placement's size laid the controls out again at their design widths.
        FitTexts(this);
        fitToScreen(this);
    }
    fActivated = true;
    if (fPlaceWhenFramed) {
        fPlaceWhenFramed = false;
        placeFramed(this);
    }
}

void TdlgAdvBaseNP::FormCloseQuery(bool &CanClose)
{
    CanClose = true;
}

bool TdlgAdvBaseNP::FormHelp(int helpContext)
{
    if (HelpFile.isEmpty())
        return false;
    QString error;
    if (!ShowHelpContext(HelpFile, helpContext, &error))
        DoMessage(QStringLiteral("Help"), error, mtError, {mbOK}, 0, mbOK);
    return true;
}

void TdlgAdvBaseNP::HandleException(const QString &message)
{
    if (!OnMessageEvent) {
        TForm::HandleException(message);
        return;
    }
    DoMessage(Caption(), message, mtError, {mbOK}, 0, mbOK);
}

// ---------------------------------------------------------------------------------------------------------------
// TdlgAdvBasePanelNP

TdlgAdvBasePanelNP::TdlgAdvBasePanelNP(QWidget *parent)
    : TdlgAdvBaseNP(parent)
{
    SetName(QStringLiteral("dlgAdvBasePanelNP"));
    pnlButtons = new TNXWAdvGroupBox(pnlDialog);
    pnlButtons->SetShowBorder(false);
    pnlButtons->resize(88, height());
    DialogLayout()->SetAlign(pnlButtons, alRight);
    btnOK->setParent(pnlButtons);
    btnCancel->setParent(pnlButtons);
    btnOK->show();
    btnCancel->show();
    setTabOrder(btnOK, btnCancel);
    pnlButtons->installEventFilter(this);
    pnlButtonsResize();
}

void TdlgAdvBasePanelNP::SetButtonsAlign(TAlign align)
{
    // The least size fitted to a column of buttons does not hold for a row.
    pnlButtons->setMinimumSize(0, 0);
    DialogLayout()->SetAlign(pnlButtons, align);
    pnlButtonsResize();
}

TAlign TdlgAdvBasePanelNP::ButtonsAlign() const
{
    return DialogLayout()->AlignOf(pnlButtons);
}

void TdlgAdvBasePanelNP::pnlButtonsResize()
{
    if (ButtonsAlign() == alBottom) {
        // Each button by its own width: a caption may have made one wider than the other.
        btnOK->move(btnOK->x(), (pnlButtons->height() - btnOK->height()) / 2);
        btnCancel->move(pnlButtons->width() - btnCancel->width() - 8, btnOK->y());
        btnOK->move(btnCancel->x() - btnOK->width() - 8, btnOK->y());
    } else {
        btnOK->move((pnlButtons->width() - btnOK->width()) / 2, 8);
        btnCancel->move(btnOK->x(), btnOK->y() + btnOK->height() + 8);
    }
}

bool TdlgAdvBasePanelNP::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlButtons && event->type() == QEvent::Resize)
        pnlButtonsResize();
    return TdlgAdvBaseNP::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------------------------
// TNXWAdvBaseDlgNP

TNXWAdvBaseDlgNP::TNXWAdvBaseDlgNP(QWidget *AOwner)
    : fOwner(AOwner)
{
}

TNXWAdvBaseDlgNP::~TNXWAdvBaseDlgNP()
{
    fFont = nullptr;
    fFormStyler = nullptr;
}

void TNXWAdvBaseDlgNP::InitDialog()
{
    TdlgAdvBaseNP *d = fDialog.get();
    if (!d)
        return;
    d->HelpContext = HelpContext;
    d->HelpFile = HelpFile;
    d->SetINIFile(GetINIFile());
    d->SetAppColor(AppColor);
    d->SetINISection(GetINISection());
    d->SetRegKey(GetRegKey());
    d->ShowHint = ShowHints;
    d->SetUseINI(!GetUseRegistry());
    d->SetCaption(Caption);
    d->OnMessageEvent = [this](const QString &ACaption, const QString &AMessage, TMsgDlgType AMessageType,
                               TMsgDlgButtons AButtonSet, qint32 AHelpContext, TMsgDlgBtn ADefaultButton,
                               qint32 &AResult, void *) {
        if (OnMessageEvent)
            OnMessageEvent(ACaption, AMessage, AMessageType, AButtonSet, AHelpContext, ADefaultButton, AResult,
                           this);
    };
    if (fFont)
        d->setFont(*fFont);
    if (fFormStyler) {
        d->DialogFormStyler()->SetEnabled(true);
        d->SetTheme(fFormStyler->Style());
    }
}

TNXWAdvBaseDlgNP::TDialogCall::TDialogCall(TNXWAdvBaseDlgNP &wrapper, std::unique_ptr<TdlgAdvBaseNP> form)
    : fWrapper(wrapper), fOuter(std::move(wrapper.fDialog))
{
    fWrapper.fDialog = std::move(form);
}

TNXWAdvBaseDlgNP::TDialogCall::~TDialogCall()
{
    const std::unique_ptr<TdlgAdvBaseNP> mine = std::move(fWrapper.fDialog);
    fWrapper.fDialog = std::move(fOuter);
}

int TNXWAdvBaseDlgNP::Execute_Int()
{
    if (!fDialog)
        return mrCancel;
    InitDialog();
    const TDefaultCursorScope cursor;
    return fDialog->ShowModal();
}

bool TNXWAdvBaseDlgNP::Execute()
{
    return Execute_Int() == mrOk;
}
