#pragma once
// The CAD drawing database: what a DXF, DWG, DWF or plot file becomes once read, and all the viewers, the open
// dialog, the print preview and the takeoff counts ever ask of a drawing. Readers fill it; after loading it is
// read-only apart from the display settings, layer flags, layouts' current choice and the few edits the drawings
// layer makes (entities added, proxies removed).
//
// Storage is compact because drawings of a million entities are common: an entity is a small fixed record whose
// points live in its block's point array and whose extra data (text, insert, hatch ...) lives in a side table of
// the block. Nothing here needs a GUI; a drawing can be loaded and walked on any thread.

#include "platform/cad/cad_types.h"
#include "platform/cad/tiles.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// Base of every drawing graphic a viewer shows (CAD drawings here; DWF drawings derive from the CAD drawing too).
class TGraphic
{
public:
    virtual ~TGraphic() = default;
};

namespace cad {

// 2-D affine transform with an independent Z scale and offset: what inserts and viewports compose.
// x' = A*x + C*y + E, y' = B*x + D*y + F, z' = SZ*z + G.
struct TMatrix
{
    double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0, SZ = 1, G = 0;

    TFPoint Apply(const TFPoint &p) const { return {A * p.X + C * p.Y + E, B * p.X + D * p.Y + F, SZ * p.Z + G}; }
    // this after inner: first inner, then this.
    TMatrix operator*(const TMatrix &inner) const;
    double ScaleFactor() const; // geometric mean of the axis scales: how lengths grow on average
    bool IsIdentity() const { return A == 1 && B == 0 && C == 0 && D == 1 && E == 0 && F == 0 && SZ == 1 && G == 0; }
    static TMatrix Translate(double x, double y, double z = 0);
    static TMatrix Scale(double sx, double sy, double sz = 1);
    static TMatrix Rotate(double radians);
    bool Invert(TMatrix &out) const;
};

enum class TEntityKind : uint8_t {
    Point,
    Line,
    Polyline, // LWPOLYLINE and 2-D/3-D POLYLINE; bulges already turned into arc points
    Circle,
    Arc,
    Ellipse, // full or partial
    Spline,  // fit points, or points of the curve
    Text,
    MText,
    Attrib,
    AttDef,
    Insert, // also MINSERT (rows and columns)
    Dimension,
    Table,
    Hatch,
    Solid,
    Trace,
    Face3D,
    Leader,
    Viewport,
    Image,
    Wipeout,
    XLine,
    Ray,
    Proxy,
};

// ACI colour codes with a meaning of their own; true colours are kTrueColour | 0xRRGGBB.
constexpr int32_t kColourByBlock = 0;
constexpr int32_t kColourByLayer = 256;
constexpr int32_t kTrueColour = 0x40000000;
// Line weights in 1/100 mm, or these.
constexpr int16_t kWeightByLayer = -1;
constexpr int16_t kWeightByBlock = -2;
constexpr int16_t kWeightDefault = -3;
constexpr int16_t kDefaultLineWeight = 25;
// Line type indexes, or these.
constexpr int32_t kLineTypeByLayer = -1;
constexpr int32_t kLineTypeByBlock = -2;
constexpr int32_t kLineTypeContinuous = -3;

enum TEntityFlag : uint8_t {
    efClosed = 1,
    efInvisible = 2,  // DXF group 60 = 1, or a hidden attribute
    efFilled = 4,     // solid hatch, filled HPGL polygon, wipeout
    efMirrored = 8,   // extrusion (0,0,-1): X of the object coordinate system runs the other way
    ef3D = 16,        // 3-D polyline: Z per vertex
};

// One entity: 28 bytes. Points are Points[First .. First+Count) of its block; Data indexes the side table of its
// kind (curves: Params; texts: Texts; inserts, dimensions, tables, proxies: Inserts; hatches: Hatches; images and
// wipeouts: Images; viewports: Viewports).
struct TEntity
{
    TEntityKind Kind = TEntityKind::Point;
    uint8_t Flags = 0;
    int16_t LineWeight = kWeightByLayer;
    int32_t Colour = kColourByLayer;
    int32_t Layer = 0; // index into TCADDrawing::Layers
    int32_t LineType = kLineTypeByLayer;
    uint32_t First = 0;
    uint32_t Count = 0;
    uint32_t Data = 0;
};

struct TCurve // circles, arcs, ellipses: centre is the entity's first point
{
    double Radius = 0;    // circles, arcs; for ellipses the major radius
    double Start = 0;     // radians
    double End = 0;       // radians; End == Start + 2*pi for a full turn
    double Ratio = 1;     // minor / major
    double Rotation = 0;  // of the major axis, radians
};

struct TText // insertion point is the entity's first point; an aligned or fitted text's second point follows
{
    QString Text;     // decoded, formatting codes removed; lines separated by '\n'
    QString Tag;      // attributes and attribute definitions
    double Height = 0;
    double Rotation = 0;  // radians
    double WidthFactor = 1;
    double Oblique = 0;   // radians
    double BoxWidth = 0;  // MTEXT reference width, 0 none
    int32_t Style = -1;   // index into TextStyles
    uint8_t HAlign = 0;   // 0 left, 1 centre, 2 right (TEXT 3..5 folded in)
    uint8_t VAlign = 0;   // 0 baseline, 1 bottom, 2 middle, 3 top
};

struct TInsert // inserts, dimensions, tables (their block), proxies (their graphics block)
{
    int32_t Block = -1;
    TFPoint Position;
    double SX = 1, SY = 1, SZ = 1;
    double Rotation = 0; // radians
    int32_t Columns = 1, Rows = 1;
    double ColumnSpacing = 0, RowSpacing = 0;
    uint32_t FirstAttrib = 0, AttribCount = 0; // entity indexes of its ATTRIBs in the same block
    QByteArray ProxyData; // proxies: the raw graphics, for those who decode again
    // Transform of copy (column, row) of this insert from block to owner coordinates.
    TMatrix Transform(const TFPoint &blockBase, int column = 0, int row = 0, bool mirrored = false) const;
};

struct THatchLine // one line family of a pattern, already scaled and rotated
{
    double Angle = 0;
    TFPoint Base;
    double OffsetX = 0, OffsetY = 0; // offset between repeated lines
    std::vector<double> Dashes;     // positive dash, negative gap, 0 dot
};

struct THatch // boundary points are the entity's points, loops split by LoopEnds
{
    QString Pattern;
    bool Solid = false;
    double Scale = 1, Angle = 0;
    std::vector<uint32_t> LoopEnds; // end index (exclusive, relative to First) of each loop
    std::vector<THatchLine> Lines;
};

struct TImage // image: insertion point, U and V pixel vectors as the three first points; clip polygon follows
{
    int32_t Definition = -1; // index into ImageDefs; -1 for wipeouts
    double PixelsU = 0, PixelsV = 0;
    uint32_t ClipFirst = 0, ClipCount = 0; // relative to First; in pixel coordinates of the image
};

struct TViewport // paper centre is the entity's first point
{
    double Width = 0, Height = 0;        // paper units
    TFPoint ViewCentre;                  // model units
    double ViewHeight = 0;               // model units
    double Twist = 0;                    // radians
    int32_t Id = 0;                      // 1 is the paper-space view itself
    bool On = true;
    std::vector<int32_t> FrozenLayers;   // layer indexes
    // Model to paper transform; identity when the view height is 0.
    TMatrix ModelToPaper(const TFPoint &paperCentre) const;
};

struct TLayer
{
    QString Name;
    int32_t Colour = 7;          // ACI or true colour
    int32_t LineType = kLineTypeContinuous;
    int16_t LineWeight = kWeightDefault;
    bool Visible = true;
    bool Frozen = false;
    bool InUse = false;          // some entity names it
    bool Plot = true;
    unsigned WindowsColour() const; // red in the low byte
};

struct TLineType
{
    QString Name;
    QString Description;
    std::vector<double> Dashes; // drawing units: positive dash, negative gap, 0 dot
    double PatternLength() const;
};

struct TTextStyle
{
    QString Name;
    QString FontFile;     // as stored (an SHX or TTF name)
    QString BigFontFile;
    QString Family;       // the Qt family that stands in
    double Height = 0;
    double WidthFactor = 1;
    double Oblique = 0;
};

struct TBlock
{
    QString Name;
    TFPoint Base;
    bool IsXRef = false;
    bool IsLayoutBlock = false;  // *Model_Space, *Paper_Space...
    QString XRefPath;            // as stored
    QString XRefResolvedPath;    // the file it was read from, empty when not found
    bool XRefLoaded = false;
    std::vector<TEntity> Entities;
    std::vector<TFPoint> Points;
    std::vector<TCurve> Curves;
    std::vector<TText> Texts;
    std::vector<TInsert> Inserts;
    std::vector<THatch> Hatches;
    std::vector<TImage> Images;
    std::vector<TViewport> Viewports;

