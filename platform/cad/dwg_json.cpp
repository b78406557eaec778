/*
 * Parses one JSON text into a flat vector of nodes in preorder, and reads values back out of it
 * through TJsonValue handles that are just a record pointer and a node index. Each node stores its
 * kind, its member key's span, its string span or number, and Next, the index just past the node
 * and everything nested in it. A container's children therefore start at its own index plus one
 * and are chained by their Next values up to the container's Next. Strings without escapes are
 * spans of the parsed text; escaped ones are decoded into fArena, so values need both the text and
 * the record to stay unchanged.
 */
#include "platform/cad/dwg_json.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace cad {

// A default TJsonValue has a null fDoc, so every kind check is false for it and each reader falls
// back.
bool TJsonValue::isDouble() const { return fDoc && fDoc->fNodes[fIndex].Kind == TJsonRecord::TKind::Number; }
bool TJsonValue::isString() const { return fDoc && fDoc->fNodes[fIndex].Kind == TJsonRecord::TKind::String; }
bool TJsonValue::isObject() const { return fDoc && fDoc->fNodes[fIndex].Kind == TJsonRecord::TKind::Object; }
bool TJsonValue::isArray() const { return fDoc && fDoc->fNodes[fIndex].Kind == TJsonRecord::TKind::Array; }

bool TJsonValue::isBool() const
{
    if (!fDoc)
        return false;
    const auto k = fDoc->fNodes[fIndex].Kind;
    return k == TJsonRecord::TKind::True || k == TJsonRecord::TKind::False;
}

double TJsonValue::toDouble(double fallback) const { return isDouble() ? fDoc->fNodes[fIndex].Number : fallback; }

bool TJsonValue::toBool(bool fallback) const
{
    return isBool() ? fDoc->fNodes[fIndex].Kind == TJsonRecord::TKind::True : fallback;
}

std::string_view TJsonValue::view() const { return isString() ? fDoc->stringOf(fDoc->fNodes[fIndex]) : std::string_view(); }

