// CAD drawings through the loader and the open dialog: LoadCAD reads a file once and selects its layout, the default
// layout of a DXF, a failed read leaves nothing behind, and the dialog's CAD preview (DXF in the paint box, DWF
// sheets as entries of the layout list).
#include "drawings/open_dialog.h"
#include "fixtures/dwf_writer.h"
#include "fixtures/dxf_writer.h"
#include "drawings/open_dialog_resolve.h"
#include "support/modal.h"
#include "support/test_env.h"
#include "platform/uipack/win_color.h"
#include "platform/cad/drawing.h"
#include "platform/cad/load.h"
#include "platform/shellbrowser/shell_browser.h"
#include "platform/vcl/cursors.h"
#include "ui/themed_controls.h"
#include "viewers/cad_view.h"
#include "viewers/vector_image.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <QWidget>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray planDxf(bool tileMode)
{
    tvxlfixtures::TDxfWriter w(1, tileMode);
    w.Layer(QStringLiteral("WALLS"), 1);
    w.Line(QStringLiteral("WALLS"), 0, 0, 100, 0);
    w.Line(QStringLiteral("WALLS"), 100, 0, 100, 50);
    w.Line(QStringLiteral("WALLS"), 0, 0, 10, 10, true);
    return w.Finish();
}

// A published set: an empty model and the sheets "A1" and "A2", each with one line.
QByteArray sheetsDwf()
{
    std::vector<tvxlfixtures::TDwfSheet> sheets(2);
    for (int i = 0; i < 2; ++i) {
        sheets[size_t(i)].Title = QStringLiteral("A%1").arg(i + 1);
        sheets[size_t(i)].W2d = tvxlfixtures::TW2dWriter().Line32(0, 0, 1000 * (i + 1), 500).Bytes();
    }
    return tvxlfixtures::MakeDwfPackage(sheets);
}

struct PreviewParent
{
    QWidget parent;
};

struct Loader : PreviewParent, TNXWDrawingLoader
{
    Loader() : TNXWDrawingLoader(&parent) {}
};

struct CadFolder
{
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    CadFolder()
    {
        writeFile(path("plan.dxf"), planDxf(true));
        writeFile(path("paper.dxf"), planDxf(false));
        writeFile(path("broken.dxf"), "0\nBANANA\n0\nEOF\n");
        writeFile(path("sheets.dwf"), sheetsDwf());
        writeFile(path("notes.txt"), "text");
        // Refers to a drawing nobody has: the reader asks where it is.
        for (const char *host : {"host.dxf", "other host.dxf"})
            writeFile(path(host), "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nWALL\n70\n4\n10\n0\n20\n0\n1\n"
                                    "C:\\refs\\wall.dxf\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n"
                                    "2\nWALL\n8\n0\n10\n0\n20\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n5\n"
                                    "0\nENDSEC\n0\nEOF\n");
        // Real DWG drawings, when the shared fixtures are here.
        const QString fixtures = tvxltest::SourceDir() + QStringLiteral("/../shared/fixtures/dwg/");
        for (const char *name : {"sample_2018.dwg", "example_2000.dwg"})
            QFile::copy(fixtures + QString::fromLatin1(name), path(name));
    }
};

} // namespace

TEST(CadLoader, LoadCadReadsAFileOnceAndAFailedReadLeavesNothing)
{
    CadFolder folder;
    Loader loader;
    EXPECT_EQ(loader.DefaultLayout(), 0);
    EXPECT_EQ(loader.CADGraphic(), nullptr);

    ASSERT_TRUE(loader.LoadCAD(folder.path("plan.dxf"), 0, false));
    EXPECT_TRUE(loader.Reloaded());
    EXPECT_EQ(loader.LastOpen(), fo_CAD);
    EXPECT_EQ(loader.LoadedDrawing(), folder.path("plan.dxf"));
    EXPECT_EQ(loader.LoadedPage(), 0);
    TGraphic *graphic = loader.CADGraphic();
    ASSERT_NE(graphic, nullptr);

    // The same file and layout: nothing is read again.
    ASSERT_TRUE(loader.LoadCAD(folder.path("plan.dxf"), 0, true));
    EXPECT_FALSE(loader.Reloaded());
    EXPECT_EQ(loader.CADGraphic(), graphic);
    EXPECT_TRUE(loader.IgnoreMissingReferences());

    // A file the reader refuses, and one that is gone: False, and no half-loaded drawing is taken for loaded.
    for (const char *name : {"broken.dxf", "missing.dxf"}) {
        EXPECT_FALSE(loader.LoadCAD(folder.path(name), 0, false)) << name;
        EXPECT_EQ(loader.CADGraphic(), nullptr) << name;
        EXPECT_TRUE(loader.LoadedFileCAD().isEmpty()) << name;
    }
    // Which is why the good file is read again afterwards.
    ASSERT_TRUE(loader.LoadCAD(folder.path("plan.dxf"), 0, false));
    EXPECT_TRUE(loader.Reloaded());
}

