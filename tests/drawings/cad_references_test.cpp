// What a CAD drawing refers to, as the loader handles it: large proxies exploded into polylines and texts, missing
// external references (DGN refused, others asked about, "Ignore All"), raster image definitions looked for along the
// search folders and asked about; the question put from the preview worker to the owner's thread; the resolve
// dialog's filter, returned name and buttons.
#include "drawings/open_dialog.h"
#include "drawings/open_dialog_resolve.h"
#include "drawings/preview_worker.h"
#include "platform/cad/drawing.h"
#include "platform/shellbrowser/shell_browser.h"
#include "support/modal.h"
#include "ui/themed_controls.h"
#include "viewers/cad_view.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstring>

namespace {

// Makes the missing parent folders first. Because ASSERT_TRUE returns from this void helper, a
// failed open only ends the helper, so the calling test goes on and fails later on the missing
// file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// DXF is written as pairs of lines, a group code then its value. Group 0 opens the SECTION and
// group 2 names it, and the body is pasted between that header and ENDSEC as it is.
QByteArray section(const char *name, const QByteArray &body)
{
    return QByteArray("0\nSECTION\n2\n") + name + "\n" + body + "0\nENDSEC\n";
}

// The sections always come in the order BLOCKS, ENTITIES, OBJECTS. An OBJECTS section is written
// even when it is empty, and group 0 EOF closes the file.
QByteArray dxf(const QByteArray &blocks, const QByteArray &entities, const QByteArray &objects = {})
{
    return section("BLOCKS", blocks) + section("ENTITIES", entities) + section("OBJECTS", objects) + "0\nEOF\n";
}

QByteArray line(double x0, double y0, double x1, double y1)
{
    // A LINE on layer "0" (group 8), with its start in groups 10/20 and its end in 11/21.
    // QByteArray::number writes doubles in its default 'g' form, so whole numbers come out as
    // plain integers.
    return "0\nLINE\n8\n0\n10\n" + QByteArray::number(x0) + "\n20\n" + QByteArray::number(y0) + "\n11\n" +
           QByteArray::number(x1) + "\n21\n" + QByteArray::number(y1) + "\n";
}

QByteArray xrefBlock(const char *name, const char *path)
{
    // A block with flags group 70 set to 4, base point 0,0, and the referenced path under group 1.
    // xrefBlock("WALL", path) paired with insert("WALL") gives the drawing one reference to
    // resolve.
    return QByteArray("0\nBLOCK\n2\n") + name + "\n70\n4\n10\n0\n20\n0\n1\n" + path + "\n0\nENDBLK\n";
}

QByteArray insert(const char *block)
{
    // Places the named block at the origin on layer "0".
    return QByteArray("0\nINSERT\n2\n") + block + "\n8\n0\n10\n0\n20\n0\n";
}

QByteArray imageDef(const char *handle, const char *file)
{
    // An IMAGEDEF object keyed by handle (group 5), with its file under group 1 and groups 10 and
    // 20 both set to 4. The tests check which definitions get loaded and what their paths become.
    return QByteArray("0\nIMAGEDEF\n5\n") + handle + "\n1\n" + file + "\n10\n4\n20\n4\n";
}

// A 4 x 4 red PNG, so a loaded definition can be checked by its Picture size.
void writePicture(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(path, "PNG"));
}

