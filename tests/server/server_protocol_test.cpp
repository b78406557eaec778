// tallyvane-server as its client sees it: every call through the server answers what the same call made in this
// process through the C interface answers (status, error text, result, in/out values, logged messages); lines it
// cannot carry out are refused with the reason and leave it serving; a request that comes while a member's window
// is open is answered busy at once; and the end of its input ends it, also in the middle of a call.
#include "server/in_process.h"
#include "server/server_pipe.h"
#include "fixtures/sample_takeoffs.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>

namespace {

using tvxltest::ServerPipe;
using tvxltest::TvLibrary;

QByteArray libraryPath()
{
    // A non-empty TVXL_LIBRARY in this process's environment wins over the path built in. The same
    // path is passed to each started server (see StartedServer), so the server and the in-process
    // side load one library.
    const QByteArray named = qgetenv("TVXL_LIBRARY");
    return named.isEmpty() ? QByteArray(TVXL_LIBRARY_BUILT) : named;
}

TvLibrary &library()
{
    // Both statics are set up once per test process, so the library is loaded once and every later
    // call reuses the first result. The EXPECT runs on each call, so a failed load is reported in
    // every test that asks for the library. The object is returned even then, which is why callers
    // check it, as SetUp does with lib->invoke.
    static TvLibrary lib;
    static const bool loaded = lib.Load(libraryPath());
    EXPECT_TRUE(loaded) << qPrintable(lib.Error);
    return lib;
}

// Every started server, and this process in ServerTest, gets each of these pointed at a fresh
// folder. HOME is among them, so paths taken from the home folder also land under the temporary
// root.
const char *const kFolderVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME",    "XDG_STATE_HOME",
                                        "XDG_RUNTIME_DIR", "TVXL_MACHINE_DIR", "HOME"};

// Settings and data folders under Root, by the variables that name them.
std::map<std::string, std::optional<std::string>> foldersUnder(const QTemporaryDir &Root)
{
    // One subfolder per variable, named after it; for example Root/XDG_DATA_HOME for
    // XDG_DATA_HOME. The results of mkpath and setPermissions are not checked. Every value in the
    // returned map is set, never nullopt, and SetUp relies on that when it dereferences *value.
    std::map<std::string, std::optional<std::string>> env;
    for (const char *v : kFolderVariables) {
        const QString path = Root.filePath(QString::fromLatin1(v));
        QDir().mkpath(path);
        // Owner read, write and execute only. Qt complains about a runtime folder that others can
        // reach, and XDG_RUNTIME_DIR is one of these.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env[v] = path.toStdString();
    }
    return env;
}

// A server with settings and data folders of its own, fresh for each test.
struct StartedServer
{
    // Folders is declared before Pipe, so it is destroyed after it. Pipe's destructor closes the
    // server's input and waits for the server to end, or kills it, before the temporary folders
    // are removed.
    QTemporaryDir Folders;
    ServerPipe Pipe;

    explicit StartedServer(bool Hook = false, const char *Locale = nullptr)
    {
        // The environment starts from this process's own and then overrides the folder variables.
        // QT_QPA_PLATFORM=offscreen lets the server run without a display. LC_ALL is set only when
        // a locale is given.
        std::map<std::string, std::optional<std::string>> env = foldersUnder(Folders);
        env["QT_QPA_PLATFORM"] = "offscreen";
        if (Locale)
            env["LC_ALL"] = Locale;
        env["TVXL_LIBRARY"] = libraryPath().toStdString();
        // nullopt removes the variable from what the server inherits, so a hook set in this
        // process's environment cannot reach a server started without Hook.
        env["TVXL_SERVER_TEST_HOOK"] = Hook ? std::optional<std::string>("1") : std::nullopt;
        // A failed start is only an EXPECT, so the test goes on; every later Call on the pipe then
        // fails and returns nullopt.
        EXPECT_TRUE(Pipe.Start(QString::fromLatin1(TVXL_SERVER_BUILT), env));
    }
};

QJsonObject arg(int Type, const QJsonValue &Value, bool ByRef = false)
{
    // Shape of one invoke argument. byref marks an in/out argument whose value the reply may carry
    // back.
    return {{"type", Type}, {"byref", ByRef}, {"value", Value}};
}
// The typed helpers only fill in the type. boolArg takes an int, so values other than 0 and -1 (2,
// for example) can be sent as a bool.
QJsonObject longArg(int V, bool ByRef = false) { return arg(TV_LONG, V, ByRef); }
QJsonObject doubleArg(double V, bool ByRef = false) { return arg(TV_DOUBLE, V, ByRef); }
QJsonObject boolArg(int V, bool ByRef = false) { return arg(TV_BOOL, V, ByRef); }
QJsonObject textArg(const QString &V, bool ByRef = false) { return arg(TV_TEXT, V, ByRef); }
// JSON null as the value of a text argument, answered TV_E_POINTER in the steps below. colourArg
// takes qint64 so that values outside a colour's range can be written.
QJsonObject nullTextArg() { return arg(TV_TEXT, QJsonValue::Null); }
QJsonObject colourArg(qint64 V) { return arg(TV_COLOR, V); }

QJsonObject request(qint64 Id, const char *Op)
{
    // Only "id" and "op"; ops that act on a control get "control" added by the caller.
    return {{"id", Id}, {"op", QLatin1String(Op)}};
}

QJsonObject invokeRequest(qint64 Id, qint64 Control, int Dispid, int Kind, const QJsonArray &Args)
{
    // The malformed cases below also send invoke lines with no "op" at all, and they still expect
    // invoke's own errors ("There is no control 99.").
    return {{"id", Id}, {"op", "invoke"}, {"control", Control}, {"dispid", Dispid}, {"kind", Kind}, {"args", Args}};
}

// Equal JSON, numbers compared by value to the last bit (a reader may keep an integral double as an integer).
bool same(const QJsonValue &A, const QJsonValue &B)
{
    // Doubles are compared by their bytes. 0.0 and -0.0 therefore differ, and two NaNs with the
    // same bits are equal.
    if (A.isDouble() && B.isDouble()) {
        const double a = A.toDouble(), b = B.toDouble();
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    if (A.isArray() && B.isArray()) {
        // Arrays must have the same length and equal elements in the same order.
        const QJsonArray a = A.toArray(), b = B.toArray();
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (!same(a[i], b[i]))
                return false;
        return true;
    }
    if (A.isObject() && B.isObject()) {
        // The key lists must be equal before values are compared key by key. An object with an
        // extra key, even a null one, does not match.
        const QJsonObject a = A.toObject(), b = B.toObject();
        if (a.keys() != b.keys())
            return false;
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!same(it.value(), b.value(it.key())))
                return false;
        return true;
    }
    // Strings, bools, nulls and pairs of different kinds are left to QJsonValue's own equality. A
    // double never matches a string here.
    return A == B;
}

