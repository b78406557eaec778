/*
 * Turns a drawing file or memory buffer into a TCADDrawing. It detects the format from the first
 * 4096 bytes, runs a built-in reader or one registered for that kind, then pulls in external
 * references, bitmap images and font families. loadFile maps or reads the bytes and hands them to
 * loadBytes. loadBytes pushes the canonical path onto the TLoadState stack, which resolveXRefs
 * checks to skip cycles and references nested too deep; it recurses through loadFile and merges
 * each result with mergeXRef. The same state remembers which missing references and fonts the
 * callbacks were already asked about, for the length of one Load or LoadFromMemory call.
 */
#include "platform/cad/load.h"
#include "platform/cad/readers.h"
#include "platform/cad/dwg_reader.h"
#include "platform/cad/dwf_reader.h"

#include "platform/common/file_mapping.h"
#include "platform/common/scope_guard.h"
#include "platform/imaging/imaging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <map>
#include <mutex>

namespace cad {

namespace {

// Guards the extra-reader map: RegisterReader writes to it and loadBytes reads from it, possibly
// on different threads.
std::mutex gReadersMutex;
std::map<TFileKind, TReaderFunction> &extraReaders()
{
    // A function-local static, so the map is built on first use rather than depending on static
    // initialisation order.
    static std::map<TFileKind, TReaderFunction> readers;
    return readers;
}

// Compares only the first two characters, case-sensitively, so the caller uppercases them first; p
// must hold at least two readable characters.
bool isHpglMnemonic(const char *p)
{
    static const char *const known[] = {"IN", "DF", "SP", "PU", "PD", "PA", "PR", "BP", "PS", "RO", "IP", "SC",
                                        "LT", "PW", "NP", "PC", "CI", "SI", "DI", "LB", "VS", "WU", "PE", "CO",
                                        "EA", "ER", "RA", "RR", "AA", "AR", "PM", "FT", "SD", "AD", "CS", "DT", "IW"};
    for (const char *k : known)
        if (p[0] == k[0] && p[1] == k[1])
            return true;
    return false;
}

// Where a file a drawing names really is: as written (with "\" as a separator), relative to the drawing's folder,
// then by file name in the drawing's folder and the search folders, each first exactly, then ignoring case.
QString findFile(const QString &stored, const QString &drawingFolder, const QStringList &searchFolders)
{
    QString name = stored.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty())
        return {};
    // A drive-letter or UNC name skips the direct lookup and goes straight to the file-name
    // search: "C:/plans/a.dwg" is looked for as "a.dwg".
    const bool drive = name.size() >= 2 && name[1] == QLatin1Char(':');
    const bool unc = name.startsWith(QLatin1String("//"));
    if (!drive && !unc) {
        // A relative name is joined to the drawing's folder: "sub/a.dxf" with folder "/p" tries
        // "/p/sub/a.dxf".
        const QString direct = QDir::isAbsolutePath(name) ? name : QDir(drawingFolder).filePath(name);
        if (QFileInfo(direct).isFile())
            return QFileInfo(direct).canonicalFilePath();
    }
    // Keeps only the last component: "x/y/c.dwg" gives "c.dwg".
    const QString fileName = name.section(QLatin1Char('/'), -1);
    // The drawing's own folder is searched first, so a copy there wins over one in any search
    // folder.
    QStringList folders{drawingFolder};
    folders += searchFolders;
    for (const QString &f : folders) {
        QString folder = f;
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // A relative search folder is taken from the drawing's folder, not from the working
        // directory.
        if (QDir::isRelativePath(folder))
            folder = QDir(drawingFolder).filePath(folder);
        const QString candidate = QDir(folder).filePath(fileName);
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).canonicalFilePath();
    }
    // The case-insensitive pass runs only after every folder failed an exact match, so an exact
    // match in a later folder beats a case variant in an earlier one.
    for (const QString &f : folders) {
        QString folder = f;
        folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (QDir::isRelativePath(folder))
            folder = QDir(drawingFolder).filePath(folder);
        const QStringList entries = QDir(folder).entryList(QDir::Files);
        for (const QString &e : entries)
            if (e.compare(fileName, Qt::CaseInsensitive) == 0)
                return QFileInfo(QDir(folder).filePath(e)).canonicalFilePath();
    }
    return {};
}

