// The DWG record mapping without Node.js: canned converter output through fake converters (shell scripts), and
// every way a converter can fail, with the texts the user sees.
#include "cad_test_util.h"

#include "platform/cad/dwg_reader.h"
#include "platform/cad/load.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>

#include <gtest/gtest.h>

#include <optional>

using namespace cad;

namespace {

// Sets an environment variable for the life of a test and puts back what was there.
class TEnv
{
public:
    TEnv(const char *name, const QByteArray &value) : fName(name)
    {
        if (qEnvironmentVariableIsSet(name))
            fOld = qgetenv(name);
        qputenv(name, value);
    }
    ~TEnv()
    {
        if (fOld)
            qputenv(fName, *fOld);
        else
            qunsetenv(fName);
    }
    TEnv(const TEnv &) = delete;
    TEnv &operator=(const TEnv &) = delete;

private:
    const char *fName;
    std::optional<QByteArray> fOld;
};

class DwgConverter : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    // A drawing file (only its first bytes matter: they make it a DWG) and a converter script.
    QString Drawing() { return cadtest::WriteFile(dir.path(), QStringLiteral("plan.dwg"), "AC1015\0\0\0\0"); }
    QString Converter(const QByteArray &body)
    {
        const QString path = cadtest::WriteFile(dir.path(), QStringLiteral("fake.sh"), "#!/bin/sh\n" + body);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // Canned records as the converter writes them.
    QByteArray Records(const QByteArray &extra = {})
    {
        return "cat <<'EOF'\n"
               R"({"rec":"header","insunits":1,"tilemode":1,"wasmMs":12,"readMs":3})" "\n"
               R"({"rec":"ltype","name":"DASHED","pattern":[{"elementLength":0.5},{"elementLength":-0.25}]})" "\n"
               R"({"rec":"layer","name":"0","colorIndex":7,"lineType":"Continuous"})" "\n"
               R"({"rec":"layer","name":"Walls","colorIndex":1,"lineType":"DASHED","lineweight":50})" "\n"
               R"({"rec":"layer","name":"Hidden","colorIndex":-3,"off":true})" "\n"
               R"({"rec":"block","handle":"1F","name":"*Model_Space","flags":0})" "\n"
               R"({"rec":"block","handle":"50","name":"*Paper_Space","flags":0})" "\n"
               R"({"rec":"block","handle":"60","name":"Door","flags":2,"basePoint":{"x":1,"y":0,"z":0}})" "\n"
               R"({"rec":"block","handle":"70","name":"SITE","flags":4,"xrefPath":"C:\\refs\\site.dwg"})" "\n"
               R"({"rec":"layout","layoutName":"Model","tabOrder":0,"paperSpaceTableId":"1F"})" "\n"
               R"({"rec":"layout","layoutName":"Sheet A","tabOrder":1,"paperSpaceTableId":"50"})" "\n"
               R"({"rec":"imagedef","fileName":"photos\\site.png","size":{"x":640,"y":480}})" "\n"
               R"({"rec":"entity","owner":"60","type":"LINE","handle":"A1","layer":"0","startPoint":{"x":0,"y":0},"endPoint":{"x":1,"y":0}})" "\n"
               R"({"rec":"entity","owner":"1F","type":"LINE","handle":"B1","layer":"Walls","colorIndex":256,"startPoint":{"x":0,"y":0,"z":0},"endPoint":{"x":10,"y":5,"z":0}})" "\n"
               R"({"rec":"entity","owner":"1F","type":"ARC","handle":"B2","layer":"Walls","center":{"x":0,"y":0},"radius":2,"startAngle":0,"endAngle":1.5707963267948966})" "\n"
               R"({"rec":"entity","owner":"1F","type":"INSERT","handle":"B3","layer":"Walls","name":"Door","insertionPoint":{"x":20,"y":0},"xScale":2,"yScale":2,"zScale":1,"rotation":0,"attribs":[{"type":"ATTRIB","handle":"B4","layer":"0","tag":"NO","text":{"text":"D-1","textHeight":0.25,"startPoint":{"x":20,"y":1}}}]})" "\n"
               R"({"rec":"entity","owner":"B3","type":"ATTRIB","handle":"B4","layer":"0"})" "\n"
               R"({"rec":"entity","owner":"1F","type":"INSERT","handle":"B5","layer":"0","name":"SITE","insertionPoint":{"x":0,"y":0}})" "\n"
               R"({"rec":"entity","owner":"1F","type":"INSERT","handle":"B6","layer":"0","name":"Nowhere"})" "\n"
               R"({"rec":"entity","owner":"1F","type":"XLINE","handle":"B7","firstPoint":{"x":0,"y":0},"unitDirection":{"x":1,"y":0}})" "\n"
               R"({"rec":"entity","owner":"1F","type":"LINE","handle":"B1","layer":"Walls","startPoint":{"x":500,"y":500},"endPoint":{"x":600,"y":600}})" "\n"
               R"({"rec":"entity","owner":"1F","type":"LINE","handle":"B8","layer":"Hidden","startPoint":{"x":1e400,"y":0},"endPoint":{"x":1,"y":1}})" "\n"
               R"({"rec":"entity","owner":"1F","type":"LWPOLYLINE","handle":"B9","layer":"Walls","flag":1,"vertices":[{"x":0,"y":0,"bulge":0},{"x":4,"y":0,"bulge":0},{"x":4,"y":3,"bulge":0}]})" "\n"
               R"({"rec":"entity","owner":"1F","type":"3DSOLID","handle":"BA","layer":"Walls"})" "\n"
               R"({"rec":"entity","owner":"50","type":"VIEWPORT","handle":"C1","layer":"0","viewportCenter":{"x":5,"y":4},"width":8,"height":6,"viewportId":2,"displayCenter":{"x":5,"y":2.5},"viewHeight":12})" "\n"
               R"({"rec":"entity","owner":"99","type":"LINE","handle":"C2","startPoint":{"x":0,"y":0},"endPoint":{"x":1,"y":1}})" "\n"
               "{\"rec\":\"entity\",\"owner\":\"1F\",\"type\":\n"
               "[1,2,3]\n"
               + extra +
               R"({"rec":"end","convertMs":2})" "\n"
               "EOF\n";
    }
};

TEST_F(DwgConverter, RecordsMapIntoTheDrawing)
{
    TEnv conv("TVXL_DWG_CONVERTER", Converter(Records() + "echo 'warning: read code 64' >&2\n").toLocal8Bit());
    const TDrawingPtr d = Load(Drawing());
    EXPECT_EQ(d->Format, QStringLiteral("DWG"));
    EXPECT_EQ(d->Units, 1);
    EXPECT_EQ(d->LoadNotes, QStringList{QStringLiteral("read code 64")}); // the warning reaches the drawing
    // Layers in file order with colour, line type, weight and visibility.
    ASSERT_EQ(d->Layers.size(), 3u);
    const TLayer &walls = d->Layers[size_t(d->LayerIndex("Walls"))];
    EXPECT_EQ(walls.Colour, 1);
    EXPECT_EQ(walls.LineWeight, 50);
    ASSERT_GE(walls.LineType, 0);
    EXPECT_EQ(d->LineTypes[size_t(walls.LineType)].Name, QStringLiteral("DASHED"));
    EXPECT_FALSE(d->Layers[size_t(d->LayerIndex("Hidden"))].Visible);
    // Model space: the duplicate handle, the absurd point, the missing block, the unknown owner and the broken
    // lines are left out; the 3-D solid is counted as skipped.
    auto k = cadtest::KindCounts(*d, 0);
    EXPECT_EQ(k[TEntityKind::Line], 1);
    EXPECT_EQ(k[TEntityKind::Arc], 1);
    EXPECT_EQ(k[TEntityKind::Insert], 2);
    EXPECT_EQ(k[TEntityKind::Attrib], 1);
    EXPECT_EQ(k[TEntityKind::XLine], 1);
    EXPECT_EQ(k[TEntityKind::Polyline], 1);
    EXPECT_EQ(d->SkippedEntities, 1);
    // The attribute follows its insert and belongs to it.
    const TBlock &model = d->Blocks[size_t(d->Layouts[0].Block)];
    for (const TEntity &e : model.Entities)
        if (e.Kind == TEntityKind::Insert && model.Inserts[e.Data].Block == d->BlockIndex("Door")) {
            EXPECT_EQ(model.Inserts[e.Data].AttribCount, 1u);
            EXPECT_EQ(model.Texts[model.Entities[model.Inserts[e.Data].FirstAttrib].Data].Text, QStringLiteral("D-1"));
        }
    // Extents: the line, the arc, the polyline and the door (scaled 2 from its base); the XLINE is left out.
    const TFRect r = d->Extents(0);
    EXPECT_GE(r.Right, 20);
    EXPECT_LT(r.Right, 21); // not the duplicate line at 600
    EXPECT_DOUBLE_EQ(std::max(r.Top, r.Bottom), 5);
    // The reference block and the image definition are there for the reference lists.
    const int site = d->BlockIndex("SITE");
    ASSERT_GE(site, 0);
    EXPECT_TRUE(d->Blocks[size_t(site)].IsXRef);
    EXPECT_EQ(d->Blocks[size_t(site)].XRefPath, QStringLiteral("C:\\refs\\site.dwg"));
    EXPECT_FALSE(d->Blocks[size_t(site)].XRefLoaded);
    ASSERT_EQ(d->ImageDefs.size(), 1u);
    EXPECT_EQ(d->ImageDefs[0].FileName, QStringLiteral("photos\\site.png"));
    // The paper layout with its viewport.
    ASSERT_EQ(d->Layouts.size(), 2u);
    EXPECT_EQ(d->Layouts[1].Name, QStringLiteral("Sheet A"));
    EXPECT_FALSE(d->Layouts[1].Empty);
    EXPECT_EQ(cadtest::KindCounts(*d, 1)[TEntityKind::Viewport], 1);
    EXPECT_EQ(d->CurrentLayout, 0);
}

TEST_F(DwgConverter, WarningsBecomeNotesAndTimesAreReported)
{
    TDwgConverterSettings s;
    s.Script = Converter(Records() + "echo 'warning: read code 64' >&2\n");
    TCADDrawing d;
    QStringList notes;
    ReadDwgFile(Drawing(), d, {}, s, &notes);
    EXPECT_EQ(notes, QStringList{QStringLiteral("read code 64")});
    TCADDrawing d2;
    TDwgRecordMapper m(d2, {});
    m.AddLine(R"({"rec":"header","wasmMs":12.5,"readMs":3})");
    m.AddLine(R"({"rec":"end","convertMs":2})");
    m.AddLine("not json");
    m.Finish();
    EXPECT_DOUBLE_EQ(m.WasmMs(), 12.5);
    EXPECT_DOUBLE_EQ(m.ReadMs(), 3);
    EXPECT_DOUBLE_EQ(m.ConvertMs(), 2);
    EXPECT_EQ(m.SkippedRecords(), 1);
    // An empty drawing still has a model layout and a layer 0.
    ASSERT_EQ(d2.Layouts.size(), 1u);
    EXPECT_EQ(d2.Layers.size(), 1u);
}

TEST_F(DwgConverter, FailuresGiveTheConvertersFirstErrorLine)
{
    const struct
    {
        const char *Name;
        QByteArray Body;
        const char *Expected;
    } cases[] = {
        {"critical code", "echo 'warning: read code 64' >&2\necho 'error: the drawing cannot be read (code 128)' >&2\n"
                          "echo 'error: second' >&2\nexit 1\n",
         "The DWG drawing cannot be read: the drawing cannot be read (code 128)"},
        {"crash", "echo 'RuntimeError: memory access out of bounds' >&2\nkill -SEGV $$\n",
         "The DWG converter crashed: RuntimeError: memory access out of bounds"},
        {"silent failure", "exit 3\n", "The DWG converter failed (exit code 3)"},
        {"hang", "sleep 30\n", "The DWG converter did not finish within 0.3 seconds"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TEnv conv("TVXL_DWG_CONVERTER", Converter(c.Body).toLocal8Bit());
        TEnv timeout("TVXL_DWG_TIMEOUT_MS", "300");
        try {
            Load(Drawing());
            ADD_FAILURE() << "loaded";
        } catch (const ECADLoadError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Expected));
        }
    }
}

