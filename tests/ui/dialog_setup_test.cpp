// A small dialog's frame as one call sets it, and its main panel laid out again on every resize.
#include "ui/base_dialog.h"
#include "ui/dialog_setup.h"

#include <gtest/gtest.h>

TEST(DialogSetup, TheFrameSetsNameCaptionSectionAndSizes)
{
    TdlgAdvBasePanelNP d;
    SetUpDialog(d, {QStringLiteral("dlgSample"), QStringLiteral("Sample"), QStringLiteral("Sample Dialog"),
                    QSize(420, 170), QSize(300, 120)});
    EXPECT_EQ(d.Name(), u"dlgSample"_qs);
    EXPECT_EQ(d.Caption(), u"Sample"_qs);
    EXPECT_EQ(d.INISection(), u"Sample Dialog"_qs);
    EXPECT_EQ(d.PosSaver->DefaultWidth, 420);
    EXPECT_EQ(d.PosSaver->DefaultHeight, 170);
    EXPECT_EQ(d.size(), QSize(420, 170));
    EXPECT_EQ(d.minimumSize(), QSize(300, 120));

    // Without sizes, the ones the dialog has stay.
    TdlgAdvBasePanelNP e;
    const QSize before = e.size();
    const int defaultWidth = e.PosSaver->DefaultWidth;
    SetUpDialog(e, {QStringLiteral("dlgOther"), QString(), QStringLiteral("Other"), QSize(), QSize(250, 200)});
    EXPECT_EQ(e.PosSaver->DefaultWidth, defaultWidth);
    EXPECT_EQ(e.minimumSize(), QSize(250, 200));
    EXPECT_EQ(e.size().expandedTo(QSize(250, 200)), e.size());
    EXPECT_GE(e.size().width(), std::min(before.width(), 250));
}

TEST(DialogSetup, ThePanelIsLaidOutAfterEachResize)
{
    auto panel = std::make_unique<QWidget>();
    int layouts = 0;
    QSize seen;
    LayOutOnResize(panel.get(), [&] {
        ++layouts;
        seen = panel->size();
    });
    panel->resize(200, 100);
    panel->show();
    panel->resize(300, 150);
    EXPECT_GE(layouts, 1);
    EXPECT_EQ(seen, QSize(300, 150));
    panel.reset(); // the hook goes with its panel
}
