// The open-drawing dialog driven as the estimator drives it: clicks on the file list, the posted selection message
// and the page timer, Enter and double clicks, the place buttons and the history, settings after OK and Cancel.
#include "drawings/open_dialog.h"
#include "fixtures/pdf_writer.h"
#include "platform/help/help.h"
#include "platform/ini/ini_file.h"
#include "platform/common/scope_guard.h"
#include "platform/shellbrowser/shell_browser.h"
#include "support/modal.h"
#include "support/small_screen.h"
#include "support/test_images.h"
#include "ui/mru_list.h"
#include "ui/themed_controls.h"
#include "viewers/vector_image.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QScreen>
#include <QLineEdit>
#include <QListView>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>


namespace {

using tvxltest::WhenShown;

const QString kControlFilter = QStringLiteral(
    "AutoCAD DWF |*.dwf|AutoCAD DWG |*.dwg|AutoCAD DXF |*.dxf|CALS |*.cal|Hewlett-Packard HPGL |*.plt|LEAD CMP "
    "|*.cmp|JPEG |*.jpeg;*.jpg|Portable Document |*.pdf|Portable Network Graphics |*.png|PostScript |*.eps;*.ps|"
    "Tagged Image File (TIFF) |*.tif;*.tiff|Windows Bitmap |*.bmp|Windows Metafile |*.wmf|All |*.*|");

// Each ASSERT here returns only from this helper, not from the test that called it. The file is
// closed when f goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The folder the estimator browses: a two-page TIFF, a TIFF of 300 x 200 dpi, a two-page PDF, a DXF, "plan=1.tif",
// a corrupt TIFF, a PostScript file, a text file and a sub-folder.
struct DrawingFolder
{
    // Each test gets its own copy of the folder, so a test may add or delete files without
    // touching any other test.
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }

    DrawingFolder()
    {
        imagingtest::TiffSpec spec;
        spec.pages = 2;
        // The set pixels depend on the page, so the two pages differ. At x = 1, y = 1, page 0
        // gives 2 % 3, which is unset, while page 1 gives 3 % 3, which is set.
        spec.sample = [](int x, int y, int, int page) { return (x * (page + 1) + y) % 3 == 0; };
        EXPECT_TRUE(imagingtest::WriteTiff(path("two pages.tif"), spec));
        // Written before pages drops to 1, so "plan=1.tif" also has two pages.
        EXPECT_TRUE(imagingtest::WriteTiff(path("plan=1.tif"), spec));
        spec.pages = 1;
        EXPECT_TRUE(imagingtest::WriteTiff(path("single.tif"), spec));
        EXPECT_TRUE(imagingtest::WriteUnequalDpiTiff(path("unequal.tif")));
        // The length is given explicitly so the embedded zero byte and everything after it are
        // written; a bare char pointer would stop at that zero.
        writeFile(path("corrupt.tif"), QByteArray("II*\0garbage that is no image at all", 36));
        tvxltest::PdfFixtureWriter pdf;
        // Both pages share one 400 by 300 box but stroke different diagonals, so a page change
        // visibly changes the preview.
        pdf.AddPage("0 0 m 300 300 l S", "0 0 400 300");
        pdf.AddPage("0 300 m 300 0 l S", "0 0 400 300");
        writeFile(path("two pages.pdf"), pdf.Finish());
        // An entities section with nothing in it: a readable drawing with no content.
        writeFile(path("plan.dxf"), "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
        writeFile(path("notes.ps"), "%!PS\nshowpage\n");
        writeFile(path("readme.txt"), "text");
        // The sub-folder gives the tests a folder to type, open and start from.
        QDir(dir.path()).mkdir(QStringLiteral("sub"));
    }
};

// One message raised by the dialog or its image control. The fixture keeps the two sources in
// separate vectors, in the order they arrived.
struct Message
{
    QString caption, text;
};

class OpenDialogTest : public ::testing::Test
{
protected:
    // The owner handler records each message and answers it with the fixture's answer field, so a
    // test picks Yes or No before the click. The image handler only records. Look-for-invalid
    // starts on, so "plan=1.tif" is refused until a test turns it off.
    void SetUp() override
    {
        ini = settingsDir.filePath(u"user.ini"_qs);
        dlg = std::make_unique<TdlgShellOpenAdv>();
        dlg->OnMessageEvent = [this](const QString &c, const QString &t, TMsgDlgType, TMsgDlgButtons, qint32,
                                     TMsgDlgBtn, qint32 &r, void *) {
            owner.push_back({c, t});
            r = answer;
        };
        dlg->LeadImage()->OnMessageEvent = [this](const QString &c, const QString &t, TMsgDlgType, TMsgDlgButtons,
                                                  qint32, TMsgDlgBtn, qint32 &, void *) { image.push_back({c, t}); };
        dlg->SetFilter(kControlFilter);
        dlg->SetFilterIndex(13);
        dlg->SetLookForInvalid(true);
    }

    void TearDown() override
    {
        // Resets the cursor so a help-mode cursor left by the context-help test cannot leak into
        // the next test.
        SetScreenCursor(crDefault);
        // The dialog is destroyed before the temporary folders it may still be watching.
        dlg.reset();
    }

