// Point lines of takeoff cells as users may have edited them in workbook cells: reading, the figure searches,
// extents, deletes and edits must stay within the lines and never raise anything but the index error.
#include "core/point_list.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    TNXWEditPointList l;
    l.SetText(text);
    const int n = l.Count();

    for (int i = 0; i < n; ++i) {
        l.SetIndex(i);
        const TNXWRealPoint p = l.RealPoint();
        check(std::isfinite(p.X) && std::isfinite(p.Y));
        check(l.Action() <= daBez4);
        // A coordinate written and read again stays put on the second round.
        const double once = TNXWPointList::getCoord(TNXWPointList::CoordToStr(p.X));
        check(TNXWPointList::getCoord(TNXWPointList::CoordToStr(once)) == once);
        const int first = l.FindFirst(i);
        const int last = l.FindLast(i);
        check(first >= 0 && first <= i && last >= 0 && last < n && l.Index() == i);
    }

    double minX, minY, maxX, maxY;
    l.GetMinMax(minX, minY, maxX, maxY);
    const int open = l.GetCurrentPointCount();
    check(open >= 0 && open <= n);

    int s = -1, e = -1, k = -1;
    const TNXWRealPoint probe{n > 0 ? l.getPoint(0).X + 0.5 : 0, 1};
    l.ClosestLineDistance(probe, s, e, taArea);
    check(s >= -1 && s < n && e >= -1 && e < n);
    l.ClosestPointDistance(probe, k);
    check(k >= -1 && k < n);

    if (n > 0) {
        l.setPoint(n / 2, {1.5, -2});
        l.setPointAction(n - 1, daLine);
        check(l.Count() == n);
    }
    // Delete from the front until the list is empty; each delete must leave Index on a line.
    int guard = 0;
    while (l.Count() > 0 && guard++ < 4 * n + 4) {
        const int before = l.Count();
        try {
            l.DeletePoint(0);
        } catch (const eCellRefException &) {
            __builtin_trap();
        }
        check(l.Index() >= -1 && l.Index() < l.Count());
        if (l.Count() == before)
            l.Delete(0); // a line its action keeps (a font or curve marker)
    }
    return 0;
}
