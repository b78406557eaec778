// DWF packages and single-stream DWF files into a drawing: the ZIP through libzip (read from memory, every entry
// size checked before and while it is inflated), the manifest and sheet descriptors through QXmlStreamReader, the
// sheets' graphics through the W2D reader.

#include "platform/cad/dwf_reader.h"
#include "platform/cad/readers.h"
#include "platform/cad/w2d_reader.h"

#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace cad {

namespace {

constexpr double kDefaultSheetInches = 11; // a sheet that says nothing of its paper is fitted to this width

// One ZIP opened over bytes in memory; entries are read whole, within the limits.
class TZipArchive
{
public:
    // The buffer source is created with freep 0, so libzip never frees the caller's bytes, and
    // they must outlive the archive. When zip_open_from_source fails, the source still belongs to
    // this code and is freed here. ZIP_CHECKCONS makes libzip check the archive's consistency as
    // it opens.
    TZipArchive(const char *data, size_t size, const TDwfLimits &limits, const TLoadOptions &o)
        : fLimits(limits), o(o)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *source = zip_source_buffer_create(data, size, 0, &error);
        if (source)
            fZip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!fZip) {
            if (source)
                zip_source_free(source);
            // The message is copied before zip_error_fini, because fini releases the error's text.
            const QString why = QString::fromUtf8(zip_error_strerror(&error));
            zip_error_fini(&error);
            throw ECADLoadError(QStringLiteral("The DWF package is damaged: %1").arg(why));
        }
        zip_error_fini(&error);
    }
    // zip_discard closes the archive without writing anything back, which is all a read-only
    // archive needs.
    ~TZipArchive() { zip_discard(fZip); }
    TZipArchive(const TZipArchive &) = delete;
    TZipArchive &operator=(const TZipArchive &) = delete;

    bool Has(const QString &name) const { return locate(name) >= 0; }

    // The entry's bytes, or an error naming it; a missing entry is answered empty with `found` false.
    QByteArray Read(const QString &name, bool *found = nullptr)
    {
        // A read runs in this order: locate the entry, stat it, check the limits against the
        // stated size, inflate in slices, and then confirm the stream ends exactly at that size.
        const zip_int64_t index = locate(name);
        if (found)
            *found = index >= 0;
        if (index < 0)
            return {};
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(fZip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
            throw ECADLoadError(QStringLiteral("The DWF package is damaged: %1").arg(name));
        // Three limits apply: the entry's own size, the running total over all reads, and the
        // inflation ratio. The ratio is only checked above 1 MiB. For example, an 8 MiB entry
        // stored in 1 KiB has a ratio of 8192 and is refused if MaxRatio is lower. The max with 1
        // avoids dividing by a zero compressed size.
        if (st.size > fLimits.MaxEntryBytes || fTotal + st.size > fLimits.MaxTotalBytes ||
            ((st.valid & ZIP_STAT_COMP_SIZE) && st.size > (uint64_t(1) << 20) &&
             st.size / std::max<uint64_t>(st.comp_size, 1) > fLimits.MaxRatio))
            throw ECADLoadError(QStringLiteral("The DWF package holds more data than can be loaded: %1").arg(name));
        zip_file_t *file = zip_fopen_index(fZip, zip_uint64_t(index), 0);
        if (!file)
            throw ECADLoadError(QStringLiteral("The DWF package is damaged: %1").arg(name));
        // The closer closes the entry on every path, including the throws inside the loop.
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> closer(file, zip_fclose);
        QByteArray bytes;
        bytes.resize(qsizetype(st.size));
        uint64_t done = 0;
        // In slices, so that cancelling is heard and an entry that inflates past its stated size is caught.
        while (done < st.size) {
            CheckCancel(o);
            // Each slice is at most 4 MiB.
            const uint64_t slice = std::min<uint64_t>(st.size - done, uint64_t(1) << 22);
            const zip_int64_t got = zip_fread(file, bytes.data() + done, slice);
            // A zero or negative read before the stated size is reached means the entry is shorter
            // than claimed, or failed to inflate.
            if (got <= 0)
                throw ECADLoadError(QStringLiteral("The DWF package is damaged: %1").arg(name));
            done += uint64_t(got);
        }
        // One more byte must read as end of data. Any extra byte means the entry inflates past its
        // stated size.
        char extra = 0;
        if (zip_fread(file, &extra, 1) != 0)
            throw ECADLoadError(QStringLiteral("The DWF package is damaged: %1").arg(name));
        // Only entries read in full count towards the total.
        fTotal += st.size;
        return bytes;
    }

private:
    // Backslashes become slashes and leading slashes are dropped, so "\Sheets\a.w2d" is looked up
    // as "Sheets/a.w2d". An exact match is tried first, then a case-insensitive one.
    zip_int64_t locate(const QString &name) const
    {
        QString n = name;
        n.replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (n.startsWith(QLatin1Char('/')))
            n.remove(0, 1);
        const QByteArray utf8 = n.toUtf8();
        zip_int64_t index = zip_name_locate(fZip, utf8.constData(), 0);
        if (index < 0)
            index = zip_name_locate(fZip, utf8.constData(), ZIP_FL_NOCASE);
        return index;
    }

    zip_t *fZip = nullptr;
    // The limits and options are held by reference and must outlive the archive.
    const TDwfLimits &fLimits;
    const TLoadOptions &o;
    uint64_t fTotal = 0;
};

