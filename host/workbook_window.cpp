/*
 * Shows the project as an editable sheet beside a list of its drawings, and drives the takeoff
 * control through TTallyvaneClient. The rows and project texts live in fProject. handToControl
 * pushes all of it into the control, and readProjectTexts pulls the header, folder table and
 * drawing records back after each control command, marking the sheet modified when they changed.
 * Commands run under whileNotBusy and first make the row's reference the control's current cell
 * through SRC. They then update the row from DrawingData, CellType, CellScale and FactorString.
 * The table always has one extra row at the end, whose reference fNewRow is where the next takeoff
 * or typed description goes.
 */
#include "host/workbook_window.h"

#include "platform/ini/safe_rewrite.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QGuiApplication>
#include <QScreen>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace {

// The version the workbook announces to the control (its About box shows it).
const QString kWorkbookVersion = QStringLiteral("1.0.0.0");
const QString kSheetFilter = QStringLiteral("Workbook sheets (*.json);;All files (*)");

// A drawing record's first line: its key (file, page, folder) before "=", its values after it.
QString recordLine(const QString &record)
{
    // Either CR or LF ends a record's first line.
    const qsizetype end = record.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
    return end < 0 ? record : record.left(end);
}

QString recordKey(const QString &record)
{
    const QString line = recordLine(record);
    // A line without "=" is its own key, since left() with a negative count returns the whole
    // text; "A1.pdf,1,0=0,200,..." gives "A1.pdf,1,0".
    return line.left(line.indexOf(QLatin1Char('=')));
}

// Value field n (counted from 1) of a drawing record: 7 units, 8 scale, 9 factor, 33 dual scale, 35 Y scale,
// 36 Y factor.
QString recordField(const QString &record, int n)
{
    const QString line = recordLine(record);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Fields past the end come back empty. In a record AddDrawingFile writes, field 7 is "1",
    // field 8 is empty and field 9 is "0.0", so such a drawing shows "No scale yet".
    return eq < 0 ? QString() : line.mid(eq + 1).split(QLatin1Char(',')).value(n - 1);
}

QString quantityText(const TSheetRow &r)
{
    if (!r.Quantity)
        return {};
    // Counts show whole numbers and every other kind two decimals: 405.66 with architectural units
    // reads "405.66 sq ft" in an English locale.
    const int decimals = r.Type == QLatin1String("Count") ? 0 : 2;
    const QString unit = QuantityUnit(r.Type, TakeoffUnits(r.StoredText));
    return QLocale().toString(*r.Quantity, 'f', decimals) + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
}

// Factors read back from a stored text, whose number format may round the last digit.
bool sameFactor(double a, double b)
{
    // The tolerance is relative, with 1 as its floor: for 48 any difference up to 4.8e-8 counts as
    // equal, and for factors below 1 the bound stays 1e-9.
    return std::abs(a - b) <= 1e-9 * std::max({std::abs(a), std::abs(b), 1.0});
}