// A CAD file the readers refuse is told to the owner as a raster's or a PDF's is, with the reader's reason.
TEST(CadLoader, AnUnreadableDrawingTellsTheOwnerWhy)
{
    CadFolder folder;
    writeFile(folder.path("garbage.plt"), QByteArray("\x01\x02 no plot at all \xff"));
    writeFile(folder.path("garbage.dwg"), QByteArray("AC1032 and nothing of a drawing"));
    Loader loader;
    std::vector<std::pair<QString, QString>> messages;
    loader.OnMessageEvent = [&](const QString &caption, const QString &text, TMsgDlgType type, TMsgDlgButtons,
                                qint32, TMsgDlgBtn, qint32 &, void *) {
        EXPECT_EQ(type, mtError);
        messages.emplace_back(caption, text);
    };
    for (const char *name : {"broken.dxf", "missing.dxf", "garbage.plt", "garbage.dwg"}) {
        SCOPED_TRACE(name);
        // The reader's own words.
        QString reason;
        try {
            cad::Load(folder.path(name));
        } catch (const ECADLoadError &e) {
            reason = e.Message();
        }
        ASSERT_FALSE(reason.isEmpty());
        messages.clear();
        EXPECT_FALSE(loader.LoadCAD(folder.path(name), 0, false));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].first, QStringLiteral("Error Opening Drawing"));
        EXPECT_EQ(messages[0].second, QStringLiteral("An error occurred opening the drawing file \n%1\n\n%2")
                                          .arg(folder.path(name), reason));
    }
}

TEST(CadLoader, TheDefaultLayoutIsTheLayoutCalledModel)
{
    CadFolder folder;
    Loader loader;
    ASSERT_TRUE(loader.LoadCAD(folder.path("paper.dxf"), 0, false));
    const auto *drawing = static_cast<cad::TCADDrawing *>(loader.CADGraphic());
    ASSERT_EQ(drawing->Layouts.size(), 2u);
    // The file itself opens on its paper layout; the model is what a takeoff measures on.
    EXPECT_EQ(drawing->DefaultLayout(), 1);
    EXPECT_EQ(loader.DefaultLayout(), 0);

    // A DWF has no default layout: its sheets are chosen in the layout list.
    ASSERT_TRUE(loader.LoadCAD(folder.path("sheets.dwf"), 2, false));
    EXPECT_EQ(loader.DefaultLayout(), 0);
    EXPECT_EQ(static_cast<cad::TCADDrawing *>(loader.CADGraphic())->CurrentLayout, 2);
    EXPECT_EQ(loader.LoadedPageCAD(), 2);
    // A sheet that does not exist is refused.
    EXPECT_FALSE(loader.LoadCAD(folder.path("sheets.dwf"), 7, false));
}

namespace {

class CadPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
            dlg = std::make_unique<TdlgShellOpenAdv>();
        dlg->OnMessageEvent = [this](const QString &c, const QString &, TMsgDlgType, TMsgDlgButtons, qint32,
                                     TMsgDlgBtn, qint32 &, void *) { messages.push_back(c); };
        dlg->SetInitialPath(folder.dir.path());
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        QFileSystemModel *model = dlg->JamShellList1->Model();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return dlg->JamShellList1->Path() == QDir::cleanPath(folder.dir.path()) &&
                   !model->canFetchMore(model->index(folder.dir.path())) &&
                   model->rowCount(model->index(folder.dir.path())) >= 5;
        }, 10000));
    }

    void TearDown() override
    {
        SetScreenCursor(crDefault);
        dlg.reset();
    }

    // A DWG is converted by another process: on a loaded machine that takes a while.
    void click(const char *name, int timeoutMs = 10000)
    {
        QAbstractItemView *view = dlg->JamShellList1->View();
        const QModelIndex index = dlg->JamShellList1->Model()->index(folder.path(name));
        ASSERT_TRUE(index.isValid()) << name;
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        ASSERT_TRUE(QTest::qWaitFor([this] { return !dlg->PreviewPending(); }, timeoutMs));
        QCoreApplication::processEvents();
    }

    CadFolder folder;
    std::unique_ptr<TdlgShellOpenAdv> dlg;
    std::vector<QString> messages;
};

} // namespace

