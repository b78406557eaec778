// The main of every test program: settings and data folders point at a temporary folder, so no test reads or
// writes the real home, and a QApplication exists for the widget tests (offscreen).
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/held_input.h"
#include "support/test_env.h"

namespace {

// The application keeps the modifier keys and mouse buttons that the last simulated event carried. A test whose
// shortcut closes a window (Ctrl+F4) leaves Ctrl counted as held, and the next test's pointer moves would then choose
// the cursor of a Ctrl tool: whichever test ran before would decide the outcome. Every test starts with nothing held.
class ReleaseHeldInput : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo &) override { tvxltest::ReleaseHeldInput(); }
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir home;
    tvxltest::PointFoldersAt(home.path());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ReleaseHeldInput);
    return RUN_ALL_TESTS();
}