// The blocks, layers, line types, styles and images of an external drawing become part of the host, its model
// space the content of the reference block, names prefixed "ref|" as the host's own names are not. The prefix is a
// copy: callers pass the reference block's own name, which the blocks added here would move.
void mergeXRef(TCADDrawing &host, int hostBlock, const TCADDrawing &x, const QString prefix)
{
    // Maps each layer index of the external drawing to its index in the host.
    std::vector<int32_t> layerMap(x.Layers.size());
    for (size_t i = 0; i < x.Layers.size(); ++i) {
        // Layer "0" is shared with the host rather than prefixed; any other layer "Walls" under
        // prefix "Site" becomes "Site|Walls".
        const QString name = x.Layers[i].Name == QLatin1String("0") ? x.Layers[i].Name
                                                                    : prefix + QLatin1Char('|') + x.Layers[i].Name;
        // A host layer with the same name is reused, keeping its properties, so merging the same
        // reference twice adds no duplicate layers.
        int index = host.LayerIndex(name);
        if (index < 0) {
            TLayer l = x.Layers[i];
            l.Name = name;
            host.Layers.push_back(l);
            index = int(host.Layers.size()) - 1;
        }
        layerMap[i] = index;
    }
    // Line types, styles and image definitions are appended whole, so their indexes shift by the
    // old host count: with 3 host line types, the external line type 1 becomes 4.
    const int ltBase = int(host.LineTypes.size());
    host.LineTypes.insert(host.LineTypes.end(), x.LineTypes.begin(), x.LineTypes.end());
    const int styleBase = int(host.TextStyles.size());
    host.TextStyles.insert(host.TextStyles.end(), x.TextStyles.begin(), x.TextStyles.end());
    const int defBase = int(host.ImageDefs.size());
    host.ImageDefs.insert(host.ImageDefs.end(), x.ImageDefs.begin(), x.ImageDefs.end());
    // A layer's line type is re-pointed only when both the host layer and the source layer name
    // one.
    for (size_t i = 0; i < layerMap.size(); ++i)
        if (host.Layers[size_t(layerMap[i])].LineType >= 0 && x.Layers[i].LineType >= 0)
            host.Layers[size_t(layerMap[i])].LineType = x.Layers[i].LineType + ltBase;
    // Block indexes of the external drawing, in the host: its model space is the reference block itself.
    const int modelBlock = x.Layouts.empty() ? -1 : x.Layouts[0].Block;
    std::vector<int32_t> blockMap(x.Blocks.size(), -1);
    // The first pass only creates empty blocks so that every new index is known before the second
    // pass remaps inserts, which may point to blocks later in the list.
    for (size_t i = 0; i < x.Blocks.size(); ++i) {
        if (int(i) == modelBlock) {
            blockMap[i] = hostBlock;
            continue;
        }
        TBlock b;
        b.Name = prefix + QLatin1Char('|') + x.Blocks[i].Name;
        host.Blocks.push_back(std::move(b));
        blockMap[i] = int(host.Blocks.size()) - 1;
    }
    for (size_t i = 0; i < x.Blocks.size(); ++i) {
        if (blockMap[i] < 0)
            continue;
        // The second pass adds no blocks, so this reference into host.Blocks stays valid.
        TBlock &dst = host.Blocks[size_t(blockMap[i])];
        const TBlock &src = x.Blocks[i];
        // The host reference block's identity is saved because the whole-block copy below
        // overwrites it.
        const QString name = dst.Name, path = dst.XRefPath, resolved = dst.XRefResolvedPath;
        const bool isXRef = dst.IsXRef, loaded = dst.XRefLoaded;
        dst = src;
        if (int(i) == modelBlock) {
            dst.Name = name, dst.XRefPath = path, dst.XRefResolvedPath = resolved, dst.IsXRef = isXRef;
            dst.XRefLoaded = loaded;
            // The base point is reset to its default rather than taken from the external
            // model-space block.
            dst.Base = {};
        } else
            dst.Name = prefix + QLatin1Char('|') + src.Name;
        for (TEntity &e : dst.Entities) {
            // Entities with an out-of-range layer fall back to host layer 0.
            e.Layer = e.Layer >= 0 && size_t(e.Layer) < layerMap.size() ? layerMap[size_t(e.Layer)] : 0;
            if (e.LineType >= 0)
                e.LineType += ltBase;
        }
        for (TInsert &ins : dst.Inserts)
            ins.Block = ins.Block >= 0 && size_t(ins.Block) < blockMap.size() ? blockMap[size_t(ins.Block)] : -1;
        for (TText &t : dst.Texts)
            if (t.Style >= 0)
                t.Style += styleBase;
        for (TImage &im : dst.Images)
            if (im.Definition >= 0)
                im.Definition += defBase;
        for (TViewport &vp : dst.Viewports)
            for (int32_t &l : vp.FrozenLayers)
                l = l >= 0 && size_t(l) < layerMap.size() ? layerMap[size_t(l)] : -1;
    }
}

