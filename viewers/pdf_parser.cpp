/*
 * Turns a page's content stream into entities with layers, colours and text.
 * TQuickPDFParser::ParsePage picks and clamps the page, returns early for pages already flagged,
 * builds the layer table from the document's optional-content order and hands content, view states
 * and layers to a fresh TPDFParser. Parse sizes one entity list per layer, computes the
 * page-to-pixel matrix in SetupFrame and runs an Interpreter, which stacks operands until an
 * operator word arrives, executes it against a graphics state and emits entities into the current
 * layer. A fault ends the run with an error text and keeps the entities made so far.
 */
#include "viewers/pdf_parser.h"

#include "viewers/pdf_library.h"

#include "platform/common/numbers.h"
#include "platform/common/scope_guard.h"
#include "platform/pdf/pdf_tokenizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

// Exceeding the operand or nesting limit ends the parse; saved states and marked-content levels
// beyond their caps are only counted, so their closing operators still pair up.
constexpr size_t kMaxOperands = 65536;  // operands waiting for an operator, array items included
constexpr size_t kMaxNesting = 64;      // arrays and dictionaries inside each other
constexpr size_t kMaxSavedStates = 1024;
constexpr size_t kMaxMarkedContent = 4096;

// Shared by every parse in the process and changed only through SetLimits; atomic, so a value read
// during a parse is never half written.
std::atomic<qint64> gMaxEntities{2000000};
std::atomic<qint64> gMaxVertices{20000000};

// The interpretation stops with this; its text goes into the error description.
struct ParseFault
{
    // The text that Parse puts after its prefix in the error description.
    QString Message;
};

// One value for each operator the interpreter recognises; Unknown stands for any other word.
enum class Op {
    Unknown, b, B, bStar, BStar, BDC, BI, BMC, BT, BX, c, cm, CS, cs, d, d0, d1, Do, DP, EI, EMC, ET, EX, f, F,
    fStar, G, g, gs, h, i, ID, j, J, K, k, l, m, M, MP, n, q, Q, re, RG, rg, ri, s, S, SC, sc, SCN, scn, sh, TStar,
    Tc, Td, TD, Tf, Tj, TJ, TL, Tm, Tr, Ts, Tw, Tz, v, w, W, WStar, y, Quote, DQuote,
};

// Packs up to three characters into the low bytes of a 32-bit number, first character lowest, so
// each operator name of one to three characters gets its own constant that works as a case label;
// "re" gives 'r' | 'e' << 8.
constexpr quint32 Key(const char *s)
{
    quint32 k = 0;
    for (int i = 0; s[i] && i < 3; ++i)
        k |= static_cast<quint32>(static_cast<unsigned char>(s[i])) << (8 * i);
    return k;
}

Op Lookup(const std::string &w)
{
    // Longer words are rejected before packing, since Key reads only three characters and "BDCx"
    // would otherwise match BDC.
    if (w.empty() || w.size() > 3)
        return Op::Unknown;
    switch (Key(w.c_str())) {
    case Key("b"): return Op::b;
    case Key("B"): return Op::B;
    case Key("b*"): return Op::bStar;
    case Key("B*"): return Op::BStar;
    case Key("BDC"): return Op::BDC;
    case Key("BI"): return Op::BI;
    case Key("BMC"): return Op::BMC;
    case Key("BT"): return Op::BT;
    case Key("BX"): return Op::BX;
    case Key("c"): return Op::c;
    case Key("cm"): return Op::cm;
    case Key("CS"): return Op::CS;
    case Key("cs"): return Op::cs;
    case Key("d"): return Op::d;
    case Key("d0"): return Op::d0;
    case Key("d1"): return Op::d1;
    case Key("Do"): return Op::Do;
    case Key("DP"): return Op::DP;
    case Key("EI"): return Op::EI;
    case Key("EMC"): return Op::EMC;
    case Key("ET"): return Op::ET;
    case Key("EX"): return Op::EX;
    case Key("f"): return Op::f;
    case Key("F"): return Op::F;
    case Key("f*"): return Op::fStar;
    case Key("G"): return Op::G;
    case Key("g"): return Op::g;
    case Key("gs"): return Op::gs;
    case Key("h"): return Op::h;
    case Key("i"): return Op::i;
    case Key("ID"): return Op::ID;
    case Key("j"): return Op::j;
    case Key("J"): return Op::J;
    case Key("K"): return Op::K;
    case Key("k"): return Op::k;
    case Key("l"): return Op::l;
    case Key("m"): return Op::m;
    case Key("M"): return Op::M;
    case Key("MP"): return Op::MP;
    case Key("n"): return Op::n;
    case Key("q"): return Op::q;
    case Key("Q"): return Op::Q;
    case Key("re"): return Op::re;
    case Key("RG"): return Op::RG;
    case Key("rg"): return Op::rg;
    case Key("ri"): return Op::ri;
    case Key("s"): return Op::s;
    case Key("S"): return Op::S;
    case Key("SC"): return Op::SC;
    case Key("sc"): return Op::sc;
    case Key("SCN"): return Op::SCN;
    case Key("scn"): return Op::scn;
    case Key("sh"): return Op::sh;
    case Key("T*"): return Op::TStar;
    case Key("Tc"): return Op::Tc;
    case Key("Td"): return Op::Td;
    case Key("TD"): return Op::TD;
    case Key("Tf"): return Op::Tf;
    case Key("Tj"): return Op::Tj;
    case Key("TJ"): return Op::TJ;
    case Key("TL"): return Op::TL;
    case Key("Tm"): return Op::Tm;
    case Key("Tr"): return Op::Tr;
    case Key("Ts"): return Op::Ts;
    case Key("Tw"): return Op::Tw;
    case Key("Tz"): return Op::Tz;
    case Key("v"): return Op::v;
    case Key("w"): return Op::w;
    case Key("W"): return Op::W;
    case Key("W*"): return Op::WStar;
    case Key("y"): return Op::y;
    case Key("'"): return Op::Quote;
    case Key("\""): return Op::DQuote;
    default: return Op::Unknown;
    }
}

struct Operand
{
    // Num holds numbers and, for Bool, the tokenizer's number; Text holds names, strings and
    // words; Hex marks a string written in hex form.
    enum Kind : quint8 { Number, Name, String, Array, Dict, Word, Bool, Null, Other };
    Kind Type = Null;
    bool Hex = false;
    double Num = 0;
    std::string Text;
    std::vector<Operand> Items; // array items; dictionary keys and values in turn
};

// Windows-1252, the 8-bit text of the system code page, for the 32 codes where it differs from Latin-1.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString DecodeShownText(const Operand &s)
{
    const std::string &b = s.Text;
    // A hex string that starts with the bytes FE FF and has more than those two bytes is read as
    // big-endian UTF-16 from the third byte, with a trailing odd byte dropped; exactly FE FF alone
    // falls to the byte path below.
    if (s.Hex && b.size() > 2 && static_cast<unsigned char>(b[0]) == 0xFE && static_cast<unsigned char>(b[1]) == 0xFF) {
        QString out;
        out.reserve(static_cast<qsizetype>(b.size() / 2));
        for (size_t i = 2; i + 1 < b.size(); i += 2)
            out.append(QChar(static_cast<char16_t>((static_cast<unsigned char>(b[i]) << 8) |
                                                   static_cast<unsigned char>(b[i + 1]))));
        return out;
    }
    QString out;
    out.reserve(static_cast<qsizetype>(b.size()));
    for (char ch : b) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Bytes 0x80 to 0x9F come from the table; every other byte keeps its own code as the
        // character.
        out.append(c >= 0x80 && c < 0xA0 ? QChar(kCp1252High[c - 0x80]) : QChar(static_cast<char16_t>(c)));
    }
    return out;
}

TColor ToColor(const PdfRGB &c)
{
    // Each channel from 0..1 is scaled to 0..255, rounded half to even and clamped; red ends in
    // the low byte. Example: (1, 0.5, 0) gives 255, 127.5 rounded to 128, and 0, so 0x0080FF.
    auto byte = [](double v) { return std::clamp(RoundHalfEven(v * 255), 0, 255); };
    return static_cast<TColor>(byte(c.R) | (byte(c.G) << 8) | (byte(c.B) << 16));
}

QString OpName(Op op, const std::string &word)
{
    // The text is the word as written; op takes no part.
    Q_UNUSED(op);
    return QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
}

} // namespace

