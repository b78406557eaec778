// The drawing manager's changes to drawings, driven as the estimator drives them: leaving a turned or reduced raster
// (or a turned PDF page) offers it for saving as a PNG that replaces the drawing's file; the CAD display options,
// hatches and layout of the selected drawings; the layer panel per kind of drawing. The control form's rotate flow
// is a fake that turns the shared page and the drawing record, as the takeoff window does.
#include "drawings/manager.h"

#include "core/text_fields.h"
#include "drawings/open_dialog.h"
#include "drawings/small_dialogs.h"
#include "fixtures/dxf_writer.h"
#include "fixtures/pdf_writer.h"
#include "platform/vcl/modal_result.h"
#include "support/modal.h"
#include "support/test_images.h"
#include "ui/message_dialog.h"
#include "ui/themed_controls.h"
#include "viewers/adv_dxf_viewer.h"
#include "viewers/layer_panel.h"
#include "viewers/vector_image.h"
#include "viewers/vector_viewer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QSize pngSize(const QString &path)
{
    return QImageReader(path).size();
}

// Runs action once with the first visible window of type T, for as long as owner lives: a question that never came
// stops being looked for with the case that expected it.
template <class T> void whenShown(QObject *owner, std::function<void(T *)> action)
{
    auto *timer = new QTimer(owner);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        T *found = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!found)
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
                    found = t;
        if (found && found->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(found);
        }
    });
    timer->start();
}

// What the estimator does with the save question and the file chooser.
enum class Answer { Yes, No, Close };

struct SaveScript
{
    Answer answer = Answer::Yes;
    QString saveAs;          // the name typed into the chooser; empty cancels it
    bool dontAskAgain = false;
    bool alwaysSave = false;

    bool asked = false;
    QString proposed;        // what the chooser offered
    QStringList messages;    // "caption: text" of each message shown
    QObject timers;

    // Answers the next save question (and, after Yes, the chooser and a failure's message).
    void arm()
    {
        whenShown<Tdlg_AdvSaveDrawing>(&timers, [this](Tdlg_AdvSaveDrawing *d) {
            asked = true;
            if (dontAskAgain)
                QTest::mouseClick(d->CheckBox1, Qt::LeftButton, {}, QPoint(8, d->CheckBox1->height() / 2));
            if (alwaysSave)
                QTest::mouseClick(d->CheckBox2, Qt::LeftButton, {}, QPoint(8, d->CheckBox2->height() / 2));
            if (answer == Answer::Close) {
                d->close();
                return;
            }
            if (answer == Answer::Yes)
                armChooser();
            QTest::mouseClick(answer == Answer::Yes ? d->btnOK : d->btnCancel, Qt::LeftButton);
        });
    }
    void armChooser()
    {
        whenShown<QFileDialog>(&timers, [this](QFileDialog *f) {
            proposed = f->selectedFiles().value(0);
            if (saveAs.isEmpty()) {
                f->reject();
                return;
            }
            whenShown<TdlgAdvMessage>(&timers, [this](TdlgAdvMessage *m) {
                messages << m->Caption() + QStringLiteral(": ") + m->Message();
                QTest::mouseClick(m->btnOK, Qt::LeftButton);
            });
            f->selectFile(saveAs);
            static_cast<QDialog *>(f)->accept(); // the chooser's own accept, as its Save button runs it
        });
    }
};

class ManagerChangesTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    TNXWDrawingListOS engine;
    std::unique_ptr<TdlgShellOpenAdv> dialog = std::make_unique<TdlgShellOpenAdv>();
    std::unique_ptr<TdlgAdvDwgMgr_OS> m;
    int rotation = 0;          // what the fake rotate flow gives the drawing
    double multiplier = -1;    // what the control form answers to a first opening of a raster

    QString path(const QString &name) const { return dir.filePath(name); }

    QString png(const QString &name, int w = 160, int h = 120)
    {
        const QString p = path(name);
        EXPECT_TRUE(imagingtest::CrossPage(w, h, QImage::Format_RGB32, w / 3, h / 3).save(p, "PNG"));
        return p;
    }

    QString dxf(const QString &name, bool paper = false)
    {
        tvxlfixtures::TDxfWriter w(1, true);
        w.Layer(QStringLiteral("WALLS"), 1);
        w.Line(QStringLiteral("WALLS"), 0, 0, 100, 50);
        if (paper) {
            w.Line(QStringLiteral("WALLS"), 0, 0, 10, 10, true);
            w.Viewport(5, 5, 10, 10, 50, 25, 60, 2);
        }
        const QString p = path(name);
        writeFile(p, w.Finish());
        return p;
    }

    QString pdf(const QString &name, bool layers)
    {
        tvxltest::PdfFixtureWriter w;
        if (layers) {
            const int walls = w.AddObject("<< /Type /OCG /Name (Walls) >>");
            const int notes = w.AddObject("<< /Type /OCG /Name (Notes) >>");
            auto ref = [](int n) { return QByteArray::number(n) + " 0 R"; };
            w.SetCatalogKeys("/OCProperties << /OCGs [" + ref(walls) + " " + ref(notes) + "] /D << /Order [" +
                             ref(walls) + " " + ref(notes) + "] >> >>");
            w.AddPage("/OC /W BDC 0 0 0 RG 2 w 50 50 m 250 50 l 250 150 l S EMC "
                      "/OC /N BDC 0 0 0 RG 1 w 100 100 m 200 100 l S EMC",
                      "0 0 300 200", "/Resources << /Properties << /W " + ref(walls) + " /N " + ref(notes) + " >> >>");
        } else {
            w.AddPage("0 0 0 RG 2 w 50 50 m 250 50 l 250 150 l S", "0 0 300 200");
        }
        const QString p = path(name);
        writeFile(p, w.Finish());
        return p;
    }

    void add(const QString &file, int page = 1)
    {
        engine.AddDrawing(file, page, 4, 4);
        engine.SetDrawingIndex(engine.Count() - 1);
        engine.SetFirstOpen(true);
        engine.SetShowColors(true);
        engine.SetShowThickLines(false);
        engine.SetWhiteBackground(true);
        engine.SetEnableHatches(true);
    }

    // The control form's sequence: settings, events, the drawings, the drawing of the current cell.
    void prepare(int current = 0, bool showPrompt = true, bool alwaysSave = false)
    {
        m = std::make_unique<TdlgAdvDwgMgr_OS>();
        m->SetINIFile(path(QStringLiteral("settings.ini")));
        m->SetINISection(QStringLiteral("Drawing Manager"));
        m->SetUseINI(true);
        m->SetShowClosePrompt(showPrompt);
        m->SetAlwaysSaveChanges(alwaysSave);
        // The takeoff window turns the page in the image it shares with the manager, then the record follows.
        m->OnRotateDrawing = [this](void *) {
            TNXWDrawingListOS *d = m->Drawings();
            d->SetDrawingIndex(m->DrawingIndex());
            ASSERT_TRUE(dialog->LeadImage()->RotateBitmap(rotation, 0xFFFFFF));
            d->SetRotation(rotation);
        };
        // The control form chooses the reduction at a drawing's first opening and keeps it afterwards.
        m->OnResizeTif = [this](double &factor, void *) {
            if (factor != -1)
                return;
            factor = multiplier;
            if (multiplier > 0 && multiplier != 1)
                dialog->ResizeTIF(factor);
        };
        m->SetVisibleTab(1);
        m->SetOpenDialog(dialog.get());
        m->SetPathData(engine.PathData());
        m->ClearDrawingList();
        for (int i = 0; i < engine.Count(); ++i) {
            m->SetDrawingInfo(i, engine.getDrawingInfo(i));
            m->SetCellCount(i, 0);
        }
        m->SetDrawingIndex(current);
    }

    void open(int current = 0, bool showPrompt = true, bool alwaysSave = false)
    {
        prepare(current, showPrompt, alwaysSave);
        m->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m.get()));
        QCoreApplication::processEvents();
    }

    void clickItem(int row, Qt::KeyboardModifiers mods = {})
    {
        QListWidget *lb = m->lbDrawings;
        QTest::mouseClick(lb->viewport(), Qt::LeftButton, mods, lb->visualItemRect(lb->item(row)).center());
    }

    TNXWDrawingListOS &record(int i)
    {
        m->Drawings()->SetDrawingIndex(i);
        return *m->Drawings();
    }
};

} // namespace

