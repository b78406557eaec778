/*
 * Reads and writes the workbook's sheet file, a JSON object holding a format number, header and
 * folder texts, a list of drawing records and a list of rows. ReadSheet checks every text against
 * the cell length limit and gives up at the first bad entry; WriteSheet writes a project back in
 * the same shape. ProjectDataText rebuilds the control's project text from the header, the folders
 * and the first line of each drawing record, with fresh counts. The other helpers read a row's
 * stored scale line, name a quantity's unit, and check or propose cell references.
 */
#include "host/sheet_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

const QString kMarker = QStringLiteral("//Drawing Data//");
const QString kPart2 = QStringLiteral("//Drawing Data Part 2//");

// What one text of the file may be: a string of at most a worksheet cell's length. `what` names it in the message.
bool readText(const QJsonObject &o, const QString &key, const QString &what, QString *out, QString *error,
              bool required = false)
{
    // An absent key and a JSON null count the same: an empty text when optional, an error when
    // required.
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) {
        if (required) {
            *error = QStringLiteral("%1 is missing.").arg(what);
            return false;
        }
        out->clear();
        return true;
    }
    if (!v.isString()) {
        *error = QStringLiteral("%1 is not a text.").arg(what);
        return false;
    }
    *out = v.toString();
    // The size counts UTF-16 code units, so characters outside the basic plane reach the limit
    // twice as fast.
    if (out->size() > kSheetTextLimit) {
        *error = QStringLiteral("%1 holds %2 characters; a cell holds at most %3.")
                     .arg(what)
                     .arg(out->size())
                     .arg(kSheetTextLimit);
        return false;
    }
    return true;
}

// Lines of a text as the control writes them (CR LF, or LF), without the empty piece after the last break.
QStringList textLines(const QString &text)
{
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    // "A\r\nB\r\n" splits into A, B and an empty piece, and only that one trailing piece is
    // dropped, so "A\n\n" still keeps one empty line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isKey(const QString &line, QLatin1String key)
{
    // Only the text before the first '=' is the key, compared without surrounding spaces or case,
    // so " pathcount =3" matches PathCount.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq >= 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0;
}

} // namespace

