/*
 * Exercises the key and value grid editor over a list of name=value lines: column widths from
 * client width and display options, lines mapped to title, key and value cells, and reads and
 * writes by key. It covers refusal of keys holding an equals sign or repeating a unique key,
 * typing through cell editors, and edit masks turned into Qt input masks. It also covers how key
 * options pull each other in, item properties that follow their lines through reorders, and change
 * notifications. Each test builds its own grid, and cells are addressed as column then row, with
 * row 0 the title row while titles are shown.
 */
#include "ui/value_list_editor.h"

#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

TEST(ValueListColumns, WidthsFollowTheOptions)
{
    // Both sets resize automatically. Only all keeps the key column's width fixed, so halves
    // splits the room evenly.
    const TDisplayOptions all{doColumnTitles, doAutoColResize, doKeyColFixed};
    const TDisplayOptions halves{doColumnTitles, doAutoColResize};
    // In every row, two pixels of the client width go to neither column. 303 leaves 301, so a
    // fixed key of 150 leaves 151 for the value, and halves give 150 and 151. 304 leaves 302,
    // which halves to 151 each. Where the fixed key leaves nothing, as in 100 - 150 - 2, the value
    // drops to 0; a client of 1 leaves nothing for halves either.
    const struct {
        int client, key, value;
        TDisplayOptions options;
        int newKey, newValue;
    } cases[] = {
        {303, 150, 150, all, 150, 151},    // the value column takes the rest
        {303, 150, 150, halves, 150, 151}, // halves, the odd pixel to the value column
        {304, 150, 64, halves, 151, 151},
        {400, 90, 20, all, 90, 308},
        {200, 150, 48, all, 150, 48},      // already filling the client width
        {200, 150, 48, halves, 150, 48},
        {500, 150, 150, TDisplayOptions{doColumnTitles, doKeyColFixed}, 150, 150}, // no automatic resizing
        {100, 150, 150, all, 150, 0},      // narrower than the key column
        {1, 10, 10, halves, 0, 0},
    };
    for (const auto &c : cases) {
        // AdjustedColWidths is called through the class, so the width rules are checked without
        // building or showing a grid.
        const auto [key, value] = TNXWAdvValueListEditor::AdjustedColWidths(c.client, c.key, c.value, c.options);
        EXPECT_EQ(key, c.newKey) << c.client << ' ' << c.key << ' ' << c.value;
        EXPECT_EQ(value, c.newValue) << c.client << ' ' << c.key << ' ' << c.value;
    }
}

TEST(ValueListColumns, ShownGridFillsItsWidth)
{
    TNXWAdvValueListEditor grid;
    grid.show();
    // Size the grid so that its cell area is 303 pixels wide, whatever frame the style draws.
    grid.resize(303 + grid.width() - grid.ClientWidth(), 200);
    // Resizing settles through the event loop, so the test polls until the cell area reaches 303
    // and fails after a second. The default options then give 150 and 151, the same as either
    // option set in the table for 303.
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.ClientWidth() == 303; }, 1000));
    EXPECT_EQ(grid.ColWidths(0), 150);
    EXPECT_EQ(grid.ColWidths(1), 151);

    // Without doKeyColFixed the columns split the widened area: 314 minus 2 is 312, halved to 156
    // each.
    grid.SetDisplayOptions(TDisplayOptions{doColumnTitles, doAutoColResize});
    grid.resize(grid.width() + 11, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.ClientWidth() == 314; }, 1000));
    EXPECT_EQ(grid.ColWidths(0), 156);
    EXPECT_EQ(grid.ColWidths(1), 156);
}