// The header without the keys that tell where the control was in the last session ("LastDrawing", the drawing shown
// last): showing a drawing changes them, and that alone is no change of the project.
QString projectHeader(const QString &header)
{
    // Lines are split on CRLF only, as the control writes them.
    QStringList lines = header.split(QStringLiteral("\r\n"));
    lines.removeIf([](const QString &l) { return l.startsWith(QLatin1String("LastDrawing="), Qt::CaseInsensitive); });
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

// Builds the sheet table, the read-only stored-text pane below it and the drawing panel beside it.
// The control actions start disabled, and the sheet shows an empty project with its single new row
// until StartControl or OpenProject replaces it.
TWorkbookWindow::TWorkbookWindow(QWidget *parent) : QMainWindow(parent)
{
    fSheet = new QTableWidget(0, colCount, this);
    fSheet->setObjectName(QStringLiteral("Sheet"));
    fSheet->setHorizontalHeaderLabels({QStringLiteral("Reference"), QStringLiteral("Description"),
                                       QStringLiteral("Quantity"), QStringLiteral("Type"), QStringLiteral("Scale"),
                                       QStringLiteral("Factor")});
    fSheet->verticalHeader()->hide();
    fSheet->setSelectionBehavior(QAbstractItemView::SelectRows);
    fSheet->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fSheet->horizontalHeader()->setSectionResizeMode(colDescription, QHeaderView::Stretch);
    // fillRow clears the editable flag on every column but the description, so typing always lands
    // there.
    fSheet->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    fDetail = new QPlainTextEdit(this);
    fDetail->setObjectName(QStringLiteral("StoredText"));
    fDetail->setReadOnly(true);
    fDetail->setLineWrapMode(QPlainTextEdit::NoWrap);
    fDetail->setPlaceholderText(QStringLiteral("The selected row's stored takeoff text"));
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(fSheet);
    split->addWidget(fDetail);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    // The drawings beside the sheet: the estimator chooses the one new rows are taken off on.
    auto *panel = new QWidget(this);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(QStringLiteral("Drawings"), panel);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    fDrawings = new QListWidget(panel);
    fDrawings->setObjectName(QStringLiteral("DrawingList"));
    fDrawings->setWordWrap(true);
    fDrawings->setMinimumWidth(fDrawings->fontMetrics().averageCharWidth() * 24);
    fDrawings->setToolTip(QStringLiteral("Click a drawing to take off new rows on it"));
    fChosenLabel = new QLabel(panel);
    fChosenLabel->setObjectName(QStringLiteral("ChosenDrawing"));
    fChosenLabel->setWordWrap(true);
    panelLayout->addWidget(heading);
    panelLayout->addWidget(fDrawings, 1);
    panelLayout->addWidget(fChosenLabel);
    auto *sides = new QSplitter(Qt::Horizontal, this);
    sides->addWidget(split);
    sides->addWidget(panel);
    sides->setStretchFactor(0, 3);
    sides->setStretchFactor(1, 1);
    setCentralWidget(sides);
    connect(fDrawings, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        ChooseDrawing(fDrawings->row(item));
        // The choice is for new rows: the empty row is where the next takeoff goes.
        SelectRow(int(fProject.Rows.size()));
    });
    fStatus = new QLabel(this);
    statusBar()->addWidget(fStatus, 1);
    // Moving between rows keeps the stored text and the highlighted drawing in step with the
    // current row.
    connect(fSheet, &QTableWidget::currentCellChanged, this, [this] {
        showDetail();
        showRowDrawing();
    });
    // cellChanged also fires while showSheet fills the table; descriptionEdited ignores those
    // through fFilling.
    connect(fSheet, &QTableWidget::cellChanged, this, &TWorkbookWindow::descriptionEdited);
    buildActions();
    fNewRow = NextSheetReference(fProject.Rows);
    showSheet();
    // Its first size fits the screen it opens on, whatever the scaling: nothing of it (the drawing list at the
    // right, the last buttons) may start off the screen.
    QSize size(1200, 640);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

TWorkbookWindow::~TWorkbookWindow() = default;

void TWorkbookWindow::buildActions()
{
    QToolBar *file = addToolBar(QStringLiteral("Project"));
    file->setObjectName(QStringLiteral("ProjectToolBar"));
    file->setMovable(false);
    // The project actions stay enabled without the control; New Project itself does nothing until
    // the control has started.
    file->addAction(QStringLiteral("New Project"), this, [this] {
        if (changesSettled())
            NewProject();
    });
    QAction *open = file->addAction(QStringLiteral("Open..."), this, &TWorkbookWindow::openFromDialog);
    open->setShortcut(QKeySequence::Open);
    QAction *save = file->addAction(QStringLiteral("Save"), this, &TWorkbookWindow::saveInteractive);
    save->setShortcut(QKeySequence::Save);
    file->addAction(QStringLiteral("Save As..."), this, &TWorkbookWindow::saveAsInteractive);

    QToolBar *takeoff = addToolBar(QStringLiteral("Takeoff"));
    takeoff->setObjectName(QStringLiteral("TakeoffToolBar"));
    takeoff->setMovable(false);
    const struct
    {
        const char *Text;
        const char *Member;
    } kinds[] = {{"Area", "digitize_Area"},
                 {"Cont. Length", "digitize_ContLen"},
                 {"Sec. Length", "digitize_SecLen"},
                 {"Count", "digitize_Count"}};
    for (const auto &k : kinds) {
        const char *member = k.Member;
        // The member name is a string literal, so the captured pointer stays valid for the
        // window's whole life.
        fControlActions << takeoff->addAction(QString::fromLatin1(k.Text), this, [this, member] { whileNotBusy([this, member] { Digitize(member); }); });
    }
    takeoff->addSeparator();
    fControlActions << takeoff->addAction(QStringLiteral("Scale"), this, [this] { whileNotBusy([this] { SetScale(); }); });
    fControlActions << takeoff->addAction(QStringLiteral("Open Drawing"), this, [this] { whileNotBusy([this] { OpenDrawing(); }); });
    fControlActions << takeoff->addAction(QStringLiteral("Manage Drawings"), this, [this] { whileNotBusy([this] { ManageDrawings(); }); });
    QAction *print = takeoff->addAction(QStringLiteral("Print"), this, [this] { whileNotBusy([this] { Print(); }); });
    print->setShortcut(QKeySequence::Print);
    fControlActions << print;
    takeoff->addSeparator();
    fControlActions << takeoff->addAction(QStringLiteral("Setup"), this, [this] { whileNotBusy([this] { Setup(); }); });
    fControlActions << takeoff->addAction(QStringLiteral("About"), this, [this] { whileNotBusy([this] { About(); }); });
    // StartControl enables them once the control has been created and has taken the workbook's
    // window.
    for (QAction *a : fControlActions)
        a->setEnabled(false);
}

// A command started from within another one, such as a shortcut pressed while a control window is
// open, is refused with a five-second status message. The Reset guard clears the flag however
// call() returns, exceptions included.
void TWorkbookWindow::whileNotBusy(const std::function<void()> &call)
{
    // One of the control's windows is open (a takeoff, the manager, a dialog): the workbook waits for it and opens
    // nothing over it.
    if (fInControl) {
        fLastMessage = QStringLiteral("The takeoff control's window is open: finish or close it first.");
        statusBar()->showMessage(fLastMessage, 5000);
        return;
    }
    fInControl = true;
    struct Reset
    {
        bool &Flag;
        ~Reset() { Flag = false; }
    } reset{fInControl};
    call();
}

QAction *TWorkbookWindow::Action(const QString &text) const
{
    // Returns the first child action whose text matches exactly, or null when none does.
    for (QAction *a : findChildren<QAction *>())
        if (a->text() == text)
            return a;
    return nullptr;
}

// The order matters. The actions are enabled only once the control exists and has its parent
// window, and the empty project is handed over before anything is read back. The modified mark is
// cleared last, because reading the texts back sets it whenever the control's header differs from
// the empty one.
bool TWorkbookWindow::StartControl(QString *error)
{
    if (!fControl.Start(error))
        return false;
    // The control's windows stay above the workbook's.
    if (const TTvCall c = fControl.SetParentWindow(winId()); !c.Ok()) {
        if (error)
            *error = QStringLiteral("The takeoff control does not take the workbook's window: %1").arg(c.Error);
        return false;
    }
    for (QAction *a : fControlActions)
        a->setEnabled(true);
    // A fresh control holds an empty project: the workbook starts on it.
    if (!handToControl(fProject, error))
        return false;
    readProjectTexts();
    setModified(false);
    return true;
}

bool TWorkbookWindow::report(const TTvCall &call, const QString &what)
{
    if (call.Ok())
        return true;
    // The status is shown as eight hex digits, and a call without error text reads "the call
    // failed".
    fLastMessage = QStringLiteral("%1: %2 (0x%3)")
                       .arg(what, call.Error.isEmpty() ? QStringLiteral("the call failed") : call.Error)
                       .arg(uint32_t(call.Status), 8, 16, QLatin1Char('0'));
    QMessageBox::warning(this, QStringLiteral("Tallyvane XL Workbook"), fLastMessage);
    return false;
}

// The control gets the project in this order: version, header, project data, folder table and each
// drawing record by index. Then the cells are cleared, appended one by one and closed with
// CellsLoaded and ApplyDefaults. The first failing call stops the handover and names its member;
// what was put before it stays in the control.
bool TWorkbookWindow::handToControl(const TSheetProject &project, QString *error)
{
    const auto failed = [error](const char *member, const TTvCall &c) {
        if (error)
            *error = QStringLiteral("%1: %2 (0x%3)")
                         .arg(QString::fromLatin1(member), c.Error)
                         .arg(uint32_t(c.Status), 8, 16, QLatin1Char('0'));
        return false;
    };
    TTvCall c = fControl.Invoke("digitize_setVersion", TV_METHOD,
                                {TTvValue::text(kWorkbookVersion), TTvValue::bool_(false)});
    if (!c.Ok())
        return failed("digitize_setVersion", c);
    if (!(c = fControl.PutText("DefaultHeader", project.Header)).Ok())
        return failed("DefaultHeader", c);
    if (!(c = fControl.PutText("DefaultData", ProjectDataText(project))).Ok())
        return failed("DefaultData", c);
    if (!(c = fControl.PutText("PathData", project.Folders)).Ok())
        return failed("PathData", c);
    for (int i = 0; i < project.Drawings.size(); ++i)
        if (!(c = fControl.PutText("DrawingInfo", i, project.Drawings.at(i))).Ok())
            return failed("DrawingInfo", c);
    if (!(c = fControl.Call("ClearCells")).Ok())
        return failed("ClearCells", c);
    for (const TSheetRow &r : project.Rows)
        if (!(c = fControl.Invoke("Append", TV_METHOD, {TTvValue::text(r.Reference), TTvValue::text(r.StoredText)}))
                 .Ok())
            return failed("Append", c);
    if (!(c = fControl.Call("CellsLoaded")).Ok())
        return failed("CellsLoaded", c);
    if (!(c = fControl.Call("ApplyDefaults")).Ok())
        return failed("ApplyDefaults", c);
    return true;
}

bool TWorkbookWindow::OpenProject(const QString &fileName, QString *error)
{
    QString why;
    QByteArray bytes;
    TSheetRead read;
    // The checks run in order and the first that fails supplies the message; the read result is
    // assigned only when the bytes were read.
    if (!ReadRewrittenFile(fileName, &bytes))
        why = QStringLiteral("The sheet file \"%1\" cannot be read.").arg(fileName);
    else if (!(read = ReadSheet(bytes, fileName)).Ok)
        why = read.Error;
    else if (!fControl.Started())
        why = QStringLiteral("The takeoff control is not loaded.");
    else if (!handToControl(read.Project, &why)) {
        // The control may already hold part of the refused project, so the sheet on screen is
        // handed over again; that handover's own failure is not reported.
        why = QStringLiteral("The control refused the project of \"%1\": %2").arg(fileName, why);
        // The control gets the sheet on screen back, so the two stay one.
        QString ignored;
        handToControl(fProject, &ignored);
    }
    if (!why.isEmpty()) {
        fLastMessage = why;
        if (error)
            *error = why;
        return false;
    }
    // The sheet is replaced only after the control took the project; the control's texts are then
    // read back, so fProject holds what the control now has.
    fProject = read.Project;
    fFileName = QFileInfo(fileName).absoluteFilePath();
    fNewRow = NextSheetReference(fProject.Rows);
    readProjectTexts();
    setModified(false);
    showSheet();
    SelectRow(0);
    return true;
}

bool TWorkbookWindow::SaveProject(const QString &fileName, QString *error)
{
    try {
        SafeRewriteFile(fileName, WriteSheet(fProject));
    } catch (const Exception &e) {
        // The estimator saved the sheet: the message names it, and gives the system's reason when there is one
        // (the rewrite's own texts name its temporary and backup files).
        QString reason = e.Message();
        // Only a message of the form "Cannot create file "<name>". <reason>" keeps its reason. For
        // "Cannot create file "a.tmp". Permission denied", the text after the quote and full stop
        // is appended. Any other message contributes nothing beyond the sheet's own name.
        const qsizetype quoteEnd = reason.startsWith(QLatin1String("Cannot create file \""))
                                       ? reason.indexOf(QLatin1String("\". "))
                                       : -1;
        reason = quoteEnd >= 0 ? reason.mid(quoteEnd + 3) : QString();
        const QString why = QStringLiteral("Cannot save the sheet \"%1\".").arg(QDir::toNativeSeparators(fileName)) +
                            (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
        fLastMessage = why;
        if (error)
            *error = why;
        return false;
    }
    // The file name and the clean state change only after a successful write.
    fFileName = QFileInfo(fileName).absoluteFilePath();
    setModified(false);
    return true;
}

void TWorkbookWindow::NewProject()
{
    if (!fControl.Started())
        return;
    // The control starts its new project first; if it refuses, the sheet and its file name are
    // left untouched.
    if (!report(fControl.Call("NewProject"), QStringLiteral("New Project")))
        return;
    fProject = TSheetProject();
    fFileName.clear();
    fNewRow = NextSheetReference(fProject.Rows);
    readProjectTexts();
    setModified(false);
    showSheet();
}

bool TWorkbookWindow::AddDrawingFile(const QString &fileName, QString *error)
{
    // The path is made absolute and cleaned, so the same file is always entered under the same
    // folder.
    const QFileInfo file(QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()));
    const QString name = file.fileName();
    QString why;
    // "=" and line breaks are refused, because recordKey ends a key at its first "=" and
    // recordLine ends the first line at the first break.
    if (!file.isFile() || !file.isReadable())
        why = QStringLiteral("The drawing \"%1\" cannot be read.").arg(fileName);
    else if (name.contains(QRegularExpression(QStringLiteral("[=\r\n]"))))
        why = QStringLiteral("The drawing \"%1\" cannot be entered into the project: its name holds \"=\" or a line "
                             "break.")
                  .arg(fileName);
    else if (!fControl.Started())
        why = QStringLiteral("The takeoff control is not loaded.");
    if (!why.isEmpty()) {
        fLastMessage = why;
        if (error)
            *error = why;
        return false;
    }
    // The folder table holds one folder per CRLF line; empty lines at the end, such as the one
    // after the last break, are dropped before searching.
    QStringList folders = fProject.Folders.split(QStringLiteral("\r\n"));
    while (!folders.isEmpty() && folders.last().isEmpty())
        folders.removeLast();
    const QString folder = file.absolutePath() + QLatin1Char('/');
    qsizetype index = folders.indexOf(folder);
    if (index < 0) {
        folders << folder;
        index = folders.size() - 1;
    }
    // The key names the file, page 1 and its folder's index. Adding "/plans/A1.pdf" to a table
    // that holds only "/specs/" appends "/plans/" as folder 1 and gives "A1.pdf,1,1". An equal key
    // already among the records means the drawing is already entered.
    const QString key = QStringLiteral("%1,1,%2").arg(name).arg(index);
    const bool entered = std::any_of(fProject.Drawings.cbegin(), fProject.Drawings.cend(),
                                     [&key](const QString &record) { return recordKey(record) == key; });
    if (!entered) {
        // The pen, fill and style of the drawing chosen now, so that a takeoff looks as the project's others do;
        // without one, the record's own defaults.
        const QString chosen = fChosen >= 0 ? fChosenKey : QString();
        // When a drawing is chosen, fields 10 to 15 of its record replace these six defaults.
        QString styles = QStringLiteral("1,0,0,0,1,4");
        for (const QString &record : std::as_const(fProject.Drawings))
            if (!chosen.isEmpty() && recordKey(record) == chosen) {
                QStringList fields;
                for (int n = 10; n <= 15; ++n)
                    fields << recordField(record, n);
                styles = fields.join(QLatin1Char(','));
            }
        // A new drawing's values: 200 dpi, a letter page, fitted on its first showing, no scale yet.
        const QString record = key + QStringLiteral("=%1,200,200,1700,2200,0,1,,0.0,%2,0,0,0,3,1,FF,-1,-1,0,0,4,0,-1,"
                                                    "0,4,,**,0,0.0,,0.0,1,200,200,0,10.0,0,1")
                                         .arg(fProject.Drawings.size())
                                         .arg(styles);
        // Handed over as a saved sheet with the record in it is: the project texts, then its cells again.
        TSheetProject project = fProject;
        // The table is written back with a CRLF after its last folder.
        project.Folders = folders.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        // The record's first value, filled in above, is its index: the count of records before it.
        project.Drawings << record;
        if (!handToControl(project, &why)) {
            why = QStringLiteral("The drawing \"%1\" cannot be entered into the project: %2").arg(fileName, why);
            fLastMessage = why;
            if (error)
                *error = why;
            // The control gets the project on screen back, so the two stay one.
            QString ignored;
            handToControl(fProject, &ignored);
            return false;
        }
        // Reading back brings in the control's own form of the new record and rebuilds the drawing
        // list from it.
        readProjectTexts();
    }
    // The drawing is chosen whether it is new or was entered before; a hidden drawing has no list
    // item and leaves the choice as it was.
    for (int i = 0; i < fDrawings->count(); ++i)
        if (fDrawings->item(i)->data(Qt::UserRole).toString() == key)
            ChooseDrawing(i);
    return true;
}

void TWorkbookWindow::readProjectTexts()
{
    if (!fControl.Started())
        return;
    // Works on a copy: if any read fails, fProject is left exactly as it was, and nothing is
    // marked or redrawn.
    TSheetProject p = fProject;
    int32_t count = 0;
    if (!fControl.GetText("DefaultHeader", &p.Header).Ok() || !fControl.GetText("PathData", &p.Folders).Ok() ||
        !fControl.GetLong("DrawingCount", &count).Ok())
        return;
    p.Drawings.clear();
    for (int32_t i = 0; i < count; ++i) {
        QString record;
        if (!fControl.GetText("DrawingInfo", i, &record).Ok())
            return;
        p.Drawings << record;
    }
    // The header read back is kept for the next save, but a drawing that was only shown is no change to ask about.
    const bool changed = projectHeader(p.Header) != projectHeader(fProject.Header) || p.Folders != fProject.Folders ||
                         p.Drawings != fProject.Drawings;
    fProject = p;
    if (changed)
        setModified(true);
    showDrawings();
    updateTitle();
}

int TWorkbookWindow::CurrentRow() const
{
    // With no current cell the empty row counts as current, so commands then act on a new row.
    const int row = fSheet->currentRow();
    return row < 0 ? int(fProject.Rows.size()) : row;
}

void TWorkbookWindow::SelectRow(int row)
{
    // The row is clamped to 0 through Rows.size(), so -3 selects the first row and any larger
    // index the empty one.
    row = std::clamp(row, 0, int(fProject.Rows.size()));
    fSheet->setCurrentCell(row, colDescription);
    fSheet->selectRow(row);
    showDetail();
}

TSheetRow *TWorkbookWindow::currentRow()
{
    const int row = CurrentRow();
    // Null for the empty row, which is not in fProject.Rows.
    return row < fProject.Rows.size() ? &fProject.Rows[row] : nullptr;
}

QString TWorkbookWindow::currentReference() const
{
    const int row = CurrentRow();
    // The empty row's reference is fNewRow, which is empty once its column has no row number left.
    return row < fProject.Rows.size() ? fProject.Rows.at(row).Reference : fNewRow;
}

bool TWorkbookWindow::selectCell(const QString &reference)
{
    // Each command that acts on a row first makes that row's reference the control's current cell.
    return report(fControl.PutText("SRC", reference), QStringLiteral("SRC"));
}

bool TWorkbookWindow::placeNewCell()
{
    // A row that holds a takeoff is on its own drawing; a new one goes on the drawing chosen beside the sheet.
    const TSheetRow *r = currentRow();
    // A measured row's cell is already on its own drawing; with no chosen drawing, nothing is
    // changed.
    if ((r && !r->StoredText.isEmpty()) || fChosen < 0)
        return true;
    return report(fControl.Invoke("VisibleDrawingIndex", TV_PUT, {TTvValue::long_(fChosen)}),
                  QStringLiteral("VisibleDrawingIndex"));
}

void TWorkbookWindow::ChooseDrawing(int visibleIndex)
{
    // An index outside the list is ignored, and the choice stays as it was.
    if (visibleIndex < 0 || visibleIndex >= fDrawings->count())
        return;
    fChosen = visibleIndex;
    // The record key is kept beside the index, so showDrawings can find the choice again after
    // rebuilding the list.
    fChosenKey = fDrawings->item(visibleIndex)->data(Qt::UserRole).toString();
    for (int i = 0; i < fDrawings->count(); ++i) {
        QFont f = fDrawings->item(i)->font();
        f.setBold(i == fChosen);
        fDrawings->item(i)->setFont(f);
    }
    fChosenLabel->setText(QStringLiteral("New rows are taken off on:\n%1")
                              .arg(fDrawings->item(visibleIndex)->data(Qt::UserRole + 1).toString()));
    showRowDrawing();
}

void TWorkbookWindow::showDrawings()
{
    if (!fDrawings)
        return;
    // The blocker keeps the clearing and refilling from firing the list's signals.
    const QSignalBlocker quiet(fDrawings);
    fDrawings->clear();
    int v = 0;
    // Hidden drawings get no item, so the list index v falls behind the record index i once one is
    // skipped: with drawing 1 hidden, record 2 becomes list item 1. Names and descriptions are
    // asked for by list index, and the scale is read from the record by its own index.
    for (int i = 0; fControl.Started() && i < fProject.Drawings.size(); ++i) {
        const TTvCall hidden = fControl.Invoke("Hidden", TV_GET, {TTvValue::long_(i)});
        if (hidden.Ok() && hidden.Result.Bool)
            continue;
        QString name, description;
        fControl.GetText("VisibleDrawingName", v, &name);
        fControl.GetText("VisibleDescription", v, &description);
        const QString record = fProject.Drawings.at(i);
        const QString scale = recordField(record, 8);
        QString text = name + QLatin1Char('\n') +
                       (scale.isEmpty() ? QStringLiteral("No scale yet") : QStringLiteral("Scale ") + scale);
        if (!description.isEmpty())
            text += QStringLiteral(" - ") + description;
        auto *item = new QListWidgetItem(text, fDrawings);
        item->setData(Qt::UserRole, recordKey(record));
        item->setData(Qt::UserRole + 1, name);
        ++v;
    }
    // The choice follows its drawing; without one (a first start, the chosen drawing gone or hidden) it is the
    // drawing the control shows.
    int chosen = -1;
    for (int i = 0; i < fDrawings->count(); ++i)
        if (!fChosenKey.isEmpty() && fDrawings->item(i)->data(Qt::UserRole).toString() == fChosenKey)
            chosen = i;
    // Without the saved key, the drawing the control shows is looked up by its record's key among
    // the items; the first item is the last resort.
    if (chosen < 0 && fDrawings->count() > 0) {
        int32_t shown = -1;
        if (fControl.GetLong("AbsoluteDrawingIndex", &shown).Ok() && shown >= 0 && shown < fProject.Drawings.size())
            for (int i = 0; i < fDrawings->count(); ++i)
                if (fDrawings->item(i)->data(Qt::UserRole).toString() == recordKey(fProject.Drawings.at(shown)))
                    chosen = i;
        if (chosen < 0)
            chosen = 0;
    }
    // Cleared first so that an empty list leaves no choice, and placeNewCell then changes no
    // drawing.
    fChosen = -1;
    if (chosen >= 0)
        ChooseDrawing(chosen);
    else
        fChosenLabel->setText(QStringLiteral("No drawing yet: Open Drawing adds one."));
}

int TWorkbookWindow::drawingOfText(const QString &storedText)
{
    // IsTallyvaneCell fills its by-reference arguments, among them a drawing index in the second
    // and a flag in the sixth. The index counts only when the call succeeds, answers true and
    // leaves the flag false; otherwise the result is -1.
    QList<TTvValue> args{TTvValue::text(storedText),      TTvValue::long_(-1, true), TTvValue::text({}, true),
                         TTvValue::text({}, true),        TTvValue::text({}, true),  TTvValue::bool_(false, true)};
    const TTvCall is = fControl.Invoke("IsTallyvaneCell", TV_METHOD, args);
    return is.Ok() && is.Result.Bool && !args.at(5).Bool ? args.at(1).Long : -1;
}

void TWorkbookWindow::showRowDrawing()
{
    if (!fDrawings || !fControl.Started())
        return;
    const TSheetRow *r = currentRow();
    // A measured row highlights the drawing its stored text names, and any other row the one
    // chosen for new rows; an index outside the list clears the highlight.
    const int on = r && !r->StoredText.isEmpty() ? drawingOfText(r->StoredText) : fChosen;
    const QSignalBlocker quiet(fDrawings);
    if (on >= 0 && on < fDrawings->count())
        fDrawings->setCurrentRow(on);
    else
        fDrawings->clearSelection();
}

// Brings each measured row to the scale its drawing's record now holds. Each row's cell is
// selected, and the control's drawing, units, scales and factors are read; a row whose selection
// or reads fail is passed over. Returns how many rows changed. Rows whose new text does not take
// the drawing's scale are restored and named in one warning.
int TWorkbookWindow::ReadBackRescaledRows()
{
    if (!fControl.Started())
        return 0;
    int changed = 0;
    QStringList left;
    for (TSheetRow &r : fProject.Rows) {
        if (r.StoredText.isEmpty() || !selectCell(r.Reference))
            continue;
        int32_t drawing = -1, units = 0;
        QString scale, scaleY;
        if (!fControl.GetLong("AbsoluteDrawingIndex", &drawing).Ok() || drawing < 0 ||
            drawing >= fProject.Drawings.size() || !fControl.GetText("Scale", &scale).Ok() ||
            !fControl.GetText("ScaleY", &scaleY).Ok() || !fControl.GetLong("Units", &units).Ok())
            continue;
        const TTvCall factor = fControl.Invoke("Factor", TV_GET);
        const TTvCall factorY = fControl.Invoke("Factory", TV_GET);
        const QString record = fProject.Drawings.at(drawing);
        // Field 33 "1" marks a dual-scale drawing, whose Y scale and factor are fields 35 and 36;
        // otherwise the X values stand for both.
        const bool dual = recordField(record, 33) == QLatin1String("1");
        const int newUnits = recordField(record, 7).toInt();
        const QString newScale = recordField(record, 8);
        const double newFactor = recordField(record, 9).toDouble();
        const QString newScaleY = dual ? recordField(record, 35) : newScale;
        const double newFactorY = dual ? recordField(record, 36).toDouble() : newFactor;
        // same compares the control's cell with the drawing's record, using exact factor equality.
        const bool same = newUnits == units && newScale == scale && factor.Ok() && factor.Result.Double == newFactor &&
                          (!dual || (newScaleY == scaleY && factorY.Ok() && factorY.Result.Double == newFactorY));
        // The row Scale was clicked on has its new scale in the control already, but the sheet still holds the text
        // and quantity it was measured with: that row is read back too. Only its scale counts: showing a cell may
        // change what else the control writes into it (where the view was), and that is no reason to rewrite it.
        const TTakeoffScale stored = StoredTakeoffScale(r.StoredText);
        const bool rowBehind = stored.Units != units || stored.Scale != scale || !factor.Ok() ||
                               !sameFactor(stored.Factor, factor.Result.Double);
        // Suppose the record now says 1/8" at 96 while the cell was at 1/4" at 48: same is false,
        // so the row is rescaled. A record without a scale, or with factor 0 like a new drawing's
        // "0.0", is never applied, and neither is one that the cell and stored text already match.
        if ((same && !rowBehind) || newScale.isEmpty() || newFactor == 0)
            continue;
        const TTvCall call =
            fControl.Invoke("digitize_ChangeScale", TV_METHOD,
                            {TTvValue::long_(newUnits), TTvValue::text(newScale), TTvValue::text(newScaleY),
                             TTvValue::double_(newFactor), TTvValue::double_(newFactorY)});
        QString text;
        // A text equal to the stored one means nothing changed, and the row is left alone.
        if (!report(call, QStringLiteral("digitize_ChangeScale")) || !fControl.GetText("DrawingData", &text).Ok() ||
            text == r.StoredText)
            continue;
        // The new scale is the engine's until the cell is read again from its text: handed back, the control's cell
        // takes it, and the row shows the scale and factor its quantity now has. A text that does not carry the
        // drawing's scale (a dual-scale drawing's second scale included) leaves the row as it was.
        fControl.Invoke("Append", TV_METHOD, {TTvValue::text(r.Reference), TTvValue::text(text)});
        QString gotScale, gotScaleY;
        const TTvCall gotFactor = fControl.Invoke("Factor", TV_GET);
        const TTvCall gotFactorY = fControl.Invoke("Factory", TV_GET);
        if (!fControl.GetText("Scale", &gotScale).Ok() || !fControl.GetText("ScaleY", &gotScaleY).Ok() ||
            !gotFactor.Ok() || !gotFactorY.Ok() || gotScale != newScale || !sameFactor(gotFactor.Result.Double, newFactor) ||
            (dual && (gotScaleY != newScaleY || !sameFactor(gotFactorY.Result.Double, newFactorY)))) {
            // The old text is appended back so the control's cell matches the row again; the row
            // keeps its quantity and stored text.
            fControl.Invoke("Append", TV_METHOD, {TTvValue::text(r.Reference), TTvValue::text(r.StoredText)});
            left << r.Reference;
            continue;
        }
        // digitize_ChangeScale's result is the quantity at the new scale; kind, scale and factor
        // come from the cell as it now reads.
        r.Quantity = call.Result.Double;
        r.StoredText = text;
        fControl.GetText("CellType", &r.Type);
        fControl.GetText("CellScale", &r.Scale);
        fControl.GetText("FactorString", &r.Factor);
        ++changed;
    }
    // The sheet is redrawn once after all rows, keeping the current row.
    if (changed > 0) {
        setModified(true);
        const int row = CurrentRow();
        showSheet();
        SelectRow(row);
    }
    if (!left.isEmpty()) {
        // For two rows this reads "C5, C6 could not be measured again at the scale of their
        // drawing; they keep the quantity they were measured at."
        fLastMessage = QStringLiteral("%1 could not be measured again at the scale of %2 drawing; %3 the "
                                      "quantity %4 measured at.")
                           .arg(left.join(QStringLiteral(", ")),
                                left.size() == 1 ? QStringLiteral("its") : QStringLiteral("their"),
                                left.size() == 1 ? QStringLiteral("it keeps") : QStringLiteral("they keep"),
                                left.size() == 1 ? QStringLiteral("it was") : QStringLiteral("they were"));
        QMessageBox::warning(this, QStringLiteral("Tallyvane XL Workbook"), fLastMessage);
    }
    return changed;
}

int TWorkbookWindow::Digitize(const char *member)
{
    if (!fControl.Started())
        return 0;
    // Row and reference are fixed before the control runs, and the result goes to that row.
    const int row = CurrentRow();
    const QString ref = currentReference();
    // An empty reference means the sheet's column has run out of row numbers.
    if (ref.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Tallyvane XL Workbook"),
                                 QStringLiteral("The sheet has no row left for another takeoff."));
        return 0;
    }
    if (!selectCell(ref) || !placeNewCell())
        return 0;
    // The single by-reference double receives the measured quantity.
    QList<TTvValue> args{TTvValue::double_(0, true)};
    const TTvCall call = fControl.Invoke(member, TV_METHOD, args);
    const bool made = report(call, QString::fromLatin1(member));
    // A failed call counts as result 0, so no row changes.
    const int result = made ? call.Result.Long : 0;
    if (result == 1) {
        // An existing row keeps its reference and description. The empty row becomes a new row
        // under fNewRow, which then moves on ("C8" after "C7").
        TSheetRow r = row < fProject.Rows.size() ? fProject.Rows.at(row) : TSheetRow{ref, {}, {}, {}, {}, {}, {}};
        r.Quantity = args.at(0).Double;
        fControl.GetText("DrawingData", &r.StoredText);
        fControl.GetText("CellType", &r.Type);
        fControl.GetText("CellScale", &r.Scale);
        fControl.GetText("FactorString", &r.Factor);
        if (row < fProject.Rows.size())
            fProject.Rows[row] = r;
        else {
            fProject.Rows << r;
            fNewRow = NextSheetReference(fProject.Rows);
        }
        setModified(true);
    }
    // The project texts are read back whatever the result, so any change the control made to
    // drawings or records reaches the sheet.
    readProjectTexts();
    showSheet();
    SelectRow(row);
    return result;
}