TSheetRead ReadSheet(const QByteArray &bytes, const QString &fileName)
{
    TSheetRead out;
    // Each failure also resets the project, so a caller never finds a half-filled project next to
    // Ok false.
    const auto fail = [&out, &fileName](const QString &why) {
        out.Ok = false;
        out.Error = QStringLiteral("The sheet file \"%1\" cannot be opened: %2").arg(fileName, why);
        out.Project = TSheetProject();
        return out;
    };
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError) {
        // Whatever the parser stumbled on, a document that was still open at the end of the bytes was cut short.
        const bool cut = !bytes.trimmed().isEmpty() && parse.offset >= bytes.trimmed().size() - 1 &&
                         parse.error != QJsonParseError::GarbageAtEnd;
        if (cut)
            return fail(QStringLiteral("it ends before its last entry (%1 bytes); it was not saved whole.")
                            .arg(bytes.size()));
        return fail(QStringLiteral("it is not a JSON document (%1 at byte %2).").arg(parse.errorString()).arg(parse.offset));
    }
    if (!doc.isObject())
        return fail(QStringLiteral("it is not a workbook sheet."));
    const QJsonObject root = doc.object();
    const QJsonValue format = root.value(QStringLiteral("format"));
    // The format must be a whole number of at least 1, so 2.5, 0 or the text "2" are refused as
    // not a sheet.
    if (!format.isDouble() || format.toDouble() != std::floor(format.toDouble()) || format.toDouble() < 1)
        return fail(QStringLiteral("it is not a workbook sheet (no format number)."));
    // A whole number above kSheetFormat comes from a later workbook and is refused rather than
    // read in part.
    if (format.toDouble() > kSheetFormat)
        return fail(QStringLiteral("it was written in format %1 by a later workbook; this one reads format %2.")
                        .arg(format.toDouble(), 0, 'f', 0)
                        .arg(kSheetFormat));

    QString error;
    TSheetProject &p = out.Project;
    if (!readText(root, QStringLiteral("header"), QStringLiteral("The project header"), &p.Header, &error) ||
        !readText(root, QStringLiteral("folders"), QStringLiteral("The folder table"), &p.Folders, &error))
        return fail(error);

    const QJsonValue drawings = root.value(QStringLiteral("drawings"));
    if (!drawings.isUndefined() && !drawings.isNull() && !drawings.isArray())
        return fail(QStringLiteral("its drawings are not a list."));
    const QJsonArray drawingList = drawings.toArray();
    for (qsizetype i = 0; i < drawingList.size(); ++i) {
        // Each drawing entry is wrapped in a one-key object so readText checks it like any field;
        // required makes a null or absent entry an error instead of an empty record.
        QJsonObject holder{{QStringLiteral("d"), drawingList.at(i)}};
        QString record;
        if (!readText(holder, QStringLiteral("d"), QStringLiteral("The record of drawing %1").arg(i + 1), &record,
                      &error, true))
            return fail(error);
        p.Drawings << record;
    }

    const QJsonValue rows = root.value(QStringLiteral("rows"));
    if (!rows.isUndefined() && !rows.isNull() && !rows.isArray())
        return fail(QStringLiteral("its rows are not a list."));
    const QJsonArray rowList = rows.toArray();
    QSet<QString> seen;
    for (qsizetype i = 0; i < rowList.size(); ++i) {
        const QString where = QStringLiteral("Row %1").arg(i + 1);
        if (!rowList.at(i).isObject())
            return fail(QStringLiteral("%1 is not a row.").arg(where));
        const QJsonObject o = rowList.at(i).toObject();
        TSheetRow row;
        if (!readText(o, QStringLiteral("reference"), where + QStringLiteral("'s reference"), &row.Reference, &error,
                      true) ||
            !readText(o, QStringLiteral("description"), where + QStringLiteral("'s description"), &row.Description,
                      &error) ||
            !readText(o, QStringLiteral("type"), where + QStringLiteral("'s type"), &row.Type, &error) ||
            !readText(o, QStringLiteral("scale"), where + QStringLiteral("'s scale"), &row.Scale, &error) ||
            !readText(o, QStringLiteral("factor"), where + QStringLiteral("'s factor"), &row.Factor, &error) ||
            !readText(o, QStringLiteral("cell"), where + QStringLiteral("'s cell text"), &row.StoredText, &error))
            return fail(error);
        if (!IsSheetReference(row.Reference))
            return fail(QStringLiteral("%1's reference \"%2\" is not a cell reference such as C5.")
                            .arg(where, row.Reference.left(20)));
        // References are compared in upper case, so c5 and C5 in two rows count as a repeat.
        const QString key = row.Reference.toUpper();
        if (seen.contains(key))
            return fail(QStringLiteral("%1 repeats the reference %2.").arg(where, row.Reference));
        seen.insert(key);
        const QJsonValue q = o.value(QStringLiteral("quantity"));
        // A quantity is optional; a number sets it, absence or null leaves it unset, and anything
        // else refuses the file.
        if (q.isDouble() && std::isfinite(q.toDouble()))
            row.Quantity = q.toDouble();
        else if (!q.isUndefined() && !q.isNull())
            return fail(QStringLiteral("%1's quantity is not a number.").arg(where));
        p.Rows << row;
    }
    out.Ok = true;
    return out;
}

