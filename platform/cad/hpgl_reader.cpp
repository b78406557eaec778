// HP-GL and HP-GL/2 plot files, bare or inside a PCL job (as print-to-file .prn and spooled .spl files come): the
// PCL around them is stepped over, raster data included. Drawing units are millimetres of paper; each pen is a
// layer "Pen n"; every page (PG) starts a layout.

#include "platform/cad/readers.h"

#include <cmath>
#include <cstring>

namespace cad {

namespace {

// Coordinates are counted in plotter units; toMm multiplies by this, so 40 units make one
// millimetre.
constexpr double kPlotterUnit = 0.025; // mm
constexpr double kPi = 3.14159265358979323846;

// Relative dash patterns of the fixed line types 1 to 8 (percent of the pattern length; 0 is a dot).
const std::vector<double> kLineTypes[9] = {
    {},
    {0, -100},
    {50, -50},
    {70, -30},
    {80, -10, 0, -10},
    {70, -10, 10, -10},
    {50, -10, 10, -10, 10, -20},
    {70, -10, 0, -10, 0, -10},
    {50, -10, 0, -10, 10, -10, 0, -10},
};

// Reads commands from fP forward and writes blocks, layers and line types into d. Pen-down moves
// gather in fRun until flush turns them into one entity, while polygon mode gathers rings in
// fPolygon for EP or FP to emit.
class THpglReader
{
public:
    // fP and fEnd point into bytes, so bytes must outlive the reader.
    THpglReader(const QByteArray &bytes, TCADDrawing &d, const TLoadOptions &o)
        : fP(bytes.constData()), fEnd(bytes.constData() + bytes.size()), d(d), o(o)
    {
    }
    void Run();

private:
    // Input.
    bool atEnd() const { return fP >= fEnd; }
    void pcl();
    void hpgl();
    bool command(char a, char b);
    bool number(double &v);
    std::vector<double> numbers(size_t max = 1u << 20);
    void skipParameters();

    // State.
    void reset();
    TFPoint toMm(double x, double y) const;
    void moveTo(double x, double y); // plotter units (after scaling)
    void userToPlotter(double &x, double &y) const;
    void flush();
    int block();
    int layerOf(int pen);
    int lineType();
    void addEntity(TEntityKind kind, const std::vector<TFPoint> &pts, uint8_t flags = 0, TText *text = nullptr);
    void arc(double cx, double cy, double sweepDeg, bool polygonAware);
    void rectangle(double x, double y, bool filled);
    void wedge(double r, double start, double sweep, bool filled);
    void label(const QString &text);
    void newPage();

    const char *fP, *fEnd;
    TCADDrawing &d;
    const TLoadOptions &o;
    // Set once hpgl() is entered; Run throws when it is still false, so a file of PCL only is
    // refused.
    bool fSawHpgl = false;
    char fTerminator = '\x03';
    bool fTerminatorPrinted = false;

