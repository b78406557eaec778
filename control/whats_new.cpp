/*
 * Shows a bundled release-notes text once per control version and records on OK that this machine
 * has seen it. Execute first checks the settings file, then fills a modal dialog with the reflowed
 * notes, and writes the trimmed version back only when the dialog ends with OK.
 * ExecuteFromBundledFile reads the notes from a folder and passes them to Execute. TWhatsNewHook
 * runs the check from a timer: each call either re-arms itself, or gathers the version and the
 * settings and module paths through its replaceable function members and shows the notes. The
 * process uses one hook, reached through SetWhatsNewReady and ShowWhatsNewWhenReady.
 */
#include "control/whats_new.h"

#include "platform/common/scope_guard.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/text_encoding.h"
#include "platform/shellfolders/shell_folders.h"
#include "platform/vcl/interaction.h"
#include "platform/version/version.h"
#include "platform/version/version_info.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kUpdate = QStringLiteral("Update");
const QString kLastSeenVersion = QStringLiteral("LastSeenVersion");
const QString kReleaseNotes = QStringLiteral("releasenotes.txt");
// Release notes are a page or two; a file far larger is not notes and is not shown whole.
constexpr qint64 kMaxNotesBytes = 4 * 1024 * 1024;

// Without a QCoreApplication the callback is dropped, so the retry chain stops there. The
// application object is the timer's context, so the callback runs on that object's thread.
void startQtTimer(int Milliseconds, std::function<void()> Callback)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QTimer::singleShot(Milliseconds, app, std::move(Callback));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// TdlgWhatsNew

TdlgWhatsNew::TdlgWhatsNew(QWidget *parent)
    : TdlgAdvBaseNP(parent)
{
    SetName(QStringLiteral("dlgWhatsNew"));
    SetCaption(QStringLiteral("What's New"));
    SetBorderStyle(bsSizeable);
    SetINISection(QStringLiteral("WhatsNew Dialog"));
    resize(560, 420);
    PosSaver->DefaultWidth = 560;
    PosSaver->DefaultHeight = 420;
    pnlDlgMain->setMinimumSize(480, 380);

    lblHeader = new QLabel(QStringLiteral("What's new in this release"), pnlDlgMain);
    QFont heading = lblHeader->font();
    heading.setBold(true);
    heading.setPixelSize(14);
    lblHeader->setFont(heading);
    memNotes = new QPlainTextEdit(pnlDlgMain);
    memNotes->setReadOnly(true);
    memNotes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // Only OK is offered, and Execute records the version for an OK result alone.
    btnCancel->hide();
    btnOK->SetDefault(true);
    // Pins the button at its present size so the horizontal layout does not stretch it.
    btnOK->setFixedSize(btnOK->size());
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    auto *main = new QVBoxLayout(pnlDlgMain);
    main->setContentsMargins(12, 12, 12, 8);
    main->addWidget(lblHeader);
    main->addWidget(memNotes, 1);
    main->addLayout(buttons);
}

bool TdlgWhatsNew::HasSeenVersion(const QString &Version, const QString &INIFileName)
{
    // An unnamed or missing settings file counts as not seen, so the first run on a machine shows
    // the notes.
    if (INIFileName.isEmpty() || !QFileInfo(INIFileName).isFile())
        return false;
    const TMemIniFile ini(INIFileName);
    return ini.ReadString(kUpdate, kLastSeenVersion, QString()).trimmed().compare(Version.trimmed(),
                                                                                  Qt::CaseInsensitive) == 0;
}

int TdlgWhatsNew::Execute(const QString &Version, const QString &NotesText, const QString &INIFileName)
{
    // A version already seen returns without building a dialog, and nothing is written.
    if (HasSeenVersion(Version, INIFileName))
        return mrCancel;
    const QString version = Version.trimmed();
    int result = mrNone;
    {
        TdlgWhatsNew dialog;
        // With no settings file, saving the window's placement is switched off rather than given
        // an empty path.
        if (INIFileName.isEmpty())
            dialog.PosSaver->Enabled = false;
        else
            dialog.SetINIFile(INIFileName);
        dialog.memNotes->setPlainText(ReflowNotes(NotesText));
        dialog.lblHeader->setText(version.isEmpty() ? QStringLiteral("What's new in this release")
                                                    : QStringLiteral("What's new in %1").arg(version));
        result = dialog.ShowModal();
    }
    // Any result other than OK leaves the version unrecorded, so the notes come back at the next
    // start.
    if (!INIFileName.isEmpty() && result == mrOk) {
        // Creates any missing parent folders, so a settings file can be written for the first
        // time.
        QDir().mkpath(QFileInfo(INIFileName).absolutePath());
        TIniFile ini(INIFileName);
        // A failed write must not be written again, silently, when the file object goes.
        const tvxl::ScopeFail forget([&ini] { ini.DiscardChanges(); });
        ini.WriteString(kUpdate, kLastSeenVersion, version);
        ini.UpdateFile();
    }
    return result;
}

