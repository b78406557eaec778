#pragma once
// Driving the control form as the workbook and the estimator do: the form's own questions are answered from a
// script and recorded, while the open dialog, the takeoff window and the scale dialogs are the real ones, driven
// with QTest once each is on screen.

#include "control/control_form.h"
#include "control/takeoff_wiring.h"
#include "core/drawing_list.h"
#include "drawings/open_dialog.h"
#include "fixtures/sample_plan.h"
#include "platform/shellbrowser/shell_browser.h"
#include "platform/vcl/modal_result.h"
#include "support/modal.h"
#include "takeoff/digitizer_adapter.h"
#include "takeoff/os_takeoff_multi.h"
#include "takeoff/scale_dialogs.h"
#include "viewers/vector_viewer.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>

namespace formtest {

// One question of the form: caption, text, buttons and help context.
struct Asked
{
    QString Caption, Message;
    TMsgDlgType Type = mtInformation;
    TMsgDlgButtons Buttons;
    int HelpContext = -1;
};

// The form with its messages answered from a script (OK when the script has run out) and recorded.
class ScriptedForm : public TTallyvane_IF_Adv
{
public:
    std::vector<Asked> Messages;
    std::deque<int> Answers;

    // The project fields as the header and the settings would leave them.
    TProjectFields &Project() { return fProject; }

    QString captions() const
    {
        QStringList c;
        for (const Asked &a : Messages)
            c << a.Caption + QLatin1Char(':') + a.Message;
        return c.join(QLatin1Char('|'));
    }

protected:
    int ShowMessage(const QString &Caption, const QString &Message, TMsgDlgType Type, TMsgDlgButtons Buttons,
                    int HelpContext) override
    {
        Messages.push_back({Caption, Message, Type, Buttons, HelpContext});
        if (Answers.empty())
            return mrOk;
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
};

// The per-user settings file, as the form's start-up gives it to the adapter and the scale dialogs.
inline void useSettingsFile(TTallyvane_IF_Adv &Form, const QString &File)
{
    Form.IF_Takeoff()->SetINIFile(File);
    Form.ScaleDlg()->SetINIFile(File);
    Form.ScaleDlg_CAD()->SetINIFile(File);
}

// Watches, while it lives, for a window of type T: one that shows is recorded and closed with Close (a window that
// must not show, or one answered alike each time). Unlike a scheduled answer it stops with the test, so it never
// acts on a later test's windows.
template <class T> class WindowWatch
{
public:
    explicit WindowWatch(std::function<void(T *)> Close)
    {
        QObject::connect(&fTimer, &QTimer::timeout, &fTimer, [this, Close] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *t = qobject_cast<T *>(w); t && t->isVisible()) {
                    fShown = true;
                    Close(t);
                    return;
                }
        });
        fTimer.start(5);
    }
    bool Shown() const { return fShown; }

private:
    QTimer fTimer;
    bool fShown = false;
};

// Which button of the open dialog takes the chosen file.
enum class OpenButton { OK, Pages };

// When the open dialog shows: File is clicked in its list, Page chosen, and once previewed the button pressed.
inline void pickInOpenDialog(const QString &File, OpenButton Button = OpenButton::OK, int Page = 1)
{
    tvxltest::WhenShown<TdlgShellOpenAdv>(
        [File, Button, Page](TdlgShellOpenAdv *d) {
            QFileSystemModel *model = d->JamShellList1->Model();
            QModelIndex index;
            // A failure cancels the dialog, so that the test fails instead of waiting for ever.
            if (!QTest::qWaitFor([&] { return (index = model->index(File)).isValid(); }, 15000)) {
                ADD_FAILURE() << "not listed: " << File.toStdString();
                QTest::mouseClick(d->btnCancel, Qt::LeftButton);
                return;
            }
            QAbstractItemView *view = d->JamShellList1->View();
            view->scrollTo(index);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
            const auto previewed = [d] { return !d->PreviewPending() && d->btnOK->isEnabled(); };
            // The dialog may come back to the page of the file it showed last, which the project may already hold
            // (OK stays off there): another page is then chosen as the estimator chooses it.
            const auto otherPageShown = [d, Page] {
                return !d->PreviewPending() && d->PageCount() > 1 && d->Page() != Page;
            };
            if (!QTest::qWaitFor([&] { return previewed() || otherPageShown(); }, 15000)) {
                ADD_FAILURE() << "not previewed: " << File.toStdString();
                QTest::mouseClick(d->btnCancel, Qt::LeftButton);
                return;
            }
            // Another page: chosen once the file's pages are counted, then previewed in its turn.
            if (Page > 1 || otherPageShown()) {
                if (!QTest::qWaitFor([&] { return d->PageCount() >= Page; }, 15000))
                    ADD_FAILURE() << "pages not counted: " << d->PageCount();
                d->SetPage(Page);
                if (!QTest::qWaitFor([&] { return previewed() && d->Page() == Page; }, 60000))
                    ADD_FAILURE() << "page " << Page << " not previewed";
            }
            QTest::mouseClick(Button == OpenButton::OK ? d->btnOK : d->OpenPagesBtn, Qt::LeftButton);
        },
        30000);
}

