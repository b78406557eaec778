// The notice of the control's crash reports at the workbook's start: once per new report, naming it and its folder.
#include "host/crash_notice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void writeReport(const QDir &Dir, const QString &Name)
{
    QFile f(Dir.filePath(Name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("=== Quarnstead crash log ===\r\n");
}

TEST(CrashNotice, AReportPresentAtStartIsToldOnceNamingItAndItsFolder)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    // Nothing to tell: no reports (and no folder at all).
    EXPECT_TRUE(TakeCrashNotice(d.filePath(QStringLiteral("none"))).isEmpty());
    EXPECT_TRUE(TakeCrashNotice(dir.path()).isEmpty());

    const QString first = QStringLiteral("20261214_101500123_VCL_std__runtime_error_4242.log");
    writeReport(d, first);
    const QString told = TakeCrashNotice(dir.path());
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(d.filePath(first)))) << told.toStdString();
    EXPECT_TRUE(told.contains(QDir::toNativeSeparators(d.absolutePath()))) << told.toStdString();
    // The next start says nothing of it again.
    EXPECT_TRUE(TakeCrashNotice(dir.path()).isEmpty());

    // A new crash: told, by the new report's name; what is not a report is no crash.
    writeReport(d, QStringLiteral("notes.txt"));
    EXPECT_TRUE(TakeCrashNotice(dir.path()).isEmpty());
    const QString second = QStringLiteral("20261214_111500000_VCL_std__bad_alloc_4343.log");
    writeReport(d, second);
    const QString again = TakeCrashNotice(dir.path());
    EXPECT_TRUE(again.contains(second)) << again.toStdString();
    EXPECT_FALSE(again.contains(first)) << again.toStdString();
    EXPECT_TRUE(TakeCrashNotice(dir.path()).isEmpty());
}

TEST(CrashNotice, SeveralNewReportsAreOneNoticeThatCountsThem)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    for (const char *name : {"20261214_101500123_VCL_a_1.log", "20261214_101600123_VCL_b_2.log",
                             "20261214_101700123_VCL_c_3.log"})
        writeReport(d, QString::fromLatin1(name));
    const QString told = TakeCrashNotice(dir.path());
    EXPECT_TRUE(told.contains(QStringLiteral("3 times"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("20261214_101700123_VCL_c_3.log"))) << "the newest is named";
    EXPECT_TRUE(TakeCrashNotice(dir.path()).isEmpty());
}

} // namespace