    // The pen position before rotation; toMm applies RO only when a point is stored.
    double fX = 0, fY = 0; // plotter units
    bool fDown = false, fAbsolute = true;
    int fPen = 1;
    int fRotation = 0;
    // Scaling points in plotter units. IP without parameters and reset() restore these defaults.
    double fP1x = 0, fP1y = 0, fP2x = 10365, fP2y = 7962;
    bool fScaled = false;
    // SC's user window. For types 0 and 1 the range fSx0..fSx1 maps onto P1x..P2x. For type 2,
    // fSx1 and fSy1 are user units per plotter unit.
    double fSx0 = 0, fSx1 = 1, fSy0 = 0, fSy1 = 1;
    int fScaleType = 0;
    int fLineType = 0;          // 0 solid
    double fPatternLength = 4;  // percent of the P1-P2 diagonal
    double fCharW = 1.9, fCharH = 2.7; // mm
    double fDirX = 1, fDirY = 0;
    double fLabelX = 0, fLabelY = 0; // where the current label line started: CP's carriage return goes there
    // Fill type (FT) of filled polygons, rectangles and wedges: 1 and 2 solid, 3 parallel lines, 4 cross-hatched,
    // 10 shaded; spacing in millimetres (0: a hundredth of the P1-P2 diagonal), angle in degrees, level in percent.
    int fFillType = 1;
    double fFillSpacing = 0, fFillAngle = 0, fFillLevel = 100;
    std::vector<TFPoint> fRun;  // pen-down path being drawn
    bool fPolygonMode = false;
    // Rings already in millimetres. moveTo adds a new ring for each pen-up move while polygon mode
    // is on.
    std::vector<std::vector<TFPoint>> fPolygon;
    int fPage = 0;
    // The block that receives entities, or -1 until block() creates one for the next page.
    int fBlock = -1;
    // Counted against o.MaxEntities across all pages.
    uint64_t fEntities = 0;
};

void THpglReader::Run()
{
    d.Format = QStringLiteral("HPGL");
    d.Units = 4;
    reset();
    // Output that starts with ESC or a PJL line is treated as a PCL job that wraps the plot;
    // anything else is read as bare HP-GL.
    const bool wrapped = fEnd - fP > 0 && (*fP == '\x1b' || (fEnd - fP >= 4 && std::memcmp(fP, "@PJL", 4) == 0));
    if (wrapped)
        pcl();
    else
        hpgl();
    // A path still pen-down at the end of the data becomes an entity here.
    flush();
    if (!fSawHpgl)
        throw ECADLoadError(QStringLiteral("No HP-GL plot data in this file"));
    // Creates at least one layout even when nothing was drawn.
    if (d.Layouts.empty())
        block();
    for (TLayout &l : d.Layouts)
        l.Empty = d.Blocks[size_t(l.Block)].Entities.empty();
    // A drawing with no pen ever used still gets one layer.
    if (d.Layers.empty()) {
        TLayer l;
        l.Name = QStringLiteral("Pen 1");
        d.Layers.push_back(l);
    }
}

// PCL and PJL around the plot: escape sequences are parsed only to find where HP-GL/2 starts and how much binary
// data (raster rows, fonts) to step over.
void THpglReader::pcl()
{
    while (!atEnd()) {
        CheckCancel(o);
        // PJL commands take whole lines and are skipped to the next line feed.
        if (fEnd - fP >= 4 && std::memcmp(fP, "@PJL", 4) == 0) {
            const char *nl = static_cast<const char *>(std::memchr(fP, '\n', size_t(fEnd - fP)));
            fP = nl ? nl + 1 : fEnd;
            continue;
        }
        if (*fP != '\x1b') {
            ++fP;
            continue;
        }
        ++fP;
        if (atEnd())
            return;
        const char parameter = *fP++;
        // ESC E, or a second character outside '!' to '/', ends a two-character sequence with no
        // parameters.
        if (parameter == 'E' || parameter < '!' || parameter > '/')
            continue; // reset, or a two-character sequence
        // The universal exit ESC%-12345X is skipped through its 'X'.
        if (parameter == '%' && !atEnd() && *fP == '-') { // universal exit: PJL follows
            while (!atEnd() && *fP != 'X')
                ++fP;
            if (!atEnd())
                ++fP;
            continue;
        }
        char group = 0;
        if (!atEnd() && *fP >= '`' && *fP <= '~')
            group = *fP++;
        // Parameter values with their terminators; a lowercase terminator combines the next value.
        for (;;) {
            const char *start = fP;
            while (!atEnd() && (*fP == '+' || *fP == '-' || *fP == '.' || (*fP >= '0' && *fP <= '9')))
                ++fP;
            // An empty run of digits gives 0 from strtod.
            const double value = std::strtod(std::string(start, fP).c_str(), nullptr);
            if (atEnd())
                return;
            const char t = *fP++;
            const char upper = char(t & ~0x20);
            // ESC%…B enters HP-GL/2. When hpgl() returns at ESC%…A, the break resumes the PCL scan
            // after the plot.
            if (parameter == '%' && (upper == 'B')) {
                hpgl();
                break;
            }
            // A 'W' terminator, or &p…X, announces binary data of value bytes. For example,
            // ESC*b2m96W skips 96 raster bytes after the 'W'. The clamp keeps the skip inside the
            // buffer.
            if (upper == 'W' || (parameter == '&' && group == 'p' && upper == 'X')) {
                const double n = std::clamp(value, 0.0, double(fEnd - fP));
                fP += size_t(n);
            }
            // An uppercase terminator ends the sequence. A lowercase one, such as the 'm' in
            // ESC*b2m96W, means another value of the same group follows.
            if (t >= '@' && t <= '^')
                break;
            if (!(t >= '`' && t <= '~'))
                break;
        }
    }
}

bool THpglReader::number(double &v)
{
    // Spaces, commas, tabs and line ends all separate parameters.
    while (!atEnd() && (*fP == ' ' || *fP == ',' || *fP == '\r' || *fP == '\n' || *fP == '\t'))
        ++fP;
    if (atEnd())
        return false;
    const char *s = fP;
    if (*fP == '+' || *fP == '-')
        ++fP;
    bool digits = false;
    while (!atEnd() && ((*fP >= '0' && *fP <= '9') || *fP == '.')) {
        digits = true;
        ++fP;
    }
    // Without a digit the cursor goes back, a lone sign included, so the next command's letters
    // are not consumed.
    if (!digits) {
        fP = s;
        return false;
    }
    v = std::strtod(std::string(s, fP).c_str(), nullptr);
    // Non-finite values or values beyond 1e12 become 0, which keeps later arithmetic finite.
    if (!std::isfinite(v) || std::abs(v) > 1e12)
        v = 0;
    return true;
}

std::vector<double> THpglReader::numbers(size_t max)
{
    std::vector<double> v;
    double x;
    while (v.size() < max && number(x))
        v.push_back(x);
    return v;
}

void THpglReader::skipParameters()
{
    // Stops at ';', ESC or the next command's letter. hpgl() then steps over the ';' as a
    // non-letter.
    while (!atEnd() && *fP != ';' && *fP != '\x1b' && !((*fP >= 'A' && *fP <= 'Z') || (*fP >= 'a' && *fP <= 'z')))
        ++fP;
}

void THpglReader::hpgl()
{
    fSawHpgl = true;
    while (!atEnd()) {
        CheckCancel(o);
        const char c = *fP;
        if (c == '\x1b') {
            // Back to PCL (ESC%#A), a reset, or an HP-GL/1 device control sequence ESC.x...: or letter.
            if (fEnd - fP >= 2 && fP[1] == '%') {
                const char *q = fP + 2;
                while (q < fEnd && (*q == '-' || (*q >= '0' && *q <= '9')))
                    ++q;
                if (q < fEnd && (*q == 'A' || *q == 'a')) {
                    fP = q + 1;
                    flush();
                    return;
                }
                // The universal exit leaves HP-GL for PJL, so the rest of the file is read as PCL
                // from here.
                if (q < fEnd && *q == 'X') { // universal exit
                    fP = q + 1;
                    flush();
                    pcl();
                    return;
                }
            }
            if (fEnd - fP >= 2 && fP[1] == 'E') {
                fP += 2;
                flush();
                pcl();
                return;
            }
            ++fP;
            // An HP-GL/1 device control such as ESC.I81;;17: ends at its ':', or at an uppercase
            // letter that does not come right after the '.'.
            if (!atEnd() && *fP == '.') {
                while (!atEnd() && *fP != ':' && !(*fP >= 'A' && *fP <= 'Z' && fP[-1] != '.'))
                    ++fP;
                if (!atEnd())
                    ++fP;
            }
            continue;
        }
        // Terminators, separators and stray bytes are stepped over one at a time, as is a letter
        // in the last byte of the data.
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) || fEnd - fP < 2) {
            ++fP;
            continue;
        }
        // Mnemonics are case-insensitive, so "pd" is read as PD.
        const char a = char(std::toupper(static_cast<unsigned char>(fP[0])));
        const char b = char(std::toupper(static_cast<unsigned char>(fP[1])));
        fP += 2;
        // The parameters of an unknown command are skipped, so its numbers are not taken for a
        // command.
        if (!command(a, b))
            skipParameters();
    }
}