// A sheet shown before, whose takeoffs are in the reduced frame its record states, is reopened in the manager and the
// estimator cancels its reduction: it is not shown at full size, and its record keeps the frame.
TEST_F(ManagerChangesTest, ACancelledReductionKeepsTheFrameOfADrawingShownBefore)
{
    add(png(QStringLiteral("a.png")));
    add(png(QStringLiteral("reduced.png")));
    engine.SetFirstOpen(false);
    engine.SetAcrobat_Multiplier(0.9);
    engine.SetDpiX(180);
    engine.SetDpiY(180);
    engine.SetSizeX(144);
    engine.SetSizeY(108);
    open(0);
    // Cancel pressed in the resize's busy dialog: the page keeps its size, and the factor that applies to it is 1.
    m->OnResizeTif = [](double &factor, void *) { factor = 1; };
    const QString before = m->DrawingInfo(1);
    clickItem(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(m->DrawingInfo(1).toStdString(), before.toStdString());
    EXPECT_FALSE(m->LEADViewer->DrawingLoaded());
}

// A sheet whose record is reduced by 0.9, while the loader holds its page at full size (the open dialog previewed the
// file into the image the manager shares): shown in the manager, the page is reduced to the record's frame, once, and
// the record is left as it was; shown again from the page held then, it is not reduced a second time.
TEST_F(ManagerChangesTest, APageHeldAtFullSizeIsShownInItsRecordsReducedFrame)
{
    add(png(QStringLiteral("a.png")));
    const QString sheet = png(QStringLiteral("reduced.png"));
    add(sheet);
    ASSERT_TRUE(dialog->LoadLead(sheet, 1));
    const int dpi = dialog->LeadImage()->BitmapXRes();
    ASSERT_GT(dpi, 0);
    const int reducedDpi = int(std::lround(dpi * 0.9));
    engine.SetFirstOpen(false);
    engine.SetAcrobat_Multiplier(0.9);
    engine.SetDpiX(reducedDpi);
    engine.SetDpiY(reducedDpi);
    engine.SetSizeX(144);
    engine.SetSizeY(108);
    // Shown again, the sheet keeps its file: the question about saving it as a copy is not asked.
    open(0, false);
    // The control form hands the request to the loader, as the takeoff window's reading does.
    m->OnResizeTif = [this](double &factor, void *) { dialog->ResizeTIF(factor); };
    const QString before = m->DrawingInfo(1);
    ASSERT_TRUE(dialog->LoadLead(sheet, 1));
    ASSERT_EQ(dialog->LeadImage()->BitmapWidth(), 160);
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "shown again" : "shown");
        if (again)
            m->LoadSelectedDrawing(true);
        else
            clickItem(1);
        QCoreApplication::processEvents();
        ASSERT_TRUE(m->LEADViewer->DrawingLoaded());
        EXPECT_EQ(m->LEADViewer->SizeX(), 144);
        EXPECT_EQ(m->LEADViewer->SizeY(), 108);
        EXPECT_EQ(m->LEADViewer->DpiX(), reducedDpi);
        EXPECT_EQ(m->DrawingInfo(1).toStdString(), before.toStdString());
    }
}

