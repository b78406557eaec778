// The drawing list's exchange with the outside: drawing records (descriptor plus annotation lines), the older
// record form, the folder table, the external-reference search paths, the key and file-name queries and the moving
// of drawings to other files and folders.

#include "core/drawing_list.h"

#include "core/annotation.h"
#include "core/text_fields.h"
#include "platform/common/numbers.h"

#include <algorithm>
#include <limits>

namespace {

// Line end written after every descriptor, comment line and search path handed out.
const QLatin1String CRLF("\r\n");

// A carriage return or a line feed alone counts as a line break.
bool hasLineBreak(const QString &Text)
{
    return Text.contains(QLatin1Char('\r')) || Text.contains(QLatin1Char('\n'));
}

// A drawing's key ends at the first "=" and its record at the first line break: a file name holding either would
// be read back as another file. Such a name is refused where it enters rather than stored in a form that cannot
// be read.
void checkFileName(const QString &FileName)
{
    if (FileName.contains(QLatin1Char('=')) || hasLineBreak(FileName))
        throw eMyException(QStringLiteral("The file name \"") + FileName +
                           QStringLiteral("\" cannot be stored with the drawing: file names may not contain \"=\" "
                                          "or a line break."));
}

// Only line breaks are refused for folders, since the folder table holds one folder per line; an
// "=" is allowed here.
void checkFolder(const QString &Folder)
{
    if (hasLineBreak(Folder))
        throw eMyException(QStringLiteral("The folder \"") + Folder +
                           QStringLiteral("\" cannot be stored in the folder table: folders may not contain a line "
                                          "break."));
}

// Splits the text into lines the way TStringList::SetText does, so records are cut the same way
// wherever they are read.
QStringList splitLines(const QString &Text)
{
    TStringList lines;
    lines.SetText(Text);
    return lines.Lines();
}

// Comment lines as a drawing keeps them: one per line, never an empty one, each ending in CR LF.
QString commentText(const QStringList &Lines, qsizetype First)
{
    // Blank lines are dropped, so lines {"k=v", "", "a", "b"} from First 1 give "a\r\nb\r\n"; text
    // with no non-empty line gives an empty string.
    QString out;
    for (qsizetype k = First; k < Lines.size(); ++k) {
        if (Lines.at(k).isEmpty())
            continue;
        out += Lines.at(k);
        out += CRLF;
    }
    return out;
}

// The key part of a record, before its "=": ("plan.pdf", 2, 0) gives "plan.pdf,2,0", the form
// IndexOf looks for.
QString keyText(const QString &FileName, int Page, int PathIndex)
{
    return FileName + QLatin1Char(',') + QString::number(Page) + QLatin1Char(',') + QString::number(PathIndex);
}

} // namespace

void TNXWDrawingListOS::checkIndex(int i) const
{
    if (i < 0 || i >= Count())
        RaiseListIndexError(i);
}

// An index outside the folder table, -1 included, gives an empty folder, so folder plus name is
// then just the name.
QString TNXWDrawingListOS::folderOf(int PathIndex) const
{
    return PathIndex >= 0 && PathIndex < fPathList.Count() ? fPathList.Strings(PathIndex) : QString();
}

// --- records --------------------------------------------------------------------------------------------------------

QString TNXWDrawingListOS::getDrawingInfo(int i) const
{
    // A negative index raises, but one past the end reads as empty; the comments already end each
    // line in CR LF, so the record needs no closing line break.
    if (i < 0)
        RaiseListIndexError(i);
    if (i >= Count())
        return QString();
    return Strings(i) + CRLF + getDrawingComments(i);
}

void TNXWDrawingListOS::appendDrawing(const QString &Descriptor, const QString &Comments, int CellVersion)
{
    // Each drawing owns a cell list holding its version and comments, and the search-path list is
    // resized so that it keeps exactly one entry per drawing, by position.
    auto cells = std::make_unique<TNXWCellListOS>();
    cells->Version = CellVersion;
    cells->DrawingComments = Comments;
    AddObject(Descriptor, std::move(cells));
    fXRefSearchPaths.resize(static_cast<size_t>(Count()));
}