// Row-vector product: a point mapped by the result equals mapping it by a first and then by b.
// Example: a = {1,0,0,1,10,0} and b = {2,0,0,2,0,0} give r.dx = 10 × 2 + 0 = 20.
TPDFMatrix TPDFMatrix::Multiply(const TPDFMatrix &a, const TPDFMatrix &b)
{
    TPDFMatrix r;
    r.m11 = a.m11 * b.m11 + a.m12 * b.m21;
    r.m12 = a.m11 * b.m12 + a.m12 * b.m22;
    r.m21 = a.m21 * b.m11 + a.m22 * b.m21;
    r.m22 = a.m21 * b.m12 + a.m22 * b.m22;
    r.dx = a.dx * b.m11 + a.dy * b.m21 + b.dx;
    r.dy = a.dx * b.m12 + a.dy * b.m22 + b.dy;
    return r;
}

void TPDFParsePicasso::AddBezierToPath(double CtAX, double CtAY, double CtBX, double CtBY, double EndX, double EndY)
{
    // The curve's start is the vertex already at the end of the path; the three vertices are
    // tagged as the second, third and fourth points of the curve.
    FPath.push_back({{CtAX, CtAY}, ept_Curve2});
    FPath.push_back({{CtBX, CtBY}, ept_Curve3});
    FPath.push_back({{EndX, EndY}, ept_Curve4});
}

void TPDFParsePicasso::ClosePath()
{
    if (FPath.empty())
        return;
    // The subpath starts at the last move, or at vertex 0 when the path has no move; the closing
    // line is added only when the path does not already end on that point.
    size_t start = 0;
    for (size_t i = FPath.size(); i-- > 0;)
        if (FPath[i].PointType == ept_Move) {
            start = i;
            break;
        }
    const TNXWRealPoint s = FPath[start].Point;
    const TNXWRealPoint last = FPath.back().Point;
    if (last.X != s.X || last.Y != s.Y)
        FPath.push_back({s, ept_Line});
}

// ---------------------------------------------------------------------------------------------------------------

qint64 TPDFParser::MaxEntities()
{
    return gMaxEntities.load();
}

qint64 TPDFParser::MaxVertices()
{
    return gMaxVertices.load();
}

void TPDFParser::SetLimits(qint64 maxEntities, qint64 maxVertices)
{
    // Zero or negative values become 1.
    gMaxEntities.store(std::max<qint64>(maxEntities, 1));
    gMaxVertices.store(std::max<qint64>(maxVertices, 1));
}

TPDFParser::TPDFParser() = default;
TPDFParser::~TPDFParser() = default;

void TPDFParser::ClearCachedResources()
{
    // Resources are looked up per parse and die with it; nothing outlives Parse.
}

void TPDFParser::SetupFrame()
{
    // A DPI of 0 counts as 1 and a negative one by its size.
    const double dpi = FDPI == 0 ? 1 : std::fabs(FDPI);
    // Crop types 1 to 5 select that page box; any other value uses the crop box.
    const PdfPageBox which = FCropType >= 1 && FCropType <= 5 ? static_cast<PdfPageBox>(FCropType) : PdfPageBox::Crop;
    bool okBox = false, okMedia = false;
    const PdfBox box = PdfPageBoxOf(FPageDict, which, &okBox);
    const PdfBox media = PdfPageBoxOf(FPageDict, PdfPageBox::Media, &okMedia);
    // The chosen box, or an empty box when it is missing, is cut to the media box whenever the
    // page has one.
    PdfBox b = okBox ? box : PdfBox();
    if (okMedia)
        b = b.Intersected(media);
    double left = b.Left, bottom = b.Bottom;
    double width = b.Right - b.Left, height = b.Top - b.Bottom;
    // An empty or inverted cut (boxes that do not overlap) counts as one unit, as an empty box does.
    if (!(width > 0))
        width = 1;
    if (!(height > 0))
        height = 1;
    // Reduced modulo 360 and truncated towards zero to a multiple of 90 before negatives are
    // lifted: 100 gives 90, -100 gives -90 and then 270.
    long long rot = PdfInheritedAttribute(FPageDict, "Rotate").Integer(0) % 360;
    rot = (rot / 90) * 90;
    if (rot < 0)
        rot += 360;
    // A quarter turn swaps the sides, so the bitmap takes the orientation the page is shown in.
    if (rot == 90 || rot == 270)
        std::swap(width, height);
    // 72 units per inch: at 144 DPI each unit is 2 pixels, and a 612 by 792 box gives 1224 by 1584
    // pixels.
    const double scale = dpi / 72;
    // Pixel sizes stay in the 32-bit range whatever the file claims.
    auto pixels = [](double v) { return static_cast<qint32>(std::clamp(std::ceil(v), 1.0, 1.0e9)); };
    FMaxX = pixels(width * scale);
    FMaxY = pixels(height * scale);

    // The order is shift the box's lower-left corner to the origin, turn within the box, then
    // scale and flip Y so the box's top lands on pixel row 0 and its bottom on row FMaxY.
    TPDFMatrix shift;
    shift.dx = -left;
    shift.dy = -bottom;
    TPDFMatrix turn;
    switch (rot) {
    // For 90, a point (x, y) goes to (y, height − x), where height, after the swap, is the box's
    // unturned width.
    case 90: turn = {0, -1, 1, 0, 0, height}; break;
    case 180: turn = {-1, 0, 0, -1, width, height}; break;
    case 270: turn = {0, 1, -1, 0, width, 0}; break;
    default: break;
    }
    const TPDFMatrix flip{scale, 0, 0, -scale, 0, static_cast<double>(FMaxY)};
    StartMatrix = TPDFMatrix::Multiply(TPDFMatrix::Multiply(shift, turn), flip);
}

// Holds every piece of state of one run: the tokenizer over the parser's FOperandString, the path
// being built, the current and saved graphics states, the marked-content stack and the operand
// stack. It writes entities straight into P.FEntities and the layers it enters into
// P.FLayerString.
struct TPDFParser::Interpreter
{
    TPDFParser &P;
    PdfContentTokenizer Tok;
    TPDFParsePicasso Picasso;
    TNXWPDFGraphicsState GS;
    std::vector<TNXWPDFGraphicsState> Saved;
    // A q past kMaxSavedStates is only counted here, so its matching Q removes the count and not a
    // real saved state.
    size_t SavedOverflow = 0;
    TNXWMCStack MC;
    // Marked-content levels past kMaxMarkedContent, counted the same way so their EMC does not pop
    // a real level.
    size_t MCOverflow = 0;
    // The layer that new entities go into; 1 is the default layer, and EMC restores the value
    // saved at the matching BMC or BDC.
    qint32 Layer = 1;
    bool PathOpen = false;
    // Numbers entities from 0 in the order they are made, across all layers of the page.
    qint32 EntityNo = 0;
    // Vertices of entities already emitted; the open path is added to it only when painted.
    qint64 Vertices = 0;
    // Counts every token read, inline-image tokens included, and appears in the error text.
    qint64 TokenCount = 0;
    bool Type3Glyph = false;

    std::vector<Operand> Stack;
    std::vector<size_t> Frames; // start of each open array or dictionary in Stack
    // Counts pushes since the last operator, array items included; collapsing an array shrinks
    // Stack but not this count.
    size_t OperandTokens = 0;

    PdfObject Resources;
    // Both caches live for one run only, keyed by resource name.
    std::unordered_map<std::string, PdfColourSpace> SpaceCache;
    std::unordered_map<std::string, std::pair<bool, TColor>> ShadingCache;
    // Only groups with an object number take part; a group missing here counts as shown.
    std::unordered_map<int, bool> ViewState;  // object number -> shown
    // The loop starts at layer 1 and emplace keeps the first layer an object number appears in.
    std::unordered_map<int, qint32> LayerOf;  // object number -> first layer
    std::unordered_set<qint32> LayersListed;

    Interpreter(TPDFParser &parser) : P(parser), Tok(parser.FOperandString)
    {
        // Looked up once, on the page dictionary or what it inherits; every named resource below
        // is read from it.
        Resources = PdfInheritedAttribute(P.FPageDict, "Resources");
        for (const auto &g : P.FOCGStateList)
            if (g.ObjectNumber >= 0)
                ViewState.emplace(g.ObjectNumber, g.Visible);
        for (size_t i = 1; i < P.FLayers.size(); ++i)
            if (P.FLayers[i].ObjectNumber >= 0)
                LayerOf.emplace(P.FLayers[i].ObjectNumber, static_cast<qint32>(i));
        // Every coordinate passes through the CTM, so vertices come out in bitmap pixels from the
        // start.
        GS.CTM = P.StartMatrix;
    }

    [[noreturn]] static void Fail(const QString &msg) { throw ParseFault{msg}; }

    // --- operands -----------------------------------------------------------------------------------------------

