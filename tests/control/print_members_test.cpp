// The print members of the control form as the workbook calls them (Print_Initiate, Print_Setup, one Print_Append
// per cell, digitize_Print) over the real takeoff window and print preview: the outcomes with and without a drawing,
// with cells of two drawings, with the title dialog cancelled and with the preview closed, and what each leaves of
// the report titles and the preview.
#include "form_driving.h"

#include "control/takeoff_wiring.h"
#include "control/title_dialog.h"
#include "ui/themed_controls.h"
#include "fixtures/sample_takeoffs.h"
#include "printing/print_preview_os.h"
#include "support/test_images.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

using formtest::ScriptedForm;
using tvxltest::WhenShown;

class PrintMembersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<ScriptedForm>();
        a = form->IF_Takeoff();
        a->SetINIFile(dir.filePath(QStringLiteral("settings.ini")));
        a->SetReportTitle1(QStringLiteral("Project:"));
        a->SetReportTitle2(QStringLiteral("Location:"));
        a->SetReportTitle3(QStringLiteral("Estimator:"));
        form->Project().PrintCaption1 = QStringLiteral("Job:");
        form->Project().PrintCaption2 = QStringLiteral("Site:");
        form->Project().PrintCaption3 = QStringLiteral("By:");
    }

    // A sheet opened in the takeoff window and accepted: drawing N of the project.
    void openSheet(const QString &Name)
    {
        const QString file = dir.filePath(Name);
        ASSERT_TRUE(imagingtest::CrossPage(400, 300, QImage::Format_RGB32, 200, 150).save(file, "PNG"));
        formtest::answerTakeoffWindow(true);
        ASSERT_TRUE(a->Digitize_OpenDrawingFile(file, 1, false));
        ASSERT_TRUE(a->DrawingLoaded());
    }

    // The sample takeoffs handed to the form as the workbook reloads them, moved onto drawing Drawing: field 27 of
    // the cell line is its drawing, and each cell gets a reference of its own per drawing.
    QList<QPair<QString, QString>> appendSampleCells(int Drawing)
    {
        QList<QPair<QString, QString>> cells;
        for (const tvxlfixtures::SampleTakeoff &t : tvxlfixtures::SampleTakeoffs()) {
            const QString ref = t.Ref + QString::number(Drawing);
            QStringList lines = t.StoredText.split(QStringLiteral("\r\n"));
            QStringList fields = lines[2].mid(2).split(QLatin1Char(','));
            fields[0].replace(t.Ref + QLatin1Char('='), ref + QLatin1Char('='));
            fields[26] = QString::number(Drawing);
            lines[2] = QStringLiteral("2,") + fields.join(QLatin1Char(','));
            const QString text = lines.join(QStringLiteral("\r\n"));
            form->Append(QStringLiteral("Sheet1!") + ref, text);
            cells.append({QStringLiteral("Sheet1!") + ref, text});
        }
        return cells;
    }

    // The workbook's print: initiate, set up, one append per cell after selecting it.
    void gather(const QList<QPair<QString, QString>> &Cells)
    {
        form->Print_Initiate();
        ASSERT_NE(a->Preview(), nullptr);
        form->Print_Setup();
        for (const auto &[ref, text] : Cells) {
            form->SetSRC(ref);
            form->Print_Append(text);
        }
    }

    QStringList titles() const { return {a->ReportTitle1(), a->ReportTitle2(), a->ReportTitle3()}; }

    QTemporaryDir dir;
    std::unique_ptr<ScriptedForm> form;
    TNXWAdvDigitizer_InterfaceOSM *a = nullptr;
};

const QStringList kSettingsTitles = {QStringLiteral("Project:"), QStringLiteral("Location:"),
                                     QStringLiteral("Estimator:")};
const QStringList kProjectCaptions = {QStringLiteral("Job:"), QStringLiteral("Site:"), QStringLiteral("By:")};

TEST_F(PrintMembersTest, WithoutADrawingNothingPrintsAndThePreviewStays)
{
    form->Print_Initiate();
    ASSERT_NE(a->Preview(), nullptr);
    EXPECT_EQ(form->digitize_Print(), 2);
    EXPECT_NE(a->Preview(), nullptr);
    EXPECT_EQ(titles(), kSettingsTitles);
    EXPECT_TRUE(form->Messages.empty());
}