TEST(ValueList, CellsShowTitlesKeysAndValues)
{
    TNXWAdvValueListEditor grid;
    EXPECT_EQ(grid.RowCount(), 2); // an empty content keeps one empty row
    EXPECT_EQ(grid.GetCellText(0, 1), QString());
    EXPECT_EQ(grid.GetCellText(0, 0), u"Key"_qs);
    EXPECT_EQ(grid.GetCellText(1, 0), u"Value"_qs);

    // Each line becomes one row below the titles. A line without an equals sign, like Plain at row
    // 3, shows an empty key cell.
    grid.SetStrings({u"Open=Ctrl+O"_qs, u"Zoom=a=b"_qs, u"Plain"_qs});
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.GetCellText(0, 1), u"Open"_qs);
    EXPECT_EQ(grid.GetCellText(1, 1), u"Ctrl+O"_qs);
    EXPECT_EQ(grid.GetCellText(1, 2), u"a=b"_qs); // the value is all after the first "="
    EXPECT_EQ(grid.GetCellText(0, 3), QString());

    // A key description replaces the key in the shown cell, while GetEditText still yields the
    // real key for the editor.
    grid.GetItemProp(u"Zoom"_qs)->SetKeyDesc(u"Zoom level"_qs);
    EXPECT_EQ(grid.GetCellText(0, 2), u"Zoom level"_qs);
    EXPECT_EQ(grid.GetEditText(0, 2), u"Zoom"_qs);

    // Captions are taken by position. With only one given, the value title becomes empty rather
    // than keeping its default.
    grid.SetTitleCaptions({u"Function"_qs});
    EXPECT_EQ(grid.GetCellText(0, 0), u"Function"_qs);
    EXPECT_EQ(grid.GetCellText(1, 0), QString());

    // The hook runs on cell reads with the column and row and may overwrite the text it is handed.
    // Here it changes only the value cell of row 1.
    grid.OnGetDisplText = [](int ACol, int ARow, QString &Value) {
        if (ACol == 1 && ARow == 1)
            Value = u"(hidden)"_qs;
    };
    EXPECT_EQ(grid.GetCellText(1, 1), u"(hidden)"_qs);

    // Dropping doColumnTitles removes the fixed title row, so lines start at row 0 and RowCount
    // falls to 3.
    grid.SetDisplayOptions(TDisplayOptions{doAutoColResize, doKeyColFixed});
    EXPECT_EQ(grid.FixedRows(), 0);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.GetCellText(0, 0), u"Open"_qs);
    int row = -1;
    EXPECT_FALSE(grid.FindRow(u"plain"_qs, row)); // a line without "=" has no name
    ASSERT_TRUE(grid.FindRow(u"zoom"_qs, row));
    EXPECT_EQ(row, 1);
}

TEST(ValueList, ValuesAndKeysByName)
{
    TNXWAdvValueListEditor grid;
    grid.SetStrings({u"Width=2"_qs, u"Color=255"_qs});
    // Lookups by name ignore case, and a missing name reads as an empty string rather than an
    // error.
    EXPECT_EQ(grid.GetValue(u"color"_qs), u"255"_qs);
    EXPECT_EQ(grid.GetValue(u"Style"_qs), QString());
    // An existing key's value is rewritten in its own line, so Color stays second.
    grid.SetValue(u"Color"_qs, u"0"_qs);
    grid.SetValue(u"Style"_qs, u"Dash"_qs); // a new key: appended at the end
    EXPECT_EQ(grid.Strings()->Lines(), QStringList({u"Width=2"_qs, u"Color=0"_qs, u"Style=Dash"_qs}));
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.GetKey(3), u"Style"_qs);
    // SetKey takes a grid row, so row 1 renames the first line, Width, and keeps its value. The
    // old name is no longer found afterwards.
    grid.SetKey(1, u"Line Width"_qs);
    EXPECT_EQ(grid.Strings()->Strings(0), u"Line Width=2"_qs);
    int row = 0;
    EXPECT_FALSE(grid.FindRow(u"Width"_qs, row));
}

