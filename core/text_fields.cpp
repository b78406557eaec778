#include "core/text_fields.h"

#include "platform/common/numbers.h"

#include <charconv>
#include <cmath>
#include <string>
#include <utility>

namespace {

// The text before the delimiter at `at` is returned and removed with the delimiter; without one (at < 0) the
// whole text is the field and nothing is left.
QString takeField(QString &Text, qsizetype at)
{
    if (at < 0) {
        QString field;
        field.swap(Text);
        return field;
    }
    QString field = Text.left(at);
    Text.remove(0, at + 1);
    return field;
}

} // namespace

QString SplitFirst(QString &Text, QChar Delimiter)
{
    return takeField(Text, Text.indexOf(Delimiter));
}

QString SplitComma(QString &Text)
{
    return SplitFirst(Text, QLatin1Char(','));
}

QString SplitEquals(QString &Text)
{
    return SplitFirst(Text, QLatin1Char('='));
}

QString SplitTab(QString &Text)
{
    return SplitFirst(Text, QLatin1Char('\t'));
}

QString SplitBar(QString &Text)
{
    return SplitFirst(Text, QLatin1Char('|'));
}

QString SplitDot(QString &Text)
{
    return SplitFirst(Text, QLatin1Char('.'));
}

QString SplitLast(QString &Text, QChar Delimiter)
{
    // The whole tail is kept, however long: cutting it would lose part of the text.
    return takeField(Text, Text.lastIndexOf(Delimiter));
}

QString SplitLastComma(QString &Text)
{
    return SplitLast(Text, QLatin1Char(','));
}

namespace {

// The numeric readers below are called for every field of every cell line each time a cell becomes current; the
// plain forms the writers produce are read in place, without copying the field, and anything else goes to the
// general readers, which give the same for the plain forms.

QStringView firstField(const QString &Rest, qsizetype &at)
{
    at = Rest.indexOf(QLatin1Char(','));
    return at < 0 ? QStringView(Rest) : QStringView(Rest).left(at);
}

void dropField(QString &Rest, qsizetype at)
{
    if (at < 0)
        Rest.clear();
    else
        Rest.remove(0, at + 1);
}

// An optional minus and at most nine digits: always within int.
bool plainInt(QStringView f, int &value)
{
    qsizetype k = 0;
    const bool negative = !f.isEmpty() && f[0] == QLatin1Char('-');
    if (negative)
        k = 1;
    if (f.size() == k || f.size() - k > 9)
        return false;
    int v = 0;
    for (; k < f.size(); ++k) {
        const char16_t c = f[k].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    value = negative ? -v : v;
    return true;
}

bool plainFloat(QStringView f, double &value)
{
    char buf[64];
    if (f.isEmpty() || f.size() >= static_cast<qsizetype>(sizeof buf) || f[0] == QLatin1Char('+'))
        return false;
    for (qsizetype k = 0; k < f.size(); ++k) {
        const char16_t c = f[k].unicode();
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'e' || c == u'E'))
            return false;
        buf[k] = static_cast<char>(c);
    }
    const auto res = std::from_chars(buf, buf + f.size(), value, std::chars_format::general);
    return res.ec == std::errc() && res.ptr == buf + f.size() && std::isfinite(value);
}

} // namespace

int ReadCommaInt(QString &Rest, int Def)
{
    qsizetype at = 0;
    const QStringView f = firstField(Rest, at);
    int v = 0;
    if (!plainInt(f, v))
        v = StrToIntDef(f, Def);
    dropField(Rest, at);
    return v;
}

double ReadCommaFloat(QString &Rest, double Def)
{
    qsizetype at = 0;
    const QStringView f = firstField(Rest, at);
    double v = 0;
    if (!plainFloat(f, v))
        v = StrToFloatDef(f, Def);
    dropField(Rest, at);
    return v;
}

void SkipComma(QString &Rest)
{
    dropField(Rest, Rest.indexOf(QLatin1Char(',')));
}

bool ReadCommaBool(QString &Rest)
{
    qsizetype at = 0;
    const bool one = firstField(Rest, at) == QLatin1String("1");
    dropField(Rest, at);
    return one;
}

QStringView SplitFirst(QStringView &Text, QChar Delimiter)
{
    // Fields are a few characters long: a plain scan finds the delimiter before a general search has set itself up.
    const char16_t *p = Text.utf16();
    const qsizetype n = Text.size();
    const char16_t d = Delimiter.unicode();
    for (qsizetype at = 0; at < n; ++at)
        if (p[at] == d) {
            const QStringView field = Text.first(at);
            Text = Text.sliced(at + 1);
            return field;
        }
    return std::exchange(Text, QStringView());
}

