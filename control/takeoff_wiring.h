#pragma once
// What the control hands a takeoff window from the layers above the window's own: the shared open-drawing dialog
// (through the window's view of it), the small drawing dialogs behind the window's events, and the factory of the
// takeoff print preview the takeoff adapter prints through. The window only knows interfaces and events of its own
// layer; this is the one place that joins them to the real dialogs.

#include "takeoff/takeoff_print_preview.h"

#include <QPointer>
#include <QString>

#include <memory>

class IOpenDrawingDialog;
class QWidget;
class TTakeoffOpenDialog;
class TdlgShellOpenAdv;
class TfrmAdvOSTakeoffMulti;

// The control's one open-drawing dialog, set up as the control sets it up, and the takeoff window's view of it.
class TTakeoffWiring
{
public:
    // The dialog is created as a child of Owner (the control's form; may be null) and keeps its settings in
    // INIFile, section "Open Dialog": the drawing file types with "All" chosen, the "Drawings" place, invalid
    // names looked for, help context 1160, caption "Open Drawing File". Its message and already-open events are
    // the owner's to set.
    explicit TTakeoffWiring(QWidget *Owner, const QString &INIFile);
    ~TTakeoffWiring();
    TTakeoffWiring(const TTakeoffWiring &) = delete;
    TTakeoffWiring &operator=(const TTakeoffWiring &) = delete;

    // The dialog, which is also the drawing loader shared with the drawing manager.
    TdlgShellOpenAdv &OpenDialog() const;
    // The same dialog as the takeoff window asks for it.
    IOpenDrawingDialog &TakeoffOpenDialog() const;

    // WireTakeoffWindow with this object's dialog.
    void WireWindow(TfrmAdvOSTakeoffMulti &Window) const;

private:
    QPointer<TdlgShellOpenAdv> fDialog;
    std::unique_ptr<TTakeoffOpenDialog> fTakeoffView;
};

// Gives Window the open-drawing dialog (not owned; it must outlive the window's use of it) and sets its drawing
// dialog events to the real dialogs: "File Does Not Exist", "SelectPage", "Update Drawing Location", "Rotation" and
// "Save Drawing Changes", each shown over the window with the window's settings file, help file, theme and font.
void WireTakeoffWindow(TfrmAdvOSTakeoffMulti &Window, IOpenDrawingDialog *OpenDialog);

// The takeoff adapter's OnCreatePrintPreview: a takeoff print preview (TfrmAdvPrintPrvwOSM) over Owner. The caller
// owns it and frees it before Owner goes.
TCreatePrintPreviewEvent TakeoffPrintPreviewFactory();
