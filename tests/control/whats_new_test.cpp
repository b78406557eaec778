// Release notes once per version: the seen check (trimmed, case-blind), OK alone recording the version, the notes
// file's edge texts, and the deferred check's waiting (200 ms re-arms, at most 150 of them).
#include "control/whats_new.h"

#include "platform/common/scope_guard.h"
#include "platform/ini/ini_file.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

void writeFile(const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QString lastSeen(const QString &ini)
{
    return TMemIniFile(ini).ReadString(u"Update"_qs, u"LastSeenVersion"_qs, u"<none>"_qs);
}

enum class TClose { Ok, CloseBox };

// Answers the notes dialog if it shows while this lives: with OK, or with the window's close box. Whatever shows is
// recorded, so a dialog that should not have shown fails the test instead of hanging it.
class TNotesAnswer
{
public:
    explicit TNotesAnswer(TClose how)
    {
        fTimer.setInterval(5);
        QObject::connect(&fTimer, &QTimer::timeout, [this, how] {
            auto *f = qobject_cast<TdlgWhatsNew *>(QApplication::activeModalWidget());
            if (!f || !f->isVisible())
                return;
            fTimer.stop();
            Shown = true;
            Header = f->lblHeader->text();
            Notes = f->memNotes->toPlainText();
            if (how == TClose::Ok)
                QTest::mouseClick(f->btnOK, Qt::LeftButton);
            else
                f->close();
        });
        fTimer.start();
    }

    bool Shown = false;
    QString Header;
    QString Notes;

private:
    QTimer fTimer;
};

TEST(WhatsNew, SeenVersionIsTrimmedAndCaseBlind)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(u"TallyvaneXL.ini"_qs);
    const struct {
        QByteArray file; // null: no file
        QString version;
        bool seen;
    } cases[] = {
        {"[Update]\nLastSeenVersion= 9.0.1.14 \n", u"9.0.1.14"_qs, true},
        {"[Update]\nLastSeenVersion=9.0.1.14\n", u"  9.0.1.14\t"_qs, true},
        {"[update]\nlastseenversion=9.0.1.14-RC\n", u"9.0.1.14-rc"_qs, true},
        {"[Update]\nLastSeenVersion=9.0.1.13\n", u"9.0.1.14"_qs, false},
        {"[Other]\nLastSeenVersion=9.0.1.14\n", u"9.0.1.14"_qs, false},
        {"\xFF\xFE\x00garbage", u"9.0.1.14"_qs, false},
        {QByteArray(), u"9.0.1.14"_qs, false},
    };
    for (const auto &c : cases) {
        QFile::remove(ini);
        if (!c.file.isNull())
            writeFile(ini, c.file);
        EXPECT_EQ(TdlgWhatsNew::HasSeenVersion(c.version, ini), c.seen) << c.file.constData() << " / "
                                                                         << qPrintable(c.version);
    }
    EXPECT_FALSE(TdlgWhatsNew::HasSeenVersion(u"9.0.1.14"_qs, QString()));
}

TEST(WhatsNew, OkRecordsTheVersionAndTheCloseBoxDoesNot)
{
    QTemporaryDir dir;
    // Neither the folder nor the file exists yet: OK makes both.
    const QString ini = dir.filePath(u"machine/Quarnstead/Tallyvane XL/TallyvaneXL.ini"_qs);

    auto shown = std::make_unique<TNotesAnswer>(TClose::CloseBox);
    EXPECT_EQ(TdlgWhatsNew::Execute(u" 9.0.1.14 "_qs, u"Faster PDF loading."_qs, ini), mrCancel);
    EXPECT_TRUE(shown->Shown);
    EXPECT_EQ(shown->Header, u"What's new in 9.0.1.14"_qs);
    EXPECT_EQ(shown->Notes, u"Faster PDF loading."_qs);
    EXPECT_EQ(lastSeen(ini), u"<none>"_qs);

    shown = std::make_unique<TNotesAnswer>(TClose::Ok);
    EXPECT_EQ(TdlgWhatsNew::Execute(u" 9.0.1.14 "_qs, u"Faster PDF loading."_qs, ini), mrOk);
    EXPECT_TRUE(shown->Shown);
    EXPECT_EQ(lastSeen(ini), u"9.0.1.14"_qs);

    // Seen: nothing shows any more.
    shown = std::make_unique<TNotesAnswer>(TClose::Ok);
    EXPECT_EQ(TdlgWhatsNew::Execute(u"9.0.1.14"_qs, u"Faster PDF loading."_qs, ini), mrCancel);
    EXPECT_FALSE(shown->Shown);
}

