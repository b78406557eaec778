// Desktop entries as other programs install them: any file gives an entry, and any Exec line a command (or none)
// without a crash. A command's words never hold a file or address field code, which would hand an empty one on.
#include "platform/desktop/desktop.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const TDesktopEntry entry = ParseDesktopEntry(bytes);
    const TDesktopCommand command = ParseDesktopExec(entry.Exec, entry.Name, entry.Icon, QStringLiteral("/e.desktop"));
    if (command.Program.isEmpty() && !command.Arguments.isEmpty())
        __builtin_trap();
    // The whole input as an Exec line too: most inputs are no entry at all.
    const TDesktopCommand raw = ParseDesktopExec(QString::fromUtf8(bytes));
    if (raw.Program.isEmpty() && !raw.Arguments.isEmpty())
        __builtin_trap();
    return 0;
}
