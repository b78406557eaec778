#pragma once
// Whether anybody can answer a window. A control loaded into a host without a display (a server under a headless
// spreadsheet, a test run, a script) must never wait for a click nobody can give: message boxes then stay hidden,
// answer as if dismissed (Cancel or No for a question, OK for a notice) and log their texts for the host, and every
// other window refuses to open with EInteractionRequired.

#include "platform/common/exception.h"

#include <QString>
#include <QStringList>

TVXL_DECLARE_EXCEPTION(EInteractionRequired);

namespace interaction
{
// The message of EInteractionRequired where there is no display to show a window on.
QString NoDisplayMessage();
// The message of EInteractionRequired where a display is there but the host switched interaction off.
QString NotInteractiveMessage();
// The one of the two that is true on the named Qt platform (offscreen and minimal have no display).
QString RefusalMessage(const QString &PlatformName);

// True until switched off.
bool Interactive();
void SetInteractive(bool Value);

// Raises EInteractionRequired when nobody can answer a window; called before a window is run modally.
void RequireInteractive();

// A message box that stayed hidden: its caption and text join the log.
void LogMessage(const QString &Caption, const QString &Text);
// The logged texts since the last call, oldest first; empties the log.
QStringList TakeMessages();
} // namespace interaction
