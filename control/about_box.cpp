/*
 * Builds the About box: a drawn product picture, a dialog form that shows the control's version
 * under that picture, a subclass form that adds the add-in and control file lines, and the box
 * objects that create and fill those forms. The box's Execute_Int creates its form through the
 * virtual CreateForm, and InitDialog hands the form its picture, double-click handler and file
 * names. When the form shows, FormShow reads versions from those names and calls LayoutContent,
 * which calls LayoutPanel. A resize of pnlDlgMain runs the layout again through the event filter.
 * The subclass's FormShow, LayoutContent and LayoutPanel each call the base step first and then
 * add to it.
 */
#include "control/about_box.h"

#include "platform/version/version_info.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace {

constexpr int kLogoWidth = 320;
constexpr int kLogoHeight = 100;
constexpr int kRowLeft = 16;
constexpr int kRowGap = 6;

// Sizes both labels to their text, then puts the value 6 pixels right of the name's end on the
// same y, so the value's x depends on the name's width.
void placeRow(QLabel *name, QLabel *value, int y)
{
    name->adjustSize();
    value->adjustSize();
    name->move(kRowLeft, y);
    value->move(kRowLeft + name->width() + kRowGap, y);
}

// "XLAM Version:" for "addin.xlam": the extension in upper case without its dot.
QString kindCaption(const QFileInfo &file)
{
    return file.suffix().toUpper() + QStringLiteral(" Version:");
}

} // namespace

