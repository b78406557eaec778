/*
 * Implements the print dialogs with Qt's printer, font and save-file dialogs. Each method writes
 * back into its in-out argument only when the user accepts, and one shared instance serves every
 * caller.
 */
#include "printing/print_dialogs.h"

#include "platform/printers/printers.h"
#include "platform/vcl/interaction.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace {

class TSystemPrintDialogs : public TPrintDialogs
{
public:
    bool PrinterSetup(QWidget *Parent, int &PrinterIndex) override
    {
        std::unique_ptr<QPrinter> printer = OpenPrinter(PrinterIndex);
        QPrintDialog dialog(printer.get(), Parent);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
        interaction::RequireInteractive();
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // A printer the dialog accepts but PrinterNames does not list leaves PrinterIndex as it
        // was, and the call still returns true.
        const int index = int(PrinterNames().indexOf(printer->printerName()));
        if (index >= 0)
            PrinterIndex = index;
        return true;
    }

    bool ChooseFont(QWidget *Parent, QFont &Font) override
    {
        bool ok = false;
        interaction::RequireInteractive();
        const QFont chosen = QFontDialog::getFont(&ok, Font, Parent, QString(), QFontDialog::ScalableFonts);
        // On cancel the caller's font is left untouched.
        if (ok)
            Font = chosen;
        return ok;
    }

    bool PdfFileName(QWidget *Parent, QString &FileName) override
    {
        interaction::RequireInteractive();
        QString name = QFileDialog::getSaveFileName(Parent, QStringLiteral("PDF Output File"), FileName,
                                                    QStringLiteral("PDF Files (*.pdf)"));
        // An empty name is how the save dialog reports a cancel.
        if (name.isEmpty())
            return false;
        // Only a name with no suffix gets ".pdf": "plan" becomes "plan.pdf", while "plan.v2" is
        // kept as it is.
        if (QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".pdf");
        FileName = name;
        return true;
    }
};

} // namespace

TPrintDialogs &SystemPrintDialogs()
{
    static TSystemPrintDialogs dialogs;
    return dialogs;
}
