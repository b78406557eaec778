// Markup in the workbook's "Manage Drawings...": a comment and a highlight put on the sample plan with the
// Annotate/Highlight toolbar are there when the manager is opened again after OK.
#include "host/workbook_window.h"

#include "core/drawing_list.h"
#include "drawings/manager.h"
#include "drawings/open_dialog.h"
#include "fixtures/sample_plan.h"
#include "support/modal.h"
#include "ui/line_style_dialog.h"
#include "ui/themed_controls.h"
#include "viewers/vector_viewer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Finds the Annotate toolbar button whose default action is `a` and clicks it, as the estimator
// does; without such a button the test records a failure and goes on.
void pressTool(TdlgAdvDwgMgr_OS *m, QAction *a)
{
    for (QToolButton *b : m->atbAnnotate->findChildren<QToolButton *>())
        if (b->defaultAction() == a) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no toolbar button for " << a->text().toStdString();
}

// The point is in the paint box's own pixels, not drawing units; the pointer is moved there before
// the click so the viewer sees it arrive.
void clickPlan(TdlgAdvDwgMgr_OS *m, QPoint p)
{
    QWidget *box = m->LEADViewer->PaintBox();
    QTest::mouseMove(box, p);
    QTest::mouseClick(box, Qt::LeftButton, {}, p);
}

} // namespace

TEST(WorkbookMarkupTest, MarkupOnTheSamplePlanIsThereAtTheNextOpening)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("plan.pdf"));
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tvxlfixtures::PlanPdf(12, 8));
    }
    // A sheet with the sample plan as its only drawing, at 50 dpi, so the manager opens on drawing
    // 0.
    TTakeoffSheet sheet;
    sheet.DrawingFiles = {pdf};
    sheet.Dpi = 50;
    TWorkbookWindow window;
    window.SetTakeoffSheet(sheet);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The manager is modal: its callback is set up through WhenShown before the toolbar click,
    // which returns only once the manager has closed, and `ran` shows it ran at all.
    const auto manage = [&window](std::function<void(TdlgAdvDwgMgr_OS *)> inManager) {
        QWidget *button = nullptr;
        for (QAction *a : window.findChildren<QAction *>())
            if (a->text() == QLatin1String("Manage Drawings..."))
                for (QToolBar *bar : window.findChildren<QToolBar *>())
                    if (QWidget *w = bar->widgetForAction(a))
                        button = w;
        ASSERT_NE(button, nullptr);
        bool ran = false;
        tvxltest::WhenShown<TdlgAdvDwgMgr_OS>([&](TdlgAdvDwgMgr_OS *m) {
            ran = true;
            // Gives the manager a moment to settle before the callback acts on it.
            QTest::qWait(20);
            inManager(m);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(ran);
    };

    manage([](TdlgAdvDwgMgr_OS *m) {
        ASSERT_EQ(m->SelectedViewer(), m->LEADViewer);
        // Each dialog's answer is set up before the tool click that opens it: the comment dialog
        // comes at the click on the plan, the line style dialog at the highlight tool.
        tvxltest::WhenShown<TdlgAdvAnnotate>([](TdlgAdvAnnotate *d) {
            QTest::keyClicks(d->memAnnotate, QStringLiteral("Verify wall"));
            QTest::mouseClick(d->btnOK, Qt::LeftButton);
        });
        pressTool(m, m->actAddComment);
        clickPlan(m, {80, 60});
        tvxltest::WhenShown<TdlgAdvLineStyle>([](TdlgAdvLineStyle *d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); });
        pressTool(m, m->actAddHighlightRectangle);
        // Three clicks set out the highlight rectangle.
        for (QPoint p : {QPoint(120, 120), QPoint(200, 120), QPoint(200, 180)})
            clickPlan(m, p);
        EXPECT_EQ(m->Annotation1.Count(), 2);
        QTest::mouseClick(m->agbOK, Qt::LeftButton);
    });

    // The text stored for drawing 0 is read back through TAnnotation, so both marks must have
    // reached the project after OK.
    TAnnotation stored;
    stored.SetText(window.ProjectDrawings().getDrawingComments(0));
    EXPECT_EQ(stored.CommentCount(), 1);
    EXPECT_EQ(stored.HighlightCount(), 1);

    int comments = 0, highlights = 0;
    QStringList text;
    manage([&](TdlgAdvDwgMgr_OS *m) {
        comments = m->Annotation1.CommentCount();
        highlights = m->Annotation1.HighlightCount();
        // getCommentInfo(0) is asked only when a comment was loaded.
        if (comments > 0)
            text = m->Annotation1.getCommentInfo(0).Comment;
        // Cancel, so this look changes nothing.
        QTest::mouseClick(m->agbCancel, Qt::LeftButton);
    });
    EXPECT_EQ(comments, 1);
    EXPECT_EQ(highlights, 1);
    EXPECT_EQ(text, QStringList{QStringLiteral("Verify wall")});
}
