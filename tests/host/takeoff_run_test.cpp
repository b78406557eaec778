// The run command's takeoff on the sample plan.
#include "support/modal.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "fixtures/sample_plan.h"
#include "host/takeoff_run.h"
#include "platform/ini/ini_file.h"
#include "platform/shellfolders/shell_folders.h"
#include "platform/vcl/shortcuts.h"
#include "takeoff/os_takeoff_multi.h"
#include "viewers/vector_viewer.h"

namespace {

TEST(TakeoffRun, UnknownKindFails)
{
    const TTakeoffRunResult r = RunTakeoff(QStringLiteral("volume"), QString());
    EXPECT_EQ(r.Result, 3);
    EXPECT_EQ(r.Text, QStringLiteral("Unknown takeoff \"volume\": use area, count, length or scale."));
}

TEST(TakeoffRun, CountOnTheSamplePlan)
{
    QTemporaryDir dir;
    const QString plan = dir.filePath(QStringLiteral("plan.tif"));
    ASSERT_TRUE(tvxlfixtures::WritePlanG4Tiff(plan, 36, 24, 200));
    tvxltest::WhenShown<TfrmAdvOSTakeoffMulti>([](TfrmAdvOSTakeoffMulti *w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Digitizer Control (Count)"));
        // Large enough for the clicks, whatever placement the settings file kept.
        w->resize(1400, 950);
        QCoreApplication::processEvents();
        QWidget *box = w->LEADViewer->PaintBox();
        QTest::mouseMove(box, QPoint(300, 300));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(300, 300));
        QTest::mouseMove(box, QPoint(400, 300));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(400, 300));
        QTest::keyClick(w, Qt::Key_F4, Qt::ControlModifier);
    });
    const TTakeoffRunResult r = RunTakeoff(QStringLiteral("count"), plan);
    EXPECT_EQ(r.Result, 1);
    EXPECT_EQ(r.Quantity, 2);
    EXPECT_TRUE(r.Text.startsWith(QStringLiteral("Result 1, quantity 2"))) << r.Text.toStdString();
    // The cell's text as the workbook keeps it: the header and both points.
    EXPECT_TRUE(r.StoredText.startsWith(QStringLiteral("//Drawing Data//\r\n"))) << r.StoredText.toStdString();
    EXPECT_EQ(r.StoredText.count(QStringLiteral("\r\n3,")), 2);
}

// The window's placement, its view choice and a keyboard shortcut changed in one run are what the next run opens
// with: they live in the per-user settings file.
TEST(TakeoffRun, TheWindowsSettingsOfOneRunAreReadByTheNext)
{
    QTemporaryDir dir;
    const QString plan = dir.filePath(QStringLiteral("plan.tif"));
    ASSERT_TRUE(tvxlfixtures::WritePlanG4Tiff(plan, 36, 24, 200));
    tvxltest::WhenShown<TfrmAdvOSTakeoffMulti>([](TfrmAdvOSTakeoffMulti *w) {
        // Inside the offscreen screen, so the saver keeps it as it is.
        w->resize(700, 500);
        w->move(40, 30);
        w->actViewTakeoffCurrent->trigger();
        w->actArc->SetShortCut(scCtrl | 'R');
        w->actCancel->trigger();
    });
    EXPECT_EQ(RunTakeoff(QStringLiteral("area"), plan).Result, 2);
    const TMemIniFile ini(UserSettingsFileName());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Main"), QStringLiteral("Show All Takeoffs"), {}), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Keyboard Shortcuts"), QStringLiteral("Arc Shortcut"), -1), 16466);

    QSize size;
    QPoint pos;
    bool current = false;
    TShortCut arc = 0;
    tvxltest::WhenShown<TfrmAdvOSTakeoffMulti>([&](TfrmAdvOSTakeoffMulti *w) {
        size = w->size();
        pos = w->pos();
        current = w->actViewTakeoffCurrent->isChecked();
        arc = w->actArc->ShortCut();
        w->actCancel->trigger();
    });
    EXPECT_EQ(RunTakeoff(QStringLiteral("length"), plan).Result, 2);
    EXPECT_EQ(size, QSize(700, 500));
    EXPECT_EQ(pos, QPoint(40, 30));
    EXPECT_TRUE(current);
    EXPECT_EQ(arc, scCtrl | 'R');
}

} // namespace
