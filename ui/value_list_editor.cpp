/*
 * A grid editor for "key=value" lines. TNXWAdvValueListStrings owns the lines and an optional
 * TNXWAdvItemProp per line, checks keys with the editor before writing, and wraps each change in
 * Changing and Changed. These close the cell editor and refresh the grid, except inside a batch
 * (BeginUpdate to EndUpdate) or a cell edit. The editor turns a grid row into a line index by
 * subtracting FixedRows. Cell edits are written back through Put while fEditUpdate is raised, and
 * the row count is adjusted afterwards. Changing an item property rebuilds an open cell editor.
 */
#include "ui/value_list_editor.h"

#include "platform/common/scope_guard.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// The key is the text before the first '=': "a=b=c" gives "a", and a line without '=' gives an
// empty key, which the uniqueness check always accepts.
QString keyOf(const QString &line)
{
    const qsizetype sep = line.indexOf(QLatin1Char('='));
    return sep >= 0 ? line.left(sep) : QString();
}

// Every refused duplicate key raises this same exception.
[[noreturn]] void raiseKeyConflict(const QString &key)
{
    throw eValueListException(QStringLiteral("A key with the name of \"%1\" already exists").arg(key));
}

} // namespace

void SortLines(TStringList &list, const std::function<int(int A, int B)> &compare)
{
    if (list.Count() < 2)
        return;
    // An index permutation is sorted instead of the list itself, so the comparator always receives
    // the original line indices; the list is not touched until sorting is done.
    std::vector<int> order(static_cast<size_t>(list.Count()));
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps lines that compare equal in their old order. Without a comparator, whole
    // lines are compared case-insensitively: "b" and "A" become "A", "b".
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return (compare ? compare(a, b) : list.Strings(a).compare(list.Strings(b), Qt::CaseInsensitive)) < 0;
    });
    // Lines and their objects move together: take them all out and put them back in the new order.
    std::vector<std::pair<QString, std::unique_ptr<TListObject>>> taken;
    taken.reserve(order.size());
    for (int i : order)
        taken.emplace_back(list.Strings(i), list.TakeObject(i));
    list.Clear();
    for (auto &[text, object] : taken)
        list.AddObject(text, std::move(object));
}

// ---------------------------------------------------------------------------------------------------------------
// TNXWAdvItemProp

TNXWAdvItemProp::TNXWAdvItemProp(TNXWAdvValueListEditor *AOwner)
    : fOwner(AOwner)
{
}

void TNXWAdvItemProp::SetEditMask(const QString &value)
{
    fEditMask = value;
    // Every setter ends in UpdateEdit, so an open editor picks up the new limit at once.
    UpdateEdit();
}

void TNXWAdvItemProp::SetEditStyle(TEditStyle value)
{
    fEditStyle = value;
    UpdateEdit();
}

void TNXWAdvItemProp::SetMaxLength(int value)
{
    fMaxLength = value;
    UpdateEdit();
}

void TNXWAdvItemProp::SetReadOnly(bool value)
{
    fReadOnly = value;
    UpdateEdit();
}

void TNXWAdvItemProp::Assign(const TNXWAdvItemProp &source)
{
    // The owner is not copied; the properties keep the grid they were made for.
    fEditMask = source.fEditMask;
    fEditStyle = source.fEditStyle;
    fKeyDesc = source.fKeyDesc;
    fMaxLength = source.fMaxLength;
    fReadOnly = source.fReadOnly;
    UpdateEdit();
}

void TNXWAdvItemProp::UpdateEdit()
{
    // An open cell editor is made again so that it takes the new limits.
    if (!fOwner || !fOwner->EditorMode() || fOwner->Strings()->UpdateCount() > 0)
        return;
    fOwner->HideEditor();
    // The editor is opened again only if the cell is still editable; a property just made
    // read-only leaves it closed.
    if (fOwner->CanEditCell(fOwner->Col(), fOwner->Row()))
        fOwner->ShowEditor();
}

// ---------------------------------------------------------------------------------------------------------------
// TNXWAdvValueListStrings

TNXWAdvValueListStrings::TNXWAdvValueListStrings(TNXWAdvValueListEditor *AEditor)
    : fEditor(AEditor)
{
}

