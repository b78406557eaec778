// Texts through the request reader and the reply writer wherever their escapes and characters fall: the reader and
// the writer take long texts a block of bytes at a time, so each kind of escape and character is put at every
// offset of a run of plain bytes, alone and packed densely, and what the library gets, what a reply writes and where
// a refused text is refused must not depend on where it falls.
#include "host/server/protocol.h"
#include "server/parsed_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

namespace {

// A piece of a JSON string: as the request writes it, and the bytes the library gets for it.
struct Piece
{
    const char *name;
    std::string json;
    std::string bytes;
};

const std::vector<Piece> &pieces()
{
    static const std::vector<Piece> p = {
        {"quote", "\\\"", "\""},
        {"backslash", "\\\\", "\\"},
        {"slash", "\\/", "/"},
        {"line end", "\\r\\n", "\r\n"},
        {"tab, backspace, form feed", "\\t\\b\\f", "\t\b\f"},
        {"control as \\u", "\\u0001", "\x01"},
        {"accent as \\u", "\\u00e9", "\xc3\xa9"},
        {"accent", "\xc3\xa9", "\xc3\xa9"},
        {"outside the BMP", "\xf0\x9f\x93\x90", "\xf0\x9f\x93\x90"},
        {"surrogate pair", "\\ud83d\\udcd0", "\xf0\x9f\x93\x90"},
        {"lone surrogate", "\\ud800", "\xed\xa0\x80"},
        {"backslash before a quote", "\\\\\\\"", "\\\""},
    };
    return p;
}

// A request line up to its text argument's first byte.
const std::string kTextStart = R"({"id":1,"control":1,"dispid":237,"kind":4,"args":[{"type":4,"value":")";

std::string requestLine(const std::string &JsonText)
{
    return kTextStart + JsonText + "\"}]}";
}

// A text that is refused, and where: its bytes as the request writes them, the byte of the reason from their start.
struct BadText
{
    const char *name;
    std::string bad;
    size_t at;
    const char *reason;            // what the refusal says
    const char *written = nullptr; // how a reply writes the bytes (none for those that are not bytes of a text)
};

// The refusal of a request line whose text has Before bytes ahead of the bad piece.
std::string refusal(const BadText &Bad, size_t Before)
{
    return "refused: The request is not JSON: " + std::string(Bad.reason) + " at byte " +
           std::to_string(kTextStart.size() + Before + Bad.at) + ".";
}

// Takes the lines of a framer that decodes their strings while they arrive, and reads each with them.
struct Reader : tvserver::LineFramer::Sink
{
    std::vector<std::string> Read;
    void TakeLine(QByteArray Line) override { Read.push_back("without strings: " + Line.toStdString()); }
    void TakeDecodedLine(QByteArray Line, tvserver::LineStrings Strings) override
    {
        Read.push_back(tvxltest::ParsedSummary(tvserver::ParseRequest(Line, &Strings)));
    }
    void RefuseLongLine() override { Read.push_back("too long"); }
};

// The lines read as they arrive in pieces of the given sizes (the last one repeated to the end), their strings of
// DecodeFrom bytes and more decoded as they come.
std::vector<std::string> readInPieces(const std::string &Bytes, const std::vector<size_t> &Sizes, qsizetype DecodeFrom)
{
    tvserver::LineFramer framer(qsizetype(1) << 24, DecodeFrom);
    Reader r;
    for (size_t at = 0, i = 0; at < Bytes.size(); ++i) {
        const size_t n = std::min(Bytes.size() - at, Sizes[std::min(i, Sizes.size() - 1)]);
        framer.Feed(QByteArrayView(Bytes.data() + at, qsizetype(n)), r);
        at += n;
    }
    return r.Read;
}

// The library's bytes of the one text argument of a request line read whole; the refusal's reason when the line is
// refused. The line also read as it arrives in pieces (when it holds no line end, which would make two lines) must
// read the same: Pieces is called with the line and its summary read whole.
template <class Pieces>
std::string parsedWith(const std::string &JsonText, Pieces pieces)
{
    const std::string line = requestLine(JsonText);
    const tvserver::Parsed p = tvserver::ParseRequest(QByteArrayView(line.data(), qsizetype(line.size())));
    if (line.find('\n') == std::string::npos)
        pieces(line + "\n", std::vector<std::string>{tvxltest::ParsedSummary(p)});
    if (!p.Ok)
        return "refused: " + p.Error.toStdString();
    if (p.Req.Args.size() != 1)
        return "no argument";
    return p.Req.Args[0].Bytes.toStdString();
}