QString dump(const QJsonObject &O)
{
    // Compact JSON cut to 600 characters plus "...", so a failure on the 32,760-unit text or a
    // long project prints a bounded message.
    QString s = QString::fromUtf8(QJsonDocument(O).toJson(QJsonDocument::Compact));
    return s.size() > 600 ? s.left(600) + QLatin1String("...") : s;
}

// The same control twice: one in this process, one behind a server, both fresh and non-interactive.
class ServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Order matters here. The library is loaded first. This process's folder variables are
        // pointed at fresh folders before the local control is made, so it reads settings from
        // there. Then the server starts with folders of its own.
        lib = &library();
        ASSERT_TRUE(lib->invoke);
        // The control here gets fresh folders too, so both start from the same settings.
        for (const auto &[name, value] : foldersUnder(localFolders))
            qputenv(name.c_str(), QByteArray::fromStdString(*value));
        server = std::make_unique<StartedServer>();
        // Only the in-process library is set non-interactive here; no set_interactive request goes
        // to the server.
        ASSERT_EQ(lib->set_interactive(0), TV_S_OK);
        ASSERT_EQ(lib->create(&local), TV_S_OK) << lib->error_text();
        // What was logged while the local control was made is taken and not kept. The first
        // compared step then sees only its own messages.
        lib->TakeMessages();
        QCoreApplication::processEvents();
        // Id 1 is used for create. nextId also starts at 1, so the first both() sends id 2.
        const std::optional<QJsonObject> created = server->Pipe.Call(request(1, "create"));
        ASSERT_TRUE(created);
        ASSERT_EQ(created->value("status").toInt(), 0) << qPrintable(dump(*created));
        remote = created->value("control").toInteger();
        // The server's handle for its control. Every invoke in this fixture is addressed to it.
        ASSERT_GT(remote, 0);
    }

    void TearDown() override
    {
        // Only the local control is released here. The server ends when the fixture's
        // StartedServer is destroyed: its pipe closes the input, waits up to 5 s and kills the
        // server if it is still running.
        if (local)
            lib->release(local);
        local = nullptr;
    }

    // Lookup by name in the loaded library. The steps assert the result is above 0 before using
    // it.
    int dispid(const char *Name) { return lib->find_member(Name); }

    // The server's reply without its id, and the same call made here; both are given back for further checks.
    std::pair<QJsonObject, QJsonObject> both(int Dispid, int Kind, const QJsonArray &Args,
                                             const std::map<int, QByteArray> &RawText = {})
    {
        // The server is called first and the local control second, always in that order. A missing
        // reply becomes an empty object, so the comparison fails instead of dereferencing nothing.
        const std::optional<QJsonObject> reply = server->Pipe.Call(invokeRequest(++nextId, remote, Dispid, Kind, Args));
        EXPECT_TRUE(reply) << "no reply to DISPID " << Dispid;
        QJsonObject viaServer = reply.value_or(QJsonObject{});
        // The id must come back unchanged. It is then removed, because the local outcome has none
        // and the objects are compared whole.
        EXPECT_EQ(viaServer.value("id").toInteger(), nextId);
        viaServer.remove("id");
        // RawText maps an argument index to bytes used for that argument on the local side; the
        // "text that is not UTF-8" step gives bytes for argument 0.
        const QJsonObject here = lib->Outcome(local, Dispid, Kind, Args, RawText);
        // What the server's event loop runs between two requests runs here too.
        QCoreApplication::processEvents();
        return {viaServer, here};
    }

    // lib points at the shared library() object; the fixture does not own it.
    TvLibrary *lib = nullptr;
    QTemporaryDir localFolders;
    std::unique_ptr<StartedServer> server;
    // Null after TearDown. remote is the server-side counterpart, and nextId grows with each
    // both() call and with direct calls that use ++nextId.
    tv_control *local = nullptr;
    qint64 remote = 0;
    qint64 nextId = 1;
};

// The largest text a worksheet cell holds, in UTF-16 units, with characters outside the BMP, accents, quotes,
// backslashes and line ends.
QString longText()
{
    // The piece is 20 UTF-16 units: "Plan " is 5, the two accents 2, a space 1, the quoted A\B 5,
    // CR LF 2, the two characters outside the BMP 2 each, and the tab 1. 32760 / 20 = 1638 whole
    // pieces, so the padding loop adds nothing. Only whole pieces are added, so no surrogate pair
    // is split.
    QString s;
    const QString piece = QStringLiteral("Plan \u00e9\u00e8 \"A\\B\"\r\n\U0001F4D0\U00010348\t");
    while (s.size() + piece.size() <= 32760)
        s += piece;
    while (s.size() < 32760)
        s += QLatin1Char('x');
    return s;
}

// The first sample's stored text. IsTallyvaneCell answers -1 for it in the steps below, and Append
// stores it in C5.
const QString kStoredArea = tvxlfixtures::SampleTakeoffs().first().StoredText;

// A project of one drawing.
const QString kProject =
    QStringLiteral("Project sheet\r\n//Drawing Data//\r\nVersion=3\r\nPathCount=1\r\nDrawingCount=1\r\n"
                   "//Drawing Data Part 2//\r\n/plans/\r\n"
                   "sample.tif,1,0=0,200,200,1700,2200,0,1,,0.0,1,0,0,0,0,0,0,0,0,3,1,FF,-1,-1,0,0,1,0,-1,0,4,,**,0,"
                   "0.0,,0.0,1,200,200,0,10.0,0,1\r\n");

// Recognised as a stored text, but a line of no level follows the cell.
const QString kBrokenCell = QStringLiteral(
    "//Drawing Data//\r\n1,=1,1/4\",48,4,OS\r\n"
    "2,C9=3109,4291,1173,2031,3166432,5,2,0,7,0,1/4\",48,2,RFU,,,-1.000,,,,,,0,,0,0,0,1,,1,3,1,FF,,0,0,0,1,0,0,,0,4\r\n"
    "zzz\r\n");

// One call made on both controls. A null Member means Dispid is used as given; a missing Status
// means only equality with the in-process answer is required.
struct Step
{
    const char *What;
    const char *Member; // by name; null: Dispid
    int Kind;
    QJsonArray Args;
    std::optional<int32_t> Status; // checked besides the equality
    std::map<int, QByteArray> RawText = {};
    // An extra check, made on the server's reply alone.
    std::function<void(const QJsonObject &)> Check = {};
    int Dispid = 0;
};

QJsonValue resultValue(const QJsonObject &Reply)
{
    // A reply without a result gives an undefined value, whose toString() is empty.
    return Reply.value("result").toObject().value("value");
}

