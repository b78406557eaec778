#include "platform/vcl/minimize_name.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

} // namespace

QString vcl::MinimizeName(const QString &FileName, const QFontMetrics &Metrics, int MaxLen)
{
    if (Metrics.horizontalAdvance(FileName) <= MaxLen)
        return FileName;
    // Names from Windows projects keep their backslashes: every piece keeps the separator that followed it.
    int nameStart = static_cast<int>(FileName.size());
    while (nameStart > 0 && !isSeparator(FileName[nameStart - 1]))
        --nameStart;
    if (nameStart == 0)
        return FileName;
    const QString name = FileName.mid(nameStart);
    const QChar sep = FileName[nameStart - 1];
    // The root (a leading separator, "//server", a drive "C:\") stays with the first folder.
    int first = 0;
    if (FileName.size() >= 2 && FileName[1] == QLatin1Char(':'))
        first = 2;
    while (first < nameStart && isSeparator(FileName[first]))
        ++first;
    int firstEnd = first;
    while (firstEnd < nameStart && !isSeparator(FileName[firstEnd]))
        ++firstEnd;
    if (firstEnd >= nameStart - 1)
        return FileName; // no folder between the first one and the name
    const QString head = FileName.left(firstEnd + 1);
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    QStringList between = FileName.mid(firstEnd + 1, nameStart - firstEnd - 2).split(separators);
    QString result = FileName;
    while (!between.isEmpty() && Metrics.horizontalAdvance(result) > MaxLen) {
        between.removeFirst();
        QString rest;
        for (const QString &folder : between)
            rest += folder + sep;
        result = head + QStringLiteral("...") + sep + rest + name;
    }
    return result;
}
