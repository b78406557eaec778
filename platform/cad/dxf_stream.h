#pragma once
// DXF as a stream of (group code, value) pairs, from the text or the binary form alike. Values stay views into the
// file's bytes; numbers are read when asked. Malformed pairs raise ECADLoadError with the line or offset.

#include <cstdint>
#include <string_view>

namespace cad {

// A decimal number of at most 19 significant digits and no exponent, as nearly every DXF writes them, read exactly:
// its digits as an integer below 2^53 divided by a power of ten up to 10^22, both exact, gives the correctly rounded
// value (what from_chars gives). False for anything else, which from_chars then reads.
inline bool PlainDecimal(std::string_view s, double &out)
{
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char *p = s.data(), *end = p + s.size();
    const bool negative = p < end && *p == '-';
    p += negative;
    uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    const char *intStart = p;
    for (; p < end && unsigned(*p - '0') < 10; ++p, ++digits)
        mantissa = mantissa * 10 + unsigned(*p - '0');
    if (p == intStart)
        return false; // from_chars reads ".5" and the like; so does the slow path
    if (p < end && *p == '.') {
        const char *fracStart = ++p;
        for (; p < end && unsigned(*p - '0') < 10; ++p, ++digits)
            mantissa = mantissa * 10 + unsigned(*p - '0');
        fraction = int(p - fracStart);
    }
    if (p != end || digits > 19 || mantissa > (uint64_t(1) << 53) || fraction > 22)
        return false;
    const double v = double(mantissa) / kPow10[fraction];
    out = negative ? -v : v;
    return true;
}

struct TGroup
{
    int Code = 0;
    std::string_view Text; // strings (binary: without the terminating NUL), or the number's text in a text file
    double Num = 0;        // binary numbers
    bool Binary = false;

    // NaN when the value is not a number. Most values are plain decimals, read here; the rest by from_chars.
    double D() const
    {
        double v;
        if (Binary)
            return Num;
        return PlainDecimal(Text, v) ? v : textNumber();
    }
    int I() const;         // 0 when the value is not an integer; saturated to int
    int64_t I64() const;
    std::string_view S() const { return Text; }
    bool Is(std::string_view s) const { return Text == s; }

private:
    double textNumber() const;
};

class TDxfStream
{
public:
    TDxfStream(const char *data, size_t size);
    // Next pair; false at the end of the data.
    bool Next(TGroup &g);
    bool IsBinary() const { return fBinary; }
    size_t Position() const { return size_t(fPos - fBegin); }
    size_t Line() const { return fLine; }
    size_t Size() const { return size_t(fEnd - fBegin); }
    const char *Data() const { return fBegin; }
    // Moves on by pairs read elsewhere: `bytes` from here, holding `lines` lines.
    void Skip(size_t bytes, size_t lines)
    {
        fPos += bytes;
        fLine += lines;
    }

private:
    bool nextText(TGroup &g);
    bool nextBinary(TGroup &g);
    [[noreturn]] void fail(const char *what) const;

    const char *fBegin;
    const char *fPos;
    const char *fEnd;
    bool fBinary = false;
    bool fOneByteCodes = false;
    size_t fLine = 0;
};

constexpr std::string_view kBinarySentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

} // namespace cad