void THpglReader::reset()
{
    // Flushing first stores the current path under the state it was drawn with. The pen, page,
    // block, scale type and pattern length are kept across reset.
    flush();
    fX = fY = 0;
    fDown = false;
    fAbsolute = true;
    fRotation = 0;
    fP1x = 0, fP1y = 0, fP2x = 10365, fP2y = 7962;
    fScaled = false;
    fLineType = 0;
    fCharW = 1.9, fCharH = 2.7;
    fDirX = 1, fDirY = 0;
    fPolygonMode = false;
    fPolygon.clear();
    fTerminator = '\x03';
    fLabelX = fLabelY = 0;
    fFillType = 1, fFillSpacing = 0, fFillAngle = 0, fFillLevel = 100;
}

void THpglReader::userToPlotter(double &x, double &y) const
{
    // Without SC, coordinates are already in plotter units.
    if (!fScaled)
        return;
    // A factor of 0 is read as 1. For example, fSx1 0.5 with fSx0 0 maps user x 10 to P1x + 20.
    if (fScaleType == 2) { // point factor: user units per plotter unit
        x = fP1x + (x - fSx0) / (fSx1 == 0 ? 1 : fSx1);
        y = fP1y + (y - fSy0) / (fSy1 == 0 ? 1 : fSy1);
        return;
    }
    // For example, P1x 0, P2x 10000 and SC 0,100 give kx 100, so user x 50 maps to 5000. An empty
    // user range is read as a factor of 1.
    const double dx = fSx1 - fSx0, dy = fSy1 - fSy0;
    double kx = dx == 0 ? 1 : (fP2x - fP1x) / dx, ky = dy == 0 ? 1 : (fP2y - fP1y) / dy;
    // The factor with the smaller magnitude is used, with its own sign, and the picture is not
    // centred in the area.
    if (fScaleType == 1) // isotropic: the smaller factor both ways
        kx = ky = std::abs(kx) < std::abs(ky) ? kx : ky;
    x = fP1x + (x - fSx0) * kx;
    y = fP1y + (y - fSy0) * ky;
}

TFPoint THpglReader::toMm(double x, double y) const
{
    double rx = x, ry = y;
    // fRotation is always 0, 90, 180 or 270, because RO rounds it down.
    switch (fRotation) {
    case 90: rx = -y, ry = x; break;
    case 180: rx = -x, ry = -y; break;
    case 270: rx = y, ry = -x; break;
    default: break;
    }
    return {rx * kPlotterUnit, ry * kPlotterUnit, 0};
}

// Created lazily on the first entity after newPage. The first page is the model; for example, the
// third page gets block "*Paper_Space2", layout "Page 3" and tab order 2.
int THpglReader::block()
{
    if (fBlock >= 0)
        return fBlock;
    ++fPage;
    TBlock b;
    b.Name = fPage == 1 ? QStringLiteral("*Model_Space") : QStringLiteral("*Paper_Space%1").arg(fPage - 1);
    b.IsLayoutBlock = true;
    d.Blocks.push_back(std::move(b));
    fBlock = int(d.Blocks.size()) - 1;
    TLayout l;
    l.Name = fPage == 1 ? QStringLiteral("Model") : QStringLiteral("Page %1").arg(fPage);
    l.Block = fBlock;
    l.IsModel = fPage == 1;
    l.TabOrder = fPage - 1;
    d.Layouts.push_back(l);
    return fBlock;
}

void THpglReader::newPage()
{
    flush();
    // Only a block that holds entities is closed, so repeated PG commands make no blank pages.
    if (fBlock >= 0 && !d.Blocks[size_t(fBlock)].Entities.empty())
        fBlock = -1; // the next drawing starts the next page's layout
}

int THpglReader::layerOf(int pen)
{
    // Layers are found by name, and each pen's layer is made on first use.
    const QString name = QStringLiteral("Pen %1").arg(pen);
    const int found = d.LayerIndex(name);
    if (found >= 0)
        return found;
    static const int32_t colours[8] = {kTrueColour | 0xFFFFFF, 7, 1, 3, 2, 5, 6, 4};
    TLayer l;
    l.Name = name;
    // The pen is masked to three bits, so pen 9 gets pen 1's default colour. The line weight
    // equals what PW without a width gives.
    l.Colour = colours[pen & 7];
    l.LineWeight = 35;
    d.Layers.push_back(l);
    return int(d.Layers.size()) - 1;
}

int THpglReader::lineType()
{
    // LT without a type, or with type 0, draws solid lines.
    if (fLineType == 0)
        return kLineTypeContinuous;
    // The sign of the type is dropped, so -3 uses the same pattern as 3.
    const int type = std::min(std::abs(fLineType), 8);
    // With the default P1 and P2, the diagonal is about 326.7 mm, so the default 4 % gives about
    // 13.07 mm. Type 2 then gets dashes of about 6.535 and -6.535.
    const double diagonal = std::hypot(fP2x - fP1x, fP2y - fP1y) * kPlotterUnit;
    const double length = fPatternLength * diagonal / 100;
    // The name includes the length to six digits, so equal patterns share one line type.
    const QString name = QStringLiteral("HPGL %1 %2").arg(type).arg(length, 0, 'g', 6);
    int index = d.LineTypeIndex(name);
    if (index >= 0)
        return index;
    TLineType t;
    t.Name = name;
    for (double v : kLineTypes[type])
        t.Dashes.push_back(v * length / 100);
    d.LineTypes.push_back(t);
    return int(d.LineTypes.size()) - 1;
}

