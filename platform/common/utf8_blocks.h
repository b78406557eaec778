#pragma once
// Well-formed UTF-8 checked 32 bytes at a time with AVX2, whatever the bytes: each byte is classed by table look-ups
// of its high nibble and of the nibbles of the byte before it, and the classes of a byte and its predecessor
// together say whether the pair can be part of a well-formed sequence (too short, too long, overlong, a surrogate,
// above U+10FFFF); that the third and fourth bytes of the longer sequences are continuation bytes is checked from the
// bytes two and three before. A text of many megabytes with a character outside ASCII every few dozen bytes is
// checked about as fast as it is copied. The functions are compiled for AVX2 whatever the build's target: callers
// ask the processor first (__builtin_cpu_supports("avx2")).

#if defined(__x86_64__) && defined(__GNUC__)
#define TV_UTF8_BLOCKS 1
#include <immintrin.h>

namespace utf8blocks {

constexpr char kTooShort = 1 << 0, kTooLong = 1 << 1, kOverlong3 = 1 << 2, kTooLarge = 1 << 3, kSurrogate = 1 << 4,
               kOverlong2 = 1 << 5, kTooLarge1000 = 1 << 6, kOverlong4 = 1 << 6, kTwoConts = char(1 << 7),
               kCarry = kTooShort | kTooLong | kTwoConts;

#define TV_UTF8_TABLE(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p)                                                   \
    _mm256_setr_epi8(a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p)

// The faults a byte and the one before it may make, as bits: set in all three look-ups when the pair makes it.
__attribute__((target("avx2"))) inline __m256i faults(__m256i In, __m256i Before)
{
    // The byte before each byte, two before and three before: the last bytes of Before lead into In.
    const __m256i joined = _mm256_permute2x128_si256(Before, In, 0x21);
    const __m256i prev1 = _mm256_alignr_epi8(In, joined, 15);
    const __m256i prev2 = _mm256_alignr_epi8(In, joined, 14);
    const __m256i prev3 = _mm256_alignr_epi8(In, joined, 13);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i byte1High = _mm256_shuffle_epi8(
        TV_UTF8_TABLE(kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTwoConts,
                      kTwoConts, kTwoConts, kTwoConts, kTooShort | kOverlong2, kTooShort,
                      kTooShort | kOverlong3 | kSurrogate, kTooShort | kTooLarge | kTooLarge1000 | kOverlong4),
        _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble));
    const __m256i byte1Low = _mm256_shuffle_epi8(
        TV_UTF8_TABLE(kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry,
                      kCarry | kTooLarge, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                      kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                      kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                      kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
                      kCarry | kTooLarge | kTooLarge1000 | kSurrogate, kCarry | kTooLarge | kTooLarge1000,
                      kCarry | kTooLarge | kTooLarge1000),
        _mm256_and_si256(prev1, nibble));
    const __m256i byte2High = _mm256_shuffle_epi8(
        TV_UTF8_TABLE(kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
                      kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
                      kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
                      kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
                      kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge, kTooShort, kTooShort, kTooShort,
                      kTooShort),
        _mm256_and_si256(_mm256_srli_epi16(In, 4), nibble));
    const __m256i pairs = _mm256_and_si256(_mm256_and_si256(byte1High, byte1Low), byte2High);
    // A byte two after a three- or four-byte lead, or three after a four-byte one, must continue it: the pair
    // look-ups marked every second continuation byte in a row (kTwoConts), which these must be, and only these.
    const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(char(0xE0 - 0x80)));
    const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(char(0xF0 - 0x80)));
    const __m256i mustContinue = _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
    return _mm256_xor_si256(mustContinue, pairs);
}

#undef TV_UTF8_TABLE

// A sequence begun in the last three bytes of In that In does not finish: nonzero where it started.
__attribute__((target("avx2"))) inline __m256i unfinished(__m256i In)
{
    const __m256i limits = _mm256_setr_epi8(
        char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
        char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
        char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF), char(0xFF),
        char(0xFF), char(0xFF), char(0xEF), char(0xDF), char(0xBF));
    return _mm256_subs_epu8(In, limits);
}

} // namespace utf8blocks
#endif