// The graphics of a proxy entity as the readers decode them: lines, texts and circles.
class ProxyGraphics
{
public:
    // Each command is a size word, a type word, then its payload. Here that is 8 bytes of size and
    // type, 4 for the point count and two points of three doubles: 8 + 4 + 48 = 60 bytes, type 6,
    // count 2.
    ProxyGraphics &Line(double x0, double y0, double x1, double y1)
    {
        i32(8 + 4 + 2 * 24), i32(6), i32(2);
        point(x0, y0), point(x1, y1);
        return count();
    }
    ProxyGraphics &Text(double x, double y, const QByteArray &text)
    {
        // The text plus a terminating zero, rounded up to a multiple of 4. "ROOM 101" has 8 bytes,
        // so (8 + 1 + 3) & ~3 = 12; an empty text still takes (0 + 1 + 3) & ~3 = 4.
        const int padded = int((text.size() + 1 + 3) & ~3);
        // The size counts the two header words, three points, three doubles and the padded text.
        // For "ROOM 101" that is 8 + 72 + 24 + 12 = 116.
        i32(8 + 3 * 24 + 3 * 8 + padded), i32(10);
        point(x, y), point(0, 0, 1), point(1, 0);
        dbl(2.5), dbl(1), dbl(0);
        QByteArray s = text;
        // Pads with zero bytes, which also gives the text its terminator.
        s.resize(padded, '\0');
        g += s;
        return count();
    }
    ProxyGraphics &Circle(double x, double y, double r)
    {
        // The size counts the header words, the centre point, the radius and one more point: 8 +
        // 24 + 8 + 24 = 64. The type is 2.
        i32(8 + 24 + 8 + 24), i32(2);
        point(x, y), dbl(r), point(0, 0, 1);
        return count();
    }
    // The ACAD_PROXY_ENTITY of these graphics.
    QByteArray Entity() const
    {
        // The header is the total length (the 8 header bytes plus every command) followed by the
        // command count. Both are written in host byte order, like every word in the graphics.
        QByteArray bytes;
        const auto put = [&](int32_t v) { bytes.append(reinterpret_cast<const char *>(&v), 4); };
        put(int32_t(8 + g.size())), put(fCommands);
        bytes += g;
        const QByteArray hex = bytes.toHex().toUpper();
        // Group 92 carries the binary length, not the length of the hex text that follows.
        QByteArray e = "0\nACAD_PROXY_ENTITY\n8\nPROXY\n90\n498\n92\n" + QByteArray::number(bytes.size()) + "\n";
        // The hex is split into group 310 lines of at most 200 characters, which is 100 bytes
        // each.
        for (qsizetype at = 0; at < hex.size(); at += 200)
            e += "310\n" + hex.mid(at, 200) + "\n";
        return e;
    }

private:
    ProxyGraphics &count()
    {
        // Every public command ends here, so fCommands always matches the number of commands
        // appended to g.
        ++fCommands;
        return *this;
    }
    void i32(int32_t v) { g.append(reinterpret_cast<const char *>(&v), 4); }
    void dbl(double v) { g.append(reinterpret_cast<const char *>(&v), 8); }
    void point(double x, double y, double z = 0) { dbl(x), dbl(y), dbl(z); }
    // The encoded commands without the header; Entity() prepends the header.
    QByteArray g;
    int32_t fCommands = 0;
};

// Listed as the first base so that its widget is built before TNXWDrawingLoader, whose constructor
// is given &parent.
struct PreviewParent
{
    QWidget parent;
};

// A loader whose estimator answers from a script.
struct AskingLoader : PreviewParent, TNXWDrawingLoader
{
    AskingLoader() : TNXWDrawingLoader(&parent)
    {
        // Turns every message into "caption: text", which lets the tests compare the whole message
        // list as strings.
        OnMessageEvent = [this](const QString &caption, const QString &text, TMsgDlgType, TMsgDlgButtons, qint32,
                                TMsgDlgBtn, qint32 &, void *) { messages << caption + QStringLiteral(": ") + text; };
    }
    // Records every question. Reaching ignoreAllAt sets the loader's fIgnoreMissingRefs, yet still
    // answers that same question from the script. Returning false leaves the name untouched;
    // returning true replaces it with the scripted answer, which may be relative.
    bool ResolveMissingReference(QString &name) override
    {
        asked << name;
        if (name == ignoreAllAt)
            fIgnoreMissingRefs = true;
        const auto answer = answers.find(name);
        if (answer == answers.end())
            return false;
        name = answer->second;
        return true;
    }
    // Meaningful only after a successful LoadCAD.
    cad::TCADDrawing &drawing() const { return *static_cast<cad::TCADDrawing *>(CADGraphic()); }