void THpglReader::addEntity(TEntityKind kind, const std::vector<TFPoint> &pts, uint8_t flags, TText *text)
{
    // Pen 0, set by SP0 or SP without a number, draws nothing.
    if (fPen <= 0 || pts.empty())
        return;
    // One point that fails SanePoint drops the whole entity.
    for (const TFPoint &p : pts)
        if (!SanePoint(p))
            return;
    if (++fEntities > o.MaxEntities)
        throw ECADLoadError(QStringLiteral("The drawing has more entities than can be loaded"));
    TBlock &b = d.Blocks[size_t(block())];
    TEntity e;
    e.Kind = kind;
    e.Flags = flags;
    e.Layer = layerOf(fPen);
    e.LineType = lineType();
    // Points go into the block's shared pool, and the entity keeps only their range.
    e.First = uint32_t(b.Points.size());
    e.Count = uint32_t(pts.size());
    b.Points.insert(b.Points.end(), pts.begin(), pts.end());
    if (text) {
        e.Data = uint32_t(b.Texts.size());
        b.Texts.push_back(*text);
    }
    if (kind == TEntityKind::Hatch) {
        THatch h;
        h.Solid = true;
        // A single loop covers all points. EP and FP replace this with one end per ring
        // afterwards.
        h.LoopEnds.push_back(uint32_t(pts.size()));
        if ((flags & efFilled) && (fFillType == 3 || fFillType == 4)) {
            // Hatched: one family of lines, or two at right angles, across the boundary.
            double spacing = fFillSpacing;
            // With no spacing from FT, lines are a hundredth of the P1-P2 diagonal apart, about
            // 3.27 mm with the default points.
            if (!(spacing > 0))
                spacing = std::hypot(fP2x - fP1x, fP2y - fP1y) * kPlotterUnit / 100;
            if (spacing > 0 && std::isfinite(spacing)) {
                h.Solid = false;
                // The hatch is drawn as lines, so the solid fill flag is cleared.
                e.Flags = uint8_t(e.Flags & ~efFilled);
                for (int k = 0; k < (fFillType == 4 ? 2 : 1); ++k) {
                    // The hatch angle turns with the plot's rotation, so it stays fixed relative
                    // to the drawing.
                    const double a = (fFillAngle + 90 * k + fRotation) * kPi / 180;
                    // Each family's offset is spacing along the normal of its line direction.
                    h.Lines.push_back({a, {}, -std::sin(a) * spacing, std::cos(a) * spacing, {}});
                }
            }
        } else if ((flags & efFilled) && fFillType == 10) {
            // Shaded: the pen's colour lightened towards white by the level.
            const unsigned rgb = AciToRgb(d.Layers[size_t(e.Layer)].Colour);
            const double level = std::clamp(fFillLevel, 0.0, 100.0) / 100;
            // Level 100 keeps the pen's colour and level 0 gives white. For example, a channel of
            // 0 at level 40 becomes 153.
            const auto mix = [level](unsigned c) { return unsigned(std::lround(255 - (255 - double(c)) * level)); };
            e.Colour = int32_t(kTrueColour | mix(rgb >> 16 & 0xFF) << 16 | mix(rgb >> 8 & 0xFF) << 8 | mix(rgb & 0xFF));
        }
        e.Data = uint32_t(b.Hatches.size());
        b.Hatches.push_back(h);
    }
    b.Entities.push_back(e);
    d.Layers[size_t(e.Layer)].InUse = true;
}

void THpglReader::flush()
{
    // Two points become a Line, more points become a Polyline, and a single point becomes a Point.
    if (fRun.size() >= 2)
        addEntity(fRun.size() == 2 ? TEntityKind::Line : TEntityKind::Polyline, fRun);
    else if (fRun.size() == 1)
        addEntity(TEntityKind::Point, fRun);
    fRun.clear();
}

void THpglReader::moveTo(double x, double y)
{
    if (fPolygonMode) {
        // The first ring starts at the current position. A pen-up move starts a new ring at the
        // target, and a pen-down move extends the last ring.
        if (fPolygon.empty())
            fPolygon.push_back({toMm(fX, fY)});
        if (fDown)
            fPolygon.back().push_back(toMm(x, y));
        else
            fPolygon.push_back({toMm(x, y)});
    } else if (fDown) {
        // A run starts at the current position, which is where the pen went down.
        if (fRun.empty())
            fRun.push_back(toMm(fX, fY));
        fRun.push_back(toMm(x, y));
    } else {
        // A pen-up move ends the run, so the next pen-down move starts a separate entity.
        flush();
    }
    fX = x, fY = y;
}

void THpglReader::arc(double cx, double cy, double sweepDeg, bool)
{
    // The radius is the distance from the current point to the centre, so the arc always starts
    // where the pen is.
    const double r = std::hypot(fX - cx, fY - cy);
    if (!(r > 0) || !std::isfinite(sweepDeg))
        return;
    sweepDeg = std::clamp(sweepDeg, -360.0, 360.0);
    const double a0 = std::atan2(fY - cy, fX - cx);
    const double a1 = a0 + sweepDeg * kPi / 180;
    std::vector<TFPoint> pts;
    // ArcPoints takes angles in increasing order. A clockwise sweep is built from a1 to a0 and
    // then reversed, so it starts at the pen.
    if (sweepDeg >= 0)
        ArcPoints({cx, cy, 0}, r, r, 0, a0, a1, pts);
    else {
        ArcPoints({cx, cy, 0}, r, r, 0, a1, a0, pts);
        std::reverse(pts.begin(), pts.end());
    }
    // The first point is the current position. The rest go through moveTo, so pen state and
    // polygon mode apply as they do for PA.
    for (size_t i = 1; i < pts.size(); ++i)
        moveTo(pts[i].X, pts[i].Y);
}

void THpglReader::rectangle(double x, double y, bool filled)
{
    flush();
    // Corners run in order from the current point. The pen position does not move.
    std::vector<TFPoint> pts{toMm(fX, fY), toMm(x, fY), toMm(x, y), toMm(fX, y)};
    if (filled)
        addEntity(TEntityKind::Hatch, pts, efFilled | efClosed);
    else
        addEntity(TEntityKind::Polyline, pts, efClosed);
}

void THpglReader::wedge(double r, double start, double sweep, bool filled)
{
    flush();
    if (!std::isfinite(r) || r == 0 || !std::isfinite(start) || !std::isfinite(sweep))
        return;
    sweep = std::clamp(sweep, -360.0, 360.0);
    std::vector<TFPoint> arcPts;
    const double a0 = start * kPi / 180, a1 = (start + sweep) * kPi / 180;
    // The arc is built in increasing angle order whatever the sweep's sign. Angles are taken
    // before rotation, which toMm applies.
    ArcPoints({fX, fY, 0}, std::abs(r), std::abs(r), 0, std::min(a0, a1), std::max(a0, a1), arcPts);
    std::vector<TFPoint> pts;
    // A partial wedge starts at the centre to form a pie slice. A full turn is only the ring.
    if (std::abs(sweep) < 360)
        pts.push_back(toMm(fX, fY));
    for (const TFPoint &p : arcPts)
        pts.push_back(toMm(p.X, p.Y));
    addEntity(filled ? TEntityKind::Hatch : TEntityKind::Polyline, pts, uint8_t(efClosed | (filled ? efFilled : 0)));
}

