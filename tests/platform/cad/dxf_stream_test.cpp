// The pair reader under the DXF reader: group code lines as they come (blanks, line ends, signs, codes too large),
// and numbers read from a value's text exactly as from_chars reads them, bit for bit.
#include "platform/cad/dxf_stream.h"
#include "platform/cad/load.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace cad;

namespace {

// The pairs of a text file as "code:value" items, or "error <message>" in place of the pair that failed.
std::vector<std::string> Pairs(const std::string &text)
{
    // Reading stops at the first thrown error. The pairs before it are kept, and the message takes
    // the failed pair's place.
    TDxfStream in(text.data(), text.size());
    std::vector<std::string> out;
    try {
        for (TGroup g; in.Next(g);)
            out.push_back(std::to_string(g.Code) + ":" + std::string(g.Text));
    } catch (const ECADLoadError &e) {
        out.push_back("error " + e.Message().toStdString());
    }
    return out;
}

TEST(DxfStream, GroupCodeLinesAsTheyCome)
{
    struct Case { const char *name; std::string text; std::vector<std::string> pairs; };
    const Case cases[] = {
        {"plain", "0\nLINE\n10\n1.5\n", {"0:LINE", "10:1.5"}},
        {"blanks and CRLF", "  10 \r\n1.5\r\n\t20\t\r\n 2\r\n", {"10:1.5", "20: 2"}},
        {"blank lines before a code", "\n\n 0\nEOF\n", {"0:EOF"}},
        {"leading zeros", "0000000000000010\nx\n", {"10:x"}},
        {"negative code", "-5\nx\n", {"-5:x"}},
        {"smallest code", "-2147483648\nx\n", {"-2147483648:x"}},
        {"largest code", "2147483647\nx\n", {"2147483647:x"}},
        {"code too large", "0\nA\n2147483648\nx\n", {"0:A", "error Invalid DXF file: group code expected at line 2"}},
        {"code far too large", "99999999999999999999999\nx\n", {"error Invalid DXF file: group code expected at line 0"}},
        {"sign alone", "-\nx\n", {"error Invalid DXF file: group code expected at line 0"}},
        {"plus sign", "+5\nx\n", {"error Invalid DXF file: group code expected at line 0"}},
        {"text after the code", "0\nA\n1 0\nx\n", {"0:A", "error Invalid DXF file: group code expected at line 2"}},
        {"letters", "0\nA\nxx\nB\n", {"0:A", "error Invalid DXF file: group code expected at line 2"}},
        {"code at the end", "0\nA\n10", {"0:A", "error Invalid DXF file: value missing at line 3"}},
        {"code line at the end", "0\nA\n10\n", {"0:A", "error Invalid DXF file: value missing at line 3"}},
        {"value without a line end", "0\nA\n1\nlast", {"0:A", "1:last"}},
        {"empty value", "1\n\n2\nb\n", {"1:", "2:b"}},
        {"long value", "1\n" + std::string(100, 'v') + "\n2\nb\n", {"1:" + std::string(100, 'v'), "2:b"}},
        {"value of fifteen and sixteen bytes", "1\n" + std::string(15, 'a') + "\n1\n" + std::string(16, 'b') + "\n",
         {"1:" + std::string(15, 'a'), "1:" + std::string(16, 'b')}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Pairs(c.text), c.pairs) << c.name;
}

// What from_chars makes of a value: blanks and a leading '+' set aside, the whole rest a number, else NaN.
double FromChars(std::string s)
{
    // from_chars accepts neither blanks nor a leading '+', so they are removed here first. Only a
    // trailing CR is removed, which matches what a value line keeps.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.erase(0, 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.pop_back();
    if (!s.empty() && s.front() == '+')
        s.erase(0, 1);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // Any leftover text or an out-of-range result gives NaN. For example, "12abc" stops at 'a',
    // and "1e400" reports result_out_of_range.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : std::nan("");
}

double Read(const std::string &s)
{
    TGroup g;
    // Code 10 is a coordinate code, and D() converts the value's text.
    g.Code = 10;
    g.Text = s;
    return g.D();
}

uint64_t Bits(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, 8);
    // Every NaN maps to one bit pattern, so NaNs that differ in sign or payload still compare
    // equal. Other values keep their bits, so 0 and -0 remain different.
    return std::isnan(v) ? 0x7ff8000000000000u : b;
}

TEST(DxfStream, NumbersAreReadAsFromCharsReadsThemBitForBit)
{
    std::vector<std::string> values = {
        "0", "-0", "0.0", "-0.0", "1", "1.", ".5", "-.5", "+2.5", " 3.25 ", "3.25\r", "1e3", "1E-3", "-2.5e+300",
        "0.1", "0.2", "0.3", "194.25", "-1234.5678", "123456789012345678", "9007199254740992", "9007199254740993",
        "9007199254740993.5", "18446744073709551615", "18446744073709551616", "184467440737095516161",
        "0.0000000000000000000001", "0.00000000000000000000001", "1234567890.1234567890", "99999999999999999999",
        "4.9406564584124654e-324", "1.7976931348623157e308", "1e400", "nan", "inf", "-inf", "", "-", "+", ".",
        "1.2.3", "1..2", "--1", "1-", "abc", "12abc", "0x10", "1,5", "1 2"};
    // Decimals as writers print them: every count of digits before and after the point, and shortest round trips.
    std::mt19937_64 random(20261214);
    // Each round adds three strings. The first is a cut of 1 to 24 random digits with a point
    // placed anywhere, including either end, and sometimes a minus sign: for example "12345"
    // becomes ".12345". The second and third come from d, a 53-bit integer scaled by 2^-60 up to
    // 2^19, printed with 0 to 17 decimals and with "%.17g".
    for (int i = 0; i < 20000; ++i) {
        std::string digits = std::to_string(random());
        digits += std::to_string(random());
        const size_t length = 1 + random() % 24;
        std::string s = digits.substr(0, length);
        s.insert(random() % (s.size() + 1), ".");
        if (random() % 2)
            s = "-" + s;
        values.push_back(s);
        char buffer[64];
        const double d = std::ldexp(double(random() >> 11), int(random() % 80) - 60);
        std::snprintf(buffer, sizeof buffer, "%.*f", int(random() % 18), d);
        values.push_back(buffer);
        std::snprintf(buffer, sizeof buffer, "%.17g", d);
        values.push_back(buffer);
    }
    // The first mismatch stops the test and prints the quoted input, so leading and trailing
    // blanks stay visible.
    for (const std::string &s : values)
        ASSERT_EQ(Bits(Read(s)), Bits(FromChars(s))) << '"' << s << '"';
}

} // namespace
