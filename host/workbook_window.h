#pragma once
// The stand-in workbook: a sheet of takeoff cells kept in a file of its own, and the takeoff control reached only
// through the library's C interface. Each row is one cell (reference, description, quantity, takeoff kind, scale,
// factor); the cell's stored takeoff text shows in the pane below the sheet. The last row is always empty: a takeoff
// on it makes it a row of the sheet.
//
// The workbook calls the members as a takeoff workbook does: opening a project hands the project back and reloads
// every cell; Area, Cont. Length, Sec. Length and Count select the row's cell and measure it; Print gathers the
// selected rows; Scale, Open Drawing, Manage Drawings, Setup, About and New Project run their member. After every
// call the project texts (header, folder table, drawing records) are read again, so that Save stores what the
// control holds.

#include "host/sheet_file.h"
#include "host/tallyvane_client.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;

class TWorkbookWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Sheet columns.
    enum Column { colReference, colDescription, colQuantity, colType, colScale, colFactor, colCount };

    explicit TWorkbookWindow(QWidget *parent = nullptr);
    ~TWorkbookWindow() override;

    // Loads the library and creates the control; false with the reason when it cannot. Nothing else works before.
    bool StartControl(QString *error);
    TTallyvaneClient &Control() { return fControl; }

    // Reads a sheet file and hands its project to the control. On failure nothing changes and `error` says why.
    bool OpenProject(const QString &fileName, QString *error = nullptr);
    // Writes the sheet to its file (through the safe rewrite); false with the reason on failure.
    bool SaveProject(const QString &fileName, QString *error = nullptr);
    // The control starts a new project; the sheet is emptied.
    void NewProject();
    // Enters the drawing file into the project as the control records a drawing not yet shown (its folder in the
    // folder table, a new drawing's values in its record) and chooses it for new rows; the takeoff window opens it
    // at the next takeoff. A drawing the project holds already is only chosen. False with the reason when the file
    // cannot be read or its name cannot be stored.
    bool AddDrawingFile(const QString &fileName, QString *error = nullptr);

    const TSheetProject &Project() const { return fProject; }
    QString FileName() const { return fFileName; }
    bool Modified() const { return fModified; }
    // The empty row's reference, where the next takeoff goes.
    QString NewRowReference() const { return fNewRow; }

    // The row on which the takeoff and drawing members act: the current row of the sheet (the empty row is
    // rows().size()).
    int CurrentRow() const;
    void SelectRow(int row);

    // The takeoff members on the current row: digitize_Area, digitize_ContLen, digitize_SecLen, digitize_Count.
    // Answers the member's result (1 done, 2 cancelled, 3 failed), or 0 when the call itself failed.
    int Digitize(const char *member);
    // Prints the selected rows' takeoffs.
    int Print();
    int SetScale();
    bool OpenDrawing();
    bool ManageDrawings();
    int Setup();
    void About();

    // The project's drawings beside the sheet: the one chosen for new rows, and the selected row's own drawing.
    QListWidget *DrawingList() const { return fDrawings; }
    // The drawing new rows are taken off on, as its place among the drawings that are not hidden; -1 without one.
    int ChosenDrawing() const { return fChosen; }
    void ChooseDrawing(int visibleIndex);
    // Rows whose stored scale differs from their drawing's scale now are read back from the control, measured at
    // the drawing's scale (a scale changed in the scale dialog or the manager applies to every takeoff on it).
    // Answers how many rows changed.
    int ReadBackRescaledRows();

    QTableWidget *Sheet() const { return fSheet; }
    QPlainTextEdit *Detail() const { return fDetail; }
    QAction *Action(const QString &text) const;
    // What the last call said: its failure, or the messages the control logged.
    QString LastMessage() const { return fLastMessage; }

protected:
    // Unsaved changes are offered for saving first; Cancel keeps the window open.
    void closeEvent(QCloseEvent *event) override;

private:
    // Asks about unsaved changes before they would be dropped: true when the workbook may go on.
    bool changesSettled();
    void buildActions();
    // Runs a control member from a button, unless one is running already (its window is open).
    void whileNotBusy(const std::function<void()> &call);
    void showSheet();
    void showDetail();
    void fillRow(int row, const TSheetRow &r);
    // After a member call: the project texts read again.
    void readProjectTexts();
    // A failed call is told in a message box (and kept as the last message); answers whether the call was made.
    bool report(const TTvCall &call, const QString &what);
    bool selectCell(const QString &reference);
    // A new row's cell is put on the chosen drawing.
    bool placeNewCell();
    // The drawing list beside the sheet filled again from the control (names, pages, scales).
    void showDrawings();
    // Marks in the drawing list which drawing the selected row is on (the chosen one for the empty row).
    void showRowDrawing();
    // The visible index of the drawing a stored text is on; -1 when the control does not know it.
    int drawingOfText(const QString &storedText);
    TSheetRow *currentRow();
    QString currentReference() const;
    void setModified(bool modified);
    void updateTitle();
    void openFromDialog();
    bool saveInteractive();
    bool saveAsInteractive();
    void descriptionEdited(int row, int column);
    bool handToControl(const TSheetProject &project, QString *error);

    TTallyvaneClient fControl;
    TSheetProject fProject;
    QString fFileName;
    QString fNewRow;
    bool fModified = false;
    bool fFilling = false;
    QString fLastMessage;
    QTableWidget *fSheet = nullptr;
    QPlainTextEdit *fDetail = nullptr;
    QLabel *fStatus = nullptr;
    QListWidget *fDrawings = nullptr;
    QLabel *fChosenLabel = nullptr;
    int fChosen = -1;
    // The chosen drawing's key (file, page and folder of its record), so that the choice follows its drawing when
    // drawings are added, hidden or reordered.
    QString fChosenKey;
    QList<QAction *> fControlActions;
    bool fInControl = false;
};