void THpglReader::label(const QString &text)
{
    flush();
    if (text.isEmpty())
        return;
    TText t;
    t.Text = text;
    t.Height = fCharH;
    // The width factor is relative to 0.7 of the height. The defaults 1.9 and 2.7 give about
    // 1.005.
    t.WidthFactor = fCharH > 0 ? fCharW / fCharH / 0.7 : 1;
    t.Rotation = std::atan2(fDirY, fDirX) + fRotation * kPi / 180;
    if (!std::isfinite(t.WidthFactor) || !(t.WidthFactor > 0))
        t.WidthFactor = 1;
    addEntity(TEntityKind::Text, {toMm(fX, fY)}, 0, &t);
    // The pen ends after the last character, one and a half character widths per character.
    const double advance = text.size() * fCharW * 1.5 / kPlotterUnit;
    const double len = std::hypot(fDirX, fDirY);
    if (len > 0)
        fX += advance * fDirX / len, fY += advance * fDirY / len;
}

// Encoded polyline: numbers in base 64 (or base 32 after '7'), least significant digit first, the sign in the
// lowest bit; ':' selects a pen, '<' lifts the pen for the next point, '>' sets fractional bits, '=' makes the
// next point absolute.
struct TPeDecoder
{
    // A reference to the reader's cursor, so decoding advances fP itself.
    const char *&p;
    const char *end;
    bool base32 = false;
    bool next(double &v)
    {
        uint64_t value = 0, mult = 1;
        while (p < end) {
            const unsigned char c = static_cast<unsigned char>(*p);
            int digit = -1;
            bool last = false;
            if (base32) {
                if (c >= 63 && c <= 94) digit = c - 63;
                else if (c >= 95 && c <= 126) digit = c - 95, last = true;
            } else {
                if (c >= 63 && c <= 126) digit = c - 63;
                else if (c >= 191 && c <= 254) digit = c - 191, last = true;
            }
            if (digit < 0)
                return false;
            ++p;
            // Digits beyond this weight are consumed but not added, which keeps value from
            // overflowing.
            if (mult < (uint64_t(1) << 55))
                value += uint64_t(digit) * mult;
            mult *= base32 ? 32 : 64;
            // For example, 'A' (digit 2) followed by byte 192 (last digit 1) gives value 66, which
            // is +33. An odd value would be negative.
            if (last) {
                const int64_t magnitude = int64_t(value >> 1);
                v = double((value & 1) ? -magnitude : magnitude);
                return true;
            }
        }
        // Data that ends before a last digit gives no number.
        return false;
    }
};