struct TResource
{
    QString Role, Mime, Href;
    QString Transform; // sixteen numbers: logical to paper units
};

struct TSheet
{
    QString Title;
    QString Type;
    // Pages without a plotOrder keep INT_MAX, so the stable sort puts them after the ordered pages
    // in manifest order.
    int Order = INT_MAX; // the page's own plot order; pages without one follow in manifest order
    int Position = 0;    // in the manifest
    std::vector<TResource> Resources;
    // From the descriptor.
    bool PaperKnown = false;
    double PaperWidth = 0, PaperHeight = 0; // inches
    // 1/25.4 when the descriptor's paper is in millimetres, otherwise 1.
    double UnitToInches = 1;                // of the paper units, which graphics transforms are given in
};

QString localName(const QXmlStreamReader &x)
{
    return x.name().toString();
}

void checkXml(const QXmlStreamReader &x, const QString &what)
{
    if (x.hasError())
        throw ECADLoadError(QStringLiteral("The DWF %1 cannot be read: %2").arg(what, x.errorString()));
}

// A missing attribute is read as an empty string.
TResource resource(const QXmlStreamReader &x)
{
    const QXmlStreamAttributes a = x.attributes();
    return {a.value(QLatin1String("role")).toString(), a.value(QLatin1String("mime")).toString(),
            a.value(QLatin1String("href")).toString(), a.value(QLatin1String("transform")).toString()};
}

// manifest.xml: the sections in package order, each with the resources it lists.
std::vector<TSheet> readManifest(const QByteArray &xml, const TDwfLimits &limits, const TLoadOptions &o)
{
    std::vector<TSheet> sections;
    QXmlStreamReader x(xml);
    // The depth counts open elements and is checked against MaxXmlDepth before anything deeper is
    // read.
    int depth = 0;
    bool inSection = false;
    while (!x.atEnd()) {
        const auto token = x.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > limits.MaxXmlDepth)
                throw ECADLoadError(QStringLiteral("The DWF manifest is nested too deeply"));
            const QString name = localName(x);
            if (name == QLatin1String("Section")) {
                TSheet s;
                s.Type = x.attributes().value(QLatin1String("type")).toString();
                s.Title = x.attributes().value(QLatin1String("title")).toString();
                s.Position = int(sections.size());
                sections.push_back(s);
                // Resources are only taken while inside a Section. The end of any Section clears
                // this flag.
                inSection = true;
            } else if (name == QLatin1String("Resource") && inSection) {
                // back() is valid here because inSection is only set after a section has been
                // pushed.
                sections.back().Resources.push_back(resource(x));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (localName(x) == QLatin1String("Section"))
                inSection = false;
        }
        if ((depth & 63) == 0)
            CheckCancel(o);
    }
    // readNext stops at the end of the document and also on an error, so a parse error is reported
    // here rather than inside the loop.
    checkXml(x, QStringLiteral("manifest"));
    return sections;
}

