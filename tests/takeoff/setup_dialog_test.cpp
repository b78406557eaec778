/*
 * Tests the setup dialog TdlgAdvOSSetup_V4 in two ways: first through its setters and getters on a
 * dialog that is never shown, then by showing it modally and driving it with simulated clicks.
 * Modal runs are steered by timers. MessageLog polls the top-level windows every 5 ms to record
 * and answer each TdlgAdvMessage, and WhenSetupIsModal or WhenShown run a test's steps once the
 * dialog's modal loop is running. These timers fire only while some event loop runs, so a box
 * raised by a direct call is answered from inside that box's own modal loop. Test files live in a
 * per-test temporary folder, while backup and default style paths come from shell folders outside
 * it.
 */
#include "platform/ini/ini_file.h"
#include "platform/shellfolders/shell_folders.h"
#include "platform/sound/sound.h"
#include "support/modal.h"
#include "takeoff/setup_dialog.h"
#include "takeoff/trace_resolution.h"
#include "ui/color_lookup.h"
#include "ui/style_combos.h"
#include "ui/style_file.h"
#include "ui/style_set_editor.h"
#include "ui/themed_controls.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

using tvxltest::WhenShown;

// One answered message box, kept in the order the boxes were first seen visible.
struct Message
{
    QString Caption;
    QString Text;
    TMsgDlgType Type;
};

// Answers every message box that comes up while it lives, recording what it said. The answer for Yes/No boxes is
// AnswerYes; boxes with OK alone get OK.
class MessageLog
{
public:
    // Read at the moment each box is answered, so a test sets it before the box can appear.
    bool AnswerYes = false;
    std::vector<Message> Messages;

    MessageLog()
    {
        // Polls every 5 ms; the timer starts in the constructor, so boxes are answered only while
        // a MessageLog exists.
        fTimer.setInterval(5);
        QObject::connect(&fTimer, &QTimer::timeout, [this] {
            // Scans every top-level window, because a box may come from any nested modal loop.
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<TdlgAdvMessage *>(w);
                // fAnswered keeps a box from being recorded and clicked twice while it closes; its
                // QPointer entries go null once a box is deleted, so a later box at the same
                // address still counts as new.
                if (!box || !box->isVisible() || fAnswered.contains(box))
                    continue;
                fAnswered.append(box);
                Messages.push_back({box->Caption(), box->Message(), box->DialogType()});
                // A box counts as Yes/No when its button set contains mbYes; any other box is
                // closed with OK.
                TAdvGlowButton *b = box->ButtonSet().Contains(mbYes) ? (AnswerYes ? box->btnYes : box->btnNo)
                                                                      : box->btnOK;
                // The click is deferred with a zero single shot that has the button as context, so
                // it runs outside this slot and is dropped if the button is destroyed first.
                QTimer::singleShot(0, b, [b] { b->click(); });
            }
        });
        fTimer.start();
    }
    // Joins each message as "Caption|Text", so a whole list can be compared in one expectation.
    QStringList Texts() const
    {
        QStringList out;
        for (const Message &m : Messages)
            out << m.Caption + u"|"_qs + m.Text;
        return out;
    }

    // Waits until count messages were answered and none is on screen.
    bool Settle(size_t count)
    {
        return QTest::qWaitFor(
            [&] {
                // count is a minimum: more messages than count also pass this step.
                if (Messages.size() < count)
                    return false;
                // A box still on screen also keeps waiting, so the next step does not race a box
                // that is closing. After 3000 ms qWaitFor gives up and returns false.
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (qobject_cast<TdlgAdvMessage *>(w) && w->isVisible())
                        return false;
                return true;
            },
            3000);
    }

private:
    QTimer fTimer;
    QList<QPointer<TdlgAdvMessage>> fAnswered;
};

// Creates any missing parent folders and truncates an existing file. The ASSERT_TRUE returns from
// this helper only, not from the calling test.
void write(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A missing or unreadable file reads as an empty array, so two missing files compare equal.
QByteArray read(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs action once the setup dialog is the modal window on top (after any message of its first activation).
void WhenSetupIsModal(std::function<void(TdlgAdvOSSetup_V4 *)> action)
{
    // Parented to qApp so that it outlives the caller; it deletes itself through deleteLater once
    // the action has run.
    auto *timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        // A message box of the dialog lives until its modal loop has returned.
        auto *d = qobject_cast<TdlgAdvOSSetup_V4 *>(QApplication::activeModalWidget());
        // Waits until the dialog has no TdlgAdvMessage child left, so the action does not start
        // under a box that is still closing.
        if (d && d->findChildren<TdlgAdvMessage *>().isEmpty()) {
            // Stopped before the action runs, because the action's own waits pump events and would
            // otherwise run it again.
            timer->stop();
            timer->deleteLater();
            action(d);
        }
    });
    timer->start();
}

// Each test gets a fresh QTemporaryDir, which is removed when the fixture is destroyed.
class SetupTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// --- properties without a window --------------------------------------------------------------------------------

