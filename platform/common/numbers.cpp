/*
 * Converts between numbers and the locale-free texts that are stored or exchanged. Writers take
 * digits from std::to_chars and place the point, exponent and sign themselves. Readers first pass
 * the text through trimmedAscii and then demand that std::from_chars consume every remaining byte.
 * The Def functions are the Try parsers with a fallback value. RoundHalfEven and TruncToInt clamp
 * their double results into int through saturatedInt.
 */
#include "platform/common/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// Returns the text without its surrounding blanks, as bytes, only when every character is ASCII;
// otherwise it sets *ok false and returns empty. An empty or all-blank text also comes back empty,
// which callers reject.
std::string trimmedAscii(QStringView text, bool *ok)
{
    const QStringView t = text.trimmed();
    std::string out;
    out.reserve(static_cast<size_t>(t.size()));
    *ok = true;
    for (QChar c : t) {
        if (c.unicode() > 127) {
            *ok = false;
            return {};
        }
        out.push_back(static_cast<char>(c.unicode()));
    }
    return out;
}

} // namespace

QString FloatToStr(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    if (value == 0)
        return QStringLiteral("0");
    // The significant digits: the shortest that read back as the value, or 15 when that needs more.
    char buf[64];
    // Without a precision this gives the shortest digits that read back as the value: 0.1 gives
    // "1e-01", digits "1", exponent -1.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    size_t e = sci.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (sci[i] >= '0' && sci[i] <= '9')
            digits.push_back(sci[i]);
    if (digits.size() > 15) {
        // Precision 14 keeps 15 significant digits, and trailing zeros are then dropped:
        // 0.30000000000000004 becomes "300000000000000", then "3", and is written "0.3".
        res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
        sci.assign(buf, res.ptr);
        e = sci.find('e');
        digits.clear();
        for (size_t i = 0; i < e; ++i)
            if (sci[i] >= '0' && sci[i] <= '9')
                digits.push_back(sci[i]);
        while (digits.size() > 1 && digits.back() == '0')
            digits.pop_back();
    }
    const int exp = std::stoi(sci.substr(e + 1));
    // The digit loops skipped the '-', so the sign is put back here.
    std::string out = value < 0 ? "-" : "";
    // The general format: fixed notation from 1E-5 up to 15 digits before the point, so that a text reads back
    // to the same text whatever digits the value has; scientific notation beyond.
    if (exp >= -5 && exp < 15) {
        // For 16711680, digits "1671168" and exponent 7 give 8 whole places, padded with one zero;
        // 12.5 gives "12" + "." + "5". For 0.00001, exponent -5 gives "0." and four zeros before
        // "1".
        if (exp >= 0) {
            const size_t whole = static_cast<size_t>(exp) + 1;
            if (digits.size() <= whole) {
                out += digits + std::string(whole - digits.size(), '0');
            } else {
                out += digits.substr(0, whole) + "." + digits.substr(whole);
            }
        } else {
            out += "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
        }
    } else {
        // One digit before the point, then the exponent with no padding: 1.5e-7 becomes "1.5E-7".
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += "E" + std::to_string(exp);
    }
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QString FloatToStrF(double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0;
    if (decimals < 0)
        decimals = 0;
    if (decimals > 15)
        decimals = 15;
    // The largest double has 309 whole digits, so with a sign, the point and 15 decimals it fits.
    char buf[512];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return QStringLiteral("0");
    QString s = QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
    // "-0.00" reads as a negative zero to users.
    bool allZero = true;
    for (QChar c : s)
        if (c.isDigit() && c != QLatin1Char('0'))
            allZero = false;
    if (allZero && s.startsWith(QLatin1Char('-')))
        s.remove(0, 1);
    return s;
}

QString IntToStr(long long value)
{
    return QString::number(value);
}

std::optional<long long> TryStrToInt64(QStringView text)
{
    bool ok = false;
    const std::string s = trimmedAscii(text, &ok);
    if (!ok || s.empty())
        return std::nullopt;
    size_t pos = 0;
    bool neg = false;
    // The sign comes before any prefix: "-$10" gives -16.
    if (s[pos] == '+' || s[pos] == '-') {
        neg = s[pos] == '-';
        ++pos;
    }
    int base = 10;
    if (pos < s.size() && s[pos] == '$') {
        base = 16;
        ++pos;
    } else if (pos + 1 < s.size() && s[pos] == '0' && (s[pos + 1] == 'x' || s[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    if (pos >= s.size())
        return std::nullopt;
    // Parsed unsigned so that 2^63, the magnitude of the lowest long long, fits; from_chars
    // rejects a second sign.
    unsigned long long v = 0;
    const auto res = std::from_chars(s.data() + pos, s.data() + s.size(), v, base);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size())
        return std::nullopt;
    if (neg) {
        if (v > static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1ULL)
            return std::nullopt;
        // The negation wraps in unsigned arithmetic: 2^63 becomes the lowest long long.
        return static_cast<long long>(0ULL - v);
    }
    // Hexadecimal values above the long long range wrap: "$FFFFFFFFFFFFFFFF" gives -1.
    if (base == 16 && v <= std::numeric_limits<unsigned long long>::max())
        return static_cast<long long>(v); // hexadecimal may use the sign bit, as "$FFFFFFFF" does
    if (v > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
        return std::nullopt;
    return static_cast<long long>(v);
}

std::optional<int> TryStrToInt(QStringView text)
{
    const auto v = TryStrToInt64(text);
    if (!v)
        return std::nullopt;
    // Hexadecimal texts of up to 32 bits wrap as the 32-bit value they spell.
    if (*v > std::numeric_limits<int>::max() && *v <= 0xFFFFFFFFLL) {
        const QStringView t = text.trimmed();
        if (t.startsWith(QLatin1Char('$')) || t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X")))
            return static_cast<int>(static_cast<unsigned int>(*v));
        return std::nullopt;
    }
    if (*v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*v);
}

std::optional<double> TryStrToFloat(QStringView text)
{
    bool ok = false;
    const std::string s = trimmedAscii(text, &ok);
    if (!ok || s.empty())
        return std::nullopt;
    const char *begin = s.data();
    // from_chars takes no '+', so it is skipped; a lone "+" then leaves nothing and fails.
    if (*begin == '+')
        ++begin;
    if (begin == s.data() + s.size())
        return std::nullopt;
    double v = 0;
    const auto res = std::from_chars(begin, s.data() + s.size(), v, std::chars_format::general);
    // The general format reads "nan" and "inf"; the isfinite check rejects them, and values out of
    // range fail through ec.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

int StrToIntDef(QStringView text, int def)
{
    return TryStrToInt(text).value_or(def);
}

long long StrToInt64Def(QStringView text, long long def)
{
    return TryStrToInt64(text).value_or(def);
}

double StrToFloatDef(QStringView text, double def)
{
    return TryStrToFloat(text).value_or(def);
}

namespace {

// A whole-numbered double as an int, saturating at the int range; NaN gives 0.
int saturatedInt(double whole)
{
    if (std::isnan(whole))
        return 0;
    // The comparison happens in double, before any conversion, because converting an out-of-range
    // value to int would be undefined.
    if (whole >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (whole <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(whole);
}

} // namespace

int RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    // In the default rounding mode nearbyint rounds halves to even: 2.5 gives 2, 3.5 gives 4.
    return saturatedInt(std::nearbyint(value));
}

double RoundToDecimals(double value, int decimals)
{
    // For 0.125 at 2 places, scaled is 12.5, which rounds to 12, giving 0.12.
    const double scale = std::pow(10.0, std::clamp(decimals, 0, 15));
    const double scaled = value * scale;
    // Beyond 2^52 a double has no fraction left to round (and the product may have overflowed).
    if (!std::isfinite(scaled) || std::abs(scaled) >= 4503599627370496.0)
        return value;
    return std::nearbyint(scaled) / scale;
}

int TruncToInt(double value)
{
    return saturatedInt(std::trunc(value));
}

int ToDeviceCoord(double value)
{
    if (std::isnan(value))
        return 0;
    const double limit = kDeviceCoordLimit;
    // The limit is 2^26 = 67108864, so 1e12 becomes 67108864, and sums or doubles of clamped
    // values stay far below 2^31.
    return static_cast<int>(std::nearbyint(std::clamp(value, -limit, limit)));
}
