#pragma once
// DXF as a stream of (group code, value) pairs, from the text or the binary form alike. Values stay views into the
// file's bytes; numbers are read when asked. Malformed pairs raise ECADLoadError with the line or offset.

#include <cstdint>
#include <string_view>

namespace cad {

struct TGroup
{
    int Code = 0;
    std::string_view Text; // strings (binary: without the terminating NUL), or the number's text in a text file
    double Num = 0;        // binary numbers
    bool Binary = false;

    double D() const;      // NaN when the value is not a number
    int I() const;         // 0 when the value is not an integer; saturated to int
    int64_t I64() const;
    std::string_view S() const { return Text; }
    bool Is(std::string_view s) const { return Text == s; }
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