TEST(WhatsNew, WithoutSettingsFileNothingIsRecorded)
{
    auto shown = std::make_unique<TNotesAnswer>(TClose::Ok);
    EXPECT_EQ(TdlgWhatsNew::Execute(QString(), u"Notes"_qs, QString()), mrOk);
    EXPECT_EQ(shown->Header, u"What's new in this release"_qs);
}

// The file is wrapped for an editor; the window wraps at its own width, so a sentence never breaks in the middle.
TEST(WhatsNew, NotesWrappedInTheFileAreReflowedIntoWholeParagraphs)
{
    const struct
    {
        const char *File;
        const char *Shown;
    } cases[] = {
        {"- The control is a shared\n  library that a host\n  loads.\n- Drawings.", "- The control is a shared library that a host loads.\n- Drawings."},
        {"Title 10.0\r\n\r\nThis release.\r\n", "Title 10.0\n\nThis release.\n"},
        {"  indented first line\n\n  after a blank", "  indented first line\n\n  after a blank"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TdlgWhatsNew::ReflowNotes(QString::fromUtf8(c.File)), QString::fromUtf8(c.Shown)) << c.File;
}

TEST(WhatsNew, ReleaseNotesFileEdgeTexts)
{
    QTemporaryDir dir;
    const QString notes = dir.filePath(u"releasenotes.txt"_qs);
    const QString ini = dir.filePath(u"settings/TallyvaneXL.ini"_qs);
    // No file, an empty one and a blank one: nothing shows and nothing is recorded.
    for (const QByteArray &text : {QByteArray(), QByteArray(""), QByteArray(" \r\n\t\n")}) {
        QFile::remove(notes);
        if (!text.isNull())
            writeFile(notes, text);
        auto shown = std::make_unique<TNotesAnswer>(TClose::Ok);
        EXPECT_EQ(TdlgWhatsNew::ExecuteFromBundledFile(dir.path(), u"9.0.1.14"_qs, ini), mrCancel);
        EXPECT_FALSE(shown->Shown) << text.constData();
        EXPECT_FALSE(QFile::exists(ini));
    }
    // Not UTF-8: read as Windows-1252.
    writeFile(notes, "Caf\xE9 plans open \x93" "faster\x94.\r\n");
    auto shown = std::make_unique<TNotesAnswer>(TClose::Ok);
    EXPECT_EQ(TdlgWhatsNew::ExecuteFromBundledFile(dir.path() + u'/', u"9.0.1.14"_qs, ini), mrOk);
    EXPECT_EQ(shown->Notes, u"Caf\u00E9 plans open \u201Cfaster\u201D.\n"_qs);
    EXPECT_EQ(lastSeen(ini), u"9.0.1.14"_qs);
}

// The deferred check with its clock in the test's hand: each re-arm is recorded instead of waited for.
class WhatsNewHook : public ::testing::Test
{
protected:
    void SetUp() override
    {
        writeFile(dir.filePath(u"lib/releasenotes.txt"_qs), "Layer panel.\n");
        hook.StartTimer = [this](int ms, std::function<void()> callback) {
            intervals.push_back(ms);
            pending = std::move(callback);
        };
        hook.StandardDialogActive = [this] { return dialogActive; };
        hook.HostInteractive = [this] { return interactive; };
        hook.Version = [] { return u"9.0.1.14"_qs; };
        hook.ModuleFileName = [this] { return dir.filePath(u"lib/libTallyvaneXL.so"_qs); };
        hook.SettingsFileName = [this] { return ini; };
        ini = dir.filePath(u"machine/TallyvaneXL.ini"_qs);
    }
    // The timer fires.
    void fire()
    {
        auto callback = std::move(pending);
        pending = nullptr;
        ASSERT_TRUE(callback);
        callback();
    }

    QTemporaryDir dir;
    QString ini;
    TWhatsNewHook hook;
    std::vector<int> intervals;
    std::function<void()> pending;
    bool dialogActive = false;
    bool interactive = true;
};

TEST_F(WhatsNewHook, ReadyAndNoDialogShowsAtOnce)
{
    hook.SetReady();
    auto shown = std::make_unique<TNotesAnswer>(TClose::Ok);
    hook.ShowWhenReady();
    EXPECT_TRUE(shown->Shown);
    EXPECT_EQ(shown->Notes, u"Layer panel.\n"_qs);
    EXPECT_TRUE(intervals.empty());
    EXPECT_EQ(lastSeen(ini), u"9.0.1.14"_qs);
    // A second control finds the version seen.
    shown = std::make_unique<TNotesAnswer>(TClose::Ok);
    hook.ShowWhenReady();
    EXPECT_FALSE(shown->Shown);
}

TEST_F(WhatsNewHook, WaitsForADialogInFront)
{
    hook.SetReady();
    dialogActive = true;
    hook.ShowWhenReady();
    fire();
    EXPECT_EQ(intervals, (std::vector<int>{200, 200}));
    dialogActive = false;
    auto shown = std::make_unique<TNotesAnswer>(TClose::Ok);
    fire();
    EXPECT_TRUE(shown->Shown);
    EXPECT_EQ(hook.Retries(), 2);
}

// A host reloading its project holds the control non-interactive for a while: the notes wait for it instead of being
// refused, and a host that never lets a window open never gets them (they are left for a later start).
TEST_F(WhatsNewHook, WaitsWhileNobodyCanAnswer)
{
    hook.SetReady();
    interactive = false;
    auto shown = std::make_unique<TNotesAnswer>(TClose::Ok);
    hook.ShowWhenReady();
    fire();
    EXPECT_FALSE(shown->Shown);
    EXPECT_EQ(intervals, (std::vector<int>{200, 200}));
    interactive = true;
    fire();
    EXPECT_TRUE(shown->Shown);
    EXPECT_EQ(lastSeen(ini), u"9.0.1.14"_qs);

    TWhatsNewHook never = hook;
    never.SettingsFileName = [this] { return dir.filePath(u"other/TallyvaneXL.ini"_qs); };
    interactive = false;
    shown = std::make_unique<TNotesAnswer>(TClose::Ok);
    never.ShowWhenReady();
    for (int i = 0; i < 200 && pending; ++i)
        fire();
    EXPECT_FALSE(pending);
    EXPECT_EQ(never.Retries(), 150);
    EXPECT_FALSE(shown->Shown);
    EXPECT_EQ(lastSeen(dir.filePath(u"other/TallyvaneXL.ini"_qs)), u"<none>"_qs);
}

TEST_F(WhatsNewHook, NeverReadyShowsAfterThe150thRetry)
{
    hook.ShowWhenReady();
    for (int i = 1; i < 150; ++i)
        fire();
    EXPECT_EQ(intervals.size(), 150u);
    EXPECT_TRUE(std::all_of(intervals.begin(), intervals.end(), [](int ms) { return ms == 200; }));
    EXPECT_EQ(lastSeen(ini), u"<none>"_qs);
    auto shown = std::make_unique<TNotesAnswer>(TClose::CloseBox);
    fire();
    EXPECT_TRUE(shown->Shown);
    EXPECT_EQ(intervals.size(), 150u);
    // Closed without OK: shown again by the next control, at once, as the counter goes on from 150.
    EXPECT_EQ(lastSeen(ini), u"<none>"_qs);
    shown = std::make_unique<TNotesAnswer>(TClose::Ok);
    hook.ShowWhenReady();
    EXPECT_TRUE(shown->Shown);
}

TEST_F(WhatsNewHook, FailuresEndTheCheckSilently)
{
    hook.SetReady();
    // A file where the settings folder should be: recording the version fails after OK.
    writeFile(dir.filePath(u"blocked"_qs), "");
    ini = dir.filePath(u"blocked/TallyvaneXL.ini"_qs);
    auto shown = std::make_unique<TNotesAnswer>(TClose::Ok);
    EXPECT_NO_THROW(hook.ShowWhenReady());
    EXPECT_TRUE(shown->Shown);

    // No version, no settings file, no module: nothing shows.
    const struct {
        std::function<QString()> TWhatsNewHook::*field;
    } missing[] = {{&TWhatsNewHook::Version}, {&TWhatsNewHook::SettingsFileName}, {&TWhatsNewHook::ModuleFileName}};
    for (const auto &m : missing) {
        TWhatsNewHook other = hook;
        other.*(m.field) = [] { return QString(); };
        shown = std::make_unique<TNotesAnswer>(TClose::Ok);
        other.ShowWhenReady();
        EXPECT_FALSE(shown->Shown);
    }
}

} // namespace