TEST_F(PrintMembersTest, ClosedPreviewPrintsWithTheProjectCaptionsAndGivesTheTitlesBack)
{
    openSheet(QStringLiteral("plan.png"));
    const auto cells = appendSampleCells(0);
    gather(cells);
    a->SetScale(QStringLiteral("1/4\""));
    const QString scale = a->Scale();
    const double factor = a->Factor();
    QStringList shownTitles, titleCaptions;
    // The title block dialog comes first, labelled with the project's captions; OK goes on to the preview.
    WhenShown<TfrmAdvTitle>([&](TfrmAdvTitle *t) {
        titleCaptions = {t->Label1->text(), t->Label2->text(), t->Label3->text()};
        t->Edit1->setText(QStringLiteral("Harbour Hall"));
        QTest::mouseClick(t->btnOK, Qt::LeftButton);
        WhenShown<TfrmAdvPrintPrvwOSM>([&](TfrmAdvPrintPrvwOSM *p) {
            shownTitles = titles();
            p->Close();
        });
    });
    EXPECT_EQ(form->digitize_Print(), 1);
    EXPECT_EQ(titleCaptions, kProjectCaptions);
    EXPECT_EQ(a->Job(), QStringLiteral("Harbour Hall"));
    EXPECT_EQ(shownTitles, kProjectCaptions);
    EXPECT_EQ(titles(), kSettingsTitles);
    EXPECT_EQ(a->Preview(), nullptr);
    EXPECT_EQ(a->Scale(), scale);
    EXPECT_EQ(a->Factor(), factor);
    EXPECT_TRUE(form->Messages.empty());
}

TEST_F(PrintMembersTest, CancelledTitleDialogPrintsNothingAndEndsThePreview)
{
    openSheet(QStringLiteral("plan.png"));
    gather(appendSampleCells(0));
    QStringList askedWith;
    a->OnExecuteTitleDialog = [&](int &Result, void *) {
        askedWith = titles();
        Result = 2;
    };
    EXPECT_EQ(form->digitize_Print(), 2);
    EXPECT_EQ(askedWith, kProjectCaptions);
    EXPECT_EQ(titles(), kSettingsTitles);
    EXPECT_EQ(a->Preview(), nullptr);
}

// A failure after the drawing check is shown, answers 3, and still gives the titles back and ends the preview.
TEST_F(PrintMembersTest, AFailureIsShownAndAnswersThreeWithTheTitlesBack)
{
    openSheet(QStringLiteral("plan.png"));
    gather(appendSampleCells(0));
    a->OnExecuteTitleDialog = [](int &, void *) { throw eInvalidCall(QStringLiteral("Title dialog not available")); };
    EXPECT_EQ(form->digitize_Print(), 3);
    ASSERT_EQ(form->Messages.size(), 1u);
    EXPECT_EQ(form->Messages[0].Message, QStringLiteral("Title dialog not available"));
    EXPECT_EQ(form->Messages[0].Caption, QString());
    EXPECT_EQ(form->Messages[0].Type, mtError);
    EXPECT_EQ(titles(), kSettingsTitles);
    EXPECT_EQ(a->Preview(), nullptr);
}

TEST_F(PrintMembersTest, CellsOfTwoDrawingsAreRefusedBeforeTheTitleDialog)
{
    openSheet(QStringLiteral("plan.png"));
    const QString second = dir.filePath(QStringLiteral("second.png"));
    ASSERT_TRUE(imagingtest::CrossPage(300, 200, QImage::Format_RGB32, 150, 100).save(second, "PNG"));
    a->DrawingList()->AddDrawing(second, 1, 4, 4);
    ASSERT_EQ(form->DrawingCount(), 2);
    auto cells = appendSampleCells(0);
    cells += appendSampleCells(1);
    gather(cells);
    EXPECT_TRUE(a->MultiDrawingPrint()) << form->captions().toStdString();
    // Were the print to go on, the preview would be closed rather than wait. The watch ends with the test, so it
    // never reaches a preview a later test shows.
    const formtest::WindowWatch<TfrmAdvPrintPrvwOSM> preview([](TfrmAdvPrintPrvwOSM *p) { p->Close(); });
    bool asked = false;
    a->OnExecuteTitleDialog = [&](int &Result, void *) {
        asked = true;
        Result = 1;
    };
    EXPECT_EQ(form->digitize_Print(), 2);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(preview.Shown());
    ASSERT_EQ(form->Messages.size(), 1u) << form->captions().toStdString();
    EXPECT_EQ(form->Messages[0].Caption, QStringLiteral("Print Error"));
    EXPECT_EQ(form->Messages[0].Message, QStringLiteral("Tallyvane XL is unable to print takeoffs from multiple drawings."));
    EXPECT_EQ(form->Messages[0].Type, mtError);
    EXPECT_EQ(titles(), kSettingsTitles);
    EXPECT_EQ(a->Preview(), nullptr);
}

TEST_F(PrintMembersTest, SetupWithoutAPreviewIsReportedAndReturns)
{
    form->Print_Setup();
    ASSERT_EQ(form->Messages.size(), 1u);
    EXPECT_EQ(form->Messages[0].Message, QStringLiteral("Preview form not created"));
    EXPECT_EQ(form->Messages[0].Caption, QString());
    EXPECT_EQ(form->Messages[0].Type, mtError);
}

} // namespace
