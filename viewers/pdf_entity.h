#pragma once
// The vector entities of a parsed PDF page: one path (or text anchor, or image) with the layer, colours, line width
// and text state it was painted with. Coordinates are pixels of the page bitmap at the parse resolution: origin at
// the top-left corner, X to the right, Y down.

#include "core/vocabulary.h"

#include <QString>

#include <functional>
#include <vector>

// One vertex of an entity's path.
struct TNXWEntityPoint
{
    TNXWRealPoint Point;
    TNXWEntityPointType PointType = ept_Move;
};

using TNXWObjPointArray = std::vector<TNXWEntityPoint>;

enum TNXWPDFEntityType : quint8 {
    pde_Unknown,
    pde_Point,
    pde_Line,
    pde_PolyLine,
    pde_Polygon,
    pde_Text,
    pde_ClipPath,
    pde_SaveState,
    pde_Image,
    pde_XObject,
};

// The fill rule of a painted path.
enum TPDFFillMode : quint8 { pfUnknown, pfWinding, pfAlternate };

class TNXWPDFEntity
{
public:
    // The defaults of a new entity: layer and number -1, size 0.1, scaling 100, the rest empty or 0.
    TNXWPDFEntity();
    // An entity with every field 0 or empty, the state the page parser fills in.
    static TNXWPDFEntity Zeroed();

    // Empties the path and sets the defaults again, keeping the stroke colour and both colour-space names.
    void Clear();
    void AddPoint(double PntX, double PntY, TNXWEntityPointType PtType);
    // Joins newPath at the closer end of this path: behind it when this path's last vertex is nearer to newPath's
    // first vertex than this path's first vertex is to newPath's last, else in front of it. The moves of the path
    // that ends up behind become lines, so the result is one connected path.
    void AddPath(const TNXWObjPointArray &newPath);
    void CopyEntity(const TNXWPDFEntity &Value);

    TNXWObjPointArray fPath;
    double FLineWidth = 0;
    qint32 FLayer = -1;
    qint32 FEntityNumber = -1;
    qint32 FSelectedPoint = -1;
    TNXWPDFEntityType FEntityType = pde_Unknown;
    QString FText;
    qint32 FTextUnderline = 0; // not filled by the parser
    qint32 FTextHighlight = 0; // not filled by the parser
    qint32 FTextMode = 0;
    QString FTextFont;
    double FTextSize = 0.1;
    double FTextScaling = 100;
    qint32 FTextRotation = 0;
    TPDFFillMode FFillMode = pfUnknown;
    TColor FFillColor = 0;
    QString FFillColorSpace;
    QString FStrokeColorSpace;
    TColor FStrokeColor = 0;
};

// The entities of one layer of one page, in the order they were produced.
using TNXWPDFEntityArray = std::vector<TNXWPDFEntity>;
// Indexed by layer number; layer 0 exists and the parser leaves it empty.
using TNXWPDFEntityArrayByLayer = std::vector<TNXWPDFEntityArray>;

// Receives the entities of one layer; Sender is the document object that enumerates.
using TNXWEnumerateEntityEvent = std::function<void(const TNXWPDFEntity &theEntity, void *Sender)>;
