// What a CAD drawing refers to: missing external references and images (looked for along the search folders, else
// asked about), fonts (never asked about), and proxies of many entities turned into plain polylines and texts.
#include "drawings/drawing_loader.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <vector>

#include "core/text_fields.h"
#include "platform/cad/drawing.h"
#include "platform/drivemap/drive_map.h"
#include "platform/vcl/cursors.h"
#include "platform/vcl/screen.h"
#include "viewers/cad_view.h"

namespace {

// A proxy holding this many entities or fewer is drawn as it is.
constexpr size_t kProxyExplodeMinimum = 10;

// A name beginning with "." is relative to the drawing's folder; made whole and canonical (".." resolved).
QString fromDrawingFolder(const QString &name, const QString &drawingFolder)
{
    QString n = name;
    n.replace(u'\\', u'/');
    return n.startsWith(u'.') ? QDir::cleanPath(drawingFolder + u'/' + n) : n;
}

} // namespace

void TNXWDrawingLoader::SetXRefSearchPath(const QString &Value)
{
    fXRefSearchList = Value.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!fXRefSearchList.isEmpty() && fXRefSearchList.last().isEmpty())
        fXRefSearchList.removeLast();
}

const QStringList *TNXWDrawingLoader::XRefSearchPath() const
{
    const cad::TDrawingPtr drawing = FsgPaintBox ? FsgPaintBox->Picture() : nullptr;
    return drawing ? &drawing->SearchFolders : nullptr;
}

bool TNXWDrawingLoader::ResolveMissingReference(QString &)
{
    return false;
}

bool TNXWDrawingLoader::ResolveSHXFont(const QString &, bool, QString &)
{
    return false;
}

bool TNXWDrawingLoader::ResolveXRef(QString &AFileName)
{
    if (fIgnoreMissingRefs)
        return false;
    if (ExtractFileName(AFileName).endsWith(QStringLiteral(".dgn"), Qt::CaseInsensitive)) {
        if (OnMessageEvent) {
            TDefaultCursorScope cursor;
            qint32 answer = 0;
            OnMessageEvent(QStringLiteral("Unsupported Reference Type"),
                           AppName + QStringLiteral(" does not support DGN files."), mtInformation, {mbOK}, 0, mbOK,
                           answer, this);
        }
        return false;
    }
    QString name = AFileName;
    if (!ResolveMissingReference(name))
        return false;
    // The reader takes the file from here; a ".\" name is the drawing's folder's.
    AFileName = fromDrawingFolder(name, QFileInfo(fCADFileOpening).absolutePath());
    return true;
}

void TNXWDrawingLoader::ResolveImageDefinitions()
{
    const cad::TDrawingPtr drawing = FsgPaintBox->Picture();
    if (!drawing)
        return;
    cad::TCADDrawing &d = *drawing;
    const QString drawingFolder = QFileInfo(d.FileName).absolutePath();
    bool reloaded = false;
    for (size_t i = 0; i < d.ImageDefs.size(); ++i) {
        if (d.ImageDefs[i].Loaded)
            continue;
        const QString stored = d.ImageDefs[i].FileName;
        const QString name = ExtractFileName(stored);
        QString found;
        for (const QString &folder : d.SearchFolders) {
            QString f = folder;
            f.replace(u'\\', u'/');
            const QString candidate = fromDrawingFolder(f.isEmpty() || f.endsWith(u'/') ? f + name : f + u'/' + name,
                                                        drawingFolder);
            const QString local = LocalFileName(candidate);
            if (!local.isEmpty() && QFileInfo(local).isFile()) {
                found = local;
                break;
            }
        }
        if (found.isEmpty()) {
            // After "Ignore All" the definitions that follow are left as they are.
            if (fIgnoreMissingRefs)
                break;
            QString answer = stored;
            if (!ResolveMissingReference(answer))
                continue;
            found = fromDrawingFolder(answer, drawingFolder);
            const QString folder = ExtractFilePath(answer);
            if (!folder.isEmpty() && !d.SearchFolders.contains(folder))
                d.SearchFolders << folder;
        }
        d.ReloadImage(int(i), found);
        reloaded = true;
    }
    if (reloaded)
        FsgPaintBox->Nav()->InvalidateDrawing();
}