int TWorkbookWindow::Print()
{
    if (!fControl.Started())
        return 0;
    QList<int> rows;
    // Only selected rows that hold a takeoff are printed, in sheet order; the empty row and
    // unmeasured rows are dropped.
    for (const QModelIndex &i : fSheet->selectionModel()->selectedRows())
        if (i.row() < fProject.Rows.size() && !fProject.Rows.at(i.row()).StoredText.isEmpty())
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    // The printout measures every takeoff at its drawing's scale now: the rows are brought to it first, so that
    // paper and sheet agree.
    if (!rows.isEmpty())
        ReadBackRescaledRows();
    if (rows.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("Print"), QStringLiteral("Select the rows whose takeoffs to print."));
        return 0;
    }
    // The control sets the print's units and scale up from its current cell: that is a printed row, not whichever
    // row was taken off last, which may be on another drawing at another scale.
    if (!selectCell(fProject.Rows.at(rows.first()).Reference) ||
        !report(fControl.Call("Print_Initiate"), QStringLiteral("Print_Initiate")) ||
        !report(fControl.Call("Print_Setup"), QStringLiteral("Print_Setup")))
        return 0;
    // Each row's cell is selected before its text is appended; the first failure abandons the
    // print with 0.
    for (int row : rows) {
        const TSheetRow &r = fProject.Rows.at(row);
        if (!selectCell(r.Reference) ||
            !report(fControl.Invoke("Print_Append", TV_METHOD, {TTvValue::text(r.StoredText)}),
                    QStringLiteral("Print_Append")))
            return 0;
    }
    const TTvCall call = fControl.Call("digitize_Print");
    const int result = report(call, QStringLiteral("digitize_Print")) ? call.Result.Long : 0;
    readProjectTexts();
    return result;
}

