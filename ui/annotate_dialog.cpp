/*
 * Edits one comment: its text, the line style and width of its box, its colour and its font.
 * TNXWAdvAnnotateDlg holds these as plain properties. Each Execute builds a new TdlgAdvAnnotate,
 * and InitDialog pushes the values in. When the dialog closes with OK, the values are copied back.
 * The text is stored as a list of lines: linesOf splits it, and it is joined with "\n" into the
 * memo. The chosen colour lives in fLineColor and is mirrored as the memo's text colour, while the
 * colour lookup is hidden for a takeoff cell.
 */
#include "ui/annotate_dialog.h"

#include "core/annotation.h"
#include "core/string_list.h"
#include "core/text_fields.h"
#include "platform/common/numbers.h"
#include "platform/vcl/interaction.h"
#include "ui/color_wheel.h"
#include "ui/color_lookup.h"
#include "ui/color_select.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The default SelectFont. Only scalable fonts are offered, cancelling returns false, and Colour is
// never touched.
bool platformSelectFont(QWidget *Parent, QFont &Font, TColor & /*Colour*/)
{
    // The platform dialog offers no colour: the comment keeps the one it has.
    QFontDialog dialog(Font, Parent);
    dialog.setOption(QFontDialog::ScalableFonts);
    interaction::RequireInteractive();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Font = dialog.selectedFont();
    return true;
}

// The memo shows the comment's face and style at a readable size.
QFont memoFont(const QFont &Font)
{
    QFont f(Font);
    f.setPointSize(12);
    return f;
}

// Count, getLine, AnnotateRect and the wrapper's stored lines all split text through this one
// helper, so they agree on what a line is.
QStringList linesOf(const QString &Text)
{
    TStringList lines;
    lines.SetText(Text);
    return lines.Lines();
}

} // namespace

// Every form shares this chooser. If it is set to an empty function, "Font..." only returns focus
// to the memo.
TSelectFontFunction TdlgAdvAnnotate::SelectFont = platformSelectFont;

TdlgAdvAnnotate::TdlgAdvAnnotate(QWidget *parent) : TdlgAdvBasePanelNP(parent), AnnotateFont(TCommentInfo::NewCommentFont())
{
    SetName(QStringLiteral("dlgAdvAnnotate"));
    SetCaption(QStringLiteral("Comment Properties"));
    SetBorderStyle(bsSizeable);
    PosSaver->DefaultWidth = 340;
    PosSaver->DefaultHeight = 360;
    setMinimumSize(340, 360);
    resize(332, 329);

    pnlStyle = new QWidget(pnlDlgMain);
    pnlStyle->setFixedHeight(117);
    pnlStyle->setAutoFillBackground(true);
    QPalette white = pnlStyle->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlStyle->setPalette(white);
    lblLineStyle = new QLabel(QStringLiteral("Line Style:"), pnlStyle);
    cmbLineStyle = new TNXWAdvComboBox(pnlStyle);
    cmbLineStyle->setToolTip(QStringLiteral("Select Line Style"));
    cmbLineStyle->addItems({QStringLiteral("Solid"), QStringLiteral("Dash"), QStringLiteral("Dot"),
                            QStringLiteral("Dash Dot"), QStringLiteral("Dash Dot Dot")});
    cmbLineStyle->setCurrentIndex(0);
    lblLineWidth = new QLabel(QStringLiteral("Line Width:"), pnlStyle);
    seLineWidth = new QSpinBox(pnlStyle);
    seLineWidth->setRange(1, 8);
    seLineWidth->setValue(2);
    lblLineColor = new QLabel(QStringLiteral("Color:"), pnlStyle);
    cmbLineColor = new TNXWAdvColorLookup(pnlStyle);
    btnFont = new TAdvGlowButton(QStringLiteral("Font..."), pnlStyle);
    btnFont->resize(72, 25);
    lblText = new QLabel(QStringLiteral("Text:"), pnlStyle);
    // Lets eventFilter re-lay the style group whenever pnlStyle changes size.
    pnlStyle->installEventFilter(this);

    memAnnotate = new QPlainTextEdit(pnlDlgMain);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    memAnnotate->setFont(tahoma);

    // OK and Cancel stay with the memo; the button bar below holds Help.
    auto *okCancel = new QHBoxLayout;
    okCancel->addStretch(1);
    // The base class parented OK and Cancel to pnlButtons. Reparenting a widget hides it, hence
    // the show calls below.
    btnOK->setParent(pnlDlgMain);
    btnCancel->setParent(pnlDlgMain);
    // The design size is the least: a caption that needs more gets it.
    btnOK->setMinimumSize(btnOK->size());
    btnCancel->setMinimumSize(btnCancel->size());
    okCancel->addWidget(btnOK);
    okCancel->addWidget(btnCancel);
    auto *main = new QVBoxLayout(pnlDlgMain);
    main->setContentsMargins(0, 0, 0, 8);
    main->addWidget(pnlStyle);
    auto *memoMargins = new QVBoxLayout;
    memoMargins->setContentsMargins(24, 4, 24, 8);
    memoMargins->addWidget(memAnnotate, 1);
    main->addLayout(memoMargins, 1);
    okCancel->setContentsMargins(0, 0, 24, 0);
    main->addLayout(okCancel);
    btnOK->show();
    btnCancel->show();

    // pnlButtons now holds only Help and the hidden Test Text. Its own pnlButtonsResize places
    // them, not OK and Cancel.
    btnHelp = new TAdvGlowButton(QStringLiteral("Help"), pnlButtons);
    btnHelp->resize(72, 33);
    btnTestText = new TAdvGlowButton(QStringLiteral("Test Text"), pnlButtons);
    btnTestText->resize(72, 33);
    btnTestText->hide();
    pnlButtons->resize(pnlButtons->width(), 41);
    SetButtonsAlign(alBottom);

    setTabOrder(cmbLineStyle, seLineWidth);
    setTabOrder(seLineWidth, cmbLineColor);
    setTabOrder(cmbLineColor, btnFont);
    setTabOrder(btnFont, memAnnotate);
    setTabOrder(memAnnotate, btnOK);
    setTabOrder(btnOK, btnCancel);

    // OK decides its own result: an empty memo is nothing to keep.
    btnOK->ModalResult = mrNone;
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    // Help opens the page and leaves the dialog as it is, edits included.
    btnHelp->ModalResult = mrNone;
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    connect(btnFont, &QPushButton::clicked, this, [this] { btnFontClick(); });
    // Not through SetLineColor: that would rewrite the lookup's text while the user is typing a colour name.
    cmbLineColor->OnChange = [this] {
        fLineColor = cmbLineColor->SelectedColor();
        setMemoColour(fLineColor);
    };
    ThemeLineControls(afsDialog, cmbLineStyle, cmbLineColor, seLineWidth);

    // Brings fLineColor, the memo colour and the lookup's selection into agreement before any
    // caller sets a colour.
    SetLineColor(0);
    layoutStyleGroup();
}