namespace {

// Replaces the proxy whose graphics are the insert record `data` of the layout's block by its lines (joined into
// 3-D polylines where one ends where the next starts) and its texts. A proxy drawing anything else is left whole, so
// its geometry is never drawn (and snapped to) twice: the graphics are checked through before anything is added.
void explodeProxy(cad::TCADDrawing &d, int layout, uint32_t data)
{
    const int owner = d.Layouts[size_t(layout)].Block;
    auto proxyIndex = [&]() -> int {
        const cad::TBlock &b = d.Blocks[size_t(owner)];
        for (size_t i = 0; i < b.Entities.size(); ++i)
            if (b.Entities[i].Kind == cad::TEntityKind::Proxy && b.Entities[i].Data == data)
                return int(i);
        return -1;
    };
    if (proxyIndex() < 0)
        return;
    const cad::TEntity proxy = d.Blocks[size_t(owner)].Entities[size_t(proxyIndex())];
    const int graphics = d.Blocks[size_t(owner)].Inserts[data].Block;
    const cad::TMatrix m = d.Blocks[size_t(owner)].Inserts[data].Transform(d.Blocks[size_t(graphics)].Base);
    const cad::TBlock &g = d.Blocks[size_t(graphics)];
    const auto isLine = [](const cad::TEntity &e) { return e.Kind == cad::TEntityKind::Line && e.Count >= 2; };
    const auto isText = [&g](const cad::TEntity &e) {
        return e.Kind == cad::TEntityKind::Text && e.Data < g.Texts.size();
    };

    // The graphics are checked through first; what the layout's block gains is counted on the way, so that its
    // lists grow once: a large proxy's points would otherwise be copied, and their memory taken afresh, at every
    // doubling. (Graphics that were the layout's own block would hold the proxy and never pass: adding to the
    // layout's block below leaves the graphics alone.) Runs are counted by the untransformed points, which
    // the transform may join but never part: the counts are enough.
    size_t points = 0, entities = 0, texts = 0;
    const TFPoint *chainEnd = nullptr;
    for (const cad::TEntity &e : g.Entities) {
        if (isLine(e)) {
            const TFPoint *p = g.PointsOf(e);
            if (!chainEnd || !(p[0] == *chainEnd))
                ++entities, ++points; // a polyline, and the end point that closes it
            ++points;
            chainEnd = p + 1;
        } else if (isText(e)) {
            chainEnd = nullptr;
            if (!g.Texts[e.Data].Text.isEmpty())
                ++entities, ++texts, points += e.Count;
        } else {
            return;
        }
    }
    cad::TBlock &target = d.Blocks[size_t(owner)];
    target.Entities.reserve(target.Entities.size() + entities);
    target.Points.reserve(target.Points.size() + points);
    target.Texts.reserve(target.Texts.size() + texts);

    // One buffer carries each polyline's points and each text's into the layout.
    std::vector<TFPoint> run;
    TFPoint lastEnd;
    bool open = false;
    auto closeRun = [&] {
        if (!open)
            return;
        run.push_back(lastEnd);
        cad::TEntity polyline;
        polyline.Kind = cad::TEntityKind::Polyline;
        polyline.Flags = cad::ef3D;
        polyline.Layer = proxy.Layer;
        d.AddEntity(layout, polyline, run);
        run.clear();
        open = false;
    };
    for (const cad::TEntity &e : g.Entities) {
        if (isLine(e)) {
            const TFPoint start = m.Apply(g.PointsOf(e)[0]);
            const TFPoint end = m.Apply(g.PointsOf(e)[1]);
            if (open && (start.X != lastEnd.X || start.Y != lastEnd.Y || start.Z != lastEnd.Z))
                closeRun();
            run.push_back(start);
            lastEnd = end;
            open = true;
        } else { // a text, as checked above
            closeRun();
            if (g.Texts[e.Data].Text.isEmpty())
                continue;
            for (uint32_t p = 0; p < e.Count; ++p)
                run.push_back(m.Apply(g.PointsOf(e)[p]));
            d.AddEntity(layout, e, run, &g.Texts[e.Data]);
            run.clear();
        }
    }
    closeRun();
    cad::TBlock &emptied = d.Blocks[size_t(graphics)];
    emptied.Entities.clear();
    emptied.Points.clear();
    emptied.Texts.clear();
    d.RemoveEntity(layout, uint32_t(proxyIndex()));
}

} // namespace

void TNXWDrawingLoader::ExplodeProxies()
{
    const cad::TDrawingPtr drawing = FsgPaintBox->Picture();
    if (!drawing)
        return;
    cad::TCADDrawing &d = *drawing;
    const int layout = d.CurrentLayout;
    if (layout < 0 || layout >= int(d.Layouts.size()))
        return;
    const int owner = d.Layouts[size_t(layout)].Block;
    if (owner < 0 || owner >= int(d.Blocks.size()))
        return;
    const THourGlassScope busy;
    std::vector<uint32_t> proxies;
    const cad::TBlock &b = d.Blocks[size_t(owner)];
    for (const cad::TEntity &e : b.Entities) {
        if (e.Kind != cad::TEntityKind::Proxy || e.Data >= b.Inserts.size())
            continue;
        const int graphics = b.Inserts[e.Data].Block;
        if (graphics >= 0 && graphics < int(d.Blocks.size()) &&
            d.Blocks[size_t(graphics)].Entities.size() > kProxyExplodeMinimum)
            proxies.push_back(e.Data);
    }
    if (proxies.empty())
        return;
    for (uint32_t data : proxies)
        explodeProxy(d, layout, data);
    d.Invalidate();
    FsgPaintBox->Nav()->InvalidateDrawing();
}
