#pragma once
// The notice of crash reports: when the control ended with an error, it left a report in its crash folder (one file
// per crash); the next start of the workbook, or the first call of a Calc document through the control server, says
// once that the report is there and where. The reports already told of are listed in a file of their own in the
// crash folder, so each report is told of once, by whichever host asks first.

#include <QString>

// The folder the control writes its crash reports into: <user data>/Quarnstead/TallyvaneXL/crashdumps.
QString CrashReportFolder();

// The reports (*.log) in Folder not told of yet: a text naming the newest of them and the folder, once; they are
// marked told then. Empty when there is none new (or no folder). A marker that cannot be written leaves the notice
// to be given again next time rather than lost.
QString TakeCrashNotice(const QString &Folder);