TColor TdlgAdvAnnotate::LineColor() const
{
    return fLineColor;
}

void TdlgAdvAnnotate::setMemoColour(TColor Colour)
{
    QPalette p = memAnnotate->palette();
    p.setColor(QPalette::Text, ColorToQColor(Colour));
    memAnnotate->setPalette(p);
}

void TdlgAdvAnnotate::SetLineColor(TColor Value)
{
    fLineColor = Value;
    setMemoColour(Value);
    // Unlike the lookup's OnChange handler, this also rewrites the lookup's own selection.
    cmbLineColor->SetSelection(Value, QString());
}

int TdlgAdvAnnotate::LineStyle() const
{
    // With no item selected, currentIndex is -1, which is reported as 0 (Solid).
    return std::max(cmbLineStyle->currentIndex(), 0);
}

void TdlgAdvAnnotate::SetLineStyle(int Value)
{
    cmbLineStyle->setCurrentIndex(Value >= 1 && Value <= 4 ? Value : 0);
}

int TdlgAdvAnnotate::LineWidth() const
{
    return seLineWidth->value();
}

void TdlgAdvAnnotate::SetLineWidth(int Value)
{
    seLineWidth->setValue(Value >= 1 && Value <= 8 ? Value : 2);
}

void TdlgAdvAnnotate::SetTakeoffCell(bool Value)
{
    // The font button's position depends on this flag, so the group is laid out again.
    fTakeoffCell = Value;
    if (Value)
        setMemoColour(fLineColor);
    cmbLineColor->setVisible(!Value);
    lblLineColor->setVisible(!Value);
    layoutStyleGroup();
}

QString TdlgAdvAnnotate::Text() const
{
    return memAnnotate->toPlainText();
}

void TdlgAdvAnnotate::SetText(const QString &Value)
{
    memAnnotate->setPlainText(Value);
}

int TdlgAdvAnnotate::Count() const
{
    return static_cast<int>(linesOf(Text()).size());
}

QString TdlgAdvAnnotate::getLine(int i) const
{
    // QStringList::value gives an empty string for any index outside the list. Each call splits
    // the whole text again.
    return linesOf(Text()).value(i);
}

bool TdlgAdvAnnotate::ShowHelpButton() const
{
    // isHidden rather than isVisible, so the answer holds before the dialog is shown.
    return !btnHelp->isHidden();
}