QStringView SplitComma(QStringView &Text)
{
    return SplitFirst(Text, QLatin1Char(','));
}

QStringView SplitEquals(QStringView &Text)
{
    return SplitFirst(Text, QLatin1Char('='));
}

int ReadCommaInt(QStringView &Rest, int Def)
{
    const QStringView f = SplitComma(Rest);
    int v = 0;
    if (!plainInt(f, v))
        v = StrToIntDef(f, Def);
    return v;
}

double ReadCommaFloat(QStringView &Rest, double Def)
{
    const QStringView f = SplitComma(Rest);
    double v = 0;
    if (!plainFloat(f, v))
        v = StrToFloatDef(f, Def);
    return v;
}

bool ReadCommaBool(QStringView &Rest)
{
    return SplitComma(Rest) == QLatin1String("1");
}

void SkipComma(QStringView &Rest)
{
    SplitComma(Rest);
}

void ParseKeyString(const QString &Line, QString &Name, QString &Rest, int &First, int &Second)
{
    Rest = Line;
    // SplitLast returns the part before the last comma and leaves the part after it in its argument.
    QString second = SplitEquals(Rest);
    QString first = SplitLastComma(second);
    Name = SplitLastComma(first);
    First = StrToIntDef(first, 0);
    Second = StrToIntDef(second, -1);
}

QString StripTrailingCRLF(const QString &Text)
{
    if (Text.endsWith(QLatin1String("\r\n")))
        return Text.left(Text.size() - 2);
    return Text;
}

namespace {

QString fixed(double value, int decimals)
{
    std::string buf(static_cast<size_t>(decimals) + 400, '\0');
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buf.data(), static_cast<qsizetype>(res.ptr - buf.data()));
}

} // namespace

QString FormatSignificant(double Value, int Digits)
{
    if (Digits < 1)
        throw EAssertionFailed(QStringLiteral("Assertion failed: significant digits must be at least 1"));
    if (!std::isfinite(Value))
        Value = 0;
    long long decimals = Digits - 1;
    if (Value != 0)
        decimals = static_cast<long long>(Digits) - static_cast<long long>(std::floor(std::log10(std::fabs(Value)))) - 1;
    if (decimals >= 0) {
        // Beyond the smallest double every further digit is 0; the cap only bounds the text.
        return fixed(Value, static_cast<int>(std::min(decimals, 1100LL)));
    }
    // More whole digits than asked: the leading digits rounded on the exact value, then zeros. Scaling by an
    // inexact power of ten instead gives texts such as 999999999999999872 for 1E18, which read back to another
    // value and write again to another text.
    std::string buf(static_cast<size_t>(Digits) + 32, '\0');
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), Value, std::chars_format::scientific, Digits - 1);
    if (res.ec != std::errc())
        return QStringLiteral("0");
    const std::string sci(buf.data(), res.ptr);
    const size_t e = sci.find('e');
    const long long exp = std::stoll(sci.substr(e + 1));
    std::string out;
    for (size_t i = 0; i < e; ++i)
        if (sci[i] != '.')
            out.push_back(sci[i]);
    if (exp >= Digits - 1)
        out.append(static_cast<size_t>(exp - (Digits - 1)), '0');
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

namespace {

// Position just after the last path delimiter (either kind), 0 when none.
qsizetype nameStart(const QString &fileName)
{
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('\\')), fileName.lastIndexOf(QLatin1Char('/')));
    return slash + 1;
}

// Position of the extension's dot within the name part, -1 when none.
qsizetype extensionDot(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= nameStart(fileName) ? dot : -1;
}

} // namespace

QString ExtractFilePath(const QString &FileName)
{
    return FileName.left(nameStart(FileName));
}

QString ExtractFileName(const QString &FileName)
{
    return FileName.mid(nameStart(FileName));
}

QString PagedFileName(const QString &FileName, int Page)
{
    const qsizetype dot = extensionDot(FileName);
    const QString stem = dot < 0 ? FileName : FileName.left(dot);
    const QString ext = dot < 0 ? QString() : FileName.mid(dot);
    return stem + QLatin1String(" - Page ") + QString::number(Page) + ext;
}

QString DrawingPageName(const QString &FileName, int Page)
{
    const qsizetype dot = extensionDot(FileName);
    const QString ext = dot < 0 ? QString() : FileName.mid(dot).toLower();
    if (ext == QLatin1String(".dxf") || ext == QLatin1String(".dwg"))
        return FileName;
    return FileName + QStringLiteral(", Page ") + QString::number(Page);
}