QString TJsonValue::toString() const
{
    const std::string_view s = view();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Every member is visited and the last match kept, so the cost grows with the member count; for
// {"a":1,"a":2} the result is 2.
TJsonValue TJsonValue::value(std::string_view key) const
{
    if (!isObject())
        return {};
    TJsonValue found;
    for (iterator it = begin(), e = end(); it != e; ++it)
        if (fDoc->keyOf(fDoc->fNodes[it.fIndex]) == key)
            found = *it;
    return found;
}

// Jumping to Next skips the whole subtree, so only direct children are visited. For [[1,2],3] the
// nodes are outer 0, inner 1, 1 at 2, 2 at 3 and 3 at 4; inner Next is 4 and outer Next is 5, so
// iteration goes 1, 4, then stops at 5.
TJsonValue::iterator &TJsonValue::iterator::operator++()
{
    fIndex = fDoc->fNodes[fIndex].Next;
    return *this;
}

TJsonValue::iterator TJsonValue::begin() const
{
    // Both begin and end give index 0 for non-containers; iterators compare by index only, so the
    // range is empty.
    if (!isObject() && !isArray())
        return {fDoc, 0};
    return {fDoc, fIndex + 1};
}

TJsonValue::iterator TJsonValue::end() const
{
    if (!isObject() && !isArray())
        return {fDoc, 0};
    return {fDoc, fDoc->fNodes[fIndex].Next};
}

std::string_view TJsonRecord::keyOf(const TNode &n) const
{
    // The root is parsed with an empty key span, so its key reads as an empty view.
    return (n.KeyInArena ? std::string_view(fArena) : fText).substr(n.KeyOff, n.KeyLen);
}

std::string_view TJsonRecord::stringOf(const TNode &n) const
{
    return (n.StrInArena ? std::string_view(fArena) : fText).substr(n.Off, n.Len);
}

bool TJsonRecord::Parse(std::string_view text)
{
    // Offsets are 32-bit; the mapper refuses records anywhere near that long before they get here.
    if (text.size() >= std::numeric_limits<uint32_t>::max())
        return false;
    // All state is reset here, so values handed out by an earlier Parse no longer refer to their
    // nodes.
    fText = text;
    fPos = 0;
    fNodes.clear();
    fArena.clear();
    skipSpace();
    // On failure the nodes are cleared, so Root gives an undefined value rather than a half-built
    // tree.
    if (!parseValue(0, {false, 0, 0})) {
        fNodes.clear();
        return false;
    }
    skipSpace();
    // Trailing text fails the whole record, as in "1 2" or "01" (where only the "0" is taken as
    // the number).
    if (fPos != fText.size()) {
        fNodes.clear();
        return false;
    }
    return true;
}

void TJsonRecord::skipSpace()
{
    while (fPos < fText.size() &&
           (fText[fPos] == ' ' || fText[fPos] == '\t' || fText[fPos] == '\n' || fText[fPos] == '\r'))
        ++fPos;
}

bool TJsonRecord::parseValue(int depth, const TSpan &key)
{
    if (fPos >= fText.size() || depth > kMaxDepth)
        return false;
    // The node is addressed by index, never by reference, because nested parseValue calls push
    // onto fNodes and may reallocate it.
    const uint32_t index = uint32_t(fNodes.size());
    fNodes.emplace_back();
    fNodes[index].KeyInArena = key.InArena;
    fNodes[index].KeyOff = key.Off;
    fNodes[index].KeyLen = key.Len;
    const char c = fText[fPos];
    // Only the exact word is consumed; anything glued after it, as in "trueX", is caught by the
    // caller's comma, close or end check.
    const auto literal = [&](std::string_view word, TKind kind) {
        if (fText.substr(fPos, word.size()) != word)
            return false;
        fPos += word.size();
        fNodes[index].Kind = kind;
        return true;
    };
    bool ok = false;
    if (c == '{' || c == '[') {
        const bool object = c == '{';
        fNodes[index].Kind = object ? TKind::Object : TKind::Array;
        ++fPos;
        skipSpace();
        const char close = object ? '}' : ']';
        // An empty container has no child nodes, so its Next is its own index plus one and begin
        // equals end.
        if (fPos < fText.size() && fText[fPos] == close) {
            ++fPos;
            ok = true;
        } else {
            for (;;) {
                TSpan member{false, 0, 0};
                if (object) {
                    // Object keys must be strings; the key span is handed to the member's node
                    // rather than stored as a node of its own.
                    if (fPos >= fText.size() || fText[fPos] != '"' || !parseString(member))
                        return false;
                    skipSpace();
                    if (fPos >= fText.size() || fText[fPos] != ':')
                        return false;
                    ++fPos;
                    skipSpace();
                }
                if (!parseValue(depth + 1, member))
                    return false;
                skipSpace();
                if (fPos >= fText.size())
                    return false;
                if (fText[fPos] == ',') {
                    ++fPos;
                    skipSpace();
                    continue;
                }
                // A trailing comma such as [1,] fails too: the value after the comma starts with
                // ']', which falls to parseNumber and is refused.
                if (fText[fPos] != close)
                    return false;
                ++fPos;
                ok = true;
                break;
            }
        }
    } else if (c == '"') {
        TSpan s{false, 0, 0};
        ok = parseString(s);
        fNodes[index].Kind = TKind::String;
        fNodes[index].StrInArena = s.InArena;
        fNodes[index].Off = s.Off;
        fNodes[index].Len = s.Len;
    } else if (c == 't')
        ok = literal("true", TKind::True);
    else if (c == 'f')
        ok = literal("false", TKind::False);
    else if (c == 'n')
        ok = literal("null", TKind::Null);
    else {
        // Any other first character is tried as a number; parseNumber refuses what is not one.
        fNodes[index].Kind = TKind::Number;
        ok = parseNumber(fNodes[index].Number);
    }
    // Set after the children are parsed, so Next points past the whole subtree.
    fNodes[index].Next = uint32_t(fNodes.size());
    return ok;
}

bool TJsonRecord::parseHex4(uint32_t &out)
{
    // fPos never passes the text's size, so this subtraction cannot wrap.
    if (fText.size() - fPos < 4)
        return false;
    out = 0;
    for (int i = 0; i < 4; ++i) {
        const char h = fText[fPos++];
        out <<= 4;
        if (h >= '0' && h <= '9')
            out |= uint32_t(h - '0');
        else if (h >= 'a' && h <= 'f')
            out |= uint32_t(h - 'a' + 10);
        else if (h >= 'A' && h <= 'F')
            out |= uint32_t(h - 'A' + 10);
        else
            return false;
    }
    return true;
}

namespace {

void appendUtf8(std::string &out, uint32_t cp)
{
    // Standard UTF-8 encoding; for example 0xE9 becomes the bytes 0xC3 0xA9.
    if (cp < 0x80)
        out += char(cp);
    else if (cp < 0x800)
        out += char(0xC0 | (cp >> 6)), out += char(0x80 | (cp & 0x3F));
    else if (cp < 0x10000)
        out += char(0xE0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
    else
        out += char(0xF0 | (cp >> 18)), out += char(0x80 | ((cp >> 12) & 0x3F)),
            out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
}

} // namespace

// A string at fPos (on its opening quote). Without escapes it is a view of the text; with them it is decoded into
// the arena. Raw control characters are refused, as JSON has them only escaped.
bool TJsonRecord::parseString(TSpan &out)
{
    ++fPos;
    const size_t start = fPos;
    // Fast path: scan up to the closing quote, an escape or a control character.
    while (fPos < fText.size() && fText[fPos] != '"' && fText[fPos] != '\\' && uint8_t(fText[fPos]) >= 0x20)
        ++fPos;
    if (fPos >= fText.size() || uint8_t(fText[fPos]) < 0x20)
        return false;
    if (fText[fPos] == '"') {
        out = {false, uint32_t(start), uint32_t(fPos - start)};
        ++fPos;
        return true;
    }
    const size_t arenaStart = fArena.size();
    // The unescaped prefix is copied first so that the arena holds the whole decoded string in one
    // run.
    fArena.append(fText.substr(start, fPos - start));
    for (;;) {
        if (fPos >= fText.size())
            return false;
        const char c = fText[fPos];
        if (c == '"')
            break;
        if (uint8_t(c) < 0x20)
            return false;
        if (c != '\\') {
            fArena += c;
            ++fPos;
            continue;
        }
        if (++fPos >= fText.size())
            return false;
        const char e = fText[fPos++];
        switch (e) {
        case '"': fArena += '"'; break;
        case '\\': fArena += '\\'; break;
        case '/': fArena += '/'; break;
        case 'b': fArena += '\b'; break;
        case 'f': fArena += '\f'; break;
        case 'n': fArena += '\n'; break;
        case 'r': fArena += '\r'; break;
        case 't': fArena += '\t'; break;
        case 'u': {
            uint32_t cp = 0;
            if (!parseHex4(cp))
                return false;
            if (cp >= 0xD800 && cp <= 0xDBFF && fText.substr(fPos, 2) == "\\u") {
                const size_t back = fPos;
                fPos += 2;
                uint32_t low = 0;
                if (!parseHex4(low))
                    return false;
                if (low >= 0xDC00 && low <= 0xDFFF)
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                else
                    fPos = back; // the next escape stands on its own
            }
            // A lone surrogate has no UTF-8 form.
            appendUtf8(fArena, cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : cp);
            break;
        }
        default:
            return false;
        }
    }
    ++fPos;
    // Arena offsets stay valid as the arena grows for later strings, which would not hold for
    // pointers.
    out = {true, uint32_t(arenaStart), uint32_t(fArena.size() - arenaStart)};
    return true;
}

// JSON's number grammar, checked here since from_chars also takes forms JSON does not ("inf", "1.", ".5").
bool TJsonRecord::parseNumber(double &out)
{
    const size_t start = fPos;
    const auto digits = [&] {
        const size_t from = fPos;
        while (fPos < fText.size() && fText[fPos] >= '0' && fText[fPos] <= '9')
            ++fPos;
        return fPos > from;
    };
    if (fPos < fText.size() && fText[fPos] == '-')
        ++fPos;
    // A leading zero takes no further digits, so JSON's ban on numbers like 012 is kept by the
    // text that follows failing to parse.
    if (fPos < fText.size() && fText[fPos] == '0')
        ++fPos;
    else if (!digits())
        return false;
    if (fPos < fText.size() && fText[fPos] == '.') {
        ++fPos;
        if (!digits())
            return false;
    }
    if (fPos < fText.size() && (fText[fPos] == 'e' || fText[fPos] == 'E')) {
        ++fPos;
        if (fPos < fText.size() && (fText[fPos] == '+' || fText[fPos] == '-'))
            ++fPos;
        if (!digits())
            return false;
    }
    const char *first = fText.data() + start, *last = fText.data() + fPos;
    // from_chars runs only over the range the grammar above has accepted; requiring end == last
    // makes sure all of it was read.
    const auto [end, ec] = std::from_chars(first, last, out);
    // Out of range (1e400) is refused, as the record could only map into nonsense.
    return ec == std::errc() && end == last;
}

} // namespace cad