bool THpglReader::command(char a, char b)
{
    const auto cmd = [a, b](const char *m) { return a == m[0] && b == m[1]; };
    if (cmd("PU") || cmd("PD") || cmd("PA") || cmd("PR")) {
        if (cmd("PU") || cmd("PD")) {
            const bool down = cmd("PD");
            // Lifting the pen ends the current path before any move.
            if (!down)
                flush();
            fDown = down;
        } else
            fAbsolute = cmd("PA");
        std::vector<double> v = numbers();
        // Numbers are taken in pairs, and an odd final number is ignored.
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
            double x = v[i], y = v[i + 1];
            if (fAbsolute)
                userToPlotter(x, y);
            else if (fScaled) {
                double ox = 0, oy = 0;
                userToPlotter(x, y), userToPlotter(ox, oy);
                x -= ox, y -= oy;
            }
            moveTo(fAbsolute ? x : fX + x, fAbsolute ? y : fY + y);
        }
        return true;
    }
    if (cmd("PE")) {
        TPeDecoder pe{fP, fEnd};
        double fraction = 1;
        bool up = false, absoluteNext = false;
        // PE draws by its own flags, so the earlier pen state is restored when it ends.
        const bool wasDown = fDown;
        while (!atEnd() && *fP != ';') {
            const char c = *fP;
            if (c == ':') { ++fP; double pen; if (pe.next(pen)) { flush(); fPen = int(std::clamp(pen, 0.0, 1024.0)); } continue; }
            if (c == '<') { ++fP; up = true; continue; }
            // For example, '>' with a value of 3 makes each later coordinate count as 1/8 of a
            // unit.
            if (c == '>') { ++fP; double bits; if (pe.next(bits)) fraction = std::ldexp(1.0, -int(std::clamp(bits, -26.0, 26.0))); continue; }
            if (c == '=') { ++fP; absoluteNext = true; continue; }
            if (c == '7') { ++fP; pe.base32 = true; continue; }
            double x, y;
            // A byte that does not decode is stepped over. An x without its y is dropped.
            if (!pe.next(x) || !pe.next(y)) {
                if (!atEnd() && *fP != ';')
                    ++fP; // not an encoded character: step over it
                continue;
            }
            x *= fraction, y *= fraction;
            if (fScaled) {
                double ox = 0, oy = 0;
                userToPlotter(x, y);
                // An absolute point is mapped directly; a relative one is mapped as a vector.
                if (!absoluteNext)
                    userToPlotter(ox, oy), x -= ox, y -= oy;
            }
            // '<' and '=' each apply to one point only, and both are cleared after the move.
            fDown = !up;
            if (up)
                flush();
            moveTo(absoluteNext ? x : fX + x, absoluteNext ? y : fY + y);
            up = false, absoluteNext = false;
        }
        fDown = wasDown;
        flush();
        return true;
    }
    if (cmd("SP")) {
        flush();
        double pen = 0;
        // Pens are clamped to 0 to 1024. A missing number selects pen 0, which draws nothing.
        fPen = number(pen) ? int(std::clamp(pen, 0.0, 1024.0)) : 0;
        return true;
    }
    if (cmd("NP")) {
        // The pen count is read only so that its number is consumed.
        numbers(1);
        return true;
    }
    if (cmd("PC")) {
        const std::vector<double> v = numbers(4);
        // Only the full form with a pen and three channels, each clamped to 0 to 255, sets a
        // colour; it creates the pen's layer if needed.
        if (v.size() == 4) {
            const int layer = layerOf(int(std::clamp(v[0], 0.0, 1024.0)));
            const auto c = [](double x) { return unsigned(std::clamp(x, 0.0, 255.0)); };
            d.Layers[size_t(layer)].Colour = int32_t(kTrueColour | c(v[1]) << 16 | c(v[2]) << 8 | c(v[3]));
        }
        return true;
    }
    if (cmd("PW")) {
        const std::vector<double> v = numbers(2);
        const double w = v.empty() ? 0.35 : v[0];
        // The width is in millimetres and the weight in hundredths, capped at 211. For example,
        // PW0.5,3 gives Pen 3 a weight of 50.
        const int16_t weight = int16_t(std::clamp(w * 100, 0.0, 211.0));
        if (v.size() >= 2)
            d.Layers[size_t(layerOf(int(std::clamp(v[1], 0.0, 1024.0))))].LineWeight = weight;
        else {
            // Without a pen number, pens 1 to 8 are created first, so they also get the weight.
            for (int pen = 1; pen <= 8; ++pen)
                layerOf(pen);
            for (TLayer &l : d.Layers)
                l.LineWeight = weight;
        }
        return true;
    }
    if (cmd("LT")) {
        flush();
        const std::vector<double> v = numbers(3);
        fLineType = v.empty() ? 0 : int(std::clamp(v[0], -8.0, 8.0));
        // Only a positive length replaces the pattern length.
        if (v.size() >= 2 && v[1] > 0)
            fPatternLength = v[1];
        return true;
    }
    if (cmd("CI")) {
        flush();
        const std::vector<double> v = numbers(2);
        if (v.empty())
            return true;
        double r = v[0];
        // The radius is mapped as a vector along x, so SC scaling applies to it.
        if (fScaled) {
            double ox = 0, oy = 0, rx = r, ry = 0;
            userToPlotter(rx, ry), userToPlotter(ox, oy);
            r = std::hypot(rx - ox, ry - oy);
        }
        if (!(std::abs(r) > 0))
            return true;
        std::vector<TFPoint> pts, mm;
        // The circle is centred on the pen, and the pen does not move. In polygon mode it becomes
        // a ring of its own.
        ArcPoints({fX, fY, 0}, std::abs(r), std::abs(r), 0, 0, 2 * kPi, pts);
        for (const TFPoint &p : pts)
            mm.push_back(toMm(p.X, p.Y));
        if (fPolygonMode)
            fPolygon.push_back(mm);
        else
            addEntity(TEntityKind::Polyline, mm, efClosed);
        return true;
    }
    if (cmd("AA") || cmd("AR")) {
        const std::vector<double> v = numbers(4);
        if (v.size() < 3)
            return true;
        double cx = v[0], cy = v[1];
        // For AR the centre is a vector from the pen, so the mapped origin is subtracted.
        userToPlotter(cx, cy);
        if (cmd("AR")) {
            double ox = 0, oy = 0;
            userToPlotter(ox, oy);
            cx = fX + cx - ox, cy = fY + cy - oy;
        }
        const bool down = fDown;
        arc(cx, cy, v[2], true);
        fDown = down;
        return true;
    }
    if (cmd("AT") || cmd("RT")) {
        std::vector<double> v = numbers(5);
        if (v.size() < 4)
            return true;
        double x1 = v[0], y1 = v[1], x2 = v[2], y2 = v[3];
        userToPlotter(x1, y1), userToPlotter(x2, y2);
        if (cmd("RT")) {
            double ox = 0, oy = 0;
            userToPlotter(ox, oy);
            x1 += fX - ox, y1 += fY - oy, x2 += fX - ox, y2 += fY - oy;
        }
        // Centre of the circle through the current point and the two given points.
        const double ax = fX, ay = fY;
        // This is zero when the three points lie on one line; the pen then moves straight to the
        // end point.
        const double dd = 2 * (ax * (y1 - y2) + x1 * (y2 - ay) + x2 * (ay - y1));
        if (dd == 0) {
            moveTo(x2, y2);
            return true;
        }
        const double a2 = ax * ax + ay * ay, b2 = x1 * x1 + y1 * y1, c2 = x2 * x2 + y2 * y2;
        // The centre is the circumcentre of the current point and the two given points.
        const double cx = (a2 * (y1 - y2) + b2 * (y2 - ay) + c2 * (ay - y1)) / dd;
        const double cy = (a2 * (x2 - x1) + b2 * (ax - x2) + c2 * (x1 - ax)) / dd;
        const double s = std::atan2(ay - cy, ax - cx), m = std::atan2(y1 - cy, x1 - cx), e = std::atan2(y2 - cy, x2 - cx);
        const auto ccwFrom = [](double from, double to) { double x = to - from; while (x < 0) x += 2 * kPi; return x; };
        // For example, start 0°, end 90° and middle 45° give +90°. With the middle point at 180°
        // the sweep becomes 90° - 360° = -270°.
        double sweep = ccwFrom(s, e);
        if (ccwFrom(s, m) > sweep)
            sweep -= 2 * kPi; // the middle point lies on the clockwise way
        arc(cx, cy, sweep * 180 / kPi, true);
        return true;
    }
    if (cmd("EA") || cmd("ER") || cmd("RA") || cmd("RR")) {
        std::vector<double> v = numbers(2);
        if (v.size() < 2)
            return true;
        double x = v[0], y = v[1];
        userToPlotter(x, y);
        // A second letter R makes the corner relative. A first letter R (RA, RR) fills the
        // rectangle.
        if (b == 'R') {
            double ox = 0, oy = 0;
            userToPlotter(ox, oy);
            x = fX + x - ox, y = fY + y - oy;
        }
        rectangle(x, y, a == 'R');
        return true;
    }
    if (cmd("EW") || cmd("WG")) {
        const std::vector<double> v = numbers(4);
        if (v.size() >= 3) {
            // The values are radius, start angle and sweep, all in degrees after the radius. WG
            // fills the wedge; EW draws its edge.
            double r = v[0];
            if (fScaled) {
                double ox = 0, oy = 0, rx = r, ry = 0;
                userToPlotter(rx, ry), userToPlotter(ox, oy);
                r = std::hypot(rx - ox, ry - oy);
            }
            wedge(r, v[1], v[2], cmd("WG"));
        }
        return true;
    }
    if (cmd("PM")) {
        double mode = 0;
        if (!number(mode))
            mode = 0;
        // PM0 starts a polygon from the pen position. PM1 closes a sub-polygon by opening a new
        // ring. PM2 leaves the mode but keeps the rings for EP or FP.
        if (mode == 0) {
            flush();
            fPolygon.clear();
            fPolygonMode = true;
            fPolygon.push_back({toMm(fX, fY)});
        } else if (mode == 1) {
            fPolygon.push_back({});
        } else {
            fPolygonMode = false;
        }
        return true;
    }
    if (cmd("EP") || cmd("FP")) {
        // An optional fill-rule number is consumed and ignored.
        numbers(1);
        const bool fill = cmd("FP");
        std::vector<TFPoint> all;
        std::vector<uint32_t> ends;
        for (const auto &ring : fPolygon) {
            // Rings of fewer than two points are skipped.
            if (ring.size() < 2)
                continue;
            // FP joins all rings into one hatch, and ends records the running total. For example,
            // rings of 5 and 4 points give ends {5, 9}.
            if (fill) {
                all.insert(all.end(), ring.begin(), ring.end());
                ends.push_back(uint32_t(all.size()));
            } else
                addEntity(TEntityKind::Polyline, ring, efClosed);
        }
        if (fill && !all.empty()) {
            addEntity(TEntityKind::Hatch, all, efFilled | efClosed);
            // The hatch just added has a single loop; its loop ends are replaced by one end per
            // ring.
            TBlock &bl = d.Blocks[size_t(block())];
            if (!bl.Entities.empty() && bl.Entities.back().Kind == TEntityKind::Hatch)
                bl.Hatches[bl.Entities.back().Data].LoopEnds = ends;
        }
        return true;
    }
    if (cmd("BZ") || cmd("BR")) {
        const std::vector<double> v = numbers();
        // Each curve takes six numbers, its three control points after the pen. Any incomplete
        // group at the end is ignored.
        for (size_t i = 0; i + 5 < v.size(); i += 6) {
            double x[3] = {v[i], v[i + 2], v[i + 4]}, y[3] = {v[i + 1], v[i + 3], v[i + 5]};
            double ox = 0, oy = 0;
            userToPlotter(ox, oy);
            for (int k = 0; k < 3; ++k) {
                userToPlotter(x[k], y[k]);
                // BR points are relative to the pen at the start of each curve. Every curve then
                // continues from the end of the one before it.
                if (cmd("BR"))
                    x[k] += fX - ox, y[k] += fY - oy;
            }
            const double x0 = fX, y0 = fY;
            // Each cubic curve is drawn as 24 straight steps through moveTo.
            for (int s = 1; s <= 24; ++s) {
                const double t = s / 24.0, u = 1 - t;
                moveTo(u * u * u * x0 + 3 * u * u * t * x[0] + 3 * u * t * t * x[1] + t * t * t * x[2],
                       u * u * u * y0 + 3 * u * u * t * y[0] + 3 * u * t * t * y[1] + t * t * t * y[2]);
            }
        }
        return true;
    }
    if (cmd("IP")) {
        const std::vector<double> v = numbers(4);
        // IP with two values moves P1 and keeps the size of the P1-P2 rectangle.
        if (v.size() >= 2) {
            const double w = fP2x - fP1x, h = fP2y - fP1y;
            fP1x = v[0], fP1y = v[1];
            if (v.size() >= 4)
                fP2x = v[2], fP2y = v[3];
            else
                fP2x = fP1x + w, fP2y = fP1y + h;
        } else
            fP1x = 0, fP1y = 0, fP2x = 10365, fP2y = 7962;
        return true;
    }
    if (cmd("IR")) {
        const std::vector<double> v = numbers(4);
        // Percentages of the default plotting area.
        if (v.size() >= 2) {
            // For example, IR25,25 puts P1 at 2591.25, 1990.5 and leaves P2 where it was.
            fP1x = 10365 * v[0] / 100, fP1y = 7962 * v[1] / 100;
            if (v.size() >= 4)
                fP2x = 10365 * v[2] / 100, fP2y = 7962 * v[3] / 100;
        }
        return true;
    }
    if (cmd("SC")) {
        const std::vector<double> v = numbers(7);
        // Fewer than four values turns scaling off. The type is clamped to 0 to 2.
        if (v.size() >= 4) {
            fSx0 = v[0], fSx1 = v[1], fSy0 = v[2], fSy1 = v[3];
            fScaleType = v.size() >= 5 ? int(std::clamp(v[4], 0.0, 2.0)) : 0;
            fScaled = true;
        } else
            fScaled = false;
        return true;
    }
    if (cmd("RO")) {
        double r = 0;
        if (!number(r))
            r = 0;
        // The angle is brought into 0 to 360 and rounded down to a multiple of 90. For example,
        // -90 gives 270 and 100 gives 90.
        const double turn = std::fmod(std::fmod(r, 360) + 360, 360);
        fRotation = int(turn) / 90 * 90;
        return true;
    }
    if (cmd("FT")) {
        const std::vector<double> v = numbers(3);
        const int type = v.empty() ? 1 : int(std::clamp(v[0], 0.0, 11.0));
        // Types are clamped to 0 to 11, and type 0 counts as type 1.
        fFillType = type == 0 ? 1 : type;
        fFillSpacing = 0, fFillAngle = 0, fFillLevel = 100;
        if ((type == 3 || type == 4) && v.size() >= 2) {
            // The spacing is in user units while scaled, else in plotter units.
            double x0 = 0, y0 = 0, x1 = v[1], y1 = 0;
            userToPlotter(x0, y0);
            userToPlotter(x1, y1);
            const double mm = std::hypot(x1 - x0, y1 - y0) * kPlotterUnit;
            fFillSpacing = std::isfinite(mm) && mm < 1e6 ? mm : 0;
            if (v.size() >= 3 && std::isfinite(v[2]))
                fFillAngle = std::fmod(v[2], 360);
        } else if (type == 10 && v.size() >= 2 && std::isfinite(v[1])) {
            fFillLevel = v[1];
        }
        return true;
    }
    // These commands are accepted without effect, and only their parameters are skipped.
    if (cmd("PS") || cmd("IW") || cmd("SD") || cmd("AD") || cmd("CS") || cmd("CA") || cmd("SS") ||
        cmd("SA") || cmd("CR") || cmd("TR") || cmd("MC") || cmd("QL") || cmd("WU") || cmd("VS") || cmd("LA") ||
        cmd("CT") || cmd("UL") || cmd("SM") || cmd("RF") || cmd("AC") || cmd("SV") || cmd("ES") || cmd("LO") ||
        cmd("FN") || cmd("BP") || cmd("PP") || cmd("MG") || cmd("CF") || cmd("NR")) {
        if (cmd("BP") || cmd("MG")) {
            // Begin-plot and message take quoted texts; step over them whole.
            while (!atEnd() && *fP != ';') {
                // Quoted texts may hold ';' or letters, so they are skipped whole.
                if (*fP == '"') {
                    const char *q = static_cast<const char *>(std::memchr(fP + 1, '"', size_t(fEnd - fP - 1)));
                    fP = q ? q + 1 : fEnd;
                } else
                    ++fP;
            }
        } else
            skipParameters();
        return true;
    }
    if (cmd("IN") || cmd("DF")) {
        const bool init = cmd("IN");
        // IN resets all state. DF resets only the terminator, scaling, line type, character size,
        // direction and fill, and keeps the pen position, P1 and P2, rotation and polygon.
        skipParameters();
        if (init)
            reset();
        else
            fTerminator = '\x03', fScaled = false, fLineType = 0, fCharW = 1.9, fCharH = 2.7, fDirX = 1, fDirY = 0;
        if (!init)
            fFillType = 1, fFillSpacing = 0, fFillAngle = 0, fFillLevel = 100;
        return true;
    }
    if (cmd("SI") || cmd("SR")) {
        const std::vector<double> v = numbers(2);
        // Sizes of 1e4 or more are ignored. SI is in centimetres, so SI0.19,0.27 gives the default
        // 1.9 and 2.7 mm.
        if (v.size() >= 2 && std::abs(v[0]) < 1e4 && std::abs(v[1]) < 1e4) {
            if (cmd("SI"))
                fCharW = v[0] * 10, fCharH = v[1] * 10; // centimetres
            else {
                const double w = std::abs(fP2x - fP1x) * kPlotterUnit, h = std::abs(fP2y - fP1y) * kPlotterUnit;
                // SR sizes are percentages of the P1-P2 width and height in millimetres.
                fCharW = v[0] / 100 * w, fCharH = v[1] / 100 * h;
            }
        }
        return true;
    }
    if (cmd("DI") || cmd("DR")) {
        const std::vector<double> v = numbers(2);
        // A zero vector, or fewer than two numbers, restores the horizontal direction. DR is
        // handled the same way as DI.
        if (v.size() >= 2 && (v[0] != 0 || v[1] != 0))
            fDirX = v[0], fDirY = v[1];
        else
            fDirX = 1, fDirY = 0;
        return true;
    }
    if (cmd("DT")) {
        // The terminator is the next byte itself. DT followed directly by ';' keeps the current
        // one.
        if (!atEnd() && *fP != ';')
            fTerminator = *fP++;
        double mode = 1;
        if (!atEnd() && *fP == ',') {
            ++fP;
            number(mode);
        }
        fTerminatorPrinted = mode == 0;
        return true;
    }
    if (cmd("LB")) {
        const char *s = fP;
        // The terminator is not part of the text. Without one, the label takes the rest of the
        // data.
        const char *t = static_cast<const char *>(std::memchr(fP, fTerminator, size_t(fEnd - fP)));
        fP = t ? t + 1 : fEnd;
        QString text = QString::fromLatin1(s, qsizetype((t ? t : fEnd) - s));
        text.remove(QLatin1Char('\r'));
        // Each line becomes its own text entity.
        const QStringList lines = text.split(QLatin1Char('\n'));
        const double x0 = fX, y0 = fY;
        fLabelX = x0, fLabelY = y0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) { // a line feed moves down one line from where the label started
                // Lines are two character heights apart. For direction 1,0 at the default height,
                // each line starts 216 plotter units below the one before.
                fX = x0 + fDirY * fCharH * 2 / kPlotterUnit * double(i), fY = y0 - fCharH * 2 / kPlotterUnit * double(i);
                fLabelX = fX, fLabelY = fY;
            }
            label(lines[i]);
        }
        return true;
    }
    if (cmd("CP")) {
        // Character plot: whole character cells along the label direction and lines across it; without
        // parameters a carriage return and line feed from where the label line started.
        flush();
        const std::vector<double> v = numbers(2);
        const double len = std::hypot(fDirX, fDirY);
        const double ux = len > 0 ? fDirX / len : 1, uy = len > 0 ? fDirY / len : 0;
        const double cell = fCharW * 1.5 / kPlotterUnit, line = fCharH * 2 / kPlotterUnit;
        // Without parameters, the pen goes one line below where the label line started and becomes
        // the new line start.
        if (v.empty()) {
            fX = fLabelX + uy * line, fY = fLabelY - ux * line;
            fLabelX = fX, fLabelY = fY;
        } else {
            const double spaces = std::clamp(v[0], -1e6, 1e6), lines = v.size() >= 2 ? std::clamp(v[1], -1e6, 1e6) : 0;
            fX += ux * cell * spaces - uy * line * lines;
            fY += uy * cell * spaces + ux * line * lines;
        }
        return true;
    }
    if (cmd("PG") || cmd("FR")) {
        // Page commands close the current page only if it holds entities.
        skipParameters();
        newPage();
        return true;
    }
    // Unrecognised commands return false, and hpgl() then skips their parameters.
    return false;
}

} // namespace

void ReadHpgl(const QByteArray &bytes, TCADDrawing &d, const TLoadOptions &options)
{
    // Each call builds a fresh reader, so no state is carried from one file to the next.
    THpglReader(bytes, d, options).Run();
}

} // namespace cad