    void Need(size_t n, const std::string &word) const
    {
        // Every operator that reads operands checks their count here first, because At has no
        // bounds check.
        if (Stack.size() < n)
            Fail(QStringLiteral("Operator %1 needs %2 operands").arg(OpName(Op::Unknown, word)).arg(n));
    }
    // The i-th of the last n operands; operands further down the stack are ignored.
    const Operand &At(size_t n, size_t i) const { return Stack[Stack.size() - n + i]; }
    double Num(size_t n, size_t i, const std::string &word) const
    {
        const Operand &o = At(n, i);
        // Booleans and words do not count as numbers here.
        if (o.Type != Operand::Number)
            Fail(QStringLiteral("Operator %1 expects a number").arg(OpName(Op::Unknown, word)));
        return o.Num;
    }
    const std::string &NameOp(size_t n, size_t i, const std::string &word) const
    {
        const Operand &o = At(n, i);
        if (o.Type != Operand::Name)
            Fail(QStringLiteral("Operator %1 expects a name").arg(OpName(Op::Unknown, word)));
        return o.Text;
    }
    void Push(Operand &&o)
    {
        // Counts before pushing, so the push that would exceed kMaxOperands fails instead.
        if (++OperandTokens > kMaxOperands)
            Fail(QStringLiteral("Too many operands"));
        Stack.push_back(std::move(o));
    }

    // --- emission -----------------------------------------------------------------------------------------------

    void CountVertices(size_t added)
    {
        // The check comes before anything is added: emitted, plus open, plus new. Example: with a
        // limit of 100, 90 emitted, 8 open and 3 to add, 101 exceeds it and the parse ends.
        if (Vertices + static_cast<qint64>(Picasso.FPath.size()) + static_cast<qint64>(added) > gMaxVertices.load())
            Fail(QStringLiteral("Too many path points on the page"));
    }

    TNXWPDFEntity *NewEntity(TNXWPDFEntityType type)
    {
        // Null when the current layer has no list; the callers then leave their path or string
        // alone.
        if (Layer < 0 || Layer >= static_cast<qint32>(P.FEntities.size()))
            return nullptr;
        // Checked before the entity is made, so a page holds at most the limit.
        if (EntityNo >= gMaxEntities.load())
            Fail(QStringLiteral("Too many entities on the page"));
        auto &layer = P.FEntities[static_cast<size_t>(Layer)];
        // The entity starts zeroed and takes its colours and line width from the current graphics
        // state; the returned pointer lasts only until this layer's next push.
        layer.push_back(TNXWPDFEntity::Zeroed());
        TNXWPDFEntity &e = layer.back();
        e.FEntityNumber = EntityNo++;
        e.FLayer = Layer;
        e.FEntityType = type;
        e.FFillColor = GS.FillColor;
        e.FFillColorSpace = GS.FillColorSpace;
        e.FStrokeColor = GS.StrokeColor;
        e.FStrokeColorSpace = GS.StrokeColorSpace;
        e.FLineWidth = GS.LineWidth;
        e.FSelectedPoint = -1;
        return &e;
    }

    void EmitPath(TNXWPDFEntityType type)
    {
        TNXWPDFEntity *e = NewEntity(type);
        if (!e)
            return; // no such layer: the path stays
        e->FFillMode = GS.FillMode;
        // Vertices are counted only when a path is emitted, so a discarded path never counts
        // against the limit.
        Vertices += static_cast<qint64>(Picasso.FPath.size());
        e->fPath = std::move(Picasso.FPath);
        // Reset after the move because a moved-from vector is left in an unspecified state.
        Picasso.FPath = TNXWObjPointArray();
    }

    void HandStroke()
    {
        Picasso.SetStrokeColor(GS.StrokeColor);
        // The line width in pixels is the length of the vector (0, LineWidth) mapped by the CTM;
        // the translation cancels. Example: at 144 DPI, with the CTM still the start matrix, width
        // 1 gives 2.
        const TNXWRealPoint a = GS.CTM.Transform(0, 0);
        const TNXWRealPoint b = GS.CTM.Transform(0, GS.LineWidth);
        Picasso.SetLineWidth(std::hypot(b.X - a.X, b.Y - a.Y));
    }

    void Paint(bool stroke, bool close, TPDFFillMode rule, bool setRule, TNXWPDFEntityType type)
    {
        // The fill rule set here stays in the graphics state, so a later S entity carries it too.
        if (setRule)
            GS.FillMode = rule;
        if (stroke)
            HandStroke();
        // Closing may add one vertex, counted before it is added.
        if (close) {
            CountVertices(1);
            Picasso.ClosePath();
        }
        EmitPath(type);
        // The next m begins a new path instead of adding a subpath.
        PathOpen = false;
    }

    // --- colours ------------------------------------------------------------------------------------------------

    PdfColourSpace SpaceNamed(const std::string &name)
    {
        // The device families and Pattern are made directly without caching; any other name is
        // looked up once per run in the ColorSpace resources, and when no resource has it the name
        // itself is tried as a family name.
        if (name == "DeviceGray" || name == "DeviceRGB" || name == "DeviceCMYK" || name == "Pattern")
            return PdfColourSpace::FromName(QByteArray::fromStdString(name));
        auto it = SpaceCache.find(name);
        if (it == SpaceCache.end()) {
            const PdfObject obj = Resources.Get("ColorSpace").Get(name);
            const PdfColourSpace cs = obj.IsNull() ? PdfColourSpace::FromName(QByteArray::fromStdString(name))
                                                   : PdfColourSpace::FromObject(obj);
            it = SpaceCache.emplace(name, cs).first;
        }
        return it->second;
    }

    // The colour a shading starts with: its function at the start of its domain, else its background.
    bool ShadingColour(const PdfObject &shading, TColor &colour)
    {
        if (!shading.IsDictionary())
            return false;
        const PdfColourSpace cs = PdfColourSpace::FromObject(shading.Get("ColorSpace"));
        const PdfObject fn = shading.Get("Function");
        std::vector<double> in;
        const PdfObject domain = shading.Get("Domain");
        // Type 1 shadings get two inputs, the first and third Domain numbers; all others get one,
        // the first Domain number; missing numbers read as 0.
        if (shading.Get("ShadingType").Integer(0) == 1)
            in = {domain.At(0).Number(0), domain.At(2).Number(0)};
        else
            in = {domain.At(0).Number(0)};
        std::vector<double> comps;
        // An array of functions, at most 32, gives one component each from its first output; a
        // single function gives all its outputs; with no function the Background array is used;
        // with none of these there is no colour.
        if (fn.IsArray()) {
            for (int i = 0; i < std::min(fn.Count(), 32); ++i) {
                const auto f = PdfFunction::FromObject(fn.At(i));
                // A function that wants more inputs than were prepared gives no colour rather than
                // reading past the inputs.
                if (!f || f->Inputs() > static_cast<int>(in.size()))
                    return false;
                std::vector<double> out;
                f->Evaluate(in.data(), out);
                comps.push_back(out.empty() ? 0 : out[0]);
            }
        } else if (!fn.IsNull()) {
            const auto f = PdfFunction::FromObject(fn);
            if (!f || f->Inputs() > static_cast<int>(in.size()))
                return false;
            f->Evaluate(in.data(), comps);
        } else if (shading.Get("Background").IsArray()) {
            const PdfObject bg = shading.Get("Background");
            for (int i = 0; i < std::min(bg.Count(), 32); ++i)
                comps.push_back(bg.At(i).Number(0));
        } else {
            return false;
        }
        colour = ToColor(cs.ToRGB(comps));
        return true;
    }

    bool NamedShadingColour(const std::string &key, const PdfObject &shading, TColor &colour)
    {
        // A failure is cached too, so a broken shading is evaluated only once per run; the
        // caller's colour then stays as it was.
        auto it = ShadingCache.find(key);
        if (it == ShadingCache.end()) {
            TColor c = 0;
            const bool ok = ShadingColour(shading, c);
            it = ShadingCache.emplace(key, std::make_pair(ok, c)).first;
        }
        colour = it->second.second;
        return it->second.first;
    }

    void SetSpace(bool fill, const std::string &name)
    {
        // Selecting a space resets that side's colour to the space's initial colour, and entities
        // record the name as written.
        const PdfColourSpace cs = SpaceNamed(name);
        const QString text = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        const TColor c = ToColor(cs.ToRGB(cs.InitialColour()));
        if (fill) {
            GS.FillSpace = cs;
            GS.FillColorSpace = text;
            GS.FillColor = c;
        } else {
            GS.StrokeSpace = cs;
            GS.StrokeColorSpace = text;
            GS.StrokeColor = c;
        }
    }

    void SetDevice(bool fill, const char *space, size_t n, const std::string &word)
    {
        // The last n operands are the components, in order; anything below them on the stack is
        // ignored.
        Need(n, word);
        std::vector<double> comps(n);
        for (size_t i = 0; i < n; ++i)
            comps[i] = Num(n, i, word);
        const PdfColourSpace cs = PdfColourSpace::FromName(space);
        const TColor c = ToColor(cs.ToRGB(comps));
        if (fill) {
            GS.FillSpace = cs;
            GS.FillColorSpace = QString::fromLatin1(space);
            GS.FillColor = c;
        } else {
            GS.StrokeSpace = cs;
            GS.StrokeColorSpace = QString::fromLatin1(space);
            GS.StrokeColor = c;
        }
    }