// One control's life through every kind of argument and result and every status; each step is made on both
// controls in the same order, so their states stay alike.
TEST_F(ServerTest, EveryCallAnswersAsTheSameCallInProcess)
{
    const QString big = longText();
    // The steps below read this exact text back, so its length is asserted first.
    ASSERT_EQ(big.size(), 32760);
    // The steps depend on their order. The big HelpFile text put early must still be there at "the
    // refused puts changed nothing", after several refused HelpFile puts. DefaultData, ClearCells
    // and SRC come before the Appends, and CellsLoaded comes after them.
    const std::vector<Step> steps = {
        {"text put", "HelpFile", TV_PUT, {textArg(QStringLiteral("help.chm"))}, TV_S_OK},
        {"text get", "HelpFile", TV_GET, {}, TV_S_OK,
         {}, [](const QJsonObject &r) { EXPECT_EQ(resultValue(r).toString(), QStringLiteral("help.chm")); }},
        {"32,760 units with characters outside the BMP", "HelpFile", TV_PUT, {textArg(big)}, TV_S_OK},
        {"32,760 units back", "HelpFile", TV_GET, {}, TV_S_OK,
         {}, [big](const QJsonObject &r) { EXPECT_TRUE(resultValue(r).toString() == big); }},
        {"bool 2 reads true", "ShowHints", TV_PUT, {boolArg(2)}, TV_S_OK},
        {"bool true handed out as -1", "ShowHints", TV_GET, {}, TV_S_OK,
         {}, [](const QJsonObject &r) { EXPECT_EQ(resultValue(r).toInt(), -1); }},
        {"bool false", "ShowHints", TV_PUT, {boolArg(0)}, TV_S_OK},
        {"bool false back", "ShowHints", TV_GET, {}, TV_S_OK,
         {}, [](const QJsonObject &r) { EXPECT_EQ(resultValue(r).toInt(), 0); }},
        {"long put", "ExcelVersion", TV_PUT, {longArg(16)}, TV_S_OK},
        {"long get", "ExcelVersion", TV_GET, {}, TV_S_OK,
         {}, [](const QJsonObject &r) { EXPECT_EQ(resultValue(r).toInt(), 16); }},
        {"text and bool in", "digitize_setVersion", TV_METHOD, {textArg(QStringLiteral("16.0")), boolArg(-1)},
         TV_S_OK},
        {"project data", "DefaultData", TV_PUT, {textArg(kProject)}, TV_S_OK},
        {"cells cleared", "ClearCells", TV_METHOD, {}, TV_S_OK},
        {"reference", "SRC", TV_PUT, {textArg(QStringLiteral("C5"))}, TV_S_OK},
        {"stored text", "Append", TV_METHOD, {textArg(QStringLiteral("C5")), textArg(kStoredArea)}, TV_S_OK},
        {"handled: a broken stored text answers 0 and its message is logged", "Append", TV_METHOD,
         {textArg(QStringLiteral("C9")), textArg(kBrokenCell)}, TV_S_OK, {},
         [](const QJsonObject &r) {
             // Only one message is logged for the broken cell, naming the cell, the line and the
             // line's text.
             EXPECT_EQ(r.value("messages").toArray().size(), 1);
             EXPECT_EQ(r.value("messages")[0].toString().toStdString(),
                       "Invalid drawing format in cell C9 on line 3 of 3 - \"zzz\".");
         }},
        {"cells loaded", "CellsLoaded", TV_METHOD, {}, TV_S_OK},
        {"in/out texts, long and bool", "IsTallyvaneCell", TV_METHOD,
         {textArg(kStoredArea), longArg(-5, true), textArg(QString(), true), textArg(QString(), true),
          textArg(QString(), true), boolArg(-1, true)},
         TV_S_OK, {}, [](const QJsonObject &r) { EXPECT_EQ(resultValue(r).toInt(), -1); }},
        {"in/out left as they were when the text is no cell", "IsTallyvaneCell", TV_METHOD,
         {textArg(QStringLiteral("plain words")), longArg(7, true), textArg(QStringLiteral("a"), true),
          textArg(QStringLiteral("b"), true), textArg(QStringLiteral("c"), true), boolArg(-1, true)},
         TV_S_OK},
        {"in/out long not written back", "digitize_ChangeStyle", TV_METHOD, {longArg(5, true)}, TV_S_OK,
         {}, [](const QJsonObject &r) { EXPECT_EQ(r.value("args")[0].toObject().value("value").toInt(), 5); }},
        {"in/out long", "IsSameDrawingType", TV_METHOD, {longArg(3, true)}, TV_S_OK},
        {"long, texts and doubles in, double out; the hidden message box's text comes back", "digitize_ChangeScale",
         TV_METHOD,
         {longArg(1), textArg(QStringLiteral("1/4\"")), textArg(QString()), doubleArg(0.1), doubleArg(1.0 / 3.0)},
         TV_S_OK, {}, [](const QJsonObject &r) { EXPECT_FALSE(r.value("messages").toArray().isEmpty()); }},
        {"colour result", "LineColor", TV_GET, {}, TV_S_OK,
         {}, [](const QJsonObject &r) { EXPECT_EQ(r.value("result").toObject().value("type").toInt(), TV_COLOR); }},
        {"double result", "Factor", TV_GET, {}, TV_S_OK},
        {"Y factor", "Factory", TV_GET, {}, TV_S_OK},
        {"long result", "Units", TV_GET, {}, TV_S_OK},
        {"text result", "CellScale", TV_GET, {}, TV_S_OK},
        {"text back", "DrawingData", TV_GET, {}, TV_S_OK},
        {"long index in, text out", "DrawingInfo", TV_GET, {longArg(0)}, TV_S_OK},
        {"long index in, text out", "VisibleDrawingName", TV_GET, {longArg(0)}, std::nullopt},
        {"put then an empty get", "LastTakeoffInfo", TV_PUT, {textArg(QStringLiteral("x"))}, TV_S_OK},
        {"empty get", "LastTakeoffInfo", TV_GET, {}, TV_S_OK,
         {}, [](const QJsonObject &r) { EXPECT_EQ(resultValue(r).toString(), QString()); }},
        {"a window without a display is refused and answered", "digitize_HelpAbout", TV_METHOD, {}, std::nullopt},
        {"escaped: project data with lines missing", "DefaultData", TV_PUT,
         {textArg(QStringLiteral("Project sheet\r\n//Drawing Data//\r\nVersion=3\r\nPathCount=3\r\n"
                                 "DrawingCount=0\r\n//Drawing Data Part 2//\r\np0\r\np1\r\n"))},
         TV_E_UNEXPECTED, {}, [](const QJsonObject &r) { EXPECT_FALSE(r.value("error").toString().isEmpty()); }},
        {"no such member", nullptr, TV_METHOD, {}, TV_E_MEMBERNOTFOUND, {}, {}, 229},
        {"a get that is only a method", "Append", TV_GET, {}, TV_E_MEMBERNOTFOUND},
        {"one argument short", "Append", TV_METHOD, {textArg(QStringLiteral("C5"))}, TV_E_BADPARAMCOUNT},
        {"long for a text", "Append", TV_METHOD, {longArg(5), textArg(QString())}, TV_E_TYPEMISMATCH},
        {"colour for a text", "HelpFile", TV_PUT, {colourArg(0xFF)}, TV_E_TYPEMISMATCH},
        {"double for a long", "ExcelVersion", TV_PUT, {doubleArg(16)}, TV_E_TYPEMISMATCH},
        {"in value for an in/out", "digitize_ChangeStyle", TV_METHOD, {longArg(5)}, TV_E_TYPEMISMATCH},
        {"a type with no value kind", "HelpFile", TV_PUT, {arg(9, QStringLiteral("x"))}, TV_E_TYPEMISMATCH},
        {"null text", "HelpFile", TV_PUT, {nullTextArg()}, TV_E_POINTER},
        {"text that is not UTF-8", "HelpFile", TV_PUT, {textArg(QString(QChar(0xD800)) + QLatin1String("z"))},
         TV_E_INVALIDARG, {{0, QByteArray("\xED\xA0\x80z")}}},
        {"the refused puts changed nothing", "HelpFile", TV_GET, {}, TV_S_OK,
         {}, [big](const QJsonObject &r) { EXPECT_TRUE(resultValue(r).toString() == big); }},
        {"no effect", "Manager_Initiate", TV_METHOD, {}, TV_S_OK},
        {"project cleared", "NewProject", TV_METHOD, {}, std::nullopt},
    };
    // Each step is traced by its description, so a failure names the step.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.What);
        const int id = s.Member ? dispid(s.Member) : s.Dispid;
        // An ASSERT in the test body ends the whole test. An unknown member name stops the
        // remaining steps instead of sending dispid 0.
        ASSERT_GT(id, 0) << s.Member;
        const auto [viaServer, here] = both(id, s.Kind, s.Args, s.RawText);
        // The whole reply is compared, whatever fields it has: status, error, result, args and
        // messages.
        EXPECT_TRUE(same(viaServer, here)) << "server:     " << qPrintable(dump(viaServer)) << "\nin process: "
                                   << qPrintable(dump(here));
        if (s.Status) {
            // Checked besides the equality, so a step where both sides fail in the same way still
            // fails here.
            EXPECT_EQ(viaServer.value("status").toInteger(), *s.Status);
        }
        if (s.Check)
            s.Check(viaServer);
    }
}