void TNXWAdvValueListStrings::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw eValueListException(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TNXWAdvValueListStrings::Put(int index, const QString &text)
{
    CheckIndex(index);
    // A cell edit has made its own check (and may take a key a second time on purpose).
    if (fEditor && !fEditor->EditUpdating()) {
        const QString key = keyOf(text);
        if (!fEditor->KeyIsValid(key, false)) {
            const int holder = IndexOfName(key);
            if (holder >= 0 && holder != index)
                raiseKeyConflict(key);
        }
    }
    Changing();
    fLines.SetStrings(index, text);
    Changed();
}

void TNXWAdvValueListStrings::Insert(int index, const QString &text)
{
    // Count itself is a valid position and appends.
    if (index < 0 || index > Count())
        throw eValueListException(QStringLiteral("List index out of bounds (%1)").arg(index));
    // With RaiseError true, a duplicate key throws before anything changes.
    if (fEditor && !fEditor->EditUpdating())
        fEditor->KeyIsValid(keyOf(text), true);
    Changing();
    fLines.Insert(index, text);
    Changed();
}

int TNXWAdvValueListStrings::Add(const QString &text)
{
    if (fEditor && !fEditor->EditUpdating())
        fEditor->KeyIsValid(keyOf(text), true);
    Changing();
    const int index = fLines.Add(text);
    Changed();
    return index;
}

void TNXWAdvValueListStrings::Delete(int index)
{
    CheckIndex(index);
    Changing();
    fLines.Delete(index);
    Changed();
}

void TNXWAdvValueListStrings::Exchange(int a, int b)
{
    CheckIndex(a);
    CheckIndex(b);
    Changing();
    fLines.Exchange(a, b);
    Changed();
}

void TNXWAdvValueListStrings::Clear()
{
    // Clearing an empty list raises no change events.
    if (Count() == 0)
        return;
    Changing();
    fLines.Clear();
    Changed();
}

void TNXWAdvValueListStrings::Assign(const QStringList &lines)
{
    BeginUpdate();
    // The old lines, with their item properties, are kept aside until every new line is taken: a refused line
    // puts them back as they were.
    TStringList old = std::move(fLines);
    fLines = TStringList();
    // The fresh list keeps the old name–value separator, so IndexOfName and ValueFromIndex split
    // the new lines the same way.
    fLines.SetNameValueSeparator(old.NameValueSeparator());
    {
        const tvxl::ScopeExit endUpdate([this] { EndUpdate(); });
        // Declared after endUpdate, so it is destroyed first: a throw restores the old lines
        // before EndUpdate reports the change. New lines are checked against the new lines taken
        // so far, so a duplicate inside the input is refused too.
        const tvxl::ScopeFail putBack([this, &old] { fLines = std::move(old); });
        for (const QString &line : lines)
            Add(line);
    }
}

void TNXWAdvValueListStrings::Sort()
{
    // The default order compares whole lines case-insensitively.
    CustomSort(nullptr);
}

void TNXWAdvValueListStrings::CustomSort(
    const std::function<int(const TNXWAdvValueListStrings &List, int A, int B)> &compare)
{
    if (Count() < 2)
        return;
    Changing();
    if (compare)
        SortLines(fLines, [&](int a, int b) { return compare(*this, a, b); });
    else
        SortLines(fLines);
    Changed();
}

TNXWAdvItemProp *TNXWAdvValueListStrings::ItemProp(int index) const
{
    // Gives null for a line whose properties were never made; the object is assumed to be a
    // TNXWAdvItemProp.
    return static_cast<TNXWAdvItemProp *>(fLines.Objects(index));
}

TNXWAdvItemProp *TNXWAdvValueListStrings::EnsureItemProp(int index)
{
    CheckIndex(index);
    if (!ItemProp(index))
        fLines.SetObject(index, std::make_unique<TNXWAdvItemProp>(fEditor));
    return ItemProp(index);
}

void TNXWAdvValueListStrings::BeginUpdate()
{
    // Only the outermost BeginUpdate announces the change. Begin, Begin, End, End gives one
    // Changing and one Changed.
    if (fUpdateCount == 0)
        Changing();
    ++fUpdateCount;
}

void TNXWAdvValueListStrings::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored instead of driving the count
    // negative.
    if (fUpdateCount <= 0)
        return;
    --fUpdateCount;
    if (fUpdateCount == 0)
        Changed();
}

