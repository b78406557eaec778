// A drawing file cut short while it is read: the mapping reads zeros past the new end instead of raising SIGBUS,
// and the CAD and raster readers refuse what they read with "the drawing changed while it was read". Each case runs
// in a child process, so a reader that still dies takes only the child down and the test says so.
#include "platform/cad/load.h"
#include "platform/common/file_mapping.h"
#include "platform/imaging/imaging.h"

#include "support/test_images.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Cuts the file to `size` bytes as soon as this process has it mapped (within ten seconds).
std::thread cutWhenMapped(const QString &path, qint64 size)
{
    return std::thread([name = QFile::encodeName(QFileInfo(path).canonicalFilePath()).toStdString(), size] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream maps("/proc/self/maps");
            const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
            if (text.find(name) != std::string::npos) {
                if (truncate(name.c_str(), off_t(size)) != 0)
                    std::perror("truncate");
                return;
            }
        }
    });
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

// A text DXF of about `bytes` bytes of lines: large enough that reading it takes a while, in pieces or not.
QByteArray largeDxf(qsizetype bytes)
{
    const QByteArray line = "0\nLINE\n8\n0\n10\n1.25\n20\n2.5\n30\n0\n11\n30.75\n21\n40.5\n31\n0\n";
    QByteArray out = "0\nSECTION\n2\nENTITIES\n";
    out.reserve(bytes + 64);
    while (out.size() < bytes)
        out += line;
    out += "0\nENDSEC\n0\nEOF\n";
    return out;
}

class ShrinkingFile : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    QTemporaryDir fDir;
};

// Every byte of a mapping whose file was cut can still be read: the bytes before the cut are the file's, the pages
// past it zeros, and the mapping knows it changed.
TEST_F(ShrinkingFile, MappingReadsZerosPastTheCut)
{
    const qint64 page = sysconf(_SC_PAGESIZE);
    QByteArray bytes(4 * page + 100, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char('A' + i % 26);
    const QString path = writeFile(fDir.filePath(QStringLiteral("mapped.bin")), bytes);
    ASSERT_FALSE(path.isEmpty());
    {
        const int fd = open(QFile::encodeName(path).constData(), O_RDONLY);
        tvxl::TFileMapping unchanged;
        ASSERT_TRUE(unchanged.Map(fd));
        close(fd);
        ASSERT_EQ(unchanged.Size(), bytes.size());
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(unchanged.Data()), bytes.size()), bytes);
        EXPECT_FALSE(unchanged.Changed());
    }
    for (const qint64 cut : {qint64(0), qint64(1), page - 1, page, 2 * page + 7, qint64(bytes.size()) - 1}) {
        SCOPED_TRACE(cut);
        const auto readAfterCut = [&] {
            const int fd = open(QFile::encodeName(path).constData(), O_RDONLY);
            tvxl::TFileMapping m;
            if (!m.Map(fd))
                std::_Exit(3);
            close(fd);
            if (truncate(QFile::encodeName(path).constData(), off_t(cut)) != 0)
                std::_Exit(4);
            // Whole pages before the cut keep their bytes; every page from the one after it reads zeros.
            const qint64 keptUpTo = cut / page * page;
            for (qint64 i = 0; i < m.Size(); ++i) {
                const unsigned char c = m.Data()[i];
                if (i < keptUpTo && c != static_cast<unsigned char>(bytes[i]))
                    std::_Exit(5);
                if (i >= (cut + page - 1) / page * page && c != 0)
                    std::_Exit(6);
            }
            std::_Exit(m.Changed() ? 0 : 7);
        };
        EXPECT_EXIT(readAfterCut(), ::testing::ExitedWithCode(0), "");
    }
}

// A DXF cut at several points while it is read, on one thread and in pieces on several: the load fails with the
// reason and the process lives on.
TEST_F(ShrinkingFile, DxfCutWhileReadIsRefused)
{
    const QByteArray dxf = largeDxf(24 << 20);
    const QString path = writeFile(fDir.filePath(QStringLiteral("shrinking.dxf")), dxf);
    ASSERT_FALSE(path.isEmpty());
    const qint64 size = dxf.size();
    for (const size_t pieceBytes : {size_t(0), size_t(1) << 20}) {
        for (const qint64 cut : {qint64(0), size / 3, 2 * size / 3, size - 1}) {
            SCOPED_TRACE(QStringLiteral("pieces of %1, cut at %2").arg(pieceBytes).arg(cut).toStdString());
            const auto loadWhileCut = [&] {
                cad::TLoadOptions options;
                options.ParallelPieceBytes = pieceBytes;
                std::thread cutter = cutWhenMapped(path, cut);
                int rc = 2;
                try {
                    cad::Load(path, options);
                } catch (const ECADLoadError &e) {
                    std::fprintf(stderr, "%s\n", e.what());
                    rc = e.Message().contains(QStringLiteral("the drawing changed while it was read")) ? 0 : 1;
                }
                cutter.join();
                std::_Exit(rc);
            };
            EXPECT_EXIT(loadWhileCut(), ::testing::ExitedWithCode(0), "the drawing changed while it was read");
        }
    }
}

// A large uncompressed TIFF cut while its page is decoded: the load answers FileChanged and frees the page.
TEST_F(ShrinkingFile, RasterCutWhileReadIsRefused)
{
    imagingtest::TiffSpec spec;
    spec.width = 4096;
    spec.height = 4096;
    spec.bitsPerSample = 8;
    spec.photometric = 1;
    spec.compression = 1;
    spec.rowsPerStrip = 64;
    spec.sample = [](int x, int y, int, int) { return (x ^ y) & 0xFF; };
    const QString path = fDir.filePath(QStringLiteral("shrinking.tif"));
    ASSERT_TRUE(imagingtest::WriteTiff(path, spec));
    const qint64 size = QFileInfo(path).size();
    for (const qint64 cut : {qint64(0), size / 2, size - 1}) {
        SCOPED_TRACE(cut);
        const auto loadWhileCut = [&] {
            std::thread cutter = cutWhenMapped(path, cut);
            imaging::Bitmap bitmap;
            imaging::FileInfo info;
            const int rc = imaging::LoadBitmap(path, 0, 1, bitmap, info);
            cutter.join();
            std::_Exit(rc == imaging::code::FileChanged && !bitmap.IsAllocated() ? 0 : 1);
        };
        EXPECT_EXIT(loadWhileCut(), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