TEST_F(ServerTest, MembersListTheTableInItsOrder)
{
    // The members op needs no control.
    const std::optional<QJsonObject> reply = server->Pipe.Call(request(7, "members"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->value("status").toInt(), 0);
    const QJsonArray members = reply->value("members").toArray();
    // The size is asserted before the loop, so members[i] and args[a] stay in range.
    ASSERT_EQ(members.size(), lib->member_count());
    for (int i = 0; i < lib->member_count(); ++i) {
        const tv_member_info_t *m = lib->member_info(i);
        const QJsonObject o = members[i].toObject();
        SCOPED_TRACE(m->name);
        EXPECT_EQ(o.value("dispid").toInt(), m->dispid);
        EXPECT_EQ(o.value("kind").toInt(), m->kind);
        EXPECT_EQ(o.value("name").toString(), QString::fromUtf8(m->name));
        EXPECT_EQ(o.value("result_type").toInt(), m->result_type);
        const QJsonArray args = o.value("args").toArray();
        ASSERT_EQ(args.size(), m->argc);
        for (int a = 0; a < m->argc; ++a) {
            EXPECT_EQ(args[a].toObject().value("name").toString(), QString::fromUtf8(m->args[a].name));
            EXPECT_EQ(args[a].toObject().value("type").toInt(), m->args[a].type);
            // byref is a JSON bool on the wire and an integer in the table; any non-zero value
            // counts as true.
            EXPECT_EQ(args[a].toObject().value("byref").toBool(), m->args[a].byref != 0);
        }
    }
}

TEST_F(ServerTest, ReleasedControlIsGoneAndAnotherCanBeMade)
{
    // Released on the server only. The local control is left alone, since this test makes no
    // in-process calls.
    std::optional<QJsonObject> reply = server->Pipe.Call({{"id", 3}, {"op", "release"}, {"control", remote}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->value("status").toInt(), 0) << qPrintable(dump(*reply));
    reply = server->Pipe.Call(invokeRequest(4, remote, dispid("Units"), TV_GET, {}));
    ASSERT_TRUE(reply);
    // An invoke on the released handle is refused as an invalid argument, with an error text that
    // names the handle.
    EXPECT_EQ(reply->value("status").toInteger(), TV_E_INVALIDARG);
    EXPECT_EQ(reply->value("error").toString(), QStringLiteral("There is no control %1.").arg(remote));
    reply = server->Pipe.Call(request(5, "create"));
    ASSERT_TRUE(reply);
    const qint64 second = reply->value("control").toInteger();
    EXPECT_GT(second, 0);
    // A new control gets a new handle: the released one comes back as an error, never as a live
    // control.
    EXPECT_NE(second, remote);
    reply = server->Pipe.Call(invokeRequest(6, second, dispid("Units"), TV_GET, {}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->value("status").toInt(), 0) << qPrintable(dump(*reply));
}

struct MalformedCase
{
    const char *What;
    QByteArray Line;
    QJsonValue Id; // null when the id cannot be read
    const char *ErrorHas;
};

// Each line is refused with the reason, and the server goes on serving the next one.
TEST_F(ServerTest, MalformedLinesAreRefusedAndChangeNothing)
{
    // c is the control's number as text, spliced into hand-written lines. helpPut aims an invoke
    // at HelpFile, so in the argument cases only the args decide the outcome.
    const QByteArray c = QByteArray::number(remote);
    const QByteArray helpPut = R"("dispid":)" + QByteArray::number(dispid("HelpFile")) + R"(,"kind":4)";
    // A line that cannot be parsed, or whose id cannot be read, is answered with a null id. Once
    // the id is read, it comes back as 4. Bare NaN is not JSON, while the string "nan" parses and
    // is refused as "a double". 1e400, duplicate keys and nesting 300 deep are refused too.
    const std::vector<MalformedCase> cases = {
        {"empty line", "", QJsonValue::Null, "not JSON"},
        {"blanks", "   ", QJsonValue::Null, "not JSON"},
        {"words", "hello there", QJsonValue::Null, "not JSON"},
        {"cut short", R"({"id":4,"op":"crea)", QJsonValue::Null, "not JSON"},
        {"trailing garbage", R"({"id":4,"op":"members"} x)", QJsonValue::Null, "not JSON"},
        {"bytes that are not UTF-8", "{\"id\":4,\"op\":\"\xff\"}", QJsonValue::Null, "not JSON"},
        {"NaN", R"({"id":4,"control":)" + c + R"(,)" + helpPut + R"(,"args":[{"type":2,"value":NaN}]})",
         QJsonValue::Null, "not JSON"},
        {"an array", "[1,2]", QJsonValue::Null, "not a JSON object"},
        {"no id", R"({"op":"members"})", QJsonValue::Null, "\"id\""},
        {"id a text", R"({"id":"4","op":"members"})", QJsonValue::Null, "\"id\""},
        {"id with a fraction", R"({"id":4.5,"op":"members"})", QJsonValue::Null, "\"id\""},
        {"unknown op", R"({"id":4,"op":"fly"})", 4, "Unknown op \"fly\""},
        {"op a number", R"({"id":4,"op":3})", 4, "\"op\""},
        {"release without control", R"({"id":4,"op":"release"})", 4, "\"control\""},
        {"release of no control", R"({"id":4,"op":"release","control":99})", 4, "There is no control 99."},
        {"set_interactive without value", R"({"id":4,"op":"set_interactive"})", 4, "\"value\""},
        {"set_parent_window without control", R"({"id":4,"op":"set_parent_window","value":5})", 4, "\"control\""},
        {"set_parent_window of no control", R"({"id":4,"op":"set_parent_window","control":99,"value":5})", 4,
         "There is no control 99."},
        {"set_parent_window without value", R"({"id":4,"op":"set_parent_window","control":)" + c + "}", 4,
         "\"value\""},
        {"set_parent_window below 0", R"({"id":4,"op":"set_parent_window","control":)" + c + R"(,"value":-1})", 4,
         "\"value\""},
        {"set_parent_window a text", R"({"id":4,"op":"set_parent_window","control":)" + c + R"(,"value":"5"})", 4,
         "\"value\""},
        {"invoke of no control", R"({"id":4,"control":99,"dispid":259,"kind":2})", 4, "There is no control 99."},
        {"dispid a text", R"({"id":4,"control":)" + c + R"(,"dispid":"259","kind":2})", 4, "\"dispid\""},
        {"no kind", R"({"id":4,"control":)" + c + R"(,"dispid":259})", 4, "\"kind\""},
        {"args an object", R"({"id":4,"control":)" + c + R"(,"dispid":259,"kind":2,"args":{}})", 4, "\"args\""},
        {"argument not an object", R"({"id":4,"control":)" + c + R"(,)" + helpPut + R"(,"args":[5]})", 4,
         "Argument 1"},
        {"argument without type", R"({"id":4,"control":)" + c + R"(,)" + helpPut + R"(,"args":[{"value":"x"}]})", 4,
         "\"type\""},
        {"byref a text", R"({"id":4,"control":)" + c + R"(,)" + helpPut +
                             R"(,"args":[{"type":4,"byref":"yes","value":"x"}]})",
         4, "\"byref\""},
        {"long with a fraction", R"({"id":4,"control":)" + c + R"(,)" + helpPut + R"(,"args":[{"type":1,"value":2.5}]})",
         4, "a long"},
        {"long too large", R"({"id":4,"control":)" + c + R"(,)" + helpPut +
                               R"(,"args":[{"type":1,"value":2147483648}]})",
         4, "a long"},
        {"double a text", R"({"id":4,"control":)" + c + R"(,)" + helpPut + R"(,"args":[{"type":2,"value":"1.5"}]})",
         4, "a double"},
        {"double a lower-case nan", R"({"id":4,"control":)" + c + R"(,)" + helpPut +
                                        R"(,"args":[{"type":2,"value":"nan"}]})",
         4, "a double"},
        {"number out of range", R"({"id":4,"control":)" + c + R"(,)" + helpPut +
                                    R"(,"args":[{"type":2,"value":1e400}]})",
         QJsonValue::Null, "not JSON"},
        {"control character in a text", "{\"id\":4,\"op\":\"a\tb\"}", QJsonValue::Null, "not JSON"},
        {"surrogate in UTF-8 bytes", "{\"id\":4,\"op\":\"\xed\xa0\x80\"}", QJsonValue::Null, "not JSON"},
        {"id given twice", R"({"id":4,"id":5,"op":"members"})", QJsonValue::Null, "\"id\" is given twice"},
        {"value given twice", R"({"id":4,"control":)" + c + R"(,)" + helpPut +
                                  R"(,"args":[{"type":4,"value":"a","value":"b"}]})",
         4, "\"value\" is given twice"},
        {"nested too deeply", "{\"id\":4,\"x\":" + QByteArray(300, '[') + QByteArray(300, ']') + "}",
         QJsonValue::Null, "not JSON"},
        {"bool too large", R"({"id":4,"control":)" + c + R"(,)" + helpPut + R"(,"args":[{"type":3,"value":40000}]})",
         4, "a bool"},
        {"bool as JSON true", R"({"id":4,"control":)" + c + R"(,)" + helpPut + R"(,"args":[{"type":3,"value":true}]})",
         4, "a bool"},
        {"negative colour", R"({"id":4,"control":)" + c + R"(,)" + helpPut + R"(,"args":[{"type":5,"value":-1}]})", 4,
         "a colour"},
        {"colour too large", R"({"id":4,"control":)" + c + R"(,)" + helpPut +
                                 R"(,"args":[{"type":5,"value":4294967296}]})",
         4, "a colour"},
        {"text a number", R"({"id":4,"control":)" + c + R"(,)" + helpPut + R"(,"args":[{"type":4,"value":5}]})", 4,
         "a text"},
        {"text missing", R"({"id":4,"control":)" + c + R"(,)" + helpPut + R"(,"args":[{"type":4}]})", 4, "a text"},
        {"text with NUL", R"({"id":4,"control":)" + c + R"(,)" + helpPut +
                              R"(,"args":[{"type":4,"value":"a\u0000b"}]})",
         4, "U+0000"},
    };
    // Something to compare with afterwards.
    std::optional<QJsonObject> reply = server->Pipe.Call(
        invokeRequest(2, remote, dispid("HelpFile"), TV_PUT, {textArg(QStringLiteral("before"))}));
    // Without this baseline, the final get could not show that the refused lines left the control
    // alone.
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->value("status").toInt(), 0);
    for (const MalformedCase &m : cases) {
        SCOPED_TRACE(m.What);
        // Sent raw, not through Call, because these lines are not valid JSON objects. The empty
        // case sends just "\n".
        ASSERT_TRUE(server->Pipe.Send(m.Line + '\n'));
        reply = server->Pipe.Read();
        ASSERT_TRUE(reply) << "no reply";
        // The id is compared as a JSON value: null where it could not be read, 4 otherwise.
        EXPECT_EQ(reply->value("id"), m.Id) << qPrintable(dump(*reply));
        EXPECT_EQ(reply->value("status").toInteger(), TV_E_INVALIDARG);
        EXPECT_TRUE(reply->value("error").toString().contains(QLatin1String(m.ErrorHas)))
            << qPrintable(reply->value("error").toString());
        // A refused line must log nothing.
        EXPECT_TRUE(reply->value("messages").toArray().isEmpty());
    }
    reply = server->Pipe.Call(invokeRequest(5, remote, dispid("HelpFile"), TV_GET, {}));
    ASSERT_TRUE(reply);
    // Still "before": none of the refused lines, including the HelpFile puts with bad arguments,
    // reached the control.
    EXPECT_EQ(resultValue(*reply).toString(), QStringLiteral("before")) << qPrintable(dump(*reply));
}

TEST_F(ServerTest, LinesInOneWriteAreAnsweredInOrder)
{
    const int units = dispid("Units");
    QByteArray lines;
    // Five invoke lines, each ended by CR LF, are built into one buffer.
    for (int id = 10; id < 15; ++id)
        lines += QJsonDocument(invokeRequest(id, remote, units, TV_GET, {})).toJson(QJsonDocument::Compact) + "\r\n";
    // The last line has no line end yet; the second Send adds it. The server must join a line
    // split across two writes.
    lines += R"({"id":15,"op":"members"})";
    ASSERT_TRUE(server->Pipe.Send(lines));
    ASSERT_TRUE(server->Pipe.Send("\n"));
    // Six replies come back in the order the requests were written, ids 10 to 15.
    for (int id = 10; id < 16; ++id) {
        const std::optional<QJsonObject> reply = server->Pipe.Read();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->value("id").toInt(), id);
        EXPECT_EQ(reply->value("status").toInt(), 0);
    }
}

TEST_F(ServerTest, IdsAreGivenBackWhole)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; read as a double it would come
    // back as ...992. The maximum qint64 tests the top of the range.
    for (const qint64 id : {qint64(0), qint64(-3), qint64(9007199254740993), std::numeric_limits<qint64>::max()}) {
        const QByteArray line = R"({"id":)" + QByteArray::number(id) + R"(,"op":"members"})" + '\n';
        ASSERT_TRUE(server->Pipe.Send(line));
        // The raw line is read, not parsed, so no JSON reader's number handling is involved. The
        // id must also be the first field of the reply.
        const std::optional<QByteArray> reply = server->Pipe.ReadLine();
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->startsWith(R"({"id":)" + QByteArray::number(id) + ',')) << reply->left(60).constData();
    }
}

