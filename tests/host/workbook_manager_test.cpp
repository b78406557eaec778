// "Manage Drawings..." in the stand-in workbook: the manager opens on the project's drawings (the sheet's forms), and
// what the estimator accepts with OK is there at the next opening; Cancel keeps nothing.
#include "host/workbook_window.h"

#include "core/drawing_list.h"
#include "drawings/manager.h"
#include "drawings/open_dialog.h"
#include "fixtures/sample_plan.h"
#include "support/modal.h"
#include "platform/vcl/modal_result.h"
#include "ui/themed_controls.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

class WorkbookManagerTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<TWorkbookWindow> window;

    void SetUp() override
    {
        const QString pdf = dir.filePath(QStringLiteral("plan.pdf"));
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tvxlfixtures::PlanPdf(12, 8));
        f.close();
        const QString tif = dir.filePath(QStringLiteral("plan-scan.tif"));
        ASSERT_TRUE(tvxlfixtures::WritePlanG4Tiff(tif, 12, 8, 50));
        TTakeoffSheet sheet;
        sheet.DrawingFiles = {pdf, tif};
        sheet.Dpi = 50;
        window = std::make_unique<TWorkbookWindow>();
        window->SetTakeoffSheet(sheet);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Clicks "Manage Drawings..." on the toolbar, as the estimator does; `inManager` runs while the manager is up.
    void manage(std::function<void(TdlgAdvDwgMgr_OS *)> inManager)
    {
        QAction *action = nullptr;
        for (QAction *a : window->findChildren<QAction *>())
            if (a->text() == QLatin1String("Manage Drawings..."))
                action = a;
        ASSERT_NE(action, nullptr);
        QWidget *button = nullptr;
        for (QToolBar *bar : window->findChildren<QToolBar *>())
            if (QWidget *w = bar->widgetForAction(action))
                button = w;
        ASSERT_NE(button, nullptr);
        bool ran = false;
        tvxltest::WhenShown<TdlgAdvDwgMgr_OS>([&](TdlgAdvDwgMgr_OS *m) {
            ran = true;
            inManager(m);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(ran);
    }

    static void selectFirst(TdlgAdvDwgMgr_OS *m)
    {
        QListWidget *lb = m->lbDrawings;
        QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, lb->visualItemRect(lb->item(0)).center());
    }
};

} // namespace

TEST_F(WorkbookManagerTest, WhatOkAcceptsIsThereAtTheNextOpeningAndCancelKeepsNothing)
{
    int listed = 0;
    manage([&](TdlgAdvDwgMgr_OS *m) {
        listed = m->lbDrawings->count();
        selectFirst(m);
        m->edtDescription->setText(QStringLiteral("North wing"));
        QTest::mouseClick(m->cbDeleted, Qt::LeftButton);
        QTest::mouseClick(m->agbOK, Qt::LeftButton);
    });
    EXPECT_EQ(listed, 2); // the sheet's PDF and its scan
    ASSERT_EQ(window->ProjectDrawings().Count(), 2);
    EXPECT_EQ(window->ProjectDrawings().getDescription(0), QStringLiteral("North wing"));
    EXPECT_TRUE(window->ProjectDrawings().getHidden(0));
    EXPECT_FALSE(window->ProjectDrawings().getHidden(1));

    // The next opening shows what was accepted; a change there cancelled is not kept.
    QString description;
    bool hidden = false;
    manage([&](TdlgAdvDwgMgr_OS *m) {
        description = m->Drawings()->getDescription(0);
        hidden = m->Drawings()->getHidden(0);
        m->Drawings()->SetDrawingIndex(1);
        m->Drawings()->SetDescription(QStringLiteral("Scan"));
        QTest::mouseClick(m->agbCancel, Qt::LeftButton);
    });
    EXPECT_EQ(description, QStringLiteral("North wing"));
    EXPECT_TRUE(hidden);
    EXPECT_EQ(window->ProjectDrawings().getDescription(1), QString());
}