// A text read from its line, which reads the same cut anywhere or a byte at a time, every string decoded as it
// comes or those of 40 bytes and more (the text when it is long enough).
std::string parsedText(const std::string &JsonText)
{
    return parsedWith(JsonText, [](const std::string &line, const std::vector<std::string> &whole) {
        for (const qsizetype from : {1, 40}) {
            for (size_t cut = 1; cut + 1 < line.size(); ++cut) // the line end left whole
                EXPECT_EQ(readInPieces(line, {cut, line.size() - 1}, from), whole) << "cut after byte " << cut;
            EXPECT_EQ(readInPieces(line, {1}, from), whole) << "a byte at a time";
        }
    });
}

// A long text's reading, the line whole and arriving in pieces: pieces of sizes that let its text be decoded on the
// way 64 bytes at a time and ones that leave it 16 at a time.
std::string parsedLong(const std::string &JsonText)
{
    return parsedWith(JsonText, [](const std::string &line, const std::vector<std::string> &whole) {
        for (const size_t size : {size_t(13), size_t(64), size_t(97), size_t(250), size_t(1000)})
            EXPECT_EQ(readInPieces(line, {size}, 40), whole) << "in pieces of " << size;
    });
}

// A JSON string of UTF-8 bytes written byte by byte: what the reply writer must write.
std::string plainEscape(const std::string &Bytes)
{
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const unsigned char c : Bytes) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20)
                out += std::string("\\u00") + hex[c >> 4] + hex[c & 0xF];
            else
                out += char(c);
        }
    }
    return out + "\"";
}

// The JSON string the reply writer writes for the library's bytes; written a piece at a time, in pieces of each of
// the sizes, it is the same.
std::string writtenInPieces(const std::string &Bytes, const std::vector<qsizetype> &Sizes)
{
    const QByteArrayView bytes(Bytes.data(), qsizetype(Bytes.size()));
    QByteArray out;
    tvserver::AppendUtf8(out, bytes);
    for (const qsizetype size : Sizes) {
        QByteArray pieces = "\"";
        for (qsizetype from = 0; from < bytes.size();) {
            const qsizetype to = tvserver::Utf8PieceEnd(bytes, from, size);
            EXPECT_GT(to, from);
            tvserver::AppendUtf8Piece(pieces, bytes.sliced(from, to - from));
            from = to;
        }
        pieces += '"';
        EXPECT_EQ(pieces.toStdString(), out.toStdString()) << "in pieces of " << size << " bytes";
    }
    return out.toStdString();
}

// Pieces of 1 to 20 bytes.
std::string written(const std::string &Bytes)
{
    return writtenInPieces(Bytes, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
}

// A long text: pieces long enough to be escaped 64 bytes at a time.
std::string writtenLong(const std::string &Bytes)
{
    return writtenInPieces(Bytes, {130, 200, 333});
}

TEST(ServerTexts, EscapesAndCharactersReadAndWrittenWhereverTheyFall)
{
    for (const Piece &p : pieces()) {
        for (size_t before = 0; before <= 40; ++before) {
            for (const size_t after : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(40)}) {
                SCOPED_TRACE(std::string(p.name) + ", " + std::to_string(before) + " bytes before, " +
                             std::to_string(after) + " after");
                const std::string head(before, 'x'), tail(after, 'y');
                const std::string bytes = head + p.bytes + tail;
                EXPECT_EQ(parsedText(head + p.json + tail), bytes);
                if (p.bytes != "\xed\xa0\x80") { // the three-byte form of a surrogate is not UTF-8: escaped apart
                    EXPECT_EQ(written(bytes), plainEscape(bytes));
                }
            }
        }
    }
}

