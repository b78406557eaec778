/*
 * Tests the shortcut editor end to end. It checks conversion between packed shortcut values, their
 * text and Qt key sequences; caption cleaning and the duplicate and reserved checks; the
 * single-key edit control and the change dialog; and the editor dialog, which lists actions or
 * menu items, runs a change dialog per row and writes back only on OK. Modal dialogs are driven by
 * WhenShown callbacks registered before the blocking ShowModal or Execute call, and each callback
 * must press a closing button. All dialogs keep their placement in one shared INI file.
 */
#include "ui/shortcut_editor.h"

#include "support/modal.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {

using tvxltest::WhenShown;

// The settings file the dialogs keep their placement in.
QString iniFile()
{
    // The static directory lives for the whole run, so every test gets the same file path and the
    // dialogs share stored placements.
    static QTemporaryDir dir;
    return dir.filePath(u"TallyvaneXL.ini"_qs);
}

// Uses the character's value as the key part of a shortcut, so VK('S') with scCtrl is Ctrl+S; only
// uppercase letters and digits are passed here.
constexpr TShortCut VK(char c)
{
    return static_cast<TShortCut>(c);
}

// Each pair must convert both ways. Text puts modifiers in the order Ctrl, Alt, Shift whatever
// order the flags are OR'd in, so scShift | scCtrl | VK('S') reads "Ctrl+Shift+S".
TEST(ShortcutText, ValuesAndTextsConvertBothWays)
{
    const struct {
        TShortCut shortCut;
        const char *text;
    } cases[] = {
        {scCtrl | VK('S'), "Ctrl+S"},
        {scShift | scCtrl | VK('S'), "Ctrl+Shift+S"},
        {scAlt | 0x73, "Alt+F4"},
        {scShift | scAlt | scCtrl | 0x2E, "Ctrl+Alt+Shift+Del"},
        {scCtrl | 0x6B, "Ctrl+Num +"},
        {scShift | 0xBD, "Shift+-"},
        {0x60, "Num 0"},
        {0x0D, "Enter"},
        {0x21, "PgUp"},
        {VK('7'), "7"},
        {scCtrl | 0xDC, "Ctrl+\\"},
        {0x87, "F24"},
    };
    // The streamed case text names the failing row in the test output.
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ShortCutToText(c.shortCut), text) << c.text;
        EXPECT_EQ(TextToShortCut(text), c.shortCut) << c.text;
    }
    // No shortcut, a modifier without a key, and a key the table does not name have no text.
    for (TShortCut none : {TShortCut(0), scCtrl, TShortCut(scAlt | 0x07), TShortCut(0xFF)})
        EXPECT_EQ(ShortCutToText(none), QString()) << none;
    // Modifiers are read in any order and case; texts naming no key give no shortcut.
    EXPECT_EQ(TextToShortCut(u"shift+CTRL+s"_qs), scCtrl | scShift | VK('S'));
    // Surrounding spaces are ignored, and a key name that holds a space, "Num -", still parses;
    // the key part 0x6D is the same value the next test gets for keypad minus.
    EXPECT_EQ(TextToShortCut(u" Alt+Ctrl+Num - "_qs), scCtrl | scAlt | 0x6D);
    // In turn: empty text, a modifier with no key, a modifier alone, an unknown modifier, a
    // two-letter key and a lone plus; each gives 0.
    for (const char *bad : {"", "Ctrl+", "Ctrl", "Hyper+X", "Ctrl+SS", "+"})
        EXPECT_EQ(TextToShortCut(QString::fromUtf8(bad)), 0) << bad;
}