TEST_F(CadPreviewTest, ADxfIsPreviewedInThePaintBoxAndAccepted)
{
    click("plan.dxf");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(dlg->CADPaintBox()->isVisible());
    EXPECT_FALSE(dlg->LeadImage()->isVisible());
    EXPECT_FALSE(dlg->lblLoadError->isVisible());
    EXPECT_FALSE(dlg->pnlPage->isVisible());
    EXPECT_EQ(dlg->LastOpen(), fo_CAD);
    EXPECT_EQ(dlg->LoadedFileCAD(), folder.path("plan.dxf"));
    EXPECT_EQ(dlg->FilenameEd->text(), folder.path("plan.dxf"));
    EXPECT_EQ(dlg->Page(), 0);
    EXPECT_FALSE(dlg->MultiplePage());
    EXPECT_TRUE(dlg->btnOK->isEnabled());
    EXPECT_TRUE(dlg->OpenFilesBtn->isEnabled());
    // The drawing fills the box: the view was fitted to the box as shown.
    const QRect box = dlg->CADPaintBox()->rect();
    EXPECT_GT(dlg->CADPaintBox()->PictureWidth(), 0);
    EXPECT_LE(dlg->CADPaintBox()->PictureWidth(), box.width() + 1);
}

TEST_F(CadPreviewTest, ADxfTheReaderRefusesShowsUnableToLoadAndIsNotAccepted)
{
    click("broken.dxf");
    EXPECT_TRUE(dlg->lblLoadError->isVisible());
    EXPECT_FALSE(dlg->CADPaintBox()->isVisible());
    EXPECT_FALSE(dlg->btnOK->isEnabled());
    QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    EXPECT_EQ(dlg->ModalResult(), 0);

    // The good drawing after the bad one is previewed, and the bad one after it hides the box again.
    click("plan.dxf");
    EXPECT_FALSE(dlg->lblLoadError->isVisible());
    EXPECT_TRUE(dlg->CADPaintBox()->isVisible());
    EXPECT_TRUE(dlg->btnOK->isEnabled());
    click("broken.dxf");
    EXPECT_FALSE(dlg->CADPaintBox()->isVisible());
    EXPECT_TRUE(dlg->lblLoadError->isVisible());
    EXPECT_TRUE(dlg->LoadedFileCAD().isEmpty());
}

TEST_F(CadPreviewTest, DwfSheetsThatAreNotEmptyAreTheLayoutList)
{
    click("sheets.dwf");
    ASSERT_TRUE(messages.empty());
    ASSERT_EQ(dlg->cmbLayouts->count(), 2);
    EXPECT_EQ(dlg->cmbLayouts->itemText(0), u"A1"_qs);
    EXPECT_EQ(dlg->cmbLayouts->itemText(1), u"A2"_qs);
    EXPECT_TRUE(dlg->pnlPage->isVisible());
    EXPECT_TRUE(dlg->cmbLayouts->isVisible());
    EXPECT_FALSE(dlg->sePage->isVisible());
    EXPECT_EQ(dlg->Page(), 1);
    EXPECT_EQ(dlg->PageCount(), 2);
    EXPECT_EQ(dlg->LoadedPageCAD(), 1);
    EXPECT_TRUE(dlg->MultiplePage());
    EXPECT_TRUE(dlg->OpenPagesBtn->isEnabled());
    const auto *drawing = static_cast<cad::TCADDrawing *>(dlg->CADGraphic());
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(drawing->CurrentLayout, 1);

    // The estimator chooses the second sheet: it is shown at once.
    dlg->cmbLayouts->setCurrentIndex(1);
    Q_EMIT dlg->cmbLayouts->activated(1);
    EXPECT_EQ(drawing->CurrentLayout, 2);
    EXPECT_EQ(dlg->LoadedPageCAD(), 2);
    EXPECT_EQ(dlg->Page(), 2);

    // Page writes the chosen entry only; the layout itself stays.
    dlg->SetPage(1);
    EXPECT_EQ(dlg->cmbLayouts->currentIndex(), 0);
    EXPECT_EQ(drawing->CurrentLayout, 2);
}

