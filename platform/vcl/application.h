#pragma once
// The application's exception event. An exception that escapes a window's event handling must not unwind Qt's event
// loop, so the window hands it here with itself as the sender. A handler on OnException decides what happens next
// (the crash log writes its report, then passes the exception on); without one the exception gets the standard
// display: a form shows it through its own message route, anything else goes to the log as a warning (and, when
// nobody can answer a window, to the interaction log of hidden messages too).

#include <QString>

#include <exception>
#include <functional>

class QObject;

using TExceptionEvent = std::function<void(QObject *Sender, const std::exception &E)>;

class TApplication
{
public:
    TExceptionEvent OnException;

    // Where an escaped exception goes: OnException when set, else ShowException. Sender may be null.
    void HandleException(QObject *Sender, const std::exception &E);
    // The standard display of an exception.
    void ShowException(QObject *Sender, const std::exception &E);

private:
    friend TApplication &Application();
    TApplication() = default;
};

// The one application object of the process. It outlives every static object, so handlers installed and removed at
// the end of the process always find it.
TApplication &Application();

// The text an exception shows: our own exceptions' message, else what() read as UTF-8.
QString ExceptionMessage(const std::exception &E);