    // Only the tests that read or write the INI file call this; the rest leave the file alone.
    void useSettings()
    {
        dlg->SetINIFile(ini);
        dlg->SetINISection(u"Open Dialog"_qs);
        dlg->SetUseINI(true);
    }

    // Shows the dialog on the folder and waits until the list is read.
    void show(const QString &folder)
    {
        dlg->SetInitialPath(folder);
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        waitForList(folder);
    }

    // Waits for three things: the list shows the folder, the model has nothing more to fetch, and
    // the model holds at least as many rows as the disk. The disk count is taken at call time, so
    // files written just before are included; "." and ".." are left out of it.
    void waitForList(const QString &folder)
    {
        QFileSystemModel *model = dlg->JamShellList1->Model();
        const int entries = int(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
        ASSERT_TRUE(QTest::qWaitFor([&] {
            // Path() is compared against the cleaned form, so a folder given with a trailing
            // separator still matches.
            return dlg->JamShellList1->Path() == QDir::cleanPath(folder) &&
                   !model->canFetchMore(model->index(folder)) && model->rowCount(model->index(folder)) >= entries;
        }, 10000));
    }

    QModelIndex item(const QString &name) const
    {
        // Resolved against the list's current folder, so the index is invalid once the list has
        // moved to another folder.
        return dlg->JamShellList1->Model()->index(QDir(dlg->JamShellList1->Path()).filePath(name));
    }

    QAbstractItemView *view() const { return dlg->JamShellList1->View(); }

    // A click on the item, then the posted selection message and any preview read on the worker.
    void click(const QString &name)
    {
        const QModelIndex index = item(name);
        ASSERT_TRUE(index.isValid()) << name.toStdString();
        // Scrolled into view first, so the rectangle lies inside the viewport and the click lands
        // on the item.
        view()->scrollTo(index);
        const QRect r = view()->visualRect(index);
        ASSERT_TRUE(r.isValid()) << name.toStdString();
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, r.center());
        // A click alone only posts the selection message. Settle lets the message and the preview
        // it starts finish before the caller asserts.
        settle();
    }

    void settle()
    {
        // After the pending preview ends, processEvents runs the handlers queued by its result,
        // such as button states and labels.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !dlg->PreviewPending(); }, 10000));
        QCoreApplication::processEvents();
    }

    void pressEnterOnList()
    {
        // Enter on the list is how these tests ask to open the selected item, the same as a double
        // click.
        QTest::keyClick(view(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    bool okEnabled() const { return dlg->btnOK->isEnabled(); }

    QTemporaryDir settingsDir;
    QString ini;
    DrawingFolder folder;
    std::unique_ptr<TdlgShellOpenAdv> dlg;
    std::vector<Message> owner, image;
    // The value the owner handler returns for every message. It stays 0 unless a test sets mrNo or
    // mrYes.
    int answer = 0;
};

TEST_F(OpenDialogTest, TwoPageTiffPreviewsWithItsPagePanelAndThePageTimerLoadsPageTwo)
{
    show(folder.dir.path());
    click(u"two pages.tif"_qs);
    EXPECT_TRUE(dlg->LeadImage()->isVisible());
    EXPECT_FALSE(dlg->lblLoadError->isVisible());
    EXPECT_TRUE(dlg->pnlPage->isVisible());
    EXPECT_EQ(dlg->sePage->maximum(), 2);
    EXPECT_EQ(dlg->sePage->value(), 1);
    EXPECT_EQ(dlg->FilenameEd->text(), folder.path("two pages.tif"));
    EXPECT_TRUE(okEnabled());
    EXPECT_TRUE(dlg->OpenPagesBtn->isEnabled());
    EXPECT_TRUE(dlg->OpenFilesBtn->isEnabled());
    EXPECT_EQ(dlg->LoadedFileLEAD(), folder.path("two pages.tif"));
    EXPECT_EQ(dlg->LastOpen(), fo_LEAD);
    // Kept to show below that page two is read at the same width.
    const int width1 = dlg->LeadImage()->BitmapWidth();

    // The estimator types a page: nothing loads until the timer fires, and OK waits for it.
    dlg->sePage->setFocus();
    // Up raises the spin from 1 to 2. Until the page timer fires, page 1 stays loaded and OK is
    // disabled.
    QTest::keyClick(dlg->sePage, Qt::Key_Up);
    EXPECT_FALSE(okEnabled());
    EXPECT_EQ(dlg->LoadedPageLEAD(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->LoadedPageLEAD() == 2; }, 10000));
    settle();
    EXPECT_EQ(dlg->Page(), 2);
    EXPECT_EQ(dlg->PageCount(), 2);
    EXPECT_EQ(dlg->LeadImage()->BitmapWidth(), width1);
    EXPECT_TRUE(okEnabled());
    EXPECT_TRUE(owner.empty() && image.empty());
}

TEST_F(OpenDialogTest, APageTypedBeyondTheLastLoadsTheLastPage)
{
    show(folder.dir.path());
    click(u"two pages.tif"_qs);
    // Raising the maximum first lets 7 through as a change. Lowering it back clamps the spin, and
    // the load must still land on the last page, 2, rather than fail.
    dlg->sePage->setMaximum(9); // typed text beyond the spin's range reaches the timer as a larger value
    dlg->sePage->setValue(7);
    dlg->sePage->setMaximum(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->LoadedPageLEAD() == 2; }, 10000));
    settle();
    EXPECT_EQ(dlg->sePage->value(), 2);
}

// A drawing that cannot be loaded says why in the preview area, with no message box while the estimator may
// still be choosing or typing; only asking to open it (Enter, a double click) brings the message, naming the file.
TEST_F(OpenDialogTest, RefusedFilesSayWhyInThePreviewAndOnlyOpeningThemBringsAMessageNamingTheFile)
{
    show(folder.dir.path());
    // The file has unequal horizontal and vertical resolutions, so it is refused with the reason
    // in the preview label. Neither handler may show a message while the estimator is only
    // selecting.
    click(u"unequal.tif"_qs);
    EXPECT_TRUE(image.empty());
    EXPECT_TRUE(owner.empty());
    EXPECT_TRUE(dlg->lblLoadError->isVisible());
    EXPECT_TRUE(dlg->lblLoadError->text().startsWith(u"Unable to Load Drawing"_qs));
    EXPECT_TRUE(dlg->lblLoadError->text().contains(
        u"horizontal resolution of 300 dpi and a vertical resolution of 200 dpi."_qs)) << dlg->lblLoadError->text().toStdString();
    EXPECT_FALSE(dlg->LeadImage()->isVisible());
    EXPECT_FALSE(okEnabled());
    // Enter asks to open the file. Nothing is accepted, and exactly one owner message names the
    // file and the same reason.
    pressEnterOnList();
    EXPECT_EQ(dlg->ModalResult(), 0);
    ASSERT_EQ(owner.size(), 1u);
    EXPECT_EQ(owner[0].caption, u"Error Opening Drawing"_qs);
    EXPECT_TRUE(owner[0].text.contains(u"unequal.tif"_qs)) << owner[0].text.toStdString();
    EXPECT_TRUE(owner[0].text.contains(u"vertical resolution of 200 dpi"_qs));
    // A double click is the other way to ask to open, and it must not accept either.
    QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(item(u"unequal.tif"_qs)).center());
    settle();
    EXPECT_EQ(dlg->ModalResult(), 0);
    EXPECT_FALSE(okEnabled()) << "selecting the refused file again must not make it acceptable";

