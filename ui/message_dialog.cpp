/*
 * Builds the modal message box and keeps its parts in step: an icon painted into an image list, a
 * word-wrapped label and five buttons in a bottom panel. Each setter re-lays what it touches.
 * SetButtonSet and SetWide widen the form to fit the visible button row, and SetMessage measures
 * wrapping against the current width and grows the height to fit. TNXWAdvMessageDlg copies its
 * public fields into a new box through InitDialog, shows it modally and deletes it on return; when
 * the session is not interactive it logs the message and answers DismissedResult instead.
 */
#include "ui/message_dialog.h"

#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/uipack/theme.h"
#include "platform/vcl/align_layout.h"
#include "platform/vcl/interaction.h"
#include "platform/vcl/modal_result.h"
#include "platform/vcl/screen.h"
#include "ui/style_combos.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kButtonWidth = 72;
constexpr int kButtonHeight = 33;
// With 33-pixel buttons in a 49-pixel panel, layoutButtons puts every button's top at (49 - 33) /
// 2 = 8.
constexpr int kButtonPanelHeight = 49;

// The three 32 x 32 pictures of the box: 0 error, 1 information, 2 warning (also confirmation and custom).
QImage messageIcon(int kind)
{
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f;
    f.setBold(true);
    f.setPixelSize(20);
    p.setFont(f);
    // Kind 2 is a yellow triangle with a dark "!"; kinds 0 and 1 share the filled circle below and
    // differ only in colour and mark.
    if (kind == 2) {
        QPainterPath tri;
        tri.moveTo(16, 2);
        tri.lineTo(31, 29);
        tri.lineTo(1, 29);
        tri.closeSubpath();
        p.fillPath(tri, QColor(0xF2, 0xC0, 0x11));
        p.setPen(QColor(0x33, 0x33, 0x33));
        p.drawText(QRect(0, 8, 32, 22), Qt::AlignCenter, QStringLiteral("!"));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(kind == 0 ? QColor(0xD3, 0x2F, 0x2F) : QColor(0x1E, 0x73, 0xBE));
        p.drawEllipse(QRect(1, 1, 30, 30));
        p.setPen(Qt::white);
        if (kind == 0) {
            QPen pen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap);
            p.setPen(pen);
            p.drawLine(QPointF(11, 11), QPointF(21, 21));
            p.drawLine(QPointF(21, 11), QPointF(11, 21));
        } else {
            f.setFamily(QStringLiteral("serif"));
            p.setFont(f);
            p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("i"));
        }
    }
    return img;
}

// Every button gets the same 72 x 33 size, which buttonRowWidth relies on when it charges each
// visible button at Cancel's width.
TAdvGlowButton *makeButton(const QString &caption, int modalResult, QWidget *parent)
{
    auto *b = new TAdvGlowButton(caption, parent);
    b->ModalResult = modalResult;
    b->resize(kButtonWidth, kButtonHeight);
    return b;
}

} // namespace

