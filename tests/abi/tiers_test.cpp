// How a call ends: handled (the member's own message, status 0), escaped (TV_E_UNEXPECTED with the message), busy
// while a window of another call is open, refused on a thread that is not the application's. And how the library
// starts its application.
#include "abi_library.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>
#include <thread>

using namespace tvabi;

namespace {

const char kBusy[] = "Tallyvane XL is busy: one of its windows is open.";

// Runs Action once a modal window is in front, then closes that window as Escape would.
void whenModal(std::function<void(QWidget *)> Action)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, Action] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w)
            return;
        timer->stop();
        timer->deleteLater();
        Action(w);
        if (auto *d = qobject_cast<QDialog *>(w))
            d->reject();
        else
            w->close();
    });
    timer->start();
}

class Tiers : public ControlTest
{
};

TEST_F(Tiers, AnErrorThatEscapesItsMemberAnswersUnexpectedWithItsMessage)
{
    // Counts that promise more lines than the project data has.
    const char *data = "Project sheet\r\n//Drawing Data//\r\nVersion=3\r\nPathCount=3\r\nDrawingCount=0\r\n"
                       "//Drawing Data Part 2//\r\np0\r\np1\r\n";
    EXPECT_EQ(TV(tv_put_DefaultData)(C, data), TV_E_UNEXPECTED);
    EXPECT_STREQ(TV(tv_error_text)(), "List index out of bounds (8)");
    tv_variant in = Text(data);
    EXPECT_EQ(TV(tv_invoke)(C, 237, TV_PUT, &in, 1, nullptr), TV_E_UNEXPECTED);
    EXPECT_STREQ(TV(tv_error_text)(), "List index out of bounds (8)");
    // Nothing was shown, and the next call that succeeds clears the text.
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(TV(tv_get_Units)(C, nullptr), TV_S_OK);
    EXPECT_STREQ(TV(tv_error_text)(), "");
}

TEST_F(Tiers, ACallWhileAWindowOfAnotherIsOpenAnswersBusyAndChangesNothing)
{
    ASSERT_EQ(TV(tv_put_ExcelVersion)(C, 16), TV_S_OK);
    ASSERT_EQ(TV(tv_set_interactive)(1), TV_S_OK);
    int32_t unitsStatus = 0, putStatus = 0, invokeStatus = 0, releaseStatus = 0;
    std::string unitsText;
    whenModal([&](QWidget *) {
        int32_t units = 0;
        unitsStatus = TV(tv_get_Units)(C, &units);
        unitsText = TV(tv_error_text)();
        putStatus = TV(tv_put_ExcelVersion)(C, 99);
        tv_variant v = Long(99);
        invokeStatus = TV(tv_invoke)(C, 244, TV_PUT, &v, 1, nullptr);
        releaseStatus = TV(tv_release)(C);
    });
    // A takeoff without a drawing: the control asks whether to open one.
    double area = 4;
    int32_t result = 0;
    ASSERT_EQ(TV(tv_digitize_Area)(C, &area, &result), TV_S_OK);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(unitsStatus, TV_E_BUSY);
    EXPECT_EQ(unitsText, kBusy);
    EXPECT_EQ(putStatus, TV_E_BUSY);
    EXPECT_EQ(invokeStatus, TV_E_BUSY);
    EXPECT_EQ(releaseStatus, TV_E_BUSY);
    int32_t version = 0;
    ASSERT_EQ(TV(tv_get_ExcelVersion)(C, &version), TV_S_OK);
    EXPECT_EQ(version, 16);
}

TEST_F(Tiers, ACallFromAnotherThreadIsRefused)
{
    EXPECT_EQ(TV(tv_invoke)(C, 229, TV_GET, nullptr, 0, nullptr), TV_E_MEMBERNOTFOUND);
    const std::string mine = TV(tv_error_text)();
    int32_t units = 0, statuses[6] = {};
    std::string text;
    tv_control *other = nullptr;
    std::thread([&] {
        statuses[0] = TV(tv_get_Units)(C, &units);
        text = TV(tv_error_text)();
        statuses[1] = TV(tv_invoke)(C, 259, TV_GET, nullptr, 0, nullptr);
        statuses[2] = TV(tv_release)(C);
        statuses[3] = TV(tv_create)(&other);
        statuses[4] = TV(tv_set_interactive)(1);
        statuses[5] = TV(tv_process_events)();
    }).join();
    for (int32_t s : statuses)
        EXPECT_EQ(s, TV_E_WRONG_THREAD);
    EXPECT_NE(text, "");
    EXPECT_EQ(other, nullptr);
    // The error text is the thread's own.
    EXPECT_EQ(TV(tv_error_text)(), mine);
    EXPECT_EQ(TV(tv_get_Units)(C, &units), TV_S_OK);
}