TEST_F(SetupTest, EveryPropertyReadsBackWhatWasWritten)
{
    // The caption and help context are checked on a new dialog, before any setter runs.
    TdlgAdvOSSetup_V4 d;
    EXPECT_EQ(d.Caption(), u"Tallyvane XL Setup"_qs);
    EXPECT_EQ(d.HelpContext, 2000);
    d.SetAutomaticV5Conversion(false);
    d.SetFastMode(true);
    d.SetUseStyles(true);
    d.SetShareStyles(true);
    d.SetAllowWriting(true);
    d.SetStyleFile(u"/styles/StyleSets.ini"_qs);
    d.SetSuppressAcrobat(true);
    d.SetScalePrompt(false);
    d.SetSuppressAutoscale(true);
    d.SetMultiPreview(false);
    d.SetSuppressAcceptDrawing(false);
    d.SetAlwaysSave(true);
    d.SetUseAcrobat(true);
    d.SetEnableAcrobat(false);
    d.SetUseDualScaleDefault(true);
    d.SetDualScaleDefault(false);
    d.SetDefaultUnits(2);
    d.SetDefaultLengthRounding(3);
    d.SetDefaultRoundUp(true);
    d.SetDefaultCADColor(false);
    d.SetDefaultCADThickLines(false);
    d.SetDefaultCADBonW(false);
    d.SetReportTitle1(u"Job:"_qs);
    d.SetReportTitle2(u"Site:"_qs);
    d.SetReportTitle3(u"By:"_qs);
    d.SetOnlyShowTitleNew(true);
    d.SetPrintStyle_2nd(true);
    d.SetCompressPDF(true);
    d.SetPrintMetaFiles(true);
    d.SetSuppressPrintScale(true);
    d.SetShowStylePanel(false);
    d.SetAutoHideStylePanel(false);
    d.SetShowRoundingToolbar(false);
    d.SetShowSnapToolbar(false);
    d.SetShowViewToolbar(false);
    d.SetTakeoffSelection(true);
    d.SetSelectionColor(0x00FF00);
    d.SetCursorStyle(1);
    d.SetShowLayerPanel(false);
    d.SetSnapAngle(3);
    d.SetSnapGrid(4);
    d.SetEnableAutoScroll(false);
    d.SetSoundAction(8);
    d.SetSoundFile(u"/sounds/click.wav"_qs);
    d.SetRubberbandWidth(3);
    d.SetEnableTrace(false);
    d.SetTraceResolution(2);
    d.SetCursorColor(true);
    d.SetDefaultTheme(17);
    d.SetSetupTheme(22);

    EXPECT_FALSE(d.AutomaticV5Conversion());
    EXPECT_TRUE(d.FastMode());
    EXPECT_TRUE(d.UseStyles());
    EXPECT_TRUE(d.ShareStyles());
    EXPECT_TRUE(d.AllowWriting());
    EXPECT_EQ(d.StyleFile(), u"/styles/StyleSets.ini"_qs);
    EXPECT_TRUE(d.SuppressAcrobat());
    EXPECT_FALSE(d.ScalePrompt());
    EXPECT_TRUE(d.SuppressAutoscale());
    EXPECT_FALSE(d.MultiPreview());
    EXPECT_FALSE(d.SuppressAcceptDrawing());
    EXPECT_TRUE(d.AlwaysSave());
    // Setting one choice clears its partner: ShowSave after AlwaysSave, UseVector after
    // UseAcrobat, and TakeoffCurrent and ShowAll after TakeoffSelection.
    EXPECT_FALSE(d.ShowSave());
    EXPECT_TRUE(d.UseAcrobat());
    EXPECT_FALSE(d.UseVector());
    EXPECT_FALSE(d.EnableAcrobat());
    EXPECT_TRUE(d.UseDualScaleDefault());
    EXPECT_FALSE(d.DualScaleDefault());
    EXPECT_EQ(d.DefaultUnits(), 2);
    EXPECT_EQ(d.DefaultLengthRounding(), 3);
    EXPECT_TRUE(d.DefaultRoundUp());
    EXPECT_FALSE(d.DefaultCADColor());
    EXPECT_FALSE(d.DefaultCADThickLines());
    EXPECT_FALSE(d.DefaultCADBonW());
    EXPECT_EQ(d.ReportTitle1(), u"Job:"_qs);
    EXPECT_EQ(d.ReportTitle2(), u"Site:"_qs);
    EXPECT_EQ(d.ReportTitle3(), u"By:"_qs);
    EXPECT_TRUE(d.OnlyShowTitleNew());
    EXPECT_TRUE(d.PrintStyle_2nd());
    EXPECT_TRUE(d.CompressPDF());
    EXPECT_FALSE(d.PrintMetaFiles()); // always read false
    // The check box still holds the written value; only the getter reads false.
    EXPECT_TRUE(d.cbPrintMetaFiles->isChecked());
    EXPECT_TRUE(d.SuppressPrintScale());
    EXPECT_FALSE(d.ShowStylePanel());
    EXPECT_FALSE(d.AutoHideStylePanel());
    EXPECT_FALSE(d.ShowRoundingToolbar());
    EXPECT_FALSE(d.ShowSnapToolbar());
    EXPECT_FALSE(d.ShowViewToolbar());
    EXPECT_TRUE(d.TakeoffSelection());
    EXPECT_FALSE(d.TakeoffCurrent());
    EXPECT_FALSE(d.ShowAll());
    EXPECT_EQ(d.SelectionColor(), 0x00FF00);
    // The colour also reaches the colour picker control.
    EXPECT_EQ(d.clSelectionColor->SelectedColor(), 0x00FF00);
    EXPECT_EQ(d.CursorStyle(), 1);
    EXPECT_FALSE(d.ShowLayerPanel());
    EXPECT_EQ(d.SnapAngle(), 3);
    EXPECT_EQ(d.SnapGrid(), 4);
    EXPECT_FALSE(d.EnableAutoScroll());
    EXPECT_EQ(d.SoundAction(), 8);
    EXPECT_EQ(d.SoundFile(), u"/sounds/click.wav"_qs);
    EXPECT_EQ(d.RubberbandWidth(), 3);
    EXPECT_FALSE(d.EnableTrace());
    EXPECT_EQ(d.TraceResolution(), 2);
    EXPECT_TRUE(d.CursorColor());
    EXPECT_EQ(d.DefaultTheme(), 17);
    EXPECT_EQ(d.SetupTheme(), 22);
}

