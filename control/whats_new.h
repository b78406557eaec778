#pragma once
// The release notes, shown once per control version on a machine. The control is created inside its host's own
// start-up, so the check waits: it re-arms a 200 ms timer until the control has finished its start-up
// initialisation and no modal dialog is in front (at most 150 times, then it shows anyway), and then shows
// "releasenotes.txt" from the control's folder. OK records the version as seen in the machine settings file
// ("Update" / "LastSeenVersion"); closing the notes otherwise leaves them to show again next time.

#include "platform/vcl/interaction.h"
#include "ui/base_dialog.h"

#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;

class TdlgWhatsNew : public TdlgAdvBaseNP
{
    Q_OBJECT

public:
    explicit TdlgWhatsNew(QWidget *parent = nullptr);

    QLabel *lblHeader;
    QPlainTextEdit *memNotes;

    // True when INIFileName names an existing file whose "Update" / "LastSeenVersion" equals Version, both trimmed,
    // letter case ignored.
    static bool HasSeenVersion(const QString &Version, const QString &INIFileName);
    // Shows NotesText unless the version was seen (then 2 without showing). With an INI file the dialog keeps its
    // placement there, and OK (1) records the trimmed version in it, creating its folder. Answers the modal result;
    // a settings file that cannot be written raises.
    static int Execute(const QString &Version, const QString &NotesText, const QString &INIFileName);
    // Execute with the text of "releasenotes.txt" in AppPath; 2 when the file is missing, empty or blank.
    static int ExecuteFromBundledFile(const QString &AppPath, const QString &Version, const QString &INIFileName);
    // The notes as the window shows them: a line that begins with blanks goes on the line before it (the file is
    // wrapped for a text editor, the window wraps at its own width); blank lines and the lines' own starts stay.
    static QString ReflowNotes(const QString &Text);
};

// The control module's file version, "a.b.c.d".
QString GetModuleFileVersion();
// The full path of the control's module file.
QString ControlModuleFileName();
// A modal dialog (ours or the host's) is in front.
bool IsStandardDialogActive();

// The deferred check and its state. The process has one (WhatsNewHook()); tests make their own and replace what it
// reads and how it waits.
class TWhatsNewHook
{
public:
    static constexpr int kRetryInterval = 200; // ms
    static constexpr int kMaxRetries = 150;

    // Marks the control's start-up initialisation as finished.
    void SetReady() { fReady = true; }
    bool Ready() const { return fReady; }
    int Retries() const { return fRetries; }

    // The check: waits (re-arming the timer) or shows the notes. Never raises.
    void ShowWhenReady();

    std::function<bool()> StandardDialogActive = IsStandardDialogActive;
    // Somebody can answer a window; while not, the check waits like for a dialog in front, and after the last
    // retry it leaves the notes for a later start instead of showing them to nobody.
    std::function<bool()> HostInteractive = interaction::Interactive;
    // Runs Callback once after Milliseconds on the host's thread.
    std::function<void(int Milliseconds, std::function<void()> Callback)> StartTimer;
    std::function<QString()> Version = GetModuleFileVersion;
    std::function<QString()> ModuleFileName = ControlModuleFileName;
    std::function<QString()> SettingsFileName;

    TWhatsNewHook();

private:
    bool fReady = false;
    int fRetries = 0; // never reset: a second control goes on from where the first stopped
    bool fShowing = false;
};

TWhatsNewHook &WhatsNewHook();
// The process's check: start-up finished, and the check itself (queued when a control is initialised).
void SetWhatsNewReady();
void ShowWhatsNewWhenReady();
