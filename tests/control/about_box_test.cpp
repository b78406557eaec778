// The About box's version and file lines for an add-in, a host program and the control's own file, the picture's
// double click, and the credits it opens.
#include "control/about_box.h"
#include "control/credits_dialog.h"

#include "platform/common/scope_guard.h"
#include "platform/vcl/application.h"
#include "platform/version/version_info.h"
#include "support/modal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct TLine
{
    bool Visible = false;
    QString Name;
    QString Version;
};

struct TShownBox
{
    QString Caption;
    QString Version;
    TLine AddIn;
    TLine Control;
};

QString touch(const QTemporaryDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    return path;
}

// Runs the box, reads what it shows and closes it with OK.
TShownBox showBox(TKVAdvAboutBox &box)
{
    TShownBox shown;
    tvxltest::WhenShown<TKVAdvAbout_Dlg>([&shown](TKVAdvAbout_Dlg *f) {
        shown.Caption = f->Caption();
        shown.Version = f->labelVersion->text();
        shown.AddIn = {f->lblP1->isVisibleTo(f), f->lblP1->text(), f->lblV1->text()};
        shown.Control = {f->lblP2->isVisibleTo(f), f->lblP2->text(), f->lblV2->text()};
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(box.Execute_Int(), 1);
    return shown;
}

TEST(AboutBox, FileLinesForAddInHostProgramAndControl)
{
    QTemporaryDir dir;
    const QString control = touch(dir, u"libTallyvaneXL.so"_qs);
    const QString host = touch(dir, u"HOST.EXE"_qs);
    const QString own = TNXWGetVersionInfo::OwnModuleFileName();
    const QString version = TNXWGetVersionInfo::InstanceVerNum();
    const struct {
        QString xlaName, xlaVersion, exeName;
        QString shownVersion;
        TLine addIn, control;
    } cases[] = {
        // An add-in is named by its kind; the control line then follows that style.
        {u"/work/TallyvaneXL.xlam"_qs, u"12.3"_qs, control, u" (64bit)"_qs,
         {true, u"XLAM Version:"_qs, u"12.3"_qs}, {true, u"SO Version:"_qs, version}},
        // A host program is named by its file and its version read from it; a file without one shows none (not
        // the control's version the box's reader still holds).
        {host, u"ignored"_qs, control, u" (64bit)"_qs,
         {true, u"HOST.EXE Ver:"_qs, QString()}, {true, u"libTallyvaneXL.so Ver:"_qs, version}},
        // The control's own module reads its product version.
        {QString(), QString(), own, version + u" (64bit)"_qs, {}, {true, u" Version:"_qs, version}},
        // Nothing known: both lines stay hidden.
        {QString(), QString(), QString(), QString(), {}, {}},
    };
    for (const auto &c : cases) {
        TKVAdvAboutBox box;
        box.SetINIFile(dir.filePath(u"settings.ini"_qs));
        box.XLAName = c.xlaName;
        box.XLAVersion = c.xlaVersion;
        box.EXEName = c.exeName;
        const TShownBox shown = showBox(box);
        const std::string label = c.xlaName.toStdString() + " / " + c.exeName.toStdString();
        EXPECT_EQ(shown.Caption, u"About"_qs) << label;
        EXPECT_EQ(shown.Version, c.shownVersion) << label;
        EXPECT_EQ(shown.AddIn.Visible, c.addIn.Visible) << label;
        EXPECT_EQ(shown.Control.Visible, c.control.Visible) << label;
        if (c.addIn.Visible) {
            EXPECT_EQ(shown.AddIn.Name, c.addIn.Name) << label;
            EXPECT_EQ(shown.AddIn.Version, c.addIn.Version) << label;
        }
        if (c.control.Visible) {
            EXPECT_EQ(shown.Control.Name, c.control.Name) << label;
            EXPECT_EQ(shown.Control.Version, c.control.Version) << label;
        }
    }
}

TEST(AboutBox, MissingControlFileIsReportedAndTheBoxStillShows)
{
    const tvxl::Temporarily<TExceptionEvent> standard(Application().OnException, nullptr);
    QTemporaryDir dir;
    TKVAdvAboutBox box;
    box.SetINIFile(dir.filePath(u"settings.ini"_qs));
    box.EXEName = u"/tvxl/gone/libTallyvaneXL.so"_qs;
    QStringList messages;
    box.OnMessageEvent = [&messages](const QString &, const QString &AMessage, TMsgDlgType, TMsgDlgButtons, qint32,
                                     TMsgDlgBtn, qint32 &AResult, void *) {
        messages << AMessage;
        AResult = mrOk;
    };
    showBox(box);
    EXPECT_EQ(messages, QStringList{u"File does not exist: /tvxl/gone/libTallyvaneXL.so"_qs});
}

TEST(AboutBox, DoubleClickOnThePictureOpensTheCredits)
{
    QTemporaryDir dir;
    TKVAdvAboutBox box;
    box.SetINIFile(dir.filePath(u"settings.ini"_qs));
    TNXWAdvCreditsDlg credits;
    credits.SetINIFile(dir.filePath(u"settings.ini"_qs));
    credits.SetINISection(u"Credits Dialog"_qs);
    credits.SetCredits(TallyvaneCredits());
    QString memo;
    box.OnDoubleClick = [&credits, &memo](void *) {
        tvxltest::WhenShown<Tdlg_AdvCredits>([&memo](Tdlg_AdvCredits *f) {
            memo = f->memCredits->toPlainText();
            QTest::mouseClick(f->btnOK, Qt::LeftButton);
        });
        EXPECT_EQ(credits.Execute_Int(), 0);
    };
    tvxltest::WhenShown<TKVAdvAbout_Dlg>([](TKVAdvAbout_Dlg *f) {
        EXPECT_FALSE(f->ProgramIcon->pixmap().isNull());
        QTest::mouseDClick(f->ProgramIcon, Qt::LeftButton);
        QTest::mouseClick(f->btnOK, Qt::LeftButton);
    });
    box.Execute_Int();
    EXPECT_EQ(memo, TallyvaneCredits().join(u'\n'));
    // The libraries this build links are the ones credited.
    for (const QString &library : {u"Qt "_qs, u"qpdf"_qs, u"LibTIFF"_qs, u"GraphicsMagick"_qs, u"libzip"_qs,
                                  u"LibreDWG"_qs})
        EXPECT_TRUE(memo.contains(library)) << qPrintable(library);
}

} // namespace