TEST_F(CadPreviewTest, ADwfSelectedAgainBeyondItsSheetsShowsTheFirst)
{
    click("sheets.dwf");
    click("plan.dxf");
    // The loaded DWF page is past the list: the preview takes the first entry.
    ASSERT_TRUE(dlg->LoadCAD(folder.path("sheets.dwf"), 2, false));
    dlg->SetLoadedPageCAD(3);
    click("sheets.dwf");
    ASSERT_EQ(dlg->cmbLayouts->count(), 2);
    EXPECT_EQ(dlg->cmbLayouts->currentIndex(), 0);
    EXPECT_EQ(static_cast<cad::TCADDrawing *>(dlg->CADGraphic())->CurrentLayout, 1);
    EXPECT_EQ(dlg->LoadedPageCAD(), 1);
}

TEST_F(CadPreviewTest, TheDrawingIsReadOnTheWorkerAndANewerSelectionWins)
{
    QAbstractItemView *view = dlg->JamShellList1->View();
    const auto press = [&](const char *name) {
        const QModelIndex index = dlg->JamShellList1->Model()->index(folder.path(name));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        // Only the selection message: whatever the worker sends back is left queued.
        QCoreApplication::sendPostedEvents(dlg.get(), MessageEventType(WM_PREVIEW_SELECTED));
    };
    press("plan.dxf");
    // The selection is handled and the read is not in: nothing is shown and nothing may be accepted yet.
    EXPECT_TRUE(dlg->PreviewPending());
    EXPECT_EQ(dlg->CADGraphic(), nullptr);
    EXPECT_FALSE(dlg->CADPaintBox()->isVisible());
    EXPECT_FALSE(dlg->btnOK->isEnabled());
    EXPECT_EQ(dlg->FilenameEd->text(), folder.path("plan.dxf"));

    press("paper.dxf");
    EXPECT_EQ(dlg->FilenameEd->text(), folder.path("paper.dxf"));
    // What the estimator types while the drawing is read is not overwritten when it arrives.
    dlg->FilenameEd->setText(folder.path("pap"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dlg->PreviewPending(); }, 10000));
    QTest::qWait(100);
    EXPECT_EQ(dlg->LoadedFileCAD(), folder.path("paper.dxf"));
    EXPECT_EQ(dlg->FilenameEd->text(), folder.path("pap"));
    EXPECT_TRUE(dlg->CADPaintBox()->isVisible());
    EXPECT_TRUE(dlg->btnOK->isEnabled());
    EXPECT_TRUE(messages.empty());
    // The model is what the preview shows, whatever layout the file was saved on.
    EXPECT_EQ(static_cast<cad::TCADDrawing *>(dlg->CADGraphic())->CurrentLayout, 0);

    // The drawing read on the worker is reused by the loader as one it read itself.
    TGraphic *previewed = dlg->CADGraphic();
    ASSERT_TRUE(dlg->LoadCAD(folder.path("paper.dxf"), 0, false));
    EXPECT_EQ(dlg->CADGraphic(), previewed);
}

TEST_F(CadPreviewTest, DwgDrawingsArePreviewedAndAcceptedWithoutFiles)
{
    if (!QFileInfo::exists(folder.path("sample_2018.dwg")) || !QFileInfo::exists(folder.path("example_2000.dwg")))
        GTEST_SKIP() << "DWG fixtures not found";
    QFileSystemModel *model = dlg->JamShellList1->Model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->index(folder.path("example_2000.dwg")).isValid(); }, 10000));
    click("sample_2018.dwg", 60000);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(dlg->lblLoadError->isVisible());
    EXPECT_TRUE(dlg->CADPaintBox()->isVisible());
    EXPECT_EQ(dlg->LoadedFileCAD(), folder.path("sample_2018.dwg"));
    EXPECT_EQ(dlg->LastOpen(), fo_CAD);
    EXPECT_TRUE(dlg->btnOK->isEnabled());
    EXPECT_FALSE(dlg->OpenFilesBtn->isEnabled()); // a folder of DWG drawings is not opened at once
    const QRect box = dlg->CADPaintBox()->rect();
    EXPECT_GT(dlg->CADPaintBox()->PictureWidth(), 0);
    EXPECT_LE(dlg->CADPaintBox()->PictureWidth(), box.width() + 1);
    ASSERT_NE(dlg->XRefSearchPath(), nullptr);

    // A DWG still being converted is overtaken by the next selection.
    QAbstractItemView *view = dlg->JamShellList1->View();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(model->index(folder.path("example_2000.dwg"))).center());
    QCoreApplication::sendPostedEvents(dlg.get(), MessageEventType(WM_PREVIEW_SELECTED));
    EXPECT_TRUE(dlg->PreviewPending());
    click("plan.dxf");
    QTest::qWait(1500);
    EXPECT_EQ(dlg->LoadedFileCAD(), folder.path("plan.dxf"));
    EXPECT_TRUE(dlg->btnOK->isEnabled());

    // Then the large one on its own.
    click("example_2000.dwg", 60000);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dlg->LoadedFileCAD(), folder.path("example_2000.dwg"));
    EXPECT_TRUE(dlg->CADPaintBox()->isVisible());
}