TEST_F(ManagerChangesTest, LeavingATurnedOrReducedDrawingOffersItAsAPng)
{
    const struct {
        const char *name;
        bool isPdf;
        int rotation;
        double multiplier;
        bool prompt, always;
        Answer answer;
        bool dontAskAgain, alwaysSave;
        bool asked, saved;
        bool promptAfter, alwaysAfter;
    } cases[] = {
        {"unturned, multiplier 1", false, 0, 1, true, false, Answer::Yes, false, false, false, false, true, false},
        {"unturned, multiplier -1", false, 0, -1, true, false, Answer::Yes, false, false, false, false, true, false},
        {"reduced to half, Yes", false, 0, 0.5, true, false, Answer::Yes, false, false, true, true, true, false},
        {"turned, Yes", false, 9000, 1, true, false, Answer::Yes, false, false, true, true, true, false},
        {"turned, No: not asked again", false, 9000, 1, true, false, Answer::No, true, false, true, false, false, false},
        {"turned, closed: nothing stored", false, 9000, 1, true, false, Answer::Close, true, true, true, false, true,
         false},
        {"turned, Yes, always from now on", false, 9000, 1, true, false, Answer::Yes, true, true, true, true, false,
         true},
        {"no prompt, always save", false, 9000, 1, false, true, Answer::Yes, false, false, false, true, false, true},
        {"no prompt, never save", false, 9000, 1, false, false, Answer::Yes, false, false, false, false, false, false},
        {"PDF page turned 90 degrees", true, 9000, 1, true, false, Answer::Yes, false, false, true, true, true, false},
        {"PDF page unturned", true, 0, 1, true, false, Answer::Yes, false, false, false, false, true, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        engine.Clear();
        // Each case its own files: the open dialog keeps the page it read last.
        const QString stem = QString::number(++n);
        const QString subject = c.isPdf ? pdf(stem + QStringLiteral("sheet.pdf"), false)
                                        : png(stem + QStringLiteral("plan.png"));
        add(subject);
        add(png(stem + QStringLiteral("other.png")));
        rotation = c.rotation;
        multiplier = c.multiplier;
        // Opened on the other drawing: the first change of drawing after showing asks nothing.
        open(1, c.prompt, c.always);
        clickItem(0);
        const QSize shown(record(0).SizeX(), record(0).SizeY());
        if (c.rotation != 0) {
            ASSERT_TRUE(m->actRotateDrawing->isEnabled());
            m->actRotateDrawing->trigger();
        }
        const QString before = m->DrawingInfo(0);
        const QString saveAs = path(stem + QStringLiteral("saved.png"));

        auto script = std::make_unique<SaveScript>();
        script->answer = c.answer;
        script->saveAs = saveAs;
        script->dontAskAgain = c.dontAskAgain;
        script->alwaysSave = c.alwaysSave;
        script->arm();
        if (!c.prompt && c.always)
            script->armChooser();
        clickItem(1);
        QTest::qWait(20);
        EXPECT_EQ(script->asked, c.asked);
        EXPECT_EQ(m->DrawingIndex(), 1);
        EXPECT_EQ(QFileInfo::exists(saveAs), c.saved);
        EXPECT_EQ(m->ShowClosePrompt(), c.promptAfter);
        EXPECT_EQ(m->AlwaysSaveChanges(), c.alwaysAfter);
        if (c.saved) {
            // The PNG is the page as it was shown: turned, or at its reduced size.
            const QSize expected = c.rotation == 9000 ? shown.transposed() : shown;
            if (!c.isPdf) {
                EXPECT_EQ(expected, c.rotation ? QSize(120, 160) : QSize(80, 60));
            }
            EXPECT_EQ(pngSize(saveAs), expected);
            TNXWDrawingListOS &r = record(0);
            EXPECT_EQ(QFileInfo(r.FileName()).canonicalFilePath(), QFileInfo(saveAs).canonicalFilePath());
            EXPECT_EQ(r.Page(), 1);
            EXPECT_EQ(r.ViewerType(), tv_Raster);
            EXPECT_EQ(r.Rotation(), 0);
            EXPECT_EQ(r.Acrobat_Multiplier(), 1);
            EXPECT_EQ(QSize(r.SizeX(), r.SizeY()), expected);
            EXPECT_EQ(m->lbDrawings->item(0)->text(), r.getDrawing_Page(0));
            // Shown again, the saved drawing is nothing to save any more.
            script = std::make_unique<SaveScript>();
            script->arm();
            clickItem(0);
            clickItem(1);
            QTest::qWait(20);
            EXPECT_FALSE(script->asked);
        } else {
            EXPECT_EQ(m->DrawingInfo(0), before);
        }
        m.reset();
    }
}

TEST_F(ManagerChangesTest, APageOfAMultiPageFileIsProposedUnderItsPagedNameAndCancellingKeepsTheFile)
{
    imagingtest::TiffSpec spec;
    spec.width = 120;
    spec.height = 80;
    spec.pages = 3;
    spec.sample = [](int x, int y, int, int) { return (x + y) % 7 == 0; };
    const QString tiff = path(QStringLiteral("set.tif"));
    ASSERT_TRUE(imagingtest::WriteTiff(tiff, spec));
    add(tiff, 3);
    add(png(QStringLiteral("other.png")));
    rotation = 18000;
    multiplier = 1;
    open(1);
    clickItem(0);
    m->actRotateDrawing->trigger();
    const QString before = m->DrawingInfo(0);

    SaveScript script; // Yes, then the chooser cancelled
    script.saveAs.clear();
    script.arm();
    clickItem(1);
    QTest::qWait(20);
    EXPECT_TRUE(script.asked);
    EXPECT_EQ(QFileInfo(script.proposed).fileName(), u"set - Page 3.png"_qs);
    EXPECT_EQ(QFileInfo(script.proposed).dir().canonicalPath(), QDir(dir.path()).canonicalPath());
    // Cancelled counts as handled: the drawing keeps its file.
    EXPECT_EQ(m->DrawingInfo(0), before);
    EXPECT_TRUE(script.messages.isEmpty());
}

TEST_F(ManagerChangesTest, AFailedSaveSaysWhyAndLeavesTheRecordAsItWas)
{
    add(png(QStringLiteral("plan.png")));
    add(png(QStringLiteral("other.png")));
    rotation = 9000;
    multiplier = 1;
    open(1);
    clickItem(0);
    m->actRotateDrawing->trigger();
    const QString before = m->DrawingInfo(0);

    SaveScript script;
    script.saveAs = path(QStringLiteral("no such folder/plan.png"));
    script.dontAskAgain = true; // not stored: the question was not settled
    script.arm();
    clickItem(1);
    QTest::qWait(20);
    ASSERT_TRUE(script.asked);
    EXPECT_EQ(script.messages, QStringList{u"Save Drawing Changes: File Open Error"_qs});
    EXPECT_EQ(m->DrawingInfo(0), before);
    EXPECT_TRUE(m->ShowClosePrompt());
    EXPECT_EQ(m->lbDrawings->item(0)->text(), engine.getDrawing_Page(0));
}

TEST_F(ManagerChangesTest, ClosingWithOkChecksTheShownDrawing)
{
    add(png(QStringLiteral("plan.png")));
    rotation = 27000;
    multiplier = 1;
    prepare();
    SaveScript script;
    script.saveAs = path(QStringLiteral("plan turned.png"));
    tvxltest::WhenShown<TdlgAdvDwgMgr_OS>([&](TdlgAdvDwgMgr_OS *d) {
        d->actRotateDrawing->trigger();
        script.arm();
        QTest::mouseClick(d->agbOK, Qt::LeftButton);
    });
    EXPECT_EQ(m->ShowModal(), mrOk);
    EXPECT_TRUE(script.asked);
    EXPECT_EQ(pngSize(script.saveAs), QSize(120, 160));
    EXPECT_EQ(record(0).Rotation(), 0);
    EXPECT_EQ(QFileInfo(record(0).FileName()).fileName(), u"plan turned.png"_qs);
}

TEST_F(ManagerChangesTest, CadOptionsGoToEverySelectedDrawingAndTheViewer)
{
    add(dxf(QStringLiteral("a.dxf")));
    add(dxf(QStringLiteral("b.dxf")));
    add(dxf(QStringLiteral("c.dxf")));
    open();
    clickItem(1);
    clickItem(0, Qt::ControlModifier);
    ASSERT_EQ(m->SelectedViewer(), m->DXFViewer);
    ASSERT_TRUE(m->cbCADThick_Dwg->isEnabled());
    EXPECT_FALSE(m->cbCADThick_Dwg->isChecked());

    const struct {
        QCheckBox *box;
        bool (TNXWDrawingListOS::*stored)() const;
        std::function<bool()> shown;
    } options[] = {
        {m->cbCADThick_Dwg, &TNXWDrawingListOS::ShowThickLines, [this] { return m->DXFViewer->DisplayWeighted(); }},
        {m->cbCADColor_Dwg, &TNXWDrawingListOS::ShowColors, [this] { return m->DXFViewer->DisplayColor(); }},
        {m->cbCADBonW_Dwg, &TNXWDrawingListOS::WhiteBackground,
         [this] { return m->DXFViewer->DisplayWhiteBackground(); }},
    };
    for (const auto &o : options) {
        SCOPED_TRACE(o.box->text().toStdString());
        const bool was = o.box->isChecked();
        QTest::mouseClick(o.box, Qt::LeftButton, {}, QPoint(6, o.box->height() / 2));
        EXPECT_EQ(o.box->isChecked(), !was);
        EXPECT_EQ(m->Drawings()->DrawingIndex(), m->DrawingIndex()); // the shown drawing is current again
        EXPECT_EQ((record(0).*o.stored)(), !was);
        EXPECT_EQ((record(1).*o.stored)(), !was);
        EXPECT_EQ((record(2).*o.stored)(), was); // not selected
        EXPECT_EQ(o.shown(), !was);
    }
}

TEST_F(ManagerChangesTest, HatchesAndTheLayoutAreKeptWithTheDrawing)
{
    add(dxf(QStringLiteral("plan.dxf"), true));
    add(png(QStringLiteral("other.png")));
    open();
    ASSERT_EQ(m->SelectedViewer(), m->DXFViewer);
    ASSERT_TRUE(m->actCADShowHatches->isChecked());
    EXPECT_EQ(m->actCADShowHatches->property("ImageIndex").toInt(), 28);

    QTest::mouseClick(m->agbCADShowHatches, Qt::LeftButton);
    EXPECT_FALSE(m->actCADShowHatches->isChecked());
    EXPECT_FALSE(m->agbCADShowHatches->isChecked());
    EXPECT_EQ(m->actCADShowHatches->property("ImageIndex").toInt(), 29);
    EXPECT_FALSE(m->DXFViewer->EnableHatches());
    EXPECT_FALSE(record(0).EnableHatches());

    ASSERT_EQ(m->cmbLayouts->count(), 2);
    const int other = m->cmbLayouts->currentIndex() == 0 ? 1 : 0;
    m->cmbLayouts->setCurrentIndex(other);
    Q_EMIT m->cmbLayouts->activated(other);
    EXPECT_EQ(record(0).LayoutIndex(), other);
    EXPECT_EQ(m->DXFViewer->CurrentLayout(), m->DXFViewer->getLayouts(m->cmbLayouts->itemData(other).toInt()));

    // Shown again, the drawing comes back with both.
    clickItem(1);
    clickItem(0);
    EXPECT_EQ(m->cmbLayouts->currentIndex(), other);
    EXPECT_FALSE(m->actCADShowHatches->isChecked());
    EXPECT_EQ(m->actCADShowHatches->property("ImageIndex").toInt(), 29);
    EXPECT_FALSE(m->DXFViewer->EnableHatches());
}

TEST_F(ManagerChangesTest, TheLayerPanelShowsForCadAndLayeredVectorPagesWhileShowLayersIsChecked)
{
    add(dxf(QStringLiteral("plan.dxf")));
    add(pdf(QStringLiteral("layered.pdf"), true));
    add(pdf(QStringLiteral("plain.pdf"), false));
    add(png(QStringLiteral("scan.png")));
    open();
    const struct {
        const char *name;
        int item;
        bool shownWithShowLayers;
    } kinds[] = {
        {"CAD drawing", 0, true},
        {"vector page with layers", 1, true},
        {"vector page without layers", 2, false},
        {"raster", 3, false},
    };
    for (const bool showLayers : {true, false}) {
        // Offered only while a drawing with layers is shown.
        clickItem(0);
        if (m->actShowLayers->isChecked() != showLayers)
            m->actShowLayers->trigger();
        ASSERT_EQ(m->actShowLayers->isChecked(), showLayers);
        for (const auto &k : kinds) {
            SCOPED_TRACE(std::string(k.name) + (showLayers ? ", Show Layers" : ", no Show Layers"));
            clickItem(k.item);
            EXPECT_EQ(m->LayerPanel->isVisible(), showLayers && k.shownWithShowLayers);
            if (k.item == 1) {
                EXPECT_EQ(record(1).ViewerType(), tv_Vector);
            }
        }
    }
    // The panel's close button unchecks "Show Layers".
    clickItem(0);
    m->actShowLayers->trigger();
    ASSERT_TRUE(m->LayerPanel->isVisible());
    m->LayerPanel->OnCloseClick(m->LayerPanel);
    EXPECT_FALSE(m->actShowLayers->isChecked());
    EXPECT_FALSE(m->LayerPanel->isVisible());
}

TEST_F(ManagerChangesTest, ADualScaleGoesToTheOtherSelectedDrawingsAsItIs)
{
    for (const char *n : {"a.png", "b.png", "c.png"})
        add(png(QString::fromLatin1(n)));
    prepare();
    m->OnScaleDrawing = [this](int, void *) {
        TNXWDrawingListOS *d = m->Drawings();
        d->SetDrawingIndex(m->DrawingIndex());
        d->SetDualScale(true);
        d->SetScale(QStringLiteral("1:50"));
        d->SetFactor(50);
        d->SetScaleY(QStringLiteral("1:100"));
        d->SetFactorY(100);
    };
    m->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m.get()));
    clickItem(1);
    clickItem(0, Qt::ControlModifier);
    clickItem(2, Qt::ControlModifier);
    QTest::mouseClick(m->btnScaleDrawing, Qt::LeftButton);
    for (int i = 0; i < 3; ++i) {
        TNXWDrawingListOS &r = record(i);
        EXPECT_TRUE(r.DualScale()) << i;
        EXPECT_EQ(r.Scale(), u"1:50"_qs) << i;
        EXPECT_EQ(r.ScaleY(), u"1:100"_qs) << i;
        EXPECT_EQ(r.FactorY(), 100) << i;
    }
    // The scaled drawing (the focused item, clicked last) alone stays selected and shown.
    EXPECT_EQ(m->lbDrawings->selectedItems().size(), 1);
    EXPECT_EQ(m->DrawingIndex(), 2);
}

