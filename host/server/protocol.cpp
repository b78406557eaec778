#include "host/server/protocol.h"
#include "platform/common/utf8_blocks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace tvserver {

namespace {

// The request line read as JSON by a reader of its own: texts go straight from the line's bytes to the bytes the
// library takes, without a JSON document or a UTF-16 copy between, so a request of many megabytes costs about
// what copying it does.
struct JMember;

struct JValue
{
    enum Kind { Null, False, True, Number, String, Array, Object };
    Kind Type = Null;
    bool IsInteger = false; // a number that is a whole 64-bit integer (written so, or a double with no fraction)
    int64_t Integer = 0;
    double Double = 0;
    QByteArray Text;    // a string in the library's form (see LibraryBytes)
    bool HasNul = false; // the string holds U+0000
    std::vector<JValue> Items;
    // A vector of a type complete only below: std::pair of this type would need it complete here.
    std::vector<JMember> Members;
};

struct JMember
{
    QByteArray Key;
    JValue Value;
};

constexpr int kMaxDepth = 256;

struct SyntaxError
{
    const char *What;
    qsizetype At;
};

// Writes C in UTF-8 at O (a surrogate in the three-byte form it would have had); answers the end.
char *putUtf8(char *O, char32_t C)
{
    if (C < 0x80) {
        *O++ = char(C);
    } else if (C < 0x800) {
        *O++ = char(0xC0 | (C >> 6));
        *O++ = char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        *O++ = char(0xE0 | (C >> 12));
        *O++ = char(0x80 | ((C >> 6) & 0x3F));
        *O++ = char(0x80 | (C & 0x3F));
    } else {
        *O++ = char(0xF0 | (C >> 18));
        *O++ = char(0x80 | ((C >> 12) & 0x3F));
        *O++ = char(0x80 | ((C >> 6) & 0x3F));
        *O++ = char(0x80 | (C & 0x3F));
    }
    return O;
}

void appendUtf8(QByteArray &Out, char32_t C)
{
    char b[4];
    Out.append(b, putUtf8(b, C) - b);
}

// The length of the well-formed UTF-8 sequence at P (before End), 0 when there is none. Surrogates are not
// characters: their three-byte forms are not UTF-8 and answer 0.
inline __attribute__((always_inline)) int utf8Length(const unsigned char *P, const unsigned char *End)
{
    const unsigned char c = P[0];
    const qsizetype left = End - P;
    const auto cont = [&](int i) { return i < left && (P[i] & 0xC0) == 0x80; };
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if ((c == 0xE0 && P[1] < 0xA0) || (c == 0xED && P[1] >= 0xA0))
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if ((c == 0xF0 && P[1] < 0x90) || (c == 0xF4 && P[1] >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

// Eight bytes at a time: a mask whose lowest set bit falls in the first byte that is a quote, a backslash or below
// 0x20, or (unless HighsArePlain) at 0x80 and above; 0 when there is none. The bytes of a UTF-8 sequence are all at
// 0x80 and above, so a quote or a backslash is never one of them.
template <bool HighsArePlain = false>
inline uint64_t specialBytes(const unsigned char *P)
{
    uint64_t w;
    std::memcpy(&w, P, sizeof w);
    constexpr uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    const auto zeroByte = [](uint64_t v) { return (v - ones) & ~v & highs; };
    const uint64_t control = (w - ones * 0x20) & ~w & highs; // bytes below 0x20 (high bit clear)
    const uint64_t high = HighsArePlain ? 0 : w & highs;
    return high | control | zeroByte(w ^ (ones * '"')) | zeroByte(w ^ (ones * '\\'));
}

template <bool HighsArePlain = false>
inline bool plainWord(const unsigned char *P)
{
    return specialBytes<HighsArePlain>(P) == 0;
}

// Sixteen bytes at a time: bit i of Specials is set when byte i is a quote, a backslash or below 0x20, bit i of
// Highs when it is at 0x80 and above. A text of many megabytes is mostly runs between such bytes.
struct Block16
{
    unsigned Specials;
    unsigned Highs;
};

#if defined(__SSE2__)
inline Block16 block16(const unsigned char *P)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(P));
    const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v); // v <= 0x1F
    return {unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, backslash), control))),
            unsigned(_mm_movemask_epi8(v))};
}

// Copies 16 bytes from P to O.
inline void copy16(char *O, const unsigned char *P)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(O), _mm_loadu_si128(reinterpret_cast<const __m128i *>(P)));
}
#else
inline Block16 block16(const unsigned char *P)
{
    Block16 b{0, 0};
    for (unsigned i = 0; i < 16; ++i) {
        b.Specials |= unsigned(P[i] < 0x20 || P[i] == '"' || P[i] == '\\') << i;
        b.Highs |= unsigned(P[i] >= 0x80) << i;
    }
    return b;
}

inline void copy16(char *O, const unsigned char *P)
{
    std::memcpy(O, P, 16);
}
#endif

// Sixteen blocks' worth of classes at once, over 64 bytes: bit i of each mask stands for byte i. Most of a long text
// is read this way, its escapes and its UTF-8 sequences found from the masks rather than byte by byte.
struct Chunk64
{
    uint64_t Quotes;
    uint64_t Backslashes;
    uint64_t Controls; // below 0x20
    uint64_t Highs;    // 0x80 and above
    uint64_t Continuations; // 0x80 to 0xBF
};

#if defined(__SSE2__)
inline Chunk64 chunk64(const unsigned char *P)
{
    Chunk64 c{0, 0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(P + 16 * i));
        const auto bits = [i](__m128i m) { return uint64_t(unsigned(_mm_movemask_epi8(m))) << (16 * i); };
        c.Quotes |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')));
        c.Backslashes |= bits(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
        c.Controls |= bits(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v));
        c.Highs |= bits(v);
        c.Continuations |=
            bits(_mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(char(0xC0))), _mm_set1_epi8(char(0x80))));
    }
    return c;
}
#else
inline Chunk64 chunk64(const unsigned char *P)
{
    Chunk64 c{0, 0, 0, 0, 0};
    for (unsigned i = 0; i < 64; ++i) {
        const uint64_t bit = uint64_t(1) << i;
        c.Quotes |= P[i] == '"' ? bit : 0;
        c.Backslashes |= P[i] == '\\' ? bit : 0;
        c.Controls |= P[i] < 0x20 ? bit : 0;
        c.Highs |= P[i] >= 0x80 ? bit : 0;
        c.Continuations |= (P[i] & 0xC0) == 0x80 ? bit : 0;
    }
    return c;
}
#endif

// The control characters of 64 bytes that have an escape of two bytes: \b, \t, \n, \f and \r (8 to 13 but 11).
#if defined(__SSE2__)
inline uint64_t shortControls(const unsigned char *P)
{
    uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(P + 16 * i));
        const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(8));
        const __m128i eightToThirteen = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(5)), d);
        const __m128i eleven = _mm_cmpeq_epi8(v, _mm_set1_epi8(11));
        bits |= uint64_t(unsigned(_mm_movemask_epi8(_mm_andnot_si128(eleven, eightToThirteen)))) << (16 * i);
    }
    return bits;
}
#else
inline uint64_t shortControls(const unsigned char *P)
{
    uint64_t bits = 0;
    for (unsigned i = 0; i < 64; ++i)
        bits |= P[i] >= 8 && P[i] <= 13 && P[i] != 11 ? uint64_t(1) << i : 0;
    return bits;
}
#endif

// The backslashes among Backslashes that begin an escape, when the first byte is not itself escaped: in a run of
// them every other one from the first (each escapes the one after it), the last of an odd run escaping what follows.
inline uint64_t escapeStarts(uint64_t Backslashes)
{
    if (!(Backslashes & (Backslashes << 1)))
        return Backslashes; // no two in a row: each begins an escape
    // Subtracting the backslashes from the places after them with every odd place set carries through each run, and
    // leaves set in it the places of the even run members of runs that start at an even place and of the odd ones
    // of runs that start at an odd place: the escapes' backslashes once the odd places are flipped back.
    constexpr uint64_t odd = 0xAAAAAAAAAAAAAAAAULL;
    return ((((Backslashes << 1) | odd) - Backslashes) ^ odd) & Backslashes;
}