    // The owner count is noted so the click on the corrupt file can be shown to add no message.
    const size_t before = owner.size();
    click(u"corrupt.tif"_qs);
    EXPECT_EQ(owner.size(), before);
    EXPECT_TRUE(image.empty());
    EXPECT_TRUE(dlg->lblLoadError->isVisible());
    EXPECT_TRUE(dlg->lblLoadError->text().contains(u"occurred opening the drawing file"_qs))
        << dlg->lblLoadError->text().toStdString();
    EXPECT_FALSE(okEnabled());
    pressEnterOnList();
    EXPECT_EQ(dlg->ModalResult(), 0);
    ASSERT_EQ(owner.size(), before + 1);
    EXPECT_TRUE(owner.back().text.contains(u"corrupt.tif"_qs));
    EXPECT_TRUE(image.empty());
}

// A CAD file the readers refuse says why, as a raster or PDF file does: the reader's reason (with the line or the
// byte where it went wrong) under "Unable to Load Drawing", and again, naming the file, when it is opened.
TEST_F(OpenDialogTest, CorruptCadFilesSayWhatWasWrongAndWhere)
{
    const struct
    {
        const char *File;
        QByteArray Bytes;
        const char *Reason; // what the preview and the message must tell
    } cases[] = {
        {"cut.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n", "value missing at line 9"},
        {"garbled.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\nxx\n0\n0\nENDSEC\n0\nEOF\n", "Invalid DXF file"},
        {"garbled.dwg", QByteArray("AC1027") + QByteArray(2000, '\x5a'), "The DWG drawing cannot be read"},
    };
    for (const auto &c : cases)
        writeFile(folder.path(c.File), c.Bytes);
    show(folder.dir.path());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        const QString name = QString::fromLatin1(c.File);
        click(name);
        // The wait is longer than the 10 seconds used elsewhere, since reading a DWG may involve
        // starting a converter.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->lblLoadError->isVisible(); }, 60000));
        const QString shown = dlg->lblLoadError->text();
        // The test is skipped only when no converter could run. The DWG case is last in the table,
        // so the DXF cases have already been checked by then.
        if (name.endsWith(u".dwg"_qs) && (shown.contains(u"needs the converter"_qs) ||
                                           shown.contains(u"could not be started"_qs))) {
            // The DWG case is the last: the DXF cases have been checked.
            GTEST_SKIP() << "No DWG converter here, the garbled DWG was not read: " << shown.toStdString();
        }
        EXPECT_TRUE(shown.startsWith(u"Unable to Load Drawing\n\n"_qs)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromLatin1(c.Reason))) << shown.toStdString();
        EXPECT_FALSE(okEnabled());
        const size_t before = owner.size();
        pressEnterOnList();
        EXPECT_EQ(dlg->ModalResult(), 0);
        ASSERT_EQ(owner.size(), before + 1);
        EXPECT_TRUE(owner.back().text.contains(name)) << owner.back().text.toStdString();
        EXPECT_TRUE(owner.back().text.contains(QString::fromLatin1(c.Reason))) << owner.back().text.toStdString();
    }
}