TdlgAdvMessage::TdlgAdvMessage(QWidget *parent)
    : TForm(parent), ImageList1(32, 32)
{
    SetName(QStringLiteral("dlgAdvMessage"));
    SetCaption(QStringLiteral("Information"));
    SetBorderStyle(bsSingle);
    SetFormStyle(fsStayOnTop);
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(MinimumWidth, MinimumHeight);

    // The image list indices 0, 1 and 2 follow messageIcon's kinds, and SetDialogType draws by
    // those indices.
    for (int kind = 0; kind < 3; ++kind)
        ImageList1.Add(messageIcon(kind));

    pnlDialog = new TAdvPanel(this);
    auto *formLayout = new TAlignLayout(this);
    formLayout->SetAlign(pnlDialog, alClient);

    pnlButtons = new TNXWAdvGroupBox(pnlDialog);
    pnlButtons->SetShowBorder(false);
    pnlButtons->resize(MinimumWidth, kButtonPanelHeight);
    pnlDlgMain = new TNXWAdvGroupBox(pnlDialog);
    pnlDlgMain->SetShowBorder(false);
    auto *panelLayout = new TAlignLayout(pnlDialog);
    panelLayout->SetAlign(pnlButtons, alBottom);
    panelLayout->SetAlign(pnlDlgMain, alClient);

    Image1 = new QLabel(pnlDlgMain);
    Image1->setGeometry(16, 16, 32, 32);
    Label1 = new QLabel(pnlDlgMain);
    Label1->setGeometry(64, 16, 200, 56);
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    btnYes = makeButton(QStringLiteral("Yes"), mrYes, pnlButtons);
    btnNo = makeButton(QStringLiteral("No"), mrNo, pnlButtons);
    btnCancel = makeButton(QStringLiteral("Cancel"), mrCancel, pnlButtons);
    btnOK = makeButton(QStringLiteral("OK"), mrOk, pnlButtons);
    btnHelp = makeButton(QStringLiteral("Help"), mrNone, pnlButtons);
    setTabOrder(btnYes, btnNo);
    setTabOrder(btnNo, btnCancel);
    setTabOrder(btnCancel, btnOK);
    setTabOrder(btnOK, btnHelp);
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });

    afsDialog = new TAdvFormStyler(this);
    afsDialog->SetStyle(tsWindows10);

    fResolutionWatch = new TScreenResolutionWatch(this);
    fResolutionWatch->OnChange = [this](int oldDpi, int newDpi) { ResolutionChanged(oldDpi, newDpi); };

    OnShow = [this] { FormShow(); };
    OnCloseQuery = [](bool &CanClose) { CanClose = true; };
    // An empty set hides every button; buttonRowWidth is then 16, so the width stays at
    // MinimumWidth.
    SetButtonSet(TMsgDlgButtons());
}

TdlgAdvMessage::~TdlgAdvMessage()
{
    SetImageList(nullptr);
}

int TdlgAdvMessage::buttonRowWidth() const
{
    // Each visible button is counted at Cancel's width plus an 8-pixel gap, with 16 added; four
    // 72-pixel buttons give 4 * 80 + 16 = 336.
    int n = 0;
    for (const TAdvGlowButton *b : {btnYes, btnNo, btnOK, btnCancel, btnHelp})
        if (!b->isHidden())
            ++n;
    return n * (btnCancel->width() + 8) + 16;
}

void TdlgAdvMessage::layoutButtons()
{
    // The button panel spans the form; a hidden form lays its panels out only when shown, so take the form's width.
    const int panelWidth = width();
    const int top = (kButtonPanelHeight - kButtonHeight) / 2;
    int x;
    // Cancel, when shown, goes rightmost with a 16-pixel margin; then OK, No and Yes go leftwards
    // with 8-pixel gaps, skipping hidden ones, and Help sits alone at the left edge. At width 300,
    // Cancel lands at x = 212 and OK at 132.
    if (!btnCancel->isHidden()) {
        btnCancel->move(panelWidth - btnCancel->width() - 16, top);
        x = btnCancel->x() - 8;
    } else {
        x = panelWidth - 16;
    }
    for (TAdvGlowButton *b : {btnOK, btnNo, btnYes}) {
        if (b->isHidden())
            continue;
        b->move(x - b->width(), top);
        x = b->x() - 8;
    }
    if (!btnHelp->isHidden())
        btnHelp->move(16, top);
}

void TdlgAdvMessage::SetButtonSet(TMsgDlgButtons buttons)
{
    fButtonSet = buttons;
    btnYes->setVisible(buttons.Contains(mbYes));
    btnNo->setVisible(buttons.Contains(mbNo));
    btnOK->setVisible(buttons.Contains(mbOK));
    btnCancel->setVisible(buttons.Contains(mbCancel));
    btnHelp->setVisible(buttons.Contains(mbHelp));
    // The buttons are laid out once for the new visibility, then again after the form is widened
    // so the right-aligned buttons follow the new width. Only Yes, No, OK, Cancel and Help have
    // controls; other members of the set show nothing.
    layoutButtons();
    resize(std::max(MinimumWidth, buttonRowWidth()), height());
    layoutButtons();
}

void TdlgAdvMessage::SetWide(bool wide)
{
    fWide = wide;
    // Wide asks for the screen width capped at 750 (a 640-pixel screen gives 640); narrow asks for
    // MinimumWidth.
    const int wanted = wide ? std::min(Screen().Size.width(), 750) : MinimumWidth;
    // Never narrower than the button row: at 300 pixels four buttons would put Yes over Help.
    resize(std::max(wanted, buttonRowWidth()), height());
    layoutButtons();
}