// Copies N bytes (at most 64) from P to O, 32 or 64 at once: O has room and P bytes to read for 64.
inline void copyUpTo64(char *O, const unsigned char *P, ptrdiff_t N)
{
    copy16(O, P);
    copy16(O + 16, P + 16);
    if (N > 32) {
        copy16(O + 32, P + 32);
        copy16(O + 48, P + 48);
    }
}

// The UTF-8 sequences by their first byte: the length (0 for a byte no sequence starts with), and the range of the
// second byte, narrower than 0x80 to 0xBF where that keeps out overlong forms, surrogates and what is above U+10FFFF.
struct LeadByte
{
    unsigned char Length, Low, High;
    // The bits of the first four bytes read as a little-endian word that make the third and fourth bytes of the
    // longer ones continuation bytes.
    std::uint32_t Tail;
};

constexpr auto kLeadBytes = [] {
    std::array<LeadByte, 256> t{};
    for (int c = 0xC2; c <= 0xF4; ++c)
        t[size_t(c)] = {static_cast<unsigned char>(c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4), 0x80, 0xBF,
                        c < 0xE0 ? 0u : c < 0xF0 ? 0x00C00000u : 0xC0C00000u};
    t[0xE0].Low = 0xA0;
    t[0xED].High = 0x9F;
    t[0xF0].Low = 0x90;
    t[0xF4].High = 0x8F;
    return t;
}();

// Checks the UTF-8 of the bytes of a chunk at P that Within marks (from the first on), by the chunk's masks: each
// sequence that starts there is checked whole (up to 3 bytes past Within may be read), and each continuation byte must
// be one of a sequence's, or lie before Checked (where a sequence begins). Moves Checked past the last sequence. False
// when the bytes are not UTF-8.
inline bool checkChunk(const unsigned char *P, const Chunk64 &C, uint64_t Within, const unsigned char *&Checked)
{
    // The bytes before Checked are checked already: the rest of a sequence begun before the chunk, or as many as
    // were checked ahead.
    const ptrdiff_t done = Checked - P;
    const uint64_t before = done <= 0 ? 0 : done >= 64 ? ~uint64_t(0) : (uint64_t(1) << done) - 1;
    uint64_t leads = C.Highs & ~C.Continuations & ~before & Within;
    uint64_t expected = before;
    uint64_t bad = 0;
    const unsigned char *next = Checked;
    for (; leads; leads &= leads - 1) {
        const int i = __builtin_ctzll(leads);
        const unsigned char *const s = P + i;
        const LeadByte l = kLeadBytes[s[0]];
        uint32_t w;
        std::memcpy(&w, s, sizeof w);
        bad |= uint64_t(l.Length == 0) | uint64_t(s[1] < l.Low) | uint64_t(s[1] > l.High) |
               uint64_t((w & l.Tail) != (l.Tail & 0x80808080u));
        expected |= ((uint64_t(1) << l.Length) - 2) << i; // the places of its continuation bytes
        next = s + l.Length;
    }
    bad |= C.Continuations & Within & ~expected;
    Checked = next;
    return bad == 0;
}

// The bytes a JSON string holds as they are: all but quotes, backslashes and those below 0x20.
constexpr auto kPlainByte = [] {
    std::array<bool, 256> t{};
    for (int c = 0x20; c < 256; ++c)
        t[size_t(c)] = c != '"' && c != '\\';
    return t;
}();

// The byte that the escape of a backslash and C stands for; 0 for \u and for what is no escape.
constexpr auto kShortEscape = [] {
    std::array<char, 256> t{};
    t[size_t('"')] = '"';
    t[size_t('\\')] = '\\';
    t[size_t('/')] = '/';
    t[size_t('b')] = '\b';
    t[size_t('f')] = '\f';
    t[size_t('n')] = '\n';
    t[size_t('r')] = '\r';
    t[size_t('t')] = '\t';
    return t;
}();

// How a reply writes a quote, a backslash or a byte below 0x20 in a JSON string: the escape's text and length.
struct Escape
{
    char Text[8]; // six at most, and room to copy eight at once
    int Length;
};