    void SetColour(bool fill)
    {
        // The trailing numbers, and a pattern name after them.
        size_t end = Stack.size();
        std::string pattern;
        // A trailing name is the pattern; with "0.5 /P0 scn" the components are {0.5} and the
        // pattern is P0.
        if (end > 0 && Stack[end - 1].Type == Operand::Name) {
            pattern = Stack[end - 1].Text;
            --end;
        }
        size_t begin = end;
        // Stops after 32 components; with more, only the last 32 are used.
        while (begin > 0 && Stack[begin - 1].Type == Operand::Number && end - begin < 32)
            --begin;
        std::vector<double> comps;
        for (size_t i = begin; i < end; ++i)
            comps.push_back(Stack[i].Num);
        const PdfColourSpace &cs = fill ? GS.FillSpace : GS.StrokeSpace;
        TColor &colour = fill ? GS.FillColor : GS.StrokeColor;
        // With a pattern the space name always changes, but the colour changes only for an
        // uncoloured pattern with components or for a shading pattern whose start colour can be
        // worked out.
        if (!pattern.empty()) {
            (fill ? GS.FillColorSpace : GS.StrokeColorSpace) =
                QStringLiteral("Pattern:") + QString::fromLatin1(pattern.data(), static_cast<qsizetype>(pattern.size()));
            const PdfObject pat = Resources.Get("Pattern").Get(pattern);
            if (!comps.empty() && cs.Kind() == PdfColourSpace::Family::Pattern) {
                colour = ToColor(cs.ToRGB(comps)); // uncoloured pattern: the colour is given
            } else if (pat.Get("PatternType").Integer(0) == 2) {
                TColor c = 0;
                if (NamedShadingColour("P:" + pattern, pat.Get("Shading"), c))
                    colour = c;
            }
            return;
        }
        // Without a pattern at least one number is needed, else the parse ends.
        if (comps.empty())
            Fail(QStringLiteral("Colour operator without components"));
        colour = ToColor(cs.ToRGB(comps));
    }

    // --- text ---------------------------------------------------------------------------------------------------

    void TextMove(double tx, double ty)
    {
        TPDFMatrix t;
        t.dx = tx;
        t.dy = ty;
        // The offset is applied in line space before the line matrix, and the text matrix restarts
        // at the new line start.
        GS.TLM = TPDFMatrix::Multiply(t, GS.TLM);
        GS.TM = GS.TLM;
    }

    void ShowText(const std::vector<const Operand *> &strings, double adjustment)
    {
        // No known font or a size of 0 shows nothing, and the TJ adjustment below is skipped as
        // well.
        if (GS.TextFont.isEmpty() || GS.TextSize == 0)
            return;
        const int mode = GS.TextRenderingMode;
        // Modes 0, 2, 4 and 6 fill, so they set the nonzero winding rule; modes above 3 also add
        // the text to the clip.
        if (mode == 0 || mode == 2 || mode == 4 || mode == 6)
            GS.FillMode = pfWinding;
        if (mode > 3)
            Picasso.SetClippingPath(GS.FillMode);
        // Horizontal scaling in percent becomes a factor: Tz 50 gives 0.5.
        const double th = GS.TextScaling / 100;
        const TPDFMatrix textSpace{GS.TextSize * th, 0, 0, GS.TextSize, 0, GS.TextRise};
        // Text space, then the text matrix, then the CTM, so trm.dx and trm.dy are the pixel
        // position of the text origin.
        const TPDFMatrix trm = TPDFMatrix::Multiply(TPDFMatrix::Multiply(textSpace, GS.TM), GS.CTM);
        // The angle of the mapped x axis in whole degrees; m12 is negated because the start matrix
        // flips Y downwards. Text turned 90 degrees counterclockwise in PDF space gives a positive
        // -m12 and 90.
        const qint32 rotation = RoundHalfEven(std::atan2(-trm.m12, trm.m11) * 57.29577951308232);
        // Each string gets its own entity, and nothing moves the origin between strings, so all
        // strings of one TJ share one anchor.
        for (const Operand *s : strings) {
            TNXWPDFEntity *e = NewEntity(pde_Text);
            if (!e)
                continue;
            CountVertices(1);
            ++Vertices;
            e->fPath.push_back({{trm.dx, trm.dy}, ept_Move});
            e->FText = DecodeShownText(*s);
            e->FTextSize = GS.TextSize;
            e->FTextScaling = GS.TextScaling;
            e->FTextFont = GS.TextFont;
            e->FTextMode = mode;
            e->FTextRotation = rotation;
        }
        // The adjustment moves the text matrix only: the line matrix keeps the start of the line, so the next
        // Td, TD, T*, ' or " goes from there as if the array had not been kerned.
        if (adjustment != 0) {
            TPDFMatrix t;
            // TJ numbers are thousandths of text space, taken off X. Example: 250 with size 12 and
            // scaling 100 moves the text matrix by -3.
            t.dx = -adjustment / 1000 * GS.TextSize * th;
            GS.TM = TPDFMatrix::Multiply(t, GS.TM);
        }
    }

    // --- marked content -----------------------------------------------------------------------------------------

    void PushMarkedContent()
    {
        // Past the cap only a count grows, so no level is recorded and the matching EMC only
        // lowers the count.
        if (MC.size() >= kMaxMarkedContent) {
            ++MCOverflow;
            return;
        }
        // A new level inherits the enclosing level's visibility and records the current layer,
        // which EMC brings back.
        const bool visible = MC.empty() ? true : MC.back().Visible;
        MC.push_back({visible, Layer});
    }

    bool GroupShown(const PdfObject &g) const
    {
        const auto it = ViewState.find(g.ObjectNumber());
        // Groups not in the view list count as shown.
        return it == ViewState.end() || it->second;
    }

    bool MembershipShown(const PdfObject &md) const
    {
        const PdfObject ocgs = md.Get("OCGs");
        std::vector<bool> states;
        if (ocgs.IsArray()) {
            // At most 1024 groups are read; a missing or empty OCGs entry makes the content shown.
            for (int i = 0; i < std::min(ocgs.Count(), 1024); ++i)
                states.push_back(GroupShown(ocgs.At(i)));
        } else if (ocgs.IsDictionary()) {
            states.push_back(GroupShown(ocgs));
        }
        if (states.empty())
            return true;
        const QByteArray policy = md.Get("P").Name();
        // Example with states {shown, hidden}: AllOn gives false, AnyOff true, AllOff false and
        // AnyOn true.
        const bool any = std::find(states.begin(), states.end(), true) != states.end();
        const bool all = std::find(states.begin(), states.end(), false) == states.end();
        if (policy == "AllOn")
            return all;
        if (policy == "AnyOff")
            return !all;
        if (policy == "AllOff")
            return !any;
        return any; // AnyOn, the default
    }

    void BeginOptionalContent(const Operand &props)
    {
        // Only a named property list counts; an inline dictionary after OC is ignored.
        if (props.Type != Operand::Name)
            return;
        const PdfObject prop = Resources.Get("Properties").Get(props.Text);
        // The resource must have an object number and be a dictionary, since groups are matched by
        // object number.
        if (prop.ObjectNumber() < 0 || !prop.IsDictionary())
            return;
        const PdfObject type = prop.Get("Type");
        if (type.IsName("OCMD")) {
            // MC has an entry here because BDC calls this only after its push succeeded; a
            // membership dictionary only narrows visibility and leaves the layer alone.
            MC.back().Visible = MC.back().Visible && MembershipShown(prop);
            return;
        }
        if (!type.IsName("OCG"))
            return;
        // A group missing from the view list goes to the default layer 1, as does a listed group
        // with no layer of its own; visibility changes only for listed groups, where the view
        // state replaces the inherited one.
        Layer = 1;
        const int num = prop.ObjectNumber();
        const auto view = ViewState.find(num);
        if (view != ViewState.end()) {
            const auto layer = LayerOf.find(num);
            if (layer != LayerOf.end())
                Layer = layer->second;
            if (!MC.empty())
                MC.back().Visible = view->second;
        }
        // Each layer is added once, as "n,", after the leading comma Parse starts with, so a layer
        // reads ",n," in the string.
        if (LayersListed.insert(Layer).second)
            P.FLayerString += QString::number(Layer) + QLatin1Char(',');
    }

    // --- inline images ------------------------------------------------------------------------------------------