void TdlgAdvMessage::SetDefaultButton(TMsgDlgBtn button)
{
    fDefaultButton = button;
    btnYes->SetDefault(button == mbYes);
    btnNo->SetDefault(button == mbNo);
    btnOK->SetDefault(button == mbOK);
    btnCancel->SetDefault(button == mbCancel);
    btnHelp->SetDefault(false);
}

void TdlgAdvMessage::SetDialogType(TMsgDlgType type)
{
    fDialogType = type;
    // The icon is drawn onto an opaque square of the panel's colour, or of the window palette
    // colour when the panel has none. Error takes index 0, information 1, and every other type
    // index 2.
    QImage picture(32, 32, QImage::Format_ARGB32_Premultiplied);
    picture.fill(WinColor(pnlDlgMain->Color() == clNone ? WinColorOf(palette().color(QPalette::Window))
                                                        : pnlDlgMain->Color()));
    QPainter p(&picture);
    ImageList1.Draw(p, 0, 0, type == mtError ? 0 : type == mtInformation ? 1 : 2);
    p.end();
    Image1->setPixmap(QPixmap::fromImage(picture));
}

void TdlgAdvMessage::SetImageList(const TImageList *list)
{
    // The glyph indices point into the caller's list: Yes and OK use 2, No and Cancel 1, Help 23.
    // A null list clears the images and sets the indices to -1.
    const struct {
        TAdvGlowButton *button;
        int glyph;
    } glyphs[] = {{btnYes, 2}, {btnNo, 1}, {btnCancel, 1}, {btnOK, 2}, {btnHelp, 23}};
    for (const auto &g : glyphs) {
        g.button->SetImages(list);
        g.button->SetImageIndex(list ? g.glyph : -1);
    }
}

void TdlgAdvMessage::SetMessage(const QString &message)
{
    const QFontMetrics fm(font());
    const int h = fm.height(); // the height of "Ig": the font's full line height
    // base is the form height less six text lines, so the form grows only once the text needs six
    // or more rows.
    const int base = height() - 6 * h;
    const int w = std::max(1, width() - Label1->x() - 16);

    QString text = message;
    // CRLF is folded before a lone CR, so a CRLF pair becomes one break and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // count starts at one, and each line adds ceil(advance / w) rows, an empty line one. With w =
    // 220, a 500-pixel line adds 2 plus 1 for the remainder, giving 4.
    int count = 1;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.isEmpty()) {
            ++count;
            continue;
        }
        const int tw = fm.horizontalAdvance(line);
        count += tw / w + (tw % w != 0 ? 1 : 0);
    }
    // Short text is padded with leading newlines up to four rows, which pushes it down in the
    // top-aligned label; a one-line message (count 2) gets two newlines.
    if (count < 4) {
        text = QString(4 - count, QLatin1Char('\n')) + text;
        count = 4;
    }
    fMessage = message;
    Label1->setText(text);
    Label1->resize(w, h * count);
    // The wanted height works out to height() + (count - 6) * h + 2. With h = 16 and count 8 the
    // form grows by 34; it never shrinks here.
    resize(width(), std::max(height(), h * count + 2 + base));
}

void TdlgAdvMessage::SetAppColor(qint32 color)
{
    if (afsDialog->AppColor() != color)
        afsDialog->SetAppColor(color);
}

void TdlgAdvMessage::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    Label1->resize(std::max(1, width() - Label1->x() - 16), Label1->height());
    layoutButtons();
}

void TdlgAdvMessage::ResolutionChanged(int oldDpi, int newDpi)
{
    // The size is taken first: new constraints may already have changed it.
    const double f = static_cast<double>(newDpi) / oldDpi;
    const QSize size(RoundHalfEven(width() * f), RoundHalfEven(height() * f));
    ScaleSizeConstraints(this, oldDpi, newDpi);
    resize(size);
}

void TdlgAdvMessage::FormShow()
{
    fResolutionWatch->Attach();
    fCurrentTheme = afsDialog->Style();
    // The help button takes the form's HelpContext only here, so a context set at any time before
    // the show reaches btnHelpClick.
    btnHelp->HelpContext = HelpContext;
    // Over the application's main form when there is one, else over the screen.
    const QWidget *main = ApplicationMainForm();
    const QRect over = main ? main->frameGeometry() : QRect(QPoint(0, 0), Screen().Size);
    // Over a main form at 100,50 sized 800 x 600, a 300 x 197 box moves to 350,251.
    move(over.x() + (over.width() - width()) / 2, over.y() + (over.height() - height()) / 2);
}