// A shifted character maps to its unshifted key, so '!' gives the same value as '1'. The keypad
// flag picks separate values for 5, + and -. Modifier keys and Key_unknown give 0, so they can
// never be a shortcut on their own.
TEST(ShortcutText, QtKeysMapToVirtualKeys)
{
    const struct {
        int key;
        bool keypad;
        int vk;
    } cases[] = {
        {Qt::Key_S, false, 0x53},     {Qt::Key_5, false, 0x35},        {Qt::Key_5, true, 0x65},
        {Qt::Key_Exclam, false, 0x31}, {Qt::Key_Colon, false, 0xBA},   {Qt::Key_Plus, false, 0xBB},
        {Qt::Key_Plus, true, 0x6B},   {Qt::Key_Minus, false, 0xBD},    {Qt::Key_Minus, true, 0x6D},
        {Qt::Key_Enter, true, 0x0D},  {Qt::Key_Backtab, false, 0x09},  {Qt::Key_F12, false, 0x7B},
        {Qt::Key_Delete, false, 0x2E}, {Qt::Key_Shift, false, 0},      {Qt::Key_Control, false, 0},
        {Qt::Key_Alt, false, 0},      {Qt::Key_unknown, false, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtKeyToVirtualKey(c.key, c.keypad), c.vk) << std::hex << c.key << ' ' << c.keypad;

    // Keypad values come back with KeypadModifier, so 0x6B, listed above as "Num +", becomes
    // keypad plus rather than plain plus.
    EXPECT_EQ(ShortCutToKeySequence(scCtrl | scShift | VK('S')), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    EXPECT_EQ(ShortCutToKeySequence(0x6B), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus));
    EXPECT_TRUE(ShortCutToKeySequence(0).isEmpty());
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::ALT | Qt::Key_F4)), scAlt | 0x73);
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence()), 0);
    // Each value must survive a trip through QKeySequence unchanged, including the keypad key
    // 0x6E.
    for (TShortCut sc : {TShortCut(scCtrl | VK('O')), TShortCut(scAlt | scShift | 0x25), TShortCut(0x6E)})
        EXPECT_EQ(KeySequenceToShortCut(ShortCutToKeySequence(sc)), sc) << sc;
}