// Lives for one top-level call and is shared by every nested reference load within it.
struct TLoadState
{
    QStringList Stack;       // canonical paths being read: a reference back to one of them is a cycle
    QSet<QString> Asked;     // missing references already asked about
    // Lowercased font file names already passed to OnSHXResolve.
    QSet<QString> FontsAsked;
};

// Declared ahead because loadFile and loadBytes call each other through resolveXRefs.
TDrawingPtr loadBytes(const QByteArray &bytes, const QString &path, const TLoadOptions &o, TLoadState &state);

QString changedWhileRead(const QString &path)
{
    return QStringLiteral("Cannot read %1: the drawing changed while it was read").arg(path);
}

TDrawingPtr loadFile(const QString &path, const TLoadOptions &o, TLoadState &state)
{
    QFile f(path);
    if (!f.exists())
        throw ECADLoadError(QStringLiteral("File not found: %1").arg(path));
    if (f.size() > o.MaxFileBytes)
        throw ECADLoadError(QStringLiteral("The file is too large to load: %1").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        throw ECADLoadError(QStringLiteral("Cannot read %1").arg(path));
    // Mapped rather than read: the readers keep nothing of the bytes, so a large drawing is not held twice. A file
    // that changes under the readers (cut short, rewritten) is refused, whatever they made of it.
    tvxl::TFileMapping mapping;
    if (mapping.Map(f.handle())) {
        f.close();
        // Checked again because the file may have grown between the size check and mapping.
        if (mapping.Size() > o.MaxFileBytes)
            throw ECADLoadError(QStringLiteral("The file is too large to load: %1").arg(path));
        TDrawingPtr d;
        try {
            // fromRawData does not copy, so these bytes are valid only while the mapping lives in
            // this scope.
            d = loadBytes(QByteArray::fromRawData(reinterpret_cast<const char *>(mapping.Data()),
                                                  qsizetype(mapping.Size())),
                          path, o, state);
        } catch (...) {
            // A reader error is swallowed only when the file changed, so the change is reported in
            // its place.
            if (!mapping.Changed())
                throw;
        }
        // Checked after a successful read too, since readers may produce a drawing from bytes cut
        // short.
        if (mapping.Changed())
            throw ECADLoadError(changedWhileRead(path));
        return d;
    }
    // Fallback when mapping fails: a file that grows or shrinks during readAll is refused.
    const qint64 size = f.size();
    const QByteArray bytes = f.readAll();
    if (bytes.size() != size)
        throw ECADLoadError(changedWhileRead(path));
    return loadBytes(bytes, path, o, state);
}

void resolveXRefs(TCADDrawing &d, const TLoadOptions &o, TLoadState &state)
{
    const QString folder = QFileInfo(d.FileName).absolutePath();
    // Taken before the loop so blocks that mergeXRef appends are not visited; nested references
    // were already resolved inside the inner load.
    const size_t blockCount = d.Blocks.size();
    for (size_t i = 0; i < blockCount; ++i) {
        if (!d.Blocks[i].IsXRef || d.Blocks[i].XRefPath.isEmpty())
            continue;
        CheckCancel(o);
        const QString stored = d.Blocks[i].XRefPath;
        QString found = findFile(stored, folder, d.SearchFolders);
        // The callback is asked only once per stored name, ignoring case; it may edit the name in
        // place.
        if (found.isEmpty() && o.OnXRefResolve && !state.Asked.contains(stored.toLower())) {
            state.Asked.insert(stored.toLower());
            QString answer = stored;
            // An answer counts only if the callback accepts it and it names an existing file. Its
            // folder is then added to SearchFolders so later references and images can be found
            // beside it.
            if (o.OnXRefResolve(answer) && QFileInfo(answer).isFile()) {
                found = QFileInfo(answer).canonicalFilePath();
                const QString answerFolder = QFileInfo(found).absolutePath();
                if (!d.SearchFolders.contains(answerFolder))
                    d.SearchFolders.append(answerFolder);
            }
        }
        // Skips cycles and depth: with MaxXRefDepth 2, the host resolves at stack size 1, its
        // reference at 2, and a third level at 3 is skipped.
        if (found.isEmpty() || state.Stack.contains(found) || state.Stack.size() > o.MaxXRefDepth)
            continue;
        TDrawingPtr x;
        try {
            TLoadOptions inner = o;
            // The inner load inherits the host's search folders, including any the callback added.
            inner.SearchFolders = d.SearchFolders;
            x = loadFile(found, inner, state);
        } catch (const ECADLoadError &) {
            continue; // an unreadable reference is left out, the drawing loads without it
        }
        d.Blocks[i].XRefResolvedPath = found;
        d.Blocks[i].XRefLoaded = true;
        mergeXRef(d, int(i), *x, d.Blocks[i].Name);
    }
}

void resolveImages(TCADDrawing &d, const TLoadOptions &o)
{
    const QString folder = QFileInfo(d.FileName).absolutePath();
    for (TImageDef &def : d.ImageDefs) {
        // Definitions already loaded are skipped, including those loaded during a nested reference
        // load.
        if (def.Loaded)
            continue;
        const QString found = findFile(def.FileName, folder, d.SearchFolders);
        if (found.isEmpty())
            continue;
        imaging::Bitmap bitmap;
        imaging::FileInfo info;
        // A file that fails to decode leaves the definition unloaded, without an error.
        if (imaging::LoadBitmap(found, 0, 1, bitmap, info) == imaging::code::Success && bitmap.IsAllocated()) {
            def.Picture = bitmap.Image();
            def.ResolvedPath = found;
            def.Loaded = true;
        }
        CheckCancel(o);
    }
}

// Text styles name SHX or TrueType fonts; Qt families stand in. A missing SHX font is reported once per font.
void resolveFonts(TCADDrawing &d, const TLoadOptions &o, TLoadState &state)
{
    for (TTextStyle &s : d.TextStyles) {
        const QString file = s.FontFile.trimmed();
        const QString suffix = QFileInfo(file).suffix().toLower();
        // TrueType or OpenType files give their base name as the family: "arialbd.ttf" becomes
        // "arialbd".
        if (suffix == QLatin1String("ttf") || suffix == QLatin1String("otf") || suffix == QLatin1String("ttc")) {
            s.Family = QFileInfo(file).completeBaseName();
            continue;
        }
        // Any other font, SHX included, falls back to this family unless the callback answers for
        // the main font.
        s.Family = QStringLiteral("DejaVu Sans");
        // Both the main and the big font are offered to the callback, but only the main font's
        // answer changes the family.
        for (const auto &[font, big] : {std::pair{file, false}, std::pair{s.BigFontFile.trimmed(), true}}) {
            if (font.isEmpty() || !o.OnSHXResolve || state.FontsAsked.contains(font.toLower()))
                continue;
            state.FontsAsked.insert(font.toLower());
            QString answer = font;
            if (o.OnSHXResolve(s.Name, big, answer) && !big && !answer.isEmpty())
                s.Family = QFileInfo(answer).completeBaseName();
        }
    }
}

TDrawingPtr loadBytes(const QByteArray &bytes, const QString &path, const TLoadOptions &o, TLoadState &state)
{
    // The canonical path makes cycle checks independent of how a file was named; a path that does
    // not exist, as with an in-memory load, is used as given.
    const QString canonical = QFileInfo(path).exists() ? QFileInfo(path).canonicalFilePath() : path;
    state.Stack.push_back(canonical);
    // A reference that fails to read leaves the stack as one that loads does: otherwise every failure deepens it
    // and a later, readable reference is taken for one nested too deep.
    const tvxl::ScopeExit pop([&state] { state.Stack.pop_back(); });
    auto d = std::make_shared<TCADDrawing>();
    d->FileName = path;
    d->SearchFolders = o.SearchFolders;
    // DXF text and binary both go to ReadDxf.
    const TFileKind kind = SniffKind(bytes.left(4096));
    switch (kind) {
    case TFileKind::DxfText:
    case TFileKind::DxfBinary: ReadDxf(bytes, *d, o); break;
    case TFileKind::Hpgl: ReadHpgl(bytes, *d, o); break;
    case TFileKind::Dwg: ReadDwg(bytes, *d, o); break;
    case TFileKind::Dwf: ReadDwf(bytes, *d, o); break;
    default: {
        // The reader is copied out and run after the lock is released, since std::mutex is not
        // recursive and a reader may trigger nested loads.
        TReaderFunction reader;
        {
            std::lock_guard lock(gReadersMutex);
            auto it = extraReaders().find(kind);
            if (it != extraReaders().end())
                reader = it->second;
        }
        if (!reader)
            throw ECADLoadError(kind == TFileKind::Unknown
                                    ? QStringLiteral("Not a drawing this program can read: %1").arg(path)
                                    : QStringLiteral("No reader for this kind of drawing: %1").arg(path));
        reader(bytes, *d, o);
    }
    }
    // Refused here because mergeXRef treats Layouts[0] as model space and the current layout is
    // chosen from the layouts.
    if (d->Layouts.empty())
        throw ECADLoadError(QStringLiteral("The drawing has no layout: %1").arg(path));
    // References are merged before images and fonts are resolved, so merged image definitions and
    // styles are handled too.
    if (o.LoadXRefs)
        resolveXRefs(*d, o, state);
    if (o.LoadImages)
        resolveImages(*d, o);
    resolveFonts(*d, o, state);
    d->CurrentLayout = d->DefaultLayout();
    return d;
}

} // namespace