    const TFPoint *PointsOf(const TEntity &e) const { return Points.data() + e.First; }
};

struct TImageDef
{
    QString FileName;         // as stored; after a reload, the new name
    QString ResolvedPath;     // the file the picture came from
    double PixelsU = 0, PixelsV = 0;
    bool Loaded = false;
    QImage Picture;
};

struct TLayout
{
    QString Name;
    int32_t Block = -1;       // the block holding its entities
    int TabOrder = 0;
    bool IsModel = false;
    bool Empty = true;        // its block holds no entity
    // The model's active view (VPORT *ACTIVE): centre, height, width / height.
    TFPoint ViewCentre;
    double ViewHeight = 0;
    double AspectRatio = 1;
};

struct TDisplaySettings
{
    bool Colour = true;           // false: everything black (or white on black)
    bool LineWeights = true;
    unsigned Background = 0xFFFFFF; // Windows colour
    unsigned DefaultColour = 0;     // what ACI 7 draws as
    bool Hatches = true;
    bool CustomDraw = false;
    // Accepted and kept, without effect on drawing.
    bool Stretch = false;
    int EllipseMode = 0;
    bool Show3DAxes = false;
    bool operator==(const TDisplaySettings &) const = default;
};

// A visited entity with everything resolved through the inserts it came through.
struct TEntityVisit
{
    const TBlock *Block = nullptr;
    uint32_t Index = 0;              // in Block->Entities
    const TEntity *Entity = nullptr;
    TMatrix Transform;               // block to layout coordinates
    const TEntity *Insert = nullptr; // the outermost insert it came through, or null at layout level
    int32_t Layer = 0;               // resolved (layer 0 in a block takes the insert's)
    int32_t Colour = 7;              // resolved ACI or true colour (never ByLayer or ByBlock)
    int32_t LineType = kLineTypeContinuous;
    int16_t LineWeight = kDefaultLineWeight;
    int Depth = 0;
};

enum class TWalk { Continue, SkipChildren, Stop };

// Held through TDrawingPtr; a viewer handed the plain graphic finds the owning pointer through
// enable_shared_from_this.
class TCADDrawing : public TGraphic, public std::enable_shared_from_this<TCADDrawing>
{
public:
    static constexpr int kMaxNesting = 32;