TEST_F(ManagerChangesTest, RotateShowsTheStoredRotationOfTheDrawingReadAgain)
{
    add(png(QStringLiteral("plan.png")));
    rotation = 9000;
    open();
    EXPECT_EQ(m->LEADViewer->Rotation(), 0);
    m->actRotateDrawing->trigger();
    EXPECT_EQ(m->LEADViewer->Rotation(), 9000);
    EXPECT_EQ(m->SelectedViewer(), m->LEADViewer);
    EXPECT_EQ(QSize(m->LEADViewer->SizeX(), m->LEADViewer->SizeY()), QSize(120, 160));
}

TEST_F(ManagerChangesTest, LayerStringsShorterOrLongerThanTheLayersAreReadAsFarAsTheyGo)
{
    tvxlfixtures::TDxfWriter w(1, true);
    w.Layer(QStringLiteral("WALLS"), 1);
    w.Layer(QStringLiteral("DOORS"), 3);
    w.Line(QStringLiteral("0"), 0, 0, 5, 5);
    w.Line(QStringLiteral("WALLS"), 0, 0, 100, 50);
    w.Line(QStringLiteral("DOORS"), 10, 0, 10, 50);
    writeFile(path(QStringLiteral("plan.dxf")), w.Finish());
    add(path(QStringLiteral("plan.dxf")));
    add(png(QStringLiteral("other.png")));
    open(1);
    clickItem(0);
    ASSERT_EQ(m->SelectedViewer(), m->DXFViewer);
    const int count = m->DXFViewer->LayerCount();
    ASSERT_GE(count, 3);
    for (const QString &stored : {QStringLiteral("0"), QStringLiteral("0") + QString(500, QLatin1Char('1'))}) {
        SCOPED_TRACE(stored.size());
        record(0).SetLayersVisible(stored);
        clickItem(1);
        clickItem(0);
        EXPECT_FALSE(m->DXFViewer->getLayerVisible(0));
        for (int l = 1; l < count; ++l)
            EXPECT_TRUE(m->DXFViewer->getLayerVisible(l)) << l;
        EXPECT_EQ(record(0).LayersVisible().left(count), QStringLiteral("0") + QString(count - 1, QLatin1Char('1')));
    }
}