TEST_F(CadPreviewTest, AMissingReferenceIsAskedAboutOutsideLookupMode)
{
    int asked = 0;
    tvxltest::WhenShown<TdlgResolve>([&](TdlgResolve *resolve) {
        ++asked;
        EXPECT_EQ(resolve->Caption(), u"Missing External Reference - wall.dxf"_qs);
        QTest::mouseClick(resolve->btnIgnoreAll, Qt::LeftButton);
    });
    click("host.dxf");
    EXPECT_EQ(asked, 1);
    // "Ignore All" holds for the rest of the load; the drawing is shown without the reference.
    EXPECT_TRUE(dlg->IgnoreMissingReferences());
    EXPECT_TRUE(dlg->CADPaintBox()->isVisible());
    EXPECT_TRUE(dlg->btnOK->isEnabled());
    EXPECT_TRUE(messages.empty());

    // A lookup asks nothing: it looks for one file only.
    click("plan.dxf");
    dlg->SetIsLookup(true);
    dlg->SetLookupFile(QStringLiteral("other host.dxf"));
    // Any question would be closed here and counted.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *resolve = qobject_cast<TdlgResolve *>(w); resolve && resolve->isVisible()) {
                ++asked;
                resolve->Close();
            }
    });
    watch.start(5);
    click("other host.dxf");
    watch.stop();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(dlg->CADPaintBox()->isVisible());
}

// A name typed into the file-name field is previewed as it comes to match a file, and nothing is asked about its
// missing references while it is typed; the question comes once, when the name is taken with OK or the field is
// left.
TEST_F(CadPreviewTest, AMissingReferenceIsAskedWhenTheTypedNameIsTakenNotWhileItIsTyped)
{
    for (const bool byOk : {false, true}) {
        SCOPED_TRACE(byOk ? "OK" : "focus out");
        int asked = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *resolve = qobject_cast<TdlgResolve *>(w); resolve && resolve->isVisible()) {
                    ++asked;
                    QTest::mouseClick(resolve->btnIgnoreAll, Qt::LeftButton);
                }
        });
        watch.start(5);
        click("plan.dxf");
        dlg->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        dlg->FilenameEd->setFocus();
        // The folder is there already; the name is typed a character at a time.
        dlg->FilenameEd->setText(QDir::cleanPath(folder.dir.path()) + QLatin1Char('/'));
        const QString name = folder.path("host.dxf");
        for (const QChar ch : QStringLiteral("host.dxf")) {
            QTest::keyClick(dlg->FilenameEd, ch.toLatin1());
            ASSERT_TRUE(QTest::qWaitFor([this] { return !dlg->PreviewPending(); }, 10000));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(asked, 0) << "nothing is asked while the name is typed";
        EXPECT_EQ(dlg->LoadedFileCAD(), name) << "the typed name was previewed";
        if (byOk)
            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
        else
            dlg->JamShellList1->View()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, 10000));
        QCoreApplication::processEvents();
        watch.stop();
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(dlg->CADPaintBox()->isVisible());
        EXPECT_EQ(dlg->ModalResult(), byOk ? mrOk : 0);
        dlg->SetModalResult(0);
    }
}

TEST_F(CadPreviewTest, ANewStyleGivesThePreviewThePanelsColour)
{
    for (TTMSStyle style : {tsOffice2019Gray, tsOffice2016White}) {
        dlg->SetTheme(style);
        const QColor panel = dlg->pnlDlgMain->Color() != clNone ? WinColor(dlg->pnlDlgMain->Color())
                                                                : dlg->pnlDlgMain->palette().color(QPalette::Window);
        EXPECT_EQ(dlg->LeadImage()->Color(), panel) << int(style);
        EXPECT_EQ(dlg->CADPaintBox()->palette().color(QPalette::Window), panel) << int(style);
        EXPECT_EQ(dlg->TypeCb->BorderColor(), qint32(StyleFormColor(style))) << int(style);
    }
    EXPECT_NE(dlg->LeadImage()->Color(), QColor(Qt::black));
}