// Doubles keep every bit through the server, both ways: an in/out double the member leaves as it was (a takeoff
// without a drawing answers 2) comes back as it went. One that is not finite goes and comes back as its text.
TEST_F(ServerTest, DoublesKeepEveryBit)
{
    const int area = dispid("digitize_Area");
    // 5e-324 is the smallest subnormal double; 0.1 and 1/3 have no short exact decimal form. Each
    // must survive the trip to the server and back bit for bit.
    for (const double d : {0.1, 1.0 / 3.0, 1e-300, 123456789.123456789, -2.5e17, 5e-324}) {
        SCOPED_TRACE(d);
        const auto [viaServer, here] = both(area, TV_METHOD, {doubleArg(d, true)});
        EXPECT_TRUE(same(viaServer, here)) << qPrintable(dump(viaServer)) << "\n" << qPrintable(dump(here));
        // The member answers 2 and leaves the in/out double as it was, so the value returned is
        // the value sent.
        EXPECT_EQ(resultValue(viaServer).toInt(), 2);
        const double back = viaServer.value("args")[0].toObject().value("value").toDouble();
        EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
    }
    // Negative zero keeps its sign (the test's own JSON writer would not send it).
    const QByteArray line = R"({"id":90,"control":)" + QByteArray::number(remote) + R"(,"dispid":)" +
                            QByteArray::number(area) + R"(,"kind":1,"args":[{"type":2,"byref":true,"value":-0.0}]})";
    // The line is sent raw, because QJsonDocument would write -0.0 without its sign.
    ASSERT_TRUE(server->Pipe.Send(line + '\n'));
    const std::optional<QByteArray> zero = server->Pipe.ReadLine();
    ASSERT_TRUE(zero);
    // Matched as text: the reply must write -0.0 with its sign and in that spelling.
    EXPECT_TRUE(zero->contains(R"("args":[{"type":2,"byref":true,"value":-0.0}])")) << zero->constData();
    // Non-finite doubles cannot be JSON numbers, so they travel as these exact strings. Only the
    // server is checked here; there is no local comparison.
    for (const char *text : {"NaN", "Infinity", "-Infinity"}) {
        SCOPED_TRACE(text);
        const std::optional<QJsonObject> reply =
            server->Pipe.Call(invokeRequest(++nextId, remote, area, TV_METHOD, {arg(TV_DOUBLE, text, true)}));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->value("status").toInt(), 0) << qPrintable(dump(*reply));
        EXPECT_EQ(reply->value("args")[0].toObject().value("value").toString(), QLatin1String(text));
    }
}

