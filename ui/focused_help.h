#pragma once
// F1 on a control with a help topic of its own (its "HelpContext" property) opens that topic; elsewhere the form's.

class QWidget;

// The help context of Form's focused control, or of the nearest of its parents inside Form that has one; Fallback
// when none has.
int FocusedHelpContext(const QWidget *Form, int Fallback);