    QString FileName;
    QString Format;                // "DXF", "HPGL" ...
    QString Version;               // $ACADVER
    int Units = 0;                 // $INSUNITS: 0 unitless, 1 inches, 2 feet, 4 mm, 5 cm, 6 m ...
    bool TileMode = true;
    double Rotation = 0;           // about Z, degrees
    QStringList SearchFolders;
    TDisplaySettings Display;
    std::vector<TLayer> Layers;
    std::vector<TLineType> LineTypes;
    std::vector<TTextStyle> TextStyles;
    std::vector<TBlock> Blocks;
    std::vector<TImageDef> ImageDefs;
    std::vector<TLayout> Layouts; // model first, then paper layouts by tab order
    int CurrentLayout = 0;
    int ActivePaperLayout = -1;   // the layout last active in the file
    int SkippedEntities = 0;      // kinds this reader does not draw
    std::map<QString, int> SkippedKinds; // the same, by kind
    QStringList LoadNotes;        // what the reader warned of while the drawing still loaded

    int LayerIndex(const QString &name) const;     // exact, then ignoring case; -1
    int BlockIndex(const QString &name) const;     // ignoring case; -1
    int LineTypeIndex(const QString &name) const;  // ignoring case; -1
    int DefaultLayout() const;                     // model when TileMode, else the active paper layout
    const TLayout *Current() const;
    TFRect Extents(int layout) const;              // of what is visible and drawn; XLINE, RAY, empty blocks excluded
    TFRect Extents() const { return Extents(CurrentLayout); }
    // The part of a layout's extents its shown entities take: those on layers switched off or frozen, and those
    // made invisible, left out (an insert counts whole). Empty when nothing is shown.
    TFRect DrawnExtents(int layout) const;

    // Every entity of a layout; with expandInserts the entities of inserted blocks and proxies follow their insert,
    // transformed, with layer-0, ByBlock and frozen-insert rules applied. Entities on frozen layers are visited too
    // (callers decide); an insert on a frozen layer is visited but not expanded.
    void ForEach(int layout, bool expandInserts, const std::function<TWalk(const TEntityVisit &)> &visitor) const;
    // Same, for one block as a layout would see it, starting from a given transform and insert.
    TWalk ForEachIn(int block, const TMatrix &m, const TEntityVisit *parent,
                    const std::function<TWalk(const TEntityVisit &)> &visitor, bool expandInserts,
                    std::vector<int> &stack) const;

    // The visit record of an entity met in a block walked through `parent` (null at layout level): resolved layer,
    // colour, line type and weight by the layer-0 and ByBlock rules.
    void Resolve(const TEntity &e, const TEntityVisit *parent, TEntityVisit &v) const;
    int Layer0() const; // index of layer "0", -1 when the drawing has none