// The reply gives back only what the caller gets: the in/out values in their places, an argument passed by value
// as null, and no arguments at all for a call that failed. A text put of many megabytes is not sent back.
TEST_F(ServerTest, RepliesCarryOnlyWhatComesBack)
{
    // 4 << 20 is 4,194,304 characters.
    const QString big(4 << 20, QLatin1Char('x'));
    QByteArray line = QJsonDocument(invokeRequest(++nextId, remote, dispid("HelpFile"), TV_PUT, {textArg(big)}))
                          .toJson(QJsonDocument::Compact);
    ASSERT_TRUE(server->Pipe.Send(line + '\n'));
    std::optional<QByteArray> reply = server->Pipe.ReadLine();
    ASSERT_TRUE(reply);
    // The reply stays under 200 bytes because the argument was passed by value. It comes back as
    // null, not as the text that was sent.
    EXPECT_LT(reply->size(), 200) << reply->left(200).constData();
    EXPECT_TRUE(reply->contains(R"("args":[null])")) << reply->constData();

    // Argument 0 goes by value and comes back null; arguments 1 to 5 are in/out and come back as
    // objects marked byref.
    const auto [viaServer, here] =
        both(dispid("IsTallyvaneCell"), TV_METHOD,
             {textArg(kStoredArea), longArg(-5, true), textArg(QString(), true), textArg(QString(), true),
              textArg(QString(), true), boolArg(-1, true)});
    EXPECT_TRUE(same(viaServer, here)) << qPrintable(dump(viaServer)) << "\n" << qPrintable(dump(here));
    const QJsonArray args = viaServer.value("args").toArray();
    ASSERT_EQ(args.size(), 6);
    EXPECT_TRUE(args[0].isNull());
    for (int i = 1; i < 6; ++i)
        EXPECT_TRUE(args[i].toObject().value("byref").toBool()) << i;

    // Refused before it ran: nothing of its arguments comes back, the in/out one included.
    line = QJsonDocument(invokeRequest(++nextId, remote, dispid("digitize_ChangeStyle"), TV_METHOD,
                                       {textArg(big, true)}))
               .toJson(QJsonDocument::Compact);
    // digitize_ChangeStyle takes an in/out long, as the steps above show, so an in/out text is a
    // type mismatch.
    ASSERT_TRUE(server->Pipe.Send(line + '\n'));
    reply = server->Pipe.ReadLine();
    ASSERT_TRUE(reply);
    // Under 300 bytes: the refused reply carries no part of the 4 MB text, not even the in/out
    // argument.
    EXPECT_LT(reply->size(), 300) << reply->left(300).constData();
    EXPECT_TRUE(reply->contains(R"("args":[])")) << reply->constData();
    EXPECT_TRUE(reply->contains(QByteArray(R"("status":)") + QByteArray::number(TV_E_TYPEMISMATCH)))
        << reply->constData();
}