// A sheet's descriptor: its paper, plot order and graphics (with where they sit on the paper).
void readDescriptor(const QByteArray &xml, TSheet &sheet, const TDwfLimits &limits)
{
    QXmlStreamReader x(xml);
    int depth = 0;
    while (!x.atEnd()) {
        const auto token = x.readNext();
        // The depth is decremented for every end element, and incremented below only for start
        // elements.
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++depth > limits.MaxXmlDepth)
            throw ECADLoadError(QStringLiteral("The DWF sheet descriptor is nested too deeply"));
        const QString name = localName(x);
        const QXmlStreamAttributes a = x.attributes();
        if (name == QLatin1String("Page")) {
            bool ok = false;
            const int order = a.value(QLatin1String("plotOrder")).toInt(&ok);
            if (ok)
                sheet.Order = order;
            // The page's name is used only when the manifest gave the section no title.
            if (sheet.Title.isEmpty())
                sheet.Title = a.value(QLatin1String("name")).toString();
        } else if (name == QLatin1String("Paper")) {
            bool okW = false, okH = false;
            const double w = a.value(QLatin1String("width")).toDouble(&okW);
            const double h = a.value(QLatin1String("height")).toDouble(&okH);
            // Any units other than "mm" are taken as inches.
            const double unit = a.value(QLatin1String("units")).compare(QLatin1String("mm"), Qt::CaseInsensitive) == 0
                                    ? 1 / 25.4
                                    : 1;
            // A paper size is only accepted when both dimensions parse and lie strictly between 0
            // and 1e6.
            if (okW && okH && w > 0 && h > 0 && w < 1e6 && h < 1e6) {
                sheet.PaperKnown = true;
                sheet.PaperWidth = w * unit, sheet.PaperHeight = h * unit;
                sheet.UnitToInches = unit;
            }
        } else if (name.endsWith(QLatin1String("Resource")) && name != QLatin1String("Resources")) {
            sheet.Resources.push_back(resource(x));
        }
    }
    checkXml(x, QStringLiteral("sheet descriptor"));
}

bool isW2d(const TResource &r)
{
    // Either a matching mime type or a matching role is enough. Both are compared
    // case-insensitively.
    return r.Mime.compare(QLatin1String("application/x-w2d"), Qt::CaseInsensitive) == 0 ||
           r.Role.compare(QLatin1String("2d streaming graphics"), Qt::CaseInsensitive) == 0;
}

// "a b 0 0 c d 0 0 0 0 1 0 e f 0 1": row vectors, logical (x, y, 0, 1) times the matrix.
bool parseTransform(const QString &text, double unitToInches, TMatrix &m)
{
    // Only entries 0, 1, 4, 5, 12 and 13, the 2-D affine part, are used. For example, "0.5 0 0 0 0
    // 0.5 0 0 0 0 1 0 10 20 0 1" in mm gives A = D = 0.5/25.4, E = 10/25.4 and F = 20/25.4 inches.
    const QStringList t = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (t.size() != 16)
        return false;
    double v[16];
    for (int i = 0; i < 16; ++i) {
        bool ok = false;
        v[i] = t[i].toDouble(&ok);
        if (!ok || !std::isfinite(v[i]))
            return false;
    }
    m = {};
    m.A = v[0] * unitToInches, m.B = v[1] * unitToInches, m.C = v[4] * unitToInches, m.D = v[5] * unitToInches;
    m.E = v[12] * unitToInches, m.F = v[13] * unitToInches;
    TMatrix inverse;
    // The function returns false for a matrix that cannot be inverted, even though `m` has been
    // filled. The caller then falls back to placement.
    return m.Invert(inverse);
}

// Logical coordinates to 1/100 inch for a stream whose place was not given: by its own plot information, else its
// extents fitted to the paper.
TMatrix placement(const TW2dResult &r, double paperWidth, double paperHeight)
{
    if (r.TransformKnown)
        return TMatrix::Scale(100, 100) * r.LogicalToInches;
    // With no extents to fit, logical units are taken as inches.
    if (!r.HasExtents)
        return TMatrix::Scale(100, 100);
    const double w = r.Extents.Right - r.Extents.Left, h = r.Extents.Top - r.Extents.Bottom;
    // Example: extents 2200 by 1100 on unknown paper give pw = 11 and ph = 11 × 0.5 = 5.5. Then s
    // = min(11/2200, 5.5/1100) = 0.005, and the 2200 units end up 1100 hundredths wide.
    const double pw = paperWidth > 0 ? paperWidth : kDefaultSheetInches;
    const double ph = paperHeight > 0 ? paperHeight : kDefaultSheetInches * (w > 0 ? h / w : 1);
    double s = 1;
    if (w > 0 || h > 0)
        s = std::min(w > 0 ? pw / w : 1e300, h > 0 ? ph / h : 1e300);
    // Degenerate extents, where both w and h are zero, or a non-finite scale leave s at 1.
    if (!(s > 0) || !std::isfinite(s))
        s = 1;
    return TMatrix::Scale(100 * s, 100 * s) * TMatrix::Translate(-r.Extents.Left, -r.Extents.Bottom);
}