void TNXWDrawingListOS::storeRecord(int i, const QString &Record)
{
    // The first line becomes the descriptor (empty for an empty record); every later non-blank
    // line becomes a comment.
    const QStringList lines = splitLines(Record);
    SetStrings(i, lines.value(0));
    // A drawing that came without a cell list gets one, so that its comments have somewhere to live.
    if (!getCells(i))
        SetObject(i, std::make_unique<TNXWCellListOS>());
    getCells(i)->DrawingComments = commentText(lines, 1);
}

void TNXWDrawingListOS::setDrawingInfo(int i, const QString &Record)
{
    if (i < 0)
        RaiseListIndexError(i);
    // Pads with empty drawings up to i: with 2 drawings and i = 4, indexes 2, 3 and 4 are added
    // and 4 then takes the record. Passing through -1 makes i a fresh selection even when it was
    // already current.
    while (Count() <= i)
        AddDrawingString(QString());
    storeRecord(i, Record);
    SetDrawingIndex(-1);
    SetDrawingIndex(i);
}

void TNXWDrawingListOS::AddDrawingString(const QString &Record)
{
    // The appended drawing becomes the current one.
    const QStringList lines = splitLines(Record);
    appendDrawing(lines.value(0), commentText(lines, 1));
    SetDrawingIndex(Count() - 1);
}

void TNXWDrawingListOS::AddDrawingEntry(const QString &FileName, int Page, int DpiX, int DpiY, int SizeX, int SizeY,
                                        int PathIndex)
{
    // The key keeps FileName as given with the caller's folder index; the values start with a new
    // drawing number, then the default descriptor fields for viewer version 4.
    checkFileName(FileName);
    appendDrawing(keyText(FileName, Page, PathIndex) + QLatin1Char('=') + QString::number(nextDrawingNumber()) +
                      MakeDefaultDrawingString(DpiX, DpiY, SizeX, SizeY, 4),
                  QString());
    SetDrawingIndex(Count() - 1);
}

void TNXWDrawingListOS::AddDrawing(const QString &FileName, int Page, int Version, int ViewerVersion)
{
    // The folder is filed in the folder table (an equal folder already there is reused) and only
    // the bare file name goes into the key; the defaults are 200 dpi and 1700 by 2200.
    checkFileName(FileName);
    const int pathIndex = AddPath(ExtractFilePath(FileName));
    appendDrawing(keyText(ExtractFileName(FileName), Page, pathIndex) + QLatin1Char('=') +
                      QString::number(nextDrawingNumber()) +
                      MakeDefaultDrawingString(200, 200, 1700, 2200, ViewerVersion),
                  QString(), Version);
    SetDrawingIndex(Count() - 1);
}

int TNXWDrawingListOS::nextDrawingNumber()
{
    // Above every number given out and every number a drawing holds, read or not yet read: a drawing deleted keeps
    // its number from being given again, and drawings loaded as text are not all parsed.
    for (int i = 0; i < Count(); ++i)
        if (const auto n = TryStrToInt(valueField(i, 1)))
            fLastDrawingIndex = std::max(fLastDrawingIndex, *n);
    // Example: with 5 given out and drawings holding 3 and 7, the result is 8. At the largest int
    // the same number is returned again rather than overflowing.
    if (fLastDrawingIndex < std::numeric_limits<int>::max())
        ++fLastDrawingIndex;
    return fLastDrawingIndex;
}

void TNXWDrawingListOS::CopyDrawingInfo(TNXWDrawingListOS &Other) const
{
    // Other is emptied even when this list is empty. Folders are copied first so that the indexes
    // in the copied keys name the same folders; only descriptor lines are copied, so the copies
    // start without comments.
    Other.Empty();
    if (Count() == 0)
        return;
    Other.SetPathData(PathData());
    for (int i = 0; i < Count(); ++i)
        Other.AddDrawingString(Strings(i));
}

