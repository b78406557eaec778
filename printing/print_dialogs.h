#pragma once
// The system dialogs the print preview opens (printer set-up, font, PDF file name) behind one small interface, so
// that tests answer them and the preview never blocks in a dialog of the system's.

#include <QFont>
#include <QString>

class QWidget;

class TPrintDialogs
{
public:
    virtual ~TPrintDialogs() = default;
    // The printer set-up: PrinterIndex in and out. False when cancelled; "No printer is installed." is raised as a
    // PrinterException when there is none to set up.
    virtual bool PrinterSetup(QWidget *Parent, int &PrinterIndex) = 0;
    // Scalable fonts only. False when cancelled.
    virtual bool ChooseFont(QWidget *Parent, QFont &Font) = 0;
    // The PDF file to write ("pdf" added when the name has no extension). False when cancelled.
    virtual bool PdfFileName(QWidget *Parent, QString &FileName) = 0;
};

// Qt's own dialogs.
TPrintDialogs &SystemPrintDialogs();
