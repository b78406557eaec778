/*
 * Asks where a file that a drawing refers to has gone, and hands back where the estimator found
 * it. The caller sets FileName, XRef and BasePath before showing the dialog, and FormShow splits
 * the name and builds the caption and message from them. Browse opens a lookup open dialog
 * filtered by LookupFilter. It closes this dialog with mrOk only when the chosen file has the
 * wanted name, leaving FileName as ReturnedName made it. Ignore answers mrCancel, and Ignore All
 * answers mrCancel with IgnoreAll() true.
 */
#include "drawings/open_dialog_resolve.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>

#include "core/text_fields.h"
#include "drawings/open_dialog.h"
#include "ui/dialog_setup.h"
#include "ui/themed_controls.h"

TdlgResolve::TdlgResolve(QWidget *parent) : TdlgAdvBasePanelNP(parent)
{
    SetUpDialog(*this, {QStringLiteral("dlgResolve"), QString(),
                        QStringLiteral("DWG Resolve Dialog"), QSize(380, 209), QSize(380, 209)});
    SetBorderStyle(bsSizeable);

    Label1 = new QLabel(pnlDlgMain);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    btnOK->setText(QStringLiteral("Browse..."));
    // mrNone keeps Browse from closing the dialog by itself; BrowseClick sets the result only once
    // a matching file was chosen.
    btnOK->ModalResult = mrNone;
    btnCancel->setText(QStringLiteral("Ignore"));
    btnCancel->ModalResult = mrCancel;
    btnIgnoreAll = new TNXWAdvGlowButton(QStringLiteral("Ignore All"), pnlButtons);
    btnIgnoreAll->resize(btnOK->size());
    btnOK->SetDefault(false);
    btnIgnoreAll->SetDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] { BrowseClick(); });
    connect(btnIgnoreAll, &QPushButton::clicked, this, [this] {
        // The flag is raised before the result, so a caller that sees mrCancel can tell Ignore All
        // from Ignore through IgnoreAll().
        FIgnoreAll = true;
        SetModalResult(mrCancel);
    });
    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, btnIgnoreAll);

    SetButtonsAlign(alBottom);
    pnlButtons->resize(pnlButtons->width(), 41);
    LayOutOnResize(pnlDlgMain, [this] { pnlDlgMainResize(); });
}

void TdlgResolve::FormShow()
{
    TdlgAdvBasePanelNP::FormShow();
    // FName and FPath are derived from FFileName here, so SetFileName must come before the dialog
    // is shown; FName is also the name BrowseClick insists on.
    FName = ExtractFileName(FFileName);
    FPath = ExtractFilePath(FFileName);
    SetCaption((FXRef ? QStringLiteral("Missing External Reference - ") : QStringLiteral("Missing External Font - ")) +
               FName);
    Label1->setText(QStringLiteral("The referenced file ") + FName + QStringLiteral(" cannot be located.") +
                    QStringLiteral("\n\n  Press Browse to locate the file.\n  Press Ignore to skip the file.\n"
                                   "  Press Ignore All to skip all references."));
    pnlDlgMainResize();
    pnlButtonsResize();
}

void TdlgResolve::pnlButtonsResize()
{
    TdlgAdvBasePanelNP::pnlButtonsResize();
    // Returns while btnIgnoreAll is still null, as it is until the constructor has created it.
    if (!btnIgnoreAll)
        return;
    // The three buttons centred in one row.
    const int gap = 8;
    // Example: three buttons 75 wide on a 380-wide panel give a total of 241, so x starts at 69; a
    // panel narrower than the total gives a negative x.
    const int total = btnOK->width() + btnCancel->width() + btnIgnoreAll->width() + 2 * gap;
    int x = (pnlButtons->width() - total) / 2;
    const int y = (pnlButtons->height() - btnOK->height()) / 2;
    for (QWidget *b : {static_cast<QWidget *>(btnOK), static_cast<QWidget *>(btnCancel),
                       static_cast<QWidget *>(btnIgnoreAll)}) {
        b->move(x, y);
        x += b->width() + gap;
    }
}