void TdlgAdvMessage::btnHelpClick()
{
    if (OnHelp)
        OnHelp(btnHelp->HelpContext, this);
}

// The argument is ignored: the form's own HelpContext goes to OnHelp, and the request always
// counts as handled.
bool TdlgAdvMessage::FormHelp(int)
{
    if (OnHelp)
        OnHelp(HelpContext, this);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------

TNXWAdvMessageDlg::TNXWAdvMessageDlg(QWidget *AOwner)
    : fOwner(AOwner)
{
}

TNXWAdvMessageDlg::~TNXWAdvMessageDlg()
{
    fFont = nullptr;
    fFormStyler = nullptr;
}

void TNXWAdvMessageDlg::InitDialog()
{
    // Order matters. The font goes in before SetMessage measures with it, SetButtonSet goes before
    // SetWide so the width can respect the button row, and SetWide goes before SetMessage so
    // wrapping is measured at the final width.
    TdlgAdvMessage *f = fForm;
    f->SetAppColor(AppColor);
    if (fFont)
        f->setFont(*fFont);
    if (fFormStyler) {
        f->DialogFormStyler()->SetEnabled(true);
        f->SetTheme(fFormStyler->Style());
    }
    f->HelpContext = HelpContext;
    f->HelpFile = HelpFile;
    f->OnHelp = OnHelp;
    f->ShowHint = false;
    f->SetCaption(Caption);
    f->SetButtonSet(ButtonSet);
    f->SetDefaultButton(DefaultButton);
    f->SetImageList(ImageList);
    f->SetDialogType(DialogType);
    f->SetWide(Wide);
    f->SetMessage(Message);
}

int TNXWAdvMessageDlg::NXWMessageDlg(const QString &ACaption, const QString &AMessage, TMsgDlgType ADialogType,
                                     TMsgDlgButtons AButtonSet, int AHelpContext, TMsgDlgBtn ADefaultButton)
{
    Caption = ACaption;
    Message = AMessage;
    HelpContext = AHelpContext;
    DialogType = ADialogType;
    ButtonSet = AButtonSet;
    DefaultButton = ADefaultButton;
    if (!interaction::Interactive()) {
        interaction::LogMessage(ACaption, AMessage);
        return DismissedResult(AButtonSet);
    }
    // Each call has a box of its own: a call that comes in while a box shows (a timer, messages processed under
    // the modal loop) must not free the box the first call is still waiting on. Form() answers the newest box.
    // The owner window frees the box with itself if it goes first.
    const QPointer<TdlgAdvMessage> form = new TdlgAdvMessage(fOwner);
    // The box is freed on every exit, exceptions included; if the owner has already deleted it,
    // the QPointer is null and the delete does nothing. The guards end in reverse order, so
    // fForm's guard ends before the box is deleted.
    const tvxl::ScopeExit freeForm([&form] { delete form.data(); });
    const tvxl::Temporarily<TdlgAdvMessage *> current(fForm, form.data());
    InitDialog();
    const TDefaultCursorScope cursor;
    return form->ShowModal();
}

int TNXWAdvMessageDlg::DismissedResult(TMsgDlgButtons AButtonSet)
{
    // For example, Yes with No answers mrNo, OK with Help answers mrOk, and Yes alone matches
    // nothing and answers mrCancel.
    static constexpr struct {
        TMsgDlgBtn button;
        int result;
    } kOrder[] = {{mbCancel, mrCancel}, {mbNo, mrNo}, {mbAbort, mrAbort}, {mbOK, mrOk}, {mbClose, mrClose}};
    for (const auto &o : kOrder)
        if (AButtonSet.Contains(o.button))
            return o.result;
    return mrCancel;
}

int TNXWAdvMessageDlg::NXWMessageDlg(const QString &ACaption, const QString &AMessage, TMsgDlgType ADialogType,
                                     TMsgDlgButtons AButtonSet, int AHelpContext)
{
    // mbClose has no button on the box, so SetDefaultButton marks none of them.
    return NXWMessageDlg(ACaption, AMessage, ADialogType, AButtonSet, AHelpContext, mbClose);
}
