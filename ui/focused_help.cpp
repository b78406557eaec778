/*
 * Walks up from the focused control and stops before Form; a missing or zero HelpContext property
 * counts as none.
 */
#include "ui/focused_help.h"

#include <QVariant>
#include <QWidget>

int FocusedHelpContext(const QWidget *Form, int Fallback)
{
    for (const QWidget *w = Form ? Form->focusWidget() : nullptr; w && w != Form; w = w->parentWidget())
        if (const int own = w->property("HelpContext").toInt())
            return own;
    return Fallback;
}
