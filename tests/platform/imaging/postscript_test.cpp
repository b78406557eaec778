// PostScript is a program Ghostscript runs in a process of its own: a page that never ends, a cancel or a program
// reaching for files must come back as an error, with no Ghostscript process left behind.

#include "platform/imaging/imaging.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

using namespace imaging;

namespace {

// Ghostscript processes this test program started that still run.
int ghostscriptChildren()
{
    int n = 0;
    const QString self = QString::number(getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.contains("(gs)") && rest.size() > 1 && rest[1] == self.toLatin1())
            ++n;
    }
    return n;
}

class PostScriptProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
            GTEST_SKIP() << "Ghostscript (gs) is missing: scripts/setup installs it";
        fOldLimit = qgetenv("TVXL_GS_TIMEOUT_MS");
        qputenv("TVXL_GS_TIMEOUT_MS", "1500");
    }
    void TearDown() override
    {
        if (fOldLimit.isEmpty())
            qunsetenv("TVXL_GS_TIMEOUT_MS");
        else
            qputenv("TVXL_GS_TIMEOUT_MS", fOldLimit);
    }
    QByteArray fOldLimit;
};

// A program that never ends is stopped at the time limit, reading its information as well as loading a page, and
// the progress shown meanwhile moves; a cancel from the progress stops it at once.
TEST_F(PostScriptProcess, EndlessProgramIsStoppedAndLeavesNoProcess)
{
    const QByteArray endless("%!PS\n{} loop\n");
    FileInfo info;
    EXPECT_EQ(ReadFileInfo(endless, QStringLiteral("loop.ps"), info), code::ConversionTimedOut);
    EXPECT_EQ(ghostscriptChildren(), 0);

    Bitmap bmp;
    int calls = 0, last = -1;
    bool rising = true;
    const Progress watch = [&](int percent) {
        ++calls;
        rising = rising && percent >= last && percent <= 100;
        last = percent;
        return code::Success;
    };
    EXPECT_EQ(LoadBitmap(endless, QStringLiteral("loop.ps"), 0, 1, bmp, info, watch), code::ConversionTimedOut);
    EXPECT_FALSE(bmp.IsAllocated());
    EXPECT_GT(calls, 1);
    EXPECT_GT(last, 0);
    EXPECT_TRUE(rising);
    EXPECT_EQ(ghostscriptChildren(), 0);

    qputenv("TVXL_GS_TIMEOUT_MS", "600000");
    int asked = 0;
    const Progress cancel = [&](int) { return ++asked < 3 ? code::Success : code::UserAbort; };
    EXPECT_EQ(LoadBitmap(endless, QStringLiteral("loop.ps"), 0, 1, bmp, info, cancel), code::UserAbort);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(ghostscriptChildren(), 0);
}

// Pages of a document: their count, each page at its own size, a page past the end, a program in error, and a
// program that reaches for a file of the machine (refused: Ghostscript runs with -dSAFER).
TEST_F(PostScriptProcess, PagesErrorsAndFileAccess)
{
    const QByteArray three("%!PS\n<< /PageSize [72 72] >> setpagedevice showpage\n"
                           "<< /PageSize [144 72] >> setpagedevice 0 0 72 36 rectfill showpage\n"
                           "<< /PageSize [72 144] >> setpagedevice showpage\n");
    FileInfo info;
    ASSERT_EQ(ReadFileInfo(three, QStringLiteral("three.ps"), info), code::Success);
    EXPECT_EQ(info.TotalPages, 3);
    EXPECT_EQ(info.Format, FormatPostScript);
    EXPECT_EQ(info.Width, 150);
    EXPECT_EQ(info.Height, 150);
    EXPECT_EQ(info.XResolution, 150);

    Bitmap bmp;
    ASSERT_EQ(LoadBitmap(three, QStringLiteral("three.ps"), 0, 2, bmp, info), code::Success);
    EXPECT_EQ(bmp.Width(), 300);
    EXPECT_EQ(bmp.Height(), 150);
    EXPECT_LT(qGray(PixelColour(bmp, 20, 120)), 64) << "the filled half, lower left";
    EXPECT_GT(qGray(PixelColour(bmp, 250, 20)), 192) << "paper, upper right";
    EXPECT_EQ(LoadBitmap(three, QStringLiteral("three.ps"), 0, 4, bmp, info), code::PageNotFound);
    EXPECT_FALSE(bmp.IsAllocated());

    EXPECT_EQ(ReadFileInfo(QByteArray("%!PS\nno-such-operator\n"), QStringLiteral("bad.ps"), info), code::FileFormat);

    // Outside the temporary folder, which Ghostscript lets its own programs use.
    const QString secret = QStringLiteral("/etc/passwd");
    ASSERT_TRUE(QFile::exists(secret));
    const QByteArray reach = "%!PS\n(" + secret.toLatin1() + ") (r) file pop\n0 0 72 72 rectfill showpage\n";
    EXPECT_EQ(LoadBitmap(reach, QStringLiteral("reach.ps"), 0, 1, bmp, info), code::FileFormat);
    EXPECT_EQ(ghostscriptChildren(), 0);
}

// A program that asks for a page beyond the loader's limits is stopped when Ghostscript announces the page, before
// any of its pixels are kept.
TEST_F(PostScriptProcess, HugePageIsRefused)
{
    const QByteArray huge("%!PS\n<< /PageSize [9600 9600] >> setpagedevice showpage\n");
    FileInfo info;
    Bitmap bmp;
    qputenv("TVXL_GS_TIMEOUT_MS", "60000");
    EXPECT_EQ(LoadBitmap(huge, QStringLiteral("huge.ps"), 0, 1, bmp, info), code::ImageSize);
    EXPECT_EQ(ghostscriptChildren(), 0);
}

} // namespace