    // Entities of a block counting every expanded insert (rows and columns included), memoised per block; cycles and
    // nesting past kMaxNesting count nothing more. Saturates instead of overflowing.
    uint64_t ExpandedCount(int block) const;
    // Entities per layer of a layout as ExpandedCount counts them (inserts themselves not counted), layer 0 in a
    // block taking its insert's layer. Each block is counted once and multiplied by its copies, so the time goes
    // with the number of blocks, not with what they expand to. Saturates. Kept for the drawing's revision.
    std::vector<uint64_t> LayerCounts(int layout) const;

    // The polyline form of an entity in its block's coordinates: circles and arcs at 144 segments per turn (at least 2
    // per arc), ellipses alike, texts their insertion point, inserts their position.
    std::vector<TFPoint> Outline(const TBlock &b, const TEntity &e) const;
    void OutlineInto(const TBlock &b, const TEntity &e, std::vector<TFPoint> &out) const;
    // Bounding box of an entity in its block (inserts through their block's extents); false when it has none.
    bool EntityBounds(const TBlock &b, const TEntity &e, TFRect &r) const;
    // Extents of a block's own entities, inserts expanded; empty blocks give false. Memoised.
    bool BlockBounds(int block, TFRect &r) const;

    // Editing for the drawings layer: adds an entity with its points (and text) to a layout's block; removes a
    // proxy from a layout's block.
    uint32_t AddEntity(int layout, TEntity e, const std::vector<TFPoint> &points, const TText *text = nullptr);
    bool RemoveEntity(int layout, uint32_t index);
    // Image definition reload under a new name; false when the picture cannot be read.
    bool ReloadImage(int definition, const QString &path);

    // Resets memoised counts and bounds after an edit (stopping the readers first: they search the index).
    void Invalidate() const;
    // Renders on worker threads read the drawing while the GUI thread goes on. Each registers the flag that cancels
    // it for as long as it reads; whatever changes the drawing (layers, layouts, display settings, edits) calls
    // StopReaders first, which cancels every reader and returns once none reads any more.
    void AddReader(std::atomic<bool> *cancel) const;
    void RemoveReader(std::atomic<bool> *cancel) const;
    void StopReaders() const;
    size_t Readers() const;
    // Moves on whenever what the drawing shows may change: StopReaders, which whatever changes the drawing calls
    // first, takes a new one. No two drawings ever share a revision, so that a drawing's address and its revision
    // name one state of one drawing even once another drawing is made where a freed one was.
    uint64_t Revision() const { return fRevision.load(std::memory_order_acquire); }
    // Tiles of views that showed the drawing, kept for the next view to show it again (the drawing cache restores
    // drawings into views that showed others meanwhile). Tiles of another revision than the drawing's are never
    // kept; those kept before of this revision stay beside them while they are few.
    void KeepTiles(TTileMap tiles) const;
    // Copies of the tiles kept of the drawing's revision (their pixels shared).
    TTileMap KeptTiles() const;
    // Display data the renderer caches per block (spatial index); owned here so it dies with the drawing.
    struct TCache;
    TCache &Cache() const;

    TCADDrawing();
    ~TCADDrawing() override;
    TCADDrawing(const TCADDrawing &) = delete;
    TCADDrawing &operator=(const TCADDrawing &) = delete;

private:
    static uint64_t NextRevision();
    void DropKeptTiles() const;
    std::vector<uint64_t> countLayers(int layout) const;

    mutable std::unique_ptr<TCache> fCache;
    mutable std::atomic<uint64_t> fRevision{NextRevision()};
};

using TDrawingPtr = std::shared_ptr<TCADDrawing>;

// The drawing unit a file states: $INSUNITS of DXF and DWG drawings, 1/100 inch for DWF sheets. Family 1 is
// English (RealPerUnit in feet), 2 metric (in metres); Name is the unit as the CAD unit window lists it ("inch",
// "foot", "millimeter", "centimeter", "meter"), else "unknown". False when the file states none.
struct TFileUnit
{
    int Family = 0;
    QString Name;
    double RealPerUnit = 0;
};
bool FileUnit(const TCADDrawing &d, TFileUnit &out);

// ACI to RGB (0xRRGGBB), true colours through; 7 is white/black and answered as black here.
unsigned AciToRgb(int32_t colour);
// Windows colour value (red in the low byte) of an ACI or true colour.
unsigned AciToWindows(int32_t colour);
// Points of an arc, counterclockwise from start to end (radians), at 144 segments per full turn, at least 2.
void ArcPoints(const TFPoint &centre, double rx, double ry, double rotation, double start, double end,
               std::vector<TFPoint> &out, int segmentsPerTurn = 144);
// The few of those points that bound them all (its ends and the points beside its furthest reach along each axis),
// appended to out: the bounds of the outline without making all of it.
void ArcBoundingPoints(const TFPoint &centre, double rx, double ry, double rotation, double start, double end,
                       std::vector<TFPoint> &out, int segmentsPerTurn = 144);

} // namespace cad