constexpr auto kEscape = [] {
    std::array<Escape, 256> t{};
    constexpr char hex[] = "0123456789abcdef";
    for (int c = 0; c < 0x20; ++c)
        t[size_t(c)] = {{'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF], 0, 0}, 6};
    const auto two = [&](unsigned char c, char e) { t[c] = {{'\\', e, 0, 0, 0, 0, 0, 0}, 2}; };
    two('"', '"');
    two('\\', '\\');
    two('\n', 'n');
    two('\r', 'r');
    two('\t', 't');
    two('\b', 'b');
    two('\f', 'f');
    return t;
}();

// Checks the UTF-8 sequences that start in the block of 16 bytes at Base, whose bytes at 0x80 and above Highs
// marks, from V on (the bytes before V were checked with the blocks before); moves V past the last of them, which
// may end in the next block. False when one is not UTF-8.
inline bool checkHighs(const unsigned char *Base, unsigned Highs, const unsigned char *&V,
                       const unsigned char *End)
{
    for (;;) {
        const long done = V - Base;
        if (done >= 16)
            return true;
        if (done > 0)
            Highs &= ~0u << done;
        if (!Highs)
            return true;
        const unsigned char *const s = Base + __builtin_ctz(Highs);
        const int n = utf8Length(s, End);
        if (n == 0)
            return false;
        V = s + n;
    }
}

// Whether the bytes are UTF-8 throughout (surrogates' three-byte forms are not). Blocks of 16 plain ASCII bytes are
// passed whole; in the others each sequence is found by the mask of the bytes at 0x80 and above.
bool validUtf8(const unsigned char *P, const unsigned char *End)
{
    const unsigned char *v = P;
    for (; End - P >= 16; P += 16)
        if (!checkHighs(P, block16(P).Highs, v, End))
            return false;
    for (P = std::max(P, v); P != End;) {
        const int n = utf8Length(P, End);
        if (n == 0)
            return false;
        P += n;
    }
    return true;
}

// Wider paths where the processor has them: the UTF-8 of a long text checked 32 bytes at a time (AVX2), and its
// escapes taken out or put in 64 bytes at a time (AVX-512 with byte compress and expand). What a wide path leaves (an
// escape of six bytes, a \u escape, a fault) goes the way of the 64-byte chunks, which find each thing in its place.
#if defined(__x86_64__) && defined(__GNUC__)
#define TVSERVER_WIDE 1
#define TVSERVER_AVX2 __attribute__((target("avx2")))
#define TVSERVER_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi2,popcnt")))

struct WidePaths
{
    bool Avx2 = false;
    bool Avx512 = false;
};

const WidePaths &widePaths()
{
    static const WidePaths w{__builtin_cpu_supports("avx2") != 0,
                             __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                 __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
                                 __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2")};
    return w;
}

namespace utf8wide {

// Checks the UTF-8 of the whole blocks of 32 bytes from From (where a sequence begins) before To: the place the
// sequences checked end, before a sequence the last block leaves open; null when a sequence is not UTF-8 or From
// cannot be read as a whole block. Only whole blocks are read.
TVSERVER_AVX2 const unsigned char *checkAhead(const unsigned char *From, const unsigned char *To)
{
    __m256i fault = _mm256_setzero_si256(), before = _mm256_setzero_si256();
    const unsigned char *p = From;
    for (; To - p >= 32; p += 32) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
        // A block of ASCII after a block whose last bytes began no sequence is UTF-8.
        if (_mm256_movemask_epi8(_mm256_or_si256(in, before)) != 0)
            fault = _mm256_or_si256(fault, utf8blocks::faults(in, before));
        before = in;
    }
    if (p == From || !_mm256_testz_si256(fault, fault))
        return nullptr;
    // A sequence begun in the last three bytes that they do not finish is checked with the bytes after it.
    if (p[-3] >= 0xF0)
        return p - 3;
    if (p[-2] >= 0xE0)
        return p - 2;
    if (p[-1] >= 0xC0)
        return p - 1;
    return p;
}

} // namespace utf8wide

// The byte an escape's second byte stands for, by its low seven bits (0: no escape of two bytes).
struct ShortEscapes
{
    alignas(64) char Byte[128];
};

constexpr ShortEscapes kWideEscapes = [] {
    ShortEscapes t{};
    for (const char c : {'"', '\\', '/', 'b', 'f', 'n', 'r', 't'})
        t.Byte[size_t(c)] = c == 'b' ? '\b' : c == 'f' ? '\f' : c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    return t;
}();

// Decodes 64-byte chunks of a string while Reach bytes lie before Limit and each of its escapes is one of two bytes:
// the backslashes taken out and the escaped bytes put in their place in one compress. Stops at the closing quote (P
// on it, answering true), before a chunk it leaves to the caller, or when the bytes run short. The UTF-8 of a chunk
// is checked here only where Checked has not passed it.
TVSERVER_AVX512 bool decodeWide(const unsigned char *&P, char *&O, const unsigned char *&Checked,
                                const unsigned char *Limit, ptrdiff_t Reach, bool &NotUtf8)
{
    const __m512i low = _mm512_load_si512(kWideEscapes.Byte), high = _mm512_load_si512(kWideEscapes.Byte + 64);
    while (Limit - P >= Reach) {
        const unsigned char *const base = P;
        const __m512i v = _mm512_loadu_si512(base);
        const uint64_t quotes = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('"'));
        const uint64_t highs = _mm512_movepi8_mask(v);
        uint64_t escapes = escapeStarts(_mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\\')));
        const uint64_t closing = quotes & ~(escapes << 1);
        uint64_t within = closing ? (closing & -closing) - 1 : ~uint64_t(0);
        if (!closing && (escapes >> 63))
            within >>= 1; // the escape at the last byte is taken with the next chunk
        escapes &= within;
        const uint64_t escaped = escapes << 1;
        const __m512i replaced = _mm512_permutex2var_epi8(low, v, high);
        if ((_mm512_cmple_epu8_mask(v, _mm512_set1_epi8(0x1F)) & within) || (escaped & highs) ||
            _mm512_mask_cmpeq_epi8_mask(escaped, replaced, _mm512_setzero_si512()))
            return false; // a control character, or an escape of six bytes or none
        if ((highs & within) && Checked < base + 64) {
            const Chunk64 c{quotes, 0, 0, highs,
                            _mm512_cmpeq_epi8_mask(_mm512_and_si512(v, _mm512_set1_epi8(char(0xC0))),
                                                   _mm512_set1_epi8(char(0x80)))};
            if (!checkChunk(base, c, within, Checked)) {
                NotUtf8 = true;
                return false;
            }
        }
        const uint64_t kept = within & ~escapes;
        _mm512_storeu_si512(O, _mm512_maskz_compress_epi8(kept, _mm512_mask_blend_epi8(escaped, v, replaced)));
        O += __builtin_popcountll(kept);
        P = base + __builtin_popcountll(within);
        if (closing)
            return true;
    }
    return false;
}

// Escapes 32 bytes at P into O when each of them is plain or has an escape of two bytes: each special byte after a
// backslash in one expand. Answers the bytes written (64 at most, and 64 are written), or -1.
TVSERVER_AVX512 inline int escapeWide32(const unsigned char *P, char *O)
{
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(P));
    const uint32_t controls = _mm256_cmple_epu8_mask(v, _mm256_set1_epi8(0x1F));
    const uint32_t specials = _mm256_cmpeq_epi8_mask(v, _mm256_set1_epi8('"')) |
                              _mm256_cmpeq_epi8_mask(v, _mm256_set1_epi8('\\')) | controls;
    __m256i t = v;
    if (controls) {
        // \b, \t, \n, \f and \r by the low nibble; any other control character is written in six bytes.
        const __m256i letter = _mm256_shuffle_epi8(
            _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'b', 't',
                             'n', 0, 'f', 'r', 0, 0),
            v);
        if (_mm256_mask_cmpeq_epi8_mask(controls, letter, _mm256_setzero_si256()))
            return -1;
        t = _mm256_mask_blend_epi8(controls, v, letter);
    }
    // The places of the bytes among those written: the two bits of each byte, "backslash" and "itself", with the
    // first kept only where the byte is special, pressed together.
    const uint64_t placed =
        _pext_u64(0xAAAAAAAAAAAAAAAAULL, _pdep_u64(specials, 0x5555555555555555ULL) | 0xAAAAAAAAAAAAAAAAULL);
    _mm512_storeu_si512(O, _mm512_mask_expand_epi8(_mm512_set1_epi8('\\'), placed, _mm512_castsi256_si512(t)));
    return 32 + __builtin_popcount(specials);
}

#endif

// The text of a JSON string decoded into its room, from any place within the string on: a string of a long request
// line is decoded while the line still arrives, and its decoding goes on where it stopped. Every byte not escaped is
// checked to be UTF-8 on the way. A fault throws SyntaxError with its place in the line.
struct TextDecoder
{
    const unsigned char *Begin; // the line, for the places of faults
    const unsigned char *End;   // the end of the bytes that may be read
    const unsigned char *P;     // the next byte of the string
    const unsigned char *Checked; // the bytes before are checked to be UTF-8
    char *O;                    // where the next byte of the text goes
    bool HasNul = false;        // the text holds U+0000

    enum Stop { Blocks, Closed, NotUtf8 };

    [[noreturn]] void fail(const char *What, const unsigned char *At) const { throw SyntaxError{What, At - Begin}; }

    // Copies the run of plain bytes [From, To) to O, a block at a time where 16 bytes may be read from From (the
    // text's room holds 16 bytes more than it needs).
    void copyRun(const unsigned char *From, const unsigned char *To)
    {
        if (End - From >= 16)
            copy16(O, From);
        else
            std::memcpy(O, From, size_t(To - From));
        O += To - From;
    }