void noteDamage(TCADDrawing &d, const QString &sheet, const TW2dResult &w)
{
    if (w.Stopped)
        d.LoadNotes.append(QStringLiteral("%1: the sheet's graphics are damaged; what came before the damage is shown")
                               .arg(sheet));
}

int addLayout(TCADDrawing &d, const QString &name, int index)
{
    // Index 0 becomes *Model_Space, and index k becomes *Paper_Space(k-1). The return value is the
    // index of the block just pushed.
    TBlock b;
    b.Name = index == 0 ? QStringLiteral("*Model_Space") : QStringLiteral("*Paper_Space%1").arg(index - 1);
    b.IsLayoutBlock = true;
    d.Blocks.push_back(std::move(b));
    TLayout l;
    l.Name = name;
    l.Block = int(d.Blocks.size()) - 1;
    l.IsModel = index == 0;
    l.TabOrder = index;
    d.Layouts.push_back(l);
    return l.Block;
}

void finish(TCADDrawing &d)
{
    for (TLayout &l : d.Layouts)
        l.Empty = d.Blocks[size_t(l.Block)].Entities.empty();
    // When layer "0" is missing it is inserted at the front. Every entity's layer index is then
    // raised by one so it still names the same layer.
    if (d.LayerIndex(QStringLiteral("0")) < 0) {
        TLayer l;
        l.Name = QStringLiteral("0");
        d.Layers.insert(d.Layers.begin(), l);
        for (TBlock &b : d.Blocks)
            for (TEntity &e : b.Entities)
                ++e.Layer;
    }
    d.TileMode = false;
    // The first sheet is the active layout whenever there is one, since layout 0 is the model.
    d.ActivePaperLayout = d.Layouts.size() > 1 ? 1 : -1;
    // Invalidate drops whatever the drawing's cache holds, so counts, bounds and indexes are
    // rebuilt from the loaded blocks.
    d.Invalidate();
}

void readPackage(const QByteArray &bytes, qsizetype zipStart, TCADDrawing &d, const TLoadOptions &o,
                 const TDwfLimits &limits)
{
    // The archive covers the bytes from zipStart onwards. The bytes may carry a header before the
    // ZIP data.
    TZipArchive zip(bytes.constData() + zipStart, size_t(bytes.size() - zipStart), limits, o);
    bool found = false;
    const QByteArray manifest = zip.Read(QStringLiteral("manifest.xml"), &found);
    if (!found)
        throw ECADLoadError(QStringLiteral("The DWF package has no manifest"));
    std::vector<TSheet> sections = readManifest(manifest, limits, o);
    std::vector<TSheet> sheets;
    bool models = false;
    for (TSheet &s : sections) {
        // Model sections are skipped, but they are remembered so the error below can say why
        // nothing could be shown.
        if (s.Type.contains(QLatin1String("eModel"), Qt::CaseInsensitive)) {
            models = true;
            continue;
        }
        if (!s.Type.contains(QLatin1String("ePlot"), Qt::CaseInsensitive))
            continue;
        // The resources are copied because readDescriptor appends to s.Resources, which would
        // invalidate the loop's iterators.
        const std::vector<TResource> listed = s.Resources;
        for (const TResource &r : listed) {
            if (r.Role.compare(QLatin1String("descriptor"), Qt::CaseInsensitive) != 0)
                continue;
            bool has = false;
            const QByteArray xml = zip.Read(r.Href, &has);
            if (has)
                readDescriptor(xml, s, limits);
            else
                d.LoadNotes.append(QStringLiteral("%1: the package lacks the sheet's descriptor %2").arg(s.Title, r.Href));
        }
        sheets.push_back(s);
    }
    if (sheets.empty())
        throw ECADLoadError(models ? QStringLiteral("The DWF file holds only 3-D models, no 2-D sheet to show")
                                   : QStringLiteral("The DWF package holds no sheet"));
    // The sort is stable, so pages with the same plot order keep their manifest order.
    std::stable_sort(sheets.begin(), sheets.end(), [](const TSheet &a, const TSheet &b) { return a.Order < b.Order; });
    // The model layout is added first and stays empty. Sheets take blocks 1, 2 and so on, in plot
    // order.
    addLayout(d, QStringLiteral("Model"), 0);
    d.Version = QStringLiteral("06.00");
    for (size_t k = 0; k < sheets.size(); ++k) {
        const TSheet &s = sheets[k];
        const QString title = s.Title.trimmed().isEmpty() ? QStringLiteral("Sheet %1").arg(k + 1) : s.Title.trimmed();
        const int block = addLayout(d, title, int(k) + 1);
        // Hrefs are compared case-insensitively.
        QStringList done; // a stream listed by both the manifest and the descriptor is read once
        for (const TResource &r : s.Resources) {
            if (!isW2d(r) || done.contains(r.Href, Qt::CaseInsensitive))
                continue;
            done.append(r.Href);
            bool has = false;
            const QByteArray stream = zip.Read(r.Href, &has);
            if (!has) { // a sheet naming a stream the package lacks shows what it has
                d.LoadNotes.append(QStringLiteral("%1: the package lacks the sheet's graphics %2").arg(title, r.Href));
                continue;
            }
            // The entity limit holds for the drawing, not for each stream.
            TLoadOptions so = o;
            uint64_t made = 0;
            for (const TBlock &b : d.Blocks)
                made += b.Entities.size();
            // Example: with MaxEntities at 1000 and 600 entities already made, this stream may add
            // 400. Once the budget is spent, the allowance is 0.
            so.MaxEntities = o.MaxEntities > made ? o.MaxEntities - made : 0;
            TMatrix toInches;
            // With a usable transform, ReadW2d maps the stream straight to hundredths of an inch.
            // Otherwise the stream is read first and then fitted using its own extents.
            if (parseTransform(r.Transform, s.UnitToInches, toInches)) {
                const TMatrix toLayout = TMatrix::Scale(100, 100) * toInches;
                noteDamage(d, title, ReadW2d(stream, d, block, so, &toLayout));
            } else {
                const TW2dResult w = ReadW2d(stream, d, block, so);
                MapW2dBlock(d, block, w, placement(w, s.PaperWidth, s.PaperHeight));
                noteDamage(d, title, w);
            }
        }
        CheckCancel(o);
    }
}

