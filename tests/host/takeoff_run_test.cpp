// The run command's takeoff on the sample plan.
#include "support/modal.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "fixtures/sample_plan.h"
#include "host/takeoff_run.h"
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

} // namespace
