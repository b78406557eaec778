#pragma once
// The converter's records are read by a scanner of our own rather than a JSON document model: each line becomes one
// flat array of nodes over the line's own bytes, reused from record to record. Strings stay UTF-8 (escaped ones are
// decoded into a side buffer) and become QString only where the drawing keeps them. A million records a drawing is
// common, and a document model per record cost several times the DXF reader's time for the same entities.

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cad {

class TJsonRecord;

// A value in a parsed record, or "undefined" (a missing member). Reading a value as the wrong type gives the
// fallback, so a mapper can read fields without checking each one first.
class TJsonValue
{
public:
    TJsonValue() = default;

    bool isUndefined() const { return fDoc == nullptr; }
    bool isDouble() const;
    bool isBool() const;
    bool isString() const;
    bool isObject() const;
    bool isArray() const;

    double toDouble(double fallback = 0) const;
    bool toBool(bool fallback = false) const;
    std::string_view view() const; // a string's decoded UTF-8; empty for anything else
    QString toString() const;

    // A member of an object (the last one when a key repeats, as JSON readers commonly do).
    TJsonValue value(std::string_view key) const;

    // The elements of an array, or the members of an object; nothing for other values.
    class iterator
    {
    public:
        TJsonValue operator*() const { return {fDoc, fIndex}; }
        iterator &operator++();
        bool operator==(const iterator &o) const { return fIndex == o.fIndex; }
        bool operator!=(const iterator &o) const { return fIndex != o.fIndex; }

    private:
        friend class TJsonValue;
        iterator(const TJsonRecord *d, uint32_t i) : fDoc(d), fIndex(i) {}
        const TJsonRecord *fDoc;
        uint32_t fIndex;
    };
    iterator begin() const;
    iterator end() const;
    bool isEmpty() const { return begin() == end(); }

private:
    friend class TJsonRecord;
    TJsonValue(const TJsonRecord *d, uint32_t i) : fDoc(d), fIndex(i) {}
    const TJsonRecord *fDoc = nullptr;
    uint32_t fIndex = 0;
};

// One record's parse. Values handed out stay valid until the next Parse and while the text parsed lives.
class TJsonRecord
{
public:
    // Nesting deeper than this is refused; converter records nest a handful of levels.
    static constexpr int kMaxDepth = 256;

    // False for anything that is not one well-formed JSON value (with surrounding white space); the record is then
    // skipped whole, as a half-read record could map into a wrong entity.
    bool Parse(std::string_view text);
    TJsonValue Root() const { return fNodes.empty() ? TJsonValue() : TJsonValue(this, 0); }

private:
    friend class TJsonValue;
    enum class TKind : uint8_t { Null, False, True, Number, String, Array, Object };
    struct TNode
    {
        TKind Kind = TKind::Null;
        bool KeyInArena = false, StrInArena = false;
        uint32_t KeyOff = 0, KeyLen = 0; // the member's key, for members of objects
        uint32_t Off = 0, Len = 0;       // a string's bytes
        uint32_t Next = 0;               // the node after this value and everything inside it
        double Number = 0;
    };
    struct TSpan
    {
        bool InArena;
        uint32_t Off, Len;
    };

    std::string_view keyOf(const TNode &n) const;
    std::string_view stringOf(const TNode &n) const;
    void skipSpace();
    bool parseValue(int depth, const TSpan &key);
    bool parseString(TSpan &out);
    bool parseNumber(double &out);
    bool parseHex4(uint32_t &out);

    std::string_view fText;
    size_t fPos = 0;
    std::vector<TNode> fNodes;
    std::string fArena; // decoded escaped strings
};

} // namespace cad