TEST_F(ManagerChangesTest, ClicksInContextHelpModeChangeNoOptionAndOpenNoLayoutList)
{
    add(dxf(QStringLiteral("plan.dxf"), true));
    open();
    ASSERT_EQ(m->SelectedViewer(), m->DXFViewer);
    const bool thick = record(0).ShowThickLines();
    QTest::mouseClick(m->asbHelp, Qt::LeftButton);
    ASSERT_TRUE(m->ContextHelpMode());
    QTest::mouseClick(m->cbCADThick_Dwg, Qt::LeftButton, {}, QPoint(6, m->cbCADThick_Dwg->height() / 2));
    EXPECT_FALSE(m->ContextHelpMode());
    EXPECT_EQ(m->cbCADThick_Dwg->isChecked(), thick);
    EXPECT_EQ(record(0).ShowThickLines(), thick);

    const int layout = m->cmbLayouts->currentIndex();
    QTest::mouseClick(m->asbHelp, Qt::LeftButton);
    QTest::mouseClick(m->cmbLayouts, Qt::LeftButton);
    EXPECT_FALSE(m->ContextHelpMode());
    EXPECT_FALSE(m->cmbLayouts->view()->isVisible());
    EXPECT_EQ(m->cmbLayouts->currentIndex(), layout);
    EXPECT_EQ(record(0).LayoutIndex(), layout);

    // "Show Hatches" by its key in help mode: the topic only.
    QTest::mouseClick(m->asbHelp, Qt::LeftButton);
    m->actCADShowHatches->trigger();
    EXPECT_FALSE(m->ContextHelpMode());
    EXPECT_TRUE(m->actCADShowHatches->isChecked());
    EXPECT_TRUE(m->DXFViewer->EnableHatches());
    EXPECT_TRUE(record(0).EnableHatches());
}