void TdlgResolve::pnlDlgMainResize()
{
    const int m = 8;
    // The label sits 8 in from each side and a further 16 down at the top; sizes are clamped at 0,
    // so a tiny panel gives an empty label rather than a negative size.
    Label1->setGeometry(m, m + 16, std::max(0, pnlDlgMain->width() - 2 * m),
                        std::max(0, pnlDlgMain->height() - 2 * m - 16));
}

QString TdlgResolve::LookupFilter(const QString &AFileName, bool AXRef)
{
    // Fonts are always looked for as SHX files, whatever the name says.
    if (!AXRef)
        return QStringLiteral("Shape Entity SHX|*.shx|");
    const QString name = ExtractFileName(AFileName);
    const qsizetype dot = name.lastIndexOf(u'.');
    // The extension is taken from the last dot of the file part only, so a dot in a folder name is
    // ignored; a name without one gives an empty extension and the pattern "*".
    const QString ext = dot >= 0 ? name.mid(dot) : QString();
    const QString lower = ext.toLower();
    if (lower == u".dwg")
        return QStringLiteral("AutoCAD DWG|*.dwg|");
    if (lower == u".dwf")
        return QStringLiteral("AutoCAD DWF|*.dwf|");
    if (lower == u".pdf")
        return QStringLiteral("Acrobat Portable Document|*.pdf|");
    // Any other extension is offered as it stands, case kept: "site.PNG" gives "Image
    // file|*.PNG|".
    return QStringLiteral("Image file|*") + ext + QStringLiteral("|");
}

QString TdlgResolve::ReturnedName(const QString &AChosen, const QString &ABasePath)
{
    if (ABasePath.isEmpty())
        return AChosen;
    // Written the Windows way: the name goes into the project text, which may be opened there again.
    const QString relative =
        QStringLiteral(".\\") + QDir(ABasePath).relativeFilePath(AChosen).replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Example: base "C:/proj" and chosen "C:/proj/refs/a.dwg" give ".\refs\a.dwg", 12 characters
    // against 18, so the relative form is returned; the full name is kept whenever the relative
    // form is not shorter.
    return relative.size() < AChosen.size() ? relative : AChosen;
}

void TdlgResolve::BrowseClick()
{
    TdlgShellOpenAdv lookup(this);
    lookup.SetAppColor(AppColor());
    lookup.SetTheme(Theme());
    lookup.SetSingleFileMode(true);
    lookup.SetCaption(QStringLiteral("Locate ") + FName);
    lookup.SetUseINI(true);
    lookup.SetINISection(QStringLiteral("DWG Resolve Open Dialog"));
    // Only a set INIFile is passed on to the lookup dialog.
    if (!INIFile().isEmpty())
        lookup.SetINIFile(INIFile());
    lookup.HelpFile = HelpFile;
    lookup.HelpContext = HelpContext;
    lookup.SetFilter(LookupFilter(FFileName, FXRef));
    // LookupFilter always yields a single description|pattern pair, so index 0 is the only entry.
    lookup.SetFilterIndex(0);
    lookup.SetInitialPath(FBasePath);
    lookup.SetIsLookup(true);
    lookup.SetLookupFile(FName);
    lookup.OnMessageEvent = OnMessageEvent;
    // Any answer but OK leaves this dialog open with FileName unchanged.
    if (lookup.ShowModal() != mrOk)
        return;
    const QString chosen = lookup.FileName();
    // Only the file the drawing names will do; another one leaves the question open.
    if (QFileInfo(chosen).fileName().compare(FName, Qt::CaseInsensitive) != 0)
        return;
    // FFileName is replaced only after the name check, while FName keeps the wanted name for any
    // later Browse.
    FFileName = ReturnedName(chosen, FBasePath);
    SetModalResult(mrOk);
}