    std::map<QString, QString> answers;
    QString ignoreAllAt; // the question answered with "Ignore All"
    QStringList asked;
    QStringList messages;
};

// polylinePoints holds each polyline's point count in entity order, so both the order and the
// lengths of the chains are compared.
struct EntityCounts
{
    int proxies = 0, texts = 0;
    std::vector<uint32_t> polylinePoints;
};

EntityCounts layoutEntities(const cad::TCADDrawing &d)
{
    EntityCounts c;
    // Reads only the block of the current layout. Entities that belong to other blocks, such as
    // referenced drawings, are not counted.
    const cad::TBlock &b = d.Blocks[size_t(d.Layouts[size_t(d.CurrentLayout)].Block)];
    for (const cad::TEntity &e : b.Entities) {
        c.proxies += e.Kind == cad::TEntityKind::Proxy;
        c.texts += e.Kind == cad::TEntityKind::Text;
        if (e.Kind == cad::TEntityKind::Polyline) {
            c.polylinePoints.push_back(e.Count);
            // Every polyline must carry ef3D and sit on the proxy's layer "PROXY". The extra plain
            // LINE in each case is on layer "0", but it is no polyline, so these checks never see
            // it.
            EXPECT_TRUE(e.Flags & cad::ef3D);
            EXPECT_EQ(d.Layers[size_t(e.Layer)].Name, u"PROXY"_qs);
        }
    }
    return c;
}

} // namespace

TEST(CadReferences, ProxiesOfMoreThanTenEntitiesBecomePolylinesAndTexts)
{
    // Exactly ten commands: per the case table this proxy stays whole.
    ProxyGraphics tenLines;
    for (int i = 0; i < 10; ++i)
        tenLines.Line(i, 0, i + 1, 0);
    // Eleven lines. The first six run from (0,0) to (6,0), giving 7 points; the next five run from
    // (100,0) to (100,5), giving 6 points.
    ProxyGraphics twoChains; // six lines joined end to end, then five elsewhere
    for (int i = 0; i < 6; ++i)
        twoChains.Line(i, 0, i + 1, 0);
    for (int i = 0; i < 5; ++i)
        twoChains.Line(100, i, 100, i + 1);
    // Thirteen commands, and the circle among them decides the case: one proxy remains, with no
    // polylines and no texts.
    ProxyGraphics circleInside; // lines, a text and an empty one, then a circle: the proxy stays whole, nothing added
    for (int i = 0; i < 5; ++i)
        circleInside.Line(0, i, 0, i + 1);
    circleInside.Text(3, 3, "ROOM 101").Text(4, 4, "").Circle(10, 10, 2);
    for (int i = 0; i < 5; ++i)
        circleInside.Line(20 + i, 0, 21 + i, 0);
    // Twelve commands. The ten joined lines give 11 points, the text closes that run, and the lone
    // line after it gives 2 points. The empty text of the previous case yields no text.
    ProxyGraphics textsSplitTheRun; // a text closes the run before it; a single line is a polyline of two points
    for (int i = 0; i < 10; ++i)
        textsSplitTheRun.Line(i, 0, i + 1, 0);
    textsSplitTheRun.Text(0, 5, "A").Line(50, 50, 60, 60);

    // graphics refers to the builders above, which outlive the loop.
    const struct {
        const char *name;
        const ProxyGraphics &graphics;
        int proxies;
        std::vector<uint32_t> polylinePoints;
        int texts;
    } cases[] = {
        {"ten lines: left alone", tenLines, 1, {}, 0},
        {"two chains", twoChains, 0, {7, 6}, 0},
        {"a circle keeps the proxy whole", circleInside, 1, {}, 0},
        {"texts split the run", textsSplitTheRun, 0, {11, 2}, 1},
    };
    // Each case gets its own folder and loader, so no drawing is left over from a previous case. A
    // plain LINE follows the proxy in every file.
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("proxy.dxf"));
        writeFile(file, dxf({}, c.graphics.Entity() + line(0, 0, 1, 1)));
        AskingLoader loader;
        ASSERT_TRUE(loader.LoadCAD(file, 0, false)) << c.name;
        const EntityCounts n = layoutEntities(loader.drawing());
        EXPECT_EQ(n.proxies, c.proxies) << c.name;
        EXPECT_EQ(n.polylinePoints, c.polylinePoints) << c.name;
        EXPECT_EQ(n.texts, c.texts) << c.name;
    }
}