void TdlgAdvAnnotate::SetShowHelpButton(bool Value)
{
    btnHelp->setVisible(Value);
}

TSelectColorDlg *TdlgAdvAnnotate::SelectColorDlg() const
{
    return cmbLineColor->SelectColorDialog();
}

void TdlgAdvAnnotate::SetSelectColorDlg(TSelectColorDlg *Value)
{
    cmbLineColor->SetSelectColorDialog(Value);
}

QRect TdlgAdvAnnotate::AnnotateRect() const
{
    // Sizes come from the form's font, not AnnotateFont, with the memo's family put in. Example
    // with line width w=2, a form size of 8 and Zoom 1.5: a is 12. A measured box of (0,0,100,20)
    // becomes left -4 and width 108. The final step gives l=-8, a right edge of 108 and a bottom
    // edge of 28.
    const int w = seLineWidth->value();
    const double formSize = CommentFontSize(font());
    const int a = static_cast<int>(std::trunc(formSize * Zoom));
    QFont measured(font());
    measured.setFamily(memAnnotate->font().family());
    const QStringList lines = linesOf(Text());
    double left = 0, top = 0, width = 0, height = 0;
    if (a >= 6) {
        // Measured as the comment will be painted, then widened as its painted box is.
        const QRectF r = MeasureCommentText(measured, a, lines);
        left = r.left() - (w + 2);
        top = r.top() - (w + 2);
        width = r.width() + 2 * (w + 2);
        height = r.height() + 2 * (w + 2);
    } else {
        // Below 6 the text is measured at the unzoomed size and only its extent is scaled. For
        // example, size 8 at Zoom 0.5 is measured at 8, then width and height are halved, and left
        // and top stay 0.
        const QRectF r = MeasureCommentText(measured, static_cast<int>(std::trunc(formSize)), lines);
        width = r.width() * Zoom;
        height = r.height() * Zoom;
    }
    const int l = RoundHalfEven(left) - w - 2;
    const int t = RoundHalfEven(top) - w - 2;
    return QRect(QPoint(l, t), QPoint(l + RoundHalfEven(width) + 2 * w + 4, t + RoundHalfEven(height) + 2 * w + 4));
}

void TdlgAdvAnnotate::btnOKClick()
{
    // Only a completely empty memo cancels; whitespace counts as text. A cancel makes the
    // wrapper's Execute return false, so its stored comment is left as it was.
    SetModalResult(memAnnotate->toPlainText().isEmpty() ? mrCancel : mrOk);
}

void TdlgAdvAnnotate::btnHelpClick()
{
    FormHelp(HelpContext);
}

void TdlgAdvAnnotate::btnFontClick()
{
    QFont chosen = AnnotateFont;
    TColor colour = fLineColor;
    // Colour goes in by reference so a chooser that offers colours can return one. The default
    // chooser leaves it as fLineColor.
    if (!SelectFont || !SelectFont(this, chosen, colour)) {
        memAnnotate->setFocus();
        return;
    }
    const int pixels = static_cast<int>(std::trunc(CommentFontSize(chosen)));
    // A family not installed or a size under one pixel is refused. AnnotateFont and the memo keep
    // their current font.
    if (!QFontDatabase::hasFamily(chosen.family()) || pixels < 1) {
        DoMessage(QStringLiteral("Annotation Font"),
                  QStringLiteral("The selected font is not supported. Select a different font."), mtWarning, {mbOK},
                  0, mbOK);
        return;
    }
    AnnotateFont = chosen;
    memAnnotate->setFont(memoFont(chosen));
    // A takeoff cell ignores any colour the chooser returned. Otherwise the colour goes through
    // SetLineColor, so the lookup shows it too.
    if (fTakeoffCell)
        setMemoColour(fLineColor);
    else
        SetLineColor(colour);
    memAnnotate->update();
    memAnnotate->setFocus();
}

void TdlgAdvAnnotate::FormShow()
{
    // The base FormShow fits captions and the screen and schedules placement once the dialog is
    // framed. Only then does the memo take focus.
    TdlgAdvBasePanelNP::FormShow();
    memAnnotate->setFocus();
}

void TdlgAdvAnnotate::pnlButtonsResize()
{
    // Guards against calls made before the Help button has been created.
    if (!btnHelp)
        return;
    // Help sits 8 pixels from the left, centred vertically. With a 41-pixel panel and a 33-pixel
    // button, y is 4. Test Text sits 8 pixels to its right.
    btnHelp->move(8, (pnlButtons->height() - btnHelp->height()) / 2);
    btnTestText->move(btnHelp->x() + btnHelp->width() + 8, btnHelp->y());
}