TqzFileType GetFileType(const QString &FileName)
{
    const qsizetype dot = extensionDot(FileName);
    if (dot < 0)
        return qzft_LEAD;
    const QString ext = FileName.mid(dot).toLower();
    // The HPGL family appears under many extensions; ".hpgl" is the plain one.
    static const char *const cad[] = {".dwg", ".dxf", ".plt", ".hgl",   ".hg",  ".hpg", ".plo", ".hp",
                                      ".hp1", ".hpgl", ".hpgl2", ".gl2", ".prn", ".spl"};
    for (const char *c : cad)
        if (ext == QLatin1String(c))
            return qzft_CAD;
    if (ext == QLatin1String(".dwf"))
        return qzft_CAD2;
    if (ext == QLatin1String(".pdf"))
        return qzft_PDF;
    return qzft_LEAD;
}

double MaxPageZoom(qint32 Area)
{
    if (Area <= 0)
        return 3;
    const double z = std::nearbyint(std::sqrt(8323072.0 / Area) * 100) / 100;
    return std::min(z, 3.0);
}

int FontStyleToGdiPlus(int Styles)
{
    if (Styles & 8)
        return 8;
    if (Styles & 4)
        return 4;
    return Styles & 3;
}

namespace {

constexpr int defaultFontSize = 12;
// Larger sizes are no font a page or screen can show, only a way to exhaust memory when painting.
constexpr int maxFontSize = 1000;

int pointSizeOf(const QFont &font)
{
    if (font.pointSizeF() > 0)
        return RoundHalfEven(font.pointSizeF());
    if (font.pixelSize() > 0)
        return static_cast<int>(std::lround(font.pixelSize() * 72.0 / 96.0));
    return defaultFontSize;
}

QLatin1String flag(bool on)
{
    return on ? QLatin1String("1") : QLatin1String("0");
}

} // namespace

QString FontToString(const QFont &Font, const TFontExtras &Extras)
{
    const int size = pointSizeOf(Font);
    // Height in screen pixels at 96 per inch, negative for a character height, as the platform's fonts keep it.
    const int height = -static_cast<int>(std::lround(size * 96.0 / 72.0));
    int pitch = Extras.Pitch;
    if (pitch == 0 && Font.fixedPitch())
        pitch = 2;
    const QString c = QStringLiteral(",");
    return QString::number(Extras.Charset) + c + QString::number(Extras.Color) + c + QString::number(height) + c +
           Font.family() + c + QString::number(Extras.Orientation) + c + QString::number(pitch) + c +
           QString::number(size) + c + flag(Font.bold()) + c + flag(Font.italic()) + c + flag(Font.underline()) + c +
           flag(Font.strikeOut());
}

void StringToFont(QFont &Font, const QString &Text, TFontExtras *Extras)
{
    QString rest = Text;
    TFontExtras e;
    const auto charset = TryStrToInt(SplitComma(rest));
    if (charset && *charset >= 0 && *charset <= 255)
        e.Charset = *charset;
    e.Color = StrToIntDef(SplitComma(rest), 255);
    SplitComma(rest); // the height: the size read below decides the final height
    const QString name = SplitComma(rest);
    e.Orientation = StrToIntDef(SplitComma(rest), 0);
    const auto pitch = TryStrToInt(SplitComma(rest));
    if (pitch && *pitch >= 0 && *pitch <= 2)
        e.Pitch = *pitch;
    int size = defaultFontSize;
    const auto sizeField = TryStrToInt(SplitComma(rest));
    if (sizeField && *sizeField >= 1 && *sizeField <= maxFontSize)
        size = *sizeField;
    const auto on = [&rest] { return SplitComma(rest).trimmed() == QLatin1String("1"); };
    const bool bold = on();
    const bool italic = on();
    const bool underline = on();
    const bool strikeOut = on();

    Font.setFamily(name);
    Font.setFixedPitch(e.Pitch == 2);
    Font.setPointSize(size);
    Font.setBold(bold);
    Font.setItalic(italic);
    Font.setUnderline(underline);
    Font.setStrikeOut(strikeOut);
    if (Extras)
        *Extras = e;
}

QString ViewerTypeName(int ViewerType, bool IsVector)
{
    switch (ViewerType) {
    case tv_Default:
        return QStringLiteral("Default");
    case tv_Raster:
        return QStringLiteral("Raster");
    case tv_Acrobat:
        return QStringLiteral("Acrobat");
    case tv_CAD:
        return QStringLiteral("CAD");
    case tv_Vector:
        return IsVector ? QStringLiteral("Vector PDF") : QStringLiteral("PDF");
    case tv_RasterPDF:
        return QStringLiteral("Raster (PDF)");
    default:
        return QStringLiteral("Unknown");
    }
}