TEST(CadReferences, MissingReferencesAreAskedAboutAndDgnIsRefused)
{
    QTemporaryDir dir;
    // The host sits in jobs/, and the referenced file exists only under jobs/found/, not at the
    // recorded C:\refs path.
    const QString host = dir.filePath(QStringLiteral("jobs/host.dxf"));
    writeFile(host, dxf(xrefBlock("WALL", "C:\\refs\\wall.dxf") + xrefBlock("SURVEY", "C:\\refs\\survey.DGN"),
                        insert("WALL") + insert("SURVEY")));
    // This line reaches x = 40, and it is the only geometry that can give the host an extent,
    // since the host itself holds only inserts.
    writeFile(dir.filePath(QStringLiteral("jobs/found/wall.dxf")), dxf({}, line(0, 0, 40, 30)));

    {
        AskingLoader loader;
        // The estimator answers as the resolve dialog does: relative to the drawing's folder.
        loader.answers[QStringLiteral("C:\\refs\\wall.dxf")] = QStringLiteral("./found/wall.dxf");
        // The relative answer finds the file only when it is taken against jobs/, the host's
        // folder.
        ASSERT_TRUE(loader.LoadCAD(host, 0, false));
        // Only WALL is asked about. The DGN reference never reaches the estimator and produces a
        // message instead.
        EXPECT_EQ(loader.asked, QStringList{QStringLiteral("C:\\refs\\wall.dxf")});
        EXPECT_EQ(loader.messages,
                  QStringList{QStringLiteral("Unsupported Reference Type: Tallyvane XL does not support DGN files.")});
        const cad::TCADDrawing &d = loader.drawing();
        EXPECT_TRUE(d.Blocks[size_t(d.BlockIndex(QStringLiteral("WALL")))].XRefLoaded);
        EXPECT_FALSE(d.Blocks[size_t(d.BlockIndex(QStringLiteral("SURVEY")))].XRefLoaded);
        // The host holds no lines of its own, so a right extent of 40 shows that the referenced
        // line was loaded.
        EXPECT_DOUBLE_EQ(d.Extents(0).Right, 40);
        // The folder located stays with the drawing for the caller to store.
        ASSERT_NE(loader.XRefSearchPath(), nullptr);
        // Compared by canonical path, because the temporary folder's path may pass through a link
        // that the stored folder has already resolved.
        EXPECT_TRUE(loader.XRefSearchPath()->contains(QFileInfo(dir.filePath(QStringLiteral("jobs/found")))
                                                          .canonicalFilePath()));
    }
    {
        // A reload asks nothing and says nothing.
        AskingLoader loader;
        // A fresh loader with the third argument true: nothing is asked and no DGN message is
        // shown.
        ASSERT_TRUE(loader.LoadCAD(host, 0, true));
        EXPECT_TRUE(loader.asked.isEmpty());
        EXPECT_TRUE(loader.messages.isEmpty());
    }
}

