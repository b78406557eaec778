// A DWF 6 package whose one sheet holds 1,000,000 W2D line segments (binary, 16-bit relative, the form plotters
// write for short segments, with a colour change every thousand). Loading it is timed against inflating the same
// stream with libzip alone, in the same run: the goal is a load within four times the inflating.
#include "platform/cad/load.h"

#include "fixtures/dwf_writer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <zip.h>

namespace {

constexpr int kSegments = 1'000'000;

const QByteArray &Package()
{
    static const QByteArray package = [] {
        tvxlfixtures::TW2dWriter w;
        w.Ascii("(Layer 1 Lines)");
        // Short segments scattered over a 30,000-unit square, as hatching and text strokes plot: coordinates from
        // a fixed pseudo-random sequence, so that the stream deflates as a real one does rather than as a pattern.
        uint32_t seed = 12345;
        const auto next = [&seed](int range) {
            seed = seed * 1664525u + 1013904223u;
            return int((seed >> 8) % uint32_t(range));
        };
        for (int i = 0; i < kSegments; ++i) {
            if (i % 1000 == 0)
                w.Colour(uint8_t(i / 1000), 0, 0);
            const int x = next(30000), y = next(30000);
            w.Line16(x, y, x + next(200) - 100, y + next(200) - 100);
        }
        tvxlfixtures::TDwfSheet s;
        s.Title = QStringLiteral("Segments");
        s.Transform = QStringLiteral("0.001 0 0 0 0 0.001 0 0 0 0 1 0 0 0 0 1");
        s.W2d = w.Bytes();
        return tvxlfixtures::MakeDwfPackage({s});
    }();
    return package;
}

void BM_InflateWithLibzip(benchmark::State &state)
{
    const QByteArray &p = Package();
    const qsizetype at = p.indexOf("PK\x03\x04");
    size_t bytes = 0;
    for (auto _ : state) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *src = zip_source_buffer_create(p.constData() + at, zip_uint64_t(p.size() - at), 0, &error);
        zip_t *z = zip_open_from_source(src, ZIP_RDONLY, &error);
        const zip_int64_t index = zip_name_locate(z, "com.autodesk.dwf.ePlot_sheet1/sheet1.w2d", 0);
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(index), 0, &st);
        QByteArray out(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(index), 0);
        bytes = size_t(zip_fread(f, out.data(), st.size));
        zip_fclose(f);
        zip_discard(z);
        zip_error_fini(&error);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["stream_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_InflateWithLibzip)->Unit(benchmark::kMillisecond);

void BM_LoadDwf(benchmark::State &state)
{
    const QByteArray &p = Package();
    size_t entities = 0;
    for (auto _ : state) {
        const cad::TDrawingPtr d = cad::LoadFromMemory(p, QStringLiteral("segments.dwf"));
        entities = d->Blocks[size_t(d->Layouts[1].Block)].Entities.size();
    }
    state.counters["entities"] = double(entities);
}
BENCHMARK(BM_LoadDwf)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
