// The server's line framing on any bytes cut into any pieces: the lines it takes and the long lines it refuses are
// those of the whole input, whatever the pieces; no line over the limit is taken; a last line without its line end
// comes at the end of input; a line read with the strings decoded while it arrived reads as the whole line read at
// once. The first byte picks the limit, the second how the rest is cut.
#include "host/server/protocol.h"
#include "tests/server/parsed_summary.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// "L" and the line, or "R" for a refused one.
struct Recorder : tvserver::LineFramer::Sink
{
    std::vector<std::string> Events;
    void TakeLine(QByteArray Line) override { Events.push_back("L" + Line.toStdString()); }
    void TakeDecodedLine(QByteArray Line, tvserver::LineStrings Strings) override
    {
        check(tvxltest::ParsedSummary(tvserver::ParseRequest(Line, &Strings)) ==
              tvxltest::ParsedSummary(tvserver::ParseRequest(Line)));
        TakeLine(std::move(Line));
    }
    void RefuseLongLine() override { Events.push_back("R"); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // A limit of 1 to 64 bytes, or of 1 to 64 KB (where long strings are decoded while they arrive).
    const qsizetype maxLine = data[0] & 0x80 ? (1 + data[0] % 64) << 10 : 1 + data[0] % 64;
    uint32_t cut = data[1];
    const std::string input(reinterpret_cast<const char *>(data) + 2, size - 2);

    // What the whole input holds.
    std::vector<std::string> expected;
    std::string last;
    size_t from = 0;
    for (;;) {
        const size_t nl = input.find('\n', from);
        const std::string line = input.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        if (static_cast<qsizetype>(line.size()) > maxLine)
            expected.push_back("R");
        else if (nl != std::string::npos)
            expected.push_back("L" + line);
        else
            last = line;
        if (nl == std::string::npos)
            break;
        from = nl + 1;
    }

    // Strings of 1 to 16 bytes and more decoded as they come, picked by the limit's byte.
    tvserver::LineFramer framer(maxLine, qsizetype(1 + (data[0] >> 3) % 16));
    Recorder got;
    for (size_t at = 0; at < input.size();) {
        cut = cut * 1103515245u + 12345u;
        const size_t piece = std::min<size_t>(input.size() - at, 1 + (cut >> 16) % (2 * std::min<qsizetype>(maxLine, 64) + 3));
        framer.Feed(QByteArrayView(input.data() + at, static_cast<qsizetype>(piece)), got);
        at += piece;
    }
    check(got.Events == expected);
    const std::optional<QByteArray> end = framer.End();
    check(end.has_value() == !last.empty());
    check(!end || end->toStdString() == last);
    // Nothing after the end.
    framer.Feed(QByteArrayView("x\n"), got);
    check(got.Events == expected && !framer.End());
    return 0;
}