TEST(ServerTexts, BytesThatAreNotUtf8AreWrittenAsCharactersWhereverTheyFall)
{
    const struct
    {
        const char *name;
        std::string bytes, json;
    } cases[] = {
        {"lone surrogate", "\xed\xa0\x80", "\\ud800"},
        {"stray continuation byte", "\x80", "\xef\xbf\xbd"},
        {"sequence cut short", "\xc3", "\xef\xbf\xbd"},
        {"overlong form", "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const auto &c : cases) {
        for (size_t before = 0; before <= 40; ++before) {
            for (const size_t after : {size_t(0), size_t(2), size_t(16), size_t(40)}) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(before) + " bytes before, " +
                             std::to_string(after) + " after");
                // An accent and a quote beside it: the text around is UTF-8 with escapes of its own.
                const std::string head = std::string(before, 'x') + "\xc3\xa9\"", tail = std::string(after, 'y');
                EXPECT_EQ(written(head + c.bytes + tail),
                          "\"" + std::string(before, 'x') + "\xc3\xa9\\\"" + c.json + tail + "\"");
            }
        }
    }
}

TEST(ServerTexts, DenseEscapesReadAndWrittenWhole)
{
    // Every piece after every other, several times over, shifted by one byte at a time: escapes in every place of a
    // block, escapes across the edge of a block, runs shorter than a block between them.
    for (size_t shift = 0; shift < 17; ++shift) {
        SCOPED_TRACE(shift);
        std::string json(shift, 'x'), bytes(shift, 'x'), utf8 = bytes;
        for (int round = 0; round < 4; ++round)
            for (const Piece &p : pieces()) {
                json += p.json + std::string(size_t(round), 'z');
                bytes += p.bytes + std::string(size_t(round), 'z');
                if (p.bytes != "\xed\xa0\x80")
                    utf8 += p.bytes + std::string(size_t(round), 'z');
            }
        EXPECT_EQ(parsedText(json), bytes);
        EXPECT_EQ(written(utf8), plainEscape(utf8));
        // What the writer wrote reads back to the same bytes.
        const std::string reply = written(utf8);
        EXPECT_EQ(parsedText(reply.substr(1, reply.size() - 2)), utf8);
    }
}

TEST(ServerTexts, LongTextsReadAsTheyArriveAndWrittenInPieces)
{
    // Texts of hundreds of kilobytes, every piece packed densely: read from lines that arrive in pieces of several
    // sizes, one long line after another (the second into the room the first made), and written whole.
    std::string json, bytes, utf8;
    while (bytes.size() < 300000)
        for (const Piece &p : pieces()) {
            json += p.json + "ab";
            bytes += p.bytes + "ab";
            if (p.bytes != "\xed\xa0\x80")
                utf8 += p.bytes + "ab";
        }
    const std::string first = requestLine(json), second = requestLine("x" + json + "\\u00e9");
    const auto whole = [](const std::string &Line) {
        return tvxltest::ParsedSummary(tvserver::ParseRequest(QByteArrayView(Line.data(), qsizetype(Line.size()))));
    };
    const std::vector<std::string> expected{whole(first), whole(second)};
    // (Compared without printing: a difference in texts this long is read in a debugger, not in the log.)
    EXPECT_TRUE(expected[0] == "id 1 op " + std::to_string(int(tvserver::Op::Invoke)) +
                                   " control 1 dispid 237 kind 4 interactive 0 window 0; type 4 0 0 [" + bytes + "]");
    for (const size_t size : {size_t(4093), size_t(65536), size_t(1) << 20}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(readInPieces(first + "\n" + second + "\n", {size}, 4096) == expected);
    }

    // Written whole, bytes that are not UTF-8 near where the writer cuts a long text into pieces are written as
    // they are anywhere else.
    for (const qsizetype at : {65530, 65533, 65534, 65535, 65536, 65537, 131071}) {
        SCOPED_TRACE(at);
        const std::string head = utf8.substr(0, size_t(at)), tail = "\xc3\xa9" + utf8.substr(0, 70000);
        std::string headClean = head;
        // The head is cut before any sequence it would split.
        while (!headClean.empty() && (static_cast<unsigned char>(headClean.back()) & 0xC0) == 0x80)
            headClean.pop_back();
        if (!headClean.empty() && static_cast<unsigned char>(headClean.back()) >= 0xC0)
            headClean.pop_back();
        const std::string escapedHead = plainEscape(headClean), escapedTail = plainEscape(tail);
        for (const auto &[bad, shown] : {std::pair<std::string, std::string>{"\x80", "\xef\xbf\xbd"},
                                         {"\xed\xa0\x80", "\\ud800"},
                                         {"\xc3", "\xef\xbf\xbd"}}) {
            QByteArray out;
            const std::string text = headClean + bad + tail;
            tvserver::AppendUtf8(out, QByteArrayView(text.data(), qsizetype(text.size())));
            EXPECT_TRUE(out.toStdString() ==
                        escapedHead.substr(0, escapedHead.size() - 1) + shown + escapedTail.substr(1))
                << "a bad byte after " << headClean.size() << " bytes";
        }
    }
}