TEST_F(OpenDialogTest, AFileDeletedBeforeItsPreviewGivesOneMessageAndNoAcceptance)
{
    show(folder.dir.path());
    // Selected and removed before the posted message runs: the worker finds nothing to read.
    const QModelIndex index = item(u"single.tif"_qs);
    const QRect r = view()->visualRect(index);
    // Press and release are split so the file is removed in between. The selection handled after
    // the release finds nothing to read.
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, r.center());
    QFile::remove(folder.path("single.tif"));
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, r.center());
    settle();
    // At most one message in total across both handlers, whichever one reports the missing file.
    EXPECT_LE(owner.size() + image.size(), 1u);
    EXPECT_NE(dlg->LoadedFileLEAD(), folder.path("single.tif"));
    // The list may have moved on to another item once the file vanished; the vanished one is never accepted.
    if (dlg->FileName() == folder.path("single.tif") || dlg->FileName().isEmpty()) {
        pressEnterOnList();
        EXPECT_EQ(dlg->ModalResult(), 0);
    } else {
        EXPECT_NE(dlg->FileName(), folder.path("single.tif"));
    }
}

TEST_F(OpenDialogTest, AnEqualSignInTheNameIsRefusedOnlyWhileLookForInvalid)
{
    show(folder.dir.path());
    // Unlike a load error, the equal-sign refusal appears as a message as soon as the file is
    // selected, and it disables both OK and the open-files button.
    click(u"plan=1.tif"_qs);
    ASSERT_EQ(owner.size(), 1u);
    EXPECT_EQ(owner[0].caption, u"Invalid Filename"_qs);
    EXPECT_EQ(owner[0].text, u"The selected filename (plan=1.tif) contains an equal sign (=). Tallyvane XL can not "
                             "process filenames containing an equal sign. Please change the file name."_qs);
    EXPECT_FALSE(okEnabled());
    EXPECT_FALSE(dlg->OpenFilesBtn->isEnabled());
    pressEnterOnList();
    EXPECT_EQ(dlg->ModalResult(), 0);

    dlg->SetLookForInvalid(false);
    // A different file is selected first, because selecting the same file again does not re-check
    // it (see the reload test below).
    click(u"single.tif"_qs);
    click(u"plan=1.tif"_qs);
    EXPECT_TRUE(okEnabled());
    pressEnterOnList();
    EXPECT_EQ(dlg->ModalResult(), mrOk);
    EXPECT_EQ(dlg->FileName(), folder.path("plan=1.tif"));
    EXPECT_EQ(dlg->InitialPath(), folder.dir.path());
}

TEST_F(OpenDialogTest, PdfPreviewsThroughThePdfLibraryWithItsPages)
{
    // With vector reading enabled, a PDF previews through the vector path with its page count.
    // Without it, as the next test shows, the PDF is accepted but shows no preview.
    dlg->SetEnableVector(true);
    show(folder.dir.path());
    click(u"two pages.pdf"_qs);
    EXPECT_TRUE(owner.empty() && image.empty());
    EXPECT_TRUE(dlg->LeadImage()->isVisible());
    EXPECT_EQ(dlg->LastOpen(), fo_Vector);
    EXPECT_EQ(dlg->LoadedFileVector(), folder.path("two pages.pdf"));
    EXPECT_EQ(dlg->LoadedPageVector(), 1);
    EXPECT_TRUE(dlg->pnlPage->isVisible());
    EXPECT_EQ(dlg->sePage->maximum(), 2);
    EXPECT_TRUE(okEnabled());
    EXPECT_TRUE(dlg->OpenPagesBtn->isEnabled());

    QTest::keyClick(dlg->sePage, Qt::Key_Up);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->LoadedPageVector() == 2; }, 10000));
    EXPECT_TRUE(okEnabled());
    EXPECT_TRUE(dlg->MultiplePage());

    // A raster after the PDF answers its own page count, not the PDF's.
    click(u"single.tif"_qs);
    EXPECT_EQ(dlg->LastOpen(), fo_LEAD);
    EXPECT_FALSE(dlg->pnlPage->isVisible());
    EXPECT_FALSE(dlg->MultiplePage());
}

TEST_F(OpenDialogTest, PdfWithoutAnEngineShowsNoPreviewYetIsAccepted)
{
    show(folder.dir.path());
    click(u"two pages.pdf"_qs);
    EXPECT_FALSE(dlg->LeadImage()->isVisible());
    EXPECT_FALSE(dlg->lblLoadError->isVisible());
    EXPECT_TRUE(okEnabled());
    QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    EXPECT_EQ(dlg->ModalResult(), mrOk);
    // A plain OK leaves both "load all" choices off.
    EXPECT_FALSE(dlg->LoadAllPages());
    EXPECT_FALSE(dlg->LoadAllFiles());
}

