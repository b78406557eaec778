// Texts through the request reader and the reply writer wherever their escapes and characters fall: the reader and
// the writer take long texts a block of bytes at a time, so each kind of escape and character is put at every
// offset of a run of plain bytes, alone and packed densely, and what the library gets, what a reply writes and where
// a refused text is refused must not depend on where it falls.
#include "host/server/protocol.h"

#include <gtest/gtest.h>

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

std::string requestLine(const std::string &JsonText)
{
    return R"({"id":1,"control":1,"dispid":237,"kind":4,"args":[{"type":4,"value":")" + JsonText + "\"}]}";
}

// The library's bytes of the one text argument; the refusal's reason when the line is refused.
std::string parsedText(const std::string &JsonText)
{
    const std::string line = requestLine(JsonText);
    const tvserver::Parsed p = tvserver::ParseRequest(QByteArrayView(line.data(), qsizetype(line.size())));
    if (!p.Ok)
        return "refused: " + p.Error.toStdString();
    if (p.Req.Args.size() != 1)
        return "no argument";
    return p.Req.Args[0].Bytes.toStdString();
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

std::string written(const std::string &Bytes)
{
    QByteArray out;
    tvserver::AppendUtf8(out, QByteArrayView(Bytes.data(), qsizetype(Bytes.size())));
    return out.toStdString();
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

TEST(ServerTexts, BadTextsAreRefusedAtTheirPlaceWhereverTheyFall)
{
    const std::string prefix = R"({"id":1,"control":1,"dispid":237,"kind":4,"args":[{"type":4,"value":")";
    const struct
    {
        const char *name;
        std::string bad;
        size_t at;          // the reason's byte, from the start of the bad piece
        const char *reason; // what the refusal says
    } cases[] = {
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
            const std::string text = std::string(before, 'x') + c.bad + std::string(20, 'y');
            const std::string expected = "refused: The request is not JSON: " + std::string(c.reason) + " at byte " +
                                         std::to_string(prefix.size() + before + c.at) + ".";
            EXPECT_EQ(parsedText(text), expected);
        }
    }
    // A backslash that escapes the closing quote leaves the string without one, wherever it falls.
    for (size_t before = 0; before <= 34; ++before) {
        SCOPED_TRACE(before);
        const std::string line = prefix + std::string(before, 'x') + "\\\"";
        const tvserver::Parsed p = tvserver::ParseRequest(QByteArrayView(line.data(), qsizetype(line.size())));
        EXPECT_FALSE(p.Ok);
        EXPECT_TRUE(p.Error.contains(QLatin1String("a string without its closing quote"))) << p.Error.toStdString();
    }
}

} // namespace