// Cleaning drops single '&' marks, turns "&&" into one '&', and cuts the text at the first "...",
// so "Print...Preview..." keeps only "Print" and "..." becomes empty; colons stay.
TEST(ShortcutEntries, CaptionsAreCleaned)
{
    const struct {
        const char *caption, *clean;
    } cases[] = {
        {"&Open...", "Open"}, {"Save &As", "Save As"}, {"Print...Preview...", "Print"},
        {"A&&B", "A&B"},      {"Plain", "Plain"},      {"...", ""},
        {"File: &Close", "File: Close"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CleanShortcutCaption(QString::fromUtf8(c.caption)), QString::fromUtf8(c.clean)) << c.caption;
}

// CheckShortCut compares against the other entries, skipping the entry at index, and then against
// the first usedSize reserved slots.
TEST(ShortcutEntries, DuplicatesAndReservedShortcuts)
{
    const QList<TShortCut> entries = {scCtrl | VK('O'), scCtrl | VK('S'), 0};
    // Value-initialised, so every slot not set below holds 0; the usedSize 3 case relies on slot 2
    // being 0.
    TShortCutArray reserved{};
    reserved[0] = 0x70;
    reserved[1] = scCtrl | VK('P');
    reserved[2] = 0;
    // The last slot is reached only when usedSize is at least 256; 100000 is held to the array, so
    // it reaches it too.
    reserved[255] = scAlt | VK('X');
    const struct {
        int index;
        TShortCut shortCut;
        int usedSize;
        TShortCutCheck expected;
    } cases[] = {
        {2, scCtrl | VK('O'), 2, sccDuplicate},
        {0, scCtrl | VK('O'), 2, sccAccepted}, // its own shortcut
        {0, 0, 2, sccAccepted},                 // no shortcut is never a duplicate
        {1, scCtrl | VK('P'), 2, sccReserved},
        {1, 0x70, 1, sccReserved},
        {1, scCtrl | VK('P'), 1, sccAccepted},  // beyond the used size
        {1, 0, 3, sccReserved},                 // 0 reserved only when among the used values
        {1, scAlt | VK('X'), 256, sccReserved},
        {1, scAlt | VK('X'), 100000, sccReserved}, // a size beyond the array is held to it
        {1, 0x70, -3, sccAccepted},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CheckShortCut(entries, c.index, c.shortCut, reserved, c.usedSize), c.expected)
            << c.index << ' ' << c.shortCut << ' ' << c.usedSize;
}

// Index access outside 0..255 is dropped: writes to 256 and -1 are lost and reads there give 0.
TEST(ShortcutEntries, ReservedArrayIsBoundedByItsSize)
{
    TAdvShortcutEditorDlg dlg;
    dlg.setUsedShortCuts(0, scCtrl | VK('P'));
    dlg.setUsedShortCuts(255, 0x70);
    dlg.setUsedShortCuts(256, 0x71);
    dlg.setUsedShortCuts(-1, 0x72);
    EXPECT_EQ(dlg.getUsedShortCuts(0), scCtrl | VK('P'));
    EXPECT_EQ(dlg.getUsedShortCuts(255), 0x70);
    EXPECT_EQ(dlg.getUsedShortCuts(256), 0);
    EXPECT_EQ(dlg.getUsedShortCuts(-1), 0);
    // Each pair is the size asked for and the size kept: 257 and 70000 are held to 256, and -4 to
    // 0.
    for (const auto &[given, kept] : {std::pair{10, 10}, {256, 256}, {257, 256}, {70000, 256}, {-4, 0}}) {
        dlg.SetUsedShortCutsSize(given);
        EXPECT_EQ(dlg.UsedShortCutsSize(), kept) << given;
    }
}

// The control builds its shortcut from the pressed key plus its Force flags; modifiers held on the
// keyboard are ignored.
TEST(ShortcutEdit, TakesTheKeyWithTheForcedModifiers)
{
    TNXWShortcutEditor edit;
    QList<TShortCut> reported;
    // Fires once per accepted key press; the list checked further down shows that SetShortCut and
    // the lone Ctrl press do not report.
    edit.OnShortCutChange = [&](TShortCut AShortCut, void *) { reported << AShortCut; };
    edit.SetShortCut(scAlt | VK('Q'));
    EXPECT_EQ(edit.text(), u"Alt+Q"_qs);

    // Key_Control maps to virtual key 0, so the press is ignored and the earlier Alt+Q stays.
    QTest::keyClick(&edit, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(edit.ShortCut(), scAlt | VK('Q')); // a modifier alone changes nothing
    EXPECT_TRUE(reported.isEmpty());

    edit.ForceCtrl = true;
    QTest::keyClick(&edit, Qt::Key_S);
    EXPECT_EQ(edit.ShortCut(), scCtrl | VK('S'));
    EXPECT_EQ(edit.text(), u"Ctrl+S"_qs);

    // The keys held down do not count; the force flags do.
    edit.ForceCtrl = false;
    edit.ForceShift = true;
    QTest::keyClick(&edit, Qt::Key_X, Qt::AltModifier);
    EXPECT_EQ(edit.ShortCut(), scShift | VK('X'));
    // '!' is stored as '1', and Shift comes from ForceShift, not from the Shift held down.
    QTest::keyClick(&edit, Qt::Key_Exclam, Qt::ShiftModifier);
    EXPECT_EQ(edit.ShortCut(), scShift | VK('1'));
    EXPECT_EQ(reported, QList<TShortCut>({scCtrl | VK('S'), scShift | VK('X'), scShift | VK('1')}));

    edit.ForceShift = false;
    edit.ForceAlt = true;
    // Reapplies the current Force flags to the last key without a new press, turning Shift+1 into
    // Alt+1.
    edit.UpdateShortCut();
    EXPECT_EQ(edit.ShortCut(), scAlt | VK('1'));
}

// The toggles show the modifiers of the shortcut given, and clicking one changes the shortcut at
// once. The edit box is read-only, so a key reaches it only as a key press.
TEST(ChangeShortcutDialog, TogglesFollowTheShortcutAndSetTheModifiers)
{
    TdlgAdvShortcutChange dlg;
    dlg.SetINIFile(iniFile());
    dlg.SetShortcut(scCtrl | scShift | VK('K'));
    int result = 0;
    // Registered before ShowModal, runs once the dialog is up, and ends with OK so ShowModal can
    // return.
    WhenShown<TdlgAdvShortcutChange>([&](TdlgAdvShortcutChange *d) {
        EXPECT_EQ(d->Caption(), u"Change Shortcut"_qs);
        EXPECT_TRUE(d->btnCtrl->isChecked());
        EXPECT_TRUE(d->btnShift->isChecked());
        EXPECT_FALSE(d->btnAlt->isChecked());
        EXPECT_TRUE(d->edtShortcut->isReadOnly());
        QTest::mouseClick(d->btnShift, Qt::LeftButton);
        EXPECT_EQ(d->Shortcut(), scCtrl | VK('K'));
        QTest::mouseClick(d->btnAlt, Qt::LeftButton);
        QTest::keyClick(d->edtShortcut, Qt::Key_F5);
        EXPECT_EQ(d->Shortcut(), scCtrl | scAlt | 0x74);
        // Clear empties the shortcut but leaves the toggles on, so the Home press after it still
        // gets Ctrl and Alt.
        QTest::mouseClick(d->btnClear, Qt::LeftButton);
        EXPECT_EQ(d->Shortcut(), 0);
        EXPECT_EQ(d->edtShortcut->text(), QString());
        QTest::keyClick(d->edtShortcut, Qt::Key_Home);
        EXPECT_EQ(d->Shortcut(), scCtrl | scAlt | 0x24);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    result = dlg.ShowModal();
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(dlg.Shortcut(), scCtrl | scAlt | 0x24);
}

// Judging by the checks below, OnButtonChange takes Alt, Ctrl, Shift in that order. A shortcut
// reported by the edit control then resets all three toggles to match it.
TEST(ChangeShortcutDialog, NewShortcutSetsTheToggles)
{
    TdlgAdvShortcutChange dlg;
    dlg.OnButtonChange(true, false, true, nullptr);
    EXPECT_TRUE(dlg.btnAlt->isChecked());
    EXPECT_FALSE(dlg.btnCtrl->isChecked());
    EXPECT_TRUE(dlg.btnShift->isChecked());
    dlg.edtShortcut->OnShortCutChange(scCtrl | VK('A'), dlg.edtShortcut);
    EXPECT_FALSE(dlg.btnAlt->isChecked());
    EXPECT_TRUE(dlg.btnCtrl->isChecked());
    EXPECT_FALSE(dlg.btnShift->isChecked());
}

// An owner's action list: File and Edit actions, one hidden, two tagged.
struct Actions
{
    // Six actions in two categories; of these, every listing below leaves out the action tagged
    // 1000, and only ShowNotVisible brings in the hidden one.
    TActionList list;
    TAction *open = list.Add(u"&Open..."_qs, u"File"_qs, scCtrl | VK('O'));
    TAction *save = list.Add(u"&Save"_qs, u"File"_qs, scCtrl | VK('S'));
    TAction *copy = list.Add(u"&Copy"_qs, u"Edit"_qs, scCtrl | VK('C'));
    TAction *hidden = list.Add(u"Hidden"_qs, u"Edit"_qs);
    TAction *tag999 = list.Add(u"Tagged 999"_qs, u"Edit"_qs);
    TAction *tag1000 = list.Add(u"Tagged 1000"_qs, u"Edit"_qs);
    Actions()
    {
        hidden->setVisible(false);
        tag999->Tag = 999;
        tag1000->Tag = 1000;
    }
};

// One "caption=shortcut text" line per grid row, in row order.
QStringList gridLines(const TdlgAdvShortcutEditor *f)
{
    return f->vleShortCut->Strings()->Lines();
}

// Lines are sorted by caption, or by "Category: caption" when UseCategory is set, and Entries()
// must hold the same lines as the grid.
TEST(ShortcutEditor, ListsActionsSortedAndFiltered)
{
    const struct {
        bool showNotVisible, useCategory;
        QStringList lines;
    } cases[] = {
        {false, false, {u"Copy=Ctrl+C"_qs, u"Open=Ctrl+O"_qs, u"Save=Ctrl+S"_qs, u"Tagged 999="_qs}},
        {true, false, {u"Copy=Ctrl+C"_qs, u"Hidden="_qs, u"Open=Ctrl+O"_qs, u"Save=Ctrl+S"_qs, u"Tagged 999="_qs}},
        {false, true, {u"Edit: Copy=Ctrl+C"_qs, u"Edit: Tagged 999="_qs, u"File: Open=Ctrl+O"_qs,
                       u"File: Save=Ctrl+S"_qs}},
    };
    // A fresh action list and dialog per case, so no shortcut or setting carries over.
    for (const auto &c : cases) {
        Actions a;
        TdlgAdvShortcutEditor f;
        f.ActionList = &a.list;
        f.ShowNotVisible = c.showNotVisible;
        f.UseCategory = c.useCategory;
        f.LoadEntries();
        EXPECT_EQ(gridLines(&f), c.lines);
        EXPECT_EQ(f.Entries().Lines(), c.lines);
    }
}

// A menu bar as a window has it: File with a separator and a hidden item, and a View submenu.
struct Menus
{
    // File holds Open with Ctrl+O, a separator before Close, a hidden item and a View submenu
    // whose Zoom In has Ctrl+Plus; Exit sits directly on the bar.
    QMenu bar;
    QMenu *file = bar.addMenu(u"&File"_qs);
    QAction *open = file->addAction(u"&Open..."_qs);
    QAction *close = file->addAction(u"&Close"_qs);
    QAction *hidden = file->addAction(u"Secret"_qs);
    QMenu *view = file->addMenu(u"&View"_qs);
    QAction *zoomIn = view->addAction(u"Zoom &In"_qs);
    QAction *exit = bar.addAction(u"E&xit"_qs);
    Menus()
    {
        open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
        file->insertSeparator(close);
        hidden->setVisible(false);
        zoomIn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus));
    }
};

// Items keep menu order, with the path of parent menus joined by "->". Separators and hidden items
// are skipped. Zoom In's plain Ctrl+Plus maps to 0xBB, which the grid names "=".
TEST(ShortcutEditor, ListsMenuItemsInMenuOrder)
{
    {
        Menus m;
        TdlgAdvShortcutEditor f;
        f.ShortcutMenu = &m.bar;
        f.Recurse = true;
        f.LoadEntries();
        EXPECT_EQ(gridLines(&f), QStringList({u"File->Open=Ctrl+O"_qs, u"File->Close="_qs,
                                              u"File->View->Zoom In=Ctrl+="_qs, u"Exit="_qs}));
    }
    {
        Menus m;
        TdlgAdvShortcutEditor f;
        f.ShortcutMenu = &m.bar;
        // File is a submenu, so without Recurse the whole File branch is dropped and only Exit
        // remains.
        f.LoadEntries(); // without Recurse a submenu is left out
        EXPECT_EQ(gridLines(&f), QStringList({u"Exit="_qs}));
    }
    {
        Menus m;
        TdlgAdvShortcutEditor f;
        // With ShortcutItem set, only that item's direct children are listed, with no path prefix,
        // and the View submenu is dropped because Recurse is off.
        f.ShortcutItem = m.file->menuAction();
        f.LoadEntries();
        EXPECT_EQ(gridLines(&f), QStringList({u"Open=Ctrl+O"_qs, u"Close="_qs}));
    }
}

// One call of OnMessageEvent as received; the button set is kept as its bits.
struct Message
{
    QString caption, text;
    TMsgDlgType type;
    quint16 buttons;
    int help;
    TMsgDlgBtn def;
};

// Picks the row of the function, presses Change, and in the change dialog presses the key with the toggles given.
void changeRow(TdlgAdvShortcutEditor *f, int row, Qt::Key key, bool ctrl, bool ok = true)
{
    // Row 0 is the header, so with the sorted actions row 1 is Copy, 2 Open, 3 Save. Ctrl is set
    // to the value given and Shift and Alt cleared, so only the chosen key and Ctrl count;
    // Key_unknown means pressing Clear.
    f->vleShortCut->SetRow(row);
    WhenShown<TdlgAdvShortcutChange>([=](TdlgAdvShortcutChange *d) {
        if (d->btnCtrl->isChecked() != ctrl)
            QTest::mouseClick(d->btnCtrl, Qt::LeftButton);
        if (d->btnShift->isChecked())
            QTest::mouseClick(d->btnShift, Qt::LeftButton);
        if (d->btnAlt->isChecked())
            QTest::mouseClick(d->btnAlt, Qt::LeftButton);
        if (key == Qt::Key_unknown)
            QTest::mouseClick(d->btnClear, Qt::LeftButton);
        else
            QTest::keyClick(d->edtShortcut, key);
        QTest::mouseClick(ok ? d->btnOK : d->btnCancel, Qt::LeftButton);
    });
    // The click returns only after the change dialog closes, and any warning is raised before
    // that, so callers can check messages right after.
    QTest::mouseClick(f->btnChange, Qt::LeftButton);
}

// A rejected change leaves the cell as it was and reports a warning through OnMessageEvent; action
// shortcuts are written only when the editor closes with OK.
TEST(ShortcutEditor, ChangesAreCheckedAndWrittenBackOnOK)
{
    Actions a;
    TAdvShortcutEditorDlg dlg;
    dlg.SetINIFile(iniFile());
    dlg.SetActionList(&a.list);
    // With size 1 only slot 0, Ctrl+P, counts as reserved.
    dlg.setUsedShortCuts(0, scCtrl | VK('P'));
    dlg.SetUsedShortCutsSize(1);
    QList<Message> messages;
    dlg.OnMessageEvent = [&](const QString &ACaption, const QString &AMessage, TMsgDlgType AType,
                             TMsgDlgButtons AButtons, qint32 AHelp, TMsgDlgBtn ADefault, qint32 &AResult, void *) {
        messages.append({ACaption, AMessage, AType, AButtons.ToBits(), AHelp, ADefault});
        // Answering mrOk stands in for the user, so no real message box opens.
        AResult = mrOk;
    };
    bool shown = false;
    WhenShown<TdlgAdvShortcutEditor>([&](TdlgAdvShortcutEditor *f) {
        shown = true;
        EXPECT_EQ(f->Caption(), u"Edit Keyboard Shortcuts"_qs);
        EXPECT_EQ(f->HelpContext, 1200);
        EXPECT_EQ(f->vleShortCut->GetCellText(0, 0), u"Function"_qs);
        EXPECT_EQ(f->vleShortCut->GetCellText(1, 0), u"Shortcut"_qs);
        // The Change button sits at the left on the OK button's row as the default button, and the
        // two grid columns fill the client width exactly.
        EXPECT_EQ(f->btnChange->x(), 8);
        EXPECT_EQ(f->btnChange->y(), f->btnOK->y());
        EXPECT_EQ(f->btnChange->width(), 80);
        EXPECT_TRUE(f->btnChange->isDefault());
        EXPECT_EQ(f->vleShortCut->ColWidths(0) + f->vleShortCut->ColWidths(1), f->vleShortCut->ClientWidth());

        changeRow(f, 2, Qt::Key_S, true); // Open to Ctrl+S: Save has it
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].caption, u"Change Shortcut"_qs);
        EXPECT_EQ(messages[0].text, u"Ctrl+S is already used, please select another shortcut"_qs);
        EXPECT_EQ(messages[0].type, mtWarning);
        // The button set arrives as bit mask 4 with mbRetry as default, and no help context.
        EXPECT_EQ(messages[0].buttons, 4);
        EXPECT_EQ(messages[0].help, 0);
        EXPECT_EQ(messages[0].def, mbRetry);
        EXPECT_EQ(f->vleShortCut->GetCellText(1, 2), u"Ctrl+O"_qs);

        changeRow(f, 2, Qt::Key_P, true);
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages[1].text, u"Ctrl+P is reserved for another use, please select a different shortcut"_qs);

        changeRow(f, 2, Qt::Key_F7, false);
        // After Clear the cell reads "Save= " with a space, unlike "Tagged 999=", which never had
        // a shortcut; the current row stays on Save.
        changeRow(f, 3, Qt::Key_unknown, false); // Clear: no shortcut
        EXPECT_EQ(f->vleShortCut->Row(), 3);
        // Cancel in the change dialog leaves the grid alone and raises no message.
        changeRow(f, 1, Qt::Key_Q, true, false); // Cancel in the change dialog
        EXPECT_EQ(messages.size(), 2);
        EXPECT_EQ(gridLines(f), QStringList({u"Copy=Ctrl+C"_qs, u"Open=F7"_qs, u"Save= "_qs, u"Tagged 999="_qs}));
        EXPECT_EQ(a.open->ShortCut(), scCtrl | VK('O')); // nothing written before OK
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    // Execute answers true after OK, and the editor form is freed before it returns.
    EXPECT_TRUE(dlg.Execute());
    EXPECT_TRUE(shown);
    EXPECT_EQ(dlg.EditorForm(), nullptr); // freed with the call
    // Open now holds the F7 value 0x76, Save holds none, and Copy, never changed, keeps Ctrl+C.
    EXPECT_EQ(a.open->ShortCut(), 0x76);
    EXPECT_EQ(a.save->ShortCut(), 0);
    EXPECT_EQ(a.copy->ShortCut(), scCtrl | VK('C'));
}

// An action answers to several keys (Close Area to Enter, Return and keypad Enter); the editor shows the first. OK
// keeps every key of an action the estimator did not change, and a changed one answers to the key chosen.
TEST(ShortcutEditor, OKKeepsTheKeysOfActionsNotChanged)
{
    Actions a;
    const QList<QKeySequence> copyKeys{QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert),
                                       QKeySequence(Qt::Key_F12)};
    const QList<QKeySequence> openKeys{QKeySequence(Qt::CTRL | Qt::Key_O), QKeySequence(Qt::Key_F11)};
    a.copy->setShortcuts(copyKeys);
    a.open->setShortcuts(openKeys);
    TAdvShortcutEditorDlg dlg;
    dlg.SetINIFile(iniFile());
    dlg.SetActionList(&a.list);
    WhenShown<TdlgAdvShortcutEditor>([&](TdlgAdvShortcutEditor *f) {
        EXPECT_EQ(gridLines(f).first(), u"Copy=Ctrl+C"_qs);
        changeRow(f, 2, Qt::Key_F7, false); // Open to F7
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(dlg.Execute());
    // Copy's three keys stay exactly as set, while Open's list is replaced by the single new key,
    // so F11 is dropped.
    EXPECT_EQ(a.copy->shortcuts(), copyKeys);
    EXPECT_EQ(a.open->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::Key_F7)});
}