TEST_F(OpenDialogTest, PostScriptAndFoldersAreNeitherPreviewedNorAccepted)
{
    show(folder.dir.path());
    click(u"notes.ps"_qs);
    EXPECT_FALSE(dlg->LeadImage()->isVisible());
    // The file is not a drawing, so the name box stays empty and Enter accepts nothing.
    EXPECT_TRUE(dlg->FilenameEd->text().isEmpty());
    pressEnterOnList();
    EXPECT_EQ(dlg->ModalResult(), 0);
    // OK on a file that is no drawing goes to the typed name: a folder typed there is opened.
    dlg->FilenameEd->setText(u"sub"_qs);
    QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    EXPECT_EQ(dlg->ModalResult(), 0);
    EXPECT_EQ(dlg->JamShellList1->Path(), folder.path("sub"));
}

TEST_F(OpenDialogTest, TheFileTypeListFiltersTheListAndLetsShortcutsThrough)
{
    show(folder.dir.path());
    // Combo indexes start at 0, so index 10 is the eleventh entry, the TIFF one. The file list
    // receives its patterns plus ";*.lnk".
    dlg->TypeCb->setCurrentIndex(10);
    EXPECT_EQ(dlg->JamShellList1->Filter(), QStringList{u"*.tif;*.tiff;*.lnk"_qs});
    dlg->TypeCb->setCurrentIndex(1);
    EXPECT_EQ(dlg->JamShellList1->Filter(), QStringList{u"*.dwg;*.lnk"_qs});
    // 13 pipes is one fewer than the 14 entries, not the 28 pipes in the control's string.
    EXPECT_EQ(dlg->Filter().count(u'|'), 13);
    // An index past the last entry falls back to 1.
    dlg->SetFilterIndex(99);
    EXPECT_EQ(dlg->FilterIndex(), 1);
}

TEST_F(OpenDialogTest, LookupModeAcceptsOnlyTheFileItLooksForIgnoringCase)
{
    dlg->SetIsLookup(true);
    dlg->SetLookupFile(u"SINGLE.TIF"_qs);
    // In lookup mode, OK stays disabled before anything is shown.
    EXPECT_FALSE(okEnabled());
    show(folder.dir.path());
    click(u"two pages.tif"_qs);
    EXPECT_TRUE(dlg->LeadImage()->isVisible());
    EXPECT_FALSE(okEnabled());
    // A page change must not enable OK for a file lookup mode does not accept.
    QTest::keyClick(dlg->sePage, Qt::Key_Up);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->LoadedPageLEAD() == 2; }, 10000));
    settle();
    EXPECT_FALSE(okEnabled());
    EXPECT_FALSE(dlg->OpenPagesBtn->isEnabled());
    pressEnterOnList();
    EXPECT_EQ(dlg->ModalResult(), 0);

    click(u"single.tif"_qs);
    EXPECT_TRUE(okEnabled());
}

TEST_F(OpenDialogTest, ADrawingAlreadyOpenIsMarkedAndRefused)
{
    QStringList asked;
    dlg->OnTestAlreadyOpened = [&](void *, const QString &file, int page, bool &open) {
        asked << QStringLiteral("%1#%2").arg(QFileInfo(file).fileName()).arg(page);
        // Every file and page the dialog asks about is recorded. Only page 1 of the two-page TIFF
        // is reported as open.
        open = page == 1 && file.endsWith(u"two pages.tif"_qs);
    };
    show(folder.dir.path());
    click(u"two pages.tif"_qs);
    EXPECT_TRUE(dlg->lblAlreadyOpened->isVisible());
    EXPECT_EQ(dlg->lblAlreadyOpened->text(), u"Drawing Already Opened"_qs);
    EXPECT_FALSE(okEnabled());
    EXPECT_FALSE(dlg->OpenPagesBtn->isEnabled());
    EXPECT_FALSE(dlg->OpenFilesBtn->isEnabled());
    pressEnterOnList();
    EXPECT_EQ(dlg->ModalResult(), 0);

    // Page 2 is not open yet.
    QTest::keyClick(dlg->sePage, Qt::Key_Up);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg->LoadedPageLEAD() == 2; }, 10000));
    settle();
    EXPECT_FALSE(dlg->lblAlreadyOpened->isVisible());
    EXPECT_TRUE(okEnabled());
    // Exactly one query per page shown, in order, with no repeated queries.
    EXPECT_EQ(asked, (QStringList{u"two pages.tif#1"_qs, u"two pages.tif#2"_qs}));
    // Open-pages accepts with LoadAllPages set and keeps page 2 as the chosen page.
    QTest::mouseClick(dlg->OpenPagesBtn, Qt::LeftButton);
    EXPECT_EQ(dlg->ModalResult(), mrOk);
    EXPECT_TRUE(dlg->LoadAllPages());
    EXPECT_EQ(dlg->Page(), 2);
}