// A project text of hundreds of kilobytes is read while its line arrives, kept, and written back into its reply a
// piece of about 128 KB at a time: each kind of character comes back as it went, also where it sits across the places
// a piece may end (it ends before a character's first byte, and escapes run past it).
TEST_F(ServerTest, LongProjectTextsComeBackAsTheyWentWhereverTheirCharactersFall)
{
    // 128 KiB is 131,072 bytes.
    constexpr int kPiece = 128 << 10;
    const struct
    {
        const char *name;
        const char *character; // UTF-8
    } cases[] = {
        {"two-byte character", "\xc3\xa9"},
        {"three-byte character", "\xe2\x82\xac"},
        {"four-byte character", "\xf0\x9f\x93\x90"},
        {"quote", "\""},
        {"backslash", "\\"},
        {"line end", "\r\n"},
        {"control character", "\x01"},
    };
    for (const auto &c : cases) {
        // For each shift, the character starts shift bytes from each of the first two 128 KiB
        // offsets in the text's UTF-8 bytes, from 4 before to 1 after. With the four-byte
        // character and shift -2, it fills bytes 131070 to 131073 and so straddles 131072.
        for (int shift = -4; shift <= 1; ++shift) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(shift) + " from the edges");
            // The character from just before to just after the first two places a piece may end, then densely.
            QByteArray bytes;
            for (int edge = 1; edge <= 2; ++edge) {
                // This pads with 'x' up to the next edge plus shift. On the second pass the
                // padding is measured from the current size, so the first character's length is
                // already counted.
                bytes += QByteArray(edge * kPiece + shift - bytes.size(), 'x');
                bytes += c.character;
            }
            // 3000 more copies, each followed by "ab", put the character at many other offsets
            // too.
            for (int i = 0; i < 3000; ++i)
                bytes += QByteArray(c.character) + "ab";
            // Every character is added whole, so the bytes are valid UTF-8 and the conversion
            // loses nothing.
            const QString text = QString::fromUtf8(bytes);
            const auto [put, putHere] = both(dispid("DefaultData"), TV_PUT, {textArg(text)});
            // An ASSERT, because the get below means nothing if the put was refused.
            ASSERT_EQ(put.value("status").toInt(), TV_S_OK) << qPrintable(dump(put));
            const auto [got, gotHere] = both(dispid("DefaultData"), TV_GET, {});
            // Compared exactly with the text sent, as well as with the in-process answer.
            EXPECT_TRUE(resultValue(got).toString() == text);
            EXPECT_TRUE(same(got, gotHere));
        }
    }
}

// The server writes its doubles as JSON numbers whatever its locale: under a German one the C library writes a comma.
TEST(ServerLocale, DoublesStayJsonNumbersUnderAGermanLocale)
{
    // This only probes whether the locale exists. The test process's LC_NUMERIC is restored at
    // once, and only the server runs under the German locale.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    const bool installed = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    std::setlocale(LC_NUMERIC, before.c_str());
    if (!installed)
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/setup generates it)";
    // A server of its own, without the ServerTest fixture, with LC_ALL set to the German locale.
    StartedServer server(false, "de_DE.UTF-8");
    const std::optional<QJsonObject> created = server.Pipe.Call(request(1, "create"));
    ASSERT_TRUE(created);
    const qint64 control = created->value("control").toInteger();
    // library() is used here only to look up the member's dispid.
    const int area = library().find_member("digitize_Area");
    const std::optional<QJsonObject> reply =
        server.Pipe.Call(invokeRequest(2, control, area, TV_METHOD, {doubleArg(2.5, true)}));
    // Read gives nullopt for a line that does not parse. A number written with a comma shows up
    // here as no reply.
    ASSERT_TRUE(reply) << "the reply is not JSON";
    EXPECT_EQ(reply->value("args")[0].toObject().value("value").toDouble(), 2.5) << qPrintable(dump(*reply));
}

TEST(ServerLife, EndsWhenItsInputClosesAndAnswersALastLineWithoutItsEnd)
{
    StartedServer server;
    // Two requests in one write; the second has no line end.
    ASSERT_TRUE(server.Pipe.Send(R"({"id":1,"op":"create"})" "\n" R"({"id":2,"op":"members"})"));
    // Closing the input is the only sign that the second line is complete.
    server.Pipe.CloseInput();
    const std::optional<QJsonObject> created = server.Pipe.Read();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->value("status").toInt(), 0);
    const std::optional<QJsonObject> members = server.Pipe.Read();
    ASSERT_TRUE(members);
    EXPECT_EQ(members->value("id").toInt(), 2);
    // Wait waits up to 30 s and gives the exit status; 0 means the server ended on its own.
    EXPECT_EQ(server.Pipe.Wait(), 0);
}

struct ModalCase
{
    const char *Name;
    const char *Member;
    QJsonArray Args;
};

// A modal member run in interactive mode on the offscreen platform: its window waits, and the server's event loop
// runs under it. A dialog of its own (the About box), and a takeoff that asks first whether to open a drawing.
class ModalCallTest : public testing::TestWithParam<ModalCase>
{
protected:
    // The control's HelpFile is set to "before" while the server is still non-interactive.
    // set_interactive takes no control. Request 4 is only sent, not awaited, since its reply comes
    // only once the window closes.
    void startModalCall(bool Hook)
    {
        server = std::make_unique<StartedServer>(Hook);
        lib = &library();
        std::optional<QJsonObject> reply = server->Pipe.Call(request(1, "create"));
        ASSERT_TRUE(reply);
        control = reply->value("control").toInteger();
        reply = server->Pipe.Call(invokeRequest(2, control, lib->find_member("HelpFile"), TV_PUT,
                                                {textArg(QStringLiteral("before"))}));
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->value("status").toInt(), 0);
        reply = server->Pipe.Call({{"id", 3}, {"op", "set_interactive"}, {"value", 1}});
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->value("status").toInt(), 0);
        ASSERT_TRUE(server->Pipe.Send(
            invokeRequest(4, control, lib->find_member(GetParam().Member), TV_METHOD, GetParam().Args)));
        // The window is open once the call is under way; until it closes there is no reply.
        ASSERT_FALSE(server->Pipe.ReadLine(1000)) << "the window did not wait";
    }

    std::unique_ptr<StartedServer> server;
    TvLibrary *lib = nullptr;
    qint64 control = 0;
};

