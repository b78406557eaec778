// DXF, text and binary, release 12 to 2018: sections in file order, each record collected whole (its groups up to
// the next group 0) and then turned into an entity, a table entry or an object. Names and handles are resolved at
// the end, when everything they may point to has been read, so forward references work and dangling ones drop.

#include "platform/cad/dxf_stream.h"
#include "platform/cad/dxf_text.h"
#include "platform/cad/readers.h"
#include "platform/cad/spline.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

#include <QThread>

#include <sys/mman.h>
#include <unistd.h>

namespace cad {

namespace {

// Reads a DXF byte buffer into a TCADDrawing by walking its groups with one group of look-ahead.
// Run dispatches each SECTION by name, and the table, block and entity readers collect a record
// with readRecord before a builder for that kind turns it into points and side-table entries of a
// block. Entities reach their block through add, which checks the points, counts entities against
// the limit and marks the layer in use. Block names, image definitions, frozen-layer handles and
// layouts are only noted while reading, and finish resolves them. A large text entity section can
// instead be cut at record starts and read by several readers at once, each into a scratch drawing
// that appendPiece then splices into the real one in file order.
constexpr double kDeg = 3.14159265358979323846 / 180;

// Attributes any entity record may carry, read once per record by common() before the builder for
// the kind runs; when common() returns, Layer is an index into d.Layers.
struct TCommon
{
    int32_t Layer = 0;
    int32_t Colour = kColourByLayer;
    int32_t LineType = kLineTypeByLayer;
    int16_t Weight = kWeightByLayer;
    bool Invisible = false;
    bool Paper = false;
    bool Mirrored = false; // extrusion along -Z
};

// A POLYLINE whose VERTEX records are still arriving: polyline() fills the header, vertex()
// appends, and flushPolyline() builds the entity when SEQEND, another entity or a block boundary
// ends the sequence.
struct TPendingPolyline
{
    // Block the finished polyline goes to, taken from the header because the vertices carry none
    // of their own.
    int Block = -1;
    TEntity Entity;
    int Flags = 0;
    double Elevation = 0;
    std::vector<TFPoint> Vertices;
    // One bulge per vertex, for the arc from that vertex to the next; kept the same length as
    // Vertices.
    std::vector<double> Bulges;
    // Set by polyline() and cleared by flushPolyline(), so a VERTEX outside a sequence is dropped
    // and the flush builds at most one entity per header.
    bool Active = false;
};

// Arc points between two vertices of a polyline with a bulge; the start point is not added.
void AddBulge(const TFPoint &a, const TFPoint &b, double bulge, std::vector<TFPoint> &out)
{
    // Non-finite, near-zero or very large bulges give a straight segment to b; a very large bulge
    // would bring 4·atan(bulge) close to a full turn, where sin(|sweep|/2) nears zero and the
    // radius grows without bound.
    if (!std::isfinite(bulge) || std::abs(bulge) < 1e-12 || std::abs(bulge) > 1e6) {
        out.push_back(b);
        return;
    }
    const double dx = b.X - a.X, dy = b.Y - a.Y, chord = std::hypot(dx, dy);
    // Coincident vertices: the radius below would divide by zero.
    if (chord == 0) {
        out.push_back(b);
        return;
    }
    // The bulge is the tangent of a quarter of the included angle, so the sweep is four times its
    // arctangent and keeps its sign; bulge 1 gives a counter-clockwise half turn.
    const double sweep = 4 * std::atan(bulge);
    // Radius from the chord and the half-angle. Example: a=(0,0), b=(2,0) and bulge 1 give sweep π
    // and r = 2 / (2·sin(π/2)) = 1.
    const double r = chord / (2 * std::sin(std::abs(sweep) / 2));
    // Centre on the chord's left for positive bulges below a half turn, at this signed distance from its middle.
    const double off = chord / 2 * (1 - bulge * bulge) / (2 * bulge);
    // The offset runs along the chord's left normal (-dy, dx)/chord; in the example off = 1·0/2 =
    // 0, so the centre is the midpoint (1,0).
    const double cx = (a.X + b.X) / 2 - dy / chord * off;
    const double cy = (a.Y + b.Y) / 2 + dx / chord * off;
    // Angle of a seen from the centre, where the arc starts: π in the example, so the arc sweeps
    // from π to 2π and passes through (1,-1).
    const double sa = std::atan2(a.Y - cy, a.X - cx);
    std::vector<TFPoint> arc;
    if (sweep > 0)
        ArcPoints({cx, cy, a.Z}, r, r, 0, sa, sa + sweep, arc);
    else {
        // A negative sweep is generated over the same angles in increasing order, from sa+sweep up
        // to sa, and then reversed so it still runs from a to b.
        ArcPoints({cx, cy, a.Z}, r, r, 0, sa + sweep, sa, arc);
        std::reverse(arc.begin(), arc.end());
    }
    // Too few points for a segment: the straight chord is used instead.
    if (arc.size() < 2) {
        out.push_back(b);
        return;
    }
    // The last point is set to b exactly so that rounding in the arc's cosines and sines leaves no
    // gap before the next segment; the first is skipped because the caller already holds a.
    arc.back() = b;
    out.insert(out.end(), arc.begin() + 1, arc.end());
}

// Upper-cases byte by byte through std::toupper in the current C locale; used for handles and for
// case-blind names.
std::string upper(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Binary chunk groups (310): a binary file stores the raw bytes, a text file stores the same bytes
// as hexadecimal digits, which fromHex turns back into bytes.
QByteArray hexBytes(const TGroup &g)
{
    if (g.Binary)
        return QByteArray(g.Text.data(), qsizetype(g.Text.size()));
    return QByteArray::fromHex(QByteArray(g.Text.data(), qsizetype(g.Text.size())));
}

// Room in a block's arrays for what `bytes` of entity records can hold at most (no record is shorter than these
// shares of it). Reserved memory that stays unused is never touched, so it costs address space only.
void reserveBlock(TBlock &b, size_t bytes, uint64_t maxEntities)
{
    // Example: 96,000,000 bytes of records reserve at most 2,000,000 entities, 4,000,000 points,
    // 750,000 texts and 1,000,000 curves, each lowered to the entity limit (points to four times
    // it).
    b.Entities.reserve(std::min<size_t>(bytes / 48, maxEntities));
    b.Points.reserve(std::min<size_t>(bytes / 24, size_t(maxEntities) * 4));
    b.Texts.reserve(std::min<size_t>(bytes / 128, maxEntities));
    b.Curves.reserve(std::min<size_t>(bytes / 96, maxEntities));
    // The advice comes after reserving so it covers the final buffers; growing past capacity would
    // move an array to memory the advice never reached.
    AdviseHugePages(b.Entities.data(), b.Entities.capacity() * sizeof(TEntity));
    AdviseHugePages(b.Points.data(), b.Points.capacity() * sizeof(TFPoint));
    AdviseHugePages(b.Texts.data(), b.Texts.capacity() * sizeof(TText));
    AdviseHugePages(b.Curves.data(), b.Curves.capacity() * sizeof(TCurve));
}

// Holds the stream position and all name maps of one read, and Run drives it once. An instance
// made with the piece constructor reads part of the entity section on another thread into its own
// scratch drawing.
class TDxfReader
{
public:
    // Reader over the whole file, filling d; o is held by reference, so it must outlive the
    // reader.
    TDxfReader(const QByteArray &bytes, TCADDrawing &d, const TLoadOptions &o)
        : fIn(bytes.constData(), size_t(bytes.size())), d(d), o(o)
    {
    }
    // A reader of one piece of the entity section, [data, data + size), into `scratch`, knowing the tables `parent`
    // has read.
    TDxfReader(const TDxfReader &parent, const char *data, size_t size, TCADDrawing &scratch)
        : fIn(data, size), d(scratch), o(parent.o), fText(parent.fText), fVersion(parent.fVersion),
          fLayerByName(parent.fLayerByName), fLineTypeByName(parent.fLineTypeByName),
          fBlockByName(parent.fBlockByName), fModelBlock(parent.fModelBlock), fPaperBlock(parent.fPaperBlock)
    {
    }
    void Run();

private:
    // Stream with one group of look-ahead.
    bool peek()
    {
        // fG is refilled only when no group is held, so repeated peeks return the same group until
        // take() consumes it.
        if (!fHave)
            fHave = fIn.Next(fG);
        return fHave;
    }
    TGroup take()
    {
        peek();
        fHave = false;
        return fG;
    }
    // Groups of the record whose group 0 was just taken, up to the next group 0.
    void readRecord()
    {
        // Stops with the next group 0 peeked but not taken, so the caller's loop sees it as the
        // start of the next record; fRec is reused for every record.
        fRec.clear();
        while (peek() && fG.Code != 0)
            fRec.push_back(take());
    }

    void header();
    void tables();
    void blocks();
    // Entities up to the section's end; true when its ENDSEC was read (not the end of the data).
    bool entities(int block);
    // The entity section in pieces on several threads; false (nothing read) when the section is to be read here.
    bool parallelEntities();
    void appendPiece(TDxfReader &piece);
    void objects();
    void skipSection();
    void reserveModelSpace();
    void finish();

    void entity(std::string_view kind, int block);
    TCommon common();
    QString text(std::string_view raw) const { return fText.Decode(raw); }
    // The same, sharing one string among the many entities that hold the same short text (dimension values, tags,
    // block and pattern names): one decoding and no allocation for each repeat.
    QString sharedText(std::string_view raw);
    int layerFor(std::string_view raw);
    int lineTypeFor(std::string_view raw);
    // The text style of that name (any case), -1 for none.
    int styleFor(std::string_view raw);
    int blockFor(const QString &name, bool create);
    void flushPolyline();
    uint32_t add(int block, TEntity e, const TFPoint *pts, size_t n);
    uint32_t add(int block, TEntity e, const std::vector<TFPoint> &pts) { return add(block, e, pts.data(), pts.size()); }
    uint32_t add(int block, TEntity e, std::initializer_list<TFPoint> pts) { return add(block, e, pts.begin(), pts.size()); }
    TEntity base(const TCommon &c, TEntityKind kind) const;

    void line(int block, const TCommon &c, TEntityKind kind);
    void curve(int block, const TCommon &c, TEntityKind kind);
    void lwpolyline(int block, const TCommon &c);
    void polyline(int block, const TCommon &c);
    void vertex();
    void spline(int block, const TCommon &c);
    void textEntity(int block, const TCommon &c, TEntityKind kind);
    void mtext(int block, const TCommon &c);
    void insert(int block, const TCommon &c, TEntityKind kind);
    void hatch(int block, const TCommon &c);
    void corners(int block, const TCommon &c, TEntityKind kind);
    void viewport(int block, const TCommon &c);
    void image(int block, const TCommon &c, TEntityKind kind);
    void proxy(int block, const TCommon &c);

    TDxfStream fIn;
    // The look-ahead group, valid while fHave is set.
    TGroup fG;
    bool fHave = false;
    // Groups of the current record; the builder for the kind reads them, and common() reads them
    // again for the shared attributes.
    std::vector<TGroup> fRec;
    TCADDrawing &d;
    const TLoadOptions &o;
    TDxfTextDecoder fText;
    int fVersion = 1009; // AC1009 = release 12
    // Entities added by this reader, checked against MaxEntities on each add and summed over the
    // pieces of a parallel read.
    uint64_t fEntities = 0;

    // fLayerByName is keyed by the name bytes exactly as the file spells them, fLayerByHandle by
    // the upper-cased LAYER handle, fLineTypeByName by the upper-cased name.
    std::unordered_map<std::string, int> fLayerByName, fLineTypeByName, fLayerByHandle;
    std::unordered_map<std::string, int> fBlockByName;     // upper-case names
    std::unordered_map<std::string, std::string> fRecordName; // block record handle -> name
    std::unordered_map<std::string, int> fImageDefByHandle;
    // Transparent hash, so fSharedTexts can be searched with a string_view without building a
    // std::string for each lookup.
    struct THashText
    {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // Short raw texts mapped to their decoded strings; cleared whenever the decoder changes,
    // because a byte string decodes differently under another code page.
    std::unordered_map<std::string, QString, THashText, std::equal_to<>> fSharedTexts;
    // Raw name and index of the last layer looked up, so a run of entities on one layer skips the
    // map.
    std::string fLastLayerRaw;
    int fLastLayer = -1;
    std::string fLastStyleRaw;
    int fLastStyle = -2; // none looked up yet
    // Deferred reference: the insert's block is found by name in finish(), once every BLOCK has
    // been read.
    struct TNamed { int Block; uint32_t Insert; QString Name; };
    std::vector<TNamed> fInsertNames;
    // An image's IMAGEDEF handle, resolved in finish() after the OBJECTS section.
    struct TImageRef { int Block; uint32_t Image; std::string Handle; };
    std::vector<TImageRef> fImageRefs;
    // LAYOUT objects as read, with their tab order and the handle of the owning block record,
    // turned into TLayout entries in finish().
    struct TLayoutRec { QString Name; int Tab; std::string Record; };
    std::vector<TLayoutRec> fLayouts;
    // A viewport's frozen-layer handles (group 331), matched against LAYER handles in finish().
    struct TVpFrozen { int Block; uint32_t Viewport; std::vector<std::string> Handles; };
    std::vector<TVpFrozen> fVpFrozen;
    TPendingPolyline fPoly;
    // The layout blocks every entity outside a block goes to, made first and never renumbered.
    int fModelBlock = 0, fPaperBlock = 1;
    // Block and Inserts index of the insert that the following ATTRIB records attach to;
    // fLastInsert is -1 when the last record was neither an insert nor an attribute.
    int fLastInsertBlock = -1;
    int64_t fLastInsert = -1;
    // Running number for the names of proxy graphics blocks.
    int fProxyBlocks = 0;
    // View of the *ACTIVE viewport table entry, given to the model layout; a height of 0 means
    // none was found.
    TFPoint fActiveCentre;
    double fActiveHeight = 0, fActiveAspect = 1;
};

void TDxfReader::Run()
{
    // Windows-1252 until the header names another code page or a release that stores UTF-8.
    fText.Setup("ANSI_1252", false);
    // Found or created by name, so BLOCK records with these names later fill these blocks instead
    // of adding new ones.
    fModelBlock = blockFor(QStringLiteral("*Model_Space"), true);
    fPaperBlock = blockFor(QStringLiteral("*Paper_Space"), true);
    bool sawSection = false, sawEof = false;
    while (peek()) {
        // Checked once per top-level group; the section readers check again for each record.
        CheckCancel(o);
        const TGroup g = take();
        // Group 999 is a comment and may stand between sections.
        if (g.Code == 999)
            continue;
        if (g.Code != 0)
            throw ECADLoadError(QStringLiteral("Invalid DXF file: section expected at line %1").arg(fIn.Line()));
        if (g.Is("EOF")) {
            sawEof = true;
            break;
        }
        if (!g.Is("SECTION"))
            throw ECADLoadError(QStringLiteral("Invalid DXF file: section expected at line %1").arg(fIn.Line()));
        // The section name must follow SECTION directly, as group 2.
        const TGroup name = take();
        if (name.Code != 2)
            throw ECADLoadError(QStringLiteral("Invalid DXF file: section name expected at line %1").arg(fIn.Line()));
        sawSection = true;
        if (name.Is("HEADER"))
            header();
        else if (name.Is("TABLES"))
            tables();
        else if (name.Is("BLOCKS"))
            blocks();
        else if (name.Is("ENTITIES")) {
            // A false return leaves the stream where it was, so the section is then read here from
            // its first record.
            if (!parallelEntities()) {
                reserveModelSpace();
                entities(-1);
            }
        }
        else if (name.Is("OBJECTS"))
            objects();
        else
            skipSection();
    }
    if (!sawSection)
        throw ECADLoadError(QStringLiteral("Not a DXF file"));
    (void)sawEof; // a missing EOF marker loses nothing that was read
    // Runs even when EOF is missing, so whatever was read still gets its references resolved.
    finish();
}

// Room for what the file's size says model space can hold at most, so that a large drawing is not copied again and
// again as its arrays grow.
void TDxfReader::reserveModelSpace()
{
    // The size of the whole file is the bound, since the entity section cannot be larger.
    reserveBlock(d.Blocks[size_t(fModelBlock)], fIn.Size(), o.MaxEntities);
}

void TDxfReader::skipSection()
{
    // An unknown section is passed over group by group up to its ENDSEC; with no ENDSEC the rest
    // of the data is consumed.
    while (peek()) {
        const TGroup g = take();
        if (g.Code == 0 && g.Is("ENDSEC"))
            return;
    }
}

void TDxfReader::header()
{
    // Name of the current header variable (group 9); the value groups after it are matched against
    // it.
    std::string var;
    while (peek()) {
        const TGroup g = take();
        if (g.Code == 0) {
            if (g.Is("ENDSEC"))
                return;
            continue;
        }
        if (g.Code == 9) {
            var = std::string(g.Text);
            continue;
        }
        if (var == "$ACADVER" && g.Code == 1) {
            // Example: AC1015 gives fVersion 1015; a value that does not start with AC leaves the
            // version as it was.
            d.Version = QString::fromLatin1(g.Text.data(), qsizetype(g.Text.size())).trimmed();
            if (d.Version.startsWith(QLatin1String("AC")))
                fVersion = d.Version.mid(2).toInt();
            // From 1021 on, texts are UTF-8 and $DWGCODEPAGE is ignored; earlier files decode
            // through their code page.
            if (fVersion >= 1021)
                fText.Setup("UTF8", true);
            // Texts decoded under the old setting must not be handed out again.
            fSharedTexts.clear();
        } else if (var == "$DWGCODEPAGE" && g.Code == 3 && fVersion < 1021) {
            fText.Setup(g.Text, false);
            fSharedTexts.clear();
        } else if (var == "$INSUNITS" && g.Code == 70) {
            // The raw unit code, passed on as the file has it.
            d.Units = g.I();
        } else if (var == "$TILEMODE" && g.Code == 70) {
            d.TileMode = g.I() != 0;
        }
    }
}

QString TDxfReader::sharedText(std::string_view raw)
{
    // Only texts up to 64 bytes are shared, and at most 65,536 of them; past that each text is
    // decoded anew, so a file of many distinct values cannot grow the map without bound.
    constexpr size_t kLongest = 64, kMost = 1 << 16;
    if (raw.size() > kLongest)
        return text(raw);
    if (auto it = fSharedTexts.find(raw); it != fSharedTexts.end())
        return it->second;
    QString decoded = text(raw);
    if (fSharedTexts.size() < kMost)
        fSharedTexts.emplace(std::string(raw), decoded);
    return decoded;
}

int TDxfReader::layerFor(std::string_view raw)
{
    // fLastLayer starts at -1, so the first call never matches the empty fLastLayerRaw.
    if (fLastLayer >= 0 && raw == fLastLayerRaw)
        return fLastLayer;
    std::string key(raw);
    auto it = fLayerByName.find(key);
    int index;
    if (it != fLayerByName.end())
        index = it->second;
    else {
        // A name that no LAYER entry holds is looked up once more by its decoded name, or else
        // added as a layer with default settings. In a piece of a parallel read this grows the
        // scratch layer list, which sends the whole section back to one thread.
        const QString name = text(raw);
        index = d.LayerIndex(name);
        if (index < 0) {
            TLayer l;
            l.Name = name;
            d.Layers.push_back(l);
            index = int(d.Layers.size()) - 1;
        }
        // The raw spelling is remembered either way, so the decoding and the search run once per
        // spelling.
        fLayerByName.emplace(key, index);
    }
    fLastLayerRaw = std::move(key);
    fLastLayer = index;
    return index;
}

int TDxfReader::lineTypeFor(std::string_view raw)
{
    const std::string u = upper(raw);
    // Example: ByLayer, BYLAYER and bylayer all give kLineTypeByLayer.
    if (u == "BYLAYER")
        return kLineTypeByLayer;
    if (u == "BYBLOCK")
        return kLineTypeByBlock;
    if (u == "CONTINUOUS" || u.empty())
        return kLineTypeContinuous;
    // A name the LTYPE table does not hold draws as continuous.
    auto it = fLineTypeByName.find(u);
    return it == fLineTypeByName.end() ? kLineTypeContinuous : it->second;
}

int TDxfReader::styleFor(std::string_view raw)
{
    // Texts of a drawing mostly share one style: the last one found is kept with its name as the file spells it.
    if (fLastStyle >= -1 && raw == fLastStyleRaw)
        return fLastStyle;
    const QString name = text(raw);
    int index = -1;
    // Case-blind search by decoded name; the last match in table order wins.
    for (size_t i = 0; i < d.TextStyles.size(); ++i)
        if (d.TextStyles[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            index = int(i);
    fLastStyleRaw.assign(raw);
    fLastStyle = index;
    return index;
}

int TDxfReader::blockFor(const QString &name, bool create)
{
    // Keys are upper-cased, so blocks whose names differ only in case are one block.
    const std::string key = name.toUpper().toStdString();
    auto it = fBlockByName.find(key);
    if (it != fBlockByName.end())
        return it->second;
    if (!create)
        return -1;
    TBlock b;
    b.Name = name;
    // A prefix test, so numbered spaces such as *Paper_Space0 also count as layout blocks.
    b.IsLayoutBlock = name.startsWith(QLatin1String("*Model_Space"), Qt::CaseInsensitive) ||
                      name.startsWith(QLatin1String("*Paper_Space"), Qt::CaseInsensitive);
    d.Blocks.push_back(std::move(b));
    const int index = int(d.Blocks.size()) - 1;
    fBlockByName.emplace(key, index);
    return index;
}

void TDxfReader::tables()
{
    while (peek()) {
        CheckCancel(o);
        const TGroup g = take();
        if (g.Code != 0)
            continue;
        if (g.Is("ENDSEC"))
            return;
        // Every record, TABLE and ENDTAB included, is read whole; kinds not handled below are
        // dropped with their groups.
        readRecord();
        if (g.Is("LAYER")) {
            TLayer l;
            std::string raw, handle;
            // Colour 7 applies when the entry has no group 62.
            int colour = 7;
            int32_t trueColour = -1;
            for (const TGroup &r : fRec) {
                switch (r.Code) {
                case 2: raw = std::string(r.Text); l.Name = text(r.Text); break;
                case 5: handle = upper(r.Text); break;
                case 62: colour = r.I(); break;
                case 420: trueColour = r.I() & 0xFFFFFF; break;
                case 6: l.LineType = lineTypeFor(r.Text); break;
                case 370: l.LineWeight = int16_t(std::clamp(r.I(), -3, 211)); break;
                case 70: l.Frozen = (r.I() & 1) != 0; break;
                case 290: l.Plot = r.I() != 0; break;
                }
            }
            // A negative colour number marks the layer off, and its absolute value, clamped to
            // 1..255, is the colour. Example: -5 gives an invisible layer of colour 5; a 420 true
            // colour replaces the number.
            l.Visible = colour >= 0;
            l.Colour = trueColour >= 0 ? (kTrueColour | trueColour) : std::clamp(std::abs(colour), 1, 255);
            // A layer's own line type ends as a real entry or continuous: any negative value other
            // than kLineTypeContinuous becomes continuous.
            if (l.LineType < 0 && l.LineType != kLineTypeContinuous)
                l.LineType = kLineTypeContinuous;
            if (fLayerByName.count(raw))
                continue; // a repeated name keeps the first entry
            d.Layers.push_back(l);
            const int index = int(d.Layers.size()) - 1;
            fLayerByName.emplace(raw, index);
            // Handles are kept only for the frozen-layer references of viewports, resolved in
            // finish().
            if (!handle.empty())
                fLayerByHandle.emplace(handle, index);
        } else if (g.Is("LTYPE")) {
            TLineType t;
            for (const TGroup &r : fRec) {
                if (r.Code == 2)
                    t.Name = text(r.Text);
                else if (r.Code == 3)
                    t.Description = text(r.Text);
                else if (r.Code == 49) {
                    const double v = r.D();
                    // A non-finite or huge dash length is left out of the pattern instead of
                    // rejecting the line type.
                    if (std::isfinite(v) && std::abs(v) < 1e12)
                        t.Dashes.push_back(v);
                }
            }
            const std::string key = t.Name.toUpper().toStdString();
            // A repeated name, in any case, keeps the first entry.
            if (fLineTypeByName.count(key))
                continue;
            d.LineTypes.push_back(t);
            fLineTypeByName.emplace(key, int(d.LineTypes.size()) - 1);
        } else if (g.Is("STYLE")) {
            TTextStyle s;
            int flags = 0;
            for (const TGroup &r : fRec) {
                switch (r.Code) {
                case 2: s.Name = text(r.Text); break;
                case 3: s.FontFile = text(r.Text); break;
                case 4: s.BigFontFile = text(r.Text); break;
                case 40: s.Height = r.D(); break;
                case 41: s.WidthFactor = r.D(); break;
                case 50: s.Oblique = r.D() * kDeg; break;
                case 70: flags = r.I(); break;
                }
            }
            if (!(flags & 1)) { // shape files are not text styles
                // Holds the style's width and slant to what can be drawn; see SaneTextShape.
                SaneTextShape(s.WidthFactor, s.Oblique);
                d.TextStyles.push_back(s);
                // Empties styleFor's cache, since a new style can change what a name resolves to.
                fLastStyle = -2;
            }
        } else if (g.Is("VPORT")) {
            bool active = false;
            TFPoint c;
            double h = 0, aspect = 1;
            for (const TGroup &r : fRec) {
                switch (r.Code) {
                case 2: active = upper(r.Text) == "*ACTIVE"; break;
                case 12: c.X = r.D(); break;
                case 22: c.Y = r.D(); break;
                case 40: h = r.D(); break;
                case 41: aspect = r.D(); break;
                }
            }
            // The first *ACTIVE entry with a finite, non-zero height is kept; a non-positive
            // aspect ratio becomes 1.
            if (active && fActiveHeight == 0 && SanePoint(c) && std::isfinite(h) && std::isfinite(aspect)) {
                fActiveCentre = c;
                fActiveHeight = h;
                fActiveAspect = aspect > 0 ? aspect : 1;
            }
        } else if (g.Is("BLOCK_RECORD")) {
            std::string handle, name;
            for (const TGroup &r : fRec) {
                if (r.Code == 5)
                    handle = upper(r.Text);
                else if (r.Code == 2)
                    name = std::string(r.Text);
            }
            // Block record handle mapped to its raw name, which finish() uses to tie LAYOUT
            // objects to their blocks; a repeated handle keeps the last name.
            if (!handle.empty())
                fRecordName[handle] = name;
        }
    }
}

void TDxfReader::blocks()
{
    // The block being filled; -1 between ENDBLK and the next BLOCK.
    int current = -1;
    while (peek()) {
        CheckCancel(o);
        const TGroup g = take();
        if (g.Code != 0)
            continue;
        if (g.Is("ENDSEC"))
            break;
        if (g.Is("BLOCK")) {
            // A POLYLINE left open without SEQEND is finished in the block it began in, before the
            // block changes.
            flushPolyline();
            readRecord();
            QString name;
            TFPoint base;
            int flags = 0;
            QString path;
            for (const TGroup &r : fRec) {
                switch (r.Code) {
                case 2: name = text(r.Text); break;
                case 10: base.X = r.D(); break;
                case 20: base.Y = r.D(); break;
                case 30: base.Z = r.D(); break;
                case 70: flags = r.I(); break;
                case 1: path = text(r.Text); break;
                }
            }
            // An unnamed block gets a made-up *U name numbered by the current block count, so it
            // is still stored.
            if (name.isEmpty())
                name = QStringLiteral("*U%1").arg(d.Blocks.size());
            current = blockFor(name, true);
            TBlock &b = d.Blocks[size_t(current)];
            // An insane base point is replaced by the origin.
            b.Base = SanePoint(base) ? base : TFPoint{};
            // Bit 4 of the block flags marks an external reference; its path (group 1) is kept
            // only then.
            b.IsXRef = (flags & 4) != 0;
            b.XRefPath = b.IsXRef ? path : QString();
            continue;
        }
        if (g.Is("ENDBLK")) {
            flushPolyline();
            readRecord();
            current = -1;
            continue;
        }
        // Records outside any block are read and dropped.
        if (current < 0) {
            readRecord();
            continue;
        }
        // entity() reads the record's groups itself.
        entity(g.Text, current);
    }
    flushPolyline();
}

bool TDxfReader::entities(int block)
{
    bool ended = false;
    while (peek()) {
        CheckCancel(o);
        const TGroup g = take();
        if (g.Code != 0)
            continue;
        if (g.Is("ENDSEC")) {
            ended = true;
            break;
        }
        // With block -1, each entity goes to model or paper space by its group 67.
        entity(g.Text, block);
    }
    // A polyline still open at the end of the section is finished here.
    flushPolyline();
    return ended;
}

namespace {

// One line of text DXF without its line break; *next is where the following line starts, or end
// after the last line. A trailing CR is removed so CRLF files compare the same.
std::string_view lineAt(const char *p, const char *end, const char **next)
{
    const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
    *next = nl ? nl + 1 : end;
    std::string_view line(p, size_t((nl ? nl : end) - p));
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// The first line start at or after `from` where an entity record surely begins: a line "0" followed by a line that
// starts with a letter. Had the "0" been a value, the letter line would be a group code, which no readable file
// has; so a reader in step with the file reads the "0" as a group code too. Records that continue the one before
// them (vertices, attributes, the end of a sequence) are passed over, so that a piece starts with nothing pending.
const char *recordStart(const char *from, const char *begin, const char *end)
{
    const char *p = from;
    // A start in mid-line moves to the next line start, since group code lines and value lines
    // alternate.
    if (p > begin && p[-1] != '\n') {
        p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!p)
            return nullptr;
        ++p;
    }
    while (p < end) {
        const char *next;
        std::string_view code = lineAt(p, end, &next);
        // Group code lines may be padded with spaces or tabs; the trimmed text must be exactly 0.
        while (!code.empty() && (code.front() == ' ' || code.front() == '\t'))
            code.remove_prefix(1);
        while (!code.empty() && (code.back() == ' ' || code.back() == '\t'))
            code.remove_suffix(1);
        // next < end keeps a final 0 that has no line after it from being taken.
        if (code == "0" && next < end) {
            const char *after;
            const std::string_view kind = lineAt(next, end, &after);
            // Example: a padded 0 followed by LINE is a start; 0 followed by VERTEX is not, and
            // the search goes on to a later record.
            if (!kind.empty() && std::isalpha(static_cast<unsigned char>(kind.front())) && kind != "VERTEX" &&
                kind != "SEQEND" && kind != "ATTRIB")
                return p;
        }
        p = next;
    }
    return nullptr;
}

// Which side table an entity's Data indexes.
enum class TSide { None, Curves, Texts, Inserts, Hatches, Images, Viewports };

// The enum's order is also the order of the offset array built in appendPiece, so the two must
// change together.
TSide sideOf(TEntityKind k)
{
    switch (k) {
    case TEntityKind::Circle:
    case TEntityKind::Arc:
    case TEntityKind::Ellipse: return TSide::Curves;
    case TEntityKind::Text:
    case TEntityKind::Attrib:
    case TEntityKind::AttDef:
    case TEntityKind::MText: return TSide::Texts;
    case TEntityKind::Insert:
    case TEntityKind::Dimension:
    case TEntityKind::Table:
    case TEntityKind::Proxy: return TSide::Inserts;
    case TEntityKind::Hatch: return TSide::Hatches;
    case TEntityKind::Image:
    case TEntityKind::Wipeout: return TSide::Images;
    case TEntityKind::Viewport: return TSide::Viewports;
    default: return TSide::None;
    }
}

// Moves elements to the end of `to`, so their strings and vectors change owner instead of being
// copied; `from` keeps moved-from elements.
template <class T> void appendMoved(std::vector<T> &to, std::vector<T> &from)
{
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

} // namespace

bool TDxfReader::parallelEntities()
{
    const size_t piece = o.ParallelPieceBytes;
    // A binary file, a group already held in look-ahead (the stream's position would then lie past
    // the first record) or a zero piece size keeps the read on this thread.
    if (fIn.IsBinary() || fHave || piece == 0)
        return false;
    // The rest of the section's text, from the first record after the section name to the end of
    // the data.
    const char *begin = fIn.Data() + fIn.Position(), *end = fIn.Data() + fIn.Size();
    // Less than two pieces' worth of text is not split.
    if (size_t(end - begin) < 2 * piece)
        return false;
    std::vector<const char *> cuts{begin};
    // Each cut falls at the first record start at or after its target, the next target lying one
    // piece size past the last cut. Example: 64 MB pieces over 200 MB give cuts near 0, 64, 128
    // and 192 MB, four pieces with the last of 8 MB.
    for (const char *target = begin + piece; target < end;) {
        const char *at = recordStart(target, begin, end);
        if (!at)
            break;
        // A cut no later than the previous one would make an empty piece, so it is not added.
        if (at > cuts.back())
            cuts.push_back(at);
        target = at + piece;
    }
    cuts.push_back(end);
    const size_t n = cuts.size() - 1;
    if (n < 2)
        return false;

    // Each piece reads into a drawing of its own that starts with copies of the tables read so far; what would
    // change them (a layer no table names, a proxy's graphics block) sends the whole section back to one thread.
    struct TPiece
    {
        TCADDrawing Scratch;
        std::unique_ptr<TDxfReader> Reader;
        bool Ended = false;
        std::exception_ptr Error;
    };
    std::vector<TPiece> pieces(n);
    // Enough empty blocks that the model and paper block numbers index the same blocks in every
    // scratch drawing.
    const size_t blocks = size_t(std::max(fModelBlock, fPaperBlock)) + 1;
    for (size_t i = 0; i < n; ++i) {
        TPiece &p = pieces[i];
        // Copies of layers and text styles, so layer indices and style lookups in a piece agree
        // with the main drawing.
        p.Scratch.Layers = d.Layers;
        p.Scratch.TextStyles = d.TextStyles;
        p.Scratch.Blocks.resize(blocks);
        p.Reader = std::make_unique<TDxfReader>(*this, cuts[i], size_t(cuts[i + 1] - cuts[i]), p.Scratch);
    }
    std::atomic<size_t> next{0};
    std::atomic<size_t> endedIn{n}; // the first piece known to hold the section's ENDSEC
    const auto work = [&] {
        // Pieces are handed out by a shared counter, so each is read by exactly one thread.
        for (size_t i; (i = next.fetch_add(1)) < n;) {
            if (i > endedIn.load())
                continue; // past the section's end: never used
            TPiece &p = pieces[i];
            try {
                // Room reserved for this piece's own byte count.
                reserveBlock(p.Scratch.Blocks[size_t(fModelBlock)], size_t(cuts[i + 1] - cuts[i]), o.MaxEntities);
                // A piece that reads ENDSEC stops there; one without it reads to its end.
                p.Ended = p.Reader->entities(-1);
                // Lowers endedIn to this piece's index unless a smaller one is already there; on
                // failure the weak exchange reloads `at` and the loop tries again.
                for (size_t at = endedIn.load(); p.Ended && i < at && !endedIn.compare_exchange_weak(at, i);) {
                }
            } catch (...) {
                // A fault is stored, not thrown across threads; the merge below decides what it
                // means.
                p.Error = std::current_exception();
            }
        }
    };
    // At most eight threads and never more than pieces; the calling thread is one of them.
    const size_t threads = std::min<size_t>(n, size_t(std::clamp(QThread::idealThreadCount(), 1, 8)));
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread &t : pool)
        t.join();

    // The pieces up to the one holding ENDSEC make the section.
    size_t used = n, bytes = 0, lines = 0;
    // The count starts from what this reader had added before the section.
    uint64_t entityCount = fEntities;
    for (size_t i = 0; i < n; ++i) {
        TPiece &p = pieces[i];
        if (p.Error)
            return false; // read again on one thread, which reports the fault where it is
        // A piece that added a layer (an unknown layer name) or a block (proxy graphics) cannot be
        // spliced, as its new indices would clash with the main drawing's.
        if (p.Scratch.Layers.size() != d.Layers.size() || p.Scratch.Blocks.size() != blocks)
            return false;
        entityCount += p.Reader->fEntities;
        // Bytes the stream must skip: the whole piece, or in the ending piece only the part up to
        // where its reader stopped after ENDSEC.
        bytes += p.Ended ? p.Reader->fIn.Position() : size_t(cuts[i + 1] - cuts[i]);
        // Line counts add up so that error messages after the section report the right line.
        lines += p.Reader->fIn.Line();
        if (p.Ended) {
            used = i + 1;
            break;
        }
    }
    // Over the entity limit in total: reading on one thread then throws the limit error at the
    // entity that passes it.
    if (entityCount > o.MaxEntities)
        return false;
    // Skipped kinds are kept by first sight, up to 64 kinds; pieces that together see more go back to one thread,
    // where the order of first sights is known.
    size_t kinds = d.SkippedKinds.size();
    // Example: with 60 kinds already kept and 5 new ones seen across the pieces, 65 > 64, so the
    // section is read again on one thread.
    for (size_t i = 0; i < used; ++i) {
        const auto &k = pieces[i].Scratch.SkippedKinds;
        if (k.size() >= 64)
            return false;
        for (const auto &[name, count] : k)
            kinds += d.SkippedKinds.count(name) ? 0 : 1;
    }
    if (kinds > 64)
        return false;

    // Reserving the final sizes first lets all pieces be appended without the arrays growing step
    // by step.
    for (int b : {fModelBlock, fPaperBlock}) {
        size_t entities = 0, points = 0, texts = 0, curves = 0;
        for (size_t i = 0; i < used; ++i) {
            const TBlock &from = pieces[i].Scratch.Blocks[size_t(b)];
            entities += from.Entities.size(), points += from.Points.size(), texts += from.Texts.size();
            curves += from.Curves.size();
        }
        TBlock &to = d.Blocks[size_t(b)];
        to.Entities.reserve(to.Entities.size() + entities);
        to.Points.reserve(to.Points.size() + points);
        to.Texts.reserve(to.Texts.size() + texts);
        to.Curves.reserve(to.Curves.size() + curves);
        AdviseHugePages(to.Entities.data(), to.Entities.capacity() * sizeof(TEntity));
        AdviseHugePages(to.Points.data(), to.Points.capacity() * sizeof(TFPoint));
        AdviseHugePages(to.Texts.data(), to.Texts.capacity() * sizeof(TText));
        AdviseHugePages(to.Curves.data(), to.Curves.capacity() * sizeof(TCurve));
    }
    // Pieces are appended in cut order, so entities keep their file order.
    for (size_t i = 0; i < used; ++i)
        appendPiece(*pieces[i].Reader);
    fEntities = entityCount;
    // Moves the main stream past the section as if it had read it, line count included.
    fIn.Skip(bytes, lines);
    return true;
}

// Puts a piece read on its own after what this reader holds, with its indexes moved on by what came before.
void TDxfReader::appendPiece(TDxfReader &piece)
{
    TCADDrawing &s = piece.d;
    // The layer lists have equal length here, as the caller checked, so in-use marks carry over by
    // index.
    for (size_t i = 0; i < s.Layers.size(); ++i)
        if (s.Layers[i].InUse)
            d.Layers[i].InUse = true;
    d.SkippedEntities += s.SkippedEntities;
    for (const auto &[name, count] : s.SkippedKinds)
        d.SkippedKinds[name] += count;
    // Where the piece's side tables start in each block once appended, by block and side table.
    std::unordered_map<int, std::array<uint32_t, 7>> side;
    for (int b : {fModelBlock, fPaperBlock}) {
        TBlock &from = s.Blocks[size_t(b)];
        TBlock &to = d.Blocks[size_t(b)];
        // Offsets in the target block: the piece's e.First moves on by points, and FirstAttrib by
        // entities.
        const uint32_t entities = uint32_t(to.Entities.size()), points = uint32_t(to.Points.size());
        // Side-table starts in TSide order; the slot for TSide::None stays 0, so Data of entities
        // without a side entry is unchanged.
        side[b] = {0,
                   uint32_t(to.Curves.size()),
                   uint32_t(to.Texts.size()),
                   uint32_t(to.Inserts.size()),
                   uint32_t(to.Hatches.size()),
                   uint32_t(to.Images.size()),
                   uint32_t(to.Viewports.size())};
        const std::array<uint32_t, 7> &at = side[b];
        const size_t first = to.Entities.size();
        to.Entities.insert(to.Entities.end(), from.Entities.begin(), from.Entities.end());
        for (size_t i = first; i < to.Entities.size(); ++i) {
            TEntity &e = to.Entities[i];
            e.First += points;
            // Example: with 10 curves already in the block, the piece's curve 0 becomes index 10.
            e.Data += at[size_t(sideOf(e.Kind))];
        }
        to.Points.insert(to.Points.end(), from.Points.begin(), from.Points.end());
        to.Curves.insert(to.Curves.end(), from.Curves.begin(), from.Curves.end());
        appendMoved(to.Texts, from.Texts);
        const size_t firstInsert = to.Inserts.size();
        appendMoved(to.Inserts, from.Inserts);
        // Inserts without attributes leave FirstAttrib as it is.
        for (size_t i = firstInsert; i < to.Inserts.size(); ++i)
            if (to.Inserts[i].AttribCount > 0)
                to.Inserts[i].FirstAttrib += entities;
        appendMoved(to.Hatches, from.Hatches);
        to.Images.insert(to.Images.end(), from.Images.begin(), from.Images.end());
        appendMoved(to.Viewports, from.Viewports);
    }
    // Deferred references move on by the same side offsets; a piece fills only the model and paper
    // blocks, so side holds an entry for each block these name.
    for (const TNamed &n : piece.fInsertNames)
        fInsertNames.push_back({n.Block, n.Insert + side[n.Block][size_t(TSide::Inserts)], n.Name});
    for (const TImageRef &r : piece.fImageRefs)
        fImageRefs.push_back({r.Block, r.Image + side[r.Block][size_t(TSide::Images)], r.Handle});
    for (TVpFrozen &f : piece.fVpFrozen)
        fVpFrozen.push_back({f.Block, f.Viewport + side[f.Block][size_t(TSide::Viewports)], std::move(f.Handles)});
}

void TDxfReader::objects()
{
    while (peek()) {
        CheckCancel(o);
        const TGroup g = take();
        if (g.Code != 0)
            continue;
        if (g.Is("ENDSEC"))
            return;
        readRecord();
        if (g.Is("LAYOUT")) {
            TLayoutRec l{QString(), 0, {}};
            bool inLayout = false;
            for (const TGroup &r : fRec) {
                // Group 100 switches subclass; names, tab order and owner handle count only inside
                // AcDbLayout, so that codes from the record's other subclasses are not taken for
                // them.
                if (r.Code == 100)
                    inLayout = r.Is("AcDbLayout");
                else if (r.Code == 1 && inLayout)
                    l.Name = text(r.Text);
                else if (r.Code == 71 && inLayout)
                    l.Tab = r.I();
                else if (r.Code == 330 && inLayout)
                    l.Record = upper(r.Text);
            }
            // Every LAYOUT is kept here; finish() drops those it cannot tie to a block.
            fLayouts.push_back(l);
        } else if (g.Is("IMAGEDEF")) {
            TImageDef def;
            std::string handle;
            for (const TGroup &r : fRec) {
                switch (r.Code) {
                case 5: handle = upper(r.Text); break;
                case 1: def.FileName = text(r.Text); break;
                case 10: def.PixelsU = r.D(); break;
                case 20: def.PixelsV = r.D(); break;
                }
            }
            // A definition without a handle is stored, but no image can refer to it.
            d.ImageDefs.push_back(def);
            if (!handle.empty())
                fImageDefByHandle.emplace(handle, int(d.ImageDefs.size()) - 1);
        }
    }
}

TCommon TDxfReader::common()
{
    TCommon c;
    // -1 until group 8 is seen; an entity without one goes on layer 0, which layerFor creates if
    // no table named it.
    c.Layer = -1;
    int32_t trueColour = -1;
    for (const TGroup &r : fRec) {
        switch (r.Code) {
        case 8: c.Layer = layerFor(r.Text); break;
        // Sign dropped and clamped to 0..256; a 420 true colour found anywhere in the record
        // replaces it after the loop.
        case 62: c.Colour = std::clamp(std::abs(r.I()), 0, 256); break;
        case 420: trueColour = r.I() & 0xFFFFFF; break;
        case 6: c.LineType = lineTypeFor(r.Text); break;
        case 370: c.Weight = int16_t(std::clamp(r.I(), -3, 211)); break;
        case 60: c.Invisible = r.I() != 0; break;
        case 67: c.Paper = r.I() != 0; break;
        // Only the sign of the extrusion's Z is kept; each builder either flips its points in X
        // and clears the flag, or clears it for kinds stored in world coordinates.
        case 230: c.Mirrored = r.D() < 0; break;
        }
    }
    if (c.Layer < 0)
        c.Layer = layerFor("0");
    if (trueColour >= 0)
        c.Colour = kTrueColour | trueColour;
    return c;
}

TEntity TDxfReader::base(const TCommon &c, TEntityKind kind) const
{
    TEntity e;
    e.Kind = kind;
    e.Layer = c.Layer;
    e.Colour = c.Colour;
    e.LineType = c.LineType;
    e.LineWeight = c.Weight;
    // Only visibility and mirroring carry over as flags; builders add closed, filled and 3D as
    // they apply.
    e.Flags = uint8_t((c.Invisible ? efInvisible : 0) | (c.Mirrored ? efMirrored : 0));
    return e;
}

uint32_t TDxfReader::add(int block, TEntity e, const TFPoint *pts, size_t n)
{
    // One insane point drops the whole entity before it is counted; callers see UINT32_MAX and
    // leave their side table alone, so a Data set before the call still indexes the next side
    // entry.
    for (size_t i = 0; i < n; ++i)
        if (!SanePoint(pts[i]))
            return UINT32_MAX;
    // Counted before storing, so the entity that passes the limit aborts the load.
    if (++fEntities > o.MaxEntities)
        throw ECADLoadError(QStringLiteral("The drawing has more entities than can be loaded"));
    TBlock &b = d.Blocks[size_t(block)];
    e.First = uint32_t(b.Points.size());
    e.Count = uint32_t(n);
    b.Points.insert(b.Points.end(), pts, pts + n);
    b.Entities.push_back(e);
    // The in-use mark is carried from pieces to the main drawing in appendPiece.
    d.Layers[size_t(e.Layer)].InUse = true;
    // Index of the new entity in its block, which links attributes to their insert.
    return uint32_t(b.Entities.size() - 1);
}

void TDxfReader::entity(std::string_view kind, int block)
{
    readRecord();
    // VERTEX and SEQEND continue the sequence before them, so they are handled before the flush
    // below.
    if (kind == "VERTEX") {
        vertex();
        return;
    }
    if (kind == "SEQEND") {
        flushPolyline();
        // SEQEND also ends the attributes of an insert.
        fLastInsert = -1;
        return;
    }
    // Any other record ends a pending polyline, so a missing SEQEND loses nothing.
    flushPolyline();
    const TCommon c = common();
    // Outside a block, group 67 picks paper or model space.
    if (block < 0)
        block = c.Paper ? fPaperBlock : fModelBlock;
    // Only ATTRIB records that directly follow an insert attach to it.
    if (kind != "ATTRIB")
        fLastInsert = -1;
    if (kind == "LINE")
        line(block, c, TEntityKind::Line);
    else if (kind == "POINT")
        line(block, c, TEntityKind::Point);
    else if (kind == "XLINE")
        line(block, c, TEntityKind::XLine);
    else if (kind == "RAY")
        line(block, c, TEntityKind::Ray);
    else if (kind == "LEADER")
        line(block, c, TEntityKind::Leader);
    else if (kind == "CIRCLE")
        curve(block, c, TEntityKind::Circle);
    else if (kind == "ARC")
        curve(block, c, TEntityKind::Arc);
    else if (kind == "ELLIPSE")
        curve(block, c, TEntityKind::Ellipse);
    else if (kind == "LWPOLYLINE")
        lwpolyline(block, c);
    else if (kind == "POLYLINE")
        polyline(block, c);
    else if (kind == "SPLINE")
        spline(block, c);
    else if (kind == "TEXT")
        textEntity(block, c, TEntityKind::Text);
    else if (kind == "ATTRIB")
        textEntity(block, c, TEntityKind::Attrib);
    else if (kind == "ATTDEF")
        textEntity(block, c, TEntityKind::AttDef);
    else if (kind == "MTEXT")
        mtext(block, c);
    else if (kind == "INSERT")
        insert(block, c, TEntityKind::Insert);
    else if (kind == "DIMENSION")
        insert(block, c, TEntityKind::Dimension);
    else if (kind == "ACAD_TABLE")
        insert(block, c, TEntityKind::Table);
    else if (kind == "HATCH")
        hatch(block, c);
    else if (kind == "SOLID")
        corners(block, c, TEntityKind::Solid);
    else if (kind == "TRACE")
        corners(block, c, TEntityKind::Trace);
    else if (kind == "3DFACE")
        corners(block, c, TEntityKind::Face3D);
    else if (kind == "VIEWPORT")
        viewport(block, c);
    else if (kind == "IMAGE")
        image(block, c, TEntityKind::Image);
    else if (kind == "WIPEOUT")
        image(block, c, TEntityKind::Wipeout);
    else if (kind == "ACAD_PROXY_ENTITY")
        proxy(block, c);
    else {
        ++d.SkippedEntities;
        // By kind for the user's report; a hostile file's endless made-up kinds are not all kept.
        const QString name = QString::fromLatin1(kind.data(), qsizetype(std::min<size_t>(kind.size(), 64)));
        // Example: with 64 kinds already kept, a 65th new kind raises only SkippedEntities, while
        // kinds already kept go on counting.
        if (d.SkippedKinds.size() < 64 || d.SkippedKinds.count(name))
            ++d.SkippedKinds[name];
    }
}

void TDxfReader::line(int block, const TCommon &c, TEntityKind kind)
{
    std::vector<TFPoint> pts;
    TFPoint a, b;
    for (const TGroup &r : fRec) {
        switch (r.Code) {
        // A LEADER lists its vertices as repeated 10/20/30 groups, each 10 starting a vertex that
        // the following 20 and 30 complete; the other kinds read one 10 point and one 11 point.
        case 10:
            if (kind == TEntityKind::Leader)
                pts.push_back({r.D(), 0, 0});
            else
                a.X = r.D();
            break;
        case 20:
            if (kind == TEntityKind::Leader) {
                if (!pts.empty())
                    pts.back().Y = r.D();
            } else
                a.Y = r.D();
            break;
        case 30:
            if (kind == TEntityKind::Leader) {
                if (!pts.empty())
                    pts.back().Z = r.D();
            } else
                a.Z = r.D();
            break;
        case 11: b.X = r.D(); break;
        case 21: b.Y = r.D(); break;
        case 31: b.Z = r.D(); break;
        }
    }
    // For XLINE and RAY the 11 point is read as a direction, so a zero one gives nothing to draw.
    if ((kind == TEntityKind::XLine || kind == TEntityKind::Ray) && b.X == 0 && b.Y == 0)
        return; // no direction
    TEntity e = base(c, kind);
    e.Flags &= uint8_t(~efMirrored); // these are in world coordinates
    // POINT keeps one point and LINE, XLINE and RAY two; a LEADER with no vertices is dropped.
    if (kind == TEntityKind::Point)
        add(block, e, {a});
    else if (kind != TEntityKind::Leader)
        add(block, e, {a, b});
    else if (!pts.empty())
        add(block, e, pts);
}

void TDxfReader::curve(int block, const TCommon &c, TEntityKind kind)
{
    TFPoint centre, major;
    TCurve cv;
    double ratio = 1, s = 0, en = 0;
    for (const TGroup &r : fRec) {
        switch (r.Code) {
        case 10: centre.X = r.D(); break;
        case 20: centre.Y = r.D(); break;
        case 30: centre.Z = r.D(); break;
        case 11: major.X = r.D(); break;
        case 21: major.Y = r.D(); break;
        // Group 40 is the axis ratio of an ELLIPSE and the radius of a CIRCLE or ARC.
        case 40: (kind == TEntityKind::Ellipse ? ratio : cv.Radius) = r.D(); break;
        // ELLIPSE parameters 41/42 are stored as read, while ARC angles 50/51 are converted from
        // degrees.
        case 41: s = r.D(); break;
        case 42: en = r.D(); break;
        case 50: cv.Start = r.D() * kDeg; break;
        case 51: cv.End = r.D() * kDeg; break;
        }
    }
    TEntity e = base(c, kind);
    if (kind == TEntityKind::Ellipse) {
        // The 11 point is the major axis end relative to the centre, so its length is the radius
        // and its angle the rotation. Example: (3,4) gives radius 5 and rotation atan2(4,3).
        cv.Radius = std::hypot(major.X, major.Y);
        cv.Rotation = std::atan2(major.Y, major.X);
        cv.Ratio = ratio;
        cv.Start = s, cv.End = en;
        // The ratio must lie in (0, 1], with a small tolerance for rounding in the file.
        if (!(ratio > 0 && ratio <= 1.000001))
            return;
        // A zero or full-turn span is drawn as the whole ellipse.
        if (std::abs(en - s) < 1e-12 || std::abs(en - s) >= 6.2831853)
            cv.Start = 0, cv.End = 6.283185307179586;
        e.Flags &= uint8_t(~efMirrored); // centre and axis are in world coordinates
    }
    // Rejects zero, negative, NaN, infinite and huge radii and non-finite angles.
    if (!(cv.Radius > 0) || !std::isfinite(cv.Radius) || cv.Radius > 1e15 || !std::isfinite(cv.Start) ||
        !std::isfinite(cv.End))
        return;
    // A circle spans a full turn; an arc whose end is not past its start gets whole turns added to
    // the end. Example: start 350°, end 10°: ceil(340/360 + 1e-12) = 1, so the end becomes 370°;
    // equal angles give a full circle.
    if (kind == TEntityKind::Circle)
        cv.Start = 0, cv.End = 6.283185307179586;
    else if (kind == TEntityKind::Arc && cv.End <= cv.Start)
        cv.End += 6.283185307179586 * std::ceil((cv.Start - cv.End) / 6.283185307179586 + 1e-12);
    TBlock &b = d.Blocks[size_t(block)];
    // Data points at the curve pushed next, which is pushed only when add accepts the centre.
    e.Data = uint32_t(b.Curves.size());
    if (add(block, e, {centre}) != UINT32_MAX)
        d.Blocks[size_t(block)].Curves.push_back(cv);
}

void TDxfReader::lwpolyline(int block, const TCommon &c)
{
    std::vector<TFPoint> v;
    std::vector<double> bulges;
    int flags = 0;
    double elevation = 0;
    for (const TGroup &r : fRec) {
        switch (r.Code) {
        // Each 10 starts a vertex with bulge 0; a later 42 sets the bulge of the arc from that
        // vertex to the next.
        case 10: v.push_back({r.D(), 0, 0}); bulges.push_back(0); break;
        case 20: if (!v.empty()) v.back().Y = r.D(); break;
        case 42: if (!bulges.empty()) bulges.back() = r.D(); break;
        case 70: flags = r.I(); break;
        // One elevation for all vertices, applied after the loop.
        case 38: elevation = r.D(); break;
        }
    }
    if (v.empty())
        return;
    for (TFPoint &p : v)
        p.Z = elevation;
    TEntity e = base(c, TEntityKind::Polyline);
    const bool closed = flags & 1;
    // Starts from the first vertex; AddBulge appends each segment's points after it.
    std::vector<TFPoint> pts{v[0]};
    for (size_t i = 0; i + 1 < v.size(); ++i)
        AddBulge(v[i], v[i + 1], bulges[i], pts);
    if (closed && v.size() > 1 && bulges.back() != 0) {
        // The closing arc becomes explicit points; the last point repeats the first and is dropped.
        AddBulge(v.back(), v[0], bulges.back(), pts);
        pts.pop_back();
    }
    // A closed polyline without a closing bulge gets only the flag, its closing side left implied.
    if (closed)
        e.Flags |= efClosed;
    // Mirrored vertices are flipped in X and the flag is cleared.
    if (c.Mirrored) {
        for (TFPoint &p : pts)
            p.X = -p.X;
        e.Flags &= uint8_t(~efMirrored);
    }
    add(block, e, pts);
}

void TDxfReader::polyline(int block, const TCommon &c)
{
    // Clears any leftover state; entity() has already flushed the previous polyline.
    fPoly = TPendingPolyline{};
    fPoly.Active = true;
    fPoly.Block = block;
    fPoly.Entity = base(c, TEntityKind::Polyline);
    // Group 70 holds the flags, and group 30 the elevation used for a 2D polyline.
    for (const TGroup &r : fRec) {
        if (r.Code == 70)
            fPoly.Flags = r.I();
        else if (r.Code == 30)
            fPoly.Elevation = r.D();
    }
}

void TDxfReader::vertex()
{
    // Vertices with no open POLYLINE, for example after its SEQEND, are ignored.
    if (!fPoly.Active)
        return;
    TFPoint p;
    double bulge = 0;
    int flags = 0;
    for (const TGroup &r : fRec) {
        switch (r.Code) {
        case 10: p.X = r.D(); break;
        case 20: p.Y = r.D(); break;
        case 30: p.Z = r.D(); break;
        case 42: bulge = r.D(); break;
        case 70: flags = r.I(); break;
        }
    }
    if (flags & 128 && !(flags & 64))
        return; // face records of polyface meshes name vertices, they are none
    // At most 10,000,000 vertices per polyline; further ones are dropped.
    if (fPoly.Vertices.size() >= 10'000'000)
        return;
    fPoly.Vertices.push_back(p);
    fPoly.Bulges.push_back(bulge);
}

void TDxfReader::flushPolyline()
{
    if (!fPoly.Active)
        return;
    fPoly.Active = false;
    auto &v = fPoly.Vertices;
    if (v.empty())
        return;
    // Flags 8, 16 and 64 mark 3D polylines and meshes, whose vertices keep their own Z and ignore
    // bulges; the others take the header's elevation.
    const bool is3d = fPoly.Flags & (8 | 16 | 64);
    if (!is3d)
        for (TFPoint &p : v)
            p.Z = fPoly.Elevation;
    TEntity e = fPoly.Entity;
    std::vector<TFPoint> pts{v[0]};
    // Bulges are applied to 2D polylines only.
    for (size_t i = 0; i + 1 < v.size(); ++i)
        AddBulge(v[i], v[i + 1], is3d ? 0 : fPoly.Bulges[i], pts);
    const bool closed = fPoly.Flags & 1;
    if (closed && !is3d && v.size() > 1 && fPoly.Bulges.back() != 0) {
        AddBulge(v.back(), v[0], fPoly.Bulges.back(), pts);
        pts.pop_back();
    }
    if (closed)
        e.Flags |= efClosed;
    if (is3d)
        e.Flags |= ef3D;
    // Only 2D points are flipped; for 3D vertices the flag is just cleared.
    if (e.Flags & efMirrored) {
        if (!is3d)
            for (TFPoint &p : pts)
                p.X = -p.X;
        e.Flags &= uint8_t(~efMirrored);
    }
    add(fPoly.Block, e, pts);
    // Clears the vertices; Active is already false, so VERTEX records are dropped until the next
    // POLYLINE.
    v.clear();
}

void TDxfReader::spline(int block, const TCommon &c)
{
    TSplineData s;
    int flags = 0;
    for (const TGroup &r : fRec) {
        switch (r.Code) {
        case 70: flags = r.I(); break;
        case 71: s.Degree = r.I(); break;
        // Knots, weights, control points and fit points collect in file order; each 10 or 11
        // starts a point that the following 20/30 or 21/31 complete.
        case 40: s.Knots.push_back(r.D()); break;
        case 41: s.Weights.push_back(r.D()); break;
        case 10: s.Control.push_back({r.D(), 0, 0}); break;
        case 20: if (!s.Control.empty()) s.Control.back().Y = r.D(); break;
        case 30: if (!s.Control.empty()) s.Control.back().Z = r.D(); break;
        case 11: s.Fit.push_back({r.D(), 0, 0}); break;
        case 21: if (!s.Fit.empty()) s.Fit.back().Y = r.D(); break;
        case 31: if (!s.Fit.empty()) s.Fit.back().Z = r.D(); break;
        }
    }
    std::vector<TFPoint> pts;
    if (!SplinePoints(s, pts))
        return; // bad knots or weights: the entity is skipped
    TEntity e = base(c, TEntityKind::Spline);
    // Spline points are stored without mirroring.
    e.Flags &= uint8_t(~efMirrored);
    if (flags & 1)
        e.Flags |= efClosed;
    add(block, e, pts);
}

void TDxfReader::textEntity(int block, const TCommon &c, TEntityKind kind)
{
    TText t;
    TFPoint a, b;
    bool hasB = false;
    int h = 0, v = 0, flags = 0;
    std::string_view style;
    // TEXT holds its vertical alignment in 73, ATTRIB and ATTDEF in 74.
    const int vCode = kind == TEntityKind::Text ? 73 : 74;
    for (const TGroup &r : fRec) {
        const int code = r.Code;
        // Code 1 is the text, and code 2 the tag of an attribute or attribute definition; both go
        // through the shared-text cache.
        if (code == 1)
            t.Text = sharedText(r.Text);
        else if (code == 2 && kind != TEntityKind::Text)
            t.Tag = sharedText(r.Text);
        else if (code == 10) a.X = r.D();
        else if (code == 20) a.Y = r.D();
        else if (code == 30) a.Z = r.D();
        else if (code == 11) b.X = r.D(), hasB = true;
        else if (code == 21) b.Y = r.D();
        else if (code == 31) b.Z = r.D();
        else if (code == 40) t.Height = r.D();
        else if (code == 41) t.WidthFactor = r.D();
        else if (code == 50) t.Rotation = r.D() * kDeg;
        else if (code == 51) t.Oblique = r.D() * kDeg;
        else if (code == 7) style = r.Text;
        else if (code == 72) h = r.I();
        else if (code == vCode) v = r.I();
        else if (code == 70) flags = r.I();
    }
    // Any non-finite number drops the text.
    if (!std::isfinite(t.Height) || !std::isfinite(t.Rotation) || !std::isfinite(t.WidthFactor) ||
        !std::isfinite(t.Oblique))
        return;
    SaneTextShape(t.WidthFactor, t.Oblique);
    TFPoint pos = a;
    // An alignment other than left/baseline places the text at the second point when there is one.
    if ((h != 0 || v != 0) && hasB) {
        if (h == 3 || h == 5) { // aligned or fitted between the two points
            pos = {(a.X + b.X) / 2, (a.Y + b.Y) / 2, a.Z};
            // Example: a=(0,0) and b=(10,10) give position (5,5) and rotation 45°, drawn centred.
            t.Rotation = std::atan2(b.Y - a.Y, b.X - a.X);
            h = 1;
        } else {
            pos = b;
        }
    }
    // Horizontal 4 (middle) becomes centred across and vertically middle.
    if (h == 4)
        h = 1, v = 2;
    // Out-of-range values are clamped: 0..2 across, 0..3 vertically.
    t.HAlign = uint8_t(std::clamp(h, 0, 2));
    t.VAlign = uint8_t(std::clamp(v, 0, 3));
    t.Style = styleFor(style);
    TEntity e = base(c, kind);
    // Bit 1 of an attribute's flags hides it.
    if ((kind == TEntityKind::Attrib || kind == TEntityKind::AttDef) && (flags & 1))
        e.Flags |= efInvisible;
    // A mirrored text has only its position flipped in X.
    if (e.Flags & efMirrored)
        pos.X = -pos.X, e.Flags &= uint8_t(~efMirrored);
    TBlock &bl = d.Blocks[size_t(block)];
    e.Data = uint32_t(bl.Texts.size());
    const uint32_t index = add(block, e, {pos});
    if (index == UINT32_MAX)
        return;
    d.Blocks[size_t(block)].Texts.push_back(std::move(t));
    // Attributes link to the insert just before them in the same block while their entity indices
    // follow on without a gap; one out of step is kept as a text but not linked. Example:
    // attributes at entities 7 and 8 give FirstAttrib 7 and AttribCount 2.
    if (kind == TEntityKind::Attrib && fLastInsert >= 0 && fLastInsertBlock == block) {
        TInsert &ins = d.Blocks[size_t(block)].Inserts[size_t(fLastInsert)];
        if (ins.AttribCount == 0)
            ins.FirstAttrib = index;
        if (ins.FirstAttrib + ins.AttribCount == index)
            ++ins.AttribCount;
    }
}

void TDxfReader::mtext(int block, const TCommon &c)
{
    TText t;
    TFPoint p, dir;
    bool hasDir = false;
    int attach = 1;
    QString style;
    std::string raw;
    std::string_view last;
    for (const TGroup &r : fRec) {
        switch (r.Code) {
        // Groups 3 are the leading chunks and group 1 the last; the chunks are joined as bytes
        // before decoding, so a character split between two chunks still decodes.
        case 3: raw.append(r.Text); break;
        case 1: last = r.Text; break;
        case 10: p.X = r.D(); break;
        case 20: p.Y = r.D(); break;
        case 30: p.Z = r.D(); break;
        // A non-zero direction vector (11/21) replaces the rotation of group 50.
        case 11: dir.X = r.D(), hasDir = true; break;
        case 21: dir.Y = r.D(); break;
        case 40: t.Height = r.D(); break;
        case 41: t.BoxWidth = r.D(); break;
        case 50: t.Rotation = r.D() * kDeg; break;
        case 71: attach = r.I(); break;
        case 7: style = text(r.Text); break;
        }
    }
    raw.append(last);
    t.Text = StripMTextCodes(text(raw));
    if (hasDir && (dir.X != 0 || dir.Y != 0))
        t.Rotation = std::atan2(dir.Y, dir.X);
    if (!std::isfinite(t.Height) || !std::isfinite(t.Rotation) || !std::isfinite(t.BoxWidth))
        return;
    // Attachment 1..9 runs left to right, then row by row. Example: 5 gives HAlign 4 % 3 = 1 and
    // VAlign 3 - 4/3 = 2; 1 gives 0 and 3; 9 gives 2 and 1.
    attach = std::clamp(attach, 1, 9);
    t.HAlign = uint8_t((attach - 1) % 3);
    t.VAlign = uint8_t(3 - (attach - 1) / 3);
    // The last style of that name, in any case, wins; an unknown name leaves TText's default
    // style.
    for (size_t i = 0; i < d.TextStyles.size(); ++i)
        if (d.TextStyles[i].Name.compare(style, Qt::CaseInsensitive) == 0)
            t.Style = int(i);
    TEntity e = base(c, TEntityKind::MText);
    e.Flags &= uint8_t(~efMirrored);
    TBlock &b = d.Blocks[size_t(block)];
    e.Data = uint32_t(b.Texts.size());
    if (add(block, e, {p}) != UINT32_MAX)
        d.Blocks[size_t(block)].Texts.push_back(std::move(t));
}

void TDxfReader::insert(int block, const TCommon &c, TEntityKind kind)
{
    TInsert ins;
    QString name;
    bool attribs = false;
    for (const TGroup &r : fRec) {
        switch (r.Code) {
        case 2: name = sharedText(r.Text); break;
        case 10: ins.Position.X = r.D(); break;
        case 20: ins.Position.Y = r.D(); break;
        case 30: ins.Position.Z = r.D(); break;
        // Scale, rotation and array groups are read only for INSERT; DIMENSION and ACAD_TABLE keep
        // the defaults.
        case 41: if (kind == TEntityKind::Insert) ins.SX = r.D(); break;
        case 42: if (kind == TEntityKind::Insert) ins.SY = r.D(); break;
        case 43: if (kind == TEntityKind::Insert) ins.SZ = r.D(); break;
        case 50: if (kind == TEntityKind::Insert) ins.Rotation = r.D() * kDeg; break;
        // Example: a column count of 0 or less becomes 1, and one above 100000 becomes 100000.
        case 70: if (kind == TEntityKind::Insert) ins.Columns = std::clamp(r.I(), 1, 100000); break;
        case 71: if (kind == TEntityKind::Insert) ins.Rows = std::clamp(r.I(), 1, 100000); break;
        case 44: if (kind == TEntityKind::Insert) ins.ColumnSpacing = r.D(); break;
        case 45: if (kind == TEntityKind::Insert) ins.RowSpacing = r.D(); break;
        case 66: attribs = r.I() != 0; break;
        }
    }
    if (kind != TEntityKind::Insert)
        ins.Position = {}; // dimension and table blocks are drawn where they stand
    // A non-finite or huge scale, rotation or spacing drops the insert.
    for (double v : {ins.SX, ins.SY, ins.SZ, ins.Rotation, ins.ColumnSpacing, ins.RowSpacing})
        if (!std::isfinite(v) || std::abs(v) > 1e15)
            return;
    // A zero scale flattens the block to nothing; it is kept (it still counts) but draws and snaps nothing.
    TEntity e = base(c, kind);
    // Only INSERT keeps the mirror flag; the other kinds drop it.
    if (kind != TEntityKind::Insert)
        e.Flags &= uint8_t(~efMirrored);
    TBlock &b = d.Blocks[size_t(block)];
    e.Data = uint32_t(b.Inserts.size());
    if (add(block, e, {ins.Position}) == UINT32_MAX)
        return;
    TBlock &b2 = d.Blocks[size_t(block)];
    b2.Inserts.push_back(std::move(ins));
    // The block is looked up by name in finish(), so an insert may come before its BLOCK
    // definition; e.Data is the insert's slot in Inserts.
    if (!name.isEmpty())
        fInsertNames.push_back({block, e.Data, name});
    // Any INSERT, and any other kind with group 66 set, takes the attributes that follow it.
    if (attribs || kind == TEntityKind::Insert) {
        fLastInsert = int64_t(e.Data);
        fLastInsertBlock = block;
    }
}

void TDxfReader::corners(int block, const TCommon &c, TEntityKind kind)
{
    TFPoint p[4];
    bool has[4] = {false, false, false, false};
    for (const TGroup &r : fRec) {
        const int code = r.Code;
        // Codes 10..13, 20..23 and 30..33 give the four corners; a corner counts as present when
        // its X group was seen.
        if (code >= 10 && code <= 13)
            p[code - 10].X = r.D(), has[code - 10] = true;
        else if (code >= 20 && code <= 23)
            p[code - 20].Y = r.D();
        else if (code >= 30 && code <= 33)
            p[code - 30].Z = r.D();
    }
    if (!has[3])
        p[3] = p[2]; // a triangle repeats its third corner
    TEntity e = base(c, kind);
    // 3DFACE corners are world coordinates; SOLID and TRACE corners are flipped in X when
    // mirrored.
    if (kind == TEntityKind::Face3D)
        e.Flags &= uint8_t(~efMirrored);
    std::vector<TFPoint> pts(p, p + 4);
    if (e.Flags & efMirrored) {
        for (TFPoint &q : pts)
            q.X = -q.X;
        e.Flags &= uint8_t(~efMirrored);
    }
    add(block, e, pts);
}

void TDxfReader::viewport(int block, const TCommon &c)
{
    TViewport vp;
    TFPoint centre;
    std::vector<std::string> frozen;
    std::vector<QString> frozenNames;
    std::vector<double> mview; // release 12 keeps the view in extended data: twist, height, centre x, y, ...
    bool acad = false;
    int status = 1;
    for (const TGroup &r : fRec) {
        // Groups after 1001 ACAD belong to that application's extended data: its 1040 reals and
        // 1003 layer names are collected until another 1001 starts.
        if (r.Code == 1001)
            acad = r.Is("ACAD");
        else if (acad && r.Code == 1040)
            mview.push_back(r.D());
        else if (acad && r.Code == 1003)
            frozenNames.push_back(text(r.Text));
        // The ordinary groups are matched for every group, extended data included; none of their
        // codes is 1040 or 1003.
        switch (r.Code) {
        case 10: centre.X = r.D(); break;
        case 20: centre.Y = r.D(); break;
        case 40: vp.Width = r.D(); break;
        case 41: vp.Height = r.D(); break;
        case 68: status = r.I(); break;
        case 69: vp.Id = r.I(); break;
        case 12: vp.ViewCentre.X = r.D(); break;
        case 22: vp.ViewCentre.Y = r.D(); break;
        case 45: vp.ViewHeight = r.D(); break;
        case 51: vp.Twist = r.D() * kDeg; break;
        case 331: frozen.push_back(upper(r.Text)); break;
        }
    }
    // A status of 0 or below is kept as off.
    vp.On = status > 0;
    // Only when group 45 gave no view height is the extended data used, and only with at least
    // four reals.
    if (vp.ViewHeight == 0 && mview.size() >= 4) {
        vp.Twist = mview[0] * kDeg;
        vp.ViewHeight = mview[1];
        vp.ViewCentre = {mview[2], mview[3], 0};
    }
    // Layer names from extended data are matched now, as the tables are read; handles (331) wait
    // for finish().
    for (const QString &name : frozenNames)
        if (const int l = d.LayerIndex(name); l >= 0)
            vp.FrozenLayers.push_back(l);
    for (double v : {vp.Width, vp.Height, vp.ViewHeight, vp.Twist, vp.ViewCentre.X, vp.ViewCentre.Y})
        if (!std::isfinite(v))
            return;
    TEntity e = base(c, TEntityKind::Viewport);
    e.Flags &= uint8_t(~efMirrored);
    TBlock &b = d.Blocks[size_t(block)];
    e.Data = uint32_t(b.Viewports.size());
    if (add(block, e, {centre}) == UINT32_MAX)
        return;
    d.Blocks[size_t(block)].Viewports.push_back(std::move(vp));
    if (!frozen.empty())
        fVpFrozen.push_back({block, e.Data, std::move(frozen)});
}

void TDxfReader::image(int block, const TCommon &c, TEntityKind kind)
{
    TImage im;
    TFPoint p[3];
    std::vector<TFPoint> clip;
    std::string def;
    int clipOn = 0;
    for (const TGroup &r : fRec) {
        const int code = r.Code;
        // Codes 10, 11 and 12 give the insertion point and the U and V vectors, stored as the
        // entity's first three points.
        if (code >= 10 && code <= 12)
            p[code - 10].X = r.D();
        else if (code >= 20 && code <= 22)
            p[code - 20].Y = r.D();
        else if (code >= 30 && code <= 32)
            p[code - 30].Z = r.D();
        else if (code == 13)
            im.PixelsU = r.D();
        else if (code == 23)
            im.PixelsV = r.D();
        else if (code == 340)
            def = upper(r.Text);
        else if (code == 14)
            clip.push_back({r.D(), 0, 0});
        else if (code == 24 && !clip.empty())
            clip.back().Y = r.D();
        else if (code == 280)
            clipOn = r.I();
    }
    // Pixel sizes must be positive and at most 1e9.
    if (!(im.PixelsU > 0) || !(im.PixelsV > 0) || im.PixelsU > 1e9 || im.PixelsV > 1e9)
        return;
    std::vector<TFPoint> pts(p, p + 3);
    if (clipOn && clip.size() >= 2) {
        if (clip.size() == 2) // a rectangle by two corners
            clip = {clip[0], {clip[1].X, clip[0].Y, 0}, clip[1], {clip[0].X, clip[1].Y, 0}};
        // Example: corners (0,0) and (4,3) have become (0,0), (4,0), (4,3), (0,3). The clip points
        // follow the three placement points in the entity's point list.
        im.ClipFirst = 3;
        im.ClipCount = uint32_t(clip.size());
        pts.insert(pts.end(), clip.begin(), clip.end());
    }
    TEntity e = base(c, kind);
    e.Flags &= uint8_t(~efMirrored);
    if (kind == TEntityKind::Wipeout)
        e.Flags |= efFilled;
    TBlock &b = d.Blocks[size_t(block)];
    e.Data = uint32_t(b.Images.size());
    if (add(block, e, pts) == UINT32_MAX)
        return;
    d.Blocks[size_t(block)].Images.push_back(im);
    // A WIPEOUT has no definition to resolve.
    if (kind == TEntityKind::Image && !def.empty())
        fImageRefs.push_back({block, e.Data, def});
}

void TDxfReader::proxy(int block, const TCommon &c)
{
    QByteArray data;
    // All 310 chunks are joined in order into one graphics stream.
    for (const TGroup &r : fRec)
        if (r.Code == 310)
            data += hexBytes(r);
    TBlock graphics;
    // Each proxy gets a graphics block of its own; adding a block makes a parallel read fall back
    // to one thread.
    graphics.Name = QStringLiteral("*PROXY%1").arg(++fProxyBlocks);
    d.Blocks.push_back(std::move(graphics));
    const int gb = int(d.Blocks.size()) - 1;
    DecodeProxyGraphics(data, d, d.Blocks[size_t(gb)], c.Layer);
    TInsert ins;
    ins.Block = gb;
    ins.ProxyData = data;
    TEntity e = base(c, TEntityKind::Proxy);
    e.Flags &= uint8_t(~efMirrored);
    e.Data = uint32_t(d.Blocks[size_t(block)].Inserts.size());
    // With no points to check, add stores the entity unless the limit is exceeded, which throws.
    if (add(block, e, {}) != UINT32_MAX)
        d.Blocks[size_t(block)].Inserts.push_back(std::move(ins));
}

void TDxfReader::hatch(int block, const TCommon &c)
{
    THatch h;
    std::vector<TFPoint> pts;
    // Before: header until the loop count (91); Loops: boundary data until the hatch style (75);
    // After: pattern data; Seeds: from the seed count (98) on, all ignored.
    enum { Before, Loops, After, Seeds } mode = Before;
    bool polyLoop = false;
    int edgeType = 0;
    // Current edge's numbers, completed when the next edge or loop starts.
    TFPoint e0, e1;
    double radius = 0, ratio = 1, a0 = 0, a1 = 0;
    bool ccw = true;
    TSplineData sp;
    std::vector<double> bulges;
    // Index in pts where the current loop's points begin.
    size_t loopStart = 0;
    // Consecutive duplicate points within a loop are dropped; a loop's first point is never
    // compared with the previous loop's last.
    const auto addPoint = [&](const TFPoint &p) {
        if (pts.size() > loopStart && pts.back().X == p.X && pts.back().Y == p.Y)
            return;
        pts.push_back(p);
    };
    const auto finishEdge = [&]() {
        switch (edgeType) {
        case 1:
            addPoint(e0), addPoint(e1);
            break;
        case 2:
        case 3: {
            std::vector<TFPoint> arc;
            // Circular arc (2): radius from group 40 and no rotation. Elliptic arc (3): e1 is the
            // major axis end relative to the centre e0, and group 40 is the ratio. Example: e1
            // (2,0) and ratio 0.5 give radii 2 and 1.
            const double rx = edgeType == 2 ? radius : std::hypot(e1.X, e1.Y);
            const double ry = edgeType == 2 ? radius : rx * ratio;
            const double rot = edgeType == 2 ? 0 : std::atan2(e1.Y, e1.X);
            double s = a0 * kDeg, en = a1 * kDeg;
            // A clockwise edge's angles are negated, the points generated over them and then
            // reversed to run from start to end.
            if (!ccw) {
                ArcPoints(e0, rx, ry, rot, -en, -s, arc);
                std::reverse(arc.begin(), arc.end());
            } else
                ArcPoints(e0, rx, ry, rot, s, en, arc);
            // Arcs with a bad radius or with 100,000 points or more are left out.
            if (rx > 0 && std::isfinite(rx) && arc.size() < 100000)
                for (const TFPoint &p : arc)
                    addPoint(p);
            break;
        }
        case 4: {
            std::vector<TFPoint> curve;
            if (SplinePoints(sp, curve))
                for (const TFPoint &p : curve)
                    addPoint(p);
            break;
        }
        }
        // Resets for the next edge, so an edge is emitted once even when several codes finish it.
        edgeType = 0;
        sp = TSplineData{};
    };
    const auto finishLoop = [&]() {
        finishEdge();
        if (polyLoop && pts.size() > loopStart) {
            // Bulged polyline loops: rebuild the loop's points with their arcs.
            std::vector<TFPoint> v(pts.begin() + long(loopStart), pts.end());
            // bulges[i] holds the bulge of the side from vertex i; a missing one counts as 0.
            std::vector<TFPoint> out{v[0]};
            for (size_t i = 0; i + 1 < v.size(); ++i)
                AddBulge(v[i], v[i + 1], i < bulges.size() ? bulges[i] : 0, out);
            // The closing side is an arc only when the last vertex has a non-zero bulge; its
            // repeat of the first point is dropped.
            if (v.size() > 1 && bulges.size() >= v.size() && bulges[v.size() - 1] != 0) {
                AddBulge(v.back(), v[0], bulges[v.size() - 1], out);
                out.pop_back();
            }
            pts.resize(loopStart);
            pts.insert(pts.end(), out.begin(), out.end());
        }
        // LoopEnds holds each loop's end offset in pts. Example: loops of 4 and 3 points give {4,
        // 7}; a loop without points adds nothing.
        if (pts.size() > loopStart)
            h.LoopEnds.push_back(uint32_t(pts.size()));
        loopStart = pts.size();
        bulges.clear();
    };
    bool inLoop = false;
    for (size_t i = 0; i < fRec.size(); ++i) {
        const TGroup &r = fRec[i];
        const int code = r.Code;
        if (mode == Before) {
            if (code == 2)
                h.Pattern = sharedText(r.Text);
            else if (code == 70)
                h.Solid = r.I() != 0;
            else if (code == 91)
                mode = Loops;
            continue;
        }
        if (mode == Loops) {
            if (code == 92) {
                if (inLoop)
                    finishLoop();
                inLoop = true;
                // Bit 2 of the path type flags marks a polyline loop.
                polyLoop = (r.I() & 2) != 0;
                continue;
            }
            if (code == 75) {
                if (inLoop)
                    finishLoop();
                inLoop = false;
                mode = After;
                continue;
            }
            if (!inLoop)
                continue;
            if (polyLoop) {
                // Polyline loop vertices go straight into pts with a bulge slot each and become
                // arcs in finishLoop.
                if (code == 10)
                    pts.push_back({r.D(), 0, 0}), bulges.resize(pts.size() - loopStart, 0);
                else if (code == 20 && pts.size() > loopStart)
                    pts.back().Y = r.D();
                else if (code == 42 && !bulges.empty())
                    bulges.back() = r.D();
                continue;
            }
            // Edge loops.
            if (code == 72) {
                // Group 72 starts a new edge of the given type (1 line, 2 circular arc, 3 elliptic
                // arc, 4 spline); the previous edge is emitted first.
                finishEdge();
                edgeType = r.I();
                ccw = true;
                continue;
            }
            // Group 97 is both a spline edge's fit point count and, after the edges, the count of
            // source objects; it is the former only when fit points (11 or 12) follow.
            if (code == 97 && edgeType == 4 && i + 1 < fRec.size() &&
                (fRec[i + 1].Code == 11 || fRec[i + 1].Code == 12))
                continue; // fit point count of a spline edge
            // The source-object count ends the loop's edge data, so the last edge is emitted.
            if (code == 97) {
                finishEdge();
                continue;
            }
            switch (edgeType) {
            case 1:
                if (code == 10) e0.X = r.D();
                else if (code == 20) e0.Y = r.D();
                else if (code == 11) e1.X = r.D();
                else if (code == 21) e1.Y = r.D();
                break;
            case 2:
            case 3:
                if (code == 10) e0.X = r.D();
                else if (code == 20) e0.Y = r.D();
                else if (code == 11) e1.X = r.D();
                else if (code == 21) e1.Y = r.D();
                else if (code == 40) (edgeType == 2 ? radius : ratio) = r.D();
                else if (code == 50) a0 = r.D();
                else if (code == 51) a1 = r.D();
                else if (code == 73) ccw = r.I() != 0;
                break;
            case 4:
                if (code == 94) sp.Degree = r.I();
                else if (code == 40) sp.Knots.push_back(r.D());
                else if (code == 42) sp.Weights.push_back(r.D());
                else if (code == 10) sp.Control.push_back({r.D(), 0, 0});
                else if (code == 20 && !sp.Control.empty()) sp.Control.back().Y = r.D();
                else if (code == 11) sp.Fit.push_back({r.D(), 0, 0});
                else if (code == 21 && !sp.Fit.empty()) sp.Fit.back().Y = r.D();
                break;
            }
            continue;
        }
        // Seed points end the pattern data; nothing after 98 is read.
        if (code == 98) {
            mode = Seeds;
            continue;
        }
        if (mode == Seeds)
            continue;
        // Pattern angle (52) and scale (41); each 53 starts a pattern line that 43..46 and 49
        // fill, with at most 64 dashes per line.
        if (code == 52)
            h.Angle = r.D() * kDeg;
        else if (code == 41)
            h.Scale = r.D();
        else if (code == 53)
            h.Lines.push_back({r.D() * kDeg, {}, 0, 0, {}});
        else if (!h.Lines.empty()) {
            THatchLine &l = h.Lines.back();
            if (code == 43) l.Base.X = r.D();
            else if (code == 44) l.Base.Y = r.D();
            else if (code == 45) l.OffsetX = r.D();
            else if (code == 46) l.OffsetY = r.D();
            else if (code == 49 && l.Dashes.size() < 64) l.Dashes.push_back(r.D());
        }
    }
    if (inLoop)
        finishLoop();
    // A hatch with no boundary points is dropped.
    if (h.LoopEnds.empty())
        return;
    // Pattern lines with a non-finite number or no offset between lines would never end: such a hatch is solid.
    for (const THatchLine &l : h.Lines)
        if (!std::isfinite(l.Angle) || !std::isfinite(l.OffsetX) || !std::isfinite(l.OffsetY) ||
            (l.OffsetX == 0 && l.OffsetY == 0) || !SanePoint(l.Base)) {
            h.Lines.clear();
            h.Solid = true;
            break;
        }
    // A pattern hatch with no usable lines is drawn solid.
    if (!h.Solid && h.Lines.empty())
        h.Solid = true;
    TEntity e = base(c, TEntityKind::Hatch);
    if (h.Solid)
        e.Flags |= efFilled;
    // Mirroring flips every boundary point in X.
    if (e.Flags & efMirrored) {
        for (TFPoint &p : pts)
            p.X = -p.X;
        e.Flags &= uint8_t(~efMirrored);
    }
    TBlock &b = d.Blocks[size_t(block)];
    e.Data = uint32_t(b.Hatches.size());
    for (uint32_t &end : h.LoopEnds)
        (void)end;
    if (add(block, e, pts) != UINT32_MAX)
        d.Blocks[size_t(block)].Hatches.push_back(std::move(h));
}

void TDxfReader::finish()
{
    // Names of inserted blocks.
    for (const TNamed &n : fInsertNames) {
        // A name with no BLOCK gives -1, so the insert points at no block.
        const int target = blockFor(n.Name, false);
        d.Blocks[size_t(n.Block)].Inserts[n.Insert].Block = target;
    }
    for (const TImageRef &r : fImageRefs) {
        auto it = fImageDefByHandle.find(r.Handle);
        // An image whose handle names no IMAGEDEF keeps its default definition.
        if (it != fImageDefByHandle.end())
            d.Blocks[size_t(r.Block)].Images[r.Image].Definition = it->second;
    }
    for (const TVpFrozen &f : fVpFrozen)
        for (const std::string &h : f.Handles) {
            auto it = fLayerByHandle.find(h);
            // Unknown handles are skipped.
            if (it != fLayerByHandle.end())
                d.Blocks[size_t(f.Block)].Viewports[f.Viewport].FrozenLayers.push_back(it->second);
        }
    // Layouts: the model first, then paper layouts by tab order; release 12 files have one paper space at most.
    TLayout model;
    model.Name = QStringLiteral("Model");
    // The model layout always comes first, even when model space has no entities.
    model.Block = blockFor(QStringLiteral("*Model_Space"), false);
    model.IsModel = true;
    model.ViewCentre = fActiveCentre;
    model.ViewHeight = fActiveHeight;
    model.AspectRatio = fActiveAspect;
    d.Layouts.push_back(model);
    // Stable, so layouts with equal tab numbers keep their file order.
    std::stable_sort(fLayouts.begin(), fLayouts.end(),
                     [](const TLayoutRec &a, const TLayoutRec &b) { return a.Tab < b.Tab; });
    const int paper = blockFor(QStringLiteral("*Paper_Space"), false);
    for (const TLayoutRec &l : fLayouts) {
        // The Model layout object is already represented by the first entry.
        if (l.Name.compare(QLatin1String("Model"), Qt::CaseInsensitive) == 0)
            continue;
        auto it = fRecordName.find(l.Record);
        const int block = it == fRecordName.end() ? -1 : blockFor(QString::fromStdString(it->second), false);
        // A layout whose owner record names no known block, or that points at model space, is left
        // out.
        if (block < 0 || block == model.Block)
            continue;
        TLayout p;
        p.Name = l.Name;
        p.Block = block;
        p.TabOrder = l.Tab;
        d.Layouts.push_back(p);
        // The layout of *Paper_Space becomes the active paper layout.
        if (block == paper)
            d.ActivePaperLayout = int(d.Layouts.size()) - 1;
    }
    // No paper layout was taken from the objects, yet paper space holds entities: one layout is
    // made for them.
    if (d.Layouts.size() == 1 && paper >= 0 && !d.Blocks[size_t(paper)].Entities.empty()) {
        TLayout p;
        p.Name = QStringLiteral("Layout1");
        p.Block = paper;
        p.TabOrder = 1;
        d.Layouts.push_back(p);
        d.ActivePaperLayout = 1;
    }
    // Empty marks layouts with no block or no entities.
    for (TLayout &l : d.Layouts)
        l.Empty = l.Block < 0 || d.Blocks[size_t(l.Block)].Entities.empty();
    // A file with no entity records and no LAYER table still gets layer 0.
    if (d.Layers.empty())
        layerFor("0");
}

} // namespace

void AdviseHugePages(const void *data, size_t bytes)
{
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    // Ranges shorter than four huge pages of 2 MiB are left alone.
    if (bytes < 4 * kHuge)
        return;
    // The start is rounded up and the end down to 2 MiB, so only whole huge pages inside the
    // buffer are advised. Example: 10 MiB starting at 1 MiB give the range 2 MiB to 10 MiB, four
    // huge pages.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
    // The result of madvise is ignored; the advice changes only how pages are backed, not what the
    // buffer holds.
    if (end > start)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
}

void PrefaultBytes(const void *data, size_t bytes)
{
    // Every byte of the file is read once, front to back: mapping its pages in one call costs far less than a page
    // fault every few pages. A range the system cannot populate (a file cut short) is left to fault as it would.
    if (bytes < (size_t(1) << 20))
        return;
    // madvise needs a page-aligned start, so the start is rounded down; the end need not be
    // aligned.
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(data) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(data) + bytes;
#ifdef MADV_POPULATE_READ
    if (madvise(reinterpret_cast<void *>(start), end - start, MADV_POPULATE_READ) == 0)
        return;
#endif
    // Where the populate request is not available or fails, a read-ahead hint is given instead.
    madvise(reinterpret_cast<void *>(start), end - start, MADV_WILLNEED);
}

bool SanePoint(const TFPoint &p)
{
    // The same bound the reader uses for radii and insert scales.
    constexpr double limit = 1e15;
    return std::abs(p.X) <= limit && std::abs(p.Y) <= limit && std::abs(p.Z) <= limit; // NaN fails too
}

void SaneTextShape(double &widthFactor, double &oblique)
{
    constexpr double kMaxOblique = 85 * kDeg, kMaxWidth = 100;
    // A zero, negative or NaN width factor becomes 1; any other is clamped to 0.01..100.
    widthFactor = widthFactor > 0 ? std::clamp(widthFactor, 0.01, kMaxWidth) : 1;
    // A non-finite slant becomes 0, any other is held within ±85°. Example: width 100 at 85° gives
    // 100·tan 85° ≈ 1143 > 100, so the slant becomes atan(100/100) = 45°; width 5 at 85° gives
    // about 57 and keeps its slant.
    oblique = std::isfinite(oblique) ? std::clamp(oblique, -kMaxOblique, kMaxOblique) : 0;
    // The slant stretches a glyph as the width factor does: together no more than the widest text. (A glyph of a
    // wide text slanted at 85 degrees is more than the font engine can render.)
    if (widthFactor * std::abs(std::tan(oblique)) > kMaxWidth)
        oblique = std::copysign(std::atan(kMaxWidth / widthFactor), oblique);
}

void CheckCancel(const TLoadOptions &options)
{
    // A relaxed load is enough because the flag is only polled; loading stops by exception at the
    // next check.
    if (options.Cancel && options.Cancel->load(std::memory_order_relaxed))
        throw ECADLoadError(QStringLiteral("Loading cancelled"));
}

void ReadDxf(const QByteArray &bytes, TCADDrawing &d, const TLoadOptions &options)
{
    d.Format = QStringLiteral("DXF");
    // Pages the whole buffer in before parsing, as the reader then walks it front to back.
    PrefaultBytes(bytes.constData(), size_t(bytes.size()));
    // A temporary reader: everything it keeps besides the drawing is gone once Run returns.
    TDxfReader(bytes, d, options).Run();
}

} // namespace cad