TEST(ServerTexts, OnlyLongStringsAreDecodedWhileTheirLineArrives)
{
    // A line of many short strings decoded as it came would hold many times its bytes: they are left to the reader
    // of the whole line, and only the long text is decoded on the way.
    std::string many = "[";
    for (int i = 0; i < 20000; ++i)
        many += "\"k\",";
    const std::string line = R"({"id":1,"control":1,"dispid":237,"kind":4,"names":)" + many +
                             R"("x"],"args":[{"type":4,"value":")" + std::string(9000, 'v') + "\"}]}\n";
    struct Counter : tvserver::LineFramer::Sink
    {
        std::vector<size_t> Decoded;
        void TakeLine(QByteArray) override {}
        void TakeDecodedLine(QByteArray, tvserver::LineStrings Strings) override
        {
            Decoded.push_back(Strings.Texts.size());
        }
        void RefuseLongLine() override {}
    } counter;
    tvserver::LineFramer framer(qsizetype(1) << 20, 4096);
    for (size_t at = 0; at < line.size(); at += 1000)
        framer.Feed(QByteArrayView(line.data() + at, qsizetype(std::min<size_t>(1000, line.size() - at))), counter);
    EXPECT_EQ(counter.Decoded, std::vector<size_t>{1});
}

TEST(ServerTexts, BadTextsAreRefusedAtTheirPlaceWhereverTheyFall)
{
    const BadText cases[] = {
        {"raw control character", "\x01", 0, "a control character in a string"},
        {"raw line end", "\n", 0, "a control character in a string"},
        {"unknown escape", "\\x", 2, "an unknown escape"},
        {"escape of a raw control character", "\\\x01", 2, "an unknown escape"},
        {"short \\u", "\\u12\"", 2, "a \\u escape that is not hexadecimal"},
        {"stray continuation byte", "\x80", 0, "bytes that are not UTF-8"},
        {"surrogate in UTF-8", "\xed\xa0\x80", 0, "bytes that are not UTF-8"},
    };
    for (const auto &c : cases) {
        for (size_t before = 0; before <= 34; ++before) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(before) + " bytes before");
            EXPECT_EQ(parsedText(std::string(before, 'x') + c.bad + std::string(20, 'y')), refusal(c, before));
        }
    }
    // A backslash that escapes the closing quote leaves the string without one, wherever it falls.
    for (size_t before = 0; before <= 34; ++before) {
        SCOPED_TRACE(before);
        const std::string line = kTextStart + std::string(before, 'x') + "\\\"";
        const tvserver::Parsed p = tvserver::ParseRequest(QByteArrayView(line.data(), qsizetype(line.size())));
        EXPECT_FALSE(p.Ok);
        EXPECT_TRUE(p.Error.contains(QLatin1String("a string without its closing quote"))) << p.Error.toStdString();
    }
}

TEST(ServerTexts, EscapesAndCharactersInLongTextsWhereverTheyFall)
{
    // Long texts are read and written 64 bytes at a time: each piece at every place of the first three chunks, alone
    // and repeated so that they run across the chunks' edges, with runs of backslashes whose escapes pair up across
    // them.
    std::vector<Piece> all = pieces();
    all.push_back({"three-byte character", "\xe2\x82\xac", "\xe2\x82\xac"});
    all.push_back({"two backslashes", "\\\\\\\\", "\\\\"});
    all.push_back({"three backslashes and a quote", "\\\\\\\\\\\\\\\"", "\\\\\\\""});
    all.push_back({"backslashes and a line end", "\\\\\\n", "\\\n"});
    all.push_back({"accent after an escape", "\\t\xc3\xa9", "\t\xc3\xa9"});
    for (const Piece &p : all) {
        for (const int times : {1, 40}) {
            for (size_t before = 0; before < 192; ++before) {
                SCOPED_TRACE(std::string(p.name) + " " + std::to_string(times) + " times, " + std::to_string(before) +
                             " bytes before");
                std::string json(before, 'x'), bytes(before, 'x');
                for (int i = 0; i < times; ++i) {
                    json += p.json;
                    bytes += p.bytes;
                }
                json += std::string(200, 'y');
                bytes += std::string(200, 'y');
                // (Compared without printing: the texts are hundreds of bytes long.)
                EXPECT_TRUE(parsedLong(json) == bytes);
                if (p.bytes != "\xed\xa0\x80") {
                    EXPECT_TRUE(writtenLong(bytes) == plainEscape(bytes));
                }
            }
        }
    }
}