TEST_P(ModalCallTest, RequestDuringAModalCallIsAnsweredBusyAtOnceAndChangesNothing)
{
    // Called under ASSERT_NO_FATAL_FAILURE, so a failed ASSERT inside the helper ends this test
    // too.
    ASSERT_NO_FATAL_FAILURE(startModalCall(true));
    // Ten seconds is enough time for a reply that must come back while request 4 is still open.
    std::optional<QJsonObject> reply = server->Pipe.Call(
        invokeRequest(5, control, lib->find_member("HelpFile"), TV_PUT, {textArg(QStringLiteral("during"))}), 10000);
    ASSERT_TRUE(reply) << "no busy answer while the window was open";
    EXPECT_EQ(reply->value("id").toInt(), 5);
    EXPECT_EQ(reply->value("status").toInteger(), TV_E_BUSY);
    EXPECT_EQ(reply->value("error").toString(), QStringLiteral("Tallyvane XL is busy: one of its windows is open."));
    // Every op is refused meanwhile, and a line that is no request is refused as such.
    reply = server->Pipe.Call(request(6, "create"), 10000);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->value("status").toInteger(), TV_E_BUSY);
    // A line with no id is refused as malformed, with a null id, rather than answered busy.
    reply = server->Pipe.Call(QJsonObject{{"op", "members"}}, 10000);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->value("id").isNull());
    EXPECT_EQ(reply->value("status").toInteger(), TV_E_INVALIDARG);

    // The server was started with its test hook. The test expects SIGUSR1 to end the open call,
    // after which request 4's reply arrives.
    server->Pipe.Signal(SIGUSR1);
    reply = server->Pipe.Read();
    ASSERT_TRUE(reply) << "the modal call did not end";
    EXPECT_EQ(reply->value("id").toInt(), 4);
    EXPECT_EQ(reply->value("status").toInt(), 0) << qPrintable(dump(*reply));

    reply = server->Pipe.Call(invokeRequest(7, control, lib->find_member("HelpFile"), TV_GET, {}));
    ASSERT_TRUE(reply);
    // Still "before": the busy put "during" changed nothing.
    EXPECT_EQ(resultValue(*reply).toString(), QStringLiteral("before"));
    server->Pipe.CloseInput();
    EXPECT_EQ(server->Pipe.Wait(), 0);
}

TEST_P(ModalCallTest, InputClosedDuringACallClosesTheWindowAnswersAndEnds)
{
    // Without the hook, closing the input is the only thing that ends the open call.
    ASSERT_NO_FATAL_FAILURE(startModalCall(false));
    server->Pipe.CloseInput();
    // The open call's reply still comes, with status 0, before the server exits.
    const std::optional<QJsonObject> reply = server->Pipe.Read();
    ASSERT_TRUE(reply) << "the modal call did not end";
    EXPECT_EQ(reply->value("id").toInt(), 4);
    EXPECT_EQ(reply->value("status").toInt(), 0) << qPrintable(dump(*reply));
    EXPECT_EQ(server->Pipe.Wait(), 0);
}

// Each case's Name becomes the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Windows, ModalCallTest,
                         testing::Values(ModalCase{"AboutBox", "digitize_HelpAbout", {}},
                                         ModalCase{"TakeoffWithoutDrawing", "digitize_Area", {doubleArg(0, true)}}),
                         [](const testing::TestParamInfo<ModalCase> &I) { return std::string(I.param.Name); });

// The server tells its client of the control's crash reports as the workbook tells of them at its start: a report not
// told of yet comes in the reply's notice, naming it and its folder, once; with nothing new the notice is empty.
// Asking needs no control.
TEST(ServerCrashNotice, AReportIsToldOnceNamingItAndItsFolder)
{
    StartedServer server;
    // The crash folder sits under the server's own XDG_DATA_HOME, so each run starts without
    // reports.
    const QDir crashes(server.Folders.filePath(QStringLiteral("XDG_DATA_HOME/Quarnstead/TallyvaneXL/crashdumps")));
    qint64 id = 0;
    // Each call sends crash_notice with the next id and no control. It checks status, id and that
    // the notice is a string. Without a reply it returns "(no reply)", so the comparison that
    // follows fails with a readable value.
    const auto notice = [&] {
        const std::optional<QJsonObject> reply = server.Pipe.Call(request(++id, "crash_notice"));
        EXPECT_TRUE(reply) << "no reply to crash_notice " << id;
        if (!reply)
            return QStringLiteral("(no reply)");
        EXPECT_EQ(reply->value("status").toInt(), 0) << qPrintable(dump(*reply));
        EXPECT_EQ(reply->value("id").toInteger(), id);
        EXPECT_TRUE(reply->value("notice").isString()) << qPrintable(dump(*reply));
        return reply->value("notice").toString();
    };
    // With no crash folder, and then with an empty one, the notice is an empty string, not a
    // missing field.
    EXPECT_EQ(notice(), QString()) << "no crash folder yet";
    ASSERT_TRUE(QDir().mkpath(crashes.path()));
    EXPECT_EQ(notice(), QString()) << "an empty crash folder";

    // Any file in the folder with this name and a first line of text serves as a report.
    const QString report = QStringLiteral("20261214_101500123_VCL_std__runtime_error_4242.log");
    QFile f(crashes.filePath(report));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("=== Quarnstead crash log ===\r\n");
    f.close();
    const QString told = notice();
    // The notice names the report by its full path, and the folder by its absolute path after the
    // word "folder".
    EXPECT_TRUE(told.contains(crashes.filePath(report))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("folder ") + crashes.absolutePath())) << told.toStdString();
    // Asked again, the same report is not told a second time.
    EXPECT_EQ(notice(), QString()) << "told once";
    QFile marker(crashes.filePath(QStringLiteral("reports-told.txt")));
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    // The told report's name is kept in reports-told.txt in the crash folder, one name here;
    // trimming drops any line end.
    EXPECT_EQ(marker.readAll().trimmed(), report.toUtf8());
}

TEST(ServerStart, MissingLibraryIsNamedOnStderrAndEndsTheServer)
{
    ServerPipe pipe;
    // The spawn itself succeeds; only the library path is wrong. Start leaves stderr inherited, so
    // what the server writes there goes to the test's own stderr and is not checked.
    ASSERT_TRUE(pipe.Start(QString::fromLatin1(TVXL_SERVER_BUILT),
                           {{"TVXL_LIBRARY", "/nonexistent/libTallyvaneXL.so"}, {"QT_QPA_PLATFORM", "offscreen"}}));
    // ReadLine gives nullopt both when no line comes within 5 s and when the server closes its
    // output, so a quick exit also passes.
    EXPECT_FALSE(pipe.ReadLine(5000)) << "nothing but replies may reach stdout";
    // The server must end with status 2.
    EXPECT_EQ(pipe.Wait(), 2);
}

} // namespace