TEST(ValueList, KeysWithAnEqualsSignAreRefusedAndNothingIsWritten)
{
    // Each write runs against a fresh grid, so one refused write cannot leave state for the next.
    // The lines must be unchanged after every exception.
    const std::function<void(TNXWAdvValueListEditor &)> writes[] = {
        [](TNXWAdvValueListEditor &g) { g.SetValue(u"a=b"_qs, u"1"_qs); },
        [](TNXWAdvValueListEditor &g) { g.SetKey(1, u"Wid=th"_qs); },
        [](TNXWAdvValueListEditor &g) { g.InsertRow(u"x=y"_qs, u"2"_qs, true); },
        [](TNXWAdvValueListEditor &g) { g.InsertRow(u"x=y"_qs, u"2"_qs, false); },
    };
    for (const auto &write : writes) {
        TNXWAdvValueListEditor grid;
        grid.SetStrings({u"Width=2"_qs, u"Color=255"_qs});
        EXPECT_THROW(write(grid), eValueListException);
        EXPECT_EQ(grid.Strings()->Lines(), QStringList({u"Width=2"_qs, u"Color=255"_qs}));
    }
}

TEST(ValueList, InsertRowFillsAnEmptyRowOrAddsALine)
{
    TNXWAdvValueListEditor grid;
    // A line of just an equals sign has an empty key and value. InsertRow without appending fills
    // such a current row in place and returns that row.
    grid.SetStrings({u"A=1"_qs, u"="_qs, u"C=3"_qs});
    grid.SetRow(2); // the empty line
    EXPECT_EQ(grid.InsertRow(u"B"_qs, u"2"_qs, false), 2);
    EXPECT_EQ(grid.Strings()->Lines(), QStringList({u"A=1"_qs, u"B=2"_qs, u"C=3"_qs}));
    // On a non-empty current row the new line goes in before it, taking row 1 and pushing the rest
    // down. With append set, the line goes after the last one, which is row 5 once five lines sit
    // below the title.
    grid.SetRow(1);
    EXPECT_EQ(grid.InsertRow(u"Z"_qs, u"0"_qs, false), 1);
    EXPECT_EQ(grid.InsertRow(u"D"_qs, u"4"_qs, true), 5);
    EXPECT_EQ(grid.Strings()->Lines(), QStringList({u"Z=0"_qs, u"A=1"_qs, u"B=2"_qs, u"C=3"_qs, u"D=4"_qs}));
    EXPECT_EQ(grid.RowCount(), 6);
}

// New lines that repeat a unique key are refused as a whole: the old lines and their item properties stay.
TEST(ValueList, RefusedNewLinesLeaveTheOldOnes)
{
    TNXWAdvValueListEditor grid;
    // keyUnique is set before the lines are assigned, so the assignment itself is checked.
    grid.SetKeyOptions(TKeyOptions{keyEdit, keyUnique});
    grid.SetStrings({u"A=1"_qs, u"B=2"_qs});
    grid.GetItemProp(u"B"_qs)->SetKeyDesc(u"Bee"_qs);
    // C and c count as the same key, so the third line makes the whole assignment throw. The row
    // count stays at the title plus the two kept lines.
    EXPECT_THROW(grid.SetStrings({u"C=1"_qs, u"D=2"_qs, u"c=3"_qs}), eValueListException);
    EXPECT_EQ(grid.Strings()->Lines(), QStringList({u"A=1"_qs, u"B=2"_qs}));
    EXPECT_EQ(grid.GetItemProp(u"B"_qs)->KeyDesc(), u"Bee"_qs);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.GetCellText(0, 2), u"Bee"_qs); // the key column shows the description
}