TEST(CadReferences, ImagesAreLookedForAlongTheSearchFoldersThenAskedAbout)
{
    QTemporaryDir dir;
    // DWG drawings have their image definitions resolved; the content is DXF, the reader goes by content.
    const QString plan = dir.filePath(QStringLiteral("A/plan.dwg"));
    // Three definitions: an absolute path that does not exist as written, a bare name that exists
    // nowhere, and an absolute path whose file exists only under A/more.
    writeFile(plan, dxf({}, line(0, 0, 10, 10),
                        imageDef("A1", "C:\\scans\\site.png") + imageDef("A2", "a.png") +
                            imageDef("A3", "C:\\else\\b.png")));
    writePicture(dir.filePath(QStringLiteral("A/images/site.png")));
    writePicture(dir.filePath(QStringLiteral("A/more/b.png")));

    {
        // A search folder written ".\images\" is the drawing's; "Ignore All" stops the scan: b.png is not asked.
        AskingLoader loader;
        loader.ignoreAllAt = QStringLiteral("a.png");
        // The search path is the raw text, trailing CRLF included, and ".\images\" is taken
        // against A/, the drawing's folder. That is how site.png is found without a question.
        loader.SetXRefSearchPath(QStringLiteral(".\\images\\\r\n"));
        ASSERT_TRUE(loader.LoadCAD(plan, 0, false));
        const cad::TCADDrawing &d = loader.drawing();
        ASSERT_EQ(d.ImageDefs.size(), 3u);
        EXPECT_TRUE(d.ImageDefs[0].Loaded);
        EXPECT_EQ(QFileInfo(d.ImageDefs[0].ResolvedPath).canonicalFilePath(),
                  QFileInfo(dir.filePath(QStringLiteral("A/images/site.png"))).canonicalFilePath());
        EXPECT_EQ(loader.asked, QStringList{QStringLiteral("a.png")});
        // b.png was never asked about once a.png set ignore-all, so it stays unloaded.
        EXPECT_FALSE(d.ImageDefs[2].Loaded);
    }
    {
        // Passed over (Ignore), then located: the definition takes the file and its folder joins the search.
        AskingLoader loader;
        // No search path is set here, so site.png is asked about too. It has no scripted answer
        // and stays unloaded, as does a.png.
        loader.answers[QStringLiteral("C:\\else\\b.png")] = QStringLiteral(".\\more\\b.png"); // as the dialog writes it
        ASSERT_TRUE(loader.LoadCAD(plan, 0, false));
        const cad::TCADDrawing &d = loader.drawing();
        EXPECT_EQ(loader.asked, (QStringList{QStringLiteral("C:\\scans\\site.png"), QStringLiteral("a.png"),
                                             QStringLiteral("C:\\else\\b.png")}));
        EXPECT_FALSE(d.ImageDefs[0].Loaded);
        EXPECT_TRUE(d.ImageDefs[2].Loaded);
        // The relative answer is stored as a cleaned absolute path under the drawing's folder.
        EXPECT_EQ(d.ImageDefs[2].FileName, QDir::cleanPath(dir.filePath(QStringLiteral("A/more/b.png"))));
        EXPECT_EQ(d.ImageDefs[2].Picture.size(), QSize(4, 4));
        // The folder is kept in the dialog's written form, ".\more\".
        EXPECT_TRUE(loader.XRefSearchPath()->contains(QStringLiteral(".\\more\\")));
    }
}