int TWorkbookWindow::SetScale()
{
    // The scale is set on the current row's cell, the empty row's included.
    if (!fControl.Started() || !selectCell(currentReference()))
        return 0;
    const TTvCall call = fControl.Call("digitize_Scale");
    const int result = report(call, QStringLiteral("digitize_Scale")) ? call.Result.Long : 0;
    // A row without a takeoff shows the scale its next takeoff is made at; a measured row keeps the scale its
    // quantity was measured at.
    if (TSheetRow *r = currentRow(); result == 1 && r && r->StoredText.isEmpty()) {
        fControl.GetText("CellScale", &r->Scale);
        fControl.GetText("FactorString", &r->Factor);
        setModified(true);
    }
    // The row is remembered before the read-back and rescale, which can redraw the sheet.
    const int row = CurrentRow();
    readProjectTexts();
    if (result == 1)
        ReadBackRescaledRows();
    showSheet();
    SelectRow(row);
    return result;
}

bool TWorkbookWindow::OpenDrawing()
{
    if (!fControl.Started() || !selectCell(currentReference()))
        return false;
    // The first record past this count is taken as the drawing the command added.
    const qsizetype before = fProject.Drawings.size();
    const TTvCall call = fControl.Call("digitize_OpenDwgFile");
    const bool opened = report(call, QStringLiteral("digitize_OpenDwgFile")) && call.Result.Bool;
    readProjectTexts();
    // The drawing just opened is the one the estimator means to take off on next. A drawing new to the project is
    // found among the records: the control's current drawing may still be the selected row's, and a CAD drawing
    // whose unit was asked for opens no takeoff window. One that was open already is the one the control shows.
    int visible = -1;
    if (fProject.Drawings.size() > before) {
        for (int i = 0; i < fDrawings->count() && visible < 0; ++i)
            if (fDrawings->item(i)->data(Qt::UserRole).toString() == recordKey(fProject.Drawings.at(before)))
                visible = i;
    } else if (opened) {
        int32_t shown = -1;
        // The control's visible index is used directly as the list row.
        if (fControl.GetLong("VisibleDrawingIndex", &shown).Ok())
            visible = shown;
    }
    if (visible >= 0)
        ChooseDrawing(visible);
    return opened;
}

