#pragma once
// The desktop's web browser: web pages open in it, and the program itself can be started on its own (its home
// page). The default browser is the desktop entry xdg-mime names for http addresses; the entry's Exec line is the
// command. A program that cannot be started keeps the system's error number, reported in the numbers the rest of the
// program knows: 2 file not found, 5 access denied, 8 not enough memory; any other error keeps its own number.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// A command line: the program as written (a path, or a name looked up in PATH) and its arguments.
struct TDesktopCommand
{
    QString Program;
    QStringList Arguments;
};

// What a desktop entry tells about starting its program (the keys of its [Desktop Entry] group).
struct TDesktopEntry
{
    QString Name;
    QString Icon;
    QString Exec;
};

// Reads the [Desktop Entry] group of an entry's text; a text that is not one gives empty fields.
TDesktopEntry ParseDesktopEntry(const QByteArray &Text);

// Splits an Exec line into program and arguments by the quoting rules of desktop entries. An argument holding a
// field code for files or addresses is dropped (the program starts without any), %c gives the entry's name, %k its
// file, %i "--icon" and the icon (nothing without one), %% a percent sign; quoted text is taken as written. A line
// with an unclosed quote gives an empty command.
TDesktopCommand ParseDesktopExec(const QString &Exec, const QString &Name = QString(), const QString &Icon = QString(),
                                 const QString &EntryFile = QString());

// Starts a command detached from this process (it outlives it and is never waited for). Answers 0 when the program
// runs, else the system's error number (errno) of the failure.
int StartDetachedCommand(const TDesktopCommand &Command);

// The error number shown for a failed start: 2 for ENOENT, 5 for EACCES, 8 for ENOMEM, any other one as it is.
int StartErrorNumber(int Errno);
// The reason shown after that number, with its leading ": ".
QString StartErrorReason(int Errno);

// The desktop file id of the default handler of http addresses ("firefox-esr.desktop"); empty when xdg-mime
// cannot tell.
QString DefaultBrowserEntry();
// Starts the program of a desktop entry on its own. True when it runs; otherwise Error (when given) receives the
// message for the user: no entry (an empty id), no program in the entry, or the start's error number, reason and
// program.
bool StartBrowserEntry(const QString &EntryId, QString *Error = nullptr);
// StartBrowserEntry of the default browser.
bool StartDefaultBrowser(QString *Error = nullptr);

// Opens a web address in the desktop's browser; false when nothing could open it.
bool OpenUrl(const QUrl &Url);
using TOpenUrlHandler = std::function<bool(const QUrl &Url)>;
// Replaces how addresses are opened (tests open nothing); an empty handler restores the desktop's. Answers the one
// it replaced.
TOpenUrlHandler SetOpenUrlHandler(TOpenUrlHandler Handler);