// A later registration for the same kind replaces the earlier one; kinds handled by the built-in
// switch are stored but never consulted.
void RegisterReader(TFileKind kind, TReaderFunction reader)
{
    std::lock_guard lock(gReadersMutex);
    extraReaders()[kind] = std::move(reader);
}

TFileKind SniffKind(const QByteArray &head)
{
    // Binary DXF is recognised by its 22-byte sentinel at the very start.
    if (head.startsWith(QByteArray(kBinarySentinelText, 22)))
        return TFileKind::DxfBinary;
    if (head.startsWith("AC10") || head.startsWith("AC1."))
        return TFileKind::Dwg;
    // A file starting with a ZIP local header is taken as DWF.
    if (head.startsWith("(DWF V") || head.startsWith("(W2D V") || head.startsWith("PK\x03\x04"))
        return TFileKind::Dwf;
    // A UTF-8 byte-order mark is skipped before looking for text formats.
    qsizetype i = head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    // "  0\r\nSECTION" gives i = 2, digits end at 3, the \r is skipped, a newline follows and
    // SECTION is present, so it is text DXF; 999 is the DXF comment group code.
    if (i < head.size() && head[i] >= '0' && head[i] <= '9') {
        // Text DXF: a group code line, then within the first lines a SECTION or a comment.
        qsizetype j = i;
        while (j < head.size() && head[j] >= '0' && head[j] <= '9')
            ++j;
        while (j < head.size() && (head[j] == ' ' || head[j] == '\r'))
            ++j;
        if (j < head.size() && head[j] == '\n' && (head.contains("SECTION") || head.left(i + 8).contains("999")))
            return TFileKind::DxfText;
    }
    // A leading escape character or PJL header is taken as a printer job carrying HP-GL.
    if (i < head.size() && (head[i] == '\x1b' || head.mid(i).startsWith("@PJL")))
        return TFileKind::Hpgl;
    // HP-GL: a known two-letter instruction first, possibly after a ';'.
    while (i < head.size() && (head[i] == ';' || head[i] == ' ' || head[i] == '\r' || head[i] == '\n'))
        ++i;
    if (i + 1 < head.size()) {
        const char a = char(std::toupper(static_cast<unsigned char>(head[i])));
        const char b = char(std::toupper(static_cast<unsigned char>(head[i + 1])));
        const char pair[3] = {a, b, 0};
        // Letters are uppercased first, so "in;" matches "IN".
        if (a >= 'A' && a <= 'Z' && b >= 'A' && b <= 'Z' && isHpglMnemonic(pair))
            return TFileKind::Hpgl;
    }
    return TFileKind::Unknown;
}

TDrawingPtr Load(const QString &path, const TLoadOptions &options)
{
    // Fresh state for each call, so prompts already answered and the reference stack never carry
    // over between loads.
    TLoadState state;
    return loadFile(path, options, state);
}

TDrawingPtr LoadFromMemory(const QByteArray &bytes, const QString &path, const TLoadOptions &options)
{
    TLoadState state;
    return loadBytes(bytes, path, options, state);
}

} // namespace cad