TEST_F(DwgConverter, AConverterThatFloodsIsStoppedInProportionToTheDrawing)
{
    // The cap follows the file: a small drawing gets the floor, a large one more, never past the ceiling.
    TDwgConverterSettings s;
    s.MinOutputBytes = 1 << 20;
    s.OutputBytesPerFileByte = 64;
    s.MaxOutputBytes = qint64(1) << 30;
    EXPECT_EQ(s.OutputCap(10), (1 << 20) + 640);
    EXPECT_EQ(s.OutputCap(1 << 20), (1 << 20) + (qint64(64) << 20));
    EXPECT_EQ(s.OutputCap(qint64(1) << 40), qint64(1) << 30);
    EXPECT_EQ(s.OutputCap(-5), 1 << 20);
    s.TimeoutMs = 60'000;
    const struct
    {
        const char *Name;
        QByteArray Body;
    } cases[] = {
        {"records without end", "while :; do echo '{\"rec\":\"note\",\"text\":\"x\"}'; done\n"},
        {"one endless line", "while :; do printf 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'; done\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        s.Script = Converter(c.Body);
        TCADDrawing d;
        try {
            ReadDwgFile(Drawing(), d, {}, s);
            ADD_FAILURE() << "loaded";
        } catch (const ECADLoadError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("The DWG converter wrote more than a drawing of this "
                                                              "size can hold (1 MB)")))
                << e.Message().toStdString();
        }
    }
}