    unsigned hex4()
    {
        if (End - P < 4)
            fail("a \\u escape cut short", P);
        unsigned u = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned char c = P[i];
            u <<= 4;
            if (c >= '0' && c <= '9')
                u |= c - '0';
            else if (c >= 'a' && c <= 'f')
                u |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                u |= c - 'A' + 10;
            else
                fail("a \\u escape that is not hexadecimal", P);
        }
        P += 4;
        return u;
    }

    // The character of the escape whose backslash is at P.
    void escape()
    {
        if (const char e = kShortEscape[P[1]]) {
            *O++ = e;
            P += 2;
            return;
        }
        ++P;
        if (*P++ != 'u')
            fail("an unknown escape", P);
        char32_t u = hex4();
        if (u == 0)
            HasNul = true;
        if (QChar::isHighSurrogate(u) && End - P >= 6 && P[0] == '\\' && P[1] == 'u') {
            const unsigned char *back = P;
            P += 2;
            const char32_t low = hex4();
            if (QChar::isLowSurrogate(low))
                u = QChar::surrogateToUcs4(char16_t(u), char16_t(low));
            else
                P = back; // a surrogate without its partner; the next escape is read on its own
        }
        // A surrogate without its partner keeps the three-byte form it would have had.
        O = putUtf8(O, u);
    }

    // A quote, a backslash or a control character at S, with the bytes before it written.
    void special(const unsigned char *S)
    {
        if (*S != '\\')
            fail("a control character in a string", S);
        P = S;
        escape();
    }

    // Chunks of 64 bytes while kChunkReach lie before Limit, then blocks of 16 while a whole one does: Closed at the
    // closing quote (P on it), NotUtf8 when the bytes are not UTF-8, else Blocks with P where the next block begins.
    // An escape that begins in a block may run past its end (up to 12 bytes).
    Stop blocks(const unsigned char *Limit)
    {
        const Stop s = chunks(Limit);
        return s == Blocks ? blocks16(Limit) : s;
    }

    // What a chunk may read and write past its start: its 64 bytes, an escape begun in it (12), and a run copied
    // from there as 64 bytes.
    static constexpr ptrdiff_t kChunkReach = 160;

    Stop chunks(const unsigned char *Limit)
    {
        if (Limit - P < kChunkReach)
            return Blocks;
#if TVSERVER_WIDE
        const WidePaths &wide = widePaths();
        // The UTF-8 of all that may be decoded now, at once: a fault is left to be found in its chunk, and bytes past
        // the closing quote that are checked too are no part of the text.
        if (wide.Avx2 && Checked < Limit) {
            if (const unsigned char *checked = utf8wide::checkAhead(Checked, Limit))
                Checked = checked;
        }
#endif
        while (Limit - P >= kChunkReach) {
#if TVSERVER_WIDE
            if (wide.Avx512) {
                bool notUtf8 = false;
                if (decodeWide(P, O, Checked, Limit, kChunkReach, notUtf8))
                    return Closed;
                if (notUtf8)
                    return NotUtf8;
                if (Limit - P < kChunkReach)
                    break;
            }
#endif
            const unsigned char *const base = P;
            const Chunk64 c = chunk64(base);
            const uint64_t escapes = escapeStarts(c.Backslashes);
            const uint64_t closing = c.Quotes & ~(escapes << 1);
            // The bytes of the string in this chunk: up to the closing quote, if it is here.
            const uint64_t within = closing ? (closing & -closing) - 1 : ~uint64_t(0);
            if (c.Controls & within) {
                // Refused: found in its place as the blocks find it.
                const Stop s = blocks16(base + 64);
                if (s != Blocks)
                    return s;
                continue;
            }
            if ((c.Highs & within) && Checked < base + 64 && !checkChunk(base, c, within, Checked))
                return NotUtf8;
            // The runs between escapes are copied whole, each escape written in its place.
            const unsigned char *run = base;
            char *o = O;
            for (uint64_t m = escapes & within; m; m &= m - 1) {
                const unsigned char *const s = base + __builtin_ctzll(m);
                if (s < run)
                    continue; // the second half of a surrogate pair, read with the first
                copyUpTo64(o, run, s - run);
                o += s - run;
                if (const char e = kShortEscape[s[1]]) {
                    *o++ = e;
                    run = s + 2;
                } else {
                    O = o;
                    P = s;
                    escape();
                    o = O;
                    run = P;
                }
            }
            const unsigned char *const end = base + (closing ? __builtin_ctzll(closing) : 64);
            if (run < end) {
                copyUpTo64(o, run, end - run);
                o += end - run;
                run = end;
            }
            O = o;
            P = run;
            if (closing)
                return Closed;
        }
        return Blocks;
    }

    Stop blocks16(const unsigned char *Limit)
    {
        while (Limit - P >= 16) {
            const unsigned char *const base = P;
            const Block16 b = block16(base);
            if (b.Highs && !checkHighs(base, b.Highs, Checked, End))
                return NotUtf8;
            unsigned m = b.Specials;
            if (!m) {
                copy16(O, base);
                O += 16;
                P += 16;
                continue;
            }
            for (; m; m &= m - 1) {
                const unsigned char *const s = base + __builtin_ctz(m);
                if (s < P)
                    continue; // the escaped byte of the escape before
                copyRun(P, s);
                if (*s == '"') {
                    P = s;
                    return Closed;
                }
                special(s);
            }
            if (P < base + 16) {
                copyRun(P, base + 16);
                P = base + 16;
            }
        }
        return Blocks;
    }

    // The rest of the string up to its closing quote Close; NotUtf8 when its bytes are not UTF-8.
    Stop finish(const unsigned char *Close)
    {
        const unsigned char *tail = Close; // where the bytes taken one at a time begin
        while (P < Close) {
            if (Close - P >= 16) {
                if (blocks(Close) == NotUtf8)
                    return NotUtf8;
                continue;
            }
            tail = std::min(tail, P);
            if (kPlainByte[*P])
                *O++ = char(*P++);
            else
                special(P);
        }
        // (Checked may lie past the closing quote: bytes checked ahead.)
        return validUtf8(std::min(std::max(Checked, tail), Close), Close) ? Closed : NotUtf8;
    }
};

// How far a string may be decoded while its line arrives: up to the last whole block that leaves room for the
// longest escape (a surrogate pair, 12 bytes) before the bytes that came so far end.
constexpr qsizetype kEscapeReach = 12;

class JsonReader
{
public:
    JsonReader(QByteArrayView Line, LineStrings *Ahead)
        : fBegin(reinterpret_cast<const unsigned char *>(Line.data())), fP(fBegin), fEnd(fBegin + Line.size()),
          fAhead(Ahead)
    {
    }

    JValue Document()
    {
        skipBlanks();
        JValue v = value(0);
        skipBlanks();
        if (fP != fEnd)
            fail("garbage after the value");
        return v;
    }

private:
    [[noreturn]] void fail(const char *What) const { throw SyntaxError{What, fP - fBegin}; }

    void skipBlanks()
    {
        while (fP != fEnd && (*fP == ' ' || *fP == '\t' || *fP == '\n' || *fP == '\r'))
            ++fP;
    }

    void expectWord(const char *Word)
    {
        const size_t n = std::strlen(Word);
        if (size_t(fEnd - fP) < n || std::memcmp(fP, Word, n) != 0)
            fail("an unknown word");
        fP += n;
    }

    JValue value(int Depth)
    {
        if (fP == fEnd)
            fail("the line ends where a value should be");
        JValue v;
        switch (*fP) {
        case '{': object(v, Depth + 1); break;
        case '[': array(v, Depth + 1); break;
        case '"':
            v.Type = JValue::String;
            string(v.Text, v.HasNul);
            break;
        case 't': expectWord("true"); v.Type = JValue::True; break;
        case 'f': expectWord("false"); v.Type = JValue::False; break;
        case 'n': expectWord("null"); v.Type = JValue::Null; break;
        default:
            if (*fP == '-' || (*fP >= '0' && *fP <= '9'))
                number(v);
            else
                fail("an unexpected character");
        }
        return v;
    }

    void object(JValue &V, int Depth)
    {
        if (Depth > kMaxDepth)
            fail("values nested too deeply");
        V.Type = JValue::Object;
        ++fP;
        skipBlanks();
        if (fP != fEnd && *fP == '}') {
            ++fP;
            return;
        }
        for (;;) {
            skipBlanks();
            if (fP == fEnd || *fP != '"')
                fail("a key should be a string");
            QByteArray key;
            bool nul = false;
            string(key, nul);
            skipBlanks();
            if (fP == fEnd || *fP != ':')
                fail("a colon should follow the key");
            ++fP;
            skipBlanks();
            V.Members.push_back(JMember{std::move(key), value(Depth)});
            skipBlanks();
            if (fP != fEnd && *fP == ',') {
                ++fP;
                continue;
            }
            if (fP != fEnd && *fP == '}') {
                ++fP;
                return;
            }
            fail("a comma or a closing brace should follow a value");
        }
    }

    void array(JValue &V, int Depth)
    {
        if (Depth > kMaxDepth)
            fail("values nested too deeply");
        V.Type = JValue::Array;
        ++fP;
        skipBlanks();
        if (fP != fEnd && *fP == ']') {
            ++fP;
            return;
        }
        for (;;) {
            skipBlanks();
            V.Items.push_back(value(Depth));
            skipBlanks();
            if (fP != fEnd && *fP == ',') {
                ++fP;
                continue;
            }
            if (fP != fEnd && *fP == ']') {
                ++fP;
                return;
            }
            fail("a comma or a closing bracket should follow a value");
        }
    }

