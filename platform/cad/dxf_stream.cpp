#include "platform/cad/dxf_stream.h"
#include "platform/cad/load.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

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

// The end of the line at p (its '\n'), or nullptr. DXF lines are mostly a few characters long, where a library
// search costs more in its call than in its scan; longer ones go to memchr.
inline const char *findLineEnd(const char *p, const char *end)
{
    const char *stop = end - p > 32 ? p + 32 : end;
    for (; p < stop; ++p)
        if (*p == '\n')
            return p;
    return p < end ? static_cast<const char *>(std::memchr(p, '\n', size_t(end - p))) : nullptr;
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

double TGroup::D() const
{
    if (Binary)
        return Num;
    std::string_view s = trim(Text);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double v = std::numeric_limits<double>::quiet_NaN();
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
    const char *nl = findLineEnd(p, fEnd);
    const char *lineEnd = nl ? nl : fEnd;
    int code = 0;
    const auto r = std::from_chars(p, lineEnd, code);
    if (r.ec != std::errc())
        fail("group code expected");
    for (const char *q = r.ptr; q < lineEnd; ++q)
        if (*q != ' ' && *q != '\t' && *q != '\r')
            fail("group code expected");
    ++fLine;
    if (!nl)
        fail("value missing");
    // Value line, kept whole apart from its line end (leading blanks of a text value are its own).
    const char *v = nl + 1;
    if (v >= fEnd)
        fail("value missing");
    const char *vnl = findLineEnd(v, fEnd);
    const char *vEnd = vnl ? vnl : fEnd;
    fPos = vnl ? vnl + 1 : fEnd;
    ++fLine;
    if (vEnd > v && vEnd[-1] == '\r')
        --vEnd;
    g.Code = code;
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
