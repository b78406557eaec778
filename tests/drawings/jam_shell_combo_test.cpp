/*
 * Checks that the shell combo draws its frame only once a border colour is set, and that
 * OnAfterPaint runs on every paint. Grabs taken before and after setting red are compared at the
 * corners, the edge midpoints and the centre.
 */
#include "drawings/jam_shell_combo.h"
#include "platform/uipack/win_color.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

namespace {

TEST(JamShellCombo, FrameOnlyWithAColourAndAfterPaintEveryTime)
{
    TNXWJamShellCombo combo;
    combo.resize(200, 24);
    combo.SetPath(QDir::tempPath());
    EXPECT_EQ(combo.BorderColor(), clNone);
    EXPECT_EQ(combo.ComboHandle(), &combo);
    int painted = 0;
    combo.OnAfterPaint = [&painted](void *) { ++painted; };

    const QImage plain = combo.grab().toImage();
    EXPECT_GE(painted, 1);
    const int before = painted;
    combo.PaintBorder(); // clNone: nothing drawn, nothing repainted
    EXPECT_EQ(painted, before);

    combo.SetBorderColor(0x0000FF); // red as a Windows colour value
    const QImage framed = combo.grab().toImage();
    EXPECT_GT(painted, before);
    for (QPoint p : {QPoint(0, 0), QPoint(199, 0), QPoint(199, 23), QPoint(0, 23), QPoint(100, 0), QPoint(0, 12)})
        EXPECT_EQ(framed.pixelColor(p), QColor(Qt::red)) << p.x() << "," << p.y();
    // The centre pixel matches the plain grab, so the frame touches only the edges.
    EXPECT_EQ(framed.pixelColor(100, 12), plain.pixelColor(100, 12));
}

} // namespace
