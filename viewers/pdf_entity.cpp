/*
 * Builds single page entities: a zeroed form for the parser, a reset that keeps the stroke colour
 * and colour-space names, and paths grown by vertices or by joining whole paths at their nearer
 * ends.
 */
#include "viewers/pdf_entity.h"

#include <cmath>

TNXWPDFEntity::TNXWPDFEntity() = default;

TNXWPDFEntity TNXWPDFEntity::Zeroed()
{
    // Only the five fields with non-zero defaults need setting here; the others already are 0 or
    // empty.
    TNXWPDFEntity e;
    e.FLayer = 0;
    e.FEntityNumber = 0;
    e.FSelectedPoint = 0;
    e.FTextSize = 0;
    e.FTextScaling = 0;
    return e;
}

void TNXWPDFEntity::Clear()
{
    const TColor stroke = FStrokeColor;
    const QString fillSpace = FFillColorSpace;
    const QString strokeSpace = FStrokeColorSpace;
    *this = TNXWPDFEntity();
    FStrokeColor = stroke;
    FFillColorSpace = fillSpace;
    FStrokeColorSpace = strokeSpace;
}

void TNXWPDFEntity::AddPoint(double PntX, double PntY, TNXWEntityPointType PtType)
{
    fPath.push_back({{PntX, PntY}, PtType});
}

void TNXWPDFEntity::AddPath(const TNXWObjPointArray &newPath)
{
    if (newPath.empty())
        return;
    if (fPath.empty()) {
        fPath = newPath;
        return;
    }
    // Example: this path ends 1 away from newPath's start but starts 50 away from its end, so 1 <
    // 50 and newPath is appended; on a tie it is prepended.
    const double toAppend = RealPointDistance(fPath.back().Point, newPath.front().Point);
    const double toPrepend = RealPointDistance(fPath.front().Point, newPath.back().Point);
    if (toAppend < toPrepend) {
        const size_t from = fPath.size();
        fPath.insert(fPath.end(), newPath.begin(), newPath.end());
        for (size_t i = from; i < fPath.size(); ++i)
            if (fPath[i].PointType == ept_Move)
                fPath[i].PointType = ept_Line;
    } else {
        for (auto &p : fPath)
            if (p.PointType == ept_Move)
                p.PointType = ept_Line;
        fPath.insert(fPath.begin(), newPath.begin(), newPath.end());
    }
}

void TNXWPDFEntity::CopyEntity(const TNXWPDFEntity &Value)
{
    *this = Value;
}