TEST(ValueList, UniqueKeysAreCheckedWhereLinesAreWritten)
{
    TNXWAdvValueListEditor grid;
    grid.SetKeyOptions(TKeyOptions{keyEdit, keyUnique});
    grid.SetStrings({u"A=1"_qs, u"B=2"_qs});
    TNXWAdvValueListStrings &s = *grid.Strings();
    EXPECT_NO_THROW(s.Put(0, u"a=9"_qs)); // its own line may keep the key
    // The message quotes the key as written in the new line, A, not the stored a.
    try {
        s.Put(1, u"A=3"_qs);
        FAIL() << "a key held by another line";
    } catch (const eValueListException &e) {
        EXPECT_EQ(e.Message(), u"A key with the name of \"A\" already exists"_qs);
    }
    // Add and Insert are checked the same way, case-insensitively, and neither leaves a line
    // behind.
    EXPECT_THROW(s.Add(u"b=x"_qs), eValueListException);
    EXPECT_THROW(s.Insert(0, u"B=x"_qs), eValueListException);
    EXPECT_EQ(s.Lines(), QStringList({u"a=9"_qs, u"B=2"_qs}));
    // An empty key is accepted here, since no other line has one.
    EXPECT_NO_THROW(s.Add(u"=empty key"_qs));
    try {
        // KeyIsValid throws for an equals sign. With false as its second argument, a key held by a
        // line gives false instead of an exception.
        grid.KeyIsValid(u"x=y"_qs, false);
        FAIL() << "a key with an equals sign";
    } catch (const eValueListException &e) {
        EXPECT_EQ(e.Message(), u"Key may not contain equals sign (\"=\")"_qs);
    }
    EXPECT_FALSE(grid.KeyIsValid(u"b"_qs, false));
    EXPECT_TRUE(grid.KeyIsValid(u"c"_qs, true));
}

// Types text into a cell as the user does: the editor opens, takes the text, Enter commits it.
void typeInto(TNXWAdvValueListEditor &grid, int col, int row, const QString &text)
{
    // Model indexes take the row first, so the helper swaps its column and row arguments here.
    const QModelIndex index = grid.model()->index(row, col);
    grid.setCurrentIndex(index); // moving to a cell opens its editor
    // If moving did not open an editor, edit() opens one, so the editor is open either way.
    if (!grid.indexWidget(index))
        grid.edit(index);
    auto *editor = qobject_cast<QLineEdit *>(grid.indexWidget(index));
    // An ASSERT inside a void helper only returns from the helper. The calling test carries on and
    // then fails on its own expectations.
    ASSERT_NE(editor, nullptr);
    // Selecting all first makes the typed text replace the cell's text rather than add to it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits an editor's text once the key press has been handled.
    QCoreApplication::processEvents();
}

TEST(ValueList, TypedDuplicateKeyIsRefusedOnceThenTaken)
{
    TNXWAdvValueListEditor grid;
    grid.SetKeyOptions(TKeyOptions{keyEdit, keyUnique});
    grid.SetStrings({u"Alpha=1"_qs, u"Beta=2"_qs});
    QStringList errors;
    grid.OnEditError = [&](const QString &message) { errors << message; };
    grid.show();

    // Column 0, row 2 is Beta's key. Typing Alpha repeats a unique key, so the refusal goes to
    // OnEditError instead of an exception.
    typeInto(grid, 0, 2, u"Alpha"_qs);
    EXPECT_EQ(errors, QStringList({u"A key with the name of \"Alpha\" already exists"_qs}));
    EXPECT_EQ(grid.Strings()->Strings(1), u"Beta=2"_qs); // the cell keeps its text

    // The same text typed again straight after is taken, leaving two lines named Alpha.
    typeInto(grid, 0, 2, u"Alpha"_qs);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(grid.Strings()->Strings(1), u"Alpha=2"_qs);

    typeInto(grid, 0, 1, u"a=b"_qs);
    typeInto(grid, 0, 1, u"a=b"_qs);
    EXPECT_EQ(errors.size(), 3); // an equals sign is refused every time
    EXPECT_EQ(grid.Strings()->Strings(0), u"Alpha=1"_qs);

    typeInto(grid, 1, 1, u"42"_qs);
    EXPECT_EQ(grid.Strings()->Strings(0), u"Alpha=42"_qs);
}