QString TdlgWhatsNew::ReflowNotes(const QString &Text)
{
    QStringList lines;
    // CRLF becomes LF before splitting, so Windows line ends leave no stray CR at the end of each
    // line.
    for (const QString &line : QString(Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'))) {
        // A line joins the one before only when it is non-blank, starts with whitespace and
        // follows a non-blank line. "Fixed a crash" then "  when saving" becomes "Fixed a crash
        // when saving". An indented line after a blank line, or at the very start, stays as it is.
        const bool continues = !line.trimmed().isEmpty() && line.at(0).isSpace() && !lines.isEmpty() &&
                               !lines.last().trimmed().isEmpty();
        if (continues)
            lines.last() += QLatin1Char(' ') + line.trimmed();
        else
            lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

int TdlgWhatsNew::ExecuteFromBundledFile(const QString &AppPath, const QString &Version, const QString &INIFileName)
{
    QString folder = AppPath;
    // Adds a trailing separator, so "C:/App" and "C:/App/" both give "C:/App/releasenotes.txt".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QFile file(folder + kReleaseNotes);
    // A missing or unreadable file is handled like having no notes: 2 is returned and nothing is
    // recorded, so the check repeats at a later start.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return mrCancel;
    // At most kMaxNotesBytes are read; a larger file shows only its beginning.
    const QString notes = DecodeText(file.read(kMaxNotesBytes));
    // Notes that are only whitespace count as empty.
    if (notes.trimmed().isEmpty())
        return mrCancel;
    return Execute(Version, notes, INIFileName);
}

// ---------------------------------------------------------------------------------------------------------------
// The deferred check

QString GetModuleFileVersion()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(tvxl::VersionMajor)
        .arg(tvxl::VersionMinor)
        .arg(tvxl::VersionPatch)
        .arg(tvxl::VersionTweak);
}

QString ControlModuleFileName()
{
    return TNXWGetVersionInfo::OwnModuleFileName();
}

bool IsStandardDialogActive()
{
    // In a process without a widget application this answers false without asking for a modal
    // widget.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) && QApplication::activeModalWidget();
}

TWhatsNewHook::TWhatsNewHook()
    : StartTimer(startQtTimer), SettingsFileName([] { return MachineSettingsFileName(); })
{
}

void TWhatsNewHook::ShowWhenReady()
{
    try {
        // The notes on screen already answer every later check.
        if (fShowing)
            return;
        // A host that holds the control non-interactive for a while (a workbook reloading its project) would
        // otherwise have the notes refused, and so skipped, when the check comes in that while.
        const bool answerable = !HostInteractive || HostInteractive();
        const bool clear = fReady && answerable && !(StandardDialogActive && StandardDialogActive());
        // Waiting stops after kMaxRetries. With 150 retries at 200 ms that is about 30 seconds in
        // all, shared by every call because fRetries is never reset.
        if (!clear && fRetries < kMaxRetries) {
            ++fRetries;
            // With no StartTimer nothing is scheduled, yet the attempt still counts as a retry.
            if (StartTimer)
                StartTimer(kRetryInterval, [this] { ShowWhenReady(); });
            return;
        }
        // The retries are used up and nobody can answer a window, so the notes are left for a
        // later start.
        if (!answerable)
            return;
        // An empty version, settings path or module path ends the check quietly, without showing
        // or recording anything.
        const QString version = Version ? Version() : QString();
        if (version.isEmpty())
            return;
        const QString ini = SettingsFileName ? SettingsFileName() : QString();
        if (ini.isEmpty())
            return;
        const QString module = ModuleFileName ? ModuleFileName() : QString();
        if (module.isEmpty())
            return;
        // Keeps fShowing set while the modal dialog runs, so a timer callback that fires inside
        // its event loop returns at once.
        const tvxl::Temporarily<bool> showing(fShowing, true);
        // The notes are looked for beside the module file; the dialog's result is not used here.
        TdlgWhatsNew::ExecuteFromBundledFile(QFileInfo(module).absolutePath(), version, ini);
    } catch (...) {
        // Release notes are never worth a failure of the host's start-up.
    }
}

TWhatsNewHook &WhatsNewHook()
{
    // Built on first use; tests create their own TWhatsNewHook instead of touching this one.
    static TWhatsNewHook hook;
    return hook;
}

void SetWhatsNewReady()
{
    WhatsNewHook().SetReady();
}

void ShowWhatsNewWhenReady()
{
    WhatsNewHook().ShowWhenReady();
}