TEST_F(SetupTest, WriteRules)
{
    TdlgAdvOSSetup_V4 d;
    // Changed drawings: False moves only its own choice to "Never Save".
    EXPECT_TRUE(d.ShowSave());
    d.SetAlwaysSave(false);
    EXPECT_TRUE(d.ShowSave());
    d.SetShowSave(false);
    // Trace: AlwaysSave(false) while ShowSave is current changes nothing, and ShowSave(false)
    // moves to 2. Next, AlwaysSave(true) then ShowSave(false) keeps AlwaysSave, because ShowSave
    // was no longer current.
    EXPECT_EQ(d.rgChangedDrawings->ItemIndex(), 2);
    d.SetAlwaysSave(true);
    d.SetShowSave(false);
    EXPECT_TRUE(d.AlwaysSave());
    d.SetAlwaysSave(false);
    EXPECT_EQ(d.rgChangedDrawings->ItemIndex(), 2);

    // Takeoff display: Selection after Current or All selects it; Current or All afterwards replace it.
    d.SetTakeoffCurrent(true);
    d.SetTakeoffSelection(true);
    EXPECT_EQ(d.rgTakeoff->ItemIndex(), 2);
    // Clearing Selection leaves index 2. Setting All moves to 1, clearing Current leaves 1, and
    // clearing All falls back to index 0.
    d.SetTakeoffSelection(false);
    EXPECT_EQ(d.rgTakeoff->ItemIndex(), 2);
    d.SetShowAll(true);
    EXPECT_EQ(d.rgTakeoff->ItemIndex(), 1);
    d.SetTakeoffCurrent(false);
    EXPECT_EQ(d.rgTakeoff->ItemIndex(), 1);
    d.SetShowAll(false);
    EXPECT_EQ(d.rgTakeoff->ItemIndex(), 0);

    d.SetSuppressAcceptDrawing(true);
    // Suppressing acceptance is expected to uncheck the single-accept box.
    EXPECT_FALSE(d.cbAcceptSingle->isChecked());

    // Out-of-range values.
    for (int w : {0, 4, -1}) {
        // Reset to 2 on each round, so a rejected width is seen to leave the previous value.
        // Widths 2 and 3 are accepted; 0, 4 and -1 are not.
        d.SetRubberbandWidth(2);
        d.SetRubberbandWidth(w);
        EXPECT_EQ(d.RubberbandWidth(), 2) << w;
    }
    for (int t : {3, -1, 99}) {
        // Each of these values reads back as 1.
        d.SetTraceResolution(t);
        EXPECT_EQ(d.TraceResolution(), 1) << t;
    }
    for (int s : {9, -1}) {
        // 9 and -1 read back as 0; 8 was accepted in the first test.
        d.SetSoundAction(s);
        EXPECT_EQ(d.SoundAction(), 0) << s;
    }
    // An angle of 7 and a grid of -2 both read 0, while 3 and 4 were accepted in the first test.
    d.SetSnapAngle(7);
    EXPECT_EQ(d.SnapAngle(), 0);
    d.SetSnapGrid(-2);
    EXPECT_EQ(d.SnapGrid(), 0);
}

TEST_F(SetupTest, TheSoundFileShowsOnlyForWavFile)
{
    TdlgAdvOSSetup_V4 d;
    // With action 2 the file is neither shown nor returned. Switching to 8 then shows it, so the
    // file is kept apart from the edit.
    d.SetSoundAction(2);
    d.SetSoundFile(u"/sounds/click.wav"_qs);
    EXPECT_TRUE(d.edtSoundFile->text().isEmpty());
    EXPECT_TRUE(d.SoundFile().isEmpty());
    d.SetSoundAction(8);
    EXPECT_EQ(d.edtSoundFile->text(), u"/sounds/click.wav"_qs);
    EXPECT_TRUE(d.edtSoundFile->isEnabled());
    // Action 0 empties the edit and disables the browse button.
    d.SetSoundAction(0);
    EXPECT_TRUE(d.edtSoundFile->text().isEmpty());
    EXPECT_FALSE(d.btnOpenSoundFile->isEnabled());
}

TEST_F(SetupTest, TextsAndTheTraceTable)
{
    TdlgAdvOSSetup_V4 d;
    // Tooltips are compared character for character.
    EXPECT_EQ(d.cmbSoundAction->toolTip(), u"Select Takeoff Point Sound"_qs);
    EXPECT_EQ(d.cmbAngle->toolTip(), u"Select Snap Angle"_qs);
    EXPECT_EQ(d.btnEditShortcuts->toolTip(), u"dit Keyboard Shortcuts"_qs);
    const struct {
        double inches;
        const char *caption;
    } rows[] = {{0.05, "0.05\" - 1.3mm"}, {0.1, "0.1\" - 2.5mm"}, {0.2, "0.2\" - 5.1mm"}};
    ASSERT_EQ(d.cmbTrace->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(TraceResolutionInches(i), rows[i].inches);
        EXPECT_EQ(d.cmbTrace->itemText(i), QLatin1String(rows[i].caption));
        // The millimetres are the step's, to one decimal.
        const double mm = std::round(rows[i].inches * 25.4 * 10) / 10;
        EXPECT_TRUE(TraceResolutionCaption(i).endsWith(QString::number(mm, 'f', 1) + u"mm"_qs)) << i;
    }
    // Index 7 lies outside the table and gives 0.1 inch, the step of index 1.
    EXPECT_EQ(TraceResolutionInches(7), 0.1);
}