TEST(ValueList, TypingBelowTheContentAddsALine)
{
    TNXWAdvValueListEditor grid;
    grid.show();
    EXPECT_EQ(grid.Strings()->Count(), 0);
    // The one blank row under the titles takes the typed value as a new line with an empty key, so
    // the row count stays at 2.
    typeInto(grid, 1, 1, u"7"_qs);
    EXPECT_EQ(grid.Strings()->Lines(), QStringList({u"=7"_qs}));
    EXPECT_EQ(grid.RowCount(), 2);
}

TEST(ValueList, ReadOnlyLinesAndTheKeyColumnWithoutKeyEdit)
{
    TNXWAdvValueListEditor grid;
    grid.SetStrings({u"A=1"_qs, u"B=2"_qs});
    EXPECT_FALSE(grid.CanEditCell(0, 1)); // no keyEdit
    EXPECT_TRUE(grid.CanEditCell(1, 1));
    EXPECT_FALSE(grid.CanEditCell(1, 0)); // the title row
    grid.GetItemProp(1)->SetReadOnly(true);
    EXPECT_FALSE(grid.CanEditCell(1, 2));
    // A write into a read-only cell is ignored without an error.
    grid.SetEditText(1, 2, u"9"_qs);
    EXPECT_EQ(grid.Strings()->Strings(1), u"B=2"_qs);
    grid.GetItemProp(0)->SetMaxLength(3);
    EXPECT_EQ(grid.EditMaxLength(1, 1), 3);
    try {
        grid.GetItemProp(u"C"_qs);
        FAIL() << "a missing key";
    } catch (const eValueListException &e) {
        EXPECT_EQ(e.Message(), u"Key \"C\" not found"_qs);
    }
    TNXWAdvItemProp given;
    given.SetKeyDesc(u"Bee"_qs);
    given.SetMaxLength(5);
    // PutItemProp replaces B's properties as a whole with those of given, so the read-only flag
    // set above is cleared.
    grid.PutItemProp(u"B"_qs, given);
    EXPECT_EQ(grid.GetItemProp(1)->KeyDesc(), u"Bee"_qs);
    EXPECT_EQ(grid.GetItemProp(1)->MaxLength(), 5);
    EXPECT_FALSE(grid.GetItemProp(1)->ReadOnly());
}