bool TdlgAdvAnnotate::eventFilter(QObject *watched, QEvent *event)
{
    // The base filter still sees the event; it handles resizes of pnlButtons.
    if (watched == pnlStyle && event->type() == QEvent::Resize)
        layoutStyleGroup();
    return TdlgAdvBasePanelNP::eventFilter(watched, event);
}

void TdlgAdvAnnotate::layoutStyleGroup()
{
    const int w = pnlStyle->width();
    const int half = w / 2;
    const int indent = kLineControlsIndent;
    LayoutLineControls(w, lblLineStyle, lblLineWidth, lblLineColor, cmbLineStyle, seLineWidth);
    // For a takeoff cell the colour row is hidden. The font button is then centred on a point half
    // a label width right of the panel's middle, instead of being right-aligned with the width
    // spin box.
    if (fTakeoffCell)
        btnFont->move(half + lblLineWidth->sizeHint().width() / 2 - btnFont->width() / 2, 60);
    else
        btnFont->move(seLineWidth->x() + seLineWidth->width() - btnFont->width(), 60);
    // The lookup fills the space from the indent to two indents short of the font button, but is
    // never narrower than 20 pixels.
    cmbLineColor->setGeometry(indent, 74, std::max(btnFont->x() - 2 * indent, 20), 22);
    lblText->move(indent, 100);
}

// --- wrapper ------------------------------------------------------------------------------------------------------

TNXWAdvAnnotateDlg::TNXWAdvAnnotateDlg(QWidget *AOwner)
    : TNXWAdvBasePanelDlgNP(AOwner), AnnotationFont(TCommentInfo::NewCommentFont())
{
    Caption = QStringLiteral("Comment Properties");
}

TNXWAdvAnnotateDlg::~TNXWAdvAnnotateDlg() = default;

QString TNXWAdvAnnotateDlg::Text() const
{
    // Every line gets a CRLF, the last included. Lines a and b give "a\r\nb\r\n", and no lines
    // give an empty string.
    QString out;
    for (const QString &line : fLines)
        out += line + QStringLiteral("\r\n");
    return out;
}

void TNXWAdvAnnotateDlg::SetText(const QString &Value)
{
    fLines = linesOf(Value);
}

QString TNXWAdvAnnotateDlg::FontInfo() const
{
    return FontToString(AnnotationFont, fFontExtras);
}

void TNXWAdvAnnotateDlg::SetFontInfo(const QString &Value)
{
    // An empty font text leaves both AnnotationFont and fFontExtras unchanged.
    if (Value.isEmpty())
        return;
    StringToFont(AnnotationFont, Value, &fFontExtras);
}

void TNXWAdvAnnotateDlg::InitDialog()
{
    // The base class copies help, INI settings, caption, theme and the message relay onto the
    // form. Without a form there is nothing more to fill.
    TNXWAdvBasePanelDlgNP::InitDialog();
    TdlgAdvAnnotate *f = Form();
    if (!f)
        return;
    f->Zoom = Zoom;
    f->SetText(fLines.join(QLatin1Char('\n')));
    f->SetShowHelpButton(ShowHelpButton);
    // The form's font is what AnnotateRect measures from, so it affects the returned outline.
    if (Font())
        f->setFont(*Font());
    f->AnnotateFont = AnnotationFont;
    f->SetSelectColorDlg(SelectColorDlg);
    // The colour is set before the takeoff flag, so switching to takeoff mode re-applies this same
    // colour to the memo.
    f->SetLineColor(LineColor);
    f->SetTakeoffCell(TakeoffCell);
    f->SetLineStyle(LineStyle);
    f->SetLineWidth(LineWidth);
    // Applied after the form's font, so the memo shows the comment's face at its fixed 12 points.
    f->memAnnotate->setFont(memoFont(AnnotationFont));
}

bool TNXWAdvAnnotateDlg::Execute()
{
    // A new form every time: nothing of one comment's editing leaks into the next.
    auto form = std::make_unique<TdlgAdvAnnotate>(Owner());
    TdlgAdvAnnotate *f = form.get();
    const TDialogCall call(*this, std::move(form));
    // This runs InitDialog and shows the form modally; it is true only for mrOk.
    const bool ok = TNXWAdvBasePanelDlgNP::Execute();
    if (ok) {
        AnnotationFont = f->AnnotateFont;
        LineColor = f->LineColor();
        // Keeps the colour in the font text matched to the comment's colour.
        fFontExtras.Color = LineColor;
        LineStyle = f->LineStyle();
        LineWidth = f->LineWidth();
        fLines = linesOf(f->Text());
        // Measured from the closed form, whose text, width, font and Zoom are still those that
        // were accepted.
        fAnnotateRect = f->AnnotateRect();
    }
    return ok;
}