TEST_F(SetupTest, ThemeRowsStandForThemeNumbers)
{
    TdlgAdvOSSetup_V4 d;
    const struct {
        int theme;
        const char *row;
    } cases[] = {{13, "Office 2013 Gray"}, {14, "Office 2013 Light Gray"}, {15, "Office 2013 White"},
                 {17, "Office 2016 Black"}, {18, "Office 2016 Gray"}, {19, "Office 2016 White"},
                 {21, "Office 2019 Black"}, {22, "Office 2019 Gray"}, {23, "Office 2019 White"},
                 {20, "Windows 10"}, {12, "Windows 10"}, {-1, "Windows 10"}, {99, "Windows 10"}};
    for (const auto &c : cases) {
        d.SetSetupTheme(c.theme);
        EXPECT_EQ(d.SetupTheme(), c.theme);
        EXPECT_EQ(d.ListBoxLoadedStyles->currentItem()->text(), QLatin1String(c.row)) << c.theme;
    }
    // Shown so that list items have geometry for visualItemRect and can take a click.
    d.show();
    QListWidgetItem *light = d.ListBoxLoadedStyles->item(1);
    const QRect r = d.ListBoxLoadedStyles->visualItemRect(light);
    d.aoPagerMain->setCurrentIndex(spThemes);
    // Clicking row 1 selects "Office 2013 Light Gray", which the table above pairs with 14.
    QTest::mouseClick(d.ListBoxLoadedStyles->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(d.SetupTheme(), 14);
}

// --- shown and driven as a user would ---------------------------------------------------------------------------

TEST_F(SetupTest, OkAndCancelAndThePrintPreviewKeys)
{
    const QString ini = path(u"TallyvaneXL.ini"_qs);
    // 7 and -3 lie outside the lists; "Other" checks that keys the dialog does not own survive a
    // save.
    write(ini, "[Print Preview]\nDecimal Places=7\nThousands Seperator=-3\nOther=kept\n");
    // Cancel runs first on the same file, so the OK run starts from the untouched values.
    for (bool ok : {false, true}) {
        TdlgAdvOSSetup_V4 d;
        d.SetINIFile(ini);
        d.SetINISection(u"Setup"_qs);
        WhenShown<TdlgAdvOSSetup_V4>([&](TdlgAdvOSSetup_V4 *f) {
            if (!ok) { // values outside the lists are clamped on reading
                // The stored 7 clamps to 4 and the stored -3 to 0.
                EXPECT_EQ(f->DecimalPlaces(), 4);
                EXPECT_EQ(f->ThousandsSeparator(), 0);
            }
            // A different value on each run, so a Cancel that wrote would show as 3 instead of 7.
            f->seDecimalPlaces->setValue(ok ? 1 : 3);
            // Index 2 is written as "2" under the thousands key on OK.
            f->cmbDecimalSep->setCurrentIndex(2);
            QTest::mouseClick(ok ? f->btnOK : f->btnCancel, Qt::LeftButton);
        });
        EXPECT_EQ(d.ShowModal(), ok ? mrOk : mrCancel);
        TIniFile file(ini);
        EXPECT_EQ(file.ReadString(u"Print Preview"_qs, u"Decimal Places"_qs, QString()), ok ? u"1"_qs : u"7"_qs);
        EXPECT_EQ(file.ReadString(u"Print Preview"_qs, u"Thousands Seperator"_qs, QString()), ok ? u"2"_qs : u"-3"_qs);
        EXPECT_EQ(file.ReadString(u"Print Preview"_qs, u"Other"_qs, QString()), u"kept"_qs);
        // Window placement is written under the dialog's own section on OK and on Cancel alike.
        EXPECT_FALSE(file.ReadString(u"Setup"_qs, u"Width"_qs, QString()).isEmpty()); // placement either way
    }
}

TEST_F(SetupTest, OkIsRefusedWhileTheStyleFileIsMissing)
{
    const QString styles = path(u"StyleSets.ini"_qs);
    // A minimal style file holding only a Default set.
    write(styles, "[Default]=0\r\n  Default=0,0,0,1,2,1\r\n");
    TdlgAdvOSSetup_V4 d;
    d.SetUseStyles(true);
    // Points at a missing file, which brings up the warning at the first activation.
    d.SetStyleFile(path(u"missing/StyleSets.ini"_qs));
    MessageLog log;
    bool stayed = false;
    WhenSetupIsModal([&](TdlgAdvOSSetup_V4 *f) {
        EXPECT_TRUE(log.Settle(1));
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
        EXPECT_TRUE(log.Settle(2));
        // The dialog must still be visible after the refused OK.
        stayed = f->isVisible();
        // Pointing at an existing file lets the second OK close the dialog with mrOk.
        f->SetStyleFile(styles);
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(d.ShowModal(), mrOk);
    EXPECT_TRUE(stayed);
    // The first activation's check of the internal style file, then the refused OK.
    EXPECT_EQ(log.Texts(), (QStringList{
                               u"Style File|Style file location is invalid. Please find the correct location for style file."_qs,
                               u"Style File Error|Style file does not exist. Please correct before leaving Setup."_qs}));
    EXPECT_EQ(log.Messages[0].Type, mtWarning);
    EXPECT_EQ(log.Messages[1].Type, mtError);
}

TEST_F(SetupTest, FirstActivationTurnsToOptionsAndChecksOnce)
{
    TdlgAdvOSSetup_V4 d;
    d.SetUseStyles(true);
    // Starts on the Reports page; the first activation switches to Options.
    d.aoPagerMain->setCurrentIndex(spReports);
    MessageLog log;
    WhenSetupIsModal([&](TdlgAdvOSSetup_V4 *f) {
        EXPECT_TRUE(log.Settle(1));
        EXPECT_EQ(f->aoPagerMain->currentIndex(), int(spOptions));
        // A message the dialog opens activates it again; the check does not repeat.
        f->cbFastMode->setChecked(true);
        QTest::mouseClick(f->cbFastMode, Qt::LeftButton);
        EXPECT_TRUE(log.Settle(2));
        // A short pause gives a repeated style-file check time to appear; the size check below
        // shows that none did.
        QTest::qWait(50);
        QTest::mouseClick(f->btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(d.ShowModal(), mrCancel);
    ASSERT_EQ(log.Messages.size(), 2u);
    EXPECT_EQ(log.Messages[0].Caption, u"Style File"_qs);
    EXPECT_EQ(log.Messages[1].Caption, u"Fast Comment Scanning"_qs);
    EXPECT_EQ(log.Messages[1].Text,
              u"When checked, Tallyvane XL uses a faster comment selection method. This enhances performance with "
              "large worksheets. \n\nHowever, using this method may cause Run-time Error 1004 in Excel.\n\nQuarnstead "
              "recommends this option be enabled (checked)."_qs);
}

TEST_F(SetupTest, ShareStylesHidesTheStylesPageUnlessWritingIsAllowed)
{
    TdlgAdvOSSetup_V4 d;
    d.SetUseStyles(true);
    d.SetAllowWriting(true);
    d.show();
    // The styles tab is visible while both sharing and writing allow it.
    EXPECT_TRUE(d.aoPagerMain->isTabVisible(spStyles));
    // Turning sharing on clears AllowWriting and hides the tab, and shows the box that allows
    // writing again.
    d.cbShareStyles->click();
    EXPECT_FALSE(d.AllowWriting());
    EXPECT_FALSE(d.aoPagerMain->isTabVisible(spStyles));
    EXPECT_TRUE(d.cbAllowWriting->isVisible());
    d.cbAllowWriting->click();
    EXPECT_TRUE(d.aoPagerMain->isTabVisible(spStyles));
    // Turning styles off hides the tab and the info panel.
    d.cbStyles->click();
    EXPECT_FALSE(d.aoPagerMain->isTabVisible(spStyles));
    EXPECT_FALSE(d.pnlStyleInfo->isVisible());
}

TEST_F(SetupTest, APickedFileMeansTheStyleFileOfItsFolder)
{
    // Only the "with" folder holds a StyleSets.ini; any file picked stands for the StyleSets.ini
    // of its folder.
    const QString with = path(u"with/StyleSets.ini"_qs);
    write(with, "[Default]=0\r\n  Default=0,0,0,1,2,1\r\n");
    write(path(u"with/Other.ini"_qs), "x");
    write(path(u"without/Other.ini"_qs), "x");
    TdlgAdvOSSetup_V4 d;
    d.SetInternalStyleFile(u"/previous/StyleSets.ini"_qs);
    d.SetStyleFile(u"/previous/StyleSets.ini"_qs);
    TStyleStringList loaded;
    QStringList asked;
    // The handler records which file was asked for and hands back a list loaded from it.
    d.OnChangeStyleFile = [&](const QString &file, TStyleStringList *&list, void *) {
        asked << file;
        loaded.LoadFromFile(file);
        list = &loaded;
    };
    MessageLog log;
    // Called directly: "without/StyleSets.ini" does not exist, so the previous file stays, the
    // handler is not called and one error box is answered.
    d.StyleFilePicked(path(u"without/Other.ini"_qs));
    EXPECT_EQ(d.StyleFile(), u"/previous/StyleSets.ini"_qs);
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_EQ(log.Messages.size(), 1u);
    EXPECT_EQ(log.Messages[0].Caption, u"Invalid Style File"_qs);
    EXPECT_EQ(log.Messages[0].Text, u"The selected style file ("_qs + path(u"without/StyleSets.ini"_qs) +
                                        u") does not exist. Reverting to previous file."_qs);

    // Through the file dialog, as a user picks it.
    WhenShown<QFileDialog>([&](QFileDialog *f) {
        f->selectFile(path(u"with/Other.ini"_qs));
        QMetaObject::invokeMethod(f, "accept");
    });
    // sbStyleFile opens the file dialog that the WhenShown callback above fills in and accepts.
    QTest::mouseClick(d.sbStyleFile, Qt::LeftButton);
    EXPECT_EQ(d.StyleFile(), with);
    EXPECT_EQ(d.InternalStyleFile(), with);
    EXPECT_EQ(asked, QStringList{with});
    // The dialog adopts the list that the handler returned.
    EXPECT_EQ(d.SetList(), &loaded);
}

TEST_F(SetupTest, DefaultStyleFileIsJoinedUnderCommonDocuments)
{
    TdlgAdvOSSetup_V4 d;
    QString redirected;
    // The handler sees the unmapped default path, and its mapped output does not become StyleFile.
    d.OnMapRedirect = [&](const QString &from, QString &mapped, void *) {
        redirected = from;
        mapped = u"/mapped/StyleSets.ini"_qs;
    };
    d.sbStyleFileDefaultClick();
    const QString expected = ProductFolder(TShellFolder::CommonDocuments) + u"/StyleSets.ini"_qs;
    EXPECT_EQ(d.StyleFile(), expected);
    EXPECT_EQ(redirected, expected);
    // The edit's path is what is used.
    EXPECT_EQ(d.InternalStyleFile(), expected);
    d.SetInstallPath(u"/opt/tallyvane"_qs);
    EXPECT_EQ(d.InstalledStyleFileName(), u"/opt/tallyvane/StyleSets.ini"_qs);
    // A trailing slash on the install path gives the same name, without a doubled separator.
    d.SetInstallPath(u"/opt/tallyvane/"_qs);
    EXPECT_EQ(d.InstalledStyleFileName(), u"/opt/tallyvane/StyleSets.ini"_qs);
    // A static name under the LocalAppData product folder, independent of any dialog.
    EXPECT_EQ(TdlgAdvSetup_Base::BackupStyleFileName(),
              ProductFolder(TShellFolder::LocalAppData) + u"/StyleSets.ini"_qs);
}

TEST_F(SetupTest, BackupThenRestore)
{
    const QString styles = path(u"StyleSets.ini"_qs);
    // Three lines: the header, Default and Wall.
    write(styles, "[Default]=0\r\n  Default=0,0,0,1,2,1\r\n  Wall=255,0,0,1,2,2\r\n");
    // Removes any earlier backup, so that the first restore finds nothing.
    QFile::remove(TdlgAdvSetup_Base::BackupStyleFileName());
    TStyleStringList list;
    list.LoadFromFile(styles);
    TdlgAdvOSSetup_V4 d;
    d.SetSetList(&list);
    d.SetInternalStyleFile(styles);
    MessageLog log;

    d.RestoreClick(); // nothing backed up yet
    d.BackupClick();
    const QString backup = TdlgAdvSetup_Base::BackupStyleFileName();
    EXPECT_TRUE(QFileInfo::exists(backup));
    // The list is cut to one line, so the restore shows as the count returning to 3.
    list.Clear();
    list.Add(u"[Default]=0"_qs);
    d.RestoreClick();
    EXPECT_EQ(list.Count(), 3);
    TStyleStringList fromBackup;
    fromBackup.LoadFromFile(backup);
    // The restored list matches the backup after normalising, with Wall as its third line.
    fromBackup.Normalise();
    EXPECT_EQ(list.SaveToBytes(), fromBackup.SaveToBytes());
    EXPECT_TRUE(list.Strings(2).startsWith(u"  Wall=255,"_qs));
    // Restoring also rewrites the internal style file with the backup's bytes.
    EXPECT_EQ(read(styles), read(backup));
    EXPECT_EQ(log.Texts(), (QStringList{u"Restore Styles|Backup file "_qs + backup + u" does not exist."_qs,
                                        u"Backup Styles|Styles are backed up in "_qs + backup + u"."_qs,
                                        u"Restore Styles|Styles have been restored from "_qs + backup + u"."_qs}));
}

TEST_F(SetupTest, BackupFailureShowsItsError)
{
    TStyleStringList list;
    list.SetDefaultStyleSet();
    TdlgAdvOSSetup_V4 d;
    d.SetSetList(&list);
    // A file where the backup's folder should be.
    const QString folder = QFileInfo(TdlgAdvSetup_Base::BackupStyleFileName()).absolutePath();
    QDir(folder).removeRecursively();
    // A plain file at the folder's path makes writing the backup fail.
    write(folder, "in the way");
    MessageLog log;
    d.BackupClick();
    // Removes the blocking file so that later backups can succeed.
    QFile::remove(folder);
    ASSERT_EQ(log.Messages.size(), 1u);
    EXPECT_EQ(log.Messages[0].Caption, u"Backup Styles"_qs);
    EXPECT_EQ(log.Messages[0].Type, mtError);
    // Only the caption and type are fixed; the error text comes from the failure and is only
    // required to be non-empty.
    EXPECT_FALSE(log.Messages[0].Text.isEmpty());
}

TEST_F(SetupTest, DefaultResetsTheShownPageOnly)
{
    TdlgAdvOSSetup_V4 d;
    d.SetDefaultUnits(2);
    d.SetUseDualScaleDefault(true);
    d.SetReportTitle3(u"Checked by:"_qs);
    d.SetRubberbandWidth(3);
    d.SetSoundAction(4);
    d.SetCursorStyle(0);
    d.SetTraceResolution(2);
    d.SetFastMode(false);

    d.aoPagerMain->setCurrentIndex(spProject);
    d.DefaultClick(false);
    EXPECT_EQ(d.DefaultUnits(), 1);
    EXPECT_FALSE(d.UseDualScaleDefault());
    EXPECT_FALSE(d.DualScaleDefault());
    EXPECT_FALSE(d.rgDualScales->isEnabled());
    // Units were 2 before, so the rounding combo is refilled for units 1 and shows "None".
    EXPECT_EQ(d.cmbRounding->Tag, 1); // the architectural list, not the metric one of before
    EXPECT_EQ(d.cmbRounding->currentText(), u"None"_qs);
    // Values on the Reports and Takeoff pages are untouched by the Project reset.
    EXPECT_EQ(d.ReportTitle3(), u"Checked by:"_qs);
    EXPECT_EQ(d.RubberbandWidth(), 3);

    d.aoPagerMain->setCurrentIndex(spTakeoffWindow);
    d.DefaultClick(false);
    EXPECT_EQ(d.RubberbandWidth(), 1);
    EXPECT_EQ(d.SoundAction(), 0);
    EXPECT_EQ(d.CursorStyle(), 2);
    EXPECT_TRUE(d.ShowAll());
    EXPECT_FALSE(d.EnableAutoScroll());
    EXPECT_FALSE(d.ShowStylePanel());
    EXPECT_TRUE(d.ShowViewToolbar());
    EXPECT_FALSE(d.ShowSnapToolbar());
    EXPECT_EQ(d.TraceResolution(), 2); // kept
    // FastMode stays off: this page's reset leaves it alone, while the Alt reset below turns it
    // on.
    EXPECT_FALSE(d.FastMode());

    d.aoPagerMain->setCurrentIndex(spReports);
    d.DefaultClick(false);
    // The Reports reset restores the third title to "Estimator:".
    EXPECT_EQ(d.ReportTitle3(), u"Estimator:"_qs);

    // The Themes reset copies DefaultTheme into SetupTheme.
    d.SetDefaultTheme(18);
    d.SetSetupTheme(21);
    d.aoPagerMain->setCurrentIndex(spThemes);
    d.DefaultClick(false);
    EXPECT_EQ(d.SetupTheme(), 18);
    d.SetDefaultTheme(5); // no row stands for it
    d.DefaultClick(false);
    EXPECT_EQ(d.SetupTheme(), 5);
    EXPECT_EQ(d.ListBoxLoadedStyles->currentItem()->text(), u"Windows 10"_qs);
}

TEST_F(SetupTest, DefaultWithAltResetsEveryPageAndAsksForTheStyles)
{
    // A factory style file under the install folder, which the Alt reset copies into common
    // documents.
    const QString install = path(u"install"_qs);
    write(install + u"/StyleSets.ini"_qs, "[Default]=0\r\n  Factory=0,0,0,1,2,1\r\n");
    TdlgAdvOSSetup_V4 d;
    d.SetInstallPath(install);
    d.SetFastMode(false);
    d.SetDefaultUnits(3);
    d.SetRubberbandWidth(2);
    d.SetReportTitle1(u"Job:"_qs);
    d.SetDefaultTheme(19);
    QStringList changed;
    TStyleStringList factory;
    d.OnChangeStyleFile = [&](const QString &file, TStyleStringList *&list, void *) {
        changed << file;
        factory.LoadFromFile(file);
        list = &factory;
    };
    MessageLog log;
    // Answers Yes to the restore confirmation.
    log.AnswerYes = true;
    WhenSetupIsModal([&](TdlgAdvOSSetup_V4 *f) {
        // Settle(0) waits only until no box is on screen, for example a box from the first
        // activation.
        EXPECT_TRUE(log.Settle(0));
        // Alt with Default resets every page and asks to restore the installed styles.
        QTest::mouseClick(f->btnDefault, Qt::LeftButton, Qt::AltModifier);
        EXPECT_TRUE(log.Settle(1));
        QTest::mouseClick(f->btnCancel, Qt::LeftButton);
    });
    d.ShowModal();
    const QString target = ProductFolder(TShellFolder::CommonDocuments) + u"/StyleSets.ini"_qs;
    EXPECT_TRUE(d.FastMode());
    EXPECT_EQ(d.DefaultUnits(), 1);
    EXPECT_EQ(d.RubberbandWidth(), 1);
    EXPECT_EQ(d.ReportTitle1(), u"Project:"_qs);
    // SetupTheme takes DefaultTheme 19.
    EXPECT_EQ(d.SetupTheme(), 19);
    EXPECT_TRUE(d.UseStyles());
    EXPECT_EQ(d.StyleFile(), target);
    EXPECT_EQ(d.InternalStyleFile(), target);
    // The target holds the installed file's exact bytes.
    EXPECT_EQ(read(target), read(install + u"/StyleSets.ini"_qs));
    // The handler is called once, with the new target.
    EXPECT_EQ(changed, QStringList{target});
    EXPECT_EQ(d.SetList(), &factory);
    // "Use Styles" came on with the Options page, and the file did not exist yet at the first activation.
    ASSERT_FALSE(log.Messages.empty());
    // The last box is the restore confirmation.
    EXPECT_EQ(log.Messages.back().Caption, u"Tallyvane XL"_qs);
    EXPECT_EQ(log.Messages.back().Text, u"Are you sure you want to restore the styles to the installed values?"_qs);
}

TEST_F(SetupTest, RestoringTheInstalledStylesCanFail)
{
    TdlgAdvOSSetup_V4 d;
    // The empty install folder has no style file, so the confirmed restore fails and the style
    // file is kept.
    d.SetInstallPath(path(u"empty"_qs));
    d.SetStyleFile(u"/kept/StyleSets.ini"_qs);
    MessageLog log;
    log.AnswerYes = true;
    // On the Styles page, a reset without Alt still asks to restore the installed styles.
    d.aoPagerMain->setCurrentIndex(spStyles);
    d.DefaultClick(false);
    EXPECT_EQ(log.Texts(), (QStringList{
                               u"Tallyvane XL|Are you sure you want to restore the styles to the installed values?"_qs,
                               u"Tallyvane XL|Restoring the styles failed."_qs}));
    EXPECT_EQ(d.StyleFile(), u"/kept/StyleSets.ini"_qs);
}

TEST_F(SetupTest, TestPlaysTheChosenSound)
{
    std::vector<TSoundRequest> played;
    // The sink captures requests instead of playing them; the old sink is put back at the end.
    const TSoundSink old = SetSoundSink([&](const TSoundRequest &r) { played.push_back(r); });
    TdlgAdvOSSetup_V4 d;
    // Shown so that the test button can take a click.
    d.show();
    const struct {
        int action;
        const char *alias;
        const char *file;
    } cases[] = {{1, "SystemAsterisk", ""}, {2, "SystemQuestion", ""}, {3, "SystemHand", ""}, {4, "SystemExit", ""},
                 {5, "SystemStart", ""},    {6, "SystemExclamation", ""}, {7, ".Default", ""},
                 {8, "", "/sounds/click.wav"}};
    d.SetSoundFile(u"/sounds/click.wav"_qs);
    for (const auto &c : cases) {
        played.clear();
        d.SetSoundAction(c.action);
        QTest::mouseClick(d.btnTest, Qt::LeftButton);
        ASSERT_EQ(played.size(), 1u) << c.action;
        EXPECT_EQ(played[0].Alias, QLatin1String(c.alias));
        // Only action 8 names a file.
        if (*c.file) {
            EXPECT_EQ(played[0].FileName, QLatin1String(c.file));
        }
    }
    played.clear();
    // Action 0, and action 8 with an empty edit, play nothing at all.
    d.SetSoundAction(0);
    QTest::mouseClick(d.btnTest, Qt::LeftButton);
    d.SetSoundAction(8);
    d.edtSoundFile->clear();
    QTest::mouseClick(d.btnTest, Qt::LeftButton);
    EXPECT_TRUE(played.empty());
    SetSoundSink(old);
}

TEST_F(SetupTest, StyleEditsReachTheListWhenLeavingTheStylesPage)
{
    TStyleStringList list;
    list.SetDefaultStyleSet();
    TdlgAdvOSSetup_V4 d;
    d.SetUseStyles(true);
    d.SetSetList(&list);
    // Before the page's tree was built nothing is written back.
    d.aoPagerMain->setCurrentIndex(spStyles);
    d.aoPagerMain->setCurrentIndex(spOptions);
    // The dialog was never shown, so its tree was never built and the two default lines stay.
    EXPECT_EQ(list.Count(), 2);
    d.show();
    d.aoPagerMain->setCurrentIndex(spStyles);
    // Adding a group under the root marks the styles as changed.
    d.frmStyleSet1->Tree().Select(d.frmStyleSet1->Root());
    ASSERT_TRUE(d.frmStyleSet1->Tree().AddGroup());
    EXPECT_TRUE(d.StylesChanged());
    // Leaving the Styles page writes the tree back, giving three lines.
    d.aoPagerMain->setCurrentIndex(spThemes);
    EXPECT_EQ(list.Count(), 3);
    // A list handed over later is not overwritten by the tree of the old one.
    TStyleStringList other;
    other.SetDefaultStyleSet();
    other.Add(u"[Other]=5"_qs);
    // Hidden, and given a new list; flipping through the pages leaves the new list's three lines
    // as they were.
    d.hide();
    d.SetSetList(&other);
    d.aoPagerMain->setCurrentIndex(spStyles);
    d.aoPagerMain->setCurrentIndex(spOptions);
    EXPECT_EQ(other.Count(), 3);
    EXPECT_EQ(other.Strings(2), u"[Other]=5"_qs);
}

TEST_F(SetupTest, EditShortcutsRaisesItsEvent)
{
    TdlgAdvOSSetup_V4 d;
    int raised = 0;
    d.OnEditMenuShortcuts = [&](void *sender) {
        // The event passes the dialog as its sender.
        EXPECT_EQ(sender, &d);
        ++raised;
    };
    d.show();
    // The shortcut button is on the Takeoff Window page.
    d.aoPagerMain->setCurrentIndex(spTakeoffWindow);
    QTest::mouseClick(d.btnEditShortcuts, Qt::LeftButton);
    EXPECT_EQ(raised, 1);
}

TEST_F(SetupTest, TheButtonColumnFollowsThePage)
{
    TdlgAdvOSSetup_V4 d;
    TStyleStringList list;
    list.SetDefaultStyleSet();
    d.SetSetList(&list);
    d.SetUseStyles(true);
    d.show();
    for (int page : {int(spProject), int(spStyles), int(spThemes)}) {
        d.aoPagerMain->setCurrentIndex(page);
        // The button panel is reparented to each page's widget as that page is shown.
        EXPECT_EQ(d.pnlButtons->parentWidget(), d.pages[page]);
        EXPECT_EQ(d.btnBackup->isVisible(), page == spStyles);
        // m is 8 when btnOK sits at a non-negative x, otherwise 0. Example with h = 25 and m = 8:
        // Cancel is at 41, Default at 107, and Help sits m above the bottom.
        const int m = d.btnOK->x() >= 0 ? 8 : 0, h = d.btnOK->height();
        EXPECT_EQ(d.btnCancel->y(), 2 * m + h);
        EXPECT_EQ(d.btnDefault->y(), 4 * m + 3 * h);
        EXPECT_EQ(d.btnHelp->y(), d.pnlButtons->height() - h - m);
    }
    // Double-clicking the panel sets the dialog to 660 × 392.
    QTest::mouseDClick(d.pnlButtons, Qt::LeftButton);
    EXPECT_EQ(d.size(), QSize(660, 392));
}

} // namespace
