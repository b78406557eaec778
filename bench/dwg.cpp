// DWG loading in its parts, for each drawing of the shared DWG fixtures: starting a Node process (an empty script),
// the converter's own figures (wasm start, read and convert, writing the records), our mapping of its records (timed
// here on the captured output), and the whole open up to the first fitted frame with the converter started ahead,
// against the converter library's own read and convert of the whole drawing (bench/dwg_library.mjs). The goal:
// mapping no longer than the converter's read and convert. Then the mapping of synthetic converter output of
// 1,000,000 lines against our parse of the same lines as a DXF file (goal: within three times). Without the fixtures,
// Node.js or the converter's packages the per-drawing cases are reported as skipped, with the reason, and the rest
// runs.
#include "platform/cad/dwg_json.h"
#include "platform/cad/dwg_reader.h"
#include "platform/cad/load.h"
#include "platform/cad/render.h"

#include "fixtures/dxf_writer.h"
#include "support/test_env.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct TCaptured
{
    QString Path;
    QList<QByteArray> Lines;
    double WasmMs = 0, ReadMs = 0, WriteMs = 0;
};

std::vector<TCaptured> gFixtures;
QString gMissing; // why the per-drawing cases cannot run

QString Node()
{
    const cad::TDwgConverterSettings s = cad::DwgConverterFromEnvironment();
    return s.Node.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("node")) : s.Node;
}

// The folder of the converter's library package.
QString LibraryFolder()
{
    return QFileInfo(cad::DwgConverterFromEnvironment().Script).absolutePath() +
           QStringLiteral("/node_modules/@mlightcad/libredwg-web");
}

// The converter run once per drawing outside the timings, its records kept for the mapping benchmark. Anything
// that keeps a drawing from being converted (no fixtures, no Node.js, the converter's packages missing, a drawing
// the converter fails on) is said on stderr and shown as a skipped case that names what is missing: a run without
// the per-drawing cases must not look like a run that had them.
bool Capture()
{
    const auto missing = [](const QString &why) {
        gMissing = why;
        std::fprintf(stderr, "bench_dwg: %s\n", qPrintable(why));
        return false;
    };
    const QString dir = QDir(tvxltest::SourceDir() + QStringLiteral("/../shared/fixtures/dwg")).absolutePath();
    const QStringList files = QDir(dir).entryList({QStringLiteral("*.dwg")}, QDir::Files, QDir::Name);
    const cad::TDwgConverterSettings s = cad::DwgConverterFromEnvironment();
    if (files.isEmpty())
        return missing(QStringLiteral("no DWG fixtures in %1").arg(dir));
    if (Node().isEmpty())
        return missing(QStringLiteral("Node.js not found (install the Debian package nodejs, or run scripts/setup)"));
    const QString packages = LibraryFolder();
    if (!QFileInfo::exists(packages + QStringLiteral("/package.json")))
        return missing(QStringLiteral("the converter's packages are missing (%1): run npm ci there, or scripts/setup")
                           .arg(packages));
    for (const QString &f : files) {
        TCaptured c;
        c.Path = dir + QLatin1Char('/') + f;
        QProcess p;
        p.start(Node(), {QStringLiteral("--liftoff-only"), s.Script, c.Path}); // as the reader runs it
        if (!p.waitForFinished(120'000) || p.exitCode() != 0) {
            gFixtures.clear();
            return missing(QStringLiteral("the converter failed on %1: %2")
                               .arg(c.Path, QString::fromLocal8Bit(p.readAllStandardError().left(500))));
        }
        c.Lines = p.readAllStandardOutput().split('\n');
        for (const QByteArray &line : c.Lines) {
            if (!line.startsWith("{\"rec\":\"header\"") && !line.startsWith("{\"rec\":\"end\""))
                continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.contains(QLatin1String("wasmMs")))
                c.WasmMs = o.value(QLatin1String("wasmMs")).toDouble(), c.ReadMs = o.value(QLatin1String("readMs")).toDouble();
            if (o.contains(QLatin1String("convertMs")))
                c.WriteMs = o.value(QLatin1String("convertMs")).toDouble();
        }
        gFixtures.push_back(std::move(c));
    }
    return !gFixtures.empty();
}

void BM_NodeProcessStart(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess p;
        p.start(Node(), {QStringLiteral("-e"), QString()});
        p.waitForFinished(30'000);
    }
}

void BM_DwgMapping(benchmark::State &state, size_t i)
{
    const TCaptured &c = gFixtures[i];
    size_t entities = 0;
    for (auto _ : state) {
        cad::TCADDrawing d;
        cad::TDwgRecordMapper m(d, {});
        for (const QByteArray &line : c.Lines)
            m.AddLine(line);
        m.Finish();
        entities = 0;
        for (const cad::TBlock &b : d.Blocks)
            entities += b.Entities.size();
    }
    state.counters["entities"] = double(entities);
    state.counters["conv_wasm_ms"] = c.WasmMs;
    state.counters["conv_read_convert_ms"] = c.ReadMs;
    state.counters["conv_write_ms"] = c.WriteMs;
}