bool TWorkbookWindow::ManageDrawings()
{
    if (!fControl.Started() || !selectCell(currentReference()))
        return false;
    const TSheetRow *r = currentRow();
    // The control is told whether the current row has no takeoff yet.
    const bool newCell = !r || r->StoredText.isEmpty();
    const TTvCall call = fControl.Invoke("digitize_ManageDrawings", TV_METHOD, {TTvValue::bool_(newCell)});
    const bool accepted = report(call, QStringLiteral("digitize_ManageDrawings")) && call.Result.Bool;
    readProjectTexts();
    // Only an accepted manager leads to rows being rescaled.
    if (accepted)
        ReadBackRescaledRows();
    return accepted;
}

int TWorkbookWindow::Setup()
{
    if (!fControl.Started())
        return 0;
    const TTvCall call = fControl.Call("digitize_Setup");
    const int result = report(call, QStringLiteral("digitize_Setup")) ? call.Result.Long : 0;
    // Read back afterwards, as after every control command.
    readProjectTexts();
    return result;
}

void TWorkbookWindow::About()
{
    if (!fControl.Started())
        return;
    report(fControl.Call("digitize_HelpAbout"), QStringLiteral("digitize_HelpAbout"));
    readProjectTexts();
}

void TWorkbookWindow::fillRow(int row, const TSheetRow &r)
{
    // The quantity column shows quantityText's number with its unit.
    const QString texts[colCount] = {r.Reference, r.Description, quantityText(r), r.Type, r.Scale, r.Factor};
    for (int c = 0; c < colCount; ++c) {
        auto *item = new QTableWidgetItem(texts[c]);
        if (c != colDescription)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        if (c == colQuantity)
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        fSheet->setItem(row, c, item);
    }
}