TEST_F(OpenDialogTest, SelectingTheSameFileTwiceDoesNotPreviewItAgain)
{
    show(folder.dir.path());
    click(u"two pages.tif"_qs);
    ASSERT_TRUE(dlg->Reloaded());
    // Reloaded is set by a fresh preview. After clearing it, a second click on the same file must
    // leave it clear.
    dlg->SetReloaded(false);
    click(u"two pages.tif"_qs);
    EXPECT_FALSE(dlg->Reloaded());
    EXPECT_TRUE(okEnabled());
}

TEST_F(OpenDialogTest, TypingAFileNameSelectsAndPreviewsIt)
{
    show(folder.dir.path());
    dlg->FilenameEd->setFocus();
    // The full path typed into the name box selects and previews the file without a click.
    QTest::keyClicks(dlg->FilenameEd, folder.path("single.tif"));
    settle();
    EXPECT_EQ(dlg->FileName(), folder.path("single.tif"));
    EXPECT_TRUE(dlg->LeadImage()->isVisible());
    // A folder typed there is opened once its own separator is typed.
    dlg->FilenameEd->clear();
    // A folder name without its trailing separator leaves the list where it is; typing the
    // separator opens the folder.
    QTest::keyClicks(dlg->FilenameEd, folder.path("sub"));
    EXPECT_EQ(dlg->JamShellList1->Path(), folder.dir.path());
    QTest::keyClicks(dlg->FilenameEd, u"/"_qs);
    EXPECT_EQ(dlg->JamShellList1->Path(), folder.path("sub"));
}

TEST_F(OpenDialogTest, TempGoesToTheSystemsTemporaryFolderWhenTEMPIsUnset)
{
    QTemporaryDir temp;
    const QByteArray savedTemp = qgetenv("TEMP"), savedTmpDir = qgetenv("TMPDIR");
    // Saved and restored by isNull, so a variable that was unset ends unset rather than set to
    // empty.
    const tvxl::ScopeExit restore([&] {
        savedTemp.isNull() ? qunsetenv("TEMP") : qputenv("TEMP", savedTemp);
        savedTmpDir.isNull() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", savedTmpDir);
    });
    qunsetenv("TEMP");
    // With TEMP unset, Qt takes the system's temporary folder from TMPDIR on Unix.
    qputenv("TMPDIR", temp.path().toLocal8Bit());
    show(folder.dir.path());
    QTest::mouseClick(dlg->sbTemp, Qt::LeftButton);
    // Compared in canonical form, so a temporary path reached through a symbolic link still
    // matches.
    EXPECT_EQ(QFileInfo(dlg->JamShellList1->Path()).canonicalFilePath(), QFileInfo(temp.path()).canonicalFilePath());
    // Showing the dialog adds no history; only the visit made by the Temp button is recorded.
    EXPECT_EQ(dlg->FolderHistory().size(), 1);
}

TEST_F(OpenDialogTest, HistoryBackAndForwardWalkThePlacesVisited)
{
    QTemporaryDir a, b, c;
    qputenv("TEMP", c.path().toLocal8Bit());
    show(folder.dir.path());
    dlg->SetCustomButtonPath(a.path());
    QTest::mouseClick(dlg->sbCustom, Qt::LeftButton);
    dlg->SetCustomButtonPath(b.path());
    QTest::mouseClick(dlg->sbCustom, Qt::LeftButton);
    QTest::mouseClick(dlg->sbTemp, Qt::LeftButton);
    qunsetenv("TEMP");
    // History lists the newest folder first, and the opening folder is not in it.
    EXPECT_EQ(dlg->FolderHistory(), (QStringList{c.path(), b.path(), a.path()}));
    EXPECT_TRUE(dlg->BackBtn->isEnabled());
    EXPECT_FALSE(dlg->ForwardBtn->isEnabled());
    QTest::mouseClick(dlg->BackBtn, Qt::LeftButton);
    EXPECT_EQ(dlg->JamShellList1->Path(), b.path());
    QTest::mouseClick(dlg->BackBtn, Qt::LeftButton);
    EXPECT_EQ(dlg->JamShellList1->Path(), a.path());
    EXPECT_FALSE(dlg->BackBtn->isEnabled());
    // click() on a disabled button does nothing, so both the path and the index stay at the oldest
    // place, index 2.
    dlg->BackBtn->click();
    EXPECT_EQ(dlg->JamShellList1->Path(), a.path());
    EXPECT_EQ(dlg->FolderListIndex(), 2);
    QTest::mouseClick(dlg->ForwardBtn, Qt::LeftButton);
    QTest::mouseClick(dlg->ForwardBtn, Qt::LeftButton);
    EXPECT_EQ(dlg->JamShellList1->Path(), c.path());
    EXPECT_FALSE(dlg->ForwardBtn->isEnabled());
    // Computer goes to the root and is not remembered.
    QTest::mouseClick(dlg->sbMyComp, Qt::LeftButton);
    EXPECT_EQ(dlg->JamShellList1->Path(), u"/"_qs);
    EXPECT_EQ(dlg->FolderHistory().size(), 3);
}