void TNXWAdvValueListStrings::Changing()
{
    if (fUpdateCount > 0)
        return;
    // The editor is told only outside a cell edit; the owner's OnChanging is called whenever no
    // batch is open.
    if (fEditor && !fEditor->EditUpdating())
        fEditor->StringsChanging();
    if (OnChanging)
        OnChanging(this);
}

void TNXWAdvValueListStrings::Changed()
{
    if (fUpdateCount > 0)
        return;
    // Refresh resizes the grid to the lines and repaints it.
    if (fEditor && !fEditor->EditUpdating())
        fEditor->Refresh();
    if (OnChange)
        OnChange(this);
}

// ---------------------------------------------------------------------------------------------------------------
// TNXWAdvValueListEditor

TNXWAdvValueListEditor::TNXWAdvValueListEditor(QWidget *parent)
    : TAdvStringGrid(parent), fStrings(std::make_unique<TNXWAdvValueListStrings>(this)),
      fTitleCaptions({QStringLiteral("Key"), QStringLiteral("Value")})
{
    // The lines' events are passed on with the editor as the sender.
    fStrings->OnChange = [this](void *) {
        if (OnStringsChange)
            OnStringsChange(this);
    };
    fStrings->OnChanging = [this](void *) {
        if (OnStringsChanging)
            OnStringsChanging(this);
    };
    // The grid starts with a fixed title row and one empty data row; the current cell is the value
    // cell of that row.
    SetColCount(2);
    SetRowCount(2);
    SetFixedCols(0);
    SetFixedRows(1);
    SetDefaultColWidth(150);
    SetDefaultRowHeight(18);
    resize(306, 300);
    SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goEditing |
               goAlwaysShowEditor | goThumbTracking | goTabs);
    setCurrentIndex(model()->index(1, 1));
}

TNXWAdvValueListEditor::~TNXWAdvValueListEditor()
{
    // The lines' properties point back at the grid: they go first, without telling it.
    fStrings->OnChange = nullptr;
    fStrings->OnChanging = nullptr;
    fStrings.reset();
}

void TNXWAdvValueListEditor::SetStrings(const QStringList &lines)
{
    // A refused line leaves the old lines in place.
    fStrings->Assign(lines);
}

void TNXWAdvValueListEditor::SetTitleCaptions(const QStringList &captions)
{
    fTitleCaptions = captions;
    Refresh();
}

void TNXWAdvValueListEditor::SetDisplayOptions(TDisplayOptions options)
{
    const bool titles = options.Contains(doColumnTitles);
    if (titles != fDisplayOptions.Contains(doColumnTitles)) {
        if (titles) {
            // Turning titles on keeps at least one data row below the new fixed row; every
            // row-to-line mapping shifts with FixedRows.
            if (RowCount() < 2)
                SetRowCount(2);
            SetFixedRows(1);
        } else {
            SetFixedRows(0);
        }
    }
    fDisplayOptions = options;
    AdjustColWidths();
    Refresh();
}

void TNXWAdvValueListEditor::SetKeyOptions(TKeyOptions options)
{
    // Removing keyEdit also removes keyAdd, and newly adding keyAdd brings keyEdit with it. From
    // {keyEdit, keyAdd}, setting {keyAdd} leaves {}; from {}, setting {keyAdd} gives {keyAdd,
    // keyEdit}.
    if (!options.Contains(keyEdit) && fKeyOptions.Contains(keyEdit))
        options.Exclude(keyAdd);
    if (options.Contains(keyAdd) && !fKeyOptions.Contains(keyAdd))
        options.Include(keyEdit);
    fKeyOptions = options;
    // The cursor leaves a key column that can no longer be edited.
    if (!fKeyOptions.Contains(keyEdit) && Col() == 0)
        SetCol(1);
}