void TWorkbookWindow::showSheet()
{
    // fFilling silences descriptionEdited while the items are replaced.
    fFilling = true;
    const int current = fSheet->currentRow();
    // One row more than the project holds, for the empty row.
    fSheet->setRowCount(int(fProject.Rows.size()) + 1);
    for (int i = 0; i < fProject.Rows.size(); ++i)
        fillRow(i, fProject.Rows.at(i));
    // The empty row: a takeoff on it, or a description typed into it, makes it a row of the sheet.
    fillRow(int(fProject.Rows.size()), TSheetRow{fNewRow, {}, {}, {}, {}, {}, {}});
    if (current >= 0)
        fSheet->setCurrentCell(std::min(current, fSheet->rowCount() - 1), colDescription);
    fSheet->resizeColumnToContents(colReference);
    fFilling = false;
    showDetail();
    updateTitle();
}

void TWorkbookWindow::showDetail()
{
    const TSheetRow *r = currentRow();
    fDetail->setPlainText(r ? r->StoredText : QString());
}

void TWorkbookWindow::descriptionEdited(int row, int column)
{
    if (fFilling || column != colDescription)
        return;
    const QString text = fSheet->item(row, column)->text();
    if (row < fProject.Rows.size()) {
        // An unchanged description is no edit; a longer one is cut to the 32,767-character cell
        // limit.
        if (fProject.Rows[row].Description == text)
            return;
        fProject.Rows[row].Description = text.left(kSheetTextLimit);
    } else {
        // An empty text, or a column with no row number left, leaves the empty row as it is.
        if (text.isEmpty() || fNewRow.isEmpty())
            return;
        fProject.Rows << TSheetRow{fNewRow, text.left(kSheetTextLimit), {}, {}, {}, {}, {}};
        fNewRow = NextSheetReference(fProject.Rows);
        // Rebuilt once the edit has finished with its item.
        QMetaObject::invokeMethod(this, [this, row] {
            showSheet();
            SelectRow(row);
        }, Qt::QueuedConnection);
    }
    setModified(true);
}

