// PostScript and EPS pages, drawn by Ghostscript in a process of its own. A PostScript file is a program: it may
// loop for ever, draw pages without end or ask for a page of any size, so the process runs under a time limit,
// its output is read as it comes and checked page by page, and it is killed on every way out (limit, cancel,
// a page too large, a failure). Ghostscript runs with -dSAFER, so the program cannot touch files other than its own.

#include "platform/imaging/codecs.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>
#include <optional>

namespace imaging::detail {

namespace {

constexpr int kPostScriptDpi = 150;
constexpr int kDefaultTimeLimitMs = 120'000;
constexpr int kPollMs = 100;

int timeLimitMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TVXL_GS_TIMEOUT_MS", &ok);
    return ok && ms > 0 ? ms : kDefaultTimeLimitMs;
}

bool isEps(const Source &src)
{
    if (src.size >= 4 && std::memcmp(src.data, "\xc5\xd0\xd3\xc6", 4) == 0)
        return true; // the binary EPS wrapper
    const qint64 n = std::min<qint64>(src.size, 256);
    const QByteArray first = QByteArray::fromRawData(reinterpret_cast<const char *>(src.data), n).split('\n').first();
    return first.startsWith("%!") && first.contains("EPSF");
}

// The page count the document's comments announce, 0 when they do not (only used to show progress).
int announcedPages(const Source &src)
{
    const qint64 n = std::min<qint64>(src.size, 64 * 1024);
    const QByteArray head = QByteArray::fromRawData(reinterpret_cast<const char *>(src.data), n);
    const qsizetype at = head.indexOf("\n%%Pages:");
    if (at < 0)
        return 0;
    bool ok = false;
    const int pages = head.mid(at + 9, 16).split('\n').first().trimmed().toInt(&ok);
    return ok && pages > 0 ? pages : 0;
}

// Kills Ghostscript on every way out, so nothing is left running after a load.
struct GsProcess
{
    QProcess Process;
    ~GsProcess()
    {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished(2000);
        }
    }
};

// Reads the stream of binary PPM pages Ghostscript writes, keeping the pixels of one page only.
class PpmPages
{
public:
    // keep: the 1-based page whose pixels are kept, 0 for none.
    explicit PpmPages(int keep) : fKeep(keep) {}

    // Takes the next bytes; Success, or the code that ends the conversion.
    int Feed(const char *data, qsizetype size)
    {
        QByteArray rest;
        while (size > 0) {
            if (fRemaining == 0) {
                fHeader.append(data, size);
                qsizetype used = 0;
                const int rc = parseHeader(used);
                if (rc != code::Success || used == 0)
                    return rc;
                rest = fHeader.mid(used);
                fHeader.clear();
                data = rest.constData();
                size = rest.size();
                continue;
            }
            const qsizetype take = static_cast<qsizetype>(std::min<qint64>(fRemaining, size));
            if (fPages == fKeep)
                store(data, take);
            fRemaining -= take;
            data += take;
            size -= take;
        }
        return code::Success;
    }

    bool InPage() const { return fRemaining > 0 || !fHeader.isEmpty(); }
    int Pages() const { return fRemaining > 0 ? fPages - 1 : fPages; }
    // The size of the first page.
    int Width() const { return fFirstWidth; }
    int Height() const { return fFirstHeight; }
    // The share of the current page received, in percent.
    int PageShare() const
    {
        const qint64 total = static_cast<qint64>(fWidth) * fHeight * 3;
        return total > 0 && fRemaining > 0 ? static_cast<int>(100 - fRemaining * 100 / total) : 0;
    }
    QImage &Image() { return fImage; }
    bool Grey() const { return fGrey; }

private:
    // Parses "P6 <width> <height> 255" with comments at the start of fHeader; used is the header's length, 0 while
    // it is incomplete.
    int parseHeader(qsizetype &used)
    {
        qsizetype pos = 0;
        long long values[3] = {0, 0, 0};
        if (fHeader.size() < 2)
            return code::Success;
        if (fHeader[0] != 'P' || fHeader[1] != '6')
            return code::FileFormat;
        pos = 2;
        for (long long &v : values) {
            for (;;) {
                if (pos >= fHeader.size())
                    return headerTooLong();
                const char c = fHeader[pos];
                if (c == '#') {
                    const qsizetype nl = fHeader.indexOf('\n', pos);
                    if (nl < 0)
                        return headerTooLong();
                    pos = nl + 1;
                } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                    ++pos;
                } else {
                    break;
                }
            }
            if (fHeader[pos] < '0' || fHeader[pos] > '9')
                return code::FileFormat;
            while (pos < fHeader.size() && fHeader[pos] >= '0' && fHeader[pos] <= '9') {
                v = v * 10 + (fHeader[pos] - '0');
                if (v > 100'000'000)
                    return code::ImageSize;
                ++pos;
            }
            if (pos >= fHeader.size())
                return headerTooLong();
        }
        ++pos; // the one white-space character before the pixels
        if (values[2] != 255)
            return code::FileFormat;
        const int rc = CheckDimensions(values[0], values[1], true);
        if (rc != code::Success)
            return rc;
        fWidth = static_cast<int>(values[0]);
        fHeight = static_cast<int>(values[1]);
        fRemaining = static_cast<qint64>(fWidth) * fHeight * 3;
        if (++fPages == 1) {
            fFirstWidth = fWidth;
            fFirstHeight = fHeight;
        }
        fStored = 0;
        if (fPages == fKeep) {
            const int allocated = Allocate(fImage, fWidth, fHeight, QImage::Format_RGB32);
            if (allocated != code::Success)
                return allocated;
            fRows = RowsOf(fImage);
        }
        used = pos;
        return code::Success;
    }
    int headerTooLong() const { return fHeader.size() > 4096 ? code::FileFormat : code::Success; }

    void store(const char *data, qsizetype size)
    {
        const auto *in = reinterpret_cast<const unsigned char *>(data);
        for (qsizetype i = 0; i < size; ++i) {
            fPixel[fChannel++] = in[i];
            if (fChannel < 3)
                continue;
            fChannel = 0;
            const qint64 index = fStored++;
            const int y = static_cast<int>(index / fWidth);
            const int x = static_cast<int>(index % fWidth);
            reinterpret_cast<QRgb *>(fRows.row(y))[x] = qRgb(fPixel[0], fPixel[1], fPixel[2]);
            fGrey = fGrey && fPixel[0] == fPixel[1] && fPixel[1] == fPixel[2];
        }
    }

    const int fKeep;
    QByteArray fHeader;
    qint64 fRemaining = 0;
    int fPages = 0;
    int fWidth = 0;
    int fHeight = 0;
    int fFirstWidth = 0;
    int fFirstHeight = 0;
    QImage fImage;
    Rows fRows;
    qint64 fStored = 0;
    unsigned char fPixel[3] = {0, 0, 0};
    int fChannel = 0;
    bool fGrey = true;
};

