#pragma once
// What a small dialog's constructor sets first (its name, caption, settings section and sizes), and the hook that
// lays its main panel out again whenever that panel is resized.

#include <QSize>
#include <QString>
#include <functional>

class QWidget;
class TdlgAdvBaseNP;

struct TDialogFrame
{
    QString Name;     // of the form
    QString Caption;
    QString Section;  // of its settings
    QSize Size;       // the default placement's size and the starting size; none when empty
    QSize Minimum = {}; // none when empty
};

void SetUpDialog(TdlgAdvBaseNP &Dialog, const TDialogFrame &Frame);

// Runs OnResize after each resize of Panel, for as long as Panel lives.
void LayOutOnResize(QWidget *Panel, std::function<void()> OnResize);
