// The File menu's print entry of the takeoff window. The print itself is the Print action's: the owning adapter
// pulls the chosen cells and shows its print preview, which the control's wiring supplies.
#include "takeoff/os_takeoff_multi.h"

#include "platform/common/scope_guard.h"

#include <QAction>

QAction *TfrmAdvOSTakeoffMulti::createFilePrintEntry()
{
    mnuFilePrint = new QAction(this);
    // The entry follows the action, as a menu item linked to an action does.
    const auto follow = [this] {
        mnuFilePrint->setText(actFilePrint->text());
        mnuFilePrint->setToolTip(actFilePrint->toolTip());
        mnuFilePrint->setEnabled(actFilePrint->isEnabled());
        mnuFilePrint->setVisible(actFilePrint->isVisible());
    };
    follow();
    connect(actFilePrint, &QAction::changed, mnuFilePrint, follow);
    connect(mnuFilePrint, &QAction::triggered, this, [this] { mnuFilePrintClick(); });
    return mnuFilePrint;
}

void TfrmAdvOSTakeoffMulti::mnuFilePrintClick()
{
    // Also when printing fails: the preview has been over the drawing either way.
    const tvxl::ScopeExit redraw([this] {
        RubberBandOff();
        fSelectedViewer->InvalidateControl();
    });
    actFilePrintExecute();
}