void readSingleStream(const QByteArray &bytes, TCADDrawing &d, const TLoadOptions &o)
{
    addLayout(d, QStringLiteral("Model"), 0);
    const int block = addLayout(d, QStringLiteral("Sheet 1"), 1);
    const TW2dResult w = ReadW2d(bytes, d, block, o);
    d.Version = w.Version;
    // Loading only fails when nothing was read, the stream stopped, and it never reached its end.
    // A partial sheet is kept and noted as damaged.
    if (d.Blocks[size_t(block)].Entities.empty() && w.Stopped && !w.Ended)
        throw ECADLoadError(QStringLiteral("The DWF file is damaged: no drawing could be read from it"));
    // The paper size passed here is the one the stream reported itself.
    MapW2dBlock(d, block, w, placement(w, w.PaperWidth, w.PaperHeight));
    noteDamage(d, d.Layouts[1].Name, w);
}

} // namespace

void ReadDwf(const QByteArray &bytes, TCADDrawing &d, const TLoadOptions &options)
{
    ReadDwf(bytes, d, options, TDwfLimits{});
}

void ReadDwf(const QByteArray &bytes, TCADDrawing &d, const TLoadOptions &o, const TDwfLimits &limits)
{
    d.Format = QStringLiteral("DWF");
    d.Units = 0;
    const QByteArray head = bytes.left(16);
    // A file starting with a ZIP signature is a package with no header.
    if (head.startsWith("PK\x03\x04")) {
        readPackage(bytes, 0, d, o, limits);
    } else if (head.startsWith("(DWF V") && head.size() >= 12) {
        bool ok = false;
        // The five characters after "(DWF V" are read as the version, so "06.00" gives 6.
        const double version = head.mid(6, 5).toDouble(&ok);
        if (ok && version >= 6) {
            // From version 6 the ZIP must begin within the first 64 bytes, searching from byte 12.
            // Older versions are read as one graphics stream.
            const qsizetype zip = bytes.indexOf("PK\x03\x04", 12);
            if (zip < 0 || zip > 64)
                throw ECADLoadError(QStringLiteral("The DWF package is damaged: no ZIP data after its header"));
            readPackage(bytes, zip, d, o, limits);
        } else {
            readSingleStream(bytes, d, o);
        }
    } else if (head.startsWith("(W2D V")) {
        readSingleStream(bytes, d, o);
    } else {
        throw ECADLoadError(QStringLiteral("Not a DWF drawing"));
    }
    // finish runs on every path that returns normally.
    finish(d);
}

} // namespace cad