TEST(CadReferences, TheWorkersQuestionIsAskedOnTheOwnersThreadWhileTheReadWaits)
{
    QTemporaryDir dir;
    const QString host = dir.filePath(QStringLiteral("host.dxf"));
    writeFile(host, dxf(xrefBlock("WALL", "C:\\refs\\wall.dxf"), insert("WALL")));
    const QString wall = dir.filePath(QStringLiteral("found/wall.dxf"));
    writeFile(wall, dxf({}, line(0, 0, 40, 30)));

    TPreviewWorker worker;
    std::vector<TCadPreview> results;
    // No context object is given, so the lambda is tied to the worker. It collects every result
    // that arrives while this thread processes events.
    QObject::connect(&worker, &TPreviewWorker::CadReady, [&](const TCadPreview &r) { results.push_back(r); });
    QThread *askedOn = nullptr;
    cad::TLoadOptions options;
    // Records which thread asks the question, then answers with the absolute path of the real
    // file.
    options.OnXRefResolve = [&](QString &name) {
        askedOn = QThread::currentThread();
        name = wall;
        return true;
    };
    worker.RequestCad(host, options);
    QElapsedTimer t;
    t.start();
    // qWait processes events, so a question sent to this thread can be answered here. The wait
    // ends at the first result or after 10 seconds.
    while (results.empty() && t.elapsed() < 10000)
        QTest::qWait(5);
    ASSERT_EQ(results.size(), 1u);
    // The question was answered on the test's own thread even though the read ran elsewhere.
    EXPECT_EQ(askedOn, QThread::currentThread());
    ASSERT_TRUE(results[0].Drawing);
    EXPECT_TRUE(results[0].Drawing->Blocks[size_t(results[0].Drawing->BlockIndex(QStringLiteral("WALL")))].XRefLoaded);

    // Overtaken before its question reaches the owner: nothing is asked, nothing arrives.
    askedOn = nullptr;
    worker.RequestCad(host, options);
    // Cancelled at once. The 300 ms of event processing that follows would let any question or
    // result through, and none may arrive.
    worker.Cancel();
    QTest::qWait(300);
    EXPECT_EQ(askedOn, nullptr);
    EXPECT_EQ(results.size(), 1u);

    // A worker freed while its read waits for an answer does not wait for that answer.
    auto doomed = std::make_unique<TPreviewWorker>();
    doomed->RequestCad(host, options);
    // qSleep processes no events, so the worker's question cannot be answered during this pause.
    QTest::qSleep(50);
    // The reset runs on the one thread that could answer the question. If the destructor waited
    // for that answer, the test would hang here.
    doomed.reset();
    QTest::qWait(50);
    EXPECT_EQ(askedOn, nullptr);
}

TEST(ResolveDialog, FilterAndReturnedName)
{
    const struct {
        const char *file;
        bool xref;
        const char *filter;
    } filters[] = {
        {"C:\\refs\\Base.DWG", true, "AutoCAD DWG|*.dwg|"},
        {"sheet.dwf", true, "AutoCAD DWF|*.dwf|"},
        {"spec.Pdf", true, "Acrobat Portable Document|*.pdf|"},
        {"site.tif", true, "Image file|*.tif|"},
        {"romans.shx", false, "Shape Entity SHX|*.shx|"},
    };
    for (const auto &f : filters)
        EXPECT_EQ(TdlgResolve::LookupFilter(QString::fromLatin1(f.file), f.xref), QString::fromLatin1(f.filter))
            << f.file;

    const struct {
        const char *chosen, *base, *returned;
    } names[] = {
        {"/jobs/A/xref/b.dwg", "/jobs/A/", ".\\xref\\b.dwg"},
        {"/jobs/A/b.dwg", "/jobs/A", ".\\b.dwg"},
        {"/jobs/B/b.dwg", "/jobs/A/", ".\\..\\B\\b.dwg"},
        {"/b.dwg", "/jobs/A/deep/down/", "/b.dwg"}, // the relative form would be longer
        {"/jobs/A/b.dwg", "", "/jobs/A/b.dwg"},
    };
    for (const auto &n : names)
        EXPECT_EQ(TdlgResolve::ReturnedName(QString::fromLatin1(n.chosen), QString::fromLatin1(n.base)),
                  QString::fromLatin1(n.returned))
            << n.chosen;
}