// On the bar with Recurse the rows are File->Open, File->Close, File->View->Zoom In and Exit.
// Cancel throws away grid edits yet Execute still answers true, and a second Execute reloads from
// the menus.
TEST(ShortcutEditor, CancelKeepsEveryShortcutAndStillAnswersTrue)
{
    Menus m;
    TAdvShortcutEditorDlg dlg;
    dlg.SetINIFile(iniFile());
    dlg.SetShortcutMenu(&m.bar);
    dlg.Recurse = true;
    WhenShown<TdlgAdvShortcutEditor>([&](TdlgAdvShortcutEditor *f) {
        changeRow(f, 1, Qt::Key_N, true);
        EXPECT_EQ(f->vleShortCut->GetCellText(1, 1), u"Ctrl+N"_qs);
        QTest::mouseClick(f->btnCancel, Qt::LeftButton);
    });
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(m.open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));

    WhenShown<TdlgAdvShortcutEditor>([&](TdlgAdvShortcutEditor *f) {
        changeRow(f, 3, Qt::Key_Minus, true);
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(m.zoomIn->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Minus));
}

// With no action list and no menu, Execute answers true with no callback registered to close a
// dialog.
TEST(ShortcutEditor, NothingToEditShowsNothing)
{
    TAdvShortcutEditorDlg dlg;
    EXPECT_TRUE(dlg.Execute());
    {
        auto *list = new TActionList;
        dlg.SetActionList(list);
        // Deleting the list clears the dialog's reference to it, so ActionList() reads null
        // afterwards.
        delete list; // a removed list is forgotten
    }
    EXPECT_EQ(dlg.ActionList(), nullptr);
    EXPECT_TRUE(dlg.Execute());
}

} // namespace

