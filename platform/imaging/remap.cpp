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
        QImage eight;
        if (PaletteIsGrey(image.colorTable())) {
            const int rc = MonoToGrey8(image.convertToFormat(QImage::Format_Mono), eight);
            if (rc != code::Success)
                return rc;
        } else {
            eight = image.convertToFormat(QImage::Format_Indexed8);
            if (eight.isNull())
                return code::NoMemory;
        }
        image = eight;
    } else if (image.depth() != 8 && image.depth() != 32) {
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