// When the takeoff window shows: closed with OK (kept) or Cancel.
inline void answerTakeoffWindow(bool Keep, std::function<void(TfrmAdvOSTakeoffMulti *)> Before = {})
{
    tvxltest::WhenShown<TfrmAdvOSTakeoffMulti>(
        [Keep, Before](TfrmAdvOSTakeoffMulti *w) {
            if (Before)
                Before(w);
            (Keep ? w->actClose : w->actCancel)->trigger();
        },
        30000);
}

// What a scale dialog showed when it came up.
struct ScaleShown
{
    bool Shown = false;
    QString Caption, Scale;
    double Factor = 0;
    int Units = 0;
    bool XScale = false;
};

// When a scale dialog of type T shows: its values recorded, then Choose (a list entry, or none) picked and OK or
// Cancel pressed.
// Then, when given, runs just before the button is pressed (to schedule what comes after the dialog).
template <class T>
void answerScaleDialog(ScaleShown *Seen, const QString &Choose, bool Ok, std::function<void()> Then = {},
                       int TimeoutMs = 30000)
{
    tvxltest::WhenShown<T>(
        [Seen, Choose, Ok, Then](T *d) {
            // The list is filled once the dialog is on screen.
            if (!QTest::qWaitFor([d] { return d->cmbScale->count() > 0; }, 15000)) {
                ADD_FAILURE() << "scale list never filled";
                QTest::mouseClick(d->btnCancel, Qt::LeftButton);
                return;
            }
            if (Seen) {
                Seen->Shown = true;
                Seen->Caption = d->windowTitle();
                Seen->Scale = d->Scale();
                Seen->Factor = d->Factor();
                Seen->Units = d->Units();
                Seen->XScale = d->XScale();
            }
            if (!Choose.isEmpty()) {
                const int i = d->cmbScale->findText(Choose);
                EXPECT_GE(i, 0) << Choose.toStdString();
                d->cmbScale->setCurrentIndex(i);
                Q_EMIT d->cmbScale->activated(i);
            }
            if (Then)
                Then();
            QTest::mouseClick(Ok ? d->btnOK : d->btnCancel, Qt::LeftButton);
        },
        TimeoutMs);
}

// A control form as a workbook has just created it, on a settings file of its own, with the takeoff window's
// settings read.
inline std::unique_ptr<ScriptedForm> newForm(const QString &SettingsFile)
{
    auto form = std::make_unique<ScriptedForm>();
    useSettingsFile(*form, SettingsFile);
    form->IF_Takeoff()->Restore();
    return form;
}

// The fixture of the tests that drive the form through its open, takeoff and scale flows: the form, its settings
// folder and the engine's drawing list.
class FormTest : public testing::Test
{
protected:
    // A new form. DrawingFolder, when given, is where the open dialog opens (set after the window's settings, which
    // would reset it); with SuppressAutoscale the AutoScale warning of a new drawing is not asked.
    void startForm(const QString &DrawingFolder = QString(), bool SuppressAutoscale = false)
    {
        form.reset();
        form = newForm(Settings.filePath(QStringLiteral("user.ini")));
        if (!DrawingFolder.isEmpty())
            form->IF_Takeoff()->SetDrawingFilePath(DrawingFolder);
        if (SuppressAutoscale)
            form->IF_Takeoff()->SetSuppressAutoscale(true);
        drawings = form->IF_Takeoff()->DrawingList();
        ASSERT_NE(drawings, nullptr);
    }

    // File (page Page) opened through the open dialog for the current cell and accepted in the takeoff window; the
    // scale dialog of type ScaleDialog that prompts next gets Scale (none: the one it shows) and OK or Cancel.
    template <class ScaleDialog = TdlgAdvScale_v2>
    void openThroughDialog(const QString &File, const QString &Scale, bool ScaleOk = true, int Page = 1)
    {
        pickInOpenDialog(File, OpenButton::OK, Page);
        answerTakeoffWindow(true);
        answerScaleDialog<ScaleDialog>(nullptr, Scale, ScaleOk);
        ASSERT_TRUE(form->digitize_OpenDwgFile()) << form->captions().toStdString();
    }

    // File shown in the takeoff window (closed with OK) as the current cell's drawing.
    void showAsCellsDrawing(const QString &File)
    {
        answerTakeoffWindow(true);
        ASSERT_TRUE(form->IF_Takeoff()->Digitize_OpenDrawingFile(File, 1, false));
        form->CurrentCell().DrawingIndex = drawings->DrawingIndex();
    }

    QTemporaryDir Settings;
    std::unique_ptr<ScriptedForm> form;
    TNXWDrawingListOS *drawings = nullptr;
};

// A form test whose suite writes its drawings once, into a folder of its own (Dir) that goes when the suite ends.
class DrawingFolderTest : public FormTest
{
protected:
    static inline QTemporaryDir *Dir = nullptr;
    // The suite's SetUpTestSuite starts with it.
    static void MakeFolder()
    {
        delete Dir;
        Dir = new QTemporaryDir;
    }
    // The sample plan, Width x Height inches at Dpi, written as a G4 TIFF named Name in the folder: its path.
    static QString WritePlan(const QString &Name, double Width, double Height, int Dpi)
    {
        const QString path = Dir->filePath(Name);
        EXPECT_TRUE(tvxlfixtures::WritePlanG4Tiff(path, Width, Height, Dpi)) << qPrintable(path);
        return path;
    }
    static void TearDownTestSuite()
    {
        delete Dir;
        Dir = nullptr;
    }
};

} // namespace formtest