bool TNXWAdvValueListEditor::FindRow(const QString &KeyName, int &Row) const
{
    const int line = fStrings->IndexOfName(KeyName);
    if (line < 0)
        return false;
    // A line index becomes a grid row by adding the fixed rows.
    Row = line + FixedRows();
    return true;
}

QString TNXWAdvValueListEditor::GetValue(const QString &Key) const
{
    int row = 0;
    // A missing key and an empty value both give an empty string.
    return FindRow(Key, row) ? fStrings->ValueFromIndex(row - FixedRows()) : QString();
}

void TNXWAdvValueListEditor::SetValue(const QString &Key, const QString &Value)
{
    refuseEqualsInKey(Key);
    int row = 0;
    if (FindRow(Key, row)) {
        const int line = row - FixedRows();
        // The line keeps its own key text; only the value is replaced.
        fStrings->Put(line, fStrings->Names(line) + QLatin1Char('=') + Value);
    } else {
        // A new key is appended, and Add refuses it if keys must be unique.
        fStrings->Add(Key + QLatin1Char('=') + Value);
    }
}

QString TNXWAdvValueListEditor::GetKey(int Index) const
{
    // Index is a grid row here, not a line index.
    return fStrings->Names(Index - FixedRows());
}

void TNXWAdvValueListEditor::SetKey(int Index, const QString &Value)
{
    refuseEqualsInKey(Value);
    const int line = Index - FixedRows();
    // The value is kept, and Put refuses a key that another line already holds.
    fStrings->Put(line, Value + QLatin1Char('=') + fStrings->ValueFromIndex(line));
}

int TNXWAdvValueListEditor::InsertRow(const QString &KeyName, const QString &Value, bool Append)
{
    refuseEqualsInKey(KeyName);
    const QString text = KeyName + QLatin1Char('=') + Value;
    const int line = Row() - FixedRows();
    // A current row whose line has both an empty key and an empty value is reused instead of
    // adding a line.
    if (line >= 0 && line < fStrings->Count() && fStrings->Names(line).isEmpty() &&
        fStrings->ValueFromIndex(line).isEmpty()) {
        fStrings->Put(line, text);
        return Row();
    }
    int used;
    // The batch gives one Changing and Changed pair, and ScopeExit ends it even when Add or Insert
    // throws.
    fStrings->BeginUpdate();
    {
        const tvxl::ScopeExit endUpdate([this] { fStrings->EndUpdate(); });
        if (Append) {
            used = fStrings->Add(text);
        } else {
            // Insertion happens at the current line, clamped to the list. With one fixed row and
            // the cursor on the title (line -1), the line goes first and grid row 1 is returned.
            used = std::clamp(line, 0, fStrings->Count());
            fStrings->Insert(used, text);
        }
    }
    return used + FixedRows();
}

TNXWAdvItemProp *TNXWAdvValueListEditor::GetItemProp(int Index)
{
    // Unlike GetKey, Index here is a line index, not a grid row. Properties are made on demand,
    // and an index outside the lines throws.
    return fStrings->EnsureItemProp(Index);
}

TNXWAdvItemProp *TNXWAdvValueListEditor::GetItemProp(const QString &Key)
{
    const int line = fStrings->IndexOfName(Key);
    // A missing key throws instead of making properties for it.
    if (line < 0)
        throw eValueListException(QStringLiteral("Key \"%1\" not found").arg(Key));
    return fStrings->EnsureItemProp(line);
}

void TNXWAdvValueListEditor::PutItemProp(int Index, const TNXWAdvItemProp &Value)
{
    GetItemProp(Index)->Assign(Value);
}

void TNXWAdvValueListEditor::PutItemProp(const QString &Key, const TNXWAdvItemProp &Value)
{
    GetItemProp(Key)->Assign(Value);
}

void TNXWAdvValueListEditor::Refresh()
{
    // Skipped while a cell edit is writing; SetEditText adjusts the row count itself once the
    // write is done.
    if (fEditUpdate > 0)
        return;
    AdjustRowCount();
    InvalidateGrid();
}

void TNXWAdvValueListEditor::StringsChanging()
{
    // Closes the open cell editor before the lines change under it.
    HideEditor();
}