// Runs Ghostscript over the document; keep is the page whose pixels are wanted (0: none, only sizes and count).
int run(const Source &src, int keep, PpmPages &pages, const Progress &progress)
{
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty())
        return code::EpsFilterMissing;
    QTemporaryFile input;
    if (!input.open() || input.write(reinterpret_cast<const char *>(src.data), src.size) != src.size || !input.flush())
        return code::FileWrite;

    QStringList args{QStringLiteral("-q"),
                     QStringLiteral("-dSAFER"),
                     QStringLiteral("-dNOPAUSE"),
                     QStringLiteral("-dBATCH"),
                     QStringLiteral("-dNOPROMPT"),
                     QStringLiteral("-sDEVICE=ppmraw"),
                     QStringLiteral("-r%1").arg(kPostScriptDpi),
                     QStringLiteral("-dTextAlphaBits=4"),
                     QStringLiteral("-dGraphicsAlphaBits=4"),
                     // What the program prints must not mix with the pages.
                     QStringLiteral("-sstdout=%stderr"),
                     QStringLiteral("-sOutputFile=-")};
    if (isEps(src))
        args << QStringLiteral("-dEPSCrop");
    if (keep > 0)
        args << QStringLiteral("-dFirstPage=%1").arg(keep) << QStringLiteral("-dLastPage=%1").arg(keep);
    args << QStringLiteral("--") << input.fileName();

    GsProcess process;
    QProcess &p = process.Process;
    p.setProgram(gs);
    p.setArguments(args);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(10'000))
        return code::EpsFilterMissing;

    const int limit = timeLimitMs();
    const int announced = keep > 0 ? 1 : announcedPages(src);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const bool running = p.state() != QProcess::NotRunning;
        const QByteArray chunk = p.readAllStandardOutput();
        const int rc = pages.Feed(chunk.constData(), chunk.size());
        if (rc != code::Success)
            return rc;
        if (!running)
            break;
        if (clock.elapsed() > limit)
            return code::ConversionTimedOut;
        if (progress) {
            // Pages done of those announced, or while none is written yet, the share of the time allowed.
            const int byPages = announced > 0 ? (pages.Pages() * 100 + pages.PageShare()) / announced : 0;
            const int byTime = static_cast<int>(clock.elapsed() * 100 / limit);
            const int percent = std::min(99, std::max(byPages, byTime));
            if (progress(percent) == code::UserAbort)
                return code::UserAbort;
        }
        p.waitForReadyRead(kPollMs);
    }
    if (p.exitStatus() != QProcess::NormalExit || pages.InPage())
        return code::FileRead;
    if (p.exitCode() != 0 && pages.Pages() == 0)
        return code::FileFormat;
    return code::Success;
}

} // namespace

int PostScriptInfo(const Source &src, FileInfo &info, const Progress &progress)
{
    PpmPages pages(0);
    const int rc = run(src, 0, pages, progress);
    if (rc != code::Success)
        return rc;
    if (pages.Pages() == 0)
        return code::FileFormat;
    info.Width = pages.Width();
    info.Height = pages.Height();
    info.BitsPerPixel = 24;
    info.XResolution = kPostScriptDpi;
    info.YResolution = kPostScriptDpi;
    info.SizeMem = (static_cast<qint64>(info.Width) * 24 + 31) / 32 * 4 * info.Height;
    info.TotalPages = pages.Pages();
    return code::Success;
}

int PostScriptLoad(const Source &src, int page, Bitmap &bitmap, FileInfo &info, const Progress &progress)
{
    // Ghostscript is asked for that page only: it is the first one it writes.
    PpmPages pages(1);
    const int rc = run(src, page, pages, progress);
    if (rc != code::Success)
        return rc;
    if (pages.Pages() == 0)
        return code::PageNotFound;
    QImage &image = pages.Image();
    if (pages.Grey())
        image.convertTo(QImage::Format_Grayscale8);
    info.Width = image.width();
    info.Height = image.height();
    info.BitsPerPixel = pages.Grey() ? 8 : 24;
    info.XResolution = kPostScriptDpi;
    info.YResolution = kPostScriptDpi;
    info.SizeMem = (static_cast<qint64>(info.Width) * info.BitsPerPixel + 31) / 32 * 4 * info.Height;
    bitmap.SetImage(image);
    bitmap.SetResolution(kPostScriptDpi, kPostScriptDpi);
    bitmap.SetViewPerspective(TopLeft);
    info.ViewPerspective = TopLeft;
    return code::Success;
}

} // namespace imaging::detail
