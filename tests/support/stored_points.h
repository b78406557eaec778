#pragma once
// The points of a stored takeoff text and the area they enclose, worked out the long way: what the tests compare a
// quantity with. Header only, so that the host tests, which link no layer, use it too.

#include <QPointF>
#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <vector>

namespace tvxltest {

// The coordinates of the point lines ("3,<action>,<x>,<y>...") of a stored text, in order.
inline std::vector<QPointF> StoredPoints(const QString &Stored)
{
    static const QRegularExpression point(QStringLiteral("^3,\\d+,(-?[0-9.]+),(-?[0-9.]+)"),
                                          QRegularExpression::MultilineOption);
    std::vector<QPointF> pts;
    for (auto it = point.globalMatch(Stored); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        pts.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return pts;
}

// The area of the polygon through the points (closed back to the first), in square drawing units.
inline double Shoelace(const std::vector<QPointF> &P)
{
    double twice = 0;
    for (size_t i = 0; i < P.size(); ++i) {
        const QPointF a = P[i], b = P[(i + 1) % P.size()];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return std::abs(twice) / 2;
}

} // namespace tvxltest