TEST(ValueList, TheCellEditorTakesTheLinesEditMaskAndEditStyle)
{
    TNXWAdvValueListEditor grid;
    grid.SetStrings({u"Zip=12345"_qs, u"File=a.ini"_qs, u"Unit=ft"_qs});
    // These are line indexes again. The three lines sit at grid rows 1 to 3, which open() takes
    // below.
    grid.GetItemProp(0)->SetEditMask(u"00000;1;_"_qs);
    grid.GetItemProp(1)->SetEditStyle(esEllipsis);
    grid.GetItemProp(2)->SetEditStyle(esPickList);
    int ellipsisClicks = 0;
    grid.OnEditButtonClick = [&ellipsisClicks] { ++ellipsisClicks; };
    grid.show();
    // Moves to a line's value cell and returns its editor widget, opening the editor if moving
    // alone did not.
    const auto open = [&grid](int row) -> QWidget * {
        const QModelIndex index = grid.model()->index(row, 1);
        grid.setCurrentIndex(index);
        if (!grid.indexWidget(index))
            grid.edit(index);
        return grid.indexWidget(index);
    };

    auto *zip = qobject_cast<QLineEdit *>(open(1));
    ASSERT_NE(zip, nullptr);
    // The mask is converted: each 0 becomes Qt's required digit 9, and of the three fields only
    // the first and the blank character _ remain.
    EXPECT_EQ(zip->inputMask(), u"99999;_"_qs);
    zip->selectAll();
    QTest::keyClicks(zip, u"4x2"_qs); // the mask takes digits only
    EXPECT_EQ(zip->text(), u"42"_qs);

    auto *file = qobject_cast<QLineEdit *>(open(2));
    ASSERT_NE(file, nullptr);
    // The ellipsis is an action on the line edit, found by its object name. Triggering it calls
    // OnEditButtonClick.
    auto *ellipsis = file->findChild<QAction *>(u"EllipsisButton"_qs);
    ASSERT_NE(ellipsis, nullptr);
    ellipsis->trigger();
    EXPECT_EQ(ellipsisClicks, 1);
    EXPECT_TRUE(file->inputMask().isEmpty());

    // A pick list gives an editable combo box that starts at the line's value.
    auto *unit = qobject_cast<QComboBox *>(open(3));
    ASSERT_NE(unit, nullptr);
    EXPECT_TRUE(unit->isEditable());
    EXPECT_EQ(unit->currentText(), u"ft"_qs);

    // A key cell and a line without properties get the plain edit.
    EXPECT_EQ(grid.GetEditStyle(0, 2), esSimple);
    EXPECT_EQ(grid.GetEditMask(0, 1), QString());

    // A change while the line's editor is open makes the editor again with the new mask.
    open(1);
    // L maps to Qt's A, so the rebuilt editor's LL reads AA.
    grid.GetItemProp(0)->SetEditMask(u"LL"_qs);
    auto *again = qobject_cast<QLineEdit *>(grid.indexWidget(grid.model()->index(1, 1)));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->inputMask(), u"AA"_qs);
}