TEST_F(OpenDialogTest, AltClickOnTheCustomButtonAsksToTakeTheSelectedItemsFolder)
{
    show(folder.dir.path());
    dlg->SetCustomButtonCaption(u"Drawings"_qs);
    dlg->SetCustomButtonPath(u"/nowhere"_qs);
    click(u"single.tif"_qs);
    owner.clear();
    answer = mrNo;
    // Alt-click asks whether to take the selected item's folder for the button. With answer No,
    // the button's path stays as it was.
    QTest::mouseClick(dlg->sbCustom, Qt::LeftButton, Qt::AltModifier);
    ASSERT_EQ(owner.size(), 1u);
    EXPECT_EQ(owner[0].caption, u"Change Folder"_qs);
    EXPECT_EQ(owner[0].text, u"Press Yes to change the folder for the Drawings button to \n"_qs + folder.dir.path() +
                                 u".\n\nOtherwise Press No."_qs);
    EXPECT_EQ(dlg->CustomButtonPath(), u"/nowhere"_qs);
    answer = mrYes;
    // With answer Yes, the button takes the folder and the list moves there.
    QTest::mouseClick(dlg->sbCustom, Qt::LeftButton, Qt::AltModifier);
    EXPECT_EQ(dlg->CustomButtonPath(), folder.dir.path());
    EXPECT_EQ(dlg->JamShellList1->Path(), folder.dir.path());
}

TEST_F(OpenDialogTest, ContextHelpOpensTheTopicOfTheClickedControlInsteadOfActing)
{
    QTemporaryDir help;
    // The help folder holds the topic pages these clicks are expected to open. The open-URL hook
    // records each URL instead of opening it.
    dlg->HelpFile = help.path();
    QList<QUrl> opened;
    const TOpenUrlFunction previous = SetOpenUrlFunction([&](const QUrl &url) {
        opened << url;
        return true;
    });
    for (const char *page : {"5210.html", "1160.html", "1170.html"})
        writeFile(help.filePath(QString::fromLatin1(page)), "<html></html>");
    dlg->HelpContext = 1160;
    show(folder.path("sub"));
    // Shift+F1 turns on the help cursor. The next click opens the clicked control's topic instead
    // of acting, then the cursor returns to normal.
    QTest::keyClick(dlg.get(), Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(ScreenCursor(), crHelp);
    QTest::mouseClick(dlg->MoveUpBtn, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].toString().endsWith(u"5210.html"_qs));
    EXPECT_EQ(dlg->JamShellList1->Path(), folder.path("sub")) << "the click must not move up";
    EXPECT_EQ(ScreenCursor(), crDefault);
    // The Help button opens the dialog's own HelpContext topic.
    QTest::mouseClick(dlg->HelpBtn, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[1].toString().endsWith(u"1160.html"_qs));
    SetOpenUrlFunction(previous);
}