TEST(ServerTexts, BadBytesInLongTextsAreRefusedAtTheirPlaceAndWrittenAsCharacters)
{
    const BadText cases[] = {
        {"raw control character", "\x01", 0, "a control character in a string", "\\u0001"},
        {"raw line end", "\n", 0, "a control character in a string", "\\n"},
        {"unknown escape", "\\x", 2, "an unknown escape", nullptr},
        {"short \\u", "\\u12\"", 2, "a \\u escape that is not hexadecimal", nullptr},
        {"stray continuation byte", "\x80", 0, "bytes that are not UTF-8", "\xef\xbf\xbd"},
        {"continuation byte after a character", "\xc3\xa9\x80", 2, "bytes that are not UTF-8",
         "\xc3\xa9\xef\xbf\xbd"},
        {"sequence cut short", "\xe2\x82", 0, "bytes that are not UTF-8", "\xef\xbf\xbd\xef\xbf\xbd"},
        {"sequence cut short by an escape", "\xc3\\n", 0, "bytes that are not UTF-8", nullptr},
        {"overlong form", "\xe0\x80\xaf", 0, "bytes that are not UTF-8",
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", 0, "bytes that are not UTF-8",
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"surrogate in UTF-8", "\xed\xa0\x80", 0, "bytes that are not UTF-8", "\\ud800"},
        {"byte never in UTF-8", "\xff", 0, "bytes that are not UTF-8", "\xef\xbf\xbd"},
    };
    for (const auto &c : cases) {
        for (size_t before = 0; before < 192; ++before) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(before) + " bytes before");
            // ASCII right after it, then characters of every length, so that the chunks around it hold sequences too.
            const std::string head = std::string(before, 'x'), tail = std::string(40, 'w') + "\xc3\xa9" +
                                                                   std::string(100, 'y') + "\xf0\x9f\x93\x90" +
                                                                   std::string(100, 'z');
            EXPECT_EQ(parsedLong(head + c.bad + tail), refusal(c, before));
            if (c.written) {
                EXPECT_EQ(writtenLong(head + c.bad + tail), "\"" + head + c.written + tail + "\"");
            }
        }
    }
}

TEST(ServerTexts, ALongTextReadAsItArrivesReadsWholeWhereverItsLineIsCut)
{
    // A long text decoded while its line arrives is checked ahead of where it is decoded, past its closing quote
    // when that has come but is not found yet: cut anywhere around the quote, the line reads as when it came whole.
    // Texts of every length over a block of 32, so that the blocks checked end anywhere around the quote.
    for (size_t longer = 0; longer < 32; ++longer) {
        const std::string text = std::string(300 + longer, 'x') + "\xc3\xa9" + std::string(20, 'y') + "\\n";
        const std::string line = kTextStart + text +
                                 R"(","byref":false}],"note":")" + std::string(60, 'n') + "\"}";
        const std::vector<std::string> whole{
            tvxltest::ParsedSummary(tvserver::ParseRequest(QByteArrayView(line.data(), qsizetype(line.size()))))};
        ASSERT_TRUE(whole[0].find("[" + std::string(300, 'x')) != std::string::npos) << whole[0];
        const size_t quote = line.find(text) + text.size();
        for (size_t cut = quote - 40; cut < quote + 60; ++cut)
            EXPECT_EQ(readInPieces(line + "\n", {cut, line.size()}, 40), whole) << longer << " longer, cut after byte " << cut;
    }
}

} // namespace