TEST_F(DwgConverter, MissingNodeOrPackagesNameWhatToInstall)
{
    // No Node.js on PATH.
    const QString script = cadtest::WriteFile(dir.path(), QStringLiteral("convert.mjs"), "");
    {
        TEnv conv("TVXL_DWG_CONVERTER", script.toLocal8Bit());
        TEnv path("PATH", dir.path().toLocal8Bit());
        try {
            Load(Drawing());
            ADD_FAILURE() << "loaded";
        } catch (const ECADLoadError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Reading DWG drawings needs Node.js: install the Debian package "
                                                  "nodejs, or run scripts/setup"));
        }
    }
    // Node is there (any executable stands in) but the converter's packages are not.
    TEnv conv("TVXL_DWG_CONVERTER", script.toLocal8Bit());
    TEnv node("TVXL_DWG_NODE", "/bin/sh");
    try {
        Load(Drawing());
        ADD_FAILURE() << "loaded";
    } catch (const ECADLoadError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Reading DWG drawings needs the converter's packages")))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("scripts/setup")));
    }
}

// A converter run under Node (here the shell stands in) is started ahead: it loads its library, says "ready" and
// waits for a drawing's path on stdin; the next drawing takes it and another is started. One that died before its
// turn is replaced by a fresh start, and one that is never given a drawing ends quietly.
TEST_F(DwgConverter, TheNextDrawingTakesTheConverterStartedAheadOrAFreshOne)
{
    QDir(dir.path()).mkpath(QStringLiteral("node_modules/@mlightcad/libredwg-web"));
    cadtest::WriteFile(dir.path(), QStringLiteral("node_modules/@mlightcad/libredwg-web/package.json"), "{}");
    const QString pids = dir.filePath(QStringLiteral("pids")), paths = dir.filePath(QStringLiteral("paths"));
    TDwgConverterSettings s;
    // Node's own options are left out, the script run by the shell.
    s.Node = cadtest::WriteFile(dir.path(), QStringLiteral("node"),
                                "#!/bin/sh\nwhile [ \"${1#--}\" != \"$1\" ]; do shift; done\nexec /bin/sh \"$@\"\n");
    QFile::setPermissions(s.Node, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    s.Script = cadtest::WriteFile(dir.path(), QStringLiteral("fake.mjs"),
                                  "[ \"$1\" = - ] || exit 3\n"
                                  "echo $$ >> '" + pids.toLocal8Bit() + "'\n"
                                  "echo ready >&2\n"
                                  "path=$(cat)\n"
                                  "[ -n \"$path\" ] || exit 0\n"
                                  "echo \"$path\" >> '" + paths.toLocal8Bit() + "'\n" + Records());
    const auto lines = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().split('\n') : QList<QByteArray>{};
    };
    const QString first = Drawing();
    const QString second = cadtest::WriteFile(dir.path(), QStringLiteral("second plan.dwg"), "AC1015\0\0\0\0");
    const auto read = [&](const QString &path) {
        TCADDrawing d;
        ReadDwgFile(path, d, {}, s);
        return d.Blocks.size();
    };
    EXPECT_GT(read(first), 0u);
    ASSERT_TRUE(DwgConverterAheadReady(10'000));
    EXPECT_EQ(lines(pids).size(), 2); // the one that read, and the one started ahead
    EXPECT_GT(read(second), 0u);
    ASSERT_TRUE(DwgConverterAheadReady(10'000));
    EXPECT_EQ(lines(pids).size(), 3);
    EXPECT_EQ(lines(paths), (QList<QByteArray>{QFile::encodeName(first), QFile::encodeName(second)}));
    // The one ahead dies: the next drawing starts its own.
    ::kill(pid_t(lines(pids).back().toInt()), SIGKILL);
    QThread::msleep(100);
    EXPECT_GT(read(first), 0u);
    EXPECT_EQ(lines(paths).size(), 3);
    ASSERT_TRUE(DwgConverterAheadReady(10'000));
    EXPECT_EQ(lines(pids).size(), 5);
}

// Once the last record is in and the streams are closed, the drawing is read: a converter still busy ending (here
// one that sleeps) is neither waited for nor left running.
TEST_F(DwgConverter, AConverterIsNotWaitedForOnceItsLastRecordIsIn)
{
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    TEnv conv("TVXL_DWG_CONVERTER", Converter("echo $$ > '" + pidFile.toLocal8Bit() + "'\n" + Records() +
                                              "echo 'warning: read code 64' >&2\n"
                                              "exec sleep 30 >&- 2>&-\n")
                                        .toLocal8Bit());
    TEnv timeout("TVXL_DWG_TIMEOUT_MS", "2000");
    const TDrawingPtr d = Load(Drawing());
    EXPECT_EQ(d->LoadNotes, QStringList{QStringLiteral("read code 64")});
    EXPECT_EQ(d->Layers.size(), 3u);
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(f.readAll().trimmed().toInt());
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i)
        QThread::msleep(20);
    EXPECT_NE(::kill(pid, 0), 0) << "the converter is still running";
}

// Gone, or a zombie nobody has reaped yet.
bool ended(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

// A converter that ends while a process it started still holds its pipes: the load stops at its time limit, and
// that process is ended with it.
TEST_F(DwgConverter, WhatTheConverterStartedEndsWithIt)
{
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    TEnv conv("TVXL_DWG_CONVERTER",
              Converter("sleep 30 &\necho $! > '" + pidFile.toLocal8Bit() + "'\nexit 0\n").toLocal8Bit());
    TEnv timeout("TVXL_DWG_TIMEOUT_MS", "1000");
    EXPECT_THROW(Load(Drawing()), ECADLoadError);
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(f.readAll().trimmed().toInt());
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 250 && !ended(pid); ++i)
        QThread::msleep(20);
    EXPECT_TRUE(ended(pid)) << "the converter's child is still running";
}

// The converter sees only the variables a program needs, none of what the host's process was given.
TEST_F(DwgConverter, TheConverterRunsInACleanEnvironment)
{
    const QString envFile = dir.filePath(QStringLiteral("env"));
    TEnv conv("TVXL_DWG_CONVERTER", Converter("env > '" + envFile.toLocal8Bit() + "'\n" + Records()).toLocal8Bit());
    TEnv nodeOptions("NODE_OPTIONS", "--require /tmp/evil.js");
    TEnv nodePath("NODE_PATH", "/tmp/evil");
    TEnv other("TVXL_SOMETHING_ELSE", "1");
    const TDrawingPtr d = Load(Drawing());
    QFile f(envFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList names;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (const qsizetype eq = line.indexOf('='); eq > 0)
            names << QString::fromLatin1(line.left(eq));
    for (const char *gone : {"NODE_OPTIONS", "NODE_PATH", "TVXL_SOMETHING_ELSE", "TVXL_DWG_CONVERTER"})
        EXPECT_FALSE(names.contains(QLatin1String(gone))) << gone;
    EXPECT_TRUE(names.contains(QStringLiteral("PATH"))) << names.join(u' ').toStdString();
}

TEST_F(DwgConverter, CancelKillsTheConverter)
{
    TEnv conv("TVXL_DWG_CONVERTER", Converter("sleep 30\n").toLocal8Bit());
    std::atomic<bool> cancel{true};
    TLoadOptions o;
    o.Cancel = &cancel;
    try {
        Load(Drawing(), o);
        ADD_FAILURE() << "loaded";
    } catch (const ECADLoadError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Loading cancelled"));
    }
}

} // namespace