    void SkipInlineImage()
    {
        // BI has been read: the dictionary tokens up to ID are skipped, the raw data is read in
        // one piece, then one more token; a stream that ends before ID just ends.
        PdfContentTokenizer::Token t;
        while (Tok.Next(t)) {
            ++TokenCount;
            if (t.Type == PdfContentTokenizer::Kind::Word && t.Text == "ID") {
                Tok.ReadInlineImage(t);
                ++TokenCount;
                if (t.Type == PdfContentTokenizer::Kind::Bad)
                    Fail(QStringLiteral("Inline image without end"));
                // The EI that ends the data.
                if (Tok.Next(t))
                    ++TokenCount;
                return;
            }
        }
    }

    // --- the loop -----------------------------------------------------------------------------------------------

    void Run()
    {
        PdfContentTokenizer::Token t;
        using K = PdfContentTokenizer::Kind;
        // Operands go on the stack until an operator word comes; arrays and dictionaries fold into
        // their opening operand when closed; a known operator runs and the stack is cleared.
        while (Tok.Next(t)) {
            ++TokenCount;
            Operand o;
            switch (t.Type) {
            case K::Integer:
            case K::Real:
                o.Type = Operand::Number;
                o.Num = t.Number;
                Push(std::move(o));
                continue;
            case K::Name:
                o.Type = Operand::Name;
                o.Text = std::move(t.Text);
                Push(std::move(o));
                continue;
            case K::String:
                o.Type = Operand::String;
                o.Text = std::move(t.Text);
                o.Hex = t.Hex;
                Push(std::move(o));
                continue;
            case K::Bool:
                o.Type = Operand::Bool;
                o.Num = t.Number;
                Push(std::move(o));
                continue;
            case K::Null:
                Push(std::move(o));
                continue;
            case K::ArrayOpen:
            case K::DictOpen:
                if (Frames.size() >= kMaxNesting)
                    Fail(QStringLiteral("Arrays nested too deeply"));
                o.Type = t.Type == K::ArrayOpen ? Operand::Array : Operand::Dict;
                Frames.push_back(Stack.size());
                Push(std::move(o));
                continue;
            case K::ArrayClose:
            case K::DictClose: {
                if (Frames.empty())
                    continue; // a stray closer carries nothing
                const size_t start = Frames.back();
                Frames.pop_back();
                // The operands after the opening one move into its Items and the stack is cut back
                // to it, so "[1 2]" leaves one Array operand with two Items.
                Operand &head = Stack[start];
                head.Items.assign(std::make_move_iterator(Stack.begin() + static_cast<std::ptrdiff_t>(start) + 1),
                                  std::make_move_iterator(Stack.end()));
                Stack.resize(start + 1);
                continue;
            }
            case K::BraceOpen:
            case K::BraceClose:
                o.Type = Operand::Other;
                Push(std::move(o));
                continue;
            // Only SkipInlineImage reads image data; a token of this kind met here is dropped.
            case K::InlineImage:
                continue;
            case K::Bad:
                // Fail throws, so this case never falls into the next one.
                Fail(QStringLiteral("Bad token: ") + QString::fromLatin1(t.Text.data(), static_cast<qsizetype>(t.Text.size())));
            case K::End:
                return;
            case K::Word:
                break;
            }
            // Inside an open array or dictionary no word is an operator; it stays as an operand.
            const Op op = Frames.empty() ? Lookup(t.Text) : Op::Unknown;
            if (op == Op::Unknown) {
                // Not an operator here: it waits on the stack like any operand.
                o.Type = Operand::Word;
                o.Text = std::move(t.Text);
                Push(std::move(o));
                continue;
            }
            Execute(op, t.Text);
            // Operands the operator did not use are dropped with the rest.
            Stack.clear();
            OperandTokens = 0;
        }
    }

    TNXWRealPoint Pt(size_t n, size_t i, const std::string &w) const
    {
        // Operands i and i + 1 as an x, y pair mapped to pixels.
        return GS.CTM.Transform(Num(n, i, w), Num(n, i + 1, w));
    }

