// Long file names shortened to a width: the first folder and the name stay, the folders between give way.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>

#include "platform/vcl/minimize_name.h"

namespace {

using vcl::MinimizeName;

struct MinimizeCase
{
    const char *Path;
    const char *Widest; // the widest expected result that fits
};

TEST(MinimizeName, KeepsTheFirstFolderAndTheNameAndDropsFoldersFromTheLeft)
{
    const QFontMetrics fm(QFont(QStringLiteral("DejaVu Sans"), 9));
    const MinimizeCase cases[] = {
        {"/projects/site/level 2/plans/plan.tif", "/projects/.../plans/plan.tif"},
        {"C:\\jobs\\2024\\tower\\drawings\\A-101.pdf", "C:\\jobs\\...\\drawings\\A-101.pdf"},
        {"\\\\server\\share\\jobs\\deep\\plan.dwg", "\\\\server\\...\\deep\\plan.dwg"},
    };
    for (const MinimizeCase &c : cases) {
        const QString path = QString::fromUtf8(c.Path);
        const QString expected = QString::fromUtf8(c.Widest);
        SCOPED_TRACE(c.Path);
        // Room for exactly the expected form: the folder before it is too many.
        EXPECT_EQ(MinimizeName(path, fm, fm.horizontalAdvance(expected)), expected);
        // Room enough for the whole name: unchanged.
        EXPECT_EQ(MinimizeName(path, fm, fm.horizontalAdvance(path)), path);
    }
}

TEST(MinimizeName, NoRoomLeavesTheFirstFolderAndTheNameEvenIfTooWide)
{
    const QFontMetrics fm(QFont(QStringLiteral("DejaVu Sans"), 9));
    EXPECT_EQ(MinimizeName(QStringLiteral("/a/b/c/d/plan.tif"), fm, 1), QStringLiteral("/a/.../plan.tif"));
    // Nothing between the first folder and the name, or no folder at all: nothing to drop.
    EXPECT_EQ(MinimizeName(QStringLiteral("/a/plan.tif"), fm, 1), QStringLiteral("/a/plan.tif"));
    EXPECT_EQ(MinimizeName(QStringLiteral("plan.tif"), fm, 1), QStringLiteral("plan.tif"));
    EXPECT_EQ(MinimizeName(QString(), fm, 0), QString());
}

} // namespace
