/*
 * Runs poppler's command-line tools as child processes and parses what they print into the
 * structures the header declares. Every reader goes through run, and each returns an empty result
 * when its tool fails, so a test can tell "could not read" from "read nothing".
 */
#include "support/pdf_readback.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tvxltest {

namespace {

// ok is true only when the tool finished within 60 seconds, exited normally and returned 0; the
// output is returned either way, so callers test ok before using it.
QByteArray run(const QString &program, const QStringList &args, bool *ok)
{
    QProcess p;
    p.start(program, args);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput();
}

} // namespace

bool PdfToolsPresent()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

PdfInfo ReadPdfInfo(const QString &fileName)
{
    PdfInfo info;
    bool ok = false;
    const QString out = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {fileName}, &ok));
    if (!ok)
        return info;
    // MultilineOption lets ^ match at each line start of pdfinfo's report; a line such as "Page
    // size: 595.276 x 841.89 pts (A4)" gives 595.276 by 841.89, and a field not found leaves its
    // default.
    const auto pages = QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
                           .match(out);
    const auto size = QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                         QRegularExpression::MultilineOption)
                          .match(out);
    if (pages.hasMatch())
        info.Pages = pages.captured(1).toInt();
    if (size.hasMatch())
        info.PageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    return info;
}

QImage RenderPdfPage(const QString &fileName, int page, int dpi)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QString root = dir.filePath(QStringLiteral("page"));
    bool ok = false;
    // Equal -f and -l render just that page, and -singlefile drops the page-number suffix, so the
    // picture lands at root plus ".png".
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
         QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), fileName,
         root},
        &ok);
    if (!ok)
        return {};
    return QImage(root + QStringLiteral(".png"));
}

QString ReadPdfText(const QString &fileName)
{
    bool ok = false;
    const QByteArray out = run(QStringLiteral("pdftotext"), {fileName, QStringLiteral("-")}, &ok);
    return ok ? QString::fromUtf8(out) : QString();
}

QList<PdfImage> ListPdfImages(const QString &fileName)
{
    bool ok = false;
    const QString out = QString::fromUtf8(run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), fileName}, &ok));
    QList<PdfImage> images;
    if (!ok)
        return images;
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio, after two heading lines
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Starting at 2 skips the heading line and the dashed rule under it; fields 7 and 8 are bpc
    // and enc in the column order above.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 9)
            continue;
        images << PdfImage{f[0].toInt(), QSize(f[3].toInt(), f[4].toInt()), f[5], f[7].toInt(), f[8]};
    }
    return images;
}

} // namespace tvxltest