// A second Execute from inside the first editor's callback opens a separate editor. When it
// returns, the first is still the current form, visible, with its four rows, and after its OK the
// form is freed.
TEST(ShortcutEditor, ExecuteEnteredAgainWhileTheEditorShowsLeavesTheFirstEditorAlone)
{
    Actions a;
    TAdvShortcutEditorDlg dlg;
    dlg.SetINIFile(iniFile());
    dlg.SetActionList(&a.list);
    bool outerStillThere = false;
    WhenShown<TdlgAdvShortcutEditor>([&](TdlgAdvShortcutEditor *outer) {
        // Registered inside the outer callback so it handles the editor opened by the nested
        // Execute.
        WhenShown<TdlgAdvShortcutEditor>([&](TdlgAdvShortcutEditor *inner) {
            EXPECT_NE(inner, outer);
            QTest::mouseClick(inner->btnCancel, Qt::LeftButton);
        });
        EXPECT_TRUE(dlg.Execute());
        outerStillThere = dlg.EditorForm() == outer && outer->isVisible() && gridLines(outer).size() == 4;
        QTest::mouseClick(outer->btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(dlg.Execute());
    EXPECT_TRUE(outerStillThere);
    EXPECT_EQ(dlg.EditorForm(), nullptr);
}

// The change dialog must open centred on the editor, not on the screen.
TEST(ShortcutEditor, TheChangeDialogOpensOverTheEditor)
{
    Actions a;
    TAdvShortcutEditorDlg dlg;
    dlg.SetINIFile(iniFile());
    dlg.SetActionList(&a.list);
    QPoint editorCentre, changeCentre;
    WhenShown<TdlgAdvShortcutEditor>([&](TdlgAdvShortcutEditor *f) {
        // Away from the screen's centre, where the change dialog would otherwise open.
        f->move(40, 30);
        editorCentre = f->frameGeometry().center();
        f->vleShortCut->SetRow(1);
        WhenShown<TdlgAdvShortcutChange>([&](TdlgAdvShortcutChange *d) {
            changeCentre = d->frameGeometry().center();
            QTest::mouseClick(d->btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(f->btnChange, Qt::LeftButton);
        QTest::mouseClick(f->btnCancel, Qt::LeftButton);
    });
    EXPECT_TRUE(dlg.Execute());
    // Allows two pixels for rounding between the two centre points.
    EXPECT_LE((changeCentre - editorCentre).manhattanLength(), 2) << changeCentre.x() << "," << changeCentre.y();
}