void TNXWDrawingListOS::LoadDrawingInfo(const QString &Record)
{
    // Older projects keyed a drawing by its full path and page; the folder now goes into the folder table.
    const QStringList lines = splitLines(Record);
    // The old key is the full path and page: the folder moves into the folder table and the key is
    // rebuilt as name, page, folder index. A page that is not a number becomes 0.
    QString values = lines.value(0);
    QString pageText = SplitEquals(values);
    const QString path = SplitLastComma(pageText);
    const int page = StrToIntDef(pageText, 0);
    const int pathIndex = AddPath(ExtractFilePath(path));
    const QString name = ExtractFileName(path);
    const QString rebuilt = keyText(name, page, pathIndex) + QLatin1Char('=') + values + CRLF + commentText(lines, 1);
    // A drawing with the same key, compared without regard to case, has its record replaced in
    // place; otherwise the record is appended. Either way it becomes current.
    const int existing = IndexOf(name, page, pathIndex);
    if (existing == -1) {
        AddDrawingString(rebuilt);
        SetDrawingIndex(Count() - 1);
    } else {
        storeRecord(existing, rebuilt);
        SetDrawingIndex(-1);
        SetDrawingIndex(existing);
    }
}

void TNXWDrawingListOS::LoadDrawingInfo_V3(const QString &Record)
{
    const QStringList lines = splitLines(Record);
    QString name;
    QString values;
    int page = 0;
    int pathIndex = -1;
    ParseKeyString(lines.value(0), name, values, page, pathIndex);
    // A key that yields no name is kept under a placeholder folder, with a name numbered by
    // position (with 5 drawings, "Invalid Drawing 5,0," and the folder index), so its values and
    // comments are kept.
    if (name.isEmpty()) {
        const int invalid = AddPath(QStringLiteral("C:\\Invalid Path\\"));
        AddDrawingString(QStringLiteral("Invalid Drawing ") + QString::number(Count()) + QStringLiteral(",0,") +
                         QString::number(invalid) + QLatin1Char('=') + values + CRLF + commentText(lines, 1));
        return;
    }
    const int existing = IndexOf(name, page, pathIndex);
    if (existing == -1) {
        // The record is stored as given, since it already has the current key form.
        AddDrawingString(Record);
    } else {
        storeRecord(existing, Record);
        SetDrawingIndex(-1);
        SetDrawingIndex(existing);
    }
}

QString TNXWDrawingListOS::getDrawingComments(int i) const
{
    // A drawing without a cell list reads as having no comments.
    const TNXWCellListOS *cells = getCells(i);
    return cells ? cells->DrawingComments : QString();
}

void TNXWDrawingListOS::setDrawingComments(int i, const QString &Text)
{
    // Set text is normalised as stored comments are (blank lines dropped, CR LF after each line);
    // a drawing without a cell list ignores it, while storeRecord would create one.
    if (TNXWCellListOS *cells = getCells(i))
        cells->DrawingComments = commentText(splitLines(Text), 0);
}

void TNXWDrawingListOS::getDrawingAnnotation(int i, TAnnotation &Annotation) const
{
    Annotation.SetText(getDrawingComments(i));
}

void TNXWDrawingListOS::setDrawingAnnotation(int i, const TAnnotation &Annotation)
{
    setDrawingComments(i, Annotation.Text());
}

void TNXWDrawingListOS::ExtractCommentLines(TStringList &Lines)
{
    // Drops the descriptor line, then the blank lines, deleting from the end so that a deletion
    // never shifts a line not yet checked.
    if (Lines.Count() > 0)
        Lines.Delete(0);
    for (int k = Lines.Count() - 1; k >= 0; --k)
        if (Lines.Strings(k).isEmpty())
            Lines.Delete(k);
}

// --- folder table ---------------------------------------------------------------------------------------------------