    void number(JValue &V)
    {
        const unsigned char *start = fP;
        const auto digits = [&] {
            const unsigned char *from = fP;
            while (fP != fEnd && *fP >= '0' && *fP <= '9')
                ++fP;
            return fP - from;
        };
        if (*fP == '-')
            ++fP;
        if (fP != fEnd && *fP == '0')
            ++fP;
        else if (digits() == 0)
            fail("a number without digits");
        bool whole = true;
        if (fP != fEnd && *fP == '.') {
            ++fP;
            whole = false;
            if (digits() == 0)
                fail("a number without digits after its point");
        }
        if (fP != fEnd && (*fP == 'e' || *fP == 'E')) {
            ++fP;
            whole = false;
            if (fP != fEnd && (*fP == '+' || *fP == '-'))
                ++fP;
            if (digits() == 0)
                fail("a number without digits in its exponent");
        }
        V.Type = JValue::Number;
        const char *first = reinterpret_cast<const char *>(start), *last = reinterpret_cast<const char *>(fP);
        if (whole) {
            int64_t i = 0;
            const auto r = std::from_chars(first, last, i);
            if (r.ec == std::errc() && r.ptr == last) {
                V.IsInteger = true;
                V.Integer = i;
                V.Double = i == 0 && *first == '-' ? -0.0 : double(i);
                return;
            }
        }
        const auto r = std::from_chars(first, last, V.Double);
        if (r.ec != std::errc() || r.ptr != last || !std::isfinite(V.Double))
            fail("a number out of range");
        // A double with no fraction that a 64-bit integer holds counts as that integer.
        if (V.Double >= -9223372036854775808.0 && V.Double < 9223372036854775808.0 &&
            V.Double == std::trunc(V.Double)) {
            V.IsInteger = true;
            V.Integer = static_cast<int64_t>(V.Double);
        }
    }

    // Where the string that starts at P ends: its closing quote.
    const unsigned char *closingQuote(const unsigned char *P) const
    {
        for (; fEnd - P >= 64; P += 64) {
            const Chunk64 c = chunk64(P);
            const uint64_t escapes = escapeStarts(c.Backslashes);
            if (const uint64_t closing = c.Quotes & ~(escapes << 1))
                return P + __builtin_ctzll(closing);
            P += escapes >> 63; // an escape at the chunk's end takes the first byte of the next
        }
        while (fEnd - P >= 16) {
            const unsigned char *const base = P;
            P += 16;
            for (unsigned m = block16(base).Specials; m; m &= m - 1) {
                const unsigned k = unsigned(__builtin_ctz(m));
                if (base[k] == '"')
                    return base + k;
                if (base[k] == '\\') {
                    // The escaped byte is never the closing quote.
                    if (k + 1 < 16)
                        m &= ~(1u << (k + 1));
                    else
                        P = base + 17;
                }
                // A control character is refused when the text is read.
            }
        }
        while (P < fEnd) {
            if (*P == '"')
                return P;
            P += *P == '\\' ? 2 : 1;
        }
        throw SyntaxError{"a string without its closing quote", fEnd - fBegin};
    }

    // The string decoded while the line arrived that begins at the quote at fP, if any.
    LineStrings::Text *decodedAhead()
    {
        if (!fAhead)
            return nullptr;
        const qsizetype at = fP - fBegin;
        auto &texts = fAhead->Texts;
        while (fAheadNext < texts.size() && texts[fAheadNext].Quote < at)
            ++fAheadNext;
        return fAheadNext < texts.size() && texts[fAheadNext].Quote == at ? &texts[fAheadNext] : nullptr;
    }

    void string(QByteArray &Out, bool &HasNul)
    {
        LineStrings::Text *ahead = decodedAhead();
        ++fP; // the opening quote
        const unsigned char *const start = fP;
        if (ahead && ahead->Closed) {
            Out = std::move(ahead->Bytes);
            Out.resize(ahead->Length);
            HasNul = ahead->HasNul;
            fP = fBegin + ahead->Next + 1;
            return;
        }
        const unsigned char *const close = closingQuote(ahead ? fBegin + ahead->Next : fP);
        // Bytes that are not UTF-8 are the reason a text is refused for before any other within it.
        const auto notUtf8 = [&] {
            // To the first byte that is not, for the reason's place.
            for (int n; fP < close && (n = utf8Length(fP, close)) > 0;)
                fP += n;
            fail("bytes that are not UTF-8");
        };
        // A text is never longer than its JSON form: its room is made once and it is written in place, runs a block
        // at a time. A text begun while the line arrived goes on where it stopped.
        qsizetype written = 0;
        TextDecoder d{fBegin, fEnd, start, start, nullptr, false};
        if (ahead) {
            Out = std::move(ahead->Bytes);
            written = ahead->Length;
            d.P = fBegin + ahead->Next;
            d.Checked = fBegin + ahead->Checked;
            d.HasNul = ahead->HasNul;
        }
        Out.resize(written + (close - d.P) + 16);
        d.O = Out.data() + written;
        TextDecoder::Stop end;
        try {
            end = d.finish(close);
        } catch (const SyntaxError &) {
            if (!validUtf8(start, close)) {
                fP = start;
                notUtf8();
            }
            throw;
        }
        if (end == TextDecoder::NotUtf8) {
            fP = start;
            notUtf8();
        }
        Out.resize(d.O - Out.data());
        HasNul = d.HasNul;
        fP = close + 1;
    }

    const unsigned char *const fBegin;
    const unsigned char *fP;
    const unsigned char *const fEnd;
    LineStrings *const fAhead;
    size_t fAheadNext = 0;
};

std::optional<int64_t> integerOf(const JValue *V)
{
    if (!V || V->Type != JValue::Number || !V->IsInteger)
        return std::nullopt;
    return V->Integer;
}