    void Execute(Op op, const std::string &w)
    {
        switch (op) {
        // Path construction.
        case Op::m: {
            Need(2, w);
            const TNXWRealPoint p = Pt(2, 0, w);
            // A new path starts only when none is open, so several m in one path make subpaths of
            // one entity.
            if (!PathOpen) {
                Picasso.BeginPath();
                PathOpen = true;
            }
            CountVertices(1);
            Picasso.MoveTo(p.X, p.Y);
            // The current point, kept in pixels, is what v and the zero-length check below compare
            // with.
            GS.XPos = p.X;
            GS.YPos = p.Y;
            break;
        }
        case Op::l: {
            Need(2, w);
            const TNXWRealPoint p = Pt(2, 0, w);
            CountVertices(1);
            // A zero-length segment would vanish for snapping; nudge it off its start point.
            if (p.X == GS.XPos && p.Y == GS.YPos)
                Picasso.AddLineToPath(p.X - 0.01 * GS.LineWidth, p.Y - 0.01 * GS.LineWidth);
            else
                Picasso.AddLineToPath(p.X, p.Y);
            PathOpen = true;
            GS.XPos = p.X;
            GS.YPos = p.Y;
            break;
        }
        case Op::c: {
            Need(6, w);
            const TNXWRealPoint a = Pt(6, 0, w), b = Pt(6, 2, w), e = Pt(6, 4, w);
            CountVertices(3);
            Picasso.AddBezierToPath(a.X, a.Y, b.X, b.Y, e.X, e.Y);
            PathOpen = true;
            GS.XPos = e.X;
            GS.YPos = e.Y;
            break;
        }
        case Op::v: {
            Need(4, w);
            const TNXWRealPoint b = Pt(4, 0, w), e = Pt(4, 2, w);
            CountVertices(3);
            // v takes the current point as the first control point.
            Picasso.AddBezierToPath(GS.XPos, GS.YPos, b.X, b.Y, e.X, e.Y);
            PathOpen = true;
            GS.XPos = e.X;
            GS.YPos = e.Y;
            break;
        }
        case Op::y: {
            Need(4, w);
            const TNXWRealPoint a = Pt(4, 0, w), e = Pt(4, 2, w);
            CountVertices(3);
            // y repeats the end point as the second control point.
            Picasso.AddBezierToPath(a.X, a.Y, e.X, e.Y, e.X, e.Y);
            PathOpen = true;
            GS.XPos = e.X;
            GS.YPos = e.Y;
            break;
        }
        case Op::re: {
            Need(4, w);
            const double x = Num(4, 0, w), y = Num(4, 1, w), rw = Num(4, 2, w), rh = Num(4, 3, w);
            if (!PathOpen) {
                Picasso.BeginPath();
                PathOpen = true;
            }
            // Five is the most a rectangle adds: the move, three lines and the closing line.
            CountVertices(5);
            // Each corner is mapped on its own, so a rotated or skewed CTM gives the matching
            // quadrilateral.
            const TNXWRealPoint p0 = GS.CTM.Transform(x, y);
            const TNXWRealPoint p1 = GS.CTM.Transform(x + rw, y);
            const TNXWRealPoint p2 = GS.CTM.Transform(x + rw, y + rh);
            const TNXWRealPoint p3 = GS.CTM.Transform(x, y + rh);
            Picasso.MoveTo(p0.X, p0.Y);
            Picasso.AddLineToPath(p1.X, p1.Y);
            Picasso.AddLineToPath(p2.X, p2.Y);
            Picasso.AddLineToPath(p3.X, p3.Y);
            Picasso.ClosePath();
            GS.XPos = p0.X;
            GS.YPos = p0.Y;
            break;
        }
        case Op::h: {
            // Counted even when ClosePath adds nothing; afterwards the current point is the
            // subpath's start point.
            CountVertices(1);
            Picasso.ClosePath();
            if (!Picasso.FPath.empty()) {
                GS.XPos = Picasso.FPath.back().Point.X;
                GS.YPos = Picasso.FPath.back().Point.Y;
            }
            break;
        }
        // Painting.
        case Op::S: Paint(true, false, pfUnknown, false, pde_PolyLine); break;
        case Op::s: Paint(true, true, pfUnknown, false, pde_Polygon); break;
        case Op::f:
        case Op::F: Paint(false, false, pfWinding, true, pde_PolyLine); break;
        case Op::fStar: Paint(false, false, pfAlternate, true, pde_PolyLine); break;
        case Op::B: Paint(true, false, pfWinding, true, pde_PolyLine); break;
        case Op::BStar: Paint(true, false, pfAlternate, true, pde_PolyLine); break;
        case Op::b: Paint(true, true, pfWinding, true, pde_Polygon); break;
        case Op::bStar: Paint(true, true, pfAlternate, true, pde_Polygon); break;
        case Op::BI:
            // An image entity takes whatever path is open, which may be none, so an inline image
            // gives an entity with an empty path.
            EmitPath(pde_Image);
            PathOpen = false;
            SkipInlineImage();
            break;
        case Op::n:
            Picasso.NullPath();
            PathOpen = false;
            break;
        // Clipping only marks the path; it stays open until a painting operator or n.
        case Op::W: Picasso.SetClippingPath(pfWinding); break;
        case Op::WStar: Picasso.SetClippingPath(pfAlternate); break;
        // XObjects are not followed; only the operand count is checked.
        case Op::Do: Need(1, w); break;
        case Op::sh: {
            Need(1, w);
            const std::string &name = NameOp(1, 0, w);
            GS.FillColorSpace = QStringLiteral("Pattern:") + QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
            TColor c = 0;
            // The fill colour becomes the shading's start colour when it can be worked out; no
            // entity is made.
            if (NamedShadingColour("S:" + name, Resources.Get("Shading").Get(name), c))
                GS.FillColor = c;
            GS.FillMode = pfWinding;
            break;
        }
        // Graphics state.
        case Op::q:
            // Each q copies the whole graphics state, colours, matrices and text state included.
            if (Saved.size() >= kMaxSavedStates)
                ++SavedOverflow;
            else
                Saved.push_back(GS);
            break;
        case Op::Q:
            // An extra Q with nothing saved changes nothing.
            if (SavedOverflow > 0) {
                --SavedOverflow;
            } else if (!Saved.empty()) {
                GS = std::move(Saved.back());
                Saved.pop_back();
            }
            break;
        case Op::cm: {
            Need(6, w);
            const TPDFMatrix m{Num(6, 0, w), Num(6, 1, w), Num(6, 2, w), Num(6, 3, w), Num(6, 4, w), Num(6, 5, w)};
            // The new matrix comes first in the product, so it applies before the current CTM.
            GS.CTM = TPDFMatrix::Multiply(m, GS.CTM);
            break;
        }
        case Op::w: {
            Need(1, w);
            double lw = Num(1, 0, w);
            // A width of 0 becomes one pixel given in PDF units, 72 / DPI: at 144 DPI, 0.5; a
            // width over 1000 becomes 1.
            if (lw == 0)
                lw = 72 / (P.FDPI == 0 ? 1 : P.FDPI);
            else if (lw > 1000)
                lw = 1;
            GS.LineWidth = lw;
            break;
        }
        case Op::J: Need(1, w); GS.LineCap = RoundHalfEven(Num(1, 0, w)); break;
        case Op::j: Need(1, w); GS.LineJoin = RoundHalfEven(Num(1, 0, w)); break;
        case Op::M: Need(1, w); GS.MiterLimit = Num(1, 0, w); break;
        case Op::d: {
            Need(2, w);
            const Operand &arr = At(2, 0);
            GS.DashArray.clear();
            // At most 64 entries are kept; items that are not numbers are skipped.
            for (const Operand &i : arr.Items)
                if (i.Type == Operand::Number && GS.DashArray.size() < 64)
                    GS.DashArray.push_back(i.Num);
            GS.DashPhase = Num(2, 1, w);
            break;
        }
        case Op::gs: {
            Need(1, w);
            const PdfObject ext = Resources.Get("ExtGState").Get(NameOp(1, 0, w));
            // Only keys present in the ExtGState dictionary change the state; a missing dictionary
            // changes nothing.
            if (ext.Has("LW"))
                GS.LineWidth = ext.Get("LW").Number(GS.LineWidth);
            if (ext.Has("LC"))
                GS.LineCap = static_cast<qint32>(ext.Get("LC").Integer(GS.LineCap));
            if (ext.Has("LJ"))
                GS.LineJoin = static_cast<qint32>(ext.Get("LJ").Integer(GS.LineJoin));
            if (ext.Has("ML"))
                GS.MiterLimit = ext.Get("ML").Number(GS.MiterLimit);
            if (ext.Has("CA"))
                GS.StrokeAlpha = ext.Get("CA").Number(GS.StrokeAlpha);
            if (ext.Has("ca"))
                GS.FillAlpha = ext.Get("ca").Number(GS.FillAlpha);
            // D is read as [array phase], again at most 64 entries.
            if (ext.Get("D").IsArray()) {
                const PdfObject dash = ext.Get("D");
                GS.DashArray.clear();
                const PdfObject arr = dash.At(0);
                for (int i = 0; i < std::min(arr.Count(), 64); ++i)
                    GS.DashArray.push_back(arr.At(i).Number(0));
                GS.DashPhase = dash.At(1).Number(0);
            }
            break;
        }
        // These operators change nothing that entities carry.
        case Op::ri:
        case Op::i:
        case Op::BX:
        case Op::EX:
        case Op::ID:
        case Op::EI:
        case Op::DP:
        case Op::MP:
            break;
        // Glyph metrics are only checked for count; the flag takes no part in the entities made.
        case Op::d0: Need(2, w); Type3Glyph = true; break;
        case Op::d1: Need(6, w); Type3Glyph = true; break;
        // Colour.
        case Op::g: SetDevice(true, "DeviceGray", 1, w); break;
        case Op::G: SetDevice(false, "DeviceGray", 1, w); break;
        case Op::rg: SetDevice(true, "DeviceRGB", 3, w); break;
        case Op::RG: SetDevice(false, "DeviceRGB", 3, w); break;
        case Op::k: SetDevice(true, "DeviceCMYK", 4, w); break;
        case Op::K: SetDevice(false, "DeviceCMYK", 4, w); break;
        case Op::cs: Need(1, w); SetSpace(true, NameOp(1, 0, w)); break;
        case Op::CS: Need(1, w); SetSpace(false, NameOp(1, 0, w)); break;
        case Op::sc:
        case Op::scn: SetColour(true); break;
        case Op::SC:
        case Op::SCN: SetColour(false); break;
        // Text.
        case Op::BT:
            // Both text matrices start again at each BT.
            GS.TM = TPDFMatrix();
            GS.TLM = TPDFMatrix();
            break;
        case Op::ET: break;
        case Op::Tf: {
            Need(2, w);
            const std::string &font = NameOp(2, 0, w);
            // The size changes even when the font is not found.
            GS.TextSize = Num(2, 1, w);
            // The font is loaded from the page's font resources: a name they do not hold selects no font, and text
            // shown with it gives no entity (its glyphs, and so where it runs, are unknown).
            if (Resources.Get("Font").Get(font).IsDictionary())
                GS.TextFont = QLatin1Char('/') + QString::fromLatin1(font.data(), static_cast<qsizetype>(font.size()));
            else
                GS.TextFont.clear();
            break;
        }
        case Op::Tm: {
            Need(6, w);
            // Tm replaces the text matrices rather than multiplying into them.
            GS.TM = {Num(6, 0, w), Num(6, 1, w), Num(6, 2, w), Num(6, 3, w), Num(6, 4, w), Num(6, 5, w)};
            GS.TLM = GS.TM;
            break;
        }
        case Op::Td: Need(2, w); TextMove(Num(2, 0, w), Num(2, 1, w)); break;
        case Op::TD:
            Need(2, w);
            // The leading becomes the negated y offset: "0 -14 TD" sets it to 14 and moves down
            // 14.
            GS.TextLeading = -Num(2, 1, w);
            TextMove(Num(2, 0, w), Num(2, 1, w));
            break;
        // Moves down by the leading, like TD with x 0 and y minus the leading.
        case Op::TStar: TextMove(0, -GS.TextLeading); break;
        case Op::TL: Need(1, w); GS.TextLeading = Num(1, 0, w); break;
        case Op::Tc: Need(1, w); GS.CharSpacing = Num(1, 0, w); break;
        case Op::Tw: Need(1, w); GS.WordSpacing = Num(1, 0, w); break;
        case Op::Tz: Need(1, w); GS.TextScaling = Num(1, 0, w); break;
        case Op::Ts: Need(1, w); GS.TextRise = Num(1, 0, w); break;
        case Op::Tr: Need(1, w); GS.TextRenderingMode = RoundHalfEven(Num(1, 0, w)); break;
        case Op::Tj: {
            Need(1, w);
            const Operand &s = At(1, 0);
            if (s.Type != Operand::String)
                Fail(QStringLiteral("Operator Tj expects a string"));
            ShowText({&s}, 0);
            break;
        }
        case Op::TJ: {
            Need(1, w);
            const Operand &arr = At(1, 0);
            if (arr.Type != Operand::Array)
                Fail(QStringLiteral("Operator TJ expects an array"));
            std::vector<const Operand *> strings;
            double adjust = 0;
            // Strings are shown in order; numbers add up into one adjustment applied after all of
            // them; any other item is ignored.
            for (const Operand &i : arr.Items) {
                if (i.Type == Operand::String)
                    strings.push_back(&i);
                else if (i.Type == Operand::Number)
                    adjust += i.Num;
            }
            ShowText(strings, adjust);
            break;
        }
        case Op::Quote: {
            Need(1, w);
            const Operand &s = At(1, 0);
            if (s.Type != Operand::String)
                Fail(QStringLiteral("Operator ' expects a string"));
            // ' goes to the next line and then shows its string.
            TextMove(0, -GS.TextLeading);
            ShowText({&s}, 0);
            break;
        }
        case Op::DQuote: {
            Need(3, w);
            // The string is the third of the three operands; the first two set word and character
            // spacing before the move to the next line.
            const Operand &s = At(3, 2);
            if (s.Type != Operand::String)
                Fail(QStringLiteral("Operator \" expects a string"));
            GS.WordSpacing = Num(3, 0, w);
            GS.CharSpacing = Num(3, 1, w);
            TextMove(0, -GS.TextLeading);
            ShowText({&s}, 0);
            break;
        }
        // Marked content.
        case Op::BMC:
            Need(1, w);
            // BMC only opens a level; layer and visibility stay as they were.
            PushMarkedContent();
            break;
        case Op::BDC: {
            Need(2, w);
            const size_t depth = MC.size();
            PushMarkedContent();
            // Optional content is entered only when the push really took place, so MC.back() is
            // the new level.
            if (MC.size() > depth && At(2, 0).Type == Operand::Name && At(2, 0).Text == "OC")
                BeginOptionalContent(At(2, 1));
            break;
        }
        case Op::EMC:
            // Counted overflow levels are closed first; an EMC with no open level sets the default
            // layer.
            if (MCOverflow > 0) {
                --MCOverflow;
            } else if (!MC.empty()) {
                Layer = MC.back().Layer;
                MC.pop_back();
            } else {
                Layer = 1;
            }
            break;
        case Op::Unknown:
            break;
        }
    }
};

