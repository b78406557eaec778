// A sheet too wide to keep at full size (50,000 x 400 pixels at 200 dpi) is reduced by 0.9 when first opened, and
// its takeoffs are taken in that reduced frame: 180 dpi, 45,000 x 360. Read again from its file, its reduction is
// offered again; when the estimator cancels it, nothing shows the sheet at full size as this drawing, and whatever
// shows it next (the manager, a re-measure, the takeoff window) finds it in its recorded frame, never reduced twice.
#include "form_driving.h"

#include "drawings/manager.h"
#include "drawings/small_dialogs.h"
#include "fixtures/blank_sheets.h"
#include "fixtures/sample_plan.h"
#include "fixtures/sample_plan_dxf.h"
#include "support/window_driving.h"
#include "ui/busy_dialog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

using formtest::answerScaleDialog;
using formtest::answerTakeoffWindow;

constexpr int kDpi = 200;

// While it lives, Cancel is pressed in the busy dialog of a resize as soon as it shows.
class CancelResize : public QObject
{
public:
    int Shown = 0;
    CancelResize() { qApp->installEventFilter(this); }
    ~CancelResize() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        auto *busy = qobject_cast<TdlgAdvBusy *>(Watched);
        if (busy && Event->type() == QEvent::Show && busy->windowTitle() == QLatin1String("Resizing Image")) {
            ++Shown;
            if (busy->CancelVisible())
                busy->btnCancelClick();
        }
        return false;
    }
};

// The frame a record keeps a drawing's takeoffs in: resolution, size and the reduction applied.
struct Frame
{
    int DpiX = 0, DpiY = 0, SizeX = 0, SizeY = 0;
    QString Multiplier;
    bool operator==(const Frame &) const = default;
};

std::ostream &operator<<(std::ostream &Out, const Frame &F)
{
    return Out << F.DpiX << "x" << F.DpiY << " dpi, " << F.SizeX << "x" << F.SizeY << ", reduced by "
               << F.Multiplier.toStdString();
}

Frame frameOf(const QString &Record)
{
    const QStringList f = Record.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    return {f.value(1).toInt(), f.value(2).toInt(), f.value(3).toInt(), f.value(4).toInt(), f.value(27)};
}

const Frame kReduced{180, 180, 45000, 360, QStringLiteral("0.9")};

class ReducedSheetTest : public formtest::DrawingFolderTest
{
protected:
    static inline QString Wide, Plan, Cad;
    static void SetUpTestSuite()
    {
        MakeFolder();
        Wide = Dir->filePath(QStringLiteral("wide.tif"));
        Cad = Dir->filePath(QStringLiteral("floor.dxf"));
        ASSERT_TRUE(tvxlfixtures::WriteBlankSheet(Wide, 250, 2, kDpi));
        Plan = WritePlan(QStringLiteral("plan.tif"), 24, 18, kDpi);
        QFile f(Cad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tvxlfixtures::SamplePlanDxf());
    }

    // The wide sheet opened for C5 and reduced, a length of 900 pixels taken on it for C8, then a raster plan opened
    // for C6 (and with CadBetween a CAD plan for C7 after it), and the manager opened on the last of them and closed,
    // which lets go of the sheets the takeoff window kept: the wide sheet is read from its file when shown next.
    void prepare(bool CadBetween)
    {
        startForm(Dir->path(), true);
        form->Messages.clear();
        form->SetSRC(QStringLiteral("C5"));
        openThroughDialog(Wide, QStringLiteral("1/4\""));
        ASSERT_EQ(drawings->Count(), 1);
        ASSERT_EQ(frameOf(drawings->getDrawingInfo(0)), kReduced) << drawings->getDrawingInfo(0).toStdString();
        form->SetSRC(QStringLiteral("C8"));
        form->SetVisibleDrawingIndex(0);
        answerTakeoffWindow(true, [](TfrmAdvOSTakeoffMulti *w) {
            w->resize(1600, 900);
            QCoreApplication::processEvents();
            w->LEADViewer->ZoomCenter(1000, 180, 100);
            QCoreApplication::processEvents();
            for (const QPoint p : {QPoint(500, 180), QPoint(1400, 180)}) {
                const QPoint s = w->LEADViewer->PointDrawingToScreen({double(p.x()), double(p.y())});
                QWidget *box = w->LEADViewer->PaintBox();
                QTest::mouseMove(box, s);
                QTest::mousePress(box, Qt::LeftButton, {}, s);
                QTest::mouseRelease(box, Qt::LeftButton, {}, s);
            }
        });
        ASSERT_EQ(form->digitize_ContLen(Feet), 1) << form->captions().toStdString();
        ASSERT_NEAR(Feet, kLength, 0.01);
        form->SetSRC(QStringLiteral("C6"));
        openThroughDialog(Plan, QStringLiteral("1/8\""));
        if (CadBetween) {
            form->SetSRC(QStringLiteral("C7"));
            formtest::pickInOpenDialog(Cad);
            answerTakeoffWindow(true);
            answerScaleDialog<TdlgAdvScale_cad>(nullptr, QString(), true);
            ASSERT_TRUE(form->digitize_OpenDwgFile()) << form->captions().toStdString();
        }
        ASSERT_EQ(drawings->Count(), CadBetween ? 3 : 2);
        manager(CadBetween ? QStringLiteral("C7") : QStringLiteral("C6"));
        form->Messages.clear();
    }

