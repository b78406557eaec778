// The style library: loading and normalising a large style-set file, writing it back, looking styles up by number,
// and the pictures of the colour dialog and the style palette.
#include "ui/color_wheel.h"
#include "ui/style_file.h"
#include "ui/style_swatch.h"

#include <QPainter>
#include <benchmark/benchmark.h>

static QByteArray makeStyleFile(int styles)
{
    // The file opens with a default group and one entry, so even zero styles still leave a group
    // and a style to load.
    QByteArray s = "[Default]=0\r\n  Default=0,0,0,1,2,1\r\n";
    for (int i = 0; i < styles; ++i) {
        // A group header comes before every 20 styles; with 5,000 styles that makes 250 groups,
        // and the group opened at style 60 is numbered 100060.
        if (i % 20 == 0)
            s += QStringLiteral("[Group %1]=%2\r\n").arg(i / 20).arg(100000 + i).toUtf8();
        // Every tenth style has no number yet and gets one while loading.
        s += QStringLiteral("  Style %1=%2,%3,%4,1,%5,%6,4,AB\r\n")
                 .arg(i)
                 .arg(i * 2654435 % 0xFFFFFF)
                 .arg(i % 10 == 0 ? -1 : i % 12)
                 .arg(i % 5)
                 .arg(i % 54)
                 .arg(i % 10 == 0 ? 0 : i + 2)
                 .toUtf8();
    }
    return s;
}

static void BM_StyleFileLoadNormalise(benchmark::State &state)
{
    const QByteArray bytes = makeStyleFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A fresh list on each pass, so Normalise never starts from a list a previous pass already
        // changed.
        TStyleStringList l;
        l.LoadFromBytes(bytes);
        benchmark::DoNotOptimize(l.Normalise());
    }
    // Counting styles as items reports the rate in styles per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StyleFileLoadNormalise)->Arg(5000);

static void BM_StyleFileSaveToBytes(benchmark::State &state)
{
    TStyleStringList l;
    l.LoadFromBytes(makeStyleFile(static_cast<int>(state.range(0))));
    // The list is normalised once, before timing, and each pass then writes the same list.
    l.Normalise();
    for (auto _ : state)
        benchmark::DoNotOptimize(l.SaveToBytes());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StyleFileSaveToBytes)->Arg(5000);

static void BM_StyleLookupByNumber(benchmark::State &state)
{
    TStyleStringList l;
    l.LoadFromBytes(makeStyleFile(static_cast<int>(state.range(0))));
    l.Normalise();
    // The list is not changed inside the loop, so every pass looks up the same number.
    const int last = l.HighestNumber();
    for (auto _ : state)
        benchmark::DoNotOptimize(l.IndexOfNumber(last));
}
BENCHMARK(BM_StyleLookupByNumber)->Arg(5000);

static void BM_ColorWheelBitmap(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CreateColorWheelBitmap(129, 255, QColor(240, 240, 240)));
}
BENCHMARK(BM_ColorWheelBitmap);

static void BM_PaletteSwatch(benchmark::State &state)
{
    // The image is 60 x 32, and the rectangle from 0,0 to 59,31 covers all of it.
    QImage img(60, 32, QImage::Format_RGB888);
    const TNXWStyleInfo style{7, 0x0000FF, kvpsCircleX, 1, 2, 12, QString()};
    TStyleSwatchOptions o;
    for (auto _ : state) {
        // A new painter on each pass ends when the pass ends, so each pass finishes its painting
        // on the image.
        QPainter p(&img);
        PaintStyleSwatch(p, QRect(QPoint(0, 0), QPoint(59, 31)), style, o);
    }
}
BENCHMARK(BM_PaletteSwatch);

BENCHMARK_MAIN();