void TNXWAdvValueListEditor::refuseEqualsInKey(const QString &Key)
{
    // The line is "key=value": an "=" in the key would move the rest of the key into the value.
    if (Key.contains(QLatin1Char('=')))
        throw eValueListException(QStringLiteral("Key may not contain equals sign (\"=\")"));
}

// An '=' throws whatever RaiseError says. Without keyUnique, or for an empty key, every key is
// valid. Any line holding the key counts, including the one being edited.
bool TNXWAdvValueListEditor::KeyIsValid(const QString &Key, bool RaiseError) const
{
    refuseEqualsInKey(Key);
    if (!fKeyOptions.Contains(keyUnique) || Key.isEmpty())
        return true;
    const bool valid = fStrings->IndexOfName(Key) < 0;
    if (!valid && RaiseError)
        raiseKeyConflict(Key);
    return valid;
}

TNXWAdvItemProp *TNXWAdvValueListEditor::itemPropOfLine(int line) const
{
    // Gives null for the title row (line -1) and for the empty row shown below the last line.
    return line >= 0 && line < fStrings->Count() ? fStrings->ItemProp(line) : nullptr;
}

QString TNXWAdvValueListEditor::GetCellText(int ACol, int ARow) const
{
    QString text;
    if (fDisplayOptions.Contains(doColumnTitles) && ARow == 0) {
        // The title row shows the caption for its column, or an empty one when there is no caption
        // for that column.
        text = fTitleCaptions.value(ACol);
    } else {
        const int line = ARow - FixedRows();
        if (ACol == 0) {
            const TNXWAdvItemProp *prop = itemPropOfLine(line);
            // A key description, when set, is shown instead of the key; columns other than 0 and 1
            // stay empty.
            text = prop && !prop->KeyDesc().isEmpty() ? prop->KeyDesc() : fStrings->Names(line);
        } else if (ACol == 1) {
            text = fStrings->ValueFromIndex(line);
        }
    }
    // The handler may change any cell's text, titles included.
    if (OnGetDisplText)
        OnGetDisplText(ACol, ARow, text);
    return text;
}

QString TNXWAdvValueListEditor::GetEditText(int ACol, int ARow) const
{
    const int line = ARow - FixedRows();
    if (line < 0)
        return GetCellText(ACol, ARow);
    // Editing shows the real key, never the key description.
    return ACol == 0 ? fStrings->Names(line) : fStrings->ValueFromIndex(line);
}

void TNXWAdvValueListEditor::SetEditText(int ACol, int ARow, const QString &Value)
{
    int line = ARow - FixedRows();
    if (line < 0 || ACol < 0 || ACol > 1)
        return;
    if (const TNXWAdvItemProp *prop = itemPropOfLine(line); prop && prop->ReadOnly())
        return;
    // Leaving the blank row below the lines empty adds no line.
    if (line >= fStrings->Count() && Value.isEmpty())
        return;
    // Unchanged text writes nothing, so no change events fire.
    if (line < fStrings->Count() && Value == GetEditText(ACol, ARow))
        return;
    if (ACol == 0) {
        // The same refused key typed again is taken: the user means it.
        const bool retyped = !fDupKey.isEmpty() && Value == fDupKey;
        if (Value.contains(QLatin1Char('=')) || !retyped) {
            if (!KeyIsValid(Value, false)) {
                fDupKey = Value;
                raiseKeyConflict(Value);
            }
        }
        fDupKey.clear();
    }
    // The grid is not refreshed from inside the edit that is writing the line (that would close its editor).
    {
        // While fEditUpdate is raised, Refresh returns early, so the grid does not rebuild under
        // the editor that is writing.
        const tvxl::Temporarily<int> guard(fEditUpdate, fEditUpdate + 1);
        // A write to the blank row below the lines first appends an empty line and then fills it.
        if (line >= fStrings->Count()) {
            fStrings->Add(QString());
            line = fStrings->Count() - 1;
        }
        const QString key = ACol == 0 ? Value : fStrings->Names(line);
        const QString value = ACol == 1 ? Value : fStrings->ValueFromIndex(line);
        fStrings->Put(line, key + QLatin1Char('=') + value);
    }
    // Runs after the guard has ended, so the row count catches up with a line just added.
    AdjustRowCount();
}

