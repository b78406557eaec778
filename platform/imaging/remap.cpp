#include "platform/imaging/remap.h"

#include "platform/imaging/codecs.h"
#include "platform/imaging/parallel.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdint>

namespace imaging::detail {

namespace {

// out(x, y) = in(col(x, y), row(x, y)), walked in square blocks so both images stay in cache.
template <typename T, typename Map>
void remap(const QImage &in, QImage &out, Map map)
{
    const ConstRows src = ConstRowsOf(in);
    const Rows dst = RowsOf(out);
    const int ow = out.width(), oh = out.height();
    constexpr int B = 64;
    const int blockRows = (oh + B - 1) / B;
    ParallelFor(blockRows, 2, [&](int b0, int b1) {
        for (int by = b0; by < b1; ++by) {
            const int y0 = by * B, y1 = std::min(oh, y0 + B);
            for (int x0 = 0; x0 < ow; x0 += B) {
                const int x1 = std::min(ow, x0 + B);
                for (int y = y0; y < y1; ++y) {
                    T *d = reinterpret_cast<T *>(dst.row(y));
                    for (int x = x0; x < x1; ++x) {
                        int sx, sy;
                        map(x, y, sx, sy);
                        d[x] = reinterpret_cast<const T *>(src.row(sy))[sx];
                    }
                }
            }
        }
    });
}

// The quarter turns of an 8-bit page, out(x, y) = in(h-1-x, y) (Rot90) or in(x, w-1-y) (Rot270) with rows and
// columns exchanged, in tiles of 8 x 8 pixels: eight 8-byte reads and eight 8-byte writes a tile in place of 64
// single reads and writes with their address arithmetic. The tiles are walked in blocks of 64 x 64 so that the
// input's cache lines are used up while they are held. The strips beyond the last whole tile go pixel by pixel.
void turnQuarter8(const QImage &in, QImage &out, bool rot90)
{
    static_assert(std::endian::native == std::endian::little, "bytes of a tile row are read as one word");
    const ConstRows src = ConstRowsOf(in);
    const Rows dst = RowsOf(out);
    const int w = in.width(), h = in.height();
    const int ow = out.width(), oh = out.height();
    const int tiledW = ow / 8 * 8, tiledH = oh / 8 * 8;
    const auto pixel = [&](int x, int y) {
        dst.row(y)[x] = rot90 ? src.row(h - 1 - x)[y] : src.row(x)[w - 1 - y];
    };
    constexpr int B = 64;
    const int blockRows = (tiledH + B - 1) / B;
    ParallelFor(blockRows, 2, [&](int b0, int b1) {
        for (int by = b0; by < b1; ++by) {
            const int yEnd = std::min(tiledH, (by + 1) * B);
            for (int bx = 0; bx < tiledW; bx += B) {
                const int xEnd = std::min(tiledW, bx + B);
                for (int y0 = by * B; y0 < yEnd; y0 += 8) {
                    for (int x0 = bx; x0 < xEnd; x0 += 8) {
                        uint64_t a[8];
                        for (int k = 0; k < 8; ++k)
                            std::memcpy(&a[k], rot90 ? src.row(h - 1 - x0 - k) + y0 : src.row(x0 + k) + (w - 8 - y0),
                                        8);
                        for (int j = 0; j < 8; ++j) {
                            const int m = rot90 ? j : 7 - j;
                            uint64_t v = 0;
                            for (int k = 0; k < 8; ++k)
                                v |= ((a[k] >> (8 * m)) & 0xFF) << (8 * k);
                            std::memcpy(dst.row(y0 + j) + x0, &v, 8);
                        }
                    }
                }
            }
            for (int y = by * B; y < yEnd; ++y)
                for (int x = tiledW; x < ow; ++x)
                    pixel(x, y);
        }
    });
    for (int y = tiledH; y < oh; ++y)
        for (int x = 0; x < ow; ++x)
            pixel(x, y);
}

// Bit x (0 = leftmost) of a row of a 1-bit page, most significant bit first.
inline int monoBit(const uchar *row, int x)
{
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

inline void setMonoBit(uchar *row, int x)
{
    row[x >> 3] |= static_cast<uchar>(0x80 >> (x & 7));
}

// Eight pixels of a 1-bit row from column x on, the leftmost in the top bit; x need not fall on a byte.
inline uint8_t monoByteAt(const uchar *row, int x, int width)
{
    const int shift = x & 7;
    const uchar *p = row + (x >> 3);
    if (shift == 0)
        return p[0];
    // The second byte exists whenever the eight pixels lie on the page.
    const unsigned second = x + 8 <= width ? p[1] : 0u;
    return static_cast<uint8_t>((p[0] << shift) | (second >> (8 - shift)));
}

inline uint8_t reverseBits(uint8_t b)
{
    b = static_cast<uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return static_cast<uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// An 8 x 8 bit matrix, row i in byte 7 - i (the top byte holds row 0), transposed.
inline uint64_t transposeBits8(uint64_t x)
{
    x = (x & 0xAA55AA55AA55AA55ULL) | ((x & 0x00AA00AA00AA00AAULL) << 7) | ((x >> 7) & 0x00AA00AA00AA00AAULL);
    x = (x & 0xCCCC3333CCCC3333ULL) | ((x & 0x0000CCCC0000CCCCULL) << 14) | ((x >> 14) & 0x0000CCCC0000CCCCULL);
    x = (x & 0xF0F0F0F00F0F0F0FULL) | ((x & 0x00000000F0F0F0F0ULL) << 28) | ((x >> 28) & 0x00000000F0F0F0F0ULL);
    return x;
}

// Sixty-four pixels of a 1-bit row from column x on (x + 64 <= the row's width), the leftmost in the top bit.
inline uint64_t monoWordAt(const uchar *row, int x)
{
    const uchar *p = row + (x >> 3);
    uint64_t v;
    std::memcpy(&v, p, 8);
    v = __builtin_bswap64(v);
    // An unaligned run ends in a ninth byte, which lies on the page because the run does.
    if (const int shift = x & 7)
        v = (v << shift) | (p[8] >> (8 - shift));
    return v;
}

inline uint64_t reverseBits64(uint64_t x)
{
    x = __builtin_bswap64(x);
    x = ((x & 0xF0F0F0F0F0F0F0F0ULL) >> 4) | ((x & 0x0F0F0F0F0F0F0F0FULL) << 4);
    x = ((x & 0xCCCCCCCCCCCCCCCCULL) >> 2) | ((x & 0x3333333333333333ULL) << 2);
    return ((x & 0xAAAAAAAAAAAAAAAAULL) >> 1) | ((x & 0x5555555555555555ULL) << 1);
}

// The transposing turns of a 1-bit page (Format_Mono), kept at one bit a pixel: a bilevel sheet is an eighth of its
// 8-bit form, and turning it without expanding it is what lets a large sheet turn at once.
// out(x, y) = in(sx, sy) with sx = y or w-1-y (flipColumns) and sy = x or h-1-x (flipRows). Whole blocks of 8 x 8
// pixels go through one bit-matrix transpose. A band of output rows is made in one sweep down the source, eight
// source rows at a time, reading 64 source columns a load, so each source cache line is fetched once a band; the
// rows beyond the last whole 64 go eight at a time, the strips beyond the last whole block pixel by pixel.
void turnQuarter1(const QImage &in, QImage &out, bool flipRows, bool flipColumns)
{
    const ConstRows src = ConstRowsOf(in);
    const Rows dst = RowsOf(out);
    const int w = in.width(), h = in.height();
    const int ow = out.width(), oh = out.height(); // ow == h, oh == w
    const int tiledW = ow / 8 * 8, tiledH = oh / 8 * 8;
    const auto sourceRow = [&](int x) { return src.row(flipRows ? h - 1 - x : x); };
    const auto sourceColumn = [&](int y) { return flipColumns ? w - 1 - y : y; };
    // Writes the transposed block m (row k of the source block in byte 7 - k) to output rows y .. y+7 at column x0.
    const auto put = [&](uint64_t m, int y, int x0) {
        m = transposeBits8(m);
        for (int r = 0; r < 8; ++r)
            dst.row(y + r)[x0 >> 3] = static_cast<uchar>(m >> (8 * (7 - r)));
    };
    constexpr int Band = 512;
    ParallelFor((oh + Band - 1) / Band, 1, [&](int b0, int b1) {
        for (int band = b0; band < b1; ++band) {
            const int yBegin = band * Band, yEnd = std::min(oh, yBegin + Band), yTiled = std::min(tiledH, yEnd);
            for (int x0 = 0; x0 < tiledW; x0 += 8) {
                const uchar *rows[8];
                for (int k = 0; k < 8; ++k)
                    rows[k] = sourceRow(x0 + k);
                int y0 = yBegin;
                for (; y0 + 64 <= yTiled; y0 += 64) {
                    uint64_t a[8];
                    for (int k = 0; k < 8; ++k) {
                        a[k] = monoWordAt(rows[k], flipColumns ? w - 64 - y0 : y0);
                        if (flipColumns)
                            a[k] = reverseBits64(a[k]);
                    }
                    for (int j = 0; j < 8; ++j) {
                        uint64_t m = 0;
                        for (int k = 0; k < 8; ++k)
                            m |= ((a[k] >> (8 * (7 - j))) & 0xFF) << (8 * (7 - k));
                        put(m, y0 + 8 * j, x0);
                    }
                }
                for (; y0 < yTiled; y0 += 8) {
                    const int c0 = flipColumns ? w - 8 - y0 : y0;
                    uint64_t m = 0;
                    for (int k = 0; k < 8; ++k) {
                        uint8_t b = monoByteAt(rows[k], c0, w);
                        if (flipColumns)
                            b = reverseBits(b);
                        m |= static_cast<uint64_t>(b) << (8 * (7 - k));
                    }
                    put(m, y0, x0);
                }
            }
            for (int y = yBegin; y < yEnd; ++y) {
                uchar *d = dst.row(y);
                const int sx = sourceColumn(y);
                const int xBegin = y < yTiled ? tiledW : 0;
                // The rest of the row, its padding bits included, starts clear: no byte of the page is left unset.
                std::memset(d + xBegin / 8, 0, static_cast<size_t>(dst.bpl - xBegin / 8));
                for (int x = xBegin; x < ow; ++x)
                    if (monoBit(sourceRow(x), sx))
                        setMonoBit(d, x);
            }
        }
    });
}

template <typename T>
void remapTurn(const QImage &in, QImage &out, Turn turn)
{
    if constexpr (sizeof(T) == 1) {
        if (turn == Turn::Rot90 || turn == Turn::Rot270) {
            turnQuarter8(in, out, turn == Turn::Rot90);
            return;
        }
    }
    const int w = in.width(), h = in.height();
    switch (turn) {
    case Turn::Rot90: // out is h wide: out(x, y) = in(row h-1-x, col y)
        remap<T>(in, out, [h](int x, int y, int &sx, int &sy) { sx = y; sy = h - 1 - x; });
        break;
    case Turn::Rot270:
        remap<T>(in, out, [w](int x, int y, int &sx, int &sy) { sx = w - 1 - y; sy = x; });
        break;
    case Turn::Transpose:
        remap<T>(in, out, [](int x, int y, int &sx, int &sy) { sx = y; sy = x; });
        break;
    case Turn::Transverse:
        remap<T>(in, out, [w, h](int x, int y, int &sx, int &sy) { sx = w - 1 - y; sy = h - 1 - x; });
        break;
    default:
        break;
    }
}

} // namespace

int ApplyTurn(QImage &image, Turn turn)
{
    if (image.isNull())
        return code::NoBitmap;
    switch (turn) {
    case Turn::None:
        return code::Success;
    case Turn::MirrorH:
    case Turn::MirrorV:
    case Turn::Rot180: {
        const QImage out = image.mirrored(turn != Turn::MirrorV, turn != Turn::MirrorH);
        if (out.isNull())
            return code::NoMemory;
        image = out;
        return code::Success;
    }
    default:
        break;
    }
    if (image.depth() == 1) {
        // A 1-bit page turns at one bit a pixel: exact, and an eighth of the memory its 8-bit form would need.
        if (image.format() != QImage::Format_Mono)
            image = image.convertToFormat(QImage::Format_Mono);
        if (image.isNull())
            return code::NoMemory;
        QImage out;
        const int rc = Allocate(out, image.height(), image.width(), QImage::Format_Mono);
        if (rc != code::Success)
            return rc;
        out.setColorTable(image.colorTable());
        turnQuarter1(image, out, turn == Turn::Rot90 || turn == Turn::Transverse,
                     turn == Turn::Rot270 || turn == Turn::Transverse);
        out.setDotsPerMeterX(image.dotsPerMeterY());
        out.setDotsPerMeterY(image.dotsPerMeterX());
        image = out;
        return code::Success;
    }
    if (image.depth() != 8 && image.depth() != 32) {
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (image.isNull())
            return code::NoMemory;
    }
    QImage out;
    const int rc = Allocate(out, image.height(), image.width(), image.format());
    if (rc != code::Success)
        return rc;
    if (image.format() == QImage::Format_Indexed8)
        out.setColorTable(image.colorTable());
    if (image.depth() == 8)
        remapTurn<uint8_t>(image, out, turn);
    else
        remapTurn<uint32_t>(image, out, turn);
    out.setDotsPerMeterX(image.dotsPerMeterY());
    out.setDotsPerMeterY(image.dotsPerMeterX());
    image = out;
    return code::Success;
}

int ToTopLeft(QImage &image, int viewPerspective)
{
    static const Turn turns[] = {Turn::None,     Turn::None,      Turn::MirrorH, Turn::Rot180, Turn::MirrorV,
                                 Turn::Transpose, Turn::Rot90,    Turn::Transverse, Turn::Rot270};
    if (viewPerspective < 1 || viewPerspective > 8)
        return code::InvalidParameter;
    return ApplyTurn(image, turns[viewPerspective]);
}

int FromTopLeft(QImage &image, int viewPerspective)
{
    static const Turn turns[] = {Turn::None,     Turn::None,      Turn::MirrorH, Turn::Rot180, Turn::MirrorV,
                                 Turn::Transpose, Turn::Rot270,   Turn::Transverse, Turn::Rot90};
    if (viewPerspective < 1 || viewPerspective > 8)
        return code::InvalidParameter;
    return ApplyTurn(image, turns[viewPerspective]);
}

} // namespace imaging::detail