void TWorkbookWindow::setModified(bool modified)
{
    fModified = modified;
    updateTitle();
}

void TWorkbookWindow::updateTitle()
{
    // While changes are unsaved the title reads like "site.json* - Tallyvane XL Workbook", and the
    // status bar like "3 rows, 1 drawing" followed by the full path.
    const QString name = fFileName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(fFileName).fileName();
    setWindowTitle(QStringLiteral("%1%2 - Tallyvane XL Workbook").arg(name, fModified ? QStringLiteral("*") : QString()));
    if (fStatus)
        fStatus->setText(QStringLiteral("%1 %2, %3 %4%5")
                             .arg(fProject.Rows.size())
                             .arg(fProject.Rows.size() == 1 ? QStringLiteral("row") : QStringLiteral("rows"))
                             .arg(fProject.Drawings.size())
                             .arg(fProject.Drawings.size() == 1 ? QStringLiteral("drawing") : QStringLiteral("drawings"))
                             .arg(fFileName.isEmpty() ? QString() : QStringLiteral("   ") + fFileName));
}

// True when nothing is unsaved, when the save succeeds, or on Discard. A cancelled Save As dialog,
// a failed save or Cancel give false and stop the caller.
bool TWorkbookWindow::changesSettled()
{
    if (!fModified)
        return true;
    const QString name = fFileName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(fFileName).fileName();
    const auto answer = QMessageBox::question(this, QStringLiteral("Tallyvane XL Workbook"),
                                              QStringLiteral("Save the changes to %1?").arg(name),
                                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                              QMessageBox::Save);
    if (answer == QMessageBox::Save)
        return saveInteractive();
    return answer == QMessageBox::Discard;
}

