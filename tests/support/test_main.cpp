// The main of every test program: settings and data folders point at a temporary folder, so no test reads or
// writes the real home, and a QApplication exists for the widget tests (offscreen).
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/test_env.h"

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir home;
    tvxltest::PointFoldersAt(home.path());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