int TNXWDrawingListOS::AddPath(const QString &Folder)
{
    // An equal folder already filed returns its index without being checked again; only a new
    // folder is checked before being appended.
    const int found = fPathList.IndexOf(Folder);
    if (found != -1)
        return found;
    checkFolder(Folder);
    return fPathList.Add(Folder);
}

int TNXWDrawingListOS::FindPath(const QString &Folder, int Start) const
{
    // Start is one past the highest index searched, and -1 means the whole table. The search runs
    // backwards without regard to case: Start 3 looks at 2, 1 and 0. Start 0, below -1, or an
    // empty table gives -1, and a Start past the end is clamped.
    if (Start == 0 || Start < -1 || fPathList.Count() == 0)
        return -1;
    const int from = Start == -1 ? fPathList.Count() - 1 : std::min(Start - 1, fPathList.Count() - 1);
    for (int k = from; k >= 0; --k)
        if (fPathList.Strings(k).compare(Folder, Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

void TNXWDrawingListOS::LoadPath(const QString &Folder, int i)
{
    // Replaces an existing entry only; an index outside the table raises.
    if (i < 0 || i >= fPathList.Count())
        RaiseListIndexError(i);
    checkFolder(Folder);
    fPathList.SetStrings(i, Folder);
}

void TNXWDrawingListOS::LoadPathInfo(const QString &Folder)
{
    checkFolder(Folder);
    // Appends without looking for an equal folder, so indexes follow the order in which the
    // folders are loaded.
    fPathList.Add(Folder);
}

QString TNXWDrawingListOS::getPathString(int i) const
{
    if (i < 0 || i >= fPathList.Count())
        return QString();
    // A folder at index 2 gives its text followed by "=2"; an index outside the table gives an
    // empty string.
    return fPathList.Strings(i) + QLatin1Char('=') + QString::number(i);
}

void TNXWDrawingListOS::SetPathData(const QString &Text)
{
    fPathList.SetText(Text);
}

void TNXWDrawingListOS::SetPathCount(int Value)
{
    // A negative count acts as 0; entries are dropped from the end or padded with empty folders.
    while (fPathList.Count() > std::max(Value, 0))
        fPathList.Delete(fPathList.Count() - 1);
    while (fPathList.Count() < Value)
        fPathList.Add(QString());
}

// --- external-reference search paths --------------------------------------------------------------------------------

QString TNXWDrawingListOS::getXRefSearchPaths(int i) const
{
    // Stored separated by ";" and handed out one per line: "a;b;" gives "a\r\nb\r\n", because a
    // trailing ";" adds no empty line. Text without ";" comes back as stored, without a line end.
    if (i < 0 || i >= static_cast<int>(fXRefSearchPaths.size()))
        return QString();
    const QString &text = fXRefSearchPaths[static_cast<size_t>(i)];
    if (!text.contains(QLatin1Char(';')))
        return text;
    QStringList pieces = text.split(QLatin1Char(';'));
    if (text.endsWith(QLatin1Char(';')))
        pieces.removeLast();
    QString out;
    for (const QString &p : pieces)
        out += p + CRLF;
    return out;
}

void TNXWDrawingListOS::setXRefSearchPaths(int i, const QString &Text)
{
    // An index outside the list is ignored; the list's size follows the drawing count through
    // appendDrawing.
    if (i >= 0 && i < static_cast<int>(fXRefSearchPaths.size()))
        fXRefSearchPaths[static_cast<size_t>(i)] = Text;
}

// --- keys and file names --------------------------------------------------------------------------------------------

int TNXWDrawingListOS::IndexOf(const QString &FileName, int Page, int PathIndex) const
{
    // A line without "=" is compared whole; the first match wins.
    const QString key = keyText(FileName, Page, PathIndex);
    // Read in place: a project's read looks up every drawing it files among those before it.
    for (int i = 0; i < Count(); ++i) {
        const QStringView line = StringRef(i);
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QStringView lineKey = eq < 0 ? line : line.left(eq);
        if (lineKey.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TNXWDrawingListOS::GetDrawingKey(int i, QString &FileName, QString &Values, int &Page, int &PathIndex) const
{
    // No bounds check here; the getters and setters below check i before calling.
    ParseKeyString(Strings(i), FileName, Values, Page, PathIndex);
}

void TNXWDrawingListOS::ReplaceDrawingKey(int i, const QString &FileName, const QString &Values, int Page,
                                          int PathIndex)
{
    // An index out of range is ignored without an error; Values is written after the "=" as given.
    if (i < 0 || i >= Count())
        return;
    checkFileName(FileName);
    SetStrings(i, keyText(FileName, Page, PathIndex) + QLatin1Char('=') + Values);
    // The parsed fields must follow the line, or the next setter would write the old key back.
    if (i == fDrawingNo)
        SetDrawingNo(i);
}

QString TNXWDrawingListOS::getDrawingFileName(int i) const
{
    if (i < 0 || i >= Count())
        return QString();
    QString name, values;
    int page = 0, pathIndex = -1;
    GetDrawingKey(i, name, values, page, pathIndex);
    return name;
}

QString TNXWDrawingListOS::getDrawingAndPath(int i) const
{
    if (i < 0 || i >= Count())
        return QString();
    QString name, values;
    int page = 0, pathIndex = -1;
    GetDrawingKey(i, name, values, page, pathIndex);
    return folderOf(pathIndex) + name;
}

QString TNXWDrawingListOS::getFullDrawingFileName(int i) const
{
    if (i < 0 || i >= Count())
        return QString();
    // The file name here carries its folder, unlike getDrawing_Page.
    return DrawingPageName(getDrawingAndPath(i), getPage(i));
}

QString TNXWDrawingListOS::getDrawing_Page(int i) const
{
    if (i < 0 || i >= Count())
        return QString();
    return DrawingPageName(getDrawingFileName(i), getPage(i));
}

int TNXWDrawingListOS::getPage(int i) const
{
    if (i < 0 || i >= Count())
        return 0;
    QString name, values;
    int page = 0, pathIndex = -1;
    GetDrawingKey(i, name, values, page, pathIndex);
    return page;
}

void TNXWDrawingListOS::setPage(int i, int Page)
{
    if (i < 0 || i >= Count())
        return;
    QString name, values;
    int page = 0, pathIndex = -1;
    GetDrawingKey(i, name, values, page, pathIndex);
    // The name and folder index are kept; for the current drawing, its page field follows the
    // line.
    SetStrings(i, keyText(name, Page, pathIndex) + QLatin1Char('=') + values);
    if (i == fDrawingNo)
        fPage = Page;
}

int TNXWDrawingListOS::getPath(int i) const
{
    if (i < 0 || i >= Count())
        return -1;
    QString name, values;
    int page = 0, pathIndex = -1;
    GetDrawingKey(i, name, values, page, pathIndex);
    return pathIndex;
}

void TNXWDrawingListOS::setPath(int i, int PathIndex)
{
    if (i < 0 || i >= Count())
        return;
    QString name, values;
    int page = 0, pathIndex = -1;
    GetDrawingKey(i, name, values, page, pathIndex);
    SetStrings(i, keyText(name, page, PathIndex) + QLatin1Char('=') + values);
    if (i == fDrawingNo) {
        fPathIdx = PathIndex;
        // Line i is the current drawing, so fKeyName holds its name and only the folder part
        // changes.
        fFileName = folderOf(PathIndex) + fKeyName;
    }
}

void TNXWDrawingListOS::setDrawingFileName(int i, const QString &FileName)
{
    if (i < 0 || i >= Count())
        return;
    checkFileName(FileName);
    QString name, values;
    int page = 0, pathIndex = -1;
    GetDrawingKey(i, name, values, page, pathIndex);
    const QString newName = ExtractFileName(FileName);
    SetStrings(i, keyText(newName, page, pathIndex) + QLatin1Char('=') + values);
    // Only the current drawing's fields describe line i; another drawing's name must not leak into them.
    if (i == fDrawingNo) {
        fKeyName = newName;
        fFileName = folderOf(pathIndex) + newName;
    }
}

QString TNXWDrawingListOS::getDescription(int i) const
{
    checkIndex(i);
    // valueField(i, 1) is the drawing number, the first value after "=", so field 31 is the slot
    // at index 30 that setDescription writes.
    return valueField(i, 31);
}

void TNXWDrawingListOS::setDescription(int i, const QString &Text)
{
    checkIndex(i);
    const QString text = FieldText(Text);
    const QString line = Strings(i);
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString key = eq < 0 ? line : line.left(eq);
    QStringList values = eq < 0 ? QStringList() : line.mid(eq + 1).split(QLatin1Char(','));
    // The values are padded to 43 and cut to 43 after the change, so a line always keeps exactly
    // 43 values. Unchanged text returns early, without rewriting the line or raising the event.
    while (values.size() < 43)
        values.append(QString());
    if (values.at(30) == text)
        return;
    values[30] = text;
    values = values.mid(0, 43);
    SetStrings(i, key + QLatin1Char('=') + values.join(QLatin1Char(',')));
    if (OnDescriptionChange)
        OnDescriptionChange(i, text, this);
    if (i == fDrawingNo)
        fDescription = text;
}

// --- moving drawings ------------------------------------------------------------------------------------------------

void TNXWDrawingListOS::ReplaceDrawingFileInfo(const QString &FileName, int NewPage, TNXWViewerType ViewerType)
{
    // Acts on the current drawing only, and does nothing when there is none. The fields are set
    // first because UpdateDrawingString writes the line from them.
    if (fDrawingNo < 0 || fDrawingNo >= Count())
        return;
    checkFileName(FileName);
    const int pathIndex = AddPath(ExtractFilePath(FileName));
    fKeyName = ExtractFileName(FileName);
    fPathIdx = pathIndex;
    fFileName = folderOf(pathIndex) + fKeyName;
    fPage = NewPage;
    fViewerType = ViewerType;
    UpdateDrawingString();
}

void TNXWDrawingListOS::UpdateAfterSave(int SizeX, int SizeY, int XRes, int YRes, TNXWViewerType ViewerType,
                                        int Multiplier, int Rotation)
{
    // Acts on the current drawing's fields, which UpdateDrawingString then writes back into its
    // line.
    fSizeX = SizeX;
    fSizeY = SizeY;
    fDpiX = XRes;
    fDpiY = YRes;
    fViewerType = ViewerType;
    fAcrobat_Multiplier = Multiplier;
    fRotation = Rotation;
    UpdateDrawingString();
}

void TNXWDrawingListOS::UpdateDrawingPaths(const QString &FileName, int Page, int UpdateType)
{
    // Type 0 moves the current drawing to FileName and Page. Type 1 renames the current drawing's
    // folder in place, which moves every drawing sharing that index. Type 2 reduces the table to
    // one folder and points every drawing at it. Any other type changes nothing and returns.
    if (Count() == 0)
        return;
    // The current index is kept so that it can be selected again at the end, after the setters
    // have rewritten its line.
    const int current = fDrawingNo;
    const QString folder = ExtractFilePath(FileName);
    switch (UpdateType) {
    case 0:
        checkFileName(FileName);
        {
            const int pathIndex = AddPath(folder);
            setDrawingFileName(current, FileName);
            SetPathIdx(pathIndex);
            setPage(current, Page);
        }
        break;
    case 1:
        if (fPathIdx >= 0 && fPathIdx < fPathList.Count()) {
            checkFolder(folder);
            fPathList.SetStrings(fPathIdx, folder);
        }
        break;
    case 2:
        checkFolder(folder);
        // After Clear, AddPath files the folder at index 0, which every drawing is then pointed
        // to.
        fPathList.Clear();
        AddPath(folder);
        for (int i = 0; i < Count(); ++i)
            setPath(i, 0);
        break;
    default:
        return;
    }
    SetDrawingIndex(current);
}
