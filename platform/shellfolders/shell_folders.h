#pragma once
// The folders the program keeps its files in, after the Windows shell folders the settings and file paths are
// described with:
//   local application data    -> $XDG_CONFIG_HOME (~/.config)
//   roaming application data  -> $XDG_DATA_HOME (~/.local/share)
//   documents                 -> the XDG documents folder
//   common application data   -> the machine-wide folder: $TVXL_MACHINE_DIR when set, else /var/lib/quarnstead;
//   common documents             when that cannot be written, the per-user folder stands in for it (roaming
//                                application data for common application data, documents for common documents),
//                                so an unprivileged user still gets a working, private copy.
// No function creates a folder; writers create what they need.

#include <QString>

enum class TShellFolder { LocalAppData, RoamingAppData, Documents, CommonAppData, CommonDocuments };

QString ShellFolderPath(TShellFolder folder);

// The maker's and the product's folder below a shell folder: <folder>/Quarnstead/Tallyvane XL.
QString ProductFolder(TShellFolder folder);

// The per-user settings file (local application data) and the machine-wide settings file (common application data).
QString UserSettingsFileName();
QString MachineSettingsFileName();