void TWorkbookWindow::closeEvent(QCloseEvent *event)
{
    // The window closes only when the changes are settled.
    if (changesSettled())
        event->accept();
    else
        event->ignore();
}

void TWorkbookWindow::openFromDialog()
{
    if (!changesSettled())
        return;
    // The dialog opens in the current sheet's folder.
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Open Sheet"),
                                                      fFileName.isEmpty() ? QString() : QFileInfo(fFileName).path(),
                                                      kSheetFilter);
    if (file.isEmpty())
        return;
    QString error;
    if (!OpenProject(file, &error))
        QMessageBox::warning(this, QStringLiteral("Open Sheet"), error);
}

bool TWorkbookWindow::saveInteractive()
{
    // An untitled sheet goes through Save As.
    if (fFileName.isEmpty())
        return saveAsInteractive();
    QString error;
    if (SaveProject(fFileName, &error))
        return true;
    QMessageBox::warning(this, QStringLiteral("Save Sheet"), error);
    return false;
}

bool TWorkbookWindow::saveAsInteractive()
{
    QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Save Sheet"), fFileName, kSheetFilter);
    if (file.isEmpty())
        return false;
    // A name without a suffix gets ".json": "site" becomes "site.json", while "site.v2" is kept as
    // it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".json");
    QString error;
    if (SaveProject(file, &error))
        return true;
    QMessageBox::warning(this, QStringLiteral("Save Sheet"), error);
    return false;
}