TEST(ResolveDialog, IgnoreAllAndIgnoreLeaveTheReferenceUnresolved)
{
    // Both buttons close the dialog with mrCancel. Only IgnoreAll() tells the two apart, and the
    // name stays as it was given.
    for (const bool all : {true, false}) {
        TdlgResolve d;
        d.PosSaver->HookShowClose = false;
        d.SetFileName(QStringLiteral("C:\\refs\\wall.dxf"));
        QString caption, text;
        // The callback is registered before ShowModal blocks, and it clicks the button while the
        // dialog is up.
        tvxltest::WhenShown<TdlgResolve>([&](TdlgResolve *shown) {
            caption = shown->Caption();
            text = shown->Label1->text();
            QTest::mouseClick(all ? shown->btnIgnoreAll : shown->btnCancel, Qt::LeftButton);
        });
        EXPECT_EQ(d.ShowModal(), mrCancel);
        EXPECT_EQ(d.IgnoreAll(), all);
        EXPECT_EQ(d.FileName(), u"C:\\refs\\wall.dxf"_qs);
        // The caption and the label show only the part of the name after the last backslash.
        EXPECT_EQ(caption, u"Missing External Reference - wall.dxf"_qs);
        EXPECT_EQ(text, u"The referenced file wall.dxf cannot be located.\n\n  Press Browse to locate the file.\n"
                        u"  Press Ignore to skip the file.\n  Press Ignore All to skip all references."_qs);
    }
}

TEST(ResolveDialog, BrowseTakesOnlyTheFileItLooksForRelativeToTheDrawing)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("job"));
    // Same name as the reference, but in a different case.
    writeFile(base + QStringLiteral("/xref/Wall.DXF"), dxf({}, line(0, 0, 1, 1)));
    writeFile(base + QStringLiteral("/xref/other.dxf"), dxf({}, line(0, 0, 1, 1)));
    TdlgResolve d;
    d.PosSaver->HookShowClose = false;
    d.SetFileName(QStringLiteral("C:\\refs\\wall.dxf"));
    d.SetBasePath(base + u'/');
    QString lookupCaption, lookupFilter;
    bool otherAccepted = true;
    tvxltest::WhenShown<TdlgResolve>([&](TdlgResolve *resolve) {
        // Registered before the resolve dialog's btnOK is clicked, and that click opens this
        // lookup dialog.
        tvxltest::WhenShown<TdlgShellOpenAdv>([&](TdlgShellOpenAdv *lookup) {
            lookupCaption = lookup->Caption();
            lookupFilter = lookup->Filter();
            lookup->JamShellList1->SetPath(base + QStringLiteral("/xref"));
            QElapsedTimer t;
            t.start();
            // Another file of the folder is not what is looked for: OK stays off.
            while (!lookup->JamShellList1->SelectName(QStringLiteral("other.dxf")) && t.elapsed() < 5000)
                QTest::qWait(10);
            // Waits until the preview is done and the name field is filled, so the OK button's
            // state has settled before it is read.
            while ((lookup->PreviewPending() || lookup->FilenameEd->text().isEmpty()) && t.elapsed() < 10000)
                QTest::qWait(10);
            otherAccepted = lookup->btnOK->isEnabled();
            lookup->JamShellList1->SelectName(QStringLiteral("Wall.DXF"));
            QTest::qWait(20);
            // A brief wait for the new selection to register, then a wait for its preview before
            // OK is clicked.
            while (lookup->PreviewPending() && t.elapsed() < 10000)
                QTest::qWait(10);
            QTest::mouseClick(lookup->btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(resolve->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(d.ShowModal(), mrOk);
    EXPECT_EQ(lookupCaption, u"Locate wall.dxf"_qs);
    EXPECT_EQ(lookupFilter, u"Image file(*.dxf)"_qs);
    EXPECT_FALSE(otherAccepted);
    // The case of the name does not count; the name comes back relative to the drawing's folder.
    EXPECT_EQ(d.FileName(), u".\\xref\\Wall.DXF"_qs);
    EXPECT_FALSE(d.IgnoreAll());
}