bool TNXWAdvValueListEditor::CanEditCell(int ACol, int ARow) const
{
    if (!TAdvStringGrid::CanEditCell(ACol, ARow))
        return false;
    // The key column needs keyEdit; a read-only line blocks both columns.
    if (ACol == 0 && !fKeyOptions.Contains(keyEdit))
        return false;
    const TNXWAdvItemProp *prop = itemPropOfLine(ARow - FixedRows());
    return !(prop && prop->ReadOnly());
}

int TNXWAdvValueListEditor::EditMaxLength(int ACol, int ARow) const
{
    const TNXWAdvItemProp *prop = itemPropOfLine(ARow - FixedRows());
    // Limits apply only to the value column. Without properties the results are 0 for the length,
    // an empty mask and esSimple.
    return ACol == 1 && prop ? prop->MaxLength() : 0;
}

QString TNXWAdvValueListEditor::GetEditMask(int ACol, int ARow) const
{
    const TNXWAdvItemProp *prop = itemPropOfLine(ARow - FixedRows());
    return ACol == 1 && prop ? prop->EditMask() : QString();
}

TEditStyle TNXWAdvValueListEditor::GetEditStyle(int ACol, int ARow) const
{
    const TNXWAdvItemProp *prop = itemPropOfLine(ARow - FixedRows());
    return ACol == 1 && prop ? prop->EditStyle() : esSimple;
}

std::pair<int, int> TNXWAdvValueListEditor::AdjustedColWidths(int clientWidth, int keyWidth, int valueWidth,
                                                              TDisplayOptions options)
{
    // Widths already totalling the client width minus 2 are kept as they are.
    if (!options.Contains(doAutoColResize) || keyWidth + valueWidth + 2 == clientWidth)
        return {keyWidth, valueWidth};
    if (options.Contains(doKeyColFixed))
        return {keyWidth, std::max(0, clientWidth - keyWidth - 2)};
    const int inner = std::max(0, clientWidth - 2);
    // The two columns share the client width minus 2, and the odd pixel goes to the value column:
    // 300 gives 149 and 149, 301 gives 149 and 150. With doKeyColFixed, a 100-pixel key column at
    // 300 leaves 198 for the value.
    return {inner / 2, inner / 2 + inner % 2};
}

void TNXWAdvValueListEditor::AdjustColWidths()
{
    // fAdjusting stops the re-entry caused by SetColWidths triggering ColWidthsChanged; hidden
    // grids are not adjusted.
    if (!fDisplayOptions.Contains(doAutoColResize) || !isVisible() || fAdjusting)
        return;
    const auto [key, value] = AdjustedColWidths(ClientWidth(), ColWidths(0), ColWidths(1), fDisplayOptions);
    // Equal widths skip the write, and with it the re-entry.
    if (key == ColWidths(0) && value == ColWidths(1))
        return;
    const tvxl::Temporarily<bool> adjusting(fAdjusting, true);
    SetColWidths(0, key);
    SetColWidths(1, value);
}

void TNXWAdvValueListEditor::AdjustRowCount()
{
    // At least one row is kept below the fixed rows even with no lines: 0 lines and 1 fixed row
    // give 2 rows, 3 lines give 4.
    const int count = std::max(fStrings->Count() + FixedRows(), FixedRows() + 1);
    if (count != RowCount()) {
        const int col = Col();
        const bool beyond = Row() >= count;
        SetRowCount(count);
        // A cursor below the new last row moves to that row, in the same column.
        if (beyond)
            setCurrentIndex(model()->index(count - 1, col));
    }
    // With titles shown, a cursor on the title row moves to the first data row.
    if (fDisplayOptions.Contains(doColumnTitles) && Row() < FixedRows())
        setCurrentIndex(model()->index(FixedRows(), Col()));
}

void TNXWAdvValueListEditor::Resize()
{
    // Widths are recomputed whenever the grid is resized, its columns are resized, or it is shown.
    AdjustColWidths();
}

void TNXWAdvValueListEditor::ColWidthsChanged()
{
    AdjustColWidths();
}

void TNXWAdvValueListEditor::showEvent(QShowEvent *event)
{
    TAdvStringGrid::showEvent(event);
    AdjustColWidths();
}