// The layer strings of a CAD drawing through the manager: a first showing takes the layers as the file has them
// (a frozen layer frozen, a layer switched off hidden, both in the viewer and in the stored strings the panel
// reads); clicks in the panel's columns write the strings back, and showing the drawing again restores them.
TEST_F(ManagerChangesTest, CadLayerStringsStartAsTheFileHasThemAndFollowThePanel)
{
    tvxlfixtures::TDxfWriter w(1, true);
    w.Layer(QStringLiteral("WALLS"), 1);
    w.Layer(QStringLiteral("DOORS"), 3);
    w.Layer(QStringLiteral("NOTES"), 5);
    w.Line(QStringLiteral("WALLS"), 0, 0, 100, 50);
    w.Line(QStringLiteral("DOORS"), 10, 0, 10, 50);
    w.Line(QStringLiteral("NOTES"), 20, 0, 20, 50);
    QByteArray bytes = w.Finish();
    // DOORS frozen (flags 1), NOTES off (a negative colour).
    bytes.replace("2\nDOORS\n70\n0\n", "2\nDOORS\n70\n1\n");
    bytes.replace("2\nNOTES\n70\n0\n62\n5\n", "2\nNOTES\n70\n0\n62\n-5\n");
    writeFile(path(QStringLiteral("plan.dxf")), bytes);
    add(path(QStringLiteral("plan.dxf")));
    add(png(QStringLiteral("other.png")));
    open(0);
    ASSERT_EQ(m->SelectedViewer(), m->DXFViewer);
    const auto layer = [this](const char *name) {
        for (int l = 0; l < m->DXFViewer->LayerCount(); ++l)
            if (m->DXFViewer->getLayerName(l) == QLatin1String(name))
                return l;
        return -1;
    };
    const int walls = layer("WALLS"), doors = layer("DOORS"), notes = layer("NOTES");
    ASSERT_GE(std::min({walls, doors, notes}), 0);
    const auto at = [](const QString &s, int l) { return l < s.size() ? s.at(l) : QChar(); };

    EXPECT_TRUE(m->DXFViewer->getIsFrozen(doors));
    EXPECT_FALSE(m->DXFViewer->getLayerVisible(notes));
    EXPECT_TRUE(m->DXFViewer->getLayerVisible(walls));
    EXPECT_EQ(at(record(0).LayersVisible(), notes), u'0');
    EXPECT_EQ(at(record(0).LayersVisible(), walls), u'1');

    // WALLS hidden and DOORS thawed by clicks in the panel: both strings are written.
    ASSERT_TRUE(m->LayerPanel->isVisible());
    TAdvStringGrid *grid = m->LayerPanel->asgLayers;
    const auto click = [grid](int row, int col) {
        const QRect r = grid->visualRect(grid->model()->index(row, col));
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    };
    click(m->LayerPanel->RowOfLayer(walls), m->LayerPanel->VisibleCol());
    click(m->LayerPanel->RowOfLayer(doors), m->LayerPanel->FrozenCol());
    EXPECT_FALSE(m->DXFViewer->getLayerVisible(walls));
    EXPECT_FALSE(m->DXFViewer->getIsFrozen(doors));
    EXPECT_EQ(at(record(0).LayersVisible(), walls), u'0');
    EXPECT_EQ(at(record(0).LayersFrozen(), doors), u'0');
    EXPECT_EQ(at(record(0).LayersFrozen(), walls), u'0');
    EXPECT_FALSE(m->DXFViewer->getIsFrozen(walls));

    // Away and back: the stored visibility holds, the file's off layer stays off.
    clickItem(1);
    clickItem(0);
    ASSERT_EQ(m->SelectedViewer(), m->DXFViewer);
    EXPECT_FALSE(m->DXFViewer->getLayerVisible(walls));
    EXPECT_FALSE(m->DXFViewer->getLayerVisible(notes));
    EXPECT_TRUE(m->DXFViewer->getLayerVisible(doors));
}