// What a Node run of a script prints, with the engine flags the reader gives the converter; empty when it failed.
QByteArray NodeOutput(QStringList args)
{
    args.prepend(QStringLiteral("--liftoff-only")); // as the reader runs the converter
    QProcess p;
    p.start(Node(), args);
    if (!p.waitForFinished(120'000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// The converter's own figures for one drawing in a run of its own (its start excluded): its read and convert of what
// the mapper reads with what our script adds (external reference paths, frozen layers), and the writing of its
// records; false when it failed.
bool ConverterOwnMs(const QString &path, double &readMs, double &writeMs)
{
    readMs = writeMs = 0;
    for (const QByteArray &line : NodeOutput({cad::DwgConverterFromEnvironment().Script, path}).split('\n')) {
        if (!line.startsWith("{\"rec\":\"header\"") && !line.startsWith("{\"rec\":\"end\""))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.contains(QLatin1String("readMs")))
            readMs = o.value(QLatin1String("readMs")).toDouble();
        if (o.contains(QLatin1String("convertMs")))
            writeMs = o.value(QLatin1String("convertMs")).toDouble();
    }
    return readMs > 0;
}

// The converter library alone (bench/dwg_library.mjs): the file read and converted whole by the library's own
// convert, in a run of its own (its start excluded); false when it failed.
bool LibraryOwnMs(const QString &path, double &libraryMs)
{
    const QString library = LibraryFolder();
    const QByteArray out =
        NodeOutput({tvxltest::SourceDir() + QStringLiteral("/bench/dwg_library.mjs"),
                    library + QStringLiteral("/dist/libredwg-web.js"), library + QStringLiteral("/wasm"), path});
    libraryMs = QJsonDocument::fromJson(out).object().value(QLatin1String("libraryMs")).toDouble();
    return libraryMs > 0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The open as the user meets it when opening a drawing after another, up to its first fitted frame (1920 x 1080):
// the converter started ahead by the load before has its library loaded (waited for outside the timing). Against
// the converter library's own read and convert of the whole drawing, and our script's read and convert of what the
// mapper reads, its additions and its writing of the records, each from a run of its own (its start excluded) by
// turns with the opens, outside the timing: medians.
// An anchor run that fails is counted, and a case whose anchor runs all failed is an error, not a ratio of 0.
void BM_DwgLoad(benchmark::State &state, size_t i)
{
    const TCaptured &c = gFixtures[i];
    (void)cad::Load(c.Path); // so that a converter is started ahead
    std::vector<double> ms, loadMs, library, readWrite;
    int failed = 0;
    bool ahead = true;
    QImage frame(1920, 1080, QImage::Format_RGB32);
    cad::TDrawingPtr d;
    for (auto _ : state) {
        state.PauseTiming();
        d.reset(); // the drawing is freed when it is closed, not when it opens
        double l = 0, r = 0, w = 0;
        if (LibraryOwnMs(c.Path, l))
            library.push_back(l);
        else
            ++failed;
        if (ConverterOwnMs(c.Path, r, w))
            readWrite.push_back(r + w);
        ahead = cad::DwgConverterAheadReady(120'000) && ahead;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        d = cad::Load(c.Path);
        loadMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        {
            QPainter p(&frame);
            cad::DrawRect(p, *d, d->Extents(), QRectF(0, 0, frame.width(), frame.height()));
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    if (library.empty()) {
        state.SkipWithError("every run of the converter library on its own failed: no anchor");
        return;
    }
    const double load = Median(ms), anchor = Median(library), anchorReadWrite = Median(readWrite);
    state.counters["first_frame_ms"] = load;
    state.counters["load_ms"] = Median(loadMs);
    state.counters["conv_library_ms"] = anchor;
    state.counters["conv_read_convert_write_ms"] = anchorReadWrite;
    state.counters["first_frame_over_library"] = load / anchor;
    state.counters["first_frame_over_read_write"] = anchorReadWrite > 0 ? load / anchorReadWrite : 0;
    state.counters["anchor_runs_failed"] = failed;
    state.counters["started_ahead"] = ahead;
}

constexpr int kLines = 1'000'000;

// Lines on a grid, as records the converter writes and as the same lines in a DXF file.
const QByteArray &SyntheticRecords()
{
    static const QByteArray out = [] {
        QByteArray r = R"({"rec":"header","version":"AC1015","insunits":1,"tilemode":1})" "\n"
                       R"({"rec":"layer","name":"0","handle":"10","colorIndex":7})" "\n"
                       R"({"rec":"layer","name":"A-WALL","handle":"11","colorIndex":1})" "\n"
                       R"({"rec":"block","handle":"1F","name":"*Model_Space","flags":0})" "\n"
                       R"({"rec":"layout","layoutName":"Model","tabOrder":0,"paperSpaceTableId":"1F"})" "\n";
        r.reserve(qsizetype(kLines) * 200);
        for (int i = 0; i < kLines; ++i) {
            const int x = i % 1000, y = i / 1000;
            r += R"({"rec":"entity","owner":"1F","type":"LINE","handle":")" + QByteArray::number(0x100 + i, 16).toUpper() +
                 R"(","layer":"A-WALL","colorIndex":256,"lineweight":-1,"startPoint":{"x":)" + QByteArray::number(x * 10) +
                 R"(,"y":)" + QByteArray::number(y * 10) + R"(,"z":0},"endPoint":{"x":)" + QByteArray::number(x * 10 + 7.5) +
                 R"(,"y":)" + QByteArray::number(y * 10 + 2.5) + "," R"("z":0}})" "\n";
        }
        return r;
    }();
    return out;
}

const QByteArray &SyntheticDxf()
{
    static const QByteArray out = [] {
        tvxlfixtures::TDxfWriter w(1, true);
        w.Layer(QStringLiteral("A-WALL"), 1);
        for (int i = 0; i < kLines; ++i) {
            const int x = i % 1000, y = i / 1000;
            w.Line(QStringLiteral("A-WALL"), x * 10, y * 10, x * 10 + 7.5, y * 10 + 2.5);
        }
        return w.Finish();
    }();
    return out;
}

void BM_MapSyntheticMillion(benchmark::State &state)
{
    const QByteArray &r = SyntheticRecords();
    for (auto _ : state) {
        cad::TCADDrawing d;
        cad::TDwgRecordMapper m(d, {});
        qsizetype start = 0;
        for (qsizetype nl; (nl = r.indexOf('\n', start)) >= 0; start = nl + 1)
            m.AddLine(QByteArray::fromRawData(r.constData() + start, nl - start));
        m.Finish();
    }
    state.counters["MB"] = double(r.size()) / 1e6;
}

// Only the mapper's own scan of each record, the floor under the mapping as it is built.
void BM_RecordScanOnlyMillion(benchmark::State &state)
{
    const QByteArray &r = SyntheticRecords();
    cad::TJsonRecord record;
    for (auto _ : state) {
        qsizetype start = 0;
        size_t objects = 0;
        for (qsizetype nl; (nl = r.indexOf('\n', start)) >= 0; start = nl + 1)
            objects += record.Parse(std::string_view(r.constData() + start, size_t(nl - start))) && record.Root().isObject();
        benchmark::DoNotOptimize(objects);
    }
}

// Qt's JSON parse of each record, for comparison: what a document model per record would cost.
void BM_JsonParseOnlyMillion(benchmark::State &state)
{
    const QByteArray &r = SyntheticRecords();
    for (auto _ : state) {
        qsizetype start = 0;
        size_t objects = 0;
        for (qsizetype nl; (nl = r.indexOf('\n', start)) >= 0; start = nl + 1)
            objects += QJsonDocument::fromJson(QByteArray::fromRawData(r.constData() + start, nl - start)).isObject();
        benchmark::DoNotOptimize(objects);
    }
}

void BM_DxfParseSameMillion(benchmark::State &state)
{
    const QByteArray &dxf = SyntheticDxf();
    for (auto _ : state)
        benchmark::DoNotOptimize(cad::LoadFromMemory(dxf, QStringLiteral("same.dxf")));
    state.counters["MB"] = double(dxf.size()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the first frame draws text
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!Capture()) {
        benchmark::RegisterBenchmark("BM_DwgFixtures", [](benchmark::State &state) {
            for (auto _ : state) {
            }
            static const std::string why = gMissing.toStdString();
            state.SkipWithError(why.c_str());
        })->Iterations(1);
    } else {
        benchmark::RegisterBenchmark("BM_NodeProcessStart", BM_NodeProcessStart)->Unit(benchmark::kMillisecond)->Iterations(5);
        for (size_t i = 0; i < gFixtures.size(); ++i) {
            const std::string name = QFileInfo(gFixtures[i].Path).fileName().toStdString();
            benchmark::RegisterBenchmark(("BM_DwgMapping/" + name).c_str(), BM_DwgMapping, i)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_DwgLoad/" + name).c_str(), BM_DwgLoad, i)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
        }
    }
    benchmark::RegisterBenchmark("BM_MapSyntheticMillion", BM_MapSyntheticMillion)->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark("BM_RecordScanOnlyMillion", BM_RecordScanOnlyMillion)->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark("BM_JsonParseOnlyMillion", BM_JsonParseOnlyMillion)->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RegisterBenchmark("BM_DxfParseSameMillion", BM_DxfParseSameMillion)->Unit(benchmark::kMillisecond)->Iterations(2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