void TPDFParser::Parse()
{
    // The error text and layer list start again for each run; the list begins with "," so each
    // layer reads ",n," in it.
    FErrorDesc.clear();
    FLayerString = QStringLiteral(",");
    FOperandString = FPageString;
    // One list per layer, at least one, so a layer count of 0 still leaves list 0.
    FEntities.assign(static_cast<size_t>(std::max(FLayerCount, 1)), TNXWPDFEntityArray());
    for (auto &layer : FEntities)
        layer.reserve(10);
    SetupFrame();
    Interpreter in(*this);
    // A fault, from the interpreter or from the standard library, ends the run but keeps what was
    // emitted; the text then ends with the token count, as in "Token position 70000".
    try {
        in.Run();
    } catch (const ParseFault &f) {
        FErrorDesc = QStringLiteral("Rendering exception: ") + f.Message + QStringLiteral("\r\nToken position ") +
                     QString::number(in.TokenCount);
    } catch (const std::exception &e) {
        FErrorDesc = QStringLiteral("Rendering exception: ") + QString::fromLocal8Bit(e.what()) +
                     QStringLiteral("\r\nToken position ") + QString::number(in.TokenCount);
    }
    // Trims each list to its size.
    for (auto &layer : FEntities)
        layer.shrink_to_fit();
}

// ---------------------------------------------------------------------------------------------------------------

TQuickPDFParser::TQuickPDFParser()
    : FDocLayerOCGArray(1), FDocPageLayerArray(1), FDocPageParsedArray(1)
{
}

TQuickPDFParser::~TQuickPDFParser() = default;

void TQuickPDFParser::SetDocument(qint32 Value)
{
    // Same value, nothing to do; otherwise the tables only grow to hold the index, never shrink,
    // and a value below 1 is recorded without growing them.
    if (Value == FDocument)
        return;
    FDocument = Value;
    if (Value >= 1) {
        const size_t need = static_cast<size_t>(Value) + 1;
        if (FDocLayerOCGArray.size() < need)
            FDocLayerOCGArray.resize(need);
        if (FDocPageLayerArray.size() < need)
            FDocPageLayerArray.resize(need);
        if (FDocPageParsedArray.size() < need)
            FDocPageParsedArray.resize(need);
    }
}

void TQuickPDFParser::SetArrayLengths(qint32 ADoc, qint32 APageCount)
{
    // Sizes one document's per-page tables to the page count; a document without tables is left
    // alone, and new parsed flags start false.
    if (ADoc < 0 || APageCount < 0)
        return;
    const size_t d = static_cast<size_t>(ADoc);
    if (d >= FDocPageLayerArray.size() || d >= FDocLayerOCGArray.size() || d >= FDocPageParsedArray.size())
        return;
    FDocPageLayerArray[d].resize(static_cast<size_t>(APageCount));
    FDocLayerOCGArray[d].resize(static_cast<size_t>(APageCount));
    FDocPageParsedArray[d].resize(static_cast<size_t>(APageCount), false);
}

// Returns 0 with an error text when nothing could be parsed, 2 when the clamped page was parsed
// before and 1 after a new parse.
qint32 TQuickPDFParser::ParsePage(double DPI, qint32 Page, TNXWPDFLibrary *QuickPDF)
{
    FLastRenderError.clear();
    FQuickPDF = QuickPDF;
    if (!QuickPDF) {
        FLastRenderError = QStringLiteral("No PDF document object");
        return 0;
    }
    const qint32 pageCount = QuickPDF->PageCount();
    if (pageCount < 1) {
        FLastRenderError = QStringLiteral("The document has no pages");
        return 0;
    }
    if (FDocument < 0 || static_cast<size_t>(FDocument) >= FDocPageParsedArray.size()) {
        FLastRenderError = QStringLiteral("The document has no place in the entity store");
        return 0;
    }
    const qint32 remembered = QuickPDF->SelectedPage();
    // Whatever happens below, the caller finds its page selected again.
    const tvxl::ScopeExit reselect([QuickPDF, remembered] {
        if (remembered >= 1)
            QuickPDF->SelectPage(remembered);
    });

    // Page 0 becomes 1, and 99 in a ten-page file becomes 10; FParsedPage keeps the page actually
    // used.
    Page = std::clamp(Page, 1, pageCount);
    FParsedPage = Page;
    QuickPDF->SelectPage(Page);
    const size_t doc = static_cast<size_t>(FDocument);
    auto &parsed = FDocPageParsedArray[doc];
    // The parsed flags grow if the page lies beyond them, new ones false.
    if (parsed.size() < static_cast<size_t>(Page))
        parsed.resize(static_cast<size_t>(Page), false);
    // A page already parsed is not run again: a page string set in advance is dropped and
    // FEntities keeps whatever the last run left.
    if (parsed[static_cast<size_t>(Page - 1)]) {
        FPageString.clear();
        return 2;
    }

    QByteArray content = std::move(FPageString);
    // Cleared after the move because a moved-from QByteArray is left in an unspecified state.
    FPageString.clear();
    QString contentError;
    // A page string set in advance is used once instead of the page's content; only a null one
    // fetches the content, so an empty but non-null one parses as an empty page.
    if (content.isNull()) {
        const PdfDocument *pdf = QuickPDF->Document();
        if (pdf)
            content = pdf->PageContent(Page, &contentError);
    }

    TPDFParser parser;
    parser.FDocument = FDocument;
    parser.FPageString = content;
    parser.FOCGStateList = QuickPDF->GetViewOCGList();
    parser.FDPI = DPI;
    parser.FCropType = FRenderCropType;
    parser.FPageDict = QuickPDF->PageDictionary();

    // Layers: one per item of the document's layer order, or the one default layer.
    const qint32 n = QuickPDF->GetOptionalContentConfigOrderCount(1);
    // One list per order item plus the unused list 0, or lists 0 and 1 when there is no order: an
    // order of 3 gives 4 lists.
    const qint32 layers = n > 0 ? n + 1 : 2;
    FEntities.clear();
    auto &table = FDocLayerOCGArray[doc];
    table.assign(static_cast<size_t>(layers), TLayerOCGArrayEntry());
    // Stored once per document on its first parse; later parses reuse it.
    if (QuickPDF->GetConfigDictionary(FDocument).IsNull())
        QuickPDF->SetConfigDictionary(FDocument, QuickPDF->GetOptionalContentConfigDictionary(1));
    const PdfObject config = QuickPDF->GetConfigDictionary(FDocument);
    OrderItems.clear();
    if (config.Get("Order").IsArray())
        OrderItems = QuickPDF->BuildOrderItems(config.Get("Order"));
    for (qint32 i = 1; i < layers; ++i) {
        TLayerOCGArrayEntry &e = table[static_cast<size_t>(i)];
        if (n > 0) {
            // Layer i takes order item i - 1; a layer with no item keeps a default entry, and an
            // item without a group gets object number -1.
            if (static_cast<size_t>(i - 1) < OrderItems.size()) {
                const PdfOrderItem &item = OrderItems[static_cast<size_t>(i - 1)];
                e.OCG = item.Group;
                e.Name = item.Label;
                e.ObjectNumber = item.Group > 0 ? QuickPDF->GetOptionalContentGroupObjectNumber(item.Group) : -1;
            }
        } else {
            e = {0, -1, QStringLiteral("Default")};
        }
    }
    // The parser works on a copy; the table itself stays in this object for the layer queries.
    parser.FLayers = table;
    parser.FLayerCount = layers;
    parser.Parse();

    // The page's layer list: the layers that marked content chose, ascending.
    auto &pageLayers = FDocPageLayerArray[doc];
    if (pageLayers.size() < static_cast<size_t>(pageCount))
        pageLayers.resize(static_cast<size_t>(pageCount));
    TLayerArray &list = pageLayers[static_cast<size_t>(Page - 1)].Layers;
    list.clear();
    // A layer is listed when marked content entered it during the run, in ascending layer order.
    for (qint32 i = 1; i < layers; ++i)
        if (parser.FLayerString.contains(QLatin1Char(',') + QString::number(i) + QLatin1Char(',')))
            list.push_back({i, table[static_cast<size_t>(i)].OCG, table[static_cast<size_t>(i)].Name});
    // With no order and no layer entered, the page still lists the Default layer; with an order,
    // the list can stay empty.
    if (n <= 0 && list.empty())
        list.push_back({1, 0, QStringLiteral("Default")});

    FOperandString = std::move(parser.FOperandString);
    FEntities = std::move(parser.FEntities);
    FLastRenderError = parser.FErrorDesc;
    // A content error goes in front of the parse error, separated by a line break.
    if (!contentError.isEmpty())
        FLastRenderError = FLastRenderError.isEmpty() ? contentError
                                                      : contentError + QStringLiteral("\r\n") + FLastRenderError;
    // Flagged even when the run ended in a fault, so a faulty page is not parsed again.
    parsed[static_cast<size_t>(Page - 1)] = true;
    return 1;
}

