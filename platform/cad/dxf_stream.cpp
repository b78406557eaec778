#include "platform/cad/dxf_stream.h"
#include "platform/cad/load.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cad {

namespace {

enum class TValueType { String, Double, Int16, Int32, Int64, Bool, Bytes };

TValueType TypeOf(int code)
{
    if ((code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
        (code >= 460 && code <= 469) || (code >= 1010 && code <= 1059))
        return TValueType::Double;
    if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) || (code >= 270 && code <= 289) ||
        (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || (code >= 1060 && code <= 1070))
        return TValueType::Int16;
    if ((code >= 90 && code <= 99) || (code >= 420 && code <= 429) || (code >= 440 && code <= 459) || code == 1071)
        return TValueType::Int32;
    if (code >= 160 && code <= 169)
        return TValueType::Int64;
    if (code >= 290 && code <= 299)
        return TValueType::Bool;
    if ((code >= 310 && code <= 319) || code == 1004)
        return TValueType::Bytes;
    return TValueType::String;
}

// The end of the line at p (its '\n'), or nullptr. DXF lines are mostly a few characters long: sixteen bytes are
// looked at in one step, which finds most line ends at once, where a library search costs more in its call than in
// its scan.
inline const char *findLineEnd(const char *p, const char *end)
{
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline)))
            return p + __builtin_ctz(unsigned(mask));
    }
    for (; p < end; ++p)
        if (*p == '\n')
            return p;
    return nullptr;
#else
    return p < end ? static_cast<const char *>(std::memchr(p, '\n', size_t(end - p))) : nullptr;
#endif
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

} // namespace

double TGroup::textNumber() const
{
    std::string_view s = trim(Text);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double v = std::numeric_limits<double>::quiet_NaN();
    if (PlainDecimal(s, v))
        return v;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return std::numeric_limits<double>::quiet_NaN();
    return v;
}

int64_t TGroup::I64() const
{
    if (Binary)
        return std::isfinite(Num) && std::abs(Num) < 9e18 ? int64_t(Num) : 0;
    std::string_view s = trim(Text);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    int64_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc())
        return 0;
    if (r.ptr != s.data() + s.size()) {
        // Some writers put "1.0" where an integer belongs.
        const double d = D();
        return std::isfinite(d) && std::abs(d) < 9e18 ? int64_t(d) : 0;
    }
    return v;
}

int TGroup::I() const
{
    const int64_t v = I64();
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

TDxfStream::TDxfStream(const char *data, size_t size) : fBegin(data), fPos(data), fEnd(data + size)
{
    if (size >= kBinarySentinel.size() && std::memcmp(data, kBinarySentinel.data(), kBinarySentinel.size()) == 0) {
        fBinary = true;
        fPos += kBinarySentinel.size();
        // The first pair is (0, "SECTION"): with two-byte codes its code is two zero bytes; files of release 12 use
        // one-byte codes, so "S" follows the single zero.
        fOneByteCodes = fEnd - fPos >= 2 && fPos[0] == 0 && fPos[1] == 'S';
    } else if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        fPos += 3;
    }
}

void TDxfStream::fail(const char *what) const
{
    if (fBinary)
        throw ECADLoadError(QStringLiteral("Invalid DXF file: %1 at byte %2").arg(QLatin1String(what)).arg(Position()));
    throw ECADLoadError(QStringLiteral("Invalid DXF file: %1 at line %2").arg(QLatin1String(what)).arg(fLine));
}

bool TDxfStream::Next(TGroup &g) { return fBinary ? nextBinary(g) : nextText(g); }

bool TDxfStream::nextText(TGroup &g)
{
    // Code line.
    const char *p = fPos;
    while (p < fEnd && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) {
        if (*p == '\n')
            ++fLine;
        ++p;
    }
    if (p >= fEnd) {
        fPos = p; // the blank lines at the end are counted once, however often the end is asked for
        return false;
    }
    // The code: an integer, then blanks up to the line's end.
    const char *q = p;
    const bool negative = *q == '-';
    q += negative;
    const char *digits = q;
    int64_t code = 0;
    for (; q < fEnd && unsigned(*q - '0') < 10; ++q)
        code = std::min<int64_t>(code * 10 + (*q - '0'), int64_t(1) << 32);
    if (q == digits || code > int64_t(std::numeric_limits<int>::max()) + negative)
        fail("group code expected");
    while (q < fEnd && (*q == ' ' || *q == '\t' || *q == '\r'))
        ++q;
    if (q < fEnd && *q != '\n')
        fail("group code expected");
    ++fLine;
    if (q >= fEnd)
        fail("value missing");
    const char *nl = q;
    // Value line, kept whole apart from its line end (leading blanks of a text value are its own).
    const char *v = nl + 1;
    if (v >= fEnd)
        fail("value missing");
    // The file is read front to back, page after page: asking for the bytes a little ahead keeps the reader from
    // waiting on memory at each new page, which the processor does not fetch ahead of its own.
    __builtin_prefetch(v + 2048);
    const char *vnl = findLineEnd(v, fEnd);
    const char *vEnd = vnl ? vnl : fEnd;
    fPos = vnl ? vnl + 1 : fEnd;
    ++fLine;
    if (vEnd > v && vEnd[-1] == '\r')
        --vEnd;
    g.Code = int(negative ? -code : code);
    g.Text = std::string_view(v, size_t(vEnd - v));
    g.Binary = false;
    return true;
}

bool TDxfStream::nextBinary(TGroup &g)
{
    const auto need = [&](size_t n) {
        if (size_t(fEnd - fPos) < n)
            fail("truncated");
    };
    if (fPos >= fEnd)
        return false;
    int code;
    if (fOneByteCodes) {
        code = static_cast<unsigned char>(*fPos++);
        if (code == 255) {
            need(2);
            code = static_cast<unsigned char>(fPos[0]) | static_cast<unsigned char>(fPos[1]) << 8;
            fPos += 2;
        }
    } else {
        need(2);
        code = static_cast<unsigned char>(fPos[0]) | static_cast<unsigned char>(fPos[1]) << 8;
        fPos += 2;
    }
    g.Code = code;
    g.Binary = true;
    g.Text = {};
    g.Num = 0;
    switch (TypeOf(code)) {
    case TValueType::Double: {
        need(8);
        double d;
        std::memcpy(&d, fPos, 8);
        g.Num = d;
        fPos += 8;
        break;
    }
    case TValueType::Int16: {
        need(2);
        int16_t v;
        std::memcpy(&v, fPos, 2);
        g.Num = v;
        fPos += 2;
        break;
    }
    case TValueType::Int32: {
        need(4);
        int32_t v;
        std::memcpy(&v, fPos, 4);
        g.Num = v;
        fPos += 4;
        break;
    }
    case TValueType::Int64: {
        need(8);
        int64_t v;
        std::memcpy(&v, fPos, 8);
        g.Num = double(v);
        fPos += 8;
        break;
    }
    case TValueType::Bool:
        need(1);
        g.Num = static_cast<unsigned char>(*fPos++);
        break;
    case TValueType::Bytes: {
        need(1);
        const size_t n = static_cast<unsigned char>(*fPos++);
        need(n);
        g.Text = std::string_view(fPos, n);
        fPos += n;
        break;
    }
    case TValueType::String: {
        const char *z = static_cast<const char *>(std::memchr(fPos, 0, size_t(fEnd - fPos)));
        if (!z)
            fail("unterminated text");
        g.Text = std::string_view(fPos, size_t(z - fPos));
        fPos = z + 1;
        break;
    }
    }
    return true;
}

} // namespace cad