    // The manager opened on row Ref and closed with OK.
    void manager(const QString &Ref)
    {
        form->SetSRC(Ref);
        tvxltest::WhenShown<TdlgAdvDwgMgr_OS>([](TdlgAdvDwgMgr_OS *m) { QTest::mouseClick(m->agbOK, Qt::LeftButton); });
        EXPECT_TRUE(form->digitize_ManageDrawings(false)) << form->captions().toStdString();
    }

    // 900 pixels at 180 dpi and 1/4" = 1'-0": 5 in on the sheet, 20 ft (as near as the clicks land).
    static constexpr double kLength = 900.0 / 180 * 48 / 12;
    double Feet = 0;
};

// C8 shown again and its reduction cancelled: the takeoff is not kept and the record keeps its frame. Then the
// manager is opened on C8 and closed with OK, C8 is measured again at 1/8", or its takeoff is shown again and closed
// with OK: the sheet is read from its file and reduced once (the reduction offered again goes ahead), the record
// keeps its frame and C8 its length.
TEST_F(ReducedSheetTest, ACancelledReductionLeavesNoFullSizeSheetToReduceTwice)
{
    const struct
    {
        const char *What;
        bool Manager, Remeasure, Takeoff;
    } cases[] = {{"the manager", true, false, false},
                 {"a re-measure", false, true, false},
                 {"the manager, then a re-measure", true, true, false},
                 {"the takeoff window", false, false, true},
                 {"the manager, then the takeoff window", true, false, true}};
    // Leaving a reduced sheet offers to keep it as a copy: the estimator keeps the file as it is.
    formtest::WindowWatch<Tdlg_AdvSaveDrawing> keepFile([](Tdlg_AdvSaveDrawing *d) {
        if (QAbstractButton *no = tvxlwalk::VisibleButton(d, QStringLiteral("No")))
            QTest::mouseClick(no, Qt::LeftButton);
    });
    for (const bool cadBetween : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.What) + (cadBetween ? ", a CAD plan shown before" : ", a raster plan shown before"));
            prepare(cadBetween);
            if (HasFatalFailure())
                return;
            const QString record = drawings->getDrawingInfo(0);
            {
                CancelResize cancel;
                form->SetSRC(QStringLiteral("C8"));
                // Should the window come up without the sheet, the estimator leaves it.
                formtest::WindowWatch<TfrmAdvOSTakeoffMulti> leave(
                    [](TfrmAdvOSTakeoffMulti *w) { w->actCancel->trigger(); });
                double feet = 0;
                EXPECT_NE(form->digitize_ContLen(feet), 1) << form->captions().toStdString();
                EXPECT_EQ(cancel.Shown, 1);
            }
            EXPECT_EQ(drawings->getDrawingInfo(0).toStdString(), record.toStdString());
            form->Messages.clear();
            if (c.Manager) {
                manager(QStringLiteral("C8"));
                EXPECT_EQ(frameOf(drawings->getDrawingInfo(0)), kReduced) << drawings->getDrawingInfo(0).toStdString();
            }
            if (c.Remeasure) {
                form->SetSRC(QStringLiteral("C8"));
                const double feet = form->digitize_ChangeScale(kUnitsArchitectural, QStringLiteral("1/8\""),
                                                               QStringLiteral("1/8\""), 96, 96);
                EXPECT_NEAR(feet, 2 * Feet, 1e-9) << form->captions().toStdString();
            }
            if (c.Takeoff) {
                form->SetSRC(QStringLiteral("C8"));
                int width = 0, height = 0, dpi = 0;
                answerTakeoffWindow(true, [&](TfrmAdvOSTakeoffMulti *w) {
                    width = w->LEADViewer->SizeX();
                    height = w->LEADViewer->SizeY();
                    dpi = w->LEADViewer->DpiX();
                });
                double feet = 0;
                EXPECT_EQ(form->digitize_ContLen(feet), 1) << form->captions().toStdString();
                EXPECT_NEAR(feet, Feet, 1e-9);
                EXPECT_EQ(width, 45000);
                EXPECT_EQ(height, 360);
                EXPECT_EQ(dpi, 180);
            }
            EXPECT_EQ(frameOf(drawings->getDrawingInfo(0)), kReduced) << drawings->getDrawingInfo(0).toStdString();
        }
}

} // namespace
