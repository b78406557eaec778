// The control behind tallyvane-server, as a spreadsheet's macros reach it: one round trip for a member that shows
// no window (the Units get; goal: 1 ms at most), against the same call made in this process through the C
// interface in the same run; and a sheet of 20,000 stored texts handed over between ClearCells and CellsLoaded as
// the workbook does on opening (goal: 2 s at most through the server), against the same through the C interface.
// Request lines are made before the clock runs: what is timed is writing them, the server's work and reading the
// replies, one request at a time as a client waits for each answer.
// The server as fast as its pipe: a project text of 1, 8 and 32 MB put into DefaultData and read back, and one
// Units get, each against cat echoing the same request line through the same kind of pipes, the two by turns in one
// run (goal: at most 3 times the echo).
#include "gui_main.h"
#include "paired.h"
#include "server/in_process.h"
#include "server/server_pipe.h"

#include "support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

namespace {

constexpr int kSheetRows = 20000;

struct Shared
{
    tvxltest::TvLibrary Lib;
    tv_control *Local = nullptr;
    QTemporaryDir ServerFolders;
    tvxltest::ServerPipe Server;
    tvxltest::ServerPipe Echo; // cat: what the pipes alone cost
    qint64 Remote = 0;
    int Units = 0, Append = 0, ClearCells = 0, CellsLoaded = 0, DefaultData = 0;
    QStringList Refs, Texts;
};

Shared *gShared = nullptr;

QString storedText(const QString &Ref, int Row)
{
    const int x = 1000 + Row % 3000;
    const int y = 900 + Row % 2000;
    return QStringLiteral("//Drawing Data//\r\n1,=1,1/4\",48,4,OS\r\n2,%1=%2,%3,%4,%5,3166432,5,2,0,7,0,1/4\",48,2,"
                          "RFU,,,-1.000,,,,,,0,,0,0,0,1,,1,3,1,FF,,0,0,0,1,0,0,,0,4\r\n3,1,%2,%4\r\n3,3,%3,%4\r\n"
                          "3,3,%3,%5\r\n3,3,%2,%5\r\n3,4,%2,%4\r\n")
        .arg(Ref)
        .arg(x)
        .arg(x + 400)
        .arg(y)
        .arg(y + 300);
}

QByteArray line(qint64 Id, qint64 Control, int Dispid, int Kind, const QJsonArray &Args)
{
    const QJsonObject o{{"id", Id}, {"control", Control}, {"dispid", Dispid}, {"kind", Kind}, {"args", Args}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

QJsonArray textArgs(const QString &A, const QString &B)
{
    return {QJsonObject{{"type", TV_TEXT}, {"value", A}}, QJsonObject{{"type", TV_TEXT}, {"value", B}}};
}

// One round trip; false when the reply did not come or did not say success.
bool roundTrip(tvxltest::ServerPipe &Server, const QByteArray &Line)
{
    if (!Server.Send(Line))
        return false;
    const std::optional<QByteArray> reply = Server.ReadLine();
    return reply && reply->contains(",\"status\":0,");
}

bool prepare()
{
    static tvxltest::ScopedFolders folders;
    static Shared shared;
    gShared = &shared;
    Shared &s = shared;
    const QByteArray libPath = qEnvironmentVariableIsSet("TVXL_LIBRARY") ? qgetenv("TVXL_LIBRARY")
                                                                          : QByteArray(TVXL_LIBRARY_BUILT);
    if (!s.Lib.Load(libPath)) {
        std::fprintf(stderr, "cannot load %s: %s\n", libPath.constData(), qPrintable(s.Lib.Error));
        return false;
    }
    s.Lib.set_interactive(0);
    if (s.Lib.create(&s.Local) != TV_S_OK)
        return false;
    s.Units = s.Lib.find_member("Units");
    s.Append = s.Lib.find_member("Append");
    s.ClearCells = s.Lib.find_member("ClearCells");
    s.CellsLoaded = s.Lib.find_member("CellsLoaded");
    s.DefaultData = s.Lib.find_member("DefaultData");

    std::map<std::string, std::optional<std::string>> env;
    for (const char *v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TVXL_MACHINE_DIR",
                          "HOME"}) {
        const QString path = s.ServerFolders.filePath(QString::fromLatin1(v));
        QDir().mkpath(path);
        env[v] = path.toStdString();
    }
    env["QT_QPA_PLATFORM"] = "offscreen";
    env["TVXL_LIBRARY"] = libPath.toStdString();
    if (!s.Server.Start(QString::fromLatin1(TVXL_SERVER_BUILT), env) ||
        !s.Server.Send(QByteArray(R"({"id":1,"op":"create"})" "\n")))
        return false;
    const std::optional<QJsonObject> created = s.Server.Read();
    if (!created || created->value("status").toInt() != 0)
        return false;
    s.Remote = created->value("control").toInteger();
    if (!s.Echo.Start(QStringLiteral("/bin/cat"))) {
        std::fprintf(stderr, "cannot start /bin/cat\n");
        return false;
    }

    for (int i = 0; i < kSheetRows; ++i) {
        s.Refs << QStringLiteral("C%1").arg(i + 5);
        s.Texts << storedText(s.Refs.last(), i);
    }
    return true;
}

void BM_UnitsInProcess(benchmark::State &state)
{
    Shared &s = *gShared;
    for (auto _ : state) {
        tv_variant result{};
        if (s.Lib.invoke(s.Local, s.Units, TV_GET, nullptr, 0, &result) != TV_S_OK) {
            state.SkipWithError("Units get failed");
            break;
        }
        benchmark::DoNotOptimize(result.v.l);
    }
}
BENCHMARK(BM_UnitsInProcess);

void BM_UnitsThroughServer(benchmark::State &state)
{
    Shared &s = *gShared;
    const QByteArray request = line(2, s.Remote, s.Units, TV_GET, {});
    for (auto _ : state) {
        if (!roundTrip(s.Server, request)) {
            state.SkipWithError("Units get through the server failed");
            break;
        }
    }
}
BENCHMARK(BM_UnitsThroughServer)->Unit(benchmark::kMicrosecond);

void BM_SheetOf20000InProcess(benchmark::State &state)
{
    Shared &s = *gShared;
    std::vector<QByteArray> refs, texts;
    for (int i = 0; i < kSheetRows; ++i) {
        refs.push_back(s.Refs[i].toUtf8());
        texts.push_back(s.Texts[i].toUtf8());
    }
    for (auto _ : state) {
        bool ok = s.Lib.invoke(s.Local, s.ClearCells, TV_METHOD, nullptr, 0, nullptr) == TV_S_OK;
        for (int i = 0; ok && i < kSheetRows; ++i) {
            tv_variant args[2] = {};
            args[0].type = args[1].type = TV_TEXT;
            args[0].v.text = refs[static_cast<size_t>(i)].data();
            args[1].v.text = texts[static_cast<size_t>(i)].data();
            ok = s.Lib.invoke(s.Local, s.Append, TV_METHOD, args, 2, nullptr) == TV_S_OK;
        }
        ok = ok && s.Lib.invoke(s.Local, s.CellsLoaded, TV_METHOD, nullptr, 0, nullptr) == TV_S_OK;
        if (!ok) {
            state.SkipWithError("a call failed");
            break;
        }
    }
    char *messages = s.Lib.take_messages();
    s.Lib.free_text(messages);
}
BENCHMARK(BM_SheetOf20000InProcess)->Unit(benchmark::kMillisecond);

void BM_SheetOf20000ThroughServer(benchmark::State &state)
{
    Shared &s = *gShared;
    std::vector<QByteArray> lines;
    lines.push_back(line(3, s.Remote, s.ClearCells, TV_METHOD, {}));
    for (int i = 0; i < kSheetRows; ++i)
        lines.push_back(line(4 + i, s.Remote, s.Append, TV_METHOD, textArgs(s.Refs[i], s.Texts[i])));
    lines.push_back(line(4 + kSheetRows, s.Remote, s.CellsLoaded, TV_METHOD, {}));
    for (auto _ : state) {
        for (const QByteArray &l : lines) {
            if (!roundTrip(s.Server, l)) {
                state.SkipWithError("a call through the server failed");
                return;
            }
        }
    }
}
BENCHMARK(BM_SheetOf20000ThroughServer)->Unit(benchmark::kMillisecond);

// A project text without the stored-text marker, which the control keeps whole: lines with accents, quotes, a
// backslash and characters outside the BMP, as a workbook's cell may hold.
QString projectText(qsizetype Bytes)
{
    const QString piece = QStringLiteral("Plan \u00e9tage 2, \"Nord\" C:\\plans \U0001F4D0 1/4\" = 1'-0\"\r\n");
    const qsizetype n = Bytes / piece.toUtf8().size();
    QString text;
    text.reserve(n * piece.size());
    for (qsizetype i = 0; i < n; ++i)
        text += piece;
    return text;
}

void BM_DefaultDataPutGet(benchmark::State &state)
{
    Shared &s = *gShared;
    const qsizetype bytes = qsizetype(state.range(0)) << 20;
    const QByteArray put =
        line(5, s.Remote, s.DefaultData, TV_PUT, {QJsonObject{{"type", TV_TEXT}, {"value", projectText(bytes)}}});
    const QByteArray get = line(6, s.Remote, s.DefaultData, TV_GET, {});
    // One turn of each, untimed, first: the first of a size pays for both ends' buffers growing to it, and a size
    // that takes long enough is timed only once or twice.
    bool ok = s.Server.Exchange(put) && s.Server.Exchange(get) && s.Echo.Exchange(put);
    tvxlbench::RunPaired(
        state,
        [&] {
            const std::optional<QByteArray> stored = s.Server.Exchange(put);
            const std::optional<QByteArray> back = stored ? s.Server.Exchange(get) : std::nullopt;
            ok = ok && stored && stored->contains(",\"status\":0,") && back && back->size() > bytes;
        },
        [&] {
            const std::optional<QByteArray> echo = s.Echo.Exchange(put);
            ok = ok && echo && echo->size() == put.size() - 1;
        });
    if (!ok)
        state.SkipWithError("a put or get through the server, or the echo, failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * put.size() * 2);
}
BENCHMARK(BM_DefaultDataPutGet)->ArgName("MB")->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseManualTime();

// The library's own part of the row above: the same text put into DefaultData and read back through tv_invoke in
// this process, against copying its bytes in and out (what storing and handing back a text costs at the least).
void BM_DefaultDataInProcess(benchmark::State &state)
{
    Shared &s = *gShared;
    const QByteArray text = projectText(qsizetype(state.range(0)) << 20).toUtf8();
    bool ok = true;
    tvxlbench::RunPaired(
        state,
        [&] {
            tv_variant arg{};
            arg.type = TV_TEXT;
            arg.v.text = const_cast<char *>(text.constData());
            tv_variant back{};
            ok = ok && s.Lib.invoke(s.Local, s.DefaultData, TV_PUT, &arg, 1, nullptr) == TV_S_OK &&
                 s.Lib.invoke(s.Local, s.DefaultData, TV_GET, nullptr, 0, &back) == TV_S_OK && back.v.text &&
                 std::strlen(back.v.text) == size_t(text.size());
            s.Lib.free_text(back.v.text);
        },
        [&] {
            std::string stored(text.constData(), size_t(text.size()));
            char *out = static_cast<char *>(std::malloc(stored.size() + 1));
            std::memcpy(out, stored.data(), stored.size() + 1);
            benchmark::DoNotOptimize(out);
            std::free(out);
        });
    if (!ok)
        state.SkipWithError("a put or get in process failed");
}
BENCHMARK(BM_DefaultDataInProcess)->ArgName("MB")->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_UnitsVsEcho(benchmark::State &state)
{
    Shared &s = *gShared;
    const QByteArray request = line(2, s.Remote, s.Units, TV_GET, {});
    bool ok = true;
    tvxlbench::RunPaired(
        state,
        [&] {
            const std::optional<QByteArray> reply = s.Server.Exchange(request);
            ok = ok && reply && reply->contains(",\"status\":0,");
        },
        [&] {
            const std::optional<QByteArray> echo = s.Echo.Exchange(request);
            ok = ok && echo;
        });
    if (!ok)
        state.SkipWithError("the Units get through the server, or the echo, failed");
}
BENCHMARK(BM_UnitsVsEcho)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(1);

} // namespace

int main(int argc, char **argv)
{
    return tvxlbench::RunInGuiApplication<QApplication>(argc, argv, prepare);
}