bool TQuickPDFParser::GetDocPageParsed(qint32 ADoc, qint32 APage) const
{
    // APage counts from 1; pages past the flags read as not parsed.
    if (ADoc < 0 || static_cast<size_t>(ADoc) >= FDocPageParsedArray.size() || APage < 1)
        return false;
    const auto &flags = FDocPageParsedArray[static_cast<size_t>(ADoc)];
    return static_cast<size_t>(APage) <= flags.size() && flags[static_cast<size_t>(APage - 1)];
}

void TQuickPDFParser::SetDocPageParsed(qint32 ADoc, qint32 APage, bool Value)
{
    if (ADoc < 0 || static_cast<size_t>(ADoc) >= FDocPageParsedArray.size() || APage < 1)
        return;
    auto &flags = FDocPageParsedArray[static_cast<size_t>(ADoc)];
    if (static_cast<size_t>(APage) <= flags.size())
        flags[static_cast<size_t>(APage - 1)] = Value;
}

bool TQuickPDFParser::Parsed(qint32 ADoc, qint32 APage) const
{
    if (ADoc < 0 || static_cast<size_t>(ADoc) >= FDocPageParsedArray.size())
        return false;
    const auto &flags = FDocPageParsedArray[static_cast<size_t>(ADoc)];
    // True when any page other than APage is flagged: with flags {true, false}, page 1 gives false
    // and page 2 true.
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i] && static_cast<qint32>(i + 1) != APage)
            return true;
    return false;
}

QString TQuickPDFParser::GetLayerName(qint32 ALayer) const
{
    // Reads the table of the document last set with SetDocument.
    if (FDocument < 0 || static_cast<size_t>(FDocument) >= FDocLayerOCGArray.size())
        return QString();
    const auto &t = FDocLayerOCGArray[static_cast<size_t>(FDocument)];
    return ALayer >= 0 && static_cast<size_t>(ALayer) < t.size() ? t[static_cast<size_t>(ALayer)].Name : QString();
}

qint32 TQuickPDFParser::GetLayerOCG(qint32 ALayer) const
{
    if (FDocument < 0 || static_cast<size_t>(FDocument) >= FDocLayerOCGArray.size())
        return -1;
    const auto &t = FDocLayerOCGArray[static_cast<size_t>(FDocument)];
    return ALayer >= 0 && static_cast<size_t>(ALayer) < t.size() ? t[static_cast<size_t>(ALayer)].OCG : -1;
}

const TLayerArray *TQuickPDFParser::PageLayers(qint32 APage) const
{
    if (FDocument < 0 || static_cast<size_t>(FDocument) >= FDocPageLayerArray.size() || APage < 0)
        return nullptr;
    const auto &pages = FDocPageLayerArray[static_cast<size_t>(FDocument)];
    // APage counts from 0 here: page 1's list is at index 0.
    return static_cast<size_t>(APage) < pages.size() ? &pages[static_cast<size_t>(APage)].Layers : nullptr;
}

qint32 TQuickPDFParser::GetPageLayerCount(qint32 APage) const
{
    const TLayerArray *l = PageLayers(APage);
    return l ? static_cast<qint32>(l->size()) : 0;
}

qint32 TQuickPDFParser::GetPageLayerLayer(qint32 APage, qint32 ALayer) const
{
    const TLayerArray *l = PageLayers(APage);
    return l && ALayer >= 0 && static_cast<size_t>(ALayer) < l->size() ? (*l)[static_cast<size_t>(ALayer)].LayerNo : -1;
}

QString TQuickPDFParser::GetPageLayerName(qint32 APage, qint32 ALayer) const
{
    const TLayerArray *l = PageLayers(APage);
    return l && ALayer >= 0 && static_cast<size_t>(ALayer) < l->size() ? (*l)[static_cast<size_t>(ALayer)].Name
                                                                       : QString();
}

qint32 TQuickPDFParser::GetPageLayerOCG(qint32 APage, qint32 ALayer) const
{
    const TLayerArray *l = PageLayers(APage);
    return l && ALayer >= 0 && static_cast<size_t>(ALayer) < l->size() ? (*l)[static_cast<size_t>(ALayer)].OCG : -1;
}

void TQuickPDFParser::AddLayer()
{
    // Appends an empty layer to the working entities.
    FEntities.emplace_back();
}

void TQuickPDFParser::AddEntity(qint32 ALayer, const TNXWPDFEntity &AEntity)
{
    if (ALayer < 0 || static_cast<size_t>(ALayer) >= FEntities.size())
        return;
    // The copy is put in that layer and its layer field overwritten to match; its entity number
    // stays as given.
    FEntities[static_cast<size_t>(ALayer)].push_back(AEntity);
    FEntities[static_cast<size_t>(ALayer)].back().FLayer = ALayer;
}

namespace {

const TNXWPDFEntity *FindEntity(const TNXWPDFEntityArrayByLayer &layers, qint32 Layer, qint32 Ent_No, bool next)
{
    if (Layer < 0 || static_cast<size_t>(Layer) >= layers.size())
        return nullptr;
    const auto &list = layers[static_cast<size_t>(Layer)];
    // The first entity with that number wins; with next set, the one after it in the same list, or
    // null when it is last.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].FEntityNumber == Ent_No) {
            if (!next)
                return &list[i];
            return i + 1 < list.size() ? &list[i + 1] : nullptr;
        }
    return nullptr;
}

} // namespace

bool TQuickPDFParser::GetEntity(qint32 Layer, qint32 Ent_No, TNXWPDFEntity &theEntity) const
{
    const TNXWPDFEntity *e = FindEntity(FEntities, Layer, Ent_No, false);
    if (e)
        theEntity.CopyEntity(*e);
    return e != nullptr;
}

bool TQuickPDFParser::NextEntity(qint32 Layer, qint32 Ent_No, TNXWPDFEntity &theEntity) const
{
    const TNXWPDFEntity *e = FindEntity(FEntities, Layer, Ent_No, true);
    if (e)
        theEntity.CopyEntity(*e);
    return e != nullptr;
}

void TQuickPDFParser::RemoveDocument(qint32 ADoc)
{
    if (ADoc < 0)
        return;
    const size_t d = static_cast<size_t>(ADoc);
    // Erasing the same index from each table moves later documents down by one, as the store does.
    if (d < FDocPageLayerArray.size())
        FDocPageLayerArray.erase(FDocPageLayerArray.begin() + static_cast<std::ptrdiff_t>(d));
    if (d < FDocLayerOCGArray.size())
        FDocLayerOCGArray.erase(FDocLayerOCGArray.begin() + static_cast<std::ptrdiff_t>(d));
    if (d < FDocPageParsedArray.size())
        FDocPageParsedArray.erase(FDocPageParsedArray.begin() + static_cast<std::ptrdiff_t>(d));
}