QByteArray WriteSheet(const TSheetProject &project)
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), kSheetFormat);
    root.insert(QStringLiteral("header"), project.Header);
    root.insert(QStringLiteral("folders"), project.Folders);
    root.insert(QStringLiteral("drawings"), QJsonArray::fromStringList(project.Drawings));
    QJsonArray rows;
    for (const TSheetRow &r : project.Rows) {
        QJsonObject o;
        o.insert(QStringLiteral("reference"), r.Reference);
        o.insert(QStringLiteral("description"), r.Description);
        // JSON has no infinities or NaN: a quantity that is not a number is kept as none.
        if (r.Quantity && std::isfinite(*r.Quantity))
            o.insert(QStringLiteral("quantity"), *r.Quantity);
        o.insert(QStringLiteral("type"), r.Type);
        o.insert(QStringLiteral("scale"), r.Scale);
        o.insert(QStringLiteral("factor"), r.Factor);
        o.insert(QStringLiteral("cell"), r.StoredText);
        rows.append(o);
    }
    root.insert(QStringLiteral("rows"), rows);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QString ProjectDataText(const TSheetProject &project)
{
    QStringList lines = textLines(project.Header);
    // The marker goes first only when the header has none, so a header that already holds it keeps
    // its position.
    if (!lines.contains(kMarker))
        lines.prepend(kMarker);
    // The counts are the ones of the texts handed back, whatever the header said when it was read out.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString &l) {
                                   // Earlier count lines and the part 2 marker are removed
                                   // wherever they stand, so the ones appended below are the only
                                   // ones.
                                   return isKey(l, QLatin1String("PathCount")) ||
                                          isKey(l, QLatin1String("DrawingCount")) ||
                                          l.compare(kPart2, Qt::CaseInsensitive) == 0;
                               }),
                lines.end());
    const QStringList folders = textLines(project.Folders);
    lines << QStringLiteral("PathCount=%1").arg(folders.size())
          << QStringLiteral("DrawingCount=%1").arg(project.Drawings.size()) << kPart2;
    lines += folders;
    // Only the first line of each drawing record goes into the text; an empty record still adds
    // one empty line, keeping the line count equal to DrawingCount.
    for (const QString &record : project.Drawings)
        lines << textLines(record).value(0);
    // Lines are joined with CR LF and end with one more, the way the control writes them.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

TTakeoffScale StoredTakeoffScale(const QString &storedText)
{
    TTakeoffScale out;
    for (const QString &line : textLines(storedText))
        if (line.startsWith(QLatin1String("1,"))) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0)
                return out;
            const QStringList values = line.mid(eq + 1).split(QLatin1Char(','));
            bool ok = false;
            const int units = values.value(0).trimmed().toInt(&ok);
            if (!ok)
                return out;
            out.Units = units;
            out.Scale = values.value(1);
            out.Factor = values.value(2).toDouble();
            return out;
        }
    return out;
}

QString QuantityUnit(const QString &kind, int units)
{
    // Only units 2 give metric names; every other value gives feet, and an unknown kind gives an
    // empty unit.
    const bool metric = units == 2;
    if (kind == QLatin1String("Count"))
        return QStringLiteral("count");
    if (kind == QLatin1String("Area"))
        return metric ? QStringLiteral("m\u00b2") : QStringLiteral("sq ft");
    if (kind == QLatin1String("Cont. Ln.") || kind == QLatin1String("Sec. Ln."))
        return metric ? QStringLiteral("m") : QStringLiteral("ft");
    return {};
}

bool IsSheetReference(const QString &reference)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z]{1,3}[1-9][0-9]{0,5}$"));
    // Up to three letters and six digits make nine characters at most, with no leading zero in the
    // row number: "AB12" passes, "A0" and "C05" fail.
    return reference.size() <= 9 && re.match(reference).hasMatch();
}

QString NextSheetReference(const QList<TSheetRow> &rows)
{
    static const QRegularExpression re(QStringLiteral("^([A-Za-z]{1,3})([1-9][0-9]{0,5})$"));
    // The column of the last row; the row after the highest of that column.
    QString column = QStringLiteral("C");
    // The column comes from the last row's reference, or stays C when there are no rows or that
    // reference is not a cell reference.
    if (const QRegularExpressionMatch m = re.match(rows.isEmpty() ? QString() : rows.last().Reference); m.hasMatch())
        column = m.captured(1).toUpper();
    // With no rows the count starts at 4, so the first reference is C5. For rows C5, C9, D2 the
    // column is D and the result D3; for C5, D2, C9 it is C10.
    int last = rows.isEmpty() ? 4 : 0;
    for (const TSheetRow &r : rows)
        if (const QRegularExpressionMatch m = re.match(r.Reference); m.hasMatch() && m.captured(1).toUpper() == column)
            last = std::max(last, m.captured(2).toInt());
    // Past the last row number a reference can have there is no next row.
    if (last >= 999999)
        return {};
    return column + QString::number(last + 1);
}