TEST(ValueList, EditMasksInQtForm)
{
    // The table shows these conversions. 0 and 9 swap; L and l become A and a; A and a become N
    // and n; C and c become X and x. A leading ! is dropped while <> becomes !. Literals such as
    // -, :, a space or letters without mask meaning get a backslash, and an underscore becomes an
    // escaped space.
    const struct {
        const char *editMask, *inputMask;
    } cases[] = {
        {"", ""},
        {"!99999;1;_", "00000;_"},
        {"000-0000;0;*", "999\\-9999;*"},
        {">LL<ll", ">AA<aa"},
        {"<>Aa Cc#", "!Nn\\ Xx#"},
        {"\\(999\\)_000", "\\(000\\)\\ 999"},
        {"HH:mm", "\\H\\H\\:\\m\\m"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EditMaskToInputMask(QString::fromLatin1(c.editMask)), QString::fromLatin1(c.inputMask))
            << c.editMask;
}

TEST(ValueList, KeyOptionsPullEachOther)
{
    // Adding keyAdd without keyEdit brings keyEdit in. Dropping keyEdit takes keyAdd with it even
    // when keyAdd is still asked for, as in the second and third rows. keyDelete and keyUnique are
    // left alone.
    const struct {
        TKeyOptions from, to, result;
    } cases[] = {
        {TKeyOptions{}, TKeyOptions{keyAdd}, TKeyOptions{keyAdd, keyEdit}},
        {TKeyOptions{keyEdit, keyAdd}, TKeyOptions{keyAdd}, TKeyOptions{}},
        {TKeyOptions{keyEdit, keyAdd}, TKeyOptions{keyAdd, keyUnique}, TKeyOptions{keyUnique}},
        {TKeyOptions{keyEdit}, TKeyOptions{keyEdit, keyDelete}, TKeyOptions{keyEdit, keyDelete}},
        {TKeyOptions{keyEdit, keyAdd}, TKeyOptions{keyEdit}, TKeyOptions{keyEdit}},
    };
    for (const auto &c : cases) {
        TNXWAdvValueListEditor grid;
        grid.SetKeyOptions(c.from);
        grid.SetKeyOptions(c.to);
        // ToBits compares the sets as integers, and the from and to sets are printed the same way
        // on failure.
        EXPECT_EQ(grid.KeyOptions().ToBits(), c.result.ToBits()) << int(c.from.ToBits()) << ' ' << int(c.to.ToBits());
    }
    TNXWAdvValueListEditor grid;
    grid.SetKeyOptions(TKeyOptions{keyEdit});
    // Turning keyEdit off while the key column is current moves the current column to the value
    // column.
    grid.SetCol(0);
    grid.SetKeyOptions(TKeyOptions{});
    EXPECT_EQ(grid.Col(), 1);
}

TEST(ValueList, LinesKeepTheirPropertiesThroughSortsExchangesAndDeletes)
{
    TNXWAdvValueListEditor grid;
    grid.SetStrings({u"c=3"_qs, u"A=1"_qs, u"b=2"_qs});
    grid.GetItemProp(u"c"_qs)->SetKeyDesc(u"see"_qs);
    grid.GetItemProp(u"A"_qs)->SetKeyDesc(u"ay"_qs);
    TNXWAdvValueListStrings &s = *grid.Strings();
    // Sort reorders the lines, and each line's properties move with it. b never had any, so its
    // slot reads null.
    s.Sort();
    EXPECT_EQ(s.Lines(), QStringList({u"A=1"_qs, u"b=2"_qs, u"c=3"_qs}));
    EXPECT_EQ(s.ItemProp(0)->KeyDesc(), u"ay"_qs);
    EXPECT_EQ(s.ItemProp(1), nullptr);
    EXPECT_EQ(s.ItemProp(2)->KeyDesc(), u"see"_qs);
    // The comparator gets line indexes and compares b's value against a's, giving descending
    // values 3, 2, 1.
    s.CustomSort([](const TNXWAdvValueListStrings &l, int a, int b) {
        return l.ValueFromIndex(b).compare(l.ValueFromIndex(a));
    });
    EXPECT_EQ(s.Lines(), QStringList({u"c=3"_qs, u"b=2"_qs, u"A=1"_qs}));
    EXPECT_EQ(s.ItemProp(0)->KeyDesc(), u"see"_qs);
    // Exchange swaps properties along with the lines, so c and A trade places.
    s.Exchange(0, 2);
    EXPECT_EQ(s.ItemProp(0)->KeyDesc(), u"ay"_qs);
    s.Delete(0);
    EXPECT_EQ(s.ItemProp(0), nullptr);
    EXPECT_EQ(s.ItemProp(1)->KeyDesc(), u"see"_qs);
    // The grid holds the title plus two lines here. After Clear, the title and the one blank row
    // remain.
    EXPECT_EQ(grid.RowCount(), 3);
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(grid.RowCount(), 2);
}

TEST(ValueList, ChangeEventsAndTheCurrentRow)
{
    TNXWAdvValueListEditor grid;
    int changing = 0, changed = 0;
    grid.OnStringsChanging = [&](void *) { ++changing; };
    grid.OnStringsChange = [&](void *) { ++changed; };
    grid.SetStrings({u"A=1"_qs, u"B=2"_qs, u"C=3"_qs, u"D=4"_qs});
    EXPECT_EQ(changing, 1); // one update for the whole assignment
    EXPECT_EQ(changed, 1);
    // Row 4 is D, the last line. Deleting it leaves the current row past the end, so it is pulled
    // back to row 3.
    grid.SetRow(4);
    grid.Strings()->Delete(3);
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Row(), 3); // moved up to the last row

    // Between BeginUpdate and EndUpdate neither the rows nor the change hook update. EndUpdate
    // then fires one change for both additions and refreshes the rows.
    grid.Strings()->BeginUpdate();
    grid.Strings()->Add(u"E=5"_qs);
    grid.Strings()->Add(u"F=6"_qs);
    EXPECT_EQ(grid.RowCount(), 4); // not refreshed inside the update
    grid.Strings()->EndUpdate();
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(grid.RowCount(), 6);
}

} // namespace