std::optional<int32_t> int32Of(const JValue *V)
{
    const std::optional<int64_t> i = integerOf(V);
    if (!i || *i < std::numeric_limits<int32_t>::min() || *i > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(*i);
}

struct Refusal
{
    QString Text;
};

// The value of an object's member, null when there is none. A key the server reads given twice is refused: JSON
// readers differ on which one counts.
const JValue *member(const JValue &O, const char *Key)
{
    const JValue *found = nullptr;
    for (const auto &[name, value] : O.Members)
        if (QByteArrayView(name) == QByteArrayView(Key)) {
            if (found)
                throw Refusal{QStringLiteral("\"%1\" is given twice.").arg(QLatin1String(Key))};
            found = &value;
        }
    return found;
}

QString argText(qsizetype Index, const QString &What)
{
    return QStringLiteral("Argument %1: %2").arg(Index + 1).arg(What);
}

// JSON has no number that is not finite: such a double goes as one of these texts, both ways.
constexpr std::pair<const char *, double> kNotFinite[] = {{"NaN", std::numeric_limits<double>::quiet_NaN()},
                                                          {"Infinity", std::numeric_limits<double>::infinity()},
                                                          {"-Infinity", -std::numeric_limits<double>::infinity()}};

Value readArg(JValue &J, qsizetype Index)
{
    if (J.Type != JValue::Object)
        throw Refusal{argText(Index, QStringLiteral("it must be an object with \"type\" and \"value\"."))};
    Value v;
    const std::optional<int32_t> type = int32Of(member(J, "type"));
    if (!type)
        throw Refusal{argText(Index, QStringLiteral("\"type\" must be an integer."))};
    v.Type = *type;
    if (const JValue *byref = member(J, "byref")) {
        if (byref->Type == JValue::True || byref->Type == JValue::False)
            v.ByRef = byref->Type == JValue::True;
        else if (byref->Type != JValue::Null)
            throw Refusal{argText(Index, QStringLiteral("\"byref\" must be true or false."))};
    }
    JValue *value = const_cast<JValue *>(member(J, "value"));
    switch (v.Type) {
    case TV_LONG: {
        const std::optional<int32_t> i = int32Of(value);
        if (!i)
            throw Refusal{argText(Index, QStringLiteral("a long must be an integer from -2147483648 to 2147483647."))};
        v.Integer = *i;
        break;
    }
    case TV_DOUBLE:
        if (value && value->Type == JValue::Number) {
            v.Double = value->Double;
        } else {
            const auto named = std::find_if(std::begin(kNotFinite), std::end(kNotFinite), [&](const auto &n) {
                return value && value->Type == JValue::String && value->Text == n.first;
            });
            if (named == std::end(kNotFinite))
                throw Refusal{argText(Index, QStringLiteral("a double must be a number, \"NaN\", \"Infinity\" or "
                                                            "\"-Infinity\"."))};
            v.Double = named->second;
        }
        break;
    case TV_BOOL: {
        const std::optional<int64_t> i = integerOf(value);
        if (!i || *i < std::numeric_limits<int16_t>::min() || *i > std::numeric_limits<int16_t>::max())
            throw Refusal{argText(Index, QStringLiteral("a bool must be an integer from -32768 to 32767 (-1 true, 0 false)."))};
        v.Integer = *i;
        break;
    }
    case TV_TEXT:
        if (value && value->Type == JValue::Null) {
            v.TextNull = true;
        } else if (value && value->Type == JValue::String) {
            if (value->HasNul)
                throw Refusal{argText(Index, QStringLiteral("a text cannot hold the character U+0000."))};
            v.Bytes = std::move(value->Text);
        } else {
            throw Refusal{argText(Index, QStringLiteral("a text must be a string or null."))};
        }
        break;
    case TV_COLOR: {
        const std::optional<int64_t> i = integerOf(value);
        if (!i || *i < 0 || *i > std::numeric_limits<uint32_t>::max())
            throw Refusal{argText(Index, QStringLiteral("a colour must be an integer from 0 to 4294967295."))};
        v.Integer = *i;
        break;
    }
    default:
        // A type the server does not know goes to the library as it is, which answers it.
        break;
    }
    return v;
}

int64_t controlOf(const JValue &O)
{
    const std::optional<int64_t> c = integerOf(member(O, "control"));
    if (!c)
        throw Refusal{QStringLiteral("\"control\" must be the integer that create answered.")};
    return *c;
}

int32_t requiredInt32(const JValue &O, const char *Name)
{
    const std::optional<int32_t> i = int32Of(member(O, Name));
    if (!i)
        throw Refusal{QStringLiteral("\"%1\" must be an integer from -2147483648 to 2147483647.")
                          .arg(QLatin1String(Name))};
    return *i;
}

void appendInteger(QByteArray &Out, int64_t I)
{
    char buf[24];
    const char *end = std::to_chars(buf, buf + sizeof buf, I).ptr;
    Out.append(buf, end - buf);
}

void appendEscape(QByteArray &Out, char16_t U)
{
    static const char hex[] = "0123456789abcdef";
    switch (U) {
    case u'"': Out.append("\\\"", 2); return;
    case u'\\': Out.append("\\\\", 2); return;
    case u'\n': Out.append("\\n", 2); return;
    case u'\r': Out.append("\\r", 2); return;
    case u'\t': Out.append("\\t", 2); return;
    case u'\b': Out.append("\\b", 2); return;
    case u'\f': Out.append("\\f", 2); return;
    default: break;
    }
    const char e[] = {'\\', 'u', hex[(U >> 12) & 0xF], hex[(U >> 8) & 0xF], hex[(U >> 4) & 0xF], hex[U & 0xF]};
    Out.append(e, sizeof e);
}

} // namespace

Parsed ParseRequest(QByteArrayView Line, LineStrings *Ahead)
{
    Parsed p;
    JValue o;
    try {
        o = JsonReader(Line, Ahead).Document();
    } catch (const SyntaxError &e) {
        p.Error = QStringLiteral("The request is not JSON: %1 at byte %2.").arg(QLatin1String(e.What)).arg(e.At);
        return p;
    }
    if (o.Type != JValue::Object) {
        p.Error = QStringLiteral("The request is not a JSON object.");
        return p;
    }
    try {
        p.Req.Id = integerOf(member(o, "id"));
    } catch (const Refusal &r) {
        p.Error = r.Text;
        return p;
    }
    try {
        if (!p.Req.Id)
            throw Refusal{QStringLiteral("The request has no integer \"id\".")};
        const JValue *op = member(o, "op");
        QByteArray name = "invoke";
        if (op && op->Type == JValue::String)
            name = op->Text;
        else if (op && op->Type != JValue::Null)
            throw Refusal{QStringLiteral("\"op\" must be a text.")};
        if (name == "create") {
            p.Req.Kind = Op::Create;
        } else if (name == "release") {
            p.Req.Kind = Op::Release;
            p.Req.Control = controlOf(o);
        } else if (name == "members") {
            p.Req.Kind = Op::Members;
        } else if (name == "set_interactive") {
            p.Req.Kind = Op::SetInteractive;
            p.Req.Interactive = requiredInt32(o, "value");
        } else if (name == "set_parent_window") {
            p.Req.Kind = Op::SetParentWindow;
            p.Req.Control = controlOf(o);
            const std::optional<int64_t> id = integerOf(member(o, "value"));
            if (!id || *id < 0)
                throw Refusal{QStringLiteral("\"value\" must be the window's id, an integer from 0 up.")};
            p.Req.ParentWindow = static_cast<uint64_t>(*id);
        } else if (name == "crash_notice") {
            p.Req.Kind = Op::CrashNotice;
        } else if (name == "invoke") {
            p.Req.Kind = Op::Invoke;
            p.Req.Control = controlOf(o);
            p.Req.Dispid = requiredInt32(o, "dispid");
            p.Req.MemberKind = requiredInt32(o, "kind");
            JValue *args = const_cast<JValue *>(member(o, "args"));
            if (args && args->Type == JValue::Array) {
                p.Req.Args.reserve(args->Items.size());
                for (size_t i = 0; i < args->Items.size(); ++i)
                    p.Req.Args.push_back(readArg(args->Items[i], static_cast<qsizetype>(i)));
            } else if (args && args->Type != JValue::Null) {
                throw Refusal{QStringLiteral("\"args\" must be an array.")};
            }
        } else {
            throw Refusal{QStringLiteral("Unknown op \"%1\".").arg(QString::fromUtf8(name))};
        }
    } catch (const Refusal &r) {
        p.Error = r.Text;
        return p;
    }
    p.Ok = true;
    return p;
}

QByteArray LibraryBytes(QStringView Text)
{
    QByteArray out;
    out.reserve(Text.size() * 3 / 2 + 1);
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = Text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(Text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(u, Text[i + 1].unicode()));
            ++i;
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

void AppendString(QByteArray &Out, QStringView Text)
{
    Out.append('"');
    const qsizetype n = Text.size();
    qsizetype run = 0; // start of the characters not yet written that need no escape
    const auto flush = [&](qsizetype upTo) {
        if (upTo > run)
            Out.append(QStringView(Text.data() + run, upTo - run).toUtf8());
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = Text[i].unicode();
        if (u >= 0x20 && u != u'"' && u != u'\\' && !QChar::isSurrogate(u))
            continue;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(Text[i + 1].unicode())) {
            ++i;
            continue;
        }
        flush(i);
        // Control characters, quotes, backslashes, and a surrogate without its partner, which UTF-8 cannot carry.
        appendEscape(Out, u);
        run = i + 1;
    }
    flush(n);
    Out.append('"');
}

