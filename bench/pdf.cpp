// Parsing page content into entities, against qpdf tokenizing the same content alone in the same run.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

#include "viewers/pdf_library.h"
#include "viewers/pdf_parser.h"

#include "fixtures/pdf_writer.h"
#include "fixtures/sample_plan.h"

#include "gui_main.h"

#include <benchmark/benchmark.h>
#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <chrono>

namespace {

// qpdf's tokenizer over the content, nothing else: the floor under any parse built on it.
size_t QpdfTokenize(const QByteArray &content)
{
    // qpdf's Buffer takes a non-const pointer, hence the const_cast; the input source gets a
    // pointer to buf, and false means it does not own it, so buf must outlive the loop below.
    Buffer buf(reinterpret_cast<unsigned char *>(const_cast<char *>(content.constData())),
               static_cast<size_t>(content.size()));
    auto input = std::make_shared<BufferInputSource>("bench", &buf, false);
    QPDFTokenizer tok;
    // With allowEOF the end of the content comes back as a tt_eof token, which is the loop's only
    // way out.
    tok.allowEOF();
    size_t n = 0;
    for (;;) {
        // The true lets malformed tokens come back as tokens, so they are counted and reading goes
        // on to the end.
        const QPDFTokenizer::Token t = tok.readToken(input, "bench", true);
        if (t.getType() == QPDFTokenizer::tt_eof)
            break;
        // Every token but the end is counted, bad ones included.
        ++n;
    }
    return n;
}

size_t Parse(const QByteArray &content)
{
    TPDFParser p;
    // The parser reads its input from fields, so FPageString and FDPI are set before Parse; 144 is
    // the resolution BM_LibraryParsePage parses at too.
    p.FPageString = content;
    p.FDPI = 144;
    p.Parse();
    size_t n = 0;
    // FEntities holds lists of entities, and the count is the sum of their sizes.
    for (const auto &l : p.FEntities)
        n += l.size();
    return n;
}

// Returns the mean seconds of one call over reps calls; reps must be positive or the division is
// by zero.
double SecondsOf(const std::function<void()> &f, int reps)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reps;
}

void RunParse(benchmark::State &state, const QByteArray &content)
{
    size_t entities = 0;
    for (auto _ : state) {
        entities = Parse(content);
        benchmark::DoNotOptimize(entities);
    }
    // Items use the entity count of the last iteration, taken as the same for every parse of the
    // same content.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * entities));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * content.size());
    state.counters["entities"] = static_cast<double>(entities);
    // The same content through qpdf's tokenizer alone, timed in this run: parse time over tokenize time.
    const double parse = SecondsOf([&] { benchmark::DoNotOptimize(Parse(content)); }, 3);
    // Both are timed after the benchmark loop, three calls each, so neither time counts toward the
    // iteration times; a zero tokenize time would make the ratio infinite.
    const double tokenize = SecondsOf([&] { benchmark::DoNotOptimize(QpdfTokenize(content)); }, 3);
    state.counters["parse_over_qpdf_tokenize"] = parse / tokenize;
}

const QByteArray &FloorPlan()
{
    // The static is built once, on the first call, and shared by both benchmarks that use it.
    static const QByteArray c = tvxltest::FloorPlanContent(2000);
    return c;
}

const QByteArray &Segments()
{
    static const QByteArray c = tvxltest::SegmentContent(200000);
    return c;
}

void BM_ParseFloorPlan(benchmark::State &state)
{
    RunParse(state, FloorPlan());
}
BENCHMARK(BM_ParseFloorPlan)->Unit(benchmark::kMillisecond);

void BM_ParseSegments(benchmark::State &state)
{
    RunParse(state, Segments());
}
BENCHMARK(BM_ParseSegments)->Unit(benchmark::kMillisecond);

// The sample plan sheet as Qt's PDF writer puts it (36 x 24 in, text as glyph runs), its page content decoded.
const QByteArray &SamplePlan()
{
    // The lambda runs once, and the library it loads into is gone once the decoded content is
    // copied out.
    static const QByteArray content = [] {
        TNXWPDFLibrary lib;
        lib.LoadFromStream(tvxlfixtures::PlanPdf(36, 24), QString());
        return lib.GetPageContentToString();
    }();
    return content;
}

void BM_ParseSamplePlan(benchmark::State &state)
{
    // An empty content means the sample did not load or decode, and the benchmark is skipped
    // rather than parsing nothing.
    if (SamplePlan().isEmpty()) {
        state.SkipWithError("no content");
        return;
    }
    RunParse(state, SamplePlan());
}
BENCHMARK(BM_ParseSamplePlan)->Unit(benchmark::kMillisecond);

void BM_QpdfTokenizeFloorPlan(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QpdfTokenize(FloorPlan()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FloorPlan().size());
}
BENCHMARK(BM_QpdfTokenizeFloorPlan)->Unit(benchmark::kMillisecond);

void BM_QpdfTokenizeSegments(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QpdfTokenize(Segments()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Segments().size());
}
BENCHMARK(BM_QpdfTokenizeSegments)->Unit(benchmark::kMillisecond);

// The road the page image takes: document object, decoded (compressed) content, parse, copy into the store.
void BM_LibraryParsePage(benchmark::State &state)
{
    tvxltest::PdfFixtureWriter w;
    // qCompress puts a 4-byte length before the zlib stream, and mid(4) drops it, leaving what
    // FlateDecode expects.
    const int content = w.AddStream("/Filter /FlateDecode", qCompress(FloorPlan(), 6).mid(4));
    // 2592 x 1728 points is 36 x 24 in at 72 points an inch.
    const int page = w.AddObject("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 2592 1728] /Contents " +
                                 QByteArray::number(content) + " 0 R >>");
    w.AddKid(page);
    const QByteArray pdf = w.Finish();
    TNXWPDFLibrary lib;
    lib.LoadFromStream(pdf, QString());
    const int id = lib.SelectedDocument();
    qint32 entities = 0;
    for (auto _ : state) {
        // Page 1's parsed flag is reset before each ParsePage, and the count is read after it.
        lib.SetPageParsed(1, false);
        benchmark::DoNotOptimize(lib.ParsePage(144, 1, id));
        entities = lib.EntityCount();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * entities);
    state.counters["entities"] = entities;
}
BENCHMARK(BM_LibraryParsePage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The sample plan's text needs fonts.
    return tvxlbench::RunInGuiApplication(argc, argv);
}