// Starting the library in a process of its own.
class Start : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

[[noreturn]] void bareCoreApplication()
{
    int argc = 1;
    char name[] = "host";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    tv_control *c = reinterpret_cast<tv_control *>(1);
    const int32_t status = TV(tv_create)(&c);
    std::exit(status == TV_E_UNEXPECTED && c == nullptr && std::string(TV(tv_error_text)()) != "" ? 0 : 1);
}

TEST_F(Start, ABareCoreApplicationIsRefused)
{
    EXPECT_EXIT(bareCoreApplication(), testing::ExitedWithCode(0), "");
}

[[noreturn]] void withoutDisplay()
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    tv_control *c = nullptr;
    if (TV(tv_create)(&c) != TV_S_OK)
        std::exit(1);
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        std::exit(2);
    // The question of a takeoff without a drawing stays hidden and answers No.
    double area = 0;
    int32_t result = 0;
    if (TV(tv_digitize_Area)(c, &area, &result) != TV_S_OK || result != 2)
        std::exit(3);
    if (Messages().empty())
        std::exit(4);
    std::exit(TV(tv_release)(c) == TV_S_OK ? 0 : 5);
}

TEST_F(Start, WithoutADisplayTheLibraryGoesOffscreenAndWaitsForNoClick)
{
    EXPECT_EXIT(withoutDisplay(), testing::ExitedWithCode(0), "");
}

[[noreturn]] void hostApplication()
{
    int argc = 1;
    char name[] = "host";
    char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tv_control *c = nullptr;
    if (TV(tv_create)(&c) != TV_S_OK)
        std::exit(1);
    if (QCoreApplication::instance() != &app)
        std::exit(2);
    // Interactive: the question is on screen and waits for the host's user.
    bool shown = false;
    whenModal([&](QWidget *) { shown = true; });
    double area = 0;
    int32_t result = 0;
    if (TV(tv_digitize_Area)(c, &area, &result) != TV_S_OK || !shown)
        std::exit(3);
    std::exit(TV(tv_release)(c) == TV_S_OK ? 0 : 4);
}

TEST_F(Start, AHostApplicationIsUsedAndStaysInteractive)
{
    EXPECT_EXIT(hostApplication(), testing::ExitedWithCode(0), "");
}

[[noreturn]] void releaseNotes()
{
    // Notes never seen on this machine.
    QFile::remove(QDir(qEnvironmentVariable("TVXL_MACHINE_DIR"))
                      .filePath(QStringLiteral("Quarnstead/Tallyvane XL/TallyvaneXL.ini")));
    tv_control *c = nullptr;
    if (TV(tv_create)(&c) != TV_S_OK || TV(tv_set_interactive)(1) != TV_S_OK)
        std::exit(1);
    QString notes;
    whenModal([&](QWidget *w) {
        if (auto *e = w->findChild<QPlainTextEdit *>())
            notes = e->toPlainText();
    });
    // The check waits until the control's start-up has run.
    if (TV(tv_digitize_setVersion)(c, "7.1.0.3", 0) != TV_S_OK)
        std::exit(2);
    QElapsedTimer t;
    t.start();
    while (notes.isEmpty() && t.elapsed() < 10000)
        TV(tv_process_events)();
    std::exit(notes.startsWith(QStringLiteral("Tallyvane XL 10.0")) ? 0 : 3);
}

TEST_F(Start, ANewControlShowsTheReleaseNotesBesideTheLibraryOnceReady)
{
    EXPECT_EXIT(releaseNotes(), testing::ExitedWithCode(0), "");
}

} // namespace
