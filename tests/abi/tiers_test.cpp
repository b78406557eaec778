// How a call ends: handled (the member's own message, status 0), escaped (TV_E_UNEXPECTED with the message), busy
// while a window of another call is open, refused on a thread that is not the application's. And how the library
// starts its application.
#include "abi_library.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

#include <array>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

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

TEST_F(Tiers, AnErrorItsMemberHandlesAnswersZeroAndItsMessageIsLogged)
{
    // A control of its own: the project below stays with it.
    tv_control *C = nullptr;
    ASSERT_EQ(TV(tv_create)(&C), TV_S_OK);
    // Recognised as a stored text of ours, but a line of no level follows the cell.
    const char *broken = "//Drawing Data//\r\n1,=1,1/4\",48,4,OS\r\n"
                         "2,C9=3109,4291,1173,2031,3166432,5,2,0,7,0,1/4\",48,2,RFU,,,-1.000,,,,,,0,,0,0,0,1,,1,3,1,FF,,"
                         "0,0,0,1,0,0,,0,4\r\n"
                         "zzz\r\n";
    ASSERT_EQ(TV(tv_put_DefaultData)(C, kProject), TV_S_OK);
    EXPECT_EQ(TV(tv_Append)(C, "Sheet1!$C$9", broken), TV_S_OK);
    EXPECT_STREQ(TV(tv_error_text)(), "");
    const std::string logged = Messages();
    EXPECT_EQ(logged, "Invalid drawing format in cell C9 on line 3 of 3 - \"zzz\".\x1e");
    // The same through tv_invoke.
    tv_variant args[] = {Text("Sheet1!$C$9"), Text(broken)};
    EXPECT_EQ(TV(tv_invoke)(C, 226, TV_METHOD, args, 2, nullptr), TV_S_OK);
    EXPECT_NE(Messages().find("Invalid drawing format in cell C9"), std::string::npos);
    EXPECT_EQ(TV(tv_release)(C), TV_S_OK);
}

TEST_F(Tiers, AQuestionNobodyCanAnswerIsLoggedAndAnsweredNo)
{
    // A takeoff without a drawing asks whether to open one.
    double area = 4;
    int32_t result = 0;
    EXPECT_EQ(TV(tv_digitize_Area)(C, &area, &result), TV_S_OK);
    EXPECT_EQ(result, 2);
    EXPECT_NE(Messages(), "");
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
    // The refusals inside it leave no text behind the call that succeeded.
    EXPECT_STREQ(TV(tv_error_text)(), "");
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

TEST_F(Tiers, ACallFromATimerDuringATakeoffAnswersBusy)
{
    // A project of one white sheet, and a cell on it at a scale: the takeoff window opens on it.
    QTemporaryDir folder;
    QImage sheet(1700, 2200, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    ASSERT_TRUE(sheet.save(folder.filePath(QStringLiteral("plan.png"))));
    const std::string project =
        "Project sheet\r\n//Drawing Data//\r\nVersion=3\r\nPathCount=1\r\nDrawingCount=1\r\n"
        "//Drawing Data Part 2//\r\n" + folder.path().toStdString() + "/\r\n"
        "plan.png,1,0=0,200,200,1700,2200,0,1,,0.0,1,0,0,0,0,0,0,0,0,3,1,FF,-1,-1,0,0,1,0,-1,0,4,,**,0,0.0,,0.0,1,200,"
        "200,0,10.0,0,1\r\n";
    tv_control *own = nullptr;
    ASSERT_EQ(TV(tv_create)(&own), TV_S_OK);
    ASSERT_EQ(TV(tv_put_DefaultData)(own, project.c_str()), TV_S_OK) << TV(tv_error_text)();
    ASSERT_EQ(TV(tv_Append)(own, "Sheet1!$C$5", AreaText()), TV_S_OK);
    ASSERT_EQ(TV(tv_put_SRC)(own, "Sheet1!$C$5"), TV_S_OK);
    ASSERT_EQ(Messages(), "");
    ASSERT_EQ(TV(tv_set_interactive)(1), TV_S_OK);
    QString window;
    int32_t status = 0, statusOther = 0;
    whenModal([&](QWidget *w) {
        window = QString::fromLatin1(w->metaObject()->className());
        int32_t units = 0;
        status = TV(tv_get_Units)(own, &units);
        // Any member of any control.
        statusOther = TV(tv_get_Units)(C, &units);
    });
    double area = 0;
    int32_t result = 0;
    EXPECT_EQ(TV(tv_digitize_Area)(own, &area, &result), TV_S_OK);
    EXPECT_EQ(window, QStringLiteral("TfrmAdvOSTakeoffMulti"));
    EXPECT_EQ(status, TV_E_BUSY);
    EXPECT_EQ(statusOther, TV_E_BUSY);
    TV(tv_set_interactive)(0);
    EXPECT_EQ(TV(tv_release)(own), TV_S_OK);
    Messages();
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

// Threads that make the first control at the same moment: one makes it (and the one application), the others are
// refused as calls from another thread, and nothing is made twice.
[[noreturn]] void racingFirstControls()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::array<int32_t, kThreads> status{};
    std::array<tv_control *, kThreads> made{};
    std::vector<std::thread> threads;
    const auto create = TV(tv_create);
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            status[size_t(i)] = create(&made[size_t(i)]);
        });
    for (std::thread &t : threads)
        t.join();
    int made1 = 0, refused = 0;
    for (int i = 0; i < kThreads; ++i) {
        if (status[size_t(i)] == TV_S_OK && made[size_t(i)])
            ++made1;
        else if (status[size_t(i)] == TV_E_WRONG_THREAD && !made[size_t(i)])
            ++refused;
    }
    // The application's thread has ended with its control: the process ends without tearing either down.
    std::_Exit(made1 == 1 && refused == kThreads - 1 && QCoreApplication::instance() ? 0 : 1);
}

TEST_F(Start, OfThreadsMakingTheFirstControlAtOnceOneWins)
{
    for (int run = 0; run < 5; ++run)
        EXPECT_EXIT(racingFirstControls(), testing::ExitedWithCode(0), "") << "run " << run;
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
