#include "control/cell_texts.h"

#include "core/cell_info.h"
#include "core/stored_text.h"

#include <QStringView>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Walks the lines of a text (breaks at CR LF, CR or LF) and hands out those that are not blank.
class NonBlankLines
{
public:
    explicit NonBlankLines(QStringView Text) : fText(Text) {}

    bool Next(QStringView &Line)
    {
        while (fAt < fText.size()) {
            qsizetype end = fAt;
            while (end < fText.size() && fText[end] != QLatin1Char('\r') && fText[end] != QLatin1Char('\n'))
                ++end;
            const QStringView line = fText.mid(fAt, end - fAt);
            fAt = end;
            if (fAt < fText.size() && fText[fAt] == QLatin1Char('\r'))
                ++fAt;
            if (fAt < fText.size() && fText[fAt] == QLatin1Char('\n'))
                ++fAt;
            if (!line.trimmed().isEmpty()) {
                Line = line;
                return true;
            }
        }
        return false;
    }

private:
    QStringView fText;
    qsizetype fAt = 0;
};

// The part of a line behind its first "=", empty when it has none.
QStringView behindEquals(QStringView Line)
{
    const qsizetype k = Line.indexOf(QLatin1Char('='));
    return k < 0 ? QStringView() : Line.mid(k + 1);
}

// Every line ends with CR LF and holds something besides white space.
bool isOwnBody(QStringView Text)
{
    if (!Text.endsWith(QLatin1String("\r\n")))
        return false;
    bool blank = true;
    for (qsizetype k = 0; k < Text.size(); ++k) {
        const QChar c = Text[k];
        if (c == QLatin1Char('\r')) {
            if (blank || k + 1 >= Text.size() || Text[k + 1] != QLatin1Char('\n'))
                return false;
            ++k;
            blank = true;
        } else if (c == QLatin1Char('\n')) {
            return false;
        } else if (blank && !c.isSpace()) {
            blank = false;
        }
    }
    return true;
}

} // namespace

QString ExtractDrawingData(const QString &T)
{
    const qsizetype p = T.indexOf(DrawingDataHeader());
    if (p < 0)
        return {};
    const QStringView rest = QStringView(T).mid(std::min<qsizetype>(p + DrawingDataSkip, T.size()));
    // A text as the control writes it (CR LF after every line, none blank) is its own body: one copy, no rebuild.
    // Workbooks reload thousands of cells, and rebuilding each line by line was most of what appending cost here.
    if (isOwnBody(rest))
        return rest.toString();
    QString body;
    body.reserve(rest.size() + 2);
    NonBlankLines lines(rest);
    QStringView line;
    while (lines.Next(line)) {
        body += line;
        body += CRLF;
    }
    return body;
}

TCellTextKind RecogniseCellText(const QString &T)
{
    TCellTextKind kind;
    const qsizetype p = T.indexOf(DrawingDataHeader());
    if (p < 0) {
        kind.Recognised = true;
        kind.NewCell = true;
        return kind;
    }
    NonBlankLines lines(QStringView(T).mid(std::min<qsizetype>(p + DrawingDataSkip, T.size())));
    QStringView first, second;
    if (!lines.Next(first) || !lines.Next(second))
        return kind;
    if (!first.startsWith(QLatin1String("1,")) || !second.startsWith(QLatin1String("2,")))
        return kind;
    // The source is the fifth comma field behind the "=" of the first line.
    const QStringView fields = behindEquals(first);
    QStringView source;
    qsizetype at = 0;
    for (int field = 0; at <= fields.size(); ++field) {
        qsizetype next = fields.indexOf(QLatin1Char(','), at);
        if (next < 0)
            next = fields.size();
        if (field == 4) {
            source = fields.mid(at, next - at);
            break;
        }
        at = next + 1;
    }
    if (source == QLatin1String("XL"))
        return kind;
    if (source != QLatin1String("OS") && behindEquals(second).count(QLatin1Char(',')) <= 24)
        return kind;
    kind.Recognised = true;
    kind.CellLine = second.mid(2).toString();
    return kind;
}

QString CellTypeText(TTabletAction Action)
{
    switch (Action) {
    case taCount:
        return QStringLiteral("Count");
    case taContLine:
        return QStringLiteral("Cont. Ln.");
    case taSecLine:
        return QStringLiteral("Sec. Ln.");
    case taArea:
        return QStringLiteral("Area");
    default:
        return QStringLiteral("None");
    }
}

double FactorDivisor(int DrawingIndex, TqzFileType DrawingKind, int Units)
{
    if (DrawingIndex < 0 || (DrawingKind != qzft_CAD && DrawingKind != qzft_CAD2))
        return 1;
    return Units == 2 ? 3936.9995999999996 : 1200;
}

QString FactorText(double Value, QChar Decimal)
{
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (Value == 0)
        Value = 0; // no "-0.0000"
    constexpr int Precision = 10, Decimals = 4;
    // The C library's printf would take the process locale's decimal separator (Qt sets the locale from the
    // environment); to_chars always writes a point, and Decimal alone decides what the text shows.
    char buffer[64];
    // Digits before the point, once rounded to the precision. Below 10^5 there are at most six of them even after
    // rounding, which leaves the precision room for every decimal: the usual factors need not be written twice.
    const char *e = nullptr;
    int exponent = 0;
    if (!(std::abs(Value) < 1e5)) {
        *std::to_chars(buffer, buffer + sizeof buffer - 1, Value, std::chars_format::scientific, Precision - 1).ptr = 0;
        e = std::strchr(buffer, 'e');
        exponent = e ? std::atoi(e + 1) : 0;
    }
    // The text is put together in one buffer and becomes a string once: the workbook asks for it with every cell.
    char out[96];
    char *end = out;
    if (Value != 0 && exponent + 1 > Precision) {
        // Too large for fixed notation at this precision: mantissa without trailing zeros, "E" and the exponent.
        const char *m = e;
        while (m > buffer && m[-1] == '0')
            --m;
        if (m > buffer && m[-1] == '.')
            --m;
        end = std::copy(static_cast<const char *>(buffer), m, end);
        *end++ = 'E';
        end = std::to_chars(end, out + sizeof out, exponent).ptr;
    } else {
        // Rounded once, at the precision or the decimals, whichever cuts first; then padded to the decimals.
        const int kept = std::clamp(Precision - (exponent + 1), 0, Decimals);
        end = std::to_chars(out, out + sizeof out - Decimals - 1, Value, std::chars_format::fixed, kept).ptr;
        if (kept == 0)
            *end++ = '.';
        end = std::fill_n(end, Decimals - kept, '0');
    }
    QString text = QString::fromLatin1(out, end - out);
    if (Decimal != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), Decimal);
    return text;
}

TCellSummary SummariseCell(const TNXWCustomCellInfo &C, TqzFileType DrawingKind, QChar Decimal)
{
    const double divisor = FactorDivisor(C.DrawingIndex, DrawingKind, C.Units);
    // A raster or PDF scale is shown as the scale its factor is; a CAD drawing's scale is its drawing unit.
    const auto shown = [&](const QString &Scale, double Factor) {
        return divisor == 1 ? ShownScaleName(C.Units, Scale, Factor) : Scale;
    };
    TCellSummary summary;
    summary.CellScale = shown(C.Scale, C.Factor);
    summary.FactorString = FactorText(C.Factor / divisor, Decimal);
    if (C.DualScale) {
        summary.CellScale += QLatin1Char('-') + shown(C.ScaleY, C.FactorY);
        summary.FactorString += QLatin1Char('-') + FactorText(C.FactorY / divisor, Decimal);
    }
    return summary;
}