TEST_F(OpenDialogTest, SettingsAreWrittenOnOkAndLeftByteIdenticalOnCancel)
{
    // The stored widths and view style are out of range. The nag count is a value the dialog must
    // keep through the write.
    writeFile(ini, "[Open Dialog]\nTree Width=-5\nView Style=9\nPreview Width=-1\nFolder List Item 1=" +
                       folder.dir.path().toUtf8() + "\nFolder List Item 2=/tmp\nAcrobat Nag Count=4\n");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    useSettings();
    dlg->SetInitialPath(folder.dir.path());
    // The callback drives the dialog while ShowModal below runs it.
    WhenShown<TdlgShellOpenAdv>([this](TdlgShellOpenAdv *d) {
        // Damaged values took their defaults.
        EXPECT_EQ(d->Splitter->sizes().value(0), 200);
        EXPECT_EQ(d->JamShellList1->ViewStyle(), TShellList::vsReport);
        EXPECT_TRUE(d->DetailsBtn->isChecked());
        EXPECT_EQ(d->FolderHistory(), (QStringList{folder.dir.path(), u"/tmp"_qs}));
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    EXPECT_EQ(dlg->ShowModal(), mrCancel);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Cancel writes nothing: the file keeps every byte, the damaged values included.
    EXPECT_EQ(f.readAll(), before);
    f.close();

    WhenShown<TdlgShellOpenAdv>([this](TdlgShellOpenAdv *d) {
        waitForList(folder.dir.path());
        // The list style is the choice stored below as View Style 2.
        QTest::mouseClick(d->ListBtn, Qt::LeftButton);
        click(u"single.tif"_qs);
        pressEnterOnList();
    });
    EXPECT_EQ(dlg->ShowModal(), mrOk);
    TIniFile stored(ini);
    EXPECT_EQ(stored.ReadInteger(u"Open Dialog"_qs, u"View Style"_qs, 0), 2);
    EXPECT_EQ(stored.ReadInteger(u"Open Dialog"_qs, u"Tree Width"_qs, 0), dlg->Splitter->sizes().value(0));
    EXPECT_EQ(stored.ReadString(u"Open Dialog"_qs, u"Last Drawing Path"_qs, QString()), folder.dir.path());
    EXPECT_EQ(stored.ReadString(u"Open Dialog"_qs, u"Folder List Item 1"_qs, QString()), folder.dir.path());
    EXPECT_EQ(stored.ReadString(u"Open Dialog"_qs, u"Folder List Item 2"_qs, QString()), u"/tmp"_qs);
    // The nag count, which nothing in the dialog changed, is written back unchanged.
    EXPECT_EQ(stored.ReadInteger(u"Open Dialog"_qs, u"Acrobat Nag Count"_qs, 0), 4);
    EXPECT_TRUE(stored.ReadBool(u"Open Dialog"_qs, u"Show Preview Panel"_qs, false));
    EXPECT_FALSE(stored.ReadBool(u"Open Dialog"_qs, u"Height Adjusted"_qs, true));
}

TEST_F(OpenDialogTest, AStoredFolderWrittenInAnotherCaseOpensTheFolderHere)
{
    QString stored = folder.path("sub");
    // The stored folder uses a backslash and a different letter case. The list must still open the
    // folder as it exists on disk.
    stored.replace(u"/sub"_qs, u"\\SUB"_qs);
    dlg->SetInitialPath(stored);
    dlg->show();
    waitForList(folder.path("sub"));
    // The path as given is kept for storing, even though the list shows the real folder.
    EXPECT_EQ(dlg->InitialPath(), stored) << "the stored text is kept";
}

TEST_F(OpenDialogTest, LocateNameSetsTheCaptionAndSingleFileModeHidesPagesAndFiles)
{
    dlg->SetLocateName(u"A-101"_qs);
    EXPECT_EQ(dlg->Caption(), u"Locate Drawing File: A-101"_qs);
    dlg->SetLocateName(QString());
    EXPECT_EQ(dlg->Caption(), u"Open Drawing File"_qs);
    dlg->SetSingleFileMode(true);
    EXPECT_TRUE(dlg->SingleFileMode());
    EXPECT_TRUE(dlg->OpenFilesBtn->isHidden());
    dlg->SetSingleFileMode(false);
    EXPECT_FALSE(dlg->OpenPagesBtn->isHidden());
}

// The estimator reads the names of the folder's files whole in the details, and the dialog opens at one size each
// time, its frame on the screen's free area. Run again on a 1366 x 768 screen at 200 % and on a 1920 x 1080 screen.
TEST_F(OpenDialogTest, TheNamesAreReadWholeAndTheDialogOpensAtOneSizeOnTheScreen)
{
    // Settings are in use, so the second opening must come out at the same size as the first.
    useSettings();
    QSize first;
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        show(folder.dir.path());
        // A short wait lets the window's placement settle before its frame is read.
        QTest::qWait(20);
        const QRect free = dlg->screen()->availableGeometry();
        const QRect frame = dlg->frameGeometry();
        EXPECT_TRUE(free.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << " x "
                                          << frame.height() << " on " << free.width() << " x " << free.height();
        if (opening == 1)
            first = dlg->size();
        EXPECT_EQ(dlg->size(), first);
        QTreeView *details = dlg->JamShellList1->DetailView();
        ASSERT_EQ(dlg->JamShellList1->View(), details);
        const QHeaderView *header = details->header();
        for (const char *name : {"two pages.tif", "unequal.tif", "two pages.pdf", "readme.txt"}) {
            const QModelIndex index = item(QString::fromUtf8(name));
            ASSERT_TRUE(index.isValid()) << name;
            // The item's text as the column draws it: not elided.
            QStyleOptionViewItem option;
            // The option takes the details view's font, so the delegate measures the name as the
            // column would draw it.
            option.initFrom(details);
            const int need = details->itemDelegateForIndex(index)->sizeHint(option, index).width();
            EXPECT_GE(header->sectionSize(0), need) << name;
        }
        // The name column must end inside the viewport, so no horizontal scrolling is needed to
        // read it.
        EXPECT_LE(header->sectionViewportPosition(0) + header->sectionSize(0), details->viewport()->width());
        dlg->hide();
        // Hidden, with events processed, so the next pass is a fresh show.
        QCoreApplication::processEvents();
    }
}

TEST(OpenDialogScreens, NamesAndSizeOnA1366By768ScreenAtTwiceTheScaleAndA1920By1080Screen)
{
    // The child runs execute this same binary. Skipping inside them stops the check from starting
    // children of its own.
    if (tvxltest::AtTwiceTheScale() || tvxltest::OnTheLargeScreen())
        GTEST_SKIP() << "this is a process of its own";
    const QString test = QStringLiteral("OpenDialogTest.TheNamesAreReadWholeAndTheDialogOpensAtOneSizeOnTheScreen");
    for (const tvxltest::ChildRun &run :
         {tvxltest::RunOnTheSmallScreenAtTwiceTheScale(test), tvxltest::RunOnTheLargeScreen(test)}) {
        ASSERT_TRUE(run.Finished) << qPrintable(run.Output);
        EXPECT_EQ(run.ExitCode, 0) << qPrintable(run.Output);
        // Checking for one passed test catches a name filter that matched nothing, which would
        // also exit with 0.
        EXPECT_TRUE(run.Output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << qPrintable(run.Output);
    }
}

} // namespace