namespace {

// The JSON string of the library's bytes without its quotes, given in pieces to Put(const char *, size): runs of
// UTF-8 as they are, escapes, and U+FFFD for a byte that is not UTF-8.
template <class Put>
void escapeUtf8(QByteArrayView Bytes, Put &&put)
{
    const auto *const begin = reinterpret_cast<const unsigned char *>(Bytes.data());
    const unsigned char *const end = begin + Bytes.size();
    const unsigned char *p = begin, *run = begin;
    const auto flush = [&] {
        if (p != run)
            put(reinterpret_cast<const char *>(run), size_t(p - run));
    };
    const auto escaped = [&](char16_t u) {
        static const char hex[] = "0123456789abcdef";
        char e[6] = {'\\', 0, 0, 0, 0, 0};
        switch (u) {
        case u'"': e[1] = '"'; break;
        case u'\\': e[1] = '\\'; break;
        case u'\n': e[1] = 'n'; break;
        case u'\r': e[1] = 'r'; break;
        case u'\t': e[1] = 't'; break;
        case u'\b': e[1] = 'b'; break;
        case u'\f': e[1] = 'f'; break;
        default:
            e[1] = 'u';
            e[2] = hex[(u >> 12) & 0xF], e[3] = hex[(u >> 8) & 0xF], e[4] = hex[(u >> 4) & 0xF], e[5] = hex[u & 0xF];
            put(e, 6);
            return;
        }
        put(e, 2);
    };
    const bool valid = validUtf8(begin, end);
    while (p != end) {
        if (valid) {
            while (end - p >= 8 && plainWord<true>(p))
                p += 8;
        } else {
            while (end - p >= 8 && plainWord(p))
                p += 8;
        }
        if (p == end)
            break;
        const unsigned char c = *p;
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++p;
            continue;
        }
        if (c >= 0x80) {
            if (valid) {
                ++p;
                continue;
            }
            if (const int n = utf8Length(p, end)) {
                p += n;
                continue;
            }
            flush();
            if (c == 0xED && end - p >= 3 && (p[1] & 0xE0) == 0xA0 && (p[2] & 0xC0) == 0x80) {
                // The three-byte form of a surrogate without its partner: escaped as the character it stands for.
                escaped(char16_t(0xD000 | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F)));
                p += 3;
            } else {
                put("\xEF\xBF\xBD", 3); // a byte that is not UTF-8 shows as the replacement character
                ++p;
            }
            run = p;
            continue;
        }
        flush();
        escaped(c);
        run = ++p;
    }
    flush();
}

// The JSON string of a piece of the library's bytes without its quotes (see Utf8PieceEnd).
void appendUtf8Piece(QByteArray &Out, QByteArrayView Bytes)
{
    const auto *const begin = reinterpret_cast<const unsigned char *>(Bytes.data());
    const unsigned char *const end = begin + Bytes.size();
    // UTF-8 goes as it is: only quotes, backslashes and control characters are escaped; the rest goes a block of 16
    // bytes at a time, checked to be UTF-8 on the way, into room for the longest it can be (each byte escaped in
    // six, 64 to spare for the runs copied whole) made once.
    const qsizetype at = Out.size();
    Out.resize(at + 6 * Bytes.size() + 64);
    char *o = Out.data() + at;
    const auto run = [&](const unsigned char *From, const unsigned char *Stop) {
        if (end - From >= 16)
            copy16(o, From);
        else
            std::memcpy(o, From, size_t(Stop - From));
        o += Stop - From;
    };
    const auto escape = [&](unsigned char C) {
        std::memcpy(o, kEscape[C].Text, sizeof kEscape[C].Text);
        o += kEscape[C].Length;
    };
    const unsigned char *checked = begin, *tail = end;
    bool valid = true;
    const unsigned char *p = begin;
#if TVSERVER_WIDE
    const WidePaths &wide = widePaths();
    // The UTF-8 of the piece at once, where a fault is left to be found in its chunk.
    if (wide.Avx2 && end - p >= 128) {
        if (const unsigned char *c = utf8wide::checkAhead(p, end))
            checked = c;
    }
#endif
    // 64 bytes at a time while a run copied whole from the chunk's end stays within the bytes.
    for (; end - p >= 128; p += 64) {
        Chunk64 c{};
        const bool unchecked = checked < p + 64;
        if (unchecked) {
            c = chunk64(p);
            if (c.Highs && !checkChunk(p, c, ~uint64_t(0), checked)) {
                valid = false;
                break;
            }
        }
#if TVSERVER_WIDE
        if (wide.Avx512) {
            const int first = escapeWide32(p, o);
            if (first >= 0) {
                const int second = escapeWide32(p + 32, o + first);
                if (second >= 0) {
                    o += first + second;
                    continue;
                }
            }
        }
#endif
        if (!unchecked)
            c = chunk64(p);
        // The escapes written in six bytes, known from the masks: where the next run goes never waits for a read.
        const uint64_t six = c.Controls ? c.Controls & ~shortControls(p) : 0;
        const unsigned char *from = p;
        for (uint64_t m = c.Quotes | c.Backslashes | c.Controls; m; m &= m - 1) {
            const int i = __builtin_ctzll(m);
            const unsigned char *const s = p + i;
            copyUpTo64(o, from, s - from);
            o += s - from;
            std::memcpy(o, kEscape[*s].Text, sizeof kEscape[*s].Text);
            o += 2 + 4 * ((six >> i) & 1);
            from = s + 1;
        }
        copyUpTo64(o, from, p + 64 - from);
        o += p + 64 - from;
    }
    for (; valid && p != end;) {
        if (end - p < 16) {
            tail = std::min(tail, p);
            if (kPlainByte[*p])
                *o++ = char(*p);
            else
                escape(*p);
            ++p;
            continue;
        }
        const unsigned char *const base = p;
        const Block16 b = block16(base);
        if (b.Highs && !checkHighs(base, b.Highs, checked, end)) {
            valid = false;
            break;
        }
        for (unsigned m = b.Specials; m; m &= m - 1) {
            const unsigned char *const s = base + __builtin_ctz(m);
            run(p, s);
            escape(*s);
            p = s + 1;
        }
        run(p, base + 16);
        p = base + 16;
    }
    if (valid && validUtf8(std::max(checked, tail), end)) {
        Out.resize(o - Out.data());
        return;
    }
    // Not UTF-8: measured first, then written in place.
    size_t length = 0;
    escapeUtf8(Bytes, [&length](const char *, size_t k) { length += k; });
    Out.resize(at + qsizetype(length));
    o = Out.data() + at;
    escapeUtf8(Bytes, [&o](const char *piece, size_t k) {
        std::memcpy(o, piece, k);
        o += k;
    });
}

// The piece of a text escaped at a time: its room is at most six times as large.
constexpr qsizetype kEscapePiece = qsizetype(64) << 10;

} // namespace

void AppendUtf8(QByteArray &Out, QByteArrayView Bytes)
{
    Out.append('"');
    for (qsizetype from = 0; from < Bytes.size();) {
        const qsizetype to = Utf8PieceEnd(Bytes, from, kEscapePiece);
        appendUtf8Piece(Out, Bytes.sliced(from, to - from));
        from = to;
    }
    Out.append('"');
}

qsizetype Utf8PieceEnd(QByteArrayView Bytes, qsizetype From, qsizetype Size)
{
    const qsizetype n = Bytes.size(), end = From + std::max<qsizetype>(Size, 1);
    if (end >= n)
        return n;
    // A piece ends before a byte that begins a sequence (or is no part of one). A byte that continues a sequence
    // goes with the bytes before it, unless the three before it continue one too: then no sequence that began before
    // it holds it.
    const auto continues = [&](qsizetype i) { return (static_cast<unsigned char>(Bytes[i]) & 0xC0) == 0x80; };
    for (qsizetype k = 0; k < 4 && end - k > From; ++k)
        if (!continues(end - k))
            return end - k;
    if (end - 3 > From)
        return end;
    // The sequence began at the piece's start: the piece takes it whole.
    for (qsizetype k = 1; k <= 3; ++k)
        if (end + k >= n || !continues(end + k))
            return std::min(end + k, n);
    return end + 3;
}

void AppendUtf8Piece(QByteArray &Out, QByteArrayView Piece)
{
    appendUtf8Piece(Out, Piece);
}