QImage AppLogoImage()
{
    // Filled transparent, so the corners outside the rounded band stay see-through on the label,
    // whose background is set translucent.
    QImage logo(kLogoWidth, kLogoHeight, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient runs diagonally from the image's top-left corner to its bottom-right corner.
    QLinearGradient band(0, 0, kLogoWidth, kLogoHeight);
    band.setColorAt(0, QColor(0x1F, 0x4E, 0x79));
    band.setColorAt(1, QColor(0x2E, 0x75, 0xB6));
    p.setPen(Qt::NoPen);
    p.setBrush(band);
    // The rectangle is inset by half a pixel and is one pixel smaller, so the antialiased edge of
    // the band stays inside the 320 x 100 image.
    p.drawRoundedRect(QRectF(0.5, 0.5, kLogoWidth - 1, kLogoHeight - 1), 10, 10);
    // A tally of four strokes crossed by a fifth: what a takeoff counts.
    p.setPen(QPen(QColor(0xFF, 0xD9, 0x66), 5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(24 + i * 12, 28), QPointF(24 + i * 12, 72));
    // The four strokes stand at x 24, 36, 48 and 60; the crossing stroke runs from low left to
    // high right, past both ends of the row.
    p.drawLine(QPointF(16, 66), QPointF(70, 34));
    QFont title(QStringLiteral("Sans Serif"));
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // The text starts at x 90, right of the tally, and is centred in the image's full height.
    p.drawText(QRect(90, 0, kLogoWidth - 96, kLogoHeight), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Tallyvane XL"));
    return logo;
}

// ---------------------------------------------------------------------------------------------------------------
// TNXWAdvAbout_Base_Dlg

TNXWAdvAbout_Base_Dlg::TNXWAdvAbout_Base_Dlg(QWidget *parent)
    : TdlgAdvBaseNP(parent), GetVersionInfo1(std::make_unique<TNXWGetVersionInfo>())
{
    SetName(QStringLiteral("NXWAdvAbout_Base_Dlg"));
    SetCaption(QStringLiteral("About"));
    HelpContext = 612;
    SetINISection(QStringLiteral("About Box"));
    resize(300, 240);
    PosSaver->DefaultWidth = 300;
    PosSaver->DefaultHeight = 240;

    Panel1 = new TNXWAdvGroupBox(pnlDlgMain);
    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setAttribute(Qt::WA_TranslucentBackground);
    // Both the picture and pnlDlgMain report to this form's eventFilter: the picture for double
    // clicks, the panel for resizes.
    ProgramIcon->installEventFilter(this);
    lblVersion = new QLabel(QStringLiteral("Version:"), Panel1);
    labelVersion = new QLabel(Panel1);
    labelVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);

    btnCancel->hide();
    btnOK->SetDefault(true);
    pnlDlgMain->installEventFilter(this);
}

TNXWAdvAbout_Base_Dlg::~TNXWAdvAbout_Base_Dlg() = default;

void TNXWAdvAbout_Base_Dlg::SetPicture(const QImage &Picture)
{
    ProgramIcon->setPixmap(QPixmap::fromImage(Picture));
    ProgramIcon->resize(Picture.size());
    LayoutPanel();
}

void TNXWAdvAbout_Base_Dlg::FormShow()
{
    TdlgAdvBaseNP::FormShow();
    // With no control file set, the version line keeps its empty text, but the layout still runs.
    if (!fEXEName.isEmpty()) {
        GetVersionInfo1->SetFileName(fEXEName);
        GetVersionInfo1->Execute();
        labelVersion->setText(GetVersionInfo1->ProdVerNum() + QStringLiteral(" (64bit)"));
    }
    LayoutContent();
}

void TNXWAdvAbout_Base_Dlg::FormActivate()
{
    TdlgAdvBaseNP::FormActivate();
    // A box closed while minimised or maximised still opens as it was designed next time.
    PosSaver->SetWindowState(wsNormal);
}

bool TNXWAdvAbout_Base_Dlg::eventFilter(QObject *watched, QEvent *event)
{
    // The double click is consumed even when no handler is set, so it never reaches the label
    // itself.
    if (watched == ProgramIcon && event->type() == QEvent::MouseButtonDblClick) {
        if (fOnDoubleClick)
            fOnDoubleClick(this);
        return true;
    }
    // A resize re-places the panel and OK, and the event still goes on to the base filter.
    if (watched == pnlDlgMain && event->type() == QEvent::Resize)
        LayoutContent();
    return TdlgAdvBaseNP::eventFilter(watched, event);
}

void TNXWAdvAbout_Base_Dlg::LayoutContent()
{
    const int w = pnlDlgMain->width();
    const int h = pnlDlgMain->height();
    // For example, a 460-pixel-high panel with a 25-pixel OK gives bottom 427, and Panel1 then
    // runs from y 8 with height 411; its height never drops below 40.
    const int bottom = h - btnOK->height() - 8;
    // LayoutPanel runs first because it sets Panel1's width, which the centring below uses.
    LayoutPanel();
    Panel1->setGeometry((w - Panel1->width()) / 2, 8, Panel1->width(), std::max(bottom - 16, 40));
    btnOK->move((w - btnOK->width()) / 2, bottom);
}

void TNXWAdvAbout_Base_Dlg::LayoutPanel()
{
    // A 320-wide picture gives a 352-wide panel with the picture at x 16; a 64-wide picture gives
    // the 240 minimum, with the picture at x 88.
    const int panelWidth = std::max(ProgramIcon->width() + 2 * kRowLeft, 240);
    Panel1->resize(panelWidth, Panel1->height());
    ProgramIcon->move((panelWidth - ProgramIcon->width()) / 2, 16);
    placeRow(lblVersion, labelVersion, ProgramIcon->y() + ProgramIcon->height() + 20);
}

// ---------------------------------------------------------------------------------------------------------------
// TKVAdvAbout_Dlg

TKVAdvAbout_Dlg::TKVAdvAbout_Dlg(QWidget *parent)
    : TNXWAdvAbout_Base_Dlg(parent)
{
    SetName(QStringLiteral("KVAdvAbout_Dlg"));
    SetBorderStyle(bsSizeable);
    setMinimumSize(367, 503);
    resize(367, 503);
    PosSaver->DefaultWidth = 367;
    PosSaver->DefaultHeight = 503;
    // Scaled contents at a fixed size draw any picture in 320 x 100.
    ProgramIcon->setScaledContents(true);
    ProgramIcon->resize(kLogoWidth, kLogoHeight);
    lblP1 = new QLabel(Panel1);
    lblV1 = new QLabel(Panel1);
    lblP2 = new QLabel(Panel1);
    lblV2 = new QLabel(Panel1);
    for (QLabel *l : {lblP1, lblV1, lblP2, lblV2})
        l->hide();
    lblV1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblV2->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void TKVAdvAbout_Dlg::SetPicture(const QImage &Picture)
{
    // Stretched to the box's picture size whatever the picture's own.
    ProgramIcon->setPixmap(QPixmap::fromImage(Picture));
    ProgramIcon->resize(kLogoWidth, kLogoHeight);
    LayoutPanel();
}

void TKVAdvAbout_Dlg::FormShow()
{
    TNXWAdvAbout_Base_Dlg::FormShow();
    // Besides the add-in line, this flag also picks the caption style of the control line below.
    bool addInIsProgram = false;
    if (!fXLAName.isEmpty()) {
        const QFileInfo addIn(fXLAName);
        // "host.exe" gives ".EXE" and matches; a name without an extension gives "." and does not
        // match.
        addInIsProgram = QStringLiteral(".") + addIn.suffix().toUpper() == QLatin1String(".EXE");
        if (addInIsProgram) {
            // A reader of its own: a file without version information must show an empty line, not the version
            // the control's file left in the box's reader.
            TNXWGetVersionInfo program;
            program.SetFileName(fXLAName);
            program.Execute();
            lblV1->setText(program.FileVerNum());
            lblP1->setText(addIn.fileName() + QStringLiteral(" Ver:"));
        } else {
            lblV1->setText(fXLAVersion);
            lblP1->setText(kindCaption(addIn));
        }
        lblP1->show();
        lblV1->show();
    }
    if (!fEXEName.isEmpty()) {
        // The box's reader is pointed at the control file again, but the version shown comes from
        // InstanceVerNum.
        GetVersionInfo1->SetFileName(fEXEName);
        GetVersionInfo1->Execute();
        const QFileInfo control(fEXEName);
        lblV2->setText(TNXWGetVersionInfo::InstanceVerNum());
        lblP2->setText(addInIsProgram ? control.fileName() + QStringLiteral(" Ver:") : kindCaption(control));
        lblP2->show();
        lblV2->show();
    }
    LayoutContent();
}

void TKVAdvAbout_Dlg::LayoutContent()
{
    TNXWAdvAbout_Base_Dlg::LayoutContent();
    // OK ends 4 pixels left of the panel's centre.
    const int centre = Panel1->x() + Panel1->width() / 2;
    // For example, a panel at x 0 that is 352 wide has its centre at 176, so a 75-wide OK is
    // placed at x 97.
    btnOK->move(centre - 4 - btnOK->width(), btnOK->y());
}

void TKVAdvAbout_Dlg::LayoutPanel()
{
    TNXWAdvAbout_Base_Dlg::LayoutPanel();
    if (!lblP1)
        return;
    // Each added row sits one version-row height plus 10 pixels below the row above it.
    const int rowHeight = lblVersion->height() + 10;
    placeRow(lblP1, lblV1, lblVersion->y() + rowHeight);
    placeRow(lblP2, lblV2, lblP1->y() + rowHeight);
}

// ---------------------------------------------------------------------------------------------------------------
// TNXWAdvAboutBox_Base

TNXWAdvAboutBox_Base::TNXWAdvAboutBox_Base(QWidget *AOwner)
    : TNXWAdvBaseDlgNP(AOwner)
{
    Caption = QStringLiteral("About");
    HelpContext = 612;
    SetINISection(QStringLiteral("About Box"));
}

std::unique_ptr<TNXWAdvAbout_Base_Dlg> TNXWAdvAboutBox_Base::CreateForm()
{
    return std::make_unique<TNXWAdvAbout_Base_Dlg>(Owner());
}

void TNXWAdvAboutBox_Base::InitDialog()
{
    TNXWAdvBaseDlgNP::InitDialog();
    TNXWAdvAbout_Base_Dlg *f = Form();
    if (!f)
        return;
    f->SetPicture(AppLogoImage());
    // The form gets its own copies of the handler and the names, and FormShow reads those names.
    f->fOnDoubleClick = OnDoubleClick;
    f->fEXEName = EXEName;
    f->fXLAName = XLAName;
}

int TNXWAdvAboutBox_Base::Execute_Int()
{
    // The form comes from the virtual CreateForm, so TKVAdvAboutBox gets its own form class; call
    // lives until this function returns.
    const TDialogCall call(*this, CreateForm());
    TNXWAdvBaseDlgNP::Execute_Int();
    return 1;
}

// ---------------------------------------------------------------------------------------------------------------
// TKVAdvAboutBox

std::unique_ptr<TNXWAdvAbout_Base_Dlg> TKVAdvAboutBox::CreateForm()
{
    return std::make_unique<TKVAdvAbout_Dlg>(Owner());
}

void TKVAdvAboutBox::InitDialog()
{
    TNXWAdvAboutBox_Base::InitDialog();
    // The cast fails for a base form, and then no add-in version is handed over.
    if (auto *f = dynamic_cast<TKVAdvAbout_Dlg *>(Form()))
        f->fXLAVersion = XLAVersion;
}
