// The takeoff window's own options, keyboard shortcuts and placement, offscreen and through a real settings file:
// the defaults of a fresh file, the style-sharing pair, shortcuts written under their table caption and answered in
// the next window, shortcuts that are refused, a window never shown, the print flow's keys, the placement at another
// screen resolution, and the stores handed to the components.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/drawing_list.h"
#include "core/point_list.h"
#include "platform/ini/ini_file.h"
#include "platform/vcl/screen.h"
#include "takeoff/os_takeoff_multi.h"
#include "takeoff/takeoff_shortcuts.h"
#include "support/modal.h"
#include "support/quiet_takeoff_window.h"
#include "ui/annotate_dialog.h"
#include "platform/uipack/controls.h"

namespace {

// Drives the takeoff window offscreen against a settings file in a temporary directory, checking
// what RestoreWindowSettings reads and SaveWindowSettings writes under the "Main" and "Keyboard
// Shortcuts" sections. The SettingsTest fixture pins the screen to 96 pixels per inch and gives
// each test a window bound to one drawing list and one file path. Its store and stored helpers
// write and read that file directly, so a test can seed values before a window reads them and
// inspect what it wrote afterwards. Modal dialogs are driven by WhenShown handlers registered
// before the call that opens them, and menu checks open popups and pump events so the menus' show
// handlers run.
const QString Main = QStringLiteral("Main");
// Section holding one "<caption> Shortcut" key per saved action, named after the caption in the
// takeoff_shortcuts table with its ampersands kept.
const QString Keys = QStringLiteral("Keyboard Shortcuts");

using QuietWindow = tvxltest::QuietTakeoffWindow;

// In the shortcut editor: picks the function's row, presses Change and gives the key with Ctrl, then OK.
void changeWithCtrl(TdlgAdvShortcutEditor *f, const QString &Function, Qt::Key Key)
{
    // Row 0 is skipped, so a function is matched from row 1 on; with no break the last matching
    // row wins, and -1 means no match.
    int row = -1;
    for (int r = 1; r < f->vleShortCut->RowCount(); ++r)
        if (f->vleShortCut->GetCellText(0, r) == Function)
            row = r;
    // ASSERT inside a void helper only returns from the helper, so the caller's test goes on but
    // is already marked failed.
    ASSERT_GT(row, 0) << qPrintable(Function);
    f->vleShortCut->SetRow(row);
    // The handler is registered before Change is clicked because that click opens the change
    // dialog modally and blocks until it closes.
    tvxltest::WhenShown<TdlgAdvShortcutChange>([=](TdlgAdvShortcutChange *d) {
        // Ctrl is forced on and Shift and Alt forced off whatever state the dialog opens in, so
        // the key given becomes exactly Ctrl plus that key.
        if (!d->btnCtrl->isChecked())
            QTest::mouseClick(d->btnCtrl, Qt::LeftButton);
        for (QAbstractButton *b : {static_cast<QAbstractButton *>(d->btnShift), static_cast<QAbstractButton *>(d->btnAlt)})
            if (b->isChecked())
                QTest::mouseClick(b, Qt::LeftButton);
        QTest::keyClick(d->edtShortcut, Key);
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    QTest::mouseClick(f->btnChange, Qt::LeftButton);
}

class SettingsTest : public ::testing::Test
{
protected:
    // Every test starts on a 1920x1080 screen at 96 pixels per inch; the placement test layers a
    // 144 override on top of this one.
    TScreenOverride Screen96{TScreenInfo{QSize(1920, 1080), 96, QRect(0, 0, 1920, 1080)}};
    // Declared before Path, so the directory exists when Path is initialized from it; swapping the
    // two members would build the path from an unconstructed directory.
    QTemporaryDir Dir;
    QString Path = Dir.filePath(QStringLiteral("settings.ini"));
    // One drawing list shared by every window a test creates, so windows opened in turn see the
    // same drawings.
    TNXWDrawingListOS Drawings;

    // Each call gives a new, not yet shown window on the same file path, which is how the tests
    // stand for a restart.
    std::unique_ptr<QuietWindow> window()
    {
        auto w = std::make_unique<QuietWindow>();
        w->NXWDrawListOS1.SetDrawingList(&Drawings);
        w->SetINIFile(Path);
        return w;
    }
    // Opens the file afresh, writes one value and flushes it with UpdateFile, so successive calls
    // add up and a window created later reads all of them.
    void store(const QString &Section, const QString &Key, const QString &Value)
    {
        TMemIniFile ini(Path);
        ini.WriteString(Section, Key, Value);
        ini.UpdateFile();
    }
    QString stored(const QString &Section, const QString &Key) const
    {
        return TMemIniFile(Path).ReadString(Section, Key, QStringLiteral("<none>"));
    }
    // Looks the caption up in the saved-action table and then finds the matching action in alMain;
    // a caption absent from the table gives nullptr.
    static TAction *action(const TfrmAdvOSTakeoffMulti &W, const char *Caption)
    {
        for (const takeoff_shortcuts::TSavedAction &s : takeoff_shortcuts::SavedActions())
            if (s.Caption == QLatin1String(Caption))
                return takeoff_shortcuts::FindAction(*W.alMain, s);
        return nullptr;
    }
};

// A window on a file that does not exist yet comes up with the built-in options, and saving writes
// each of them back.
TEST_F(SettingsTest, AFreshFileGivesTheDefaultsAndTheyAreWritten)
{
    auto W = window();
    W->RestoreWindowSettings();
    EXPECT_FALSE(W->ShowStylePalette);
    EXPECT_TRUE(W->AutoHideStylePalette);
    EXPECT_FALSE(W->ShowStyleLegend);
    EXPECT_FALSE(W->ShowRoundingToolbar());
    EXPECT_TRUE(W->actViewTakeoffAll->isChecked());
    EXPECT_FALSE(W->actViewTakeoffCurrent->isChecked());
    EXPECT_EQ(W->SelectionColor(), 16776960u);
    EXPECT_FALSE(W->ShareStyles());
    EXPECT_TRUE(W->AllowWriting());
    EXPECT_FALSE(W->NXWDrawListOS1.CompressPDF);
    EXPECT_FALSE(W->NXWDrawListOS1.PrintStyle_2nd);
    EXPECT_FALSE(W->NXWDrawListOS1.PrintMetaFiles);
    W->SaveWindowSettings();
    const std::pair<const char *, const char *> written[] = {
        {"Last Screen Pixels per Inch", "96"}, {"Compress PDF Files", "0"},  {"Print Styles 2nd Page", "0"},
        {"Share Styles", "0"},                 {"Allow Writing", "1"},       {"Show Style Panel", "0"},
        {"Auto Hide Style Palette", "1"},      {"Show Style Legend", "0"},   {"Show Rounding Toolbar", "0"},
        {"Show All Takeoffs", "1"},            {"Selection Color", "16776960"},
    };
    for (const auto &[key, value] : written)
        EXPECT_EQ(stored(Main, QString::fromLatin1(key)), QString::fromLatin1(value)) << key;
    // The print-metafile flag is held by the drawing list but SaveWindowSettings does not write
    // it.
    EXPECT_EQ(stored(Main, QStringLiteral("Print Meta Files")), QStringLiteral("<none>"));
    // The built-in shortcuts under their captions, ampersands kept; every action of the table is in the window.
    const std::pair<const char *, int> shortcuts[] = {
        {"&Close Area/End Line", 13}, {"&Delete Last Point", 8},   {"Delete &All Points", 0},
        {"Arc", 32833},               {"Negative area or line", 109}, {"Circle", 32835},
        {"Rectangle", 32850},         {"&Close (OK)", 16499},      {"E&xit (Cancel)", 32883},
        {"Comment", 49230},           {"Highlight", 0},            {"Positive area or line", 107},
        {"Stop Takeoff", 35},         {"Select Object", 0},        {"Edit Selected Object", 0},
        {"Delete Selected Object", 0}, {"Delete Invalid Areas", 0}, {"Zoom and Pan Off", 49242},
        {"Zoom", 0},                  {"Zoom to Selection", 32851}, {"Restore to Full Size", 32838},
        {"Pan", 0},                   {"Snap to Entity Pt.", 0},   {"Save As...", 0},
        {"Select Entity", 0},         {"Cancel Edit", 0},          {"Finish Edit", 0},
        {"Undo", 16474},              {"Select Layers", 0},        {"90 Degree Snap", 32825},
        {"Copy Selected Object", 0},  {"Cancel Move", 0},          {"Move Selected Object", 0},
        {"Rotate CW 90", 0},          {"Rotate CW 180", 0},        {"Flip Vertically", 0},
        {"Flip Horizontally", 0},     {"Print...", 0},             {"Stop Copying", 0},
        {"Show Hatches", 0},          {"Move To First Point", 0},  {"Repair Complex Area", 0},
    };
    // Each table caption must map to an action of the window, and its stored value is the built-in
    // shortcut, 0 meaning no key.
    for (const auto &[caption, value] : shortcuts) {
        const QString key = QString::fromLatin1(caption) + QStringLiteral(" Shortcut");
        EXPECT_NE(action(*W, caption), nullptr) << caption;
        EXPECT_EQ(stored(Keys, key), QString::number(value)) << caption;
    }
    // Key names keep the caption's ampersand, so "&Delete Last Point" is stored with it rather
    // than as "Delete Last Point".
    const QStringList keys = TMemIniFile(Path).ReadSection(Keys);
    EXPECT_TRUE(std::any_of(keys.begin(), keys.end(),
                            [](const QString &k) { return k.startsWith(QStringLiteral("&Delete Last Point")); }));
}

// Only the case of shared styles with no "Allow Writing" key turns writing off; an explicit "Allow
// Writing" value always wins.
TEST_F(SettingsTest, WritingIsAllowedUnlessStylesAreSharedWithoutTheKey)
{
    struct Row
    {
        const char *Share, *Allow; // nullptr: no key
        bool ShareStyles, AllowWriting;
    };
    // For example the row {"1", nullptr} shares styles and gives AllowWriting false, while {"1",
    // "1"} shares them and still allows writing.
    const Row rows[] = {
        {nullptr, nullptr, false, true}, {"1", nullptr, true, false}, {"1", "1", true, true},
        {"0", nullptr, false, true},     {"0", "0", false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << (r.Share ? r.Share : "-") << (r.Allow ? r.Allow : "-"));
        // Each row starts from a missing file, so keys from the previous row cannot leak in.
        QFile::remove(Path);
        if (r.Share)
            store(Main, QStringLiteral("Share Styles"), QString::fromLatin1(r.Share));
        if (r.Allow)
            store(Main, QStringLiteral("Allow Writing"), QString::fromLatin1(r.Allow));
        auto W = window();
        W->RestoreWindowSettings();
        EXPECT_EQ(W->ShareStyles(), r.ShareStyles);
        EXPECT_EQ(W->AllowWriting(), r.AllowWriting);
    }
}

// Each non-default value is seeded, read into the window and written back unchanged.
TEST_F(SettingsTest, StoredOptionsComeBack)
{
    const std::pair<const char *, const char *> rows[] = {
        {"Compress PDF Files", "1"}, {"Print Styles 2nd Page", "1"}, {"Show Style Panel", "1"},
        {"Auto Hide Style Palette", "0"}, {"Show Style Legend", "1"}, {"Show Rounding Toolbar", "1"},
        {"Show All Takeoffs", "0"}, {"Selection Color", "255"},
    };
    for (const auto &[key, value] : rows)
        store(Main, QString::fromLatin1(key), QString::fromLatin1(value));
    // Seeded only to show it is ignored on reading.
    store(Main, QStringLiteral("Print Meta Files"), QStringLiteral("1"));
    auto W = window();
    W->RestoreWindowSettings();
    EXPECT_TRUE(W->NXWDrawListOS1.CompressPDF);
    EXPECT_TRUE(W->NXWDrawListOS1.PrintStyle_2nd);
    EXPECT_FALSE(W->NXWDrawListOS1.PrintMetaFiles) << "never read";
    EXPECT_TRUE(W->ShowStylePalette);
    EXPECT_FALSE(W->AutoHideStylePalette);
    EXPECT_TRUE(W->ShowStyleLegend);
    EXPECT_TRUE(W->ShowRoundingToolbar());
    EXPECT_FALSE(W->actViewTakeoffAll->isChecked());
    EXPECT_TRUE(W->actViewTakeoffCurrent->isChecked());
    EXPECT_EQ(W->SelectionColor(), 255u);
    W->SaveWindowSettings();
    for (const auto &[key, value] : rows)
        EXPECT_EQ(stored(Main, QString::fromLatin1(key)), QString::fromLatin1(value)) << key;

    // A colour that is no number or no colour gives aqua.
    for (const char *bad : {"red", "-1", "16777216"}) {
        // The bad value overwrites the good one in the same file, and a new window for each proves
        // every bad value alone falls back to the fresh-file default.
        store(Main, QStringLiteral("Selection Color"), QString::fromLatin1(bad));
        auto again = window();
        again->RestoreWindowSettings();
        EXPECT_EQ(again->SelectionColor(), 16776960u) << bad;
    }
}

// Within one window the new key is saved; a second window reads it and must answer it from the
// keyboard.
TEST_F(SettingsTest, ANewShortcutIsStoredAndAnsweredInTheNextWindow)
{
    {
        // The inner scope destroys the first window before the second is made, so only one window
        // is on screen to take the key clicks.
        auto W = window();
        W->RestoreWindowSettings();
        W->actArc->SetShortCut(scCtrl | 'R');
        W->SaveWindowSettings();
    }
    // 16466 is the number stored for scCtrl | 'R'; the refused-shortcut table below expects the
    // same pairing.
    EXPECT_EQ(stored(Keys, QStringLiteral("Arc Shortcut")), QStringLiteral("16466"));

    auto W = window();
    W->resize(900, 700);
    W->show();
    W->activateWindow();
    // Key clicks only reach the window's actions once it is active, so the test stops here if
    // activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(W.get()));
    EXPECT_EQ(W->actArc->ShortCut(), 16466);
    QSignalSpy arc(W->actArc, &QAction::triggered);
    QTest::keyClick(W.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(arc.count(), 1);
    // Alt+A is Arc's built-in key; once replaced it must trigger nothing, leaving the count at 1.
    QTest::keyClick(W.get(), Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(arc.count(), 1) << "the built-in key no longer answers";
    W->hide();
}

// Both actions change their visible text, yet their keys are written and read under the caption
// from the saved-action table.
TEST_F(SettingsTest, KeysFollowTheTableWhateverTheCaptionAtTheMoment)
{
    auto W = window();
    W->RestoreWindowSettings();
    W->actToDeleteInvalid->SetCaption(QStringLiteral("Delete Invalid Lines"));
    // Switching the hatches state renames the Show Hatches action to "Hide Hatches", which the
    // assertion confirms before keys are set.
    W->SetHatchesState(true, true);
    ASSERT_EQ(W->actCADShowHatches->text(), QStringLiteral("Hide Hatches"));
    W->actToDeleteInvalid->SetShortCut(scCtrl | 'L');
    W->actCADShowHatches->SetShortCut(scCtrl | 'H');
    W->SaveWindowSettings();
    EXPECT_EQ(stored(Keys, QStringLiteral("Delete Invalid Areas Shortcut")), QString::number(scCtrl | 'L'));
    EXPECT_EQ(stored(Keys, QStringLiteral("Show Hatches Shortcut")), QString::number(scCtrl | 'H'));
    EXPECT_EQ(stored(Keys, QStringLiteral("Delete Invalid Lines Shortcut")), QStringLiteral("<none>"));
    EXPECT_EQ(stored(Keys, QStringLiteral("Hide Hatches Shortcut")), QStringLiteral("<none>"));

    // Read back while the captions are the other ones.
    auto next = window();
    // Captions are changed before RestoreWindowSettings runs, so reading has to go by the table
    // and not by the current text.
    next->actToDeleteInvalid->SetCaption(QStringLiteral("Delete Invalid Lines"));
    next->SetHatchesState(true, true);
    next->RestoreWindowSettings();
    EXPECT_EQ(next->actToDeleteInvalid->ShortCut(), scCtrl | 'L');
    EXPECT_EQ(next->actCADShowHatches->ShortCut(), scCtrl | 'H');
}

// Each row stores one value for Arc; any value not taken leaves Arc on its built-in Alt+A, and
// Circle must keep Alt+C throughout.
TEST_F(SettingsTest, RefusedShortcutsLeaveTheBuiltInOne)
{
    struct Row
    {
        const char *Arc; // the stored value of "Arc Shortcut"
        int Expected;
    };
    // The built-in Arc key, which every refused row expects to survive.
    const int altA = scAlt | 'A';
    // Refused are negatives, out-of-range numbers, text, modifiers with no real key, another
    // action's key, the editor's reserved keys and F1; "0" is taken and clears the key, and 16466
    // (Ctrl+R) is taken.
    const Row rows[] = {
        {"-1", altA},    {"-5", altA},     {"70000", altA},  {"8192", altA} /* Shift and no key */,
        {"16400", altA} /* Ctrl and Shift keys only */,       {"x", altA},
        {"32835", altA} /* Circle's Alt+C */,                 {"16467", altA} /* Ctrl+S, reserved */,
        {"32838", altA} /* Alt+F, reserved */,                {"112", altA} /* F1 */,
        {"16480", altA} /* Ctrl+Num 0 */,                     {"0", 0},
        {"16466", scCtrl | 'R'},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.Arc);
        // Fresh file per row so only the one Arc value is present.
        QFile::remove(Path);
        store(Keys, QStringLiteral("Arc Shortcut"), QString::fromLatin1(r.Arc));
        auto W = window();
        W->RestoreWindowSettings();
        EXPECT_EQ(W->actArc->ShortCut(), r.Expected);
        EXPECT_EQ(W->actCircle->ShortCut(), scAlt | 'C');
    }

    // Restore to Full Size keeps its reserved built-in key; Alt+F stored for another action is refused.
    QFile::remove(Path);
    // A reserved key stored for the action that owns it by default is kept; the same key stored
    // for Zoom is refused, and Zoom's built-in key is none.
    store(Keys, QStringLiteral("Restore to Full Size Shortcut"), QStringLiteral("32838"));
    store(Keys, QStringLiteral("Zoom Shortcut"), QStringLiteral("32838"));
    {
        auto W = window();
        W->RestoreWindowSettings();
        EXPECT_EQ(W->actZoomMax->ShortCut(), scAlt | 'F');
        EXPECT_EQ(W->actZoom->ShortCut(), 0);
    }

    // Two actions swapping keys both get theirs; two asking for the same key: the later one keeps its own.
    QFile::remove(Path);
    // Arc and Circle each ask for the other's built-in key; both are granted, so a stored key is
    // not refused merely because another action holds it by default.
    store(Keys, QStringLiteral("Arc Shortcut"), QString::number(scAlt | 'C'));
    store(Keys, QStringLiteral("Circle Shortcut"), QString::number(scAlt | 'A'));
    // Rectangle and Comment both ask for Ctrl+Q: Rectangle gets it and Comment, read later, keeps
    // its own built-in key.
    store(Keys, QStringLiteral("Rectangle Shortcut"), QString::number(scCtrl | 'Q'));
    store(Keys, QStringLiteral("Comment Shortcut"), QString::number(scCtrl | 'Q'));
    auto W = window();
    W->RestoreWindowSettings();
    EXPECT_EQ(W->actArc->ShortCut(), scAlt | 'C');
    EXPECT_EQ(W->actCircle->ShortCut(), scAlt | 'A');
    EXPECT_EQ(W->actRectangle->ShortCut(), scCtrl | 'Q');
    EXPECT_EQ(W->actAnnotate->ShortCut(), scCtrl | scAlt | 'N');
    // An unchanged Enter keeps the other keys that close an area.
    EXPECT_EQ(W->actCloseArea_EndLine->shortcuts().size(), 3);
}

// A window closed without ever being shown neither creates the file nor changes one that exists.
TEST_F(SettingsTest, AWindowNeverShownWritesNothing)
{
    {
        auto W = window();
        W->Close();
        W->SaveWindowSettings();
    }
    EXPECT_FALSE(QFile::exists(Path));

    // Seeds a file so the second window has something it could overwrite; the raw bytes before and
    // after must match.
    store(Main, QStringLiteral("Left"), QStringLiteral("40"));
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    {
        auto W = window();
        W->SaveWindowSettings();
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// Placement stored at 96 pixels per inch is opened on a 144 screen: 600x400 at (100,80) times
// 144/96 = 1.5 becomes 900x600 at (150,120).
TEST_F(SettingsTest, APlacementSavedAt96OpensOneAndAHalfTimesAsLargeAt144)
{
    // The saved resolution is read and written again, but the placement is scaled once, by the saver.
    for (const char *lastDpi : {"96", "0", "-3", "144"}) {
        SCOPED_TRACE(lastDpi);
        QFile::remove(Path);
        for (const auto &[k, v] : {std::pair{"Left", "100"}, std::pair{"Top", "80"}, std::pair{"Width", "600"},
                                  std::pair{"Height", "400"}, std::pair{"WindowState", "0"}})
            store(Main, QString::fromLatin1(k), QString::fromLatin1(v));
        store(Main, QStringLiteral("Last Screen Pixels per Inch"), QString::fromLatin1(lastDpi));
        // Overrides the fixture's 96 screen for this iteration only; it is rebuilt each time round
        // the loop.
        const TScreenOverride screen144(TScreenInfo{QSize(2880, 1620), 144, QRect(0, 0, 2880, 1620)});
        auto W = window();
        W->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
        EXPECT_EQ(W->size(), QSize(900, 600));
        EXPECT_EQ(W->pos(), QPoint(150, 120));
        W->Close();
        // On closing, the current resolution is written and Width goes back to the 96-based 600,
        // not the 900 on screen.
        EXPECT_EQ(stored(Main, QStringLiteral("Last Screen Pixels per Inch")), QStringLiteral("144"));
        EXPECT_EQ(stored(Main, QStringLiteral("Width")), QStringLiteral("600"));
    }
}

// The adapter asks for the settings before the window was ever shown: the placement read then is still the one the
// window opens at, and the one written back when it closes.
TEST_F(SettingsTest, APlacementReadBeforeTheFirstShowingIsWhereTheWindowOpens)
{
    for (const auto &[k, v] : {std::pair{"Left", "100"}, std::pair{"Top", "80"}, std::pair{"Width", "700"},
                              std::pair{"Height", "500"}, std::pair{"WindowState", "0"}})
        store(Main, QString::fromLatin1(k), QString::fromLatin1(v));
    auto W = window();
    // This size is set before reading and must not survive; the stored 700x500 is what the window
    // opens at.
    W->resize(300, 200);
    W->RestoreWindowSettings();
    W->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
    EXPECT_EQ(W->size(), QSize(700, 500));
    EXPECT_EQ(W->pos(), QPoint(100, 80));
    // A resize after showing is what gets written on close, while the untouched Left stays at 100.
    W->resize(760, 540);
    W->Close();
    EXPECT_EQ(stored(Main, QStringLiteral("Width")), QStringLiteral("760"));
    EXPECT_EQ(stored(Main, QStringLiteral("Left")), QStringLiteral("100"));
}

// SavePrintSettings writes the print-metafile key as well as the second-page style flag, even
// though the options reading never reads the former back.
TEST_F(SettingsTest, ThePrintFlowWritesItsTwoKeys)
{
    auto W = window();
    W->NXWDrawListOS1.PrintStyle_2nd = true;
    W->SavePrintSettings();
    EXPECT_EQ(stored(Main, QStringLiteral("Print Meta Files")), QStringLiteral("0"));
    EXPECT_EQ(stored(Main, QStringLiteral("Print Styles 2nd Page")), QStringLiteral("1"));
}

// Two estimators' windows in one file: a window given a section of its own reads and writes its options and its
// placement there, and the next window given that section opens as the estimator left it; "Main" stays as it was.
TEST_F(SettingsTest, AWindowGivenASectionKeepsItsOptionsThereAcrossARestart)
{
    // Main's values are all "on"; the other section has only one of them, so the window starts
    // from what its own section and defaults give.
    const QString Other = QStringLiteral("Estimator 2");
    for (const auto &[k, v] : {std::pair{"Left", "40"}, std::pair{"Top", "30"}, std::pair{"Width", "640"},
                              std::pair{"Height", "480"}, std::pair{"WindowState", "0"},
                              std::pair{"Show Drawing Comments", "1"}, std::pair{"Scroll Bars", "1"},
                              std::pair{"Show Takeoff While Panning", "1"}})
        store(Main, QString::fromLatin1(k), QString::fromLatin1(v));
    store(Other, QStringLiteral("Show Takeoff While Panning"), QStringLiteral("1"));
    // Snapshot of Main used at the end to prove nothing written through the other section touched
    // it.
    const QStringList mainBefore = TMemIniFile(Path).ReadSectionValues(Main);

    // Menu entries the estimator turns off, and the key each is kept under.
    struct Row
    {
        // A plain function pointer, so each captureless lambda below converts to it; the third
        // lambda names QAction * as its return type so that actScrollBars converts to the same
        // type.
        QAction *(*Entry)(TfrmAdvOSTakeoffMulti &);
        const char *Key;
    };
    const Row rows[] = {
        {[](TfrmAdvOSTakeoffMulti &w) { return w.mnuViewDrawingComments; }, "Show Drawing Comments"},
        {[](TfrmAdvOSTakeoffMulti &w) { return w.mnuOptPanningShowTakeoff; }, "Show Takeoff While Panning"},
        {[](TfrmAdvOSTakeoffMulti &w) -> QAction * { return w.actScrollBars; }, "Scroll Bars"},
    };
    // The section is set before the window is shown, so the showing reads its placement and
    // options from that section.
    auto open = [&] {
        auto w = window();
        w->SetINISection(Other);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    };
    {
        auto W = open();
        EXPECT_EQ(W->INISection(), Other);
        for (const Row &r : rows) {
            // Each entry must start checked so that triggering it turns it off.
            ASSERT_TRUE(r.Entry(*W)->isChecked()) << r.Key;
            r.Entry(*W)->trigger();
        }
        W->resize(720, 520);
        W->Close();
    }
    // Every toggled entry and the new width are written into the other section, each as "0" for an
    // entry.
    for (const Row &r : rows)
        EXPECT_EQ(stored(Other, QString::fromLatin1(r.Key)), QStringLiteral("0")) << r.Key;
    EXPECT_EQ(stored(Other, QStringLiteral("Width")), QStringLiteral("720"));

    // A second window on the same section restores the unchecked entries and the 720x520 size.
    auto W = open();
    for (const Row &r : rows)
        EXPECT_FALSE(r.Entry(*W)->isChecked()) << r.Key;
    EXPECT_EQ(W->size(), QSize(720, 520));
    W->Close();
    EXPECT_EQ(TMemIniFile(Path).ReadSectionValues(Main), mainBefore);

    // A window left in "Main" still finds the first estimator's options and placement.
    auto M = window();
    M->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(M.get()));
    for (const Row &r : rows)
        EXPECT_TRUE(r.Entry(*M)->isChecked()) << r.Key;
    EXPECT_EQ(M->size(), QSize(640, 480));
    M->hide();
}

// Setting the registry key and then turning the registry off still passes the same file path and
// key on to every component.
TEST_F(SettingsTest, TheStoreGoesToEveryComponentAndTheEditorRefusesTheReservedKeys)
{
    auto W = window();
    W->SetRegKey(QStringLiteral("Software\\Takeoff"));
    W->SetUseRegistry(false);
    EXPECT_EQ(W->FormPosSaver1->IniName, Path);
    EXPECT_EQ(W->FormPosSaver1->IniSection(), Main);
    EXPECT_EQ(W->FormPosSaver1->RegKey, QStringLiteral("Software\\Takeoff"));
    EXPECT_EQ(W->ShortcutEditorDlg1->GetINIFile(), Path);
    EXPECT_EQ(W->ShortcutEditorDlg1->GetINISection(), QStringLiteral("Shortcut Editor"));
    EXPECT_EQ(W->ShortcutEditorDlg1->GetRegKey(), QStringLiteral("Software\\Takeoff"));
    EXPECT_EQ(W->AnnotateDlg()->GetINIFile(), Path);
    EXPECT_EQ(W->AnnotateDlg()->GetRegKey(), QStringLiteral("Software\\Takeoff"));
    EXPECT_EQ(W->NXWStyleSet1->GetINIFile(), Path);
    // The style set gets a styles subkey under the window's key, unlike the other components.
    EXPECT_EQ(W->NXWStyleSet1->GetRegKey(), QStringLiteral("Software\\Takeoff\\styles"));

    // The editor holds eight reserved keys, among them F1, Alt+F, Ctrl+S and Ctrl+Num 0 as marked
    // in the refused-shortcut table.
    EXPECT_EQ(W->ShortcutEditorDlg1->UsedShortCutsSize(), 8);
    QList<int> reserved;
    for (int i = 0; i < 8; ++i)
        reserved << W->ShortcutEditorDlg1->getUsedShortCuts(i);
    EXPECT_EQ(reserved, (QList<int>{112, 32838, 32883, 16451, 16467, 16470, 16472, 16480}));
    EXPECT_EQ(W->ShortcutEditorDlg1->ActionList(), W->alMain);

    // The Options entry.
    ASSERT_TRUE(W->mnuOptions->actions().contains(W->mnuOptEditShortcuts));
    EXPECT_EQ(W->mnuOptEditShortcuts->text(), QStringLiteral("Edit Keyboard Shortcuts..."));
    // Emitting aboutToShow runs the menu's enabling handler without opening a popup.
    Q_EMIT W->mnuOptions->aboutToShow();
    EXPECT_TRUE(W->mnuOptEditShortcuts->isEnabled());
}

// The editor dialog is driven end to end: Ctrl+R for Arc is accepted, Ctrl+S for Circle is refused
// and Circle keeps Alt+C.
TEST_F(SettingsTest, ShortcutsEditedThroughTheOptionsMenuAreStoredAndReservedKeysRefused)
{
    auto W = window();
    W->RestoreWindowSettings();
    // Registered before the trigger because the editor opens modally; it changes two rows and then
    // closes the editor with OK.
    tvxltest::WhenShown<TdlgAdvShortcutEditor>([](TdlgAdvShortcutEditor *f) {
        changeWithCtrl(f, QStringLiteral("Arc"), Qt::Key_R);
        changeWithCtrl(f, QStringLiteral("Circle"), Qt::Key_S); // Ctrl+S is reserved
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    W->mnuOptEditShortcuts->trigger();
    EXPECT_EQ(W->actArc->ShortCut(), scCtrl | 'R');
    EXPECT_EQ(W->actCircle->ShortCut(), scAlt | 'C');
    // The refused key produces exactly one message, recorded in the window's Messages list.
    EXPECT_EQ(W->Messages.size(), 1);
    W->SaveWindowSettings();
    EXPECT_EQ(stored(Keys, QStringLiteral("Arc Shortcut")), QStringLiteral("16466"));
    EXPECT_EQ(stored(Keys, QStringLiteral("Circle Shortcut")), QStringLiteral("32835"));
}

// Separators are listed as "-" so menu layouts compare as plain string lists.
QStringList menuTexts(const QMenu *Menu)
{
    QStringList out;
    for (const QAction *a : Menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

TEST_F(SettingsTest, TheEditAndHelpMenusInTheirOrder)
{
    auto W = window();
    const QStringList edit = menuTexts(W->mnuEdit);
    const QStringList expected = {"&Close Area/End Line", "Stop Takeoff", "-", "Negative area or line", "-", "Arc",
                                  "Circle", "Rectangle", "Comment", "Highlight", "-", "&Delete Last Point",
                                  "Delete &All Points", "-", "Select Object", "&ResumeDrawing"};
    // Only the leading entries are compared, since later levels append their own after these.
    EXPECT_EQ(edit.mid(0, expected.size()), expected);
    // Resume Drawing is in the menu but hidden.
    EXPECT_FALSE(W->actResumeDrawing->isVisible());
    // The later levels add their entries after these.
    EXPECT_EQ(menuTexts(W->mnuHelp).mid(0, 7), (QStringList{"&Contents...", "&Index...", "-", "&Digitizer Info...",
                                                            "Help on Takeoff Window...", "-", "&About..."}));
    // View > Takeoff holds the view choices, the later level's Selection after All and Current.
    ASSERT_EQ(W->mnuView->actions().value(0), W->mnuViewTakeoff->menuAction());
    EXPECT_EQ(W->mnuViewTakeoff->title(), QStringLiteral("Takeoff"));
    EXPECT_EQ(menuTexts(W->mnuViewTakeoff), (QStringList{"All", "Current", "Selection"}));
}

// Opening View enables its Takeoff entry only while cells are measured: counts, lengths and areas.
TEST_F(SettingsTest, ViewTakeoffIsEnabledForCountsLengthsAndAreasOnly)
{
    auto W = window();
    const struct
    {
        TTabletAction Action;
        bool Enabled;
    } cases[] = {{taCount, true}, {taContLine, true}, {taSecLine, true}, {taArea, true}, {taNone, false},
                 {taScale, false}, {taDeskew, false}, {taPrint, false}};
    for (const auto &c : cases) {
        W->SetTabletAction(c.Action);
        // The entry is first set to the opposite state, so the check can pass only if opening the
        // menu sets it.
        W->mnuViewTakeoff->menuAction()->setEnabled(!c.Enabled);
        W->mnuView->popup(QPoint(10, 10));
        // Processing events lets the popup's show handler run before the menu is hidden again.
        QCoreApplication::processEvents();
        W->mnuView->hide();
        EXPECT_EQ(W->mnuViewTakeoff->menuAction()->isEnabled(), c.Enabled) << static_cast<int>(c.Action);
    }
}

// In select-object mode the shortcut editor is not offered: the Options entry is off as the menu opens, and the
// setup dialog's way in (the handler itself) shows no editor.
TEST_F(SettingsTest, EditKeyboardShortcutsIsOffWhileObjectsAreSelected)
{
    auto W = window();
    W->RestoreWindowSettings();
    // A count cell with two points: objects to select.
    W->NXWDrawListOS1.SetSRC(QStringLiteral("Sheet1!$C$3"));
    W->NXWDrawListOS1.SetTabletAction(taCount);
    // Two points in the count cell, one per line, giving objects that select-object mode can show.
    W->NXWDrawListOS1.CurrentList()->SetText(QStringLiteral("1,100,100\r\n1,200,200"));
    W->SetTabletAction(taCount);
    W->actSelectObject->trigger();
    ASSERT_TRUE(W->NXWDrawListOS1.ShowPoints());
    W->mnuOptions->popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    W->mnuOptions->hide();
    EXPECT_FALSE(W->mnuOptEditShortcuts->isEnabled());
    bool shown = false;
    // The watcher is given 300 ms; if the handler ever runs it cancels the editor and records that
    // it appeared.
    tvxltest::WhenShown<TdlgAdvShortcutEditor>(
        [&shown](TdlgAdvShortcutEditor *f) {
            shown = true;
            QTest::mouseClick(f->btnCancel, Qt::LeftButton);
        },
        300);
    W->EditShortcutsExecute();
    // Waiting 400 ms outlasts the watcher's 300, so any editor opened by the handler would have
    // been seen by then.
    QTest::qWait(400);
    EXPECT_FALSE(shown);

    // Select Object again leaves the mode: the entry is offered at the next opening.
    W->actSelectObject->trigger();
    ASSERT_FALSE(W->NXWDrawListOS1.ShowPoints());
    W->mnuOptions->popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    W->mnuOptions->hide();
    EXPECT_TRUE(W->mnuOptEditShortcuts->isEnabled());
}

} // namespace