void AppendDouble(QByteArray &Out, double D)
{
    if (!std::isfinite(D)) {
        for (const auto &[name, value] : kNotFinite)
            if (std::isnan(D) ? std::isnan(value) : value == D) {
                Out.append('"');
                Out.append(name);
                Out.append('"');
                return;
            }
    }
    if (D == 0 && std::signbit(D)) {
        Out.append("-0.0"); // "-0" reads back as the integer 0 in most readers
        return;
    }
    // Shortest text that reads back to the same bits, with a point whatever the process locale.
    char buf[32];
    const char *end = std::to_chars(buf, buf + sizeof buf, D).ptr;
    Out.append(buf, end - buf);
}

void OpenValue(QByteArray &Out, const Value &V)
{
    Out.append("{\"type\":");
    appendInteger(Out, V.Type);
    Out.append(V.ByRef ? ",\"byref\":true,\"value\":" : ",\"byref\":false,\"value\":");
}

void AppendValue(QByteArray &Out, const Value &V)
{
    OpenValue(Out, V);
    switch (V.Type) {
    case TV_LONG:
    case TV_BOOL:
    case TV_COLOR:
        appendInteger(Out, V.Integer);
        break;
    case TV_DOUBLE:
        AppendDouble(Out, V.Double);
        break;
    case TV_TEXT:
        if (V.TextNull)
            Out.append("null");
        else
            AppendUtf8(Out, V.Bytes);
        break;
    default:
        Out.append("null");
        break;
    }
    Out.append('}');
}

void OpenReply(QByteArray &Out, const std::optional<int64_t> &Id, int32_t Status, QStringView Error)
{
    Out.append("{\"id\":");
    if (Id)
        appendInteger(Out, *Id);
    else
        Out.append("null");
    Out.append(",\"status\":");
    appendInteger(Out, Status);
    Out.append(",\"error\":");
    AppendString(Out, Error);
}

void CloseReply(QByteArray &Out, const QStringList &Messages)
{
    Out.append(",\"messages\":[");
    for (qsizetype i = 0; i < Messages.size(); ++i) {
        if (i)
            Out.append(',');
        AppendString(Out, Messages[i]);
    }
    Out.append("]}\n");
}

QByteArray ErrorReply(const std::optional<int64_t> &Id, int32_t Status, QStringView Error)
{
    QByteArray out;
    OpenReply(out, Id, Status, Error);
    CloseReply(out, {});
    return out;
}

QStringList SplitMessages(const char *Taken)
{
    if (!Taken || !*Taken)
        return {};
    QStringList parts = QString::fromUtf8(Taken).split(QChar(0x1E));
    // Every text ends with the separator, so the last piece is the empty rest.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

void LineFramer::Feed(QByteArrayView Bytes, Sink &To)
{
    const char *p = Bytes.data();
    const char *const end = p + Bytes.size();
    while (p < end && !fEnded) {
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        const char *stop = nl ? nl : end;
        const qsizetype n = stop - p;
        p = nl ? nl + 1 : end;
        if (fSkipping) {
            fSkipping = nl == nullptr;
            continue;
        }
        if (n > fMaxLine - fPartial.size()) {
            // Too long, whether or not its end came with these bytes: what is held so far goes at once.
            fPartial = QByteArray();
            restartDecoding();
            fSkipping = nl == nullptr;
            To.RefuseLongLine();
            continue;
        }
        // A line that does not end in these bytes is read into room for the longest line before it that did not
        // either (up to the limit), so that a long request after another grows its buffer once, not step by step.
        if (!nl && fPartial.isEmpty() && fLongLine > n)
            fPartial.reserve(std::min(fLongLine, fMaxLine));
        fPartial.append(stop - n, n);
        if (nl) {
            if (fPartial.size() > n)
                fLongLine = std::max(fLongLine, fPartial.size());
            LineStrings strings = std::exchange(fStrings, LineStrings());
            restartDecoding();
            To.TakeDecodedLine(std::exchange(fPartial, QByteArray()), std::move(strings));
        } else {
            decodeAhead();
        }
    }
}

void LineFramer::restartDecoding()
{
    fStrings.Texts.clear();
    fScanned = 0;
    fInString = false;
    fGaveUp = false;
    fRoomHinted = false;
}

// Reads the bytes of the line that came since the last time: outside strings up to the next quote, inside one a
// block at a time as far as the bytes that came allow. A fault in a string (or what may be one) leaves that string
// and the rest of the line to the reader of the whole line, which finds the fault in its place.
void LineFramer::decodeAhead()
{
    if (!fDecodeFrom || fGaveUp)
        return;
    const auto *const begin = reinterpret_cast<const unsigned char *>(fPartial.constData());
    const unsigned char *const end = begin + fPartial.size();
    const unsigned char *const ready = end - kEscapeReach; // where a block may end
    try {
        for (;;) {
            if (!fInString) {
                const void *found = std::memchr(begin + fScanned, '"', size_t(end - begin - fScanned));
                if (!found) {
                    fScanned = fPartial.size();
                    return;
                }
                // A string that ends within DecodeFrom bytes is left to the reader of the whole line (a line of
                // many short strings holds no more than itself); one that may yet is looked at again when more
                // has come.
                const auto *const quote = static_cast<const unsigned char *>(found);
                const unsigned char *p = quote + 1;
                const unsigned char *const stop = end - p > *fDecodeFrom ? p + *fDecodeFrom : end;
                while (p < stop && *p != '"')
                    p += *p == '\\' ? 2 : 1;
                if (p < stop) {
                    fScanned = p + 1 - begin;
                    continue;
                }
                if (stop == end) {
                    fScanned = quote - begin;
                    return;
                }
                LineStrings::Text t;
                t.Quote = quote - begin;
                t.Next = t.Checked = t.Quote + 1;
                fStrings.Texts.push_back(std::move(t));
                fInString = true;
            }
            LineStrings::Text &t = fStrings.Texts.back();
            if (ready - (begin + t.Next) < 16)
                return;
            // A text is never longer than what it was decoded from: its room holds what came of its string, with
            // the 16 bytes a block may write past its end and the 12 an escape may run past a block. It grows by
            // doubling (the texts of a line never take more than twice its bytes), the first long one of a line at
            // once to the longest line that came in pieces before (a request of many megabytes after another).
            constexpr qsizetype kFirstRoom = qsizetype(4) << 10, kLongText = qsizetype(64) << 10;
            const qsizetype spare = t.Bytes.size() - t.Length - 16 - kEscapeReach;
            if (spare < 16) {
                qsizetype room = std::max(2 * t.Bytes.size(), kFirstRoom);
                if (!fRoomHinted && t.Bytes.size() >= kLongText) {
                    room = std::max(room, std::min(fLongLine, fMaxLine) + 16 + kEscapeReach);
                    fRoomHinted = true;
                }
                t.Bytes.resize(room);
                continue;
            }
            TextDecoder d{begin, end, begin + t.Next, begin + t.Checked, t.Bytes.data() + t.Length, t.HasNul};
            const TextDecoder::Stop stop = d.blocks(std::min(ready, begin + t.Next + spare));
            t.Length = d.O - t.Bytes.data();
            t.Next = d.P - begin;
            t.Checked = d.Checked - begin;
            t.HasNul = d.HasNul;
            if (stop == TextDecoder::NotUtf8)
                throw SyntaxError{"bytes that are not UTF-8", t.Next};
            if (stop == TextDecoder::Closed) {
                t.Closed = true;
                fInString = false;
                fScanned = t.Next + 1;
            }
        }
    } catch (const SyntaxError &) {
        if (fInString)
            fStrings.Texts.pop_back();
        fInString = false;
        fGaveUp = true;
    }
}

std::optional<QByteArray> LineFramer::End()
{
    if (fEnded)
        return std::nullopt;
    fEnded = true;
    const bool last = !fSkipping && !fPartial.isEmpty();
    QByteArray line = std::exchange(fPartial, QByteArray());
    restartDecoding();
    fSkipping = false;
    if (!last)
        return std::nullopt;
    return line;
}

} // namespace tvserver
