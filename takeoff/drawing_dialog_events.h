#pragma once
// The small questions the takeoff window asks around a drawing file. The dialogs live in drawings/, above the
// window, so each is an event: the window hands over its own settings and the question's inputs, and gets back the
// modal result and the answers. An event left unassigned answers as Cancel (2).

#include "platform/uipack/tms_style.h"
#include "viewers/dxf_viewer_base.h"

#include <QFont>
#include <QString>

#include <functional>

// What every small drawing dialog takes from its caller.
struct TDrawingDialogSettings
{
    QString INIFile;
    // False when the caller keeps its settings in the registry.
    bool UseINI = true;
    QString HelpFile;
    TTMSStyle Theme = tsCustom;
    QFont Font;
    // The dialog's own help topic; 0 keeps the dialog's.
    int HelpContext = 0;
};

// "File Does Not Exist": FileName is the missing file, ", Page " and the page. 1 Browse, 5 Blank, 2 Cancel.
constexpr int kNoFileBrowse = 1;
constexpr int kNoFileBlank = 5;
using TNoFileDialogEvent =
    std::function<int(const TDrawingDialogSettings &Settings, const QString &FileName, bool ShowBlank)>;
// "SelectPage" for a multi-page raster: PageNo is the page chosen, read whatever the result.
using TSelectPageDialogEvent = std::function<int(const TDrawingDialogSettings &Settings, const QString &FileName,
                                                 int NumPages, int &PageNo)>;
// "Update Drawing Location": on 1, updateType is the choice (0 this drawing, 1 same folder, 2 all drawings); the
// third choice is offered only with AllDrawings.
using TUpdateDrawingDialogEvent =
    std::function<int(const TDrawingDialogSettings &Settings, bool AllDrawings, int &updateType)>;
// "Rotation": on 1, Rotation is the angle in hundredths of a degree, positive counter-clockwise.
using TRotateDialogEvent = std::function<int(const TDrawingDialogSettings &Settings, int &Rotation)>;
// "External References": the list of the CAD drawing shown, with the dialog's help context.
using TExternalReferencesDialogEvent = std::function<int(const TDrawingDialogSettings &Settings,
                                                         const TXRefCollection &References, int HelpContext)>;
